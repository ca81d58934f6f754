// A reference row of the analysis window: its form and defaults, the weight
// and amount formats, loading a reference file (and one that cannot be read),
// the energy offset, the background form and the batch set-up.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include "Analyzed2DRes.h"
#include "KeyInput.h"
#include "MessageCapture.h"
#include "NoticeCheck.h"
#include "LCFReference.h"
#include "XafsFileSelect.h"
#include "ui_XafsFileSelect.h"

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(KORVELIN_FIXTURES "/analysis/") + name;
}

const QString kFe = fixture("Fe_metal_rt_01_mu.dat");
const QString kFe2O3 = fixture("Fe2O3_rt_01_mu.dat");

template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

QLineEdit *edit(QWidget *w, const char *name)
{
    return child<QLineEdit>(w, name);
}

QCheckBox *victoreenBox(LCFReference &r)
{
    return child<QCheckBox>(&r, "IsVictreen");
}

// The spectrum as the row would hold it after loading name with the given
// offset in force and background form.
XafsSpectrum loadedAsRow(const QString &name, bool victoreen, double offset = 0)
{
    XafsSpectrum s;
    s.useOffset = true;
    s.offset = offset;
    s.energyShift = offset;
    if (!s.load(name))
        qFatal("cannot load %s", qPrintable(name));
    s.refit(victoreen);
    return s;
}

void compareCurves(const Spectrum &a, const Spectrum &b)
{
    QCOMPARE(a.count(), b.count());
    for (int i = 0; i < a.count(); ++i) {
        QCOMPARE(a.xAt(i), b.xAt(i));
        QCOMPARE(a.yAt(i), b.yAt(i));
    }
}

} // namespace

class TestLCFReference : public QObject
{
    Q_OBJECT
private slots:
    void newRow();
    void weightShown_data();
    void weightShown();
    void amountShown_data();
    void amountShown();
    void loadFile();
    void unreadableFile_data();
    void unreadableFile();
    void unreadableFileChosenIsShown();
    void editDeltaE();
    void toggleBackgroundForm();
    void backgroundWarning();
    void noEdgeWarning_data();
    void noEdgeWarning();
    void useBox();
    void repeatedLineLoads();
    void clearButtonDropsTheReference();
    void setStdModes_data();
    void setStdModes();
    void setStdLoadsAndShifts();
    void destroyedWhileEditing();
};

void TestLCFReference::newRow()
{
    LCFReference r;
    QCOMPARE(r.windowTitle(), QStringLiteral("LCFReference"));
    QCOMPARE(edit(&r, "DeltaE")->text(), QStringLiteral("0"));
    QCOMPARE(r.offset, 0.0);
    QCOMPARE(r.energyShift, 0.0);
    QVERIFY(r.useOffset);
    QVERIFY(victoreenBox(r)->isChecked());
    QVERIFY(r.fileSelect()->ui->Use->isVisibleTo(&r));
    QVERIFY(r.fileSelect()->ui->Use->isChecked());
    QVERIFY(!r.fileSelect()->loaded);
    QVERIFY(!r.isUsed());
    QCOMPARE(edit(&r, "R")->text(), QString());
    QCOMPARE(edit(&r, "T")->text(), QString());
    QCOMPARE(edit(&r, "DMut")->text(), QString());
    QCOMPARE(edit(&r, "MidE")->text(), QString());
    QVERIFY(!r.showButton()->isChecked());
    QCOMPARE(r.weight, 0.0);
    QCOMPARE(r.count(), 0);
    QCOMPARE(r.maps.size(), 2);
    QCOMPARE(r.maps.at(0)->name, QStringLiteral("LCF Ref 1"));
    QCOMPARE(r.maps.at(1)->name, QStringLiteral("LCF Ref 2"));
    QVERIFY(r.maps.at(0)->data == nullptr && !r.maps.at(0)->imgValid);
    // A cast by name gives the spectrum part.
    QCOMPARE(r.qt_metacast("XafsSpectrum"), static_cast<void *>(static_cast<XafsSpectrum *>(&r)));

    // Tab order as the form gives it.
    r.show();
    QApplication::setActiveWindow(&r);
    QVERIFY(QTest::qWaitForWindowActive(&r));
    QWidget *order[] = {edit(&r, "R"), edit(&r, "T"), edit(&r, "DMut"), edit(&r, "MidE"), r.showButton(),
                        edit(&r, "DeltaE")};
    order[0]->setFocus();
    for (int i = 1; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
}

void TestLCFReference::weightShown_data()
{
    QTest::addColumn<double>("w");
    QTest::addColumn<QString>("shown");
    QTest::newRow("small: padded to five characters") << 0.04567 << " 4.57";
    QTest::newRow("two digits") << 0.4567 << "45.67";
    QTest::newRow("whole") << 1.0 << "100.00";
    QTest::newRow("zero") << 0.0 << " 0.00";
    QTest::newRow("negative") << -0.1234 << "-12.34";
}

void TestLCFReference::weightShown()
{
    QFETCH(double, w);
    QFETCH(QString, shown);
    LCFReference r;
    r.setLCFWeight(w);
    QCOMPARE(r.weight, w);
    QCOMPARE(edit(&r, "R")->text(), shown);
}

void TestLCFReference::amountShown_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<QString>("shown");
    QTest::newRow("six significant digits") << 0.00012345678 << "0.000123457";
    QTest::newRow("exponent form") << 2.5e6 << "2.5e+06";
    QTest::newRow("plain") << 1.25 << "1.25";
}

