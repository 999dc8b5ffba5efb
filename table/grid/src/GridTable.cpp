// The exchange with the table model: filling the grid from a table, reading
// blocks back, the heading row and column, the sizes kept per grid name and
// the per-cell extra data.
#include <algorithm>
#include <memory>

#include "DataFile.h"
#include "DoubleArray.h"
#include "GridCtrl.h"
#include "GridInternal.h"
#include "StringOpr.h"
#include "TableGlobeInfo.h"
#include "WndOpr.h"

namespace {

const wchar_t kSizeSection[] = L"TABLESIZE";

// Drawing units to pixels: the product zoom x 5 first, truncated after +0.5.
int ToPixels(double value, double zoom) { return (int)(value * (zoom * 5) + 0.5); }

// Sets a cell's font height in pixels (the rest of its font kept).
void SetCellFontHeight(CGridCellBase* pCell, int nHeight) {
  LOGFONT lf;
  const LOGFONT* plf = pCell->GetFont();
  if (plf) lf = *plf;
  else memset(&lf, 0, sizeof(lf));
  lf.lfHeight = nHeight;
  pCell->SetFont(&lf);
}

void SetCellFont(CGridCellBase* pCell) {
  const LOGFONT* plf = pCell->GetFont();
  if (plf) {
    LOGFONT lf = *plf;
    pCell->SetFont(&lf);
  }
}

}  // namespace

// --- filling ---------------------------------------------------------------------------
void CGridCtrl::UpdateViewFromData(CTableParam& table) {
  GridDoing doing(this);
  const int h = m_bTableTitle ? 1 : 0;
  SetRowCount(table.nRow + h);
  SetColumnCount(table.nCol + h);
  if (m_bTableTitle) {
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    DrawTableTitle();
  }
  for (int i = 0; i < table.nRow && i < table.arRowHeight.GetSize(); i++)
    SetRowHeight(i + h, ToPixels(table.arRowHeight[i], m_dZoom));
  for (int j = 0; j < table.nCol && j < table.arColWidth.GetSize(); j++)
    SetColumnWidth(j + h, ToPixels(table.arColWidth[j], m_dZoom));
  UpdateViewFromData(CCellRange(h, h, h, h), table);
}

void CGridCtrl::UpdateViewFromData(CCellID cell, CTableParam& table) {
  GridDoing doing(this);
  SetRowCount(table.nRow + cell.row);
  SetColumnCount(table.nCol + cell.col);
  if (m_bTableTitle) {
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    DrawTableTitle();
  }
  for (int i = 0; i < table.nRow && i < table.arRowHeight.GetSize(); i++)
    SetRowHeight(i + cell.row, ToPixels(table.arRowHeight[i], m_dZoom));
  for (int j = 0; j < table.nCol && j < table.arColWidth.GetSize(); j++)
    SetColumnWidth(j + cell.col, ToPixels(table.arColWidth[j], m_dZoom));
  UpdateViewFromData(CCellRange(cell.row, cell.col, cell.row, cell.col), table);
}

void CGridCtrl::UpdateViewFromSelectData(CTableParam& table) {
  GridDoing doing(this);
  CCellRange sel = GetSelectedCellRange();
  UpdateViewFromData(CCellRange(sel.GetMinRow(), sel.GetMinCol(), sel.GetMinRow(), sel.GetMinCol()), table);
}

void CGridCtrl::UpdateViewFromData(CCellRange range, CTableParam& table) {
  GridDoing doing(this);
  m_bRedraw = FALSE;
  int r0 = range.GetMinRow(), c0 = range.GetMinCol();
  if (r0 < 0 || r0 >= m_nRows) r0 = 0;
  if (c0 < 0 || c0 >= m_nCols) c0 = 0;

  // The table is cut to the grid; the caller's model keeps the cut.
  if (r0 + table.nRow > m_nRows) table.nRow = std::max(0, m_nRows - r0);
  if (c0 + table.nCol > m_nCols) table.nCol = std::max(0, m_nCols - c0);
  table.ReviseParam();
  const int nRows = table.nRow, nCols = table.nCol;

  if (nRows > 0 && nCols > 0) {
    UnMergeCells(r0, c0, r0 + nRows - 1, c0 + nCols - 1);
    ApplyMergeRuns(r0, c0, table.arHorUnion, table.arVerUnion);
    FillCellsFromTable(r0, c0, table, &table);
  }

  m_bRedraw = TRUE;
  Refresh();
  SetSelectedRange(-1, -1, -1, -1);
}

