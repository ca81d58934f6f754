// libFuzzer harness of the two-column spectrum text reader, reached the way
// the reference rows reach it: through XafsSpectrum::load, which tells the
// kind of file from its first line.
#include "FuzzCommon.h"
#include "SpectrumChecks.h"
#include "XafsSpectrum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietOnce();
    const QString file = fuzz::inputFile(data, size, ".txt");
    XafsSpectrum s;
    s.load(file);
    fuzz::checkSpectrum(s);
    s.readText(file);
    fuzz::checkSpectrum(s);
    return 0;
}
