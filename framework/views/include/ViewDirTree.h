#pragma once
// CViewDirTree: a view showing a folder tree of the file system, filtered to
// some file types, rooted at a start folder or the desktop. A selection
// records the item's path and tells the attached views; a double click does
// the same and runs the attached named functions. An empty tree can show a
// link line instead.
#include <afxtempl.h>
#include <afxwin.h>

#include "CorvasetExport.h"
#include "HyperLink.h"
#include "ShellTreeCtrl.h"

class CViewDirTree;
typedef void (*ZK_DIRTREE_LINK)(CViewDirTree* pView);

class CORVASET_API CViewDirTree : public CView {
  DECLARE_DYNCREATE(CViewDirTree)
 public:
  CViewDirTree();
  ~CViewDirTree() override;
  static CRuntimeClass* isA();

  enum { IDC_TREE = 50102, IDC_LINK = 50103, IDR_MENU = 14605 };
  enum {
    ID_DIR_NEW = 32886, ID_DIR_DEL = 32889, ID_DIR_DEL2 = 32952, ID_DIR_SHELLOPEN = 33008, ID_DIR_REFLASH = 33009,
    ID_DIR_SETPATH = 33024, ID_DIR_RESETPATH = 33025, ID_OWNER_REROOT = 43029
  };

  void SetFileExt(CString ext);
  void SetFileExt(const CStringArray& exts);
  int IsFile(CString path);
  CString GetCurSelPath();
  // The root filled from the folder (the desktop, expanded at "桌面\", when
  // it does not exist); m_sStartPath is left as it is.
  void SetRootPath(CString folder);
  void SetVisitWebText(CString text);

  afx_msg void OnDirShellopen();
  afx_msg void OnDirReflash();
  afx_msg void OnDirSetpath();
  afx_msg void OnDirResetpath();
  afx_msg void OnNew();
  afx_msg void OnDel();
  afx_msg void OnStaticWebsite();

  void OnDraw(CDC* pDC) override;
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

  CShellTreeCtrl m_wndTree;
  CString m_sStartPath;
  CString m_sCurFile;
  CArray<CView*, CView*> m_arrViews;
  CStringArray m_arrFunctions;
  int m_bSameItem;
  CFrameWnd* m_pOwnerFrame;
  CHyperLink m_wndLink;
  CString m_sLinkText;
  ZK_DIRTREE_LINK m_pfnLinkHandler;

 protected:
  void FillRoot(CString folder, UINT flags);
  void TellViews();
  CString ItemPath(HTREEITEM item);
  void PlaceLink();
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnDestroy();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnTreeDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnTreeExpanding(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnAccepted();
  DECLARE_MESSAGE_MAP()
};
