// The colour-scale mapping: a value normalised to 0..1 of its data range is
// mapped through a lower and an upper threshold to a grey or heat colour.
// The colour-bar widget of the views library is a ColorScale that the user
// drags; core code renders through the program-wide mainColorBar.
#ifndef KORVELIN_COLORSCALE_H
#define KORVELIN_COLORSCALE_H

#include "ColorTables.h"

#include <QColor>
#include <QVector>

class ColorScale
{
public:
    ColorScale();
    virtual ~ColorScale();

    // Writes the colour of v (1 byte for the grey format, 3 for the RGB
    // format, nothing for any other) to out and returns out advanced past it.
    unsigned char *colorAt(double v, unsigned char *out) const;
    // The colour of v; an invalid QColor for a format other than 13 and 24.
    QColor color(double v) const;

    // Lookup table for 16-bit pixel values: entry p holds the colour bytes
    // (bytesPerPixel(format) of them) of colorAt((p - minValue) /
    // (maxValue - minValue)), the same bytes a per-pixel render writes.
    // Rebuild it whenever the thresholds, the format or the range change.
    QVector<unsigned char> lookupTable16(double minValue, double maxValue) const;

    // Redraws the picture of the scale after bottomValue/topValue changed;
    // the colour-bar widget draws itself, a bare scale has nothing to draw.
    virtual void paintCBar();
    // Labels the scale with the data range bottom..top at once. Here the
    // picture is redrawn at once too; the colour-bar widget redraws it when
    // it is next painted or taken, so that a series of images shown one
    // after another between two paints costs one redraw, not one each.
    virtual void showRange(double bottom, double top);

    int format;           // QImage format: 24 grey table, 13 heat table
    double lower;         // normalised value that gets the lowest colour
    double upper;         // normalised value that gets the highest colour
    double bottomValue;   // data value of the normalised value 0
    double topValue;      // data value of the normalised value 1
};

// Once per pixel of every render: kept inline so that renderers loop
// without a call.
inline unsigned char *ColorScale::colorAt(double v, unsigned char *out) const
{
    double t = (v - lower) / (upper - lower);
    // Held to 0..1; NaN (v on equal thresholds) passes and becomes entry 0.
    if (t < 0)
        t = 0;
    else if (t > 1)
        t = 1;
    if (format == grayImageFormat) {
        *out = *grayColorOf(t);
        return out + 1;
    }
    if (format == rgbImageFormat) {
        const unsigned char *c = heatColorOf(t);
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        return out + 3;
    }
    return out;
}

// The main window's colour bar, through which images and result maps are
// rendered; nullptr until the main window sets it (initColorTables clears it).
extern ColorScale *mainColorBar;

#endif
