/*
 * Tests the image reader TiffData, the TIFF writer TiffWriter and the box-sum, interpolation and
 * rendering code built on them. Helpers build input files in a temporary directory, either byte by
 * byte (".img" files and hand-made TIFFs) or through libtiff, and then load them into TiffData.
 * Each test checks pixels, extrema, row counts and the lines captured from the Qt debug output.
 * Two pieces of global state are shared: g_messages, filled by the handler that MessageCapture
 * installs, and mainColorBar, which MainBar sets and clears. initTestCase must run first, because
 * it checks the temporary directory and silences libtiff's own handlers.
 */
#include <QtTest>
#include <QTemporaryDir>

#include "ThreadGuard.h"
#include "ColorScale.h"
#include "ColorTables.h"
#include "TiffData.h"
#include "TiffReadBack.h"
#include "TiffWriter.h"

#include <tiffio.h>

#include <cfloat>
#include <climits>
#include <random>

// Collects the debug output so that tests can see the lines written.
static QStringList g_messages;
// Ignores the message type and context, so lines of every type end up in the one shared list.
static void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages << msg;
}

namespace {

// Installs the collector for one scope.
struct MessageCapture {
    // Holds the handler that was active before, returned by qInstallMessageHandler, so that the
    // destructor can put it back.
    QtMessageHandler old;
    MessageCapture()
    {
        // Clearing first means has() sees only lines logged while this capture is alive; a second
        // capture wipes what an earlier one collected.
        g_messages.clear();
        old = qInstallMessageHandler(collect);
    }
    ~MessageCapture() { qInstallMessageHandler(old); }
    // Matches substrings, so a check can name just part of a line, such as the file path inside a
    // longer error.
    bool has(const QString &text) const
    {
        for (const QString &m : g_messages)
            if (m.contains(text))
                return true;
        return false;
    }
};

// Writes the whole array to the file, replacing any earlier content, and fails the current test if
// the file cannot be opened or the write comes up short.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Stores the low byte first; the caller must make sure at + 1 is inside the array.
void putLe16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

// An ".img" file: 64-byte header, comment, then the given pixel bytes.
QByteArray imgFile(quint16 width, quint16 height, const QByteArray &comment, const QByteArray &pixels)
{
    // Header layout: bytes 0-1 are "IM", 2-3 the comment length, 4-5 the width and 6-7 the height,
    // all little-endian, and the rest is zero up to 64 bytes. For example, imgFile(8, 3, "",
    // pixels) is 64 bytes followed directly by the pixels.
    QByteArray b(64, '\0');
    b[0] = 'I';
    b[1] = 'M';
    putLe16(b, 2, quint16(comment.size()));
    putLe16(b, 4, width);
    putLe16(b, 6, height);
    return b + comment + pixels;
}

// Little-endian pixel bytes of the values 0, 1, 2, ... scaled by step.
QByteArray rampBytes(int count, int bytesPerPixel, quint32 step)
{
    QByteArray b;
    for (int i = 0; i < count; i++) {
        // The product wraps at 32 bits, and only the low bytesPerPixel bytes are kept. Example: i
        // = 3 with step 1000 gives 3000 = 0x0BB8, stored as B8 0B at 2 bytes per pixel.
        const quint32 v = quint32(i) * step;
        for (int k = 0; k < bytesPerPixel; k++)
            b.append(char((v >> (8 * k)) & 0xff));
    }
    return b;
}

// Writes a TIFF with libtiff of the given layout; pixel bytes are a ramp.
bool writeTestTiff(const QString &path, uint32_t width, uint32_t height, uint16_t bits, uint16_t samples, bool tiled,
                   const char *mode = "w")
{
    // Mode "w" writes in libtiff's native byte order, while "wb" forces a big-endian ("MM") file,
    // which tiffBigEndian uses.
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), mode);
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // Three samples are tagged as RGB and any other count as grey, which gives the refusal tests
    // the layouts they need.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    bool ok = true;
    // Tiles are 16 x 16 and filled with 0x07, so a 20 x 20 image takes four tiles. ok stops
    // further writes after the first failure.
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        QByteArray tile(int(TIFFTileSize(tif)), '\x07');
        for (uint32_t t = 0; t < TIFFNumberOfTiles(tif); t++)
            ok = ok && TIFFWriteEncodedTile(tif, t, tile.data(), tile.size()) >= 0;
    } else {
        // A single strip holds every row. The data bytes are i * 7 truncated to a char, which
        // tiffBigEndian relies on; a 3 x 2 16-bit image gives 12 bytes: 0, 7, 14, ... 77.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
        QByteArray data(int(TIFFVStripSize(tif, height)), '\0');
        for (int i = 0; i < data.size(); i++)
            data[i] = char(i * 7);
        ok = TIFFWriteEncodedStrip(tif, 0, data.data(), data.size()) >= 0;
    }
    // Closing writes the directory; the result only reports whether encoding the data succeeded.
    TIFFClose(tif);
    return ok;
}

// A hand-made little-endian 16-bit grey TIFF with one strip whose byte count
// the caller chooses, followed by dataBytes bytes of pixel data.
QByteArray rawTiff(quint16 width, quint16 height, quint32 stripBytes, int dataBytes)
{
    // The little-endian header: "II", then 42 as "*\0", then the offset of the first directory, 8,
    // which places it right after the header.
    QByteArray b("II*\0", 4);
    auto le32 = [](QByteArray &a, quint32 v) {
        for (int k = 0; k < 4; k++)
            a.append(char((v >> (8 * k)) & 0xff));
    };
    auto le16 = [](QByteArray &a, quint16 v) {
        a.append(char(v & 0xff));
        a.append(char(v >> 8));
    };
    le32(b, 8);
    struct Entry {
        quint16 tag, type;
        quint32 value;
    };
    // Header (8) + entry count (2) + nine 12-byte entries + next-directory offset (4) = 122, so
    // the pixel data starts right after the directory.
    const quint32 dataOffset = 8 + 2 + 9 * 12 + 4;
    // Entries go in ascending tag order and each has a count of 1. Tag 273 points at dataOffset,
    // and tag 279 carries the caller's strip byte count, which may disagree with the real data
    // length. Tag 278 equals the height, so there is one strip.
    const Entry entries[] = {{256, 3, width}, {257, 3, height}, {258, 3, 16}, {259, 3, 1}, {262, 3, 1},
                             {273, 4, dataOffset}, {277, 3, 1}, {278, 3, height}, {279, 4, stripBytes}};
    le16(b, 9);
    for (const Entry &e : entries) {
        le16(b, e.tag);
        le16(b, e.type);
        le32(b, 1);
        // Type 3 values take two bytes and are padded to fill the four-byte value field; type 4
        // values fill it.
        if (e.type == 3) {
            le16(b, quint16(e.value));
            le16(b, 0);
        } else {
            le32(b, e.value);
        }
    }
    // A next-directory offset of 0 ends the chain after this one directory.
    le32(b, 0);
    // When dataBytes is below stripBytes the strip runs past the end of the file, which is the
    // "truncated" case: 8 x 8 x 2 = 128 bytes claimed and 40 present.
    return b + QByteArray(dataBytes, '\x05');
}

