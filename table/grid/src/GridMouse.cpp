// The mouse: hit areas, the mouse modes, presses, moves, releases, double
// clicks, the right button, the wheel and the cursor; and the resizing of
// rows and columns by their dividers.
#include <algorithm>

#include "GridCtrl.h"
#include "GridInternal.h"
#include "TitleTip.h"

namespace {

// Hovering sets an over-divide mode, a press turns it into sizing or picks a selecting or
// preparing mode, and OnLButtonUp returns to kMouseNothing. GridKeys.cpp repeats some of these
// numbers, so they must agree.
enum {
  kMouseNothing = 0,
  kMouseSelectAll = 1,
  kMouseSelectCols = 2,
  kMouseSelectRows = 3,
  kMouseSelectCells = 4,
  kMouseOverRowDivide = 6,
  kMouseSizingRow = 7,
  kMouseOverColDivide = 8,
  kMouseSizingCol = 9,
  kMousePrepareEdit = 10,
  kMousePrepareDrag = 11,
  kMouseDragging = 12,
};

const UINT_PTR kAutoScrollTimer = 513;

void ShowStockCursor(LPCTSTR id) { ::SetCursor(::LoadCursor(NULL, id)); }
// The grid's own cursors are resources of the module GorselInstance gives; the NULL above asks the
// system for its stock ones.
void ShowGridCursor(UINT id) { ::SetCursor(::LoadCursor(GorselInstance(), MAKEINTRESOURCE(id))); }

}  // namespace

// --- hit areas --------------------------------------------------------------------------------
// The origin and size of the cell's merged block.
BOOL CGridCtrl::GetBlockRect(const CCellID& cell, CRect& rect) {
  CPoint origin;
  // On FALSE rect is left as it was, so callers must not use it.
  if (!IsValid(cell) || !GetCellOrigin(cell, &origin)) return FALSE;
  rect = CRect(origin.x, origin.y, origin.x + GetMergeCellWidth(cell), origin.y + GetMergeCellHeight(cell));
  return TRUE;
}

// Both sides of a divider count. With a margin of 3, a column from x 100 to 180 answers at 100 to
// 102, for the divider it shares with its left neighbour, and at 178 and 179. The left edge of
// column 0 has no neighbour and does not count.
BOOL CGridCtrl::MouseOverColumnResizeArea(CPoint& point) {
  if (point.y >= GetFixedRowHeight()) return FALSE;
  CCellID cell = GetCellFromPt(point);
  CRect rect;
  if (!GetBlockRect(cell, rect)) return FALSE;
  const int grip = m_nResizeMargin;
  return (point.x - rect.left < grip && cell.col != 0) || rect.right - point.x < grip;
}

BOOL CGridCtrl::MouseOverRowResizeArea(CPoint& point) {
  if (point.x >= GetFixedColumnWidth()) return FALSE;
  CCellID cell = GetCellFromPt(point);
  CRect rect;
  if (!GetBlockRect(cell, rect)) return FALSE;
  const int grip = m_nResizeMargin;
  return (point.y - rect.top < grip && cell.row != 0) || rect.bottom - point.y < grip;
}

// The bottom-right corner of a selected cell, slightly larger than the border band of
// MouseOverDragArea.
int CGridCtrl::MouseOverCopyArea(CPoint& point) {
  CCellID cell = GetCellFromPt(point);
  if (!IsValid(cell) || !IsCellSelected(cell.row, cell.col)) return 0;
  CRect rect;
  if (!GetBlockRect(cell, rect)) return 0;
  const int reach = m_nResizeMargin + 3;
  return rect.bottom - point.y < reach && rect.right - point.x < reach ? 1 : 0;
}

