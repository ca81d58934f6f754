#include "TiffData.h"

#include "ColorScale.h"
#include "ColorTables.h"
#include "PixelBlock.h"
#include "TextUtil.h"

#include <QDebug>
#include <QImage>

#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Lets a loader thread hand images over through queued signals.
static const int s_tiffDataPointerType = qRegisterMetaType<TiffData *>("TiffData*");

TiffData::TiffData()
    : format(24),
      pixelBytes(2),
      width(0),
      height(0),
      scanlineBytes(0),
      minValue(1.7976931348623157e308),
      maxValue(2.2250738585072014e-308),
      energy(0),
      colorBar(nullptr),
      displayBuffer(nullptr),
      image(nullptr),
      xShift(0),
      yShift(0),
      pixelType(NoData)
{
    Q_UNUSED(s_tiffDataPointerType);
}

TiffData::~TiffData()
{
    freeRows();
    dropImage();
}

void TiffData::dropImage()
{
    // The picture views the buffer: it goes first.
    delete image;
    image = nullptr;
    delete[] displayBuffer;
    displayBuffer = nullptr;
}

void TiffData::resetExtrema()
{
    minValue = 1.7976931348623157e308;
    maxValue = 2.2250738585072014e-308;
}

void TiffData::freeRow(void *row) const
{
    if (!row)
        return;
    switch (pixelType) {
    case Tiff16:
        _TIFFfree(row);
        break;
    case Img16:
        delete[] static_cast<quint16 *>(row);
        break;
    case Img32:
        delete[] static_cast<quint32 *>(row);
        break;
    case Float32:
        delete[] static_cast<float *>(row);
        break;
    default:
        break;
    }
}

void TiffData::freeRows()
{
    rowStride = 0;
    if (pixelBlock.data())
        pixelBlock.release(); // the rows point into the one block
    else
        for (void *row : rows)
            freeRow(row);
    rows.clear();
    rows.shrink_to_fit();
}

bool TiffData::allocateRows(quint64 rowBytes, bool zeroed)
{
    // One block for all rows: cheaper to allocate and to free than a block
    // per row, and no per-row overhead in memory (not even a table of row
    // pointers: rows are found from the block).
    const quint64 total = rowBytes * height;
    if (total == 0) {
        qDebug() << "Image without pixels" << fileName << "width" << width << "height" << height;
        return refuseRead(QStringLiteral("the image has no pixels (%1 x %2)").arg(width).arg(height));
    }
    // A zeroed block costs nothing more: fresh pages come from the system
    // zeroed and stay untouched until they are written.
    if (!pixelBlock.allocate(total, zeroed)) {
        qDebug() << "Not enough memory for the image" << fileName << "width" << width << "height" << height;
        return refuseRead(QStringLiteral("not enough memory for its %1 x %2 pixels").arg(width).arg(height));
    }
    rows.clear();
    rowStride = rowBytes;
    return true;
}

bool TiffData::storedBox(int x, int y, int dx, int dy, qint64 &u0, qint64 &u1, qint64 &v0, qint64 &v1) const
{
    const qint64 ax = qAbs(qint64(dx));
    const qint64 ay = qAbs(qint64(dy));
    const qint64 rowCount = qMin<qint64>(height, qint64(this->rowCount()));
    u0 = qMax<qint64>(qint64(x) - ax - xShift, 0);
    u1 = qMin<qint64>(qint64(x) + ax - xShift, qint64(width) - 1);
    v0 = qMax<qint64>(qint64(y) - ay - yShift, 0);
    v1 = qMin<qint64>(qint64(y) + ay - yShift, rowCount - 1);
    return u0 <= u1 && v0 <= v1;
}

double TiffData::boxSum(int x, int y, int dx, int dy) const
{
    // The box in stored coordinates, clipped to the stored pixels: positions
    // outside the image add 0.
    qint64 u0, u1, v0, v1;
    if (!storedBox(x, y, dx, dy, u0, u1, v0, v1))
        return 0;

    switch (pixelType) {
    case Tiff16:
    case Img16: {
        quint64 sum = 0; // exact: integer sums do not depend on the order
        for (qint64 v = v0; v <= v1; v++) {
            const quint16 *row = static_cast<const quint16 *>(storedRow(size_t(v)));
            for (qint64 u = u0; u <= u1; u++)
                sum += row[u];
        }
        return double(sum);
    }
    case Img32: {
        quint64 sum = 0;
        for (qint64 v = v0; v <= v1; v++) {
            const quint32 *row = static_cast<const quint32 *>(storedRow(size_t(v)));
            for (qint64 u = u0; u <= u1; u++)
                sum += row[u];
        }
        return double(sum);
    }
    case Float32: {
        // Column by column, as the values are floating point.
        double sum = 0;
        for (qint64 u = u0; u <= u1; u++)
            for (qint64 v = v0; v <= v1; v++)
                sum += static_cast<const float *>(storedRow(size_t(v)))[u];
        return sum;
    }
    default:
        return 0;
    }
}

