// libFuzzer harness of the text image reader ("#PLMX-CTImg").
#include "FuzzCommon.h"
#include "ImageChecks.h"
#include "TiffData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietOnce();
    const QString file = fuzz::inputFile(data, size, ".dat");
    TiffData t;
    // Whether readDat accepted the file decides whether checkImage checks anything.
    const bool loaded = t.readDat(file);
    fuzz::checkImage(t, loaded);
    // An accepted text image must hold Float32 pixels whose minimum is not negative.
    if (loaded)
        fuzz::require(t.pixelType == TiffData::Float32 && t.minValue >= 0, "non-negative float pixels");
    return 0;
}
