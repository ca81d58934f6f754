/*
 * Fits text into boxes by measuring it once at a probe size and scaling that size by the smaller
 * of the box-to-text width and height ratios, then draws it straight, turned about a point, or as
 * a stepped list at one shared size. fittedSize does the measuring for all of them, and fitFont
 * turns its result into the painter's font before drawTextInRect and drawRotatedText draw. Legend
 * swatches are drawn with their frame and label, and each swatch rectangle is added to drawnRects,
 * which overlapsDrawn checks later.
 */
#include "DrawText.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// The probe box is large, so the measured bounds are the text's own size and not clipped to the
// box.
const QRectF probeRect(0, 0, 5000, 5000);
const double probeSize = 10;

// QFont refuses sizes that are not positive; a size that is not a finite
// positive number leaves the probe size in place.
void setPointSize(QFont &f, double size)
{
    if (size > 0 && std::isfinite(size))
        f.setPointSizeF(size);
}

} // namespace

DrawText::DrawText(QObject *parent) : QObject(parent)
{
}

QRectF DrawText::normalized(const QRectF &r)
{
    return QRectF(std::min(r.left(), r.right()), std::min(r.top(), r.bottom()),
                  std::fabs(r.width()), std::fabs(r.height()));
}

double DrawText::fittedSize(QPainter *p, const QFont &font, int flags, double w, double h,
                            const QString &text)
{
    QFont f(font);
    f.setPointSizeF(probeSize);
    const QFont saved = p->font();
    p->setFont(f);
    // Measures at the probe size and puts the caller's font back before any drawing. Example: text
    // 40 x 12 at size 10 in a 100 x 24 box gives ratios 2.5 and 2, so the fitted size is 20.
    const QRectF b = p->boundingRect(probeRect, flags, text);
    p->setFont(saved);
    // Empty text measures zero, and a ratio of 1 then keeps the probe size instead of dividing by
    // zero.
    const double sx = b.width() == 0 ? 1 : w / b.width();
    const double sy = b.height() == 0 ? 1 : h / b.height();
    return probeSize * std::min(sx, sy);
}

void DrawText::fitToIntSize(QPainter *p, QFont &font, int flags, double w, double h,
                            const QString &text)
{
    const double size = fittedSize(p, font, flags, w, h, text);
    // The size is truncated, so 12.8 becomes 12; a size under 1 becomes 1, while a size of 1e4 or
    // more, or one that is not a number, fails both tests and leaves the font as it was.
    if (size >= 1 && size < 1e4)
        font.setPointSize(static_cast<int>(size));
    else if (size < 1e4)
        font.setPointSize(1);
}

// Makes the painter's font the fitted (fit == 1) or the given font; returns
// the bounding rectangle at the fitted size in a 1000 x 1000 box at `at`.
QRectF DrawText::fitFont(QPainter *p, const QFont &font, int flags, int fit, double w, double h,
                         const QString &text, double maxSize, const QPointF &at)
{
    if (fit != 1) {
        p->setFont(font);
        return QRectF();
    }
    double size = fittedSize(p, font, flags, w, h, text);
    if (maxSize > 0 && maxSize < size)
        size = maxSize;
    QFont f(font);
    // The probe size is set first so that setPointSize, which skips sizes that are not finite and
    // positive, falls back to it.
    f.setPointSizeF(probeSize);
    setPointSize(f, size);
    p->setFont(f);
    return p->boundingRect(QRectF(at, QSizeF(1000, 1000)), flags, text);
}

QRectF DrawText::drawTextInRect(QPainter *p, QRectF rect, const QFont &font, int flags, int fit,
                                const QString &text, double maxSize)
{
    rect = normalized(rect);
    const QRectF bound = fitFont(p, font, flags, fit, rect.width(), rect.height(), text,
                                 maxSize, rect.topLeft());
    p->drawText(rect, flags, text);
    // Afterwards the painter holds the font passed in, whatever it held before the call.
    p->setFont(font);
    return bound;
}

