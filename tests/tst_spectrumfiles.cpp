/*
 * Tests of Spectrum's two file readers, read9809 and readText, on small files written into a
 * temporary directory and on fixtures. read9809 turns the angle of each data line into an energy
 * as x, checked against bragg, and takes a y from further columns; readText takes two numeric
 * columns. Each case starts from a Spectrum holding an earlier point and checks that reading
 * replaces it, that false comes back when no point is read, and, for failed 9809 reads and missing
 * files, that the extrema are back at the sentinels. samePoints compares with tolerances and names
 * the first mismatch. No application object is made.
 */
#include <QtTest>
#include <QTemporaryDir>

#include <cmath>

#include "Spectrum.h"

using Points = QVector<QPointF>;
// Registers Points so data-driven rows can carry an expected point list as a column.
Q_DECLARE_METATYPE(Points)

static const double hc = 12398.424360387684;

// Energy by Bragg's law: hc divided by 2 d sin θ, with θ in degrees turned to radians; at 30
// degrees the sine is 0.5, so the energy is hc / d, as read9809Fixture checks with d 3.1.
static double bragg(double thetaDeg, double d)
{
    return hc / (2.0 * d * std::sin(thetaDeg * 3.1415926535 / 180.0));
}

// Returns an empty path when the file cannot be opened for writing; the file is closed when f
// leaves scope, before the caller reads it.
static QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(content);
    return path;
}

// x is compared relative to its size, and at least 1e-9 absolute; y absolutely within 1e-12. On a
// mismatch why names the count, or the first differing point in 15 digits.
static bool samePoints(const Spectrum &s, const Points &expected, QString &why)
{
    if (s.count() != expected.size()) {
        why = QString("count %1, expected %2").arg(s.count()).arg(expected.size());
        return false;
    }
    for (int i = 0; i < s.count(); i++) {
        const QPointF &e = expected.at(i);
        if (std::abs(s.xAt(i) - e.x()) > 1e-9 * std::max(1.0, std::abs(e.x())) || std::abs(s.yAt(i) - e.y()) > 1e-12) {
            why = QString("point %1 is (%2, %3), expected (%4, %5)")
                      .arg(i).arg(s.xAt(i), 0, 'g', 15).arg(s.yAt(i), 0, 'g', 15).arg(e.x(), 0, 'g', 15).arg(e.y(), 0, 'g', 15);
            return false;
        }
    }
    return true;
}

class TstSpectrumFiles : public QObject
{
    Q_OBJECT
private slots:
    void read9809Fixture();
    void read9809_data();
    void read9809();
    void readText_data();
    void readText();
    void unreadableFileClearsSeries();
    void realScanBothFormats();
};

// Spacing from "D=" before "Offset" only; short lines and a zero angle left out.
void TstSpectrumFiles::read9809Fixture()
{
    Spectrum s;
    QVERIFY(s.read9809(KORVELIN_FIXTURES "/spectrum/d-spacing.9809"));
    QString why;
    const Points expected{{bragg(30, 3.1), std::log(2.0)}, {bragg(20, 3.1), std::log(4.0)}, {bragg(25, 3.1), 1.0}};
    QVERIFY2(samePoints(s, expected, why), qPrintable(why));
    QVERIFY(std::abs(s.xAt(0) - hc / 3.1) < 1e-6);
    // The smallest angle, 20 degrees, gives the highest energy, so it holds the largest x.
    QCOMPARE(s.minPoint.y, std::log(2.0));
    QCOMPARE(s.maxPoint.x, bragg(20, 3.1));
}

void TstSpectrumFiles::read9809_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Points>("points");
    // A marker line with 9809 and an Offset line make the header; data lines follow.
    const QByteArray head = "9809 scan\nOffset 0 0 0 0\n";
    // Without a usable "D=" the spacing 3.13553 is used.
    QTest::newRow("theta 30, default spacing")
        << QByteArray(head + "1 30 0 2 1\n") << true << Points{{bragg(30, 3.13553), std::log(2.0)}};
    QTest::newRow("marker after blanks, more words")
        << QByteArray("   9809  BL-9A  sample\nOffset\n1 30 0 2 1\n") << true << Points{{bragg(30, 3.13553), std::log(2.0)}};
    // A line of four items is skipped, not read as a point.
    QTest::newRow("4 items skipped, 5 read")
        << QByteArray(head + "1 30 0 2\n1 30 0 2 1\n") << true << Points{{bragg(30, 3.13553), std::log(2.0)}};
    // With -2 where 2 stood, y becomes 1.0 instead of a logarithm.
    QTest::newRow("negative product gives 1")
        << QByteArray(head + "1 30 0 -2 1\n") << true << Points{{bragg(30, 3.13553), 1.0}};
    QTest::newRow("D= on the Offset line")
        << QByteArray("9809\nOffset D= 3.0\n1 30 0 2 1\n") << true << Points{{bragg(30, 3.0), std::log(2.0)}};
    // A "D=" value that is not a number, or is negative, leaves the default spacing.
    QTest::newRow("D= junk keeps the spacing")
        << QByteArray("9809\nD= abc\nOffset\n1 30 0 2 1\n") << true << Points{{bragg(30, 3.13553), std::log(2.0)}};
    QTest::newRow("D= negative keeps the spacing")
        << QByteArray("9809\nD= -3\nOffset\n1 30 0 2 1\n") << true << Points{{bragg(30, 3.13553), std::log(2.0)}};
    QTest::newRow("junk angle is no point")
        << QByteArray(head + "1 abc 0 2 1\n1 30 0 2 1\n") << true << Points{{bragg(30, 3.13553), std::log(2.0)}};
    // The header end must read "Offset" in that case; without it the read fails with no points.
    QTest::newRow("lower-case offset is no header end")
        << QByteArray("9809\noffset\n1 30 0 2 1\n") << false << Points{};
    QTest::newRow("no Offset line") << QByteArray("9809\n1 30 0 2 1\n") << false << Points{};
    QTest::newRow("only short lines") << QByteArray(head + "1 30 0 2\n\n") << false << Points{};
    QTest::newRow("empty file") << QByteArray() << false << Points{};
}

