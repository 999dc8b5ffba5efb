// Table files (".mkf") and the delimited text form of a table.
#include <StringOpr.h>
#include <windows.h>
#include <zkwin.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveGuard.h"
#include "PackedRows.h"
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

using gorsel::PackedRows;

// Bytes that mean the same character in the ANSI code page and in UTF-8.
bool PlainAscii(const char* p, size_t n) {
  unsigned bad = 0;
  for (size_t i = 0; i < n; i++) {
    const unsigned char b = (unsigned char)p[i];
    bad |= (b & 0x80u) | (b == 0 ? 1u : 0u);
  }
  return bad == 0;
}

// Calls size(bytes) with the file's size once it is open, then line(bytes,
// count, utf8) for every line, without its line break (a CR before the LF
// belongs to the break), until it answers false; utf8 says the file began
// with a UTF-8 signature (the text writer's fall-back) rather than being in
// the ANSI code page. 1 all lines, 0 stopped or a read error, -1 the file
// cannot be opened.
template <class Size, class Line>
int ForEachLine(const wchar_t* path, Size size, Line line) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return -1;
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{h};
  LARGE_INTEGER bytes;
  ULONGLONG left = 0;  // what the file holds beyond the blocks read
  if (GetFileSizeEx(h, &bytes) && bytes.QuadPart > 0) {
    left = (ULONGLONG)bytes.QuadPart;
    size(left);
  }
  bool utf8 = false;
  std::string pending;  // the bytes of a line begun in an earlier block
  auto keep = [&](const char* from, size_t n) {
    // A line longer than a block gets room for the rest of the file at
    // once (unwritten room costs nothing), so it is not copied as it grows;
    // past that (a file that grew), room doubles.
    if (pending.capacity() - pending.size() < n) {
      const size_t rest = left < (ULONGLONG)(1 << 30) ? (size_t)left : 0;
      pending.reserve(std::max(pending.size() + n + rest, 2 * pending.capacity()));
    }
    pending.append(from, n);
  };
  std::vector<char> buf(1 << 16);
  bool start = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, buf.data(), (DWORD)buf.size(), &got, NULL)) return 0;
    if (got == 0) break;
    left = left > got ? left - got : 0;
    const char* p = buf.data();
    const char* end = p + got;
    if (start && got >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
      utf8 = true;
      p += 3;
    }
    start = false;
    while (p < end) {
      const char* nl = static_cast<const char*>(memchr(p, '\n', (size_t)(end - p)));
      if (nl == NULL) {
        keep(p, (size_t)(end - p));
        break;
      }
      const char* text = p;
      size_t n = (size_t)(nl - p);
      if (!pending.empty()) {
        keep(p, n);
        text = pending.data();
        n = pending.size();
      }
      if (n > 0 && text[n - 1] == '\r') n--;
      if (!line(text, n, utf8)) return 0;
      pending.clear();
      p = nl + 1;
    }
  }
  // The last line without a line break keeps what it holds.
  if (!pending.empty() && !line(pending.data(), pending.size(), utf8)) return 0;
  return 1;
}

}  // namespace

int CTableParam::LoadTxtFile(const wchar_t* path, const wchar_t* separator) {
  // The file is read once into packed rows: rows and cells are counted as
  // they come, and a file that asks for more than a table read from outside
  // may hold is refused (0) with no more than its own size held, leaving
  // this table as it was. A file that cannot be opened or read gives no
  // lines: an empty table and 1, as an empty file.
  auto packed = std::make_shared<PackedRows>();
  const wchar_t* sep = separator ? separator : L"";
  gorsel::EncodeText(sep, wcslen(sep), packed->separator);
  long long rows = 0, cells = 0;
  INT_PTR widest = 0;
  std::string scratch;  // a line that is not plain ASCII, encoded
  bool stopped = false;  // refused by a line, rather than unreadable
  int read = 2;          // ForEachLine's answer; stays 2 when it raised
  const int ok = ZkArchiveGuard([&] {
    read = ForEachLine(
               path,
               [&](ULONGLONG size) {
                 // Room for the usual case at once (GBK grows by half in
                 // the encoding); what is not written costs nothing.
                 if (size < (ULONGLONG)SIZE_MAX / 2) packed->lines.Reserve((size_t)(size + size / 2 + 16));
               },
               [&](const char* p, size_t n, bool utf8) {
                 // No text of a cell may pass what a text can hold.
                 if (n > (size_t)INT_MAX) return !(stopped = true);
                 std::string_view text(p, n);
                 if (!PlainAscii(p, n)) {
                   scratch.clear();
                   if (utf8) {
                     const std::wstring wide = ZkFromUtf8(std::string(p, n));
                     gorsel::EncodeText(wide.data(), wide.size(), scratch);
                   } else {
                     const CString wide = CharToWChar(CStringA(p, (int)n));
                     gorsel::EncodeText(wide.GetString(), (size_t)wide.GetLength(), scratch);
                   }
                   text = scratch;
                 }
                 const INT_PTR pieces = gorsel::CountPieces(text, packed->separator);
                 cells += pieces;
                 if (++rows > gorsel::kMaxCells || cells > gorsel::kMaxCells) return !(stopped = true);
                 if (pieces > widest) widest = pieces;
                 packed->lines.AppendLength(text.size());
                 packed->lines.Append(text.data(), text.size());
                 return true;
               });
    return read == 1;
  });
  if (!ok) {
    // Refused or out of memory: the table stays as it was.
    if (stopped || read == 2) return 0;
    ResetParam(1);
    return 1;
  }
  packed->rows = (INT_PTR)rows;
  packed->lines.Fit();
  ResetParam(1);
  if (rows > 0) m_pPacked = std::move(packed);
  nRow = (int)rows;
  nCol = (int)widest;
  return 1;
}

int CTableParam::SaveTxtFile(const wchar_t* path, const wchar_t* separator) {
  CStringArray lines;
  if (m_pPacked) {
    // A packed line is its cells joined by the separator they were read
    // with; under another separator it is joined again.
    const PackedRows& packed = *m_pPacked;
    const CString sep(separator);
    const bool same = gorsel::DecodeText(packed.separator) == sep;
    lines.SetSize(0, packed.rows);
    gorsel::ForEachPackedRow(packed, [&](std::string_view line) {
      if (same) {
        lines.Add(gorsel::DecodeText(line));
        return;
      }
      CString joined;
      bool first = true;
      gorsel::ForEachPiece(line, packed.separator, [&](std::string_view piece) {
        if (!first) joined += sep;
        joined += gorsel::DecodeText(piece);
        first = false;
      });
      lines.Add(joined);
    });
  } else {
    for (INT_PTR r = 0; r < GetSize(); r++) {
      const RowCell& row = GetAt(r);
      CStringArray texts;
      for (INT_PTR c = 0; c < row.GetSize(); c++) texts.Add(row[c].sText);
      lines.Add(CStringOpr::MergeAryToStr(texts, CString(separator), 1));
    }
  }
  return CStringOpr::SaveTextFile(lines, CString(path)) ? 1 : 0;
}
