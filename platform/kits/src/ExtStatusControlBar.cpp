/*
 * Keeps child windows sitting on the panes of a status bar. A control is listed under its pane's
 * command ID, not its index, so it follows the pane when the order changes. AddPaneControl fills
 * the list, and RepositionControls turns each ID into the current index and moves the window onto
 * that pane's rectangle. SetPaneInfo and WindowProc call it again after changes of pane or bar
 * size.
 */
#include "ExtStatusControlBar.h"

IMPLEMENT_DYNAMIC(CExtStatusControlBar, CStatusBar)

CExtStatusControlBar::CExtStatusControlBar() = default;

CExtStatusControlBar::~CExtStatusControlBar() {
  for (const PaneControl& c : m_controls)
    if (c.bAutoDestroy && ::IsWindow(c.hWnd)) ::DestroyWindow(c.hWnd);
}

BOOL CExtStatusControlBar::AddPaneControl(CWnd* pWnd, UINT nID, BOOL bAutoDestroy) {
  return pWnd ? AddPaneControl(pWnd->GetSafeHwnd(), nID, bAutoDestroy) : FALSE;
}

BOOL CExtStatusControlBar::AddPaneControl(HWND hWnd, UINT nID, BOOL bAutoDestroy) {
  // The pane must already exist: an ID the bar does not know is refused, so the indicators have to
  // be set before controls are added.
  if (!m_hWnd || !::IsWindow(hWnd) || CommandToIndex(nID) < 0) return FALSE;
  for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
    // One control per pane. The one replaced is destroyed only if the bar owns it and it is a
    // different window; adding the same window again just renews its entry and flag.
    if (it->nID == nID) {
      if (it->bAutoDestroy && it->hWnd != hWnd && ::IsWindow(it->hWnd)) ::DestroyWindow(it->hWnd);
      m_controls.erase(it);
      break;
    }
  }
  m_controls.push_back(PaneControl{hWnd, nID, bAutoDestroy});
  RepositionControls();
  return TRUE;
}

CWnd* CExtStatusControlBar::GetPaneControl(UINT nID) const {
  for (const PaneControl& c : m_controls)
    if (c.nID == nID && ::IsWindow(c.hWnd)) return CWnd::FromHandle(c.hWnd);
  return nullptr;
}

BOOL CExtStatusControlBar::EnableControl(int nIndex, BOOL bEnable) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  CWnd* control = GetPaneControl(GetItemID(nIndex));
  if (!control) return FALSE;
  control->EnableWindow(bEnable);
  return TRUE;
}

void CExtStatusControlBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  CStatusBar::SetPaneInfo(nIndex, nID, nStyle, cxWidth);
  RepositionControls();
}

void CExtStatusControlBar::RepositionControls() {
  if (!m_hWnd) return;
  for (const PaneControl& c : m_controls) {
    if (!::IsWindow(c.hWnd)) continue;
    const int index = CommandToIndex(c.nID);
    if (index < 0) {
      // Its pane is gone: the control is not shown anywhere else.
      ::ShowWindow(c.hWnd, SW_HIDE);
      continue;
    }
    CRect rc;
    GetItemRect(index, &rc);
    // Inside the pane's border.
    if (!(GetPaneStyle(index) & SBPS_NOBORDERS)) rc.DeflateRect(1, 1);
    ::SetWindowPos(c.hWnd, NULL, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT CExtStatusControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base goes first, so that the pane rectangles read afterwards are those of the new size.
  LRESULT r = CStatusBar::WindowProc(message, wParam, lParam);
  if (message == WM_SIZE || message == WM_WINDOWPOSCHANGED) RepositionControls();
  if (message == WM_DESTROY) {
    for (const PaneControl& c : m_controls)
      if (c.bAutoDestroy && ::IsWindow(c.hWnd)) ::DestroyWindow(c.hWnd);
  }
  return r;
}
