// The download dialog: the transfer runs on a worker thread; the dialog's
// thread pumps, shows the progress and takes the user's Cancel.
#include "CHttpDownloadDlg.h"

#include <wininet.h>

#include <chrono>
#include <thread>

IMPLEMENT_DYNAMIC(CHttpDownloadDlg, CDialog)

BEGIN_MESSAGE_MAP(CHttpDownloadDlg, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
const UINT_PTR kProgressTimer = 1;

const ULONGLONG kMaxBytes = 1ull << 30;
const DWORD kLowSpeedBytes = 16 * 1024;
const DWORD kLowSpeedWindowMs = 30000;
std::atomic<ULONGLONG> g_maxBytes{kMaxBytes};
std::atomic<DWORD> g_lowSpeedBytes{kLowSpeedBytes};
std::atomic<DWORD> g_lowSpeedWindowMs{kLowSpeedWindowMs};
}  // namespace

void CHttpDownloadDlg::SetLimits(ULONGLONG maxBytes, DWORD lowSpeedBytes, DWORD lowSpeedWindowMs) {
  g_maxBytes = maxBytes ? maxBytes : kMaxBytes;
  g_lowSpeedBytes = lowSpeedBytes ? lowSpeedBytes : kLowSpeedBytes;
  g_lowSpeedWindowMs = lowSpeedWindowMs ? lowSpeedWindowMs : kLowSpeedWindowMs;
}

struct CHttpDownloadDlg::Transfer {
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::atomic<ULONGLONG> received{0};
  std::atomic<LONGLONG> total{-1};
  DWORD error = 0;
  long status = 0;
  std::wstring url;  // where the answer came from (or a refused redirect led)
  std::thread worker;
};

namespace {

ZkDlgTemplate MakeTemplate() {
  ZkDlgTemplate t(CHttpDownloadDlg::IDD, L"正在下载", 0, 0, 260, 76,
                  DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  t.LText(L"", CHttpDownloadDlg::IDC_STATUS, 7, 7, 246, 18);
  t.Control(L"", CHttpDownloadDlg::IDC_PROGRESS, L"msctls_progress32", WS_VISIBLE | WS_BORDER, 7, 28, 246, 10);
  t.LText(L"", CHttpDownloadDlg::IDC_TRANSFER, 7, 42, 180, 10);
  t.PushButton(L"取消", IDCANCEL, 203, 55, 50, 14);
  return t;
}

CString Size(ULONGLONG n) {
  CString s;
  if (n < 1024)
    s.Format(L"%llu 字节", n);
  else if (n < 1024 * 1024)
    s.Format(L"%.1f KB", n / 1024.0);
  else
    s.Format(L"%.1f MB", n / 1048576.0);
  return s;
}

bool IsPlainHttp(const CString& url) { return url.Left(7).CompareNoCase(L"http://") == 0; }

}  // namespace

CHttpDownloadDlg::CHttpDownloadDlg(CWnd* pParent)
    : CDialog((UINT)IDD, pParent),
      m_bSameHostOnly(FALSE),
      m_dwError(0),
      m_received(0),
      m_nStatus(0),
      m_shown((ULONGLONG)-1) {}

CHttpDownloadDlg::~CHttpDownloadDlg() {
  if (m_transfer && m_transfer->worker.joinable()) {
    m_transfer->cancel = true;
    m_transfer->worker.join();
  }
}

BOOL CHttpDownloadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_progress.SubclassDlgItem(IDC_PROGRESS, this);
  m_progress.SetRange32(0, 100);
  CString status;
  status.Format(L"正在下载 %s", (LPCTSTR)m_sURLToDownload);
  SetDlgItemText(IDC_STATUS, status);
  SetTimer(kProgressTimer, 50, nullptr);  // the bar moves also while the user is asked
  return TRUE;
}

void CHttpDownloadDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kProgressTimer && m_transfer)
    ShowProgress();
  else
    CDialog::OnTimer(nIDEvent);
}

void CHttpDownloadDlg::OnCancel() {
  if (m_transfer && !m_transfer->done) {
    m_transfer->cancel = true;
    SetDlgItemText(IDC_STATUS, L"正在取消...");
    if (CWnd* b = GetDlgItem(IDCANCEL)) b->EnableWindow(FALSE);
  }
}

