// One-dimensional complex discrete Fourier transform of real sample
// sequences on FFTW 3. The object keeps the buffers and plans of one length
// and re-plans only when the length changes.
#ifndef KORVELIN_FFTCALC_H
#define KORVELIN_FFTCALC_H

#include <fftw3.h>

#include <vector>

class Spectrum;

class FFTCalc
{
public:
    FFTCalc() = default;
    ~FFTCalc();
    FFTCalc(const FFTCalc &) = delete;
    FFTCalc &operator=(const FFTCalc &) = delete;

    // Prepares buffers and plans for transforms of length n; nothing happens
    // when n is the current length. n <= 0 releases everything.
    void setSize(int n);
    int length() const { return size; }
    // Forward transform of the y values of series (x is not used); samples
    // beyond its point count are 0, points beyond n are ignored.
    void forward(const Spectrum &series);
    // Forward transform of n real values.
    void forwardArray(const double *values);
    // Inverse (unnormalised) transform of n complex values.
    void backward(const fftw_complex *values);
    // |out[i]| of the last forward transform, recomputed at each call; null
    // when no buffers exist. Valid until the length changes.
    const double *magnitude();
    // Raw results of the last forward and inverse transforms (null when no
    // buffers exist).
    const fftw_complex *forwardResult() const { return out; }
    const fftw_complex *backwardResult() const { return out2; }
    // Destroys the plans, frees the buffers and sets the length to 0.
    void freeBuffers();

private:
    int size = 0;
    fftw_complex *in = nullptr;
    fftw_complex *out = nullptr;
    fftw_complex *in2 = nullptr;
    fftw_complex *out2 = nullptr;
    fftw_plan forwardPlan = nullptr;
    fftw_plan backwardPlan = nullptr;
    std::vector<double> magnitudes;
};

#endif
