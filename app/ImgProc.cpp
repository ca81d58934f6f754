#include "ImgProc.h"

#include <QDebug>
#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>

#include "ColorBar.h"
#include "ColorTables.h"
#include "ProcDispA.h"
#include "ScreenFit.h"
#include "TiffData.h"

namespace {

QString numberText(double v)
{
    return QString::number(v, 'g', 6);
}

double numberOf(const QLineEdit *e)
{
    return e->text().toDouble();
}

// A colour channel of 255 * v, held to 0..255.
int channelOf(double v)
{
    const double c = 255 * v;
    if (!(c > 0))
        return 0;
    return c >= 255 ? 255 : int(c);
}

} // namespace

ImgProc::ImgProc(QWidget *parent)
    : QFrame(parent)
{
    ui.setupUi(this);
    ScreenFit::install(this);
    score = numberOf(ui.NormScolarP);
    ui.CBar->format = rgbImageFormat;
    ui.CBar->paintCBar();

    connect(ui.CBar, &ColorBar::cBarUpdating, this, &ImgProc::drawOnImage);
    connect(ui.BinThVSlider, &QSlider::sliderMoved, this, &ImgProc::movedBinThVSlider);
    connect(ui.BinThV, &QLineEdit::editingFinished, this, &ImgProc::setBinThV);
    connect(ui.SetRef, &QPushButton::clicked, this, &ImgProc::setRefBin);
    connect(ui.EdgeDetect, &QCheckBox::toggled, this, &ImgProc::toggledEdgeDetect);
    connect(ui.BinaryImage, &QCheckBox::toggled, this, &ImgProc::toggledEdgeDetect);
    connect(ui.Compare, &QCheckBox::toggled, this, &ImgProc::toggledEdgeDetect);
    connect(ui.ShiftX, &QLineEdit::editingFinished, this, &ImgProc::drawOnImage);
    connect(ui.ShiftY, &QLineEdit::editingFinished, this, &ImgProc::drawOnImage);
    for (QToolButton *b : {ui.ShiftU, ui.ShiftD, ui.ShiftL, ui.ShiftR})
        connect(b, &QToolButton::clicked, this, &ImgProc::shiftBinImg);
    connect(ui.ShiftAuto, &QPushButton::clicked, this, &ImgProc::autoShiftBinImg);
    connect(ui.AAutoShift, &QCheckBox::toggled, this, &ImgProc::drawOnImage);
    connect(this, &ImgProc::updateImg, this, &ImgProc::drawOnImage);
    connect(ui.SetShift, &QPushButton::clicked, this, &ImgProc::setShift);
    connect(ui.ClearAllShifts, &QPushButton::clicked, this, &ImgProc::clearAllShifts);
}

ImgProc::~ImgProc()
{
    // The QWidget destructor hides the window, and a field that has the
    // focus then reports editingFinished: no slot of this half-destroyed
    // panel may run on it.
    for (QLineEdit *e : {ui.BinThV, ui.ShiftX, ui.ShiftY})
        disconnect(e, nullptr, this, nullptr);
    ui.DispA->setImage(nullptr);
}

void ImgProc::setImage(TiffData *t)
{
    if (!t) {
        // Taken even while edge detection is off: the main window gives none
        // right before it deletes its images. The matrices stay.
        source = nullptr;
        imgWidth = imgHeight = 0;
        return;
    }
    if (!ui.EdgeDetect->isChecked())
        return;
    source = t;
    imgWidth = int(t->width);
    imgHeight = int(t->height);
    edgeDetect();
    if (ui.BinaryImage->isChecked())
        binarize();
    drawOnImage();
}

void ImgProc::thresholdFromSlider()
{
    // The position is the slider's value except during a drag, when the
    // value follows only after sliderMoved.
    const double v = ui.BinThVSlider->sliderPosition();
    const double min = numberOf(ui.MinEdgeV);
    const double max = numberOf(ui.MaxEdgeV);
    ui.BinThV->setText(numberText(v / 1000 * (max - min) + min));
}

void ImgProc::movedBinThVSlider(int)
{
    thresholdFromSlider();
    binarize();
    drawOnImage();
}

void ImgProc::newBinThV()
{
    movedBinThVSlider(ui.BinThVSlider->sliderPosition());
}

void ImgProc::sliderFromThreshold()
{
    const double t = numberOf(ui.BinThV);
    const double min = numberOf(ui.MinEdgeV);
    const double max = numberOf(ui.MaxEdgeV);
    int v = 0;
    if (max != min) {
        const double f = std::trunc((t - min) / (max - min) * 1000);
        // Held to the slider's range before the conversion (NaN gives 0).
        v = f >= 999 ? 999 : (f > 0 ? int(f) : 0);
    }
    ui.BinThVSlider->setValue(v);
}

