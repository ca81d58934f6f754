// Counts the paint events a widget receives from the moment it is made.
#ifndef KORVELIN_TESTS_PAINTCOUNTER_H
#define KORVELIN_TESTS_PAINTCOUNTER_H

#include <QEvent>
#include <QObject>
#include <QWidget>

class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

#endif
