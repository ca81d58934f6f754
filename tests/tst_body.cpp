// The main window with its real loader threads: loading series, the cursor
// spectrum and profiles, labels, and shut-down during a load.
#include <QtTest>
#include <QSlider>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>

#include "Body.h"
#include "ColorBar.h"
#include "CrossSView.h"
#include "EOFSetup.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LoadSeries.h"
#include "LoadTiff.h"
#include "MessageCapture.h"
#include "MouseEvents.h"
#include "NoticeCheck.h"
#include "SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "Tavrix.h"
#include "TestWait.h"
#include "TiffData.h"
#include "TextUtil.h"
#include "TiffWriter.h"
#include "ui_EngOfFilesSetup.h"
#include "ui_SelectDataFiles.h"

namespace {

// Box sum computed here, pixel by pixel from the stored rows as the file
// holds them, with the image's shift applied.
double boxSumOf(const TiffData *img, int x, int y, int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    double s = 0;
    for (int j = y - dy; j <= y + dy; j++)
        for (int i = x - dx; i <= x + dx; i++) {
            const int u = i - img->xShift, v = j - img->yShift;
            if (u >= 0 && v >= 0 && u < int(img->width) && v < int(img->height))
                s += img->pixelAt(u + img->xShift, v + img->yShift);
        }
    return s;
}

} // namespace

class TstBody : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startState();
    void viewRadiosExclusive();
    void loading_data();
    void loading();
    void newSelectionDuringLoad();
    void loadThatLeavesNoFile_data();
    void loadThatLeavesNoFile();
    void sliderShowsImage_data();
    void sliderShowsImage();
    void cursorSpectrum_data();
    void cursorSpectrum();
    void labelsAndProfiles();
    void profilesEqualBoxSums();
    void clearingBlanksOnlyTheShownSeries_data();
    void clearingBlanksOnlyTheShownSeries();
    void extremeHalfSizes_data();
    void extremeHalfSizes();
    void closeDuringLongLoad();
    void shortReferenceScanFileIsShown();

private:
    // Shows the main window and loads the I1 and then the I0 series, each
    // with the selector's "new" choice.
    bool showLoaded(Body &b);

    QTemporaryDir dir;
    SyntheticSeries::Series series;
    QString big; // a 1024 x 1024 image, read 3000 times: a load that outlasts a busy machine
};

void TstBody::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 16;
    o.height = 12;
    o.energies = SyntheticSeries::evenEnergies(7080, 7170, 10);
    series = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(series.ok, qPrintable(series.error));
    big = dir.filePath("big_0001_7100_0000.tif");
    std::vector<quint16> pix(1024 * 1024, 1234);
    TiffWriter w;
    QVERIFY(w.write(big, 1024, 1024, pix.data()));
}

bool TstBody::showLoaded(Body &b)
{
    b.resize(937, 944);
    b.show();
    return QTest::qWaitForWindowExposed(&b) && loadSeries(b, series.i1Files, true) &&
           loadSeries(b, series.i0Files, false);
}

void TstBody::startState()
{
    Body b;
    QVERIFY(b.plotWindow->isVisible());
    QVERIFY(b.ui.ShowData->isChecked());
    QCOMPARE(b.imageW, -1);
    QCOMPARE(b.imageH, -1);
    QCOMPARE(b.ui.Position->text(), QString("(0,0)"));
    QCOMPARE(b.ui.Value->text(), QString("0.0"));
    QCOMPARE(b.ui.CBarAll->text(), QString("Set All"));
    QCOMPARE(b.ui.SelectI1Files->ui->Select->text(), QString("I1 Data"));
    QCOMPARE(b.ui.SelectI0Files->ui->Select->text(), QString("I0 Data"));
    QCOMPARE(b.plotWindow->windowTitle(), QString("Spectrum at the position"));
    QCOMPARE(b.ui.HCross->orientation, 0);
    QCOMPARE(b.ui.VCross->orientation, 1);
    QVERIFY(mainColorBar == b.ui.CBar);

    // The plot window comes back after it was closed.
    b.plotWindow->close();
    QVERIFY(!b.plotWindow->isVisible());
    QTest::mouseClick(b.ui.ShowTavrix, Qt::LeftButton);
    QVERIFY(b.plotWindow->isVisible());
}

