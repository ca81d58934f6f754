// The working images of the image alignment panel and the arithmetic on
// them: the Prewitt edge image of a detector image, its binarisation at a
// threshold, and the normalised match score of a binarised image laid over a
// reference at an integer shift.
#ifndef KORVELIN_IMAGEALIGNMENT_H
#define KORVELIN_IMAGEALIGNMENT_H

#include <memory>

class TiffData;

// width x height doubles, row by row (value (x, y) at y * width + x), with
// their extrema.
struct ProcMatrix {
    // Extrema sentinels: the largest double, and the smallest positive one
    // (not the most negative), so that a matrix of zeros keeps the maximum
    // 2.2250738585072014e-308 and its range is never empty.
    static const double minStart;
    static const double maxStart;

    // A zero-filled matrix; null when the size is negative or the memory
    // cannot be had (a matrix of 0 x 0 has no values).
    static std::unique_ptr<ProcMatrix> create(int width, int height);
    // A copy of m's values, size and extrema; null as above.
    static std::unique_ptr<ProcMatrix> copyOf(const ProcMatrix &m);

    ~ProcMatrix();
    ProcMatrix(const ProcMatrix &) = delete;
    ProcMatrix &operator=(const ProcMatrix &) = delete;

    double at(int x, int y) const { return data[long(y) * width + x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Extrema over all values again from the sentinels: a value below
    // minValue replaces it, one above maxValue replaces it (NaN never does).
    void recomputeExtrema();

    double *data = nullptr;
    int width = 0;
    int height = 0;
    double minValue = minStart;
    double maxValue = maxStart;
    // The columns [innerX0, innerX1) and rows [innerY0, innerY1) whose
    // values the match score counts: the whole matrix, except for the edge
    // image of a detector image (and what is made from it), where the ring
    // of values that see the zero outside the image is left out. That ring
    // is the same in every image of a series and would hold the score to
    // the shift that lays the image frames over each other.
    int innerX0 = 0;
    int innerY0 = 0;
    int innerX1 = 0;
    int innerY1 = 0;

private:
    ProcMatrix() = default;
};

namespace ImageAlignment {

// Which pixels an edge image is made of: those of the image as stored, or
// as the image shows them, with its own alignment shift applied.
enum class Pixels { Stored, AsShown };

// Fills edges (its size) with the larger of the 3 x 3 Prewitt gradients
// |gx| and |gy| of the image, read through TiffData::pixelAt (with the
// image's own alignment shift undone for Pixels::Stored): 0 is read outside
// the image, the centre pixel is not read. Then recomputes the extrema, and
// sets the inner part to the values whose 3 x 3 box lies in the image.
void prewittEdges(const TiffData &image, ProcMatrix &edges, Pixels pixels = Pixels::Stored);

// out = 1 where in is strictly above threshold, else 0 (same size); then
// recomputes the extrema. out takes in's inner part.
void binarize(const ProcMatrix &in, double threshold, ProcMatrix &out);

// The sums of the match score of current image b laid over reference r at
// shift (sx, sy): every position (x, y) of b's inner part whose partner
// (x + sx, y + sy) lies in the width x height area and in r's inner part
// pairs b(x, y) with r(x + sx, y + sy).
struct MatchSums {
    double bb = 0; // sum of b^2
    double rr = 0; // sum of r^2
    double br = 0; // sum of b * r
    // br / sqrt(rr * bb) when rr * bb is above 0, else 0.
    double score() const;
};
MatchSums matchSums(const ProcMatrix &b, const ProcMatrix &r, int width, int height, int sx, int sy);

// The eight neighbours of a shift, in the order the shift search tries them.
constexpr int neighbourCount = 8;
extern const int neighbourDx[neighbourCount];
extern const int neighbourDy[neighbourCount];

// The scores at the eight neighbours of (sx, sy), in the order above, from
// one walk over b: score[k] equals matchSums(b, r, width, height, sx +
// neighbourDx[k], sy + neighbourDy[k]).score() exactly (each sum is gathered
// in the same order).
void neighbourScores(const ProcMatrix &b, const ProcMatrix &r, int width, int height, int sx, int sy,
                     double score[neighbourCount]);

// Steepest ascent over the eight neighbours from (sx, sy): while a neighbour
// scores strictly above best, move to the highest one (the earlier in the
// order on equal scores) and raise best to its score. Every step raises the
// score, so no shift is visited twice; the walk also stops after maxSteps
// steps.
struct ShiftSearch {
    int sx = 0;
    int sy = 0;
    double best = 0;            // the score at (sx, sy), or the start's best
    int steps = 0;              // steps taken
    bool stoppedAtLimit = false; // stopped by maxSteps, not at a local best
};
ShiftSearch searchShift(const ProcMatrix &b, const ProcMatrix &r, int width, int height, int sx, int sy,
                        double best, int maxSteps);

} // namespace ImageAlignment

#endif
