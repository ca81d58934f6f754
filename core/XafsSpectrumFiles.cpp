// Reading an XafsSpectrum from a spectrum file and writing the spectrum text
// file "###Korvelin::XafsSpectrum".
#include "XafsSpectrum.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include "WholeFile.h"

bool XafsSpectrum::load(const QString &fileName)
{
    plainText = isPlainText(fileName) ? 1 : 0;
    return plainText ? readText(fileName) : read9809(fileName);
}

bool XafsSpectrum::isPlainText(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    QTextStream in(&f);
    return !is9809(in);
}

bool XafsSpectrum::is9809(QTextStream &in)
{
    in.seek(0);
    return in.readLine().simplified().left(4) == QLatin1String("9809");
}

bool XafsSpectrum::save(const QString &fileName, bool subtractShift) const
{
    // Written to a temporary file and renamed at the end, so that a failed
    // write never leaves a partial file under the final name.
    QSaveFile f(fileName);
    if (!openForSaving(f, QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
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
    if (out.status() != QTextStream::Ok)
        return false;
    return finishSaving(f);
}
