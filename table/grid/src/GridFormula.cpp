// Cell formulas: templates of literal text and expressions over cell names,
// the lists of referring and referenced cells, the loop check and the order
// in which a change reaches the cells that read it.
#include <unordered_set>
#include <vector>

#include "Expression.h"
#include "GridCtrl.h"
#include "GridInternal.h"
#include "StringOpr.h"

namespace {

// Stands for a literal "=" ("==") while a template is split at "=".
const wchar_t kEqualMarker[] = L"\x1F";

long g_nEvaluations = 0;

unsigned long long Key(const CCellID& id) { return ((unsigned long long)(unsigned)id.col << 32) | (unsigned)id.row; }

// The error text of an expression; `text` is left as it is without an error.
void ErrorText(const CExpression& expr, CString& text) {
  int pos = 0;
  unsigned code = 0;
  CString at = expr.GetErrorPos(pos, code);
  if (code == 0) return;
  text = FormulaUtil::formula_getErrorDescription(code);
  if (text.IsEmpty()) text.Format(L"错在：%s", (LPCTSTR)at);
}

// The template split into literal (even) and expression (odd) parts.
void SplitTemplate(const CString& formula, CStringArray& parts) {
  CString text = CStringOpr::TrimSpace(formula, 1);
  text.Replace(L"==", kEqualMarker);
  parts.RemoveAll();
  if (!CStringOpr::SpliteStrToAry(text, L"=", parts)) parts.Add(text);
}

// The address of a cell in its grid: where it was last drawn when it is
// still there, else found by a scan.
CCellID FindCellID(CGridCtrl* pGrid, CGridCellBase* pCell) {
  if (pGrid->GetCell(pCell->m_idLastDraw) == pCell) return pCell->m_idLastDraw;
  for (int row = 0; row < pGrid->GetRowCount(); row++)
    for (int col = 0; col < pGrid->GetColumnCount(); col++)
      if (pGrid->GetCell(row, col) == pCell) return CCellID(row, col);
  return CCellID(-1, -1);
}

// Adds the reader to (or removes it from) the referring lists of the cells it
// reads, storing their records back without evaluation.
void LinkReaders(CGridCtrl* pGrid, const CellIDArray& read, const CCellID& reader, BOOL bAdd) {
  for (INT_PTR i = 0; i < read.GetSize(); i++) {
    CCellID id = read[i];
    CGridCellBase* pCell = id == reader || !pGrid->IsValid(id) ? NULL : pGrid->GetCell(id);
    if (!pCell) continue;
    CellParam other = pCell->GetFormula();
    if (bAdd) other.AddID(reader);
    else other.DelID(reader);
    pCell->SetFormula(other, FALSE);
  }
}

}  // namespace

long CGridCellBase::GetEvaluationCount() { return g_nEvaluations; }

int CGridCellBase::ParseFormula(CExpression& expr, CString& text, CellParam& param) {
  CGridCtrl* pGrid = GetGrid();
  if (!pGrid) return 0;
  expr.ParseFormula(text, 0);
  CStringArray names;
  expr.GetAllVar(names);
  CVariableLib* pLib = variableLib_getPtr();
  pLib->Initialize();
  int bResult = 1;
  for (INT_PTR i = 0; i < names.GetSize(); i++) {
    CellIDArray ids;
    CGridCtrl::GetCellArrayID(ids, names[i]);
    CString joined;
    for (INT_PTR k = 0; k < ids.GetSize(); k++) {
      const CCellID id = ids[k];
      CGridCellBase* pCell = pGrid->IsValid(id) ? pGrid->GetCell(id) : NULL;
      if (!pCell) continue;
      param.arRefCell.Add(id);
      CString name = CGridCtrl::GetCellNo(id);
      CString value = pCell->GetText();
      if (value.IsEmpty() || CStringOpr::IsConstant(value)) {
        pLib->Add(name, value.IsEmpty() ? 0.0 : _wtof(value));
        if (!joined.IsEmpty()) joined += L",";
        joined += name;
      } else {
        param.sFormula.Format(L"!%s#非法值", (LPCTSTR)names[i]);
        bResult = 0;
      }
    }
    if (names[i].Find(L':') >= 0) text.Replace(names[i], joined);
  }
  return bResult;
}