void TestLCFReference::amountShown()
{
    QFETCH(double, a);
    QFETCH(QString, shown);
    LCFReference r;
    r.setLCFAmount(a);
    QCOMPARE(edit(&r, "T")->text(), shown);
}

void TestLCFReference::loadFile()
{
    LCFReference r;
    QSignalSpy loaded(&r, &LCFReference::newFileSelected);
    // A loaded file changes the reference the fits read; when the row says
    // so, it shows the file's edge.
    QStringList shownAtChange;
    connect(&r, &LCFReference::referenceChanged, this,
            [&] { shownAtChange << edit(&r, "DMut")->text() + " at " + edit(&r, "MidE")->text(); });
    r.fileSelect()->load(kFe);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(shownAtChange, QStringList{"2.87239 at 7118.87"});
    QVERIFY(r.isUsed());

    const XafsSpectrum expected = loadedAsRow(kFe, true);
    QCOMPARE(r.count(), expected.count());
    QCOMPARE(r.edgeJump, expected.edgeJump);
    QCOMPARE(r.e0, expected.e0);
    compareCurves(r.doubleNormalized, expected.doubleNormalized);
    QCOMPARE(edit(&r, "DMut")->text(), QString::number(expected.edgeJump, 'g', 6));
    QCOMPARE(edit(&r, "MidE")->text(), QString::number(expected.e0, 'g', 6));
    QVERIFY(expected.e0 > 7100 && expected.e0 < 7130);

    // The request carries a copy of the spectrum with its offset in use.
    const LcfReferenceInput in = r.requestInput();
    QVERIFY(in.used);
    QVERIFY(in.spectrum.useOffset);
    QCOMPARE(in.spectrum.count(), r.count());
    compareCurves(in.spectrum.doubleNormalized, r.doubleNormalized);
}

void TestLCFReference::unreadableFile_data()
{
    QTest::addColumn<QString>("content"); // empty: the file does not exist
    QTest::newRow("missing file") << QString();
    QTest::newRow("no number in it") << QStringLiteral("# header\nenergy mu\nabc def\n");
    QTest::newRow("9809 header without data") << QStringLiteral("9809 scan\nnothing here\n");
}

