#include <QtTest>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>
#include <functional>
#include <vector>

#include "ThreadGuard.h"
#include "XafsSpectrum.h"

namespace {

// The raw step of height 1 at 100 eV, sampled every 1 eV from 0 to 200.
Spectrum unitStep()
{
    Spectrum s;
    for (int e = 0; e <= 200; ++e)
        s.addPoint(e, e < 100 ? 0.0 : 1.0);
    return s;
}

Spectrum readTwoColumns(const QString &path)
{
    Spectrum s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return s;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList items = line.split(' ', Qt::SkipEmptyParts);
        s.addPoint(items.value(0).toDouble(), items.value(1).toDouble());
    }
    return s;
}

bool relClose(double actual, double expected, double tolerance)
{
    return std::fabs(actual - expected) <= tolerance * std::fabs(expected);
}

QString describe(double actual, double expected)
{
    return QString("%1 vs %2").arg(actual, 0, 'g', 17).arg(expected, 0, 'g', 17);
}

// Least-squares Victoreen line c0 + c3 l^3 + c4 l^4 (l = hc / E) over the
// points of s with x in [e1, e2), solved independently of the program: a
// Householder QR of the design matrix in long double, whose error grows with
// the condition number of the design matrix (not with its square, as normal
// equations do).
struct ExactLine
{
    long double c[3] = {0, 0, 0};
    long double at(long double e) const
    {
        const long double l = 12398.424360387684L / e;
        return c[0] + c[1] * l * l * l + c[2] * l * l * l * l;
    }
};

ExactLine exactVictoreen(const Spectrum &s, double e1, double e2)
{
    std::vector<std::array<long double, 4>> rows; // 1, l^3, l^4 | y
    for (int i = 0; i < s.count(); ++i) {
        const double x = s.xAt(i);
        if (x >= e2)
            break;
        if (x < e1)
            continue;
        const long double l = 12398.424360387684L / x;
        rows.push_back({1.0L, l * l * l, l * l * l * l, s.yAt(i)});
    }
    const size_t m = rows.size();
    std::vector<long double> v(m);
    for (size_t k = 0; k < 3; ++k) {
        long double norm2 = 0;
        for (size_t i = k; i < m; ++i)
            norm2 += rows[i][k] * rows[i][k];
        const long double alpha = rows[k][k] > 0 ? -std::sqrt(norm2) : std::sqrt(norm2);
        long double vv = 0;
        for (size_t i = k; i < m; ++i) {
            v[i] = rows[i][k] - (i == k ? alpha : 0.0L);
            vv += v[i] * v[i];
        }
        for (size_t j = k; j < 4; ++j) {
            long double dot = 0;
            for (size_t i = k; i < m; ++i)
                dot += v[i] * rows[i][j];
            const long double f = 2 * dot / vv;
            for (size_t i = k; i < m; ++i)
                rows[i][j] -= f * v[i];
        }
    }
    ExactLine line;
    for (int k = 2; k >= 0; --k) {
        long double r = rows[size_t(k)][3];
        for (int j = k + 1; j < 3; ++j)
            r -= rows[size_t(k)][size_t(j)] * line.c[j];
        line.c[k] = r / rows[size_t(k)][size_t(k)];
    }
    return line;
}

// Linear interpolation at e between the two points of the line's values at
// the energies of s that enclose e.
long double interpolateLine(const Spectrum &s, const ExactLine &line, long double e)
{
    int k = 0;
    while (k + 2 < s.count() && s.xAt(k + 1) < e)
        ++k;
    const long double x0 = s.xAt(k), x1 = s.xAt(k + 1);
    const long double y0 = line.at(x0), y1 = line.at(x1);
    return y0 + (y1 - y0) * (e - x0) / (x1 - x0);
}

// Receives a spectrum through a queued connection in another thread and
// sends back what it saw after normalising its own copy again.
class Worker : public QObject
{
    Q_OBJECT
public slots:
    void take(XafsSpectrum s)
    {
        const int before = s.normalized.count();
        s.refit(false);
        emit seen(s, before);
    }
signals:
    void seen(XafsSpectrum s, int curvePoints);
};

} // namespace

class TstXafsSpectrum : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void unitStepBothForms_data();
    void unitStepBothForms();
    void offsetShiftsEveryCurve();
    void emptyAndOnePoint();
    void noCrossingReadsTheJumpAtHalfHeight();
    void halfWayLineMovingPastAPoint_data();
    void halfWayLineMovingPastAPoint();
    void gapBoundsAreStrict();
    void flatSegmentOnHalfWayLine();
    void groundTruth_data();
    void groundTruth();
    void measuredIronFoil_data();
    void measuredIronFoil();
    void backgroundGap_data();
    void backgroundGap();
    void edgeKind_data();
    void edgeKind();
    void victoreenMatchesExactSolution_data();
    void victoreenMatchesExactSolution();
    void forAnalysisBuildsWhatTheFitsRead_data();
    void forAnalysisBuildsWhatTheFitsRead();
    void copyKeepsEveryField();
    void refitAndReset();
    void crossesThreadsByValue();
};

