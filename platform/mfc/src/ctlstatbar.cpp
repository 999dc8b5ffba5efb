#include "afxstatbar.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CControlBar::CControlBar() : m_dwStyle(0) {}

int CControlBar::GetCount() const { return 0; }

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_dwStyle = dwStyle & CBRS_ALL;
  // Along the bottom of the parent's client area, one text line high.
  CRect rc(0, 0, 200, 20);
  if (pParentWnd && pParentWnd->GetSafeHwnd()) {
    CRect client;
    pParentWnd->GetClientRect(&client);
    rc = CRect(client.left, client.bottom - 20, client.right, client.bottom);
  }
  return CWnd::Create(AFX_WNDCONTROLBAR, nullptr, dwStyle & ~CBRS_ALL, rc, pParentWnd, nID);
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  if (nIDCount < 0) return FALSE;
  m_aIDs.RemoveAll();
  m_aTexts.RemoveAll();
  for (int i = 0; i < nIDCount; i++) {
    const UINT id = lpIDArray ? lpIDArray[i] : ID_SEPARATOR;
    CString text;
    if (id != ID_SEPARATOR && !text.LoadString(id)) text.Empty();
    m_aIDs.Add(id);
    m_aTexts.Add(text);
  }
  return TRUE;
}

int CStatusBar::GetCount() const { return static_cast<int>(m_aIDs.GetSize()); }

int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (INT_PTR i = 0; i < m_aIDs.GetSize(); i++)
    if (m_aIDs[i] == nIDFind) return static_cast<int>(i);
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_aIDs[nIndex] : ID_SEPARATOR;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  m_aTexts[nIndex] = lpszNewText ? lpszNewText : L"";
  if (bUpdate && GetSafeHwnd()) Invalidate();
  return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_aTexts[nIndex] : CString();
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }
