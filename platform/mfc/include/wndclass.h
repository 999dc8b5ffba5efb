#pragma once
// Class values of windows (the class cursor, background, icon and style):
// GetClassLongPtr and SetClassLongPtr. A change reaches every window of the
// class, as the system's does.
#include <afxwin.h>

#define GCL_STYLE (-26)
#define GCLP_HCURSOR (-12)
#define GCL_HCURSOR GCLP_HCURSOR
#define GCLP_HBRBACKGROUND (-10)
#define GCL_HBRBACKGROUND GCLP_HBRBACKGROUND
#define GCLP_HICON (-14)
#define GCL_HICON GCLP_HICON

MFC_API ULONG_PTR GetClassLongPtrW(HWND hWnd, int nIndex);
MFC_API ULONG_PTR SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
MFC_API DWORD GetClassLongW(HWND hWnd, int nIndex);
MFC_API DWORD SetClassLongW(HWND hWnd, int nIndex, LONG dwNewLong);
#define GetClassLongPtr GetClassLongPtrW
#define SetClassLongPtr SetClassLongPtrW
#define GetClassLong GetClassLongW
#define SetClassLong SetClassLongW
