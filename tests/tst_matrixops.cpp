/*
 * Checks the LU solver of MatrixOps against known answers. Each solve goes through Solve, which
 * copies a QVector matrix and right-hand side into arrays made by MatrixOps and runs luDecompose,
 * forwardSubstitute and backSubstitute in that order, all three sharing one permutation array. It
 * then copies the permutation, solution and both factors back for comparison. The solution comes
 * back in pivot order, so the unknown for row r is x[perm[r]]. Other cases cover singular
 * matrices, size zero, and allocation and freeing.
 */
#include <QtTest>
#include <QRandomGenerator>
#include <cmath>
#include <new>

#include "MatrixOps.h"

using Matrix = QVector<QVector<double>>;
using Vector = QVector<double>;
using IntVector = QVector<int>;
Q_DECLARE_METATYPE(Matrix)

// Runs the three steps of a solve on heap matrices made through MatrixOps.
struct Solve
{
    IntVector perm;
    Vector x;
    Matrix l, u;

    // Every array is sized n by n or n from a's size, so b must have at least a.size() entries and
    // each row of a at least that many columns.
    Solve(const Matrix &a, const Vector &b)
    {
        const int n = a.size();
        MatrixOps ops;
        double **am = ops.newMatrix(n);
        double **lm = ops.newMatrix(n);
        double **um = ops.newMatrix(n);
        double *bv = ops.newVector(n);
        double *yv = ops.newVector(n);
        double *xv = ops.newVector(n);
        int *pv = ops.newIntVector(n);
        for (int i = 0; i < n; ++i) {
            bv[i] = b[i];
            for (int j = 0; j < n; ++j)
                am[i][j] = a[i][j];
        }
        // The steps must run in this order: forwardSubstitute reads the L and permutation that
        // luDecompose filled, and backSubstitute reads the y that forwardSubstitute wrote.
        ops.luDecompose(n, am, lm, um, pv);
        ops.forwardSubstitute(n, lm, bv, yv, pv);
        ops.backSubstitute(n, um, yv, xv, pv);
        for (int i = 0; i < n; ++i) {
            perm << pv[i];
            x << xv[i];
            // Each row is copied from its raw pointer range [lm[i], lm[i] + n), so the factors
            // outlive the arrays freed below.
            l << Vector(lm[i], lm[i] + n);
            u << Vector(um[i], um[i] + n);
            // A is read only.
            for (int j = 0; j < n; ++j)
                if (am[i][j] != a[i][j])
                    qFatal("luDecompose changed A");
        }
        // All seven arrays are freed through the matching MatrixOps calls once their values are
        // copied out.
        ops.deleteMatrix(n, am);
        ops.deleteMatrix(n, lm);
        ops.deleteMatrix(n, um);
        ops.deleteVector(bv);
        ops.deleteVector(yv);
        ops.deleteVector(xv);
        ops.deleteIntVector(pv);
    }
    // Maps an equation row to its unknown: for the "pivot swaps rows" case, unknown(0) =
    // x[perm[0]] = x[1] = 2.5.
    double unknown(int r) const { return x[perm[r]]; }
};

class TstMatrixOps : public QObject
{
    Q_OBJECT
private slots:
    void smallSystems_data();
    void smallSystems();
    void factorsReproduceA();
    void randomSystems();
    void singularGivesNonFinite();
    void zeroSizeDoesNothing();
    void allocation();
};

void TstMatrixOps::smallSystems_data()
{
    QTest::addColumn<Matrix>("a");
    QTest::addColumn<Vector>("b");
    QTest::addColumn<IntVector>("perm");
    QTest::addColumn<Vector>("x");
    // Unknowns come back in permuted positions: z0 = x[1] = 2.5, z1 = x[0] = 1.
    QTest::newRow("pivot swaps rows") << Matrix{{0, 1}, {2, 3}} << Vector{1, 8}
                                      << IntVector{1, 0} << Vector{1, 2.5};
    QTest::newRow("1x1") << Matrix{{4}} << Vector{2} << IntVector{0} << Vector{0.5};
    // Equal magnitudes: the first row stays the pivot. z = (1, 1).
    QTest::newRow("equal pivots keep the first") << Matrix{{1, 2}, {-1, 3}} << Vector{3, 2}
                                                 << IntVector{0, 1} << Vector{1, 1};
    // Pivot in the last row of the first column, then in the second column.
    QTest::newRow("3x3 two swaps") << Matrix{{1, 2, 3}, {2, 1, 1}, {4, 1, 2}} << Vector{14, 7, 12}
                                   << IntVector{2, 0, 1} << Vector{2, 3, 1};
}

void TstMatrixOps::smallSystems()
{
    QFETCH(Matrix, a);
    QFETCH(Vector, b);
    QFETCH(IntVector, perm);
    QFETCH(Vector, x);
    const Solve s(a, b);
    QCOMPARE(s.perm, perm);
    for (int i = 0; i < x.size(); ++i)
        QVERIFY2(std::fabs(s.x[i] - x[i]) < 1e-12, qPrintable(QString::number(s.x[i])));
}

