/*
 * Lets the user edit a script's variables in a grid, one per row between a header row and a last
 * placeholder row for adding another. Inserting, moving and clicking follow one path:
 * UpdateDataFromView reads the grid into m_varArray, the array is changed, and UpdateViewFromData
 * shows it again. Row r therefore stands for element r - 1. A variable's type decides what the
 * other cells of its row offer, and a click in one of the last two columns can open a dialog whose
 * result goes back into the array.
 */
#include "ViewVariable.h"

#include <afxext.h>

#include <algorithm>
#include <vector>

#include "CFECFileDialog.h"
#include "DlgScriptArVar.h"
#include "DlgScriptDefVar.h"
#include "DlgScriptParam.h"
#include "GridNameCheck.h"
#include "StringOpr.h"
#include "ViewsResources.h"

namespace view_variable {

// Shown in the last row and also compared with cell texts to tell that row from a named one, so
// the shown text and the tests must stay the same string.
const wchar_t kNew[] = L"<新增>";
// The column order is fixed: the numbers 0 to 7 used for cells throughout stand for name, caption,
// unit, type, attribute, display, default value and buttons.
const wchar_t* const kHeaders[8] = {L"英文名", L"中文名", L"单位", L"类型", L"属性", L"显示", L"默认值", L"..."};

CViewVariable::ArVarDialogHook g_arVarHook = NULL;

struct VarMenu {
  VarMenu() {
    ZkMenuTemplate m;
    m.nID = CViewVariable::IDR_VAR_OPER;
    ZkMenuItem popup{L"VAR_OPER", 0, MF_POPUP, {}};
    popup.sub = {{L"插入(&I)", CViewVariable::ID_VAR_INSERT, 0, {}},
                 {L"", 0, MF_SEPARATOR, {}},
                 {L"上移(&P)", CViewVariable::ID_VAR_MOVEUP, 0, {}},
                 {L"下移(&N)", CViewVariable::ID_VAR_MOVEDOWN, 0, {}},
                 {L"", 0, MF_SEPARATOR, {}},
                 {L"删除(&D)", CViewVariable::ID_VAR_DEL, 0, {}}};
    m.items.push_back(popup);
    AfxRegisterMenu(ViewsInstance(), m);
  }
};
// Its constructor runs during static initialisation, so the menu is registered before a view can
// ask for it.
const VarMenu g_varMenu;

// A button cell on (r, c) sharing the holder's settings, its read-only bit
// cleared first.
CGridBtnCell* ButtonCell(CGridCtrl* grid, int r, int c, CBtnDataBase* data) {
  grid->SetItemState(r, c, grid->GetItemState(r, c) & ~GVIS_READONLY);
  // NULL when the cell can't be turned into a button cell; Push does not test for it, so callers
  // must.
  if (!grid->SetCellType(r, c, RUNTIME_CLASS(CGridBtnCell))) return NULL;
  CGridBtnCell* cell = DYNAMIC_DOWNCAST(CGridBtnCell, grid->GetCell(r, c));
  if (cell) {
    cell->SetBtnDataBase(data);
    cell->SetDrawCtlNbr(0);
  }
  return cell;
}

void Push(CGridBtnCell* cell, int i, CGridBtnCellBase::CTL_ALIGN align, int width, LPCTSTR text) {
  cell->SetupBtns(i, DFC_BUTTON, DFCS_BUTTONPUSH, align, width, FALSE, text);
}

void Combo(CGridCtrl* grid, int r, int c, const CString& text, CStringArray& options, DWORD style) {
  grid->SetItemState(r, c, grid->GetItemState(r, c) & ~GVIS_READONLY);
  grid->SetComboText(r, c, text, options, style);
}

// Column 6 is the parameter dialog's own cell for a variable's value.
int ShowValueCell(CGridCtrl* grid, int r, JVariable& var, CBtnDataBase* data) {
  return CDlgScriptParam::ScriptParamUpdateViewFromData(grid, r, 6, var, data);
}
int ReadValueCell(CGridCtrl* grid, int r, JVariable& var, CBtnDataBase* data) {
  return CDlgScriptParam::ScriptParamUpdateDataFromView(grid, r, 6, var, data);
}

// The default-value dialog with its group flag, a copy of the variable and
// its members; the members come back after OK.
INT_PTR EditDefaults(CWnd* parent, int bGroup, JVariable& var, JVariableArray& members) {
  CDlgScriptDefVar dlg(parent);
  dlg.m_bGroup = bGroup;
  // The dialog works on copies: after a cancel members is untouched, and var itself is not written
  // back in either case.
  dlg.m_variable = var;
  dlg.m_aVariable = members;
  const INT_PTR answer = dlg.DoModal();
  if (answer == IDOK) members = dlg.m_aVariable;
  return answer;
}

// A chosen file relative to a folder, either separator taken in both; a
// file on another root stays as chosen.
CString RelativeTo(CString path, CString folder) {
  path.Replace(L'\\', L'/');
  folder.Replace(L'\\', L'/');
  CStringArray a, b;
  CStringOpr::SpliteStrToAry(path, L"/", a);
  CStringOpr::SpliteStrToAry(folder, L"/", b);
  while (b.GetSize() > 0 && b[b.GetSize() - 1].IsEmpty()) b.RemoveAt(b.GetSize() - 1);
  // Counts the leading folders both share, never taking the file name as one. With C:/p/img/x.png
  // and the folder C:/p/scr two parts match; the one folder part left gives one ../ and the result
  // is ../img/x.png. The comparison minds case.
  INT_PTR same = 0;
  while (same < a.GetSize() - 1 && same < b.GetSize() && a[same] == b[same]) same++;
  if (same == 0) return path;
  CString rel;
  for (INT_PTR i = same; i < b.GetSize(); i++) rel += L"../";
  for (INT_PTR i = same; i < a.GetSize(); i++) rel += a[i] + (i + 1 < a.GetSize() ? L"/" : L"");
  return rel;
}

}  // namespace view_variable

