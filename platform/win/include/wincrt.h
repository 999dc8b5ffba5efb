#pragma once
// Path splitting of the C run-time.
#include "wintypes.h"
#include "win_export.h"

typedef int errno_t;
WIN_API void _wsplitpath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext);
WIN_API errno_t _wsplitpath_s(const wchar_t* path, wchar_t* drive, size_t driveSize, wchar_t* dir, size_t dirSize,
                              wchar_t* fname, size_t fnameSize, wchar_t* ext, size_t extSize);
WIN_API void _wmakepath(wchar_t* path, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname,
                        const wchar_t* ext);
WIN_API errno_t _wmakepath_s(wchar_t* path, size_t sizeInWords, const wchar_t* drive, const wchar_t* dir,
                             const wchar_t* fname, const wchar_t* ext);
WIN_API void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// Number texts and wide-string helpers of the C run-time (C locale rules).
WIN_API int _wtoi(const wchar_t* s);
WIN_API long _wtol(const wchar_t* s);
WIN_API long long _wtoi64(const wchar_t* s);
WIN_API double _wtof(const wchar_t* s);
WIN_API int _wcsicmp(const wchar_t* a, const wchar_t* b);
WIN_API int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n);
WIN_API wchar_t* _wcslwr(wchar_t* s);
WIN_API wchar_t* _wcsupr(wchar_t* s);
WIN_API wchar_t* _itow(int value, wchar_t* buf, int radix);
WIN_API wchar_t* _ltow(long value, wchar_t* buf, int radix);
WIN_API wchar_t* _ultow(unsigned long value, wchar_t* buf, int radix);
WIN_API wchar_t* _i64tow(long long value, wchar_t* buf, int radix);