// L (unit lower) times U, both read through the permutation, gives the
// permuted A.
void TstMatrixOps::factorsReproduceA()
{
    const Matrix a{{2, -1, 0, 3}, {4, 1, -2, 0}, {-6, 2, 1, 1}, {1, 1, 1, 1}};
    const Solve s(a, Vector(4, 1.0));
    for (int li = 0; li < 4; ++li) {
        // Logical row li of both factors is stored in original row perm[li], so the unit diagonal
        // of L sits at l[perm[li]][li].
        const int r = s.perm[li];
        QCOMPARE(s.l[r][li], 1.0);
        for (int c = 0; c < 4; ++c) {
            if (c > li)
                QCOMPARE(s.l[r][c], 0.0);
            if (c < li)
                QCOMPARE(s.u[r][c], 0.0);
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += s.l[r][k] * s.u[s.perm[k]][c];
            QVERIFY(std::fabs(sum - a[r][c]) < 1e-12);
        }
    }
}

void TstMatrixOps::randomSystems()
{
    // A fixed seed gives the same matrices on each run, so any failure can be repeated.
    QRandomGenerator rng(12345);
    for (int n = 1; n <= 12; ++n) {
        Matrix a(n, Vector(n));
        Vector z(n), b(n, 0.0);
        for (int i = 0; i < n; ++i) {
            z[i] = rng.generateDouble() * 10 - 5;
            for (int j = 0; j < n; ++j)
                a[i][j] = rng.generateDouble() * 2 - 1;
        }
        // Building b as A times a known z gives the exact answer that each solved unknown is
        // checked against.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                b[i] += a[i][j] * z[j];
        const Solve s(a, b);
        for (int r = 0; r < n; ++r)
            QVERIFY2(std::fabs(s.unknown(r) - z[r]) < 1e-9,
                     qPrintable(QString("n %1 r %2: %3 vs %4").arg(n).arg(r).arg(s.unknown(r)).arg(z[r])));
    }
}

void TstMatrixOps::singularGivesNonFinite()
{
    // Both pivot candidates are 0, equal in magnitude, so the first row is kept and the
    // permutation stays the identity, as in "equal pivots keep the first".
    const Solve zero(Matrix{{0, 0}, {0, 0}}, Vector{1, 1});
    QCOMPARE(zero.perm, (IntVector{0, 1}));
    QVERIFY(!std::isfinite(zero.x[0]) || !std::isfinite(zero.x[1]));
    // The second row is twice the first, so the matrix is singular even though no column is
    // entirely zero.
    const Solve rankOne(Matrix{{1, 2, 3}, {2, 4, 6}, {1, 1, 1}}, Vector{1, 2, 3});
    bool anyNonFinite = false;
    for (double v : rankOne.x)
        anyNonFinite = anyNonFinite || !std::isfinite(v);
    QVERIFY(anyNonFinite);
}

void TstMatrixOps::zeroSizeDoesNothing()
{
    MatrixOps ops;
    // Size zero must not write through any pointer, so the values 7, 9 and 3 act as markers that
    // would change on any stray write.
    double y = 7, x = 9;
    int perm = 3;
    double b = 1;
    double *row = &y;
    ops.luDecompose(0, &row, &row, &row, &perm);
    ops.forwardSubstitute(0, &row, &b, &y, &perm);
    ops.backSubstitute(0, &row, &y, &x, &perm);
    QCOMPARE(perm, 3);
    QCOMPARE(y, 7.0);
    QCOMPARE(x, 9.0);
}

void TstMatrixOps::allocation()
{
    MatrixOps ops;
    double **m = ops.newMatrix(3);
    ops.zeroMatrix(3, m);
    double *v = ops.newVector(3);
    ops.zeroVector(3, v);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(v[i], 0.0);
        for (int j = 0; j < 3; ++j)
            QCOMPARE(m[i][j], 0.0);
    }
    // Rows already freed by the caller (null) are skipped.
    delete[] m[1];
    m[1] = nullptr;
    ops.deleteMatrix(3, m);
    ops.deleteVector(v);
    ops.deleteVector(nullptr);
    ops.deleteIntVector(nullptr);
    ops.deleteMatrix(0, nullptr);
    // The negative size reaches array new, which throws std::bad_array_new_length instead of
    // returning a buffer.
    QVERIFY_EXCEPTION_THROWN(ops.newVector(-1), std::bad_array_new_length);
    QVERIFY_EXCEPTION_THROWN(ops.newMatrix(-2), std::bad_array_new_length);
    QVERIFY_EXCEPTION_THROWN(ops.newIntVector(-3), std::bad_array_new_length);
}

QTEST_GUILESS_MAIN(TstMatrixOps)
#include "tst_matrixops.moc"
