// The main image view: a rectangular part of one image (the view window)
// stretched over the whole widget, or in result mode a result map. The user
// selects a rectangle (Left drag), zooms to it (Ctrl+Left drag), pans
// (Shift+Left drag), zooms about the cursor with the wheel and clears the
// selection with a right click; cursor moves are reported in image
// coordinates.
#ifndef KORVELIN_IMGDISPA_H
#define KORVELIN_IMGDISPA_H

#include <QImage>
#include <QRectF>

#include "DispA.h"

class TiffData;
class Analyzed2DRes;

class ImgDispA : public DispA
{
    Q_OBJECT
public:
    explicit ImgDispA(QWidget *parent = nullptr);
    ~ImgDispA() override;

    // Shows image t (not owned); the view window stays unless none was set.
    // Unless a result map is shown, the colour bar labels t's range at once
    // (with no image, 0 to 1 as a new bar).
    void setImage(TiffData *t);
    // Labels the colour bar at once with the range of what the display
    // shows: the result map's shown range in result mode, else the image's
    // minimum and maximum. With nothing to show the labels stay. The owner
    // calls it after it sets result or resultMode.
    void labelColorBar();
    // The range the colour bar labels for what the display shows now (as
    // labelColorBar gives it); false, the arguments untouched, when nothing
    // is shown.
    bool shownRange(double &bottom, double &top);
    // Copy of the shown picture's part inside the view window, the part
    // past the picture zero-filled. Empty, with the reason in why, when
    // nothing is shown, when the view window holds no part of the picture,
    // or when it would make a picture too large to be sensible (a view
    // zoomed far out with the wheel).
    QImage viewWindowImage(QString *why = nullptr);
    // Holds the corners of the selection and of the view window inside an
    // image of w x h, as select_region holds a region given past the image.
    // The owner calls it when it learns the image size: a region and a zoom
    // given before any image then show what they show when given after.
    void holdInsideImage(int w, int h);
    // r with each corner held inside [0, w] x [0, h]; a reversed rectangle
    // stays reversed, one wholly outside becomes an edge or a corner.
    static QRectF heldInside(const QRectF &r, double w, double h);
    // Image coordinates of a widget position through the view window.
    QPointF toImage(const QPoint &widgetPos) const;
    // The view window zoomed by factor f about the point at fractions
    // (sx, sy) of the widget, which stays where it is.
    static QRectF zoomedView(const QRectF &view, double sx, double sy, double f);

    TiffData *data = nullptr;        // shown image (not owned)
    QImage *image = nullptr;         // its rendered picture (owned by data)
    bool resultMode = false;         // show result instead of the image
    Analyzed2DRes *result = nullptr; // result map of result mode (not owned)
    QRectF view;                     // view window in image pixels
    // The view window is one a zoom gave: kept by setImage also without
    // width (a zoom to nothing inside the image), until a reset or a zoom.
    bool viewZoomed = false;
    bool selecting = false;          // a selection is being dragged
    bool selected = false;           // selection holds a valid rectangle
    QRectF selection;                // selected rectangle in image pixels

signals:
    void mouseMoved(double x, double y);
    void mouseDragged(double x, double y);

private slots:
    void drawImage(QPainter *p);
    void onMousePressed();
    void onMouseReleased();
    void onMouseMoved();
    void onWheelMoved();

public slots:
    void resetImageViewWindow();
    void setShowOverlayer(bool on);
    void setSelectedArea(int x0, int y0, int x1, int y1);
    void setViewWAsSelectedArea();

private:
    // The picture the next paint shows, or null.
    const QImage *shownPicture();
    bool pictureShown();
    void endSelection();
    // The selection held inside the picture shown, or as given when none is.
    QRectF selectionInPicture();
    void drawPicture(QPainter *p, const QImage &pic);
};

#endif
