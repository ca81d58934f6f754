// The main window's LCF/MLCF and element area scans: the selected area is
// walked in blocks, the spectrum of each block goes through the analysis
// window to its worker thread, and each answer is recorded into the result
// maps of the reference rows, or of the element rows and the correlation
// maps, before the next block is sent.
#include "Body.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "AnalyzeProc.h"
#include "Analyzer.h"
#include "CalibCtrl.h"
#include "ElemCtrl.h"
#include "ImgDispA.h"
#include "LCFReference.h"
#include "Notice.h"
#include "TextUtil.h"
#include "TiffData.h"

namespace {

// Map kinds of an element row, in the order of an element answer's lists.
const int ElemMapKinds = 7;

// Most block spectra built ahead of the one in flight.
const int MostBlocksAhead = 64;

bool allFinite(const QVector<double> &values)
{
    return std::all_of(values.cbegin(), values.cend(), [](double v) { return std::isfinite(v); });
}

} // namespace

void Body::setupScans()
{
    analysisRunning = false;
    runningScan = ScanKind::None;
    connect(analyzer, &Analyzer::askAnalyze, this, [this] { startFromWindow(ScanKind::Lcf); });
    connect(analyzer, &Analyzer::finished, this, &Body::analyzeASpectrumFinished);
    connect(analyzer, &Analyzer::askAnalyzeElems, this, [this] { startFromWindow(ScanKind::Elems); });
    connect(analyzer, &Analyzer::analyzeElemsFinished, this, &Body::analyzeElemsFinished);
    // The blocks built ahead read these when they are built.
    connect(ui.FluoType, &QAbstractButton::toggled, this, &Body::scanInputsChanged);
    connect(calibCtrl->TargetBGVictreen, &QAbstractButton::toggled, this, &Body::scanInputsChanged);
}

void Body::dropScanMaps()
{
    analysisRunning = false;
    runningScan = ScanKind::None;
    dropScanRows();
    lcfMaps.clear();
    elemsMaps.clear();
    ui.dispA->result = nullptr;
}

// ---------------------------------------------------------------------------
// Starting and stopping

bool Body::scanCanStart(ScanKind kind, AreaIterator &it)
{
    auto refuse = [this](const QString &why) {
        lastScanError = why;
        qDebug() << "2D analysis not started:" << why;
        return false;
    };
    // Images arriving during the scan would make its blocks of different
    // lengths.
    const bool i1Loading = seriesLoading(true);
    const bool i0Loading = seriesLoading(false);
    if (i1Loading && i0Loading)
        return refuse(QStringLiteral("the I1 and I0 series are still loading"));
    if (i1Loading || i0Loading)
        return refuse(QStringLiteral("the %1 series is still loading").arg(i1Loading ? "I1" : "I0"));
    if (i1Images.isEmpty())
        return refuse(QStringLiteral("no I1 image is loaded"));
    // The analysis window sends each block by its analysis mode: a scan
    // whose mode is not chosen would get no answer it could record.
    if (kind == ScanKind::Lcf && !analyzer->ui.DoMLCFA->isChecked())
        return refuse(QStringLiteral("the analysis window is not in LCF/MLCF mode"));
    if (kind == ScanKind::Elems && !analyzer->ui.DoElemA->isChecked())
        return refuse(QStringLiteral("the analysis window is not in element mode"));
    // A fit needs a reference and at least two points: without them no block
    // could be fitted, and the scan would only record zeros.
    if (kind == ScanKind::Lcf && !std::any_of(analyzer->refs.cbegin(), analyzer->refs.cend(),
                                              [](const LCFReference *r) { return r->isUsed(); })) {
        // Rows ticked with a file whose spectrum cannot be normalised.
        const bool leftOut = std::any_of(analyzer->refs.cbegin(), analyzer->refs.cend(),
                                         [](const LCFReference *r) { return r->leftOutOfFits(); });
        return refuse(leftOut ? QStringLiteral("no reference row is in use (a reference that cannot be normalised "
                                               "takes no part in the fits)")
                              : QStringLiteral("no reference row is in use"));
    }
    // Nor is there anything to analyse without a target element: the scan
    // would run to its end and record nothing.
    if (kind == ScanKind::Elems && analyzer->elems.isEmpty())
        return refuse(QStringLiteral("no target element is set"));
    if (kind == ScanKind::Lcf && i1Images.size() < 2)
        return refuse(QStringLiteral("a fit needs at least two I1 images (one point per image)"));
    // A negative half width typed into the form spans the blocks of its
    // absolute value, as in every other area operation and the cursor's box.
    if (!initAreaScan(it))
        return refuse(QStringLiteral("no block of the area lies inside the image"));
    return true;
}

