// The end of an image series load in the main window, from the window and
// from batch statements: the size of a series (the size most of its images
// share), files that could not be read, energies that do not ascend, and
// the curves of a series that is cleared.
#include <QtTest>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "BatchCtrl.h"
#include "BatchRun.h"
#include "Body.h"
#include "CrossSView.h"
#include "EOFSetup.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LoadSeries.h"
#include "MessageCapture.h"
#include "MouseEvents.h"
#include "NoticeCheck.h"
#include "SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "Tavrix.h"
#include "TiffData.h"
#include "TiffWriter.h"
#include "ui_EngOfFilesSetup.h"
#include "ui_SelectDataFiles.h"

namespace {

bool runBatch(Body &b, const QString &text)
{
    return batchrun::run(b, text);
}

QString logOf(Body &b)
{
    return batchrun::log(b);
}

using batchrun::errLines;

// Writes a w x h image of constant counts as dir/name; its path.
QString writeImage(const QString &dir, const QString &name, int w, int h, quint16 value = 1000)
{
    const QString path = QDir(dir).filePath(name);
    return TiffWriter().writeConstant(path, w, h, value) ? path : QString();
}

// A temporary directory whose path holds no digit, so that a pattern that
// takes any digit finds its first match where a case puts it; none when the
// system's temporary directory has a digit in its path.
std::unique_ptr<QTemporaryDir> digitFreeDir()
{
    for (int i = 0; i < 200; ++i) {
        auto d = std::make_unique<QTemporaryDir>();
        if (d->isValid() && !d->path().contains(QRegularExpression("\\d")))
            return d;
    }
    return nullptr;
}

// Moves the mouse over image pixel (x, y) of the display.
void moveTo(Body &b, double x, double y)
{
    b.ui.dispA->repaint();
    const ChCoord &c = b.ui.dispA->coord;
    mouse::move(b.ui.dispA, QPoint(int(c.realToScreenX(x + 0.5)), int(c.realToScreenY(y + 0.5))));
}

} // namespace

class TstSeriesLoadEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void imagesOfAnotherSize_data();
    void imagesOfAnotherSize();
    void sizeOfMostImages_data();
    void sizeOfMostImages();
    void imagesOfAnotherSizeAreLogged();
    void energiesOutOfOrder_data();
    void energiesOutOfOrder();
    void energiesOutOfOrderAreLogged_data();
    void energiesOutOfOrderAreLogged();
    void unreadableFilesAreNamed_data();
    void unreadableFilesAreNamed();
    void clearingEmptiesCurvesAndProfiles_data();
    void clearingEmptiesCurvesAndProfiles();

private:
    // Shows the main window and loads the I1 and then the I0 series, each
    // with the selector's "new" choice.
    bool showLoaded(Body &b);

    QTemporaryDir dir;
    SyntheticSeries::Series series; // 16 x 12 images
    SyntheticSeries::Series wide;   // 20 x 10 images
    QString odd;                    // an 8 x 6 image
};

void TstSeriesLoadEnd::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 16;
    o.height = 12;
    o.energies = SyntheticSeries::evenEnergies(7080, 7170, 10);
    series = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(series.ok, qPrintable(series.error));
    odd = dir.filePath("odd_0003_7110_0000.tif");
    std::vector<quint16> small(8 * 6, 1000);
    QVERIFY(TiffWriter().write(odd, 8, 6, small.data()));
    o.width = 20;
    o.height = 10;
    wide = SyntheticSeries::write(dir.filePath("wide"), o);
    QVERIFY2(wide.ok, qPrintable(wide.error));
}

bool TstSeriesLoadEnd::showLoaded(Body &b)
{
    b.resize(937, 944);
    b.show();
    return QTest::qWaitForWindowExposed(&b) && loadSeries(b, series.i1Files, true) &&
           loadSeries(b, series.i0Files, false);
}

void TstSeriesLoadEnd::imagesOfAnotherSize_data()
{
    // What is loaded, in order: the I1 series with an 8 x 6 image among its
    // 16 x 12 images, or one whole series of 20 x 10 beside the other of
    // 16 x 12.
    QTest::addColumn<QString>("loads");
    QTest::addColumn<QString>("notice");
    QTest::newRow("an I1 image of 8 x 6 in a series of 16 x 12")
        << "odd I1" << "Images were left out of the I1 series. | %odd: the image is 8 x 6, not 16 x 12 as the I1 "
                       "series; it was left out";
    QTest::newRow("I0 images of 20 x 10 beside I1 images of 16 x 12")
        << "I1, wide I0" << "The I0 images do not match the I1 images in size. | the I0 images are 20 x 10 but the "
                            "I1 images are 16 x 12: spectra read 0 where an image has no pixel";
    QTest::newRow("I1 images of 16 x 12 beside I0 images of 20 x 10")
        << "wide I0, I1" << "The I1 images do not match the I0 images in size. | the I1 images are 16 x 12 but the "
                            "I0 images are 20 x 10: spectra read 0 where an image has no pixel";
}

