/*
 * Panel that lists the loaded image files and forwards the user's choices. The file dialog and the
 * energy window are parentless windows that the panel creates and deletes itself. The dialog's
 * selection goes out through filesSelected together with the mode checked at that moment. Each
 * list entry holds its energy as item data and, under a second role, how that energy was found.
 * The public setters write the form fields of the panel or of eofSetup, so a batch command can set
 * up a load the same way the user would.
 */
#include "SelectDataFiles.h"

#include <QButtonGroup>
#include <QFileDialog>

#include "EOFSetup.h"
#include "Globals.h"
#include "ui_EngOfFilesSetup.h"
#include "ui_SelectDataFiles.h"

SelectDataFiles::SelectDataFiles(QWidget *parent)
    : QFrame(parent), ui(new Ui::SelectDataFiles)
{
    ui->setupUi(this);
    // The group makes New and Add exclusive, so the replace flag of filesSelected always reflects
    // exactly one of them.
    modeGroup = new QButtonGroup(this);
    modeGroup->addButton(ui->LoadNewFiles);
    modeGroup->addButton(ui->AddFiles);
    ui->LoadNewFiles->setChecked(true);

    // Without a parent the dialog is a window of its own, which is why the destructor deletes it.
    fileDialog = new QFileDialog;
    fileDialog->setDirectory(dataRoot);
    fileDialog->setFileMode(QFileDialog::ExistingFiles);
    fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
    fileDialog->setNameFilters(
        {QStringLiteral("PLMX Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)"),
         QStringLiteral("Any Files (* *.*)")});

    eofSetup = new EOFSetup;

    connect(ui->Selected, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SelectDataFiles::newImageSelected);
    connect(ui->Select, &QPushButton::clicked, fileDialog, &QFileDialog::show);
    // The mode is read when the files are chosen, not when the dialog is opened.
    connect(fileDialog, &QFileDialog::filesSelected, this, [this](const QStringList &files) {
        emit filesSelected(files, ui->LoadNewFiles->isChecked());
    });
    // Clear does not empty the list here; it only emits clear(), and the receiver decides when to
    // call clearFiles.
    connect(ui->Clear, &QPushButton::clicked, this, &SelectDataFiles::clear);
    connect(ui->EngOfFilesSetup, &QPushButton::clicked, eofSetup, &QWidget::show);
}

SelectDataFiles::~SelectDataFiles()
{
    // Deleted here rather than later: after the event loop has ended a
    // deferred delete would never happen.
    delete fileDialog;
    // eofSetup is deleted before ui, and it never touches this form.
    delete eofSetup;
    delete ui;
}

// Item data beside the energy: how the file got it.
static const int EnergyOriginRole = Qt::UserRole + 1;

double SelectDataFiles::addFile(const QString &fileName, int index)
{
    EOFSetup::EnergyOrigin origin;
    const double energy = eofSetup->energyOfFile(fileName, index, &origin);
    // addItem stores the energy as the entry's user data; the origin goes under EnergyOriginRole
    // on the entry just appended, which is count() - 1.
    ui->Selected->addItem(fileName, energy);
    ui->Selected->setItemData(ui->Selected->count() - 1, QVariant::fromValue(origin), EnergyOriginRole);
    showCount();
    return energy;
}

EOFSetup::EnergyOrigin SelectDataFiles::energyOrigin(int position) const
{
    // A position with no entry yields an invalid QVariant, and value() then gives a
    // default-constructed EnergyOrigin.
    return ui->Selected->itemData(position, EnergyOriginRole).value<EOFSetup::EnergyOrigin>();
}

void SelectDataFiles::removeFile(int position)
{
    ui->Selected->removeItem(position);
    showCount();
}

void SelectDataFiles::showCount()
{
    ui->Count->setText(QString::number(ui->Selected->count()));
}

void SelectDataFiles::newImageSelected(int index)
{
    // While ShowLatest is unchecked, moving through the list changes no shown image.
    if (ui->ShowLatest->isChecked())
        emit currentIndexChanged(index);
}

void SelectDataFiles::clearFiles()
{
    ui->Selected->clear();
    showCount();
}

void SelectDataFiles::prev()
{
    const int i = ui->Selected->currentIndex();
    // At the first entry this does nothing; it does not wrap around.
    if (i > 0)
        ui->Selected->setCurrentIndex(i - 1);
}

void SelectDataFiles::next()
{
    const int i = ui->Selected->currentIndex();
    // With an empty list, currentIndex is -1 and count() - 1 is -1, so nothing is selected.
    if (i < ui->Selected->count() - 1)
        ui->Selected->setCurrentIndex(i + 1);
}

void SelectDataFiles::select(int index)
{
    // Indices outside the list are ignored and the current entry stays.
    if (index >= 0 && index < ui->Selected->count())
        ui->Selected->setCurrentIndex(index);
}

void SelectDataFiles::setSkip(int skip)
{
    ui->Skip->setText(QString::number(skip));
}

void SelectDataFiles::setCutF(int cut)
{
    ui->CutFirst->setText(QString::number(cut));
}

void SelectDataFiles::setCutL(int cut)
{
    ui->CutLast->setText(QString::number(cut));
}

void SelectDataFiles::setShowLatest(bool on)
{
    ui->ShowLatest->setChecked(on);
}

void SelectDataFiles::setEngByName(bool on)
{
    eofSetup->ui->FromFileName->setChecked(on);
}

void SelectDataFiles::setEngByCalc(bool on)
{
    eofSetup->ui->FromFileNum->setChecked(on);
}

void SelectDataFiles::setEngCalcStart(double start)
{
    // The field is written first and newStart is called afterwards, so eofSetup handles the new
    // text; the setters below follow the same order.
    eofSetup->ui->Start->setText(QString::number(start, 'g', 6));
    eofSetup->newStart();
}

void SelectDataFiles::setEngCalcDelta(double delta)
{
    eofSetup->ui->Delta->setText(QString::number(delta, 'g', 6));
    eofSetup->newDelta();
}

void SelectDataFiles::setEngCalcEnd(double end)
{
    eofSetup->ui->End->setText(QString::number(end, 'g', 6));
    eofSetup->newEnd();
}

void SelectDataFiles::setEngCalcNum(int num)
{
    eofSetup->ui->NumOfPoints->setText(QString::number(num));
    eofSetup->newNumOfPoints();
}

void SelectDataFiles::setEvenInEng(bool on)
{
    eofSetup->ui->EvenInEnergy->setChecked(on);
}

void SelectDataFiles::setEvenInDeg(bool on)
{
    eofSetup->ui->EvenInAngle->setChecked(on);
}

void SelectDataFiles::setDispUnit(int unit)
{
    // A unit past the end of DisplayUnit keeps the current unit.
    if (unit < eofSetup->ui->DisplayUnit->count())
        eofSetup->ui->DisplayUnit->setCurrentIndex(unit);
}

void SelectDataFiles::setEngByNameRegExp(const QString &pattern)
{
    eofSetup->ui->Pattern->setText(pattern);
}

void SelectDataFiles::setEngByNameFactor(double factor)
{
    eofSetup->ui->Factor->setText(QString::number(factor, 'g', 6));
}

void SelectDataFiles::setEngByRef(const QString &fileName)
{
    // An empty name unchecks the reference option and clears the path; only a non-empty name is
    // passed on to refFileSelected.
    eofSetup->ui->FromRefFile->setChecked(!fileName.isEmpty());
    eofSetup->ui->RefFilePath->setText(fileName);
    if (!fileName.isEmpty())
        eofSetup->refFileSelected(fileName);
}
