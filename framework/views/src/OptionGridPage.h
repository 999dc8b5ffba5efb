#pragma once
// What the layer and text-style option pages share: their grid, their
// context-menu entries, row deletion and the look of locked cells.
#include <afxwin.h>

#include <type_traits>

#include "BillRecord.h"
#include "GridCtrl.h"

namespace option_grid_page {

const COLORREF kLockedBack = 0xE0E0E0;
const COLORREF kFreeBack = 0xFFFFFF;
const int kDefaultRowHeight = 25;

// Creates the grid over the page's client area the first time; later only
// empties it. FALSE when the grid window could not be made.
BOOL CreatePageGrid(CWnd* pPage, CGridCtrl*& pGrid, UINT nID, int bNewRow);
// Appends the six entries (texts[i] runs prefix + i): a separator after the
// first, after the fifth only in new-entry mode, the sixth only then. Entries
// already in the list are not added twice.
void AddPageMenu(BillRecord& menu, const wchar_t* const texts[6], const wchar_t* prefix, int bNewRow);
// Deletes the selected rows from the last to the first and redraws; the
// new-entry row stays when bKeepLast is set.
void DeleteSelectedRows(CGridCtrl* pGrid, int bKeepLast);
// The grid window goes (when there is one) and the grid object is deleted.
void DestroyPageGrid(CGridCtrl*& pGrid);
// The logic of a row from its logic cell (column 1): -1 without the column,
// 0 for the custom option or nothing, 2 for the current-layer option, 1 for
// a reference entry.
int LogicOfRow(CGridCtrl* pGrid, int bShowLogic, int nRow, const wchar_t* custom);
extern const wchar_t kCurrentLayer[];
// The reference set of a page with a logic column: the reference page's
// grid read back now (its saved list while that page has no grid, or while
// another page is reading its own reference, so pages referring to each
// other stop), else the list, else nothing.
template <class Page, class Array, class Saved, class ReadAll>
void ReadReference(Page* self, Page* refView, Array* refData, Array& ref, Saved saved, ReadAll readAll) {
  static int reading = 0;
  ref.RemoveAll();
  if (refView && refView != self) {
    ref = saved(refView);
    if (reading || !refView->m_pGrid) return;
    reading = 1;
    readAll(refView, ref);
    reading = 0;
  } else if (refData) {
    ref = *refData;
  }
}

// The logic column's choices: the custom entry, the current layer, then
// each reference entry by its meaning.
template <class Array>
void LogicOptions(const Array& ref, const wchar_t* custom, CStringArray& options) {
  options.Add(custom);
  options.Add(kCurrentLayer);
  for (INT_PTR i = 0; i < ref.GetSize(); i++) options.Add(ref[i].m_sDesc);
}
// What an edit ending in a row does on either page: a meaning loses invalid
// characters (the new-entry text stays), a logic chosen refreshes its row by
// refresh(r). The new-entry row the edit may have typed in (the grid's last),
// or less than 1 when there is none to look at.
template <class Page, class Refresh>
int EndPageEdit(Page* page, NMHDR* pNMHDR, LRESULT* pResult, const wchar_t* newText, Refresh refresh) {
  *pResult = 0;
  const NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  CGridCtrl* pGrid = page->m_pGrid;
  const int r = pItem->iRow, c = pItem->iColumn;
  if (!pGrid || r < 1 || r >= pGrid->GetRowCount()) return 0;
  if (c == 0) {
    const CString text = pGrid->GetItemText(r, 0);
    if (text != newText) pGrid->SetItemText(r, 0, page->CheckErrorName(r, 1, text));
  } else if (c == 1 && page->m_bShowLogic) {
    refresh(r);
  }
  if (!page->m_bNewRow) return 0;
  return pGrid->GetRowCount() - 1;
}
// The reference set and the logic column's choices of a page (both empty
// without that column); readRef(ref) reads the reference set.
template <class Array>
struct PageLogic {
  Array ref;
  CStringArray options;
};
template <class Array, class ReadRef>
void ReadPageLogic(int bShowLogic, const wchar_t* custom, PageLogic<Array>& logic, ReadRef readRef) {
  if (!bShowLogic) return;
  readRef(logic.ref);
  LogicOptions(logic.ref, custom, logic.options);
}
// Row and column counts and the heading row of a whole refresh; headings[0]
// heads column 0, headings[1] the logic column, headings[2…] the rest.
void ShapePageGrid(CGridCtrl* pGrid, int nRecords, int nColumns, int nLogic, const wchar_t* const headings[]);
// The hidden record of a row starts with its logic: symbol and kind.
BillItem LogicItem(int nLogic, const CString& sLogic);
// Reads that first item back, when there is one.
void ReadLogicItem(const BillRecord& hidden, int& nLogic, CString& sLogic);
// The rows a refresh shows: every row on a whole refresh (nRow -1, the grid
// shaped first: counts change only then, so a row refresh keeps the rows typed
// below it), else nRow alone. A row with a record keeps its logic, and what
// hide(rec, hidden) adds, in the hidden record of column 0; show(r, rec) fills
// it (a default record beyond the records).
template <class Array, class Hide, class Show>
void ShowPageRows(CGridCtrl* pGrid, const Array& records, int nRow, int nColumns, int nLogic,
                  const wchar_t* const headings[], Hide hide, Show show) {
  using Record = std::decay_t<decltype(records[0])>;
  if (nRow == -1) ShapePageGrid(pGrid, (int)records.GetSize(), nColumns, nLogic, headings);
  const int last = pGrid->GetRowCount() - 1;
  for (int r = 1; r <= last; r++) {
    if (nRow != -1 && r != nRow) continue;
    const bool has = r - 1 < records.GetSize();
    const Record rec = has ? records[r - 1] : Record();
    if (has) {
      BillRecord hidden;
      BillItem symbol = LogicItem(rec.m_nLogic, rec.m_sLogic);
      hidden.Add(symbol);
      hide(rec, hidden);
      pGrid->SetItemXData(r, 0, hidden);
    }
    show(r, rec);
  }
}
// Reads back the rows up to end a read covers (all on a whole read, nRow -1,
// which empties records first; else nRow alone, records padded to it). Each
// row starts from its record as it was (a default one beyond them) with the
// logic its hidden record holds; unhide(r, rec, hidden) reads the rest of that
// and meaning(r, rec) the row's meaning. With the logic column the row's logic
// is then the user's; a row bound to a reference keeps its own values, others
// (and rows typed since the last read) take theirs by cells(r, rec). keep(r,
// rec, whole) files the record.
template <class Page, class Array, class Unhide, class Meaning, class Cells, class Keep>
void ReadPageRows(Page* page, Array& records, int nRow, int end, Unhide unhide, Meaning meaning, Cells cells,
                  Keep keep) {
  using Record = std::decay_t<decltype(records[0])>;
  const bool full = nRow == -1;
  const Array old = records;
  if (full) records.RemoveAll();
  else
    while (records.GetSize() < nRow) records.Add(Record());
  for (int r = 1; r <= end; r++) {
    if (!full && r != nRow) continue;
    Record rec = r - 1 < old.GetSize() ? old[r - 1] : Record();
    const BillRecord hidden = page->m_pGrid->GetItemXData(r, 0);
    ReadLogicItem(hidden, rec.m_nLogic, rec.m_sLogic);
    unhide(rec, hidden);
    const int carried = rec.m_nLogic;
    meaning(r, rec);
    if (page->m_bShowLogic) {
      rec.m_sLogic = page->m_pGrid->GetItemText(r, 1);
      rec.m_nLogic = page->ByUserState(r);
    }
    if (carried == 0 || !page->m_bShowLogic || r - 1 >= old.GetSize()) cells(r, rec);
    keep(r, rec, full);
  }
}
// The logic cell of a row: on a whole refresh from the record, else as the
// user left it, offered with the page's choices.
void ShowLogicCell(CGridCtrl* pGrid, int nRow, bool bFull, int nLogic, const CString& sLogic,
                   CStringArray& options, const wchar_t* custom);

// A plain text cell: a column that showed a list or a colour before the
// logic column came or went shows text again.
void SetPlainCell(CGridCtrl* pGrid, int nRow, int nCol);
// Height of the grid's last row, or the default when it has none.
int LastRowHeight(CGridCtrl* pGrid);
// Read-only with a grey back, or editable with a white one.
void SetCellLocked(CGridCtrl* pGrid, int nRow, int nCol, bool bLocked);

}  // namespace option_grid_page
