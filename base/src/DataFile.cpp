// CDataFile over the profile functions.
#include "DataFile.h"

#include <windows.h>
#include <zkwin.h>

#include <cwchar>
#include <string>
#include <vector>

#include "SafeSave.h"
#include "StringOpr.h"

CDataFile::CDataFile() {}
CDataFile::CDataFile(CString path) : m_sFilePath(path) {}
CDataFile::CDataFile(const CDataFile& other) : m_sFilePath(other.m_sFilePath) {}
CDataFile& CDataFile::operator=(const CDataFile& other) {
  m_sFilePath = other.m_sFilePath;
  return *this;
}
CDataFile::~CDataFile() {}

void CDataFile::SetPath(CString path) { m_sFilePath = path; }

// The other readers all end here. The result is the number of characters copied without the
// terminator, and a longer value is cut to size - 1 characters.
DWORD CDataFile::GetData(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer, DWORD size) {
  return GetPrivateProfileStringW(section, key, defaultText, buffer, size, m_sFilePath);
}

// A null value removes the key and a null key removes the whole section, as the profile function
// defines it.
int CDataFile::SetData(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  return WritePrivateProfileStringW(section, key, value, m_sFilePath) ? 1 : 0;
}

int CDataFile::SetData(LPCWSTR section, LPCWSTR key, int value) {
  CString s;
  s.Format(L"%d", value);
  return SetData(section, key, s.GetString());
}

// Stored with two decimals, so 3.14159 reads back as 3.14.
int CDataFile::SetData(LPCWSTR section, LPCWSTR key, double value) {
  CString s;
  s.Format(L"%.2f", value);
  return SetData(section, key, s.GetString());
}

// The default travels as text and is parsed like a stored value. A key that is present but empty
// or not numeric gives 0, not the default.
DWORD CDataFile::GetData(LPCWSTR section, LPCWSTR key, int defaultValue, int& value) {
  wchar_t def[32];
  std::swprintf(def, 32, L"%d", defaultValue);
  wchar_t buf[32] = {0};
  const DWORD n = GetData(section, key, def, buf, 32);
  // As the C library reads an int, clipped to its range.
  long long v = std::wcstoll(buf, NULL, 10);
  if (v > 2147483647LL) v = 2147483647LL;
  if (v < -2147483647LL - 1) v = -2147483647LL - 1;
  value = static_cast<int>(v);
  return n;
}

// A default also passes through two decimals: with the key missing, 1.2345 comes back as 1.23.
DWORD CDataFile::GetData(LPCWSTR section, LPCWSTR key, double defaultValue, double& value) {
  CString def;
  def.Format(L"%.2f", defaultValue);
  std::vector<wchar_t> buf(512, 0);
  const DWORD n = GetData(section, key, def, buf.data(), 512);
  value = std::wcstod(buf.data(), NULL);
  return n;
}

// Values longer than 2047 characters are cut to fit the buffer.
DWORD CDataFile::GetData(LPCWSTR section, LPCWSTR key, CString defaultText, CString& value) {
  std::vector<wchar_t> buf(2048, 0);
  const DWORD n = GetData(section, key, defaultText, buf.data(), 2048);
  value = buf.data();
  return n;
}

int CDataFile::GetData(LPCWSTR section, LPCWSTR key, int defaultValue) {
  int v = defaultValue;
  GetData(section, key, defaultValue, v);
  return v;
}

double CDataFile::GetData(LPCWSTR section, LPCWSTR key, double defaultValue) {
  double v = defaultValue;
  GetData(section, key, defaultValue, v);
  return v;
}

CString CDataFile::GetData(LPCWSTR section, LPCWSTR key, CString defaultText) {
  CString v;
  GetData(section, key, defaultText, v);
  return v;
}

// Stores the list as a count and items numbered from 1: key Item with two strings gives
// ItemCount=2, Item1 and Item2. Items left from a longer list stay in the file, but the reader
// stops at the count. The result is 1 whatever the single writes return.
int CDataFile::SetData(LPCWSTR section, LPCWSTR key, const CStringArray& items) {
  CString countKey;
  countKey.Format(L"%sCount", key);
  SetData(section, countKey, static_cast<int>(items.GetSize()));
  for (INT_PTR i = 0; i < items.GetSize(); i++) {
    CString itemKey;
    itemKey.Format(L"%s%d", key, static_cast<int>(i + 1));
    SetData(section, itemKey, items[i].GetString());
  }
  return 1;
}