bool Body::resetScanMaps(const QVector<Analyzed2DRes *> &maps, const AreaIterator &area)
{
    bool ok = true;
    for (int k = 0; k < maps.size() && ok; ++k) {
        if (maps.at(k)->resetToArea(area))
            continue;
        // The maps reset so far give their memory back: the program goes on
        // without them.
        for (int i = 0; i < k; ++i)
            maps.at(i)->clear();
        lastScanError = noMemoryForMaps(QStringLiteral("the %1 maps").arg(maps.size()), area);
        qDebug().noquote() << "2D analysis not started:" << lastScanError;
        ok = false;
    }
    // The maps' deglitched values are gone: the box says so while the scan
    // runs (or after it was not started).
    showProcBoxOfSelected();
    return ok;
}

QString Body::noMemoryForMaps(const QString &maps, const AreaIterator &area)
{
    // Maps take the size of the image, whatever part of it is scanned.
    return QStringLiteral("Not enough memory for %1 of %2 x %3 values (the image size)")
        .arg(maps)
        .arg(area.mapWidth)
        .arg(area.mapHeight);
}

bool Body::startedWithItsFirstRow() const
{
    // A scan cut short at its first block (no memory for the spectra of its
    // first row) did not start; lastScanError tells why.
    return analysisRunning || scanRunEnded == scanRun;
}

void Body::beginScan(ScanKind kind)
{
    lastScanError.clear();
    scanNonFiniteBlocks = 0;
    analysisRunning = true;
    runningScan = kind;
    dropScanRows();
    scanRequestId = 0;
    ++scanRun;
    analyzer->setContAccess(true);
}

void Body::startFromWindow(ScanKind kind)
{
    // A click while a scan runs stops it, as asked: no failure.
    const bool stopping = analysisRunning;
    const bool started = kind == ScanKind::Lcf ? startLCF2DAnalysis() : startElems2DAnalysis();
    if (started || stopping)
        return;
    Notice::failure(analyzer,
                    kind == ScanKind::Lcf ? tr("The LCF/MLCF scan was not started.")
                                          : tr("The element scan was not started."),
                    lastScanError);
}

bool Body::startLCF2DAnalysis()
{
    if (analysisRunning) {
        stop2DAnalysis();
        lastScanError = QStringLiteral("a running scan was stopped; none was started");
        return false;
    }
    AreaIterator area;
    if (!scanCanStart(ScanKind::Lcf, area))
        return false;
    // Kind outer, row inner: map i of row j at j + i*n.
    QVector<Analyzed2DRes *> maps;
    const int n = analyzer->refs.size();
    const int m = analyzer->mapsPerRef;
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            const QVector<Analyzed2DRes *> &rowMaps = analyzer->refs.at(j)->maps;
            Analyzed2DRes *map = i < rowMaps.size() ? rowMaps.at(i) : rowMaps.value(0);
            if (!map)
                continue;
            map->setNo(j + i * n);
            maps.append(map);
        }
    }
    // The maps first: without the memory for them nothing starts.
    if (!resetScanMaps(maps, area))
        return false;
    beginScan(ScanKind::Lcf);
    analyzer->setProgress(0);
    lcfScan = area;
    logWithTime(QStringLiteral("2da 1:"));
    lcfMaps = maps;
    lcfRowCount = n;
    qDebug() << "2da 2:";
    analyzePoint(lcfScan);
    return startedWithItsFirstRow();
}

