// Batch statements that drive the analysis window, carried out by the main
// window through the real interpreter thread and Body::execCmdSlot: the
// reference rows, the LCF/MLCF, residual-absorption and scale fields, the
// result-map selection, the element rows and their background values.
#include <QtTest>
#include <QAbstractButton>
#include <QCheckBox>
#include <QTemporaryDir>

#include "AElemsConds.h"
#include "Analyzer.h"
#include "BatchRun.h"
#include "Body.h"
#include "ElemCtrl.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "SyntheticSeries.h"
#include "LCFReference.h"
#include "Tavrix.h"
#include "XafsFileSelect.h"
#include "ui_XafsFileSelect.h"

namespace {

// The reference spectra loaded in the tests below. The path prefix comes from a macro, so the
// build must define it. The comment further down calls kFe the Fe foil.
const QString kFe = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe_metal_rt_01_mu.dat");
const QString kFe2O3 = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe2O3_rt_01_mu.dat");

// Turns a check state into "on" or "off", so that checkbox states compare as plain strings in the
// data tables.
QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// A widget of a reference row, found by its object name as the form has it.
template <typename W>
W *rowWidget(Analyzer &a, int row, const char *name)
{
    // QList::at expects row to be a valid index into refs. findChild returns nullptr when no child
    // of type W has that object name. Callers dereference the result at once, so the name must
    // match the form exactly.
    return a.refs.at(row)->findChild<W *>(QLatin1String(name));
}

// The state of one thing of the analysis window, named as in the tables.
QString stateOf(Analyzer &a, const QString &what)
{
    // Maps a key from a data table to the current state of one widget, given as text. A key that
    // matches no branch returns "unknown <key>", so a misspelt key fails the comparison instead of
    // passing silently.
    Ui::Analyzer &u = a.ui;
    const AElemsConds *bg = u.AElemsCds;
    // Counts as "on" only when the analysis window and its view are both visible.
    if (what == "visible") return onOff(a.isVisible() && a.view->isVisible());
    if (what == "MLCF") return onOff(u.MLCF->isChecked());
    if (what == "RAAtEV") return u.RAAtEV->text();
    if (what == "RAFactor") return u.RAFactor->text();
    if (what == "FixedScale") return onOff(u.FixedScale->isChecked());
    // Both scale windows are reported as "min max", using the text of the fields as typed or as
    // the program set it. The untouched form shows "0.0 1.0".
    if (what == "DMutScale") return u.DMutScaleMin->text() + " " + u.DMutScaleMax->text();
    if (what == "RatioScale") return u.RatioScaleMin->text() + " " + u.RatioScaleMax->text();
    if (what == "view.Normalized") return onOff(a.view->Normalized->isChecked());
    if (what == "view.ECorrect") return onOff(a.view->ECorrect->isChecked());
    if (what == "mode") {
        // The radios are tried in the order LCF, RA, Elem. The result is the empty string when
        // none of the three is checked.
        const QString m = u.DoMLCFA->isChecked() ? "LCF" : u.DoRAA->isChecked() ? "RA" : u.DoElemA->isChecked() ? "Elem" : "";
        return m;
    }
    // refSel is the button group's checked id. QButtonGroup::checkedId gives -1 when no button in
    // the group is checked.
    if (what == "imageType") return QString::number(a.selectedImageType());
    if (what == "refSel") return QString::number(a.refSelGroup->checkedId());
    if (what == "AElemNames") return u.AElemNames->text();
    if (what == "SortByANo") return onOff(u.SortByANo->isChecked());
    // Joins the field's text with the stored corTh, printed to 12 significant digits. A test can
    // then see both the six-digit display and the full value kept, e.g. "0.999123 0.99912345".
    if (what == "CorTh") return u.CorTh->text() + " " + QString::number(a.corTh, 'g', 12);
    // The background values live in the AElemsCds child form, not in the main analysis form.
    if (what == "BGVDMut") return bg->BGVDMut->text();
    if (what == "BGVDMutR") return bg->BGVDMutR->text();
    if (what == "BGVDE") return bg->BGVDE->text();
    if (what == "BGVROI") return bg->BGVROI->text();
    if (what == "BGVNROI") return bg->BGVNROI->text();
    return "unknown " + what;
}

// The element rows in display order, one "Name use target show noNeg dE
// ROIs-ROIe thDMut" per row, rows separated by " | ".
QString elemRows(Analyzer &a)
{
    // Rows come out in the order of a.elems, which is the order the window shows them in.
    QStringList rows;
    for (ElemCtrl *e : qAsConst(a.elems)) {
        // Both lambdas dereference findChild directly, so each ElemCtrl must have children with
        // these exact object names and types.
        auto text = [e](const char *n) { return e->findChild<QLineEdit *>(QLatin1String(n))->text(); };
        // Gives "1" or "0" per box. The format below joins four of them into one token, e.g.
        // "1001".
        auto on = [e](const char *n) { return e->findChild<QAbstractButton *>(QLatin1String(n))->isChecked() ? "1" : "0"; };
        // The four digits are Use, MainTarget, Show and NoNeg, in that order. A default Cu row
        // reads "Cu-K 1001 20 7000-7005 0.1".
        rows << QString("%1 %2%3%4%5 %6 %7-%8 %9")
                    .arg(text("Name"), on("Use"), on("MainTarget"), on("Show"), on("NoNeg"), text("PrePostDE"),
                         text("ROIs"), text("ROIe"), text("ThDMut"));
    }
    return rows.join(" | ");
}

// An 8 x 6 series of 60 energies across the Fe K edge, written to dir as
// I0_*.tif and I1_*.tif.
SyntheticSeries::Series smallSeries(const QString &dir)
{
    // Only size and energies are set here; every other option keeps its default. The returned
    // Series has ok and error, which each caller checks before going on.
    SyntheticSeries::Options o;
    o.width = 8;
    o.height = 6;
    o.energies = SyntheticSeries::evenEnergies(7020, 7300, 60);
    // The images go straight into dir, so callers pass dir/s to match the "%1/s/" folder that
    // smallSeriesLoaded reads.
    return SyntheticSeries::write(dir, o);
}

// The statements that load the small series written below dir/s, in
// blocks of 3 x 3 pixels.
QString smallSeriesLoaded(const QString &dir)
{
    // Each load statement takes a folder and a file pattern; dir is put in place of %1 at both
    // points. The "new" argument is passed as it stands.
    return QString("set_band_w 1\nset_band_h 1\n"
                   "load_I0_files_of_pattern new %1/s/ I0_*.tif\n"
                   "load_I1_files_of_pattern new %1/s/ I1_*.tif\n")
        .arg(dir);
}

} // namespace

