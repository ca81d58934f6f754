// The batch window: an editor for the batch text, a progress log, and the
// buttons that load and save batch files, clear the editor or the log, run
// the editor's text through the batch interpreter and stop the run.
#ifndef KORVELIN_BATCHCTRL_H
#define KORVELIN_BATCHCTRL_H

#include <QMainWindow>
#include <QStringList>

#include "CmdLine.h"
#include "ui_BatchCtrl.h"

class QFileDialog;
class QTimer;

// The form is a public base so that the main window and the tests reach the
// editor and the log as the user does.
class BatchCtrl : public QMainWindow, public Ui_BatchCtrl
{
    Q_OBJECT
public:
    explicit BatchCtrl(QWidget *parent = nullptr);
    ~BatchCtrl() override;

    // Binds the window to the interpreter (which lives in the batch thread):
    // Stop, the runs and the interpreter's log texts. Called once.
    void setDispatcher(QObject *dispatcher);

    QObject *dispatcher = nullptr;
    QStringList cmdLines;
    QFileDialog *saveDialog = nullptr;
    QFileDialog *loadDialog = nullptr;

signals:
    void doDispatchCmds(const QStringList &cmdLines);
    void batchStop();

private slots:
    void execCmdsSlot();
    void clear();
    void clearLog();
    // Writes the editor's text to the file. Returns whether it was written
    // whole; a failure is written into the log.
    bool save(QString path);
    bool load(QString path);

public slots:
    void Log(const QString &text);
    void execBatchSlot();
    // Replaces the editor's text by the file's lines, each followed by a line
    // feed. Returns false (the editor keeps its text, the log says why) when
    // the file cannot be read.
    bool setBatchFile(QString path);
    void showCmdErr(CmdLine cmd);

public:
    // Why the last batch file was not saved or loaded; empty after one was.
    QString fileError;
    // The batch file last loaded into the editor: no save of the program
    // writes over it, but for the window's own Save.
    QString loadedFile;
    // "Err:" lines the log received since the last run was started.
    int errLinesOfRun = 0;

private:
    // Brings the end of the log into view shortly after texts were added.
    QTimer *logScroll = nullptr;
};

#endif
