// Painting of windows: update regions that accumulate, BeginPaint and the
// paint clip, erasing with the class background, window shapes, WM_PRINT,
// the frame of top-level windows, the caret, and windows as PNG files.
#include <cairo.h>

#include <algorithm>
#include <map>

#include "dcimpl.h"
#include "wnddisplay.h"

namespace {

// WM_PRINTCLIENT of a window that paints itself in WM_PAINT: BeginPaint
// hands out the print DC instead of the window's own.
std::map<HWND, HDC>& PrintRedirect() {
  // The map is created on first use and never deleted, so lookups still work while static objects
  // are torn down at exit.
  static auto* m = new std::map<HWND, HDC>();
  return *m;
}

ZkRgn ClientRgn(ZkWindow* w) { return zkrgn::FromRect(ZkClientRect(w)); }

// The whole window in its client coordinates.
RECT WholeOfClient(const ZkWindow* w) {
  // The client's top left corner is the origin, so the frame lies at negative coordinates: a 100 x
  // 80 window with insets of 3 at the left and 20 at the top gives (-3, -20, 97, 60).
  const RECT in = ZkNcInsets(w);
  return RECT{-in.left, -in.top, w->rc.right - w->rc.left - in.left, w->rc.bottom - w->rc.top - in.top};
}

// The desktop told of the frame's bands (the client area is not the frame's).
void DamageFrame(HWND h, const ZkWindow* w) {
  // The top and bottom bands take the full width with the corners, the side bands just the rows of
  // the client area, so the bands do not overlap. A side without a frame gives an empty band,
  // which is skipped.
  const RECT all = WholeOfClient(w), cl = ZkClientRect(w);
  const RECT bands[4] = {{all.left, all.top, all.right, 0},
                         {all.left, cl.bottom, all.right, all.bottom},
                         {all.left, 0, 0, cl.bottom},
                         {cl.right, 0, all.right, cl.bottom}};
  for (const RECT& b : bands)
    if (b.right > b.left && b.bottom > b.top) ZkDisplayDriver().Damage(h, b);
}

// Derives the invalid flag from the update region and internalPaint, so it has to run after a
// change to either. It raises the pending paint but does not take it back when the window turns
// out valid.
void Refresh(ZkWindow* w) {
  w->invalid = !w->update.empty() || w->internalPaint;
  if (w->invalid) ZkSetPaintPending();
}

// Children affected by an operation on a window: all with RDW_ALLCHILDREN,
// none with RDW_NOCHILDREN, else unless the window clips its children.
bool Cascade(ZkWindow* w, UINT flags) {
  // RDW_ALLCHILDREN is tested first and so wins when both flags are given.
  if (flags & RDW_ALLCHILDREN) return true;
  if (flags & RDW_NOCHILDREN) return false;
  return !(w->style & WS_CLIPCHILDREN);
}

// The core of invalidating and validating. The area is in client coordinates of h; the change is
// applied to this window and then, if the flags cascade, to its visible children by recursion.
void ApplyRedraw(HWND h, const ZkRgn& area, UINT flags) {
  ZkWindow* w = ZkWin(h);
  if (!w) return;
  // Clipping to the client area keeps the update region inside it. The clipped region is also what
  // the children get, so an area outside the parent's client does not reach them.
  ZkRgn r = zkrgn::Combine(area, ClientRgn(w), RGN_AND);
  if (flags & RDW_INVALIDATE) {
    // A hidden window still collects its update region, but the desktop is not told of damage that
    // nobody can see.
    if (!r.empty() && (w->style & WS_VISIBLE)) ZkDisplayDriver().Damage(h, zkrgn::Box(r));
    w->update = zkrgn::Combine(w->update, r, RGN_OR);
    // The erase flag sticks: a later invalidation without RDW_ERASE does not take back an erase
    // that is still due.
    if ((flags & RDW_ERASE) && !r.empty()) w->erase = true;
  }
  if (flags & RDW_VALIDATE) {
    w->update = zkrgn::Combine(w->update, r, RGN_DIFF);
    if (flags & RDW_NOERASE) w->erase = false;
    // With no area left to paint there is nothing to erase either.
    if (w->update.empty()) w->erase = false;
  }
  if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
  if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  Refresh(w);
  if (!Cascade(w, flags)) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    ZkWindow* cw = ZkWin(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    // the part of the area over the child, in the child's client coordinates
    ZkRgn part = r;
    // The shift is the difference of the two client origins. With the parent's at (100, 100) and
    // the child's at (110, 130) it is (-10, -30), so the parent's point (10, 30) becomes the
    // child's (0, 0).
    POINT co = ZkClientOrigin(c), po = ZkClientOrigin(h);
    zkrgn::Offset(part, po.x - co.x, po.y - co.y);
    if (flags & RDW_INVALIDATE) {
      // the parent paints over the child's frame there too
      if (zkrgn::Touches(part, WholeOfClient(cw))) cw->frameDirty = true;
    }
    // An internal paint is meant for the named window alone, so its flag is removed here; the
    // other flags go down unchanged. The child clips the part to its own client area.
    ApplyRedraw(c, part, flags & ~RDW_INTERNALPAINT);
  }
}

// A valid region wins over the rectangle, and with neither the whole client area is meant. That
// last case dereferences the window, so callers check that h exists first.
ZkRgn AreaOf(HWND h, const RECT* rc, HRGN rgn) {
  ZkWindow* w = ZkWin(h);
  if (rgn && ZkRgnOf(rgn)) return *ZkRgnOf(rgn);
  if (rc) return zkrgn::FromRect(*rc);
  return ClientRgn(w);
}

// Erases ahead of WM_PAINT. The update region stays as it is, so the window is still painted
// afterwards.
void EraseNow(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w || !w->erase) return;
  // Cleared before the message goes out, so that a handler asking for the update area with erasing
  // does not send WM_ERASEBKGND again.
  w->erase = false;
  ZkRgn area = w->update;
  HDC dc = ZkWindowDc(h, false, &area);
  if (dc) {
    ZkSend(h, WM_ERASEBKGND, (WPARAM)dc, 0);
    ZkReleaseWindowDc(dc);
  }
}

}  // namespace

