/*
 * Drives DispA with synthetic mouse and wheel events, and through its cursor slots. Each test
 * checks what the widget records in its mouse state and which signals it emits. Other tests check
 * how MouseC::mouseMode turns a button and modifier set into a mode number and how the wheel sets
 * the zoom factor. The last one checks that painting fills white and then emits the two drawing
 * signals in order. The events go through sendMouse and sendWheel, so the widget's own handlers
 * run.
 */
#include "DispA.h"
#include "DrawingTestUtil.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>


class TestDispA : public QObject
{
    Q_OBJECT
private slots:
    void construction()
    {
        DispA d;
        // The defaults a new display must start with.
        QCOMPARE(d.frameShape(), QFrame::StyledPanel);
        QVERIFY(d.testAttribute(Qt::WA_MouseTracking));
        QVERIFY(d.wheelZoomEnabled);
        QVERIFY(d.panEnabled);
        QCOMPARE(d.zoomFactor, 1.0);
        QCOMPARE(d.mouse.current, QPoint(0, 0));
        QVERIFY(!d.mouse.pressed);
    }

    void mouseMode_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("mode");
        const int S = Qt::ShiftModifier, C = Qt::ControlModifier, A = Qt::AltModifier;
        // A left press gets the index of its modifier set in this list, a right press gets 8 plus
        // that index. Any other button, no button, or more than one button gives 16.
        const int mods[8] = {0, S, C, A, S | C, S | A, C | A, S | C | A};
        for (int i = 0; i < 8; ++i) {
            QTest::addRow("left %d", i) << int(Qt::LeftButton) << mods[i] << i;
            QTest::addRow("right %d", i) << int(Qt::RightButton) << mods[i] << 8 + i;
            QTest::addRow("middle %d", i) << int(Qt::MiddleButton) << mods[i] << 16;
            QTest::addRow("none %d", i) << int(Qt::NoButton) << mods[i] << 16;
        }
        // Meta and Keypad are ignored: left with Meta is 0, and right with Keypad and Shift is 9.
        QTest::newRow("left meta") << int(Qt::LeftButton) << int(Qt::MetaModifier) << 0;
        QTest::newRow("right keypad+shift") << int(Qt::RightButton)
                                            << int(Qt::KeypadModifier | Qt::ShiftModifier) << 9;
        QTest::newRow("back button") << int(Qt::BackButton) << 0 << 16;
        QTest::newRow("left+right") << int(Qt::LeftButton | Qt::RightButton) << 0 << 16;
    }
    void mouseMode()
    {
        QFETCH(int, button);
        QFETCH(int, mods);
        QFETCH(int, mode);
        QCOMPARE(MouseC::mouseMode(button, mods), mode);
    }

    // Real events through the widget: what each records and emits.
    void pressMoveRelease()
    {
        DispA d;
        d.resize(200, 100);
        QSignalSpy moved(&d, SIGNAL(mouseMoved0()));
        QSignalSpy pressed(&d, SIGNAL(mousePressed0()));
        QSignalSpy released(&d, SIGNAL(mouseReleased0()));

        // Fractional positions round to the nearest integer, with halves going up: 10.5 becomes
        // 11, -2.5 becomes -2, 20.4 becomes 20 and 30.6 becomes 31.
        sendMouse(&d, QEvent::MouseMove, QPointF(10.5, -2.5), Qt::NoButton, Qt::NoButton);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(d.mouse.current, QPoint(11, -2));
        // previous takes the last current position; it is (0, 0) before any event.
        QCOMPARE(d.mouse.previous, QPoint(0, 0));

        sendMouse(&d, QEvent::MouseButtonPress, QPointF(20.4, 30.6), Qt::RightButton,
                  Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(d.mouse.current, QPoint(20, 31));
        QCOMPARE(d.mouse.pressPos, QPoint(20, 31));
        QCOMPARE(d.mouse.previous, QPoint(11, -2));
        QVERIFY(d.mouse.pressed);
        QCOMPARE(d.mouse.pressButton, int(Qt::RightButton));
        // Right with Shift and Control, index 4 in the list, gives 8 + 4.
        QCOMPARE(MouseC::mouseMode(d.mouse.pressButton, d.mouse.pressModifiers), 12);

        // A drag: the move's button is none, the press stays recorded.
        sendMouse(&d, QEvent::MouseMove, QPointF(40, 50), Qt::NoButton, Qt::RightButton);
        QVERIFY(d.mouse.pressed);
        QCOMPARE(d.mouse.button, int(Qt::NoButton));
        QCOMPARE(d.mouse.modifiers, 0);
        QCOMPARE(d.mouse.pressButton, int(Qt::RightButton));
        QCOMPARE(d.mouse.previous, QPoint(20, 31));

        // A release also shifts the last current position into previous.
        sendMouse(&d, QEvent::MouseButtonRelease, QPointF(41, 52), Qt::RightButton, Qt::NoButton);
        QCOMPARE(released.count(), 1);
        QVERIFY(!d.mouse.pressed);
        QCOMPARE(d.mouse.releasePos, QPoint(41, 52));
        QCOMPARE(d.mouse.releaseButton, int(Qt::RightButton));
        QCOMPARE(d.mouse.previous, QPoint(40, 50));
        // Press and release emit no mouseMoved; only the two moves are counted.
        QCOMPARE(moved.count(), 2);
    }

    void altDropsMoves()
    {
        DispA d;
        QSignalSpy moved(&d, SIGNAL(mouseMoved0()));
        sendMouse(&d, QEvent::MouseMove, QPointF(5, 6), Qt::NoButton, Qt::NoButton);
        // A move with Alt held is dropped entirely: no signal, and current and previous stay as
        // they were.
        sendMouse(&d, QEvent::MouseMove, QPointF(50, 60), Qt::NoButton, Qt::NoButton,
                  Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(d.mouse.current, QPoint(5, 6));
        QCOMPARE(d.mouse.previous, QPoint(0, 0));
        // Presses with Alt are recorded (mode 3).
        QSignalSpy pressed(&d, SIGNAL(mousePressed0()));
        sendMouse(&d, QEvent::MouseButtonPress, QPointF(7, 8), Qt::LeftButton, Qt::LeftButton,
                  Qt::AltModifier);
        QCOMPARE(pressed.count(), 1);
        // Left with Alt alone is index 3.
        QCOMPARE(MouseC::mouseMode(d.mouse.pressButton, d.mouse.pressModifiers), 3);
    }

    void doubleClick()
    {
        DispA d;
        QSignalSpy dbl(&d, SIGNAL(mouseDoubleClicked0()));
        sendMouse(&d, QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&d, QEvent::MouseButtonRelease, QPointF(3, 3), Qt::LeftButton, Qt::NoButton);
        sendMouse(&d, QEvent::MouseButtonDblClick, QPointF(4.5, 9.2), Qt::LeftButton,
                  Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(dbl.count(), 1);
        // The position rounds as in pressMoveRelease (4.5 to 5, 9.2 to 9). A double click has its
        // own fields and leaves current alone.
        QCOMPARE(d.mouse.doubleClickPos, QPoint(5, 9));
        QCOMPARE(d.mouse.doubleClickModifiers, int(Qt::ControlModifier));
        QCOMPARE(d.mouse.current, QPoint(3, 3));     // unchanged
        QVERIFY(!d.mouse.pressed);
    }

    void wheel_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("steps");
        QTest::addColumn<double>("zoom");
        // steps is the larger-magnitude angle component divided by 120. The zoom factor is set,
        // not multiplied: 1.1 for negative steps and 1 / 1.1 for zero or positive steps.
        QTest::newRow("0") << QPoint(0, 0) << 0 << 0.0 << 1 / 1.1;
        QTest::newRow("-120") << QPoint(0, -120) << 0 << -1.0 << 1.1;
        QTest::newRow("120") << QPoint(0, 120) << 0 << 1.0 << 1 / 1.1;
        QTest::newRow("240") << QPoint(0, 240) << 0 << 2.0 << 1 / 1.1;
        QTest::newRow("-15 (fine wheel)") << QPoint(0, -15) << 0 << -0.125 << 1.1;
        // With Alt held the window system turns the wheel sideways, and a
        // tilt wheel moves sideways: the component that moved counts.
        QTest::newRow("Alt, -120 sideways") << QPoint(-120, 0) << int(Qt::AltModifier) << -1.0 << 1.1;
        QTest::newRow("Alt, 120 sideways") << QPoint(120, 0) << int(Qt::AltModifier) << 1.0 << 1 / 1.1;
        QTest::newRow("tilt -240") << QPoint(-240, 0) << 0 << -2.0 << 1.1;
        QTest::newRow("mostly vertical") << QPoint(60, -120) << 0 << -1.0 << 1.1;
        QTest::newRow("mostly sideways") << QPoint(-120, 60) << 0 << -1.0 << 1.1;
    }
    void wheel()
    {
        QFETCH(QPoint, angle);
        QFETCH(int, modifiers);
        QFETCH(double, steps);
        QFETCH(double, zoom);
        DispA d;
        QSignalSpy wheeled(&d, SIGNAL(wheelMoved0()));
        // Starting from 5 makes a multiplied result stand out.
        d.zoomFactor = 5;
        sendWheel(&d, angle, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(wheeled.count(), 1);
        QCOMPARE(d.wheelSteps, steps);
        QCOMPARE(d.zoomFactor, zoom);
    }

    void cursorSlots()
    {
        DispA d;
        QSignalSpy moved(&d, SIGNAL(mouseMoved0()));
        sendMouse(&d, QEvent::MouseButtonPress, QPointF(1, 2), Qt::LeftButton, Qt::LeftButton);
        d.setScreenMousePos(3, 4);
        // Each call emits, even when the position repeats; the press state is untouched.
        d.setScreenMousePos(3, 4);
        QCOMPARE(moved.count(), 2);
        QCOMPARE(d.mouse.previous, QPoint(3, 4));
        QCOMPARE(d.mouse.current, QPoint(3, 4));
        QVERIFY(d.mouse.pressed);      // button state stays
        QCOMPARE(d.mouse.pressPos, QPoint(1, 2));

        // Before any repaint the unit square maps onto itself.
        d.setRealMousePos(17.9, -3.7);
        // Real coordinates are truncated toward zero: 17.9 becomes 17 and -3.7 becomes -3.
        QCOMPARE(d.mouse.current, QPoint(17, -3));

        d.coord.setScreenArea(0, 0, 400, 200);
        d.coord.setRealArea(100, 50, 300, 150);
        d.setRealMousePos(150.9, 75.0);
        // The screen is 400 wide over a real width of 200, so the scale is 2. (150.9 - 100) x 2 =
        // 101.8, which truncates to 101, and (75 - 50) x 2 = 50.
        QCOMPARE(d.mouse.current, QPoint(101, 50));
        // The receivers read the position placed, not the screen point.
        QCOMPARE(d.mouseRealPos(), QPointF(150.9, 75.0));
        QVERIFY(d.placedAtRealPos());
        // A screen position, or a mouse event, is read through the mapping.
        d.setScreenMousePos(200, 100);
        QVERIFY(!d.placedAtRealPos());
        QCOMPARE(d.mouseRealPos(), QPointF(200, 100));
        d.setRealMousePos(150.9, 75.0);
        sendMouse(&d, QEvent::MouseMove, QPointF(100, 20), Qt::NoButton, Qt::NoButton);
        QVERIFY(!d.placedAtRealPos());
        // Screen point (100, 20) maps back as 100 / 2 + 100 = 150 and 20 / 2 + 50 = 60.
        QCOMPARE(d.mouseRealPos(), QPointF(150, 60));
        d.setRealMousePos(150.9, 75.0);
        sendMouse(&d, QEvent::MouseButtonRelease, QPointF(40, 60), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(d.mouseRealPos(), QPointF(120, 80));
        d.setRealMousePos(150.9, 75.0);
        sendMouse(&d, QEvent::MouseButtonPress, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(d.mouseRealPos(), QPointF(100, 50));
        sendMouse(&d, QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton);
        // An empty real range puts the cursor in the middle of the drawing.
        d.coord.setRealArea(100, 50, 100, 50);
        d.setRealMousePos(150, 75);
        // (200, 100) is the centre of the 400 x 200 screen area.
        QCOMPARE(d.mouse.current, QPoint(200, 100));
        // Far outside: held, no undefined conversion.
        d.coord.setRealArea(0, 0, 1, 1);
        d.setRealMousePos(1e200, -1e200);
        // The coordinates stay very large with the same sign instead of going through an
        // overflowing conversion.
        QVERIFY(d.mouse.current.x() > 1000000);
        QVERIFY(d.mouse.current.y() < -1000000);
    }

    void paintsWhiteThenBothLayers()
    {
        DispA d;
        d.resize(60, 40);
        QStringList order;
        connect(&d, &DispA::drawImage1, [&](QPainter *p) {
            order << "1";
            p->fillRect(QRect(10, 10, 10, 10), Qt::red);
        });
        connect(&d, &DispA::drawImage2, [&](QPainter *p) {
            order << "2";
            p->fillRect(QRect(15, 15, 10, 10), Qt::blue);
        });
        // grab() paints the widget, which runs both drawing signals.
        const QImage img = d.grab().toImage();
        QCOMPARE(order, QStringList({"1", "2"}));
        // This point lies outside both fills, so it shows the background.
        QCOMPARE(img.pixelColor(30, 30), QColor(255, 255, 255));
        QCOMPARE(img.pixelColor(12, 12), QColor(Qt::red));
        QCOMPARE(img.pixelColor(17, 17), QColor(Qt::blue));   // overlay on top
    }
};

QTEST_MAIN(TestDispA)
#include "tst_dispa.moc"
