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
// Height of the grid's last row, or the default when it has none.
int LastRowHeight(CGridCtrl* pGrid);
// Read-only with a grey back, or editable with a white one.
void SetCellLocked(CGridCtrl* pGrid, int nRow, int nCol, bool bLocked);

}  // namespace option_grid_page
