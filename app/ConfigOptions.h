// Option store filled from the command line and from the configuration file.
#ifndef KORVELIN_CONFIGOPTIONS_H
#define KORVELIN_CONFIGOPTIONS_H

#include <QHash>
#include <QString>
#include <QStringList>

class ConfigOptions
{
public:
    // Appends the entry unless the key is already present: the first entry of
    // a key wins.
    void add(const QString &key, const QString &value);
    bool contains(const QString &key) const;
    QString value(const QString &key, const QString &defaultValue = QString()) const;
    // Every argument beginning with "-" is a key; its value is the next
    // argument when that one does not begin with "-" (it is then consumed).
    void parseArgs(int argc, char **argv);
    // One key and one value per line, "#" comments, quoted values may hold
    // blanks. Returns false when the file cannot be opened.
    bool readConfigFile(const QString &fileName);

    // The configuration file read (its absolute name), empty before one is:
    // no save of the program writes over it.
    QString fileRead;
    QStringList keys;
    QStringList values;

private:
    QHash<QString, int> indexOfKey; // position of each key in keys
};

extern ConfigOptions configOptions;

#endif