void CHttpDownloadDlg::OnProgress(ULONGLONG, LONGLONG) {}

void CHttpDownloadDlg::ShowProgress() {
  ULONGLONG got = m_transfer->received;
  LONGLONG total = m_transfer->total;
  if (got == m_shown) return;
  m_shown = got;
  if (total > 0) m_progress.SetPos((int)std::min<ULONGLONG>(100, got * 100 / (ULONGLONG)total));
  CString text = Size(got);
  if (total >= 0) text += L" / " + Size((ULONGLONG)total);
  SetDlgItemText(IDC_TRANSFER, text);
  OnProgress(got, total);
}

CString CHttpDownloadDlg::FailureText() const {
  CString s;
  switch (m_dwError) {
    case ERROR_INTERNET_EXTENDED_ERROR: s.Format(L"服务器拒绝了请求（HTTP %ld）。", m_nStatus); break;
    case ERROR_INTERNET_TIMEOUT: s = L"连接超时：服务器长时间没有回应，或数据来得太慢。"; break;
    case ERROR_INTERNET_CANNOT_CONNECT: s = L"无法连接到服务器。"; break;
    case ERROR_INTERNET_NAME_NOT_RESOLVED: s = L"无法解析服务器名称。"; break;
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
      if (m_nStatus >= 300 && m_nStatus < 400) {
        s = L"服务器把下载转向了 " + m_sFinalURL + L"：只接受 http 与 https 地址，已拒绝。";
        break;
      }
      s = L"下载地址无效：只接受 http 与 https 地址。";
      break;
    case ERROR_INTERNET_INVALID_URL: s = L"下载地址无效。"; break;
    case ERROR_HTTP_REDIRECT_FAILED: s = L"服务器转向的次数过多，已停止。"; break;
    case ERROR_INTERNET_LOGIN_FAILURE: s = L"服务器拒绝了用户名或密码。"; break;
    case ERROR_INTERNET_SEC_CERT_ERRORS: s = L"服务器的证书无法验证。"; break;
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR: s = L"无法与服务器建立安全连接。"; break;
    case ERROR_INTERNET_POST_IS_NON_SECURE: s = L"用户名和密码只能通过 HTTPS 发送，此地址不是 HTTPS。"; break;
    case ERROR_FILE_TOO_LARGE: s = L"文件过大：超过 " + Size(m_maxBytes) + L"。"; break;
    case ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION:
      s = L"服务器把下载转向了另一台主机，已拒绝：" + m_sFinalURL;
      break;
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: s = L"服务器的回答无效。"; break;
    case ERROR_INTERNET_CONNECTION_ABORTED: s = L"连接中断，文件不完整。"; break;
    default: {
      // the file could not be written, or anything else: the system's words
      wchar_t said[512] = {0};
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, m_dwError, 0, said, 512, NULL);
      CString words(said);
      words.TrimRight(L" \t\r\n.。");  // the sentence ends with our own mark
      if (m_dwError < 12000)
        s.Format(L"文件 %s 无法写入：%s（错误 %lu）。", (LPCWSTR)m_sFileToDownloadInto, (LPCWSTR)words,
                 (unsigned long)m_dwError);
      else
        s.Format(L"下载失败：%s（错误 %lu）。", words.IsEmpty() ? L"未知原因" : (LPCWSTR)words, (unsigned long)m_dwError);
      break;
    }
  }
  return L"无法下载 " + m_sURLToDownload + L"\n" + s;
}

