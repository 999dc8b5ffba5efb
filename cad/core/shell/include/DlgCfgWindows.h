#pragma once
// CDlgCfgWindows: the interface settings dialog: class tool bar, tab panel,
// project dock bar, the host's tool bars, hot keys and full-screen bars,
// stored as system variables and applied at once on OK.
#include <afxwin.h>
#include <afxcmn.h>

#include "CPPHtmlDrawer.h"
#include "PravikExport.h"

class PRAVIK_API CDlgCfgWindows : public CDialog {
 public:
  enum { IDD = 281 };
  CDlgCfgWindows(CWnd* pParent = NULL);
  ~CDlgCfgWindows() override;

  void EnableControls();

  CHotKeyCtrl m_hotBar;
  CHotKeyCtrl m_hotFull;
  CHotKeyCtrl m_hotProFrm;
  CListCtrl m_listBars;
  CComboBox m_comboLang;
  int m_nStyle;
  CString m_sLangAtStart;
  int m_bRebuild;
  int m_bPluginStarted;
  // The maker's contact block beside the bitmap of "版权信息".
  CPPHtmlDrawer m_contact;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnButtonShowBars();
  afx_msg void OnButtonClearBars();
  afx_msg void OnCheckOptions();
  afx_msg void OnButtonMenuFolder();
  afx_msg void OnButtonPlugin();
  afx_msg void OnLogoClicked();
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};
