#include "RowRenderer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int Chunk = 256;

// For each value: the table index floor((v - lo) * a + b) held to 0 .. top
// (values certainly below 1 or above top, and NaN, which colorAt also puts
// at entry 0, are moved to the middle of their end entry), and whether the
// product lies within tol of an integer. Returns whether any value was
// flagged. Plain loops the compiler vectorises; built for AVX2 as well where
// the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KORVELIN_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define KORVELIN_AVX2_CLONE
#endif

template <typename Index>
inline int levels(const double *v, int n, double lo, double a, double b, double tol, double topHalf, Index *index,
                  unsigned char *flag)
{
    for (int j = 0; j < n; j++) {
        const double y = (v[j] - lo) * a + b;
        double c = y > 0.5 ? y : 0.5;
        c = c < topHalf ? c : topHalf;
        const int k = int(c);
        const double r = c - double(k);
        index[j] = static_cast<Index>(k);
        flag[j] = (r < tol) | (r > 1.0 - tol);
    }
    unsigned char any = 0;
    for (int j = 0; j < n; j++)
        any |= flag[j];
    return any;
}

KORVELIN_AVX2_CLONE
int tableIndexes(const double *v, int n, double lo, double a, double b, double tol, double topHalf, int32_t *index,
                 unsigned char *flag)
{
    return levels(v, n, lo, a, b, tol, topHalf, index, flag);
}

// For the grey table holding entry i = i: the index is the grey byte.
KORVELIN_AVX2_CLONE
int greyLevels(const double *v, int n, double lo, double a, double b, double tol, double topHalf,
               unsigned char *out, unsigned char *flag)
{
    return levels(v, n, lo, a, b, tol, topHalf, out, flag);
}

} // namespace

RowRenderer::RowRenderer(const ColorScale &scale, double lo, double span) : m_scale(scale), m_lo(lo), m_span(span)
{
    double steps = 0; // colorAt's index is int(t * steps)
    if (scale.format == grayImageFormat) {
        steps = 256;
        m_top = grayTableSize - 1;
        m_table = grayTable;
        m_identity = true;
        for (int i = 0; i < grayTableSize; i++)
            m_identity = m_identity && grayTable[i] == i;
    } else if (scale.format == rgbImageFormat) {
        steps = heatTopEntry;
        m_top = heatTopEntry;
        m_table = heatTable;
    } else {
        return; // colorAt writes nothing for other formats
    }
    m_bpp = bytesPerPixel(scale.format);
    // colorAt computes t = ((v - lo) / span - lower) / d and int(t * steps);
    // y = (v - lo) * a + b has the same real value. Each form rounds at most
    // six times, so they differ by less than 12 * 2^-53 * (|y| + |b|); m_tol
    // is 64 * 2^-53 * (top + 2 + |b|), more than that wherever y is in the
    // table's range. Where y is farther than m_tol from an integer, both
    // forms have the same integer part.
    const double d = scale.upper - scale.lower;
    m_a = steps / (span * d);
    m_b = -(steps * scale.lower) / d;
    m_tol = std::ldexp(1.0, -47) * (m_top + 2 + std::fabs(m_b));
    m_fast = std::isfinite(lo) && std::isnormal(span) && std::isfinite(scale.lower) && std::isnormal(d)
             && std::isnormal(m_a) && std::isfinite(m_b) && m_tol < 0.25;
}

unsigned char *RowRenderer::renderExactly(const double *values, int count, unsigned char *out) const
{
    for (int j = 0; j < count; j++)
        out = m_scale.colorAt((values[j] - m_lo) / m_span, out);
    return out;
}

unsigned char *RowRenderer::render(const double *values, int count, unsigned char *out) const
{
    if (!m_fast)
        return renderExactly(values, count, out);
    int32_t index[Chunk];
    unsigned char flag[Chunk];
    const double topHalf = m_top + 0.5;
    for (int j0 = 0; j0 < count; j0 += Chunk) {
        const int n = count - j0 < Chunk ? count - j0 : Chunk;
        const double *v = values + j0;
        bool any;
        if (m_identity) {
            any = greyLevels(v, n, m_lo, m_a, m_b, m_tol, topHalf, out, flag) != 0;
        } else if (m_bpp == 1) {
            any = tableIndexes(v, n, m_lo, m_a, m_b, m_tol, topHalf, index, flag) != 0;
            for (int j = 0; j < n; j++)
                out[j] = m_table[index[j]];
        } else {
            any = tableIndexes(v, n, m_lo, m_a, m_b, m_tol, topHalf, index, flag) != 0;
            for (int j = 0; j < n; j++)
                std::memcpy(out + 3 * j, m_table + 3 * index[j], 3);
        }
        if (any)
            for (int j = 0; j < n; j++)
                if (flag[j])
                    renderExactly(v + j, 1, out + j * m_bpp);
        out += n * m_bpp;
    }
    return out;
}
