// The pixel a batch statement names is the pixel used: "move_position X Y"
// then "save_spectra" saves the spectrum of pixel (X, Y), and
// "select_region" selects the rectangle it names, whatever the size of the
// window and the zoom of the display, also as the first statements after a
// load of an I1 series alone (before the display has been repainted with
// the new images). The user's mouse still takes the pixel under it.
//
// The images tell whose spectrum a file holds: with a flat beam of 30000
// counts, I1 of pixel (x, y) at the k-th energy holds 1000 + 100 x + y +
// 2000 k counts. Without I0 images the spectrum is ln(1 / I1), so the raw
// column of a saved spectrum gives the counts back.
#include <QtTest>
#include <QTemporaryDir>

#include "BatchCtrl.h"
#include "BatchRun.h"
#include "Body.h"
#include "CrossSView.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LoadSeries.h"
#include "MouseEvents.h"
#include "SyntheticSeries.h"

#include <cmath>

namespace {

const double Beam = 30000;
// Counts added per energy index. The counts stay below e^10, so that the
// six digits of a saved ln(counts) tell them to a tenth of a count.
const int EnergyStep = 2000;

int countsAt(int x, int y, int k)
{
    return 1000 + 100 * x + y + EnergyStep * k;
}

// The pixel a saved spectrum ("-T" file) belongs to, as "(x, y)", or what
// is wrong with it. Every point must be that pixel's.
QString pixelOfSpectrum(const QString &file, int energies)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("no file %1").arg(file);
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QVector<int> counts;
    for (const QString &line : lines) {
        if (line.startsWith('#'))
            continue;
        const QStringList v = line.split('\t');
        if (v.size() != 5)
            return QStringLiteral("line \"%1\" of %2").arg(line, file);
        counts << int(std::llround(std::exp(-v.at(2).toDouble())));
    }
    if (counts.size() != energies)
        return QStringLiteral("%1 points in %2").arg(counts.size()).arg(file);
    const int x = (counts.at(0) - 1000) / 100, y = (counts.at(0) - 1000) % 100;
    for (int k = 0; k < energies; ++k)
        if (counts.at(k) != countsAt(x, y, k))
            return QStringLiteral("point %1 of %2 holds %3 counts").arg(k).arg(file).arg(counts.at(k));
    return QStringLiteral("(%1, %2)").arg(x).arg(y);
}

// Pixels to place the cursor on: the corners, even and odd rows and
// columns, the two sides of the middle.
QVector<QPoint> positionsFor(const QSize &image)
{
    const int w = image.width(), h = image.height();
    QVector<int> xs{0, 1, 5, 7, w / 2, w - 2, w - 1};
    QVector<int> ys{0, 1, 6, 7, h / 2 - 1, h - 2, h - 1};
    QVector<QPoint> p;
    for (int y : ys)
        for (int x : xs)
            p << QPoint(x, y);
    // The positions of the report.
    p << QPoint(20, 15) << QPoint(7, 5) << QPoint(5, 7);
    return p;
}

} // namespace

Q_DECLARE_METATYPE(QVector<QPoint>)

class TstBatchPosition : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void positionTakesThePixelNamed_data();
    void positionTakesThePixelNamed();
    void regionIsTheRectangleNamed_data();
    void regionIsTheRectangleNamed();

private:
    void addWindowRows();
    // Shows b at the size of the row (or leaves it hidden), sets half widths
    // 0 and zooms as the row says; false with the reason in why when that
    // fails. The statements returned load the I1 series alone; a zoom by
    // statements comes before them.
    bool prepare(Body &b, const QSize &image, const QSize &window, const QString &zoom, QString &statements,
                 QString &why);
    const SyntheticSeries::Series &seriesOf(const QSize &image) const
    {
        return image.width() == 32 ? small : large;
    }

    QTemporaryDir dir;
    SyntheticSeries::Series small; // 32 x 24
    SyntheticSeries::Series large; // 128 x 96
    int energies = 4;
};