// Every test builds its own Body, so no window state carries over between data rows or between
// tests.
class TstBatchAnalyzer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void widgetCommands_data();
    void widgetCommands();
    void referenceRows_data();
    void referenceRows();
    void unreadableReferenceIsLogged();
    void runawayBackgroundIsLogged();
    void refusedArguments_data();
    void refusedArguments();
    void elementRows_data();
    void elementRows();
    void unknownElementNamesAreLogged_data();
    void unknownElementNamesAreLogged();
    void elementSelectionShowsTheMap();
    void scaleCommandsApplyTheWindows();
    void selectionCommandsAnnounceTheChange();
    void correlationThresholdRecomputesTheMaps();
    void mapsSavedAfterAScan();
    void nonFiniteFitsAreReported();
    void referenceThatCannotBeNormalisedIsLeftOut();
};

void TstBatchAnalyzer::initTestCase()
{
    // QtTest calls initTestCase before any other slot, so every Body built below is created after
    // this global setup has run.
    initGlobals();
}

void TstBatchAnalyzer::widgetCommands_data()
{
    // Each row runs one or more statements in order, then reads one widget through stateOf. A row
    // with two statements checks that the later one overrides the earlier.
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("state");

    // Only analyzer_show_window makes the window visible. The next row checks that another command
    // on the window leaves it hidden.
    QTest::newRow("analyzer_show_window") << "analyzer_show_window" << "visible" << "on";
    QTest::newRow("nothing shows it otherwise") << "analyzer_set_LCF_mode 1" << "visible" << "off";
    QTest::newRow("analyzer_set_LCF_mode 1") << "analyzer_set_LCF_mode 1" << "MLCF" << "on";
    // Only 1 turns MLCF on; 2 counts as off, just as 0 would.
    QTest::newRow("analyzer_set_LCF_mode 2 is off") << "analyzer_set_LCF_mode 1\nanalyzer_set_LCF_mode 2" << "MLCF"
                                                    << "off";
    // The field shows six significant digits: 7123.456789 shows as "7123.46", and 1234567 switches
    // to exponent form, "1.23457e+06".
    QTest::newRow("analyzer_set_ra_energy six digits") << "analyzer_set_ra_energy 7123.456789" << "RAAtEV"
                                                       << "7123.46";
    QTest::newRow("analyzer_set_ra_energy exponent") << "analyzer_set_ra_energy 1234567" << "RAAtEV"
                                                     << "1.23457e+06";
    QTest::newRow("analyzer_set_ra_factor") << "analyzer_set_ra_factor 0.5" << "RAFactor" << "0.5";
    QTest::newRow("analyzer_set_fixed_scale 1") << "analyzer_set_fixed_scale 1" << "FixedScale" << "on";
    QTest::newRow("analyzer_set_fixed_scale 1 then 0") << "analyzer_set_fixed_scale 1\nanalyzer_set_fixed_scale 0"
                                                       << "FixedScale" << "off";
    // Both windows take the value.
    QTest::newRow("analyzer_set_scale_max dmut") << "analyzer_set_scale_max 2.5" << "DMutScale" << "0.0 2.5";
    QTest::newRow("analyzer_set_scale_max ratio") << "analyzer_set_scale_max 2.5" << "RatioScale" << "0.0 2.5";
    // -0.1234567 rounds to "-0.123457", while the max field keeps its text "1.0" because only the
    // min was set.
    QTest::newRow("analyzer_set_scale_min dmut") << "analyzer_set_scale_min -0.1234567" << "DMutScale"
                                                 << "-0.123457 1.0";
    QTest::newRow("analyzer_set_scale_min ratio") << "analyzer_set_scale_min -0.1234567" << "RatioScale"
                                                  << "-0.123457 1.0";
    // Each of the four alone leaves the other window as it was.
    QTest::newRow("analyzer_set_dMut_scale_max") << "analyzer_set_dMut_scale_max 3" << "RatioScale" << "0.0 1.0";
    // The per-window command writes its own field exactly as formatted, so 3 shows as "3", not
    // "3.0".
    QTest::newRow("analyzer_set_dMut_scale_max own") << "analyzer_set_dMut_scale_max 3" << "DMutScale" << "0.0 3";
    QTest::newRow("analyzer_set_dMut_scale_min") << "analyzer_set_dMut_scale_min 0.25" << "DMutScale" << "0.25 1.0";
    QTest::newRow("analyzer_set_ratio_scale_max") << "analyzer_set_ratio_scale_max 0.8" << "RatioScale" << "0.0 0.8";
    QTest::newRow("analyzer_set_ratio_scale_min") << "analyzer_set_ratio_scale_min 0.2" << "RatioScale" << "0.2 1.0";
    QTest::newRow("analyzer_set_ratio_scale_min other") << "analyzer_set_ratio_scale_min 0.2" << "DMutScale"
                                                        << "0.0 1.0";
    // The two view rows read checkboxes on a.view, not on the main form.
    QTest::newRow("analyzer_view_normalize 0") << "analyzer_view_normalize 0" << "view.Normalized" << "off";
    QTest::newRow("analyzer_view_enerugy_correction 1") << "analyzer_view_enerugy_correction 1" << "view.ECorrect"
                                                        << "on";
    // Mode numbers map to radios as 0 LCF, 1 RA and 2 Elem. The third row starts from Elem, so LCF
    // is seen to be set rather than left at its default.
    QTest::newRow("analyzer_select_analysis_mode 2") << "analyzer_select_analysis_mode 2" << "mode" << "Elem";
    QTest::newRow("analyzer_select_analysis_mode 1") << "analyzer_select_analysis_mode 1" << "mode" << "RA";
    QTest::newRow("analyzer_select_analysis_mode 0") << "analyzer_select_analysis_mode 2\n"
                                                        "analyzer_select_analysis_mode 0"
                                                     << "mode" << "LCF";
    QTest::newRow("analyzer_select_image_type 1") << "analyzer_select_image_type 1" << "imageType" << "1";
    QTest::newRow("analyzer_select_image_type 0") << "analyzer_select_image_type 1\nanalyzer_select_image_type 0"
                                                  << "imageType" << "0";
    // Ids: the four rows 0..3, then dmut, rest and ratio 4, 5 and 6.
    QTest::newRow("analyzer_select_image row") << "analyzer_select_image 2" << "refSel" << "2";
    // Id 5 is the rest map and not a reference row, yet it is still accepted as a selection.
    QTest::newRow("analyzer_select_image rest") << "analyzer_select_image 5" << "refSel" << "5";
    // The quotes make "Cu, Fe" a single argument; the field keeps the text exactly as written.
    QTest::newRow("analyzer_target_elements text") << "analyzer_target_elements \"Cu, Fe\"" << "AElemNames"
                                                   << "Cu, Fe";
    QTest::newRow("analyzer_elems_sort_by_an 0") << "analyzer_elems_sort_by_an 0" << "SortByANo" << "off";
    QTest::newRow("analyzer_elems_sort_by_an 1") << "analyzer_elems_sort_by_an 0\nanalyzer_elems_sort_by_an 1"
                                                 << "SortByANo" << "on";
    // For 0.95 the field and corTh agree. In the next row the field rounds to six digits while
    // corTh keeps all of 0.99912345.
    QTest::newRow("analyzer_elems_set_corr_th") << "analyzer_elems_set_corr_th 0.95" << "CorTh" << "0.95 0.95";
    QTest::newRow("analyzer_elems_set_corr_th six digits") << "analyzer_elems_set_corr_th 0.99912345"
                                                           << "CorTh" << "0.999123 0.99912345";
    // The value is the second argument; the first is not read.
    QTest::newRow("analyzer_elems_bg_dMut") << "analyzer_elems_bg_dMut Fe-K 0.25" << "BGVDMut" << "0.25";
    // Here the unread first argument is a number and the value is shown to six digits: 1.23456789
    // becomes "1.23457".
    QTest::newRow("analyzer_elems_bg_dMutR") << "analyzer_elems_bg_dMutR 7 1.23456789" << "BGVDMutR" << "1.23457";
    QTest::newRow("analyzer_elems_bg_dE") << "analyzer_elems_bg_dE x -3.5" << "BGVDE" << "-3.5";
    // 12345678 needs more than six digits, so the field switches to exponent form, "1.23457e+07".
    QTest::newRow("analyzer_elems_bg_ROI") << "analyzer_elems_bg_ROI - 12345678" << "BGVROI" << "1.23457e+07";
    // A third argument is ignored without an error; only the second, 0.5, is taken.
    QTest::newRow("analyzer_elems_bg_NROI") << "analyzer_elems_bg_NROI - 0.5 9" << "BGVNROI" << "0.5";
}