using namespace view_variable;

IMPLEMENT_DYNCREATE(CViewVariable, CView)

BEGIN_MESSAGE_MAP(CViewVariable, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_CONTEXTMENU()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEACTIVATE()
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CViewVariable::onAcadKeepFocus)
  ON_COMMAND(CViewVariable::ID_VAR_INSERT, &CViewVariable::OnScriptVarInsert)
  ON_COMMAND(CViewVariable::ID_VAR_MOVEUP, &CViewVariable::OnScriptVarMoveup)
  ON_COMMAND(CViewVariable::ID_VAR_MOVEDOWN, &CViewVariable::OnScriptVarMovedown)
  ON_COMMAND(CViewVariable::ID_VAR_DEL, &CViewVariable::OnScriptVarDel)
  ON_NOTIFY(GVN_SELCHANGED, CViewVariable::IDC_GRID, &CViewVariable::OnGridEndSelChange)
  ON_NOTIFY(GVN_BEGINLABELEDIT, CViewVariable::IDC_GRID, &CViewVariable::OnGridBeginEdit)
  ON_MESSAGE(CViewVariable::kSelectPlaceholder, &CViewVariable::OnSelectPlaceholder)
  ON_NOTIFY(GVN_ENDLABELEDIT, CViewVariable::IDC_GRID, &CViewVariable::OnGridEndEdit)
  ON_NOTIFY(NM_CLICK, CViewVariable::IDC_GRID, &CViewVariable::OnGridClick)
END_MESSAGE_MAP()

void CViewVariable::SetArVarDialogHook(ArVarDialogHook hook) { g_arVarHook = hook; }

CViewVariable::CViewVariable() : m_pGrid(NULL), m_pDlgScriptArVar(NULL), m_pFrameScript(NULL) {}

