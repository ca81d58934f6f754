// Writes 16-bit greyscale images as uncompressed TIFF files.
#ifndef KORVELIN_TIFFWRITER_H
#define KORVELIN_TIFFWRITER_H

#include <QString>
#include <QtGlobal>

class TiffWriter
{
public:
    TiffWriter() = default;
    ~TiffWriter() = default;

    // Writes width x height values (row 0 first, machine byte order). True
    // when the whole file was written and closed; on failure no file is left
    // behind.
    bool write(QString fileName, unsigned width, int height, const quint16 *data);
    // A width x height image whose every pixel is value.
    bool writeConstant(QString fileName, int width, int height, quint16 value);
    // The flat image (all ones) and the dark image (all zeros).
    bool writeOnes(QString fileName, int width, int height);
    bool writeZeros(QString fileName, int width, int height);
};

#endif
