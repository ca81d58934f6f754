#include "BatchCtrl.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextStream>

#include "Globals.h"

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
    saveDialog = newBatchFileDialog(QFileDialog::AcceptSave);
    loadDialog = newBatchFileDialog(QFileDialog::AcceptOpen);
    connect(Exec, &QPushButton::clicked, this, &BatchCtrl::execCmdsSlot);
    connect(Clear, &QPushButton::clicked, this, &BatchCtrl::clear);
    connect(ClearLog, &QPushButton::clicked, this, &BatchCtrl::clearLog);
    connect(Save, &QPushButton::clicked, saveDialog, &QFileDialog::show);
    connect(saveDialog, &QFileDialog::fileSelected, this, &BatchCtrl::save);
    connect(Load, &QPushButton::clicked, loadDialog, &QFileDialog::show);
    connect(loadDialog, &QFileDialog::fileSelected, this, &BatchCtrl::load);
}

BatchCtrl::~BatchCtrl()
{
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
    QTextCursor c = BatchLogs->textCursor();
    c.insertText(text);
    c.movePosition(QTextCursor::End);
    BatchLogs->setTextCursor(c);
}

void BatchCtrl::showCmdErr(CmdLine cmd)
{
    Log(QStringLiteral("Err: %1\n").arg(cmd.line));
}

bool BatchCtrl::save(QString path)
{
    // Written whole or not at all: an old batch file under the name is kept
    // when the new text cannot be written.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        Log(tr("Err: cannot write the batch file %1: %2\n").arg(path, f.errorString()));
        return false;
    }
    {
        QTextStream out(&f);
        out << BatchCmds->document()->toPlainText();
        out.flush();
    }
    if (!f.commit()) {
        Log(tr("Err: cannot write the batch file %1: %2\n").arg(path, f.errorString()));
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Log(tr("Err: cannot read the batch file %1: %2\n").arg(path, f.errorString()));
        return false;
    }
    BatchCmds->clear();
    QTextStream in(&f);
    QString text;
    QString line;
    while (in.readLineInto(&line)) {
        text += line;
        text += QLatin1Char('\n');
    }
    // One insertion at the editor's cursor: the lines follow each other.
    BatchCmds->textCursor().insertText(text);
    return true;
}
