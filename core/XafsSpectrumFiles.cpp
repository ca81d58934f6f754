// Reading an XafsSpectrum from a spectrum file and writing the spectrum text
// file "###Korvelin::XafsSpectrum".
#include "XafsSpectrum.h"

#include "TextLines.h"

#include <QFile>
#include <QTextStream>

#include "WholeFile.h"

bool XafsSpectrum::load(const QString &fileName, QString *why)
{
    plainText = isPlainText(fileName) ? 1 : 0;
    SpectrumFileNotes notes;
    bool ok = plainText ? readText(fileName, &notes) : read9809(fileName, &notes);
    if (ok && notes.nonFinite > 0) {
        notes.refusal = QStringLiteral("%1 data lines hold a value that is no finite number, the first at line %2")
                            .arg(notes.nonFinite)
                            .arg(notes.firstNonFinite);
        ok = false;
    }
    if (ok && count() < MinPointsToNormalise) {
        notes.refusal = QStringLiteral("it holds %1 data points; at least %2 are needed to normalise it")
                            .arg(count())
                            .arg(MinPointsToNormalise);
        ok = false;
    }
    // A measured file may repeat a line: equal energies in a row are read
    // (the series gives their mean there); an energy that falls is refused,
    // and so is a series that never rises.
    for (int i = 1; ok && i < count(); i++) {
        if (points.at(i).x >= points.at(i - 1).x)
            continue;
        notes.refusal = QStringLiteral("the energies do not ascend: point %1 at %2 eV follows %3 eV")
                            .arg(i + 1)
                            .arg(points.at(i).x, 0, 'g', 8)
                            .arg(points.at(i - 1).x, 0, 'g', 8);
        ok = false;
    }
    if (ok && points.constLast().x == points.constFirst().x) {
        notes.refusal = QStringLiteral("the energies do not ascend: all %1 points are at %2 eV")
                            .arg(count())
                            .arg(points.constFirst().x, 0, 'g', 8);
        ok = false;
    }
    if (!ok) {
        clear();
        if (why)
            *why = notes.refusal;
    }
    return ok;
}

bool XafsSpectrum::isPlainText(const QString &fileName)
{
    QFile f(fileName);
    if (!TextLines::openRegular(f, nullptr))
        return true;
    QTextStream in(&f);
    return !is9809(in);
}

bool XafsSpectrum::is9809(QTextStream &in)
{
    in.seek(0);
    QString first;
    TextLines lines(in);
    return lines.readLine(first) && first.simplified().left(4) == QLatin1String("9809");
}

bool XafsSpectrum::save(const QString &fileName, bool subtractShift, QString *why) const
{
    // Written to a temporary file and renamed at the end, so that a failed
    // write never leaves a partial file under the final name (but for the
    // file written in place in a folder that takes no new file).
    return saveFile(
        fileName, [&](QFileDevice &file, QString *reason) { return write(file, subtractShift, reason); }, why);
}

bool XafsSpectrum::write(QFileDevice &file, bool subtractShift, QString *why) const
{
    // Made as text first: the file's own write tells why it failed.
    QString text;
    QTextStream out(&text);
    out << "###Korvelin::XafsSpectrum\n";
    out << "# x  double-normalized-pre-base y pre post\n";
    const double shift = subtractShift ? energyShift : 0.0;
    auto yOf = [](const Spectrum &curve, int i) { return i < curve.count() ? curve.yAt(i) : 0.0; };
    const QChar tab(QLatin1Char('\t'));
    for (int i = 0; i < count(); i++) {
        out << xAt(i) - shift << tab << yOf(doubleNormalized, i) << tab << yAt(i) << tab
            << yOf(preEdge, i) << tab << yOf(postEdge, i) << '\n';
    }
    out.flush();
    return writeBytes(file, text.toUtf8(), why);
}
