#pragma once
// A frame at its size now, as the user sees it: every tool bar button whole
// inside its bar and the frame, no bar, pane or tab strip over another, each
// view inside at the least size it names, and the frame's pane (when it should
// show one) with room for both its scroll bars.
#include <afxext.h>
#include <afxwin.h>
#include <zkframeleast.h>

#include <functional>
#include <string>
#include <vector>

namespace zkleast {

inline std::string Text(const CRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

inline std::string NameOf(HWND h) {
  CWnd* w = CWnd::FromHandlePermanent(h);
  const CRuntimeClass* c = w ? w->GetRuntimeClass() : nullptr;
  return std::string(c && c->m_lpszClassName ? c->m_lpszClassName : "window") + " " +
         std::to_string(::GetDlgCtrlID(h));
}

// What the frame's client part holds side by side: its shown children, a
// dock bar's shown bars in its place.
inline std::vector<HWND> Parts(CFrameWnd* frame) {
  std::vector<HWND> parts;
  for (HWND h = ::GetWindow(frame->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(h)) continue;
    CControlBar* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(h));
    if (bar && bar->IsDockBar()) {
      for (HWND b = ::GetWindow(h, GW_CHILD); b; b = ::GetWindow(b, GW_HWNDNEXT))
        if (::IsWindowVisible(b)) parts.push_back(b);
    } else {
      parts.push_back(h);
    }
  }
  return parts;
}

// What the frame cuts or lays over something else at its size now; its pane
// too when it should show one.
inline std::vector<std::string> Faults(CFrameWnd* frame, bool paned) {
  std::vector<std::string> faults;
  CRect client;
  frame->GetClientRect(&client);
  const std::vector<HWND> parts = Parts(frame);
  std::vector<CRect> at;
  for (HWND h : parts) {
    CRect r;
    ::GetWindowRect(h, &r);
    frame->ScreenToClient(&r);
    at.push_back(r);
    if (r.IsRectEmpty()) continue;
    if ((r & client) != r) faults.push_back(NameOf(h) + " at " + Text(r) + " cut by the frame " + Text(client));
    CToolBar* bar = DYNAMIC_DOWNCAST(CToolBar, CWnd::FromHandlePermanent(h));
    if (!bar) continue;
    CRect inside;
    bar->GetClientRect(&inside);
    for (int i = 0; i < bar->GetToolBarCtrl().GetButtonCount(); ++i) {
      if (bar->GetButtonStyle(i) & TBBS_SEPARATOR) continue;
      CRect b;
      bar->GetItemRect(i, &b);
      if ((b & inside) != b)
        faults.push_back(NameOf(h) + " button " + std::to_string(i) + " at " + Text(b) + " cut by its bar " +
                         Text(inside));
    }
  }
  for (size_t i = 0; i < parts.size(); ++i)
    for (size_t j = i + 1; j < parts.size(); ++j)
      if (!(at[i] & at[j]).IsRectEmpty())
        faults.push_back(NameOf(parts[i]) + " at " + Text(at[i]) + " over " + NameOf(parts[j]) + " at " +
                         Text(at[j]));
  // each shown view inside at the least size it names
  std::function<void(HWND)> walk = [&](HWND parent) {
    for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(h)) continue;
      if (DYNAMIC_DOWNCAST(CView, CWnd::FromHandlePermanent(h))) {
        const CSize least = ZkLeastSizeOf(h);
        CRect r;
        ::GetWindowRect(h, &r);
        if (r.Width() < least.cx || r.Height() < least.cy)
          faults.push_back(NameOf(h) + " " + Text(r) + " below its least " + std::to_string(least.cx) + "x" +
                           std::to_string(least.cy));
      }
      walk(h);
    }
  };
  walk(frame->m_hWnd);
  CWnd* pane = frame->GetDlgItem(AFX_IDW_PANE_FIRST);
  if (!paned) {
    if (pane && pane->IsWindowVisible()) faults.push_back("a pane shown");
  } else if (!pane || !pane->IsWindowVisible()) {
    faults.push_back("no pane shown");
  } else {
    CRect r;
    pane->GetWindowRect(&r);
    const int across = 2 * ::GetSystemMetrics(SM_CXVSCROLL), down = 2 * ::GetSystemMetrics(SM_CYHSCROLL);
    if (r.Width() < across || r.Height() < down)
      faults.push_back("the pane " + Text(r) + " too small for its scroll bars");
  }
  return faults;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace zkleast
