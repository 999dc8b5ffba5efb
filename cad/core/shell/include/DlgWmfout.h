#pragma once
// CDlgWmfout: the small floating window of ZK_COPYWMF. It shows the picture
// options while the user picks the capture window, holds what the command
// captured between its two passes, then shows the copied picture for a
// moment and fades out. Translucent while the mouse is elsewhere; dragged by
// its body; Escape and Enter do not close it.
#include <afxwin.h>

#include <dbents.h>

#include "GroupControl.h"
#include "PravikExport.h"

class PRAVIK_API CDlgWmfout : public CDialog {
 public:
  enum {
    IDD = 279, IDC_PICTURE = 200, IDC_OPTIONS = 239, IDC_COLOUR = 231, IDC_BKLABEL = 244, IDC_WHITE = 243,
    IDC_BLACK = 242, TIMER_CLOSE = 101
  };
  CDlgWmfout(CWnd* pParent = NULL);
  ~CDlgWmfout() override;

  // picture 1: the picture area under the window's top; 0: the options.
  void ShowPictureLayout(int picture);
  // Keeps the extents, gives the drawing view their proportions and asks
  // for the command's second pass.
  void SetCaptureExtents(AcDbExtents extents);

  CGroupControl m_wndOptions;
  int m_bColor;
  int m_bBkBlack;
  int m_bActive;
  int m_bExtents;
  AcDbExtents m_extCapture;
  AcDbObjectIdArray m_arrIds;
  WINDOWPLACEMENT m_wpView;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg LRESULT onAcadKeepFocus(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// The module's picture window; null when there is none.
PRAVIK_API CDlgWmfout* PravikWmfout();
// Opened (created in the module's resources with the host's frame as
// parent, or brought back) and destroyed.
PRAVIK_API void PravikOpenWmfout();
PRAVIK_API void PravikCloseWmfout();