void TstXafsSpectrum::defaults()
{
    const XafsSpectrum x;
    QCOMPARE(x.plainText, 1);
    QVERIFY(x.victoreen);
    QCOMPARE(x.preStart, -100.0);
    QCOMPARE(x.preEnd, -10.0);
    QCOMPARE(x.postStart, 10.0);
    QCOMPARE(x.postEnd, 1000.0);
    QCOMPARE(x.e0, 0.0);
    QCOMPARE(x.edgeJump, 0.0);
    QCOMPARE(x.energyShift, 0.0);
    QCOMPARE(x.count(), 0);
    QCOMPARE(x.preEdge.count(), 0);
    QCOMPARE(x.normalized.count(), 0);
}

void TstXafsSpectrum::unitStepBothForms_data()
{
    QTest::addColumn<bool>("victoreen");
    QTest::newRow("straight") << false;
    QTest::newRow("victoreen") << true;
}

// A constant is exact in both forms (c3 = c4 = 0, or slope 0); the Victoreen
// fit of the pre-edge runs down to energy 0 where lambda is infinite, so its
// window starts above it here only for the straight form.
void TstXafsSpectrum::unitStepBothForms()
{
    QFETCH(bool, victoreen);
    Spectrum raw = unitStep();
    if (victoreen) {
        // Move the step away from 0 eV so that lambda stays finite.
        Spectrum moved;
        for (int i = 0; i < raw.count(); ++i)
            moved.addPoint(raw.xAt(i) + 5000, raw.yAt(i));
        raw = moved;
    }
    const double base = victoreen ? 5000 : 0;
    const XafsSpectrum x(raw, victoreen, 1.5);
    QCOMPARE(x.victoreen, victoreen);
    QCOMPARE(x.preEdge.victoreen, victoreen);
    QCOMPARE(x.energyShift, 1.5);
    QCOMPARE(x.halfHeightEnergy(), base + 99.5);
    QVERIFY(std::fabs(x.e0 - (base + 99.5)) < 1e-9);
    QVERIFY(std::fabs(x.edgeJump - 1) < 1e-9);
    QCOMPARE(x.preEdge.count(), raw.count());
    QCOMPARE(x.postEdge.count(), raw.count());
    for (int i = 0; i < raw.count(); ++i) {
        const double y = raw.yAt(i);
        QVERIFY(std::fabs(x.preEdge.yAt(i)) < 1e-9);
        QVERIFY(std::fabs(x.postEdge.yAt(i) - 1) < 1e-9);
        QCOMPARE(x.normalized.xAt(i), raw.xAt(i));
        QVERIFY(std::fabs(x.normalized.yAt(i) - y) < 1e-9);
        QVERIFY(std::fabs(x.doubleNormalized.yAt(i) - y) < 1e-9);
        QVERIFY(std::fabs(x.normByJump.yAt(i) - (y - 1)) < 1e-9);
        QVERIFY(std::fabs(x.normByBand.yAt(i) - (y - 1)) < 1e-9);
    }
    QVERIFY(!x.normalized.useOffset);
}

void TstXafsSpectrum::offsetShiftsEveryCurve()
{
    XafsSpectrum x(unitStep(), false, 0);
    x.useOffset = true;
    x.offset = 50;
    x.refit(false);
    QCOMPARE(x.halfHeightEnergy(), 49.5);
    QVERIFY(std::fabs(x.e0 - 49.5) < 1e-9);
    QVERIFY(std::fabs(x.edgeJump - 1) < 1e-9);
    const Spectrum *curves[] = {&x.preEdge, &x.postEdge, &x.normalized, &x.doubleNormalized, &x.normByJump, &x.normByBand};
    for (const Spectrum *curve : curves) {
        QCOMPARE(curve->count(), 201);
        QCOMPARE(curve->xAt(0), -50.0);
        QCOMPARE(curve->xAt(200), 150.0);
        QVERIFY(!curve->useOffset);
    }
    QCOMPARE(x.points.at(200).x, 200.0);
}

void TstXafsSpectrum::emptyAndOnePoint()
{
    XafsSpectrum empty{Spectrum()};
    empty.refit(true);
    QCOMPARE(empty.e0, 0.0);
    QCOMPARE(empty.edgeJump, 0.0);
    QCOMPARE(empty.preEdge.count(), 0);
    QCOMPARE(empty.normalized.count(), 0);
    empty.normalize();
    QCOMPARE(empty.normByBand.count(), 0);

    Spectrum one;
    one.addPoint(7000, 2);
    const XafsSpectrum x(one, true, 0);
    QCOMPARE(x.e0, 0.0);
    QCOMPARE(x.edgeJump, 0.0); // lines unfitted and empty
    QCOMPARE(x.preEdge.count(), 0);
    for (const Spectrum *curve : {&x.normalized, &x.doubleNormalized, &x.normByJump, &x.normByBand}) {
        QCOMPARE(curve->count(), 1);
        QCOMPARE(curve->xAt(0), 7000.0);
    }
}

