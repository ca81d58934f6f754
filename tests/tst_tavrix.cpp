// The spectrum plot window: pictures grabbed from the plot area are checked
// at coordinates computed independently from the plot geometry (10 % left and
// bottom margins, 5 % right and top), and curves are saved into a temporary
// directory.
#include <QtTest>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

#include "ColorTables.h"
#include "DrawingTestUtil.h"
#include "DispA.h"
#include "ElementTables.h"
#include "FFTCalc.h"
#include "NoticeCheck.h"
#include "PanelCheck.h"
#include "Spectrum.h"
#include "Tavrix.h"
#include "XafsSpectrum.h"

namespace {

const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);
const QColor Grey(192, 192, 192);
const QColor Marker(0, 224, 0);
const QColor SampleLine(0, 192, 220);
const QColor ReferenceLine(220, 192, 0);
const QColor RawSum(192, 0, 0);
const QColor Fourier(0, 192, 0);
const QColor White(255, 255, 255);

using Curve = std::function<double(double)>;

// Plot geometry of a plot area of w x h pixels showing the given real range,
// computed as the drawing defines it.
struct Geometry
{
    double dx0, dx1, dy0, dy1;
    double rx0 = 0, rx1 = 1, ry0 = 0, ry1 = 1;
    Geometry(int w, int h)
    {
        dx0 = std::trunc(0.1 * w);
        dx1 = w - std::trunc(0.05 * w);
        dy0 = h + std::trunc(0.1 * -h);
        dy1 = 0 - std::trunc(-h * 0.05);
    }
    void setReal(double x0, double y0, double x1, double y1)
    {
        rx0 = x0, ry0 = y0, rx1 = x1, ry1 = y1;
    }
    double x(double e) const { return dx0 + (dx1 - dx0) / (rx1 - rx0) * (e - rx0); }
    double y(double v) const { return dy0 + (dy1 - dy0) / (ry1 - ry0) * (v - ry0); }
    int px(double e) const { return int(x(e)); }
    int py(double v) const { return int(y(v)); }
    int midRow() const { return int((dy0 + dy1) / 2); }
};

// A spectrum whose raw, normalised and background curves are given point by
// point, sampled at the energies xs.
XafsSpectrum makeSpectrum(const QVector<double> &xs, const Curve &raw, const Curve &norm,
                          const Curve &pre = nullptr, const Curve &post = nullptr)
{
    XafsSpectrum s;
    for (double x : xs) {
        s.addPoint(x, raw(x));
        s.doubleNormalized.addPoint(x, norm(x));
        if (pre)
            s.preEdge.addPoint(x, pre(x));
        if (post)
            s.postEdge.addPoint(x, post(x));
    }
    return s;
}

QVector<double> range(double from, double to, double step)
{
    QVector<double> xs;
    for (double x = from; x <= to + 1e-9; x += step)
        xs << x;
    return xs;
}

// A step from lo to hi between x = at and the next point (points every 1 eV).
Curve step(double at, double lo, double hi)
{
    return [=](double x) { return x <= at ? lo : hi; };
}

Curve constant(double v)
{
    return [=](double) { return v; };
}

bool sameColor(const QImage &img, int x, int y, const QColor &c)
{
    return img.rect().contains(x, y) && QColor(img.pixel(x, y)) == c;
}

int countColor(const QImage &img, const QRect &r, const QColor &c)
{
    const QRect box = r.normalized() & img.rect();
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); y++)
        for (int x = box.left(); x <= box.right(); x++)
            n += QColor(img.pixel(x, y)) == c;
    return n;
}

int countWhere(const QImage &img, const QRect &r, const std::function<bool(QColor)> &pred)
{
    const QRect box = r.normalized() & img.rect();
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); y++)
        for (int x = box.left(); x <= box.right(); x++)
            n += pred(QColor(img.pixel(x, y)));
    return n;
}

// Leftmost column of row y holding colour c, -1 when there is none.
int leftmostInRow(const QImage &img, int y, const QColor &c)
{
    for (int x = 0; x < img.width(); x++)
        if (QColor(img.pixel(x, y)) == c)
            return x;
    return -1;
}

// Whether some pixel within d of (x, y) has colour c.
bool colorNear(const QImage &img, int x, int y, const QColor &c, int d = 1)
{
    return countColor(img, QRect(x - d, y - d, 2 * d + 1, 2 * d + 1), c) > 0;
}

struct Window
{
    Tavrix t;
    Window()
    {
        t.resize(600, 400);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
    }
    Geometry geometry() const { return Geometry(t.Xafs->width(), t.Xafs->height()); }
    QImage grab() { return t.Xafs->grab().toImage(); }
    void view(bool normalized, bool eCorrect = false)
    {
        t.Normalized->setChecked(normalized);
        t.ECorrect->setChecked(eCorrect);
        t.ShowRaw->setChecked(false);
    }
};

} // namespace

class TstTavrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void gapLeavesColumnsBlank_data();
    void gapLeavesColumnsBlank();
    void energyCorrectionMovesSampleOnly_data();
    void energyCorrectionMovesSampleOnly();
    void markerLine_data();
    void markerLine();
    void backgroundLinesAreDashed();
    void curvesStayInsideTheFrame_data();
    void curvesStayInsideTheFrame();
    void userTogglesRepaint_data();
    void userTogglesRepaint();
    void otherCurvesByPenAndUse_data();
    void otherCurvesByPenAndUse();
    void rawViewScalesEachCurveToItsRange();
    void gridAndLabelsAtTicks();
    void edgeMarkersAndNames();
    void fourierMagnitudesAtComputedPoints();
    void rawSumAtComputedPoints();
    void emptySamplePaintsFrameOnly_data();
    void emptySamplePaintsFrameOnly();
    void degenerateDataStaysInsideThePlot_data();
    void degenerateDataStaysInsideThePlot();
    void flatCurveIsACentredLine();
    void cursorReadOut();
    void setXafsSpectrumReturnsHalfHeightDifference();
    void saveWritesEveryCurve_data();
    void saveWritesEveryCurve();
    void saveReportsAFileThatCannotBeWritten();
    void saveButtonAndDialog();
    void saveWithoutASpectrumWritesNothing();
    void lookAtAMeasuredSpectrum();
};

void TstTavrix::initTestCase()
{
    initColorTables();
    loadVictoreenTable();
    QVERIFY(edgeEnergy(26, EdgeK) > 7000);
}