namespace {

// The number of keys the section holds (0 for a missing file or section).
int SectionKeyCount(LPCWSTR section, const CString& file) {
  std::vector<wchar_t> names(4096);
  for (;;) {
    // A null key asks for the names of all keys in the section, each ended by a null character.
    const DWORD n = GetPrivateProfileStringW(section, nullptr, L"", names.data(), (DWORD)names.size(), file);
    // A list that did not fit returns size - 2, so only a smaller result proves that it is
    // complete. Otherwise the buffer doubles and the call is repeated.
    if (n + 2 < names.size()) {
      int keys = 0;
      for (DWORD i = 0; i < n; i++)
        if (names[i] == 0) keys++;
      return keys;
    }
    names.resize(names.size() * 2);
  }
}

}  // namespace

// Reads the form written by the array overload of SetData. The old items go first, so a missing or
// non-positive count leaves the list empty.
int CDataFile::GetData(LPCWSTR section, LPCWSTR key, CStringArray& items) {
  items.RemoveAll();
  CString countKey;
  countKey.Format(L"%sCount", key);
  const int count = GetData(section, countKey, 0);
  if (count <= 0) return 1;
  // A count the section cannot hold is damaged: the list then ends at its
  // first missing item, so a huge count costs no more than the section.
  const bool trusted = count <= SectionKeyCount(section, m_sFilePath);
  const wchar_t* missing = L"\x1";  // no stored value reads as this
  for (int i = 1; i <= count; i++) {
    CString itemKey;
    itemKey.Format(L"%s%d", key, i);
    const CString item = GetData(section, itemKey, CString(trusted ? L"" : missing));
    if (!trusted && item == missing) break;
    items.Add(item);
  }
  return 1;
}

// Cuts the caller's buffer in place, so text must be writable and is changed afterwards.
// Neighbouring delimiters count as one: "a,,b" split at a comma gives two items, with no empty one
// between them.
int CDataFile::ChangeStrToArr(wchar_t* text, LPCWSTR delimiters, CStringArray& items) {
  items.RemoveAll();
  if (!text || !delimiters) return 0;
  wchar_t* state = NULL;
  int count = 0;
  for (wchar_t* piece = std::wcstok(text, delimiters, &state); piece; piece = std::wcstok(NULL, delimiters, &state)) {
    items.Add(piece);
    count++;
  }
  return count;
}

// --- removal by rewriting the file -----------------------------------------

