/*
 * Unit tests of Spectrum, a series of (x, y) points kept in the order they are added, with running
 * x and y extrema, an x offset applied on reading while useOffset is set, interpolation and
 * level-crossing searches. Each case builds a Spectrum through addPoint or fill, then checks the
 * public fields (points, minPoint, maxPoint, offset, useOffset, inUse) and the readers xAt, yAt,
 * interpolate, crossX and crossIndex. Copy construction, assignment and fill are checked for how
 * they share and detach the point storage, including a copy read on another thread while its
 * source is rewritten. The runner needs no GUI.
 */
#include <QtTest>
#include <QThread>
#include <atomic>

#include "Spectrum.h"

using Points = QVector<DataPoint>;
// Registers Points with the meta-type system so data-driven rows can carry a whole point list as
// one column.
Q_DECLARE_METATYPE(Points)

static Spectrum makeSpectrum(const Points &pts)
{
    // Built through addPoint only, so the extrema are those addPoint keeps; an empty list gives a
    // default Spectrum.
    Spectrum s;
    for (const DataPoint &p : pts)
        s.addPoint(p.x, p.y);
    return s;
}

class TstSpectrum : public QObject
{
    Q_OBJECT
private slots:
    void initialState();
    void extremaFollowAddPoint();
    void clearAndResetExtrema();
    void interpolate_data();
    void interpolate();
    void interpolateFindsEverySegment();
    void crossX_data();
    void crossX();
    void offsetShiftsReadsNotStorage();
    void copyAndAssignment();
    void copyOfOffsetSpectrumReadsTheSame();
    void copiesDetachOnWrite();
    void fillMatchesAddPoint();
    void copyCrossesThreads();
};

void TstSpectrum::initialState()
{
    const Spectrum s;
    QVERIFY(s.inUse);
    QVERIFY(!s.useOffset);
    QCOMPARE(s.offset, 0.0);
    QCOMPARE(s.count(), 0);
    // Exactly the sentinels, not the largest double nor infinity.
    QCOMPARE(s.minPoint.x, 1e300);
    QCOMPARE(s.minPoint.y, 1e300);
    QCOMPARE(s.maxPoint.x, -1e300);
    QCOMPARE(s.maxPoint.y, -1e300);
    // With no points, interpolate and crossX return 0 and crossIndex returns -1.
    QCOMPARE(s.interpolate(3.0), 0.0);
    QCOMPARE(s.crossX(0.5, Spectrum::Rising), 0.0);
    QCOMPARE(s.crossIndex(0.5, Spectrum::Either), -1);
}

void TstSpectrum::extremaFollowAddPoint()
{
    // x and y extrema are tracked separately, whatever the order of the points.
    Spectrum s = makeSpectrum({{5, 2}, {3, 9}, {7, -4}, {6, 1}});
    QCOMPARE(s.count(), 4);
    QCOMPARE(s.minPoint.x, 3.0);
    QCOMPARE(s.minPoint.y, -4.0);
    QCOMPARE(s.maxPoint.x, 7.0);
    QCOMPARE(s.maxPoint.y, 9.0);
    // xAt(1) reading 3 shows the points are stored as added, not sorted by x.
    QCOMPARE(s.xAt(1), 3.0);
    QCOMPARE(s.yAt(2), -4.0);
}

void TstSpectrum::clearAndResetExtrema()
{
    Spectrum s = makeSpectrum({{1, 2}, {3, 4}});
    // resetExtrema restores the sentinels but leaves both points in place.
    s.resetExtrema();
    QCOMPARE(s.count(), 2);
    QCOMPARE(s.minPoint.x, 1e300);
    QCOMPARE(s.maxPoint.y, -1e300);
    s.addPoint(5, 0);
    // After a reset only the points added later count.
    QCOMPARE(s.minPoint.x, 5.0);
    QCOMPARE(s.maxPoint.y, 0.0);
    // clear drops the points and restores the sentinels as well.
    s.clear();
    QCOMPARE(s.count(), 0);
    QCOMPARE(s.minPoint.y, 1e300);
    QCOMPARE(s.maxPoint.x, -1e300);
}