// When no segment of the gap around the half-height energy meets the
// half-way line, E0 is 0 (not found) and the jump is read from the lines at
// the half-height energy, not extrapolated to energy 0.
void TstXafsSpectrum::noCrossingReadsTheJumpAtHalfHeight()
{
    Spectrum raw;
    for (int e = 1000; e <= 1200; ++e)
        raw.addPoint(e, e < 1100 ? 0.0 : 1.0);
    XafsSpectrum x(raw, false, 0);
    QVERIFY(std::fabs(x.e0 - 1099.5) < 1e-9);
    // Lift the post-edge line far above the data: no point reaches half way.
    for (int i = 0; i < x.postEdge.count(); ++i)
        x.postEdge.points[i].y = 5 + 0.001 * i;
    x.normalize();
    QCOMPARE(x.e0, 0.0);
    QCOMPARE(x.halfHeightEnergy(), 1099.5);
    // post: 5 + 0.001 * 99.5 at 1099.5 eV; pre: 0.
    QVERIFY2(std::fabs(x.edgeJump - 5.0995) < 1e-9, qPrintable(QString::number(x.edgeJump, 'g', 17)));
    QVERIFY(std::fabs(x.normalized.yAt(150) - ((1 - (5 + 0.15)) / 5.0995 + 1)) < 1e-9);
}

// The backgrounds of one block of an Fe metal / Fe2O3 series: straight lines
// that slope apart, so that the half-way line between them falls by 0.6e-3
// over the 2 eV from 7120 to 7122 eV.
namespace ironBlock {
double pre(double e)
{
    return 0.000387447 * e - 1.87866;
}
double post(double e)
{
    return -0.00101385 * e + 9.47599;
}
double halfWay(double e)
{
    return pre(e) + 0.5 * (post(e) - pre(e));
}
// On the pre-edge line every 2 eV up to 7118, then y at 7120 and 7122, then
// on the post-edge line every 2 eV from 7124 to 8100.
Spectrum raw(double y7120, double y7122)
{
    Spectrum s;
    for (int e = 7000; e <= 7118; e += 2)
        s.addPoint(e, pre(e));
    s.addPoint(7120, y7120);
    s.addPoint(7122, y7122);
    for (int e = 7124; e <= 8100; e += 2)
        s.addPoint(e, post(e));
    return s;
}
} // namespace ironBlock

void TstXafsSpectrum::halfWayLineMovingPastAPoint_data()
{
    using namespace ironBlock;
    QTest::addColumn<double>("y7122");
    QTest::addColumn<double>("lift");       // added to the post-edge line after the fit, then normalised again
    QTest::addColumn<double>("expectedE0"); // 0: none found
    QTest::addColumn<double>("expectedJump");
    const double y0 = 1.32496;
    // The block: 1.56810 at 7122 eV lies above the half-way line
    // there (1.56804) but below its value at 7120 eV (1.56867), where the
    // segment 7120 -> 7122 is compared. The edge lies where y - halfWay
    // changes sign between the two points.
    {
        const double y1 = 1.56810;
        const double g0 = y0 - halfWay(7120), g1 = y1 - halfWay(7122);
        const double e0 = 7120 + 2 * g0 / (g0 - g1);
        QTest::newRow("missed by the segment's first point") << y1 << 0.0 << e0 << post(e0) - pre(e0);
    }
    // Above the half-way line at 7120 eV too: the segment sees the crossing
    // at its first point's level, as always (not y - halfWay's zero, 5 meV
    // lower).
    {
        const double y1 = 1.56900;
        const double e0 = 7120 + (halfWay(7120) - y0) / (y1 - y0) * 2;
        QTest::newRow("seen by the segment's first point") << y1 << 0.0 << e0 << post(e0) - pre(e0);
    }
    // Backgrounds 20 above the data: there is no crossing to find; the jump
    // is that of the lines at the half-height energy (the points' range
    // runs from pre(7000) to post(7124)).
    {
        const double level = pre(7000) + 0.5 * (post(7124) - pre(7000));
        const double h = 7120 + (level - y0) / (1.56810 - y0) * 2;
        QTest::newRow("no crossing at all") << 1.56810 << 20.0 << 0.0 << post(h) + 20 - pre(h);
    }
}

