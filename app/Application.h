// The program's start: global initialisation, options and configuration
// file, style, translation, the main window and the event loop.
#ifndef KORVELIN_APPLICATION_H
#define KORVELIN_APPLICATION_H

#include <functional>

class Body;

// Runs the program with the command line of main and returns the result of
// the event loop. started, when given, is called once the main window is
// shown (a hook for tests that drive a real start).
int runKorvelin(int argc, char *argv[], const std::function<void(Body *)> &started = {});

#endif
