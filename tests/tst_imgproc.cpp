// The arithmetic of the image alignment panel: edge images, binarisation,
// match score and shift search against values worked out by hand. The
// panel's form driven with real events is tested in tst_imgprocpanel.
#include <QtTest>
#include <QSignalSpy>

#include <cfloat>
#include <climits>
#include <cstring>
#include <memory>
#include <random>

#include "AlignmentImages.h"
#include "ImageAlignment.h"
#include "ImgProc.h"
#include "ImgProcTestUtil.h"
#include "InitGlobals.h"
#include "KeyInput.h"
#include "TiffData.h"

using AlignmentImages::Disc;
using ImageAlignment::MatchSums;

namespace {

// The edge value at (x, y) as the definition reads, through pixelAt with 0
// outside the image.
double prewittAt(const TiffData &t, int x, int y)
{
    return AlignmentImages::prewittReference([&](int i, int j) { return t.pixelAt(i, j); }, x, y);
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class TstImgProc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    // Arithmetic
    void edgeValues_data();
    void edgeValues();
    void edgesMatchDefinition_data();
    void edgesMatchDefinition();
    void edgesOfStoredPixels();
    void allZeroImage();
    void thresholdIsStrict();
    void score_data();
    void score();
    void neighbourScoresEqualSingleScores();
    void searchTieAndStart();
    void searchFindsDisplacedDisc();
    void searchStepLimit();
    void referenceAsShown_data();
    void referenceAsShown();
    void frameRingLeftOut_data();
    void frameRingLeftOut();

};

void TstImgProc::initTestCase()
{
    initGlobals();
}

void TstImgProc::edgeValues_data()
{
    QTest::addColumn<int>("kind"); // 0: step 0 -> 100 between columns 9 and 10; 1: constant 50
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<double>("edge");
    // 20 x 8 step image: the step shows as 300 at columns 9 and 10.
    QTest::newRow("step, column 9") << 0 << 9 << 4 << 300.0;
    QTest::newRow("step, column 10") << 0 << 10 << 4 << 300.0;
    QTest::newRow("step, column 10, row 1") << 0 << 10 << 1 << 300.0;
    QTest::newRow("step, inside the low side") << 0 << 4 << 4 << 0.0;
    QTest::newRow("step, inside the high side") << 0 << 14 << 4 << 0.0;
    QTest::newRow("step, column 8") << 0 << 8 << 4 << 0.0;
    QTest::newRow("step, column 11") << 0 << 11 << 4 << 0.0;
    QTest::newRow("step, right border to zero outside") << 0 << 19 << 4 << 300.0;
    QTest::newRow("step, top border, high side") << 0 << 15 << 0 << 300.0;
    QTest::newRow("step, bottom border, high side") << 0 << 15 << 7 << 300.0;
    QTest::newRow("step, top border, low side") << 0 << 4 << 0 << 0.0;
    QTest::newRow("step, left border, low side") << 0 << 0 << 4 << 0.0;
    QTest::newRow("step, top right corner") << 0 << 19 << 0 << 200.0;
    QTest::newRow("step, top border on the step") << 0 << 10 << 0 << 200.0;
    // 12 x 9 constant image of 50.
    QTest::newRow("constant, inside") << 1 << 5 << 4 << 0.0;
    QTest::newRow("constant, left border") << 1 << 0 << 4 << 150.0;
    QTest::newRow("constant, right border") << 1 << 11 << 4 << 150.0;
    QTest::newRow("constant, top border") << 1 << 5 << 0 << 150.0;
    QTest::newRow("constant, bottom border") << 1 << 5 << 8 << 150.0;
    QTest::newRow("constant, corner 0 0") << 1 << 0 << 0 << 100.0;
    QTest::newRow("constant, corner 11 0") << 1 << 11 << 0 << 100.0;
    QTest::newRow("constant, corner 0 8") << 1 << 0 << 8 << 100.0;
    QTest::newRow("constant, corner 11 8") << 1 << 11 << 8 << 100.0;
}

void TstImgProc::edgeValues()
{
    QFETCH(int, kind);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(double, edge);
    std::unique_ptr<TiffData> img(kind == 0
        ? AlignmentImages::stored(20, 8, [](int i, int) { return i >= 10 ? 100.0 : 0.0; })
        : AlignmentImages::stored(12, 9, [](int, int) { return 50.0; }));
    ImgProc p;
    takeImage(p, img.get());
    QVERIFY(p.edgeImage);
    QCOMPARE(p.edgeImage->width, int(img->width));
    QCOMPARE(p.edgeImage->height, int(img->height));
    QCOMPARE(p.edgeImage->at(x, y), edge);
    QCOMPARE(p.ui.MinEdgeV->text(), QString("0"));
    QCOMPARE(p.ui.MaxEdgeV->text(), QString(kind == 0 ? "300" : "150"));
    // Initial slider value 100: a tenth of the range.
    QCOMPARE(p.ui.BinThV->text(), QString(kind == 0 ? "30" : "15"));
}

void TstImgProc::edgesMatchDefinition_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("16-bit 37 x 23") << int(TiffData::Img16) << 37 << 23;
    QTest::newRow("float 19 x 31") << int(TiffData::Float32) << 19 << 31;
    QTest::newRow("one row") << int(TiffData::Img16) << 17 << 1;
    QTest::newRow("one column") << int(TiffData::Img16) << 1 << 13;
    QTest::newRow("one pixel") << int(TiffData::Float32) << 1 << 1;
}

