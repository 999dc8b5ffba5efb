// Where cells lie in the window, which can be seen, and scrolling.
#include <algorithm>

#include "GridCtrl.h"
#include "GridInternal.h"

namespace {
// One WM_SIZE at a time for all grids of the library.
BOOL g_bInOnSize = FALSE;
}  // namespace

// The top-left body cell follows from the two scroll positions and is cached, since hit tests,
// cell positions and scrolling all ask for it. A negative row or column marks the cache as stale.
// SetScrollPos32 and ResetScrollBars set the row to -1 for this, so a change of sizes or position
// must pass through one of them or force the recalculation.
CCellID CGridCtrl::GetTopleftNonFixedCell(BOOL bForceRecalculation) {
  if (m_idTopLeftCache.row >= 0 && m_idTopLeftCache.col >= 0 && !bForceRecalculation) return m_idTopLeftCache;
  // Without a window both positions count as 0, which gives the first cell after the headings.
  int nVertScroll = ::IsWindow(m_hWnd) ? GetScrollPos(SB_VERT) : 0;
  int nHorzScroll = ::IsWindow(m_hWnd) ? GetScrollPos(SB_HORZ) : 0;
  m_idTopLeftCache.col = m_nFixedCols;
  int nRight = 0;
  // Stored widths are added until they reach the scroll position, so a position inside a column
  // gives the column after it. With columns of 50 and a position of 60 the sum goes 50, 100 and
  // the third body column comes first. The bound stops the walk at the last column.
  while (nRight < nHorzScroll && m_idTopLeftCache.col < GetColumnCount() - 1)
    nRight += GetColumnWidth(m_idTopLeftCache.col++, 1);
  m_idTopLeftCache.row = m_nFixedRows;
  int nTop = 0;
  while (nTop < nVertScroll && m_idTopLeftCache.row < GetRowCount() - 1)
    nTop += GetRowHeight(m_idTopLeftCache.row++, 1);
  return m_idTopLeftCache;
}

// Gives a position to cells that are scrolled out of view as well, measured from the top-left body
// cell in stored sizes. Callers that need a shown cell must test for that themselves or use
// GetCellOriginNoMerge.
BOOL CGridCtrl::GetCellOrigin(int nRow, int nCol, LPPOINT p) {
  if (!IsValid(nRow, nCol)) return FALSE;
  CCellID idTopLeft;
  // A cell in the heading corner does not move with scrolling, so the top-left cell is looked up
  // only when the row or the column belongs to the body.
  if (nCol >= m_nFixedCols || nRow >= m_nFixedRows) idTopLeft = GetTopleftNonFixedCell();

  if (nCol < m_nFixedCols) {
    p->x = 0;
    for (int i = 0; i < nCol; i++) p->x += GetColumnWidth(i, 1);
  } else {
    p->x = GetFixedColumnWidth();
    if (nCol >= idTopLeft.col) {
      for (int i = idTopLeft.col; i < nCol; i++) p->x += GetColumnWidth(i, 1);
    } else {
      // A column scrolled off to the left is found by walking back from the start of the body.
      // With headings 40 wide, column 5 first and widths of 30, column 3 starts at 40 - 30 - 30 =
      // -20.
      for (int i = nCol; i < idTopLeft.col; i++) p->x -= GetColumnWidth(i, 1);
    }
  }

  if (nRow < m_nFixedRows) {
    p->y = 0;
    for (int i = 0; i < nRow; i++) p->y += GetRowHeight(i, 1);
  } else {
    p->y = GetFixedRowHeight();
    if (nRow >= idTopLeft.row) {
      for (int i = idTopLeft.row; i < nRow; i++) p->y += GetRowHeight(i, 1);
    } else {
      for (int i = nRow; i < idTopLeft.row; i++) p->y -= GetRowHeight(i, 1);
    }
  }
  return TRUE;
}

BOOL CGridCtrl::GetCellOrigin(const CCellID& cell, LPPOINT p) { return GetCellOrigin(cell.row, cell.col, p); }

