// Reads back a 16-bit grey TIFF with libtiff itself, independently of the
// program's reader: the tags a writer must set and the raw strip contents.
#ifndef KORVELIN_TESTS_TIFFREADBACK_H
#define KORVELIN_TESTS_TIFFREADBACK_H

#include <QFile>
#include <QString>
#include <QVector>

#include <tiffio.h>

// Reads a 16-bit grey TIFF strip by strip with libtiff itself, checking the
// tags the writer must set.
struct IndependentRead {
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    uint16_t compression = 0, photometric = 0, samples = 0, bits = 0, planar = 0, orientation = 0;
    uint16_t sampleFormat = 0; // SAMPLEFORMAT_UINT (1) when the file does not say otherwise
    QVector<quint64> stripBytes;
    QVector<quint16> values;
    bool ok = false;
};

inline IndependentRead readIndependently(const QString &path)
{
    IndependentRead r;
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return r;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &r.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &r.height);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &r.rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &r.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &r.photometric);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &r.samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &r.bits);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &r.planar);
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &r.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &r.sampleFormat);
    uint64_t *counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    r.ok = true;
    for (uint32_t s = 0; s < strips; s++) {
        r.stripBytes << (counts ? counts[s] : 0);
        QVector<quint16> buf(int(counts ? counts[s] / 2 : 0));
        if (TIFFReadRawStrip(tif, s, buf.data(), tmsize_t(buf.size() * 2)) != tmsize_t(buf.size() * 2))
            r.ok = false;
        if (TIFFIsByteSwapped(tif))
            TIFFSwabArrayOfShort(reinterpret_cast<uint16_t *>(buf.data()), tmsize_t(buf.size()));
        r.values += buf;
    }
    TIFFClose(tif);
    return r;
}

#endif