// RDW_NOCHILDREN keeps both helpers to the update region of this one window.
void ZkAddUpdate(HWND h, const ZkRgn& r, bool erase) { ApplyRedraw(h, r, RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | RDW_NOCHILDREN); }
void ZkSubUpdate(HWND h, const ZkRgn& r) { ApplyRedraw(h, r, RDW_VALIDATE | RDW_NOCHILDREN); }

// Resets all four fields together, since invalid is derived from the others. Children keep their
// own update regions.
void ZkClearUpdate(ZkWindow* w) {
  w->update.clear();
  w->erase = false;
  w->internalPaint = false;
  w->invalid = false;
}

// The point is in the same coordinates as w->rc, with the right and bottom edges outside. The
// shape is relative to the window's corner, hence the subtraction.
bool ZkOnWindow(const ZkWindow* w, POINT pt) {
  if (pt.x < w->rc.left || pt.x >= w->rc.right || pt.y < w->rc.top || pt.y >= w->rc.bottom) return false;
  return !w->hasShape || zkrgn::Contains(w->shape, pt.x - w->rc.left, pt.y - w->rc.top);
}

BOOL InvalidateRect(HWND h, const RECT* rc, BOOL erase) {
  if (!h) h = ZkDesktop();
  if (!ZkWin(h)) return FALSE;
  // Children are invalidated too unless the window has WS_CLIPCHILDREN. Passing erase as FALSE
  // leaves an earlier request to erase standing.
  ApplyRedraw(h, AreaOf(h, rc, nullptr), RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
  return TRUE;
}
BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase) {
  if (!ZkWin(h)) return FALSE;
  ApplyRedraw(h, AreaOf(h, nullptr, rgn), RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
  return TRUE;
}
BOOL ValidateRect(HWND h, const RECT* rc) {
  if (!ZkWin(h)) return FALSE;
  ApplyRedraw(h, AreaOf(h, rc, nullptr), RDW_VALIDATE | RDW_NOCHILDREN);
  // Validating everything also drops a pending internal paint. The flag is recomputed here because
  // ApplyRedraw did so while internalPaint could still be set.
  if (!rc) ZkWin(h)->internalPaint = false, Refresh(ZkWin(h));
  return TRUE;
}
BOOL ValidateRgn(HWND h, HRGN rgn) {
  if (!ZkWin(h)) return FALSE;
  ApplyRedraw(h, AreaOf(h, nullptr, rgn), RDW_VALIDATE | RDW_NOCHILDREN);
  return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL bErase) {
  ZkWindow* w = ZkWin(h);
  if (!w) return FALSE;
  if (bErase) EraseNow(h);
  // The window is looked up again because its WM_ERASEBKGND handler may have destroyed it.
  if (!(w = ZkWin(h))) return FALSE;
  if (r) *r = zkrgn::Box(w->update);
  return !w->update.empty();
}
// The caller's region must already exist and is overwritten with a copy; the result is its kind,
// NULLREGION when nothing is to be painted.
int GetUpdateRgn(HWND h, HRGN rgn, BOOL bErase) {
  ZkWindow* w = ZkWin(h);
  ZkRgn* r = ZkRgnOf(rgn);
  if (!w || !r) return ERROR;
  if (bErase) EraseNow(h);
  if (!(w = ZkWin(h))) return ERROR;
  *r = w->update;
  return zkrgn::Kind(*r);
}

BOOL UpdateWindow(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w) return FALSE;
  // WM_PAINT is sent directly and not left to the message loop, and just to this window;
  // RedrawWindow is what walks the children.
  if (w->invalid && ZkVisibleTree(h) && !w->noRedraw) {
    ZkSend(h, WM_PAINT, 0, 0);
    // A handler that returned without BeginPaint leaves its update region in place, so the paint
    // is made pending again.
    if ((w = ZkWin(h))) Refresh(w);
  }
  return TRUE;
}

BOOL RedrawWindow(HWND h, const RECT* rc, HRGN rgn, UINT flags) {
  if (!h) h = ZkDesktop();
  ZkWindow* w = ZkWin(h);
  if (!w) return FALSE;
  if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT))
    ApplyRedraw(h, AreaOf(h, rc, rgn), flags);
  if (flags & (RDW_ERASENOW | RDW_UPDATENOW)) {
    // The list is built breadth first, so a parent paints before its children. It grows while it
    // is walked, which is why the loop uses an index and not an iterator.
    std::vector<HWND> order{h};
    for (size_t i = 0; i < order.size(); ++i) {
      ZkWindow* x = ZkWin(order[i]);
      if (!x || (i > 0 && !Cascade(ZkWin(h), flags) && !(flags & RDW_ALLCHILDREN))) continue;
      for (HWND c : x->children) order.push_back(c);
    }
    for (HWND x : order) {
      // The handler of a window earlier in the list may have destroyed this one.
      if (!ZkWin(x)) continue;
      // RDW_UPDATENOW takes precedence, as BeginPaint erases on its own during the paint.
      if (flags & RDW_UPDATENOW) UpdateWindow(x);
      else EraseNow(x);
    }
  }
  return TRUE;
}

