// Batch statements of the energy panels that are refused: an energy file
// that cannot be read or holds an angle that is no Bragg angle, a pattern
// that is no regular expression, a count of no steps. Each logs its "Err:"
// line, the panel keeps its source, its fields and its reference table, and
// the next load gives every image the energy it had before the statement.
#include <QtTest>
#include <QTemporaryDir>

#include "BatchRun.h"
#include "Body.h"
#include "EOFSetup.h"
#include "InitGlobals.h"
#include "SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "TiffData.h"
#include "ui_EngOfFilesSetup.h"

namespace {

// Every setting of an energy panel, and the size of its reference table.
QStringList panelState(Body &b, bool i1)
{
    EOFSetup *setup = (i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files)->eofSetup;
    const Ui::EngOfFilesSetup *e = setup->ui;
    auto on = [](const QAbstractButton *r) { return QString(r->isChecked() ? "on" : "off"); };
    return {"FromFileName " + on(e->FromFileName),
            "FromFileNum " + on(e->FromFileNum),
            "FromRefFile " + on(e->FromRefFile),
            "Pattern " + e->Pattern->text(),
            "PatternList " + QString::number(e->PatternList->count()),
            "Factor " + e->Factor->text(),
            "DisplayUnit " + QString::number(e->DisplayUnit->currentIndex()),
            "EvenInAngle " + on(e->EvenInAngle),
            "Start " + e->Start->text(),
            "Delta " + e->Delta->text(),
            "End " + e->End->text(),
            "NumOfPoints " + e->NumOfPoints->text(),
            "RefFilePath " + e->RefFilePath->text(),
            "refEnergies " + QString::number(setup->refEnergies.size())};
}

QVector<double> energies(Body &b, bool i1)
{
    QVector<double> e;
    for (const TiffData *img : i1 ? b.i1Images : b.i0Images)
        e << img->energy;
    return e;
}

} // namespace

class TstBatchEnergy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedSettings_data();
    void refusedSettings();

private:
    QTemporaryDir dir;
    SyntheticSeries::Series series;
};

void TstBatchEnergy::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 8;
    o.height = 6;
    o.energies = SyntheticSeries::evenEnergies(7080, 7170, 8);
    series = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(series.ok, qPrintable(series.error));
}

void TstBatchEnergy::refusedSettings_data()
{
    // i1: the I1 panel, else the I0 panel; before: statements that set the
    // panel up; statement: the refused one; err: its reason.
    QTest::addColumn<bool>("i1");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("err");

    const QString fx = KORVELIN_FIXTURES "/input/";
    const QString byNumber = "eng_by_calc_%1 1\neng_calc_num_%1 7";
    const QString table = "eng_by_ref_%1 " + fx + "ref9809.dat";
    const QString cannotRead = "cannot read the reference scan file %1: %2";

    // A refused energy file: before, the panel ticked the reference-file
    // source and showed the file, so that the images got 8000 + index eV.
    const QString minus45 = fx + "angle-minus45.9809";
    const QString minus45Why = "line 5: the angle -45.00000 lies outside 0 to 90 degrees (0 excluded)";
    const QString at180 = fx + "angle-180.9809";
    const QString at180Why = "line 5: the angle 180.00000 lies outside 0 to 90 degrees (0 excluded)";
    QTest::newRow("energy file, -45 degrees, by name, I1")
        << true << QString() << "eng_by_ref_i1 " + minus45 << cannotRead.arg(minus45, minus45Why);
    QTest::newRow("energy file, -45 degrees, table read before, I0")
        << false << table.arg("i0") << "eng_by_ref_i0 " + minus45 << cannotRead.arg(minus45, minus45Why);
    // An angle of 180 degrees was taken (2.2e13 eV).
    QTest::newRow("energy file, 180 degrees, by name, I0")
        << false << QString() << "eng_by_ref_i0 " + at180 << cannotRead.arg(at180, at180Why);
    QTest::newRow("energy file, 180 degrees, by number, I1")
        << true << byNumber.arg("i1") << "eng_by_ref_i1 " + at180 << cannotRead.arg(at180, at180Why);
    QTest::newRow("energy file, 180 degrees, table read before, I1")
        << true << table.arg("i1") << "eng_by_ref_i1 " + at180 << cannotRead.arg(at180, at180Why);
    const QString missing = fx + "no-such.9809";
    QTest::newRow("energy file that does not exist, I0")
        << false << QString() << "eng_by_ref_i0 " + missing << cannotRead.arg(missing, "No such file or directory");

    // A pattern that is no regular expression gave every image its index.
    QTest::newRow("eng_by_name_reg_exp_i1 ((((")
        << true << QString() << "eng_by_name_reg_exp_i1 \"((((\""
        << "argument 1 (RE) is not a regular expression (missing closing parenthesis at character 4): ((((";
    QTest::newRow("eng_by_name_reg_exp_i0 [a-")
        << false << QString() << "eng_by_name_reg_exp_i0 [a-"
        << "argument 1 (RE) is not a regular expression (missing terminating ] for character class at character "
           "3): [a-";
    QTest::newRow("set_i0_energy_pattern *")
        << false << QString() << "set_i0_energy_pattern *"
        << "argument 1 (RE) is not a regular expression (quantifier does not follow a repeatable item at character "
           "0): *";
    QTest::newRow("set_i1_energy_pattern after one taken")
        << true << "set_i1_energy_pattern \"\\d\\d\\d\\d_\\d\\d\"" << "set_i1_energy_pattern \"\\d+(\""
        << "argument 1 (RE) is not a regular expression (missing closing parenthesis at character 4): \\d+(";

    // No steps give no energies: even in angle, the images got 0 to 7 eV.
    QTest::newRow("eng_calc_num_i1 0") << true << byNumber.arg("i1") << "eng_calc_num_i1 0"
                                       << "argument 1 (N) is 0, less than 1";
    QTest::newRow("eng_calc_num_i0 0") << false << byNumber.arg("i0") << "eng_calc_num_i0 0"
                                       << "argument 1 (N) is 0, less than 1";
    QTest::newRow("eng_calc_num_i1 -2") << true << byNumber.arg("i1") << "eng_calc_num_i1 -2"
                                        << "argument 1 (N) is -2, less than 1";
}

void TstBatchEnergy::refusedSettings()
{
    QFETCH(bool, i1);
    QFETCH(QString, before);
    QFETCH(QString, statement);
    QFETCH(QString, err);
    const QString s = i1 ? "I1" : "I0";
    const QString load = QString("load_%1_files_of_pattern new %2/ %1_*.tif").arg(s, dir.path());

    Body b;
    QVERIFY(batchrun::run(b, before));
    QCOMPARE(batchrun::errLines(batchrun::log(b)), QStringList());
    QVERIFY(batchrun::run(b, load));
    const QVector<double> loaded = energies(b, i1);
    QCOMPARE(loaded.size(), 8);
    const QStringList panel = panelState(b, i1);

    QVERIFY(batchrun::run(b, statement));
    QCOMPARE(panelState(b, i1), panel);
    QCOMPARE(batchrun::errLines(batchrun::log(b)), QStringList{"Err: " + statement + ": " + err});
    QVERIFY(batchrun::run(b, load));
    QCOMPARE(energies(b, i1), loaded);
}

QTEST_MAIN(TstBatchEnergy)
#include "tst_batchenergy.moc"
