/*
 * Reads the configuration file, then derives the start choices: "-config" wins over "-c", and "-d"
 * wins over the file's DataRoot, which wins over currentDataRoot.
 */
#include "StartupChoices.h"

#include "ConfigOptions.h"

StartupChoices computeStartupChoices(ConfigOptions &options, const QString &currentDataRoot)
{
    StartupChoices c;
    c.configFile = "config.cfg";
    if (options.contains("-c"))
        c.configFile = options.value("-c");
    if (options.contains("-config"))
        c.configFile = options.value("-config");
    // The file is read before DataRoot is looked up, so its value counts.
    options.readConfigFile(c.configFile);

    c.dataRoot = options.value("DataRoot", currentDataRoot);
    if (options.contains("-d"))
        c.dataRoot = options.value("-d");
    c.english = options.contains("-e");
    c.batchFile = options.contains("-b") ? options.value("-b") : QString();
    c.runBatch = options.contains("-x");
    return c;
}
