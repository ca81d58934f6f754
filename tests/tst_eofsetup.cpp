// Energy of the files of an image series: by name, by index in even steps of
// energy or angle, and from a reference scan file; the linked number fields
// and the pattern list of the energy window.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include "EOFSetup.h"
#include "EndlessInput.h"
#include "NoticeCheck.h"
#include "PanelCheck.h"
#include "ui_EngOfFilesSetup.h"

class TestEOFSetup : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void energyOfFile_data();
    void energyOfFile();
    void noBraggAngleIsReported();
    void linkedNumberFields();
    void zeroPointsKeepDelta();
    void patternList();
    void refFileReplacedAndUnreadable();
    void refFileEndlessInput_data();
    void refFileEndlessInput();
    void refusedFilePickedIsShown();
    void refFileBadLines_data();
    void refFileBadLines();
    void refFileAnglesAtTheBounds();
    void invalidPatternTyped();
    void invalidCountTyped_data();
    void invalidCountTyped();
    void look();

private:
    static QString fixture(const QString &name)
    {
        return QStringLiteral(KORVELIN_FIXTURES "/input/") + name;
    }
    // Types text into a line edit as a user does and leaves it with Return.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

void TestEOFSetup::defaults()
{
    EOFSetup w;
    QCOMPARE(w.ui->PatternList->count(), 8);
    QCOMPARE(w.ui->PatternList->currentIndex(), 0);
    QCOMPARE(w.ui->Pattern->text(), QStringLiteral("\\d\\d\\d\\d_\\d\\d\\d\\d"));
    QCOMPARE(w.ui->PatternList->itemText(7), QStringLiteral("\\d_\\d\\d\\d\\d\\d\\dKeV"));
    QCOMPARE(w.ui->Factor->text(), QStringLiteral("1"));
    QVERIFY(w.ui->FromFileName->isChecked());
    QVERIFY(w.ui->EvenInAngle->isChecked());
    QCOMPARE(w.ui->DisplayUnit->currentText(), QStringLiteral("eV"));
    QCOMPARE(w.ui->Start->text(), QStringLiteral("8000"));
    QCOMPARE(w.ui->Delta->text(), QStringLiteral("1"));
    QCOMPARE(w.ui->End->text(), QStringLiteral("9000"));
    QCOMPARE(w.ui->NumOfPoints->text(), QStringLiteral("1000"));
    QVERIFY(w.ui->RefFilePath->isReadOnly());
    QCOMPARE(w.units.d, 3.13553);
    QVERIFY(w.refEnergies.isEmpty());
    // The source radios are one exclusive group.
    w.ui->FromFileNum->setChecked(true);
    QVERIFY(!w.ui->FromFileName->isChecked());
}

