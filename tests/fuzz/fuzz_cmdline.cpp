// libFuzzer harness of the batch command-line parser and the word tables.
#include "CmdLine.h"
#include "CmdWordRec.h"
#include "FuzzCommon.h"
#include "TextUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The word tables are built once per process, on the first input, and shared by every later
    // one.
    static const bool init = [] {
        fuzz::quietOnce();
        initBatchCmds();
        return true;
    }();
    (void)init;
    // The input is cut to 16 Mi bytes (1 << 24) before decoding, so its length fits the int that
    // fromUtf8 takes.
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(qMin<size_t>(size, 1 << 24)));
    CmdLine cmd;
    cmd.rawLine = text;
    cmd.parse(text);
    // rawLine is set before parse and must come out unchanged.
    fuzz::require(cmd.rawLine == text, "parse leaves rawLine");
    fuzz::require(text.startsWith(cmd.line), "line is a prefix of the text");
    fuzz::require(!cmd.line.contains(QLatin1Char('#')), "the comment is cut");
    for (const QString &a : qAsConst(cmd.args))
        fuzz::require(!a.isEmpty(), "no empty argument");
    fuzz::require(cmd.isControl == cmd.command.startsWith(QLatin1Char(':')), "isControl from the command word");
    // These calls only run the code under the sanitizers; their results are ignored. arg(-1) and
    // arg(args.size()) are each one step outside the valid indices.
    cmd.isControlWord();
    cmd.isCommandWord();
    cmd.arg(-1);
    cmd.arg(cmd.args.size());
    lineContinues(text);
    return 0;
}
