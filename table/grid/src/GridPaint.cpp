// Painting: the paint cycle through an off-screen surface, the background
// regions, grid lines, cells with their merged blocks, the selection and drag
// frames, single-cell redraws, invalidation and system colour changes.
#include "GridCtrl.h"
#include "MemDC.h"

namespace {

// Draws one cell by the merge rules: a block is drawn whole from its master.
void DrawByMergeRules(CGridCtrl* pGrid, CDC* pDC, int row, int col, const CRect& rect, BOOL bErase) {
  // GetCell may return null for a position with no cell object, and such a position keeps the
  // background already painted under it.
  CGridCellBase* pCell = pGrid->GetCell(row, col);
  if (!pCell) return;
  // A master draws its block with TRUE whatever bErase says. OnDraw has by then ruled grid lines
  // straight across the block, and the body pass hands in FALSE, so the block has to cover those
  // lines itself.
  if (pCell->IsMerged()) {
    CRect rcBlock;
    if (pGrid->GetCellRangeRect(pCell->GetMergeRange(), rcBlock)) {
      rcBlock.right--;
      rcBlock.bottom--;
      pCell->SetCoords(row, col);
      pCell->Draw(pDC, row, col, rcBlock, TRUE);
    }
  } else if (pCell->IsMergeWithOthers()) {
    // A covered cell draws the master's whole block instead of itself. The block therefore appears
    // even when its master is scrolled out or outside the clip, at the price of drawing it again
    // for each covered cell that is visited.
    CCellID master = pCell->GetMergeCellID();
    CGridCellBase* pMaster = pGrid->GetCell(master.row, master.col);
    CRect rcBlock;
    if (pMaster && pGrid->GetCellRangeRect(pMaster->GetMergeRange(), rcBlock)) {
      rcBlock.right--;
      rcBlock.bottom--;
      pMaster->SetCoords(master.row, master.col);
      pMaster->Draw(pDC, master.row, master.col, rcBlock, TRUE);
    }
  } else {
    pCell->SetCoords(row, col);
    pCell->Draw(pDC, row, col, rect, bErase);
  }
}

// Accepts a single cell, where min equals max, and rejects a range of -1s as well as one whose min
// has passed its max.
BOOL ValidRange(const CCellRange& r) {
  return r.minRow >= 0 && r.minCol >= 0 && r.maxRow >= 0 && r.maxCol >= 0 && r.maxRow >= r.minRow &&
         r.maxCol >= r.minCol;
}

}  // namespace

// Destruction runs in reverse order, so memDC goes before dc and still has a live paint DC to work
// with. Keep the two declarations in this order.
void CGridCtrl::OnPaint() {
  CPaintDC dc(this);
  m_bDoubleBuffering = TRUE;
  CMemDC memDC(&dc);
  OnDraw(&memDC);
}

// TRUE tells Windows the background is done. OnDraw fills it through EraseBkgnd on the off-screen
// surface, so erasing here would only add flicker.
BOOL CGridCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

