#include <QtTest>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <memory>

#include "Analyzed2DRes.h"
#include "ColorBar.h"
#include "ColorTables.h"
#include "ImgDispA.h"
#include "MouseEvents.h"
#include "TiffData.h"

Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

const QRgb white = qRgb(255, 255, 255);
const QRgb black = qRgb(0, 0, 0);

// A w x h float image of 0 with one square of 1000 (side s at (sx, sy)).
TiffData *squareImage(int w, int h, int sx, int sy, int s)
{
    auto *t = new TiffData;
    t->width = w;
    t->height = h;
    t->pixelType = TiffData::Float32;
    for (int y = 0; y < h; ++y) {
        float *row = new float[w]();
        for (int x = 0; x < w; ++x)
            if (x >= sx && x < sx + s && y >= sy && y < sy + s)
                row[x] = 1000;
        t->rows.push_back(row);
    }
    t->minValue = 0;
    t->maxValue = 1000;
    return t;
}

QImage grabOf(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool sameRect(const QRectF &a, const QRectF &b)
{
    const double eps = 1e-9;
    return qAbs(a.x() - b.x()) < eps && qAbs(a.y() - b.y()) < eps && qAbs(a.width() - b.width()) < eps
           && qAbs(a.height() - b.height()) < eps;
}

QString text(const QRectF &r)
{
    return QString("(%1, %2, %3, %4)").arg(r.x(), 0, 'g', 12).arg(r.y(), 0, 'g', 12)
        .arg(r.width(), 0, 'g', 12).arg(r.height(), 0, 'g', 12);
}

// Checks that the square of image pixels [x0, x1) x [y0, y1) lands on the
// widget pixels the view window predicts: bright inside, dark just outside
// (or white outside the picture).
void checkSquare(const QImage &g, const ImgDispA &d, double x0, double y0, double x1, double y1)
{
    const double sx = g.width() / d.view.width();
    const double sy = g.height() / d.view.height();
    const int l = int((x0 - d.view.x()) * sx), r = int((x1 - d.view.x()) * sx);
    const int t = int((y0 - d.view.y()) * sy), b = int((y1 - d.view.y()) * sy);
    const int mx = (l + r) / 2, my = (t + b) / 2;
    QCOMPARE(g.pixel(l + 1, my), white);
    QCOMPARE(g.pixel(r - 2, my), white);
    QCOMPARE(g.pixel(mx, t + 1), white);
    QCOMPARE(g.pixel(mx, b - 2), white);
    QCOMPARE(g.pixel(l - 2, my), black);
    QCOMPARE(g.pixel(r + 1, my), black);
    QCOMPARE(g.pixel(mx, t - 2), black);
    QCOMPARE(g.pixel(mx, b + 1), black);
}

} // namespace

class TstImgDispA : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void setImageKeepsView();
    void setImageNeverStale();
    void gestures_data();
    void gestures();
    void mouseMovedInImageCoordinates();
    void squareLandsWherePredicted();
    void resultMode();
    void viewWindowImage();
    void zoomHeldInsideThePicture_data();
    void zoomHeldInsideThePicture();
    void slotsOfTheBatch();
    void placedCursorReportsThePositionGiven();
    void overlayDrawnOnTop();

private:
    ColorBar *bar = nullptr;
};

void TstImgDispA::initTestCase()
{
    initColorTables();
    bar = new ColorBar;
    mainColorBar = bar;
}

void TstImgDispA::cleanupTestCase()
{
    mainColorBar = nullptr;
    delete bar;
}

