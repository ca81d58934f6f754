// The synthetic image series used by the main-window tests and the
// benchmarks: written with TiffWriter, read back with TiffData, energies from
// the names through EOFSetup, and the edge shift it was built with recovered
// from pixel spectra normalised as XafsSpectrum.
#include <QtTest>
#include <QTemporaryDir>

#include "EOFSetup.h"
#include "SyntheticSeries.h"
#include "TiffData.h"
#include "XafsSpectrum.h"

#include <cmath>

namespace {

// Loads the files in order, each with its energy from its name as the
// series selector gives it.
QVector<TiffData *> loadSeries(EOFSetup &eof, const QStringList &files)
{
    QVector<TiffData *> images;
    for (int i = 0; i < files.size(); i++) {
        auto *image = new TiffData;
        if (!image->load(files[i])) {
            delete image;
            deleteTiffDataList(images);
            return images;
        }
        image->energy = eof.energyOfFile(image->fileName, i);
        images << image;
    }
    return images;
}

// ln(S0 / S1) of the one-pixel box at (x, y), as the cursor spectrum is built.
Spectrum pixelSpectrum(const QVector<TiffData *> &i1, const QVector<TiffData *> &i0, int x, int y)
{
    Spectrum s;
    for (const TiffData *image : i1)
        s.addPoint(image->energy, std::log(interpolateBoxSum(i0, image->energy, x, y, 0, 0) / image->boxSum(x, y, 0, 0)));
    return s;
}

} // namespace

class TestSyntheticSeries : public QObject
{
    Q_OBJECT

private slots:
    // One energy window for all: building its file dialog is slow.
    void initTestCase() { eof = new EOFSetup; }
    void cleanupTestCase() { delete eof; }
    void writesImagesThatFollowTheModel();
    void namesSortAndCarryTheirEnergies_data();
    void namesSortAndCarryTheirEnergies();
    void edgeMovesAcrossTheImage();
    void corruptFileIsRejectedByTheLoader();
    void refusesWhatCannotBeWritten();

private:
    EOFSetup *eof = nullptr;
};

void TestSyntheticSeries::writesImagesThatFollowTheModel()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.energies = SyntheticSeries::evenEnergies(7050, 7250, 11);
    const SyntheticSeries::Series s = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(s.ok, qPrintable(s.error));
    QCOMPARE(s.i1Files.size(), 11);
    QCOMPARE(s.i0Files.size(), 11);
    QVERIFY(s.corruptFiles.isEmpty());

    QVector<TiffData *> i1 = loadSeries(*eof, s.i1Files);
    QVector<TiffData *> i0 = loadSeries(*eof, s.i0Files);
    QCOMPARE(i1.size(), 11);
    QCOMPARE(i0.size(), 11);
    const int w = o.width;
    const int h = o.height;
    for (int i = 0; i < 11; i++) {
        QCOMPARE(int(i1[i]->width), w);
        QCOMPARE(int(i1[i]->height), h);
        QCOMPARE(int(i0[i]->width), w);
        QCOMPARE(int(i0[i]->height), h);
        QCOMPARE(i1[i]->pixelType, int(TiffData::Tiff16));
        // The corners and the middle, not swapped or mirrored on the way.
        const QVector<QPoint> spots = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}, {3, 8}};
        for (const QPoint &p : spots) {
            const double e = s.energies[i];
            QVERIFY(qAbs(i0[i]->pixelAt(p.x(), p.y()) - s.model.i0(p.x(), p.y(), e)) <= 0.5);
            QVERIFY(qAbs(i1[i]->pixelAt(p.x(), p.y()) - s.model.i1(p.x(), p.y(), e)) <= 0.5);
        }
    }

    // The formulas themselves, as written out: the beam between 20000 and
    // 40000 counts (times the slow energy slope), brightest in the middle.
    const double middle = i0[0]->pixelAt(w / 2, h / 2);
    QVERIFY(i0[0]->minValue >= 20000 * 1.0 && i0[0]->maxValue <= 40000 * 1.02);
    QCOMPARE(i0[0]->minValue, i0[0]->pixelAt(0, 0));
    QVERIFY(middle > 38000);
    QVERIFY(i0[10]->pixelAt(w / 2, h / 2) < middle);
    // Below the edge (7050 eV) only the background absorbs: ln(I0/I1) = 0.2
    // everywhere to a few counts, whatever the thickness.
    for (const QPoint &p : {QPoint(0, 0), QPoint(w - 1, h - 1)}) {
        const double a = std::log(i0[0]->pixelAt(p.x(), p.y()) / i1[0]->pixelAt(p.x(), p.y()));
        QVERIFY2(qAbs(a - 0.2) < 0.01, qPrintable(QString::number(a)));
    }
    // Above the edge (7250 eV) the thick bottom row absorbs about one jump
    // more than the thin top row.
    const double top = std::log(i0[10]->pixelAt(5, 0) / i1[10]->pixelAt(5, 0));
    const double bottom = std::log(i0[10]->pixelAt(5, h - 1) / i1[10]->pixelAt(5, h - 1));
    QVERIFY2(bottom - top > 0.7 && bottom - top < 1.3, qPrintable(QString::number(bottom - top)));
    // On the rising edge (7130 eV) the left column, whose edge is 4 eV lower,
    // absorbs more than the right one.
    QCOMPARE(s.energies[4], 7130.0);
    QVERIFY(i1[4]->pixelAt(0, 6) < i1[4]->pixelAt(w - 1, 6) * 0.9);

    deleteTiffDataList(i1);
    deleteTiffDataList(i0);
}