// Fills just the part of each region that touches the clip box. Because the body cells are later
// drawn with bErase FALSE, they depend on these fills for their background.
void CGridCtrl::EraseBkgnd(CDC* pDC) {
  CBrush cornerBrush(m_fixedCornerDefaultCell.GetBackClr());
  CBrush rowBrush(m_fixedRowDefaultCell.GetBackClr());
  CBrush colBrush(m_fixedColumnDefaultCell.GetBackClr());
  CBrush bodyBrush(m_defaultCell.GetBackClr());
  CBrush bkBrush(m_crGridBk);

  CRect clip;
  if (pDC->GetClipBox(clip) == ERROR || clip.IsRectEmpty()) return;
  CRect rect;
  GetVisibleNonFixedCellRange(rect);
  CRect client;
  GetClientRect(client);
  if (rect.right > client.right) rect.right = client.right;
  if (rect.bottom > client.bottom) rect.bottom = client.bottom;
  const int W = GetFixedColumnWidth(), H = GetFixedRowHeight();

  if (clip.left < W && clip.top < H) pDC->FillRect(CRect(clip.left, clip.top, W, H), &cornerBrush);
  if (clip.left < W && clip.top < rect.bottom) pDC->FillRect(CRect(clip.left, clip.top, W, rect.bottom), &colBrush);
  if (clip.top < H && clip.right > W && clip.left < rect.right)
    pDC->FillRect(CRect(W - 1, clip.top, rect.right, H), &rowBrush);
  CRect body;
  // The max with W and H keeps the body colour off the fixed bands: with W = 40 and a body
  // starting at x = 10, the fill starts at 40.
  if (body.IntersectRect(rect, clip))
    pDC->FillRect(CRect(std::max<int>(body.left, W), std::max<int>(body.top, H), body.right, body.bottom), &bodyBrush);
  // The strip right of the last column takes the full clip height, and the one below the last row
  // stops at rect.right, so the two never overlap.
  if (rect.right < clip.right) pDC->FillRect(CRect(rect.right, clip.top, clip.right, clip.bottom), &bkBrush);
  if (rect.bottom < clip.bottom && clip.left < rect.right)
    pDC->FillRect(CRect(clip.left, rect.bottom, rect.right, clip.bottom), &bkBrush);
}

