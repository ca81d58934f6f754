// Arguments that a batch statement's command does not read: the statement
// runs as written with the arguments it takes, and one "Warn:" line names
// the others. Every statement goes through the real interpreter thread and
// Body::execCmdSlot, as a run from the batch window does.
#include <QtTest>

#include "AElemsConds.h"
#include "Analyzer.h"
#include "BatchRun.h"
#include "Body.h"
#include "EOFSetup.h"
#include "InitGlobals.h"
#include "SelectDataFiles.h"
#include "ui_EngOfFilesSetup.h"

namespace {

bool runBatch(Body &b, const QString &text)
{
    return batchrun::run(b, text);
}

QString logOf(Body &b)
{
    return batchrun::log(b);
}

// The state of one widget, named as in the table below.
QString stateOf(Body &b, const QString &what)
{
    if (what == "HWidth") return b.ui.HWidth->text();
    if (what == "VWidth") return b.ui.VWidth->text();
    if (what == "AElemNames") return b.analyzer->ui.AElemNames->text();
    if (what == "BGVDE") return b.analyzer->ui.AElemsCds->BGVDE->text();
    if (what == "I0.FromFileName") return b.ui.SelectI0Files->eofSetup->ui->FromFileName->isChecked() ? "on" : "off";
    if (what == "I1.FromFileName") return b.ui.SelectI1Files->eofSetup->ui->FromFileName->isChecked() ? "on" : "off";
    return "unknown widget " + what;
}

} // namespace

class TstBatchArgs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void argumentsNotUsed_data();
    void argumentsNotUsed();
};

void TstBatchArgs::initTestCase()
{
    initGlobals();
}

void TstBatchArgs::argumentsNotUsed_data()
{
    // A statement runs with the arguments its command reads; those after
    // them are named in one "Warn:" line. A command that takes optional
    // arguments, or any number of them, and a statement with exactly its
    // arguments get no such line.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("warn");

    QTest::newRow("element list without commas")
        << "analyzer_target_elements Fe Mn" << "AElemNames" << "Fe"
        << "analyzer_target_elements Fe Mn: argument 2 (Mn) is not used: analyzer_target_elements takes 1 argument";
    QTest::newRow("set_band_w two numbers") << "set_band_w 2 3" << "HWidth" << "2"
                                            << "set_band_w 2 3: argument 2 (3) is not used: set_band_w takes 1 argument";
    QTest::newRow("move_position three numbers")
        << "move_position 1 2 3" << "" << ""
        << "move_position 1 2 3: argument 3 (3) is not used: move_position takes 2 arguments";
    QTest::newRow("no argument taken, two given")
        << "eng_by_name_i0 now please" << "I0.FromFileName" << "on"
        << "eng_by_name_i0 now please: arguments 1 to 2 (now, please) are not used: eng_by_name_i0 takes no argument";
    QTest::newRow("background value with a third argument")
        << "analyzer_elems_bg_dE 0 5 7" << "BGVDE" << "5"
        << "analyzer_elems_bg_dE 0 5 7: argument 3 (7) is not used: analyzer_elems_bg_dE takes 2 arguments";
    QTest::newRow("quoted surplus argument, word in capitals")
        << "SET_BAND_H 4 \"5 6\" 7" << "VWidth" << "4"
        << "SET_BAND_H 4 \"5 6\" 7: arguments 2 to 3 (\"5 6\", 7) are not used: SET_BAND_H takes 1 argument";

    QTest::newRow("exactly one") << "set_band_w 4" << "HWidth" << "4" << "";
    QTest::newRow("quoted list is one argument") << "analyzer_target_elements \"Fe Mn\"" << "AElemNames" << "Fe Mn"
                                                 << "";
    QTest::newRow("list with commas") << "analyzer_target_elements Fe,Mn" << "AElemNames" << "Fe,Mn" << "";
    QTest::newRow("none taken, none given") << "eng_by_name_i1" << "I1.FromFileName" << "on" << "";
    QTest::newRow("optional mode missing") << "analyzer_set_LCF_std 0 1 0 nofile.dat" << "" << "" << "";
    QTest::newRow("optional mode given") << "analyzer_set_LCF_std 0 1 0 nofile.dat 1" << "" << "" << "";
    QTest::newRow("any number of files") << "load_I1_files add a.tif b.tif c.tif d.tif" << "" << "" << "";
    QTest::newRow("any number of filters") << "load_I0_files_of_pattern add ./ x*.tif y*.tif z*.tif" << "" << "" << "";
    QTest::newRow("control word") << ":echo a b c d" << "" << "" << "";
    QTest::newRow("word that is no command") << "frobnicate 1 2 3" << "" << "" << "";
}

void TstBatchArgs::argumentsNotUsed()
{
    QFETCH(QString, statement);
    QFETCH(QString, widget);
    QFETCH(QString, state);
    QFETCH(QString, warn);
    Body b;
    QVERIFY(runBatch(b, statement));
    if (!widget.isEmpty())
        QCOMPARE(stateOf(b, widget), state);
    QStringList warns;
    for (const QString &l : logOf(b).split('\n'))
        if (l.startsWith("Warn:") && l.contains("not used"))
            warns << l;
    QCOMPARE(warns, warn.isEmpty() ? QStringList() : QStringList{"Warn: " + warn});
}

QTEST_MAIN(TstBatchArgs)
#include "tst_batchargs.moc"
