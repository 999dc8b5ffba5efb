/*
 * Shows a table in a grid for editing and keeps the frame's toolbars in step with the selected
 * cell. UpdateViewFromData makes the grid on its first call and refills it later;
 * UpdateDataFromView reads it back, and until then the user's edits are in the grid alone. Cell
 * commands take the grid's selection, change its cells and, where the bars show that property,
 * update them. The bars' boxes work the other way too, setting zoom and cell size, so code that
 * writes to a box raises m_bWritingBox first and the handlers then hold still.
 */
#include "ViewTable.h"

#include <afxext.h>

#include <algorithm>
#include <vector>

#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "MainToolBar.h"
#include "StringOpr.h"
#include "WndOpr.h"

namespace view_table {

const wchar_t kZoomSection[] = L"Morlacke_Dialog";
const wchar_t kZoomKey[] = L"ZoomView";
const wchar_t kFilter[] = L"Morlacke File(*.mkf)|*.mkf ||";
double ClampZoom(double zoom) { return CTableGridEdit::ClampZoom(zoom); }
CString BoxText(CComboBox& box) { return CTableGridEdit::BoxText(box); }
CString Percent(double zoom) { return CTableGridEdit::Percent(zoom); }

// Works like a group of radio buttons: the first pass gives each button a plain checkbox style,
// which drops its check, then one is checked. An id that has no button on the bar gives index -1
// and is passed over.
void CheckOne(CMainToolBar* pBar, const UINT* ids, int n, UINT nChecked) {
  for (int i = 0; i < n; i++) {
    const int index = pBar->CommandToIndex(ids[i]);
    if (index >= 0) pBar->SetButtonStyle(index, TBBS_CHECKBOX);
  }
  const int index = pBar->CommandToIndex(nChecked);
  if (index >= 0) pBar->SetButtonStyle(index, TBBS_CHECKBOX | TBBS_CHECKED);
}

// The selected range; false when nothing is selected.
bool Selection(CGridCtrl* pGrid, CCellRange& range) { return CTableGridEdit::Selection(pGrid, range) != 0; }

// The table editor frame or a frame derived from it, found by class name
// (plug-ins and tests bring frames of that name of their own).
bool IsTableFrame(CRuntimeClass* pClass) {
  for (; pClass; pClass = pClass->m_pBaseClass)
    if (pClass->m_lpszClassName && strcmp(pClass->m_lpszClassName, "CFrameTable") == 0) return true;
  return false;
}

// The range grown until no merged block crosses its border.
CCellRange WithWholeMerges(CGridCtrl* pGrid, CCellRange range) {
  // Repeats until a pass adds nothing, since a block taken in can bring cells of another block
  // with it. Columns 1 to 2 with a block over 2 to 4 become 1 to 4, and the next pass looks
  // through 3 and 4 as well. The range only grows and the grid is finite, so the loop ends.
  for (;;) {
    CCellRange grown = range;
    for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++)
      for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
        CGridCellBase* pCell = pGrid->GetCell(r, c);
        if (!pCell) continue;
        if (pCell->IsMerged()) grown = grown.Add(pCell->GetMergeRange());
        // A cell covered by a merge points to its master cell by id; the block's extent is read
        // from the master.
        if (pCell->IsMergeWithOthers()) {
          CGridCellBase* pMaster = pGrid->GetCell(pCell->GetMergeCellID());
          if (pMaster && pMaster->IsMerged()) grown = grown.Add(pMaster->GetMergeRange());
        }
      }
    if (grown == range) return range;
    range = grown;
  }
}

void Repaint(CGridCtrl* pGrid) {
  if (pGrid && ::IsWindow(pGrid->m_hWnd)) pGrid->Invalidate();
}

}  // namespace view_table

using namespace view_table;

IMPLEMENT_DYNCREATE(CViewTable, CView)

