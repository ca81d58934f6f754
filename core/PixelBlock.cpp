#include "PixelBlock.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sys/mman.h>

namespace {

constexpr size_t HugePage = size_t(2) << 20;

// With the address sanitizer every block comes from the checked heap, so
// that a reader writing or reading past its block is caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVELIN_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KORVELIN_ADDRESS_SANITIZER)
constexpr bool MapLargeBlocks = false;
#else
constexpr bool MapLargeBlocks = true;
#endif

} // namespace

// Built for AVX2 as well where the processor has it: its 16-bit unsigned
// min/max instructions take a quarter of the time of the SSE2 emulation.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KORVELIN_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define KORVELIN_AVX2_CLONE
#endif

PixelBlock::PixelBlock(PixelBlock &&other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_mapped(other.m_mapped)
{
    other.m_data = nullptr;
    other.m_size = 0;
}

PixelBlock &PixelBlock::operator=(PixelBlock &&other) noexcept
{
    if (this != &other) {
        release();
        m_data = other.m_data;
        m_size = other.m_size;
        m_mapped = other.m_mapped;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

bool PixelBlock::allocate(quint64 bytes, bool zeroed)
{
    release();
    if (bytes == 0 || bytes > quint64(std::numeric_limits<size_t>::max()) - HugePage)
        return false;
    const size_t n = size_t(bytes);
    if (MapLargeBlocks && n >= HugePage) {
        // Mapped with room to start on a 2 MB boundary; the rest is unmapped.
        // Fresh mapped pages read 0 until they are written.
        void *p = mmap(nullptr, n + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        const uintptr_t start = reinterpret_cast<uintptr_t>(p);
        const uintptr_t aligned = (start + HugePage - 1) & ~uintptr_t(HugePage - 1);
        if (aligned > start)
            munmap(p, aligned - start);
        const uintptr_t end = start + n + HugePage;
        if (end > aligned + n)
            munmap(reinterpret_cast<void *>(aligned + n), end - (aligned + n));
        m_data = reinterpret_cast<void *>(aligned);
        m_mapped = true;
    } else if (zeroed) {
        // calloc leaves fresh pages from the system untouched until written.
        m_data = std::calloc(n, 1);
        if (!m_data)
            return false;
        m_mapped = false;
        m_size = bytes;
        return true;
    } else {
        if (posix_memalign(&m_data, n >= HugePage ? HugePage : 64, n) != 0) {
            m_data = nullptr;
            return false;
        }
        m_mapped = false;
    }
#ifdef MADV_HUGEPAGE
    if (n >= HugePage)
        madvise(m_data, n, MADV_HUGEPAGE);
#endif
    m_size = bytes;
    return true;
}

void PixelBlock::release()
{
    if (m_data) {
        if (m_mapped)
            munmap(m_data, size_t(m_size));
        else
            std::free(m_data);
    }
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

KORVELIN_AVX2_CLONE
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

KORVELIN_AVX2_CLONE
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
