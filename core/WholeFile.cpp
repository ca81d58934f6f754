#include "WholeFile.h"

#include <QSaveFile>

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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                                    : QStringLiteral("the file was written short");
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