// Works in two modes: while the window is being printed it hands out the print DC, otherwise it
// takes over the update region as the clip of a window DC. EndPaint chooses by the same map, so
// the redirection must not change between the two calls.
HDC BeginPaint(HWND h, LPPAINTSTRUCT ps) {
  ZkWindow* w = ZkWin(h);
  if (!w || !ps) return nullptr;
  memset(ps, 0, sizeof *ps);
  auto redirect = PrintRedirect().find(h);
  if (redirect != PrintRedirect().end()) {
    // printing: the client area on the print DC, nothing validated; what is
    // to paint is what the print DC lets through (the desktop's damaged area)
    ps->hdc = redirect->second;
    ps->rcPaint = ZkClientRect(w);
    RECT clip;
    // If the clip box cannot be had, rcPaint stays the whole client area.
    if (GetClipBox(ps->hdc, &clip) != ERROR) IntersectRect(&ps->rcPaint, &ps->rcPaint, &clip);
    return ps->hdc;
  }
  // Both are copied before ZkClearUpdate empties them. Clearing comes before any message is sent,
  // so what the handler invalidates from here on collects for the next paint and is not lost.
  ZkRgn area = w->update;
  bool erase = w->erase;
  ps->rcPaint = zkrgn::Box(area);
  ZkClearUpdate(w);
  // Taken back by ShowCaret in EndPaint, so that the caret is not painted over; the two calls must
  // stay paired.
  HideCaret(h);
  ps->hdc = ZkWindowDc(h, false, &area);
  // A handler that returns zero has not erased, and fErase then tells the painting code to do it.
  // Without a DC the request is passed on in the same way.
  if (erase && ps->hdc) ps->fErase = !ZkSend(h, WM_ERASEBKGND, (WPARAM)ps->hdc, 0);
  else ps->fErase = erase;
  return ps->hdc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT* ps) {
  // When printing, BeginPaint neither hid the caret nor obtained a DC, and the print DC belongs to
  // whoever started the print.
  if (PrintRedirect().count(h)) return TRUE;
  if (ps && ps->hdc) ReleaseDC(h, ps->hdc);
  ShowCaret(h);
  return TRUE;
}

// The region is in window coordinates, and a null one removes the shape. On success the handle is
// used up; when 0 is returned it still belongs to the caller.
int SetWindowRgn(HWND h, HRGN rgn, BOOL redraw) {
  ZkWindow* w = ZkWin(h);
  if (!w) return 0;
  ZkRgn* r = rgn ? ZkRgnOf(rgn) : nullptr;
  if (rgn && !r) return 0;
  w->hasShape = r != nullptr;
  // The contents are copied, which has to happen before the handle is deleted below.
  w->shape = r ? *r : ZkRgn();
  if (rgn) DeleteObject(rgn);  // the system owns the region from here on
  if (redraw) InvalidateRect(h, nullptr, TRUE);
  return 1;
}
int GetWindowRgn(HWND h, HRGN rgn) {
  ZkWindow* w = ZkWin(h);
  ZkRgn* r = ZkRgnOf(rgn);
  // A window without a shape answers ERROR, and the caller's region is left untouched.
  if (!w || !r || !w->hasShape) return ERROR;
  *r = w->shape;
  return zkrgn::Kind(*r);
}

HBRUSH ZkResolveBrush(HBRUSH b) {
  uintptr_t v = (uintptr_t)b;
  // Small values are colour numbers and not handles: (HBRUSH)(COLOR_BTNFACE + 1) is 16 and becomes
  // the system brush 15. Null passes through and means no brush.
  if (v > 0 && v <= 31) return GetSysColorBrush((int)v - 1);  // COLOR_x + 1
  return b;
}

void ZkEraseBackground(HWND h, HDC hdc) {
  ZkWindow* w = ZkWin(h);
  if (!w || !hdc) return;
  HBRUSH b = nullptr;
  if (ZkIsDialog(h)) {
    // a dialog's face is what it answers to WM_CTLCOLORDLG
    b = ZkResolveBrush((HBRUSH)ZkSend(h, WM_CTLCOLORDLG, (WPARAM)hdc, (LPARAM)h));
    // The handler of WM_CTLCOLORDLG may have destroyed the window.
    if (!ZkWin(h)) return;
    if (!b) b = GetSysColorBrush(COLOR_BTNFACE);
  } else if (w->cls) {
    b = ZkResolveBrush(w->cls->background);
  }
  // A class without a background brush is left unerased, for the window to paint itself.
  if (!b) return;
  RECT r;
  // Filling the clip box is enough, since nothing outside it would reach the surface.
  GetClipBox(hdc, &r);
  FillRect(hdc, &r, b);
}