void TiffData::boxSums(const TiffData *const *images, size_t count, int x, int y, int dx, int dy, double *out)
{
    // The box of each 16-bit image in a block: its first pixel, the step
    // between its rows, its size and the image it belongs to. Other images
    // are summed one by one.
    struct Box {
        const quint16 *first;
        size_t step;
        qint64 rows, cols;
        size_t image;
        quint64 sum;
    };
    std::vector<Box> boxes;
    boxes.reserve(count);
    qint64 rows = 0;
    for (size_t k = 0; k < count; k++) {
        const TiffData *t = images[k];
        out[k] = 0;
        if (!t)
            continue;
        if ((t->pixelType == Tiff16 || t->pixelType == Img16) && t->rowStride) {
            qint64 u0, u1, v0, v1;
            if (!t->storedBox(x, y, dx, dy, u0, u1, v0, v1))
                continue;
            boxes.push_back({static_cast<const quint16 *>(t->storedRow(size_t(v0))) + u0,
                             size_t(t->rowStride / sizeof(quint16)), v1 - v0 + 1, u1 - u0 + 1, k, 0});
            rows = qMax(rows, v1 - v0 + 1);
        } else {
            out[k] = t->boxSum(x, y, dx, dy);
        }
    }
    // Row r of every box, then row r + 1: each row of a box lies on another
    // page, and the loads of one pass do not wait for each other.
    for (qint64 r = 0; r < rows; r++)
        for (Box &b : boxes) {
            if (r >= b.rows)
                continue;
            const quint16 *p = b.first + size_t(r) * b.step;
            quint64 s = 0; // exact: integer sums do not depend on the order
            for (qint64 u = 0; u < b.cols; u++)
                s += p[u];
            b.sum += s;
        }
    for (const Box &b : boxes)
        out[b.image] = double(b.sum);
}

namespace {

// prefix[i] for i = 1 .. length: the sum of the pixels of stored rows
// [v0, v1] at positions below i, summed per position in S first.
template <typename T, typename S>
void addRowsAndPrefix(const TiffData &t, qint64 v0, qint64 v1, qint64 length, quint64 *prefix)
{
    std::vector<S> strip(size_t(length), 0);
    S *st = strip.data();
    for (qint64 v = v0; v <= v1; v++) {
        const T *row = static_cast<const T *>(t.storedRow(size_t(v)));
        for (qint64 u = 0; u < length; u++)
            st[u] += row[u];
    }
    quint64 sum = 0;
    for (qint64 u = 0; u < length; u++) {
        sum += st[u];
        prefix[u + 1] = sum;
    }
}

// Running sums of integer pixels: exact, so every box equals boxSum's.
template <typename T>
void integerBoxSumsAlongLine(const TiffData &t, qint64 rowCount, bool alongRow, int line, qint64 ax, qint64 ay,
                             int count, double *out)
{
    const qint64 w = t.width;
    // Across the line: the stored rows (or columns) the boxes cover.
    const qint64 across0 = alongRow ? qMax<qint64>(qint64(line) - ay - t.yShift, 0)
                                    : qMax<qint64>(qint64(line) - ax - t.xShift, 0);
    const qint64 across1 = alongRow ? qMin<qint64>(qint64(line) + ay - t.yShift, rowCount - 1)
                                    : qMin<qint64>(qint64(line) + ax - t.xShift, w - 1);
    const qint64 length = alongRow ? w : rowCount;
    // prefix[i] = sum of the strip's pixels at stored positions below i.
    std::vector<quint64> prefix(size_t(length) + 1, 0);
    if (across0 <= across1) {
        if (alongRow && sizeof(T) == 2 && across1 - across0 < 65537) {
            // Sums of up to 65537 16-bit pixels fit 32 bits: twice as many
            // per vector instruction as 64-bit sums.
            addRowsAndPrefix<T, quint32>(t, across0, across1, length, prefix.data());
        } else if (alongRow) {
            addRowsAndPrefix<T, quint64>(t, across0, across1, length, prefix.data());
        } else {
            for (qint64 v = 0; v < length; v++) {
                const T *row = static_cast<const T *>(t.storedRow(size_t(v)));
                quint64 s = 0;
                for (qint64 u = across0; u <= across1; u++)
                    s += row[u];
                prefix[size_t(v) + 1] = prefix[size_t(v)] + s;
            }
        }
    }
    // Box c covers the stored positions [c - half - shift, c + half - shift]:
    // its sum is prefix[hi] - prefix[lo] with both ends held in [0, length]
    // (0 for a box outside the strip). Inside [cA, cB) no end needs holding.
    const qint64 half = alongRow ? ax : ay;
    const qint64 shift = alongRow ? t.xShift : t.yShift;
    auto held = [&](qint64 i) { return prefix[size_t(qBound<qint64>(0, i, length))]; };
    const qint64 cA = qBound<qint64>(0, half + shift, count);
    const qint64 cB = qBound<qint64>(cA, length - half + shift, count);
    for (qint64 c = 0; c < cA; c++)
        out[c] = double(qint64(held(c - half - shift + 1 + 2 * half) - held(c - half - shift)));
    if (cA < cB) {
        const quint64 *lo = prefix.data() + (cA - half - shift);
        const quint64 *hi = lo + (2 * half + 1);
        for (qint64 i = 0; i < cB - cA; i++)
            out[cA + i] = double(qint64(hi[i] - lo[i])); // below 2^63: signed converts alike
    }
    for (qint64 c = cB; c < count; c++)
        out[c] = double(qint64(held(c - half - shift + 1 + 2 * half) - held(c - half - shift)));
}

} // namespace

