#include "Notice.h"

#include <QCursor>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

const char *const Notice::objectName = "FailureNotice";
const char *const Notice::reasonLabelName = "FailureNoticeReason";

namespace {

// The widest the whole notice may become: what Qt's message box allows
// before it breaks its lines anywhere, even inside a word (reckoned as the
// box reckons it, from the screen under the mouse), and some room less than
// the screen.
int widestNotice()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const int w = screen->availableGeometry().width();
    const int beforeBreakingAnywhere = w <= 1024 ? w : qMin(w - 480, 1000);
    return qMin(beforeBreakingAnywhere, w * 9 / 10);
}

// The reason as the notice shows it: in every run of characters without a
// blank (a path) that a line of width pixels holds, a word joiner (U+2060,
// which has no width) after each character that is no letter or digit
// holds the run together; a wider run may break, at its separators.
QString withWholeRuns(const QString &why, const QFontMetrics &fm, int width)
{
    const QChar joiner(0x2060);
    QString shown;
    shown.reserve(why.size() * 2);
    int i = 0;
    while (i < why.size()) {
        if (why.at(i).isSpace()) {
            shown += why.at(i++);
            continue;
        }
        int end = i;
        while (end < why.size() && !why.at(end).isSpace())
            ++end;
        const QString run = why.mid(i, end - i);
        if (fm.horizontalAdvance(run) > width) {
            shown += run;
        } else {
            for (int k = 0; k < run.size(); k++) {
                const QChar c = run.at(k);
                shown += c;
                if (k + 1 < run.size() && !c.isLetterOrNumber() && !c.isHighSurrogate())
                    shown += joiner;
            }
        }
        i = end;
    }
    return shown;
}

// The reason names files by their paths, which must not break inside a
// name. The box's own label would break a path after any "/" or "-" where
// the line fills; in its place the notice shows the reason with every path
// that a line holds kept whole, and a text column wide enough for the
// widest of them (up to what a notice on this screen allows). A path wider
// than that breaks at its separators. The box's label keeps the reason as
// given, hidden: informativeText() is the reason.
void keepPathsWhole(QMessageBox *box, const QString &why)
{
    if (!why.contains(QLatin1Char('/')) && !why.contains(QLatin1Char('\\')))
        return;
    auto *given = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!given || !grid)
        return;
    const int at = grid->indexOf(given);
    if (at < 0)
        return;
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);

    auto *shown = new QLabel(box);
    shown->setObjectName(QLatin1String(Notice::reasonLabelName));
    shown->setFont(given->font());
    shown->setAlignment(given->alignment());
    // Text selected in it would carry the word joiners.
    shown->setTextInteractionFlags(given->textInteractionFlags() &
                                   ~(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    shown->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    shown->setSizePolicy(policy);

    const QFontMetrics fm(given->font());
    int widestRun = 0;
    for (const QString &run : why.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widestRun = qMax(widestRun, fm.horizontalAdvance(run));
    // The room the box leaves its text column: what its layout needs
    // besides the text (margins, icon), measured with a text column wider
    // than any other part.
    const int wide = 100000;
    given->setFixedWidth(wide);
    const int others = grid->totalMinimumSize().width() - wide;
    given->setMinimumWidth(0);
    given->setMaximumWidth(QWIDGETSIZE_MAX);
    const int most = qMax(fm.averageCharWidth() * 20, widestNotice() - others);
    const int width = qMin(most, widestRun + fm.averageCharWidth());
    shown->setMinimumWidth(width);
    shown->setTextFormat(Qt::PlainText);
    shown->setText(withWholeRuns(why, fm, width));

    given->hide();
    grid->addWidget(shown, row, column, rowSpan, columnSpan);
}

} // namespace

QMessageBox *Notice::failure(QWidget *window, const QString &what, const QString &why)
{
    QWidget *parent = window ? window->window() : nullptr;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Korvelin"), what, QMessageBox::Ok, parent);
    box->setObjectName(QLatin1String(objectName));
    const QString reason = why.isEmpty() ? tr("No reason was given.") : why;
    box->setInformativeText(reason);
    keepPathsWhole(box, reason);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}
