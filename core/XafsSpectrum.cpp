#include "XafsSpectrum.h"

#include <QtGlobal>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "VectorState.h"

XafsSpectrum::XafsSpectrum(const Spectrum &raw, bool victoreenForm, double shift)
    : Spectrum(raw), victoreen(victoreenForm), energyShift(shift)
{
    if (count() > 0)
        fitAndNormalize(victoreenForm);
}

XafsSpectrum XafsSpectrum::forAnalysis(const Spectrum &raw, bool victoreenForm, double shift)
{
    XafsSpectrum s;
    static_cast<Spectrum &>(s) = Spectrum(raw);
    s.victoreen = victoreenForm;
    s.energyShift = shift;
    if (s.count() > 0)
        s.fitAndNormalize(victoreenForm, s.halfHeightEnergy(), false);
    return s;
}

XafsSpectrum::XafsSpectrum(const XafsSpectrum &other)
    : Spectrum()
{
    *this = other;
}

void XafsSpectrum::refit(bool victoreenForm)
{
    if (count() > 0)
        fitAndNormalize(victoreenForm);
}

void XafsSpectrum::fitAndNormalize(bool victoreenForm)
{
    fitAndNormalize(victoreenForm, halfHeightEnergy());
}

void XafsSpectrum::fitAndNormalize(bool victoreenForm, double h, bool allCurves)
{
    // The fits and the curves are SSE code: a paint just before (the cursor
    // spectrum, a scan's blocks) may have left the upper vector halves in use.
    clearUpperVectorState();
    preEdge.fit(*this, h + preStart, h + preEnd, victoreenForm);
    postEdge.fit(*this, h + postStart, h + postEnd, victoreenForm);
    normalize(h, allCurves);
}

void XafsSpectrum::fitLines(bool victoreenForm)
{
    // EdgeLine::fit leaves the previous fit of a line when the series is
    // too short for the form (2 points or fewer straight, 3 or fewer
    // Victoreen).
    if (count() <= (victoreenForm ? 3 : 2)) {
        preEdge.clear();
        postEdge.clear();
        return;
    }
    const double h = halfHeightEnergy();
    preEdge.fit(*this, h + preStart, h + preEnd, victoreenForm);
    postEdge.fit(*this, h + postStart, h + postEnd, victoreenForm);
}

void XafsSpectrum::normalize()
{
    normalize(halfHeightEnergy());
}

XafsSpectrum::BackgroundGap XafsSpectrum::narrowestBackgroundGap() const
{
    BackgroundGap g{HUGE_VAL, 0, std::nan("")};
    const int n = count();
    // Gaps cannot be measured in a jump of 0 (or one that is no number).
    if (n > 0 && !(std::isfinite(edgeJump) && edgeJump != 0)) {
        g.ratio = std::nan("");
        return g;
    }
    for (int i = 0; i < n; ++i) {
        const double pre = i < preEdge.count() ? preEdge.yAt(i) : 0.0;
        const double post = i < postEdge.count() ? postEdge.yAt(i) : 0.0;
        const double r = (post - pre) / edgeJump;
        const double x = i < postEdge.count() ? postEdge.xAt(i) : xAt(i);
        if (r <= 0 && std::isnan(g.crossing))
            g.crossing = x;
        if (!(r >= g.ratio)) {
            g.ratio = r;
            g.energy = x;
            if (std::isnan(r))
                break;
        }
    }
    return g;
}

XafsSpectrum::EdgeScale XafsSpectrum::edgeScale() const
{
    EdgeScale e{false, 0, 0, 0};
    const int n = count();
    if (n == 0)
        return e;
    // From the points themselves: the running extrema start from sentinels
    // that values beyond them never replace.
    e.lowest = e.highest = yAt(0);
    for (int i = 1; i < n; ++i) {
        e.lowest = std::min(e.lowest, yAt(i));
        e.highest = std::max(e.highest, yAt(i));
    }
    const double scale = std::max(std::fabs(e.lowest), std::fabs(e.highest));
    const double jump = std::fabs(edgeJump);
    const bool flat = e.highest - e.lowest <= NoEdgeRatio * scale;
    const bool faint = std::isfinite(jump) && jump > 0 && (jump < DBL_MIN || jump <= NoEdgeRatio * scale);
    e.noEdge = flat || faint;
    e.jump = flat ? e.highest - e.lowest : jump;
    return e;
}

