// Memory for the pixels of one image, and the scans a reader makes over
// freshly read 16-bit pixels.
#ifndef KORVELIN_PIXELBLOCK_H
#define KORVELIN_PIXELBLOCK_H

#include <QtGlobal>

#include <cstddef>

// One block for the pixels of an image. Large blocks are mapped fresh from
// the system, aligned to 2 MB and marked for transparent huge pages: a new
// detector image then costs a few page faults instead of thousands (which
// dominates the load time of a series), and the memory goes back to the
// system as soon as the image is deleted.
class PixelBlock
{
public:
    PixelBlock() = default;
    ~PixelBlock() { release(); }
    PixelBlock(const PixelBlock &) = delete;
    PixelBlock &operator=(const PixelBlock &) = delete;
    PixelBlock(PixelBlock &&other) noexcept;
    PixelBlock &operator=(PixelBlock &&other) noexcept;

    // Releases what the block held and allocates bytes, uninitialised or
    // zeroed; false when they cannot be had.
    bool allocate(quint64 bytes, bool zeroed = false);
    void release();
    void *data() const { return m_data; }
    quint64 size() const { return m_size; }

private:
    void *m_data = nullptr;
    quint64 m_size = 0;
    bool m_mapped = false;
};

// Widens lo and hi with the values p[0 .. count-1]. Written as a plain loop
// over 16-bit values, which the compiler turns into SIMD min/max.
void minMax16(const quint16 *p, size_t count, quint16 &lo, quint16 &hi);
// The same, after swapping the two bytes of every value in place (pixels of
// a file written in the other byte order).
void swapMinMax16(quint16 *p, size_t count, quint16 &lo, quint16 &hi);

#endif