void TstBody::viewRadiosExclusive()
{
    Body b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    for (QRadioButton *r : {b.ui.ShowI0, b.ui.ShowShiftMap, b.ui.ShowResAnalysis, b.ui.ShowData}) {
        QTest::mouseClick(r, Qt::LeftButton);
        QVERIFY(r->isChecked());
        int checked = 0;
        for (QAbstractButton *x : b.viewGroup.buttons())
            checked += x->isChecked();
        QCOMPARE(checked, 1);
    }
}

void TstBody::loading_data()
{
    QTest::addColumn<QString>("cutFirst");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("cutLast");
    QTest::addColumn<QVector<int>>("indexes");
    QTest::newRow("cut 1, skip 3, cut 2") << "1" << "3" << "2" << QVector<int>{1, 4, 7};
    QTest::newRow("skip 0 loads all") << "0" << "0" << "0" << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("negative cuts count as 0, skip -2") << "-3" << "-2" << "-1" << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("skip not a number") << "8" << "x" << "0" << QVector<int>{8, 9};
    QTest::newRow("nothing left") << "6" << "1" << "4" << QVector<int>{};
}

void TstBody::loading()
{
    QFETCH(QString, cutFirst);
    QFETCH(QString, skip);
    QFETCH(QString, cutLast);
    QFETCH(QVector<int>, indexes);

    Body b;
    SelectDataFiles *sel = b.ui.SelectI1Files;
    sel->ui->CutFirst->setText(cutFirst);
    sel->ui->Skip->setText(skip);
    sel->ui->CutLast->setText(cutLast);
    QSignalSpy batchDone(&b, &Body::finishBatchExec);
    QVERIFY(loadSeries(b, series.i1Files, true));
    // A load the user started does not release a waiting batch statement.
    QCOMPARE(batchDone.count(), 0);

    QCOMPARE(b.i1Images.size(), indexes.size());
    QCOMPARE(sel->ui->Selected->count(), indexes.size());
    for (int k = 0; k < indexes.size(); k++) {
        const int i = indexes.at(k);
        QCOMPARE(b.i1Images.at(k)->fileName, series.i1Files.at(i));
        QCOMPARE(b.i1Images.at(k)->energy, series.energies.at(i));
        QCOMPARE(sel->ui->Selected->itemData(k).toDouble(), series.energies.at(i));
        QVERIFY(b.i1Images.at(k)->colorBar == b.ui.CBar);
    }
    if (indexes.isEmpty()) {
        QCOMPARE(b.imageW, -1);
        return;
    }
    // Slider and combo box in step, the latest image shown.
    QCOMPARE(b.imageW, 16);
    QCOMPARE(b.imageH, 12);
    QCOMPARE(b.ui.SeekBar->maximum(), indexes.size() - 1);
    QCOMPARE(sel->ui->Selected->currentIndex(), indexes.size() - 1);
    QCOMPARE(b.ui.SeekBar->value(), indexes.size() - 1);
    QVERIFY(b.ui.dispA->data == b.i1Images.last());

    // Prev steps the selector; the display and the slider follow.
    QTest::mouseClick(b.ui.Prev, Qt::LeftButton);
    if (indexes.size() > 1) {
        QCOMPARE(sel->ui->Selected->currentIndex(), indexes.size() - 2);
        QCOMPARE(b.ui.SeekBar->value(), indexes.size() - 2);
        QVERIFY(b.ui.dispA->data == b.i1Images.at(indexes.size() - 2));
    }
    // The slider moves the energy marker of the plot window.
    b.sliderMoved(0);
    QCOMPARE(b.plotWindow->markerEnergy, series.energies.at(indexes.first()));
    b.sliderMoved(indexes.size() + 5); // beyond the list: nothing changes
    QCOMPARE(b.plotWindow->markerEnergy, series.energies.at(indexes.first()));
}

