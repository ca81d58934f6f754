/*
 * Defines the element table and keeps the Victoreen table, which is filled at run time from a text
 * file. loadVictoreenTable registers the compiled-in resources and hands their file to
 * loadVictoreenTableFrom. That function clears the table, then turns each line that is not blank
 * and not a comment into the next record through victoreenRecordFromItems. A record's index is
 * therefore the order of the lines kept, not the atomic-number item on the line. edgeEnergy then
 * reads edges by that index.
 */
#include "ElementTables.h"

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>

// Registers the compiled-in resources of the core library; it must be called
// at global namespace, and registering twice is harmless.
static void initCoreResources()
{
    Q_INIT_RESOURCE(korvelin);
}

// Rows must keep unique symbols: elementZ returns the first row whose symbol matches, so a
// repeated symbol would hide every later row with it.
const ElementRec elementTable[elementCount] = {
    {0, QStringLiteral(" "), 0.0},
    {1, QStringLiteral("H"), 1.01},
    {2, QStringLiteral("He"), 4.0},
    {3, QStringLiteral("Li"), 6.94},
    {4, QStringLiteral("Be"), 9.01},
    {5, QStringLiteral("B"), 10.81},
    {6, QStringLiteral("C"), 12.01},
    {7, QStringLiteral("N"), 14.01},
    {8, QStringLiteral("O"), 16.0},
    {9, QStringLiteral("F"), 19.0},
    {10, QStringLiteral("Ne"), 20.18},
    {11, QStringLiteral("Na"), 23.0},
    {12, QStringLiteral("Mg"), 24.32},
    {13, QStringLiteral("Al"), 26.97},
    {14, QStringLiteral("Si"), 28.09},
    {15, QStringLiteral("P"), 30.98},
    {16, QStringLiteral("S"), 32.07},
    {17, QStringLiteral("Cl"), 35.46},
    {18, QStringLiteral("Ar"), 39.94},
    {19, QStringLiteral("K"), 39.1},
    {20, QStringLiteral("Ca"), 40.08},
    {21, QStringLiteral("Sc"), 44.96},
    {22, QStringLiteral("Ti"), 47.9},
    {23, QStringLiteral("V"), 50.94},
    {24, QStringLiteral("Cr"), 52.0},
    {25, QStringLiteral("Mn"), 54.94},
    {26, QStringLiteral("Fe"), 55.85},
    {27, QStringLiteral("Co"), 58.93},
    {28, QStringLiteral("Ni"), 58.69},
    {29, QStringLiteral("Cu"), 63.54},
    {30, QStringLiteral("Zn"), 65.38},
    {31, QStringLiteral("Ga"), 69.72},
    {32, QStringLiteral("Ge"), 72.59},
    {33, QStringLiteral("As"), 74.92},
    {34, QStringLiteral("Se"), 78.96},
    {35, QStringLiteral("Br"), 79.92},
    {36, QStringLiteral("Kr"), 83.8},
    {37, QStringLiteral("Rb"), 85.48},
    {38, QStringLiteral("Sr"), 87.62},
    {39, QStringLiteral("Y"), 88.9},
    {40, QStringLiteral("Zr"), 91.22},
    {41, QStringLiteral("Nb"), 92.91},
    {42, QStringLiteral("Mo"), 95.95},
    {43, QStringLiteral("Tc"), 99.0},
    {44, QStringLiteral("Ru"), 101.07},
    {45, QStringLiteral("Rh"), 102.91},
    {46, QStringLiteral("Pd"), 106.4},
    {47, QStringLiteral("Ag"), 107.88},
    {48, QStringLiteral("Cd"), 112.41},
    {49, QStringLiteral("In"), 114.82},
    {50, QStringLiteral("Sn"), 118.69},
    {51, QStringLiteral("Sb"), 121.76},
    {52, QStringLiteral("Te"), 127.6},
    {53, QStringLiteral("I"), 126.91},
    {54, QStringLiteral("Xe"), 131.3},
    {55, QStringLiteral("Cs"), 132.91},
    {56, QStringLiteral("Ba"), 137.36},
    {57, QStringLiteral("La"), 138.92},
    {58, QStringLiteral("Ce"), 140.13},
    {59, QStringLiteral("Pr"), 140.92},
    {60, QStringLiteral("Nd"), 144.27},
    {61, QStringLiteral("Pm"), 147.0},
    {62, QStringLiteral("Sm"), 150.35},
    {63, QStringLiteral("Eu"), 152.0},
    {64, QStringLiteral("Gd"), 157.26},
    {65, QStringLiteral("Tb"), 158.93},
    {66, QStringLiteral("Dy"), 162.51},
    {67, QStringLiteral("Ho"), 164.94},
    {68, QStringLiteral("Er"), 167.27},
    {69, QStringLiteral("Tm"), 167.27},
    {70, QStringLiteral("Yb"), 173.04},
    {71, QStringLiteral("Lu"), 174.99},
    {72, QStringLiteral("Hf"), 178.5},
    {73, QStringLiteral("Ta"), 180.95},
    {74, QStringLiteral("W"), 183.92},
    {75, QStringLiteral("Re"), 186.2},
    {76, QStringLiteral("Os"), 190.2},
    {77, QStringLiteral("Ir"), 192.2},
    {78, QStringLiteral("Pt"), 195.09},
    {79, QStringLiteral("Au"), 197.2},
    {80, QStringLiteral("Hg"), 200.61},
    {81, QStringLiteral("Tl"), 204.39},
    {82, QStringLiteral("Pb"), 207.21},
    {83, QStringLiteral("Bi"), 209.0},
    {84, QStringLiteral("Po"), 209.0},
    {85, QStringLiteral("At"), 210.0},
    {86, QStringLiteral("Rn"), 222.0},
    {87, QStringLiteral("Fr"), 223.0},
    {88, QStringLiteral("Ra"), 226.02},
    {89, QStringLiteral("Ac"), 227.0},
    {90, QStringLiteral("Th"), 232.0},
    {91, QStringLiteral("Pa"), 231.04},
    {92, QStringLiteral("U"), 238.07},
    {93, QStringLiteral("Np"), 237.0},
    {94, QStringLiteral("Pu"), 239.1},
    {95, QStringLiteral("Am"), 243.0},
    {96, QStringLiteral("Cm"), 247.0},
    {97, QStringLiteral("Bk"), 249.0},
    {98, QStringLiteral("Cf"), 251.0},
    {99, QStringLiteral("Es"), 254.0},
    {100, QStringLiteral("Fm"), 253.0},
    {101, QStringLiteral("Md"), 0.0},
    {102, QStringLiteral("No"), 0.0},
    {103, QStringLiteral("Lr"), 0.0},
    {104, QStringLiteral("Rf"), 0.0},
    {105, QStringLiteral("Db"), 0.0},
    {106, QStringLiteral("Sg"), 0.0},
    {107, QStringLiteral("Bh"), 0.0},
    {108, QStringLiteral("Hs"), 0.0},
    {109, QStringLiteral("Mt"), 0.0},
    {110, QStringLiteral("D"), 2.014},
};