void TstImgProc::edgesMatchDefinition()
{
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(int, height);
    std::mt19937 rng(width * 100 + height);
    std::uniform_real_distribution<double> dist(0, 60000);
    std::unique_ptr<TiffData> img(
        AlignmentImages::stored(width, height, [&](int, int) { return dist(rng); }, TiffData::PixelType(type)));
    std::unique_ptr<ProcMatrix> e = ProcMatrix::create(width, height);
    ImageAlignment::prewittEdges(*img, *e);
    double mn = DBL_MAX, mx = DBL_MIN;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const double v = prewittAt(*img, x, y);
            QVERIFY2(sameBits(e->at(x, y), v), qPrintable(QString("(%1, %2)").arg(x).arg(y)));
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
    QCOMPARE(e->minValue, mn);
    QCOMPARE(e->maxValue, mx);
}

void TstImgProc::edgesOfStoredPixels()
{
    // An image that already carries an alignment shift gives the edge image
    // of its stored pixels: the shift the panel finds is the image's whole
    // shift, not one on top of the stored one.
    const Disc disc;
    std::unique_ptr<TiffData> plain(AlignmentImages::stored(64, 64, disc));
    std::unique_ptr<TiffData> shifted(AlignmentImages::stored(64, 64, disc));
    shifted->xShift = 3;
    shifted->yShift = -2;
    std::unique_ptr<ProcMatrix> a = ProcMatrix::create(64, 64);
    std::unique_ptr<ProcMatrix> b = ProcMatrix::create(64, 64);
    ImageAlignment::prewittEdges(*plain, *a);
    ImageAlignment::prewittEdges(*shifted, *b);
    QVERIFY(std::memcmp(a->data, b->data, sizeof(double) * 64 * 64) == 0);

    // A shift at the end of the int range reads zeros, nothing outside.
    shifted->xShift = INT_MAX;
    shifted->yShift = INT_MIN;
    ImageAlignment::prewittEdges(*shifted, *b);
    QCOMPARE(b->minValue, 0.0);
    QCOMPARE(b->maxValue, DBL_MIN);
}

