// Image loading, box sums and display rendering.
//
// BM_PlainRead / BM_PlainReadHeld / BM_LoadTiffSeries: 100 uncompressed
// 2048 x 2048 16-bit TIFFs read from the page cache: with plain read() calls
// into one small reused buffer (as cat does), with read() calls into a fresh
// buffer per file that is kept until the whole series is in memory (what any
// loader must at least do), and through TiffData::load; compare their
// bytes_per_second. The load benchmark also reports the memory a loaded
// series holds against its pixel bytes (series_rss_ratio; target at most
// 1.05).
#include <benchmark/benchmark.h>

#include "ColorScale.h"
#include "ColorTables.h"
#include "TiffData.h"
#include "TiffWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int SeriesSize = 100;
constexpr int Side = 2048;

// The series is written once and shared by the benchmarks that read it.
struct Series {
    QTemporaryDir dir;
    std::vector<QString> files;
    Series()
    {
        std::vector<quint16> pixels(size_t(Side) * Side);
        std::mt19937 rng(1);
        for (quint16 &p : pixels)
            p = quint16(rng());
        TiffWriter writer;
        for (int i = 0; i < SeriesSize; i++) {
            const QString name = dir.filePath(QString("img-%1.tif").arg(i, 3, 10, QLatin1Char('0')));
            pixels[0] = quint16(i);
            if (!writer.write(name, Side, Side, pixels.data()))
                abort();
            files.push_back(name);
        }
    }
};

Series &series()
{
    static Series s;
    return s;
}

// Resident memory of the process in bytes (VmRSS).
qint64 residentBytes()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

qint64 plainReadAll(const std::vector<QString> &files, std::vector<char> &buffer)
{
    qint64 total = 0;
    for (const QString &name : files) {
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY);
        if (fd < 0)
            abort();
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            total += n;
        ::close(fd);
    }
    return total;
}

void BM_PlainRead(benchmark::State &state)
{
    const Series &s = series();
    std::vector<char> buffer(128 * 1024);
    qint64 bytes = 0;
    for (auto _ : state)
        bytes += plainReadAll(s.files, buffer);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainReadHeld(benchmark::State &state)
{
    const Series &s = series();
    qint64 bytes = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<char[]>> held;
        for (const QString &name : s.files) {
            const qint64 size = QFileInfo(name).size();
            held.emplace_back(new char[size_t(size)]);
            const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY);
            if (fd < 0)
                abort();
            qint64 at = 0;
            ssize_t n;
            while (at < size && (n = ::read(fd, held.back().get() + at, size_t(size - at))) > 0)
                at += n;
            ::close(fd);
            bytes += at;
        }
        state.PauseTiming();
        held.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainReadHeld)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadTiffSeries(benchmark::State &state)
{
    const Series &s = series();
    std::vector<char> warm(128 * 1024);
    plainReadAll(s.files, warm); // into the page cache
    const double pixelBytes = double(SeriesSize) * Side * Side * 2;
    qint64 bytes = 0;
    double worstRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0); // freed memory of earlier runs must not count as held
        const qint64 before = residentBytes();
        state.ResumeTiming();
        QVector<TiffData *> list;
        for (const QString &name : s.files) {
            TiffData *t = new TiffData;
            if (!t->load(name))
                abort();
            list.push_back(t);
            bytes += QFileInfo(name).size();
        }
        const qint64 held = residentBytes() - before;
        worstRatio = std::max(worstRatio, double(held) / pixelBytes);
        state.PauseTiming();
        deleteTiffDataList(list);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    state.counters["series_rss_ratio"] = worstRatio;
}
BENCHMARK(BM_LoadTiffSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cursor spectrum: an 11 x 11 box summed in each of 500 images at a
// random position. The images are 512 x 512 to keep the stack at 256 MB.
void BM_BoxSum500(benchmark::State &state)
{
    constexpr int Count = 500, W = 512, H = 512;
    std::mt19937 rng(2);
    QVector<TiffData *> stack;
    for (int i = 0; i < Count; i++) {
        TiffData *t = new TiffData;
        t->width = W;
        t->height = H;
        t->pixelType = TiffData::Img16;
        for (int r = 0; r < H; r++) {
            quint16 *row = new quint16[W];
            for (int c = 0; c < W; c++)
                row[c] = quint16(rng());
            t->rows.push_back(row);
        }
        t->xShift = i % 3;
        stack.push_back(t);
    }
    std::uniform_int_distribution<int> pos(0, W - 1);
    double sink = 0;
    for (auto _ : state) {
        const int x = pos(rng), y = pos(rng);
        for (const TiffData *t : stack)
            sink += t->boxSum(x, y, 5, 5);
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * Count);
    deleteTiffDataList(stack);
}
BENCHMARK(BM_BoxSum500)->Unit(benchmark::kMicrosecond);

// The display image of a 2048 x 2048 16-bit image (target: at most 15 ms),
// as rebuilt for the shown image on every threshold drag.
void BM_MakeImage2048(benchmark::State &state)
{
    initColorTables();
    ColorScale scale;
    scale.lower = 0.1;
    scale.upper = 0.8;
    mainColorBar = &scale;
    TiffData t;
    t.width = Side;
    t.height = Side;
    t.pixelType = TiffData::Img16;
    std::mt19937 rng(3);
    for (int r = 0; r < Side; r++) {
        quint16 *row = new quint16[Side];
        for (int c = 0; c < Side; c++)
            row[c] = quint16(rng());
        t.rows.push_back(row);
    }
    t.minValue = 0;
    t.maxValue = 65535;
    t.xShift = 3;
    for (auto _ : state) {
        t.makeImage();
        benchmark::DoNotOptimize(t.displayBuffer);
    }
    mainColorBar = nullptr;
}
BENCHMARK(BM_MakeImage2048)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