// With m_bDragAtBorder a band along the edges of a selected cell counts, otherwise the whole cell.
// The corner of MouseOverCopyArea lies inside this area too, so callers have to test that one
// first.
int CGridCtrl::MouseOverDragArea(CPoint& point) {
  if (point.x < GetFixedColumnWidth() || point.y < GetFixedRowHeight()) return 0;
  CCellID cell = GetCellFromPt(point);
  if (!IsValid(cell) || !IsCellSelected(cell.row, cell.col)) return 0;
  if (!m_bDragAtBorder) return 1;
  CRect rect;
  if (!GetBlockRect(cell, rect)) return 0;
  const int reach = m_nResizeMargin + 2;
  return (cell.row != 0 && point.y - rect.top < reach) || rect.bottom - point.y < reach ||
                 (cell.col != 0 && point.x - rect.left < reach) || rect.right - point.x < reach
             ? 1
             : 0;
}

// Turns a grid position into one relative to the cell, as the cells' click methods get it; a cell
// without an origin gives (0, 0).
CPoint CGridCtrl::GetPointClicked(int nRow, int nCol, const CPoint& point) {
  CPoint origin;
  if (!GetCellOrigin(nRow, nCol, &origin)) return CPoint(0, 0);
  return CPoint(point.x - origin.x, point.y - origin.y);
}

// The blank part of a cell does not count, so that a press beside the text selects instead of
// preparing an edit.
BOOL CGridCtrl::PointOnCellText(const CCellID& cell, CPoint point) {
  CGridCellBase* pCell = GetCell(cell);
  CRect rect, text;
  if (!pCell || !GetCellRect(cell, rect) || !GetTextRect(cell, text)) return FALSE;
  return text.PtInRect(point);
}

// --- heading clicks ---------------------------------------------------------------------------
void CGridCtrl::OnFixedRowClick(CCellID& cell) {
  if (!IsValid(cell)) return;
  if (GetHeaderSort()) {
    // A refused sort leaves the selection alone as well.
    if (!GridSortOnHeading(this, cell.col)) return;
    Invalidate();
  }
  if (GetFixedColumnSelection()) {
    // A press above the fixed columns is on the corner and selects everything. The mode stays set
    // after OnSelecting, so that OnMouseMove can stretch a column selection while the button is
    // held.
    m_nMouseMode = cell.col < m_nFixedCols ? kMouseSelectAll : kMouseSelectCols;
    OnSelecting(cell);
  }
}

void CGridCtrl::OnFixedColumnClick(CCellID& cell) {
  if (!IsValid(cell) || !GetFixedRowSelection()) return;
  m_nMouseMode = cell.row < m_nFixedRows ? kMouseSelectAll : kMouseSelectRows;
  OnSelecting(cell);
}

