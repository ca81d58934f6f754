// The spectrum file picker: choosing or loading a name, Clear, and the Use box.
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "NoticeCheck.h"
#include "PanelCheck.h"
#include "XafsFileSelect.h"
#include "ui_XafsFileSelect.h"

class TestXafsFileSelect : public QObject
{
    Q_OBJECT
private slots:
    void loadAnnouncesEveryTime();
    void clearForgetsTheFile();
    void useBox();
    void chooseInDialog();
    void refusalShownForTheUsersChoiceOnly();
    void look();
};

void TestXafsFileSelect::loadAnnouncesEveryTime()
{
    XafsFileSelect p;
    QCOMPARE(p.objectName(), QStringLiteral("XafsFileSelect"));
    QCOMPARE(p.windowTitle(), QStringLiteral("XAFS File Select"));
    QVERIFY(!p.loaded);
    QVERIFY(p.ui->Selected->isReadOnly());
    QSignalSpy spy(&p, &XafsFileSelect::newFile);

    p.load("/d/CuFoil.dat");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("/d/CuFoil.dat"));
    QCOMPARE(p.ui->Selected->text(), QStringLiteral("/d/CuFoil.dat"));
    QVERIFY(p.loaded);

    // The same name again: announced again, so the owner reloads it.
    p.load("/d/CuFoil.dat");
    QCOMPARE(spy.count(), 2);
    p.fileSelected("/d/Cu2O.dat");
    QCOMPARE(spy.count(), 3);
    QCOMPARE(p.ui->Selected->text(), QStringLiteral("/d/Cu2O.dat"));
}

void TestXafsFileSelect::clearForgetsTheFile()
{
    XafsFileSelect p;
    p.show();
    QSignalSpy spy(&p, &XafsFileSelect::newFile);
    QSignalSpy cleared(&p, &XafsFileSelect::cleared);
    p.load("/d/CuFoil.dat");
    QCOMPARE(cleared.count(), 0);

    // The Clear button empties the name and the loaded flag, and tells the
    // owner, which drops the spectrum it loaded: no file is announced.
    QTest::mouseClick(p.ui->Clear, Qt::LeftButton);
    QCOMPARE(p.ui->Selected->text(), QString());
    QVERIFY(!p.loaded);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(cleared.count(), 1);

    p.load("/d/CuO.dat");
    QVERIFY(p.loaded);
    p.clear();
    QVERIFY(!p.loaded);
    QCOMPARE(p.ui->Selected->text(), QString());
    QCOMPARE(cleared.count(), 2);
    QCOMPARE(spy.count(), 2);
}

void TestXafsFileSelect::useBox()
{
    XafsFileSelect p;
    p.show();
    QVERIFY(!p.ui->Use->isVisible());
    QVERIFY(p.ui->Use->isChecked());
    QSignalSpy spy(&p, &XafsFileSelect::changedUse);

    p.setUse(true); // already checked
    QCOMPARE(spy.count(), 0);
    p.setUse(false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);

    p.showUse(true);
    QVERIFY(p.ui->Use->isVisible());
    QTest::mouseClick(p.ui->Use, Qt::LeftButton);
    QVERIFY(p.ui->Use->isChecked());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    p.showUse(false);
    QVERIFY(!p.ui->Use->isVisible());
}

void TestXafsFileSelect::chooseInDialog()
{
    QTemporaryDir dir;
    QFile f(dir.filePath("std.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    XafsFileSelect p;
    p.show();
    QFileDialog *dialog = p.findChild<QFileDialog *>();
    QVERIFY(!dialog); // the dialog is a window of its own, without parent
    QSignalSpy spy(&p, &XafsFileSelect::newFile);
    QTest::mouseClick(p.ui->Select, Qt::LeftButton);
    QWidget *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QFileDialog *>(w) && w->isVisible())
            shown = w;
    QVERIFY(shown);
    dialog = static_cast<QFileDialog *>(shown);
    QCOMPARE(dialog->nameFilters(), (QStringList{"XAFS Data File (*.dat)", "Any Files (* *.*)"}));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->setDirectory(dir.path());
    auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(name);
    QTest::keyClicks(name, "std.dat");
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), dir.filePath("std.dat"));
    QCOMPARE(p.ui->Selected->text(), dir.filePath("std.dat"));
    QVERIFY(p.loaded);
}

void TestXafsFileSelect::refusalShownForTheUsersChoiceOnly()
{
    // The owner refuses every file: the user who chose it in the dialog is
    // told; a file the program hands over (a batch statement) is not shown.
    XafsFileSelect p;
    p.show();
    connect(&p, &XafsFileSelect::newFile, &p, [&p](const QString &f) { p.refuse("Not loaded.", f + ": no spectrum"); });
    p.load("/data/a.dat");
    QCOMPARE(noticecheck::take(), QStringList());
    QVERIFY(noticecheck::chooseInDialog(p.ui->Select, "/data/b.dat"));
    QCOMPARE(noticecheck::take(), QStringList{"Not loaded. | /data/b.dat: no spectrum"});
    p.load("/data/c.dat");
    QCOMPARE(noticecheck::take(), QStringList());
    // Refused outside the hand-over: nothing to tell.
    p.refuse("Not loaded.", "late");
    QCOMPARE(noticecheck::take(), QStringList());
}

void TestXafsFileSelect::look()
{
    XafsFileSelect p;
    p.resize(520, 24);
    p.ui->Select->setText("Select Std.");
    p.showUse(true);
    p.load("/data/2021_0908/standards/Cu_foil_transmission.dat");
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QVERIFY(PanelCheck::saveShot(&p, "XafsFileSelect"));
    QCOMPARE(p.width(), 520);
    QCOMPARE(PanelCheck::clippedChildren(&p).join(","), QString());
    // Clear keeps its natural width; the name field takes the rest.
    QCOMPARE(p.ui->Clear->width(), p.ui->Clear->sizeHint().width());
    QVERIFY(p.ui->Selected->width() > p.ui->Select->width());
}

QTEST_MAIN(TestXafsFileSelect)
#include "tst_xafsfileselect.moc"
