// The slider-bar view container and its title buttons.
#include "WndSliderView.h"

#include <algorithm>

#include "WndOpr.h"

// ---- CSliderButton ------------------------------------------------------------

CSliderButton::CSliderButton()
    : m_dwStyle(SBS_ANIMATE | SBS_GRADIENT), m_pParentWnd(NULL), m_bDirty(1), m_nTag(0), m_bChecked(1) {}

CSliderButton::~CSliderButton() {}

void CSliderButton::SetButtonTitle(LPCTSTR lpszTitle) {
  m_sTitle = lpszTitle ? lpszTitle : L"";
  m_bDirty = 1;
}

void CSliderButton::ModifyButtonStyle(DWORD dwRemove, DWORD dwAdd) {
  m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd;
  m_bDirty = 1;
}

void CSliderButton::Size(const CRect& rect, DWORD dwViewStyle) {
  if (((dwViewStyle & SVS_VERTICAL) && rect.Width() == m_rcButton.Width()) ||
      ((dwViewStyle & SVS_FIXEDHEIGHT) && rect.Height() == m_rcButton.Height()))
    return;
  m_rcButton = rect;
  m_bDirty = 1;
}

void CSliderButton::UpdateBitmaps(CDC* pDC, DWORD dwViewStyle) {
  m_bmpNormal.DeleteObject();
  m_bmpPressed.DeleteObject();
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
    if ((m_dwStyle & SBS_GRADIENT) && mem.GetDeviceCaps(BITSPIXEL) > 15) {
      const COLORREF middle =
          RGB(GetRValue(shadow) + (GetRValue(face) - GetRValue(shadow)) / 3,
              GetGValue(shadow) + (GetGValue(face) - GetGValue(shadow)) / 3,
              GetBValue(shadow) + (GetBValue(face) - GetBValue(shadow)) / 3);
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
      if (pressed) text.OffsetRect(1, 1);
      if (vertical)
        mem.DrawText(m_sTitle, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      else
        CWndOpr::DrawVerticalText(&mem, text, m_sTitle, 1);
      mem.SelectObject(oldFont);
    }
    mem.SelectObject(old);
  }
  m_bDirty = 0;
}

void CSliderButton::Draw(CDC* pDC, const CRect& rect, DWORD dwState) {
  if (m_bDirty) UpdateBitmaps(pDC, dwState);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), shadow = GetSysColor(COLOR_BTNSHADOW),
                 light = GetSysColor(COLOR_BTNHIGHLIGHT);
  CDC mem;
  mem.CreateCompatibleDC(pDC);
  CBitmap* old = mem.SelectObject((dwState & SBD_PRESSED) ? &m_bmpPressed : &m_bmpNormal);
  pDC->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &mem, 0, 0, SRCCOPY);
  mem.SelectObject(old);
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
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CWndSliderView::CWndSliderView()
    : m_pTitleTip(NULL),
      m_nTipMode(2),
      m_nButtonSize(24),
      m_hNotifyWnd(NULL),
      m_dwStyle(SVS_VERTICAL | SVS_ANIMATE),
      m_nActive(0),
      m_nHot(-1),
      m_bMouseDown(0),
      m_bDragging(0),
      m_hHandCursor(NULL),
      m_nLit(0),
      m_bLeaveTimer(0) {}

CWndSliderView::~CWndSliderView() {
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); i++) delete m_arrButtons[i];
  m_arrButtons.RemoveAll();
}

CRuntimeClass* CWndSliderView::isA() { return RUNTIME_CLASS(CWndSliderView); }

int CWndSliderView::OpenIndex() const {
  const int n = GetViewCount();
  if (n == 0) return 0;
  return m_nActive < 0 ? 0 : (m_nActive >= n ? n - 1 : m_nActive);
}

int CWndSliderView::CreateView(LPCTSTR lpszTitle, CRuntimeClass* pViewClass, CCreateContext* pContext,
                               DWORD dwStyle, int nInsert) {
  CSliderButton* button = new CSliderButton;
  if (pViewClass) {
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
  if (nInsert >= 0 && nInsert < GetViewCount()) {
    m_arrButtons.InsertAt(nInsert, button);
    return nInsert;
  }
  return static_cast<int>(m_arrButtons.Add(button));
}

int CWndSliderView::CreateView(LPCTSTR lpszTitle, CWnd* pWnd, DWORD) {
  CSliderButton* button = new CSliderButton;
  button->SetButtonTitle(lpszTitle);
  button->SetParentWnd(pWnd);
  return static_cast<int>(m_arrButtons.Add(button));
}

CWnd* CWndSliderView::GetView(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetViewCount()) AfxThrowInvalidArgException();
  return m_arrButtons[nIndex]->GetParentWnd();
}

