// The tree column and its cells.
#include "GridTreeCell.h"

#include "GridCtrl.h"
#include "GridInternal.h"
#include "InPlaceEdit.h"

#include <vector>

// --- the column ---------------------------------------------------------------------------------
CTreeColumn::CTreeColumn()
    : m_nFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS),
      m_crBkClr(CLR_DEFAULT),
      m_crFgClr(CLR_DEFAULT),
      m_lParam(0),
      m_plfFont(NULL),
      m_bAllowDraw(FALSE),
      m_pEditWnd(NULL),
      m_pGrid(NULL),
      m_pRuntimeClassTreeCell(NULL),
      m_nColumnWithTree(-1),
      m_nDefTreeIndent(10),
      m_bTreeLines(TRUE),
      m_bTreeUsesImages(FALSE),
      m_crTreeLine(::GetSysColor(COLOR_BTNSHADOW)),
      m_nFixedRowCount(-1),
      m_nRowCount(-1) {}

// The font pointer has to be NULL before the assignment, since SetFont deletes or writes through
// whatever it finds there.
CTreeColumn::CTreeColumn(const CTreeColumn& other) : m_plfFont(NULL) { *this = other; }

CTreeColumn& CTreeColumn::operator=(const CTreeColumn& other) {
  if (this == &other) return *this;
  m_nFormat = other.m_nFormat;
  m_crBkClr = other.m_crBkClr;
  m_crFgClr = other.m_crFgClr;
  m_lParam = other.m_lParam;
  // Copies the LOGFONT itself, so each column owns and deletes its own; the grid pointer is merely
  // shared.
  CTreeColumn::SetFont(other.m_plfFont);
  m_bAllowDraw = other.m_bAllowDraw;
  m_pEditWnd = other.m_pEditWnd;
  m_pGrid = other.m_pGrid;
  m_pRuntimeClassTreeCell = other.m_pRuntimeClassTreeCell;
  m_nColumnWithTree = other.m_nColumnWithTree;
  m_nDefTreeIndent = other.m_nDefTreeIndent;
  m_bTreeLines = other.m_bTreeLines;
  m_bTreeUsesImages = other.m_bTreeUsesImages;
  m_crTreeLine = other.m_crTreeLine;
  m_nFixedRowCount = other.m_nFixedRowCount;
  m_nRowCount = other.m_nRowCount;
  return *this;
}

CTreeColumn::~CTreeColumn() { delete m_plfFont; }

// NULL drops the column's own font, after which GetFont falls back to that of the grid's default
// cell.
void CTreeColumn::SetFont(const LOGFONT* plf) {
  if (!plf) {
    delete m_plfFont;
    m_plfFont = NULL;
    return;
  }
  if (!m_plfFont) m_plfFont = new LOGFONT;
  *m_plfFont = *plf;
}

LOGFONT* CTreeColumn::GetFont() const {
  if (m_plfFont) return m_plfFont;
  CGridCellBase* pDef = m_pGrid ? m_pGrid->GetDefaultCell(FALSE, FALSE) : NULL;
  return pDef ? pDef->GetFont() : NULL;
}

// NULL stands for no grid, no tree column or a cell of another class; the walks over the rows stop
// on it.
CGridTreeCellBase* CTreeColumn::TreeCell(int nRow) const {
  if (!m_pGrid || m_nColumnWithTree < 0) return NULL;
  return dynamic_cast<CGridTreeCellBase*>(m_pGrid->GetCell(nRow, m_nColumnWithTree));
}

void CTreeColumn::Invalidate() {
  if (m_pGrid && ::IsWindow(m_pGrid->GetSafeHwnd())) m_pGrid->InvalidateRect(NULL, TRUE);
}

void CTreeColumn::TakeAttributesOf(int nRow) {
  CGridCellBase* pSource = m_pGrid ? m_pGrid->GetCell(nRow, m_nColumnWithTree) : NULL;
  if (!pSource) return;
  // A scratch tree cell writes what it is given into this column.
  CGridTreeCell scratch;
  // Has to come before the assignment, because the setters of a tree cell drop their values while
  // it has no column.
  scratch.SetTreeColumn(this);
  scratch = *pSource;
}

// Cells keep their own coordinates, and tree cells use m_nRow to look at the rows after them, so
// all columns are renumbered from nFromRow on.
void CTreeColumn::Renumber(int nFromRow) {
  if (!m_pGrid) return;
  for (int r = nFromRow; r < m_pGrid->GetRowCount(); r++)
    for (int c = 0; c < m_pGrid->GetColumnCount(); c++)
      if (CGridCellBase* pCell = m_pGrid->GetCell(r, c)) pCell->SetCoords(r, c);
}