// Paints from back to front: background, grid lines, body cells, frame, then the fixed cells. The
// fixed cells come last so that they cover any frame or merged block that reaches into the
// headers. While m_bRedraw is off nothing is drawn.
void CGridCtrl::OnDraw(CDC* pDC) {
  if (!m_bRedraw) return;
  CRect clip;
  if (pDC->GetClipBox(clip) == ERROR || clip.IsRectEmpty()) return;
  EraseBkgnd(pDC);

  const int H = GetFixedRowHeight(), W = GetFixedColumnWidth();
  CCellID idTopLeft = GetTopleftNonFixedCell();
  CRect rect;
  CCellRange visible = GetVisibleNonFixedCellRange(rect);
  CRect client;
  GetClientRect(client);
  if (rect.right > client.right) rect.right = client.right;
  if (rect.bottom > client.bottom) rect.bottom = client.bottom;
  // In virtual mode the parent hears the visible range before the cells are fetched for drawing.
  // The hint of four -1s at the end closes the cycle.
  if (m_bVirtualMode) SendCacheHintToParent(visible);

  CPen pen(PS_SOLID, 0, m_crGridLine);
  CPen* pOldPen = pDC->SelectObject(&pen);
  // Each line lies on the last pixel of its column. With W = 40 and widths 60, 0 and 50, lines
  // fall at x = 99 and x = 149, and the hidden column is skipped. The horizontal lines work the
  // same way.
  if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
    int x = W;
    for (int col = idTopLeft.col; col <= visible.maxCol; col++) {
      int w = GetColumnWidth(col, 1);
      if (w <= 0) continue;
      x += w;
      pDC->MoveTo(x - 1, H);
      pDC->LineTo(x - 1, rect.bottom);
    }
  }
  if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
    int y = H;
    for (int row = idTopLeft.row; row <= visible.maxRow; row++) {
      int h = GetRowHeight(row, 1);
      if (h <= 0) continue;
      y += h;
      pDC->MoveTo(W, y - 1);
      pDC->LineTo(rect.right, y - 1);
    }
  }
  pDC->SelectObject(pOldPen);
  // With the null pen selected, shapes drawn by the cells get no outline unless a cell selects a
  // pen of its own.
  pDC->SelectStockObject(NULL_PEN);

  // Walks rows [r0, r1] from top y0 and columns [c0, c1] from left x0.
  auto walk = [&](int r0, int r1, int y0, int c0, int c1, int x0, BOOL bErase, BOOL bClip) {
    CRect cell;
    // Starting one pixel before y0 lets the first row use the same step as the others. Bottom and
    // right are inclusive here: a row of height 25 at y0 = 20 spans 20 to 44, and the next starts
    // at 45.
    cell.bottom = y0 - 1;
    for (int row = r0; row <= r1; row++) {
      int h = GetRowHeight(row, 1);
      if (h <= 0) continue;
      cell.top = cell.bottom + 1;
      cell.bottom = cell.top + h - 1;
      if (bClip && cell.top > clip.bottom) break;
      // Rows above the clip are skipped only after the position has moved on, since later rows are
      // placed from it. The columns follow the same rule.
      if (bClip && cell.bottom < clip.top) continue;
      cell.right = x0 - 1;
      for (int col = c0; col <= c1; col++) {
        int w = GetColumnWidth(col, 1);
        if (w <= 0) continue;
        cell.left = cell.right + 1;
        cell.right = cell.left + w - 1;
        if (bClip && cell.left > clip.right) break;
        if (bClip && cell.right < clip.left) continue;
        DrawByMergeRules(this, pDC, row, col, cell, bErase);
      }
    }
  };
  // FALSE, because EraseBkgnd has already filled the body and the grid lines drawn since then must
  // survive.
  walk(idTopLeft.row, visible.maxRow, H, idTopLeft.col, visible.maxCol, W, FALSE, TRUE);

  if (!m_bDragOver) {
    CCellRange sel = GetSelectedCellRange();
    if (ValidRange(sel)) {
      // The range is only a bounding box and may contain unselected cells, as when two separate
      // cells are picked. One such cell suppresses the frame, though the label is still drawn.
      // Positions without a cell object don't count as gaps.
      BOOL bWhole = TRUE;
      for (int row = sel.minRow; row <= sel.maxRow && bWhole; row++)
        for (int col = sel.minCol; col <= sel.maxCol; col++) {
          CGridCellBase* pCell = GetCell(row, col);
          if (pCell && !pCell->IsSelected()) {
            bWhole = FALSE;
            break;
          }
        }
      CRect rcMin, rcMax;
      GetCellRect(sel.minRow, sel.minCol, rcMin);
      GetCellRect(sel.maxRow, sel.maxCol, rcMax);
      CRect frame(rcMin.left, rcMin.top, rcMax.right, rcMax.bottom);
      if (bWhole) OnDrawFocusRect(pDC, frame, 0);
      if (m_bTableTitle) {
        CString label = GetCellNo(CCellID(sel.minRow, sel.minCol));
        // A larger selection is labelled with its two corner names joined by a colon, the form
        // GetCellArrayID takes apart again.
        if (sel.minRow != sel.maxRow || sel.minCol != sel.maxCol)
          label.Format(L"%s:%s", (LPCTSTR)GetCellNo(CCellID(sel.minRow, sel.minCol)),
                       (LPCTSTR)GetCellNo(CCellID(sel.maxRow, sel.maxCol)));
        pDC->SetBkColor(::GetSysColor(COLOR_APPWORKSPACE));
        pDC->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
        pDC->TextOut(rcMax.right + 3, rcMin.top, label);
      }
    }
  } else {
    CCellRange range = GetSelectedCellRange();
    if (IsValid(m_idDragOver) && ValidRange(range)) {
      if (m_nDragArea == 0) {
        // Area 0 moves the block at its own size: rows 2 to 4 and columns 1 to 2 dragged over cell
        // (6, 5) give rows 6 to 8 and columns 5 to 6.
        int nRows = range.maxRow - range.minRow, nCols = range.maxCol - range.minCol;
        range = CCellRange(m_idDragOver.row, m_idDragOver.col, m_idDragOver.row + nRows, m_idDragOver.col + nCols);
      } else if (m_nDragArea == 1) {
        // Area 1 stretches along one axis, the one with the larger distance, and a tie goes to
        // rows. From (4, 2) to (6, 7) the distances are 2 and 5, so columns become 2 to 7 and the
        // rows stay as selected.
        int dRow = abs(m_idDragOver.row - m_idCopyDragStart.row), dCol = abs(m_idDragOver.col - m_idCopyDragStart.col);
        if (dCol > dRow) {
          range.minCol = std::min(m_idDragOver.col, m_idCopyDragStart.col);
          range.maxCol = std::max(m_idDragOver.col, m_idCopyDragStart.col);
        } else {
          range.minRow = std::min(m_idDragOver.row, m_idCopyDragStart.row);
          range.maxRow = std::max(m_idDragOver.row, m_idCopyDragStart.row);
        }
      }
    }
    // A block dropped near the edge can run past the last row or column, so its frame is cut
    // there. An empty range of -1s turns into min 0 and max -1, which ValidRange still rejects.
    if (range.minRow < 0) range.minRow = 0;
    if (range.minCol < 0) range.minCol = 0;
    if (range.maxRow > m_nRows - 1) range.maxRow = m_nRows - 1;
    if (range.maxCol > m_nCols - 1) range.maxCol = m_nCols - 1;
    if (ValidRange(range)) {
      CRect rcMin, rcMax;
      GetCellRect(range.minRow, range.minCol, rcMin);
      GetCellRect(range.maxRow, range.maxCol, rcMax);
      CRect frame(rcMin.left, rcMin.top, rcMax.right, rcMax.bottom);
      OnDrawFocusRect(pDC, frame, 1);
    }
    // The flag lasts for one paint. Unless it is set again, the next OnDraw shows the selection
    // frame instead.
    m_bDragOver = FALSE;
  }

  walk(idTopLeft.row, visible.maxRow, H, 0, m_nFixedCols - 1, 0, TRUE, TRUE);
  walk(0, m_nFixedRows - 1, 0, idTopLeft.col, visible.maxCol, W, TRUE, TRUE);
  // The corner goes last, over both header bands, and ignores the clip, so it is drawn in full on
  // each paint.
  walk(0, m_nFixedRows - 1, 0, 0, m_nFixedCols - 1, 0, TRUE, FALSE);

  if (m_bVirtualMode) SendCacheHintToParent(CCellRange(-1, -1, -1, -1));
}

