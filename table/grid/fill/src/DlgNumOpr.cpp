// The fill dialog and the grid's side of it.
#include "DlgNumOpr.h"

#include <cstdlib>

#include "StringOpr.h"
#include "WndOpr.h"

// Preview rows.
static const int kRowName = 0, kRowText = 1, kRowButton = 2, kRowStep = 3, kRowFirst = 4, kRowSecond = 5,
                 kRowDots = 6, kRowLast = 7;
// The owner grid's mouse mode while data is dragged.
static const int kMouseDragging = 12;
// Width shared by the columns of one group, in pixels.
static const int kGroupWidth = 80;

// The five fill options share one handler. The two preview notifications come from m_Grid, which
// gets the id IDC_PREVIEW in OnInitDialog.
BEGIN_MESSAGE_MAP(CDlgNumOpr, CDialog)
  ON_BN_CLICKED(IDC_EXPAND, &CDlgNumOpr::OnExpand)
  ON_BN_CLICKED(IDC_COLLAPSE, &CDlgNumOpr::OnCollapse)
  ON_BN_CLICKED(IDC_RESTORE, &CDlgNumOpr::OnRestore)
  ON_BN_CLICKED(IDC_CLOSE_FILL, &CDlgNumOpr::OnCloseFill)
  ON_BN_CLICKED(IDC_FILL_COPY, &CDlgNumOpr::OnFillOption)
  ON_BN_CLICKED(IDC_FILL_SERIES, &CDlgNumOpr::OnFillOption)
  ON_BN_CLICKED(IDC_FILL_FORMAT, &CDlgNumOpr::OnFillOption)
  ON_BN_CLICKED(IDC_FILL_NOFORMAT, &CDlgNumOpr::OnFillOption)
  ON_BN_CLICKED(IDC_FILL_NOFORMAT_SERIES, &CDlgNumOpr::OnFillOption)
  ON_WM_LBUTTONDOWN()
  ON_NOTIFY(NM_CLICK, IDC_PREVIEW, &CDlgNumOpr::OnPreviewClick)
  ON_NOTIFY(GVN_ENDLABELEDIT, IDC_PREVIEW, &CDlgNumOpr::OnPreviewEndEdit)
END_MESSAGE_MAP()

void CDlgNumOpr::RegisterTemplate(HINSTANCE hModule) {
  // Positions are in dialog units, which scale with the font. IDC_PREVIEW_PLACE is only a
  // placeholder: OnInitDialog puts the preview grid on its rectangle, and ModifyDialog takes the
  // expanded size from it.
  ZkDlgTemplate t(IDD, L"", 0, 0, 167, 130, DS_SETFONT | WS_POPUP, L"Tahoma", 9);
  t.LText(L"", IDC_PREVIEW_PLACE, 0, 17, 166, 112, 0);
  t.AutoRadioButton(L"复制单元格", IDC_FILL_COPY, 102, 9, 54, 10);
  t.AutoRadioButton(L"序号方式填充", IDC_FILL_SERIES, 102, 27, 54, 10);
  t.AutoRadioButton(L"仅填充格式", IDC_FILL_FORMAT, 102, 45, 54, 10);
  t.AutoRadioButton(L"不带格式填充", IDC_FILL_NOFORMAT, 102, 63, 54, 10);
  t.AutoRadioButton(L"不带格式以序号方式填充", IDC_FILL_NOFORMAT_SERIES, 102, 81, 54, 18, BS_MULTILINE);
  t.GroupBox(L"", -1, 97, 0, 64, 104);
  t.PushButton(L"->>", IDC_EXPAND, 0, 0, 18, 11, BS_MULTILINE);
  t.PushButton(L"最小", IDC_COLLAPSE, 1, 1, 21, 14, BS_MULTILINE);
  t.PushButton(L"取消", IDC_RESTORE, 54, 1, 21, 14, BS_MULTILINE);
  t.PushButton(L"关闭", IDC_CLOSE_FILL, 144, 1, 21, 14, BS_MULTILINE);
  AfxRegisterDialog(hModule, t);
}