void TstImgProc::allZeroImage()
{
    std::unique_ptr<TiffData> img(AlignmentImages::stored(9, 7, [](int, int) { return 0.0; }));
    ImgProc p;
    takeImage(p, img.get());
    QCOMPARE(p.ui.MinEdgeV->text(), QString("0"));
    QCOMPARE(p.ui.MaxEdgeV->text(), QString("2.22507e-308"));
    QCOMPARE(p.ui.BinThV->text(), QString("2.22507e-309"));
    QCOMPARE(p.edgeImage->maxValue, 2.2250738585072014e-308);
    QVERIFY(p.binImage);
    for (int i = 0; i < 9 * 7; i++)
        QCOMPARE(p.binImage->data[i], 0.0);
    QCOMPARE(p.binImage->minValue, 0.0);
    QCOMPARE(p.binImage->maxValue, DBL_MIN);

    // A matrix without values keeps both sentinels.
    std::unique_ptr<ProcMatrix> empty = ProcMatrix::create(0, 0);
    empty->recomputeExtrema();
    QCOMPARE(empty->minValue, DBL_MAX);
    QCOMPARE(empty->maxValue, DBL_MIN);
}

void TstImgProc::thresholdIsStrict()
{
    // Step image: edges 0, 200 and 300. At a threshold of exactly 300 the
    // step columns binarise to 0; just below they are set.
    std::unique_ptr<TiffData> img(AlignmentImages::stored(20, 8, [](int i, int) { return i >= 10 ? 100.0 : 0.0; }));
    ImgProc p;
    takeImage(p, img.get());
    typeInto(p.ui.BinThV, "300");
    QCOMPARE(p.binImage->at(9, 4), 0.0);
    QCOMPARE(p.binImage->maxValue, DBL_MIN); // nothing set at all
    typeInto(p.ui.BinThV, "299.999");
    QCOMPARE(p.binImage->at(9, 4), 1.0);
    QCOMPARE(p.binImage->at(10, 4), 1.0);
    QCOMPARE(p.binImage->at(4, 4), 0.0);
    // The top-right corner (200) only below 200.
    QCOMPARE(p.binImage->at(19, 0), 0.0);
    typeInto(p.ui.BinThV, "200");
    QCOMPARE(p.binImage->at(19, 0), 0.0);
    typeInto(p.ui.BinThV, "199");
    QCOMPARE(p.binImage->at(19, 0), 1.0);
    // Text that is no number binarises at 0: every edge above 0 is set.
    typeInto(p.ui.BinThV, "abc");
    QCOMPARE(p.binImage->at(19, 0), 1.0);
    QCOMPARE(p.binImage->at(4, 4), 0.0);
}

void TstImgProc::score_data()
{
    QTest::addColumn<int>("pattern"); // 0: a block; 1: all zero
    QTest::addColumn<int>("sx");
    QTest::addColumn<int>("sy");
    QTest::addColumn<double>("expected");
    // 10 x 8 images, current = reference = a 3 x 2 block at (4, 3).
    QTest::newRow("identical at (0, 0)") << 0 << 0 << 0 << 1.0;
    QTest::newRow("all zero") << 1 << 0 << 0 << 0.0;
    QTest::newRow("shift (W, 0): no overlap") << 0 << 10 << 0 << 0.0;
    QTest::newRow("shift (0, -H): no overlap") << 0 << 0 << -8 << 0.0;
    QTest::newRow("shift (-W, 0): no overlap") << 0 << -10 << 0 << 0.0;
    // Shift (1, 0): current (x, y) pairs reference (x + 1, y): two of the
    // three columns meet, 4 common of 6 set pixels each -> 4 / 6.
    QTest::newRow("one column apart") << 0 << 1 << 0 << 4.0 / 6.0;
    QTest::newRow("one row apart") << 0 << 0 << 1 << 3.0 / 6.0;
    QTest::newRow("far apart") << 0 << 3 << 2 << 0.0;
}

void TstImgProc::score()
{
    QFETCH(int, pattern);
    QFETCH(int, sx);
    QFETCH(int, sy);
    QFETCH(double, expected);
    auto f = [pattern](int x, int y) { return pattern == 0 && x >= 4 && x < 7 && y >= 3 && y < 5 ? 1.0 : 0.0; };
    ImgProc p;
    p.imgWidth = 10;
    p.imgHeight = 8;
    p.binImage = matrixOf(10, 8, f);
    p.refImage = matrixOf(10, 8, f);
    p.ui.ShiftX->setText(QString::number(sx));
    p.ui.ShiftY->setText(QString::number(sy));
    QCOMPARE(p.matchScore(), expected);
    QCOMPARE(ImageAlignment::matchSums(*p.binImage, *p.refImage, 10, 8, sx, sy).score(), expected);
    // The comparison view computes the same score while it draws.
    p.ui.AAutoShift->setChecked(false);
    p.drawOnImage();
    QCOMPARE(p.score, expected);
    QCOMPARE(p.ui.NormScolarP->text(), QString::number(expected, 'g', 6).left(6));
}

