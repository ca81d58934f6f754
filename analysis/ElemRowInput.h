// The settings of one element row, copied into an element request.
#ifndef KORVELIN_ELEMROWINPUT_H
#define KORVELIN_ELEMROWINPUT_H

#include <QMetaType>

struct ElemRowInput
{
    int atomicNumber = 0;
    // 0 K, 1 LI, 2 LII, 3 LIII.
    int edge = 0;
    // Half distance (eV) of the two energies around the edge.
    double dE = 0;
    double roiStart = 0;
    double roiEnd = 0;
    // The edge step must lie above this to count.
    double thDMut = 0;
    // A negative ROI mean is replaced by the background values.
    bool noNeg = false;
};

Q_DECLARE_METATYPE(ElemRowInput)

#endif
