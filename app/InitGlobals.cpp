#include "InitGlobals.h"

#include "ColorTables.h"
#include "CmdWordRec.h"
#include "Globals.h"

void initGlobals()
{
    // The configuration file or "-d" may give the data root later; a folder
    // given so is kept as given.
    batchDir = startDataDir();
    dataRoot = startDataDir();
    initColorTables();
    initBatchCmds();
}
