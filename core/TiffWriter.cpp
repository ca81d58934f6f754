#include "TiffWriter.h"

#include <QFile>

#include <tiffio.h>

#include <limits>
#include <vector>

bool TiffWriter::write(QString fileName, unsigned width, int height, const quint16 *data)
{
    // An image without pixels makes no valid TIFF: nothing is written.
    if (width == 0 || height <= 0 || !data || width > std::numeric_limits<uint32_t>::max())
        return false;

    const QByteArray name = QFile::encodeName(fileName);
    TIFF *tif = TIFFOpen(name.constData(), "w");
    if (!tif)
        return false;
    auto fail = [&]() {
        TIFFClose(tif);
        // Do not leave a part-written file that looks like an image.
        QFile::remove(fileName);
        return false;
    };

    // RowsPerStrip is the image width: readers of these files expect it.
    if (!TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width))
        || !TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height))
        || !TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE)
        || !TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK)
        || !TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(width))
        || !TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1)
        || !TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16)
        || !TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        || !TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT))
        return fail();

    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0)
        return fail();

    const char *source = reinterpret_cast<const char *>(data);
    uint32_t strip = 0;
    for (qint64 written = 0; written < height; written += rowsPerStrip, strip++) {
        const uint32_t rows = uint32_t(qMin<qint64>(rowsPerStrip, height - written));
        const tmsize_t size = TIFFVStripSize(tif, rows);
        // The file is written in the machine's byte order, so libtiff does
        // not touch the buffer it is given.
        if (size <= 0 || TIFFWriteEncodedStrip(tif, strip, const_cast<char *>(source), size) < 0)
            return fail();
        source += size;
    }
    if (!TIFFFlush(tif))
        return fail();
    TIFFClose(tif);
    return true;
}

bool TiffWriter::writeConstant(QString fileName, int width, int height, quint16 value)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<quint16> buffer(size_t(width) * size_t(height), value);
    return write(fileName, unsigned(width), height, buffer.data());
}

bool TiffWriter::writeOnes(QString fileName, int width, int height)
{
    return writeConstant(fileName, width, height, 1);
}

bool TiffWriter::writeZeros(QString fileName, int width, int height)
{
    return writeConstant(fileName, width, height, 0);
}