// source: "name", "num" or "ref". pattern: "#k" picks list item k (1-based)
// as a user does, other text is typed as a new pattern, empty keeps the
// default. factor, start, delta, end, num: typed into the field when not
// empty. unit: index of DisplayUnit. even: "E" or "A". ref: fixture read as
// reference file when not empty.
void TestEOFSetup::energyOfFile_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("even");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("delta");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("num");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");

    const QString none;
    // Even in angle with the defaults: 8000 to 9000 eV in 1000 steps.
    QTest::newRow("angle default i0") << "num" << none << none << 0 << "A" << none << none << none << none << none << "f.tif" << 0 << 8000.0 << 1e-9;
    QTest::newRow("angle default i1000") << "num" << none << none << 0 << "A" << none << none << none << none << none << "f.tif" << 1000 << 9000.0 << 1e-6;
    QTest::newRow("angle default i500") << "num" << none << none << 0 << "A" << none << none << none << none << none << "f.tif" << 500 << 8469.74380300286 << 1e-6;
    QTest::newRow("angle keV i500") << "num" << none << none << 1 << "A" << "8" << none << "9" << none << none << "f.tif" << 500 << 8469.74380300286 << 1e-6;
    // Delta plays no part in angle steps.
    QTest::newRow("angle ignores delta") << "num" << none << none << 0 << "A" << none << "7" << none << none << none << "f.tif" << 500 << 8469.74380300286 << 1e-6;
    // Even in energy.
    QTest::newRow("energy eV") << "num" << none << none << 0 << "E" << "8000" << "0.5" << none << none << none << "f.tif" << 4 << 8002.0 << 1e-9;
    QTest::newRow("energy keV") << "num" << none << none << 1 << "E" << "8" << "0.001" << none << none << none << "f.tif" << 4 << 8004.0 << 1e-6;
    QTest::newRow("energy no unit") << "num" << none << none << -1 << "A" << "8" << "0.5" << none << none << none << "f.tif" << 4 << 10.0 << 1e-12;
    QTest::newRow("energy negative index") << "num" << none << none << 0 << "E" << "8000" << "2" << none << none << none << "f.tif" << -3 << 7994.0 << 1e-9;
    // Unit "deg": Start and Delta are angles, whatever the even-in choice.
    QTest::newRow("deg i0") << "num" << none << none << 2 << "E" << "15" << "0" << none << none << none << "f.tif" << 0 << 7638.873361329298 << 1e-6;
    QTest::newRow("deg i9") << "num" << none << none << 2 << "A" << "15" << "0" << none << none << none << "f.tif" << 9 << 7638.873361329298 << 1e-6;
    QTest::newRow("deg stepping") << "num" << none << none << 2 << "A" << "14.2" << "-0.1" << none << none << none << "f.tif" << 2 << 8172.414093142611 << 1e-6;
    // No points to step through are not taken: the count before (1000)
    // stays in use.
    QTest::newRow("angle zero points") << "num" << none << none << 0 << "A" << none << none << none << "0" << none << "f.tif" << 3 << 8002.658361906403 << 1e-6;
    // No finite energy (a zero angle): the index.
    QTest::newRow("deg zero angle") << "num" << none << none << 2 << "A" << "0" << "0" << none << none << none << "f.tif" << 6 << 6.0 << 0.0;
    // Patterns of the list with their factors.
    QTest::newRow("pattern 1") << "name" << "#1" << none << 0 << "A" << none << none << none << none << none << "/d/Cu_8979_5000.tif" << 3 << 8979.5 << 1e-9;
    QTest::newRow("pattern 2") << "name" << "#2" << none << 0 << "A" << none << none << none << none << none << "/d/Cu_8979_50.tif" << 3 << 8979.5 << 1e-9;
    QTest::newRow("pattern 3") << "name" << "#3" << none << 0 << "A" << none << none << none << none << none << "/d/Cu_8979_50eV.tif" << 3 << 8979.5 << 1e-9;
    QTest::newRow("pattern 4") << "name" << "#4" << none << 0 << "A" << none << none << none << none << none << "/d/Cu8000.1234.tif" << 3 << 8000.1234 << 1e-9;
    QTest::newRow("pattern 5") << "name" << "#5" << none << 0 << "A" << none << none << none << none << none << "/d/Cu8979.50.tif" << 3 << 8979.5 << 1e-9;
    QTest::newRow("pattern 6") << "name" << "#6" << none << 0 << "A" << none << none << none << none << none << "/d/Cu8979.50eV.tif" << 3 << 8979.5 << 1e-9;
    QTest::newRow("pattern 7") << "name" << "#7" << none << 0 << "A" << none << none << none << none << none << "/d/Cu_08_979500KeV.tif" << 3 << 8979.5 << 1e-9;
    QTest::newRow("pattern 8") << "name" << "#8" << none << 0 << "A" << none << none << none << none << none << "/d/Cu_8_979500KeV.tif" << 3 << 8979.5 << 1e-9;
    QTest::newRow("pattern 8 lower case kev") << "name" << "#8" << none << 0 << "A" << none << none << none << none << none << "/d/Cu_8_979500kev.tif" << 3 << 3000.0 << 0.0;
    // The full path is matched and the first match counts.
    QTest::newRow("first match in directory") << "name" << "#1" << none << 0 << "A" << none << none << none << none << none << "/data/2021_0908/Cu_8000_1234.tif" << 3 << 2021.0908 << 1e-9;
    // No match: the index, times a positive factor.
    QTest::newRow("no match") << "name" << "#1" << none << 0 << "A" << none << none << none << none << none << "/d/a.tif" << 7 << 7.0 << 0.0;
    QTest::newRow("no match factor 0") << "name" << "#1" << "0" << 0 << "A" << none << none << none << none << none << "/d/a.tif" << 7 << 7.0 << 0.0;
    QTest::newRow("no match factor text") << "name" << "#1" << "abc" << 0 << "A" << none << none << none << none << none << "/d/a.tif" << 7 << 7.0 << 0.0;
    QTest::newRow("no match factor 2") << "name" << "#1" << "2" << 0 << "A" << none << none << none << none << none << "/d/a.tif" << 7 << 14.0 << 0.0;
    QTest::newRow("invalid pattern") << "name" << "(\\d+" << none << 0 << "A" << none << none << none << none << none << "/d/8000.tif" << 5 << 5.0 << 0.0;
    QTest::newRow("own pattern") << "name" << "\\d{5}" << "0.5" << 0 << "A" << none << none << none << none << none << "/d/scan_E16000.tif" << 5 << 8000.0 << 0.0;
    QTest::newRow("match no number") << "name" << "[a-z]+" << none << 0 << "A" << none << none << none << none << none << "/d/x.tif" << 5 << 0.0 << 0.0;
    // Reference scan files.
    QTest::newRow("ref none read") << "ref" << none << none << 0 << "A" << none << none << none << none << none << "f.tif" << 12 << 8012.0 << 0.0;
    QTest::newRow("ref 9809 i0") << "ref" << none << none << 0 << "A" << none << none << none << none << "ref9809.dat" << "f.tif" << 0 << 8172.414093142611 << 1e-6;
    QTest::newRow("ref 9809 i1") << "ref" << none << none << 0 << "A" << none << none << none << none << "ref9809.dat" << "f.tif" << 1 << 8230.037961640704 << 1e-6;
    QTest::newRow("ref 9809 i-1") << "ref" << none << none << 0 << "A" << none << none << none << none << "ref9809.dat" << "f.tif" << -1 << 8172.414093142611 << 1e-6;
    QTest::newRow("ref 9809 i5") << "ref" << none << none << 0 << "A" << none << none << none << none << "ref9809.dat" << "f.tif" << 5 << 8288.50564238861 << 1e-6;
    // The first line of a simple file is lost; comments and blank lines are
    // no data lines.
    QTest::newRow("ref simple i0") << "ref" << none << none << 0 << "A" << none << none << none << none << "refsimple.txt" << "f.tif" << 0 << 9207.082668333278 << 1e-6;
    QTest::newRow("ref simple i1") << "ref" << none << none << 0 << "A" << none << none << none << none << "refsimple.txt" << "f.tif" << 1 << 9280.769488380703 << 1e-6;
    QTest::newRow("ref simple i2") << "ref" << none << none << 0 << "A" << none << none << none << none << "refsimple.txt" << "f.tif" << 2 << 9280.769488380703 << 1e-6;
    // The name wins over a reference table that was read.
    QTest::newRow("name over ref") << "name" << "#3" << none << 0 << "A" << none << none << none << none << "ref9809.dat" << "/d/8979_50eV.tif" << 0 << 8979.5 << 1e-9;
}