void TstBatchPosition::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    for (const QSize size : {QSize(32, 24), QSize(128, 96)}) {
        SyntheticSeries::Options o;
        o.width = size.width();
        o.height = size.height();
        o.energies = SyntheticSeries::evenEnergies(7100, 7130, energies);
        o.beamFloor = o.beamPeak = Beam;
        o.beamSlope = 0;
        const QVector<double> e = o.energies;
        o.absorbance = [e](int x, int y, double energy) {
            const int k = int(std::find_if(e.begin(), e.end(), [&](double v) { return std::fabs(v - energy) < 1e-3; })
                              - e.begin());
            return std::log(Beam / countsAt(x, y, k));
        };
        SyntheticSeries::Series s =
            SyntheticSeries::write(dir.filePath(QString("s%1x%2").arg(size.width()).arg(size.height())), o);
        QVERIFY2(s.ok, qPrintable(s.error));
        (size.width() == 32 ? small : large) = s;
    }
}

void TstBatchPosition::addWindowRows()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("window"); // not shown when empty
    QTest::addColumn<QString>("zoom");
    const QSize hidden;
    for (const QSize image : {QSize(32, 24), QSize(128, 96)}) {
        const QString n = QString("%1x%2").arg(image.width()).arg(image.height());
        QTest::newRow(qPrintable(n + ", window not shown")) << image << hidden << "";
        QTest::newRow(qPrintable(n + ", 937 x 944")) << image << QSize(937, 944) << "";
        QTest::newRow(qPrintable(n + ", 937 x 944, region zoomed")) << image << QSize(937, 944) << "region";
        QTest::newRow(qPrintable(n + ", 700 x 560, wheel zoomed")) << image << QSize(700, 560) << "wheel";
        QTest::newRow(qPrintable(n + ", 1200 x 700, wheel zoomed out")) << image << QSize(1200, 700) << "wheel out";
    }
}

bool TstBatchPosition::prepare(Body &b, const QSize &image, const QSize &window, const QString &zoom,
                               QString &statements, QString &why)
{
    const SyntheticSeries::Series &s = seriesOf(image);
    if (window.isValid()) {
        b.resize(window);
        b.show();
        if (!QTest::qWaitForWindowExposed(&b)) {
            why = "the window was not shown";
            return false;
        }
    }
    statements = "set_band_w 0\nset_band_h 0\n";
    if (zoom == "region") {
        // An odd corner and a size that maps image pixels to no whole number
        // of screen pixels.
        statements += QString("select_region 3 5 %1 %2\nzoom_in\n").arg(image.width() * 2 / 3).arg(image.height() - 4);
    } else if (zoom.startsWith("wheel")) {
        // The wheel needs a view of the images: load them once, zoom about an
        // odd point (the view window then starts between pixels), and let
        // the statements load them anew, which keeps the view.
        if (!loadSeries(b, s.i1Files, true)) {
            why = "the series did not load";
            return false;
        }
        const bool in = zoom == "wheel";
        QWidget *d = b.ui.dispA;
        mouse::wheel(d, QPointF(d->width() * 0.37, d->height() * 0.61), in ? 3 : -2);
        const QRectF v = b.ui.dispA->view;
        if (in ? !(v.width() < image.width()) : !(v.width() > image.width())) {
            why = "the wheel did not zoom";
            return false;
        }
    }
    statements += QString("load_I1_files_of_pattern new %1/ I1_*.tif\n").arg(QFileInfo(s.i1Files.first()).path());
    return true;
}

void TstBatchPosition::positionTakesThePixelNamed_data()
{
    addWindowRows();
}

