// Which result map the main window shows, and the fixed colour-scale windows
// of the analysis window's maps.
#include "Analyzer.h"

#include <QButtonGroup>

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

Analyzed2DRes *Analyzer::selectedResult()
{
    return nullptr;
}

void Analyzer::scaleChanged()
{
}

void Analyzer::scalePolicyChanged(bool)
{
}

void Analyzer::setFixedScale(bool on)
{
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
