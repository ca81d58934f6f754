// An absorption spectrum mu*t(E) with its normalisation: pre-edge and
// post-edge background lines, the edge energy E0, the edge jump and four
// normalised curves derived point by point.
//
// The inherited series is the raw spectrum (x in eV, y the absorbance).
// Copies share point storage until either side writes, so a spectrum is
// handed to another thread by value (it is a registered meta type).
#ifndef KORVELIN_XAFSSPECTRUM_H
#define KORVELIN_XAFSSPECTRUM_H

#include <QMetaType>
#include <QString>

#include "EdgeLine.h"
#include "Spectrum.h"

class QFileDevice;
class QTextStream;

class XafsSpectrum : public Spectrum
{
public:
    XafsSpectrum() = default;
    // Copies raw (shared points, in use, no offset in use) and, when it has
    // points, fits both lines in the given form and normalises.
    explicit XafsSpectrum(const Spectrum &raw, bool victoreen = true, double energyShift = 0);
    // Copies every field exactly, the raw series' use flag and offset included.
    XafsSpectrum(const XafsSpectrum &other);
    XafsSpectrum &operator=(const XafsSpectrum &other) = default;
    XafsSpectrum(XafsSpectrum &&other) noexcept = default;
    XafsSpectrum &operator=(XafsSpectrum &&other) noexcept = default;
    ~XafsSpectrum() = default;
    // As the converting constructor, but of the four curves only
    // doubleNormalized is built (the other three stay empty): all that a
    // linear-combination fit or an element analysis reads of a sample, with
    // the same values. The area scans build their block spectra so.
    static XafsSpectrum forAnalysis(const Spectrum &raw, bool victoreen, double energyShift);

    // Fits and normalises again in the given form when there are points; the
    // form is not stored in victoreen.
    void refit(bool victoreen);
    // Fits both lines around the half-height energy, then normalises.
    void fitAndNormalize(bool victoreen);
    // Only the two lines of fitAndNormalize, for callers that read nothing
    // else (E0, the jump and the curves stay as they were). A series too
    // short for the form leaves both lines without points, as they are in a
    // spectrum built from it, so that an object refilled point by point
    // never keeps the lines of its previous series.
    void fitLines(bool victoreen);
    // E0, edge jump and the four curves from the current lines. E0 is 0
    // when the spectrum does not meet the half-way line between the lines
    // near its half-height energy; the jump is then read at the half-height
    // energy.
    void normalize();
    // Windows, plainText, victoreen, e0, edgeJump and energyShift back to
    // their initial values.
    void resetParameters();

    // The x where the raw series first rises through the middle of its y range.
    double halfHeightEnergy() const { return crossX(0.5, Rising); }

    // Where the two background lines come closest over the points of the
    // series, measured in edge jumps: the smallest (post - pre) / edgeJump
    // and the energy of its point (as at the last fit); near 0 the
    // normalised curves, divided by post - pre, run away. crossing: the
    // energy of the first point at which the ratio is 0 or below (the lines
    // have met), NaN when there is none. ratio is NaN when the jump is 0 or
    // not a number, +inf (energy 0) without points.
    struct BackgroundGap {
        double ratio;
        double energy;
        double crossing;
    };
    BackgroundGap narrowestBackgroundGap() const;

    // The raw series shows no edge to normalise by: its values vary by no
    // more than NoEdgeRatio of their largest magnitude (flat), or the edge
    // jump (finite, not 0) is that small beside them or below the smallest
    // normal double, where it keeps too few digits to divide by. A measured
    // edge is far larger than a millionth of the absorbance (the noise of a
    // good measurement is about 1e-4 of it) and the rounding of the fits
    // far smaller, so only a spectrum without an edge falls below it.
    static constexpr double NoEdgeRatio = 1e-6;
    struct EdgeScale {
        bool noEdge;
        double lowest;  // smallest raw y
        double highest; // largest raw y
        // The edge jump the series was judged by: the rise of its values
        // (highest - lowest) when they are flat, whatever the lines make
        // of them, else the size of the edge jump of the last fit.
        double jump;
    };
    EdgeScale edgeScale() const;

