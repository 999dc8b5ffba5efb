// Grid edits shared by the table views and editors.
#include "TableGridEdit.h"

#include <algorithm>
#include <cstring>

#include "StringOpr.h"
#include "WndOpr.h"

namespace table_grid_edit {

// Applies edits to the cells selected in a grid, such as alignment, cell kind, text or picture
// size and added or removed lines, and fills the combo boxes that offer sizes. Selection comes
// first, since it tells whether there is a usable range; the editing methods treat the range
// bounds as inclusive and hold a GridDoing object while they change the grid. CGridKeptSizes works
// apart from these: Keep records line sizes in table units and in pixels, and a later Take puts
// back the units of lines whose pixels did not change.
const wchar_t* const kHeights[] = {L"2", L"2.5", L"3", L"3.5", L"4", L"4.5", L"5", L"5.5", L"6",
                                   L"6.5", L"7", L"7.5", L"8", L"8.5", L"9", L"9.5", L"10"};
const wchar_t* const kScales[] = {L"100%", L"90%", L"80%", L"70%", L"60%", L"50%",
                                  L"40%", L"30%", L"25%", L"20%", L"15%", L"10%"};

}  // namespace table_grid_edit

using namespace table_grid_edit;

double CTableGridEdit::ClampZoom(double zoom) { return std::max(0.05, std::min(zoom, 64.0)); }

CString CTableGridEdit::Percent(double zoom) {
  CString text;
  // The cast drops the fraction, so 0.333 gives 33%.
  text.Format(L"%d%%", (int)(zoom * 100));
  return text;
}

CString CTableGridEdit::BoxText(CComboBox& box) {
  CString text;
  const int sel = box.GetCurSel();
  // While a new list pick is being announced the edit part can still hold the old text, so a
  // selected item is read from the list and only typed text from the window.
  if (sel >= 0) box.GetLBText(sel, text);
  else box.GetWindowText(text);
  return text;
}

void CTableGridEdit::ShowTextHeights(CComboBox& box, double height) {
  if (!box.GetSafeHwnd()) return;
  box.ResetContent();
  for (const wchar_t* h : kHeights) box.AddString(h);
  // Set last because ResetContent also clears the edit part; the height need not be one of the
  // listed values.
  box.SetWindowText(CStringOpr::TrimZero(height, -1, 1));
}

void CTableGridEdit::ShowImageScales(CComboBox& box, double scale) {
  if (!box.GetSafeHwnd()) return;
  box.ResetContent();
  for (const wchar_t* s : kScales) box.AddString(s);
  CString text;
  // Held between 5% and 100% and rounded to a whole percent: 0.256 shows 26%, 2.0 shows 100%.
  text.Format(L"%.0f%%", std::max(0.05, std::min(scale, 1.0)) * 100);
  box.SetWindowText(text);
}

int CTableGridEdit::Selection(CGridCtrl* grid, CCellRange& range) {
  if (!grid) return 0;
  range = grid->GetSelectedCellRange();
  // With a grid, range has been written even when the answer is 0, so the result must be tested
  // before range is used.
  return range.GetMinRow() >= 0 && range.GetMinCol() >= 0 && range.GetMaxRow() >= range.GetMinRow() &&
         range.GetMaxCol() >= range.GetMinCol();
}

// A negative nHorz or nVert means "leave that direction alone". With nHorz 2 and nVert -1 each
// cell gets horizontal 2 and keeps its own vertical value; on return horz is 2 and vert is that of
// the last cell visited.
void CTableGridEdit::AlignCells(CGridCtrl* grid, const CCellRange& range, int nHorz, int nVert, int& horz,
                                int& vert) {
  horz = vert = 1;
  {
    GridDoing doing(grid, range);
    for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++)
      for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
        CGridCellBase* cell = grid->GetCell(r, c);
        if (!cell) continue;
        CWndOpr::TurnDlgAlignToCad(cell->GetFormat(), horz, vert);
        if (nHorz >= 0) horz = nHorz;
        if (nVert >= 0) vert = nVert;
        cell->SetFormat(CWndOpr::TurnCadAlignToDlg(horz, vert));
      }
  }
  // Repeated for a range in which no cell exists, where the loop never reaches its own
  // assignments.
  if (nHorz >= 0) horz = nHorz;
  if (nVert >= 0) vert = nVert;
}

void CTableGridEdit::SetCellsKind(CGridCtrl* grid, const CCellRange& range, int kind) {
  GridDoing doing(grid, range);
  for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++)
    for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
      grid->SetCellType(r, c, 0);
      // Fetched after SetCellType, so that a pointer from before the type change is never used.
      if (CGridCellBase* cell = grid->GetCell(r, c)) cell->SetType(kind);
    }
}