CViewVariable::~CViewVariable() {
  if (m_pGrid && ::IsWindow(m_pGrid->m_hWnd)) m_pGrid->DestroyWindow();
  delete m_pGrid;
}

void CViewVariable::OnDraw(CDC*) {}
// CView's version would put the focus on the view itself and take it from the grid, so this one
// must stay empty.
void CViewVariable::OnActivateView(BOOL, CView*, CView*) {}

void CViewVariable::OnInitialUpdate() { CView::OnInitialUpdate(); }

int CViewVariable::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_pGrid) {
    m_pGrid = new CGridCtrl;
    CRect rc;
    GetClientRect(&rc);
    if (!m_pGrid->Create(rc, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) return -1;
  } else {
    m_pGrid->DeleteAllItems();
  }
  m_pGrid->SetEditable(TRUE);
  m_pGrid->EnableDragAndDrop(TRUE);
  m_pGrid->EnableTitleTips(FALSE);
  m_pGrid->SetDefCellHeight(20);
  m_btnDataButtons.SetGrid(m_pGrid);
  m_btnDataValues.SetGrid(m_pGrid);
  UpdateViewFromData(m_varArray, -1, 1);
  return 0;
}

void CViewVariable::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (m_pGrid && ::IsWindow(m_pGrid->m_hWnd)) m_pGrid->MoveWindow(0, 0, cx, cy);
}

void CViewVariable::OnDestroy() {
  CFrameWnd* frame = GetParentFrame();
  // The frame must not keep a pointer to a view that is going away.
  if (frame && frame->GetActiveView() == this) frame->SetActiveView(NULL);
  if (m_pGrid && ::IsWindow(m_pGrid->m_hWnd)) m_pGrid->SaveRowColumSize(SizeKey(), 1, 0);
  CView::OnDestroy();
  if (m_pGrid && ::IsWindow(m_pGrid->m_hWnd)) m_pGrid->DestroyWindow();
}

void CViewVariable::OnContextMenu(CWnd*, CPoint point) {
  TrackViewsMenu(this, IDR_VAR_OPER, point, TPM_LEFTALIGN | TPM_RIGHTBUTTON);
}

void CViewVariable::OnRButtonUp(UINT, CPoint) { Default(); }

int CViewVariable::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  const int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
  if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
  CFrameWnd* frame = GetParentFrame();
  if (frame) {
    if (frame->GetActiveView() != this) frame->SetActiveView(this);
    else {
      CWnd* focus = GetFocus();
      if (focus != this && !IsChild(focus)) OnActivateView(TRUE, this, this);
    }
  }
  return result;
}

// AutoCAD asks with this message whether the window wants to keep the focus; 1 says yes, so typing
// stays in the grid.
LRESULT CViewVariable::onAcadKeepFocus(WPARAM, LPARAM) { return 1; }

// --- own slots --------------------------------------------------------------------------
int CViewVariable::OnApply() {
  OnOK();
  return 1;
}
// Edits made since the array was last filled from the grid are dropped.
void CViewVariable::OnReset() { UpdateViewFromData(m_varArray, -1, 1); }
void CViewVariable::OnOK() { UpdateDataFromView(m_varArray, -1, 1); }
void CViewVariable::SaveFile(CString, CString) { UpdateDataFromView(m_varArray, -1, 1); }
void CViewVariable::LoadFile(CString, CString) { UpdateViewFromData(m_varArray, -1, 1); }

int CViewVariable::OnSetActive() {
  if (!m_pGrid) return 1;
  m_pGrid->EnableWindow(TRUE);
  JVariableArray vars;
  UpdateDataFromView(vars, -1, 1);
  UpdateViewFromData(vars, -1, 1);
  return 1;
}

