// libFuzzer harness of the TIFF reader.
#include "FuzzCommon.h"
#include "ImageChecks.h"
#include "TiffData.h"

#include <tiffio.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Once per process, the messages are silenced and libtiff's warning and error handlers are
    // cleared.
    static const bool init = [] {
        fuzz::quietOnce();
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
        return true;
    }();
    (void)init;
    const QString file = fuzz::inputFile(data, size, ".tif");
    TiffData t;
    // readTiff's result tells checkImage whether there is an image to check.
    fuzz::checkImage(t, t.readTiff(file));
    return 0;
}
