#pragma once
// CReg: the base library's registry operations, each opening and closing its
// own keys. view 1 works in the 64-bit registry view, any other value in the
// process's default view. Results are registry result codes (0 success)
// unless stated.
#include <afx.h>
#include <afxcoll.h>
#include <windows.h>
#include "BasaluneExport.h"

class BASALUNE_API CReg {
 public:
  CReg() {}
  CReg(const CReg&) {}
  CReg& operator=(const CReg&) { return *this; }

  // A string value of up to 129 characters; longer ones give ERROR_MORE_DATA.
  // A DWORD value comes back as its decimal text. value is unchanged on failure.
  static long QueryValueEx(HKEY root, LPCWSTR subKey, LPCWSTR valueName, CString& value, int view);
  // Creates the key and any missing keys on its path.
  static long SetValue(HKEY root, LPCWSTR subKey, LPCWSTR value, LPCWSTR valueName, int view);
  static long SetValue(HKEY root, LPCWSTR subKey, int value, LPCWSTR valueName, int view);
  // Creates the key when missing; a missing value is not an error.
  static long DelValue(HKEY root, LPCWSTR subKey, LPCWSTR valueName, int view);
  // 1 listed (names below 128 characters, up to the first longer one), 0 key not opened.
  static int enumKeyName(HKEY root, LPCWSTR subKey, CStringArray& names, int view);
  // Deletes the key with all its subkeys, deepest first.
  static long DelTreeKey(HKEY root, LPCWSTR subKey, int view);
};