// Where the half-way line falls past a raw point between two segments, the
// edge energy is where the spectrum meets it, and the jump is read there.
void TstXafsSpectrum::halfWayLineMovingPastAPoint()
{
    QFETCH(double, y7122);
    QFETCH(double, lift);
    QFETCH(double, expectedE0);
    QFETCH(double, expectedJump);
    const Spectrum raw = ironBlock::raw(1.32496, y7122);
    XafsSpectrum x(raw, false, 0);
    // The fitted lines are the backgrounds themselves.
    QVERIFY(relClose(x.preEdge.slope, 0.000387447, 1e-9));
    QVERIFY(relClose(x.postEdge.slope, -0.00101385, 1e-9));
    // A scan's block spectrum agrees to the last bit.
    const XafsSpectrum lean = XafsSpectrum::forAnalysis(raw, false, 0);
    QVERIFY(std::memcmp(&lean.e0, &x.e0, sizeof(double)) == 0);
    QVERIFY(std::memcmp(&lean.edgeJump, &x.edgeJump, sizeof(double)) == 0);
    if (lift != 0) {
        for (int i = 0; i < x.postEdge.count(); ++i)
            x.postEdge.points[i].y += lift;
        x.normalize();
    }
    QVERIFY2(std::fabs(x.e0 - expectedE0) < 1e-6, qPrintable(describe(x.e0, expectedE0)));
    QVERIFY2(relClose(x.edgeJump, expectedJump, 1e-7), qPrintable(describe(x.edgeJump, expectedJump)));
    // Above the edge, the normalised curve is 1 on the post-edge line.
    QVERIFY(std::fabs(x.normalized.interpolate(7500) - (1 - lift / x.edgeJump)) < 1e-6);
}

// Points at exactly h - 10 and h + 10 are no crossing candidates.
void TstXafsSpectrum::gapBoundsAreStrict()
{
    // Step 0 -> 1 between 100 and 101: h = 100.5. Two extra points start
    // segments that cross the half-way line at the very gap bounds.
    Spectrum raw;
    for (int e = 0; e <= 300; ++e) {
        raw.addPoint(e, e <= 100 ? 0.0 : 1.0);
        if (e == 90)
            raw.addPoint(90.5, 0.45); // 90.5 -> 91 falls through 0.4
        if (e == 110)
            raw.addPoint(110.5, 1.0); // 110.5 -> 111 falls through 0.4
    }
    raw.points[113].y = 0.0; // the point at 111
    QCOMPARE(raw.xAt(113), 111.0);
    XafsSpectrum x(raw, false, 0);
    QCOMPARE(x.halfHeightEnergy(), 100.5);
    // Backgrounds 0 and 0.8: the half-way line is 0.4, below the crossing
    // level 0.5 of the half-height energy.
    for (int i = 0; i < x.count(); ++i) {
        x.preEdge.points[i].y = 0;
        x.postEdge.points[i].y = 0.8;
    }
    x.normalize();
    // Only the step segment 100 -> 101 counts.
    QVERIFY2(std::fabs(x.e0 - 100.4) < 1e-12, qPrintable(QString::number(x.e0, 'g', 17)));
}

// A segment lying exactly on the half-way line counts at its middle instead
// of producing 0 / 0 and a NaN edge energy.
void TstXafsSpectrum::flatSegmentOnHalfWayLine()
{
    Spectrum raw;
    for (int e = 0; e <= 300; ++e)
        raw.addPoint(e, e < 100 ? 0.0 : e < 102 ? 0.5 : 1.0);
    const XafsSpectrum x(raw, false, 0);
    // Crossings of 0.5: segment 99 -> 100 at 100, segment 100 -> 101 (flat,
    // on the line) at 100.5, segment 101 -> 102 at 101.
    QVERIFY(std::isfinite(x.e0));
    QVERIFY2(std::fabs(x.e0 - 100.5) < 1e-12, qPrintable(QString::number(x.e0, 'g', 17)));
    QVERIFY(std::fabs(x.edgeJump - 1) < 1e-12);
}

// Independent ground truth: a noise-free edge made of two known background
// curves joined by a step. The fits must give back the coefficients, and the
// edge energy and jump must match what the known curves predict.
void TstXafsSpectrum::groundTruth_data()
{
    QTest::addColumn<bool>("victoreen");
    // pre: c0, c3 (or slope), c4; post: c0, c3 (or slope), c4.
    QTest::addColumn<QVector<double>>("pre");
    QTest::addColumn<QVector<double>>("post");
    QTest::newRow("victoreen") << true << QVector<double>{0.1, 0.05, 0.01} << QVector<double>{1.2, 0.25, -0.02};
    QTest::newRow("straight") << false << QVector<double>{0.9, -4.5e-5, 0} << QVector<double>{3.1, -1.2e-4, 0};
}