void TestLCFReference::unreadableFile()
{
    QFETCH(QString, content);
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.dat");
    if (!content.isEmpty()) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(content.toUtf8());
    }

    LCFReference r;
    r.fileSelect()->load(kFe);
    QVERIFY(r.isUsed());
    // The results of a fit with the reference.
    r.setLCFWeight(0.498);
    r.setLCFAmount(0.0123);
    QSignalSpy loaded(&r, &LCFReference::newFileSelected);
    QSignalSpy changed(&r, &LCFReference::referenceChanged);

    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Cannot read the reference spectrum file ") + bad));
    r.fileSelect()->load(bad);
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!r.isUsed());
    QVERIFY(!r.requestInput().used);
    QCOMPARE(edit(&r, "DMut")->text(), QString());
    QCOMPARE(edit(&r, "MidE")->text(), QString());
    // A row without a reference shows no results: the next fit leaves it
    // out, and its last weight would add to the others'.
    QCOMPARE(edit(&r, "R")->text(), QString());
    QCOMPARE(edit(&r, "T")->text(), QString());
    QCOMPARE(r.weight, 0.0);
    // Nothing of the earlier file stays for the fits or the plot.
    QCOMPARE(r.count(), 0);
    QCOMPARE(r.doubleNormalized.count(), 0);
    QCOMPARE(r.normByBand.count(), 0);
    QCOMPARE(r.edgeJump, 0.0);
    QCOMPARE(r.e0, 0.0);
    // The offset and the use flag are the row's, not the file's.
    QVERIFY(r.useOffset);
    QVERIFY(r.inUse);
    // The picker shows no file: the name of a file that is not the row's
    // reference would say otherwise.
    QCOMPARE(r.fileSelect()->ui->Selected->text(), QString());
    QVERIFY(!r.fileSelect()->loaded);

    // A readable file makes the row a used reference again.
    r.fileSelect()->load(kFe2O3);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(changed.count(), 2);
    QVERIFY(r.isUsed());
    QCOMPARE(r.edgeJump, loadedAsRow(kFe2O3, true).edgeJump);
    QCOMPARE(r.fileSelect()->ui->Selected->text(), kFe2O3);
}

void TestLCFReference::unreadableFileChosenIsShown()
{
    // A file the user picks that is no spectrum: the row says what and why
    // (a file given by a batch statement is told in the batch log instead).
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.dat");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write("# header\nenergy mu\nabc def\n");
    f.close();
    LCFReference r;
    r.show();
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Cannot read the reference spectrum file ") + bad));
    r.fileSelect()->load(bad);
    QCOMPARE(noticecheck::take(), QStringList());
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Cannot read the reference spectrum file ") + bad));
    QVERIFY(noticecheck::chooseInDialog(r.fileSelect()->ui->Select, bad));
    const QStringList shown = noticecheck::take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith("The reference spectrum was not loaded. | " + bad + ": "),
             qPrintable(shown.first()));
    QVERIFY(!r.isUsed());
}

void TestLCFReference::editDeltaE()
{
    LCFReference r;
    r.fileSelect()->load(kFe);
    const XafsSpectrum before = r;
    QSignalSpy shifted(&r, &LCFReference::newDeltaE);
    QSignalSpy loaded(&r, &LCFReference::newFileSelected);

    r.show();
    QApplication::setActiveWindow(&r);
    QVERIFY(QTest::qWaitForWindowActive(&r));
    typeInto(edit(&r, "DeltaE"), "2.5");
    QCOMPARE(shifted.count(), 1);
    QCOMPARE(r.offset, 2.5);
    QCOMPARE(r.energyShift, 2.5);
    // Read shifted, not refitted.
    QCOMPARE(r.xAt(0), before.xAt(0) - 2.5);
    compareCurves(r.doubleNormalized, before.doubleNormalized);
    QCOMPARE(r.e0, before.e0);
    QCOMPARE(loaded.count(), 0);

    // Text that is no number reads 0.
    typeInto(edit(&r, "DeltaE"), "abc");
    QCOMPARE(shifted.count(), 2);
    QCOMPARE(r.offset, 0.0);
    QCOMPARE(r.energyShift, 0.0);
}

