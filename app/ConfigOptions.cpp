#include "ConfigOptions.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "TextLines.h"
#include "TextUtil.h"

ConfigOptions configOptions;

void ConfigOptions::add(const QString &key, const QString &value)
{
    // The hash finds an earlier entry of the key in constant time: a file of
    // many keys must not cost time in the square of their number.
    if (indexOfKey.contains(key))
        return;
    indexOfKey.insert(key, keys.size());
    keys << key;
    values << value;
}

bool ConfigOptions::contains(const QString &key) const
{
    return indexOfKey.contains(key);
}

QString ConfigOptions::value(const QString &key, const QString &defaultValue) const
{
    const int i = indexOfKey.value(key, -1);
    return i < 0 ? defaultValue : values.at(i);
}

void ConfigOptions::parseArgs(int argc, char **argv)
{
    // Arguments are taken in the platform's local 8-bit encoding, so that
    // file and directory names with non-ASCII characters survive.
    QStringList args;
    for (int i = 0; i < argc; i++)
        args << QString::fromLocal8Bit(argv[i]);
    for (int i = 0; i < args.size(); i++) {
        const QString &a = args.at(i);
        if (!a.startsWith(QLatin1Char('-')))
            continue;
        QString v;
        if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1Char('-'))) {
            v = args.at(i + 1);
            i++;
        }
        add(a, v);
    }
}

bool ConfigOptions::readConfigFile(const QString &fileName)
{
    QFile f(fileName);
    QString why;
    if (!TextLines::openRegular(f, &why)) {
        if (f.error() != QFileDevice::NoError)
            qDebug().nospace() << "Can't open config file : " << fileName;
        else
            qDebug().nospace() << "Can't open config file : " << fileName << " : " << why;
        return false;
    }
    QTextStream in(&f);
    TextLines lines(in);
    // Taken only when the whole file could be read.
    QList<QPair<QString, QString>> items;
    QString text;
    while (lines.readLine(text)) {
        const QString line = stripComment(text);
        if (isBlankLine(line))
            continue;
        QString key, val;
        const QString rest = takeToken(line, key);
        takeToken(rest, val);
        items.append({key, val});
    }
    if (lines.failed()) {
        qDebug().nospace() << "Config file refused : " << fileName << " : " << lines.error();
        return false;
    }
    for (const auto &kv : qAsConst(items))
        add(kv.first, kv.second);
    // A relative name is kept against the folder it was read in.
    fileRead = QFileInfo(fileName).isAbsolute() ? fileName : QDir::current().absoluteFilePath(fileName);
    return true;
}
