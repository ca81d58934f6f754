// Crystal lattice spacing of the monochromator, used to turn Bragg angles
// into energies and back.
#ifndef KORVELIN_UNITS_H
#define KORVELIN_UNITS_H

#include <QObject>

#include "BraggConstants.h"

class Units : public QObject
{
    Q_OBJECT
public:
    explicit Units(QObject *parent = nullptr) : QObject(parent) {}

    // Lattice spacing in Angstrom (Si(111)).
    double d = defaultLatticeSpacing;

public slots:
    void setD(double spacing);
};

#endif