INT_PTR CHttpDownloadDlg::DoModal() {
  m_dwError = 0;
  m_received = 0;
  m_nStatus = 0;
  CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd, nullptr);
  HWND hOwner = owner ? owner->m_hWnd : nullptr;
  if (m_sURLToDownload.IsEmpty() || m_sFileToDownloadInto.IsEmpty()) {
    m_dwError = ERROR_INTERNET_INVALID_URL;
    ::MessageBoxW(hOwner, FailureText(), L"下载", MB_OK | MB_ICONERROR);
    return IDCANCEL;
  }
  if (!m_sUserName.IsEmpty() && IsPlainHttp(m_sURLToDownload)) {
    // credentials never travel in clear: refuse before anything is sent
    m_dwError = ERROR_INTERNET_POST_IS_NON_SECURE;
    ::MessageBoxW(hOwner, FailureText(), L"下载", MB_OK | MB_ICONERROR);
    return IDCANCEL;
  }

  static const ZkDlgTemplate tmpl = MakeTemplate();
  bool reenable = hOwner && ::IsWindowEnabled(hOwner);
  if (reenable) ::EnableWindow(hOwner, FALSE);
  if (!CreateIndirect(&tmpl, owner)) {
    if (reenable) ::EnableWindow(hOwner, TRUE);
    return -1;
  }
  ShowWindow(SW_SHOWNORMAL);
  HWND self = m_hWnd;

  auto t = std::make_shared<Transfer>();
  m_transfer = t;
  ZkHttpOptions opt;
  opt.userAgent = "Zarnek";
  opt.stallTimeoutMs = 60000;
  if (!m_sUserName.IsEmpty()) {
    opt.user = (LPCTSTR)m_sUserName;
    opt.password = (LPCTSTR)m_sPassword;
  }
  // The body goes straight into a temporary file beside the target, which
  // becomes the target only once the transfer is whole (the atomic save): a
  // cancelled or failed transfer leaves the target as it was. Bounded in size
  // and in speed, so neither an endless nor a trickling answer holds on.
  m_maxBytes = g_maxBytes;
  opt.maxBytes = m_maxBytes;
  opt.lowSpeedBytes = g_lowSpeedBytes;
  opt.lowSpeedWindowMs = g_lowSpeedWindowMs;
  opt.sameHostOnly = m_bSameHostOnly != FALSE;
  std::wstring url((LPCTSTR)m_sURLToDownload), path((LPCTSTR)m_sFileToDownloadInto);
  opt.progress = [t](ULONGLONG received, LONGLONG total) {
    t->received = received;
    t->total = total;
    return !t->cancel;
  };
  t->worker = std::thread([t, url, path, opt]() {
    ZkHttpInfo info;
    const DWORD err = ZkHttpDownload(url, path, opt, &info);
    t->status = info.status;
    t->url = info.url;
    t->error = err;
    t->done = true;
  });

  // the user: may cancel now or while the transfer runs
  ZkPrompt p;
  p.kind = ZkPromptKind::Dialog;
  p.owner = self;
  p.caption = L"正在下载";
  p.text = (LPCTSTR)ZkDescribeDialog(this);
  p.fields[L"template"] = std::to_wstring((UINT)IDD);
  p.fields[L"url"] = url;
  p.choices = {IDCANCEL};
  p.defaultId = IDOK;  // nobody there: the download runs to its end
  ZkAnswer a = ZkAsk(p);
  if (a.id == IDCANCEL && ::IsWindow(self)) ZkPressButton(this, IDCANCEL);

  // A cancel takes effect at the client's next piece; a silent server would
  // hold it back, so after a short grace the transfer is left to end on its
  // own (it can no longer write the file: every further piece is refused).
  auto cancelledAt = std::chrono::steady_clock::time_point();
  while (!t->done) {
    ZkPumpMessages();
    if (::IsWindow(self)) ShowProgress();
    if (t->cancel) {
      auto now = std::chrono::steady_clock::now();
      if (cancelledAt == std::chrono::steady_clock::time_point()) cancelledAt = now;
      if (now - cancelledAt > std::chrono::milliseconds(300)) break;
    }
    if (!t->done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (t->done) {
    t->worker.join();
    m_dwError = t->error;
    m_nStatus = t->status;
    m_sFinalURL = t->url.c_str();
  } else {
    t->worker.detach();
    m_dwError = ERROR_CANCELLED;
  }
  m_received = t->received;
  if (::IsWindow(self)) ShowProgress();
  if (::IsWindow(self)) DestroyWindow();
  if (reenable && ::IsWindow(hOwner)) ::EnableWindow(hOwner, TRUE);

  if (m_dwError == 0) return IDOK;
  if (m_dwError != ERROR_CANCELLED && m_dwError != ERROR_INTERNET_OPERATION_CANCELLED)
    ::MessageBoxW(hOwner, FailureText(), L"下载", MB_OK | MB_ICONERROR);
  return IDCANCEL;
}
