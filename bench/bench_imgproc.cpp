// The image alignment panel's arithmetic on 2048 x 2048 images: the edge
// image of a detector image, and one step of the shift search (the scores of
// the eight neighbours of a shift), each against a plain loop over the same
// arithmetic on the same data in the same run.
//
// The *VsPlain benchmarks time both in alternation within every iteration
// and report the ratio ours / plain as the counter "ratio" (target at most
// 1.5); their own time is ours. Targets: edge image at most 30 ms, search
// step at most 60 ms.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "AlignmentImages.h"
#include "ImageAlignment.h"
#include "TiffData.h"

namespace {

const int Size = 2048;

struct Data
{
    std::unique_ptr<TiffData> image;      // a disc, stored as 16-bit rows
    std::vector<quint16> plainPixels;     // the same pixels in one array
    std::unique_ptr<ProcMatrix> edges;
    std::unique_ptr<ProcMatrix> current;  // binarised edges of a displaced disc
    std::unique_ptr<ProcMatrix> reference;
    std::vector<double> plainEdges;

    Data()
    {
        AlignmentImages::Disc disc;
        disc.cx = disc.cy = Size / 2;
        disc.radius = 600;
        image.reset(AlignmentImages::stored(Size, Size, disc));
        plainPixels.resize(size_t(Size) * Size);
        for (int y = 0; y < Size; y++)
            for (int x = 0; x < Size; x++)
                plainPixels[size_t(y) * Size + x] = quint16(image->pixelAt(x, y));
        edges = ProcMatrix::create(Size, Size);
        plainEdges.resize(size_t(Size) * Size);
        reference = binarised(*image);
        std::unique_ptr<TiffData> moved(AlignmentImages::stored(Size, Size, disc.movedBy(-3, 2)));
        current = binarised(*moved);
    }

