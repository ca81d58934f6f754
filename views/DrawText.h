// Texts fitted into boxes: the font size is chosen so that the text fills
// the box (optionally capped), and the text is drawn straight or turned.
// Both drawing operations leave the painter's font and pen as they were.
#ifndef KORVELIN_DRAWTEXT_H
#define KORVELIN_DRAWTEXT_H

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

class DrawText : public QObject
{
    Q_OBJECT
public:
    explicit DrawText(QObject *parent = nullptr);

    // Draws text in rect with the Qt alignment flags. fit == 1 fits the font
    // size to the rectangle; maxSize > 0 caps the fitted size. Returns the
    // bounding rectangle at the fitted size, or an empty one without fitting.
    QRectF drawTextInRect(QPainter *p, QRectF rect, const QFont &font, int flags, int fit,
                          const QString &text, double maxSize = 0);
    // The same turned by angle degrees (clockwise on the screen). The top-left
    // corner of the normalised rect is the screen point the box is centred
    // on; its width is the box length along the text, its height across it.
    QRectF drawRotatedText(QPainter *p, double angle, QRectF rect, const QFont &font,
                           int flags, int fit, const QString &text, double maxSize = 0,
                           bool fill = false, const QColor &fillColor = QColor());

    // x, y from the smaller of each pair of opposite edges; width and height
    // made positive.
    static QRectF normalized(const QRectF &r);
    // The point size at which text fills a box of width w and height h, as
    // the drawing operations choose it (before any cap).
    static double fittedSize(QPainter *p, const QFont &font, int flags, double w, double h,
                             const QString &text);
    // Scales the font's point size so that the text fills the box, rounded
    // to a whole size (at least 1).
    static void fitToIntSize(QPainter *p, QFont &font, int flags, double w, double h,
                             const QString &text);

    // A legend entry: a square swatch (side `side`, top-left at pos) filled
    // in onColor or offColor and framed in frameColor, with its label fitted
    // left-aligned in textColor to the right of it. The swatch is recorded
    // in drawnRects.
    void drawLegend(QPainter *p, const QPointF &pos, double side, const QString &label, bool on,
                    const QFont &font);
    // True when pos lies on the swatch of a legend drawn at swatchPos.
    static bool legendHit(const QPointF &pos, const QPointF &swatchPos, double side);
    // True when r intersects any rectangle of drawnRects.
    bool overlapsDrawn(const QRectF &r) const;
    // Draws the labels in boxes of size box stepped by offset from the first
    // box, all at nine tenths of the smallest fitted size of the list.
    void drawLabels(QPainter *p, const QRectF &box, const QPointF &offset, int flags,
                    const QStringList &labels, const QFont &font);
    // The same for "label value" pairs joined by a blank.
    void drawLabelValues(QPainter *p, const QRectF &box, const QPointF &offset, int flags,
                         const QStringList &labels, const QList<double> &values,
                         const QFont &font);

    QList<QRectF> drawnRects;
    QColor frameColor = QColor(0, 220, 220);
    QColor onColor = QColor(170, 255, 170);
    QColor offColor = QColor(140, 180, 140);
    QColor textColor = QColor(0, 0, 0);

private:
    static QRectF fitFont(QPainter *p, const QFont &font, int flags, int fit, double w, double h,
                          const QString &text, double maxSize, const QPointF &at);
};

#endif