BEGIN_MESSAGE_MAP(CViewTable, CView)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_HELPINFO()
  ON_NOTIFY(GVN_SELCHANGED, CViewTable::IDC_GRID, &CViewTable::OnGridEndSelChange)
  ON_CBN_SELCHANGE(CViewTable::IDC_ZOOMBOX, &CViewTable::OnSelectViewZoomed)
  ON_CBN_KILLFOCUS(CViewTable::IDC_ZOOMBOX, &CViewTable::OnSelectViewZoomed)
  ON_CBN_EDITCHANGE(CViewTable::IDC_ZOOMBOX, &CViewTable::OnSelectViewZooming)
  ON_CBN_SELCHANGE(CViewTable::IDC_SIZEBOX, &CViewTable::OnSelectFontSize)
  ON_CBN_EDITCHANGE(CViewTable::IDC_SIZEBOX, &CViewTable::OnSelectFontSize)
  ON_CBN_KILLFOCUS(CViewTable::IDC_SIZEBOX, &CViewTable::OnSelectFontSize)
  ON_COMMAND(32955, &CViewTable::OnMenuitemCopy)
  ON_COMMAND(32953, &CViewTable::OnMenuitemCut)
  ON_COMMAND(32957, &CViewTable::OnMenuitemPaste)
  ON_COMMAND(32943, &CViewTable::OnMenuitemMerge)
  ON_COMMAND(32945, &CViewTable::OnMenuitemUnmerge)
  ON_COMMAND(32787, &CViewTable::OnTableUndo)
  ON_COMMAND(32790, &CViewTable::OnTableRedo)
  ON_COMMAND(32927, &CViewTable::OnMenuitemHLeft)
  ON_COMMAND(32929, &CViewTable::OnMenuitemHCenter)
  ON_COMMAND(32931, &CViewTable::OnMenuitemHRight)
  ON_COMMAND(32933, &CViewTable::OnMenuitemVTop)
  ON_COMMAND(32936, &CViewTable::OnMenuitemVCenter)
  ON_COMMAND(32937, &CViewTable::OnMenuitemVBom)
  ON_COMMAND(32954, &CViewTable::OnMenuitemText)
  ON_COMMAND(32956, &CViewTable::OnMenuitemImage)
  ON_COMMAND(32960, &CViewTable::OnMenuitemFormula)
  ON_COMMAND(32867, &CViewTable::OnTableRich)
  ON_COMMAND(32869, &CViewTable::OnMenuitemInRow)
  ON_COMMAND(32879, &CViewTable::OnMenuitemInBRow)
  ON_COMMAND(32871, &CViewTable::OnMenuitemInCol)
  ON_COMMAND(32881, &CViewTable::OnMenuitemInBCol)
  ON_COMMAND(32875, &CViewTable::OnMenuitemDelRow)
  ON_COMMAND(32877, &CViewTable::OnMenuitemDelCol)
  ON_COMMAND(32949, &CViewTable::OnMenuitemHFlip)
  ON_COMMAND(32951, &CViewTable::OnMenuitemVFlip)
  ON_COMMAND(32959, &CViewTable::OnMenuitemRowh)
  ON_COMMAND(32961, &CViewTable::OnMenuitemColw)
  ON_COMMAND(32972, &CViewTable::OnMenuitemClose)
  ON_COMMAND(32939, &CViewTable::OnMenuitemImexcel)
  ON_COMMAND(32942, &CViewTable::OnMenuitemExexcel)
  ON_COMMAND(32860, &CViewTable::OnMenuitemContent)
END_MESSAGE_MAP()

CViewTable::CViewTable()
    : m_pGrid(NULL), m_bActivated(1), m_nTableSource(0), m_nSizeBoxMode(0), m_dZoom(1.0), m_bWritingBox(0) {}

void CViewTable::SetBoxText(CComboBox& box, const CString& text) {
  // A counter rather than a flag, so a write inside another does not lift the guard early.
  // Changing the box can make it send a change notice, and ApplyZoom and OnSelectFontSize return
  // at once while the count is above zero.
  m_bWritingBox++;
  box.SetWindowText(text);
  m_bWritingBox--;
}

CViewTable::~CViewTable() { delete m_pGrid; }

void CViewTable::OnDraw(CDC*) {}

BOOL CViewTable::OnHelpInfo(HELPINFO*) { return TRUE; }

void CViewTable::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // WM_SIZE arrives while the view is being created, before OnInitialUpdate has made the grid.
  if (m_pGrid && ::IsWindow(m_pGrid->m_hWnd)) m_pGrid->MoveWindow(0, 0, cx, cy);
}

