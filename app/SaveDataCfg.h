// The small panel "Save Data Configuration": whether result maps are saved as
// 16-bit TIFF (with a fixed scale or the map's own range, one pixel per
// analysed block or per image pixel) or as text (comma or blank separated,
// one line per block or one line per row of blocks). The settings live only
// in the widgets; the main window reads them when it saves.
#ifndef KORVELIN_SAVEDATACFG_H
#define KORVELIN_SAVEDATACFG_H

#include <QFrame>

#include "ui_SaveDataCfg.h"

class SaveDataCfg : public QFrame, public Ui_SaveDataCfg
{
    Q_OBJECT
public:
    explicit SaveDataCfg(QWidget *parent = nullptr);
    ~SaveDataCfg() override;

public slots:
    void setSaveAsTiff();
    void setSaveAsText();
    void setSaveTiffScaleFixed(bool on);
    void setSaveTiffAsAnalyzed(bool on);
    void setSaveTiffScaleMin(double v);
    void setSaveTiffScaleMax(double v);
    void setSaveTextAsCSV();
    void setSaveTextAsSSV();
    void setSaveTextAsXYVal();
    void setSaveTextAsValValVal();

private slots:
    // The TIFF group is enabled while TIFF is chosen, the text group otherwise.
    void toggledSaveAs(bool tiff);
};

#endif