void TstSeriesLoadEnd::imagesOfAnotherSize()
{
    // An image whose size differs from the first image of its series is left
    // out of it: its missing pixels would read 0 and make one point of every
    // spectrum wrong. A series whose size differs from the other series'
    // joins (the other series may be the one to be replaced), but the user
    // is told. A load started from the window says so in a notice at its
    // end, and the debug output has the reason.
    QFETCH(QString, loads);
    QFETCH(QString, notice);
    notice.replace("%odd", odd);
    Body b;
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    MessageCapture log;
    if (loads == "odd I1") {
        QStringList files = series.i1Files;
        files.insert(3, odd);
        QVERIFY(loadSeries(b, files, true));
        QCOMPARE(b.i1Images.size(), series.i1Files.size());
        for (int k = 0; k < b.i1Images.size(); k++) {
            QCOMPARE(b.i1Images.at(k)->fileName, series.i1Files.at(k));
            QCOMPARE(int(b.i1Images.at(k)->width), 16);
        }
        QCOMPARE(b.ui.SelectI1Files->ui->Selected->count(), series.i1Files.size());
        // The files after the odd one keep their places in the selection.
        QCOMPARE(b.i1Images.at(3)->energy, series.energies.at(3));
        QVERIFY(log.has({odd, "8 x 6", "left out"}));
    } else {
        const bool i1First = loads.startsWith("I1");
        if (i1First)
            QVERIFY(loadSeries(b, series.i1Files, true));
        else
            QVERIFY(loadSeries(b, wide.i0Files, false));
        QCOMPARE(noticecheck::take(), QStringList());
        if (i1First)
            QVERIFY(loadSeries(b, wide.i0Files, false));
        else
            QVERIFY(loadSeries(b, series.i1Files, true));
        QCOMPARE(b.i1Images.size(), series.i1Files.size());
        QCOMPARE(b.i0Images.size(), wide.i0Files.size());
        QVERIFY(log.has({"20 x 10", "16 x 12"}));
    }
    QCOMPARE(noticecheck::take(), QStringList{notice});

    // Adding more images of the series' size says nothing more (the last
    // image again: the energies still ascend).
    QSignalSpy ended(&b, &Body::seriesLoadFinished);
    emit b.ui.SelectI1Files->filesSelected({series.i1Files.last(), series.i1Files.last()}, false);
    QVERIFY(ended.wait(20000));
    QCOMPARE(b.i1Images.size(), series.i1Files.size() + 2);
    QCOMPARE(noticecheck::take(), QStringList());
}

void TstSeriesLoadEnd::sizeOfMostImages_data()
{
    // The sizes of the images of one load in order, the images kept (by
    // place), and whether an I0 series of 16 x 12 loaded afterwards matches.
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<int>>("kept");
    const QSize s(8, 6), n(16, 12);
    QList<QSize> strayFirst{s};
    QList<int> tenAfter;
    for (int i = 1; i <= 10; ++i) {
        strayFirst << n;
        tenAfter << i;
    }
    QTest::newRow("a stray first of eleven") << strayFirst << tenAfter;
    QTest::newRow("a stray last") << QList<QSize>{n, n, n, s} << QList<int>{0, 1, 2};
    QTest::newRow("a tie keeps the first image's size") << QList<QSize>{s, n} << QList<int>{0};
    QTest::newRow("a tie of two and two") << QList<QSize>{n, s, s, n} << QList<int>{0, 3};
    QTest::newRow("three of a size after two of another") << QList<QSize>{s, s, n, n, n} << QList<int>{2, 3, 4};
    QTest::newRow("three sizes") << QList<QSize>{s, QSize(20, 10), n, n} << QList<int>{2, 3};
}

void TstSeriesLoadEnd::sizeOfMostImages()
{
    // The size of a series is the size most of its images share (on a tie
    // the first image's); the others are left out, each named in the notice
    // at the end of the load. The images kept keep their energies.
    QFETCH(QList<QSize>, sizes);
    QFETCH(QList<int>, kept);
    QTemporaryDir d;
    QStringList files;
    for (int i = 0; i < sizes.size(); ++i) {
        files << writeImage(d.path(), QString("I1_%1_%2x%3.tif").arg(i, 2, 10, QChar('0')).arg(sizes[i].width())
                                          .arg(sizes[i].height()),
                            sizes[i].width(), sizes[i].height());
        QVERIFY(!files.last().isEmpty());
    }
    Body b;
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, files, true));
    const QSize size = sizes.at(kept.first());
    QStringList leftOut;
    for (int i = 0; i < sizes.size(); ++i)
        if (!kept.contains(i))
            leftOut << QString("%1: the image is %2 x %3, not %4 x %5 as the I1 series; it was left out")
                           .arg(files[i])
                           .arg(sizes[i].width())
                           .arg(sizes[i].height())
                           .arg(size.width())
                           .arg(size.height());
    // The names hold no energy: each file takes its index, which is said too.
    const QString noEnergy = QString("the pattern \"%1\" finds no energy in %2 of the %2 names of the I1 series: "
                                     "the first, %3, has the energy %4 from its index in the list")
                                 .arg(EOFSetup::builtInPatterns.first())
                                 .arg(kept.size())
                                 .arg(files.at(kept.first()))
                                 .arg(kept.first());
    QCOMPARE(noticecheck::take(),
             QStringList{"Images were left out of the I1 series. | " + leftOut.join('\n') + '\n' + noEnergy});
    QCOMPARE(b.i1Images.size(), kept.size());
    QCOMPARE(b.ui.SelectI1Files->ui->Selected->count(), kept.size());
    for (int k = 0; k < kept.size(); ++k) {
        QCOMPARE(b.i1Images.at(k)->fileName, files.at(kept[k]));
        // No energy in the names: each file has its place in the list.
        QCOMPARE(b.i1Images.at(k)->energy, double(kept[k]));
        QCOMPARE(b.ui.SelectI1Files->ui->Selected->itemText(k), files.at(kept[k]));
    }
    QCOMPARE(b.imageW, size.width());
    QCOMPARE(b.imageH, size.height());
    QVERIFY(b.i1Images.contains(b.ui.dispA->data));
    QCOMPARE(b.i1ImageSize(), size);

    // The I0 series is compared with the size of the I1 series.
    QVERIFY(loadSeries(b, series.i0Files, false));
    const QStringList notices = noticecheck::take();
    if (size == QSize(16, 12))
        QCOMPARE(notices, QStringList());
    else
        QCOMPARE(notices,
                 QStringList{QString("The I0 images do not match the I1 images in size. | the I0 images are 16 x 12 "
                                     "but the I1 images are %1 x %2: spectra read 0 where an image has no pixel")
                                 .arg(size.width())
                                 .arg(size.height())});

    // Images added to a series that has its size are left out when they
    // differ, however many they are.
    QStringList more;
    for (int i = 0; i < 3; ++i)
        more << writeImage(d.path(), QString("more_%1.tif").arg(i), size.width() + 1, size.height());
    QSignalSpy ended(&b, &Body::seriesLoadFinished);
    emit b.ui.SelectI1Files->filesSelected(more, false);
    QVERIFY(ended.wait(20000));
    QCOMPARE(b.i1Images.size(), kept.size());
    QCOMPARE(noticecheck::take().size(), 1);
}

