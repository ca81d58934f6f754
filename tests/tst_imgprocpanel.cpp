// The image alignment panel "Image Processor" driven with real events: its
// form, the threshold field and slider, the reference and the comparison
// overlay, the shift buttons and the automatic search.
#include <QtTest>
#include <QSignalSpy>
#include <QTranslator>

#include <climits>
#include <cstring>
#include <memory>

#include "AlignmentImages.h"
#include "ColorBar.h"
#include "ColorTables.h"
#include "DrawingTestUtil.h"
#include "ImageAlignment.h"
#include "ImgProc.h"
#include "ImgProcTestUtil.h"
#include "InitGlobals.h"
#include "KeyInput.h"
#include "PanelCheck.h"
#include "ProcDispA.h"
#include "TiffData.h"

using AlignmentImages::Disc;

namespace {

QString numberText(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

class TstImgProcPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void formDefaults();
    void edgeDetectOffKeepsPicture();
    void edgeDetectTakesImage();
    void sliderAndThresholdText();
    void typedThresholdKept_data();
    void typedThresholdKept();
    void shownBeforeReference_data();
    void shownBeforeReference();
    void setRefAndCompare();
    void arrowsMoveOverlay();
    void scoreTextAndSetShift();
    void autoShiftButtons();
    void plainViewColours();
    void noImageTaken();
    void look_data();
    void look();
};

void TstImgProcPanel::initTestCase()
{
    initGlobals();
}

void TstImgProcPanel::formDefaults()
{
    ImgProc p;
    QCOMPARE(p.objectName(), QString("ImgProc"));
    QCOMPARE(p.windowTitle(), QString("Image Processor"));
    QCOMPARE(p.size(), QSize(807, 781));
    QVERIFY(!p.parentWidget());
    QVERIFY(!p.ui.EdgeDetect->isChecked());
    QVERIFY(p.ui.BinaryImage->isChecked());
    QVERIFY(p.ui.Compare->isChecked());
    QVERIFY(p.ui.AAutoShift->isChecked());
    QVERIFY(p.ui.ASetShift->isChecked());
    QCOMPARE(p.ui.BinThV->text(), QString("0"));
    QCOMPARE(p.ui.MinEdgeV->text(), QString("0"));
    QCOMPARE(p.ui.MaxEdgeV->text(), QString("1"));
    QCOMPARE(p.ui.NormScolarP->text(), QString("0"));
    QCOMPARE(p.ui.ShiftX->text(), QString("0"));
    QCOMPARE(p.ui.ShiftY->text(), QString("0"));
    for (QLineEdit *e : {p.ui.MinEdgeV, p.ui.MaxEdgeV, p.ui.NormScolarP}) {
        QVERIFY(e->isReadOnly());
        QCOMPARE(e->styleSheet(), QString("background-color: rgb(255, 255, 231);"));
    }
    for (QLineEdit *e : {p.ui.BinThV, p.ui.MinEdgeV, p.ui.MaxEdgeV, p.ui.NormScolarP, p.ui.ShiftX, p.ui.ShiftY})
        QVERIFY(e->alignment() & Qt::AlignRight);
    QCOMPARE(p.ui.ShiftX->maximumWidth(), 60);
    QCOMPARE(p.ui.NormScolarP->maximumWidth(), 80);
    // The three push buttons take the width of their texts (see look()).
    for (QPushButton *b : {p.ui.SetRef, p.ui.ShiftAuto, p.ui.SetShift})
        QCOMPARE(b->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(p.ui.CBar->maximumWidth(), 25);
    QCOMPARE(p.ui.BinThVSlider->minimum(), 0);
    QCOMPARE(p.ui.BinThVSlider->maximum(), 999);
    QCOMPARE(p.ui.BinThVSlider->pageStep(), 100);
    QCOMPARE(p.ui.BinThVSlider->value(), 100);
    QCOMPARE(p.ui.ShiftL->arrowType(), Qt::LeftArrow);
    QCOMPARE(p.ui.ShiftR->arrowType(), Qt::RightArrow);
    QCOMPARE(p.ui.ShiftU->arrowType(), Qt::UpArrow);
    QCOMPARE(p.ui.ShiftD->arrowType(), Qt::DownArrow);
    QCOMPARE(p.ui.CBar->format, 13);
    QCOMPARE(p.score, 0.0);
    QVERIFY(!p.picture && !p.source && !p.edgeImage && !p.binImage && !p.refImage);

    // Every toggle of the three check boxes asks for the current image.
    QSignalSpy asks(&p, &ImgProc::askGiveData);
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QTest::mouseClick(p.ui.BinaryImage, Qt::LeftButton);
    QTest::mouseClick(p.ui.Compare, Qt::LeftButton);
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QCOMPARE(asks.count(), 4);
    QSignalSpy clears(&p, &ImgProc::askClearAllShifts);
    QTest::mouseClick(p.ui.ClearAllShifts, Qt::LeftButton);
    QCOMPARE(clears.count(), 1);
}

void TstImgProcPanel::edgeDetectOffKeepsPicture()
{
    std::unique_ptr<TiffData> a(AlignmentImages::stored(20, 8, [](int i, int) { return i >= 10 ? 100.0 : 0.0; }));
    std::unique_ptr<TiffData> b(AlignmentImages::stored(30, 5, [](int, int) { return 7.0; }));
    ImgProc p;
    p.ui.Compare->setChecked(false);
    takeImage(p, a.get());
    QVERIFY(p.picture);
    const QImage before = *p.picture;
    QImage *shown = p.picture.get();
    p.ui.EdgeDetect->setChecked(false);
    p.setImage(b.get());
    QVERIFY(p.picture.get() == shown);
    QCOMPARE(*p.picture, before);
    QVERIFY(p.source == a.get());
    QCOMPARE(p.imgWidth, 20);
}

void TstImgProcPanel::edgeDetectTakesImage()
{
    // Checking "Edge Detect" asks for the image; the answer is edge-detected,
    // binarised and drawn.
    std::unique_ptr<TiffData> img(AlignmentImages::stored(20, 8, [](int i, int) { return i >= 10 ? 100.0 : 0.0; }));
    ImgProc p;
    p.ui.Compare->setChecked(false);
    connect(&p, &ImgProc::askGiveData, &p, [&] { p.setImage(img.get()); });
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QVERIFY(p.source == img.get());
    QVERIFY(p.edgeImage && p.binImage && p.picture);
    QCOMPARE(p.ui.MinEdgeV->text(), QString("0"));
    QCOMPARE(p.ui.MaxEdgeV->text(), QString("300"));
    QCOMPARE(p.ui.BinThV->text(), QString("30"));
    QCOMPARE(p.binImage->at(9, 4), 1.0);
    QCOMPARE(p.binImage->at(4, 4), 0.0);
    QCOMPARE(p.picture->size(), QSize(20, 8));
    QVERIFY(p.ui.DispA->picture == p.picture.get());
}

void TstImgProcPanel::sliderAndThresholdText()
{
    ImgProc p;
    p.ui.MinEdgeV->setText("0");
    p.ui.MaxEdgeV->setText("500");
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    // A drag of the slider: the threshold follows the slider's position.
    QSlider *s = p.ui.BinThVSlider;
    s->setSliderDown(true);
    s->setSliderPosition(250);
    s->setSliderDown(false);
    QCOMPARE(p.ui.BinThV->text(), QString("125"));
    // Typing a threshold moves the slider, without a sliderMoved of its own.
    QSignalSpy moved(s, &QSlider::sliderMoved);
    typeInto(p.ui.BinThV, "400");
    QCOMPARE(s->value(), 800);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(p.ui.BinThV->text(), QString("400"));
    // Held to 0..999; equal minimum and maximum put it at 0.
    typeInto(p.ui.BinThV, "1e300");
    QCOMPARE(s->value(), 999);
    typeInto(p.ui.BinThV, "-7");
    QCOMPARE(s->value(), 0);
    typeInto(p.ui.BinThV, "499.9");
    QCOMPARE(s->value(), 999);
    p.ui.MaxEdgeV->setText("0");
    typeInto(p.ui.BinThV, "3");
    QCOMPARE(s->value(), 0);
    // The keyboard moves the slider too (value and position agree).
    p.ui.MaxEdgeV->setText("2000");
    s->setValue(10);
    p.newBinThV();
    QCOMPARE(p.ui.BinThV->text(), QString("20"));
}

namespace {

// Edge values spread densely over a wide range: a bowl of float pixels whose
// gradients take many values around 12000, and steps of some 10^5 to the
// zero outside along the frame.
TiffData *bowl()
{
    return AlignmentImages::stored(
        64, 64, [](int x, int y) { return 20.0 * x * x + 13.0 * y * y + 7.0 * x * y; }, TiffData::Float32);
}

// Whether m holds 1 exactly where the edge image is above t.
bool binarisedAt(const ProcMatrix &m, const ProcMatrix &edges, double t)
{
    if (m.width != edges.width || m.height != edges.height)
        return false;
    for (int y = 0; y < m.height; y++)
        for (int x = 0; x < m.width; x++)
            if (m.at(x, y) != (edges.at(x, y) > t ? 1.0 : 0.0))
                return false;
    return true;
}

} // namespace

void TstImgProcPanel::typedThresholdKept_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("Binary") << "BinaryImage";
    QTest::newRow("Comp.") << "Compare";
    QTest::newRow("Edge Detect") << "EdgeDetect";
}

void TstImgProcPanel::typedThresholdKept()
{
    // A threshold typed by the user stays what was typed when a box is
    // ticked (each tick takes the image again); the slider follows it, and
    // "Set Ref." stores the binarised image the user saw.
    QFETCH(QString, box);
    std::unique_ptr<TiffData> img(bowl());
    ImgProc p;
    connect(&p, &ImgProc::askGiveData, &p, [&] { p.setImage(img.get()); });
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QVERIFY(p.edgeImage);
    typeInto(p.ui.BinThV, "12000");
    const double min = p.ui.MinEdgeV->text().toDouble();
    const double max = p.ui.MaxEdgeV->text().toDouble();
    const int step = int((12000 - min) / (max - min) * 1000);
    QCOMPARE(p.ui.BinThVSlider->value(), step);
    QVERIFY(binarisedAt(*p.binImage, *p.edgeImage, 12000));
    // The slider's step lies far enough from 12000 to binarise otherwise.
    QVERIFY(!binarisedAt(*p.binImage, *p.edgeImage, step / 1000.0 * (max - min) + min));

    QCheckBox *b = p.findChild<QCheckBox *>(box);
    QVERIFY(b);
    const bool was = b->isChecked();
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(b->isChecked(), was);
    QVERIFY(p.source == img.get());
    QCOMPARE(p.ui.BinThV->text(), QString("12000"));
    QCOMPARE(p.ui.BinThVSlider->value(), step);
    QVERIFY(binarisedAt(*p.binImage, *p.edgeImage, 12000));

    // The reference is the binarised image shown: it matches itself fully.
    p.ui.Compare->setChecked(true);
    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    QVERIFY(p.refImage);
    QVERIFY(binarisedAt(*p.refImage, *p.edgeImage, 12000));
    QCOMPARE(p.ui.ShiftX->text(), QString("0"));
    QCOMPARE(p.ui.ShiftY->text(), QString("0"));
    QCOMPARE(p.score, 1.0);
    QCOMPARE(p.ui.NormScolarP->text(), QString("1"));

    // Dragging the slider takes the threshold from it again, also for the
    // next image taken.
    QSlider *s = p.ui.BinThVSlider;
    s->setSliderDown(true);
    s->setSliderPosition(step + 100);
    s->setSliderDown(false);
    const QString fromSlider = numberText((step + 100) / 1000.0 * (max - min) + min);
    QCOMPARE(p.ui.BinThV->text(), fromSlider);
    QTest::mouseClick(p.ui.BinaryImage, Qt::LeftButton);
    QCOMPARE(p.ui.BinThV->text(), fromSlider);
}

void TstImgProcPanel::shownBeforeReference_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("edge image") << false;
    QTest::newRow("binarised edge image") << true;
}