void TstXafsSpectrum::groundTruth()
{
    QFETCH(bool, victoreen);
    QFETCH(QVector<double>, pre);
    QFETCH(QVector<double>, post);
    const double hc = 12398.424360387684;
    auto curve = [&](const QVector<double> &c, double e) {
        if (victoreen) {
            const double l = hc / e;
            return c[0] + c[1] * l * l * l + c[2] * l * l * l * l;
        }
        return c[0] + c[1] * e;
    };
    auto preT = [&](double e) { return curve(pre, e); };
    auto postT = [&](double e) { return curve(post, e); };

    // Fe K edge region: 6900 .. 8200 eV every 1 eV, the step between 7111
    // and 7112.
    Spectrum raw;
    QVector<double> ys;
    for (int e = 6900; e <= 8200; ++e) {
        const double y = e <= 7111 ? preT(e) : postT(e);
        raw.addPoint(e, y);
        ys << y;
    }
    const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
    const double level = *lo + 0.5 * (*hi - *lo);
    const double ya = preT(7111), yb = postT(7112);
    QVERIFY(ya < level && level <= yb);
    const double expectedH = 7111 + (level - ya) / (yb - ya);
    const double f = ya + 0.5 * (postT(7111) - ya);
    const double expectedE0 = 7111 + (f - ya) / (yb - ya);
    const double expectedJump = postT(expectedE0) - preT(expectedE0);

    const XafsSpectrum x(raw, victoreen, 0);
    QVERIFY2(std::fabs(x.halfHeightEnergy() - expectedH) < 1e-9, qPrintable(describe(x.halfHeightEnergy(), expectedH)));
    const EdgeLine *lines[2] = {&x.preEdge, &x.postEdge};
    const QVector<double> *truth[2] = {&pre, &post};
    for (int k = 0; k < 2; ++k) {
        const EdgeLine &line = *lines[k];
        const QVector<double> &c = *truth[k];
        QCOMPARE(line.victoreen, victoreen);
        QVERIFY2(relClose(line.c0, c[0], 1e-6), qPrintable(describe(line.c0, c[0])));
        if (victoreen) {
            QVERIFY2(relClose(line.c3, c[1], 1e-6), qPrintable(describe(line.c3, c[1])));
            QVERIFY2(relClose(line.c4, c[2], 1e-6), qPrintable(describe(line.c4, c[2])));
        } else {
            QVERIFY2(relClose(line.slope, c[1], 1e-6), qPrintable(describe(line.slope, c[1])));
        }
    }
    QVERIFY2(std::fabs(x.e0 - expectedE0) < 1e-6, qPrintable(describe(x.e0, expectedE0)));
    QVERIFY2(relClose(x.edgeJump, expectedJump, 1e-6), qPrintable(describe(x.edgeJump, expectedJump)));
    // The double normalisation is the 0 / 1 step itself.
    for (int i = 0; i < x.count(); ++i)
        QVERIFY(std::fabs(x.doubleNormalized.yAt(i) - (x.xAt(i) <= 7111 ? 0.0 : 1.0)) < 1e-6);
}

void TstXafsSpectrum::forAnalysisBuildsWhatTheFitsRead_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<bool>("victoreen");
    QTest::newRow("measured foil, straight") << "foil" << false;
    QTest::newRow("measured foil, Victoreen") << "foil" << true;
    QTest::newRow("unit step") << "step" << false;
    QTest::newRow("three points (lines unfitted)") << "three" << false;
    QTest::newRow("one point") << "one" << true;
    QTest::newRow("empty") << "empty" << true;
}

void TstXafsSpectrum::forAnalysisBuildsWhatTheFitsRead()
{
    // The block spectra of the area scans: the lines, E0, the jump and the
    // double-normalised curve (points and extremes) to the last bit as the
    // converting constructor makes them; the other three curves empty.
    QFETCH(QString, series);
    QFETCH(bool, victoreen);
    Spectrum raw;
    if (series == "foil")
        raw = readTwoColumns(KORVELIN_FIXTURES "/spectrum/Fe_metal_rt_01_mu.dat");
    else if (series == "step")
        raw = unitStep();
    else if (series == "three")
        for (const DataPoint &p : {DataPoint{7100, 0.2}, DataPoint{7110, 0.9}, DataPoint{7120, 1.1}})
            raw.addPoint(p.x, p.y);
    else if (series == "one")
        raw.addPoint(7112, 0.5);
    const XafsSpectrum full(raw, victoreen, 1.25);
    const XafsSpectrum lean = XafsSpectrum::forAnalysis(raw, victoreen, 1.25);
    QCOMPARE(lean.count(), raw.count());
    QCOMPARE(lean.victoreen, victoreen);
    QCOMPARE(lean.energyShift, 1.25);
    QVERIFY(std::memcmp(&lean.e0, &full.e0, sizeof(double)) == 0);
    QVERIFY(std::memcmp(&lean.edgeJump, &full.edgeJump, sizeof(double)) == 0);
    for (const auto &pair : {std::make_pair(&lean.preEdge, &full.preEdge), std::make_pair(&lean.postEdge, &full.postEdge)}) {
        QCOMPARE(pair.first->count(), pair.second->count());
        QVERIFY(std::memcmp(pair.first->points.constData(), pair.second->points.constData(),
                            size_t(pair.second->count()) * sizeof(DataPoint)) == 0);
    }
    const Spectrum &d = lean.doubleNormalized;
    const Spectrum &e = full.doubleNormalized;
    QCOMPARE(d.count(), e.count());
    QVERIFY(std::memcmp(d.points.constData(), e.points.constData(), size_t(e.count()) * sizeof(DataPoint)) == 0);
    QCOMPARE(d.minPoint.x, e.minPoint.x);
    QCOMPARE(d.maxPoint.y, e.maxPoint.y);
    QCOMPARE(d.minPoint.y, e.minPoint.y);
    QCOMPARE(lean.normalized.count(), 0);
    QCOMPARE(lean.normByJump.count(), 0);
    QCOMPARE(lean.normByBand.count(), 0);
    if (series == "foil")
        QVERIFY(lean.edgeJump > 0 && e.count() > 100);
}