// --- showing -------------------------------------------------------------------------------
void CViewVariable::ShowButtons(int r, JVariable& var) {
  const int c = 7;
  CGridBtnCell* cell = NULL;
  const int width = std::max(2, m_pGrid->GetColumnWidth(c, 1));
  switch (var.m_nType) {
    case 0:
    case 1:
      if ((cell = ButtonCell(m_pGrid, r, c, &m_btnDataButtons))) Push(cell, 0, CGridBtnCellBase::CTL_ALIGN_FILL, width, L"默认值");
      break;
    case 2:
      if ((cell = ButtonCell(m_pGrid, r, c, &m_btnDataButtons)))
        Push(cell, 0, CGridBtnCellBase::CTL_ALIGN_FILL, width, var.m_nStat == 2 ? L"定义组" : L"设置组");
      break;
    case 3:
      break;
    case 4:
      if (!(cell = ButtonCell(m_pGrid, r, c, &m_btnDataButtons))) break;
      // m_nCust decides what the cell offers: 1 gives folder and open, 2 and 3 a narrow button
      // beside a file path, others import and export. Slot numbers start at 0 and come back in
      // ClickButton as nButton.
      if (var.m_nCust == 1) {
        Push(cell, 0, CGridBtnCellBase::CTL_ALIGN_LEFT, width / 2, L"目录");
        Push(cell, 1, CGridBtnCellBase::CTL_ALIGN_LEFT, width / 2, L"打开");
      } else if (var.m_nCust == 2 || var.m_nCust == 3) {
        Push(cell, 0, CGridBtnCellBase::CTL_ALIGN_RIGHT, 20, L"...");
        m_pGrid->SetItemText(r, c, var.m_sValue);
      } else {
        Push(cell, 0, CGridBtnCellBase::CTL_ALIGN_LEFT, width / 2, L"导入");
        Push(cell, 1, CGridBtnCellBase::CTL_ALIGN_LEFT, width / 2, L"导出");
      }
      break;
    case 5:
      m_pGrid->SetCellType(r, c, 0);
      m_pGrid->SetItemText(r, c, L"");
      m_pGrid->SetItemState(r, c, m_pGrid->GetItemState(r, c) | GVIS_READONLY);
      break;
    case 6:
      if ((cell = ButtonCell(m_pGrid, r, c, &m_btnDataButtons)))
        Push(cell, 0, CGridBtnCellBase::CTL_ALIGN_FILL, width, L"选默认图");
      break;
  }
}

// Fills the cells from column 1 on but not the name, since callers treat column 0 of the
// placeholder row differently.
void CViewVariable::ShowVariable(int r, JVariable& var) {
  m_pGrid->SetItemText(r, 1, var.m_sCaption);
  CStringArray units;
  for (const wchar_t* u : {L"mm", L"m", L"cm", L"%"}) units.Add(u);
  // The unit accepts typed text beside the four offered; type, attribute and display can only be
  // picked from their lists.
  Combo(m_pGrid, r, 2, var.m_sUnit, units, CBS_DROPDOWN);
  CStringArray names;
  const CString type = JVariable::GetType(var.m_nType, &names);
  Combo(m_pGrid, r, 3, type, names, CBS_DROPDOWNLIST);
  names.RemoveAll();
  const CString stat = JVariable::GetStat(var.m_nType, var.m_nStat, &names);
  Combo(m_pGrid, r, 4, stat, names, CBS_DROPDOWNLIST);
  names.RemoveAll();
  const CString cust = JVariable::GetCust(var.m_nType, var.m_nCust, &names);
  Combo(m_pGrid, r, 5, cust, names, CBS_DROPDOWNLIST);
  ShowValueCell(m_pGrid, r, var, &m_btnDataValues);
  ShowButtons(r, var);
}

