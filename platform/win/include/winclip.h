#pragma once
// Global memory blocks and the process's clipboard.
#include "win_export.h"
#include "wintypes.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
// Every block is shareable in process; the flags are accepted and kept.
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE 0x2000

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_DIBV5 17

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

WIN_API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
WIN_API LPVOID GlobalLock(HGLOBAL hMem);
WIN_API BOOL GlobalUnlock(HGLOBAL hMem);
WIN_API SIZE_T GlobalSize(HGLOBAL hMem);
WIN_API HGLOBAL GlobalFree(HGLOBAL hMem);
// Keeps the contents up to the smaller size; GMEM_ZEROINIT zero-fills growth.
// A locked block grows only with GMEM_MOVEABLE. The handle stays the same.
WIN_API HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
WIN_API UINT GlobalFlags(HGLOBAL hMem);  // lock count in the low byte

WIN_API BOOL OpenClipboard(HWND hWndNewOwner);
WIN_API BOOL CloseClipboard();
// The window that had the clipboard open when it was last emptied (NULL when
// that was a NULL window).
WIN_API HWND GetClipboardOwner();
WIN_API HWND GetOpenClipboardWindow();
WIN_API BOOL EmptyClipboard();
WIN_API HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
WIN_API HANDLE GetClipboardData(UINT uFormat);
WIN_API BOOL IsClipboardFormatAvailable(UINT format);
WIN_API int CountClipboardFormats();
WIN_API UINT EnumClipboardFormats(UINT format);
WIN_API UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);
WIN_API int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount);

// CF_BITMAP, CF_PALETTE and CF_ENHMETAFILE carry handles of the drawing layer,
// not global memory. Once set they belong to the clipboard, which deletes them
// with the function that layer registers here (EmptyClipboard, replacement).
typedef BOOL (*ZK_CLIPBOARD_DELETER)(HANDLE hObject);
WIN_API void ZkSetClipboardDeleter(UINT format, ZK_CLIPBOARD_DELETER pfn);
// Deletes such a handle with the registered deleter (FALSE when there is none).
WIN_API BOOL ZkDeleteClipboardObject(UINT format, HANDLE hObject);
// Makes format `to` from a present format `from` on first request, as Windows
// does between CF_BITMAP and CF_DIB; the drawing layer registers these.
typedef HANDLE (*ZK_CLIPBOARD_CONVERTER)(HANDLE hFrom);
WIN_API void ZkSetClipboardConverter(UINT from, UINT to, ZK_CLIPBOARD_CONVERTER pfn);
// Called once, with ctx, when the clipboard is next emptied or replaced (the
// owner's WM_DESTROYCLIPBOARD); a later call replaces an earlier one.
typedef void (*ZK_CLIPBOARD_RELEASED)(void* ctx);
// Delayed rendering: a format set with NULL data is asked of the clipboard's
// owner when first read; the window layer sends it WM_RENDERFORMAT, whose
// SetClipboardData of that format is taken without an OpenClipboard.
typedef void (*ZK_CLIPBOARD_RENDER)(HWND hOwner, UINT format);
WIN_API void ZkSetClipboardRenderer(ZK_CLIPBOARD_RENDER pfn);
// The clipboard's owner loses it (EmptyClipboard by anyone, or another
// program took the desktop's clipboard): the window layer sends it
// WM_DESTROYCLIPBOARD.
typedef void (*ZK_CLIPBOARD_LOST)(HWND hOwner);
WIN_API void ZkSetClipboardLost(ZK_CLIPBOARD_LOST pfn);
// Whether the window owns the clipboard with formats set without data still
// unrendered (it is sent WM_RENDERALLFORMATS before it goes).
WIN_API BOOL ZkClipboardHasDelayed(HWND hOwner);
// The owner went: formats it left unrendered go, the clipboard has no owner.
WIN_API void ZkClipboardOwnerGone(HWND hOwner);
// Another program took the desktop's clipboard: the owner loses it now, what
// the other program offers is read at the next open.
WIN_API void ZkClipboardTakenByDesktop();
WIN_API void ZkSetClipboardReleased(ZK_CLIPBOARD_RELEASED pfn, void* ctx);