// One cell's own evaluation (its template into its text, its references
// rebuilt); the cells that read it are left to the caller.
void CGridCellBase::EvaluateFormula(const CCellID& self, int bFromText) {
  CGridCtrl* pGrid = GetGrid();
  CellParam param = Param();
  if (bFromText) param.sFormula = GetText();
  if (GetType() != GVK_FORMULA || CStringOpr::TrimSpace(param.sFormula, 1).IsEmpty()) return;
  g_nEvaluations++;
  const BOOL bSelfValid = pGrid->IsValid(self);
  CStringArray parts;
  SplitTemplate(param.sFormula, parts);

  if (bSelfValid) LinkReaders(pGrid, param.arRefByCell, self, FALSE);
  param.arRefByCell.RemoveAll();

  CString result;
  for (INT_PTR k = 0; k < parts.GetSize(); k++) {
    if (k % 2 == 0) {
      result += parts[k];
      continue;
    }
    if (parts[k].IsEmpty()) {
      result += L"#!空值";
      continue;
    }
    CExpression expr;
    CellParam found;
    CString text = parts[k];
    int bParsed = ParseFormula(expr, text, found);
    param.arRefByCell.AppendID(found.arRefCell);
    if (!bParsed) {
      result += found.sFormula;
    } else if (!expr.ParseFormula(text, 1)) {
      CString error;
      ErrorText(expr, error);
      result += error.IsEmpty() ? CString(L"#!解析错误") : error;
    } else {
      expr.ClearErrorFlag();
      expr.Minimize();
      int pos = 0;
      unsigned code = 0;
      expr.GetErrorPos(pos, code);
      CString error;
      if (code != 0) {
        ErrorText(expr, error);
        result += error;
      } else if (expr.IsConstant()) {
        expr.ClearErrorFlag();
        double value = 0.0;
        if (expr.Execute(&value)) result += CStringOpr::TrimZero(value, -1, 1);
        else result += L"!#执行错误";
      } else {
        ErrorText(expr, error);
        result += error;
      }
    }
  }

  if (bSelfValid) LinkReaders(pGrid, param.arRefByCell, self, TRUE);
  result.Replace(kEqualMarker, L"=");
  SetFormula(param, FALSE);
  SetText(result);
}

// A depth-first walk along the referring lists from `start`, without
// recursion. A cell met again on the current path, or a cell reading itself,
// is a loop. Without a loop `order` gets the cells so that every cell comes
// after all the cells it reads (start first).
static BOOL WalkReferring(CGridCtrl* pGrid, const CCellID& start, std::vector<CCellID>* pOrder, int& nCount) {
  struct Frame {
    CCellID id;
    INT_PTR next;
  };
  std::vector<Frame> stack;
  std::unordered_set<unsigned long long> onPath, done;
  std::vector<CCellID> post;
  if (!pGrid->IsValid(start) || !pGrid->GetCell(start)) return FALSE;
  stack.push_back({start, 0});
  onPath.insert(Key(start));
  nCount++;
  while (!stack.empty()) {
    Frame& top = stack.back();
    const CellParam& param = pGrid->GetCell(top.id)->Param();
    if (top.next == 0 && (param.arRefCell.HasID(top.id) || param.arRefByCell.HasID(top.id))) return TRUE;
    if (top.next < param.arRefCell.GetSize()) {
      CCellID child = param.arRefCell[top.next++];
      if (!pGrid->IsValid(child) || !pGrid->GetCell(child) || done.count(Key(child))) continue;
      if (onPath.count(Key(child))) return TRUE;
      nCount++;
      onPath.insert(Key(child));
      stack.push_back({child, 0});
      continue;
    }
    onPath.erase(Key(top.id));
    done.insert(Key(top.id));
    post.push_back(top.id);
    stack.pop_back();
  }
  if (pOrder) pOrder->assign(post.rbegin(), post.rend());
  return FALSE;
}

