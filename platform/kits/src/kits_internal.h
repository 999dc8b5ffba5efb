#pragma once
// Drawing shared by the kits (tool bars are painted by the window layer).
#include <afxext.h>

namespace zkkits {

// Draws cx x cy pixels (0x00RRGGBB, top-down rows) at (x, y).
void BlitPixels(CDC* pDC, int x, int y, int cx, int cy, const DWORD* pPixels);

}  // namespace zkkits