void TstBody::loadThatLeavesNoFile_data()
{
    QTest::addColumn<QString>("cutFirst");
    QTest::addColumn<QString>("cutLast");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut first beyond the list")
        << "1000" << "0" << "1" << 0 << "the cut and skip fields leave no file of 10 to load (cut first 1000, cut last 0, skip 1)";
    QTest::newRow("cut last beyond the list")
        << "0" << "40" << "3" << 0 << "the cut and skip fields leave no file of 10 to load (cut first 0, cut last 40, skip 3)";
    QTest::newRow("the two cuts meet")
        << "6" << "4" << "1" << 0 << "the cut and skip fields leave no file of 10 to load (cut first 6, cut last 4, skip 1)";
    QTest::newRow("one file left") << "6" << "3" << "5" << 1 << "";
}

void TstBody::loadThatLeavesNoFile()
{
    // A selection of which the cut and skip fields leave no file loads
    // nothing (the "new" choice has still cleared the series): the user is
    // told at once in a notice, and the debug output has the reason.
    QFETCH(QString, cutFirst);
    QFETCH(QString, cutLast);
    QFETCH(QString, skip);
    QFETCH(int, loaded);
    QFETCH(QString, reason);
    Body b;
    QVERIFY(showLoaded(b));
    SelectDataFiles *sel = b.ui.SelectI1Files;
    sel->ui->CutFirst->setText(cutFirst);
    sel->ui->CutLast->setText(cutLast);
    sel->ui->Skip->setText(skip);
    QSignalSpy ended(&b, &Body::seriesLoadFinished);
    MessageCapture log;
    emit sel->filesSelected(series.i1Files, true);
    const QStringList notices = noticecheck::take();
    if (reason.isEmpty()) {
        QCOMPARE(notices, QStringList());
    } else {
        QCOMPARE(notices, QStringList{"Nothing was loaded into the I1 series. | " + reason});
        QVERIFY(log.has({"I1", reason}));
    }
    QVERIFY(ended.wait(testwait::boundMs));
    QCOMPARE(b.i1Images.size(), loaded);
    QCOMPARE(b.i0Images.size(), series.i0Files.size());
    QCOMPARE(noticecheck::take(), QStringList());
}

void TstBody::sliderShowsImage_data()
{
    // From the last of ten images (slider at 9, page step 10).
    QTest::addColumn<int>("key");    // 0: a mouse click instead
    QTest::addColumn<int>("button"); // the button of the click
    QTest::addColumn<double>("at");  // where on the track, 0..1 of its width
    QTest::newRow("key Left") << int(Qt::Key_Left) << 0 << 0.0;
    QTest::newRow("key Down") << int(Qt::Key_Down) << 0 << 0.0;
    QTest::newRow("key Home") << int(Qt::Key_Home) << 0 << 0.0;
    QTest::newRow("key Page Down") << int(Qt::Key_PageDown) << 0 << 0.0;
    QTest::newRow("left click on the track") << 0 << int(Qt::LeftButton) << 0.1;
    QTest::newRow("middle click on the track") << 0 << int(Qt::MiddleButton) << 0.4;
}

void TstBody::sliderShowsImage()
{
    // However the user moves the slider, the display, the I1 selector and
    // the plot's energy marker follow it (not only when it is dragged).
    QFETCH(int, key);
    QFETCH(int, button);
    QFETCH(double, at);
    Body b;
    QVERIFY(showLoaded(b));
    QSlider *slider = b.ui.SeekBar;
    QCOMPARE(slider->value(), 9);
    QVERIFY(b.ui.dispA->data == b.i1Images.at(9));
    if (key) {
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key(key));
    } else {
        QTest::mouseClick(slider, Qt::MouseButton(button), {},
                          QPoint(int(at * slider->width()), slider->height() / 2));
    }
    const int n = slider->value();
    QVERIFY(n < 9);
    QCOMPARE(b.ui.SelectI1Files->ui->Selected->currentIndex(), n);
    QVERIFY(b.ui.dispA->data == b.i1Images.at(n));
    QCOMPARE(b.plotWindow->markerEnergy, b.i1Images.at(n)->energy);
    // The way back with a key: the image follows again.
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(slider->value(), 9);
    QVERIFY(b.ui.dispA->data == b.i1Images.at(9));
}

