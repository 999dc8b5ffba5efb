#pragma once
// A tree control that fills an item when it is first expanded: a waiting
// item shows meanwhile, then the virtual PopulateItem adds the children. Its
// answer decides the plus sign of an item that got no children: TRUE takes
// it away, FALSE keeps it so the item can be expanded (and filled) again.
#include <afxcmn.h>
#include "kits_export.h"

class KITS_API CWaitingTreeCtrl : public CTreeCtrl {
  DECLARE_DYNAMIC(CWaitingTreeCtrl)
 public:
  CWaitingTreeCtrl();
  ~CWaitingTreeCtrl() override;

  void SetWaitMessage(LPCTSTR lpszText) { m_strWait = lpszText ? lpszText : L""; }
  CString GetWaitMessage() const { return m_strWait; }
  // TRUE while PopulateItem runs.
  BOOL IsPopulating() const { return m_bPopulating; }

  // Fills hParent (TVI_ROOT for the top level); answers FALSE to keep the
  // plus sign of an item that got no children.
  virtual BOOL PopulateItem(HTREEITEM hParent);

  // Removes the children of hParent; it keeps its plus sign and is filled
  // again on the next expand.
  void DeleteChildren(HTREEITEM hParent);
  // Fills hParent again now (when it is expanded or is the root), else on
  // its next expand.
  void RefreshSubItems(HTREEITEM hParent);

 protected:
  afx_msg BOOL OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  // Runs PopulateItem under the waiting item; TRUE when hParent has children.
  BOOL Populate(HTREEITEM hParent);
  void SetChildFlag(HTREEITEM hItem, int nChildren);

  CString m_strWait;
  BOOL m_bPopulating;
};