void TstSeriesLoadEnd::imagesOfAnotherSizeAreLogged()
{
    // An image whose size differs from its series' first image is left out,
    // with an "Err:" line of its own (it was read, so it is not counted as
    // unreadable); a series whose size differs from the other series' joins
    // with a "Warn:" line. No notice: the batch log is where a run reports.
    Body b;
    QStringList withOdd = wide.i1Files.mid(0, 3);
    withOdd.insert(1, odd);
    const QString oddLoad = "load_I1_files new " + withOdd.join(' ');
    QVERIFY(runBatch(b, oddLoad + "\nset_band_w 3"));
    QCOMPARE(errLines(logOf(b)),
             QStringList{QString("Err: %1: %2: the image is 8 x 6, not 20 x 10 as the I1 series; it was left out")
                             .arg(oddLoad, odd)});
    QCOMPARE(b.i1Images.size(), 3);
    QCOMPARE(b.ui.HWidth->text(), QString("3"));

    const QString otherLoad = "load_I0_files new " + series.i0Files.mid(0, 2).join(' ');
    QVERIFY(runBatch(b, otherLoad));
    QCOMPARE(errLines(logOf(b)), QStringList());
    QVERIFY2(logOf(b).contains(QString("Warn: %1: the I0 images are 16 x 12 but the I1 images are 20 x 10: spectra "
                                       "read 0 where an image has no pixel\n")
                                   .arg(otherLoad)),
             qPrintable(logOf(b)));
    QCOMPARE(b.i0Images.size(), 2);
    QCOMPARE(noticecheck::take(), QStringList());

    // The matching I0 series replaces it without a word.
    QVERIFY(runBatch(b, "load_I0_files new " + wide.i0Files.join(' ')));
    QVERIFY2(!logOf(b).contains("Warn:") && !logOf(b).contains("Err:"), qPrintable(logOf(b)));
    QCOMPARE(b.i0Images.size(), wide.i0Files.size());

    // An image of another size that comes first is left out, not the
    // images that follow it: the series takes the size most images share.
    QStringList oddFirst = wide.i1Files.mid(0, 3);
    oddFirst.prepend(odd);
    const QString oddFirstLoad = "load_I1_files new " + oddFirst.join(' ');
    QVERIFY(runBatch(b, oddFirstLoad));
    QCOMPARE(errLines(logOf(b)),
             QStringList{QString("Err: %1: %2: the image is 8 x 6, not 20 x 10 as the I1 series; it was left out")
                             .arg(oddFirstLoad, odd)});
    QVERIFY2(!logOf(b).contains("Warn:"), qPrintable(logOf(b)));
    QCOMPARE(b.i1Images.size(), 3);
    QCOMPARE(b.i1Images.first()->fileName, wide.i1Files.at(0));
}

