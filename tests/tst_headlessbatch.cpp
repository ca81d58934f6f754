// A batch run from the command line without a screen ("-x" on the offscreen
// or minimal platform), run as the real program in a child process: nobody
// can close its window, so the end of the batch ends the program.
#include <QtTest>
#include "ProgramRun.h"
#include <QProcess>
#include <QTemporaryDir>

class TstHeadlessBatch : public QObject
{
    Q_OBJECT
private slots:
    void batchEndEndsTheProgram_data();
    void batchEndEndsTheProgram();
};

void TstHeadlessBatch::batchEndEndsTheProgram_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("batch"); // written to a "-b" file; none: "-x" alone runs the empty editor
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("last"); // the last line of the batch log

    const QString none;
    const QString clean = "The batch has ended without \"quit\"; with no screen to go on with, the program ends "
                          "(exit status 0)";
    QTest::newRow("empty batch") << "offscreen" << none << 0 << clean;
    QTest::newRow("empty batch, minimal") << "minimal" << none << 0 << clean;
    QTest::newRow("without quit") << "offscreen" << "set_band_w 3\n:echo done\n" << 0 << clean;
    QTest::newRow("stopped by :end") << "offscreen" << "set_band_w 3\n:end\nquit\n" << 0 << clean;
    QTest::newRow("unclosed :rem_start") << "minimal" << "set_band_w 3\n:rem_start\nquit\n" << 0 << clean;
    // A script learns from the status that something in the batch failed.
    QTest::newRow("with Err: lines") << "offscreen" << "no_such_command\nset_band_w x\n:end\n" << 1
                                     << "The batch has ended without \"quit\" after 2 \"Err:\" lines; with no "
                                        "screen to go on with, the program ends (exit status 1)";
    // "quit" ends the program as it always did, with status 0.
    QTest::newRow("quit after an Err: line") << "offscreen" << "no_such_command\nquit\n" << 0 << "quit : ";
}

void TstHeadlessBatch::batchEndEndsTheProgram()
{
    QFETCH(QString, platform);
    QFETCH(QString, batch);
    QFETCH(int, status);
    QFETCH(QString, last);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList args{"-e"};
    if (!batch.isNull()) {
        QFile f(dir.filePath("run.bat"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(batch.toUtf8());
        f.close();
        args << "-b" << f.fileName();
    }
    args << "-x";
    // A start takes about a second, several in a sanitizer build on a busy
    // machine; a run that does not end is killed and fails.
    const ProgramRun p = runProgram(args, {{"QT_QPA_PLATFORM", platform}}, 60000, dir.path());
    const QString &output = p.output;
    QVERIFY2(p.ended, qPrintable("the program did not end:\n" + output));
    QCOMPARE(p.exitStatus, QProcess::NormalExit);
    QVERIFY2(p.exitCode == status, qPrintable(QString("exit status %1:\n%2").arg(p.exitCode).arg(output)));
    QStringList logLines;
    for (const QString &line : output.split('\n'))
        if (line.startsWith("batch: "))
            logLines << line.mid(7);
    QVERIFY2(!logLines.isEmpty(), qPrintable(output));
    QCOMPARE(logLines.last(), last);
    QCOMPARE(output.count("program ends"), last.contains("program ends") ? 1 : 0);
}

QTEST_MAIN(TstHeadlessBatch)
#include "tst_headlessbatch.moc"
