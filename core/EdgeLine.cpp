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

void EdgeLine::fitVictoreen(const Spectrum &source, double e1, double e2)
{
    const int count = source.count();
    if (count <= 3)
        return;
    const DataPoint *p = source.points.constData();
    const double shift = source.useOffset ? source.offset : 0.0;
    double n = 0, s3 = 0, s4 = 0, s6 = 0, s7 = 0, s8 = 0, sy = 0, s3y = 0, s4y = 0;
    for (int i = 0; i < count; ++i) {
        const double x = p[i].x - shift;
        if (x >= e2)
            break;
        if (x < e1)
            continue;
        const double y = p[i].y;
        const double l = HcEvAngstrom / x;
        const double l3 = l * l * l;
        const double l4 = l3 * l;
        n += 1;
        s3 += l3;
        s4 += l4;
        s6 += l3 * l3;
        s7 += l3 * l4;
        s8 += l4 * l4;
        sy += y;
        s3y += l3 * y;
        s4y += l4 * y;
    }
    double a[3][3] = {{n, s3, s4}, {s3, s6, s7}, {s4, s7, s8}};
    const double b[3] = {sy, s3y, s4y};
    double z[3];
    solveSmall(a, b, z);
    c0 = z[0];
    c3 = z[1];
    c4 = z[2];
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
