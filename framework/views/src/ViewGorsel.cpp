/*
 * Shows a list of pictures page by page on a grid, either as a grid that is its own window
 * (CViewGorsel) or as a window holding a grid and optional page buttons (CImageTable). On the way
 * out, UpdatePageInfo clamps the current page, PageTable copies that page's slice of the list into
 * a CTableParam, and FillGrid puts it into the cells. On the way back, ReadGrid and TakeBlockOrder
 * carry the grid's picture order into the list. Rows and columns must both be at least 1 before
 * paging does anything. A flag decides whether cells are fitted to the window or the window to the
 * cells.
 */
#include "ViewGorsel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ButtonST.h"
#include "DlgImage.h"
#include "JImage.h"
#include "WndOpr.h"

namespace view_gorsel {

// Pages of n pictures on a rows x columns grid: an empty list is one page.
int PageCount(int nImages, int nRows, int nCols) {
  if (nRows < 1 || nCols < 1 || nImages <= 0) return 1;
  // Dividing twice avoids multiplying rows by columns. On a 3 x 4 grid 12 pictures give 11 / 3 / 4
  // + 1 = 1 page and 13 give 12 / 3 / 4 + 1 = 2.
  return (nImages - 1) / nRows / nCols + 1;
}

// Changes the height alone: the cell's other font attributes are copied first, or zeroed when it
// has no font.
void SetFontHeight(CGridCellBase* pCell, int nHeight) {
  LOGFONT lf;
  const LOGFONT* plf = pCell->GetFont();
  if (plf) lf = *plf;
  else memset(&lf, 0, sizeof(lf));
  lf.lfHeight = nHeight;
  pCell->SetFont(&lf);
}

// Fills a grid from a table of picture cells: sizes in grid units, the
// pictures as the cells' preview images.
void FillGrid(CGridCtrl& grid, CTableParam& table, int nColor, int nBackground) {
  // Sizing has its own try block, so that when memory runs out here the cells are not touched at
  // all.
  try {
    grid.SetRowCount(table.nRow);
    grid.SetColumnCount(table.nCol);
    grid.SetFixedRowCount(0);
    grid.SetFixedColumnCount(0);
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
    return;
  }
  try {
    table.ReviseParam();
    // This selects the whole grid, so a caller that wants a single cell selected must do it after
    // filling.
    grid.SetSelectedRange(0, 0, table.nRow - 1, table.nCol - 1);
    grid.SetRowCount(table.nRow);
    grid.SetColumnCount(table.nCol);
    // Rows beyond the height list keep the height they have; the columns below work the same way.
    for (int r = 0; r < table.nRow && r < table.arRowHeight.GetSize(); r++)
      grid.SetRowHeight(r, (int)table.arRowHeight[r]);
    for (int c = 0; c < table.nCol && c < table.arColWidth.GetSize(); c++)
      grid.SetColumnWidth(c, (int)table.arColWidth[c]);
    for (int r = 0; r < table.nRow; r++) {
      RowCell& row = table.ElementAt(r);
      for (int c = 0; c < table.nCol && c < row.GetSize(); c++) {
        sCellText& src = row.ElementAt(c);
        CGridCellBase* pCell = grid.GetCell(r, c);
        if (!pCell) continue;
        pCell->SetType(src.nKind);
        if (src.nKind == GVK_IMAGE) {
          pCell->SetFormat(CWndOpr::TurnCadAlignToDlg(src.m_nHAlign, src.m_nVAlign));
          SetFontHeight(pCell, (int)(grid.m_dTextHeight * 5));
          pCell->SetText(src.m_sName);
          // The cell gets its own ImageSetup with the name inside, and ReadGrid later takes the
          // name from there rather than from the cell text.
          ImageSetup picture;
          picture.m_aImage.Copy(src.m_aImage);
          picture.m_sName = src.m_sName;
          picture.m_dScale = src.m_dScale;
          pCell->SetPreImage(picture);
          pCell->SetImageColor(nColor);
          pCell->SetImageWOrB(nBackground);
        } else if (!src.m_sName.IsEmpty()) {
          pCell->SetText(src.m_sName);
          pCell->SetFormat(CWndOpr::TurnCadAlignToDlg(src.m_nHAlign, src.m_nVAlign));
          // Rounds to the nearest half and stores that in the caller's table; the cast then drops
          // the half. 3.8 becomes 4.0 and gives 4, while 3.3 becomes 3.5 and gives 3.
          src.dTextHeight = std::floor(src.dTextHeight * 2 + 0.5) / 2.0;
          SetFontHeight(pCell, (int)src.dTextHeight);
        } else {
          pCell->SetText(L"");
          pCell->SetFormat(DT_CENTER | DT_VCENTER);
          SetFontHeight(pCell, (int)grid.m_dTextHeight);
        }
      }
    }
    if (::IsWindow(grid.m_hWnd)) grid.Invalidate();
  } catch (CMemoryException* e) {
    e->ReportError();
    // An MFC exception caught by pointer has to be deleted by its handler.
    e->Delete();
  }
}

// Rebuilds the table from the grid, the reverse of FillGrid, dropping whatever the table held.
void ReadGrid(CGridCtrl& grid, CTableParam& table) {
  table.ResetParam(1);
  table.nRow = grid.GetRowCount();
  table.nCol = grid.GetColumnCount();
  for (int r = 0; r < table.nRow; r++) table.arRowHeight.Add(grid.GetRowHeight(r, 1));
  for (int c = 0; c < table.nCol; c++) table.arColWidth.Add(grid.GetColumnWidth(c, 1));
  for (int r = 0; r < table.nRow; r++) {
    // Add returns the new row's index, and the row is then filled in place through the reference.
    RowCell& row = table.ElementAt(table.Add(RowCell()));
    for (int c = 0; c < table.nCol; c++) {
      sCellText cell;
      CGridCellBase* pCell = grid.GetCell(r, c);
      if (pCell) {
        const ImageSetup& picture = pCell->PreImage();
        cell.sText = pCell->GetText();
        cell.m_sName = picture.m_sName;
        CWndOpr::TurnDlgAlignToCad(pCell->GetFormat(), cell.m_nHAlign, cell.m_nVAlign);
        const LOGFONT* plf = pCell->GetFont();
        cell.dTextHeight = plf ? plf->lfHeight : 0;
        cell.nKind = pCell->GetType();
        cell.m_dScale = picture.m_dScale;
        cell.m_aImage.Copy(picture.m_aImage);
      }
      // A missing cell still adds a blank entry, so every row has nCol entries and positions keep
      // matching the grid.
      row.Add(cell);
    }
  }
}

// The page's model: rows x columns picture cells, the list's pictures from
// the page's first index on.
void PageTable(const ImageSetupArray& images, int nRows, int nCols, int nPage, double dHeight, double dWidth,
               CTableParam& table) {
  table.ResetParam(1);
  table.nRow = nRows;
  table.nCol = nCols;
  table.arRowHeight.Add(dHeight);
  table.arColWidth.Add(dWidth);
  table.ReviseParam();
  for (int r = 0; r < nRows; r++)
    for (int c = 0; c < nCols; c++) {
      // List index of a cell, row by row after the earlier pages. On a 3 x 4 grid, page 1, row 2,
      // column 1 gives 8 + 12 + 1 = 21. The sums use INT_PTR to leave room for large products.
      const INT_PTR index = (INT_PTR)r * nCols + (INT_PTR)nPage * nRows * nCols + c;
      sCellText* cell = table.GetItemPtr(r, c);
      cell->m_nHAlign = 1;
      cell->m_dScale = 1.0;
      cell->nKind = GVK_IMAGE;
      if (index < images.GetSize()) {
        cell->m_sName = images[index].m_sName;
        cell->m_aImage.Copy(images[index].m_aImage);
      } else {
        // Slots past the end of the list get an empty name, which is how TakeBlockOrder recognises
        // them.
        cell->m_sName.Empty();
        cell->m_aImage = JImageArray();
      }
    }
}

// Buttons and page text after the page was clamped.
void ShowPageState(int& nPage, int nPages, CWnd* pPrev, CWnd* pNext, CWnd* pText) {
  if (nPage >= nPages) nPage = nPages - 1;
  if (nPage < 0) nPage = 0;
  if (pPrev && ::IsWindow(pPrev->m_hWnd)) pPrev->EnableWindow(nPage != 0);
  if (pNext && ::IsWindow(pNext->m_hWnd)) pNext->EnableWindow(nPages != nPage + 1);
  if (pText && ::IsWindow(pText->m_hWnd)) {
    CString text;
    // Pages count from 0 inside and from 1 on screen, so page 1 of 3 reads as 2 of 3.
    text.Format(L"第%d页, 共%d页", nPage + 1, nPages);
    pText->SetWindowText(text);
  }
}

// The page's pictures, in grid order, back into the list from the page's
// first index; empty cells close up.
void TakeBlockOrder(ImageSetupArray& images, CTableParam& table, int nStart) {
  INT_PTR i = nStart;
  for (int r = 0; r < table.nRow && r < table.GetSize(); r++) {
    RowCell& row = table.ElementAt(r);
    for (int c = 0; c < table.nCol && c < row.GetSize(); c++) {
      const sCellText& cell = row.ElementAt(c);
      // The list position does not advance for an empty cell. With nStart 12 and names only in the
      // first and third cells, they go to entries 12 and 13.
      if (cell.m_sName.IsEmpty()) continue;
      if (i >= 0 && i < images.GetSize()) {
        // Only name and images are replaced, so the entry's other settings stay with the position
        // and do not follow the picture.
        images[i].m_sName = cell.m_sName;
        images[i].m_aImage.Copy(cell.m_aImage);
      } else {
        ImageSetup picture;
        picture.m_sName = cell.m_sName;
        picture.m_aImage.Copy(cell.m_aImage);
        images.Add(picture);
      }
      i++;
    }
  }
}

// The window keeps its top-left corner in its parent and takes the size.
void SizeWindow(CWnd* pWnd, int cx, int cy) {
  if (!pWnd || !::IsWindow(pWnd->m_hWnd)) return;
  CRect rc;
  pWnd->GetWindowRect(&rc);
  CWnd* pParent = pWnd->GetParent();
  // GetWindowRect returns screen coordinates, but SetWindowPos expects a child's position relative
  // to its parent's client area. Without the conversion a child would jump on each resize.
  if (pParent && (pWnd->GetStyle() & WS_CHILD)) pParent->ScreenToClient(&rc);
  pWnd->SetWindowPos(NULL, rc.left, rc.top, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// One size per row or column of a total, the fraction spread as one more
// unit on every k-th of them from 0 (k the nearest integer to 1 / f).
std::vector<int> Spread(double each, int n) {
  std::vector<int> sizes(std::max(0, n), (int)each);
  const double f = each - (int)each;
  // The threshold ignores rounding noise and keeps 1 / f from dividing by zero.
  if (f > 1e-9) {
    const int k = std::max(1, (int)std::lround(1.0 / f));
    for (int i = 0; i < n; i += k) sizes[i]++;
  }
  return sizes;
}

// If the limits cross, lo wins: Clamp(500, 120, 100) gives 120. This matters where the upper limit
// is derived from the screen size.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Selection and focus move together, so both point at the same cell.
void SelectOne(CGridCtrl& grid, int r, int c) {
  grid.SetSelectedRange(r, c, r, c);
  grid.SetFocusCell(r, c);
}

// Opens the picture held by the cell itself, so the list and the current page play no part.
void OpenPreview(CGridCellBase* pCell) {
  try {
    CDlgImage dlg(NULL);
    dlg.SetImageSetup(pCell->GetPreImage());
    dlg.OpenDlgDoModal();
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  }
}

}  // namespace view_gorsel

using namespace view_gorsel;

// --- CViewGorsel --------------------------------------------------------------------
CViewGorsel::CViewGorsel()
    : CGridCtrl(0, 0, 0, 0),
      m_pBtnPrev(NULL),
      m_pBtnNext(NULL),
      m_pPageText(NULL),
      m_nCurPage(0),
      m_nPageCount(0),
      m_dCellHeight(25.0),
      m_dCellWidth(25.0),
      m_bResizeByClient(0) {
  // The colours sit on the picture list here, and UpdateViewFromData passes them to every picture
  // cell.
  m_arrImages.m_nColor = 1;
  m_arrImages.m_nBackground = 0;
  // The window is sized to its page: a bar would only cut the last column.
  m_bDisabledVScroll = FALSE;
  EnableDragAndDrop();
}

// The buttons and page text are only pointed to; nothing here deletes them, unlike in CImageTable.
CViewGorsel::~CViewGorsel() {}

// Prepares the cells that exist now; cells from a later change of the row or column count are not
// covered until this runs again or a page is filled.
void CViewGorsel::Init() {
  for (int r = 0; r < GetRowCount(); r++)
    for (int c = 0; c < GetColumnCount(); c++) {
      CGridCellBase* pCell = GetCell(r, c);
      if (!pCell) continue;
      pCell->SetType(GVK_IMAGE);
      pCell->SetFormat(CWndOpr::TurnCadAlignToDlg(1, 1));
    }
}

// Empties the list only. The cells keep showing their pictures until UpdatePageInfo runs, which
// also brings the current page back into range.
void CViewGorsel::Reset() {
  for (INT_PTR i = 0; i < m_arrImages.GetSize(); i++) m_arrImages[i].Reset();
  m_arrImages.RemoveAll();
}

void CViewGorsel::OnUpdateRowCol(int nRows, int nCols) {
  if (nRows < 1 || nCols < 1) return;
  SetRowCount(nRows);
  SetColumnCount(nCols);
  // The first branch only resizes cells and loads no pictures, so UpdatePageInfo has to follow for
  // the page to match the new grid. The second fits the window and refreshes the page itself.
  if (m_bResizeByClient) OnSizeByRowCol();
  else OnUpdateRowCol();
}

void CViewGorsel::OnUpdateRowCol() {
  const int nRows = GetRowCount(), nCols = GetColumnCount();
  if (nRows < 1 || nCols < 1) return;
  try {
    m_nPageCount = PageCount((int)m_arrImages.GetSize(), nRows, nCols);
    // Allows 6 extra units around the cells: 4 rows of 25 ask for a height of 106, held between 10
    // and the screen height less 200.
    const int cy = Clamp((int)(nRows * m_dCellHeight + 6), 10, ::GetSystemMetrics(SM_CYSCREEN) - 200);
    const int cx = Clamp((int)(nCols * m_dCellWidth + 6), 86, ::GetSystemMetrics(SM_CXSCREEN) - 100);
    SizeWindow(this, cx, cy);
    // The page is filled after the window has its new size.
    UpdatePageInfo();
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  }
}

void CViewGorsel::OnSizeByRowCol(int nRows, int nCols) {
  if (nRows < 1 || nCols < 1) return;
  SetRowCount(nRows);
  SetColumnCount(nCols);
  OnSizeByRowCol();
}

void CViewGorsel::OnSizeByRowCol() {
  const int nRows = GetRowCount(), nCols = GetColumnCount();
  if (!::IsWindow(m_hWnd) || nRows < 1 || nCols < 1) return;
  CRect rc;
  GetWindowRect(&rc);
  // Takes the same 6 units off again, so a height of 106 with 4 rows gives 25 per row. The width
  // gives up one more unit.
  const std::vector<int> heights = Spread((rc.Height() - 6) / (double)nRows, nRows);
  const std::vector<int> widths = Spread((rc.Width() - 6 - 1) / (double)nCols, nCols);
  for (int r = 0; r < nRows; r++) SetRowHeight(r, heights[r]);
  for (int c = 0; c < nCols; c++) SetColumnWidth(c, widths[c]);
  Invalidate();
}

void CViewGorsel::UpdatePageInfo() {
  // Counted again: the owner may assign the list after sizing the grid.
  if (GetRowCount() >= 1 && GetColumnCount() >= 1)
    m_nPageCount = PageCount((int)m_arrImages.GetSize(), GetRowCount(), GetColumnCount());
  // The clamp must come before PageTable, which uses m_nCurPage as it stands to pick the slice.
  ShowPageState(m_nCurPage, m_nPageCount, m_pBtnPrev, m_pBtnNext, m_pPageText);
  const int nRows = GetRowCount(), nCols = GetColumnCount();
  if (nRows < 1 || nCols < 1) return;
  CTableParam table;
  PageTable(m_arrImages, nRows, nCols, m_nCurPage, m_dCellHeight, m_dCellWidth, table);
  UpdateViewFromData(table);
  // A grid that fills its window keeps doing so after a page turn.
  if (m_bResizeByClient) OnSizeByRowCol();
}

void CViewGorsel::UpdateViewFromData(CTableParam& table) {
  SetEditable(TRUE);
  m_bDragPicture = 1;
  m_bTableTitle = 0;
  m_bDragAtBorder = 0;
  FillGrid(*this, table, m_arrImages.m_nColor, m_arrImages.m_nBackground);
}

void CViewGorsel::UpdateDataFromView(CTableParam& table) { ReadGrid(*this, table); }

// Gives the list index of a cell on the current page, the inverse of the layout in PageTable, or
// -1 for a position outside the grid or a slot without a picture.
int CViewGorsel::GetCurSel(int nRow, int nCol) {
  const int nRows = GetRowCount(), nCols = GetColumnCount();
  if (nRow < 0 || nCol < 0 || nRow >= nRows || nCol >= nCols) return -1;
  const INT_PTR index = nCol + (INT_PTR)nCols * (nRow + (INT_PTR)nRows * m_nCurPage);
  return index < m_arrImages.GetSize() ? (int)index : -1;
}

// Of a larger selection only the top-left cell counts.
int CViewGorsel::GetCurSel() {
  CCellRange sel = GetSelectedCellRange();
  if (sel.GetMinRow() < 0 || sel.GetMinCol() < 0) return -1;
  return GetCurSel(sel.GetMinRow(), sel.GetMinCol());
}

// Turns to the page holding the picture and selects it. On a 3 x 4 grid index 21 gives page 1 and
// rest 9, hence row 2, column 1.
int CViewGorsel::SetCurSel(int nIndex) {
  const int nRows = GetRowCount(), nCols = GetColumnCount();
  if (nRows < 1 || nCols < 1) return 1;
  // With an empty list the upper limit is -1 and the outer max makes it 0, so the first slot of
  // page 0 is chosen.
  nIndex = std::max(0, std::min(nIndex, (int)m_arrImages.GetSize() - 1));
  m_nCurPage = nIndex / (nRows * nCols);
  const int rest = nIndex % (nRows * nCols);
  UpdatePageInfo();
  // This has to follow UpdatePageInfo, because filling the page selects the whole grid.
  SelectOne(*this, rest / nCols, rest % nCols);
  return 1;
}

// Position within the page, without the page offset and without checking that the slot holds a
// picture.
int CViewGorsel::GetCurPageSel() {
  CCellRange sel = GetSelectedCellRange();
  if (sel.GetMinRow() < 0 || sel.GetMinCol() < 0) return -1;
  return sel.GetMinRow() * GetColumnCount() + sel.GetMinCol();
}

int CViewGorsel::SetCurPageSel(int nPos) {
  const int nRows = GetRowCount(), nCols = GetColumnCount();
  if (nRows < 1 || nCols < 1) return 1;
  // Limited to the slots of the page, not to the list, so an empty slot can be selected too.
  nPos = Clamp(nPos, 0, nRows * nCols - 1);
  SelectOne(*this, nPos / nCols, nPos % nCols);
  return 1;
}

// Makes an order changed in the grid permanent. The grid is read before the list is written, and
// the refresh then shows the pictures closed up.
void CViewGorsel::OnGetBlockOrder() {
  try {
    CTableParam table;
    UpdateDataFromView(table);
    TakeBlockOrder(m_arrImages, table, m_nCurPage * GetRowCount() * GetColumnCount());
    UpdatePageInfo();
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  }
}

void CViewGorsel::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CGridCtrl::OnLButtonDblClk(nFlags, point);
  CCellID cell = GetCellFromPt(point);
  // The point may lie outside the cells, so the position is checked before the cell is fetched.
  CGridCellBase* pCell = IsValid(cell) ? GetCell(cell.row, cell.col) : NULL;
  if (pCell) OpenPreview(pCell);
}

// --- CImageTable --------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CImageTable, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_COMMAND(CImageTable::IDC_PREV, &CImageTable::OnPrevPage)
  ON_COMMAND(CImageTable::IDC_NEXT, &CImageTable::OnNextPage)
  ON_NOTIFY(NM_DBLCLK, CImageTable::IDC_GRID, &CImageTable::OnGridDblClick)
END_MESSAGE_MAP()

CImageTable::CImageTable()
    : m_Grid(0, 0, 0, 0),
      m_pBtnPrev(NULL),
      m_pBtnNext(NULL),
      m_pPageText(NULL),
      m_nRows(0),
      m_nCols(0),
      m_nCurPage(0),
      m_nPageCount(0),
      m_dCellHeight(25.0),
      m_dCellWidth(25.0),
      m_nColor(1),
      m_nBackground(0),
      m_bResizeByClient(1),
      m_bOpenImageDlg(1) {}

// The window is destroyed while the object is still whole, and its child windows go with it. The
// control objects are deleted after that; they are null if CreateButtons never ran, which delete
// accepts.
CImageTable::~CImageTable() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
  delete m_pBtnPrev;
  delete m_pBtnNext;
  delete m_pPageText;
}

