#include "Analyzed2DRes.h"

#include <QDebug>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ColorScale.h"
#include "ColorTables.h"
#include "RowRenderer.h"
#include "TiffWriter.h"
#include "WholeFile.h"

namespace {

const double kNone = 1e300;

bool inMap(const AreaIterator &a, int x, int y)
{
    return x >= 0 && x < a.mapWidth && y >= 0 && y < a.mapHeight;
}

// Cell (x, y) of a value array laid out by the walk a; 0 outside the map.
double cellOf(const double *values, const AreaIterator &a, int x, int y)
{
    if (!values || !inMap(a, x, y))
        return 0.0;
    return values[x + static_cast<long long>(y) * a.mapWidth];
}

// A value scaled to 16 bits over (lo, hi): held to the window first, then
// 0 .. 65535; a window without width (or non-finite arithmetic) gives 0.
quint16 toTiff16(double v, double lo, double hi)
{
    double c = v > lo ? v : lo;
    c = c < hi ? c : hi;
    const double q = (c - lo) / (hi - lo) * 65535.0;
    if (!std::isfinite(q))
        return 0;
    if (q <= 0.0)
        return 0;
    if (q >= 65535.0)
        return 65535;
    return static_cast<quint16>(q);
}

// Restarts the walk and calls visit for every block; before the first block
// of every further row the debug line "label curY" is written (when label
// is set). The walk is left at its end.
template <typename Visit>
void forEachBlock(AreaIterator &it, const char *label, Visit visit)
{
    it.restart();
    bool newRow = false;
    while (true) {
        visit(it);
        if (!it.next(newRow))
            return;
        if (newRow && label)
            qDebug() << label << it.curY;
    }
}

// The colour scale maps render through when the main window has none (tests,
// tools without a main window): plain grey over the whole range.
ColorScale *renderScale()
{
    if (mainColorBar)
        return mainColorBar;
    static ColorScale plain;
    return &plain;
}

} // namespace

Analyzed2DRes::Analyzed2DRes(const QString &n)
    : name(n), imageFormat(programImageFormat)
{
}

Analyzed2DRes::~Analyzed2DRes()
{
    releaseArrays();
    releaseImage();
}

long long Analyzed2DRes::cellCount() const
{
    if (area.mapWidth <= 0 || area.mapHeight <= 0)
        return 0;
    return static_cast<long long>(area.mapWidth) * area.mapHeight;
}

void Analyzed2DRes::releaseArrays()
{
    delete[] data;
    data = nullptr;
    delete[] procData;
    procData = nullptr;
}

void Analyzed2DRes::releaseImage()
{
    // The image views imgBuf: it goes first.
    delete m_img;
    m_img = nullptr;
    delete[] imgBuf;
    imgBuf = nullptr;
    imgValid = false;
}

void Analyzed2DRes::clear()
{
    resetToArea(AreaIterator());
}

bool Analyzed2DRes::resetToArea(const AreaIterator &it)
{
    const long long before = cellCount();
    area = it;
    m_procMade = false;
    procMin = 0;
    procMax = 1.0;
    minValue = kNone;
    maxValue = -kNone;
    releaseImage();
    const long long n = cellCount();
    // An area scan resets every map of its rows at its start: arrays of the
    // same size are cleared in place rather than given back and mapped
    // afresh page by page.
    if (n > 0 && n == before && data && procData) {
        std::fill_n(data, n, 0.0);
        std::fill_n(procData, n, 0.0);
        return true;
    }
    releaseArrays();
    if (n <= 0)
        return true;
    // A map has the size of the image, whatever part of it a scan covers: a
    // huge image may leave no room for it. The map is then left empty, and
    // the caller reports it.
    // (A count beyond what an array can hold is no memory either.)
    const bool countable = static_cast<unsigned long long>(n) <= PTRDIFF_MAX / sizeof(double);
    data = countable ? new (std::nothrow) double[n]() : nullptr;
    procData = data ? new (std::nothrow) double[n]() : nullptr;
    if (!procData) {
        qDebug() << "Not enough memory for the map" << name << "width" << area.mapWidth << "height" << area.mapHeight;
        releaseArrays();
        area = AreaIterator();
        return false;
    }
    return true;
}

double Analyzed2DRes::valueAt(int x, int y) const
{
    return cellOf(data, area, x, y);
}

