// Clipboard exchange: the selection as tab-separated text (with a table-model
// snapshot kept in the process for merges and formulas), cut, paste, clearing
// and the edit commands.
#include <afxole.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GridCtrl.h"
#include "GridInternal.h"
#include "TableGlobeInfo.h"

namespace {

const wchar_t kMultiStart[] = L"//<<MuliStart\n";
const wchar_t kMultiEnd[] = L"\n//>>MuliEnd";

// The text the last copy of this process made alongside its snapshot: only
// that exact text brings the snapshot's merges and formulas back.
CString& LastCopyText() {
  static CString text;
  return text;
}

// Lines of fields; a field in the multi-line markers is one field, markers
// taken off, whatever tabs and line feeds it holds. Only lines with fields
// are kept, each with the number of lines before it since the last one kept,
// so a text of line feeds keeps nothing. Without pLines the text is only
// measured: the rows its lines span and the fields of its longest line.
struct FieldLine {
  int nSkipped = 0;  // empty lines between the line before and this one
  std::vector<CString> fields;
};
typedef std::vector<FieldLine> FieldLines;
struct FieldShape {
  long long nRows = 0;    // up to the last line with fields
  long long nFields = 0;  // of the longest line
};

FieldShape SplitFields(const CString& text, FieldLines* pLines) {
  FieldShape shape;
  const int n = text.GetLength();
  const int startLen = (int)wcslen(kMultiStart), endLen = (int)wcslen(kMultiEnd);
  int i = 0;
  bool bFieldOpen = false;  // a tab ended the last field: another starts
  CString field;
  int nFieldChars = 0;  // counted alike whether the field is kept or not
  long long nLine = 0, nLastKept = -1, nFields = 0;
  FieldLine line;
  auto endField = [&]() {
    if (pLines) line.fields.push_back(field);
    field.Empty();
    nFieldChars = 0;
    nFields++;
  };
  auto endLine = [&]() {
    if (nFields > 0) {
      line.nSkipped = (int)(nLine - nLastKept - 1);
      if (pLines) pLines->push_back(std::move(line));
      line = FieldLine();
      nLastKept = nLine;
      shape.nFields = std::max(shape.nFields, nFields);
    }
    nFields = 0;
    nLine++;
  };
  while (i < n) {
    if (nFieldChars == 0 && wcsncmp((LPCTSTR)text + i, kMultiStart, startLen) == 0) {
      int end = text.Find(kMultiEnd, i + startLen);
      if (end >= 0) {
        if (pLines) field = text.Mid(i + startLen, end - i - startLen);
        nFieldChars = end - i - startLen;
        i = end + endLen;
        bFieldOpen = true;
        continue;
      }
    }
    const wchar_t ch = text[i++];
    if (ch == L'\r' && i < n && text[i] == L'\n') continue;
    if (ch == L'\t') {
      endField();
      bFieldOpen = false;
    } else if (ch == L'\n') {
      if (nFieldChars > 0 || bFieldOpen) endField();
      bFieldOpen = false;
      endLine();
    } else {
      if (pLines) field += ch;
      nFieldChars++;
      bFieldOpen = true;
    }
  }
  if (nFieldChars > 0 || bFieldOpen) endField();
  endLine();
  shape.nRows = nLastKept + 1;
  return shape;
}

CString TrimField(CString s) {
  s.Trim(L" \t\r\n");
  return s;
}

// A new global block holding the bytes, shrunk to their length.
HGLOBAL SharedBlock(const void* p, size_t n) {
  CSharedFile file(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 4096);
  if (n) file.Write(p, (UINT)n);
  HGLOBAL h = file.Detach();
  if (!h) return NULL;
  if (n && !::GlobalReAlloc(h, n, GMEM_MOVEABLE)) {
    ::GlobalFree(h);
    return NULL;
  }
  return h;
}

}  // namespace