void CViewTable::OnInitialUpdate() {
  CView::OnInitialUpdate();
  CDataFile file(FrameGlobeInfo()->GetSettFile());
  // The zoom is read before the table is shown because UpdateViewFromData hands it to the grid. It
  // is clamped since the settings file may hold any number.
  m_dZoom = ClampZoom(file.GetData(kZoomSection, kZoomKey, m_dZoom));
  if (CMainToolBar* pBar = GetToolBarFile()) SetBoxText(pBar->m_wndComboBox, Percent(m_dZoom));
  UpdateViewFromData(m_Table);
}

void CViewTable::OnDestroy() {
  CDataFile file(FrameGlobeInfo()->GetSettFile());
  file.SetData(kZoomSection, kZoomKey, m_dZoom);
  CView::OnDestroy();
}

BOOL CViewTable::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE && !m_bActivated) {
    SetActiveWindow();
    m_bActivated = 1;
  }
  // Returning 0 leaves Esc and Enter unconsumed, so they go on to the window they were sent to
  // without the base class's handling.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return 0;
  return CWnd::PreTranslateMessage(pMsg);
}

// --- the table in and out ---------------------------------------------------------------
void CViewTable::UpdateViewFromData(CTableParam& table) {
  // The first call makes the grid and opens no undo step, so an undo does not go back to a time
  // before the first table.
  if (!m_pGrid) {
    m_pGrid = new CGridCtrl;
    CRect rc;
    GetClientRect(&rc);
    m_pGrid->Create(rc, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    m_pGrid->m_bTableTitle = 1;
    m_pGrid->SetEditable(TRUE);
    m_pGrid->EnableDragAndDrop(TRUE);
    m_pGrid->m_bEnableUndo = 1;
    m_pGrid->EnableTitleTips(FALSE);
    m_pGrid->m_dZoom = m_dZoom;
    table.ReviseParam();
    m_pGrid->UpdateViewFromData(table);
    // Keep follows each fill; ApplyZoom calls its counterpart Take after reading the grid and
    // before the next fill.
    m_kept.Keep(m_pGrid, table);
    return;
  }
  // One step: the grid as it was is what an undo brings back.
  GridDoing doing(m_pGrid);
  m_pGrid->DeleteAllItems();
  m_pGrid->m_dZoom = m_dZoom;
  table.ReviseParam();
  m_pGrid->UpdateViewFromData(table);
  m_kept.Keep(m_pGrid, table);
}

void CViewTable::UpdateDataFromView(CTableParam& table) {
  if (m_pGrid) m_pGrid->UpdateDataFromView(table);
}

void CViewTable::UpdateDataFromSelectView(CTableParam& table) {
  if (m_pGrid) m_pGrid->UpdateDataFromSelectView(table);
}

void CViewTable::UpdateCellPreviewImage(ImageSetup& setup) {
  CCellRange range;
  if (!Selection(m_pGrid, range)) return;
  {
    // One undo step for the whole range, closed by the inner block before the toolbar is touched.
    GridDoing doing(m_pGrid, range);
    for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++)
      for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
        CGridCellBase* pCell = m_pGrid->GetCell(r, c);
        if (!pCell) continue;
        pCell->SetType(GVK_IMAGE);
        // Each cell gets its own copy, so nothing SetPreImage does to its argument reaches the
        // next cell or the caller.
        ImageSetup copy = setup;
        pCell->SetPreImage(copy);
      }
    Repaint(m_pGrid);
  }
  UpdateToolBarTextOrImage(GVK_IMAGE);
}

// --- the frame's bars -----------------------------------------------------------------------
CMainToolBar* CViewTable::FrameBar(UINT nID) {
  CWnd* pParent = GetParent();
  // A bar is handed out only if the parent is a table frame and its title contains Table, case
  // included. Otherwise the result is NULL, which the callers test, so the view also works in a
  // frame without these bars.
  if (!pParent || !IsTableFrame(pParent->GetRuntimeClass())) return NULL;
  CString title;
  pParent->GetWindowText(title);
  if (title.Find(L"Table") < 0) return NULL;
  CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(pParent);
  return pFrame ? dynamic_cast<CMainToolBar*>(pFrame->GetControlBar(nID)) : NULL;
}

