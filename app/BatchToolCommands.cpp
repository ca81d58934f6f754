// Batch commands of the tool windows: the analysis window, the calibration
// panel and the save configuration.
#include "BatchCommands.h"
#include "Body.h"

void addToolCommands(BatchCommands &)
{
}
