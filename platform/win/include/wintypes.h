/*
 * Gives the other headers their shared vocabulary: integer types, string pointers, handles,
 * packing macros, small structures and HRESULT codes. Widths come from the fixed-size integer
 * types where plain long would be 64 bits on LP64 systems, while WCHAR follows the platform's
 * wchar_t. UNICODE is defined before any API header tests it, so the unsuffixed call names resolve
 * to the wide forms.
 */
#pragma once
// Win32 base types with their Windows widths (LONG and DWORD are 32 bits).
#include <cstddef>
#include <cstdint>
#include <cwchar>

#ifndef UNICODE
#define UNICODE 1
#endif
#ifndef _UNICODE
#define _UNICODE 1
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// As a typedef this cannot be combined with unsigned; "unsigned __int64" does not compile, so use
// ULONGLONG or UINT64.
typedef int64_t __int64;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef wchar_t WCHAR;
typedef wchar_t TCHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef int* LPINT;
typedef WORD* LPWORD;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef intptr_t SSIZE_T;
typedef uint64_t DWORDLONG;

typedef char* LPSTR;
typedef const char* LPCSTR;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPTSTR;
typedef const wchar_t* LPCTSTR;
typedef char* PSTR;
typedef const char* PCSTR;
typedef wchar_t* PWSTR;
typedef const wchar_t* PCWSTR;
typedef wchar_t* PTSTR;
typedef const wchar_t* PCTSTR;
typedef wchar_t OLECHAR;
typedef wchar_t* BSTR;
typedef const wchar_t* LPCOLESTR;
typedef wchar_t* LPOLESTR;

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD LCID;
typedef WORD LANGID;

// Handles are opaque pointers to distinct incomplete types, as with STRICT.
#define ZK_DECLARE_HANDLE(name) struct name##__; typedef struct name##__* name
// Being void*, it accepts any of the typed handles below without a cast, but turning it back into
// one of them needs a cast.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
ZK_DECLARE_HANDLE(HWND);
ZK_DECLARE_HANDLE(HINSTANCE);
ZK_DECLARE_HANDLE(HKEY);
ZK_DECLARE_HANDLE(HMENU);
ZK_DECLARE_HANDLE(HICON);
ZK_DECLARE_HANDLE(HDC);
ZK_DECLARE_HANDLE(HBITMAP);
ZK_DECLARE_HANDLE(HBRUSH);
ZK_DECLARE_HANDLE(HPEN);
ZK_DECLARE_HANDLE(HFONT);
ZK_DECLARE_HANDLE(HRGN);
ZK_DECLARE_HANDLE(HPALETTE);
ZK_DECLARE_HANDLE(HACCEL);
ZK_DECLARE_HANDLE(HGLOBAL__H);
ZK_DECLARE_HANDLE(HIMAGELIST);
ZK_DECLARE_HANDLE(HDROP);
ZK_DECLARE_HANDLE(HTREEITEM);
ZK_DECLARE_HANDLE(HMONITOR);
ZK_DECLARE_HANDLE(HENHMETAFILE);
ZK_DECLARE_HANDLE(HMETAFILE);
ZK_DECLARE_HANDLE(HRSRC);
ZK_DECLARE_HANDLE(HKL);
typedef HICON HCURSOR;
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HINSTANCE HMODULE;
typedef HKEY* PHKEY;
#undef ZK_DECLARE_HANDLE

// All bits set, so it differs from NULL; a test against NULL does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif
#define CONST const
#define WINAPI
#define CALLBACK
#define APIENTRY
#define PASCAL
#define FAR
#define NEAR
#ifndef IN
#define IN
#endif
#ifndef OUT
#define OUT
#endif
// Counts characters including the terminator, as do the limits below: a drive of 3 is "C:" and its
// null.
#define MAX_PATH 260
#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// The L is pasted onto the argument before any expansion, so only a literal works: _T(NAME)
// becomes LNAME, even when NAME is a macro.
#define _T(x) L##x
#define _TEXT(x) L##x
#define TEXT(x) L##x
#define __T(x) L##x

#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// The result is unsigned. A coordinate of -5 packed into a half comes back as 65531 and must be
// cast to SHORT to be negative again.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// The first argument is the low half: MAKELONG(0x5678, 0x1234) is 0x12345678.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// The step through DWORD keeps the upper 32 bits zero; a high half of 0x8000 would otherwise make
// the LONG negative and extend its sign.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// Red is the lowest byte: RGB(1, 2, 3) is 0x030201, the reverse of the usual 0xRRGGBB notation.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
// Needs a real array; on a pointer, such as an array parameter, it divides the pointer's size
// instead.
#define _countof(a) (sizeof(a) / sizeof((a)[0]))
#define ARRAYSIZE(a) _countof(a)
#define UNREFERENCED_PARAMETER(p) (void)(p)

struct POINT { LONG x; LONG y; };
typedef POINT* LPPOINT;
typedef POINT* PPOINT;
struct SIZE { LONG cx; LONG cy; };
typedef SIZE* LPSIZE;
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef RECT* PRECT;
struct POINTS { SHORT x; SHORT y; };

// Aligned for 32 bits only, so join the halves by shifting into a ULONGLONG rather than casting
// the pointer to a 64-bit type.
struct FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; };
typedef FILETIME* LPFILETIME;
struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

struct GUID { DWORD Data1; WORD Data2; WORD Data3; BYTE Data4[8]; };
typedef GUID UUID;
typedef GUID IID;
typedef GUID CLSID;

// The halves overlay QuadPart with the low one first, which fits little-endian machines: HighPart
// 1 and LowPart 0 read as 4294967296.
union LARGE_INTEGER {
  struct { DWORD LowPart; LONG HighPart; } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct { DWORD LowPart; DWORD HighPart; } u;
  ULONGLONG QuadPart;
};

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// The cast makes the code a negative 32-bit number, which FAILED tests for; the bare constant is
// positive where long has 64 bits.
#define E_FAIL ((HRESULT)0x80004005L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
// Tests the sign only, so S_FALSE counts as success too; compare with S_OK where the difference
// matters.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