// Sizes the grid, then gives each row under the fixed ones a tree cell, this column and a level
// byte. A failure ends the loop and returns FALSE, but the rows done so far stay. When pLevels is
// given it must hold nTreeRows bytes.
BOOL CTreeColumn::TreeSetup(CGridCtrl* pGrid, int nColumn, int nTreeRows, int nFixedRows,
                            const unsigned char* pLevels, BOOL bShowTreeLines, BOOL bUseImages, CRuntimeClass* pClass) {
  CRuntimeClass* pCellClass = pClass ? pClass : RUNTIME_CLASS(CGridTreeCell);
  if (!pCellClass->IsDerivedFrom(RUNTIME_CLASS(CGridTreeCellBase)) || !pGrid) return FALSE;
  m_pGrid = pGrid;
  m_bAllowDraw = FALSE;
  BOOL bResult = TRUE;
  m_pRuntimeClassTreeCell = pCellClass;
  m_nFixedRowCount = nFixedRows;
  m_nRowCount = nFixedRows + nTreeRows;
  m_nColumnWithTree = nColumn;
  pGrid->SetFixedRowCount(nFixedRows);
  pGrid->SetRowCount(m_nRowCount);
  if (nTreeRows > 0) {
    // Read before the loop changes cell types: without fixed rows, row 0 is itself one of the
    // cells about to be replaced.
    TakeAttributesOf(0);
    for (int i = 0; i < nTreeRows; i++) {
      int nRow = nFixedRows + i;
      if (!pGrid->SetCellType(nRow, nColumn, pCellClass)) {
        bResult = FALSE;
        break;
      }
      CGridTreeCellBase* pCell = TreeCell(nRow);
      if (!pCell) {
        bResult = FALSE;
        break;
      }
      pCell->SetTreeColumn(this);
      // Without level bytes each row gets level 1 plus the high bit. Given bytes pass unchanged,
      // whereas InsertTreeBranch sets the high bit itself.
      pCell->SetLevelAndHide(pLevels ? pLevels[i] : 0x81);
    }
    SetTreeUsesImages(bUseImages);
    SetTreeLines(bShowTreeLines);
  }
  m_bAllowDraw = TRUE;
  Invalidate();
  return bResult;
}

// Puts nCount rows in front of nRow, or after the last tree row when nRow is negative or the tree
// is empty. Returns the first new row, or -1 on failure. With m_nRowCount 5 and nRow -1, three
// levels become rows 5, 6 and 7 and the result is 5.
int CTreeColumn::InsertTreeBranch(const unsigned char* pLevels, int nCount, int nRow, BOOL bRedraw) {
  if (nCount <= 0 || !pLevels || !m_pGrid || m_nColumnWithTree < 0) return -1;
  if (m_nRowCount <= m_nFixedRowCount) nRow = -1;
  if (nRow >= 0 && nRow < m_nFixedRowCount) nRow = m_nFixedRowCount;
  m_bAllowDraw = FALSE;
  TakeAttributesOf(m_nRowCount - 1);
  int nCurrent = nRow < 0 ? m_nRowCount : nRow;
  int nResult = nCurrent;
  for (int i = 0; i < nCount; i++) {
    // Appending after the tree's last row, which may end the grid.
    int nNew = nCurrent >= m_pGrid->GetRowCount() ? m_pGrid->InsertRow(L"", -1) : m_pGrid->InsertRow(L"", nCurrent);
    // The new row must land exactly at nCurrent, or the level would go to another cell.
    if (nNew != nCurrent || !m_pGrid->SetCellType(nCurrent, m_nColumnWithTree, m_pRuntimeClassTreeCell)) {
      nResult = -1;
      break;
    }
    CGridTreeCellBase* pCell = TreeCell(nCurrent);
    if (!pCell) {
      nResult = -1;
      break;
    }
    pCell->SetTreeColumn(this);
    pCell->SetLevelAndHide((unsigned char)(pLevels[i] | 0x80));
    nCurrent++;
    m_nRowCount++;
  }
  if (nResult >= 0) Renumber(nCurrent);
  m_bAllowDraw = TRUE;
  TreeRefreshRows();
  if (bRedraw) Invalidate();
  return nResult;
}

