#include "AreaIterator.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Integer part of a rectangle edge, held inside the int range.
int truncEdge(double v)
{
    if (!(v == v))
        return 0;
    const double lim = std::numeric_limits<int>::max() / 4;
    if (v > lim)
        v = lim;
    if (v < -lim)
        v = -lim;
    return static_cast<int>(v);
}

// Number of centres start, start + step, ... below end; always at least one.
int countAlong(int start, int end, int step)
{
    if (start >= end || step <= 0)
        return 1;
    const long long span = static_cast<long long>(end) - start;
    return static_cast<int>((span + step - 1) / step);
}

} // namespace

int AreaIterator::clampedHalf(int h)
{
    const long long a = std::llabs(static_cast<long long>(h));
    return static_cast<int>(std::min<long long>(a, 1 << 24));
}

AreaIterator::AreaIterator()
{
    clear();
}

void AreaIterator::clear()
{
    mapWidth = 0;
    mapHeight = 0;
    halfW = 0;
    halfH = 0;
    x0 = 0;
    x1 = 0;
    stepX = 1;
    y0 = 0;
    y1 = 0;
    stepY = 1;
    curX = 0;
    curY = 0;
}

void AreaIterator::init(int mw, int mh, int hw, int hh, const QRectF &rect, int sx, int sy)
{
    mapWidth = mw;
    mapHeight = mh;
    // A negative half width spans the same cells as its absolute value, as the
    // box sums of the images do; it must never turn the step backwards.
    halfW = clampedHalf(hw);
    halfH = clampedHalf(hh);
    stepX = sx < 0 ? 2 * halfW + 1 : sx;
    stepY = sy < 0 ? 2 * halfH + 1 : sy;
    x0 = truncEdge(rect.x());
    x1 = truncEdge(rect.x() + rect.width());
    y0 = truncEdge(rect.y());
    y1 = truncEdge(rect.y() + rect.height());
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    restart();
}

void AreaIterator::restart()
{
    curX = x0 + halfW;
    curY = y0 + halfH;
}

bool AreaIterator::next(bool &newRow)
{
    newRow = false;
    // A step of 0 would never leave the row (or the rectangle): it stands for
    // a single block in that direction.
    if (stepX > 0) {
        curX += stepX;
        if (curX < x1)
            return true;
    }
    newRow = true;
    curX = x0 + halfW;
    if (stepY <= 0) {
        curY = y1 > curY ? y1 : curY + 1;
        return false;
    }
    curY += stepY;
    return curY < y1;
}

void AreaIterator::fillBlock(double *values, double v) const
{
    if (!values)
        return;
    const int xa = std::max(curX - halfW, 0);
    const int xb = std::min(curX + halfW, mapWidth - 1);
    const int ya = std::max(curY - halfH, 0);
    const int yb = std::min(curY + halfH, mapHeight - 1);
    for (int y = ya; y <= yb; ++y) {
        double *row = values + static_cast<long long>(y) * mapWidth;
        for (int x = xa; x <= xb; ++x)
            row[x] = v;
    }
}

double AreaIterator::rowPercent() const
{
    if (y1 <= y0)
        return 100.0;
    const double p = (double(curY) - y0) / (double(y1) - y0) * 100.0;
    return std::min(100.0, std::max(0.0, p));
}

bool AreaIterator::centreInMap() const
{
    return curX >= 0 && curX < mapWidth && curY >= 0 && curY < mapHeight;
}

int AreaIterator::blocksPerRow() const
{
    return countAlong(x0 + halfW, x1, stepX);
}

int AreaIterator::rowCount() const
{
    return countAlong(y0 + halfH, y1, stepY);
}
