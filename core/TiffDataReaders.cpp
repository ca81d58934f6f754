// The ".img" and text image readers of TiffData, and the choice of the
// reader by the first bytes of the file (the TIFF reader is in
// TiffDataTiff.cpp).
#include "TiffData.h"

#include "TextLines.h"
#include "TextUtil.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>
#include <QtEndian>

#include <cfloat>
#include <cmath>
#include <limits>

// Because load() clears readError first, the reason kept is the first one met during this load. A
// reader's specific reason therefore wins over the general one load() adds afterwards.
bool TiffData::refuseRead(const QString &why)
{
    if (readError.isEmpty())
        readError = why;
    return false;
}

bool TiffData::load(QString fileName)
{
    readError.clear();
    const bool read = loadFile(fileName);
    // The general reason is used only when the reader gave none. For example, readImg returns
    // false without a reason when its second open fails.
    if (!read && readError.isEmpty())
        readError = QStringLiteral("the file cannot be read as an image");
    return read;
}

bool TiffData::loadFile(const QString &fileName)
{
    // Unbuffered: the 15 bytes are read with one call, and a TIFF is read
    // from this same open file (each file is opened once).
    QFile f(fileName);
    QString why;
    if (!TextLines::openRegular(f, &why, QIODevice::Unbuffered)) {
        qDebug() << "Can not open (1)" << fileName << why;
        return refuseRead(QStringLiteral("cannot open it: %1").arg(why));
    }
    const QByteArray head = f.read(15);
    if (head.size() < 15) {
        qDebug() << "Error on reading file (1)" << fileName;
        // QIODevice::read returns -1 on a read error. That case is reported with the device's
        // error text, while a short but readable file reports its length.
        return refuseRead(head.size() < 0 ? QStringLiteral("cannot read it: %1").arg(f.errorString())
                                          : QStringLiteral("the file is too short for an image (%1 bytes)")
                                                .arg(head.size()));
    }
    // "II" and "MM" are the two TIFF byte-order marks. The TIFF reader gets this open file with
    // its first 15 bytes already consumed. The other readers reopen the file by name, so it is
    // closed before them.
    if (head.startsWith("II") || head.startsWith("MM"))
        return readTiffFile(f, fileName);
    f.close();
    if (head.startsWith("IM"))
        return readImg(fileName);
    // The text signature is matched only up to the first NUL in the 15 bytes. A NUL within the
    // first 11 bytes therefore makes the match fail.
    const int nul = head.indexOf('\0');
    if ((nul < 0 ? head : head.left(nul)).startsWith("#PLMX-CTImg"))
        return readDat(fileName);
    return refuseRead(QStringLiteral("it is no TIFF, .img or text image file"));
}