void TstImgDispA::setImageKeepsView()
{
    ImgDispA d;
    d.resize(400, 400);
    std::unique_ptr<TiffData> a(squareImage(512, 512, 0, 0, 1));
    std::unique_ptr<TiffData> b(squareImage(300, 200, 0, 0, 1));
    d.resetImageViewWindow();   // nothing shown yet: nothing happens
    QCOMPARE(d.view, QRectF(0, 0, 0, 0));
    d.setImage(a.get());
    QCOMPARE(d.view, QRectF(0, 0, 512, 512));
    QVERIFY(a->image);
    QCOMPARE(d.image, a->image);
    d.view = QRectF(10, 20, 30, 40);
    d.setImage(b.get());
    QCOMPARE(d.view, QRectF(10, 20, 30, 40));
    d.resetImageViewWindow();
    QCOMPARE(d.view, QRectF(0, 0, 300, 200));
    d.setImage(nullptr);
    QVERIFY(!d.image);
    QVERIFY(!d.data);
}

void TstImgDispA::setImageNeverStale()
{
    ImgDispA d;
    d.resize(64, 64);
    std::unique_ptr<TiffData> a(squareImage(64, 64, 0, 0, 32));    // top left bright
    std::unique_ptr<TiffData> b(squareImage(64, 64, 32, 32, 32));  // bottom right bright
    // Both already rendered, as a series is after a colour-bar change.
    a->makeImage();
    b->makeImage();
    d.setImage(a.get());
    QCOMPARE(grabOf(d).pixel(10, 10), white);
    d.setImage(b.get());
    QCOMPARE(d.image, b->image);
    QImage g = grabOf(d);
    QCOMPARE(g.pixel(10, 10), black);
    QCOMPARE(g.pixel(50, 50), white);
    // A new rendering of the shown image replaces its picture; the display
    // follows it instead of drawing the freed one.
    b->makeImage();
    g = grabOf(d);
    QCOMPARE(g.pixel(50, 50), white);
    QCOMPARE(d.image, b->image);
    d.setImage(nullptr);
    g = grabOf(d);
    QCOMPARE(g.pixel(50, 50), white);
    QCOMPARE(g.pixel(10, 10), white);
}

void TstImgDispA::gestures_data()
{
    QTest::addColumn<QString>("gesture");   // drag, wheel
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");        // drag end; wheel: (notches, 0)
    QTest::addColumn<bool>("preselect");    // selection (10, 10, 20, 20) first
    QTest::addColumn<bool>("enabled");      // panEnabled / wheelZoomEnabled
    QTest::addColumn<QRectF>("view");
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<bool>("selected");

    const QRectF full(0, 0, 512, 512);
    const QRectF pre(10, 10, 10, 10);
    const QRectF none(0, 0, 0, 0);
    const auto noMods = Qt::KeyboardModifiers(Qt::NoModifier);
    // 400 x 400 widget showing 512 x 512: one widget pixel is 1.28 image pixels.
    QTest::newRow("left drag selects, normalised") << "drag" << Qt::LeftButton << noMods
        << QPointF(125, 50) << QPointF(75, 100) << false << true << full << QRectF(96, 64, 64, 64) << true;
    QTest::newRow("ctrl drag zooms to it") << "drag" << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier)
        << QPointF(125, 50) << QPointF(75, 100) << false << true << QRectF(96, 64, 64, 64) << QRectF(96, 64, 64, 64) << true;
    QTest::newRow("left click clears the selection") << "drag" << Qt::LeftButton << noMods
        << QPointF(100, 100) << QPointF(100, 100) << true << true << full << QRectF(128, 128, 0, 0) << false;
    QTest::newRow("ctrl click keeps the view") << "drag" << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier)
        << QPointF(100, 100) << QPointF(100, 100) << false << true << full << QRectF(128, 128, 0, 0) << false;
    QTest::newRow("flat drag selects nothing") << "drag" << Qt::LeftButton << noMods
        << QPointF(100, 100) << QPointF(150, 100) << true << true << full << QRectF(128, 128, 64, 0) << false;
    QTest::newRow("right click clears") << "drag" << Qt::RightButton << noMods
        << QPointF(100, 100) << QPointF(100, 100) << true << true << full << none << false;
    QTest::newRow("shift right does nothing") << "drag" << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << QPointF(100, 100) << QPointF(100, 100) << true << true << full << pre << true;
    QTest::newRow("shift drag pans") << "drag" << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << QPointF(100, 100) << QPointF(110, 100) << true << true << QRectF(-12.8, 0, 512, 512) << pre << true;
    QTest::newRow("shift drag, pan disabled") << "drag" << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << QPointF(100, 100) << QPointF(110, 130) << true << false << full << pre << true;
    QTest::newRow("middle drag does nothing") << "drag" << Qt::MiddleButton << noMods
        << QPointF(100, 100) << QPointF(150, 150) << true << true << full << pre << true;
    QTest::newRow("shift+ctrl drag does nothing") << "drag" << Qt::LeftButton
        << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)
        << QPointF(100, 100) << QPointF(150, 150) << true << true << full << pre << true;
    const double in = 512 / 1.1;
    QTest::newRow("wheel forward zooms in about the centre") << "wheel" << Qt::NoButton << noMods
        << QPointF(200, 200) << QPointF(1, 0) << true << true
        << QRectF(256 - in / 2, 256 - in / 2, in, in) << pre << true;
    QTest::newRow("wheel back zooms out") << "wheel" << Qt::NoButton << noMods
        << QPointF(200, 200) << QPointF(-1, 0) << false << true
        << QRectF(256 - 281.6, 256 - 281.6, 563.2, 563.2) << none << false;
    // The image point under the cursor, (128, 384), stays at (100, 300).
    QTest::newRow("wheel off centre") << "wheel" << Qt::NoButton << noMods
        << QPointF(100, 300) << QPointF(1, 0) << false << true
        << QRectF(128 - 0.25 * in, 384 - 0.75 * in, in, in) << none << false;
    QTest::newRow("wheel disabled") << "wheel" << Qt::NoButton << noMods
        << QPointF(200, 200) << QPointF(1, 0) << false << false << full << none << false;
}

