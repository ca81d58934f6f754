// libFuzzer harness of the Victoreen table reader.
#include "ElementTables.h"
#include "FuzzCommon.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietOnce();
    const QString file = fuzz::inputFile(data, size, ".txt");
    // The load must succeed on any scratch file; nothing is required of its content.
    fuzz::require(loadVictoreenTableFrom(file), "the scratch file opens");
    fuzz::require(victoreenCount >= 0 && victoreenCount <= victoreenCapacity, "count within capacity");
    // z runs from -1 to victoreenCapacity, one past each end of the table. Every edge from EdgeK
    // to EdgeLIII must give a finite energy.
    for (int z = -1; z <= victoreenCapacity; z++)
        for (int k = EdgeK; k <= EdgeLIII; k++)
            fuzz::require(std::isfinite(edgeEnergy(z, k)), "every edge energy finite");
    return 0;
}