// The ids stay at -1 until GetDlgNumOper sets them. m_idA and m_idB are the two ends of the source
// cells, and m_idT is the end of the drag, in line with m_idA; if those two share a row, the fill
// is horizontal. FillGrid, GetString and WriteToGrid depend on all three.
CDlgNumOpr::CDlgNumOpr(CWnd* pParent)
    : CDialog(IDD, pParent), m_Grid(0, 0, 0, 0), m_idA(-1, -1), m_idB(-1, -1), m_idT(-1, -1), m_pGrid(NULL),
      m_bExpanded(0) {}

CDlgNumOpr::~CDlgNumOpr() {}

BOOL CDlgNumOpr::OnInitDialog() {
  CDialog::OnInitDialog();
  m_btnCollapse.SubclassDlgItem(IDC_COLLAPSE, this);
  m_btnExpand.SubclassDlgItem(IDC_EXPAND, this);
  m_btnRestore.SubclassDlgItem(IDC_RESTORE, this);
  m_btnClose.SubclassDlgItem(IDC_CLOSE_FILL, this);
  // What the template draws hidden.
  const int hidden[] = {IDC_PREVIEW_PLACE, IDC_FILL_COPY, IDC_FILL_SERIES, IDC_FILL_FORMAT, IDC_FILL_NOFORMAT,
                        IDC_FILL_NOFORMAT_SERIES};
  for (int nID : hidden)
    if (CWnd* pItem = GetDlgItem(nID)) pItem->ShowWindow(SW_HIDE);
  // The group box has the id -1 and cannot be fetched by it, so the children are walked instead.
  // The id may read back as 0xFFFF or as -1.
  for (CWnd* pChild = GetWindow(GW_CHILD); pChild; pChild = pChild->GetWindow(GW_HWNDNEXT))
    if (pChild->GetDlgCtrlID() == 0xFFFF || pChild->GetDlgCtrlID() == -1) pChild->ShowWindow(SW_HIDE);
  CRect place(0, 0, 0, 0);
  if (CWnd* pPlace = GetDlgItem(IDC_PREVIEW_PLACE)) {
    pPlace->GetWindowRect(place);
    // GetWindowRect answers in screen coordinates, while the child grid is placed in client
    // coordinates.
    ScreenToClient(place);
  }
  m_Grid.Create(place, this, IDC_PREVIEW, WS_CHILD | WS_VISIBLE | WS_BORDER);
  m_Grid.SetFont(GetFont());
  m_Grid.EnableSelection(FALSE);
  m_Grid.EnableTitleTips(TRUE);
  m_Grid.SetDoubleBuffering(TRUE);
  // FillGridPreGroup hands m_BtnData to every button it sets up, so it is tied to the preview grid
  // first.
  m_BtnData.SetGrid(&m_Grid);
  m_bExpanded = 0;
  ModifyDialog();
  return TRUE;
}

// The dialog is modeless, so its window is destroyed; the base class would call EndDialog, which
// is for modal ones.
void CDlgNumOpr::OnCancel() { DestroyWindow(); }

void CDlgNumOpr::PostNcDestroy() {
  // The owner grid forgets the dialog before it goes.
  if (m_pGrid && m_pGrid->m_pDlgNumOpr == this) m_pGrid->m_pDlgNumOpr = NULL;
  CDialog::PostNcDestroy();
  // The dialog frees itself with its window. It has to come from new, and pointers to it are dead
  // after DestroyWindow.
  delete this;
}

// Takes the smallest and largest of all three corners, because a drag may also go up or left. A
// (2,1), B (4,1) and T (2,6) give rows 2 to 4 and columns 1 to 6.
CCellRange CDlgNumOpr::GetSelectRange() {
  return CCellRange(std::min(m_idA.row, std::min(m_idB.row, m_idT.row)),
                    std::min(m_idA.col, std::min(m_idB.col, m_idT.col)),
                    std::max(m_idA.row, std::max(m_idB.row, m_idT.row)),
                    std::max(m_idA.col, std::max(m_idB.col, m_idT.col)));
}