void TiffData::boxSumsAlongLine(bool alongRow, int line, int dx, int dy, int count, double *out) const
{
    const qint64 ax = qAbs(qint64(dx));
    const qint64 ay = qAbs(qint64(dy));
    const qint64 rowCount = qMin<qint64>(height, qint64(this->rowCount()));
    switch (pixelType) {
    case Tiff16:
    case Img16:
        integerBoxSumsAlongLine<quint16>(*this, rowCount, alongRow, line, ax, ay, count, out);
        return;
    case Img32:
        integerBoxSumsAlongLine<quint32>(*this, rowCount, alongRow, line, ax, ay, count, out);
        return;
    default:
        // Floating-point sums depend on their order: box by box.
        for (int c = 0; c < count; c++)
            out[c] = alongRow ? boxSum(c, line, dx, dy) : boxSum(line, c, dx, dy);
        return;
    }
}

namespace {

// out[u * outStep + v] = in[v * inStep + u] for u < w, v < h. Tile by tile,
// so that the rows read and the rows written of a tile stay in the cache;
// within a tile 8 x 8 pixels at a time through vector unpacks, down the
// tile first, so that each line written is filled before the next.
void transpose16(const quint16 *in, size_t inStep, quint16 *out, size_t outStep, size_t w, size_t h)
{
    const size_t tile = 64;
    for (size_t v0 = 0; v0 < h; v0 += tile) {
        const size_t v1 = qMin(v0 + tile, h);
        for (size_t u0 = 0; u0 < w; u0 += tile) {
            const size_t u1 = qMin(u0 + tile, w);
            size_t u = u0;
#ifdef __SSE2__
            for (; u + 8 <= u1; u += 8) {
                size_t v = v0;
                for (; v + 8 <= v1; v += 8) {
                    __m128i a[8];
                    for (size_t i = 0; i < 8; i++)
                        a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + (v + i) * inStep + u));
                    const __m128i b0 = _mm_unpacklo_epi16(a[0], a[1]), b1 = _mm_unpackhi_epi16(a[0], a[1]);
                    const __m128i b2 = _mm_unpacklo_epi16(a[2], a[3]), b3 = _mm_unpackhi_epi16(a[2], a[3]);
                    const __m128i b4 = _mm_unpacklo_epi16(a[4], a[5]), b5 = _mm_unpackhi_epi16(a[4], a[5]);
                    const __m128i b6 = _mm_unpacklo_epi16(a[6], a[7]), b7 = _mm_unpackhi_epi16(a[6], a[7]);
                    const __m128i c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
                    const __m128i c2 = _mm_unpacklo_epi32(b1, b3), c3 = _mm_unpackhi_epi32(b1, b3);
                    const __m128i c4 = _mm_unpacklo_epi32(b4, b6), c5 = _mm_unpackhi_epi32(b4, b6);
                    const __m128i c6 = _mm_unpacklo_epi32(b5, b7), c7 = _mm_unpackhi_epi32(b5, b7);
                    // Column u + k of the eight rows.
                    const __m128i d[8] = {_mm_unpacklo_epi64(c0, c4), _mm_unpackhi_epi64(c0, c4),
                                          _mm_unpacklo_epi64(c1, c5), _mm_unpackhi_epi64(c1, c5),
                                          _mm_unpacklo_epi64(c2, c6), _mm_unpackhi_epi64(c2, c6),
                                          _mm_unpacklo_epi64(c3, c7), _mm_unpackhi_epi64(c3, c7)};
                    for (size_t k = 0; k < 8; k++)
                        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (u + k) * outStep + v), d[k]);
                }
                for (; v < v1; v++) // the last rows of a tile shorter than 8
                    for (size_t k = u; k < u + 8; k++)
                        out[k * outStep + v] = in[v * inStep + k];
            }
