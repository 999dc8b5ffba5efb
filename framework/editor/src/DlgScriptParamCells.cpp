// One grid cell as the editor of one script variable: the cell made from the
// variable, read back into it, and the clicks on its buttons (CAD picks,
// drop-down lists, group dialogs, file buttons).
#include <afxdlgs.h>

#include <CFECFileDialog.h>
#include <GridCellCheck.h>
#include <GridCellCombo.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include <cwchar>

#include "DlgScriptDefVar.h"
#include "DlgScriptParam.h"
#include "EditorResources.h"
#include "FrameGlobeInfo.h"

namespace DlgScriptParamCells {

// Used for cells that have a list to drop: the text stays on one line and ends in an ellipsis when
// it is wider than the column.
const UINT kListFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;  // 0x8024
const int kPickWidth = 19;
const int kFileWidth = 30;

// The presence of one function, QN_AcadDistance, is taken as the sign that drawing picks are
// possible. Cells therefore get pick buttons for every pick kind or for none.
int InsideCad() { return STDGlobeInfo()->HasFunction(L"QN_AcadDistance") ? 1 : 0; }

// The leading decimal number of a text, 0 when it starts with none.
double LeadingNumber(const CString& text) {
  const wchar_t* s = text;
  wchar_t* end = NULL;
  const double d = wcstod(s, &end);
  // wcstod leaves end at the start when it converted nothing. So "12.5mm" gives 12.5, while "mm"
  // and an empty text give 0.
  return end == s ? 0.0 : d;
}

// A caption "Width" with the unit "mm" becomes "Width(mm)"; without a unit the caption stands
// alone, with no empty brackets.
CString HeadingText(const JVariable& var) {
  CString text;
  if (var.m_sUnit.IsEmpty()) text = var.m_sCaption;
  else text.Format(L"%s(%s)", (LPCTSTR)var.m_sCaption, (LPCTSTR)var.m_sUnit);
  return text;
}

// The cell is fetched after its type is set, and the cast checks that it really is a combo with
// buttons. NULL means the cell cannot be built, and callers must give up on it before adding
// buttons.
CGridBtnCellCombo* MakeButtonCombo(CGridCtrl* grid, int row, int col, CBtnDataBase* data) {
  if (!grid->SetCellType(row, col, 5)) return NULL;
  CGridBtnCellCombo* cell = DYNAMIC_DOWNCAST(CGridBtnCellCombo, grid->GetCell(row, col));
  if (cell) cell->SetBtnDataBase(data);
  return cell;
}

// With an empty list only the style is set; the strings and the draw format stay as they were.
// Callers test the list size again before they add an arrow, so a cell without choices shows none.
void SetComboList(CGridCtrl* grid, int row, int col, CGridBtnCellCombo* cell, CStringArray& list, DWORD style) {
  if (list.GetSize() > 0) {
    cell->SetComboString(list);
    cell->SetComboStyle(style);
    grid->SetItemFormat(row, col, kListFormat);
  } else {
    cell->SetComboStyle(style);
  }
}

// The index given here is the number that ScriptParamOnGridClick later gets from
// GetLastCtlClicked. Renumbering the buttons means changing the tests there too.
void AddPush(CGridBtnCellCombo* cell, int index, int width, LPCTSTR label) {
  cell->SetupBtns(index, DFC_BUTTON, DFCS_BUTTONPUSH, CGridBtnCellBase::CTL_ALIGN_RIGHT, width, FALSE, label);
}

void AddArrow(CGridBtnCellCombo* cell, int index, int width) {
  cell->SetupBtns(index, DFC_SCROLL, DFCS_SCROLLDOWN, CGridBtnCellBase::CTL_ALIGN_RIGHT, width, FALSE, L"");
}

// The value is cut to a whole number before the test, so 0.9 shows unticked while 1 and -1 show
// ticked.
int MakeCheck(CGridCtrl* grid, int row, int col, double value) {
  if (!grid->SetCellType(row, col, 3)) return 0;
  if (CGridCellCheck* check = DYNAMIC_DOWNCAST(CGridCellCheck, grid->GetCell(row, col)))
    check->SetCheck(static_cast<long long>(value) != 0 ? TRUE : FALSE);
  return 1;
}

// The plain drop-down, without push buttons: its cell is not a CGridBtnCellCombo, so the click
// handler finds no button in it.
int MakeCombo(CGridCtrl* grid, int row, int col, CStringArray& list) {
  if (!grid->SetCellType(row, col, 1)) return 0;
  if (CGridCellCombo* combo = DYNAMIC_DOWNCAST(CGridCellCombo, grid->GetCell(row, col))) {
    combo->SetOptions(list);
    combo->SetStyle(CBS_DROPDOWN);
  }
  return 1;
}

// A number or text with a CAD pick of input kind 3 to 5.
int MakePickCombo(CGridCtrl* grid, int row, int col, CBtnDataBase* data, CStringArray& list, LPCTSTR label) {
  CGridBtnCellCombo* cell = MakeButtonCombo(grid, row, col, data);
  if (!cell) return 0;
  SetComboList(grid, row, col, cell, list, 2);
  // The pick is always button 0 and the arrow, when there is a list, button 1. The click handler
  // counts on these two numbers for kinds 3 to 5.
  AddPush(cell, 0, kPickWidth, label);
  if (list.GetSize() > 0) AddArrow(cell, 1, 0);
  return 1;
}

// Reads the tick as 0 or 1. If the cell turns out not to be a check cell, the old value is used
// instead, reduced to 0 or 1 by the same cut to a whole number as in MakeCheck.
int IsChecked(CGridCtrl* grid, int row, int col, double fallback) {
  if (CGridCellCheck* check = DYNAMIC_DOWNCAST(CGridCellCheck, grid->GetCell(row, col))) return check->GetCheck() ? 1 : 0;
  return static_cast<long long>(fallback) != 0 ? 1 : 0;
}

// Rows may differ in length, so the longest one gives the column count: lengths 2, 4 and 1 give 4,
// and an empty table gives 0.
int LargestRow(const CTableParam& table) {
  int largest = 0;
  for (INT_PTR r = 0; r < table.GetSize(); r++)
    if (table.GetAt(r).GetSize() > largest) largest = static_cast<int>(table.GetAt(r).GetSize());
  return largest;
}

// A CAD pick through a named function: the value is set only when the
// function ran and answered "1".
int Pick(JVariable& var, LPCTSTR function) {
  CSTDGlobeInfo* info = STDGlobeInfo();
  // The results are shared through the global object. Clearing them first keeps an answer left by
  // an earlier call from being taken for this one.
  info->SetResult(CStringArray());
  if (!info->RunFunction(function, L"", L"", L"", L"", L"", L"")) return 0;
  // Result 0 is the status and result 1 the picked value. A pick that does not answer "1" leaves
  // the variable untouched.
  if (info->GetResult(0) != L"1") return 0;
  var.SetValue(info->GetResult(1));
  return 1;
}

// Only starts an edit in the cell. The variable has not changed at that point, so the click
// handler returns 0 after it.
void DropDown(CGridCtrl* grid, int row, int col) { grid->OnEditCell(row, col, CPoint(-1, -1), 1); }

// A path that is not found is passed over silently, and nothing is opened.
void OpenFile(const CString& path) {
  CFileFind find;
  if (find.FindFile(path)) CFrameGlobeInfo::OpenXFile(path, 1);
}

}  // namespace DlgScriptParamCells