bool Body::startElems2DAnalysis()
{
    if (analysisRunning) {
        stopElems2DAnalysis();
        lastScanError = QStringLiteral("a running scan was stopped; none was started");
        return false;
    }
    AreaIterator area;
    if (!scanCanStart(ScanKind::Elems, area))
        return false;
    QVector<Analyzed2DRes *> maps;
    const QVector<ElemCtrl *> &rows = analyzer->elems;
    const int n = rows.size();
    for (int k = 0; k < ElemMapKinds; ++k) {
        for (int j = 0; j < n; ++j) {
            ElemCtrl *e = rows.at(j);
            Analyzed2DRes *kinds[ElemMapKinds] = {&e->dmutMap, &e->ratioMap, &e->muPlusMap, &e->muMinusMap,
                                                  &e->deMap,   &e->roiMap,   &e->nroiMap};
            kinds[k]->setNo(j + k * n);
            maps.append(kinds[k]);
        }
    }
    analyzer->elemsCorMap.setNo(ElemMapKinds * n);
    maps.append(&analyzer->elemsCorMap);
    analyzer->elemsCorThMap.setNo(ElemMapKinds * n + 1);
    maps.append(&analyzer->elemsCorThMap);
    // The maps first: without the memory for them nothing starts.
    if (!resetScanMaps(maps, area))
        return false;
    beginScan(ScanKind::Elems);
    analyzer->setElemsProgress(0);
    elemsScan = area;
    elemsMaps = maps;
    elemsRowCount = n;

    analyzePoint(elemsScan);
    return startedWithItsFirstRow();
}

void Body::stopScan(bool lcfDebugLine)
{
    const ScanKind kind = runningScan;
    analysisRunning = false;
    runningScan = ScanKind::None;
    dropScanRows();
    analyzer->setContAccess(false);
    if (lcfDebugLine)
        qDebug() << "2da 4:";
    // A statement that waits for this scan does not go on by itself.
    if (batchAwait == BatchAwait::Scan && batchAwaitRun == scanRun)
        haltScanStatement();
    // The maps keep what was recorded, and the result view shows it.
    if (kind == ScanKind::Lcf)
        generateResImages();
    else if (kind == ScanKind::Elems)
        generateElemsResImages();
    ui.dispA->update();
}

void Body::cutScanShort(const QString &reason)
{
    if (!analysisRunning)
        return;
    qDebug().noquote() << "2D analysis cut short:" << reason;
    lastScanError = reason;
    const bool awaited = batchAwait == BatchAwait::Scan && batchAwaitRun == scanRun;
    // The statement that started this scan is released with the reason, not
    // halted by the stop.
    if (awaited)
        batchAwait = BatchAwait::Nothing;
    stopAreaScan();
    if (awaited) {
        batchLog(QStringLiteral("Err: %1: scan cut short: %2\n").arg(batchAwaitLine, reason));
        emit finishBatchExec();
    }
}

void Body::stop2DAnalysis()
{
    stopScan(true);
}

void Body::stopElems2DAnalysis()
{
    stopScan(false);
}

void Body::stopAreaScan()
{
    if (runningScan == ScanKind::Lcf)
        stop2DAnalysis();
    else if (analysisRunning)
        stopElems2DAnalysis();
}

void Body::releaseElemsMaps()
{
    if (runningScan == ScanKind::Elems)
        cutScanShort(QStringLiteral("the element rows were replaced"));
    elemsMaps.clear();
    elemsRowCount = 0;
}

// ---------------------------------------------------------------------------
// One block after the other

bool Body::scanRowKeyOf(const AreaIterator &it, ScanRowKey &key, int &k) const
{
    key.fluo = ui.FluoType->isChecked();
    key.y = it.curY;
    key.firstX = it.x0 + it.halfW;
    key.stepX = it.stepX;
    key.blocks = it.blocksPerRow();
    key.halfW = it.halfW;
    key.halfH = it.halfH;
    k = it.stepX > 0 ? (it.curX - key.firstX) / it.stepX : 0;
    // Everything is bounded by the walk's own map (the first I1 image when
    // the scan started), not by the size the display last took: that one
    // follows a series only when its load ends.
    return it.centreInMap() && k >= 0 && k < key.blocks;
}

