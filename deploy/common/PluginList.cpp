// The install folder's text files; see PluginList.h.
#include "PluginList.h"

#include <windows.h>
#include <zkwin.h>

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
// Lists are a few dozen lines; anything far larger is not a list.
const size_t kMaxListBytes = 16u << 20;

bool IsDirectory(const CString& path) {
  // The attributes value for a missing path has all bits set, so it must be ruled out before the
  // directory bit is tested.
  const DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsAbsolute(const CString& path) {
  if (path.IsEmpty()) return false;
  // A leading separator covers rooted and network paths, and a colon in second place covers drive
  // paths such as "D:\Lib".
  if (path[0] == L'\\' || path[0] == L'/') return true;
  return path.GetLength() >= 2 && path[1] == L':';
}
}  // namespace

void SplitPluginLine(const CString& line, CString& files, CString& flagText, CString& caption) {
  files = line;
  flagText = L"1";
  caption = line;
  // Only the first "=" and the first comma after it split the line, so both the files and the
  // caption may hold commas: "a.arx,b.arx=1,Tools, more" gives "a.arx,b.arx", "1" and "Tools,
  // more".
  const int eq = line.Find(L'=');
  // Without "=" the defaults set above stand: the whole line is both files and caption, and the
  // flag is "1".
  if (eq < 0) return;
  files = line.Left(eq);
  const CString rest = line.Mid(eq + 1);
  const int comma = rest.Find(L',');
  if (comma < 0) return;
  flagText = rest.Left(comma);
  caption = rest.Mid(comma + 1);
}

int PluginFlagValue(const CString& flagText) { return _wtoi(flagText); }

bool IsLoadedFlag(const CString& flagText) { return flagText != L"0" && PluginFlagValue(flagText) < 99; }

void SplitPluginFiles(const CString& files, CStringArray& names) {
  if (files.IsEmpty()) return;
  int start = 0;
  // Each round takes the text up to the next comma, and the rest is added after the loop;
  // "a.arx,,b.arx" therefore gives three names, the middle one empty.
  for (int p = files.Find(L',', start); p >= 0; p = files.Find(L',', start)) {
    names.Add(files.Mid(start, p - start));
    start = p + 1;
  }
  names.Add(files.Mid(start));
}

int ReadAnsiTextLines(const CString& path, CStringArray& lines) {
  // A folder, FIFO or device under the name is no list: a read error, found without blocking.
  const int fd = ZkOpenRegular(ZkNativePath(std::wstring(path.GetString())), O_RDONLY);
  // errno is read straight after the open, before another call can change it.
  if (fd < 0) return errno == EISDIR || errno == ZK_ENOTREGULAR ? -1 : 0;
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    // A failed fdopen leaves the descriptor with this function; after a successful one, fclose
    // closes it.
    close(fd);
    return -1;
  }
  std::string bytes;
  char buf[65536];
  int result = 1;
  for (;;) {
    const size_t n = fread(buf, 1, sizeof buf, f);
    bytes.append(buf, n);
    // The limit is tested after each block of at most 64 KB is appended, so the text held exceeds
    // it by less than one block.
    if (bytes.size() > kMaxListBytes) {
      result = -1;
      break;
    }
    // A short read means the end or an error, and ferror tells which. A file of exactly 65536
    // bytes takes a second round that reads nothing.
    if (n < sizeof buf) {
      if (ferror(f)) result = -1;
      break;
    }
  }
  fclose(f);
  if (result < 0) {
    // Only whole lines of what was read count.
    const size_t last = bytes.rfind('\n');
    // A cut-off last line is dropped: "a\nb\nc" has its last break at 3 and is resized to 4,
    // leaving "a\nb\n". A text over the limit is dropped whole, so -1 then comes without lines.
    bytes.resize(last == std::string::npos || bytes.size() > kMaxListBytes ? 0 : last + 1);
  }
  size_t start = 0;
  // A final line break gives no extra empty line: after "a\n" start is 2, which equals the size.
  // An unfinished last line ends at the size and still counts.
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const bool ended = end != std::string::npos;
    if (!ended) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (ended && !line.empty() && line.back() == '\r') line.pop_back();
    // Cutting the bytes before widening splits no character, because a line feed is never the
    // second byte of a GBK character.
    lines.Add(CString(ZkFromAnsi(line).c_str()));
    start = end + 1;
  }
  return result;
}

