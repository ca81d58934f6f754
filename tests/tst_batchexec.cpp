// Batch statements carried out by the main window: every statement goes
// through the real interpreter thread and Body::execCmdSlot, as a run from
// the batch window does.
#include <QtTest>
#include "ProgramRun.h"
#include <QComboBox>
#include <QTemporaryDir>

#include "BatchCtrl.h"
#include "BatchRun.h"
#include "BatchCommands.h"
#include "BatchDispatcher.h"
#include "Body.h"
#include "CalibCtrl.h"
#include "CmdWordRec.h"
#include "EOFSetup.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "NoticeCheck.h"
#include "SaveDataCfg.h"
#include "SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "Tavrix.h"
#include "TiffData.h"
#include "TiffWriter.h"
#include "ui_EngOfFilesSetup.h"
#include "ui_SelectDataFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using batchrun::endMark;

// Passes a 20 s limit unless a test gives its own. The result is false when the run did not end
// within the limit, which is how the pipe test reports a load that hung.
bool runBatch(Body &b, const QString &text, int timeoutMs = 20000)
{
    return batchrun::run(b, text, timeoutMs);
}

// The log that the body's batch run wrote. Tests search it for "Err:" and "Warn:" lines, for
// echoed marks and for the end mark.
QString logOf(Body &b)
{
    return batchrun::log(b);
}

using batchrun::errLines;

// The state of one widget, named as in the table below.
QString stateOf(Body &b, const QString &what)
{
    // Any name that does not start with "I1." picks the I0 panel, even names such as
    // "Cfg.visible". Those pointers are read only inside the prefixed branch below, so for other
    // names they are unused.
    const bool i1 = what.startsWith("I1.");
    SelectDataFiles *sel = i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files;
    Ui::EngOfFilesSetup *e = sel->eofSetup->ui;
    // Drops the three-character "I1." or "I0." prefix. For names without one, w is computed but
    // never compared.
    const QString w = what.mid(3);
    // A panel name that matches none of the fields below falls through the later checks and ends
    // as "unknown widget ...". A misspelled table entry therefore fails its comparison instead of
    // passing.
    if (what.startsWith("I1.") || what.startsWith("I0.")) {
        if (w == "CutFirst") return sel->ui->CutFirst->text();
        if (w == "CutLast") return sel->ui->CutLast->text();
        if (w == "Skip") return sel->ui->Skip->text();
        // Checkboxes and radio buttons read as "on" or "off", so every state in the tables is a
        // plain string.
        if (w == "ShowLatest") return sel->ui->ShowLatest->isChecked() ? "on" : "off";
        if (w == "Pattern") return e->Pattern->text();
        if (w == "FromFileName") return e->FromFileName->isChecked() ? "on" : "off";
        if (w == "FromFileNum") return e->FromFileNum->isChecked() ? "on" : "off";
        if (w == "Factor") return e->Factor->text();
        if (w == "Start") return e->Start->text();
        if (w == "Delta") return e->Delta->text();
        if (w == "End") return e->End->text();
        if (w == "NumOfPoints") return e->NumOfPoints->text();
        if (w == "EvenInEnergy") return e->EvenInEnergy->isChecked() ? "on" : "off";
        if (w == "EvenInAngle") return e->EvenInAngle->isChecked() ? "on" : "off";
        if (w == "DisplayUnit") return QString::number(e->DisplayUnit->currentIndex());
        if (w == "FromRefFile") return e->FromRefFile->isChecked() ? "on" : "off";
        if (w == "RefFilePath") return e->RefFilePath->text();
        // Reports only the size of the reference table, not its energies. For example, the fixture
        // scan gives "348".
        if (w == "refEnergies") return QString::number(sel->eofSetup->refEnergies.size());
    }
    // Save-configuration names carry the four-character "Cfg." prefix, which is cut before
    // matching.
    if (what.startsWith("Cfg.")) {
        SaveDataCfg *cfg = b.saveDataCfg;
        const QString n = what.mid(4);
        if (n == "SaveAsTiff") return cfg->SaveAsTiff->isChecked() ? "on" : "off";
        if (n == "SaveAsTextData") return cfg->SaveAsTextData->isChecked() ? "on" : "off";
        if (n == "TiffFixedScale") return cfg->TiffFixedScale->isChecked() ? "on" : "off";
        if (n == "TiffScaleMin") return cfg->TiffScaleMin->text();
        if (n == "TiffScaleMax") return cfg->TiffScaleMax->text();
        if (n == "TiffAsAnalyzed") return cfg->TiffAsAnalyzed->isChecked() ? "on" : "off";
        if (n == "DataCommaSeparated") return cfg->DataCommaSeparated->isChecked() ? "on" : "off";
        if (n == "DataSpaceSeparated") return cfg->DataSpaceSeparated->isChecked() ? "on" : "off";
        if (n == "DataXYVal") return cfg->DataXYVal->isChecked() ? "on" : "off";
        if (n == "DataValValVal") return cfg->DataValValVal->isChecked() ? "on" : "off";
        // Whether the save-configuration window is shown; saveDataCfg_show_window turns this "on".
        if (n == "visible") return cfg->isVisible() ? "on" : "off";
    }
    // The count names reach here because "count" matched no panel field above.
    if (what == "I1.count") return QString::number(b.i1Images.size());
    if (what == "I0.count") return QString::number(b.i0Images.size());
    // Printed as "x y width height" with the default number format. For example, select_region 1 1
    // 5 5 reads back as "1 1 4 4": the width and height are the differences of the corners.
    if (what == "selection") {
        const QRectF r = b.ui.dispA->selection;
        return QString("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    if (what == "seek") return QString::number(b.ui.SeekBar->value());
    // Set by move_position. A refused move leaves the start value "0 0".
    if (what == "cursor") return QString("%1 %2").arg(b.cursorX).arg(b.cursorY);
    if (what == "EdgeEeV") return b.calibCtrl->EdgeEeV->text();
    if (what == "FluoType") return b.ui.FluoType->isChecked() ? "on" : "off";
    if (what == "HWidth") return b.ui.HWidth->text();
    if (what == "VWidth") return b.ui.VWidth->text();
    // The checked id of the view button group, which select_disp_image sets within 0 to 3.
    if (what == "view") return QString::number(b.viewGroup.checkedId());
    if (what == "Normalized") return b.plotWindow->Normalized->isChecked() ? "on" : "off";
    if (what == "ECorrect") return b.plotWindow->ECorrect->isChecked() ? "on" : "off";
    // No table state equals this text, so a name this function does not know can never match.
    return "unknown widget " + what;
}

} // namespace

// Each test slot builds its own Body. The slots share only the fixture images that initTestCase
// writes once into the temporary directory.
class TstBatchExec : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void widgetCommands_data();
    void widgetCommands();
    void refusedArguments_data();
    void refusedArguments();
    void savesWithoutAName();
    void everyCommandHasAHandler();
    void wordsThatAreNoCommands_data();
    void wordsThatAreNoCommands();
    void energyPanelSlots();
    void loadsReleaseTheNextStatementAtTheirEnd();
    void userLoadDuringRunDoesNotRelease();
    void loadFailuresAreLogged();
    void loadOfAPipeEnds();
    void referenceScanFileFaults();
    void loadsThatLeaveNoFile();
    void imagesOfAnotherSizeAreLogged();
    void regionAndView();
    void quitEndsTheRun();
    void headlessRunFromTheCommandLine();
    void headlessRunOfAnUnreadableBatchFile_data();
    void headlessRunOfAnUnreadableBatchFile();

private:
    // Holds every fixture for the whole test case; it is removed when the test object is
    // destroyed.
    QTemporaryDir dir;
    SyntheticSeries::Series series;
    // Same energies as series but a different image size, for the size-mismatch warning between
    // the I0 and I1 series.
    SyntheticSeries::Series other; // 16 x 12 images
    // A single image whose size differs from series, for a load that must leave one image out.
    QString odd;                   // an 8 x 6 image
};

