#pragma once
// The kits' temporary folder of one test, with paths as CString.
#include <afx.h>

#include <string>

#include "kits_temp.h"

namespace ctrl_test {

using kits_test::ReadFile;
using kits_test::WriteFile;

struct TempDir : kits_test::TempDir {
  CString W(const std::string& name) const { return CString(kits_test::TempDir::W(name).c_str()); }
  // The folder as a text ending in a separator.
  CString Folder() const { return CString((path.wstring() + L"/").c_str()); }
};

}  // namespace ctrl_test