int ReadLoadedModuleNames(const CString& path, CStringArray& names) {
  CStringArray lines;
  const int read = ReadAnsiTextLines(path, lines);
  if (read == 0) return 0;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    CString files, flag, caption;
    SplitPluginLine(lines[i], files, flag, caption);
    // An empty line passes the flag test with the default "1" but adds nothing, since an empty
    // files text yields no names.
    if (IsLoadedFlag(flag)) SplitPluginFiles(files, names);
  }
  return read;
}

int PluginList::LoadPluginListSetup(const CString& path, int* why) {
  CStringArray lines;
  const int read = ReadAnsiTextLines(path, lines);
  if (why) *why = read;
  if (read == 0) return 0;
  m_entries.clear();
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    CString line = lines[i];
    line.TrimLeft(L' ');
    line.TrimRight(L'\t');
    if (line.IsEmpty()) continue;
    PluginEntry e;
    CString flag;
    SplitPluginLine(line, e.files, flag, e.caption);
    // A line such as "=1,Title" makes no entry, so it is gone from the file after the next save.
    if (e.files.IsEmpty()) continue;
    e.flag = PluginFlagValue(flag);
    m_entries.push_back(e);
  }
  return read == 1 ? 1 : 0;
}

int PluginList::SavePluginList(const CString& path) const {
  std::string out;
  for (const PluginEntry& e : m_entries) {
    CString line;
    // Each entry is written in full form whatever its line looked like: a line "tools.arx" comes
    // back as "tools.arx=1,tools.arx".
    line.Format(L"%s=%d,%s\r\n", e.files.GetString(), e.flag, e.caption.GetString());
    out += ZkToAnsi(std::wstring(line.GetString()));
  }
  if (ZkSaveFile(std::wstring(path.GetString()), out.data(), out.size())) return 1;
  // A missing folder or a folder in the file's place: the file could not be created.
  const int cut = path.ReverseFind(L'\\') > path.ReverseFind(L'/') ? path.ReverseFind(L'\\') : path.ReverseFind(L'/');
  // This only chooses the message, as both branches return 0. A path without a separator is
  // checked against the current folder.
  if (!IsDirectory(cut < 0 ? CString(L".") : path.Left(cut + 1)) || IsDirectory(path)) {
    CString text;
    text.Format(L"Could not open file %s.\n", path.GetString());
    AfxMessageBox(text);
  } else {
    AfxMessageBox(L"Unable to save arx list");
  }
  return 0;
}

// Rows count listed entries only, because row is decremented just for those. With flags 1, 2, 1,
// row 1 drops to 0 at the first entry, passes over the second and answers index 2.
int PluginList::EntryIndexOfRow(int row) const {
  if (row < 0) return -1;
  for (size_t i = 0; i < m_entries.size(); i++)
    if (IsListedEntry(m_entries[i]) && row-- == 0) return static_cast<int>(i);
  return -1;
}

// An entry matches when one of its names equals the given one, ignoring case, so "B.ARX" finds the
// entry "a.arx,b.arx". The first match wins.
int PluginList::FindEntryByFileName(const CString& name) const {
  for (size_t i = 0; i < m_entries.size(); i++) {
    CStringArray names;
    SplitPluginFiles(m_entries[i].files, names);
    for (INT_PTR k = 0; k < names.GetSize(); k++)
      if (names[k].CompareNoCase(name) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Flags 100 and 101 mark entries that carry a setting: IsListedEntry hides them from the rows, and
// IsLoadedFlag keeps the loader from loading them. The first match wins, and without one the text
// is empty.
CString PluginList::GetApplicationNameEntry() const {
  for (const PluginEntry& e : m_entries)
    if (e.flag == 100) return e.files;
  return CString();
}

CString PluginList::GetLoaderFileEntry() const {
  for (const PluginEntry& e : m_entries)
    if (e.flag == 101) return e.files;
  return CString();
}

bool ReadSupportFolders(const CString& installFolder, CStringArray& folders) {
  CStringArray lines;
  if (ReadAnsiTextLines(installFolder + L"SupportPath.ini", lines) == 0) return false;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    CString folder = lines[i];
    if (folder.IsEmpty()) continue;
    if (!IsAbsolute(folder)) folder = installFolder + folder;
    // The length test keeps a lone separator, the root folder, from becoming an empty path.
    if (folder.GetLength() > 1 && (folder.Right(1) == L"\\" || folder.Right(1) == L"/"))
      folder = folder.Left(folder.GetLength() - 1);
    if (IsDirectory(folder)) folders.Add(folder);
  }
  return true;
}
