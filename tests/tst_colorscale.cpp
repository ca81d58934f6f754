/*
 * Checks the colour tables and how ColorScale turns values into grey or heat bytes.
 * initColorTables builds the tables. A scale normalises a value between its lower and upper
 * thresholds, and colorAt writes one or three bytes and returns the pointer just past them. The
 * 16-bit lookup table and RowRenderer are each compared byte for byte with colorAt called per
 * pixel. The buffer helpers are checked for row padding, for refusing bad sizes, and for wrapping
 * a QImage round a buffer without copying it.
 */
#include "ColorScale.h"
#include "ColorTables.h"
#include "RowRenderer.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {
// NaN and the infinities are fed in as edge inputs to every mapping below.
const double nanV = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Sets only the thresholds and format; the other fields keep the defaults checked in defaults().
ColorScale scale(double lower, double upper, int format)
{
    ColorScale s;
    s.lower = lower;
    s.upper = upper;
    s.format = format;
    return s;
}

// The byte is prefilled with 77 so a missing write is visible. The result is -1 unless colorAt
// reports exactly one byte written, so a format that writes three bytes or none fails the
// comparison.
int grayOf(const ColorScale &s, double v)
{
    unsigned char b = 77;
    unsigned char *end = s.colorAt(v, &b);
    if (end != &b + 1)
        return -1;
    return b;
}

// Same as grayOf for three bytes; an invalid QColor never equals an expected colour, so a wrong
// byte count fails.
QColor heatOf(const ColorScale &s, double v)
{
    unsigned char b[3] = {7, 7, 7};
    unsigned char *end = s.colorAt(v, b);
    if (end != b + 3)
        return QColor();
    return QColor(b[0], b[1], b[2]);
}

// Entry i takes three consecutive bytes, red, green, blue.
QColor heatEntry(int i)
{
    return QColor(heatTable[3 * i], heatTable[3 * i + 1], heatTable[3 * i + 2]);
}
} // namespace

class TestColorScale : public QObject
{
    Q_OBJECT
private slots:
    // Every slot reads the global tables, so they are built once before any of them runs.
    void initTestCase() { initColorTables(); }

    void tables()
    {
        for (int i = 0; i < 256; ++i)
            QCOMPARE(int(grayTable[i]), i);
        // Heat entries fill red first (0 to 255), then green (256 to 510), then blue (511 to 765).
        // Entry 766 repeats white; it is the entry tableLookups expects at t = 1.
        QCOMPARE(heatEntry(0), QColor(0, 0, 0));
        QCOMPARE(heatEntry(255), QColor(255, 0, 0));
        QCOMPARE(heatEntry(256), QColor(255, 1, 0));
        QCOMPARE(heatEntry(510), QColor(255, 255, 0));
        QCOMPARE(heatEntry(511), QColor(255, 255, 1));
        QCOMPARE(heatEntry(765), QColor(255, 255, 255));
        QCOMPARE(heatEntry(766), QColor(255, 255, 255));
        // The heat scale never gets darker going up.
        for (int i = 1; i <= 766; ++i) {
            QVERIFY(heatEntry(i).red() >= heatEntry(i - 1).red());
            QVERIFY(heatEntry(i).green() >= heatEntry(i - 1).green());
            QVERIFY(heatEntry(i).blue() >= heatEntry(i - 1).blue());
        }
    }

    void palette()
    {
        QCOMPARE(penPalette.size(), 9);
        // With nine entries, indices 9 and 19 are expected to wrap to entries 0 and 1 (19 mod 9 =
        // 1).
        QCOMPARE(penColor(9), QColor(255, 0, 0));
        QCOMPARE(penColor(3), QColor(255, 200, 0));
        QCOMPARE(penColor(8), QColor(0, 200, 255));
        QCOMPARE(penColor(19), QColor(0, 255, 0));
        // The palette is global, so it is restored for the slots that run later.
        const QVector<QColor> saved = penPalette;
        penPalette.clear();
        QCOMPARE(penColor(4), QColor(0, 0, 0));
        penPalette = saved;
    }