// --- moving -----------------------------------------------------------------------------------
void CGridCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  CRect rect;
  GetClientRect(rect);
  // Outside the client area OnTimer carries a cell selection on; a drag still follows the mouse
  // there.
  if (m_nMouseMode != kMouseDragging && !rect.PtInRect(point)) return;

  // With no press under way this decides what the next one will mean: the mode and m_nDragArea set
  // here are read by OnLButtonDown.
  if (!m_bLeftDown || m_nMouseMode == kMouseNothing) {
    if (m_bColumnResize && MouseOverColumnResizeArea(point)) {
      if (m_nMouseMode != kMouseOverColDivide) {
        ShowStockCursor(IDC_SIZEWE);
        m_nMouseMode = kMouseOverColDivide;
      }
    } else if (m_bRowResize && MouseOverRowResizeArea(point)) {
      if (m_nMouseMode != kMouseOverRowDivide) {
        ShowStockCursor(IDC_SIZENS);
        m_nMouseMode = kMouseOverRowDivide;
      }
    } else if (m_nMouseMode != kMouseNothing) {
      ShowGridCursor(IDC_GRID_CROSS);
      m_nMouseMode = kMouseNothing;
    }
    // m_nDragArea is 1 over the corner when dragging by the border, 0 over the rest of the drag
    // area and -1 elsewhere. The corner is tested first because it overlaps the drag area.
    if (m_bDragAndDrop) {
      if (MouseOverCopyArea(point)) {
        if (m_nDragArea != 1) {
          if (m_bDragAtBorder) ShowGridCursor(IDC_GRID_THIN_CROSS);
          else ShowStockCursor(IDC_SIZEALL);
          m_nDragArea = m_bDragAtBorder ? 1 : 0;
        }
      } else if (MouseOverDragArea(point)) {
        if (m_nDragArea != 0) {
          if (m_bDragAtBorder) ShowStockCursor(IDC_SIZEALL);
          m_nDragArea = 0;
        }
      } else {
        m_nDragArea = -1;
      }
    }
    if (m_nMouseMode == kMouseNothing) {
      CCellID cell = GetCellFromPt(point);
      CGridCellBase* pCell = IsValid(cell) ? GetCell(cell) : NULL;
      if (pCell && (!m_bVirtualMode || m_bTitleTips)) pCell->OnMouseOver();
      if (m_bTitleTips && pCell) ShowHoverTip(cell, pCell);
    }
    m_ptLastMouse = point;
    return;
  }

  // The press was on no cell, so there is nothing to select, size or drag.
  if (!IsValid(m_idClickDown)) {
    m_ptLastMouse = point;
    return;
  }
  switch (m_nMouseMode) {
    case kMouseSelectCols:
    case kMouseSelectRows:
    case kMouseSelectCells: {
      CCellID cell = GetCellFromPt(point);
      if (!IsValid(cell)) return;
      // The focus follows the mouse, so it tells whether the mouse has entered another cell; moves
      // within one cell cost nothing.
      if (cell != m_idFocusCell) {
        OnSelecting(cell);
        // A cell selection may pass over a heading, but the focus stays among the data cells. Row
        // and column selections do put it on the heading.
        if (!IsCellFixed(cell.row, cell.col) || m_nMouseMode != kMouseSelectCells) SetFocusCell(cell);
      }
      break;
    }
    case kMouseSizingCol:
    case kMouseSizingRow: {
      CDC* pDC = GetDC();
      if (!pDC) break;
      CRect client;
      GetClientRect(client);
      if (m_nMouseMode == kMouseSizingCol) {
        // Inverting twice restores the pixels: the first call wipes the line at the old position,
        // the second draws it at the new one. This holds as long as m_ptLastMouse is where the
        // line was last drawn.
        pDC->InvertRect(CRect(m_ptLastMouse.x, client.top, m_ptLastMouse.x + 2, client.bottom));
        pDC->InvertRect(CRect(point.x, client.top, point.x + 2, client.bottom));
      } else {
        pDC->InvertRect(CRect(client.left, m_ptLastMouse.y, client.right, m_ptLastMouse.y + 2));
        pDC->InvertRect(CRect(client.left, point.y, client.right, point.y + 2));
      }
      ReleaseDC(pDC);
      // No repaint while the line shows: it would leave the line half erased.
      m_ptLastMouse = point;
      return;
    }
    // A move before the release turns even a prepared edit into a drag, so the editor opens on a
    // press and release without movement.
    case kMousePrepareEdit:
    case kMousePrepareDrag:
      m_nMouseMode = kMousePrepareDrag;
      OnBeginDrag();
      break;
    default: break;
  }
  m_ptLastMouse = point;
  Refresh();
}

