#include "WholeFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <memory>

#include "LoadedFiles.h"
#include "RegularFile.h"

namespace {

bool failWith(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Why fileName may not be saved: it is no regular file, or a loaded input
// file (one that owner loaded itself may be written).
QString saveRefusal(const QString &fileName, const void *owner)
{
    const QString notRegular = regularfile::refusal(fileName);
    return notRegular.isEmpty() ? loadedfiles::refusal(fileName, owner) : notRegular;
}

// The one place where a save opens a file: a loaded input file and a name
// that holds no regular file are refused. Without the fallback a folder
// that takes no new file makes the open fail.
bool openSaveFile(QSaveFile &file, QIODevice::OpenMode mode, bool directWriteFallback, QString *error,
                  const void *owner = nullptr)
{
    const QString refused = saveRefusal(file.fileName(), owner);
    if (!refused.isEmpty())
        return failWith(error, refused);
    file.setDirectWriteFallback(directWriteFallback);
    if (!file.open(mode))
        return failWith(error, file.errorString());
    return true;
}

// Flushed and free of errors: what was written is all in the file.
bool writtenWhole(QSaveFile &file, QString *error)
{
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return failWith(error, file.errorString());
    return true;
}

} // namespace

bool openForSaving(QSaveFile &file, QIODevice::OpenMode mode, QString *error, const void *owner)
{
    return openSaveFile(file, mode, true, error, owner);
}

bool finishSaving(QSaveFile &file, QString *error)
{
    if (!writtenWhole(file, error)) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    if (!file.commit())
        return failWith(error, file.errorString());
    return true;
}

bool saveFiles(const std::vector<FileToSave> &files, QString *failedName, QString *error)
{
    auto fail = [&](const QString &name, const QString &reason) {
        if (failedName)
            *failedName = name;
        return failWith(error, reason);
    };
    // Unbuffered: a failed write is seen by the writer and by QSaveFile at
    // once, never only when commit() closes the file.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    for (const FileToSave &f : files) {
        const QString refused = saveRefusal(f.name, nullptr);
        if (!refused.isEmpty())
            return fail(f.name, refused);
    }
    // Every temporary file is written before any file takes its name; a
    // QSaveFile that is not committed removes its temporary file when it
    // goes.
    std::vector<std::unique_ptr<QSaveFile>> staged;
    std::vector<const FileToSave *> inPlace;
    for (const FileToSave &f : files) {
        auto file = std::make_unique<QSaveFile>(f.name);
        QString reason;
        if (!openSaveFile(*file, mode, false, &reason)) {
            // Perhaps a folder that takes no new file: tried again, written
            // in place, once the temporary files are complete.
            inPlace.push_back(&f);
            continue;
        }
        if (!f.write(*file, &reason) || !writtenWhole(*file, &reason))
            return fail(f.name, reason.isEmpty() ? QStringLiteral("the file was not written") : reason);
        staged.push_back(std::move(file));
    }
    for (const FileToSave *f : inPlace) {
        QSaveFile file(f->name);
        QString reason;
        if (!openForSaving(file, mode, &reason))
            return fail(f->name, reason);
        if (!f->write(file, &reason)) {
            file.cancelWriting();
            file.commit();
            return fail(f->name, reason.isEmpty() ? QStringLiteral("the file was not written") : reason);
        }
        if (!finishSaving(file, &reason))
            return fail(f->name, reason);
    }
    // All complete: each temporary file takes its target's name. A rename
    // that fails now cannot undo those before it; the reason says so.
    QStringList renamed;
    for (const auto &file : staged) {
        if (!file->commit()) {
            QString reason = file->errorString();
            if (!renamed.isEmpty())
                reason += QStringLiteral("; already replaced: ") + renamed.join(QStringLiteral(", "));
            return fail(file->fileName(), reason);
        }
        renamed << file->fileName();
    }
    return true;
}

bool saveFile(const QString &fileName, const FileWriter &write, QString *error)
{
    return saveFiles({{fileName, write}}, nullptr, error);
}

bool writeBytes(QFileDevice &file, const QByteArray &bytes, QString *error)
{
    // A write cut short (a size limit reached part-way) sets no error; the
    // write of the rest fails with the system's reason.
    const char *rest = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = file.write(rest, left);
        if (written <= 0)
            return failWith(error, file.error() != QFileDevice::NoError ? file.errorString()
                                                                         : QStringLiteral("the file was written short"));
        rest += written;
        left -= written;
    }
    return true;
}

bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    return saveFile(fileName, [&bytes](QFileDevice &file, QString *reason) { return writeBytes(file, bytes, reason); },
                    error);
}