void TstImgProcPanel::shownBeforeReference()
{
    // With "Comp." ticked (the default) and no reference yet, ticking "Edge
    // Detect" shows the edge image (binarised while "Binary" is ticked)
    // instead of a blank pane; once a reference is set, the comparison.
    QFETCH(bool, binary);
    std::unique_ptr<TiffData> img(bowl());
    ImgProc p;
    QVERIFY(p.ui.Compare->isChecked());
    p.ui.BinaryImage->setChecked(binary);
    connect(&p, &ImgProc::askGiveData, &p, [&] { p.setImage(img.get()); });
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QTest::ignoreMessage(QtDebugMsg, "no ref bin image");
    QTest::mouseClick(p.ui.EdgeDetect, Qt::LeftButton);
    QVERIFY(p.picture);
    QVERIFY(p.ui.DispA->picture == p.picture.get());
    QCOMPARE(p.picture->size(), QSize(64, 64));
    const ProcMatrix &m = binary ? *p.binImage : *p.edgeImage;
    QCOMPARE(p.ui.CBar->bottomValue, m.minValue);
    QCOMPARE(p.ui.CBar->topValue, m.maxValue);
    QSet<QRgb> colours;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const QRgb want = p.ui.CBar->color((m.at(x, y) - m.minValue) / (m.maxValue - m.minValue)).rgb();
            QVERIFY2(p.picture->pixel(x, y) == want, qPrintable(QString("(%1, %2)").arg(x).arg(y)));
            colours << want;
        }
    QVERIFY(colours.size() >= 2);
    // The pane as the user sees it is not blank.
    const QImage pane = p.ui.DispA->grab().toImage();
    QVERIFY(!inkBox(pane, qRgb(255, 255, 255)).isEmpty());

    typeInto(p.ui.BinThV, "12000");
    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    QCOMPARE(p.score, 1.0);
    QCOMPARE(p.picture->pixel(63, 63), qRgb(255, 255, 0)); // the frame's edge, in both
}

