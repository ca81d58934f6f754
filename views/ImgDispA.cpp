#include "ImgDispA.h"

#include <QPainter>

#include "Analyzed2DRes.h"
#include "ColorScale.h"
#include "ScreenPixel.h"
#include "TiffData.h"

ImgDispA::ImgDispA(QWidget *parent)
    : DispA(parent)
{
    connect(this, SIGNAL(drawImage1( QPainter * )), this, SLOT(drawImage( QPainter * )));
    connect(this, SIGNAL(mouseMoved0()), this, SLOT(onMouseMoved()));
    connect(this, SIGNAL(mousePressed0()), this, SLOT(onMousePressed()));
    connect(this, SIGNAL(mouseReleased0()), this, SLOT(onMouseReleased()));
    connect(this, SIGNAL(wheelMoved0()), this, SLOT(onWheelMoved()));
}

ImgDispA::~ImgDispA() = default;

void ImgDispA::setImage(TiffData *t)
{
    data = t;
    if (!t) {
        image = nullptr;
        // No image, no range: the bar reads as a new one, not as the image
        // let go (which is about to be deleted).
        if (!resultMode && mainColorBar)
            mainColorBar->showRange(0, 1);
        update();
        return;
    }
    // Always the picture of the image given, rendered now if it has none.
    if (!t->image)
        t->makeImage();
    image = t->image;
    // The bar labels the image from now on, not from the next paint: a
    // repaint waits behind the other events, and one of them (a batch
    // statement that saves the bar) would find the range shown before.
    if (!resultMode)
        t->paintColorBar();
    update();
    if (image && view.width() == 0)
        view = QRectF(0, 0, image->width(), image->height());
}

QPointF ImgDispA::toImage(const QPoint &p) const
{
    const double w = width();
    const double h = height();
    return QPointF(p.x() / w * view.width() + view.x(), p.y() / h * view.height() + view.y());
}

const QImage *ImgDispA::shownPicture()
{
    if (resultMode)
        return (result && result->imgValid) ? result->img() : nullptr;
    // While image is set, data is alive: take its current picture, which a
    // new rendering (a colour-bar drag) may have replaced.
    if (image && data && data->image)
        image = data->image;
    return image;
}

void ImgDispA::labelColorBar()
{
    double bottom, top;
    if (!shownRange(bottom, top))
        return;
    // A result map labels the main bar; an image the bar it renders through.
    if (ColorScale *bar = resultMode ? mainColorBar : data->colorBar)
        bar->showRange(bottom, top);
}

bool ImgDispA::shownRange(double &bottom, double &top)
{
    if (!shownPicture())
        return false;
    if (resultMode) {
        bottom = result->shownMin();
        top = result->shownMax();
    } else if (data) {
        bottom = data->minValue;
        top = data->maxValue;
    } else {
        return false;
    }
    return true;
}

bool ImgDispA::pictureShown()
{
    return shownPicture() != nullptr;
}

void ImgDispA::drawImage(QPainter *p)
{
    const QImage *pic = shownPicture();
    if (!pic)
        return;
    labelColorBar();
    if (!pic->isNull())
        drawPicture(p, *pic);
    coord.setScreenArea(0, 0, width(), height());
    coord.setRealArea(view.x(), view.y(), view.x() + view.width(), view.y() + view.height());
}

void ImgDispA::drawPicture(QPainter *p, const QImage &pic)
{
    p->drawImage(QRectF(0, 0, width(), height()), pic, view);
}

void ImgDispA::onMousePressed()
{
    const int mode = MouseC::mouseMode(mouse.pressButton, mouse.pressModifiers);
    const QPointF at = toImage(mouse.current);
    if (mode == 0 || mode == 2) {
        selecting = true;
        selection = QRectF(at.x(), at.y(), 0, 0);
    } else if (mode == 8) {
        selection = QRectF(0, 0, 0, 0);
        selecting = false;
        selected = false;
    }
    update();
}

void ImgDispA::endSelection()
{
    selecting = false;
    if (selection.width() != 0 && selection.height() != 0) {
        selection = selection.normalized();
        selected = true;
    } else {
        selected = false;
    }
}

void ImgDispA::onMouseReleased()
{
    const int mode = MouseC::mouseMode(mouse.pressButton, mouse.pressModifiers);
    if ((mode == 0 || mode == 2) && selecting) {
        endSelection();
        if (mode == 2 && selected)
            view = selection;
    }
    update();
}

void ImgDispA::onMouseMoved()
{
    // A cursor placed at an image position (a batch statement) reports that
    // position; a mouse reports the point under it in the current view.
    const QPointF at = placedAtRealPos() ? mouseRealPos() : toImage(mouse.current);
    if (!mouse.pressed) {
        emit mouseMoved(at.x(), at.y());
        update();
        return;
    }
    if (!pictureShown())
        return;
    const int mode = MouseC::mouseMode(mouse.pressButton, mouse.pressModifiers);
    if ((mode == 0 || mode == 2) && selecting) {
        selection.setWidth(at.x() - selection.x());
        selection.setHeight(at.y() - selection.y());
    } else if (mode == 1 && panEnabled) {
        const double w = width();
        const double h = height();
        const double px = mouse.previous.x(), py = mouse.previous.y();
        const double cx = mouse.current.x(), cy = mouse.current.y();
        const double vx = view.x(), vy = view.y(), vw = view.width(), vh = view.height();
        view.moveLeft(vx - (cx / w * vw + vx) + (px / w * vw + vx));
        view.moveTop(vy - (cy / h * vh + vy) + (py / h * vh + vy));
    }
    update();
}

QRectF ImgDispA::zoomedView(const QRectF &v, double sx, double sy, double f)
{
    const double nx = (v.width() * sx + v.x()) - sx * (v.width() * f);
    const double nw = (v.width() * f + nx) - nx;
    const double ny = (v.height() * sy + v.y()) - sy * (v.height() * f);
    const double nh = (v.height() * f + ny) - ny;
    return QRectF(nx, ny, nw, nh);
}

void ImgDispA::onWheelMoved()
{
    if (!wheelZoomEnabled)
        return;
    view = zoomedView(view, mouse.current.x() / double(width()), mouse.current.y() / double(height()), zoomFactor);
    update();
}

void ImgDispA::resetImageViewWindow()
{
    if (!image || !data)
        return;
    view = QRectF(0, 0, data->width, data->height);
    update();
}

void ImgDispA::setShowOverlayer(bool on)
{
    resultMode = on;
    update();
}

void ImgDispA::setSelectedArea(int x0, int y0, int x1, int y1)
{
    selection = QRectF(x0, y0, double(x1) - x0, double(y1) - y0);
    selected = true;
    update();
}

void ImgDispA::setViewWAsSelectedArea()
{
    if (!selected)
        return;
    view = selection;
    update();
}

QImage ImgDispA::viewWindowImage()
{
    const QImage *pic = shownPicture();
    if (!pic || pic->isNull())
        return QImage();
    const int x0 = toScreenPixel(view.x());
    const int y0 = toScreenPixel(view.y());
    const int x1 = toScreenPixel(view.x() + view.width());
    const int y1 = toScreenPixel(view.y() + view.height());
    if (x1 <= x0 || y1 <= y0)
        return QImage();
    return pic->copy(x0, y0, x1 - x0, y1 - y0);
}