bool Body::scanRowReady(const ScanRowKey &key, int mapWidth, bool stopWhenAnswered)
{
    if (!scanRows || key.fluo != scanRowKey.fluo) {
        scanRows.reset(new BlockRowSpectra(i1Images, i0Images, key.fluo));
        scanRowKey = ScanRowKey();
        scanRowKey.fluo = key.fluo;
        scanRowBegun = ScanRowKey();
    }
    if (key == scanRowKey)
        return true;
    if (!(key == scanRowBegun && scanRows->rowPending())) {
        // A row whose spectra cannot be had ends the scan with what it has.
        if (!scanRows->beginRow(key.y, key.halfW, key.halfH, mapWidth, key.firstX, key.stepX, key.blocks)) {
            cutScanShort(scanRows->rowMemoryError(key.blocks));
            return false;
        }
        scanRowBegun = key;
    }
    while (!scanRows->buildStep()) {
        if (stopWhenAnswered && analyzer->scanAnswerReady())
            return false;
    }
    scanRowKey = key;
    scanRowBegun = ScanRowKey();
    return true;
}

BlockSample Body::blockSpectrum(const AreaIterator &it)
{
    // The raw spectra of a row of blocks come from running sums along the
    // row, all blocks of the row at once; the same values as the box sums
    // of the cursor spectrum, point for point.
    ScanRowKey key;
    int k = 0;
    if (!scanRowKeyOf(it, key, k) || !scanRowReady(key, it.mapWidth, false))
        return BlockSample();
    return rowBlock(it, k);
}

BlockSample Body::rowBlock(const AreaIterator &it, int k)
{
    BlockSample b;
    scanRows->spectrumOf(k, b.raw);
    b.victoreen = victoreenBackground();
    b.energyShift = shiftAt(it.curX, it.curY);
    return b;
}

void Body::analyzePoint(AreaIterator &it)
{
    const bool lcf = runningScan == ScanKind::Lcf;
    for (;;) {
        // The mode may have been changed under the running scan: its blocks
        // would then go unanswered or reach the other scan.
        if (!(lcf ? analyzer->ui.DoMLCFA : analyzer->ui.DoElemA)->isChecked()) {
            cutScanShort(QStringLiteral("the analysis mode of the analysis window was changed"));
            return;
        }
        // This block may be on its way already: staged when the block before
        // it was sent, and sent when that block's answer arrived.
        const qint64 staged = analyzer->stagedRequestId();
        const bool stagedHere = stagedAt == QPoint(it.curX, it.curY);
        stagedAt = QPoint(-1, -1);
        if (staged != 0 && stagedHere) {
            scanRequestId = analyzer->adoptStagedRequest();
            stageNextBlock(it);
            buildBlocksAhead(it);
            return;
        }
        if (staged != 0) {
            // Blocks go in order: a request sent for another block means the
            // walk and the blocks built ahead parted.
            cutScanShort(QStringLiteral("a block was sent out of order"));
            return;
        }
        BlockSample s;
        if (stagedHere && analyzer->takeBackStagedBlock(s)) {
            // Staged for this block but not sent: sent now, in a request
            // built from the analysis window as it is now.
        } else if (!blocksAhead.empty() && blocksAhead.front().x == it.curX && blocksAhead.front().y == it.curY) {
            s = std::move(blocksAhead.front().spectrum);
            blocksAhead.pop_front();
        } else {
            analyzer->dropStagedSpectrum();
            dropBlocksAhead();
            s = blockSpectrum(it);
            if (!analysisRunning)
                return; // cut short: no memory for the row's spectra
        }
        if (blockAnalysable(s)) {
            scanRequestId = analyzer->analyzeBlock(std::move(s));
            if (scanRequestId == 0) {
                cutScanShort(QStringLiteral("the analysis window sent no request"));
                return;
            }
            // While the worker analyses this block, the next ones are built.
            stageNextBlock(it);
            buildBlocksAhead(it);
            return;
        }
        // Nothing to analyse here (a block without points, no reference in
        // use): the block keeps zeros and the walk goes on.
        recordZeros();
        bool newRow;
        if (!it.next(newRow)) {
            endScan();
            return;
        }
        if (newRow)
            setScanProgress(it.rowPercent());
    }
}

bool Body::blockAnalysable(const BlockSample &s) const
{
    // The element worker answers every spectrum (with its background values
    // where there is no edge step to measure).
    if (runningScan != ScanKind::Lcf)
        return true;
    if (s.count() < 2)
        return false;
    return std::any_of(analyzer->refs.cbegin(), analyzer->refs.cend(),
                       [](const LCFReference *r) { return r->isUsed(); });
}

