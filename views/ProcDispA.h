// Shows a picture rendered elsewhere (the image alignment panel's working,
// binarised or overlay image) stretched over the widget, with wheel zoom
// about the cursor.
#ifndef KORVELIN_PROCDISPA_H
#define KORVELIN_PROCDISPA_H

#include <QRectF>

#include "DispA.h"

class QImage;

class ProcDispA : public DispA
{
    Q_OBJECT
public:
    explicit ProcDispA(QWidget *parent = nullptr);
    ~ProcDispA() override;

    // The picture to show (not owned); the owner repaints afterwards.
    void setImage(QImage *img) { picture = img; }
    // View window = the whole picture.
    void fitToImage();

    QImage *picture = nullptr;
    QRectF view;  // view window in picture pixels

signals:
    void mouseMoved(double x, double y);

private slots:
    void drawOnScreen(QPainter *p);
    void onMousePressed();
    void onMouseReleased();
    void onMouseMoved();
    void onWheelMoved();
};

#endif
