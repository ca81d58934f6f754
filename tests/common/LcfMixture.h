// Samples made as known mixtures of reference spectra, for tests of the
// linear-combination fits.
#ifndef KORVELIN_TESTS_LCFMIXTURE_H
#define KORVELIN_TESTS_LCFMIXTURE_H

#include <QVector>

#include "Spectrum.h"
#include "XafsSpectrum.h"

#include <cmath>

namespace LcfMixture {

// Sample whose double-normalised curve (the LCF target) is exactly the
// mixture sum w_j * ref_j at the given energies. Its raw absorption is a clean
// edge of the given height on a sloping background, so that its own
// normalisation yields that edge jump. Its stored energies carry the energy
// shift, which the fit takes off again.
inline XafsSpectrum mixtureSample(const QVector<double> &energies, const QVector<XafsSpectrum> &refs,
                                  const QVector<double> &w, double jump, double shift = 0)
{
    Spectrum raw;
    for (double e : energies)
        raw.addPoint(e + shift, 0.3 - 2e-4 * (e - 7000) + jump * 0.5 * (1 + std::tanh((e - 7115) / 2)));
    XafsSpectrum s(raw, false, shift);
    s.doubleNormalized.clear();
    for (double e : energies) {
        double d = 0;
        for (int j = 0; j < refs.size(); ++j)
            d += w.at(j) * refs.at(j).doubleNormalized.interpolate(e);
        s.doubleNormalized.addPoint(e + shift, d);
    }
    return s;
}

// Sample whose raw absorption (the MLCF target) is exactly
// c0 + c1 * E + sum a_j * normByBand(ref_j) at the given energies.
inline XafsSpectrum bandMixtureSample(const QVector<double> &energies, const QVector<XafsSpectrum> &refs,
                                      const QVector<double> &a, double c0, double c1)
{
    Spectrum raw;
    for (double e : energies) {
        double y = c0 + c1 * e;
        for (int j = 0; j < refs.size(); ++j)
            y += a.at(j) * refs.at(j).normByBandPreBase(e);
        raw.addPoint(e, y);
    }
    return XafsSpectrum(raw, true, 0);
}

// The x of the points of s within [lo, hi].
inline QVector<double> xsOf(const Spectrum &s, double lo = -1e300, double hi = 1e300)
{
    QVector<double> xs;
    for (int i = 0; i < s.count(); ++i)
        if (s.xAt(i) >= lo && s.xAt(i) <= hi)
            xs.append(s.xAt(i));
    return xs;
}

} // namespace LcfMixture

#endif
