// Small helpers shared by the main window's source files.
#ifndef KORVELIN_BODYUTIL_H
#define KORVELIN_BODYUTIL_H

#include <QLineEdit>

// Decimal integer of a form field; text that is no number reads 0.
inline int intOf(const QLineEdit *e)
{
    return e->text().toInt();
}

#endif