void CGridCtrl::OnDrawFocusRect(CDC* pDC, RECT* pRect, int bDrag) {
  int nSaved = pDC->SaveDC();
  const CRect rc = *pRect;
  CPen dotPen;
  if (bDrag) {
    dotPen.CreatePen(PS_DOT, 1, RGB(0, 0, 255));
    pDC->SelectObject(&dotPen);
  } else {
    pDC->SelectStockObject(BLACK_PEN);
  }
  // A frame touching the client edge is moved in by one pixel so that its line stays apart from
  // the border.
  int left = rc.left == 0 ? 1 : rc.left, top = rc.top == 0 ? 1 : rc.top;
  pDC->MoveTo(left, top);
  pDC->LineTo(rc.right - 1, top);
  pDC->LineTo(rc.right - 1, rc.bottom - 1);
  pDC->LineTo(left, rc.bottom - 1);
  // LineTo leaves out its end point, so the closing side aims one pixel past the corner.
  pDC->LineTo(left, top - 1);
  pDC->SelectStockObject(WHITE_PEN);
  pDC->MoveTo(left + 1, top + 1);
  pDC->LineTo(rc.right - 2, top + 1);
  pDC->LineTo(rc.right - 2, rc.bottom - 2);
  pDC->LineTo(left + 1, rc.bottom - 2);
  pDC->LineTo(left + 1, top);
  if (!bDrag && m_bTableTitle) {
    pDC->SelectStockObject(BLACK_PEN);
    // The outer box lies two pixels outside the frame. A side at 0 is taken as 2, which puts the
    // line at 0 rather than at -2, outside the window.
    int l = rc.left == 0 ? 2 : rc.left, t = rc.top == 0 ? 2 : rc.top;
    pDC->MoveTo(l - 2, t - 2);
    pDC->LineTo(rc.right + 1, t - 2);
    pDC->LineTo(rc.right + 1, rc.bottom + 1);
    pDC->LineTo(l - 2, rc.bottom + 1);
    pDC->LineTo(l - 2, t - 3);
    // the fill handle
    const int r = rc.right, b = rc.bottom;
    pDC->MoveTo(r - 2, b - 2);
    pDC->LineTo(r, b - 2);
    pDC->MoveTo(r + 2, b - 2);
    pDC->LineTo(r + 2, b + 1);
    pDC->MoveTo(r + 2, b + 1);
    pDC->LineTo(r + 2, b + 2);
    pDC->LineTo(r, b + 2);
    pDC->MoveTo(r - 2, b + 2);
    pDC->LineTo(r, b + 2);
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    pDC->SelectObject(&white);
    // A white angle above and left of the handle sets it apart from the frame lines.
    pDC->MoveTo(r + 3, b - 3);
    pDC->LineTo(r - 3, b - 3);
    pDC->LineTo(r - 3, b + 3);
    CPen grey(PS_SOLID, 1, RGB(120, 120, 120));
    pDC->SelectObject(&grey);
    int gt = rc.top, gl = rc.left;
    // At the top or left edge the outer grey line has no room and is left out. The shifted values
    // keep the remaining lines inside: gl = 0 becomes 3, so the last line ends at x = 0.
    if (gt < 1) gt += 2;
    else {
      pDC->MoveTo(gl - 2, gt - 1);
      pDC->LineTo(r + 2, gt - 1);
    }
    pDC->MoveTo(r, gt - 1);
    pDC->LineTo(r, b + 3);
    if (gl < 1) gl += 3;
    else {
      pDC->MoveTo(gl - 1, b + 1);
      pDC->LineTo(gl - 1, gt - 2);
    }
    pDC->MoveTo(r + 2, b);
    pDC->LineTo(gl - 3, b);
    // This restore has to happen inside the block, because white and grey are destroyed at its end
    // and must no longer be selected by then.
    pDC->RestoreDC(nSaved);
    return;
  }
  pDC->RestoreDC(nSaved);
}

