#include "LoadedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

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

// What names one file whatever path reaches it: its canonical path, and
// where the system tells them, its device and inode (a hard link or a bind
// mount reaches the same file by a path of its own).
struct FileId
{
    QString path;
    bool hasInode = false;
#ifdef Q_OS_UNIX
    dev_t device = 0;
    ino_t inode = 0;
#endif

    explicit FileId(const QString &fileName)
        : path(QFileInfo(fileName).canonicalFilePath())
    {
#ifdef Q_OS_UNIX
        struct stat st;
        if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0) {
            hasInode = true;
            device = st.st_dev;
            inode = st.st_ino;
        }
#endif
    }
    bool exists() const { return !path.isEmpty(); }
    bool sameAs(const FileId &o) const
    {
        if (!exists() || !o.exists())
            return false;
        if (samePath(path, o.path))
            return true;
#ifdef Q_OS_UNIX
        return hasInode && o.hasInode && device == o.device && inode == o.inode;
#else
        return false;
#endif
    }
};

} // namespace

void add(const void *owner, Source source)
{
    sources()[owner] = std::move(source);
}

void remove(const void *owner)
{
    sources().erase(owner);
}

QString refusal(const QString &fileName, const void *exceptOwner)
{
    if (sources().empty() || fileName.isEmpty())
        return QString();
    // A file that does not exist yet is no loaded file.
    const FileId target(fileName);
    if (!target.exists())
        return QString();
    for (const auto &s : sources()) {
        if (s.first == exceptOwner)
            continue;
        for (const Entry &e : s.second()) {
            if (e.fileName.isEmpty())
                continue;
            if (target.sameAs(FileId(e.fileName)))
                return QStringLiteral("the file is loaded as %1 (%2) and a save does not write over it")
                    .arg(e.role, QDir::toNativeSeparators(e.fileName));
        }
    }
    return QString();
}

} // namespace loadedfiles
