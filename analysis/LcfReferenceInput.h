// One reference row as the analysis worker sees it: a copy taken when the
// request was built, so the worker never reads the row itself.
#ifndef KORVELIN_LCFREFERENCEINPUT_H
#define KORVELIN_LCFREFERENCEINPUT_H

#include "XafsSpectrum.h"

#include <QMetaType>

struct LcfReferenceInput
{
    // The row takes part: its Use box is checked and its file is loaded.
    bool used = false;
    // The row's reference: raw series with its offset, and its normalised curves.
    XafsSpectrum spectrum;
};

Q_DECLARE_METATYPE(LcfReferenceInput)

#endif
