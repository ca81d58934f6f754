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

#include "ScanChannel.h"

#include <QObject>
#include <QVector>

#include <vector>

class AnalyzeProc : public QObject
{
    Q_OBJECT

public:
    AnalyzeProc();
    ~AnalyzeProc() override;

    // Registers the request and answer records for queued connections.
    static void registerMetaTypes();

    // The answers themselves, as the slots emit them; lcfAnswer is false
    // when the request has no answer (a sample without points).
    bool lcfAnswer(const LcfRequest &request, LcfAnswer &answer);
    ElemsAnswer elemsAnswer(const ElemsRequest &request);

    // Answers the blocks handed over through the channel until it is closed
    // (or shut down); runs in the worker's thread, whose event loop waits
    // meanwhile.
    void serveChannel(ScanChannel *channel);
    // Answers one block of the channel (also for a block the GUI thread
    // takes back and answers itself).
    void answerJob(ScanChannel::Job &job);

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
    bool fitCombination(const LcfRequest &request, bool mlcf, LcfAnswer &answer);
    // The curves of the used references read at the window energies, one
    // column of nw values per reference: LCF the double-normalised curves,
    // MLCF the normByBand curves. Kept for the next request, which reads
    // them again only when its energies or its references differ (the
    // blocks of an area scan share both).
    const std::vector<double> &referenceColumns(const QVector<const XafsSpectrum *> &refs, bool mlcf,
                                                const std::vector<double> &energies);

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
    struct Columns
    {
        bool mlcf = false;
        std::vector<double> energies;
        // Copies of the references read: they hold the points the columns
        // came from, so that storage at the same address is the same curve.
        QVector<XafsSpectrum> refs;
        std::vector<double> values;
    };
    Columns columnCache;
};

#endif
