/*
 * Tests element lookup by symbol, edge-name codes, the fixed element rows, and the Victoreen edge
 * table read from the built-in resource or from a file. `loadVictoreenTable` and
 * `loadVictoreenTableFrom` fill the shared globals `victoreenTable` and `victoreenCount`, and
 * `edgeEnergy` reads them. Test functions that load a fixture therefore reload the resource
 * afterwards, and those that need the resource table load it themselves. A message handler
 * collects log output to prove that loading the resource prints nothing.
 */
#include <QtTest>
#include <QTemporaryDir>

#include "ElementTables.h"

// Filled by `collect` only while it is installed as the message handler; cleared before use.
static QStringList g_messages;
static void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages << msg;
}

class TstElementTables : public QObject
{
    Q_OBJECT
private slots:
    void elementZ_data();
    void elementZ();
    void edgeCode_data();
    void edgeCode();
    void elementRows();
    void resourceTable();
    void resourceEdgesAreOrdered();
    void resourceSymbolsMatchElements();
    void edgeEnergy_data();
    void edgeEnergy();
    void shortAndOddLines();
    void capacityAndMissingFile();
};

// Lookup is exact: lower case, trailing blanks, empty and unknown symbols give -1, while the blank
// symbol of row 0 is found as Z 0.
void TstElementTables::elementZ_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("z");
    QTest::newRow("Fe") << "Fe" << 26;
    QTest::newRow("lower case") << "fe" << -1;
    // D sits at row 110, past the heavy elements, so a Z above 109 can still be a valid row.
    QTest::newRow("deuterium") << "D" << 110;
    QTest::newRow("Mt") << "Mt" << 109;
    QTest::newRow("Rf") << "Rf" << 104;
    QTest::newRow("H") << "H" << 1;
    QTest::newRow("U") << "U" << 92;
    QTest::newRow("blank") << " " << 0;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("unknown") << "Xx" << -1;
    QTest::newRow("padded") << "Fe " << -1;
}

void TstElementTables::elementZ()
{
    QFETCH(QString, symbol);
    QFETCH(int, z);
    QCOMPARE(::elementZ(symbol), z);
}

// K and L edges in Roman or Arabic spelling and any case map to 0 to 3; unknown names such as M1
// and the empty name also give 0, the same as K.
void TstElementTables::edgeCode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("K") << "K" << 0;
    QTest::newRow("k") << "k" << 0;
    QTest::newRow("LI") << "LI" << 1;
    QTest::newRow("l1") << "l1" << 1;
    QTest::newRow("LII") << "LII" << 2;
    QTest::newRow("L2") << "L2" << 2;
    QTest::newRow("LIII") << "LIII" << 3;
    QTest::newRow("L3") << "L3" << 3;
    QTest::newRow("liii") << "liii" << 3;
    QTest::newRow("l3") << "l3" << 3;
    QTest::newRow("M1") << "M1" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TstElementTables::edgeCode()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QCOMPARE(::edgeCode(name), code);
}

void TstElementTables::elementRows()
{
    // Each row's index equals its atomic number, so rows can be indexed by Z directly.
    for (int i = 0; i < elementCount; i++)
        QCOMPARE(elementTable[i].atomicNumber, i);
    QCOMPARE(elementTable[0].symbol, QString(" "));
    QCOMPARE(elementTable[0].atomicWeight, 0.0);
    QCOMPARE(elementTable[26].symbol, QString("Fe"));
    QCOMPARE(elementTable[103].symbol, QString("Lr"));
    // Weights rise with Z, with a drop of just under 5 from one row to the next tolerated.
    for (int z = 1; z <= 100; z++)
        QVERIFY2(elementTable[z].atomicWeight > elementTable[z - 1].atomicWeight - 5, qPrintable(elementTable[z].symbol));
    // Rows 101 to 109 carry no weight.
    for (int z = 101; z <= 109; z++)
        QCOMPARE(elementTable[z].atomicWeight, 0.0);
    QVERIFY(qAbs(elementTable[110].atomicWeight - 2.014) < 0.001);
}

