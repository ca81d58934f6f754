// Conversion of a computed drawing coordinate to a whole pixel.
#ifndef KORVELIN_SCREENPIXEL_H
#define KORVELIN_SCREENPIXEL_H

// Integer part of v (truncated toward zero), held to +-2^24 so that any
// later int arithmetic and the painter survive it; NaN gives 0. Never
// converts a non-finite or out-of-range double to int.
inline int toScreenPixel(double v)
{
    if (!(v == v))
        return 0;
    const double lim = 1 << 24;
    if (v > lim)
        return 1 << 24;
    if (v < -lim)
        return -(1 << 24);
    return static_cast<int>(v);
}

#endif
