// The result of one LCF or MLCF request.
#ifndef KORVELIN_LCFANSWER_H
#define KORVELIN_LCFANSWER_H

#include "XafsSpectrum.h"

#include <QMetaType>
#include <QVector>

struct LcfAnswer
{
    // The requestId of the request this answers.
    qint64 requestId = 0;
    // The worker's continuous-access flag when the request was processed.
    bool continuous = false;
    // Index of each used reference row, ascending.
    QVector<int> usedRows;
    // One per used row: the LCF weight, or the MLCF fraction.
    QVector<double> weights;
    // One per used row: the amount.
    QVector<double> amounts;
    // The fitted curve (mixture of the references' normalised curves);
    // empty, and withFit false, when the request did not want it.
    XafsSpectrum fit;
    bool withFit = true;
};

Q_DECLARE_METATYPE(LcfAnswer)

#endif
