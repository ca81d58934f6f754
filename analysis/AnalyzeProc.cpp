#include "AnalyzeProc.h"

#include "ElementTables.h"
#include "MatrixOps.h"
#include "ScanChannel.h"
#include "Spectrum.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <vector>

AnalyzeProc::AnalyzeProc()
{
    registerMetaTypes();
}

AnalyzeProc::~AnalyzeProc() = default;

void AnalyzeProc::registerMetaTypes()
{
    qRegisterMetaType<LcfRequest>("LcfRequest");
    qRegisterMetaType<LcfAnswer>("LcfAnswer");
    qRegisterMetaType<ElemsRequest>("ElemsRequest");
    qRegisterMetaType<ElemsAnswer>("ElemsAnswer");
}

void AnalyzeProc::setContAccess(bool on)
{
    contAccess = on;
}

void AnalyzeProc::analyzeSpectrum0(const LcfRequest &request)
{
    if (request.mlcf)
        analyzeSpectrumByMLCF(request);
    else
        analyzeSpectrumByLCF(request);
}

void AnalyzeProc::analyzeSpectrumByLCF(const LcfRequest &request)
{
    LcfAnswer answer;
    if (fitCombination(request, false, answer))
        emit finished(answer);
}

void AnalyzeProc::analyzeSpectrumByMLCF(const LcfRequest &request)
{
    LcfAnswer answer;
    if (fitCombination(request, true, answer))
        emit finished(answer);
}

bool AnalyzeProc::lcfAnswer(const LcfRequest &request, LcfAnswer &answer)
{
    return fitCombination(request, request.mlcf, answer);
}

void AnalyzeProc::analyzeSpectrumElems0(const ElemsRequest &request)
{
    emit finishedAElems(elemsAnswer(request));
}

void AnalyzeProc::serveChannel(ScanChannel *channel)
{
    while (ScanChannel::JobPtr job = channel->nextJob()) {
        answerJob(*job);
        channel->finishJob(std::move(job));
    }
}

void AnalyzeProc::answerJob(ScanChannel::Job &job)
{
    job.retiredLcf = LcfAnswer();
    job.retiredElems = ElemsAnswer();
    // A raw block is normalised here, beside the fit, unless the thread
    // that summed it had the time to do so.
    const bool normalizedHere = job.rawBlock && !job.block.hasSample;
    if (job.rawBlock)
        job.sample() = job.block.takeNormalized();
    if (job.kind == ScanChannel::Kind::Lcf) {
        job.answered = lcfAnswer(job.lcf, job.lcfAnswer);
    } else {
        job.elemsAnswer = elemsAnswer(job.elems);
        job.answered = true;
    }
    // Nobody reads the normalised block after its answer: memory taken here
    // is given back here; the rest goes with the job, in the thread that
    // took it.
    if (normalizedHere)
        job.sample() = XafsSpectrum();
}

namespace {

// The upper triangle of the normal equations of M unknowns, summed over the
// window points in their order, as the general loop of fitCombination sums
// them, but in registers: summed in memory, each point waits for the sums
// of the point before.
template <int M, typename RowOf> void accumulateNormal(int nw, RowOf rowOf, double **normal, double *rhs)
{
    double sums[M][M] = {};
    double b[M] = {};
    // At least two wide: an MLCF row starts with its constant and linear
    // terms (M is never below 2 there, which the compiler cannot see).
    double a[M < 2 ? 2 : M];
    for (int w = 0; w < nw; ++w) {
        const double t = rowOf(w, a);
        for (int k = 0; k < M; ++k) {
            for (int l = k; l < M; ++l)
                sums[k][l] += a[k] * a[l];
            b[k] += a[k] * t;
        }
    }
    for (int k = 0; k < M; ++k) {
        for (int l = k; l < M; ++l)
            normal[k][l] += sums[k][l];
        rhs[k] += b[k];
    }
}

} // namespace

