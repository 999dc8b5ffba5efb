// CPath and CFileNameHelper.
#include "Path.h"

#include <windows.h>
#include <shlwapi.h>
#include <wincrt.h>

#include <cstring>
#include <cwchar>
#include <string>

#include <zkwin.h>

namespace {
const int kPathChars = 1024;  // room for any path the split or the shell gives

// True for a folder as well as for a file.
bool Exists(const CString& path) { return !path.IsEmpty() && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Drive "X:", folder up to the last separator, name, extension from the
// last dot of the name; every part empty when one would not fit kPathChars,
// as the split of the C runtime answers then. Read in place: this runs for
// every path object and file-name helper.
void Split(const CString& path, CString* drive, CString* dir, CString* name, CString* ext) {
  // C:\a.b\c.tar.gz splits into C:, \a.b\, c.tar and .gz. The folder keeps its last separator and
  // the extension its dot, so the four parts joined give the path again. The dot is looked for
  // only behind the last separator, so one in a folder name does not count.
  const wchar_t* p = path;
  const size_t len = std::wcslen(p);
  const size_t pos = len >= 2 && p[1] == L':' ? 2 : 0;
  size_t nameStart = pos;
  for (size_t i = len; i > pos; --i)
    if (p[i - 1] == L'\\' || p[i - 1] == L'/') {
      nameStart = i;
      break;
    }
  size_t dot = len;
  for (size_t i = len; i > nameStart; --i)
    if (p[i - 1] == L'.') {
      dot = i - 1;
      break;
    }
  const size_t limit = static_cast<size_t>(kPathChars);
  // Strictly less, which leaves room for a terminator in each part.
  const bool fits = pos < limit && nameStart - pos < limit && dot - nameStart < limit && len - dot < limit;
  auto put = [&](CString* out, size_t from, size_t to) {
    if (!out) return;
    if (fits && to > from) out->SetString(p + from, static_cast<int>(to - from));
    else out->Empty();
  };
  put(drive, 0, pos);
  put(dir, pos, nameStart);
  put(name, nameStart, dot);
  put(ext, dot, len);
}
}  // namespace

CPath::CPath() : m_bRelative(0) { std::memset(&m_fileInfo, 0, sizeof m_fileInfo); }

CPath::CPath(CString path, int folderForm, int hasArguments) : CPath() { SetPath(path, folderForm, hasArguments); }

CPath::CPath(unsigned int kind) : CPath() { SetPath(kind); }

CPath::CPath(const CPath& other) : CPath() { *this = other; }

CPath::~CPath() {}

// The arrays need Copy, and a new member needs its own line here because the copy constructor also
// goes through this operator. m_sConvert is left out: it only backs the pointer handed out by the
// conversion operator.
CPath& CPath::operator=(const CPath& other) {
  if (this == &other) return *this;
  m_sPath = other.m_sPath;
  m_sDrive = other.m_sDrive;
  m_sDriveLabel = other.m_sDriveLabel;
  m_arsDir.Copy(other.m_arsDir);
  m_sDir = other.m_sDir;
  m_sFileTitle = other.m_sFileTitle;
  m_sExtName = other.m_sExtName;
  m_sArguments = other.m_sArguments;
  m_arArgument.Copy(other.m_arArgument);
  m_bRelative = other.m_bRelative;
  m_fileInfo = other.m_fileInfo;
  return *this;
}

CPath& CPath::operator=(const CString& path) {
  SetPath(path, 0, 0);
  return *this;
}

CPath& CPath::operator=(const wchar_t* path) {
  SetPath(CString(path), 0, 0);
  return *this;
}

void CPath::SetPath(CString path, int folderForm, int hasArguments) {
  // Every part starts afresh, so one object can serve several paths.
  m_sPath = path;
  m_sDrive.Empty();
  m_sDriveLabel.Empty();
  m_arsDir.RemoveAll();
  m_sDir.Empty();
  m_sFileTitle.Empty();
  m_sExtName.Empty();
  m_sArguments.Empty();
  m_arArgument.RemoveAll();
  m_bRelative = 0;

  CString copy = path;
  if (hasArguments) {
    // The arguments are read before PathRemoveArgsW cuts them off, and the quotes go last because
    // they show where a path with spaces ends. From "C:\My App\a.exe" /x 1 this keeps /x 1 as
    // arguments and C:\My App\a.exe as path.
    m_sArguments = PathGetArgsW(copy);
    wchar_t* buf = copy.GetBuffer(copy.GetLength() + 1);
    PathRemoveArgsW(buf);
    copy.ReleaseBuffer();
  }
  {
    wchar_t* buf = copy.GetBuffer(copy.GetLength() + 1);
    PathUnquoteSpacesW(buf);
    copy.ReleaseBuffer();
  }
  // The parts stay empty here, but m_sPath still holds the text as given.
  if (copy.IsEmpty()) return;

  CString name, ext;
  Split(copy, &m_sDrive, &m_sDir, &name, &ext);
  m_sDir.Replace(L'/', L'\\');
  // A folder that starts at a root is absolute, with or without a drive:
  // paths here are drive-rooted or rooted at "/".
  if (!m_sDir.IsEmpty()) m_bRelative = m_sDir[0] != L'\\';
  if (folderForm) {
    m_sDir = AddBackSlash(AddBackSlash(m_sDir) + name + ext);
  } else {
    m_sFileTitle = name;
  }
  if (!m_sFileTitle.IsEmpty()) {
    // Stored without the dot; GetExtension puts it back.
    m_sExtName = ext;
    m_sExtName.Remove(L'.');
  }
}

// Kind 0 takes the command line with its arguments and kind 1 the path of the running program. Any
// other kind leaves the object as it was.
void CPath::SetPath(unsigned int kind) {
  if (kind == 0) {
    SetPath(CString(GetCommandLineW()), 0, 1);
  } else if (kind == 1) {
    wchar_t buf[kPathChars];
    const DWORD n = GetModuleFileNameW(NULL, buf, kPathChars);
    SetPath(n ? CString(buf, static_cast<int>(n)) : CString(), 0, 0);
  }
}

CString CPath::GetExtension() const { return m_sExtName.IsEmpty() ? CString() : L"." + m_sExtName; }

CString CPath::GetFileName() const { return m_sFileTitle + GetExtension(); }

CString CPath::GetLocation() const { return m_sDrive + m_sDir; }

void CPath::FillDirs() {
  if (m_sDir.IsEmpty() || m_arsDir.GetSize() > 0) return;
  // Past the root's backslash (two for a network name); from 0 when relative.
  int start = 0;
  if (m_sDir.Left(2) == L"\\\\")
    start = 2;
  else if (m_sDir[0] == L'\\')
    start = 1;
  for (;;) {
    const int end = m_sDir.Find(L'\\', start);
    if (end < 0) break;
    m_arsDir.Add(m_sDir.Mid(start, end - start));
    start = end + 1;
  }
}

int CPath::GetDirCount() {
  FillDirs();
  return static_cast<int>(m_arsDir.GetSize());
}

// A negative index asks for the whole folder text; one past the end gives an empty string.
CString CPath::GetDir(int index) {
  if (index < 0) return m_sDir;
  FillDirs();
  if (index >= m_arsDir.GetSize()) return CString();
  return m_arsDir[index];
}

// With asGiven the original text comes back untouched and withArguments has no effect. Otherwise
// the path is put together from its parts, so quotes are gone and slashes in the folder are
// backslashes.
CString CPath::GetPath(int withArguments, int asGiven) {
  CString path = asGiven ? m_sPath : GetLocation() + GetFileName();
  if (withArguments && !asGiven) {
    const CString args = GetArgument(-1, 0);
    if (!args.IsEmpty()) path += L" " + args;
  }
  return path;
}

// The pointer refers to m_sConvert, so it holds only until the next conversion of this object or
// the object's end.
CPath::operator const wchar_t*() {
  m_sConvert = GetPath(0, 0);
  return m_sConvert;
}

CString CPath::GetShortPath() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetShortPathNameW(GetPath(0, 0), buf, MAX_PATH);
  // If the buffer is too small, the call returns the size it needs, which is above MAX_PATH; that
  // and a failure both give an empty string.
  return (n && n <= MAX_PATH) ? CString(buf, static_cast<int>(n)) : CString();
}