void TstElementTables::resourceTable()
{
    // The resource holds 93 rows: the heading becomes record 0 and H to U fill records 1 to 92.
    loadVictoreenTable();
    QCOMPARE(victoreenCount, 93);
    const VictoreenRec &r0 = victoreenTable[0];
    QCOMPARE(r0.atomicNumber, 0);
    for (int j = 0; j < 5; j++) {
        QCOMPARE(r0.edges[j], 0.0);
        QCOMPARE(r0.coefC[j], 0.0);
        QCOMPARE(r0.coefD[j], 0.0);
    }
    for (int z = 1; z <= 92; z++)
        QCOMPARE(victoreenTable[z].atomicNumber, z);
    // Records between the loaded count and the capacity stay zero.
    for (int i = 93; i < victoreenCapacity; i++) {
        QCOMPARE(victoreenTable[i].atomicNumber, 0);
        for (int j = 0; j < 5; j++)
            QCOMPARE(victoreenTable[i].edges[j], 0.0);
    }
    // Edges are stored in keV; `edgeEnergy` scales them to eV.
    QCOMPARE(victoreenTable[26].edges[EdgeK], 7.11326288);
    QCOMPARE(victoreenTable[29].edges[EdgeK], 8.98436029);
    QCOMPARE(victoreenTable[16].edges[EdgeLII], 0.163);
    QCOMPARE(victoreenTable[16].edges[EdgeLIII], 0.162);
    QCOMPARE(victoreenTable[92].edges[EdgeK], 115.009);
    QCOMPARE(victoreenTable[92].edges[EdgeLI], 21.762);
    QCOMPARE(victoreenTable[92].edges[EdgeLII], 20.946);
    QCOMPARE(victoreenTable[92].edges[EdgeLIII], 17.158);
    // H and He have no K edge in the table.
    QCOMPARE(victoreenTable[1].edges[EdgeK], 0.0);
    QCOMPARE(victoreenTable[2].edges[EdgeK], 0.0);
    // Loading again gives the same table, not a second copy behind the first.
    loadVictoreenTable();
    QCOMPARE(victoreenCount, 93);
    QCOMPARE(victoreenTable[26].atomicNumber, 26);
}

// Catches a misplaced column or a shifted row in the resource text.
void TstElementTables::resourceEdgesAreOrdered()
{
    loadVictoreenTable();
    for (int z = 4; z <= 92; z++) {
        const VictoreenRec &r = victoreenTable[z];
        // From Be on, K edges rise with Z, and within a record K > LI >= LII >= LIII.
        QVERIFY2(r.edges[EdgeK] > victoreenTable[z - 1].edges[EdgeK], qPrintable(QString::number(z)));
        QVERIFY2(r.edges[EdgeK] > r.edges[EdgeLI], qPrintable(QString::number(z)));
        QVERIFY2(r.edges[EdgeLI] >= r.edges[EdgeLII], qPrintable(QString::number(z)));
        QVERIFY2(r.edges[EdgeLII] >= r.edges[EdgeLIII], qPrintable(QString::number(z)));
    }
    // LIII edges rise strictly only from Z 30 on.
    for (int z = 30; z <= 92; z++)
        QVERIFY2(victoreenTable[z].edges[EdgeLIII] > victoreenTable[z - 1].edges[EdgeLIII], qPrintable(QString::number(z)));
}

void TstElementTables::resourceSymbolsMatchElements()
{
    // Registers the compiled resource so that the ":Victoreen1.txt" path can be opened.
    Q_INIT_RESOURCE(korvelin);
    QFile f(":Victoreen1.txt");
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    in.setCodec("UTF-8");
    QStringList lines;
    while (!in.atEnd())
        lines << in.readLine();
    QCOMPARE(lines.size(), 93);
    QVERIFY(lines.first().simplified().startsWith("= "));
    for (int z = 1; z <= 92; z++) {
        const QStringList items = lines.at(z).simplified().split(' ');
        // Every element line splits into 21 items, and the first item must be the symbol of the
        // same row in `elementTable`.
        QCOMPARE(items.size(), 21);
        QCOMPARE(items.at(0), elementTable[z].symbol);
    }
}