void TstSeriesLoadEnd::energiesOutOfOrder_data()
{
    // File names in the order a load takes them (by name), the energy
    // pattern, where the energies come from (the names, the file number or
    // a reference scan file of ascending energies), the series, and the
    // notice at the end of the load (none for energies that ascend, also
    // when two are equal).
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("i1");
    QTest::addColumn<QString>("notice");
    const QString across = "the energies of the I1 series do not ascend: %1 has the energy 9700, lower than 10096 of "
                           "the image before it; spectra and maps need ascending energies";
    QTest::newRow("names across 10 keV sort 10000 before 9700")
        << QStringList{"I1_10000_0000.tif", "I1_10048_0000.tif", "I1_10096_0000.tif", "I1_9700_0000.tif",
                       "I1_9850_0000.tif", "I1_9990_0000.tif"}
        << "\\d\\d\\d\\d+_\\d\\d\\d\\d" << "name" << true
        << "The energies of the I1 series do not ascend. | " + across.arg("I1_9700_0000.tif");
    QTest::newRow("zero-padded names across 10 keV ascend")
        << QStringList{"I1_09700_0000.tif", "I1_09850_0000.tif", "I1_09990_0000.tif", "I1_10000_0000.tif",
                       "I1_10048_0000.tif", "I1_10096_0000.tif"}
        << "\\d\\d\\d\\d+_\\d\\d\\d\\d" << "name" << true << "";
    QTest::newRow("a repeated energy is in order")
        << QStringList{"I1_7100_0000_a.tif", "I1_7100_0000_b.tif", "I1_7110_0000.tif"} << "\\d\\d\\d\\d_\\d\\d\\d\\d"
        << "name" << true << "";
    // A name without an energy: the pattern finds none, and the file takes
    // its index.
    const QString noEnergy = "the pattern \"%1\" finds no energy in %2 of the %3 names of the I1 series: the first, "
                             "%dir/%4, has the energy %5 from its index in the list";
    const QString noEnergyHead = "The pattern finds no energy in names of the I1 series. | ";
    QTest::newRow("a name the pattern does not match takes its index")
        << QStringList{"I1_7100_0000.tif", "I1_7110_0000.tif", "I1_dark.tif", "I1_7120_0000.tif"}
        << "\\d\\d\\d\\d_\\d\\d\\d\\d" << "name" << true
        << "The energies of the I1 series do not ascend. | the energies of the I1 series do not ascend: "
           "%dir/I1_dark.tif has the energy 2, lower than 7110 of the image before it; spectra and maps need "
           "ascending energies\n" +
               noEnergy.arg("\\d\\d\\d\\d_\\d\\d\\d\\d", "1", "4", "I1_dark.tif", "2");
    QTest::newRow("I0 energies falling")
        << QStringList{"I0_7120_0000.tif", "I0_7110_0000.tif", "I0_7100_0000.tif"} << "\\d\\d\\d\\d_\\d\\d\\d\\d"
        << "name" << false
        << "The energies of the I0 series do not ascend. | the energies of the I0 series do not ascend: "
           "%dir/I0_7110_0000.tif has the energy 7110, lower than 7120 of the image before it; spectra and maps "
           "need ascending energies";
    // A four-digit pattern on five-digit energies reads the end of the
    // number: 10000 reads 0, and the energies still ascend.
    const QString firstPattern = "\\d\\d\\d\\d_\\d\\d\\d\\d";
    QTest::newRow("five-digit energies read by a four-digit pattern")
        << QStringList{"I1_10000_0000.tif", "I1_10096_0000.tif", "I1_10193_0000.tif"} << firstPattern << "name"
        << true
        << "The energies of the I1 series are read from part of a number. | the energies of the I1 series are read "
           "from part of a number: %dir/I1_10000_0000.tif has the energy 0, read from \"0000_0000\", which follows "
           "a digit of the name; the pattern must take the whole number";
    // Digits after the match are decimals it leaves out: 7015.00.
    QTest::newRow("a match that ends before more digits")
        << QStringList{"I1_7015_0000.tif", "I1_7016_0000.tif"} << "\\d\\d\\d\\d_\\d\\d" << "name" << true << "";
    // Zeros before the match change no number: 09700 is 9700.
    QTest::newRow("zero-padded energies read by a four-digit pattern")
        << QStringList{"I1_09700_0000.tif", "I1_09800_0000.tif"} << firstPattern << "name" << true << "";
    // Across 10 keV the file whose energy is wrong is named: 10000 reads 0.
    QTest::newRow("zero-padded energies across 10 keV read by a four-digit pattern")
        << QStringList{"I1_09900_0000.tif", "I1_10000_0000.tif"} << firstPattern << "name" << true
        << "The energies of the I1 series do not ascend. | the energies of the I1 series do not ascend: "
           "%dir/I1_10000_0000.tif has the energy 0, lower than 9900 of the image before it; spectra and maps need "
           "ascending energies\nthe energies of the I1 series are read from part of a number: "
           "%dir/I1_10000_0000.tif has the energy 0, read from \"0000_0000\", which follows a digit of the name; the "
           "pattern must take the whole number";
    QTest::newRow("the eighth built-in pattern on zero-padded keV energies")
        << QStringList{"Fe_07_050000KeV.tif", "Fe_07_060000KeV.tif"} << EOFSetup::builtInPatterns.at(7) << "name"
        << true << "";
    // The names give every image one energy: the first match from the left
    // lies in the folder, or reads no number.
    const QString oneEnergy = "Every image of the I1 series has the same energy. | the names give all %1 images of "
                              "the I1 series one energy, %2: the pattern matches \"%3\" in %4; spectra and maps need "
                              "the energy of each image";
    QTest::newRow("a date in the folder")
        << QStringList{"2023_0415/I1_7100_0000.tif", "2023_0415/I1_7110_0000.tif", "2023_0415/I1_7120_0000.tif"}
        << firstPattern << "name" << true
        << oneEnergy.arg("3", "2023.0415", "2023_0415", "the folder part of %dir/2023_0415/I1_7100_0000.tif");
    QTest::newRow("any number, first found in the folder")
        << QStringList{"run7/frame_7100.tif", "run7/frame_7110.tif"} << "\\d+" << "name" << true
        << oneEnergy.arg("2", "7", "7", "the folder part of %dir/run7/frame_7100.tif");
    QTest::newRow("a decimal comma reads no number")
        << QStringList{"Fe_7110,50.tif", "Fe_7111,00.tif"} << "\\d\\d\\d\\d,\\d\\d" << "name" << true
        << oneEnergy.arg("2", "0", "7110,50", "%dir/Fe_7110,50.tif");
    // One image has one energy: no series to check.
    QTest::newRow("one image in a folder of a date")
        << QStringList{"2023_0415/I1_7100_0000.tif"} << firstPattern << "name" << true << "";
    // Energies in the names stay silent in any folder.
    QTest::newRow("energies in the names, in a folder of a date")
        << QStringList{"2023_0415/Fe_7110_50eV.tif", "2023_0415/Fe_7111_00eV.tif"} << EOFSetup::builtInPatterns.at(2)
        << "name" << true << "";
    QTest::newRow("energies in the names, in a folder with digits")
        << QStringList{"run7/I1_7100_0000.tif", "run7/I1_7110_0000.tif"} << firstPattern << "name" << true << "";
    // Names without an energy take their index, which follows the order of
    // the files: unpadded frame numbers scramble it.
    QTest::newRow("frame numbers without an energy, unpadded")
        << QStringList{"frame_10.tif", "frame_2.tif", "frame_7.tif"} << firstPattern << "name" << true
        << noEnergyHead + noEnergy.arg(firstPattern, "3", "3", "frame_10.tif", "0") +
               "\nthe energies of the I1 series come from the place of each file in the list, but the numbers in the "
               "names order the files otherwise: %dir/frame_10.tif comes before %dir/frame_2.tif; names with "
               "zero-padded numbers keep the order";
    QTest::newRow("one frame without an energy")
        << QStringList{"frame_7.tif"} << firstPattern << "name" << true
        << noEnergyHead + noEnergy.arg(firstPattern, "1", "1", "frame_7.tif", "0");
    QTest::newRow("an energy the fifth pattern does not take")
        << QStringList{"Fe_7050.0eV_0001.tif", "Fe_7060.0eV_0002.tif"} << EOFSetup::builtInPatterns.at(4) << "name"
        << true << noEnergyHead + noEnergy.arg(EOFSetup::builtInPatterns.at(4), "2", "2", "Fe_7050.0eV_0001.tif", "0");
    // Energies by place follow the order of the names: frame 10 gets the
    // energy of frame 2.
    const QStringList unpadded{"I1_1.tif", "I1_10.tif", "I1_2.tif"};
    const QString byPlace = "The energies of the I1 series follow the file order, not the numbers in the names. | "
                            "the energies of the I1 series come from the place of each file in the list, but the "
                            "numbers in the names order the files otherwise: %dir/I1_10.tif comes before "
                            "%dir/I1_2.tif; names with zero-padded numbers keep the order";
    QTest::newRow("unpadded frame numbers, energies by file number")
        << unpadded << firstPattern << "number" << true << byPlace;
    QTest::newRow("unpadded frame numbers, energies from a reference scan file")
        << unpadded << firstPattern << "ref" << true << byPlace;
    QTest::newRow("zero-padded frame numbers, energies by file number")
        << QStringList{"I1_01.tif", "I1_02.tif", "I1_10.tif"} << firstPattern << "number" << true << "";
    // Decimals in the names are fractions: .05 comes before .1.
    QStringList decimals;
    for (int i = 1; i < 20; ++i)
        decimals << QString("Fe_%1.tif").arg(7110 + i / 20.0, 0, 'g', 6);
    std::sort(decimals.begin(), decimals.end());
    QTest::newRow("decimal energies in the names, energies by file number")
        << decimals << firstPattern << "number" << true << "";
    QTest::newRow("decimal energies in the names, energies from a reference scan file")
        << QStringList(decimals.mid(0, 3)) << firstPattern << "ref" << true << "";
    QTest::newRow("decimal numbers out of order, energies by file number")
        << QStringList{"Fe_1000.5.tif", "Fe_998.25.tif"} << firstPattern << "number" << true
        << "The energies of the I1 series follow the file order, not the numbers in the names. | the energies of "
           "the I1 series come from the place of each file in the list, but the numbers in the names order the "
           "files otherwise: %dir/Fe_1000.5.tif comes before %dir/Fe_998.25.tif; names with zero-padded numbers "
           "keep the order";
    // Energies read from the names do not depend on the order of the files.
    QTest::newRow("unpadded numbers before the energies in the names")
        << QStringList{"I1_10_7100_0000.tif", "I1_11_7110_0000.tif", "I1_9_7120_0000.tif"} << firstPattern << "name"
        << true << "";
}

