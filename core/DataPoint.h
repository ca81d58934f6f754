// One point of a curve: x is an energy in eV wherever the curve is a spectrum.
#ifndef KORVELIN_DATAPOINT_H
#define KORVELIN_DATAPOINT_H

#include <QTypeInfo>

struct DataPoint
{
    double x = 0;
    double y = 0;
};
Q_DECLARE_TYPEINFO(DataPoint, Q_PRIMITIVE_TYPE);

#endif