// Fills an image with known values without going through a file.
TiffData *makeStored(quint32 width, quint32 height, TiffData::PixelType type, std::mt19937 &rng)
{
    // Each row is its own new[] array pushed onto rows, unlike a loaded file. Extrema are left at
    // their defaults; setExtrema fills them.
    TiffData *t = new TiffData;
    t->width = width;
    t->height = height;
    t->pixelType = type;
    // All draws come from the caller's generator, so the values depend on its seed and on how many
    // images were made before with it.
    std::uniform_int_distribution<int> dist(0, 65535);
    for (quint32 r = 0; r < height; r++) {
        if (type == TiffData::Img16) {
            quint16 *row = new quint16[width];
            for (quint32 c = 0; c < width; c++)
                row[c] = quint16(dist(rng));
            t->rows.push_back(row);
        } else if (type == TiffData::Img32) {
            quint32 *row = new quint32[width];
            for (quint32 c = 0; c < width; c++)
                row[c] = quint32(dist(rng)) * 65537u;
            t->rows.push_back(row);
        } else {
            float *row = new float[width];
            for (quint32 c = 0; c < width; c++)
                row[c] = float(dist(rng)) / 7.0f;
            t->rows.push_back(row);
        }
    }
    return t;
}

// The box sum as the definition reads: every position of the box through
// pixelAt, column by column.
double bruteBoxSum(const TiffData &t, int x, int y, int dx, int dy)
{
    // The box spans 2|dx|+1 columns and 2|dy|+1 rows around (x, y), so negative half sizes act
    // like positive ones. Positions outside the image go through pixelAt, which the tests expect
    // to read 0. Example: dx = 1, dy = 0 adds the pixels at x-1, x and x+1 of row y.
    double sum = 0;
    for (int i = x - qAbs(dx); i <= x + qAbs(dx); i++)
        for (int j = y - qAbs(dy); j <= y + qAbs(dy); j++)
            sum += t.pixelAt(i, j);
    return sum;
}

// Piecewise-linear interpolation by a linear scan for the bracketing pair.
double bruteInterpolate(const QVector<TiffData *> &list, double e, int x, int y, int dx, int dy)
{
    // Expects the list to be sorted by rising energy. An empty list gives 1.0, and a single image
    // gives its own boxSum at any energy.
    const int n = list.size();
    if (n == 0)
        return 1.0;
    if (n == 1)
        return list[0]->boxSum(x, y, dx, dy);
    int a = 0;
    // Picks the bracketing pair. At or above the last energy it takes the last two images; below
    // the first it takes the first two. Otherwise it scans for the first a with e below
    // energy[a+1], capped at n-2. With energies 7000, 7010 and 7030, e = 7040 takes a = 1: s1 +
    // (s2 - s1) * 30 / 20 = s2 + (s2 - s1) / 2.
    if (e >= list[n - 1]->energy)
        a = n - 2;
    else if (e >= list[0]->energy)
        while (a + 2 < n && !(e < list[a + 1]->energy))
            a++;
    const double ea = list[a]->energy, eb = list[a + 1]->energy;
    const double sa = bruteBoxSum(*list[a], x, y, dx, dy), sb = bruteBoxSum(*list[a + 1], x, y, dx, dy);
    // Equal energies would divide by zero, so the mean of the two sums is used instead.
    if (ea == eb)
        return (sa + sb) / 2;
    return sa + (sb - sa) * (e - ea) / (eb - ea);
}

// Sets the extrema of an image made by makeStored from its stored values.
void setExtrema(TiffData &t)
{
    // Starts from the same sentinels a fresh TiffData holds: the minimum at the largest finite
    // double and the maximum at the smallest positive normal double. Since stored values are never
    // negative, an all-zero image keeps the maximum at the sentinel.
    t.minValue = 1.7976931348623157e308;
    t.maxValue = 2.2250738585072014e-308;
    for (quint32 y = 0; y < t.height; y++)
        for (quint32 x = 0; x < t.width; x++) {
            // Reads storedRow directly rather than pixelAt, so shifts never change the extrema.
            const double v = t.pixelType == TiffData::Float32 ? static_cast<const float *>(t.storedRow(y))[x]
                             : t.pixelType == TiffData::Img32 ? static_cast<const quint32 *>(t.storedRow(y))[x]
                                                              : static_cast<const quint16 *>(t.storedRow(y))[x];
            t.minValue = qMin(t.minValue, v);
            t.maxValue = qMax(t.maxValue, v);
        }
}

// The display bytes as the rendering rule reads: colorAt of the fraction of
// pixelAt, rows padded to 4 bytes with zeros.
QByteArray expectedDisplay(const TiffData &t, const ColorScale &scale)
{
    // Rows are padded to a multiple of four bytes: width 5 gives 8 and 301 gives 304. Each pixel
    // takes one byte.
    const int line = (int(t.width) + 3) / 4 * 4;
    QByteArray b(line * int(t.height), '\0');
    // Rows beyond rowCount stay zero, so an image with a size but no rows gives an all-zero
    // buffer.
    for (int i = 0; i < int(qMin<quint64>(t.height, t.rowCount())); i++)
        for (int j = 0; j < int(t.width); j++)
            scale.colorAt((t.pixelAt(j, i) - t.minValue) / (t.maxValue - t.minValue),
                          reinterpret_cast<unsigned char *>(b.data()) + i * line + j);
    return b;
}

QByteArray displayBytes(const TiffData &t)
{
    if (!t.displayBuffer)
        return QByteArray();
    // Copies the padded buffer. A null buffer gives an empty array, so comparing it with an
    // expected buffer fails instead of crashing.
    return QByteArray(reinterpret_cast<const char *>(t.displayBuffer), (int(t.width) + 3) / 4 * 4 * int(t.height));
}

// Installs a colour scale as the main colour bar for one scope.
struct MainBar {
    // Points the global mainColorBar at its own scale for as long as it lives. The destructor
    // clears the pointer so later tests never see a scale that no longer exists.
    ColorScale scale;
    MainBar(double lower, double upper)
    {
        // The colour tables are set up before the scale is used.
        initColorTables();
        scale.lower = lower;
        scale.upper = upper;
        mainColorBar = &scale;
    }
    ~MainBar() { mainColorBar = nullptr; }
};

// Counts paintCBar calls instead of drawing, so paintColorBar can be checked without a window.
struct CountingScale : ColorScale {
    int paints = 0;
    void paintCBar() override { paints++; }
};

} // namespace

class ImageSender : public QObject
{
    Q_OBJECT
signals:
    void loaded(TiffData *image, int index);
};

class ImageReceiver : public QObject
{
    Q_OBJECT
public:
    TiffData *got = nullptr;
    int index = -1;
    QThread *thread = nullptr;
public slots:
    // Records the thread the slot ran in, so the test can check that a queued call arrived in the
    // receiver's thread.
    void take(TiffData *image, int i)
    {
        got = image;
        index = i;
        thread = QThread::currentThread();
    }
};

class TstImages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void dispatch_data();
    void dispatch();

    void writerRoundTrip_data();
    void writerRoundTrip();
    void writerConstantImages();
    void writerRefuses();

    void tiffRefusals_data();
    void tiffRefusals();
    void tiffThroughEncodedName();
    void tiffBigEndian();

    void img_data();
    void img();
    void imgShortAndLying_data();
    void imgShortAndLying();

    void dat();
    void datRefusals_data();
    void datRefusals();

    void pixelAtShift();
    void extremaSentinels();
    void boxSumAgainstBruteForce();
    void boxSumsAlongLineEqualBoxSums();
    void boxSumsOfManyImages();
    void interpolateBoxSumCases();
    void interpolateAgainstBruteForce();
    void metaTypeAndList();

    void makeImage_data();
    void makeImage();
    void makeImageSpecialCases();
    void makeImageKeepsItsPicture();
    void paintColorBar();

