#include "TiffWriter.h"

#include <QFile>
#include <QSaveFile>

#include <tiffio.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>
#include <vector>

namespace {

bool failWith(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool TiffWriter::write(QString fileName, unsigned width, int height, const quint16 *data, QString *error)
{
    // An image without pixels makes no valid TIFF: nothing is written.
    if (width == 0 || height <= 0 || !data || width > std::numeric_limits<uint32_t>::max())
        return failWith(error, QStringLiteral("image without pixels"));

    // libtiff writes into the temporary file of the QSaveFile through a
    // descriptor of its own; the file takes the target's name only when
    // commit() renames it, after libtiff has written and flushed everything.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failWith(error, file.errorString());
    const int fd = ::dup(file.handle());
    if (fd < 0) {
        const int code = errno;
        file.cancelWriting();
        return failWith(error, systemReason(code));
    }
    const QByteArray name = QFile::encodeName(fileName);
    TIFF *tif = TIFFFdOpen(fd, name.constData(), "w");
    if (!tif) {
        ::close(fd);
        file.cancelWriting();
        return failWith(error, QStringLiteral("libtiff could not start the file"));
    }
    auto fail = [&](const QString &reason) {
        TIFFClose(tif);
        file.cancelWriting();
        return failWith(error, reason);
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
        return fail(QStringLiteral("libtiff refused a tag"));

    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0)
        return fail(QStringLiteral("libtiff refused a tag"));

    const char *source = reinterpret_cast<const char *>(data);
    uint32_t strip = 0;
    for (qint64 written = 0; written < height; written += rowsPerStrip, strip++) {
        const uint32_t rows = uint32_t(qMin<qint64>(rowsPerStrip, height - written));
        const tmsize_t size = TIFFVStripSize(tif, rows);
        // The file is written in the machine's byte order, so libtiff does
        // not touch the buffer it is given.
        errno = 0;
        if (size <= 0 || TIFFWriteEncodedStrip(tif, strip, const_cast<char *>(source), size) < 0)
            return fail(errno ? systemReason(errno) : QStringLiteral("image data not written"));
        source += size;
    }
    // The directory is written here; TIFFClose could not report a failure.
    errno = 0;
    if (!TIFFFlush(tif))
        return fail(errno ? systemReason(errno) : QStringLiteral("image directory not written"));
    TIFFClose(tif);
    if (!file.commit())
        return failWith(error, file.errorString());
    return true;
}

bool TiffWriter::writeConstant(QString fileName, int width, int height, quint16 value, QString *error)
{
    if (width <= 0 || height <= 0)
        return failWith(error, QStringLiteral("image without pixels"));
    std::vector<quint16> buffer(size_t(width) * size_t(height), value);
    return write(fileName, unsigned(width), height, buffer.data(), error);
}

bool TiffWriter::writeOnes(QString fileName, int width, int height, QString *error)
{
    return writeConstant(fileName, width, height, 1, error);
}

bool TiffWriter::writeZeros(QString fileName, int width, int height, QString *error)
{
    return writeConstant(fileName, width, height, 0, error);
}