// A group is one source cell with the cells it fills: one per source row in a horizontal fill,
// otherwise one per source column. A (2,1) and B (4,1) with T in row 2 make 3 groups.
int CDlgNumOpr::GroupCount() const {
  return IsHorizontal() ? std::abs(m_idB.row - m_idA.row) + 1 : std::abs(m_idB.col - m_idA.col) + 1;
}

// Counts from the smaller end, so A and B may come in either order. g is not checked and must lie
// below GroupCount().
CCellID CDlgNumOpr::GroupSource(int g) const {
  if (IsHorizontal()) return CCellID(std::min(m_idA.row, m_idB.row) + g, m_idA.col);
  return CCellID(m_idA.row, std::min(m_idA.col, m_idB.col) + g);
}

// Keeps the source's own line and takes the other coordinate from the drag's end: with T in column
// 6, the source (3,1) has the last target (3,6).
CCellID CDlgNumOpr::GroupLastTarget(int g) const {
  CCellID source = GroupSource(g);
  if (IsHorizontal()) return CCellID(source.row, m_idT.col);
  return CCellID(m_idT.row, source.col);
}

// Only runs of class 0 or 1 become pieces, and arPieceRun links each back to its run. For three
// runs of classes 0, 2 and 1 there are two pieces, with run indexes 0 and 2. All four arrays are
// emptied first.
int CDlgNumOpr::SpliteStringTo4Array(CString strText, CStringArray& arPieces, CStringArray& arRuns,
                                     CIntArray& arPieceRun, CIntArray& arRunClass) {
  arPieces.RemoveAll();
  arRuns.RemoveAll();
  arPieceRun.RemoveAll();
  arRunClass.RemoveAll();
  CStringOpr::SpliteByType(strText, arRuns, arRunClass);
  for (INT_PTR i = 0; i < arRuns.GetSize() && i < arRunClass.GetSize(); i++) {
    if (arRunClass[i] == 0 || arRunClass[i] == 1) {
      arPieces.Add(arRuns[i]);
      arPieceRun.Add((int)i);
    }
  }
  // A text without such a run, even an empty one, counts as a single piece with run index -1. So
  // the result is at least 1 and each group gets a column.
  if (arPieces.GetSize() == 0) {
    arPieces.Add(strText);
    arPieceRun.Add(-1);
  }
  return (int)arPieces.GetSize();
}

void CDlgNumOpr::FillGrid() {
  if (!m_pGrid) return;
  // GetDlgNumOper calls this before WriteToGrid, so the snapshot holds the targets as they were
  // before that write; OnRestore puts it back.
  m_pGrid->UpdateDataFromView(GetSelectRange(), m_Snapshot);
  m_Grid.SetRowCount(8);
  m_Grid.SetColumnCount(1);
  m_Grid.SetFixedRowCount(0);
  m_Grid.SetFixedColumnCount(1);
  m_Grid.SetColumnWidth(0, 20);
  m_Grid.SetItemText(3, 0, L"X");
  m_Grid.SetItemText(4, 0, L"1");
  m_Grid.SetItemText(5, 0, L"2");
  m_Grid.SetItemText(7, 0, L"n");
  m_arGroupCol.RemoveAll();
  // Column 0 holds the row labels, so groups start at 1. Each call returns the next free column: a
  // source with two pieces takes columns 1 and 2, and the next group starts at 3.
  int nCol = 1;
  for (int g = 0; g < GroupCount(); g++) {
    CCellID source = GroupSource(g);
    CString name;
    name.Format(L"%s - %s", (LPCTSTR)CGridCtrl::GetCellNo(source), (LPCTSTR)CGridCtrl::GetCellNo(GroupLastTarget(g)));
    nCol = FillGridPreGroup(m_pGrid->GetItemText(source.row, source.col, 0),
                            m_pGrid->GetItemText(source.row, source.col, 1), name, nCol);
  }
  if (::IsWindow(m_Grid.GetSafeHwnd())) m_Grid.Invalidate();
}

