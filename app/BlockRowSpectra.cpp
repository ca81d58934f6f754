#include "BlockRowSpectra.h"

#include <algorithm>

#include "BodyUtil.h"
#include "Spectrum.h"
#include "TextUtil.h"
#include "TiffData.h"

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
        for (int k : {p.a, p.b}) {
            if (k >= 0 && i0Slot[size_t(k)] < 0)
                i0Slot[size_t(k)] = i0Used++;
        }
        p.ea = p.a >= 0 && i0[p.a] ? i0[p.a]->energy : 0.0;
        p.eb = p.b >= 0 && i0[p.b] ? i0[p.b]->energy : 0.0;
        points.push_back(p);
    }
}

void BlockRowSpectra::setRow(int y, int dx, int dy, int w, int firstX, int stepX, int blocks)
{
    width = w;
    const size_t n = points.size();
    i1Sums.resize(n * size_t(w));
    i0Sums.resize(size_t(i0Used) * size_t(w));
    for (size_t p = 0; p < n; ++p)
        i1[points[p].i1]->boxSumsAlongLine(true, y, dx, dy, w, i1Sums.data() + p * size_t(w));
    for (int k = 0; k < i0.size(); ++k) {
        const int slot = i0Slot[size_t(k)];
        if (slot < 0)
            continue;
        double *out = i0Sums.data() + size_t(slot) * size_t(w);
        if (i0[k])
            i0[k]->boxSumsAlongLine(true, y, dx, dy, w, out);
        else
            std::fill(out, out + w, 0.0);
    }

    values.resize(n * size_t(blocks));
    for (int k = 0; k < blocks; ++k) {
        const size_t x = size_t(firstX + k * stepX);
        double *v = values.data() + size_t(k) * n;
        for (size_t p = 0; p < n; ++p) {
            const Point &q = points[p];
            const double s1 = i1Sums[p * size_t(w) + x];
            double s0 = 1.0; // no I0 images
            if (q.a >= 0) {
                const double sa = i0Sums[size_t(i0Slot[size_t(q.a)]) * size_t(w) + x];
                if (q.a == q.b) {
                    s0 = sa;
                } else {
                    const double sb = i0Sums[size_t(i0Slot[size_t(q.b)]) * size_t(w) + x];
                    s0 = linearInterpolate(q.energy, q.ea, sa, q.eb, sb);
                }
            }
            v[p] = absorbanceOf(s1, s0, fluo);
        }
    }
}

void BlockRowSpectra::spectrumOf(int k, Spectrum &s) const
{
    const size_t n = points.size();
    const double *v = values.data() + size_t(k) * n;
    const Point *p = points.data();
    s.fill(int(n), [&](int i) { return DataPoint{p[i].energy, v[i]}; });
}
