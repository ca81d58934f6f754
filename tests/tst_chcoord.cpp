/*
 * Checks ChCoord, which converts between real data coordinates and screen pixels, through Qt Test
 * slots that each build their own ChCoord. A slot sets the screen area first, then margins or a
 * drawing area, then the real area, and compares the conversions against hand-worked numbers. The
 * data-driven slots take their rows from their _data partners. The static tickRange is checked
 * twice: for the step and end ticks it picks, and for ranges where it must produce no ticks at
 * all.
 */
#include "ChCoord.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestChCoord : public QObject
{
    Q_OBJECT
private slots:
    void defaultsMapUnitSquare()
    {
        // With no areas set, the real and screen ranges coincide, so each conversion returns its
        // input.
        ChCoord c;
        QCOMPARE(c.realToScreenX(0.25), 0.25);
        QCOMPARE(c.realToScreenY(0.75), 0.75);
        QCOMPARE(c.screenToRealX(0.5), 0.5);
        QCOMPARE(c.marginX0, 0.1);
        QCOMPARE(c.marginY0, 0.1);
        QCOMPARE(c.labelHeightDivisor, 20);
    }

    void margins()
    {
        ChCoord c;
        // setScreenArea resets the drawing area to the full screen area, so applyMargins has to be
        // called after it.
        c.setScreenArea(0, 300, 500, 0);
        c.applyMargins();
        // On 500 by 300 px, the left and bottom margins are 10 % (50 and 30 px) and the right and
        // top ones are 5 % (25 and 15 px).
        QCOMPARE(c.drawX0, 50.0);
        QCOMPARE(c.drawX1, 475.0);
        QCOMPARE(c.drawY0, 270.0);
        QCOMPARE(c.drawY1, 15.0);
        c.setRealArea(7000, -0.5, 7600, 2.0);
        QCOMPARE(c.realToScreenY(-0.5), 270.0);
        QCOMPARE(c.realToScreenY(2.0), 15.0);
        // 7300 is halfway through 7000..7600, so it lands halfway between 50 and 475.
        QCOMPARE(c.realToScreenX(7300), 262.5);
        // Margins are truncated to whole pixels: 10 % of 333 is 33.
        c.setScreenArea(0, 0, 333, 100);
        c.applyMargins();
        QCOMPARE(c.drawX0, 33.0);
        // 5 % of 333 is 16.65, which is truncated to 16.
        QCOMPARE(c.drawX1, 333.0 - 16);
        // A new screen area drops the margins again.
        c.setScreenArea(0, 300, 500, 0);
        QCOMPARE(c.drawX0, 0.0);
        QCOMPARE(c.drawX1, 500.0);
        QCOMPARE(c.drawY0, 300.0);
        QCOMPARE(c.drawY1, 0.0);
    }

    void roundTrip_data()
    {
        QTest::addColumn<double>("x");
        QTest::newRow("inside") << 123.456;
        QTest::newRow("outside") << -9876.5;
        QTest::newRow("edge") << 7600.0;
    }
    void roundTrip()
    {
        QFETCH(double, x);
        ChCoord c;
        c.setScreenArea(0, 300, 500, 0);
        c.applyMargins();
        c.setRealArea(7000, 1e-3, 7600, 5e-3);
        // The tolerance scales with |x|, so -9876.5 is not held to an absolute bound. The y range
        // of only 0.004 units makes the Y round trip a precision test far outside that range.
        QVERIFY(std::fabs(c.screenToRealX(c.realToScreenX(x)) - x) < 1e-9 * (1 + std::fabs(x)));
        QVERIFY(std::fabs(c.screenToRealY(c.realToScreenY(x)) - x) < 1e-9 * (1 + std::fabs(x)));
        QVERIFY(std::fabs(c.screenToRealDX(c.realToScreenDX(x)) - x) < 1e-9 * (1 + std::fabs(x)));
    }

    void degenerateRangesStayFinite_data()
    {
        QTest::addColumn<double>("r0");
        QTest::addColumn<double>("r1");
        QTest::addColumn<double>("value");
        QTest::newRow("flat") << 3.0 << 3.0 << 3.0;
        QTest::newRow("flat, other value") << 3.0 << 3.0 << 4.0;
        QTest::newRow("sentinels") << 1e300 << -1e300 << 5.0;
        // The width of this range overflows a double to infinity.
        QTest::newRow("infinite extent") << -1e308 << 1e308 << 1e308;
        QTest::newRow("NaN range") << std::nan("") << 1.0 << 0.5;
        QTest::newRow("NaN value") << 0.0 << 1.0 << std::nan("");
    }
    void degenerateRangesStayFinite()
    {
        QFETCH(double, r0);
        QFETCH(double, r1);
        QFETCH(double, value);
        ChCoord c;
        c.setScreenArea(0, 200, 400, 0);
        // Both axes get the same range, so one value tests X and Y together.
        c.setRealArea(r0, r0, r1, r1);
        const double sx = c.realToScreenX(value), sy = c.realToScreenY(value);
        QVERIFY(std::isfinite(sx));
        QVERIFY(std::isfinite(sy));
        // Even for these ranges, the results must stay within the 400 by 200 screen area.
        QVERIFY(sx >= 0 && sx <= 400);
        QVERIFY(sy >= 0 && sy <= 200);
        QVERIFY(std::isfinite(c.realToScreenDY(1.0)));
        if (r0 == r1) {
            // A flat range is drawn as a line through the middle.
            QCOMPARE(sx, 200.0);
            QCOMPARE(sy, 100.0);
        }
        // An empty drawing area the other way round.
        ChCoord d;
        d.setScreenArea(5, 5, 5, 5);
        d.setRealArea(0, 0, 10, 10);
        // With a zero-width screen area, any pixel maps to the middle of the real range 0..10.
        QCOMPARE(d.screenToRealX(5), 5.0);
        QCOMPARE(d.screenToRealDY(3), 0.0);
    }

    void clampedAndRelative()
    {
        ChCoord c;
        c.setScreenArea(0, 100, 100, 0);
        c.setRealArea(10, 0, 0, 1);    // x runs backwards
        // x runs from 10 at pixel 0 down to 0 at pixel 100, i.e. -0.1 per pixel. Pixel -50 clamps
        // to pixel 0, which is 10.
        QCOMPARE(c.screenToRealClampedX(-50), 10.0);
        QCOMPARE(c.screenToRealClampedX(150), 0.0);
        // 10 - 0.1 * 30 = 7.
        QCOMPARE(c.screenToRealClampedX(30), 7.0);
        // This is only the offset from pixel 0: 30 px times -0.1 gives -3.
        QCOMPARE(c.screenToRealRelX(30), -3.0);
        // Screen y runs from 100 (real 0) to 0 (real 1), so -20 clamps to pixel 0, which is real
        // 1.
        QCOMPARE(c.screenToRealClampedY(-20), 1.0);
    }

    void nearEdges()
    {
        ChCoord c;
        c.setScreenArea(0, 0, 200, 100);
        c.setDrawArea(20, 10, 180, 90);
        // 25 is 5 px inside the left drawing edge at 20.
        QVERIFY(c.nearDrawEdgeX(25));        // band 16 px
        QVERIFY(!c.nearDrawEdgeX(100));
        QVERIFY(c.nearDrawEdgeX(170));
        QVERIFY(c.nearDrawEdgeX(-5));        // outside counts
        QVERIFY(c.nearScreenEdgeX(19));      // band 20 px
        QVERIFY(!c.nearScreenEdgeX(21));
        QVERIFY(c.nearDrawEdgeY(12));
        QVERIFY(!c.nearScreenEdgeY(50));
    }

    void niceStep()
    {
        ChCoord c;
        c.setScreenArea(0, 0, 1000, 100);
        c.setRealX(0, 100);               // 10 px per unit
        // At 10 px per unit, 15 px is 1.5 units, which rounds up to the step 2. Likewise 2.5 and
        // 4.5 give 5, and 5.5 gives 10. The last row expects 1e8, not the 1e11 that a covering
        // step would need.
        QCOMPARE(c.niceStepX(1, 15), 2.0);
        QCOMPARE(c.niceStepX(1, 25), 5.0);
        QCOMPARE(c.niceStepX(1, 45), 5.0);
        QCOMPARE(c.niceStepX(1, 55), 10.0);
        QCOMPARE(c.niceStepX(1, 1e12), 1e8);
    }

    void tickRange_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::newRow("7000-7600") << 7000.0 << 7600.0 << 100.0 << 7000.0 << 7600.0;
        // The first tick is the first multiple of 200 at or above 6950, and the last is the last
        // multiple at or below 8050.
        QTest::newRow("6950-8050") << 6950.0 << 8050.0 << 200.0 << 7000.0 << 8000.0;
        // The last row is written as 7 * 0.2 rather than a literal 1.4, and 1.5 itself is not a
        // multiple of 0.2.
        QTest::newRow("0-1.5") << 0.0 << 1.5 << 0.2 << 0.0 << 7 * 0.2;
        QTest::newRow("0-10") << 0.0 << 10.0 << 2.0 << 0.0 << 10.0;
        QTest::newRow("0.2-0.9") << 0.2 << 0.9 << 0.1 << 0.2 << 0.9;
        QTest::newRow("0-1000") << 0.0 << 1000.0 << 200.0 << 0.0 << 1000.0;
        QTest::newRow("negative") << -3.0 << -1.0 << 0.2 << -3.0 << -1.0;
    }
    void tickRange()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, step);
        QFETCH(double, first);
        QFETCH(double, last);
        double s = 0, f = 0, l = 0;
        ChCoord::tickRange(a, b, s, f, l);
        // The step is compared relatively, and the tick ends are compared with an absolute floor
        // for values near zero.
        QVERIFY2(std::fabs(s - step) < 1e-12 * step, qPrintable(QString::number(s)));
        QVERIFY2(std::fabs(f - first) < 1e-9 * (1 + std::fabs(first)), qPrintable(QString::number(f)));
        QVERIFY2(std::fabs(l - last) < 1e-9 * (1 + std::fabs(last)), qPrintable(QString::number(l)));
    }

    void tickRangeWithoutTicks_data()
    {
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::newRow("sentinels") << 1e300 << -1e300;
        QTest::newRow("empty") << 5.0 << 5.0;
        QTest::newRow("reversed") << 2.0 << 1.0;
        QTest::newRow("overflowing") << -1e308 << 1e308;
        QTest::newRow("infinite") << 0.0 << inf;
        QTest::newRow("NaN") << std::nan("") << 1.0;
        QTest::newRow("subnormal width") << 0.0 << 5e-324;
    }
    void tickRangeWithoutTicks()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        double s = 0, f = 0, l = 0;
        ChCoord::tickRange(a, b, s, f, l);
        QVERIFY(s > 0);
        int n = 0;
        // The n < 1000 cap ends the loop if the step is too small to advance x.
        for (double x = f; x <= l && n < 1000; x += s)
            ++n;
        QCOMPARE(n, 0);
    }
};

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestChCoord)
#include "tst_chcoord.moc"