// Deletes the row and the deeper rows directly after it, and returns how many went. Of levels 1,
// 2, 3, 1 starting at nRow the first three go; the second 1 is a sibling and ends the branch.
int CTreeColumn::DeleteTreeBranch(int nRow, BOOL bRedraw) {
  if (!m_pGrid || nRow < m_nFixedRowCount || nRow >= m_nRowCount) return 0;
  m_bAllowDraw = FALSE;
  CGridTreeCellBase* pCell = TreeCell(nRow);
  const unsigned char ucLevel = pCell ? pCell->GetLevel() : 127;
  int nDeleted = 0;
  if (pCell && m_pGrid->DeleteRow(nRow)) {
    nDeleted = 1;
    m_nRowCount--;
    // Each deletion moves the next row up, so nRow stays the same and m_nRowCount shrinks instead.
    while (nRow < m_nRowCount) {
      CGridTreeCellBase* pNext = TreeCell(nRow);
      if (!pNext || pNext->GetLevel() <= ucLevel || !m_pGrid->DeleteRow(nRow)) break;
      nDeleted++;
      m_nRowCount--;
    }
  }
  if (nDeleted > 0) Renumber(nRow);
  m_bAllowDraw = TRUE;
  TreeRefreshRows();
  if (bRedraw) Invalidate();
  return nDeleted;
}

void CTreeColumn::SetTreeUsesImages(BOOL bUse) {
  m_bTreeUsesImages = bUse;
  if (!bUse || !m_pGrid) return;
  for (int r = m_pGrid->GetFixedRowCount(); r < m_nRowCount; r++) m_pGrid->SetItemImage(r, m_nColumnWithTree, 0);
}

unsigned char CTreeColumn::GetTreeLevel(int nRow) {
  CGridTreeCellBase* pCell = TreeCell(nRow);
  return pCell ? pCell->GetLevel() : 0;
}

BOOL CTreeColumn::IsTreeRowDisplayed(int nRow) {
  CGridTreeCellBase* pCell = TreeCell(nRow);
  return pCell ? pCell->IsViewable() : FALSE;
}

unsigned char CTreeColumn::GetLevelAndHide(int nRow) {
  CGridTreeCellBase* pCell = TreeCell(nRow);
  return pCell ? pCell->GetLevelAndHide() : 0;
}

static void SetRowHeights(CGridCtrl* pGrid, const std::vector<std::pair<int, int>>& heights) {
  for (const auto& h : heights) pGrid->SetRowHeight(h.first, h.second);
}

// Brings row heights in line with the viewable flags. A hidden row gets height 0; with a default
// height of 20, a viewable row of 0 is raised to 20 while one of 35 keeps its height.
void CTreeColumn::TreeRefreshRows() {
  if (!m_pGrid) return;
  CGridDefaultCell* pDef = (CGridDefaultCell*)m_pGrid->GetDefaultCell(FALSE, FALSE);
  const int nDefHeight = pDef ? pDef->GetHeight() : 0;
  std::vector<std::pair<int, int>> changes;
  for (int r = m_nFixedRowCount; r < m_nRowCount; r++) {
    CGridTreeCellBase* pCell = TreeCell(r);
    if (!pCell) {
      // A row without its cell ends the walk; what was changed stays.
      SetRowHeights(m_pGrid, changes);
      return;
    }
    int nHeight = m_pGrid->GetRowHeight(r, 1);
    if (pCell->IsViewable()) {
      if (nHeight < nDefHeight) changes.push_back({r, nDefHeight});
    } else if (nHeight > 0) {
      changes.push_back({r, 0});
    }
  }
  SetRowHeights(m_pGrid, changes);
  if (m_bAllowDraw) Invalidate();
}

// Only sets flags; TreeRefreshRows has to follow to change the row heights. nFirstTreeRow counts
// from the first row after the fixed ones. With ucLevel 2, level 2 is viewable and level 3 hidden;
// 0x80 and above shows all levels.
void CTreeColumn::TreeDataPrepOutline(unsigned char ucLevel, int nFirstTreeRow, int nRows) {
  for (int i = 0; i < nRows; i++) {
    CGridTreeCellBase* pCell = TreeCell(m_nFixedRowCount + nFirstTreeRow + i);
    if (!pCell) return;
    pCell->SetViewable(ucLevel >= 0x80 || pCell->GetLevel() <= ucLevel);
  }
}

void CTreeColumn::TreeDisplayOutline(unsigned char ucLevel) {
  if (m_nColumnWithTree < 0) return;
  if (m_nRowCount > m_nFixedRowCount) TreeDataPrepOutline(ucLevel, 0, m_nRowCount - m_nFixedRowCount);
  TreeRefreshRows();
}

// Shows the direct children and hides everything deeper, even if it was open before. For a level 1
// row followed by levels 2, 3, 2, 1, both 2s are shown, the 3 is hidden and the 1 ends the walk.
void CTreeColumn::TreeDataExpandOneLevel(int nRow) {
  CGridTreeCellBase* pCell = TreeCell(nRow);
  if (!pCell || pCell->GetLevel() == 0) return;
  const int nLevel = pCell->GetLevel();
  pCell->SetViewable(TRUE);
  for (int r = nRow + 1; r < m_nRowCount; r++) {
    CGridTreeCellBase* pNext = TreeCell(r);
    if (!pNext || pNext->GetLevel() <= nLevel) break;
    pNext->SetViewable(pNext->GetLevel() == nLevel + 1);
  }
}

