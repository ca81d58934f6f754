// libFuzzer harness of the "9809" scan file reader.
#include "FuzzCommon.h"
#include "SpectrumChecks.h"
#include "XafsSpectrum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietOnce();
    const QString file = fuzz::inputFile(data, size, ".9809");
    XafsSpectrum s;
    s.read9809(file);
    fuzz::checkSpectrum(s);
    return 0;
}
