// The main window's energy calibration: the calibration panel, the standard
// spectrum, the energy-shift map measured block by block against the
// standard's edge, and what every spectrum built here takes from the map.
#include "Body.h"

#include <QDebug>
#include <QPoint>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "BlockRowSpectra.h"
#include "BodyUtil.h"
#include "CalibCtrl.h"
#include "ImgDispA.h"
#include "Notice.h"
#include "Tavrix.h"
#include "TextUtil.h"
#include "TiffData.h"
#include "XafsFileSelect.h"
#include "ui_XafsFileSelect.h"

namespace {

// The walk of an area in blocks of 2*half+1 visits a block only while its
// centre lies below the area's end: a remainder of 1 to half cells after
// the whole blocks of a row (or of the rows) is left without one. The
// centres of the blocks over those strips, on the walk's grid: one more
// block at the end of every row, one more row of blocks below the last,
// and the block at their corner. Their centres lie at or past the end of
// the area, and may lie outside the image.
QVector<QPoint> stripCentres(const AreaIterator &it)
{
    QVector<QPoint> centres;
    const int perRow = it.blocksPerRow();
    const int rows = it.rowCount();
    const long long stripX = static_cast<long long>(it.x0) + static_cast<long long>(perRow) * it.stepX;
    const long long stripY = static_cast<long long>(it.y0) + static_cast<long long>(rows) * it.stepY;
    const bool column = it.stepX > 0 && stripX < it.x1;
    const bool row = it.stepY > 0 && stripY < it.y1;
    const int cx = column ? int(stripX + it.halfW) : 0;
    const int cy = row ? int(stripY + it.halfH) : 0;
    if (column)
        for (int j = 0; j < rows; ++j)
            centres << QPoint(cx, it.y0 + it.halfH + j * it.stepY);
    if (row) {
        for (int i = 0; i < perRow; ++i)
            centres << QPoint(it.x0 + it.halfW + i * it.stepX, cy);
        if (column)
            centres << QPoint(cx, cy);
    }
    return centres;
}

} // namespace

void Body::setupCalibCtrl()
{
    shiftMap.setNo(0);
    calibCtrl = new CalibCtrl;
    connect(ui.OpenCalibCtrl, SIGNAL(clicked()), calibCtrl, SLOT(show()));
    connect(calibCtrl, SIGNAL(newStdFileLoaded()), this, SLOT(newStdFile()));
    // The standard is gone from the plot at once too.
    connect(calibCtrl, &CalibCtrl::stdFileDropped, this, [this]() {
        newStdFile();
        plotWindow->update();
    });
    // The panel's Exec, Save and Load: a calibration that could not run, or
    // a file the user picked that was not written or read, is shown to them.
    connect(calibCtrl, &CalibCtrl::execCalibration, this, [this]() {
        if (!execCalibration())
            Notice::failure(calibCtrl, tr("The calibration was not run."), calibrationError);
        else if (!calibrationWarning().isEmpty())
            Notice::failure(calibCtrl, tr("The standard's edge lies outside the energies of the series."),
                            calibrationWarning());
    });
    connect(calibCtrl, &CalibCtrl::saveEMap, this, [this](const QString &name) {
        if (!saveEMap(name))
            Notice::failure(calibCtrl, tr("The energy-shift map was not saved."), eMapFileError);
    });
    connect(calibCtrl, &CalibCtrl::loadEMap, this, [this](const QString &name) {
        if (!loadEMap(name))
            Notice::failure(calibCtrl, tr("The energy-shift map was not loaded."), eMapFileError);
    });
    connect(calibCtrl, &CalibCtrl::clearMap, this, &Body::clearShiftMap);
    ui.dispA->resultMode = ui.ShowShiftMap->isChecked();
}

double Body::shiftAt(int x, int y) const
{
    return shiftMap.valueAt(x, y);
}

bool Body::victoreenBackground() const
{
    return calibCtrl && calibCtrl->TargetBGVictreen->isChecked();
}

