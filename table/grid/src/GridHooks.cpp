// The library's cursor and bitmap resources, the cell classes by number and
// the grid's calls into special cells and the fill dialog.
#include "GridInternal.h"

#include <afxwin.h>

#include <vector>

#include "GridCtrl.h"
#include "GridCellCheck.h"
#include "GridCellCombo.h"
#include "GridCellNumeric.h"
#include "GridCellDateTime.h"
#include "GridBtnCell.h"
#include "GridCellRich.h"
#include "DlgNumOpr.h"


void GridRegisterResources(HINSTANCE hModule) {
  for (UINT nID = IDC_GRID_ARROW_RIGHT; nID <= IDC_GRID_ARROW_DOWN; nID++) AfxRegisterCursor(hModule, nID);
  // Two 15-pixel font icons on magenta: an SHX glyph and "TT".
  const int cx = 30, cy = 13;
  std::vector<DWORD> pixels(cx * cy, 0xFF00FF);
  for (int y = 2; y < 11; y++) {
    pixels[y * cx + 3] = 0x000000;   // the SHX stroke glyph
    pixels[y * cx + 11] = 0x000000;
  }
  for (int x = 3; x <= 11; x++) pixels[6 * cx + x] = 0x000000;
  for (int x = 16; x < 29; x++) {
    pixels[2 * cx + x] = x < 22 ? 0x808080 : 0x000000;  // "TT": grey then black
  }
  for (int y = 2; y < 11; y++) {
    pixels[y * cx + 19] = 0x808080;
    pixels[y * cx + 25] = 0x000000;
  }
  AfxRegisterBitmap(hModule, IDB_GRID_FONTICONS, cx, cy, pixels.data());
  CDlgNumOpr::RegisterTemplate(hModule);
}

// The cell classes by number.
CRuntimeClass* CGridCtrl::GetCellClass(int nType) {
  switch (nType) {
    case 0: return RUNTIME_CLASS(CGridCell);
    case 1: return RUNTIME_CLASS(CGridCellCombo);
    case 2: return RUNTIME_CLASS(CGridCellNumeric);
    case 3: return RUNTIME_CLASS(CGridCellCheck);
    case 4: return RUNTIME_CLASS(CGridBtnCell);
    case 5: return RUNTIME_CLASS(CGridBtnCellCombo);
    case 6: return RUNTIME_CLASS(CGridCellDateTime);
    case 7: return RUNTIME_CLASS(CGridCellRich);
    default: return NULL;
  }
}


// Check cells and button cells.
BOOL GridIsCheckCell(CGridCellBase* pCell) { return pCell && pCell->IsKindOf(RUNTIME_CLASS(CGridCellCheck)); }
int GridCellClickKind(CGridCellBase* pCell) {
  if (pCell && pCell->IsKindOf(RUNTIME_CLASS(CGridBtnCellBase))) return 1;
  return GridIsCheckCell(pCell) ? 2 : 0;
}
