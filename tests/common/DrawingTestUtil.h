// Helpers for widget tests: mouse and wheel events at fractional positions
// with any button state, and the bounding box of the ink of a picture.
#ifndef KORVELIN_DRAWINGTESTUTIL_H
#define KORVELIN_DRAWINGTESTUTIL_H

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QRect>
#include <QWheelEvent>
#include <QWidget>

inline void sendMouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos.toPoint()), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A wheel event with the angle delta (x, y) in eighths of a degree.
inline void sendWheel(QWidget *w, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPointF pos(10, 10);
    QWheelEvent e(pos, w->mapToGlobal(pos.toPoint()), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// Smallest rectangle holding every pixel (x, y) for which hit(x, y) is true;
// an empty rectangle when there is none.
template <typename Hit>
QRect boxWhere(const QImage &img, Hit hit)
{
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (hit(x, y)) {
                x0 = qMin(x0, x);
                y0 = qMin(y0, y);
                x1 = qMax(x1, x);
                y1 = qMax(y1, y);
            }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// The ink of a picture: every pixel that differs from the background.
inline QRect inkBox(const QImage &img, QRgb background)
{
    return boxWhere(img, [&](int x, int y) {
        return (img.pixel(x, y) & 0xffffff) != (background & 0xffffff);
    });
}

// Every pixel of exactly one colour.
inline QRect colourBox(const QImage &img, QColor colour)
{
    return boxWhere(img, [&](int x, int y) { return img.pixel(x, y) == colour.rgb(); });
}

// Keeps a grabbed picture for a look by eye: written to the directory named
// by KORVELIN_SAVE_PNG when that variable is set, else nowhere.
inline void savePicture(const QImage &img, const QString &name)
{
    const QString dir = qEnvironmentVariable("KORVELIN_SAVE_PNG");
    if (!dir.isEmpty())
        img.save(QDir(dir).filePath(name));
}

#endif