// Sets up the globals before any Body exists. Writes a 20 x 10 I1/I0 series of eight energies from
// 7080 to 7170 eV, a 16 x 12 copy in "other" and one flat 8 x 6 image.
void TstBatchExec::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    // The 20 x 10 size is what the clipping checks and the size messages below rely on; for
    // example, a region clipped at x 2 gives a width of 18.
    o.width = 20;
    o.height = 10;
    o.energies = SyntheticSeries::evenEnergies(7080, 7170, 8);
    series = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(series.ok, qPrintable(series.error));
    // The same options are reused, so the second series differs from the first only in size.
    o.width = 16;
    o.height = 12;
    other = SyntheticSeries::write(dir.filePath("other"), o);
    QVERIFY2(other.ok, qPrintable(other.error));
    odd = dir.filePath("odd.tif");
    // Every one of the 48 pixels holds 1000; only the size of this image matters.
    std::vector<quint16> pix(8 * 6, 1000);
    QVERIFY(TiffWriter().write(odd, 8, 6, pix.data()));
}

// Each row gives statements run in a fresh Body, a widget name as stateOf knows it, and the text
// that widget must show afterwards.
void TstBatchExec::widgetCommands_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("state");

    QTest::newRow("cut_f_i0") << "cut_f_i0 3" << "I0.CutFirst" << "3";
    QTest::newRow("cut_f_i1") << "cut_f_i1 4" << "I1.CutFirst" << "4";
    QTest::newRow("cut_l_i0") << "cut_l_i0 2" << "I0.CutLast" << "2";
    QTest::newRow("skip_i0") << "skip_i0 5" << "I0.Skip" << "5";
    QTest::newRow("skip_i1") << "skip_i1 2" << "I1.Skip" << "2";
    QTest::newRow("show_latest_i0 on") << "show_latest_i0 1" << "I0.ShowLatest" << "on";
    // A flag of 2 reads as off: after it, the box that the 1 checked is unchecked.
    QTest::newRow("show_latest_i1 2 is off") << "show_latest_i1 1\nshow_latest_i1 2" << "I1.ShowLatest" << "off";
    QTest::newRow("set_i1_energy_pattern") << "set_i1_energy_pattern \"E(\\d+)\"" << "I1.Pattern" << "E(\\d+)";
    QTest::newRow("set_i0_energy_pattern") << "set_i0_energy_pattern abc" << "I0.Pattern" << "abc";
    QTest::newRow("eng_by_name_reg_exp_i0") << "eng_by_name_reg_exp_i0 p0" << "I0.Pattern" << "p0";
    QTest::newRow("eng_by_name_reg_exp_i1") << "eng_by_name_reg_exp_i1 p1" << "I1.Pattern" << "p1";
    // The factor field keeps six significant digits: 1.23456789 shows as 1.23457, and 1234567
    // switches to exponent form as 1.23457e+06.
    QTest::newRow("eng_by_name_factor six digits") << "eng_by_name_factor_i0 1.23456789" << "I0.Factor" << "1.23457";
    QTest::newRow("eng_by_name_factor exponent") << "eng_by_name_factor_i1 1234567" << "I1.Factor" << "1.23457e+06";
    QTest::newRow("eng_by_calc_i1 on") << "eng_by_calc_i1 1" << "I1.FromFileNum" << "on";
    // A 0 flag cannot uncheck the radio button that the 1 chose; this row pins that behaviour.
    QTest::newRow("eng_by_calc_i0 0 cannot switch off")
        << "eng_by_calc_i0 1\neng_by_calc_i0 0" << "I0.FromFileNum" << "on";
    QTest::newRow("eng_by_name_i1 after calc") << "eng_by_calc_i1 1\neng_by_name_i1" << "I1.FromFileName" << "on";
    // Six significant digits again: 7000.123456 becomes 7000.12.
    QTest::newRow("eng_calc_base_i0") << "eng_calc_base_i0 7000.123456" << "I0.Start" << "7000.12";
    QTest::newRow("eng_calc_num_i1") << "eng_calc_num_i1 250" << "I1.NumOfPoints" << "250";
    QTest::newRow("eng_calc_num_i0") << "eng_calc_num_i0 7" << "I0.NumOfPoints" << "7";
    QTest::newRow("eng_calc_even_in_deg_i1") << "eng_calc_even_in_deg_i1 1" << "I1.EvenInAngle" << "on";
    QTest::newRow("eng_calc_even_in_eng_i0") << "eng_calc_even_in_deg_i0 1\neng_calc_even_in_eng_i0 1"
                                             << "I0.EvenInEnergy" << "on";
    QTest::newRow("eng_calc_disp_unit_i0 2") << "eng_calc_disp_unit_i0 2" << "I0.DisplayUnit" << "2";
    QTest::newRow("eng_calc_delta_i0") << "eng_calc_delta_i0 0.1234567" << "I0.Delta" << "0.123457";
    QTest::newRow("eng_calc_end_i0") << "eng_calc_end_i0 7100.25" << "I0.End" << "7100.25";
    QTest::newRow("eng_calc_even_in_eng_i1") << "eng_calc_even_in_eng_i1 1" << "I1.EvenInEnergy" << "on";
    QTest::newRow("eng_calc_even_in_eng_i1 0 cannot switch off")
        << "eng_calc_even_in_eng_i1 1\neng_calc_even_in_eng_i1 0"
                                                                 << "I1.EvenInEnergy" << "on";
    // A fixture scan of Bragg angles. Reading it fills the reference table with 348 energies.
    const QString scan = KORVELIN_FIXTURES "/spectrum/fe_metal.9809";
    QTest::newRow("eng_by_ref_i0") << "eng_by_ref_i0 " + scan << "I0.FromRefFile" << "on";
    QTest::newRow("eng_by_ref_i0 path") << "eng_by_ref_i0 " + scan << "I0.RefFilePath" << scan;
    QTest::newRow("eng_by_ref_i1 angles read") << "eng_by_ref_i1 " + scan << "I1.refEnergies" << "348";
    // An empty name cannot switch the chosen radio off; the path is emptied.
    QTest::newRow("eng_by_ref_i1 empty") << "eng_by_ref_i1 " + scan + "\neng_by_ref_i1" << "I1.FromRefFile" << "on";
    // After the empty statement, the path field is empty while the radio stays on.
    QTest::newRow("eng_by_ref_i1 empty path") << "eng_by_ref_i1 " + scan + "\neng_by_ref_i1" << "I1.RefFilePath"
                                              << "";
    QTest::newRow("set_fluo_type") << "set_fluo_type 1" << "FluoType" << "on";
    QTest::newRow("set_band_w") << "set_band_w 7" << "HWidth" << "7";
    QTest::newRow("set_band_h") << "set_band_h 5" << "VWidth" << "5";
    QTest::newRow("select_disp_image 1") << "select_disp_image 1" << "view" << "1";
    QTest::newRow("xafs_view_normalize") << "xafs_view_normalize 0" << "Normalized" << "off";
    QTest::newRow("xafs_view_enerugy_correction") << "xafs_view_enerugy_correction 1" << "ECorrect" << "on";
    // Command words are matched regardless of letter case.
    QTest::newRow("command word in upper case") << "SET_BAND_H 9" << "VWidth" << "9";
    QTest::newRow("saveDataCfg_show_window") << "saveDataCfg_show_window" << "Cfg.visible" << "on";
    QTest::newRow("saveDataCfg_save_as_text") << "saveDataCfg_save_as_text" << "Cfg.SaveAsTextData" << "on";
    QTest::newRow("saveDataCfg_save_as_tiff") << "saveDataCfg_save_as_text\nsaveDataCfg_save_as_tiff"
                                              << "Cfg.SaveAsTiff" << "on";
    QTest::newRow("saveDataCfg_tiff_fix_scale 0") << "saveDataCfg_tiff_fix_scale 0" << "Cfg.TiffFixedScale" << "off";
    QTest::newRow("saveDataCfg_tiff_scale_min") << "saveDataCfg_tiff_scale_min -0.1234567" << "Cfg.TiffScaleMin"
                                                << "-0.123457";
    QTest::newRow("saveDataCfg_tiff_scale_max") << "saveDataCfg_tiff_scale_max 2.5" << "Cfg.TiffScaleMax" << "2.5";
    QTest::newRow("saveDataCfg_tiff_as_analyzed 0") << "saveDataCfg_tiff_as_analyzed 0" << "Cfg.TiffAsAnalyzed"
                                                    << "off";
    QTest::newRow("saveDataCfg_text_as_ssv") << "saveDataCfg_text_as_ssv" << "Cfg.DataSpaceSeparated" << "on";
    QTest::newRow("saveDataCfg_text_as_csv") << "saveDataCfg_text_as_ssv\nsaveDataCfg_text_as_csv"
                                             << "Cfg.DataCommaSeparated" << "on";
    QTest::newRow("saveDataCfg_text_as_vals") << "saveDataCfg_text_as_vals" << "Cfg.DataValValVal" << "on";
    QTest::newRow("saveDataCfg_text_as_xyz") << "saveDataCfg_text_as_vals\nsaveDataCfg_text_as_xyz"
                                             << "Cfg.DataXYVal" << "on";
    // An unknown word logs its "Err:" line and does not stop the run, so the next statement still
    // sets the field.
    QTest::newRow("statements after a failed one run") << "no_such_word 1\nset_band_h 4" << "VWidth" << "4";
}

