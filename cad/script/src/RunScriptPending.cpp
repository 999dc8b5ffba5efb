// QN_RUN and QN_RUN_LAST do nothing until running a script file is built;
// that work replaces this file with its own RunScriptFile.
#include "QuennitEntry.h"

void RunScriptFile(int) {}
