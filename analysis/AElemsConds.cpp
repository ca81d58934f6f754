/*
 * Builds the background-values form by loading its generated layout into this frame.
 */
#include "AElemsConds.h"

AElemsConds::AElemsConds(QWidget *parent) : QFrame(parent)
{
    // Creates the child widgets; their member pointers are unset until this runs.
    setupUi(this);
}
