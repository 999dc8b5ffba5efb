#pragma once
// CViewLeft: one folder-tree tab of the drawing library: a shell tree of
// folders and drawings under the tab's start folder (or the desktop), the
// folder operations of the library, files copied in ("文件入库") and the
// definition of a new library drawing started ("图形入库").
#include <afxwin.h>

#include "ShellTreeCtrl.h"
#include "VellitorExport.h"

// What a folder tree drives in the library frame that holds it.
class VELLITOR_API CVlLibraryPanes {
 public:
  virtual ~CVlLibraryPanes();
  // Lists the drawings of the path's folder (a file: its folder, the file selected).
  virtual void RefreshList(const CString& path) = 0;
  virtual void ShowPreview(const CString& path, BOOL reload) = 0;
  virtual void SetStatus(const CString& pane0, const CString& pane1) = 0;
};

class VELLITOR_API CViewLeft : public CView {
  DECLARE_DYNCREATE(CViewLeft)

 public:
  enum {
    IDC_TREE = 50012,
    ID_OPEN = 32768,
    ID_NEW_FOLDER = 32815,
    ID_DELETE = 32816,
    ID_DELETE_FOLDER = 32845,
    ID_RENAME = 32821,
    ID_FILE_IN = 32819,
    ID_DRAWING_IN = 32820,
    ID_REFRESH = 32842
  };
  CViewLeft();
  ~CViewLeft() override;

  CShellTreeCtrl m_cTree;
  CString m_sStartPath;  // empty: the desktop
  CString m_sCurFile;    // the item last selected (a folder or a file)
  int m_nNotify;         // 0: selection changes are ignored

  // m_sCurFile when it is a folder, else the folder holding it.
  CString GetCurFolder() const;
  // Fills the tree's root again from the start folder or the desktop.
  void FillRoot();
  // Deletes an item's children and reads them again (no item: the whole
  // tree); with bList the file list shows the current folder again.
  void ReRead(HTREEITEM item, BOOL bList = TRUE);
  // The item of the current folder: the selection, or its parent for a file.
  HTREEITEM FolderItem();
  void Refresh();

  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPassOn(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnOpen();
  afx_msg void OnNewFolder();
  afx_msg void OnDeleteItem();
  afx_msg void OnRename();
  afx_msg void OnFileIn();
  afx_msg void OnDrawingIn();
  afx_msg void OnRefresh();
  DECLARE_MESSAGE_MAP()

 private:
  CVlLibraryPanes* Panes() const;
};
