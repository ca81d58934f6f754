#include "SideScrollArea.h"

#include <QEvent>
#include <QScrollBar>

SideScrollArea::SideScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
}

int SideScrollArea::heightFor(int contentHeight) const
{
    return contentHeight + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth();
}

QSize SideScrollArea::sizeHint() const
{
    const QSize base = QScrollArea::sizeHint();
    return widget() ? QSize(base.width(), heightFor(widget()->sizeHint().height())) : base;
}

QSize SideScrollArea::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    if (!widget())
        return base;
    const int content = widget()->minimumSizeHint().expandedTo(widget()->minimumSize()).height();
    return QSize(base.width(), heightFor(content));
}

bool SideScrollArea::eventFilter(QObject *o, QEvent *e)
{
    // The content's layout changed (rows added or removed), also while the
    // window is hidden: the layout around this area takes the new height.
    if (o == widget() && e->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(o, e);
}