// Least-squares fit of the sample against the used references, over the
// energies where every used reference has data.
//  LCF:  doubleNormalized(sample) ~ sum w_j * doubleNormalized(ref_j)
//  MLCF: mu(sample) ~ c0 + c1 * E + sum c_j * normByBand(ref_j)
// The normal equations are solved by LU decomposition.
bool AnalyzeProc::fitCombination(const LcfRequest &request, bool mlcf, LcfAnswer &answer)
{
    const XafsSpectrum &sample = request.sample;
    const int nPoints = sample.count();
    if (nPoints == 0 || request.references.size() < 2)
        return false;

    QVector<int> usedRows;
    QVector<const XafsSpectrum *> refs;
    double eMin = 0;
    double eMax = 1e100;
    for (int row = 0; row < request.references.size(); ++row) {
        const LcfReferenceInput &input = request.references.at(row);
        if (!input.used)
            continue;
        const XafsSpectrum &ref = input.spectrum;
        usedRows.append(row);
        refs.append(&ref);
        const double o = ref.useOffset ? ref.offset : 0;
        eMin = std::max(eMin, ref.minPoint.x - o);
        eMax = std::min(eMax, ref.maxPoint.x - o);
    }
    const int n = refs.size();
    const int extra = mlcf ? 2 : 0;
    const int m = n + extra;

    // The points in the window, with their energies: x as read minus the
    // sample's energy shift.
    std::vector<int> pointIndex;
    std::vector<double> energies;
    pointIndex.reserve(nPoints);
    energies.reserve(nPoints);
    for (int i = 0; i < nPoints; ++i) {
        const double e = sample.xAt(i) - sample.energyShift;
        if (eMin <= e && e <= eMax) {
            pointIndex.push_back(i);
            energies.push_back(e);
        }
    }
    const int nw = int(energies.size());

    const std::vector<double> &columns = referenceColumns(refs, mlcf, energies);

    MatrixOps ops;
    double **normal = ops.newMatrix(m);
    double *rhs = ops.newVector(m);
    ops.zeroMatrix(m, normal);
    ops.zeroVector(m, rhs);

    const Spectrum &target = sample.doubleNormalized;
    const int targetCount = target.count();
    // The row and the target of window point w.
    auto rowOf = [&](int w, double *a) {
        const int i = pointIndex[w];
        double t;
        if (mlcf) {
            a[0] = 1;
            a[1] = energies[w];
            t = sample.yAt(i);
        } else {
            t = i < targetCount ? target.yAt(i) : 0.0;
        }
        for (int j = 0; j < n; ++j)
            a[j + extra] = columns[size_t(j) * nw + w];
        return t;
    };
    switch (m) {
    case 1: accumulateNormal<1>(nw, rowOf, normal, rhs); break;
    case 2: accumulateNormal<2>(nw, rowOf, normal, rhs); break;
    case 3: accumulateNormal<3>(nw, rowOf, normal, rhs); break;
    case 4: accumulateNormal<4>(nw, rowOf, normal, rhs); break;
    case 5: accumulateNormal<5>(nw, rowOf, normal, rhs); break;
    case 6: accumulateNormal<6>(nw, rowOf, normal, rhs); break;
    default: {
        std::vector<double> a(m);
        for (int w = 0; w < nw; ++w) {
            const double t = rowOf(w, a.data());
            for (int k = 0; k < m; ++k) {
                double *row = normal[k];
                const double ak = a[k];
                for (int l = k; l < m; ++l)
                    row[l] += ak * a[l];
                rhs[k] += ak * t;
            }
        }
    }
    }
    // The normal matrix is symmetric: the upper triangle is summed, the
    // lower one mirrors it.
    for (int k = 0; k < m; ++k)
        for (int l = 0; l < k; ++l)
            normal[k][l] = normal[l][k];

    double **lower = ops.newMatrix(m);
    double **upper = ops.newMatrix(m);
    double *y = ops.newVector(m);
    double *x = ops.newVector(m);
    int *perm = ops.newIntVector(m);
    double *z = ops.newVector(m); // the unknowns in their logical order
    ops.solve(m, normal, rhs, lower, upper, y, x, perm, z);

    lcfWeights.clear();
    lcfAmounts.clear();
    if (mlcf) {
        // Sum of the coefficients as solved, before clamping.
        double sum = 0;
        for (int j = 0; j < n; ++j)
            sum += z[j + extra];
        // No fraction can be formed from a sum that is not positive or not
        // a number (a failed fit): every fraction is then 0.
        const bool noSum = !(sum > 0);
        for (int j = 0; j < n; ++j) {
            const double c = z[j + extra] < 0 ? 0.0 : z[j + extra];
            lcfAmounts.append(c);
            lcfWeights.append(noSum ? 0.0 : c / sum);
        }
    } else {
        const double jump = std::max(0.0, sample.edgeJump);
        for (int j = 0; j < n; ++j) {
            const double w = z[j];
            lcfWeights.append(w);
            lcfAmounts.append(w * jump);
        }
    }

    ops.deleteVector(z);
    ops.deleteIntVector(perm);
    ops.deleteVector(x);
    ops.deleteVector(y);
    ops.deleteMatrix(m, upper);
    ops.deleteMatrix(m, lower);
    ops.deleteVector(rhs);
    ops.deleteMatrix(m, normal);

    answer.requestId = request.requestId;
    answer.continuous = contAccess;
    answer.usedRows = usedRows;
    answer.weights = lcfWeights;
    answer.amounts = lcfAmounts;
    answer.withFit = request.withFit;
    if (!request.withFit) {
        answer.fit = XafsSpectrum();
        return true;
    }

    // The fitted curve: the mixture of the references' double-normalised
    // curves (for the MLCF read now; the LCF columns hold them already).
    const double *mixed = columns.data();
    std::vector<double> doubleNormalized;
    if (mlcf) {
        doubleNormalized.resize(size_t(n) * nw);
        for (int j = 0; j < n; ++j)
            refs.at(j)->doubleNormalizedPreBase(energies.data(), nw, doubleNormalized.data() + size_t(j) * nw);
        mixed = doubleNormalized.data();
    }
    Spectrum curve;
    curve.reserve(nw);
    for (int w = 0; w < nw; ++w) {
        double v = 0;
        for (int j = 0; j < n; ++j)
            v += lcfWeights.at(j) * mixed[size_t(j) * nw + w];
        curve.addPoint(energies[w], v);
    }
    answer.fit = XafsSpectrum(curve, false, 0);
    return true;
}

