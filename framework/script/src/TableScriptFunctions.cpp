// The function the table and script names of scripts run: this system
// answers them with nothing; a module that registers one of them later
// replaces the empty one.
#include "TableScriptFunctions.h"

void TableScriptNoOperation() {}
