#pragma once
// Frames for one test and rendering a window with the drawing calls
// recorded, for the kits' tests.
#include <afxwin.h>

#include <string>
#include <vector>

namespace kits_test {

struct Rendered {
  HBITMAP bmp = nullptr;
  std::vector<ZkDcRecord> recs;
  Rendered() = default;
  Rendered(const Rendered&) = delete;
  Rendered& operator=(const Rendered&) = delete;
  ~Rendered() {
    if (bmp) DeleteObject(bmp);
  }
};

// Renders a top-level window, recording what every window of it draws.
inline void Render(HWND hTop, Rendered& out) {
  HDC rec = CreateCompatibleDC(nullptr);
  ZkDcSetRecording(rec, TRUE);
  out.bmp = ZkRenderWindow(hTop, rec);
  out.recs = ZkDcRecords(rec);
  DeleteDC(rec);
}

inline COLORREF At(HBITMAP b, int x, int y) {
  int cx, cy;
  DWORD* px = ZkBitmapPixels(b, &cx, &cy);
  if (!px || x < 0 || y < 0 || x >= cx || y >= cy) return CLR_INVALID;
  DWORD v = px[y * cx + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Pixels within r that differ from the colour `ground`.
inline int Inked(HBITMAP b, const CRect& r, COLORREF ground) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += At(b, x, y) != ground ? 1 : 0;
  return n;
}

// A window's rectangle (whole, or its client area) in the coordinates of the
// rendered top-level window.
inline CRect InTop(HWND hTop, HWND h, bool client = false) {
  CRect top, r;
  ::GetWindowRect(hTop, &top);
  if (client) {
    ::GetClientRect(h, &r);
    POINT o{0, 0};
    ::ClientToScreen(h, &o);
    r.OffsetRect(o.x, o.y);
  } else {
    ::GetWindowRect(h, &r);
  }
  r.OffsetRect(-top.left, -top.top);
  return r;
}

// The recorded calls of one window whose operation is op (and text, when given).
inline std::vector<const ZkDcRecord*> Find(const Rendered& r, HWND h, const wchar_t* op, const wchar_t* text = nullptr) {
  std::vector<const ZkDcRecord*> v;
  for (const auto& c : r.recs)
    if (c.hWnd == h && c.op == op && (!text || c.text == text)) v.push_back(&c);
  return v;
}

// A frame made with new for one test, created and shown; `watched` is
// cleared when its window goes (the frame deletes itself then).
template <class F>
F* OpenFrame(CFrameWnd*& watched, LPCTSTR title, const RECT& rc) {
  ZkResetInput();
  F* f = new F;
  ZkWatchFrame(f, &watched);
  if (!f->Create(NULL, title, WS_OVERLAPPEDWINDOW, rc)) return nullptr;
  f->ShowWindow(SW_SHOW);
  return f;
}
inline void CloseFrame(CFrameWnd*& watched) {
  ZkResetInput();
  if (watched) watched->DestroyWindow();
}

// A window's rectangle in the client coordinates of another (its parent).
inline CRect InClient(CWnd* parent, CWnd* w) {
  CRect rc;
  w->GetWindowRect(&rc);
  parent->ScreenToClient(&rc);
  return rc;
}

}  // namespace kits_test
