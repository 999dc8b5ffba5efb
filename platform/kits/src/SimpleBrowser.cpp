// The embedded browser's navigation requests and hook.
#include "SimpleBrowser.h"

#include <string>

#include "webview.h"

IMPLEMENT_DYNAMIC(SimpleBrowser, CWnd)

BEGIN_MESSAGE_MAP(SimpleBrowser, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
// Counts nested hook calls: if each hook navigates again, the sixteenth Go runs its hook at depth
// 16 and the seventeenth returns FALSE before calling it.
const int kMaxDepth = 16;  // a hook that keeps redirecting stops here
}

SimpleBrowser::SimpleBrowser() : m_nDepth(0), m_pWeb(nullptr), m_nAt(-1) {}

SimpleBrowser::~SimpleBrowser() {
  // Destroying the window here, while the object is still a SimpleBrowser, lets WM_DESTROY reach
  // OnDestroy, which gives up the page view. The view's callbacks hold this pointer, so the view
  // has to go first.
  if (m_hWnd) DestroyWindow();
}

BOOL SimpleBrowser::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CWnd::Create(nullptr, L"", dwStyle | WS_CHILD, rect, pParentWnd, nID)) return FALSE;
  // The outcome does not fail Create: with no view m_pWeb stays null, and the control keeps its
  // own history and paints its text itself.
  MakePageView();
  return TRUE;
}

void SimpleBrowser::MakePageView() {
  ZkWebEvents events;
  events.before = [this](const std::wstring& url) {
    // The depth is raised around the hook so that a Navigate made from inside it counts as nested
    // in Go's limit.
    ++m_nDepth;
    bool cancel = OnBeforeNavigate2(url.c_str(), CString(), nullptr, 0, CString());
    --m_nDepth;
    return cancel;
  };
  events.committed = [this](const std::wstring& url) {
    m_strLocation = url.c_str();
    OnNavigateComplete2(m_strLocation);
  };
  events.finished = [this](const std::wstring& url) { OnDocumentComplete(url.c_str()); };
  events.title = [this](const std::wstring& title) {
    m_strTitle = title.c_str();
    OnTitleChange(m_strTitle);
  };
  m_pWeb = ZkWebViewCreate(events);
  if (m_pWeb && !ZkHostNativeChild(m_hWnd, ZkWebViewWidget(m_pWeb))) {
    ZkWebViewDestroy(m_pWeb);
    m_pWeb = nullptr;
  }
}

void SimpleBrowser::OnDestroy() {
  if (m_pWeb) {
    // Detach the widget while this window still exists, then destroy the view; the null pointer
    // sends a later Go or GoBack down the path without a view.
    ZkHostNativeChild(m_hWnd, nullptr);
    ZkWebViewDestroy(m_pWeb);
    m_pWeb = nullptr;
  }
  CWnd::OnDestroy();
}

BOOL SimpleBrowser::CreateFromControl(CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
  if (!pParentWnd) return FALSE;
  CWnd* control = pParentWnd->GetDlgItem((int)nID);
  if (!control) return FALSE;
  CRect rc;
  control->GetWindowRect(&rc);
  pParentWnd->ScreenToClient(&rc);
  // The placeholder's rectangle is already read and turned into parent coordinates; removing it
  // first keeps two children from sharing nID.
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
  // SendMessage returns after the parent has handled it, so the local n and the caller's data need
  // to last no longer. With no window or parent the result is 0, which OnBeforeNavigate2 reads as
  // permission to go on.
  return parent->SendMessage(WM_NOTIFY, (WPARAM)n.hdr.idFrom, (LPARAM)&n);
}

bool SimpleBrowser::OnBeforeNavigate2(CString URL, CString, void* post_data, int post_data_size, CString headers) {
  return NotifyParent(BeforeNavigate2, URL, post_data, post_data_size, headers) != 0;
}

void SimpleBrowser::OnNavigateComplete2(CString URL) { NotifyParent(NavigateComplete2, URL, nullptr, 0, CString()); }

void SimpleBrowser::OnDocumentComplete(CString URL) { NotifyParent(DocumentComplete, URL, nullptr, 0, CString()); }

void SimpleBrowser::OnTitleChange(CString) {}