private:
    // Every path() file lives here, and QTemporaryDir removes the directory with its contents when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Files under the fixtures directory are read as they are; only path() files are written by
    // the tests.
    QString fixture(const QString &name) const { return QString(KORVELIN_FIXTURES) + "/images/" + name; }
};

void TstImages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // libtiff's own warnings would clutter the output of the refusal tests.
    TIFFSetWarningHandler(nullptr);
    // Errors are silenced as well, since the refusal tests feed libtiff broken files on purpose.
    TIFFSetErrorHandler(nullptr);
}

void TstImages::dispatch_data()
{
    // Each row holds raw file bytes and a substring expected in the debug output; an empty message
    // means the load must log nothing at all.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("14 bytes of a TIFF header") << QByteArray("II*\0\x08\0\0\0abcdef", 14) << "Error on reading file (1)";
    QTest::newRow("14 bytes of text magic") << QByteArray("#PLMX-CTImg ab") << "Error on reading file (1)";
    QTest::newRow("MM that libtiff refuses") << QByteArray("MM junk junk junk junk") << "";
    // The header claims a 16-byte comment, but cutting the file at 70 bytes leaves only 6 bytes
    // after the 64-byte header.
    QTest::newRow("IM shorter than its comment") << imgFile(2, 2, "BytesPerPixel=2,", "").left(70) << "Error on reading";
    QTest::newRow("ten characters of the magic") << QByteArray("#PLMX-CTIm and more text") << "";
    QTest::newRow("magic after a NUL") << QByteArray("\0#PLMX-CTImg rest", 17) << "";
    QTest::newRow("other bytes") << QByteArray("P5 2 2 255 abcdefgh") << "";
}

void TstImages::dispatch()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString file = path("dispatch.bin");
    writeFile(file, bytes);
    TiffData t;
    {
        MessageCapture capture;
        // The load must fail. When a message is expected, the line must also name the file.
        QVERIFY(!t.load(file));
        if (message.isEmpty())
            QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('|')));
        else
            QVERIFY2(capture.has(message) && capture.has(file), qPrintable(g_messages.join('|')));
    }
    // A failed load leaves no rows and the NoData type.
    QCOMPARE(t.rowCount(), quint64(0));
    QCOMPARE(t.pixelType, int(TiffData::NoData));

    // Starting a new capture clears the lines from the first part.
    MessageCapture capture;
    QVERIFY(!t.load(path("does-not-exist.tif")));
    QVERIFY(capture.has("Can not open (1)"));
}

void TstImages::writerRoundTrip_data()
{
    // strips lists the expected byte count of each strip. The writer uses as many rows per strip
    // as the width. So 3 x 7 gives strips of 3, 3 and 1 rows of 6 bytes (18, 18, 6), 2 x 5 gives
    // 8, 8, 4, and 7 x 3 fits in one 42-byte strip.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QVector<quint64>>("strips");
    QTest::newRow("3 x 7: strips of 3, 3 and 1 rows") << 3 << 7 << QVector<quint64>{18, 18, 6};
    QTest::newRow("7 x 3: one strip") << 7 << 3 << QVector<quint64>{42};
    QTest::newRow("1 x 1") << 1 << 1 << QVector<quint64>{2};
    QTest::newRow("2 x 5") << 2 << 5 << QVector<quint64>{8, 8, 4};
}

void TstImages::writerRoundTrip()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QVector<quint64>, strips);
    // Both ends of the 16-bit range and distinct values in between.
    QVector<quint16> data(width * height);
    // i * 3001 + 7 wraps at 16 bits. For the 1 x 1 image the first and last index are the same, so
    // its only pixel ends as 0.
    for (int i = 0; i < data.size(); i++)
        data[i] = quint16(i * 3001 + 7);
    data[0] = 65535;
    data[data.size() - 1] = 0;
    if (data.size() > 2)
        data[1] = 1;
    const QString file = path(QString("round-%1x%2.tif").arg(width).arg(height));
    TiffWriter writer;
    QVERIFY(writer.write(file, unsigned(width), height, data.constData()));

    // Checks the file's tags and values with readIndependently first, then the same file through
    // TiffData.
    const IndependentRead r = readIndependently(file);
    QVERIFY(r.ok);
    QCOMPARE(int(r.width), width);
    QCOMPARE(int(r.height), height);
    QCOMPARE(int(r.rowsPerStrip), width);
    QCOMPARE(int(r.compression), COMPRESSION_NONE);
    QCOMPARE(int(r.photometric), PHOTOMETRIC_MINISBLACK);
    QCOMPARE(int(r.samples), 1);
    QCOMPARE(int(r.bits), 16);
    QCOMPARE(int(r.planar), PLANARCONFIG_CONTIG);
    QCOMPARE(int(r.orientation), ORIENTATION_TOPLEFT);
    QCOMPARE(r.stripBytes, strips);
    QCOMPARE(r.values, data);

    TiffData t;
    QVERIFY(t.load(file));
    QCOMPARE(t.pixelType, int(TiffData::Tiff16));
    QCOMPARE(int(t.width), width);
    QCOMPARE(int(t.height), height);
    // A 16-bit TIFF row takes two bytes per pixel.
    QCOMPARE(int(t.scanlineBytes), 2 * width);
    QCOMPARE(t.fileName, file);
    QCOMPARE(int(t.rowCount()), height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            QCOMPARE(t.pixelAt(x, y), double(data[y * width + x]));
    QCOMPARE(t.maxValue, double(*std::max_element(data.begin(), data.end())));
    QCOMPARE(t.minValue, double(*std::min_element(data.begin(), data.end())));
}

void TstImages::writerConstantImages()
{
    TiffWriter writer;
    // The file names end in ".dat", but readIndependently still reads them back as 16-bit values.
    QVERIFY(writer.writeOnes(path("flat.dat"), 4, 2));
    QVERIFY(writer.writeZeros(path("dark.dat"), 4, 2));
    QCOMPARE(readIndependently(path("flat.dat")).values, QVector<quint16>(8, 1));
    QCOMPARE(readIndependently(path("dark.dat")).values, QVector<quint16>(8, 0));
    QVERIFY(writer.writeConstant(path("c.tif"), 3, 3, 40000));
    TiffData t;
    QVERIFY(t.load(path("c.tif")));
    // The 3 x 3 box centred on (1, 1) covers all nine pixels: 9 * 40000 = 360000.
    QCOMPARE(t.boxSum(1, 1, 1, 1), 9 * 40000.0);
    // Strips of 1000 rows of 2000 bytes: the rows of a strip go out in
    // pieces of at most 1 MiB, and the pieces make one strip each.
    QVERIFY(writer.writeConstant(path("large.tif"), 1000, 1500, 40000));
    const IndependentRead r = readIndependently(path("large.tif"));
    QVERIFY(r.ok);
    QCOMPARE(int(r.width), 1000);
    QCOMPARE(int(r.height), 1500);
    QCOMPARE(int(r.rowsPerStrip), 1000);
    QCOMPARE(r.stripBytes, (QVector<quint64>{2000000, 1000000}));
    // 1000 x 1500 = 1500000 values, all 40000.
    QCOMPARE(r.values, QVector<quint16>(1500000, 40000));
}