void TstImgDispA::gestures()
{
    QFETCH(QString, gesture);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, preselect);
    QFETCH(bool, enabled);
    QFETCH(QRectF, view);
    QFETCH(QRectF, selection);
    QFETCH(bool, selected);

    std::unique_ptr<TiffData> t(squareImage(512, 512, 200, 100, 32));
    ImgDispA d;
    d.resize(400, 400);
    d.setImage(t.get());
    if (preselect)
        d.setSelectedArea(10, 10, 20, 20);
    d.panEnabled = enabled;
    d.wheelZoomEnabled = enabled;
    if (gesture == "wheel") {
        mouse::move(&d, from);
        mouse::wheel(&d, from, to.x());
    } else {
        mouse::drag(&d, from, to, button, mods);
    }
    QVERIFY2(sameRect(d.view, view), qPrintable(text(d.view)));
    QVERIFY2(sameRect(d.selection, selection), qPrintable(text(d.selection)));
    QCOMPARE(d.selected, selected);
    QVERIFY(!d.selecting);
    if (gesture == "wheel") {
        // The point under the cursor stays where it is.
        const QPointF before(from.x() / 400 * 512, from.y() / 400 * 512);
        const QPointF after = d.toImage(from.toPoint());
        QVERIFY(qAbs(after.x() - before.x()) < 1e-9 && qAbs(after.y() - before.y()) < 1e-9);
    }
}

void TstImgDispA::mouseMovedInImageCoordinates()
{
    std::unique_ptr<TiffData> t(squareImage(512, 512, 200, 100, 32));
    ImgDispA d;
    d.resize(400, 400);
    QSignalSpy moved(&d, SIGNAL(mouseMoved(double, double)));
    // Also before any image: through the (empty) view window.
    mouse::move(&d, QPointF(200, 100));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved[0][0].toDouble(), 0.0);
    d.setImage(t.get());
    mouse::move(&d, QPointF(200, 100));
    QCOMPARE(moved.size(), 2);
    QCOMPARE(moved[1][0].toDouble(), 256.0);
    QCOMPARE(moved[1][1].toDouble(), 128.0);
    // Positions are whole widget pixels, halves rounded upwards.
    mouse::move(&d, QPointF(10.5, -2.5));
    QCOMPARE(moved[2][0].toDouble(), 11 / 400.0 * 512);
    QCOMPARE(moved[2][1].toDouble(), -2 / 400.0 * 512);
    // No report while a button is held.
    mouse::drag(&d, QPointF(50, 50), QPointF(60, 60), Qt::LeftButton);
    QCOMPARE(moved.size(), 4);   // the move before the press only
    // Through a zoomed view window.
    d.view = QRectF(100, 50, 40, 20);
    mouse::move(&d, QPointF(100, 300));
    QCOMPARE(moved.last()[0].toDouble(), 110.0);
    QCOMPARE(moved.last()[1].toDouble(), 65.0);
}