XafsSpectrum::EdgeKind XafsSpectrum::edgeKind() const
{
    if (count() == 0 || edgeScale().noEdge)
        return EdgeKind::NoEdge;
    const int up = crossIndex(0.5, Rising);
    if (up < 0)
        return EdgeKind::Falling;
    // The normalisation found its E0 (0: no crossing) and the absorption
    // steps up there.
    if (e0 != 0 && std::isfinite(edgeJump) && edgeJump > 0)
        return EdgeKind::Rising;
    // Else the rise through the middle is no edge: a drift after a falling
    // edge (the series crossed the middle falling first), a step down, or
    // no step the lines can measure.
    const int down = crossIndex(0.5, Falling);
    if ((down >= 0 && down < up) || edgeJump < 0)
        return EdgeKind::Falling;
    return EdgeKind::NoEdge;
}

void XafsSpectrum::normalize(double h, bool allCurves)
{
    const int n = count();
    if (n == 0)
        return;
    const DataPoint *raw = points.constData();
    const double shift = useOffset ? offset : 0.0;
    // The lines have one point per raw point once fitted; an unfitted line
    // reads as 0.
    const DataPoint *preLine = preEdge.points.constData();
    const DataPoint *postLine = postEdge.points.constData();
    const int nPre = preEdge.count();
    const int nPost = postEdge.count();
    auto pre = [&](int i) { return i < nPre ? preLine[i].y : 0.0; };
    auto post = [&](int i) { return i < nPost ? postLine[i].y : 0.0; };

    // E0: mean of the points where the raw series crosses the line half way
    // between the two backgrounds, searched strictly inside the gap between
    // the two fit windows.
    const double lower = h + preEnd;
    const double upper = h + postStart;
    double sum = 0;
    int crossings = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const double x = raw[i].x - shift;
        if (!(lower < x && x < upper))
            continue;
        const double f = pre(i) + 0.5 * (post(i) - pre(i));
        const double y = raw[i].y;
        const double yNext = raw[i + 1].y;
        if ((yNext - f) * (y - f) <= 0) {
            const double xNext = raw[i + 1].x - shift;
            // A segment lying on the half-way line counts at its middle
            // rather than as 0 / 0.
            sum += yNext == y ? 0.5 * (x + xNext) : x + (f - y) / (yNext - y) * (xNext - x);
            ++crossings;
        }
    }
    if (crossings == 0) {
        // When the two backgrounds differ in slope the half-way line moves
        // from point to point, and a spectrum can pass it between two
        // segments without either seeing it at its first point: a point
        // lying between the line's values at its own energy and at the
        // point before. Look again with the line taken at both ends of each
        // segment, at the zero of y - f between them.
        for (int i = 0; i + 1 < n; ++i) {
            const double x = raw[i].x - shift;
            if (!(lower < x && x < upper))
                continue;
            const double d = raw[i].y - (pre(i) + 0.5 * (post(i) - pre(i)));
            const double dNext = raw[i + 1].y - (pre(i + 1) + 0.5 * (post(i + 1) - pre(i + 1)));
            if (dNext * d <= 0) {
                const double xNext = raw[i + 1].x - shift;
                sum += dNext == d ? 0.5 * (x + xNext) : x + d / (d - dNext) * (xNext - x);
                ++crossings;
            }
        }
    }
    // e0 0: no edge found. The jump is then read at the half-height energy,
    // where the edge lies, rather than from the lines extrapolated to 0 eV.
    e0 = crossings > 0 ? sum / crossings : 0.0;
    const double jumpAt = crossings > 0 ? e0 : h;
    edgeJump = postEdge.interpolate(jumpAt) - preEdge.interpolate(jumpAt);

    if (!allCurves) {
        normalized.clear();
        normByJump.clear();
        normByBand.clear();
        doubleNormalized.points.resize(n);
        DataPoint *dbl = doubleNormalized.points.data();
        SpectrumExtrema dblEx;
        for (int i = 0; i < n; ++i) {
            const double x = raw[i].x - shift;
            const double d = (raw[i].y - pre(i)) / (post(i) - pre(i));
            dbl[i] = DataPoint{x, d};
            dblEx.add(x, d);
        }
        dblEx.storeIn(doubleNormalized);
        return;
    }

    // The four curves in one pass; normalized and normByJump share their
    // quotient.
    normalized.points.resize(n);
    doubleNormalized.points.resize(n);
    normByJump.points.resize(n);
    normByBand.points.resize(n);
    DataPoint *norm = normalized.points.data();
    DataPoint *dbl = doubleNormalized.points.data();
    DataPoint *byJump = normByJump.points.data();
    DataPoint *byBand = normByBand.points.data();
    SpectrumExtrema normEx, dblEx, byJumpEx, byBandEx;
    auto fillCurves = [&](auto below, auto above) {
        for (int i = 0; i < n; ++i) {
            const double x = raw[i].x - shift;
            const double y = raw[i].y;
            const double band = above(i) - below(i);
            const double q = (y - above(i)) / edgeJump;
            const double d = (y - below(i)) / band;
            const double b = (y - above(i)) / band;
            norm[i] = DataPoint{x, q + 1};
            dbl[i] = DataPoint{x, d};
            byJump[i] = DataPoint{x, q};
            byBand[i] = DataPoint{x, b};
            normEx.add(x, q + 1);
            dblEx.add(x, d);
            byJumpEx.add(x, q);
            byBandEx.add(x, b);
        }
    };
    if (nPre == n && nPost == n)
        fillCurves([&](int i) { return preLine[i].y; }, [&](int i) { return postLine[i].y; });
    else
        fillCurves(pre, post);
    normEx.storeIn(normalized);
    dblEx.storeIn(doubleNormalized);
    byJumpEx.storeIn(normByJump);
    byBandEx.storeIn(normByBand);
}

