// The main window's side of image alignment: the alignment panel reads the
// I1 image the main window shows and hands back the shift it found.
#include "Body.h"

#include <QDebug>

#include "ImgDispA.h"
#include "SelectDataFiles.h"
#include "TiffData.h"
#include "ui_SelectDataFiles.h"

void Body::setupImgProc()
{
    connect(ui.ShowImgProc, &QPushButton::clicked, &imgProc, &ImgProc::show);
    connect(&imgProc, &ImgProc::askGiveData, this, &Body::giveProcData);
    connect(&imgProc, &ImgProc::imgShift, this, &Body::setImgShift);
    connect(&imgProc, &ImgProc::askClearAllShifts, this, &Body::clearAllShifts);
}

void Body::giveProcData()
{
    if (i1Images.isEmpty())
        return;
    const int n = ui.SelectI1Files->ui->Selected->currentIndex();
    imgProc.setImage(n >= 0 && n < i1Images.size() ? i1Images.at(n) : nullptr);
}

void Body::setImgShift(int dx, int dy)
{
    const int n = ui.SelectI1Files->ui->Selected->currentIndex();
    if (n < 0 || n >= i1Images.size())
        return;
    // A shift belongs to the image the panel measured it on: when the I1
    // selector has moved on without the panel taking the new image, nothing
    // is stored.
    if (i1Images.at(n) != imgProc.source) {
        qDebug("shift (%d, %d) not set: image %d is not the one the alignment panel took", dx, dy, n);
        return;
    }
    setShiftOf(i1Images[n], dx, dy);
    scanInputsChanged();
}

void Body::clearAllShifts()
{
    for (TiffData *img : i1Images)
        setShiftOf(img, 0, 0);
    scanInputsChanged();
}

void Body::setShiftOf(TiffData *img, int dx, int dy)
{
    if (img->xShift == dx && img->yShift == dy)
        return;
    img->xShift = dx;
    img->yShift = dy;
    // The display holds the picture of its image (also behind a result
    // map): that one is rendered again in place through the colour bar's
    // present thresholds. Pictures of images not on view are rendered
    // lazily, when the display is given the image.
    if (img == ui.dispA->data) {
        img->makeImage();
        ui.dispA->update();
    } else {
        img->dropImage();
    }
}
