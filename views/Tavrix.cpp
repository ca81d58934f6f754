#include "Tavrix.h"

#include <QDebug>
#include <QFileDialog>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ColorTables.h"
#include "DispA.h"
#include "ElementTables.h"
#include "Globals.h"
#include "MouseC.h"
#include "Notice.h"
#include "ScreenFit.h"
#include "TextUtil.h"
#include "WholeFile.h"

namespace {

const double GapEnergy = 50; // eV: a larger step between points breaks the sample's curve
const int MaxTicks = 1000;

const QColor ReferenceColor(255, 0, 0);
const QColor ReferenceLineColor(220, 192, 0);
const QColor SampleLineColor(0, 192, 220);
const QColor MarkerColor(0, 224, 0);
const QColor EdgeColor(255, 0, 0);
const QColor FrameColor(192, 192, 192);
const QColor NameColor(192, 192, 0);
const QColor RawSumColor(192, 0, 0);
const QColor FourierColor(0, 192, 0);

// Whole-pixel coordinate of a mapped value, truncated; values far off the
// widget are held to a range the painter can still clip.
int pix(double v)
{
    if (!(v > -1e7))
        return -10000000;
    if (v > 1e7)
        return 10000000;
    return int(v);
}

bool properRange(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b) && b > a;
}

// A range of zero extent (a flat curve, a single point) is widened around its
// value, so that the curve is drawn as a line across the middle and the axis
// still gets ticks.
void openRange(double &a, double &b)
{
    if (a == b && std::isfinite(a)) {
        const double h = std::max(std::fabs(a) * 0.5, 0.5);
        a -= h;
        b += h;
    }
}

void setRealX(ChCoord &c, double x0, double x1)
{
    openRange(x0, x1);
    c.setRealX(x0, x1);
}

void setRealY(ChCoord &c, double y0, double y1)
{
    openRange(y0, y1);
    c.setRealY(y0, y1);
}

// The y range of a curve: its extrema, or, when a point of infinite value
// has reached them, the extrema of its finite values.
void yRange(const Spectrum &s, double &y0, double &y1)
{
    y0 = s.minPoint.y;
    y1 = s.maxPoint.y;
    if (std::isfinite(y0) && std::isfinite(y1))
        return;
    y0 = Spectrum::ExtremumSentinel;
    y1 = -Spectrum::ExtremumSentinel;
    for (int i = 0; i < s.count(); i++) {
        const double y = s.yAt(i);
        if (std::isfinite(y)) {
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
}

void setCurveY(ChCoord &c, const Spectrum &s)
{
    double y0, y1;
    yRange(s, y0, y1);
    setRealY(c, y0, y1);
}

double offsetOf(const Spectrum &s)
{
    return s.useOffset ? s.offset : 0;
}

QPen dashed(QPen p)
{
    p.setDashPattern({6, 2});
    return p;
}

// y of point i of a curve, 0 when it has no such point.
double yOr0(const Spectrum &s, int i)
{
    return i < s.count() ? s.yAt(i) : 0;
}

// A polyline gathered in whole pixels and drawn in its pen. A point whose
// value is not finite (a normalisation divided by zero) cannot be placed: it
// ends the line gathered so far instead of drawing to a made-up position.
class Polyline
{
public:
    Polyline(QPainter *painter, const ChCoord &coord, const QPen &pen, int size)
        : p(painter), c(coord), pen(pen)
    {
        points.reserve(size);
    }
    void add(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            flush();
            return;
        }
        points << QPoint(pix(c.realToScreenX(x)), pix(c.realToScreenY(y)));
    }
    void flush()
    {
        if (points.isEmpty())
            return;
        p->setPen(pen);
        p->drawPolyline(points);
        points.clear();
    }

private:
    QPainter *p;
    const ChCoord &c;
    QPen pen;
    QPolygon points;
};

// A curve drawn against the raw x of its spectrum: point i is (x as read of
// raw point i, y of point i of ys or 0).
void drawAgainstRawX(QPainter *p, const ChCoord &c, const QPen &pen, const Spectrum &raw, const Spectrum &ys)
{
    Polyline line(p, c, pen, raw.count());
    for (int i = 0; i < raw.count(); i++)
        line.add(raw.xAt(i), yOr0(ys, i));
    line.flush();
}

// The ticks of an axis: step, first tick and their count (0 when the range
// gives none). Ticks are placed by count, so the loop always ends and the
// last label does not carry the rounding of a running sum.
int ticks(double a, double b, double &step, double &first)
{
    double last = 0;
    step = 0;
    first = 0;
    if (!properRange(a, b))
        return 0;
    ChCoord::tickRange(a, b, step, first, last);
    if (!(std::isfinite(step) && step > 0 && std::isfinite(first) && std::isfinite(last)) || last < first)
        return 0;
    const double n = std::floor((last - first) / step + 1e-6) + 1;
    return n > MaxTicks ? 0 : int(n);
}

} // namespace

