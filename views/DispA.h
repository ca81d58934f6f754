// Base of every drawing widget: a framed widget that clears itself to white
// and paints by signal (drawImage1 for the widget's own picture, drawImage2
// for an owner's overlay), and announces every mouse event by an
// argument-less signal after recording it in its MouseC.
#ifndef KORVELIN_DISPA_H
#define KORVELIN_DISPA_H

#include "ChCoord.h"
#include "MouseC.h"

#include <QFrame>
#include <QPointF>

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

    // The real position of the recorded cursor: the one setRealMousePos
    // placed it at, exactly, until the next mouse event or setScreenMousePos;
    // otherwise the recorded screen position through coord.
    QPointF mouseRealPos() const;
    // True while the cursor stands where setRealMousePos placed it.
    bool placedAtRealPos() const { return placed; }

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
    // The same for a real position: the record takes its screen point
    // through the geometry of the last repaint, and the receivers read the
    // position itself (mouseRealPos), which no screen rounding or stale
    // geometry can move to another pixel.
    void setRealMousePos(double x, double y);

private:
    void moveRecordedCursor(int x, int y);

    bool placed = false; // the cursor stands at placedPos (real)
    QPointF placedPos;
};

#endif
