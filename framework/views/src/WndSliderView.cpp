// The slider-bar view container and its title buttons.
#include "WndSliderView.h"

#include <algorithm>

#include <wndscale.h>
#include <zkframeleast.h>
#include <wndzk.h>
#include <zkwin.h>

#include "TitleTip.h"
#include "ViewsResources.h"
#include "WndOpr.h"

namespace {
// The drag cursor, the library's own resource.
struct SliderResources {
  // This object holds no data: its constructor does the registering while the module's statics are
  // set up, so no view has to ask for it.
  SliderResources() { AfxRegisterCursor(ViewsInstance(), CWndSliderView::IDC_DRAG); }
};
const SliderResources g_sliderResources;

// The buttons' sizes are pixels at 96 dots an inch; their titles grow with the screen's resolution.
int OnScreen(int px96) { return ZkScreenFromLogical(px96); }
}  // namespace

// ---- CSliderButton ------------------------------------------------------------

CSliderButton::CSliderButton()
    : m_dwStyle(SBS_ANIMATE | SBS_GRADIENT), m_pParentWnd(NULL), m_bDirty(1), m_nTag(0), m_bChecked(1) {}

// The view window in m_pParentWnd is only pointed to, so deleting a button leaves that window
// standing.
CSliderButton::~CSliderButton() {}

// A null title is kept as an empty one, for which UpdateBitmaps draws no text. Setting m_bDirty
// only marks the bitmaps; the next Draw rebuilds them.
void CSliderButton::SetButtonTitle(LPCTSTR lpszTitle) {
  m_sTitle = lpszTitle ? lpszTitle : L"";
  m_bDirty = 1;
}

// Removal comes before adding, so a bit named in both arguments ends up set.
void CSliderButton::ModifyButtonStyle(DWORD dwRemove, DWORD dwAdd) {
  m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd;
  m_bDirty = 1;
}

// Keeps the bitmaps when the one dimension that can vary is unchanged. The stored rectangle may
// then hold an old position, which does no harm here: UpdateBitmaps reads only its width and
// height, and Draw is given its own rectangle. With neither style bit set, each call marks the
// bitmaps for rebuilding.
void CSliderButton::Size(const CRect& rect, DWORD dwViewStyle) {
  if (((dwViewStyle & SVS_VERTICAL) && rect.Width() == m_rcButton.Width()) ||
      ((dwViewStyle & SVS_FIXEDHEIGHT) && rect.Height() == m_rcButton.Height()))
    return;
  m_rcButton = rect;
  m_bDirty = 1;
}

