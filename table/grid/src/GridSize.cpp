// Automatic sizing: rows and columns measured to their contents, and the
// spare room of the window spread over them.
#include "GridCtrl.h"

namespace {

// The rows a style measures: 1 the heading rows, 2 the body rows, 3 both.
void StyleRows(UINT nStyle, int nFixedRows, int nRows, int& first, int& last) {
  // With one fixed row out of ten, style 1 gives 0..0, style 2 gives 1..9 and style 3 gives 0..9.
  // With neither bit set, last falls below first and the callers' loops run zero times.
  first = (nStyle & GVS_HEADER) ? 0 : nFixedRows;
  last = (nStyle & GVS_DATA) ? nRows - 1 : nFixedRows - 1;
}

}  // namespace

BOOL CGridCtrl::AutoSizeColumn(int nCol, UINT nAutoSizeStyle, BOOL bResetScroll) {
  if (nCol < 0 || nCol >= m_nCols || !::IsWindow(m_hWnd)) return FALSE;
  CDC* pDC = GetDC();
  if (!pDC) return FALSE;
  // Zero stands for the grid's own style and must be resolved before StyleRows, which would turn
  // it into an empty range.
  if (nAutoSizeStyle == 0) nAutoSizeStyle = m_nAutoSizeStyle;
  int first, last;
  StyleRows(nAutoSizeStyle, m_nFixedRows, m_nRows, first, last);
  if (m_bVirtualMode) SendCacheHintToParent(CCellRange(first, nCol, last, nCol));
  // Starting from 0 rather than the present width lets a column shrink as well as grow.
  int nWidth = 0;
  for (int row = first; row <= last; row++) {
    CGridCellBase* pCell = GetCell(row, nCol);
    if (pCell) nWidth = std::max<int>(nWidth, pCell->GetCellExtent(pDC).cx);
  }
  if (m_bVirtualMode) SendCacheHintToParent(CCellRange(-1, -1, -1, -1));
  m_arColumnWidth[nCol] = nWidth;
  ReleaseDC(pDC);
  if (bResetScroll) ResetScrollBars();
  return TRUE;
}

// Rows without a positive height are refused here, whereas AutoSizeColumn leaves that check to
// AutoSizeColumns. Each column counts towards the height, even one of zero width, which AutoSize
// would skip.
BOOL CGridCtrl::AutoSizeRow(int nRow, BOOL bResetScroll) {
  if (nRow < 0 || nRow >= m_nRows || GetRowHeight(nRow, 1) <= 0 || !::IsWindow(m_hWnd)) return FALSE;
  CDC* pDC = GetDC();
  if (!pDC) return FALSE;
  // The hint names the last column (the count itself would be one past it).
  if (m_bVirtualMode) SendCacheHintToParent(CCellRange(nRow, 0, nRow, m_nCols - 1));
  int nHeight = 0;
  for (int col = 0; col < m_nCols; col++) {
    CGridCellBase* pCell = GetCell(nRow, col);
    if (pCell) nHeight = std::max<int>(nHeight, pCell->GetCellExtent(pDC).cy);
  }
  m_arRowHeight[nRow] = nHeight;
  if (m_bVirtualMode) SendCacheHintToParent(CCellRange(-1, -1, -1, -1));
  ReleaseDC(pDC);
  if (bResetScroll) ResetScrollBars();
  return TRUE;
}

void CGridCtrl::AutoSizeColumns(UINT nAutoSizeStyle) {
  for (int col = 0; col < m_nCols; col++)
    if (GetColumnWidth(col, 1) > 0) AutoSizeColumn(col, nAutoSizeStyle, FALSE);
  // The per-column calls pass FALSE, so the scroll bars are worked out once, after the last width
  // is known.
  ResetScrollBars();
}

void CGridCtrl::AutoSizeRows() {
  for (int row = 0; row < m_nRows; row++)
    if (GetRowHeight(row, 1) > 0) AutoSizeRow(row, FALSE);
  ResetScrollBars();
}

// Measures each cell once for both directions, where AutoSizeColumns followed by AutoSizeRows
// would measure the body twice.
void CGridCtrl::AutoSize(UINT nAutoSizeStyle) {
  if (!::IsWindow(m_hWnd)) return;
  CDC* pDC = GetDC();
  if (!pDC) return;
  if (nAutoSizeStyle == 0) nAutoSizeStyle = m_nAutoSizeStyle;
  int first, last;
  StyleRows(nAutoSizeStyle, m_nFixedRows, m_nRows, first, last);
  if (m_bVirtualMode) SendCacheHintToParent(CCellRange(first, 0, last, m_nCols));
  // Reset to 1, not 0: the measuring loop skips rows without a positive height, so a zero here
  // would make a visible row look hidden.
  for (int row = first; row <= last; row++)
    if (GetRowHeight(row, 1) > 0) m_arRowHeight[row] = 1;
  for (int col = 0; col < m_nCols; col++) {
    if (GetColumnWidth(col, 1) <= 0) continue;
    // Zeroed only after the visibility test above, which reads the old width.
    m_arColumnWidth[col] = 0;
    for (int row = first; row <= last; row++) {
      if (GetRowHeight(row, 1) <= 0) continue;
      CGridCellBase* pCell = GetCell(row, col);
      if (!pCell) continue;
      CSize size = pCell->GetCellExtent(pDC);
      if (size.cx > (int)m_arColumnWidth[col]) m_arColumnWidth[col] = size.cx;
      // Row heights carry over from column to column, so each ends at the tallest cell among the
      // visible columns.
      if (size.cy > (int)m_arRowHeight[row]) m_arRowHeight[row] = size.cy;
    }
  }
  if (m_bVirtualMode) SendCacheHintToParent(CCellRange(-1, -1, -1, -1));
  ReleaseDC(pDC);
  ResetScrollBars();
  Refresh();
}

