#include "LoopRec.h"

namespace {

// A loop value as a 64-bit integer: the empty text reads 0; ok tells whether
// a written value is a number.
qint64 loopNumber(const QString &text, bool *ok = nullptr)
{
    if (text.isEmpty()) {
        if (ok)
            *ok = true;
        return 0;
    }
    bool valid = false;
    const qint64 v = text.toLongLong(&valid, 10);
    if (ok)
        *ok = valid;
    return valid ? v : 0;
}

} // namespace

qint64 LoopRec::stepValue() const
{
    // Text that is no number reads 0; a zero step counts as 1.
    const qint64 f = loopNumber(step);
    return f == 0 ? 1 : f;
}

bool LoopRec::stepRunsAgainstDirection() const
{
    // Counting up adds the step and counting down subtracts it, so in either
    // direction a negative step moves the counter away from the end.
    return stepValue() < 0;
}

bool LoopRec::boundsAreNumbers() const
{
    bool startOk = false;
    bool endOk = false;
    loopNumber(start, &startOk);
    loopNumber(end, &endOk);
    return startOk && endOk;
}

int LoopRec::advance(int lineIndex)
{
    // A loop whose counter would never reach its end, or whose bounds are no
    // numbers, stops here instead of counting towards a bound it misread.
    if (stepRunsAgainstDirection() || !boundsAreNumbers())
        return lineIndex;
    // 64-bit bounds and counter: values beyond the int range count as
    // written; a counter that would leave the 64-bit range has passed its end.
    const qint64 b = loopNumber(start);
    const qint64 c = loopNumber(end);
    qint64 g = loopNumber(current);
    const qint64 f = stepValue();
    bool ended;
    if (b >= c)
        ended = __builtin_sub_overflow(g, f, &g) || g < c;
    else
        ended = __builtin_add_overflow(g, f, &g) || g > c;
    if (ended)
        return lineIndex;
    current = counterText(g);
    return forLine;
}

QString LoopRec::counterText(qint64 g) const
{
    QString digits = QString::number(g);
    if (start.size() > 1 && start.startsWith(QLatin1Char('0')) && digits.size() < start.size()) {
        // Zeros go between a minus sign and the digits.
        const bool negative = g < 0;
        if (negative)
            digits.remove(0, 1);
        digits = digits.rightJustified(start.size() - (negative ? 1 : 0), QLatin1Char('0'));
        if (negative)
            digits.prepend(QLatin1Char('-'));
    }
    return digits;
}
