#include "BatchCtrl.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextStream>
#include <QTimer>

#include "Globals.h"
#include "LoadedFiles.h"
#include "Notice.h"
#include "ScreenFit.h"
#include "TextLines.h"
#include "WholeFile.h"

namespace {

QFileDialog *newBatchFileDialog(QFileDialog::AcceptMode mode)
{
    auto *d = new QFileDialog(nullptr, QString(), batchDir);
    d->setFileMode(QFileDialog::AnyFile);
    d->setNameFilters({QStringLiteral("Batch File (*.bat)"), QStringLiteral("Any Files (* *.*)")});
    d->setAcceptMode(mode);
    return d;
}

} // namespace

BatchCtrl::BatchCtrl(QWidget *parent)
    : QMainWindow(parent)
{
    setupUi(this);
    ScreenFit::install(this);
    logScroll = new QTimer(this);
    logScroll->setSingleShot(true);
    logScroll->setInterval(50);
    connect(logScroll, &QTimer::timeout, BatchLogs, &QPlainTextEdit::ensureCursorVisible);
    saveDialog = newBatchFileDialog(QFileDialog::AcceptSave);
    loadDialog = newBatchFileDialog(QFileDialog::AcceptOpen);
    connect(Exec, &QPushButton::clicked, this, &BatchCtrl::execCmdsSlot);
    connect(Clear, &QPushButton::clicked, this, &BatchCtrl::clear);
    connect(ClearLog, &QPushButton::clicked, this, &BatchCtrl::clearLog);
    // A file the user picks that is not saved or loaded is also shown to
    // them (the log may be on the other tab).
    connect(Save, &QPushButton::clicked, saveDialog, &QFileDialog::show);
    connect(saveDialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (!save(path))
            Notice::failure(this, tr("The batch file was not saved."), fileError);
    });
    connect(Load, &QPushButton::clicked, loadDialog, &QFileDialog::show);
    connect(loadDialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (!load(path))
            Notice::failure(this, tr("The batch file was not loaded."), fileError);
    });
    loadedfiles::add(this, [this] {
        return QVector<loadedfiles::Entry>{{loadedFile, QStringLiteral("the batch file")}};
    });
}

BatchCtrl::~BatchCtrl()
{
    loadedfiles::remove(this);
    // The dialogs have no parent: they go with the window.
    delete saveDialog;
    delete loadDialog;
}

void BatchCtrl::setDispatcher(QObject *d)
{
    dispatcher = d;
    connect(Stop, SIGNAL(clicked()), dispatcher, SLOT(batchStopSlot()));
    connect(this, SIGNAL(doDispatchCmds( const QStringList & )), dispatcher,
            SLOT(doDispatchCmds( const QStringList & )));
    connect(dispatcher, SIGNAL(Log( const QString & )), this, SLOT(Log( const QString & )));
}

void BatchCtrl::execCmdsSlot()
{
    execBatchSlot();
}

void BatchCtrl::execBatchSlot()
{
    // Split at every line feed, keeping empty parts.
    cmdLines = BatchCmds->document()->toPlainText().split(QLatin1Char('\n'));
    errLinesOfRun = 0;
    emit doDispatchCmds(cmdLines);
}

void BatchCtrl::clear()
{
    BatchCmds->clear();
}

void BatchCtrl::clearLog()
{
    BatchLogs->clear();
}

void BatchCtrl::Log(const QString &text)
{
    // The log also goes to the debug output, where a batch run without a
    // screen (a command-line run ending in "quit") can be followed.
    QString shown = text;
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    qInfo().noquote() << "batch:" << shown;
    if (text.startsWith(QLatin1String("Err:")))
        errLinesOfRun++;
    QTextCursor c = BatchLogs->textCursor();
    const bool atEnd = !c.hasSelection() && c.atEnd();
    // Text the user selected in the log stays: the new text goes where the
    // cursor stands.
    c.clearSelection();
    c.insertText(text);
    if (!atEnd) {
        c.movePosition(QTextCursor::End);
        BatchLogs->setTextCursor(c);
        return;
    }
    // The log's own cursor stood at the end and moved on with the text. The
    // view follows it a few times a second rather than once per text: laying
    // the log out to scroll it would take longer than a statement that only
    // sets a field.
    if (!logScroll->isActive())
        logScroll->start();
}

void BatchCtrl::showCmdErr(CmdLine cmd)
{
    Log(QStringLiteral("Err: %1\n").arg(cmd.line));
}

bool BatchCtrl::save(QString path)
{
    // Written whole or not at all: an old batch file under the name is kept
    // when the new text cannot be written. The window may write its text
    // back to the batch file it loaded, over no other file that the program
    // has loaded.
    fileError.clear();
    QSaveFile f(path);
    QString refused;
    if (!openForSaving(f, QIODevice::WriteOnly | QIODevice::Text, &refused, this)) {
        fileError = path + QStringLiteral(": ") + refused;
        Log(tr("Err: cannot write the batch file %1: %2\n").arg(path, refused));
        return false;
    }
    {
        QTextStream out(&f);
        out << BatchCmds->document()->toPlainText();
        out.flush();
    }
    QString reason;
    if (!finishSaving(f, &reason)) {
        fileError = path + QStringLiteral(": ") + reason;
        Log(tr("Err: cannot write the batch file %1: %2\n").arg(path, reason));
        return false;
    }
    return true;
}

bool BatchCtrl::load(QString path)
{
    return setBatchFile(path);
}

bool BatchCtrl::setBatchFile(QString path)
{
    fileError.clear();
    QFile f(path);
    QString why;
    if (!TextLines::openRegular(f, &why)) {
        fileError = path + QStringLiteral(": ") + why;
        Log(tr("Err: cannot read the batch file %1: %2\n").arg(path, why));
        return false;
    }
    QTextStream in(&f);
    TextLines lines(in);
    QString text;
    QString line;
    while (lines.readLine(line)) {
        text += line;
        text += QLatin1Char('\n');
    }
    if (lines.failed()) {
        // The editor keeps what it held.
        fileError = path + QStringLiteral(": ") + lines.error();
        Log(tr("Err: cannot read the batch file %1: %2\n").arg(path, lines.error()));
        return false;
    }
    BatchCmds->clear();
    // One insertion at the editor's cursor: the lines follow each other.
    BatchCmds->textCursor().insertText(text);
    // Kept absolute: a later change of the working folder does not move it.
    loadedFile = QFileInfo(path).isAbsolute() ? path : QDir::current().absoluteFilePath(path);
    return true;
}