// With nRow -1 the grid is laid out anew, otherwise that row alone is rewritten. Calls for a
// single row must pass bPlaceholder 0, as the placeholder row is already there and OnNew would add
// a second one.
void CViewVariable::UpdateViewFromData(JVariableArray& vars, int nRow, int bPlaceholder) {
  if (!m_pGrid) return;
  if (nRow == -1) {
    // Header and variables only; OnNew adds the placeholder later, so three variables give 4 rows
    // and then 5.
    m_pGrid->SetRowCount((int)vars.GetSize() + 1);
    m_pGrid->SetColumnCount(8);
    m_pGrid->SetFixedRowCount(1);
    m_pGrid->SetFixedColumnCount(0);
    for (int c = 0; c < 8; c++) m_pGrid->SetItemText(0, c, kHeaders[c]);
  }
  const int last = m_pGrid->GetRowCount() - 1;
  for (int r = 1; r <= last; r++) {
    if (nRow != -1 && nRow != r) continue;
    JVariable var = r - 1 < vars.GetSize() ? vars[r - 1] : JVariable();
    // Without bPlaceholder the last row is the placeholder, and its name cell keeps the marker
    // text.
    if (bPlaceholder || r != last) {
      m_pGrid->SetCellType(r, 0, 0);
      m_pGrid->SetItemText(r, 0, var.m_sName);
    }
    ShowVariable(r, var);
  }
  if (bPlaceholder) OnNew();
  m_pGrid->LoadRowColumSize(SizeKey(), 1, 0);
  if (::IsWindow(m_pGrid->m_hWnd)) m_pGrid->Invalidate();
  if (m_pDlgScriptArVar) m_pDlgScriptArVar->ReflashCombo(m_pGrid->GetRowCount() - 2);
}

// --- reading ---------------------------------------------------------------------------------
void CViewVariable::UpdateDataFromView(JVariableArray& vars, int nRow, int bExcludeLast) {
  if (!m_pGrid) return;
  // Puts an open editor's text into its cell. That can end in OnGridEndEdit, which may add a row,
  // so the row count is taken after it.
  m_pGrid->EndEditing();
  // Each row starts from the element that had its index before, so what the grid does not show is
  // carried over.
  const JVariableArray old = vars;
  if (nRow == -1) vars.RemoveAll();
  else
    while (vars.GetSize() < nRow) vars.Add(JVariable());
  const int last = m_pGrid->GetRowCount() - 1;
  // Five rows with the last excluded give n = 4, and r runs over the variables in rows 1 to 3.
  const int n = m_pGrid->GetRowCount() - (bExcludeLast ? 1 : 0);
  for (int r = 1; r <= n - 1; r++) {
    if (nRow != -1 && nRow != r) continue;
    JVariable var = r - 1 < old.GetSize() ? old[r - 1] : JVariable();
    if (bExcludeLast || r != last) {
      const CString name = m_pGrid->GetItemText(r, 0);
      var.m_sName = name == kNew ? CString() : CheckErrorName(r, 0, name);
    }
    var.m_sCaption = m_pGrid->GetItemText(r, 1);
    var.m_sUnit = m_pGrid->GetItemText(r, 2);
    // A text the current code already shows keeps that code, so codes the
    // name lists do not hold (a picture variable, a reset display kind)
    // read back as they were.
    const CString typeText = m_pGrid->GetItemText(r, 3);
    const int type = typeText == JVariable::GetType(var.m_nType) ? var.m_nType : JVariable::GetType(typeText);
    if (type != var.m_nType) {
      // What the variable kept for its former type goes.
      if (var.m_nType == 2) var.SetVarArray(JVariableArray());
      else if (var.m_nType == 3) var.m_cTable.ResetParam(1);
      else if (var.m_nType == 6) var.m_aImage = JImageArray();
      var.m_nType = type;
    }
    const CString statText = m_pGrid->GetItemText(r, 4), custText = m_pGrid->GetItemText(r, 5);
    // Looked up with the new type, because the attribute and display codes belong to a type.
    if (statText != JVariable::GetStat(type, var.m_nStat)) var.m_nStat = JVariable::GetStat(type, statText);
    if (custText != JVariable::GetCust(type, var.m_nCust)) var.m_nCust = JVariable::GetCust(type, custText);
    // Read after type, attribute and display are settled, since var carries them into the call.
    // For a file value the text of column 7 is set last and has the final word.
    ReadValueCell(m_pGrid, r, var, &m_btnDataValues);
    if (type == 4 && (var.m_nCust == 3 || var.m_nCust == 2)) var.SetValue(m_pGrid->GetItemText(r, 7));
    if (nRow == -1 || r - 1 >= vars.GetSize()) vars.Add(var);
    else vars[r - 1] = var;
  }
  if (nRow == -1) {
    bool removed = false;
    // Rows with neither name, caption nor unit count as blank, whatever else they hold. Going
    // backwards keeps the indexes still to visit unchanged.
    for (INT_PTR i = vars.GetSize() - 1; i >= 0; i--)
      if (vars[i].m_sName.IsEmpty() && vars[i].m_sCaption.IsEmpty() && vars[i].m_sUnit.IsEmpty()) {
        vars.RemoveAt(i);
        removed = true;
      }
    // The array is now shorter than the grid, so the view is filled again to bring row r and
    // element r - 1 back together. Callers must check their row against the new size.
    if (removed) UpdateViewFromData(vars, -1, 1);
  }
  m_pGrid->SaveRowColumSize(SizeKey(), 1, 0);
}

