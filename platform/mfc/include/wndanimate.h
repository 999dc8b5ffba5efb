#pragma once
// Reached through wnduser.h too.
#include "wnduser.h"

// Window animation: AW_BLEND fades through alpha steps on the process
// clock; the other kinds only show or hide the window after the time.
#define AW_HOR_POSITIVE 0x00000001
#define AW_HOR_NEGATIVE 0x00000002
#define AW_VER_POSITIVE 0x00000004
#define AW_VER_NEGATIVE 0x00000008
#define AW_CENTER 0x00000010
#define AW_HIDE 0x00010000
#define AW_ACTIVATE 0x00020000
#define AW_SLIDE 0x00040000
#define AW_BLEND 0x00080000
MFC_API BOOL AnimateWindow(HWND hWnd, DWORD dwTime, DWORD dwFlags);
