#include "InitGlobals.h"

#include "ColorTables.h"
#include "CmdWordRec.h"
#include "Globals.h"

void initGlobals()
{
    batchDir = defaultDataDir();
    dataRoot = defaultDataDir();
    initColorTables();
    initBatchCmds();
}
