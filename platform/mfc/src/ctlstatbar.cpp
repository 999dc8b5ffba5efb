// Control bars and the status bar (see afxstatbar.h).
#include "afxstatbar.h"
#include "wndbars.h"
#include "zkkeys.h"

// Implements a base bar that docks along a frame's edges and a status bar built on it. A bar's
// size comes from shrinking an empty rectangle by its borders and negating the result; TakeSpace
// uses that size to cut a strip off the rectangle passed with WM_SIZEPARENT, leaving the remainder
// for whoever is laid out next. The idle message picks a target frame and calls OnUpdateCmdUI,
// which the status bar turns into one command update per indicator pane. Panes live in four
// parallel arrays that must stay the same length, so SetIndicators has to fill them before the
// per-pane calls have any effect.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

// --- CControlBar -----------------------------------------------------------------------------
CControlBar::CControlBar()
    : m_bAutoDelete(FALSE), m_pDockSite(NULL), m_pDockBar(NULL), m_pDockContext(NULL), m_cxLeftBorder(6),
      m_cxRightBorder(6), m_cyTopBorder(2), m_cyBottomBorder(2), m_nMRUWidth(32767), m_dwDockStyle(0),
      m_uMRUDockID(0), m_dwMRUFloatStyle(0), m_dwStyle(0) {
  m_nFlags |= WF_OWNKEYS;  // handed on to the frame
}

CControlBar::~CControlBar() {
  if (m_pDockBar) m_pDockBar->RemoveBar(this);
  if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
  // DestroyWindow can lead to PostNcDestroy, which would delete the object a second time if the
  // flag were still set.
  m_bAutoDelete = FALSE;  // the object is going already
  if (m_hWnd) DestroyWindow();
}

int CControlBar::GetCount() const { return 0; }

void CControlBar::SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle & CBRS_ALL; }

void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom) {
  m_cxLeftBorder = cxLeft;
  m_cyTopBorder = cyTop;
  m_cxRightBorder = cxRight;
  m_cyBottomBorder = cyBottom;
}

BOOL CControlBar::CreateBar(LPCTSTR lpszClass, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                            DWORD dwCtrlStyle) {
  // The CBRS bits are masked out of the window style below, so m_dwStyle is where the bar's side,
  // borders and gripper are kept.
  m_dwStyle = dwStyle & CBRS_ALL;
  // Bars on the left or right lie vertically.
  if (!CWnd::CreateEx(0, lpszClass ? lpszClass : AFX_WNDCONTROLBAR, NULL,
                      (dwStyle & ~CBRS_ALL) | WS_CHILD | dwCtrlStyle, rect, pParentWnd, nID))
    return FALSE;
  m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
  // A parent that is not itself a frame, such as a dialog or view, leads to the frame enclosing
  // it. The site stays NULL if there is none.
  if (!m_pDockSite && pParentWnd) m_pDockSite = pParentWnd->GetParentFrame();
  if (m_pDockSite) m_pDockSite->AddControlBar(this);
  SetOwner(pParentWnd);
  return TRUE;
}

void CControlBar::PostNcDestroy() {
  if (m_pDockBar) m_pDockBar->RemoveBar(this);
  if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
  // Both pointers are cleared before the possible delete, so the destructor does not remove the
  // bar from them again. The delete must stay last because no member may be touched after it.
  m_pDockBar = NULL;
  m_pDockSite = NULL;
  if (m_bAutoDelete) delete this;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  // Full length along its side when stretched; the borders across.
  CSize size;
  size.cx = (bStretch && bHorz) ? 32767 : 0;
  size.cy = (bStretch && !bHorz) ? 32767 : 0;
  CRect rc(0, 0, 0, 0);
  CalcInsideRect(rc, bHorz);
  // The inside of an empty rectangle has a negative extent equal to the space the borders need.
  // With the constructor's borders of 2 and 2 and no border styles, top becomes 2 and bottom -2,
  // so the height is -4 and cy is 4.
  if (bHorz) size.cy = -rc.Height();
  else size.cx = -rc.Width();
  return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD nMode) {
  return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
}

