#include "ProgressWnd.h"

#include <zkprogress.h>
#include <zkwin.h>
#include <zkkeys.h>

namespace {
const int kWidth = 360;
const int kHeight = 130;

struct Search {
  HWND self;
  HWND found;
};

BOOL CALLBACK FirstEnabled(HWND h, LPARAM l) {
  Search* s = reinterpret_cast<Search*>(l);
  if (h == s->self || !::IsWindowVisible(h) || !::IsWindowEnabled(h)) return TRUE;
  s->found = h;
  return FALSE;
}

// The window opened last shows the progress of long work done meanwhile
// (opening or saving a drawing, a picture), as the terminal does.
CProgressWnd* g_shown = nullptr;
void ShowWork(const std::wstring& what, int percent, double seconds, bool) {
  if (!g_shown || !g_shown->GetSafeHwnd()) return;
  int lo = 0, hi = 100;
  g_shown->GetRange(lo, hi);
  g_shown->SetPos(lo + (hi - lo) * percent / 100);
  CString text;
  text.Format(L"%s: %d%% (%.1f s)", what.c_str(), percent, seconds);
  g_shown->SetText(text);
}

// The enabled top-level window the user would reach behind a progress window
// that has no parent: the active one, else the main one, else the first one
// shown. A main window a dialog has disabled is passed over for that dialog.
HWND EnabledWindowBehind(HWND self) {
  CWnd* main = AfxGetMainWnd();
  const HWND candidates[] = {::GetActiveWindow(), main ? main->GetSafeHwnd() : nullptr};
  for (HWND h : candidates) {
    if (!h) continue;
    h = ::GetAncestor(h, GA_ROOT);
    if (h && h != self && ::IsWindowEnabled(h)) return h;
  }
  Search s{self, nullptr};
  ::EnumWindows(FirstEnabled, reinterpret_cast<LPARAM>(&s));
  return s.found;
}
}  // namespace

CProgressWnd::CProgressWnd()
    : m_pParent(nullptr), m_bCancelled(FALSE), m_bModal(FALSE), m_hDisabled(nullptr), m_bEscCancels(FALSE),
      m_nLower(0), m_nUpper(100), m_nStep(10) {
  m_nFlags |= WF_OWNKEYDOWNS;  // Esc cancels
}

CProgressWnd::CProgressWnd(CWnd* pParent, LPCTSTR pszTitle, BOOL bSmooth) : CProgressWnd() {
  Create(pParent, pszTitle, bSmooth);
}

CProgressWnd::~CProgressWnd() {
  if (GetSafeHwnd() || g_shown == this) DestroyWindow();
}

BOOL CProgressWnd::Create(CWnd* pParent, LPCTSTR pszTitle, BOOL bSmooth) {
  if (GetSafeHwnd()) return FALSE;
  m_pParent = pParent;
  m_bCancelled = FALSE;
  if (!CreateEx(0, nullptr, pszTitle ? pszTitle : L"", WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 100, kWidth, kHeight,
                pParent ? pParent->GetSafeHwnd() : nullptr, nullptr))
    return FALSE;
  if (!m_wndText.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, kWidth - 10, 30), this, IDC_PROGRESS_TEXT) ||
      !m_wndProgress.Create(WS_CHILD | WS_VISIBLE | (bSmooth ? PBS_SMOOTH : 0), CRect(10, 36, kWidth - 10, 56), this,
                            IDC_PROGRESS_BAR) ||
      !m_wndCancel.Create(L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                          CRect(kWidth / 2 - 40, 66, kWidth / 2 + 40, 90), this, IDCANCEL)) {
    DestroyWindow();
    return FALSE;
  }
  SetRange(m_nLower, m_nUpper, m_nStep);
  g_shown = this;
  ZkProgress::SetListener(ShowWork);
  return TRUE;
}

BOOL CProgressWnd::GoModal(LPCTSTR pszTitle, BOOL bSmooth) {
  if (!GetSafeHwnd() && !Create(m_pParent, pszTitle, bSmooth)) return FALSE;
  if (pszTitle) SetWindowText(pszTitle);
  // Without a parent, the enabled top-level window behind it is the one the
  // user must not reach while it shows.
  HWND owner = m_pParent ? m_pParent->GetSafeHwnd() : m_bModal ? nullptr : EnabledWindowBehind(GetSafeHwnd());
  if (!m_bModal && owner && owner != GetSafeHwnd() && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    m_hDisabled = owner;
    m_bModal = TRUE;
  }
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CProgressWnd::SetRange(int nLower, int nUpper, int nStep) {
  m_nLower = nLower;
  m_nUpper = nUpper;
  m_nStep = nStep;
  if (!GetSafeHwnd()) return;
  m_wndProgress.SetRange32(nLower, nUpper);
  m_wndProgress.SetStep(nStep);
}

int CProgressWnd::SetPos(int nPos) { return GetSafeHwnd() ? m_wndProgress.SetPos(nPos) : 0; }
int CProgressWnd::OffsetPos(int nPos) { return GetSafeHwnd() ? m_wndProgress.OffsetPos(nPos) : 0; }
int CProgressWnd::SetStep(int nStep) {
  int old = m_nStep;
  m_nStep = nStep;
  if (GetSafeHwnd()) m_wndProgress.SetStep(nStep);
  return old;
}
int CProgressWnd::StepIt() { return GetSafeHwnd() ? m_wndProgress.StepIt() : 0; }
int CProgressWnd::GetPos() const { return GetSafeHwnd() ? m_wndProgress.GetPos() : 0; }

void CProgressWnd::GetRange(int& nLower, int& nUpper) const {
  nLower = m_nLower;
  nUpper = m_nUpper;
}

void CProgressWnd::SetText(LPCTSTR pszText) {
  m_sText = pszText ? pszText : L"";
  if (GetSafeHwnd()) m_wndText.SetWindowText(m_sText);
}

CString CProgressWnd::GetText() const { return m_sText; }

void CProgressWnd::Clear() {
  SetText(L"");
  SetPos(m_nLower);
}

void CProgressWnd::Hide() {
  if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}
void CProgressWnd::Show() {
  if (GetSafeHwnd()) ShowWindow(SW_SHOW);
}

void CProgressWnd::PeekAndPump(BOOL bCancelOnESCkey) {
  m_bEscCancels = bCancelOnESCkey;
  ZkPumpMessages();
  if (bCancelOnESCkey && (::GetAsyncKeyState(VK_ESCAPE) & 0x8000)) Cancel();
  m_bEscCancels = FALSE;
}

BOOL CProgressWnd::DestroyWindow() {
  if (g_shown == this) {
    g_shown = nullptr;
    ZkProgress::SetListener(nullptr);
  }
  // The parent comes back before the window goes, so focus has somewhere to go.
  if (m_bModal && m_hDisabled && ::IsWindow(m_hDisabled)) ::EnableWindow(m_hDisabled, TRUE);
  m_bModal = FALSE;
  m_hDisabled = nullptr;
  if (!GetSafeHwnd()) return FALSE;
  return CWnd::DestroyWindow();
}

BOOL CProgressWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
    Cancel();
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CProgressWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_bEscCancels && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    Cancel();
    return TRUE;
  }
  return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CProgressWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Closing the window by its close box is a cancel; the owner destroys it.
  if (message == WM_CLOSE) {
    Cancel();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