// Energy is the edge times 1000, e.g. Fe K 7.11326288 keV gives 7113.26288 eV; edge code 4,
// negative codes, Z 0, Z beyond record 92 and edges missing in the table all give 0.
void TstElementTables::edgeEnergy_data()
{
    QTest::addColumn<int>("z");
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("energy");
    QTest::newRow("Fe K") << 26 << 0 << 7113.26288;
    QTest::newRow("Cu K") << 29 << 0 << 8984.36029;
    QTest::newRow("U LIII") << 92 << 3 << 17158.0;
    QTest::newRow("S LII") << 16 << 2 << 163.0;
    QTest::newRow("H K") << 1 << 0 << 0.0;
    QTest::newRow("record 0") << 0 << 0 << 0.0;
    QTest::newRow("Am, not in the table") << 95 << 0 << 0.0;
    QTest::newRow("Z 99") << 99 << 3 << 0.0;
    QTest::newRow("Z 105, out of range") << 105 << 0 << 0.0;
    QTest::newRow("negative Z") << -1 << 0 << 0.0;
    QTest::newRow("M1 wavelength is no energy") << 26 << 4 << 0.0;
    QTest::newRow("negative code") << 26 << -1 << 0.0;
}

void TstElementTables::edgeEnergy()
{
    QFETCH(int, z);
    QFETCH(int, k);
    QFETCH(double, energy);
    // Loaded on each row because an earlier test function may have left a fixture table in the
    // shared globals.
    loadVictoreenTable();
    QCOMPARE(::edgeEnergy(z, k), energy);
}

void TstElementTables::shortAndOddLines()
{
    // `KORVELIN_FIXTURES` is the fixture directory, joined by string literal concatenation.
    QVERIFY(loadVictoreenTableFrom(KORVELIN_FIXTURES "/tables/victoreen-short.txt"));
    // Comment and blank lines are skipped; the heading, Xx, Yy and Zz remain.
    QCOMPARE(victoreenCount, 4);
    const VictoreenRec &xx = victoreenTable[1];
    QCOMPARE(xx.atomicNumber, 5);
    QCOMPARE(xx.edges[EdgeK], 1.5);
    QCOMPARE(xx.edges[EdgeLI], 0.2);
    // Fields missing from a short line read 0.
    QCOMPARE(xx.edges[EdgeLII], 0.0);
    QCOMPARE(xx.coefD[4], 0.0);
    const VictoreenRec &yy = victoreenTable[2];
    QCOMPARE(yy.atomicNumber, 6);
    QCOMPARE(yy.edges[EdgeK], -1.0); // the K edge is not clamped
    QCOMPARE(yy.coefC[0], 0.0);
    QCOMPARE(yy.coefD[0], 0.0);
    QCOMPARE(yy.edges[EdgeLI], 0.0);
    // L edges below 0 are clamped to 0, unlike the K edge.
    QCOMPARE(yy.edges[EdgeLII], 0.0); // clamped from -2
    const VictoreenRec &zz = victoreenTable[3];
    QCOMPARE(zz.atomicNumber, 0);
    QCOMPARE(zz.edges[EdgeK], 0.0);
    // Restores the resource table for the test functions that follow.
    loadVictoreenTable();
}

void TstElementTables::capacityAndMissingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile f(dir.filePath("long.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    // Line i reads "E<i> i i*0.5", e.g. "E99 99 49.5".
    for (int i = 0; i < 130; i++)
        f.write(QString("E%1 %1 %2\n").arg(i).arg(i * 0.5).toLatin1());
    f.close();
    QVERIFY(loadVictoreenTableFrom(f.fileName()));
    // Only the first 100 lines are kept; the rest are ignored.
    QCOMPARE(victoreenCount, 100);
    QCOMPARE(victoreenTable[99].atomicNumber, 99);
    // Record 99 now exists, so its K edge 49.5 keV gives 49500 eV, where the resource table gives
    // 0.
    QCOMPARE(::edgeEnergy(99, 0), 49500.0);

    // A file that cannot be opened returns false and empties the table, so no stale edges stay
    // readable.
    QVERIFY(!loadVictoreenTableFrom(dir.filePath("missing.txt")));
    QCOMPARE(victoreenCount, 0);
    QCOMPARE(victoreenTable[26].atomicNumber, 0);
    QCOMPARE(::edgeEnergy(26, 0), 0.0);

    g_messages.clear();
    qInstallMessageHandler(collect);
    loadVictoreenTable();
    // nullptr restores Qt's default handler.
    qInstallMessageHandler(nullptr);
    QVERIFY(g_messages.isEmpty());
    QCOMPARE(victoreenCount, 93);
}

QTEST_APPLESS_MAIN(TstElementTables)
#include "tst_elementtables.moc"
