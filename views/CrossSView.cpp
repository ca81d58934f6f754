#include "CrossSView.h"

#include <QPainter>
#include <QPolygon>

#include "ScreenPixel.h"

CrossSView::CrossSView(QWidget *parent)
    : DispA(parent)
{
    wheelZoomEnabled = false;
    panEnabled = false;
    connect(this, SIGNAL(drawImage1( QPainter * )), this, SLOT(draw( QPainter * )));
}

CrossSView::~CrossSView() = default;

void CrossSView::draw(QPainter *p)
{
    const int w = width();
    const int h = height();
    const bool across = orientation == 0;
    // Values grow upwards in a row profile. A column profile runs its
    // positions downwards, as the image rows beside it run.
    if (across)
        profileCoord.setScreenArea(0, h, w, 0);
    else
        profileCoord.setScreenArea(0, 0, w, h);
    if (profile.isEmpty())
        return;
    const double d = profile.useOffset ? profile.offset : 0.0;
    const double pos0 = profile.minPoint.x - d;
    const double pos1 = profile.maxPoint.x - d;
    const double val0 = profile.minPoint.y;
    const double val1 = profile.maxPoint.y;
    if (across)
        profileCoord.setRealArea(pos0, val0, pos1, val1);
    else
        profileCoord.setRealArea(val0, pos0, val1, pos1);

    // An empty range (a flat profile, or a single point) maps to the middle
    // of the view, so such a profile is drawn as a centred line.
    const int n = profile.count();
    QPolygon line(n);
    for (int i = 0; i < n; ++i) {
        const double pos = profile.points.at(i).x - d;
        const double val = profile.points.at(i).y;
        if (across)
            line.setPoint(i, toScreenPixel(profileCoord.realToScreenX(pos)), toScreenPixel(profileCoord.realToScreenY(val)));
        else
            line.setPoint(i, toScreenPixel(profileCoord.realToScreenX(val)), toScreenPixel(profileCoord.realToScreenY(pos)));
    }
    if (n == 1) {
        // One point: a line through it along the positions.
        const QPoint at = line.point(0);
        if (across)
            p->drawLine(0, at.y(), w, at.y());
        else
            p->drawLine(at.x(), 0, at.x(), h);
    } else {
        p->drawPolyline(line);
    }

    p->setPen(QColor(192, 192, 0));
    if (across) {
        const int x = toScreenPixel(profileCoord.realToScreenX(cursor));
        p->drawLine(x, 0, x, h);
    } else {
        const int y = toScreenPixel(profileCoord.realToScreenY(cursor));
        p->drawLine(0, y, w, y);
    }
}
