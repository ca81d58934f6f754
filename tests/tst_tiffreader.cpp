// The TIFF reader on the layouts detectors and conversion tools write (one
// strip or many, either byte order, uncompressed or compressed) and on
// hostile files: strip lists shorter than the strip count, strips beyond the
// end of a small file or on top of each other, samples that are not unsigned
// integers, palette images, strips that do not decode.
#include <QtTest>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstring>
#include <random>

#include "MessageCapture.h"
#include "TiffData.h"

namespace {

struct TiffLayout {
    uint32_t rowsPerStrip = 1;
    const char *mode = "w"; // "wb" writes big-endian
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = PREDICTOR_NONE;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
};

// Writes width x height 16-bit pixels (host order, row 0 first) with libtiff
// in the given layout.
bool writeTiff(const QString &path, int width, int height, const QVector<quint16> &pixels, const TiffLayout &l)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), l.mode);
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_FILLORDER, l.fillOrder);
    if (l.predictor != PREDICTOR_NONE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, l.predictor);
    std::vector<uint16_t> palette;
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        palette.resize(65536);
        for (size_t i = 0; i < palette.size(); i++)
            palette[i] = uint16_t(65535 - i);
        TIFFSetField(tif, TIFFTAG_COLORMAP, palette.data(), palette.data(), palette.data());
    }
    bool ok = true;
    // The encoders may change the buffer: each strip goes from a copy.
    QVector<quint16> copy = pixels;
    for (int first = 0, s = 0; first < height; first += int(l.rowsPerStrip), s++) {
        const int rows = qMin(int(l.rowsPerStrip), height - first);
        ok = ok && TIFFWriteEncodedStrip(tif, uint32_t(s), copy.data() + qint64(first) * width,
                                         tmsize_t(rows) * width * 2) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// Distinct pseudo-random pixels whose extrema lie inside the image.
QVector<quint16> testPixels(int width, int height)
{
    std::mt19937 rng(quint32(width * 7919 + height));
    std::uniform_int_distribution<int> dist(40, 60000);
    QVector<quint16> p(width * height);
    for (quint16 &v : p)
        v = quint16(dist(rng));
    p[p.size() / 3] = 17;    // the minimum
    p[p.size() / 2] = 64999; // the maximum
    return p;
}

// The first file offset of strip s, as libtiff reads it.
quint64 stripOffset(const QString &path, uint32_t s)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return 0;
    uint64_t *offsets = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets);
    const quint64 at = offsets ? offsets[s] : 0;
    TIFFClose(tif);
    return at;
}

// Whether every row of two images holds the same bytes.
bool sameRows(const TiffData &a, const TiffData &b)
{
    if (a.width != b.width || a.height != b.height || a.rowCount() != b.rowCount())
        return false;
    for (size_t r = 0; r < a.rowCount(); r++)
        if (std::memcmp(a.storedRow(r), b.storedRow(r), size_t(a.width) * 2) != 0)
            return false;
    return true;
}

} // namespace

Q_DECLARE_METATYPE(TiffLayout)

class TstTiffReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stripLayoutsReadAlike_data();
    void stripLayoutsReadAlike();
    void refusedFiles_data();
    void refusedFiles();
    void greyUnsignedAccepted_data();
    void greyUnsignedAccepted();
    void stripsWithBytesBetween();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QString fixture(const QString &name) { return QString(KORVELIN_FIXTURES) + "/images/" + name; }
};

void TstTiffReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // libtiff's own warnings would clutter the output of the refusals.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
}

