// Batch commands of the image series: clearing and loading the I1 and I0
// series, the selectors' cut and skip fields, and the energy panels.
#include <QComboBox>
#include <QDir>
#include <QFile>

#include "BatchCommands.h"
#include "Body.h"
#include "EOFSetup.h"
#include "SelectDataFiles.h"
#include "ui_EngOfFilesSetup.h"
#include "ui_SelectDataFiles.h"

namespace {

using C = BatchCommands;

SelectDataFiles *selectorOf(Body &b, bool i1)
{
    return i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files;
}

Ui::EngOfFilesSetup *energyOf(Body &b, bool i1)
{
    return selectorOf(b, i1)->eofSetup->ui;
}

// Hands a file list to a loader and waits for that run's end.
bool loadFiles(Body &b, const CmdLine &c, bool i1, const QStringList &files)
{
    const bool clearFirst = c.arg(0).toUpper() == QLatin1String("NEW");
    if (i1)
        b.readI1Files(files, clearFirst);
    else
        b.readI0Files(files, clearFirst);
    // An empty list has its own reason (a pattern that matches nothing).
    if (!files.isEmpty() && !b.lastLoadError.isEmpty())
        b.batchError(c, b.lastLoadError);
    b.batchAwait = i1 ? Body::BatchAwait::I1Load : Body::BatchAwait::I0Load;
    b.batchAwaitRun = i1 ? b.i1RunsAsked : b.i0RunsAsked;
    b.batchAwaitExpected = b.imagesOfRun(i1, files.size());
    b.batchAwaitArrived = 0;
    b.batchAwaitLine = c.line;
    return false;
}

// A mode and at least one file; without them nothing is loaded.
bool loadList(Body &b, const CmdLine &c, bool i1)
{
    BatchArgs a(c);
    a.text(0, "MODE");
    a.text(1, "FILE");
    if (!a.ok(b))
        return true;
    return loadFiles(b, c, i1, c.args.mid(1));
}

bool loadPattern(Body &b, const CmdLine &c, bool i1)
{
    BatchArgs a(c);
    a.text(0, "MODE");
    const QString dir = a.text(1, "DIR");
    if (!a.ok(b))
        return true;
    const QStringList filters = c.args.mid(2);
    // Plain files only, sorted by name without regard to case; each name is
    // glued to the directory exactly as written.
    QStringList files = QDir(dir).entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (QString &f : files)
        f.prepend(dir);
    if (files.isEmpty())
        b.batchError(c, QStringLiteral("no file matches in %1").arg(dir));
    return loadFiles(b, c, i1, files);
}

// The energy panel's fields; `then` is the panel slot a user's edit calls.
void setRealThen(Body &b, const CmdLine &c, bool i1, QLineEdit *Ui::EngOfFilesSetup::*field,
                 void (EOFSetup::*then)())
{
    if (C::realFromArg(b, c, energyOf(b, i1)->*field))
        (selectorOf(b, i1)->eofSetup->*then)();
}

// The number of points: at least 1 (no steps give no energies between Start
// and End).
void setNumOfPoints(Body &b, const CmdLine &c, bool i1)
{
    if (C::intFromArg(b, c, energyOf(b, i1)->NumOfPoints, 1))
        selectorOf(b, i1)->eofSetup->newNumOfPoints();
}

void setDisplayUnit(Body &b, const CmdLine &c, bool i1)
{
    QComboBox *box = energyOf(b, i1)->DisplayUnit;
    BatchArgs a(c);
    const int idx = a.integer(0, "IDX", 0, box->count() - 1);
    if (a.ok(b))
        box->setCurrentIndex(idx);
}

// An energy pattern: a valid regular expression that is not empty (an
// invalid one would give every file its index as energy).
void setPattern(Body &b, const CmdLine &c, bool i1)
{
    BatchArgs a(c);
    const QString re = a.text(0, "RE");
    const QString why = EOFSetup::patternError(re);
    if (!why.isEmpty())
        a.refuse(0, "RE", QStringLiteral("is not a regular expression (%1): %2").arg(why, re));
    if (a.ok(b))
        selectorOf(b, i1)->eofSetup->takePattern(re);
}

// The file is read first: a refused file leaves the source, the path field
// and the table as they were.
void setRefFile(Body &b, const CmdLine &c, bool i1)
{
    const QString file = c.arg(0);
    Ui::EngOfFilesSetup *e = energyOf(b, i1);
    if (file.isEmpty()) {
        e->FromRefFile->setChecked(false);
        e->RefFilePath->clear();
        return;
    }
    EOFSetup *setup = selectorOf(b, i1)->eofSetup;
    setup->refFileSelected(file);
    if (!setup->refFileRefusal.isEmpty()) {
        b.batchError(c, QStringLiteral("cannot read the reference scan file %1: %2").arg(file, setup->refFileRefusal));
        return;
    }
    e->FromRefFile->setChecked(true);
    e->RefFilePath->setText(file);
}

} // namespace

