#pragma once
// A registry string value of any length, read the same way by the loader and the set-up.
#include <afx.h>
#include <windows.h>

// Opens the key with KEY_READ plus extraAccess (a registry view flag) and
// reads the string value (empty name: the default value). out changes only
// on success; answers the status of the last registry call (a value of
// another type gives ERROR_INVALID_DATA).
LONG ReadRegText(HKEY root, const CString& key, const CString& value, CString& out, REGSAM extraAccess);
