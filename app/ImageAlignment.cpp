#include "ImageAlignment.h"

#include <QtGlobal>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "TiffData.h"

const double ProcMatrix::minStart = DBL_MAX;
const double ProcMatrix::maxStart = DBL_MIN;

std::unique_ptr<ProcMatrix> ProcMatrix::create(int width, int height)
{
    if (width < 0 || height < 0)
        return nullptr;
    std::unique_ptr<ProcMatrix> m(new ProcMatrix);
    m->width = width;
    m->height = height;
    m->innerX1 = width;
    m->innerY1 = height;
    const size_t n = size_t(width) * size_t(height);
    if (n > 0) {
        m->data = new (std::nothrow) double[n]();
        if (!m->data)
            return nullptr;
    }
    return m;
}

std::unique_ptr<ProcMatrix> ProcMatrix::copyOf(const ProcMatrix &src)
{
    std::unique_ptr<ProcMatrix> m = create(src.width, src.height);
    if (!m)
        return nullptr;
    if (m->data)
        std::memcpy(m->data, src.data, sizeof(double) * size_t(src.width) * size_t(src.height));
    m->minValue = src.minValue;
    m->maxValue = src.maxValue;
    m->innerX0 = src.innerX0;
    m->innerY0 = src.innerY0;
    m->innerX1 = src.innerX1;
    m->innerY1 = src.innerY1;
    return m;
}

ProcMatrix::~ProcMatrix()
{
    delete[] data;
}

void ProcMatrix::recomputeExtrema()
{
    double mn = minStart;
    double mx = maxStart;
    const size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; i++) {
        const double v = data[i];
        mn = v < mn ? v : mn;
        mx = v > mx ? v : mx;
    }
    minValue = mn;
    maxValue = mx;
}