void TestLCFReference::toggleBackgroundForm()
{
    // The background box normalises the reference again in the other form:
    // the row shows the edge jump and edge energy of the new lines at once
    // and reports that its reference changed, so that the fits read it
    // again. The iron foil has its edge jump 2.87239 at 7118.87 eV with
    // Victoreen lines, 2.85964 at 7118.66 eV with straight ones.
    LCFReference r;
    QSignalSpy changed(&r, &LCFReference::referenceChanged);
    // Without a file, nothing happens.
    victoreenBox(r)->setChecked(false);
    QCOMPARE(r.count(), 0);
    victoreenBox(r)->setChecked(true);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(edit(&r, "DMut")->text(), QString());
    QCOMPARE(edit(&r, "MidE")->text(), QString());

    r.fileSelect()->load(kFe);
    QCOMPARE(edit(&r, "DMut")->text(), QStringLiteral("2.87239"));
    QCOMPARE(edit(&r, "MidE")->text(), QStringLiteral("7118.87"));
    changed.clear();
    QSignalSpy loaded(&r, &LCFReference::newFileSelected);
    QSignalSpy shifted(&r, &LCFReference::newDeltaE);
    // What the row shows when it reports the change.
    QStringList shownAtChange;
    connect(&r, &LCFReference::referenceChanged, this,
            [&] { shownAtChange << edit(&r, "DMut")->text() + " at " + edit(&r, "MidE")->text(); });

    r.show();
    QTest::mouseClick(victoreenBox(r), Qt::LeftButton, {}, QPoint(5, victoreenBox(r)->height() / 2));
    QVERIFY(!victoreenBox(r)->isChecked());
    const XafsSpectrum lines = loadedAsRow(kFe, false);
    QCOMPARE(r.edgeJump, lines.edgeJump);
    QCOMPARE(r.e0, lines.e0);
    compareCurves(r.doubleNormalized, lines.doubleNormalized);
    QCOMPARE(edit(&r, "DMut")->text(), QStringLiteral("2.85964"));
    QCOMPARE(edit(&r, "MidE")->text(), QStringLiteral("7118.66"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(shownAtChange, QStringList{"2.85964 at 7118.66"});
    // No new file, no new offset.
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(shifted.count(), 0);

    // And back.
    QTest::mouseClick(victoreenBox(r), Qt::LeftButton, {}, QPoint(5, victoreenBox(r)->height() / 2));
    QVERIFY(victoreenBox(r)->isChecked());
    QCOMPARE(r.edgeJump, loadedAsRow(kFe, true).edgeJump);
    QCOMPARE(edit(&r, "DMut")->text(), QStringLiteral("2.87239"));
    QCOMPARE(edit(&r, "MidE")->text(), QStringLiteral("7118.87"));
    QCOMPARE(changed.count(), 2);
}

void TestLCFReference::backgroundWarning()
{
    // The measured Fe foil with the row's first background form (Victoreen):
    // the lines cross above the edge and the normalised curve runs away.
    // The row says so at once (its jump field and background box coloured,
    // the reason in their tooltips) and in the debug output; with straight
    // lines the warning goes.
    LCFReference r;
    QLineEdit *dmut = edit(&r, "DMut");
    const QString plainStyle = dmut->styleSheet();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Reference spectrum .*Fe_metal_rt_01_mu.dat : The background "
                                                        "lines cross near 73\\d\\d eV"));
    r.fileSelect()->load(kFe);
    QVERIFY(r.backgroundWarning().startsWith("The background lines cross near 73"));
    QVERIFY(r.backgroundWarning().contains("Victreen unticked"));
    QVERIFY(dmut->styleSheet() != plainStyle);
    QCOMPARE(dmut->toolTip(), r.backgroundWarning());
    QCOMPARE(victoreenBox(r)->toolTip(), r.backgroundWarning());
    QVERIFY(!victoreenBox(r)->styleSheet().isEmpty());
    // The arithmetic stays: the row is used as it is.
    QVERIFY(r.isUsed());
    QCOMPARE(r.edgeJump, loadedAsRow(kFe, true).edgeJump);

    r.show();
    QTest::mouseClick(victoreenBox(r), Qt::LeftButton, {}, QPoint(5, victoreenBox(r)->height() / 2));
    QVERIFY(!victoreenBox(r)->isChecked());
    QCOMPARE(r.backgroundWarning(), QString());
    QCOMPARE(dmut->styleSheet(), plainStyle);
    QCOMPARE(dmut->toolTip(), QString());
    QCOMPARE(victoreenBox(r)->styleSheet(), QString());

    // Back to Victoreen, then a file that cannot be read: no reference, no
    // warning.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Reference spectrum .* : The background lines cross"));
    victoreenBox(r)->setChecked(true);
    QVERIFY(!r.backgroundWarning().isEmpty());
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.dat");
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Cannot read the reference spectrum file ") + missing));
    r.fileSelect()->load(missing);
    QCOMPARE(r.backgroundWarning(), QString());
    QCOMPARE(dmut->styleSheet(), plainStyle);
    QCOMPARE(victoreenBox(r)->toolTip(), QString());
}