CString CPath::GetLongPath() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetLongPathNameW(GetPath(0, 0), buf, MAX_PATH);
  return (n && n <= MAX_PATH) ? CString(buf, static_cast<int>(n)) : CString();
}

CString CPath::GetDriveLabel(int) {
  if (!IsLocalPath()) return CString();
  if (m_sDriveLabel.IsEmpty()) {
    wchar_t label[MAX_PATH + 1] = {0};
    // The call wants the root with its trailing backslash. The label is kept until SetPath, but an
    // empty one is asked for again each time.
    if (GetVolumeInformationW(m_sDrive + L"\\", label, MAX_PATH, NULL, NULL, NULL, NULL, 0)) m_sDriveLabel = label;
  }
  return m_sDriveLabel;
}

int CPath::ExistFile() { return IsFilePath() && Exists(GetPath(0, 0)) ? 1 : 0; }

int CPath::ExistLocation() { return Exists(GetLocation()) ? 1 : 0; }

// The record is cleared first, so a failure leaves zeros rather than the data of an earlier read.
// Folders are refused. The open shares reading only, so it fails while another handle has the file
// open for writing.
int CPath::ReadFileInfo() {
  std::memset(&m_fileInfo, 0, sizeof m_fileInfo);
  const CString path = GetPath(0, 0);
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return 0;
  m_fileInfo.dwFileAttributes = info.dwFileAttributes;
  m_fileInfo.ftCreationTime = info.ftCreationTime;
  m_fileInfo.ftLastAccessTime = info.ftLastAccessTime;
  m_fileInfo.ftLastWriteTime = info.ftLastWriteTime;
  m_fileInfo.nFileSizeHigh = info.nFileSizeHigh;
  m_fileInfo.nFileSizeLow = info.nFileSizeLow;
  return 1;
}

