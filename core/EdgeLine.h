// A background line of an absorption spectrum: fitted by least squares to
// the points of a source spectrum inside an energy window, as a straight line
// or in the Victoreen form c0 + c3*lambda^3 + c4*lambda^4 (lambda the
// wavelength in Angstrom), then evaluated at every energy of the source.
#ifndef KORVELIN_EDGELINE_H
#define KORVELIN_EDGELINE_H

#include "BraggConstants.h"
#include "Spectrum.h"

class EdgeLine : public Spectrum
{
public:
    // hc in eV * Angstrom: lambda = HcEvAngstrom / E.
    static constexpr double HcEvAngstrom = hcEvAngstrom;

    // Fits the source's points with x as read in [e1, e2) in the given form
    // and stores that form. A source too short for the form (2 points or
    // fewer for a straight line, 3 or fewer for Victoreen) leaves the
    // previous fit in place.
    void fit(const Spectrum &source, double e1, double e2, bool victoreen);
    // Value of the line at energy e (eV) in the form of the last fit.
    double valueAt(double e) const
    {
        if (victoreen) {
            const double lambda = HcEvAngstrom / e;
            return c0 + (c4 * lambda + c3) * lambda * lambda * lambda;
        }
        return c0 + slope * e;
    }

    // As Spectrum::sameAs, with the line's own members.
    bool sameAs(const EdgeLine &o) const;

    bool victoreen = true;
    double c0 = 0;
    double c3 = 0;
    double c4 = 0;
    double slope = 0;

private:
    void fitLinear(const Spectrum &source, double e1, double e2);
    void fitVictoreen(const Spectrum &source, double e1, double e2);
    // Replaces the line's points by its value at every x of the source.
    void evaluate(const Spectrum &source);
};

#endif
