// Writes 16-bit greyscale images as uncompressed TIFF files.
#ifndef KORVELIN_TIFFWRITER_H
#define KORVELIN_TIFFWRITER_H

#include <QString>
#include <QtGlobal>

class QFileDevice;

class TiffWriter
{
public:
    TiffWriter() = default;
    ~TiffWriter() = default;

    // Writes width x height values (row 0 first, machine byte order). True
    // when the whole file was written and closed. The image is written to a
    // temporary file beside the target and renamed over it only when it is
    // complete: on failure the target is left as it was (absent, or the
    // previous file), and error (when given) says why.
    bool write(QString fileName, unsigned width, int height, const quint16 *data, QString *error = nullptr);
    // The same TIFF written into file, open for writing (one file of a save
    // of several, WholeFile.h); the file is left open.
    bool write(QFileDevice &file, unsigned width, int height, const quint16 *data, QString *error = nullptr);
    // A width x height image whose every pixel is value.
    bool writeConstant(QString fileName, int width, int height, quint16 value, QString *error = nullptr);
    bool writeConstant(QFileDevice &file, int width, int height, quint16 value, QString *error = nullptr);
    // The flat image (all ones) and the dark image (all zeros).
    bool writeOnes(QString fileName, int width, int height, QString *error = nullptr);
    bool writeZeros(QString fileName, int width, int height, QString *error = nullptr);
};

#endif
