// One element row of the analysis window: the element and absorption edge it
// stands for, the settings of its edge analysis (dE around the edge, the ROI,
// the dmut threshold, No Neg), the results of the last analysed spectrum, a
// standard ratio for the correlation of the element ratios, the Use, Target
// and Show switches, and the seven result maps into which the element area
// scan records this element.
//
// The row has almost no behaviour of its own: the analysis window builds,
// names, fills and reads it (hence the friendship), and takes its settings
// into every element request.
#ifndef KORVELIN_ELEMCTRL_H
#define KORVELIN_ELEMCTRL_H

#include <QFrame>

#include "Analyzed2DRes.h"
#include "ui_ElemCtrl.h"

class ElemCtrl : public QFrame, private Ui_ElemCtrl
{
    Q_OBJECT
    friend class Analyzer;

public:
    explicit ElemCtrl(QWidget *parent = nullptr);
    ~ElemCtrl() override;

    // Z of the element and its edge code (0 K, 1 LI, 2 LII, 3 LIII).
    int atomicNumber;
    int edge;
    // Values of the last element answer. Before the first answer the row
    // reads as its form shows: no step and the ratio 1.
    double dmut = 0;
    double ratio = 1;
    // Standard ratio of the correlation; the form's StdRatio text.
    double stdRatio = 1;
    double muPlus;
    double muMinus;

    // The maps of the element scan, in the kind order of an element answer:
    // 0 dmut, N ratio to the target row, MP mu(E0 + dE), MM mu(E0 - dE),
    // DE edge position minus E0, ROI mean, NROI ROI / dmut.
    Analyzed2DRes dmutMap;
    Analyzed2DRes ratioMap;
    Analyzed2DRes muPlusMap;
    Analyzed2DRes muMinusMap;
    Analyzed2DRes deMap;
    Analyzed2DRes roiMap;
    Analyzed2DRes nroiMap;

private slots:
    // StdRatio was edited: the text is read as a number (0 when it is none),
    // shown again in short form and kept as stdRatio.
    void newStdRatio();
};

#endif