// All records are zero until a load fills them, so edgeEnergy gives 0 for every element before
// loadVictoreenTable runs.
VictoreenRec victoreenTable[victoreenCapacity];
// Number of records filled by the last load, and also the index the next accepted line is written
// to.
int victoreenCount = 0;

int elementZ(const QString &symbol)
{
    // Linear scan of all 111 rows with an exact, case-sensitive compare: "Fe" gives 26, but "fe"
    // gives -1.
    for (const ElementRec &e : elementTable) {
        if (e.symbol == symbol)
            return e.atomicNumber;
    }
    return -1;
}

int edgeCode(const QString &name)
{
    // Upper-casing lets "l3" and "liii" both give EdgeLIII; "K", "M1" and the empty name all fall
    // through to EdgeK.
    const QString n = name.toUpper();
    if (n == QLatin1String("L1") || n == QLatin1String("LI"))
        return EdgeLI;
    if (n == QLatin1String("L2") || n == QLatin1String("LII"))
        return EdgeLII;
    if (n == QLatin1String("L3") || n == QLatin1String("LIII"))
        return EdgeLIII;
    return EdgeK;
}

double edgeEnergy(int Z, int k)
{
    // Entry 4 of edges is the M1 wavelength, not an energy.
    if (Z < 0 || Z >= victoreenCapacity || k < EdgeK || k > EdgeLIII)
        return 0;
    // Table edges are in keV, so a stored 2.5 gives 2500 eV. Records at or beyond victoreenCount
    // were zeroed by the load and give 0.
    return victoreenTable[Z].edges[k] * 1000.0;
}