// --- pressing ---------------------------------------------------------------------------------
void CGridCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  GridHideTitleTip(this);
  Refresh();
  Invalidate();
  SetFocus();

  // The press is noted before the cell is checked, because OnMouseMove and OnLButtonUp test
  // m_idClickDown to learn that it hit none.
  m_bLeftDown = TRUE;
  m_ptClickDown = point;
  m_idClickDown = GetCellFromPt(point);
  if (!IsValid(m_idClickDown)) return;

  const BOOL bCtrl = (nFlags & MK_CONTROL) != 0, bShift = (nFlags & MK_SHIFT) != 0;
  // Shift keeps the earlier start cell so that the selection stretches from it; if there is none
  // yet, the focus cell serves.
  if (!bShift) m_idSelectStart = m_idClickDown;
  else if (!IsValid(m_idSelectStart)) m_idSelectStart = m_idFocusCell;

  // An open edit is closed before the press can move the focus cell.
  EndEditing();
  CGridCellBase* pCell = GetCell(m_idClickDown);
  if (pCell) pCell->OnClickDown(GetPointClicked(m_idClickDown.row, m_idClickDown.col, point));

  const BOOL bOnText = PointOnCellText(m_idClickDown, point);
  // A press on the text of the cell that already has the focus waits for the release to open the
  // editor. It returns before the capture and the timer, since no selection begins.
  if (m_idClickDown == m_idFocusCell && !bCtrl && bOnText && IsCellEditable(m_idClickDown.row, m_idClickDown.col) &&
      m_nDragArea == -1) {
    m_nMouseMode = kMousePrepareEdit;
    return;
  }

  if (IsCellSelected(m_idClickDown.row, m_idClickDown.col)) {
    // Ctrl on a selected cell acts on that cell alone and returns without capture, so no drag or
    // stretched selection follows.
    if (bCtrl) {
      SetFocusCell(m_idClickDown);
      if (GetListMode()) SelectRows(m_idClickDown, TRUE, FALSE);
      else SelectCells(m_idClickDown, TRUE, FALSE);
      return;
    }
    // The selection is left as it is for now, because the press may be the start of dragging it.
    // If no move follows, OnLButtonUp treats it as a click and resets it then.
    if (m_bDragAndDrop) {
      // Cleared first, so that the area comes from where the button went down and not from the
      // last hover.
      m_nDragArea = -1;
      if (MouseOverCopyArea(point)) {
        m_nMouseMode = kMousePrepareDrag;
        m_idCopyDragStart = m_idClickDown;
        m_nDragArea = m_bDragAtBorder ? 1 : 0;
      } else if (MouseOverDragArea(point)) {
        m_nMouseMode = kMousePrepareDrag;
        m_nDragArea = 0;
      }
    }
  } else if (m_nMouseMode != kMouseOverColDivide && m_nMouseMode != kMouseOverRowDivide) {
    if (!IsCellFixed(m_idClickDown.row, m_idClickDown.col)) SetFocusCell(m_idClickDown);
  }

  // Keeps moves and the release coming to the grid when the mouse leaves it; OnTimer's scrolling
  // past the edge depends on that.
  SetCapture();

  // The press can arrive without a move before it, so the dividers are looked for again here.
  if (m_nMouseMode == kMouseNothing) {
    if (m_bColumnResize && MouseOverColumnResizeArea(point)) {
      ShowStockCursor(IDC_SIZEWE);
      m_nMouseMode = kMouseOverColDivide;
    } else if (m_bRowResize && MouseOverRowResizeArea(point)) {
      ShowStockCursor(IDC_SIZENS);
      m_nMouseMode = kMouseOverRowDivide;
    }
  }

  if (m_nMouseMode == kMouseOverColDivide) {
    StartColumnResize(point);
  } else if (m_nMouseMode == kMouseOverRowDivide) {
    StartRowResize(point);
  } else if (m_nMouseMode != kMousePrepareDrag) {
    SendMessageToParent(m_idClickDown.row, m_idClickDown.col, GVN_SELCHANGING);
    m_mapPrevSelected.clear();
    // The cells selected so far are kept for Ctrl, and for Shift on a check cell; otherwise the
    // new selection starts from an empty map.
    if (bCtrl || (bShift && pCell && GridIsCheckCell(pCell))) m_mapPrevSelected = m_mapSelected;
    // Rows are tested before columns, so the corner counts as a column heading and goes to
    // OnFixedRowClick.
    if (m_idClickDown.row < m_nFixedRows) {
      OnFixedRowClick(m_idClickDown);
    } else if (m_idClickDown.col < m_nFixedCols) {
      OnFixedColumnClick(m_idClickDown);
    } else {
      m_nMouseMode = GetListMode() ? kMouseSelectRows : kMouseSelectCells;
      OnSelecting(m_idClickDown);
      // Headings start no timer, so the auto-scroll belongs to cell selections. OnLButtonUp and
      // OnCaptureChanged stop it.
      m_nScrollTimer = (int)SetTimer(kAutoScrollTimer, m_nScrollInterval, NULL);
    }
  }
  // The resize line has just been drawn at this point, and the first move wipes it from here.
  m_ptLastMouse = point;
  if (m_nMouseMode != kMouseSizingCol && m_nMouseMode != kMouseSizingRow) Refresh();
}

