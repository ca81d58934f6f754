// The failure notices a test's actions opened (see Notice): their texts,
// each box closed once read, as a user closes it.
#ifndef KORVELIN_TESTS_NOTICECHECK_H
#define KORVELIN_TESTS_NOTICECHECK_H

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTest>

#include "Notice.h"

namespace noticecheck {

// The first notice shown now, or none.
inline QMessageBox *first()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->objectName() == QLatin1String(Notice::objectName) && box->isVisible())
            return box;
    }
    return nullptr;
}

// "what | why" of every notice shown now; closes them. A notice is never
// modal: nothing waits for it.
inline QStringList take()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || box->objectName() != QLatin1String(Notice::objectName) || !box->isVisible())
            continue;
        texts << (box->isModal() ? QStringLiteral("modal: ") : QString()) + box->text() + " | " +
                     box->informativeText();
        box->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return texts;
}

// Clicks button, which opens a file dialog without parent, and chooses
// fileName in it as the user does; false when no dialog came up.
inline bool chooseInDialog(QAbstractButton *button, const QString &fileName)
{
    QTest::mouseClick(button, Qt::LeftButton);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (dialog && dialog->isVisible()) {
            dialog->hide();
            emit dialog->fileSelected(fileName);
            return true;
        }
    }
    return false;
}

} // namespace noticecheck

#endif
