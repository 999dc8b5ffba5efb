// Table files (".mkf") and the delimited text form of a table.
#include <StringOpr.h>
#include <windows.h>
#include <zkwin.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveGuard.h"
#include "TableFile.h"
#include "TableParam.h"

int CTableParam::LoadFile(const wchar_t* path) {
  // An old table archive leaves these three as they were.
  CTableParam read;
  read.nReserve = nReserve;
  read.ptBase = ptBase;
  read.rcRect = rcRect;
  if (!CTableFile::Read(path, "P", [&](BYTE, CArchive& ar) { return read.CTableParam::ESerialize(ar); }))
    return 0;
  SwapContent(read);
  return 1;
}

int CTableParam::SaveFile(const wchar_t* path) {
  return CTableFile::Save(path, CTableFile::KIND_TABLE, [&](CArchive& ar) { return CTableParam::ESerialize(ar); });
}

namespace {

// The pieces of a line of the text form: one more than the separators it
// holds (all of it when the separator is empty); none for an empty line.
long long CountPieces(const std::wstring_view text, const std::wstring_view sep) {
  if (text.empty()) return 0;
  long long pieces = 1;
  if (!sep.empty())
    for (size_t at = text.find(sep); at != std::wstring_view::npos; at = text.find(sep, at + sep.size())) pieces++;
  return pieces;
}

// One line into a row of `pieces` cells, sized once.
void FillRow(const std::wstring_view text, const std::wstring_view sep, long long pieces, RowCell& row) {
  row.SetSize((INT_PTR)pieces);
  size_t start = 0;
  for (INT_PTR k = 0; k < (INT_PTR)pieces; k++) {
    const size_t end = k + 1 < (INT_PTR)pieces ? text.find(sep, start) : text.size();
    row[k].sText = CString(text.data() + start, (int)(end - start));
    start = end + sep.size();
  }
}

// Calls line(text) for every line of the file, decoded from the ANSI code
// page (from UTF-8 after a signature, as the text writer falls back to),
// without its line break (a CR before the LF belongs to the break), until it
// answers false. 1 all lines, 0 stopped or a read error, -1 the file cannot
// be opened.
template <class F>
int ForEachLine(const wchar_t* path, F line) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return -1;
  bool utf8 = false;
  auto give = [&](const std::string& bytes, size_t n) {
    if (utf8) {
      const std::wstring text = ZkFromUtf8(bytes.substr(0, n));
      return line(std::wstring_view(text));
    }
    const CString text = CharToWChar(CStringA(bytes.data(), (int)n));
    return line(std::wstring_view(text.GetString(), (size_t)text.GetLength()));
  };
  std::string pending;  // the bytes of the line not yet ended
  std::vector<char> buf(1 << 16);
  bool ok = true;
  bool start = true;
  while (ok) {
    DWORD got = 0;
    if (!ReadFile(h, buf.data(), (DWORD)buf.size(), &got, NULL)) ok = false;
    if (!ok || got == 0) break;
    const char* p = buf.data();
    const char* end = p + got;
    if (start && got >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
      utf8 = true;
      p += 3;
    }
    start = false;
    while (ok && p < end) {
      const char* nl = static_cast<const char*>(memchr(p, '\n', (size_t)(end - p)));
      if (nl == NULL) {
        pending.append(p, (size_t)(end - p));
        break;
      }
      pending.append(p, (size_t)(nl - p));
      size_t n = pending.size();
      if (n > 0 && pending[n - 1] == '\r') n--;
      ok = give(pending, n);
      pending.clear();
      p = nl + 1;
    }
  }
  CloseHandle(h);
  // The last line without a line break keeps what it holds.
  if (ok && !pending.empty()) ok = give(pending, pending.size());
  return ok ? 1 : 0;
}

}  // namespace

int CTableParam::LoadTxtFile(const wchar_t* path, const wchar_t* separator) {
  const std::wstring_view sep(separator ? separator : L"");
  // Rows and cells are counted before any is made: a file that asks for
  // more than a table read from outside may hold is refused at no cost.
  // A file that cannot be read or is refused leaves this table as it was.
  long long rows = 0, cells = 0;
  if (ForEachLine(path, [&](std::wstring_view text) {
        cells += CountPieces(text, sep);
        return ++rows <= gorsel::kMaxCells && cells <= gorsel::kMaxCells;
      }) != 1)
    return 0;
  std::vector<RowCell> read((size_t)rows);
  size_t at = 0;
  long long made = 0;
  // The file may have changed since it was counted: the bound holds again.
  if (ForEachLine(path, [&](std::wstring_view text) {
        const long long pieces = CountPieces(text, sep);
        made += pieces;
        if (at >= read.size() || made > gorsel::kMaxCells) return false;
        FillRow(text, sep, pieces, read[at++]);
        return true;
      }) != 1)
    return 0;
  ResetParam(1);
  SetSize((INT_PTR)at);
  for (size_t r = 0; r < at; r++) ElementAt((INT_PTR)r).Swap(read[r]);
  nRow = (int)at;
  nCol = GetMaxCol();
  return 1;
}

int CTableParam::SaveTxtFile(const wchar_t* path, const wchar_t* separator) {
  CStringArray lines;
  for (INT_PTR r = 0; r < GetSize(); r++) {
    const RowCell& row = GetAt(r);
    CStringArray texts;
    for (INT_PTR c = 0; c < row.GetSize(); c++) texts.Add(row[c].sText);
    lines.Add(CStringOpr::MergeAryToStr(texts, CString(separator), 1));
  }
  return CStringOpr::SaveTextFile(lines, CString(path)) ? 1 : 0;
}
