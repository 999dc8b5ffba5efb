#pragma once
// Runs one CAD built-in as the script runtime does: through the
// named-function table, with its parameters and object.
#include <afxwin.h>

#include <string>
#include <vector>

#include "STDFunctionTable.h"

// The first result afterwards; "<untouched>" when the handler answered
// nothing.
inline std::wstring RunBuiltin(void (*handler)(), const std::vector<CString>& params, void* object = nullptr) {
  CStringArray list;
  for (const CString& p : params) list.Add(p);
  CStringArray marker;
  marker.Add(L"<untouched>");
  STDFunctionTable()->SetResult(marker);
  STDFunctionTable()->AddFunction(L"ZK_TEST_BUILTIN", handler, 0);
  STDFunctionTable()->RunFunction(L"ZK_TEST_BUILTIN", list, object);
  STDFunctionTable()->DelFunction(L"ZK_TEST_BUILTIN", 0);
  return std::wstring(STDFunctionTable()->GetResult(0).GetString());
}
