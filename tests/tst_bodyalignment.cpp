// Image alignment through the main window: the panel takes the I1 image the
// display shows (never an I0 image), the shift it finds is stored in that
// image, and every later read sees the aligned image.
#include <QtTest>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include "AlignmentImages.h"
#include "Body.h"
#include "ColorScale.h"
#include "DrawingTestUtil.h"
#include "ImgDispA.h"
#include "ImgProc.h"
#include "InitGlobals.h"
#include "LoadSeries.h"
#include "SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "TiffData.h"
#include "TiffWriter.h"
#include "ui_SelectDataFiles.h"

using AlignmentImages::Disc;

namespace {

constexpr int Size = 64;
constexpr int Count = 6;
constexpr int Displaced = 3; // the image of series "moved" that is displaced

// Writes count I1 images whose stored pixel (x, y) of image i is
// pixel(i, x, y) times a transmission that falls across an absorption edge
// half way, and flat I0 images, named with their energies.
bool writeImages(const QString &dir, const QString &prefix, int count,
                 const std::function<double(int, int, int)> &pixel, QStringList &i1, QStringList &i0)
{
    TiffWriter w;
    std::vector<quint16> pix(Size * Size);
    for (int i = 0; i < count; i++) {
        const double e = 7100 + 10 * i;
        const double transmitted = i < count / 2 ? 1.0 : 0.6;
        for (int y = 0; y < Size; y++)
            for (int x = 0; x < Size; x++)
                pix[y * Size + x] = quint16(std::lround(pixel(i, x, y) * transmitted));
        const QString n1 = dir + "/" + SyntheticSeries::fileName(prefix + "I1", i, count, e);
        if (!w.write(n1, Size, Size, pix.data()))
            return false;
        i1 << n1;
        const QString n0 = dir + "/" + SyntheticSeries::fileName(prefix + "I0", i, count, e);
        if (!w.writeConstant(n0, Size, Size, 30000))
            return false;
        i0 << n0;
    }
    return true;
}

// Count images of a disc on an empty background, the one at index moved
// displaced by (mx, my) (-1 for none).
bool writeSeries(const QString &dir, const QString &prefix, int moved, int mx, int my, QStringList &i1,
                 QStringList &i0)
{
    const Disc disc;
    const Disc away = disc.movedBy(mx, my);
    return writeImages(
        dir, prefix, Count, [&](int i, int x, int y) { return i == moved ? away(x, y) : disc(x, y); }, i1, i0);
}

// A sample that fills the frame: a flat matrix with grains of several sizes
// and contrasts, as a user would align it.
double grains(double x, double y)
{
    struct Grain {
        double cx, cy, r, step;
    };
    static const Grain g[] = {{20, 22, 7, 9000}, {44, 17, 5, 6000}, {29, 44, 9, -5000}, {50, 46, 4, 12000}};
    double v = 12000;
    for (const Grain &k : g)
        if ((x - k.cx) * (x - k.cx) + (y - k.cy) * (y - k.cy) <= k.r * k.r)
            v += k.step;
    return v;
}

// Shows image n of the I1 series through the selector, as the user does.
void selectI1(Body &b, int n)
{
    b.ui.SelectI1Files->ui->Selected->setCurrentIndex(n);
}

// The stored pixel (u, v) of a 16-bit image, 0 outside it.
double storedPixel(const TiffData &img, qint64 u, qint64 v)
{
    if (u < 0 || v < 0 || u >= qint64(img.width) || v >= qint64(img.height))
        return 0;
    return static_cast<const quint16 *>(img.storedRow(size_t(v)))[u];
}

// Where the picture the display shows differs from the stored pixels of img
// moved by its shift, rendered through the main colour bar; empty when it
// does not.
QString pictureMismatch(Body &b, const TiffData &img)
{
    if (b.ui.dispA->data != &img)
        return "the display shows another image";
    const QImage pic = b.ui.dispA->viewWindowImage();
    if (pic.size() != QSize(int(img.width), int(img.height)) || pic.format() != QImage::Format_Grayscale8)
        return "the display shows no picture of the image's size";
    const double range = img.maxValue - img.minValue;
    for (int y = 0; y < pic.height(); y++)
        for (int x = 0; x < pic.width(); x++) {
            unsigned char colour[3] = {}; // room for any format's bytes
            mainColorBar->colorAt((storedPixel(img, x - img.xShift, y - img.yShift) - img.minValue) / range, colour);
            const unsigned char want = colour[0];
            if (pic.constScanLine(y)[x] != want)
                return QString("pixel (%1, %2) of an image shifted by (%3, %4) shows %5, not %6")
                    .arg(x)
                    .arg(y)
                    .arg(img.xShift)
                    .arg(img.yShift)
                    .arg(pic.constScanLine(y)[x])
                    .arg(want);
        }
    return QString();
}

QVector<QPoint> shiftsOf(const Body &b)
{
    QVector<QPoint> s;
    for (const TiffData *img : b.i1Images)
        s << QPoint(img->xShift, img->yShift);
    return s;
}

} // namespace