XafsSpectrum Body::shiftedSpectrumAt(int x, int y, int dx, int dy) const
{
    return XafsSpectrum(xafsSpectrumAt(x, y, dx, dy), victoreenBackground(), shiftAt(x, y));
}

bool Body::initAreaScan(AreaIterator &it) const
{
    return initAreaScan(it, halfWidth(), halfHeight());
}

bool Body::initAreaScan(AreaIterator &it, int halfW, int halfH) const
{
    const QSize size = i1ImageSize();
    if (size.isEmpty())
        return false;
    const int w = size.width();
    const int h = size.height();
    const QRectF rect = ui.dispA->selected ? ui.dispA->selection : ui.dispA->view;
    const QRectF clipped = rect.normalized().intersected(QRectF(0, 0, w, h));
    if (clipped.isEmpty())
        return false;
    AreaIterator a;
    a.init(w, h, halfW, halfH, clipped, -1, -1);
    // Inside the image the centres of the walk only grow from the first one:
    // when it lies inside, all do.
    if (!a.centreInMap())
        return false;
    it = a;
    return true;
}

void Body::newStdFile()
{
    if (!calibCtrl->stdSpectrum)
        return;
    plotWindow->reference = *calibCtrl->stdSpectrum;
    calibStd = *calibCtrl->stdSpectrum;
    calibStdFile = calibStd.isEmpty() ? QString() : calibCtrl->SelectStd->ui->Selected->text();
}

QString Body::calibrationObstacle() const
{
    AreaIterator scan;
    if (i1Images.isEmpty())
        return QStringLiteral("no I1 images are loaded");
    // Without one the map would hold the blocks' own edge energies.
    if (calibStd.isEmpty())
        return QStringLiteral("no standard spectrum is loaded");
    if (!initAreaScan(scan))
        return QStringLiteral("no block of the area lies inside the image");
    return QString();
}

QString Body::calibrationWarning() const
{
    if (i1Images.isEmpty() || calibStd.isEmpty())
        return QString();
    double lo = i1Images.first()->energy;
    double hi = lo;
    for (const TiffData *t : i1Images) {
        lo = std::min(lo, t->energy);
        hi = std::max(hi, t->energy);
    }
    const double edge = calibStd.halfHeightEnergy();
    if (edge >= lo && edge <= hi)
        return QString();
    return QStringLiteral("the standard's edge at %1 eV lies outside the energies of the I1 images, %2 to %3 eV: "
                          "every shift is mostly the distance between them")
        .arg(edge, 0, 'f', 2)
        .arg(lo, 0, 'f', 2)
        .arg(hi, 0, 'f', 2);
}

