#pragma once
// CViewLibLeft: the drawing library's folder tree (folders and ".dwg" files
// under a start folder or the desktop); tells the library's list and preview
// what was chosen, creates and removes library folders.
#include <afxwin.h>

#include "CorvasetExport.h"
#include "ShellTreeCtrl.h"

class CFrameLib;

class CORVASET_API CViewLibLeft : public CView {
  DECLARE_DYNCREATE(CViewLibLeft)
 public:
  CViewLibLeft();
  ~CViewLibLeft() override;

  enum { IDC_TREE = 50102, IDR_MENU = 471 };
  enum {
    ID_LIB_NEW = 32886, ID_LIB_DEL = 32889, ID_LIB_DEL2 = 32952, ID_LIB_ADDFILE = 32895, ID_LIB_ADDBLK = 32896,
    ID_LIB_SYS = 32891, ID_LIB_OTHER = 32893
  };

  // m_sCurrentDwg, or its folder when it names a drawing.
  CString GetCurSelPath();

  CShellTreeCtrl m_wndTree;
  CString m_sStartPath;   // empty: the desktop
  CString m_sCurrentDwg;  // the folder or drawing last chosen
  CFrameLib* m_pFrame;

  afx_msg void OnNew();
  afx_msg void OnDel();
  afx_msg void OnAddFile();
  afx_msg void OnAddBlk();
  afx_msg void OnLibSys();
  afx_msg void OnLibOther();

  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnDestroy();
  afx_msg void OnSelchanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnTreeAnswerZero(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPrintNothing();
  DECLARE_MESSAGE_MAP()
};