CString CViewVariable::CheckErrorName(int nRow, int nCol, CString name) {
  return GridCheckErrorName(m_pGrid, nRow, nCol, name);
}

// --- rows ---------------------------------------------------------------------------------------
void CViewVariable::OnNew() {
  if (!m_pGrid) return;
  const int r = m_pGrid->InsertRow(L"", -1);
  if (r < 0) return;
  JVariable var;
  ShowVariable(r, var);
  m_pGrid->SetItemText(r, 0, kNew);
}

void CViewVariable::OnDel() {
  if (!m_pGrid) return;
  CIntArray selected;
  m_pGrid->GetSelectRows(selected);
  std::vector<int> rows;
  const int last = m_pGrid->GetRowCount() - 1;
  for (INT_PTR i = 0; i < selected.GetSize(); i++)
    if (selected[i] >= 1 && selected[i] < last) rows.push_back(selected[i]);
  if (rows.empty()) return;
  if (MessageBox(L"确定删除所选变量？", L"Zarnek软件", MB_YESNO) != IDYES) return;
  {
    GridDoing doing(m_pGrid);
    // Deleted from the bottom up, since each deletion moves the rows below it: of 2 and 4, row 4
    // goes first.
    std::sort(rows.rbegin(), rows.rend());
    for (int r : rows) m_pGrid->DeleteRow(r);
  }
  m_pGrid->ResetSelectedRange();
  m_pGrid->Refresh();
}

void CViewVariable::OnScriptVarDel() { OnDel(); }

void CViewVariable::OnScriptVarInsert() {
  if (!m_pGrid) return;
  try {
    // Taken before the read below, which may fill the grid again and change the selection.
    const CCellRange sel = m_pGrid->GetSelectedCellRange();
    UpdateDataFromView(m_varArray, -1, 1);
    // No selection, or one that includes the header, adds one blank variable at the end.
    const bool none = sel.GetMinRow() < 1;
    const int a = sel.GetMinRow(), b = sel.GetMaxRow();
    const int n = none ? 1 : std::max(1, b - a + 1);
    int first = 0, lastRow = 0;
    if (none) {
      for (int i = 0; i < n; i++) m_varArray.Add(JVariable());
      lastRow = (int)m_varArray.GetSize();
      first = lastRow - n + 1;
    } else {
      const JVariableArray before = m_varArray;
      for (int i = 0; i < n; i++) {
        // Rows 2 to 3 selected: elements 1 and 2 are copied and inserted at 1 and 2, so the copies
        // take rows 2 and 3 and the originals move to 4 and 5, the rows selected afterwards.
        const int src = a + i % (b - a + 1) - 1;
        JVariable copy = src >= 0 && src < before.GetSize() ? before[src] : JVariable();
        // A copy keeps type, unit and values, but not the names, which would otherwise appear
        // twice.
        copy.m_sName.Empty();
        copy.m_sCaption.Empty();
        const int at = a - 1 + i;
        if (at >= m_varArray.GetSize()) m_varArray.Add(copy);
        else m_varArray.InsertAt(at, copy);
      }
      first = b + 1;
      lastRow = b + n;
    }
    UpdateViewFromData(m_varArray, -1, 1);
    m_pGrid->SetSelectedRange(first, 1, lastRow, m_pGrid->GetColumnCount() - 1);
  } catch (...) {
    // An insert that fails leaves the grid as it showed.
  }
}

