// Program-wide start directories of the file dialogs.
#ifndef KORVELIN_GLOBALS_H
#define KORVELIN_GLOBALS_H

#include <QString>

// The built-in default directory "C:\u00a5Data" (with a yen sign, as the
// original Japanese Windows installations write the path separator).
QString defaultDataDir();

// Where the file dialogs start when no folder is given: the built-in default
// when that folder exists (made absolute against the working folder), else
// the working folder. A dialog given a folder that does not exist would open
// at the file system's root with the folder's name in its name field.
QString startDataDir();

// Start directory of every file dialog except the batch window's. Set by the
// start-up code before the main window exists; each dialog copies it when it
// is created.
extern QString dataRoot;
// Start directory of the batch window's load and save dialogs.
extern QString batchDir;

#endif