void TstBody::newSelectionDuringLoad()
{
    // A long first selection (one file read again and again), replaced by a
    // new one while it loads: only the new series remains.
    Body b;
    QStringList longList;
    for (int i = 0; i < 3000; i++)
        longList << big;
    QSignalSpy first(b.i1Loader, &LoadTiff::loaded);
    emit b.ui.SelectI1Files->filesSelected(longList, true);
    QVERIFY(first.wait(testwait::boundMs));
    QVERIFY(b.i1Loader->busy.load());
    emit b.ui.SelectI1Files->filesSelected(series.i1Files.mid(2, 3), true);
    QTRY_VERIFY_WITH_TIMEOUT(!b.i1Loader->busy.load() && b.i1Images.size() == 3, testwait::boundMs);
    QTest::qWait(50);
    QCOMPARE(b.i1Images.size(), 3);
    for (int k = 0; k < 3; k++) {
        QCOMPARE(b.i1Images.at(k)->fileName, series.i1Files.at(2 + k));
        QCOMPARE(b.i1Images.at(k)->energy, series.energies.at(2 + k));
    }
    QCOMPARE(b.ui.SelectI1Files->ui->Selected->count(), 3);
}

void TstBody::cursorSpectrum_data()
{
    QTest::addColumn<bool>("fluo");
    QTest::addColumn<bool>("withI0");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("hw");
    QTest::addColumn<int>("vw");
    QTest::addColumn<int>("shift");
    QTest::newRow("transmission, middle") << false << true << 8 << 6 << 2 << 1 << 0;
    QTest::newRow("fluorescence, middle") << true << true << 8 << 6 << 2 << 1 << 0;
    QTest::newRow("corner, box over the edge") << false << true << 0 << 0 << 3 << 3 << 0;
    QTest::newRow("last pixel") << false << true << 15 << 11 << 1 << 1 << 0;
    QTest::newRow("negative half sizes") << false << true << 5 << 5 << -2 << -1 << 0;
    QTest::newRow("one-pixel box") << false << true << 5 << 5 << 0 << 0 << 0;
    QTest::newRow("shifted I1 images") << false << true << 5 << 5 << 1 << 1 << 3;
    QTest::newRow("no I0: transmission") << false << false << 7 << 4 << 1 << 1 << 0;
    QTest::newRow("no I0: fluorescence") << true << false << 7 << 4 << 1 << 1 << 0;
    QTest::newRow("outside, left") << false << true << -1 << 4 << 1 << 1 << 0;
    QTest::newRow("outside, right") << false << true << 16 << 4 << 1 << 1 << 0;
}