int CDlgNumOpr::FillGridPreGroup(CString strText, CString strFormula, CString strName, int nCol) {
  CStringArray pieces, runs;
  CIntArray pieceRun, runClass;
  const int n = SpliteStringTo4Array(strText, pieces, runs, pieceRun, runClass);
  // The columns have to exist before the cells below are touched. m_arGroupCol keeps the group's
  // first column, by which GetString and OnPreviewEndEdit find the group again.
  m_Grid.SetColumnCount(nCol + n);
  m_arGroupCol.Add(nCol);
  // Values for the whole group are merged over its columns and live in the first one. The button
  // and step rows stay split, one cell per piece.
  if (n > 1) {
    for (int row : {kRowName, kRowText, kRowFirst, kRowSecond, kRowDots, kRowLast})
      m_Grid.MergeCells(row, nCol, row, nCol + n - 1);
  }
  // The text and step rows are left out because the user may edit them; OnPreviewEndEdit acts on
  // those two.
  for (int row : {kRowName, kRowButton, kRowFirst, kRowSecond, kRowDots, kRowLast})
    m_Grid.SetItemState(row, nCol, m_Grid.GetItemState(row, nCol) | GVIS_READONLY);
  m_Grid.SetItemText(kRowName, nCol, strName);
  m_Grid.SetItemText(kRowText, nCol, strText);
  if (CGridCellBase* pText = m_Grid.GetCell(kRowText, nCol)) {
    CellParam param = pText->GetFormula();
    // The source's formula is kept beside its text, so that GetString can return it for a plain
    // copy.
    param.sFormula = strFormula;
    pText->SetFormula(param, FALSE);
  }
  for (int i = 0; i < n; i++) {
    // Whole-number division: three pieces get 26 pixels each, 78 of the 80.
    m_Grid.SetColumnWidth(nCol + i, kGroupWidth / n);
    m_Grid.SetItemText(kRowStep, nCol + i, L"1");
    // A text without pieces gets no button, so GetString finds nothing to advance in it.
    if (pieceRun[i] < 0) continue;
    m_Grid.SetCellType(kRowButton, nCol + i, 4);
    if (CGridBtnCell* pBtn = dynamic_cast<CGridBtnCell*>(m_Grid.GetCell(kRowButton, nCol + i))) {
      pBtn->SetBtnDataBase(&m_BtnData);
      pBtn->SetCoords(kRowButton, nCol + i);
      pBtn->SetupBtns(0, DFC_BUTTON, DFCS_BUTTONPUSH, CGridBtnCellBase::CTL_ALIGN_FILL, 0, FALSE, pieces[i]);
    }
  }
  return nCol + n;
}

// Builds a cell's text from its group's source: runs whose button is pressed move on by distance
// times step, the others are copied. With the source in column 2, the cell in column 5 has k = 3,
// so a step of 2 moves the run by 6. Above or left of the source k is negative and the series runs
// backwards.
CString CDlgNumOpr::GetString(CCellID cell, int bFormula) {
  if (!GetSelectRange().InRange(cell)) return CString();
  int k, g;
  if (IsHorizontal()) {
    k = cell.col - m_idA.col;
    g = std::abs(cell.row - std::min(m_idA.row, m_idB.row));
  } else {
    k = cell.row - m_idA.row;
    g = std::abs(cell.col - std::min(m_idA.col, m_idB.col));
  }
  // Groups exist only once FillGrid has run; without one the text is empty, as for a cell outside
  // the range.
  if (g < 0 || g >= m_arGroupCol.GetSize()) return CString();
  const int nCol = m_arGroupCol[g];
  CStringArray pieces, runs;
  CIntArray pieceRun, runClass;
  // Splits the same preview text that the columns were laid out for, so nPiece leads to the
  // matching button and step.
  SpliteStringTo4Array(m_Grid.GetItemText(kRowText, nCol, 0), pieces, runs, pieceRun, runClass);
  CString result;
  BOOL bAdvanced = FALSE;
  for (INT_PTR r = 0; r < runs.GetSize(); r++) {
    int nPiece = -1;
    for (INT_PTR i = 0; i < pieceRun.GetSize(); i++)
      if (pieceRun[i] == r) nPiece = (int)i;
    CGridBtnCell* pBtn =
        nPiece >= 0 ? dynamic_cast<CGridBtnCell*>(m_Grid.GetCell(kRowButton, nCol + nPiece)) : NULL;
    // Runs that are no piece, such as separators, have no button and are copied along with those
    // not pressed.
    if (!pBtn || !(pBtn->GetDrawCtlState(0) & DFCS_CHECKED)) {
      result += runs[r];
      continue;
    }
    // _wtof gives 0 for a text that is no number, so such a step moves the run by 0.
    const double step = _wtof(m_Grid.GetItemText(kRowStep, nCol + nPiece, 0));
    result += CStringOpr::PreBackString(runs[r], k * step);
    bAdvanced = TRUE;
  }
  // The formula replaces the text only if no run advanced: a plain copy keeps the source's
  // formula, a series writes its worked-out text.
  if (!bAdvanced && bFormula) {
    CGridCellBase* pText = m_Grid.GetCell(kRowText, nCol);
    if (pText) result = pText->GetFormula().sFormula;
  }
  return result;
}

