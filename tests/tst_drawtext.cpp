/*
 * Checks the DrawText helpers and the vertical push button and label by painting onto white
 * 400x300 images and measuring where the non-white pixels land. The helpers in the anonymous
 * namespace build each picture: straight draws through DrawText::drawTextInRect, plain draws the
 * same text through QPainter at a fixed point size so that two images can be compared pixel for
 * pixel, and fitted asks DrawText::fittedSize for the size it would choose. TestDrawText covers
 * fitting, caps, degenerate boxes, rotation, restored painter state, legends and label lists.
 * TestVerticalWidgets compares VPushButton and VLabel with plain Qt widgets, whose size hints they
 * must match with width and height swapped. A custom main runs both classes under one QApplication
 * and combines their results.
 */
#include "DrawText.h"
#include "DrawingTestUtil.h"
#include "VLabel.h"
#include "VPushButton.h"

#include <QPainter>
#include <QtTest>

namespace {

// Every picture starts from the same white RGB32 image, so any pixel other than white counts as
// drawn ink, and two pictures with the same content compare equal.
QImage canvas()
{
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// These are kept as plain ints so they fit the int column of the data tables and can be compared
// with == in fitsIntoBox.
const int leftV = Qt::AlignLeft | Qt::AlignVCenter;      // 129
const int rightV = Qt::AlignRight | Qt::AlignVCenter;    // 130
const int centred = Qt::AlignHCenter | Qt::AlignVCenter; // 132

// Draws text with drawTextInRect on a white canvas and returns the picture.
QImage straight(QRectF rect, int flags, int fit, const QString &text, double maxSize,
                const QFont &font = QFont())
{
    QImage img = canvas();
    QPainter p(&img);
    // A black pen on white keeps the text apart from the canvas; plain sets the same pen, so the
    // two pictures can match exactly.
    p.setPen(Qt::black);
    DrawText d;
    d.drawTextInRect(&p, rect, font, flags, fit, text, maxSize);
    return img;
}

// The same text drawn by QPainter directly at a given point size.
QImage plain(QRectF rect, int flags, const QString &text, double size)
{
    QImage img = canvas();
    QPainter p(&img);
    p.setPen(Qt::black);
    // This is a default QFont with only its point size changed, like the default font that
    // straight passes on, so any difference between the pictures comes from the size DrawText
    // chose.
    QFont f;
    f.setPointSizeF(size);
    p.setFont(f);
    p.drawText(rect, flags, text);
    return img;
}

// The painter is needed only to measure text: nothing is drawn, and the image exists only to give
// the painter a device.
double fitted(QRectF rect, int flags, const QString &text)
{
    QImage img = canvas();
    QPainter p(&img);
    return DrawText::fittedSize(&p, QFont(), flags, rect.width(), rect.height(), text);
}

} // namespace

class TestDrawText : public QObject
{
    Q_OBJECT
private slots:
    // These pin the default colours; legend compares swatch pixels against onColor and offColor,
    // so a change here also shows up there.
    void defaults()
    {
        DrawText d;
        QCOMPARE(d.frameColor, QColor(0, 220, 220));
        QCOMPARE(d.onColor, QColor(170, 255, 170));
        QCOMPARE(d.offColor, QColor(140, 180, 140));
        QCOMPARE(d.textColor, QColor(0, 0, 0));
        QVERIFY(d.drawnRects.isEmpty());
    }

    // The ink of a fitted text fills its box along one side and stays inside.
    void fitsIntoBox_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("text");
        QTest::newRow("wide box, centred") << QRectF(50, 100, 300, 60) << centred << "Korvelin";
        QTest::newRow("tall box, left") << QRectF(20, 20, 120, 200) << leftV << "7150.5";
        QTest::newRow("right") << QRectF(100, 50, 200, 40) << rightV << "E0";
    }
    void fitsIntoBox()
    {
        QFETCH(QRectF, rect);
        QFETCH(int, flags);
        QFETCH(QString, text);
        // Fit mode 1 is the mode that sizes the font to the box, which capAndSizes contrasts with
        // mode 2.
        const QImage img = straight(rect, flags, 1, text, 0);
        const QRect ink = inkBox(img, qRgb(255, 255, 255));
        QVERIFY(!ink.isEmpty());
        // The box is widened by 2 pixels on each side because toAlignedRect rounds outward and
        // antialiased glyph edges can spill a pixel past the box.
        const QRect slack = rect.toAlignedRect().adjusted(-2, -2, 2, 2);
        QVERIFY2(slack.contains(ink), qPrintable(QString("%1,%2 %3x%4").arg(ink.x()).arg(ink.y())
                                                     .arg(ink.width()).arg(ink.height())));
        // Glyph ink is a little smaller than the text's line box.
        QVERIFY(ink.width() > 0.7 * rect.width() || ink.height() > 0.5 * rect.height());
        // Alignment is checked on the side it pins: left-aligned ink starts within the first tenth
        // of the box, and right-aligned ink ends within the last tenth. Centred rows are checked
        // only for containment and fill.
        if (flags == leftV)
            QVERIFY(ink.left() < rect.left() + 0.1 * rect.width());
        if (flags == rightV)
            QVERIFY(ink.right() > rect.right() - 0.1 * rect.width());
    }

