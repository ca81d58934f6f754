// The main window shows at once what its cursor read-outs will use: the red
// box follows the half widths typed into HWidth and VWidth, and the value
// and profiles follow the image chosen with the slider, without a mouse
// move in between.
#include <QtTest>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QWindow>

#include "Body.h"
#include "CrossSView.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "KeyInput.h"
#include "LoadSeries.h"
#include "MouseEvents.h"
#include "PanelCheck.h"
#include "SyntheticSeries.h"
#include "Tavrix.h"
#include "TextUtil.h"
#include "TiffData.h"

namespace {

// The bounds of the pure red pixels of the image display as the screen
// shows it (what was last painted, not a fresh rendering).
QRect redBoxOnScreen(Body &b)
{
    QWidget *d = b.ui.dispA;
    const QPoint at = d->mapTo(&b, QPoint(0, 0));
    const QImage shot = b.windowHandle()->screen()->grabWindow(b.winId(), at.x(), at.y(), d->width(), d->height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < shot.height(); y++)
        for (int x = 0; x < shot.width(); x++)
            if (shot.pixel(x, y) == qRgb(255, 0, 0))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Width and height of the box drawn for half sizes a and b at the current
// display geometry: 2*half+1 image pixels, and the pen.
QSize expectedBox(Body &b, int a, int h)
{
    const ChCoord &c = b.ui.dispA->coord;
    return QSize(int(c.realToScreenDX(2.0 * a + 1)), int(c.realToScreenDY(2.0 * h + 1)));
}

bool near(const QSize &s, const QSize &t)
{
    return std::abs(s.width() - t.width()) <= 3 && std::abs(s.height() - t.height()) <= 3;
}

QString sizeText(const QSize &s)
{
    return QString("%1 x %2").arg(s.width()).arg(s.height());
}

} // namespace

class TstCursorView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void boxFollowsTypedHalfWidths_data();
    void boxFollowsTypedHalfWidths();
    void valueFollowsTheSlider_data();
    void valueFollowsTheSlider();

private:
    // Shows the main window, loads both series and puts the mouse on the
    // centre of image pixel (px, py) with half widths 1 x 1.
    bool prepare(Body &b, int px, int py);

    QTemporaryDir dir;
    SyntheticSeries::Series series;
};

void TstCursorView::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 16;
    o.height = 12;
    o.energies = SyntheticSeries::evenEnergies(7080, 7170, 10);
    series = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(series.ok, qPrintable(series.error));
}

bool TstCursorView::prepare(Body &b, int px, int py)
{
    if (!PanelCheck::showWhole(&b, QSize(937, 944)) || !loadSeries(b, series.i1Files, true) ||
        !loadSeries(b, series.i0Files, false))
        return false;
    b.ui.HWidth->setText("1");
    b.ui.VWidth->setText("1");
    b.ui.dispA->repaint();
    const ChCoord &c = b.ui.dispA->coord;
    mouse::move(b.ui.dispA, QPointF(c.realToScreenX(px + 0.5), c.realToScreenY(py + 0.5)));
    return b.cursorX == px && b.cursorY == py;
}

void TstCursorView::boxFollowsTypedHalfWidths_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("leaveKey"); // the key that ends the typing
    QTest::addColumn<int>("a");        // half sizes then in use
    QTest::addColumn<int>("h");
    QTest::newRow("HWidth 3, Return") << "HWidth" << "3" << int(Qt::Key_Return) << 3 << 1;
    QTest::newRow("VWidth 2, Enter") << "VWidth" << "2" << int(Qt::Key_Enter) << 1 << 2;
    QTest::newRow("HWidth 0, Return") << "HWidth" << "0" << int(Qt::Key_Return) << 0 << 1;
    // A negative half size is drawn as its absolute value.
    QTest::newRow("VWidth -3, Return") << "VWidth" << "-3" << int(Qt::Key_Return) << 1 << 3;
}

void TstCursorView::boxFollowsTypedHalfWidths()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, leaveKey);
    QFETCH(int, a);
    QFETCH(int, h);
    Body b;
    QVERIFY(prepare(b, 8, 6));
    QTRY_VERIFY2_WITH_TIMEOUT(near(redBoxOnScreen(b).size(), expectedBox(b, 1, 1)),
                              qPrintable(sizeText(redBoxOnScreen(b).size())), 5000);

    QLineEdit *e = field == "HWidth" ? b.ui.HWidth : b.ui.VWidth;
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, typed);
    QTest::keyClick(e, Qt::Key(leaveKey));
    // The mouse stays where it was: the box on the screen takes the new size.
    QTRY_VERIFY2_WITH_TIMEOUT(near(redBoxOnScreen(b).size(), expectedBox(b, a, h)),
                              qPrintable(sizeText(redBoxOnScreen(b).size()) + " for " +
                                         sizeText(expectedBox(b, a, h))),
                              5000);
    QVERIFY(PanelCheck::saveShot(&b, QString("cursorview-%1").arg(QTest::currentDataTag()).replace(' ', '_')));
    // And the spectrum and profiles under the cursor are those of that box.
    const Spectrum raw = b.rawSpectrumAt(8, 6, a, h);
    QCOMPARE(b.plotWindow->rawSum.count(), raw.count());
    for (int i = 0; i < raw.count(); i++)
        QCOMPARE(b.plotWindow->rawSum.yAt(i), raw.yAt(i));
    const Spectrum row = b.hProfileAt(6, 1, h, true);
    QCOMPARE(b.ui.HCross->profile.count(), row.count());
    for (int i = 0; i < row.count(); i++)
        QCOMPARE(b.ui.HCross->profile.yAt(i), row.yAt(i));
}

void TstCursorView::valueFollowsTheSlider_data()
{
    // From the last of ten images.
    QTest::addColumn<int>("key"); // 0: the Prev button instead
    QTest::newRow("key Left") << int(Qt::Key_Left);
    QTest::newRow("key Home") << int(Qt::Key_Home);
    QTest::newRow("key Page Down") << int(Qt::Key_PageDown);
    QTest::newRow("Prev button") << 0;
}

void TstCursorView::valueFollowsTheSlider()
{
    QFETCH(int, key);
    Body b;
    QVERIFY(prepare(b, 5, 3));
    const QString before = b.ui.Value->text();
    QSlider *slider = b.ui.SeekBar;
    if (key) {
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key(key));
    } else {
        QTest::mouseClick(b.ui.Prev, Qt::LeftButton);
    }
    const int n = slider->value();
    QVERIFY(n < 9);
    const TiffData *shown = b.i1Images.at(n);
    QVERIFY(b.ui.dispA->data == shown);
    const QString expected = withThousandsSeparators(QString::number(shown->pixelAt(5, 3), 'g', 6));
    QVERIFY2(expected != before, "the fixture's images must differ at the pixel");
    QCOMPARE(b.ui.Value->text(), expected);
    // The profiles through the cursor are the new image's too.
    const Spectrum row = b.hProfileAt(3, 1, 1, true);
    QCOMPARE(b.ui.HCross->profile.count(), row.count());
    for (int i = 0; i < row.count(); i++)
        QCOMPARE(b.ui.HCross->profile.yAt(i), row.yAt(i));
    const Spectrum column = b.vProfileAt(5, 1, 1, true);
    QCOMPARE(b.ui.VCross->profile.count(), column.count());
    for (int i = 0; i < column.count(); i++)
        QCOMPARE(b.ui.VCross->profile.yAt(i), column.yAt(i));
}

QTEST_MAIN(TstCursorView)
#include "tst_cursorview.moc"