void CViewVariable::Move(bool bDown) {
  if (!m_pGrid) return;
  const int nVars = m_pGrid->GetRowCount() - 2;
  if (nVars <= 0) return;
  const CCellRange sel = m_pGrid->GetSelectedCellRange();
  if (sel.GetMinRow() < 0) {
    MessageBox(L"请选择一行数据");
    return;
  }
  const int a = sel.GetMinRow(), b = sel.GetMaxRow(), c = sel.GetMinCol(), d = sel.GetMaxCol();
  if (bDown) {
    // b - 1 is the last selected element; it needs one more variable under it.
    if (!(b - 1 < nVars - 1)) return;
  } else if (a - 1 <= 0 || b - 1 > nVars - 1) {
    return;
  }
  UpdateDataFromView(m_varArray, -1, 1);
  // The selected block stays whole because the one neighbour jumps over it. Rows 2 to 3 of A B C D
  // E moved down: element 3, D, goes to index 1, giving A D B C E, and the selection becomes rows
  // 3 to 4. Moving up takes the row above the block to the block's end.
  const int from = bDown ? b : a - 2, to = bDown ? a - 1 : b - 1;
  // Checked once more, as the read above may have dropped blank rows.
  if (from < 0 || from >= m_varArray.GetSize() || to < 0 || to > m_varArray.GetSize() - 1) return;
  JVariable moved = m_varArray[from];
  m_varArray.RemoveAt(from);
  m_varArray.InsertAt(to, moved);
  UpdateViewFromData(m_varArray, -1, 1);
  if (bDown) m_pGrid->SetSelectedRange(a + 1, c, b + 1, d);
  else m_pGrid->SetSelectedRange(a - 1, c, b - 1, d);
}

void CViewVariable::OnScriptVarMoveup() { Move(false); }
void CViewVariable::OnScriptVarMovedown() { Move(true); }

// --- grid notifications ------------------------------------------------------------------------
void CViewVariable::OnGridEndSelChange(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  const int last = m_pGrid->GetRowCount() - 1;
  if (pItem->iRow < 1 || pItem->iRow >= last) return;
  // Each variable row is read into a copy and shown again, so a changed type brings its own
  // options and buttons. m_varArray stays as it is until a command reads the grid.
  JVariableArray copy = m_varArray;
  for (int r = 1; r < last; r++) {
    UpdateDataFromView(copy, r, 1);
    UpdateViewFromData(copy, r, 0);
  }
}

// The placeholder is no name: an editor opened on it (a click puts the caret
// at the end) has it all selected once it is made, so what is typed replaces it.
void CViewVariable::OnGridBeginEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  if (pItem->iColumn == 0 && pItem->iRow >= 1 && m_pGrid->GetItemText(pItem->iRow, 0) == kNew)
    PostMessage(kSelectPlaceholder);
}

LRESULT CViewVariable::OnSelectPlaceholder(WPARAM, LPARAM) {
  // The message was posted, so the focus may have moved meanwhile. The text is selected only in an
  // edit box inside the grid that still shows the placeholder.
  CWnd* focus = GetFocus();
  CEdit* edit = dynamic_cast<CEdit*>(focus);
  CString text;
  if (edit && m_pGrid && m_pGrid->IsChild(edit)) {
    edit->GetWindowText(text);
    if (text == kNew) edit->SetSel(0, -1);
  }
  return 0;
}