// Only the run lists are copied: a large kept table (the clipboard's) is
// written as it stands.
void CGridCtrl::FillFromFittingTable(int r0, int c0, const CTableParam& table) {
  GridDoing doing(this);
  m_bRedraw = FALSE;
  if (table.nRow > 0 && table.nCol > 0) {
    UnMergeCells(r0, c0, r0 + table.nRow - 1, c0 + table.nCol - 1);
    UnionArray hor(table.arHorUnion), ver(table.arVerUnion);
    ApplyMergeRuns(r0, c0, hor, ver);
    FillCellsFromTable(r0, c0, table, NULL);
  }
  m_bRedraw = TRUE;
  Refresh();
  SetSelectedRange(-1, -1, -1, -1);
}

// The runs of a table as grid merges: a horizontal run meeting a vertical
// run at its first cell makes one block with it; what is left merges alone.
void CGridCtrl::ApplyMergeRuns(int r0, int c0, UnionArray& hor, UnionArray& ver) {
  CArray<CCellRange, const CCellRange&> blocks;
  for (INT_PTR h = 0; h < hor.GetSize();) {
    const sUnion H = hor[h];
    BOOL bPaired = FALSE;
    for (INT_PTR v = 0; v < ver.GetSize();) {
      const sUnion V = ver[v];
      if (V.nStart == H.nPlace && V.nPlace <= H.nEnd) {
        if (H.nStart < V.nPlace) {
          ver.RemoveAt(v);
          continue;
        }
        if (H.nStart == V.nPlace) {
          blocks.Add(CCellRange(V.nStart, H.nStart, V.nEnd, H.nEnd));
          hor.RemoveAt(h);
          ver.RemoveAt(v);
          bPaired = TRUE;
          break;
        }
      }
      v++;
    }
    if (!bPaired) h++;
  }
  for (INT_PTR v = 0; v < ver.GetSize(); v++) {
    const sUnion V = ver[v];
    for (INT_PTR h = hor.GetSize() - 1; h >= 0; h--)
      if (hor[h].nStart == V.nPlace && hor[h].nPlace > V.nStart && hor[h].nPlace <= V.nEnd) hor.RemoveAt(h);
  }
  for (INT_PTR h = 0; h < hor.GetSize(); h++)
    MergeCells(r0 + hor[h].nPlace, c0 + hor[h].nStart, r0 + hor[h].nPlace, c0 + hor[h].nEnd);
  for (INT_PTR v = 0; v < ver.GetSize(); v++)
    MergeCells(r0 + ver[v].nStart, c0 + ver[v].nPlace, r0 + ver[v].nEnd, c0 + ver[v].nPlace);
  for (INT_PTR b = 0; b < blocks.GetSize(); b++)
    MergeCells(r0 + blocks[b].minRow, c0 + blocks[b].minCol, r0 + blocks[b].maxRow, c0 + blocks[b].maxCol);
}

namespace grid_table {
bool HoldsPicture(const ImageSetup& setup) { return !setup.IsEmpty() || !setup.m_sName.IsEmpty(); }
}  // namespace grid_table

void CGridCtrl::FillCellsFromTable(int r0, int c0, const CTableParam& table, CTableParam* pModel) {
  using grid_table::HoldsPicture;
  const double D = m_dTextHeight;
  CTableGlobeInfo* pInfo = TableGlobeInfo();
  // A cell without a record of its own that would be given one reading as
  // the empty record stays without: a record weighs more than a plain cell,
  // and most cells written from a table are plain.
  auto setParam = [](CGridCellBase* pCell, const CellParam& param) {
    if (!pCell->m_pCellParam && pCell->GetType() != GVK_FORMULA && param.IsEmpty()) return;
    pCell->SetFormula(param, TRUE);
  };
  auto setHeight = [](CGridCellBase* pCell, double dHeight) {
    if (!pCell->m_pCellParam && pCell->GetTextHeight() == dHeight) return;
    pCell->SetTextHeight(dHeight);
  };
  // Rows visited, not reached: a packed table (the clipboard's) stays packed.
  table.VisitRows([&](INT_PTR rowIndex, const RowCell& row) {
    if (rowIndex >= table.nRow) return;
    const int i = (int)rowIndex;
    for (int j = 0; j < table.nCol && j < row.GetSize(); j++) {
      const sCellText& src = row.ElementAt(j);
      const int r = r0 + i, c = c0 + j;
      if (src.nKind == GVK_RICHTEXT && CStringOpr::IsRtf(src.sText)) SetCellType(r, c, 7);
      CGridCellBase* pCell = GetCell(r, c);
      if (!pCell || !IsCellEditable(r, c)) continue;
      // The formula code finds the cell by this hint instead of a search.
      pCell->m_idLastDraw = CCellID(r, c);
      pCell->SetType(src.nKind);
      const DWORD nFormat = CWndOpr::TurnCadAlignToDlg(src.m_nHAlign, src.m_nVAlign);
      if (src.nKind == GVK_IMAGE) {
        pCell->SetFormula(src.cParam, FALSE);
        pCell->SetFormat(nFormat);
        SetCellFontHeight(pCell, ToPixels(D, m_dZoom));
        pCell->SetTextHeight(D);
        ImageSetup image = src;
        pCell->SetPreImage(image);
        // The cell does not keep the text it held before the picture.
        pCell->SetText(m_bTurnText && pInfo ? pInfo->TurnTextDwg2Dlg(src.sText) : src.sText);
        continue;
      }
      // A text or empty cell does not keep a picture the cell held before.
      if (HoldsPicture(pCell->PreImage()) || HoldsPicture(src)) {
        ImageSetup image = src;
        pCell->SetPreImage(image);
      }
      if (!src.sText.IsEmpty()) {
        pCell->SetText(m_bTurnText && pInfo ? pInfo->TurnTextDwg2Dlg(src.sText) : src.sText);
        setParam(pCell, src.cParam);
        if (src.dTextHeight > 0.01) {
          pCell->SetFormat(nFormat);
          const double dHeight = (int)(src.dTextHeight * 2 + 0.5) / 2.0;
          if (pModel) pModel->ElementAt(i).ElementAt(j).dTextHeight = dHeight;
          SetCellFontHeight(pCell, ToPixels(dHeight, m_dZoom));
          setHeight(pCell, dHeight);
        }
      } else {
        pCell->SetFormat(DT_CENTER | DT_VCENTER);
        setParam(pCell, src.cParam);
        if (D > 0.01) SetCellFontHeight(pCell, ToPixels(D, m_dZoom));
        else SetCellFont(pCell);
        setHeight(pCell, D);
        pCell->SetText(L"");
      }
    }
  });
}