void CTreeColumn::TreeDataCollapseAllSubLevels(int nRow) {
  CGridTreeCellBase* pCell = TreeCell(nRow);
  if (!pCell || pCell->GetLevel() == 0) return;
  const int nLevel = pCell->GetLevel();
  pCell->SetViewable(TRUE);
  for (int r = nRow + 1; r < m_nRowCount; r++) {
    CGridTreeCellBase* pNext = TreeCell(r);
    if (!pNext || pNext->GetLevel() <= nLevel) break;
    pNext->SetViewable(FALSE);
  }
}

// The row after nRow decides: if it is viewable the branch is collapsed, otherwise opened by one
// level. When that row is no deeper than nRow, there are no children and both walks end at once.
void CTreeColumn::TreeExpandCollapseToggle(int nRow) {
  if (m_nColumnWithTree < 0 || nRow >= m_nRowCount - 1) return;
  CGridTreeCellBase* pNext = TreeCell(nRow + 1);
  if (!pNext) return;
  if (pNext->IsViewable()) TreeDataCollapseAllSubLevels(nRow);
  else TreeDataExpandOneLevel(nRow);
  TreeRefreshRows();
}

// Judges a row by the rows after it. One hidden direct child is enough for a plus; descendants
// without one give a minus. The outputs are optional and zeroed first, so an early FALSE leaves
// them 0. For a leaf pbLastLeaf is still filled in, and TreeDrawGraphic relies on that.
BOOL CTreeColumn::TreeCellHasPlusMinus(int nRow, int* pbPlus, int* pbMinus, int* pbLastLeaf) {
  int bPlus = 0, bMinus = 0, bLast = 0;
  if (pbPlus) *pbPlus = 0;
  if (pbMinus) *pbMinus = 0;
  if (pbLastLeaf) *pbLastLeaf = 0;
  CGridTreeCellBase* pCell = TreeCell(nRow);
  if (!pCell || pCell->GetLevel() == 0) return FALSE;
  const int nLevel = pCell->GetLevel();
  int r = nRow + 1;
  CGridTreeCellBase* pStop = NULL;
  for (; r < m_nRowCount; r++) {
    CGridTreeCellBase* pNext = TreeCell(r);
    if (!pNext) return FALSE;
    if (pNext->GetLevel() <= nLevel) {
      pStop = pNext;
      break;
    }
    if (!pNext->IsViewable() && pNext->GetLevel() == nLevel + 1) bPlus = 1;
  }
  if (r > nRow + 1 && !bPlus) bMinus = 1;
  // Last means that the next row not deeper than this one is missing, hidden or of a lower level.
  // In levels 1, 2, 2, 1 the second 2 is last, while the first 1 is not.
  if (!pStop || !pStop->IsViewable() || pStop->GetLevel() < nLevel) bLast = 1;
  if (pbPlus) *pbPlus = bPlus;
  if (pbMinus) *pbMinus = bMinus;
  if (pbLastLeaf) *pbLastLeaf = bLast;
  return bPlus || bMinus;
}

// --- tree cells ---------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CGridTreeCellBase, CGridCellBase)
IMPLEMENT_DYNCREATE(CGridTreeCell, CGridTreeCellBase)
IMPLEMENT_DYNCREATE(CGridTreeBtnCell, CGridTreeCell)

CGridTreeCellBase::CGridTreeCellBase() : m_pTreeColumn(NULL) { CGridTreeCellBase::Reset(); }
CGridTreeCellBase::~CGridTreeCellBase() {}

void CGridTreeCellBase::Reset() {
  CGridCellBase::Reset();
  m_nRow = -1;
  m_nCol = -1;
  m_nCellState = 0;
  m_sImage = -1;
  m_bEditing = FALSE;
  m_ucLevelAndHide = 0x80;
}

void CGridTreeCellBase::SetCoords(int nRow, int nCol) {
  m_nRow = nRow;
  m_nCol = nCol;
}

