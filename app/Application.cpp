#include "Application.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QStyleFactory>
#include <QTranslator>

#include <csignal>

#include "BatchCtrl.h"
#include "BatchDispatcher.h"
#include "Body.h"
#include "ConfigOptions.h"
#include "Globals.h"
#include "InitGlobals.h"
#include "StartupChoices.h"

static void initResources()
{
    Q_INIT_RESOURCE(korvelin);
}

// Without a screen nobody can close the window once the batch of "-x" has
// ended without "quit": the end of the run ends the program, with status 0
// when the run wrote no "Err:" line into the batch log and 1 when it did.
static void endProgramWithBatch(Body *body)
{
    BatchCtrl *ctrl = body->batchCtrl;
    QObject::connect(body->batchDispatcher, &BatchDispatcher::runEnded, ctrl, [ctrl] {
        const int errs = ctrl->errLinesOfRun;
        const int status = errs > 0 ? 1 : 0;
        const QString after = errs > 0 ? QStringLiteral(" after %1 \"Err:\" line%2").arg(errs).arg(errs > 1 ? "s" : "")
                                       : QString();
        ctrl->Log(QStringLiteral("The batch has ended without \"quit\"%1; with no screen to go on with, the program "
                                 "ends (exit status %2)\n")
                      .arg(after)
                      .arg(status));
        QCoreApplication::exit(status);
    });
}

int runKorvelin(int argc, char *argv[], const std::function<void(Body *)> &started)
{
    // A write beyond the file-size limit (ulimit -f) would raise SIGXFSZ and
    // end the program in the middle of a save; ignored, the write fails with
    // EFBIG and the save is refused with its reason ("File too large").
    std::signal(SIGXFSZ, SIG_IGN);
    initResources();
    initGlobals();
    configOptions = ConfigOptions();
    configOptions.parseArgs(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    int result;
    {
        QApplication app(argc, argv);
        QTranslator *translator = new QTranslator;
        const StartupChoices choices = computeStartupChoices(configOptions, dataRoot);
        dataRoot = choices.dataRoot;
        if (!choices.english) {
            translator->load(":Korvelin_ja_JP", QCoreApplication::applicationDirPath());
            QCoreApplication::installTranslator(translator);
        }
        Body *body = new Body;
        QObject::connect(body, SIGNAL(finishing()), &app, SLOT(closeAllWindows()));
        body->show();
        bool batchRead = true;
        if (!choices.batchFile.isEmpty())
            batchRead = body->batchCtrl->setBatchFile(choices.batchFile);
        // Without a screen nobody can load another batch file or close the
        // window: a run asked for from a file that cannot be read ends here,
        // with the batch log's "Err:" line in the debug output, and a run
        // that ends without "quit" ends the program.
        const QString platform = QGuiApplication::platformName();
        const bool headless = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
        if (!batchRead && choices.runBatch && headless) {
            result = 1;
        } else {
            if (choices.runBatch && headless)
                endProgramWithBatch(body);
            if (choices.runBatch)
                body->batchCtrl->execBatchSlot();
            if (started)
                started(body);
            result = app.exec();
        }
        delete body;
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    return result;
}
