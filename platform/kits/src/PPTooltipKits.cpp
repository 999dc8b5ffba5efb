// The HTML tool tip and the HTML message box.
#include <afxcmn.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "CPPHtmlDrawer.h"
#include "CPPMessageBox.h"
#include "CPPToolTip.h"
#include "html_drawer.h"

IMPLEMENT_DYNAMIC(CPPToolTip, CWnd)

BEGIN_MESSAGE_MAP(CPPToolTip, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

namespace {

// The negative height asks for character height, not cell height: 9 points at 96 dots an inch is 9
// * 96 / 72 = 12.
LOGFONT DefaultFont() {
  LOGFONT lf{};
  lf.lfHeight = -12;  // 9 points on the screen
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy(lf.lfFaceName, L"宋体");
  return lf;
}

// Lays the HTML out on a memory DC compatible with the screen, so a size is available before a
// window exists. FromHandle gives a CDC that does not own the handle, hence the explicit DeleteDC.
CSize Measure(zkkits::HtmlDrawer& drawer, const LOGFONT& lf, HIMAGELIST images) {
  HDC hdc = CreateCompatibleDC(nullptr);
  CDC* dc = CDC::FromHandle(hdc);
  CSize s = drawer.Measure(dc, lf, images);
  DeleteDC(hdc);
  return s;
}

const int kIconSize = 16;

}  // namespace

// --- CPPToolTip ---------------------------------------------------------------------------

CPPToolTip::CPPToolTip()
    : m_pParent(nullptr), m_bBalloon(TRUE), m_nDirection(PPTOOLTIP_RIGHT_BOTTOM), m_lfBase(DefaultFont()),
      m_hIcon(nullptr), m_textSize(0, 0) {}

// Destroyed here, while the object is still a CPPToolTip; in the base destructor the overrides of
// this class no longer apply.
CPPToolTip::~CPPToolTip() {
  if (m_hWnd) DestroyWindow();
}

// Makes a hidden 1 x 1 popup; ShowHelpTooltip gives it its size and place. The parent may be null.
// Otherwise the pointer is kept and used on each show, so the parent object must outlive the tip.
BOOL CPPToolTip::Create(CWnd* pParentWnd, BOOL bBalloon) {
  m_pParent = pParentWnd;
  m_bBalloon = bBalloon;
  return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, L"", WS_POPUP, 0, 0, 1, 1,
                  pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr);
}

// The old list goes before the new size is checked, so a call that returns FALSE leaves the tip
// without pictures. A null bitmap still makes an empty list.
BOOL CPPToolTip::SetImageList(HBITMAP hBitmap, int cx, int cy, int nCount, COLORREF crMask) {
  if (m_images.GetSafeHandle()) m_images.DeleteImageList();
  if (cx <= 0 || cy <= 0) return FALSE;
  if (!m_images.Create(cx, cy, ILC_COLOR32 | ILC_MASK, std::max(1, nCount), 1)) return FALSE;
  if (hBitmap) ImageList_AddMasked(m_images.GetSafeHandle(), hBitmap, crMask);
  return TRUE;
}

// Size of the HTML alone, without border, padding or icon. It uses a drawer of its own, so a tip
// on show is not disturbed.
CSize CPPToolTip::MeasureHtml(LPCTSTR lpszHtml) {
  zkkits::HtmlDrawer drawer(lpszHtml ? lpszHtml : L"");
  return Measure(drawer, m_lfBase, m_images.GetSafeHandle());
}

// The text starts after a one pixel border and the padding, and further right if there is an icon.
// Were the padding 4, left would be 5 without an icon and 5 + 16 + 4 = 25 with one.
// ShowHelpTooltip sizes the window from this rectangle and OnPaint draws in it, so the two agree.
CRect CPPToolTip::GetTextRect() const {
  int left = 1 + kPadding + (m_hIcon ? kIconSize + kPadding : 0);
  return CRect(CPoint(left, 1 + kPadding), m_textSize);
}

