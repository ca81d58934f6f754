// The image series selector driven as a user does: choosing files, New or
// Add, moving through the loaded list, Show Latest, Clear, and the setter
// slots through which the energy window is set from outside.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "EOFSetup.h"
#include "Globals.h"
#include "PanelCheck.h"
#include "SelectDataFiles.h"
#include "ui_EngOfFilesSetup.h"
#include "ui_SelectDataFiles.h"

// Each test slot builds its own SelectDataFiles, so no state carries from one case to the next;
// the two static helpers are shared by the slots.
class TestSelectDataFiles : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void chooseFilesNewOrAdd();
    void addAndClear();
    void stepping();
    void showLatest();
    void energySetters();
    void setupButtonShowsEnergyWindow();
    void look();

private:
    // Presses 8 pixels in from the left edge at mid-height rather than at the widget's centre,
    // where QTest::mouseClick clicks by default.
    static void clickRadio(QAbstractButton *b)
    {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    }
    static QString fixture(const QString &name)
    {
        // The adjacent literals join at compile time, so KORVELIN_FIXTURES must expand to a string
        // literal.
        return QStringLiteral(KORVELIN_FIXTURES "/input/") + name;
    }
};

void TestSelectDataFiles::defaults()
{
    SelectDataFiles s;
    QCOMPARE(s.windowTitle(), QStringLiteral("SelectDataFiles"));
    QCOMPARE(s.ui->Select->text(), QStringLiteral("Data Select"));
    QVERIFY(s.ui->LoadNewFiles->isChecked());
    QVERIFY(!s.ui->AddFiles->isChecked());
    QCOMPARE(s.ui->CutFirst->text(), QStringLiteral("0"));
    QCOMPARE(s.ui->Skip->text(), QStringLiteral("1"));
    QCOMPARE(s.ui->CutLast->text(), QStringLiteral("0"));
    QCOMPARE(s.ui->Count->text(), QStringLiteral("0"));
    QVERIFY(s.ui->ShowLatest->isChecked());
    QCOMPARE(s.ui->EngOfFilesSetup->text(), QStringLiteral("Setup"));
    QCOMPARE(s.fileDialog->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(s.fileDialog->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(s.fileDialog->nameFilters(),
             (QStringList{"PLMX Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)", "Any Files (* *.*)"}));
    // Neither the file dialog nor the energy setup has a parent, so each opens as a top-level
    // window of its own.
    QVERIFY(!s.fileDialog->parent());
    QVERIFY(!s.eofSetup->parent());
}

void TestSelectDataFiles::chooseFilesNewOrAdd()
{
    // Empty files are enough: the ExistingFiles mode only needs the names to exist, and each QFile
    // closes when it leaves scope.
    QTemporaryDir dir;
    for (const char *n : {"a.tif", "b.tif"}) {
        QFile f(dir.filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    SelectDataFiles s;
    s.show();
    // The non-native dialog is built from Qt widgets, so the "fileNameEdit" child that the lambda
    // looks up exists and can be typed into.
    s.fileDialog->setOption(QFileDialog::DontUseNativeDialog);
    QSignalSpy spy(&s, &SelectDataFiles::filesSelected);

    auto choose = [&]() {
        QTest::mouseClick(s.ui->Select, Qt::LeftButton);
        QVERIFY(s.fileDialog->isVisible());
        s.fileDialog->setDirectory(dir.path());
        auto *name = s.fileDialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        // A message box of the dialog would wait for ever: close it.
        QTimer::singleShot(2000, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        // Two quoted names separated by a space select both files at once in the dialog's name
        // field.
        name->setText("\"a.tif\" \"b.tif\"");
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!s.fileDialog->isVisible());
    };

    choose();
    QCOMPARE(spy.count(), 1);
    // Argument 0 is the chosen paths and argument 1 the new-or-add choice; the paths are sorted
    // because the test does not rely on their order.
    QStringList files = spy.at(0).at(0).toStringList();
    files.sort();
    QCOMPARE(files, (QStringList{dir.filePath("a.tif"), dir.filePath("b.tif")}));
    // True because the New radio is checked by default.
    QCOMPARE(spy.at(0).at(1).toBool(), true);

    clickRadio(s.ui->AddFiles);
    QVERIFY(s.ui->AddFiles->isChecked());
    QVERIFY(!s.ui->LoadNewFiles->isChecked());
    choose();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(1).toBool(), false);
}

void TestSelectDataFiles::addAndClear()
{
    SelectDataFiles s;
    s.show();
    EOFSetup *e = s.eofSetup;
    e->ui->PatternList->setCurrentIndex(2); // dddd_dd eV
    // The pattern matches "8979_50", which is read as 8979.50.
    QCOMPARE(s.addFile("/d/Cu_8979_50eV.tif", 0), 8979.5);
    // A changed setting applies only to files added later.
    clickRadio(e->ui->FromFileNum);
    e->ui->EvenInEnergy->setChecked(true);
    // The expected values imply a default start of 8000 and a step of 1: index 4 gives 8000 + 4 ×
    // 1 = 8004.
    QCOMPARE(s.addFile("/d/Cu_8980_50eV.tif", 4), 8004.0);
    QCOMPARE(s.addFile("/d/Cu_8981_50eV.tif", 5), 8005.0);
    QCOMPARE(s.ui->Count->text(), QStringLiteral("3"));
    QCOMPARE(s.ui->Selected->count(), 3);
    QCOMPARE(s.ui->Selected->itemText(0), QStringLiteral("/d/Cu_8979_50eV.tif"));
    // Each list entry keeps its energy as item data beside its path.
    QCOMPARE(s.ui->Selected->itemData(0).toDouble(), 8979.5);
    QCOMPARE(s.ui->Selected->itemData(2).toDouble(), 8005.0);

    // Clear asks the owner; the owner empties the list.
    QSignalSpy clearSpy(&s, &SelectDataFiles::clear);
    QTest::mouseClick(s.ui->Clear, Qt::LeftButton);
    QCOMPARE(clearSpy.count(), 1);
    // The Clear button only emits clear; the count stays at 3 until the owner calls clearFiles.
    QCOMPARE(s.ui->Count->text(), QStringLiteral("3"));
    s.clearFiles();
    QCOMPARE(s.ui->Selected->count(), 0);
    QCOMPARE(s.ui->Count->text(), QStringLiteral("0"));
}

void TestSelectDataFiles::stepping()
{
    SelectDataFiles s;
    // The first item added becomes current before the spy exists, so the spy sees no index 0.
    for (int i = 0; i < 4; ++i)
        s.addFile(QStringLiteral("f%1.tif").arg(i), i);
    QSignalSpy spy(&s, &SelectDataFiles::currentIndexChanged);
    QCOMPARE(s.ui->Selected->currentIndex(), 0);

    s.prev(); // already at the first item
    QCOMPARE(s.ui->Selected->currentIndex(), 0);
    s.next();
    s.next();
    QCOMPARE(s.ui->Selected->currentIndex(), 2);
    s.select(3);
    s.next(); // already at the last item
    QCOMPARE(s.ui->Selected->currentIndex(), 3);
    s.select(-1);
    s.select(4);
    QCOMPARE(s.ui->Selected->currentIndex(), 3);
    s.prev();
    QCOMPARE(s.ui->Selected->currentIndex(), 2);

    QList<int> reported;
    for (const QList<QVariant> &args : qAsConst(spy))
        reported << args.at(0).toInt();
    // The signal comes only when the index really moves: next gives 1 and 2, select(3) gives 3,
    // and prev gives 2; the moves blocked at the end of the list and by the out-of-range select
    // calls report nothing.
    QCOMPARE(reported, (QList<int>{1, 2, 3, 2}));

    // An empty list: nothing moves.
    s.clearFiles();
    spy.clear();
    s.next();
    s.prev();
    s.select(0);
    // After clearFiles the combo has no current item, and next, prev and select leave it at -1.
    QCOMPARE(s.ui->Selected->currentIndex(), -1);
    QCOMPARE(spy.count(), 0);
}

void TestSelectDataFiles::showLatest()
{
    SelectDataFiles s;
    s.show();
    for (int i = 0; i < 3; ++i)
        s.addFile(QStringLiteral("f%1.tif").arg(i), i);
    QSignalSpy spy(&s, &SelectDataFiles::currentIndexChanged);

    // Unchecked: choosing another item reports nothing.
    QTest::mouseClick(s.ui->ShowLatest, Qt::LeftButton, {}, QPoint(8, s.ui->ShowLatest->height() / 2));
    QVERIFY(!s.ui->ShowLatest->isChecked());
    // Focus is set so that the Down key goes to the combo, which then moves to the next item.
    s.ui->Selected->setFocus();
    QTest::keyClick(s.ui->Selected, Qt::Key_Down);
    QCOMPARE(s.ui->Selected->currentIndex(), 1);
    // While Show Latest is unchecked the combo moves but currentIndexChanged is never emitted.
    QCOMPARE(spy.count(), 0);

    // Checked again: still nothing until the current item changes.
    QTest::mouseClick(s.ui->ShowLatest, Qt::LeftButton, {}, QPoint(8, s.ui->ShowLatest->height() / 2));
    QVERIFY(s.ui->ShowLatest->isChecked());
    QCOMPARE(spy.count(), 0);
    QTest::keyClick(s.ui->Selected, Qt::Key_Down);
    QCOMPARE(spy.count(), 1);
    // The report holds the new index: the Down key moved from 1 to 2.
    QCOMPARE(spy.at(0).at(0).toInt(), 2);

    s.setShowLatest(false);
    QVERIFY(!s.ui->ShowLatest->isChecked());
    s.prev();
    // setShowLatest(false) unchecks the box, so the move made by prev goes unreported.
    QCOMPARE(spy.count(), 1);
}

void TestSelectDataFiles::energySetters()
{
    SelectDataFiles s;
    Ui::EngOfFilesSetup *e = s.eofSetup->ui;

    s.setSkip(3);
    s.setCutF(1);
    // A negative value is shown as it is.
    s.setCutL(-2);
    QCOMPARE(s.ui->Skip->text(), QStringLiteral("3"));
    QCOMPARE(s.ui->CutFirst->text(), QStringLiteral("1"));
    QCOMPARE(s.ui->CutLast->text(), QStringLiteral("-2"));

    // Start and Delta recompute End; End and Num recompute Delta.
    s.setEngCalcStart(8100.5);
    QCOMPARE(e->Start->text(), QStringLiteral("8100.5"));
    // The expected values imply 1000 points of step 1: 8100.5 + 1000 × 1 = 9100.5.
    QCOMPARE(e->End->text(), QStringLiteral("9100.5"));
    s.setEngCalcEnd(8600.5);
    // (8600.5 − 8100.5) / 1000 = 0.5.
    QCOMPARE(e->Delta->text(), QStringLiteral("0.5"));
    s.setEngCalcNum(250);
    QCOMPARE(e->NumOfPoints->text(), QStringLiteral("250"));
    // With 250 points, (8600.5 − 8100.5) / 250 = 2.
    QCOMPARE(e->Delta->text(), QStringLiteral("2"));
    s.setEngCalcDelta(1.0 / 3.0);
    QCOMPARE(e->Delta->text(), QStringLiteral("0.333333"));
    // 8100.5 + 250 × 0.333333 = 8183.833…, shown with six significant digits.
    QCOMPARE(e->End->text(), QStringLiteral("8183.83"));

    // Exclusive radios: setting the checked one to false changes nothing.
    s.setEngByName(false);
    QVERIFY(e->FromFileName->isChecked());
    s.setEngByCalc(true);
    // Checking FromFileNum unchecks FromFileName, because the radios are exclusive.
    QVERIFY(e->FromFileNum->isChecked());
    QVERIFY(!e->FromFileName->isChecked());
    s.setEvenInEng(true);
    QVERIFY(e->EvenInEnergy->isChecked());
    s.setEvenInDeg(true);
    QVERIFY(e->EvenInAngle->isChecked());
    QVERIFY(!e->EvenInEnergy->isChecked());

    s.setDispUnit(2);
    QCOMPARE(e->DisplayUnit->currentIndex(), 2);
    s.setDispUnit(3); // beyond the units: unchanged
    QCOMPARE(e->DisplayUnit->currentIndex(), 2);
    s.setDispUnit(-1); // none selected: energies by number are plain values
    QCOMPARE(e->DisplayUnit->currentIndex(), -1);
    // Delta is read back from its text "0.333333".
    QCOMPARE(s.addFile("f.tif", 2), 8100.5 + 2 * 0.333333);

    // The pattern is set without touching Factor or the list.
    s.setEngByNameRegExp("\\d_\\d+KeV");
    QCOMPARE(e->Pattern->text(), QStringLiteral("\\d_\\d+KeV"));
    QCOMPARE(e->Factor->text(), QStringLiteral("1"));
    // The pattern list still holds its 8 entries.
    QCOMPARE(e->PatternList->count(), 8);
    s.setEngByNameFactor(1000);
    QCOMPARE(e->Factor->text(), QStringLiteral("1000"));
    s.setEngByName(true);
    // "8_9795KeV" is read as 8.9795 and multiplied by the factor 1000, giving 8979.5.
    QCOMPARE(s.addFile("/d/Cu_8_9795KeV.tif", 0), 8979.5);

    // A reference file by name; an empty name reads nothing and keeps the table.
    s.setEngByRef(fixture("ref9809.dat"));
    QVERIFY(e->FromRefFile->isChecked());
    QCOMPARE(e->RefFilePath->text(), fixture("ref9809.dat"));
    // The fixture file gives a table of three energies.
    QCOMPARE(s.eofSetup->refEnergies.size(), 3);
    s.setEngByRef(QString());
    QCOMPARE(e->RefFilePath->text(), QString());
    QCOMPARE(s.eofSetup->refEnergies.size(), 3);
    // The energy of index 1 comes from the table that was kept; it is compared within 1e-6 because
    // it is computed, not typed.
    QVERIFY(qAbs(s.addFile("f.tif", 1) - 8230.037961640704) < 1e-6);
}

void TestSelectDataFiles::setupButtonShowsEnergyWindow()
{
    SelectDataFiles s;
    s.show();
    QVERIFY(!s.eofSetup->isVisible());
    QTest::mouseClick(s.ui->EngOfFilesSetup, Qt::LeftButton);
    QVERIFY(s.eofSetup->isVisible());
    // isWindow confirms that the setup opens as its own window and is not embedded in the panel.
    QVERIFY(s.eofSetup->isWindow());
}

void TestSelectDataFiles::look()
{
    SelectDataFiles s;
    // The 29-pixel height leaves room for one row only.
    s.resize(1319, 29);
    s.ui->Select->setText("I1 Data"); // as the main window names it
    s.addFile("/data/2021_0908/Cu_8979_50eV_0001.tif", 0);
    s.addFile("/data/2021_0908/Cu_8980_50eV_0002.tif", 1);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QVERIFY(PanelCheck::saveShot(&s, "SelectDataFiles"));
    QCOMPARE(s.width(), 1319);
    // An empty joined list means no child widget was reported as clipped at this width.
    QCOMPARE(PanelCheck::clippedChildren(&s).join(","), QString());
    // One row: every widget sits on the same line.
    QCOMPARE(s.ui->Select->y(), s.ui->EngOfFilesSetup->y());
    // These x comparisons check the order of the widgets from left to right along the row.
    QVERIFY(s.ui->Select->x() < s.ui->LoadNewFiles->x());
    QVERIFY(s.ui->Selected->x() < s.ui->CutFirst->x());
    QVERIFY(s.ui->Count->x() < s.ui->ShowLatest->x());
    QVERIFY(s.ui->Clear->x() < s.ui->EngOfFilesSetup->x());
    QVERIFY(s.ui->CutFirst->width() <= 40);
}

// QTEST_MAIN creates the application and runs the private slots in the order they are declared.
QTEST_MAIN(TestSelectDataFiles)
#include "tst_selectdatafiles.moc"