void TstXafsSpectrum::measuredIronFoil_data()
{
    QTest::addColumn<bool>("victoreen");
    QTest::newRow("straight") << false;
    QTest::newRow("victoreen") << true;
}

// A measured Fe foil spectrum: the edge lands at the Fe K edge and the
// normalised curve runs from 0 to 1.
void TstXafsSpectrum::measuredIronFoil()
{
    QFETCH(bool, victoreen);
    const Spectrum raw = readTwoColumns(KORVELIN_FIXTURES "/spectrum/Fe_metal_rt_01_mu.dat");
    QCOMPARE(raw.count(), 348);
    const XafsSpectrum x(raw, victoreen, 0);
    qInfo("h %.4f e0 %.4f jump %.5f", x.halfHeightEnergy(), x.e0, x.edgeJump);
    QVERIFY2(x.e0 > 7108 && x.e0 < 7122, qPrintable(QString::number(x.e0)));
    QVERIFY2(x.edgeJump > 1.5 && x.edgeJump < 3, qPrintable(QString::number(x.edgeJump)));
    double preMean = 0, postMean = 0;
    int nPre = 0, nPost = 0;
    for (int i = 0; i < x.count(); ++i) {
        const double e = x.xAt(i);
        if (e > x.e0 - 90 && e < x.e0 - 20) {
            preMean += x.normalized.yAt(i);
            ++nPre;
        } else if (e > x.e0 + 50 && e < x.e0 + 600) {
            postMean += x.normalized.yAt(i);
            ++nPost;
        }
    }
    preMean /= nPre;
    postMean /= nPost;
    QVERIFY2(std::fabs(preMean) < 0.05, qPrintable(QString::number(preMean)));
    QVERIFY2(std::fabs(postMean - 1) < 0.05, qPrintable(QString::number(postMean)));
    // At E0 the double normalisation is about half way.
    QVERIFY(std::fabs(x.doubleNormalized.interpolate(x.e0) - 0.5) < 0.1);
}

void TstXafsSpectrum::backgroundGap_data()
{
    QTest::addColumn<QString>("source"); // "step", "step, jump 0", "Fe" (measured foil) or "empty"
    QTest::addColumn<bool>("victoreen");
    QTest::addColumn<double>("low");     // the narrowest gap lies in [low, high] edge jumps
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("crossLow"); // the lines cross in [crossLow, crossHigh] eV;
    QTest::addColumn<double>("crossHigh"); // NaN: they do not
    const double none = std::nan("");
    QTest::newRow("unit step: lines one jump apart") << "step" << false << 1.0 << 1.0 << none << none;
    QTest::newRow("Fe foil, straight lines") << "Fe" << false << 0.4 << 0.7 << none << none;
    // The pre-edge Victoreen line, fitted over 90 eV and extrapolated, meets
    // the post-edge line above the edge.
    QTest::newRow("Fe foil, Victoreen lines") << "Fe" << true << -10.0 << -1.0 << 7380.0 << 7395.0;
    QTest::newRow("no jump") << "step, jump 0" << false << none << none << none << none;
    QTest::newRow("no points") << "empty" << true << HUGE_VAL << HUGE_VAL << none << none;
}

// How close the background lines come, in edge jumps, and where they cross:
// what tells that the normalised curves run away.
void TstXafsSpectrum::backgroundGap()
{
    QFETCH(QString, source);
    QFETCH(bool, victoreen);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, crossLow);
    QFETCH(double, crossHigh);
    Spectrum raw;
    if (source.startsWith("step"))
        raw = unitStep();
    else if (source == "Fe")
        raw = readTwoColumns(KORVELIN_FIXTURES "/spectrum/Fe_metal_rt_01_mu.dat");
    XafsSpectrum x(raw, victoreen, 0);
    if (source.endsWith("jump 0"))
        x.edgeJump = 0;
    const XafsSpectrum::BackgroundGap g = x.narrowestBackgroundGap();
    if (std::isnan(low)) {
        QVERIFY2(std::isnan(g.ratio), qPrintable(QString::number(g.ratio)));
    } else {
        QVERIFY2(g.ratio >= low && g.ratio <= high, qPrintable(QString::number(g.ratio)));
    }
    if (std::isnan(crossLow)) {
        QVERIFY2(std::isnan(g.crossing), qPrintable(QString::number(g.crossing)));
        return;
    }
    QVERIFY2(g.crossing >= crossLow && g.crossing <= crossHigh, qPrintable(QString::number(g.crossing)));
    // Where they meet, the normalised curve of this clean spectrum is far
    // from the 0..1 it keeps elsewhere.
    double worst = 0;
    for (int i = 0; i < x.count(); ++i)
        if (std::fabs(x.xAt(i) - g.crossing) < 20)
            worst = std::max(worst, std::fabs(x.doubleNormalized.yAt(i)));
    QVERIFY2(worst > 5, qPrintable(QString::number(worst)));
}

