/*
 * Paints a whole tool bar into a device context: background first, then button after button with
 * its pressed edge, drop-down arrow and either text or image. Image buttons go through DrawImage,
 * which cuts one picture out of the bar's strip, greys it for a disabled button and hands the
 * pixels to BlitPixels.
 */
#include "kits_internal.h"

#include <vector>

namespace zkkits {

namespace {

void DrawImage(CDC* pDC, HBITMAP hStrip, int index, CSize size, CPoint at, BOOL bEnabled) {
  int cx = 0, cy = 0;
  const DWORD* px = hStrip ? ZkBitmapPixels(hStrip, &cx, &cy) : nullptr;
  // Draws nothing unless the picture lies wholly inside the strip: index 2 at width 16 needs a
  // strip at least 48 wide.
  if (!px || index < 0 || (index + 1) * size.cx > cx || size.cy > cy) return;
  std::vector<DWORD> image((size_t)size.cx * (size_t)size.cy);
  for (int y = 0; y < size.cy; ++y) {
    for (int x = 0; x < size.cx; ++x) {
      DWORD p = px[(size_t)y * cx + (size_t)index * size.cx + x] & 0xFFFFFF;
      if (!bEnabled) {
        // Grey, and lighter: a disabled button.
        const DWORD l = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        // Blends one part luminance with two parts 192: black becomes 128 and white 213, so
        // disabled pictures lose contrast.
        const DWORD g = (l + 2 * 192) / 3;
        p = g << 16 | g << 8 | g;
      }
      image[(size_t)y * size.cx + x] = p;
    }
  }
  BlitPixels(pDC, at.x, at.y, size.cx, size.cy, image.data());
}

}  // namespace

void BlitPixels(CDC* pDC, int x, int y, int cx, int cy, const DWORD* pPixels) {
  HBITMAP bmp = ::CreateBitmap(cx, cy, 1, 32, pPixels);
  if (!bmp) return;
  CDC mem;
  mem.CreateCompatibleDC(pDC);
  HGDIOBJ old = ::SelectObject(mem.m_hDC, bmp);
  pDC->BitBlt(x, y, cx, cy, &mem, 0, 0, SRCCOPY);
  ::SelectObject(mem.m_hDC, old);
  ::DeleteObject(bmp);
}

void PaintToolBar(CToolBar* pBar, CDC* pDC) {
  CRect client;
  pBar->GetClientRect(&client);
  pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
  CFont* font = pBar->GetFont();
  CFont* oldFont = font ? pDC->SelectObject(font) : nullptr;
  pDC->SetBkMode(TRANSPARENT);
  const int n = pBar->GetCount();
  for (int i = 0; i < n; ++i) {
    UINT id = 0, style = 0;
    int image = 0;
    pBar->GetButtonInfo(i, id, style, image);
    if (style & TBSTYLE_SEP) continue;
    // State is looked up by command id, not by position i.
    const int state = pBar->GetToolBarCtrl().GetState((int)id);
    if (state & TBSTATE_HIDDEN) continue;
    CRect rc;
    pBar->GetItemRect(i, &rc);
    const BOOL enabled = (state & TBSTATE_ENABLED) != 0;
    const BOOL down = (state & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
    if (down)
      pDC->Draw3dRect(&rc, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHILIGHT));
    CRect inner(rc);
    if (style & TBSTYLE_DROPDOWN) {
      // The arrow at the right end.
      inner.right -= 10;
      const int ax = inner.right + 2, ay = rc.CenterPoint().y - 1;
      const COLORREF arrow = enabled ? ::GetSysColor(COLOR_BTNTEXT) : ::GetSysColor(COLOR_GRAYTEXT);
      // Rows of 5, 3 and 1 pixels, each starting one further right, form a triangle pointing down.
      for (int k = 0; k < 3; ++k) pDC->FillSolidRect(ax + k, ay + k, 5 - 2 * k, 1, arrow);
    }
    const CString text = pBar->GetButtonText(i);
    if (text.IsEmpty()) {
      // Centres the picture and shifts it a pixel down and right while pressed or checked, as the
      // text branch does.
      const CPoint at(inner.left + (inner.Width() - pBar->m_sizeImage.cx) / 2 + (down ? 1 : 0),
                      inner.top + (inner.Height() - pBar->m_sizeImage.cy) / 2 + (down ? 1 : 0));
      DrawImage(pDC, pBar->m_hbmImageWell, image, pBar->m_sizeImage, at, enabled);
    } else {
      pDC->SetTextColor(enabled ? ::GetSysColor(COLOR_BTNTEXT) : ::GetSysColor(COLOR_GRAYTEXT));
      CRect textRect(inner);
      if (down) textRect.OffsetRect(1, 1);
      pDC->DrawText(text, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  // The caller's device context must not keep the bar's font selected.
  if (oldFont) pDC->SelectObject(oldFont);
}

}  // namespace zkkits
