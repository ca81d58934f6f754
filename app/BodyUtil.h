// Small helpers shared by the main window's source files.
#ifndef KORVELIN_BODYUTIL_H
#define KORVELIN_BODYUTIL_H

#include <QLineEdit>

#include <cmath>

// Decimal integer of a form field; text that is no number reads 0.
inline int intOf(const QLineEdit *e)
{
    return e->text().toInt();
}

// The value of one spectrum point from the I1 box sum s1 and the I0 box sum
// s0: s1/s0 in fluorescence mode, else ln(s0/s1), or 1 when s1*s0 is not
// positive.
inline double absorbanceOf(double s1, double s0, bool fluo)
{
    if (fluo)
        return s1 / s0;
    return s1 * s0 > 0 ? std::log(s0 / s1) : 1.0;
}

#endif
