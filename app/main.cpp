// Program entry.
#include "Application.h"

// Passes the command line to runKorvelin and returns its result.
int main(int argc, char *argv[])
{
    return runKorvelin(argc, argv);
}