#endif
            for (; u < u1; u++) // the last columns of a tile
                for (size_t v = v0; v < v1; v++)
                    out[u * outStep + v] = in[v * inStep + u];
        }
    }
}

} // namespace

bool TiffData::transposable() const
{
    return (pixelType == Tiff16 || pixelType == Img16) && rowStride && qMin<quint64>(height, rowCount()) > 0 &&
           width > 0;
}

bool TiffData::makeTransposeOf(const TiffData &src)
{
    xShift = yShift = 0;
    const quint64 srcRows = qMin<quint64>(src.height, src.rowCount());
    if (!src.transposable()) {
        freeRows();
        pixelType = NoData;
        width = height = 0;
        return false;
    }
    // The block of an earlier copy of the same size is written over: fresh
    // memory costs a page fault and a zeroed page per 4 KB.
    const quint64 rowBytes = srcRows * sizeof(quint16);
    const bool reuse = pixelType == Img16 && rowStride == rowBytes && rowCount() == src.width
                       && pixelBlock.size() == rowBytes * src.width;
    width = quint32(srcRows);
    height = src.width;
    pixelBytes = 2;
    if (!reuse) {
        freeRows();
        pixelType = Img16;
        if (!allocateRows(rowBytes)) {
            freeRows();
            pixelType = NoData;
            width = height = 0;
            return false;
        }
    }
    minValue = src.minValue;
    maxValue = src.maxValue;
    // Large images in bands of source rows on a few threads (each band
    // writes its own part of every row of the copy): the copy is made while
    // the user waits for the first cursor move after the image changed.
    const quint16 *in = static_cast<const quint16 *>(src.pixelBlock.data());
    quint16 *out = static_cast<quint16 *>(pixelBlock.data());
    const size_t inStep = size_t(src.rowStride / sizeof(quint16)), outStep = size_t(rowStride / sizeof(quint16));
    const size_t w = src.width, h = size_t(srcRows);
    auto band = [=](size_t v0, size_t v1) { transpose16(in + v0 * inStep, inStep, out + v0, outStep, w, v1 - v0); };
    const size_t bands = w * h >= (size_t(1) << 20) ? qBound<size_t>(1, std::thread::hardware_concurrency() / 2, 4) : 1;
    // Whole tiles of 64 rows per band, at least one (an image of fewer rows
    // than bands, a long line, is one band).
    const size_t rowsPerBand = qMax<size_t>(64, ((h + bands - 1) / bands + 63) / 64 * 64);
    std::vector<std::thread> threads;
    for (size_t v0 = rowsPerBand; v0 < h; v0 += rowsPerBand) {
        const size_t v1 = qMin(v0 + rowsPerBand, h);
        try {
            threads.emplace_back(band, v0, v1);
        } catch (const std::exception &) {
            band(v0, v1); // no thread (or no memory for one) to be had: here
        }
    }
    band(0, qMin(rowsPerBand, h));
    for (std::thread &t : threads)
        t.join();
    return true;
}

