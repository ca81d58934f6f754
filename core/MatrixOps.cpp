/*
 * Allocates the row tables the solver uses and solves A z = b in three passes: luDecompose leaves
 * L (unit diagonal) and U in physical rows, the two substitutions walk logical rows through perm
 * with y and x in physical slots, and solve copies x into logical order.
 */
#include "MatrixOps.h"

#include <cmath>
#include <new>

namespace {
// new[] with a negative length must fail the standard way; the size is passed
// as size_t so the check is made here rather than by wrap-around.
std::size_t checkedSize(int n)
{
    if (n < 0)
        throw std::bad_array_new_length();
    return static_cast<std::size_t>(n);
}
} // namespace

double **MatrixOps::newMatrix(int n) const
{
    const std::size_t size = checkedSize(n);
    double **m = new double *[size];
    for (std::size_t i = 0; i < size; ++i)
        m[i] = new double[size];
    return m;
}

double *MatrixOps::newVector(int n) const
{
    return new double[checkedSize(n)];
}

int *MatrixOps::newIntVector(int n) const
{
    return new int[checkedSize(n)];
}

void MatrixOps::deleteMatrix(int n, double **m) const
{
    if (!m)
        return;
    for (int i = 0; i < n; ++i)
        delete[] m[i];
    delete[] m;
}

void MatrixOps::deleteVector(double *v) const
{
    delete[] v;
}

void MatrixOps::deleteIntVector(int *v) const
{
    delete[] v;
}

void MatrixOps::zeroMatrix(int n, double **m) const
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[i][j] = 0;
}

void MatrixOps::zeroVector(int n, double *v) const
{
    for (int i = 0; i < n; ++i)
        v[i] = 0;
}

void MatrixOps::luDecompose(int n, double *const *a, double **l, double **u, int *perm) const
{
    // An empty system leaves perm and the factors untouched.
    if (n <= 0)
        return;
    double **w = l;
    for (int i = 0; i < n; ++i) {
        perm[i] = i;
        for (int j = 0; j < n; ++j)
            w[i][j] = a[i][j];
    }
    for (int k = 0; k < n; ++k) {
        // Partial pivoting over the logical rows k..n-1; the first of equal
        // magnitudes wins.
        double best = -1e300;
        // Some row is always taken: a NaN column compares false everywhere and keeps row k.
        int pivot = k;
        for (int m = k; m < n; ++m) {
            const double mag = std::fabs(w[perm[m]][k]);
            if (mag > best) {
                best = mag;
                pivot = m;
            }
        }
        const int t = perm[k];
        perm[k] = perm[pivot];
        perm[pivot] = t;

        const double *prow = w[perm[k]];
        // The last column has no rows below it: the swap above was with itself and nothing is
        // eliminated.
        if (k == n - 1)
            break;
        const double d = prow[k] == 0.0 ? 1.0 : prow[k];
        for (int m = k + 1; m < n; ++m) {
            double *row = w[perm[m]];
            const double factor = row[k] / d;
            // The multiplier takes the place of the eliminated entry, so w's part below the
            // diagonal becomes L.
            row[k] = factor;
            for (int c = k + 1; c < n; ++c)
                row[c] -= prow[c] * factor;
        }
    }
    // Example n=2, a = [[1,2],[3,4]]: perm becomes [1,0], w[0][0] = 1/3, w[0][1] = 2/3, so u[1] =
    // [3,4], u[0] = [0,2/3], and w gets 1 on each logical diagonal and 0 above.
    for (int lr = 0; lr < n; ++lr) {
        const int r = perm[lr];
        for (int c = 0; c < n; ++c) {
            u[r][c] = c >= lr ? w[r][c] : 0.0;
            if (c == lr)
                w[r][c] = 1.0;
            else if (c > lr)
                w[r][c] = 0.0;
        }
    }
}

void MatrixOps::forwardSubstitute(int n, double *const *l, const double *b, double *y, const int *perm) const
{
    for (int i = 0; i < n; ++i)
        y[i] = b[i];
    for (int i = 0; i + 1 < n; ++i) {
        const int pi = perm[i];
        // l's logical diagonal is 1, so this division leaves y unchanged; the last logical row has
        // nothing below it to update.
        y[pi] = y[pi] / l[pi][i];
        for (int j = i + 1; j < n; ++j)
            y[perm[j]] -= y[pi] * l[perm[j]][i];
    }
}

void MatrixOps::backSubstitute(int n, double *const *u, const double *y, double *x, const int *perm) const
{
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i)
        x[i] = y[i];
    // Runs from the last logical row upward, so each unknown is final before it is subtracted from
    // the rows above.
    for (int r = n - 1; r >= 0; --r) {
        const int pr = perm[r];
        x[pr] = x[pr] / u[pr][r];
        for (int j = r - 1; j >= 0; --j)
            x[perm[j]] -= x[pr] * u[perm[j]][r];
    }
}

void MatrixOps::solve(int n, double *const *a, const double *b, double **l, double **u, double *y, double *x,
                      int *perm, double *z) const
{
    luDecompose(n, a, l, u, perm);
    forwardSubstitute(n, l, b, y, perm);
    backSubstitute(n, u, y, x, perm);
    for (int r = 0; r < n; ++r)
        z[r] = x[perm[r]];
}