int CGridCellBase::FindFormulaLoopCell(CCellID cell, CellIDArray& visited, int& nCount) {
  CGridCtrl* pGrid = GetGrid();
  if (!pGrid || !pGrid->IsValid(cell)) {
    visited.RemoveAll();
    return 0;
  }
  if (WalkReferring(pGrid, cell, NULL, nCount)) return 1;
  visited.RemoveAll();
  return 0;
}

int CGridCellBase::FlashFormula(int bFromText) {
  CGridCtrl* pGrid = GetGrid();
  if (!pGrid) return 0;
  const CCellID self = FindCellID(pGrid, this);
  EvaluateFormula(self, bFromText);
  if (!pGrid->IsValid(self)) return 1;
  std::vector<CCellID> order;
  int nCount = 0;
  if (WalkReferring(pGrid, self, &order, nCount)) {
    SetText(L"!#死循环");
    return 0;
  }
  // Every cell that reads this one, directly or not, once, after the cells it reads.
  for (size_t i = 1; i < order.size(); i++) {
    CGridCellBase* pCell = pGrid->GetCell(order[i]);
    if (pCell) pCell->EvaluateFormula(order[i], 0);
  }
  return 1;
}

void GridFlashFormula(CGridCellBase* pCell, int nFlag) { pCell->FlashFormula(nFlag); }

// --- the grid's formula members ---------------------------------------------------------------------------
BOOL CGridCtrl::SetItemFormula(int nRow, int nCol, CellParam param) {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  pCell->SetFormula(param, TRUE);
  return TRUE;
}

BOOL CGridCtrl::GetItemFormula(int nRow, int nCol, CellParam& param) {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  param = pCell->GetFormula();
  return TRUE;
}

CellParam CGridCtrl::GetItemFormula(int nRow, int nCol) {
  CellParam param;
  GetItemFormula(nRow, nCol, param);
  return param;
}

// After rows or columns moved, the lists are made again from the formula
// cells' templates (which stay as written), so they name the cells as they
// now lie.
void CGridCtrl::RebuildFormulaLinks() {
  if (m_bVirtualMode) return;
  std::vector<CCellID> formulas;
  for (int row = 0; row < m_nRows; row++)
    for (int col = 0; col < m_nCols; col++) {
      CGridCellBase* pCell = GetCell(row, col);
      if (!pCell || !pCell->m_pCellParam) continue;
      if (pCell->m_pCellParam->arRefCell.GetSize() || pCell->m_pCellParam->arRefByCell.GetSize()) {
        pCell->m_pCellParam->arRefCell.RemoveAll();
        pCell->m_pCellParam->arRefByCell.RemoveAll();
      }
      if (pCell->GetType() == GVK_FORMULA) formulas.push_back(CCellID(row, col));
    }
  for (const CCellID& id : formulas) {
    CGridCellBase* pCell = GetCell(id);
    CStringArray parts;
    SplitTemplate(pCell->Param().sFormula, parts);
    CellIDArray read;
    for (INT_PTR k = 1; k < parts.GetSize(); k += 2) {
      CExpression expr;
      expr.ParseFormula(parts[k], 0);
      CStringArray names;
      expr.GetAllVar(names);
      for (INT_PTR i = 0; i < names.GetSize(); i++) {
        CellIDArray ids;
        GetCellArrayID(ids, names[i]);
        for (INT_PTR j = 0; j < ids.GetSize(); j++)
          if (IsValid(ids[j]) && GetCell(ids[j]) && !read.HasID(ids[j])) read.Add(ids[j]);
      }
    }
    pCell->EditParam().arRefByCell.Copy(read);
    for (INT_PTR j = 0; j < read.GetSize(); j++)
      if (read[j] != id) GetCell(read[j])->EditParam().AddID(id);
  }
}
