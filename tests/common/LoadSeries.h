// Loads an image series into a main window as the series selector would and
// waits until the main window has taken the whole run (the loader's end of
// run reaches the main window after its images), at most the suite's bound.
#ifndef KORVELIN_TESTS_LOADSERIES_H
#define KORVELIN_TESTS_LOADSERIES_H

#include <QSignalSpy>
#include <QStringList>

#include "Body.h"
#include "SelectDataFiles.h"
#include "TestWait.h"

inline bool loadSeries(Body &b, const QStringList &files, bool i1)
{
    QSignalSpy spy(&b, &Body::seriesLoadFinished);
    emit (i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files)->filesSelected(files, true);
    return spy.wait(testwait::boundMs);
}

#endif
