/*
 * Qt tests for how XafsSpectrum writes, recognises and reads spectrum files. The save tests write
 * a spectrum to a temporary folder, then check each tab-separated line against "%g" text and read
 * it back with load. The load tests feed raw bytes, plain two-column text or the 9809 form, and
 * check the kind told, the points read and the reason a reference is refused. Loading never fits,
 * so the normalised curves stay empty until refit is called. The helpers build a synthetic edge,
 * read a file as lines and compare numbers to six significant digits.
 */
#include <QtTest>
#include <QTemporaryDir>

#include <cmath>

#include "FileSizeLimit.h"
#include "XafsSpectrum.h"

// A smooth absorption edge at 7112 eV on a falling background, 1 eV steps.
static Spectrum edgeSpectrum()
{
    // 401 points from 6950 to 7350 eV; the arctan step rises from about 0 to 1 over a few eV
    // around 7112 (0.5 exactly there), scaled to a 1.2 jump.
    Spectrum s;
    for (int i = 0; i <= 400; i++) {
        const double e = 6950.0 + i;
        const double step = 0.5 + std::atan((e - 7112.0) / 2.0) / M_PI;
        // The background falls 2e-5 per eV, so 0.008 over the whole range; at 6950 eV y is about
        // 0.3 + 1.2 * 0.0039 = 0.3047.
        s.addPoint(e, 0.3 - 2e-5 * (e - 6950.0) + 1.2 * step);
    }
    return s;
}