void TstSpectrum::interpolate_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // Between points the value lies on the straight line; outside the range the end segment is
    // extended, so the slope 10 gives 0 at x 0 and the slope 20 gives 60 at x 4. A single point
    // reads its y everywhere, and no points read 0.
    const Points three{{1, 10}, {2, 20}, {3, 40}};
    QTest::newRow("empty") << Points{} << 1.0 << 0.0;
    QTest::newRow("one point, below") << Points{{5, 2}} << -100.0 << 2.0;
    QTest::newRow("one point, above") << Points{{5, 2}} << 100.0 << 2.0;
    QTest::newRow("extrapolate below") << three << 0.0 << 0.0;
    QTest::newRow("extrapolate above") << three << 4.0 << 60.0;
    QTest::newRow("inside") << three << 2.5 << 30.0;
    QTest::newRow("at first point") << three << 1.0 << 10.0;
    QTest::newRow("at inner point") << three << 2.0 << 20.0;
    QTest::newRow("at last point") << three << 3.0 << 40.0;
    // A repeated first or last x makes a zero-width end segment: the series reads the mean of the
    // two y values, 20 here, flat beyond it instead of extending a slope.
    QTest::newRow("same first x gives the mean") << Points{{1, 10}, {1, 30}, {2, 0}} << 0.0 << 20.0;
    QTest::newRow("same last x gives the mean") << Points{{0, 5}, {2, 10}, {2, 30}} << 9.0 << 20.0;
    // A measured file may repeat a line: at that energy the series reads
    // the mean of the two values, on either side the line to its neighbour.
    const Points repeated{{1, 10}, {2, 20}, {2, 40}, {3, 50}, {4, 70}};
    QTest::newRow("inner repeated x gives the mean") << repeated << 2.0 << 30.0;
    // At 1.5 the line from (1, 10) to (2, 20) gives 15; at 2.5 the line starts from the later
    // point at x 2, (2, 40), towards (3, 50), giving 45.
    QTest::newRow("below an inner repeated x") << repeated << 1.5 << 15.0;
    QTest::newRow("above an inner repeated x") << repeated << 2.5 << 45.0;
    QTest::newRow("point after an inner repeated x") << repeated << 3.0 << 50.0;
    // Only the first and last of a run of equal x count: (20 + 40) / 2 = 30, and 90 is never read.
    QTest::newRow("inner x three times: mean of the first and last")
        << Points{{1, 10}, {2, 20}, {2, 90}, {2, 40}, {3, 50}} << 2.0 << 30.0;
}

void TstSpectrum::interpolate()
{
    QFETCH(Points, points);
    QFETCH(double, x);
    QFETCH(double, expected);
    const Spectrum s = makeSpectrum(points);
    QCOMPARE(s.interpolate(x), expected);
    // The walk for ascending energies reads the same value.
    double walked = -1;
    // Given one x and one output slot, the ascending walk must land on the same segment as
    // interpolate.
    s.interpolateAscending(&x, 1, &walked);
    QCOMPARE(walked, expected);
}

void TstSpectrum::interpolateFindsEverySegment()
{
    // A piecewise function with a different slope on each segment: a wrong
    // bracket of the bisection gives a wrong value at once.
    Spectrum s;
    for (int i = 0; i < 37; ++i)
        s.addPoint(10.0 + 2.0 * i, double(i * i));
    for (int i = 0; i + 1 < 37; ++i) {
        const double x = 10.0 + 2.0 * i + 0.5;
        // For i = 3 the segment runs from (16, 9) to (18, 16) and x 16.5 is a quarter along it: 9
        // + 0.25 * 7 = 10.75.
        const double expected = i * i + 0.25 * ((i + 1) * (i + 1) - i * i);
        QCOMPARE(s.interpolate(x), expected);
    }
}

void TstSpectrum::crossX_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("fraction");
    // The rows use 0 for rising, 1 for falling and 2 for either; 7 matches none of them.
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("expectedX");
    QTest::addColumn<int>("expectedIndex");
    // The level is the lowest y plus fraction of the y range: for rise 0 + 0.5 * 10 = 5, reached
    // at x 1.5 on segment 0, and crossIndex gives the index of the segment's first point.
    const Points rise{{1, 0}, {2, 10}, {3, 10}};
    const Points flat{{1, 3}, {2, 3}, {4, 3}};
    QTest::newRow("empty") << Points{} << 0.5 << 0 << 0.0 << -1;
    QTest::newRow("one point") << Points{{5, 2}} << 0.5 << 0 << 5.0 << -1;
    QTest::newRow("rising") << rise << 0.5 << 0 << 1.5 << 0;
    // With no crossing in the asked direction, crossX falls back to the first x and crossIndex to
    // -1; an unknown direction ends the same way.
    QTest::newRow("no falling crossing: first x") << rise << 0.5 << 1 << 1.0 << -1;
    QTest::newRow("either") << rise << 0.5 << 2 << 1.5 << 0;
    QTest::newRow("unknown direction") << rise << 0.5 << 7 << 1.0 << -1;
    // The level 0 + 0.25 * 8 = 2 is met three quarters along the falling segment from (1, 8) to
    // (2, 0), at 1.75.
    QTest::newRow("falling") << Points{{0, 8}, {1, 8}, {2, 0}} << 0.25 << 1 << 1.75 << 1;
    QTest::newRow("flat rising") << flat << 0.5 << 0 << 1.0 << -1;
    QTest::newRow("flat falling") << flat << 0.5 << 1 << 1.0 << -1;
    // On a flat series the level equals every y; only Either reports a crossing, on segment 0 at
    // the mean of its two x values.
    QTest::newRow("flat either: mean of first two x") << flat << 0.5 << 2 << 1.5 << 0;
    // Level 5 equals y of point 1: a rising crossing of the segment (0, 1).
    QTest::newRow("level equals next y") << Points{{0, 0}, {1, 5}, {2, 10}} << 0.5 << 0 << 1.0 << 0;
    // Level 5 equals the first y: the segment starting there does not cross.
    QTest::newRow("level equals this y") << Points{{0, 5}, {1, 10}, {2, 0}, {3, 10}} << 0.5 << 0 << 2.5 << 2;
    // Only the first crossing is reported; the second rise, on segment 2, is not.
    QTest::newRow("first of two crossings") << Points{{0, 0}, {1, 10}, {2, 0}, {3, 10}} << 0.5 << 0 << 0.5 << 0;
    // The falling segment is passed over when Rising is asked; the rise from (1, 0) to (2, 10)
    // meets 5 at 1.5 on segment 1.
    QTest::newRow("falling then rising") << Points{{0, 10}, {1, 0}, {2, 10}} << 0.5 << 0 << 1.5 << 1;
}