Tavrix::Tavrix(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    ScreenFit::install(this);
    markerEnergy = -1;
    saveList << &sample << &reference;
    Xafs->wheelZoomEnabled = false;
    Xafs->panEnabled = false;
    connect(Xafs, SIGNAL(drawImage1( QPainter * )), this, SLOT(draw( QPainter * )));
    saveDialog = new QFileDialog(nullptr, QString(), QString(), QString());
    saveDialog->setDirectory(dataRoot);
    saveDialog->setFileMode(QFileDialog::AnyFile);
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog->setNameFilters({"Data File (*.dat)", "Any Files (* *.*)"});
    connect(Save, &QPushButton::clicked, saveDialog, &QFileDialog::show);
    // Curves the user saves: a failure is shown to them.
    connect(saveDialog, &QFileDialog::fileSelected, this, [this](const QString &name) {
        const QStringList failed = saveData(name);
        if (!failed.isEmpty())
            Notice::failure(this, tr("The spectra of the plot were not saved."), failed.join(QLatin1Char('\n')));
    });
    plotMouse = &Xafs->mouse;
    connect(Xafs, &DispA::mouseMoved0, this, &Tavrix::onMouseMoved);
    // A box the user clicks shows its view at once; the programmatic
    // setNormalize and setEnergyCorrection wait for the next repaint.
    for (QCheckBox *box : {Normalized, ECorrect, ShowRaw, ShowFFT})
        connect(box, &QCheckBox::clicked, this, &Tavrix::update);
}

Tavrix::~Tavrix()
{
    delete saveDialog;
}

double Tavrix::setXafsSpectrum(const XafsSpectrum &s)
{
    sample = s;
    Xafs->update();
    emit updated();
    return sample.crossX(0.5, 0) - reference.crossX(0.5, 0);
}

void Tavrix::update()
{
    Xafs->update();
    emit updated();
}

void Tavrix::setNormalize(bool on)
{
    Normalized->setChecked(on);
}

void Tavrix::setEnergyCorrection(bool on)
{
    ECorrect->setChecked(on);
}

// Sets the real range of the plot from a curve of the sample: its x extent
// (as read) and its y extent. Returns whether the range can place curves
// (false for an empty sample, whose extrema are still the sentinels).
bool Tavrix::setSampleRange(const Spectrum &s)
{
    const double off = offsetOf(s);
    double x0 = s.minPoint.x - off, x1 = s.maxPoint.x - off;
    double y0, y1;
    yRange(s, y0, y1);
    openRange(x0, x1);
    openRange(y0, y1);
    coord.setRealArea(x0, y0, x1, y1);
    return properRange(x0, x1) && properRange(y0, y1);
}

void Tavrix::onMouseMoved()
{
    if (sample.count() == 0)
        return;
    coord.setScreenArea(0, Xafs->height(), Xafs->width(), 0);
    coord.applyMargins();
    if (Normalized->isChecked())
        setSampleRange(sample.doubleNormalized);
    else
        setSampleRange(sample);
    XVal->setText(QString::number(coord.screenToRealX(plotMouse->current.x()), 'g', 6));
    YVal->setText(QString::number(coord.screenToRealY(plotMouse->current.y()), 'g', 6));
}

QStringList Tavrix::saveData(QString fileName)
{
    QStringList failed;
    // Without a spectrum under the cursor there is nothing to save: no file
    // of only a header is written.
    if (sample.count() == 0) {
        qDebug().noquote() << "No spectrum to save in" << fileName;
        return {QStringLiteral("there is no spectrum to save")};
    }
    std::vector<FileToSave> files;
    auto add = [&](const XafsSpectrum *s, const QString &tag, bool subtractShift) {
        files.push_back({fileNameWithDefaultSuffix(fileNameWithTag(fileName, tag), "dat"),
                         [s, subtractShift](QFileDevice &file, QString *why) {
                             return s->write(file, subtractShift, why);
                         }});
    };
    add(&sample, "T", true);
    add(&reference, "std", false);
    for (int i = 0; i < others.size(); i++)
        add(others.at(i), QString("other%1").arg(i), false);
    QString file, why;
    if (!saveFiles(files, &file, &why)) {
        qDebug().noquote() << "Cannot write the spectrum file" << file << ":" << why;
        failed << QStringLiteral("cannot write the spectrum file %1: %2").arg(file, why);
    }
    return failed;
}

