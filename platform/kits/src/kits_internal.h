#pragma once
// Drawing shared by the bar kits.
#include <afxext.h>

namespace zkkits {

// Paints a tool bar's buttons: the face, a pressed or checked button sunk,
// the button's image from the bar's image strip in its own colours (greyed
// when disabled), the button's text when it has one, and the arrow of a
// drop-down button.
void PaintToolBar(CToolBar* pBar, CDC* pDC);

}  // namespace zkkits