void TstImages::writerRefuses()
{
    TiffWriter writer;
    const quint16 data[4] = {1, 2, 3, 4};
    const QString missing = path("no-such-dir/x.tif");
    // A missing directory makes the write fail, and the writer must not create that directory.
    QVERIFY(!writer.write(missing, 2, 2, data));
    QVERIFY(!QFile::exists(missing));
    QVERIFY(!QDir(path("no-such-dir")).exists());
    // No pixels make no valid TIFF: nothing is written.
    QVERIFY(!writer.write(path("empty.tif"), 2, 0, data));
    // A zero or negative width or height fails and leaves no file behind.
    QVERIFY(!writer.writeZeros(path("empty2.tif"), 0, 5));
    QVERIFY(!writer.writeOnes(path("empty3.tif"), -2, 5));
    QVERIFY(!QFile::exists(path("empty.tif")));
    QVERIFY(!QFile::exists(path("empty2.tif")));
    QVERIFY(!QFile::exists(path("empty3.tif")));
}

void TstImages::tiffRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Each row holds a layout to build and a substring its refusal must log. For "huge" no message
    // is required, because libtiff may refuse the file before the reader sees it.
    QTest::newRow("8-bit grey") << "8bit" << "holds 1 samples of 8 bits";
    QTest::newRow("RGB 16-bit") << "rgb" << "holds 3 samples of 16 bits";
    QTest::newRow("32-bit grey") << "32bit" << "holds 1 samples of 32 bits";
    QTest::newRow("tiled") << "tiled" << "Error on reading TIFF row 0";
    QTest::newRow("strip shorter than it says") << "truncated" << "Error on reading TIFF row";
    QTest::newRow("header claims 60000 x 60000") << "huge" << "";
}

void TstImages::tiffRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString file = path("refuse-" + kind + ".tif");
    if (kind == "8bit")
        QVERIFY(writeTestTiff(file, 5, 4, 8, 1, false));
    else if (kind == "rgb")
        QVERIFY(writeTestTiff(file, 5, 4, 16, 3, false));
    else if (kind == "32bit")
        QVERIFY(writeTestTiff(file, 5, 4, 32, 1, false));
    else if (kind == "tiled")
        QVERIFY(writeTestTiff(file, 20, 20, 16, 1, true));
    else if (kind == "truncated")
        // 8 x 8 pixels need 128 bytes; the file has 40.
        writeFile(file, rawTiff(8, 8, 128, 40));
    else
        writeFile(file, rawTiff(60000, 60000, 128, 128));

    TiffData t;
    MessageCapture capture;
    QVERIFY(!t.load(file));
    if (!message.isEmpty())
        QVERIFY2(capture.has(message), qPrintable(g_messages.join('|')));
    // Either libtiff refused to open it, or the reader named the file.
    QVERIFY2(g_messages.isEmpty() || capture.has(file), qPrintable(g_messages.join('|')));
    // Every kind except "huge" must log something.
    if (kind != "huge")
        QVERIFY(!g_messages.isEmpty());
    QCOMPARE(t.rowCount(), quint64(0));
    QCOMPARE(t.pixelType, int(TiffData::NoData));
    // After a refused file, pixelAt reads 0.
    QCOMPARE(t.pixelAt(0, 0), 0.0);
}

void TstImages::tiffThroughEncodedName()
{
    // Folders with non-Latin-1 names reach libtiff in the file-name encoding.
    const QString dir = path(QString::fromUtf8("測定データ"));
    QVERIFY(QDir().mkpath(dir));
    // Both the directory and the file name contain non-Latin-1 characters.
    const QString file = dir + QString::fromUtf8("/試料-001.tif");
    const quint16 data[6] = {10, 20, 30, 40, 50, 60};
    TiffWriter writer;
    QVERIFY(writer.write(file, 3, 2, data));
    QVERIFY(QFile::exists(file));
    TiffData t;
    QVERIFY(t.load(file));
    // Pixel (2, 1) is index 1 * 3 + 2 = 5 of the data, so it reads 60.
    QCOMPARE(t.pixelAt(2, 1), 60.0);
    QCOMPARE(t.fileName, file);
}

void TstImages::tiffBigEndian()
{
    // "MM" files hold their samples big-endian; the reader delivers values.
    const QString file = path("big-endian.tif");
    // "wb" makes libtiff write the file big-endian; the next lines check that it starts with "MM".
    QVERIFY(writeTestTiff(file, 3, 2, 16, 1, false, "wb"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(2), QByteArray("MM"));
    f.close();
    TiffData t;
    QVERIFY(t.load(file));
    QCOMPARE(t.pixelType, int(TiffData::Tiff16));
    // The writer got the ramp bytes 0, 7, 14, ... as host-order 16-bit
    // values (low byte first here) and stored them big-endian.
    for (int i = 0; i < 6; i++) {
        // Pixel i comes from ramp bytes 2i and 2i+1. For i = 1 these are 14 and 21, so the pixel
        // is 21 * 256 + 14 = 5390.
        const int lo = (2 * i * 7) & 0xff, hi = ((2 * i + 1) * 7) & 0xff;
        QCOMPARE(t.pixelAt(i % 3, i / 3), double(hi * 256 + lo));
    }
    // The last pixel holds the highest byte pair: bytes 70 and 77 give 77 * 256 + 70 = 19782.
    QCOMPARE(t.maxValue, double(((11 * 7) & 0xff) * 256 + 70));
}

void TstImages::img_data()
{
    // Each row holds the header comment, the bytes per pixel actually written and the pixel type
    // expected. Only "BytesPerPixel=4," with its final comma selects 32-bit pixels. Without the
    // comma, or with a value of 1, the file reads as 16-bit, and Prop_ImageHeight does not
    // override the header's height.
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::addColumn<int>("pixelType");
    QTest::newRow("no comment: 16-bit from byte 64") << QByteArray() << 2 << int(TiffData::Img16);
    QTest::newRow("BytesPerPixel=4 with final comma")
        << QByteArray("Prop_ImageWidth=5,BytesPerPixel=4,") << 4 << int(TiffData::Img32);
    QTest::newRow("BytesPerPixel=4 without final comma")
        << QByteArray("Prop_ImageWidth=5,BytesPerPixel=4") << 2 << int(TiffData::Img16);
    QTest::newRow("BytesPerPixel=1 reads 16-bit") << QByteArray("BytesPerPixel=1,x") << 2 << int(TiffData::Img16);
    QTest::newRow("Prop_ImageHeight ignored") << QByteArray("Prop_ImageHeight=99,") << 2 << int(TiffData::Img16);
}

void TstImages::img()
{
    QFETCH(QByteArray, comment);
    QFETCH(int, bytesPerPixel);
    QFETCH(int, pixelType);
    const int width = 8, height = 3;
    // The larger step pushes 32-bit values past 16 bits: the last pixel is 23 * 100000 = 2300000,
    // against 23 * 1000 = 23000 for 16-bit.
    const quint32 step = bytesPerPixel == 4 ? 100000 : 1000;
    const QString file = path("img.img");
    writeFile(file, imgFile(width, height, comment, rampBytes(width * height, bytesPerPixel, step)));
    TiffData t;
    MessageCapture capture;
    QVERIFY(t.load(file));
    // The logged byte count is 4 for the 32-bit rows and otherwise whatever pixelBytes holds after
    // the load.
    QVERIFY(capture.has(QString("bytes per pixel %1").arg(bytesPerPixel == 4 ? 4 : t.pixelBytes)));
    QCOMPARE(t.pixelType, pixelType);
    QCOMPARE(int(t.width), width);
    QCOMPARE(int(t.height), height);
    QCOMPARE(t.fileName, file);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            QCOMPARE(t.pixelAt(x, y), double(quint32(y * width + x) * step));
    QCOMPARE(t.minValue, 0.0);
    QCOMPARE(t.maxValue, double(quint32(width * height - 1) * step));
}

void TstImages::imgShortAndLying_data()
{
    // dims is the height and then the width, as the error line prints them. imgFile(5, 2, ...)
    // therefore expects "2 5".
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("dims");
    QTest::newRow("one byte short (committed)") << "short-by-one.img" << "3 4";
    QTest::newRow("header claims 65535 x 65535") << "" << "65535 65535";
    QTest::newRow("32-bit rows, one row short") << "" << "2 5";
}

void TstImages::imgShortAndLying()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, dims);
    QString file;
    if (!fixtureName.isEmpty()) {
        file = fixture(fixtureName);
    } else if (dims.startsWith("65535")) {
        file = path("lying.img");
        // The header claims 65535 x 65535 pixels of 2 bytes, and only 100 pixels follow.
        writeFile(file, imgFile(65535, 65535, "", rampBytes(100, 2, 1)));
    } else {
        file = path("short32.img");
        // 5 x 2 pixels of 4 bytes need 40 bytes, and only 32 follow.
        writeFile(file, imgFile(5, 2, "BytesPerPixel=4,", rampBytes(8, 4, 1)));
    }
    TiffData t;
    MessageCapture capture;
    QVERIFY(!t.load(file));
    // The expected text has two spaces after "=", matching the line the reader logs.
    QVERIFY2(capture.has("invalid file size. expected (h,w) =  " + dims), qPrintable(g_messages.join('|')));
    QVERIFY(capture.has("Error on reading (2) \"" + file + "\""));
    QCOMPARE(t.rowCount(), quint64(0));
    QCOMPARE(t.pixelType, int(TiffData::NoData));
}