    void capAndSizes()
    {
        const QRectF big(20, 20, 360, 120);
        // For two digits in a 360x120 box the fitted size is well above 24 points, so the cap of
        // 10 below has to shrink the text.
        const double size = fitted(big, centred, "42");
        QVERIFY(size > 24);
        // Capped at 10: the same picture as the text drawn at 10 points.
        QCOMPARE(straight(big, centred, 1, "42", 10), plain(big, centred, "42", 10));
        // A negative cap means none: drawn at the fitted size.
        QCOMPARE(straight(big, centred, 1, "42", -1), plain(big, centred, "42", size));
        // A cap above a small fitted size changes nothing.
        const QRectF small(20, 20, 60, 8);
        // A 60x8 box is so short that the fitted size falls below 10, so a cap of 10 has nothing
        // to cut.
        const double smallSize = fitted(small, centred, "42");
        QVERIFY(smallSize < 10);
        QCOMPARE(straight(small, centred, 1, "42", 10), plain(small, centred, "42", smallSize));
        // fit 2 draws with the font as given.
        QFont f;
        f.setPointSizeF(17);
        // Although the cap is 10, fit mode 2 gives the same picture as 17 points, so the cap only
        // limits fitted sizes.
        QCOMPARE(straight(big, centred, 2, "42", 10, f), plain(big, centred, "42", 17));
    }

    void degenerateBoxes()
    {
        // A box of no height fits to size 0, which a font refuses: 10 points.
        const QRectF flat(20, 100, 200, 0);
        QCOMPARE(fitted(flat, centred, "abc"), 0.0);
        QCOMPARE(straight(flat, centred, 1, "abc", 0), plain(flat, centred, "abc", 10));
        // An empty text measures no width: fitted by height alone, or 10.
        const double e = fitted(QRectF(0, 0, 100, 30), centred, QString());
        // An empty string still has to yield a finite, positive size, and drawing it leaves the
        // whole canvas white.
        QVERIFY(std::isfinite(e) && e > 0);
        QVERIFY(inkBox(straight(QRectF(0, 0, 100, 30), centred, 1, QString(), 0), qRgb(255, 255, 255))
                    .isEmpty());
    }

    void negativeWidthIsNormalised()
    {
        // A box starting at x 100 with width -40 spans x 60..100 once normalised; the bounds of 58
        // and 102 allow two pixels of antialiasing around that span.
        const QImage img = straight(QRectF(100, 50, -40, 30), centred, 1, "xy", 0);
        const QRect ink = inkBox(img, qRgb(255, 255, 255));
        QVERIFY(!ink.isEmpty());
        QVERIFY(ink.left() >= 58 && ink.right() <= 102);
        // Both negative sides are flipped: x becomes 100 - 40 = 60, y becomes 50 - 30 = 20, and
        // the size becomes a positive 40x30.
        QCOMPARE(DrawText::normalized(QRectF(100, 50, -40, -30)), QRectF(60, 20, 40, 30));
    }

    void fontAndPenRestored()
    {
        QImage img = canvas();
        QPainter p(&img);
        // A 13-point font is set on the painter and also passed as the font to fit. The check
        // after each call therefore shows that the painter's own font was put back rather than
        // left at the fitted size.
        QFont f("Sans", 13);
        p.setFont(f);
        p.setPen(QColor(200, 0, 0));
        DrawText d;
        d.drawTextInRect(&p, QRectF(10, 10, 300, 80), f, centred, 1, "Fe K", 0);
        QCOMPARE(p.font().pointSizeF(), 13.0);
        d.drawRotatedText(&p, 90, QRectF(200, 150, 95, 20), f, centred, 1, "Fe K", 10);
        QCOMPARE(p.font().pointSizeF(), 13.0);
        QCOMPARE(p.pen().color(), QColor(200, 0, 0));
        // The rotated path also changes the painter's transform, so the identity check shows that
        // the rotation was undone along with the font and pen.
        QVERIFY(p.transform().isIdentity());
        p.end();
        // Drawn in the caller's pen colour.
        QVERIFY(!colourBox(img, QColor(200, 0, 0)).isEmpty());
    }