// --- the text ----------------------------------------------------------------------------
CString CGridCtrl::SelectionText(const CCellRange& range) {
  CString text;
  for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++) {
    if (GetRowHeight(r, 1) == 0) continue;
    CString line;
    for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
      if (GetColumnWidth(c, 1) == 0) continue;
      CGridCellBase* pCell = GetCell(r, c);
      if (pCell && (pCell->GetState() & GVIS_SELECTED)) {
        LPCTSTR sz = pCell->GetText();
        if (!sz) {
          line += L" ";
        } else if (wcschr(sz, L'\t') || wcschr(sz, L'\n')) {
          CString marked;
          marked.Format(L"//<<MuliStart\n%s\n//>>MuliEnd", sz);
          line += marked;
        } else {
          line += sz;
        }
      }
      // every field ends with its tab, the last one too: a paste reads a
      // tab at a line's end as no further field, so trailing empty fields
      // come back
      line += L"\t";
    }
    if (r == range.GetMaxRow()) {
      text += line.IsEmpty() ? CString(L" ") : line;
    } else {
      text += line;
      text += L"\n";
    }
  }
  return text;
}

COleDataSource* CGridCtrl::CopyTextFromGrid() {
  CCellRange range = GetSelectedCellRange();
  if (!IsValid(range)) return NULL;
  if (m_bVirtualMode) SendCacheHintToParent(range);
  COleDataSource* pSource = NULL;
  try {
    pSource = new COleDataSource;
    if (m_bDragPicture) {
      HGLOBAL h = SharedBlock("", 1);
      if (!h) {
        delete pSource;
        return NULL;
      }
      pSource->CacheGlobalData(CF_TEXT, h);
      return pSource;
    }
    CTableGlobeInfo* pInfo = TableGlobeInfo();
    if (pInfo) {
      pInfo->m_CopyTable.ResetParam(1);
      CaptureView(GetSelectedCellRange(), pInfo->m_CopyTable, TRUE);
    }
    CString text = SelectionText(range);
    LastCopyText() = text;
    std::string ansi = ZkToAnsi(std::wstring((LPCTSTR)text));
    HGLOBAL hAnsi = SharedBlock(ansi.c_str(), ansi.size() + 1);
    if (m_bVirtualMode) SendCacheHintToParent(CCellRange(-1, -1, -1, -1));
    if (!hAnsi) {
      delete pSource;
      return NULL;
    }
    pSource->CacheGlobalData(CF_TEXT, hAnsi);
    // The same text in UTF-16 keeps what the code page cannot hold.
    HGLOBAL hWide = SharedBlock((LPCTSTR)text, (text.GetLength() + 1) * sizeof(wchar_t));
    if (hWide) pSource->CacheGlobalData(CF_UNICODETEXT, hWide);
    return pSource;
  } catch (CException* e) {
    e->Delete();
  } catch (std::bad_alloc&) {
  }
  delete pSource;
  return NULL;
}

// --- cut and clear ------------------------------------------------------------------------
void CGridCtrl::CutSelectedText() {
  if (!IsEditable()) return;
  GridDoing doing(this);
  // Row by row, so what a cut empties does not depend on the map's order.
  std::vector<CCellID> cells;
  cells.reserve(m_mapSelected.size());
  for (const auto& entry : m_mapSelected) cells.push_back(entry.second);
  std::sort(cells.begin(), cells.end(),
            [](const CCellID& a, const CCellID& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  for (const CCellID& id : cells) {
    if (!IsValid(id) || !IsCellEditable(id.row, id.col)) continue;
    if (SendMessageToParent(id.row, id.col, GVN_BEGINLABELEDIT) < 0) continue;
    CGridCellBase* pCell = GetCell(id);
    if (!pCell) break;
    CString old = GetItemText(id.row, id.col, 1);
    CellParam param = pCell->GetFormula();
    param.sFormula.Empty();
    if (pCell->GetType() == GVK_FORMULA) pCell->SetFormula(param, TRUE);
    pCell->SetText(L"");
    ImageSetup empty;
    pCell->SetPreImage(empty);
    RedrawCell(id.row, id.col);
    if (!old.IsEmpty()) {
      if (ValidateEdit(id.row, id.col, L"") && SendMessageToParent(id.row, id.col, GVN_ENDLABELEDIT) >= 0) {
        SetModified(TRUE, id.row, id.col);
      } else if (m_bVirtualMode) {
        return;
      } else {
        SetModified(TRUE, id.row, id.col);
      }
    }
  }
  if (::IsWindow(m_hWnd)) Invalidate();
}

void CGridCtrl::ClearCells(CCellRange range) {
  GridDoing doing(this, range);
  for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++) {
    if (GetRowHeight(r, 1) == 0) continue;
    for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
      if (GetColumnWidth(c, 1) == 0) continue;
      ValidateAndModifyCellContents(r, c, L"");
    }
  }
  Refresh();
}

