// A real start of the program as main runs it: options, translation, the
// main window shown, and a clean end when the window is closed.
#include <QtTest>
#include <QApplication>
#include <QTimer>

#include "Application.h"
#include "ArgvBuilder.h"
#include "Body.h"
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
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("showSpectrum");
    QTest::addColumn<QString>("dataRoot");
    QTest::newRow("English") << QStringList{"korvelin", "-e", "-d", "/data/root"} << "Show Spectrum" << "/data/root";
    // Without -e the compiled-in Japanese translation is installed.
    QTest::newRow("Japanese") << QStringList{"korvelin"} << QString::fromUtf8("スペクトル表示") << defaultDataDir();
}

void TstProgramStart::startAndClose()
{
    QFETCH(QStringList, args);
    QFETCH(QString, showSpectrum);
    QFETCH(QString, dataRoot);

    ArgvBuilder cmd(args);

    bool shown = false, plotShown = false;
    QString buttonText, root, title;
    const int result = runKorvelin(cmd.argc(), cmd.argv(), [&](Body *body) {
        shown = body->isVisible();
        plotShown = body->plotWindow->isVisible();
        buttonText = body->ui.ShowTavrix->text();
        title = body->windowTitle();
        root = dataRoot;
        if (!qEnvironmentVariableIsEmpty("KORVELIN_SAVE_PNG"))
            body->grab().save(qEnvironmentVariable("KORVELIN_SAVE_PNG") + "/start-" + QTest::currentDataTag() + ".png");
        // Close the main window as the user would, once the loop runs.
        QTimer::singleShot(200, body, &QWidget::close);
    });
    QCOMPARE(result, 0);
    QVERIFY(shown);
    QVERIFY(plotShown);
    QCOMPARE(title, QString("Korvelin"));
    QCOMPARE(buttonText, showSpectrum);
    QCOMPARE(root, dataRoot);
}

QTEST_APPLESS_MAIN(TstProgramStart)
#include "tst_programstart.moc"