BOOL CImageTable::Create(const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle) {
  // A null class name leaves the choice of window class to MFC.
  return CWnd::Create(NULL, L"", dwStyle, rect, pParent, nID);
}

int CImageTable::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CRect rc;
  GetClientRect(&rc);
  // The grid fills the client area at first; OnSize makes room for the buttons once they exist.
  if (!m_Grid.Create(rc, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) return -1;
  return 0;
}

// The previous button's pointer doubles as the mark that the controls were made, so a repeated
// call changes nothing.
int CImageTable::CreateButtons() {
  if (m_pBtnPrev) return 1;
  // The controls start with an empty rectangle and get their places from OnSize.
  const CRect none(0, 0, 0, 0);
  m_pBtnPrev = new CButtonST;
  m_pBtnNext = new CButtonST;
  m_pPageText = new CStatic;
  CButtonST* buttons[2] = {m_pBtnPrev, m_pBtnNext};
  const UINT ids[2] = {IDC_PREV, IDC_NEXT};
  const int icons[2] = {IDI_PREV, IDI_NEXT};
  for (int i = 0; i < 2; i++) {
    buttons[i]->Create(L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this, ids[i]);
    buttons[i]->SetIcon(icons[i]);
    buttons[i]->OffsetColor(BTNST_COLOR_BK_IN, 30);
    buttons[i]->SetColor(BTNST_COLOR_FG_IN, RGB(0, 128, 0));
  }
  m_pPageText->Create(L"", WS_CHILD | WS_VISIBLE, none, this, IDC_PAGETEXT);
  if (::IsWindow(m_hWnd)) {
    CRect rc;
    GetClientRect(&rc);
    // Sends the current size again so that OnSize lays out the new controls, which it does only
    // while m_bResizeByClient is set.
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.Width(), rc.Height()));
  }
  return 1;
}