// Unlike GetCellOrigin, this refuses a body cell that lies before the top-left one. A cell beyond
// the right or bottom edge of the window still gets its origin.
BOOL CGridCtrl::GetCellOriginNoMerge(int nRow, int nCol, LPPOINT p) {
  if (!IsValid(nRow, nCol)) return FALSE;
  CCellID idTopLeft;
  if (nCol >= m_nFixedCols || nRow >= m_nFixedRows) idTopLeft = GetTopleftNonFixedCell();
  if ((nRow >= m_nFixedRows && nRow < idTopLeft.row) || (nCol >= m_nFixedCols && nCol < idTopLeft.col)) return FALSE;
  return GetCellOrigin(nRow, nCol, p);
}

BOOL CGridCtrl::GetCellOriginNoMerge(const CCellID& cell, LPPOINT p) {
  return GetCellOriginNoMerge(cell.row, cell.col, p);
}

// Each cell of a merged range gives the rectangle of the whole range. The right and bottom edges
// are the last pixels inside the cell: an origin of 40 and a width of 30 give a right edge of 69,
// so CRect::Width() on the result is one less than the column width.
BOOL CGridCtrl::GetCellRect(int nRow, int nCol, LPRECT pRect) {
  CPoint CellOrigin;
  if (!GetCellOrigin(nRow, nCol, &CellOrigin)) return FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (pCell && pCell->IsMerged()) return GetCellRangeRect(pCell->GetMergeRange(), pRect);
  pRect->left = CellOrigin.x;
  pRect->top = CellOrigin.y;
  pRect->right = CellOrigin.x + GetColumnWidth(nCol, 1) - 1;
  pRect->bottom = CellOrigin.y + GetRowHeight(nRow, 1) - 1;
  return TRUE;
}

BOOL CGridCtrl::GetCellRect(const CCellID& cell, LPRECT pRect) { return GetCellRect(cell.row, cell.col, pRect); }

BOOL CGridCtrl::GetTextRect(int nRow, int nCol, LPRECT pRect) {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (pCell == NULL) return FALSE;
  // The cell receives its full rectangle in pRect and works out the text area from there, so this
  // call has to come first.
  if (!GetCellRect(nRow, nCol, pRect)) return FALSE;
  return pCell->GetTextRect(pRect);
}

BOOL CGridCtrl::GetTextRect(const CCellID& cell, LPRECT pRect) { return GetTextRect(cell.row, cell.col, pRect); }

// Built from the origins of the two corner cells and not from their rectangles. GetCellRect calls
// this for merged cells, so calling it back from here would never end.
BOOL CGridCtrl::GetCellRangeRect(const CCellRange& cellRange, LPRECT lpRect) {
  CPoint MinOrigin, MaxOrigin;
  if (!GetCellOrigin(cellRange.GetMinRow(), cellRange.GetMinCol(), &MinOrigin)) return FALSE;
  if (!GetCellOrigin(cellRange.GetMaxRow(), cellRange.GetMaxCol(), &MaxOrigin)) return FALSE;
  lpRect->left = MinOrigin.x;
  lpRect->top = MinOrigin.y;
  lpRect->right = MaxOrigin.x + GetColumnWidth(cellRange.GetMaxCol(), 1) - 1;
  lpRect->bottom = MaxOrigin.y + GetRowHeight(cellRange.GetMaxRow(), 1) - 1;
  return TRUE;
}

// The row or column at a position along one axis (see GetCellFromPt);
// size(i) is the stored size of row or column i.
template <class SizeOf>
static int IndexAt(int pos, int nFixed, int nFixedSize, int nTopLeft, int nCount, BOOL bAllowFixed, SizeOf size) {
  // A position before the window's edge belongs to nothing.
  if (pos < 0) return -1;
  if (pos < nFixedSize) {
    // With headings excluded, a position over them gives the index just before the first one
    // shown: 4 when the body starts at 5.
    if (!bAllowFixed) return nTopLeft - 1;
    int edge = 0, i = 0;
    while (i < nFixed) {
      edge += size(i);
      // An edge belongs to the next index. With headings of 20 and 30, position 19 gives 0 and
      // position 20 gives 1. An index of size 0 leaves the edge where it was and so is never hit.
      if (edge > pos) break;
      i++;
    }
    return i;
  }
  // The body is walked from the first index shown, which starts right after the headings. With
  // headings of 40, a first index of 3 and sizes of 30, position 75 passes the edge at 70 and
  // gives 4. Past the last index the answer is -1.
  int edge = nFixedSize, i = nTopLeft;
  while (i < nCount) {
    edge += size(i);
    if (edge > pos) break;
    i++;
  }
  return i >= nCount ? -1 : i;
}