double Analyzed2DRes::procValueAt(int x, int y) const
{
    return cellOf(procData, area, x, y);
}

void Analyzed2DRes::setData(int ix, int iy, int xw, int yw, double v)
{
    // The processed values were made from the values before this one.
    m_procMade = false;
    // A non-finite value (a ratio against a step of 0) is stored as it is
    // but leaves the value range, and with it the colour scale, finite.
    if (std::isfinite(v)) {
        if (v > maxValue)
            maxValue = v;
        if (v < minValue)
            minValue = v;
    }
    if (!data)
        return;
    // The block of a negative half size is that of its absolute value, as
    // for the walk and the image box sums.
    const long long hx = std::llabs(static_cast<long long>(xw));
    const long long hy = std::llabs(static_cast<long long>(yw));
    const long long xa = std::max<long long>(ix - hx, 0);
    const long long xb = std::min<long long>(ix + hx, area.mapWidth - 1);
    const long long ya = std::max<long long>(iy - hy, 0);
    const long long yb = std::min<long long>(iy + hy, area.mapHeight - 1);
    for (long long y = ya; y <= yb; ++y)
        for (long long x = xa; x <= xb; ++x)
            data[x + y * area.mapWidth] = v;
}

void Analyzed2DRes::genImg()
{
    const int w = area.mapWidth;
    const int h = area.mapHeight;
    // The buffer and the picture over it are kept while the size stays: a
    // scan renders its maps once per block row, a scale drag on every move.
    const bool reuse = m_img && imgBuf && m_img->width() == w && m_img->height() == h
                       && m_img->format() == QImage::Format(imageFormat);
    if (!reuse) {
        releaseImage();
        imgBuf = cellCount() > 0 ? newImageBuffer(imageFormat, w, h) : nullptr;
        if (cellCount() > 0 && !imgBuf)
            qDebug() << "Not enough memory for the picture of the map" << name << "width" << w << "height" << h;
    }
    if (imgBuf) {
        const double *src = showsProc() ? procData : data;
        const int stride = bytesPerLine(imageFormat, w);
        const ColorScale &scale = *renderScale();
        if (!src || bytesPerPixel(scale.format) != bytesPerPixel(imageFormat)) {
            // Nothing to show, or colours that would not fit the pixels.
            if (src)
                qDebug() << "Colour bar format" << scale.format << "does not fit the map format" << imageFormat;
            std::memset(imgBuf, 0, static_cast<size_t>(stride) * static_cast<size_t>(h));
        } else {
            // colorAt((v - lo) / (hi - lo)) of every value.
            const double lo = shownMin();
            const RowRenderer renderer(scale, lo, shownMax() - lo);
            for (int i = 0; i < h; ++i)
                renderer.render(src + static_cast<long long>(i) * w, w,
                                imgBuf + static_cast<long long>(i) * stride);
        }
        if (!reuse) {
            m_img = newImage(imageFormat, imgBuf, w, h);
            if (!m_img)
                qDebug() << "Not enough memory for the picture of the map" << name << "width" << w << "height" << h;
        }
    }
    if (!m_img) {
        // An empty map renders as an empty picture, never as a null pointer.
        delete[] imgBuf;
        imgBuf = nullptr;
        m_img = new QImage();
    }
    imgValid = true;
}

quint16 *Analyzed2DRes::tiffDataForSave(bool fixed, double lo, double hi, bool asAnalyzed)
{
    const bool proc = showsProc();
    const double *src = proc ? procData : data;
    if (!fixed) {
        lo = proc ? procMin : minValue;
        hi = proc ? procMax : maxValue;
    }
    if (!src)
        return nullptr;
    if (asAnalyzed) {
        // One value per block visited; a centre outside the map reads 0.
        AreaIterator it = area;
        const int blocks = it.blockCount();
        quint16 *out = new (std::nothrow) quint16[blocks]();
        if (!out)
            return nullptr;
        int k = 0;
        forEachBlock(it, nullptr, [&](const AreaIterator &b) {
            if (k < blocks)
                out[k++] = toTiff16(cellOf(src, b, b.curX, b.curY), lo, hi);
        });
        return out;
    }
    const long long n = cellCount();
    quint16 *out = new (std::nothrow) quint16[n];
    if (!out)
        return nullptr;
    for (long long i = 0; i < n; ++i)
        out[i] = toTiff16(src[i], lo, hi);
    return out;
}

