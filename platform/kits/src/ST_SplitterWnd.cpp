// The splitter kit (see ST_SplitterWnd.h).
#include "ST_SplitterWnd.h"

IMPLEMENT_DYNAMIC(ST_SplitterWnd, CSplitterWnd)

ST_SplitterWnd::ST_SplitterWnd(int nLevel)
    : m_strSection(L"SplitterWnd"), m_nLevel(nLevel), m_nSize1(150), m_nSize2(150), m_nMinSize1(0),
      m_nMinSize2(0), m_bVertical(true), m_pSub{NULL, NULL} {}

// Deleting a nested splitter runs this same destructor on it, so the whole tree is taken down from
// here. The nested objects belong to their parent splitter; others must not delete them.
ST_SplitterWnd::~ST_SplitterWnd() {
  // The pane sizes are kept when the splitter goes (its own and its nested ones').
  SaveToRegistry();
  for (ST_SplitterWnd*& s : m_pSub) {
    delete s;
    s = NULL;
  }
}

// Makes two panes side by side (vertical) or one above the other. The views are optional: without
// them the sides are filled later by AddSubDivision or SetView. A second call on a live window is
// refused.
BOOL ST_SplitterWnd::Create(CWnd* pParentWnd, CRuntimeClass* pView1, CRuntimeClass* pView2,
                            CCreateContext* pContext, bool bVertical, UINT nID) {
  if (!pParentWnd || !pParentWnd->GetSafeHwnd() || m_hWnd) return FALSE;
  if ((pView1 == NULL) != (pView2 == NULL)) return FALSE;  // two views or none
  m_bVertical = bVertical;
  if (!CreateStatic(pParentWnd, bVertical ? 1 : 2, bVertical ? 2 : 1, WS_CHILD | WS_VISIBLE, nID)) return FALSE;
  ApplySizes();
  if (pView1) {
    // The zero is for the direction that has a single row or column and so nothing to divide.
    CSize first = bVertical ? CSize(m_nSize1, 0) : CSize(0, m_nSize1);
    CSize second = bVertical ? CSize(m_nSize2, 0) : CSize(0, m_nSize2);
    if (!CreateView(0, 0, pView1, first, pContext) ||
        !CreateView(bVertical ? 0 : 1, bVertical ? 1 : 0, pView2, second, pContext)) {
      // Takes a first view that was already created along with the splitter, and clears m_hWnd so
      // that Create can be tried again.
      DestroyWindow();
      return FALSE;
    }
    // Set again after the views, since CreateView takes a first size but no minimum.
    ApplySizes();
  }
  RecalcLayout();
  return TRUE;
}

void ST_SplitterWnd::ApplySizes() {
  if (!m_hWnd) return;
  if (m_bVertical) {
    SetColumnInfo(0, m_nSize1, m_nMinSize1);
    SetColumnInfo(1, m_nSize2, m_nMinSize2);
  } else {
    SetRowInfo(0, m_nSize1, m_nMinSize1);
    SetRowInfo(1, m_nSize2, m_nMinSize2);
  }
}

// Maps a logical place to the child id now in use there. With column 0 of two hidden, m_nCols is
// 1: column 0 maps to place 1, and column 1 to place 0.
UINT ST_SplitterWnd::PaneId(int nRow, int nCol) const {
  // With a side hidden its panes wait in the last place, the rest close ranks.
  if (m_nHiddenCol >= 0) {
    if (nCol == m_nHiddenCol) nCol = m_nCols;
    else if (nCol > m_nHiddenCol) --nCol;
  }
  if (m_nHiddenRow >= 0) {
    if (nRow == m_nHiddenRow) nRow = m_nRows;
    else if (nRow > m_nHiddenRow) --nRow;
  }
  return IdFromRowCol(nRow, nCol);
}

