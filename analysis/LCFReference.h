// One row of the analysis window's reference table. The row is itself the
// reference spectrum: the user picks a spectrum file, switches the reference
// on or off for the fits, shifts it in energy and chooses its background form;
// the row shows the edge jump and edge energy of the file and the weight and
// amount of the last fit. It owns the two result maps in which the LCF area
// scan records this reference's amount and fraction.
#ifndef KORVELIN_LCFREFERENCE_H
#define KORVELIN_LCFREFERENCE_H

#include <QFrame>
#include <QString>
#include <QVector>

#include "LcfReferenceInput.h"
#include "XafsSpectrum.h"
#include "ui_LCFReference.h"

class Analyzed2DRes;
class QRadioButton;
class XafsFileSelect;

class LCFReference : public QFrame, private Ui_LCFReference, public XafsSpectrum
{
    Q_OBJECT
public:
    explicit LCFReference(QWidget *parent = nullptr);
    ~LCFReference() override;

    // The weight (LCF) or fraction (MLCF) of the last fit: stored and shown
    // in R as a percentage ("%5.2f").
    void setLCFWeight(double w);
    // The amount of the last fit, shown in T.
    void setLCFAmount(double a);
    // Forgets the weight and amount of the last fit: R and T go empty (a
    // row left out of the fits keeps its "-").
    void clearLCFResult();

    // The row takes part in the fits: its Use box is checked, a file has
    // been loaded into it and its spectrum can be normalised (it shows an
    // edge, and an edge jump that is a number other than 0). A row that
    // cannot be normalised shows "-" for its weight and amount and keeps
    // its warning.
    bool isUsed() const;
    // The row would take part but for its spectrum, which cannot be
    // normalised: its Use box is checked and a file is loaded.
    bool leftOutOfFits() const;
    // What a fit request carries of this row: the used flag and a copy of
    // the reference spectrum as it is now.
    LcfReferenceInput requestInput() const;

    // Background lines closer than this many edge jumps anywhere in the
    // reference's data (the fits may read it anywhere there), or crossed,
    // are reported: there the normalised curve, divided by post - pre, is
    // at least ten times as steep as the data and runs away where they meet.
    static constexpr double MinBackgroundGap = 0.1;
    // Why the reference's normalised curve cannot be trusted (the spectrum
    // shows no edge, its edge jump is 0 or no number, or its background
    // lines come too close or cross), in English; empty when it can. The
    // first two add that the row takes no part in the fits.
    QString backgroundWarning() const { return warning; }

    // The widgets the analysis window sets up and groups.
    XafsFileSelect *fileSelect() const { return XFS; }
    QRadioButton *showButton() const { return Show; }

    double weight = 0;
    // Why the last file picked was not loaded; empty after a load.
    QString loadRefusal;
    // [0] the amount map "LCF Ref 1", [1] the fraction map "LCF Ref 2".
    QVector<Analyzed2DRes *> maps;

signals:
    // A reference file was loaded and fitted.
    void newFileSelected();
    // The energy offset was edited.
    void newDeltaE();
    // The row's reference is not the one the last fits read: a file was
    // loaded, the reference was normalised again in the other background
    // form, or it was dropped (a file that could not be read, or the
    // picker cleared). A batch set-up reports its change once, when the
    // row is set up whole.
    void referenceChanged();

private slots:
    void newFile(const QString &fileName);
    void changedUse(bool on);
    void editedDeltaE();
    void toggledIsVictreen(bool on);

public slots:
    // Set-up from a batch line: background form by mode ("" or "VIC" in any
    // case, or an integer above 0: Victoreen; anything else: straight lines),
    // then the file, the Use state and the energy offset.
    void setStd(bool use, double dE, QString file, QString mode);

private:
    // The picker shows no file any more (its Clear button, or a file that
    // could not be read): the row forgets the spectrum, its edge values,
    // the results of the last fit and its warning, and takes no part until
    // a file loads; the energy offset and the Use box stay.
    void dropFile();
    // Forgets the reference after a file that cannot be read: no points, no
    // curves, no edge values; the energy offset and the use flag stay.
    void forgetSpectrum();
    // Looks at the edge and the background lines of the last fit, and
    // shows in the row (and in the debug output) whether the normalised
    // curve can be trusted.
    void checkBackground();
    void showWarning(const QString &shown);
    // Shows the edge jump and edge energy of the last fit of the reference,
    // and whether its normalised curve can be trusted.
    void showEdge();
    // Reports referenceChanged(), or holds it back while a batch set-up
    // runs.
    void changed();

    QString warning;
    bool settingUp = false;
    // The last fit shows no edge, or an edge jump of 0 or no number.
    bool cannotNormalise = false;
    QString jumpStyle; // DMut's look as the form made it
};

#endif
