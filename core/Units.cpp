/*
 * Holds the slot that replaces the lattice spacing d, taking any value as given.
 */
#include "Units.h"

void Units::setD(double spacing)
{
    d = spacing;
}
