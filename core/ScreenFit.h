// Keeps a top-level window within the available area of its screen (the
// screen less task bars and docks): each time the window is shown it is made
// no larger than that area and moved into it. A window whose content lies in
// a scroll area opens large enough to show the whole content where the
// screen has room, and scrolls where it has not; content that grows while
// the window is shown grows the window likewise.
#ifndef KORVELIN_SCREENFIT_H
#define KORVELIN_SCREENFIT_H

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

class ScreenFit : public QObject
{
    Q_OBJECT
public:
    // Frame that a window manager adds around a window (title bar above),
    // taken while the window's own frame is not known yet: before it was
    // first mapped, or on a platform that draws none.
    static const QMargins assumedFrame;

    // Fits window each time it is shown. content, when given, is the
    // scroll area (a child of window) that holds the window's content.
    static void install(QWidget *window, QScrollArea *content = nullptr);

    // Fits window into the given available area now, as a show on a
    // screen with that area does: the first time as large as its whole
    // content (as far as the area allows), later at the size it has, grown
    // only where its content grew since.
    static void fitInto(QWidget *window, const QRect &available);

    // The smallest size at which window shows the whole of its content
    // without scroll bars: its minimum size hint, with the content of its
    // scroll area at the content's minimum, scroll areas nested in it
    // showing their content whole.
    static QSize wholeContentSize(QWidget *window);

    // Geometry (of the window without its frame) for a window at geometry
    // that wants at least wanted and may not be smaller than minimum, with
    // frame around it, inside available: as large as wanted allows but with
    // the frame inside available, and moved into available as far as its
    // size lets it.
    static QRect fitted(const QRect &geometry, const QSize &wanted, const QSize &minimum, const QMargins &frame,
                        const QRect &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ScreenFit(QWidget *window, QScrollArea *content);
    // Fits window into the available area of its screen.
    static void fit(QWidget *window);
    // wholeContentSize of this filter's window, its layouts taken as they
    // stand.
    QSize contentSize() const;
    // Keeps the frame the window has now, when the window system tells it.
    void noteFrame();

    QWidget *window;
    QPointer<QScrollArea> content;
    // The content's widget, watched for layout changes.
    QPointer<QWidget> inner;
    bool fitPending = false;
    // Fitted once already, and the whole content's size then.
    bool opened = false;
    QSize openedWith;
    // The frame the window manager last gave the window (null: none known).
    QMargins knownFrame;
};

#endif
