// The main window's cursor spectrum, the row and column profiles and the
// overlay drawn over the image display.
#include "Body.h"

#include <memory>
#include <new>

#include <QDebug>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "Analyzer.h"
#include "BodyUtil.h"
#include "ColorBar.h"
#include "ColorScale.h"
#include "CrossSView.h"
#include "ImgDispA.h"
#include "ScreenPixel.h"
#include "SelectDataFiles.h"
#include "ui_SelectDataFiles.h"
#include "Tavrix.h"
#include "TextUtil.h"
#include "TiffData.h"
#include "VectorState.h"

Spectrum Body::xafsSpectrumAt(int x, int y, int dx, int dy) const
{
    Spectrum s;
    spectraAt(x, y, dx, dy, &s, nullptr);
    return s;
}

QSize Body::i1ImageSize() const
{
    const TiffData *first = i1Images.isEmpty() ? nullptr : i1Images.first();
    return first ? QSize(int(first->width), int(first->height)) : QSize(0, 0);
}

bool Body::insideI1Images(int x, int y) const
{
    const QSize size = i1ImageSize();
    return x >= 0 && y >= 0 && x < size.width() && y < size.height();
}

Spectrum Body::rawSpectrumAt(int x, int y, int dx, int dy) const
{
    Spectrum s;
    // Bounded by the series' own size: the size shown (imageW x imageH)
    // follows a new series only when its load ends.
    if (!insideI1Images(x, y))
        return s;
    s.reserve(i1Images.size());
    for (const TiffData *img : i1Images)
        s.addPoint(img->energy, img->boxSum(x, y, dx, dy));
    return s;
}

void Body::spectraAt(int x, int y, int dx, int dy, Spectrum *xafs, Spectrum *raw) const
{
    if (!insideI1Images(x, y))
        return;
    boxSpectra(x, y, dx, dy, xafs, raw);
}

Spectrum Body::clippedBoxSpectrumAt(int x, int y, int dx, int dy) const
{
    Spectrum s;
    const QSize size = i1ImageSize();
    const long long ax = std::llabs(static_cast<long long>(dx));
    const long long ay = std::llabs(static_cast<long long>(dy));
    if (x + ax < 0 || x - ax >= size.width() || y + ay < 0 || y - ay >= size.height())
        return s;
    boxSpectra(x, y, dx, dy, &s, nullptr);
    return s;
}

void Body::boxSpectra(int x, int y, int dx, int dy, Spectrum *xafs, Spectrum *raw) const
{
    xafs->reserve(i1Images.size());
    if (raw)
        raw->reserve(i1Images.size());
    const bool fluo = ui.FluoType->isChecked();
    // The boxes of every I1 image and of the I0 images they interpolate
    // between, summed in one pass: neighbouring I1 images share an I0 pair,
    // and each I0 box is summed once.
    const int n1 = i1Images.size();
    const int n0 = i0Images.size();
    std::vector<const TiffData *> images(i1Images.cbegin(), i1Images.cend());
    std::vector<int> i0At(size_t(n0), -1); // where the sum of I0 image k lands
    for (const TiffData *img : i1Images) {
        int a, b;
        interpolationPair(i0Images, img->energy, a, b);
        for (int k : {a, b})
            if (k >= 0 && i0At[size_t(k)] < 0) {
                i0At[size_t(k)] = int(images.size());
                images.push_back(i0Images[k]);
            }
    }
    std::vector<double> sums(images.size());
    TiffData::boxSums(images.data(), images.size(), x, y, dx, dy, sums.data());
    clearUpperVectorState(); // a log per point follows
    auto i0Sum = [&](int k) { return sums[size_t(i0At[size_t(k)])]; };
    for (int i = 0; i < n1; i++) {
        const TiffData *img = i1Images[i];
        const double e = img->energy;
        const double s1 = sums[size_t(i)];
        const double s0 = interpolateSums(i0Images, e, i0Sum);
        xafs->addPoint(e, absorbanceOf(s1, s0, fluo));
        if (raw)
            raw->addPoint(e, s1);
    }
}

Spectrum Body::hProfileAt(int y, int dx, int dy, bool i1) const
{
    return profileAt(true, y, dx, dy, i1);
}