void TstSeriesLoadEnd::energiesOutOfOrder()
{
    // Interpolation between the images of a series assumes ascending
    // energies: a load that ends with energies that do not ascend says so,
    // naming the first image out of order. The files keep their order.
    QFETCH(QStringList, names);
    QFETCH(QString, pattern);
    QFETCH(QString, source);
    QFETCH(bool, i1);
    QFETCH(QString, notice);
    std::unique_ptr<QTemporaryDir> dd = digitFreeDir();
    if (!dd) {
        if (pattern == "\\d+")
            QSKIP("no temporary directory without a digit in its path");
        dd = std::make_unique<QTemporaryDir>();
    }
    QTemporaryDir &d = *dd;
    QStringList files;
    for (const QString &n : names) {
        QVERIFY(QDir(d.path()).mkpath(QFileInfo(n).path()));
        files << writeImage(d.path(), n, 4, 3);
        QVERIFY(!files.last().isEmpty());
    }
    // Larger angles are lower energies.
    QFile scan(d.filePath("low-to-high.txt"));
    QVERIFY(scan.open(QIODevice::WriteOnly | QIODevice::Text));
    scan.write("angles\n14.0\n13.9\n13.8\n");
    scan.close();
    notice.replace("%dir/", d.path() + "/");
    if (notice.contains("I1_9700"))
        notice.replace("I1_9700_0000.tif", d.filePath("I1_9700_0000.tif"));
    Body b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    SelectDataFiles *sel = i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files;
    sel->eofSetup->ui->FromFileName->setChecked(true);
    // As chosen in the list or typed: a keV pattern sets the factor.
    sel->eofSetup->newPatternSelected(pattern);
    if (source == "number")
        sel->eofSetup->ui->FromFileNum->setChecked(true);
    if (source == "ref") {
        sel->eofSetup->refFileSelected(scan.fileName());
        sel->eofSetup->ui->FromRefFile->setChecked(true);
    }
    MessageCapture log;
    QVERIFY(loadSeries(b, files, i1));
    const QVector<TiffData *> &list = i1 ? b.i1Images : b.i0Images;
    QCOMPARE(list.size(), files.size());
    for (int k = 0; k < files.size(); ++k)
        QCOMPARE(list.at(k)->fileName, files.at(k));
    if (notice.isEmpty()) {
        QCOMPARE(noticecheck::take(), QStringList());
        QVERIFY(!log.has(QString("do not ascend")));
        return;
    }
    QCOMPARE(noticecheck::take(), QStringList{notice});
    for (const QString &line : notice.section(" | ", 1).split('\n'))
        QVERIFY2(log.has(line), qPrintable(line));
    // Adding images after them says it again: the series still does not
    // ascend.
    QSignalSpy ended(&b, &Body::seriesLoadFinished);
    emit sel->filesSelected(files.mid(0, 1), false);
    QVERIFY(ended.wait(20000));
    QCOMPARE(noticecheck::take().size(), 1);
}