static QStringList readLines(const QString &path)
{
    QFile f(path);
    // An unopenable file gives an empty list, which then fails the line-count checks instead of
    // crashing.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

static bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // A short write counts as failure, so a test never runs on a truncated file.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// The tolerance is 5e-6 of the value: 7112.5 may be off by 0.036, and 1234567 (written as
// 1.23457e+06, off by 3) may be off by 6.2; the 1e-300 terms let a written 0 match a value of 0.
static bool near6(double written, double value)
{
    // Six significant digits, as "%g" writes them.
    return std::abs(written - value) <= 5e-6 * std::max(std::abs(value), 1e-300) + 1e-300;
}

// Each private slot runs as one test; a slot with a _data twin runs once per row that twin adds.
class TstXafsSpectrumFiles : public QObject
{
    Q_OBJECT
private slots:
    void writtenThenReadBackByColumn_data();
    void writtenThenReadBackByColumn();
    void unfittedSpectrumWritesZeros();
    void saveReplacesAndFails();
    void kindOfFile_data();
    void kindOfFile();
    void loadDoesNotFit();
    void referenceRefused_data();
    void referenceRefused();
    void repeatedLineReadsAsTheMean();
};

void TstXafsSpectrumFiles::writtenThenReadBackByColumn_data()
{
    QTest::addColumn<bool>("subtractShift");
    QTest::newRow("x as read") << false;
    QTest::newRow("shift subtracted") << true;
}

void TstXafsSpectrumFiles::writtenThenReadBackByColumn()
{
    QFETCH(bool, subtractShift);
    // The third argument is the energy shift that save subtracts when asked, hence 3.5 below.
    const XafsSpectrum xs(edgeSpectrum(), true, 3.5);
    QVERIFY(xs.doubleNormalized.count() == xs.count());
    QTemporaryDir dir;
    const QString path = dir.filePath("fe.txt");
    QVERIFY(xs.save(path, subtractShift));

    const QStringList lines = readLines(path);
    // Two header lines come before one line per point.
    QCOMPARE(lines.size(), xs.count() + 2);
    QCOMPARE(lines.at(0), QString("###Korvelin::XafsSpectrum"));
    QCOMPARE(lines.at(1), QString("# x  double-normalized-pre-base y pre post"));
    const double shift = subtractShift ? 3.5 : 0.0;
    for (int i = 0; i < xs.count(); i++) {
        const QStringList cols = lines.at(i + 2).split('\t');
        QCOMPARE(cols.size(), 5);
        const double expected[5] = {xs.xAt(i) - shift, xs.doubleNormalized.yAt(i), xs.yAt(i),
                                    xs.preEdge.yAt(i), xs.postEdge.yAt(i)};
        for (int c = 0; c < 5; c++) {
            bool ok = false;
            const double v = cols.at(c).toDouble(&ok);
            QVERIFY(ok);
            QVERIFY2(near6(v, expected[c]),
                     qPrintable(QString("line %1 column %2: %3 for %4").arg(i + 3).arg(c).arg(cols.at(c)).arg(expected[c], 0, 'g', 12)));
            // Beyond nearness, the text must be exactly what "%g" prints, so precision or format
            // changes in save show up here.
            QCOMPARE(cols.at(c), QString::asprintf("%g", expected[c]));
        }
    }

    // Read back as a spectrum: x and the double-normalised curve.
    XafsSpectrum back;
    // The written file reads back as plain text, taking x and the second column, the
    // double-normalised curve, not the raw y.
    QVERIFY(back.load(path));
    QCOMPARE(back.plainText, 1);
    QCOMPARE(back.count(), xs.count());
    for (int i = 0; i < back.count(); i++) {
        QVERIFY(near6(back.xAt(i), xs.xAt(i) - shift));
        QVERIFY(near6(back.yAt(i), xs.doubleNormalized.yAt(i)));
    }
}

// Curves shorter than the raw series (here: never fitted) give 0.
void TstXafsSpectrumFiles::unfittedSpectrumWritesZeros()
{
    XafsSpectrum xs;
    xs.addPoint(7112.5, 1.5);
    // A large x checks that "%g" switches to exponent form.
    xs.addPoint(1234567.0, 0.0001234);
    xs.energyShift = 2;
    QTemporaryDir dir;
    const QString path = dir.filePath("raw.txt");
    QVERIFY(xs.save(path, true));
    const QStringList lines = readLines(path);
    QCOMPARE(lines.size(), 4);
    // Never fitted, the curves are shorter than the raw series, so their columns read 0; x is
    // 7112.5 minus the shift of 2.
    QCOMPARE(lines.at(2), QString("7110.5\t0\t1.5\t0\t0"));
    QCOMPARE(lines.at(3), QString("1.23457e+06\t0\t0.0001234\t0\t0"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The last line ends in a newline too.
    QVERIFY(f.readAll().endsWith("\t0\n"));
}

void TstXafsSpectrumFiles::saveReplacesAndFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.txt");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 5000 bytes, longer than the new content, so any tail left after the save would change
        // the size checked below.
        f.write(QByteArray(5000, 'z'));
    }
    XafsSpectrum xs;
    xs.addPoint(1, 2);
    QVERIFY(xs.save(path, false));
    QCOMPARE(readLines(path).size(), 3);
    // The size equals exactly the new text: the old file is replaced, not overwritten in place.
    QCOMPARE(QFileInfo(path).size(), qint64(QByteArray("###Korvelin::XafsSpectrum\n# x  double-normalized-pre-base y pre post\n1\t0\t2\t0\t0\n").size()));

    const QString bad = dir.filePath("no-such-folder/x.txt");
    QVERIFY(!xs.save(bad, false));
    // A failed save into a missing folder creates nothing.
    QVERIFY(!QFileInfo::exists(bad));

    // A disk that fills up while the file is written: false, and the file
    // already there stays whole, with no temporary file beside it.
    const QByteArray before = QByteArray("###Korvelin::XafsSpectrum\n# x  double-normalized-pre-base y pre post\n1\t0\t2\t0\t0\n");
    xs.addPoint(2, 3);
    {
        // The limit stands for the full disk; leaving the block ends it before the file is
        // checked.
        FileSizeLimit limit(16);
        QVERIFY(limit.active);
        QVERIFY(!xs.save(path, false));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // Only the old file remains, including hidden files in the listing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.txt"});
}

void TstXafsSpectrumFiles::kindOfFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("points");
    // The 9809 kind is told by "9809" at the start of the first line, after blanks or joined to a
    // word; on a later line, or as "980", it stays plain text.
    QTest::newRow("9809 after blanks") << QByteArray("   9809  BL  x\nOffset\n1 30 0 2 1\n") << false << 1;
    QTest::newRow("9809 joined to a word") << QByteArray("9809scan\nOffset\n1 30 0 2 1\n1 40 0 2 1\n") << false << 2;
    QTest::newRow("two columns") << QByteArray("# e mu\n1 2\n3 4\n") << true << 2;
    QTest::newRow("9809 on the second line") << QByteArray("# e mu\n9809 1\n") << true << 1;
    QTest::newRow("980 is too short") << QByteArray("980 1\n") << true << 1;
    // An empty file counts as plain text with no points.
    QTest::newRow("empty") << QByteArray() << true << 0;
}

void TstXafsSpectrumFiles::kindOfFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, plain);
    QFETCH(int, points);
    QTemporaryDir dir;
    const QString path = dir.filePath("f.dat");
    QVERIFY(writeFile(path, content));
    QCOMPARE(XafsSpectrum::isPlainText(path), plain);
    // Too few points for a reference, but the kind is told all the same.
    XafsSpectrum xs;
    // No row holds the four points a reference needs, so load fails yet still records the kind.
    QVERIFY(!xs.load(path));
    QCOMPARE(xs.plainText, plain ? 1 : 0);
    // Each reader returns true only when it read at least one point.
    QCOMPARE(plain ? xs.readText(path) : xs.read9809(path), points > 0);
    QCOMPARE(xs.count(), points);

    // is9809 reads from the start whatever the stream's position.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    // The stream is left at its end, so is9809 must seek back itself.
    in.readAll();
    QCOMPARE(XafsSpectrum::is9809(in), !plain);
}

