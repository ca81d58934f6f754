// The batch window: runs of the editor's text through a real interpreter
// thread, Stop, the log, and loading and saving batch files.
#include <QtTest>
#include <QFileDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include "ThreadGuard.h"
#include "BatchCtrl.h"
#include "BatchDispatcher.h"
#include "EndlessInput.h"
#include "InitGlobals.h"
#include "NoticeCheck.h"
#include "PanelCheck.h"

// Stands in for the main window: answers every statement at once, or after
// a delay, and records the statements it was handed.
class Executor : public QObject
{
    Q_OBJECT
public:
    int delayMs = 0;
    QStringList seen;
signals:
    void finishBatchExec();
public slots:
    void execCmdSlot(CmdLine cmd, bool skip)
    {
        if (!skip)
            seen << cmd.line;
        if (delayMs > 0)
            QTimer::singleShot(delayMs, this, [this] { emit finishBatchExec(); });
        else
            emit finishBatchExec();
    }
};

class TstBatchCtrl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void form();
    void japaneseForm();
    void saveAndLoad_data();
    void saveAndLoad();
    void unreadableAndUnwritable();
    void endlessBatchFile_data();
    void endlessBatchFile();
    void runStopRun();
    void logWithoutLineBreaks();

private:
    QTemporaryDir dir;
};

void TstBatchCtrl::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
}

void TstBatchCtrl::form()
{
    BatchCtrl w;
    QCOMPARE(w.windowTitle(), QString("BatchCtrl"));
    QCOMPARE(w.size(), QSize(800, 658));
    QCOMPARE(w.tabWidget->currentIndex(), 0);
    QCOMPARE(w.tabWidget->tabText(0), QString("Batch Cmds"));
    QCOMPARE(w.tabWidget->tabText(1), QString("Progress Log"));
    QCOMPARE(w.Exec->text(), QString("Exec."));
    QCOMPARE(w.ClearLog->text(), QString("Clear Log"));
    QCOMPARE(w.loadDialog->nameFilters(), QStringList({"Batch File (*.bat)", "Any Files (* *.*)"}));
    QCOMPARE(w.saveDialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(w.loadDialog->acceptMode(), QFileDialog::AcceptOpen);
    QVERIFY(w.dispatcher == nullptr);

    // Clear empties the editor only; Clear Log the log only.
    w.BatchCmds->setPlainText("a\nb");
    w.BatchLogs->setPlainText("log");
    QTest::mouseClick(w.Clear, Qt::LeftButton);
    QCOMPARE(w.BatchCmds->toPlainText(), QString());
    QCOMPARE(w.BatchLogs->toPlainText(), QString("log"));
    w.BatchCmds->setPlainText("a");
    QTest::mouseClick(w.ClearLog, Qt::LeftButton);
    QCOMPARE(w.BatchLogs->toPlainText(), QString());
    QCOMPARE(w.BatchCmds->toPlainText(), QString("a"));
}

void TstBatchCtrl::japaneseForm()
{
    // With the translation installed as the program installs it, the
    // window's title, tabs and buttons read in Japanese, each fully shown.
    Q_INIT_RESOURCE(korvelin);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Korvelin_ja_JP.qm")));
    QCoreApplication::installTranslator(&translator);
    {
        BatchCtrl w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QStringList shown{w.windowTitle(),    w.tabWidget->tabText(0), w.tabWidget->tabText(1),
                                w.Load->text(),     w.Save->text(),          w.ClearLog->text(),
                                w.Clear->text(),    w.Exec->text(),          w.Stop->text()};
        const QStringList japanese = QString::fromUtf8("バッチ制御|バッチコマンド|実行ログ|読込|保存|ログクリア|クリア|"
                                                       "実行|停止")
                                         .split('|');
        QCOMPARE(shown, japanese);
        QCOMPARE(PanelCheck::clippedChildren(&w).join(","), QString());
        QVERIFY(PanelCheck::saveShot(&w, "batchctrl-ja"));
    }
    QCoreApplication::removeTranslator(&translator);
}

void TstBatchCtrl::saveAndLoad_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("no final line feed") << "set_band_w 3\nquit" << "set_band_w 3\nquit\n";
    QTest::newRow("final line feed") << "set_band_w 3\n" << "set_band_w 3\n";
    QTest::newRow("empty lines kept") << "a\n\n\nb" << "a\n\n\nb\n";
    QTest::newRow("Japanese text") << QString::fromUtf8("# 試料\nquit") << QString::fromUtf8("# 試料\nquit\n");
}

void TstBatchCtrl::saveAndLoad()
{
    QFETCH(QString, text);
    QFETCH(QString, loaded);
    BatchCtrl w;
    w.Log("kept\n");
    w.BatchCmds->setPlainText(text);
    const QString file = dir.filePath(QString("run-%1.bat").arg(QTest::currentDataTag()).replace(' ', '_'));
    emit w.saveDialog->fileSelected(file);
    QVERIFY(QFile::exists(file));
    w.BatchCmds->setPlainText("something else");
    emit w.loadDialog->fileSelected(file);
    QCOMPARE(w.BatchCmds->toPlainText(), loaded);
    // Loading and saving leave the log alone.
    QCOMPARE(w.BatchLogs->toPlainText(), QString("kept\n"));
}

