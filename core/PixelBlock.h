// Memory for the pixels of one image, and the scans a reader makes over
// freshly read 16-bit pixels.
#ifndef KORVELIN_PIXELBLOCK_H
#define KORVELIN_PIXELBLOCK_H

#include <QtGlobal>

#include <cstddef>

// A block for the pixels of one image. Large blocks are aligned to 2 MB and
// marked for transparent huge pages: a fresh detector image then costs a few
// page faults instead of thousands, which dominates the load time of a
// series. Null when the size cannot be allocated. Freed with freePixelBlock.
void *allocatePixelBlock(quint64 bytes);
void freePixelBlock(void *block);

// Widens lo and hi with the values p[0 .. count-1]. Written as a plain loop
// over 16-bit values, which the compiler turns into SIMD min/max.
void minMax16(const quint16 *p, size_t count, quint16 &lo, quint16 &hi);
// The same, after swapping the two bytes of every value in place (pixels of
// a file written in the other byte order).
void swapMinMax16(quint16 *p, size_t count, quint16 &lo, quint16 &hi);

#endif
