// The list of target elements turned into element rows (symbols, edge names,
// duplicates, unknown items), their order by atomic number, and the cosine
// correlation of element ratios against standard ratios.
#include <QtTest>

#include "CosineSum.h"
#include "ElemList.h"
#include "ElementTables.h"

#include <cmath>
#include <limits>

class TestElemList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void edgeEnergies_data();
    void edgeEnergies();
    void sortByAtomicNumber_data();
    void sortByAtomicNumber();
    void cosine_data();
    void cosine();
};

// Loads the resource table once; `edgeEnergy` on parsed rows reads it.
void TestElemList::initTestCase()
{
    loadVictoreenTable();
    QVERIFY(victoreenCount > 90);
}

void TestElemList::parse_data()
{
    QTest::addColumn<QString>("list");
    // Row name, Z and edge code per row: "Fe-K 26 0".
    QTest::addColumn<QStringList>("rows");
    // Items are split at commas, blanks, tabs and newlines, and empty items are dropped.
    QTest::newRow("Cu, Fe") << "Cu, Fe" << QStringList{"Cu-K 29 0", "Fe-K 26 0"};
    QTest::newRow("commas only") << "Cu,Fe,,Mn" << QStringList{"Cu-K 29 0", "Fe-K 26 0", "Mn-K 25 0"};
    QTest::newRow("blanks and tabs") << "  Cu \t  Fe\n" << QStringList{"Cu-K 29 0", "Fe-K 26 0"};
    QTest::newRow("Fe-LIII") << "Fe-LIII" << QStringList{"Fe-LIII 26 3"};
    // The edge text is kept as typed in the row name while its code is still 3.
    QTest::newRow("Fe-l3 keeps its spelling") << "Fe-l3" << QStringList{"Fe-l3 26 3"};
    QTest::newRow("L1 and LII") << "Pb-L1 Pb-LII" << QStringList{"Pb-L1 82 1", "Pb-LII 82 2"};
    QTest::newRow("explicit K") << "Zn-K" << QStringList{"Zn-K 30 0"};
    // Edge names `edgeCode` does not know fall back to code 0, the K edge.
    QTest::newRow("unknown edge reads K") << "Fe-M5" << QStringList{"Fe-M5 26 0"};
    QTest::newRow("empty edge name") << "Fe-" << QStringList{"Fe- 26 0"};
    QTest::newRow("second dash stays in the edge name") << "Fe-K-x" << QStringList{"Fe-K-x 26 0"};
    // Unknown or wrongly cased symbols are dropped silently, as are items with nothing before the
    // dash.
    QTest::newRow("Xx Fe") << "Xx Fe" << QStringList{"Fe-K 26 0"};
    QTest::newRow("symbols are case-sensitive") << "fe FE Fe" << QStringList{"Fe-K 26 0"};
    QTest::newRow("-K") << "-K" << QStringList{};
    QTest::newRow("-Fe-K") << "-Fe-K" << QStringList{};
    // Repeated items each give their own row.
    QTest::newRow("duplicates kept") << "Fe Fe-K Fe" << QStringList{"Fe-K 26 0", "Fe-K 26 0", "Fe-K 26 0"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blanks only") << " , ,  " << QStringList{};
    QTest::newRow("H and the last element") << "H D" << QStringList{"H-K 1 0", "D-K 110 0"};
}

void TestElemList::parse()
{
    QFETCH(QString, list);
    QFETCH(QStringList, rows);
    QStringList got;
    for (const ElemListItem &e : parseElemList(list))
        got << QStringLiteral("%1 %2 %3").arg(e.rowName()).arg(e.atomicNumber).arg(e.edge);
    QCOMPARE(got, rows);
}

void TestElemList::edgeEnergies_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("eng");
    // The texts a row shows in its Eng field.
    QTest::newRow("Fe-K") << "Fe" << "7113.26";
    QTest::newRow("Cu-K") << "Cu" << "8984.36"; // as the table holds it
    QTest::newRow("Mn-K") << "Mn" << "6539";
    QTest::newRow("Fe-LIII") << "Fe-LIII" << "708.1";
    // Beyond the table's elements.
    QTest::newRow("Np") << "Np" << "0";
    QTest::newRow("D") << "D" << "0";
}