void ImgProc::setBinThV()
{
    sliderFromThreshold();
    binarize();
    drawOnImage();
}

void ImgProc::setRefBin()
{
    if (!binImage)
        return;
    refImage.reset();
    refImage = shownBinImage();
    if (!refImage)
        qDebug("not enough memory for the reference image");
    drawOnImage();
}

std::unique_ptr<ProcMatrix> ImgProc::shownBinImage() const
{
    // Without a shift the image shows its stored pixels: the binarised
    // image is the one shown.
    if (!source || (source->xShift == 0 && source->yShift == 0) || !edgeImage)
        return ProcMatrix::copyOf(*binImage);
    std::unique_ptr<ProcMatrix> edges = ProcMatrix::create(edgeImage->width, edgeImage->height);
    std::unique_ptr<ProcMatrix> shown = ProcMatrix::create(binImage->width, binImage->height);
    if (!edges || !shown)
        return nullptr;
    ImageAlignment::prewittEdges(*source, *edges, ImageAlignment::Pixels::AsShown);
    ImageAlignment::binarize(*edges, numberOf(ui.BinThV), *shown);
    return shown;
}

void ImgProc::toggledEdgeDetect(bool)
{
    emit askGiveData();
}

void ImgProc::edgeDetect()
{
    if (!source)
        return;
    edgeImage.reset();
    edgeImage = ProcMatrix::create(imgWidth, imgHeight);
    if (!edgeImage) {
        qDebug("not enough memory for a %d x %d edge image", imgWidth, imgHeight);
        return;
    }
    ImageAlignment::prewittEdges(*source, *edgeImage);
    ui.MinEdgeV->setText(numberText(edgeImage->minValue));
    ui.MaxEdgeV->setText(numberText(edgeImage->maxValue));
    // A threshold the user typed stays (the field keeps its modified mark
    // until the slider writes a value): the slider follows it within the
    // new edge range. Otherwise the threshold is the slider's step of it.
    if (ui.BinThV->isModified()) {
        sliderFromThreshold();
    } else {
        const double min = numberOf(ui.MinEdgeV);
        const double max = numberOf(ui.MaxEdgeV);
        const double v = ui.BinThVSlider->value();
        ui.BinThV->setText(numberText((max - min) * (v / 1000) + min));
    }
    binarize();
    drawOnImage();
}

void ImgProc::binarize()
{
    if (!source || !edgeImage)
        return;
    binImage.reset();
    binImage = ProcMatrix::create(imgWidth, imgHeight);
    if (!binImage) {
        qDebug("not enough memory for a %d x %d binary image", imgWidth, imgHeight);
        return;
    }
    ImageAlignment::binarize(*edgeImage, numberOf(ui.BinThV), *binImage);
}

double ImgProc::matchScore() const
{
    if (compareProblem())
        return 0;
    return ImageAlignment::matchSums(*binImage, *refImage, imgWidth, imgHeight, ui.ShiftX->text().toInt(),
                                     ui.ShiftY->text().toInt())
        .score();
}

const char *ImgProc::compareProblem() const
{
    if (!binImage)
        return "no bin image";
    if (!refImage)
        return "no ref bin image";
    if (binImage->width != refImage->width || binImage->height != refImage->height)
        return "size mis-match";
    return nullptr;
}

bool ImgProc::newPicture()
{
    std::unique_ptr<QImage> p(new QImage(imgWidth, imgHeight, QImage::Format_RGB888));
    if (p->isNull() && imgWidth > 0 && imgHeight > 0) {
        qDebug("not enough memory for a %d x %d picture", imgWidth, imgHeight);
        return false;
    }
    // The display drops the old picture before it is freed.
    ui.DispA->setImage(p.get());
    picture = std::move(p);
    return true;
}

void ImgProc::showPicture()
{
    ui.DispA->update();
    update();
}

void ImgProc::drawOnImage()
{
    if (ui.Compare->isChecked())
        drawComparison();
    else
        drawPlain();
}

