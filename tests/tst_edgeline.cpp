#include <QtTest>
#include <cmath>

#include "EdgeLine.h"

using Points = QVector<DataPoint>;
Q_DECLARE_METATYPE(Points)

static Spectrum makeSpectrum(const Points &pts)
{
    Spectrum s;
    for (const DataPoint &p : pts)
        s.addPoint(p.x, p.y);
    return s;
}

class TstEdgeLine : public QObject
{
    Q_OBJECT
private slots:
    void initialState();
    void valueAt();
    void linearFit_data();
    void linearFit();
    void tooShortKeepsPreviousFit();
    void offsetWindowAndFittedX();
    void victoreenRecoversCoefficients();
    void victoreenEmptyWindowIsNonFinite();
};

void TstEdgeLine::initialState()
{
    const EdgeLine line;
    QVERIFY(line.victoreen);
    QCOMPARE(line.c0, 0.0);
    QCOMPARE(line.c3, 0.0);
    QCOMPARE(line.c4, 0.0);
    QCOMPARE(line.slope, 0.0);
    QCOMPARE(line.count(), 0);
}

void TstEdgeLine::valueAt()
{
    EdgeLine line;
    line.c0 = 1;
    line.c3 = 2;
    line.c4 = 3;
    line.slope = 0.5;
    // E = hc / 2 gives lambda = 2: 1 + 2 * 8 + 3 * 16.
    QCOMPARE(line.valueAt(EdgeLine::HcEvAngstrom / 2), 65.0);
    line.victoreen = false;
    QCOMPARE(line.valueAt(10), 6.0);
}

void TstEdgeLine::linearFit_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("e1");
    QTest::addColumn<double>("e2");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("c0");
    const Points line{{0, 1}, {1, 3}, {2, 5}, {3, 7}};
    // The last point lies outside [0, 3) but is on the line anyway; the
    // next rows put off-line points at the window borders.
    QTest::newRow("four points, window [0, 3)") << line << 0.0 << 3.0 << 2.0 << 1.0;
    QTest::newRow("single window point") << Points{{1, 9}, {3, 0}, {5, 4}, {7, -2}, {9, 8}} << 4.0 << 6.0 << 0.0 << 4.0;
    QTest::newRow("empty window") << line << 10.0 << 20.0 << 0.0 << 0.0;
    // A window ending exactly at a point's energy excludes it: (2, 100) is
    // outside, so the fit sees only (0, 1), (1, 3).
    QTest::newRow("end excludes its point") << Points{{0, 1}, {1, 3}, {2, 100}, {3, 7}} << 0.0 << 2.0 << 2.0 << 1.0;
    // A window starting exactly at a point's energy includes it.
    QTest::newRow("start includes its point") << Points{{0, 100}, {1, 3}, {2, 5}, {3, 7}} << 1.0 << 3.5 << 2.0 << 1.0;
    // The scan stops at the first point at or above e2, even when later
    // points (out of order) fall back into the window.
    QTest::newRow("scan stops at e2") << Points{{0, 1}, {1, 3}, {5, 0}, {0.5, 100}} << 0.0 << 2.0 << 2.0 << 1.0;
}

void TstEdgeLine::linearFit()
{
    QFETCH(Points, points);
    QFETCH(double, e1);
    QFETCH(double, e2);
    QFETCH(double, slope);
    QFETCH(double, c0);
    const Spectrum source = makeSpectrum(points);
    EdgeLine line;
    line.fit(source, e1, e2, false);
    QVERIFY(!line.victoreen);
    QVERIFY(std::fabs(line.slope - slope) < 1e-12);
    QVERIFY(std::fabs(line.c0 - c0) < 1e-12);
    // One fitted point per source point, at the source's x.
    QCOMPARE(line.count(), source.count());
    for (int i = 0; i < source.count(); ++i) {
        QCOMPARE(line.xAt(i), source.xAt(i));
        QVERIFY(std::fabs(line.yAt(i) - (c0 + slope * source.xAt(i))) < 1e-12);
    }
}