void TstXafsSpectrum::edgeKind_data()
{
    // What a calibration standard must be: rising through its edge. Every
    // spectrum a reference row finds without an edge or without an edge
    // jump has none (a step from 3e-320 has its half-height energy at inf);
    // so has a step up from 0 with Victoreen lines, which cannot be fitted
    // to 0. One whose absorption falls through its edge is falling, also
    // where it rises through the middle of its range again (Fe foil upside
    // down, at 7837 eV, far above its edge). A small edge on a background
    // that falls across the middle of the range rises.
    QTest::addColumn<QString>("source"); // a fixture of tests/fixtures/analysis, "step", or "upside down: <source>"
    QTest::addColumn<bool>("victoreen");
    QTest::addColumn<int>("kind");
    const int rising = int(XafsSpectrum::EdgeKind::Rising);
    const int none = int(XafsSpectrum::EdgeKind::NoEdge);
    const int falling = int(XafsSpectrum::EdgeKind::Falling);
    for (bool vic : {false, true}) {
        const char *form = vic ? "Victoreen" : "straight lines";
        QTest::addRow("constant mu, %s", form) << "edge-flat_mu.dat" << vic << none;
        QTest::addRow("constant 4e-320, %s", form) << "edge-subnormal_mu.dat" << vic << none;
        QTest::addRow("a step of 1e-9 on 2, %s", form) << "edge-faint_mu.dat" << vic << none;
        QTest::addRow("a step from 3e-320 to 5e-320, %s", form) << "edge-subnormal-step_mu.dat" << vic << none;
        QTest::addRow("values near 1e308, %s", form) << "edge-huge_mu.dat" << vic << none;
        QTest::addRow("a step of 1e-4 on 2, %s", form) << "edge-dilute_mu.dat" << vic << rising;
        QTest::addRow("Fe foil, %s", form) << "Fe_metal_rt_01_mu.dat" << vic << rising;
        QTest::addRow("unit step, %s", form) << "step" << vic << (vic ? none : rising);
        QTest::addRow("falling unit step, %s", form) << "upside down: step" << vic << falling;
        QTest::addRow("Fe foil upside down, %s", form) << "upside down: Fe_metal_rt_01_mu.dat" << vic << falling;
    }
    QTest::newRow("no points") << "" << false << none;
}

void TstXafsSpectrum::edgeKind()
{
    QFETCH(QString, source);
    QFETCH(bool, victoreen);
    QFETCH(int, kind);
    const QString upsideDown = QStringLiteral("upside down: ");
    const QString name = source.startsWith(upsideDown) ? source.mid(upsideDown.size()) : source;
    Spectrum raw;
    if (name == "step")
        raw = unitStep();
    else if (!name.isEmpty())
        raw = readTwoColumns(KORVELIN_FIXTURES "/analysis/" + name);
    if (source.startsWith(upsideDown)) {
        Spectrum flipped;
        for (int i = 0; i < raw.count(); ++i)
            flipped.addPoint(raw.xAt(i), 3.5 - raw.yAt(i));
        raw = flipped;
    }
    QCOMPARE(raw.count() > 0, !source.isEmpty());
    const XafsSpectrum x(raw, victoreen, 0);
    QCOMPARE(int(x.edgeKind()), kind);
}

void TstXafsSpectrum::victoreenMatchesExactSolution_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("MnO") << "MnO_rt_01_mu.dat";
    QTest::newRow("MnO2") << "MnO2_rt_01_mu.dat";
    QTest::newRow("Fe foil") << "Fe_metal_rt_01_mu.dat";
}

// Measured Mn K spectra end 90 eV above the edge and start 20 eV below it:
// over such narrow windows 1, l^3 and l^4 are nearly collinear. E0, the edge
// jump and the normalised curve must match the exact least-squares solution.
void TstXafsSpectrum::victoreenMatchesExactSolution()
{
    QFETCH(QString, file);
    const Spectrum raw = readTwoColumns(QString(KORVELIN_FIXTURES "/spectrum/") + file);
    QVERIFY(raw.count() > 200);
    const XafsSpectrum x(raw, true, 0);

    const double h = raw.crossX(0.5, 0);
    const ExactLine pre = exactVictoreen(raw, h - 100, h - 10);
    const ExactLine post = exactVictoreen(raw, h + 10, h + 1000);
    long double sum = 0;
    int crossings = 0;
    for (int i = 0; i + 1 < raw.count(); ++i) {
        const long double e = raw.xAt(i);
        if (!(h - 10 < e && e < h + 10))
            continue;
        const long double f = pre.at(e) + 0.5L * (post.at(e) - pre.at(e));
        const long double y = raw.yAt(i), yNext = raw.yAt(i + 1);
        if ((yNext - f) * (y - f) <= 0) {
            sum += e + (f - y) / (yNext - y) * (raw.xAt(i + 1) - e);
            ++crossings;
        }
    }
    QVERIFY(crossings > 0);
    const long double e0 = sum / crossings;
    const long double jump = interpolateLine(raw, post, e0) - interpolateLine(raw, pre, e0);

    const double tol = 1e-7;
    QVERIFY2(relClose(x.e0, double(e0), tol), qPrintable(describe(x.e0, double(e0))));
    QVERIFY2(relClose(x.edgeJump, double(jump), tol), qPrintable(describe(x.edgeJump, double(jump))));
    QCOMPARE(x.normalized.count(), raw.count());
    double worst = 0;
    for (int i = 0; i < raw.count(); ++i) {
        const long double expected = (raw.yAt(i) - post.at(raw.xAt(i))) / jump + 1;
        const double err = double(std::fabs(x.normalized.yAt(i) - expected) / std::max(1.0L, std::fabs(expected)));
        worst = std::max(worst, err);
    }
    QVERIFY2(worst <= tol, qPrintable(QString("normalised curve off by %1").arg(worst)));
}