// --- releasing --------------------------------------------------------------------------------
void CGridCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  CWnd::OnLButtonUp(nFlags, point);
  // Kept for the default case below, which counts a click only if the press came to the grid as
  // well.
  const BOOL bWasDown = m_bLeftDown;
  m_bLeftDown = FALSE;
  ::ClipCursor(NULL);
  if (GetCapture() == this) {
    // This calls OnCaptureChanged at once, which may already have stopped the timer and cleared
    // its id, hence the test on the next line.
    ReleaseCapture();
    if (m_nScrollTimer) KillTimer(m_nScrollTimer);
    m_nScrollTimer = 0;
  }

  CPoint relFocus = GetPointClicked(m_idFocusCell.row, m_idFocusCell.col, point);
  CGridCellBase* pFocus = IsValid(m_idFocusCell) ? GetCell(m_idFocusCell) : NULL;
  switch (m_nMouseMode) {
    case kMousePrepareEdit:
      OnEditCell(m_idFocusCell.row, m_idFocusCell.col, relFocus, 1);
      if (pFocus && pFocus->GetType() == GVK_IMAGE) SendMessageToParent(m_idFocusCell.row, m_idFocusCell.col, NM_CLICK);
      break;
    case kMousePrepareDrag:
      // The prepared drag did not begin, so the press was a click on the selection, which is reset
      // now.
      if (m_nDragArea == 0) {
        if (pFocus) pFocus->OnClick(relFocus);
        SendMessageToParent(m_idClickDown.row, m_idClickDown.col, NM_CLICK);
        SendMessageToParent(m_idClickDown.row, m_idClickDown.col, GVN_SELCHANGING);
        ResetSelectedRange();
        SendMessageToParent(m_idFocusCell.row, m_idFocusCell.col, GVN_SELCHANGED);
      } else if (pFocus && pFocus->GetType() == GVK_IMAGE) {
        SendMessageToParent(m_idFocusCell.row, m_idFocusCell.col, NM_CLICK);
      }
      break;
    case kMouseSizingCol:
    case kMouseSizingRow:
      // FinishResize reads the mode to tell a column from a row, so the mode is reset after the
      // switch.
      FinishResize(point);
      break;
    default: {
      CGridCellBase* pDown = IsValid(m_idClickDown) ? GetCell(m_idClickDown) : NULL;
      if (pDown && bWasDown) {
        // The owner hears of the click before the cell acts on it.
        SendMessageToParent(m_idFocusCell.row, m_idFocusCell.col, NM_CLICK);
        // The owner may have made the cell again (shown its row anew).
        pFocus = IsValid(m_idFocusCell) ? GetCell(m_idFocusCell) : NULL;
        if (pFocus) {
          const int kind = GridCellClickKind(pFocus);
          if (kind == 1) {
            // The control the press went down on comes up again (a check box
            // toggles, an arrow opens its list); the rest is the cell's own.
            if (m_idClickDown == m_idFocusCell) pFocus->OnClick(relFocus);
          } else if (kind == 2) {
            pFocus->OnClick(relFocus);
          } else {
            pFocus->OnClick(relFocus);
            // The first two kinds of cell send no selection notice from here.
            SendMessageToParent(m_idFocusCell.row, m_idFocusCell.col, GVN_SELCHANGED);
          }
        }
      } else {
        SendMessageToParent(m_idFocusCell.row, m_idFocusCell.col, GVN_SELCHANGED);
      }
      break;
    }
  }
  m_nMouseMode = kMouseNothing;
  ShowGridCursor(IDC_GRID_CROSS);
  if (IsValid(m_idClickDown)) {
    CWnd* pOwner = GetOwner();
    if (!pOwner) pOwner = GetParent();
    if (pOwner && ::IsWindow(pOwner->GetSafeHwnd()))
      pOwner->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), (LPARAM)m_hWnd);
    Refresh();
  }
}