void TstTiffReader::stripLayoutsReadAlike_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<TiffLayout>("layout");
    auto layout = [](uint32_t rps, const char *mode, uint16_t compression = COMPRESSION_NONE,
                     uint16_t predictor = PREDICTOR_NONE, uint16_t fillOrder = FILLORDER_MSB2LSB) {
        TiffLayout l;
        l.rowsPerStrip = rps;
        l.mode = mode;
        l.compression = compression;
        l.predictor = predictor;
        l.fillOrder = fillOrder;
        return l;
    };
    QTest::newRow("one row per strip") << 37 << 23 << layout(1, "w");
    QTest::newRow("strips of 5 rows, the last of 3") << 37 << 23 << layout(5, "w");
    QTest::newRow("big-endian, one strip") << 37 << 23 << layout(23, "wb");
    QTest::newRow("big-endian, one row per strip") << 37 << 23 << layout(1, "wb");
    QTest::newRow("deflate, one strip") << 37 << 23 << layout(23, "w", COMPRESSION_ADOBE_DEFLATE);
    QTest::newRow("deflate, one row per strip") << 37 << 23 << layout(1, "w", COMPRESSION_ADOBE_DEFLATE);
    QTest::newRow("deflate with predictor, big-endian, strips of 4 rows")
        << 37 << 23 << layout(4, "wb", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL);
    QTest::newRow("LZW, strips of 7 rows") << 37 << 23 << layout(7, "w", COMPRESSION_LZW);
    QTest::newRow("PackBits, one row per strip") << 37 << 23 << layout(1, "w", COMPRESSION_PACKBITS);
    QTest::newRow("bits stored in reversed order") << 37 << 23 << layout(6, "w", COMPRESSION_NONE, PREDICTOR_NONE,
                                                                         FILLORDER_LSB2MSB);
    // More than one read per strip, the reads not ending at row ends.
    QTest::newRow("900 x 701 in strips of 300 rows") << 900 << 701 << layout(300, "w");
    QTest::newRow("900 x 701 big-endian, one row per strip") << 900 << 701 << layout(1, "wb");
}

void TstTiffReader::stripLayoutsReadAlike()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(TiffLayout, layout);
    const QVector<quint16> pixels = testPixels(width, height);

    // The same pixels in one uncompressed little-endian strip.
    TiffLayout single;
    single.rowsPerStrip = uint32_t(height);
    const QString oneStrip = path(QString("one-strip-%1x%2.tif").arg(width).arg(height));
    QVERIFY(writeTiff(oneStrip, width, height, pixels, single));
    const QString file = path(QString("layout-%1.tif").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(writeTiff(file, width, height, pixels, layout));

    TiffData reference, t;
    QVERIFY(reference.load(oneStrip));
    QVERIFY(t.load(file));
    QCOMPARE(t.pixelType, int(TiffData::Tiff16));
    QCOMPARE(int(t.width), width);
    QCOMPARE(int(t.height), height);
    QCOMPARE(int(t.scanlineBytes), 2 * width);
    QCOMPARE(t.fileName, file);
    QVERIFY(sameRows(t, reference));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (t.pixelAt(x, y) != pixels[y * width + x])
                QFAIL(qPrintable(QString("pixel (%1, %2) reads %3, written %4")
                                     .arg(x).arg(y).arg(t.pixelAt(x, y)).arg(pixels[y * width + x])));
    QCOMPARE(t.minValue, 17.0);
    QCOMPARE(t.maxValue, 64999.0);
    QCOMPARE(reference.minValue, 17.0);
    QCOMPARE(reference.maxValue, 64999.0);
}