// Runs the row's statements in a fresh Body and reads one widget. Only the unknown-word row is
// excused from the check for "Err:" lines, since it logs one by design.
void TstBatchExec::widgetCommands()
{
    QFETCH(QString, statements);
    QFETCH(QString, widget);
    QFETCH(QString, state);
    Body b;
    QVERIFY(runBatch(b, statements));
    QCOMPARE(stateOf(b, widget), state);
    if (!statements.startsWith("no_such_word"))
        QVERIFY2(!logOf(b).contains("Err:"), qPrintable(logOf(b)));
}

void TstBatchExec::refusedArguments_data()
{
    // The series, main-form and save-configuration commands: the last
    // statement's argument is missing, not a number of the kind the command
    // takes, or out of range. It logs one "Err:" line naming the argument
    // and the widget keeps what the statements before set.
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("state");
    // err is the log line without its "Err: " prefix, which refusedArguments adds before
    // comparing.
    QTest::addColumn<QString>("err");

    // 3.2e1 equals 32 but is refused: whole-number arguments must be written as integers. The
    // selection keeps the "1 1 4 4" of the first statement.
    QTest::newRow("select_region with reals") << "select_region 1 1 5 5\nselect_region 0 0 3.2e1 24.0" << "selection"
                                              << "1 1 4 4"
                                              << "select_region 0 0 3.2e1 24.0: argument 3 (X1) is not a whole "
                                                 "number: 3.2e1";
    QTest::newRow("select_region short") << "select_region 1 1 5 5\nselect_region 0 0 3" << "selection" << "1 1 4 4"
                                         << "select_region 0 0 3: argument 4 (Y1) is missing";
    QTest::newRow("set_band_w 1e1") << "set_band_w 3\nset_band_w 1e1" << "HWidth" << "3"
                                    << "set_band_w 1e1: argument 1 (N) is not a whole number: 1e1";
    QTest::newRow("set_band_w missing") << "set_band_w 3\nset_band_w" << "HWidth" << "3"
                                        << "set_band_w: argument 1 (N) is missing";
    QTest::newRow("set_band_w negative") << "set_band_w 3\nset_band_w -3" << "HWidth" << "3"
                                         << "set_band_w -3: argument 1 (N) is -3, less than 0";
    // 2147483648 is one more than the largest 32-bit int, and it is reported as "not a whole
    // number" rather than as out of range.
    QTest::newRow("set_band_h 2^31") << "set_band_h 2\nset_band_h 2147483648" << "VWidth" << "2"
                                     << "set_band_h 2147483648: argument 1 (N) is not a whole number: 2147483648";
    QTest::newRow("cut_l_i1 junk") << "cut_l_i1 2\ncut_l_i1 x7" << "I1.CutLast" << "2"
                                   << "cut_l_i1 x7: argument 1 (N) is not a whole number: x7";
    // With no earlier statement, the skip field keeps its start value of 1.
    QTest::newRow("skip_i0 negative") << "skip_i0 -1" << "I0.Skip" << "1"
                                      << "skip_i0 -1: argument 1 (N) is -1, less than 0";
    QTest::newRow("eng_calc_num_i0 7.9") << "eng_calc_num_i0 4\neng_calc_num_i0 7.9" << "I0.NumOfPoints" << "4"
                                         << "eng_calc_num_i0 7.9: argument 1 (N) is not a whole number: 7.9";
    QTest::newRow("eng_by_name_factor no number") << "eng_by_name_factor_i1 2\neng_by_name_factor_i1 abc"
                                                  << "I1.Factor" << "2"
                                                  << "eng_by_name_factor_i1 abc: argument 1 (X) is not a finite "
                                                     "number: abc";
    QTest::newRow("eng_calc_base_i0 nan") << "eng_calc_base_i0 7000\neng_calc_base_i0 nan" << "I0.Start" << "7000"
                                          << "eng_calc_base_i0 nan: argument 1 (X) is not a finite number: nan";
    QTest::newRow("eng_calc_end_i1 inf") << "eng_calc_end_i1 7100\neng_calc_end_i1 -inf" << "I1.End" << "7100"
                                         << "eng_calc_end_i1 -inf: argument 1 (X) is not a finite number: -inf";
    QTest::newRow("eng_calc_disp_unit_i0 3") << "eng_calc_disp_unit_i0 1\neng_calc_disp_unit_i0 3"
                                             << "I0.DisplayUnit" << "1"
                                             << "eng_calc_disp_unit_i0 3: argument 1 (IDX) is 3, not within 0 to 2";
    QTest::newRow("eng_calc_disp_unit_i1 -1") << "eng_calc_disp_unit_i1 2\neng_calc_disp_unit_i1 -1"
                                              << "I1.DisplayUnit" << "2"
                                              << "eng_calc_disp_unit_i1 -1: argument 1 (IDX) is -1, not within 0 "
                                                 "to 2";
    // Flags are parsed as whole numbers, so a word like "yes" is refused.
    QTest::newRow("show_latest_i0 yes") << "show_latest_i0 1\nshow_latest_i0 yes" << "I0.ShowLatest" << "on"
                                        << "show_latest_i0 yes: argument 1 (FLAG) is not a whole number: yes";
    // FromFileNum is off in a fresh Body, and the refused flag leaves it so.
    QTest::newRow("eng_by_calc_i1 missing") << "eng_by_calc_i1" << "I1.FromFileNum" << "off"
                                            << "eng_by_calc_i1: argument 1 (FLAG) is missing";
    QTest::newRow("set_i1_energy_pattern missing") << "set_i1_energy_pattern abc\nset_i1_energy_pattern"
                                                   << "I1.Pattern" << "abc"
                                                   << "set_i1_energy_pattern: argument 1 (RE) is missing";
    QTest::newRow("load_I1_files without a file") << "load_I1_files new" << "I1.count" << "0"
                                                  << "load_I1_files new: argument 2 (FILE) is missing";
    QTest::newRow("load_I0_files_of_pattern without a folder") << "load_I0_files_of_pattern new" << "I0.count" << "0"
                                                               << "load_I0_files_of_pattern new: argument 2 (DIR) "
                                                                  "is missing";
    QTest::newRow("select_disp_image 4") << "select_disp_image 1\nselect_disp_image 4" << "view" << "1"
                                         << "select_disp_image 4: argument 1 (ID) is 4, not within 0 to 3";
    QTest::newRow("seek_image junk") << "seek_image 1.5" << "seek" << "0"
                                     << "seek_image 1.5: argument 1 (N) is not a whole number: 1.5";
    // Without loaded images, even index 0 names no image; the message says why.
    QTest::newRow("seek_image without images") << "seek_image 0" << "seek" << "0"
                                               << "seek_image 0: argument 1 (N) names no image: the series shown "
                                                  "is empty";
    QTest::newRow("move_position with a real") << "move_position 4 2.5" << "cursor" << "0 0"
                                               << "move_position 4 2.5: argument 2 (Y) is not a whole number: 2.5";
    // Normalized starts checked, and the missing flag leaves it checked.
    QTest::newRow("xafs_view_normalize missing") << "xafs_view_normalize" << "Normalized" << "on"
                                                 << "xafs_view_normalize: argument 1 (FLAG) is missing";
    QTest::newRow("saveDataCfg_tiff_scale_max 1,5") << "saveDataCfg_tiff_scale_max 2\nsaveDataCfg_tiff_scale_max 1,5"
                                                    << "Cfg.TiffScaleMax" << "2"
                                                    << "saveDataCfg_tiff_scale_max 1,5: argument 1 (X) is not a "
                                                       "finite number: 1,5";
    // The fixed TIFF scale starts on in a fresh Body.
    QTest::newRow("saveDataCfg_tiff_fix_scale missing") << "saveDataCfg_tiff_fix_scale" << "Cfg.TiffFixedScale"
                                                        << "on"
                                                        << "saveDataCfg_tiff_fix_scale: argument 1 (FLAG) is "
                                                           "missing";
    // A unit glued to the number makes it no finite number, so the edge energy keeps 7112.
    QTest::newRow("calib_set_edge_eV junk") << "calib_set_edge_eV 7112\ncalib_set_edge_eV 7.1keV" << "EdgeEeV"
                                            << "7112"
                                            << "calib_set_edge_eV 7.1keV: argument 1 (X) is not a finite number: "
                                               "7.1keV";
}

