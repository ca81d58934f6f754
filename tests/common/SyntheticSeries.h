// Synthetic XAFS image series for tests and benchmarks: N transmitted (I1)
// and N incident (I0) 16-bit TIFF images around the Fe K edge, written with
// TiffWriter into a directory.
//
// The pixels follow a measured absorption curve (a two-column energy / mu
// text file, by default the Fe metal fixture):
//
//   I0(x, y, E) = profile(x, y) * beamScale(E)
//   I1(x, y, E) = I0(x, y, E) * exp(-(t(y) * muNorm(E - shift(x)) + background))
//
// profile is a smooth bump from beamFloor at the corners up to beamPeak in the
// middle, beamScale(E) = 1 + beamSlope * (E - edgeEnergy) / 100, shift(x)
// grows linearly from 0 at x = 0 to maxShift at x = width - 1, t(y) from
// minThickness at y = 0 to maxThickness at y = height - 1, and muNorm is the
// measured mu with its straight pre-edge line removed, divided by the edge
// jump at edgeEnergy (0 before the edge, about 1 after it, with the measured
// fine structure). Counts are rounded and clamped to 0..65535. So the edge
// moves up in energy from left to right and grows from top to bottom.
//
// File names: <prefix>_<index>_E<eeee>_<ffff>.tif, e.g. I1_0007_E7114_5000.tif
// for index 7 at 7114.5 eV. The index is zero-padded (at least four digits),
// so the names of one series sort in index order, and the energy is found by
// the first built-in file-name pattern of EOFSetup ("\d\d\d\d_\d\d\d\d"),
// which the program uses by default. That pattern is matched against the
// whole path: the directory must not contain a match of its own (a
// QTemporaryDir does not); write() refuses such a directory.
//
// Usage:
//   SyntheticSeries::Options o;
//   o.energies = SyntheticSeries::evenEnergies(7050, 7250, 101);
//   const SyntheticSeries::Series s = SyntheticSeries::write(dir.path(), o);
//   QVERIFY2(s.ok, qPrintable(s.error));
//   // s.i1Files, s.i0Files: full paths in index order; s.energies: the
//   // energies the names carry; s.model: the formulas above.
#ifndef KORVELIN_TESTS_SYNTHETICSERIES_H
#define KORVELIN_TESTS_SYNTHETICSERIES_H

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include "EOFSetup.h"
#include "EdgeLine.h"
#include "Spectrum.h"
#include "TiffWriter.h"

#include <cmath>
#include <functional>
#include <vector>

namespace SyntheticSeries {

// Which series gets the corrupt file.
enum Which { I1Series = 1, I0Series = 2, BothSeries = 3 };

struct Options {
    int width = 16;
    int height = 12;
    // Energies in eV, one image pair each, in index order; each must lie in
    // [1000, 10000) so that its name holds four integer digits. They are
    // rounded to 0.0001 eV, the precision of the names.
    QVector<double> energies;

    double maxShift = 4.0;     // edge shift (eV) at x = width - 1
    double minThickness = 0.5; // edge jumps at y = 0 ...
    double maxThickness = 1.5; // ... and at y = height - 1
    double background = 0.2;   // absorption that does not depend on energy
    double beamFloor = 20000;  // I0 counts at the corners of the image ...
    double beamPeak = 40000;   // ... and in its middle
    double beamSlope = -0.03;  // relative change of I0 per 100 eV
    double edgeEnergy = 7112;  // eV; the jump of muNorm is taken here

    // Absorption curve (energy, mu per line); "#" lines are skipped.
#ifdef KORVELIN_FIXTURES
    QString muFile = QStringLiteral(KORVELIN_FIXTURES "/spectrum/fe_metal_mu.dat");
#else
    QString muFile;
#endif

    // When set, ln(I0 / I1) of pixel (x, y) at energy e (as the name carries
    // it) in place of the model's thickness * muNorm + background: images of
    // any absorption map, with the model's beam profile.
    std::function<double(int x, int y, double e)> absorbance;

    QString i1Prefix = QStringLiteral("I1");
    QString i0Prefix = QStringLiteral("I0");

