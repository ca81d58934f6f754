// libFuzzer harness of a batch run: the input is a batch text that the
// interpreter runs to its end, every statement answered at once as the main
// window would answer it. A run is cut after a fixed number of statements
// (loops may legitimately go on for a long time).
#include "BatchDispatcher.h"
#include "CmdLine.h"
#include "CmdWordRec.h"
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool init = [] {
        fuzz::quietOnce();
        initBatchCmds();
        return true;
    }();
    (void)init;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(qMin<size_t>(size, 1 << 24)));
    const QStringList lines = text.split(QLatin1Char('\n'));

    BatchDispatcher dispatcher;
    int handed = 0;
    qint64 logged = 0;
    QObject::connect(&dispatcher, &BatchDispatcher::execCmdSig, [&](const CmdLine &cmd, bool) {
        handed++;
        qint64 length = 0;
        for (const QString &a : cmd.args)
            length += a.size();
        // Substitution is bounded per statement; the unsubstituted text of
        // the input may be longer only where no loop value was put in.
        fuzz::require(length <= qMax<qint64>(BatchDispatcher::maxSubstitutedLength, text.size()),
                      "arguments within the substitution bound");
    });
    QObject::connect(&dispatcher, &BatchDispatcher::Log, [&](const QString &t) { logged += t.size(); });
    dispatcher.doDispatchCmds(lines);
    const int limit = 300;
    int answered = 0;
    while (answered < handed && handed < limit) {
        answered = handed;
        dispatcher.finishBatchExec();
    }
    return 0;
}