void TestEOFSetup::energyOfFile()
{
    QFETCH(QString, source);
    QFETCH(QString, pattern);
    QFETCH(QString, factor);
    QFETCH(int, unit);
    QFETCH(QString, even);
    QFETCH(QString, start);
    QFETCH(QString, delta);
    QFETCH(QString, end);
    QFETCH(QString, num);
    QFETCH(QString, ref);
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(double, expected);
    QFETCH(double, tolerance);

    EOFSetup w;
    w.show();
    Ui::EngOfFilesSetup *ui = w.ui;
    if (source == QLatin1String("name"))
        QTest::mouseClick(ui->FromFileName, Qt::LeftButton, {}, QPoint(8, ui->FromFileName->height() / 2));
    else if (source == QLatin1String("num"))
        QTest::mouseClick(ui->FromFileNum, Qt::LeftButton, {}, QPoint(8, ui->FromFileNum->height() / 2));
    else
        QTest::mouseClick(ui->FromRefFile, Qt::LeftButton, {}, QPoint(8, ui->FromRefFile->height() / 2));

    if (pattern.startsWith(QLatin1Char('#')))
        ui->PatternList->setCurrentIndex(pattern.mid(1).toInt() - 1);
    else if (!pattern.isEmpty())
        typeInto(ui->Pattern, pattern);
    if (!factor.isEmpty())
        typeInto(ui->Factor, factor);
    ui->DisplayUnit->setCurrentIndex(unit);
    (even == QLatin1String("E") ? ui->EvenInEnergy : ui->EvenInAngle)->setChecked(true);
    // Set directly: typing would recompute the linked fields.
    if (!start.isEmpty())
        ui->Start->setText(start);
    if (!delta.isEmpty())
        ui->Delta->setText(delta);
    if (!end.isEmpty())
        ui->End->setText(end);
    if (!num.isEmpty())
        ui->NumOfPoints->setText(num);
    if (!ref.isEmpty())
        w.refFileSelected(fixture(ref));

    if (!std::isfinite(expected) || tolerance == 0.0) {
        if (QByteArray(QTest::currentDataTag()).contains("zero"))
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("No finite energy for file"));
    }
    const double e = w.energyOfFile(file, index);
    QVERIFY2(std::abs(e - expected) <= tolerance,
             qPrintable(QString("got %1, expected %2").arg(e, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

void TestEOFSetup::noBraggAngleIsReported()
{
    EOFSetup w;
    w.ui->FromFileNum->setChecked(true);
    w.ui->EvenInAngle->setChecked(true);
    // 1000 eV lies below hc / 2d (1977.09 eV): no Bragg angle. The energies
    // are then stepped evenly between Start and End, and the fact reported.
    w.ui->Start->setText("1000");
    w.ui->End->setText("3000");
    w.ui->NumOfPoints->setText("4");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("No Bragg angle for Start 1000 eV"));
    QCOMPARE(w.energyOfFile("f.tif", 2), 2000.0);

    w.ui->Start->setText("8000");
    w.ui->End->setText("1500");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("No Bragg angle for End 1500 eV"));
    const double e = w.energyOfFile("f.tif", 4);
    QCOMPARE(e, 1500.0);
    QVERIFY(e > 0);

    // Just above the limit the angle is 90 degrees less a little: fine.
    double theta = 0;
    QVERIFY(w.energyToAngle(1977.1, theta));
    QVERIFY(theta > 89 && theta < 90);
    QVERIFY(!w.energyToAngle(1977.0, theta));
    QVERIFY(!w.energyToAngle(0.0, theta));
}

void TestEOFSetup::linkedNumberFields()
{
    EOFSetup w;
    w.show();
    // End typed: Delta = (End - Start) / Num.
    typeInto(w.ui->End, "8500");
    QCOMPARE(w.ui->Delta->text(), QStringLiteral("0.5"));
    // Start typed: End = Start + Num * Delta.
    typeInto(w.ui->Start, "8100");
    QCOMPARE(w.ui->End->text(), QStringLiteral("8600"));
    // Delta typed: End follows.
    typeInto(w.ui->Delta, "0.25");
    QCOMPARE(w.ui->End->text(), QStringLiteral("8350"));
    // Num typed: Delta follows, End stays.
    typeInto(w.ui->NumOfPoints, "3");
    QCOMPARE(w.ui->End->text(), QStringLiteral("8350"));
    QCOMPARE(w.ui->Delta->text(), QStringLiteral("83.3333"));
}

void TestEOFSetup::zeroPointsKeepDelta()
{
    EOFSetup w;
    w.show();
    QTest::ignoreMessage(QtDebugMsg, "Number of points is 0: Delta not changed");
    typeInto(w.ui->NumOfPoints, "0");
    QCOMPARE(w.ui->Delta->text(), QStringLiteral("1"));
    // Start with zero points typed: End follows the count in use (1000
    // steps of 1 eV), not the refused 0, which made End = Start.
    typeInto(w.ui->Start, "7000");
    QCOMPARE(w.ui->End->text(), QStringLiteral("8000"));
}

void TestEOFSetup::patternList()
{
    EOFSetup w;
    w.show();
    // Choosing a KeV pattern from the list sets the factor to 1000.
    w.ui->PatternList->setCurrentIndex(6);
    QCOMPARE(w.ui->Pattern->text(), EOFSetup::builtInPatterns.at(6));
    QCOMPARE(w.ui->Factor->text(), QStringLiteral("1000"));

    // Typing a pattern already in the list selects it and adds nothing.
    typeInto(w.ui->Pattern, EOFSetup::builtInPatterns.at(2));
    QCOMPARE(w.ui->PatternList->count(), 8);
    QCOMPARE(w.ui->PatternList->currentIndex(), 2);
    QCOMPARE(w.ui->Factor->text(), QStringLiteral("1"));

    // A new pattern ending in KeV is appended, selected, factor 1000.
    typeInto(w.ui->Pattern, "\\d+_\\d+KeV");
    QCOMPARE(w.ui->PatternList->count(), 9);
    QCOMPARE(w.ui->PatternList->currentIndex(), 8);
    QCOMPARE(w.ui->PatternList->itemText(8), QStringLiteral("\\d+_\\d+KeV"));
    QCOMPARE(w.ui->Factor->text(), QStringLiteral("1000"));

    // "eV" without "k" gives factor 1.
    typeInto(w.ui->Pattern, "\\d+eV");
    QCOMPARE(w.ui->PatternList->count(), 10);
    QCOMPARE(w.ui->Factor->text(), QStringLiteral("1"));

    // Going back to the user's pattern through the list.
    w.ui->PatternList->setCurrentIndex(8);
    QCOMPARE(w.ui->Pattern->text(), QStringLiteral("\\d+_\\d+KeV"));
    QCOMPARE(w.ui->Factor->text(), QStringLiteral("1000"));
    QCOMPARE(w.energyOfFile("/d/Cu_8_9795KeV.tif", 0), 8979.5);
}

void TestEOFSetup::refFileReplacedAndUnreadable()
{
    EOFSetup w;
    w.ui->FromRefFile->setChecked(true);
    w.refFileSelected(fixture("ref9809.dat"));
    QCOMPARE(w.refEnergies.size(), 3);
    QCOMPARE(w.ui->RefFilePath->text(), fixture("ref9809.dat"));

    // A second file replaces the table.
    w.refFileSelected(fixture("refsimple.txt"));
    QCOMPARE(w.refEnergies.size(), 2);

    // A file that cannot be opened changes nothing.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Can't open ref file.*nosuch"));
    w.refFileSelected(fixture("nosuch.dat"));
    QCOMPARE(w.refEnergies.size(), 2);
    QCOMPARE(w.ui->RefFilePath->text(), fixture("refsimple.txt"));

}

void TestEOFSetup::refFileEndlessInput_data()
{
    EndlessInput::addRows();
}

void TestEOFSetup::refFileEndlessInput()
{
    // Read as one endless first line, /dev/zero as a reference scan file
    // took several GB and ended in an abort; a pipe waited for ever. The
    // file is refused with its reason and the table read before stays.
    QFETCH(QString, source);
    QTemporaryDir dir;
    const QString file = EndlessInput::make(source, dir.path(), "9809 scan\nOffset\n  1  14.0  14.0\n");
    QVERIFY(!file.isEmpty());
    EOFSetup w;
    w.ui->FromRefFile->setChecked(true);
    w.refFileSelected(fixture("ref9809.dat"));
    const QVector<double> before = w.refEnergies;
    QCOMPARE(before.size(), 3);
    QVERIFY(w.refFileRefusal.isEmpty());

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("(Can't open ref file|Ref file) .*endless|zero"));
    w.refFileSelected(file);
    QCOMPARE(w.refFileRefusal, source == "long" ? EndlessInput::tooLong(4) : EndlessInput::notRegular());
    QCOMPARE(w.refEnergies, before);
    QCOMPARE(w.ui->RefFilePath->text(), fixture("ref9809.dat"));
}