CCellID CGridCtrl::GetCellFromPt(CPoint point, BOOL bAllowFixedCellCheck) {
  CCellID idTopLeft = GetTopleftNonFixedCell();
  // A grid that has headings but no body cells has no valid top-left cell, and then nothing can be
  // hit when headings are excluded.
  if (!bAllowFixedCellCheck && !IsValid(idTopLeft)) return CCellID();
  CCellID cellID;
  cellID.col = IndexAt(point.x, m_nFixedCols, GetFixedColumnWidth(), idTopLeft.col, GetColumnCount(),
                       bAllowFixedCellCheck, [this](int i) { return GetColumnWidth(i, 1); });
  cellID.row = IndexAt(point.y, m_nFixedRows, GetFixedRowHeight(), idTopLeft.row, GetRowCount(),
                       bAllowFixedCellCheck, [this](int i) { return GetRowHeight(i, 1); });
  // Either index may still be -1 here, when the point lies outside the cells on that axis.
  return GetMergeCellID(cellID);
}

// The last row or column reached from nFirst before the edge passes
// nLimit; *pEdge gets the edge, clipped to nLimit when bClip. Unclipped,
// a last one cut off by the limit is left out.
template <class SizeOf>
static int LastShown(int nFirst, int nCount, int nStart, int nLimit, BOOL bClip, int* pEdge, SizeOf size) {
  int edge = nStart, i;
  for (i = nFirst; i < nCount; i++) {
    edge += size(i);
    if (edge >= nLimit) {
      if (bClip) edge = nLimit;
      break;
    }
  }
  // When the loop runs out before the limit, i equals nCount and the last index is taken instead.
  int last = i < nCount - 1 ? i : nCount - 1;
  // An edge exactly on the limit still counts as fully shown. From 20 with sizes of 30 and a limit
  // of 100 the edges are 50, 80 and 110: clipped, the third is the last, unclipped the second. If
  // even the first is cut off, the result falls to nFirst - 1, so the range can end before it
  // starts.
  if (!bClip && last > 0 && edge > nLimit) last--;
  if (pEdge) *pEdge = edge;
  return last;
}

// Includes a last row or column that is only partly in view. pRect, when given, starts at the
// window's corner and therefore covers the headings too, and ends where the cells or the client
// area end. Without a window the client area counts as empty.
CCellRange CGridCtrl::GetVisibleNonFixedCellRange(LPRECT pRect, BOOL bForceRecalculation) {
  CRect rect(0, 0, 0, 0);
  if (::IsWindow(m_hWnd)) GetClientRect(rect);
  CCellID idTopLeft = GetTopleftNonFixedCell(bForceRecalculation);
  int bottom, right;
  int maxRow = LastShown(idTopLeft.row, GetRowCount(), GetFixedRowHeight(), rect.bottom, TRUE, &bottom,
                         [this](int i) { return GetRowHeight(i, 1); });
  int maxCol = LastShown(idTopLeft.col, GetColumnCount(), GetFixedColumnWidth(), rect.right, TRUE, &right,
                         [this](int i) { return GetColumnWidth(i, 1); });
  if (pRect) {
    pRect->left = pRect->top = 0;
    pRect->right = right;
    pRect->bottom = bottom;
  }
  return CCellRange(idTopLeft.row, idTopLeft.col, maxRow, maxCol);
}