// batchrun::run returns true even when a statement is refused; refusals show up only as "Err:"
// lines in the log, hence the separate check below.
void TstBatchAnalyzer::widgetCommands()
{
    QFETCH(QString, statements);
    QFETCH(QString, widget);
    QFETCH(QString, state);
    Body b;
    QVERIFY(batchrun::run(b, statements));
    QCOMPARE(stateOf(*b.analyzer, widget), state);
    QVERIFY2(!batchrun::log(b).contains("Err:"), qPrintable(batchrun::log(b)));
}

void TstBatchAnalyzer::referenceRows_data()
{
    // statement holds %1 for the reference file; referenceRows fills it with the Fe2O3 path.
    // deltaE is the text of the field, shift the number kept in the row.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("use");
    QTest::addColumn<QString>("deltaE");
    QTest::addColumn<double>("shift");
    QTest::addColumn<bool>("victoreen");

    // Rows 0 and 1 start in use, rows 2 and 3 not; every row starts with the
    // Victoreen form and an offset of 0.
    QTest::newRow("mode missing: Victoreen") << "analyzer_set_LCF_std 2 1 2.5 %1" << 2 << true << true << "2.5" << 2.5 << true;
    // "Vic" picks the Victoreen form, and the row's name says the mode word is read in any case.
    QTest::newRow("mode vic in any case") << "analyzer_set_LCF_std 1 1 -1.25 %1 Vic" << 1 << true << true << "-1.25"
                                          << -1.25 << true;
    // Mode 0 and the word "line" give straight background lines, so the IsVictreen box ends up
    // cleared; mode 2 keeps Victoreen.
    QTest::newRow("mode 0: straight lines") << "analyzer_set_LCF_std 0 1 0 %1 0" << 0 << true << true << "0" << 0.0 << false;
    QTest::newRow("mode 2: Victoreen") << "analyzer_set_LCF_std 3 1 0 %1 2" << 3 << true << true << "0" << 0.0 << true;
    QTest::newRow("mode text: straight lines") << "analyzer_set_LCF_std 3 1 0 %1 line" << 3 << true << true << "0"
                                               << 0.0 << false;
    // Use 0 leaves the file loaded but the row out of use. The field rounds 1.23456789 to
    // "1.23457", while the shift keeps all its digits.
    QTest::newRow("use 0 switches it off") << "analyzer_set_LCF_std 1 0 1.23456789 %1" << 1 << true << false
                                           << "1.23457" << 1.23456789 << true;
    // Only 1 means in use; 2 switches the row off, as 0 does.
    QTest::newRow("use 2 is off") << "analyzer_set_LCF_std 0 2 0 %1" << 0 << true << false << "0" << 0.0 << true;
}

void TstBatchAnalyzer::referenceRows()
{
    QFETCH(QString, statement);
    QFETCH(int, row);
    QFETCH(bool, loaded);
    QFETCH(bool, use);
    QFETCH(QString, deltaE);
    QFETCH(double, shift);
    QFETCH(bool, victoreen);
    Body b;
    Analyzer &a = *b.analyzer;
    // Only the Fe2O3 file is loaded, into the row the statement names.
    QVERIFY(batchrun::run(b, statement.arg(kFe2O3)));
    LCFReference *r = a.refs.at(row);
    QCOMPARE(r->fileSelect()->loaded, loaded);
    QCOMPARE(r->fileSelect()->ui->Use->isChecked(), use);
    // inUse follows the Use box. isUsed also needs a loaded file, so a row that is unused or has
    // no file takes no part.
    QCOMPARE(r->inUse, use);
    QCOMPARE(r->isUsed(), loaded && use);
    QCOMPARE(rowWidget<QLineEdit>(a, row, "DeltaE")->text(), deltaE);
    // The field shows six digits; the shift keeps the number as written.
    QCOMPARE(r->energyShift, shift);
    // The row keeps the same value in both offset and energyShift.
    QCOMPARE(r->offset, shift);
    QCOMPARE(rowWidget<QCheckBox>(a, row, "IsVictreen")->isChecked(), victoreen);
    if (loaded) {
        // The file is loaded and normalised: edge values shown.
        QVERIFY(r->count() > 100);
        QVERIFY(!rowWidget<QLineEdit>(a, row, "MidE")->text().isEmpty());
    }
    // No other row took the file.
    for (int i = 0; i < a.refs.size(); ++i)
        if (i != row)
            QVERIFY(!a.refs.at(i)->fileSelect()->loaded);
    // The log is printed when this fails, so the refused statement can be read from the test
    // output.
    QVERIFY2(!batchrun::log(b).contains("Err:"), qPrintable(batchrun::log(b)));
}

void TstBatchAnalyzer::unreadableReferenceIsLogged()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Text with no numbers, so the file opens but the reader finds no data points in it.
    const QString junk = dir.filePath("junk.dat");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a spectrum\n");
    f.close();
    Body b;
    Analyzer &a = *b.analyzer;
    // A good file first, then one that cannot be read over it, then a file
    // that does not exist: the row keeps no reference, the log says so, and
    // the run goes on.
    const QString missing = dir.filePath("missing.dat");
    // Row 1 first gets a good file, then the junk file over it. Row 0 is pointed at a file that
    // does not exist. The last statement shows that running goes on after both errors.
    QVERIFY(batchrun::run(b, QString("analyzer_set_LCF_std 1 1 0 %1\n"
                                     "analyzer_set_LCF_std 1 1 0 %2\n"
                                     "analyzer_set_LCF_std 0 1 0 %3\n"
                                     "analyzer_set_LCF_mode 1")
                                 .arg(kFe, junk, missing)));
    // The failed second load leaves row 1 empty even though it held the Fe file just before: not
    // loaded, not used, no points.
    QVERIFY(!a.refs.at(1)->fileSelect()->loaded);
    QVERIFY(!a.refs.at(1)->isUsed());
    QCOMPARE(a.refs.at(1)->count(), 0);
    const QString log = batchrun::log(b);
    // Error lines read "Err: <statement>: cannot read the reference spectrum file <path>:
    // <reason>".
    QVERIFY2(log.contains(QString("Err: analyzer_set_LCF_std 1 1 0 %1: cannot read the reference spectrum file %1: "
                                  "it holds no data points\n")
                              .arg(junk)),
             qPrintable(log));
    // The reason after "cannot read it:" is the system's own message for a missing file, so this
    // exact text depends on the platform's wording.
    QVERIFY2(log.contains(QString("Err: analyzer_set_LCF_std 0 1 0 %1: cannot read the reference spectrum file %1: "
                                  "cannot read it: No such file or directory\n")
                              .arg(missing)),
             qPrintable(log));
    // Exactly two errors: loading the good file logs none.
    QCOMPARE(log.count("Err:"), 2);
    // MLCF being ticked proves the statement after the two errors still ran.
    QVERIFY(a.ui.MLCF->isChecked());
}