int CPath::GetFileSize(__int64& size) {
  size = 0;
  if (!ReadFileInfo()) return 0;
  // The cast comes before the multiplication to keep it in 64 bits: a high part of 1 and a low
  // part of 5 give 4294967301.
  size = static_cast<__int64>(m_fileInfo.nFileSizeHigh) * 4294967296LL + m_fileInfo.nFileSizeLow;
  return 1;
}

int CPath::GetFileTime(CTime& time, unsigned int kind) {
  if (!ReadFileInfo()) return 0;
  const FILETIME& ft = kind == 0   ? m_fileInfo.ftCreationTime
                       : kind == 2 ? m_fileInfo.ftLastWriteTime
                                   : m_fileInfo.ftLastAccessTime;
  time = CTime(ft);
  return 1;
}

int CPath::CreateDirectorys() {
  FillDirs();
  // From the drive's root, from "/" for a rooted path without a drive, and
  // from the current folder for a relative one.
  CString current;
  if (!m_sDrive.IsEmpty())
    current = m_sDrive + L"\\";
  else if (!m_bRelative && !m_sDir.IsEmpty())
    current = m_sDir.Left(m_sDir.Left(2) == L"\\\\" ? 2 : 1);
  // Each folder must exist before the one inside it can be made, so the path grows name by name:
  // C:\a, then C:\a\b. Empty names from doubled backslashes are skipped. A failure returns 0 and
  // leaves the folders already made.
  for (INT_PTR i = 0; i < m_arsDir.GetSize(); i++) {
    if (m_arsDir[i].IsEmpty()) continue;
    current += m_arsDir[i];
    if (!Exists(current) && !CreateDirectoryW(current, NULL)) return 0;
    current += L"\\";
  }
  return 1;
}

// Answers only for a relative path with a base, otherwise with an empty string. The base C:\a\b
// and the path ..\c.txt join to C:\a\b\..\c.txt, which is reduced to C:\a\c.txt.
CString CPath::GetAbsolutePath(CString base) {
  if (!m_bRelative || base.IsEmpty()) return CString();
  CString b = AddBackSlash(base);
  const CString p = GetPath(0, 0);
  if (!p.IsEmpty() && p[0] == L'\\') b.TrimRight(L"\\/");
  wchar_t out[kPathChars];
  if (!PathCanonicalizeW(out, b + p)) return CString();
  return CString(out);
}