class TstBodyAlignment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void panelWiring();
    void alignDisplacedDisc();
    void i0ViewAndRevisits();
    void shiftOnlyIntoTheTakenImage();
    void clearingForgetsTheImage();
    void seriesWithFeaturesAligned();
    void shiftedImageShown_data();
    void shiftedImageShown();

private:
    // A main window with the "moved" series loaded, image 0 as reference.
    void loadMoved(Body &b);

    QTemporaryDir dir;
    QStringList plainI1, plainI0, movedI1, movedI0, sampleI1, sampleI0;
};

void TstBodyAlignment::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    QVERIFY(writeSeries(dir.path(), "plain", -1, 0, 0, plainI1, plainI0));
    QVERIFY(writeSeries(dir.path(), "moved", Displaced, -3, 2, movedI1, movedI0));
    // Twenty images of a sample that fills the frame; from image 10 on the
    // sample stands (+4, +3) further on.
    QVERIFY(writeImages(
        dir.path(), "sample", 20, [](int i, int x, int y) { return i < 10 ? grains(x, y) : grains(x - 4, y - 3); },
        sampleI1, sampleI0));
}

void TstBodyAlignment::loadMoved(Body &b)
{
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, movedI0, false));
    QVERIFY(loadSeries(b, movedI1, true));
    QCOMPARE(b.i1Images.size(), Count);
    selectI1(b, 0);
    QVERIFY(b.ui.dispA->data == b.i1Images.at(0));
}

void TstBodyAlignment::panelWiring()
{
    Body b;
    QVERIFY(b.ui.ShowImgProc->isEnabled());
    QVERIFY(!b.imgProc.parentWidget());
    QVERIFY(!b.imgProc.isVisible());
    QTest::mouseClick(b.ui.ShowImgProc, Qt::LeftButton);
    QVERIFY(b.imgProc.isVisible());
    b.imgProc.close();
    QTest::mouseClick(b.ui.ShowImgProc, Qt::LeftButton);
    QVERIFY(b.imgProc.isVisible());

    // Without images the panel asks and gets nothing.
    QTest::mouseClick(b.imgProc.ui.EdgeDetect, Qt::LeftButton);
    QVERIFY(!b.imgProc.source);
    QVERIFY(!b.imgProc.edgeImage);
    loadMoved(b);
    // Edge detection on: the image the display shows is taken.
    QVERIFY(b.imgProc.source == b.i1Images.at(0));
    selectI1(b, 2);
    QVERIFY(b.imgProc.source == b.i1Images.at(2));
    // Off: the panel keeps what it has.
    b.imgProc.ui.EdgeDetect->setChecked(false);
    selectI1(b, 4);
    QVERIFY(b.imgProc.source == b.i1Images.at(2));
    // On again: it asks for the current image.
    QTest::mouseClick(b.imgProc.ui.EdgeDetect, Qt::LeftButton);
    QVERIFY(b.imgProc.source == b.i1Images.at(4));
}