void TstTavrix::form()
{
    Tavrix t;
    QCOMPARE(t.objectName(), QString("Tavrix"));
    QCOMPARE(t.windowTitle(), QString("XAFS"));
    QVERIFY(t.Normalized->isChecked());
    QVERIFY(t.ECorrect->isChecked());
    QVERIFY(!t.ShowRaw->isChecked());
    QVERIFY(!t.ShowFFT->isChecked());
    QVERIFY(t.XVal->isReadOnly() && t.YVal->isReadOnly());
    QCOMPARE(t.XVal->text(), QString("0"));
    QCOMPARE(t.Normalized->text(), QString("Normalized"));
    QCOMPARE(t.ECorrect->text(), QString("E. Correct"));
    QCOMPARE(t.ShowRaw->text(), QString("Raw"));
    QCOMPARE(t.ShowFFT->text(), QString("FFT"));
    QCOMPARE(t.Save->text(), QString("Save"));
    QVERIFY(!t.Xafs->wheelZoomEnabled && !t.Xafs->panEnabled);
    QCOMPARE(t.plotMouse, &t.Xafs->mouse);
    QCOMPARE(t.markerEnergy, -1.0);
    QCOMPARE(t.saveList, (QVector<XafsSpectrum *>{&t.sample, &t.reference}));
    QCOMPARE(t.saveDialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(t.saveDialog->nameFilters(), (QStringList{"Data File (*.dat)", "Any Files (* *.*)"}));
    t.setNormalize(false);
    t.setEnergyCorrection(false);
    QVERIFY(!t.Normalized->isChecked() && !t.ECorrect->isChecked());
    t.setNormalize(true);
    QVERIFY(t.Normalized->isChecked());
}

void TstTavrix::gapLeavesColumnsBlank_data()
{
    QTest::addColumn<bool>("normalized");
    QTest::newRow("normalised") << true;
    QTest::newRow("raw with background lines") << false;
}

// Points at 7000, 7010, 7100 and 7110 eV: nothing is drawn across the 90 eV
// gap, in the normalised view and, with the background lines, in the raw view.
void TstTavrix::gapLeavesColumnsBlank()
{
    QFETCH(bool, normalized);
    Window w;
    const QVector<double> xs{7000, 7010, 7100, 7110};
    auto zigzag = [](double x) { return x == 7000 || x == 7100 ? 0.2 : 0.8; };
    w.t.setXafsSpectrum(makeSpectrum(xs, zigzag, zigzag, constant(0.35), constant(0.65)));
    w.view(normalized);
    const QImage img = w.grab();
    Geometry g = w.geometry();
    g.setReal(7000, 0.2, 7110, 0.8);

    const QRect inside(g.px(7010) + 3, int(g.dy1) + 2, g.px(7100) - g.px(7010) - 6, int(g.dy0 - g.dy1) - 4);
    QCOMPARE(countColor(img, inside, Black), 0);
    QCOMPARE(countColor(img, inside, SampleLine), 0);
    // Both pieces are drawn, and so are the lines in the raw view.
    QVERIFY(colorNear(img, g.px(7005), g.py(0.5), Black, 2));
    QVERIFY(colorNear(img, g.px(7105), g.py(0.5), Black, 2));
    if (!normalized) {
        QVERIFY(countColor(img, QRect(g.px(7000), g.py(0.35) - 1, g.px(7010) - g.px(7000), 3), SampleLine) > 0);
        QVERIFY(countColor(img, QRect(g.px(7100), g.py(0.65) - 1, g.px(7110) - g.px(7100), 3), SampleLine) > 0);
    }
}

void TstTavrix::energyCorrectionMovesSampleOnly_data()
{
    QTest::addColumn<bool>("normalized");
    QTest::newRow("normalised") << true;
    QTest::newRow("raw") << false;
}

// With a shift of 10 eV the sample's edge (and its background lines) move
// left by the pixels of 10 eV; the reference stays and so does the x range.
void TstTavrix::energyCorrectionMovesSampleOnly()
{
    QFETCH(bool, normalized);
    Window w;
    const QVector<double> xs = range(7000, 7200, 1);
    XafsSpectrum s = makeSpectrum(xs, step(7107, 0, 1), step(7107, 0, 1), constant(0.25), constant(0.75));
    s.energyShift = 10;
    w.t.reference = makeSpectrum(xs, step(7157, 0, 1), step(7157, 0, 1), constant(0.25), constant(0.75));
    w.t.setXafsSpectrum(s);
    Geometry g = w.geometry();
    g.setReal(7000, 0, 7200, 1);
    const int row = g.py(0.5);

    w.view(normalized, false);
    const QImage off = w.grab();
    const double x0 = w.t.coord.realX0, x1 = w.t.coord.realX1;
    w.view(normalized, true);
    const QImage on = w.grab();
    QCOMPARE(w.t.coord.realX0, x0);
    QCOMPARE(w.t.coord.realX1, x1);

    const int predicted = g.px(7107.5) - g.px(7097.5);
    QVERIFY(predicted > 15);
    const int blackOff = leftmostInRow(off, row, Black), blackOn = leftmostInRow(on, row, Black);
    QVERIFY(blackOff > 0 && blackOn > 0);
    QVERIFY2(std::abs((blackOff - blackOn) - predicted) <= 1,
             qPrintable(QString("moved %1, predicted %2").arg(blackOff - blackOn).arg(predicted)));
    QVERIFY(std::abs(blackOff - g.x(7107.5)) <= 2);

    const int redOff = leftmostInRow(off, row, Red), redOn = leftmostInRow(on, row, Red);
    QVERIFY(redOff > 0);
    QCOMPARE(redOn, redOff);
    QVERIFY(std::abs(redOff - g.x(7157.5)) <= 2);

    if (!normalized) {
        // The dashed lines begin at the sample's first x (the frame covers
        // their first pixels); shifted, they run into the frame and stop
        // there instead of crossing the axis labels.
        const int lineRow = g.py(0.25);
        const int lineOff = leftmostInRow(off, lineRow, SampleLine);
        QVERIFY(lineOff >= g.px(7000) && lineOff <= g.px(7000) + 3);
        const int lineOn = leftmostInRow(on, lineRow, SampleLine);
        QVERIFY2(lineOn >= g.px(7000) - 1 && lineOn <= g.px(7000) + 4, qPrintable(QString::number(lineOn)));
    }
}

void TstTavrix::markerLine_data()
{
    QTest::addColumn<double>("energy");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("7050 eV") << 7050.0 << true;
    QTest::newRow("0") << 0.0 << false;
    QTest::newRow("-1") << -1.0 << false;
}

void TstTavrix::markerLine()
{
    QFETCH(double, energy);
    QFETCH(bool, drawn);
    Window w;
    w.t.setXafsSpectrum(makeSpectrum(range(7000, 7200, 1), step(7107, 0, 1), step(7107, 0, 1)));
    w.t.markerEnergy = energy;
    w.view(true);
    const QImage img = w.grab();
    Geometry g = w.geometry();
    g.setReal(7000, 0, 7200, 1);
    const int total = countColor(img, img.rect(), Marker);
    if (!drawn) {
        QCOMPARE(total, 0);
        return;
    }
    const int height = int(g.dy0 - g.dy1);
    const int inColumn = countColor(img, QRect(g.px(energy), int(g.dy1), 1, height), Marker);
    QVERIFY2(inColumn > height * 0.8, qPrintable(QString("%1 of %2").arg(inColumn).arg(height)));
    QCOMPARE(total, inColumn);
}

// In the raw view the background lines of the sample and of the reference
// are dashed (6 on, 2 off) in their own colours.
void TstTavrix::backgroundLinesAreDashed()
{
    Window w;
    const QVector<double> xs = range(7000, 7200, 1);
    w.t.setXafsSpectrum(makeSpectrum(xs, step(7107, 0, 1), step(7107, 0, 1), constant(0.25), constant(0.75)));
    w.t.reference = makeSpectrum(xs, step(7157, 0, 1), step(7157, 0, 1), constant(0.45), constant(0.65));
    w.view(false);
    const QImage img = w.grab();
    Geometry g = w.geometry();
    g.setReal(7000, 0, 7200, 1);
    const struct { double y; QColor c; } lines[] = {
        {0.25, SampleLine}, {0.75, SampleLine}, {0.45, ReferenceLine}, {0.65, ReferenceLine}};
    auto onGrid = [&](int x) {
        for (int t = 7020; t < 7100; t += 20)
            if (std::abs(x - g.px(t)) <= 1)
                return true;
        return false;
    };
    for (const auto &l : lines) {
        // Columns left of both edges, off the x grid lines (every 20 eV).
        int on = 0, all = 0;
        for (int x = g.px(7002); x <= g.px(7098); x++) {
            if (onGrid(x))
                continue;
            all++;
            on += sameColor(img, x, g.py(l.y), l.c);
        }
        const double fraction = double(on) / all;
        QVERIFY2(fraction > 0.6 && fraction < 0.9, qPrintable(QString("y %1: %2").arg(l.y).arg(fraction)));
    }
}

void TstTavrix::curvesStayInsideTheFrame_data()
{
    QTest::addColumn<bool>("normalized");
    QTest::newRow("normalised") << true;
    QTest::newRow("raw") << false;
}

// A reference and a further curve that reach beyond the sample's energies and
// values, and a sample shifted by its energy correction: nothing of them is
// drawn outside the frame, over the axis labels.
void TstTavrix::curvesStayInsideTheFrame()
{
    QFETCH(bool, normalized);
    Window w;
    XafsSpectrum s = makeSpectrum(range(7000, 7200, 1), step(7107, 0, 1), step(7107, 0, 1), constant(0.25),
                                  constant(0.75));
    s.energyShift = 30;
    w.t.setXafsSpectrum(s);
    const QVector<double> wide = range(6800, 7400, 1);
    w.t.reference = makeSpectrum(wide, step(7157, -50, 150), step(7157, -0.5, 1.5), constant(-20), constant(120));
    XafsSpectrum other = makeSpectrum(wide, step(7057, 0, 1), step(7057, -0.7, 1.7), constant(-0.2), constant(1.2));
    w.t.others << &other;
    const QColor otherColor(0, 0, 255);
    w.t.pens << QPen(otherColor);
    w.view(normalized, true);
    const QImage img = w.grab();
    savePicture(img, QString("tavrix-clipped-%1.png").arg(normalized ? "normalised" : "raw"));
    const Geometry g = w.geometry();
    const QRect plot(int(g.dx0) - 1, int(g.dy1) - 1, int(g.dx1 - g.dx0) + 3, int(g.dy0 - g.dy1) + 3);
    QVector<QColor> colors{Red, Black, otherColor};
    if (!normalized)
        colors << ReferenceLine << SampleLine;
    for (const QColor &c : colors) {
        const int inside = countColor(img, plot, c);
        const int all = countColor(img, img.rect(), c);
        QVERIFY2(inside > 0, qPrintable(c.name()));
        QVERIFY2(all == inside, qPrintable(QString("%1: %2 pixels outside the frame").arg(c.name()).arg(all - inside)));
    }
}

// A box the user clicks repaints the plot at once; the programmatic setters
// wait for the next repaint.
void TstTavrix::userTogglesRepaint_data()
{
    QTest::addColumn<QString>("box");
    for (const char *b : {"Normalized", "ECorrect", "ShowRaw", "ShowFFT"})
        QTest::newRow(b) << QString(b);
}

void TstTavrix::userTogglesRepaint()
{
    QFETCH(QString, box);
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    Window w;
    w.t.setXafsSpectrum(makeSpectrum(range(7000, 7200, 1), step(7107, 0, 1), step(7107, 0, 1)));
    QTest::qWait(50);
    w.t.Xafs->installEventFilter(&counter);
    w.t.setNormalize(false);
    w.t.setEnergyCorrection(false);
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0);

    QCheckBox *b = w.t.findChild<QCheckBox *>(box);
    QVERIFY(b);
    const bool before = b->isChecked();
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(b->isChecked(), !before);
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 2000);
}