    // A truncated TIFF at this index (-1: none) in the chosen series: the
    // whole file is written, then cut to corruptBytes (0: half its size).
    int corruptIndex = -1;
    Which corruptSeries = I1Series;
    qint64 corruptBytes = 0;
};

// n energies from first to last in even steps (first alone when n is 1).
inline QVector<double> evenEnergies(double first, double last, int n)
{
    QVector<double> e;
    for (int i = 0; i < n; i++)
        e << (n > 1 ? first + (last - first) * i / (n - 1) : first);
    return e;
}

// The energy text of a name: four integer digits, "_", four decimals
// (7114.5 -> "7114_5000"); empty outside [1000, 10000).
inline QString energyText(double energy)
{
    if (!(energy >= 999.99995 && energy < 9999.99995))
        return QString();
    const qint64 tenThousandths = qint64(std::llround(energy * 10000.0));
    if (tenThousandths < 10000000LL || tenThousandths >= 100000000LL)
        return QString();
    return QStringLiteral("%1_%2")
        .arg(tenThousandths / 10000, 4, 10, QLatin1Char('0'))
        .arg(tenThousandths % 10000, 4, 10, QLatin1Char('0'));
}

// The energy a name carries, as EOFSetup reads it ("7114_5000" -> 7114.5).
inline double energyOfText(const QString &text)
{
    QString t = text;
    return t.replace(QLatin1Char('_'), QLatin1Char('.')).toDouble();
}

// The file name (without directory) of image index of a series of count.
inline QString fileName(const QString &prefix, int index, int count, double energy)
{
    int digits = 4;
    for (int n = count - 1; n >= 10000; n /= 10)
        digits++;
    return QStringLiteral("%1_%2_E%3.tif")
        .arg(prefix)
        .arg(index, digits, 10, QLatin1Char('0'))
        .arg(energyText(energy));
}

// The formulas of the series for one image size and set of options.
class Model
{
public:
    Model() = default;

    // Reads the absorption curve and fits its pre-edge line and the
    // post-edge background that give the jump; false with error set when
    // the file cannot be read or has too few points around the edge.
    bool load(const Options &o, QString *error = nullptr)
    {
        opt = o;
        auto fail = [&](const QString &why) {
            if (error)
                *error = why;
            return false;
        };
        if (!mu.readText(o.muFile))
            return fail(QStringLiteral("cannot read an absorption curve from \"%1\"").arg(o.muFile));
        // Straight pre-edge line from the start of the curve to 20 eV below
        // the edge; Victoreen post-edge background from 40 eV above it.
        const double first = mu.xAt(0);
        const double last = mu.xAt(mu.count() - 1);
        EdgeLine pre;
        EdgeLine post;
        pre.fit(mu, first, o.edgeEnergy - 20, false);
        post.fit(mu, o.edgeEnergy + 40, last + 1, true);
        if (pre.count() == 0 || post.count() == 0)
            return fail(QStringLiteral("\"%1\" has too few points around %2 eV").arg(o.muFile).arg(o.edgeEnergy));
        preSlope = pre.slope;
        preAtEdge = pre.valueAt(o.edgeEnergy);
        jump = post.valueAt(o.edgeEnergy) - preAtEdge;
        if (!(std::isfinite(jump) && jump > 0))
            return fail(QStringLiteral("\"%1\" shows no edge at %2 eV").arg(o.muFile).arg(o.edgeEnergy));
        return true;
    }

    // Normalised absorption at energy e: 0 on the pre-edge line, 1 one jump
    // above it at the edge energy.
    double muNorm(double e) const
    {
        const double line = preAtEdge + preSlope * (e - opt.edgeEnergy);
        return (mu.interpolate(e) - line) / jump;
    }
    double shiftAt(int x) const { return opt.width > 1 ? opt.maxShift * x / (opt.width - 1) : 0.0; }
    double thicknessAt(int y) const
    {
        return opt.height > 1 ? opt.minThickness + (opt.maxThickness - opt.minThickness) * y / (opt.height - 1)
                              : opt.minThickness;
    }
    double profile(int x, int y) const
    {
        const double cx = 0.5 * (opt.width - 1);
        const double cy = 0.5 * (opt.height - 1);
        const double sx = 0.5 * cx + 0.5;
        const double sy = 0.5 * cy + 0.5;
        const double r2 = (x - cx) * (x - cx) / (sx * sx) + (y - cy) * (y - cy) / (sy * sy);
        const double r2Corner = cx * cx / (sx * sx) + cy * cy / (sy * sy);
        // 1 in the middle, 0 at the corners.
        const double bump = r2Corner > 0 ? (std::exp(-0.5 * r2) - std::exp(-0.5 * r2Corner)) / (1 - std::exp(-0.5 * r2Corner)) : 1.0;
        return opt.beamFloor + (opt.beamPeak - opt.beamFloor) * bump;
    }
    double beamScale(double e) const { return 1 + opt.beamSlope * (e - opt.edgeEnergy) / 100; }
    // The ideal ln(I0 / I1) of pixel (x, y) at energy e.
    double absorbance(int x, int y, double e) const
    {
        return thicknessAt(y) * muNorm(e - shiftAt(x)) + opt.background;
    }
    double i0(int x, int y, double e) const { return profile(x, y) * beamScale(e); }
    double i1(int x, int y, double e) const { return i0(x, y, e) * std::exp(-absorbance(x, y, e)); }