// Spreads the difference between the client extent and the sizes over the
// sizes from `first` on: equal shares, the remainder one pixel each from the
// front (a hidden entry uses up its step without a pixel).
static void SpreadSpare(CArray<UINT, UINT>& sizes, int first, int nClient, long nTotal) {
  int n = 0;
  for (int i = first; i < sizes.GetSize(); i++)
    if ((int)sizes[i] != 0) n++;
  // Nothing visible to share between; this also keeps n from being a zero divisor below.
  if (n == 0) return;
  long d = nClient - nTotal;
  // Division truncates towards zero, so the remainder has the sign of d. For d = -7 over 3 visible
  // entries, each loses 2 and the first loses 1 more; for d = 7 they gain the same amounts.
  long share = d / n;
  for (int i = first; i < sizes.GetSize(); i++)
    if ((int)sizes[i] != 0) sizes[i] = (UINT)((int)sizes[i] + share);
  if (d <= 0) {
    long rest = (-d) % n;
    for (int i = first; i < first + rest && i < sizes.GetSize(); i++)
      if ((int)sizes[i] != 0) sizes[i] = (UINT)((int)sizes[i] - 1);
  } else {
    long rest = d % n;
    for (int i = first; i < first + rest && i < sizes.GetSize(); i++)
      if ((int)sizes[i] != 0) sizes[i] = (UINT)((int)sizes[i] + 1);
  }
}

void CGridCtrl::ExpandColumnsToFit(BOOL bExpandFixed) {
  if ((!bExpandFixed && m_nCols <= m_nFixedCols) || (bExpandFixed && m_nCols <= 0)) return;
  if (!::IsWindow(m_hWnd)) return;
  EnableScrollBars(SB_HORZ, FALSE);
  CRect rect;
  GetClientRect(rect);
  // The total covers the fixed columns too, but without bExpandFixed they keep their widths and
  // the others absorb the whole difference.
  SpreadSpare(m_arColumnWidth, bExpandFixed ? 0 : m_nFixedCols, rect.Width(), GetVirtualWidth());
  Refresh();
  ResetScrollBars();
}

void CGridCtrl::ExpandRowsToFit(BOOL bExpandFixed) {
  if ((!bExpandFixed && m_nRows <= m_nFixedRows) || (bExpandFixed && m_nRows <= 0)) return;
  if (!::IsWindow(m_hWnd)) return;
  EnableScrollBars(SB_VERT, FALSE);
  CRect rect;
  GetClientRect(rect);
  SpreadSpare(m_arRowHeight, bExpandFixed ? 0 : m_nFixedRows, rect.Height(), GetVirtualHeight());
  Refresh();
  ResetScrollBars();
}

BOOL CGridCtrl::ExpandToFit(BOOL bExpandFixed) {
  ExpandColumnsToFit(bExpandFixed);
  ExpandRowsToFit(bExpandFixed);
  // Fitting the rows can change whether a vertical scroll bar takes up client width, so the
  // columns are fitted again to the width now left.
  ExpandColumnsToFit(bExpandFixed);
  Refresh();
  return TRUE;
}

void CGridCtrl::ExpandLastColumn() {
  if (m_nCols <= 0 || !::IsWindow(m_hWnd)) return;
  int nLast = m_nCols - 1;
  while (nLast >= 0 && GetColumnWidth(nLast, 1) == 0) nLast--;
  // Column 0 is not stretched, even when it is the only visible one; -1 means that no column is
  // visible.
  if (nLast <= 0) return;
  EnableScrollBars(SB_HORZ, FALSE);
  CRect rect;
  GetClientRect(rect);
  long d = rect.Width() - GetVirtualWidth();
  // Only grows: with a client width of 500 and a total of 460, a last column of 80 becomes 120. A
  // grid already too wide keeps its widths.
  if (d > 0) {
    m_arColumnWidth[nLast] = (UINT)((int)m_arColumnWidth[nLast] + d);
    Refresh();
  }
  // Needed even when nothing grew, because the horizontal bar was switched off above.
  ResetScrollBars();
}
