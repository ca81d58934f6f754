// Saving results.
//
// BM_SaveRawSpectra / BM_SaveXafsSpectra: the spectra of every block of a
// 512 x 512 series of 100 energies with half widths 0 (262144 lines) written
// as one text file; target at least 50 MB/s of text (bytes_per_second).
// BM_PlainWrite: the same number of bytes written from memory by a plain
// loop into the same kind of file, the ceiling the exports are measured
// against in the same run.
// BM_SaveMapTiff2048: a 2048 x 2048 result map saved as a 16-bit TIFF of the
// image size (scaling and file); target under 50 ms. BM_PlainWriteTiffBytes:
// its 8 MB written from memory by a plain loop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

#include "Analyzed2DRes.h"
#include "Body.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "TiffData.h"

namespace {

const int Side = 512;
const int Energies = 100;

// An I1 image of a smooth edge that moves with x: transmitted counts fall
// across the edge energy 7112 eV, more for larger y.
TiffData *makeI1(int index)
{
    auto *t = new TiffData;
    t->pixelType = TiffData::Img16;
    t->pixelBytes = 2;
    t->width = Side;
    t->height = Side;
    t->energy = 7050 + 1.5 * index;
    t->fileName = QString("I1_%1.tif").arg(index);
    for (int y = 0; y < Side; y++) {
        auto *row = new quint16[Side];
        for (int x = 0; x < Side; x++) {
            const double e0 = 7112 + 4.0 * x / Side;
            const double mu = 0.2 + (0.5 + y / double(Side)) / (1 + std::exp(-(t->energy - e0) / 2));
            row[x] = quint16(std::lround(40000 * std::exp(-mu)));
        }
        t->rows.push_back(row);
    }
    t->minValue = 0;
    t->maxValue = 65535;
    return t;
}

struct Fixture
{
    std::unique_ptr<QApplication> app;
    std::unique_ptr<Body> body;
    QTemporaryDir dir;

    Fixture()
    {
        static int argc = 1;
        static char name[] = "bench_saving";
        static char *argv[] = {name, nullptr};
        initGlobals();
        app.reset(new QApplication(argc, argv));
        body.reset(new Body);
        body->ui.HWidth->setText("0");
        body->ui.VWidth->setText("0");
        for (int i = 0; i < Energies; i++)
            body->i1Images << makeI1(i);
        body->imageW = Side;
        body->imageH = Side;
        body->ui.dispA->view = QRectF(0, 0, Side, Side);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

qint64 lastExportBytes = 0;

void exportBench(benchmark::State &state, bool xafs)
{
    Fixture &f = fixture();
    const QString file = f.dir.filePath(xafs ? "xafs.dat" : "raw.dat");
    for (auto _ : state) {
        const bool ok = xafs ? f.body->saveEachXafsSpectrum(file) : f.body->saveEachRawSpectrum(file);
        if (!ok)
            state.SkipWithError("export failed");
    }
    lastExportBytes = QFileInfo(file).size();
    state.SetBytesProcessed(state.iterations() * lastExportBytes);
    state.counters["MB"] = double(lastExportBytes) / 1e6;
}

void BM_SaveRawSpectra(benchmark::State &state)
{
    exportBench(state, false);
}
BENCHMARK(BM_SaveRawSpectra)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_SaveXafsSpectra(benchmark::State &state)
{
    exportBench(state, true);
}
BENCHMARK(BM_SaveXafsSpectra)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// A plain loop: n bytes from memory into a QSaveFile in 1 MB writes.
void plainWrite(benchmark::State &state, qint64 n)
{
    Fixture &f = fixture();
    const QString file = f.dir.filePath("plain.dat");
    std::vector<char> chunk(1 << 20, '7');
    for (auto _ : state) {
        QSaveFile out(file);
        out.open(QIODevice::WriteOnly);
        for (qint64 left = n; left > 0; left -= qint64(chunk.size()))
            out.write(chunk.data(), std::min<qint64>(left, qint64(chunk.size())));
        if (!out.commit())
            state.SkipWithError("plain write failed");
    }
    state.SetBytesProcessed(state.iterations() * n);
}

void BM_PlainWrite(benchmark::State &state)
{
    plainWrite(state, lastExportBytes > 0 ? lastExportBytes : qint64(400) << 20);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_SaveMapTiff2048(benchmark::State &state)
{
    Fixture &f = fixture();
    const int n = 2048;
    Analyzed2DRes map("map");
    AreaIterator it;
    it.init(n, n, 0, 0, QRectF(0, 0, n, n), -1, -1);
    map.resetToArea(it);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            map.data[x + y * n] = std::sin(x * 0.01) * std::cos(y * 0.02) * 10;
    const QString file = f.dir.filePath("map.tif");
    for (auto _ : state) {
        if (!map.saveAsTiff(file, true, -10, 10, false))
            state.SkipWithError("TIFF save failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(n) * n * 2);
}
BENCHMARK(BM_SaveMapTiff2048)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_PlainWriteTiffBytes(benchmark::State &state)
{
    plainWrite(state, qint64(2048) * 2048 * 2);
}
BENCHMARK(BM_PlainWriteTiffBytes)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
