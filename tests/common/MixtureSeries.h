// Two reference spectra made from measured ones, and the absorption of known
// mixtures of them, for ground-truth tests and benchmarks of the LCF and MLCF
// fits over image series.
//
// A sample's LCF target is its own double-normalised curve, whose background
// lines are fitted over windows placed around the sample's own half-height
// energy. To make a mixture of two references come out of the fits exactly,
// the references are prepared so that all of them (references and every
// mixture used) normalise the same way:
//  - both references are the double-normalised curves of two measured
//    spectra (straight background lines), the second moved in energy so that
//    the half-height energies of the two agree;
//  - they are sampled on one energy grid, the energies of the image series,
//    from which the energies where a window edge could fall (the half-height
//    energies of the references and of every mixture, -100, -10, +10 and
//    +1000 eV) are left out, so every spectrum's windows hold the same grid
//    points;
//  - inside the pre-edge window each curve is lowered by its own
//    least-squares line and inside the post-edge window it is moved by its own
//    line minus 1, so its fitted lines are exactly 0 and 1.
// A mixture bg + t * (f * A + (1 - f) * B) then has the lines bg and bg + t,
// edge jump t and double-normalised curve f * A + (1 - f) * B: its LCF
// weights are f and 1 - f and its amounts t*f and t*(1 - f); its MLCF amounts
// are t*f and t*(1 - f) and its fractions f and 1 - f.
#ifndef KORVELIN_TESTS_MIXTURESERIES_H
#define KORVELIN_TESTS_MIXTURESERIES_H

#include <QFile>
#include <QString>
#include <QTextStream>
#include <QVector>

#include "Spectrum.h"
#include "XafsSpectrum.h"

#include <algorithm>
#include <cmath>

namespace MixtureSeries {

struct References {
    bool ok = false;
    QString error;
    // The grid: the energies of the image series, ascending.
    QVector<double> energies;
    // The two prepared curves on the grid.
    Spectrum a;
    Spectrum b;
    // Where they were written (two-column text, full precision).
    QString fileA;
    QString fileB;

    // The absorbance bg + t * (f * a + (1 - f) * b) at energy e of the grid.
    double mixture(double e, double f, double t, double bg) const
    {
        return bg + t * (f * a.interpolate(e) + (1 - f) * b.interpolate(e));
    }
};

namespace detail {

inline Spectrum sampled(const QVector<double> &grid, const XafsSpectrum &s, double shift)
{
    Spectrum out;
    for (double e : grid)
        out.addPoint(e, s.doubleNormalizedPreBase(e + shift));
    return out;
}

inline Spectrum mix(const Spectrum &a, const Spectrum &b, double f)
{
    Spectrum out;
    for (int i = 0; i < a.count(); ++i)
        out.addPoint(a.xAt(i), f * a.yAt(i) + (1 - f) * b.yAt(i));
    return out;
}

// Least-squares straight line through the points of s with x in [lo, hi).
inline void lineFit(const Spectrum &s, double lo, double hi, double &c0, double &slope)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < s.count(); ++i) {
        const double x = s.xAt(i);
        if (x < lo || x >= hi)
            continue;
        n += 1;
        sx += x;
        sy += s.yAt(i);
        sxx += x * x;
        sxy += x * s.yAt(i);
    }
    const double det = n * sxx - sx * sx;
    slope = det != 0 ? (n * sxy - sx * sy) / det : 0;
    c0 = n > 0 ? (sy - slope * sx) / n : 0;
}

// s with its pre-edge line (window [h-100, h-10)) taken off inside that
// window and its post-edge line minus 1 taken off inside [h+10, h+1000).
inline Spectrum levelled(const Spectrum &s, double h)
{
    double p0, p1, q0, q1;
    lineFit(s, h - 100, h - 10, p0, p1);
    lineFit(s, h + 10, h + 1000, q0, q1);
    Spectrum out;
    for (int i = 0; i < s.count(); ++i) {
        const double x = s.xAt(i);
        double y = s.yAt(i);
        if (x >= h - 100 && x < h - 10)
            y -= p0 + p1 * x;
        else if (x >= h + 10 && x < h + 1000)
            y -= q0 + q1 * x - 1;
        out.addPoint(x, y);
    }
    return out;
}