void TstBatchAnalyzer::runawayBackgroundIsLogged()
{
    // The Fe foil with the rows' first background form (Victoreen) has lines
    // that cross above the edge: the log warns, and the run goes on; with
    // straight lines it does not.
    // A reference without an edge (a constant mu) is warned of likewise, in
    // either form.
    const QString flat = QStringLiteral(KORVELIN_FIXTURES "/analysis/edge-flat_mu.dat");
    // Row 0 holds the Fe foil in the default Victoreen form. Row 1 holds the same file with
    // straight lines (mode 0). Row 2 holds the flat spectrum with straight lines.
    Body b;
    Analyzer &a = *b.analyzer;
    QVERIFY(batchrun::run(b, QString("analyzer_set_LCF_std 0 1 0 %1\n"
                                     "analyzer_set_LCF_std 1 1 0 %1 0\n"
                                     "analyzer_set_LCF_std 2 1 0 %2 0\n"
                                     "analyzer_set_LCF_mode 1")
                                 .arg(kFe, flat)));
    const QString log = batchrun::log(b);
    QVERIFY2(log.contains(QString("Warn: analyzer_set_LCF_std 0 1 0 %1: %1: The background lines cross near 73")
                              .arg(kFe)),
             qPrintable(log));
    QVERIFY2(log.contains(QString("Warn: analyzer_set_LCF_std 2 1 0 %1 0: %1: The spectrum has no edge: ").arg(flat)),
             qPrintable(log));
    // This sentence ends the no-edge warning of row 2.
    QVERIFY2(log.contains("The row takes no part in the fits.\n"), qPrintable(log));
    QCOMPARE(log.count("Warn:"), 2);
    // Its Use box stays ticked, but a reference without an edge takes no
    // part in the fits.
    QVERIFY(!a.refs.at(2)->isUsed());
    // The Use box and isUsed can differ: the box stays ticked while the edgeless row is left out.
    QVERIFY(a.refs.at(2)->fileSelect()->ui->Use->isChecked());
    QVERIFY2(!log.contains("Err:"), qPrintable(log));
    // A background warning alone does not take a row out of the fits; row 0 stays in use.
    QVERIFY(a.refs.at(0)->isUsed());
    QVERIFY(a.refs.at(1)->backgroundWarning().isEmpty());
    QVERIFY(a.ui.MLCF->isChecked());
}

