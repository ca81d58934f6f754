// One detector image of an I1 or I0 series: the pixel rows as the file
// delivered them, their extrema, the energy, the alignment shift and the 8-bit
// display image rendered through the main colour bar.
#ifndef KORVELIN_TIFFDATA_H
#define KORVELIN_TIFFDATA_H

#include <QMetaType>
#include <QString>
#include <QVector>

#include "PixelBlock.h"
#include "TextUtil.h"

#include <cstdint>
#include <vector>

class ColorScale;
class QFile;
class QImage;

class TiffData
{
public:
    // How the stored rows are typed and who frees them.
    enum PixelType {
        Tiff16 = 0,  // unsigned 16-bit, rows from _TIFFmalloc
        Img16 = 1,   // unsigned 16-bit, rows from new[]
        Img32 = 2,   // unsigned 32-bit, rows from new[]
        Float32 = 3, // float, rows from new[]
        NoData = 4   // no rows; every pixel reads 0
    };

    // Largest image the readers accept, in pixels.
    static constexpr quint64 MaxPixels = quint64(1) << 28;

    TiffData();
    ~TiffData();
    TiffData(const TiffData &) = delete;
    TiffData &operator=(const TiffData &) = delete;

    // Reads the file into this (fresh) image; the format is chosen by the
    // first bytes of the file.
    bool load(QString fileName);
    bool readTiff(QString fileName);
    int readImgHeader(QString fileName);
    bool readImg(QString fileName);
    int readDatHeader(QString fileName);
    bool readDat(QString fileName);

    // The value shown at image position (x, y): the stored pixel
    // (x - xShift, y - yShift), 0 outside the image or without data.
    inline double pixelAt(int x, int y) const;
    // Sum of pixelAt over the (2|dx|+1) x (2|dy|+1) box centred on (x, y).
    double boxSum(int x, int y, int dx, int dy) const;
    // Stored row v: in the block the readers put every row in, else
    // rows[v].
    const void *storedRow(size_t v) const
    {
        return rowStride ? static_cast<const char *>(pixelBlock.data()) + v * rowStride : rows[v];
    }
    // The number of stored rows: height for the rows in the readers' block,
    // else the rows of the table.
    quint64 rowCount() const { return rowStride ? quint64(height) : quint64(rows.size()); }
    // out[k] = images[k]->boxSum(x, y, dx, dy) for k < count (0 for a null
    // image): the same values, with the boxes of 16-bit images read row by
    // row across all images, so that the many boxes far apart in memory are
    // fetched together instead of one after the other.
    static void boxSums(const TiffData *const *images, size_t count, int x, int y, int dx, int dy, double *out);
    // boxSum(c, y, dx, dy) for c = 0 .. count-1 (alongRow), or boxSum(x, c,
    // dx, dy) with x = line (along a column), written to out: the same values,
    // from one pass over the strip of stored pixels with running sums.
    void boxSumsAlongLine(bool alongRow, int line, int dx, int dy, int count, double *out) const;
    // Makes this image the transpose of src's stored 16-bit pixels: row u
    // holds column u of src (width and height swapped), so that sums down a
    // column of src read contiguous memory. No shift and no display image;
    // the extrema are src's. False, and this left without pixels, when src
    // holds no 16-bit rows in a block or the memory cannot be had. The
    // memory of an earlier copy of the same size is reused; large images
    // are copied on a few threads.
    bool makeTransposeOf(const TiffData &src);
    // makeTransposeOf can copy this image: 16-bit pixels, rows in one block.
    bool transposable() const;

    // (Re)builds displayBuffer and image from the pixels through the main
    // colour bar, applying the shift as pixelAt does. GUI thread only. False,
    // with no display image, for an empty image or when the memory for the
    // picture cannot be had ("Not enough memory for the image").
    bool makeImage();
    // Frees the display image (displayBuffer and image); the image display
    // renders a new one when it is next given this image. Whoever shows the
    // old picture must have let go of it.
    void dropImage();
    // Shows this image's range on its colour bar. GUI thread only.
    void paintColorBar();

