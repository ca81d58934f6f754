#include "ImgDispA.h"

#include <QPainter>

#include "Analyzed2DRes.h"
#include "ColorScale.h"
#include "ScreenPixel.h"
#include "TiffData.h"

namespace {

// The largest picture made of a view window that reaches past the picture
// (zoomed out with the wheel, where the view has no bound): 8192 x 8192
// pixels, a 2048 x 2048 image zoomed out four times. A view of the whole
// picture is always made, whatever its size.
constexpr quint64 MaxViewPixels = quint64(1) << 26;

} // namespace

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
    // The first image sets the view. A view without width that a zoom gave
    // (to a region with nothing inside the image) stays, so that a picture
    // saved of it is refused as it was before the image changed.
    if (image && view.width() == 0 && !viewZoomed)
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
        // Zoomed to the part inside the picture, as the zoom button does; a
        // rectangle wholly in the white around a view zoomed out leaves the
        // view as it is.
        if (mode == 2 && selected) {
            const QRectF inside = selectionInPicture();
            if (inside.width() > 0 && inside.height() > 0) {
                view = inside;
                viewZoomed = true;
            }
        }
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
    viewZoomed = false;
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
    // With nothing inside the picture the view has no width or height; a
    // picture of it is refused with the reason.
    view = selectionInPicture();
    viewZoomed = true;
    update();
}

QRectF ImgDispA::selectionInPicture()
{
    const QImage *pic = shownPicture();
    if (!pic || pic->isNull())
        return selection;
    return heldInside(selection, pic->width(), pic->height());
}

QRectF ImgDispA::heldInside(const QRectF &r, double w, double h)
{
    const double x0 = qBound(0.0, r.x(), w);
    const double x1 = qBound(0.0, r.x() + r.width(), w);
    const double y0 = qBound(0.0, r.y(), h);
    const double y1 = qBound(0.0, r.y() + r.height(), h);
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

void ImgDispA::holdInsideImage(int w, int h)
{
    selection = heldInside(selection, w, h);
    // The view no image has set yet, (0, 0, 0, 0), stays as it is: the
    // first image sets it.
    view = heldInside(view, w, h);
    update();
}

QImage ImgDispA::viewWindowImage(QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QImage();
    };
    const QImage *pic = shownPicture();
    if (!pic || pic->isNull())
        return refuse(QStringLiteral("there is no picture to save"));
    const int x0 = toScreenPixel(view.x());
    const int y0 = toScreenPixel(view.y());
    const int x1 = toScreenPixel(view.x() + view.width());
    const int y1 = toScreenPixel(view.y() + view.height());
    if (x1 <= x0 || y1 <= y0 || x1 <= 0 || y1 <= 0 || x0 >= pic->width() || y0 >= pic->height())
        return refuse(QStringLiteral("the view window shows no part of the image"));
    const quint64 pixels = quint64(x1 - x0) * quint64(y1 - y0);
    const quint64 own = quint64(pic->width()) * quint64(pic->height());
    if (pixels > qMax(MaxViewPixels, own))
        return refuse(QStringLiteral("the view window reaches too far past the image (%1 x %2 pixels, more than %3 "
                                     "in all): reset the scale or zoom in")
                          .arg(x1 - x0)
                          .arg(y1 - y0)
                          .arg(qMax(MaxViewPixels, own)));
    const QImage part = pic->copy(x0, y0, x1 - x0, y1 - y0);
    if (part.isNull())
        return refuse(QStringLiteral("there is no memory for a picture of %1 x %2 pixels").arg(x1 - x0).arg(y1 - y0));
    return part;
}
