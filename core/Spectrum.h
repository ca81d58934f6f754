// An ordered series of (x, y) points with running extrema, an optional energy
// offset applied to every x as it is read, and a use flag.
//
// The points live in a QVector, so copies share their storage through an
// atomic reference count and detach on the first write: a spectrum can be
// handed to another thread by value.
#ifndef KORVELIN_SPECTRUM_H
#define KORVELIN_SPECTRUM_H

#include <QString>
#include <QVector>

#include "DataPoint.h"

// What a spectrum reader tells besides the points.
struct SpectrumFileNotes
{
    QString refusal;        // why the file gave no spectrum; empty when it did
    int nonFinite = 0;      // data lines left out for a value that is no finite number
    int firstNonFinite = 0; // the line of the first of them
};

class Spectrum
{
public:
    // Extrema sentinels of an empty series.
    static constexpr double ExtremumSentinel = 1e300;

    // Crossing directions of crossX / crossIndex.
    enum Direction { Rising = 0, Falling = 1, Either = 2 };

    Spectrum() = default;
    // The copy is always in use. When the source reads its x through an
    // offset, the copy stores the x as read (points and the x of the
    // extrema shifted), keeps the offset value and leaves it unused, so it
    // reads exactly like the source.
    Spectrum(const Spectrum &other);
    // Assignment copies every field unchanged (use flag and offset included).
    Spectrum &operator=(const Spectrum &other) = default;
    Spectrum(Spectrum &&other) noexcept = default;
    Spectrum &operator=(Spectrum &&other) noexcept = default;
    ~Spectrum() = default;

    // Appends (x, y) and widens the extrema with strict comparisons.
    void addPoint(double x, double y);
    // Removes every point and resets the extrema (the storage is kept).
    void clear();
    // Sets the extrema back to their sentinels; the points stay.
    void resetExtrema();
    void reserve(int n) { points.reserve(n); }
    // Replaces the series by n points valueOf(0) .. valueOf(n - 1), with the
    // extrema that clear() followed by addPoint() of each would leave. The
    // storage of an unshared series is reused, so refilling a series of the
    // same length allocates nothing.
    template <typename ValueOf>
    void fill(int n, ValueOf valueOf);

    int count() const { return points.size(); }
    bool isEmpty() const { return points.isEmpty(); }
    // x of point i as read (offset applied when in use).
    double xAt(int i) const
    {
        const double x = points.at(i).x;
        return useOffset ? x - offset : x;
    }
    double yAt(int i) const { return points.at(i).y; }

    // y at x: linear between the neighbouring points (found by bisection),
    // extrapolated along the first or last segment outside the series. At
    // an x that the series holds more than once (a measured line repeated)
    // it is the mean of the first and the last y there.
    double interpolate(double x) const;
    // interpolate at each of count x in ascending order, found by one walk
    // along the series instead of a bisection per x (same values for an
    // ascending series); an x below its predecessor is looked up by bisection.
    // xs and ys may be the same array.
    void interpolateAscending(const double *xs, int count, double *ys) const;
    // x of the first crossing of ymin + fraction * (ymax - ymin) in the
    // given direction; the first x when there is none, 0 when empty.
    double crossX(double fraction, int direction) const;
    // Index i of the segment (i, i+1) of that crossing, -1 when there is none.
    int crossIndex(double fraction, int direction) const;

    // Spectrum files (SpectrumFiles.cpp). Both clear the series first and
    // return false, with the reason in notes, when the file is no regular
    // file, cannot be opened, has a line longer than the readers take or
    // yields no point. Data lines with a value that is no finite number are
    // left out and counted in notes.
    // A "9809" scan file: Bragg angle and two intensities per data line.
    bool read9809(const QString &fileName, SpectrumFileNotes *notes = nullptr);
    // Two-column text: x and y per line; "#" lines and headings are skipped.
    bool readText(const QString &fileName, SpectrumFileNotes *notes = nullptr);

    // The same state as o: the very points (shared, not equal copies) and
    // equal values of every other member. Compares every member: a member
    // added below belongs there too.
    bool sameAs(const Spectrum &o) const;

    bool inUse = true;
    QVector<DataPoint> points;
    DataPoint minPoint{ExtremumSentinel, ExtremumSentinel};
    DataPoint maxPoint{-ExtremumSentinel, -ExtremumSentinel};
    bool useOffset = false;
    double offset = 0;

private:
    // The mean of the y of the run of equal x that ends at point last.
    double repeatedXMean(int last) const;
};

// Running extrema with the comparisons of Spectrum::addPoint.
struct SpectrumExtrema
{
    DataPoint lo{Spectrum::ExtremumSentinel, Spectrum::ExtremumSentinel};
    DataPoint hi{-Spectrum::ExtremumSentinel, -Spectrum::ExtremumSentinel};
    // Written as selections (a NaN never replaces a bound) so that they
    // compile to branch-free min/max instructions.
    void add(double x, double y)
    {
        lo.x = x < lo.x ? x : lo.x;
        lo.y = y < lo.y ? y : lo.y;
        hi.x = x > hi.x ? x : hi.x;
        hi.y = y > hi.y ? y : hi.y;
    }
    void storeIn(Spectrum &s) const
    {
        s.minPoint = lo;
        s.maxPoint = hi;
    }
};

template <typename ValueOf>
void Spectrum::fill(int n, ValueOf valueOf)
{
    points.resize(n);
    DataPoint *p = points.data();
    SpectrumExtrema extrema;
    for (int i = 0; i < n; ++i) {
        const DataPoint d = valueOf(i);
        p[i] = d;
        extrema.add(d.x, d.y);
    }
    extrema.storeIn(*this);
}

#endif