bool Body::execCalibration()
{
    calibrationError = calibrationObstacle();
    if (i1Images.isEmpty())
        return false;
    if (!calibrationError.isEmpty()) {
        qDebug().noquote() << "Calibration:" << calibrationError;
        return false;
    }
    AreaIterator scan;
    initAreaScan(scan);
    // The map has the size of the image: without the memory for it the
    // calibration does not run, and the map is cleared.
    if (!shiftMap.resetToArea(scan)) {
        clearShiftMap();
        calibrationError =
            noMemoryForMaps(QStringLiteral("the energy-shift map"), scan) + QStringLiteral("; the map is cleared");
        qDebug().noquote() << "Calibration:" << calibrationError;
        ui.dispA->update();
        return false;
    }
    logWithTime("Start Calibration");
    calibScan = scan;
    scanInputsChanged();
    const double eStd = calibStd.crossX(0.5, Spectrum::Rising);
    shiftMapEdgeEnergy = eStd;
    shiftMapStdFile = calibStdFile;

    // First pass: the edge of every block against the standard's. The
    // spectra of a row of blocks are built together.
    AreaIterator &it = calibScan;
    BlockRowSpectra rowSpectra(i1Images, i0Images, ui.FluoType->isChecked());
    Spectrum s;
    long long count = 0;
    double sum = 0;
    double minD = 1e300;
    double maxD = -1e300;
    auto tally = [&](double d) {
        ++count;
        sum += d;
        if (d < minD)
            minD = d;
        if (d > maxD)
            maxD = d;
    };
    auto block = [&](int k) {
        if (!it.centreInMap())
            return;
        rowSpectra.spectrumOf(k, s);
        const double d = s.crossX(0.5, Spectrum::Rising) - eStd;
        shiftMap.setData(it.curX, it.curY, it.halfW, it.halfH, d);
        tally(d);
    };
    const bool walked = rowSpectra.walk(
        it, false, block, [&] { qDebug() << "progress" << double(it.curY - it.y0) / double(it.y1 - it.y0) * 100; });
    if (!walked) {
        // A map measured in part would shift the spectra of some blocks and
        // not of others: it is cleared.
        clearShiftMap();
        calibrationError = rowSpectra.rowMemoryError(it.blocksPerRow()) + QStringLiteral("; the map is cleared");
        qDebug().noquote() << "Calibration:" << calibrationError;
        ui.dispA->update();
        return false;
    }
    // The strips the walk leaves at the end of the rows and below the last
    // row: each gets a block measured from the part of its box inside the
    // image, so that every cell of the area holds a measured shift.
    const QVector<QPoint> strips = stripCentres(it);
    QVector<double> stripShifts;
    stripShifts.reserve(strips.size());
    for (const QPoint &c : strips) {
        const Spectrum strip = clippedBoxSpectrumAt(c.x(), c.y(), it.halfW, it.halfH);
        const double d = strip.crossX(0.5, Spectrum::Rising) - eStd;
        shiftMap.setData(c.x(), c.y(), it.halfW, it.halfH, d);
        stripShifts << d;
        tally(d);
    }
    const double mean = sum / double(count);
    calibCtrl->DEMin->setText(QString::number(minD, 'g', 6));
    calibCtrl->DEMax->setText(QString::number(maxD, 'g', 6));
    calibCtrl->DEAvr->setText(QString::number(mean, 'g', 6));

    // Second pass over the same blocks: the spread about the mean.
    double squares = 0;
    bool newRow;
    it.restart();
    do {
        if (it.centreInMap()) {
            const double v = shiftMap.valueAt(it.curX, it.curY);
            squares += (v - mean) * (v - mean);
        }
    } while (it.next(newRow));
    for (double v : stripShifts)
        squares += (v - mean) * (v - mean);
    calibCtrl->DESigma->setText(QString::number(std::sqrt(squares / double(count)), 'g', 6));

    shiftMap.genImg();
    showRemadeMaps();
    qDebug() << "End Calibration   ";
    return true;
}

void Body::clearShiftMap()
{
    shiftMap.clear();
    shiftMapEdgeEnergy = 0;
    shiftMapStdFile.clear();
    scanInputsChanged();
}

void Body::normalizeEShift()
{
    qDebug() << "Start Normalize E Shift";
    shiftMap.deglitch2(40.0);
    // Deglitching replaces the blocks of the map's walk; the blocks over the
    // strips the walk leaves keep their measured values.
    if (shiftMap.data && shiftMap.procData) {
        const AreaIterator &a = shiftMap.area;
        for (const QPoint &c : stripCentres(a)) {
            const int xa = std::max(c.x() - a.halfW, 0);
            const int xb = std::min(c.x() + a.halfW, a.mapWidth - 1);
            const int ya = std::max(c.y() - a.halfH, 0);
            const int yb = std::min(c.y() + a.halfH, a.mapHeight - 1);
            for (int y = ya; y <= yb; ++y)
                for (int x = xa; x <= xb; ++x) {
                    const size_t k = size_t(y) * size_t(a.mapWidth) + size_t(x);
                    const double v = shiftMap.data[k];
                    shiftMap.procData[k] = v;
                    if (std::isfinite(v)) {
                        shiftMap.procMin = std::min(shiftMap.procMin, v);
                        shiftMap.procMax = std::max(shiftMap.procMax, v);
                    }
                }
        }
    }
    shiftMap.copyProc2Data();
    scanInputsChanged();
    shiftMap.genImg();
    showRemadeMaps();
    qDebug() << "End Normalize E Shift  ";
}
