/*
 * Point series whose x can be read through an offset. Every lookup subtracts shift from the stored
 * x at read time. Copying bakes that offset into the stored x instead. interpolate bisects,
 * interpolateAscending walks once for sorted input and falls back to interpolate, and crossX turns
 * the segment from crossIndex into an x by interpolating x against y.
 */
#include "Spectrum.h"

#include "TextUtil.h"

Spectrum::Spectrum(const Spectrum &other)
    : inUse(true),
      points(other.points),
      minPoint(other.minPoint),
      maxPoint(other.maxPoint),
      useOffset(false),
      offset(0)
{
    // Example: offset 2 and a stored x of 10, which reads as 8. The copy stores 8 with useOffset
    // false, so it also reads 8.
    if (other.useOffset) {
        // Bake the offset into the copy so that it reads the same x.
        offset = other.offset;
        for (DataPoint &p : points)
            p.x -= other.offset;
        // An empty series keeps its sentinel extrema unshifted.
        if (!other.points.isEmpty()) {
            minPoint.x -= other.offset;
            maxPoint.x -= other.offset;
        }
    }
}

void Spectrum::addPoint(double x, double y)
{
    points.append(DataPoint{x, y});
    // The extrema start from the current bounds, so one addPoint widens them like a fill over the
    // whole series.
    SpectrumExtrema extrema{minPoint, maxPoint};
    extrema.add(x, y);
    extrema.storeIn(*this);
}

void Spectrum::clear()
{
    points.clear();
    resetExtrema();
}

void Spectrum::resetExtrema()
{
    minPoint = DataPoint{ExtremumSentinel, ExtremumSentinel};
    maxPoint = DataPoint{-ExtremumSentinel, -ExtremumSentinel};
}

double Spectrum::interpolate(double x) const
{
    const int n = points.size();
    if (n == 0)
        return 0;
    const DataPoint *p = points.constData();
    if (n == 1)
        return p[0].y;
    const double shift = useOffset ? offset : 0.0;
    if (x <= p[0].x - shift)
        return linearInterpolate(x, p[0].x - shift, p[0].y, p[1].x - shift, p[1].y);
    if (x >= p[n - 1].x - shift)
        return linearInterpolate(x, p[n - 2].x - shift, p[n - 2].y, p[n - 1].x - shift, p[n - 1].y);
    int lo = 0;
    int hi = n - 1;
    // Invariant: x(lo) <= x < x(hi). For x 0, 1, 2 and a query of 1.5, mid 1 gives lo = 1, so the
    // segment is (1, 2).
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        if (p[mid].x - shift > x)
            hi = mid;
        else
            lo = mid;
    }
    // Because ties move lo up, lo is the last point of a run of equal x.
    if (x == p[lo].x - shift && lo > 0 && p[lo - 1].x == p[lo].x)
        return repeatedXMean(lo);
    return linearInterpolate(x, p[lo].x - shift, p[lo].y, p[hi].x - shift, p[hi].y);
}

double Spectrum::repeatedXMean(int last) const
{
    // Points with equal x are the two ends of a vertical segment: the mean
    // of the first and last y of the run, as the two-point line of equal x.
    const DataPoint *p = points.constData();
    int first = last;
    // first steps back to the first point of the run; with (1,2),(1,6) the result is the mean, 4.
    while (first > 0 && p[first - 1].x == p[last].x)
        --first;
    return linearInterpolate(p[last].x, p[first].x, p[first].y, p[last].x, p[last].y);
}

int Spectrum::crossIndex(double fraction, int direction) const
{
    const int n = points.size();
    // Example: y from 0 to 10 with fraction 0.5 gives level 5. For y 0, 4, 8 rising, segment 1
    // matches, since 4 < 5 <= 8.
    const double level = minPoint.y + fraction * (maxPoint.y - minPoint.y);
    const DataPoint *p = points.constData();
    for (int i = 0; i + 1 < n; ++i) {
        const double a = p[i].y;
        const double b = p[i + 1].y;
        bool match = false;
        switch (direction) {
        case Rising:
            match = a < level && level <= b;
            break;
        case Falling:
            match = a > level && level >= b;
            break;
        case Either:
            // A product <= 0 also counts a segment that only touches the level at one end.
            match = (b - level) * (a - level) <= 0;
            break;
        default:
            return -1;
        }
        if (match)
            return i;
    }
    return -1;
}

double Spectrum::crossX(double fraction, int direction) const
{
    if (points.isEmpty())
        return 0;
    const int i = crossIndex(fraction, direction);
    // With no crossing found, the first x is returned as read.
    if (i < 0)
        return xAt(0);
    const double level = minPoint.y + fraction * (maxPoint.y - minPoint.y);
    // The arguments are swapped so that x is interpolated along y within the crossing segment.
    return linearInterpolate(level, yAt(i), xAt(i), yAt(i + 1), xAt(i + 1));
}

void Spectrum::interpolateAscending(const double *xs, int count, double *ys) const
{
    const int n = points.size();
    const DataPoint *p = points.constData();
    const double shift = useOffset ? offset : 0.0;
    // Invariant of the walk: X_lo <= previous x, so the segment of the next
    // (larger) x lies at lo or beyond.
    int lo = 0;
    double previous = n > 0 ? p[0].x - shift : 0.0;
    for (int i = 0; i < count; ++i) {
        const double x = xs[i];
        // The fast path takes only interior x that are not below the previous one; the end
        // segments, n < 2, NaN and steps back use interpolate.
        if (n < 2 || !(x > p[0].x - shift && x < p[n - 1].x - shift && x >= previous)) {
            // The end segments, a single point, NaN or a step back.
            ys[i] = interpolate(x);
            continue;
        }
        // Since x is below the last x, this loop stops before lo + 1 passes n - 1.
        while (p[lo + 1].x - shift <= x)
            ++lo;
        // Only walked x update previous, so x that fell back to interpolate do not move the walk.
        previous = x;
        if (x == p[lo].x - shift && lo > 0 && p[lo - 1].x == p[lo].x)
            ys[i] = repeatedXMean(lo);
        else
            ys[i] = linearInterpolate(x, p[lo].x - shift, p[lo].y, p[lo + 1].x - shift, p[lo + 1].y);
    }
}

bool Spectrum::sameAs(const Spectrum &o) const
{
    // Comparing data pointers tests for shared storage, not equal values.
    return points.constData() == o.points.constData() && points.size() == o.points.size() && inUse == o.inUse &&
           minPoint.x == o.minPoint.x && minPoint.y == o.minPoint.y && maxPoint.x == o.maxPoint.x &&
           maxPoint.y == o.maxPoint.y && useOffset == o.useOffset && offset == o.offset;
}
