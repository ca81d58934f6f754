// The absorption spectra of a row of blocks of the image series at once:
// the box sums of every image come from running sums along the row (or are
// the pixels themselves for one-pixel boxes), the I0 interpolation partners
// of every I1 energy are found once per series, and the spectra are written
// into storage that is reused from row to row. The values equal those of
// Body::xafsSpectrumAt point for point; the calibration and the
// residual-absorption maps walk whole areas through it. The raw I1 box sums
// of a row (Body::rawSpectrumAt's values) come the same way, without the I0
// series, for the Fourier correlation. The storage of a row grows with the
// number of blocks in it and the length of the series: a row that cannot
// have it is not built, and the caller is told (rowMemoryError()).
#ifndef KORVELIN_BLOCKROWSPECTRA_H
#define KORVELIN_BLOCKROWSPECTRA_H

#include <QString>
#include <QVector>

#include <vector>

#include "AreaIterator.h"
#include "NothrowAllocator.h"

class Spectrum;
class TiffData;

class BlockRowSpectra
{
public:
    // The series are read, not owned; they must not change while this lives.
    // fluo selects S1/S0 in place of ln(S0/S1).
    BlockRowSpectra(const QVector<TiffData *> &i1Images, const QVector<TiffData *> &i0Images, bool fluo);

    // Computes the spectra of blocks boxes centred on (firstX + k*stepX, y),
    // k = 0 .. blocks-1, with box half sizes dx and dy. The centres must lie
    // in 0 .. width-1, width being the number of columns the sums cover.
    // False, with the row before kept, when there is no memory for the row.
    bool setRow(int y, int dx, int dy, int width, int firstX, int stepX, int blocks);
    // The same, a share at a time, while the row before is still read:
    // beginRow() takes setRow's arguments, each buildStep() sums one image or
    // works out the absorbances of a few points, and the step that completes
    // the row makes it the row spectrumOf() reads and returns true. setRow()
    // is beginRow() and all its steps at once. A row begun and not completed
    // is dropped by the next beginRow(), setRow() or setRawRow(). beginRow()
    // is false, and begins nothing, when there is no memory for the row.
    bool beginRow(int y, int dx, int dy, int width, int firstX, int stepX, int blocks);
    bool buildStep();
    bool rowPending() const { return next.active; }
    // Replaces s by the spectrum of block k of the row (points in the order
    // of the I1 series). Storage of an unshared s is reused.
    void spectrumOf(int k, Spectrum &s) const;

    // Only the I1 box sums of a row of blocks (rawSumsOf), arguments as for
    // setRow; neither the I0 sums nor the spectra are computed. False, with
    // nothing to read, when there is no memory for the row.
    bool setRawRow(int y, int dx, int dy, int width, int firstX, int stepX, int blocks);
    // Writes the I1 box sums of block k of the last row (set by either
    // setRow or setRawRow) into out, one per point, in the order of the I1
    // series: pointCount() values.
    void rawSumsOf(int k, double *out) const;
    int pointCount() const { return int(points.size()); }
    // Why a row of blocks blocks was not built.
    QString rowMemoryError(int blocks) const;

    // Walks it from its first block: at the start of every row the row's
    // spectra are built (only its I1 sums when rawOnly), then visit(k) is
    // called for every block, k its index in the row. rowStarted() is
    // called before each row after the first. The centres of the walk must
    // lie inside the sums' width (Body::initAreaScan's walk does).
    // False when a row could not be built for lack of memory: the walk ends
    // there, its blocks and the rest unvisited (rowMemoryError() tells why).
    template <typename Visit, typename RowStarted>
    bool walk(AreaIterator &it, bool rawOnly, Visit visit, RowStarted rowStarted);

private:
    struct Point
    {
        double energy;
        int i1;           // index in the I1 series
        int a = -1;       // I0 images interpolated (-1: no I0 images)
        int b = -1;
        double ea = 0;
        double eb = 0;
    };
    // Box sums of img centred on (firstX + k*stepX, y), k < blocks, into out.
    void centreSums(const TiffData *img, int y, int dx, int dy, int w, int firstX, int stepX, int blocks,
                    double *out);

    // The absorbances of points p0 .. p1-1 of every block of the row begun,
    // from its sums.
    void absorbances(size_t p0, size_t p1);

    const QVector<TiffData *> &i1;
    const QVector<TiffData *> &i0;
    bool fluo;
    std::vector<Point> points;
    // Which I0 images take part, and where their row sums are kept.
    std::vector<int> i0Slot;
    int i0Used = 0;
    int rowBlocks = 0;            // blocks of the last row
    // Sized by the blocks of a row and the series: a failed allocation
    // throws std::bad_alloc in every build, which the row's start catches.
    using Values = std::vector<double, NothrowAllocator<double>>;
    // Sizes line for the sums of a row of width w, when its boxes need it.
    void sizeLine(int dx, int dy, int w);
    Values i1Sums;   // image-major: point * blocks + block
    Values i0Sums;   // slot-major likewise
    Values values;   // block-major: block * points + point
    Values line;     // box sums along the row of one image
    // The row begun, built into buffers of its own until it is complete.
    struct NextRow
    {
        bool active = false;
        int y = 0, dx = 0, dy = 0, w = 0, firstX = 0, stepX = 0, blocks = 0;
        size_t step = 0;
        Values i1Sums, i0Sums, values;
    };
    NextRow next;
};

template <typename Visit, typename RowStarted>
bool BlockRowSpectra::walk(AreaIterator &it, bool rawOnly, Visit visit, RowStarted rowStarted)
{
    const int perRow = it.blocksPerRow();
    it.restart();
    bool newRow = true;
    int k = 0;
    while (true) {
        if (newRow) {
            const bool built = rawOnly ? setRawRow(it.curY, it.halfW, it.halfH, it.mapWidth, it.curX, it.stepX, perRow)
                                       : setRow(it.curY, it.halfW, it.halfH, it.mapWidth, it.curX, it.stepX, perRow);
            if (!built)
                return false;
            k = 0;
        }
        visit(k++);
        if (!it.next(newRow))
            return true;
        if (newRow)
            rowStarted();
    }
}

#endif
