// A batch run from the command line without a screen ("-x" on the offscreen
// or minimal platform), run as the real program in a child process: nobody
// can close its window, so the end of the batch ends the program.
#include <QtTest>
#include "ProgramRun.h"
#include "SyntheticSeries.h"
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

class TstHeadlessBatch : public QObject
{
    Q_OBJECT
private slots:
    void batchEndEndsTheProgram_data();
    void batchEndEndsTheProgram();
    void saveBeyondTheFileSizeLimit();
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

void TstHeadlessBatch::saveBeyondTheFileSizeLimit()
{
    // Under a limit of the file size (ulimit -f) a write beyond it raised
    // SIGXFSZ, which ended the program in the middle of a save. The save
    // fails with the system's reason instead, and the batch goes on.
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (prlimit.isEmpty())
        QSKIP("prlimit is needed to limit the file size of the run");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 4;
    o.height = 4;
    o.energies = SyntheticSeries::evenEnergies(7000, 7300, 201);
    const SyntheticSeries::Series s = SyntheticSeries::write(dir.filePath("series"), o);
    QVERIFY2(s.ok, qPrintable(s.error));
    // The plotted curves of the cursor spectrum over 201 energies take more
    // than the 4 KiB allowed (the first, name-T.dat, about 9 KiB); the
    // series' images are only read.
    const QString bat = dir.filePath("run.bat");
    QFile f(bat);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write(QString("set_band_w 0\n"
                    "set_band_h 0\n"
                    "load_I0_files_of_pattern new %1/ I0_*.tif\n"
                    "load_I1_files_of_pattern new %1/ I1_*.tif\n"
                    "save_spectra %2\n"
                    ":echo saved\n"
                    "quit\n")
                .arg(dir.filePath("series"), dir.filePath("spectra.dat"))
                .toUtf8());
    f.close();
    const ProgramRun p = runProgram({"--fsize=4096", KORVELIN_EXE, "-e", "-b", bat, "-x"},
                                    {{"QT_QPA_PLATFORM", "offscreen"}}, 120000, dir.path(), prlimit);
    const QString &output = p.output;
    QVERIFY2(p.ended, qPrintable("the program did not end:\n" + output));
    QVERIFY2(p.exitStatus == QProcess::NormalExit && p.exitCode == 0,
             qPrintable(QString("exit status %1 (%2):\n%3")
                            .arg(p.exitCode)
                            .arg(p.exitStatus == QProcess::NormalExit ? "normal" : "crash")
                            .arg(output)));
    QStringList errs;
    for (const QString &line : output.split('\n'))
        if (line.startsWith("batch: Err:"))
            errs << line;
    QVERIFY2(errs.size() == 1, qPrintable(output));
    QVERIFY2(errs.first().contains("File too large"), qPrintable(errs.first()));
    QVERIFY2(output.contains("batch: echo saved"), qPrintable(output));
    // The curves are saved all or nothing: no partly written file is left
    // as if it were whole.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"run.bat"});
}

QTEST_MAIN(TstHeadlessBatch)
#include "tst_headlessbatch.moc"
