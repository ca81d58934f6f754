// The TIFF reader of TiffData. The file is opened once: libtiff reads the
// header and the directory through positioned reads on the open file, then
// every strip goes straight into the image's pixel block: uncompressed
// strips with large reads (byte-swapped in place when the file's byte order
// differs), compressed strips through libtiff's strip decoding. The extrema
// are found while the pixels just read are still in the cache. Before the
// block is allocated the strips are checked against the file: a small file
// cannot make the reader allocate for a large image.
#include "TiffData.h"

#include "PixelBlock.h"
#include "TextLines.h"

#include <QDebug>
#include <QFile>

#include <tiffio.h>

#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes read per call for uncompressed strips: large enough that the calls
// cost nothing, small enough that the pixels are still in the cache when
// their extrema are taken.
constexpr quint64 ReadChunk = quint64(512) << 10;

// The open file as libtiff sees it through the client procedures.
struct OpenFile {
    int fd;
    quint64 pos;
    quint64 size;
};

// Reads n bytes at offset at; returns the number read (fewer at the end of
// the file), or -1 on an error.
qint64 readAt(int fd, void *buffer, quint64 n, quint64 at)
{
    quint64 done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, static_cast<char *>(buffer) + done, size_t(n - done), off_t(at + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        done += quint64(r);
    }
    return qint64(done);
}

tmsize_t readProc(thandle_t h, void *buffer, tmsize_t n)
{
    OpenFile *f = static_cast<OpenFile *>(h);
    if (n < 0)
        return -1;
    const qint64 r = readAt(f->fd, buffer, quint64(n), f->pos);
    if (r > 0)
        f->pos += quint64(r);
    return tmsize_t(r);
}

tmsize_t writeProc(thandle_t, void *, tmsize_t)
{
    return -1; // opened for reading only
}

toff_t seekProc(thandle_t h, toff_t offset, int whence)
{
    OpenFile *f = static_cast<OpenFile *>(h);
    const qint64 base = whence == SEEK_CUR ? qint64(f->pos) : whence == SEEK_END ? qint64(f->size) : 0;
    const qint64 to = base + qint64(offset);
    if (to < 0)
        return toff_t(-1);
    f->pos = quint64(to);
    return toff_t(to);
}

int closeProc(thandle_t)
{
    return 0; // the QFile closes the file
}

toff_t sizeProc(thandle_t h)
{
    return static_cast<OpenFile *>(h)->size;
}

int mapProc(thandle_t, void **, toff_t *)
{
    return 0; // never memory-mapped: a file that shrinks while it is read must not fault
}

void unmapProc(thandle_t, void *, toff_t)
{
}

} // namespace

bool TiffData::readTiff(QString fileName)
{
    QFile f(fileName);
    QString why;
    if (!TextLines::openRegular(f, &why, QIODevice::Unbuffered)) {
        qDebug() << "Can not open" << fileName << why;
        return false;
    }
    return readTiffFile(f, fileName);
}