void TstImages::dat()
{
    // A 4 x 2 image from RANGE lines in lower and upper case; the last data
    // line is missing and reads 0.
    const QString file = fixture("range-4x2.dat");
    TiffData t;
    MessageCapture capture;
    QVERIFY(t.load(file));
    // The "rrr" line logs X0, X1, Y0, Y1, X1 - X0 and Y1 - Y0: here 10 14 0 2 gives a width of 4
    // and a height of 2.
    QVERIFY(capture.has("rrr 10 14 0 2 4 2"));
    QVERIFY(capture.has("ksv \"range_x0\" \"=\" \"10\""));
    QCOMPARE(t.pixelType, int(TiffData::Float32));
    QCOMPARE(int(t.width), 4);
    QCOMPARE(int(t.height), 2);
    const double expected[8] = {1.0, 0.0, 250.0, 0.5, 0.0, 5000.0, 12.5, 0.0};
    for (int i = 0; i < 8; i++)
        QCOMPARE(t.pixelAt(i % 4, i / 4), double(float(expected[i])));
    QCOMPARE(t.maxValue, 5000.0);
    QCOMPARE(t.minValue, 0.0);
}

void TstImages::datRefusals_data()
{
    // Each row holds the RANGE lines after the header and a substring the refusal must log.
    // Missing RANGE lines count as 0, so X1 = X0 gives a width of 0. Y0 above Y1 gives a negative
    // height ("rrr 0 3 5 2 3 -3"). A nan or inf Y1 is logged as 0, which gives a height of 0.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("X1 equal to X0") << "# RANGE_X0 = 3\n# RANGE_X1 = 3\n# RANGE_Y1 = 2\n0 0 1\n" << "rrr 3 3 0 2 0 2";
    QTest::newRow("negative height") << "# RANGE_X1 = 3\n# RANGE_Y0 = 5\n# RANGE_Y1 = 2\n0 0 1\n" << "rrr 0 3 5 2 3 -3";
    QTest::newRow("no RANGE lines") << "0 0 1\n" << "rrr 0 0 0 0 0 0";
    QTest::newRow("200000 x 200000 (40 GB)")
        << "# RANGE_X0 = 0\n# RANGE_X1 = 200000\n# RANGE_Y1 = 200000\n0 0 1\n" << "Text image size refused";
    QTest::newRow("spanning beyond int")
        << "# RANGE_X0 = -2000000000\n# RANGE_X1 = 2000000000\n# RANGE_Y1 = 1\n" << "Text image size refused";
    QTest::newRow("beyond any integer") << "# RANGE_X1 = 1e300\n# RANGE_Y1 = 2\n" << "Text image size refused";
    QTest::newRow("nan") << "# RANGE_X1 = 4\n# RANGE_Y1 = nan\n" << "rrr 0 4 0 0 4 0";
    QTest::newRow("infinity") << "# RANGE_X1 = 4\n# RANGE_Y1 = inf\n" << "rrr 0 4 0 0 4 0";
}

void TstImages::datRefusals()
{
    QFETCH(QString, body);
    QFETCH(QString, message);
    const QString file = path("refuse.dat");
    // The magic line comes first so the file is read as a text image.
    writeFile(file, ("#PLMX-CTImg test\n" + body).toUtf8());
    TiffData t;
    MessageCapture capture;
    QVERIFY(!t.load(file));
    QVERIFY2(capture.has(message), qPrintable(g_messages.join('|')));
    QCOMPARE(t.rowCount(), quint64(0));
    // After a refusal, width and height are back at 0.
    QCOMPARE(t.width, 0u);
    QCOMPARE(t.height, 0u);
}