// Draws at once, without waiting for a paint message. A caller may pass a DC to share it over many
// cells; otherwise one is fetched and released here.
BOOL CGridCtrl::RedrawCell(int nRow, int nCol, CDC* pDC) {
  if (!m_bRedraw || !IsCellVisible(nRow, nCol)) return FALSE;
  CRect rect;
  if (!GetCellRect(nRow, nCol, rect)) return FALSE;
  BOOL bRelease = FALSE;
  if (!pDC) {
    pDC = GetDC();
    if (!pDC) {
      // Without a DC the cell is left to the next paint, which still counts as success.
      InvalidateRect(rect, TRUE);
      return TRUE;
    }
    bRelease = TRUE;
  }
  BOOL bResult = FALSE;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (pCell) {
    if (nRow < m_nFixedRows || nCol < m_nFixedCols) {
      bResult = pCell->Draw(pDC, nRow, nCol, rect, TRUE);
    } else {
      bResult = pCell->Draw(pDC, nRow, nCol, rect, TRUE);
      CPen pen(PS_SOLID, 0, m_crGridLine);
      CPen* pOldPen = pDC->SelectObject(&pen);
      if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        pDC->MoveTo(rect.left, rect.bottom);
        // The extra pixel makes up for the end point LineTo omits, so both lines reach the bottom
        // right corner.
        pDC->LineTo(rect.right + 1, rect.bottom);
      }
      if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        pDC->MoveTo(rect.right, rect.top);
        pDC->LineTo(rect.right, rect.bottom + 1);
      }
      pDC->SelectObject(pOldPen);
    }
  }
  if (bRelease) ReleaseDC(pDC);
  return bResult;
}

BOOL CGridCtrl::RedrawRow(int row) {
  if (row < 0 || row >= m_nRows || !::IsWindow(m_hWnd)) return FALSE;
  CDC* pDC = GetDC();
  BOOL bResult = TRUE;
  // RedrawCell stands before && so that it runs for each column even after a failure. The result
  // is FALSE as soon as one cell isn't drawn, which includes cells scrolled out of view.
  for (int col = 0; col < m_nCols; col++) bResult = RedrawCell(row, col, pDC) && bResult;
  if (pDC) ReleaseDC(pDC);
  return bResult;
}