// --- paste ----------------------------------------------------------------------------------
// Grows the grid to the rows and columns asked for; new ones take the size of
// the last one before (10 pixels when there was none). TRUE when it grew.
BOOL CGridCtrl::GrowForPaste(int nRows, int nCols, BOOL bRows, BOOL bCols) {
  BOOL bGrew = FALSE;
  if (bRows && m_nRows < nRows) {
    const int nOld = m_nRows;
    const int nHeight = nOld > 0 ? GetRowHeight(nOld - 1, 1) : 10;
    if (SetRowCount(nRows)) {
      for (int r = nOld; r < m_nRows; r++) m_arRowHeight[r] = nHeight;
      bGrew = TRUE;
    }
  }
  if (bCols && m_nCols < nCols) {
    const int nOld = m_nCols;
    const int nWidth = nOld > 0 ? GetColumnWidth(nOld - 1, 1) : 10;
    if (SetColumnCount(nCols)) {
      for (int c = nOld; c < m_nCols; c++) m_arColumnWidth[c] = nWidth;
      bGrew = TRUE;
    }
  }
  if (bGrew) {
    if (m_bTableTitle) DrawTableTitle();
    ResetScrollBars();
  }
  return bGrew;
}

// Writes a copy of the snapshot at the cell (cut to the grid); the size
// written.
CSize CGridCtrl::PasteSnapshotAt(CCellID cell) {
  CTableGlobeInfo* pInfo = TableGlobeInfo();
  if (!pInfo) return CSize(0, 0);
  const CTableParam& snap = pInfo->m_CopyTable;
  // A snapshot that fits where it goes is written as it is kept: a copy of
  // a large one would cost as much again as the snapshot itself.
  if (snap.nRow > 0 && snap.nCol > 0 && cell.row + snap.nRow <= m_nRows && cell.col + snap.nCol <= m_nCols &&
      snap.IsNormalised()) {
    FillFromFittingTable(cell.row, cell.col, snap);
    return CSize(snap.nCol, snap.nRow);
  }
  CTableParam copy = snap;
  if (!m_bPasteAddRows) copy.nRow = std::min(copy.nRow, std::max(0, m_nRows - cell.row));
  if (!m_bPasteAddCols) copy.nCol = std::min(copy.nCol, std::max(0, m_nCols - cell.col));
  copy.ReviseParam();
  UpdateViewFromData(CCellRange(cell.row, cell.col, cell.row, cell.col), copy);
  return CSize(copy.nCol, copy.nRow);
}

