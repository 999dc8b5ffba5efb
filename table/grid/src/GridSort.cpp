// Sorting rows by a column, and the grid as a delimited text file.
#include <afxfile.h>

#include <string>
#include <vector>

#include "GridCtrl.h"
#include "GridInternal.h"

// --- sorting --------------------------------------------------------------------------------------------
int CALLBACK CGridCtrl::pfnCellTextCompare(LPARAM lParam1, LPARAM lParam2, LPARAM) {
  CGridCellBase* pCell1 = (CGridCellBase*)lParam1;
  CGridCellBase* pCell2 = (CGridCellBase*)lParam2;
  if (!pCell1 || !pCell2) return 0;
  return ZkCompareUtf16(pCell1->GetText(), pCell2->GetText());
}

int CALLBACK CGridCtrl::pfnCellNumericCompare(LPARAM lParam1, LPARAM lParam2, LPARAM) {
  CGridCellBase* pCell1 = (CGridCellBase*)lParam1;
  CGridCellBase* pCell2 = (CGridCellBase*)lParam2;
  if (!pCell1 || !pCell2) return 0;
  long long n1 = wcstoll(pCell1->GetText(), NULL, 10), n2 = wcstoll(pCell2->GetText(), NULL, 10);
  return n1 < n2 ? -1 : n1 == n2 ? 0 : 1;
}

BOOL CGridCtrl::SortTextItems(int nCol, BOOL bAscending, LPARAM data) {
  return SortItems(pfnCellTextCompare, nCol, bAscending, data);
}

BOOL CGridCtrl::SortItems(int nCol, BOOL bAscending, LPARAM data) {
  return SortItems(m_pfnCompare ? m_pfnCompare : pfnCellTextCompare, nCol, bAscending, data);
}

namespace {

// A merged block over several of the rows low..high, or reaching into them
// from outside, cannot follow its rows: such a sort is refused.
bool MergesHoldRows(CGridCtrl* pGrid, int low, int high) {
  for (int row = 0; row < pGrid->GetRowCount(); row++) {
    for (int col = 0; col < pGrid->GetColumnCount(); col++) {
      CGridCellBase* pCell = pGrid->GetCell(row, col);
      if (!pCell || !pCell->IsMerged()) continue;
      CCellRange range = pCell->GetMergeRange();
      const bool inside = row >= low && row <= high;
      if (inside ? range.GetMinRow() != range.GetMaxRow() : range.GetMaxRow() >= low && range.GetMinRow() <= high)
        return true;
    }
  }
  return false;
}

const wchar_t kMergedRowsRefuse[] = L"表格中有跨行合并的单元格，不能排序。";

}  // namespace

BOOL CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data) {
  // Refused for merged rows before anything changes: the arrow, the focus
  // and the selection stay as they were.
  if (nCol >= 0 && nCol < GetColumnCount() && MergesHoldRows(this, GetFixedRowCount(), GetRowCount() - 1))
    return FALSE;
  SetSortColumn(nCol);
  SetSortAscending(bAscending);
  ResetSelectedRange();
  m_idFocusCell = CCellID(-1, -1);
  return SortItems(pfnCompare, nCol, bAscending, data, GetFixedRowCount(), -1);
}

void CGridCtrl::SwapRows(int nRow1, int nRow2) {
  GRID_ROW* pRow = m_arRows[nRow1];
  m_arRows[nRow1] = m_arRows[nRow2];
  m_arRows[nRow2] = pRow;
  UINT nHeight = m_arRowHeight[nRow1];
  m_arRowHeight[nRow1] = m_arRowHeight[nRow2];
  m_arRowHeight[nRow2] = nHeight;
}

// A quicksort that is not stable; the pivot is taken before any row moves.
void CGridCtrl::SortRows(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high) {
  while (low < high) {
    LPARAM pivot = (LPARAM)GetCell((low + high) / 2, nCol);
    int i = low, j = high;
    while (i <= j) {
      if (bAscending) {
        while (i < high && pfnCompare((LPARAM)GetCell(i, nCol), pivot, data) < 0) i++;
        while (j > low && pfnCompare((LPARAM)GetCell(j, nCol), pivot, data) > 0) j--;
      } else {
        while (i < high && pfnCompare((LPARAM)GetCell(i, nCol), pivot, data) > 0) i++;
        while (j > low && pfnCompare((LPARAM)GetCell(j, nCol), pivot, data) < 0) j--;
      }
      if (i <= j) {
        if (pfnCompare((LPARAM)GetCell(i, nCol), (LPARAM)GetCell(j, nCol), data) != 0) SwapRows(i, j);
        i++;
        j--;
      }
    }
    // The smaller side recursively, the larger one in the loop: the depth stays logarithmic.
    if (j - low < high - i) {
      if (low < j) SortRows(pfnCompare, nCol, bAscending, data, low, j);
      low = i;
    } else {
      if (i < high) SortRows(pfnCompare, nCol, bAscending, data, i, high);
      high = j;
    }
  }
}