void TstBody::cursorSpectrum()
{
    QFETCH(bool, fluo);
    QFETCH(bool, withI0);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, hw);
    QFETCH(int, vw);
    QFETCH(int, shift);

    Body b;
    QVERIFY(loadSeries(b, series.i1Files, true));
    if (withI0)
        QVERIFY(loadSeries(b, series.i0Files, false));
    for (TiffData *t : b.i1Images)
        t->xShift = shift;
    b.ui.FluoType->setChecked(fluo);
    b.ui.HWidth->setText(QString::number(hw));
    b.ui.VWidth->setText(QString::number(vw));
    b.showXafsSpectrum(x >= 0 ? x + 0.7 : x - 0.7, y + 0.2); // truncated toward zero

    const Spectrum s = b.xafsSpectrumAt(x, y, hw, vw);
    const Spectrum raw = b.rawSpectrumAt(x, y, hw, vw);
    const bool inside = x >= 0 && y >= 0 && x < 16 && y < 12;
    QCOMPARE(s.count(), inside ? series.energies.size() : 0);
    QCOMPARE(raw.count(), s.count());
    for (int i = 0; i < s.count(); i++) {
        const TiffData *i1 = b.i1Images.at(i);
        const double s1 = boxSumOf(i1, x, y, hw, vw);
        const double s0 = withI0 ? boxSumOf(b.i0Images.at(i), x, y, hw, vw) : 1.0;
        const double expected = fluo ? s1 / s0 : (s1 * s0 > 0 ? std::log(s0 / s1) : 1.0);
        QCOMPARE(s.xAt(i), series.energies.at(i));
        QVERIFY2(std::fabs(s.yAt(i) - expected) <= 1e-12 * std::max(1.0, std::fabs(expected)),
                 qPrintable(QString("point %1: %2 != %3").arg(i).arg(s.yAt(i)).arg(expected)));
        QCOMPARE(raw.yAt(i), s1);
    }
    // The plot window received the normalised spectrum and the raw sums.
    QCOMPARE(b.plotWindow->sample.count(), s.count());
    for (int i = 0; i < s.count(); i++)
        QCOMPARE(b.plotWindow->sample.yAt(i), s.yAt(i));
    QCOMPARE(b.plotWindow->rawSum.count(), raw.count());
    QCOMPARE(b.cursorX, x);
    QCOMPARE(b.cursorY, y);
}

void TstBody::labelsAndProfiles()
{
    Body b;
    QVERIFY(showLoaded(b));
    b.ui.HWidth->setText("1");
    b.ui.VWidth->setText("2");
    b.ui.dispA->repaint();

    // Move the mouse to the centre of image pixel (5, 3).
    const ChCoord &c = b.ui.dispA->coord;
    const QPoint p(int(c.realToScreenX(5.5)), int(c.realToScreenY(3.5)));
    mouse::move(b.ui.dispA, p);
    QCOMPARE(b.cursorX, 5);
    QCOMPARE(b.cursorY, 3);
    QCOMPARE(b.ui.Position->text(), QString("(   5,    3)"));
    QCOMPARE(b.ui.EShiftOnTbl->text(), QString(" 0.00"));
    // No standard loaded: no shift from it to show.
    QCOMPARE(b.ui.EShiftFromStd->text(), QString());

    // The value read-out: the pixel of the shown image, with separators.
    const TiffData *shown = b.i1Images.last();
    const double v = shown->pixelAt(5, 3);
    QVERIFY(v >= 1000); // the synthetic counts have thousands
    QCOMPARE(b.ui.Value->text(), withThousandsSeparators(QString::number(v, 'g', 6)));
    QVERIFY(b.ui.Value->text().contains(','));

    // Row profile: one point per column, box 3 wide and 2*VWidth+1 tall.
    const Spectrum &h = b.ui.HCross->profile;
    QCOMPARE(h.count(), 16);
    QCOMPARE(b.ui.HCross->cursor, 5);
    const TiffData *i0 = b.i0Images.last();
    for (int col : {0, 5, 15}) {
        const double s1 = boxSumOf(shown, col, 3, 1, 2);
        const double s0 = boxSumOf(i0, col, 3, 1, 2);
        QCOMPARE(h.yAt(col), std::log(s0 / s1));
    }
    const Spectrum &vp = b.ui.VCross->profile;
    QCOMPARE(vp.count(), 12);
    QCOMPARE(b.ui.VCross->cursor, 3);
    QCOMPARE(vp.yAt(7), std::log(boxSumOf(i0, 5, 7, 1, 1) / boxSumOf(shown, 5, 7, 1, 1)));

    // The I0 view: the profiles are box sums of the I0 image at the I0
    // selector's current entry (I0 arrivals do not move it: the first).
    QTest::mouseClick(b.ui.ShowI0, Qt::LeftButton);
    QCOMPARE(b.ui.SelectI0Files->ui->Selected->currentIndex(), 0);
    mouse::move(b.ui.dispA, p);
    QCOMPARE(b.ui.HCross->profile.yAt(4), boxSumOf(b.i0Images.first(), 4, 3, 1, 2));

    // Overlay: the red box around the cursor pixel is painted.
    const QImage img = b.ui.dispA->grab().toImage();
    const int boxLeft = int(c.realToScreenX(5 - 1));
    bool red = false;
    for (int yy = 0; yy < img.height() && !red; yy++)
        red = img.pixelColor(boxLeft, yy) == QColor(255, 0, 0) || img.pixelColor(boxLeft + 1, yy) == QColor(255, 0, 0);
    QVERIFY(red);

    // With a standard (as the calibration panel loads it into the main
    // window and into the plot window) the label shows the half-height
    // energy of the cursor spectrum less that of the standard.
    QVERIFY(b.calibStd.load(KORVELIN_FIXTURES "/spectrum/Fe_metal_rt_01_mu.dat"));
    b.calibStd.refit(false);
    b.plotWindow->reference = b.calibStd;
    QTest::mouseClick(b.ui.ShowData, Qt::LeftButton);
    mouse::move(b.ui.dispA, p);
    const double dE = b.plotWindow->sample.crossX(0.5, 0) - b.calibStd.crossX(0.5, 0);
    QVERIFY(std::fabs(dE) > 0.01);
    QCOMPARE(b.ui.EShiftFromStd->text(), QString::asprintf("%5.2f", dE));

    if (!qEnvironmentVariableIsEmpty("KORVELIN_SAVE_PNG")) {
        const QString d = qEnvironmentVariable("KORVELIN_SAVE_PNG");
        b.grab().save(d + "/body.png");
        b.plotWindow->grab().save(d + "/body-plot.png");
    }
}

