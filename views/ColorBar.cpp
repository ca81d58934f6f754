/*
 * Draws a vertical colour scale into a fixed 20 by 600 pixmap that is stretched over the widget. A
 * snapshot of what the pixmap shows is compared bit for bit so that the pixmap is redrawn only
 * when that state changes. The gradient is cached separately and keyed on the thresholds and
 * format. A mouse press picks the nearer threshold, moves drag it, and a release ends the drag and
 * emits cBarUpdated.
 */
#include "ColorBar.h"

#include "ColorTables.h"

#include <QFont>
#include <QPainter>

#include <cmath>
#include <cstring>

// dragged must point at a threshold from the start, because dragValue dereferences it.
ColorBar::ColorBar(QWidget *parent) : DispA(parent), ColorScale(), dragged(&lower)
{
    format = programImageFormat;
    pixmap = QPixmap(pixmapWidth, pixmapHeight);
    dragged = &lower;
    dragging = false;
    upper = 1;
    lower = 0;
    bottomValue = 0;
    topValue = 1;
    connect(this, SIGNAL(drawImage1( QPainter * )), this, SLOT(draw1( QPainter * )));
    connect(this, SIGNAL(mouseMoved0()), this, SLOT(onMouseMoved()));
    connect(this, SIGNAL(mousePressed0()), this, SLOT(onMousePressed()));
    connect(this, SIGNAL(mouseReleased0()), this, SLOT(onMouseReleased()));
    paintCBar();
    update();
}

ColorBar::~ColorBar() = default;

QColor ColorBar::colorOfFraction(double f) const
{
    // The test !(f > 0) also sends NaN to 0.
    if (!(f > 0))
        f = 0;
    else if (f > 1)
        f = 1;
    // Black for a format that has no colour table.
    const QColor c = color(f);
    return c.isValid() ? c : QColor(0, 0, 0);
}

QColor ColorBar::colorOfH(int h)
{
    const int ht = height();
    // A widget of zero height reads as fraction 0.
    return colorOfFraction(ht > 0 ? double(h) / ht : 0.0);
}

ColorBar::Drawn ColorBar::drawnState() const
{
    // The format is stored as a double so the snapshot stays a flat array that memcmp can compare.
    // The drag value counts only while dragging.
    return {lower, upper, bottomValue, topValue, double(format), dragging ? 1.0 : 0.0,
            dragging ? dragValue() : 0.0};
}

void ColorBar::showRange(double bottom, double top)
{
    bottomValue = bottom;
    topValue = top;
    // Compared bit for bit: a NaN label is drawn once, and -0 is not 0.
    const Drawn now = drawnState();
    // Only a repaint is scheduled here; the pixmap is redrawn lazily in picture().
    if (std::memcmp(now.data(), drawn.data(), sizeof(Drawn)) != 0)
        update();
}

const QPixmap &ColorBar::picture()
{
    const Drawn now = drawnState();
    if (std::memcmp(now.data(), drawn.data(), sizeof(Drawn)) != 0)
        paintCBar();
    return pixmap;
}

QImage ColorBar::pictureOfRange(double bottom, double top)
{
    // The bar's own labels: its picture, drawn at most once for them.
    if (std::memcmp(&bottom, &bottomValue, sizeof bottom) == 0 && std::memcmp(&top, &topValue, sizeof top) == 0)
        return picture().toImage();
    // The scratch pixmap leaves drawn and redraws untouched, but it shares the gradient cache.
    QPixmap other(pixmapWidth, pixmapHeight);
    drawPicture(other, bottom, top);
    return other.toImage();
}

void ColorBar::paintCBar()
{
    // The state is recorded before drawing so that picture() sees the pixmap as current.
    drawn = drawnState();
    ++redraws;
    drawPicture(pixmap, bottomValue, topValue);
}