void TstTiffReader::refusedFiles_data()
{
    // The debug line's words, and the reason load() gives for the user.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");
    // 130 bytes: 4 x 1000 pixels in 1000 strips, but lists of one offset and
    // one byte count.
    QTest::newRow("strip lists shorter than the strips")
        << "fixture:short-strip-lists.tif" << "TIFF strip offsets or byte counts missing"
        << "its TIFF strips do not hold the image";
    // 186 bytes claiming 16384 x 16384 pixels in one uncompressed strip.
    QTest::newRow("small file claiming 16384 x 16384")
        << "fixture:huge-strip-small-file.tif" << "ends beyond the file"
        << "the file is shorter than its pixels (16384 x 16384)";
    // 64 one-row strips that all point at the same 128 bytes.
    QTest::newRow("uncompressed strips on top of each other")
        << "fixture:overlapping-strips.tif" << "the pixels are larger than the file"
        << "its TIFF strips do not hold the image";
    QTest::newRow("signed 16-bit") << "fixture:signed16.tif" << "TIFF samples are not unsigned integers"
                                   << "its TIFF samples are not unsigned integers";
    QTest::newRow("16-bit floating point") << "fixture:float16.tif" << "sample format 3"
                                           << "its TIFF samples are not unsigned integers";
    QTest::newRow("16-bit palette") << "palette" << "TIFF pixels are not grey values"
                                    << "its TIFF pixels are not grey values";
    QTest::newRow("deflate strip that does not decode") << "bad deflate" << "strip 2 cannot be decoded"
                                                        << "a TIFF strip cannot be decoded";
}

void TstTiffReader::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    QString file;
    if (kind.startsWith("fixture:")) {
        file = fixture(kind.mid(8));
    } else if (kind == "palette") {
        file = path("palette.tif");
        TiffLayout l;
        l.rowsPerStrip = 2;
        l.photometric = PHOTOMETRIC_PALETTE;
        QVERIFY(writeTiff(file, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, l));
    } else {
        // Rows 0 and 1 decode; strip 2 is zeroed, which is no deflate stream.
        file = path("bad-deflate.tif");
        TiffLayout l;
        l.rowsPerStrip = 1;
        l.compression = COMPRESSION_ADOBE_DEFLATE;
        QVERIFY(writeTiff(file, 16, 4, testPixels(16, 4), l));
        const quint64 at = stripOffset(file, 2);
        QVERIFY(at > 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(qint64(at)));
        QCOMPARE(f.write(QByteArray(8, '\0')), qint64(8));
    }
    QVERIFY(QFile::exists(file));

    TiffData t;
    MessageCapture capture;
    QVERIFY(!t.load(file));
    QVERIFY2(capture.has(message), qPrintable(MessageCapture::lines().join(" | ")));
    QVERIFY2(capture.has(file), qPrintable(MessageCapture::lines().join(" | ")));
    QCOMPARE(t.readError, reason);
    QCOMPARE(t.rowCount(), quint64(0));
    QCOMPARE(t.pixelType, int(TiffData::NoData));
    QCOMPARE(t.pixelAt(0, 0), 0.0);
}

void TstTiffReader::greyUnsignedAccepted_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("sample format 1 given") << "unsigned16-format1.tif";
    // Read as the numbers stored; the display maps them as every image.
    QTest::newRow("minimum is white") << "minwhite16.tif";
}

void TstTiffReader::greyUnsignedAccepted()
{
    QFETCH(QString, file);
    TiffData t;
    QVERIFY(t.load(fixture(file)));
    QCOMPARE(int(t.width), 4);
    QCOMPARE(int(t.height), 2);
    const double expected[8] = {1, 2, 65535, 32768, 7, 8, 9, 10};
    for (int i = 0; i < 8; i++)
        QCOMPARE(t.pixelAt(i % 4, i / 4), expected[i]);
    QCOMPARE(t.minValue, 1.0);
    QCOMPARE(t.maxValue, 65535.0);
}

void TstTiffReader::stripsWithBytesBetween()
{
    // Two strips of two rows holding 1 .. 16; the first strip's byte count
    // takes in 4 bytes of 0xff after its pixels, so the strips are not read
    // as one run.
    TiffData t;
    QVERIFY(t.load(fixture("padded-strips.tif")));
    for (int i = 0; i < 16; i++)
        QCOMPARE(t.pixelAt(i % 4, i / 4), double(i + 1));
    QCOMPARE(t.minValue, 1.0);
    QCOMPARE(t.maxValue, 16.0);
}

QTEST_MAIN(TstTiffReader)
#include "tst_tiffreader.moc"