void TstSpectrum::crossX()
{
    QFETCH(Points, points);
    QFETCH(double, fraction);
    QFETCH(int, direction);
    QFETCH(double, expectedX);
    QFETCH(int, expectedIndex);
    const Spectrum s = makeSpectrum(points);
    // Both readers run on each row; without a crossing they fall back differently, the first x
    // against -1.
    QCOMPARE(s.crossX(fraction, direction), expectedX);
    QCOMPARE(s.crossIndex(fraction, direction), expectedIndex);
}

void TstSpectrum::offsetShiftsReadsNotStorage()
{
    Spectrum s = makeSpectrum({{95, 0}, {105, 1}, {115, 3}});
    // The offset acts only while useOffset is set: reads subtract it from the stored x, while
    // points and the extrema keep the stored values.
    s.useOffset = true;
    s.offset = 5;
    QCOMPARE(s.xAt(1), 100.0);
    QCOMPARE(s.points.at(1).x, 105.0);
    QCOMPARE(s.maxPoint.x, 115.0);
    QCOMPARE(s.minPoint.x, 95.0);
    // Interpolation works on the read x: 100 is point 1 as read, 105 lies halfway between read 100
    // and 110 for y 2, and 80 extends the first read segment (90, 0) to (100, 1) down to -1.
    QCOMPARE(s.interpolate(100.0), 1.0);
    QCOMPARE(s.interpolate(105.0), 2.0);
    QCOMPARE(s.interpolate(80.0), -1.0);   // below the first x as read
    // The level 0 + 0.5 * 3 = 1.5 lies halfway between read 100 and 110, at 102.5; with stored x
    // it is 107.5.
    QCOMPARE(s.crossX(0.5, Spectrum::Rising), 102.5);
    s.useOffset = false;
    QCOMPARE(s.crossX(0.5, Spectrum::Rising), 107.5);
}

void TstSpectrum::copyAndAssignment()
{
    Spectrum src = makeSpectrum({{1, 2}, {3, 4}});
    src.inUse = false;
    src.offset = 7; // not in use

    // Copy construction does not take the flags: the copy is in use and reads unshifted, and an
    // offset the source does not apply becomes 0.
    const Spectrum copy(src);
    QVERIFY(copy.inUse);
    QVERIFY(!copy.useOffset);
    QCOMPARE(copy.offset, 0.0);
    QCOMPARE(copy.count(), 2);
    QCOMPARE(copy.minPoint.x, 1.0);
    QCOMPARE(copy.maxPoint.y, 4.0);
    QCOMPARE(copy.xAt(1), 3.0);

    src.useOffset = true;
    Spectrum assigned;
    // Assignment, unlike copy construction, takes inUse, useOffset and offset as they are, so
    // point 1 reads 3 - 7 = -4 over its stored 3.
    assigned = src;
    QVERIFY(!assigned.inUse);
    QVERIFY(assigned.useOffset);
    QCOMPARE(assigned.offset, 7.0);
    QCOMPARE(assigned.xAt(1), -4.0);
    QCOMPARE(assigned.points.at(1).x, 3.0);
}