CSliderButton* CWndSliderView::GetButton(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetViewCount()) AfxThrowInvalidArgException();
  return m_arrButtons[nIndex];
}

int CWndSliderView::SetView(int nIndex, CWnd* pWnd) {
  GetButton(nIndex)->SetParentWnd(pWnd);
  return 1;
}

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

int CWndSliderView::RemoveView(int nIndex) {
  if (GetViewCount() == 0 || nIndex < 0 || nIndex >= GetViewCount()) return 0;
  CWnd* view = m_arrButtons[nIndex]->GetParentWnd();
  if (!view) return 0;
  delete m_arrButtons[nIndex];
  m_arrButtons.RemoveAt(nIndex);
  if (nIndex == m_nActive && m_nActive > 0) m_nActive--;
  if (view->GetSafeHwnd()) view->PostMessage(WM_CLOSE);
  RecalcLayout(TRUE);
  if (m_hWnd) Invalidate();
  return 1;
}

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

CRect CWndSliderView::GetCheckPlacement(int nIndex) const {
  const CRect b = GetButtonRect(nIndex);
  if (m_dwStyle & SVS_VERTICAL) return CRect(b.right - 30, b.top + 3, b.right, b.bottom - 3);
  return CRect(b.left + 3, b.bottom - 30, b.right - 3, b.bottom);
}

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

void CWndSliderView::RecalcLayout(BOOL bRepaint) {
  if (!m_hWnd) return;
  CRect screen;
  GetWindowRect(&screen);
  const int open = OpenIndex();
  for (int i = GetViewCount() - 1; i >= 0; i--) {
    CSliderButton* button = m_arrButtons[i];
    button->Size(GetButtonRect(i), m_dwStyle);
    CRect inside = GetInsideRect(i);
    // Closed views are moved out of sight, never hidden.
    if (i != open) {
      if (m_dwStyle & SVS_VERTICAL)
        inside.OffsetRect(screen.right, 0);
      else
        inside.OffsetRect(0, screen.bottom);
    }
    CWnd* view = button->GetParentWnd();
    if (view && view->GetSafeHwnd()) view->MoveWindow(&inside, bRepaint);
  }
  if (bRepaint) Invalidate();
}

void CWndSliderView::OnDraw(CDC*) {}

BOOL CWndSliderView::OnEraseBkgnd(CDC*) { return TRUE; }

void CWndSliderView::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNSHADOW));
  const int open = OpenIndex();
  for (int i = 0; i < GetViewCount(); i++) {
    const CRect b = GetButtonRect(i);
    DWORD state = m_dwStyle | (i == open ? SBD_PRESSED : (i == m_nLit ? SBD_HOT : SBD_NORMAL));
    m_arrButtons[i]->Size(b, m_dwStyle);
    m_arrButtons[i]->Draw(&dc, b, state);
  }
  // The dark line before the open view.
  if (GetViewCount() > 0) {
    const CRect inside = GetInsideRect(open);
    if (m_dwStyle & SVS_VERTICAL)
      dc.FillSolidRect(inside.left, inside.top - 1, inside.Width(), 1, GetSysColor(COLOR_3DDKSHADOW));
    else
      dc.FillSolidRect(inside.left - 1, inside.top, 1, inside.Height(), GetSysColor(COLOR_3DDKSHADOW));
  }
}

void CWndSliderView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  RecalcLayout(FALSE);
}

void CWndSliderView::OnLButtonDown(UINT, CPoint point) {
  m_bMouseDown = 1;
  m_nHot = ButtonHitTest(point);
  SetCapture();
}

void CWndSliderView::OnLButtonUp(UINT, CPoint point) {
  const int down = m_nHot;
  m_bMouseDown = 0;
  if (GetCapture() == this) ReleaseCapture();
  const int hit = ButtonHitTest(point);
  if (hit < 0 || hit != down) return;
  if (IsShowCheckBox() && GetCheckPlacement(hit).PtInRect(point)) {
    m_arrButtons[hit]->m_bChecked = !m_arrButtons[hit]->m_bChecked;
    m_arrButtons[hit]->m_bDirty = 1;
    InvalidateButton(hit);
    return;
  }
  if (hit == OpenIndex()) return;
  SetActiveView(hit, FALSE);
  RecalcLayout(TRUE);
  if (m_hNotifyWnd && ::IsWindow(m_hNotifyWnd)) ::SendMessageW(m_hNotifyWnd, WM_SLIDER_VIEWCHANGED, 0, 0);
}

void CWndSliderView::OnSysColorChange() {
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); i++) m_arrButtons[i]->OnSysColorChange();
  Invalidate();
}
