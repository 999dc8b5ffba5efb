#pragma once
// The table and script function names scripts may call ("QN_tableOpen" ...
// "QN_scriptRun") are registered among the Office functions, all to one
// function that does nothing.
#include "CorvasetExport.h"

CORVASET_API void TableScriptNoOperation();