// The row and column profiles through the shown image equal ln(S0/S1) of
// box sums taken one by one (S0 interpolated between the I0 pair), or the I0
// box sums in the I0 view: along every row and column, edges included, after
// the shown image changes, while the shown image is shifted (as the
// alignment shifts it), and after both series are loaded again with other
// pixels.
void TstBody::profilesEqualBoxSums()
{
    Body b;
    QVERIFY(showLoaded(b));
    auto expected = [&](const TiffData *img, bool i1, int x, int y, int dx, int dy) {
        const double s1 = boxSumOf(img, x, y, dx, dy);
        if (!i1)
            return s1;
        const double s0 = interpolateSums(b.i0Images, img->energy,
                                          [&](int k) { return boxSumOf(b.i0Images[k], x, y, dx, dy); });
        return s1 * s0 > 0 ? std::log(s0 / s1) : 1.0;
    };
    // Every profile of the shown image; false (with a message) at the first
    // point that differs.
    auto profilesRight = [&](const QString &when) {
        const bool i1 = b.ui.ShowData->isChecked();
        const SelectDataFiles *selector = i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files;
        const TiffData *img = (i1 ? b.i1Images : b.i0Images).at(selector->ui->Selected->currentIndex());
        const int halves[][2] = {{2, 1}, {0, 0}, {20, 3}};
        for (const auto &h : halves)
            for (bool alongRow : {false, true}) {
                const int lines = alongRow ? b.imageH : b.imageW;
                const int length = alongRow ? b.imageW : b.imageH;
                for (int line = 0; line < lines; line++) {
                    const Spectrum p =
                        alongRow ? b.hProfileAt(line, h[0], h[1], i1) : b.vProfileAt(line, h[0], h[1], i1);
                    if (p.count() != length) {
                        qWarning() << when << "profile of" << p.count() << "points";
                        return false;
                    }
                    for (int c = 0; c < length; c++) {
                        const double want = alongRow ? expected(img, i1, c, line, h[0], h[1])
                                                     : expected(img, i1, line, c, h[0], h[1]);
                        if (p.yAt(c) != want || p.xAt(c) != c) {
                            qWarning() << when << (alongRow ? "row" : "column") << line << "point" << c << "half sizes"
                                       << h[0] << h[1] << ":" << p.yAt(c) << "!=" << want;
                            return false;
                        }
                    }
                }
            }
        return true;
    };
    QVERIFY(profilesRight("last image"));
    for (int n : {0, 4}) {
        b.ui.SelectI1Files->select(n);
        QVERIFY(profilesRight(QString("image %1").arg(n)));
    }
    TiffData *shown = b.i1Images.at(4);
    shown->xShift = 2;
    shown->yShift = -1;
    QVERIFY(profilesRight("shifted image"));
    shown->xShift = shown->yShift = 0;
    QVERIFY(profilesRight("shift undone"));
    const int made = b.columnCopies.copiesMade();
    QVERIFY(made >= 3); // the column profiles were read from copies

    QTest::mouseClick(b.ui.ShowI0, Qt::LeftButton);
    b.ui.SelectI0Files->select(3);
    QVERIFY(profilesRight("I0 view"));

    // Both series again, with other pixels (and images at other addresses,
    // or at the same ones).
    QTemporaryDir other;
    QVERIFY(other.isValid());
    SyntheticSeries::Options o;
    o.width = 16;
    o.height = 12;
    o.energies = SyntheticSeries::evenEnergies(7090, 7160, 10);
    o.beamPeak = 30000;
    o.maxThickness = 2.5;
    const SyntheticSeries::Series again = SyntheticSeries::write(other.path(), o);
    QVERIFY2(again.ok, qPrintable(again.error));
    QVERIFY(loadSeries(b, again.i1Files, true));
    QVERIFY(loadSeries(b, again.i0Files, false));
    QVERIFY(profilesRight("I0 view, series loaded again"));
    QTest::mouseClick(b.ui.ShowData, Qt::LeftButton);
    b.ui.SelectI1Files->select(4);
    QVERIFY(profilesRight("series loaded again"));
    QVERIFY(b.columnCopies.copiesMade() > made);
}

