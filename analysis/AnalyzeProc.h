// The analysis worker: lives in the analysis thread and answers LCF/MLCF and
// element-analysis requests sent to it by queued signals. Every request holds
// copies of what the worker reads, every answer the results; the worker
// touches nothing of the GUI thread.
#ifndef KORVELIN_ANALYZEPROC_H
#define KORVELIN_ANALYZEPROC_H

#include "ElemsAnswer.h"
#include "ElemsRequest.h"
#include "LcfAnswer.h"
#include "LcfRequest.h"

#include <QObject>
#include <QVector>

class AnalyzeProc : public QObject
{
    Q_OBJECT

public:
    AnalyzeProc();
    ~AnalyzeProc() override;

    // Registers the request and answer records for queued connections.
    static void registerMetaTypes();

signals:
    void finished(const LcfAnswer &answer);
    void finishedAElems(const ElemsAnswer &answer);

public slots:
    void setContAccess(bool on);
    void analyzeSpectrum0(const LcfRequest &request);
    void analyzeSpectrumByLCF(const LcfRequest &request);
    void analyzeSpectrumByMLCF(const LcfRequest &request);
    void analyzeSpectrumElems0(const ElemsRequest &request);

private:
    void fitCombination(const LcfRequest &request, bool mlcf);

    bool contAccess = false;
    QVector<double> lcfWeights;
    QVector<double> lcfAmounts;
    QVector<double> eDMut;
    QVector<double> eRatio;
    QVector<double> eMuPlus;
    QVector<double> eMuMinus;
    QVector<double> eDE;
    QVector<double> eROI;
    QVector<double> eNROI;
};

#endif
