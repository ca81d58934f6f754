// Which result map the main window shows, and the fixed colour-scale windows
// of the analysis window's maps.
#include "Analyzer.h"

#include <QButtonGroup>

#include "ElemCtrl.h"
#include "LCFReference.h"

void Analyzer::selectedNewRef(int)
{
    emit changedSelection();
}

void Analyzer::selectedImgChanged(bool)
{
    emit changedSelection();
}

void Analyzer::selectImage(int id)
{
    if (QAbstractButton *b = refSelGroup->button(id))
        b->setChecked(true);
    emit changedSelection();
}

int Analyzer::selectedImageType() const
{
    return ui.SelRatio->isChecked() ? 1 : 0;
}

void Analyzer::selectImageType(int t)
{
    if (t == 0)
        ui.SelDMut->setChecked(true);
    else if (t == 1)
        ui.SelRatio->setChecked(true);
}

namespace {

// Map t of a reference row; its first map when it has no map t.
Analyzed2DRes *refMap(const LCFReference *row, int t)
{
    if (row->maps.isEmpty())
        return nullptr;
    return t >= 0 && t < row->maps.size() ? row->maps.at(t) : row->maps.first();
}

} // namespace

Analyzed2DRes *Analyzer::selectedResult()
{
    const int n = refs.size();
    if (ui.DoMLCFA->isChecked()) {
        const int i = refSelGroup->checkedId();
        return i >= 0 && i < n ? refMap(refs.at(i), selectedImageType()) : nullptr;
    }
    if (ui.DoRAA->isChecked()) {
        const int i = refSelGroup->checkedId();
        Analyzed2DRes *m = nullptr;
        if (i == n)
            m = &raDMutMap;
        else if (i == n + 1)
            m = &raRestMap;
        else if (i == n + 2)
            m = &raRatioMap;
        // A map is shown once the analysis has rendered it.
        return m && m->imgValid ? m : nullptr;
    }
    if (!ui.DoElemA->isChecked())
        return nullptr;
    if (ui.ShowElemsCorr->isChecked())
        return &elemsCorMap;
    if (ui.ShowElemsCorrTh->isChecked())
        return &elemsCorThMap;
    if (!showGroup)
        return nullptr;
    const int i = showGroup->checkedId();
    if (i < 0 || i >= elems.size())
        return nullptr;
    ElemCtrl *row = elems.at(i);
    if (ui.ShowElemsDMut0->isChecked())
        return &row->dmutMap;
    if (ui.ShowElemsDMutN->isChecked())
        return &row->ratioMap;
    if (ui.ShowElemsMutPlus->isChecked())
        return &row->muPlusMap;
    if (ui.ShowElemsMutMinus->isChecked())
        return &row->muMinusMap;
    if (ui.ShowElemsDE->isChecked())
        return &row->deMap;
    if (ui.ShowElemsROI->isChecked())
        return &row->roiMap;
    if (ui.ShowElemsNROI->isChecked())
        return &row->nroiMap;
    return nullptr;
}

namespace {

// The seven maps of an element row in kind order.
QVector<Analyzed2DRes *> elemMaps(ElemCtrl *row)
{
    return {&row->dmutMap, &row->ratioMap, &row->muPlusMap, &row->muMinusMap,
            &row->deMap, &row->roiMap, &row->nroiMap};
}

// A colour window as its two fields read now (text that is no number reads
// 0).
struct ScaleWindow
{
    double lo;
    double hi;
    ScaleWindow(const QLineEdit *min, const QLineEdit *max)
        : lo(min->text().toDouble()), hi(max->text().toDouble())
    {
    }
};

} // namespace

void Analyzer::scaleChanged()
{
    const ScaleWindow dmut(ui.DMutScaleMin, ui.DMutScaleMax);
    const ScaleWindow ratio(ui.RatioScaleMin, ui.RatioScaleMax);
    // setScale renders the map and shows its range on the main colour bar.
    for (LCFReference *row : qAsConst(refs)) {
        if (Analyzed2DRes *m = refMap(row, 0))
            m->setScale(dmut.lo, dmut.hi);
        if (Analyzed2DRes *m = refMap(row, 1))
            m->setScale(ratio.lo, ratio.hi);
    }
    raDMutMap.setScale(dmut.lo, dmut.hi);
    raRestMap.setScale(dmut.lo, dmut.hi);
    raRatioMap.setScale(ratio.lo, ratio.hi);
    for (ElemCtrl *row : qAsConst(elems)) {
        for (Analyzed2DRes *m : elemMaps(row))
            m->setScale(dmut.lo, dmut.hi);
    }
    emit changedSelection();
}

void Analyzer::scalePolicyChanged(bool on)
{
    const ScaleWindow dmut(ui.DMutScaleMin, ui.DMutScaleMax);
    const ScaleWindow ratio(ui.RatioScaleMin, ui.RatioScaleMax);
    // Fixed scale on or off, rendered; then the map's window, rendered again.
    auto apply = [on](Analyzed2DRes *m, const ScaleWindow &w) {
        m->setFixedScale(on);
        m->setScale(w.lo, w.hi);
    };
    for (LCFReference *row : qAsConst(refs)) {
        if (Analyzed2DRes *m = refMap(row, 0))
            apply(m, dmut);
        if (Analyzed2DRes *m = refMap(row, 1))
            apply(m, ratio);
    }
    apply(&raDMutMap, dmut);
    apply(&raRestMap, dmut);
    apply(&raRatioMap, ratio);
    // The element maps keep the window they last got from scaleChanged():
    // the maps of rows built since still have the initial one.
    for (ElemCtrl *row : qAsConst(elems)) {
        for (Analyzed2DRes *m : elemMaps(row))
            m->setFixedScale(on);
    }
    emit changedSelection();
}

void Analyzer::setFixedScale(bool on)
{
    // A change of the box reaches scalePolicyChanged through its signal.
    ui.FixedScale->setChecked(on);
}

void Analyzer::setDMutScaleMax(double v)
{
    ui.DMutScaleMax->setText(QString::number(v, 'g', 6));
    scaleChanged();
}

void Analyzer::setDMutScaleMin(double v)
{
    ui.DMutScaleMin->setText(QString::number(v, 'g', 6));
    scaleChanged();
}

void Analyzer::setRatioScaleMax(double v)
{
    ui.RatioScaleMax->setText(QString::number(v, 'g', 6));
    scaleChanged();
}

void Analyzer::setRatioScaleMin(double v)
{
    ui.RatioScaleMin->setText(QString::number(v, 'g', 6));
    scaleChanged();
}
