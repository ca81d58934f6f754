/*
 * Builds the absorption spectra of one row of blocks of the I1 and I0 image series at a time. The
 * constructor finds each I1 image's I0 interpolation partners once and gives each I0 image that
 * takes part a storage slot. A row is built either at once (setRow) or step by step (beginRow,
 * then buildStep until it returns true) into the buffers of `next`. Those buffers are swapped into
 * i1Sums, i0Sums and values only when the row is complete, so spectrumOf keeps reading the row
 * before until then. setRawRow fills only i1Sums and drops any row begun; a failed allocation at a
 * row's start is caught and returned as false.
 */
#include "BlockRowSpectra.h"

#include <algorithm>
#include <new>

#include "BodyUtil.h"
#include "Spectrum.h"
#include "TextUtil.h"
#include "TiffData.h"
#include "VectorState.h"

// A null I1 image gets no point, so a point's place in `points` need not equal its I1 index, which
// is why `i1` is stored in each point.
BlockRowSpectra::BlockRowSpectra(const QVector<TiffData *> &i1Images, const QVector<TiffData *> &i0Images,
                                 bool fluorescence)
    : i1(i1Images), i0(i0Images), fluo(fluorescence)
{
    i0Slot.assign(size_t(i0.size()), -1);
    for (int i = 0; i < i1.size(); ++i) {
        if (!i1[i])
            continue;
        Point p;
        p.energy = i1[i]->energy;
        p.i1 = i;
        interpolationPair(i0, p.energy, p.a, p.b);
        // Slots are numbered in order of first use, so i0Sums holds rows only for the I0 images
        // some point interpolates. For example, partners (2,3) and then (3,4) give images 2, 3 and
        // 4 the slots 0, 1 and 2.
        for (int k : {p.a, p.b}) {
            if (k >= 0 && i0Slot[size_t(k)] < 0)
                i0Slot[size_t(k)] = i0Used++;
        }
        p.ea = p.a >= 0 && i0[p.a] ? i0[p.a]->energy : 0.0;
        p.eb = p.b >= 0 && i0[p.b] ? i0[p.b]->energy : 0.0;
        points.push_back(p);
    }
}

void BlockRowSpectra::centreSums(const TiffData *img, int y, int dx, int dy, int w, int firstX, int stepX,
                                 int blocks, double *out)
{
    // A missing image sums to zero in every block.
    if (!img) {
        std::fill(out, out + blocks, 0.0);
        return;
    }
    if (dx == 0 && dy == 0) {
        // One-pixel boxes: the pixel is the box sum.
        for (int k = 0; k < blocks; ++k)
            out[k] = img->pixelAt(firstX + k * stepX, y);
        return;
    }
    // Running sums along the whole row (line sized by the row's start), read
    // at the centres.
    img->boxSumsAlongLine(true, y, dx, dy, w, line.data());
    // line is indexed by column, so every centre must lie inside the width the line was sized to.
    for (int k = 0; k < blocks; ++k)
        out[k] = line[size_t(firstX) + size_t(k) * size_t(stepX)];
}

void BlockRowSpectra::sizeLine(int dx, int dy, int w)
{
    if (dx != 0 || dy != 0)
        line.resize(size_t(w));
}

QString BlockRowSpectra::rowMemoryError(int blocks) const
{
    return QStringLiteral("Not enough memory for the spectra of a row of %1 blocks of %2 images")
        .arg(blocks)
        .arg(points.size());
}

bool BlockRowSpectra::setRawRow(int y, int dx, int dy, int w, int firstX, int stepX, int blocks)
{
    next.active = false;
    const size_t n = points.size();
    const size_t nb = size_t(blocks);
    try {
        sizeLine(dx, dy, w);
        i1Sums.resize(n * nb);
    } catch (const std::bad_alloc &) {
        // Nothing to read: the sums of another row are not this row's.
        rowBlocks = 0;
        // Swapping with an empty vector gives the storage back, which resize(0) would not do.
        Values().swap(i1Sums);
        return false;
    }
    rowBlocks = blocks;
    for (size_t p = 0; p < n; ++p)
        centreSums(i1[points[p].i1], y, dx, dy, w, firstX, stepX, blocks, i1Sums.data() + p * nb);
    return true;
}

void BlockRowSpectra::rawSumsOf(int k, double *out) const
{
    const size_t nb = size_t(rowBlocks);
    // i1Sums is image-major, so the sums of block k lie nb apart, starting at index k.
    const double *s = i1Sums.data() + size_t(k);
    for (size_t p = 0, n = points.size(); p < n; ++p)
        out[p] = s[p * nb];
}

