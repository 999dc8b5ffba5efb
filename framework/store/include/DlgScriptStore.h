#pragma once
// CDlgScriptStore: the script store's page in an embedded browser. Download
// links run store actions, the installed-packages anchor becomes a page
// request naming the installed and outdated packages, and the settings
// anchor chooses the download folder. One modeless instance at a time.
#include <afxwin.h>

#include <SimpleBrowser.h>

#include "CorvasetExport.h"
#include "ResizingDialog.h"

class CORVASET_API CQnBrowser : public SimpleBrowser {
 public:
  CQnBrowser();
  ~CQnBrowser() override;
  bool OnBeforeNavigate2(CString URL, CString frame, void* post_data, int post_data_size, CString headers) override;
  // True when the address lies on the store server (scheme, host and port
  // of the store's base address).
  static bool IsStoreUrl(const CString& url);
};

class CORVASET_API CDlgScriptStore : public CResizingDialog {
 public:
  enum { IDD = 103 };

  explicit CDlgScriptStore(CWnd* pParent = NULL);
  ~CDlgScriptStore() override;

  // Opens or re-shows the single modeless store dialog; always 1.
  static int OpenDlgNoModal(CWnd* pParent);
  static int OpenDlgDoModal();
  // The open store dialog, null when none.
  static CDlgScriptStore* GetOpen();

  CQnBrowser m_browser;

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PostNcDestroy() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnAcadKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  int m_bModeless;
};