void CSliderButton::UpdateBitmaps(CDC* pDC, DWORD dwViewStyle) {
  // The old handles must go first, because a CBitmap that still holds one cannot take a new one.
  m_bmpNormal.DeleteObject();
  m_bmpPressed.DeleteObject();
  // A button that has no size yet still gets a bitmap of 1 by 1.
  const int w = std::max(1, m_rcButton.Width()), h = std::max(1, m_rcButton.Height());
  if (!m_bmpNormal.CreateCompatibleBitmap(pDC, w, h) || !m_bmpPressed.CreateCompatibleBitmap(pDC, w, h))
    AfxThrowMemoryException();
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  const int vertical = (dwViewStyle & SVS_VERTICAL) != 0;
  CDC mem;
  mem.CreateCompatibleDC(pDC);
  const CRect all(0, 0, w, h);
  for (int pressed = 0; pressed < 2; pressed++) {
    CBitmap* old = mem.SelectObject(pressed ? &m_bmpPressed : &m_bmpNormal);
    // The gradient needs at least 16 bits a pixel; with fewer colours the face is filled flat.
    if ((m_dwStyle & SBS_GRADIENT) && mem.GetDeviceCaps(BITSPIXEL) > 15) {
      // Each channel lies a third of the way from shadow to face. With shadow 160 and face 240 it
      // is 160 + 80 / 3 = 186. The channels are widened to int, so a face darker than the shadow
      // works too.
      const COLORREF middle =
          RGB(GetRValue(shadow) + (GetRValue(face) - GetRValue(shadow)) / 3,
              GetGValue(shadow) + (GetGValue(face) - GetGValue(shadow)) / 3,
              GetBValue(shadow) + (GetBValue(face) - GetBValue(shadow)) / 3);
      // The pressed picture runs the same two colours the other way round, which makes the button
      // look sunken.
      CWndOpr::GradientFill(&mem, all, pressed ? middle : face, pressed ? face : middle, vertical);
    } else {
      mem.FillSolidRect(&all, face);
    }
    if (!m_sTitle.IsEmpty()) {
      CFont* font = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
      CFont* oldFont = mem.SelectObject(font);
      mem.SetBkMode(TRANSPARENT);
      mem.SetTextColor(GetSysColor(COLOR_BTNTEXT));
      CRect text = all;
      // One pixel right and down, so the title seems to move with the press.
      if (pressed) text.OffsetRect(1, 1);
      if (vertical)
        mem.DrawText(m_sTitle, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      else
        CWndOpr::DrawVerticalText(&mem, text, m_sTitle, 1);
      mem.SelectObject(oldFont);
    }
    // A bitmap can be selected into only one device context at a time, so it must be let go here
    // before Draw can select it.
    mem.SelectObject(old);
  }
  // Cleared last: if making a bitmap throws, the mark stays and the next Draw tries again.
  m_bDirty = 0;
}

// dwState carries the container's SVS_ bits together with the SBD_ state bits, since a rebuild
// needs to know the direction. Call Size with the same rectangle first, or the bitmap may not
// cover the area copied.
void CSliderButton::Draw(CDC* pDC, const CRect& rect, DWORD dwState) {
  if (m_bDirty) UpdateBitmaps(pDC, dwState);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), shadow = GetSysColor(COLOR_BTNSHADOW),
                 light = GetSysColor(COLOR_BTNHIGHLIGHT);
  CDC mem;
  mem.CreateCompatibleDC(pDC);
  CBitmap* old = mem.SelectObject((dwState & SBD_PRESSED) ? &m_bmpPressed : &m_bmpNormal);
  pDC->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &mem, 0, 0, SRCCOPY);
  mem.SelectObject(old);
  // The edges are drawn on the target and not into the bitmaps, so the hot state can share the
  // normal picture.
  if (dwState & SBD_PRESSED) {
    pDC->Draw3dRect(&rect, dark, shadow);
    CRect inner(rect.left + 1, rect.top + 1, rect.right, rect.bottom - 1);
    pDC->Draw3dRect(&inner, shadow, light);
  } else if (dwState & SBD_HOT) {
    CRect inner(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
    pDC->Draw3dRect(&inner, light, shadow);
    pDC->Draw3dRect(&rect, light, dark);
  } else {
    pDC->Draw3dRect(&rect, light, shadow);
  }
}

// ---- CWndSliderView ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CWndSliderView, CView)

BEGIN_MESSAGE_MAP(CWndSliderView, CView)
  ON_WM_CREATE()
  ON_WM_MOUSEMOVE()
  ON_WM_TIMER()
  ON_WM_SETCURSOR()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CWndSliderView::CWndSliderView()
    : m_pTitleTip(NULL),
      m_nTipMode(2),
      m_nButtonSize(OnScreen(24)),
      m_hNotifyWnd(NULL),
      m_dwStyle(SVS_VERTICAL | SVS_ANIMATE),
      m_nActive(0),
      m_nHot(-1),
      m_bMouseDown(0),
      m_bDragging(0),
      m_hHandCursor(NULL),
      m_nLit(0),
      m_bLeaveTimer(0),
      m_nAnimFrames(0) {}

CWndSliderView::~CWndSliderView() {
  m_hHandCursor = NULL;  // the shared system cursor: nothing to free
  // This frees the button objects only; the view windows they point to are not deleted here.
  for (INT_PTR i = m_arrButtons.GetSize() - 1; i >= 0; i--) delete m_arrButtons[i];
  m_arrButtons.RemoveAll();
  if (m_pTitleTip) {
    if (m_pTitleTip->GetSafeHwnd()) m_pTitleTip->DestroyWindow();
    delete m_pTitleTip;
    m_pTitleTip = NULL;
  }
}

int CWndSliderView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CView::OnCreate(lpcs) == -1) return -1;
  // The window layer's hand stands for the help program's.
  m_hHandCursor = ::LoadCursorW(NULL, IDC_HAND);
  return 0;
}

CRuntimeClass* CWndSliderView::isA() { return RUNTIME_CLASS(CWndSliderView); }