void TstSeriesLoadEnd::energiesOutOfOrderAreLogged_data()
{
    // The statements before the load, the names of the files (a pattern
    // load takes them sorted by name), the file named in the "Warn:" line of
    // energies that do not ascend (none: energies that ascend, no line), and
    // any other "Warn:" line after the statement (%dir for the directory).
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("warn");
    const QString byName = "eng_by_name_i1\neng_by_name_reg_exp_i1 \\d\\d\\d\\d+_\\d\\d\\d\\d";
    QTest::newRow("names across 10 keV")
        << byName << QStringList{"I1_9700_0000.tif", "I1_9850_0000.tif", "I1_10000_0000.tif", "I1_10096_0000.tif"}
        << "I1_9700_0000.tif" << "";
    QTest::newRow("zero-padded names across 10 keV")
        << byName << QStringList{"I1_09700_0000.tif", "I1_09850_0000.tif", "I1_10000_0000.tif", "I1_10096_0000.tif"}
        << "" << "";
    // Larger angles are lower energies.
    QTest::newRow("reference scan file from high to low energy")
        << "eng_by_ref_i1 %dir/high-to-low.txt" << QStringList{"I1_a.tif", "I1_b.tif", "I1_c.tif"} << "I1_b.tif" << "";
    QTest::newRow("reference scan file from low to high energy")
        << "eng_by_ref_i1 %dir/low-to-high.txt" << QStringList{"I1_a.tif", "I1_b.tif", "I1_c.tif"} << "" << "";
    // The first built-in pattern reads 10000 as 0: the energies ascend, but
    // every one is wrong.
    const QString firstPattern = "eng_by_name_i1\neng_by_name_reg_exp_i1 \\d\\d\\d\\d_\\d\\d\\d\\d";
    QTest::newRow("five-digit energies read by a four-digit pattern")
        << firstPattern << QStringList{"I1_10000_0000.tif", "I1_10096_0000.tif", "I1_10193_0000.tif"} << ""
        << "the energies of the I1 series are read from part of a number: %dir/I1_10000_0000.tif has the energy 0, "
           "read from \"0000_0000\", which follows a digit of the name; the pattern must take the whole number";
    QTest::newRow("a match that ends before more digits")
        << "eng_by_name_i1\neng_by_name_reg_exp_i1 \\d\\d\\d\\d_\\d\\d"
        << QStringList{"I1_7015_0000.tif", "I1_7016_0000.tif"} << "" << "";
    const QStringList unpadded{"I1_1.tif", "I1_10.tif", "I1_2.tif"};
    const QString byPlace = "the energies of the I1 series come from the place of each file in the list, but the "
                            "numbers in the names order the files otherwise: %dir/I1_10.tif comes before "
                            "%dir/I1_2.tif; names with zero-padded numbers keep the order";
    QTest::newRow("unpadded frame numbers, energies by file number")
        << "eng_by_calc_i1 1" << unpadded << "" << byPlace;
    QTest::newRow("unpadded frame numbers, energies from a reference scan file")
        << "eng_by_ref_i1 %dir/low-to-high.txt" << unpadded << "" << byPlace;
    QTest::newRow("zero-padded frame numbers, energies from a reference scan file")
        << "eng_by_ref_i1 %dir/low-to-high.txt" << QStringList{"I1_01.tif", "I1_02.tif", "I1_10.tif"} << "" << "";
    QTest::newRow("unpadded numbers before the energies in the names")
        << firstPattern << QStringList{"I1_10_7100_0000.tif", "I1_11_7110_0000.tif", "I1_9_7120_0000.tif"} << ""
        << "";
    QTest::newRow("zero-padded energies read by a four-digit pattern")
        << firstPattern << QStringList{"I1_09700_0000.tif", "I1_09800_0000.tif"} << "" << "";
    QTest::newRow("zero-padded energies across 10 keV read by a four-digit pattern")
        << firstPattern << QStringList{"I1_09900_0000.tif", "I1_10000_0000.tif"} << "I1_10000_0000.tif"
        << "the energies of the I1 series are read from part of a number: %dir/I1_10000_0000.tif has the energy 0, "
           "read from \"0000_0000\", which follows a digit of the name; the pattern must take the whole number";
    QTest::newRow("the eighth built-in pattern on zero-padded keV energies")
        << "eng_by_name_i1\nset_i1_energy_pattern \\d_\\d\\d\\d\\d\\d\\dKeV\neng_by_name_factor_i1 1000"
        << QStringList{"I1_Fe_07_050000KeV.tif", "I1_Fe_07_060000KeV.tif"} << "" << "";
    QStringList decimals;
    for (int i = 1; i < 20; ++i)
        decimals << QString("I1_%1.tif").arg(7110 + i / 20.0, 0, 'g', 6);
    QTest::newRow("decimal energies in the names, energies by file number")
        << "eng_by_calc_i1 1" << decimals << "" << "";
    QTest::newRow("a date in the folder")
        << firstPattern << QStringList{"2023_0415/I1_7100_0000.tif", "2023_0415/I1_7110_0000.tif"} << ""
        << "the names give all 2 images of the I1 series one energy, 2023.0415: the pattern matches \"2023_0415\" in "
           "the folder part of %dir/2023_0415/I1_7100_0000.tif; spectra and maps need the energy of each image";
    QTest::newRow("energies in the names, in a folder of a date")
        << "eng_by_name_i1\neng_by_name_reg_exp_i1 \\d\\d\\d\\d_\\d\\deV"
        << QStringList{"2023_0415/I1_7110_50eV.tif", "2023_0415/I1_7111_00eV.tif"} << "" << "";
    QTest::newRow("frame numbers without an energy, unpadded")
        << firstPattern << QStringList{"I1_frame_10.tif", "I1_frame_2.tif", "I1_frame_7.tif"} << ""
        << "the pattern \"\\d\\d\\d\\d_\\d\\d\\d\\d\" finds no energy in 3 of the 3 names of the I1 series: "
           "the first, %dir/I1_frame_10.tif, has the energy 0 from its index in the list\nthe energies of the I1 "
           "series come from the place of each file in the list, but the numbers in the names order the files "
           "otherwise: %dir/I1_frame_10.tif comes before %dir/I1_frame_2.tif; names with zero-padded numbers keep "
           "the order";
}

