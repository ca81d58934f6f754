// The vocabulary of the batch language: the control words handled by the
// batch interpreter and the command words executed by the main window. Both
// tables are filled once at start-up by initBatchCmds() and only read later,
// from the batch thread and the GUI thread.
#ifndef KORVELIN_CMDWORDREC_H
#define KORVELIN_CMDWORDREC_H

#include <QString>
#include <QVector>

class CmdLine;

// The number of arguments of a word that takes any number of them.
const int ANY_ARGS = -1;

struct CmdWordRec
{
    int code;
    QString word;
    // How many arguments the word's statement reads (optional ones
    // included), or ANY_ARGS: the arguments after these are not used.
    int args;
};

// Codes of the control words; CTRL_NONE for a word that is not one.
enum ControlWordCode {
    CTRL_FOR = 0,
    CTRL_NEXT = 1,
    CTRL_ECHO = 2,
    CTRL_REM_START = 3,
    CTRL_REM_END = 4,
    CTRL_END = 5,
    CTRL_NONE = 6
};

// Code of a word that is not a command word.
const int CMD_NONE = 112;

extern QVector<CmdWordRec> controlWords;
extern QVector<CmdWordRec> commandWords;

// Fills both tables (they are emptied first, so a second call changes nothing).
void initBatchCmds();
// Code of cmd.command in the table, compared without regard to case;
// CTRL_NONE / CMD_NONE when absent (always for the empty word).
int lookupControlWord(const CmdLine &cmd);
int lookupCommandWord(const CmdLine &cmd);
// The number of arguments the command of code reads, or ANY_ARGS (also for
// a code that is no command's).
int commandArgCount(int code);

#endif