// Turning the flag on lays out the window at once. Turning it off leaves everything where it is,
// because OnSize then returns early.
void CImageTable::SetResizeByClient(int bResize) {
  m_bResizeByClient = bResize;
  if (::IsWindow(m_hWnd)) {
    CRect rc;
    GetClientRect(&rc);
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.Width(), rc.Height()));
  }
}

void CImageTable::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (!m_bResizeByClient || !::IsWindow(m_Grid.m_hWnd)) return;
  int gridBottom = cy;
  if (m_pBtnPrev && ::IsWindow(m_pBtnPrev->m_hWnd)) {
    // A strip of 20 units at the bottom is kept for the controls. In a 200 x 150 client area the
    // grid is 130 high, the buttons start at x = 164 and 182, and the text is 160 wide.
    const int top = cy - 20;
    gridBottom = top;
    m_pBtnNext->MoveWindow(cx - 18, top + 2, 18, 16);
    m_pBtnPrev->MoveWindow(cx - 36, top + 2, 18, 16);
    m_pPageText->MoveWindow(2, top + 2, std::max(0, cx - 36 - 2 - 2), 16);
  }
  // The max keeps the grid height from going negative in a window lower than the strip.
  m_Grid.MoveWindow(0, 0, cx, std::max(0, gridBottom));
  // Runs after the move, since the cell sizes are taken from the grid's window rectangle.
  OnSizeByRowCol();
}

