// The colour bar beside the image display labels the range of the image
// shown, in the picture saved with the image too, whatever the display
// showed before and however the main window's events fall.
#include <QtTest>
#include <QHash>
#include <QTemporaryDir>

#include "BatchRun.h"
#include "Body.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "SyntheticSeries.h"
#include "TiffData.h"

class TstSavedColorBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void savedBarLabelsTheImageShown_data();
    void savedBarLabelsTheImageShown();

private:
    // The colour bar saved with file, loaded alone as the I1 series.
    QImage barOfImageAlone(const QString &file);

    QTemporaryDir dir;
    SyntheticSeries::Series series;
    QHash<QString, QImage> aloneBars;
};

void TstSavedColorBar::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 16;
    o.height = 12;
    o.energies = SyntheticSeries::evenEnergies(7080, 7170, 10);
    series = SyntheticSeries::write(dir.filePath("s"), o);
    QVERIFY2(series.ok, qPrintable(series.error));
}

QImage TstSavedColorBar::barOfImageAlone(const QString &file)
{
    if (aloneBars.contains(file))
        return aloneBars.value(file);
    Body b;
    b.resize(937, 944);
    b.show();
    if (!QTest::qWaitForWindowExposed(&b))
        return QImage();
    const QString name = QString("alone%1").arg(aloneBars.size());
    if (!batchrun::run(b, QString("load_I1_files new %1\nsave_image %2").arg(file, dir.filePath(name + ".png")))
        || b.i1Images.size() != 1)
        return QImage();
    const QImage bar(dir.filePath(name + "-cBar.png"));
    aloneBars.insert(file, bar);
    return bar;
}

void TstSavedColorBar::savedBarLabelsTheImageShown_data()
{
    // After both series are loaded the display shows the last I1 image;
    // then the statements show another image, and the picture is saved at
    // once. The image shown: the series and its index.
    QTest::addColumn<QString>("statements");
    QTest::addColumn<bool>("i1");
    QTest::addColumn<int>("index");
    QTest::newRow("an I1 image sought") << "seek_image 5" << true << 5;
    QTest::newRow("the I0 view chosen") << "select_disp_image 1" << false << 0;
}

void TstSavedColorBar::savedBarLabelsTheImageShown()
{
    QFETCH(QString, statements);
    QFETCH(bool, i1);
    QFETCH(int, index);
    const QString shownFile = (i1 ? series.i1Files : series.i0Files).at(index);
    const QImage expected = barOfImageAlone(shownFile);
    QVERIFY(!expected.isNull());
    // The bar of the image shown before differs, or the test shows nothing.
    QVERIFY(barOfImageAlone(series.i1Files.last()) != expected);

    Body b;
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    const QString loads = QString("select_disp_image 0\n"
                                  "load_I1_files_of_pattern new %1/ I1_*.tif\n"
                                  "load_I0_files_of_pattern new %1/ I0_*.tif\n")
                              .arg(dir.filePath("s"));
    // Whether the display has painted before the next statement comes is
    // up to the timing of the main window and the batch thread: the load,
    // the change and the save are repeated.
    QStringList wrong;
    const int runs = 20;
    for (int k = 0; k < runs; k++) {
        const QString name = dir.filePath(QString("img%1.png").arg(k));
        QVERIFY(batchrun::run(b, loads + statements + QString("\nsave_image %1").arg(name)));
        QVERIFY2(batchrun::errLines(batchrun::log(b)).isEmpty(), qPrintable(batchrun::log(b)));
        QVERIFY(b.ui.dispA->data);
        QCOMPARE(b.ui.dispA->data->fileName, shownFile);
        if (QImage(dir.filePath(QString("img%1-cBar.png").arg(k))) != expected)
            wrong << QString::number(k);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QString("the bar saved in runs %1 of %2 does not label the image shown")
                                             .arg(wrong.join(", "))
                                             .arg(runs)));
}

QTEST_MAIN(TstSavedColorBar)
#include "tst_savedcolorbar.moc"