void TestLCFReference::noEdgeWarning_data()
{
    // References without an edge to normalise by, in either background
    // form: the jump comes out 0, not finite, or lost beside the values
    // (rounding of a flat line, subnormal numbers). A faint but real edge
    // and a measured reference are used without a word.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("victoreen");
    QTest::addColumn<QString>("warning"); // how the warning begins; empty: none
    const QString noEdge = QStringLiteral("The spectrum has no edge: its values run from ");
    const QString notFinite = QStringLiteral("The edge jump is 0 or not a number");
    for (bool vic : {true, false}) {
        const char *form = vic ? "Victoreen" : "straight lines";
        QTest::addRow("constant mu, %s", form) << fixture("edge-flat_mu.dat") << vic << noEdge + "1.5 to 1.5";
        QTest::addRow("constant 4e-320, %s", form) << fixture("edge-subnormal_mu.dat") << vic << noEdge;
        QTest::addRow("a step of 1e-9 on 2, %s", form) << fixture("edge-faint_mu.dat") << vic << noEdge;
        QTest::addRow("a step from 3e-320 to 5e-320, %s", form)
            << fixture("edge-subnormal-step_mu.dat") << vic << notFinite;
        QTest::addRow("values near 1e308, %s", form) << fixture("edge-huge_mu.dat") << vic << notFinite;
        QTest::addRow("a step of 1e-4 on 2, %s", form) << fixture("edge-dilute_mu.dat") << vic << QString();
    }
    QTest::addRow("Fe2O3, straight lines") << kFe2O3 << false << QString();
    QTest::addRow("Fe foil, straight lines") << kFe << false << QString();
}

void TestLCFReference::noEdgeWarning()
{
    QFETCH(QString, file);
    QFETCH(bool, victoreen);
    QFETCH(QString, warning);
    LCFReference r;
    QLineEdit *dmut = edit(&r, "DMut");
    const QString plainStyle = dmut->styleSheet();
    victoreenBox(r)->setChecked(victoreen);
    // The results of a fit with the row's earlier reference.
    r.fileSelect()->load(kFe2O3);
    r.setLCFWeight(0.25);
    r.setLCFAmount(0.5);
    MessageCapture log;
    r.fileSelect()->load(file);
    QVERIFY(r.count() > 0);
    if (warning.isEmpty()) {
        QVERIFY(r.isUsed());
        QVERIFY(r.requestInput().used);
        QVERIFY2(r.backgroundWarning().isEmpty(), qPrintable(r.backgroundWarning()));
        QCOMPARE(dmut->styleSheet(), plainStyle);
        QCOMPARE(dmut->toolTip(), QString());
        QVERIFY(!log.has("Reference spectrum"));
        return;
    }
    QVERIFY2(r.backgroundWarning().startsWith(warning), qPrintable(r.backgroundWarning()));
    QVERIFY2(r.backgroundWarning().contains("cannot be normalised"), qPrintable(r.backgroundWarning()));
    // A reference that cannot be normalised would make every fit it took
    // part in "nan": the row stays loaded, with its Use box ticked, but
    // takes no part, and shows "-" for its weight and amount.
    QVERIFY(r.fileSelect()->loaded);
    QVERIFY(r.fileSelect()->ui->Use->isChecked());
    QVERIFY(!r.isUsed());
    QVERIFY(!r.requestInput().used);
    QVERIFY2(r.backgroundWarning().endsWith("The row takes no part in the fits."), qPrintable(r.backgroundWarning()));
    QCOMPARE(edit(&r, "R")->text(), QStringLiteral("-"));
    QCOMPARE(edit(&r, "T")->text(), QStringLiteral("-"));
    QCOMPARE(edit(&r, "R")->toolTip(), r.backgroundWarning());
    QCOMPARE(r.weight, 0.0);
    // Other background lines do not make an edge.
    if (warning.startsWith("The spectrum has no edge"))
        QVERIFY(!r.backgroundWarning().contains("Victreen unticked"));
    // In the row (coloured, the reason in the tooltips) and in the debug
    // output.
    QVERIFY(dmut->styleSheet() != plainStyle);
    QCOMPARE(dmut->toolTip(), r.backgroundWarning());
    QCOMPARE(victoreenBox(r)->toolTip(), r.backgroundWarning());
    QVERIFY2(log.has(QStringList{"Reference spectrum " + file + " : " + r.backgroundWarning()}),
             qPrintable(log.lines().join('\n')));

    // A reference with an edge takes part again; no result is shown until
    // the next fit.
    r.fileSelect()->load(kFe2O3);
    QVERIFY(r.isUsed());
    QCOMPARE(edit(&r, "R")->text(), QString());
    QCOMPARE(edit(&r, "T")->text(), QString());
    QCOMPARE(edit(&r, "R")->toolTip(), QString());
}