void ColorBar::drawPicture(QPixmap &target, double bottom, double top)
{
    const int W = pixmapWidth, H = pixmapHeight;
    const std::array<double, 3> scale{lower, upper, double(format)};
    if (gradient.isNull() || std::memcmp(scale.data(), gradientDrawn.data(), sizeof(scale)) != 0) {
        gradient = QPixmap(W, H);
        QPainter g(&gradient);
        // Row H-1 gets fraction 0 and row 0 gets (H-1)/H, so with H = 600 the top row is 599/600
        // and never reaches 1.
        for (int n = H - 1; n >= 0; --n) {
            g.setPen(colorOfFraction(double(H - 1 - n) / H));
            g.drawLine(0, n, W, n);
        }
        gradientDrawn = scale;
    }
    QPainter p(&target);
    p.drawPixmap(0, 0, gradient);

    // Threshold lines; one outside 0..1 falls outside the pixmap. The row is
    // computed in doubles and held to a band around the pixmap so that a
    // threshold dragged far away never overflows the int conversion.
    auto rowOf = [H](double threshold) {
        // Example: threshold 0.25 lands on row trunc(0.75 * 600) = 450. NaN fails the y > -H test
        // and becomes -H.
        const double y = std::trunc((1 - threshold) * H);
        if (!(y > -H))
            return -H;
        if (y > 2 * H)
            return 2 * H;
        return static_cast<int>(y);
    };
    p.setPen(QColor(0, 192, 255));
    const int yu = rowOf(upper);
    p.drawLine(0, yu, W, yu);
    const int yl = rowOf(lower);
    p.drawLine(0, yl, W, yl);

    p.setPen(QColor(0, 255, 192));
    const QFont font;
    // The labels are rotated 90 degrees: the top value at y 50, the bottom value near y H-50, and
    // the drag value in the middle.
    const int cx = W / 2;
    text.drawRotatedText(&p, 90, QRectF(cx, 50, 95, W), font,
                         Qt::AlignLeft | Qt::AlignVCenter, 1,
                         QString::number(top, 'g', 6), 10);
    text.drawRotatedText(&p, 90, QRectF(cx, H - 50, 95, W), font,
                         Qt::AlignRight | Qt::AlignVCenter, 1,
                         QString::number(bottom, 'g', 6), 10);
    if (dragging) {
        text.drawRotatedText(&p, 90, QRectF(cx, H / 2, 95, W), font,
                             Qt::AlignRight | Qt::AlignVCenter, 1,
                             QString::number(bottom + (top - bottom) * *dragged, 'g', 6), 10);
    }
}

double ColorBar::dragValue() const
{
    // Example: bottom 10, top 30 and a dragged threshold of 0.25 give 15.
    return bottomValue + (topValue - bottomValue) * *dragged;
}

void ColorBar::draw1(QPainter *p)
{
    p->drawPixmap(QRect(0, 0, width(), height()), picture());
}

double ColorBar::mouseFraction() const
{
    // A height of 0 is treated as 1 to avoid dividing by zero.
    const double ht = height() > 0 ? height() : 1;
    return (ht - mouse.current.y()) / ht;
}

void ColorBar::onMousePressed()
{
    const double f = mouseFraction();
    const double dl = std::fabs(lower - f);
    const double du = std::fabs(upper - f);
    // On a tie, including coinciding thresholds or NaN, neither branch runs and nothing is
    // selected for dragging.
    if (du < dl) {
        dragged = &upper;
        dragging = true;
    } else if (dl < du) {
        dragged = &lower;
        dragging = true;
    }
    // The repaint shows the drag label as soon as the press starts a drag.
    paintCBar();
}

void ColorBar::onMouseMoved()
{
    if (!mouse.pressed)
        return;
    if (dragging) {
        *dragged = mouseFraction();
        paintCBar();
    }
    // The repaint and cBarUpdating happen whenever a button is held, even when no threshold is
    // being dragged.
    update();
    emit cBarUpdating();
}

void ColorBar::onMouseReleased()
{
    // Listeners to cBarUpdated still see dragging as true. Clearing it afterwards changes the
    // snapshot, so the next picture() call removes the drag label.
    emit cBarUpdated();
    dragging = false;
}
