/*
 * Reads, writes, lists and deletes registry keys and values. No handle is kept: each call opens
 * its key and closes it before returning. The writers go through a helper that creates a missing
 * key, while reading, listing and tree deletion fail on one. Results are Win32 error codes, except
 * that enumKeyName returns 1 or 0. A view of 1 selects the 64-bit registry view and any other
 * value the default one.
 */
#include "Reg.h"

#include <vector>

namespace {

REGSAM ViewFlag(int view) { return view == 1 ? KEY_WOW64_64KEY : 0; }

long CreateKey(HKEY root, LPCWSTR subKey, int view, HKEY& key) {
  DWORD disposition = 0;
  return RegCreateKeyExW(root, subKey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | ViewFlag(view), NULL, &key,
                         &disposition);
}

long SetRaw(HKEY root, LPCWSTR subKey, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size, int view) {
  HKEY key = NULL;
  long r = CreateKey(root, subKey, view, key);
  if (r != ERROR_SUCCESS) return r;
  r = RegSetValueExW(key, valueName, 0, type, data, size);
  RegCloseKey(key);
  return r;
}

// Removes the subkeys depth first, because RegDeleteKeyExW refuses a key that still has any. The
// first failure ends the run, and what was deleted by then stays deleted.
long DeleteTree(HKEY parent, LPCWSTR subKey, REGSAM viewFlag) {
  HKEY key = NULL;
  long r = RegOpenKeyExW(parent, subKey, 0, KEY_ALL_ACCESS | viewFlag, &key);
  if (r != ERROR_SUCCESS) return r;
  // The names first: deleting while enumerating would shift the indexes.
  std::vector<std::wstring> children;
  for (DWORD i = 0;; i++) {
    wchar_t name[256];
    DWORD cch = 256;
    if (RegEnumKeyExW(key, i, name, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
    children.emplace_back(name, cch);
  }
  for (const std::wstring& child : children) {
    r = DeleteTree(key, child.c_str(), viewFlag);
    if (r != ERROR_SUCCESS) {
      RegCloseKey(key);
      return r;
    }
  }
  RegCloseKey(key);
  return RegDeleteKeyExW(parent, subKey, viewFlag, 0);
}

}  // namespace

long CReg::QueryValueEx(HKEY root, LPCWSTR subKey, LPCWSTR valueName, CString& value, int view) {
  HKEY key = NULL;
  long r = RegOpenKeyExW(root, subKey, 0, KEY_READ | ViewFlag(view), &key);
  if (r != ERROR_SUCCESS) return r;
  // 130 characters: the capacity callers have always had (129 and a terminator).
  wchar_t buffer[130] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof(buffer);
  // A longer string gives ERROR_MORE_DATA, and value is left as it was.
  r = RegQueryValueExW(key, valueName, NULL, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return r;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      // The stored data need not hold a terminator, so the scan ends at the first zero or at the
      // returned size.
      size_t n = size / sizeof(wchar_t);
      size_t len = 0;
      while (len < n && buffer[len]) len++;
      value = CString(buffer, static_cast<int>(len));
      return ERROR_SUCCESS;
    }
    case REG_DWORD:
      if (size != sizeof(DWORD)) return ERROR_INVALID_DATA;
      {
        DWORD d = 0;
        memcpy(&d, buffer, sizeof(d));
        // Unsigned, so -1 stored by the int overload reads back as 4294967295.
        value.Format(L"%u", d);
      }
      return ERROR_SUCCESS;
    default:
      return ERROR_INVALID_DATA;
  }
}

long CReg::SetValue(HKEY root, LPCWSTR subKey, LPCWSTR value, LPCWSTR valueName, int view) {
  const wchar_t* text = value ? value : L"";
  // The size counts the terminator: "ab" makes 3 characters. A null value is stored as an empty
  // string.
  const DWORD size = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
  return SetRaw(root, subKey, valueName, REG_SZ, reinterpret_cast<const BYTE*>(text), size, view);
}

long CReg::SetValue(HKEY root, LPCWSTR subKey, int value, LPCWSTR valueName, int view) {
  const DWORD d = static_cast<DWORD>(value);
  return SetRaw(root, subKey, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&d), sizeof(d), view);
}

// Returns only the result of opening the key, so a value that was not there counts as success too.
long CReg::DelValue(HKEY root, LPCWSTR subKey, LPCWSTR valueName, int view) {
  HKEY key = NULL;
  const long r = CreateKey(root, subKey, view, key);
  if (r != ERROR_SUCCESS) return r;
  RegDeleteValueW(key, valueName);
  RegCloseKey(key);
  return r;
}

int CReg::enumKeyName(HKEY root, LPCWSTR subKey, CStringArray& names, int view) {
  HKEY key = NULL;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ | ViewFlag(view), &key) != ERROR_SUCCESS) return 0;
  // Emptied only once the key is open; after a 0 the caller's old names are still there.
  names.RemoveAll();
  for (DWORD i = 0;; i++) {
    wchar_t name[128];
    DWORD cch = 128;
    if (RegEnumKeyExW(key, i, name, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
    names.Add(CString(name, static_cast<int>(cch)));
  }
  RegCloseKey(key);
  return 1;
}

long CReg::DelTreeKey(HKEY root, LPCWSTR subKey, int view) {
  // The caller's root is never closed here.
  return DeleteTree(root, subKey, ViewFlag(view));
}