void Analyzed2DRes::storeProcessed(const AreaIterator &it, double v)
{
    if (std::isfinite(v)) {
        if (v > procMax)
            procMax = v;
        if (v < procMin)
            procMin = v;
    }
    it.fillBlock(procData, v);
}

void Analyzed2DRes::deglitch()
{
    if (!data || !procData)
        return;
    AreaIterator it = area;
    const int sx = it.stepX;
    const int sy = it.stepY;

    // Pass 1: the glitch measure of every block, from its neighbour centres
    // one step away on either side.
    // One measure per block: as many as the map has cells at worst.
    const size_t blocks = size_t(std::max(it.blockCount(), 0));
    std::unique_ptr<double[]> measure(new (std::nothrow) double[std::max<size_t>(blocks, 1)]);
    if (!measure) {
        qDebug() << "Not enough memory to deglitch the map" << name << "blocks" << blocks;
        return;
    }
    size_t measured = 0;
    double sum = 0;
    forEachBlock(it, "deglitch", [&](const AreaIterator &b) {
        const int cx = b.curX;
        const int cy = b.curY;
        const double v = cellOf(data, b, cx, cy);
        const bool hasH = inMap(b, cx - sx, cy) && inMap(b, cx + sx, cy);
        const bool hasV = inMap(b, cx, cy - sy) && inMap(b, cx, cy + sy);
        const double gH = hasH ? std::fabs(2 * v - cellOf(data, b, cx - sx, cy) - cellOf(data, b, cx + sx, cy)) : 0;
        const double gV = hasV ? std::fabs(2 * v - cellOf(data, b, cx, cy - sy) - cellOf(data, b, cx, cy + sy)) : 0;
        double g = 0;
        if (hasH && hasV)
            g = (gH + gV) / 2;
        else if (hasH)
            g = gH;
        else if (hasV)
            g = gV;
        b.fillBlock(procData, g);
        if (measured < blocks)
            measure[measured++] = g;
        sum += g;
    });

    const double meanG = sum / static_cast<double>(measured);
    procMin = kNone;
    procMax = -kNone;
    const double threshold = meanG * deglitchFactor;
    const double range = maxValue - minValue;
    const double lowBound = minValue + deglitchRange * range;
    const double highBound = maxValue - deglitchRange * range;

    // Pass 2: a glitch takes the mean of its in-map neighbour centres, read
    // from the original values so that replacements do not feed each other.
    size_t k = 0;
    forEachBlock(it, "deglitch 2", [&](const AreaIterator &b) {
        const int cx = b.curX;
        const int cy = b.curY;
        const double v = cellOf(data, b, cx, cy);
        double nv = v;
        const double g = k < measured ? measure[k] : 0.0;
        ++k;
        if (g > threshold && (v < lowBound || v > highBound)) {
            const int nx[4] = {cx - sx, cx + sx, cx, cx};
            const int ny[4] = {cy, cy, cy - sy, cy + sy};
            double s = 0;
            int cnt = 0;
            for (int n = 0; n < 4; ++n) {
                if (inMap(b, nx[n], ny[n])) {
                    s += cellOf(data, b, nx[n], ny[n]);
                    ++cnt;
                }
            }
            if (cnt > 0)
                nv = s / cnt;
        }
        storeProcessed(b, nv);
    });

    m_procMade = true;
    if (showProc)
        genImg();
}

void Analyzed2DRes::setDeglitchConds(double factor, double range)
{
    deglitchFactor = factor;
    deglitchRange = range;
}

void Analyzed2DRes::selectProcImg(bool on)
{
    showProc = on;
    genImg();
}