void TstBatchAnalyzer::refusedArguments_data()
{
    // The analysis window's commands: the last statement's argument is
    // missing, not a number of the kind the command takes, or out of range
    // (a row or a map that does not exist). It logs one "Err:" line naming
    // the argument and changes nothing. "rows" is the element rows and
    // "ref0" the first reference row.
    QTest::addColumn<QString>("statements");
    // what picks the check: "rows" compares elemRows, "ref0" compares row 0 as "loaded|unloaded
    // on|off <DeltaE text>", and any other value goes to stateOf.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("err");

    // This statement creates the Fe-K and Cu-K rows. sorted is their state right after it, which a
    // refused statement must leave unchanged.
    const QString list = "analyzer_target_elements \"Cu, Fe\"\n";
    const QString sorted = "Fe-K 1111 20 7000-7005 0.1 | Cu-K 1001 20 7000-7005 0.1";
    // A row of 1.0 is refused although its value is whole; the ROW argument must be written as a
    // whole number.
    QTest::newRow("analyzer_set_LCF_std row 1.0")
        << "analyzer_set_LCF_std 1.0 0 3 %1" << "ref0" << "unloaded on 0"
        << "analyzer_set_LCF_std 1.0 0 3 %1: argument 1 (ROW) is not a whole number: 1.0";
    // Four reference rows give the range 0 to 3; the refused statement loads no file into any row.
    QTest::newRow("analyzer_set_LCF_std row 99") << "analyzer_set_LCF_std 99 0 3 %1" << "ref0" << "unloaded on 0"
                                                 << "analyzer_set_LCF_std 99 0 3 %1: argument 1 (ROW) is 99, not "
                                                    "within 0 to 3";
    QTest::newRow("analyzer_set_LCF_std row -1") << "analyzer_set_LCF_std -1 0 3 %1" << "ref0" << "unloaded on 0"
                                                 << "analyzer_set_LCF_std -1 0 3 %1: argument 1 (ROW) is -1, not "
                                                    "within 0 to 3";
    QTest::newRow("analyzer_set_LCF_std offset junk") << "analyzer_set_LCF_std 0 1 x %1" << "ref0"
                                                      << "unloaded on 0"
                                                      << "analyzer_set_LCF_std 0 1 x %1: argument 3 (DE) is not a "
                                                         "finite number: x";
    // The row, use and offset arguments are all valid; the missing fourth argument alone refuses
    // the statement.
    QTest::newRow("analyzer_set_LCF_std without a file") << "analyzer_set_LCF_std 0 0 3" << "ref0"
                                                         << "unloaded on 0"
                                                         << "analyzer_set_LCF_std 0 0 3: argument 4 (FILE) is "
                                                            "missing";
    // The first statement sets 7100. The refused second one, with a unit after the number, leaves
    // that value in place.
    QTest::newRow("analyzer_set_ra_energy no number") << "analyzer_set_ra_energy 7100\nanalyzer_set_ra_energy 7.1keV"
                                                      << "RAAtEV" << "7100"
                                                      << "analyzer_set_ra_energy 7.1keV: argument 1 (X) is not a "
                                                         "finite number: 7.1keV";
    QTest::newRow("analyzer_set_ra_factor missing") << "analyzer_set_ra_factor 0.5\nanalyzer_set_ra_factor"
                                                    << "RAFactor" << "0.5"
                                                    << "analyzer_set_ra_factor: argument 1 (X) is missing";
    QTest::newRow("analyzer_set_fixed_scale true") << "analyzer_set_fixed_scale 1\nanalyzer_set_fixed_scale true"
                                                   << "FixedScale" << "on"
                                                   << "analyzer_set_fixed_scale true: argument 1 (FLAG) is not a "
                                                      "whole number: true";
    // 1e999 is outside the range of a double, so it counts as no finite number and the scale stays
    // "0.0 1.0".
    QTest::newRow("analyzer_set_scale_max 1e999") << "analyzer_set_scale_max 1e999" << "DMutScale" << "0.0 1.0"
                                                  << "analyzer_set_scale_max 1e999: argument 1 (X) is not a finite "
                                                     "number: 1e999";
    QTest::newRow("analyzer_select_analysis_mode 3") << "analyzer_select_analysis_mode 1\n"
                                                        "analyzer_select_analysis_mode 3"
                                                     << "mode" << "RA"
                                                     << "analyzer_select_analysis_mode 3: argument 1 (N) is 3, not "
                                                        "within 0 to 2";
    QTest::newRow("analyzer_select_analysis_mode -1") << "analyzer_select_analysis_mode -1" << "mode" << "LCF"
                                                      << "analyzer_select_analysis_mode -1: argument 1 (N) is -1, "
                                                         "not within 0 to 2";
    QTest::newRow("analyzer_select_image_type 2") << "analyzer_select_image_type 1\nanalyzer_select_image_type 2"
                                                  << "imageType" << "1"
                                                  << "analyzer_select_image_type 2: argument 1 (N) is 2, not within "
                                                     "0 to 1";
    // Ids 0 to 6 are valid (see the widget table), so 7 is refused and the earlier selection 3
    // stays.
    QTest::newRow("analyzer_select_image 7") << "analyzer_select_image 3\nanalyzer_select_image 7" << "refSel"
                                             << "3"
                                             << "analyzer_select_image 7: argument 1 (ID) is 7, which selects no "
                                                "map";
    // With nothing selected by a command, refSel shows the starting selection, id 0.
    QTest::newRow("analyzer_select_image missing") << "analyzer_select_image" << "refSel" << "0"
                                                   << "analyzer_select_image: argument 1 (ID) is missing";
    QTest::newRow("analyzer_elems_set_corr_th junk") << "analyzer_elems_set_corr_th 0.5\nanalyzer_elems_set_corr_th high"
                                                     << "CorTh" << "0.5 0.5"
                                                     << "analyzer_elems_set_corr_th high: argument 1 (X) is not a "
                                                        "finite number: high";
    // The one argument counts as the unread first one, so argument 2, the value, is missing and
    // the earlier 2 stays.
    QTest::newRow("analyzer_elems_bg_dE one argument") << "analyzer_elems_bg_dE x 2\nanalyzer_elems_bg_dE 5"
                                                       << "BGVDE" << "2"
                                                       << "analyzer_elems_bg_dE 5: argument 2 (X) is missing";
    // Display modes run from 0 to 8. No element rows exist yet, so rows is the empty string.
    QTest::newRow("analyzer_elems_select_disp_mode 9") << "analyzer_elems_select_disp_mode 9" << "rows" << ""
                                                       << "analyzer_elems_select_disp_mode 9: argument 1 (N) is 9, "
                                                          "not within 0 to 8";
    // Before analyzer_target_elements there are no element rows, so even 0 names none.
    QTest::newRow("element row before any") << "analyzer_elems_set_use 0 0" << "rows" << ""
                                            << "analyzer_elems_set_use 0 0: argument 1 (NAME) names no element "
                                               "row: 0";
    QTest::newRow("element row unknown name") << list + "analyzer_elems_set_use Zz-K 0" << "rows" << sorted
                                              << "analyzer_elems_set_use Zz-K 0: argument 1 (NAME) names no "
                                                 "element row: Zz-K";
    // Row numbers count from 0 over the two shown rows, so 2 is past the end.
    QTest::newRow("element row number out of range") << list + "analyzer_elems_set_use 2 0" << "rows" << sorted
                                                     << "analyzer_elems_set_use 2 0: argument 1 (NAME) names no "
                                                        "element row: 2";
    QTest::newRow("element row flag missing") << list + "analyzer_elems_set_use Cu-K" << "rows" << sorted
                                              << "analyzer_elems_set_use Cu-K: argument 2 (FLAG) is missing";
    QTest::newRow("thdmut unknown name") << list + "analyzer_elems_thdmut Mn-K 0.5" << "rows" << sorted
                                         << "analyzer_elems_thdmut Mn-K 0.5: argument 1 (NAME) names no element "
                                            "row: Mn-K";
    // analyzer_elems_roi is refused with 1 even though row 1 exists, while analyzer_elems_set_use
    // accepts row numbers. This command reads its first argument only as a name.
    QTest::newRow("roi by number") << list + "analyzer_elems_roi 1 8950 9100" << "rows" << sorted
                                   << "analyzer_elems_roi 1 8950 9100: argument 1 (NAME) names no element row: 1";
    QTest::newRow("roi end junk") << list + "analyzer_elems_roi Cu-K 8950 end" << "rows" << sorted
                                  << "analyzer_elems_roi Cu-K 8950 end: argument 3 (END) is not a finite number: "
                                     "end";
    QTest::newRow("select_show out of range") << list + "analyzer_elems_select_show 7" << "rows" << sorted
                                              << "analyzer_elems_select_show 7: argument 1 (NAME) names no element "
                                                 "row: 7";
    QTest::newRow("select_target missing") << list + "analyzer_elems_select_target" << "rows" << sorted
                                           << "analyzer_elems_select_target: argument 1 (NAME) is missing";
}

void TstBatchAnalyzer::refusedArguments()
{
    QFETCH(QString, statements);
    QFETCH(QString, what);
    QFETCH(QString, state);
    QFETCH(QString, err);
    Body b;
    Analyzer &a = *b.analyzer;
    // arg is applied to every row; rows without %1 come out unchanged apart from Qt's warning
    // about a missing placeholder.
    QVERIFY(batchrun::run(b, statements.arg(kFe2O3)));
    if (what == "rows") {
        QCOMPARE(elemRows(a), state);
    } else if (what == "ref0") {
        LCFReference *r = a.refs.at(0);
        QCOMPARE(QString("%1 %2 %3").arg(r->fileSelect()->loaded ? "loaded" : "unloaded", onOff(r->inUse),
                                          rowWidget<QLineEdit>(a, 0, "DeltaE")->text()),
                 state);
        // Besides row 0's state, no reference row may have taken the file.
        for (LCFReference *other : qAsConst(a.refs))
            QVERIFY(!other->fileSelect()->loaded);
    } else {
        QCOMPARE(stateOf(a, what), state);
    }
    // errLines must equal this single line exactly, so any other error, or an error from the
    // set-up statements, fails the row. The expected text gets the same path substituted.
    QCOMPARE(batchrun::errLines(batchrun::log(b)), QStringList{"Err: " + err.arg(kFe2O3)});
}

