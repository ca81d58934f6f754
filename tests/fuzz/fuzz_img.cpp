// libFuzzer harness of the ".img" reader (64-byte header, comment, rows).
#include "FuzzCommon.h"
#include "ImageChecks.h"
#include "TiffData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietOnce();
    const QString file = fuzz::inputFile(data, size, ".img");
    TiffData t;
    const bool loaded = t.readImg(file);
    fuzz::checkImage(t, loaded);
    if (loaded)
        fuzz::require(t.pixelType == TiffData::Img16 || t.pixelType == TiffData::Img32, "16- or 32-bit rows");
    return 0;
}