namespace {

// The same curve of the same reference: the same points (copies share them,
// and shared points are never written), read through the same offsets.
bool sameCurve(const XafsSpectrum &a, const XafsSpectrum &b, bool mlcf)
{
    const Spectrum &ca = mlcf ? a.normByBand : a.doubleNormalized;
    const Spectrum &cb = mlcf ? b.normByBand : b.doubleNormalized;
    return a.points.constData() == b.points.constData() && a.count() == b.count() && a.useOffset == b.useOffset &&
           a.offset == b.offset && ca.points.constData() == cb.points.constData() && ca.count() == cb.count();
}

} // namespace

const std::vector<double> &AnalyzeProc::referenceColumns(const QVector<const XafsSpectrum *> &refs, bool mlcf,
                                                         const std::vector<double> &energies)
{
    // Energies that are no number never compare equal: read again, with
    // the debug line of every one.
    bool same = columnCache.mlcf == mlcf && columnCache.energies == energies && columnCache.refs.size() == refs.size();
    for (int j = 0; same && j < refs.size(); ++j)
        same = sameCurve(columnCache.refs.at(j), *refs.at(j), mlcf);
    if (same)
        return columnCache.values;
    const int nw = int(energies.size());
    columnCache.mlcf = mlcf;
    columnCache.energies = energies;
    columnCache.refs.clear();
    columnCache.values.resize(size_t(refs.size()) * size_t(nw));
    for (int j = 0; j < refs.size(); ++j) {
        columnCache.refs.append(*refs.at(j));
        double *column = columnCache.values.data() + size_t(j) * nw;
        if (mlcf)
            refs.at(j)->normByBandPreBase(energies.data(), nw, column);
        else
            refs.at(j)->doubleNormalizedPreBase(energies.data(), nw, column);
    }
    return columnCache.values;
}

