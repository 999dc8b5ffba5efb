#pragma once
// A multiple-document main frame whose tab strip lists the views of its
// child frames; choosing a tab activates that child. A derived frame
// creates the strip and routes its notifications here.
#include <afxwin.h>

#include "CustomTabCtrl.h"
#include "DunmorrowExport.h"

class DUNMORROW_API CTabMDIFrameWnd : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CTabMDIFrameWnd)

 protected:
  CTabMDIFrameWnd();
  ~CTabMDIFrameWnd() override;

 public:
  CCustomTabCtrl m_ctrlTab;

  int AddView(CString strTitle, CView* pView, CString strTip);
  // Forgets the tab of pView (the view itself is left alone).
  int DeleteView(CView* pView);
  // The strip follows a view activated elsewhere; nothing is activated.
  int OnActivateView(CView* pView);
  int SetCurView(int nIndex);
  CCustomTabCtrl& GetTabCtrl() { return m_ctrlTab; }

 protected:
  afx_msg void OnSelchangeTabctrl(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnClickTabctrl(NMHDR* pNMHDR, LRESULT* pResult);
  CView* TabView(int nIndex) const;
  void ActivateChildOf(CView* pView);
};