void TstBatchPosition::positionTakesThePixelNamed()
{
    QFETCH(QSize, image);
    QFETCH(QSize, window);
    QFETCH(QString, zoom);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    Body b;
    QString statements, why;
    QVERIFY2(prepare(b, image, window, zoom, statements, why), qPrintable(why));

    // The first position right after the load, then the others.
    const QVector<QPoint> positions = positionsFor(image);
    for (const QPoint &p : positions)
        statements += QString("move_position %1 %2\nsave_spectra %3/p-%1-%2\n").arg(p.x()).arg(p.y()).arg(out.path());
    QVERIFY(batchrun::run(b, statements, 180000));
    QCOMPARE(batchrun::errLines(batchrun::log(b)), QStringList());

    QStringList wrong;
    for (const QPoint &p : positions) {
        const QString want = QString("(%1, %2)").arg(p.x()).arg(p.y());
        const QString got = pixelOfSpectrum(out.filePath(QString("p-%1-%2-T.dat").arg(p.x()).arg(p.y())), energies);
        if (got != want)
            wrong << want + " gave " + got;
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QString("%1 of %2 positions wrong, view (%3, %4, %5, %6): %7")
                                             .arg(wrong.size())
                                             .arg(positions.size())
                                             .arg(b.ui.dispA->view.x())
                                             .arg(b.ui.dispA->view.y())
                                             .arg(b.ui.dispA->view.width())
                                             .arg(b.ui.dispA->view.height())
                                             .arg(wrong.join("; "))));

    // The read-outs of the last position: the label and the profiles.
    const QPoint last = positions.last();
    QCOMPARE(b.cursorX, last.x());
    QCOMPARE(b.cursorY, last.y());
    QCOMPARE(b.ui.Position->text(), QString::asprintf("(% 4d, % 4d)", last.x(), last.y()));
    QCOMPARE(b.ui.HCross->cursor, last.x());
    QCOMPARE(b.ui.VCross->cursor, last.y());

    if (!window.isValid())
        return;
    // The user's mouse takes the pixel under it again: the centre of pixel
    // (w - 3, 3) on the display as painted now.
    const QPoint pixel(image.width() - 3, 3);
    b.ui.dispA->repaint();
    const ChCoord &c = b.ui.dispA->coord;
    mouse::move(b.ui.dispA, QPointF(c.realToScreenX(pixel.x() + 0.5), c.realToScreenY(pixel.y() + 0.5)));
    QCOMPARE(b.cursorX, pixel.x());
    QCOMPARE(b.cursorY, pixel.y());
    QCOMPARE(b.ui.HCross->cursor, pixel.x());
    QCOMPARE(b.ui.VCross->cursor, pixel.y());
    QVERIFY(batchrun::run(b, QString("save_spectra %1/mouse").arg(out.path())));
    QCOMPARE(pixelOfSpectrum(out.filePath("mouse-T.dat"), energies),
             QString("(%1, %2)").arg(pixel.x()).arg(pixel.y()));
}

void TstBatchPosition::regionIsTheRectangleNamed_data()
{
    addWindowRows();
}

void TstBatchPosition::regionIsTheRectangleNamed()
{
    QFETCH(QSize, image);
    QFETCH(QSize, window);
    QFETCH(QString, zoom);
    Body b;
    QString statements, why;
    QVERIFY2(prepare(b, image, window, zoom, statements, why), qPrintable(why));
    const int w = image.width(), h = image.height();

    // Right after the load, then with the cursor moved by a statement in
    // between: the selection is the rectangle named, in image pixels.
    const QVector<QRect> regions{{3, 5, 11 - 3, 8 - 5}, {0, 0, w, h}, {w - 1, h - 1, 1, 1}, {1, 7, w - 2, 5}};
    bool first = true;
    for (const QRect &r : regions) {
        const QString region = QString("select_region %1 %2 %3 %4")
                                   .arg(r.x())
                                   .arg(r.y())
                                   .arg(r.x() + r.width())
                                   .arg(r.y() + r.height());
        QVERIFY(batchrun::run(b, (first ? statements : QString()) + region + "\nmove_position 5 7\n"));
        first = false;
        QCOMPARE(batchrun::errLines(batchrun::log(b)), QStringList());
        QVERIFY(b.ui.dispA->selected);
        QCOMPARE(b.ui.dispA->selection, QRectF(r));
        QCOMPARE(b.cursorX, 5);
        QCOMPARE(b.cursorY, 7);
    }
    // Zoomed to it, the view window is that rectangle.
    QVERIFY(batchrun::run(b, "select_region 1 7 20 13\nzoom_in"));
    QCOMPARE(b.ui.dispA->view, QRectF(1, 7, 19, 6));
}

QTEST_MAIN(TstBatchPosition)
#include "tst_batchposition.moc"
