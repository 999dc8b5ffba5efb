// Editing a table as a whole: normalising, growing, deleting rows and
// columns, mirroring, transposing, finding, totals and pasting text.
#include <StringOpr.h>

#include <algorithm>
#include <string>
#include <utility>

#include "ArchiveGuard.h"
#include "TableParam.h"

namespace {

// The most cells a table read from outside may gain by normalising beyond
// the cells it brought: a few counts in a hostile archive must not make
// millions of cells.
const long long kMaxFillerCells = 1 << 16;

bool HeldCell(const CTableParam& t, int r, int c) {
  return r >= 0 && c >= 0 && r < t.GetSize() && c < t.GetAt(r).GetSize();
}

void ReviseRuns(const UnionArray& from, UnionArray& to, int count) {
  for (INT_PTR i = 0; i < from.GetSize(); i++) {
    sUnion u = from[i];
    // A negative index is never inside the table.
    u.ReviseParam();
    if (u.nStart < count || u.nEnd < count) {
      if (u.nStart >= count) u.nStart = count - 1;
      if (u.nEnd >= count) u.nEnd = count - 1;
      to.Add(u);
    }
  }
}

void SwapCells(CTableParam& t, int r1, int c1, int r2, int c2) {
  if (!HeldCell(t, r1, c1) || !HeldCell(t, r2, c2)) return;
  if (r1 == r2 && c1 == c2) return;
  sCellText tmp(t[r1][c1]);
  t[r1][c1] = t[r2][c2];
  t[r2][c2] = tmp;
}

}  // namespace

sCellText CTableParam::FillerCell() {
  sCellText cell;
  cell.dTextHeight = 2.5;
  cell.m_nHAlign = 1;
  cell.m_nVAlign = 1;
  return cell;
}

void CTableParam::ReviseParam() {
  // In place: what is missing is made and what lies beyond the counts is
  // dropped; the cells that stay are neither copied nor moved.
  CDoubleArray heights, widths;
  double last = 10.0;
  for (int i = 0; i < nRow; i++) {
    if (i < arRowHeight.GetSize()) last = arRowHeight[i];
    heights.Add(last);
  }
  last = 30.0;
  for (int i = 0; i < nCol; i++) {
    if (i < arColWidth.GetSize()) last = arColWidth[i];
    widths.Add(last);
  }
  arRowHeight = heights;
  arColWidth = widths;

  const sCellText filler = FillerCell();
  SetSize(nRow > 0 ? nRow : 0);
  for (int r = 0; r < nRow; r++) {
    RowCell& row = ElementAt(r);
    const INT_PTR held = row.GetSize();
    row.SetSize(nCol > 0 ? nCol : 0);
    for (INT_PTR c = held; c < nCol; c++) row[c] = filler;
  }

  const UnionArray hor(arHorUnion), ver(arVerUnion);
  arHorUnion.Reset();
  arVerUnion.Reset();
  ReviseRuns(hor, arHorUnion, nCol);
  ReviseRuns(ver, arVerUnion, nRow);
  rcRect.clear();
}

int CTableParam::NormaliseRead() {
  if (nRow < 0 || nCol < 0 || nRow > kZkArchiveMaxCount || nCol > kZkArchiveMaxCount) return 0;
  long long held = 0;
  for (INT_PTR r = 0; r < GetSize(); r++) held += GetAt(r).GetSize();
  if ((long long)nRow * nCol > held + kMaxFillerCells) return 0;
  if ((long long)nRow * nCol > gorsel::kMaxCells || held > gorsel::kMaxCells) return 0;
  if (nRow > GetSize() + kMaxFillerCells || nCol > GetMaxCol() + kMaxFillerCells) return 0;
  const JRect rect = rcRect;
  ReviseParam();
  rcRect = rect;
  // Runs must lie inside the table: a run on a row or column that does not
  // exist, or running backwards, is dropped.
  for (int pass = 0; pass < 2; pass++) {
    UnionArray& runs = pass == 0 ? arHorUnion : arVerUnion;
    const int places = pass == 0 ? nRow : nCol;
    for (INT_PTR i = runs.GetSize() - 1; i >= 0; i--) {
      const sUnion& u = runs[i];
      if (u.nPlace >= places || u.nStart > u.nEnd) runs.RemoveAt(i);
    }
  }
  return 1;
}