// Besides the widget state, exactly one "Err:" line must be logged, equal to the row's text.
void TstBatchExec::refusedArguments()
{
    QFETCH(QString, statements);
    QFETCH(QString, widget);
    QFETCH(QString, state);
    QFETCH(QString, err);
    Body b;
    QVERIFY(runBatch(b, statements));
    QCOMPARE(stateOf(b, widget), state);
    QCOMPARE(errLines(logOf(b)), QStringList{"Err: " + err});
}

// The working directory moves to an empty temporary directory, so any file written under an empty
// or relative name would show up there.
void TstBatchExec::savesWithoutAName()
{
    // Every command that writes files, without its file name: nothing is
    // written (not even into the working directory) and each logs its
    // "Err:" line.
    QTemporaryDir cwd;
    QVERIFY(cwd.isValid());
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    Body b;
    // Both series are loaded and a position chosen first, so each save statement fails only for
    // its missing name and for no other reason.
    QVERIFY(runBatch(b, QString("load_I1_files_of_pattern new %1/ I1_*.tif\n"
                                "load_I0_files_of_pattern new %1/ I0_*.tif\n"
                                "move_position 4 4")
                            .arg(dir.path())));
    const QStringList words{"save_data", "save_image", "save_spectra", "save_all_images", "save_data_as_tiff",
                            "calib_save_map"};
    // save_image_w_num takes a file and a tag: with no arguments the file is missing, and with one
    // the tag is missing.
    QVERIFY(runBatch(b, words.join('\n') + "\nsave_image_w_num\nsave_image_w_num pic"));
    QStringList expected;
    for (const QString &w : words)
        expected << "Err: " + w + ": argument 1 (F) is missing";
    expected << "Err: save_image_w_num: argument 1 (F) is missing"
             << "Err: save_image_w_num pic: argument 2 (TAG) is missing";
    QCOMPARE(errLines(logOf(b)), expected);
    // Hidden entries are listed too, so a file whose name is only a suffix, such as ".tif", would
    // be found.
    const QStringList written = QDir(cwd.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The old directory is restored before the comparison, because a failing QCOMPARE returns at
    // once and would leave the process in a directory that is about to be deleted.
    QVERIFY(QDir::setCurrent(old));
    QCOMPARE(written, QStringList());
}

// CMD_NONE ends the range of command codes; batchCommands() is indexed by code, and a null entry
// is reported with its number.
void TstBatchExec::everyCommandHasAHandler()
{
    // No command word falls through to a missing handler.
    for (int code = 0; code < CMD_NONE; code++)
        QVERIFY2(batchCommands().at(code) != nullptr, qPrintable(QString::number(code)));
}

// logged is every "Err:" line with a newline after each, joined. Rows that must log nothing expect
// the empty string.
void TstBatchExec::wordsThatAreNoCommands_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("logged");
    // The comment after # is cut from the logged statement, but the blank before it stays, as
    // "Err: frobnicate 1 2 " shows.
    QTest::newRow("unknown word with comment") << "frobnicate 1 2 # note" << "Err: frobnicate 1 2 \n";
    QTest::newRow("colon word that is no control word") << ":nothing 3" << "Err: :nothing 3\n";
    // Blanks followed by a comment leave a statement of blanks only, and that is logged as an
    // error.
    QTest::newRow("blanks before a comment") << "   # only a comment" << "Err:    \n";
    // ":echo" is a control word: it logs no error.
    QTest::newRow("control word") << ":echo hello" << "";
    // Statements between :rem_start and :rem_end are skipped, so set_band_w 9 must not run.
    QTest::newRow("skipped inside a comment block") << ":rem_start\nset_band_w 9\n:rem_end" << "";
}

