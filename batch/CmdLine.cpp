#include "CmdLine.h"

#include "CmdWordRec.h"
#include "TextUtil.h"

void CmdLine::parse(const QString &text)
{
    isControl = false;
    clear();
    // The comment is cut at the first "#", also inside quotes.
    line = stripComment(text);
    if (line.isEmpty())
        return;
    // Items are taken by position: copying the rest of the line for every
    // item would make a long line cost time in the square of its length.
    int pos = takeTokenAt(line, 0, command);
    while (pos < line.size()) {
        QString item;
        pos = takeTokenAt(line, pos, item);
        if (!item.isEmpty())
            args << item;
    }
    isControl = command.startsWith(QLatin1Char(':'));
}

void CmdLine::clear()
{
    isControl = false;
    line.clear();
    command.clear();
    args.clear();
}

QString CmdLine::arg(int i) const
{
    if (i < 0 || i >= args.size())
        return QString();
    return args.at(i);
}

bool CmdLine::isControlWord() const
{
    return lookupControlWord(*this) != CTRL_NONE;
}

bool CmdLine::isCommandWord() const
{
    return lookupCommandWord(*this) != CMD_NONE;
}
