// The result of one element-analysis request: one value per request row, in
// row order, in every list.
#ifndef KORVELIN_ELEMSANSWER_H
#define KORVELIN_ELEMSANSWER_H

#include <QMetaType>
#include <QVector>

struct ElemsAnswer
{
    // The requestId of the request this answers.
    qint64 requestId = 0;
    // Edge step as computed, before any background substitution.
    QVector<double> rawDMut;
    // Edge step, or the background value below the threshold.
    QVector<double> dmut;
    // dmut of the row over dmut of the target row.
    QVector<double> ratio;
    QVector<double> muPlus;
    QVector<double> muMinus;
    // Edge position minus the tabulated edge energy (eV).
    QVector<double> de;
    QVector<double> roi;
    QVector<double> nroi;
};

Q_DECLARE_METATYPE(ElemsAnswer)

#endif
