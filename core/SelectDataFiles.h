// Image series selector: the one-row panel through which the user picks the
// files of an image series (replacing or extending it, with a step and two
// cuts for the loader), moves through the loaded images, and opens the
// series' energy window.
#ifndef KORVELIN_SELECTDATAFILES_H
#define KORVELIN_SELECTDATAFILES_H

#include <QFrame>
#include <QStringList>

#include "EOFSetup.h"

class QButtonGroup;
class QFileDialog;

namespace Ui {
class SelectDataFiles;
}

class SelectDataFiles : public QFrame
{
    Q_OBJECT
public:
    explicit SelectDataFiles(QWidget *parent = nullptr);
    ~SelectDataFiles() override;

    // Appends the file to the list of loaded files with the energy that the
    // energy window gives the file at index of its selection; returns it.
    double addFile(const QString &fileName, int index);
    // Takes the file at position of the list of loaded files out of it.
    void removeFile(int position);
    // How the file at position of the list got its energy.
    EOFSetup::EnergyOrigin energyOrigin(int position) const;

    // The form; the main window and the batch commands read and set it.
    Ui::SelectDataFiles *ui;
    // Both are top-level windows without parent, owned by the panel.
    QFileDialog *fileDialog;
    EOFSetup *eofSetup;

signals:
    // The image to show, while ShowLatest is checked.
    void currentIndexChanged(int index);
    // Files chosen in the dialog; replace is true when "New" is checked.
    void filesSelected(QStringList files, bool replace);
    void clear();

public slots:
    void clearFiles();
    void prev();
    void next();
    void select(int index);
    void setSkip(int skip);
    void setCutF(int cut);
    void setCutL(int cut);
    void setShowLatest(bool on);
    void setEngByName(bool on);
    void setEngByCalc(bool on);
    void setEngCalcStart(double start);
    void setEngCalcDelta(double delta);
    void setEngCalcEnd(double end);
    void setEngCalcNum(int num);
    void setEvenInEng(bool on);
    void setEvenInDeg(bool on);
    void setDispUnit(int unit);
    void setEngByNameRegExp(const QString &pattern);
    void setEngByNameFactor(double factor);
    void setEngByRef(const QString &fileName);

private slots:
    void newImageSelected(int index);

private:
    void showCount();

    QButtonGroup *modeGroup;
};

#endif