void CDlgNumOpr::WriteToGrid() {
  if (!m_pGrid) return;
  const BOOL bHorizontal = IsHorizontal();
  {
    CCellRange area = bHorizontal ? CCellRange(std::min(m_idA.row, m_idB.row), std::min(m_idA.col, m_idT.col),
                                               std::max(m_idA.row, m_idB.row), std::max(m_idA.col, m_idT.col))
                                   : CCellRange(std::min(m_idA.row, m_idT.row), std::min(m_idA.col, m_idB.col),
                                                std::max(m_idA.row, m_idT.row), std::max(m_idA.col, m_idB.col));
    // Lives until the inner block closes, so all the writes fall within its lifetime and it is
    // gone before the grids are redrawn.
    GridDoing doing(m_pGrid, area);
    for (int g = 0; g < GroupCount() && g < m_arGroupCol.GetSize(); g++) {
      const CCellID source = GroupSource(g);
      const int nCol = m_arGroupCol[g];
      // dir is -1 for a drag up or left, so target(step) always leads away from the source. With A
      // in column 5 and T in column 2, the steps 1 to 3 reach columns 4, 3 and 2.
      const int dir = bHorizontal ? (m_idT.col < m_idA.col ? -1 : 1) : (m_idT.row < m_idA.row ? -1 : 1);
      auto target = [&](int step) {
        return bHorizontal ? CCellID(source.row, m_idA.col + step * dir) : CCellID(m_idA.row + step * dir, source.col);
      };
      m_Grid.SetItemText(kRowFirst, nCol, GetString(target(1), 0));
      // After a drag of a single cell, target(2) lies outside the range and GetString leaves this
      // row empty.
      m_Grid.SetItemText(kRowSecond, nCol, GetString(target(2), 0));
      m_Grid.SetItemText(kRowDots, nCol, L"...");
      m_Grid.SetItemText(kRowLast, nCol, GetString(GroupLastTarget(g), 0));
      const int nEnd = bHorizontal ? m_idT.col : m_idT.row;
      const int nStart = bHorizontal ? m_idA.col : m_idA.row;
      // Starts at 1, so the source is not rewritten, and does nothing if the drag ended level with
      // it.
      for (int i = 1; nStart != nEnd && i <= std::abs(nEnd - nStart); i++) {
        CCellID cell = target(i);
        // The owner grid gets the formula where there is one to copy; the preview rows above ask
        // for plain text with 0.
        m_pGrid->SetItemText(cell.row, cell.col, GetString(cell, 1));
      }
    }
  }
  if (::IsWindow(m_pGrid->GetSafeHwnd())) m_pGrid->Invalidate();
  if (::IsWindow(m_Grid.GetSafeHwnd())) m_Grid.Invalidate();
  // The selection grows to cover the source and everything filled.
  m_pGrid->SetSelectedRange(GetSelectRange());
  if (::IsWindow(m_pGrid->GetSafeHwnd()) && m_pGrid->IsValid(m_idA) && !m_pGrid->IsCellVisible(m_idA))
    m_pGrid->EnsureVisible(m_idA);
}