QRectF DrawText::drawRotatedText(QPainter *p, double angle, QRectF rect, const QFont &font,
                                 int flags, int fit, const QString &text, double maxSize,
                                 bool fill, const QColor &fillColor)
{
    rect = normalized(rect);
    const double x0 = rect.x(), y0 = rect.y(), w = rect.width(), h = rect.height();
    // The angle in radians; the turned box is built in the rotated frame, so the painter must be
    // rotated before drawing. Example at 90 degrees: cos is 0 and sin is 1, so the box's top-left
    // is (y0 - w/2, -x0 - h/2).
    const double t = angle / 180 * 3.141592653;
    // The centre point turned by -angle, so that after rotate(angle) the box
    // is centred on (x0, y0) on the screen.
    const QRectF box(std::cos(t) * x0 + std::sin(t) * y0 - w / 2,
                     -std::sin(t) * x0 + std::cos(t) * y0 - h / 2, w, h);
    p->rotate(angle);
    const QRectF bound = fitFont(p, font, flags, fit, w, h, text, maxSize, box.topLeft());
    if (fill)
        p->fillRect(box, fillColor);
    p->drawText(box, flags, text);
    p->setFont(font);
    // Undoes only the rotation, so any transform the caller set is kept.
    p->rotate(-angle);
    return bound;
}

void DrawText::drawLegend(QPainter *p, const QPointF &pos, double side, const QString &label,
                          bool on, const QFont &font)
{
    const QRectF swatch(pos, QSizeF(side, side));
    const QPen savedPen = p->pen();
    p->fillRect(swatch, on ? onColor : offColor);
    p->setPen(frameColor);
    p->drawRect(swatch);
    p->setPen(textColor);
    // The label box is 0.9 side high and 100 sides wide, so the height nearly always decides the
    // fitted size.
    const QRectF textBox(pos.x() + 1.2 * side, pos.y(), 100 * side, 0.9 * side);
    drawTextInRect(p, textBox, font, Qt::AlignLeft | Qt::AlignVCenter, 1, label);
    p->setPen(savedPen);
    drawnRects.append(swatch);
}

bool DrawText::legendHit(const QPointF &pos, const QPointF &swatchPos, double side)
{
    return QRectF(swatchPos, QSizeF(side, side)).contains(pos);
}

bool DrawText::overlapsDrawn(const QRectF &r) const
{
    for (const QRectF &d : drawnRects)
        if (d.intersects(r))
            return true;
    return false;
}

void DrawText::drawLabels(QPainter *p, const QRectF &box, const QPointF &offset, int flags,
                          const QStringList &labels, const QFont &font)
{
    if (labels.isEmpty())
        return;
    const QRectF b = normalized(box);
    double smallest = -1;
    for (const QString &l : labels) {
        const double s = fittedSize(p, font, flags, b.width(), b.height(), l);
        if (smallest < 0 || s < smallest)
            smallest = s;
    }
    QFont f(font);
    // One shared size keeps the list uniform; a smallest size that is not finite and positive
    // leaves the font's own size. Fit 0 below draws each label at this size unchanged.
    setPointSize(f, smallest * 0.9);
    for (int i = 0; i < labels.size(); ++i) {
        // Label i is moved by i times offset; with offset (0, 20) the third label sits 40 below
        // the first.
        const QRectF r = b.translated(offset * i);
        drawTextInRect(p, r, f, flags, 0, labels.at(i));
    }
    p->setFont(font);
}

void DrawText::drawLabelValues(QPainter *p, const QRectF &box, const QPointF &offset, int flags,
                               const QStringList &labels, const QList<double> &values,
                               const QFont &font)
{
    QStringList texts;
    for (int i = 0; i < labels.size(); ++i)
        texts << (i < values.size() ? labels.at(i) + " " + QString::number(values.at(i), 'g', 6)
                                    : labels.at(i));
    drawLabels(p, box, offset, flags, texts, font);
}
