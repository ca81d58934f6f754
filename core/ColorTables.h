// Program-wide colour tables (grey, heat, pen palette) and the helpers that
// allocate the 8-bit pixel buffers and the QImage objects wrapped over them.
#ifndef KORVELIN_COLORTABLES_H
#define KORVELIN_COLORTABLES_H

#include <QColor>
#include <QImage>
#include <QVector>

// The two image formats the colour scale knows, by their QImage values.
constexpr int rgbImageFormat = QImage::Format_RGB888;         // 13: heat table
constexpr int grayImageFormat = QImage::Format_Grayscale8;    // 24: grey table
// Format of every display image, result map and the main colour bar.
constexpr int programImageFormat = grayImageFormat;

constexpr int grayTableSize = 256;
constexpr int heatTableSize = 768;       // entries of 3 bytes, 767 used
constexpr int heatTopEntry = 766;

// Filled by initColorTables(); all zero (and the palette empty) before it.
extern unsigned char grayTable[grayTableSize];
extern unsigned char heatTable[heatTableSize * 3];
extern QVector<QColor> penPalette;

// Builds the grey and heat tables and the pen palette and clears
// mainColorBar. Runs once at start-up, before any other thread exists.
void initColorTables();

// int(t * scale) held to 0..top. The comparisons come before the conversion
// so that NaN (entry 0) and values far out of range never reach the int cast.
inline int colorTableIndex(double t, int scale, int top)
{
    const double x = t * scale;
    if (!(x >= 1.0))    // below 1, or NaN
        return 0;
    if (x >= top)
        return top;
    return static_cast<int>(x);
}

// Grey entry int(t * 256) held to 0..255; NaN gives entry 0.
inline const unsigned char *grayColorOf(double t)
{
    return grayTable + colorTableIndex(t, 256, grayTableSize - 1);
}

// The 3 bytes of heat entry int(t * 766) held to 0..766; NaN gives entry 0.
inline const unsigned char *heatColorOf(double t)
{
    return heatTable + 3 * colorTableIndex(t, heatTopEntry, heatTopEntry);
}

typedef const unsigned char *(*PixelWriter)(double t);
// heatColorOf for format 13, grayColorOf for 24, nullptr otherwise.
PixelWriter pixelWriterOf(int format);

// Palette entry i modulo the palette size (i >= 0); opaque black while the
// palette is empty.
QColor penColor(int i);

int roundUpTo4(int n);
// 3 for the RGB format, 1 for any other.
int bytesPerPixel(int format);
// Bytes of one buffer row: the pixel bytes padded to a multiple of 4.
int bytesPerLine(int format, int width);
// Zero-filled buffer of height rows of bytesPerLine(format, width) bytes
// (free with delete[]); nullptr when that size is 0 or less or too large, or
// when the memory cannot be had.
unsigned char *newImageBuffer(int format, int width, int height);
// A QImage over buffer (not copied: the caller keeps the buffer alive as long
// as the image and frees both); nullptr for formats other than 13 and 24, an
// empty size, or when the memory cannot be had.
QImage *newImage(int format, unsigned char *buffer, int width, int height);

#endif
