#include "ColorBar.h"
#include "ColorTables.h"
#include "DrawingTestUtil.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QColor lineColour(0, 192, 255);

// Label text is antialiased over the gradient: a pixel leaning to its green.
bool isLabelInk(QColor c)
{
    return c.green() > c.red() + 40 && c.green() > c.blue();
}

QRect labelBox(const QImage &img, int y0, int y1)
{
    return boxWhere(img, [&](int x, int y) {
        return y >= y0 && y < y1 && isLabelInk(img.pixelColor(x, y));
    });
}

bool isGrey(QColor c)
{
    return c.red() == c.green() && c.green() == c.blue();
}

void press(ColorBar &bar, double y)
{
    sendMouse(&bar, QEvent::MouseButtonPress, QPointF(5, y), Qt::LeftButton, Qt::LeftButton);
}

void drag(ColorBar &bar, double y)
{
    sendMouse(&bar, QEvent::MouseMove, QPointF(5, y), Qt::NoButton, Qt::LeftButton);
}

void release(ColorBar &bar, double y)
{
    sendMouse(&bar, QEvent::MouseButtonRelease, QPointF(5, y), Qt::LeftButton, Qt::NoButton);
}

} // namespace

class TestColorBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initColorTables(); }

    void newBar()
    {
        ColorBar bar;
        QCOMPARE(bar.format, 24);
        QCOMPARE(bar.lower, 0.0);
        QCOMPARE(bar.upper, 1.0);
        QCOMPARE(bar.bottomValue, 0.0);
        QCOMPARE(bar.topValue, 1.0);
        QVERIFY(!bar.dragging);
        QVERIFY(bar.dragged == &bar.lower);
        QCOMPARE(bar.pixmap.size(), QSize(20, 600));

        const QImage pm = bar.pixmap.toImage();
        // The upper line at row 0; the lower one at 600 falls outside.
        QCOMPARE(pm.pixelColor(0, 0), lineColour);
        QCOMPARE(pm.pixelColor(19, 0), lineColour);
        QCOMPARE(pm.pixelColor(0, 599), QColor(0, 0, 0));
        // The gradient rows: row n has the colour of (599 - n) / 600.
        QCOMPARE(pm.pixelColor(0, 300), QColor(127, 127, 127));  // 299/600*256 = 127.6
        QCOMPARE(pm.pixelColor(0, 1), QColor(255, 255, 255));
        // Labels: "1" in the top box (rows 2.5..97.5), "0" in the bottom one.
        const QRect top = labelBox(pm, 0, 300);
        const QRect bottom = labelBox(pm, 300, 600);
        QVERIFY(!top.isEmpty());
        QVERIFY(!bottom.isEmpty());
        QVERIFY2(top.top() >= 2 && top.bottom() <= 98, qPrintable(QString::number(top.top())));
        QVERIFY(top.top() < 20);                        // starts at the top end of its box
        QVERIFY(bottom.bottom() <= 598 && bottom.bottom() > 580); // ends at the bottom end
        // No drag label in the middle.
        QVERIFY(labelBox(pm, 240, 360).isEmpty());
    }

    void pressPicksThreshold_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<bool>("upper");
        QTest::newRow("middle tie") << 150.0 << false << false;
        QTest::newRow("upper half") << 100.0 << true << true;
        QTest::newRow("lower half") << 200.0 << true << false;
        QTest::newRow("fractional 149.6 -> 150 tie") << 149.6 << false << false;
    }
    void pressPicksThreshold()
    {
        QFETCH(double, y);
        QFETCH(bool, dragging);
        QFETCH(bool, upper);
        ColorBar bar;
        bar.resize(20, 300);
        press(bar, y);
        QCOMPARE(bar.dragging, dragging);
        if (dragging)
            QVERIFY(bar.dragged == (upper ? &bar.upper : &bar.lower));
    }

    void dragUpper()
    {
        ColorBar bar;
        bar.resize(20, 300);
        bar.bottomValue = 100;
        bar.topValue = 500;
        QSignalSpy updating(&bar, SIGNAL(cBarUpdating()));
        QSignalSpy updated(&bar, SIGNAL(cBarUpdated()));

        // A move without a button does nothing.
        drag(bar, 50);
        sendMouse(&bar, QEvent::MouseMove, QPointF(5, 50), Qt::NoButton, Qt::NoButton);
        QCOMPARE(updating.count(), 0);

        press(bar, 100);
        QVERIFY(bar.dragging);
        drag(bar, 75);
        QCOMPARE(bar.upper, 0.75);
        QCOMPARE(bar.lower, 0.0);
        QCOMPARE(updating.count(), 1);
        QCOMPARE(bar.dragValue(), 400.0);
        const QImage pm = bar.pixmap.toImage();
        QCOMPARE(pm.pixelColor(0, 150), lineColour);
        QVERIFY(pm.pixelColor(0, 0) != lineColour);
        // The drag label in the middle box.
        QVERIFY(!labelBox(pm, 250, 350).isEmpty());
        savePicture(bar.grab().toImage(), "korvelin-colorbar-drag.png");

        // Beyond the widget: the threshold follows, unclamped.
        drag(bar, -30);
        QCOMPARE(bar.upper, 1.1);
        QCOMPARE(updating.count(), 2);

        release(bar, -30);
        QCOMPARE(updated.count(), 1);
        QVERIFY(!bar.dragging);
        // The label stays in the picture until the next redraw.
        QVERIFY(!labelBox(bar.pixmap.toImage(), 250, 350).isEmpty());
        bar.paintCBar();
        QVERIFY(labelBox(bar.pixmap.toImage(), 250, 350).isEmpty());
        // Moves after the release change nothing.
        drag(bar, 200);
        QCOMPARE(bar.upper, 1.1);
    }

    void tieStillEmits()
    {
        ColorBar bar;
        bar.resize(20, 300);
        QSignalSpy updating(&bar, SIGNAL(cBarUpdating()));
        QSignalSpy updated(&bar, SIGNAL(cBarUpdated()));
        press(bar, 150);
        drag(bar, 120);
        QCOMPARE(updating.count(), 1);    // a button is held, no threshold moves
        QCOMPARE(bar.lower, 0.0);
        QCOMPARE(bar.upper, 1.0);
        release(bar, 120);
        QCOMPARE(updated.count(), 1);
    }

    void crossedAndEqualThresholds()
    {
        ColorBar bar;
        bar.resize(20, 300);
        press(bar, 290);          // near the bottom: lower
        drag(bar, 30);            // lower to 0.9, above upper? no: upper is 1
        release(bar, 30);
        press(bar, 10);           // f 0.967: closer to upper (1) than lower (0.9)
        drag(bar, 270);           // upper to 0.1: now below lower
        release(bar, 270);
        QCOMPARE(bar.lower, 0.9);
        QCOMPARE(bar.upper, 0.1);
        // The scale runs backwards: low values get the top colour.
        QCOMPARE(bar.color(0.0), QColor(255, 255, 255));
        QCOMPARE(bar.color(1.0), QColor(0, 0, 0));

        bar.lower = bar.upper = 0.5;
        QCOMPARE(bar.color(0.5), QColor(0, 0, 0));
        QCOMPARE(bar.color(0.6), QColor(255, 255, 255));
        press(bar, 150);
        QVERIFY(!bar.dragging);   // every press is a tie
        bar.paintCBar();          // a flat scale still draws
    }

    void gradientIndependentOfHeight()
    {
        ColorBar bar;
        bar.resize(20, 300);
        bar.paintCBar();
        const QImage a = bar.pixmap.toImage();
        bar.resize(20, 977);
        bar.paintCBar();
        QCOMPARE(bar.pixmap.toImage(), a);
    }

    void formats_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("grey") << 24;
        QTest::newRow("heat") << 13;
        QTest::newRow("other") << 5;
    }
    void formats()
    {
        QFETCH(int, format);
        ColorBar bar;
        bar.format = format;
        bar.paintCBar();
        const QImage pm = bar.pixmap.toImage();
        for (int n = 120; n < 480; n += 7) {
            const QColor c = pm.pixelColor(10, n);
            const double f = (599.0 - n) / 600;
            if (format == 24)
                QCOMPARE(c, QColor(int(f * 256), int(f * 256), int(f * 256)));
            else if (format == 13)
                QCOMPARE(c.rgb(), bar.color(f).rgb());
            else
                QCOMPARE(c, QColor(0, 0, 0));
        }
        if (format == 13) {
            // Row 300 is f 0.498: red ramped to full, green part way.
            const QColor mid = pm.pixelColor(10, 300);
            QCOMPARE(mid.red(), 255);
            QVERIFY(mid.green() > 100 && mid.green() < 140);
            QCOMPARE(mid.blue(), 0);
        }
    }

    // The grabbed widget: grey rises from bottom to top, the line sits where
    // the drag put it, and the RGB format shows heat colours.
    void grabbedBar()
    {
        ColorBar bar;
        bar.resize(20, 600);
        bar.bottomValue = 12;
        bar.topValue = 3456;
        press(bar, 30);
        drag(bar, 240);          // upper to 0.6
        release(bar, 240);
        QCOMPARE(bar.upper, 0.6);
        bar.paintCBar();
        QImage img = bar.grab().toImage();
        QCOMPARE(img.size(), QSize(20, 600));
        savePicture(img, "korvelin-colorbar-grey.png");
        QCOMPARE(img.pixelColor(10, 240), lineColour);
        QVERIFY(img.pixelColor(10, 0) != lineColour);
        int previous = -1, checked = 0;
        for (int y = 595; y >= 5; --y) {
            const QColor c = img.pixelColor(2, y);
            if (!isGrey(c))
                continue;        // threshold line or label
            QVERIFY2(c.red() >= previous, qPrintable(QString("row %1").arg(y)));
            previous = c.red();
            ++checked;
        }
        QVERIFY(checked > 400);
        QCOMPARE(previous, 255);

        bar.format = 13;
        bar.paintCBar();
        const QImage heat = bar.grab().toImage();
        savePicture(heat, "korvelin-colorbar-heat.png");
        // Row 550 of 600: f 0.0817, t 0.136 of the window: dark red.
        QCOMPARE(heat.pixelColor(2, 550), bar.color(49.0 / 600));
        QCOMPARE(heat.pixelColor(2, 550), QColor(104, 0, 0));
        // Above the upper threshold the scale is white.
        QCOMPARE(heat.pixelColor(2, 150), QColor(255, 255, 255));
        // Red, then yellow on the way up; never grey in between.
        QCOMPARE(heat.pixelColor(2, 400).red(), 255);
        QCOMPARE(heat.pixelColor(2, 400).blue(), 0);
        QVERIFY(heat.pixelColor(2, 400).green() > 50);
    }

    // The picture of another range: the bar as it stands (thresholds, heat
    // colours) with that range's labels, as a bar labelled so draws it; the
    // bar's own labels and picture stay, and are not drawn again.
    void pictureOfAnotherRange()
    {
        ColorBar bar;
        bar.format = 13;
        bar.lower = 0.2;
        bar.upper = 0.7;
        bar.showRange(12, 3456);
        const QImage own = bar.picture().toImage();
        const int redraws = bar.redraws;
        ColorBar other;
        other.format = 13;
        other.lower = 0.2;
        other.upper = 0.7;
        other.showRange(-0.5, 0.25);
        const QImage expected = other.picture().toImage();
        QVERIFY(expected != own);
        QCOMPARE(bar.pictureOfRange(-0.5, 0.25), expected);
        QCOMPARE(bar.bottomValue, 12.0);
        QCOMPARE(bar.topValue, 3456.0);
        QCOMPARE(bar.redraws, redraws);
        QCOMPARE(bar.picture().toImage(), own);
        QCOMPARE(bar.pixmap.toImage(), own);
        // Its own range is its own picture.
        QCOMPARE(bar.pictureOfRange(12, 3456), own);
        QCOMPARE(bar.redraws, redraws);
    }

    void rendersThroughMainColorBar()
    {
        ColorBar bar;
        mainColorBar = &bar;
        bar.lower = 0.25;
        bar.upper = 0.75;
        unsigned char px[2];
        unsigned char *out = mainColorBar->colorAt(0.5, px);
        out = mainColorBar->colorAt(0.9, out);
        QVERIFY(out == px + 2);
        QCOMPARE(int(px[0]), 128);
        QCOMPARE(int(px[1]), 255);
        mainColorBar->bottomValue = 7;
        mainColorBar->topValue = 9;
        mainColorBar->paintCBar();   // the widget's own redraw
        QCOMPARE(bar.topValue, 9.0);
        mainColorBar = nullptr;
    }
};

QTEST_MAIN(TestColorBar)
#include "tst_colorbar.moc"