void TstImages::pixelAtShift()
{
    std::mt19937 rng(5);
    TiffData *t = makeStored(6, 4, TiffData::Img16, rng);
    // Reads the stored array directly, bypassing the shifts that pixelAt applies.
    const auto stored = [&](int u, int v) { return double(static_cast<const quint16 *>(t->storedRow(size_t(v)))[u]); };
    // With xShift 3, pixel x reads stored column x - 3. So x = 5 reads column 2, x = 1 (column -2)
    // reads 0, x = 8 reads the last column 5, and x = 9 reads 0.
    t->xShift = 3;
    QCOMPARE(t->pixelAt(5, 2), stored(2, 2));
    QCOMPARE(t->pixelAt(1, 2), 0.0);
    QCOMPARE(t->pixelAt(8, 3), stored(5, 3));
    QCOMPARE(t->pixelAt(9, 3), 0.0);
    // With yShift -2, pixel row y reads stored row y + 2. So row 0 reads stored row 2, and row 2
    // (stored row 4 of 4) reads 0.
    t->yShift = -2;
    QCOMPARE(t->pixelAt(3, 0), stored(0, 2));
    QCOMPARE(t->pixelAt(3, 2), 0.0);
    // Extreme positions and shifts read 0 without overflow.
    t->xShift = INT_MIN;
    t->yShift = INT_MAX;
    // x - xShift here is 2^32 - 1 and y - yShift is about -2^32, both beyond int, and both must
    // read 0.
    QCOMPARE(t->pixelAt(INT_MAX, INT_MIN), 0.0);
    QCOMPARE(t->boxSum(INT_MAX, INT_MIN, INT_MIN, INT_MIN), 0.0);
    // INT_MIN + 1 - INT_MIN = 1 and INT_MAX - INT_MAX = 0, so this reads stored(1, 0).
    QCOMPARE(t->pixelAt(INT_MIN + 1, INT_MAX), stored(1, 0));
    t->xShift = t->yShift = 0;
    // The half sizes INT_MIN and 1000000 around (0, 0) cover the whole 6 x 4 image, so the sum is
    // all 24 stored pixels.
    QCOMPARE(t->boxSum(0, 0, INT_MIN, 1000000), 0.0 + [&] {
        double s = 0;
        for (int v = 0; v < 4; v++)
            for (int u = 0; u < 6; u++)
                s += stored(u, v);
        return s;
    }());
    delete t;

    TiffData empty;
    QCOMPARE(empty.pixelAt(0, 0), 0.0);
    QCOMPARE(empty.boxSum(0, 0, 5, 5), 0.0);
    empty.width = 10;
    // A size without rows must still read 0 and not touch missing memory.
    empty.height = 10; // no rows: still reads 0
    QCOMPARE(empty.pixelAt(1, 1), 0.0);
    QCOMPARE(empty.boxSum(1, 1, 2, 2), 0.0);
}

void TstImages::extremaSentinels()
{
    TiffData fresh;
    // A fresh image starts with the minimum at the largest finite double and the maximum at the
    // smallest positive normal double.
    QCOMPARE(fresh.minValue, 1.7976931348623157e308);
    QCOMPARE(fresh.maxValue, 2.2250738585072014e-308);
    QCOMPARE(fresh.format, 24);
    QCOMPARE(int(fresh.pixelBytes), 2);
    const QString file = path("zeros.tif");
    QVERIFY(TiffWriter().writeZeros(file, 3, 2));
    TiffData t;
    QVERIFY(t.load(file));
    QCOMPARE(t.minValue, 0.0);
    // Every pixel is 0, which is not above the starting maximum, so the maximum stays at the
    // sentinel while the minimum drops to 0.
    QCOMPARE(t.maxValue, 2.2250738585072014e-308);
}

void TstImages::boxSumAgainstBruteForce()
{
    std::mt19937 rng(11);
    const TiffData::PixelType types[] = {TiffData::Img16, TiffData::Img32, TiffData::Float32};
    for (TiffData::PixelType type : types) {
        TiffData *t = makeStored(9, 7, type, rng);
        // A shift of 12 moves the 9-wide image almost entirely out of the x range tested. The
        // positions start at -4, so boxes also cross every edge.
        const int shifts[][2] = {{0, 0}, {2, -1}, {-3, 4}, {12, 0}};
        for (const auto &s : shifts) {
            t->xShift = s[0];
            t->yShift = s[1];
            for (int x = -4; x <= 13; x++)
                for (int y = -4; y <= 11; y += 3)
                    for (int dx = -2; dx <= 3; dx++)
                        for (int dy : {0, -1, 2}) {
                            const double got = t->boxSum(x, y, dx, dy);
                            const double want = bruteBoxSum(*t, x, y, dx, dy);
                            // Float sums may be added in a different order, so a relative
                            // tolerance of 1e-9 applies. Integer sums stay far below 2^53, so they
                            // are exact in double and must match exactly.
                            if (type == TiffData::Float32)
                                QVERIFY2(qAbs(got - want) <= 1e-9 * qMax(1.0, qAbs(want)),
                                         qPrintable(QString("%1 %2 %3 %4").arg(x).arg(y).arg(got).arg(want)));
                            else
                                QCOMPARE(got, want);
                        }
        }
        delete t;
    }
}

void TstImages::boxSumsAlongLineEqualBoxSums()
{
    // The sums of a whole row or column at once equal box sums taken one by
    // one, for every pixel type, shift, half size and line (inside or not).
    std::mt19937 rng(21);
    const TiffData::PixelType types[] = {TiffData::Img16, TiffData::Img32, TiffData::Float32};
    for (TiffData::PixelType type : types) {
        TiffData *t = makeStored(9, 7, type, rng);
        const int shifts[][2] = {{0, 0}, {2, -1}, {-3, 4}, {12, 0}};
        for (const auto &sh : shifts) {
            t->xShift = sh[0];
            t->yShift = sh[1];
            for (bool alongRow : {true, false})
                for (int line = -3; line <= 10; line++)
                    for (int dx : {0, 1, -2, 5})
                        for (int dy : {0, -1, 3}) {
                            // Counts of 12 along a row and 10 along a column exceed the 9 x 7
                            // image, so positions past the far edge are covered too.
                            const int count = alongRow ? 12 : 10;
                            // Prefilled with -1 so that any entry the call leaves unwritten shows
                            // up as a mismatch.
                            std::vector<double> got(size_t(count), -1.0);
                            t->boxSumsAlongLine(alongRow, line, dx, dy, count, got.data());
                            for (int c = 0; c < count; c++) {
                                const double want = alongRow ? t->boxSum(c, line, dx, dy) : t->boxSum(line, c, dx, dy);
                                // Equality is exact even for floats, so the line sums must add in
                                // the same order as boxSum.
                                QVERIFY2(got[size_t(c)] == want,
                                         qPrintable(QString("type %1 row %2 line %3 c %4: %5 != %6")
                                                        .arg(type).arg(alongRow).arg(line).arg(c)
                                                        .arg(got[size_t(c)]).arg(want)));
                            }
                        }
        }
        delete t;
    }
}

