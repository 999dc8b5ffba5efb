#pragma once
// CDlgMainToolBar: the floating class tool bar over the host's frame: a page
// button per tool-bar group name with its pop-up strip, the logo button with
// the history of the last ten commands, the menu button and the close image.
// Translucent while the mouse is elsewhere; the keyboard walks its pages.
#include <afxwin.h>

#include "CADCmdButton.h"
#include "JButtonParam.h"
#include "PravikExport.h"

class CDlgSubToolBar;

class PRAVIK_API CDlgMainToolBar : public CDialog {
 public:
  enum { IDD = 233 };
  CDlgMainToolBar(CWnd* pParent = NULL);
  ~CDlgMainToolBar() override;

  void RedrawButton();
  void LoadPosition();
  void ActiveToolbar(int page);
  void AddHistoryCommand(CJButtonParam param);
  void HideAllDlg();
  int IsInDlg();
  // Whether the window is the bar, one of its strips or inside one of them.
  int IsOwnWindow(CWnd* wnd);
  CCADCmdButton* GetCurPage();
  void DeleteButton();

  // The update check's answer for a fetch result and the fetched text:
  // whether it is newer, and the message's HTML.
  static CString UpdateMessage(int fetchResult, CString fetched, int& newer);
  // The version this build is.
  static CString BuiltInVersion();

  CShadeButtonST m_btnMenu;
  CCADCmdButton m_btnLogo;
  int m_bMouseIn;
  CArray<CDialog*, CDialog*> m_arrDlg;
  CArray<CCADCmdButton*, CCADCmdButton*> m_arrButton;
  int m_nStepHeight;
  JButtonArray m_arrHistory;
  int m_nStyle;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnDestroy();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnClose();
  afx_msg void OnStaticClose();
  afx_msg void OnStaticMove();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnMenuitemAbout();
  afx_msg void OnMenuitemContent();
  afx_msg void OnMenuitemSupport();
  afx_msg void OnMenuitemUpdate();
  afx_msg void OnMenuitemWebBbs();
  afx_msg void OnMenuitemWebEmail();
  afx_msg void OnMenuitemWebMain();
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnMenuitemWincfg();
  afx_msg LRESULT onAcadKeepFocus(WPARAM wParam, LPARAM lParam);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  DECLARE_MESSAGE_MAP()

 private:
  void SetAlpha(int alpha);
  void StartDrag(CPoint screen);
  void OpenWebSetting(const wchar_t* key, int show);
  CRect TemplateRect();
};
