/*
 * Copies the caller's 32-bit pixels into a temporary bitmap, blits it to pDC and frees it; failed
 * creation draws nothing.
 */
#include "kits_internal.h"

namespace zkkits {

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

}  // namespace zkkits
