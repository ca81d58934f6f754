// Helpers for tests of panels: show a window whole, grab a widget to a PNG
// for a look, and list the child widgets that the layout gives less room
// than they need.
#ifndef KORVELIN_TESTS_PANELCHECK_H
#define KORVELIN_TESTS_PANELCHECK_H

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "ScreenFit.h"

namespace PanelCheck {

// Shows window w as a screen with room for it would: at least atLeast and
// large enough to show all of its content without scrolling. (A window
// opens within its screen, and the offscreen screen of the tests is only
// 800 x 600.) False when the window was not exposed.
inline bool showWhole(QWidget *w, const QSize &atLeast = QSize())
{
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return false;
    w->resize(ScreenFit::wholeContentSize(w).expandedTo(atLeast));
    return true;
}

// Saves a grab of w as name.png in $KORVELIN_SHOT_DIR (when set) and returns
// whether the grab holds the widget's whole size.
inline bool saveShot(QWidget *w, const QString &name)
{
    const QPixmap shot = w->grab();
    const QString dir = qEnvironmentVariable("KORVELIN_SHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return !shot.isNull() && shot.size() == w->size();
}

// Names of visible labels, buttons, line edits and combo boxes inside w that
// are narrower or lower than their minimum size hint, or that reach outside
// their parent: their text would be cut.
inline QStringList clippedChildren(QWidget *w)
{
    QStringList clipped;
    const QList<QWidget *> children = w->findChildren<QWidget *>();
    for (QWidget *c : children) {
        if (!c->isVisibleTo(w) || !c->parentWidget())
            continue;
        if (!qobject_cast<QLabel *>(c) && !qobject_cast<QAbstractButton *>(c)
            && !qobject_cast<QLineEdit *>(c) && !qobject_cast<QComboBox *>(c))
            continue;
        QSize need = c->minimumSizeHint();
        // A push button's hint carries the style's generous padding; what
        // must fit is its text.
        if (auto *b = qobject_cast<QPushButton *>(c))
            need.setWidth(b->fontMetrics().horizontalAdvance(b->text()) + 6);
        const bool tooSmall = c->width() < need.width() || c->height() < need.height();
        const bool outside = !c->parentWidget()->rect().contains(c->geometry());
        if (tooSmall || outside)
            clipped << c->objectName();
    }
    return clipped;
}

// Whether a line edit shows its whole text: the text's width fits inside the
// frame and the 2-pixel margins that QLineEdit keeps on each side.
inline bool showsWholeText(const QLineEdit *e)
{
    const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
    return e->fontMetrics().horizontalAdvance(e->text()) <= e->width() - 2 * frame - 4;
}

} // namespace PanelCheck

#endif