// Brings m_nActive into range, as SetActiveView stores whatever it is given. With three entries,
// -1 gives 0 and 7 gives 2. An empty container also gives 0, so check the count before using the
// result as an index.
int CWndSliderView::OpenIndex() const {
  const int n = GetViewCount();
  if (n == 0) return 0;
  return m_nActive < 0 ? 0 : (m_nActive >= n ? n - 1 : m_nActive);
}

// Makes the view first and enters its button in the array only when that worked, so a failure
// returns -1 and leaves the array as it was. A null class makes a button without a view. The
// window starts with an empty rectangle and gets its place from the next RecalcLayout.
int CWndSliderView::CreateView(LPCTSTR lpszTitle, CRuntimeClass* pViewClass, CCreateContext* pContext,
                               DWORD dwStyle, int nInsert) {
  CSliderButton* button = new CSliderButton;
  if (pViewClass) {
    // The class must derive from CWnd and support dynamic creation; CreateObject returns null for
    // one that does not.
    CWnd* view = static_cast<CWnd*>(pViewClass->CreateObject());
    if (!view) {
      delete button;
      return -1;
    }
    // A view that fails to be made deletes itself.
    if (!view->Create(NULL, NULL, dwStyle, CRect(0, 0, 0, 0), this, GetViewID(GetViewCount()), pContext)) {
      delete button;
      return -1;
    }
    button->SetParentWnd(view);
  }
  button->SetButtonTitle(lpszTitle);
  // An index outside the present entries appends. With three entries, 1 inserts before the second,
  // while -1 and 3 both give the new entry index 3.
  if (nInsert >= 0 && nInsert < GetViewCount()) {
    m_arrButtons.InsertAt(nInsert, button);
    return nInsert;
  }
  return static_cast<int>(m_arrButtons.Add(button));
}

// Takes a window that exists already; the style argument is not used. RecalcLayout will place it
// in this view's client coordinates, so it should be a child of this view.
int CWndSliderView::CreateView(LPCTSTR lpszTitle, CWnd* pWnd, DWORD) {
  CSliderButton* button = new CSliderButton;
  button->SetButtonTitle(lpszTitle);
  button->SetParentWnd(pWnd);
  return static_cast<int>(m_arrButtons.Add(button));
}

// A bad index throws, while null is a valid answer: it means the entry has no view.
CWnd* CWndSliderView::GetView(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetViewCount()) AfxThrowInvalidArgException();
  return m_arrButtons[nIndex]->GetParentWnd();
}

CSliderButton* CWndSliderView::GetButton(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetViewCount()) AfxThrowInvalidArgException();
  return m_arrButtons[nIndex];
}

// The window that was there before is neither closed nor moved, so it stays the caller's concern.
// The new one is placed at the next RecalcLayout.
int CWndSliderView::SetView(int nIndex, CWnd* pWnd) {
  GetButton(nIndex)->SetParentWnd(pWnd);
  return 1;
}

// Stores the index unchecked and returns the old one just as it was stored. No window is moved and
// WM_SLIDER_VIEWCHANGED is not sent; the views change places at the next RecalcLayout.
int CWndSliderView::SetActiveView(int nIndex, BOOL bRepaint) {
  const int previous = m_nActive;
  m_nActive = nIndex;
  if (bRepaint && m_hWnd) Invalidate();
  return previous;
}

void CWndSliderView::ModifyViewStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRepaint) {
  m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd;
  if (bRepaint && m_hWnd) Invalidate();
}

// Returns 0 and changes nothing for a bad index or an entry without a view.
int CWndSliderView::RemoveView(int nIndex) {
  if (GetViewCount() == 0 || nIndex < 0 || nIndex >= GetViewCount()) return 0;
  CWnd* view = m_arrButtons[nIndex]->GetParentWnd();
  if (!view) return 0;
  delete m_arrButtons[nIndex];
  m_arrButtons.RemoveAt(nIndex);
  // When the open entry goes, the one before it opens: removing open entry 2 opens 1. When entry 0
  // goes, the index stays 0 and the next entry moves into it.
  if (nIndex == m_nActive && m_nActive > 0) m_nActive--;
  // Posted, not sent, so the window closes only after this method has finished with the layout.
  if (view->GetSafeHwnd()) view->PostMessage(WM_CLOSE);
  RecalcLayout(TRUE);
  if (m_hWnd) Invalidate();
  return 1;
}

