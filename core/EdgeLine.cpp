#include "EdgeLine.h"

#include "MatrixOps.h"

namespace {
// Solves the n x n normal equations a z = b (n <= 3) on the stack and
// returns the unknowns in their logical order.
template <int N>
void solveSmall(double (&a)[N][N], const double (&b)[N], double (&z)[N])
{
    double l[N][N], u[N][N], y[N], x[N];
    double *ar[N], *lr[N], *ur[N];
    int perm[N];
    for (int i = 0; i < N; ++i) {
        ar[i] = a[i];
        lr[i] = l[i];
        ur[i] = u[i];
    }
    MatrixOps().solve(N, ar, b, lr, ur, y, x, perm, z);
}
} // namespace

void EdgeLine::fit(const Spectrum &source, double e1, double e2, bool victoreenForm)
{
    victoreen = victoreenForm;
    if (victoreen)
        fitVictoreen(source, e1, e2);
    else
        fitLinear(source, e1, e2);
}

void EdgeLine::fitLinear(const Spectrum &source, double e1, double e2)
{
    const int count = source.count();
    if (count <= 2)
        return;
    const DataPoint *p = source.points.constData();
    const double shift = source.useOffset ? source.offset : 0.0;
    int n = 0;
    double sx = 0, sy = 0, sxy = 0, sxx = 0, firstY = 0;
    for (int i = 0; i < count; ++i) {
        const double x = p[i].x - shift;
        if (x >= e2)
            break;
        if (x < e1)
            continue;
        const double y = p[i].y;
        if (n == 0)
            firstY = y;
        ++n;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    if (n == 0) {
        c0 = 0;
        slope = 0;
    } else if (n == 1) {
        c0 = firstY;
        slope = 0;
    } else {
        double a[2][2] = {{sxx, sx}, {sx, double(n)}};
        const double b[2] = {sxy, sy};
        double z[2];
        solveSmall(a, b, z);
        slope = z[0];
        c0 = z[1];
    }
    evaluate(source);
}

// The model c0 + c3*lambda^3 + c4*lambda^4 is fitted in a basis of the same
// three functions that stays well conditioned over a narrow window, where
// 1, lambda^3 and lambda^4 are nearly collinear (normal equations in them
// have condition numbers near 1e13 on a 100 eV window at 6.5 keV). With E0
// the energy of the first window point, lambda0 = hc/E0 and
// t = lambda/lambda0 - 1 = (E0 - E)/E:
//   (lambda/lambda0)^3 = 1 + g1,  g1 = 3t + 3t^2 + t^3
//   (lambda/lambda0)^4 = 1 + 4/3 g1 + g2,  g2 = 2t^2 + 8/3 t^3 + t^4
// g1 and g2 are computed from t without cancellation; the fit in 1, g1, g2
// is converted back to c0, c3 and c4 exactly.
void EdgeLine::fitVictoreen(const Spectrum &source, double e1, double e2)
{
    const int count = source.count();
    if (count <= 3)
        return;
    const DataPoint *p = source.points.constData();
    const double shift = source.useOffset ? source.offset : 0.0;
    // The first window point; an empty window leaves first at count.
    int first = 0;
    while (first < count && p[first].x - shift < e1 && p[first].x - shift < e2)
        ++first;
    const double eFirst = first < count ? p[first].x - shift : 0.0;
    double n = 0, s1 = 0, s2 = 0, s11 = 0, s12 = 0, s22 = 0, sy = 0, s1y = 0, s2y = 0;
    for (int i = first; i < count; ++i) {
        const double x = p[i].x - shift;
        if (x >= e2)
            break;
        if (x < e1)
            continue;
        const double y = p[i].y;
        const double t = (eFirst - x) / x;
        const double g1 = t * (3 + t * (3 + t));
        const double g2 = t * t * (2 + t * (8.0 / 3 + t));
        n += 1;
        s1 += g1;
        s2 += g2;
        s11 += g1 * g1;
        s12 += g1 * g2;
        s22 += g2 * g2;
        sy += y;
        s1y += g1 * y;
        s2y += g2 * y;
    }
    double a[3][3] = {{n, s1, s2}, {s1, s11, s12}, {s2, s12, s22}};
    const double b[3] = {sy, s1y, s2y};
    double w[3];
    solveSmall(a, b, w);
    // w0 + w1*g1 + w2*g2 = (w0 - w1 + w2/3) + (w1 - 4/3 w2) s^3 + w2 s^4,
    // s = lambda/lambda0. An empty window makes the system singular and the
    // unknowns non-finite.
    const double lambda0 = HcEvAngstrom / eFirst;
    const double l3 = lambda0 * lambda0 * lambda0;
    c0 = w[0] - w[1] + w[2] / 3;
    c3 = (w[1] - 4.0 / 3 * w[2]) / l3;
    c4 = w[2] / (l3 * lambda0);
    evaluate(source);
}

void EdgeLine::evaluate(const Spectrum &source)
{
    const DataPoint *p = source.points.constData();
    const double shift = source.useOffset ? source.offset : 0.0;
    fill(source.count(), [&](int i) {
        const double x = p[i].x - shift;
        return DataPoint{x, valueAt(x)};
    });
}

bool EdgeLine::sameAs(const EdgeLine &o) const
{
    return Spectrum::sameAs(o) && victoreen == o.victoreen && c0 == o.c0 && c3 == o.c3 && c4 == o.c4 &&
           slope == o.slope;
}
