// Panes that scroll what does not fit: the content's place, its overflow and
// the scroll positions are the pane's own (window properties and its
// scroll bars), so a pane needs no object beside its window.
#include <algorithm>
#include <cstdint>

#include "zkscrollpane.h"
#include <wndscale.h>

namespace {

const wchar_t kContent[] = L"ZkScrollContent";
const wchar_t kPlaceX[] = L"ZkScrollPlaceX";
const wchar_t kPlaceY[] = L"ZkScrollPlaceY";
const wchar_t kOverX[] = L"ZkScrollOverX";
const wchar_t kOverY[] = L"ZkScrollOverY";
const wchar_t kBusy[] = L"ZkScrollBusy";

void Keep(HWND h, const wchar_t* name, int value) { ::SetPropW(h, name, (HANDLE)(intptr_t)value); }
int Kept(HWND h, const wchar_t* name) { return (int)(intptr_t)::GetPropW(h, name); }

// The pane's client area as it is without scroll bars.
CSize WholeClient(HWND pane) {
  CRect c;
  ::GetClientRect(pane, &c);
  const DWORD style = (DWORD)::GetWindowLongW(pane, GWL_STYLE);
  return CSize(c.Width() + (style & WS_VSCROLL ? ::GetSystemMetrics(SM_CXVSCROLL) : 0),
               c.Height() + (style & WS_HSCROLL ? ::GetSystemMetrics(SM_CYHSCROLL) : 0));
}

// One line of scrolling: what a line of a dialog's text takes at this scale.
int Line() { return ZkScreenFromLogical(20); }

// Moves the content to the bar's new position (clamped to its range).
void ScrollTo(HWND pane, int bar, int pos) {
  HWND content = (HWND)::GetPropW(pane, kContent);
  if (!content || !::IsWindow(content)) return;
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(pane, bar, &si);
  const int most = std::max(0, si.nMax - si.nMin + 1 - (int)si.nPage);
  pos = std::max(0, std::min(pos, most));
  if (pos == si.nPos) return;
  si.fMask = SIF_POS;
  si.nPos = pos;
  ::SetScrollInfo(pane, bar, &si, TRUE);
  const int x = Kept(pane, kPlaceX) - ::GetScrollPos(pane, SB_HORZ);
  const int y = Kept(pane, kPlaceY) - ::GetScrollPos(pane, SB_VERT);
  ::SetWindowPos(content, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(pane, NULL, TRUE);
}

bool Scrolls(HWND pane, int bar) {
  return ::GetPropW(pane, kContent) && (::GetWindowLongW(pane, GWL_STYLE) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL));
}

}  // namespace

void ZkScrollPaneLayout(CWnd* pane, CWnd* content, CRect place, CSize least) {
  if (!pane || !content || !pane->GetSafeHwnd() || !content->GetSafeHwnd()) return;
  const HWND h = pane->m_hWnd;
  // showing or hiding a bar sizes the pane again, which lays it out again: the outer layout finishes
  if (::GetPropW(h, kBusy)) return;
  Keep(h, kBusy, 1);
  ::SetPropW(h, kContent, content->m_hWnd);
  const CSize whole = WholeClient(h);
  const int barW = ::GetSystemMetrics(SM_CXVSCROLL), barH = ::GetSystemMetrics(SM_CYHSCROLL);
  // a bar takes its room from the place where the place reaches under it
  bool down = least.cy > place.Height(), across = false;
  if (down) place.right = std::min<LONG>(place.right, whole.cx - barW);
  across = least.cx > place.Width();
  if (across) {
    place.bottom = std::min<LONG>(place.bottom, whole.cy - barH);
    if (!down && least.cy > place.Height()) {
      down = true;
      place.right = std::min<LONG>(place.right, whole.cx - barW);
    }
  }
  const CSize size(std::max<LONG>(place.Width(), least.cx), std::max<LONG>(place.Height(), least.cy));
  const CSize over(size.cx - place.Width(), size.cy - place.Height());
  Keep(h, kPlaceX, place.left);
  Keep(h, kPlaceY, place.top);
  Keep(h, kOverX, over.cx);
  Keep(h, kOverY, over.cy);
  const CSize view(whole.cx - (down ? barW : 0), whole.cy - (across ? barH : 0));
  // scrolled, the content's far edge comes to the view's (the place may reach past the view)
  const CSize extraOf(across ? std::max<int>(0, place.left + size.cx - view.cx) : 0,
                      down ? std::max<int>(0, place.top + size.cy - view.cy) : 0);
  int pos[2] = {0, 0};
  for (const int bar : {SB_HORZ, SB_VERT}) {
    const int extra = bar == SB_VERT ? extraOf.cy : extraOf.cx, seen = std::max<int>(1, bar == SB_VERT ? view.cy : view.cx);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, seen + extra - 1, (UINT)seen, 0, 0};
    si.nPos = std::min(::GetScrollPos(h, bar), extra);
    if (!extra) si.nPos = 0;
    ::SetScrollInfo(h, bar, &si, TRUE);
    pos[bar == SB_VERT] = si.nPos;
  }
  content->SetWindowPos(NULL, place.left - pos[0], place.top - pos[1], size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  ::RemovePropW(h, kBusy);
}