BOOL SimpleBrowser::Go(const CString& url, void* data, int size, const CString& headers) {
  if (m_nDepth >= kMaxDepth) return FALSE;
  ++m_nDepth;
  bool cancel = OnBeforeNavigate2(url, CString(), data, size, headers);
  --m_nDepth;
  if (cancel) return FALSE;
  m_strLocation = url;
  m_strText.Empty();
  if (m_pWeb) {
    // the engine reports the page's arrival itself
    ZkWebViewLoad(m_pWeb, std::wstring(url.GetString()));
    return TRUE;
  }
  // Going somewhere new drops the entries ahead: with four entries and m_nAt at 1, the list is cut
  // to two, the address is added as the third and m_nAt becomes 2. From -1 it starts empty.
  m_history.resize(m_nAt + 1);
  m_history.push_back(url);
  m_nAt = (int)m_history.size() - 1;
  if (m_hWnd) Invalidate();
  OnNavigateComplete2(url);
  OnDocumentComplete(url);
  return TRUE;
}

BOOL SimpleBrowser::Step(int by) {
  const int to = m_nAt + by;
  if (to < 0 || to >= (int)m_history.size()) return FALSE;
  // A copy, because a hook may navigate and resize m_history while this address is still in use.
  const CString url = m_history[to];
  if (OnBeforeNavigate2(url, CString(), nullptr, 0, CString())) return FALSE;
  m_nAt = to;
  m_strLocation = url;
  if (m_hWnd) Invalidate();
  OnNavigateComplete2(url);
  OnDocumentComplete(url);
  return TRUE;
}

BOOL SimpleBrowser::GoBack() { return m_pWeb ? ZkWebViewBack(m_pWeb) : Step(-1); }

BOOL SimpleBrowser::GoForward() { return m_pWeb ? ZkWebViewForward(m_pWeb) : Step(1); }

void SimpleBrowser::Refresh() {
  if (m_pWeb) ZkWebViewReload(m_pWeb);
  else if (!m_strLocation.IsEmpty()) OnDocumentComplete(m_strLocation);
}

void SimpleBrowser::Stop() { ZkWebViewStop(m_pWeb); }

void SimpleBrowser::ShowText(LPCTSTR text) {
  m_strText = text ? text : L"";
  if (m_pWeb) {
    std::wstring html = L"<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                        L"<body style=\"font-family:sans-serif;font-size:14px;margin:16px;white-space:pre-wrap;"
                        L"overflow-wrap:anywhere\">";
    // One pass over the characters keeps the ampersands of the inserted entities from being
    // escaped again; quotes can stay because the text lands between tags, not in an attribute.
    for (wchar_t c : std::wstring(m_strText.GetString())) {
      if (c == L'<') html += L"&lt;";
      else if (c == L'>') html += L"&gt;";
      else if (c == L'&') html += L"&amp;";
      else html += c;
    }
    html += L"</body></html>";
    ZkWebViewLoadHtml(m_pWeb, html);
  }
  if (m_hWnd) Invalidate();
}

BOOL SimpleBrowser::Navigate(LPCTSTR URL) { return Go(URL ? URL : L"", nullptr, 0, CString()); }

BOOL SimpleBrowser::PostData(LPCTSTR URL, LPCTSTR postData, LPCTSTR headers) {
  // The string outlives the call to Go, which hands its address to the hook; the size counts bytes
  // without a terminator, and no data gives a null pointer with size 0.
  std::string bytes = ZkToUtf8(postData ? postData : L"");
  return Go(URL ? URL : L"", bytes.empty() ? nullptr : &bytes[0], (int)bytes.size(), headers ? headers : L"");
}

BOOL SimpleBrowser::PreTranslateMessage(MSG*) { return FALSE; }

// OnPaint fills the whole client area, so erasing first would just flicker.
BOOL SimpleBrowser::OnEraseBkgnd(CDC*) { return TRUE; }

void SimpleBrowser::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(rc, RGB(255, 255, 255));
  if (!m_strText.IsEmpty() && !m_pWeb) {
    rc.DeflateRect(12, 12);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CFont* old = dc.SelectObject(CFont::FromHandle((HFONT)GetStockObject(DEFAULT_GUI_FONT)));
    dc.DrawText(m_strText, rc, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    dc.SelectObject(old);
  }
}
