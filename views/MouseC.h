// Record of the last mouse events of a drawing frame: positions in whole
// widget pixels, the button that caused each event and the modifiers held.
#ifndef KORVELIN_MOUSEC_H
#define KORVELIN_MOUSEC_H

#include <QObject>
#include <QPoint>

class QMouseEvent;

class MouseC : public QObject
{
    Q_OBJECT
public:
    explicit MouseC(QObject *parent = nullptr);

    void move(QMouseEvent *e);
    void press(QMouseEvent *e);
    void release(QMouseEvent *e);
    void doubleClick(QMouseEvent *e);

    // Mouse-mode code of a button and modifier combination: Left 0..7 and
    // Right 8..15 for none, Shift, Ctrl, Alt, Shift+Ctrl, Shift+Alt,
    // Ctrl+Alt, Shift+Ctrl+Alt; any other button 16. Other modifier bits
    // are ignored.
    static int mouseMode(int button, int modifiers);

    // The event's local position rounded to whole pixels, halves upwards.
    static QPoint roundedPos(QMouseEvent *e);

    QPoint previous;
    QPoint current;
    QPoint pressPos;
    QPoint releasePos;
    QPoint doubleClickPos;
    bool pressed = false;
    int button = 0;
    int pressButton = 0;
    int releaseButton = 0;
    int doubleClickButton = 0;
    int modifiers = 0;
    int pressModifiers = 0;
    int releaseModifiers = 0;
    int doubleClickModifiers = 0;
};

#endif