using namespace DlgScriptParamCells;

// Rebuilds the cell from nothing: it is first reset to a plain text cell, then given a type,
// buttons, text and state by the variable's type. Returns 0 when there is no grid or a cell type
// cannot be made, otherwise 1, also for types that need no more than the plain cell.
// ScriptParamUpdateDataFromView is the way back, and ScriptParamOnGridClick relies on the buttons
// made here.
int CDlgScriptParam::ScriptParamUpdateViewFromData(CGridCtrl* pGrid, int nRow, int nCol, JVariable& var,
                                                   CBtnDataBase* pBtnData) {
  if (!pGrid) return 0;
  // The cell may have held a heading or a file reference before, and both are read-only. The flag
  // is cleared here and set again only in the cases that want it.
  pGrid->SetItemState(nRow, nCol, pGrid->GetItemState(nRow, nCol) & ~GVIS_READONLY);
  if (!pGrid->SetCellType(nRow, nCol, 0)) return 0;
  pGrid->SetItemType(nRow, nCol, 0);
  // The font is changed in a copy, since the grid hands it out as const. Weight 0 and no italics
  // undo what a heading may have left in this cell.
  if (const LOGFONT* font = pGrid->GetItemFont(nRow, nCol)) {
    LOGFONT lf = *font;
    lf.lfWeight = 0;
    lf.lfItalic = FALSE;
    pGrid->SetItemFont(nRow, nCol, &lf);
  }
  // The variable remembers which cell shows it, even if building the special cell fails further
  // down.
  var.m_nCell[0] = nRow;
  var.m_nCell[1] = nCol;

  const int cust = var.m_nCust;
  LPCTSTR label = cust == 3 ? L"-" : cust == 4 ? L"^" : cust == 5 ? L"T" : L".";
  const int inside = InsideCad();
  const int pickKind = cust >= 3 && cust <= 5;
  CStringArray list;
  // The variable's default values become the choices of the drop-down; an empty list means no
  // drop-down.
  var.GetDefaultValue(list);

  switch (var.m_nType) {
    case 0:
      // This state shows a number as a tick that cannot be edited. The text is emptied so that the
      // number is not drawn beside the box, and the early return keeps the text below from being
      // set.
      if (var.m_nStat == -2) {
        if (!MakeCheck(pGrid, nRow, nCol, var.m_dValue)) return 0;
        pGrid->SetItemState(nRow, nCol, pGrid->GetItemState(nRow, nCol) | GVIS_READONLY);
        pGrid->SetItemText(nRow, nCol, L"");
        return 1;
      }
      // Pick buttons win over a plain list, and a pick cell carries the list itself. With neither,
      // the plain cell from the reset stays.
      if (pickKind && inside) {
        if (!MakePickCombo(pGrid, nRow, nCol, pBtnData, list, label)) return 0;
      } else if (list.GetSize() > 0) {
        if (!MakeCombo(pGrid, nRow, nCol, list)) return 0;
      }
      pGrid->SetItemText(nRow, nCol, var.GetValue());
      return 1;
    case 1:
      // State 1 with neither a CAD host nor a list falls through all the branches and stays a
      // plain text cell.
      if (var.m_nStat == 1 && (inside || list.GetSize() > 0)) {
        CGridBtnCellCombo* cell = MakeButtonCombo(pGrid, nRow, nCol, pBtnData);
        if (!cell) return 0;
        SetComboList(pGrid, nRow, nCol, cell, list, 2);
        // The numbering shifts here: with a pick button the arrow is 1, without one it is 0. That
        // is why the click handler asks such a cell for the kind of button and not for its index.
        int index = 0;
        if (inside) {
          LPCTSTR point = cust == 3 ? L"/" : cust == 4 ? L"^." : cust == 5 ? L"S." : L".";
          AddPush(cell, index++, kPickWidth, point);
        }
        if (list.GetSize() > 0) AddArrow(cell, index, 0);
      } else if (var.m_nStat != 1 && pickKind && inside) {
        if (!MakePickCombo(pGrid, nRow, nCol, pBtnData, list, label)) return 0;
      } else if (list.GetSize() > 0) {
        if (!MakeCombo(pGrid, nRow, nCol, list)) return 0;
      }
      pGrid->SetItemText(nRow, nCol, var.m_sValue);
      return 1;
    case 2: {
      // A group variable without an array has nothing to choose or edit, so it keeps the plain
      // cell and still counts as done.
      if (!var.m_pVarArray) return 1;
      CGridBtnCellCombo* cell = MakeButtonCombo(pGrid, nRow, nCol, pBtnData);
      if (!cell) return 0;
      // In state 2 the cell shows the name of a chosen value set and offers the other names. In
      // other states it shows only the size of the table of sets.
      if (var.m_nStat == 2) {
        CStringArray names;
        var.m_pVarArray->GetDefaultValue(names, 2);
        if (names.GetSize() > 0) SetComboList(pGrid, nRow, nCol, cell, names, 3);
        AddPush(cell, 0, kPickWidth, L"...");
        if (names.GetSize() > 0) AddArrow(cell, 1, kPickWidth);
        pGrid->SetItemText(nRow, nCol, var.m_sValue);
      } else {
        AddPush(cell, 0, kPickWidth, L"...");
        const CTableParam& sets = var.m_pVarArray->m_cDefault;
        CString size;
        // Three sets whose longest holds four values read "3行4列".
        size.Format(L"%d行%d列", static_cast<int>(sets.GetSize()), LargestRow(sets));
        pGrid->SetItemText(nRow, nCol, size);
      }
      return 1;
    }
    case 3:
      return 1;
    case 4: {
      CGridBtnCellCombo* cell = MakeButtonCombo(pGrid, nRow, nCol, pBtnData);
      if (!cell) return 0;
      cell->SetComboStyle(2);
      // Read-only, so the path cannot be typed over; the read-back skips this type for the same
      // reason.
      pGrid->SetItemState(nRow, nCol, pGrid->GetItemState(nRow, nCol) | GVIS_READONLY);
      if (cust == 1 || cust == 2) {
        AddPush(cell, 0, kFileWidth, L"目录");
        AddPush(cell, 1, kFileWidth, L"打开");
      } else if (cust == 3) {
        AddPush(cell, 0, 20, L"...");
        AddPush(cell, 1, kFileWidth, L"打开");
      } else {
        AddPush(cell, 0, kFileWidth, L"导入");
        AddPush(cell, 1, kFileWidth, L"导出");
      }
      pGrid->SetItemText(nRow, nCol, var.m_sValue);
      return 1;
    }
    case 5: {
      // In states 1 and 2 the heading is also a switch: a check cell with the heading as its text.
      if (var.m_nStat == 1 || var.m_nStat == 2) {
        if (!MakeCheck(pGrid, nRow, nCol, var.m_dValue)) return 0;
      }
      pGrid->SetItemText(nRow, nCol, HeadingText(var));
      pGrid->SetItemState(nRow, nCol, pGrid->GetItemState(nRow, nCol) | GVIS_READONLY);
      if (const LOGFONT* font = pGrid->GetItemFont(nRow, nCol)) {
        LOGFONT lf = *font;
        // Kind 0 is bold, 2 italic, 3 both and 1 neither. Weight 0 leaves the weight to the font's
        // default.
        lf.lfWeight = (cust == 0 || cust == 3) ? FW_BOLD : 0;
        lf.lfItalic = (cust == 2 || cust == 3) ? TRUE : FALSE;
        pGrid->SetItemFont(nRow, nCol, &lf);
      }
      return 1;
    }
    default:
      return 1;
  }
}