// The lower right corner of one control sets the dialog's size: the preview's place when expanded,
// the expand button when collapsed. Both rectangles are in screen coordinates, so a right edge of
// 400 with the dialog's left at 100 gives a width of 303. The position stays as it is.
void CDlgNumOpr::ModifyDialog() {
  CWnd* pRef = GetDlgItem(m_bExpanded ? IDC_PREVIEW_PLACE : IDC_EXPAND);
  if (CWnd* pExpand = GetDlgItem(IDC_EXPAND)) pExpand->ShowWindow(m_bExpanded ? SW_HIDE : SW_SHOW);
  if (CWnd* pCollapse = GetDlgItem(IDC_COLLAPSE)) pCollapse->ShowWindow(m_bExpanded ? SW_SHOW : SW_HIDE);
  if (!pRef) return;
  CRect ref, dlg;
  pRef->GetWindowRect(ref);
  GetWindowRect(dlg);
  SetWindowPos(NULL, 0, 0, ref.right + 3 - dlg.left, ref.bottom + 3 - dlg.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgNumOpr::OnExpand() {
  m_bExpanded = 1;
  ModifyDialog();
}

void CDlgNumOpr::OnCollapse() {
  m_bExpanded = 0;
  ModifyDialog();
}

void CDlgNumOpr::OnRestore() {
  // Has to come before DestroyWindow, which deletes this object and the snapshot with it.
  if (m_pGrid) m_pGrid->UpdateViewFromData(GetSelectRange(), m_Snapshot);
  DestroyWindow();
}

void CDlgNumOpr::OnCloseFill() { DestroyWindow(); }

void CDlgNumOpr::OnFillOption() {
  WriteToGrid();
  m_bExpanded = 0;
  ModifyDialog();
}

void CDlgNumOpr::OnLButtonDown(UINT nFlags, CPoint point) {
  // A press on the background moves the dialog, as one on a caption would.
  CPoint screen = point;
  ClientToScreen(&screen);
  // HTCAPTION makes Windows run its own move loop, and the call returns when the drag is over.
  // Non-client messages take screen coordinates.
  SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM((WORD)(short)screen.x, (WORD)(short)screen.y));
  CDialog::OnLButtonDown(nFlags, point);
}

void CDlgNumOpr::OnPreviewClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  NM_GRIDVIEW* pItem = (NM_GRIDVIEW*)pNMHDR;
  if (pItem->iRow != kRowButton || pItem->iColumn <= 0 || pItem->iColumn >= m_Grid.GetColumnCount()) return;
  CGridBtnCell* pBtn = dynamic_cast<CGridBtnCell*>(m_Grid.GetCell(pItem->iRow, pItem->iColumn));
  if (!pBtn) return;
  const BOOL bIn = (pBtn->GetDrawCtlState(0) & DFCS_CHECKED) != 0;
  // The checked flag is the only record of which pieces advance; GetString reads it during the
  // WriteToGrid that follows.
  pBtn->SetDrawCtlState(0, bIn ? DFCS_BUTTONPUSH : (DFCS_BUTTONPUSH | DFCS_CHECKED));
  WriteToGrid();
}

void CDlgNumOpr::OnPreviewEndEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  NM_GRIDVIEW* pItem = (NM_GRIDVIEW*)pNMHDR;
  if (pItem->iRow == kRowText) {
    if (!m_pGrid) return;
    const CString text = m_Grid.GetItemText(kRowText, pItem->iColumn, 0);
    for (int g = 0; g < m_arGroupCol.GetSize(); g++) {
      // m_arGroupCol holds first columns, which is where a group's text cell sits, so the match
      // gives the group and thereby its source cell.
      if (m_arGroupCol[g] != pItem->iColumn) continue;
      CCellID source = GroupSource(g);
      m_pGrid->SetItemText(source.row, source.col, text);
    }
    // FillGrid reads the sources from the owner grid, so the edited text must already be there. It
    // also lays out the columns anew, since the new text may split into a different number of
    // pieces.
    FillGrid();
    WriteToGrid();
  } else if (pItem->iRow == kRowStep) {
    WriteToGrid();
  }
}