bool TiffData::readTiffFile(QFile &file, const QString &fileName)
{
    struct stat st;
    const int fd = file.handle();
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return refuseRead(QStringLiteral("cannot read it: %1").arg(file.errorString()));
    OpenFile handle{fd, 0, st.st_size > 0 ? quint64(st.st_size) : 0};
    TIFF *tif = TIFFClientOpen(QFile::encodeName(fileName).constData(), "rm", &handle, readProc, writeProc, seekProc,
                               closeProc, sizeProc, mapProc, unmapProc);
    if (!tif)
        return refuseRead(QStringLiteral("its TIFF directory is damaged or missing"));
    this->fileName = fileName;
    resetExtrema();

    uint32_t h = 0, w = 0;
    uint16_t samples = 1, bits = 1, sampleFormat = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    // A grey file without the tag is read as minimum-is-black.
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    height = h;
    width = w;
    scanlineBytes = scanline > 0 && quint64(scanline) <= std::numeric_limits<quint32>::max() ? quint32(scanline) : 0;

    auto refuse = [&]() {
        TIFFClose(tif);
        width = height = scanlineBytes = 0;
        return false;
    };
    if (samples != 1 || bits != 16) {
        qDebug() << "Not a 16-bit greyscale TIFF" << fileName << "holds" << samples << "samples of" << bits
                 << "bits per pixel";
        refuseRead(QStringLiteral("it is no 16-bit greyscale TIFF (%1 samples of %2 bits per pixel)")
                       .arg(samples)
                       .arg(bits));
        return refuse();
    }
    if (sampleFormat != SAMPLEFORMAT_UINT) {
        // Signed or floating-point samples would read as other numbers.
        qDebug() << "TIFF samples are not unsigned integers" << fileName << "sample format" << sampleFormat;
        refuseRead(QStringLiteral("its TIFF samples are not unsigned integers"));
        return refuse();
    }
    if (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE) {
        // Palette indexes and colour encodings are not intensities.
        qDebug() << "TIFF pixels are not grey values" << fileName << "photometric interpretation" << photometric;
        refuseRead(QStringLiteral("its TIFF pixels are not grey values"));
        return refuse();
    }
    if (width == 0 || height == 0) {
        qDebug() << "TIFF image without pixels" << fileName << "width" << width << "height" << height;
        refuseRead(QStringLiteral("the image has no pixels (%1 x %2)").arg(width).arg(height));
        return refuse();
    }
    if (quint64(width) * height > MaxPixels) {
        qDebug() << "TIFF image too large" << fileName << "width" << width << "height" << height;
        refuseRead(QStringLiteral("the image is too large (%1 x %2)").arg(width).arg(height));
        return refuse();
    }
    if (quint64(scanlineBytes) != 2 * quint64(width)) {
        qDebug() << "TIFF scanline shorter than the image width" << fileName << "scanline bytes" << scanlineBytes
                 << "width" << width;
        refuseRead(QStringLiteral("its TIFF rows are shorter than the image width"));
        return refuse();
    }
    if (TIFFIsTiled(tif)) {
        qDebug() << "Error on reading TIFF row" << 0 << "of" << fileName << ": the image is stored in tiles";
        refuseRead(QStringLiteral("the TIFF image is stored in tiles"));
        return refuse();
    }

    // The strips: rowsPerStrip rows each, the last one what remains.
    const quint64 rowBytes = scanlineBytes;
    uint32_t rowsPerStrip = h;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > h)
        rowsPerStrip = h;
    const quint64 strips = (quint64(h) + rowsPerStrip - 1) / rowsPerStrip;
    uint64_t *offsets = nullptr;
    uint64_t *byteCounts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets);
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &byteCounts);
    if (strips != TIFFNumberOfStrips(tif) || !offsets || !byteCounts) {
        qDebug() << "TIFF strips do not cover the image" << fileName << "strips" << TIFFNumberOfStrips(tif)
                 << "rows per strip" << rowsPerStrip << "height" << height;
        refuseRead(QStringLiteral("its TIFF strips do not hold the image"));
        return refuse();
    }
    // libtiff fills strip offsets and byte counts missing from lists shorter
    // than the strip count with 0; no strip starts at 0 (the header) or is
    // empty.
    const bool raw = compression == COMPRESSION_NONE && fillOrder == FILLORDER_MSB2LSB;
    // Bytes of pixels strip s holds.
    auto stripBytes = [&](quint64 s) { return qMin<quint64>(rowsPerStrip, h - s * rowsPerStrip) * rowBytes; };
    for (quint64 s = 0; s < strips; s++) {
        const quint64 firstRow = s * rowsPerStrip;
        const quint64 need = stripBytes(s);
        if (offsets[s] == 0 || byteCounts[s] == 0) {
            qDebug() << "TIFF strip offsets or byte counts missing" << fileName << "strip" << s << "of" << strips
                     << "offset" << offsets[s] << "bytes" << byteCounts[s];
            refuseRead(QStringLiteral("its TIFF strips do not hold the image"));
            return refuse();
        }
        if (offsets[s] > handle.size || byteCounts[s] > handle.size - offsets[s]) {
            qDebug() << "Error on reading TIFF row" << firstRow << "of" << fileName << ": strip" << s << "of"
                     << byteCounts[s] << "bytes at" << offsets[s] << "ends beyond the file of" << handle.size
                     << "bytes";
            refuseRead(QStringLiteral("the file is shorter than its pixels (%1 x %2)").arg(width).arg(height));
            return refuse();
        }
        if (raw && byteCounts[s] < need) {
            qDebug() << "Error on reading TIFF row" << firstRow << "of" << fileName << ": strip" << s << "holds"
                     << byteCounts[s] << "bytes of" << need;
            refuseRead(QStringLiteral("its TIFF strips do not hold the image"));
            return refuse();
        }
    }
    if (raw && quint64(h) * rowBytes > handle.size) {
        qDebug() << "TIFF strips overlap: the pixels are larger than the file" << fileName << "size" << handle.size;
        refuseRead(QStringLiteral("its TIFF strips do not hold the image"));
        return refuse();
    }

    pixelType = Tiff16;
    auto fail = [&]() {
        freeRows();
        pixelType = NoData;
        resetExtrema();
        return refuse();
    };
    if (!allocateRows(rowBytes))
        return fail();
    char *block = static_cast<char *>(pixelBlock.data());
    const bool swapped = TIFFIsByteSwapped(tif);
    quint16 lo = 0xffff, hi = 0;
    for (quint64 s = 0; s < strips;) {
        const quint64 firstRow = s * rowsPerStrip;
        char *dest = block + firstRow * rowBytes;
        if (raw) {
            // Strips that follow each other in the file without a gap (as
            // writers store them) are read together: a file of many small
            // strips costs as few reads as a file of one strip.
            quint64 end = s + 1;
            quint64 run = stripBytes(s);
            while (end < strips && byteCounts[end - 1] == stripBytes(end - 1)
                   && offsets[end] == offsets[end - 1] + stripBytes(end - 1)) {
                run += stripBytes(end);
                end++;
            }
            for (quint64 at = 0; at < run; at += ReadChunk) {
                const quint64 n = qMin(ReadChunk, run - at);
                if (readAt(fd, dest + at, n, offsets[s] + at) != qint64(n)) {
                    // The file shrank or failed while it was read.
                    qDebug() << "Error on reading TIFF row" << firstRow + at / rowBytes << "of" << fileName;
                    refuseRead(QStringLiteral("the file ended or failed while it was read"));
                    return fail();
                }
                quint16 *pixels = reinterpret_cast<quint16 *>(dest + at);
                if (swapped)
                    swapMinMax16(pixels, size_t(n / 2), lo, hi);
                else
                    minMax16(pixels, size_t(n / 2), lo, hi);
            }
            s = end;
        } else {
            // Decoded (and byte-swapped) by libtiff straight into the block.
            const quint64 need = stripBytes(s);
            if (TIFFReadEncodedStrip(tif, uint32_t(s), dest, tmsize_t(need)) != tmsize_t(need)) {
                qDebug() << "Error on reading TIFF row" << firstRow << "of" << fileName << ": strip" << s
                         << "cannot be decoded";
                refuseRead(QStringLiteral("a TIFF strip cannot be decoded"));
                return fail();
            }
            minMax16(reinterpret_cast<const quint16 *>(dest), size_t(need / 2), lo, hi);
            s++;
        }
    }
    // The two extreme values widen the sentinels exactly as every pixel
    // would one by one.
    widenExtrema(lo);
    widenExtrema(hi);
    TIFFClose(tif);
    return true;
}