void TstImgProcPanel::setRefAndCompare()
{
    ImgProc p;
    // Without a binarised image "Set Ref." does nothing.
    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    QVERIFY(!p.refImage);

    const Disc disc;
    std::unique_ptr<TiffData> img(AlignmentImages::stored(64, 64, disc));
    p.ui.Compare->setChecked(false);
    takeImage(p, img.get());
    QVERIFY(p.picture);
    const QImage plain = *p.picture;
    // Comparison without a reference: the picture stays, one debug line.
    p.ui.Compare->blockSignals(true);
    p.ui.Compare->setChecked(true);
    p.ui.Compare->blockSignals(false);
    QTest::ignoreMessage(QtDebugMsg, "no ref bin image");
    p.drawOnImage();
    QCOMPARE(*p.picture, plain);

    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    QVERIFY(p.refImage);
    QVERIFY(p.refImage.get() != p.binImage.get());
    QCOMPARE(p.refImage->width, 64);
    QCOMPARE(p.refImage->minValue, p.binImage->minValue);
    QCOMPARE(p.refImage->maxValue, p.binImage->maxValue);
    QVERIFY(std::memcmp(p.refImage->data, p.binImage->data, sizeof(double) * 64 * 64) == 0);
    // The overlay of an image on itself: yellow rim, black elsewhere.
    QCOMPARE(p.score, 1.0);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const QRgb c = p.picture->pixel(x, y);
            const QRgb want = p.binImage->at(x, y) ? qRgb(255, 255, 0) : qRgb(0, 0, 0);
            QVERIFY2(c == want, qPrintable(QString("(%1, %2)").arg(x).arg(y)));
        }
    // The reference survives a new image.
    std::unique_ptr<TiffData> other(AlignmentImages::stored(64, 64, disc.movedBy(5, 0)));
    ProcMatrix *ref = p.refImage.get();
    p.setImage(other.get());
    QVERIFY(p.refImage.get() == ref);
}