    static std::unique_ptr<ProcMatrix> binarised(const TiffData &t)
    {
        std::unique_ptr<ProcMatrix> e = ProcMatrix::create(Size, Size);
        ImageAlignment::prewittEdges(t, *e);
        std::unique_ptr<ProcMatrix> b = ProcMatrix::create(Size, Size);
        ImageAlignment::binarize(*e, e->minValue + 0.1 * (e->maxValue - e->minValue), *b);
        return b;
    }
};

Data &data()
{
    static Data d;
    return d;
}

// The edge image written as the definition reads: every neighbour read with
// its own bounds test, then the extrema.
void plainEdges(const std::vector<quint16> &pix, std::vector<double> &out, double &mn, double &mx)
{
    auto P = [&](int x, int y) -> double {
        return x < 0 || y < 0 || x >= Size || y >= Size ? 0.0 : double(pix[size_t(y) * Size + x]);
    };
    for (int y = 0; y < Size; y++)
        for (int x = 0; x < Size; x++)
            out[size_t(y) * Size + x] = AlignmentImages::prewittReference(P, x, y);
    mn = DBL_MAX;
    mx = DBL_MIN;
    for (double v : out) {
        mn = v < mn ? v : mn;
        mx = v > mx ? v : mx;
    }
}

// Eight full passes, one per neighbour, each pixel tested for its partner
// (both inside the part the score counts).
void plainStep(const ProcMatrix &b, const ProcMatrix &r, int sx, int sy, double score[8])
{
    for (int k = 0; k < 8; k++) {
        const int tx = sx + ImageAlignment::neighbourDx[k];
        const int ty = sy + ImageAlignment::neighbourDy[k];
        double bb = 0, rr = 0, br = 0;
        for (int y = 0; y < Size; y++)
            for (int x = 0; x < Size; x++) {
                const int rx = x + tx, ry = y + ty;
                if (rx < r.innerX0 || ry < r.innerY0 || rx >= r.innerX1 || ry >= r.innerY1)
                    continue;
                if (x < b.innerX0 || y < b.innerY0 || x >= b.innerX1 || y >= b.innerY1)
                    continue;
                const double bv = b.data[size_t(y) * Size + x];
                const double rv = r.data[size_t(ry) * Size + rx];
                rr += rv * rv;
                bb += bv * bv;
                br += bv * rv;
            }
        score[k] = rr * bb > 0 ? br / std::sqrt(rr * bb) : 0;
    }
}

void BM_EdgeDetect2048(benchmark::State &state)
{
    Data &d = data();
    for (auto _ : state) {
        ImageAlignment::prewittEdges(*d.image, *d.edges);
        benchmark::DoNotOptimize(d.edges->data);
    }
}
BENCHMARK(BM_EdgeDetect2048)->Unit(benchmark::kMillisecond);

void BM_EdgeDetect2048PlainLoop(benchmark::State &state)
{
    Data &d = data();
    double mn, mx;
    for (auto _ : state) {
        plainEdges(d.plainPixels, d.plainEdges, mn, mx);
        benchmark::DoNotOptimize(d.plainEdges.data());
        benchmark::DoNotOptimize(mx);
    }
}
BENCHMARK(BM_EdgeDetect2048PlainLoop)->Unit(benchmark::kMillisecond);

void BM_EdgeDetect2048VsPlain(benchmark::State &state)
{
    Data &d = data();
    double ours = 0, plain = 0, mn, mx;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        ImageAlignment::prewittEdges(*d.image, *d.edges);
        benchmark::DoNotOptimize(d.edges->data);
        const double o = t.nsecsElapsed() * 1e-9;
        t.start();
        plainEdges(d.plainPixels, d.plainEdges, mn, mx);
        benchmark::DoNotOptimize(d.plainEdges.data());
        plain += t.nsecsElapsed() * 1e-9;
        ours += o;
        state.SetIterationTime(o);
    }
    if (!std::equal(d.plainEdges.begin(), d.plainEdges.end(), d.edges->data) || mx != d.edges->maxValue)
        state.SkipWithError("edge images differ");
    state.counters["ratio"] = ours / plain;
    state.counters["plain_ms"] = 1000 * plain / state.iterations();
}
BENCHMARK(BM_EdgeDetect2048VsPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_SearchStep2048(benchmark::State &state)
{
    Data &d = data();
    double score[8];
    for (auto _ : state) {
        ImageAlignment::neighbourScores(*d.current, *d.reference, Size, Size, 1, -1, score);
        benchmark::DoNotOptimize(score);
    }
}
BENCHMARK(BM_SearchStep2048)->Unit(benchmark::kMillisecond);

void BM_SearchStep2048PlainLoop(benchmark::State &state)
{
    Data &d = data();
    double score[8];
    for (auto _ : state) {
        plainStep(*d.current, *d.reference, 1, -1, score);
        benchmark::DoNotOptimize(score);
    }
}
BENCHMARK(BM_SearchStep2048PlainLoop)->Unit(benchmark::kMillisecond);

void BM_SearchStep2048VsPlain(benchmark::State &state)
{
    Data &d = data();
    double ours = 0, plain = 0;
    double a[8], b[8];
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        ImageAlignment::neighbourScores(*d.current, *d.reference, Size, Size, 1, -1, a);
        benchmark::DoNotOptimize(a);
        const double o = t.nsecsElapsed() * 1e-9;
        t.start();
        plainStep(*d.current, *d.reference, 1, -1, b);
        benchmark::DoNotOptimize(b);
        plain += t.nsecsElapsed() * 1e-9;
        ours += o;
        state.SetIterationTime(o);
    }
    if (!std::equal(a, a + 8, b))
        state.SkipWithError("scores differ");
    state.counters["ratio"] = ours / plain;
    state.counters["plain_ms"] = 1000 * plain / state.iterations();
}
BENCHMARK(BM_SearchStep2048VsPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// The whole search from (0, 0) to the displacement (3, -2): four steps of
// eight trials and the final check.
void BM_ShiftSearch2048(benchmark::State &state)
{
    Data &d = data();
    for (auto _ : state) {
        const ImageAlignment::ShiftSearch s =
            ImageAlignment::searchShift(*d.current, *d.reference, Size, Size, 0, 0, 0, 4 * Size);
        if (s.sx != 3 || s.sy != -2)
            state.SkipWithError("search did not find (3, -2)");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ShiftSearch2048)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