CCellRange CGridCtrl::GetUnobstructedNonFixedCellRange(BOOL bForceRecalculation) {
  CRect rect(0, 0, 0, 0);
  if (::IsWindow(m_hWnd)) GetClientRect(rect);
  CCellID idTopLeft = GetTopleftNonFixedCell(bForceRecalculation);
  int maxRow = LastShown(idTopLeft.row, GetRowCount(), GetFixedRowHeight(), rect.bottom, FALSE, NULL,
                         [this](int i) { return GetRowHeight(i, 1); });
  int maxCol = LastShown(idTopLeft.col, GetColumnCount(), GetFixedColumnWidth(), rect.right, FALSE, NULL,
                         [this](int i) { return GetColumnWidth(i, 1); });
  return CCellRange(idTopLeft.row, idTopLeft.col, maxRow, maxCol);
}

// A cell counts as visible as soon as its left and top edges fall inside the client area, even if
// the rest is cut off. Each loop tests the start of a column or row before adding its size, so the
// last test is on the cell itself.
BOOL CGridCtrl::IsCellVisible(int nRow, int nCol) {
  if (!::IsWindow(m_hWnd)) return FALSE;
  CCellID TopLeft;
  if (nCol >= GetFixedColumnCount() || nRow >= GetFixedRowCount()) {
    TopLeft = GetTopleftNonFixedCell();
    if (nCol >= GetFixedColumnCount() && nCol < TopLeft.col) return FALSE;
    if (nRow >= GetFixedRowCount() && nRow < TopLeft.row) return FALSE;
  }
  CRect rect;
  GetClientRect(rect);
  int x, y, i;
  if (nCol < GetFixedColumnCount()) {
    x = 0;
    for (i = 0; i <= nCol; i++) {
      if (x >= rect.right) return FALSE;
      x += GetColumnWidth(i, 1);
    }
  } else {
    x = GetFixedColumnWidth();
    for (i = TopLeft.col; i <= nCol; i++) {
      if (x >= rect.right) return FALSE;
      x += GetColumnWidth(i, 1);
    }
  }
  if (nRow < GetFixedRowCount()) {
    y = 0;
    for (i = 0; i <= nRow; i++) {
      if (y >= rect.bottom) return FALSE;
      y += GetRowHeight(i, 1);
    }
  } else {
    if (nRow < TopLeft.row) return FALSE;
    y = GetFixedRowHeight();
    for (i = TopLeft.row; i <= nRow; i++) {
      if (y >= rect.bottom) return FALSE;
      y += GetRowHeight(i, 1);
    }
  }
  return TRUE;
}

// GetScrollInfo gives full 32-bit positions, while the scroll messages carry just 16 bits. With
// bGetTrackPos the answer is where the user is dragging the thumb, which differs from the set
// position until that is updated.
int CGridCtrl::GetScrollPos32(int nBar, BOOL bGetTrackPos) {
  SCROLLINFO si;
  si.cbSize = sizeof(SCROLLINFO);
  si.fMask = bGetTrackPos ? SIF_TRACKPOS : SIF_POS;
  if (!::IsWindow(m_hWnd) || !GetScrollInfo(nBar, &si, si.fMask)) return 0;
  return bGetTrackPos ? si.nTrackPos : si.nPos;
}

BOOL CGridCtrl::SetScrollPos32(int nBar, int nPos, BOOL bRedraw) {
  // The cached top-left cell depends on the position, so it is dropped first, even when there is
  // no window to scroll.
  m_idTopLeftCache.row = -1;
  if (!::IsWindow(m_hWnd)) return FALSE;
  SCROLLINFO si;
  si.cbSize = sizeof(SCROLLINFO);
  si.fMask = SIF_POS;
  si.nPos = nPos;
  // Windows limits the position to the range less the page, so the position read back can be
  // smaller than nPos.
  return SetScrollInfo(nBar, &si, bRedraw);
}

