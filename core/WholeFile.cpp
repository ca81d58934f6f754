#include "WholeFile.h"

#include <QSaveFile>

bool openForSaving(QSaveFile &file, QIODevice::OpenMode mode)
{
    file.setDirectWriteFallback(true);
    return file.open(mode);
}

bool finishSaving(QSaveFile &file, QString *error)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Unbuffered: a failed write is seen here and by QSaveFile itself. With a
    // buffer, bytes that only reach the disk when commit() closes the file
    // could fail unseen and the short file would be renamed into place.
    QSaveFile file(fileName);
    if (!openForSaving(file, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size() && file.error() == QFileDevice::NoError) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return fail(QStringLiteral("the file was written short"));
    }
    return finishSaving(file, error);
}