void interpolationPair(const QVector<TiffData *> &images, double energy, int &a, int &b)
{
    const int n = images.size();
    auto energyOf = [&](int i) { return images[i] ? images[i]->energy : 0.0; };
    if (n == 0) {
        a = b = -1;
        return;
    }
    if (n == 1) {
        a = b = 0;
        return;
    }
    if (energy < energyOf(0)) {
        a = 0;
        b = 1;
        return;
    }
    if (energy >= energyOf(n - 1)) {
        a = n - 2;
        b = n - 1;
        return;
    }
    // The first image above the energy.
    int lo = 1;
    int hi = n - 1;
    while (lo < hi) {
        const int mid = (lo + hi - 1) / 2;
        if (energy >= energyOf(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    a = lo - 1;
    b = lo;
}

double interpolateBoxSum(const QVector<TiffData *> &images, double energy, int x, int y, int dx, int dy)
{
    return interpolateSums(images, energy,
                           [&](int k) { return images[k] ? images[k]->boxSum(x, y, dx, dy) : 0.0; });
}

void deleteTiffDataList(QVector<TiffData *> &images)
{
    for (TiffData *image : images)
        delete image;
    images.clear();
}

// ---------------------------------------------------------------------------
// Display image

bool TiffData::makeImage()
{
    // A threshold drag re-renders on every move: the buffer and the picture
    // over it are kept while the size and format stay, so the picture stays
    // valid for the display and no full-size allocation is made per move.
    const bool reuse = image && displayBuffer && quint32(image->width()) == width
                       && quint32(image->height()) == height && image->format() == QImage::Format(format);
    if (!reuse) {
        dropImage();
        if (width == 0 || height == 0 || width > quint32(std::numeric_limits<int>::max())
            || height > quint32(std::numeric_limits<int>::max()))
            return false;
        displayBuffer = newImageBuffer(format, int(width), int(height));
        if (!displayBuffer) {
            // The program goes on without a picture of this image.
            qDebug() << "Not enough memory for the image" << fileName << "width" << width << "height" << height;
            return false;
        }
    }

    const ColorScale *scale = mainColorBar;
    const int line = bytesPerLine(format, int(width));
    if (!scale || bytesPerPixel(scale->format) != bytesPerPixel(format)) {
        if (!scale)
            qDebug() << "No colour bar to render" << fileName;
        else // its colours would not fit the buffer's pixels
            qDebug() << "Colour bar format" << scale->format << "does not fit the image format" << format;
        std::memset(displayBuffer, 0, size_t(line) * height);
    } else if ((pixelType == Tiff16 || pixelType == Img16) && quint64(width) * height >= 65536) {
        renderThroughTable(*scale, line);
    } else {
        const double range = maxValue - minValue;
        const quint32 stored = quint32(qMin<quint64>(rowCount(), height));
        for (quint32 i = 0; i < stored; i++) {
            unsigned char *out = displayBuffer + size_t(i) * size_t(line);
            for (quint32 j = 0; j < width; j++)
                out = scale->colorAt((pixelAt(int(j), int(i)) - minValue) / range, out);
        }
    }
    if (!reuse) {
        image = newImage(format, displayBuffer, int(width), int(height));
        if (!image) {
            qDebug() << "Not enough memory for the image" << fileName << "width" << width << "height" << height;
            delete[] displayBuffer;
            displayBuffer = nullptr;
            return false;
        }
    }
    return true;
}

// For 16-bit images: the colour of every possible value once, then one
// lookup per pixel. Gives the bytes colorAt gives pixel by pixel; positions
// the shift leaves empty take the colour of the value 0.
void TiffData::renderThroughTable(const ColorScale &scale, int line)
{
    const QVector<unsigned char> table = scale.lookupTable16(minValue, maxValue);
    const int bpp = bytesPerPixel(format);
    if (table.size() != 65536 * bpp)
        return;
    const unsigned char *colorOf = table.constData();
    const quint32 stored = quint32(qMin<quint64>(rowCount(), height));
    // Columns j with a stored pixel j - xShift.
    const qint64 j0 = qBound<qint64>(0, qint64(xShift), width);
    const qint64 j1 = qBound<qint64>(0, qint64(width) + xShift, width);
    for (quint32 i = 0; i < stored; i++) {
        unsigned char *out = displayBuffer + size_t(i) * size_t(line);
        const qint64 v = qint64(i) - yShift;
        const quint16 *row = v >= 0 && v < qint64(stored) ? static_cast<const quint16 *>(storedRow(size_t(v))) : nullptr;
        const qint64 a = row ? j0 : width; // [a, b) shows stored pixels
        const qint64 b = row ? j1 : width;
        for (qint64 j = 0; j < a; j++)
            memcpy(out + j * bpp, colorOf, size_t(bpp));
        if (a >= b) {
            // no stored pixel in this row
        } else if (bpp == 1) {
            const quint16 *src = row + (a - xShift);
            for (qint64 j = a; j < b; j++)
                out[j] = colorOf[*src++];
        } else {
            for (qint64 j = a; j < b; j++)
                memcpy(out + j * bpp, colorOf + size_t(row[j - xShift]) * size_t(bpp), size_t(bpp));
        }
        for (qint64 j = qMax(a, b); j < qint64(width); j++)
            memcpy(out + j * bpp, colorOf, size_t(bpp));
    }
}

void TiffData::paintColorBar()
{
    if (!colorBar)
        return;
    colorBar->showRange(minValue, maxValue);
}
