// The "Show Proc" box and "de Glitch" of the main window against new scans
// and changes of the selected map: a map shows its deglitched values only
// while they were made from its values as they are, the box always reads
// what the selected map shows, and every save of a map scanned anew (TIFF
// with its bar, text, the picture of the display with its bar) and the
// cursor value are those of the same scan without the steps before it.
#include <QtTest>
#include <QCheckBox>
#include <QHash>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QToolBox>

#include "BatchRun.h"
#include "Body.h"
#include "InitGlobals.h"
#include "PanelCheck.h"
#include "SyntheticSeries.h"
#include "TiffReadBack.h"

namespace {

const QString kFe = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe_metal_rt_01_mu.dat");
const QString kFe2O3 = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe2O3_rt_01_mu.dat");

// What a route leaves behind: the saved files by their names (in dir), and
// the value the cursor reads.
struct Outputs
{
    QString dir;
    QHash<QString, QByteArray> files;
    QString value;
};

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 16-bit TIFF whose values are all alike: what a map of zeros, or a flat
// one, saves.
bool uniformTiff(const QString &path)
{
    const IndependentRead r = readIndependently(path);
    return r.ok && r.values.count(r.values.value(0)) == r.values.size();
}

// A click on the box's indicator, where a user clicks it: the box has no
// text, and its middle may lie beside the part that takes clicks.
void clickBox(QCheckBox *box)
{
    QStyleOptionButton o;
    o.initFrom(box);
    const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, r.center());
}

} // namespace

class TstShowProc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void savesOfAMapScannedAnew_data();
    void savesOfAMapScannedAnew();

private:
    // Runs the steps of a route on b (see the table), each "action=on" or
    // "action=off" with the state the Show Proc box must read after it;
    // what differs goes into wrong.
    void runSteps(Body &b, const QString &kind, const QStringList &steps, QStringList &wrong);
    // A shown main window with the series loaded and the analysis window set
    // up for kind.
    bool prepare(Body &b, const QString &kind);
    // Saves the selected map as TIFF and as text, the display's picture, and
    // reads the cursor value over a place of the map.
    Outputs save(Body &b, const QString &to);

    QTemporaryDir dir;
    SyntheticSeries::Series series;
    // The outputs of the scans alone, by kind and steps.
    QHash<QString, Outputs> aloneOutputs;
    int saves = 0;
};

void TstShowProc::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    // Energies from well below to well above the edge; the edge shifts
    // across the image and grows down it, so no map is flat.
    SyntheticSeries::Options o;
    o.width = 16;
    o.height = 12;
    o.energies = SyntheticSeries::evenEnergies(7020, 7300, 29);
    series = SyntheticSeries::write(dir.filePath("series"), o);
    QVERIFY2(series.ok, qPrintable(series.error));
}

bool TstShowProc::prepare(Body &b, const QString &kind)
{
    if (!PanelCheck::showWhole(&b, QSize(937, 944)))
        return false;
    // The processed view is on the toolbox's DeGlitch page.
    b.ui.ToolBox->setCurrentWidget(b.ui.page_3);
    QString setup = QString("load_I0_files_of_pattern new %1/ I0_*.tif\n"
                            "load_I1_files_of_pattern new %1/ I1_*.tif\n"
                            "select_disp_image 3\n")
                        .arg(dir.filePath("series"));
    if (kind == "ra") {
        setup += "analyzer_select_analysis_mode 1\n";
    } else {
        setup += QString("analyzer_select_analysis_mode 0\n"
                         "analyzer_set_LCF_std 0 1 0 %1 0\n"
                         "analyzer_set_LCF_std 1 1 0 %2 0\n"
                         "analyzer_select_image 0\n")
                     .arg(kFe, kFe2O3);
    }
    return batchrun::run(b, setup) && batchrun::errLines(batchrun::log(b)).isEmpty()
           && b.i1Images.size() == series.energies.size();
}

void TstShowProc::runSteps(Body &b, const QString &kind, const QStringList &steps, QStringList &wrong)
{
    const bool ra = kind == "ra";
    for (const QString &step : steps) {
        const QString action = step.section('=', 0, 0);
        const bool ticked = step.section('=', 1) == "on";
        if (action == "deglitch") {
            QTest::mouseClick(b.ui.DeGlitch, Qt::LeftButton);
        } else if (action == "box") {
            clickBox(b.ui.ShowProcImg);
        } else {
            // A scan, or another map selected, by batch statements. The new
            // scan differs from the first: in energy, or in block size.
            QString statements;
            if (action == "scan")
                statements = ra ? "set_band_w 1\nset_band_h 1\nanalyzer_set_ra_energy 7150\nanalyzer_exec_ra"
                                : "set_band_w 1\nset_band_h 1\nanalyzer_exec_LCF";
            else if (action == "rescan")
                statements = ra ? "set_band_w 0\nset_band_h 0\nanalyzer_set_ra_energy 7250\nanalyzer_exec_ra"
                                : "set_band_w 0\nset_band_h 0\nanalyzer_exec_LCF";
            else if (action.startsWith("select "))
                statements = QString(ra ? "analyzer_select_image %1" : "analyzer_select_image_type %1")
                                 .arg(action.section(' ', 1));
            QVERIFY2(!statements.isEmpty(), qPrintable("no such step: " + step));
            QVERIFY2(batchrun::run(b, statements), qPrintable("the statements of " + action + " did not end"));
            const QStringList errs = batchrun::errLines(batchrun::log(b));
            QVERIFY2(errs.isEmpty(), qPrintable(errs.join('\n')));
        }
        if (b.ui.ShowProcImg->isChecked() != ticked)
            wrong << QString("after \"%1\" the Show Proc box reads %2, not %3")
                         .arg(action, b.ui.ShowProcImg->isChecked() ? "on" : "off", ticked ? "on" : "off");
    }
}