void TstSpectrumFiles::read9809()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(Points, points);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "scan.9809", content);
    Spectrum s;
    s.addPoint(-5, -5); // earlier content must go
    QCOMPARE(s.read9809(path), ok);
    QString why;
    QVERIFY2(samePoints(s, points, why), qPrintable(why));
    // A failed read leaves no point, so the extrema must be back at the sentinels.
    if (points.isEmpty()) {
        QCOMPARE(s.minPoint.x, Spectrum::ExtremumSentinel);
        QCOMPARE(s.maxPoint.y, -Spectrum::ExtremumSentinel);
    }
}

void TstSpectrumFiles::readText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Points>("points");
    // Lines starting with # are skipped even when numbers follow, and so are lines whose first two
    // items are not both numbers, or that hold one item.
    QTest::newRow("comments skipped")
        << QByteArray("# energy mu\n1 2\n#x 3 4\n# 5 6\n3 4.5\n") << true << Points{{1, 2}, {3, 4.5}};
    QTest::newRow("column heading skipped")
        << QByteArray("Energy mu\n7100 0.5\n7110 1.5\n") << true << Points{{7100, 0.5}, {7110, 1.5}};
    QTest::newRow("half a heading skipped") << QByteArray("x 2\n1 y\n4 5\n") << true << Points{{4, 5}};
    QTest::newRow("one item skipped") << QByteArray("5\n6 7\n") << true << Points{{6, 7}};
    // Items may be split by tabs or runs of blanks, CRLF endings and exponents are read, and
    // columns past the second are ignored.
    QTest::newRow("extra columns, tabs, CRLF")
        << QByteArray("1e3\t-2.5\t9\r\n  2e3   3  \r\n") << true << Points{{1000, -2.5}, {2000, 3}};
    // A NaN or infinite value drops its line.
    QTest::newRow("nan is no point") << QByteArray("nan 1\n1 inf\n2 3\n") << true << Points{{2, 3}};
    // A file with no data line reads false.
    QTest::newRow("only a heading") << QByteArray("Energy mu\n") << false << Points{};
    QTest::newRow("empty file") << QByteArray() << false << Points{};
}

void TstSpectrumFiles::readText()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(Points, points);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "spectrum.txt", content);
    Spectrum s;
    s.addPoint(-5, -5);
    QCOMPARE(s.readText(path), ok);
    QString why;
    QVERIFY2(samePoints(s, points, why), qPrintable(why));
}

void TstSpectrumFiles::unreadableFileClearsSeries()
{
    QTemporaryDir dir;
    Spectrum s;
    s.addPoint(1, 2);
    // A file that cannot be opened fails either reader and empties the series, earlier point
    // included; a directory fails the same way.
    QVERIFY(!s.read9809(dir.filePath("missing.9809")));
    QCOMPARE(s.count(), 0);
    QCOMPARE(s.minPoint.x, Spectrum::ExtremumSentinel);
    s.addPoint(1, 2);
    QVERIFY(!s.readText(dir.filePath("missing.txt")));
    QCOMPARE(s.count(), 0);
    QCOMPARE(s.maxPoint.x, -Spectrum::ExtremumSentinel);
    QVERIFY(!s.readText(dir.path())); // a directory
    QCOMPARE(s.count(), 0);
}

// A measured Fe foil scan as a "9809" file (angles computed from the
// energies) and as published two-column text: both give the same spectrum.
void TstSpectrumFiles::realScanBothFormats()
{
    Spectrum scan;
    Spectrum text;
    QVERIFY(scan.read9809(KORVELIN_FIXTURES "/spectrum/fe_metal.9809"));
    QVERIFY(text.readText(KORVELIN_FIXTURES "/spectrum/fe_metal_mu.dat"));
    QCOMPARE(scan.count(), 348);
    QCOMPARE(text.count(), 348);
    // x within 1e-4, since the scan's energies come back from angles; y within 1e-7.
    for (int i = 0; i < 348; i++) {
        QVERIFY2(std::abs(scan.xAt(i) - text.xAt(i)) < 1e-4, qPrintable(QString::number(i)));
        QVERIFY2(std::abs(scan.yAt(i) - text.yAt(i)) < 1e-7, qPrintable(QString::number(i)));
    }
    // The text gives 6962 exactly; the scan only within 1e-4.
    QCOMPARE(text.minPoint.x, 6962.0);
    QVERIFY(std::abs(scan.minPoint.x - 6962.0) < 1e-4);
    // The half-height energy sits on the Fe K edge.
    const double h = text.crossX(0.5, Spectrum::Rising);
    QVERIFY2(h > 7105 && h < 7125, qPrintable(QString::number(h)));
}

QTEST_APPLESS_MAIN(TstSpectrumFiles)
#include "tst_spectrumfiles.moc"
