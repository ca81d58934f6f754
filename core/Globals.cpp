#include "Globals.h"

QString defaultDataDir()
{
    return QString::fromUtf8("C:\xc2\xa5" "Data");
}

QString dataRoot = defaultDataDir();
QString batchDir = defaultDataDir();