void TstEdgeLine::tooShortKeepsPreviousFit()
{
    EdgeLine line;
    const Spectrum four = makeSpectrum({{0, 1}, {1, 3}, {2, 5}, {3, 7}});
    line.fit(four, 0, 10, false);
    QCOMPARE(line.count(), 4);

    line.fit(makeSpectrum({{0, 5}, {1, 5}}), 0, 10, false);
    QCOMPARE(line.count(), 4);
    QCOMPARE(line.slope, 2.0);
    QCOMPARE(line.c0, 1.0);

    line.fit(makeSpectrum({{1000, 5}, {2000, 5}, {3000, 5}}), 0, 1e9, true);
    QVERIFY(line.victoreen); // the form is stored even when nothing is fitted
    QCOMPARE(line.count(), 4);
    QCOMPARE(line.c0, 1.0);
    QCOMPARE(line.c3, 0.0);
    QCOMPARE(line.yAt(3), 7.0);
}

void TstEdgeLine::offsetWindowAndFittedX()
{
    Spectrum source;
    for (int e = 90; e <= 110; ++e)
        source.addPoint(e, e < 100 || e >= 105 ? 1000.0 : 2.0 * e);
    source.useOffset = true;
    source.offset = 5;
    EdgeLine line;
    // [95, 100) as read is stored 100 .. 104: y = 2 * (X + 5).
    line.fit(source, 95, 100, false);
    QVERIFY(std::fabs(line.slope - 2) < 1e-9);
    QVERIFY(std::fabs(line.c0 - 10) < 1e-9);
    QCOMPARE(line.count(), 21);
    QCOMPARE(line.xAt(0), 85.0);
    QCOMPARE(line.xAt(20), 105.0);
    QVERIFY(!line.useOffset);
    QCOMPARE(line.minPoint.x, 85.0);
}

// Exact Victoreen data over a window at the Fe K edge energies.
void TstEdgeLine::victoreenRecoversCoefficients()
{
    const double c0 = 0.35, c3 = -0.021, c4 = 0.0047;
    EdgeLine truth;
    truth.c0 = c0;
    truth.c3 = c3;
    truth.c4 = c4;
    Spectrum source;
    for (double e = 6900; e < 7200; e += 0.5)
        source.addPoint(e, truth.valueAt(e));
    EdgeLine line;
    line.fit(source, 6950, 7100, true);
    QVERIFY(line.victoreen);
    QVERIFY2(std::fabs(line.c0 / c0 - 1) < 1e-6, qPrintable(QString::number(line.c0, 'g', 17)));
    QVERIFY2(std::fabs(line.c3 / c3 - 1) < 1e-6, qPrintable(QString::number(line.c3, 'g', 17)));
    QVERIFY2(std::fabs(line.c4 / c4 - 1) < 1e-6, qPrintable(QString::number(line.c4, 'g', 17)));
    QCOMPARE(line.count(), source.count());
    for (int i = 0; i < source.count(); i += 50)
        QVERIFY(std::fabs(line.yAt(i) - source.yAt(i)) < 1e-9);
}

void TstEdgeLine::victoreenEmptyWindowIsNonFinite()
{
    const Spectrum source = makeSpectrum({{1000, 1}, {2000, 2}, {3000, 3}, {4000, 4}, {5000, 5}});
    EdgeLine line;
    line.fit(source, 5500, 6000, true); // no window point: all-zero normal equations
    QCOMPARE(line.count(), 5);
    bool nonFinite = false;
    for (int i = 0; i < line.count(); ++i)
        nonFinite = nonFinite || !std::isfinite(line.yAt(i));
    QVERIFY(nonFinite);
}

QTEST_GUILESS_MAIN(TstEdgeLine)
#include "tst_edgeline.moc"
