// The energy-shift map file (".emp"): the map stored as monochromator angle
// offsets in degrees, so that it can be read back for another edge energy.
//
//   ###Korvelin::KRVL                    (files beginning "###KRVL" are read too)
//   <key padded to 24 characters>: value  (one header item per line)
//   ##-----------------
//   one line per image row: theta(E0 - shift) - theta(E0) of every pixel,
//   each value followed by a blank
//
// theta(E) = asin(hc / E / (2 d)) in degrees, with the crystal spacing d.
#include "Body.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "BraggConstants.h"
#include "CalibCtrl.h"
#include "ImgDispA.h"
#include "TextLines.h"
#include "TextUtil.h"
#include "TiffData.h"
#include "XafsFileSelect.h"
#include "WholeFile.h"
#include "ui_XafsFileSelect.h"

namespace {

const char *const magic = "###Korvelin::KRVL";
const char *const oldMagic = "###KRVL";
const char *const separator = "##-----------------";

// A header key: the name padded with blanks to 24 characters, then ": ".
QString key(const char *name)
{
    return QString::fromLatin1(name).leftJustified(24, QLatin1Char(' ')) + QStringLiteral(": ");
}

// Bragg angle in degrees of energy e (eV) on a crystal of spacing d
// (Angstrom); -1 where the angle is undefined.
double braggAngle(double e, double d)
{
    const double s = hcEvAngstrom / e / (2 * d);
    if (!(s >= -1 && s <= 1))
        return -1;
    return std::asin(s) / anglePi * 180;
}

// The angle is defined (and the energy and spacing physical).
bool hasBraggAngle(double e, double d)
{
    return e > 0 && d > 0 && std::isfinite(e) && std::isfinite(d) && hcEvAngstrom / e / (2 * d) <= 1;
}

// The energy (eV) at Bragg angle theta (degrees) on spacing d.
double braggEnergy(double theta, double d)
{
    return hcEvAngstrom / (2 * std::sin(theta / 180 * anglePi) * d);
}

// The first blank-separated word after the key, as an integer or a double
// (0 when it is no number or missing).
QString wordAfter(const QString &line, const QString &k)
{
    return argsAfterKey(line, k).value(0);
}

// Reads the header from the start of the text; the reader is left after the
// separator when there is one.
EMPHeader readHeader(TextLines &in)
{
    EMPHeader h;
    QString first;
    in.readLine(first);
    if (!first.startsWith(QLatin1String(oldMagic)) && !first.startsWith(QLatin1String(magic))) {
        qDebug() << "Not a emp file.";
        return h;
    }
    int *const intFields[] = {&h.width, &h.height, &h.binHalfWidth, &h.binHalfHeight,
                              &h.areaX0, &h.areaX1, &h.areaY0, &h.areaY1};
    const QString intKeys[] = {key("Width [pix]"), key("Height [pix]"), key("Bin Half Width [pix]"),
                               key("Bin Half Height [pix]"), key("Area X0"), key("Area X1"),
                               key("Area Y0"), key("Area Y1")};
    const QString energyKey = key("Std Edge Energy [eV]");
    const QString spacingKey = key("Spacing [nm]");
    bool seenW = false, seenH = false, seenE = false, seenD = false;
    QString line;
    while (in.readLine(line)) {
        if (line.startsWith(QLatin1String(separator))) {
            h.valid = seenW && seenH && seenE && seenD;
            return h;
        }
        bool matched = false;
        for (int i = 0; i < 8 && !matched; ++i) {
            if (startsWithKey(line, intKeys[i])) {
                *intFields[i] = wordAfter(line, intKeys[i]).toInt();
                seenW |= i == 0;
                seenH |= i == 1;
                matched = true;
            }
        }
        if (matched)
            continue;
        if (startsWithKey(line, energyKey)) {
            h.stdEdgeEnergy = wordAfter(line, energyKey).toDouble();
            seenE = true;
        } else if (startsWithKey(line, spacingKey)) {
            h.spacing = wordAfter(line, spacingKey).toDouble();
            seenD = true;
        }
    }
    if (in.failed())
        qDebug().noquote() << "Energy Map header: " + in.error();
    return h;
}

// Reads count angle offsets of the body into out. White space and line ends
// separate them; numbers beyond count are not read. False, with the reason in
// why, when a word is no finite number, when an offset added to theta0 is no
// angle the crystal reflects at (0 to 90 degrees; it would give no energy),
// or when the body ends early ("run out!" is written once).
bool readBody(TextLines &in, long long count, double theta0, std::vector<double> &out, QString *why)
{
    out.clear();
    out.reserve(size_t(count));
    QString word;
    while (qint64(out.size()) < count && in.readWord(word)) {
        bool ok = false;
        const double v = word.toDouble(&ok);
        const QString at = QStringLiteral("value at line %1 column %2: ").arg(in.lineNumber()).arg(in.column());
        if (!ok || !std::isfinite(v)) {
            *why = at + QStringLiteral("\"%1\" is not a number").arg(word.left(40));
            return false;
        }
        const double angle = v + theta0;
        if (!(angle > 0 && angle <= 90)) {
            *why = at + QStringLiteral("the angle offset %1 gives no energy").arg(word.left(40));
            return false;
        }
        out.push_back(v);
    }
    if (qint64(out.size()) < count) {
        qDebug() << "run out!";
        *why = QStringLiteral("body ends after %1 of %2 values").arg(out.size()).arg(count);
        return false;
    }
    return true;
}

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
    return readHeader(lines);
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
    // The edge energy: the standard's, else the one kept with the map.
    const double e0 = calibStd.isEmpty() ? shiftMapEdgeEnergy : calibStd.crossX(0.5, Spectrum::Rising);
    if (!(e0 > 0))
        return refuse("Energy map not saved: no standard and no edge energy of the map : " + name);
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
    QSaveFile file(name);
    if (!openForSaving(file, QIODevice::WriteOnly)) {
        qDebug().noquote() << "Can not open" << name;
        eMapFileError = QStringLiteral("Can not open %1 : %2").arg(name, file.errorString());
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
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
    out << key("Std File Name") << calibCtrl->SelectStd->ui->Selected->text() << '\n';
    out << key("Shift Map Height") << mapH << '\n';
    for (int i = 0; i < mapH; ++i)
        out << key("Shift Map Width") << i << ' ' << mapW << '\n';
    out << separator << '\n';

    logWithTime("EMap Write Start : ");
    const double theta0 = braggAngle(e0, d);
    QString row;
    for (int y = 0; y < mapH; ++y) {
        row.clear();
        for (int x = 0; x < mapW; ++x) {
            const double v = braggAngle(e0 - shiftAt(x, y), d) - theta0;
            row += QString::number(v, 'g', 6);
            row += QLatin1Char(' ');
        }
        row += QLatin1Char('\n');
        out << row;
        if (out.status() != QTextStream::Ok)
            break;
    }
    out.flush();
    QString reason;
    if (out.status() != QTextStream::Ok || !finishSaving(file, &reason))
        return refuse("Can not write " + name + " : " + (reason.isEmpty() ? file.errorString() : reason));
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
    QFile file(fileName);
    QString why;
    if (!TextLines::openRegular(file, &why)) {
        if (file.error() != QFileDevice::NoError)
            return refuse("Can not open " + fileName);
        return refuse(QStringLiteral("Energy Map file refused, %1 : ").arg(why) + fileName);
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    TextLines lines(in);
    const EMPHeader h = readHeader(lines);
    if (!h.valid)
        return refuse("Invalid Energy Map Data File : " + fileName);
    const long long pixels = static_cast<long long>(h.width) * h.height;
    if (h.width <= 0 || h.height <= 0 || quint64(pixels) > TiffData::MaxPixels)
        return refuse(QStringLiteral("Energy Map size %1 x %2 is not a usable image size : ").arg(h.width).arg(h.height)
                      + fileName);
    const bool sizeKnown = imageW >= 0 && imageH >= 0;
    if (sizeKnown && (h.width != imageW || h.height != imageH))
        return refuse(QStringLiteral("Loading Energy Map size : %1 x %2 : is not matched to the current "
                                     "image size : %3 x %4")
                          .arg(h.width)
                          .arg(h.height)
                          .arg(imageW)
                          .arg(imageH));
    // Every value takes a character and a separator: a header that declares
    // more values than the file can hold is refused before any memory is
    // reserved for them.
    const qint64 fileBytes = file.size();
    if (pixels > (fileBytes + 1) / 2)
        return refuse(QStringLiteral("Energy Map size %1 x %2 needs %3 values; the file of %4 bytes holds at most %5 : ")
                          .arg(h.width)
                          .arg(h.height)
                          .arg(pixels)
                          .arg(fileBytes)
                          .arg((fileBytes + 1) / 2)
                      + fileName);
    const double e0 = calibCtrl->edgeEnergy() > 0 ? calibCtrl->edgeEnergy() : h.stdEdgeEnergy;
    const double d = h.spacing;
    if (!hasBraggAngle(e0, d))
        return refuse(QStringLiteral("Energy Map edge energy %1 eV and spacing %2 A give no Bragg angle : ")
                          .arg(e0, 0, 'g', 8)
                          .arg(d, 0, 'g', 8)
                      + fileName);
    const double theta0 = braggAngle(e0, d);

    logWithTime("Start Reading EMP file ");
    std::vector<double> offsets;
    if (!readBody(lines, pixels, theta0, offsets, &why))
        return refuse("Energy Map " + why + " : " + fileName);

    // The blocks of the calibration, held to the part of the walk that
    // touches the map so that a damaged header cannot ask for endless walks.
    int x0 = h.areaX0, x1 = h.areaX1, y0 = h.areaY0, y1 = h.areaY1;
    trimToMap(x0, x1, h.binHalfWidth, h.width);
    trimToMap(y0, y1, h.binHalfHeight, h.height);
    calibScan.init(h.width, h.height, h.binHalfWidth, h.binHalfHeight,
                   QRectF(x0, y0, double(x1) - x0, double(y1) - y0), -1, -1);
    shiftMap.resetToArea(calibScan);
    scanInputsChanged();
    size_t k = 0;
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x)
            shiftMap.setData(x, y, 0, 0, e0 - braggEnergy(offsets[k++] + theta0, d));
    if (!sizeKnown) {
        imageW = h.width;
        imageH = h.height;
    }
    shiftMapEdgeEnergy = e0;
    shiftMap.genImg();
    ui.dispA->update();
    logWithTime("End Reading EMP file   ");
    return true;
}