void TstBatchAnalyzer::elementRows_data()
{
    // Each row runs its statements on a fresh Body and compares elemRows as a whole.
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("rows");

    // Each row: name, the Use Target Show NoNeg boxes, dE, ROI and dmut
    // threshold. New rows have the form's values; the first row is target
    // and shown.
    const QString list = "analyzer_target_elements \"Cu, Fe\"\n";
    // dE 20, ROI 7000-7005 and dmut threshold 0.1 are the values a new row takes from the form.
    const QString tail = " 20 7000-7005 0.1";
    // The first row gets Target and Show on as well (1111); later rows have only Use and NoNeg on
    // (1001).
    const QString fe = "Fe-K 1111" + tail, cu = "Cu-K 1001" + tail;
    const QString sorted = fe + " | " + cu;
    // Sorted by atomic number, Fe (26) comes before Cu (29) whatever order they were typed in.
    QTest::newRow("list sorted by atomic number") << list << sorted;
    // With sorting off the typed order stays, and Cu-K, typed first, is the row that gets Target
    // and Show.
    QTest::newRow("list as typed") << "analyzer_elems_sort_by_an 0\n" + list
                                   << "Cu-K 1111" + tail + " | Fe-K 1001" + tail;
    // Without a row name the dE goes to every row, shown rounded to six digits.
    QTest::newRow("analyzer_elems_set_deVs every row")
        << list + "analyzer_elems_set_deVs 12.3456789"
        << "Fe-K 1111 12.3457 7000-7005 0.1 | Cu-K 1001 12.3457 7000-7005 0.1";
    QTest::newRow("analyzer_elems_set_use by name") << list + "analyzer_elems_set_use Cu-K 0"
                                                    << fe + " | Cu-K 0001" + tail;
    // Row numbers index the displayed order from 0, so 1 is Cu-K here, the same as naming it.
    QTest::newRow("analyzer_elems_set_use by number") << list + "analyzer_elems_set_use 1 0"
                                                      << fe + " | Cu-K 0001" + tail;
    QTest::newRow("analyzer_elems_set_use 2 is off") << list + "analyzer_elems_set_use Fe-K 2"
                                                     << "Fe-K 0111" + tail + " | " + cu;
    // The start shows six digits, 8950.12, and the end is kept as "9100".
    QTest::newRow("analyzer_elems_roi") << list + "analyzer_elems_roi Cu-K 8950.123456 9100"
                                        << fe + " | Cu-K 1001 20 8950.12-9100 0.1";
    QTest::newRow("analyzer_elems_thdmut") << list + "analyzer_elems_thdmut Fe-K 0.0123456789"
                                           << "Fe-K 1111 20 7000-7005 0.0123457 | " + cu;
    QTest::newRow("analyzer_elems_no_neg off") << list + "analyzer_elems_no_neg Cu-K 0"
                                               << fe + " | Cu-K 1000" + tail;
    QTest::newRow("analyzer_elems_no_neg on again") << list + "analyzer_elems_no_neg Cu-K 0\nanalyzer_elems_no_neg Cu-K 1"
                                                    << sorted;
    // Target is held by one row: selecting Cu-K clears it on Fe-K (1011) and sets it on Cu-K
    // (1101), while Show stays on Fe-K.
    QTest::newRow("analyzer_elems_select_target by name") << list + "analyzer_elems_select_target Cu-K"
                                                          << "Fe-K 1011" + tail + " | Cu-K 1101" + tail;
    // Show moves the same way: Fe-K keeps Target but loses Show (1101), and Cu-K gains Show
    // (1011).
    QTest::newRow("analyzer_elems_select_show by number") << list + "analyzer_elems_select_show 1"
                                                          << "Fe-K 1101" + tail + " | Cu-K 1011" + tail;
}

void TstBatchAnalyzer::elementRows()
{
    QFETCH(QString, statements);
    QFETCH(QString, rows);
    Body b;
    QVERIFY(batchrun::run(b, statements));
    // The refused-argument table checks the opposite case, where these statements leave the rows
    // unchanged.
    QCOMPARE(elemRows(*b.analyzer), rows);
    QVERIFY2(!batchrun::log(b).contains("Err:"), qPrintable(batchrun::log(b)));
}

void TstBatchAnalyzer::unknownElementNamesAreLogged_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("rowNames");

    // An unknown symbol is dropped. An unknown edge name still makes a row, read as the K edge but
    // keeping its typed name.
    QTest::newRow("no such element, no such edge")
        << "Xx Fe-LXX"
        << QStringList{"Xx: no such element, left out", "Fe-LXX: no edge named LXX, read as the K edge"} << "Fe-LXX";
    // Comma and space both separate items. A lower-case symbol and an item with no symbol are each
    // dropped with a warning.
    QTest::newRow("lower-case symbol, item without symbol")
        << "fe, -K Cu-L3"
        << QStringList{"fe: no such element, left out", "-K: no such element, left out"} << "Cu-L3";
    QTest::newRow("empty edge name") << "Fe-" << QStringList{"Fe-: no edge named, read as the K edge"} << "Fe-";
    // Edge names are matched in any case and kept as typed. A bare symbol becomes "Fe-K". Rows
    // sort by atomic number: Mn, Fe, Ni, Cu.
    QTest::newRow("all known") << "Fe Cu-LIII Mn-l2 Ni-k" << QStringList{} << "Mn-l2 Fe-K Ni-k Cu-LIII";
}

void TstBatchAnalyzer::unknownElementNamesAreLogged()
{
    QFETCH(QString, list);
    QFETCH(QStringList, warnings);
    QFETCH(QString, rowNames);
    Body b;
    // The list is quoted so that its spaces keep it one argument.
    const QString statement = QString("analyzer_target_elements \"%1\"").arg(list);
    QVERIFY(batchrun::run(b, statement));
    const QString log = batchrun::log(b);
    QStringList warns;
    // Warnings are collected in log order, so both their text and their order must match the
    // table.
    for (const QString &l : log.split('\n'))
        if (l.startsWith("Warn:"))
            warns << l;
    QStringList expected;
    for (const QString &w : warnings)
        expected << QString("Warn: %1: %2").arg(statement, w);
    QCOMPARE(warns, expected);
    QVERIFY2(!log.contains("Err:"), qPrintable(log));
    // The rows are those the list names, as before.
    QStringList names;
    // The rows' Name fields show which items became rows, and in which order.
    for (ElemCtrl *e : qAsConst(b.analyzer->elems))
        names << e->findChild<QLineEdit *>("Name")->text();
    QCOMPARE(names.join(' '), rowNames);
}

