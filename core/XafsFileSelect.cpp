/*
 * A frame that shows one file name and hands it on by newFile. Both the lazily made dialog and
 * load() pass through fileSelected, which marks the picker loaded; clear() unmarks it and emits
 * cleared. The choosing flag, set only around a dialog choice, lets refuse() show a notice only
 * for files the user picked.
 */
#include "XafsFileSelect.h"

#include <QFileDialog>

#include "Globals.h"
#include "Notice.h"
#include "ui_XafsFileSelect.h"

XafsFileSelect::XafsFileSelect(QWidget *parent) : QFrame(parent), ui(new Ui::XafsFileSelect)
{
    ui->setupUi(this);
    // The Use box stays hidden until an owner calls showUse(true).
    ui->Use->hide();

    connect(ui->Select, &QPushButton::clicked, this, &XafsFileSelect::openDialog);
    connect(ui->Use, &QCheckBox::toggled, this, &XafsFileSelect::changedUse);
    connect(ui->Clear, &QPushButton::clicked, this, &XafsFileSelect::clear);
}

XafsFileSelect::~XafsFileSelect()
{
    // The dialog is made without a parent, so it is deleted here.
    delete fileDialog;
    delete ui;
}

void XafsFileSelect::openDialog()
{
    if (!fileDialog) {
        fileDialog = new QFileDialog;
        fileDialog->setDirectory(dataRoot);
        fileDialog->setFileMode(QFileDialog::ExistingFile);
        fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
        fileDialog->setNameFilters(
            {QStringLiteral("XAFS Data File (*.dat)"), QStringLiteral("Any Files (* *.*)")});
        connect(fileDialog, &QFileDialog::fileSelected, this, &XafsFileSelect::chosen);
    }
    fileDialog->show();
}

void XafsFileSelect::load(const QString &fileName)
{
    fileSelected(fileName);
}

void XafsFileSelect::fileSelected(const QString &fileName)
{
    loaded = true;
    ui->Selected->setText(fileName);
    emit newFile(fileName);
}

void XafsFileSelect::chosen(const QString &fileName)
{
    // Set only while newFile is emitted, so that a refuse() from a directly connected receiver
    // knows the user chose the file.
    choosing = true;
    fileSelected(fileName);
    choosing = false;
}

void XafsFileSelect::refuse(const QString &what, const QString &why)
{
    if (choosing)
        Notice::failure(this, what, why);
}

QString XafsFileSelect::loadedFile() const
{
    return loaded ? ui->Selected->text() : QString();
}

void XafsFileSelect::clear()
{
    ui->Selected->clear();
    loaded = false;
    emit cleared();
}

void XafsFileSelect::setUse(bool on)
{
    ui->Use->setChecked(on);
}

void XafsFileSelect::showUse(bool show)
{
    ui->Use->setVisible(show);
}