void TestSyntheticSeries::namesSortAndCarryTheirEnergies_data()
{
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<QVector<double>>("expected");
    QTest::newRow("even steps") << SyntheticSeries::evenEnergies(7050, 7250, 5)
                                << QVector<double>{7050, 7100, 7150, 7200, 7250};
    QTest::newRow("fractions, rounded to the names' 0.0001 eV")
        << QVector<double>{7099.5, 7111.12345, 7111.99996, 7112.0001}
        << QVector<double>{7099.5, 7111.1235, 7112.0, 7112.0001};
    QTest::newRow("one image") << QVector<double>{8979.25} << QVector<double>{8979.25};
}

void TestSyntheticSeries::namesSortAndCarryTheirEnergies()
{
    QFETCH(QVector<double>, energies);
    QFETCH(QVector<double>, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 3;
    o.height = 2;
    o.energies = energies;
    const SyntheticSeries::Series s = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(s.ok, qPrintable(s.error));
    QCOMPARE(s.energies, expected);

    // A directory listing by name gives each series in index order.
    QStringList i1Names;
    QStringList i0Names;
    for (int i = 0; i < s.i1Files.size(); i++) {
        i1Names << QFileInfo(s.i1Files[i]).fileName();
        i0Names << QFileInfo(s.i0Files[i]).fileName();
    }
    QCOMPARE(QDir(dir.path()).entryList({"I1_*.tif"}, QDir::Files, QDir::Name), i1Names);
    QCOMPARE(QDir(dir.path()).entryList({"I0_*.tif"}, QDir::Files, QDir::Name), i0Names);

    // The default name pattern gives exactly those energies from the full
    // paths; an index that went into the energy would show here.
    for (int i = 0; i < s.i1Files.size(); i++) {
        QCOMPARE(eof->energyOfFile(s.i1Files[i], i), expected[i]);
        QCOMPARE(eof->energyOfFile(s.i0Files[i], i), expected[i]);
    }
}

// The half-height energies of the spectra at the left and right end of a row
// (the thin top one and the thick bottom one)
// lie the designed 4 eV apart. The energies step by 2 eV, so the right
// pixel's samples of the absorption curve are the left pixel's, two steps
// later: the two crossings differ from 4 eV only by the rounding of the counts
// (0.5 count in >= 4000 changes ln by < 2e-4, against an edge slope of more
// than 0.02 per eV: < 0.01 eV) and by the ends of the range, where the left
// pixel sees 4 eV more pre-edge and the right 4 eV less post-edge; neither
// holds the extrema that set the half height, so 0.05 eV is ample. E0 comes
// from background fits whose windows follow the half height; the Victoreen
// form is not quite shift-invariant, but over 4 eV at 7 keV that moves E0 by
// a few meV: 0.05 eV holds there too.
void TestSyntheticSeries::edgeMovesAcrossTheImage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.energies = SyntheticSeries::evenEnergies(7050, 7250, 101);
    const SyntheticSeries::Series s = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(s.ok, qPrintable(s.error));
    QVector<TiffData *> i1 = loadSeries(*eof, s.i1Files);
    QVector<TiffData *> i0 = loadSeries(*eof, s.i0Files);
    QCOMPARE(i1.size(), 101);
    QCOMPARE(i0.size(), 101);
    QVector<XafsSpectrum> left;
    QVector<XafsSpectrum> right;
    const QVector<int> rows = {0, o.height - 1};
    for (int row : rows) {
        left << XafsSpectrum(pixelSpectrum(i1, i0, 0, row));
        right << XafsSpectrum(pixelSpectrum(i1, i0, o.width - 1, row));
    }
    deleteTiffDataList(i1);
    deleteTiffDataList(i0);

    for (int k = 0; k < rows.size(); k++) {
        QCOMPARE(left[k].count(), 101);
        const double hLeft = left[k].halfHeightEnergy();
        const double hRight = right[k].halfHeightEnergy();
        const QString text = QStringLiteral("row %1: half heights %2 and %3, E0 %4 and %5, jump %6")
                                 .arg(rows[k])
                                 .arg(hLeft, 0, 'f', 4)
                                 .arg(hRight, 0, 'f', 4)
                                 .arg(left[k].e0, 0, 'f', 4)
                                 .arg(right[k].e0, 0, 'f', 4)
                                 .arg(left[k].edgeJump, 0, 'f', 4);
        // The steep part of the Fe K edge.
        QVERIFY2(hLeft > 7112 && hLeft < 7125, qPrintable(text));
        QVERIFY2(qAbs(hRight - hLeft - o.maxShift) < 0.05, qPrintable(text));
        QVERIFY2(qAbs(right[k].e0 - left[k].e0 - o.maxShift) < 0.05, qPrintable(text));
        // The thickness sets the jump: about t times 1 (0.5 on top, 1.5 at
        // the bottom).
        QVERIFY2(qAbs(left[k].edgeJump / s.model.thicknessAt(rows[k]) - 1) < 0.15, qPrintable(text));
    }
}

