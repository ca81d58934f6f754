// The main window's side of the result maps: the display shows the map the
// analysis window selects, and lets go of element-row maps when the analysis
// window rebuilds its rows.
#include "Body.h"

#include <QSignalBlocker>

#include "Analyzer.h"
#include "ImgDispA.h"

void Body::setupResultSelection()
{
    connect(analyzer, &Analyzer::changedSelection, this, &Body::selectedNewRef);
    connect(analyzer, &Analyzer::elemRowsReplaced, this, &Body::elemRowsReplaced);
}

Analyzed2DRes *Body::selectedResult() const
{
    return analyzer ? analyzer->selectedResult() : nullptr;
}

void Body::selectedNewRef()
{
    // The Show Proc box acts on the selected map in any view.
    showProcBoxOfSelected();
    // The Shift view keeps showing the energy-shift map while it has one: a
    // new choice in the analysis window is taken when its view is chosen.
    if (ui.ShowShiftMap->isChecked() && shiftMap.imgValid)
        return;
    showResAnalysis(true);
}

void Body::elemRowsReplaced()
{
    // A running element scan records into the maps of the rows it started
    // with: it stops and forgets them (the maps keep what was recorded). An
    // LCF/MLCF scan goes on.
    releaseElemsMaps();
    showProcBoxOfSelected();
    // The display may hold an old row's map: it takes the selected map of the
    // new rows instead (the shift map, when shown, stays).
    if (ui.dispA->result != &shiftMap) {
        ui.dispA->result = selectedResult();
        ui.dispA->labelColorBar();
        ui.dispA->update();
    }
}

void Body::showRemadeMaps()
{
    // Labelled now, not at the display's next paint: a statement that comes
    // before it (a save) finds the bar labelling the map as it is made.
    ui.dispA->labelColorBar();
    ui.dispA->update();
    showProcBoxOfSelected();
}

void Body::showProcBoxOfSelected()
{
    // A map shows deglitched values only while they are made from its values
    // as they are: "de Glitch" makes them, a new scan makes them stale. The
    // box cannot show what is not there, so it waits for "de Glitch".
    const Analyzed2DRes *r = selectedResult();
    const QSignalBlocker quiet(ui.ShowProcImg);
    ui.ShowProcImg->setChecked(r && r->showsProc());
    ui.ShowProcImg->setEnabled(r && r->procMade());
}