int CGridCtrl::PasteTextToGrid(CCellID cell, COleDataObject* pDataObject, int bSelect) {
  if (!IsValid(cell) || !pDataObject) return 0;
  CString text;
  if (pDataObject->IsDataAvailable(CF_UNICODETEXT)) {
    HGLOBAL h = pDataObject->GetGlobalData(CF_UNICODETEXT);
    if (!h) return 0;
    const wchar_t* p = (const wchar_t*)::GlobalLock(h);
    const size_t nMax = ::GlobalSize(h) / sizeof(wchar_t);
    size_t n = 0;
    while (p && n < nMax && p[n]) n++;
    if (p) text = CString(p, (int)n);
    ::GlobalUnlock(h);
    ::GlobalFree(h);
  } else if (pDataObject->IsDataAvailable(CF_TEXT)) {
    HGLOBAL h = pDataObject->GetGlobalData(CF_TEXT);
    if (!h) return 0;
    const char* p = (const char*)::GlobalLock(h);
    const size_t nMax = ::GlobalSize(h);
    size_t n = 0;
    while (p && n < nMax && p[n]) n++;
    if (p) text = ZkFromAnsi(std::string(p, n)).c_str();
    ::GlobalUnlock(h);
    ::GlobalFree(h);
  } else {
    return 0;
  }

  CTableGlobeInfo* pInfo = TableGlobeInfo();
  const BOOL bSnapshot = pInfo && !LastCopyText().IsEmpty() && text == LastCopyText();
  if (bSnapshot && text.Find(kMultiStart) >= 0) {
    const CTableParam& snap = pInfo->m_CopyTable;
    GrowForPaste(cell.row + snap.nRow, cell.col + snap.nCol, m_bPasteAddRows, m_bPasteAddCols);
    const CSize size = PasteSnapshotAt(cell);
    if (bSelect) {
      SetSelectedRange(cell.row, cell.col, cell.row + size.cy - 1, cell.col + size.cx - 1);
    } else {
      SetSelectedRange(-1, -1, -1, -1);
      Refresh();
    }
    SendMessageToParent(-1, -1, GVN_ENDLABELEDIT);
    return 1;
  }

  // Measured first: refused before anything grows or changes, and before
  // the fields are kept.
  const FieldShape shape = SplitFields(text, NULL);
  const long long nTextBytes = text.GetLength();  // a byte at least for each character
  const long long nRowsAsked = std::max<long long>(m_nRows, (long long)cell.row + shape.nRows);
  const long long nColsAsked = std::max<long long>(m_nCols, (long long)cell.col + shape.nFields);
  if (!TextFits(nRowsAsked, nColsAsked, nTextBytes, FALSE)) return 0;
  const int nLines = (int)shape.nRows, nFields = (int)shape.nFields;
  FieldLines lines;
  SplitFields(text, &lines);
  // Each line to the next visible row, each field to the next visible column.
  auto walk = [&](const std::function<bool(int, int, const CString&)>& visit) {
    int r = cell.row;
    for (const FieldLine& line : lines) {
      for (int k = 0; k <= line.nSkipped; k++) {
        while (r < m_nRows && GetRowHeight(r, 1) == 0) r++;
        if (k < line.nSkipped) r++;
      }
      int c = cell.col;
      for (const CString& field : line.fields) {
        while (c < m_nCols && GetColumnWidth(c, 1) == 0) c++;
        if (!visit(r, c, field)) return false;
        c++;
      }
      r++;
    }
    return true;
  };
  // A text paste grows the grid for itself; the owner's settings stay.
  GrowForPaste(cell.row + nLines, cell.col + nFields, TRUE, TRUE);
  if (bSnapshot) PasteSnapshotAt(cell);

  int maxRow = -1, maxCol = -1;
  int nResult = 1;
  walk([&](int r, int c, const CString& raw) {
    if (!IsValid(r, c)) return true;
    CString field = TrimField(raw);
    CGridCellBase* pCell = GetCell(r, c);
    if (!pCell) {
      nResult = 0;
      return false;
    }
    if (IsCellEditable(r, c) && field != GetItemText(r, c, 1)) {
      SetItemText(r, c, field);
      if (ValidateEdit(r, c, field)) {
        SetModified(TRUE, r, c);
        RedrawCell(r, c);
      } else if (m_bVirtualMode) {
        nResult = 0;
        return false;
      } else {
        pCell->SetText(field);
        SetModified(TRUE, r, c);
      }
    }
    pCell->SetState(pCell->GetState() & ~GVIS_SELECTED);
    maxRow = std::max(maxRow, r);
    maxCol = std::max(maxCol, c);
    return true;
  });
  if (!nResult) return 0;
  if (bSelect && maxRow >= 0) {
    SetSelectedRange(cell.row, cell.col, maxRow, maxCol);
  } else {
    SetSelectedRange(-1, -1, -1, -1);
    Refresh();
  }
  return 1;
}

// --- the edit commands ------------------------------------------------------------------
void CGridCtrl::OnEditCopy() {
  COleDataSource* pSource = CopyTextFromGrid();
  if (pSource) pSource->SetClipboard();
}

void CGridCtrl::OnEditCut() {
  if (!IsEditable()) return;
  COleDataSource* pSource = CopyTextFromGrid();
  if (!pSource) return;
  pSource->SetClipboard();
  CutSelectedText();
}

