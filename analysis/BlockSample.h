// The raw spectrum of one block of an area scan, with what its
// normalisation reads: the form of the background lines and the block's
// energy shift. The scans hand their blocks over raw and the analysis worker
// normalises them, so that the GUI thread only sums the images while the
// worker fits.
#ifndef KORVELIN_BLOCKSAMPLE_H
#define KORVELIN_BLOCKSAMPLE_H

#include "Spectrum.h"
#include "XafsSpectrum.h"

struct BlockSample
{
    Spectrum raw;
    bool victoreen = false;
    double energyShift = 0;
    // The normalised sample when a thread with time to spare built it before
    // the block was sent.
    XafsSpectrum sample;
    bool hasSample = false;

    int count() const { return raw.count(); }
    // The sample as the analyses read it: the block spectrum of the cursor
    // built for analysis, with the same values.
    XafsSpectrum normalized() const
    {
        return hasSample ? sample : XafsSpectrum::forAnalysis(raw, victoreen, energyShift);
    }
    void normalize()
    {
        if (!hasSample) {
            sample = XafsSpectrum::forAnalysis(raw, victoreen, energyShift);
            hasSample = true;
        }
    }
    // The normalised sample, moved out when it was built before.
    XafsSpectrum takeNormalized()
    {
        if (!hasSample)
            return XafsSpectrum::forAnalysis(raw, victoreen, energyShift);
        hasSample = false;
        return std::move(sample);
    }
};

#endif
