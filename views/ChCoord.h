// Mapping between real coordinates (pixels of an image, energies,
// absorbances) and the screen pixels of a widget: a screen window, a drawing
// area inside it (the window less its margins) and the real range shown in
// the drawing area. Also the tick steps of a plot axis.
#ifndef KORVELIN_CHCOORD_H
#define KORVELIN_CHCOORD_H

#include <QObject>

class ChCoord : public QObject
{
    Q_OBJECT
public:
    explicit ChCoord(QObject *parent = nullptr);

    // Window and drawing area both become (x0..x1, y0..y1).
    void setScreenArea(double x0, double y0, double x1, double y1);
    void setDrawArea(double x0, double y0, double x1, double y1);
    // Drawing area = window less the four margins.
    void applyMargins();
    void setRealArea(double x0, double y0, double x1, double y1);
    void setRealX(double x0, double x1);
    void setRealY(double y0, double y1);

    // A range of zero extent, or one so wide that the result is not finite,
    // maps to the middle of the target range instead of infinity or NaN, so
    // that a flat profile is drawn as a centred line.
    double realToScreenX(double x) const;
    double realToScreenY(double y) const;
    double realToScreenDX(double d) const;   // lengths; 0 when not finite
    double realToScreenDY(double d) const;
    double screenToRealX(double s) const;
    double screenToRealY(double s) const;
    double screenToRealDX(double d) const;
    double screenToRealDY(double d) const;
    double screenToRealRelX(double s) const;  // offset from realX0
    double screenToRealRelY(double s) const;
    double screenToRealClampedX(double s) const;
    double screenToRealClampedY(double s) const;

    // True when s lies within the edge band of either end of the drawing
    // area (drawEdgeFraction) or of the screen window (screenEdgeFraction),
    // or outside it.
    bool nearDrawEdgeX(double s) const;
    bool nearDrawEdgeY(double s) const;
    bool nearScreenEdgeX(double s) const;
    bool nearScreenEdgeY(double s) const;

    // The first of s * {1, 2, 5} * 10^k (k = 0..7) whose screen length along
    // x exceeds pixels; s * 10^8 when none does.
    double niceStepX(double s, double pixels) const;

    // Tick step, first tick at or above a and last tick at or below b of the
    // axis range a < b. A range that is empty, reversed or not finite gives
    // no ticks: first > last with a positive step.
    static void tickRange(double a, double b, double &step, double &first, double &last);

    double screenX0 = 0, screenX1 = 1;
    double screenY0 = 0, screenY1 = 1;
    double drawX0 = 0, drawX1 = 1;
    double drawY0 = 0, drawY1 = 1;
    double realX0 = 0, realX1 = 1;
    double realY0 = 0, realY1 = 1;
    double screenEdgeFraction = 0.1;
    double drawEdgeFraction = 0.1;
    double marginX0 = 0.1;
    double marginX1 = 0.05;
    double marginY1 = 0.05;
    double marginY0 = 0.1;
    int labelHeightDivisor = 20;
    int labelWidthDivisor = 25;
    double labelFill = 0.85;
};

#endif