// Shrinks the rectangle in place and does not clamp it, since the layout functions depend on
// negative results. The one-pixel edge lines keep their sides, while the four margins turn with
// the bar.
void CControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const {
  DWORD s = m_dwStyle;
  if (s & CBRS_BORDER_LEFT) rect.left += 1;
  if (s & CBRS_BORDER_TOP) rect.top += 1;
  if (s & CBRS_BORDER_RIGHT) rect.right -= 1;
  if (s & CBRS_BORDER_BOTTOM) rect.bottom -= 1;
  // the gripper sits at the start of a docked bar
  if ((s & CBRS_GRIPPER) && !IsFloating()) {
    if (bHorz) rect.left += 8;
    else rect.top += 8;
  }
  if (bHorz) {
    rect.left += m_cxLeftBorder;
    rect.right -= m_cxRightBorder;
    rect.top += m_cyTopBorder;
    rect.bottom -= m_cyBottomBorder;
  } else {
    // On a vertical bar the top margin moves to the left and the left margin to the top. With
    // margins of 6 at the ends and 2 across, the bar keeps 2 at its left and right and 6 at its
    // top and bottom.
    rect.left += m_cyTopBorder;
    rect.right -= m_cyBottomBorder;
    rect.top += m_cxLeftBorder;
    rect.bottom -= m_cxRightBorder;
  }
}

void CControlBar::DoPaint(CDC*) {}
void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CControlBar::EnableDocking(DWORD dwDockStyle) {
  m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
  // The multi-float bit is not part of the alignment mask, so it has to be carried over
  // separately.
  if (dwDockStyle & CBRS_FLOAT_MULTI) m_dwDockStyle |= CBRS_FLOAT_MULTI;
}

BOOL CControlBar::IsFloating() const {
  // Floating is not stored as a flag; it is read from the control ID of the dock bar's window. A
  // bar with no dock bar therefore counts as not floating.
  return m_pDockBar && ::GetDlgCtrlID(m_pDockBar->GetSafeHwnd()) == AFX_IDW_DOCKBAR_FLOAT;
}

BOOL CControlBar::IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE); }

CFrameWnd* CControlBar::GetDockingFrame() const {
  if (m_pDockBar && IsFloating()) return DYNAMIC_DOWNCAST(CFrameWnd, m_pDockBar->GetParent());
  return m_pDockSite;
}

// Hidden bars return before touching the rectangle, so they use no room. If several side bits are
// set, the first match wins in the order top, bottom, left, right.
void CControlBar::TakeSpace(AFX_SIZEPARENTPARAMS& layout, BOOL bMove) {
  if (!(GetStyle() & WS_VISIBLE)) return;
  DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  BOOL horz = (align & CBRS_ORIENT_HORZ) != 0 || align == 0;
  CSize size = CalcFixedLayout(layout.bStretch, horz);
  CRect& r = *(CRect*)&layout.rect;
  CRect place = r;
  // A stretched bar reports 32767 for its length, so the size is clipped to the room left. This
  // also stops the remaining rectangle from turning inside out.
  size.cx = std::min<LONG>(size.cx, r.Width());
  size.cy = std::min<LONG>(size.cy, r.Height());
  if (align & CBRS_ALIGN_TOP) {
    place.bottom = place.top + size.cy;
    r.top += size.cy;
  } else if (align & CBRS_ALIGN_BOTTOM) {
    // For a bar 20 high in a rectangle ending at 600, the bar takes 580 to 600 and the remaining
    // rectangle ends at 580.
    place.top = place.bottom - size.cy;
    r.bottom -= size.cy;
  } else if (align & CBRS_ALIGN_LEFT) {
    place.right = place.left + size.cx;
    r.left += size.cx;
  } else if (align & CBRS_ALIGN_RIGHT) {
    place.left = place.right - size.cx;
    r.right -= size.cx;
  } else {
    return;  // a bar without a side takes nothing
  }
  if (bMove) MoveWindow(&place);
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZEPARENT:
      TakeSpace(*(AFX_SIZEPARENTPARAMS*)lParam, TRUE);
      return 0;
    case WM_IDLEUPDATECMDUI: {
      if (!(GetStyle() & WS_VISIBLE)) return 0;
      // An owner that is a frame is preferred; otherwise, or when floating, the docking frame is
      // used. A docked bar then moves on to that frame's active frame, so that handlers in the
      // active child are reached.
      CFrameWnd* target = DYNAMIC_DOWNCAST(CFrameWnd, GetOwner());
      if (!target || IsFloating()) target = GetDockingFrame();
      if (target && !IsFloating()) target = target->GetActiveFrame();
      if (target) OnUpdateCmdUI(target, (BOOL)wParam);
      return 0;
    }
    case WM_COMMAND:
      // Commands of the bar's controls go to the frame that owns it.
      if (CWnd* owner = GetOwner()) {
        // A bar that owns itself would send the message back to itself without end, hence the
        // test.
        if (owner != this) return owner->SendMessage(WM_COMMAND, wParam, lParam);
      }
      break;
    case WM_NOTIFY:
      if (CWnd* owner = GetOwner()) {
        LRESULT r = 0;
        // Unlike commands, notifications are offered to the bar's own message map first and reach
        // the owner only if it does not handle them.
        if (OnWndMsg(message, wParam, lParam, &r)) return r;
        if (owner != this) return owner->SendMessage(WM_NOTIFY, wParam, lParam);
      }
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CControlBar::PreTranslateMessage(MSG* pMsg) {
  // A bar hands keys on to its frame (accelerators).
  if (CFrameWnd* f = GetParentFrame()) return f->PreTranslateMessage(pMsg);
  return FALSE;
}

// --- CStatusBar ------------------------------------------------------------------------------
BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateEx(pParentWnd, 0, dwStyle, nID); }

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  SetBorders(0, 2, 0, 0);
  // Along the bottom of the parent's client area, one text line high.
  CRect rc(0, 0, 200, 20);
  if (pParentWnd && pParentWnd->GetSafeHwnd()) {
    CRect client;
    pParentWnd->GetClientRect(&client);
    rc = CRect(client.left, client.bottom - 20, client.right, client.bottom);
  }
  if (!CreateBar(AFX_WNDCONTROLBAR, dwStyle, rc, pParentWnd, nID, dwCtrlStyle)) return FALSE;
  // The rectangle given at creation is provisional. The layout has to run after CreateBar, because
  // only then is the bar attached to its frame.
  if (m_pDockSite) m_pDockSite->RecalcLayout();
  return TRUE;
}