void addSeriesCommands(BatchCommands &t)
{
    t.add(0, [](Body &b, const CmdLine &) { b.clearI1Files(); return true; });
    t.add(1, [](Body &b, const CmdLine &) { b.clearI0Files(); return true; });
    t.add(2, [](Body &b, const CmdLine &c) { setPattern(b, c, true); return true; });
    t.add(3, [](Body &b, const CmdLine &c) { setPattern(b, c, false); return true; });
    t.add(4, [](Body &b, const CmdLine &c) { return loadList(b, c, true); });
    t.add(5, [](Body &b, const CmdLine &c) { return loadList(b, c, false); });
    t.add(6, [](Body &b, const CmdLine &c) { return loadPattern(b, c, true); });
    t.add(7, [](Body &b, const CmdLine &c) { return loadPattern(b, c, false); });
    // Even codes drive the I0 selector, odd codes the I1 selector.
    t.add(8, [](Body &b, const CmdLine &c) { C::intFromArg(b, c, selectorOf(b, false)->ui->CutFirst, 0); return true; });
    t.add(9, [](Body &b, const CmdLine &c) { C::intFromArg(b, c, selectorOf(b, true)->ui->CutFirst, 0); return true; });
    t.add(10, [](Body &b, const CmdLine &c) { C::intFromArg(b, c, selectorOf(b, false)->ui->CutLast, 0); return true; });
    t.add(11, [](Body &b, const CmdLine &c) { C::intFromArg(b, c, selectorOf(b, true)->ui->CutLast, 0); return true; });
    t.add(12, [](Body &b, const CmdLine &c) { C::intFromArg(b, c, selectorOf(b, false)->ui->Skip, 0); return true; });
    t.add(13, [](Body &b, const CmdLine &c) { C::intFromArg(b, c, selectorOf(b, true)->ui->Skip, 0); return true; });
    t.add(14, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, selectorOf(b, false)->ui->ShowLatest); return true; });
    t.add(15, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, selectorOf(b, true)->ui->ShowLatest); return true; });
    t.add(16, [](Body &b, const CmdLine &) { energyOf(b, false)->FromFileName->setChecked(true); return true; });
    t.add(17, [](Body &b, const CmdLine &) { energyOf(b, true)->FromFileName->setChecked(true); return true; });
    t.add(18, [](Body &b, const CmdLine &c) { setPattern(b, c, false); return true; });
    t.add(19, [](Body &b, const CmdLine &c) { setPattern(b, c, true); return true; });
    t.add(20, [](Body &b, const CmdLine &c) { C::realFromArg(b, c, energyOf(b, false)->Factor); return true; });
    t.add(21, [](Body &b, const CmdLine &c) { C::realFromArg(b, c, energyOf(b, true)->Factor); return true; });
    t.add(22, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, energyOf(b, false)->FromFileNum); return true; });
    t.add(23, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, energyOf(b, true)->FromFileNum); return true; });
    t.add(24, [](Body &b, const CmdLine &c) { setRealThen(b, c, false, &Ui::EngOfFilesSetup::Start, &EOFSetup::newStart); return true; });
    t.add(25, [](Body &b, const CmdLine &c) { setRealThen(b, c, true, &Ui::EngOfFilesSetup::Start, &EOFSetup::newStart); return true; });
    t.add(26, [](Body &b, const CmdLine &c) { setRealThen(b, c, false, &Ui::EngOfFilesSetup::Delta, &EOFSetup::newDelta); return true; });
    t.add(27, [](Body &b, const CmdLine &c) { setRealThen(b, c, true, &Ui::EngOfFilesSetup::Delta, &EOFSetup::newDelta); return true; });
    t.add(28, [](Body &b, const CmdLine &c) { setRealThen(b, c, false, &Ui::EngOfFilesSetup::End, &EOFSetup::newEnd); return true; });
    t.add(29, [](Body &b, const CmdLine &c) { setRealThen(b, c, true, &Ui::EngOfFilesSetup::End, &EOFSetup::newEnd); return true; });
    t.add(30, [](Body &b, const CmdLine &c) { setNumOfPoints(b, c, false); return true; });
    t.add(31, [](Body &b, const CmdLine &c) { setNumOfPoints(b, c, true); return true; });
    t.add(32, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, energyOf(b, false)->EvenInEnergy); return true; });
    t.add(33, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, energyOf(b, true)->EvenInEnergy); return true; });
    t.add(34, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, energyOf(b, false)->EvenInAngle); return true; });
    t.add(35, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, energyOf(b, true)->EvenInAngle); return true; });
    t.add(36, [](Body &b, const CmdLine &c) { setDisplayUnit(b, c, false); return true; });
    t.add(37, [](Body &b, const CmdLine &c) { setDisplayUnit(b, c, true); return true; });
    t.add(38, [](Body &b, const CmdLine &c) { setRefFile(b, c, false); return true; });
    t.add(39, [](Body &b, const CmdLine &c) { setRefFile(b, c, true); return true; });
}