VictoreenRec victoreenRecordFromItems(const QStringList &items)
{
    // Reads item i as a double, or 0 when the line has fewer than i + 1 items.
    auto item = [&items](int i) -> double {
        return i < items.size() ? items.at(i).toDouble() : 0.0; // junk reads 0
    };
    // Negative values read as 0.
    auto clamped = [&item](int i) { return std::max(0.0, item(i)); };

    VictoreenRec r;
    r.atomicNumber = items.size() > 1 ? items.at(1).toInt() : 0;
    // Region j takes its edge, C and D from these columns. Regions 0 to 3 skip one column after
    // the edge (3, 7, 11 and 15 are never read). Region 4 reads 18, 19 and 20 with no gap. Item 0
    // is not read either.
    static const int edgeCols[5] = {2, 6, 10, 14, 18};
    static const int cCols[5] = {4, 8, 12, 16, 19};
    static const int dCols[5] = {5, 9, 13, 17, 20};
    for (int j = 0; j < 5; j++) {
        // Only the K edge (j == 0) keeps a negative value; the other four edges are clamped like
        // the coefficients.
        r.edges[j] = j == 0 ? item(edgeCols[j]) : clamped(edgeCols[j]);
        r.coefC[j] = clamped(cCols[j]);
        r.coefD[j] = clamped(dCols[j]);
    }
    return r;
}

bool loadVictoreenTableFrom(const QString &fileName)
{
    // Clearing comes before the open, so a file that cannot be opened leaves an empty table, and a
    // shorter file leaves no records from an earlier load.
    std::fill(victoreenTable, victoreenTable + victoreenCapacity, VictoreenRec());
    victoreenCount = 0;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    in.setCodec("UTF-8");
    int lineNumber = 0;
    // At most 100 records are taken; any lines after that are left unread without notice.
    while (victoreenCount < victoreenCapacity && !in.atEnd()) {
        // simplified() trims the line and collapses whitespace runs, so splitting on single spaces
        // yields no empty items. For example, "  H   1  0.0136" becomes three items.
        const QString line = in.readLine().simplified();
        lineNumber++;
        // A blank line would shift every later element to the wrong index.
        if (line.isEmpty())
            continue;
        const QStringList items = line.split(QLatin1Char(' '));
        // items is never empty here because the line is not blank; a first item starting with '#'
        // marks a comment line.
        if (items.first().startsWith(QLatin1Char('#')))
            continue;
        VictoreenRec r = victoreenRecordFromItems(items);
        // Only entries 0 to 3 (K to LIII) are checked; entry 4, the M1 wavelength, is stored as
        // read.
        if (!std::all_of(r.edges, r.edges + EdgeLIII + 1, [](double e) { return std::isfinite(e); })) {
            // An infinite or NaN edge would place markers and element edges
            // nowhere. The line's values are skipped; its record stays, empty,
            // so that every later element keeps its index.
            qDebug() << "Victoreen table" << fileName << "line" << lineNumber
                     << "has an edge energy that is not finite; its values are skipped";
            const int z = r.atomicNumber;
            r = VictoreenRec();
            r.atomicNumber = z;
        }
        // Each record is stored at the next free index, whatever atomic number the line gives.
        victoreenTable[victoreenCount++] = r;
    }
    // True even when the file gave no records at all.
    return true;
}

void loadVictoreenTable()
{
    // The resources must be registered before the ':' path below can be opened.
    initCoreResources();
    if (!loadVictoreenTableFrom(QStringLiteral(":Victoreen1.txt")))
        qDebug().noquote().nospace() << "Cannot open [Victoreen1.txt]\n";
}