namespace ImageAlignment {

const int neighbourDx[neighbourCount] = {1, 1, 1, 0, -1, -1, -1, 0};
const int neighbourDy[neighbourCount] = {1, 0, -1, -1, -1, 0, 1, 1};

namespace {

// Row y of the matrix into buf[1 .. w], with buf[0] and buf[w + 1] the
// pixels beside it, all read through pixelAt: the stored pixels at the
// position where the image's shift shows the stored pixel (x, y), outside
// the stored image zeros (a row outside it is all zeros); the shown pixels
// where they are shown, so that the shown image continues beyond the
// matrix where its stored pixels do. A position that leaves the int range
// reads zeros, as the shifted image does there.
void pixelRow(const TiffData &img, Pixels pixels, int y, int w, int h, double *buf)
{
    const bool stored = pixels == Pixels::Stored;
    const qint64 sy = qint64(y) + (stored ? img.yShift : 0);
    const qint64 sx0 = stored ? qint64(img.xShift) : 0;
    if ((stored && (y < 0 || y >= h)) || sy < INT_MIN || sy > INT_MAX || sx0 + w - 1 > INT_MAX
        || sx0 < INT_MIN) {
        std::fill(buf, buf + w + 2, 0.0);
        return;
    }
    const int ys = int(sy);
    const int xs = int(sx0);
    for (int x = 0; x < w; x++)
        buf[x + 1] = img.pixelAt(x + xs, ys);
    buf[0] = stored ? 0 : img.pixelAt(xs - 1, ys);
    buf[w + 1] = stored ? 0 : img.pixelAt(xs + w, ys);
}

// [lo, hi) of the positions p in [0, size) whose box p - 1 .. p + 1 lies in
// the image's run [at, at + length).
void innerRun(qint64 at, qint64 length, int size, int &lo, int &hi)
{
    lo = int(std::clamp<qint64>(at + 1, 0, size));
    hi = int(std::clamp<qint64>(at + length - 1, lo, size));
}

} // namespace

void prewittEdges(const TiffData &image, ProcMatrix &edges, Pixels pixels)
{
    const int w = edges.width;
    const int h = edges.height;
    if (w > 0 && h > 0) {
        // Three rolling rows (above, at and below y), each with the pixel on
        // either side, so that the inner loop has no bounds tests.
        std::vector<double> rows(3 * size_t(w + 2));
        double *up = rows.data();
        double *mid = up + (w + 2);
        double *down = mid + (w + 2);
        pixelRow(image, pixels, -1, w, h, up);
        pixelRow(image, pixels, 0, w, h, mid);
        for (int y = 0; y < h; y++) {
            pixelRow(image, pixels, y + 1, w, h, down);
            double *out = edges.data + size_t(y) * size_t(w);
            for (int i = 1; i <= w; i++) {
                const double a = mid[i + 1] - mid[i - 1];
                const double b = down[i + 1] - up[i - 1];
                const double c = up[i + 1] - down[i - 1];
                const double d = down[i] - up[i];
                const double gx = std::fabs(a + b + c);
                const double gy = std::fabs((b - c) + d);
                out[i - 1] = gx > gy ? gx : gy;
            }
            double *t = up;
            up = mid;
            mid = down;
            down = t;
        }
    }
    edges.recomputeExtrema();
    const bool shown = pixels == Pixels::AsShown;
    innerRun(shown ? image.xShift : 0, image.width, w, edges.innerX0, edges.innerX1);
    innerRun(shown ? image.yShift : 0, image.height, h, edges.innerY0, edges.innerY1);
}

void binarize(const ProcMatrix &in, double threshold, ProcMatrix &out)
{
    const size_t n = size_t(std::min(in.width, out.width)) * size_t(std::min(in.height, out.height));
    if (in.width == out.width) {
        for (size_t i = 0; i < n; i++)
            out.data[i] = in.data[i] > threshold ? 1.0 : 0.0;
    } else {
        for (int y = 0; y < std::min(in.height, out.height); y++)
            for (int x = 0; x < std::min(in.width, out.width); x++)
                out.data[size_t(y) * out.width + x] = in.at(x, y) > threshold ? 1.0 : 0.0;
    }
    out.recomputeExtrema();
    out.innerX0 = std::min(in.innerX0, out.width);
    out.innerY0 = std::min(in.innerY0, out.height);
    out.innerX1 = std::clamp(in.innerX1, out.innerX0, out.width);
    out.innerY1 = std::clamp(in.innerY1, out.innerY0, out.height);
}

double MatchSums::score() const
{
    const double p = rr * bb;
    return p > 0 ? br / std::sqrt(p) : 0.0;
}

namespace {

// The columns x in [bLo, bHi) whose partner x + s lies in [rLo, rHi):
// [lo, hi), within [bLo, bHi].
void overlap(int bLo, int bHi, int rLo, int rHi, int s, int &lo, int &hi)
{
    const qint64 l = std::max<qint64>(bLo, qint64(rLo) - s);
    const qint64 u = std::min<qint64>(bHi, qint64(rHi) - s);
    lo = int(std::min<qint64>(l, bHi));
    hi = int(std::max<qint64>(u, lo));
}

// The columns and rows of b, and of r within the width x height area, that
// the score counts.
struct Counted {
    int bx0, bx1, by0, by1, rx0, rx1, ry0, ry1;
    Counted(const ProcMatrix &b, const ProcMatrix &r, int width, int height)
        : bx0(b.innerX0), bx1(b.innerX1), by0(b.innerY0), by1(b.innerY1), rx0(r.innerX0),
          rx1(std::max(r.innerX0, std::min(r.innerX1, width))), ry0(r.innerY0),
          ry1(std::max(r.innerY0, std::min(r.innerY1, height)))
    {
    }
    void columns(int s, int &lo, int &hi) const { overlap(bx0, bx1, rx0, rx1, s, lo, hi); }
    void rows(int s, int &lo, int &hi) const { overlap(by0, by1, ry0, ry1, s, lo, hi); }
};

// Adds the pairs b[x], r[x + o] for x from .. to - 1 of one row, in order.
inline void gatherRow(MatchSums &m, const double *bp, const double *rp, int o, int from, int to)
{
    for (int x = from; x < to; x++) {
        const double bv = bp[x];
        const double rv = rp[x + o];
        m.rr += rv * rv;
        m.bb += bv * bv;
        m.br += bv * rv;
    }
}

// gatherRow for n trials over the same columns at once. The sums are kept in
// locals (in registers, not in memory that the row pointers might alias),
// and each trial still adds its pairs in column order.
template <int n>
void gatherTrials(MatchSums *sums, const double *bp, const double *const *rows, const int *offsets, int from, int to)
{
    double rr[n], bb[n], br[n];
    const double *rp[n];
    int o[n];
    for (int k = 0; k < n; k++) {
        rr[k] = sums[k].rr;
        bb[k] = sums[k].bb;
        br[k] = sums[k].br;
        rp[k] = rows[k];
        o[k] = offsets[k];
    }
    for (int x = from; x < to; x++) {
        const double bv = bp[x];
        const double b2 = bv * bv;
        for (int k = 0; k < n; k++) {
            const double rv = rp[k][x + o[k]];
            rr[k] += rv * rv;
            bb[k] += b2;
            br[k] += bv * rv;
        }
    }
    for (int k = 0; k < n; k++) {
        sums[k].rr = rr[k];
        sums[k].bb = bb[k];
        sums[k].br = br[k];
    }
}

} // namespace

MatchSums matchSums(const ProcMatrix &b, const ProcMatrix &r, int width, int height, int sx, int sy)
{
    MatchSums m;
    int x0, x1, y0, y1;
    const Counted counted(b, r, width, height);
    counted.columns(sx, x0, x1);
    counted.rows(sy, y0, y1);
    for (int y = y0; y < y1; y++)
        gatherRow(m, b.data + size_t(y) * b.width, r.data + size_t(y + sy) * r.width, sx, x0, x1);
    return m;
}

void neighbourScores(const ProcMatrix &b, const ProcMatrix &r, int width, int height, int sx, int sy,
                     double score[neighbourCount])
{
    const Counted counted(b, r, width, height);
    MatchSums sums[neighbourCount];
    int x0[neighbourCount], x1[neighbourCount], y0[neighbourCount], y1[neighbourCount];
    // Shifts that leave the int range have no overlap.
    bool inRange[neighbourCount];
    for (int k = 0; k < neighbourCount; k++) {
        const qint64 tx = qint64(sx) + neighbourDx[k];
        const qint64 ty = qint64(sy) + neighbourDy[k];
        inRange[k] = tx >= INT_MIN && tx <= INT_MAX && ty >= INT_MIN && ty <= INT_MAX;
        if (!inRange[k]) {
            x0[k] = x1[k] = y0[k] = y1[k] = 0;
            continue;
        }
        counted.columns(int(tx), x0[k], x1[k]);
        counted.rows(int(ty), y0[k], y1[k]);
    }
    // Columns every trial of a row pairs: the bulk of each row, walked once
    // for all eight trials while the rows of b and r are in the cache. The
    // few columns at either end that only some trials pair are added before
    // and after it, so each trial gathers its sums in the order matchSums does.
    int xa = INT_MIN, xb = INT_MAX;
    for (int k = 0; k < neighbourCount; k++) {
        xa = std::max(xa, x0[k]);
        xb = std::min(xb, x1[k]);
    }
    if (xb < xa)
        xb = xa;

    const double *rowR[neighbourCount];
    int offset[neighbourCount];
    bool active[neighbourCount];
    for (int y = 0; y < b.height; y++) {
        const double *bp = b.data + size_t(y) * b.width;
        bool all = true;
        for (int k = 0; k < neighbourCount; k++) {
            active[k] = inRange[k] && y >= y0[k] && y < y1[k] && x0[k] < x1[k];
            all = all && active[k];
            rowR[k] = active[k] ? r.data + size_t(y + sy + neighbourDy[k]) * r.width : nullptr;
            offset[k] = active[k] ? sx + neighbourDx[k] : 0;
        }
        auto addRange = [&](int k, int from, int to) { gatherRow(sums[k], bp, rowR[k], offset[k], from, to); };
        if (!all || xa >= xb) {
            for (int k = 0; k < neighbourCount; k++)
                if (active[k])
                    addRange(k, x0[k], x1[k]);
            continue;
        }
        for (int k = 0; k < neighbourCount; k++)
            addRange(k, x0[k], xa);
        gatherTrials<neighbourCount / 2>(sums, bp, rowR, offset, xa, xb);
        gatherTrials<neighbourCount / 2>(sums + neighbourCount / 2, bp, rowR + neighbourCount / 2,
                                         offset + neighbourCount / 2, xa, xb);
        for (int k = 0; k < neighbourCount; k++)
            addRange(k, xb, x1[k]);
    }
    for (int k = 0; k < neighbourCount; k++)
        score[k] = sums[k].score();
}

ShiftSearch searchShift(const ProcMatrix &b, const ProcMatrix &r, int width, int height, int sx, int sy,
                        double best, int maxSteps)
{
    ShiftSearch s;
    s.sx = sx;
    s.sy = sy;
    s.best = best;
    for (;;) {
        double score[neighbourCount];
        neighbourScores(b, r, width, height, s.sx, s.sy, score);
        const double before = s.best;
        int chosen = -1;
        for (int k = 0; k < neighbourCount; k++) {
            // A shift outside the int range is never taken.
            if ((s.sx == INT_MAX && neighbourDx[k] > 0) || (s.sx == INT_MIN && neighbourDx[k] < 0)
                || (s.sy == INT_MAX && neighbourDy[k] > 0) || (s.sy == INT_MIN && neighbourDy[k] < 0))
                continue;
            if (score[k] > s.best) {
                s.best = score[k];
                chosen = k;
            }
        }
        if (chosen < 0)
            return s;
        if (s.steps >= maxSteps) {
            s.best = before;
            s.stoppedAtLimit = true;
            return s;
        }
        s.sx += neighbourDx[chosen];
        s.sy += neighbourDy[chosen];
        s.steps++;
    }
}

} // namespace ImageAlignment