void TestSyntheticSeries::corruptFileIsRejectedByTheLoader()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.energies = SyntheticSeries::evenEnergies(7100, 7120, 5);
    o.corruptIndex = 2;
    o.corruptSeries = SyntheticSeries::BothSeries;
    const SyntheticSeries::Series s = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(s.ok, qPrintable(s.error));
    QCOMPARE(s.corruptFiles, QStringList({s.i1Files[2], s.i0Files[2]}));
    const qint64 whole = QFileInfo(s.i1Files[1]).size();
    for (const QString &f : s.corruptFiles)
        QCOMPARE(QFileInfo(f).size(), whole / 2);
    for (int i = 0; i < 5; i++) {
        TiffData a;
        TiffData b;
        QCOMPARE(a.load(s.i1Files[i]), i != 2);
        QCOMPARE(b.load(s.i0Files[i]), i != 2);
    }

    // Cut inside the pixel rows, behind the header.
    QTemporaryDir dir2;
    o.corruptSeries = SyntheticSeries::I0Series;
    o.corruptBytes = 20;
    const SyntheticSeries::Series s2 = SyntheticSeries::write(dir2.path(), o);
    QVERIFY2(s2.ok, qPrintable(s2.error));
    QCOMPARE(s2.corruptFiles, QStringList(s2.i0Files[2]));
    QCOMPARE(QFileInfo(s2.i0Files[2]).size(), qint64(20));
    TiffData c;
    QVERIFY(!c.load(s2.i0Files[2]));
    TiffData d;
    QVERIFY(d.load(s2.i1Files[2]));
}

void TestSyntheticSeries::refusesWhatCannotBeWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 2;
    o.height = 2;

    o.energies = {7050, 10000};
    SyntheticSeries::Series s = SyntheticSeries::write(dir.path(), o);
    QVERIFY(!s.ok);
    QVERIFY2(s.error.contains("outside"), qPrintable(s.error));

    o.energies = {7050};
    s = SyntheticSeries::write(dir.path() + "/run_2021_0908", o);
    QVERIFY(!s.ok);
    QVERIFY2(s.error.contains("pattern"), qPrintable(s.error));

    o.muFile = dir.path() + "/missing.dat";
    s = SyntheticSeries::write(dir.path(), o);
    QVERIFY(!s.ok);
    QVERIFY2(s.error.contains("missing.dat"), qPrintable(s.error));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(TestSyntheticSeries)
#include "tst_syntheticseries.moc"