void TstBatchCtrl::unreadableAndUnwritable()
{
    BatchCtrl w;
    w.BatchCmds->setPlainText("unchanged");
    const QString missing = dir.filePath("missing.bat");
    QVERIFY(!w.setBatchFile(missing));
    QCOMPARE(w.BatchCmds->toPlainText(), QString("unchanged"));
    QVERIFY(w.BatchLogs->toPlainText().startsWith("Err: cannot read the batch file " + missing));
    // Given by the program (the command line's -b), it is told in the log
    // only; picked by the user in the Load dialog, in a notice as well.
    QCOMPARE(noticecheck::take(), QStringList());
    w.show();
    QVERIFY(noticecheck::chooseInDialog(w.Load, missing));
    QCOMPARE(noticecheck::take(), QStringList{"The batch file was not loaded. | " + missing + ": " + w.fileError.section(": ", -1)});
    QVERIFY(w.fileError.startsWith(missing + ": "));

    // A folder in the place of the file: nothing written, the log says so,
    // and the user who picked it sees why.
    const QString folder = dir.filePath("folder.bat");
    QVERIFY(QDir().mkpath(folder));
    w.BatchLogs->clear();
    QVERIFY(noticecheck::chooseInDialog(w.Save, folder));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(w.BatchLogs->toPlainText().startsWith("Err: cannot write the batch file " + folder));
    const QStringList shown = noticecheck::take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith("The batch file was not saved. | " + folder + ": "), qPrintable(shown.first()));
}

void TstBatchCtrl::endlessBatchFile_data()
{
    EndlessInput::addRows();
}

void TstBatchCtrl::endlessBatchFile()
{
    // "-b /dev/zero" read one endless line until the memory ran out; a
    // pipe waited for ever. Refused with the reason; the editor keeps its
    // text.
    QFETCH(QString, source);
    const QString file = EndlessInput::make(source, dir.path(), "echo 1\n");
    QVERIFY(!file.isEmpty());
    BatchCtrl w;
    w.BatchCmds->setPlainText("unchanged");
    QVERIFY(!w.setBatchFile(file));
    const QString why = source == "long" ? EndlessInput::tooLong(2) : EndlessInput::notRegular();
    QCOMPARE(w.fileError, file + ": " + why);
    QCOMPARE(w.BatchLogs->toPlainText(), "Err: cannot read the batch file " + file + ": " + why + "\n");
    QCOMPARE(w.BatchCmds->toPlainText(), QString("unchanged"));
}

void TstBatchCtrl::runStopRun()
{
    BatchCtrl w;
    QThread thread;
    std::unique_ptr<BatchDispatcher> owned(new BatchDispatcher);
    BatchDispatcher *dispatcher = owned.get();
    dispatcher->moveToThread(&thread);
    thread.start();
    ThreadGuard stop(thread);
    Executor exec;
    exec.delayMs = 30;
    connect(dispatcher, &BatchDispatcher::execCmdSig, &exec, &Executor::execCmdSlot, Qt::QueuedConnection);
    connect(&exec, &Executor::finishBatchExec, dispatcher, &BatchDispatcher::finishBatchExec, Qt::QueuedConnection);
    w.setDispatcher(dispatcher);

    QStringList lines;
    for (int i = 0; i < 20; i++)
        lines << QString("set_band_w %1").arg(i);
    w.BatchCmds->setPlainText(lines.join('\n'));
    QTest::mouseClick(w.Exec, Qt::LeftButton);
    QCOMPARE(w.cmdLines, lines);
    QTRY_VERIFY(exec.seen.size() >= 2);
    QTest::mouseClick(w.Stop, Qt::LeftButton);
    // The statement in progress completes; nothing further runs.
    QTest::qWait(300);
    const int ran = exec.seen.size();
    QVERIFY(ran < lines.size());
    QTest::qWait(200);
    QCOMPARE(exec.seen.size(), ran);
    QVERIFY(w.BatchLogs->toPlainText().contains("set_band_w : 0\n"));
    // The log says that the run has ended.
    QTRY_VERIFY_WITH_TIMEOUT(w.BatchLogs->toPlainText().endsWith("Stopped: the run has ended\n"), 10000);

    // Exec again starts from the first line.
    exec.seen.clear();
    exec.delayMs = 0;
    QTest::mouseClick(w.Exec, Qt::LeftButton);
    QTRY_COMPARE(exec.seen.size(), lines.size());
    QCOMPARE(exec.seen.first(), QString("set_band_w 0"));
}

void TstBatchCtrl::logWithoutLineBreaks()
{
    BatchCtrl w;
    w.Log("echo one");
    w.Log("two\n");
    w.Log("three\n");
    QCOMPARE(w.BatchLogs->toPlainText(), QString("echo onetwo\nthree\n"));
    QVERIFY(w.BatchLogs->textCursor().atEnd());
    // A cursor the user put elsewhere takes the text there, then goes to the
    // end, without a selection; text selected in the log is not replaced.
    QTextCursor c = w.BatchLogs->textCursor();
    c.setPosition(4);
    c.setPosition(0, QTextCursor::KeepAnchor);
    w.BatchLogs->setTextCursor(c);
    w.Log("zero ");
    QCOMPARE(w.BatchLogs->toPlainText(), QString("zero echo onetwo\nthree\n"));
    QVERIFY(w.BatchLogs->textCursor().atEnd());
    QVERIFY(!w.BatchLogs->textCursor().hasSelection());

    // A shown log follows its last line.
    w.show();
    w.tabWidget->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 300; i++)
        w.Log(QString("line %1\n").arg(i));
    QScrollBar *bar = w.BatchLogs->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
}

QTEST_MAIN(TstBatchCtrl)
#include "tst_batchctrl.moc"
