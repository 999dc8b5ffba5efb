#pragma once
// The table and script function names scripts may call, registered at load
// to one function that does nothing ("QN_tableOpen" ... "QN_scriptRun").
#include "CorvasetExport.h"

CORVASET_API void RegisterTableScriptFunctions();
// The one function all twelve names run.
CORVASET_API void TableScriptNoOperation();