void TstBodyAlignment::alignDisplacedDisc()
{
    // The expected spectra: the series whose disc never moved.
    Body plain;
    QVERIFY(loadSeries(plain, plainI0, false));
    QVERIFY(loadSeries(plain, plainI1, true));
    const int cx = 32, cy = 32;
    const Spectrum want = plain.xafsSpectrumAt(cx, cy, 2, 2);
    QCOMPARE(want.count(), Count);

    Body b;
    loadMoved(b);
    const Spectrum before = b.xafsSpectrumAt(cx, cy, 2, 2);
    QVERIFY(before.yAt(Displaced) != want.yAt(Displaced));

    ImgProc &p = b.imgProc;
    p.ui.AAutoShift->setChecked(false);
    p.ui.ASetShift->setChecked(false);
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    QVERIFY(p.refImage);
    selectI1(b, Displaced);
    QVERIFY(p.source == b.i1Images.at(Displaced));
    QVERIFY(p.score < 0.5);
    QTest::mouseClick(p.ui.ShiftAuto, Qt::LeftButton);
    QCOMPARE(p.ui.ShiftX->text(), QString("3"));
    QCOMPARE(p.ui.ShiftY->text(), QString("-2"));
    QCOMPARE(p.score, 1.0);
    QCOMPARE(b.i1Images.at(Displaced)->xShift, 0); // not handed over yet
    QTest::mouseClick(p.ui.SetShift, Qt::LeftButton);
    QCOMPARE(shiftsOf(b), (QVector<QPoint>{{0, 0}, {0, 0}, {0, 0}, {3, -2}, {0, 0}, {0, 0}}));

    // The cursor spectrum at the disc's centre is that of the series whose
    // disc never moved.
    const Spectrum after = b.xafsSpectrumAt(cx, cy, 2, 2);
    QCOMPARE(after.count(), Count);
    for (int i = 0; i < Count; i++) {
        QCOMPARE(after.xAt(i), want.xAt(i));
        QCOMPARE(after.yAt(i), want.yAt(i));
    }
    // So is the raw spectrum, everywhere the shift brings no outside pixels in.
    for (int y = 4; y < Size - 4; y += 7)
        for (int x = 0; x < Size - 4; x += 5) {
            const Spectrum r = b.rawSpectrumAt(x, y, 1, 1);
            const Spectrum w = plain.rawSpectrumAt(x, y, 1, 1);
            QCOMPARE(r.yAt(Displaced), w.yAt(Displaced));
        }
    // "Clear All Shifts" brings the displaced image back.
    QTest::mouseClick(p.ui.ClearAllShifts, Qt::LeftButton);
    QCOMPARE(shiftsOf(b), QVector<QPoint>(Count, QPoint(0, 0)));
    QCOMPARE(b.xafsSpectrumAt(cx, cy, 2, 2).yAt(Displaced), before.yAt(Displaced));
}

void TstBodyAlignment::i0ViewAndRevisits()
{
    // With both automatic boxes on (the default) every image shown is
    // searched and its shift handed over.
    Body b;
    loadMoved(b);
    ImgProc &p = b.imgProc;
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    for (int i = 1; i < Count; i++)
        selectI1(b, i);
    const QVector<QPoint> aligned{{0, 0}, {0, 0}, {0, 0}, {3, -2}, {0, 0}, {0, 0}};
    QCOMPARE(shiftsOf(b), aligned);

    // Back to the displaced image: it keeps its shift.
    selectI1(b, Displaced);
    QCOMPARE(p.ui.ShiftX->text(), QString("3"));
    QCOMPARE(shiftsOf(b), aligned);

    // The I0 view: the panel is not given I0 images, and switching back and
    // forth changes no I1 shift.
    TiffData *taken = p.source;
    QTest::mouseClick(b.ui.ShowI0, Qt::LeftButton);
    QVERIFY(p.source == taken);
    b.seekImage(1);
    QVERIFY(b.ui.dispA->data == b.i0Images.at(1));
    QVERIFY(p.source == taken);
    QCOMPARE(shiftsOf(b), aligned);
    QTest::mouseClick(b.ui.ShowData, Qt::LeftButton);
    QVERIFY(p.source == b.i1Images.at(Displaced));
    QCOMPARE(shiftsOf(b), aligned);
    for (int round = 0; round < 3; round++) {
        QTest::mouseClick(b.ui.ShowI0, Qt::LeftButton);
        QTest::mouseClick(b.ui.ShowData, Qt::LeftButton);
    }
    QCOMPARE(shiftsOf(b), aligned);
    // A shift set while I0 is shown lands in the I1 image the panel took.
    QTest::mouseClick(b.ui.ShowI0, Qt::LeftButton);
    p.ui.ShiftX->setText("4");
    QTest::mouseClick(p.ui.SetShift, Qt::LeftButton);
    QCOMPARE(b.i1Images.at(Displaced)->xShift, 4);
    for (const TiffData *img : b.i0Images)
        QCOMPARE(QPoint(img->xShift, img->yShift), QPoint(0, 0));
}

