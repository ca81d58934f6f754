// Rendering a full 2048 x 2048 16-bit detector image to its 8-bit display
// buffer through the colour bar, as happens on every threshold drag.
#include "ColorBar.h"
#include "ColorTables.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int side = 2048;

struct Frame
{
    std::vector<uint16_t> pixels;
    double minValue = 0, maxValue = 0;
    Frame() : pixels(size_t(side) * side)
    {
        // A smooth field with noise, spanning most of the 16-bit range.
        uint32_t seed = 12345;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Linear congruential step; its top byte (seed >> 24, 0 to 255) is added as noise,
                // so the largest pixel is 59999 + 255 = 60254, just under maxValue.
                seed = seed * 1664525u + 1013904223u;
                pixels[size_t(y) * side + x] = uint16_t((x * 13 + y * 17) % 60000 + (seed >> 24));
            }
        minValue = 0;
        maxValue = 60255;
    }
};

const Frame &frame()
{
    // Built on first call and then shared by both renderers and by the check in main, so all of
    // them see identical pixels.
    static Frame f;
    return f;
}

ColorBar &bar()
{
    // Created once with fixed thresholds, so every run and the equality check in main use the same
    // colour scale.
    static ColorBar *b = [] {
        auto *cb = new ColorBar;
        cb->lower = 0.1;
        cb->upper = 0.8;
        return cb;
    }();
    return *b;
}

// colorAt once per pixel, rows padded to 4 bytes.
void renderPerPixel(const ColorScale &s, unsigned char *buf)
{
    const Frame &f = frame();
    // Rows are padded, so each row's output starts at i times this stride rather than at i times
    // side.
    const int line = bytesPerLine(s.format, side);
    const double range = f.maxValue - f.minValue;
    for (int i = 0; i < side; ++i) {
        unsigned char *out = buf + size_t(i) * line;
        const uint16_t *row = f.pixels.data() + size_t(i) * side;
        // colorAt writes one pixel and returns the position for the next one, so out moves along
        // the row.
        for (int j = 0; j < side; ++j)
            out = s.colorAt((row[j] - f.minValue) / range, out);
    }
}

// A 65536-entry table built once for the thresholds, then one lookup per pixel.
void renderWithTable(const ColorScale &s, unsigned char *buf)
{
    const Frame &f = frame();
    const int line = bytesPerLine(s.format, side);
    // The table is rebuilt inside every call, so its construction is counted in this benchmark's
    // time.
    const QVector<unsigned char> lut = s.lookupTable16(f.minValue, f.maxValue);
    const unsigned char *t = lut.constData();
    for (int i = 0; i < side; ++i) {
        unsigned char *out = buf + size_t(i) * line;
        const uint16_t *row = f.pixels.data() + size_t(i) * side;
        // Each raw 16-bit value indexes the table directly, giving one output byte per pixel.
        for (int j = 0; j < side; ++j)
            out[j] = t[row[j]];
    }
}

void BM_RenderPerPixel(benchmark::State &state)
{
    std::unique_ptr<unsigned char[]> buf(newImageBuffer(grayImageFormat, side, side));
    for (auto _ : state) {
        renderPerPixel(bar(), buf.get());
        // Keeps the compiler from dropping the buffer writes as unused.
        benchmark::DoNotOptimize(buf.get());
    }
}
BENCHMARK(BM_RenderPerPixel)->Unit(benchmark::kMillisecond);

void BM_RenderWithTable(benchmark::State &state)
{
    std::unique_ptr<unsigned char[]> buf(newImageBuffer(grayImageFormat, side, side));
    for (auto _ : state) {
        renderWithTable(bar(), buf.get());
        benchmark::DoNotOptimize(buf.get());
    }
}
BENCHMARK(BM_RenderWithTable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed so it starts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The colour tables must be ready before either renderer runs.
    initColorTables();
    // Both renderings must give the same picture.
    const size_t size = size_t(bytesPerLine(grayImageFormat, side)) * side;
    std::unique_ptr<unsigned char[]> a(newImageBuffer(grayImageFormat, side, side));
    std::unique_ptr<unsigned char[]> b(newImageBuffer(grayImageFormat, side, side));
    renderPerPixel(bar(), a.get());
    renderWithTable(bar(), b.get());
    if (std::memcmp(a.get(), b.get(), size) != 0) {
        fprintf(stderr, "table rendering differs from per-pixel rendering\n");
        return 1;
    }
    // Benchmarks start only after the two renderings match; otherwise main has already returned 1.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