    // What the raw series offers to measure edge energies against (as a
    // calibration standard, whose edge is its half-height energy): Rising
    // when it rises through the middle of its range and the last fit found
    // its E0 there with an edge jump above 0. Falling when it never rises
    // through the middle, or when that rise is no edge and the series
    // either crossed the middle falling before it (a drift after a falling
    // edge) or steps down (jump below 0). NoEdge when it has no points,
    // edgeScale() finds no edge, or the fit finds no step (no E0, a jump
    // of 0 or no number).
    enum class EdgeKind { Rising, NoEdge, Falling };
    EdgeKind edgeKind() const;

    // Fewest points a loaded spectrum must have: the Victoreen background
    // lines need more than three.
    static constexpr int MinPointsToNormalise = 4;

    // Spectrum files (XafsSpectrumFiles.cpp). load reads a "9809" scan file
    // or two-column text, as the first line tells, and sets plainText; it
    // does not fit (call refit next). A reference or standard spectrum must
    // be one that can be normalised: a file with a value that is no finite
    // number, with fewer than MinPointsToNormalise points, whose energies
    // fall somewhere or are all equal is refused (an energy repeated in
    // a row is read). False, the series empty and the reason in
    // why, when the file is refused.
    bool load(const QString &fileName, QString *why = nullptr);
    // False when the file opens and its first line marks a "9809" file.
    static bool isPlainText(const QString &fileName);
    // True when the stream's first line, simplified, begins with "9809";
    // reads from the start of the stream.
    static bool is9809(QTextStream &in);
    // Writes the "###Korvelin::XafsSpectrum" text file: x (minus
    // energyShift when asked), double-normalised y, raw y, pre-edge and
    // post-edge y per raw point. Returns false, leaving no file behind,
    // when it cannot be written whole.
    bool save(const QString &fileName, bool subtractShift, QString *why = nullptr) const;
    // The text of that file, written into file, opened for writing (a save
    // of several files all or nothing hands it to saveFiles); false, with
    // the system's reason in why, unless all of it was written.
    bool write(QFileDevice &file, bool subtractShift, QString *why = nullptr) const;

    // The doubleNormalized and normByBand curves read at sample energy e for
    // the linear-combination fits: the value that belongs to the raw energy
    // e + offset (offset in use), the offset counted once whether it was in
    // force at the last normalisation or set afterwards.
    double doubleNormalizedPreBase(double e) const;
    double normByBandPreBase(double e) const;
    // The same at count energies at once; ascending energies are read in one
    // walk along the curve.
    void doubleNormalizedPreBase(const double *e, int count, double *out) const;
    void normByBandPreBase(const double *e, int count, double *out) const;

    // As Spectrum::sameAs, with every curve and value of the normalisation:
    // a member added below belongs there too.
    bool sameAs(const XafsSpectrum &o) const;

    int plainText = 1;
    EdgeLine preEdge;
    EdgeLine postEdge;
    bool victoreen = true;
    double preStart = -100;
    double preEnd = -10;
    double postStart = 10;
    double postEnd = 1000;
    double e0 = 0;
    double edgeJump = 0;
    Spectrum normByJump;
    Spectrum normByBand;
    Spectrum normalized;
    Spectrum doubleNormalized;
    double energyShift = 0;

private:
    double curveShift(const Spectrum &curve) const;
    double curveAtRawEnergy(const Spectrum &curve, double e) const;
    void curveAtRawEnergies(const Spectrum &curve, const double *e, int count, double *out) const;
    void fitAndNormalize(bool victoreen, double halfHeight, bool allCurves = true);
    void normalize(double halfHeight, bool allCurves = true);
};

Q_DECLARE_METATYPE(XafsSpectrum)

#endif
