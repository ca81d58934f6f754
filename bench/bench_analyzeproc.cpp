// Cost of one LCF fit, one MLCF fit and one element request, as run for every
// mouse move over the image and for every block of an area scan.
#include "AnalyzeProc.h"
#include "ElementTables.h"
#include "Spectrum.h"
#include "XafsSpectrum.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>

namespace {

// An absorption edge near 7112 eV with some fine structure, 0.5 eV apart
// near the edge and coarser elsewhere; shape varies with the index.
Spectrum edgeSpectrum(int variant, int points)
{
    Spectrum s;
    const double e0 = 7105 + 2.0 * variant;
    for (int i = 0; i < points; ++i) {
        const double e = 6950 + i * (900.0 / points);
        const double k = e > e0 ? std::sqrt(e - e0) : 0;
        const double y = 0.2 - 1e-4 * (e - 6950) + (0.5 + std::atan((e - e0) / (1.5 + variant)) / M_PI)
                         * (1.0 + 0.05 * std::sin(k * (1.5 + 0.2 * variant)) * std::exp(-k / 20));
        s.addPoint(e, y);
    }
    return s;
}

LcfRequest lcfRequest(int refs, bool mlcf)
{
    LcfRequest r;
    r.sample = XafsSpectrum(edgeSpectrum(1, 200), true, 0);
    r.mlcf = mlcf;
    for (int j = 0; j < refs; ++j) {
        LcfReferenceInput in;
        in.used = true;
        in.spectrum = XafsSpectrum(edgeSpectrum(j, 400), true, 0);
        r.references.append(in);
    }
    return r;
}

void fit(benchmark::State &state, bool mlcf)
{
    AnalyzeProc proc;
    const LcfRequest r = lcfRequest(int(state.range(0)), mlcf);
    for (auto _ : state)
        proc.analyzeSpectrum0(r);
}

void BM_LcfFit(benchmark::State &state)
{
    fit(state, false);
}

void BM_MlcfFit(benchmark::State &state)
{
    fit(state, true);
}

void BM_ElemsRequest(benchmark::State &state)
{
    loadVictoreenTable();
    AnalyzeProc proc;
    ElemsRequest r;
    Spectrum raw;
    for (int i = 0; i < 200; ++i) {
        const double e = 6400 + i * 5.0;
        raw.addPoint(e, 0.3 * (e > 6539 ? 1 : 0) + (e > 7112 ? 1 : 0) + 0.1 * (e > 7709 ? 1 : 0));
    }
    r.sample = XafsSpectrum(raw, false, 0);
    const int zs[] = {25, 26, 27, 28};
    for (int z : zs) {
        ElemRowInput row;
        row.atomicNumber = z;
        row.dE = 20;
        row.roiStart = edgeEnergy(z, 0) + 30;
        row.roiEnd = row.roiStart + 50;
        row.thDMut = 0.01;
        r.rows.append(row);
    }
    for (auto _ : state)
        proc.analyzeSpectrumElems0(r);
}

} // namespace

BENCHMARK(BM_LcfFit)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MlcfFit)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ElemsRequest)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
