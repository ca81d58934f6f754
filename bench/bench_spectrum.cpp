// Normalisation, interpolation and the LU solve on sizes met in area scans.
// Each benchmark reports the heap allocations per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "MatrixOps.h"
#include "XafsSpectrum.h"

// Every heap allocation of the process, Qt's included, is counted: the
// program's malloc family stands in front of glibc's.
namespace {
std::atomic<long> g_allocations{0};
}

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}

namespace {

// A 600-point Fe K edge: Victoreen-like backgrounds, an arctan step at
// 7112 eV and a damped oscillation above it; 1 eV steps near the edge and
// wider ones away from it.
Spectrum ironEdge()
{
    Spectrum s;
    double e = 6900;
    for (int i = 0; i < 600; ++i) {
        const double l = 12398.424360387684 / e;
        const double background = 0.1 + 0.05 * l * l * l;
        const double step = 0.5 + std::atan((e - 7112) / 2) / M_PI;
        const double k = e > 7112 ? std::sqrt(0.2625 * (e - 7112)) : 0;
        const double wiggle = 0.1 * std::sin(2 * 2.5 * k) * std::exp(-0.01 * k * k);
        s.addPoint(e, background + 1.8 * step * (1 + wiggle));
        e += (e > 7050 && e < 7250) ? 0.5 : 3;
    }
    return s;
}

double minimum(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

void reportAllocations(benchmark::State &state, long before)
{
    state.counters["allocs/iter"] = benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
}

// The converting constructor: copy of the raw series, both lines and the four curves.
void BM_Normalize600(benchmark::State &state)
{
    const bool victoreen = state.range(0) != 0;
    const Spectrum raw = ironEdge();
    const long before = g_allocations.load();
    for (auto _ : state) {
        XafsSpectrum x(raw, victoreen, 0);
        benchmark::DoNotOptimize(x.edgeJump);
    }
    reportAllocations(state, before);
    state.SetLabel(victoreen ? "victoreen" : "straight");
}
BENCHMARK(BM_Normalize600)->Arg(1)->Arg(0)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("min", minimum);

// Fitting and normalising again an existing spectrum reuses its storage.
void BM_Refit600(benchmark::State &state)
{
    const bool victoreen = state.range(0) != 0;
    XafsSpectrum x(ironEdge(), victoreen, 0);
    const long before = g_allocations.load();
    for (auto _ : state) {
        x.refit(victoreen);
        benchmark::DoNotOptimize(x.edgeJump);
    }
    reportAllocations(state, before);
    state.SetLabel(victoreen ? "victoreen" : "straight");
}
BENCHMARK(BM_Refit600)->Arg(1)->Arg(0)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("min", minimum);

void BM_Interpolate600(benchmark::State &state)
{
    const Spectrum s = ironEdge();
    std::vector<double> xs(4096);
    unsigned seed = 12345;
    const double lo = s.xAt(0), hi = s.xAt(s.count() - 1);
    for (double &x : xs) {
        seed = seed * 1103515245u + 12345u;
        x = lo + (hi - lo) * ((seed >> 8) & 0xffff) / 65535.0;
    }
    std::size_t i = 0;
    const long before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.interpolate(xs[i]));
        i = (i + 1) & 4095;
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_Interpolate600)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("min", minimum);

// A 12 x 12 system (ten references plus two extra terms of an LCF fit),
// matrices allocated once outside the loop.
void BM_LuSolve12(benchmark::State &state)
{
    const int n = 12;
    const MatrixOps ops;
    double **a = ops.newMatrix(n), **l = ops.newMatrix(n), **u = ops.newMatrix(n);
    double *b = ops.newVector(n), *y = ops.newVector(n), *x = ops.newVector(n);
    int *perm = ops.newIntVector(n);
    unsigned seed = 7;
    for (int i = 0; i < n; ++i) {
        b[i] = i + 1;
        for (int j = 0; j < n; ++j) {
            seed = seed * 1103515245u + 12345u;
            a[i][j] = ((seed >> 8) & 0xffff) / 65535.0 + (i == j ? n : 0);
        }
    }
    const long before = g_allocations.load();
    for (auto _ : state) {
        ops.luDecompose(n, a, l, u, perm);
        ops.forwardSubstitute(n, l, b, y, perm);
        ops.backSubstitute(n, u, y, x, perm);
        benchmark::DoNotOptimize(x[perm[0]]);
    }
    reportAllocations(state, before);
    ops.deleteMatrix(n, a);
    ops.deleteMatrix(n, l);
    ops.deleteMatrix(n, u);
    ops.deleteVector(b);
    ops.deleteVector(y);
    ops.deleteVector(x);
    ops.deleteIntVector(perm);
}
BENCHMARK(BM_LuSolve12)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("min", minimum);

} // namespace

BENCHMARK_MAIN();
