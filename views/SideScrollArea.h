// A scroll area that scrolls sideways only: it is as high as its content
// and the scroll bar under it, and follows the content's height as rows are
// added or removed, so that a row is never cut off below; a window narrower
// than the content scrolls it instead of squeezing it.
#ifndef KORVELIN_SIDESCROLLAREA_H
#define KORVELIN_SIDESCROLLAREA_H

#include <QScrollArea>

class SideScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit SideScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The content's height with the scroll bar and the frame.
    int heightFor(int contentHeight) const;
};

#endif