// Entries up to the open one are stacked from the near edge, the rest against the far edge, and
// the open view fills the space between. With four buttons of 24, entry 1 open and a height of
// 400, the tops are 0, 24, 352 and 376. Each button is one pixel short of its slot, which leaves a
// line of background. pArea replaces the client area when given.
CRect CWndSliderView::GetButtonRect(int nIndex, const CRect* pArea) const {
  CRect a;
  if (pArea)
    a = *pArea;
  else if (m_hWnd)
    GetClientRect(&a);
  const int n = GetViewCount(), s = m_nButtonSize, open = OpenIndex();
  if (m_dwStyle & SVS_VERTICAL) {
    if (nIndex <= open) return CRect(a.left, a.top + nIndex * s, a.right, a.top + (nIndex + 1) * s - 1);
    return CRect(a.left, a.bottom - (n - nIndex) * s, a.right, a.bottom - (n - nIndex - 1) * s - 1);
  }
  if (nIndex <= open) return CRect(a.left + nIndex * s, a.top, a.left + (nIndex + 1) * s - 1, a.bottom);
  return CRect(a.right - (n - nIndex) * s, a.top, a.right - (n - nIndex - 1) * s - 1, a.bottom);
}

// The room entry nIndex would have if it were the open one. With four buttons of 24 and a height
// of 400, entry 1 gets 48 to 352. The length, here 304, is the same for every entry.
CRect CWndSliderView::GetInsideRect(int nIndex) const {
  CRect rc;
  if (m_hWnd) GetClientRect(&rc);
  const int n = GetViewCount(), s = m_nButtonSize;
  if (n == 0) return rc;
  if (m_dwStyle & SVS_VERTICAL) {
    rc.top += (nIndex + 1) * s;
    rc.bottom -= (n - nIndex - 1) * s;
  } else {
    rc.left += (nIndex + 1) * s;
    rc.right -= (n - nIndex - 1) * s;
  }
  return rc;
}

// The box sits at the right end of a button in the vertical style and at the bottom end otherwise.
CRect CWndSliderView::GetCheckPlacement(int nIndex) const {
  const CRect b = GetButtonRect(nIndex);
  const int box = OnScreen(30), margin = OnScreen(3);
  if (m_dwStyle & SVS_VERTICAL) return CRect(b.right - box, b.top + margin, b.right, b.bottom - margin);
  return CRect(b.left + margin, b.bottom - box, b.right - margin, b.bottom);
}

// Growing each button by a pixel closes the gap between neighbours, so the cursor never falls
// between two of them. The grown rectangles overlap, and the later entry wins: with buttons of 24
// stacked from 0, row 23 belongs to entry 1. Returns -1 when no button is hit.
int CWndSliderView::ButtonHitTest(CPoint point) const {
  int hit = -1;
  for (int i = 0; i < GetViewCount(); i++) {
    CRect b = GetButtonRect(i);
    b.InflateRect(1, 1);
    if (b.PtInRect(point)) hit = i;
  }
  return hit;
}

void CWndSliderView::InvalidateButton(int nIndex) {
  if (!m_hWnd) return;
  CRect b = GetButtonRect(nIndex);
  InvalidateRect(&b, TRUE);
}

// Brings buttons and windows in line with m_nActive, the styles and the client size. It does
// nothing before the window exists, so entries may be added earlier.
void CWndSliderView::RecalcLayout(BOOL bRepaint) {
  if (!m_hWnd) return;
  CRect screen;
  GetWindowRect(&screen);
  const int open = OpenIndex();
  for (int i = GetViewCount() - 1; i >= 0; i--) {
    CSliderButton* button = m_arrButtons[i];
    button->Size(GetButtonRect(i), m_dwStyle);
    // Closed views get their full open size too, so opening one is only a move, and ViewAnimation
    // can take its picture at the right size.
    CRect inside = GetInsideRect(i);
    // Closed views are moved out of sight, never hidden.
    if (i != open) {
      if (m_dwStyle & SVS_VERTICAL)
        inside.OffsetRect(screen.right, 0);
      else
        inside.OffsetRect(0, screen.bottom);
    }
    CWnd* view = button->GetParentWnd();
    if (view && view->GetSafeHwnd()) {
      view->MoveWindow(&inside, bRepaint);
      // where the keyboard goes round the panes, it enters the open view only
      if (GetExStyle() & WS_EX_CONTROLPARENT)
        view->ModifyStyleEx(i == open ? 0 : WS_EX_CONTROLPARENT, i == open ? WS_EX_CONTROLPARENT : 0);
    }
  }
  if (bRepaint) Invalidate();
}

