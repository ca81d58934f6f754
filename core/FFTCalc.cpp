/*
 * Holds four FFTW complex buffers of one length: in and out serve the forward plan, in2 and out2
 * the backward plan. setSize allocates them and makes both plans; freeBuffers releases everything
 * and sets the length to 0. Every transform method first checks its buffer pointer and does
 * nothing when none exists. Forward transforms fill in with zero imaginary parts before executing,
 * and magnitude reads out afterwards.
 */
#include "FFTCalc.h"

#include "Spectrum.h"

#include <QMutex>
#include <QMutexLocker>

#include <cmath>

// The FFTW planner is not re-entrant; every plan is made and destroyed under
// this lock so that transforms in more than one thread stay safe.
static QMutex &plannerLock()
{
    // A function-local static, created on first use; C++11 makes that creation thread-safe.
    static QMutex lock;
    return lock;
}

FFTCalc::~FFTCalc()
{
    freeBuffers();
}

void FFTCalc::freeBuffers()
{
    {
        QMutexLocker locker(&plannerLock());
        if (forwardPlan)
            fftw_destroy_plan(forwardPlan);
        if (backwardPlan)
            fftw_destroy_plan(backwardPlan);
    }
    forwardPlan = nullptr;
    backwardPlan = nullptr;
    for (fftw_complex **buf : {&in, &out, &in2, &out2}) {
        if (*buf)
            fftw_free(*buf);
        *buf = nullptr;
    }
    // Swapping with an empty vector gives back its memory, which clear() would keep.
    std::vector<double>().swap(magnitudes);
    size = 0;
}

void FFTCalc::setSize(int n)
{
    if (n < 0)
        n = 0;
    // With the same length, buffers, plans and the last results all stay as they are.
    if (n == size)
        return;
    freeBuffers();
    if (n == 0)
        return;
    const size_t bytes = sizeof(fftw_complex) * static_cast<size_t>(n);
    in = static_cast<fftw_complex *>(fftw_malloc(bytes));
    out = static_cast<fftw_complex *>(fftw_malloc(bytes));
    in2 = static_cast<fftw_complex *>(fftw_malloc(bytes));
    out2 = static_cast<fftw_complex *>(fftw_malloc(bytes));
    // Any failed allocation frees those that succeeded and leaves the length at 0.
    if (!in || !out || !in2 || !out2) {
        freeBuffers();
        return;
    }
    magnitudes.assign(static_cast<size_t>(n), 0.0);
    {
        QMutexLocker locker(&plannerLock());
        forwardPlan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
        backwardPlan = fftw_plan_dft_1d(n, in2, out2, FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    size = n;
    if (!forwardPlan || !backwardPlan) {
        freeBuffers();
        return;
    }
    // FFTW_ESTIMATE leaves the arrays untouched; start from a defined state.
    for (fftw_complex *buf : {in, out, in2, out2}) {
        for (int i = 0; i < n; i++)
            buf[i][0] = buf[i][1] = 0.0;
    }
}

void FFTCalc::forward(const Spectrum &series)
{
    if (!in)
        return;
    const int m = series.count();
    // With size 8 and a series of 5 points, samples 5 to 7 are 0.
    for (int i = 0; i < size; i++) {
        in[i][0] = i < m ? series.yAt(i) : 0.0;
        in[i][1] = 0.0;
    }
    fftw_execute(forwardPlan);
}

void FFTCalc::forwardArray(const double *values)
{
    if (!in || !values)
        return;
    // values must hold at least size entries.
    for (int i = 0; i < size; i++) {
        in[i][0] = values[i];
        in[i][1] = 0.0;
    }
    fftw_execute(forwardPlan);
}

void FFTCalc::backward(const fftw_complex *values)
{
    if (!in2 || !values)
        return;
    for (int i = 0; i < size; i++) {
        in2[i][0] = values[i][0];
        in2[i][1] = values[i][1];
    }
    fftw_execute(backwardPlan);
}

const double *FFTCalc::magnitude()
{
    if (!out)
        return nullptr;
    for (int i = 0; i < size; i++)
        magnitudes[static_cast<size_t>(i)] = std::sqrt(out[i][0] * out[i][0] + out[i][1] * out[i][1]);
    return magnitudes.data();
}
