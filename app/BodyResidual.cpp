// The main window's residual-absorption maps and its Fourier correlation:
// two walks over the scan area that run to their end in the GUI thread. The
// block spectra of a row are built together, as the calibration builds them.
#include "Body.h"

#include <QDebug>
#include <cmath>
#include <limits>
#include <vector>

#include "Analyzer.h"
#include "BlockRowSpectra.h"
#include "ImgDispA.h"
#include "Notice.h"
#include "TextUtil.h"

void Body::setupResidual()
{
    // Maps that could not be had are shown to the user who asked for them.
    connect(analyzer, &Analyzer::askRAAnalyze, this, [this]() {
        if (!startRA2DAnalysis() && !lastScanError.isEmpty())
            Notice::failure(analyzer, tr("The residual-absorption maps were not computed."), lastScanError);
    });
    connect(ui.ExecFourierA, &QPushButton::clicked, this, &Body::execFourierA);
}

bool Body::startRA2DAnalysis()
{
    lastScanError.clear();
    if (i1Images.isEmpty())
        return false;
    // The walk stays inside the image: every block has a spectrum.
    AreaIterator scan;
    if (!initAreaScan(scan)) {
        qDebug() << "Residual absorption: no block of the area lies inside the image";
        return false;
    }
    raScan = scan;
    raFactor = analyzer->ui.RAFactor->text().toDouble();
    raEnergy = analyzer->ui.RAAtEV->text().toDouble();
    raDMutOut = &analyzer->raDMutMap;
    raRestOut = &analyzer->raRestMap;
    raRatioOut = &analyzer->raRatioMap;
    for (Analyzed2DRes *map : {raDMutOut, raRestOut, raRatioOut})
        map->setNo(-1);
    if (!resetScanMaps({raDMutOut, raRestOut, raRatioOut}, raScan)) {
        // The display may show one of them: it is empty now.
        ui.dispA->update();
        return false;
    }
    return execRA2DAnalysis();
}

bool Body::execRA2DAnalysis()
{
    AreaIterator &it = raScan;
    BlockRowSpectra rowSpectra(i1Images, i0Images, ui.FluoType->isChecked());
    const bool victoreen = victoreenBackground();
    // One spectrum refilled block after block: its storage is reused.
    XafsSpectrum xs;
    auto block = [&](int k) {
        // A centre outside the image has an empty spectrum, whose lines
        // read 0.
        double jump = 0;
        double rest = 0;
        if (it.centreInMap()) {
            rowSpectra.spectrumOf(k, xs);
            xs.energyShift = shiftAt(it.curX, it.curY);
            xs.fitLines(victoreen);
            // The lines read their points through their own offsets.
            const double e = raEnergy - (xs.useOffset ? xs.offset : 0.0);
            const double post = xs.postEdge.interpolate(e);
            const double pre = xs.preEdge.interpolate(e);
            jump = post - pre;
            rest = pre - raFactor * jump;
        }
        raDMutOut->setData(it.curX, it.curY, it.halfW, it.halfH, jump);
        raRestOut->setData(it.curX, it.curY, it.halfW, it.halfH, rest);
    };
    if (!rowSpectra.walk(it, false, block, [&] { qDebug() << it.curY; })) {
        // Maps filled in part are not the maps asked for: they are emptied.
        lastScanError = rowSpectra.rowMemoryError(it.blocksPerRow());
        qDebug().noquote() << "Residual absorption:" << lastScanError;
        for (Analyzed2DRes *map : {raDMutOut, raRestOut, raRatioOut})
            map->clear();
        generateRAResImage();
        return false;
    }
    generateRAResImage();
    return true;
}

void Body::generateRAResImage()
{
    if (!raDMutOut || !raRestOut || !raRatioOut)
        return; // no run has taken the maps yet
    const Analyzed2DRes &rest = *raRestOut;
    const int w = rest.width();
    const int h = rest.height();
    if (rest.data && w > 0 && h > 0) {
        // The smallest rest over the whole map: cells that no block covered
        // hold 0 and take part. A NaN is smaller than nothing.
        const long long cells = static_cast<long long>(w) * h;
        double m = std::numeric_limits<double>::infinity();
        for (long long i = 0; i < cells; ++i)
            if (rest.data[i] < m)
                m = rest.data[i];
        for (int y = 0; y < h; ++y) {
            const double *r = rest.data + static_cast<long long>(y) * w;
            for (int x = 0; x < w; ++x) {
                const double above = r[x] - m;
                raRatioOut->setData(x, y, 0, 0, above / (raDMutOut->valueAt(x, y) + above));
            }
        }
    }
    raDMutOut->genImg();
    raRestOut->genImg();
    raRatioOut->genImg();
    ui.dispA->result = analyzer->selectedResult();
    showRemadeMaps();
}

void Body::execFourierA()
{
    if (i1Images.isEmpty())
        return;
    logWithTime(QStringLiteral("2da FA 1:"));
    AreaIterator it;
    if (!initAreaScan(it)) {
        qDebug() << "Fourier correlation: no block of the area lies inside the image";
        return;
    }
    // Every component's sums in one walk, one transform per block: the sums
    // of each component are added in block order, so they are those of a
    // walk per component.
    const int n = i1Images.size();
    fftCalc.setSize(n);
    BlockRowSpectra rowSpectra(i1Images, i0Images, false);
    std::vector<double> raw(size_t(n), 0.0);
    std::vector<double> shh(size_t(n), 0.0);
    std::vector<double> sgh(size_t(n), 0.0);
    double sgg = 0;
    auto block = [&](int k) {
        // g: the first I1 image's box sum, the raw spectrum's first point.
        rowSpectra.rawSumsOf(k, raw.data());
        const double g = raw[0];
        fftCalc.forwardArray(raw.data());
        sgg += g * g;
        if (const double *mag = fftCalc.magnitude()) {
            for (int c = 0; c < n; ++c) {
                const double m = mag[c];
                sgh[size_t(c)] += g * m;
                shh[size_t(c)] += m * m;
            }
        }
    };
    if (!rowSpectra.walk(it, true, block, [] {})) {
        const QString why = rowSpectra.rowMemoryError(it.blocksPerRow());
        qDebug().noquote() << "Fourier correlation:" << why;
        Notice::failure(this, tr("The Fourier correlation was not computed."), why);
        return;
    }
    for (int c = 0; c < n; ++c) {
        const double gh = sgh[size_t(c)];
        const double hh = shh[size_t(c)];
        qDebug() << "Res" << c << sgg << hh << gh << gh / std::sqrt(std::fabs(sgg * hh));
    }
}
