// The view bar, the main tool bar, the tip window and the hover button.
#include "HButton.h"
#include "MainToolBar.h"
#include "TipWnd.h"
#include "ViewBar.h"
#include "ZKDocument.h"

#include <zkframeleast.h>

// --- CViewBar ---------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CViewBar, CSizingControlBarCF)

BEGIN_MESSAGE_MAP(CViewBar, CSizingControlBarCF)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

CViewBar::CViewBar() : m_pFrameWnd(nullptr), m_pView(nullptr) {
  CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, RUNTIME_CLASS(CFrameWnd)->CreateObject());
  // The watch is handed the member's address, so that m_pFrameWnd becomes null when the frame
  // deletes itself; the tests for null elsewhere rely on it.
  ZkWatchFrame(frame, &m_pFrameWnd);
}

// Three cases: a frame without a window is deleted by hand, one with a window deletes itself
// through DestroyWindow, and one already gone has left the pointer null.
CViewBar::~CViewBar() {
  if (m_pFrameWnd && !m_pFrameWnd->GetSafeHwnd()) {
    // never made: nobody else deletes it
    CFrameWnd* frame = m_pFrameWnd;
    ZkUnwatchFrame(&m_pFrameWnd);
    delete frame;
  } else if (m_pFrameWnd) {
    m_pFrameWnd->DestroyWindow();  // deletes itself and clears the pointer
  }
  ZkUnwatchFrame(&m_pFrameWnd);
}

BOOL CViewBar::Create(CWnd* pParentWnd, CRuntimeClass* pViewClass, CCreateContext* pContext, LPCTSTR lpszWindowName,
                      DWORD dwStyle, UINT nID) {
  // Stored before the base Create, which sends WM_CREATE and so runs OnCreate, where m_Context is
  // read.
  if (pContext) {
    m_Context = *pContext;
  } else if (CWnd* main = AfxGetMainWnd()) {
    m_Context.m_pCurrentFrame = DYNAMIC_DOWNCAST(CFrameWnd, main);
  }
  m_Context.m_pNewViewClass = pViewClass;
  return CSizingControlBarCF::Create(lpszWindowName, pParentWnd, nID, dwStyle);
}

int CViewBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CSizingControlBarCF::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_pFrameWnd) return -1;
  // The frame makes the context's view itself only when the context names
  // a document or a template to show.
  bool useContext = m_Context.m_pCurrentDoc || m_Context.m_pNewDocTemplate;
  if (!m_pFrameWnd->Create(NULL, NULL, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, NULL, 0,
                           useContext ? &m_Context : NULL))
    return -1;  // the frame is gone (and the pointer cleared)
  return 0;
}

void CViewBar::OnSize(UINT nType, int cx, int cy) {
  CSizingControlBarCF::OnSize(nType, cx, cy);
  if (!m_pFrameWnd || !m_pFrameWnd->GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  m_pFrameWnd->MoveWindow(&rc);
  if (m_pView && m_pView->GetSafeHwnd()) {
    m_pView->MoveWindow(&rc);
    // MoveWindow sends no WM_SIZE when the size is unchanged, so one is sent by hand. Its width
    // and height are 0: the view has to read its own client rectangle, as CTabView does in
    // RepositionWindows.
    m_pView->SendMessage(WM_SIZE, SIZE_RESTORED, 0);
  }
}

// What its view needs at least, with the bar's own edges and caption around
// it; nothing across or down where the view names nothing.
void CViewBar::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CSizingControlBarCF::OnGetMinMaxInfo(lpMMI);
  if (m_pView && m_pView->GetSafeHwnd()) ZkLeastAround(m_hWnd, m_pView->m_hWnd, lpMMI);
}

int CViewBar::AddView(CView* pView) {
  if (!pView || !m_pFrameWnd) return 0;
  // Only the latest view is remembered; OnSize and OnGetMinMaxInfo work on that one.
  m_pView = pView;
  if (CDocument* doc = m_pFrameWnd->GetActiveDocument()) {
    doc->AddView(pView);
    m_pFrameWnd->SetActiveView(pView);
    m_pFrameWnd->RecalcLayout(TRUE);
    return 1;
  }
  // The framework owns the document from here: it goes with its last view.
  CZKDocument* doc = new CZKDocument;
  doc->AddView(pView);
  // Set before InitialUpdateFrame, which would otherwise look for a view itself; it also lets
  // GetActiveDocument find this document on the next call.
  m_pFrameWnd->SetActiveView(pView);
  m_pFrameWnd->InitialUpdateFrame(doc, TRUE);
  m_pFrameWnd->RecalcLayout(TRUE);
  return 1;
}