void TstBatchExec::wordsThatAreNoCommands()
{
    QFETCH(QString, statement);
    QFETCH(QString, logged);
    Body b;
    QVERIFY(runBatch(b, statement));
    QStringList errs;
    for (const QString &l : errLines(logOf(b)))
        errs << l + "\n";
    QCOMPARE(errs.join(QString()), logged);
    // Only the comment-block row could set the band width to 9; this checks that it did not, and
    // it holds for the other rows as well.
    QCOMPARE(b.ui.HWidth->text() == "9", false);
}

// Each statement sets a field and then calls the slot a user's edit would call. The derived field
// therefore follows the last field set.
void TstBatchExec::energyPanelSlots()
{
    // The fields are set, then the slot a user's edit calls: Start and
    // Delta give End from the number of points.
    Body b;
    QVERIFY(runBatch(b, "eng_by_calc_i1 1\neng_calc_num_i1 11\neng_calc_base_i1 7000\neng_calc_delta_i1 2.5"));
    Ui::EngOfFilesSetup *e = b.ui.SelectI1Files->eofSetup->ui;
    QCOMPARE(e->Start->text(), QString("7000"));
    QCOMPARE(e->Delta->text(), QString("2.5"));
    // 7000 + 11 x 2.5 = 7027.5.
    QCOMPARE(e->End->text(), QString("7027.5")); // Start + NumOfPoints x Delta
    // End and the number of points give Delta.
    QVERIFY(runBatch(b, "eng_calc_num_i1 10\neng_calc_end_i1 7050"));
    // Start stays at 7000 from the first run: (7050 - 7000) / 10 = 5.
    QCOMPARE(e->Delta->text(), QString("5"));
    QVERIFY(runBatch(b, "eng_calc_num_i0 4\neng_calc_base_i0 100\neng_calc_delta_i0 2\neng_calc_end_i0 120"));
    // Setting End last recomputes Delta from Start and the count, so the 2 given before gives way:
    // (120 - 100) / 4 = 5.
    QCOMPARE(b.ui.SelectI0Files->eofSetup->ui->Delta->text(), QString("5"));
    // The I0 panel stays as it was.
    QCOMPARE(b.ui.SelectI0Files->eofSetup->ui->Delta->text() == "2.5", false);
}

// The image counts are taken when the echo after both loads is logged. A loader that released the
// next statement before its images were in would leave smaller counts.
void TstBatchExec::loadsReleaseTheNextStatementAtTheirEnd()
{
    Body b;
    int i1AtEcho = -1, i0AtEcho = -1;
    // ctx owns the connection, so it is cut when the function returns, before the captured locals
    // go away.
    QObject ctx;
    connect(b.batchDispatcher, &BatchDispatcher::Log, &ctx, [&](const QString &t) {
        if (t.contains("after-loads")) {
            i1AtEcho = b.i1Images.size();
            i0AtEcho = b.i0Images.size();
        }
    });
    // The mode word is accepted in upper case as "NEW".
    const QString pattern = QString("load_I1_files_of_pattern new %1/ I1_*.tif\n"
                                    "load_I0_files_of_pattern NEW %1/ I0_*.tif\n"
                                    ":echo after-loads")
                                .arg(dir.path());
    QVERIFY(runBatch(b, pattern));
    QCOMPARE(i1AtEcho, series.i1Files.size());
    QCOMPARE(i0AtEcho, series.i0Files.size());
    QCOMPARE(b.i1Images.first()->fileName, series.i1Files.first());
    QVERIFY(!logOf(b).contains("Err:"));

    // Mode other than NEW adds; a list load with two files.
    QVERIFY(runBatch(b, QString("load_I1_files add %1 %2").arg(series.i1Files.at(0), series.i1Files.at(1))));
    QCOMPARE(b.i1Images.size(), series.i1Files.size() + 2);
    // Fewer than two arguments: nothing loaded, finished at once.
    QVERIFY(runBatch(b, "load_I1_files new"));
    QCOMPARE(b.i1Images.size(), series.i1Files.size() + 2);
    // A pattern that matches nothing: an empty load, and the run goes on.
    QVERIFY(runBatch(b, QString("load_I0_files_of_pattern new %1/ nothing*.tif").arg(dir.path())));
    QCOMPARE(b.i0Images.size(), 0);
    QVERIFY(logOf(b).contains("Err: load_I0_files_of_pattern new"));

    // Clearing one series leaves the other.
    QVERIFY(runBatch(b, QString("load_I0_files_of_pattern new %1/ I0_*.tif\nclear_I0_files").arg(dir.path())));
    QCOMPARE(b.i0Images.size(), 0);
    QCOMPARE(b.i1Images.size(), series.i1Files.size() + 2);
    QVERIFY(runBatch(b, "clear_I1_files"));
    QCOMPARE(b.i1Images.size(), 0);
}

