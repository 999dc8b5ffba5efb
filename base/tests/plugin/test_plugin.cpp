// A module that registers named functions, for the table's unload tests,
// and looks at the process-wide objects from its side.
#include "STDFunctionTable.h"
#include "STDGlobeInfo.h"

namespace {
void Hello() { STDFunctionTable()->SetResult(CString(L"hello")); }
// What this copy of the module answers, so that copies loaded side by side
// can be told apart.
CString g_tag;
void Tagged() { STDFunctionTable()->SetResult(g_tag); }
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

// Registers name to a function answering tag; returns AddFunction's answer.
extern "C" __attribute__((visibility("default"))) int ZkTestRegisterTagged(const wchar_t* name, const wchar_t* tag,
                                                                           int failIfExists) {
  const int added = STDFunctionTable()->AddFunction(name, Tagged, failIfExists);
  if (added) g_tag = tag;
  return added;
}