// Takes over what the user typed or ticked, choosing by type and state as the building method
// does, so the two must be changed together. The cell's type is not rebuilt here. Types without a
// case, such as file references, keep their value and still return 1.
int CDlgScriptParam::ScriptParamUpdateDataFromView(CGridCtrl* pGrid, int nRow, int nCol, JVariable& var,
                                                   CBtnDataBase* /*pBtnData*/) {
  if (!pGrid || nRow < 0 || nCol < 0) return 0;
  switch (var.m_nType) {
    case 0:
      if (var.m_nStat == -2) var.m_dValue = IsChecked(pGrid, nRow, nCol, var.m_dValue);
      else var.m_dValue = LeadingNumber(pGrid->GetItemText(nRow, nCol, 1));
      break;
    case 1:
      var.m_sValue = pGrid->GetItemText(nRow, nCol, 1);
      break;
    case 2:
      // The text is the name of a value set only in state 2, and the array then takes that set's
      // values. In other states the cell shows just the table size, which must not be read back as
      // a value.
      if (var.m_nStat == 2) {
        var.m_sValue = pGrid->GetItemText(nRow, nCol, 1);
        if (var.m_pVarArray) var.m_pVarArray->SetDefaultValueByName(var.m_sValue);
      }
      break;
    case 5:
      if (var.m_nStat == 1 || var.m_nStat == 2) var.m_dValue = IsChecked(pGrid, nRow, nCol, var.m_dValue);
      else var.m_dValue = LeadingNumber(pGrid->GetItemText(nRow, nCol, 1));
      break;
    default:
      break;
  }
  return 1;
}

