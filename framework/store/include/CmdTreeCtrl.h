#pragma once
// A tree whose items carry a tip, a view and a named function; selecting,
// double-clicking or ticking an item runs the function.
#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>
#include <commctrl.h>

#include "CorvasetExport.h"

class CView;

class CORVASET_API CmdItemData {
 public:
  virtual CString GetToolTipString() = 0;
  virtual ~CmdItemData() {}
};

class CORVASET_API TCmdItemData : public CmdItemData {
 public:
  CString GetToolTipString() override { return m_sToolTip; }

  CString m_sToolTip;
  void* m_pObject = nullptr;  // the owner's; the tree never reads it
  CView* m_pView = nullptr;   // not owned
  CString m_sFunction;        // "name[,param...]"; empty runs nothing
};

class CORVASET_API CCmdTreeCtrl : public CTreeCtrl {
 public:
  CCmdTreeCtrl();
  ~CCmdTreeCtrl() override;

  // The item's data, created and attached on first use.
  TCmdItemData* GetCmdItemData(HTREEITEM item);
  // Non-null views, depth first in tree order.
  void GetAllItemDataView(CArray<CView*, CView*>& views);
  void GetItemDataView(HTREEITEM item, CArray<CView*, CView*>& views);
  void CleanItemData();
  // The descendants' data, not the item's own.
  void DeleteBranchData(HTREEITEM item);

  // Tool tips over item labels: the tool id is the item.
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  CString GetItemTipText(HTREEITEM item);
  // The tip copied into a notification's 80-character buffer.
  static void CopyTipText(const CString& text, char (&buffer)[80]);
  static void CopyTipText(const CString& text, WCHAR (&buffer)[80]);

  int m_nRunMode = 0;  // 0: run on selection, 1: on double-click

 protected:
  void PreSubclassWindow() override;
  int RunItemFunction(HTREEITEM item);
  void DeleteDataOf(HTREEITEM item);
  void DeleteDataBelow(HTREEITEM item);
  void CollectViews(HTREEITEM first, CArray<CView*, CView*>& views);

  afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnDestroy();
  afx_msg BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
