// The main window's image series: loading, clearing and browsing the I1 and
// I0 images, the display views and the per-image tools.
#include "Body.h"

#include <QDebug>
#include <QThread>
#include <cmath>

#include "BodyUtil.h"
#include "ColorBar.h"
#include "ColorScale.h"
#include "CrossSView.h"
#include "ImgDispA.h"
#include "LoadTiff.h"
#include "EOFSetup.h"
#include "Notice.h"
#include "SelectDataFiles.h"
#include "ui_SelectDataFiles.h"
#include "Tavrix.h"
#include "TextUtil.h"
#include "TiffData.h"
// Image series

bool Body::i1Shown() const
{
    return ui.ShowData->isChecked();
}

QVector<TiffData *> &Body::shownList()
{
    return i1Shown() ? i1Images : i0Images;
}

const QVector<TiffData *> &Body::shownList() const
{
    return i1Shown() ? i1Images : i0Images;
}

SelectDataFiles *Body::shownSelector() const
{
    return i1Shown() ? ui.SelectI1Files : ui.SelectI0Files;
}

TiffData *Body::currentShownImage() const
{
    const QVector<TiffData *> &list = shownList();
    const int n = shownSelector()->ui->Selected->currentIndex();
    return n >= 0 && n < list.size() ? list.at(n) : nullptr;
}


int Body::halfWidth() const
{
    return intOf(ui.HWidth);
}

int Body::halfHeight() const
{
    return intOf(ui.VWidth);
}

void Body::readI1Files(QStringList files, bool clearFirst)
{
    readFiles(ui.SelectI1Files, files, clearFirst, true);
}

void Body::readI0Files(QStringList files, bool clearFirst)
{
    readFiles(ui.SelectI0Files, files, clearFirst, false);
}

// Cut and skip of a selector as the loader gets them.
static void runLimits(const SelectDataFiles *selector, int *skip, int *cutFirst, int *cutLast)
{
    *cutLast = std::max(0, intOf(selector->ui->CutLast));
    *cutFirst = std::max(0, intOf(selector->ui->CutFirst));
    *skip = intOf(selector->ui->Skip);
    if (*skip <= 0)
        *skip = 1;
}

int Body::imagesOfRun(bool i1, int nFiles) const
{
    int skip, cutFirst, cutLast;
    runLimits(i1 ? ui.SelectI1Files : ui.SelectI0Files, &skip, &cutFirst, &cutLast);
    const qint64 span = qint64(nFiles) - cutLast - cutFirst;
    return span <= 0 ? 0 : int((span + skip - 1) / skip);
}

void Body::readFiles(SelectDataFiles *selector, const QStringList &files, bool clearFirst, bool i1)
{
    if (clearFirst)
        clearSeries(i1, QStringLiteral("the %1 series was replaced").arg(i1 ? "I1" : "I0"));
    int skip, cutFirst, cutLast;
    runLimits(selector, &skip, &cutFirst, &cutLast);
    if (i1) {
        i1RunsAsked++;
        emit loadI1Files(files, skip, cutFirst, cutLast);
    } else {
        i0RunsAsked++;
        emit loadI0Files(files, skip, cutFirst, cutLast);
    }
}

void Body::loadedI1(TiffData *image, int index, int run)
{
    loadedImage(image, index, run, true);
}

void Body::loadedI0(TiffData *image, int index, int run)
{
    loadedImage(image, index, run, false);
}

void Body::loadedImage(TiffData *image, int index, int run, bool i1)
{
    if (shuttingDown) {
        delete image;
        return;
    }
    LoadTiff *loader = i1 ? i1Loader : i0Loader;
    // Images of a run that a later selection replaced are deleted here.
    if (!loader->acceptImage(image, run))
        return;
    SelectDataFiles *selector = i1 ? ui.SelectI1Files : ui.SelectI0Files;
    QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    image->colorBar = ui.CBar;
    image->energy = selector->addFile(image->fileName, index);
    reportShortRefTable(selector, index, i1);
    list << image;
    seriesChanged();
    if (batchAwait == (i1 ? BatchAwait::I1Load : BatchAwait::I0Load))
        batchAwaitArrived++;
    if (loader->busy.load(std::memory_order_relaxed) && !selector->ui->ShowLatest->isChecked())
        return;
    showXafsSpectrum();
    if (!i1)
        return;
    takeImageSize();
    if (selector->ui->ShowLatest->isChecked())
        showData(i1Images.size() - 1);
    selector->ui->Selected->setCurrentIndex(i1Images.size() - 1);
}

void Body::reportShortRefTable(SelectDataFiles *selector, int index, bool i1)
{
    const QString shortfall = selector->eofSetup->refTableShortfall(index);
    if (shortfall.isEmpty())
        return;
    // A loader's runs end in the order they were asked for, each after its
    // images: this image belongs to the run after the last one ended.
    const int load = (i1 ? i1RunsEnded : i0RunsEnded) + 1;
    int &reported = i1 ? i1ShortRefLoad : i0ShortRefLoad;
    if (reported == load)
        return;
    reported = load;
    const QString why = QStringLiteral("%1 series: %2").arg(QLatin1String(i1 ? "I1" : "I0"), shortfall);
    qDebug().noquote() << why;
    if (batchAwait == (i1 ? BatchAwait::I1Load : BatchAwait::I0Load) && batchAwaitRun == load)
        batchLog(QStringLiteral("Err: %1: %2\n").arg(batchAwaitLine, why));
    else
        Notice::failure(this, tr("The reference scan file has too few energies for the series."), why);
}

