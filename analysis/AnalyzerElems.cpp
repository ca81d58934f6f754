// The element side of the analysis window: the element rows built from the
// list of element names, their answers, the correlation of the element
// ratios against standard ratios with its maps, and the batch operations on
// rows by name or number.
#include "Analyzer.h"

#include <QButtonGroup>

#include <iterator>

#include "AreaIterator.h"
#include "CosineSum.h"
#include "ElemCtrl.h"
#include "ElemList.h"
#include "Tavrix.h"
#include "TextUtil.h"

namespace {

QString number6(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

void Analyzer::elemNamesEdited()
{
    // Leaving the unchanged list keeps the rows and what was set in them.
    if (!ui.AElemNames->isModified())
        return;
    newElems();
}

void Analyzer::newElems()
{
    ui.AElemNames->setModified(false);
    // An answer still on its way was computed for the rows replaced here:
    // it is not shown (nor recorded by a scan).
    lastElemsRequestId = 0;

    if (targetGroup)
        targetGroup->deleteLater();
    if (showGroup)
        showGroup->deleteLater();
    // Owned by the window as well, so that groups still waiting for their
    // deferred deletion go with it at shut-down.
    targetGroup = new QButtonGroup(this);
    showGroup = new QButtonGroup(this);
    targetGroup->setExclusive(true);
    showGroup->setExclusive(true);

    for (ElemCtrl *row : qAsConst(elems)) {
        ui.AElemBaseLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    elems.clear();

    connect(showGroup, &QButtonGroup::idClicked, this, &Analyzer::changedSelection);

    for (const ElemListItem &item : parseElemList(ui.AElemNames->text())) {
        auto *row = new ElemCtrl;
        const QString name = item.rowName();
        row->Name->setText(name);
        row->atomicNumber = item.atomicNumber;
        row->edge = item.edge;
        row->dmutMap.name = QStringLiteral("%1 Elem Ctrl 0").arg(name);
        row->ratioMap.name = QStringLiteral("%1 Elem Ctrl N").arg(name);
        row->muPlusMap.name = QStringLiteral("%1 Elem Ctrl MP").arg(name);
        row->muMinusMap.name = QStringLiteral("%1 Elem Ctrl MM").arg(name);
        row->deMap.name = QStringLiteral("%1 Elem Ctrl DE").arg(name);
        row->roiMap.name = QStringLiteral("%1 Elem Ctrl ROI").arg(name);
        row->nroiMap.name = QStringLiteral("%1 Elem Ctrl NROI").arg(name);
        row->No->setText(QString::number(item.atomicNumber));
        row->Eng->setText(number6(item.edgeEnergy()));
        elems.append(row);
        targetGroup->addButton(row->MainTarget);
        showGroup->addButton(row->Show);
    }

    if (ui.SortByANo->isChecked())
        selectionSortBy(elems, [](const ElemCtrl *r) { return r->atomicNumber; });

    for (int p = 0; p < elems.size(); ++p) {
        ElemCtrl *row = elems.at(p);
        targetGroup->setId(row->MainTarget, p);
        showGroup->setId(row->Show, p);
        ui.AElemBaseLayout->addWidget(row, p, 0);
    }
    if (!elems.isEmpty()) {
        elems.first()->MainTarget->setChecked(true);
        elems.first()->Show->setChecked(true);
    }

    // The plot marks the edges of the new rows.
    if (view)
        view->update();
    // The main window lets go of the old rows' maps (the shown map, a
    // running element scan) before they are deleted.
    emit elemRowsReplaced();
}

void Analyzer::analyzeSpectrumElemsFinished(const ElemsAnswer &answer)
{
    // Only the answer to the last element request is taken over; requests
    // sent before the rows were rebuilt have none.
    if (answer.requestId != lastElemsRequestId)
        return;
    takeOverElemsAnswer(answer);
}

void Analyzer::takeOverElemsAnswer(ElemsAnswer taken)
{
    // The answer replaced goes back to the worker with the next block of a
    // scan, so that its memory is given back in the thread that took it.
    retiredElems = std::move(lastElemsAnswer);
    lastElemsAnswer = std::move(taken);
    const ElemsAnswer &answer = lastElemsAnswer;

    // An answer shorter than the rows is shown as far as it reaches.
    int n = elems.size();
    for (const QVector<double> *list : {&answer.dmut, &answer.ratio, &answer.muPlus, &answer.muMinus,
                                        &answer.de, &answer.roi, &answer.nroi})
        n = qMin(n, list->size());
    for (int i = 0; i < n; ++i) {
        ElemCtrl *row = elems.at(i);
        row->dmut = answer.dmut.at(i);
        row->ratio = answer.ratio.at(i);
        row->muPlus = answer.muPlus.at(i);
        row->muMinus = answer.muMinus.at(i);
        row->DMuT->setText(number6(answer.dmut.at(i)));
        row->Ratio->setText(number6(answer.ratio.at(i)));
        row->DE->setText(number6(answer.de.at(i)));
        // ROI and NROI have little room: four significant digits, rounded,
        // with the exponent kept.
        row->ROI->setText(shortNumber(answer.roi.at(i)));
        row->NROI->setText(shortNumber(answer.nroi.at(i)));
    }
    calcCorrelation();
    emit analyzeElemsFinished();
}

void Analyzer::calcCorrelation()
{
    CosineSum sum;
    for (const ElemCtrl *row : qAsConst(elems)) {
        if (row->Use->isChecked())
            sum.add(row->ratio, row->stdRatio);
    }
    correlationDefined = sum.defined();
    if (correlationDefined)
        emit setNewCorrelation(sum.value());
}

void Analyzer::setCorrelation(double v)
{
    correlation = v;
    if (inSetCorrelation)
        return;
    inSetCorrelation = true;
    ui.ElemsCorrelation->setText(number6(v));
    const bool above = v > corTh;
    if (above != corAbove) {
        ui.ElemsCorrelation->setStyleSheet(above ? QStringLiteral("background-color: rgb(211, 255, 241);")
                                                 : QStringLiteral("background-color: rgb(176, 192, 192);"));
        corAbove = above;
    }
    inSetCorrelation = false;
}

void Analyzer::newCorTh()
{
    setCorTh(ui.CorTh->text().toDouble());
}

void Analyzer::setCorTh(double t)
{
    ui.CorTh->setText(number6(t));
    corTh = t;
    recalcCorMap();
}

void Analyzer::setElemsStd()
{
    for (ElemCtrl *row : qAsConst(elems)) {
        row->StdRatio->setText(number6(row->ratio));
        row->stdRatio = row->ratio;
    }
    recalcCorMap();
}

void Analyzer::recalcCorMap()
{
    // The rows in use, read once: their standard ratios and ratio maps.
    QVector<const ElemCtrl *> used;
    for (const ElemCtrl *row : qAsConst(elems)) {
        if (row->Use->isChecked())
            used.append(row);
    }
    AreaIterator it = elemsCorMap.area;
    it.restart();
    bool newRow = true;
    while (true) {
        if (newRow)
            setElemsProgress(it.rowPercent());
        CosineSum sum;
        for (const ElemCtrl *row : qAsConst(used))
            sum.add(row->stdRatio, row->ratioMap.valueAt(it.curX, it.curY));
        const double d = sum.defined() ? sum.value() : 0.0;
        if (!elems.isEmpty()) {
            elemsCorMap.setData(it.curX, it.curY, it.halfW, it.halfH, d);
            elemsCorThMap.setData(it.curX, it.curY, it.halfW, it.halfH, d >= corTh ? d : 0.0);
        }
        if (!it.next(newRow))
            break;
    }
    setElemsProgress(100);
    elemsCorMap.genImg();
    elemsCorThMap.genImg();
    emit changedSelection();
}

// Batch operations on the rows. A row named n is one whose Name reads n.

void Analyzer::selectElemsDispMode(int n)
{
    QRadioButton *const radios[] = {ui.ShowElemsDMut0,    ui.ShowElemsDMutN,   ui.ShowElemsCorr,
                                    ui.ShowElemsCorrTh,   ui.ShowElemsMutPlus, ui.ShowElemsMutMinus,
                                    ui.ShowElemsDE,       ui.ShowElemsROI,     ui.ShowElemsNROI};
    if (n >= 0 && n < int(std::size(radios)))
        radios[n]->setChecked(true);
    emit changedSelection();
}

void Analyzer::setElemsSortByAN(bool on)
{
    ui.SortByANo->setChecked(on);
}

void Analyzer::setElemsDE(double dE)
{
    for (ElemCtrl *row : qAsConst(elems))
        row->PrePostDE->setText(number6(dE));
}

void Analyzer::setElemNoNeg(const QString &name, bool on)
{
    for (ElemCtrl *row : qAsConst(elems)) {
        if (row->Name->text() == name)
            row->NoNeg->setChecked(on);
    }
}

void Analyzer::setElemThDMut(const QString &name, double th)
{
    for (ElemCtrl *row : qAsConst(elems)) {
        if (row->Name->text() == name)
            row->ThDMut->setText(number6(th));
    }
}

void Analyzer::setElemROI(const QString &name, double start, double end)
{
    for (ElemCtrl *row : qAsConst(elems)) {
        if (row->Name->text() == name) {
            row->ROIs->setText(number6(start));
            row->ROIe->setText(number6(end));
        }
    }
}

ElemCtrl *Analyzer::elemRowByName(const QString &name) const
{
    for (ElemCtrl *row : elems) {
        if (row->Name->text() == name)
            return row;
    }
    return nullptr;
}

ElemCtrl *Analyzer::elemRowNamed(const QString &name) const
{
    if (ElemCtrl *row = elemRowByName(name))
        return row;
    // No row of that name: the name is a row number (0 when it is none).
    const int k = name.toInt();
    return k >= 0 && k < elems.size() ? elems.at(k) : nullptr;
}

void Analyzer::setElemUse(const QString &name, bool on)
{
    if (ElemCtrl *row = elemRowNamed(name))
        row->Use->setChecked(on);
}

void Analyzer::selectElemShow(const QString &name)
{
    // Found by name the row is only checked (the batch command that names it
    // shows the map itself); by number the main window is told.
    for (ElemCtrl *row : qAsConst(elems)) {
        if (row->Name->text() == name) {
            row->Show->setChecked(true);
            return;
        }
    }
    if (ElemCtrl *row = elemRowNamed(name))
        row->Show->setChecked(true);
    emit changedSelection();
}

void Analyzer::selectElemTarget(const QString &name)
{
    if (ElemCtrl *row = elemRowNamed(name)) {
        row->MainTarget->setChecked(true);
        emit changedSelection();
    }
}