// --- CMainToolBar -------------------------------------------------------------------------------
CMainToolBar::CMainToolBar() = default;

CMainToolBar::~CMainToolBar() {
  if (m_ctrlToolTip.GetSafeHwnd()) m_ctrlToolTip.DestroyWindow();
}

// Call it once the buttons and child controls are in place: each button's rectangle is copied into
// the tip here and does not follow later moves.
void CMainToolBar::CreateToolTip() {
  if (!m_ctrlToolTip.GetSafeHwnd()) m_ctrlToolTip.Create(this, 0);
  EnableToolTips(TRUE);
  m_ctrlToolTip.Activate(TRUE);
  for (int i = 0; i < GetCount(); ++i) {
    CRect rc;
    GetItemRect(i, &rc);
    UINT id = GetItemID(i);
    if (id == 0) continue;  // a separator
    // A tool with a rectangle needs a nonzero ID, hence i + 1. Separators use up an index: buttons
    // at 0 and 2 around a separator become tools 1 and 3. The text is the string resource with the
    // command's ID.
    m_ctrlToolTip.AddTool(this, id, &rc, (UINT_PTR)i + 1);
  }
  for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (child->m_hWnd == m_ctrlToolTip.m_hWnd) continue;
    int id = child->GetDlgCtrlID();
    if (id != -1) m_ctrlToolTip.AddTool(child, (UINT)id);
  }
}

BOOL CMainToolBar::PreTranslateMessage(MSG* pMsg) {
  if (m_ctrlToolTip.GetSafeHwnd()) {
    m_ctrlToolTip.RelayEvent(pMsg);
    // the frame holding the bar's dock bar shows its own tips as well
    CWnd* dock = GetParent();
    CWnd* frame = dock ? dock->GetParent() : nullptr;
    if (frame && frame->IsKindOf(RUNTIME_CLASS(CFrameWnd))) frame->FilterToolTipMessage(pMsg);
  }
  return CTrueColorToolBar::PreTranslateMessage(pMsg);
}

// SetState replaces all state bits, and the enabled bit follows the bar's window rather than the
// caller: checked plus enabled (1 + 4) on a disabled bar ends as checked alone (1).
int CMainToolBar::SetButtonState(int nID, UINT nState) {
  if (IsWindowEnabled()) nState |= TBSTATE_ENABLED;
  else nState &= ~(UINT)TBSTATE_ENABLED;
  return (int)GetToolBarCtrl().SetState(nID, nState);
}

int CMainToolBar::IsButtonChecked(int nID) { return (GetToolBarCtrl().GetState(nID) & TBSTATE_CHECKED) ? 1 : 0; }

int CMainToolBar::CheckButton(int nID, int bCheck) {
  // Starts from the present state, so bits such as hidden survive the change.
  UINT state = (UINT)GetToolBarCtrl().GetState(nID);
  if (bCheck) state |= TBSTATE_CHECKED;
  else state &= ~(UINT)TBSTATE_CHECKED;
  return SetButtonState(nID, state);
}

// --- CTipWnd ---------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CTipWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CTipWnd::CTipWnd() = default;
CTipWnd::~CTipWnd() {
  if (m_hWnd) DestroyWindow();
}

int CTipWnd::Create(CWnd*) {
  // No parent is used: the popup has zero size and stays hidden until ShowTips. The class has no
  // background brush, so OnEraseBkgnd must fill the window.
  return CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, NULL, NULL);
}