void Body::takeImageSize()
{
    imageW = int(i1Images.first()->width);
    imageH = int(i1Images.first()->height);
    // A shift map of another size belongs to other images: kept, it would
    // shift the wrong pixels and be saved with a size the body does not have.
    const int mapW = shiftMap.width();
    const int mapH = shiftMap.height();
    if ((mapW > 0 || mapH > 0) && (mapW != imageW || mapH != imageH)) {
        qDebug().noquote() << QStringLiteral("The energy-shift map of %1 x %2 does not fit the images of %3 x %4: "
                                             "the map is cleared")
                                  .arg(mapW)
                                  .arg(mapH)
                                  .arg(imageW)
                                  .arg(imageH);
        clearShiftMap();
    }
    ui.SeekBar->setMaximum(i1Images.size() - 1);
}

void Body::i1LoadFinished()
{
    if (shuttingDown)
        return;
    i1RunsEnded++;
    if (!i1Images.isEmpty()) {
        takeImageSize();
        showXafsSpectrum();
    }
    emit seriesLoadFinished(true);
    batchOperationEnded(BatchAwait::I1Load);
}

void Body::i0LoadFinished()
{
    if (shuttingDown)
        return;
    i0RunsEnded++;
    if (!i0Images.isEmpty())
        showXafsSpectrum();
    emit seriesLoadFinished(false);
    batchOperationEnded(BatchAwait::I0Load);
}

void Body::clearI1Files()
{
    clearSeries(true, QStringLiteral("the I1 series was cleared"));
}

void Body::clearI0Files()
{
    clearSeries(false, QStringLiteral("the I0 series was cleared"));
}

void Body::clearSeries(bool i1, const QString &why)
{
    // A scan cannot go on without the images it reads: the blocks left would
    // be built from another series, or from none.
    cutScanShort(why);
    // Runs still loading for this series are outdated from now on: their
    // images are dropped, so a new selection leaves only the new series.
    (i1 ? i1Loader : i0Loader)->dropEarlierRuns();
    QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    // The display goes blank only when it shows an image of the cleared
    // series; a result map on view stays.
    if (list.contains(ui.dispA->data)) {
        ui.dispA->setImage(nullptr);
        if (!ui.dispA->resultMode)
            ui.dispA->result = nullptr;
    }
    (i1 ? ui.SelectI1Files : ui.SelectI0Files)->clearFiles();
    if (i1)
        imgProc.setImage(nullptr);
    deleteTiffDataList(list);
    ++seriesCleared;
    seriesChanged();
}

void Body::showData(int n)
{
    ui.SeekBar->setValue(n);
    const QVector<TiffData *> &list = shownList();
    if (n < 0 || n >= list.size())
        return;
    ui.dispA->setImage(list.at(n));
    ui.dispA->update();
    // The alignment panel works on I1 images only.
    if (i1Shown())
        imgProc.setImage(list.at(n));
}

void Body::seekImage(int n)
{
    showData(n);
}

void Body::selectedDataI0(bool)
{
    showData(shownSelector()->ui->Selected->currentIndex());
}

void Body::prev()
{
    shownSelector()->prev();
}

void Body::next()
{
    shownSelector()->next();
}

void Body::sliderMoved(int n)
{
    shownSelector()->select(n);
    const QVector<TiffData *> &list = shownList();
    if (n < 0 || n >= list.size())
        return;
    plotWindow->markerEnergy = list.at(n)->energy;
    plotWindow->update();
}

void Body::showShiftMap(bool)
{
    // A map without a rendered image is not shown; but leaving the view
    // always leaves it, or a map cleared while shown would keep the display
    // blank in every other view.
    if (!shiftMap.imgValid && ui.ShowShiftMap->isChecked())
        return;
    ui.dispA->resultMode = ui.ShowShiftMap->isChecked() || ui.ShowResAnalysis->isChecked();
    ui.dispA->result = &shiftMap;
    ui.dispA->update();
}

void Body::showResAnalysis(bool)
{
    ui.dispA->result = selectedResult();
    ui.dispA->resultMode = ui.ShowShiftMap->isChecked() || ui.ShowResAnalysis->isChecked();
    ui.dispA->update();
}

void Body::cBarUpdating()
{
    if (ui.ShowShiftMap->isChecked()) {
        if (shiftMap.imgValid)
            shiftMap.genImg();
    } else if (ui.ShowResAnalysis->isChecked()) {
        setupResAnalysisImage();
    } else if (TiffData *img = currentShownImage()) {
        img->makeImage();
    }
    ui.dispA->update();
}

void Body::cBarUpdated()
{
    if (ui.ShowShiftMap->isChecked() || ui.ShowResAnalysis->isChecked() || !currentShownImage()) {
        cBarUpdating();
        return;
    }
    for (TiffData *img : shownList())
        img->makeImage();
    ui.dispA->update();
}

void Body::showProcImg(bool on)
{
    Analyzed2DRes *r = selectedResult();
    if (!r)
        return;
    r->selectProcImg(on);
    update();
    ui.dispA->update();
}

void Body::deglitch()
{
    Analyzed2DRes *r = selectedResult();
    if (!r)
        return;
    r->deglitchFactor = ui.DeGlitchFactor->text().toDouble();
    r->deglitchRange = ui.DeGlitchRatio->text().toDouble();
    r->showProc = true;
    r->genImg();
    r->deglitch();
    update();
    ui.dispA->update();
}

void Body::showAnalyzedVals()
{
    Analyzed2DRes *r = selectedResult();
    if (!r)
        return;
    qDebug() << "vals of " << r->name;
    for (int y = 0; y < r->height(); y++)
        for (int x = 0; x < r->width(); x++)
            qDebug() << QString::asprintf("%4d %4d %15.6f %15.6f", x, y, r->valueAt(x, y),
                                          r->procValueAt(x, y));
}
