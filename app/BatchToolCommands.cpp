// Batch commands of the tool windows: the area scans, saving and the save
// configuration.
#include <QDebug>

#include "BatchCommands.h"
#include "Body.h"
#include "SaveDataCfg.h"

namespace {

using C = BatchCommands;

// A save that did not happen is never reported as done: one "Err:" line per
// file that was not written, with the reason.
void reportSave(Body &b, const CmdLine &c, bool ok)
{
    if (!ok)
        b.batchError(c, b.lastSaveError.isEmpty() ? QStringLiteral("nothing was saved") : b.lastSaveError);
}

// A save of the file named by the first argument; without a name nothing is
// written.
void saveNamed(Body &b, const CmdLine &c, bool (*save)(Body &, const QString &))
{
    QString file;
    if (C::fileArg(b, c, file))
        reportSave(b, c, save(b, file));
}

// A scan that started finishes the statement when it ends; one that did not
// start (or ended at once) finishes it now.
bool startScan(Body &b, const CmdLine &c, bool (Body::*start)())
{
    if (!(b.*start)()) {
        b.batchError(c, b.lastScanError);
        return true;
    }
    if (b.scanRunEnded == b.scanRun) {
        b.reportNonFiniteScan(c.line);
        return true;
    }
    b.batchAwait = Body::BatchAwait::Scan;
    b.batchAwaitRun = b.scanRun;
    b.batchAwaitLine = c.line;
    b.batchAskedDuringScan = false;
    return false;
}

} // namespace

void addToolCommands(BatchCommands &t)
{
    t.add(60, [](Body &b, const CmdLine &c) { return startScan(b, c, &Body::startLCF2DAnalysis); });
    t.add(92, [](Body &b, const CmdLine &c) { return startScan(b, c, &Body::startElems2DAnalysis); });

    t.add(45, [](Body &b, const CmdLine &c) {
        saveNamed(b, c, [](Body &b, const QString &f) { return b.saveImage(f); });
        return true;
    });
    t.add(46, [](Body &b, const CmdLine &c) {
        BatchArgs a(c);
        const QString file = a.text(0, "F");
        const QString tag = a.text(1, "TAG");
        if (a.ok(b))
            reportSave(b, c, b.saveImageWNum(file, tag));
        return true;
    });
    t.add(47, [](Body &b, const CmdLine &c) {
        saveNamed(b, c, [](Body &b, const QString &f) { return b.saveAllImages(f); });
        return true;
    });
    t.add(48, [](Body &b, const CmdLine &c) {
        saveNamed(b, c, [](Body &b, const QString &f) { return b.saveData(f); });
        return true;
    });
    t.add(49, [](Body &b, const CmdLine &c) {
        saveNamed(b, c, [](Body &b, const QString &f) { return b.saveDataAsTiff(f, b.firstShownReference()); });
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
    t.add(103, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, b.saveDataCfg->TiffFixedScale); return true; });
    t.add(104, [](Body &b, const CmdLine &c) { C::realFromArg(b, c, b.saveDataCfg->TiffScaleMin); return true; });
    t.add(105, [](Body &b, const CmdLine &c) { C::realFromArg(b, c, b.saveDataCfg->TiffScaleMax); return true; });
    t.add(106, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, b.saveDataCfg->TiffAsAnalyzed); return true; });
    t.add(107, [](Body &b, const CmdLine &) { b.saveDataCfg->DataCommaSeparated->setChecked(true); return true; });
    t.add(108, [](Body &b, const CmdLine &) { b.saveDataCfg->DataSpaceSeparated->setChecked(true); return true; });
    t.add(109, [](Body &b, const CmdLine &) { b.saveDataCfg->DataXYVal->setChecked(true); return true; });
    t.add(110, [](Body &b, const CmdLine &) { b.saveDataCfg->DataValValVal->setChecked(true); return true; });
}
