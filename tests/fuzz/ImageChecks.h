// What every image a reader accepted must satisfy: a size within the
// readers' limit, a row per line of the image, extrema that are numbers in
// order, and readable pixels at the corners and in a box sum.
#ifndef KORVELIN_IMAGECHECKS_H
#define KORVELIN_IMAGECHECKS_H

#include "FuzzCommon.h"
#include "TiffData.h"

#include <cmath>

namespace fuzz {

inline void checkImage(const TiffData &t, bool loaded)
{
    if (!loaded)
        return;
    require(t.width > 0 && t.height > 0, "an accepted image has pixels");
    require(quint64(t.width) * t.height <= TiffData::MaxPixels, "an accepted image is within the size limit");
    require(t.rowCount() == t.height, "one row per image line");
    require(t.pixelType != TiffData::NoData, "an accepted image has a pixel type");
    require(std::isfinite(t.minValue) && std::isfinite(t.maxValue) && t.minValue <= t.maxValue,
            "finite extrema in order");
    const int w = int(qMin<quint32>(t.width, 1u << 30));
    const int h = int(qMin<quint32>(t.height, 1u << 30));
    double sum = t.pixelAt(0, 0) + t.pixelAt(w - 1, 0) + t.pixelAt(0, h - 1) + t.pixelAt(w - 1, h - 1);
    sum += t.boxSum(w / 2, h / 2, 2, 2);
    require(!std::isnan(sum), "pixels are numbers");
}

} // namespace fuzz

#endif