    void initClearsMainColorBar()
    {
        ColorScale s;
        // The global points at a local here; initColorTables must reset it to null.
        mainColorBar = &s;
        initColorTables();
        QVERIFY(mainColorBar == nullptr);
    }

    void tableLookups_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<int>("gray");
        QTest::addColumn<int>("heat");
        QTest::newRow("0") << 0.0 << 0 << 0;
        // Expected indices are t times 256 for grey and t times 766 for heat, truncated and then
        // clamped. For example, 0.5 gives 128 and 383, 0.999 gives 255 and 765 (from 255.7 and
        // 765.2), and 1.0 gives 256 clamped to 255 for grey and 766 for heat.
        QTest::newRow("0.5") << 0.5 << 128 << 383;
        QTest::newRow("1") << 1.0 << 255 << 766;
        QTest::newRow("just below 1") << 0.999 << 255 << 765;
        QTest::newRow("negative") << -3.0 << 0 << 0;
        QTest::newRow("above") << 7.0 << 255 << 766;
        QTest::newRow("huge") << 1e300 << 255 << 766;
        QTest::newRow("-huge") << -1e300 << 0 << 0;
        QTest::newRow("inf") << inf << 255 << 766;
        QTest::newRow("-inf") << -inf << 0 << 0;
        // NaN lands on the bottom entry, like negative values.
        QTest::newRow("NaN") << nanV << 0 << 0;
    }
    void tableLookups()
    {
        QFETCH(double, t);
        QFETCH(int, gray);
        QFETCH(int, heat);
        // The pointer difference is the entry index; heat entries are three bytes wide, so the
        // heat index is scaled by 3.
        QCOMPARE(int(grayColorOf(t) - grayTable), gray);
        QCOMPARE(int(heatColorOf(t) - heatTable), 3 * heat);
    }

    void pixelWriter()
    {
        // 13 and 24 are the heat and grey formats (RGB888 and Grayscale8 in imageOverBuffer);
        // format 4 has no writer.
        QVERIFY(pixelWriterOf(13) == heatColorOf);
        QVERIFY(pixelWriterOf(24) == grayColorOf);
        QVERIFY(pixelWriterOf(4) == nullptr);
    }

    void grayMapping_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("gray");
        QTest::newRow("0") << 0.0 << 1.0 << 0.0 << 0;
        QTest::newRow("0.5") << 0.0 << 1.0 << 0.5 << 128;
        QTest::newRow("1 held") << 0.0 << 1.0 << 1.0 << 255;
        QTest::newRow("2") << 0.0 << 1.0 << 2.0 << 255;
        QTest::newRow("-1") << 0.0 << 1.0 << -1.0 << 0;
        // The value is normalised as (v - lower) / (upper - lower): (0.5 - 0.25) / 0.5 = 0.5,
        // which gives 128.
        QTest::newRow("window mid") << 0.25 << 0.75 << 0.5 << 128;
        QTest::newRow("window below") << 0.2 << 0.4 << 0.1 << 0;
        // Crossed thresholds invert the scale: (0 - 1) / (0 - 1) = 1, which gives 255.
        QTest::newRow("crossed 0") << 1.0 << 0.0 << 0.0 << 255;
        QTest::newRow("crossed 1") << 1.0 << 0.0 << 1.0 << 0;
        // Equal thresholds act as a step. At the threshold itself the quotient is 0 / 0, a NaN,
        // which maps to 0 as in the NaN row.
        QTest::newRow("equal above") << 0.5 << 0.5 << 0.7 << 255;
        QTest::newRow("equal below") << 0.5 << 0.5 << 0.3 << 0;
        QTest::newRow("equal at (0/0)") << 0.5 << 0.5 << 0.5 << 0;
        QTest::newRow("NaN value") << 0.0 << 1.0 << nanV << 0;
        QTest::newRow("inf value") << 0.0 << 1.0 << inf << 255;
        // (inf - 0) / 0 is infinity, which gives 255.
        QTest::newRow("equal, inf value") << 0.0 << 0.0 << inf << 255;
    }
    void grayMapping()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, v);
        QFETCH(int, gray);
        const ColorScale s = scale(lower, upper, grayImageFormat);
        QCOMPARE(grayOf(s, v), gray);
        // color() must agree with the bytes colorAt writes.
        QCOMPARE(s.color(v), QColor(gray, gray, gray));
    }

    void heatMapping_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<QColor>("rgb");
        QTest::newRow("1") << 1.0 << QColor(255, 255, 255);
        // 0.5 selects heat entry 383: full red, and green at 383 - 255 = 128.
        QTest::newRow("0.5") << 0.5 << QColor(255, 128, 0);
        QTest::newRow("0") << 0.0 << QColor(0, 0, 0);
        QTest::newRow("NaN") << nanV << QColor(0, 0, 0);
    }
    void heatMapping()
    {
        QFETCH(double, v);
        QFETCH(QColor, rgb);
        const ColorScale s = scale(0, 1, rgbImageFormat);
        QCOMPARE(heatOf(s, v), rgb);
        QCOMPARE(s.color(v), rgb);
    }

    void otherFormatWritesNothing()
    {
        // For an unsupported format, colorAt returns its argument unchanged, writes nothing, and
        // color() is invalid.
        const ColorScale s = scale(0, 1, QImage::Format_ARGB32);
        unsigned char b[3] = {9, 9, 9};
        QVERIFY(s.colorAt(0.5, b) == b);
        QCOMPARE(int(b[0]), 9);
        QVERIFY(!s.color(0.5).isValid());
    }

    void defaults()
    {
        const ColorScale s;
        QCOMPARE(s.format, 24);
        QCOMPARE(s.lower, 0.0);
        QCOMPARE(s.upper, 1.0);
        QCOMPARE(s.bottomValue, 0.0);
        QCOMPARE(s.topValue, 1.0);
    }

    void lookupTableMatchesPerPixel_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("minValue");
        QTest::addColumn<double>("maxValue");
        QTest::newRow("gray full") << 24 << 0.0 << 1.0 << 0.0 << 65535.0;
        QTest::newRow("gray window") << 24 << 0.23 << 0.61 << 100.0 << 40000.0;
        QTest::newRow("gray crossed") << 24 << 0.8 << 0.1 << 0.0 << 4095.0;
        // A flat image has maxValue equal to minValue. The quotient is then 0 / 0 (NaN) at p = 500
        // and an infinity elsewhere, and the table must still match colorAt.
        QTest::newRow("flat image") << 24 << 0.0 << 1.0 << 500.0 << 500.0;
        QTest::newRow("heat") << 13 << 0.1 << 0.9 << 12.0 << 3000.0;
    }
    void lookupTableMatchesPerPixel()
    {
        QFETCH(int, format);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, minValue);
        QFETCH(double, maxValue);
        const ColorScale s = scale(lower, upper, format);
        // The table has one entry per 16-bit pixel value, each bpp bytes long.
        const QVector<unsigned char> lut = s.lookupTable16(minValue, maxValue);
        const int bpp = bytesPerPixel(format);
        QCOMPARE(lut.size(), 65536 * bpp);
        for (int p = 0; p < 65536; ++p) {
            unsigned char b[3] = {0, 0, 0};
            // The reference is the same normalisation applied to each pixel value on its own.
            s.colorAt((p - minValue) / (maxValue - minValue), b);
            for (int k = 0; k < bpp; ++k)
                if (lut[p * bpp + k] != b[k])
                    QFAIL(qPrintable(QString("entry %1 differs").arg(p)));
        }
    }

    // The row renderer writes what colorAt((v - lo) / span) writes, for
    // thousands of random windows and thresholds, on values that fall on
    // the colour boundaries (where a multiplication by 1 / span would round
    // the other way) and next to them, on random values, NaN and infinities.
    void rowRendererMatchesColorAt_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("grey") << 24;
        QTest::newRow("heat") << 13;
        QTest::newRow("no colours") << 5;
    }
    void rowRendererMatchesColorAt()
    {
        QFETCH(int, format);
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> unit(0, 1);
        // Bytes per pixel, as in bufferSizes. Format 5 writes nothing, so render must return its
        // start pointer.
        const int bpp = format == 13 ? 3 : format == 24 ? 1 : 0;
        // The number of colour intervals over the normalised range.
        const int steps = format == 13 ? heatTopEntry : 256;
        std::vector<double> values;
        for (int trial = 0; trial < 3000; ++trial) {
            // Thresholds inside, on and beyond 0 .. 1, crossed or equal.
            double lower = unit(rng) * 1.4 - 0.2, upper = unit(rng) * 1.4 - 0.2;
            if (trial % 10 == 0)
                upper = lower;
            if (trial % 7 == 0)
                std::swap(lower, upper);
            // lo and span are scaled by powers of two from 2^-40 to 2^39, so rounding in the
            // quotient is tried at very different magnitudes. One trial in five uses a negative
            // span.
            const double lo = std::ldexp(unit(rng) - 0.5, int(unit(rng) * 80) - 40);
            double span = std::ldexp(unit(rng) + 0.01, int(unit(rng) * 80) - 40);
            if (trial % 5 == 0)
                span = -span;
            const ColorScale s = scale(lower, upper, format);
            // The values whose quotient meets a colour boundary exactly.
            values.clear();
            // The stride 1 + trial % 3 thins the boundary set. Each v is chosen so that (v - lo) /
            // span ideally equals lower + (upper - lower) * k / steps, the boundary of interval k
            // within the thresholds. Its two floating-point neighbours then test both sides of
            // that boundary.
            for (int k = 0; k <= steps; k += 1 + trial % 3) {
                const double v = lo + span * (lower + (upper - lower) * k / steps);
                values.push_back(v);
                values.push_back(std::nextafter(v, -inf));
                values.push_back(std::nextafter(v, inf));
            }
            for (int k = 0; k < 40; ++k)
                values.push_back(lo + span * (unit(rng) * 3 - 1));
            values.push_back(nanV);
            values.push_back(inf);
            values.push_back(-inf);
            values.push_back(lo);
            // Three bytes per value plus one, prefilled with 0xee, so any write past values.size()
            // * bpp shows up as a difference.
            std::vector<unsigned char> got(values.size() * 3 + 1, 0xee), expected(values.size() * 3 + 1, 0xee);
            const RowRenderer r(s, lo, span);
            // render must return the end of what it wrote, which depends on the format's byte
            // count.
            QCOMPARE(r.render(values.data(), int(values.size()), got.data()), got.data() + values.size() * bpp);
            unsigned char *out = expected.data();
            for (double v : values)
                out = s.colorAt((v - lo) / span, out);
            // The whole buffers are compared, including the unused tail.
            if (got != expected) {
                for (size_t i = 0; i < values.size(); ++i)
                    if (std::memcmp(&got[i * bpp], &expected[i * bpp], size_t(bpp)) != 0)
                        QFAIL(qPrintable(QString("lo %1 span %2 thresholds %3 %4: value %5 gives %6, colorAt %7")
                                             .arg(lo, 0, 'g', 17).arg(span, 0, 'g', 17).arg(lower).arg(upper)
                                             .arg(values[i], 0, 'g', 17).arg(got[i * bpp]).arg(expected[i * bpp])));
                // This is reached only when every pixel matched, so the difference lies in the
                // bytes after them.
                QFAIL("bytes beyond the values written");
            }
        }
    }

    void bufferSizes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("line");
        // A line is width times bytes per pixel, rounded up to a multiple of 4. For example, 5
        // grey pixels give 8, 5 heat pixels give 15 rounded to 16, and 1 grey pixel gives 4.
        // Format 5 also gets 8 for width 5.
        QTest::newRow("gray 5") << 24 << 5 << 8;
        QTest::newRow("rgb 5") << 13 << 5 << 16;
        QTest::newRow("gray 8") << 24 << 8 << 8;
        QTest::newRow("gray 1") << 24 << 1 << 4;
        QTest::newRow("rgb 4") << 13 << 4 << 12;
        QTest::newRow("other 5") << 5 << 5 << 8;
    }
    void bufferSizes()
    {
        QFETCH(int, format);
        QFETCH(int, width);
        QFETCH(int, line);
        QCOMPARE(bytesPerLine(format, width), line);
        QCOMPARE(roundUpTo4(0), 0);
        QCOMPARE(roundUpTo4(13), 16);
    }

    void emptyBuffers()
    {
        QVERIFY(newImageBuffer(24, 0, 10) == nullptr);
        QVERIFY(newImageBuffer(24, 10, 0) == nullptr);
        QVERIFY(newImageBuffer(24, -3, 10) == nullptr);
        // A size beyond what an image can address is refused, not wrapped.
        QVERIFY(newImageBuffer(13, 1 << 30, 4) == nullptr);
        // 65536 x 65536 is 2^32 bytes, also beyond int range.
        QVERIFY(newImageBuffer(24, 1 << 16, 1 << 16) == nullptr);
    }

    void imageOverBuffer()
    {
        // A 5 x 3 grey picture rendered the way image owners do: rows padded
        // to 8 bytes, colorAt per pixel, then a QImage over the buffer.
        const int w = 5, h = 3;
        // The buffer is owned by the caller and freed with delete[] through unique_ptr; the loop
        // below expects it zero-filled.
        std::unique_ptr<unsigned char[]> buf(newImageBuffer(24, w, h));
        QVERIFY(buf);
        for (int i = 0; i < h * bytesPerLine(24, w); ++i)
            QCOMPARE(int(buf[i]), 0);
        const ColorScale s = scale(0, 1, 24);
        for (int i = 0; i < h; ++i) {
            unsigned char *out = buf.get() + i * bytesPerLine(24, w);
            for (int j = 0; j < w; ++j)
                out = s.colorAt((i * w + j) / 14.0, out);
        }
        // img is declared after buf, so it is destroyed first, before the buffer it points into.
        std::unique_ptr<QImage> img(newImage(24, buf.get(), w, h));
        QVERIFY(img);
        QCOMPARE(img->format(), QImage::Format_Grayscale8);
        QCOMPARE(img->size(), QSize(w, h));
        QCOMPARE(img->bytesPerLine(), 8);
        QVERIFY(img->constBits() == buf.get());   // not copied
        QCOMPARE(qGray(img->pixel(0, 0)), 0);
        QCOMPARE(qGray(img->pixel(4, 2)), 255);
        // Pixel (2, 1) is index 7, value 0.5, which gives 128.
        QCOMPARE(qGray(img->pixel(2, 1)), int(7 / 14.0 * 256));

        std::unique_ptr<unsigned char[]> rgb(newImageBuffer(13, w, h));
        std::unique_ptr<QImage> rgbImg(newImage(13, rgb.get(), w, h));
        QCOMPARE(rgbImg->format(), QImage::Format_RGB888);
        QCOMPARE(rgbImg->bytesPerLine(), 16);
        // A format with no image format gives no image.
        QVERIFY(newImage(5, buf.get(), w, h) == nullptr);
    }
};

// No QApplication is created; none of these slots needs one.
QTEST_APPLESS_MAIN(TestColorScale)
#include "tst_colorscale.moc"
