// Batch commands of the tool windows: the area scans, saving and the save
// configuration.
#include <QDebug>

#include "BatchCommands.h"
#include "Body.h"
#include "SaveDataCfg.h"

namespace {

using C = BatchCommands;

// A save that did not happen is never reported as done: the reason goes
// into the batch log.
void reportSave(Body &b, const CmdLine &c, bool ok)
{
    if (!ok)
        b.batchLog(QStringLiteral("Err: %1: %2\n")
                       .arg(c.line, b.lastSaveError.isEmpty() ? QStringLiteral("nothing was saved") : b.lastSaveError));
}

// A scan that started finishes the statement when it ends; one that did not
// start (or ended at once) finishes it now.
bool startScan(Body &b, const CmdLine &c, bool (Body::*start)())
{
    if (!(b.*start)()) {
        b.batchLog(QStringLiteral("Err: %1: %2\n").arg(c.line, b.lastScanError));
        return true;
    }
    if (b.scanRunEnded == b.scanRun)
        return true;
    b.batchAwait = Body::BatchAwait::Scan;
    b.batchAwaitRun = b.scanRun;
    return false;
}

} // namespace

void addToolCommands(BatchCommands &t)
{
    t.add(60, [](Body &b, const CmdLine &c) { return startScan(b, c, &Body::startLCF2DAnalysis); });
    t.add(92, [](Body &b, const CmdLine &c) { return startScan(b, c, &Body::startElems2DAnalysis); });

    t.add(45, [](Body &b, const CmdLine &c) { reportSave(b, c, b.saveImage(c.arg(0))); return true; });
    t.add(46, [](Body &b, const CmdLine &c) { reportSave(b, c, b.saveImageWNum(c.arg(0), c.arg(1))); return true; });
    t.add(47, [](Body &b, const CmdLine &c) { reportSave(b, c, b.saveAllImages(c.arg(0))); return true; });
    t.add(48, [](Body &b, const CmdLine &c) { reportSave(b, c, b.saveData(c.arg(0))); return true; });
    t.add(49, [](Body &b, const CmdLine &c) {
        reportSave(b, c, b.saveDataAsTiff(c.arg(0), b.firstShownReference()));
        return true;
    });

    t.add(100, [](Body &b, const CmdLine &) { b.saveDataCfg->show(); return true; });
    t.add(101, [](Body &b, const CmdLine &) {
        qDebug() << "setting save as tiff";
        b.saveDataCfg->SaveAsTiff->setChecked(true);
        return true;
    });
    t.add(102, [](Body &b, const CmdLine &) {
        qDebug() << "setting save as text";
        b.saveDataCfg->SaveAsTextData->setChecked(true);
        return true;
    });
    t.add(103, [](Body &b, const CmdLine &c) { b.saveDataCfg->TiffFixedScale->setChecked(C::flagArg(c, 0)); return true; });
    t.add(104, [](Body &b, const CmdLine &c) { C::setReal(b.saveDataCfg->TiffScaleMin, C::realArg(c, 0)); return true; });
    t.add(105, [](Body &b, const CmdLine &c) { C::setReal(b.saveDataCfg->TiffScaleMax, C::realArg(c, 0)); return true; });
    t.add(106, [](Body &b, const CmdLine &c) { b.saveDataCfg->TiffAsAnalyzed->setChecked(C::flagArg(c, 0)); return true; });
    t.add(107, [](Body &b, const CmdLine &) { b.saveDataCfg->DataCommaSeparated->setChecked(true); return true; });
    t.add(108, [](Body &b, const CmdLine &) { b.saveDataCfg->DataSpaceSeparated->setChecked(true); return true; });
    t.add(109, [](Body &b, const CmdLine &) { b.saveDataCfg->DataXYVal->setChecked(true); return true; });
    t.add(110, [](Body &b, const CmdLine &) { b.saveDataCfg->DataValValVal->setChecked(true); return true; });
}
