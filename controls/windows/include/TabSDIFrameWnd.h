#pragma once
// A single-document frame whose views are the tabs of a strip along its
// bottom edge. Only the current tab's view is shown, attached to the
// frame's document, active and given the pane id; the others are hidden and
// detached. The strip's items (each holding its view) are the only list.
#include <afxwin.h>

#include "CustomTabCtrl.h"
#include "DunmorrowExport.h"

// The ids of the current tab's view (the frame's pane) and of the others.
#define ZK_TABVIEW_ID_CURRENT 0xE900
#define ZK_TABVIEW_ID_OTHER 0xE901

class DUNMORROW_API CTabSDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CTabSDIFrameWnd)

 protected:
  CTabSDIFrameWnd();

 public:
  ~CTabSDIFrameWnd() override;

  CString m_strCaption;  // the fixed title, written back after every switch
  UINT m_nTabCtrlID;     // the strip's id; set before CreateTabCtrl
  CCustomTabCtrl m_ctrlTab;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  // The strip with its buttons and their tips; without it the frame works untabbed.
  void CreateTabCtrl();
  // Adds view as a new current tab (the first view of a frame without a
  // document gets a CZKDocument). 0 for a null view.
  int AddView(CString strTitle, CView* pView, CString strTip);
  int SetCurView(int nIndex);
  // The current tab, 0 when there is none.
  int GetCurView();
  int GetTabCount() const { return m_ctrlTab.GetItemCount(); }
  // Removes the current tab and destroys its view; the last tab stays.
  int DeleteActiveView();
  // Asked before the current tab is removed; FALSE keeps it.
  virtual BOOL OnDeleteActiveView();
  // Destroys the hidden views and empties the strip (the active view goes with the frame).
  void DeleteContents();
  afx_msg void OnDestroy();
  // Mapped by derived frames from their strip: selection change (code 0) and NM_CLICK.
  afx_msg void OnSelchangeTabctrl(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnClickTabctrl(NMHDR* pNMHDR, LRESULT* pResult);
  CCustomTabCtrl& GetTabCtrl() { return m_ctrlTab; }

 protected:
  CView* TabView(int nIndex) const;
  // Makes pNew the shown, attached and active view in place of pOld.
  void SwitchView(CView* pNew, CView* pOld, CDocument* pDoc, BOOL bDestroyOld = FALSE);
  DECLARE_MESSAGE_MAP()
};