void ZkScrollPaneLayout(CWnd* pane, CWnd* content, CSize least) {
  if (!pane || !pane->GetSafeHwnd()) return;
  const CSize whole = WholeClient(pane->m_hWnd);
  ZkScrollPaneLayout(pane, content, CRect(0, 0, whole.cx, whole.cy), least);
}

void ZkScrollPaneLayout(CWnd* pane, CWnd* content) {
  if (!content || !content->GetSafeHwnd()) return;
  MINMAXINFO least{};
  content->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
  ZkScrollPaneLayout(pane, content, CSize(std::max<LONG>(0, least.ptMinTrackSize.x), std::max<LONG>(0, least.ptMinTrackSize.y)));
}

CSize ZkScrollPaneOverflow(CWnd* pane) {
  if (!pane || !pane->GetSafeHwnd() || !::GetPropW(pane->m_hWnd, kContent)) return CSize(0, 0);
  return CSize(Kept(pane->m_hWnd, kOverX), Kept(pane->m_hWnd, kOverY));
}

BOOL ZkScrollPaneMessage(CWnd* pane, UINT message, WPARAM wParam, LPARAM) {
  if (!pane || !pane->GetSafeHwnd()) return FALSE;
  const HWND h = pane->m_hWnd;
  if (message == WM_MOUSEWHEEL) {
    // a pane with nothing to scroll leaves the wheel to the windows around it
    if (!Scrolls(h, SB_VERT)) return FALSE;
    const int notches = (short)HIWORD(wParam) / WHEEL_DELTA;
    ScrollTo(h, SB_VERT, ::GetScrollPos(h, SB_VERT) - notches * 3 * Line());
    return TRUE;
  }
  if (message != WM_VSCROLL && message != WM_HSCROLL) return FALSE;
  const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
  if (!::GetPropW(h, kContent)) return FALSE;
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(h, bar, &si);
  int pos = si.nPos;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= Line(); break;
    case SB_LINEDOWN: pos += Line(); break;
    case SB_PAGEUP: pos -= std::max<int>(1, (int)si.nPage - Line()); break;
    case SB_PAGEDOWN: pos += std::max<int>(1, (int)si.nPage - Line()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = (short)HIWORD(wParam); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: return TRUE;
  }
  ScrollTo(h, bar, pos);
  return TRUE;
}

void ZkScrollIntoView(HWND h) {
  if (!h || !::IsWindow(h)) return;
  for (HWND pane = ::GetParent(h); pane;
       pane = (::GetWindowLongW(pane, GWL_STYLE) & WS_CHILD) ? ::GetParent(pane) : NULL) {
    HWND content = (HWND)::GetPropW(pane, kContent);
    if (!content || content == h || !::IsChild(content, h)) continue;
    CRect r, view;
    ::GetWindowRect(h, &r);
    ::ScreenToClient(pane, (POINT*)&r.left);
    ::ScreenToClient(pane, (POINT*)&r.right);
    ::GetClientRect(pane, &view);
    // the control's far edge into view, then its near edge, which wins when it is larger than the view
    for (const int bar : {SB_VERT, SB_HORZ}) {
      if (!Scrolls(pane, bar)) continue;
      const int nearEdge = bar == SB_VERT ? r.top : r.left, farEdge = bar == SB_VERT ? r.bottom : r.right;
      const int end = bar == SB_VERT ? view.bottom : view.right;
      int by = 0;
      if (farEdge > end) by = farEdge - end;
      if (nearEdge - by < 0) by = nearEdge;
      if (by) ScrollTo(pane, bar, ::GetScrollPos(pane, bar) + by);
    }
  }
}
