// Mouse gestures (moves, drags, clicks) and wheel notches at a position,
// sent as real events at fractional positions where needed.
#ifndef KORVELIN_TEST_MOUSEEVENTS_H
#define KORVELIN_TEST_MOUSEEVENTS_H

#include "DrawingTestUtil.h"

namespace mouse {

inline void send(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                 Qt::MouseButtons held, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    sendMouse(w, type, pos, button, held, mods);
}

inline void move(QWidget *w, QPointF pos, Qt::MouseButtons held = Qt::NoButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    send(w, QEvent::MouseMove, pos, Qt::NoButton, held, mods);
}

// Press at from, move to to in steps, release at to.
inline void drag(QWidget *w, QPointF from, QPointF to, Qt::MouseButton button,
                 Qt::KeyboardModifiers mods = Qt::NoModifier, int steps = 4)
{
    move(w, from, Qt::NoButton, mods);
    send(w, QEvent::MouseButtonPress, from, button, button, mods);
    for (int i = 1; i <= steps; ++i)
        move(w, from + (to - from) * (double(i) / steps), button, mods);
    send(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton, mods);
}

inline void click(QWidget *w, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    drag(w, at, at, button, mods, 0);
}

// Wheel notches at pos: positive turns away from the user.
inline void wheel(QWidget *w, QPointF pos, double notches, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWheelEvent e(pos, w->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, int(notches * 120)),
                  Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace mouse

#endif
