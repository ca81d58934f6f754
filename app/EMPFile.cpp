/*
 * Reads ".emp" energy-map files: a header of keyed lines ended by a separator line, then one angle
 * offset per pixel as blank-separated words. readHeader parses the header from a TextLines reader.
 * EMPReader::open checks that header and the file size, and readOffsets then reads the body from
 * where the header stopped, so open must come first. The Bragg helpers convert between photon
 * energy and crystal angle in degrees, and reflects bounds the angles an offset may give.
 */
#include "EMPFile.h"

#include <QDebug>
#include <cmath>
#include <new>

#include "BraggConstants.h"
#include "TextUtil.h"
#include "TiffData.h"

namespace emp {

const char *const magic = "###Korvelin::KRVL";
const char *const oldMagic = "###KRVL";
const char *const separator = "##-----------------";

QString key(const char *name)
{
    // Pads the name to 24 characters and appends ": ", the fixed column of a header line: "Area
    // X0" gets 17 blanks.
    return QString::fromLatin1(name).leftJustified(24, QLatin1Char(' ')) + QStringLiteral(": ");
}

double braggAngle(double e, double d)
{
    // sin θ from Bragg's law, hc / (2 d E); outside [-1, 1] there is no angle, and the negated
    // test also catches NaN.
    const double s = hcEvAngstrom / e / (2 * d);
    if (!(s >= -1 && s <= 1))
        return -1;
    return std::asin(s) / anglePi * 180;
}

bool reflects(double angle)
{
    return angle >= minReflectedAngle && angle <= 90;
}

bool hasBraggAngle(double e, double d)
{
    // The ratio test runs before braggAngle so a ratio above 1 fails here; positive e and d keep
    // it above 0.
    return e > 0 && d > 0 && std::isfinite(e) && std::isfinite(d) && hcEvAngstrom / e / (2 * d) <= 1
           && reflects(braggAngle(e, d));
}

double braggEnergy(double theta, double d)
{
    // The inverse of braggAngle: θ = 90 gives hc / (2 d), the lowest energy an angle up to 90
    // reaches.
    return hcEvAngstrom / (2 * std::sin(theta / 180 * anglePi) * d);
}

namespace {

// The first blank-separated word after the key (empty when missing).
QString wordAfter(const QString &line, const QString &k)
{
    return argsAfterKey(line, k).value(0);
}

} // namespace

EMPHeader readHeader(TextLines &in)
{
    EMPHeader h;
    QString first;
    in.readLine(first);
    // Either header line is accepted; otherwise the header is returned as constructed, without
    // reading further.
    if (!first.startsWith(QLatin1String(oldMagic)) && !first.startsWith(QLatin1String(magic))) {
        qDebug() << "Not a emp file.";
        return h;
    }
    // intFields and intKeys are paired by index; width and height must stay at 0 and 1 for the
    // seen flags below.
    int *const intFields[] = {&h.width, &h.height, &h.binHalfWidth, &h.binHalfHeight,
                              &h.areaX0, &h.areaX1, &h.areaY0, &h.areaY1};
    const QString intKeys[] = {key("Width [pix]"), key("Height [pix]"), key("Bin Half Width [pix]"),
                               key("Bin Half Height [pix]"), key("Area X0"), key("Area X1"),
                               key("Area Y0"), key("Area Y1")};
    const QString energyKey = key("Std Edge Energy [eV]");
    const QString spacingKey = key("Spacing [nm]");
    const QString stdFileKey = key("Std File Name");
    bool seenW = false, seenH = false, seenE = false, seenD = false;
    QString line;
    while (in.readLine(line)) {
        if (line.startsWith(QLatin1String(separator))) {
            // valid is set only here, when the separator arrives and width, height, edge energy
            // and spacing were all given; a file that ends first keeps the constructed value.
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
        } else if (startsWithKey(line, stdFileKey)) {
            // The whole rest of the line: a file name may hold blanks.
            h.stdFileName = line.mid(stdFileKey.size());
        }
    }
    if (in.failed())
        qDebug().noquote() << "Energy Map header: " + in.error();
    return h;
}

} // namespace emp

