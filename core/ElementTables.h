// Compiled-in reference tables: the chemical elements (symbol to atomic
// number) and the Victoreen table with the K and L absorption-edge energies,
// loaded once at start-up from the resource ":Victoreen1.txt".
#ifndef KORVELIN_ELEMENTTABLES_H
#define KORVELIN_ELEMENTTABLES_H

#include <QString>

struct ElementRec {
    int atomicNumber;
    QString symbol;
    double atomicWeight; // kept for completeness; nothing reads it
};

// Rows 0 .. 110; row i has atomic number i. Row 0 is the blank symbol " ",
// rows 1 .. 109 run from H to Mt, row 110 is deuterium "D".
constexpr int elementCount = 111;
extern const ElementRec elementTable[elementCount];

// Edge codes as used by edgeEnergy() and the element analysis.
enum EdgeCode { EdgeK = 0, EdgeLI = 1, EdgeLII = 2, EdgeLIII = 3 };

struct VictoreenRec {
    int atomicNumber = 0;
    // K, LI, LII, LIII edge energies (keV), then the M1 wavelength (Angstrom).
    double edges[5] = {0, 0, 0, 0, 0};
    // Victoreen C and D coefficients of the five regions.
    double coefC[5] = {0, 0, 0, 0, 0};
    double coefD[5] = {0, 0, 0, 0, 0};
};

constexpr int victoreenCapacity = 100;
// Indexed by atomic number once loaded: the heading line of the resource
// becomes record 0, H record 1, and so on.
extern VictoreenRec victoreenTable[victoreenCapacity];
extern int victoreenCount;

// Atomic number of the first element whose symbol equals symbol exactly
// (case-sensitive); -1 when there is none. " " gives 0.
int elementZ(const QString &symbol);
// "K" 0, "L1"/"LI" 1, "L2"/"LII" 2, "L3"/"LIII" 3, in any case; any other
// name gives the K code 0.
int edgeCode(const QString &name);
// Energy in eV of edge code k (0 .. 3) of element Z; 0 for Z outside 0 .. 99,
// for a code outside 0 .. 3 and for elements the table does not hold.
double edgeEnergy(int Z, int k);

// Fills victoreenTable / victoreenCount from ":Victoreen1.txt". A missing
// resource leaves the table empty and writes "Cannot open [Victoreen1.txt]".
void loadVictoreenTable();
// The same from any text file; returns false when it cannot be opened.
bool loadVictoreenTableFrom(const QString &fileName);
// One record from the items of one simplified line. Items beyond the end of a
// short line read as 0.
VictoreenRec victoreenRecordFromItems(const QStringList &items);

#endif