// Data, format, colours and font live in the column, so setting them on one cell changes them for
// the whole tree column. Without a column the value is dropped.
void CGridTreeCellBase::SetData(LPARAM lParam) {
  if (m_pTreeColumn) m_pTreeColumn->SetParam(lParam);
}
void CGridTreeCellBase::SetFormat(DWORD nFormat) {
  if (m_pTreeColumn) m_pTreeColumn->SetFormat(nFormat);
}
void CGridTreeCellBase::SetTextClr(COLORREF clr) {
  if (m_pTreeColumn) m_pTreeColumn->SetFgClr(clr);
}
void CGridTreeCellBase::SetBackClr(COLORREF clr) {
  if (m_pTreeColumn) m_pTreeColumn->SetBkClr(clr);
}
void CGridTreeCellBase::SetFont(const LOGFONT* plf) {
  if (!m_pTreeColumn) return;
  m_pTreeColumn->SetFont(plf);
  // The indent per level follows the font's line height.
  HDC hScreen = ::GetDC(NULL);
  if (!hScreen) return;
  CDC* pDC = CDC::FromHandle(hScreen);
  CFont font;
  CFont* pOld = NULL;
  if (plf && font.CreateFontIndirect(plf)) pOld = pDC->SelectObject(&font);
  TEXTMETRIC tm;
  // A text height of 16 with an external leading of 1 makes each level 17 pixels wide.
  if (pDC->GetTextMetrics(&tm)) m_pTreeColumn->SetDefTreeIndent(tm.tmHeight + tm.tmExternalLeading);
  if (pOld) pDC->SelectObject(pOld);
  ::ReleaseDC(NULL, hScreen);
}
void CGridTreeCellBase::SetMargin(UINT nMargin) {
  CGridCtrl* pGrid = GetGrid();
  if (pGrid) pGrid->SetDefCellMargin((int)nMargin);
}

LPARAM CGridTreeCellBase::GetData() const { return m_pTreeColumn ? m_pTreeColumn->GetParam() : 0; }
DWORD CGridTreeCellBase::GetFormat() const { return m_pTreeColumn ? m_pTreeColumn->GetFormat() : 0; }
COLORREF CGridTreeCellBase::GetTextClr() const { return m_pTreeColumn ? m_pTreeColumn->GetFgClr() : CLR_DEFAULT; }
COLORREF CGridTreeCellBase::GetBackClr() const { return m_pTreeColumn ? m_pTreeColumn->GetBkClr() : CLR_DEFAULT; }
LOGFONT* CGridTreeCellBase::GetFont() const { return m_pTreeColumn ? m_pTreeColumn->GetFont() : NULL; }
BOOL CGridTreeCellBase::IsDefaultFont() const { return !m_pTreeColumn || m_pTreeColumn->IsDefaultFont(); }
CGridCtrl* CGridTreeCellBase::GetGrid() const { return m_pTreeColumn ? m_pTreeColumn->GetGrid() : NULL; }

// Tree cells share one static CFont that is rebuilt from the column's font on each call. The
// pointer is good only until the next call and must not be kept or deleted.
CFont* CGridTreeCellBase::GetFontObject() const {
  LOGFONT* plf = GetFont();
  if (!plf) {
    CGridCellBase* pDef = GetDefaultCell();
    return pDef ? pDef->GetFontObject() : NULL;
  }
  static CFont font;
  font.DeleteObject();
  return font.CreateFontIndirect(plf) ? &font : NULL;
}

UINT CGridTreeCellBase::GetMargin() const {
  CGridCtrl* pGrid = GetGrid();
  CGridCellBase* pDef = pGrid ? pGrid->GetDefaultCell(FALSE, FALSE) : NULL;
  return pDef ? pDef->GetMargin() : 0;
}

// Width taken by the tree left of the contents. With margin 3, indent 10 and level 2 it is 6 + 20
// = 26 with tree lines, and 6 + 10 = 16 without them.
int CGridTreeCellBase::GetTreeIndent() {
  if (!m_pTreeColumn || GetLevel() == 0) return 0;
  const int nLevels = m_pTreeColumn->GetTreeLines() ? GetLevel() : GetLevel() - 1;
  return 2 * (int)GetMargin() + m_pTreeColumn->GetDefTreeIndent() * nLevels;
}

// Relative to the cell's top left corner. Margin 3, indent 10 and level 2 give left 15, right 23,
// top 3 and bottom 9. Level 0 has no box and leaves the rectangle untouched.
void CGridTreeCellBase::TreeGetBoxRelCoords(CRect* pRect) {
  if (!pRect || !m_pTreeColumn || GetLevel() == 0) return;
  const int m = (int)GetMargin(), d = m_pTreeColumn->GetDefTreeIndent();
  pRect->left = m + d * (GetLevel() - 1) + 2;
  pRect->right = pRect->left + d - 2;
  pRect->top = m;
  pRect->bottom = m + d - 4;
}

// Expects a point relative to the cell and allows 2 pixels more at the right and the top. A box
// with left 15, top 3, right 23 and bottom 9 is hit for x from 15 to 25 and y from 1 to 9.
BOOL CGridTreeCellBase::TreeHitPlusMinus(CPoint point) {
  if (!m_pTreeColumn || !m_pTreeColumn->GetTreeLines()) return FALSE;
  if (!m_pTreeColumn->TreeCellHasPlusMinus(m_nRow, NULL, NULL, NULL)) return FALSE;
  CRect box(0, 0, 0, 0);
  TreeGetBoxRelCoords(&box);
  return point.x >= box.left && point.x <= box.right + 2 && point.y >= box.top - 2 && point.y <= box.bottom;
}

