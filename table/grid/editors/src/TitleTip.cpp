// The title tip: one line of text in a pop-up that hides after a second.
#include "TitleTip.h"

#include "TableGlobeInfo.h"
#include <zkkeys.h>

namespace {
const UINT_PTR kHideTimer = 511;
const UINT kHideAfter = 1000;
}  // namespace

BEGIN_MESSAGE_MAP(CTitleTip, CWnd)
  ON_WM_MOUSEMOVE()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CTitleTip::CTitleTip()
    : m_nTimer(0),
      m_pParent(NULL),
      m_dwLastPress(0xFFFFFFFF),
      m_dwDoubleClickTime(::GetDoubleClickTime()),
      m_bWindowMade(FALSE) {
  m_nFlags |= WF_OWNKEYS;  // a key hides the tip and goes to the grid
  WNDCLASS wndcls;
  HINSTANCE hInst = GorselInstance();
  // The window class is registered once per module; later tips find it and skip this block.
  if (!::GetClassInfo(hInst, TITLETIP_CLASSNAME, &wndcls)) {
    memset(&wndcls, 0, sizeof(wndcls));
    // CS_SAVEBITS lets Windows put back what the short-lived pop-up covered without repainting the
    // windows below.
    wndcls.style = CS_SAVEBITS;
    wndcls.lpfnWndProc = ::DefWindowProc;
    wndcls.hInstance = hInst;
    wndcls.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    // A system colour serves as a class brush when given as its index plus one.
    wndcls.hbrBackground = (HBRUSH)(COLOR_INFOBK + 1);
    wndcls.lpszClassName = TITLETIP_CLASSNAME;
    if (!AfxRegisterClass(&wndcls)) AfxThrowResourceException();
  }
}

CTitleTip::~CTitleTip() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

// Makes the window at most once until DestroyWindow clears the flag. The parent is only
// remembered, not passed to CreateEx, so the pop-up is placed in screen coordinates.
BOOL CTitleTip::Create(CWnd* pParentWnd) {
  if (m_bWindowMade) return TRUE;
  m_pParent = pParentWnd;
  m_bWindowMade = CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TITLETIP_CLASSNAME, NULL, WS_BORDER | WS_POPUP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, NULL);
  return m_bWindowMade;
}

BOOL CTitleTip::DestroyWindow() {
  m_bWindowMade = FALSE;
  return CWnd::DestroyWindow();
}

void CTitleTip::Show(CRect rectTitle, LPCTSTR lpszTitleText, int xoffset, LPRECT lpHoverRect,
                     const LOGFONT* lpLogFont, COLORREF crTextClr, COLORREF crBackClr) {
  // A window destroyed since the last use is made again with the parent already known.
  if (!::IsWindow(m_hWnd)) Create(m_pParent);
  if (!::IsWindow(m_hWnd) || !m_pParent) return;
  // A visible tip is left alone, so repeated calls neither redraw it nor restart its timer.
  if (rectTitle.IsRectEmpty() || IsWindowVisible()) return;

  CRect hot = lpHoverRect ? CRect(*lpHoverRect) : rectTitle;
  // PtInRect leaves out the right and bottom edges; with one added, a rectangle ending at 50 still
  // holds the point 50.
  hot.right++;
  hot.bottom++;
  m_pParent->ClientToScreen(hot);
  ScreenToClient(hot);
  m_rectHot = hot;

  // No focus window in this thread means the user is working elsewhere, and no tip is shown.
  if (!::GetFocus()) return;
  m_pParent->ClientToScreen(rectTitle);
  CString text = lpszTitleText ? lpszTitleText : L"";
  // Hide empties m_strShown, so the same title can come up again later. An empty title equals that
  // emptied string and shows nothing.
  if (m_strShown == text) return;
  m_strShown = text;
  CString drawn = L" " + text + L" ";

  CClientDC dc(this);
  CFont font;
  CFont* pOldFont = NULL;
  // The caller's font goes before the parent's. It is selected before measuring, since the
  // window's width comes from the extent.
  if (lpLogFont && font.CreateFontIndirect(lpLogFont)) pOldFont = dc.SelectObject(&font);
  else if (m_pParent->GetFont()) pOldFont = dc.SelectObject(m_pParent->GetFont());
  CSize size = dc.GetTextExtent(drawn);
  TEXTMETRIC tm;
  if (dc.GetTextMetrics(&tm)) size.cx += tm.tmOverhang;

  // Shown before drawing, because the text goes straight to the window's DC. SWP_NOACTIVATE leaves
  // the keyboard focus where it is.
  SetWindowPos(&wndTop, rectTitle.left + xoffset, rectTitle.top, size.cx + xoffset, rectTitle.Height(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if (crBackClr != CLR_DEFAULT) {
    CRect clip;
    dc.GetClipBox(clip);
    CBrush brush(crBackClr);
    dc.FillRect(clip, &brush);
  }
  if (crTextClr != CLR_DEFAULT) dc.SetTextColor(crTextClr);
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(0, 0, drawn);

  // With the mouse captured, moves and presses outside the tip reach it too; OnMouseMove and
  // PreTranslateMessage pass them on.
  SetCapture();
  // The local font has to be out of the DC before it is destroyed on return.
  if (pOldFont) dc.SelectObject(pOldFont);
  m_nTimer = (int)SetTimer(kHideTimer, kHideAfter, NULL);
}

void CTitleTip::Hide() {
  if (!::IsWindow(m_hWnd)) return;
  // Only the tip's own capture is released, so one that another window holds stays untouched.
  if (GetCapture() == this) ReleaseCapture();
  ShowWindow(SW_HIDE);
  m_strShown.Empty();
  KillTimer(m_nTimer);
}

void CTitleTip::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kHideTimer) Hide();
  CWnd::OnTimer(nIDEvent);
}

