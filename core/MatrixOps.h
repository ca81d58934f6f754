// Small dense square systems of the least-squares fits.
//
// A matrix of size n is a table of n row pointers, each row an array of n
// doubles. LU decomposition uses partial pivoting without moving rows: the
// row order is kept in a permutation vector, both factors are stored
// row-permuted, and after solving A z = b the r-th unknown z_r is found at
// x[perm[r]].
//
// The solver works on any row tables, so callers that want no heap
// allocation may pass arrays of their own instead of newMatrix/newVector.
#ifndef KORVELIN_MATRIXOPS_H
#define KORVELIN_MATRIXOPS_H

class MatrixOps
{
public:
    // Allocation; the contents are not initialised. A negative size throws
    // std::bad_array_new_length like any array allocation with a bad length.
    double **newMatrix(int n) const;
    double *newVector(int n) const;
    int *newIntVector(int n) const;
    // Frees every row that is not null, then the row table (null allowed).
    void deleteMatrix(int n, double **m) const;
    void deleteVector(double *v) const;
    void deleteIntVector(int *v) const;

    void zeroMatrix(int n, double **m) const;
    void zeroVector(int n, double *v) const;

    // Factors A into L and U with the row permutation perm. A is not
    // changed; L serves as the working copy. A zero pivot does not stop the
    // elimination: its column keeps the raw entries and the substitution
    // later divides by the zero diagonal (non-finite unknowns).
    void luDecompose(int n, double *const *a, double **l, double **u, int *perm) const;
    // Solves L y = P b.
    void forwardSubstitute(int n, double *const *l, const double *b, double *y, const int *perm) const;
    // Solves U x = y; unknown r is x[perm[r]].
    void backSubstitute(int n, double *const *u, const double *y, double *x, const int *perm) const;
    // Solves A z = b by the three steps above, with l, u, y, x and perm as
    // work space; z receives the unknowns in their logical order.
    void solve(int n, double *const *a, const double *b, double **l, double **u, double *y, double *x, int *perm,
               double *z) const;
};

#endif