void TstTavrix::otherCurvesByPenAndUse_data()
{
    QTest::addColumn<bool>("normalized");
    QTest::newRow("normalised") << true;
    QTest::newRow("raw") << false;
}

// Curve 0 has its own pen, curve 1 takes the palette's colour 1, curve 2 is
// not in use and is not drawn.
void TstTavrix::otherCurvesByPenAndUse()
{
    QFETCH(bool, normalized);
    Window w;
    const QVector<double> xs = range(7000, 7200, 1);
    w.t.setXafsSpectrum(makeSpectrum(xs, step(7107, 0, 1), step(7107, 0, 1)));
    // Raw y from 0 to 10 with a step at 7020 eV, normalised y a flat line.
    XafsSpectrum a = makeSpectrum(xs, step(7020, 0, 10), constant(0.3));
    XafsSpectrum b = makeSpectrum(xs, step(7040, 0, 10), constant(0.5));
    XafsSpectrum c = makeSpectrum(xs, step(7060, 0, 10), constant(0.7));
    c.inUse = false;
    w.t.others << &a << &b << &c;
    w.t.pens << QPen(QColor(255, 128, 192), 2);
    w.view(normalized);
    const QImage img = w.grab();
    Geometry g = w.geometry();
    g.setReal(7000, 0, 7200, 1);
    const QColor pink(255, 128, 192), green = penColor(1), blue = penColor(2);
    QCOMPARE(green, QColor(0, 255, 0));
    QCOMPARE(countColor(img, img.rect(), blue), 0);
    if (normalized) {
        QVERIFY(colorNear(img, g.px(7150), g.py(0.3), pink));
        QVERIFY(colorNear(img, g.px(7150), g.py(0.5), green));
    } else {
        // Each fills the height by its own range: the steps cross the middle.
        QVERIFY(colorNear(img, g.px(7020.5), g.py(0.5), pink, 2));
        QVERIFY(colorNear(img, g.px(7040.5), g.py(0.5), green, 2));
    }
}

// A reference of y 50 to 150 is drawn against its own range, so its edge
// crosses the middle of the plot like the sample's (y 0 to 1).
void TstTavrix::rawViewScalesEachCurveToItsRange()
{
    Window w;
    const QVector<double> xs = range(7000, 7200, 1);
    w.t.setXafsSpectrum(makeSpectrum(xs, step(7107, 0, 1), step(7107, 0, 1)));
    w.t.reference = makeSpectrum(xs, step(7157, 50, 150), step(7157, 0, 1));
    w.view(false);
    const QImage img = w.grab();
    Geometry g = w.geometry();
    g.setReal(7000, 0, 7200, 1);
    QVERIFY(std::abs(leftmostInRow(img, g.midRow(), Red) - g.x(7157.5)) <= 2);
    QVERIFY(std::abs(leftmostInRow(img, g.midRow(), Black) - g.x(7107.5)) <= 2);
}