EMPReader::EMPReader() : m_in(&m_file), m_lines(m_in)
{
    m_in.setCodec("UTF-8");
}

bool EMPReader::fail(const QString &why)
{
    m_error = why;
    return false;
}

bool EMPReader::open(const QString &fileName)
{
    m_fileName = fileName;
    m_file.setFileName(fileName);
    QString why;
    if (!TextLines::openRegular(m_file, &why)) {
        if (m_file.error() != QFileDevice::NoError)
            return fail("Can not open " + fileName);
        return fail(QStringLiteral("Energy Map file refused, %1 : ").arg(why) + fileName);
    }
    m_in.setDevice(&m_file);
    m_header = emp::readHeader(m_lines);
    const EMPHeader &h = m_header;
    if (!h.valid)
        return fail("Invalid Energy Map Data File : " + fileName);
    const long long pixels = values();
    if (h.width <= 0 || h.height <= 0 || quint64(pixels) > TiffData::MaxPixels)
        return fail(QStringLiteral("Energy Map size %1 x %2 is not a usable image size : ").arg(h.width).arg(h.height)
                    + fileName);
    const qint64 fileBytes = m_file.size();
    // Every value takes at least one character and a separator, so n values need at least 2n - 1
    // bytes: the 5 bytes "1 2 3" hold 3 = (5 + 1) / 2.
    if (pixels > (fileBytes + 1) / 2)
        return fail(QStringLiteral("Energy Map size %1 x %2 needs %3 values; the file of %4 bytes holds at most %5 : ")
                        .arg(h.width)
                        .arg(h.height)
                        .arg(pixels)
                        .arg(fileBytes)
                        .arg((fileBytes + 1) / 2)
                    + fileName);
    return true;
}

bool EMPReader::readOffsets(double theta0, std::unique_ptr<double[]> &out)
{
    const long long count = values();
    // out is emptied first and set only on success, so a failure never leaves a partly filled
    // array in it.
    out.reset();
    // One value per pixel of the map: a large map may not fit in memory.
    std::unique_ptr<double[]> read(count > 0 ? new (std::nothrow) double[size_t(count)] : nullptr);
    if (!read)
        return fail(QStringLiteral("Not enough memory for the %1 values of the Energy Map of %2 x %3 : ")
                        .arg(count)
                        .arg(m_header.width)
                        .arg(m_header.height)
                    + m_fileName);
    long long n = 0;
    QString word;
    // Words past count are left unread.
    while (n < count && m_lines.readWord(word)) {
        bool ok = false;
        const double v = word.toDouble(&ok);
        // The position is worded only for the value that fails: this loop
        // runs once per pixel of the map.
        auto at = [this]() {
            return QStringLiteral("Energy Map value at line %1 column %2: ")
                .arg(m_lines.lineNumber())
                .arg(m_lines.column());
        };
        if (!ok || !std::isfinite(v))
            return fail(at() + QStringLiteral("\"%1\" is not a number : ").arg(word.left(40)) + m_fileName);
        // The map stores offsets from theta0; each must give an angle that reflects, but v itself,
        // not the angle, is kept.
        const double angle = v + theta0;
        if (!emp::reflects(angle))
            return fail(at() + QStringLiteral("the angle offset %1 gives no energy : ").arg(word.left(40)) + m_fileName);
        read[size_t(n++)] = v;
    }
    // The file ran out of words before every pixel had a value.
    if (n < count) {
        qDebug() << "run out!";
        return fail(QStringLiteral("Energy Map body ends after %1 of %2 values : ").arg(n).arg(count) + m_fileName);
    }
    out = std::move(read);
    return true;
}
