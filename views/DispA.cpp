#include "DispA.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

#include "ScreenPixel.h"


DispA::DispA(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_MouseTracking);
}

DispA::~DispA() = default;

void DispA::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 255));
    emit drawImage1(&p);
    emit drawImage2(&p);
    p.end();
}

void DispA::mouseMoveEvent(QMouseEvent *e)
{
    if (e->modifiers() & Qt::AltModifier)
        return;
    placed = false;
    mouse.move(e);
    emit mouseMoved0();
    update();
}

void DispA::mousePressEvent(QMouseEvent *e)
{
    placed = false;
    mouse.press(e);
    emit mousePressed0();
}

void DispA::mouseReleaseEvent(QMouseEvent *e)
{
    placed = false;
    mouse.release(e);
    emit mouseReleased0();
}

void DispA::mouseDoubleClickEvent(QMouseEvent *e)
{
    mouse.doubleClick(e);
    emit mouseDoubleClicked0();
}

void DispA::wheelEvent(QWheelEvent *e)
{
    // angleDelta is in eighths of a degree; one notch of a standard wheel is
    // 120, which gives one step. The component that moved counts: a tilt
    // wheel, or a vertical wheel turned sideways by the window system while
    // Alt is held, moves x only.
    const QPoint angle = e->angleDelta();
    const int delta = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
    wheelSteps = delta * 0.125 / 15;
    zoomFactor = wheelSteps < 0 ? 1.1 : 1 / 1.1;
    emit wheelMoved0();
}

void DispA::setScreenMousePos(int x, int y)
{
    placed = false;
    moveRecordedCursor(x, y);
}

void DispA::setRealMousePos(double x, double y)
{
    placed = true;
    placedPos = QPointF(x, y);
    // An empty real range maps to the middle of the drawing area.
    moveRecordedCursor(toScreenPixel(coord.realToScreenX(x)), toScreenPixel(coord.realToScreenY(y)));
}

void DispA::moveRecordedCursor(int x, int y)
{
    mouse.previous = mouse.current;
    mouse.current = QPoint(x, y);
    emit mouseMoved0();
    update();
}

QPointF DispA::mouseRealPos() const
{
    if (placed)
        return placedPos;
    return QPointF(coord.screenToRealX(mouse.current.x()), coord.screenToRealY(mouse.current.y()));
}
