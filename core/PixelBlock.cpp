#include "PixelBlock.h"

#include <cstdlib>
#include <limits>
#include <sys/mman.h>

void *allocatePixelBlock(quint64 bytes)
{
    if (bytes == 0 || bytes > quint64(std::numeric_limits<size_t>::max()))
        return nullptr;
    const size_t huge = size_t(2) << 20;
    void *p = nullptr;
    const size_t alignment = bytes >= huge ? huge : 64;
    if (posix_memalign(&p, alignment, size_t(bytes)) != 0)
        return nullptr;
#ifdef MADV_HUGEPAGE
    if (alignment == huge)
        madvise(p, size_t(bytes), MADV_HUGEPAGE);
#endif
    return p;
}

void freePixelBlock(void *block)
{
    std::free(block);
}

void minMax16(const quint16 *p, size_t count, quint16 &lo, quint16 &hi)
{
    quint16 a = lo, b = hi;
    for (size_t i = 0; i < count; i++) {
        const quint16 v = p[i];
        a = v < a ? v : a;
        b = v > b ? v : b;
    }
    lo = a;
    hi = b;
}

void swapMinMax16(quint16 *p, size_t count, quint16 &lo, quint16 &hi)
{
    quint16 a = lo, b = hi;
    for (size_t i = 0; i < count; i++) {
        const quint16 v = quint16((p[i] >> 8) | (p[i] << 8));
        p[i] = v;
        a = v < a ? v : a;
        b = v > b ? v : b;
    }
    lo = a;
    hi = b;
}
