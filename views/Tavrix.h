// The spectrum plot window: a sample spectrum (black), a reference (red) and
// further curves, normalised or raw with their background lines, the raw
// intensity sum or its Fourier magnitudes, an energy marker and the edges of
// chosen elements. It shows the data coordinates under the cursor and saves
// every curve as a text file.
#ifndef KORVELIN_TAVRIX_H
#define KORVELIN_TAVRIX_H

#include <QFrame>
#include <QPen>
#include <QString>
#include <QVector>

#include <functional>

#include "ChCoord.h"
#include "DrawText.h"
#include "FFTCalc.h"
#include "Spectrum.h"
#include "XafsSpectrum.h"
#include "ui_Tavrix.h"

class MouseC;
class QFileDialog;
class QPainter;

// One edge marker of the plot, as an element row describes it: atomic
// number, edge code (K 0, LI 1, LII 2, LIII 3) and the text of its name field.
struct EdgeMarker
{
    int atomicNumber = 0;
    int edge = 0;
    QString name;
};

class Tavrix : public QFrame, public Ui_Tavrix
{
    Q_OBJECT
public:
    explicit Tavrix(QWidget *parent = nullptr);
    ~Tavrix() override;

    // Shows a copy of s as the sample and repaints; returns the half-height
    // energy of the sample minus that of the reference.
    double setXafsSpectrum(const XafsSpectrum &s);

    ChCoord coord;                    // geometry of the last paint or cursor move
    DrawText text;                    // tick labels and element names
    MouseC *plotMouse = nullptr;      // mouse record of Xafs (not owned)
    XafsSpectrum sample;              // black
    XafsSpectrum reference;           // red
    QVector<XafsSpectrum *> others;   // further curves, not owned; drawn while in use
    QVector<XafsSpectrum *> saveList; // sample, reference, then what owners append
    double markerEnergy = -1;         // vertical marker line, drawn when above 0
    Spectrum rawSum;                  // raw intensity sum of the cursor pixel
    FFTCalc fft;                      // Fourier transform of rawSum
    QVector<QPen> pens;               // pen of others[i] while i is below its size
    QFileDialog *saveDialog = nullptr;
    // Source of the edge markers: the element rows of the analysis window,
    // read at every paint. No markers while it is empty.
    std::function<QVector<EdgeMarker>()> edgeElements;

signals:
    void updated();

private slots:
    void draw(QPainter *p);
    void onMouseMoved();

public slots:
    void update();
    // Writes every curve to its own file, all or nothing (saveFiles): no
    // file is replaced unless all of them are written. Returns why they
    // were not: the file that failed and the reason, or that there is no
    // spectrum to save.
    QStringList saveData(QString fileName);
    void setNormalize(bool on);
    void setEnergyCorrection(bool on);

private:
    bool setSampleRange(const Spectrum &s);
    void drawCurves(QPainter *p, bool eCorrect);
    void drawNormalized(QPainter *p, double shift);
    void drawRaw(QPainter *p, double shift);
    void drawAxes(QPainter *p, const QVector<EdgeMarker> &edges);
    // Pen of curve i of others: its own pen, else the palette colour i.
    QPen penOf(int i) const;
    const double *setRawSumRanges();
    void drawRawSum(QPainter *p, const double *magnitudes);
};

#endif
