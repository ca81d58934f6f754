// Tells the user at the screen that an operation they started failed, and
// why: a message box over the window they worked in. It is shown, not run
// modally, so nothing waits for it: the program goes on and the user closes
// it when read. Only what a user starts from a window comes here; a batch
// statement reports its failure with an "Err:" line in the batch log.
#ifndef KORVELIN_NOTICE_H
#define KORVELIN_NOTICE_H

#include <QCoreApplication>
#include <QString>

class QMessageBox;
class QWidget;

class Notice
{
    Q_DECLARE_TR_FUNCTIONS(Notice)
public:
    // The box's object name, by which it can be found among the window's
    // children.
    static const char *const objectName;
    // The object name of the label that shows a reason naming files, laid
    // out so that no path breaks inside a name (the box's informativeText()
    // stays the reason as given).
    static const char *const reasonLabelName;

    // what: one translated sentence ("The spectra were not saved."); why:
    // the reason, one line per file or cause. The box is a child of
    // window's top-level window and deletes itself when closed.
    static QMessageBox *failure(QWidget *window, const QString &what, const QString &why);
};

#endif
