// The colour-index edit of a cell runs the control library's picker.
#include "GridInternal.h"

int GridPickColorIndex(int&, int) { return IDCANCEL; }