// CView requires this override, but OnPaint does the drawing.
void CWndSliderView::OnDraw(CDC*) {}

BOOL CWndSliderView::OnEraseBkgnd(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  if (GetViewCount() == 0) {
    pDC->FillSolidRect(&rc, shadow);
    return TRUE;
  }
  // Only the gaps: every button and the open view are left alone.
  CRgn gaps, cut;
  gaps.CreateRectRgnIndirect(&rc);
  const int open = OpenIndex();
  for (int i = 0; i < GetViewCount(); i++) {
    const CRect b = GetButtonRect(i);
    // The region object is used again for each button, and it must drop its handle before it can
    // take another.
    cut.DeleteObject();
    cut.CreateRectRgnIndirect(&b);
    gaps.CombineRgn(&gaps, &cut, RGN_DIFF);
  }
  const CRect inside = GetInsideRect(open);
  cut.DeleteObject();
  cut.CreateRectRgnIndirect(&inside);
  gaps.CombineRgn(&gaps, &cut, RGN_DIFF);
  // The clip region belongs to the caller's device context, so it is put back after the fill.
  const int saved = pDC->SaveDC();
  pDC->SelectClipRgn(&gaps);
  pDC->FillSolidRect(&rc, shadow);
  pDC->RestoreDC(saved);
  // The dark line on the background row before the open view.
  if (m_dwStyle & SVS_VERTICAL)
    pDC->FillSolidRect(rc.left, inside.top - 1, rc.Width(), 1, GetSysColor(COLOR_3DDKSHADOW));
  else
    pDC->FillSolidRect(inside.left - 1, rc.top, 1, rc.Height(), GetSysColor(COLOR_3DDKSHADOW));
  return TRUE;
}

// Mode 1 always wants the tip, mode 2 only when the text does not fit, and other modes never. The
// text is measured in the font the titles are drawn with. At 96 dots an inch, a button 200 long
// wants a tip from a text width of 190 on.
BOOL CWndSliderView::IsTipWanted(CDC* pDC, int nIndex) {
  if (nIndex < 0 || nIndex >= GetViewCount()) return FALSE;
  if (m_nTipMode == 1) return TRUE;
  if (m_nTipMode != 2) return FALSE;
  CSliderButton* button = m_arrButtons[nIndex];
  const CString text = button->m_sTipText.IsEmpty() ? button->m_sTitle : button->m_sTipText;
  CFont* font = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  CFont* old = pDC->SelectObject(font);
  const CSize extent = pDC->GetTextExtent(text);
  pDC->SelectObject(old);
  const CRect b = GetButtonRect(nIndex);
  const int length = (m_dwStyle & SVS_VERTICAL) ? b.Width() : b.Height();
  return extent.cx >= length - OnScreen(10);
}

void CWndSliderView::OnPaint() {
  CPaintDC dc(this);
  CPoint cursor;
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // The cursor is read afresh at each paint, so the mouse handlers need only invalidate a button
  // to change its look.
  const int under = ButtonHitTest(cursor);
  for (int i = GetViewCount() - 1; i >= 0; i--) {
    CSliderButton* button = m_arrButtons[i];
    DWORD state = SBD_NORMAL;
    // Only the button under the cursor can look pressed. While the mouse button is held elsewhere,
    // the button the press began on stays hot.
    if (i == under && under >= 0)
      state = m_bMouseDown ? SBD_PRESSED : SBD_HOT;
    else if (m_bMouseDown && i == m_nHot)
      state = SBD_HOT;
    const CRect b = GetButtonRect(i);
    if (state == SBD_HOT && IsTipWanted(&dc, i)) {
      // The tip window is made at its first use and kept until the destructor.
      if (!m_pTitleTip) {
        m_pTitleTip = new CTitleTip;
        m_pTitleTip->Create(this);
      }
      CRect at = b;
      // A button 120 wide and 23 high puts the tip 100 to the right and 20 down.
      at.OffsetRect(b.Width() * 5 / 6, b.Height() - 3);
      m_pTitleTip->Show(at, button->m_sTipText.IsEmpty() ? button->m_sTitle : button->m_sTipText, 0, NULL, NULL);
    }
    button->Size(b, m_dwStyle);
    button->Draw(&dc, b, m_dwStyle | state);
    if (IsShowCheckBox()) {
      CRect box = GetCheckPlacement(i);
      dc.DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | (button->m_bChecked ? DFCS_CHECKED : 0));
    }
  }
}