    // A value as a 16-bit count: rounded, clamped to 0..65535 (NaN gives 0).
    static quint16 counts(double v)
    {
        if (!(v > 0))
            return 0;
        if (v >= 65535)
            return 65535;
        return quint16(std::lround(v));
    }

    Options opt;
    Spectrum mu;
    double preSlope = 0;
    double preAtEdge = 0;
    double jump = 1;
};

struct Series {
    bool ok = false;
    QString error;
    QStringList i1Files;      // full paths, in index order
    QStringList i0Files;      // full paths, in index order
    QVector<double> energies; // the energies the names carry, in index order
    QStringList corruptFiles; // the truncated files, if any
    Model model;
};

// Writes the series into dir (created when missing). On failure ok is false
// and error says why; files already written stay.
inline Series write(const QString &dir, const Options &o)
{
    Series s;
    auto fail = [&](const QString &why) {
        s.error = why;
        return s;
    };
    if (o.width <= 0 || o.height <= 0)
        return fail(QStringLiteral("image size %1 x %2 has no pixels").arg(o.width).arg(o.height));
    if (o.energies.isEmpty())
        return fail(QStringLiteral("no energies"));
    if (!s.model.load(o, &s.error))
        return s;
    const QString base = QDir(dir).absolutePath() + QLatin1Char('/');

    // The names must give their energies through the default pattern.
    const QRegularExpression pattern(EOFSetup::builtInPatterns.first());
    const int n = o.energies.size();
    for (int i = 0; i < n; i++) {
        const QString text = energyText(o.energies[i]);
        if (text.isEmpty())
            return fail(QStringLiteral("energy %1 eV of index %2 lies outside [1000, 10000)").arg(o.energies[i]).arg(i));
        s.energies << energyOfText(text);
        for (const QString &prefix : {o.i1Prefix, o.i0Prefix}) {
            const QString path = base + fileName(prefix, i, n, o.energies[i]);
            if (pattern.match(path).captured(0) != text)
                return fail(QStringLiteral("the name pattern does not read %1 from \"%2\"").arg(text, path));
        }
        s.i1Files << base + fileName(o.i1Prefix, i, n, o.energies[i]);
        s.i0Files << base + fileName(o.i0Prefix, i, n, o.energies[i]);
    }

    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("cannot create directory \"%1\"").arg(dir));

    const Model &m = s.model;
    const size_t pixels = size_t(o.width) * size_t(o.height);
    std::vector<double> profile(pixels);
    for (int y = 0; y < o.height; y++)
        for (int x = 0; x < o.width; x++)
            profile[size_t(y) * size_t(o.width) + size_t(x)] = m.profile(x, y);
    std::vector<double> muRow(size_t(o.width));
    std::vector<quint16> i0(pixels);
    std::vector<quint16> i1(pixels);
    TiffWriter writer;
    for (int i = 0; i < n; i++) {
        const double e = s.energies[i];
        const double scale = m.beamScale(e);
        for (int x = 0; x < o.width; x++)
            muRow[size_t(x)] = m.muNorm(e - m.shiftAt(x));
        for (int y = 0; y < o.height; y++) {
            const double t = m.thicknessAt(y);
            for (int x = 0; x < o.width; x++) {
                const size_t k = size_t(y) * size_t(o.width) + size_t(x);
                const double beam = profile[k] * scale;
                i0[k] = Model::counts(beam);
                const double mu = o.absorbance ? o.absorbance(x, y, e) : t * muRow[size_t(x)] + o.background;
                i1[k] = Model::counts(beam * std::exp(-mu));
            }
        }
        if (!writer.write(s.i1Files[i], unsigned(o.width), o.height, i1.data()))
            return fail(QStringLiteral("cannot write \"%1\"").arg(s.i1Files[i]));
        if (!writer.write(s.i0Files[i], unsigned(o.width), o.height, i0.data()))
            return fail(QStringLiteral("cannot write \"%1\"").arg(s.i0Files[i]));
    }

    if (o.corruptIndex >= 0) {
        if (o.corruptIndex >= n)
            return fail(QStringLiteral("corrupt index %1 beyond the %2 images").arg(o.corruptIndex).arg(n));
        if (o.corruptSeries & I1Series)
            s.corruptFiles << s.i1Files[o.corruptIndex];
        if (o.corruptSeries & I0Series)
            s.corruptFiles << s.i0Files[o.corruptIndex];
        for (const QString &path : qAsConst(s.corruptFiles)) {
            QFile f(path);
            const qint64 size = f.size();
            const qint64 keep = o.corruptBytes > 0 ? qMin(o.corruptBytes, size - 1) : size / 2;
            if (!f.resize(keep))
                return fail(QStringLiteral("cannot truncate \"%1\"").arg(path));
        }
    }
    s.ok = true;
    return s;
}

} // namespace SyntheticSeries

#endif
