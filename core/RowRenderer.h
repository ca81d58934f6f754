// Renders rows of values through a colour scale over one range: the bytes
// that ColorScale::colorAt((v - lo) / span) writes for every value, without
// a division per value.
#ifndef KORVELIN_ROWRENDERER_H
#define KORVELIN_ROWRENDERER_H

#include "ColorScale.h"

class RowRenderer
{
public:
    // The scale is copied: its thresholds cannot change under a render.
    RowRenderer(const ColorScale &scale, double lo, double span);

    // Writes the colours of values[0 .. count-1] to out and returns out
    // advanced past them (bytesPerPixel(format) bytes per value, nothing for
    // a format without colours, as colorAt).
    unsigned char *render(const double *values, int count, unsigned char *out) const;

private:
    unsigned char *renderExactly(const double *values, int count, unsigned char *out) const;

    ColorScale m_scale;
    double m_lo;
    double m_span;
    // The table index of a value is floor((v - lo) * m_a + m_b), held to
    // 0 .. m_top, unless the product lies within m_tol of an integer: there
    // the rounding of the exact division decides, so such values (and NaN)
    // take colorAt with the division.
    bool m_fast = false;
    double m_a = 0;
    double m_b = 0;
    double m_tol = 0;
    int m_top = 0;
    int m_bpp = 0;
    // The grey table holds entry i = i: the index is the grey value.
    bool m_identity = false;
    const unsigned char *m_table = nullptr;
};

#endif