void TestElemList::edgeEnergies()
{
    QFETCH(QString, item);
    QFETCH(QString, eng);
    const QVector<ElemListItem> rows = parseElemList(item);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(QString::number(rows.first().edgeEnergy(), 'g', 6), eng);
}

void TestElemList::sortByAtomicNumber_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("sorted");
    QTest::newRow("Cu, Fe") << "Cu, Fe" << "Fe-K Cu-K";
    QTest::newRow("already in order") << "Mn Fe Cu" << "Mn-K Fe-K Cu-K";
    QTest::newRow("reversed") << "Zn Cu Ni Co Fe" << "Fe-K Co-K Ni-K Cu-K Zn-K";
    QTest::newRow("one") << "Fe" << "Fe-K";
    QTest::newRow("none") << "" << "";
    // Selection by swapping: equal elements may change their order.
    QTest::newRow("equal Z swapped") << "Fe-K Fe-LIII Mn" << "Mn-K Fe-LIII Fe-K";
    // On a tie, the first minimum wins: Fe-K swaps with Cu, then Fe-L3 swaps with Cu, giving Fe-K
    // Fe-L3 Cu-K.
    QTest::newRow("first of equal minima") << "Cu Fe-K Fe-L3" << "Fe-K Fe-L3 Cu-K";
}

void TestElemList::sortByAtomicNumber()
{
    QFETCH(QString, list);
    QFETCH(QString, sorted);
    QVector<ElemListItem> rows = parseElemList(list);
    selectionSortBy(rows, [](const ElemListItem &e) { return e.atomicNumber; });
    QStringList names;
    for (const ElemListItem &e : rows)
        names << e.rowName();
    QCOMPARE(names.join(' '), sorted);
}

void TestElemList::cosine_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<QVector<double>>("a");
    QTest::addColumn<QVector<double>>("b");
    QTest::addColumn<bool>("defined");
    QTest::addColumn<double>("value");
    // The value is the dot product over the product of both norms, e.g. {1,0} and {1,1} give 1 /
    // (1 * sqrt 2) = sqrt(0.5).
    QTest::newRow("proportional") << QVector<double>{1, 2} << QVector<double>{2, 4} << true << 1.0;
    QTest::newRow("opposite") << QVector<double>{1, 2} << QVector<double>{-1, -2} << true << -1.0;
    QTest::newRow("orthogonal") << QVector<double>{1, 0} << QVector<double>{0, 3} << true << 0.0;
    QTest::newRow("45 degrees") << QVector<double>{1, 0} << QVector<double>{1, 1} << true << std::sqrt(0.5);
    // No pairs, an all-zero side or a NaN leave the sum undefined, so no value is compared.
    QTest::newRow("no pairs") << QVector<double>{} << QVector<double>{} << false << 0.0;
    QTest::newRow("all ratios 0") << QVector<double>{0, 0} << QVector<double>{1, 2} << false << 0.0;
    QTest::newRow("all standards 0") << QVector<double>{1, 2} << QVector<double>{0, 0} << false << 0.0;
    QTest::newRow("a NaN ratio") << QVector<double>{nan, 1} << QVector<double>{1, 1} << false << 0.0;
}

void TestElemList::cosine()
{
    QFETCH(QVector<double>, a);
    QFETCH(QVector<double>, b);
    QFETCH(bool, defined);
    QFETCH(double, value);
    CosineSum c;
    for (int i = 0; i < a.size(); ++i)
        c.add(a.at(i), b.at(i));
    QCOMPARE(c.defined(), defined);
    if (defined)
        QCOMPARE(c.value() + 2.0, value + 2.0); // fuzzy also around 0
}

QTEST_APPLESS_MAIN(TestElemList)
#include "tst_elemlist.moc"
