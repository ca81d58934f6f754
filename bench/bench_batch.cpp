// The batch path's own cost: statements that only set form widgets, run from
// the batch window through the interpreter in its thread, the queued hand-over
// to the main window, Body::execCmdSlot with its command table, the queued
// answer and the log line of every statement. Target: at least 10000
// statements per second.
//
// Against it, in the same run, the same statements handed straight to the
// command table's handlers in the GUI thread (parsed once beforehand): the
// widget work alone, without interpreter, threads and log.
//
// The batch log also goes to the debug output; run with 2>/dev/null.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>

#include <memory>

#include "BatchCommands.h"
#include "BatchCtrl.h"
#include "BatchDispatcher.h"
#include "Body.h"
#include "CmdWordRec.h"
#include "InitGlobals.h"

namespace {

// Widget-setting statements of the main window, its energy panels, the plot
// window, the save configuration and the analysis window.
const char *const statements[] = {
    "set_band_w 3",
    "analyzer_set_ra_energy 7100.5",
    "cut_f_i0 2",
    "eng_by_name_factor_i1 1.0000123",
    "analyzer_set_LCF_mode 1",
    "saveDataCfg_tiff_scale_max 2.5",
    "xafs_view_normalize 1",
    "analyzer_elems_bg_dE x 3",
    "set_fluo_type 0",
    "analyzer_set_ra_factor 0.75",
};
const int nStatements = sizeof(statements) / sizeof(statements[0]);

// Made on first use, deleted before the application object.
std::unique_ptr<Body> theBody;

Body &body()
{
    if (!theBody) {
        theBody.reset(new Body);
        // The file dialogs' models fill in the background after they are
        // made: let them settle before anything is timed.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return *theBody;
}

QString batchText(int n)
{
    QStringList lines;
    for (int i = 0; i < n; i++)
        lines << QString::fromLatin1(statements[i % nStatements]);
    lines << QStringLiteral(":echo bench-run-ended");
    return lines.join(QLatin1Char('\n'));
}

void BM_BatchRun(benchmark::State &state)
{
    Body &b = body();
    const int n = int(state.range(0));
    b.batchCtrl->BatchCmds->setPlainText(batchText(n));
    QEventLoop loop;
    QObject ctx;
    QObject::connect(b.batchDispatcher, &BatchDispatcher::Log, &ctx, [&loop](const QString &t) {
        if (t.contains(QLatin1String("bench-run-ended")))
            loop.quit();
    });
    for (auto _ : state) {
        b.batchCtrl->BatchLogs->clear();
        b.batchCtrl->execBatchSlot();
        loop.exec();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BatchRun)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_HandlersDirect(benchmark::State &state)
{
    Body &b = body();
    const int n = int(state.range(0));
    QVector<CmdLine> cmds;
    QVector<BatchHandler> handlers;
    for (int i = 0; i < nStatements; i++) {
        CmdLine c;
        c.parse(QString::fromLatin1(statements[i]));
        CmdLine word;
        word.parse(c.command);
        cmds << c;
        handlers << batchCommands().at(lookupCommandWord(word));
    }
    for (auto _ : state) {
        for (int i = 0; i < n; i++)
            benchmark::DoNotOptimize(handlers[i % nStatements](b, cmds[i % nStatements]));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HandlersDirect)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initGlobals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theBody.reset();
    return 0;
}