void Tavrix::draw(QPainter *p)
{
    coord.setScreenArea(0, Xafs->height(), Xafs->width(), 0);
    coord.applyMargins();
    // In the raw intensity view the axes follow the ranges of the raw sum or
    // of its Fourier magnitudes, so those are set before the axes are drawn.
    const bool rawView = ShowRaw->isChecked();
    // Curves and background lines stay inside the frame, off the labels.
    const QRectF plotArea = QRectF(QPointF(coord.drawX0, coord.drawY1), QPointF(coord.drawX1, coord.drawY0)).normalized();
    const double *magnitudes = nullptr;
    if (rawView) {
        magnitudes = setRawSumRanges();
    } else {
        p->setClipRect(plotArea);
        drawCurves(p, ECorrect->isChecked());
        p->setClipping(false);
    }
    drawAxes(p, edgeElements ? edgeElements() : QVector<EdgeMarker>());
    if (rawView) {
        p->setClipRect(plotArea);
        drawRawSum(p, magnitudes);
        p->setClipping(false);
    }
}

void Tavrix::drawCurves(QPainter *p, bool eCorrect)
{
    const double shift = eCorrect ? sample.energyShift : 0;
    if (Normalized->isChecked()) {
        if (setSampleRange(sample.doubleNormalized))
            drawNormalized(p, shift);
    } else {
        if (setSampleRange(sample))
            drawRaw(p, shift);
    }
}

void Tavrix::drawNormalized(QPainter *p, double shift)
{
    if (reference.doubleNormalized.count() > 0)
        drawAgainstRawX(p, coord, QPen(ReferenceColor), reference, reference.doubleNormalized);
    for (int i = 0; i < others.size(); i++) {
        const XafsSpectrum *o = others.at(i);
        if (o->inUse)
            drawAgainstRawX(p, coord, penOf(i), *o,
                            o->doubleNormalized);
    }
    // The sample breaks wherever two points lie more than GapEnergy apart.
    const Spectrum &dn = sample.doubleNormalized;
    Polyline line(p, coord, QPen(Qt::black, 2), dn.count());
    for (int i = 0; i < dn.count(); i++) {
        const double x = dn.xAt(i) - shift;
        if (i > 0 && std::fabs(x - (dn.xAt(i - 1) - shift)) > GapEnergy)
            line.flush();
        line.add(x, dn.yAt(i));
    }
    line.flush();
}

void Tavrix::drawRaw(QPainter *p, double shift)
{
    // Each curve is scaled to its own y range; the x range stays the sample's.
    if (reference.count() > 0) {
        setCurveY(coord, reference);
        const QPen linePen = dashed(QPen(ReferenceLineColor));
        drawAgainstRawX(p, coord, linePen, reference, reference.preEdge);
        drawAgainstRawX(p, coord, linePen, reference, reference.postEdge);
        drawAgainstRawX(p, coord, QPen(ReferenceColor), reference, reference);
    }
    for (int i = 0; i < others.size(); i++) {
        const XafsSpectrum *o = others.at(i);
        if (!o->inUse)
            continue;
        const QPen pen = penOf(i);
        const QPen linePen = dashed(pen);
        setCurveY(coord, *o);
        drawAgainstRawX(p, coord, linePen, *o, o->preEdge);
        drawAgainstRawX(p, coord, linePen, *o, o->postEdge);
        drawAgainstRawX(p, coord, pen, *o, *o);
    }
    // The sample and its two background lines break together at every gap.
    setCurveY(coord, sample);
    const int n = sample.count();
    const QPen linePen = dashed(QPen(SampleLineColor));
    Polyline pre(p, coord, linePen, n), post(p, coord, linePen, n);
    Polyline raw(p, coord, QPen(Qt::black, 2), n);
    auto flush = [&]() {
        pre.flush();
        post.flush();
        raw.flush();
    };
    for (int i = 0; i < n; i++) {
        const double x = sample.xAt(i) - shift;
        if (i > 0 && std::fabs(x - (sample.xAt(i - 1) - shift)) > GapEnergy)
            flush();
        pre.add(x, yOr0(sample.preEdge, i));
        post.add(x, yOr0(sample.postEdge, i));
        raw.add(x, sample.yAt(i));
    }
    flush();
}

