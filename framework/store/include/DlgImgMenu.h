#pragma once
// CDlgImgMenu: the floating palette of a picture menu: one tab per group,
// a page of picture buttons, page buttons and a counter, and a strip of
// small buttons on top. Double-clicking a picture runs its script action.
#include <afxcmn.h>
#include <afxwin.h>

#include "ButtonST.h"
#include "CorvasetExport.h"
#include "ImgMenu.h"
#include "MagDialog.h"
#include "ViewGorsel.h"

class CORVASET_API CDlgImgMenu : public CMagDialog {
 public:
  enum { IDD = 201 };
  enum {
    IDC_DRAG = 263, IDC_EDIT = 270, IDC_RELOAD = 271, IDC_TITLE = 2085, IDC_SMALL = 269, IDC_CLOSE = 268,
    IDC_TAB = 201, IDC_HOLDER = 245, IDC_PAGE = 233, IDC_PREV = 219, IDC_NEXT = 220, IDC_GRID = 50010
  };

  explicit CDlgImgMenu(CWnd* pParent = NULL);
  ~CDlgImgMenu() override;

  // A new modeless window on the file, registered under a free key.
  static CDlgImgMenu* OpenDlgDoNoModal(CWnd* pParent, CString path);
  INT_PTR OpenDlgDoModal();

  void ReLoad(int bReadFile);
  void ShowGroup(int nGroup);
  void TakeOverSelection();
  void LayoutWindow();
  void ApplyDlgState();
  // Runs the button at a grid cell as a double click does.
  void RunCell(int nRow, int nCol);
  void PreviewCell(int nRow, int nCol);

  CString m_sKey;       // the registry's second text under "IMGMENU"; empty for a modal window
  CString m_sFilePath;
  JImgMenuArray m_aMenu;
  CViewGorsel m_Grid;
  CToolTipCtrl m_ToolTip;
  CTabCtrl m_Tab;
  CButtonST m_btnEdit, m_btnReload, m_btnSmall, m_btnClose, m_btnPrev, m_btnNext, m_btnDrag;
  int m_nDlgState;
  int m_nExpandWidth, m_nExpandHeight;
  int m_nThirdWidth, m_nThirdHeight;
  int m_nCurGroup;

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PostNcDestroy() override;
  afx_msg void OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPrev();
  afx_msg void OnNext();
  afx_msg void OnCloseButton();
  afx_msg void OnSmall();
  afx_msg void OnEdit();
  afx_msg void OnReload();
  afx_msg void OnDrag();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnAcadKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  int m_bModeless;
};