void TstImgProcPanel::arrowsMoveOverlay()
{
    const Disc disc;
    std::unique_ptr<TiffData> img(AlignmentImages::stored(64, 64, disc));
    ImgProc p;
    p.ui.AAutoShift->setChecked(false);
    takeImage(p, img.get());
    p.setRefBin();
    QSignalSpy shifts(&p, &ImgProc::imgShift);
    QTest::mouseClick(p.ui.ShiftR, Qt::LeftButton);
    QTest::mouseClick(p.ui.ShiftR, Qt::LeftButton);
    QCOMPARE(p.ui.ShiftX->text(), QString("2"));
    QCOMPARE(p.ui.ShiftY->text(), QString("0"));
    QCOMPARE(shifts.count(), 0); // arrows only move the overlay
    // The current image moved two pixels right over the reference.
    const ProcMatrix &b = *p.binImage;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            QRgb want;
            if (x < 2)
                want = qRgb(0, 0, 255);
            else
                want = qRgb(b.at(x, y) ? 255 : 0, b.at(x - 2, y) ? 255 : 0, 0);
            QVERIFY2(p.picture->pixel(x, y) == want, qPrintable(QString("(%1, %2)").arg(x).arg(y)));
        }
    QVERIFY(p.score < 1);
    QCOMPARE(p.score, p.matchScore());
    QTest::mouseClick(p.ui.ShiftU, Qt::LeftButton);
    QTest::mouseClick(p.ui.ShiftL, Qt::LeftButton);
    QCOMPARE(p.ui.ShiftX->text(), QString("1"));
    QCOMPARE(p.ui.ShiftY->text(), QString("-1"));
    QTest::mouseClick(p.ui.ShiftD, Qt::LeftButton);
    QCOMPARE(p.ui.ShiftY->text(), QString("0"));
    // Rows moved out at the bottom are blue.
    typeInto(p.ui.ShiftY, "-3");
    QCOMPARE(p.picture->pixel(30, 62), qRgb(0, 0, 255));
    QCOMPARE(p.picture->pixel(0, 62), qRgb(0, 0, 255));
    // The arrows stop at the end of the int range.
    p.ui.ShiftX->setText(QString::number(INT_MAX));
    QTest::mouseClick(p.ui.ShiftR, Qt::LeftButton);
    QCOMPARE(p.ui.ShiftX->text(), QString::number(INT_MAX));
    QCOMPARE(p.score, 0.0);
}

