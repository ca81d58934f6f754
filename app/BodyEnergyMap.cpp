// The main window's energy-shift map file (".emp", laid out in EMPFile.h):
// writing the map and loading one into it.
#include "Body.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QTextStream>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "CalibCtrl.h"
#include "EMPFile.h"
#include "ImgDispA.h"
#include "TextLines.h"
#include "TextUtil.h"
#include "TiffData.h"
#include "WholeFile.h"

namespace {

using emp::braggAngle;
using emp::braggEnergy;
using emp::hasBraggAngle;
using emp::key;
using emp::magic;
using emp::minReflectedAngle;
using emp::reflects;
using emp::separator;

// The part [a, b) of a walk along one axis (first centre a + half, step
// 2*half+1) whose blocks can touch cells 0 .. size-1, on the same grid.
void trimToMap(int &a, int &b, int half, int size)
{
    const long long h = std::llabs(static_cast<long long>(half));
    const long long step = 2 * h + 1;
    long long lo = qMin(a, b);
    long long hi = qMax(a, b);
    if (lo + h < -h) // centres below -half cover no cell
        lo += (-h - (lo + h) + step - 1) / step * step;
    if (hi > size + h)
        hi = size + h;
    if (hi < lo)
        hi = lo;
    a = int(qBound<long long>(INT_MIN, lo, INT_MAX));
    b = int(qBound<long long>(INT_MIN, hi, INT_MAX));
}

} // namespace

EMPHeader Body::loadEMapHeader(QTextStream &in)
{
    TextLines lines(in);
    return emp::readHeader(lines);
}

bool Body::saveEMap(QString fileName)
{
    const QString name = fileNameWithDefaultSuffix(fileName, QStringLiteral("emp"));
    auto refuse = [&](const QString &why) {
        qDebug().noquote() << why;
        eMapFileError = why;
        return false;
    };
    eMapFileError.clear();
    const double d = calibCtrl->dSpacing();
    // The loaded standard and its half-height energy; without one, the
    // standard and edge kept with the map (those of its calibration or of
    // the file it was read from).
    double e0 = shiftMapEdgeEnergy;
    QString stdFile = shiftMapStdFile;
    if (!calibStd.isEmpty()) {
        e0 = calibStd.halfHeightEnergy();
        stdFile = calibStdFile;
    }
    if (!(e0 > 0))
        return refuse("Energy map not saved: no standard and no edge energy of the map : " + name);
    // The header's edge energy is the energy the body's angles are taken
    // at: a reader that takes the header's energy gets back the shifts the
    // map holds now, whatever standard is loaded.
    if (!hasBraggAngle(e0, d))
        return refuse(QStringLiteral("Energy map not saved: no Bragg angle for %1 eV with d = %2 A : ")
                          .arg(e0, 0, 'g', 8)
                          .arg(d, 0, 'g', 8)
                      + name);
    // The header and the body both give the map's own size, so that the
    // file always reads back as written.
    const int mapW = shiftMap.width();
    const int mapH = shiftMap.height();
    if (mapW <= 0 || mapH <= 0)
        return refuse("Energy map not saved: the map is empty : " + name);
    // Every pixel's edge, e0 less its shift, must have an angle the crystal
    // reflects at, as the reader takes it: the header's energy to six
    // digits and the offset as written. A pixel without one would be
    // written as the undefined angle's marker, which no reader can take
    // back: nothing is written.
    const double e0Read = QString::number(e0, 'g', 6).toDouble();
    if (!hasBraggAngle(e0Read, d))
        return refuse(QStringLiteral("Energy map not saved: no Bragg angle for %1 eV with d = %2 A : ")
                          .arg(e0Read, 0, 'g', 8)
                          .arg(d, 0, 'g', 8)
                      + name);
    const double theta0 = braggAngle(e0, d);
    const double theta0Read = braggAngle(e0Read, d);
    for (int y = 0; y < mapH; ++y) {
        for (int x = 0; x < mapW; ++x) {
            const double e = e0 - shiftAt(x, y);
            bool readable = hasBraggAngle(e, d);
            if (readable) {
                // Six digits of the offset move its angle by less than 5e-4
                // degree: only near the ends of the range is the written
                // text read back to tell.
                const double v = braggAngle(e, d) - theta0;
                const double a = v + theta0Read;
                if (!(a >= minReflectedAngle + 1e-3 && a <= 90 - 1e-3))
                    readable = reflects(QString::number(v, 'g', 6).toDouble() + theta0Read);
            }
            if (!readable)
                return refuse(QStringLiteral("Energy map not saved: no Bragg angle for %1 eV with d = %2 A, "
                                             "the edge %3 eV less the shift %4 eV of pixel (%5, %6) : ")
                                  .arg(e, 0, 'g', 8)
                                  .arg(d, 0, 'g', 8)
                                  .arg(e0, 0, 'g', 8)
                                  .arg(shiftAt(x, y), 0, 'g', 8)
                                  .arg(x)
                                  .arg(y)
                              + name);
        }
    }
    // The header is made as text, the rows are written a block at a time:
    // the file's own writes tell why one failed.
    bool opened = false;
    auto writeMap = [&](QFileDevice &file, QString *reason) {
        opened = true;
        QString header;
        QTextStream out(&header);
        const AreaIterator &a = calibScan;
        out << magic << '\n';
        out << key("Record Date") << QDateTime::currentDateTime().toString("yy/MM/dd hh:mm:ss.zzz") << '\n';
        out << key("Std Edge Energy [eV]") << e0 << '\n';
        out << key("Spacing [nm]") << d << '\n';
        out << key("Width [pix]") << mapW << '\n';
        out << key("Height [pix]") << mapH << '\n';
        out << key("Bin Half Width [pix]") << a.halfW << '\n';
        out << key("Bin Half Height [pix]") << a.halfH << '\n';
        out << key("Area X0") << a.x0 << '\n';
        out << key("Area X1") << a.x1 << '\n';
        out << key("Area Y0") << a.y0 << '\n';
        out << key("Area Y1") << a.y1 << '\n';
        out << key("Std File Name") << stdFile << '\n';
        out << key("Shift Map Height") << mapH << '\n';
        for (int i = 0; i < mapH; ++i)
            out << key("Shift Map Width") << i << ' ' << mapW << '\n';
        out << separator << '\n';
        out.flush();
        if (!writeBytes(file, header.toUtf8(), reason))
            return false;

        logWithTime("EMap Write Start : ");
        QString row;
        QByteArray rows;
        for (int y = 0; y < mapH; ++y) {
            row.clear();
            for (int x = 0; x < mapW; ++x) {
                const double v = braggAngle(e0 - shiftAt(x, y), d) - theta0;
                row += QString::number(v, 'g', 6);
                row += QLatin1Char(' ');
            }
            row += QLatin1Char('\n');
            rows += row.toLatin1();
            if (rows.size() >= (1 << 20) || y == mapH - 1) {
                if (!writeBytes(file, rows, reason))
                    return false;
                rows.clear();
            }
        }
        return true;
    };
    QString reason;
    if (!saveFile(name, writeMap, &reason)) {
        if (opened)
            return refuse("Can not write " + name + " : " + reason);
        qDebug().noquote() << "Can not open" << name;
        eMapFileError = QStringLiteral("Can not open %1 : %2").arg(name, reason);
        return false;
    }
    logWithTime("EMap Write End   : ");
    return true;
}

