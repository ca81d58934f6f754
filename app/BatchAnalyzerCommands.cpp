// Batch commands of the analysis window: its reference rows and LCF/MLCF
// settings, the residual-absorption fields, the result-map selection and
// scales, the element rows with their background values, and the analysis
// mode.
#include <QMetaObject>

#include "AElemsConds.h"
#include "Analyzer.h"
#include "BatchCommands.h"
#include "Body.h"
#include "LCFReference.h"
#include "XafsFileSelect.h"

namespace {

using C = BatchCommands;

Analyzer &an(Body &b)
{
    return *b.analyzer;
}

// A reference row set up from a statement: a file that could not be read
// leaves the row without a reference, and background lines that come too
// close make its normalised curve run away; the log reports both.
void setReference(Body &b, const CmdLine &c)
{
    Analyzer &a = an(b);
    const int row = C::intArg(c, 0);
    const QString file = c.arg(3);
    a.setLCFStd(row, C::flagArg(c, 1), C::realArg(c, 2), file, c.arg(4));
    if (row < 0 || row >= a.refs.size())
        return;
    const LCFReference *r = a.refs.at(row);
    if (!r->fileSelect()->loaded)
        b.batchLog(QStringLiteral("Err: %1: cannot read the reference spectrum file %2\n").arg(c.line, file));
    else if (!r->backgroundWarning().isEmpty())
        b.batchLog(QStringLiteral("Warn: %1: %2: %3\n").arg(c.line, file, r->backgroundWarning()));
}

// The correlation threshold as a user's edit of CorTh leaves it, and the
// correlation maps computed again with it.
void setCorrelationThreshold(Body &b, const CmdLine &c)
{
    an(b).setCorTh(C::realArg(c, 0));
}

// The residual-absorption maps, computed to their end before the next
// statement; a run that cannot happen is logged.
void execResidualAbsorption(Body &b, const CmdLine &c)
{
    AreaIterator area;
    if (b.i1Images.isEmpty())
        b.batchLog(QStringLiteral("Err: %1: no I1 images are loaded\n").arg(c.line));
    else if (!b.initClippedAreaScan(area))
        b.batchLog(QStringLiteral("Err: %1: no block of the area lies inside the image\n").arg(c.line));
    else
        b.startRA2DAnalysis();
}

// The background values: the value is the second argument, the first is
// not read.
template <QLineEdit *Ui_AElemsConds::*field>
bool setBackground(Body &b, const CmdLine &c)
{
    C::setReal(an(b).ui.AElemsCds->*field, C::realArg(c, 1));
    return true;
}

} // namespace

void addAnalyzerCommands(BatchCommands &t)
{
    t.add(57, [](Body &b, const CmdLine &) { an(b).show(); return true; });
    t.add(58, [](Body &b, const CmdLine &c) { setReference(b, c); return true; });
    t.add(59, [](Body &b, const CmdLine &c) { an(b).setLCFMode(C::intArg(c, 0)); return true; });
    t.add(61, [](Body &b, const CmdLine &c) { an(b).selectImage(C::intArg(c, 0)); return true; });
    t.add(62, [](Body &b, const CmdLine &c) { an(b).selectImageType(C::intArg(c, 0)); return true; });
    t.add(63, [](Body &b, const CmdLine &c) { an(b).setRaEnergy(C::realArg(c, 0)); return true; });
    t.add(64, [](Body &b, const CmdLine &c) { an(b).setRaFactor(C::realArg(c, 0)); return true; });
    t.add(65, [](Body &b, const CmdLine &c) { execResidualAbsorption(b, c); return true; });
    t.add(66, [](Body &b, const CmdLine &c) { an(b).setFixedScale(C::flagArg(c, 0)); return true; });
    // Both windows take the value, each applied to the maps at once.
    t.add(67, [](Body &b, const CmdLine &c) {
        an(b).setDMutScaleMax(C::realArg(c, 0));
        an(b).setRatioScaleMax(C::realArg(c, 0));
        return true;
    });
    t.add(68, [](Body &b, const CmdLine &c) {
        an(b).setDMutScaleMin(C::realArg(c, 0));
        an(b).setRatioScaleMin(C::realArg(c, 0));
        return true;
    });
    t.add(69, [](Body &b, const CmdLine &c) { an(b).setDMutScaleMax(C::realArg(c, 0)); return true; });
    t.add(70, [](Body &b, const CmdLine &c) { an(b).setDMutScaleMin(C::realArg(c, 0)); return true; });
    t.add(71, [](Body &b, const CmdLine &c) { an(b).setRatioScaleMax(C::realArg(c, 0)); return true; });
    t.add(72, [](Body &b, const CmdLine &c) { an(b).setRatioScaleMin(C::realArg(c, 0)); return true; });
    t.add(73, [](Body &b, const CmdLine &c) { an(b).setNormalize(C::flagArg(c, 0)); return true; });
    t.add(74, [](Body &b, const CmdLine &c) { an(b).setEnergyCorrection(C::flagArg(c, 0)); return true; });
    t.add(75, [](Body &b, const CmdLine &c) { an(b).setTargetElements(c.arg(0)); return true; });
    t.add(76, [](Body &b, const CmdLine &c) { an(b).selectAnalysisMode(C::intArg(c, 0)); return true; });
    // Selecting a row by name shows the selected map again.
    t.add(77, [](Body &b, const CmdLine &c) {
        an(b).selectElemTarget(c.arg(0));
        b.showResAnalysis(true);
        return true;
    });
    t.add(78, [](Body &b, const CmdLine &c) {
        an(b).selectElemShow(c.arg(0));
        b.showResAnalysis(true);
        return true;
    });
    t.add(79, [](Body &b, const CmdLine &c) { an(b).setElemsDE(C::realArg(c, 0)); return true; });
    t.add(80, [](Body &b, const CmdLine &c) { setCorrelationThreshold(b, c); return true; });
    t.add(81, [](Body &b, const CmdLine &c) { an(b).selectElemsDispMode(C::intArg(c, 0)); return true; });
    t.add(82, [](Body &b, const CmdLine &c) { an(b).setElemUse(c.arg(0), C::flagArg(c, 1)); return true; });
    t.add(83, [](Body &b, const CmdLine &c) { an(b).setElemsSortByAN(C::flagArg(c, 0)); return true; });
    t.add(84, [](Body &b, const CmdLine &c) {
        an(b).setElemROI(c.arg(0), C::realArg(c, 1), C::realArg(c, 2));
        return true;
    });
    t.add(85, [](Body &b, const CmdLine &c) { an(b).setElemThDMut(c.arg(0), C::realArg(c, 1)); return true; });
    t.add(86, [](Body &b, const CmdLine &c) { an(b).setElemNoNeg(c.arg(0), C::flagArg(c, 1)); return true; });
    t.add(87, setBackground<&Ui_AElemsConds::BGVDMut>);
    t.add(88, setBackground<&Ui_AElemsConds::BGVDMutR>);
    t.add(89, setBackground<&Ui_AElemsConds::BGVDE>);
    t.add(90, setBackground<&Ui_AElemsConds::BGVROI>);
    t.add(91, setBackground<&Ui_AElemsConds::BGVNROI>);
}
