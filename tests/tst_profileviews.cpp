/*
 * Tests two painted views: CrossSView, which draws a profile of values against positions with a
 * cursor marker on white, and ProcDispA, which shows a picture and reports mouse positions and
 * wheel zoom in picture pixels. Each test sets the view's public fields first, since painting
 * reads them, then grabs the painting into an RGB32 image. It checks pixel colours and the
 * coordinate mapping the paint left behind (profileCoord, or the view rectangle). The helpers in
 * the anonymous namespace build profiles and count white or inked pixels of a grab.
 */
#include <QtTest>
#include <QImage>
#include <QSignalSpy>

#include <limits>

#include "CrossSView.h"
#include "DrawingTestUtil.h"
#include "MouseEvents.h"
#include "ProcDispA.h"

namespace {

// Converting to RGB32 lets pixel() be compared directly with qRgb values, whatever format the grab
// comes in.
QImage grabOf(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool isWhite(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// Number of non-white pixels in row y (or column x when column is set).
int inkAlong(const QImage &img, int at, bool column)
{
    // Counts along one row (x varies) or one column (y varies); at must lie inside the image for
    // the chosen direction.
    int n = 0;
    const int len = column ? img.height() : img.width();
    for (int i = 0; i < len; ++i)
        if ((column ? img.pixel(at, i) : img.pixel(i, at)) != qRgb(255, 255, 255))
            ++n;
    return n;
}

// Points sit at positions 0..n-1 and their values run linearly from y0 to y1, e.g. ramp(512, 2, 4)
// puts 2 at position 0 and 4 at position 511; the tests here pass n = 512.
Spectrum ramp(int n, double y0, double y1)
{
    Spectrum s;
    for (int i = 0; i < n; ++i)
        s.addPoint(i, y0 + (y1 - y0) * i / (n - 1));
    return s;
}

// The exact colour the cursor line is expected to have; tests compare whole pixels against it.
const QRgb marker = qRgb(192, 192, 0);

} // namespace

class TstProfileViews : public QObject
{
    Q_OBJECT
private slots:
    void emptyProfileIsWhite();
    void rowProfile();
    void columnProfile();
    void offsetShiftsPositions();
    void degenerateProfiles_data();
    void degenerateProfiles();
    void procPictureStretched();
    void procWithoutPicture();
    void procWheel();
};

void TstProfileViews::emptyProfileIsWhite()
{
    CrossSView v;
    // A fresh profile view has wheel zoom and panning off; a fresh ProcDispA has wheel zoom on.
    QVERIFY(!v.wheelZoomEnabled);
    QVERIFY(!v.panEnabled);
    v.resize(120, 80);
    QVERIFY(isWhite(grabOf(v)));
}

void TstProfileViews::rowProfile()
{
    CrossSView v;
    v.resize(512, 100);
    v.profile = ramp(512, 2, 4);
    v.cursor = 256;
    const QImage img = grabOf(v);
    savePicture(img, "crosssview-row.png");
    // The ramp spans positions 0..511 and values 2..4 over 100 pixels of height, so the largest
    // value maps to the top (0) and the smallest to the bottom (100).
    QCOMPARE(v.profileCoord.realToScreenX(0), 0.0);
    QCOMPARE(v.profileCoord.realToScreenY(4), 0.0);
    QCOMPARE(v.profileCoord.realToScreenY(2), 100.0);
    // The marker runs over the full height, but where the ramp crosses it.
    int markerRows = 0;
    for (int y = 0; y < 100; ++y)
        markerRows += img.pixel(256, y) == marker;
    // Up to three rows may show the ramp instead of the marker where the two cross at column 256.
    QVERIFY2(markerRows >= 97, qPrintable(QString::number(markerRows)));
    // White just left of the marker shows the marker is one pixel wide there.
    QCOMPARE(img.pixel(255, 10), qRgb(255, 255, 255));
    // The ramp starts at the bottom left and ends at the top right.
    QVERIFY(img.pixel(1, 99) != qRgb(255, 255, 255));
    QVERIFY(img.pixel(510, 0) != qRgb(255, 255, 255));
    QCOMPARE(img.pixel(1, 0), qRgb(255, 255, 255));
}

void TstProfileViews::columnProfile()
{
    CrossSView v;
    v.orientation = 1;
    v.resize(100, 512);
    v.profile = ramp(512, 2, 4);
    v.cursor = 100;
    const QImage img = grabOf(v);
    savePicture(img, "crosssview-column.png");
    // Positions run downwards from the top, as the image rows do beside the
    // view; values across.
    QCOMPARE(v.profileCoord.realToScreenY(0), 0.0);
    QCOMPARE(v.profileCoord.realToScreenY(511), 512.0);
    QCOMPARE(v.profileCoord.realToScreenX(2), 0.0);
    QCOMPARE(v.profileCoord.realToScreenX(4), 100.0);
    const int y = int(v.profileCoord.realToScreenY(100));
    QCOMPARE(y, 100);   // 100 * 512 / 511
    QCOMPARE(img.pixel(80, y), marker);
    // The ramp starts at the top left and ends at the bottom right.
    QVERIFY(img.pixel(0, 1) != qRgb(255, 255, 255));
    QVERIFY(img.pixel(99, 510) != qRgb(255, 255, 255));
    QCOMPARE(img.pixel(99, 1), qRgb(255, 255, 255));
}

void TstProfileViews::offsetShiftsPositions()
{
    CrossSView v;
    v.resize(101, 50);
    for (int i = 0; i < 11; ++i)
        v.profile.addPoint(100 + i, i);
    // The offset of 100 is subtracted from positions 100..110, so they are drawn over 0..10;
    // cursor 5 then maps to 5 * 101 / 10 = 50.5, pixel column 50.
    v.profile.useOffset = true;
    v.profile.offset = 100;
    // The cursor is not corrected by the offset.
    v.cursor = 5;
    const QImage img = grabOf(v);
    QCOMPARE(v.profileCoord.realX0, 0.0);
    QCOMPARE(v.profileCoord.realX1, 10.0);
    QCOMPARE(img.pixel(50, 2), marker);
}

void TstProfileViews::degenerateProfiles_data()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("cursor");
    // Where a centred line must be found: row (orientation 0) or column.
    QTest::addColumn<int>("lineAt");
    QTest::newRow("flat row") << QVector<QPointF>{{0, 3}, {1, 3}, {2, 3}} << 0 << 1 << 50;
    QTest::newRow("one point row") << QVector<QPointF>{{7, 3}} << 0 << 7 << 50;
    QTest::newRow("flat column") << QVector<QPointF>{{0, 3}, {1, 3}, {2, 3}} << 1 << 1 << 100;
    QTest::newRow("one point column") << QVector<QPointF>{{7, 3}} << 1 << 7 << 100;
    QTest::newRow("infinite value") << QVector<QPointF>{{0, 1}, {1, inf}, {2, 3}} << 0 << 1 << -1;
    QTest::newRow("NaN value") << QVector<QPointF>{{0, 1}, {1, nan}, {2, 3}} << 0 << 1 << -1;
    QTest::newRow("cursor far outside") << QVector<QPointF>{{0, 1}, {1, 2}} << 0 << 2000000000 << -1;
    QTest::newRow("huge positions") << QVector<QPointF>{{-1e300, 1}, {1e300, 2}} << 1 << -2000000000 << -1;
}

void TstProfileViews::degenerateProfiles()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, orientation);
    QFETCH(int, cursor);
    QFETCH(int, lineAt);
    CrossSView v;
    v.resize(200, 100);
    v.orientation = orientation;
    v.cursor = cursor;
    for (const QPointF &p : points)
        v.profile.addPoint(p.x(), p.y());
    // Painting must neither fault nor convert a non-finite value to int
    // (the sanitizers report that).
    const QImage img = grabOf(v);
    // Rows with lineAt -1 (non-finite values, extreme cursor or positions) only check that
    // painting completes.
    if (lineAt < 0)
        return;
    // A flat or one-point profile is a line through the middle along the
    // positions: right across the view.
    const bool column = orientation != 0;
    // Allows five pixels of slack: 195 of the 200 columns for a row, 95 of the 100 rows for a
    // column.
    QVERIFY2(inkAlong(img, lineAt, column) >= (column ? 95 : 195),
             qPrintable(QString::number(inkAlong(img, lineAt, column))));
}

