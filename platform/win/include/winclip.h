#pragma once
// Global memory blocks and the process's clipboard.
#include "win_export.h"
#include "wintypes.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define CF_TEXT 1
#define CF_UNICODETEXT 13
#define CF_HDROP 15

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

WIN_API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
WIN_API LPVOID GlobalLock(HGLOBAL hMem);
WIN_API BOOL GlobalUnlock(HGLOBAL hMem);
WIN_API SIZE_T GlobalSize(HGLOBAL hMem);
WIN_API HGLOBAL GlobalFree(HGLOBAL hMem);

WIN_API BOOL OpenClipboard(HWND hWndNewOwner);
WIN_API BOOL CloseClipboard();
WIN_API BOOL EmptyClipboard();
WIN_API HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
WIN_API HANDLE GetClipboardData(UINT uFormat);
WIN_API BOOL IsClipboardFormatAvailable(UINT format);
WIN_API int CountClipboardFormats();
WIN_API UINT EnumClipboardFormats(UINT format);
WIN_API UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);
WIN_API int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount);
