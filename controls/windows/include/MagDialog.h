#pragma once
// CMagDialog: a dialog that docks to another one, its master, when dragged
// near one of the master's edges, slides along that edge while docked, is
// carried along when the master moves and comes back to its place when shown.
#include <vector>

#include "ResizingDialog.h"

class DUNMORROW_API CMagDialog : public CResizingDialog {
 public:
  // One partner of a master.
  struct dk_window {
    CMagDialog* pDialog;
    BOOL bDocked;
    DWORD dwSide;       // side code (2 left, 4 right, 8 above, 16 below), 0 when not docked
    DWORD dwMagSides;   // sides allowed; 1 = any
    int nOffset;        // offset along the docked edge
  };

  explicit CMagDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  ~CMagDialog() override;

  // On a partner: the sides it may dock on (one side code, or 1 for any) and its master.
  void EnableMagnetic(DWORD dwSides, CMagDialog* pMaster);
  // On a master: lists a partner (allowed sides 1, offset 0) and tells it so.
  void AddMagneticDialog(CMagDialog* pDialog, int bDocked, DWORD dwSide);
  // Hides the dialog, moves it and shows it again.
  void MoveMagDialog(int x, int y, int nWidth, int nHeight, BOOL bRepaint);

  afx_msg void OnMoving(UINT fwSide, LPRECT pRect);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnSize(UINT nType, int cx, int cy);

  CMagDialog* m_pMagMaster;
  DWORD m_dwMagSides;
  DWORD m_dwDockSide;
  BOOL m_bDocked;
  BOOL m_bMovedByMaster;
  int m_nDockOffset;
  std::vector<dk_window> m_arrMagDialogs;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  void DockMagneticDialog(CMagDialog* pDialog, DWORD dwSide);
  void UnDockMagneticDialog(CMagDialog* pDialog);
  void UpdateMagPosition(CMagDialog* pDialog);
  void UpdateDockData(dk_window data);
  void MoveMagDialog(const CRect& rect, BOOL bRepaint, BOOL bMovedByMaster);
};