BOOL CGridCtrl::RedrawColumn(int col) {
  if (col < 0 || col >= m_nCols || !::IsWindow(m_hWnd)) return FALSE;
  CDC* pDC = GetDC();
  BOOL bResult = TRUE;
  for (int row = 0; row < m_nRows; row++) bResult = RedrawCell(row, col, pDC) && bResult;
  if (pDC) ReleaseDC(pDC);
  return bResult;
}

BOOL CGridCtrl::InvalidateCellRect(const int row, const int col) {
  if (!::IsWindow(m_hWnd) || !m_bRedraw || !IsValid(row, col) || !IsCellVisible(row, col)) return FALSE;
  CRect rect;
  if (!GetCellRect(row, col, rect)) return FALSE;
  // The cell's right and bottom edges are inclusive and carry the grid line, while InvalidateRect
  // excludes them, hence one pixel more.
  rect.right++;
  rect.bottom++;
  InvalidateRect(rect, TRUE);
  return TRUE;
}

BOOL CGridCtrl::InvalidateCellRect(const CCellRange& cellRange) {
  if (!::IsWindow(m_hWnd) || !m_bRedraw) return FALSE;
  // Only the visible non-fixed part of the range is invalidated, so header cells need the
  // single-cell overload or a wider refresh.
  CCellRange visible = GetVisibleNonFixedCellRange().Intersect(cellRange);
  CRect rect;
  if (!GetCellRangeRect(visible, rect)) return FALSE;
  rect.right++;
  rect.bottom++;
  InvalidateRect(rect, TRUE);
  return TRUE;
}

// Calls aren't counted: one TRUE ends any number of earlier FALSE calls. Refresh runs only on the
// change from off to on, with the flag already set, because OnDraw and the invalidation methods do
// nothing while it is off.
void CGridCtrl::SetRedraw(BOOL bAllowDraw, BOOL bResetScrollBars) {
  if (bAllowDraw && !m_bRedraw) {
    m_bRedraw = TRUE;
    Refresh();
  }
  m_bRedraw = bAllowDraw;
  if (bResetScrollBars) ResetScrollBars();
}

void CGridCtrl::OnSysColorChange() {
  CWnd::OnSysColorChange();
  CGridDefaultCell* cells[] = {&m_defaultCell, &m_fixedRowDefaultCell, &m_fixedColumnDefaultCell,
                               &m_fixedCornerDefaultCell};
  for (CGridDefaultCell* pCell : cells) {
    // A colour follows the system only if it still equals the cached old value, so custom colours
    // survive. The caches must be renewed after these comparisons; renewed earlier, they would no
    // longer match the old colours.
    if (pCell->GetTextClr() == m_crWindowText) pCell->SetTextClr(::GetSysColor(COLOR_WINDOWTEXT));
    if (pCell->GetBackClr() == m_crWindow) pCell->SetBackClr(::GetSysColor(COLOR_WINDOW));
  }
  if (m_crGridBk == m_crShadow) m_crGridBk = ::GetSysColor(COLOR_3DSHADOW);
  m_crWindowText = ::GetSysColor(COLOR_WINDOWTEXT);
  m_crWindow = ::GetSysColor(COLOR_WINDOW);
  m_cr3DFace = ::GetSysColor(COLOR_3DFACE);
  m_crShadow = ::GetSysColor(COLOR_3DSHADOW);
}

void CGridCtrl::OnSettingChange(UINT uFlags, LPCTSTR lpszSection) {
  CWnd::OnSettingChange(uFlags, lpszSection);
  OnSysColorChange();
  UINT nLines = 3;
  // If the query fails, m_nWheelLines keeps its previous value. The Windows setting for scrolling
  // a page at a time is the largest UINT, which the cast turns into -1.
  if (::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &nLines, 0)) m_nWheelLines = (int)nLines;
}