void TstImgProc::neighbourScoresEqualSingleScores()
{
    // Values of any size, shifts inside, at and beyond the edges: the one
    // walk for all eight neighbours gathers each sum exactly as the single
    // score does.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1, 3);
    const int w = 23, h = 17;
    auto b = matrixOf(w, h, [&](int, int) { return dist(rng); });
    auto r = matrixOf(w, h, [&](int, int) { return dist(rng); });
    const int shifts[][2] = {{0, 0}, {3, -2}, {-5, 4}, {21, 0}, {22, 15}, {-22, -16}, {23, 0}, {0, 18}, {-24, 3}};
    for (const auto &s : shifts) {
        double scores[ImageAlignment::neighbourCount];
        ImageAlignment::neighbourScores(*b, *r, w, h, s[0], s[1], scores);
        for (int k = 0; k < ImageAlignment::neighbourCount; k++) {
            const double single = ImageAlignment::matchSums(*b, *r, w, h, s[0] + ImageAlignment::neighbourDx[k],
                                                            s[1] + ImageAlignment::neighbourDy[k]).score();
            QVERIFY2(sameBits(scores[k], single),
                     qPrintable(QString("shift (%1, %2), neighbour %3: %4 vs %5")
                                    .arg(s[0]).arg(s[1]).arg(k).arg(scores[k], 0, 'g', 17).arg(single, 0, 'g', 17)));
        }
    }
    // The order of the neighbours.
    const int dx[] = {1, 1, 1, 0, -1, -1, -1, 0};
    const int dy[] = {1, 0, -1, -1, -1, 0, 1, 1};
    for (int k = 0; k < 8; k++) {
        QCOMPARE(ImageAlignment::neighbourDx[k], dx[k]);
        QCOMPARE(ImageAlignment::neighbourDy[k], dy[k]);
    }
}

void TstImgProc::searchTieAndStart()
{
    // Current: one pixel at (5, 5). Reference: pixels at (6, 6) and (6, 5).
    // Shifts (1, 1) and (1, 0) both score 1/sqrt(2); (1, 1) comes first.
    ImgProc p;
    p.imgWidth = 12;
    p.imgHeight = 12;
    p.binImage = matrixOf(12, 12, [](int x, int y) { return x == 5 && y == 5 ? 1.0 : 0.0; });
    p.refImage = matrixOf(12, 12, [](int x, int y) { return x == 6 && (y == 6 || y == 5) ? 1.0 : 0.0; });
    p.ui.ASetShift->setChecked(false);
    p.score = 0;
    p.autoShiftBinImg0();
    QCOMPARE(p.ui.ShiftX->text(), QString("1"));
    QCOMPARE(p.ui.ShiftY->text(), QString("1"));
    // The shown score is not touched by the search.
    QCOMPARE(p.score, 0.0);

    // A start whose score (the one last shown) is already the best stays.
    p.ui.ShiftX->setText("1");
    p.ui.ShiftY->setText("0");
    p.ui.AAutoShift->setChecked(false);
    p.drawOnImage();
    QCOMPARE(p.score, 1 / std::sqrt(2.0));
    p.autoShiftBinImg0();
    QCOMPARE(p.ui.ShiftX->text(), QString("1"));
    QCOMPARE(p.ui.ShiftY->text(), QString("0"));

    // The walk is measured from the score at its start as the images are
    // now, not from a score shown before: a higher one left from another
    // image does not keep it where it is. From (2, 0) (score 0) the first of
    // the two best neighbours in the order is (1, 0).
    p.score = 1.0;
    p.ui.ShiftX->setText("2");
    p.ui.ShiftY->setText("0");
    p.autoShiftBinImg0();
    QCOMPARE(p.ui.ShiftX->text(), QString("1"));
    QCOMPARE(p.ui.ShiftY->text(), QString("0"));
    p.ui.ShiftX->setText("-3");
    p.ui.ShiftY->setText("2");

    // Missing or mismatched images: the three debug lines, nothing moves.
    QSignalSpy shifts(&p, &ImgProc::imgShift);
    p.ui.ASetShift->setChecked(true);
    p.refImage = ProcMatrix::create(11, 12);
    QTest::ignoreMessage(QtDebugMsg, "size mis-match");
    p.autoShiftBinImg0();
    p.refImage.reset();
    QTest::ignoreMessage(QtDebugMsg, "no ref bin image");
    p.autoShiftBinImg0();
    p.binImage.reset();
    QTest::ignoreMessage(QtDebugMsg, "no bin image");
    p.autoShiftBinImg0();
    QCOMPARE(shifts.count(), 0);
    QCOMPARE(p.ui.ShiftX->text(), QString("-3"));
}