void TestEOFSetup::refusedFilePickedIsShown()
{
    // Picked with the panel's button, a refused file is shown to the user
    // with the reason; the same file from a statement (refFileSelected
    // called directly) opens no notice.
    EOFSetup w;
    w.show();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Can't open ref file .*zero"));
    QVERIFY(noticecheck::chooseInDialog(w.ui->SelRefFile, "/dev/zero"));
    QCOMPARE(noticecheck::take(),
             QStringList{"The reference scan file was not read. | /dev/zero: " + EndlessInput::notRegular()});
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Can't open ref file .*zero"));
    w.refFileSelected("/dev/zero");
    QCOMPARE(noticecheck::take(), QStringList());
}

void TestEOFSetup::refFileBadLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    // Each line of the file is a file's energy: a line that gives none,
    // dropped or taken, would shift or spoil every later energy. Line
    // numbers count the file's lines from 1, its first line included.
    QTest::newRow("simple: column title") << QByteArray("angles\n12.5\nAngle\n12.3\n")
                                          << "line 3: the angle \"Angle\" is not a number";
    QTest::newRow("9809: word as angle")
        << QByteArray("9809 scan\nMono D= 3.13553\nOffset 0 0\n 1 14.0 1 2 3\n# note\n 2 abc 1 2 3\n 3 13.8 1 2 3\n")
        << "line 6: the angle \"abc\" is not a number";
    QTest::newRow("9809: line without angle")
        << QByteArray("9809 scan\nOffset 0 0\n 1 14.0 1 2 3\n 2\n 3 13.8 1 2 3\n") << "line 4 has no angle in column 2";
    // A Bragg angle lies above 0 and at most at 90 degrees; outside, the
    // sine gives a negative, infinite or absurd energy (180 gave 2.2e13 eV,
    // 90.000001 an energy below 90 degrees' one).
    QTest::newRow("negative angle") << QByteArray("angles\n14.0\n-45\n13.8\n")
                                    << "line 3: the angle -45 lies outside 0 to 90 degrees (0 excluded)";
    QTest::newRow("zero angle") << QByteArray("angles\n# first\n0\n")
                                << "line 3: the angle 0 lies outside 0 to 90 degrees (0 excluded)";
    QTest::newRow("angle of 360 degrees") << QByteArray("angles\n14.0\n360\n")
                                          << "line 3: the angle 360 lies outside 0 to 90 degrees (0 excluded)";
    QTest::newRow("9809: angle of 180 degrees")
        << QByteArray("9809 scan\nOffset 0 0\n 1 14.0 1 2 3\n 2 180 1 2 3\n 3 13.8 1 2 3\n")
        << "line 4: the angle 180 lies outside 0 to 90 degrees (0 excluded)";
    QTest::newRow("angle just above 90 degrees") << QByteArray("angles\n14.0\n90.000001\n")
                                                 << "line 3: the angle 90.000001 lies outside 0 to 90 degrees (0 "
                                                    "excluded)";
    QTest::newRow("angle nan") << QByteArray("angles\n14.0\nnan\n")
                               << "line 3: the angle nan lies outside 0 to 90 degrees (0 excluded)";
    // Above 0 but so small that the energy is no X-ray energy.
    QTest::newRow("angle of 1e-300 degrees") << QByteArray("angles\n14.0\n1e-300\n")
                                             << "line 3: the angle 1e-300 gives 1.13e+305 eV, more than 1 MeV";
    QTest::newRow("angle of 0.05 degrees") << QByteArray("angles\n0.05\n")
                                           << "line 2: the angle 0.05 gives 2.27e+06 eV, more than 1 MeV";
    // A file without a single energy would leave every image with an
    // invented one.
    QTest::newRow("no data line") << QByteArray("angles\n# none\n\n") << "no line holds an angle";
    QTest::newRow("9809 without Offset") << QByteArray("9809 header\n  1  14.0  14.0\n")
                                         << "no line begins with \"Offset\"";
    QTest::newRow("9809 nothing after Offset") << QByteArray("9809 header\nOffset 0 0\n\n")
                                               << "no line holds an angle";
}

