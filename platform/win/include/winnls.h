/*
 * Declares the conversions between byte strings in a code page and wide strings, with the code
 * page numbers and flag bits they take. Strict checking has a different bit each way: 0x08 towards
 * wide characters, 0x80 back to bytes.
 */
#pragma once
// Code pages. wchar_t is UTF-32 here; these calls never produce surrogates.
#include "wintypes.h"
#include "win_export.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

// The cb length counts bytes and the cch length counts wchar_t elements. U+1F600, for instance, is
// four bytes in UTF-8 but one element here, where UTF-16 would need two.
WIN_API int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                LPWSTR lpWideCharStr, int cchWideChar);
WIN_API int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                LPBOOL lpUsedDefaultChar);
WIN_API UINT GetACP();
WIN_API UINT GetOEMCP();
WIN_API BOOL IsDBCSLeadByte(BYTE TestChar);
WIN_API BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
WIN_API BOOL IsValidCodePage(UINT CodePage);

// The user's locale information.
#include "winlocale.h"
