// libFuzzer harness of the energy-shift map file reader (".emp").
#include "EMPFile.h"
#include "FuzzCommon.h"
#include "TiffData.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietOnce();
    const QString file = fuzz::inputFile(data, size, ".emp");
    EMPReader reader;
    // A refused header ends the run; only accepted headers are checked.
    if (!reader.open(file))
        return 0;
    const EMPHeader &h = reader.header();
    const long long values = reader.values();
    fuzz::require(h.valid && h.width > 0 && h.height > 0, "an accepted header has a size");
    fuzz::require(quint64(values) <= TiffData::MaxPixels, "an accepted header is within the size limit");
    // The bound allows at most one value per two bytes of input, rounded up: 7 bytes allow 4
    // values.
    fuzz::require(values <= (static_cast<long long>(size) + 1) / 2, "an accepted header fits the file");
    // The edge energy of the header, as a load without one in the panel.
    if (!emp::hasBraggAngle(h.stdEdgeEnergy, h.spacing))
        return 0;
    // theta0 is computed only after hasBraggAngle has accepted the energy and spacing.
    const double theta0 = emp::braggAngle(h.stdEdgeEnergy, h.spacing);
    std::unique_ptr<double[]> offsets;
    // A failed read of the offsets ends the run.
    if (!reader.readOffsets(theta0, offsets))
        return 0;
    fuzz::require(offsets != nullptr, "one offset per pixel");
    // Each offset plus theta0 is turned back into an energy, and its difference from the header's
    // edge energy must be finite.
    for (long long k = 0; k < values; ++k)
        fuzz::require(std::isfinite(h.stdEdgeEnergy - emp::braggEnergy(offsets[size_t(k)] + theta0, h.spacing)),
                      "every offset gives a finite shift");
    return 0;
}
