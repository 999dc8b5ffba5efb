#pragma once
// Locale information: the user's list separator (LOCALE_SLIST), "," unless a
// test sets another (an empty one included).
#include "wintypes.h"
#include "win_export.h"

#ifndef LOCALE_USER_DEFAULT
#define LOCALE_USER_DEFAULT 0x0400
#endif
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_SLIST 0x0000000C
WIN_API int GetLocaleInfoW(LCID Locale, DWORD LCType, LPWSTR lpLCData, int cchData);
#define GetLocaleInfo GetLocaleInfoW
WIN_API void ZkSetLocaleListSeparator(LPCWSTR lpszSeparator);
