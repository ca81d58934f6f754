#include "ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

const QMargins ScreenFit::assumedFrame(4, 30, 4, 4);

namespace {

// The layouts of a hidden widget leave the changes of its children (rows
// added) until it is shown: they take them here, innermost first, so that
// the size hints are those the window will show with.
void activateLayouts(QWidget *w)
{
    for (QWidget *c : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isWindow())
            activateLayouts(c);
    if (QLayout *l = w->layout())
        l->activate();
}

} // namespace

ScreenFit::ScreenFit(QWidget *window, QScrollArea *content)
    : QObject(window), window(window), content(content), inner(content ? content->widget() : nullptr)
{
}

void ScreenFit::install(QWidget *window, QScrollArea *content)
{
    auto *fit = new ScreenFit(window, content);
    window->installEventFilter(fit);
    if (fit->inner)
        fit->inner->installEventFilter(fit);
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    // The show event reaches the window before it is mapped, so the window
    // appears at the fitted place. A show by the window system (a window
    // restored from an icon) keeps what the user left.
    if (watched == window && event->type() == QEvent::Show && !event->spontaneous() && window->isWindow())
        fit(window);
    // The frame the window manager gave the window, while it is mapped:
    // a window shown again is fitted with it, before the window manager
    // tells it anew.
    if (watched == window && window->isWindow()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Hide))
        noteFrame();
    // Content that grows while the window is shown (rows added) grows the
    // window as far as the screen allows, once the content's layout has
    // taken the change. A window that shows all of its content already
    // keeps the size it was given.
    if (event->type() == QEvent::LayoutRequest && inner && watched == inner && window->isVisible()
        && window->isWindow() && !fitPending) {
        fitPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                fitPending = false;
                if (!window->isVisible())
                    return;
                // The layouts of a shown window are up to date.
                const QSize whole = contentSize();
                if (whole.width() > window->width() || whole.height() > window->height())
                    fit(window);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void ScreenFit::noteFrame()
{
    if (const QWindow *handle = window->windowHandle()) {
        const QMargins f = handle->frameMargins();
        if (!f.isNull())
            knownFrame = f;
    }
}

void ScreenFit::fit(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        fitInto(window, screen->availableGeometry());
}

void ScreenFit::fitInto(QWidget *window, const QRect &available)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QSize whole = wholeContentSize(window);
    auto *self = window->findChild<ScreenFit *>(QString(), Qt::FindDirectChildrenOnly);
    // The frame the window has, else the one it had when last mapped.
    QMargins frame;
    if (self) {
        self->noteFrame();
        frame = self->knownFrame;
    } else if (const QWindow *handle = window->windowHandle()) {
        frame = handle->frameMargins();
    }
    // A window that was neither placed by the program nor mapped before is
    // placed by the window manager, which keeps it on the screen: only its
    // size is fitted.
    const bool placed = window->testAttribute(Qt::WA_Moved) || !frame.isNull();
    if (frame.isNull())
        frame = assumedFrame;
    // A window opens large enough for its whole content. Opened again, it
    // keeps the size it had (the size the user gave it), and grows only
    // where its content grew meanwhile.
    QSize wanted = whole;
    if (self && self->opened) {
        wanted = QSize(whole.width() > self->openedWith.width() ? whole.width() : 0,
                       whole.height() > self->openedWith.height() ? whole.height() : 0);
    }
    if (self) {
        self->opened = true;
        self->openedWith = whole;
    }
    const QRect now = window->geometry();
    const QRect to = fitted(now, wanted, window->minimumSize(), frame, available);
    // Both as geometry without the frame (move() would place the frame).
    if (placed && to != now)
        window->setGeometry(to);
    else if (to.size() != now.size())
        window->resize(to.size());
}

QSize ScreenFit::wholeContentSize(QWidget *window)
{
    // The sizes that the styles and fonts give, also before a first show.
    window->ensurePolished();
    activateLayouts(window);
    const auto *self = window->findChild<ScreenFit *>(QString(), Qt::FindDirectChildrenOnly);
    return self ? self->contentSize() : window->minimumSizeHint();
}

namespace {

// Width and height that a widget's own frame and its layout's margins add
// around what the layout holds.
QSize marginsOf(const QWidget *w)
{
    QSize m(w->width() - w->contentsRect().width(), w->height() - w->contentsRect().height());
    if (const QLayout *l = w->layout()) {
        const QMargins lm = l->contentsMargins();
        m += QSize(lm.left() + lm.right(), lm.top() + lm.bottom());
    }
    return m;
}

// The size content (the widget of a scroll area, its layouts active) needs
// to show the whole of what it holds: its minimum size hint, widened (or
// heightened) where a scroll area nested inside it needs more to show its
// own content whole than its small minimum. Nested areas are taken as they
// lie in the form's layouts, one above another (sideways ones) or side by
// side: each needs its content's minimum and its frame, inside the margins
// of the widgets around it.
QSize wholeOf(const QWidget *content)
{
    QSize need = content->minimumSizeHint().expandedTo(content->minimumSize());
    for (const QScrollArea *nested : content->findChildren<QScrollArea *>()) {
        const QWidget *inside = nested->widget();
        if (!inside || !nested->isVisibleTo(content))
            continue;
        // Areas inside a nested area are counted with it (wholeOf(inside)).
        QSize around(0, 0);
        bool deeper = false;
        for (const QWidget *w = nested->parentWidget(); w && !deeper; w = w->parentWidget()) {
            deeper = qobject_cast<const QAbstractScrollArea *>(w) != nullptr;
            around += marginsOf(w);
            if (w == content)
                break;
        }
        if (deeper)
            continue;
        const int frame = 2 * nested->frameWidth();
        const QSize whole = wholeOf(inside) + QSize(frame, frame);
        if (nested->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            need.setWidth(qMax(need.width(), whole.width() + around.width()));
        if (nested->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            need.setHeight(qMax(need.height(), whole.height() + around.height()));
    }
    return need;
}

} // namespace

QSize ScreenFit::contentSize() const
{
    QSize whole = window->minimumSizeHint();
    if (!content || !inner)
        return whole;
    // The scroll area stands in the window's layout for its content: the
    // window needs what it needs now, less the area's own small minimum,
    // plus the whole content and the area's frame.
    const QSize need = wholeOf(inner);
    const int frame = 2 * content->frameWidth();
    const QSize area = content->minimumSizeHint();
    whole += QSize(qMax(0, need.width() + frame - area.width()), qMax(0, need.height() + frame - area.height()));
    return whole;
}

QRect ScreenFit::fitted(const QRect &geometry, const QSize &wanted, const QSize &minimum, const QMargins &frame,
                        const QRect &available)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize size = geometry.size().expandedTo(wanted).boundedTo(room).expandedTo(minimum);
    QRect outer = QRect(geometry.topLeft(), size).marginsAdded(frame);
    // Into available, its top left corner last: a window larger than the
    // area keeps its title bar and its left edge on the screen.
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    return outer.marginsRemoved(frame);
}
