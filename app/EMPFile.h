// The energy-shift map file (".emp"): the map stored as monochromator angle
// offsets in degrees, so that it can be read back for another edge energy.
//
//   ###Korvelin::KRVL                    (files beginning "###KRVL" are read too)
//   <key padded to 24 characters>: value  (one header item per line)
//   ##-----------------
//   one line per image row: theta(E0 - shift) - theta(E0) of every pixel,
//   each value followed by a blank
//
// theta(E) = asin(hc / E / (2 d)) in degrees, with the crystal spacing d.
// The reader is apart from the main window, which writes and loads the map,
// so that it can be tried on its own.
#ifndef KORVELIN_EMPFILE_H
#define KORVELIN_EMPFILE_H

#include <QFile>
#include <QString>
#include <QTextStream>

#include <memory>

#include "EMPHeader.h"
#include "TextLines.h"

namespace emp {

extern const char *const magic;
extern const char *const oldMagic;
extern const char *const separator;

// A header key: the name padded with blanks to 24 characters, then ": ".
QString key(const char *name);
// Bragg angle in degrees of energy e (eV) on a crystal of spacing d
// (Angstrom); -1 where the angle is undefined.
double braggAngle(double e, double d);
// The smallest Bragg angle (degrees) taken as one a crystal reflects at.
// 0.5 degree is 217 keV on Ge(111), the largest spacing of the panel's
// crystals, and more on the others: far above every absorption edge (the
// K edge of uranium lies at 116 keV). The tiny angle of a huge energy or
// spacing gives shifts of no meaning (an edge energy of 1e30 eV read
// shifts of -1e30 eV).
constexpr double minReflectedAngle = 0.5;
// The angle (degrees) is one the crystal reflects at: minReflectedAngle to
// 90 degrees.
bool reflects(double angle);
// The energy and spacing are physical and give an angle the crystal
// reflects at.
bool hasBraggAngle(double e, double d);
// The energy (eV) at Bragg angle theta (degrees) on spacing d.
double braggEnergy(double theta, double d);
// Reads the header from the start of the text; the reader is left after
// the separator when there is one.
EMPHeader readHeader(TextLines &in);

} // namespace emp

// Reads an ".emp" file in two steps: the header, checked and bounded, then
// the angle offsets of the body. Each step writes its debug lines ("Not a
// emp file.", "run out!") and, when it fails, leaves the reason in error().
class EMPReader
{
public:
    EMPReader();
    EMPReader(const EMPReader &) = delete;
    EMPReader &operator=(const EMPReader &) = delete;

    // Opens the file and reads its header. False when the file is no
    // regular file or cannot be opened, when the header is not valid, when
    // its size is no usable image size, or when it declares more values
    // than the file can hold (every value takes a character and a
    // separator): nothing is reserved for them.
    bool open(const QString &fileName);
    const EMPHeader &header() const { return m_header; }
    // width x height of the header.
    long long values() const { return static_cast<long long>(m_header.width) * m_header.height; }
    // Reads the values() angle offsets of the body into out (an array of
    // values() doubles), row by row; numbers beyond them are not read.
    // False, out empty, when there is not enough memory for the values, when
    // a word is no finite number, when an offset added to theta0 is no angle
    // the crystal reflects at (emp::reflects; it would give no energy), or
    // when the body ends early ("run out!" is written once).
    bool readOffsets(double theta0, std::unique_ptr<double[]> &out);
    QString error() const { return m_error; }

private:
    bool fail(const QString &why);

    QString m_fileName;
    QFile m_file;
    QTextStream m_in;
    TextLines m_lines;
    EMPHeader m_header;
    QString m_error;
};

#endif