    int format;
    QString fileName;
    quint16 pixelBytes;
    quint32 width;
    quint32 height;
    quint32 scanlineBytes;
    double minValue;
    double maxValue;
    // Rows added from outside the readers: one pointer per row, row 0
    // first, owned one by one and freed as pixelType prescribes. The rows
    // the readers fill lie in one block and have no table (a table of a
    // pointer per row cost as much memory as the pixels of a narrow image,
    // and was written in full however little of a tall image the file
    // held): read them through storedRow and rowCount.
    std::vector<void *> rows;
    double energy;
    ColorScale *colorBar; // the main window's colour bar; not owned
    unsigned char *displayBuffer;
    QImage *image;
    int xShift;
    int yShift;
    int pixelType;
    // Why the last load() failed, in words for the user ("the file is
    // shorter than its pixels"); empty after a load that succeeded.
    QString readError;

private:
    // Sets readError (the first reason found stays) and returns false.
    bool refuseRead(const QString &why);
    // load() without the default reason.
    bool loadFile(const QString &fileName);
    // Set by the readers: every row lies in this one block, rowStride bytes
    // apart (0 when the rows are not in a block).
    PixelBlock pixelBlock;
    quint64 rowStride = 0;

    void resetExtrema();
    void widenExtrema(double v)
    {
        if (v > maxValue)
            maxValue = v;
        if (v < minValue)
            minValue = v;
    }
    // The stored pixels [u0, u1] x [v0, v1] that the box around (x, y)
    // covers; false when it covers none.
    bool storedBox(int x, int y, int dx, int dy, qint64 &u0, qint64 &u1, qint64 &v0, qint64 &v1) const;
    bool allocateRows(quint64 rowBytes, bool zeroed = false);
    // Row r of the block allocateRows made, to be filled.
    void *blockRow(size_t r) { return static_cast<char *>(pixelBlock.data()) + r * rowStride; }
    // The TIFF reader on a file that load() or readTiff() has opened.
    bool readTiffFile(QFile &file, const QString &fileName);
    void freeRows();
    template <typename T>
    bool readImgRows(QFile &f);
    void renderThroughTable(const ColorScale &scale, int line);
    void freeRow(void *row) const;
};

Q_DECLARE_METATYPE(TiffData *)

// The box sum at (x, y) interpolated across the images at energy; 1.0 for an
// empty list. The images are expected in ascending energy.
double interpolateBoxSum(const QVector<TiffData *> &images, double energy, int x, int y, int dx, int dy);
// The images whose box sums interpolateBoxSum combines at energy: a and b
// (a == b for a one-image list); both -1 for an empty list.
void interpolationPair(const QVector<TiffData *> &images, double energy, int &a, int &b);
// interpolateBoxSum with the box sum of image k given by sumOf(k), so that
// a caller interpolating at many energies can sum every box once.
template <typename SumOf>
double interpolateSums(const QVector<TiffData *> &images, double energy, SumOf sumOf);
// Deletes every image of the list and empties it.
void deleteTiffDataList(QVector<TiffData *> &images);

template <typename SumOf>
double interpolateSums(const QVector<TiffData *> &images, double energy, SumOf sumOf)
{
    int a, b;
    interpolationPair(images, energy, a, b);
    if (a < 0)
        return 1.0;
    if (a == b)
        return sumOf(a);
    const double ea = images[a] ? images[a]->energy : 0.0;
    const double eb = images[b] ? images[b]->energy : 0.0;
    return linearInterpolate(energy, ea, sumOf(a), eb, sumOf(b));
}

inline double TiffData::pixelAt(int x, int y) const
{
    const qint64 u = qint64(x) - xShift;
    const qint64 v = qint64(y) - yShift;
    if (u < 0 || v < 0 || u >= qint64(width) || v >= qint64(height) || quint64(v) >= rowCount())
        return 0;
    const void *row = storedRow(size_t(v));
    switch (pixelType) {
    case Tiff16:
    case Img16:
        return static_cast<const quint16 *>(row)[u];
    case Img32:
        return static_cast<const quint32 *>(row)[u];
    case Float32:
        return static_cast<const float *>(row)[u];
    default:
        return 0;
    }
}

#endif
