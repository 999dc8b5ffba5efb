#pragma once
// Shared by the drawing and preview view tests: a host window and the
// pixels of a rendered window.
#include <afxwin.h>
#include <wndzk.h>

#include <algorithm>

namespace views_draw {

inline COLORREF PixelOf(const DWORD* px, int cx, int x, int y) {
  DWORD p = px[(size_t)y * cx + x] & 0xFFFFFF;
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Pixels of the rendered window inside rc (window coordinates) whose colour
// differs from bg (or, with bMatch, equals it).
inline int CountIn(HWND h, const RECT& rc, COLORREF c, bool bMatch = false) {
  HBITMAP b = ZkRenderWindow(h);
  int cx = 0, cy = 0;
  DWORD* px = ZkBitmapPixels(b, &cx, &cy);
  int n = 0;
  for (int y = std::max<LONG>(0, rc.top); y < std::min<LONG>(cy, rc.bottom); y++)
    for (int x = std::max<LONG>(0, rc.left); x < std::min<LONG>(cx, rc.right); x++)
      if ((PixelOf(px, cx, x, y) == c) == bMatch) n++;
  DeleteObject(b);
  return n;
}

inline COLORREF PixelAt(HWND h, int x, int y) {
  HBITMAP b = ZkRenderWindow(h);
  int cx = 0, cy = 0;
  DWORD* px = ZkBitmapPixels(b, &cx, &cy);
  COLORREF c = (x >= 0 && y >= 0 && x < cx && y < cy) ? PixelOf(px, cx, x, y) : CLR_INVALID;
  DeleteObject(b);
  return c;
}

// A visible top-level window to put views in.
struct Host {
  CWnd wnd;
  Host(int cx = 640, int cy = 480) {
    wnd.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, cx, cy), nullptr, 0);
  }
  ~Host() {
    if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
  }
};

}  // namespace views_draw