void TstBatchAnalyzer::elementSelectionShowsTheMap()
{
    // Selecting a row or a display radio shows the selected map in the
    // main window's result view at once.
    Body b;
    Analyzer &a = *b.analyzer;
    // Element mode, two rows, a main-window image choice, then Cu-K as the shown row. Cu-K is row
    // 1 after the sort by atomic number.
    QVERIFY(batchrun::run(b, "analyzer_select_analysis_mode 2\nanalyzer_target_elements Fe,Cu\n"
                             "select_disp_image 3\nanalyzer_elems_select_show Cu-K"));
    // The main view must be in result mode and point at the very map the analysis window selects;
    // the pointers are compared by address.
    QVERIFY(b.ui.dispA->resultMode);
    QVERIFY(a.selectedResult());
    QCOMPARE(b.ui.dispA->result, a.selectedResult());
    // With the starting display mode the shown row's dmut map is the one selected.
    QCOMPARE(a.selectedResult(), &a.elems.at(1)->dmutMap);
    // Display mode 1 switches the shown map to the row's ratio map and checks the ShowElemsDMutN
    // radio.
    QVERIFY(batchrun::run(b, "analyzer_elems_select_target Cu-K\nanalyzer_elems_select_disp_mode 1"));
    QCOMPARE(b.ui.dispA->result, &a.elems.at(1)->ratioMap);
    QVERIFY(a.ui.ShowElemsDMutN->isChecked());
    // Number 9 is no display radio: the selection stays.
    QVERIFY(batchrun::run(b, "analyzer_elems_select_disp_mode 9"));
    // The refused mode leaves both the radio and the shown map as they were.
    QVERIFY(a.ui.ShowElemsDMutN->isChecked());
    QVERIFY(batchrun::run(b, "analyzer_elems_select_disp_mode 2"));
    // Mode 2 shows elemsCorMap, a single map of the window rather than a per-row one.
    QCOMPARE(b.ui.dispA->result, &a.elemsCorMap);
}

