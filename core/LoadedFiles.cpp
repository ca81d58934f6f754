#include "LoadedFiles.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace loadedfiles {

namespace {

std::map<const void *, Source> &sources()
{
    static std::map<const void *, Source> all;
    return all;
}

bool samePath(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

} // namespace

void add(const void *owner, Source source)
{
    sources()[owner] = std::move(source);
}

void remove(const void *owner)
{
    sources().erase(owner);
}

QString refusal(const QString &fileName)
{
    if (sources().empty() || fileName.isEmpty())
        return QString();
    // A file that does not exist yet is no loaded file.
    const QString target = QFileInfo(fileName).canonicalFilePath();
    if (target.isEmpty())
        return QString();
    for (const auto &s : sources()) {
        for (const Entry &e : s.second()) {
            if (e.fileName.isEmpty())
                continue;
            if (samePath(QFileInfo(e.fileName).canonicalFilePath(), target))
                return QStringLiteral("the file is loaded as %1 (%2) and a save does not write over it")
                    .arg(e.role, QDir::toNativeSeparators(e.fileName));
        }
    }
    return QString();
}

} // namespace loadedfiles
