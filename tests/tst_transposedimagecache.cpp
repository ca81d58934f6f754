// Transposed copies of 16-bit images and the column sums read from them:
// the copy holds every pixel at its mirrored place whatever the size (edges
// of the vector blocks and tiles included), the column sums equal the box
// sums of the image itself (shifts set after the copy was made included),
// and copies are made, kept and dropped as the image, its pixels, the series
// revision and the capacity say.
#include <QtTest>
#include <QTemporaryDir>

#include "TiffData.h"
#include "TiffWriter.h"
#include "TransposedImageCache.h"

#include <memory>
#include <random>
#include <vector>

class TstTransposedImageCache : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void copyMirrorsEveryPixel_data();
    void copyMirrorsEveryPixel();
    void columnSumsEqualBoxSums_data();
    void columnSumsEqualBoxSums();
    void imagesWithoutACopy();
    void uncopiableImagesLeaveTheCopiesHeld();
    void copiesFollowImagesAndRevisions();

private:
    // A 16-bit image of random pixels read from a file, as the loader
    // holds it (rows in one block).
    std::unique_ptr<TiffData> loadedImage(int width, int height, unsigned seed);

    QTemporaryDir dir;
    int files = 0;
};

void TstTransposedImageCache::initTestCase()
{
    QVERIFY(dir.isValid());
}

std::unique_ptr<TiffData> TstTransposedImageCache::loadedImage(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(0, 65535);
    std::vector<quint16> pixels(size_t(width) * size_t(height));
    for (quint16 &p : pixels)
        p = quint16(dist(rng));
    const QString file = dir.filePath(QString("image-%1.tif").arg(files++));
    std::unique_ptr<TiffData> t(new TiffData);
    if (!TiffWriter().write(file, unsigned(width), height, pixels.data()) || !t->load(file))
        return nullptr;
    return t;
}

namespace {

void addSizes()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // One pixel; one vector block; blocks with rows and columns left over;
    // several tiles with rests in both directions; tall and wide.
    QTest::newRow("1x1") << 1 << 1;
    QTest::newRow("8x8") << 8 << 8;
    QTest::newRow("9x7") << 9 << 7;
    QTest::newRow("131x67") << 131 << 67;
    QTest::newRow("13x150") << 13 << 150;
    QTest::newRow("200x3") << 200 << 3;
}

// A 3 x 4 image of 16-bit rows added one by one (not in one block), which
// the cache cannot copy.
void fillRowByRow(TiffData &t)
{
    t.width = 3;
    t.height = 4;
    t.pixelType = TiffData::Img16;
    for (int r = 0; r < 4; r++)
        t.rows.push_back(new quint16[3]{quint16(r), quint16(10 * r), 500});
}

} // namespace

void TstTransposedImageCache::copyMirrorsEveryPixel_data()
{
    addSizes();
    // Large enough to be copied in bands on several threads, the last band
    // shorter than the others.
    QTest::newRow("1030x1030") << 1030 << 1030;
    // Banded by size but with fewer rows than bands: a line detector's
    // image, one band.
    QTest::newRow("1048576x2") << 1048576 << 2;
}

void TstTransposedImageCache::copyMirrorsEveryPixel()
{
    QFETCH(int, width);
    QFETCH(int, height);
    std::unique_ptr<TiffData> img = loadedImage(width, height, unsigned(width * 1000 + height));
    QVERIFY(img);
    img->xShift = 3; // the copy holds the stored pixels, unshifted
    img->yShift = -2;
    TiffData copy;
    // The first copy, then the same memory filled again from another image
    // of the same size, then from an image of another size.
    std::unique_ptr<TiffData> other = loadedImage(width, height, 7);
    std::unique_ptr<TiffData> wider = loadedImage(width + 5, height, 8);
    for (const TiffData *src : {img.get(), other.get(), wider.get(), img.get()}) {
        QVERIFY(src);
        QVERIFY(copy.makeTransposeOf(*src));
        QCOMPARE(copy.width, src->height);
        QCOMPARE(copy.height, src->width);
        QCOMPARE(copy.xShift, 0);
        QCOMPARE(copy.yShift, 0);
        QCOMPARE(copy.minValue, src->minValue);
        QCOMPARE(copy.maxValue, src->maxValue);
        for (int v = 0; v < int(src->height); v++)
            for (int u = 0; u < int(src->width); u++)
                if (copy.pixelAt(v, u) != src->pixelAt(u + src->xShift, v + src->yShift))
                    QFAIL(qPrintable(
                        QString("pixel (%1, %2) of %3 x %4").arg(u).arg(v).arg(src->width).arg(src->height)));
    }
}