Spectrum Body::vProfileAt(int x, int dx, int dy, bool i1) const
{
    return profileAt(false, x, dx, dy, i1);
}

Spectrum Body::profileAt(bool alongRow, int line, int dx, int dy, bool i1) const
{
    Spectrum s;
    const QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    const int n = shownSelector()->ui->Selected->currentIndex();
    const int lines = alongRow ? imageH : imageW;
    const int length = alongRow ? imageW : imageH;
    if (list.isEmpty() || n < 0 || n >= list.size() || line < 0 || line >= lines || length <= 0)
        return s;
    const TiffData *img = list.at(n);
    // The box sums of the whole line at once, and for the I1 view those of
    // the two I0 images that the interpolation at this image's energy uses;
    // columns from their transposed copies.
    auto sumsOf = [&](const TiffData *t, double *out) {
        if (alongRow)
            t->boxSumsAlongLine(true, line, dx, dy, length, out);
        else
            columnCopies.boxSumsAlongColumn(t, seriesCleared, line, dx, dy, length, out);
    };
    // A line of a huge image (its length is read from the file) may not fit
    // in memory: the profile is then left empty, and the program goes on.
    const size_t n0 = size_t(length);
    std::unique_ptr<double[]> s1(new (std::nothrow) double[n0]);
    std::unique_ptr<double[]> s0a, s0b;
    auto noMemory = [&] {
        qDebug() << "Not enough memory for the profile of the image" << img->fileName << "length" << length;
        return Spectrum();
    };
    if (!s1)
        return noMemory();
    sumsOf(img, s1.get());
    int a = -1, b = -1;
    if (i1)
        interpolationPair(i0Images, img->energy, a, b);
    for (auto [k, sums] : {std::make_pair(a, &s0a), std::make_pair(b, &s0b)}) {
        if (k < 0)
            continue;
        sums->reset(new (std::nothrow) double[n0]());
        if (!*sums)
            return noMemory();
        if (const TiffData *i0 = i0Images.at(k))
            sumsOf(i0, sums->get());
    }
    const double ea = a >= 0 && i0Images.at(a) ? i0Images.at(a)->energy : 0;
    const double eb = b >= 0 && i0Images.at(b) ? i0Images.at(b)->energy : 0;
    clearUpperVectorState(); // a log per point follows
    try {
        if (!i1) {
            s.fill(length, [&](int c) { return DataPoint{double(c), s1[size_t(c)]}; });
            return s;
        }
        s.fill(length, [&](int c) {
            const double v = s1[size_t(c)];
            double i0Sum = 1.0; // no I0 images
            if (a >= 0)
                i0Sum = a == b ? s0a[size_t(c)]
                               : linearInterpolate(img->energy, ea, s0a[size_t(c)], eb, s0b[size_t(c)]);
            return DataPoint{double(c), v * i0Sum > 0 ? std::log(i0Sum / v) : 1};
        });
    } catch (const std::bad_alloc &) {
        // The points' container reports a failed allocation this way.
        return noMemory();
    }
    return s;
}

void Body::showXafsSpectrum(double x, double y)
{
    cursorX = toScreenPixel(x); // truncated toward zero
    cursorY = toScreenPixel(y);
    showXafsSpectrum();
}

void Body::showXafsSpectrum()
{
    const TiffData *shown = currentShownImage();
    plotWindow->markerEnergy = shown ? shown->energy : -1;
    plotWindow->update();

    // The shift map value of the pixel; 0 outside the map (or without one).
    const double d = shiftMap.valueAt(cursorX, cursorY);

    // The absorption spectrum and the raw I1 sums come from one pass over the
    // I1 box sums.
    Spectrum mu, raw;
    spectraAt(cursorX, cursorY, halfWidth(), halfHeight(), &mu, &raw);
    const XafsSpectrum xs(mu, victoreenBackground(), d);
    const double dE = plotWindow->setXafsSpectrum(xs);
    // While an area scan runs, the one spectrum in flight is the scan's.
    if (!analysisRunning)
        analyzer->analyzeAndShowSpectrum(xs);

    ui.Position->setText(QString::asprintf("(% 4d, % 4d)", cursorX, cursorY));
    ui.EShiftOnTbl->setText(QString::asprintf("%5.2f", d));
    // Without a standard there is no shift from it to show.
    ui.EShiftFromStd->setText(calibStd.count() > 0 ? QString::asprintf("%5.2f", dE) : QString());
    plotWindow->rawSum = raw;
}