bool BlockRowSpectra::setRow(int y, int dx, int dy, int w, int firstX, int stepX, int blocks)
{
    if (!beginRow(y, dx, dy, w, firstX, stepX, blocks))
        return false;
    // buildStep returns true only once the row is complete.
    while (!buildStep()) {
    }
    return true;
}

bool BlockRowSpectra::beginRow(int y, int dx, int dy, int w, int firstX, int stepX, int blocks)
{
    next.active = false;
    const size_t nb = size_t(blocks);
    try {
        sizeLine(dx, dy, w);
        next.i1Sums.resize(points.size() * nb);
        next.i0Sums.resize(size_t(i0Used) * nb);
        next.values.resize(points.size() * nb);
    } catch (const std::bad_alloc &) {
        // The row before stays the one read; the storage of the row that
        // could not be had is given back.
        Values().swap(next.i1Sums);
        Values().swap(next.i0Sums);
        Values().swap(next.values);
        return false;
    }
    next.active = true;
    next.y = y;
    next.dx = dx;
    next.dy = dy;
    next.w = w;
    next.firstX = firstX;
    next.stepX = stepX;
    next.blocks = blocks;
    next.step = 0;
    return true;
}

bool BlockRowSpectra::buildStep()
{
    if (!next.active)
        return true;
    const size_t n = points.size();
    const size_t n0 = size_t(i0.size());
    const size_t nb = size_t(next.blocks);
    // About this many absorbances in one step.
    const size_t perStep = 1024;
    // A chunk holds about 1024 absorbances. With 300 blocks, pointsPerStep is 3, so 100 points
    // take 34 chunk steps after the 100 I1 steps and the n0 I0 steps. With more than 1024 blocks,
    // a chunk is a single point.
    const size_t pointsPerStep = std::max<size_t>(1, perStep / std::max<size_t>(1, nb));
    const size_t chunks = (n + pointsPerStep - 1) / pointsPerStep;
    const size_t steps = n + n0 + chunks;
    if (next.step < steps) {
        const size_t s = next.step++;
        if (s < n) {
            centreSums(i1[points[s].i1], next.y, next.dx, next.dy, next.w, next.firstX, next.stepX, next.blocks,
                       next.i1Sums.data() + s * nb);
        } else if (s < n + n0) {
            // Every I0 image has a step, but only an image with a slot is summed; the other steps
            // do nothing.
            const int slot = i0Slot[s - n];
            if (slot >= 0)
                centreSums(i0[int(s - n)], next.y, next.dx, next.dy, next.w, next.firstX, next.stepX,
                           next.blocks, next.i0Sums.data() + size_t(slot) * nb);
        } else {
            const size_t p0 = (s - n - n0) * pointsPerStep;
            absorbances(p0, std::min(n, p0 + pointsPerStep));
        }
        if (next.step < steps)
            return false;
    }
    // Complete: the row begun is the row read from now on.
    next.active = false;
    rowBlocks = next.blocks;
    // Swapping hands the finished row's old buffers to next. The following beginRow resizes them,
    // so their storage can be reused from row to row.
    i1Sums.swap(next.i1Sums);
    i0Sums.swap(next.i0Sums);
    values.swap(next.values);
    return true;
}

void BlockRowSpectra::absorbances(size_t p0, size_t p1)
{
    // Image by image along the row (the sums are read in order), each value
    // written into its block's spectrum; a log per value, so with the upper
    // vector halves cleared first.
    clearUpperVectorState();
    const size_t n = points.size();
    const size_t nb = size_t(next.blocks);
    double *const out = next.values.data();
    for (size_t p = p0; p < p1; ++p) {
        const Point &q = points[p];
        const double *s1 = next.i1Sums.data() + p * nb;
        const double *sa = q.a >= 0 ? next.i0Sums.data() + size_t(i0Slot[size_t(q.a)]) * nb : nullptr;
        const double *sb = q.b >= 0 ? next.i0Sums.data() + size_t(i0Slot[size_t(q.b)]) * nb : nullptr;
        for (size_t k = 0; k < nb; ++k) {
            double s0 = 1.0; // no I0 images
            if (sa)
                s0 = q.a == q.b ? sa[k] : linearInterpolate(q.energy, q.ea, sa[k], q.eb, sb[k]);
            // The output is block-major: the spectrum of block k is n consecutive values, which is
            // where spectrumOf reads them from.
            out[k * n + p] = absorbanceOf(s1[k], s0, fluo);
        }
    }
}

void BlockRowSpectra::spectrumOf(int k, Spectrum &s) const
{
    const size_t n = points.size();
    // Block k's values start at k * n and pair index for index with points, giving the energies in
    // I1 order.
    const double *v = values.data() + size_t(k) * n;
    const Point *p = points.data();
    s.fill(int(n), [&](int i) { return DataPoint{p[i].energy, v[i]}; });
}
