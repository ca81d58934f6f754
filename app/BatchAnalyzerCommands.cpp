// Batch commands of the analysis window: its reference rows and LCF/MLCF
// settings, the residual-absorption fields, the result-map selection and
// scales, the element rows with their background values, and the analysis
// mode.
#include <QMetaObject>

#include "AElemsConds.h"
#include "Analyzer.h"
#include "BatchCommands.h"
#include "Body.h"
#include "ElemList.h"
#include "LCFReference.h"
#include "XafsFileSelect.h"

namespace {

using C = BatchCommands;

Analyzer &an(Body &b)
{
    return *b.analyzer;
}

// A reference row set up from a statement: a row that exists, a use flag, a
// real offset and a file; the mode may be missing. A file that could not be
// read leaves the row without a reference, and a reference without an edge
// or with background lines that come too close has a normalised curve that
// cannot be trusted; the log reports both.
void setReference(Body &b, const CmdLine &c)
{
    Analyzer &an = *b.analyzer;
    BatchArgs a(c);
    const int row = a.integer(0, "ROW", 0, an.refs.size() - 1);
    const bool use = a.flag(1, "USE");
    const double dE = a.real(2, "DE");
    const QString file = a.text(3, "FILE");
    if (!a.ok(b))
        return;
    an.setLCFStd(row, use, dE, file, a.optional(4));
    const LCFReference *r = an.refs.at(row);
    if (!r->fileSelect()->loaded)
        b.batchError(c, QStringLiteral("cannot read the reference spectrum file %1: %2").arg(file, r->loadRefusal));
    else if (!r->backgroundWarning().isEmpty())
        b.batchLog(QStringLiteral("Warn: %1: %2: %3\n").arg(c.line, file, r->backgroundWarning()));
}

// The residual-absorption maps, computed to their end before the next
// statement; a run that cannot happen is logged.
void execResidualAbsorption(Body &b, const CmdLine &c)
{
    AreaIterator area;
    if (b.i1Images.isEmpty())
        b.batchError(c, QStringLiteral("no I1 images are loaded"));
    else if (!b.initAreaScan(area))
        b.batchError(c, QStringLiteral("no block of the area lies inside the image"));
    else if (!b.startRA2DAnalysis() && !b.lastScanError.isEmpty())
        b.batchError(c, b.lastScanError);
}

// A number argument handed to a setter of the analysis window, and to a
// second one when given.
void realTo(Body &b, const CmdLine &c, void (Analyzer::*set)(double), void (Analyzer::*also)(double) = nullptr)
{
    BatchArgs a(c);
    const double x = a.real(0, "X");
    if (!a.ok(b))
        return;
    (an(b).*set)(x);
    if (also)
        (an(b).*also)(x);
}

void intTo(Body &b, const CmdLine &c, const char *name, int lo, int hi, void (Analyzer::*set)(int))
{
    BatchArgs a(c);
    const int v = a.integer(0, name, lo, hi);
    if (a.ok(b))
        (an(b).*set)(v);
}

void flagTo(Body &b, const CmdLine &c, void (Analyzer::*set)(bool))
{
    BatchArgs a(c);
    const bool on = a.flag(0, "FLAG");
    if (a.ok(b))
        (an(b).*set)(on);
}

// Argument n names an element row: by its name, or (byNumber) by its
// position in the list. The name as written when there is such a row.
QString elemRowArg(Body &b, BatchArgs &a, int n, bool byNumber)
{
    const QString name = a.text(n, "NAME");
    if (name.isEmpty())
        return name;
    if (an(b).elemRowByName(name))
        return name;
    bool whole = false;
    const int k = name.toInt(&whole, 10);
    if (!(byNumber && whole && k >= 0 && k < an(b).elems.size()))
        a.refuse(n, "NAME", QStringLiteral("names no element row: %1").arg(name));
    return name;
}

// Selecting an element row (by name or position) shows the selected map
// again.
void selectElemRow(Body &b, const CmdLine &c, void (Analyzer::*select)(const QString &))
{
    BatchArgs a(c);
    const QString name = elemRowArg(b, a, 0, true);
    if (!a.ok(b))
        return;
    (an(b).*select)(name);
    b.showResAnalysis(true);
}

// The background values: the value is the second argument, the first is
// not read.
template <QLineEdit *Ui_AElemsConds::*field>
bool setBackground(Body &b, const CmdLine &c)
{
    C::realFromArg(b, c, an(b).ui.AElemsCds->*field, "X", 1);
    return true;
}

} // namespace

