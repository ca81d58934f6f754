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

// Reads the header from the start of the stream; lines counts the lines
// read (the stream is left after the separator when there is one).
EMPHeader readHeader(QTextStream &in, int *lines)
{
    EMPHeader h;
    int n = 0;
    const QString first = in.readLine();
    ++n;
    if (!first.startsWith(QLatin1String(oldMagic)) && !first.startsWith(QLatin1String(magic))) {
        qDebug() << "Not a emp file.";
        *lines = n;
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
    while (in.readLineInto(&line)) {
        ++n;
        if (line.startsWith(QLatin1String(separator))) {
            h.valid = seenW && seenH && seenE && seenD;
            *lines = n;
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
    *lines = n;
    return h;
}

// Reads count numbers of the body into out. White space and line ends
// separate them; numbers beyond count are not read. When the stream ends
// early each missing number writes "run out!" and reads 0. A token that is no
// finite number stops the reading: false, with its line (counted from
// firstLine) and column in why.
bool readBody(QTextStream &in, long long count, int firstLine, std::vector<double> &out, QString *why)
{
    out.clear();
    out.reserve(size_t(count));
    QString line;
    int lineNo = firstLine - 1;
    while (qint64(out.size()) < count && in.readLineInto(&line)) {
        ++lineNo;
        const int n = line.size();
        const QChar *c = line.constData();
        int i = 0;
        while (i < n && qint64(out.size()) < count) {
            while (i < n && c[i].isSpace())
                ++i;
            if (i >= n)
                break;
            const int start = i;
            while (i < n && !c[i].isSpace())
                ++i;
            const QStringRef token = line.midRef(start, i - start);
            bool ok = false;
            const double v = token.toDouble(&ok);
            if (!ok || !std::isfinite(v)) {
                *why = QStringLiteral("line %1 column %2: \"%3\" is not a number")
                           .arg(lineNo)
                           .arg(start + 1)
                           .arg(token.left(40).toString());
                return false;
            }
            out.push_back(v);
        }
    }
    while (qint64(out.size()) < count) {
        qDebug() << "run out!";
        out.push_back(0.0);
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
    int lines = 0;
    return readHeader(in, &lines);
}

bool Body::saveEMap(QString fileName)
{
    const QString name = fileNameWithDefaultSuffix(fileName, QStringLiteral("emp"));
    const double d = calibCtrl->dSpacing();
    // The edge energy: the standard's, else the one kept with the map.
    const double e0 = calibStd.isEmpty() ? shiftMapEdgeEnergy : calibStd.crossX(0.5, Spectrum::Rising);
    if (!(e0 > 0)) {
        qDebug().noquote() << "Energy map not saved: no standard and no edge energy of the map :" << name;
        return false;
    }
    if (!hasBraggAngle(e0, d)) {
        qDebug().noquote() << QStringLiteral("Energy map not saved: no Bragg angle for %1 eV with d = %2 A :")
                                  .arg(e0, 0, 'g', 8)
                                  .arg(d, 0, 'g', 8)
                           << name;
        return false;
    }
    QSaveFile file(name);
    if (!openForSaving(file, QIODevice::WriteOnly)) {
        qDebug().noquote() << "Can not open" << name;
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    const AreaIterator &a = calibScan;
    out << magic << '\n';
    out << key("Record Date") << QDateTime::currentDateTime().toString("yy/MM/dd hh:mm:ss.zzz") << '\n';
    out << key("Std Edge Energy [eV]") << e0 << '\n';
    out << key("Spacing [nm]") << d << '\n';
    out << key("Width [pix]") << a.mapWidth << '\n';
    out << key("Height [pix]") << a.mapHeight << '\n';
    out << key("Bin Half Width [pix]") << a.halfW << '\n';
    out << key("Bin Half Height [pix]") << a.halfH << '\n';
    out << key("Area X0") << a.x0 << '\n';
    out << key("Area X1") << a.x1 << '\n';
    out << key("Area Y0") << a.y0 << '\n';
    out << key("Area Y1") << a.y1 << '\n';
    out << key("Std File Name") << calibCtrl->SelectStd->ui->Selected->text() << '\n';
    out << key("Shift Map Height") << shiftMap.height() << '\n';
    for (int i = 0; i < shiftMap.height(); ++i)
        out << key("Shift Map Width") << i << ' ' << shiftMap.width() << '\n';
    out << separator << '\n';

    logWithTime("EMap Write Start : ");
    const double theta0 = braggAngle(e0, d);
    QString row;
    for (int y = 0; y < imageH; ++y) {
        row.clear();
        for (int x = 0; x < imageW; ++x) {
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
    if (out.status() != QTextStream::Ok || !finishSaving(file, &reason)) {
        qDebug().noquote() << "Can not write" << name << ":" << (reason.isEmpty() ? file.errorString() : reason);
        return false;
    }
    logWithTime("EMap Write End   : ");
    return true;
}

bool Body::loadEMap(QString fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << "Can not open" << fileName;
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    int headerLines = 0;
    const EMPHeader h = readHeader(in, &headerLines);
    if (!h.valid) {
        qDebug().noquote() << "Invalid Energy Map Data File : " + fileName;
        return false;
    }
    const long long pixels = static_cast<long long>(h.width) * h.height;
    if (h.width <= 0 || h.height <= 0 || quint64(pixels) > TiffData::MaxPixels) {
        qDebug().noquote() << QStringLiteral("Energy Map size %1 x %2 is not a usable image size : ")
                                      .arg(h.width)
                                      .arg(h.height)
                                  + fileName;
        return false;
    }
    const bool sizeKnown = imageW >= 0 && imageH >= 0;
    if (sizeKnown && (h.width != imageW || h.height != imageH)) {
        qDebug().noquote() << QStringLiteral("Loading Energy Map size : %1 x %2 : is not matched to the current "
                                             "image size : %3 x %4")
                                  .arg(h.width)
                                  .arg(h.height)
                                  .arg(imageW)
                                  .arg(imageH);
        return false;
    }
    const double e0 = calibCtrl->edgeEnergy() > 0 ? calibCtrl->edgeEnergy() : h.stdEdgeEnergy;
    const double d = h.spacing;
    if (!hasBraggAngle(e0, d)) {
        qDebug().noquote() << QStringLiteral("Energy Map edge energy %1 eV and spacing %2 A give no Bragg angle : ")
                                      .arg(e0, 0, 'g', 8)
                                      .arg(d, 0, 'g', 8)
                                  + fileName;
        return false;
    }
    const double theta0 = braggAngle(e0, d);

    logWithTime("Start Reading EMP file ");
    std::vector<double> offsets;
    QString why;
    if (!readBody(in, pixels, headerLines + 1, offsets, &why)) {
        qDebug().noquote() << "Energy Map value at " + why + " : " + fileName;
        return false;
    }

    // The blocks of the calibration, held to the part of the walk that
    // touches the map so that a damaged header cannot ask for endless walks.
    int x0 = h.areaX0, x1 = h.areaX1, y0 = h.areaY0, y1 = h.areaY1;
    trimToMap(x0, x1, h.binHalfWidth, h.width);
    trimToMap(y0, y1, h.binHalfHeight, h.height);
    calibScan.init(h.width, h.height, h.binHalfWidth, h.binHalfHeight,
                   QRectF(x0, y0, double(x1) - x0, double(y1) - y0), -1, -1);
    shiftMap.resetToArea(calibScan);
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
