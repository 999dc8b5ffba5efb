#include "GridNameCheck.h"

#include <wchar.h>

#include "GridCtrl.h"

namespace grid_name_check {
// Looked for in this order; the backslash is removed but not named in the tip.
const wchar_t kInvalid[] = L"<>/\\\":?*|,=`";
const wchar_t kInvalidShown[] = L"<>/\":?*|,=`";
}  // namespace grid_name_check

CString GridCheckErrorName(CGridCtrl* pGrid, int nRow, int nCol, const CString& text) {
  CString clean;
  bool found = false;
  for (int i = 0; i < text.GetLength(); i++) {
    if (text[i] && wcschr(grid_name_check::kInvalid, text[i])) found = true;
    else clean += text[i];
  }
  if (found && pGrid) pGrid->ShowToolTipMessage(nRow, nCol, CString(L"包含非法字符 ") + grid_name_check::kInvalidShown);
  return clean;
}