void TstXafsSpectrumFiles::loadDoesNotFit()
{
    XafsSpectrum xs;
    QVERIFY(xs.load(KORVELIN_FIXTURES "/spectrum/fe_metal.9809"));
    QCOMPARE(xs.plainText, 0);
    QCOMPARE(xs.count(), 348);
    // Loading leaves e0 at 0 and the double-normalised curve empty; only refit fills them.
    QCOMPARE(xs.e0, 0.0);
    QCOMPARE(xs.doubleNormalized.count(), 0);
    xs.refit(true);
    // The fitted edge lies near the iron K edge the file holds.
    QVERIFY2(xs.e0 > 7105 && xs.e0 < 7125, qPrintable(QString::number(xs.e0)));

    QTemporaryDir dir;
    // A file that cannot be opened is taken as plain text.
    QVERIFY(XafsSpectrum::isPlainText(dir.filePath("missing")));
    XafsSpectrum missing;
    missing.addPoint(1, 1);
    // The failed load also drops the point added before it.
    QVERIFY(!missing.load(dir.filePath("missing")));
    QCOMPARE(missing.plainText, 1);
    QCOMPARE(missing.count(), 0);
}

void TstXafsSpectrumFiles::referenceRefused_data()
{
    // Spectra that gave NaN maps, or wrong ones, without a word when used as
    // a reference or standard.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why"); // empty: loads
    const QByteArray edge = "7000 0.1\n7050 0.12\n7100 0.5\n7150 1.0\n7200 1.02\n";
    QTest::newRow("ascending: loads") << edge << QString();
    QTest::newRow("four points: loads") << QByteArray("7000 0.1\n7100 0.2\n7200 0.9\n7300 1\n") << QString();
    QTest::newRow("reversed") << QByteArray("7200 1.02\n7150 1.0\n7100 0.5\n7050 0.12\n7000 0.1\n")
                              << "the energies do not ascend: point 2 at 7150 eV follows 7200 eV";
    QTest::newRow("unsorted") << QByteArray("7000 0.1\n7100 0.5\n7050 0.12\n7150 1.0\n7200 1.02\n")
                              << "the energies do not ascend: point 3 at 7050 eV follows 7100 eV";
    // Energies that do not fall are read: a measured file may repeat a line.
    QTest::newRow("a line repeated: loads") << QByteArray(edge).replace("7100 0.5\n", "7100 0.5\n7100 0.5\n")
                                            << QString();
    QTest::newRow("an energy repeated with another mu: loads")
        << QByteArray(edge).replace("7100 0.5\n", "7100 0.5\n7100 0.54\n") << QString();
    QTest::newRow("first and last energies repeated: loads")
        << QByteArray("7000 0.1\n7000 0.1\n7100 0.5\n7200 1\n7200 1.01\n") << QString();
    QTest::newRow("falling after a repeated energy")
        << QByteArray(edge).replace("7100 0.5\n", "7100 0.5\n7100 0.5\n7099.5 0.51\n")
        << "the energies do not ascend: point 5 at 7099.5 eV follows 7100 eV";
    QTest::newRow("all energies equal") << QByteArray("7000 0.1\n7000 0.2\n7000 0.3\n7000 0.4\n")
                                        << "the energies do not ascend: all 4 points are at 7000 eV";
    QTest::newRow("one point") << QByteArray("7000 0.1\n")
                               << "it holds 1 data points; at least 4 are needed to normalise it";
    QTest::newRow("three points") << QByteArray("7000 0.1\n7100 0.5\n7200 1\n")
                                  << "it holds 3 data points; at least 4 are needed to normalise it";
    QTest::newRow("a file on one line") << QByteArray("7000 0.1 7050 0.12 7100 0.5 7150 1.0 7200 1.02")
                                        << "it holds 1 data points; at least 4 are needed to normalise it";
    QTest::newRow("a NaN mu") << QByteArray(edge).replace("7100 0.5", "7100 nan")
                              << "1 data lines hold a value that is no finite number, the first at line 3";
    QTest::newRow("infinite energies") << QByteArray(edge).replace("7150", "inf").replace("7200", "-inf")
                                       << "2 data lines hold a value that is no finite number, the first at line 4";
    QTest::newRow("empty") << QByteArray() << "it holds no data points";
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe\n\x7f\x80 \x00", 11) << "it holds no data points";
    // In this 9809 file the energies fall as the angles rise (7172.7793 eV at 16.0, 7129.3957 eV
    // at 16.1), so ascending angles are refused.
    QTest::newRow("9809 with ascending angles")
        << QByteArray("9809 scan\nOffset\n1 16.0 0 2 1\n2 16.1 0 3 1\n3 16.2 0 4 1\n4 16.3 0 5 1\n")
        << "the energies do not ascend: point 2 at 7129.3957 eV follows 7172.7793 eV";
}

