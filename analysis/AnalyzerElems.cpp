// The element side of the analysis window: the element rows, their answers,
// the correlation of the element ratios and the batch operations on rows.
#include "Analyzer.h"

void Analyzer::analyzeSpectrumElemsFinished(const ElemsAnswer &answer)
{
    // Only the answer to the last element request is taken over.
    if (answer.requestId != lastElemsRequestId)
        return;
    lastElemsAnswer = answer;
    emit analyzeElemsFinished();
}

void Analyzer::newElems()
{
}

void Analyzer::setElemsStd()
{
}

void Analyzer::calcCorrelation()
{
}

void Analyzer::recalcCorMap()
{
}

void Analyzer::newCorTh()
{
}

void Analyzer::setCorrelation(double v)
{
    correlation = v;
}

void Analyzer::selectElemsDispMode(int)
{
}

void Analyzer::setElemsSortByAN(bool on)
{
    ui.SortByANo->setChecked(on);
}

void Analyzer::setElemsDE(double)
{
}

void Analyzer::setElemNoNeg(const QString &, bool)
{
}

void Analyzer::setElemThDMut(const QString &, double)
{
}

void Analyzer::setElemROI(const QString &, double, double)
{
}

void Analyzer::setElemUse(const QString &, bool)
{
}

void Analyzer::selectElemShow(const QString &)
{
}

void Analyzer::selectElemTarget(const QString &)
{
}