void TstImages::boxSumsOfManyImages()
{
    // The boxes of a list of images summed together equal each image's own
    // box sum: 16-bit images read from files (rows in one block) of two
    // sizes and with shifts, images whose rows were added one by one (16,
    // 32-bit and float), null entries; boxes inside, on the edges, outside
    // and of extreme half widths.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> dist(0, 65535);
    QVector<TiffData *> owned;
    std::vector<const TiffData *> list;
    // The third image repeats the first size and gets a shift, and 1 x 1 is the smallest possible
    // image.
    const int sizes[][2] = {{9, 7}, {13, 4}, {9, 7}, {1, 1}};
    for (int i = 0; i < 4; i++) {
        const int w = sizes[i][0], h = sizes[i][1];
        std::vector<quint16> pixels(size_t(w * h));
        for (quint16 &p : pixels)
            p = quint16(dist(rng));
        const QString file = path(QString("many-%1.tif").arg(i));
        QVERIFY(TiffWriter().write(file, unsigned(w), h, pixels.data()));
        auto *t = new TiffData;
        QVERIFY(t->load(file));
        owned << t;
    }
    owned[2]->xShift = 3;
    owned[2]->yShift = -2;
    owned[3]->xShift = -1;
    owned << makeStored(9, 7, TiffData::Img16, rng) << makeStored(6, 8, TiffData::Img32, rng)
          << makeStored(9, 7, TiffData::Float32, rng);
    owned[5]->yShift = 1;
    for (int i = 0; i < owned.size(); i++) {
        list.push_back(owned[i]);
        // A null entry follows the third image; its expected sum is 0.
        if (i == 2)
            list.push_back(nullptr);
    }
    list.push_back(owned[0]); // the same image twice
    // The half sizes include negatives, widths far past the image and INT_MIN and INT_MAX.
    const int halves[][2] = {{0, 0}, {2, 2}, {1, 3}, {-2, 0}, {20, 1}, {INT_MIN, 2}, {1, INT_MAX}};
    for (const auto &half : halves)
        for (int y = -4; y <= 11; y += 3)
            for (int x = -3; x <= 14; x += 2) {
                std::vector<double> got(list.size(), -1.0);
                TiffData::boxSums(list.data(), list.size(), x, y, half[0], half[1], got.data());
                for (size_t k = 0; k < list.size(); k++) {
                    const double want = list[k] ? list[k]->boxSum(x, y, half[0], half[1]) : 0.0;
                    QVERIFY2(got[k] == want, qPrintable(QString("image %1 at (%2, %3) half %4 x %5: %6, not %7")
                                                            .arg(k).arg(x).arg(y).arg(half[0]).arg(half[1])
                                                            .arg(got[k]).arg(want)));
                }
            }
    // The loaded images' sums come from their pixels.
    double whole = 0;
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 9; x++)
            whole += owned[0]->pixelAt(x, y);
    double got = 0;
    const TiffData *first = owned[0];
    // Centre (4, 3) with half sizes 4 and 3 covers x 0 to 8 and y 0 to 6, exactly the 9 x 7 image.
    TiffData::boxSums(&first, 1, 4, 3, 4, 3, &got);
    QCOMPARE(got, whole);
    // A count of 0 with null pointers must return without touching either pointer.
    TiffData::boxSums(nullptr, 0, 0, 0, 1, 1, nullptr); // an empty list
    deleteTiffDataList(owned);
}

void TstImages::interpolateBoxSumCases()
{
    std::mt19937 rng(3);
    QVector<TiffData *> list;
    // An empty list gives 1.0 whatever the energy or box.
    QCOMPARE(interpolateBoxSum(list, 7000, 1, 1, 1, 1), 1.0);
    QCOMPARE(interpolateBoxSum(list, -1e300, -5, 99, 0, 0), 1.0);

    list << makeStored(5, 5, TiffData::Img16, rng);
    list[0]->energy = 7000;
    const double s0 = list[0]->boxSum(2, 2, 1, 1);
    // With one image, any energy, below or above its own, gives that image's box sum.
    QCOMPARE(interpolateBoxSum(list, 1, 2, 2, 1, 1), s0);
    QCOMPARE(interpolateBoxSum(list, 1e9, 2, 2, 1, 1), s0);

    list << makeStored(5, 5, TiffData::Img16, rng) << makeStored(5, 5, TiffData::Img16, rng);
    list[1]->energy = 7010;
    list[2]->energy = 7030;
    const double s1 = list[1]->boxSum(2, 2, 1, 1), s2 = list[2]->boxSum(2, 2, 1, 1);
    // Exactly the first energy gives S0; exactly the last uses the last two.
    QCOMPARE(interpolateBoxSum(list, 7000, 2, 2, 1, 1), s0);
    QCOMPARE(interpolateBoxSum(list, 7030, 2, 2, 1, 1), s2);
    // 7040 lies above the last energy, so the line through 7010 and 7030 is extended: s1 + (s2 -
    // s1) * 30 / 20 = s2 + (s2 - s1) / 2.
    QCOMPARE(interpolateBoxSum(list, 7040, 2, 2, 1, 1), s2 + (s2 - s1) / 2);
    // Below the first: the line through the first two.
    QCOMPARE(interpolateBoxSum(list, 6990, 2, 2, 1, 1), s0 - (s1 - s0));
    QCOMPARE(interpolateBoxSum(list, 7005, 2, 2, 1, 1), (s0 + s1) / 2);
    // Two images of one energy give the mean of their sums.
    list[1]->energy = 7000;
    // 6000 lies below the first energy, so the pair of equal energies (7000, 7000) is used, and
    // that gives their mean.
    QCOMPARE(interpolateBoxSum(list, 6000, 2, 2, 1, 1), (s0 + s1) / 2);
    deleteTiffDataList(list);
    // The list must be left empty as well as its images deleted.
    QVERIFY(list.isEmpty());
}

void TstImages::interpolateAgainstBruteForce()
{
    // Energies rise by 1 to 20 each step, so they are strictly increasing. Queries run every 0.5
    // from 10 below the first energy to 10 above the last, and xShift varies from -1 to 1.
    // QCOMPARE on doubles allows for rounding differences.
    std::mt19937 rng(8);
    for (int n = 2; n <= 6; n++) {
        QVector<TiffData *> list;
        double e = 8000;
        for (int i = 0; i < n; i++) {
            list << makeStored(6, 5, TiffData::Img16, rng);
            list[i]->energy = e;
            list[i]->xShift = i % 3 - 1;
            e += 1 + double(rng() % 20);
        }
        for (double q = 7990; q <= e + 10; q += 0.5)
            for (int x : {0, 3, 5, 7})
                QCOMPARE(interpolateBoxSum(list, q, x, 2, 1, 2), bruteInterpolate(list, q, x, 2, 1, 2));
        deleteTiffDataList(list);
    }
}

void TstImages::metaTypeAndList()
{
    // The pointer type must be registered by name so that a queued connection can carry it between
    // threads.
    const int id = QMetaType::type("TiffData*");
    QVERIFY(id != QMetaType::UnknownType);
    QCOMPARE(id, qMetaTypeId<TiffData *>());

    // An image made in another thread reaches this one through a queued
    // signal.
    TiffData *image = new TiffData;
    image->energy = 7112;
    QThread thread;
    ImageSender sender;
    // The sender lives in the worker thread and the receiver in this one, so the connection
    // delivers the call queued into this thread.
    sender.moveToThread(&thread);
    ImageReceiver receiver;
    connect(&sender, &ImageSender::loaded, &receiver, &ImageReceiver::take);
    thread.start();
    std::unique_ptr<ThreadGuard> stop(new ThreadGuard(thread));
    // The functor is queued to the sender's thread, so the signal is emitted from the worker
    // thread.
    QMetaObject::invokeMethod(&sender, [&] { emit sender.loaded(image, 3); }, Qt::QueuedConnection);
    // QTRY_COMPARE runs the event loop until the queued slot call arrives or the timeout passes.
    QTRY_COMPARE(receiver.got, image);
    QCOMPARE(receiver.index, 3);
    QCOMPARE(receiver.thread, QThread::currentThread());
    // Released here, before the list below is cleaned up.
    stop.reset();

    // The list mixes an image, a null entry and a fresh TiffData; the null entry must be skipped
    // and the list emptied.
    QVector<TiffData *> list{image, nullptr, new TiffData};
    deleteTiffDataList(list);
    QVERIFY(list.isEmpty());
}