void Body::stageNextBlock(const AreaIterator &it)
{
    // The block after `it`, first of the blocks built ahead.
    AreaIterator next = it;
    bool newRow;
    if (!next.next(newRow))
        return;
    if (!blocksAhead.empty() && (blocksAhead.front().x != next.curX || blocksAhead.front().y != next.curY))
        dropBlocksAhead();
    if (blocksAhead.empty()) {
        aheadEnd = next;
        BlockSample s = blockSpectrum(next);
        if (!analysisRunning)
            return; // cut short: no memory for the row's spectra
        blocksAhead.push_back({next.curX, next.curY, std::move(s)});
    }
    // A block that would not be sent is not staged: the walk reaches it and
    // records its zeros.
    if (!blockAnalysable(blocksAhead.front().spectrum))
        return;
    analyzer->stageBlock(std::move(blocksAhead.front().spectrum));
    stagedAt = QPoint(next.curX, next.curY);
    blocksAhead.pop_front();
}

void Body::buildBlocksAhead(const AreaIterator &it)
{
    // More blocks while the worker is still at the block in flight: its
    // answer is taken as soon as it is there. They follow the block staged
    // after this one, or this one. A scan cut short builds none.
    if (!analysisRunning)
        return;
    if (blocksAhead.empty()) {
        aheadEnd = it;
        AreaIterator next = it;
        bool newRow;
        if (stagedAt.x() >= 0 && next.next(newRow) && stagedAt == QPoint(next.curX, next.curY))
            aheadEnd = next;
    }
    bool newRow;
    while (blocksAhead.size() < size_t(MostBlocksAhead) && !analyzer->scanAnswerReady()) {
        AreaIterator next = aheadEnd;
        if (!next.next(newRow))
            return;
        // The sums of a new row take long: between their shares the answer
        // is looked for, and the row goes on once the next block is sent.
        ScanRowKey key;
        int k = 0;
        const bool inMap = scanRowKeyOf(next, key, k);
        if (inMap && !scanRowReady(key, next.mapWidth, true))
            return;
        aheadEnd = next;
        blocksAhead.push_back({aheadEnd.curX, aheadEnd.curY, inMap ? rowBlock(aheadEnd, k) : BlockSample()});
    }
    // Time to spare (the blocks ahead are built and the answer is not back):
    // the blocks next in line are normalised here, which the worker would do
    // otherwise.
    for (BlockAhead &b : blocksAhead) {
        if (b.spectrum.hasSample)
            continue;
        if (analyzer->scanAnswerReady())
            return;
        b.spectrum.normalize();
    }
}

void Body::seriesChanged()
{
    // Nothing built from the series as it was is sent: the blocks ahead,
    // the staged block and the row sums are built again from the images as
    // they are now.
    scanInputsChanged();
}

void Body::scanInputsChanged()
{
    if (analyzer)
        dropScanRows();
}

void Body::dropBlocksAhead()
{
    blocksAhead.clear();
}

void Body::dropScanRows()
{
    dropBlocksAhead();
    analyzer->dropStagedSpectrum();
    stagedAt = QPoint(-1, -1);
    scanRows.reset();
    scanRowKey = ScanRowKey();
    scanRowBegun = ScanRowKey();
}

void Body::setScanProgress(double p)
{
    if (runningScan == ScanKind::Lcf) {
        if (analyzer->ui.DispOnTime->isChecked())
            generateResImages();
        analyzer->setProgress(p);
    } else {
        if (analyzer->ui.ElemsDispOnTime->isChecked())
            generateElemsResImages();
        analyzer->setElemsProgress(p);
    }
}

void Body::recordZeros()
{
    // Only LCF blocks go unsent (every element block has its answer).
    const AreaIterator &it = lcfScan;
    const int n = lcfRowCount;
    for (int j = 0; j < n; ++j) {
        if (!analyzer->refs.value(j) || !analyzer->refs.at(j)->isUsed())
            continue;
        for (int k = j; k < lcfMaps.size(); k += n)
            lcfMaps.at(k)->setData(it.curX, it.curY, it.halfW, it.halfH, 0);
    }
}

void Body::stepScan()
{
    AreaIterator &it = runningScan == ScanKind::Lcf ? lcfScan : elemsScan;
    bool newRow;
    if (!it.next(newRow)) {
        endScan();
        return;
    }
    if (newRow)
        setScanProgress(it.rowPercent());
    analyzePoint(it);
}

