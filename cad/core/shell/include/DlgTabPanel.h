#pragma once
// CDlgTabPanel: the strip docked at the bottom of the host's frame: the
// project button, a tab per open drawing, the drawing and plot scales, the
// status buttons of "StatusBar.mns" and four toggles (group selection,
// attribute tips, wipeout frames, full screen). Full-screen mode itself is
// three static operations that need no panel.
#include <afxcmn.h>
#include <afxwin.h>

#include "ButtonST.h"
#include "CADCmdButton.h"
#include "PravikExport.h"
#include "acdocman.h"

#define WM_MDTAB_CLICK (WM_USER + 101)
#define WM_MDTAB_RCLICK (WM_USER + 102)
#define WM_MDTAB_DBLCLK (WM_USER + 103)

// A tab strip that selects nothing itself: clicks go to its parent as the
// three messages above (wParam the tab hit, -1 for none; lParam the point).
class PRAVIK_API CMDTabCtrl : public CTabCtrl {
 public:
  // The tab under a point of the strip's client area, -1 for none.
  int TabAt(CPoint point) const;

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Tell(UINT message, CPoint point);
};

class PRAVIK_API CDlgTabPanel : public CDialog {
 public:
  enum { IDD = 278 };
  CDlgTabPanel(CWnd* pParent = NULL);
  ~CDlgTabPanel() override;

  void SelectDocument(AcApDocument* doc);
  void RemoveDocument(AcApDocument* doc);
  void RefreshTabs();
  void UpdateButtonTips();

  static void EnterFullScreen();
  static void ExitFullScreen();
  static void RestoreAcadToolBars();

  // The title a tab shows for a drawing's file name.
  static CString TitleOf(const CString& fileName);
  // The frame a drawing is shown in (null without a view).
  static CWnd* ChildFrameOf(AcApDocument* doc);

  CComboBox m_cbPlotScale;
  CComboBox m_cbDrawScale;
  CButtonST m_btnWipeout;
  CButtonST m_btnProject;
  CButtonST m_btnGroup;
  CButtonST m_btnDynView;
  CButtonST m_btnFullScreen;
  CMDTabCtrl m_tabDocs;
  CArray<CCADCmdButton*, CCADCmdButton*> m_arrCmdButtons;
  CArray<AcApDocument*, AcApDocument*> m_arrDocs;
  AcApDocument* m_pCurDoc;
  int m_nCurTab;
  // The strip's height as the template made it: a short panel cuts it, a
  // taller one gives it back.
  int m_nTabsHeight = -1;
  // what the controls right of the tab strip took across at the last layout
  int m_nFixedWidth = -1;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnSelchangeTabDocs(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnTabClick(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTabRClick(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTabDblClk(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnKeepFocus(WPARAM wParam, LPARAM lParam);
  afx_msg void OnBtnProject();
  afx_msg void OnBtnGroup();
  afx_msg void OnBtnDynView();
  afx_msg void OnBtnWipeout();
  afx_msg void OnBtnFullScreen();
  afx_msg void OnKillfocusDrawScale();
  afx_msg void OnKillfocusPlotScale();
  afx_msg void OnSelchangeScale();
  afx_msg void OnWindowCommand(UINT nID);
  afx_msg void OnFrameCommand(UINT nID);
  afx_msg void OnSaveAll();
  afx_msg void OnSaveAs();
  afx_msg void OnSave();
  afx_msg void OnCloseAll();
  afx_msg void OnCloseDoc();
  afx_msg void OnOpenDoc();
  afx_msg void OnNewDoc();
  afx_msg void OnOpenFolder();
  afx_msg void OnMakeCurrent();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The running-command guard; true when a switch may go on.
  bool MaySwitch();
  // The selection-change step for tab m_nCurTab.
  void SwitchToCurTab();
  AcApDocument* TabDocument(int index) const;
  void ApplyScale(CComboBox& box, bool drawScale);
  void Layout();
};