void XafsSpectrum::resetParameters()
{
    preStart = -100;
    preEnd = -10;
    postStart = 10;
    postEnd = 1000;
    plainText = 1;
    victoreen = true;
    e0 = 0;
    edgeJump = 0;
    energyShift = 0;
}

double XafsSpectrum::doubleNormalizedPreBase(double e) const
{
    if (std::isnan(e + (useOffset ? offset : 0)))
        qDebug("nan EeV in XafsSpectrum::doubleNormalizedPreBase");
    return curveAtRawEnergy(doubleNormalized, e);
}

double XafsSpectrum::normByBandPreBase(double e) const
{
    return curveAtRawEnergy(normByBand, e);
}

void XafsSpectrum::doubleNormalizedPreBase(const double *e, int count, double *out) const
{
    const double rawOffset = useOffset ? offset : 0;
    for (int i = 0; i < count; ++i)
        if (std::isnan(e[i] + rawOffset))
            qDebug("nan EeV in XafsSpectrum::doubleNormalizedPreBase");
    curveAtRawEnergies(doubleNormalized, e, count, out);
}

void XafsSpectrum::normByBandPreBase(const double *e, int count, double *out) const
{
    curveAtRawEnergies(normByBand, e, count, out);
}

// A normalised curve carries the raw x as read at its last normalisation, so
// the offset in force then is already in its x. The distance between the
// curve's x and the raw x as read now (taken at the first point) maps the raw
// energy e + offset onto the curve with the offset counted once.
double XafsSpectrum::curveShift(const Spectrum &curve) const
{
    if (isEmpty())
        return useOffset ? offset : 0;
    return curve.xAt(0) - xAt(0);
}

double XafsSpectrum::curveAtRawEnergy(const Spectrum &curve, double e) const
{
    if (curve.isEmpty())
        return 0;
    return curve.interpolate(e + curveShift(curve));
}

void XafsSpectrum::curveAtRawEnergies(const Spectrum &curve, const double *e, int count, double *out) const
{
    if (curve.isEmpty()) {
        std::fill(out, out + count, 0.0);
        return;
    }
    const double shift = curveShift(curve);
    for (int i = 0; i < count; ++i)
        out[i] = e[i] + shift;
    curve.interpolateAscending(out, count, out);
}

bool XafsSpectrum::sameAs(const XafsSpectrum &o) const
{
    return Spectrum::sameAs(o) && plainText == o.plainText && preEdge.sameAs(o.preEdge) &&
           postEdge.sameAs(o.postEdge) && victoreen == o.victoreen && preStart == o.preStart &&
           preEnd == o.preEnd && postStart == o.postStart && postEnd == o.postEnd && e0 == o.e0 &&
           edgeJump == o.edgeJump && normByJump.sameAs(o.normByJump) && normByBand.sameAs(o.normByBand) &&
           normalized.sameAs(o.normalized) && doubleNormalized.sameAs(o.doubleNormalized) &&
           energyShift == o.energyShift;
}