void TstImgDispA::squareLandsWherePredicted()
{
    std::unique_ptr<TiffData> t(squareImage(512, 512, 200, 100, 32));
    t->colorBar = bar;
    ImgDispA d;
    d.resize(512, 512);
    d.setImage(t.get());
    checkSquare(grabOf(d), d, 200, 100, 232, 132);

    // Zoomed in by 8 around the square.
    d.view = QRectF(192, 96, 64, 64);
    QImage g = grabOf(d);
    savePicture(g, "imgdispa-zoomed-in.png");
    checkSquare(g, d, 200, 100, 232, 132);
    QCOMPARE(g.pixel(64 + 4, 32 + 4), white);
    QCOMPARE(g.pixel(60, 32 + 4), black);

    // Zoomed out to half size: white around the picture.
    d.view = QRectF(-256, -256, 1024, 1024);
    g = grabOf(d);
    savePicture(g, "imgdispa-zoomed-out.png");
    checkSquare(g, d, 200, 100, 232, 132);
    QCOMPARE(g.pixel(10, 10), white);
    QCOMPARE(g.pixel(126, 200), white);
    QCOMPARE(g.pixel(130, 200), black);
    QCOMPARE(g.pixel(381, 381), black);
    QCOMPARE(g.pixel(386, 381), white);
    QCOMPARE(g.pixel(500, 500), white);

    // The colour bar shows the image's range.
    QCOMPARE(bar->bottomValue, 0.0);
    QCOMPARE(bar->topValue, 1000.0);
}

void TstImgDispA::resultMode()
{
    std::unique_ptr<TiffData> t(squareImage(16, 16, 0, 0, 16));  // all bright
    Analyzed2DRes map("map");
    AreaIterator it;
    it.init(16, 16, 0, 0, QRectF(0, 0, 16, 16), -1, -1);
    map.resetToArea(it);
    map.setData(12, 4, 2, 2, 5.0);   // bright 5 x 5 square at (10..14, 2..6)
    map.setData(0, 15, 0, 0, -1.0);
    ImgDispA d;
    d.resize(160, 160);
    d.setImage(t.get());
    d.result = &map;
    d.setShowOverlayer(true);
    // A map not rendered yet shows nothing (and leaves the bar alone).
    bar->bottomValue = 42;
    QImage g = grabOf(d);
    QCOMPARE(g.pixel(5, 5), white);
    QCOMPARE(g.pixel(80, 80), white);
    QCOMPARE(bar->bottomValue, 42.0);

    map.genImg();
    g = grabOf(d);
    savePicture(g, "imgdispa-result-map.png");
    QCOMPARE(g.pixel(125, 45), white);
    QCOMPARE(g.pixel(95, 45), qRgb(42, 42, 42));   // 0 of -1 .. 5: int(256 / 6)
    QCOMPARE(g.pixel(5, 155), black);
    QCOMPARE(bar->bottomValue, -1.0);
    QCOMPARE(bar->topValue, 5.0);
    map.fixedMin = 0;
    map.fixedMax = 10;
    map.setFixedScale(true);
    grabOf(d);
    QCOMPARE(bar->bottomValue, 0.0);
    QCOMPARE(bar->topValue, 10.0);
    QCOMPARE(d.viewWindowImage().size(), QSize(16, 16));

    d.setShowOverlayer(false);
    QCOMPARE(grabOf(d).pixel(5, 155), white);
}