// The point is in the parent's client coordinates, or in screen coordinates when there is no
// parent window. The icon is kept as a bare handle and drawn on later paints, so it must stay
// valid while the tip shows.
void CPPToolTip::ShowHelpTooltip(LPPOINT pt, LPCTSTR lpszHtml, HICON hIcon) {
  if (!m_hWnd || !pt) return;
  m_strHtml = lpszHtml ? lpszHtml : L"";
  m_hIcon = hIcon;
  m_drawer.reset(new zkkits::HtmlDrawer((LPCTSTR)m_strHtml));
  m_textSize = Measure(*m_drawer, m_lfBase, m_images.GetSafeHandle());
  // GetTextRect reads m_hIcon and m_textSize, so both must be set before this.
  CRect text = GetTextRect();
  CSize size(text.right + kPadding + 1, std::max(text.bottom, hIcon ? 1 + kPadding + kIconSize : 0) + kPadding + 1);
  CPoint at = *pt;
  if (m_pParent && m_pParent->m_hWnd) m_pParent->ClientToScreen(&at);
  // The direction says on which side of the point the tip lies: LEFT_TOP puts its lower right
  // corner there, and the default its upper left one.
  switch (m_nDirection) {
    case PPTOOLTIP_LEFT_TOP: at.Offset(-size.cx, -size.cy); break;
    case PPTOOLTIP_RIGHT_TOP: at.Offset(0, -size.cy); break;
    case PPTOOLTIP_LEFT_BOTTOM: at.Offset(-size.cx, 0); break;
    default: break;
  }
  // inside the work area whatever the direction
  CRect work(0, 0, 0, 0);
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Right and bottom are limited first, then left and top. With a work area 0 to 1920 wide, a tip
  // of 200 asked for at 1850 moves to 1720. One wider than the area starts at its left edge, so
  // the beginning of the text stays in view.
  if (!work.IsRectEmpty()) {
    at.x = std::max<LONG>(work.left, std::min<LONG>(at.x, work.right - size.cx));
    at.y = std::max<LONG>(work.top, std::min<LONG>(at.y, work.bottom - size.cy));
  }
  // Shown without activation, so the keyboard focus stays where the user is working.
  SetWindowPos(&wndTopMost, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // New text may come with the same size and place, and then the move alone need not cause a
  // repaint.
  Invalidate();
}

void CPPToolTip::HideTooltip() {
  if (m_hWnd && IsWindowVisible()) ShowWindow(SW_HIDE);
}

BOOL CPPToolTip::IsTooltipVisible() const { return m_hWnd && IsWindowVisible(); }

// OnPaint fills the background itself; erasing first would just flicker.
BOOL CPPToolTip::OnEraseBkgnd(CDC*) { return TRUE; }

int CPPToolTip::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }

void CPPToolTip::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  COLORREF back = GetSysColor(COLOR_INFOBK), ink = GetSysColor(COLOR_INFOTEXT);
  CBrush brush(back);
  CPen pen(PS_SOLID, 1, RGB(118, 118, 118));
  // The pen and brush are destroyed before dc, as they are declared after it, so the old objects
  // must be selected back before the function ends.
  CBrush* oldBrush = dc.SelectObject(&brush);
  CPen* oldPen = dc.SelectObject(&pen);
  if (m_bBalloon)
    dc.RoundRect(rc, CPoint(8, 8));
  else
    dc.Rectangle(rc);
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
  if (m_hIcon) dc.DrawIcon(1 + kPadding, 1 + kPadding, m_hIcon);
  if (m_drawer) {
    CRect text = GetTextRect();
    m_drawer->Draw(&dc, text.TopLeft(), text.Width(), ink);
  }
}

// --- CPPHtmlDrawer ------------------------------------------------------------------------

CPPHtmlDrawer::CPPHtmlDrawer() : m_pWnd(nullptr), m_rect(0, 0, 0, 0), m_size(0, 0), m_lfBase(DefaultFont()) {}

CPPHtmlDrawer::~CPPHtmlDrawer() {}

// Must come before drawing or hit testing, which do nothing without a drawer. The rectangle is in
// client coordinates of pWnd, whose pointer is kept for the timer and repaints.
void CPPHtmlDrawer::PrepareOutput(CWnd* pWnd, LPCTSTR lpszHtml, const CRect& rc) {
  m_pWnd = pWnd;
  m_rect = rc;
  m_strHtml = lpszHtml ? lpszHtml : L"";
  m_strHot.Empty();
  m_drawer.reset(new zkkits::HtmlDrawer((LPCTSTR)m_strHtml));
  m_size = Measure(*m_drawer, m_lfBase, nullptr);
}

CString CPPHtmlDrawer::GetPlainText() const {
  return m_drawer ? CString(m_drawer->PlainText().c_str()) : CString();
}

// CLR_INVALID stands for the system's button text colour.
void CPPHtmlDrawer::DrawHtml(CDC* pDC, COLORREF crText) {
  if (!m_drawer || !pDC) return;
  // Drawn with the layout's own fonts: measured again on this device.
  m_size = m_drawer->Measure(pDC, m_lfBase, nullptr);
  const std::wstring hot((LPCWSTR)m_strHot);
  m_drawer->Draw(pDC, m_rect.TopLeft(), m_rect.Width(), crText == CLR_INVALID ? GetSysColor(COLOR_BTNTEXT) : crText,
                 m_strHot.IsEmpty() ? nullptr : &hot);
}