void TstBody::clearingBlanksOnlyTheShownSeries_data()
{
    QTest::addColumn<bool>("i0View");
    QTest::addColumn<bool>("reloadI1");
    QTest::addColumn<bool>("blank");
    QTest::newRow("I1 shown, new I0") << false << false << false;
    QTest::newRow("I0 shown, new I1") << true << true << false;
    QTest::newRow("I0 shown, new I0") << true << false << true;
}

// Loading a series with "new" clears it first: the display goes blank only
// when it shows that series.
void TstBody::clearingBlanksOnlyTheShownSeries()
{
    QFETCH(bool, i0View);
    QFETCH(bool, reloadI1);
    QFETCH(bool, blank);

    Body b;
    QVERIFY(showLoaded(b));
    if (i0View)
        QTest::mouseClick(b.ui.ShowI0, Qt::LeftButton);
    const TiffData *shown = b.ui.dispA->data;
    QVERIFY(shown == (i0View ? b.i0Images.first() : b.i1Images.last()));

    QVERIFY(loadSeries(b, reloadI1 ? series.i1Files : series.i0Files, reloadI1));
    QCOMPARE(b.i1Images.size(), series.i1Files.size());
    QCOMPARE(b.i0Images.size(), series.i0Files.size());
    if (blank) {
        QVERIFY(b.ui.dispA->data == nullptr);
        return;
    }
    // An image of the shown series is on view (I1 arrivals show the image
    // of their index in the shown list).
    QVERIFY(b.ui.dispA->data != nullptr);
    QVERIFY((i0View ? b.i0Images : b.i1Images).contains(b.ui.dispA->data));
    QVERIFY(b.ui.dispA->image != nullptr);
}

void TstBody::extremeHalfSizes_data()
{
    QTest::addColumn<QString>("xw");
    QTest::addColumn<QString>("yw");
    QTest::newRow("largest") << "2147483647" << "2147483647";
    QTest::newRow("smallest") << "-2147483648" << "-2147483648";
    QTest::newRow("mixed") << "2147483647" << "-2147483648";
}

