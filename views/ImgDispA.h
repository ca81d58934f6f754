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
    // Copy of the shown picture's part inside the view window; empty when
    // nothing is shown.
    QImage viewWindowImage();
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
    void drawPicture(QPainter *p, const QImage &pic);
};

#endif