void Body::onMouseMovedInDispA()
{
    cursorPlaced = true;
    showCursorReadouts();
}

void Body::boxSizeChanged()
{
    ui.dispA->update();
    if (!cursorPlaced)
        return;
    showXafsSpectrum();
    showCursorReadouts();
}

void Body::showedAnotherImage()
{
    if (cursorPlaced)
        showCursorReadouts();
}

void Body::showCursorReadouts()
{
    // The pixel under the mouse, or the one a batch statement placed the
    // cursor on.
    const QPointF at = ui.dispA->mouseRealPos();
    const int px = toScreenPixel(at.x());
    const int py = toScreenPixel(at.y());
    const bool i1 = i1Shown();

    ui.HCross->profile = hProfileAt(py, 1, halfHeight(), i1);
    ui.HCross->cursor = px;
    ui.HCross->update();
    ui.VCross->profile = vProfileAt(px, halfWidth(), 1, i1);
    ui.VCross->cursor = py;
    ui.VCross->update();

    double value;
    if (ui.ShowResAnalysis->isChecked()) {
        Analyzed2DRes *r = selectedResult();
        if (!r)
            return;
        value = r->showsProc() ? r->procValueAt(px, py) : r->valueAt(px, py);
    } else {
        const TiffData *img = currentShownImage();
        if (!img)
            return;
        value = img->pixelAt(px, py);
    }
    ui.Value->setText(withThousandsSeparators(QString::number(value, 'g', 6)));
}

void Body::draw(QPainter *painter)
{
    const ChCoord &c = ui.dispA->coord;
    auto X = [&](double v) { return toScreenPixel(c.realToScreenX(v)); };
    auto Y = [&](double v) { return toScreenPixel(c.realToScreenY(v)); };
    auto DX = [&](double v) { return toScreenPixel(c.realToScreenDX(v)); };
    auto DY = [&](double v) { return toScreenPixel(c.realToScreenDY(v)); };
    // Half sizes held as the block walk holds them, so that no typed value
    // overflows the box arithmetic.
    const int a = AreaIterator::clampedHalf(halfWidth()), b = AreaIterator::clampedHalf(halfHeight());

    painter->setPen(QPen(QColor(255, 0, 0), 2));
    {
        // Edges far off the display are held just outside it: the box looks
        // the same, and the painter never meets huge coordinates.
        const QRect near = ui.dispA->rect().adjusted(-4, -4, 4, 4);
        auto held = [](double v, int lo, int hi) { return !(v > lo) ? lo : v > hi ? hi : int(v); };
        const double left = std::trunc(c.realToScreenX(double(cursorX) - a));
        const double top = std::trunc(c.realToScreenY(double(cursorY) - b));
        const double right = left + std::trunc(c.realToScreenDX(2.0 * a + 1));
        const double bottom = top + std::trunc(c.realToScreenDY(2.0 * b + 1));
        const int x0 = held(left, near.left(), near.right()), x1 = held(right, near.left(), near.right());
        const int y0 = held(top, near.top(), near.bottom()), y1 = held(bottom, near.top(), near.bottom());
        painter->drawRect(x0, y0, x1 - x0, y1 - y0);
    }
    painter->setPen(QPen(QColor(192, 192, 0), 1));
    painter->drawLine(X(cursorX), Y(0), X(cursorX), Y(imageH));
    painter->drawLine(X(0), Y(cursorY), X(imageW), Y(cursorY));
    if (ui.dispA->selecting || ui.dispA->selected) {
        const QRectF &s = ui.dispA->selection;
        painter->setPen(QPen(QColor(192, 192, 255), 1));
        painter->drawRect(X(s.x()), Y(s.y()), DX(s.width()), DY(s.height()));
    }
    ui.CBar->update();
}
