// A module that registers named functions, for the table's unload tests.
#include "STDFunctionTable.h"

namespace {
void Hello() { STDFunctionTable()->SetResult(CString(L"hello")); }
}  // namespace

extern "C" __attribute__((visibility("default"))) void ZkTestRegister() {
  STDFunctionTable()->AddFunction(L"PLUGIN_Hello", Hello, 0);
  STDFunctionTable()->AddFunction(L"PLUGIN_Again", Hello, 0);
}

extern "C" __attribute__((visibility("default"))) int ZkTestUnregister() {
  return STDFunctionTable()->DelModuleFunctions(reinterpret_cast<const void*>(&Hello));
}