// --- double clicks ------------------------------------------------------------------------------
void CGridCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CCellID cell = GetCellFromPt(point);
  if (!IsValid(cell)) return;
  // On a divider the double click fits the row or column to its content instead of editing.
  if (m_nMouseMode == kMouseOverColDivide || m_nMouseMode == kMouseOverRowDivide) {
    FitDividerAt(cell, point);
  } else if (m_nMouseMode == kMouseNothing) {
    CPoint rel = GetPointClicked(cell.row, cell.col, point);
    const BOOL bOnText = PointOnCellText(cell, point);
    const BOOL bFixed = IsCellFixed(cell.row, cell.col);
    if (!bFixed && IsValid(m_idClickDown) && bOnText) OnEditCell(cell.row, cell.col, rel, 1);
    else if (GetListMode() && !bFixed && bOnText) OnEditCell(cell.row, cell.col, rel, 1);
    CGridCellBase* pCell = GetCell(cell);
    if (pCell) pCell->OnDblClick(rel);
    // The double click ends with this one cell selected, whatever was selected before.
    SetSelectedRange(cell.row, cell.col, cell.row, cell.col, FALSE, TRUE);
    // The second press comes as this message and not through OnLButtonDown, so m_idClickDown still
    // holds the first one. The notice goes out if both hit the same cell.
    if (cell == m_idClickDown) SendMessageToParent(cell.row, cell.col, NM_DBLCLK);
  }
  CWnd::OnLButtonDblClk(nFlags, point);
}

// --- the right button ---------------------------------------------------------------------------
void CGridCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnRButtonDown(nFlags, point);
  m_bRightDown = TRUE;
  GridHideTitleTip(this);
  Refresh();
  Invalidate();
}

// A right click closes an open edit, moves the focus and tells the cell and then the parent.
// Outside the cells the parent gets row and column -1.
void CGridCtrl::OnRButtonUp(UINT nFlags, CPoint point) {
  CWnd::OnRButtonUp(nFlags, point);
  m_bRightDown = FALSE;
  CCellID cell = GetCellFromPt(point);
  EndEditing();
  if (!IsValid(cell)) {
    SendMessageToParent(-1, -1, NM_RCLICK);
    return;
  }
  // A heading cannot take the focus here: with one fixed row a click on (0,4) focuses (1,4), while
  // the notice still names (0,4).
  SetFocusCell(std::max(cell.row, m_nFixedRows), std::max(cell.col, m_nFixedCols));
  CGridCellBase* pCell = GetCell(cell);
  if (pCell) pCell->OnRClick(GetPointClicked(cell.row, cell.col, point));
  SendMessageToParent(cell.row, cell.col, NM_RCLICK);
}

// --- wheel and cursor -----------------------------------------------------------------------------
BOOL CGridCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  // -1 is the Windows setting for one page per wheel notch, and a notch is 120.
  if (m_nWheelLines == -1) {
    int n = zDelta / 120;
    for (int i = 0; i < std::abs(n); i++) PostMessage(WM_VSCROLL, n > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
  } else {
    // Multiplied before dividing, so that part of a notch still counts: 40 with 3 lines gives 1,
    // where 40 / 120 would give 0. A zDelta of -240 gives six lines down.
    int n = zDelta * m_nWheelLines / 120;
    for (int i = 0; i < std::abs(n); i++) PostMessage(WM_VSCROLL, n > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  }
  return CWnd::OnMouseWheel(nFlags, zDelta, pt);
}

BOOL CGridCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest != HTCLIENT) return CWnd::OnSetCursor(pWnd, nHitTest, message);
  switch (m_nMouseMode) {
    case kMouseOverColDivide: ShowStockCursor(IDC_SIZEWE); break;
    case kMouseOverRowDivide: ShowStockCursor(IDC_SIZENS); break;
    case kMouseDragging: break;
    default: {
      // Over a drag area OnMouseMove has chosen the cursor, and the cell must not replace it.
      if (m_bVirtualMode || m_nDragArea != -1) break;
      CPoint pt(GetMessagePos());
      ScreenToClient(&pt);
      CCellID cell = GetCellFromPt(pt);
      CGridCellBase* pCell = IsValid(cell) ? GetCell(cell) : NULL;
      if (pCell) pCell->OnSetCursor();
      break;
    }
  }
  // TRUE keeps the default handling from putting the window class's cursor back.
  return TRUE;
}