CMainToolBar* CViewTable::GetToolBarFile() { return FrameBar(IDW_BAR_FILE); }
CMainToolBar* CViewTable::GetToolBarEdit() { return FrameBar(IDW_BAR_EDIT); }
CMainToolBar* CViewTable::GetToolBarRich() { return FrameBar(IDW_BAR_RICH); }
CMainToolBar* CViewTable::GetToolBarFunc() { return FrameBar(IDW_BAR_FUNC); }

void CViewTable::UpdateToolBarTextOrImage(int nKind) {
  CMainToolBar* pBar = GetToolBarFile();
  if (!pBar) return;
  static const UINT ids[] = {32954, 32867, 32956, 32960};
  const UINT checked = nKind == GVK_FORMULA ? 32960 : nKind == GVK_IMAGE ? 32956 : nKind == GVK_RICHTEXT ? 32867 : 32954;
  CheckOne(pBar, ids, 4, checked);
}

void CViewTable::UpdateToolBarAlign(int nHorz, int nVert) {
  CMainToolBar* pBar = GetToolBarEdit();
  if (!pBar) return;
  static const UINT horz[] = {32927, 32929, 32931}, vert[] = {32933, 32936, 32937};
  // 0 is left or top, 2 right or bottom, anything else the middle; SetAlign uses the same codes.
  CheckOne(pBar, horz, 3, nHorz == 0 ? 32927 : nHorz == 2 ? 32931 : 32929);
  CheckOne(pBar, vert, 3, nVert == 0 ? 32933 : nVert == 2 ? 32937 : 32936);
}

void CViewTable::UpdateToolBarTextSize(double dHeight) {
  CMainToolBar* pBar = GetToolBarEdit();
  if (!pBar) return;
  // Text heights and picture scales share one combo box. m_nSizeBoxMode records which of them it
  // holds, 0 or 1, and OnSelectFontSize goes by it when the user picks a value.
  m_bWritingBox++;
  CTableGridEdit::ShowTextHeights(pBar->m_wndComboBox, dHeight);
  m_nSizeBoxMode = 0;
  m_bWritingBox--;
  Repaint(m_pGrid);
}

void CViewTable::UpdateToolBarImageScale(double dScale) {
  CMainToolBar* pBar = GetToolBarEdit();
  if (!pBar) return;
  m_bWritingBox++;
  CTableGridEdit::ShowImageScales(pBar->m_wndComboBox, dScale);
  m_nSizeBoxMode = 1;
  m_bWritingBox--;
  Repaint(m_pGrid);
}

void CViewTable::OnGridEndSelChange(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  CGridCellBase* pCell = m_pGrid ? m_pGrid->GetCell(pItem->iRow, pItem->iColumn) : NULL;
  if (!pCell) return;
  int h = 1, v = 1;
  CWndOpr::TurnDlgAlignToCad(pCell->GetFormat(), h, v);
  UpdateToolBarAlign(h, v);
  const int kind = pCell->GetType();
  if (kind == GVK_IMAGE) UpdateToolBarImageScale(pCell->PreImage().m_dScale);
  else UpdateToolBarTextSize(pCell->GetTextHeight());
  UpdateToolBarTextOrImage(kind);
}

void CViewTable::OnSelectFontSize() {
  CMainToolBar* pBar = GetToolBarEdit();
  CCellRange range;
  if (m_bWritingBox || !pBar || !Selection(m_pGrid, range)) return;
  // Runs on each change of the typed text too, so typing 12 passes 1 and then 12. Text that does
  // not begin with a number reads as 0.
  CTableGridEdit::SizeCells(m_pGrid, range, m_nSizeBoxMode == 1, _wtof(BoxText(pBar->m_wndComboBox)), m_dZoom);
  Repaint(m_pGrid);
}

