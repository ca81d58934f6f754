// Cosine similarity of two series of values taken pair by pair: the
// correlation of the element ratios against their standard ratios.
#ifndef KORVELIN_COSINESUM_H
#define KORVELIN_COSINESUM_H

#include <cmath>

struct CosineSum
{
    double aa = 0;
    double bb = 0;
    double ab = 0;

    void add(double a, double b)
    {
        aa += a * a;
        bb += b * b;
        ab += a * b;
    }
    // Defined when neither series is all zero (and neither sum is NaN).
    bool defined() const { return aa > 0 && bb > 0; }
    // ab / sqrt(aa * bb): 1 for proportional series; only when defined().
    double value() const { return ab / std::sqrt(aa * bb); }
};

#endif
