/*
 * Refuses a name under which something other than a regular file exists; a missing name passes.
 */
#include "RegularFile.h"

#include <QFileInfo>

namespace regularfile {

QString refusal(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        return QStringLiteral("it is not a regular file (a device, a pipe or a folder)");
    return QString();
}

} // namespace regularfile