void CViewVariable::OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  const int last = m_pGrid->GetRowCount() - 1;
  if (pItem->iColumn == 0 && pItem->iRow >= 1) {
    const CString text = m_pGrid->GetItemText(pItem->iRow, 0);
    if (text != kNew) m_pGrid->SetItemText(pItem->iRow, 0, CheckErrorName(pItem->iRow, 1, text));
  }
  if (last < 1) return;
  // Once the placeholder row holds something it becomes a variable and a new placeholder goes
  // below it.
  const CString name = m_pGrid->GetItemText(last, 0);
  bool filled = !name.IsEmpty() && name != kNew;
  // Columns 3 to 6 are skipped: ShowVariable writes them for an untouched row too, so text there
  // proves nothing.
  for (int c = 1; c < m_pGrid->GetColumnCount() && !filled; c++)
    if ((c <= 2 || c >= 7) && !m_pGrid->GetItemText(last, c).IsEmpty()) filled = true;
  if (filled) OnNew();
}

void CViewVariable::OnGridClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  NM_GRIDVIEW* pItem = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  const int r = pItem->iRow, c = pItem->iColumn;
  if (r < 1 || r >= m_pGrid->GetRowCount()) return;
  if (c == 6) {
    UpdateDataFromView(m_varArray, -1, 1);
    // The array carries the script's path for the calls that follow.
    m_varArray.m_sName = m_sScriptPath;
    // A row without an element, such as the placeholder, ends here.
    if (r - 1 >= m_varArray.GetSize()) return;
    CDlgScriptParam::ScriptParamOnGridClick(m_pGrid, r, c, r - 1, m_varArray, &m_btnDataValues, NULL);
    UpdateViewFromData(m_varArray, r, 0);
  } else if (c == 7) {
    CGridBtnCell* cell = DYNAMIC_DOWNCAST(CGridBtnCell, m_pGrid->GetCell(r, c));
    if (!cell) return;
    ClickButton(r, cell->GetLastCtlClicked());
  }
}

void CViewVariable::ClickButton(int r, int nButton) {
  UpdateDataFromView(m_varArray, -1, 1);
  m_varArray.m_sName = m_sScriptPath;
  if (r - 1 >= m_varArray.GetSize()) return;
  // Refers into the array, so the array must not grow or shrink while var is in use;
  // UpdateViewFromData only reads it.
  JVariable& var = m_varArray[r - 1];
  ViewsResourceScope use;
  if (var.m_nType == 2 && var.m_nStat == 2) {
    CWnd* parent = GetParent();
    if (!parent || !::IsWindow(parent->m_hWnd)) {
      parent = this;
      for (int i = 0; i < 4 && parent; i++) parent = parent->GetParent();
    }
    JVariableArray members = var.GetVarArray();
    if (g_arVarHook && g_arVarHook(parent, members) == IDOK) {
      var.SetVarArray(members);
      UpdateViewFromData(m_varArray, r, 0);
    }
  } else if (var.m_nType == 2 || (var.m_nType != 3 && var.m_nType != 4)) {
    JVariableArray members = var.GetVarArray();
    if (EditDefaults(this, var.m_nType == 2 ? 1 : 0, var, members) == IDOK) {
      var.SetVarArray(members);
      if (var.m_nType == 2) UpdateViewFromData(m_varArray, r, 0);
    }
  } else if (var.m_nType == 4 && (var.m_nCust == 2 || var.m_nCust == 3) && nButton == 0) {
    CFECFileDialog dlg(TRUE, L"*", L"*.*", 0x180000, L"All Files (*.*)|*.*||");
    if (dlg.DoModal() == IDOK) {
      CString folder;
      // m_sName is the script path set above; its folder is the base the chosen file is made
      // relative to.
      CStringOpr::getPath(m_varArray.m_sName, folder);
      var.SetValue(RelativeTo(dlg.GetPathName(), folder));
      UpdateViewFromData(m_varArray, r, 0);
    }
  }
}
