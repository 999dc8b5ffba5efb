#pragma once
// The modal download dialog: fetches m_sURLToDownload into
// m_sFileToDownloadInto through the HTTP client, shows the progress and
// ends with IDOK only when the whole file is there. The body streams into a
// temporary file beside the target, bounded in size and in speed. Cancel
// (the user's, at any time) and failures leave no file behind (an older file
// stays as it was); failures are reported in a message box. A user name and password go
// only over https: a plain http address with a user name is refused before
// anything is sent.
#include <afxwin.h>
#include <afxcmn.h>

#include <atomic>
#include <memory>

#include "kits_export.h"

class KITS_API CHttpDownloadDlg : public CDialog {
  DECLARE_DYNAMIC(CHttpDownloadDlg)
 public:
  enum { IDD = 0x7A10, IDC_STATUS = 1001, IDC_PROGRESS = 1002, IDC_TRANSFER = 1003 };

  explicit CHttpDownloadDlg(CWnd* pParent = NULL);
  ~CHttpDownloadDlg() override;

  CString m_sURLToDownload;
  CString m_sFileToDownloadInto;
  CString m_sUserName;
  CString m_sPassword;
  // TRUE: a redirect to another host is refused (the file would come from a
  // server nobody chose).
  BOOL m_bSameHostOnly;

  // The bounds of every download, for tests (0 gives back a default): the
  // largest file (1 GiB), and the least each window of time must bring once
  // connected (16 KiB in 30 s).
  static void SetLimits(ULONGLONG maxBytes, DWORD lowSpeedBytes, DWORD lowSpeedWindowMs);

  // The user is asked once while the download runs: cancelling (pressing
  // Cancel, or answering IDCANCEL) stops it; any other answer waits.
  INT_PTR DoModal() override;

  // After DoModal: the client's error code (0 on success) and the bytes received.
  DWORD GetError() const { return m_dwError; }
  ULONGLONG GetBytesReceived() const { return m_received; }
  long GetHttpStatus() const { return m_nStatus; }
  // Where the answer came from, or where a refused redirect led.
  CString GetFinalURL() const { return m_sFinalURL; }

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}  // the dialog ends itself when the file is complete
  // Each time the dialog shows new progress (on the dialog's thread).
  virtual void OnProgress(ULONGLONG received, LONGLONG total);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  struct Transfer;
  void ShowProgress();
  CString FailureText() const;

  std::shared_ptr<Transfer> m_transfer;
  CProgressCtrl m_progress;
  DWORD m_dwError;
  ULONGLONG m_received;
  long m_nStatus;
  CString m_sFinalURL;
  ULONGLONG m_maxBytes = 0;
  ULONGLONG m_shown;
};
