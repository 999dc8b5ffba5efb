#pragma once
// The list control's layout messages and arrange codes, the image list's
// shared entries, and the style-change notice the controls hear.
#include "commctrl.h"
#include "wnduser.h"

#ifndef LVA_ALIGNLEFT
#define LVA_ALIGNLEFT 0x0001
#define LVA_ALIGNTOP 0x0002
#define LVA_SNAPTOGRID 0x0005
#endif
#ifndef LVM_GETITEMSPACING
#define LVM_GETITEMSPACING (LVM_FIRST + 51)
#define LVM_SETICONSPACING (LVM_FIRST + 53)
#endif

#ifndef WM_STYLECHANGED
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
// WM_STYLECHANGED's record (lParam; wParam is GWL_STYLE or GWL_EXSTYLE).
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};
typedef STYLESTRUCT* LPSTYLESTRUCT;
#endif

// Appends an image showing the pixels of image iSource without copying them
// (a later write to either gives it pixels of its own); the new index or -1.
MFC_API int ZkImageListAddShared(HIMAGELIST himl, int iSource);