sCellText* CTableParam::GetItemPtr(int r, int c) {
  if (r < 0 || c < 0) AfxThrowInvalidArgException();
  if (r >= nRow) nRow = r + 1;
  if (c >= nCol) nCol = c + 1;
  while (arRowHeight.GetSize() < r + 1)
    arRowHeight.Add(arRowHeight.GetSize() > 0 ? arRowHeight[arRowHeight.GetSize() - 1] : 10.0);
  while (arColWidth.GetSize() < c + 1)
    arColWidth.Add(arColWidth.GetSize() > 0 ? arColWidth[arColWidth.GetSize() - 1] : 30.0);
  if (GetSize() < r + 1) SetSize(r + 1);
  return ElementAt(r).GetItemPtr(c);
}

int CTableParam::GetItem(int r, int c, sCellText& out) const {
  if (!HeldCell(*this, r, c)) return 0;
  out = GetAt(r).GetAt(c);
  return 1;
}

sCellText CTableParam::GetItem(int r, int c) const {
  sCellText cell;
  GetItem(r, c, cell);
  return cell;
}

int CTableParam::SetItem(int r, int c, const sCellText& cell) {
  if (!HeldCell(*this, r, c)) return 0;
  ElementAt(r).ElementAt(c) = cell;
  return 1;
}

int CTableParam::InsertItem(int r, int c, const sCellText& cell) {
  if (r < 0 || c < 0) AfxThrowInvalidArgException();
  if (GetSize() < r + 1) SetSize(r + 1);
  *ElementAt(r).GetItemPtr(c) = cell;
  return 1;
}

int CTableParam::DelRow(int r) {
  if (r < 0 || r >= nRow) return 0;
  nRow--;
  if (r < arRowHeight.GetSize()) arRowHeight.RemoveAt(r);
  if (r < GetSize()) {
    ElementAt(r).Reset();
    RemoveAt(r);
  }
  arHorUnion.DelPlace(r);
  arVerUnion.DelSt2Ed(r);
  return 1;
}

int CTableParam::DelCol(int c) {
  if (c < 0 || c >= nCol) return 0;
  nCol--;
  if (c < arColWidth.GetSize()) arColWidth.RemoveAt(c);
  for (INT_PTR r = 0; r < GetSize(); r++) {
    RowCell& row = ElementAt(r);
    if (row.GetSize() > c) row.RemoveAt(c);
  }
  arVerUnion.DelPlace(c);
  arHorUnion.DelSt2Ed(c);
  return 1;
}

void CTableParam::TurnHorData() {
  const int n = nCol;
  std::reverse(arColWidth.GetData(), arColWidth.GetData() + arColWidth.GetSize());
  for (INT_PTR i = 0; i < arHorUnion.GetSize(); i++) {
    sUnion& u = arHorUnion[i];
    // The merged area shows its first cell: keep that content first.
    SwapCells(*this, u.nPlace, u.nStart, u.nPlace, u.nEnd);
    const int s = n - 1 - u.nEnd, e = n - 1 - u.nStart;
    u.nStart = s;
    u.nEnd = e;
  }
  for (INT_PTR i = 0; i < arVerUnion.GetSize(); i++) arVerUnion[i].nPlace = n - 1 - arVerUnion[i].nPlace;
  for (INT_PTR r = 0; r < GetSize(); r++) {
    RowCell& row = ElementAt(r);
    for (INT_PTR a = 0, b = row.GetSize() - 1; a < b; a++, b--) std::swap(row[a], row[b]);
  }
}

void CTableParam::TurnVerData() {
  const int m = nRow;
  std::reverse(arRowHeight.GetData(), arRowHeight.GetData() + arRowHeight.GetSize());
  for (INT_PTR i = 0; i < arVerUnion.GetSize(); i++) {
    sUnion& u = arVerUnion[i];
    SwapCells(*this, u.nStart, u.nPlace, u.nEnd, u.nPlace);
    const int s = m - 1 - u.nEnd, e = m - 1 - u.nStart;
    u.nStart = s;
    u.nEnd = e;
  }
  for (INT_PTR i = 0; i < arHorUnion.GetSize(); i++) arHorUnion[i].nPlace = m - 1 - arHorUnion[i].nPlace;
  for (INT_PTR a = 0, b = GetSize() - 1; a < b; a++, b--) std::swap(ElementAt(a), ElementAt(b));
}