void TstImages::makeImage_data()
{
    // The widths 5, 7, 301 and 257 are not multiples of four, so their rows get padding. A shift
    // of 400 on a 300-wide image, or -300 on a 260-high one, moves every stored pixel out of view.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("xShift");
    QTest::addColumn<int>("yShift");
    QTest::newRow("16-bit small, shifted") << int(TiffData::Img16) << 5 << 3 << 2 << -1;
    QTest::newRow("16-bit large, shifted") << int(TiffData::Img16) << 301 << 260 << -7 << 5;
    QTest::newRow("16-bit large, shifted right") << int(TiffData::Img16) << 301 << 260 << 13 << -9;
    QTest::newRow("16-bit large, shifted out") << int(TiffData::Img16) << 300 << 260 << 400 << 0;
    QTest::newRow("16-bit large, shifted out up") << int(TiffData::Img16) << 300 << 260 << 0 << -300;
    QTest::newRow("32-bit") << int(TiffData::Img32) << 7 << 5 << 1 << 1;
    QTest::newRow("float, large") << int(TiffData::Float32) << 257 << 256 << 0 << -2;
}

void TstImages::makeImage()
{
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, xShift);
    QFETCH(int, yShift);
    std::mt19937 rng(21);
    std::unique_ptr<TiffData> t(makeStored(quint32(width), quint32(height), TiffData::PixelType(type), rng));
    // Extrema come from the stored values, so the brightest stored pixel has fraction 1.
    setExtrema(*t);
    t->xShift = xShift;
    t->yShift = yShift;
    MainBar bar(0.1, 0.8);
    t->makeImage();
    QVERIFY(t->image);
    QCOMPARE(t->image->size(), QSize(width, height));
    QCOMPARE(t->image->format(), QImage::Format_Grayscale8);
    QCOMPARE(t->image->bytesPerLine(), (width + 3) / 4 * 4);
    // The picture must sit directly on displayBuffer, sharing its bytes rather than holding a
    // copy.
    QCOMPARE(t->image->constBits(), t->displayBuffer);
    QCOMPARE(displayBytes(*t), expectedDisplay(*t, bar.scale));
    // The top of the scale is in use wherever stored pixels show.
    const bool shows = qAbs(xShift) < width && qAbs(yShift) < height;
    if (shows)
        QVERIFY(displayBytes(*t).contains(char(255)));

    // Rebuilt after the thresholds move.
    const QByteArray before = displayBytes(*t);
    bar.scale.lower = 0.4;
    bar.scale.upper = 0.5;
    t->makeImage();
    QCOMPARE(displayBytes(*t), expectedDisplay(*t, bar.scale));
    // When nothing stored shows, every pixel reads 0 in both renders, so the bytes are expected
    // not to change; otherwise the new thresholds must change them.
    QCOMPARE(displayBytes(*t) != before, shows);
}

void TstImages::makeImageSpecialCases()
{
    MainBar bar(0, 1);
    // No data: the zero-filled buffer of its size.
    TiffData noData;
    noData.width = 6;
    noData.height = 2;
    noData.makeImage();
    QVERIFY(noData.image);
    // Width 6 pads to 8 bytes, so two rows give 16 zero bytes.
    QCOMPARE(displayBytes(noData), QByteArray(16, '\0'));
    // No pixels: no display image.
    TiffData empty;
    empty.makeImage();
    // Width and height of 0 leave both the picture and the buffer null.
    QVERIFY(!empty.image);
    QVERIFY(!empty.displayBuffer);

    // All zeros: every pixel has fraction 0.
    QVERIFY(TiffWriter().writeZeros(path("zeros-show.tif"), 300, 300));
    TiffData zeros;
    QVERIFY(zeros.load(path("zeros-show.tif")));
    bar.scale.lower = -1;
    bar.scale.upper = 1; // fraction 0 is grey 128
    zeros.makeImage();
    // 300 is a multiple of four, so there is no padding and every byte is 128.
    QCOMPARE(displayBytes(zeros), QByteArray(300 * 300, char(128)));

    // One value other than 0: 0/0 gives entry 0 of the table; no crash.
    QVERIFY(TiffWriter().writeConstant(path("flat-show.tif"), 3, 2, 40000));
    TiffData flat;
    QVERIFY(flat.load(path("flat-show.tif")));
    flat.makeImage();
    // Minimum and maximum are both 40000, so each fraction is 0/0.
    QCOMPARE(displayBytes(flat), expectedDisplay(flat, bar.scale));

    // A heat-format bar would write 3 bytes per pixel: nothing is rendered.
    bar.scale.format = rgbImageFormat;
    QVERIFY(TiffWriter().writeOnes(path("ones-show.tif"), 5, 5));
    TiffData ones;
    QVERIFY(ones.load(path("ones-show.tif")));
    {
        MessageCapture capture;
        ones.makeImage();
        QVERIFY(capture.has("does not fit the image format"));
    }
    // Width 5 pads to 8, so five rows give 40 zero bytes; the picture itself is still made.
    QCOMPARE(displayBytes(ones), QByteArray(8 * 5, '\0'));
    QVERIFY(ones.image);

    // No main colour bar: a blank picture, no crash.
    mainColorBar = nullptr;
    ones.makeImage();
    QCOMPARE(displayBytes(ones), QByteArray(8 * 5, '\0'));
}

void TstImages::makeImageKeepsItsPicture()
{
    // A re-render with new thresholds (a colour-bar drag) draws into the same
    // buffer and picture; a render that cannot be made blanks it.
    MainBar bar(0, 1);
    // The values span 0 to 65535, so moving the thresholds is sure to change some bytes.
    const quint16 pixels[15] = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000, 30000, 40000, 65535};
    QVERIFY(TiffWriter().write(path("keep-show.tif"), 5, 3, pixels));
    TiffData t;
    QVERIFY(t.load(path("keep-show.tif")));
    bar.scale.lower = -1;
    bar.scale.upper = 1;
    t.makeImage();
    // Kept to check that the second render reuses the same picture and buffer.
    const QImage *picture = t.image;
    const unsigned char *buffer = t.displayBuffer;
    const QByteArray first = displayBytes(t);
    bar.scale.lower = 0.5;
    bar.scale.upper = 2;
    t.makeImage();
    QVERIFY(t.image == picture);
    QVERIFY(t.displayBuffer == buffer);
    QCOMPARE(displayBytes(t), expectedDisplay(t, bar.scale));
    QVERIFY(displayBytes(t) != first);
    mainColorBar = nullptr;
    t.makeImage();
    // With no colour bar the buffer keeps its size but is filled with zeros.
    QCOMPARE(displayBytes(t), QByteArray(displayBytes(t).size(), '\0'));
}

void TstImages::paintColorBar()
{
    CountingScale scale;
    TiffData t;
    // With no colorBar set, nothing is painted.
    t.paintColorBar(); // no bar: nothing happens
    QVERIFY(TiffWriter().writeConstant(path("range.tif"), 2, 2, 300));
    QVERIFY(t.load(path("range.tif")));
    t.colorBar = &scale;
    t.paintColorBar();
    QCOMPARE(scale.paints, 1);
    // The constant image has minimum and maximum both at 300, and the bar's bottom and top must
    // show that.
    QCOMPARE(scale.bottomValue, 300.0);
    QCOMPARE(scale.topValue, 300.0);
}

// Builds a QCoreApplication and runs the private slots in the order they are declared, so
// initTestCase comes first.
QTEST_GUILESS_MAIN(TstImages)
#include "tst_images.moc"
