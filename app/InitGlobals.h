#ifndef KORVELIN_INITGLOBALS_H
#define KORVELIN_INITGLOBALS_H

// The program-wide initialisation that runs before anything else: the start
// directories of the file dialogs, the colour tables and pen palette, and the
// batch word tables.
void initGlobals();

#endif