void TstXafsSpectrum::copyKeepsEveryField()
{
    XafsSpectrum src(unitStep(), false, 2.5);
    src.inUse = false;
    src.useOffset = true;
    src.offset = 3;
    src.plainText = 0;
    src.preStart = -80;
    src.postEnd = 500;
    src.victoreen = true;
    const XafsSpectrum copy(src);
    XafsSpectrum assigned;
    assigned = src;
    const XafsSpectrum *copies[] = {&copy, &assigned};
    for (const XafsSpectrum *c : copies) {
        QVERIFY(!c->inUse);
        QVERIFY(c->useOffset);
        QCOMPARE(c->offset, 3.0);
        QCOMPARE(c->plainText, 0);
        QCOMPARE(c->preStart, -80.0);
        QCOMPARE(c->postEnd, 500.0);
        QVERIFY(c->victoreen);
        QVERIFY(!c->preEdge.victoreen);
        QCOMPARE(c->postEdge.c0, src.postEdge.c0);
        QCOMPARE(c->e0, src.e0);
        QCOMPARE(c->edgeJump, src.edgeJump);
        QCOMPARE(c->energyShift, 2.5);
        QCOMPARE(c->normByBand.count(), 201);
        QCOMPARE(c->count(), 201);
        QCOMPARE(c->xAt(0), -3.0);
    }
    // The copy shares storage and is not touched by a later change of the source.
    QVERIFY(copy.normalized.points.constData() == src.normalized.points.constData());
    src.refit(true);
    src.points[0].y = 42;
    QCOMPARE(copy.yAt(0), 0.0);
    QVERIFY(!copy.preEdge.victoreen);
    QCOMPARE(copy.normalized.yAt(150), 1.0);
}

void TstXafsSpectrum::refitAndReset()
{
    XafsSpectrum x(unitStep(), false, 4);
    x.refit(true);
    QVERIFY(!x.victoreen);       // refit does not store the form
    QVERIFY(x.preEdge.victoreen); // the lines do
    x.plainText = 0;
    x.preStart = -50;
    x.preEnd = -5;
    x.postStart = 5;
    x.postEnd = 50;
    x.resetParameters();
    QCOMPARE(x.plainText, 1);
    QVERIFY(x.victoreen);
    QCOMPARE(x.preStart, -100.0);
    QCOMPARE(x.preEnd, -10.0);
    QCOMPARE(x.postStart, 10.0);
    QCOMPARE(x.postEnd, 1000.0);
    QCOMPARE(x.e0, 0.0);
    QCOMPARE(x.edgeJump, 0.0);
    QCOMPARE(x.energyShift, 0.0);
    QCOMPARE(x.count(), 201); // the points stay
}

void TstXafsSpectrum::crossesThreadsByValue()
{
    qRegisterMetaType<XafsSpectrum>("XafsSpectrum");
    QThread thread;
    Worker worker;
    worker.moveToThread(&thread);
    thread.start();
    std::unique_ptr<ThreadGuard> stop(new ThreadGuard(thread));

    XafsSpectrum sent(unitStep(), true, 0);
    XafsSpectrum back;
    int seenPoints = -1;
    QObject receiver;
    connect(&worker, &Worker::seen, &receiver, [&](XafsSpectrum s, int n) {
        back = s;
        seenPoints = n;
    });
    QMetaObject::invokeMethod(&worker, "take", Qt::QueuedConnection, Q_ARG(XafsSpectrum, sent));
    // The sender goes on changing its own spectrum meanwhile.
    for (int i = 0; i < sent.count(); ++i)
        sent.points[i].y = -1;
    QTRY_COMPARE(seenPoints, 201);
    stop.reset();
    QVERIFY(!back.preEdge.victoreen); // refitted straight in the worker
    QVERIFY(std::fabs(back.e0 - 99.5) < 1e-9);
    QCOMPARE(back.yAt(150), 1.0);
    QCOMPARE(sent.yAt(150), -1.0);
}

QTEST_GUILESS_MAIN(TstXafsSpectrum)
#include "tst_xafsspectrum.moc"