// Bit 1 of m_nVisibleBars stands for the horizontal bar and bit 2 for the vertical one. The bit
// changes before ShowScrollBar, because that call alters the client area and can lead back into
// the sizing code through WM_SIZE. A bar already in the wanted state is left alone.
void CGridCtrl::EnableScrollBars(int nBar, BOOL bEnable) {
  if (bEnable) {
    if (!IsVisibleHScroll() && (nBar == SB_HORZ || nBar == SB_BOTH)) {
      m_nVisibleBars |= 1;
      ShowScrollBar(SB_HORZ, TRUE);
    }
    if (!IsVisibleVScroll() && (nBar == SB_VERT || nBar == SB_BOTH)) {
      m_nVisibleBars |= 2;
      ShowScrollBar(SB_VERT, TRUE);
    }
  } else {
    if (IsVisibleHScroll() && (nBar == SB_HORZ || nBar == SB_BOTH)) {
      m_nVisibleBars &= ~1;
      ShowScrollBar(SB_HORZ, FALSE);
    }
    if (IsVisibleVScroll() && (nBar == SB_VERT || nBar == SB_BOTH)) {
      m_nVisibleBars &= ~2;
      ShowScrollBar(SB_VERT, FALSE);
    }
  }
}

void CGridCtrl::ResetScrollBars() {
  // Dropped before the early returns, so that a size changed while redrawing is off still makes
  // the top-left cell be worked out again.
  m_idTopLeftCache.row = -1;
  if (!m_bRedraw || !::IsWindow(m_hWnd)) return;
  CRect rect;
  GetClientRect(rect);
  if (rect.left == rect.right || rect.top == rect.bottom) return;

  // The client area leaves out the bars now shown. Their room is added back so that the need for
  // bars is judged as if there were none.
  if (IsVisibleVScroll()) rect.right += GetSystemMetrics(SM_CXVSCROLL) + GetSystemMetrics(SM_CXBORDER);
  if (IsVisibleHScroll()) rect.bottom += GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYBORDER);

  rect.left += GetFixedColumnWidth();
  rect.top += GetFixedRowHeight();
  if (rect.left >= rect.right || rect.top >= rect.bottom) {
    ShowScrollBar(SB_BOTH, FALSE);
    return;
  }

  CRect VisibleRect(GetFixedColumnWidth(), GetFixedRowHeight(), rect.right, rect.bottom);
  CRect VirtualRect(GetFixedColumnWidth(), GetFixedRowHeight(), GetVirtualWidth(), GetVirtualHeight());

  // A bar for one direction takes room from the other. With a body of 200 by 100, contents of 195
  // by 150 and bars of 17, the height is short, so the width becomes 183; that is now less than
  // 195, so the height becomes 83 and both bars are needed.
  if (VisibleRect.Height() < VirtualRect.Height()) VisibleRect.right -= ::GetSystemMetrics(SM_CXVSCROLL);
  if (VisibleRect.Width() < VirtualRect.Width()) VisibleRect.bottom -= ::GetSystemMetrics(SM_CYHSCROLL);

  if (VisibleRect.Height() < VirtualRect.Height()) {
    EnableScrollBars(SB_VERT, TRUE);
    // A scroll range includes its last value, hence the - 1. For contents of 150 and a page of 83
    // the range ends at 149 and the furthest position is 149 - 83 + 1 = 67, just where the end of
    // the contents meets the window's edge.
    m_nVScrollRange = VirtualRect.Height() - 1;
  } else {
    EnableScrollBars(SB_VERT, FALSE);
    m_nVScrollRange = 0;
  }
  if (VisibleRect.Width() < VirtualRect.Width()) {
    EnableScrollBars(SB_HORZ, TRUE);
    m_nHScrollRange = VirtualRect.Width() - 1;
  } else {
    EnableScrollBars(SB_HORZ, FALSE);
    m_nHScrollRange = 0;
  }

  SCROLLINFO si;
  si.cbSize = sizeof(SCROLLINFO);
  si.fMask = SIF_PAGE | SIF_RANGE;
  si.nPage = m_nHScrollRange > 0 ? VisibleRect.Width() : 0;
  si.nMin = 0;
  si.nMax = m_nHScrollRange;
  SetScrollInfo(SB_HORZ, &si, TRUE);
  // Added after the horizontal bar has been set, so that only the vertical bar stays in view,
  // greyed, when there is nothing to scroll.
  if (m_bDisabledVScroll) si.fMask |= SIF_DISABLENOSCROLL;
  si.nPage = m_nVScrollRange > 0 ? VisibleRect.Height() : 0;
  si.nMin = 0;
  si.nMax = m_nVScrollRange;
  SetScrollInfo(SB_VERT, &si, TRUE);
}

