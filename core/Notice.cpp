#include "Notice.h"

#include <QMessageBox>
#include <QWidget>

const char *const Notice::objectName = "FailureNotice";

QMessageBox *Notice::failure(QWidget *window, const QString &what, const QString &why)
{
    QWidget *parent = window ? window->window() : nullptr;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Korvelin"), what, QMessageBox::Ok, parent);
    box->setObjectName(QLatin1String(objectName));
    box->setInformativeText(why.isEmpty() ? tr("No reason was given.") : why);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}