void CImageTable::Init() {
  for (int r = 0; r < m_Grid.GetRowCount(); r++)
    for (int c = 0; c < m_Grid.GetColumnCount(); c++) {
      CGridCellBase* pCell = m_Grid.GetCell(r, c);
      if (!pCell) continue;
      pCell->SetType(GVK_IMAGE);
      pCell->SetFormat(CWndOpr::TurnCadAlignToDlg(1, 1));
    }
}

void CImageTable::Reset() {
  for (INT_PTR i = 0; i < m_arrImages.GetSize(); i++) m_arrImages[i].Reset();
  m_arrImages.RemoveAll();
}

void CImageTable::OnUpdateRowCol(int nRows, int nCols) {
  if (nRows < 1 || nCols < 1) return;
  // The counts are kept here as well as in the grid, and the paging arithmetic uses these copies,
  // so both must change together.
  m_nRows = nRows;
  m_nCols = nCols;
  m_Grid.SetRowCount(nRows);
  m_Grid.SetColumnCount(nCols);
  if (m_bResizeByClient) OnSizeByRowCol();
  else OnUpdateRowCol();
}

void CImageTable::OnUpdateRowCol() {
  if (m_nRows < 1 || m_nCols < 1) return;
  try {
    m_nPageCount = PageCount((int)m_arrImages.GetSize(), m_nRows, m_nCols);
    const int cy = Clamp((int)(m_nRows * m_dCellHeight + 6), 120, ::GetSystemMetrics(SM_CYSCREEN) - 200);
    // On a narrow screen the upper limit can fall below 120, and Clamp then returns 120.
    const int cx = Clamp((int)(m_nCols * m_dCellWidth + 6), 120, ::GetSystemMetrics(SM_CXSCREEN) / 2 - 300);
    SizeWindow(this, cx, cy);
    UpdatePageInfo();
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  }
}