// One scroll message: nBar picks rows (SB_VERT) or columns (SB_HORZ).
static void ScrollGrid(CGridCtrl* pGrid, int nBar, UINT nSBCode, int nRange, int nFixedSize) {
  BOOL bVert = nBar == SB_VERT;
  int scrollPos = pGrid->GetScrollPos32(nBar);
  CCellID idTopLeft = pGrid->GetTopleftNonFixedCell();
  CRect rect;
  pGrid->GetClientRect(rect);
  CRect body = rect;
  // Headings across the scroll direction stay still, while those along it move with the cells and
  // remain in the area to repaint.
  if (bVert) body.top = nFixedSize;
  else body.left = nFixedSize;
  int nFirst = bVert ? pGrid->GetFixedRowCount() : pGrid->GetFixedColumnCount();
  int nCount = bVert ? pGrid->GetRowCount() : pGrid->GetColumnCount();
  int nTopLeft = bVert ? idTopLeft.row : idTopLeft.col;
  auto size = [&](int i) { return bVert ? pGrid->GetRowHeight(i, 1) : pGrid->GetColumnWidth(i, 1); };
  int nPage = bVert ? rect.Height() - nFixedSize : rect.Width() - nFixedSize;

  // The vertical and horizontal codes share their values (SB_LINEDOWN is SB_LINERIGHT, SB_TOP is
  // SB_LEFT), so one switch serves both bars.
  switch (nSBCode) {
    case SB_LINEDOWN:
      if (scrollPos < nRange) {
        // Rows or columns of size 0 are stepped over, since a step of 0 would leave the grid where
        // it is.
        int i = nTopLeft;
        while (i < nCount - 1 && size(i) <= 0) i++;
        int step = i < nCount ? size(i) : 0;
        pGrid->SetScrollPos32(nBar, scrollPos + step);
        // The position is read back because Windows may have held it at the end of the range.
        if (pGrid->GetScrollPos32(nBar) != scrollPos) pGrid->InvalidateRect(body);
      }
      break;
    case SB_LINEUP:
      if (scrollPos > 0 && nTopLeft > nFirst) {
        int i = nTopLeft - 1;
        while (i > nFirst && size(i) <= 0) i--;
        pGrid->SetScrollPos32(nBar, std::max(0, scrollPos - size(i)));
        pGrid->InvalidateRect(body);
      }
      break;
    case SB_PAGEDOWN:
      if (scrollPos < nRange) {
        pGrid->SetScrollPos32(nBar, std::min(nRange, scrollPos + nPage));
        pGrid->InvalidateRect(body);
      }
      break;
    case SB_PAGEUP:
      if (scrollPos > 0) {
        pGrid->SetScrollPos32(nBar, std::max(0, scrollPos - nPage));
        pGrid->InvalidateRect(body);
      }
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The position comes from the scroll bar and not from the message, whose 16 bits would wrap
      // in a tall grid.
      pGrid->SetScrollPos32(nBar, pGrid->GetScrollPos32(nBar, TRUE));
      CCellID idNewTopLeft = pGrid->GetTopleftNonFixedCell(TRUE);
      if (idNewTopLeft != idTopLeft) pGrid->InvalidateRect(body);
      break;
    }
    case SB_TOP:
      if (scrollPos > 0) {
        pGrid->SetScrollPos32(nBar, 0);
        pGrid->Invalidate();
      }
      break;
    case SB_BOTTOM:
      if (scrollPos < nRange) {
        pGrid->SetScrollPos32(nBar, nRange);
        pGrid->Invalidate();
      }
      break;
    default:
      break;
  }
}