void TestEOFSetup::refFileBadLines()
{
    // Picked with the panel's button as a user does: the file is refused
    // with its line, shown in a notice, and the table read before stays.
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QFile f(dir.filePath("scan.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    EOFSetup w;
    w.show();
    w.ui->FromRefFile->setChecked(true);
    w.refFileSelected(fixture("ref9809.dat"));
    const QVector<double> before = w.refEnergies;
    QCOMPARE(before.size(), 3);

    QTest::ignoreMessage(QtDebugMsg, qPrintable("Ref file " + f.fileName() + " refused: " + reason));
    QVERIFY(noticecheck::chooseInDialog(w.ui->SelRefFile, f.fileName()));
    QCOMPARE(noticecheck::take(), QStringList{"The reference scan file was not read. | " + f.fileName() + ": " + reason});
    QCOMPARE(w.refFileRefusal, reason);
    QCOMPARE(w.refEnergies, before);
    QCOMPARE(w.ui->RefFilePath->text(), fixture("ref9809.dat"));
    QCOMPARE(w.energyOfFile("f.tif", 1), before.at(1));
}

void TestEOFSetup::refFileAnglesAtTheBounds()
{
    // 90 degrees is the largest Bragg angle (hc / 2d, 1977.09 eV); 0.2
    // degrees still gives an energy below 1 MeV. Both are taken.
    QTemporaryDir dir;
    QFile f(dir.filePath("scan.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("angles\n90\n0.2\n");
    f.close();
    EOFSetup w;
    w.ui->FromRefFile->setChecked(true);
    w.refFileSelected(f.fileName());
    QCOMPARE(w.refFileRefusal, QString());
    QCOMPARE(w.refEnergies.size(), 2);
    QVERIFY(std::abs(w.energyOfFile("f.tif", 0) - EOFSetup::hc / (2 * 3.13553)) < 1e-9);
    QVERIFY(std::abs(w.energyOfFile("f.tif", 1) - 566394.54) < 0.01);
}

void TestEOFSetup::invalidPatternTyped()
{
    // A pattern that is no regular expression, typed by the user: the field
    // is marked and says why, the list and the factor stay, and files get
    // their energy by the pattern taken before (not their index).
    EOFSetup w;
    w.show();
    w.ui->PatternList->setCurrentIndex(6); // a KeV pattern: factor 1000
    const QString taken = w.ui->Pattern->text();
    const QString style = w.ui->Pattern->styleSheet();
    typeInto(w.ui->Pattern, "((((");
    QCOMPARE(w.ui->Pattern->text(), QStringLiteral("(((("));
    QCOMPARE(w.ui->PatternList->count(), 8);
    QCOMPARE(w.ui->PatternList->currentIndex(), 6);
    QCOMPARE(w.ui->Factor->text(), QStringLiteral("1000"));
    QVERIFY(w.ui->Pattern->styleSheet() != style);
    QCOMPARE(w.ui->Pattern->toolTip(),
             QStringLiteral("Not a regular expression: missing closing parenthesis at character 4. "
                            "Files get their energy by the pattern %1.")
                 .arg(taken));
    QCOMPARE(w.energyOfFile("/d/Cu_08_979500KeV.tif", 3), 8979.5);
    QVERIFY(PanelCheck::saveShot(&w, "EOFSetup-invalid-pattern"));

    // A valid pattern typed over it is taken, and the mark goes.
    typeInto(w.ui->Pattern, "\\d{4}");
    QCOMPARE(w.ui->Pattern->styleSheet(), style);
    QCOMPARE(w.ui->Pattern->toolTip(), QString());
    QCOMPARE(w.ui->PatternList->count(), 9);
    QCOMPARE(w.ui->Factor->text(), QStringLiteral("1"));
    QCOMPARE(w.energyOfFile("/d/E8979.tif", 3), 8979.0);

    // In Japanese, the tool tip's sentence is translated.
    Q_INIT_RESOURCE(korvelin);
    QTranslator translator;
    QVERIFY(translator.load(":/Korvelin_ja_JP.qm"));
    QCoreApplication::installTranslator(&translator);
    typeInto(w.ui->Pattern, "a)");
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(w.ui->Pattern->toolTip(),
             QString::fromUtf8("正規表現ではありません: unmatched closing parenthesis at character 1。"
                               "ファイルのエネルギーはパターン \\d{4} で求めます。"));
}

void TestEOFSetup::invalidCountTyped_data()
{
    // The text typed into Num and why it is no number of steps.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("why");
    QTest::newRow("0") << "0" << "0 is less than 1";
    QTest::newRow("-2") << "-2" << "-2 is less than 1";
    QTest::newRow("1.5") << "1.5" << "\"1.5\" is no whole number";
}

void TestEOFSetup::invalidCountTyped()
{
    // A number of steps below 1 typed by the user (no steps gave every file
    // its index as energy, a negative count energies beyond End): the field
    // is marked and says why, Delta stays, and files get their energy by
    // the count taken before.
    QFETCH(QString, typed);
    QFETCH(QString, why);
    EOFSetup w;
    w.show();
    w.ui->FromFileNum->setChecked(true);
    const QString style = w.ui->NumOfPoints->styleSheet();
    // Even in angle from 8000 to 9000 eV: file 250 of 500 steps lies where
    // file 500 of 1000 steps does.
    typeInto(w.ui->NumOfPoints, "500");
    QCOMPARE(w.ui->Delta->text(), QStringLiteral("2"));
    QCOMPARE(w.energyOfFile("f.tif", 250), 8469.74380300286);

    typeInto(w.ui->NumOfPoints, typed);
    QCOMPARE(w.energyOfFile("f.tif", 250), 8469.74380300286);
    QCOMPARE(w.ui->NumOfPoints->text(), typed);
    QVERIFY(w.ui->NumOfPoints->styleSheet() != style);
    QCOMPARE(w.ui->NumOfPoints->toolTip(),
             QStringLiteral("Not a number of steps: %1. Files get their energy by 500 steps.").arg(why));
    QCOMPARE(w.ui->Delta->text(), QStringLiteral("2"));

    // A new Start or Delta computes End with the count in use: the refused
    // count made End equal Start, and every file got the energy of Start.
    typeInto(w.ui->Start, "8100");
    QCOMPARE(w.ui->End->text(), QStringLiteral("9100"));
    QVERIFY(w.energyOfFile("f.tif", 500) > 8100.0 + 1.0);
    typeInto(w.ui->Delta, "1.5");
    QCOMPARE(w.ui->End->text(), QStringLiteral("8850"));
    typeInto(w.ui->Start, "8000");
    typeInto(w.ui->Delta, "2");
    QCOMPARE(w.ui->End->text(), QStringLiteral("9000"));
    QCOMPARE(w.energyOfFile("f.tif", 250), 8469.74380300286);

    // A valid count typed over it is taken, and the mark goes.
    typeInto(w.ui->NumOfPoints, "1000");
    QCOMPARE(w.ui->NumOfPoints->styleSheet(), style);
    QCOMPARE(w.ui->NumOfPoints->toolTip(), QString());
    QCOMPARE(w.ui->Delta->text(), QStringLiteral("1"));
    QCOMPARE(w.energyOfFile("f.tif", 500), 8469.74380300286);
}

void TestEOFSetup::look()
{
    EOFSetup w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(PanelCheck::saveShot(&w, "EOFSetup"));
    // The form is 476 x 286; a larger font may make it taller, never clipped.
    QCOMPARE(w.width(), 476);
    QVERIFY(w.height() >= 286);
    QCOMPARE(PanelCheck::clippedChildren(&w).join(","), QString());
}

QTEST_MAIN(TestEOFSetup)
#include "tst_eofsetup.moc"