void CImageTable::OnSizeByRowCol(int nRows, int nCols) {
  if (nRows < 1 || nCols < 1) return;
  m_nRows = nRows;
  m_nCols = nCols;
  m_Grid.SetRowCount(nRows);
  m_Grid.SetColumnCount(nCols);
  OnSizeByRowCol();
}

void CImageTable::OnSizeByRowCol() {
  if (!::IsWindow(m_Grid.m_hWnd) || m_nRows < 1 || m_nCols < 1) return;
  CRect rc;
  m_Grid.GetWindowRect(&rc);
  // Whole division without spreading the remainder: a height of 103 with 4 rows gives 25 each and
  // leaves 3 units over.
  for (int r = 0; r < m_Grid.GetRowCount(); r++) m_Grid.SetRowHeight(r, rc.Height() / m_nRows);
  for (int c = 0; c < m_Grid.GetColumnCount(); c++) m_Grid.SetColumnWidth(c, rc.Width() / m_nCols);
  m_Grid.Invalidate();
}

void CImageTable::UpdatePageInfo() {
  if (m_nRows >= 1 && m_nCols >= 1) m_nPageCount = PageCount((int)m_arrImages.GetSize(), m_nRows, m_nCols);
  ShowPageState(m_nCurPage, m_nPageCount, m_pBtnPrev, m_pBtnNext, m_pPageText);
  if (m_nRows < 1 || m_nCols < 1) return;
  CTableParam table;
  PageTable(m_arrImages, m_nRows, m_nCols, m_nCurPage, m_dCellHeight, m_dCellWidth, table);
  UpdateViewFromData(table);
  // Filling the page put the nominal cell sizes back, so they are fitted to the grid window once
  // more.
  if (m_bResizeByClient) OnSizeByRowCol();
}

