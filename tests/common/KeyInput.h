// Typing into widgets as a user does.
#ifndef KORVELIN_TESTS_KEYINPUT_H
#define KORVELIN_TESTS_KEYINPUT_H

#include <QLineEdit>
#include <QString>
#include <QtTest>

// Gives a line edit the focus, types text over its whole content and leaves
// it with Return (editingFinished follows).
inline void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

#endif
