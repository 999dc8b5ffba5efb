// Settings files through the Win32 profile functions.
#include "profile.h"

#include <windows.h>

#include <vector>

namespace glimmer {

CString ProfileRead(const CString& section, const CString& key, const CString& def, const CString& file) {
  // grow the buffer while the value fills it (Windows truncates silently)
  for (DWORD size = 1024; size <= (1u << 20); size *= 4) {
    std::vector<wchar_t> buf(size);
    DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file);
    if (n < size - 1) return CString(buf.data(), (int)n);
  }
  return def;
}

int ProfileWrite(const CString& section, const CString& key, const CString& value, const CString& file) {
  return WritePrivateProfileStringW(section, key, value, file) ? 1 : 0;
}

int ProfileDelete(const CString& section, const CString& key, const CString& file) {
  return WritePrivateProfileStringW(section, key, nullptr, file) ? 1 : 0;
}

}  // namespace glimmer
