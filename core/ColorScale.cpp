#include "ColorScale.h"
#include "ColorTables.h"

#include <cmath>

ColorScale *mainColorBar = nullptr;

ColorScale::ColorScale()
    : format(programImageFormat), lower(0), upper(1), bottomValue(0), topValue(1)
{
}

ColorScale::~ColorScale() = default;

unsigned char *ColorScale::colorAt(double v, unsigned char *out) const
{
    double t = (v - lower) / (upper - lower);
    // Held to 0..1; NaN (v on equal thresholds) passes and becomes entry 0.
    if (t < 0)
        t = 0;
    else if (t > 1)
        t = 1;
    if (format == rgbImageFormat) {
        const unsigned char *c = heatColorOf(t);
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        return out + 3;
    }
    if (format == grayImageFormat) {
        *out = *grayColorOf(t);
        return out + 1;
    }
    return out;
}

QColor ColorScale::color(double v) const
{
    unsigned char c[3] = {0, 0, 0};
    colorAt(v, c);
    if (format == rgbImageFormat)
        return QColor(c[0], c[1], c[2]);
    if (format == grayImageFormat)
        return QColor(c[0], c[0], c[0]);
    return QColor();
}

QVector<unsigned char> ColorScale::lookupTable16(double minValue, double maxValue) const
{
    const int bpp = (format == rgbImageFormat || format == grayImageFormat)
                        ? bytesPerPixel(format) : 0;
    QVector<unsigned char> table(65536 * bpp, 0);
    if (bpp == 0)
        return table;
    unsigned char *out = table.data();
    const double range = maxValue - minValue;
    for (int p = 0; p < 65536; ++p)
        out = colorAt((p - minValue) / range, out);
    return table;
}

void ColorScale::paintCBar()
{
}