// x range 7000..7600 eV gives grid lines every 100 eV, y range 0..1 every
// 0.2; labels stand at the first and last tick only.
void TstTavrix::gridAndLabelsAtTicks()
{
    Window w;
    w.t.setXafsSpectrum(makeSpectrum({7000, 7600}, [](double x) { return (x - 7000) / 600; },
                                     [](double x) { return (x - 7000) / 600; }));
    w.view(true);
    const QImage img = w.grab();
    Geometry g = w.geometry();
    g.setReal(7000, 0, 7600, 1);
    for (int t = 7100; t <= 7500; t += 100)
        QVERIFY2(sameColor(img, g.px(t), g.py(0.9), Grey), qPrintable(QString::number(t)));
    QVERIFY(!sameColor(img, g.px(7150), g.py(0.9), Grey));
    for (double v : {0.2, 0.4, 0.6, 0.8})
        QVERIFY2(sameColor(img, g.px(7550), g.py(v), Grey), qPrintable(QString::number(v)));
    QVERIFY(!sameColor(img, g.px(7550), g.py(0.5), Grey));

    auto ink = [&](const QRect &r) { return countWhere(img, r, [](QColor c) { return c != QColor(Qt::white); }); };
    const int below = int(g.dy0) + 2;
    QVERIFY(ink(QRect(g.px(7000) - 20, below, 40, 12)) > 10);
    QVERIFY(ink(QRect(g.px(7600) - 20, below, 40, 12)) > 10);
    QCOMPARE(ink(QRect(g.px(7300) - 20, below, 40, 12)), 0);
    QVERIFY(ink(QRect(0, g.py(0) - 5, int(g.dx0) - 3, 10)) > 10);
    QVERIFY(ink(QRect(0, g.py(1) - 5, int(g.dx0) - 3, 10)) > 10);
    QCOMPARE(ink(QRect(0, g.py(0.6) - 4, int(g.dx0) - 3, 8)), 0);
}

// The Fe K edge of an element row: a red line at its energy and the name in
// olive, turned to read upwards, beside it.
void TstTavrix::edgeMarkersAndNames()
{
    Window w;
    w.t.setXafsSpectrum(makeSpectrum(range(7000, 7200, 1), constant(0.1), constant(0.1)));
    w.view(true);
    Geometry g = w.geometry();
    g.setReal(7000, 0, 7200, 1); // only x matters here
    const double e = edgeEnergy(26, EdgeK);
    const int height = int(g.dy0 - g.dy1);
    QCOMPARE(countColor(w.grab(), QRect(g.px(e), int(g.dy1), 1, height), Red), 0);

    int calls = 0;
    w.t.edgeElements = [&calls]() {
        calls++;
        return QVector<EdgeMarker>{{26, EdgeK, "Fe"}};
    };
    const QImage img = w.grab();
    QVERIFY(calls > 0);
    const int red = countColor(img, QRect(g.px(e), int(g.dy1), 1, height), Red);
    QVERIFY2(red > height * 0.8, qPrintable(QString::number(red)));
    auto olive = [](QColor c) { return c.red() - c.blue() > 60 && std::abs(c.red() - c.green()) < 12; };
    QVERIFY(countWhere(img, QRect(g.px(e) - 20, g.midRow() - 60, 20, 120), olive) > 10);
}

// The Fourier view of 100 raw points: magnitudes 0..9 over x 0..10, y range
// from the magnitudes 1..8, in green.
void TstTavrix::fourierMagnitudesAtComputedPoints()
{
    Window w;
    QRandomGenerator rng(7);
    for (int i = 0; i < 100; i++)
        w.t.rawSum.addPoint(7000 + i, 1000 + rng.bounded(200.0));
    FFTCalc fft;
    fft.setSize(100);
    fft.forward(w.t.rawSum);
    const double *m = fft.magnitude();
    double lo = m[1], hi = m[1];
    for (int i = 2; i <= 8; i++)
        lo = std::min(lo, m[i]), hi = std::max(hi, m[i]);
    w.t.ShowRaw->setChecked(true);
    w.t.ShowFFT->setChecked(true);
    const QImage img = w.grab();
    Geometry g = w.geometry();
    g.setReal(0, lo, 10, hi);
    for (int i = 1; i <= 9; i++)
        QVERIFY2(colorNear(img, g.px(i), g.py(m[i]), Fourier), qPrintable(QString::number(i)));
    QCOMPARE(countColor(img, QRect(g.px(9) + 2, 0, img.width(), img.height()), Fourier), 0);
    QCOMPARE(countColor(img, img.rect(), RawSum), 0);
}

void TstTavrix::rawSumAtComputedPoints()
{
    Window w;
    const QVector<double> ys{5, 9, 2, 7, 7, 3, 8, 4, 6, 5, 9, 1};
    for (int i = 0; i < ys.size(); i++)
        w.t.rawSum.addPoint(7000 + 10 * i, ys[i]);
    w.t.setXafsSpectrum(makeSpectrum(range(7000, 7200, 1), step(7107, 0, 1), step(7107, 0, 1)));
    w.t.ShowRaw->setChecked(true);
    const QImage img = w.grab();
    Geometry g = w.geometry();
    g.setReal(0, 1, ys.size(), 9);
    for (int i = 0; i < ys.size(); i++)
        QVERIFY2(colorNear(img, g.px(i), g.py(ys[i]), RawSum), qPrintable(QString::number(i)));
    // The curves are not drawn in this view.
    QCOMPARE(countColor(img, img.rect(), Black), 0);
}

void TstTavrix::emptySamplePaintsFrameOnly_data()
{
    QTest::addColumn<bool>("withReference");
    QTest::addColumn<bool>("normalized");
    QTest::newRow("nothing, normalised") << false << true;
    QTest::newRow("nothing, raw") << false << false;
    QTest::newRow("reference only, normalised") << true << true;
    QTest::newRow("reference only, raw") << true << false;
}