namespace {
const int kPaneGap = 2;      // between panes
const int kCharWidth = 7;    // an average character of the status font
}  // namespace

// Replaces all panes, adding one entry to each array per ID so the indexes stay aligned. A null
// array gives that many separators, and an ID whose string cannot be loaded gets empty text and
// width 0.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  if (nIDCount < 0) return FALSE;
  m_aIDs.RemoveAll();
  m_aTexts.RemoveAll();
  m_aStyles.RemoveAll();
  m_aWidths.RemoveAll();
  for (int i = 0; i < nIDCount; i++) {
    const UINT id = lpIDArray ? lpIDArray[i] : ID_SEPARATOR;
    CString text;
    if (id != ID_SEPARATOR && !text.LoadString(id)) text.Empty();
    m_aIDs.Add(id);
    m_aTexts.Add(text);
    // the first separator is the message pane; an indicator is as wide as its text
    UINT style = (i == 0 && id == ID_SEPARATOR) ? (SBPS_NOBORDERS | SBPS_STRETCH) : SBPS_NORMAL;
    m_aStyles.Add(style);
    // A three-letter indicator gets 3 * 7 = 21 pixels. The leading separator's 1 is only nominal,
    // as its stretch style makes GetItemRect ignore it.
    m_aWidths.Add((DWORD)(id == ID_SEPARATOR ? (i == 0 ? 1 : 0) : text.GetLength() * kCharWidth));
  }
  return TRUE;
}

int CStatusBar::GetCount() const { return static_cast<int>(m_aIDs.GetSize()); }

