// The vertical colour scale beside an image: the gradient of its colour
// scale, two threshold lines the user drags with the mouse, and the data
// values at the bottom and the top. The mapping itself (colorAt, color) and
// the thresholds come from ColorScale, so that code without widgets can
// render through the program-wide mainColorBar.
#ifndef KORVELIN_COLORBAR_H
#define KORVELIN_COLORBAR_H

#include "ColorScale.h"
#include "DispA.h"
#include "DrawText.h"

#include <QColor>
#include <QPixmap>

#include <array>

class ColorBar : public DispA, public ColorScale
{
    Q_OBJECT
public:
    explicit ColorBar(QWidget *parent = nullptr);
    ~ColorBar() override;

    // The lower threshold, not QWidget::lower() (still reachable qualified).
    using ColorScale::lower;

    static constexpr int pixmapWidth = 20;
    static constexpr int pixmapHeight = 600;

    DrawText text;
    QPixmap pixmap;          // the bar's picture, stretched over the widget
    bool dragging = false;   // a threshold is being dragged
    double *dragged;         // the threshold being dragged (lower or upper)
    int redraws = 0;         // full redraws of the picture so far

    // Data value of the dragged threshold, shown in the middle while dragging.
    double dragValue() const;
    // The labels of range bottom..top, redrawn when the bar is next painted
    // or its picture is taken; the bar is repainted when they change.
    void showRange(double bottom, double top) override;
    // The bar's picture as the bar stands now: redrawn first when the range,
    // the thresholds or the format changed since it was drawn.
    const QPixmap &picture();
    // The bar's picture with its thresholds and colours as they stand,
    // labelled bottom..top whatever range the bar itself shows; the bar's
    // labels and its own picture stay as they are.
    QImage pictureOfRange(double bottom, double top);

signals:
    void cBarUpdated();   // a mouse button was released over the bar
    void cBarUpdating();  // the mouse moved with a button held

public slots:
    // Redraws the picture: gradient, threshold lines, value labels.
    void paintCBar() override;

private slots:
    void draw1(QPainter *p);
    void onMouseMoved();
    void onMousePressed();
    void onMouseReleased();
    // The colour of widget row h counted from the bottom (h / height).
    QColor colorOfH(int h);

private:
    // What the picture shows: thresholds, range, format and drag label.
    using Drawn = std::array<double, 7>;
    Drawn drawnState() const;

    QColor colorOfFraction(double f) const;
    // Draws gradient, threshold lines and the labels of bottom..top (and
    // the dragged threshold's value while dragging) on target.
    void drawPicture(QPixmap &target, double bottom, double top);
    // Normalised value of the recorded mouse position: 1 at the top row.
    double mouseFraction() const;

    Drawn drawn{};           // the state the picture was last drawn in
    // The gradient alone, 600 lines that only the thresholds and the format
    // change: drawn again only then, and copied under every new picture.
    QPixmap gradient;
    std::array<double, 3> gradientDrawn{};
};

#endif