CString CPath::GetRelativePath(CString base) {
  if (m_bRelative) return CString();
  wchar_t out[kPathChars];
  out[0] = 0;
  const DWORD toAttr = IsFilePath() ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DIRECTORY;
  // This fails when the two paths share no root, such as different drives, and the result is then
  // empty. For a file directly in the base the call gives .\b.txt, and the prefix is cut below to
  // leave b.txt.
  if (!PathRelativePathToW(out, base, FILE_ATTRIBUTE_DIRECTORY, GetPath(0, 0), toAttr)) return CString();
  CString result(out);
  if (result.Left(2) == L".\\" || result.Left(2) == L"./") result = result.Mid(2);
  return result;
}

// --- arguments ---------------------------------------------------------------

namespace {
// Marks and blanks go wherever they stand, so /no-log is stored and found as nolog.
void CleanName(CString& name) {
  name.Remove(L'/');
  name.Remove(L'-');
  name.Remove(L' ');
}

wchar_t MarkOf(const CString& name, wchar_t current) {
  if (name.Find(L'/') >= 0) current = L'/';
  if (name.Find(L'-') >= 0) current = L'-';
  return current;
}
}  // namespace

// Text and list are two forms of the same arguments. The list is made from the text only when it
// is empty, so whoever changes one form has to clear the other.
void CPath::ParseArguments() {
  if (m_sArguments.IsEmpty() || m_arArgument.GetSize() > 0) return;
  CString s = m_sArguments;
  s.Trim();
  // The added blank ends the last word, which the search for separators would otherwise miss.
  s += L' ';
  CArgument arg;
  auto emit = [&]() {
    // The mark is read before CleanName removes it from the name.
    arg.m_cMark = MarkOf(arg.m_sName, arg.m_cMark);
    CleanName(arg.m_sName);
    m_arArgument.Add(arg);
    arg.m_sName.Empty();
    arg.m_sValue.Empty();
  };
  int pos = s.FindOneOf(L" \"");
  // Each round takes one word off the front. A word that starts with a mark becomes the pending
  // name, and the next value completes the pair: /p 8 "a b" gives p with 8, then a nameless
  // argument with a b. An unquoted -5 counts as a name, a quoted one as a value.
  while (pos >= 0) {
    if (s[pos] == L'"') {
      const int close = s.Find(L'"', pos + 1);
      if (close < 0) break;
      arg.m_sValue = s.Mid(pos + 1, close - pos - 1);
      pos = close;
    } else if (s[0] == L'/' || s[0] == L'-') {
      // Two names in a row mean that the first has no value, so it is stored before the second
      // replaces it.
      if (!arg.m_sName.IsEmpty()) emit();
      arg.m_sName = s.Left(pos);
    } else {
      arg.m_sValue = s.Left(pos);
    }
    if (!arg.m_sValue.IsEmpty()) emit();
    s = s.Mid(pos + 1);
    s.TrimLeft();
    pos = s.FindOneOf(L" \"");
  }
  if (!arg.m_sName.IsEmpty()) emit();
}

void CPath::BuildArguments() {
  CString text;
  for (INT_PTR i = 0; i < m_arArgument.GetSize(); i++) {
    const CArgument& a = m_arArgument[i];
    if (!a.m_sName.IsEmpty()) {
      CString one;
      one.Format(L" %c%s", a.m_cMark, a.m_sName.GetString());
      text += one;
    }
    if (!a.m_sValue.IsEmpty()) {
      text += L" ";
      // A value with a blank is quoted so that ParseArguments reads it back as one.
      text += a.m_sValue.Find(L' ') >= 0 ? L"\"" + a.m_sValue + L"\"" : a.m_sValue;
    }
  }
  text.TrimLeft();
  m_sArguments = text;
}

int CPath::GetArgCount() {
  ParseArguments();
  return static_cast<int>(m_arArgument.GetSize());
}