void TstImgDispA::viewWindowImage()
{
    ImgDispA d;
    d.resize(100, 100);
    QVERIFY(d.viewWindowImage().isNull());
    std::unique_ptr<TiffData> t(squareImage(512, 512, 200, 100, 32));
    d.setImage(t.get());
    QImage v = d.viewWindowImage();
    QCOMPARE(v.size(), QSize(512, 512));
    QCOMPARE(v.pixel(210, 110), white);
    d.view = QRectF(190.7, 90.2, 20.5, 10.9);
    v = d.viewWindowImage();
    QCOMPARE(v.size(), QSize(21, 11));   // (190, 90) .. (211, 101), far edges out
    QCOMPARE(v.pixel(10, 10), white);
    QCOMPARE(v.pixel(9, 10), black);
    // Beyond the picture the copy is zero-filled.
    d.view = QRectF(500, 500, 20, 20);
    v = d.viewWindowImage();
    QCOMPARE(v.size(), QSize(20, 20));
    QCOMPARE(qGray(v.pixel(15, 15)), 0);
    // A view without size, or one far off, gives no picture and no fault.
    d.view = QRectF(5, 5, 0, 10);
    QVERIFY(d.viewWindowImage().isNull());
    d.view = QRectF(1e300, -1e300, 1e300, 1e300);
    d.viewWindowImage();
}

void TstImgDispA::zoomHeldInsideThePicture_data()
{
    // A 16 x 16 picture on a 160 x 160 widget. The zoom button zooms to the
    // selection (corners in image pixels); a Ctrl+Left drag (widget pixels)
    // selects and zooms. Either way the view takes the part inside the
    // picture; the picture saved of it is that part, none when it is empty.
    QTest::addColumn<QString>("gesture");  // button, ctrl drag
    QTest::addColumn<QRectF>("start");     // the view before
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRectF>("view");
    QTest::addColumn<QSize>("picture");    // invalid: none

    const QRectF whole(0, 0, 16, 16);
    // Zoomed out: 48 x 48 image pixels, 10 / 3 widget pixels each.
    const QRectF out(-16, -16, 48, 48);
    QTest::newRow("button, selection over the top right corner")
        << "button" << whole << QPointF(8, -4) << QPointF(24, 12) << QRectF(8, 0, 8, 12) << QSize(8, 12);
    // Kept without width, also when the image is shown again.
    QTest::newRow("button, selection wholly outside")
        << "button" << whole << QPointF(20, 20) << QPointF(30, 30) << QRectF(16, 16, 0, 0) << QSize();
    // Image (8, 8) to (29, 29).
    QTest::newRow("ctrl drag past the edge of a view zoomed out")
        << "ctrl drag" << out << QPointF(80, 80) << QPointF(150, 150) << QRectF(8, 8, 8, 8) << QSize(8, 8);
    // Image (-14.5, -14.5) to (-7, -7): nothing to zoom to.
    QTest::newRow("ctrl drag in the white around a view zoomed out")
        << "ctrl drag" << out << QPointF(5, 5) << QPointF(30, 30) << out << QSize(48, 48);
}

void TstImgDispA::zoomHeldInsideThePicture()
{
    QFETCH(QString, gesture);
    QFETCH(QRectF, start);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRectF, view);
    QFETCH(QSize, picture);

    std::unique_ptr<TiffData> t(squareImage(16, 16, 4, 4, 8));
    ImgDispA d;
    d.resize(160, 160);
    d.setImage(t.get());
    d.view = start;
    if (gesture == "button") {
        d.setSelectedArea(int(from.x()), int(from.y()), int(to.x()), int(to.y()));
        d.setViewWAsSelectedArea();
    } else {
        mouse::drag(&d, from, to, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(d.selected);
    }
    QVERIFY2(sameRect(d.view, view), qPrintable(text(d.view)));
    // Browsing the series shows the image again: the view stays.
    d.setImage(t.get());
    QVERIFY2(sameRect(d.view, view), qPrintable(text(d.view)));
    const QImage v = d.viewWindowImage();
    if (picture.isValid())
        QCOMPARE(v.size(), picture);
    else
        QVERIFY(v.isNull());
}

