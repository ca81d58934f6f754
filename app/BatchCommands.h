// The command table of the main window's batch execution: one handler per
// command code. Handlers are grouped by the window they drive, each group in
// a source file of its own, and registered into one table.
#ifndef KORVELIN_BATCHCOMMANDS_H
#define KORVELIN_BATCHCOMMANDS_H

#include <QLineEdit>
#include <QString>
#include <QVector>

#include "CmdLine.h"

class Body;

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

    // Argument readers: text that is no number reads 0, a flag is true only
    // for the integer 1.
    static int intArg(const CmdLine &c, int n) { return c.arg(n).toInt(); }
    static double realArg(const CmdLine &c, int n) { return c.arg(n).toDouble(); }
    static bool flagArg(const CmdLine &c, int n) { return intArg(c, n) == 1; }
    // Widget setters as a user's typing would leave the field.
    static void setInt(QLineEdit *e, int v) { e->setText(QString::number(v)); }
    static void setReal(QLineEdit *e, double v) { e->setText(QString::number(v, 'g', 6)); }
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