void TstImgProcPanel::scoreTextAndSetShift()
{
    // 40 common pixels, one more in the reference: 40 / sqrt(40 * 41).
    ImgProc p;
    p.imgWidth = 10;
    p.imgHeight = 10;
    p.binImage = matrixOf(10, 10, [](int x, int y) { return y * 10 + x < 40 ? 1.0 : 0.0; });
    p.refImage = matrixOf(10, 10, [](int x, int y) { return y * 10 + x < 41 ? 1.0 : 0.0; });
    p.ui.AAutoShift->setChecked(false);
    p.drawOnImage();
    QCOMPARE(p.score, 40 / std::sqrt(40.0 * 41.0));
    QCOMPARE(p.ui.NormScolarP->text(), QString("0.9877")); // 0.987730 cut to six characters

    QSignalSpy shifts(&p, &ImgProc::imgShift);
    typeInto(p.ui.ShiftX, "3");
    typeInto(p.ui.ShiftY, "-2");
    QTest::mouseClick(p.ui.SetShift, Qt::LeftButton);
    QCOMPARE(shifts.count(), 1);
    QCOMPARE(shifts.at(0).at(0).toInt(), 3);
    QCOMPARE(shifts.at(0).at(1).toInt(), -2);
    // Text that is no number is shift 0.
    typeInto(p.ui.ShiftX, "x");
    QTest::mouseClick(p.ui.SetShift, Qt::LeftButton);
    QCOMPARE(shifts.at(1).at(0).toInt(), 0);
}