// Half sizes typed at the ends of the int range: the cursor spectrum, the
// profiles and the overlay box cope (the box spans the whole image), with no
// overflow in the sanitizer build.
void TstBody::extremeHalfSizes()
{
    QFETCH(QString, xw);
    QFETCH(QString, yw);
    Body b;
    QVERIFY(showLoaded(b));
    b.ui.HWidth->setText(xw);
    b.ui.VWidth->setText(yw);
    b.ui.dispA->repaint();
    const ChCoord &c = b.ui.dispA->coord;
    mouse::move(b.ui.dispA, QPoint(int(c.realToScreenX(5.5)), int(c.realToScreenY(3.5))));
    QCOMPARE(b.cursorX, 5);
    QCOMPARE(b.plotWindow->sample.count(), series.energies.size());
    QCOMPARE(b.ui.HCross->profile.count(), 16);
    QCOMPARE(b.ui.VCross->profile.count(), 12);
    // The box reaches beyond every edge: no red edge inside the display.
    const QImage img = b.ui.dispA->grab().toImage();
    int red = 0;
    for (int y = 0; y < img.height(); y++)
        for (int x = 0; x < img.width(); x++)
            red += img.pixelColor(x, y) == QColor(255, 0, 0);
    QCOMPARE(red, 0);
}

void TstBody::closeDuringLongLoad()
{
    // A 1024 x 1024 image read 3000 times (6 GB, far longer than the bound
    // below even on an idle machine): closing the main window while the
    // series loads ends promptly, frees every image and runs clean. (The
    // bound leaves room for a busy machine of one core: the loader ends
    // after the image it reads.)
    QStringList files;
    for (int i = 0; i < 3000; i++)
        files << big;
    auto *b = new Body;
    b->show();
    QSignalSpy loaded(b->i1Loader, &LoadTiff::loaded);
    emit b->ui.SelectI1Files->filesSelected(files, true);
    QVERIFY(loaded.wait(testwait::boundMs));
    QVERIFY(b->i1Loader->busy.load());
    QSignalSpy closing(b, &Body::finishing);
    b->close();
    QCOMPARE(closing.count(), 1);
    QElapsedTimer t;
    t.start();
    delete b;
    QVERIFY2(t.elapsed() < 30000, qPrintable(QString("shut-down took %1 ms").arg(t.elapsed())));
}

void TstBody::shortReferenceScanFileIsShown()
{
    // A reference scan file with angles for 3 of the 10 images, chosen in
    // the energy panel: a load the user starts tells them once that the
    // later images all get the last energy.
    QTemporaryDir refDir;
    QFile f(refDir.filePath("scan.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write("angles\n14.0\n13.9\n13.8\n");
    f.close();
    Body b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    EOFSetup *eof = b.ui.SelectI1Files->eofSetup;
    eof->ui->FromRefFile->setChecked(true);
    eof->refFileSelected(f.fileName());
    QCOMPARE(eof->refEnergies.size(), 3);
    const QString why = QString("I1 series: the reference scan file %1 has energies for 3 files only: file 4 of "
                                "the list and every later file get its last energy, %2 eV")
                            .arg(f.fileName(), QString::number(eof->refEnergies.last(), 'f', 2));
    for (int load = 0; load < 2; ++load) {
        QTest::ignoreMessage(QtDebugMsg, qPrintable(why));
        QVERIFY(loadSeries(b, series.i1Files, true));
        QCOMPARE(b.i1Images.size(), 10);
        QCOMPARE(b.i1Images.last()->energy, eof->refEnergies.last());
        QCOMPARE(noticecheck::take(),
                 QStringList{"The reference scan file has too few energies for the series. | " + why});
    }
    // The I0 series takes its energies from its own panel: nothing to say.
    QVERIFY(loadSeries(b, series.i0Files, false));
    QCOMPARE(noticecheck::take(), QStringList());
}

QTEST_MAIN(TstBody)
#include "tst_body.moc"

