#pragma once
// Calls between the grid, its cells and the parts of the library that build
// on them (formulas, rich-text cells, in-place editors, the colour picker).
#include <afxwin.h>

#include "TableGlobeInfo.h"

class CGridCellBase;
class CGridCtrl;

// Re-evaluates the formulas that depend on the cell.
void GridFlashFormula(CGridCellBase* pCell, int nFlag);
// The content of a rich-text cell's drawing control as RTF; FALSE when the
// cell has no such control with a window.
BOOL GridRichCellRTF(CGridCellBase* pCell, CString& rtf);
// Loads text into a rich-text cell's control and reads it back as RTF.
BOOL GridRichCellNormalise(CGridCellBase* pCell, CString& text);
// Makes a rich-text cell's default character format follow a font.
void GridRichCellSetFont(CGridCellBase* pCell, const LOGFONT* plf);
// Runs the colour-index picker modally; IDOK with the chosen index.
int GridPickColorIndex(int& nIndex, int bByBlockLayer);
// Opens the plain in-place editor over a cell; NULL when none was made.
CWnd* GridCreateInPlaceEdit(CGridCtrl* pGrid, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol,
                            CString sInitText, UINT nFirstChar, LOGFONT* plf, int bKeepOpen);
// Registers the library's cursors and bitmap with its module.
void GridRegisterResources(HINSTANCE hModule);
class CImageList;
// The font icons (0 an SHX glyph, 1 "TT") at the screen's size; FALSE
// without them.
BOOL GridLoadFontIcons(CImageList& list);
// Where a font's name starts after its icon.
int GridFontIconRoom();

class CTitleTip;
class CCellRange;
// Destroys a per-row tool-tip window the grid made.
void GridDestroyTitleTip(CTitleTip* pTip);
// Makes the grid the title tip's parent window.
void GridSetTitleTipParent(CGridCtrl* pGrid);
// Closes the grid's fill dialog when it is open.
void GridCloseFillDialog(CGridCtrl* pGrid);
// Keeps on the clipboard what this process put there through OLE.
void GridFlushClipboard();
// Captures a range (whole: the whole grid) as a new undo record.
void GridRecordUndo(CGridCtrl* pGrid, const CCellRange& range, int bWhole);
// The shared cell of a virtual grid, filled for (nRow, nCol).
CGridCellBase* GridVirtualCell(const CGridCtrl* pGrid, int nRow, int nCol);
// Hides the title tip and forgets the text it showed.
void GridHideTitleTip(CGridCtrl* pGrid);
// Registers the grid as an OLE drop target (once).
void GridRegisterDropTarget(CGridCtrl* pGrid);
// Sends the end-of-edit display record (code -176, text and lParam) from a
// window (the grid or an editor) to an owner.
void GridSendEndEdit(CWnd* pOwner, CWnd* pFrom, int nRow, int nCol, const CString& text, LPARAM lParam);
// Page and arrow keys, which move between cells and may end an edit.
BOOL GridIsNavigationKey(UINT nChar);
// The edit part (id 1001) of an in-place list hands Ctrl with a navigation
// key down, and Tab, Return and Escape up, to its list: TRUE when handed.
BOOL GridEditPartHandsKeyDown(CWnd* pEditPart, UINT nChar, UINT nRepCnt, UINT nFlags);
BOOL GridEditPartHandsKeyUp(CWnd* pEditPart, UINT nChar, UINT nRepCnt, UINT nFlags);
// An edit part's pre-translation: key messages go straight to it (Tab,
// Return, Escape and the arrows belong to the edit, not to a dialog), system
// characters are swallowed. TRUE when the message was taken.
BOOL GridEditPartPreTranslate(MSG* pMsg);
// The keys that end an in-place editor's edit: a navigation key down when
// arrows end it or Ctrl is held, Tab, Return or Escape up. The key is kept
// in nEndKey and the focus goes back to the grid, whose taking it ends the
// edit. TRUE when the key ended it.
BOOL GridEditorKeyDownEnds(CWnd* pEditor, UINT nChar, BOOL bArrowsEnd, UINT& nEndKey);
BOOL GridEditorKeyUpEnds(CWnd* pEditor, UINT nChar, UINT& nEndKey);
// Reports an in-place editor's text to its owner (while the owner has a
// window) and closes the editor.
void GridEditorReportEnd(CWnd* pEditor, int nRow, int nCol, const CString& text, UINT nEndKey);
// An in-place combo box: the rectangle grows by nDropLines items of the
// cell's height (and a scroll bar) for the list; the items then come in the
// parent's font at the cell's height. The height is returned.
int GridDropComboRect(CRect& rect, int nDropLines);
void GridFillDropCombo(CComboBox* pCombo, CWnd* pParent, const CStringArray& items, int nItemHeight);
// Selects the initial text when it is an item, else shows it as typed; then
// the list drops down.
void GridShowDropCombo(CComboBox* pCombo, const CString& initText);
// Sorts by a column on a heading click: the other direction when it is the
// sort column already.
// False when the sort was refused (the user was told why).
bool GridSortOnHeading(CGridCtrl* pGrid, int nCol);
// The colours a cell draws with: its own, else those of its grid's default
// cell; a background of its own is always painted (bErase set). FALSE when
// there is no default cell.
BOOL GridCellColours(const CGridCellBase* pCell, COLORREF& crText, COLORREF& crBack, BOOL& bErase);
// Whether a cell is a check cell (a Shift-click then keeps the selection).
BOOL GridIsCheckCell(CGridCellBase* pCell);
// How a release treats the focus cell: 1 a button cell (nothing more), 2 a
// check cell (its click only), 0 any other (its click and a selection notice).
int GridCellClickKind(CGridCellBase* pCell);
// Opens the fill dialog over the grid's selection.
void GridOpenFillDialog(CGridCtrl* pGrid);
// Text a grid takes in (a text file, pasted text) may ask for at most this
// many cells, its rows times its columns: a few kilobytes of separators would
// otherwise ask for millions of cells.
const long long kGridMaxTextCells = 1 << 20;
// Nor may the cells it makes take more memory than this many bytes for each
// byte of the text, or than the floor when that is more: a ragged text (one
// long line, then many short ones) asks for far more cells than it has
// fields, each cell some hundred bytes.
const long long kGridTextBytesPerByte = 256;
const long long kGridTextFloorBytes = 16LL << 20;
