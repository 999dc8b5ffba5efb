#pragma once
// Calling named functions as the script runtime does and reading their
// answers as a script reads them.
#include <afx.h>

#include <string>
#include <vector>

#include "STDFunctionTable.h"

// The results: every text up to the first empty one.
inline std::vector<std::wstring> NamedAnswers() {
  std::vector<std::wstring> r;
  for (int i = 0;; i++) {
    const CString s = STDFunctionTable()->GetResult(i);
    if (s.IsEmpty()) break;
    r.push_back(std::wstring(s));
  }
  return r;
}

// Runs a registered name with the parameters; false when it is not registered.
inline bool CallNamed(const wchar_t* name, std::vector<const wchar_t*> params = {}) {
  CStringArray list;
  for (const wchar_t* p : params) list.Add(p);
  return STDFunctionTable()->RunFunction(name, list, nullptr) != 0;
}