void TstImgProcPanel::autoShiftButtons()
{
    // With both automatic boxes on (the default), every comparison drawing
    // searches first and hands the shift over.
    const Disc disc;
    std::unique_ptr<TiffData> ref(AlignmentImages::stored(64, 64, disc));
    std::unique_ptr<TiffData> moved(AlignmentImages::stored(64, 64, disc.movedBy(2, 1)));
    ImgProc p;
    takeImage(p, ref.get());
    QSignalSpy shifts(&p, &ImgProc::imgShift);
    p.setRefBin();
    QCOMPARE(p.ui.ShiftX->text(), QString("0"));
    QCOMPARE(p.ui.ShiftY->text(), QString("0"));
    QVERIFY(shifts.count() >= 1);
    shifts.clear();
    p.setImage(moved.get());
    QCOMPARE(p.ui.ShiftX->text(), QString("-2"));
    QCOMPARE(p.ui.ShiftY->text(), QString("-1"));
    QCOMPARE(p.score, 1.0);
    QVERIFY(!shifts.isEmpty());
    QCOMPARE(shifts.last().at(0).toInt(), -2);
    QCOMPARE(shifts.last().at(1).toInt(), -1);

    // "A. A. Shift" toggled on redraws (and so searches) at once.
    p.ui.AAutoShift->setChecked(false);
    typeInto(p.ui.ShiftX, "0");
    QVERIFY(p.score < 1);
    p.ui.AAutoShift->setChecked(true);
    QCOMPARE(p.ui.ShiftX->text(), QString("-2"));
}

void TstImgProcPanel::plainViewColours()
{
    // The edge image through the panel's heat-coloured bar.
    std::unique_ptr<TiffData> img(AlignmentImages::stored(20, 8, [](int i, int) { return i >= 10 ? 100.0 : 0.0; }));
    ImgProc p;
    p.ui.Compare->setChecked(false);
    p.ui.BinaryImage->setChecked(false);
    takeImage(p, img.get());
    QCOMPARE(p.ui.CBar->bottomValue, 0.0);
    QCOMPARE(p.ui.CBar->topValue, 300.0);
    auto heat = [](double t) {
        const unsigned char *c = heatColorOf(t);
        return qRgb(c[0], c[1], c[2]);
    };
    QCOMPARE(p.picture->pixel(9, 4), heat(1.0));            // 300: white
    QCOMPARE(p.picture->pixel(4, 4), heat(0.0));            // 0: black
    QCOMPARE(p.picture->pixel(19, 0), heat(200.0 / 300.0)); // 200
    QCOMPARE(p.ui.CBar->color(1.0).rgb(), heat(1.0));

    // The binarised view: 0 black, 1 white; its bar runs 0 .. 1.
    p.ui.BinaryImage->setChecked(true);
    p.drawOnImage();
    QCOMPARE(p.ui.CBar->topValue, 1.0);
    QCOMPARE(p.picture->pixel(9, 4), heat(1.0));
    QCOMPARE(p.picture->pixel(4, 4), heat(0.0));

    // Moving the bar's upper threshold redraws through it.
    p.ui.CBar->upper = 0.5;
    p.ui.BinaryImage->setChecked(false);
    emit p.ui.CBar->cBarUpdating();
    QCOMPARE(p.picture->pixel(19, 0), heat(1.0));
    QCOMPARE(p.picture->pixel(16, 0), heat(1.0));
    QCOMPARE(p.picture->pixel(0, 0), heat(0.0));
}