void TstTransposedImageCache::columnSumsEqualBoxSums_data()
{
    addSizes();
}

void TstTransposedImageCache::columnSumsEqualBoxSums()
{
    // The column sums from the copy equal box sums taken one by one for
    // columns inside, on the edges and outside, half sizes of none, negative
    // and wider than the image, and shifts changed after the copy was made
    // (as the alignment changes them).
    QFETCH(int, width);
    QFETCH(int, height);
    std::unique_ptr<TiffData> img = loadedImage(width, height, unsigned(width + height));
    QVERIFY(img);
    TransposedImageCache cache;
    const int shifts[][2] = {{0, 0}, {2, -1}, {-3, 4}, {width + 1, 0}};
    for (const auto &sh : shifts) {
        img->xShift = sh[0];
        img->yShift = sh[1];
        for (int x : {-3, 0, 1, width / 2, width - 1, width, width + 2})
            for (int dx : {0, 1, -2, 5 + width})
                for (int dy : {0, -1, 3, 2 + height}) {
                    const int count = height + 2;
                    std::vector<double> got(size_t(count), -1.0);
                    cache.boxSumsAlongColumn(img.get(), 1, x, dx, dy, count, got.data());
                    for (int c = 0; c < count; c++)
                        if (got[size_t(c)] != img->boxSum(x, c, dx, dy))
                            QFAIL(qPrintable(QString("shift (%1, %2) x %3 dx %4 dy %5 row %6: %7 != %8")
                                                 .arg(sh[0]).arg(sh[1]).arg(x).arg(dx).arg(dy).arg(c)
                                                 .arg(got[size_t(c)]).arg(img->boxSum(x, c, dx, dy))));
                }
    }
    QCOMPARE(cache.copiesMade(), 1);
}

void TstTransposedImageCache::imagesWithoutACopy()
{
    // Images the cache cannot copy are summed directly: rows added one by
    // one, 32-bit pixels, no pixels at all; a null image sums to 0.
    TransposedImageCache cache;
    TiffData rowByRow;
    fillRowByRow(rowByRow);
    TiffData wide;
    wide.width = 2;
    wide.height = 3;
    wide.pixelType = TiffData::Img32;
    for (int r = 0; r < 3; r++)
        wide.rows.push_back(new quint32[2]{4000000000u, quint32(r)});
    TiffData empty;
    empty.width = 5;
    empty.height = 5;
    for (const TiffData *t : {&rowByRow, &wide, &empty})
        for (int x = -1; x <= 3; x++) {
            std::vector<double> got(6, -1.0);
            cache.boxSumsAlongColumn(t, 0, x, 1, 1, 6, got.data());
            for (int c = 0; c < 6; c++)
                QCOMPARE(got[size_t(c)], t->boxSum(x, c, 1, 1));
        }
    QCOMPARE(rowByRow.boxSum(1, 1, 1, 1) > 0, true); // the sums compared are not all 0
    QCOMPARE(cache.copiesMade(), 0);
    QCOMPARE(cache.copiesHeld(), 0);
    std::vector<double> got(4, -1.0);
    cache.boxSumsAlongColumn(nullptr, 0, 1, 1, 1, 4, got.data());
    QCOMPARE(got, std::vector<double>(4, 0.0));
}