void Analyzed2DRes::deglitch2(double limit)
{
    if (!data || !procData)
        return;
    AreaIterator it = area;
    const int sx = it.stepX;
    const int sy = it.stepY;

    // Pass 1: the mean of the block values within the limit.
    double sum = 0;
    int count = 0;
    forEachBlock(it, "deglitch2", [&](const AreaIterator &b) {
        const double v = cellOf(data, b, b.curX, b.curY);
        if (std::fabs(v) < limit) {
            sum += v;
            ++count;
        }
    });
    const double mean = count > 0 ? sum / count : 0.0;

    procMin = kNone;
    procMax = -kNone;
    // Pass 2: an outlier takes the mean of its eight neighbour centres that
    // are in the map and themselves within the limit (0 when none is).
    forEachBlock(it, "deglitch 2", [&](const AreaIterator &b) {
        const int cx = b.curX;
        const int cy = b.curY;
        const double v = cellOf(data, b, cx, cy);
        double nv = v;
        if (std::fabs(v - mean) > limit) {
            double s = 0;
            int cnt = 0;
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    const int x = cx + dx * sx;
                    const int y = cy + dy * sy;
                    if ((dx == 0 && dy == 0) || !inMap(b, x, y))
                        continue;
                    const double g = cellOf(data, b, x, y);
                    if (std::fabs(g - mean) < limit) {
                        s += g;
                        ++cnt;
                    }
                }
            }
            nv = cnt > 0 ? s / cnt : 0.0;
        }
        storeProcessed(b, nv);
    });

    m_procMade = true;
    if (showProc)
        genImg();
}

void Analyzed2DRes::copyProc2Data()
{
    if (!data || !procData)
        return;
    // The processed values stay those of the values: they are the values.
    std::memcpy(data, procData, static_cast<size_t>(cellCount()) * sizeof(double));
    minValue = procMin;
    maxValue = procMax;
}

void Analyzed2DRes::updateColorBar()
{
    if (!mainColorBar)
        return;
    mainColorBar->showRange(shownMin(), shownMax());
}

void Analyzed2DRes::setFixedScale(bool on)
{
    fixedScale = on;
    genImg();
    updateColorBar();
}

void Analyzed2DRes::setScale(double lo, double hi)
{
    fixedMin = lo;
    fixedMax = hi;
    genImg();
    updateColorBar();
}

bool Analyzed2DRes::saveAsTiff(const QString &fileName, bool fixed, double lo, double hi, bool asAnalyzed,
                               QString *error)
{
    return saveFile(
        fileName,
        [&](QFileDevice &file, QString *reason) { return writeTiff(file, fixed, lo, hi, asAnalyzed, reason); },
        error);
}

bool Analyzed2DRes::writeTiff(QFileDevice &file, bool fixed, double lo, double hi, bool asAnalyzed, QString *error)
{
    std::unique_ptr<quint16[]> values(tiffDataForSave(fixed, lo, hi, asAnalyzed));
    if (!values) {
        if (error)
            *error = (showsProc() ? procData : data)
                         ? QStringLiteral("Not enough memory for the 16-bit values of the map")
                         : QStringLiteral("the map has no values");
        return false;
    }
    // One pixel per block of the walk, sized from the block counts.
    const int w = asAnalyzed ? area.blocksPerRow() : area.mapWidth;
    const int h = asAnalyzed ? area.rowCount() : area.mapHeight;
    return TiffWriter().write(file, unsigned(w), h, values.get(), error);
}

bool Analyzed2DRes::saveAsText(const QString &fileName, bool commaSeparated, bool listForm, QString *error)
{
    const QString sep = commaSeparated ? QStringLiteral(",") : QStringLiteral(" ");
    const QString line = listForm ? QStringLiteral("%1") + sep + "%2" + sep + "%3\n" : QString();
    // The text goes out in blocks of about 1 MB as it is made: a map of
    // the image size may have more lines than one string can hold.
    const int blockChars = 1 << 20;
    auto write = [&](QFileDevice &file, QString *reason) {
        QString text;
        text.reserve(blockChars + 256);
        bool first = true;
        int row = 0;
        bool ok = true;
        forEachBlock(area, nullptr, [&](const AreaIterator &b) {
            if (!ok)
                return; // a write failed: the rest of the walk writes nothing
            const QString value = QString("%1").arg(valueAt(b.curX, b.curY), 0, 'g', -1);
            if (listForm) {
                text += line.arg(b.curX).arg(b.curY).arg(value);
            } else {
                // Matrix form: a line break before every further row of
                // blocks.
                if (!first)
                    text += b.curY != row ? QStringLiteral("\n") : sep;
                first = false;
                row = b.curY;
                text += value;
            }
            if (text.size() >= blockChars) {
                ok = writeBytes(file, text.toUtf8(), reason);
                text.resize(0);
            }
        });
        if (!ok)
            return false;
        if (!listForm)
            text += '\n';
        return writeBytes(file, text.toUtf8(), reason);
    };
    // The file takes the name only when it was written whole.
    if (!saveFile(fileName, write, error)) {
        qDebug() << "Can't open" << fileName;
        return false;
    }
    return true;
}