// --- the grid's side ------------------------------------------------------------------------------
CDlgNumOpr* CGridCtrl::GetDlgNumOper() {
  const CCellRange sel = GetSelectedCellRange();
  const CCellID p = m_idCopyDragStart, m = m_idDragOver;
  CCellID a, b, t;
  // The longer side of the drag decides the direction, and a tie fills vertically: from (3,2) to
  // (5,4) is 2 either way, so the fill goes down.
  if (std::abs(m.col - p.col) > std::abs(m.row - p.row)) {
    // T is put in the same row as A, which is what IsHorizontal tests. A selection of rows 2 to 4
    // dragged from column 1 to 6 gives A (2,1), B (4,1) and T (2,6).
    a = CCellID(sel.GetMinRow(), p.col);
    b = CCellID(sel.GetMaxRow(), p.col);
    t = CCellID(sel.GetMinRow(), m.col);
  } else {
    a = CCellID(p.row, sel.GetMinCol());
    b = CCellID(p.row, sel.GetMaxCol());
    t = CCellID(m.row, sel.GetMinCol());
  }
  CCellID corner(std::max(a.row, std::max(b.row, t.row)), std::max(a.col, std::max(b.col, t.col)));
  CPoint origin;
  // If the lower right cell has no position there is nowhere to put the dialog, so none is made or
  // moved.
  if (!GetCellOrigin(corner, &origin)) return NULL;
  // One dialog serves the grid for as long as it lives; PostNcDestroy clears the pointer, and the
  // next drag makes a new one.
  if (!m_pDlgNumOpr) {
    CDlgNumOpr* pDlg = new CDlgNumOpr(this);
    if (!pDlg->Create(CDlgNumOpr::IDD, this)) {
      delete pDlg;
      return NULL;
    }
    pDlg->ModifyStyle(WS_CAPTION, WS_POPUP);
    m_pDlgNumOpr = pDlg;
  }
  CDlgNumOpr* pDlg = m_pDlgNumOpr;
  pDlg->SetGrid(this);
  pDlg->m_idA = a;
  pDlg->m_idB = b;
  pDlg->m_idT = t;
  // Needs the grid and the three ids set above, and must come before WriteToGrid, which works on
  // the groups built here.
  pDlg->FillGrid();
  CPoint at(origin.x + GetMergeCellWidth(corner), origin.y + GetMergeCellHeight(corner));
  ClientToScreen(&at);
  CRect rect;
  pDlg->GetWindowRect(rect);
  CWndOpr::MoveToXY(rect, at.x, at.y);
  pDlg->MoveWindow(rect);
  // Shown without being activated; the grid takes the focus at the end.
  pDlg->ShowWindow(SW_SHOWNA);
  CWndOpr::ShowDialog(pDlg);
  pDlg->WriteToGrid();
  // The drag is over once the dialog is up, so its timer and mouse mode are reset.
  if (m_nScrollTimer) {
    KillTimer(m_nScrollTimer);
    m_nScrollTimer = 0;
  }
  if (GetMouseMode() == kMouseDragging) SetMouseMode(0);
  SetFocus();
  return pDlg;
}

void CGridCtrl::CloseDlgNumOper() {
  CDlgNumOpr* pDlg = m_pDlgNumOpr;
  // Cleared before the window goes, so that code running during the destruction no longer finds
  // the dialog here.
  m_pDlgNumOpr = NULL;
  // A dialog with a live window deletes itself in PostNcDestroy. The explicit delete is for one
  // without a window, and does nothing for a null pointer.
  if (pDlg && ::IsWindow(pDlg->GetSafeHwnd())) pDlg->DestroyWindow();
  else delete pDlg;
}

void GridOpenFillDialog(CGridCtrl* pGrid) {
  if (pGrid) pGrid->GetDlgNumOper();
}

void GridCloseFillDialog(CGridCtrl* pGrid) {
  if (pGrid) pGrid->CloseDlgNumOper();
}