bool Body::loadEMap(QString fileName)
{
    auto refuse = [&](const QString &why) {
        qDebug().noquote() << why;
        eMapFileError = why;
        return false;
    };
    eMapFileError.clear();
    EMPReader file;
    if (!file.open(fileName))
        return refuse(file.error());
    const EMPHeader &h = file.header();
    const bool sizeKnown = imageW >= 0 && imageH >= 0;
    if (sizeKnown && (h.width != imageW || h.height != imageH))
        return refuse(QStringLiteral("Loading Energy Map size : %1 x %2 : is not matched to the current "
                                     "image size : %3 x %4")
                          .arg(h.width)
                          .arg(h.height)
                          .arg(imageW)
                          .arg(imageH));
    const double e0 = calibCtrl->edgeEnergy() > 0 ? calibCtrl->edgeEnergy() : h.stdEdgeEnergy;
    // The header gives the spacing to six digits: a crystal of the panel
    // is read with its full spacing, as it was written with.
    const double d = CalibCtrl::crystalSpacing(h.spacing);
    if (!hasBraggAngle(e0, d))
        return refuse(QStringLiteral("Energy Map edge energy %1 eV and spacing %2 A give no Bragg angle : ")
                          .arg(e0, 0, 'g', 8)
                          .arg(h.spacing, 0, 'g', 8)
                      + fileName);
    const double theta0 = braggAngle(e0, d);

    logWithTime("Start Reading EMP file ");
    std::unique_ptr<double[]> offsets;
    if (!file.readOffsets(theta0, offsets))
        return refuse(file.error());

    // The blocks of the calibration, held to the part of the walk that
    // touches the map so that a damaged header cannot ask for endless walks.
    int x0 = h.areaX0, x1 = h.areaX1, y0 = h.areaY0, y1 = h.areaY1;
    trimToMap(x0, x1, h.binHalfWidth, h.width);
    trimToMap(y0, y1, h.binHalfHeight, h.height);
    AreaIterator scan;
    scan.init(h.width, h.height, h.binHalfWidth, h.binHalfHeight, QRectF(x0, y0, double(x1) - x0, double(y1) - y0),
              -1, -1);
    // A map of another size than the one held needs memory of its own.
    if (!shiftMap.resetToArea(scan)) {
        clearShiftMap();
        ui.dispA->update();
        return refuse(noMemoryForMaps(QStringLiteral("the energy-shift map"), scan)
                      + QStringLiteral("; the map is cleared : ") + fileName);
    }
    calibScan = scan;
    scanInputsChanged();
    size_t k = 0;
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x)
            shiftMap.setData(x, y, 0, 0, e0 - braggEnergy(offsets[k++] + theta0, d));
    if (!sizeKnown)
        setImageSize(h.width, h.height);
    shiftMapEdgeEnergy = e0;
    shiftMapStdFile = h.stdFileName;
    shiftMap.genImg();
    showRemadeMaps();
    logWithTime("End Reading EMP file   ");
    return true;
}
