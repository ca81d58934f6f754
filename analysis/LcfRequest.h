// An LCF or MLCF request sent to the analysis worker.
#ifndef KORVELIN_LCFREQUEST_H
#define KORVELIN_LCFREQUEST_H

#include "LcfReferenceInput.h"
#include "XafsSpectrum.h"

#include <QMetaType>
#include <QVector>

struct LcfRequest
{
    // Chosen by the sender; the answer carries the same value so that it can
    // be matched with its request.
    qint64 requestId = 0;
    // The spectrum to analyse, normalised, with its energy shift.
    XafsSpectrum sample;
    // One entry per reference row, in row order, used or not.
    QVector<LcfReferenceInput> references;
    // Fit by MLCF instead of LCF.
    bool mlcf = false;
    // The fitted curve is wanted. The blocks of an area scan leave it out:
    // the scan records only the weights and the amounts.
    bool withFit = true;
};

Q_DECLARE_METATYPE(LcfRequest)

#endif