// --- zoom ----------------------------------------------------------------------------------------
void CViewTable::ApplyZoom(bool bRewrite) {
  CMainToolBar* pBar = GetToolBarFile();
  if (m_bWritingBox || !pBar || !m_pGrid) return;
  // Held until the method returns, so it also spans the undo step UpdateViewFromData opens; a zoom
  // changes how the table looks and is no edit to take back.
  GridNoDoing nodoing(m_pGrid);
  CTableParam table;
  // The cells are read while the grid still has the old zoom, then put back at the new one. A
  // local table is used, so m_Table does not change.
  m_pGrid->UpdateDataFromView(table);
  m_kept.Take(m_pGrid, table);
  // _wtof stops at the percent sign: 150% gives 150, so the zoom is 1.5 before clamping. Text
  // without a number gives 0 and goes through the clamp as well.
  m_dZoom = ClampZoom(_wtof(BoxText(pBar->m_wndComboBox)) / 100);
  // While the user is still typing the box is left alone, or a half-typed 1 could be replaced
  // before the 50 of 150 comes.
  if (bRewrite) SetBoxText(pBar->m_wndComboBox, Percent(m_dZoom));
  m_pGrid->m_dZoom = m_dZoom;
  UpdateViewFromData(table);
}

void CViewTable::OnSelectViewZoomed() { ApplyZoom(true); }
void CViewTable::OnSelectViewZooming() { ApplyZoom(false); }

// --- cell commands --------------------------------------------------------------------------------
void CViewTable::OnMenuitemCopy() {
  if (m_pGrid) m_pGrid->OnEditCopy();
}
void CViewTable::OnMenuitemCut() {
  if (m_pGrid) m_pGrid->OnEditCut();
}
void CViewTable::OnMenuitemPaste() {
  if (m_pGrid) m_pGrid->OnEditPaste();
}
void CViewTable::OnMenuitemMerge() {
  if (m_pGrid) m_pGrid->MergeSelectedCells();
}
void CViewTable::OnMenuitemUnmerge() {
  if (m_pGrid) m_pGrid->UnMergeSelectedCells();
}
void CViewTable::OnTableUndo() {
  if (m_pGrid) m_pGrid->Undo();
}
void CViewTable::OnTableRedo() {
  if (m_pGrid) m_pGrid->Redo();
}

// nHorz or nVert -1: that code stays as the cell has it.
void CViewTable::SetAlign(int nHorz, int nVert) {
  CCellRange range;
  if (!Selection(m_pGrid, range)) return;
  int h = 1, v = 1;
  CTableGridEdit::AlignCells(m_pGrid, range, nHorz, nVert, h, v);
  Repaint(m_pGrid);
  UpdateToolBarAlign(h, v);
}

void CViewTable::OnMenuitemHLeft() { SetAlign(0, -1); }
void CViewTable::OnMenuitemHCenter() { SetAlign(1, -1); }
void CViewTable::OnMenuitemHRight() { SetAlign(2, -1); }
void CViewTable::OnMenuitemVTop() { SetAlign(-1, 0); }
void CViewTable::OnMenuitemVCenter() { SetAlign(-1, 1); }
void CViewTable::OnMenuitemVBom() { SetAlign(-1, 2); }

void CViewTable::SetKind(int nKind) {
  CCellRange range;
  if (!Selection(m_pGrid, range)) return;
  if (nKind == GVK_RICHTEXT) {
    GridDoing doing(m_pGrid, range);
    for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++)
      for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) m_pGrid->SetCellType(r, c, GVK_RICHTEXT);
  } else {
    CTableGridEdit::SetCellsKind(m_pGrid, range, nKind);
  }
  Repaint(m_pGrid);
  UpdateToolBarTextOrImage(nKind);
}

void CViewTable::OnMenuitemText() { SetKind(GVK_TEXT); }
void CViewTable::OnMenuitemImage() { SetKind(GVK_IMAGE); }
void CViewTable::OnMenuitemFormula() { SetKind(GVK_FORMULA); }
void CViewTable::OnTableRich() { SetKind(GVK_RICHTEXT); }

// --- rows and columns ----------------------------------------------------------------------------
void CViewTable::InsertLines(bool bRows, bool bAfter) {
  CCellRange range;
  if (Selection(m_pGrid, range)) CTableGridEdit::InsertLines(m_pGrid, range, bRows, bAfter);
}