void TestLCFReference::useBox()
{
    LCFReference r;
    r.fileSelect()->load(kFe);
    r.show();
    QCheckBox *use = r.fileSelect()->ui->Use;
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(5, use->height() / 2));
    QVERIFY(!use->isChecked());
    QVERIFY(!r.inUse);
    QVERIFY(!r.isUsed());
    QVERIFY(!r.requestInput().used);
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(5, use->height() / 2));
    QVERIFY(r.inUse);
    QVERIFY(r.isUsed());
}

void TestLCFReference::repeatedLineLoads()
{
    // A measured reference that repeats an energy is the row's reference.
    LCFReference r;
    victoreenBox(r)->setChecked(false);
    QSignalSpy loaded(&r, &LCFReference::newFileSelected);
    r.fileSelect()->load(fixture("edge-repeated-line_mu.dat"));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(r.loadRefusal, QString());
    QCOMPARE(r.count(), 6);
    QVERIFY(r.isUsed());
    QCOMPARE(r.fileSelect()->ui->Selected->text(), fixture("edge-repeated-line_mu.dat"));
}

void TestLCFReference::clearButtonDropsTheReference()
{
    // The picker's Clear empties the row as a file that cannot be read does:
    // the spectrum, its edge values, the results of the last fit and the
    // warning go, and the row takes no part until a file loads. The Use box
    // and the energy offset are the row's and stay.
    LCFReference r;
    r.resize(1100, 24);
    r.show();
    QVERIFY(QTest::qWaitForWindowExposed(&r));
    QLineEdit *dmut = edit(&r, "DMut");
    const QString plainStyle = dmut->styleSheet();
    edit(&r, "DeltaE")->setText("1.5");
    QMetaObject::invokeMethod(edit(&r, "DeltaE"), "editingFinished");
    r.fileSelect()->load(kFe); // Victoreen lines: they cross, and the row warns
    QVERIFY(!r.backgroundWarning().isEmpty());
    r.setLCFWeight(0.3);
    r.setLCFAmount(0.42);
    QSignalSpy loaded(&r, &LCFReference::newFileSelected);
    QSignalSpy changed(&r, &LCFReference::referenceChanged);

    QTest::mouseClick(r.fileSelect()->ui->Clear, Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(r.fileSelect()->ui->Selected->text(), QString());
    QVERIFY(!r.isUsed());
    QVERIFY(!r.requestInput().used);
    for (const char *field : {"DMut", "MidE", "R", "T"})
        QVERIFY2(edit(&r, field)->text().isEmpty(), field);
    QCOMPARE(r.weight, 0.0);
    QCOMPARE(r.backgroundWarning(), QString());
    QCOMPARE(dmut->styleSheet(), plainStyle);
    QCOMPARE(dmut->toolTip(), QString());
    QCOMPARE(victoreenBox(r)->toolTip(), QString());
    QCOMPARE(r.count(), 0);
    QCOMPARE(r.doubleNormalized.count(), 0);
    QCOMPARE(r.edgeJump, 0.0);
    QCOMPARE(r.e0, 0.0);
    QVERIFY(r.fileSelect()->ui->Use->isChecked());
    QVERIFY(r.inUse);
    QCOMPARE(r.offset, 1.5);
    QCOMPARE(edit(&r, "DeltaE")->text(), QStringLiteral("1.5"));

    // The next file is the row's reference.
    r.fileSelect()->load(kFe2O3);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(r.isUsed());
    QCOMPARE(r.edgeJump, loadedAsRow(kFe2O3, true, 1.5).edgeJump);
}

void TestLCFReference::setStdModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("victoreen");
    QTest::newRow("vic") << "vic" << true;
    QTest::newRow("Vic") << "Vic" << true;
    QTest::newRow("VIC") << "VIC" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("-1") << "-1" << false;
    QTest::newRow("lin") << "lin" << false;
    QTest::newRow("1.5 is no integer") << "1.5" << false;
}