// --- reading ----------------------------------------------------------------------------
void CGridCtrl::UpdateDataFromView(CTableParam& table) {
  const int h = m_bTableTitle ? 1 : 0;
  UpdateDataFromView(CCellRange(h, h, m_nRows - 1, m_nCols - 1), table);
}

void CGridCtrl::UpdateDataFromView(CCellID cell, CTableParam& table) {
  UpdateDataFromView(CCellRange(cell.row, cell.col, m_nRows - 1, m_nCols - 1), table);
}

void CGridCtrl::UpdateDataFromSelectView(CTableParam& table) { UpdateDataFromView(GetSelectedCellRange(), table); }

void CGridCtrl::UpdateDataFromView(CCellRange range, CTableParam& table) { CaptureView(range, table, FALSE); }

void CGridCtrl::CaptureView(CCellRange range, CTableParam& table, BOOL bPack) {
  const int r0 = range.GetMinRow(), c0 = range.GetMinCol(), r1 = range.GetMaxRow(), c1 = range.GetMaxCol();
  table.ResetParam(1);
  table.nRow = std::max(0, r1 - r0 + 1);
  table.nCol = std::max(0, c1 - c0 + 1);
  const double scale = m_dZoom * 5;
  for (int r = r0; r <= r1; r++) table.arRowHeight.Add(std::max(0, GetRowHeight(r, 1)) / scale);
  for (int c = c0; c <= c1; c++) table.arColWidth.Add(std::max(0, GetColumnWidth(c, 1)) / scale);

  // Runs of the merged blocks whose master lies in the block: one per row
  // of a block wider than a column (blocks met row by row), one per column
  // of a block taller than a row (blocks met column by column).
  auto addRuns = [&](bool bHor) {
    const int nOuter0 = bHor ? r0 : c0, nOuter1 = bHor ? r1 : c1, nInner0 = bHor ? c0 : r0, nInner1 = bHor ? c1 : r1;
    for (int i = nOuter0; i <= nOuter1; i++)
      for (int j = nInner0; j <= nInner1; j++) {
        CGridCellBase* pCell = bHor ? GetCell(i, j) : GetCell(j, i);
        if (!pCell || !pCell->IsMerged()) continue;
        const CCellRange m = pCell->GetMergeRange();
        const int p0 = bHor ? m.minRow : m.minCol, p1 = bHor ? m.maxRow : m.maxCol;
        const int s0 = bHor ? m.minCol : m.minRow, s1 = bHor ? m.maxCol : m.maxRow;
        if (s1 <= s0) continue;
        for (int k = p0; k <= p1; k++) {
          sUnion run(k - nOuter0, s0 - nInner0, s1 - nInner0);
          run.ReviseParam();
          (bHor ? table.arHorUnion : table.arVerUnion).Add(run);
        }
      }
  };
  addRuns(true);
  addRuns(false);

  CTableGlobeInfo* pInfo = TableGlobeInfo();
  std::unique_ptr<CTableRowPacker> packer;
  if (bPack) packer.reset(new CTableRowPacker(table));
  else if (table.nRow > 0) table.SetSize(0, table.nRow);
  RowCell spare;  // each row in turn, when packing
  for (int r = r0; r <= r1; r++) {
    RowCell& row = packer ? spare : table.ElementAt(table.Add(RowCell()));
    // Filled in place; cells that do not exist are left out of the row.
    row.SetSize(std::max(0, c1 - c0 + 1));
    int n = 0;
    for (int c = c0; c <= c1; c++) {
      CGridCellBase* pCell = GetCell(r, c);
      if (!pCell) continue;
      sCellText& cell = row.ElementAt(n++);
      static_cast<ImageSetup&>(cell) = pCell->PreImage();
      CString text = pCell->GetText();
      cell.sText = m_bTurnText && pInfo ? pInfo->TurnTextDlg2Dwg(text) : text;
      cell.cParam = pCell->Param();
      cell.dTextHeight = pCell->GetTextHeight();
      cell.nKind = pCell->GetType();
      CWndOpr::TurnDlgAlignToCad(pCell->GetFormat(), cell.m_nHAlign, cell.m_nVAlign);
    }
    row.SetSize(n);
    if (packer) packer->Add(row);
  }
  if (packer) packer->Finish();
}