// --- resizing rows and columns ------------------------------------------------------------------
void CGridCtrl::StartColumnResize(CPoint point) {
  // Settles which column the divider belongs to, leaves it in m_idClickDown.col for FinishResize,
  // draws the line and confines the cursor.
  const int grip = m_nResizeMargin;
  m_nMouseMode = kMouseSizingCol;
  CRect visible;
  GetVisibleNonFixedCellRange(visible);
  // A last column narrower than the margin can hardly be hit, so a press near the right end of the
  // visible cells is taken as meant for it.
  if (m_nCols > 0 && GetColumnWidth(m_nCols - 1, 1) < grip && std::abs(point.x - visible.right) < grip)
    m_idClickDown.col = m_nCols - 1;
  CPoint start;
  if (!GetCellOrigin(0, m_idClickDown.col, &start)) return;
  if (!m_bHiddenColUnhide) {
    const BOOL bRight = point.x - start.x >= grip;
    // Unless hidden columns may be pulled open, the divider goes to the nearest shown column on
    // the left. With columns 2 and 3 hidden, a press at the left edge of column 4 steps down to 2
    // here, and the step below for a left edge makes it 1. If pulling open is allowed, that step
    // alone gives 3.
    if (!(bRight && m_idClickDown.col == m_nCols - 1)) {
      int col = bRight ? m_idClickDown.col : m_idClickDown.col - 1;
      while (col >= 0 && GetColumnWidth(col, 1) == 0) {
        m_idClickDown.col--;
        col--;
      }
      if (col < 0) return;
    }
  }
  CRect client;
  GetClientRect(client);
  UpdateWindow();  // the line goes over what is painted now
  CDC* pDC = GetDC();
  if (pDC) {
    pDC->InvertRect(CRect(point.x, client.top, point.x + 2, client.bottom));
    ReleaseDC(pDC);
  }
  // A press just right of a divider hits the next column, but the divider sizes the one before, so
  // start is taken again. A very narrow last column is excepted, as it was picked on purpose
  // above.
  if (point.x - start.x < grip &&
      (m_idClickDown.col != m_nCols - 1 || GetColumnWidth(m_nCols - 1, 1) >= grip)) {
    m_idClickDown.col--;
    if (!GetCellOrigin(0, m_idClickDown.col, &start)) return;
  }
  // The cursor cannot go left of the column's own start, so the width cannot turn negative while
  // dragging. ClipCursor wants screen coordinates, and OnLButtonUp lifts the limit.
  CRect confine(start.x + 1, client.top, start.x + 1 + client.Width() - GetFixedColumnWidth(), client.bottom);
  ClientToScreen(confine);
  ::ClipCursor(confine);
}