// --- the frame of windows -------------------------------------------------------------------------
void ZkDrawFrame(HWND h, HDC hdc) {
  // Draws in window coordinates, so the DC's origin must be the window's top left corner, not the
  // client's.
  ZkWindow* w = ZkWin(h);
  if (!w) return;
  RECT in = ZkNcInsets(w);
  int cx = w->rc.right - w->rc.left, cy = w->rc.bottom - w->rc.top;
  RECT all{0, 0, cx, cy};
  if (w->exStyle & WS_EX_CLIENTEDGE) {
    int e = GetSystemMetrics(SM_CXEDGE);
    RECT r{in.left - e, in.top - e, cx - in.right + e, cy - in.bottom + e};
    DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT);
  }
  // WS_CAPTION consists of two bits, one of them WS_BORDER. Comparing with the whole mask keeps a
  // window with a mere border from getting a title bar.
  bool caption = (w->style & WS_CAPTION) == WS_CAPTION;
  // The left inset holds both the border and the sunken edge: an inset of 5 with an edge of 2
  // leaves a border of 3.
  int border = in.left - ((w->exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0);
  if (border > 0) {
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    RECT bands[4] = {{0, 0, cx, border}, {0, cy - border, cx, cy}, {0, 0, border, cy}, {cx - border, 0, cx, cy}};
    for (RECT& b : bands) FillRect(hdc, &b, face);
    // A border without a caption is a plain black line; other frames are raised.
    if (!caption && (w->style & WS_BORDER)) FrameRect(hdc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    else DrawEdge(hdc, &all, EDGE_RAISED, BF_RECT);
  }
  if (caption) {
    int ch = (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    RECT bar{border, border, cx - border, border + ch};
    HBRUSH cap = GetSysColorBrush(GetActiveWindow() == h ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    FillRect(hdc, &bar, cap);
    int saved = SaveDC(hdc);
    LOGFONTW lf{};
    // A negative height asks for the height of the characters without internal leading, here two
    // thirds of the bar: 18 gives -12.
    lf.lfHeight = -(ch * 2 / 3);
    lf.lfWeight = FW_BOLD;
    wcscpy(lf.lfFaceName, L"MS Shell Dlg");
    HFONT f = CreateFontIndirectW(&lf);
    SelectObject(hdc, f);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(GetActiveWindow() == h ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // A square as wide as the bar is high is kept free at the right for the close button, and long
    // titles end in an ellipsis before it.
    RECT tr{bar.left + 4, bar.top, bar.right - ch - 4, bar.bottom};
    DrawTextW(hdc, w->text.c_str(), (int)w->text.size(), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // Restoring first takes the font out of the DC; a font still selected must not be deleted.
    RestoreDC(hdc, saved);
    DeleteObject(f);
    if (w->style & WS_SYSMENU) {
      RECT close{bar.right - ch + 2, bar.top + 2, bar.right - 2, bar.bottom - 2};
      DrawFrameControl(hdc, &close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    }
  }
  // scroll bars: the arrows and the track
  int sbw = GetSystemMetrics(SM_CXVSCROLL), sbh = GetSystemMetrics(SM_CYHSCROLL);
  RECT cl = ZkClientRect(w);
  if (w->style & WS_VSCROLL) {
    // The client area's coordinates are shifted by the insets, which puts the track directly to
    // its right.
    RECT track{in.left + cl.right, in.top, in.left + cl.right + sbw, in.top + cl.bottom};
    FillRect(hdc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT up{track.left, track.top, track.right, track.top + sbw}, down{track.left, track.bottom - sbw, track.right, track.bottom};
    DrawFrameControl(hdc, &up, DFC_SCROLL, DFCS_SCROLLUP);
    DrawFrameControl(hdc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
    // the thumb: where the page shown lies in the range
    const ZkScrollState& s = w->sb[SB_VERT];
    // Computed in 64 bits, since nMax - nMin + 1 can exceed an int.
    const long long range = (long long)s.nMax - s.nMin + 1;
    const int room = (track.bottom - track.top) - 2 * sbw;
    if (range > 0 && s.nPage > 0 && (long long)s.nPage < range && room > 8) {
      // The length follows the share of the page, at least 8 pixels, and the position maps onto
      // the room left over. With a range of 100, a page of 10 and 100 pixels of room, the thumb is
      // 10 long; nPos 45 puts it at 90 * 45 / 90 = 45, and nPos 90 puts it against the lower
      // arrow.
      const int len = std::max(8, (int)(room * (long long)s.nPage / range));
      const int at = (int)((room - len) * (long long)(s.nPos - s.nMin) / std::max<long long>(1, range - s.nPage));
      RECT thumb{track.left, track.top + sbw + at, track.right, track.top + sbw + at + len};
      DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
  }
  if (w->style & WS_HSCROLL) {
    RECT track{in.left, in.top + cl.bottom, in.left + cl.right, in.top + cl.bottom + sbh};
    FillRect(hdc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT l{track.left, track.top, track.left + sbh, track.bottom}, r{track.right - sbh, track.top, track.right, track.bottom};
    DrawFrameControl(hdc, &l, DFC_SCROLL, DFCS_SCROLLLEFT);
    DrawFrameControl(hdc, &r, DFC_SCROLL, DFCS_SCROLLRIGHT);
  }
}

// --- the kept surface of a top-level window --------------------------------------------------------
namespace {

bool HasFrame(const ZkWindow* w) {
  const RECT in = ZkNcInsets(w);
  return in.left || in.top || in.right || in.bottom || (w->style & (WS_VSCROLL | WS_HSCROLL));
}

// Collects what the frame's picture depends on, to be compared with the look last drawn. The place
// is relative to the root, so moving the whole top-level window does not redraw its frames.
ZkFrameLook LookOf(HWND h, const ZkWindow* w, const RECT& rootRect) {
  ZkFrameLook look;
  look.at = ZkWindowRectScreen(h);
  OffsetRect(&look.at, -rootRect.left, -rootRect.top);
  look.style = w->style;
  look.exStyle = w->exStyle;
  // Text and activation count only where a title bar shows them; a new text in a window without
  // one does not redraw its frame.
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    look.active = GetActiveWindow() == h;
    look.caption = w->text;
  }
  for (int b = 0; b < 2; ++b) {
    const ZkScrollState& s = w->sb[b];
    const int v[6] = {s.nMin, s.nMax, (int)s.nPage, s.nPos, s.nTrackPos, (int)s.disabled};
    std::copy(v, v + 6, look.bars[b]);
  }
  return look;
}

// Searches depth first with the parent before its children. A hidden window hides its whole
// subtree, while one with noRedraw is merely passed over and its children are still searched.
HWND FirstToPaint(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if (w->invalid && !w->noRedraw) return h;
  for (HWND c : w->children)
    if (HWND r = FirstToPaint(c)) return r;
  return nullptr;
}

void DrawFrames(HWND h, const RECT& rootRect) {
  ZkWindow* w = ZkWin(h);
  if (!w || !(w->style & WS_VISIBLE) || w->noRedraw) return;
  if (HasFrame(w)) {
    // Taken before drawing and stored afterwards, so a change made by the WM_NCPAINT handler shows
    // up as a difference in the next round.
    ZkFrameLook look = LookOf(h, w, rootRect);
    if (w->frameDirty || !(look == w->frameLook)) {
      HDC dc = ZkWindowDc(h, true, nullptr);
      int s = SaveDC(dc);
      ZkDrawFrame(h, dc);
      RestoreDC(dc, s);
      const RECT& x = w->ncExtra;
      if (x.left || x.top || x.right || x.bottom) ZkSend(h, WM_NCPAINT, 1, (LPARAM)dc);
      ZkReleaseWindowDc(dc);
      // The WM_NCPAINT handler may have destroyed the window.
      if (!(w = ZkWin(h))) return;
      w->frameLook = look;
      w->frameDirty = false;
      // where the frame is now, which no invalidated area need cover
      DamageFrame(h, w);
    }
  }
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) DrawFrames(c, rootRect);
}

// Hidden windows are marked as well, so their frames are drawn once they are shown.
void MarkFrames(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w) return;
  w->frameDirty = true;
  for (HWND c : w->children) MarkFrames(c);
}

}  // namespace

// Draws nothing itself: it marks the frame and reports the damage, and DrawFrames draws it when
// the kept surface is next painted.
void ZkFrameChanged(HWND h) {
  ZkWindow* w = ZkWin(h);
  if (!w || !(w->style & WS_VISIBLE)) return;
  w->frameDirty = true;
  DamageFrame(h, w);
}

// Brings the kept surface up to date: client areas first through WM_PAINT, then the frames that
// are marked or look different. The caret is not drawn into it.
cairo_surface_t* ZkPaintKept(HWND root) {
  ZkWindow* w = ZkWin(root);
  if (!w) return nullptr;
  unsigned made = 0;
  ZkKeptSurface(root, &made);
  // A new number means the surface was made anew and holds none of the earlier painting, so every
  // frame is marked and all windows are invalidated.
  if (made != w->keptMade) {
    w->keptMade = made;
    MarkFrames(root);
    RedrawWindow(root, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  // as the loop's WM_PAINT goes, bounded: windows that invalidate each other
  // as they paint are left to the next round
  for (int n = 0; n < 4096; ++n) {
    // The search starts from the root each time, because the last handler may have destroyed,
    // shown or invalidated windows.
    HWND x = FirstToPaint(root);
    if (!x) break;
    ZkSend(x, WM_PAINT, 0, 0);
    // A handler that never calls BeginPaint would otherwise stay the first window found and use up
    // all the rounds.
    if (ZkWindow* xw = ZkWin(x)) ZkClearUpdate(xw);
  }
  if (!ZkWin(root)) return nullptr;
  DrawFrames(root, ZkWindowRectScreen(root));
  return ZkKeptSurface(root, nullptr);
}

namespace {
bool g_caretOff = false;
}  // namespace
// Setting the flag repaints nothing; it takes effect the next time a caret is drawn.
void ZkSetCaretBlinkedOff(bool off) { g_caretOff = off; }
bool ZkCaretBlinkedOff() { return g_caretOff; }

void ZkDrawCaret(HWND h, HDC hdc) {
  HWND owner;
  RECT rc;
  HBITMAP bmp;
  bool visible;
  if (!ZkCaretInfo(&owner, &rc, &bmp, &visible) || owner != h || !visible || ZkCaretBlinkedOff()) return;
  ZkDcState* d = ZkDc(hdc);
  if (!d) return;
  int cx = 0, cy = 0;
  // The value 1 marks a gray caret and is not a bitmap handle, so it must not be looked up.
  const DWORD* px = bmp && bmp != (HBITMAP)1 ? ZkBitmapPixels(bmp, &cx, &cy) : nullptr;
  if (!px) {
    // A solid caret inverts what lies under it, and a gray one XORs it with mid gray. Either one
    // drawn twice restores the picture.
    ZkDcFillDevRect(d, ZkDcRect(d, rc), bmp == (HBITMAP)1 ? RGB(128, 128, 128) : 0, bmp == (HBITMAP)1 ? R2_XORPEN : R2_NOT);
    return;
  }
  // a bitmap caret is XORed on: its white pixels invert
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x)
      if (px[(size_t)y * cx + x] & 0xFFFFFF) {
        // Goes through the DC's mapping, so the same code serves the print DC and the small bitmap
        // of ZkCaretOverKept.
        POINT p = ZkDcPt(d, rc.left + x, rc.top + y);
        DWORD v = px[(size_t)y * cx + x];
        // The pixels hold red in the high byte and a COLORREF holds it in the low one, so the
        // channels are taken apart and put together again.
        ZkDcFillDevRect(d, RECT{p.x, p.y, p.x + 1, p.y + 1}, RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF), R2_XORPEN);
      }
}

// Returns a copy of the kept pixels under the caret with the caret drawn in, or null if none shows
// within the area; the kept surface stays without it. The caller deletes the bitmap, and its place
// on the root is stored only on success.
HBITMAP ZkCaretOverKept(HWND root, const RECT& within, RECT* at) {
  HWND owner = nullptr;
  RECT rc{};
  HBITMAP caretBmp = nullptr;
  bool visible = false;
  if (!ZkCaretInfo(&owner, &rc, &caretBmp, &visible) || !owner || !visible || ZkCaretBlinkedOff() ||
      ZkRoot(owner) != root)
    return nullptr;
  const RECT rr = ZkWindowRectScreen(root);
  const POINT co = ZkClientOrigin(owner);
  RECT on = rc;
  // From the owner's client coordinates to the root's: a client origin of (120, 150) in a root at
  // (100, 100) shifts by (20, 50).
  OffsetRect(&on, co.x - rr.left, co.y - rr.top);
  if (!IntersectRect(&on, &on, &within)) return nullptr;
  const ZkRgn shown = zkrgn::Intersect(ZkShownOnRoot(owner, false), on);
  if (shown.empty()) return nullptr;
  cairo_surface_t* kept = ZkKeptSurface(root, nullptr);
  const RECT box = zkrgn::Box(shown);
  const int bw = box.right - box.left, bh = box.bottom - box.top;
  // The rows are copied straight from memory below, so the box must lie entirely inside the
  // surface.
  if (box.left < 0 || box.top < 0 || box.right > cairo_image_surface_get_width(kept) ||
      box.bottom > cairo_image_surface_get_height(kept))
    return nullptr;
  HBITMAP bmp = ZkCreateFilledBitmap(bw, bh, RGB(255, 255, 255));
  int cx = 0, cy = 0;
  ZkPixels* px = bmp ? ZkBitmapVector(bmp, &cx, &cy) : nullptr;
  if (!px) {
    if (bmp) DeleteObject(bmp);
    return nullptr;
  }
  // Pending cairo drawing must reach the pixels before they are read directly.
  cairo_surface_flush(kept);
  const unsigned char* data = cairo_image_surface_get_data(kept);
  const int stride = cairo_image_surface_get_stride(kept);
  // The two strides differ in unit: the surface's is in bytes, the bitmap's rows are cx pixels of
  // 4 bytes each.
  for (int y = 0; y < bh; ++y)
    memcpy(px->data() + (size_t)y * cx, data + (size_t)(box.top + y) * stride + (size_t)box.left * 4, (size_t)bw * 4);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  ZkRgn clip = shown;
  zkrgn::Offset(clip, -box.left, -box.top);
  HRGN r = ZkNewRgn(clip);
  // The DC keeps a copy of the region, so the handle can be deleted at once.
  SelectClipRgn(dc, r);
  DeleteObject(r);
  // Lets ZkDrawCaret go on using client coordinates. With the shift of (20, 50) and a caret at
  // (30, 10) the box starts at (50, 60); the origin becomes (-30, -10) and the caret lands at (0,
  // 0).
  SetViewportOrgEx(dc, co.x - rr.left - box.left, co.y - rr.top - box.top, nullptr);
  ZkDrawCaret(owner, dc);
  SelectObject(dc, old);
  DeleteDC(dc);
  *at = box;
  return bmp;
}

cairo_surface_t* ZkPaintTopLevel(HWND root, RECT* part) {
  cairo_surface_t* kept = ZkPaintKept(root);
  if (!kept || !ZkWin(root)) return nullptr;
  cairo_surface_flush(kept);
  const RECT all{0, 0, cairo_image_surface_get_width(kept), cairo_image_surface_get_height(kept)};
  // The caller's rectangle is narrowed to the surface, and the result has the size of the narrowed
  // one; an empty overlap returns null.
  if (!IntersectRect(part, part, &all)) return nullptr;
  const int w = part->right - part->left, h = part->bottom - part->top;
  const int stride = cairo_image_surface_get_stride(kept);
  // Points at the part's first pixel. Rows stay a full stride of the kept surface apart, which is
  // why that stride is passed on when the pixels are shared.
  unsigned char* from = cairo_image_surface_get_data(kept) + (size_t)part->top * stride + (size_t)part->left * 4;
  RECT at{};
  HBITMAP caret = ZkCaretOverKept(root, *part, &at);
  int cx = 0, cy = 0;
  ZkPixels* px = caret ? ZkBitmapVector(caret, &cx, &cy) : nullptr;
  cairo_surface_t* out = nullptr;
  if (px) {
    // the caret within: the part copied with the caret drawn in
    out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(out);
    unsigned char* to = cairo_image_surface_get_data(out);
    const int ts = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; ++y) memcpy(to + (size_t)y * ts, from + (size_t)y * stride, (size_t)w * 4);
    // The caret's box was clipped to the part, so its rows fit into the copy once the part's
    // corner is subtracted.
    for (int y = 0; y < cy; ++y)
      memcpy(to + (size_t)(at.top - part->top + y) * ts + (size_t)(at.left - part->left) * 4, px->data() + (size_t)y * cx,
             (size_t)cx * 4);
    cairo_surface_mark_dirty(out);
  } else {
    // else the kept pixels themselves, handed over as they are
    out = cairo_image_surface_create_for_data(from, CAIRO_FORMAT_RGB24, w, h, stride);
  }
  // Only now, since px points into this bitmap. Without a caret the returned surface borrows the
  // kept pixels and must not be used after the kept surface is gone.
  if (caret) DeleteObject(caret);
  return out;
}

// --- WM_PRINT ---------------------------------------------------------------------------------------
void ZkPrintWindow(HWND h, HDC hdc, DWORD flags) {
  ZkWindow* w = ZkWin(h);
  ZkDcState* d = ZkDc(hdc);
  if (!w || !d) return;
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(h)) return;
  HWND prevRec = d->recWnd;
  d->recWnd = h;
  RECT in = ZkNcInsets(w);
  RECT cl = ZkClientRect(w);
  if (flags & PRF_NONCLIENT) {
    int s = SaveDC(hdc);
    ZkDrawFrame(h, hdc);
    RestoreDC(hdc, s);
    const RECT& x = w->ncExtra;
    if (x.left || x.top || x.right || x.bottom) {
      // the room the window keeps for itself: it draws it, in window coordinates
      s = SaveDC(hdc);
      ZkSend(h, WM_NCPAINT, 1, (LPARAM)hdc);
      RestoreDC(hdc, s);
      if (!ZkWin(h)) return;
    }
  }
  int s = SaveDC(hdc);
  // From here the origin is the client's corner, and the clip keeps client painting and children
  // off the frame.
  OffsetViewportOrgEx(hdc, in.left, in.top, nullptr);
  IntersectClipRect(hdc, 0, 0, cl.right, cl.bottom);
  if (flags & PRF_ERASEBKGND) {
    // Each message gets its own saved state, so a font, colour or origin set by one handler does
    // not reach the next.
    int e = SaveDC(hdc);
    ZkSend(h, WM_ERASEBKGND, (WPARAM)hdc, 0);
    RestoreDC(hdc, e);
  }
  if (flags & PRF_CLIENT) {
    int c = SaveDC(hdc);
    ZkSend(h, WM_PRINTCLIENT, (WPARAM)hdc, (LPARAM)flags);
    RestoreDC(hdc, c);
    if (ZkWin(h)) ZkDrawCaret(h, hdc);
  }
  if ((flags & PRF_CHILDREN) && ZkWin(h)) {
    // bottom of the z-order first, so that upper windows cover lower ones;
    // a child wholly outside what is drawn (the desktop's damaged area, a
    // caret's rectangle) is not visited
    std::vector<HWND> kids = ZkWin(h)->children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      ZkWindow* cw = ZkWin(*it);
      if (!cw || !(cw->style & WS_VISIBLE) || !RectVisible(hdc, &cw->rc)) continue;
      int k = SaveDC(hdc);
      OffsetViewportOrgEx(hdc, cw->rc.left, cw->rc.top, nullptr);
      IntersectClipRect(hdc, 0, 0, cw->rc.right - cw->rc.left, cw->rc.bottom - cw->rc.top);
      if (cw->hasShape) {
        ZkRgn shape = cw->shape;
        // Clip regions are in device coordinates, unlike the shape, so it is moved to where the
        // child's corner lies on the device.
        POINT o = ZkDcPt(d, 0, 0);
        zkrgn::Offset(shape, o.x, o.y);
        HRGN r = ZkNewRgn(shape);
        ExtSelectClipRgn(hdc, r, RGN_AND);
        DeleteObject(r);
      }
      // Visibility was tested above, so that check is dropped. Children print frame, background
      // and client whatever the parent was asked for, and PRF_CHILDREN passes on the descent.
      ZkSend(*it, WM_PRINT, (WPARAM)hdc, (LPARAM)((flags & ~PRF_CHECKVISIBLE) | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND));
      RestoreDC(hdc, k);
    }
  }
  RestoreDC(hdc, s);
  d->recWnd = prevRec;
}

HDC ZkPrintingDc(HWND h) {
  auto redirect = PrintRedirect().find(h);
  return redirect == PrintRedirect().end() ? nullptr : redirect->second;
}

bool ZkPrintingAnyWindow() { return !PrintRedirect().empty(); }

// WM_PRINTCLIENT of windows that paint in WM_PAINT: their painting, onto the print DC.
LRESULT ZkPrintClientByPaint(HWND h, HDC hdc) {
  // A window already being printed this way is refused, which ends the recursion when its WM_PAINT
  // leads back to WM_PRINTCLIENT.
  if (!ZkWin(h) || !ZkDc(hdc) || PrintRedirect().count(h)) return 0;
  // The entry must stand while WM_PAINT runs, since BeginPaint and EndPaint look it up. It covers
  // this window only, not its children.
  PrintRedirect()[h] = hdc;
  int s = SaveDC(hdc);
  ZkSend(h, WM_PAINT, (WPARAM)hdc, 0);
  RestoreDC(hdc, s);
  PrintRedirect().erase(h);
  return 0;
}

// --- windows to PNG ---------------------------------------------------------------------------------
HBITMAP ZkRenderWindow(HWND h, HDC rec) {
  ZkWindow* w = ZkWin(h);
  if (!w) return nullptr;
  int cx = w->rc.right - w->rc.left, cy = w->rc.bottom - w->rc.top;
  if (cx <= 0 || cy <= 0) return nullptr;
  // white where nothing paints
  HBITMAP bmp = ZkCreateFilledBitmap(cx, cy, RGB(255, 255, 255));
  if (!bmp) return nullptr;
  // A valid DC from the caller is used and left alive; otherwise a memory DC is made and deleted
  // here.
  HDC dc = rec && ZkDc(rec) ? rec : CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  bool topLevel = !(w->style & WS_CHILD);
  // Top-level windows and children with a border, caption or client edge are printed with their
  // frame, other children without.
  ZkSend(h, WM_PRINT, (WPARAM)dc, PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | (topLevel || (w->style & (WS_BORDER | WS_CAPTION)) || (w->exStyle & WS_EX_CLIENTEDGE) ? PRF_NONCLIENT : 0));
  // The bitmap has to leave the DC before the caller, who owns it, can use or delete it.
  SelectObject(dc, old);
  if (dc != rec) DeleteDC(dc);
  return bmp;
}

namespace {
// Cairo delivers the PNG in pieces, so each one is added at the end.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int n) {
  auto* v = (std::vector<unsigned char>*)closure;
  v->insert(v->end(), data, data + n);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

bool ZkPngBytes(cairo_surface_t* s, std::vector<unsigned char>* png) {
  // The buffer is emptied first, so nothing from an earlier use precedes the image; after a
  // failure it may hold an incomplete one.
  png->clear();
  return cairo_surface_write_to_png_stream(s, AppendBytes, png) == CAIRO_STATUS_SUCCESS;
}

bool ZkBitmapPngBytes(HBITMAP bmp, std::vector<unsigned char>* png) {
  int cx = 0, cy = 0;
  ZkPixels* bits = bmp ? ZkBitmapVector(bmp, &cx, &cy) : nullptr;
  if (!bits || cx <= 0 || cy <= 0) return false;
  // The surface uses the bitmap's own pixels without a copy, rows cx * 4 bytes apart, so it must
  // be destroyed before the bitmap. The format ignores the fourth byte of each pixel.
  cairo_surface_t* s = cairo_image_surface_create_for_data((unsigned char*)bits->data(), CAIRO_FORMAT_RGB24, cx, cy, cx * 4);
  const bool ok = ZkPngBytes(s, png);
  cairo_surface_destroy(s);
  return ok;
}

BOOL ZkSaveBitmapPng(HBITMAP bmp, LPCTSTR path) {
  std::vector<unsigned char> png;
  if (!path || !ZkBitmapPngBytes(bmp, &png)) return FALSE;
  return ZkSaveFileBytes(path, png) ? TRUE : FALSE;
}

BOOL ZkWindowToPng(HWND h, LPCTSTR path) {
  HBITMAP bmp = ZkRenderWindow(h);
  if (!bmp) return FALSE;
  BOOL ok = ZkSaveBitmapPng(bmp, path);
  DeleteObject(bmp);
  return ok;
}

// Files that leave the suite go through the platform's atomic save: a
// failed save leaves neither a part of the file nor a temporary one.
bool ZkSaveFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes) {
  return ZkSaveFile(path, bytes.data(), bytes.size()) != FALSE;
}

// --- CWnd members ---------------------------------------------------------------------------------------
void CWnd::InvalidateRgn(CRgn* r, BOOL e) { ::InvalidateRgn(m_hWnd, r ? (HRGN)r->m_hObject : nullptr, e); }
// A null region means the whole client area, as AreaOf resolves it.
void CWnd::ValidateRgn(CRgn* r) { ::ValidateRgn(m_hWnd, r ? (HRGN)r->m_hObject : nullptr); }
int CWnd::GetUpdateRgn(CRgn* r, BOOL e) { return r ? ::GetUpdateRgn(m_hWnd, (HRGN)r->m_hObject, e) : ERROR; }
// The handle passes to the window on success, so the caller must not delete it afterwards.
int CWnd::SetWindowRgn(HRGN r, BOOL b) { return ::SetWindowRgn(m_hWnd, r, b); }
int CWnd::GetWindowRgn(HRGN r) const { return ::GetWindowRgn(m_hWnd, r); }
void CWnd::Print(CDC* p, DWORD f) const {
  if (p) ZkSend(m_hWnd, WM_PRINT, (WPARAM)p->m_hDC, (LPARAM)f);
}
void CWnd::PrintClient(CDC* p, DWORD f) const {
  if (p) ZkSend(m_hWnd, WM_PRINTCLIENT, (WPARAM)p->m_hDC, (LPARAM)f);
}
// Width and height are passed as 0 because the bitmap determines the size.
void CWnd::CreateCaret(CBitmap* b) { ::CreateCaret(m_hWnd, b ? (HBITMAP)b->m_hObject : nullptr, 0, 0); }
void CWnd::CreateSolidCaret(int w, int h) { ::CreateCaret(m_hWnd, nullptr, w, h); }
// The 1 in place of a bitmap is what ZkDrawCaret recognises as a gray caret.
void CWnd::CreateGrayCaret(int w, int h) { ::CreateCaret(m_hWnd, (HBITMAP)1, w, h); }
void CWnd::ShowCaret() { ::ShowCaret(m_hWnd); }
void CWnd::HideCaret() { ::HideCaret(m_hWnd); }
CPoint PASCAL CWnd::GetCaretPos() {
  POINT p{0, 0};
  ::GetCaretPos(&p);
  return p;
}
void PASCAL CWnd::SetCaretPos(POINT p) { ::SetCaretPos(p.x, p.y); }