void TstImgDispA::slotsOfTheBatch()
{
    std::unique_ptr<TiffData> t(squareImage(512, 512, 200, 100, 32));
    ImgDispA d;
    d.resize(400, 400);
    d.setViewWAsSelectedArea();   // nothing selected: nothing happens
    QCOMPARE(d.view, QRectF(0, 0, 0, 0));
    d.setImage(t.get());
    d.setSelectedArea(300, 200, 100, 50);   // reversed: taken as given
    QVERIFY(d.selected);
    QCOMPARE(d.selection, QRectF(300, 200, -200, -150));
    d.setSelectedArea(100, 50, 300, 200);
    d.setViewWAsSelectedArea();
    QCOMPARE(d.view, QRectF(100, 50, 200, 150));
    grabOf(d);
    // The frame's mapping is in image coordinates after a paint.
    QCOMPARE(d.coord.screenToRealX(200), 200.0);
    QCOMPARE(d.coord.realToScreenY(50), 0.0);
    d.resetImageViewWindow();
    QCOMPARE(d.view, QRectF(0, 0, 512, 512));
}

void TstImgDispA::placedCursorReportsThePositionGiven()
{
    // The cursor placed at an image position (as "move_position" does)
    // reports that position: before any repaint, while the frame's mapping
    // is still the unit square; through a view window whose screen mapping
    // is no whole number of pixels; and after the view has changed without
    // a repaint. The next mouse move reports the point under the mouse.
    std::unique_ptr<TiffData> t(squareImage(32, 24, 0, 0, 1));
    ImgDispA d;
    d.resize(400, 300);
    d.setImage(t.get());
    QSignalSpy moved(&d, SIGNAL(mouseMoved(double, double)));
    auto placeAndCheck = [&](int x, int y) {
        const int before = moved.size();
        d.setRealMousePos(x, y);
        QCOMPARE(moved.size(), before + 1);
        QCOMPARE(moved.last()[0].toDouble(), double(x));
        QCOMPARE(moved.last()[1].toDouble(), double(y));
        QCOMPARE(d.mouseRealPos(), QPointF(x, y));
    };
    placeAndCheck(2, 2);
    if (QTest::currentTestFailed())
        return;
    d.view = QRectF(0.3, 0.7, 29.1, 21.9);
    grabOf(d);
    for (const QPoint &p : {QPoint(5, 7), QPoint(7, 5), QPoint(31, 23), QPoint(0, 0), QPoint(20, 15)}) {
        placeAndCheck(p.x(), p.y());
        if (QTest::currentTestFailed())
            return;
    }
    d.view = QRectF(3, 5, 10, 10);
    placeAndCheck(5, 7);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(d.placedAtRealPos());
    mouse::move(&d, QPointF(200, 150));
    QVERIFY(!d.placedAtRealPos());
    QCOMPARE(moved.last()[0].toDouble(), 200 / 400.0 * 10 + 3);
    QCOMPARE(moved.last()[1].toDouble(), 150 / 300.0 * 10 + 5);
}

void TstImgDispA::overlayDrawnOnTop()
{
    std::unique_ptr<TiffData> t(squareImage(64, 64, 0, 0, 64));
    ImgDispA d;
    d.resize(64, 64);
    d.setImage(t.get());
    int calls = 0;
    connect(&d, &DispA::drawImage2, [&](QPainter *p) {
        ++calls;
        p->fillRect(QRect(d.coord.realToScreenX(10), d.coord.realToScreenY(10), 4, 4), Qt::red);
    });
    const QImage g = grabOf(d);
    QCOMPARE(calls, 1);
    QCOMPARE(g.pixel(11, 11), qRgb(255, 0, 0));
    QCOMPARE(g.pixel(20, 20), white);
}

QTEST_MAIN(TstImgDispA)
#include "tst_imgdispa.moc"
