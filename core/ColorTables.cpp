/*
 * Fills the program-wide tables once and supplies the buffer and image helpers. Heat entries
 * 0..766 run from black to red, then to yellow, then to white. newImage gives its QImage the
 * stride bytesPerLine, the same row size newImageBuffer allocated, so both must be given the same
 * format and width.
 */
#include "ColorTables.h"
#include "ColorScale.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

unsigned char grayTable[grayTableSize];
unsigned char heatTable[heatTableSize * 3];
QVector<QColor> penPalette;

namespace {

void setHeat(int entry, int r, int g, int b)
{
    heatTable[entry * 3] = static_cast<unsigned char>(r);
    heatTable[entry * 3 + 1] = static_cast<unsigned char>(g);
    heatTable[entry * 3 + 2] = static_cast<unsigned char>(b);
}

} // namespace

void initColorTables()
{
    for (int i = 0; i < grayTableSize; ++i)
        grayTable[i] = static_cast<unsigned char>(i);

    // Entry 767 is never set by the loops and stays black.
    std::memset(heatTable, 0, sizeof(heatTable));
    for (int i = 0; i <= 255; ++i)        // black to red
        setHeat(i, i, 0, 0);
    // j starts at 1 because entry 255 is already pure red from the first loop.
    for (int j = 1; j <= 255; ++j)        // red to yellow
        setHeat(255 + j, 255, j, 0);
    for (int j = 1; j <= 255; ++j)        // yellow to white
        setHeat(510 + j, 255, 255, j);
    // The loops end at entry 765; the top entry 766, which colorTableIndex yields for every t from
    // 1 upward, is set to white here.
    setHeat(heatTopEntry, 255, 255, 255);

    penPalette = {QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),
                  QColor(255, 200, 0), QColor(255, 0, 200), QColor(200, 255, 0),
                  QColor(200, 0, 255), QColor(0, 255, 200), QColor(0, 200, 255)};

    mainColorBar = nullptr;
}

PixelWriter pixelWriterOf(int format)
{
    if (format == rgbImageFormat)
        return heatColorOf;
    if (format == grayImageFormat)
        return grayColorOf;
    return nullptr;
}

QColor penColor(int i)
{
    if (penPalette.isEmpty())
        return QColor(0, 0, 0);
    const int n = penPalette.size();
    // The double modulo also maps negative i into range: i = -1 with 9 colours gives entry 8.
    return penPalette.at(((i % n) + n) % n);
}

int roundUpTo4(int n)
{
    // ceil(n / 4) * 4, without the overflow of n + 3 near INT_MAX.
    const int q = n / 4;
    // n = 5: q = 1, remainder 1, giving 8; n = 8 gives 8 unchanged.
    return (n % 4 > 0) ? (q + 1) * 4 : q * 4;
}

int bytesPerPixel(int format)
{
    return format == rgbImageFormat ? 3 : 1;
}

int bytesPerLine(int format, int width)
{
    return roundUpTo4(bytesPerPixel(format) * width);
}

unsigned char *newImageBuffer(int format, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // Sizes that overflow an int (and could not be wrapped by a QImage) are
    // refused rather than wrapped around.
    const long long pixelBytes = static_cast<long long>(bytesPerPixel(format)) * width;
    // Keeps the rounding up to 4 in bytesPerLine from passing the int maximum.
    if (pixelBytes > std::numeric_limits<int>::max() - 3)
        return nullptr;
    // RGB width 1001: 3003 pixel bytes round to 3004 per row, times height.
    const long long size = static_cast<long long>(bytesPerLine(format, width)) * height;
    if (size > std::numeric_limits<int>::max())
        return nullptr;
    // Without the memory the caller gets nullptr, as for a size refused.
    return new (std::nothrow) unsigned char[static_cast<size_t>(size)]();
}

QImage *newImage(int format, unsigned char *buffer, int width, int height)
{
    if (format != rgbImageFormat && format != grayImageFormat)
        return nullptr;
    if (buffer == nullptr || width <= 0 || height <= 0)
        return nullptr;
    QImage *image = new (std::nothrow) QImage(buffer, width, height, bytesPerLine(format, width),
                                              static_cast<QImage::Format>(format));
    if (image && image->isNull()) {
        delete image; // QImage could not set itself up
        image = nullptr;
    }
    return image;
}