// Draws the buttons into the device context passed in wParam, all in the normal state, so a
// picture of the window does not depend on where the cursor is.
LRESULT CWndSliderView::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    for (int i = 0; i < GetViewCount(); i++) {
      const CRect b = GetButtonRect(i);
      m_arrButtons[i]->Size(b, m_dwStyle);
      m_arrButtons[i]->Draw(dc, b, m_dwStyle | SBD_NORMAL);
    }
    return 1;
  }
  return CView::DefWindowProc(message, wParam, lParam);
}

void CWndSliderView::EndLeaveTimer() {
  if (m_bLeaveTimer && m_hWnd) KillTimer(LEAVE_TIMER);
  m_bLeaveTimer = 0;
}

// m_nHot is the button last entered or pressed, and m_nLit the one now shown lit, or -1. Leaving
// the buttons clears m_nLit but keeps m_nHot, so a press can be taken up again when the cursor
// returns.
void CWndSliderView::OnMouseMove(UINT nFlags, CPoint point) {
  const int h = ButtonHitTest(point);
  if (h < 0) {
    if (m_nLit >= 0 && m_nHot >= 0) {
      InvalidateButton(m_bMouseDown ? m_nHot : m_nLit);
      EndLeaveTimer();
    }
    m_nLit = -1;
    return;
  }
  // Nothing changes during a drag; OnLButtonUp decides what it did.
  if (m_bDragging) return;
  // Reaching another button with the mouse held turns the press into a drag of m_nHot.
  if (m_bMouseDown && h != m_nHot) {
    m_bDragging = 1;
    HCURSOR drag = ::LoadCursorW(ViewsInstance(), MAKEINTRESOURCEW(IDC_DRAG));
    if (drag) ::SetCursor(drag);
    return;
  }
  if (m_bMouseDown || (nFlags & MK_LBUTTON)) {
    if (h == m_nLit) return;
    if (h == m_nHot) {
      InvalidateButton(m_nHot);
      m_nLit = m_nHot;
    } else if (m_nLit >= 0) {
      InvalidateButton(m_nHot);
      m_nLit = -1;
    }
    return;
  }
  if (h == m_nLit) return;
  if (m_nLit >= 0 && m_nLit < GetViewCount()) InvalidateButton(m_nLit);
  InvalidateButton(h);
  m_nHot = h;
  // One timer serves the whole stay over the buttons; moving from one to the next does not restart
  // it.
  if (!m_bLeaveTimer) {
    SetTimer(LEAVE_TIMER, LEAVE_MS, NULL);
    m_bLeaveTimer = 1;
  }
  m_nLit = h;
}

void CWndSliderView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != LEAVE_TIMER) {
    CView::OnTimer(nIDEvent);
    return;
  }
  CPoint cursor;
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // Mouse messages stop once the cursor is over a child view or outside the window. The posted
  // move takes OnMouseMove through its branch for no button, which redraws the lit button and ends
  // the timer.
  if (ButtonHitTest(cursor) < 0)
    PostMessage(WM_MOUSEMOVE, m_bMouseDown ? MK_LBUTTON : 0, MAKELPARAM(cursor.x, cursor.y));
}

BOOL CWndSliderView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint cursor;
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // The hand is held back during a drag so that it does not replace the drag cursor.
  if (m_hHandCursor && !m_bDragging && ButtonHitTest(cursor) >= 0) {
    ::SetCursor(m_hHandCursor);
    return TRUE;
  }
  return CView::OnSetCursor(pWnd, nHitTest, message);
}