void TstBatchExec::userLoadDuringRunDoesNotRelease()
{
    // The batch waits for a long I0 load; the user loads I1 meanwhile. The
    // end of the user's load must not release the next statement.
    Body b;
    QStringList many;
    // 150 names, cycled over the eight I0 files, make a load long enough for the user's load to
    // start and end within it.
    for (int i = 0; i < 150; i++)
        many << series.i0Files.at(i % series.i0Files.size());
    int i0AtEcho = -1;
    QObject ctx;
    connect(b.batchDispatcher, &BatchDispatcher::Log, &ctx, [&](const QString &t) {
        if (t.contains("after-load"))
            i0AtEcho = b.i0Images.size();
    });
    bool userLoaded = false;
    // Counts only the end of an I1 load, which only the user's load is.
    connect(&b, &Body::seriesLoadFinished, &ctx, [&](bool i1) { userLoaded = userLoaded || i1; });
    // The text goes into the batch window and the run starts as the window's button starts it. The
    // echo of endMark tells the test that the last statement has run.
    b.batchCtrl->BatchCmds->setPlainText("load_I0_files new " + many.join(' ') + "\n:echo after-load\n:echo "
                                         + endMark);
    b.batchCtrl->execBatchSlot();
    // Waits until the batch's I0 load has filled its selected list, so the user's load starts
    // while the batch is still waiting.
    QTRY_VERIFY(b.ui.SelectI0Files->ui->Selected->count() > 0);
    // Emits the signal the I1 panel sends when a user picks files, here two of the series.
    emit b.ui.SelectI1Files->filesSelected(series.i1Files.mid(0, 2), true);
    QTRY_VERIFY_WITH_TIMEOUT(logOf(b).contains(endMark), 30000);
    // On a loaded machine the user's two images may still be on their way
    // when the batch's load ends: the next statement waited for the batch's
    // own load either way.
    QCOMPARE(i0AtEcho, many.size());
    // The user's load must still end on its own, even though it did not release the batch.
    QTRY_VERIFY_WITH_TIMEOUT(userLoaded, 30000);
}

void TstBatchExec::loadFailuresAreLogged()
{
    Body b;
    const QString missing = dir.filePath("missing.tif");
    // One readable and one missing file: the readable one is kept, and a single "Err:" line gives
    // the count.
    QVERIFY(runBatch(b, QString("load_I1_files new %1 %2").arg(series.i1Files.at(0), missing)));
    QCOMPARE(b.i1Images.size(), 1);
    QVERIFY2(logOf(b).contains(QString("Err: load_I1_files new %1 %2: 1 of 2 image files could not be read")
                                   .arg(series.i1Files.at(0), missing)),
             qPrintable(logOf(b)));
    // A reference scan file that cannot be read.
    const QString noScan = dir.filePath("missing.9809");
    // A missing reference scan logs its own line, naming the file.
    QVERIFY(runBatch(b, "eng_by_ref_i0 " + noScan));
    QVERIFY2(logOf(b).contains(QString("Err: eng_by_ref_i0 %1: cannot read the reference scan file %1").arg(noScan)),
             qPrintable(logOf(b)));
}

void TstBatchExec::loadOfAPipeEnds()
{
    // A named pipe among the image files: the loader waited in open() for a
    // writer for ever, the statement with it, and the window could not be
    // closed. Now the file is refused at once and the run goes on.
    const QString pipe = dir.filePath("pipe.tif");
    QFile::remove(pipe);
    // mkfifo returns 0 on success; the FIFO is readable and writable only by its owner.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Body b;
    // Should the loader wait on the pipe, a writer that comes and goes lets
    // it go (the pipe ends empty), so that the main window can be closed.
    struct LetGo {
        QByteArray path;
        ~LetGo()
        {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 20000) {
                // A non-blocking open for writing fails when nobody has the pipe open for reading,
                // which ends the loop. Otherwise it lets a blocked reader's open() return, and the
                // close makes it read an empty pipe.
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0)
                    break; // nobody reads it
                ::close(fd);
                // Repeats every 5 ms for at most 20 s.
                QThread::msleep(5);
            }
        }
    } letGo{QFile::encodeName(pipe)};
    const QString statement = QString("load_I1_files new %1 %2").arg(series.i1Files.at(0), pipe);
    // The 5 s limit turns a hanging load into a failure with its own message, instead of a wait
    // for ever.
    QVERIFY2(runBatch(b, statement, 5000), "the load of the pipe did not end");
    QCOMPARE(b.i1Images.size(), 1);
    QVERIFY2(logOf(b).contains(QString("Err: %1: 1 of 2 image files could not be read").arg(statement)),
             qPrintable(logOf(b)));
}

