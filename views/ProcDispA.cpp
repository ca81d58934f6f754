/*
 * Shows a picture it does not own through a view window stretched over the widget, mapping the
 * cursor into picture coordinates and zooming about it with the wheel. Painting and the mouse
 * signals of the base frame reach it through its own connections, and it stores the geometry of
 * each paint in coord for later use.
 */
#include "ProcDispA.h"
#include "ImgDispA.h"

#include <QImage>
#include <QPainter>

ProcDispA::ProcDispA(QWidget *parent)
    : DispA(parent)
{
    connect(this, SIGNAL(drawImage1( QPainter * )), this, SLOT(drawOnScreen( QPainter * )));
    connect(this, SIGNAL(mouseMoved0()), this, SLOT(onMouseMoved()));
    connect(this, SIGNAL(mousePressed0()), this, SLOT(onMousePressed()));
    connect(this, SIGNAL(mouseReleased0()), this, SLOT(onMouseReleased()));
    connect(this, SIGNAL(wheelMoved0()), this, SLOT(onWheelMoved()));
}

ProcDispA::~ProcDispA() = default;

void ProcDispA::fitToImage()
{
    if (picture)
        view = QRectF(0, 0, picture->width(), picture->height());
    update();
}

void ProcDispA::drawOnScreen(QPainter *p)
{
    if (!picture)
        return;
    // A view window without size shows the picture from its corner to the
    // far edges, so an empty window shows the whole picture.
    p->drawImage(QRectF(0, 0, width(), height()), *picture, view);
    // The geometry is stored only after a picture is drawn, so without a picture coord keeps that
    // of the last one.
    coord.setScreenArea(0, 0, width(), height());
    coord.setRealArea(view.x(), view.y(), view.x() + view.width(), view.y() + view.height());
}

void ProcDispA::onMousePressed()
{
    update();
}

void ProcDispA::onMouseReleased()
{
    update();
}

void ProcDispA::onMouseMoved()
{
    const double cx = mouse.current.x();
    const double cy = mouse.current.y();
    // Example: a widget 200 wide, view x 50 and width 100, cursor at 100 gives 100 / 200 * 100 +
    // 50 = 100.
    emit mouseMoved(cx / width() * view.width() + view.x(), cy / height() * view.height() + view.y());
    update();
}

void ProcDispA::onWheelMoved()
{
    if (!wheelZoomEnabled)
        return;
    // Reuses the image view's zoom, so the point under the cursor stays in place; press and
    // release above only repaint.
    view = ImgDispA::zoomedView(view, mouse.current.x() / double(width()), mouse.current.y() / double(height()), zoomFactor);
    update();
}
