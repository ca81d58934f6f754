/*
 * Supplies the built-in data folder and a start folder for dialogs, and seeds dataRoot and
 * batchDir.
 */
#include "Globals.h"

#include <QDir>
#include <QFileInfo>

QString defaultDataDir()
{
    return QString::fromUtf8("C:\xc2\xa5" "Data");
}

QString startDataDir()
{
    const QFileInfo dflt(defaultDataDir());
    return dflt.isDir() ? dflt.absoluteFilePath() : QDir::currentPath();
}

QString dataRoot = defaultDataDir();
QString batchDir = defaultDataDir();
