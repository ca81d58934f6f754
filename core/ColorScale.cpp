/*
 * Colours for the scale: color turns one normalised value into a QColor through colorAt.
 * lookupTable16 precomputes the bytes of every 16-bit pixel value over a data range, so that
 * renderers index the table instead of calling colorAt per pixel. showRange stores the labelled
 * range, then calls paintCBar, which draws nothing here.
 */
#include "ColorScale.h"
#include "ColorTables.h"

#include <cmath>

ColorScale *mainColorBar = nullptr;

ColorScale::ColorScale()
    : format(programImageFormat), lower(0), upper(1), bottomValue(0), topValue(1)
{
}

ColorScale::~ColorScale() = default;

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

void ColorScale::showRange(double bottom, double top)
{
    bottomValue = bottom;
    topValue = top;
    paintCBar();
}