void CTableParam::TurnXxxData() {
  CTableParam copy(*this);
  ResetParam(1);
  nRow = copy.nCol;
  nCol = copy.nRow;
  arRowHeight = copy.arColWidth;
  arColWidth = copy.arRowHeight;
  arHorUnion = copy.arVerUnion;
  arVerUnion = copy.arHorUnion;
  if (nRow > 0) SetSize(nRow);
  for (int i = 0; i < nRow; i++) {
    RowCell& row = ElementAt(i);
    if (nCol > 0) row.SetSize(nCol);
    for (int j = 0; j < nCol; j++) {
      sCellText& cell = row[j];
      if (HeldCell(copy, j, i)) cell = copy[j][i];
      std::swap(cell.m_nHAlign, cell.m_nVAlign);
    }
  }
}

int CTableParam::FindItemPos(int& r, int& c, CString text, int flag) const {
  for (INT_PTR i = 0; i < GetSize(); i++) {
    const RowCell& row = GetAt(i);
    for (INT_PTR j = 0; j < row.GetSize(); j++) {
      CString cellText = row[j].sText;
      if (flag) {
        cellText.Remove(L' ');
        cellText.Remove(L'\t');
      }
      if (cellText == text) {
        r = (int)i;
        c = (int)j;
        return 1;
      }
    }
  }
  return 0;
}

void CTableParam::SetTitleCount(int n) {
  if (GetSize() < 1 || GetAt(0).GetSize() < 1) return;
  ElementAt(0).ElementAt(0).cParam.arLine[CellParam::LINE_COUNT - 1].nD = n;
}

int CTableParam::GetTitleCount() const {
  if (GetSize() < 1 || GetAt(0).GetSize() < 1) return 0;
  return GetAt(0).GetAt(0).cParam.arLine[CellParam::LINE_COUNT - 1].nD;
}

double CTableParam::GetTotalHeight() const { return arRowHeight.GetSum(-1); }

double CTableParam::GetTotalWidth() const { return arColWidth.GetSum(-1); }

int CTableParam::GetMaxCol() const {
  INT_PTR most = 0;
  for (INT_PTR i = 0; i < GetSize(); i++) most = std::max(most, GetAt(i).GetSize());
  return (int)most;
}

namespace {

// Text held in a clipboard block, read no further than the block's size
// (a block without a terminator must not run past its end).
template <typename Char>
std::basic_string<Char> BlockText(HANDLE block) {
  std::basic_string<Char> s;
  const Char* p = static_cast<const Char*>(GlobalLock(block));
  if (!p) return s;
  const size_t cap = GlobalSize(block) / sizeof(Char);
  size_t n = 0;
  while (n < cap && p[n]) n++;
  s.assign(p, n);
  GlobalUnlock(block);
  return s;
}

// The clipboard's text: its Unicode text, else its 8-bit text through the
// ANSI code page. 0 when the clipboard cannot be opened or holds no text.
int ReadClipboardText(CString& text) {
  if (!OpenClipboard(nullptr)) return 0;
  int found = 0;
  if (HANDLE wide = GetClipboardData(CF_UNICODETEXT)) {
    text = BlockText<wchar_t>(wide).c_str();
    found = 1;
  } else if (HANDLE ansi = GetClipboardData(CF_TEXT)) {
    text = CString(BlockText<char>(ansi).c_str());  // through the ANSI code page
    found = 1;
  }
  CloseClipboard();
  return found;
}

}  // namespace

int CTableParam::Paste(int r, int c) {
  CString text;
  if (!ReadClipboardText(text)) return 0;
  return PasteText(r, c, text);
}

int CTableParam::PasteText(int r, int c, const CString& text) {
  if (r < 0 || c < 0) return 0;
  // Lines end at LF; a CR LF pair is one line break, so its CR belongs to no
  // cell. A lone CR is text.
  int line = 0;
  int start = 0;
  const int length = text.GetLength();
  while (start <= length) {
    int end = text.Find(L'\n', start);
    const bool last = end < 0;
    if (last) end = length;
    int stop = end;
    if (!last && stop > start && text[stop - 1] == L'\r') stop--;
    CStringArray pieces;
    CStringOpr::SpliteStrToAry(text.Mid(start, stop - start), L"\t", pieces);
    for (INT_PTR k = 0; k < pieces.GetSize(); k++) GetItemPtr(r + line, c + (int)k)->sText = pieces[k];
    line++;
    if (last) break;
    start = end + 1;
  }
  ReviseParam();
  return 1;
}