// A window without a sample (as at start-up) draws the frame and nothing
// else; its sentinel extrema give no ticks and place no curve.
void TstTavrix::emptySamplePaintsFrameOnly()
{
    QFETCH(bool, withReference);
    QFETCH(bool, normalized);
    Window w;
    if (withReference)
        w.t.reference = makeSpectrum(range(7000, 7200, 1), step(7157, 0, 1), step(7157, 0, 1));
    w.view(normalized);
    const QImage img = w.grab();
    const Geometry g = w.geometry();
    const QRect frame(int(g.dx0), int(g.dy1), int(g.dx1 - g.dx0), int(g.dy0 - g.dy1));
    int stray = 0, onFrame = 0;
    for (int y = 0; y < img.height(); y++)
        for (int x = 0; x < img.width(); x++) {
            const QColor c(img.pixel(x, y));
            if (c == White)
                continue;
            const bool nearEdge = std::abs(x - frame.left()) <= 1 || std::abs(x - frame.right() - 1) <= 1
                                  || std::abs(y - frame.top()) <= 1 || std::abs(y - frame.bottom() - 1) <= 1;
            if (c == Grey && nearEdge)
                onFrame++;
            else
                stray++;
        }
    QCOMPARE(stray, 0);
    QVERIFY(onFrame > 2 * (frame.width() + frame.height()));
}

void TstTavrix::degenerateDataStaysInsideThePlot_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("fft");
    QTest::addColumn<int>("ink"); // 1 drawn, 0 not drawn, -1 either
    QTest::newRow("Fourier, 30 points") << 30 << true << 1;
    QTest::newRow("Fourier, 35 points") << 35 << true << 1;
    QTest::newRow("Fourier, 39 points") << 39 << true << 1;
    QTest::newRow("Fourier, 40 points") << 40 << true << 1;
    QTest::newRow("Fourier, 25 points") << 25 << true << 1;
    QTest::newRow("Fourier, 9 points") << 9 << true << 0;
    QTest::newRow("Fourier, 1 point") << 1 << true << 0;
    QTest::newRow("Fourier, no point") << 0 << true << 0;
    QTest::newRow("raw sum, 1 point") << 1 << false << -1;
    QTest::newRow("raw sum, 2 equal points") << 2 << false << 1;
    QTest::newRow("raw sum, no point") << 0 << false << 0;
}

// Raw sums whose ranges have no height (or no points) are drawn without
// garbage; under the sanitizers no non-finite value reaches an int
// conversion. The raw sum stays inside the plot area; the magnitudes end at
// the last one shown (the first and the last are left out of the range and
// may lie outside it).
void TstTavrix::degenerateDataStaysInsideThePlot()
{
    QFETCH(int, points);
    QFETCH(bool, fft);
    QFETCH(int, ink);
    Window w;
    for (int i = 0; i < points; i++)
        w.t.rawSum.addPoint(i, points == 2 ? 100 : 100 + (i % 3));
    w.t.ShowRaw->setChecked(true);
    w.t.ShowFFT->setChecked(fft);
    const QImage img = w.grab();
    const Geometry g = w.geometry();
    const QColor c = fft ? Fourier : RawSum;
    Geometry h = g;
    h.setReal(0, 0, fft ? points / 10 : points, 1);
    const QRect plot(int(g.dx0) - 2, int(g.dy1) - 2, int(g.dx1 - g.dx0) + 5, int(g.dy0 - g.dy1) + 5);
    if (!fft) {
        QCOMPARE(countColor(img, plot, c), countColor(img, img.rect(), c));
    } else if (points >= 20) {
        const int last = h.px(points / 10 - 1) + 2;
        QCOMPARE(countColor(img, QRect(last, 0, img.width() - last, img.height()), c), 0);
    }
    if (ink >= 0)
        QCOMPARE(countColor(img, img.rect(), c) > 0, ink == 1);
    if ((fft && points >= 30 && points < 40) || (!fft && points == 2)) {
        // One value sets the range: it is drawn across the middle.
        QVERIFY(colorNear(img, h.px(1), g.midRow(), c));
    }
}

// A flat sample (all y equal), a one-point sample and a sample whose
// normalised curve holds infinities and NaN (an edge jump of 0) in every
// view: flat curves are centred lines, nothing leaves the plot area.
void TstTavrix::flatCurveIsACentredLine()
{
    Window w;
    const QVector<double> xs = range(7000, 7200, 1);
    w.t.setXafsSpectrum(makeSpectrum(xs, constant(2), constant(1), constant(2), constant(2)));
    Geometry g = w.geometry();
    g.setReal(7000, 0, 7200, 1); // only x matters here
    const QRect plot(int(g.dx0) - 2, int(g.dy1) - 2, int(g.dx1 - g.dx0) + 5, int(g.dy0 - g.dy1) + 5);
    for (bool normalized : {true, false}) {
        w.view(normalized);
        const QImage img = w.grab();
        QVERIFY(countColor(img, QRect(g.px(7110), g.midRow() - 1, 1, 3), Black) > 0);
        QCOMPARE(countColor(img, plot, Black), countColor(img, img.rect(), Black));
    }

    // One point; then a curve whose values run off to infinity and NaN.
    const QVector<XafsSpectrum> odd{
        makeSpectrum({7100}, constant(1), constant(0.5), constant(0), constant(1)),
        makeSpectrum(xs, step(7107, 1, 2), [](double x) {
                         return x < 7050   ? std::numeric_limits<double>::quiet_NaN()
                                : x < 7100 ? std::numeric_limits<double>::infinity()
                                           : 0.5;
                     },
                     constant(1), constant(1)),
        XafsSpectrum(Spectrum(makeSpectrum(xs, constant(3), constant(0))), false),
    };
    for (const XafsSpectrum &s : odd) {
        w.t.setXafsSpectrum(s);
        for (bool normalized : {true, false})
            for (bool eCorrect : {true, false}) {
                w.view(normalized, eCorrect);
                const QImage img = w.grab();
                QCOMPARE(countColor(img, plot, Black), countColor(img, img.rect(), Black));
            }
    }
    // Finite values of the curve with infinities are still drawn.
    w.t.setXafsSpectrum(odd[1]);
    w.view(true);
    QVERIFY(countColor(w.grab(), QRect(g.px(7150), g.midRow() - 2, 1, 5), Black) > 0);
}