void CImageTable::UpdateViewFromData(CTableParam& table) {
  // Cells are not editable here, in contrast to CViewGorsel, while picture dragging is switched on
  // in both.
  m_Grid.SetEditable(FALSE);
  m_Grid.m_bDragPicture = 1;
  FillGrid(m_Grid, table, m_nColor, m_nBackground);
}

void CImageTable::UpdateDataFromView(CTableParam& table) { ReadGrid(m_Grid, table); }

int CImageTable::GetCurSel(int nRow, int nCol) {
  if (nRow < 0 || nCol < 0 || nRow >= m_nRows || nCol >= m_nCols) return -1;
  // With 3 rows, 4 columns and page 1, row 2, column 1 gives 1 + 4 * (2 + 3) = 21.
  const INT_PTR index = nCol + (INT_PTR)m_nCols * (nRow + (INT_PTR)m_nRows * m_nCurPage);
  return index < m_arrImages.GetSize() ? (int)index : -1;
}

int CImageTable::GetCurSel() {
  CCellRange sel = m_Grid.GetSelectedCellRange();
  if (sel.GetMinRow() < 0 || sel.GetMinCol() < 0) return -1;
  return GetCurSel(sel.GetMinRow(), sel.GetMinCol());
}

int CImageTable::SetCurSel(int nIndex) {
  if (m_nRows < 1 || m_nCols < 1) return 1;
  // The limit of an empty list is -1, which becomes 0, so the division below never sees a negative
  // index.
  nIndex = std::max(0, std::min(nIndex, (int)m_arrImages.GetSize() - 1));
  m_nCurPage = nIndex / (m_nRows * m_nCols);
  const int rest = nIndex % (m_nRows * m_nCols);
  // The page is filled first and the cell selected afterwards, or the fill would replace the
  // selection.
  UpdatePageInfo();
  SelectOne(m_Grid, rest / m_nCols, rest % m_nCols);
  return 1;
}

