#include "TiffWriter.h"

#include <QFile>

#include <tiffio.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "NothrowAllocator.h"
#include "WholeFile.h"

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

// The file libtiff writes through: a descriptor of its own, and the
// system's reason of the first write that failed (libtiff's messages, and
// what it does after a failed write, leave errno to chance).
struct TiffSink
{
    int fd = -1;
    int failure = 0;
};

tmsize_t sinkRead(thandle_t h, void *buf, tmsize_t size)
{
    return ::read(static_cast<TiffSink *>(h)->fd, buf, size_t(size));
}

tmsize_t sinkWrite(thandle_t h, void *buf, tmsize_t size)
{
    TiffSink *sink = static_cast<TiffSink *>(h);
    const char *p = static_cast<const char *>(buf);
    tmsize_t done = 0;
    // A short write is followed by another, which gives the reason.
    while (done < size) {
        const ssize_t n = ::write(sink->fd, p + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!sink->failure)
                sink->failure = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    return done;
}

toff_t sinkSeek(thandle_t h, toff_t off, int whence)
{
    return toff_t(::lseek(static_cast<TiffSink *>(h)->fd, off_t(off), whence));
}

int sinkClose(thandle_t h)
{
    return ::close(static_cast<TiffSink *>(h)->fd);
}

toff_t sinkSize(thandle_t h)
{
    struct stat st;
    return ::fstat(static_cast<TiffSink *>(h)->fd, &st) == 0 ? toff_t(st.st_size) : 0;
}

int sinkMap(thandle_t, void **, toff_t *)
{
    return 0;
}

void sinkUnmap(thandle_t, void *, toff_t)
{
}

} // namespace

bool TiffWriter::write(QString fileName, unsigned width, int height, const quint16 *data, QString *error)
{
    // An image without pixels makes no valid TIFF: nothing is written.
    if (width == 0 || height <= 0 || !data || width > std::numeric_limits<uint32_t>::max())
        return failWith(error, QStringLiteral("image without pixels"));
    // The file takes the target's name only when libtiff has written and
    // flushed everything (in a folder that takes no new file, the target
    // itself is written).
    return saveFile(
        fileName,
        [&](QFileDevice &file, QString *reason) { return write(file, width, height, data, reason); }, error);
}

namespace {

// Writes the data of one strip: its number, its first row, its rows and its
// size in bytes. False when libtiff refused the data.
using StripWriter = std::function<bool(TIFF *tif, uint32_t strip, qint64 firstRow, uint32_t rows, tmsize_t size)>;

// A width x height 16-bit grey TIFF into file, open for writing (left
// open): the tags, then every strip through writeStrip.
bool writeTiff(QFileDevice &file, unsigned width, int height, const StripWriter &writeStrip, QString *error)
{
    if (width == 0 || height <= 0 || width > std::numeric_limits<uint32_t>::max())
        return failWith(error, QStringLiteral("image without pixels"));
    // libtiff writes through a descriptor of its own.
    TiffSink sink;
    sink.fd = ::dup(file.handle());
    if (sink.fd < 0)
        return failWith(error, systemReason(errno));
    const QByteArray name = QFile::encodeName(file.fileName());
    // Opening writes the file's header: a full disk or a size limit fails
    // here already.
    TIFF *tif = TIFFClientOpen(name.constData(), "w", &sink, sinkRead, sinkWrite, sinkSeek, sinkClose, sinkSize,
                               sinkMap, sinkUnmap);
    if (!tif) {
        if (sink.fd >= 0)
            ::close(sink.fd);
        return failWith(error, sink.failure ? systemReason(sink.failure)
                                            : QStringLiteral("libtiff could not start the file"));
    }
    auto reason = [&](const char *otherwise) {
        return sink.failure ? systemReason(sink.failure) : QString::fromLatin1(otherwise);
    };
    auto fail = [&](const QString &why) {
        TIFFClose(tif);
        return failWith(error, why);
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

    uint32_t strip = 0;
    for (qint64 written = 0; written < height; written += rowsPerStrip, strip++) {
        const uint32_t rows = uint32_t(qMin<qint64>(rowsPerStrip, height - written));
        const tmsize_t size = TIFFVStripSize(tif, rows);
        if (size <= 0 || !writeStrip(tif, strip, written, rows, size))
            return fail(reason("image data not written"));
    }
    // The directory is written here; TIFFClose could not report a failure.
    if (!TIFFFlush(tif))
        return fail(reason("image directory not written"));
    TIFFClose(tif);
    return true;
}

// Bytes of the rows of a constant image written at once: a strip holds as
// many rows as the image is wide, so a strip of a large image is written
// in pieces from one small buffer instead of from an image-sized one.
const qint64 constantChunkBytes = qint64(1) << 20;

} // namespace

bool TiffWriter::write(QFileDevice &file, unsigned width, int height, const quint16 *data, QString *error)
{
    if (!data)
        return failWith(error, QStringLiteral("image without pixels"));
    const char *source = reinterpret_cast<const char *>(data);
    return writeTiff(
        file, width, height,
        [&source](TIFF *tif, uint32_t strip, qint64, uint32_t, tmsize_t size) {
            // The file is written in the machine's byte order, so libtiff
            // does not touch the buffer it is given.
            if (TIFFWriteEncodedStrip(tif, strip, const_cast<char *>(source), size) < 0)
                return false;
            source += size;
            return true;
        },
        error);
}

bool TiffWriter::writeConstant(QString fileName, int width, int height, quint16 value, QString *error)
{
    if (width <= 0 || height <= 0)
        return failWith(error, QStringLiteral("image without pixels"));
    return saveFile(
        fileName,
        [&](QFileDevice &file, QString *reason) { return writeConstant(file, width, height, value, reason); },
        error);
}

bool TiffWriter::writeConstant(QFileDevice &file, int width, int height, quint16 value, QString *error)
{
    if (width <= 0 || height <= 0)
        return failWith(error, QStringLiteral("image without pixels"));
    // The rows of a strip go out a chunk at a time, each appended to the
    // strip as raw data (uncompressed, in the machine's byte order, as the
    // file records it).
    const qint64 rowBytes = 2 * qint64(width);
    const qint64 chunkRows = qMax<qint64>(1, qMin<qint64>(height, constantChunkBytes / rowBytes));
    std::vector<quint16, NothrowAllocator<quint16>> chunk;
    try {
        chunk.assign(size_t(chunkRows * width), value);
    } catch (const std::bad_alloc &) {
        return failWith(error, QStringLiteral("Not enough memory for a row of the image"));
    }
    return writeTiff(
        file, unsigned(width), height,
        [&](TIFF *tif, uint32_t strip, qint64, uint32_t rows, tmsize_t size) {
            if (size != tmsize_t(rows) * rowBytes)
                return false;
            for (qint64 done = 0; done < rows;) {
                const qint64 n = qMin<qint64>(chunkRows, rows - done);
                if (TIFFWriteRawStrip(tif, strip, chunk.data(), tmsize_t(n * rowBytes)) < 0)
                    return false;
                done += n;
            }
            return true;
        },
        error);
}

bool TiffWriter::writeOnes(QString fileName, int width, int height, QString *error)
{
    return writeConstant(fileName, width, height, 1, error);
}

bool TiffWriter::writeZeros(QString fileName, int width, int height, QString *error)
{
    return writeConstant(fileName, width, height, 0, error);
}
