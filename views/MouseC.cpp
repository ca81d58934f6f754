/*
 * Records mouse events for a drawing frame, rounding each position to whole pixels and keeping the
 * button and modifiers of every event kind apart. Move, press and release shift current into
 * previous, so previous minus current is the step of the last event, which a pan reads. mouseMode
 * turns a button and modifiers into one code that the views switch on.
 */
#include "MouseC.h"

#include <QMouseEvent>

#include <cmath>

#include "ScreenPixel.h"

namespace {

int roundHalfUp(double v)
{
    // Halves go upwards: 2.5 becomes 3 and -0.5 becomes 0.
    return toScreenPixel(std::floor(v + 0.5));
}

} // namespace

MouseC::MouseC(QObject *parent) : QObject(parent)
{
}

QPoint MouseC::roundedPos(QMouseEvent *e)
{
    const QPointF p = e->localPos();
    return QPoint(roundHalfUp(p.x()), roundHalfUp(p.y()));
}

void MouseC::move(QMouseEvent *e)
{
    previous = current;
    current = roundedPos(e);
    button = int(e->button());
    modifiers = int(e->modifiers());
}

void MouseC::press(QMouseEvent *e)
{
    previous = current;
    current = pressPos = roundedPos(e);
    pressed = true;
    button = pressButton = int(e->button());
    modifiers = pressModifiers = int(e->modifiers());
}

void MouseC::release(QMouseEvent *e)
{
    previous = current;
    current = releasePos = roundedPos(e);
    pressed = false;
    button = releaseButton = int(e->button());
    modifiers = releaseModifiers = int(e->modifiers());
}

void MouseC::doubleClick(QMouseEvent *e)
{
    // A double click leaves previous, current and pressed untouched.
    doubleClickPos = roundedPos(e);
    button = doubleClickButton = int(e->button());
    modifiers = doubleClickModifiers = int(e->modifiers());
}

int MouseC::mouseMode(int button, int modifiers)
{
    int base;
    if (button == Qt::LeftButton)
        base = 0;
    else if (button == Qt::RightButton)
        base = 8;
    else
        return 16;
    // Single modifiers first (Shift, Ctrl, Alt), then the pairs, then all
    // three: indexed by the Shift, Ctrl and Alt bits.
    static const int order[8] = {0, 1, 2, 4, 3, 5, 6, 7};
    const int bits = ((modifiers & Qt::ShiftModifier) ? 1 : 0)
                     | ((modifiers & Qt::ControlModifier) ? 2 : 0)
                     | ((modifiers & Qt::AltModifier) ? 4 : 0);
    return base + order[bits];
}
