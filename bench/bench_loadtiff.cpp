// Two image series (I1 and I0) of 100 uncompressed 2048 x 2048 16-bit TIFFs
// loaded at once on two LoadTiff workers in their own threads, as the main
// window loads them, against two threads doing plain read() calls of the
// same files (both from the page cache). Compare bytes_per_second.
//
// While the loaders run, the main thread's event loop serves the images as
// they arrive and a 5 ms timer; gui_max_gap_ms is the longest time between
// two timer ticks (target: below 20 ms, the GUI thread stays free), and
// gui_gaps_over_20ms counts the ticks that came later than that. On a
// machine whose cores are all busy the scheduler alone can delay a tick.
#include <benchmark/benchmark.h>

#include "LoadTiff.h"
#include "TiffData.h"
#include "TiffWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int SeriesSize = 100;
constexpr int Side = 2048;

// Both series are written once and shared by the benchmarks.
struct TwoSeries {
    QTemporaryDir dir;
    QStringList i1, i0;
    qint64 bytes = 0;
    TwoSeries()
    {
        std::vector<quint16> pixels(size_t(Side) * Side);
        std::mt19937 rng(7);
        for (quint16 &p : pixels)
            p = quint16(rng());
        TiffWriter writer;
        for (int s = 0; s < 2; s++) {
            for (int i = 0; i < SeriesSize; i++) {
                const QString name = dir.filePath(QString("%1-%2.tif").arg(s ? "i0" : "i1").arg(i, 3, 10, QLatin1Char('0')));
                pixels[0] = quint16(i);
                if (!writer.write(name, Side, Side, pixels.data()))
                    abort();
                (s ? i0 : i1) << name;
                bytes += QFileInfo(name).size();
            }
        }
    }
};

TwoSeries &twoSeries()
{
    static TwoSeries s;
    return s;
}

void plainReadAll(const QStringList &files)
{
    std::vector<char> buffer(1 << 20);
    for (const QString &f : files) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
        if (fd < 0)
            abort();
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
}

void BM_PlainReadTwoSeries(benchmark::State &state)
{
    TwoSeries &s = twoSeries();
    for (auto _ : state) {
        std::thread a(plainReadAll, std::cref(s.i1));
        std::thread b(plainReadAll, std::cref(s.i0));
        a.join();
        b.join();
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
}
BENCHMARK(BM_PlainReadTwoSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The receiving side in the main thread: keeps the images of a series, as
// the main window's lists do, until the run is measured.
struct Receiver : QObject {
    LoadTiff *loader;
    QVector<TiffData *> images;
    bool finished = false;
    explicit Receiver(LoadTiff *l) : loader(l)
    {
        connect(l, &LoadTiff::loaded, this, [this](TiffData *image, int, int run) {
            if (loader->acceptImage(image, run))
                images.append(image);
        });
        connect(l, &LoadTiff::finishLoadFiles, this, [this] { finished = true; });
    }
    ~Receiver() override { deleteTiffDataList(images); }
};

void BM_LoadTwoSeriesOnLoaderThreads(benchmark::State &state)
{
    TwoSeries &s = twoSeries();
    QThread i1Thread, i0Thread;
    LoadTiff i1Loader, i0Loader;
    i1Loader.moveToThread(&i1Thread);
    i0Loader.moveToThread(&i0Thread);
    i1Thread.start();
    i0Thread.start();

    double maxGap = 0;
    int longGaps = 0;
    for (auto _ : state) {
        Receiver r1(&i1Loader), r0(&i0Loader);
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(5);
        QElapsedTimer sinceTick;
        sinceTick.start();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double gap = sinceTick.nsecsElapsed() / 1e6;
            maxGap = std::max(maxGap, gap);
            if (gap > 20)
                longGaps++;
            sinceTick.restart();
            if (r1.finished && r0.finished)
                loop.quit();
        });
        tick.start();
        QMetaObject::invokeMethod(&i1Loader, "loadTiffs", Qt::QueuedConnection,
                                  Q_ARG(QStringList, s.i1), Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(int, 0));
        QMetaObject::invokeMethod(&i0Loader, "loadTiffs", Qt::QueuedConnection,
                                  Q_ARG(QStringList, s.i0), Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(int, 0));
        loop.exec();
        if (r1.images.size() != SeriesSize || r0.images.size() != SeriesSize)
            state.SkipWithError("images missing");
        state.PauseTiming();
        // Freeing 1.6 GB of images is not part of the load.
        deleteTiffDataList(r1.images);
        deleteTiffDataList(r0.images);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
    state.counters["gui_max_gap_ms"] = maxGap;
    state.counters["gui_gaps_over_20ms"] = longGaps;

    i1Thread.quit();
    i0Thread.quit();
    i1Thread.wait();
    i0Thread.wait();
}
BENCHMARK(BM_LoadTwoSeriesOnLoaderThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 5 ms timer for 3 s with no loader running: how late the ticks
// come on this machine anyway.
void BM_GuiTimerIdle(benchmark::State &state)
{
    double maxGap = 0;
    int longGaps = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(5);
        QElapsedTimer sinceTick, total;
        sinceTick.start();
        total.start();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double gap = sinceTick.nsecsElapsed() / 1e6;
            maxGap = std::max(maxGap, gap);
            if (gap > 20)
                longGaps++;
            sinceTick.restart();
            if (total.elapsed() > 3000)
                loop.quit();
        });
        tick.start();
        loop.exec();
    }
    state.counters["gui_max_gap_ms"] = maxGap;
    state.counters["gui_gaps_over_20ms"] = longGaps;
}
BENCHMARK(BM_GuiTimerIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