void TestLCFReference::setStdModes()
{
    QFETCH(QString, mode);
    QFETCH(bool, victoreen);
    for (bool startChecked : {true, false}) {
        LCFReference r;
        victoreenBox(r)->setChecked(startChecked);
        r.setStd(true, 0, kFe, mode);
        QCOMPARE(victoreenBox(r)->isChecked(), victoreen);
        // The file was fitted in the form chosen.
        QCOMPARE(r.edgeJump, loadedAsRow(kFe, victoreen).edgeJump);
    }
}

void TestLCFReference::setStdLoadsAndShifts()
{
    LCFReference r;
    r.fileSelect()->setUse(false);
    QVERIFY(!r.inUse);
    QSignalSpy loaded(&r, &LCFReference::newFileSelected);
    QSignalSpy shifted(&r, &LCFReference::newDeltaE);
    QSignalSpy useChanged(r.fileSelect(), &XafsFileSelect::changedUse);
    // The set-up changes the reference once, and says so when the row is
    // set up whole: file, background form, Use box and energy offset.
    QStringList atChange;
    connect(&r, &LCFReference::referenceChanged, this, [&] {
        atChange << QString("%1 %2 %3 %4")
                        .arg(r.fileSelect()->loadedFile(), victoreenBox(r)->isChecked() ? "vic" : "lin")
                        .arg(r.isUsed())
                        .arg(r.offset);
    });

    r.setStd(true, -3.25, kFe2O3, "lin");
    QCOMPARE(atChange, QStringList{kFe2O3 + " lin 1 -3.25"});
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(shifted.count(), 0);
    QCOMPARE(useChanged.count(), 1);
    QVERIFY(r.fileSelect()->ui->Use->isChecked());
    QVERIFY(r.inUse);
    QVERIFY(r.isUsed());
    QCOMPARE(r.fileSelect()->ui->Selected->text(), kFe2O3);
    QCOMPARE(edit(&r, "DeltaE")->text(), QStringLiteral("-3.25"));
    QCOMPARE(r.offset, -3.25);
    QCOMPARE(r.energyShift, -3.25);
    // Loaded with the previous offset (0) in force, not refitted afterwards.
    const XafsSpectrum expected = loadedAsRow(kFe2O3, false, 0);
    compareCurves(r.doubleNormalized, expected.doubleNormalized);
    QCOMPARE(r.xAt(0), expected.xAt(0) + 3.25);

    // Not in use: Use unchecked and the flag cleared.
    r.setStd(false, 0, kFe2O3, "");
    // Its background form switched and its file loaded again: still one
    // change.
    QCOMPARE(atChange, (QStringList{kFe2O3 + " lin 1 -3.25", kFe2O3 + " vic 0 0"}));
    QVERIFY(!r.fileSelect()->ui->Use->isChecked());
    QVERIFY(!r.inUse);
    QVERIFY(!r.isUsed());
    QCOMPARE(edit(&r, "DeltaE")->text(), QStringLiteral("0"));
}

void TestLCFReference::destroyedWhileEditing()
{
    // Closing a row whose DeltaE is being edited ends the edit after the row
    // has begun to go: nothing of it may run then.
    auto *r = new LCFReference;
    r->fileSelect()->load(kFe);
    r->show();
    QApplication::setActiveWindow(r);
    QVERIFY(QTest::qWaitForWindowActive(r));
    QLineEdit *e = edit(r, "DeltaE");
    e->setFocus();
    QTest::keyClicks(e, "5");
    QVERIFY(e->hasFocus());
    delete r;
}

QTEST_MAIN(TestLCFReference)
#include "tst_lcfreference.moc"