// The links are laid out from the same origin and width as in DrawHtml, so their rectangles match
// what is on the screen. An empty result means no link there.
CString CPPHtmlDrawer::GetLinkAt(CPoint pt) const {
  if (!m_drawer || !m_rect.PtInRect(pt)) return CString();
  for (const auto& link : m_drawer->Links(m_rect.TopLeft(), m_rect.Width()))
    if (link.rect.PtInRect(pt)) return CString(link.href.c_str());
  return CString();
}

// The early return keeps mouse moves within one link from repainting and restarting the timer. The
// timer runs while a link is hot, so that OnTimer can notice the mouse leaving.
void CPPHtmlDrawer::SetHot(const CString& href) {
  if (href == m_strHot) return;
  m_strHot = href;
  if (m_pWnd && m_pWnd->GetSafeHwnd()) {
    if (href.IsEmpty())
      m_pWnd->KillTimer(kHoverTimer);
    else
      m_pWnd->SetTimer(kHoverTimer, 100, nullptr);
    m_pWnd->InvalidateRect(&m_rect);
  }
}

BOOL CPPHtmlDrawer::OnMouseMove(CPoint pt) {
  const CString link = GetLinkAt(pt);
  if (!link.IsEmpty()) ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
  SetHot(link);
  return !link.IsEmpty();
}

// TRUE says the click hit a link, whether or not the target could be opened.
BOOL CPPHtmlDrawer::OnLButtonDown(CPoint pt) {
  const CString link = GetLinkAt(pt);
  if (link.IsEmpty()) return FALSE;
  ShellExecuteW(m_pWnd ? m_pWnd->GetSafeHwnd() : nullptr, L"open", link, nullptr, nullptr, SW_SHOWNORMAL);
  return TRUE;
}

// The owner window has to pass its WM_TIMER here; FALSE tells it that the timer is another one.
BOOL CPPHtmlDrawer::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kHoverTimer) return FALSE;
  // The mouse may have left the window without a move message here.
  CPoint pt;
  // The cursor comes in screen coordinates, while GetLinkAt expects client ones.
  GetCursorPos(&pt);
  if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->ScreenToClient(&pt);
  if (GetLinkAt(pt) != m_strHot) SetHot(CString());
  return TRUE;
}

// --- CPPMessageBox ------------------------------------------------------------------------

CString CPPMessageBox::GetPlainText(LPCTSTR lpszHtml) {
  zkkits::HtmlDrawer drawer(lpszHtml ? lpszHtml : L"");
  return CString(drawer.PlainText().c_str());
}

CSize CPPMessageBox::MeasureHtml(LPCTSTR lpszHtml, const LOGFONT* lfBase, HIMAGELIST hImages) {
  zkkits::HtmlDrawer drawer(lpszHtml ? lpszHtml : L"");
  return Measure(drawer, lfBase ? *lfBase : DefaultFont(), hImages);
}

// Turns the parameters into a ZkPrompt: the plain text goes in as the message, the original HTML
// and the optional settings as named fields. Null parameters give 0, which is no button id.
int CPPMessageBox::MessageBoxIndirectW(const PPMSGBOXPARAMS* p) {
  if (!p) return 0;
  std::wstring html = p->lpszText ? p->lpszText : L"";
  zkkits::HtmlDrawer drawer(html);
  ZkPrompt prompt;
  prompt.kind = ZkPromptKind::MessageBox;
  prompt.owner = p->hParentWnd;
  prompt.caption = p->lpszCaption ? p->lpszCaption : L"提示";
  prompt.text = drawer.PlainText();
  prompt.type = p->dwStyle;
  prompt.choices = ZkMessageBoxButtons(p->dwStyle);
  prompt.defaultId = ZkMessageBoxDefault(p->dwStyle);
  prompt.fields[L"html"] = html;
  if ((p->dwStyle & MB_USERICON) && p->hUserIcon)
    prompt.fields[L"icon"] = std::to_wstring((unsigned long long)(UINT_PTR)p->hUserIcon);
  if (p->lpszButtonTexts) prompt.fields[L"buttons"] = p->lpszButtonTexts;
  if (p->lpszModuleName) prompt.fields[L"module"] = p->lpszModuleName;
  if (p->lpszCompanyName) prompt.fields[L"company"] = p->lpszCompanyName;
  if (p->nLine) prompt.fields[L"line"] = std::to_wstring(p->nLine);
  ZkAnswer a = ZkAsk(prompt);
  // only a button the box shows is an answer; anything else is its default
  for (int id : prompt.choices)
    if (id == a.id) return id;
  // Without a default id the first button counts, and IDOK if the style gave no buttons.
  return prompt.defaultId ? prompt.defaultId : (prompt.choices.empty() ? IDOK : prompt.choices.front());
}
