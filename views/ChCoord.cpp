/*
 * Converts values between a real range and a drawing area on each axis with one linear map per
 * axis, and tests closeness to the edges of the drawing area or the screen window. The conversions
 * read only the draw and real fields. setScreenArea resets the drawing area to the whole window,
 * so applyMargins or setDrawArea must come after it. tickRange needs no instance and picks round
 * tick steps for an axis.
 */
#include "ChCoord.h"

#include <algorithm>
#include <cmath>

namespace {

// to0 + (to1 - to0) / (from1 - from0) * (v - from0): ratio first, then the
// offset, then the base. A result that is not finite (empty source range,
// infinite extent) is replaced by the middle of the target range.
double mapLinear(double to0, double to1, double from0, double from1, double v)
{
    // Example: target 0..100 and source 0..10 give a ratio of 10, so v = 3 maps to 30. When from0
    // equals from1 the ratio is infinite or NaN. Even v == from0 then gives NaN (infinity times
    // zero), so the fallback below is taken.
    const double ratio = (to1 - to0) / (from1 - from0);
    const double r = to0 + ratio * (v - from0);
    if (std::isfinite(r))
        return r;
    const double mid = to0 + (to1 - to0) / 2;
    // The midpoint itself overflows only when the target range is infinite; 0 is returned then.
    return std::isfinite(mid) ? mid : 0.0;
}

double scaleLength(double to0, double to1, double from0, double from1, double d)
{
    // There is no offset, because this scales a length. Example: target 0..100 over source 0..10
    // turns d = 2 into 20.
    const double r = (to1 - to0) / (from1 - from0) * d;
    return std::isfinite(r) ? r : 0.0;
}

bool nearEdge(double a, double b, double fraction, double s)
{
    // Ordering the ends first lets reversed axes work. Example: 0..200 with fraction 0.1 gives a
    // band of 20, so s <= 20 or s >= 180 is true, and so is any s beyond either end.
    const double lo = std::min(a, b), hi = std::max(a, b);
    const double band = fraction * (hi - lo);
    return s <= lo + band || s >= hi - band;
}

} // namespace

ChCoord::ChCoord(QObject *parent) : QObject(parent)
{
}

void ChCoord::setScreenArea(double x0, double y0, double x1, double y1)
{
    // This overwrites any earlier drawing area.
    screenX0 = drawX0 = x0;
    screenX1 = drawX1 = x1;
    screenY0 = drawY0 = y0;
    screenY1 = drawY1 = y1;
}

void ChCoord::setDrawArea(double x0, double y0, double x1, double y1)
{
    drawX0 = x0;
    drawX1 = x1;
    drawY0 = y0;
    drawY1 = y1;
}

void ChCoord::applyMargins()
{
    // Margins are whole pixels (truncated toward zero).
    const double w = screenX1 - screenX0;
    // Example: window 0..500 with margins 0.1 and 0.05 gives a drawing area of 50..475. For a
    // reversed y window 400..0, h is -400, so drawY0 = 360 and drawY1 = 20; the margins still move
    // inward.
    drawX0 = screenX0 + std::trunc(marginX0 * w);
    drawX1 = screenX1 - std::trunc(w * marginX1);
    const double h = screenY1 - screenY0;
    drawY0 = screenY0 + std::trunc(marginY0 * h);
    drawY1 = screenY1 - std::trunc(h * marginY1);
}

void ChCoord::setRealArea(double x0, double y0, double x1, double y1)
{
    realX0 = x0;
    realY0 = y0;
    realX1 = x1;
    realY1 = y1;
}

void ChCoord::setRealX(double x0, double x1)
{
    realX0 = x0;
    realX1 = x1;
}

void ChCoord::setRealY(double y0, double y1)
{
    realY0 = y0;
    realY1 = y1;
}

double ChCoord::realToScreenX(double x) const
{
    return mapLinear(drawX0, drawX1, realX0, realX1, x);
}

double ChCoord::realToScreenY(double y) const
{
    return mapLinear(drawY0, drawY1, realY0, realY1, y);
}