void ImgProc::drawComparison()
{
    if (const char *why = compareProblem()) {
        qDebug("%s", why);
        // Until there is a reference, the image it would be made from is
        // shown (the edge image, binarised while "Binary" is ticked).
        if (binImage && !refImage)
            drawPlain();
        return;
    }
    if (ui.AAutoShift->isChecked())
        autoShiftBinImg0();
    if (!newPicture())
        return;
    const ProcMatrix &b = *binImage;
    const ProcMatrix &r = *refImage;
    const qint64 sx = ui.ShiftX->text().toInt();
    const qint64 sy = ui.ShiftY->text().toInt();
    // Picture pixel (x, y) shows reference (x, y) and current (x - sx, y - sy).
    const int w = std::min(imgWidth, r.width);
    const qint64 x0 = std::clamp<qint64>(sx, 0, w);
    const qint64 x1 = std::clamp<qint64>(sx + b.width, x0, w);
    for (int y = 0; y < imgHeight; y++) {
        uchar *line = picture->scanLine(y);
        const qint64 by = y - sy;
        const bool rowIn = by >= 0 && by < b.height && y < r.height;
        const int from = rowIn ? int(x0) : imgWidth;
        const int to = rowIn ? int(x1) : imgWidth;
        auto blue = [line](int a, int e) {
            for (int x = a; x < e; x++) {
                line[3 * x] = 0;
                line[3 * x + 1] = 0;
                line[3 * x + 2] = 255;
            }
        };
        blue(0, from);
        if (rowIn) {
            const double *bp = b.data + by * b.width;
            const double *rp = r.data + size_t(y) * r.width;
            for (int x = from; x < to; x++) {
                const double bv = bp[x - sx];
                const double rv = rp[x];
                line[3 * x] = uchar(channelOf(rv));
                line[3 * x + 1] = uchar(channelOf(bv));
                line[3 * x + 2] = 0;
            }
        }
        blue(to, imgWidth);
    }
    // The score counts what the search counts: the pictured pairs less the
    // ring of either image along its frame.
    score = matchScore();
    ui.NormScolarP->setText(numberText(score).left(6));
    showPicture();
}

void ImgProc::drawPlain()
{
    const ProcMatrix *m = ui.BinaryImage->isChecked() ? binImage.get() : edgeImage.get();
    if (!m)
        return;
    if (!newPicture())
        return;
    ColorBar *bar = ui.CBar;
    bar->bottomValue = m->minValue;
    bar->topValue = m->maxValue;
    bar->paintCBar();
    bar->update();
    const double min = m->minValue;
    const double k = 1 / (m->maxValue - m->minValue);
    for (int y = 0; y < imgHeight; y++) {
        uchar *out = picture->scanLine(y);
        for (int x = 0; x < imgWidth; x++) {
            if (m->contains(x, y)) {
                out = bar->colorAt((m->at(x, y) - min) * k, out);
            } else {
                out[0] = out[1] = out[2] = 0;
                out += 3;
            }
        }
    }
    showPicture();
}

void ImgProc::setShiftTexts(int sx, int sy)
{
    ui.ShiftX->setText(QString::number(sx));
    ui.ShiftY->setText(QString::number(sy));
}

void ImgProc::shiftBinImg()
{
    // One pixel in the arrow's direction, held to the int range.
    auto step = [](QLineEdit *e, int d) {
        const qint64 v = qint64(e->text().toInt()) + d;
        e->setText(QString::number(std::clamp<qint64>(v, INT_MIN, INT_MAX)));
    };
    QObject *s = sender();
    if (s == ui.ShiftU)
        step(ui.ShiftY, -1);
    else if (s == ui.ShiftD)
        step(ui.ShiftY, 1);
    else if (s == ui.ShiftR)
        step(ui.ShiftX, 1);
    else if (s == ui.ShiftL)
        step(ui.ShiftX, -1);
    drawOnImage();
}

void ImgProc::autoShiftBinImg()
{
    autoShiftBinImg0();
    drawOnImage();
}

void ImgProc::autoShiftBinImg0()
{
    if (const char *why = compareProblem()) {
        qDebug("%s", why);
        return;
    }
    // The walk starts from the score at the start shift of the images as
    // they are now, not from the score last shown, which may belong to the
    // previous image, threshold or reference: measured against that, the
    // search would often not move and hand over an unsearched shift.
    const int sx = ui.ShiftX->text().toInt();
    const int sy = ui.ShiftY->text().toInt();
    const double start = ImageAlignment::matchSums(*binImage, *refImage, imgWidth, imgHeight, sx, sy).score();
    const ImageAlignment::ShiftSearch s = ImageAlignment::searchShift(*binImage, *refImage, imgWidth, imgHeight, sx,
                                                                      sy, start, maxSearchSteps(imgWidth, imgHeight));
    if (s.stoppedAtLimit)
        qDebug("shift search stopped after %d steps at (%d, %d)", s.steps, s.sx, s.sy);
    setShiftTexts(s.sx, s.sy);
    if (ui.ASetShift->isChecked())
        setShift();
}

void ImgProc::setShift()
{
    emit imgShift(ui.ShiftX->text().toInt(), ui.ShiftY->text().toInt());
}

void ImgProc::clearAllShifts()
{
    emit askClearAllShifts();
}
