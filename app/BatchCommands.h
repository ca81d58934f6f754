// The command table of the main window's batch execution: one handler per
// command code. Handlers are grouped by the window they drive, each group in
// a source file of its own, and registered into one table.
#ifndef KORVELIN_BATCHCOMMANDS_H
#define KORVELIN_BATCHCOMMANDS_H

#include <QLineEdit>
#include <QString>
#include <QVector>

#include <climits>

#include "CmdLine.h"

class Body;
class QAbstractButton;

// Carries out one statement; returns true when it is done at once, false
// when the work it started reports its end later.
using BatchHandler = bool (*)(Body &b, const CmdLine &cmd);

struct BatchCommands
{
    QVector<BatchHandler> handlers; // indexed by command code

    BatchCommands();
    void add(int code, BatchHandler h);
    // The handler of code, or null.
    BatchHandler at(int code) const;

    // Widget setters as a user's typing would leave the field.
    static void setInt(QLineEdit *e, int v) { e->setText(QString::number(v)); }
    static void setReal(QLineEdit *e, double v) { e->setText(QString::number(v, 'g', 6)); }
    // The commonest statements, argument n checked first (nothing changes
    // and the "Err:" line is logged when it is not good): a box switched by
    // a flag, a field set from a real or from a whole number of at least lo.
    // True when the widget was set.
    static bool boxFromArg(Body &b, const CmdLine &c, QAbstractButton *box, int n = 0);
    static bool realFromArg(Body &b, const CmdLine &c, QLineEdit *field, const char *name = "X", int n = 0);
    static bool intFromArg(Body &b, const CmdLine &c, QLineEdit *field, int lo = INT_MIN);
    // The file name of the first argument ("F"); false (logged) without one.
    static bool fileArg(Body &b, const CmdLine &c, QString &file);
};

// Reads and checks the arguments of one statement, for every command alike.
// Each reader names its argument as the command's description does (N, X,
// ROW, FILE, ...). The first argument that is missing, not a number of the
// kind asked for (a whole number, a finite real, a flag 0/1) or outside its
// range is kept; the handler then changes nothing and ok() logs the one
// "Err:" line that names it. Arguments after those a command reads are
// ignored.
class BatchArgs
{
public:
    explicit BatchArgs(const CmdLine &c) : cmd(c) {}

    // A whole number in base 10 within lo .. hi.
    int integer(int n, const char *name, int lo = INT_MIN, int hi = INT_MAX);
    // A finite real number.
    double real(int n, const char *name);
    // A whole number; 1 is on, any other number off.
    bool flag(int n, const char *name);
    // A text that is not empty (a file name, a pattern, a row name).
    QString text(int n, const char *name);
    // Argument n as it is written, or the empty text: nothing is checked.
    QString optional(int n) const { return cmd.arg(n); }
    // Argument n refused for why; the first refusal is the one kept. The
    // readers above use it, and so does a handler for a value they cannot
    // judge (a name no row has).
    void refuse(int n, const char *name, const QString &why);
    // True when every argument read so far is good; otherwise the "Err:"
    // line goes into b's batch log and false is returned.
    bool ok(Body &b) const;

private:
    const CmdLine &cmd;
    QString problem;
};

// The groups of commands, each defined next to the code it drives.
void addSeriesCommands(BatchCommands &t);
void addViewCommands(BatchCommands &t);
void addToolCommands(BatchCommands &t);
void addCalibCommands(BatchCommands &t);
void addAnalyzerCommands(BatchCommands &t);

// The whole table, built once.
const BatchCommands &batchCommands();

#endif