int CStatusBar::CommandToIndex(UINT nIDFind) const {
  // The lowest index wins when an ID occurs more than once, as separators may.
  for (INT_PTR i = 0; i < m_aIDs.GetSize(); i++)
    if (m_aIDs[i] == nIDFind) return static_cast<int>(i);
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_aIDs[nIndex] : ID_SEPARATOR;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  const CString text = lpszNewText ? lpszNewText : L"";
  // The idle update sets every pane each pass: only a change is painted.
  if (m_aTexts[nIndex] == text) return TRUE;
  m_aTexts[nIndex] = text;
  if (bUpdate && GetSafeHwnd()) Invalidate();
  return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_aTexts[nIndex] : CString();
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  // Widths are stored unsigned, so a negative value is raised to 0 before the cast; otherwise -1
  // would become a huge width.
  const DWORD width = (DWORD)std::max(0, cxWidth);
  if (m_aIDs[nIndex] == nID && m_aStyles[nIndex] == nStyle && m_aWidths[nIndex] == width) return;
  m_aIDs[nIndex] = nID;
  m_aStyles[nIndex] = nStyle;
  m_aWidths[nIndex] = width;
  if (GetSafeHwnd()) Invalidate();
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  if (nIndex < 0 || nIndex >= GetCount()) {
    nID = 0;
    nStyle = 0;
    cxWidth = 0;
    return;
  }
  nID = m_aIDs[nIndex];
  nStyle = m_aStyles[nIndex];
  cxWidth = (int)m_aWidths[nIndex];
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_aStyles[nIndex] : 0;
}
void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  if (nIndex >= 0 && nIndex < GetCount()) m_aStyles[nIndex] = nStyle;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  *lpRect = RECT{0, 0, 0, 0};
  if (nIndex < 0 || nIndex >= GetCount() || !m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  CRect inside = client;
  CalcInsideRect(inside, TRUE);
  // Fixed panes keep their widths; stretching panes share what is left.
  int fixed = 0, stretch = 0, n = GetCount();
  for (int i = 0; i < n; ++i) {
    if (m_aStyles[i] & SBPS_STRETCH) ++stretch;
    else fixed += (int)m_aWidths[i];
  }
  // With 400 pixels inside and panes of stretch, 21 and 21, this leaves 400 - 42 - 4 = 354. The
  // panes then run 0 to 354, 356 to 377 and 379 to 400, relative to the inside's left edge. When
  // the bar is too narrow, stretching panes shrink to 0 and fixed ones run past the edge.
  int extra = std::max(0, inside.Width() - fixed - kPaneGap * (n - 1));
  int x = inside.left;
  for (int i = 0; i < n; ++i) {
    int w = (m_aStyles[i] & SBPS_STRETCH) ? extra / std::max(1, stretch) : (int)m_aWidths[i];
    if (i == nIndex) {
      *lpRect = RECT{x, inside.top, x + w, inside.bottom};
      return;
    }
    x += w + kPaneGap;
  }
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL) {
  // One text line: the font's height and the borders.
  CRect rc(0, 0, 0, 0);
  CalcInsideRect(rc, TRUE);
  int cx = 0;
  for (int i = 0; i < GetCount(); ++i) cx += (int)m_aWidths[i] + kPaneGap;
  // With CreateEx's borders and no border styles, rc has height -2, so the bar is 18 + 2 = 20
  // high, matching the height used at creation.
  return CSize(bStretch ? 32767 : cx - rc.Width(), 18 - rc.Height());
}

namespace {
// The status bar's command UI: text is the pane's text, enabling and checking its style.
class CStatusCmdUI : public CCmdUI {
 public:
  CStatusBar* m_pBar = nullptr;
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    // The old style is read and only the disabled bit changed, so flags such as stretching survive
    // each update. SetCheck does the same with the pop-out bit.
    UINT s = m_pBar->GetPaneStyle((int)m_nIndex) & ~SBPS_DISABLED;
    m_pBar->SetPaneStyle((int)m_nIndex, bOn ? s : s | SBPS_DISABLED);
  }
  void SetCheck(int nCheck) override {
    UINT s = m_pBar->GetPaneStyle((int)m_nIndex) & ~SBPS_POPOUT;
    m_pBar->SetPaneStyle((int)m_nIndex, nCheck ? s | SBPS_POPOUT : s);
  }
  void SetRadio(BOOL bOn) override { SetCheck(bOn); }
  void SetText(LPCTSTR lpszText) override { m_pBar->SetPaneText((int)m_nIndex, lpszText); }
};
}  // namespace

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CStatusCmdUI state;
  state.m_pBar = this;
  state.m_pOther = this;
  state.m_nIndexMax = (UINT)GetCount();
  for (int i = 0; i < GetCount(); ++i) {
    // The index must be set before DoUpdate, since the overrides above use it to find their pane.
    state.m_nIndex = (UINT)i;
    state.m_nID = m_aIDs[i];
    if (state.m_nID == ID_SEPARATOR) continue;  // the message pane is the frame's
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}