// Counts from the page's first slot; GetCurSel is the one that adds the pages before it.
int CImageTable::GetCurPageSel() {
  CCellRange sel = m_Grid.GetSelectedCellRange();
  if (sel.GetMinRow() < 0 || sel.GetMinCol() < 0) return -1;
  return sel.GetMinRow() * m_nCols + sel.GetMinCol();
}

int CImageTable::SetCurPageSel(int nPos) {
  if (m_nRows < 1 || m_nCols < 1) return 1;
  nPos = Clamp(nPos, 0, m_nRows * m_nCols - 1);
  SelectOne(m_Grid, nPos / m_nCols, nPos % m_nCols);
  return 1;
}

void CImageTable::OnGetBlockOrder() {
  try {
    CTableParam table;
    UpdateDataFromView(table);
    // The start index belongs to the page now in the grid, so m_nCurPage must not change between
    // showing the page and calling this.
    TakeBlockOrder(m_arrImages, table, m_nCurPage * m_nRows * m_nCols);
    UpdatePageInfo();
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  }
}

void CImageTable::OnPrevPage() {
  // This may reach -1 on the first page; UpdatePageInfo clamps it before any use.
  m_nCurPage--;
  UpdatePageInfo();
}

void CImageTable::OnNextPage() {
  // Going past the last page is corrected in the same way.
  m_nCurPage++;
  UpdatePageInfo();
}

void CImageTable::OnGridDblClick(NMHDR* pNMHDR, LRESULT* pResult) {
  NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  CGridCellBase* pCell = m_Grid.GetCell(pItem->iRow, pItem->iColumn);
  if (pCell && m_bOpenImageDlg) OpenPreview(pCell);
  CWnd* pParent = GetParent();
  // The parent is told on every double click, even when no cell was hit or the preview is switched
  // off, and only after the modal preview has closed.
  if (pParent) pParent->SendMessage(WM_USER + 10, 0, 0);
  *pResult = 0;
}