void TstBatchAnalyzer::scaleCommandsApplyTheWindows()
{
    // "analyzer_set_scale_max" sets the dmut window and applies it, then the
    // ratio window and applies it again: the maps of both kinds get the
    // value, and the selection is announced twice.
    Body b;
    // One element row is made first so that elems.at(0) exists. The spy starts after that, so
    // making the row is not counted.
    Analyzer &a = *b.analyzer;
    QVERIFY(batchrun::run(b, "analyzer_target_elements Fe"));
    QSignalSpy spy(&a, &Analyzer::changedSelection);
    QVERIFY(batchrun::run(b, "analyzer_set_scale_max 2.5"));
    QCOMPARE(spy.count(), 2);
    // maps.at(0) and maps.at(1) of a reference row take the dmut and the ratio window in turn; the
    // min checks below tell them apart.
    QCOMPARE(a.refs.at(0)->maps.at(0)->fixedMax, 2.5);
    QCOMPARE(a.refs.at(0)->maps.at(1)->fixedMax, 2.5);
    QCOMPARE(a.raDMutMap.fixedMax, 2.5);
    QCOMPARE(a.raRatioMap.fixedMax, 2.5);
    QCOMPARE(a.elems.at(0)->dmutMap.fixedMax, 2.5);
    // Setting only the max leaves the rest map's min at 0.0.
    QCOMPARE(a.raRestMap.fixedMin, 0.0);
    spy.clear();
    // Two statements, each setting and applying one window, so two announcements.
    QVERIFY(batchrun::run(b, "analyzer_set_ratio_scale_min 0.25\nanalyzer_set_dMut_scale_min -1"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(a.refs.at(0)->maps.at(1)->fixedMin, 0.25);
    QCOMPARE(a.refs.at(0)->maps.at(0)->fixedMin, -1.0);
    // The element row's nroi map follows the dmut window's min.
    QCOMPARE(a.elems.at(0)->nroiMap.fixedMin, -1.0);
    // Fixed scale for every map, once per change of the box.
    spy.clear();
    // The second, identical statement finds the box already ticked and announces nothing more.
    QVERIFY(batchrun::run(b, "analyzer_set_fixed_scale 1\nanalyzer_set_fixed_scale 1"));
    QCOMPARE(spy.count(), 1);
    QVERIFY(a.raRatioMap.fixedScale);
    QVERIFY(a.elems.at(0)->deMap.fixedScale);
}

void TstBatchAnalyzer::selectionCommandsAnnounceTheChange()
{
    // The main window shows what the analysis window selects: every command
    // that may change the selection announces it once; an id that selects
    // nothing is refused and announces nothing.
    struct Case
    {
        // announced is the exact number of changedSelection signals the statement must cause on a
        // fresh Body.
        const char *statement;
        int announced;
    };
    // Each case runs on its own Body, so every statement starts from the starting selection: image
    // 0, type 0.
    const Case cases[] = {
        {"analyzer_select_image 1", 1},
        {"analyzer_select_image 40", 0}, // refused: no such map
        {"analyzer_select_image_type 1", 1},
        {"analyzer_select_image_type 0", 0}, // already type 0: no change
        {"analyzer_select_image_type 5", 0},
    };
    // QVERIFY2 names the statement that failed, since a loop gives no data tag.
    for (const Case &k : cases) {
        Body b;
        QSignalSpy spy(b.analyzer, &Analyzer::changedSelection);
        QVERIFY(batchrun::run(b, k.statement));
        QVERIFY2(spy.count() == k.announced, k.statement);
    }
    // The map the saving commands take follows the selected row.
    Body b;
    // Row 0 is shown at the start. Selecting row 2 moves it to 2. Id 4 is the dmut map, not a
    // reference row, so it falls back to 0.
    QCOMPARE(b.firstShownReference(), 0);
    QVERIFY(batchrun::run(b, "analyzer_select_image 2"));
    QCOMPARE(b.firstShownReference(), 2);
    QVERIFY(batchrun::run(b, "analyzer_select_image 4"));
    QCOMPARE(b.firstShownReference(), 0);
}

void TstBatchAnalyzer::correlationThresholdRecomputesTheMaps()
{
    Body b;
    Analyzer &a = *b.analyzer;
    // Placing "x" first proves the "100.00" below was written by this command, not left from
    // before.
    a.ui.ElemsProgress->setText("x");
    QSignalSpy spy(&a, &Analyzer::changedSelection);
    QVERIFY(batchrun::run(b, "analyzer_elems_set_corr_th 0.5"));
    QCOMPARE(a.corTh, 0.5);
    // The maps were computed again over the last scanned area: the progress
    // ends at 100 and the selection is announced.
    QCOMPARE(a.ui.ElemsProgress->text(), QString("100.00"));
    // The recomputation announces the selection once.
    QCOMPARE(spy.count(), 1);
}

void TstBatchAnalyzer::mapsSavedAfterAScan()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Written under dir/s to match the "%1/s/" folder that smallSeriesLoaded reads.
    const SyntheticSeries::Series series = smallSeries(dir.filePath("s"));
    QVERIFY2(series.ok, qPrintable(series.error));
    Body b;
    const QString d = dir.path();
    // Before any scan no map has an image: nothing is written, and the log
    // says so.
    QVERIFY(batchrun::run(b, QString("save_all_images %1/all.png").arg(d)));
    // Only the start of the error is matched; the reason after it is not fixed by the test.
    QVERIFY2(batchrun::log(b).contains(QString("Err: save_all_images %1/all.png: ").arg(d)), qPrintable(batchrun::log(b)));
    // .arg binds to the second QString before the + joins them, so %1, %2 and %3 there are d, kFe
    // and kFe2O3. smallSeriesLoaded has already put d into its own text.
    QVERIFY(batchrun::run(b, smallSeriesLoaded(d) + QString("analyzer_set_LCF_std 0 1 0 %2\nanalyzer_set_LCF_std 1 1 0 %3\n"
                                                            "analyzer_exec_LCF\n"
                                                            "analyzer_select_image 1\n"
                                                            "save_data_as_tiff %1/map\n"
                                                            "save_all_images %1/all.png")
                                                        .arg(d, kFe, kFe2O3)));
    // The whole run, from loading to both saves, must log no error.
    QVERIFY2(!batchrun::log(b).contains("Err:"), qPrintable(batchrun::log(b)));
    // The map is numbered by the reference row shown: row 1.
    QVERIFY(QFile::exists(dir.filePath("map-1.tif")));
    // The TIFF name is the given base, a dash and the shown row; only that row's map is written.
    QVERIFY(!QFile::exists(dir.filePath("map-0.tif")));
    // Every map of the two used rows as a picture, row then kind.
    for (const char *name : {"all-0-0.png", "all-1-0.png", "all-0-1.png", "all-1-1.png"})
        QVERIFY2(QFile::exists(dir.filePath(name)), name);
    // Row 2 has no reference, so it gives no images.
    QVERIFY(!QFile::exists(dir.filePath("all-2-0.png")));
    // With a residual-absorption radio shown in LCF mode no map is selected.
    QVERIFY(batchrun::run(b, QString("analyzer_select_image 4\nsave_data_as_tiff %1/none").arg(d)));
    // The refused save writes no file and logs an error under the statement's name.
    QVERIFY(!QFile::exists(dir.filePath("none-0.tif")));
    QVERIFY2(batchrun::log(b).contains(QString("Err: save_data_as_tiff %1/none: ").arg(d)), qPrintable(batchrun::log(b)));
}

void TstBatchAnalyzer::nonFiniteFitsAreReported()
{
    // Fits that give no number made NaN maps without a word. The maps keep
    // what the fits give; the scan says in how many blocks. The same
    // reference in two rows leaves the fit no unique answer.
    QTemporaryDir dir;
    // The same 8 × 6 series as above, loaded in blocks of 3 × 3.
    QVERIFY(dir.isValid());
    const SyntheticSeries::Series series = smallSeries(dir.filePath("s"));
    QVERIFY2(series.ok, qPrintable(series.error));
    Body b;
    const QString d = dir.path();
    // The same Fe file in rows 0 and 1, both with straight lines, gives the fit two equal
    // references.
    QVERIFY(batchrun::run(b, smallSeriesLoaded(d) + QString("analyzer_set_LCF_std 0 1 0 %1 0\n"
                                                            "analyzer_set_LCF_std 1 1 0 %1 0\n"
                                                            "analyzer_exec_LCF")
                                                        .arg(kFe)));
    const QString log = batchrun::log(b);
    // 6 fits the block layout: 8 pixels wide in blocks of 3 gives 3 blocks a row, and 6 high gives
    // 2 rows, 3 × 2 = 6.
    QVERIFY2(log.contains("Err: analyzer_exec_LCF: 6 blocks gave values that are no finite number\n"), qPrintable(log));
    QCOMPARE(log.count("Err:"), 1);
    // The Body keeps the count of the last scan, matching the logged number.
    QCOMPARE(b.scanNonFiniteBlocks, 6);
    // The map keeps the NaN the fit gave at (1, 1), the centre of the first block.
    QVERIFY(!std::isfinite(b.analyzer->refs.at(0)->maps.at(0)->valueAt(1, 1)));

    // A good reference: no such line.
    QVERIFY(batchrun::run(b, QString("analyzer_set_LCF_std 1 0 0 %1\nanalyzer_exec_LCF").arg(kFe)));
    // With row 1 switched off one reference is left, and the new scan sets the count back to 0.
    QVERIFY2(!batchrun::log(b).contains("Err:"), qPrintable(batchrun::log(b)));
    QCOMPARE(b.scanNonFiniteBlocks, 0);
}

void TstBatchAnalyzer::referenceThatCannotBeNormalisedIsLeftOut()
{
    // A reference that loads but cannot be normalised (a constant mu has no
    // edge jump) made every block's values no number. It takes no part:
    // alone it leaves nothing to fit, and the scan is refused with the
    // reason; beside a good reference the scan fits that one.
    QTemporaryDir dir;
    // The flat file is written here rather than taken from the fixtures, with mu held at 0.5.
    QVERIFY(dir.isValid());
    const SyntheticSeries::Series series = smallSeries(dir.filePath("s"));
    QVERIFY2(series.ok, qPrintable(series.error));
    const QString flat = dir.filePath("flat.dat");
    QFile f(flat);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 51 lines, from 6900 to 7400 in steps of 10, all with the same mu, so there is no edge jump
    // to normalise by.
    for (int e = 6900; e <= 7400; e += 10)
        f.write(QByteArray::number(e) + " 0.5\n");
    f.close();
    Body b;
    const QString d = dir.path();
    // Row 0 gets the flat file in use; row 1 gets the Fe file switched off. No row is usable, so
    // the scan is refused.
    QVERIFY(batchrun::run(b, smallSeriesLoaded(d) + QString("analyzer_set_LCF_std 0 1 0 %1\n"
                                                            "analyzer_set_LCF_std 1 0 0 %2\n"
                                                            "analyzer_exec_LCF")
                                                        .arg(flat, kFe)));
    const QString log = batchrun::log(b);
    QVERIFY2(log.contains(QString("Warn: analyzer_set_LCF_std 0 1 0 %1: %1: The spectrum has no edge: ").arg(flat)),
             qPrintable(log));
    QVERIFY2(log.contains("The row takes no part in the fits.\n"), qPrintable(log));
    QVERIFY2(log.contains("Err: analyzer_exec_LCF: no reference row is in use (a reference that cannot be "
                          "normalised takes no part in the fits)\n"),
             qPrintable(log));
    // The warning does not count; the refused scan is the only error.
    QCOMPARE(log.count("Err:"), 1);

    // Switching row 1 on gives one usable reference, and this time the scan runs.
    QVERIFY(batchrun::run(b, QString("analyzer_set_LCF_std 1 1 0 %1\nanalyzer_exec_LCF").arg(kFe)));
    QVERIFY2(!batchrun::log(b).contains("Err:"), qPrintable(batchrun::log(b)));
    QCOMPARE(b.scanNonFiniteBlocks, 0);
    // The left-out row's map holds exactly 0 at (1, 1), not NaN.
    QCOMPARE(b.analyzer->refs.at(0)->maps.at(0)->valueAt(1, 1), 0.0);
    // The Fe row's value there is finite and not zero, so that row was really fitted.
    QVERIFY(std::isfinite(b.analyzer->refs.at(1)->maps.at(0)->valueAt(1, 1)));
    QVERIFY(b.analyzer->refs.at(1)->maps.at(0)->valueAt(1, 1) != 0);
}

// QTEST_MAIN makes the application object these widget tests need; the iterator test above makes
// do with QTEST_APPLESS_MAIN.
QTEST_MAIN(TstBatchAnalyzer)
#include "tst_batchanalyzer.moc"