void addAnalyzerCommands(BatchCommands &t)
{
    t.add(57, [](Body &b, const CmdLine &) { an(b).show(); return true; });
    t.add(58, [](Body &b, const CmdLine &c) { setReference(b, c); return true; });
    t.add(59, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, an(b).ui.MLCF); return true; });
    // An id that no radio of the selection has changes nothing.
    t.add(61, [](Body &b, const CmdLine &c) {
        BatchArgs a(c);
        const int id = a.integer(0, "ID");
        if (!an(b).refSelGroup->button(id))
            a.refuse(0, "ID", QStringLiteral("is %1, which selects no map").arg(c.arg(0)));
        if (a.ok(b))
            an(b).selectImage(id);
        return true;
    });
    t.add(62, [](Body &b, const CmdLine &c) { intTo(b, c, "N", 0, 1, &Analyzer::selectImageType); return true; });
    t.add(63, [](Body &b, const CmdLine &c) { realTo(b, c, &Analyzer::setRaEnergy); return true; });
    t.add(64, [](Body &b, const CmdLine &c) { realTo(b, c, &Analyzer::setRaFactor); return true; });
    t.add(65, [](Body &b, const CmdLine &c) { execResidualAbsorption(b, c); return true; });
    t.add(66, [](Body &b, const CmdLine &c) { flagTo(b, c, &Analyzer::setFixedScale); return true; });
    // Both windows take the value, each applied to the maps at once.
    t.add(67, [](Body &b, const CmdLine &c) {
        realTo(b, c, &Analyzer::setDMutScaleMax, &Analyzer::setRatioScaleMax);
        return true;
    });
    t.add(68, [](Body &b, const CmdLine &c) {
        realTo(b, c, &Analyzer::setDMutScaleMin, &Analyzer::setRatioScaleMin);
        return true;
    });
    t.add(69, [](Body &b, const CmdLine &c) { realTo(b, c, &Analyzer::setDMutScaleMax); return true; });
    t.add(70, [](Body &b, const CmdLine &c) { realTo(b, c, &Analyzer::setDMutScaleMin); return true; });
    t.add(71, [](Body &b, const CmdLine &c) { realTo(b, c, &Analyzer::setRatioScaleMax); return true; });
    t.add(72, [](Body &b, const CmdLine &c) { realTo(b, c, &Analyzer::setRatioScaleMin); return true; });
    t.add(73, [](Body &b, const CmdLine &c) { flagTo(b, c, &Analyzer::setNormalize); return true; });
    t.add(74, [](Body &b, const CmdLine &c) { flagTo(b, c, &Analyzer::setEnergyCorrection); return true; });
    // An empty list empties the element rows.
    t.add(75, [](Body &b, const CmdLine &c) {
        an(b).setTargetElements(c.arg(0));
        // Items that name no element give no row, and unknown edge names
        // read as K: the log says which.
        QStringList problems;
        parseElemList(c.arg(0), &problems);
        for (const QString &p : qAsConst(problems))
            b.batchLog(QStringLiteral("Warn: %1: %2\n").arg(c.line, p));
        return true;
    });
    t.add(76, [](Body &b, const CmdLine &c) { intTo(b, c, "N", 0, 2, &Analyzer::selectAnalysisMode); return true; });
    t.add(77, [](Body &b, const CmdLine &c) { selectElemRow(b, c, &Analyzer::selectElemTarget); return true; });
    t.add(78, [](Body &b, const CmdLine &c) { selectElemRow(b, c, &Analyzer::selectElemShow); return true; });
    t.add(79, [](Body &b, const CmdLine &c) { realTo(b, c, &Analyzer::setElemsDE); return true; });
    // The correlation threshold as a user's edit of CorTh leaves it, and the
    // correlation maps computed again with it.
    t.add(80, [](Body &b, const CmdLine &c) { realTo(b, c, &Analyzer::setCorTh); return true; });
    t.add(81, [](Body &b, const CmdLine &c) { intTo(b, c, "N", 0, 8, &Analyzer::selectElemsDispMode); return true; });
    t.add(82, [](Body &b, const CmdLine &c) {
        BatchArgs a(c);
        const QString name = elemRowArg(b, a, 0, true);
        const bool on = a.flag(1, "FLAG");
        if (a.ok(b))
            an(b).setElemUse(name, on);
        return true;
    });
    t.add(83, [](Body &b, const CmdLine &c) { flagTo(b, c, &Analyzer::setElemsSortByAN); return true; });
    t.add(84, [](Body &b, const CmdLine &c) {
        BatchArgs a(c);
        const QString name = elemRowArg(b, a, 0, false);
        const double start = a.real(1, "START"), end = a.real(2, "END");
        if (a.ok(b))
            an(b).setElemROI(name, start, end);
        return true;
    });
    t.add(85, [](Body &b, const CmdLine &c) {
        BatchArgs a(c);
        const QString name = elemRowArg(b, a, 0, false);
        const double x = a.real(1, "X");
        if (a.ok(b))
            an(b).setElemThDMut(name, x);
        return true;
    });
    t.add(86, [](Body &b, const CmdLine &c) {
        BatchArgs a(c);
        const QString name = elemRowArg(b, a, 0, false);
        const bool on = a.flag(1, "FLAG");
        if (a.ok(b))
            an(b).setElemNoNeg(name, on);
        return true;
    });
    t.add(87, setBackground<&Ui_AElemsConds::BGVDMut>);
    t.add(88, setBackground<&Ui_AElemsConds::BGVDMutR>);
    t.add(89, setBackground<&Ui_AElemsConds::BGVDE>);
    t.add(90, setBackground<&Ui_AElemsConds::BGVROI>);
    t.add(91, setBackground<&Ui_AElemsConds::BGVNROI>);
}