void TstSeriesLoadEnd::energiesOutOfOrderAreLogged()
{
    // A load that ends with energies that do not ascend gets a "Warn:" line
    // naming the first image out of order; the images keep their order.
    QFETCH(QString, setup);
    QFETCH(QStringList, names);
    QFETCH(QString, first);
    QFETCH(QString, warn);
    QTemporaryDir d;
    for (const QString &n : names) {
        QVERIFY(QDir(d.path()).mkpath(QFileInfo(n).path()));
        QVERIFY(TiffWriter().writeConstant(d.filePath(n), 4, 3, 1000));
    }
    using Scan = std::pair<const char *, const char *>;
    for (const auto &[file, text] :
         {Scan{"high-to-low.txt", "angles\n13.8\n13.9\n14.0\n"}, Scan{"low-to-high.txt", "angles\n14.0\n13.9\n13.8\n"}}) {
        QFile f(d.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(text);
    }
    setup.replace("%dir", d.path());
    Body b;
    // The files of a case lie in one folder.
    const QString folder = QFileInfo(d.filePath(names.first())).path();
    const QString load = QString("load_I1_files_of_pattern new %1/ I1_*.tif").arg(folder);
    QVERIFY(runBatch(b, setup + "\n" + load));
    QCOMPARE(b.i1Images.size(), names.size());
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < names.size(); ++k)
        QCOMPARE(b.i1Images.at(k)->fileName, d.path() + "/" + sorted.at(k));
    QCOMPARE(errLines(logOf(b)), QStringList());
    const QStringList warns = logOf(b).split('\n').filter(QRegularExpression("^Warn:"));
    // The order of the energies is checked first.
    QStringList expected;
    if (!first.isEmpty()) {
        const int k = sorted.indexOf(first);
        expected << QString("Warn: %1: the energies of the I1 series do not ascend: %2 has the energy %3, lower than "
                            "%4 of the image before it; spectra and maps need ascending energies")
                        .arg(load, d.path() + "/" + first, QString::number(b.i1Images.at(k)->energy, 'g', 10),
                             QString::number(b.i1Images.at(k - 1)->energy, 'g', 10));
        QVERIFY(b.i1Images.at(k)->energy < b.i1Images.at(k - 1)->energy);
    }
    if (!warn.isEmpty())
        for (const QString &w : QString(warn).replace("%dir", d.path()).split('\n'))
            expected << QString("Warn: %1: %2").arg(load, w);
    QCOMPARE(warns, expected);
    QCOMPARE(noticecheck::take(), QStringList());
}