BOOL CGridTreeCellBase::TryMoveTo(const CRect& rect, CDC* pDC, int x, int y) {
  CRect area = rect;
  area.InflateRect((int)GetMargin(), (int)GetMargin());
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return FALSE;
  pDC->MoveTo(x, y);
  return TRUE;
}

BOOL CGridTreeCellBase::TryLineTo(const CRect& rect, CDC* pDC, int x, int y) {
  CRect area = rect;
  area.InflateRect((int)GetMargin(), (int)GetMargin());
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return FALSE;
  pDC->LineTo(x, y);
  return TRUE;
}

// Draws the points as one connected line and stops at the first one outside the rectangle widened
// by the margin, so a segment is either drawn whole or left out.
void CGridTreeCellBase::TryLine(const CRect& rect, CDC* pDC, std::initializer_list<CPoint> points) {
  auto it = points.begin();
  if (it == points.end() || !TryMoveTo(rect, pDC, it->x, it->y)) return;
  for (++it; it != points.end(); ++it)
    if (!TryLineTo(rect, pDC, it->x, it->y)) return;
}

// Refuses to paint while the column is being rebuilt or its row counts disagree with the grid's.
// The grid may have more rows than the tree, but not fewer.
BOOL CGridTreeCellBase::TreeMayDraw(CDC* pDC, const CRect& rect) {
  CGridCtrl* pGrid = GetGrid();
  return m_pTreeColumn && m_pTreeColumn->GetAllowDraw() && pGrid && pDC &&
         pGrid->GetFixedRowCount() == m_pTreeColumn->GetFixedRowCount() &&
         pGrid->GetRowCount() >= m_pTreeColumn->GetRowCount() && rect.Width() > 0 && rect.Height() > 0;
}

// Paints the tree part and moves the rectangle's left edge past it, which is how the Draw methods
// learn where the contents begin. FALSE makes them paint nothing.
BOOL CGridTreeCellBase::DrawTreeCell(CDC* pDC, int, int nCol, CRect* pRect, BOOL) {
  if (!pRect || !TreeMayDraw(pDC, *pRect)) return FALSE;
  int nSaved = pDC->SaveDC();
  if (nCol == m_pTreeColumn->GetColumnWithTree()) {
    if (IsViewable()) {
      if (m_pTreeColumn->GetTreeLines()) {
        TreeDrawGraphic(pDC, *pRect);
      } else if (m_pTreeColumn->GetTreeUsesImages()) {
        int bPlus = 0;
        int nImage = 2;
        // Image 0 is for an open branch, 1 for a closed one and 2 for a row without children.
        if (m_pTreeColumn->TreeCellHasPlusMinus(m_nRow, &bPlus, NULL, NULL)) nImage = bPlus ? 1 : 0;
        SetImage(nImage);
      }
    }
    pRect->left += GetTreeIndent();
  }
  pDC->RestoreDC(nSaved);
  return TRUE;
}