// Slides a picture of both views and the buttons between them across the client area. It must run
// before m_nActive changes, because the button places are worked out from the old open entry.
// Whenever it returns early, the caller still switches the views.
void CWndSliderView::ViewAnimation(int nNew, int nOld) {
  m_nAnimFrames = 0;
  const int n = GetViewCount();
  if (!m_hWnd || nNew == nOld || nNew < 0 || nOld < 0 || nNew >= n || nOld >= n) return;
  const DWORD start = GetTickCount();
  DWORD frame = start;
  const BOOL vertical = (m_dwStyle & SVS_VERTICAL) != 0;
  const CRect area = GetInsideRect(nOld);
  const int L = vertical ? area.Height() : area.Width(), breadth = vertical ? area.Width() : area.Height();
  if (L <= 0 || breadth <= 0) return;
  const int s = m_nButtonSize, lower = std::min(nNew, nOld), higher = std::max(nNew, nOld);
  // With views 304 long, buttons of 24 and a change between entries 1 and 3, moving is 48 and the
  // strip is 656 long: the lower view at 0, buttons at 304 and 328, the higher view at 352.
  const int moving = (higher - lower) * s, length = moving + 2 * L;
  // oldPic takes the lower entry's view and newPic the higher one's, whichever way the change
  // goes.
  CBitmap oldPic, newPic;
  CWnd* lowView = m_arrButtons[lower]->GetParentWnd();
  CWnd* highView = m_arrButtons[higher]->GetParentWnd();
  if (lowView && lowView->GetSafeHwnd()) CWndOpr::GetWindowBitmap(lowView, &oldPic);
  if (highView && highView->GetSafeHwnd()) CWndOpr::GetWindowBitmap(highView, &newPic);
  CClientDC client(this);
  CDC strip, pic;
  strip.CreateCompatibleDC(&client);
  pic.CreateCompatibleDC(&client);
  CBitmap stripBmp;
  if (!stripBmp.CreateCompatibleBitmap(&client, vertical ? breadth : length, vertical ? length : breadth)) return;
  CBitmap* oldStrip = strip.SelectObject(&stripBmp);
  strip.FillSolidRect(0, 0, vertical ? breadth : length, vertical ? length : breadth, GetSysColor(COLOR_BTNSHADOW));
  // the lower view, the buttons between, the higher view
  auto place = [&](CBitmap& bmp, int at) {
    // An entry without a view has no picture, so the shadow colour already in the strip shows
    // there.
    if (!bmp.GetSafeHandle()) return;
    CBitmap* was = pic.SelectObject(&bmp);
    strip.BitBlt(vertical ? 0 : at, vertical ? at : 0, vertical ? breadth : L, vertical ? L : breadth, &pic, 0, 0,
                 SRCCOPY);
    pic.SelectObject(was);
  };
  place(oldPic, 0);
  for (int i = lower + 1; i <= higher; i++) {
    const int at = L + (i - lower - 1) * s;
    CRect b = vertical ? CRect(0, at, breadth, at + s - 1) : CRect(at, 0, at + s - 1, breadth);
    m_arrButtons[i]->Size(b, m_dwStyle);
    m_arrButtons[i]->Draw(&strip, b, m_dwStyle);
    if (i == higher) {
      if (vertical)
        strip.FillSolidRect(0, b.bottom - 1, breadth, 1, GetSysColor(COLOR_3DDKSHADOW));
      else
        strip.FillSolidRect(b.right - 1, 0, 1, breadth, GetSysColor(COLOR_3DDKSHADOW));
    }
  }
  place(newPic, L + moving);
  // the area after the lower entry's button, over the view and the moving buttons
  const CRect lowButton = GetButtonRect(lower);
  // The lower entry is never past the open one, so its button lies at the near edge and all that
  // moves comes after it.
  const int origin = vertical ? lowButton.bottom + 1 : lowButton.right + 1;
  const int span = L + moving;
  const BOOL up = nNew > nOld;
  // The step doubles from a twentieth of the length, for five frames at most. For 304 the offsets
  // are 15, 30, 60, 121 and 243 going up, and 304 less these going down. The final position is
  // left to the caller's RecalcLayout.
  for (float step = L / 20.0f; step < L && m_nAnimFrames < 5; step *= 2) {
    const int offset = up ? (int)step : L - (int)step;
    if (vertical)
      client.BitBlt(area.left, origin, breadth, span, &strip, 0, offset, SRCCOPY);
    else
      client.BitBlt(origin, area.top, span, breadth, &strip, offset, 0, SRCCOPY);
    m_nAnimFrames++;
    const DWORD now = GetTickCount();
    // A slow screen ends the slide after 200 milliseconds, and a fast one is held to 10 a frame.
    if (now - start > 200) break;
    if (now < frame + 10) Sleep(frame + 10 - now);
    frame = GetTickCount();
  }
  // stripBmp is destroyed before strip, and a bitmap still selected could not be deleted.
  strip.SelectObject(oldStrip);
}