void CTipWnd::ShowTips(CPoint point, const CString& strText) {
  // The same text again returns at once, even at another point, so the window neither moves nor
  // flickers.
  if (strText == m_strText) return;
  m_strText = strText;
  LOGFONT lf{};
  lf.lfHeight = -18;
  wcsncpy(lf.lfFaceName, strText, 31);
  lf.lfFaceName[31] = 0;
  // The old font must go first: CreateFontIndirect needs an object with no handle attached.
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&lf);
  CSize size;
  {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    size = dc.GetTextExtent(strText);
    dc.SelectObject(old);
  }
  // Text measuring 100 x 18 gives a window of 108 x 26. SWP_NOACTIVATE leaves the focus where the
  // user has it.
  SetWindowPos(NULL, point.x, point.y, size.cx + 8, size.cy + 8, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CTipWnd::OnEraseBkgnd(CDC* pDC) {
  CBrush brush(::GetSysColor(COLOR_INFOBK));
  CRect rc;
  pDC->GetClipBox(&rc);
  CBrush* old = pDC->SelectObject(&brush);
  pDC->PatBlt(rc.left, rc.top, rc.Width(), rc.Height(), PATCOPY);
  pDC->SelectObject(old);
  return TRUE;
}

void CTipWnd::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  CFont* old = m_font.GetSafeHandle() ? dc.SelectObject(&m_font) : nullptr;
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(m_strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (old) dc.SelectObject(old);
}

// --- CHButton ------------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CHButton, CButton)

BEGIN_MESSAGE_MAP(CHButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_RBUTTONDBLCLK()
END_MESSAGE_MAP()

CHButton::CHButton()
    : m_nUnderline(1), m_nIconSize(16), m_nBold(0), m_crHover(0), m_crBk(::GetSysColor(COLOR_BTNFACE)),
      m_crText(0xFF0000), m_bIcon(FALSE), m_bHoverSet(FALSE), m_bHover(FALSE), m_bCursor(FALSE), m_hIcon(NULL),
      m_hCursor(NULL) {}

CHButton::~CHButton() {
  if (m_ToolTip.GetSafeHwnd()) m_ToolTip.DestroyWindow();
}

namespace {
void Repaint(CWnd* w) {
  if (w->GetSafeHwnd()) w->Invalidate();
}
}  // namespace

void CHButton::SetTextColor(COLORREF crText) {
  m_crText = crText;
  Repaint(this);
}
void CHButton::SetBkColor(COLORREF crBk) {
  m_crBk = crBk;
  Repaint(this);
}
void CHButton::SetHoverTextColor(COLORREF crHover) {
  m_crHover = crHover;
  // The flag is needed because 0, the starting m_crHover, is also plain black; until it is set,
  // hovering keeps m_crText.
  m_bHoverSet = TRUE;
  Repaint(this);
}
void CHButton::SetUnderline(UINT nMode) {
  // 1 underlines at all times, 2 under the mouse, other values not at all. m_nBold uses the same
  // modes, except that other values keep the font's own weight.
  m_nUnderline = (int)nMode;
  Repaint(this);
}
void CHButton::SetBold(UINT nMode) {
  m_nBold = (int)nMode;
  Repaint(this);
}
void CHButton::SetIcon(UINT nIDResource, HINSTANCE hModule) {
  m_hIcon = ::LoadIcon(hModule, MAKEINTRESOURCE(nIDResource));
  m_bIcon = TRUE;
  Repaint(this);
}
void CHButton::SetCursor(UINT nIDResource, HINSTANCE hModule) {
  m_hCursor = ::LoadCursor(hModule, MAKEINTRESOURCE(nIDResource));
  m_bCursor = TRUE;
  Repaint(this);
}
void CHButton::SetCursor(HCURSOR hCursor) {
  m_hCursor = hCursor;
  m_bCursor = TRUE;
  Repaint(this);
}

void CHButton::SetToolTip(LPCTSTR lpszText, BOOL bActivate) {
  if (!lpszText) return;
  if (!m_ToolTip.GetSafeHwnd()) {
    m_ToolTip.Create(this);
    m_ToolTip.Activate(FALSE);
  }
  // Counted apart from the window's existence, because PreTranslateMessage may have made the tip
  // window with no tool in it.
  if (m_ToolTip.GetToolCount() == 0) {
    CRect rc;
    GetClientRect(&rc);
    m_ToolTip.AddTool(this, lpszText, &rc, 1);
  }
  m_ToolTip.UpdateTipText(lpszText, this, 1);
  m_ToolTip.Activate(bActivate);
}

BOOL CHButton::PreTranslateMessage(MSG* pMsg) {
  if (!m_ToolTip.GetSafeHwnd()) {
    m_ToolTip.Create(this);
    m_ToolTip.Activate(FALSE);
  }
  m_ToolTip.RelayEvent(pMsg);
  return CButton::PreTranslateMessage(pMsg);
}

void CHButton::PreSubclassWindow() { CButton::PreSubclassWindow(); }

void CHButton::UseCursor() {
  // A null handle would remove the cursor from the screen, so it is skipped. The :: picks the
  // Windows call over the class's own SetCursor.
  if (m_bCursor && m_hCursor) ::SetCursor(m_hCursor);
}

void CHButton::OnMouseMove(UINT nFlags, CPoint point) {
  UseCursor();
  if (!m_bHover) {
    m_bHover = TRUE;
    Invalidate();
    // TrackMouseEvent reports one leave and then lapses. m_bHover makes the request once per stay,
    // and OnMouseLeave clears it so that the next entry asks again.
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&tme);
  }
  CButton::OnMouseMove(nFlags, point);
}

void CHButton::OnMouseLeave() {
  m_bHover = FALSE;
  Invalidate();
}

#define ZK_HBUTTON_CLICK(name)                         \
  void CHButton::name(UINT nFlags, CPoint point) {     \
    UseCursor();                                       \
    CButton::name(nFlags, point);                      \
  }
ZK_HBUTTON_CLICK(OnLButtonDown)
ZK_HBUTTON_CLICK(OnLButtonUp)
ZK_HBUTTON_CLICK(OnLButtonDblClk)
ZK_HBUTTON_CLICK(OnRButtonDown)
ZK_HBUTTON_CLICK(OnRButtonUp)
ZK_HBUTTON_CLICK(OnRButtonDblClk)
#undef ZK_HBUTTON_CLICK

void CHButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CDC* pDC = CDC::FromHandle(lpDIS->hDC);
  CRect rc = lpDIS->rcItem;
  // 1. the button's font, underlined and bold as the modes and the mouse say
  HFONT hFont = (HFONT)SendMessage(WM_GETFONT);
  if (!hFont) hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
  LOGFONT lf{};
  ::GetObject(hFont, sizeof lf, &lf);
  lf.lfUnderline = (m_nUnderline == 1 || (m_nUnderline == 2 && m_bHover)) ? TRUE : FALSE;
  if (m_nBold == 1 || (m_nBold == 2 && m_bHover)) lf.lfWeight = FW_SEMIBOLD;
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont* oldFont = pDC->SelectObject(&font);
  // 2. measure, fill
  CString text;
  GetWindowText(text);
  CSize size = pDC->GetTextExtent(text);
  pDC->FillSolidRect(&rc, m_crBk);
  // 3. half sizes of the content
  int hw = size.cx / 2 + (m_bIcon ? m_nIconSize / 2 : 0);
  int hh = size.cy / 2;
  // 4. colour
  COLORREF color = (m_bHover && m_bHoverSet) ? m_crHover : m_crText;
  // 5. icon
  if (m_bIcon) {
    ::DrawIconEx(lpDIS->hDC, 0, 0, m_hIcon, m_nIconSize, m_nIconSize, 0, NULL, DI_NORMAL);
    // Text of 60 x 14 with a 16 pixel icon gives hw = 38 and a window 80 wide. The text area is
    // then 32 to 80 with its centre at 56, so the text starts at 18, just right of the icon.
    rc.left = 2 * m_nIconSize;
  }
  // 6. text
  if (!text.IsEmpty()) {
    // TextOut would print the ampersand; only a leading one is removed.
    if (text[0] == L'&') text = text.Mid(1);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor((lpDIS->itemState & ODS_DISABLED) ? RGB(128, 128, 128) : color);
    CPoint c = rc.CenterPoint();
    pDC->TextOut(c.x - hw, c.y - hh, text);
  }
  // The local font is destroyed when the function ends and must not be selected then.
  pDC->SelectObject(oldFont);
  // 7. fit the window around the content, keeping its centre
  CWnd* parent = GetParent();
  if (!parent) return;
  CRect wr;
  GetWindowRect(&wr);
  parent->ScreenToClient(&wr);
  CPoint c = wr.CenterPoint();
  int cx = 2 * hw + 4, cy = 2 * hh + 4;
  CRect want(c.x - cx / 2, c.y - cy / 2, c.x - cx / 2 + cx, c.y - cy / 2 + cy);
  // MoveWindow repaints, which comes back here. The test ends that: cx and cy are even, so the
  // centre is kept exactly and the second pass finds the size it wants.
  if (want != wr) MoveWindow(&want, TRUE);
}
