#include <QtTest>

#include "AreaIterator.h"

// Walk of one iterator written as text: "x,y" per block, blocks separated by
// " " within a row and by " | " where next() reported a new row. The final
// call (returning false) must report a new row too; it is checked separately.
static QString walkText(AreaIterator &it, int limit = 1000)
{
    QStringList parts;
    QString row;
    for (int n = 0; n < limit; ++n) {
        if (!row.isEmpty())
            row += ' ';
        row += QString("%1,%2").arg(it.curX).arg(it.curY);
        bool newRow = true;
        const bool more = it.next(newRow);
        if (!more) {
            if (!newRow)
                return "final call without newRow";
            parts << row;
            return parts.join(" | ");
        }
        if (newRow) {
            parts << row;
            row.clear();
        }
    }
    return "walk does not end";
}

class TstAreaIterator : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void walk_data();
    void walk();
    void fillBlockClipsAtCorner();
    void fillBlockNegativeHalfWritesNothing();
    void rowPercent_data();
    void rowPercent();
};

void TstAreaIterator::defaults()
{
    AreaIterator it;
    QCOMPARE(it.mapWidth, 0);
    QCOMPARE(it.stepX, 1);
    QCOMPARE(it.stepY, 1);
    it.init(10, 10, 2, 3, QRectF(1, 1, 5, 5), -1, -1);
    it.clear();
    QCOMPARE(it.mapWidth, 0);
    QCOMPARE(it.halfW, 0);
    QCOMPARE(it.x1, 0);
    QCOMPARE(it.stepX, 1);
    QCOMPARE(it.stepY, 1);
    QCOMPARE(it.curY, 0);
}

void TstAreaIterator::walk_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("halfW");
    QTest::addColumn<int>("halfH");
    QTest::addColumn<int>("stepX");
    QTest::addColumn<int>("stepY");
    QTest::addColumn<QString>("centres");

    QTest::newRow("pixels 4x3") << QRectF(0, 0, 4, 3) << 0 << 0 << -1 << -1
        << "0,0 1,0 2,0 3,0 | 0,1 1,1 2,1 3,1 | 0,2 1,2 2,2 3,2";
    QTest::newRow("3x3 blocks tile 9x9") << QRectF(0, 0, 9, 9) << 1 << 1 << -1 << -1
        << "1,1 4,1 7,1 | 1,4 4,4 7,4 | 1,7 4,7 7,7";
    QTest::newRow("narrower than half width") << QRectF(3, 0, 1, 3) << 2 << 0 << -1 << -1
        << "5,0 | 5,1 | 5,2";
    QTest::newRow("zero-sized") << QRectF(4, 6, 0, 0) << 1 << 2 << -1 << -1 << "5,8";
    QTest::newRow("negative width, fractions") << QRectF(10.7, 5.2, -4.0, 3.9) << 0 << 1 << -1 << -1
        << "6,6 7,6 8,6 9,6";
    QTest::newRow("negative height") << QRectF(0, 4, 2, -4) << 0 << 0 << -1 << -1
        << "0,0 1,0 | 0,1 1,1 | 0,2 1,2 | 0,3 1,3";
    QTest::newRow("-0.5 truncates to 0") << QRectF(-0.5, -0.5, 2.0, 1.0) << 0 << 0 << -1 << -1
        << "0,0";
    QTest::newRow("last block overhangs") << QRectF(0, 0, 5, 2) << 1 << 0 << -1 << -1
        << "1,0 4,0 | 1,1 4,1";
    QTest::newRow("explicit steps") << QRectF(0, 0, 6, 4) << 0 << 0 << 2 << 3
        << "0,0 2,0 4,0 | 0,3 2,3 4,3";
    // A negative half width walks like its absolute value instead of stepping
    // backwards for ever.
    QTest::newRow("negative half widths") << QRectF(0, 0, 9, 9) << -1 << -1 << -1 << -1
        << "1,1 4,1 7,1 | 1,4 4,4 7,4 | 1,7 4,7 7,7";
    // A step of 0 is a single block in that direction, never an endless walk.
    QTest::newRow("zero steps") << QRectF(0, 0, 5, 5) << 0 << 0 << 0 << 0 << "0,0";
    QTest::newRow("zero x step") << QRectF(0, 0, 5, 3) << 0 << 0 << 0 << 1 << "0,0 | 0,1 | 0,2";
    QTest::newRow("hanging over the map") << QRectF(-3, 8, 6, 5) << 1 << 1 << -1 << -1
        << "-2,9 1,9 | -2,12 1,12";
}

