// An element-analysis request sent to the analysis worker.
#ifndef KORVELIN_ELEMSREQUEST_H
#define KORVELIN_ELEMSREQUEST_H

#include "ElemRowInput.h"
#include "XafsSpectrum.h"

#include <QMetaType>
#include <QVector>

struct ElemsRequest
{
    // Chosen by the sender; the answer carries the same value.
    qint64 requestId = 0;
    XafsSpectrum sample;
    // One entry per element row, in row order.
    QVector<ElemRowInput> rows;
    // Index of the row the ratios are taken against.
    int target = 0;
    // Background values reported for rows whose step is not above threshold.
    double bgDMut = 0;
    double bgDE = 0;
    double bgROI = 0;
    double bgNROI = 0;
};

Q_DECLARE_METATYPE(ElemsRequest)

#endif