void CGridTreeCellBase::TreeDrawGraphic(CDC* pDC, CRect rect) {
  const int L = GetLevel();
  const BOOL bImages = m_pTreeColumn->GetTreeUsesImages();
  if (L == 0) {
    if (bImages) SetImage(2);
    return;
  }
  const int d = m_pTreeColumn->GetDefTreeIndent();
  // Below 6 there is hardly room for a box: at 5 it would be 3 wide and 1 high.
  if (d < 6) return;
  CRect box(0, 0, 0, 0);
  TreeGetBoxRelCoords(&box);
  box.OffsetRect(rect.TopLeft());
  const int cx = box.left + (box.right - box.left) / 2, cy = box.top + (box.bottom - box.top) / 2;
  // One pixel past the cell, so the line meets the row below; TryLine lets it through when the
  // margin is 2 or more.
  const int below = rect.bottom + 1;
  CPen pen(PS_SOLID, 1, m_pTreeColumn->GetTreeLineColor());
  CPen* pOldPen = pDC->SelectObject(&pen);
  int nImage = 2;
  const int nRowCount = m_pTreeColumn->GetRowCount();
  if (m_nRow >= nRowCount - 1) {
    TryLine(rect, pDC, {CPoint(cx - d, rect.top), CPoint(cx - d, cy), CPoint(box.right, cy)});
  } else {
    int bPlus = 0, bMinus = 0, bLast = 0;
    if (m_pTreeColumn->TreeCellHasPlusMinus(m_nRow, &bPlus, &bMinus, &bLast)) {
      nImage = bPlus ? 1 : 0;
      if (rect.PtInRect(box.TopLeft()) && rect.PtInRect(box.BottomRight())) pDC->Rectangle(box);
      TryLine(rect, pDC, {CPoint(box.left + 2, cy), CPoint(box.right - 2, cy)});
      if (L > 1) TryLine(rect, pDC, {CPoint(cx - d, cy), CPoint(box.left, cy)});
      // The upright stroke turns the minus into a plus; an open branch gets a line down towards
      // its children instead.
      if (bPlus) TryLine(rect, pDC, {CPoint(cx, box.top + 2), CPoint(cx, box.bottom - 2)});
      else TryLine(rect, pDC, {CPoint(cx, box.bottom), CPoint(cx, below)});
    } else if (L > 1) {
      if (m_pTreeColumn->GetTreeLevel(m_nRow + 1) < L) bLast = 1;
      TryLine(rect, pDC, {CPoint(cx - d, cy), CPoint(cx, cy)});
    }
    // The line in the parent's column ends at mid height for a last child and otherwise runs on to
    // the next row.
    if (L > 1) TryLine(rect, pDC, {CPoint(cx - d, rect.top), CPoint(cx - d, bLast ? cy : below)});
    // The lines of the farther ancestors that have later siblings.
    for (int A = L - 1; A >= 2; A--) {
      // For each level the first later row that is not deeper decides: a line is drawn if it has
      // exactly this level and is displayed. Level 1 is left out, as its rows have no line at
      // their left.
      for (int r = m_nRow + 1; r < nRowCount; r++) {
        int nLevel = m_pTreeColumn->GetTreeLevel(r);
        if (nLevel > A) continue;
        if (nLevel == A && m_pTreeColumn->IsTreeRowDisplayed(r)) {
          // With L 4 and A 3 this is two indents left of cx, as cx - d is already the line of this
          // row's own level.
          const int x = cx - d * (L - A + 1);
          TryLine(rect, pDC, {CPoint(x, rect.top), CPoint(x, below)});
        }
        break;
      }
    }
  }
  pDC->SelectObject(pOldPen);
  if (bImages) SetImage(nImage);
}

BOOL CGridTreeCellBase::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  CRect moved = rect;
  if (!DrawTreeCell(pDC, nRow, nCol, &moved, bEraseBkgnd)) return FALSE;
  return CGridCellBase::Draw(pDC, nRow, nCol, moved, bEraseBkgnd);
}

BOOL CGridTreeCellBase::PrintCell(CDC* pDC, int nRow, int nCol, CRect rect) {
  return Draw(pDC, nRow, nCol, rect, TRUE);
}

BOOL CGridTreeCellBase::GetTextRect(LPRECT pRect) {
  if (pRect) pRect->left += GetTreeIndent();
  return CGridCellBase::GetTextRect(pRect);
}

CSize CGridTreeCellBase::GetCellExtent(CDC* pDC) {
  CSize size = CGridCellBase::GetCellExtent(pDC);
  size.cx += GetTreeIndent();
  return size;
}

void CGridTreeCellBase::ToggleOwnRow() {
  if (m_pTreeColumn) m_pTreeColumn->TreeExpandCollapseToggle(m_nRow);
}

void CGridTreeCellBase::OnClickDown(CPoint PointCellRelative) {
  if (TreeHitPlusMinus(PointCellRelative)) ToggleOwnRow();
}

// A double click toggles the branch only where the cell cannot be edited. On the box it is
// ignored, as OnClickDown already toggles there.
void CGridTreeCellBase::OnDblClick(CPoint PointCellRelative) {
  CGridCtrl* pGrid = GetGrid();
  if (!pGrid) return;
  if (((GetState() & GVIS_READONLY) || !pGrid->IsEditable()) && !TreeHitPlusMinus(PointCellRelative)) ToggleOwnRow();
}

// --- tree cells with a text ---------------------------------------------------------------------
CGridTreeCell::CGridTreeCell() {}

void CGridTreeCell::Reset() { m_strText.Empty(); }

BOOL CGridTreeCell::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
  DWORD dwFormat = GetFormat();
  DWORD dwStyle = (dwFormat & DT_RIGHT) ? 2 : (dwFormat & DT_CENTER) ? 1 : 0;
  m_bEditing = TRUE;
  CWnd* pEdit = GridCreateInPlaceEdit(GetGrid(), rect, dwStyle, nID, nRow, nCol, m_strText, nChar, NULL, 0);
  // An editor that could not be made leaves the cell out of editing.
  if (!pEdit) m_bEditing = FALSE;
  if (m_pTreeColumn) m_pTreeColumn->SetEditWnd(pEdit);
  return TRUE;
}

