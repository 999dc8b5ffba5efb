#pragma once
// The status bar: a control bar along the bottom of its parent with one text
// per pane. Panes are made by SetIndicators (one per id; ID_SEPARATOR gives
// a pane without a resource text). Included by afxext.h.
#include "afxwin.h"
#include "afxcoll.h"

#ifndef CBRS_ALIGN_BOTTOM
#define CBRS_ALIGN_BOTTOM 0x8000L
#endif
#ifndef CBRS_BORDER_TOP
#define CBRS_BORDER_TOP 0x0200L
#endif
#ifndef CBRS_BOTTOM
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#endif
#ifndef CBRS_ALL
#define CBRS_ALL 0x0040FFFFL
#endif

class MFC_API CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  CControlBar();
  // The number of items (panes of a status bar).
  virtual int GetCount() const;
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }

 protected:
  DWORD m_dwStyle;  // the CBRS_ bits
};

class MFC_API CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  CStatusBar() = default;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
              UINT nID = AFX_IDW_STATUS_BAR);
  // One pane per id, in order; each pane's text is the id's string resource
  // (empty for ID_SEPARATOR or an id without one). lpIDArray may be NULL.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  int GetCount() const override;
  // The pane of an id, -1 when none.
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  // FALSE for an index without a pane.
  BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
  CString GetPaneText(int nIndex) const;
  void GetPaneText(int nIndex, CString& rString) const;

 private:
  CUIntArray m_aIDs;
  CStringArray m_aTexts;
};