void CViewTable::OnMenuitemInRow() { InsertLines(true, false); }
void CViewTable::OnMenuitemInBRow() { InsertLines(true, true); }
void CViewTable::OnMenuitemInCol() { InsertLines(false, false); }
void CViewTable::OnMenuitemInBCol() { InsertLines(false, true); }

void CViewTable::DeleteLines(bool bRows) {
  CCellRange range;
  if (Selection(m_pGrid, range)) CTableGridEdit::DeleteLines(m_pGrid, range, bRows);
}

void CViewTable::OnMenuitemDelRow() { DeleteLines(true); }
void CViewTable::OnMenuitemDelCol() { DeleteLines(false); }

void CViewTable::Flip(bool bHorz) {
  if (!m_pGrid) return;
  // An open editor is closed first so that its text is in the cell before the range is read.
  m_pGrid->EndEditing();
  CCellRange range;
  if (!Selection(m_pGrid, range)) return;
  // One selected cell stands for the whole table without its fixed rows and columns: with one
  // fixed row among five, rows 1 to 4.
  if (range.GetMinRow() == range.GetMaxRow() && range.GetMinCol() == range.GetMaxCol())
    range = CCellRange(m_pGrid->GetFixedRowCount(), m_pGrid->GetFixedColumnCount(), m_pGrid->GetRowCount() - 1,
                       m_pGrid->GetColumnCount() - 1);
  if (!m_pGrid->IsValid(range)) return;
  // The range is unmerged first: the undo step keeps every merged block the
  // range cuts into, or an undo could not merge it again.
  GridDoing doing(m_pGrid, WithWholeMerges(m_pGrid, range));
  // One repaint at the end instead of one per cell of the range.
  m_pGrid->SetRedraw(FALSE);
  // No return may be added from here to the last SetRedraw, or the grid would stay frozen.
  CTableParam table;
  // Read while the blocks are still merged: the unmerge below takes them out of the grid, and the
  // turned table is what the range is filled from afterwards.
  m_pGrid->UpdateDataFromView(range, table);
  // UnMergeSelectedCells goes by the selection, so the range is made the selection first.
  m_pGrid->SetSelectedRange(range);
  m_pGrid->UnMergeSelectedCells();
  if (bHorz) table.TurnHorData();
  else table.TurnVerData();
  table.ReviseParam();
  m_pGrid->UpdateViewFromData(range, table);
  m_pGrid->SetRedraw(FALSE);
  m_pGrid->SetSelectedRange(range);
  m_pGrid->SetRedraw(TRUE);
}

void CViewTable::OnMenuitemHFlip() { Flip(true); }
void CViewTable::OnMenuitemVFlip() { Flip(false); }

// Row height and column width offer nothing yet: an empty step.
void CViewTable::OnMenuitemRowh() {
  if (m_pGrid) GridDoing doing(m_pGrid);
}
void CViewTable::OnMenuitemColw() { OnMenuitemRowh(); }
void CViewTable::OnMenuitemClose() { Default(); }
void CViewTable::OnMenuitemImexcel() {}
void CViewTable::OnMenuitemExexcel() {}
void CViewTable::OnMenuitemContent() {}

// --- files ------------------------------------------------------------------------------------------
void CViewTable::OnMenuitemOpen() {
  CFileDialog dlg(TRUE, L"mkf", L"*.mkf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
  // Cancelling leaves the table, the grid and m_nTableSource as they were. After a choice,
  // refilling an existing grid makes the load one undo step.
  if (dlg.DoModal() != IDOK) return;
  m_Table.LoadFile(dlg.GetPathName());
  UpdateViewFromData(m_Table);
  m_nTableSource = 1;
}

// Returns 1 once the file is written, 0 on cancel or a failed write.
int CViewTable::OnMenuitemSaveas() {
  CFileDialog dlg(FALSE, L"mkf", L"*.mkf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, NULL);
  if (dlg.DoModal() != IDOK) return 0;
  const CString path = dlg.GetPathName();
  // Filled from the grid, which holds the latest edits, and local, so saving does not alter
  // m_Table.
  CTableParam table;
  UpdateDataFromView(table);
  // The table file reports its own failure, naming the file.
  return table.SaveFile(path) ? 1 : 0;
}