void CGridCtrl::OnEditPaste() {
  if (!IsEditable()) return;
  GridDoing doing(this);
  CCellRange range = GetSelectedCellRange();
  CCellID cell;
  if (IsValid(range)) cell = range.GetTopLeft();
  else if (IsValid(m_idFocusCell)) cell = m_idFocusCell;
  else cell = GetTopleftNonFixedCell();
  if (!IsValid(cell)) return;
  if (IsItemEditing(cell.row, cell.col)) {
    CGridCellBase* pCell = GetCell(cell);
    CWnd* pEdit = pCell ? pCell->GetEditWnd() : NULL;
    if (pEdit && ::IsWindow(pEdit->GetSafeHwnd()) && pEdit->IsKindOf(RUNTIME_CLASS(CEdit))) {
      pEdit->SendMessage(WM_PASTE, 0, 0);
      return;
    }
  }
  COleDataObject data;
  if (data.AttachClipboard()) PasteTextToGrid(cell, &data, 1);
}

void CGridCtrl::OnEditSelectAll() {
  SendMessageToParent(m_idClickDown.row, m_idClickDown.col, GVN_SELCHANGING);
  SelectAllCells();
  SendMessageToParent(m_idFocusCell.row, m_idFocusCell.col, GVN_SELCHANGED);
}

void CGridCtrl::OnUpdateEditCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(GetSelectedCount() > 0); }

void CGridCtrl::OnUpdateEditCut(CCmdUI* pCmdUI) { pCmdUI->Enable(IsEditable() && GetSelectedCount() > 0); }

void CGridCtrl::OnUpdateEditPaste(CCmdUI* pCmdUI) {
  CCellID cell = m_idFocusCell;
  pCmdUI->Enable(IsValid(cell) && IsCellEditable(cell.row, cell.col) && ::IsClipboardFormatAvailable(CF_TEXT));
}

void CGridCtrl::OnUpdateEditSelectAll(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bSelectable); }

BOOL CGridCtrl::TextFits(long long nRows, long long nCols, long long nTextBytes, BOOL bReplacing) {
  nRows = std::max(0LL, nRows);
  nCols = std::max(0LL, nCols);
  CString msg;
  if (nRows * nCols > kGridMaxTextCells) {
    msg.Format(L"文本要 %lld 行 %lld 列，超过表格可容纳的 %lld 个单元格。", nRows, nCols, kGridMaxTextCells);
    AfxMessageBox(msg, MB_OK | MB_ICONWARNING);
    return FALSE;
  }
  // What the grid's own structures take for a size: a cell object and its
  // place in the row, a row's array and its height, a column's width.
  const long long nCellBytes =
      (long long)(m_pDefaultCellClass ? m_pDefaultCellClass->m_nObjectSize : sizeof(CGridCell)) + sizeof(CGridCellBase*);
  const long long nRowBytes = (long long)(sizeof(GRID_ROW) + sizeof(GRID_ROW*) + sizeof(UINT));
  auto bytesOf = [&](long long r, long long c) {
    if (m_bVirtualMode) return r * (long long)sizeof(UINT) + c * (long long)sizeof(UINT);
    return r * c * nCellBytes + r * nRowBytes + c * (long long)sizeof(UINT);
  };
  const long long nNew = bytesOf(nRows, nCols) - (bReplacing ? 0 : bytesOf(m_nRows, m_nCols));
  const long long nAllowed = std::max(kGridTextFloorBytes, std::max(0LL, nTextBytes) * kGridTextBytesPerByte);
  if (nNew <= nAllowed) return TRUE;
  const long long nMB = 1 << 20;
  msg.Format(L"%lld 字节的文本要 %lld 行 %lld 列，新的单元格约需 %lld MB 内存，超过这段文本可用的 %lld MB。",
             nTextBytes, nRows, nCols, (nNew + nMB - 1) / nMB, nAllowed / nMB);
  AfxMessageBox(msg, MB_OK | MB_ICONWARNING);
  return FALSE;
}

// What this process put on the clipboard stays there when the grid goes.
void GridFlushClipboard() {
  if (COleDataSource::GetClipboardOwner()) COleDataSource::FlushClipboard();
}
