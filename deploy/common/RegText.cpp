// See RegText.h.
#include "RegText.h"

#include <vector>

// Reads a registry string in two calls, the first for its type and byte size, the second into a
// zeroed buffer with at least one character to spare, so that data stored without a closing zero
// still ends; an opened key is closed whatever follows.
LONG ReadRegText(HKEY root, const CString& key, const CString& value, CString& out, REGSAM extraAccess) {
  HKEY k = nullptr;
  LONG rc = RegOpenKeyExW(root, key, 0, KEY_READ | extraAccess, &k);
  if (rc != ERROR_SUCCESS) return rc;
  const wchar_t* name = value.IsEmpty() ? nullptr : value.GetString();
  DWORD type = 0, size = 0;
  rc = RegQueryValueExW(k, name, nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) rc = ERROR_INVALID_DATA;
  if (rc == ERROR_SUCCESS) {
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, 0);
    DWORD got = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &got);
    if (rc == ERROR_SUCCESS) out = buf.data();
  }
  RegCloseKey(k);
  return rc;
}