void Body::endScan()
{
    const bool lcf = runningScan == ScanKind::Lcf;
    if (lcf)
        generateResImages();
    else
        generateElemsResImages();
    ui.dispA->update();
    analysisRunning = false;
    runningScan = ScanKind::None;
    dropScanRows();
    analyzer->setContAccess(false);
    if (lcf) {
        analyzer->setProgress(100);
        qDebug() << "2da 3:";
    } else {
        analyzer->setElemsProgress(100);
    }
    if (scanNonFiniteBlocks > 0)
        qDebug().noquote() << QStringLiteral("2D analysis: %1 blocks gave values that are no finite number")
                                  .arg(scanNonFiniteBlocks);
    scanRunEnded = scanRun;
    batchOperationEnded(BatchAwait::Scan);
}

void Body::analyzeASpectrumFinished()
{
    if (!analysisRunning || runningScan != ScanKind::Lcf || analyzer->lastLcfAnswer.requestId != scanRequestId)
        return;
    recordResForAPoint();
    stepScan();
}

void Body::analyzeElemsFinished()
{
    if (!analysisRunning || runningScan != ScanKind::Elems || analyzer->lastElemsAnswer.requestId != scanRequestId)
        return;
    recordElemsResForAPoint();
    stepScan();
}

// ---------------------------------------------------------------------------
// Recording and rendering

void Body::recordResForAPoint()
{
    const LcfAnswer &a = analyzer->lastLcfAnswer;
    const AreaIterator &it = lcfScan;
    const int n = lcfRowCount;
    const int count = std::min({a.usedRows.size(), a.amounts.size(), a.weights.size()});
    if (!allFinite(a.amounts) || !allFinite(a.weights))
        ++scanNonFiniteBlocks;
    for (int d = 0; d < count; ++d) {
        // A row added after the scan started has no map in the list.
        const int j = a.usedRows.at(d);
        if (j < 0 || j >= n)
            continue;
        if (j < lcfMaps.size())
            lcfMaps.at(j)->setData(it.curX, it.curY, it.halfW, it.halfH, a.amounts.at(d));
        if (j + n < lcfMaps.size())
            lcfMaps.at(j + n)->setData(it.curX, it.curY, it.halfW, it.halfH, a.weights.at(d));
    }
}

void Body::recordElemsResForAPoint()
{
    const ElemsAnswer &a = analyzer->lastElemsAnswer;
    const AreaIterator &it = elemsScan;
    const int n = elemsRowCount;
    if (elemsMaps.size() != ElemMapKinds * n + 2)
        return;
    const QVector<double> *lists[ElemMapKinds] = {&a.dmut, &a.ratio, &a.muPlus, &a.muMinus, &a.de, &a.roi, &a.nroi};
    if (std::any_of(std::begin(lists), std::end(lists), [](const QVector<double> *l) { return !allFinite(*l); }))
        ++scanNonFiniteBlocks;
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < ElemMapKinds; ++k) {
            // An answer for fewer rows is recorded as far as it reaches.
            if (j < lists[k]->size())
                elemsMaps.at(j + k * n)->setData(it.curX, it.curY, it.halfW, it.halfH, lists[k]->at(j));
        }
    }
    // A block whose rows give no correlation records 0, as the maps
    // computed again from the rows do, not the correlation of a block before.
    const double c = analyzer->correlationDefined ? analyzer->correlation : 0.0;
    elemsMaps.at(ElemMapKinds * n)->setData(it.curX, it.curY, it.halfW, it.halfH, c);
    elemsMaps.at(ElemMapKinds * n + 1)
        ->setData(it.curX, it.curY, it.halfW, it.halfH, analyzer->corTh > c ? 0.0 : c);
}

void Body::generateResImages()
{
    for (Analyzed2DRes *map : qAsConst(lcfMaps))
        map->genImg();
    ui.dispA->result = analyzer->selectedResult();
    showRemadeMaps();
}

void Body::generateElemsResImages()
{
    for (Analyzed2DRes *map : qAsConst(elemsMaps))
        map->genImg();
    ui.dispA->result = analyzer->selectedResult();
    showRemadeMaps();
}

void Body::setupResAnalysisImage()
{
    if (Analyzed2DRes *r = analyzer->selectedResult())
        r->genImg();
}
