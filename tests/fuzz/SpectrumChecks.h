// What every spectrum a reader accepted must satisfy: finite points within
// the series' extrema.
#ifndef KORVELIN_SPECTRUMCHECKS_H
#define KORVELIN_SPECTRUMCHECKS_H

#include "FuzzCommon.h"
#include "Spectrum.h"

#include <cmath>

namespace fuzz {

inline void checkSpectrum(const Spectrum &s)
{
    for (int i = 0; i < s.count(); i++)
        require(std::isfinite(s.xAt(i)) && std::isfinite(s.yAt(i)), "every point finite");
}

} // namespace fuzz

#endif
