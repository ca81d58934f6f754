/*
 * Builds the save-format panel: the separator and layout radio buttons go into two exclusive
 * groups, with comma separation and DataXYVal checked first. Whether TiffCfg or TextCfg is enabled
 * follows SaveAsTiff. The public setters only check buttons or fill fields, so nothing is kept
 * outside the widgets.
 */
#include "SaveDataCfg.h"

#include <QButtonGroup>

#include "ScreenFit.h"

SaveDataCfg::SaveDataCfg(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    ScreenFit::install(this);
    // The four text options share one frame: two groups keep one separator
    // and one layout checked. The panel owns the groups.
    auto *separator = new QButtonGroup(this);
    separator->addButton(DataCommaSeparated);
    separator->addButton(DataSpaceSeparated);
    auto *layout = new QButtonGroup(this);
    layout->addButton(DataXYVal);
    layout->addButton(DataValValVal);
    DataCommaSeparated->setChecked(true);
    DataXYVal->setChecked(true);
    connect(SaveAsTiff, &QRadioButton::toggled, this, &SaveDataCfg::toggledSaveAs);
    // toggled is emitted only on a change, so the groups' enabled state is set once here to match
    // the starting check.
    toggledSaveAs(SaveAsTiff->isChecked());
}

SaveDataCfg::~SaveDataCfg() = default;

void SaveDataCfg::toggledSaveAs(bool tiff)
{
    TiffCfg->setEnabled(tiff);
    TextCfg->setEnabled(!tiff);
}

void SaveDataCfg::setSaveAsTiff()
{
    SaveAsTiff->setChecked(true);
}

void SaveDataCfg::setSaveAsText()
{
    SaveAsTextData->setChecked(true);
}

void SaveDataCfg::setSaveTiffScaleFixed(bool on)
{
    TiffFixedScale->setChecked(on);
}

void SaveDataCfg::setSaveTiffAsAnalyzed(bool on)
{
    TiffAsAnalyzed->setChecked(on);
}

void SaveDataCfg::setSaveTiffScaleMin(double v)
{
    // Six significant digits: 0.000012345678 shows as 1.23457e-05, and 250 as 250.
    TiffScaleMin->setText(QString::number(v, 'g', 6));
}

void SaveDataCfg::setSaveTiffScaleMax(double v)
{
    TiffScaleMax->setText(QString::number(v, 'g', 6));
}

void SaveDataCfg::setSaveTextAsCSV()
{
    DataCommaSeparated->setChecked(true);
}

void SaveDataCfg::setSaveTextAsSSV()
{
    DataSpaceSeparated->setChecked(true);
}

void SaveDataCfg::setSaveTextAsXYVal()
{
    DataXYVal->setChecked(true);
}

void SaveDataCfg::setSaveTextAsValValVal()
{
    DataValValVal->setChecked(true);
}