void TstBodyAlignment::shiftOnlyIntoTheTakenImage()
{
    Body b;
    loadMoved(b);
    ImgProc &p = b.imgProc;
    p.ui.AAutoShift->setChecked(false);
    p.ui.ASetShift->setChecked(false);
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    selectI1(b, 2);
    QVERIFY(p.source == b.i1Images.at(2));
    // Without "Show Latest" the selector moves on, the display and the
    // panel stay: the shift is not put into the image the panel never took.
    b.ui.SelectI1Files->ui->ShowLatest->setChecked(false);
    QTest::mouseClick(b.ui.Next, Qt::LeftButton);
    QCOMPARE(b.ui.SelectI1Files->ui->Selected->currentIndex(), 3);
    QVERIFY(p.source == b.i1Images.at(2));
    p.ui.ShiftX->setText("5");
    p.ui.ShiftY->setText("1");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("not set"));
    QTest::mouseClick(p.ui.SetShift, Qt::LeftButton);
    QCOMPARE(shiftsOf(b), QVector<QPoint>(Count, QPoint(0, 0)));
    // Back on the image the panel took, it is stored.
    QTest::mouseClick(b.ui.Prev, Qt::LeftButton);
    QTest::mouseClick(p.ui.SetShift, Qt::LeftButton);
    QCOMPARE(b.i1Images.at(2)->xShift, 5);
    QCOMPARE(b.i1Images.at(2)->yShift, 1);
    // A shift far beyond the image reads zeros, never outside it.
    p.ui.ShiftX->setText("2147483647");
    QTest::mouseClick(p.ui.SetShift, Qt::LeftButton);
    QCOMPARE(b.i1Images.at(2)->pixelAt(10, 10), 0.0);
    QCOMPARE(b.i1Images.at(2)->boxSum(32, 32, 3, 3), 0.0);
    b.showXafsSpectrum(32, 32);
}

void TstBodyAlignment::clearingForgetsTheImage()
{
    Body b;
    loadMoved(b);
    ImgProc &p = b.imgProc;
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QVERIFY(p.source);
    // Even with edge detection off the panel lets go of the images that the
    // main window deletes.
    p.ui.EdgeDetect->setChecked(false);
    emit b.ui.SelectI1Files->clear();
    QVERIFY(b.i1Images.isEmpty());
    QVERIFY(!p.source);
    QCOMPARE(p.imgWidth, 0);
    // Nothing to store the shift in.
    QTest::mouseClick(p.ui.SetShift, Qt::LeftButton);
    // The panel still works on what it computed; the next series is taken.
    QVERIFY(p.binImage);
    QVERIFY(loadSeries(b, plainI1, true));
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QVERIFY(p.source == b.i1Images.last());
}

void TstBodyAlignment::seriesWithFeaturesAligned()
{
    // The sample fills the frame, so every edge image has the same ring of
    // edges along its frame (the step to the zero outside): the search
    // must follow the sample, not the frames. With both automatic boxes on
    // (the default) each image shown is searched and its shift handed over.
    Body b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, sampleI0, false));
    QVERIFY(loadSeries(b, sampleI1, true));
    QCOMPARE(b.i1Images.size(), 20);
    selectI1(b, 0);
    ImgProc &p = b.imgProc;
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    for (int i = 1; i < 20; i++)
        selectI1(b, i);
    QVector<QPoint> want(20, QPoint(0, 0));
    for (int i = 10; i < 20; i++)
        want[i] = QPoint(-4, -3);
    QCOMPARE(shiftsOf(b), want);
    QCOMPARE(p.score, 1.0);

    // "Auto Shift" from (0, 0) on a moved image finds the same shift.
    p.ui.AAutoShift->setChecked(false);
    p.ui.ASetShift->setChecked(false);
    p.ui.ShiftX->setText("0");
    p.ui.ShiftY->setText("0");
    QTest::mouseClick(p.ui.ShiftAuto, Qt::LeftButton);
    QCOMPARE(QPoint(p.ui.ShiftX->text().toInt(), p.ui.ShiftY->text().toInt()), QPoint(-4, -3));
}

// The ways a shift reaches an I1 image, and what the user does around them.
enum class ShiftPath { SetShift, AutoSetShift, SetShiftWhileI0Shown, ClearAllShown, ClearAllBrowsedLater };
Q_DECLARE_METATYPE(ShiftPath)