inline bool writeCurve(const Spectrum &s, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    out << "# energy(eV) mu\n";
    for (int i = 0; i < s.count(); ++i)
        out << QString::number(s.xAt(i), 'g', 17) << ' ' << QString::number(s.yAt(i), 'g', 17) << '\n';
    return out.status() == QTextStream::Ok;
}

} // namespace detail

// The base grid of count energies: ten pre-edge points every 10 eV from
// 7000 eV, fifty edge points every 1 eV from 7095 eV, the rest every 6 eV
// from 7150 eV.
inline QVector<double> baseGrid(int count)
{
    QVector<double> g;
    for (int i = 0; i < 10 && g.size() < count; ++i)
        g << 7000 + 10.0 * i;
    for (int i = 0; i < 50 && g.size() < count; ++i)
        g << 7095 + 1.0 * i;
    for (int i = 0; g.size() < count; ++i)
        g << 7150 + 6.0 * i;
    return g;
}

// Prepares the references from the measured files muA and muB for the
// mixture fractions that will be used, on a grid of about count energies
// (a few fewer: those near a window edge are left out), and writes them into
// dir as "refA.dat" and "refB.dat".
inline References make(const QString &muA, const QString &muB, const QVector<double> &fractions,
                       const QString &dir, int count = 100)
{
    References r;
    XafsSpectrum a, b;
    if (!a.load(muA) || !b.load(muB)) {
        r.error = QStringLiteral("cannot read %1 or %2").arg(muA, muB);
        return r;
    }
    a.refit(false);
    b.refit(false);
    const double shiftB = b.halfHeightEnergy() - a.halfHeightEnergy();

    // Every spectrum whose windows must agree: the references and the
    // mixtures.
    auto halfHeights = [&fractions](const Spectrum &ra, const Spectrum &rb) {
        QVector<double> h{ra.crossX(0.5, Spectrum::Rising), rb.crossX(0.5, Spectrum::Rising)};
        for (double f : fractions)
            h << detail::mix(ra, rb, f).crossX(0.5, Spectrum::Rising);
        return h;
    };
    const double margin = 0.25;
    QVector<double> grid = baseGrid(count);
    for (int round = 0; round < 6; ++round) {
        const Spectrum sa = detail::sampled(grid, a, 0);
        const Spectrum sb = detail::sampled(grid, b, shiftB);
        QVector<double> h = halfHeights(sa, sb);
        const double h0 = h.first();
        r.a = detail::levelled(sa, h0);
        r.b = detail::levelled(sb, h0);
        // The windows of the levelling (around h0) must be those of every
        // spectrum afterwards.
        h = halfHeights(r.a, r.b);
        h << h0;
        const double lo = *std::min_element(h.cbegin(), h.cend());
        const double hi = *std::max_element(h.cbegin(), h.cend());
        QVector<double> kept;
        for (double e : qAsConst(grid)) {
            bool nearEdge = false;
            for (double off : {-100.0, -10.0, 10.0, 1000.0})
                nearEdge = nearEdge || (e >= lo + off - margin && e <= hi + off + margin);
            if (!nearEdge)
                kept << e;
        }
        if (kept == grid) {
            r.energies = grid;
            r.fileA = dir + QStringLiteral("/refA.dat");
            r.fileB = dir + QStringLiteral("/refB.dat");
            if (!detail::writeCurve(r.a, r.fileA) || !detail::writeCurve(r.b, r.fileB)) {
                r.error = QStringLiteral("cannot write the references into %1").arg(dir);
                return r;
            }
            r.ok = true;
            return r;
        }
        grid = kept;
    }
    r.error = QStringLiteral("the half-height energies of the mixtures do not settle");
    return r;
}

} // namespace MixtureSeries

#endif
