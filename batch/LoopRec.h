// One ":for" loop of a batch run: its name, where its statement ends, the
// token replaced in later arguments and its counter, all kept as written.
#ifndef KORVELIN_LOOPREC_H
#define KORVELIN_LOOPREC_H

#include <QString>

class LoopRec
{
public:
    QString name;     // the name ":next" refers to
    int forLine = 0;  // index of the last physical line of the ":for" statement
    QString token;    // text replaced in later arguments
    QString start;    // start value as written
    QString end;      // end value as written
    QString current;  // current value as text
    QString step;     // step as written; empty or zero means 1

    // Advances the counter (64-bit). Returns forLine while the loop goes on,
    // and lineIndex (current unchanged) once it has ended.
    int advance(int lineIndex);
    // Decimal text of g, zero-padded to the length of start when start is
    // written with a leading zero.
    QString counterText(qint64 g) const;
    // True when the step moves the counter away from the end (a negative
    // step); such a loop ends at its first ":next".
    bool stepRunsAgainstDirection() const;
    // True when start and end are empty or 64-bit decimal integers; a loop
    // with a bound that is no number ends at its first ":next".
    bool boundsAreNumbers() const;

private:
    qint64 stepValue() const;
};

#endif