void TstAreaIterator::walk()
{
    QFETCH(QRectF, rect);
    QFETCH(int, halfW);
    QFETCH(int, halfH);
    QFETCH(int, stepX);
    QFETCH(int, stepY);
    QFETCH(QString, centres);

    AreaIterator it;
    it.init(10, 10, halfW, halfH, rect, stepX, stepY);
    QVERIFY(it.x0 <= it.x1 && it.y0 <= it.y1);
    QCOMPARE(walkText(it), centres);
    QVERIFY(it.curY >= it.y1);

    // The block counts agree with the walk.
    const QStringList rows = centres.split(" | ");
    QCOMPARE(it.rowCount(), rows.size());
    QCOMPARE(it.blocksPerRow(), rows.first().split(' ').size());
    QCOMPARE(it.blockCount(), centres.split(QRegularExpression("[ |]+")).size());

    // restart repeats exactly the same walk, and so does a copy.
    it.restart();
    AreaIterator copy = it;
    QCOMPARE(walkText(it), centres);
    QCOMPARE(walkText(copy), centres);
}

void TstAreaIterator::fillBlockClipsAtCorner()
{
    AreaIterator it;
    it.init(4, 4, 2, 2, QRectF(-2, -2, 1, 1), -1, -1);
    QCOMPARE(it.curX, 0);
    QCOMPARE(it.curY, 0);
    // Guard cells around the 4 x 4 map catch any write outside it.
    QVector<double> buf(4 + 16 + 4, -1.0);
    it.fillBlock(buf.data() + 4, 7.0);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(buf[i], -1.0);
        QCOMPARE(buf[20 + i], -1.0);
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(buf[4 + x + 4 * y], (x <= 2 && y <= 2) ? 7.0 : -1.0);

    // A block wholly outside the map writes nothing.
    it.init(4, 4, 1, 1, QRectF(10, -10, 1, 1), -1, -1);
    QVector<double> map(16, 0.0);
    it.fillBlock(map.data(), 5.0);
    QCOMPARE(map, QVector<double>(16, 0.0));
}

void TstAreaIterator::fillBlockNegativeHalfWritesNothing()
{
    AreaIterator it;
    it.init(3, 3, 0, 0, QRectF(0, 0, 3, 3), -1, -1);
    it.curX = it.curY = 1;
    it.halfW = -1;
    QVector<double> map(9, 0.0);
    it.fillBlock(map.data(), 5.0);
    QCOMPARE(map, QVector<double>(9, 0.0));
}

void TstAreaIterator::rowPercent_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("half");
    QTest::addColumn<QString>("percents");
    // The percent at the first block of every row.
    QTest::newRow("four rows of one pixel") << QRectF(0, 0, 2, 4) << 0 << "0 25 50 75";
    QTest::newRow("blocks of three from y 10") << QRectF(0, 10, 3, 9) << 1 << "11.1111 44.4444 77.7778";
    // One row of one pixel: no height to measure against.
    QTest::newRow("one row") << QRectF(0, 5, 4, 0) << 0 << "100";
    // The first block of a short rectangle lies below its bottom bound.
    QTest::newRow("block taller than the area") << QRectF(0, 0, 4, 2) << 3 << "100";
}

void TstAreaIterator::rowPercent()
{
    QFETCH(QRectF, rect);
    QFETCH(int, half);
    QFETCH(QString, percents);
    AreaIterator it;
    it.init(20, 20, half, half, rect, -1, -1);
    QStringList seen{QString::number(it.rowPercent(), 'g', 6)};
    bool newRow = false;
    while (it.next(newRow)) {
        if (newRow)
            seen << QString::number(it.rowPercent(), 'g', 6);
    }
    QCOMPARE(seen.join(' '), percents);
    QCOMPARE(it.rowPercent(), 100.0); // after the walk
}

QTEST_APPLESS_MAIN(TstAreaIterator)
#include "tst_areaiterator.moc"
