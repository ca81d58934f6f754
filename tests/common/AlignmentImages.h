// Detector images made in memory for the image alignment tests and
// benchmarks: any pixel function stored as 16-bit or float rows, and a
// textured disc on a flat background that can be displaced by whole pixels.
#ifndef KORVELIN_TESTS_ALIGNMENTIMAGES_H
#define KORVELIN_TESTS_ALIGNMENTIMAGES_H

#include <QtGlobal>

#include <cmath>
#include <functional>

#include "TiffData.h"

namespace AlignmentImages {

// A width x height image whose stored pixel (x, y) is f(x, y) (rounded and
// held to 0..65535 for the 16-bit type). The caller deletes it.
inline TiffData *stored(int width, int height, const std::function<double(int, int)> &f,
                        TiffData::PixelType type = TiffData::Img16)
{
    TiffData *t = new TiffData;
    t->width = quint32(width);
    t->height = quint32(height);
    t->pixelType = type;
    for (int y = 0; y < height; y++) {
        if (type == TiffData::Float32) {
            float *row = new float[size_t(width)];
            for (int x = 0; x < width; x++)
                row[x] = float(f(x, y));
            t->rows.push_back(row);
        } else {
            quint16 *row = new quint16[size_t(width)];
            for (int x = 0; x < width; x++) {
                const double v = std::round(f(x, y));
                row[x] = quint16(v < 0 ? 0 : (v > 65535 ? 65535 : v));
            }
            t->rows.push_back(row);
        }
    }
    return t;
}

// A disc of the given radius centred on (cx, cy): inside a gentle slope
// around 20000 counts (so that displaced boxes differ), outside 0 (a flat
// background would add the edges of the image border). The rim is by far
// the strongest edge.
struct Disc {
    double cx = 32;
    double cy = 32;
    double radius = 12;
    double inside = 20000;
    double outside = 0;
    double slopeX = 40;
    double slopeY = 25;

    double operator()(int x, int y) const
    {
        const double dx = x - cx, dy = y - cy;
        if (dx * dx + dy * dy > radius * radius)
            return outside;
        return inside + slopeX * dx + slopeY * dy;
    }
    // The same disc with its content moved by (mx, my).
    Disc movedBy(double mx, double my) const
    {
        Disc d = *this;
        d.cx += mx;
        d.cy += my;
        return d;
    }
};

// The edge value at (x, y) as its definition reads, from any pixel read P
// (which gives 0 outside the image): the larger of the Prewitt gradients
// |gx| and |gy| (|gy| when they are equal).
template <typename P>
double prewittReference(const P &pixel, int x, int y)
{
    const double a = pixel(x + 1, y) - pixel(x - 1, y);
    const double b = pixel(x + 1, y + 1) - pixel(x - 1, y - 1);
    const double c = pixel(x + 1, y - 1) - pixel(x - 1, y + 1);
    const double d = pixel(x, y + 1) - pixel(x, y - 1);
    const double gx = std::fabs(a + b + c);
    const double gy = std::fabs((b - c) + d);
    return gx > gy ? gx : gy;
}

} // namespace AlignmentImages

#endif
