// The image alignment panel "Image Processor": it takes the current I1 image
// from the main window, shows its edge image binarised at a threshold set by
// a slider, keeps one binarised image as the reference, and lays the binarised
// image of another image over it at an integer shift (reference pixels red,
// current green, both yellow) with the match score. The shift is moved with
// the arrow buttons, typed, or searched automatically, and handed to the main
// window, which stores it in the image.
//
// Shifts are measured from the pixels of the current image as stored against
// the reference as it was shown: the edge image is that of the image without
// its own alignment shift, so the shift found is the image's whole shift and
// replaces the one it had, while the reference keeps the shift it had when it
// was set. The ring of edge values along the image frames (the step to the
// zero outside, the same in every image) does not count in the score.
#ifndef KORVELIN_IMGPROC_H
#define KORVELIN_IMGPROC_H

#include <QFrame>

#include <memory>

#include "ImageAlignment.h"
#include "ui_ImgProc.h"

class QImage;
class TiffData;

class ImgProc : public QFrame
{
    Q_OBJECT
public:
    explicit ImgProc(QWidget *parent = nullptr);
    ~ImgProc() override;

    // The image the main window shows (or none). Taken only while edge
    // detection is on; none is always taken, so that the panel never keeps
    // an image the main window is about to delete.
    void setImage(TiffData *t);
    // The score of the binarised image against the reference at the shift in
    // ShiftX, ShiftY; 0 when either is missing or their sizes differ.
    double matchScore() const;

    // Longest shift search, in accepted steps, for an image of this size.
    static int maxSearchSteps(int width, int height) { return width + height + 2; }

    Ui::ImgProc ui;
    std::unique_ptr<QImage> picture; // the picture shown in DispA
    int imgWidth = 0;
    int imgHeight = 0;
    TiffData *source = nullptr; // the image taken (the main window's); not owned
    std::unique_ptr<ProcMatrix> edgeImage;
    std::unique_ptr<ProcMatrix> binImage;
    std::unique_ptr<ProcMatrix> refImage;
    double score = 0; // the score last shown

signals:
    void askGiveData();
    void askClearAllShifts();
    void updateImg();
    void imgShift(int dx, int dy);

public slots:
    void movedBinThVSlider(int);
    void newBinThV();
    void setBinThV();
    void setRefBin();
    void toggledEdgeDetect(bool);
    void edgeDetect();
    void binarize();
    void drawOnImage();
    void shiftBinImg();
    void autoShiftBinImg();
    void autoShiftBinImg0();
    void setShift();
    void clearAllShifts();

private:
    // BinThV from the slider position within the MinEdgeV .. MaxEdgeV range.
    void thresholdFromSlider();
    // The slider at the BinThV threshold's step of the MinEdgeV .. MaxEdgeV
    // range (0 when the range is empty); sliderMoved is not emitted.
    void sliderFromThreshold();
    // Why the reference and the binarised image cannot be compared, or empty.
    const char *compareProblem() const;
    void drawComparison();
    void drawPlain();
    // A new imgWidth x imgHeight RGB picture; false (and none) when its
    // memory cannot be had.
    bool newPicture();
    void showPicture();
    void setShiftTexts(int sx, int sy);
    // The binarised image of the taken image as it is shown (with its own
    // shift), at the present threshold; null when its memory cannot be had.
    std::unique_ptr<ProcMatrix> shownBinImage() const;
};

#endif