void TstImgProcPanel::noImageTaken()
{
    // With no image: the texts follow the slider, binarisation does nothing,
    // the drawing redraws from what exists.
    std::unique_ptr<TiffData> img(AlignmentImages::stored(20, 8, [](int i, int) { return i >= 10 ? 100.0 : 0.0; }));
    ImgProc p;
    p.ui.Compare->setChecked(false);
    takeImage(p, img.get());
    ProcMatrix *bin = p.binImage.get();
    p.setImage(nullptr);
    QVERIFY(!p.source);
    QCOMPARE(p.imgWidth, 0);
    QVERIFY(p.binImage.get() == bin);
    p.ui.BinThVSlider->setValue(500);
    p.newBinThV();
    QCOMPARE(p.ui.BinThV->text(), QString("150"));
    QVERIFY(p.binImage.get() == bin);
    QVERIFY(p.picture);
    QCOMPARE(p.picture->size(), QSize(0, 0));

    // None is taken even with edge detection off: no pointer to an image the
    // main window deletes is kept.
    ImgProc q;
    takeImage(q, img.get());
    q.ui.EdgeDetect->setChecked(false);
    q.setImage(nullptr);
    QVERIFY(!q.source);
    q.edgeDetect(); // nothing to read
    QCOMPARE(q.edgeImage->width, 20);
}

void TstImgProcPanel::look_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

void TstImgProcPanel::look()
{
    QFETCH(bool, japanese);
    QTranslator tr;
    if (japanese) {
        QVERIFY(tr.load(":/Korvelin_ja_JP.qm"));
        QCoreApplication::installTranslator(&tr);
    }
    const Disc disc;
    std::unique_ptr<TiffData> ref(AlignmentImages::stored(64, 64, disc));
    std::unique_ptr<TiffData> moved(AlignmentImages::stored(64, 64, disc.movedBy(-3, 2)));
    {
        ImgProc p;
        if (japanese) {
            QCOMPARE(p.windowTitle(), QString::fromUtf8("画像処理"));
            QCOMPARE(p.ui.EdgeDetect->text(), QString::fromUtf8("エッジ検出"));
        } else {
            QCOMPARE(p.ui.SetShift->text(), QString("Set Shift"));
        }
        p.ui.AAutoShift->setChecked(false);
        takeImage(p, ref.get());
        p.setRefBin();
        p.setImage(moved.get());
        QVERIFY(PanelCheck::showWhole(&p, QSize(807, 781)));
        const QImage shot = p.grab().toImage();
        savePicture(shot, QString("imgproc-overlay-%1.png").arg(japanese ? "ja" : "en"));
        QCOMPARE(PanelCheck::clippedChildren(&p).join(","), QString());
        // The number fields show their whole texts: thresholds and edge
        // values of eight characters, scores of six, shifts of five.
        p.ui.BinThV->setText("-6157.55");
        p.ui.MinEdgeV->setText("1.5e+06");
        p.ui.MaxEdgeV->setText("61575.5");
        p.ui.NormScolarP->setText("0.9876");
        p.ui.ShiftX->setText("-2048");
        p.ui.ShiftY->setText("-2048");
        for (QLineEdit *e : {p.ui.BinThV, p.ui.MinEdgeV, p.ui.MaxEdgeV, p.ui.NormScolarP, p.ui.ShiftX, p.ui.ShiftY})
            QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) + 8 <= e->width(), qPrintable(e->objectName()));
        // The overlay fills the display: red, green and yellow all show.
        const QImage disp = p.ui.DispA->grab().toImage();
        QVERIFY(!colourBox(disp, QColor(255, 0, 0)).isEmpty());
        QVERIFY(!colourBox(disp, QColor(0, 255, 0)).isEmpty());
        QVERIFY(!colourBox(disp, QColor(255, 255, 0)).isEmpty());
        QVERIFY(p.ui.DispA->width() > 500 && p.ui.DispA->height() > 500);
        QVERIFY(p.ui.BinThVSlider->width() >= 80);
        QCOMPARE(p.width(), 807);

        p.ui.Compare->setChecked(false);
        p.drawOnImage();
        savePicture(p.grab().toImage(), QString("imgproc-binary-%1.png").arg(japanese ? "ja" : "en"));
    }
    if (japanese)
        QCoreApplication::removeTranslator(&tr);
}

QTEST_MAIN(TstImgProcPanel)
#include "tst_imgprocpanel.moc"