// Reads the header in two passes and returns the pixel offset, 64 + comment length, or 0 on
// failure. The first pass reads the binary fields from the first 10 bytes; the second reads the
// comment text that starts at byte 64. A comment length of 100 gives offset 164.
int TiffData::readImgHeader(QString fileName)
{
    width = height = 0;
    QFile f(fileName);
    QString why;
    if (!TextLines::openRegular(f, &why, QIODevice::NotOpen)) {
        qDebug() << "Can not open" << fileName << "[" << f.error() << "]" << why;
        return 0;
    }
    const QByteArray head = f.read(10);
    if (head.size() < 10) {
        qDebug() << "Error on reading" << fileName;
        return 0;
    }
    const uchar *b = reinterpret_cast<const uchar *>(head.constData());
    // These are little-endian 16-bit fields at bytes 2, 4 and 6: the comment length, width and
    // height. Width and height therefore never exceed 65535.
    const int commentLength = qFromLittleEndian<quint16>(b + 2);
    const quint32 w = qFromLittleEndian<quint16>(b + 4);
    const quint32 h = qFromLittleEndian<quint16>(b + 6);
    f.close();

    if (!TextLines::openRegular(f, &why)) {
        qDebug() << "Can not open" << fileName << why;
        return 0;
    }
    f.seek(64);
    QTextStream in(&f);
    // Items end at a ","; the text after the last comma is not examined.
    auto examine = [this](const QString &item) {
        static const char *const keys[] = {"Prop_ImageWidth=", "Prop_ImageHeight=", "BytesPerPixel="};
        for (int k = 0; k < 3; k++) {
            const QString key = QLatin1String(keys[k]);
            if (!item.startsWith(key))
                continue;
            // Only the first word after the key counts: "Prop_ImageWidth= 640 px" yields 640. Text
            // that is not a number yields 0.
            const QString word = item.mid(key.size()).simplified().section(QLatin1Char(' '), 0, 0);
            bool ok = false;
            int value = word.toInt(&ok, 10);
            if (!ok)
                value = 0;
            if (k == 0)
                width = quint32(value);
            else if (k == 1)
                height = quint32(value);
            else
                pixelBytes = quint16(value);
        }
    };
    QString item;
    // Reads commentLength characters through the text stream. A stream error aborts the header
    // with both sizes zeroed.
    for (int i = 0; i < commentLength; i++) {
        QChar c;
        in >> c;
        if (in.status() != QTextStream::Ok) {
            qDebug() << "Error on reading" << fileName;
            width = height = 0;
            return 0;
        }
        if (c == QLatin1Char(',')) {
            examine(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    // pixelBytes is not reset here. Without a BytesPerPixel item it keeps whatever value it had
    // before.
    qDebug() << "bytes per pixel" << pixelBytes;
    // The binary header's sizes overwrite any width or height taken from the comment, so only
    // pixelBytes comes from the text.
    width = w;
    height = h;
    return 64 + commentLength;
}

bool TiffData::readImg(QString fileName)
{
    const int dataOffset = readImgHeader(fileName);
    // 0 is the failure value of readImgHeader; a real offset is at least 64.
    if (dataOffset <= 0)
        return refuseRead(QStringLiteral("its .img header cannot be read"));
    if (width == 0 || height == 0) {
        qDebug() << "Image without pixels" << fileName << "width" << width << "height" << height;
        return refuseRead(QStringLiteral("the image has no pixels (%1 x %2)").arg(width).arg(height));
    }
    this->fileName = fileName;
    resetExtrema();
    QFile f(fileName);
    QString why;
    if (!TextLines::openRegular(f, &why, QIODevice::NotOpen)) {
        qDebug() << "Can not open (2)" << fileName << why;
        return false;
    }
    // Only a value of exactly 4 selects 32-bit pixels. Any other value, including 0 from a missing
    // item, reads 16-bit pixels.
    const bool wide = pixelBytes == 4;
    const quint64 rowBytes = quint64(width) * (wide ? 4 : 2);
    auto shortFile = [&]() {
        qDebug() << "invalid file size. expected (h,w) = " << height << width;
        qDebug() << "Error on reading (2)" << fileName;
        freeRows();
        pixelType = NoData;
        resetExtrema();
        return refuseRead(QStringLiteral("the file is shorter than its pixels (%1 x %2)").arg(width).arg(height));
    };
    // The header's sizes are checked against the file before anything is
    // allocated.
    if (quint64(f.size()) < quint64(dataOffset) + rowBytes * height)
        return shortFile();
    // The pixel limit is checked only after the file-size check. A file long enough for its rows
    // can still be refused as too large.
    if (quint64(width) * height > MaxPixels) {
        qDebug() << "Image too large" << fileName << "width" << width << "height" << height;
        return refuseRead(QStringLiteral("the image is too large (%1 x %2)").arg(width).arg(height));
    }
    if (!f.seek(dataOffset))
        return shortFile();

    pixelType = wide ? Img32 : Img16;
    if (!allocateRows(rowBytes)) {
        freeRows();
        pixelType = NoData;
        return false;
    }
    // A short read in any row makes this false. shortFile then frees the block, leaves NoData and
    // resets the extrema.
    const bool whole = wide ? readImgRows<quint32>(f) : readImgRows<quint16>(f);
    return whole || shortFile();
}

// Reads height rows of width little-endian values of type T.
template <typename T>
bool TiffData::readImgRows(QFile &f)
{
    // Each row is read straight into the block and converted in place. The extrema therefore see
    // the host-order values.
    const qint64 rowBytes = qint64(width) * qint64(sizeof(T));
    for (quint32 r = 0; r < height; r++) {
        T *row = static_cast<T *>(blockRow(r));
        if (f.read(reinterpret_cast<char *>(row), rowBytes) != rowBytes)
            return false;
        for (quint32 c = 0; c < width; c++) {
            row[c] = qFromLittleEndian(row[c]);
            widenExtrema(row[c]);
        }
    }
    return true;
}

// Returns the number of leading lines that begin with '#', or -1. Every such line counts, not only
// the RANGE lines, because readDat skips exactly this many lines. The width is RANGE_X1 -
// RANGE_X0, so X0 0 and X1 640 give 640.
int TiffData::readDatHeader(QString fileName)
{
    width = height = 0;
    int count = 0;
    // Kept wide so that differences of hand-typed values cannot overflow.
    qint64 x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool outOfRange = false;
    {
        QFile f(fileName);
        QString why;
        if (!TextLines::openRegular(f, &why)) {
            qDebug() << "Can not open" << fileName << "[" << f.error() << "]" << why;
            return -1;
        }
        QTextStream in(&f);
        TextLines lines(in);
        QString line;
        while (lines.readLine(line)) {
            QString t1, t2, t3, t4;
            // The second token names the key and the fourth holds its value. The key is compared
            // without regard to case.
            takeToken(takeToken(takeToken(takeToken(line, t1), t2), t3), t4);
            // The first line not starting with '#' ends the header uncounted. readDat then reads
            // that line as the first pixel.
            if (!t1.startsWith(QLatin1Char('#')))
                break;
            qDebug() << "ksv" << t2 << t3 << t4;
            const QString key = t2.toUpper();
            qint64 *target = key == QLatin1String("RANGE_X0")   ? &x0
                             : key == QLatin1String("RANGE_X1") ? &x1
                             : key == QLatin1String("RANGE_Y0") ? &y0
                             : key == QLatin1String("RANGE_Y1") ? &y1
                                                                : nullptr;
            if (target) {
                const double value = std::trunc(t4.toDouble());
                // The fabs test is false for NaN as well as for values beyond int. In either case
                // the size is refused further down.
                if (std::fabs(value) <= double(std::numeric_limits<int>::max())) {
                    *target = qint64(value);
                } else {
                    // NaN, infinity or a number no integer holds.
                    outOfRange = true;
                    *target = 0;
                }
            }
            count++;
        }
        if (lines.failed()) {
            qDebug() << "Text image refused" << fileName << ":" << lines.error();
            return -1;
        }
    }
    qDebug() << "rrr" << x0 << x1 << y0 << y1 << x1 - x0 << y1 - y0;
    // An empty or reversed range is refused here without a log line.
    if (!outOfRange && (x1 - x0 < 1 || y1 - y0 < 1))
        return -1;
    // Each difference lies within about 2^32, so the product of the two cannot overflow 64 bits.
    if (outOfRange || quint64(x1 - x0) * quint64(y1 - y0) > MaxPixels) {
        qDebug() << "Text image size refused" << fileName << "width" << x1 - x0 << "height" << y1 - y0;
        return -1;
    }
    width = quint32(x1 - x0);
    height = quint32(y1 - y0);
    return count;
}

bool TiffData::readDat(QString fileName)
{
    // The header is parsed in its own pass. Here its lines are only counted and skipped.
    const int headerLines = readDatHeader(fileName);
    if (headerLines < 0)
        return refuseRead(QStringLiteral("its text image header gives no usable size"));
    this->fileName = fileName;
    resetExtrema();
    QFile f(fileName);
    QString why;
    if (!TextLines::openRegular(f, &why)) {
        qDebug() << "Can not open (2)" << fileName << why;
        return false;
    }
    QTextStream in(&f);
    TextLines lines(in);
    QString line;
    for (int i = 0; i < headerLines && lines.readLine(line); i++) {
    }

    pixelType = Float32;
    // A zeroed block: the pixels of lines missing at the end of the file stay
    // 0 without a walk over them (a short file may declare a huge image).
    if (!allocateRows(quint64(width) * sizeof(float), true)) {
        freeRows();
        pixelType = NoData;
        return false;
    }
    quint64 pixelsRead = 0;
    bool atEnd = false;
    // One pixel per line, row after row: line k of the data is pixel (k % width, k / width).
    for (quint32 r = 0; r < height; r++) {
        float *row = static_cast<float *>(blockRow(r));
        // The rows after the end of the file stay 0 in the zeroed block. One widenExtrema(0)
        // accounts for all of them. A row cut short within itself is widened with its zero tail by
        // the loop below.
        if (atEnd) {
            widenExtrema(0); // the missing pixels
            break;
        }
        for (quint32 c = 0; c < width; c++) {
            if (!lines.readLine(line)) {
                atEnd = true;
                break;
            }
            pixelsRead++;
            QString t1, t2, t3;
            takeToken(takeToken(takeToken(line, t1), t2), t3);
            // The third token is scaled by 500, so 0.25 becomes 125.
            const double value = t3.toDouble() * 500;
            // Negative values and "nan" store 0; a value beyond the float
            // range stores the largest float.
            if (!(value >= 0))
                row[c] = 0;
            else if (value > double(FLT_MAX))
                row[c] = FLT_MAX;
            else
                row[c] = float(value);
        }
        for (quint32 c = 0; c < width; c++)
            widenExtrema(row[c]);
    }
    // A failure of the line reader undoes the whole image, unlike a file that merely ends early.
    if (lines.failed()) {
        qDebug() << "Text image refused" << fileName << ":" << lines.error();
        freeRows();
        pixelType = NoData;
        resetExtrema();
        return refuseRead(lines.error());
    }
    const quint64 pixels = quint64(width) * height;
    // A file that ends early still loads; the missing pixels read 0 and the shortfall is only
    // logged.
    if (pixelsRead < pixels)
        qDebug() << "Text image" << fileName << "ends after" << pixelsRead << "of" << pixels
                 << "pixels; the others read 0";
    return true;
}