void TstImgProc::searchFindsDisplacedDisc()
{
    // Reference: a disc; current: the same disc moved by (-3, +2). The shift
    // that lays the current image over the reference is (3, -2).
    const Disc disc;
    std::unique_ptr<TiffData> ref(AlignmentImages::stored(64, 64, disc));
    std::unique_ptr<TiffData> moved(AlignmentImages::stored(64, 64, disc.movedBy(-3, 2)));
    ImgProc p;
    p.ui.AAutoShift->setChecked(false);
    p.ui.ASetShift->setChecked(false);
    takeImage(p, ref.get());
    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    QCOMPARE(p.score, 1.0);
    p.setImage(moved.get());
    QVERIFY(p.score < 0.5);
    QSignalSpy shifts(&p, &ImgProc::imgShift);
    QTest::mouseClick(p.ui.ShiftAuto, Qt::LeftButton);
    QCOMPARE(p.ui.ShiftX->text(), QString("3"));
    QCOMPARE(p.ui.ShiftY->text(), QString("-2"));
    QCOMPARE(p.score, 1.0);
    QCOMPARE(p.ui.NormScolarP->text(), QString("1"));
    QCOMPARE(shifts.count(), 0); // "A. Set Shift" is off
    QTest::mouseClick(p.ui.SetShift, Qt::LeftButton);
    QCOMPARE(shifts.count(), 1);
    QCOMPARE(shifts.at(0).at(0).toInt(), 3);
    QCOMPARE(shifts.at(0).at(1).toInt(), -2);
}

void TstImgProc::searchStepLimit()
{
    const Disc disc;
    std::unique_ptr<TiffData> ref(AlignmentImages::stored(64, 64, disc));
    std::unique_ptr<TiffData> moved(AlignmentImages::stored(64, 64, disc.movedBy(-6, 5)));
    ImgProc p;
    p.ui.AAutoShift->setChecked(false);
    takeImage(p, ref.get());
    p.setRefBin();
    p.setImage(moved.get());
    // Unbounded, the walk needs six steps; bounded to two it stops on the way.
    const ImageAlignment::ShiftSearch all =
        ImageAlignment::searchShift(*p.binImage, *p.refImage, 64, 64, 0, 0, p.score, 100);
    QCOMPARE(all.sx, 6);
    QCOMPARE(all.sy, -5);
    QCOMPARE(all.steps, 6);
    QVERIFY(!all.stoppedAtLimit);
    const ImageAlignment::ShiftSearch two =
        ImageAlignment::searchShift(*p.binImage, *p.refImage, 64, 64, 0, 0, p.score, 2);
    QCOMPARE(two.steps, 2);
    QVERIFY(two.stoppedAtLimit);
    QCOMPARE(two.sx, 2);
    QCOMPARE(two.sy, -2);
    // The panel's bound grows with the image: a search across the whole
    // image always fits.
    QVERIFY(ImgProc::maxSearchSteps(64, 64) >= 128);

    // A plateau (every shift scores the same) ends at once.
    auto ones = matrixOf(8, 8, [](int, int) { return 1.0; });
    const ImageAlignment::ShiftSearch flat = ImageAlignment::searchShift(*ones, *ones, 8, 8, 2, 2, 1.0, 100);
    QCOMPARE(flat.steps, 0);
}

