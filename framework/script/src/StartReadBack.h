// The start point of an entity-drawing action, read back by the run's own
// text at its end (three JVarResult calls with no variable to fill), so
// that it costs no compiled input of its own.
#pragma once

#include <afx.h>

struct StartReadBack {
  CString values[3];  // the last three values handed over
  int count = 0;
};

// Set by ExecuteScript while its run's text executes; null otherwise.
extern StartReadBack* g_pStartReadBack;
