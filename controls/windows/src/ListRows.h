#pragma once
// What the layer and text-style lists share: measuring rows again, drawing
// an owner-drawn row, finding the clicked column and placing an editor.
#include <afxcmn.h>

namespace dunmorrow_lists {

// Sends the list the position change that makes it measure its rows again.
void RemeasureRows(CListCtrl* pList);
// Draws a row: the item text inset in its label area, the other cells'
// texts inset from both sides; a selected row's label area takes the
// highlight colour only when bHighlight.
void DrawListRow(CListCtrl* pList, LPDRAWITEMSTRUCT lpDIS, int nLabelLeft, int nLabelRight, int nCellInset,
                 bool bHighlight);
// The column whose header span, shifted by the row's horizontal position,
// holds x; -1 for none.
int ColumnAt(const CListCtrl* pList, int nRow, int x);
// The editor's place over a cell: the header span shifted by the row's
// position, from its left + nLeftInset to its right - 3, the row's top to
// its bottom - 2.
CRect CellEditRect(const CListCtrl* pList, int nRow, int nCol, int nLeftInset);
// Places an edit over a cell with the text, all selected and in view, focused.
void OpenEditor(CEdit* pEdit, const CRect& rc, const CString& text);

}  // namespace dunmorrow_lists
