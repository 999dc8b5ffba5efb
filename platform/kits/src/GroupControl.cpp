/*
 * Makes a group box carry the controls lying inside it: InitGroup lists the siblings, and the
 * enable and show handlers pass the group's own changes on to them. The list is a snapshot, so
 * InitGroup must run again after controls are added or moved.
 */
#include "GroupControl.h"

IMPLEMENT_DYNAMIC(CGroupControl, CButton)

BEGIN_MESSAGE_MAP(CGroupControl, CButton)
  ON_WM_ENABLE()
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CGroupControl::CGroupControl() = default;
CGroupControl::~CGroupControl() = default;

void CGroupControl::InitGroup() {
  m_controls.clear();
  CWnd* parent = GetParent();
  if (!m_hWnd || !parent) return;
  CRect group;
  GetWindowRect(&group);
  for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (child->m_hWnd == m_hWnd) continue;
    CRect rc;
    child->GetWindowRect(&rc);
    CRect both;
    both.IntersectRect(&group, &rc);
    // Only controls wholly inside count: one spanning 90 to 110 in a group ending at 100 is cut to
    // 90 to 100, differs from itself and is left out.
    if (!rc.IsRectEmpty() && both == rc) m_controls.push_back(child->m_hWnd);
  }
}

CWnd* CGroupControl::GetControl(int nIndex) const {
  if (nIndex < 0 || nIndex >= (int)m_controls.size()) return nullptr;
  return CWnd::FromHandle(m_controls[(size_t)nIndex]);
}

void CGroupControl::OnEnable(BOOL bEnable) {
  CButton::OnEnable(bEnable);
  for (HWND h : m_controls)
    if (::IsWindow(h)) ::EnableWindow(h, bEnable);
}

void CGroupControl::OnShowWindow(BOOL bShow, UINT nStatus) {
  CButton::OnShowWindow(bShow, nStatus);
  // Only the group's own show or hide, not its parent's.
  if (nStatus != 0) return;
  for (HWND h : m_controls)
    if (::IsWindow(h)) ::ShowWindow(h, bShow ? SW_SHOWNA : SW_HIDE);
}
