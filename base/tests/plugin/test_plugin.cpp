// A module that registers named functions, for the table's unload tests,
// and looks at the process-wide objects from its side.
#include "STDFunctionTable.h"
#include "STDGlobeInfo.h"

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

extern "C" __attribute__((visibility("default"))) int ZkTestHasFunction(const wchar_t* name) {
  return STDFunctionTable()->HasFunction(name);
}

extern "C" __attribute__((visibility("default"))) void ZkTestSetSelectFolder(const wchar_t* folder) {
  STDGlobeInfo()->m_sSelectFolder = folder;
}
