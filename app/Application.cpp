#include "Application.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QStyleFactory>
#include <QTranslator>

#include "BatchCtrl.h"
#include "Body.h"
#include "ConfigOptions.h"
#include "Globals.h"
#include "InitGlobals.h"
#include "StartupChoices.h"

static void initResources()
{
    Q_INIT_RESOURCE(korvelin);
}

int runKorvelin(int argc, char *argv[], const std::function<void(Body *)> &started)
{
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
        // with the batch log's "Err:" line in the debug output.
        const QString platform = QGuiApplication::platformName();
        const bool headless = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
        if (!batchRead && choices.runBatch && headless) {
            result = 1;
        } else {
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
