#pragma once
// Drawing shared by the bar kits.
#include <afxext.h>

namespace zkkits {

// Draws cx x cy pixels (0x00RRGGBB, top-down rows) at (x, y).
void BlitPixels(CDC* pDC, int x, int y, int cx, int cy, const DWORD* pPixels);

// Paints a tool bar's buttons: the face, a pressed or checked button sunk,
// the button's image from the bar's image strip in its own colours (greyed
// when disabled), the button's text when it has one, and the arrow of a
// drop-down button.
void PaintToolBar(CToolBar* pBar, CDC* pDC);

}  // namespace zkkits
