// Constants of Bragg's law shared by the energy set-up, the spectrum files
// and the Victoreen background lines.
#ifndef KORVELIN_BRAGGCONSTANTS_H
#define KORVELIN_BRAGGCONSTANTS_H

// hc in eV * Angstrom: a Bragg angle theta of a crystal of spacing d gives
// E = hc / (2 d sin(theta)), and an energy E the wavelength hc / E.
constexpr double hcEvAngstrom = 12398.424360387684;
// Lattice spacing of the Si(111) monochromator crystal, Angstrom.
constexpr double defaultLatticeSpacing = 3.13553;
// The value of pi used by every degree / radian conversion of angles.
constexpr double anglePi = 3.1415926535;

#endif
