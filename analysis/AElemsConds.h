// The background values of the element analysis: the values reported for an
// element whose edge step does not exceed its threshold (dmut, mu+ and mu-,
// the edge shift, ROI and NROI). A plain form: the element request reads its
// fields and the batch commands set them.
#ifndef KORVELIN_AELEMSCONDS_H
#define KORVELIN_AELEMSCONDS_H

#include <QFrame>

#include "ui_AElemsConds.h"

class AElemsConds : public QFrame, public Ui_AElemsConds
{
    Q_OBJECT
public:
    explicit AElemsConds(QWidget *parent = nullptr);
};

#endif