namespace {

// The half-open index range [a, b) of the points whose neighbouring
// midpoints straddle [lo, hi]; empty when b <= a. The last point never
// belongs to it.
void indexWindow(const Spectrum &s, double lo, double hi, int &a, int &b)
{
    const int n = s.count();
    a = b = 0;
    if (n <= 1)
        return;
    auto mid = [&s](int k) { return (s.xAt(k) + s.xAt(k + 1)) / 2; };
    int first = n - 1;
    for (int k = 0; k <= n - 2; ++k) {
        if (mid(k) > lo) {
            first = k;
            break;
        }
    }
    if (mid(0) > hi)
        return;
    int last = n - 1;
    for (int j = 1; j <= n - 2; ++j) {
        if (mid(j) > hi) {
            last = j;
            break;
        }
    }
    if (last <= first)
        return;
    a = first;
    b = last;
}

} // namespace

// Edge step, edge shift and region-of-interest mean around the tabulated edge
// of every element row, then the step of every row over that of the target.
ElemsAnswer AnalyzeProc::elemsAnswer(const ElemsRequest &request)
{
    const XafsSpectrum &s = request.sample;
    QVector<double> rawDMut;
    eDMut.clear();
    eRatio.clear();
    eMuPlus.clear();
    eMuMinus.clear();
    eDE.clear();
    eROI.clear();
    eNROI.clear();

    for (const ElemRowInput &row : request.rows) {
        // Elements the table does not hold (and unknown edge codes) read as 0.
        const double e0 = edgeEnergy(row.atomicNumber, row.edge);
        const double d = row.dE;
        const double muP = s.interpolate(e0 + d);
        const double muM = s.interpolate(e0 - d);
        const double dmut = muP - muM;
        rawDMut.append(dmut);
        if (dmut > row.thDMut) {
            int a, b;
            indexWindow(s, e0 - d, e0 + d, a, b);
            const double half = (muP + muM) / 2;
            double sum = 0;
            int count = 0;
            for (int k = a; k < b; ++k) {
                const double y0 = s.yAt(k);
                const double y1 = s.yAt(k + 1);
                if (y0 < half && half <= y1) {
                    sum += (s.xAt(k) + s.xAt(k + 1)) / 2;
                    ++count;
                }
            }
            const double de = count > 0 ? sum / count - e0 : 0.0;

            double roi = 0;
            double nroi;
            indexWindow(s, row.roiStart, row.roiEnd, a, b);
            if (b <= a) {
                nroi = 0 / dmut;
            } else {
                double roiSum = 0;
                for (int k = a; k < b; ++k)
                    roiSum += s.yAt(k) - muM;
                roi = roiSum / (b - a);
                if (row.noNeg && roi < 0) {
                    roi = request.bgROI;
                    nroi = request.bgNROI;
                } else {
                    nroi = roi / dmut;
                }
            }
            eDMut.append(dmut);
            eMuPlus.append(muP);
            eMuMinus.append(muM);
            eDE.append(de);
            eROI.append(roi);
            eNROI.append(nroi);
        } else {
            eDMut.append(request.bgDMut);
            eMuPlus.append(request.bgDMut);
            eMuMinus.append(request.bgDMut);
            eDE.append(request.bgDE);
            eROI.append(request.bgROI);
            eNROI.append(request.bgNROI);
        }
    }

    if (!eDMut.isEmpty()) {
        // A target outside the rows has no step to compare with: NaN ratios.
        const bool targetOk = request.target >= 0 && request.target < eDMut.size();
        const double targetDMut = targetOk ? eDMut.at(request.target) : std::nan("");
        for (double v : qAsConst(eDMut))
            eRatio.append(v / targetDMut);
    }

    ElemsAnswer answer;
    answer.requestId = request.requestId;
    answer.rawDMut = rawDMut;
    answer.dmut = eDMut;
    answer.ratio = eRatio;
    answer.muPlus = eMuPlus;
    answer.muMinus = eMuMinus;
    answer.de = eDE;
    answer.roi = eROI;
    answer.nroi = eNROI;
    return answer;
}