BOOL CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high) {
  if (!pfnCompare || nCol < 0 || nCol >= GetColumnCount()) return FALSE;
  if (high == -1) high = GetRowCount() - 1;
  if (low < 0 || high >= GetRowCount() || low >= high || m_bVirtualMode) return FALSE;

  if (MergesHoldRows(this, low, high)) return FALSE;
  // Blocks within one row move with it.
  struct Block {
    CGridCellBase* pMaster;
    CCellRange range;
  };
  std::vector<Block> blocks;
  for (int row = low; row <= high; row++) {
    for (int col = 0; col < m_nCols; col++) {
      CGridCellBase* pCell = GetCell(row, col);
      if (pCell && pCell->IsMerged()) blocks.push_back({pCell, pCell->GetMergeRange()});
    }
  }
  for (const Block& b : blocks) UnMergeCells(b.range.minRow, b.range.minCol, b.range.maxRow, b.range.maxCol);

  SortRows(pfnCompare, nCol, bAscending, data, low, high);

  for (const Block& b : blocks) {
    for (int row = low; row <= high; row++) {
      if (GetCell(row, b.range.minCol) != b.pMaster) continue;
      MergeCells(row, b.range.minCol, row, b.range.maxCol);
      break;
    }
  }
  RebuildFormulaLinks();
  Refresh();
  return TRUE;
}

bool GridSortOnHeading(CGridCtrl* pGrid, int nCol) {
  if (MergesHoldRows(pGrid, pGrid->GetFixedRowCount(), pGrid->GetRowCount() - 1)) {
    AfxMessageBox(kMergedRowsRefuse, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  CWaitCursor wait;
  if (nCol == pGrid->GetSortColumn()) pGrid->SortItems(nCol, !pGrid->GetSortAscending(), 0);
  else pGrid->SortItems(nCol, TRUE, 0);
  return true;
}

// --- delimited text -----------------------------------------------------------------------------------------
namespace {

std::string ToUtf8(const CString& text) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), NULL, 0, NULL, NULL);
  std::string out((size_t)(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), &out[0], n, NULL, NULL);
  return out;
}

// UTF-8 when the bytes are valid UTF-8, else GBK.
CString FromFileBytes(const std::string& bytes) {
  if (bytes.empty()) return CString();
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const char* p = bytes.data() + start;
  int cb = (int)(bytes.size() - start);
  UINT cp = CP_UTF8;
  int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, p, cb, NULL, 0);
  if (n <= 0) {
    cp = 936;
    n = ::MultiByteToWideChar(cp, 0, p, cb, NULL, 0);
  }
  if (n <= 0) return CString();
  CString text;
  LPTSTR buffer = text.GetBuffer(n);
  ::MultiByteToWideChar(cp, cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, p, cb, buffer, n);
  text.ReleaseBuffer(n);
  return text;
}

// A text with the separator, a line break or a leading quote is quoted, its
// quotes doubled; others stand as they are.
CString FieldText(const CString& text, TCHAR chSeparator) {
  if (text.Find(chSeparator) < 0 && text.FindOneOf(L"\r\n") < 0 && (text.IsEmpty() || text[0] != L'"')) return text;
  CString quoted = text;
  quoted.Replace(L"\"", L"\"\"");
  return L"\"" + quoted + L"\"";
}