void TstTavrix::cursorReadOut()
{
    Window w;
    auto move = [&](int x, int y) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.t.Xafs, &e);
    };
    Geometry g = w.geometry();
    g.setReal(7000, 0, 7200, 1);
    move(g.px(7100), g.midRow());
    QCOMPARE(w.t.XVal->text(), QString("0"));
    QCOMPARE(w.t.YVal->text(), QString("0"));

    XafsSpectrum s = makeSpectrum(range(7000, 7200, 1), step(7107, 10, 20), step(7107, 0, 1));
    s.energyShift = 5;
    w.t.setXafsSpectrum(s);
    w.view(true, true);
    const int px = g.px(7100), py = g.py(0.5);
    move(px, py);
    QCOMPARE(w.t.XVal->text(), QString::number(7000 + 200 / (g.dx1 - g.dx0) * (px - g.dx0), 'g', 6));
    QCOMPARE(w.t.YVal->text(), QString::number(0 + 1 / (g.dy1 - g.dy0) * (py - g.dy0), 'g', 6));
    QVERIFY(std::abs(w.t.XVal->text().toDouble() - 7100) < 1);

    w.view(false, true);
    move(px, py);
    QCOMPARE(w.t.YVal->text(), QString::number(10 + 10 / (g.dy1 - g.dy0) * (py - g.dy0), 'g', 6));
    QCOMPARE(w.t.XVal->text(), QString::number(7000 + 200 / (g.dx1 - g.dx0) * (px - g.dx0), 'g', 6));
}

void TstTavrix::setXafsSpectrumReturnsHalfHeightDifference()
{
    Tavrix t;
    QSignalSpy updated(&t, &Tavrix::updated);
    const QVector<double> xs = range(7000, 7200, 1);
    // Without reference points the reference's half-height energy is 0.
    QCOMPARE(t.setXafsSpectrum(makeSpectrum(xs, step(7107, 0, 1), constant(0))), 7107.5);
    QCOMPARE(updated.count(), 1);
    t.reference = makeSpectrum(xs, step(7157, 0, 1), constant(0));
    QCOMPARE(t.setXafsSpectrum(makeSpectrum(xs, step(7107, 0, 1), constant(0))), -50.0);
    QCOMPARE(t.sample.count(), xs.size());
    t.update();
    QCOMPARE(updated.count(), 3);
}

void TstTavrix::saveWritesEveryCurve_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("others");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("dat, two others") << "spec.dat" << 2
                                     << QStringList{"spec-T.dat", "spec-other0.dat", "spec-other1.dat", "spec-std.dat"};
    QTest::newRow("txt, one other") << "out.txt" << 1 << QStringList{"out-T.txt", "out-other0.txt", "out-std.txt"};
    QTest::newRow("no suffix, main window") << "plain" << 0 << QStringList{"plain-T.dat", "plain-std.dat"};
}

void TstTavrix::saveWritesEveryCurve()
{
    QFETCH(QString, name);
    QFETCH(int, others);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Tavrix t;
    XafsSpectrum s = makeSpectrum({7000, 7001, 7002}, constant(1.5), constant(0.5), constant(1), constant(2));
    s.energyShift = 2;
    t.setXafsSpectrum(s);
    t.reference = makeSpectrum({7000, 7001}, constant(1), constant(0.25));
    t.reference.energyShift = 3;
    QVector<XafsSpectrum> extra(others, makeSpectrum({7100}, constant(4), constant(0.75)));
    for (XafsSpectrum &o : extra) {
        o.energyShift = 4;
        o.inUse = false; // saved all the same
        t.others << &o;
    }
    t.saveData(dir.filePath(name));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);

    auto lines = [&](const QString &file) {
        QFile f(dir.filePath(file));
        return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString(f.readAll()).split('\n') : QStringList();
    };
    for (const QString &file : files) {
        const QStringList l = lines(file);
        QVERIFY2(l.size() >= 3, qPrintable(file));
        QCOMPARE(l.at(0), QString("###Korvelin::XafsSpectrum"));
        QCOMPARE(l.at(1), QString("# x  double-normalized-pre-base y pre post"));
    }
    // The sample's x less its shift; the other curves keep theirs.
    const QStringList sample = lines(files.first());
    QCOMPARE(sample.at(2), QString("6998\t0.5\t1.5\t1\t2"));
    QCOMPARE(sample.at(4), QString("7000\t0.5\t1.5\t1\t2"));
    QCOMPARE(lines(files.last()).at(2).section('\t', 0, 0), QString("7000"));
    if (others > 0)
        QCOMPARE(lines(files.at(1)).at(2).section('\t', 0, 0), QString("7100"));
}