void TstBodyAlignment::shiftedImageShown_data()
{
    QTest::addColumn<ShiftPath>("path");
    QTest::addColumn<QPoint>("shift"); // of the displaced image at the end
    QTest::newRow("Set Shift") << ShiftPath::SetShift << QPoint(3, -2);
    QTest::newRow("automatic search, A. Set Shift") << ShiftPath::AutoSetShift << QPoint(3, -2);
    QTest::newRow("Set All, Set Shift while I0 shown") << ShiftPath::SetShiftWhileI0Shown << QPoint(3, -2);
    QTest::newRow("Clear All Shifts on the shown image") << ShiftPath::ClearAllShown << QPoint(0, 0);
    QTest::newRow("Clear All Shifts, browsed to later") << ShiftPath::ClearAllBrowsedLater << QPoint(0, 0);
}

void TstBodyAlignment::shiftedImageShown()
{
    // The value read at a position is the value shown there: whichever way
    // a shift changes, the picture of the image is the stored pixels moved
    // by the shift, on the image shown at once and on every image browsed
    // to later.
    QFETCH(ShiftPath, path);
    QFETCH(QPoint, shift);
    Body b;
    loadMoved(b);
    ImgProc &p = b.imgProc;
    TiffData *displaced = b.i1Images.at(Displaced);
    const bool automatic = path == ShiftPath::AutoSetShift;
    p.ui.AAutoShift->setChecked(automatic);
    p.ui.ASetShift->setChecked(automatic);
    if (path == ShiftPath::SetShiftWhileI0Shown)
        QTest::mouseClick(b.ui.CBarAll, Qt::LeftButton); // every I1 image gets its picture
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    QVERIFY(p.refImage);
    if (automatic) {
        for (int i = 1; i < Count; i++)
            selectI1(b, i);
    } else {
        selectI1(b, Displaced);
        QVERIFY(p.source == displaced);
        QTest::mouseClick(p.ui.ShiftAuto, Qt::LeftButton);
        if (path == ShiftPath::SetShiftWhileI0Shown) {
            QTest::mouseClick(b.ui.ShowI0, Qt::LeftButton);
            QVERIFY(b.i0Images.contains(b.ui.dispA->data));
        }
        QTest::mouseClick(p.ui.SetShift, Qt::LeftButton);
    }
    QCOMPARE(QPoint(displaced->xShift, displaced->yShift), QPoint(3, -2));
    if (path == ShiftPath::SetShiftWhileI0Shown)
        QTest::mouseClick(b.ui.ShowData, Qt::LeftButton);
    if (path == ShiftPath::ClearAllShown || path == ShiftPath::ClearAllBrowsedLater) {
        // "Set All" renders the shifted image as it stands; then the shifts go.
        QTest::mouseClick(b.ui.CBarAll, Qt::LeftButton);
        QCOMPARE(pictureMismatch(b, *displaced), QString());
        if (path == ShiftPath::ClearAllBrowsedLater)
            selectI1(b, 0);
        QTest::mouseClick(p.ui.ClearAllShifts, Qt::LeftButton);
    }
    QCOMPARE(QPoint(displaced->xShift, displaced->yShift), shift);

    if (path == ShiftPath::SetShift) {
        savePicture(b.grab().toImage(), "body-shifted-image.png");
        savePicture(p.grab().toImage(), "imgproc-after-set-shift.png");
    }
    // The image on view, as it is now.
    TiffData *shown = b.ui.dispA->data;
    QVERIFY(b.i1Images.contains(shown));
    QCOMPARE(pictureMismatch(b, *shown), QString());
    // Every image browsed to, with the panel no longer searching.
    p.ui.EdgeDetect->setChecked(false);
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < Count; i++) {
            selectI1(b, i);
            const QString wrong = pictureMismatch(b, *b.i1Images.at(i));
            QVERIFY2(wrong.isEmpty(), qPrintable(QString("image %1: %2").arg(i).arg(wrong)));
        }
        // "Set All" keeps the shifts in the pictures.
        QTest::mouseClick(b.ui.CBarAll, Qt::LeftButton);
    }
    QVector<QPoint> want(Count, QPoint(0, 0));
    want[Displaced] = shift;
    QCOMPARE(shiftsOf(b), want);
}

QTEST_MAIN(TstBodyAlignment)
#include "tst_bodyalignment.moc"