// The same steps as StartColumnResize, turned to rows: a press at the top edge of a row sizes the
// row above it, and zero-height rows are passed over unless m_bHiddenRowUnhide is set.
void CGridCtrl::StartRowResize(CPoint point) {
  const int grip = m_nResizeMargin;
  m_nMouseMode = kMouseSizingRow;
  CRect visible;
  GetVisibleNonFixedCellRange(visible);
  if (m_nRows > 0 && GetRowHeight(m_nRows - 1, 1) < grip && std::abs(point.y - visible.bottom) < grip)
    m_idClickDown.row = m_nRows - 1;
  CPoint start;
  if (!GetCellOrigin(m_idClickDown, &start)) return;
  if (!m_bHiddenRowUnhide) {
    const BOOL bBottom = point.y - start.y >= grip;
    if (!(bBottom && m_idClickDown.row == m_nRows - 1)) {
      int row = bBottom ? m_idClickDown.row : m_idClickDown.row - 1;
      while (row >= 0 && GetRowHeight(row, 1) == 0) {
        m_idClickDown.row--;
        row--;
      }
      if (row < 0) return;
    }
  }
  CRect client;
  GetClientRect(client);
  UpdateWindow();
  CDC* pDC = GetDC();
  if (pDC) {
    pDC->InvertRect(CRect(client.left, point.y, client.right, point.y + 2));
    ReleaseDC(pDC);
  }
  if (point.y - start.y < grip &&
      (m_idClickDown.row != m_nRows - 1 || GetRowHeight(m_nRows - 1, 1) >= grip)) {
    m_idClickDown.row--;
    if (!GetCellOrigin(m_idClickDown.row, 0, &start)) return;
  }
  CRect confine(client.left, start.y + 1, client.right, start.y + 1 + client.Height() - GetFixedRowHeight());
  ClientToScreen(confine);
  ::ClipCursor(confine);
}

void CGridCtrl::FinishResize(CPoint point) {
  CRect client;
  GetClientRect(client);
  const BOOL bCol = m_nMouseMode == kMouseSizingCol;
  CDC* pDC = GetDC();
  // Inverting once more wipes the line. It comes before the early returns, which would otherwise
  // leave it on the screen.
  if (pDC) {
    if (bCol) pDC->InvertRect(CRect(m_ptLastMouse.x, client.top, m_ptLastMouse.x + 2, client.bottom));
    else pDC->InvertRect(CRect(client.left, m_ptLastMouse.y, client.right, m_ptLastMouse.y + 2));
    ReleaseDC(pDC);
  }
  // A press and release at one point is no resize, so a plain click on a divider keeps the size.
  if (point == m_ptClickDown || point == CPoint(0, 0)) return;
  CCellID cell = GetMergeCellID(m_idClickDown);
  CPoint start;
  if (!GetCellOrigin(cell, &start)) return;
  if (bCol) {
    // Hiding by dragging needs m_bColumnHide; without it the column keeps at least one pixel.
    int width = std::max(point.x - start.x, m_bColumnHide ? 0 : 1);
    // The drag sizes the whole merged block, and the master's column takes the difference. With
    // columns of 60 and 40 starting at x 100, a release at 250 asks for 150, the other column
    // keeps 40 and this one gets 110.
    SetColumnWidth(cell.col, width - (GetMergeCellWidth(cell) - GetColumnWidth(cell.col, 1)));
  } else {
    int height = std::max(point.y - start.y, m_bRowHide ? 0 : 1);
    SetRowHeight(cell.row, height - (GetMergeCellHeight(cell) - GetRowHeight(cell.row, 1)));
  }
  ResetScrollBars();
  Invalidate();
}

// Finds the column or row that ends at the divider: near the left or top edge it is the one
// before, and those of zero size are skipped. With column 3 hidden, a double click at the left
// edge of column 4 fits column 2.
void CGridCtrl::FitDividerAt(CCellID cell, CPoint point) {
  const int grip = m_nResizeMargin;
  if (m_nMouseMode == kMouseOverColDivide) {
    CPoint start;
    if (!GetCellOrigin(0, cell.col, &start)) return;
    int col = cell.col;
    if (point.x - start.x < grip) col--;
    while (col >= 0 && GetColumnWidth(col, 1) == 0) col--;
    if (col < 0) return;
    AutoSizeColumn(col, GetAutoSizeStyle(), TRUE);
  } else {
    CPoint start;
    if (!GetCellOrigin(cell, &start)) return;
    int row = cell.row;
    if (point.y - start.y < grip) row--;
    while (row >= 0 && GetRowHeight(row, 1) == 0) row--;
    if (row < 0) return;
    AutoSizeRow(row, TRUE);
  }
  Invalidate();
}