void TstImgProc::referenceAsShown_data()
{
    QTest::addColumn<int>("dx"); // the reference image's own shift
    QTest::addColumn<int>("dy");
    QTest::newRow("reference shifted right") << 3 << 0;
    QTest::newRow("reference shifted left and down") << -2 << 4;
}

void TstImgProc::referenceAsShown()
{
    // The reference is taken as the user sees it, with its own shift: an
    // image whose disc stands where the reference's disc is shown is
    // already aligned, and the search leaves it at (0, 0).
    QFETCH(int, dx);
    QFETCH(int, dy);
    const Disc disc;
    std::unique_ptr<TiffData> ref(AlignmentImages::stored(64, 64, disc));
    ref->xShift = dx;
    ref->yShift = dy;
    std::unique_ptr<TiffData> current(AlignmentImages::stored(64, 64, disc.movedBy(dx, dy)));
    ImgProc p;
    p.ui.AAutoShift->setChecked(false);
    p.ui.ASetShift->setChecked(false);
    takeImage(p, ref.get());
    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    p.setImage(current.get());
    QCOMPARE(p.score, 1.0);
    QTest::mouseClick(p.ui.ShiftAuto, Qt::LeftButton);
    QCOMPARE(p.ui.ShiftX->text(), QString("0"));
    QCOMPARE(p.ui.ShiftY->text(), QString("0"));
    QCOMPARE(p.score, 1.0);

    // The reference image itself, taken again, is found at its own shift.
    p.setImage(ref.get());
    QTest::mouseClick(p.ui.ShiftAuto, Qt::LeftButton);
    QCOMPARE(p.ui.ShiftX->text(), QString::number(dx));
    QCOMPARE(p.ui.ShiftY->text(), QString::number(dy));
    QCOMPARE(p.score, 1.0);
}

void TstImgProc::frameRingLeftOut_data()
{
    QTest::addColumn<int>("dx"); // the reference image's own shift
    QTest::addColumn<int>("dy");
    QTest::newRow("reference without shift") << 0 << 0;
    QTest::newRow("reference shifted") << 2 << -1;
}

void TstImgProc::frameRingLeftOut()
{
    // Two flat images: their binarised edges are the frame ring alone (the
    // step to the zero outside), which matches in every image of a series
    // and so does not count: the score is 0, not 1, however the reference
    // was shifted when it was set.
    QFETCH(int, dx);
    QFETCH(int, dy);
    std::unique_ptr<TiffData> ref(AlignmentImages::stored(40, 30, [](int, int) { return 5000.0; }));
    ref->xShift = dx;
    ref->yShift = dy;
    std::unique_ptr<TiffData> current(AlignmentImages::stored(40, 30, [](int, int) { return 7000.0; }));
    ImgProc p;
    p.ui.AAutoShift->setChecked(false);
    p.ui.ASetShift->setChecked(false);
    takeImage(p, ref.get());
    QTest::mouseClick(p.ui.SetRef, Qt::LeftButton);
    QCOMPARE(p.refImage->maxValue, 1.0); // the ring is there, shown
    p.setImage(current.get());
    QCOMPARE(p.binImage->maxValue, 1.0);
    p.ui.ShiftX->setText(QString::number(dx));
    p.ui.ShiftY->setText(QString::number(dy));
    p.drawOnImage();
    QCOMPARE(p.score, 0.0);
    QCOMPARE(p.matchScore(), 0.0);
    // The ring is still drawn: yellow where both frames meet.
    QCOMPARE(p.picture->pixelColor(dx, 15), QColor(255, 255, 0));
}

QTEST_MAIN(TstImgProc)
#include "tst_imgproc.moc"
