#pragma once
// The suite's file tree: the shell's folders (and, on request, files) below
// a root folder or the desktop, each folder filled when first expanded,
// optionally only files of given extensions; finds the item of a typed path
// and reports the paths of checked items.
#include <afxtempl.h>

#include "CShellContextMenu.h"
#include "CShellPidl.h"
#include "CWaitingTreeCtrl.h"
#include "DunmorrowExport.h"

// Flags of a root (passed on to every item below it).
#define ZK_SHELLTREE_FILES 0x1   // files as well as folders
#define ZK_SHELLTREE_HIDDEN 0x2  // hidden items as well

// Item parts supplied on demand (SetCallbackMask).
#define ZK_SHELLTREE_CB_TEXT 0x1
#define ZK_SHELLTREE_CB_IMAGE 0x2
#define ZK_SHELLTREE_CB_SELIMAGE 0x20
#define ZK_SHELLTREE_CB_CHILDREN 0x40

class DUNMORROW_API CShellTreeCtrl : public CWaitingTreeCtrl {
  DECLARE_DYNAMIC(CShellTreeCtrl)

 public:
  CShellTreeCtrl();
  ~CShellTreeCtrl() override;

 protected:
  // One desktop folder for every tree of the process (counted).
  IShellFolder* m_pDesktop;
  UINT m_nCallbackMask;

 public:
  CStringArray m_arrFileExt;  // ".dwg" …; empty lists every file
  int m_bFullName;            // 0: names without extension

 protected:
  CShellPidl m_pidlRootParent;

 public:
  // The root level: the folder's content, or (null) the desktop item.
  void AddRootFolderContent(LPCITEMIDLIST pidlFolder, UINT nFlags = ZK_SHELLTREE_FILES);
  // One root item for the folder itself.
  void AddRootItem(LPCITEMIDLIST pidlFolder, UINT nFlags = ZK_SHELLTREE_FILES);
  // Expands along the path and selects the deepest item reached (null when
  // not even the first part matched).
  HTREEITEM PopulateTree(CString strPath);
  CShellPidl GetItemIDList(HTREEITEM hItem);
  void GetTreeFilePath(CStringArray& paths, CArray<HTREEITEM, HTREEITEM>& items);
  void GetChecks(CArray<HTREEITEM, HTREEITEM>& items, HTREEITEM hParent = NULL, BOOL bRecurse = TRUE,
                 BOOL bChecked = TRUE);
  void SetChecks(HTREEITEM hItem, BOOL bCheck, BOOL bRecurse = TRUE, int nFoldersOnly = 0,
                 CStringArray* pExcludeNames = NULL, CStringArray* pIncludeExts = NULL);
  BOOL GetItemContextMenu(HTREEITEM hItem, CShellContextMenu& menu);
  void SetCallbackMask(UINT nMask);
  UINT GetCallbackMask() const { return m_nCallbackMask; }

  BOOL PopulateItem(HTREEITEM hParent) override;
  void PreSubclassWindow() override;
  static int CALLBACK CompareFunc(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

 protected:
  struct ItemData;
  ItemData* Record(HTREEITEM hItem) const;
  BOOL AddItem(HTREEITEM hParent, IShellFolder* pParentFolder, LPCITEMIDLIST pidlParent, LPCITEMIDLIST pidlRel,
               UINT nFlags);
  BOOL AddFolderContent(HTREEITEM hParent, LPCITEMIDLIST pidlFolder, UINT nFlags);
  void FillParts(const ItemData* pData, UINT nMask, TVITEM& item, CString& text);
  void FreeRecords(HTREEITEM hParent);

  afx_msg void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};