void Tavrix::drawAxes(QPainter *p, const QVector<EdgeMarker> &edges)
{
    auto X = [&](double x) { return pix(coord.realToScreenX(x)); };
    auto Y = [&](double y) { return pix(coord.realToScreenY(y)); };
    const int dx0 = pix(coord.drawX0), dx1 = pix(coord.drawX1);
    const int dy0 = pix(coord.drawY0), dy1 = pix(coord.drawY1);

    if (markerEnergy > 0) {
        p->setPen(QPen(MarkerColor));
        p->drawLine(X(markerEnergy), dy0, X(markerEnergy), dy1);
    }
    p->setPen(QPen(EdgeColor));
    for (const EdgeMarker &m : edges) {
        const int x = X(edgeEnergy(m.atomicNumber, m.edge));
        p->drawLine(x, dy0, x, dy1);
    }

    QPen frame(FrameColor, 2);
    p->setPen(frame);
    p->drawLine(dx0, dy0, dx1, dy0);
    p->drawLine(dx0, dy1, dx1, dy1);
    p->drawLine(dx0, dy0, dx0, dy1);
    p->drawLine(dx1, dy0, dx1, dy1);
    frame.setWidth(1);
    p->setPen(frame);

    // hu is negative: the y axis points upwards on the screen.
    const int hu = int((coord.drawY1 - coord.drawY0) / coord.labelHeightDivisor);
    const int wu = int((coord.drawX1 - coord.drawX0) / coord.labelWidthDivisor);
    const double fill = coord.labelFill;
    const QFont font;
    double step, first;
    int n = ticks(coord.realX0, coord.realX1, step, first);
    for (int i = 0; i < n; i++) {
        const double t = first + i * step;
        p->drawLine(X(t), dy0, X(t), dy1);
        if (i == 0 || i == n - 1) {
            const QRectF r(X(t) - 5 * int(wu * fill), coord.drawY0 - hu, 10 * int(wu * fill), int(hu * fill));
            text.drawTextInRect(p, r, font, Qt::AlignHCenter | Qt::AlignVCenter, 1, QString::number(t, 'g', 6), 12);
        }
    }
    n = ticks(coord.realY0, coord.realY1, step, first);
    for (int i = 0; i < n; i++) {
        const double t = first + i * step;
        p->drawLine(dx0, Y(t), dx1, Y(t));
        // The first label box is hu high, the last one hu * labelFill.
        if (i == 0 || i == n - 1) {
            const double h = i == 0 ? hu : int(hu * fill);
            const QRectF r(0, Y(t) - hu * 0.5, coord.drawX0 - int(wu * fill), h);
            text.drawTextInRect(p, r, font, Qt::AlignRight | Qt::AlignVCenter, 1, QString::number(t, 'g', 6), 12);
        }
    }

    if (!edges.isEmpty()) {
        p->setPen(QPen(NameColor));
        for (const EdgeMarker &m : edges) {
            const int x = X(edgeEnergy(m.atomicNumber, m.edge));
            const QRectF r(x + int(hu * fill) / 2, (coord.drawY0 + coord.drawY1) / 2,
                           coord.drawY0 - coord.drawY1, int(hu * fill));
            text.drawRotatedText(p, 270, r, font, Qt::AlignHCenter | Qt::AlignVCenter, 1, m.name, 12);
        }
    }
}

QPen Tavrix::penOf(int i) const
{
    return i < pens.size() ? pens.at(i) : QPen(penColor(i));
}

const double *Tavrix::setRawSumRanges()
{
    const int n = rawSum.count();
    double lo = DBL_MAX, hi = DBL_MIN;
    if (ShowFFT->isChecked()) {
        // Only the first tenth of the magnitudes is shown; m[0], the sum of
        // all samples, does not take part in the range.
        fft.setSize(n);
        fft.forward(rawSum);
        const double *m = fft.magnitude();
        if (n >= 30 && m) {
            for (int i = 1; i <= n / 10 - 2; i++) {
                lo = std::min(lo, m[i]);
                hi = std::max(hi, m[i]);
            }
        }
        setRealY(coord, lo, hi);
        setRealX(coord, 0, n / 10);
        return m;
    }
    for (int i = 0; i < n; i++) {
        const double y = rawSum.yAt(i);
        if (std::isfinite(y)) {
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    }
    setRealY(coord, lo, hi);
    setRealX(coord, 0, n);
    return nullptr;
}

void Tavrix::drawRawSum(QPainter *p, const double *magnitudes)
{
    const int n = rawSum.count();
    if (ShowFFT->isChecked()) {
        if (n <= 9 || !magnitudes)
            return;
        Polyline line(p, coord, QPen(FourierColor), n / 10);
        for (int i = 0; i < n / 10; i++)
            line.add(i, magnitudes[i]);
        line.flush();
        return;
    }
    Polyline line(p, coord, QPen(RawSumColor), n);
    for (int i = 0; i < n; i++)
        line.add(i, rawSum.yAt(i));
    line.flush();
}