void CGridCtrl::OnVScroll(UINT nSBCode, UINT, CScrollBar*) {
  // An edit is ended before the position changes, because the in-place editor sits over its cell
  // at the old place.
  EndEditing();
  GridHideTitleTip(this);
  Refresh();
  Invalidate();
  ScrollGrid(this, SB_VERT, nSBCode, m_nVScrollRange, GetFixedRowHeight());
  Invalidate();
}

void CGridCtrl::OnHScroll(UINT nSBCode, UINT, CScrollBar*) {
  EndEditing();
  GridHideTitleTip(this);
  Refresh();
  Invalidate();
  ScrollGrid(this, SB_HORZ, nSBCode, m_nHScrollRange, GetFixedColumnWidth());
  Invalidate();
}

// Scrolls in two stages: line steps until the cell is within the visible range, then more steps
// while it is cut off at the right or bottom. The steps are sent as scroll messages and so run
// through OnHScroll and OnVScroll. Nothing happens while redrawing is off.
void CGridCtrl::EnsureVisible(int nRow, int nCol) {
  if (!m_bRedraw) return;
  CWnd* pFocusWnd = GetFocus();
  HWND hFocus = pFocusWnd ? pFocusWnd->GetSafeHwnd() : NULL;
  CCellRange VisibleCells = GetVisibleNonFixedCellRange();

  // At most one of left and right, and one of up and down, is positive. With columns 2 to 6
  // visible and column 9 wanted, right is 3 and three steps follow.
  int right = nCol - VisibleCells.GetMaxCol();
  int left = VisibleCells.GetMinCol() - nCol;
  int down = nRow - VisibleCells.GetMaxRow();
  int up = VisibleCells.GetMinRow() - nRow;

  int iColumnStart = VisibleCells.GetMaxCol() + 1;
  while (right > 0) {
    // A hidden column gets no message, because one line step already passes over columns of width
    // 0.
    if (GetColumnWidth(iColumnStart, 1) > 0) SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    right--;
    iColumnStart++;
  }
  iColumnStart = VisibleCells.GetMinCol() - 1;
  while (left > 0) {
    if (GetColumnWidth(iColumnStart, 1) > 0) SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
    left--;
    iColumnStart--;
  }
  int iRowStart = VisibleCells.GetMaxRow() + 1;
  while (down > 0) {
    if (GetRowHeight(iRowStart, 1) > 0) SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    down--;
    iRowStart++;
  }
  iRowStart = VisibleCells.GetMinRow() - 1;
  while (up > 0) {
    if (GetRowHeight(iRowStart, 1) > 0) SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    up--;
    iRowStart--;
  }

  CRect rectCell;
  if (GetCellRect(nRow, nCol, rectCell)) {
    CRect rectWindow;
    GetClientRect(rectWindow);
    BOOL bOk = TRUE;
    // The visible range counts a cut-off cell as visible, so its edges are checked here. The loop
    // also stops once the cell starts at the headings: one wider than the window then shows its
    // beginning.
    while (bOk && rectCell.right > rectWindow.right && rectCell.left > GetFixedColumnWidth()) {
      SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
      bOk = GetCellRect(nRow, nCol, rectCell);
    }
    while (bOk && rectCell.bottom > rectWindow.bottom && rectCell.top > GetFixedRowHeight()) {
      SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
      bOk = GetCellRect(nRow, nCol, rectCell);
    }
  }
  // Scrolling ends an edit and may move the focus. The window that had it on entry gets it back if
  // it still exists.
  if (hFocus && ::IsWindow(hFocus)) ::SetFocus(hFocus);
}

void CGridCtrl::OnSize(UINT nType, int cx, int cy) {
  // Showing or hiding a bar in ResetScrollBars changes the client area and sends WM_SIZE again.
  // The flag makes that inner message return at once instead of starting another round.
  if (g_bInOnSize) return;
  if (::IsWindow(m_hWnd)) {
    GridRegisterDropTarget(this);
    g_bInOnSize = TRUE;
    EndEditing();
    CWnd::OnSize(nType, cx, cy);
    ResetScrollBars();
    g_bInOnSize = FALSE;
  }
}
