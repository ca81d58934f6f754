/*
 * Builds the calibration panel and loads its standard spectrum. The constructor fills the crystal
 * list with each crystal's d spacing as item data, creates the two ".emp" file dialogs and
 * forwards buttons and dialog picks to the panel's signals. A picked standard is read into
 * stdSpectrum, refitted with the chosen background and kept only when it rises through its edge.
 * Otherwise the panel holds an empty spectrum, records why in stdRefusal and emits stdFileDropped.
 * Toggling the background choice refits the held standard again.
 */
#include "CalibCtrl.h"

#include <QDebug>
#include <QFileDialog>

#include "Globals.h"
#include "ScreenFit.h"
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
    // Created without a parent; the destructor deletes both dialogs.
    auto *d = new QFileDialog;
    d->setDirectory(dataRoot);
    d->setNameFilters({QStringLiteral("Energy Distribution Map File (*.emp)"), QStringLiteral("Any Files (* *.*)")});
    // A save dialog accepts a name that does not exist yet; an open dialog takes only an existing
    // file.
    d->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setAcceptMode(mode);
    return d;
}

} // namespace

CalibCtrl::CalibCtrl(QWidget *parent) : QFrame(parent)
{
    setupUi(this);
    ScreenFit::install(this);
    for (const Crystal &c : crystals)
        SelCrystal->addItem(QString::fromLatin1(c.name), c.d);
    SelCrystal->setCurrentIndex(0);
    loadMapDialog = newMapDialog(QFileDialog::AcceptOpen);
    saveMapDialog = newMapDialog(QFileDialog::AcceptSave);
    SelectStd->ui->Select->setText(tr("Select Std."));

    connect(ExecCalib, &QPushButton::clicked, this, &CalibCtrl::execCalibration);
    connect(ClearMap, &QPushButton::clicked, this, &CalibCtrl::clearMap);
    // Dialog picks go straight to the loadEMap and saveEMap signals; the panel itself reads and
    // writes no map.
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
    // Resets the refusal state before the name goes to SelectStd, so flags of an earlier pick do
    // not outlive it.
    stdRefusal.clear();
    stdWithoutEdge = false;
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
    stdWithoutEdge = false;
    delete stdSpectrum;
    // A fresh spectrum is made before reading, so a failed read leaves stdSpectrum an empty
    // spectrum rather than the previous standard.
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
    // A successful read leaves no reason behind.
    stdRefusal.clear();
    const bool victoreen = StdBGVictreen->isChecked();
    stdSpectrum->victoreen = victoreen;
    // The standard is refitted with the chosen background before edgeRefusal judges its edge.
    stdSpectrum->refit(victoreen);
    // The calibration measures every block's edge against the standard's:
    // a spectrum without a rising edge has none to measure against (its
    // half-height energy is its first point, or wherever it happens to rise).
    const QString shown = edgeRefusal(*stdSpectrum, &stdRefusal);
    if (!shown.isEmpty()) {
        qDebug().noquote() << "The standard spectrum" << fileName << "is not taken:" << stdRefusal;
        stdWithoutEdge = true;
        SelectStd->refuse(tr("The standard spectrum was not loaded."), fileName + QStringLiteral(": ") + shown);
        // The refused spectrum is replaced by an empty one, as after a failed read.
        delete stdSpectrum;
        stdSpectrum = new XafsSpectrum;
        SelectStd->clear();
        emit stdFileDropped();
        return;
    }
    // Six significant digits, so edgeEnergy() later reads the rounded value, not e0 itself.
    EdgeEeV->setText(QString::number(stdSpectrum->e0, 'g', 6));
    emit newStdFileLoaded();
}

QString CalibCtrl::edgeRefusal(const XafsSpectrum &s, QString *english)
{
    const char *text = nullptr;
    QStringList args;
    switch (s.edgeKind()) {
    case XafsSpectrum::EdgeKind::Rising:
        english->clear();
        return QString();
    case XafsSpectrum::EdgeKind::NoEdge: {
        const XafsSpectrum::EdgeScale e = s.edgeScale();
        // QT_TR_NOOP only marks the text for translation, so the same source text yields both the
        // English and the translated message below.
        text = QT_TR_NOOP("it has no edge to calibrate against: its values run from %1 to %2 and its edge jump is %3");
        args << QString::number(e.lowest, 'g', 6) << QString::number(e.highest, 'g', 6)
             << QString::number(e.jump, 'g', 6);
        break;
    }
    case XafsSpectrum::EdgeKind::Falling:
        text = QT_TR_NOOP("its absorption falls through the edge: a standard must rise through its edge to calibrate "
                          "against");
        break;
    }
    *english = QString::fromLatin1(text);
    QString shown = tr(text);
    // lowest, highest and jump fill %1, %2 and %3 of both texts in turn.
    for (const QString &a : qAsConst(args)) {
        *english = english->arg(a);
        shown = shown.arg(a);
    }
    return shown;
}

void CalibCtrl::stdBGToggled(bool)
{
    // Nothing to refit before a standard has been picked.
    if (!stdSpectrum)
        return;
    // The bool argument is ignored: the button's current state is read, so turning it on or off
    // both refit.
    const bool victoreen = StdBGVictreen->isChecked();
    stdSpectrum->victoreen = victoreen;
    stdSpectrum->refit(victoreen);
}