void CGridTreeCell::EndEdit() {
  CWnd* pEdit = m_pTreeColumn ? m_pTreeColumn->GetEditWnd() : NULL;
  if (!pEdit) return;
  // Cleared first: ending the editor calls back into OnEndEdit.
  m_pTreeColumn->SetEditWnd(NULL);
  static_cast<CInPlaceEdit*>(pEdit)->EndEdit();
}

// Reached by way of EndEdit, this call finds the pointer already NULL and returns at once. If the
// editor closes for another reason, the call clears the pointer.
void CGridTreeCell::OnEndEdit() {
  EndEdit();
  m_bEditing = FALSE;
}

// --- tree cells with buttons --------------------------------------------------------------------
CGridTreeBtnCell::CGridTreeBtnCell() {}

// The column is set first, so that the attribute setters have somewhere to write. The embedded
// button cell gets the same attributes and coordinates; in the CPoint, y is the row and x the
// column.
CGridTreeBtnCell& CGridTreeBtnCell::operator=(CGridTreeCell& other) {
  if (this == &other) return *this;
  m_pTreeColumn = other.GetTreeColumn();
  CGridCellBase::operator=(other);
  m_GridBtnCell.CGridCellBase::operator=(other);
  CPoint coords = other.GetCoords();
  SetCoords(coords.y, coords.x);
  m_GridBtnCell.SetCoords(coords.y, coords.x);
  m_ucLevelAndHide = other.GetLevelAndHide();
  return *this;
}

// The cast to CGridTreeCell picks the operator above; without it the assignment would call itself
// without end. The button data is handed over separately afterwards.
CGridTreeBtnCell& CGridTreeBtnCell::operator=(CGridTreeBtnCell& other) {
  if (this == &other) return *this;
  *this = static_cast<CGridTreeCell&>(other);
  m_GridBtnCell.SetBtnDataBase(other.m_GridBtnCell.GetBtnDataBase());
  return *this;
}

void CGridTreeBtnCell::SetText(LPCTSTR szText) {
  CGridTreeCell::SetText(szText);
  m_GridBtnCell.SetText(szText);
}

void CGridTreeBtnCell::Reset() {
  CGridTreeCell::Reset();
  m_GridBtnCell.Reset();
}

// The rectangle is narrowed by the tree part, passed by address to DrawBtnCell and then given to
// the base class. If either of the first two steps fails, the rest is not painted.
BOOL CGridTreeBtnCell::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  CRect moved = rect;
  if (!DrawTreeCell(pDC, nRow, nCol, &moved, bEraseBkgnd)) return FALSE;
  if (!m_GridBtnCell.DrawBtnCell(pDC, nRow, nCol, &moved, bEraseBkgnd)) return FALSE;
  return CGridCellBase::Draw(pDC, nRow, nCol, moved, bEraseBkgnd);
}

BOOL CGridTreeBtnCell::GetTextRect(LPRECT pRect) {
  if (pRect) pRect->left += GetTreeIndent();
  return m_GridBtnCell.GetTextRect(pRect);
}

CSize CGridTreeBtnCell::GetCellExtent(CDC* pDC) {
  CSize size = m_GridBtnCell.GetCellExtent(pDC);
  size.cx += GetTreeIndent();
  return size;
}

// The embedded cell knows nothing of the tree's indent, so points pass through Shifted on their
// way to it.
BOOL CGridTreeBtnCell::Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) {
  return m_GridBtnCell.Edit(nRow, nCol, rect, Shifted(point), nID, nChar);
}

void CGridTreeBtnCell::OnClick(CPoint PointCellRelative) { m_GridBtnCell.OnClick(Shifted(PointCellRelative)); }
void CGridTreeBtnCell::OnRClick(CPoint PointCellRelative) { m_GridBtnCell.OnRClick(Shifted(PointCellRelative)); }

// The hit test needs the unshifted point, as the box is placed relative to the whole cell.
void CGridTreeBtnCell::OnClickDown(CPoint PointCellRelative) {
  if (TreeHitPlusMinus(PointCellRelative)) ToggleOwnRow();
  else m_GridBtnCell.OnClickDown(Shifted(PointCellRelative));
}

// The button cell gets the double click when the cell can be edited or the box was hit; otherwise
// the branch is toggled.
void CGridTreeBtnCell::OnDblClick(CPoint PointCellRelative) {
  CGridCtrl* pGrid = GetGrid();
  BOOL bEditable = !(GetState() & GVIS_READONLY) && pGrid && pGrid->IsEditable();
  if (bEditable || TreeHitPlusMinus(PointCellRelative)) m_GridBtnCell.OnDblClick(Shifted(PointCellRelative));
  else ToggleOwnRow();
}