void TstTransposedImageCache::uncopiableImagesLeaveTheCopiesHeld()
{
    // An image that cannot be copied (rows added one by one) takes no place
    // in a full cache: the copy held stays and is used again.
    TransposedImageCache cache(1);
    std::unique_ptr<TiffData> img = loadedImage(20, 30, 5);
    QVERIFY(img);
    TiffData rowByRow;
    fillRowByRow(rowByRow);
    std::vector<double> got(30, -1.0);
    cache.boxSumsAlongColumn(img.get(), 0, 4, 1, 1, 30, got.data());
    QCOMPARE(cache.copiesMade(), 1);
    for (int round = 0; round < 3; round++) {
        std::vector<double> rows(4, -1.0);
        cache.boxSumsAlongColumn(&rowByRow, 0, 1, 1, 1, 4, rows.data());
        for (int c = 0; c < 4; c++)
            QCOMPARE(rows[size_t(c)], rowByRow.boxSum(1, c, 1, 1));
        QCOMPARE(cache.copiesHeld(), 1);
        cache.boxSumsAlongColumn(img.get(), 0, 4, 1, 1, 30, got.data());
        QCOMPARE(cache.copiesMade(), 1);
    }
    for (int c = 0; c < 30; c++)
        QCOMPARE(got[size_t(c)], img->boxSum(4, c, 1, 1));
}

void TstTransposedImageCache::copiesFollowImagesAndRevisions()
{
    std::vector<std::unique_ptr<TiffData>> images;
    for (unsigned i = 0; i < 5; i++) {
        images.push_back(loadedImage(6, 5, 100 + i));
        QVERIFY(images.back());
    }
    TransposedImageCache cache(4);
    std::vector<double> out(5);
    // Sums the column of image i at revision rev; false when the sums
    // differ from the image's own.
    auto use = [&](size_t i, int rev) {
        cache.boxSumsAlongColumn(images[i].get(), rev, 2, 1, 1, 5, out.data());
        for (int c = 0; c < 5; c++)
            if (out[size_t(c)] != images[i]->boxSum(2, c, 1, 1))
                return false;
        return true;
    };
    struct Step
    {
        size_t image;
        int revision;
        int made; // copies made by then
        int held;
    };
    const Step steps[] = {
        {0, 1, 1, 1}, {0, 1, 1, 1},                 // the copy is kept
        {1, 1, 2, 2}, {2, 1, 3, 3}, {3, 1, 4, 4},   // up to the capacity
        {0, 1, 4, 4},                               // image 0 used again: 1 is now the oldest
        {4, 1, 5, 4},                               // image 4 takes the place of image 1
        {0, 1, 5, 4}, {1, 1, 6, 4},                 // 0 still held, 1 made again (2 goes)
        {1, 2, 7, 4},                               // a new revision: copies made anew
        {0, 2, 8, 4}, {1, 2, 8, 4},
    };
    for (const Step &s : steps) {
        QVERIFY(use(s.image, s.revision));
        QCOMPARE(cache.copiesMade(), s.made);
        QCOMPARE(cache.copiesHeld(), s.held);
    }
    // The pixels of an image read again into other memory are copied again.
    const QString file = dir.filePath("reread.tif");
    std::vector<quint16> pixels(30, 77);
    QVERIFY(TiffWriter().write(file, 6, 5, pixels.data()));
    images[0].reset(new TiffData);
    QVERIFY(images[0]->load(file));
    QVERIFY(use(0, 2));
    QCOMPARE(out[2], 77.0 * 9);
    // An image of another size after a new revision: the memory of the old
    // copies, which cannot hold it, is given back.
    images[1] = loadedImage(9, 9, 3);
    QVERIFY(images[1]);
    QVERIFY(use(1, 3));
    QCOMPARE(cache.copiesHeld(), 1);
    cache.clear();
    QCOMPARE(cache.copiesHeld(), 0);
    QVERIFY(use(1, 3));
}

QTEST_GUILESS_MAIN(TstTransposedImageCache)
#include "tst_transposedimagecache.moc"