void TstSeriesLoadEnd::unreadableFilesAreNamed_data()
{
    // Files put between two images of the series; the notice's text. The
    // reasons are the reader's.
    QTest::addColumn<QStringList>("bad");
    QTest::addColumn<QString>("notice");
    QTest::newRow("a missing file")
        << QStringList{"missing"}
        << "1 of 3 image files could not be read:\n%missing (cannot open it: No such file or directory)";
    QTest::newRow("a text file") << QStringList{"text"}
                                 << "1 of 3 image files could not be read:\n%text (it is no TIFF, .img or text image "
                                    "file)";
    QTest::newRow("an empty file") << QStringList{"empty"}
                                   << "1 of 3 image files could not be read:\n%empty (the file is too short for an "
                                      "image (0 bytes))";
    // The writer puts the TIFF directory after the pixels.
    QTest::newRow("a TIFF cut in half") << QStringList{"cut"}
                                        << "1 of 3 image files could not be read:\n%cut (its TIFF directory is damaged "
                                           "or missing)";
    QTest::newRow("five: three named, then how many more")
        << QStringList{"missing", "text", "empty", "cut", "missing2"}
        << "5 of 7 image files could not be read:\n%missing (cannot open it: No such file or directory)\n%text (it is "
           "no TIFF, .img or text image file)\n%empty (the file is too short for an image (0 bytes))\nand 2 more";
}

void TstSeriesLoadEnd::unreadableFilesAreNamed()
{
    // A load from the window with files that cannot be read names them and
    // says why in a notice at its end; the others load.
    QFETCH(QStringList, bad);
    QFETCH(QString, notice);
    QTemporaryDir d;
    QMap<QString, QString> path;
    path["missing"] = d.filePath("missing.tif");
    path["missing2"] = d.filePath("missing2.tif");
    path["text"] = d.filePath("text.tif");
    path["empty"] = d.filePath("empty.tif");
    path["cut"] = d.filePath("cut.tif");
    QFile t(path["text"]);
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("energy counts\n7100 1000\n");
    t.close();
    QFile e(path["empty"]);
    QVERIFY(e.open(QIODevice::WriteOnly));
    e.close();
    QVERIFY(QFile::copy(series.i1Files.at(0), path["cut"]));
    QVERIFY(QFile::resize(path["cut"], QFileInfo(path["cut"]).size() / 2));
    QStringList files{series.i1Files.at(0)};
    for (const QString &k : bad) {
        files << path[k];
        notice.replace("%" + k + " (", path[k] + " (");
    }
    files << series.i1Files.at(1);
    Body b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, files, true));
    QCOMPARE(b.i1Images.size(), 2);
    if (!qEnvironmentVariableIsEmpty("KORVELIN_SAVE_PNG") && noticecheck::first())
        noticecheck::first()->grab().save(qEnvironmentVariable("KORVELIN_SAVE_PNG") + "/unreadable-notice.png");
    QCOMPARE(noticecheck::take(), QStringList{"Image files of the I1 series could not be read. | " + notice});
}

void TstSeriesLoadEnd::clearingEmptiesCurvesAndProfiles_data()
{
    // How the series is emptied; whether the I0 view is shown.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("i0View");
    QTest::newRow("a new I1 load whose cuts leave no file") << "cut I1" << false;
    QTest::newRow("the I1 clear button") << "clear I1" << false;
    QTest::newRow("a new I0 load whose cuts leave no file, I0 shown") << "cut I0" << true;
}

void TstSeriesLoadEnd::clearingEmptiesCurvesAndProfiles()
{
    // The cursor spectrum and the row and column profiles are drawn from the
    // series: a series that is gone leaves none of its curves on screen.
    QFETCH(QString, how);
    QFETCH(bool, i0View);
    Body b;
    QVERIFY(showLoaded(b));
    if (i0View)
        QTest::mouseClick(b.ui.ShowI0, Qt::LeftButton);
    moveTo(b, 5, 3);
    QVERIFY(b.plotWindow->sample.count() > 0);
    QVERIFY(b.plotWindow->rawSum.count() > 0);
    QVERIFY(b.ui.HCross->profile.count() > 0);
    QVERIFY(b.ui.VCross->profile.count() > 0);

    const bool i1 = how.endsWith("I1");
    SelectDataFiles *sel = i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files;
    QSignalSpy ended(&b, &Body::seriesLoadFinished);
    if (how.startsWith("cut")) {
        sel->ui->CutFirst->setText("1000");
        emit sel->filesSelected(i1 ? series.i1Files : series.i0Files, true);
        QVERIFY(ended.wait(20000));
        noticecheck::take();
    } else {
        QTest::mouseClick(sel->ui->Clear, Qt::LeftButton);
    }
    QCOMPARE((i1 ? b.i1Images : b.i0Images).size(), 0);
    QCOMPARE(b.ui.HCross->profile.count(), 0);
    QCOMPARE(b.ui.VCross->profile.count(), 0);
    if (i1) {
        QCOMPARE(b.plotWindow->sample.count(), 0);
        QCOMPARE(b.plotWindow->rawSum.count(), 0);
    } else {
        // The I1 spectrum stays, now without I0: every I0 sum reads 1.
        QCOMPARE(b.plotWindow->sample.count(), series.i1Files.size());
        const Spectrum mu = b.xafsSpectrumAt(5, 3, b.ui.HWidth->text().toInt(), b.ui.VWidth->text().toInt());
        QCOMPARE(b.plotWindow->sample.yAt(0), mu.yAt(0));
    }
}

QTEST_MAIN(TstSeriesLoadEnd)
#include "tst_seriesloadend.moc"
