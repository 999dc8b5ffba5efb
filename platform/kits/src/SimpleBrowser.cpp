// The embedded browser's navigation requests and hook.
#include "SimpleBrowser.h"

#include <string>

IMPLEMENT_DYNAMIC(SimpleBrowser, CWnd)

BEGIN_MESSAGE_MAP(SimpleBrowser, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
const int kMaxDepth = 16;  // a hook that keeps redirecting stops here
}

SimpleBrowser::SimpleBrowser() : m_nDepth(0) {}

SimpleBrowser::~SimpleBrowser() {
  if (m_hWnd) DestroyWindow();
}

BOOL SimpleBrowser::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(nullptr, L"", dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL SimpleBrowser::CreateFromControl(CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
  if (!pParentWnd) return FALSE;
  CWnd* control = pParentWnd->GetDlgItem((int)nID);
  if (!control) return FALSE;
  CRect rc;
  control->GetWindowRect(&rc);
  pParentWnd->ScreenToClient(&rc);
  control->DestroyWindow();
  return Create(dwStyle, rc, pParentWnd, nID);
}

LRESULT SimpleBrowser::NotifyParent(int code, const CString& url, void* data, int size, const CString& headers) {
  CWnd* parent = m_hWnd ? GetParent() : nullptr;
  if (!parent) return 0;
  Notification n{};
  n.hdr.hwndFrom = m_hWnd;
  n.hdr.idFrom = (UINT_PTR)GetDlgCtrlID();
  n.hdr.code = (UINT)code;
  n.URL = url;
  n.post_data = data;
  n.post_data_size = size;
  n.headers = headers;
  return parent->SendMessage(WM_NOTIFY, (WPARAM)n.hdr.idFrom, (LPARAM)&n);
}

bool SimpleBrowser::OnBeforeNavigate2(CString URL, CString, void* post_data, int post_data_size, CString headers) {
  return NotifyParent(BeforeNavigate2, URL, post_data, post_data_size, headers) != 0;
}

void SimpleBrowser::OnNavigateComplete2(CString URL) { NotifyParent(NavigateComplete2, URL, nullptr, 0, CString()); }

void SimpleBrowser::OnDocumentComplete(CString URL) { NotifyParent(DocumentComplete, URL, nullptr, 0, CString()); }

BOOL SimpleBrowser::Go(const CString& url, void* data, int size, const CString& headers) {
  if (m_nDepth >= kMaxDepth) return FALSE;
  ++m_nDepth;
  bool cancel = OnBeforeNavigate2(url, CString(), data, size, headers);
  --m_nDepth;
  if (cancel) return FALSE;
  m_strLocation = url;
  if (m_hWnd) Invalidate();
  OnNavigateComplete2(url);
  OnDocumentComplete(url);
  return TRUE;
}

BOOL SimpleBrowser::Navigate(LPCTSTR URL) { return Go(URL ? URL : L"", nullptr, 0, CString()); }

BOOL SimpleBrowser::PostData(LPCTSTR URL, LPCTSTR postData, LPCTSTR headers) {
  std::string bytes = ZkToUtf8(postData ? postData : L"");
  return Go(URL ? URL : L"", bytes.empty() ? nullptr : &bytes[0], (int)bytes.size(), headers ? headers : L"");
}

BOOL SimpleBrowser::PreTranslateMessage(MSG*) { return FALSE; }

BOOL SimpleBrowser::OnEraseBkgnd(CDC*) { return TRUE; }

void SimpleBrowser::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(rc, RGB(255, 255, 255));
}
