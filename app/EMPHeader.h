// The header of an energy-shift map file (".emp"): the map size, the blocks
// and rectangle of the calibration that made it, the standard's edge energy
// and file, and the monochromator crystal's lattice spacing.
#ifndef KORVELIN_EMPHEADER_H
#define KORVELIN_EMPHEADER_H

#include <QString>

struct EMPHeader
{
    bool valid = false;        // recognised and complete
    int width = 0;             // map width in pixels
    int height = 0;            // map height in pixels
    int binHalfWidth = 0;      // block half width in x of the calibration
    int binHalfHeight = 0;     // block half width in y
    int areaX0 = 0;            // calibrated rectangle: first column
    int areaX1 = 0;            // end column (exclusive)
    int areaY0 = 0;            // first row
    int areaY1 = 0;            // end row (exclusive)
    double stdEdgeEnergy = 0;  // the standard's edge energy, eV
    double spacing = 0;        // lattice spacing d, Angstrom
    QString stdFileName;       // the standard's file; empty when not given
};

#endif