void TstXafsSpectrumFiles::referenceRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath("ref.dat");
    QVERIFY(writeFile(path, content));
    XafsSpectrum s;
    // A point set beforehand shows that a refused load empties the spectrum.
    s.addPoint(1, 1);
    // On success the reason is left untouched.
    QString reason = "not set";
    QCOMPARE(s.load(path, &reason), why.isEmpty());
    if (why.isEmpty()) {
        QCOMPARE(reason, QString("not set"));
        // Each data line ends in a newline, so the newline count equals the points; repeated lines
        // are kept, not merged.
        QCOMPARE(s.count(), content.count('\n'));
        return;
    }
    QCOMPARE(reason, why);
    QVERIFY(s.isEmpty());
}

void TstXafsSpectrumFiles::repeatedLineReadsAsTheMean()
{
    // A reference whose data repeat the energy 7050 eV (mu 0.12 and 0.14)
    // loads and normalises: at 7050 eV it reads the mean of the two points,
    // beside it the line to the neighbour, and no curve holds a value that
    // is no number (straight lines: three points on each side are too few
    // for the Victoreen form).
    XafsSpectrum s;
    QString why;
    QVERIFY2(s.load(KORVELIN_FIXTURES "/analysis/edge-repeated-line_mu.dat", &why), qPrintable(why));
    QCOMPARE(s.count(), 6);
    s.refit(false);
    // The two points at 7050 eV, 0.12 and 0.14, read as their mean 0.13.
    QCOMPARE(s.interpolate(7050), 0.13);
    QVERIFY(std::isfinite(s.edgeJump) && s.edgeJump != 0);
    const Spectrum &d = s.doubleNormalized;
    QCOMPARE(d.count(), 6);
    for (int i = 0; i < d.count(); ++i)
        QVERIFY2(std::isfinite(d.yAt(i)), qPrintable(QString::number(i)));
    // The repeated energy stays as two points, the lower value first.
    QCOMPARE(d.xAt(1), d.xAt(2));
    QVERIFY(d.yAt(1) < d.yAt(2));
    const double mean = (d.yAt(1) + d.yAt(2)) / 2;
    QCOMPARE(s.doubleNormalizedPreBase(7050), mean);
    const double at[] = {7025, 7050, 7100};
    double read[3];
    s.doubleNormalizedPreBase(at, 3, read);
    QCOMPARE(read[1], mean);
    // Left of 7050 eV the line runs to the first of the pair, which is why 7025 reads the mean of
    // points 0 and 1.
    QCOMPARE(read[0], (d.yAt(0) + d.yAt(1)) / 2);
    // Right of it the line starts from the second of the pair.
    QCOMPARE(read[2], (d.yAt(2) + d.yAt(3)) / 2);
}

// No application object is created; the slots run in their declared order.
QTEST_APPLESS_MAIN(TstXafsSpectrumFiles)
#include "tst_xafsspectrumfiles.moc"