// Returns 1 when the variable's own value was set by the click, and 0 for everything else,
// including an opened list, an opened file and a cancelled dialog. pValueSetChanged is written
// only after the group dialog has run, so the caller must give it a start value.
int CDlgScriptParam::ScriptParamOnGridClick(CGridCtrl* pGrid, int nRow, int nCol, int nIndex, JVariableArray& vars,
                                            CBtnDataBase* /*pBtnData*/, int* pValueSetChanged) {
  if (!pGrid || !pGrid->IsValid(nRow, nCol) || !pGrid->IsCellVisible(nRow, nCol)) return 0;
  if (nIndex < 0 || nIndex >= vars.GetSize()) return 0;
  JVariable& var = vars.ElementAt(nIndex);
  const int type = var.m_nType;
  const int stat = var.m_nStat;
  const int cust = var.m_nCust;
  CGridBtnCellCombo* cell = DYNAMIC_DOWNCAST(CGridBtnCellCombo, pGrid->GetCell(nRow, nCol));
  // A cell without buttons gives -1, which matches no button.
  const int clicked = cell ? cell->GetLastCtlClicked() : -1;

  if (type == 1 && stat == 1) {
    if (!cell || clicked < 0) return 0;
    const UINT kind = cell->GetDrawCtlType(clicked);
    if (kind == DFC_BUTTON) {
      // Each kind has its own selection function, and a kind outside 3 to 5 picks a point.
      LPCTSTR fn = cust == 3 ? L"QN_AcadSelVector"
                   : cust == 4 ? L"QN_AcadSelAngle"
                   : cust == 5 ? L"QN_AcadSelText"
                               : L"QN_AcadSelPoint";
      return Pick(var, fn);
    }
    if (kind == DFC_SCROLL) DropDown(pGrid, nRow, nCol);
    return 0;
  }
  // Outside CAD these variables have a plain cell or a plain combo, so the cast gives NULL and the
  // click does nothing.
  if ((type == 0 || type == 1) && cust >= 3 && cust <= 5) {
    if (!cell) return 0;
    if (clicked == 0) return Pick(var, cust == 4 ? L"QN_AcadAngle" : cust == 5 ? L"QN_AcadText" : L"QN_AcadDistance");
    if (clicked == 1) DropDown(pGrid, nRow, nCol);
    return 0;
  }
  if (type == 2 && var.m_pVarArray) {
    if (!cell) return 0;
    if (clicked == 1) {
      DropDown(pGrid, nRow, nCol);
      return 0;
    }
    if (clicked != 0) return 0;
    // The dialog templates are registered under this library's module, so the resource handle must
    // point there while either dialog below runs. The scope restores it on every return.
    CEditorResourceScope use;
    if (stat == 2) {
      CDlgScriptParam dlg(pGrid);
      dlg.m_bSubDialog = 1;
      // The dialog works on a copy of the group's variables, so Cancel leaves the originals as
      // they were. OK writes the set name and the variables back.
      dlg.m_script.m_aVariable = *var.m_pVarArray;
      dlg.m_sValueName = pGrid->GetItemText(nRow, nCol, 1);
      const INT_PTR answer = dlg.DoModal();
      int result = 0;
      if (answer == IDOK) {
        var.m_sValue = dlg.m_sValueName;
        var.SetVarArray(dlg.m_script.m_aVariable);
        result = 1;
      }
      // Reported after Cancel as well, since the flag belongs to the dialog and not to its answer.
      if (pValueSetChanged) *pValueSetChanged = dlg.m_bValueSetChanged;
      return result;
    }
    // Edits the table of value sets, again on copies; only OK puts the array back.
    CDlgScriptDefVar dlg(pGrid);
    dlg.m_bGroup = 1;
    dlg.m_variable = var;
    dlg.m_aVariable = *var.m_pVarArray;
    if (dlg.DoModal() == IDOK) var.SetVarArray(dlg.m_aVariable);
    return 0;
  }
  if (type == 4) {
    // A stored path may be relative, so it is resolved with the name of the script that the
    // variables came from.
    const CString path = CStringOpr::GetAbsolutePath(var.m_sValue, vars.m_sName);
    if (cust == 1 || cust == 2) {
      if (!cell) return 0;
      if (clicked == 0) CStringOpr::OpenDirSelectFile(path, 1);
      else if (clicked == 1) OpenFile(path);
      return 0;
    }
    if (cust == 3) {
      if (!cell) return 0;
      if (clicked == 1) {
        OpenFile(path);
        return 0;
      }
      if (clicked != 0) return 0;
      CFECFileDialog dlg(TRUE, L"*", L"*.*", 0x180000, L"All Files (*.*)|*.*||", NULL);
      if (dlg.DoModal() != IDOK) return 0;
      CString folder;
      // The script's folder is the base for the stored path, matching the use of the script's name
      // when the path is resolved above.
      CStringOpr::getPath(vars.m_sName, folder);
      // Stored as the suite's scripts store paths, with backslashes; the
      // file layer reads either.
      CString relative = CStringOpr::GetRelativePath(dlg.GetPathName(), folder);
      relative.Replace(L'/', L'\\');
      var.m_sValue = relative;
      return 1;
    }
  }
  return 0;
}
