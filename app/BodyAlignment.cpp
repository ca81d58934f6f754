// The main window's side of image alignment: the alignment panel reads the
// I1 image the main window shows and hands back the shift it found.
#include "Body.h"

#include <QDebug>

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
    i1Images[n]->xShift = dx;
    i1Images[n]->yShift = dy;
    scanInputsChanged();
}

void Body::clearAllShifts()
{
    for (TiffData *img : i1Images) {
        img->xShift = 0;
        img->yShift = 0;
    }
    scanInputsChanged();
}