double ChCoord::realToScreenDX(double d) const
{
    return scaleLength(drawX0, drawX1, realX0, realX1, d);
}

double ChCoord::realToScreenDY(double d) const
{
    return scaleLength(drawY0, drawY1, realY0, realY1, d);
}

double ChCoord::screenToRealX(double s) const
{
    // This is the inverse of realToScreenX because the source and target ranges are swapped.
    return mapLinear(realX0, realX1, drawX0, drawX1, s);
}

double ChCoord::screenToRealY(double s) const
{
    return mapLinear(realY0, realY1, drawY0, drawY1, s);
}

double ChCoord::screenToRealDX(double d) const
{
    return scaleLength(realX0, realX1, drawX0, drawX1, d);
}

double ChCoord::screenToRealDY(double d) const
{
    return scaleLength(realY0, realY1, drawY0, drawY1, d);
}

double ChCoord::screenToRealRelX(double s) const
{
    return screenToRealX(s) - realX0;
}

double ChCoord::screenToRealRelY(double s) const
{
    return screenToRealY(s) - realY0;
}

double ChCoord::screenToRealClampedX(double s) const
{
    const double v = screenToRealX(s);
    // The value is clamped between the smaller and larger real ends, so it works whichever way the
    // axis runs.
    return std::max(std::min(realX0, realX1), std::min(v, std::max(realX0, realX1)));
}

double ChCoord::screenToRealClampedY(double s) const
{
    const double v = screenToRealY(s);
    return std::max(std::min(realY0, realY1), std::min(v, std::max(realY0, realY1)));
}

bool ChCoord::nearDrawEdgeX(double s) const
{
    return nearEdge(drawX0, drawX1, drawEdgeFraction, s);
}

bool ChCoord::nearDrawEdgeY(double s) const
{
    return nearEdge(drawY0, drawY1, drawEdgeFraction, s);
}

bool ChCoord::nearScreenEdgeX(double s) const
{
    return nearEdge(screenX0, screenX1, screenEdgeFraction, s);
}

bool ChCoord::nearScreenEdgeY(double s) const
{
    return nearEdge(screenY0, screenY1, screenEdgeFraction, s);
}

double ChCoord::niceStepX(double s, double pixels) const
{
    static const double mult[3] = {1, 2, 5};
    double p = 1;
    // Eight decades times three multipliers gives 24 candidates. Example: s = 1 at 5 pixels per
    // unit with pixels = 30 gives lengths 5, 10, 25 and then 50 for step 10, which is returned.
    // fabs lets a reversed axis count.
    for (int k = 0; k <= 7; ++k, p *= 10) {
        for (double m : mult) {
            const double step = s * m * p;
            if (std::fabs(realToScreenDX(step)) > pixels)
                return step;
        }
    }
    return s * 1e8;
}

void ChCoord::tickRange(double a, double b, double &step, double &first, double &last)
{
    static const double multiplier[9] = {0.2, 0.2, 0.5, 0.5, 1, 1, 1, 2, 2};
    const double r = b - a;
    // This rejects an empty, reversed or NaN range.
    if (r > 0 && std::isfinite(r)) {
        const double p = std::pow(10.0, std::floor(std::log10(r)));
        // r / p is the leading digit 1..9 (10 only by rounding); compared
        // before the int conversion so that an underflowed p cannot reach it.
        const double digit = r / p;
        // Example: a = 0, b = 37 gives p = 10 and digit 3.7, so the index is 2 and the step is 0.5
        // * 10 = 5; first is 0 and last is 35.
        const int index = digit >= 9 ? 8 : (digit >= 1 ? static_cast<int>(digit) - 1 : 0);
        step = p * multiplier[index];
        first = std::ceil(a / step) * step;
        last = std::floor(b / step) * step;
        // first or last overflows when a / step or b / step does.
        if (step > 0 && std::isfinite(first) && std::isfinite(last))
            return;
    }
    // No ticks: a loop from first while not above last runs zero times.
    step = 5;
    first = 5;
    last = 0;
}