// A curve that cannot be written is named in the debug output; the others
// are not written either: the curves are saved all or nothing, and an
// earlier file under a curve's name stays as it was.
void TstTavrix::saveReportsAFileThatCannotBeWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("spec-std.dat"));
    {
        QFile earlier(dir.filePath("spec-T.dat"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\n");
    }
    Tavrix t;
    t.setXafsSpectrum(makeSpectrum({7000, 7001}, constant(1), constant(0.5)));
    t.reference = makeSpectrum({7000, 7001}, constant(1), constant(0.5));
    XafsSpectrum other = makeSpectrum({7000}, constant(1), constant(0.5));
    t.others << &other;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("spec-std\\.dat"));
    const QStringList failed = t.saveData(dir.filePath("spec.dat"));
    // The caller is told which file failed and the system's reason.
    QCOMPARE(failed.size(), 1);
    const QString prefix = "cannot write the spectrum file " + dir.filePath("spec-std.dat") + ": ";
    QVERIFY2(failed.first().startsWith(prefix) && failed.first().size() > prefix.size(), qPrintable(failed.first()));
    QFile earlier(dir.filePath("spec-T.dat"));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier\n"));
    QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    QCOMPARE(names, QStringList({"spec-T.dat", "spec-std.dat"}));
    QVERIFY(QFileInfo(dir.filePath("spec-std.dat")).isDir());
}

// The Save button opens the file dialog; the name chosen there saves the
// curves.
void TstTavrix::saveButtonAndDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Tavrix t;
    t.setXafsSpectrum(makeSpectrum({7000, 7001}, constant(1), constant(0.5)));
    t.show();
    QVERIFY(!t.saveDialog->isVisible());
    QTest::mouseClick(t.Save, Qt::LeftButton);
    QVERIFY(t.saveDialog->isVisible());
    emit t.saveDialog->fileSelected(dir.filePath("picked.dat"));
    t.saveDialog->hide();
    QVERIFY(QFileInfo(dir.filePath("picked-T.dat")).isFile());
    QVERIFY(QFileInfo(dir.filePath("picked-std.dat")).isFile());
}

// Nothing under the cursor yet: no file of only a header is written, and
// the caller is told why.
void TstTavrix::saveWithoutASpectrumWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Tavrix t;
    t.reference = makeSpectrum({7000, 7001}, constant(1), constant(0.5));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("No spectrum to save"));
    QCOMPARE(t.saveData(dir.filePath("spec.dat")), QStringList{"there is no spectrum to save"});
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // Saved with the window's Save button, the user is told why.
    t.show();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("No spectrum to save"));
    QVERIFY(noticecheck::chooseInDialog(t.Save, dir.filePath("spec.dat")));
    QCOMPARE(noticecheck::take(), QStringList{"The spectra of the plot were not saved. | there is no spectrum to save"});
}

// A measured Fe foil spectrum against Fe2O3 as the reference, with the
// marker and the Fe K edge: the curves lie inside the plot, the edges rise
// through the middle near 7112 eV and 7120 eV. The pictures are saved for a
// look when KORVELIN_SHOT_DIR is set.
void TstTavrix::lookAtAMeasuredSpectrum()
{
    Spectrum fe, fe2o3;
    QVERIFY(fe.readText(KORVELIN_FIXTURES "/spectrum/Fe_metal_rt_01_mu.dat"));
    QVERIFY(fe2o3.readText(KORVELIN_FIXTURES "/tavrix/Fe2O3_rt_01_mu.dat"));
    Window w;
    w.t.setWindowTitle("Spectrum at the position");
    w.t.reference = XafsSpectrum(fe2o3, false);
    w.t.setXafsSpectrum(XafsSpectrum(fe, false));
    w.t.markerEnergy = 7150;
    w.t.edgeElements = [] { return QVector<EdgeMarker>{{26, EdgeK, "Fe K"}}; };
    for (int i = 0; i < 40; i++)
        w.t.rawSum.addPoint(i, 5000 + 800 * std::sin(i / 3.0));
    w.view(true);
    QVERIFY(PanelCheck::saveShot(&w.t, "tavrix-normalised"));
    QVERIFY(PanelCheck::clippedChildren(&w.t).isEmpty());
    const QImage img = w.grab();
    const XafsSpectrum &s = w.t.sample;
    Geometry g = w.geometry();
    g.setReal(s.doubleNormalized.minPoint.x, s.doubleNormalized.minPoint.y, s.doubleNormalized.maxPoint.x,
              s.doubleNormalized.maxPoint.y);
    const int col = leftmostInRow(img, g.py(0.5), Black);
    QVERIFY(col > g.dx0);
    QVERIFY2(std::abs(col - g.x(s.crossX(0.5, 0))) < 15, qPrintable(QString::number(col)));
    const QRect plot(int(g.dx0) - 2, int(g.dy1) - 2, int(g.dx1 - g.dx0) + 5, int(g.dy0 - g.dy1) + 5);
    QCOMPARE(countColor(img, plot, Black), countColor(img, img.rect(), Black));
    w.view(false);
    QVERIFY(PanelCheck::saveShot(&w.t, "tavrix-raw"));
    w.t.ShowRaw->setChecked(true);
    w.t.ShowFFT->setChecked(true);
    QVERIFY(PanelCheck::saveShot(&w.t, "tavrix-fourier"));
}

QTEST_MAIN(TstTavrix)
#include "tst_tavrix.moc"