void TstBatchExec::referenceScanFileFaults()
{
    // Angles for 3 of the 8 images of the series (the first line is the
    // file's title).
    const QString shortScan = dir.filePath("short-scan.txt");
    QFile f(shortScan);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    // A title line and three angles: the table gets three energies.
    f.write("angles\n14.0\n13.9\n13.8\n");
    f.close();
    Body b;
    const QString load = QString("load_I1_files_of_pattern new %1/ I1_*.tif").arg(dir.path());
    QVERIFY(runBatch(b, "eng_by_ref_i1 " + shortScan + "\n" + load));
    QCOMPARE(b.i1Images.size(), 8);
    const QVector<double> table = b.ui.SelectI1Files->eofSetup->refEnergies;
    QCOMPARE(table.size(), 3);
    // The images beyond the file keep the last energy, and the load says so
    // once, not once per image.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(b.i1Images.at(i)->energy, table.at(std::min(i, 2)));
    // "file 4" counts from 1. The last energy is printed with two decimals.
    const QString shortfall = QString("Err: %1: I1 series: the reference scan file %2 has energies for 3 files "
                                      "only: file 4 of the list and every later file get its last energy, %3 eV")
                                  .arg(load, shortScan, QString::number(table.last(), 'f', 2));
    QCOMPARE(errLines(logOf(b)), QStringList{shortfall});
    // Every load says it again.
    QVERIFY(runBatch(b, load));
    // The second load logs the same single line, so the shortfall is reported on each load.
    QCOMPARE(errLines(logOf(b)), QStringList{shortfall});
    // A load that the file covers says nothing.
    QVERIFY(runBatch(b, QString("load_I1_files new %1 %2 %3").arg(series.i1Files.at(0), series.i1Files.at(1),
                                                                     series.i1Files.at(2))));
    QCOMPARE(errLines(logOf(b)), QStringList());

    // A line that gives no energy: the statement names the file and the
    // line, and the table read before stays.
    const QString badScan = dir.filePath("bad-scan.txt");
    QFile g(badScan);
    QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Text));
    g.write("angles\n14.0\nAngle\n13.8\n");
    g.close();
    QVERIFY(runBatch(b, "eng_by_ref_i1 " + badScan));
    QCOMPARE(errLines(logOf(b)),
             QStringList{QString("Err: eng_by_ref_i1 %1: cannot read the reference scan file %1: line 3: the angle "
                                 "\"Angle\" is not a number")
                             .arg(badScan)});
    // The refused file leaves the three-energy table read before.
    QCOMPARE(b.ui.SelectI1Files->eofSetup->refEnergies, table);
}

void TstBatchExec::loadsThatLeaveNoFile()
{
    // A load whose cut and skip fields leave no file of its list, or whose
    // pattern matches no file, loads nothing: its statement says so with an
    // "Err:" line, and the run goes on.
    Body b;
    const QString files = series.i1Files.mid(0, 2).join(' ');
    // Cutting 1000 of 2 files leaves none. So does cutting the last 40 with a skip of 3. A pattern
    // that matches nothing is the third failure, and set_band_w shows that the run went on.
    QVERIFY(runBatch(b, QString("cut_f_i1 1000\n"
                                "load_I1_files new %1\n"
                                "cut_f_i1 0\n"
                                "cut_l_i1 40\n"
                                "skip_i1 3\n"
                                "load_I1_files new %1\n"
                                "cut_l_i1 1\n"
                                "load_I1_files_of_pattern new %2/ nothing*.tif\n"
                                "set_band_w 3")
                            .arg(files, dir.path())));
    QCOMPARE(errLines(logOf(b)),
             QStringList({QString("Err: load_I1_files new %1: the cut and skip fields leave no file of 2 to load "
                                  "(cut first 1000, cut last 0, skip 1)")
                              .arg(files),
                          QString("Err: load_I1_files new %1: the cut and skip fields leave no file of 2 to load "
                                  "(cut first 0, cut last 40, skip 3)")
                              .arg(files),
                          QString("Err: load_I1_files_of_pattern new %1/ nothing*.tif: no file matches in %1/")
                              .arg(dir.path())}));
    QCOMPARE(b.i1Images.size(), 0);
    QCOMPARE(b.ui.HWidth->text(), QString("3"));

    // A cut that leaves one file: no error.
    QVERIFY(runBatch(b, QString("load_I1_files new %1").arg(files)));
    QCOMPARE(errLines(logOf(b)), QStringList());
    QCOMPARE(b.i1Images.size(), 1);
}

void TstBatchExec::imagesOfAnotherSizeAreLogged()
{
    // An image whose size differs from its series' first image is left out,
    // with an "Err:" line of its own (it was read, so it is not counted as
    // unreadable); a series whose size differs from the other series' joins
    // with a "Warn:" line. No notice: the batch log is where a run reports.
    Body b;
    QStringList withOdd = series.i1Files.mid(0, 3);
    // The odd image goes second, so the first image sets the series size to 20 x 10 and the odd
    // one is measured against it.
    withOdd.insert(1, odd);
    const QString oddLoad = "load_I1_files new " + withOdd.join(' ');
    QVERIFY(runBatch(b, oddLoad + "\nset_band_w 3"));
    QCOMPARE(errLines(logOf(b)),
             QStringList{QString("Err: %1: %2: the image is 8 x 6, not 20 x 10 as the I1 series; it was left out")
                             .arg(oddLoad, odd)});
    // Three of the four files: only the 8 x 6 image is left out.
    QCOMPARE(b.i1Images.size(), 3);
    QCOMPARE(b.ui.HWidth->text(), QString("3"));

    // A 16 x 12 I0 series against the 20 x 10 I1 series is loaded with a warning, not refused.
    const QString otherLoad = "load_I0_files new " + other.i0Files.mid(0, 2).join(' ');
    QVERIFY(runBatch(b, otherLoad));
    QCOMPARE(errLines(logOf(b)), QStringList());
    QVERIFY2(logOf(b).contains(QString("Warn: %1: the I0 images are 16 x 12 but the I1 images are 20 x 10: spectra "
                                       "read 0 where an image has no pixel\n")
                                   .arg(otherLoad)),
             qPrintable(logOf(b)));
    QCOMPARE(b.i0Images.size(), 2);
    // noticecheck::take() returns the notices shown so far; it must be empty, since the batch log
    // is where a run reports.
    QCOMPARE(noticecheck::take(), QStringList());

    // The matching I0 series replaces it without a word.
    QVERIFY(runBatch(b, "load_I0_files new " + series.i0Files.join(' ')));
    QVERIFY2(!logOf(b).contains("Warn:") && !logOf(b).contains("Err:"), qPrintable(logOf(b)));
    QCOMPARE(b.i0Images.size(), series.i0Files.size());
}

