// Script function names for tables and scripts that this system answers with
// nothing; a module that registers one of them later replaces the empty one.
#include <afx.h>

#include "STDGlobeInfo.h"
#include "TableScriptFunctions.h"

namespace {

const wchar_t* const kTableScriptNames[] = {
    L"QN_tableOpen",   L"QN_tableGet",    L"QN_tableSet",   L"QN_tableImage",
    L"QN_tableDraw",   L"QN_tableEdit",   L"QN_excel2table", L"QN_table2excel",
    L"QN_scriptOpen",  L"QN_scriptGet",   L"QN_scriptSet",  L"QN_scriptRun"};

}  // namespace

void TableScriptNoOperation() {}

void RegisterTableScriptFunctions() {
  for (const wchar_t* name : kTableScriptNames) STDGlobeInfo()->AddFunction(name, TableScriptNoOperation, 0);
}
