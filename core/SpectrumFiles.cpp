// Reading spectrum files into a Spectrum: "9809" scan files and two-column
// text.
#include "BraggConstants.h"
#include "Spectrum.h"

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

} // namespace

bool Spectrum::read9809(const QString &fileName)
{
    clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    double d = defaultLatticeSpacing;
    bool inHeader = true;
    while (!in.atEnd()) {
        const QStringList items = itemsOf(in.readLine());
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
        // An angle of 0 (or a junk angle, which reads 0) has no finite energy;
        // such a point would wreck the extrema and every fit, so it is left out.
        if (!std::isfinite(e))
            continue;
        addPoint(e, a * b > 0 ? std::log(a / b) : 1.0);
    }
    return !points.isEmpty();
}

bool Spectrum::readText(const QString &fileName)
{
    clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList items = itemsOf(in.readLine());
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
