// Batch commands of the calibration panel and the energy-shift map.
#include "BatchCommands.h"
#include "Body.h"
#include "CalibCtrl.h"

namespace {

// A map file that was not written or read is never reported as done: the
// batch log says so (the debug output says why).
void reportMapFile(Body &b, const CmdLine &c, bool ok, const char *what)
{
    if (!ok)
        b.batchLog(QStringLiteral("Err: %1: the energy-shift map was not %2\n").arg(c.line, QLatin1String(what)));
}

} // namespace

void addCalibCommands(BatchCommands &t)
{
    t.add(93, [](Body &b, const CmdLine &) { b.calibCtrl->show(); return true; });
    t.add(94, [](Body &b, const CmdLine &c) { b.calibCtrl->loadStd(c.arg(0)); return true; });
    t.add(95, [](Body &b, const CmdLine &c) { b.calibCtrl->setEdgeEV(c.arg(0)); return true; });
    t.add(96, [](Body &b, const CmdLine &) { b.execCalibration(); return true; });
    t.add(97, [](Body &b, const CmdLine &c) { reportMapFile(b, c, b.loadEMap(c.arg(0)), "loaded"); return true; });
    t.add(98, [](Body &b, const CmdLine &) { b.clearShiftMap(); return true; });
    t.add(99, [](Body &b, const CmdLine &c) { reportMapFile(b, c, b.saveEMap(c.arg(0)), "saved"); return true; });
}