void CWndSliderView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  RecalcLayout(TRUE);
}

// Every title button whole and the open view at its own least size (a
// button's size when it names none): smaller, buttons would lie over one
// another and over the view.
void CWndSliderView::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CView::OnGetMinMaxInfo(lpMMI);
  const int n = GetViewCount();
  if (n == 0) return;
  const bool vertical = (m_dwStyle & SVS_VERTICAL) != 0;
  int inner = m_nButtonSize;
  CWnd* view = m_arrButtons[OpenIndex()]->GetParentWnd();
  if (view && view->GetSafeHwnd()) {
    const CSize open = ZkLeastSizeOf(view->m_hWnd);
    inner = std::max<int>(inner, vertical ? open.cy : open.cx);
  }
  CRect window, client;  // the buttons lie in the client part, inside the border
  GetWindowRect(&window);
  GetClientRect(&client);
  const int edges = vertical ? window.Height() - client.Height() : window.Width() - client.Width();
  LONG& along = vertical ? lpMMI->ptMinTrackSize.y : lpMMI->ptMinTrackSize.x;
  // The value is only ever raised, so a larger minimum from the base class stands. Three buttons
  // of 24, a view needing 150 and a border of 4 make 72 + 150 + 4 = 226.
  along = std::max<LONG>(along, n * m_nButtonSize + inner + edges);
}

void CWndSliderView::OnLButtonDown(UINT, CPoint point) {
  // With the capture, the release arrives here even when the mouse has left the window.
  SetCapture();
  const int h = ButtonHitTest(point);
  // A click on the box leaves m_bMouseDown at 0, so OnLButtonUp gives back the capture and does no
  // more.
  if (h >= 0 && IsShowCheckBox() && GetCheckPlacement(h).PtInRect(point)) {
    m_arrButtons[h]->m_bChecked = !m_arrButtons[h]->m_bChecked;
    InvalidateButton(h);
    return;  // no press starts
  }
  if (h >= 0) {
    InvalidateButton(h);
    m_nHot = h;
  }
  m_bMouseDown = 1;
}

void CWndSliderView::OnLButtonUp(UINT, CPoint point) {
  if (GetCapture() == this) ReleaseCapture();
  if (!m_bMouseDown && !m_bDragging) return;
  m_bMouseDown = 0;
  const int h = ButtonHitTest(point);
  // Letting go away from the buttons cancels both a click and a drag.
  if (h < 0) {
    if (m_nHot >= 0) InvalidateButton(m_nHot);
    m_nHot = -1;
    m_bDragging = 0;
    return;
  }
  if (m_nHot >= 0 && m_nHot != h) InvalidateButton(m_nHot);
  if (m_bDragging) {
    m_bDragging = 0;
    // The two entries swap places and the others stay: dragging the first of A, B, C onto the last
    // gives C, B, A.
    if (m_nHot >= 0 && m_nHot < GetViewCount() && h != m_nHot) {
      // Button and view move together; the open index keeps its number.
      CSliderButton* moved = m_arrButtons[m_nHot];
      m_arrButtons[m_nHot] = m_arrButtons[h];
      m_arrButtons[h] = moved;
      RecalcLayout(TRUE);
    }
    return;
  }
  InvalidateButton(h);
  // A click counts only when it ends on the button it began on and that entry is not open already.
  if (h == m_nHot && h != OpenIndex()) {
    // Both the container and the clicked button must allow animation.
    if ((m_dwStyle & SVS_ANIMATE) && (m_arrButtons[h]->GetButtonStyle() & SBS_ANIMATE)) ViewAnimation(h, OpenIndex());
    m_nActive = h;
    RecalcLayout(TRUE);
    // Sent after the layout, so the receiver finds the new view in place. The handle is checked
    // because that window may have been destroyed since it was set.
    if (m_hNotifyWnd && ::IsWindow(m_hNotifyWnd)) ::SendMessageW(m_hNotifyWnd, WM_SLIDER_VIEWCHANGED, 0, 0);
  }
  m_nHot = h;
}

void CWndSliderView::OnSysColorChange() {
  // The bitmaps are painted in system colours and reused while m_bDirty is 0, so the buttons have
  // to hear of the change.
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); i++) m_arrButtons[i]->OnSysColorChange();
  RecalcLayout(TRUE);
}
