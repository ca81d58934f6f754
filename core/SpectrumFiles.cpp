// Reading spectrum files into a Spectrum: "9809" scan files and two-column
// text.
#include "BraggConstants.h"
#include "Spectrum.h"

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace {

QStringList itemsOf(const QString &line)
{
    const QString s = line.simplified();
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char(' '));
}

double numberOf(const QString &item)
{
    return item.toDouble(); // junk reads 0
}

// The lines of a text file, whatever its line ends: LF, CRLF and a CR alone
// (old Mac files) each end a line. False when the file cannot be opened.
bool readLines(const QString &fileName, QStringList &lines)
{
    lines.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&f);
    const QString text = in.readAll();
    const int n = text.size();
    int begin = 0;
    for (int i = 0; i < n; i++) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines << text.mid(begin, i - begin);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            i++;
        begin = i + 1;
    }
    if (begin < n)
        lines << text.mid(begin);
    return true;
}

} // namespace

bool Spectrum::read9809(const QString &fileName)
{
    clear();
    QStringList lines;
    if (!readLines(fileName, lines))
        return false;
    double d = defaultLatticeSpacing;
    bool inHeader = true;
    int skipped = 0;
    int firstSkipped = 0;
    for (int lineNumber = 1; lineNumber <= lines.size(); lineNumber++) {
        const QStringList items = itemsOf(lines.at(lineNumber - 1));
        if (inHeader) {
            for (int i = 0; i + 1 < items.size(); i++) {
                if (items.at(i) != QLatin1String("D="))
                    continue;
                // A spacing that is no positive number would put every point
                // at an infinite or negative energy: keep the one we have.
                const double v = numberOf(items.at(i + 1));
                if (v > 0 && std::isfinite(v))
                    d = v;
            }
            if (!items.isEmpty() && items.first() == QLatin1String("Offset"))
                inHeader = false;
            continue;
        }
        if (items.size() <= 4)
            continue;
        const double theta = numberOf(items.at(1));
        const double a = numberOf(items.at(3));
        const double b = numberOf(items.at(4));
        const double e = hcEvAngstrom / (2.0 * d * std::sin(theta * anglePi / 180.0));
        const double y = a * b > 0 ? std::log(a / b) : 1.0;
        // An angle of 0 (or a junk angle, which reads 0) has no finite energy,
        // and an intensity beyond the double range (or a ratio of intensities
        // that over- or underflows) no finite absorbance: such a point would
        // wreck the extrema, E0 and every fit, so it is left out.
        if (!std::isfinite(e) || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(y)) {
            if (skipped++ == 0)
                firstSkipped = lineNumber;
            continue;
        }
        addPoint(e, y);
    }
    if (skipped > 0)
        qDebug() << "Scan file" << fileName << ":" << skipped
                 << "data lines without a finite energy or absorbance skipped, the first at line" << firstSkipped;
    return !points.isEmpty();
}

bool Spectrum::readText(const QString &fileName)
{
    clear();
    QStringList lines;
    if (!readLines(fileName, lines))
        return false;
    for (const QString &line : qAsConst(lines)) {
        const QStringList items = itemsOf(line);
        if (items.size() < 2 || items.first().startsWith(QLatin1Char('#')))
            continue;
        // A column heading ("Energy mu") is no point: taking it as (0, 0)
        // would pull the minimum to 0 and move the half-height energy.
        bool okX = false;
        bool okY = false;
        const double x = items.at(0).toDouble(&okX);
        const double y = items.at(1).toDouble(&okY);
        if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
            continue;
        addPoint(x, y);
    }
    return !points.isEmpty();
}
