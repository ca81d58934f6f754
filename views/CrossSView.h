// Profile of the image along one line: the row through the cursor
// (orientation 0, positions across, values upwards) or the column through it
// (orientation 1, positions downwards like the image rows, values across),
// with the cursor marked.
#ifndef KORVELIN_CROSSSVIEW_H
#define KORVELIN_CROSSSVIEW_H

#include "DispA.h"
#include "Spectrum.h"

class CrossSView : public DispA
{
    Q_OBJECT
public:
    explicit CrossSView(QWidget *parent = nullptr);
    ~CrossSView() override;

    ChCoord profileCoord;  // the view's own mapping, set on every repaint
    Spectrum profile;      // x: position along the line, y: value there
    int orientation = 0;   // 0: positions horizontal; otherwise vertical
    int cursor = 0;        // cursor position along the line

public slots:
    void draw(QPainter *p);
};

#endif
