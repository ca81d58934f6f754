// What the program does at start, computed from the command line and the
// configuration file.
#ifndef KORVELIN_STARTUPCHOICES_H
#define KORVELIN_STARTUPCHOICES_H

#include <QString>

class ConfigOptions;

struct StartupChoices
{
    QString configFile;  // the configuration file read
    QString dataRoot;    // start directory of the file dialogs
    bool english = false;  // "-e": no translation
    QString batchFile;   // "-b": batch file loaded into the batch window
    bool runBatch = false; // "-x": run the batch window's text at start
};

// Reads the configuration file named by "-c" / "-config" (default
// "config.cfg") into options, then derives the choices; currentDataRoot is the
// data root before the configuration file is consulted.
StartupChoices computeStartupChoices(ConfigOptions &options, const QString &currentDataRoot);

#endif
