#include "CalibCtrl.h"

#include <QDebug>
#include <QFileDialog>

#include "Globals.h"
#include "XafsFileSelect.h"
#include "XafsSpectrum.h"
#include "ui_XafsFileSelect.h"

namespace {

// Monochromator crystals and their lattice spacings d in Angstrom.
struct Crystal
{
    const char *name;
    double d;
};
const Crystal crystals[] = {
    {"Si(111)", 3.1355316},
    {"Si(311)", 1.637478},
    {"Si(333)", 1.0451772},
    {"Ge(111)", 3.2663822},
    {"Ge(333)", 1.0887941},
};

QFileDialog *newMapDialog(QFileDialog::AcceptMode mode)
{
    auto *d = new QFileDialog;
    d->setDirectory(dataRoot);
    d->setNameFilters({QStringLiteral("Energy Distribution Map File (*.emp)"), QStringLiteral("Any Files (* *.*)")});
    d->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setAcceptMode(mode);
    return d;
}

} // namespace

CalibCtrl::CalibCtrl(QWidget *parent) : QFrame(parent)
{
    setupUi(this);
    for (const Crystal &c : crystals)
        SelCrystal->addItem(QString::fromLatin1(c.name), c.d);
    SelCrystal->setCurrentIndex(0);
    loadMapDialog = newMapDialog(QFileDialog::AcceptOpen);
    saveMapDialog = newMapDialog(QFileDialog::AcceptSave);
    SelectStd->ui->Select->setText(tr("Select Std."));

    connect(ExecCalib, &QPushButton::clicked, this, &CalibCtrl::execCalibration);
    connect(ClearMap, &QPushButton::clicked, this, &CalibCtrl::clearMap);
    connect(LoadMap, &QPushButton::clicked, loadMapDialog, &QFileDialog::show);
    connect(loadMapDialog, &QFileDialog::fileSelected, this, &CalibCtrl::loadEMap);
    connect(SaveMap, &QPushButton::clicked, saveMapDialog, &QFileDialog::show);
    connect(saveMapDialog, &QFileDialog::fileSelected, this, &CalibCtrl::saveEMap);
    connect(SelectStd, &XafsFileSelect::newFile, this, &CalibCtrl::newFile);
    connect(StdBGVictreen, &QRadioButton::toggled, this, &CalibCtrl::stdBGToggled);
}

CalibCtrl::~CalibCtrl()
{
    delete stdSpectrum;
    delete saveMapDialog;
    delete loadMapDialog;
}

double CalibCtrl::dSpacing() const
{
    return SelCrystal->currentData().toDouble();
}

double CalibCtrl::edgeEnergy() const
{
    return EdgeEeV->text().toDouble();
}

QString CalibCtrl::crystalName() const
{
    return SelCrystal->currentText();
}

double CalibCtrl::crystalSpacing(double written)
{
    for (const Crystal &c : crystals)
        if (QString::number(c.d, 'g', 6).toDouble() == written)
            return c.d;
    return written;
}

void CalibCtrl::loadStd(QString fileName)
{
    stdRefusal.clear();
    SelectStd->fileSelected(fileName);
}

void CalibCtrl::setEdgeEV(QString text)
{
    EdgeEeV->setText(text);
}

void CalibCtrl::loadEShiftMap(QString fileName)
{
    emit loadEMap(fileName);
}

void CalibCtrl::newFile(QString fileName)
{
    delete stdSpectrum;
    stdSpectrum = new XafsSpectrum;
    if (!stdSpectrum->load(fileName, &stdRefusal)) {
        // The panel forgets the name and the standard, and so must the main
        // window: a calibration must not run against a standard the panel
        // no longer shows.
        qDebug().noquote() << "Cannot read the standard spectrum file" << fileName + ":" << stdRefusal;
        SelectStd->refuse(tr("The standard spectrum was not loaded."), fileName + QStringLiteral(": ") + stdRefusal);
        SelectStd->clear();
        emit stdFileDropped();
        return;
    }
    stdRefusal.clear();
    const bool victoreen = StdBGVictreen->isChecked();
    stdSpectrum->victoreen = victoreen;
    stdSpectrum->refit(victoreen);
    EdgeEeV->setText(QString::number(stdSpectrum->e0, 'g', 6));
    emit newStdFileLoaded();
}

void CalibCtrl::stdBGToggled(bool)
{
    if (!stdSpectrum)
        return;
    const bool victoreen = StdBGVictreen->isChecked();
    stdSpectrum->victoreen = victoreen;
    stdSpectrum->refit(victoreen);
}
