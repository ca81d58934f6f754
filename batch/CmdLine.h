// One parsed batch statement: the text it stands for, the text without its
// comment, the command word and its arguments. Travels by value from the
// batch thread to the GUI thread.
#ifndef KORVELIN_CMDLINE_H
#define KORVELIN_CMDLINE_H

#include <QMetaType>
#include <QString>
#include <QStringList>

class CmdLine
{
public:
    QString rawLine;    // the joined physical lines of the statement; parse() and clear() leave it
    QString line;       // the parsed text cut before its first "#"
    bool isControl = false; // the command word begins with ":"
    QString command;    // first item of line
    QStringList args;   // further non-empty items of line

    // Fills line, command, args and isControl from text.
    void parse(const QString &text);
    // Empties line, command and args; isControl false; rawLine kept.
    void clear();
    // Argument i, or the empty string when there is none.
    QString arg(int i) const;
    bool isControlWord() const;
    bool isCommandWord() const;
};

Q_DECLARE_METATYPE(CmdLine)

#endif
