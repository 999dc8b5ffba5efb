// Combo cells made in one call, font-name cells and the pairs of a font cell
// and its big-font cell.
#include "GridCellCombo.h"
#include "GridCtrl.h"

namespace {
// These texts are state as well as display: SetBigShxState compares the big-font cell's text with
// kUnavailable to tell whether it is already switched off.
const wchar_t kUnused[] = L"<未使用>";
const wchar_t kUnavailable[] = L"<不可用>";
}  // namespace

BOOL CGridCtrl::SetComboText(int nRow, int nCol, CString text, CStringArray& options, DWORD dwStyle) {
  SetCellType(nRow, nCol, 1);
  CGridCellCombo* pCell = dynamic_cast<CGridCellCombo*>(GetCell(nRow, nCol));
  if (pCell) {
    pCell->SetStyle(dwStyle);
    pCell->SetOptions(options);
  }
  SetItemText(nRow, nCol, text);
  return TRUE;
}

// An index outside the list gives an empty text: with three options, 1 picks the second and 3
// picks none.
BOOL CGridCtrl::SetComboText(int nRow, int nCol, int nIndex, CStringArray& options, DWORD dwStyle) {
  CString text;
  if (nIndex >= 0 && nIndex < options.GetSize()) text = options[nIndex];
  return SetComboText(nRow, nCol, text, options, dwStyle);
}

BOOL CGridCtrl::SetItemType(int nRow, int nCol, int nKind) {
  if (!IsValid(nRow, nCol)) return FALSE;
  GridDoing doing(this, nRow, nCol);
  if (nKind == GVK_SHXFONT) {
    SetCellType(nRow, nCol, RUNTIME_CLASS(CGridCellCombo));
    if (CGridCellCombo* pCell = dynamic_cast<CGridCellCombo*>(GetCell(nRow, nCol))) pCell->SetStyle(CBS_DROPDOWNLIST);
  }
  // Fetched again, since the cell is looked up only after any change of its class.
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return FALSE;
  pCell->SetType(nKind);
  return TRUE;
}

BOOL CGridCtrl::SetItemShxFont(int nRow, int nCol, int nType, CString font, CStringArray& fonts) {
  if (!SetItemType(nRow, nCol, GVK_SHXFONT)) return FALSE;
  CGridCellCombo* pCell = dynamic_cast<CGridCellCombo*>(GetCell(nRow, nCol));
  if (!pCell) return FALSE;
  pCell->SetFormat(pCell->GetFormat() | DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  pCell->SetStyle(CBS_DROPDOWNLIST);
  pCell->m_nFontType = nType;
  pCell->m_ShxFontNames.Copy(fonts);
  // Goes into the cell's own copy, so the caller's list is unchanged. With fonts {a, b} and type 1
  // the cell offers kUnused, a, b, yet an empty font still selects a.
  if (nType == 1) pCell->m_ShxFontNames.InsertAt(0, kUnused);
  if (!font.IsEmpty()) pCell->SetText(font);
  else if (fonts.GetSize() > 0) pCell->SetText(fonts[0]);
  return TRUE;
}

// Pairs lie flat, four numbers each: (1,2) with (1,3) is stored as 1, 2, 1, 3. EndEditing reads
// them in this order, and only an exact repeat is refused.
BOOL CGridCtrl::AddShxFont(int nFontRow, int nFontCol, int nBigRow, int nBigCol) {
  for (INT_PTR i = 0; i + 3 < m_arShxFont.GetSize(); i += 4) {
    if (m_arShxFont[i] == nFontRow && m_arShxFont[i + 1] == nFontCol && m_arShxFont[i + 2] == nBigRow &&
        m_arShxFont[i + 3] == nBigCol)
      return FALSE;
  }
  m_arShxFont.Add(nFontRow);
  m_arShxFont.Add(nFontCol);
  m_arShxFont.Add(nBigRow);
  m_arShxFont.Add(nBigCol);
  return TRUE;
}

// The font cell's selection decides whether the big-font cell can be used. EndEditing calls this
// for every stored pair, so repeated calls must settle on the same result.
BOOL CGridCtrl::SetBigShxState(int nFontRow, int nFontCol, int nBigRow, int nBigCol) {
  if (!IsValid(nFontRow, nFontCol) || !IsValid(nBigRow, nBigCol)) return FALSE;
  CGridCellCombo* pFont = dynamic_cast<CGridCellCombo*>(GetCell(nFontRow, nFontCol));
  CGridCellCombo* pBig = dynamic_cast<CGridCellCombo*>(GetCell(nBigRow, nBigCol));
  if (!pFont || !pBig) return FALSE;
  const BOOL bWindow = ::IsWindow(GetSafeHwnd());
  CString big = pBig->GetText();
  if (pFont->IsSelShxFont()) {
    if (pBig->GetState() & GVIS_READONLY) pBig->SetState(pBig->GetState() & ~GVIS_READONLY);
    if (big == kUnavailable || big.IsEmpty()) {
      pBig->SetText(kUnused);
      if (bWindow) Invalidate(TRUE);
    }
    return TRUE;
  }
  // Skipped when already switched off, otherwise kUnavailable would replace the font name kept in
  // sFormula.
  if (big != kUnavailable) {
    CellParam param = pBig->GetFormula();
    param.sFormula = big;
    pBig->SetFormula(param, TRUE);
    // Set after the formula, so that the cell shows this text whatever SetFormula did to it.
    pBig->SetText(kUnavailable);
    if (bWindow) Invalidate(TRUE);
  }
  pBig->SetState(GVIS_READONLY);
  return TRUE;
}
