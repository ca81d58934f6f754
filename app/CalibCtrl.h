// The energy-calibration panel: picks the standard spectrum, the
// monochromator crystal and the edge energy, offers the background models of
// the standard and of every spectrum the main window builds, shows the
// statistics of the last calibration and opens the ".emp" save and load
// dialogs. It only emits signals; the main window does the work.
#ifndef KORVELIN_CALIBCTRL_H
#define KORVELIN_CALIBCTRL_H

#include <QFrame>
#include <QString>

#include "ui_CalibCtrl.h"

class QFileDialog;
class XafsSpectrum;

class CalibCtrl : public QFrame, public Ui_CalibCtrl
{
    Q_OBJECT
public:
    explicit CalibCtrl(QWidget *parent = nullptr);
    ~CalibCtrl() override;

    // Lattice spacing d in Angstrom of the crystal chosen in SelCrystal.
    double dSpacing() const;
    // The text of EdgeEeV as a number in eV; 0 when it is no number.
    double edgeEnergy() const;
    // The name of the chosen crystal, e.g. "Si(111)".
    QString crystalName() const;
    // The full lattice spacing of the crystal whose spacing, written with
    // six significant digits (as an ".emp" header gives it), is written;
    // written itself when it is no crystal's.
    static double crystalSpacing(double written);

    // The standard last loaded (an empty spectrum after a failed load, which
    // stdFileDropped() announces); null until a file has been picked. Owned.
    XafsSpectrum *stdSpectrum = nullptr;
    // Why the last standard file picked was not loaded, in English; empty
    // after a load.
    QString stdRefusal;
    // The last standard file picked was read but refused: its spectrum has
    // no rising edge to calibrate against (stdRefusal says why).
    bool stdWithoutEdge = false;
    QFileDialog *saveMapDialog = nullptr;
    QFileDialog *loadMapDialog = nullptr;

signals:
    void newStdFileLoaded();
    // A standard file could not be read: the panel holds no standard now.
    void stdFileDropped();
    void execCalibration();
    void saveEMap(QString fileName);
    void loadEMap(QString fileName);
    void clearMap();

public slots:
    // Loads a standard by name as if it had been picked in SelectStd.
    void loadStd(QString fileName);
    void setEdgeEV(QString text);
    // Asks for the energy-shift map file to be loaded.
    void loadEShiftMap(QString fileName);

private:
    // Why s has no edge to calibrate against, translated, and in English
    // in english; both empty when it rises through its edge.
    static QString edgeRefusal(const XafsSpectrum &s, QString *english);

private slots:
    void newFile(QString fileName);
    void stdBGToggled(bool);
};

#endif
