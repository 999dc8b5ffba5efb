#pragma once
// A status bar that holds child controls in its panes (the suite puts a
// smooth progress bar there): each control covers the pane of its indicator
// and follows it whenever the bar or its panes change.
#include <afxext.h>
#include <vector>
#include "kits_export.h"

class KITS_API CExtStatusControlBar : public CStatusBar {
  DECLARE_DYNAMIC(CExtStatusControlBar)
 public:
  CExtStatusControlBar();
  ~CExtStatusControlBar() override;

  // Puts the control into the pane of indicator nID (a control already there
  // is replaced); with bAutoDestroy the bar destroys it with itself. FALSE
  // when no pane has that indicator or the control has no window.
  BOOL AddPaneControl(CWnd* pWnd, UINT nID, BOOL bAutoDestroy);
  BOOL AddPaneControl(HWND hWnd, UINT nID, BOOL bAutoDestroy);
  // Enables or disables the control in pane nIndex (none there: FALSE).
  BOOL EnableControl(int nIndex, BOOL bEnable = TRUE);
  // The control in the pane of nID, null when none.
  CWnd* GetPaneControl(UINT nID) const;
  // As the status bar's, then the controls follow their panes.
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  void RepositionControls();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  struct PaneControl {
    HWND hWnd;
    UINT nID;
    BOOL bAutoDestroy;
  };
  std::vector<PaneControl> m_controls;
};