    void rotated()
    {
        // Turned 90 degrees: a box 20 wide and 95 tall centred on (200, 150).
        QImage img = canvas();
        QPainter p(&img);
        p.setPen(Qt::black);
        DrawText d;
        // The rect's x and y give the centre of the turn, and 95x20 is the size before turning;
        // after 90 degrees the text runs down the page.
        d.drawRotatedText(&p, 90, QRectF(200, 150, 95, 20), QFont(), centred, 1, "3456.78", 0);
        p.end();
        savePicture(img, "korvelin-rotated-text.png");
        const QRect ink = inkBox(img, qRgb(255, 255, 255));
        QVERIFY(!ink.isEmpty());
        // The turned box spans x 190..210 and y 102.5..197.5; the allowed rect adds about two
        // pixels on each side for antialiasing.
        QVERIFY2(QRect(188, 100, 25, 101).contains(ink),
                 qPrintable(QString("%1,%2 %3x%4").arg(ink.x()).arg(ink.y())
                                .arg(ink.width()).arg(ink.height())));
        QVERIFY(ink.height() > 2 * ink.width());         // runs downwards
        QVERIFY(ink.height() > 0.7 * 95 || ink.width() > 0.5 * 20);   // fills one side
        // With centred alignment the ink stays centred on the turn point, within 3 pixels
        // vertically.
        QVERIFY(qAbs(ink.center().y() - 150) <= 3);

        // Filled: the whole box takes the fill colour.
        QImage filled = canvas();
        QPainter q(&filled);
        // With fill on, the whole turned box takes the given colour: a 60x30 rect at (100, 100)
        // turned 90 degrees shows as 30 wide and 60 tall, centred on (100, 100).
        d.drawRotatedText(&q, 90, QRectF(100, 100, 60, 30), QFont(), centred, 1, "x", 0, true,
                          QColor(0, 0, 255));
        q.end();
        const QRect blue = colourBox(filled, QColor(0, 0, 255));
        QVERIFY(qAbs(blue.width() - 30) <= 1);
        QVERIFY(qAbs(blue.height() - 60) <= 1);
        QVERIFY(qAbs(blue.center().x() - 100) <= 1 && qAbs(blue.center().y() - 100) <= 1);
    }

    void returnsBoundingRect()
    {
        QImage img = canvas();
        QPainter p(&img);
        DrawText d;
        const QRectF r = d.drawTextInRect(&p, QRectF(10, 10, 200, 50), QFont(), leftV, 1, "ab", 0);
        QVERIFY(r.width() > 0 && r.height() > 0);
        // Fit mode 1 returns the rect the text took, while mode 2 on the same input returns an
        // empty rect, so that value cannot be used to place things in mode 2.
        QVERIFY(d.drawTextInRect(&p, QRectF(10, 10, 200, 50), QFont(), leftV, 2, "ab", 0).isEmpty());
    }

    void legend()
    {
        QImage img = canvas();
        QPainter p(&img);
        DrawText d;
        // The swatches are 16 pixels at (20, 20) and (20, 60). Pixel (28, 28) lies inside the
        // first and (28, 68) inside the second, so their colours show the on and off states.
        d.drawLegend(&p, QPointF(20, 20), 16, "Fe", true, QFont());
        d.drawLegend(&p, QPointF(20, 60), 16, "Ni", false, QFont());
        p.end();
        QCOMPARE(img.pixelColor(28, 28), d.onColor);
        QCOMPARE(img.pixelColor(28, 68), d.offColor);
        QCOMPARE(d.drawnRects.size(), 2);
        // Each legend call records one rect in drawnRects. (30, 30, 5, 5) overlaps the first
        // legend, and (300, 200) is far from both.
        QVERIFY(d.overlapsDrawn(QRectF(30, 30, 5, 5)));
        QVERIFY(!d.overlapsDrawn(QRectF(300, 200, 5, 5)));
        // legendHit tests the swatch square: x 25 lies within 20..36, while x 45 lies past it.
        QVERIFY(DrawText::legendHit(QPointF(25, 25), QPointF(20, 20), 16));
        QVERIFY(!DrawText::legendHit(QPointF(45, 25), QPointF(20, 20), 16));
        // The label sits right of the swatch.
        const QRect ink = boxWhere(img, [&](int x, int y) {
            return x > 40 && y < 45 && img.pixelColor(x, y) != QColor(Qt::white);
        });
        QVERIFY(!ink.isEmpty() && ink.left() >= 39);
    }