void CTableGridEdit::SizeCells(CGridCtrl* grid, const CCellRange& range, int imageMode, double number,
                               double zoom) {
  // A box emptied while typing is no size: the cells keep theirs.
  if (!imageMode && number <= 0) return;
  GridDoing doing(grid, range);
  for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++)
    for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
      CGridCellBase* cell = grid->GetCell(r, c);
      if (!cell) continue;
      if (imageMode) {
        ImageSetup picture = cell->GetPreImage();
        // number is a percentage here: 30 gives 0.3, 250 gives 1.0, and 0 gives the lowest scale,
        // 0.05.
        picture.m_dScale = std::max(0.05, std::min(number / 100, 1.0));
        cell->SetPreImage(picture);
      } else {
        LOGFONT lf;
        // Starting from the cell's own font keeps its face, weight and style; only the height is
        // replaced below.
        if (const LOGFONT* plf = cell->GetFont()) lf = *plf;
        else memset(&lf, 0, sizeof(lf));
        // Five pixels per unit of height at zoom 1, rounded: height 3.5 gives 17.5 and so 18. The
        // height without zoom is stored beside it by SetTextHeight.
        lf.lfHeight = (int)(number * 5 * zoom + 0.5);
        cell->SetFont(&lf);
        cell->SetTextHeight(number);
      }
    }
}

void CTableGridEdit::InsertLines(CGridCtrl* grid, const CCellRange& range, int bRows, int bAfter) {
  // The heading row and column are never a target.
  const int first = std::max(1, bRows ? range.GetMinRow() : range.GetMinCol());
  const int last = bRows ? range.GetMaxRow() : range.GetMaxCol();
  if (last < first) return;
  GridDoing doing(grid);
  std::vector<int> sizes;
  // All sizes are read before the first insertion, because each insertion shifts the indexes of
  // the lines behind it.
  for (int i = first; i <= last; i++) sizes.push_back(bRows ? grid->GetRowHeight(i, 1) : grid->GetColumnWidth(i, 1));
  for (int i = first; i <= last; i++) {
    const int at = bAfter ? last + 1 + (i - first) : i;
    const int made = bRows ? grid->InsertRow(L"", at) : grid->InsertColumn(L"", DT_CENTER | DT_VCENTER, at);
    if (made < 0) continue;
    if (bRows) grid->SetRowHeight(made, sizes[i - first]);
    else grid->SetColumnWidth(made, sizes[i - first]);
  }
  if (::IsWindow(grid->m_hWnd)) grid->Invalidate();
  grid->DrawTableTitle();
}

void CTableGridEdit::DeleteLines(CGridCtrl* grid, const CCellRange& range, int bRows) {
  const int first = std::max(1, bRows ? range.GetMinRow() : range.GetMinCol());
  const int last = bRows ? range.GetMaxRow() : range.GetMaxCol();
  if (last < first) return;
  GridDoing doing(grid);
  // Runs from the end, so that a deletion does not shift the lines still to be deleted.
  for (int i = last; i >= first; i--) {
    if (bRows) grid->DeleteRow(i);
    else grid->DeleteColumn(i);
  }
  grid->ResetSelectedRange();
  if (::IsWindow(grid->m_hWnd)) grid->Invalidate();
  grid->DrawTableTitle();
}

void CGridKeptSizes::Keep(CGridCtrl* grid, const CTableParam& table) {
  // With a heading, table row 0 is grid row 1, and likewise for columns.
  const int h = grid->m_bTableTitle ? 1 : 0;
  m_rowUnits.assign(table.arRowHeight.GetData(), table.arRowHeight.GetData() + table.arRowHeight.GetSize());
  m_colUnits.assign(table.arColWidth.GetData(), table.arColWidth.GetData() + table.arColWidth.GetSize());
  m_rowPixels.clear();
  m_colPixels.clear();
  for (size_t i = 0; i < m_rowUnits.size(); i++) m_rowPixels.push_back(grid->GetRowHeight((int)i + h, 1));
  for (size_t i = 0; i < m_colUnits.size(); i++) m_colPixels.push_back(grid->GetColumnWidth((int)i + h, 1));
}

// Needs an earlier Keep. Lines are matched by index, and those beyond the recorded count are left
// alone. Equal pixels mean the line was not resized, so its exact recorded unit replaces the value
// now in the table.
void CGridKeptSizes::Take(CGridCtrl* grid, CTableParam& table) const {
  const int h = grid->m_bTableTitle ? 1 : 0;
  for (INT_PTR i = 0; i < table.arRowHeight.GetSize() && i < (INT_PTR)m_rowUnits.size(); i++)
    if (grid->GetRowHeight((int)i + h, 1) == m_rowPixels[i]) table.arRowHeight[i] = m_rowUnits[i];
  for (INT_PTR i = 0; i < table.arColWidth.GetSize() && i < (INT_PTR)m_colUnits.size(); i++)
    if (grid->GetColumnWidth((int)i + h, 1) == m_colPixels[i]) table.arColWidth[i] = m_colUnits[i];
}