// --- headings -----------------------------------------------------------------------------
void CGridCtrl::DrawTableTitle() {
  const double H = 3.0;
  m_bTableTitle = 1;
  if (m_nRows < 1 || m_nCols < 1) return;
  m_arRowHeight[0] = (int)(H * 5 + 0.5) + 2;
  m_arColumnWidth[0] = 30;
  const DWORD nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  for (int j = 1; j < m_nCols; j++) {
    CGridCellBase* pCell = GetCell(0, j);
    if (!pCell) continue;
    CString n;
    n.Format(L"%d", j);
    pCell->SetText(CStringOpr::DecToA2Z(n));
    pCell->SetFormat(nFormat);
    SetCellFontHeight(pCell, (int)(H * 5 + 0.5));
    pCell->SetTextHeight(H);
  }
  for (int i = 1; i < m_nRows; i++) {
    CGridCellBase* pCell = GetCell(i, 0);
    if (!pCell) continue;
    CString n;
    n.Format(L"%d", i);
    pCell->SetText(n);
    pCell->SetFormat(nFormat);
    SetCellFontHeight(pCell, ToPixels(H, m_dZoom));
    pCell->SetTextHeight(H);
  }
  ResetScrollBars();
  if (::IsWindow(m_hWnd)) Invalidate();
}

// --- sizes kept per grid name ---------------------------------------------------------------
void CGridCtrl::SaveRowColumSize(CString name, int bCol, int bRow) {
  CTableGlobeInfo* pInfo = TableGlobeInfo();
  if (!pInfo) return;
  CDataFile file(pInfo->GetSettFile());
  if (bCol) {
    CDoubleArray widths;
    for (int c = 0; c < m_nCols; c++) widths.Add(GetColumnWidth(c, 1));
    file.SetData(kSizeSection, name + L"_COL", widths.GetDataToString());
  }
  if (bRow) {
    CDoubleArray heights;
    for (int r = 0; r < m_nRows; r++) heights.Add(GetRowHeight(r, 1));
    file.SetData(kSizeSection, name + L"_ROW", heights.GetDataToString());
  }
}

void CGridCtrl::LoadRowColumSize(CString name, int bCol, int bRow) {
  CTableGlobeInfo* pInfo = TableGlobeInfo();
  if (!pInfo) return;
  CDataFile file(pInfo->GetSettFile());
  if (bCol) {
    CString value = file.GetData(kSizeSection, name + L"_COL", CString());
    if (!value.IsEmpty()) {
      CDoubleArray widths;
      widths.SetDataByString(value);
      for (int i = 0; i < widths.GetSize() && i < m_nCols; i++) SetColumnWidth(i, (int)widths[i]);
    }
  }
  if (bRow) {
    CString value = file.GetData(kSizeSection, name + L"_ROW", CString());
    if (!value.IsEmpty()) {
      CDoubleArray heights;
      heights.SetDataByString(value);
      for (int i = 0; i < heights.GetSize() && i < m_nRows; i++) SetRowHeight(i, (int)heights[i]);
    }
  }
  if (::IsWindow(m_hWnd)) Invalidate();
}

// --- extra data -----------------------------------------------------------------------------
int CGridCtrl::SetItemXData(int nRow, int nCol, BillRecord record) {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return 0;
  CellParam param = pCell->GetFormula();
  param.billRecord = record;
  pCell->SetFormula(param, TRUE);
  return 1;
}

int CGridCtrl::GetItemXData(int nRow, int nCol, BillRecord& record) {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return 0;
  record = pCell->Param().billRecord;
  return 1;
}

BillRecord CGridCtrl::GetItemXData(int nRow, int nCol) {
  BillRecord record;
  GetItemXData(nRow, nCol, record);
  return record;
}