// Puts a nested splitter in side 0 or 1, under the id the pane would have, so that the layout
// treats it as the pane. This splitter owns the result; NULL means a bad side, an occupied one or
// a failed Create.
ST_SplitterWnd* ST_SplitterWnd::AddSubDivision(int nSide, CRuntimeClass* pView1, CRuntimeClass* pView2,
                                               CCreateContext* pContext, bool bVertical) {
  if (!m_hWnd || nSide < 0 || nSide > 1 || m_pSub[nSide]) return NULL;
  int row = m_bVertical ? 0 : nSide, col = m_bVertical ? nSide : 0;
  UINT id = PaneId(row, col);
  if (GetDlgItem(id)) return NULL;  // the side holds a window already
  ST_SplitterWnd* sub = new ST_SplitterWnd(m_nLevel + 1);
  if (!sub->Create(this, pView1, pView2, pContext, bVertical, id)) {
    delete sub;
    return NULL;
  }
  // Create makes the window visible, so one added to a hidden side must be hidden here.
  if (IsSideHidden(nSide)) sub->ShowWindow(SW_HIDE);
  m_pSub[nSide] = sub;
  RecalcLayout();
  return sub;
}

// Puts an existing window in a pane. Its own id is remembered in m_idsBefore and given back when
// another window replaces it. The bounds use the maximum counts because the current ones shrink
// while a side is hidden.
BOOL ST_SplitterWnd::SetView(int nRow, int nCol, CWnd* pWnd) {
  if (!m_hWnd || !pWnd || !pWnd->GetSafeHwnd() || nRow < 0 || nCol < 0 || nRow >= m_nMaxRows || nCol >= m_nMaxCols)
    return FALSE;
  UINT id = PaneId(nRow, nCol);
  CWnd* old = GetDlgItem(id);
  if (old == pWnd) return TRUE;
  if (old) {
    // the window there before steps aside with its own id
    auto it = m_idsBefore.find(old->m_hWnd);
    // The old window gives up the pane id before the new one takes it, or two children would
    // answer to the same id. It stays a hidden child of the splitter; one not placed by SetView
    // gets id 0.
    old->ShowWindow(SW_HIDE);
    old->SetDlgCtrlID(it != m_idsBefore.end() ? it->second : 0);
    if (it != m_idsBefore.end()) m_idsBefore.erase(it);
  }
  if (pWnd->GetParent() != this) pWnd->SetParent(this);
  m_idsBefore[pWnd->m_hWnd] = (UINT)pWnd->GetDlgCtrlID();
  pWnd->SetDlgCtrlID(id);
  int side = m_bVertical ? nCol : nRow;
  pWnd->ShowWindow(IsSideHidden(side) ? SW_HIDE : SW_SHOW);
  RecalcLayout();
  return TRUE;
}

bool ST_SplitterWnd::IsSideHidden(int nSide) const {
  return m_bVertical ? m_nHiddenCol == nSide : m_nHiddenRow == nSide;
}

void ST_SplitterWnd::ToggleSide(int nSide) {
  if (!m_hWnd || nSide < 0 || nSide > 1) return;
  if (IsSideHidden(nSide)) {
    if (m_bVertical) ShowColumn();
    else ShowRow();
    return;
  }
  // Hiding the one side left shown shows the other instead.
  bool otherHidden = IsSideHidden(1 - nSide);
  // The sizes must be read before hiding, as RememberSize does nothing once a side is hidden.
  if (!otherHidden) RememberSize();
  if (m_bVertical) {
    // The base class keeps a single hidden index, so the other side has to come back before this
    // one goes.
    if (otherHidden) ShowColumn();
    HideColumn(nSide);
  } else {
    if (otherHidden) ShowRow();
    HideRow(nSide);
  }
}

// Reads the sizes the user has dragged to back into the members. With a side hidden one size would
// be missing, so the last full pair is kept.
void ST_SplitterWnd::RememberSize() {
  if (!m_hWnd || m_nHiddenCol >= 0 || m_nHiddenRow >= 0) return;
  int cur = 0, min = 0;
  if (m_bVertical) {
    GetColumnInfo(0, cur, min);
    m_nSize1 = cur;
    GetColumnInfo(1, cur, min);
    m_nSize2 = cur;
  } else {
    GetRowInfo(0, cur, min);
    m_nSize1 = cur;
    GetRowInfo(1, cur, min);
    m_nSize2 = cur;
  }
}

void ST_SplitterWnd::SetRegistryKey(const char* lpszKey) { m_strSection = CString(lpszKey ? lpszKey : ""); }
