#include "LoopRec.h"

int LoopRec::stepValue() const
{
    // Text that is no number reads 0; a zero step counts as 1.
    const int f = step.toInt();
    return f == 0 ? 1 : f;
}

bool LoopRec::stepRunsAgainstDirection() const
{
    // Counting up adds the step and counting down subtracts it, so in either
    // direction a negative step moves the counter away from the end.
    return stepValue() < 0;
}

int LoopRec::advance(int lineIndex)
{
    // A loop whose counter would never reach its end stops here instead of
    // repeating until the run is stopped.
    if (stepRunsAgainstDirection())
        return lineIndex;
    const int b = start.toInt();
    const int c = end.toInt();
    // 64-bit arithmetic: a counter next to the int limits must not overflow.
    qint64 g = current.toInt();
    const qint64 f = stepValue();
    bool ended;
    if (b >= c) {
        g -= f;
        ended = g < c;
    } else {
        g += f;
        ended = g > c;
    }
    if (ended)
        return lineIndex;
    // Not ended: g lies between the end and the old counter, so it fits an int.
    current = counterText(static_cast<int>(g));
    return forLine;
}

QString LoopRec::counterText(int g) const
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
