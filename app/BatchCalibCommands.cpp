// Batch commands of the calibration panel and the energy-shift map.
#include "BatchCommands.h"
#include "Body.h"
#include "CalibCtrl.h"

namespace {

// A map file that was not written or read is never reported as done: the
// batch log says so, and why.
void reportMapFile(Body &b, const CmdLine &c, bool ok, const char *what)
{
    if (!ok)
        b.batchError(c, QStringLiteral("the energy-shift map was not %1: %2").arg(QLatin1String(what), b.eMapFileError));
}

} // namespace

void addCalibCommands(BatchCommands &t)
{
    t.add(93, [](Body &b, const CmdLine &) { b.calibCtrl->show(); return true; });
    t.add(94, [](Body &b, const CmdLine &c) {
        QString f;
        if (!BatchCommands::fileArg(b, c, f))
            return true;
        b.calibCtrl->loadStd(f);
        if (b.calibCtrl->stdWithoutEdge)
            b.batchError(c, QStringLiteral("the standard spectrum %1 is not taken: %2").arg(f, b.calibCtrl->stdRefusal));
        else if (!b.calibCtrl->stdRefusal.isEmpty())
            b.batchError(c, QStringLiteral("cannot read the standard spectrum file %1: %2").arg(f, b.calibCtrl->stdRefusal));
        return true;
    });
    // The edge energy is a number, set as it is written.
    t.add(95, [](Body &b, const CmdLine &c) {
        BatchArgs a(c);
        a.real(0, "X");
        if (a.ok(b))
            b.calibCtrl->setEdgeEV(c.arg(0));
        return true;
    });
    t.add(96, [](Body &b, const CmdLine &c) {
        if (!b.execCalibration())
            b.batchError(c, b.calibrationError);
        else if (!b.calibrationWarning().isEmpty())
            b.batchLog(QStringLiteral("Warn: %1: %2\n").arg(c.line, b.calibrationWarning()));
        return true;
    });
    t.add(97, [](Body &b, const CmdLine &c) {
        QString f;
        if (BatchCommands::fileArg(b, c, f))
            reportMapFile(b, c, b.loadEMap(f), "loaded");
        return true;
    });
    t.add(98, [](Body &b, const CmdLine &) { b.clearShiftMap(); return true; });
    t.add(99, [](Body &b, const CmdLine &c) {
        QString f;
        if (BatchCommands::fileArg(b, c, f))
            reportMapFile(b, c, b.saveEMap(f), "saved");
        return true;
    });
}
