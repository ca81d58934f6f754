// Helpers of the image alignment panel tests: matrices made from a function,
// and a panel that has taken an image.
#ifndef KORVELIN_TESTS_IMGPROCTESTUTIL_H
#define KORVELIN_TESTS_IMGPROCTESTUTIL_H

#include <functional>
#include <memory>

#include "ImageAlignment.h"
#include "ImgProc.h"

// A w x h matrix whose value (x, y) is f(x, y), with its extrema.
inline std::unique_ptr<ProcMatrix> matrixOf(int w, int h, const std::function<double(int, int)> &f)
{
    std::unique_ptr<ProcMatrix> m = ProcMatrix::create(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            m->data[y * w + x] = f(x, y);
    m->recomputeExtrema();
    return m;
}

// A panel with edge detection on that has taken image t.
inline void takeImage(ImgProc &p, TiffData *t)
{
    p.ui.EdgeDetect->setChecked(true);
    p.setImage(t);
}

#endif
