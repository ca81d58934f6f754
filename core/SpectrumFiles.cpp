// Reading spectrum files into a Spectrum: "9809" scan files and two-column
// text.
#include "BraggConstants.h"
#include "Spectrum.h"
#include "TextLines.h"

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

// Opens the file for a spectrum reader; false, with the refusal in notes,
// when it is no regular file or cannot be opened.
bool openSpectrumFile(QFile &f, SpectrumFileNotes &notes)
{
    QString why;
    if (TextLines::openRegular(f, &why, QIODevice::NotOpen))
        return true;
    notes.refusal = QStringLiteral("cannot read it: ") + why;
    return false;
}

// The reader's answer once the lines are read: a line too long refuses the
// file, and so does a file without a point.
bool finish(const TextLines &lines, const Spectrum &s, SpectrumFileNotes &notes)
{
    if (lines.failed()) {
        notes.refusal = lines.error();
        return false;
    }
    if (s.isEmpty()) {
        notes.refusal = QStringLiteral("it holds no data points");
        return false;
    }
    return true;
}

void countNonFinite(SpectrumFileNotes &notes, int lineNumber)
{
    if (notes.nonFinite++ == 0)
        notes.firstNonFinite = lineNumber;
}

} // namespace

bool Spectrum::read9809(const QString &fileName, SpectrumFileNotes *notesOut)
{
    clear();
    SpectrumFileNotes ownNotes;
    SpectrumFileNotes &notes = notesOut ? *notesOut : ownNotes;
    notes = SpectrumFileNotes();
    QFile f(fileName);
    if (!openSpectrumFile(f, notes))
        return false;
    QTextStream in(&f);
    TextLines lines(in, true);
    double d = defaultLatticeSpacing;
    bool inHeader = true;
    QString line;
    while (lines.readLine(line)) {
        const QStringList items = itemsOf(line);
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
            countNonFinite(notes, lines.lineNumber());
            continue;
        }
        addPoint(e, y);
    }
    if (notes.nonFinite > 0)
        qDebug() << "Scan file" << fileName << ":" << notes.nonFinite
                 << "data lines without a finite energy or absorbance skipped, the first at line"
                 << notes.firstNonFinite;
    return finish(lines, *this, notes);
}

bool Spectrum::readText(const QString &fileName, SpectrumFileNotes *notesOut)
{
    clear();
    SpectrumFileNotes ownNotes;
    SpectrumFileNotes &notes = notesOut ? *notesOut : ownNotes;
    notes = SpectrumFileNotes();
    QFile f(fileName);
    if (!openSpectrumFile(f, notes))
        return false;
    QTextStream in(&f);
    TextLines lines(in, true);
    QString line;
    while (lines.readLine(line)) {
        const QStringList items = itemsOf(line);
        if (items.size() < 2 || items.first().startsWith(QLatin1Char('#')))
            continue;
        // A column heading ("Energy mu") is no point: taking it as (0, 0)
        // would pull the minimum to 0 and move the half-height energy.
        bool okX = false;
        bool okY = false;
        const double x = items.at(0).toDouble(&okX);
        const double y = items.at(1).toDouble(&okY);
        if (!okX || !okY)
            continue;
        // "nan", "inf": a number, but none a spectrum can hold.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            countNonFinite(notes, lines.lineNumber());
            continue;
        }
        addPoint(x, y);
    }
    return finish(lines, *this, notes);
}
