#pragma once
// CDlgLayerLock: the narrow translucent panel at the drawing view's top
// right while the layer commands ask for entities. It lists the drawing's
// layers with a tick per row; a ticked layer is left alone by the command.
// Its button ticks the layers of entities the user picks.
#include <afxwin.h>

#include "ButtonST.h"
#include "GridCtrl.h"
#include "PravikExport.h"

class PRAVIK_API CDlgLayerLock : public CDialog {
 public:
  enum { IDD = 280, IDC_PICK = 214, IDC_PLACE = 213, IDC_GRID = 50018 };
  CDlgLayerLock(CWnd* pParent = NULL);
  ~CDlgLayerLock() override;

  // Every row in order: its layer name and 1 when ticked, else 0.
  void GetLockLayers(CStringArray& names, CIntArray& locks);

  CButtonST m_btnPick;
  CGridCtrl m_wndGrid;
  int m_bMouseIn;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnButtonPickLayers();
  afx_msg LRESULT onAcadKeepFocus(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// The module's layer panel; null when there is none.
PRAVIK_API CDlgLayerLock* PravikLayerLock();
// Opened (created in the module's resources with the host's frame as
// parent, or brought back) and destroyed.
PRAVIK_API void PravikOpenLayerLock();
PRAVIK_API void PravikCloseLayerLock();