void TstProfileViews::procPictureStretched()
{
    ProcDispA v;
    QVERIFY(v.wheelZoomEnabled);
    v.resize(400, 300);
    QImage pic(40, 30, QImage::Format_Grayscale8);
    pic.fill(0);
    pic.scanLine(2)[3] = 255;
    v.setImage(&pic);
    // setImage leaves the view window empty, and the picture is then stretched over the widget: 40
    // x 30 to 400 x 300 is a factor of 10, so the white pixel (3, 2) covers x 30..39, y 20..29.
    QCOMPARE(v.view, QRectF(0, 0, 0, 0));
    const QImage img = grabOf(v);
    QCOMPARE(img.pixel(35, 25), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(30, 20), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(39, 29), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(29, 25), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(40, 25), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(399, 299), qRgb(0, 0, 0));

    // With an empty view window the reported position is (0, 0).
    QSignalSpy moved(&v, SIGNAL(mouseMoved(double, double)));
    mouse::move(&v, QPoint(200, 150));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved[0][0].toDouble(), 0.0);
    QCOMPARE(moved[0][1].toDouble(), 0.0);

    // With a view window the cursor is in picture pixels.
    v.fitToImage();
    QCOMPARE(v.view, QRectF(0, 0, 40, 30));
    mouse::move(&v, QPoint(100, 30));
    QCOMPARE(moved.size(), 2);
    QCOMPARE(moved[1][0].toDouble(), 10.0);
    QCOMPARE(moved[1][1].toDouble(), 3.0);
}

void TstProfileViews::procWithoutPicture()
{
    ProcDispA v;
    v.resize(50, 40);
    QVERIFY(isWhite(grabOf(v)));
}

void TstProfileViews::procWheel()
{
    ProcDispA v;
    v.resize(400, 400);
    QImage pic(40, 40, QImage::Format_Grayscale8);
    pic.fill(128);
    v.setImage(&pic);
    mouse::move(&v, QPoint(200, 200));
    mouse::wheel(&v, QPoint(200, 200), 1);
    // An empty view window stays empty.
    QCOMPARE(v.view.width(), 0.0);
    v.fitToImage();
    mouse::wheel(&v, QPoint(200, 200), 1);
    // One wheel step shrinks the window width by a factor of 1.1 around the cursor, which sits at
    // picture point (20, 20), the centre.
    QVERIFY(qFuzzyCompare(v.view.width(), 40 / 1.1));
    QVERIFY(qFuzzyCompare(v.view.center().x(), 20.0));
    QVERIFY(qFuzzyCompare(v.view.center().y(), 20.0));
    const QRectF zoomed = v.view;
    // With wheel zoom disabled the same step must leave the window as it was.
    v.wheelZoomEnabled = false;
    mouse::wheel(&v, QPoint(200, 200), 1);
    QCOMPARE(v.view, zoomed);
}

QTEST_MAIN(TstProfileViews)
#include "tst_profileviews.moc"