// Moves inside the hot area are swallowed. Others go to the window under the mouse, or to the
// parent if that is the tip itself, as client or non-client moves depending on the hit test.
void CTitleTip::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_rectHot.PtInRect(point)) return;
  ClientToScreen(&point);
  CWnd* pWnd = CWnd::WindowFromPoint(point);
  if (pWnd == this) pWnd = m_pParent;
  if (!pWnd) return;
  // The casts keep negative screen coordinates, as on a monitor left of the main one: -5 travels
  // as 0xFFFB and is read back as -5.
  LRESULT hit = pWnd->SendMessage(WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)point.x, (WORD)(short)point.y));
  if (hit == HTCLIENT) {
    pWnd->ScreenToClient(&point);
    pWnd->PostMessage(WM_MOUSEMOVE, nFlags, MAKELPARAM((WORD)(short)point.x, (WORD)(short)point.y));
  } else {
    pWnd->PostMessage(WM_NCMOUSEMOVE, (WPARAM)hit, MAKELPARAM((WORD)(short)point.x, (WORD)(short)point.y));
  }
}

BOOL CTitleTip::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Hide();
      // The key is posted to the parent, and TRUE keeps it from being dispatched to the tip as
      // well.
      if (m_pParent) m_pParent->PostMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      BOOL bDouble = FALSE;
      if (pMsg->message == WM_LBUTTONDOWN) {
        const DWORD now = ::GetTickCount();
        // The class lacks CS_DBLCLKS, so double clicks are timed here. Unsigned subtraction
        // survives the wrap of the tick count: presses at 0xFFFFFFF0 and 0x10 are 32 ms apart.
        bDouble = (DWORD)(now - m_dwLastPress) <= m_dwDoubleClickTime;
        m_dwLastPress = now;
      }
      CPoint pt((short)LOWORD(pMsg->lParam), (short)HIWORD(pMsg->lParam));
      ClientToScreen(&pt);
      // Hidden before WindowFromPoint, so that the search finds the window beneath and not the
      // tip.
      Hide();
      CWnd* pWnd = CWnd::WindowFromPoint(pt);
      if (!pWnd) return CWnd::PreTranslateMessage(pMsg);
      if (pWnd == this) pWnd = m_pParent;
      if (!pWnd) return TRUE;
      LRESULT hit = pWnd->SendMessage(WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y));
      UINT message = pMsg->message;
      WPARAM wParam = pMsg->wParam;
      if (hit == HTCLIENT) {
        pWnd->ScreenToClient(&pt);
      } else {
        // Non-client messages carry the hit code in wParam and screen coordinates, so the point is
        // not converted in this branch.
        message = message == WM_LBUTTONDOWN   ? WM_NCLBUTTONDOWN
                  : message == WM_RBUTTONDOWN ? WM_NCRBUTTONDOWN
                                              : WM_NCMBUTTONDOWN;
        wParam = (WPARAM)hit;
      }
      if (bDouble) message = WM_LBUTTONDBLCLK;
      pWnd->PostMessage(message, wParam, MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y));
      return TRUE;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      // a release that came while the tip held the mouse belongs to the
      // window its press was passed to, which has the mouse now
      CWnd* pCapture = CWnd::GetCapture();
      // The release is forwarded only when the tip is hidden and another window of this thread
      // holds the capture.
      if (IsWindowVisible() || !pCapture || pCapture == this) return CWnd::PreTranslateMessage(pMsg);
      CPoint pt((short)LOWORD(pMsg->lParam), (short)HIWORD(pMsg->lParam));
      ClientToScreen(&pt);
      pCapture->ScreenToClient(&pt);
      pCapture->PostMessage(pMsg->message, pMsg->wParam, MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y));
      return TRUE;
    }
    default:
      // Once the thread has lost the focus, any message not handled above takes the tip down.
      if (!::GetFocus()) {
        Hide();
        return TRUE;
      }
      return CWnd::PreTranslateMessage(pMsg);
  }
}
