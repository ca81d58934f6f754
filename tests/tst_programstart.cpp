// A real start of the program as main runs it: options, translation, the
// main window shown, and a clean end when the window is closed.
#include <QtTest>
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "Application.h"
#include "ArgvBuilder.h"
#include "BatchCtrl.h"
#include "Body.h"
#include "SelectDataFiles.h"
#include "Globals.h"
#include "Tavrix.h"

class TstProgramStart : public QObject
{
    Q_OBJECT
private slots:
    void startAndClose_data();
    void startAndClose();
};

void TstProgramStart::startAndClose_data()
{
    // The program starts in a working folder of its own; "<cwd>" stands for
    // it. config: the text of its "config.cfg" (none when empty); withDefault:
    // the built-in default folder exists there.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<QString>("showSpectrum");
    QTest::addColumn<QString>("dataRoot");
    QTest::addColumn<QString>("batchDir");
    const QString ja = QString::fromUtf8("スペクトル表示");
    // A folder given by -d or the configuration is kept as given, also one
    // that does not exist.
    QTest::newRow("English, -d") << QStringList{"korvelin", "-e", "-d", "/data/root"} << "" << false << "Show Spectrum"
                                 << "/data/root" << "<cwd>";
    QTest::newRow("DataRoot of the configuration") << QStringList{"korvelin", "-e"} << "DataRoot /no/such/root\n"
                                                   << false << "Show Spectrum" << "/no/such/root" << "<cwd>";
    // Without -e the compiled-in Japanese translation is installed. Without
    // a folder given, the dialogs start in the working folder unless the
    // built-in default exists.
    QTest::newRow("Japanese, no default folder") << QStringList{"korvelin"} << "" << false << ja << "<cwd>" << "<cwd>";
    QTest::newRow("default folder exists") << QStringList{"korvelin", "-e"} << "" << true << "Show Spectrum"
                                           << "<cwd>/" + defaultDataDir() << "<cwd>/" + defaultDataDir();
}

void TstProgramStart::startAndClose()
{
    QFETCH(QStringList, args);
    QFETCH(QString, config);
    QFETCH(bool, withDefault);
    QFETCH(QString, showSpectrum);
    QFETCH(QString, dataRoot);
    QFETCH(QString, batchDir);

    QTemporaryDir cwd;
    QVERIFY(cwd.isValid());
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    const QString here = QDir::currentPath();
    dataRoot.replace("<cwd>", here);
    batchDir.replace("<cwd>", here);
    if (!config.isEmpty()) {
        QFile f("config.cfg");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(config.toUtf8());
    }
    if (withDefault)
        QVERIFY(QDir().mkdir(defaultDataDir()));

    ArgvBuilder cmd(args);

    bool shown = false, plotShown = false;
    QString buttonText, root, batchRoot, title, seriesDialogAt, batchDialogAt;
    const int result = runKorvelin(cmd.argc(), cmd.argv(), [&](Body *body) {
        shown = body->isVisible();
        plotShown = body->plotWindow->isVisible();
        buttonText = body->ui.ShowTavrix->text();
        title = body->windowTitle();
        root = ::dataRoot;
        batchRoot = ::batchDir;
        // Where the dialogs open: a series' file picker and the batch
        // window's loader.
        seriesDialogAt = body->ui.SelectI1Files->fileDialog->directory().absolutePath();
        batchDialogAt = body->batchCtrl->loadDialog->directory().absolutePath();
        if (!qEnvironmentVariableIsEmpty("KORVELIN_SAVE_PNG"))
            body->grab().save(qEnvironmentVariable("KORVELIN_SAVE_PNG") + "/start-" + QTest::currentDataTag() + ".png");
        // Close the main window as the user would, once the loop runs.
        QTimer::singleShot(200, body, &QWidget::close);
    });
    QVERIFY(QDir::setCurrent(oldCwd));
    QCOMPARE(result, 0);
    QVERIFY(shown);
    QVERIFY(plotShown);
    QCOMPARE(title, QString("Korvelin"));
    QCOMPARE(buttonText, showSpectrum);
    QCOMPARE(root, dataRoot);
    QCOMPARE(batchRoot, batchDir);
    // A folder that exists is where the dialogs open.
    if (QFileInfo(dataRoot).isDir())
        QCOMPARE(seriesDialogAt, dataRoot);
    QCOMPARE(batchDialogAt, batchDir);
}

QTEST_APPLESS_MAIN(TstProgramStart)
#include "tst_programstart.moc"