CString CPath::GetArgument(int index, int wantName) {
  ParseArguments();
  if (index < 0) {
    // An empty text beside a filled list means the list was changed, so the text is made anew from
    // it.
    if (m_sArguments.IsEmpty()) BuildArguments();
    return m_sArguments;
  }
  if (index >= m_arArgument.GetSize()) return CString();
  return wantName ? m_arArgument[index].m_sName : m_arArgument[index].m_sValue;
}

int CPath::FindArgument(CString name) {
  CleanName(name);
  // Nameless values are stored with an empty name, so searching for an empty one would hit them.
  if (name.IsEmpty()) return -1;
  ParseArguments();
  for (INT_PTR i = 0; i < m_arArgument.GetSize(); i++)
    if (m_arArgument[i].m_sName.CompareNoCase(name) == 0) return static_cast<int>(i);
  return -1;
}

void CPath::AddSetArgument(CString name, CString value) {
  const int index = FindArgument(name);
  if (index >= 0) {
    // An existing argument keeps its mark and its spelling; only the value changes.
    m_arArgument[index].m_sValue = value;
  } else {
    CArgument arg;
    arg.m_cMark = MarkOf(name, L'/');
    CleanName(name);
    arg.m_sName = name;
    arg.m_sValue = value;
    m_arArgument.Add(arg);
  }
  // Clearing the text makes GetArgument rebuild it from the changed list.
  m_sArguments.Empty();
}

// Later arguments move down by one, so a loop that removes several should run from the end.
void CPath::RemoveArgument(int index) {
  ParseArguments();
  if (index < 0 || index >= m_arArgument.GetSize()) return;
  m_arArgument.RemoveAt(index);
  m_sArguments.Empty();
}

void CPath::SetArguments(CString arguments) {
  m_arArgument.RemoveAll();
  m_sArguments = arguments;
}

CString CPath::AddBackSlash(CString path, int forward) {
  // An empty path stays empty, since a lone backslash would turn it into the root.
  if (path.IsEmpty()) return path;
  const wchar_t last = path[path.GetLength() - 1];
  if (last == L'\\' || last == L'/') return path;
  return path + (forward ? L'/' : L'\\');
}

CString CPath::RemoveBackSlash(CString path) {
  if (path.IsEmpty()) return path;
  const wchar_t last = path[path.GetLength() - 1];
  if (last == L'\\' || last == L'/') path.Truncate(path.GetLength() - 1);
  return path;
}

// --- CFileNameHelper ---------------------------------------------------------

CFileNameHelper::CFileNameHelper() {}
CFileNameHelper::~CFileNameHelper() {}

void CFileNameHelper::clear() {
  m_sDrive.Empty();
  m_sDir.Empty();
  m_sName.Empty();
  m_sExt.Empty();
}

int CFileNameHelper::setFullName(CString fullName) {
  m_sFullName = fullName;
  clear();
  // For a network name the server part takes the place of the drive: \\srv\share\a.txt gives
  // \\srv, \share\, a and .txt. Unlike CPath, slashes stay as written and the extension keeps its
  // dot.
  if (fullName.GetLength() >= 3 && fullName[0] == L'\\' && fullName[1] == L'\\' && fullName[2] != L'\\') {
    int pos = fullName.Find(L'\\', 2);
    if (pos < 0) pos = fullName.GetLength();
    m_sDrive = fullName.Left(pos);
    Split(fullName.Mid(pos), NULL, &m_sDir, &m_sName, &m_sExt);
  } else {
    Split(fullName, &m_sDrive, &m_sDir, &m_sName, &m_sExt);
  }
  return 1;
}

int CFileNameHelper::getPath(CString& out) {
  out = m_sDrive + m_sDir;
  return 1;
}

int CFileNameHelper::getNameWithoutPath(CString& out) {
  out = m_sName;
  return 1;
}

int CFileNameHelper::getNameExtWithoutPath(CString& out) {
  out = m_sName + m_sExt;
  return 1;
}

int CFileNameHelper::getExt(CString& out) {
  out = m_sExt;
  return 1;
}