void TstSpectrum::copyOfOffsetSpectrumReadsTheSame()
{
    Spectrum src = makeSpectrum({{105, 1}, {110, 3}});
    src.useOffset = true;
    src.offset = 5;
    // Copying a spectrum that applies its offset stores the shifted x (105 - 5 = 100, 110 - 5 =
    // 105) with useOffset off, so it reads as the source does; offset keeps 5 unapplied and the
    // extrema are the shifted ones.
    const Spectrum copy(src);
    QVERIFY(!copy.useOffset);
    QCOMPARE(copy.offset, 5.0);
    QCOMPARE(copy.xAt(0), 100.0);
    QCOMPARE(copy.xAt(1), 105.0);
    QCOMPARE(copy.minPoint.x, 100.0);
    QCOMPARE(copy.maxPoint.x, 105.0);
    QCOMPARE(copy.interpolate(102.5), src.interpolate(102.5));
    // The source keeps its stored points.
    QCOMPARE(src.points.at(0).x, 105.0);

    // An empty source keeps the sentinels in the copy.
    Spectrum empty;
    empty.useOffset = true;
    empty.offset = 5;
    const Spectrum emptyCopy(empty);
    QCOMPARE(emptyCopy.minPoint.x, 1e300);
    QCOMPARE(emptyCopy.maxPoint.x, -1e300);
}

void TstSpectrum::copiesDetachOnWrite()
{
    Spectrum a = makeSpectrum({{1, 1}, {2, 2}});
    Spectrum b(a);
    // Both share one buffer after the copy; the writes through addPoint and points[] must detach
    // a, so b keeps (1, 1) and (2, 2), and clearing an assigned copy leaves b whole.
    QVERIFY(a.points.constData() == b.points.constData()); // shared storage
    a.addPoint(3, 3);
    a.points[0].y = 99;
    QCOMPARE(b.count(), 2);
    QCOMPARE(b.yAt(0), 1.0);
    Spectrum c;
    c = b;
    c.clear();
    QCOMPARE(b.count(), 2);
}

void TstSpectrum::fillMatchesAddPoint()
{
    // x and y extrema are kept apart: the point with NaN x still gives the largest y, 7, while NaN
    // itself is never taken, so the smallest x is 0.5.
    const Points pts{{3, 1}, {1, qQNaN()}, {2, -5}, {qQNaN(), 7}, {0.5, 2}};
    const Spectrum added = makeSpectrum(pts);
    Spectrum filled = makeSpectrum({{100, 100}});
    // fill replaces the earlier point (100, 100) rather than appending, since the counts match.
    filled.fill(pts.size(), [&](int i) { return pts[i]; });
    QCOMPARE(filled.count(), added.count());
    QCOMPARE(filled.minPoint.x, added.minPoint.x);
    QCOMPARE(filled.minPoint.y, added.minPoint.y);
    QCOMPARE(filled.maxPoint.x, added.maxPoint.x);
    QCOMPARE(filled.maxPoint.y, added.maxPoint.y);
    QCOMPARE(filled.minPoint.x, 0.5);
    QCOMPARE(filled.maxPoint.y, 7.0);

    // Refilling an unshared series of the same length keeps its storage; a
    // copy sharing it is left alone.
    const DataPoint *storage = filled.points.constData();
    filled.fill(pts.size(), [](int i) { return DataPoint{double(i), 1.0}; });
    QVERIFY(filled.points.constData() == storage);
    const Spectrum copy(filled);
    // The refill while copy shares the buffer must detach: copy keeps five points with y 1, and
    // filled holds two points at x 0 and 1.
    filled.fill(2, [](int i) { return DataPoint{double(i), 9.0}; });
    QCOMPARE(copy.count(), 5);
    QCOMPARE(copy.yAt(0), 1.0);
    QCOMPARE(filled.count(), 2);
    QCOMPARE(filled.maxPoint.x, 1.0);
}

// A reader thread keeps checking its copy while the owner rewrites its own.
void TstSpectrum::copyCrossesThreads()
{
    Spectrum owner;
    for (int i = 0; i < 1000; ++i)
        owner.addPoint(i, 1.0);
    std::atomic<bool> bad{false};
    const Spectrum copy(owner);
    // The lambda holds its own Spectrum, sharing the owner's buffer until the owner writes; bad is
    // atomic since the reader sets it while the main thread runs.
    QThread *reader = QThread::create([copy, &bad] {
        for (int round = 0; round < 200; ++round)
            for (int i = 0; i < copy.count(); ++i)
                if (copy.yAt(i) != 1.0 || copy.interpolate(i + 0.5) != 1.0)
                    bad = true;
    });
    reader->start();
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < owner.count(); ++i)
            owner.points[i].y = round;
        owner.addPoint(owner.count(), 0);
    }
    // The reader must end before bad is read and the thread object deleted.
    reader->wait();
    delete reader;
    QVERIFY(!bad);
}

QTEST_GUILESS_MAIN(TstSpectrum)
#include "tst_spectrum.moc"