void TstBatchExec::regionAndView()
{
    Body b;
    // Before any image: resetting the scale changes nothing.
    const QRectF before = b.ui.dispA->view;
    // With no image loaded, scale_reset leaves the view rectangle as it was.
    QVERIFY(runBatch(b, "scale_reset"));
    QCOMPARE(b.ui.dispA->view, before);

    QVERIFY(runBatch(b, QString("load_I1_files_of_pattern new %1/ I1_*.tif\n"
                                "load_I0_files_of_pattern new %1/ I0_*.tif\n"
                                "select_region 2 3 500 -4\nseek_image 2")
                            .arg(dir.path())));
    // Past the image it is clipped to it.
    QVERIFY(b.ui.dispA->selected);
    QCOMPARE(b.ui.dispA->selection, QRectF(2, 3, 18, -3));
    QCOMPARE(b.ui.SeekBar->value(), 2);
    // An image the series does not have.
    QVERIFY(runBatch(b, "seek_image 8"));
    QCOMPARE(b.ui.SeekBar->value(), 2);
    QCOMPARE(errLines(logOf(b)), QStringList{"Err: seek_image 8: argument 1 (N) is 8, not within 0 to 7"});

    // The region from (1, 1) to (11, 6) becomes the view: 1 1 10 5.
    QVERIFY(runBatch(b, "select_region 1 1 11 6\nzoom_in"));
    QCOMPARE(b.ui.dispA->view, QRectF(1, 1, 10, 5));
    QVERIFY(runBatch(b, "scale_reset"));
    // scale_reset goes back to the whole 20 x 10 image.
    QCOMPARE(b.ui.dispA->view, QRectF(0, 0, 20, 10));

    // The plot window's curves are saved under the given name.
    QVERIFY(runBatch(b, QString("move_position 5 5\nsave_spectra %1/spec").arg(dir.path())));
    QVERIFY2(QFile::exists(dir.filePath("spec-T.dat")), qPrintable(QDir(dir.path()).entryList({"spec*"}).join(' ')));
    QVERIFY(!logOf(b).contains("Err:"));
    QVERIFY(runBatch(b, QString("save_spectra %1/no/such/dir/spec").arg(dir.path())));
    QVERIFY(logOf(b).contains("Err: save_spectra"));

    // Pictures of the view: written, or an "Err:" line with the reason.
    QVERIFY(runBatch(b, QString("save_image %1/view.png").arg(dir.path())));
    QVERIFY(QFile::exists(dir.filePath("view.png")));
    QVERIFY(!logOf(b).contains("Err:"));
    // With a number tag before the suffix.
    QVERIFY(runBatch(b, QString("save_image_w_num %1/view.png 7").arg(dir.path())));
    // The tag goes before the suffix with a hyphen: view.png with tag 7 gives view-7.png.
    QVERIFY(QFile::exists(dir.filePath("view-7.png")));
    QVERIFY(!logOf(b).contains("Err:"));
    QVERIFY(runBatch(b, QString("save_image %1/no/such/dir/view.png").arg(dir.path())));
    QVERIFY2(logOf(b).contains(QString("Err: save_image %1/no/such/dir/view.png: ").arg(dir.path())),
             qPrintable(logOf(b)));
    // Every failure is a line of its own with the prefix: no line of the
    // log begins with a file's name.
    QVERIFY(runBatch(b, QString("save_spectra %1/no/such/dir/spec").arg(dir.path())));
    QCOMPARE(errLines(logOf(b)).size(), 2); // the sample and the reference
    QVERIFY(runBatch(b, QString("save_image %1/no/such/dir/view.png\nsave_data %1/no/such/dir/map.tif")
                            .arg(dir.path())));
    // Each failure message starts with the "Err:" prefix, so no line may begin with the fixture
    // directory's path.
    for (const QString &l : logOf(b).split('\n'))
        QVERIFY2(!l.startsWith(dir.path()), qPrintable(logOf(b)));
}

void TstBatchExec::quitEndsTheRun()
{
    Body b;
    // Body::finishing is emitted when quit ends the program; the spy counts it.
    QSignalSpy finishing(&b, &Body::finishing);
    b.batchCtrl->BatchCmds->setPlainText("set_band_w 3\nquit\nset_band_w 8\n");
    b.batchCtrl->execBatchSlot();
    QTRY_COMPARE(finishing.count(), 1);
    // Gives a statement after quit time to run if it wrongly could; the band width must still be
    // 3.
    QTest::qWait(200);
    QCOMPARE(b.ui.HWidth->text(), QString("3"));
}

void TstBatchExec::headlessRunFromTheCommandLine()
{
    // As a user runs a batch file without a screen: the program loads both
    // series, saves the spectra at a position and quits with status 0.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString bat = out.filePath("run.bat");
    QFile f(bat);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write(QString("set_band_w 1\nset_band_h 1\n"
                    "load_I1_files_of_pattern new %1/ I1_*.tif\n"
                    "load_I0_files_of_pattern new %1/ I0_*.tif\n"
                    "move_position 4 4\n"
                    "save_spectra %2/spec\n"
                    "quit\n"
                    "save_spectra %2/never\n")
                .arg(dir.path(), out.path())
                .toUtf8());
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    // Merges standard error into standard output, so the "batch:" log lines appear in one text for
    // the checks and the failure messages.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // -b names the batch file; the other flags are the ones a headless run passes.
    p.start(KORVELIN_EXE, {"-e", "-b", bat, "-x"});
    QVERIFY(p.waitForStarted());
    QVERIFY2(p.waitForFinished(120000), "the batch run did not end");
    const QString output = QString::fromLocal8Bit(p.readAll());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, qPrintable(output));
    QVERIFY2(QFile::exists(out.filePath("spec-T.dat")), qPrintable(output));
    QVERIFY(!QFile::exists(out.filePath("never-T.dat")));
    // A successful save is logged as "batch: save_spectra : " followed by the name given.
    QVERIFY2(output.contains("batch: save_spectra : " + out.filePath("spec")), qPrintable(output));
    QVERIFY2(!output.contains("batch: Err:"), qPrintable(output));
}

void TstBatchExec::headlessRunOfAnUnreadableBatchFile_data()
{
    // The same unreadable batch file is run under both headless platforms.
    QTest::addColumn<QString>("platform");
    QTest::newRow("offscreen") << "offscreen";
    QTest::newRow("minimal") << "minimal";
}

void TstBatchExec::headlessRunOfAnUnreadableBatchFile()
{
    // Without a screen nobody can load another file: the program says why
    // and ends with a status that is not 0, instead of waiting for ever.
    QFETCH(QString, platform);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString missing = out.filePath("missing.bat");
    // runProgram starts the program with the given environment and waits up to 60 s. ended tells
    // whether it finished in that time.
    const ProgramRun p = runProgram({"-e", "-b", missing, "-x"}, {{"QT_QPA_PLATFORM", platform}}, 60000);
    const QString &output = p.output;
    QVERIFY2(p.ended, qPrintable(output));
    QCOMPARE(p.exitStatus, QProcess::NormalExit);
    // Any status other than 0 passes, as long as the output names the unreadable file.
    QVERIFY2(p.exitCode != 0, qPrintable(output));
    QVERIFY2(output.contains("batch: Err: cannot read the batch file " + missing), qPrintable(output));
}

QTEST_MAIN(TstBatchExec)
#include "tst_batchexec.moc"