Outputs TstShowProc::save(Body &b, const QString &to)
{
    Outputs out;
    out.dir = to;
    QDir().mkpath(to);
    const bool ran = batchrun::run(b, QString("saveDataCfg_save_as_tiff\n"
                                              "save_data %1/map\n"
                                              "saveDataCfg_save_as_text\n"
                                              "save_data %1/map\n"
                                              "save_image %1/view.png\n"
                                              "move_position 9 5\n")
                                          .arg(to));
    if (!ran || !batchrun::errLines(batchrun::log(b)).isEmpty()) {
        out.value = "the saves failed: " + batchrun::log(b);
        return out;
    }
    for (const QString &name : QDir(to).entryList(QDir::Files))
        out.files.insert(name, bytesOf(to + "/" + name));
    out.value = b.ui.Value->text();
    return out;
}

void TstShowProc::savesOfAMapScannedAnew_data()
{
    // kind: "ra" (residual-absorption maps: 4 the dmut map, 5 the rest map)
    // or "lcf" (the first reference row's maps: image type 1 the fraction,
    // 0 the amount). steps: what the user does, each with the state the box
    // reads after it; the route ends with a new scan. alone: the same new
    // scan in a window of its own, without those steps.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("alone");

    const QStringList raAlone{"rescan=off", "select 4=off"};
    const QStringList lcfAlone{"select 1=off", "rescan=off"};

    // "de Glitch" shows the deglitched values and ticks the box; a new scan
    // makes them stale: the map shows its new values.
    QTest::newRow("residual map: de Glitch, new scan")
        << "ra" << QStringList{"scan=off", "select 4=off", "deglitch=on", "rescan=off"} << raAlone;
    QTest::newRow("LCF fraction: de Glitch, new scan")
        << "lcf" << QStringList{"select 1=off", "scan=off", "deglitch=on", "rescan=off"} << lcfAlone;

    // The box on a map without deglitched values shows none: it stays off,
    // on this map and on the one selected after.
    QTest::newRow("residual map: box ticked, unticked on the rest map")
        << "ra"
        << QStringList{"scan=off", "select 4=off", "box=off", "select 5=off", "box=off", "select 4=off",
                       "rescan=off"}
        << raAlone;
    QTest::newRow("LCF fraction: box ticked, unticked on the amount")
        << "lcf"
        << QStringList{"select 1=off", "scan=off", "box=off", "select 0=off", "box=off", "select 1=off",
                       "rescan=off"}
        << lcfAlone;

    // Both maps deglitched, the box unticked on the second: each map keeps
    // its own choice, and the box reads it when the map is selected again.
    QTest::newRow("residual map: both deglitched, unticked on the rest map")
        << "ra"
        << QStringList{"scan=off", "select 4=off", "deglitch=on", "select 5=off", "deglitch=on", "box=off",
                       "select 4=on", "box=off", "box=on", "rescan=off"}
        << raAlone;
    QTest::newRow("LCF fraction: both deglitched, unticked on the amount")
        << "lcf"
        << QStringList{"select 1=off", "scan=off", "deglitch=on", "select 0=off", "deglitch=on", "box=off",
                       "select 1=on", "rescan=off"}
        << lcfAlone;
}

void TstShowProc::savesOfAMapScannedAnew()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, alone);

    QStringList wrong;
    const QString key = kind + ":" + alone.join(',');
    if (!aloneOutputs.contains(key)) {
        Body ref;
        QVERIFY(prepare(ref, kind));
        runSteps(ref, kind, alone, wrong);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        const Outputs out = save(ref, dir.filePath(QString("alone%1").arg(saves++)));
        QVERIFY2(out.files.contains("map-0.tif"), qPrintable(out.value));
        // A map of alike values saves alike values however it is shown:
        // the comparison below would tell nothing.
        QVERIFY(!uniformTiff(out.dir + "/map-0.tif"));
        aloneOutputs.insert(key, out);
    }
    const Outputs expected = aloneOutputs.value(key);

    Body b;
    QVERIFY(prepare(b, kind));
    runSteps(b, kind, steps, wrong);
    if (QTest::currentTestFailed())
        return;
    const Outputs got = save(b, dir.filePath(QString("route%1").arg(saves++)));
    QStringList names = got.files.keys(), expectedNames = expected.files.keys();
    names.sort();
    expectedNames.sort();
    QCOMPARE(names, expectedNames);
    for (auto it = expected.files.cbegin(); it != expected.files.cend(); ++it) {
        if (got.files.value(it.key()) == it.value())
            continue;
        QString how;
        if (it.key() == "map-0.tif" && uniformTiff(got.dir + "/map-0.tif"))
            how = " (all its values alike)";
        wrong << QString("%1 is not the file saved after the scan alone%2").arg(it.key(), how);
    }
    if (got.value != expected.value)
        wrong << QString("the cursor reads %1, not %2").arg(got.value, expected.value);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

QTEST_MAIN(TstShowProc)
#include "tst_showproc.moc"