namespace {

// The file's lines as the text-mode reader sees them: split at LF, a CR
// before the LF dropped. Each keeps its bytes so that it is written back
// unchanged; text is its wide form for the comparisons.
struct Line {
  std::string bytes;
  CString text;
};

// The two flags exclude each other, as the byte-order marks begin with different bytes. With
// neither set, the lines are read in the code page.
struct IniText {
  bool utf16 = false;
  bool utf8 = false;  // with a byte-order mark
  std::vector<Line> lines;
};

// Takes the low byte of each unit first; a single byte left at the end is ignored.
CString Utf16ToText(const std::string& b) {
  CString s;
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    unsigned v = static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
    if (v >= 0xD800 && v < 0xDC00 && i + 3 < b.size()) {
      const unsigned lo = static_cast<unsigned char>(b[i + 2]) | (static_cast<unsigned char>(b[i + 3]) << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    s += static_cast<wchar_t>(v);
  }
  return s;
}

// False means that the file could not be read; the callers then return 0 before writing anything.
bool ReadIni(const CString& path, IniText& ini) {
  std::string all;
  if (zkbase::ReadWholeFile(path, all) != zkbase::kRead) return false;
  size_t pos = 0;
  const size_t unit = (all.size() >= 2 && static_cast<unsigned char>(all[0]) == 0xFF &&
                       static_cast<unsigned char>(all[1]) == 0xFE)
                          ? 2
                          : 1;
  ini.utf16 = unit == 2;
  if (ini.utf16) pos = 2;
  ini.utf8 = all.size() >= 3 && all.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (ini.utf8) pos = 3;
  auto at = [&](size_t i) -> unsigned {
    return unit == 1 ? static_cast<unsigned char>(all[i])
                     : (static_cast<unsigned char>(all[i]) | (static_cast<unsigned char>(all[i + 1]) << 8));
  };
  bool first = true;
  // Both the search for the line end and the step past it go by whole units, so a UTF-16 character
  // that merely contains the byte 0x0A does not split a line. Last text without an LF still forms
  // a line. For example, "a\r\n\r\nb" gives the lines a and b, the empty one between them being
  // dropped.
  while (pos + unit <= all.size()) {
    size_t end = pos;
    while (end + unit <= all.size() && at(end) != '\n') end += unit;
    size_t stop = end;
    if (stop >= pos + unit && at(stop - unit) == '\r') stop -= unit;
    Line line;
    line.bytes = all.substr(pos, stop - pos);
    if (ini.utf16)
      line.text = Utf16ToText(line.bytes);
    else if (ini.utf8)
      line.text = ZkFromUtf8(line.bytes).c_str();
    else
      line.text = CharToWChar(CStringA(line.bytes.data(), static_cast<int>(line.bytes.size())));
    // The first line stays even when empty; later empty lines go.
    if (first || !line.bytes.empty()) ini.lines.push_back(line);
    first = false;
    pos = end + unit;
  }
  return true;
}

// The brackets must be the very first and last characters; a header followed by a space or a
// comment is not recognised.
bool IsHeader(const CString& line) {
  return line.GetLength() > 0 && line[0] == L'[' && line[line.GetLength() - 1] == L']';
}

// Puts back the mark that ReadIni skipped and ends each kept line with CR LF, the last one
// included. The pointers in keep lead into ini.lines, so that vector must not change between
// collecting them and this call.
int WriteIni(const CString& path, const IniText& ini, const std::vector<const Line*>& keep) {
  std::string out;
  if (ini.utf16) out.append("\xFF\xFE", 2);
  if (ini.utf8) out.append("\xEF\xBB\xBF", 3);
  for (const Line* l : keep) {
    out += l->bytes;
    if (ini.utf16)
      out.append("\r\0\n\0", 4);
    else
      out.append("\r\n", 2);
  }
  return zkbase::SaveFileReplacing(path, out.data(), out.size()) == zkbase::kSaved ? 1 : 0;
}

}  // namespace

// Drops the section's header and everything up to the next header of another name. The name is
// compared with case, and each section that bears it goes. Deleting A from [A], x=1, [B], y=2
// leaves [B], y=2.
int CDataFile::delAppParam(LPCWSTR section) {
  IniText ini;
  if (!ReadIni(m_sFilePath, ini)) return 0;
  CString header;
  header.Format(L"[%s]", section);
  std::vector<const Line*> keep;
  bool keeping = true;
  for (const Line& l : ini.lines) {
    // Must come before the comparison below: any header ends the removal, and a repeated header of
    // the same section then starts it again.
    if (!keeping && IsHeader(l.text)) keeping = true;
    if (l.text == header) {
      keeping = false;
      continue;
    }
    if (keeping) keep.push_back(&l);
  }
  return WriteIni(m_sFilePath, ini, keep);
}

// Removes each line of the section whose text before the first '=' equals the key exactly, case
// and spaces included. The file is rewritten even when nothing matched.
int CDataFile::delKeyParam(LPCWSTR section, LPCWSTR key) {
  IniText ini;
  if (!ReadIni(m_sFilePath, ini)) return 0;
  CString header;
  header.Format(L"[%s]", section);
  const CString keyText(key);
  std::vector<const Line*> keep;
  bool outside = true;
  for (const Line& l : ini.lines) {
    // Leaving the old section is settled before entering the wanted one, so two sections of the
    // same name in a row are both searched.
    if (!outside && IsHeader(l.text)) outside = true;
    if (l.text == header) outside = false;
    const int eq = l.text.Find(L'=');
    const bool match = eq >= 0 && l.text.Left(eq) == keyText;
    if (outside || !match) keep.push_back(&l);
  }
  return WriteIni(m_sFilePath, ini, keep);
}
