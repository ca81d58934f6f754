// Base of every drawing widget: a framed widget that clears itself to white
// and paints by signal (drawImage1 for the widget's own picture, drawImage2
// for an owner's overlay), and announces every mouse event by an
// argument-less signal after recording it in its MouseC.
#ifndef KORVELIN_DISPA_H
#define KORVELIN_DISPA_H

#include "ChCoord.h"
#include "MouseC.h"

#include <QFrame>

class QPainter;
class QPaintEvent;
class QMouseEvent;
class QWheelEvent;

class DispA : public QFrame
{
    Q_OBJECT
public:
    explicit DispA(QWidget *parent = nullptr);
    ~DispA() override;

    bool wheelZoomEnabled = true;  // image views zoom on the wheel only when set
    bool panEnabled = true;        // image display pans with Shift+Left only when set
    ChCoord coord;                 // geometry of the last repaint
    MouseC mouse;                  // record of the last mouse events
    double wheelSteps = 0;         // rotation of the last wheel event, notches
    double zoomFactor = 1;         // 1.1 (wheel towards the user) or 1/1.1

signals:
    void drawImage1(QPainter *p);
    void drawImage2(QPainter *p);
    void mouseMoved0();
    void mousePressed0();
    void mouseReleased0();
    void mouseDoubleClicked0();
    void wheelMoved0();

protected slots:
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

public slots:
    // Moves the recorded cursor without a mouse, as a move with the button
    // state the last real event left.
    void setScreenMousePos(int x, int y);
    // The same for a real position, through the geometry of the last repaint.
    void setRealMousePos(double x, double y);
};

#endif
