#pragma once
// What the layer and text-style option pages share: their grid, their
// context-menu entries, row deletion and the look of locked cells.
#include <afxwin.h>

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
// Row and column counts and the heading row of a whole refresh; headings[0]
// heads column 0, headings[1] the logic column, headings[2…] the rest.
void ShapePageGrid(CGridCtrl* pGrid, int nRecords, int nColumns, int nLogic, const wchar_t* const headings[]);
// The hidden record of a row starts with its logic: symbol and kind.
BillItem LogicItem(int nLogic, const CString& sLogic);
// Reads that first item back, when there is one.
void ReadLogicItem(const BillRecord& hidden, int& nLogic, CString& sLogic);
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
