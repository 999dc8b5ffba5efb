#pragma once
// Settings-file access for LoadAllData/SaveAllData.
#include <afx.h>

namespace glimmer {
CString ProfileRead(const CString& section, const CString& key, const CString& def, const CString& file);
int ProfileWrite(const CString& section, const CString& key, const CString& value, const CString& file);
int ProfileDelete(const CString& section, const CString& key, const CString& file);
}  // namespace glimmer
