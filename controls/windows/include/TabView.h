#pragma once
// A view that shows other views as tabs of a strip along its bottom edge.
// The views are children of the tab view's own frame, moved over its area.
#include <afxwin.h>

#include "CustomTabCtrl.h"
#include "DunmorrowExport.h"

class DUNMORROW_API CTabView : public CView {
  DECLARE_DYNCREATE(CTabView)

 public:
  CTabView();

 protected:
  ~CTabView() override;

 public:
  CCustomTabCtrl m_ctrlTab;
  UINT m_nTabCtrlID;

  // Appends and selects a tab; nothing is shown or moved (call SetCurView
  // after the last one). The tip is not shown on the tab view's tabs.
  int AddView(CString strTitle, CView* pView, CString strTip);
  int SetCurView(int nIndex);
  CView* GetActiveView();
  // The current tab, -1 when there is none.
  int GetCurViewIndex() const { return m_ctrlTab.GetCurSel(); }
  int GetViewCount() const { return m_ctrlTab.GetItemCount(); }
  void DeleteView(int nIndex);
  void DeleteAllView();
  void RepositionWindows();
  afx_msg void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnTabChanging(NMHDR* pNMHDR, LRESULT* pResult);
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  CView* TabView(int nIndex) const;
  DECLARE_MESSAGE_MAP()
};