// Splits the whole text into lines of fields; quoted fields may hold the
// separator, quotes (doubled) and line breaks. Without pLines it only counts
// the lines and the first line's fields, keeping nothing; with them it keeps
// at most nMaxFields fields a line (a grid shows no more), so what it holds
// stays within what was counted.
struct DelimitedShape {
  long long nLines = 0;
  long long nFirstFields = 0;
};
DelimitedShape ParseDelimited(const CString& text, TCHAR chSeparator, std::vector<std::vector<CString>>* pLines,
                              size_t nMaxFields) {
  DelimitedShape shape;
  std::vector<CString> fields;
  long long nFields = 0;
  CString field;
  int nFieldChars = 0;  // counted alike whether the field is kept or not
  auto add = [&](wchar_t c) {
    if (pLines) field += c;
    nFieldChars++;
  };
  const int n = text.GetLength();
  LPCTSTR p = text;
  int i = 0;
  bool lineOpen = false;
  auto endField = [&]() {
    if (pLines && fields.size() < nMaxFields) fields.push_back(field);
    field.Empty();
    nFieldChars = 0;
    nFields++;
  };
  auto endLine = [&]() {
    endField();
    if (shape.nLines == 0) shape.nFirstFields = nFields;
    shape.nLines++;
    nFields = 0;
    if (pLines) pLines->push_back(std::move(fields));
    fields.clear();
  };
  while (i < n) {
    lineOpen = true;
    if (p[i] == L'"' && nFieldChars == 0) {
      // quoted field
      i++;
      while (i < n) {
        if (p[i] == L'"') {
          if (i + 1 < n && p[i + 1] == L'"') {
            add(L'"');
            i += 2;
            continue;
          }
          i++;
          break;
        }
        add(p[i++]);
      }
      continue;
    }
    if (p[i] == chSeparator) {
      endField();
      i++;
      continue;
    }
    if (p[i] == L'\r' || p[i] == L'\n') {
      if (p[i] == L'\r' && i + 1 < n && p[i + 1] == L'\n') i++;
      i++;
      endLine();
      lineOpen = false;
      continue;
    }
    add(p[i++]);
  }
  if (lineOpen) endLine();
  return shape;
}

}  // namespace

BOOL CGridCtrl::Save(LPCTSTR filename, TCHAR chSeparator) {
  std::string bytes;
  for (int row = 0; row < m_nRows; row++) {
    for (int col = 0; col < m_nCols; col++) {
      bytes += ToUtf8(FieldText(GetItemText(row, col, 1), chSeparator));
      bytes += col + 1 < m_nCols ? ToUtf8(CString(chSeparator)) : std::string("\r\n");
    }
  }
  // Written beside the file and renamed over it: a failure leaves the file as it was.
  CString temp = CString(filename) + L".saving~";
  CFile file;
  CFileException error;
  if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error)) {
    error.ReportError();
    return FALSE;
  }
  try {
    if (!bytes.empty()) file.Write(bytes.data(), (UINT)bytes.size());
    file.Close();
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    ::DeleteFile(temp);
    AfxMessageBox(_T("Unable to save grid list"));
    return FALSE;
  }
  if (!::MoveFileEx(temp, filename, MOVEFILE_REPLACE_EXISTING)) {
    ::DeleteFile(temp);
    AfxMessageBox(_T("Unable to save grid list"));
    return FALSE;
  }
  return TRUE;
}

BOOL CGridCtrl::Load(LPCTSTR filename, TCHAR chSeparator) {
  if (m_bVirtualMode) return FALSE;
  CFile file;
  CFileException error;
  if (!file.Open(filename, CFile::modeRead | CFile::typeBinary, &error)) {
    error.ReportError();
    return FALSE;
  }
  std::string bytes;
  try {
    ULONGLONG length = file.GetLength();
    bytes.resize((size_t)length);
    if (length) bytes.resize(file.Read(&bytes[0], (UINT)length));
    file.Close();
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    AfxMessageBox(_T("Unable to load grid data"));
    return FALSE;
  }
  const CString text = FromFileBytes(bytes);
  const DelimitedShape shape = ParseDelimited(text, chSeparator, NULL, 0);
  // No heading line: nothing to load, the grid stays.
  if (shape.nLines == 0) return FALSE;
  // Refused before the grid is emptied or grown, and before the fields are
  // kept: the count is the first line's, the rows one per line.
  if (!TextFits(shape.nLines, shape.nFirstFields, (long long)bytes.size(), TRUE)) return FALSE;
  std::vector<std::vector<CString>> lines;
  lines.reserve((size_t)shape.nLines);
  ParseDelimited(text, chSeparator, &lines, (size_t)shape.nFirstFields);

  GridDoing doing(this);
  DeleteAllItems();
  const int nCols = (int)lines[0].size();
  const int nRows = (int)lines.size();
  if (!SetRowCount(nRows) || !SetColumnCount(nCols)) return FALSE;
  for (int col = 0; col < nCols; col++) {
    SetItemText(0, col, lines[0][col]);
    SetItemFormat(0, col, DT_CENTER | DT_VCENTER);
  }
  for (int row = 1; row < nRows; row++) {
    const std::vector<CString>& fields = lines[row];
    for (int col = 0; col < nCols && col < (int)fields.size(); col++) SetItemText(row, col, fields[col]);
    m_arRowHeight[row] = fields.empty() || fields[0].IsEmpty() ? m_fixedRowDefaultCell.GetHeight()
                                                               : GetTextExtent(row, 0, fields[0]).cy;
  }
  AutoSizeColumns(m_nAutoSizeStyle);
  ResetScrollBars();
  Refresh();
  return TRUE;
}