    void labelListsShareOneSize()
    {
        QImage img = canvas();
        QPainter p(&img);
        p.setPen(Qt::black);
        DrawText d;
        // Both labels share one 150x30 box, and the step point moves the second label 40 pixels
        // lower, to y 50..80.
        d.drawLabels(&p, QRectF(10, 10, 150, 30), QPointF(0, 40), leftV,
                     {"Fe", "a much longer label"}, QFont());
        p.end();
        // The canvas is split at y 45 so that each half holds exactly one label.
        const QRect first = inkBox(img.copy(0, 0, 400, 45), qRgb(255, 255, 255));
        const QRect second = inkBox(img.copy(0, 45, 400, 45), qRgb(255, 255, 255));
        // "Fe" is drawn at the size that fits the long label, so it is small.
        QVERIFY(first.height() <= second.height() + 2);
        QVERIFY(second.width() <= 150);
    }
};

class TestVerticalWidgets : public QObject
{
    Q_OBJECT
private slots:
    void pushButtonHints()
    {
        VPushButton v;
        v.setText("Set All");
        QPushButton plainButton("Set All");
        // The size hints are the plain button's hints transposed, because the text runs
        // vertically.
        QCOMPARE(v.sizeHint(), plainButton.sizeHint().transposed());
        QCOMPARE(v.minimumSizeHint(), plainButton.minimumSizeHint().transposed());
        QCOMPARE(v.text(), QString("Set All"));
        // text() returns the VPushButton's own string, while the base button's text stays empty;
        // the plain-frame comparison in pushButtonPaint depends on this.
        QCOMPARE(v.QPushButton::text(), QString());
    }

    void pushButtonPaint()
    {
        VPushButton v;
        v.resize(18, 120);
        v.setText("Set All");
        const QImage up = v.grab().toImage();
        savePicture(up, "korvelin-vpushbutton.png");

        // Against the bare button frame: the ink that differs is the text,
        // turned and running downwards.
        VPushButton bare;
        bare.resize(18, 120);
        // A button of the same size without text gives the bare frame, so the pixels that differ
        // are the text alone.
        const QImage frame = bare.grab().toImage();
        QCOMPARE(frame.size(), up.size());
        const QRect text = boxWhere(up, [&](int x, int y) { return up.pixel(x, y) != frame.pixel(x, y); });
        QVERIFY(!text.isEmpty());
        QVERIFY(text.height() > 2 * text.width());
        // The text is centred within 4 pixels of the middle of the 120-pixel-tall button.
        QVERIFY(qAbs(text.center().y() - 60) <= 4);

        // An empty text draws only the frame of a plain button.
        QPushButton plainButton;
        plainButton.resize(18, 120);
        QCOMPARE(frame, plainButton.grab().toImage());

        v.setDown(true);
        // The pressed look changes the frame, so the difference against the bare frame no longer
        // isolates the text. Dark pixels, with a grey value below 60, locate it instead.
        const QImage down = v.grab().toImage();
        QVERIFY(down != up);
        const QRect downText = boxWhere(down, [&](int x, int y) {
            return qGray(down.pixel(x, y)) < 60;
        });
        QVERIFY(downText.height() > 2 * downText.width());
    }

    void clickStillWorks()
    {
        VPushButton v;
        v.resize(18, 60);
        v.setText("B");
        int clicks = 0;
        QObject::connect(&v, &QPushButton::clicked, [&] { ++clicks; });
        // This clicks at the centre of the 18x60 button; the turned text leaves the clickable area
        // and the clicked signal as they are.
        QTest::mouseClick(&v, Qt::LeftButton, Qt::NoModifier, QPoint(9, 30));
        QCOMPARE(clicks, 1);
    }

    void label()
    {
        VLabel l("Energy / eV");
        QLabel plainLabel("Energy / eV");
        // VLabel's size hints are also the plain label's hints transposed; once resized to its
        // hint, the label is taller than it is wide.
        QCOMPARE(l.sizeHint(), plainLabel.sizeHint().transposed());
        QCOMPARE(l.minimumSizeHint(), plainLabel.minimumSizeHint().transposed());
        l.resize(l.sizeHint());
        QVERIFY(l.height() > l.width());
        // A white style-sheet background gives the grab a light backdrop, so pixels with a grey
        // value below 128 are text.
        l.setStyleSheet("background: white");
        const QImage img = l.grab().toImage();
        savePicture(img, "korvelin-vlabel.png");
        const QRect ink = boxWhere(img, [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; });
        QVERIFY(!ink.isEmpty());
        QVERIFY(ink.height() > 2 * ink.width());
        // A VLabel constructed with nullptr has empty text.
        VLabel empty(nullptr);
        QVERIFY(empty.text().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // A QApplication is needed because the tests create widgets and measure fonts. ORing the two
    // qExec results gives a non-zero exit if either class fails.
    QApplication app(argc, argv);
    int status = 0;
    TestDrawText drawText;
    status |= QTest::qExec(&drawText, argc, argv);
    TestVerticalWidgets vertical;
    status |= QTest::qExec(&vertical, argc, argv);
    return status;
}

#include "tst_drawtext.moc"
