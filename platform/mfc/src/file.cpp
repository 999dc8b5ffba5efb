// CFile over the win layer's handles, CStdioFile over a C stream, CMemFile
// and CFileFind.
#include <afx.h>
#include <zkwin.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Implements file access in three forms behind one interface: an OS handle, a C stream and a block
// of memory, plus a directory search. CFile keeps its state in m_hFile, and CStdioFile works
// through m_pStream and leaves m_hFile at hFileNull, so the base destructor has nothing to close.
// Each kind tracks ownership in a flag, and its destructor releases only what that flag covers.
// Failures surface as thrown exceptions, except that Open, GetStatus and the search methods return
// FALSE. In a search, FindFile must succeed and FindNextFile must run once before the getters
// return an entry.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CFileFind, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// The part of a path after its last separator.
CString NamePart(const CString& path) {
  // Scans back to the last separator; the colon counts as one, so "C:a.txt" gives "a.txt". In
  // "C:\dir\a.txt" the scan stops at index 6 and Mid(7) returns "a.txt". Without a separator i
  // ends at -1 and the whole path is returned; a trailing separator gives an empty name.
  int n = path.GetLength();
  int i = n - 1;
  while (i >= 0 && path[i] != L'\\' && path[i] != L'/' && path[i] != L':') i--;
  return path.Mid(i + 1);
}

CString TitleOf(const CString& name) {
  // Only the last extension goes: "a.tar.gz" becomes "a.tar". The test is dot > 0, not >= 0, so
  // that a name such as ".profile" keeps its text instead of ending up empty.
  int dot = name.ReverseFind(L'.');
  return dot > 0 ? name.Left(dot) : name;
}

// Call this straight after the failing system call, since a later call may replace the thread's
// last error. The code is read before anything else here for the same reason.
void ThrowLastError(const CString& fileName) {
  LONG err = (LONG)::GetLastError();
  AfxThrowFileException(CFileException::OsErrorToException(err), err, fileName.GetString());
}

void FillStatus(const WIN32_FILE_ATTRIBUTE_DATA& data, CFileStatus& rStatus) {
  // The normal attribute is masked out, so a file with no other attribute reports 0. The cast
  // keeps just the low byte of the attributes.
  rStatus.m_attribute = (BYTE)(data.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
  // The high half must be widened before the shift, or its bits would be lost. High 1 and low 0
  // give 4294967296.
  rStatus.m_size = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
  // An all-zero FILETIME means the time is not known. It becomes an empty CTime rather than being
  // converted, because FILETIME counts from 1601.
  auto toTime = [](const FILETIME& ft) {
    return (ft.dwHighDateTime == 0 && ft.dwLowDateTime == 0) ? CTime() : CTime(ZkFileTimeToTime(ft));
  };
  rStatus.m_ctime = toTime(data.ftCreationTime);
  rStatus.m_atime = toTime(data.ftLastAccessTime);
  rStatus.m_mtime = toTime(data.ftLastWriteTime);
  // A creation or access time that is not known takes the write time, so m_mtime has to be set
  // before these two lines.
  if (rStatus.m_ctime.GetTime() == 0) rStatus.m_ctime = rStatus.m_mtime;
  if (rStatus.m_atime.GetTime() == 0) rStatus.m_atime = rStatus.m_mtime;
}

void CopyName(const CString& name, CFileStatus& rStatus) {
  int n = name.GetLength();
  // Longer names are cut, which leaves the last of the _MAX_PATH characters for the terminator.
  if (n > _MAX_PATH - 1) n = _MAX_PATH - 1;
  std::memcpy(rStatus.m_szFullName, name.GetString(), n * sizeof(wchar_t));
  rStatus.m_szFullName[n] = L'\0';
}

}  // namespace

// --- CFile --------------------------------------------------------------------------
CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Wraps a handle without taking charge of it: the destructor leaves it open. An explicit Close or
// Abort still closes it, because neither looks at m_bCloseOnDelete.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// Throws when the open fails. Open has then left m_hFile at hFileNull, so nothing leaks even
// though no destructor runs for a half-built object. Within a constructor the call reaches
// CFile::Open, not an override, which is why CStdioFile has its own version of this constructor.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e))
    AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName.GetString());
}

CFile::~CFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) {
    // Close can throw, and an exception leaving a destructor would end the program, so it is
    // caught and deleted here. Code that needs to know about a failed close must call Close
    // itself.
    try {
      Close();
    } catch (CException* e) {
      e->Delete();
    }
  }
}

// Translates the open flags into CreateFileW arguments. Returns FALSE on failure, with the reason
// in pException if one was passed; the object is then closed and has no name.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pException) {
  // A file still open is dropped through Abort rather than Close, so an error in closing it cannot
  // stop the new open.
  if (m_hFile != hFileNull) Abort();
  m_bCloseOnDelete = FALSE;
  m_strFileName = lpszFileName ? lpszFileName : L"";

  DWORD dwAccess;
  switch (nOpenFlags & 3) {
    case modeRead: dwAccess = GENERIC_READ; break;
    case modeWrite: dwAccess = GENERIC_WRITE; break;
    case modeReadWrite: dwAccess = GENERIC_READ | GENERIC_WRITE; break;
    default: dwAccess = GENERIC_READ; break;
  }
  DWORD dwShare;
  // Deny flags turn into their opposite here: they say what others may not do, while dwShare lists
  // what they may. shareDenyWrite therefore becomes FILE_SHARE_READ.
  switch (nOpenFlags & 0x70) {
    case shareDenyWrite: dwShare = FILE_SHARE_READ; break;
    case shareDenyRead: dwShare = FILE_SHARE_WRITE; break;
    case shareDenyNone: dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: dwShare = 0; break;  // shareCompat, shareExclusive
  }
  DWORD dwCreate;
  // modeCreate alone empties an existing file. With modeNoTruncate the contents stay and a file is
  // created only if there is none. Without modeCreate the file must already exist.
  if (nOpenFlags & modeCreate)
    dwCreate = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  else
    dwCreate = OPEN_EXISTING;

  HANDLE h = (lpszFileName && *lpszFileName)
                 ? ::CreateFileW(lpszFileName, dwAccess, dwShare, NULL, dwCreate, FILE_ATTRIBUTE_NORMAL, NULL)
                 : INVALID_HANDLE_VALUE;
  if (h == INVALID_HANDLE_VALUE) {
    // For a null or empty name CreateFileW was not called, so GetLastError would return a leftover
    // code; a fixed one is used instead.
    LONG err = (lpszFileName && *lpszFileName) ? (LONG)::GetLastError() : 3 /* ERROR_PATH_NOT_FOUND */;
    // A failure must not be reported with code 0, which stands for success.
    if (err == 0) err = 2;
    if (pException != NULL) {
      pException->m_lOsError = err;
      pException->m_cause = CFileException::OsErrorToException(err);
      // The name has to be copied to the exception before m_strFileName is emptied below.
      pException->m_strFileName = m_strFileName;
    }
    m_strFileName.Empty();
    return FALSE;
  }
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero, pos;
  zero.QuadPart = 0;
  // Moving by zero bytes from the current position changes nothing and yields the position.
  if (!::SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT)) ThrowLastError(m_strFileName);
  return (ULONGLONG)pos.QuadPart;
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName.GetString());
  LARGE_INTEGER li, pos;
  li.QuadPart = lOff;
  // nFrom goes to the system unchanged, so the begin, current and end values must equal the
  // FILE_BEGIN, FILE_CURRENT and FILE_END constants.
  if (!::SetFilePointerEx(m_hFile, li, &pos, nFrom)) ThrowLastError(m_strFileName);
  return (ULONGLONG)pos.QuadPart;
}

ULONGLONG CFile::SeekToEnd() { return Seek(0, end); }
void CFile::SeekToBegin() { Seek(0, begin); }

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(m_hFile, &size)) ThrowLastError(m_strFileName);
  return (ULONGLONG)size.QuadPart;
}

void CFile::SetLength(ULONGLONG dwNewLen) {
  // SetEndOfFile cuts or extends the file at the current position, so the seek must come first.
  // The position is left at the new end.
  Seek((LONGLONG)dwNewLen, begin);
  if (!::SetEndOfFile(m_hFile)) ThrowLastError(m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  // A zero count returns before the pointer check, so a null buffer is accepted with it. Write
  // does the same.
  if (nCount == 0) return 0;
  if (lpBuf == NULL) AfxThrowInvalidArgException();
  DWORD dwRead = 0;
  if (!::ReadFile(m_hFile, lpBuf, nCount, &dwRead, NULL)) ThrowLastError(m_strFileName);
  // May be less than nCount near the end of the file, and is 0 at the end; neither is an error.
  return (UINT)dwRead;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (lpBuf == NULL) AfxThrowInvalidArgException();
  DWORD nWritten = 0;
  if (!::WriteFile(m_hFile, lpBuf, nCount, &nWritten, NULL)) ThrowLastError(m_strFileName);
  // A write that succeeds but stores fewer bytes than asked is reported as a full disk. The -1
  // takes the place of a system error code, as there is none.
  if (nWritten != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName.GetString());
}

void CFile::LockRange(ULONGLONG dwPos, ULONGLONG dwCount) {
  // The 64-bit offset and count are each passed as a low and a high half: a dwPos of 0x100000010
  // goes as 0x10 and 1.
  if (!::LockFile(m_hFile, (DWORD)dwPos, (DWORD)(dwPos >> 32), (DWORD)dwCount, (DWORD)(dwCount >> 32)))
    ThrowLastError(m_strFileName);
}

void CFile::UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount) {
  if (!::UnlockFile(m_hFile, (DWORD)dwPos, (DWORD)(dwPos >> 32), (DWORD)dwCount, (DWORD)(dwCount >> 32)))
    ThrowLastError(m_strFileName);
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (!::FlushFileBuffers(m_hFile)) ThrowLastError(m_strFileName);
}

void CFile::Close() {
  BOOL bError = FALSE;
  if (m_hFile != hFileNull) bError = !::CloseHandle(m_hFile);
  // The members are reset before the throw, so a failed close still leaves the object closed and
  // the destructor will not close the handle a second time. The name is copied first because the
  // exception needs it.
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (bError) ThrowLastError(name);
}

// Like Close, but the result of CloseHandle is ignored, so nothing is thrown for it.
void CFile::Abort() {
  if (m_hFile != hFileNull) ::CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

// Returns a new object with its own handle, which the caller must delete, or NULL if no file is
// open.
CFile* CFile::Duplicate() const {
  if (m_hFile == hFileNull) return NULL;
  HANDLE hNew = NULL;
  if (!::DuplicateHandle(::GetCurrentProcess(), m_hFile, ::GetCurrentProcess(), &hNew, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    ThrowLastError(m_strFileName);
  CFile* pFile = new CFile(hNew);
  // The handle constructor does not take ownership, so it is switched on here; otherwise the
  // duplicated handle would stay open after the object is deleted.
  pFile->m_bCloseOnDelete = TRUE;
  pFile->m_strFileName = m_strFileName;
  return pFile;
}

// Returns 0 for every command, which says there is no buffer to reach directly. CMemFile answers
// bufferCheck with bufferDirect instead.
UINT CFile::GetBufferPtr(UINT, UINT, void**, void**) { return 0; }

CString CFile::GetFileName() const { return NamePart(m_strFileName); }
CString CFile::GetFileTitle() const { return TitleOf(NamePart(m_strFileName)); }
CString CFile::GetFilePath() const { return m_strFileName; }
void CFile::SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName ? lpszNewName : L""; }

// Looks the file up by its stored name, not through the handle, so an object built from a bare
// handle has no name and gets FALSE.
BOOL CFile::GetStatus(CFileStatus& rStatus) const {
  rStatus = CFileStatus();
  if (!GetStatus(m_strFileName.GetString(), rStatus)) return FALSE;
  // Replaces the expanded path that the static GetStatus stored with the name as held in
  // m_strFileName.
  CopyName(m_strFileName, rStatus);
  return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
  if (lpszFileName == NULL || *lpszFileName == L'\0') return FALSE;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(lpszFileName, GetFileExInfoStandard, &data)) {
    rStatus.m_szFullName[0] = L'\0';
    return FALSE;
  }
  wchar_t full[_MAX_PATH];
  DWORD n = ::GetFullPathNameW(lpszFileName, _MAX_PATH, full, NULL);
  // If the path cannot be expanded or does not fit in the buffer, the name is stored as the caller
  // gave it.
  CopyName((n > 0 && n < _MAX_PATH) ? CString(full) : CString(lpszFileName), rStatus);
  FillStatus(data, rStatus);
  return TRUE;
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
  if (!::MoveFileW(lpszOldName, lpszNewName)) ThrowLastError(CString(lpszOldName));
}

void CFile::Remove(LPCTSTR lpszFileName) {
  if (!::DeleteFileW(lpszFileName)) ThrowLastError(CString(lpszFileName));
}

// --- CStdioFile ---------------------------------------------------------------------
CStdioFile::CStdioFile() : m_pStream(NULL), m_bText(TRUE), m_bOwnStream(FALSE) {}

// Uses the caller's stream without owning it: Close, Abort and the destructor forget it but never
// call fclose. m_bText is off, so bytes pass through unchanged.
CStdioFile::CStdioFile(FILE* pOpenStream) : m_pStream(pOpenStream), m_bText(FALSE), m_bOwnStream(FALSE) {}

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_pStream(NULL), m_bText(TRUE), m_bOwnStream(FALSE) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e))
    AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName.GetString());
}

CStdioFile::~CStdioFile() {
  if (m_pStream != NULL && m_bOwnStream) {
    try {
      Close();
    } catch (CException* e) {
      e->Delete();
    }
  }
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pException) {
  if (m_pStream != NULL) Abort();
  m_strFileName = lpszFileName ? lpszFileName : L"";
  // Text handling is the default; only typeBinary turns it off. The C stream itself is opened in
  // binary mode, and this flag decides whether Read, Write and ZkReadLine translate line ends.
  m_bText = (nOpenFlags & typeBinary) == 0;

  // Shared exit for failures: converts an errno value to a Windows error code, fills pException if
  // given, then clears the name. The order matters, as the exception takes its copy of the name
  // first.
  auto fail = [&](int err) {
    LONG os = (LONG)ZkErrorFromErrno(err);
    if (pException != NULL) {
      pException->m_lOsError = os;
      pException->m_cause = CFileException::OsErrorToException(os);
      pException->m_strFileName = m_strFileName;
    }
    m_strFileName.Empty();
    return FALSE;
  };
  if (lpszFileName == NULL || *lpszFileName == L'\0') return fail(ENOENT);

  int flags = O_CLOEXEC;
  const char* mode;
  switch (nOpenFlags & 3) {
    case modeWrite: flags |= O_WRONLY; mode = "wb"; break;
    case modeReadWrite: flags |= O_RDWR; mode = "r+b"; break;
    default: flags |= O_RDONLY; mode = "rb"; break;
  }
  // Truncation rests on O_TRUNC here and not on the "wb" mode, because fdopen does not truncate.
  if (nOpenFlags & modeCreate) {
    flags |= O_CREAT;
    if (!(nOpenFlags & modeNoTruncate)) flags |= O_TRUNC;
  }
  std::string native = ZkNativePath(lpszFileName);
  // A folder, FIFO or device is no file, as on Windows; none blocks the open.
  int fd = ZkOpenRegular(native, flags, 0666);
  // Folders and other things that are not regular files are reported as access denied.
  if (fd < 0) return fail(errno == EISDIR || errno == ZK_ENOTREGULAR ? EACCES : errno);
  FILE* f = ::fdopen(fd, mode);
  if (f == NULL) {
    // errno is saved because close may change it. The descriptor must be closed here, as no stream
    // has taken it over; after a successful fdopen, fclose does that.
    int err = errno;
    ::close(fd);
    return fail(err);
  }
  m_pStream = f;
  m_bOwnStream = TRUE;
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

// Reads one line of bytes into line, keeping the '\n' if one was found. Returns false only when
// nothing was read, which lets both ReadString versions tell an empty line from the end of the
// file. nMaxChars counts characters, so a double-byte pair counts as one.
bool CStdioFile::ZkReadLine(std::string& line, size_t nMaxChars) {
  line.clear();
  if (m_pStream == NULL) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName.GetString());
  size_t chars = 0;
  bool any = false;
  while (chars < nMaxChars) {
    int c = getc(m_pStream);
    if (c == EOF) break;
    any = true;
    // In text mode "\r\n" becomes a single '\n'. A '\r' followed by anything else is kept, and the
    // byte read ahead is pushed back.
    if (c == '\r' && m_bText) {
      int c2 = getc(m_pStream);
      if (c2 == '\n') {
        c = '\n';
      } else if (c2 != EOF) {
        ungetc(c2, m_pStream);
      }
    }
    line.push_back((char)c);
    if (c == '\n') break;
    // The trail byte is read along with its lead byte so that the limit cannot split a character.
    if ((unsigned char)c >= 0x80 && IsDBCSLeadByte((BYTE)c)) {
      // Trail bytes are 0x40 and up: a line break after a stray lead byte
      // still ends the line.
      int c2 = getc(m_pStream);
      if (c2 >= 0x40)
        line.push_back((char)c2);
      else if (c2 != EOF)
        ungetc(c2, m_pStream);
    }
    chars++;
  }
  if (ferror(m_pStream)) {
    // errno is saved before clearerr, and the error flag is cleared so that a later call on the
    // stream does not report this failure again.
    int err = errno;
    clearerr(m_pStream);
    CFileException::ThrowErrno(err ? err : EIO, m_strFileName.GetString());
  }
  return any;
}

// Reads a line of any length and drops its '\n'. An empty line gives TRUE with an empty string;
// FALSE means the end of the file.
BOOL CStdioFile::ReadString(CString& rString) {
  rString.Empty();
  std::string line;
  if (!ZkReadLine(line, SIZE_MAX)) return FALSE;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  rString = ZkFromAnsi(line).c_str();
  return TRUE;
}

// Works like fgets: keeps the '\n', stores at most nMax - 1 characters plus a terminator, and
// returns NULL at the end of the file. A longer line continues with the next call.
LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
  if (lpsz == NULL || nMax == 0) AfxThrowInvalidArgException();
  std::string line;
  if (!ZkReadLine(line, nMax - 1)) return NULL;
  std::wstring w = ZkFromAnsi(line);
  // The limit is applied again after conversion, because the count of wide characters need not
  // match the count made while reading.
  size_t n = w.size() < nMax - 1 ? w.size() : nMax - 1;
  std::memcpy(lpsz, w.data(), n * sizeof(wchar_t));
  lpsz[n] = L'\0';
  return lpsz;
}

void CStdioFile::WriteString(LPCTSTR lpsz) {
  if (lpsz == NULL) AfxThrowInvalidArgException();
  // Text is stored in the ANSI code page, and line ends are then left to Write.
  std::string bytes = ZkToAnsi(std::wstring(lpsz));
  Write(bytes.data(), (UINT)bytes.size());
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (lpBuf == NULL) AfxThrowInvalidArgException();
  if (m_pStream == NULL) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName.GetString());
  BYTE* p = (BYTE*)lpBuf;
  UINT n = 0;
  if (!m_bText) {
    n = (UINT)fread(p, 1, nCount, m_pStream);
  } else {
    // Text mode goes byte by byte to fold "\r\n" into '\n'. The result counts bytes stored, not
    // bytes consumed: "a\r\n" returns 2 but moves the file position by 3.
    while (n < nCount) {
      int c = getc(m_pStream);
      if (c == EOF) break;
      if (c == '\r') {
        int c2 = getc(m_pStream);
        if (c2 == '\n')
          c = '\n';
        else if (c2 != EOF)
          ungetc(c2, m_pStream);
      }
      p[n++] = (BYTE)c;
    }
  }
  if (ferror(m_pStream)) {
    int err = errno;
    clearerr(m_pStream);
    CFileException::ThrowErrno(err ? err : EIO, m_strFileName.GetString());
  }
  return n;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (lpBuf == NULL) AfxThrowInvalidArgException();
  if (m_pStream == NULL) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName.GetString());
  const BYTE* p = (const BYTE*)lpBuf;
  bool ok = true;
  if (!m_bText) {
    ok = fwrite(p, 1, nCount, m_pStream) == nCount;
  } else {
    // Runs between line ends are written in one piece, and each '\n' goes out as "\r\n". For
    // "a\nb" it writes "a", then "\r\n", sets start to 2, and the last step writes "b". A '\r'
    // already before the '\n' is not recognised, so "\r\n" comes out as "\r\r\n".
    UINT start = 0;
    for (UINT i = 0; i < nCount && ok; i++) {
      if (p[i] == '\n') {
        if (i > start) ok = fwrite(p + start, 1, i - start, m_pStream) == i - start;
        if (ok) ok = fwrite("\r\n", 1, 2, m_pStream) == 2;
        start = i + 1;
      }
    }
    if (ok && start < nCount) ok = fwrite(p + start, 1, nCount - start, m_pStream) == nCount - start;
  }
  if (!ok) {
    int err = errno;
    clearerr(m_pStream);
    // A short write with no errno is treated as a full disk, as in CFile::Write.
    if (err == ENOSPC || err == 0)
      AfxThrowFileException(CFileException::diskFull, -1, m_strFileName.GetString());
    CFileException::ThrowErrno(err, m_strFileName.GetString());
  }
}

ULONGLONG CStdioFile::GetPosition() const {
  if (m_pStream == NULL) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName.GetString());
  // This is the offset in the stored bytes, so a line end kept as "\r\n" counts as two even in
  // text mode.
  off_t pos = ftello(m_pStream);
  if (pos < 0) CFileException::ThrowErrno(errno, m_strFileName.GetString());
  return (ULONGLONG)pos;
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
  if (m_pStream == NULL) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName.GetString());
  int whence = nFrom == begin ? SEEK_SET : (nFrom == end ? SEEK_END : SEEK_CUR);
  if (fseeko(m_pStream, (off_t)lOff, whence) != 0)
    AfxThrowFileException(CFileException::badSeek, (LONG)ZkErrorFromErrno(errno), m_strFileName.GetString());
  return GetPosition();
}

ULONGLONG CStdioFile::GetLength() const {
  if (m_pStream == NULL) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName.GetString());
  // Bytes still in the stream's buffer are not yet part of the size that fstat reports, so they
  // are flushed first.
  fflush(m_pStream);
  struct stat st;
  if (::fstat(fileno(m_pStream), &st) != 0) CFileException::ThrowErrno(errno, m_strFileName.GetString());
  return (ULONGLONG)st.st_size;
}

void CStdioFile::SetLength(ULONGLONG dwNewLen) {
  if (m_pStream == NULL) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName.GetString());
  // Flushing first keeps buffered bytes from being written after the cut, which could lengthen the
  // file again.
  fflush(m_pStream);
  if (::ftruncate(fileno(m_pStream), (off_t)dwNewLen) != 0) CFileException::ThrowErrno(errno, m_strFileName.GetString());
  Seek((LONGLONG)dwNewLen, begin);
}

void CStdioFile::Flush() {
  if (m_pStream != NULL && fflush(m_pStream) != 0) CFileException::ThrowErrno(errno, m_strFileName.GetString());
}

void CStdioFile::Close() {
  int err = 0;
  if (m_pStream != NULL && m_bOwnStream && fclose(m_pStream) != 0) err = errno ? errno : EIO;
  // fclose ends the stream's life even when it fails, so the pointer is dropped in either case and
  // the error is thrown last.
  m_pStream = NULL;
  m_bOwnStream = FALSE;
  m_bCloseOnDelete = FALSE;
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (err) CFileException::ThrowErrno(err, name.GetString());
}

void CStdioFile::Abort() {
  if (m_pStream != NULL && m_bOwnStream) fclose(m_pStream);
  m_pStream = NULL;
  m_bOwnStream = FALSE;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

CFile* CStdioFile::Duplicate() const { AfxThrowNotSupportedException(); }
void CStdioFile::LockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }
void CStdioFile::UnlockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }

// --- CMemFile -----------------------------------------------------------------------
CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(NULL), m_bAutoDelete(TRUE) {}

// The members get empty values first because Attach inspects m_lpBuffer and m_bAutoDelete to
// decide whether an old buffer must be freed.
CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
    : m_nGrowBytes(0), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(NULL), m_bAutoDelete(FALSE) {
  Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
  if (m_lpBuffer != NULL && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = NULL;
}

// Takes over a caller's buffer without owning it, after freeing an owned one. If nGrowBytes is not
// 0, the buffer must suit Realloc, which with the default version means it came from malloc, since
// GrowFile may move it.
void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
  if (lpBuffer == NULL && nBufferSize != 0) AfxThrowInvalidArgException();
  if (m_lpBuffer != NULL && m_bAutoDelete) Free(m_lpBuffer);
  m_nGrowBytes = nGrowBytes;
  m_nPosition = 0;
  m_nBufferSize = nBufferSize;
  // With nGrowBytes 0 the buffer counts as existing contents and has a fixed size. Otherwise it is
  // just room to write in, and the file starts empty.
  m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
  m_lpBuffer = lpBuffer;
  m_bAutoDelete = FALSE;
}

// Hands the buffer to the caller, who must free it. m_nGrowBytes stays, so the object can be
// written again and will allocate a new buffer.
BYTE* CMemFile::Detach() {
  BYTE* lpBuffer = m_lpBuffer;
  m_lpBuffer = NULL;
  m_nFileSize = 0;
  m_nBufferSize = 0;
  m_nPosition = 0;
  return lpBuffer;
}

BYTE* CMemFile::Alloc(SIZE_T nBytes) { return (BYTE*)std::malloc(nBytes); }
BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes) { return (BYTE*)std::realloc(lpMem, nBytes); }
BYTE* CMemFile::Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, SIZE_T nBytes) {
  return (BYTE*)std::memcpy(lpMemTarget, lpMemSource, nBytes);
}
void CMemFile::Free(BYTE* lpMem) { std::free(lpMem); }

// Makes the buffer hold at least dwNewLen bytes; the file size does not change. Pointers into the
// old buffer may be invalid afterwards.
void CMemFile::GrowFile(SIZE_T dwNewLen) {
  if (dwNewLen <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();  // an attached, fixed buffer
  // Grow by at least half the buffer, in whole steps of m_nGrowBytes, so
  // filling a large file stays linear.
  SIZE_T nWant = dwNewLen;
  // With a buffer of 1024, a step of 1024 and 1025 bytes needed, half as much again is 1536, which
  // rounds up to 2048.
  SIZE_T nGeometric = m_nBufferSize + m_nBufferSize / 2;
  if (nGeometric > nWant) nWant = nGeometric;
  SIZE_T nNewSize = ((nWant + m_nGrowBytes - 1) / m_nGrowBytes) * m_nGrowBytes;
  // A result below the request means the rounding overflowed.
  if (nNewSize < dwNewLen) AfxThrowMemoryException();
  BYTE* pNew = (m_lpBuffer == NULL) ? Alloc(nNewSize) : Realloc(m_lpBuffer, nNewSize);
  // m_lpBuffer has not been replaced yet, so when realloc fails the old block and its contents are
  // still held.
  if (pNew == NULL) AfxThrowMemoryException();
  std::memset(pNew + m_nBufferSize, 0, nNewSize - m_nBufferSize);
  m_lpBuffer = pNew;
  m_nBufferSize = nNewSize;
  // Once grown, the block belongs to this object, even if it began as an attached buffer.
  m_bAutoDelete = TRUE;
}

ULONGLONG CMemFile::GetLength() const { return m_nFileSize; }
ULONGLONG CMemFile::GetPosition() const { return m_nPosition; }

void CMemFile::SetLength(ULONGLONG dwNewLen) {
  if (dwNewLen > m_nBufferSize) GrowFile((SIZE_T)dwNewLen);
  // Shortening pulls the position back to the new end; lengthening leaves it alone.
  if (dwNewLen < m_nPosition) m_nPosition = (SIZE_T)dwNewLen;
  // Bytes past the old end may be left over from a longer file. Cut from 10 to 4 and set back to
  // 10, bytes 4 to 9 must read as zero.
  if (dwNewLen > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, (SIZE_T)dwNewLen - m_nFileSize);
  m_nFileSize = (SIZE_T)dwNewLen;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
  LONGLONG base = nFrom == begin ? 0 : (nFrom == end ? (LONGLONG)m_nFileSize : (LONGLONG)m_nPosition);
  LONGLONG pos = base + lOff;
  // A position before the start is refused and the old one kept. One past the end is allowed and
  // allocates nothing: Read returns 0 there, and Write fills the gap.
  if (pos < 0) AfxThrowFileException(CFileException::badSeek, -1, m_strFileName.GetString());
  m_nPosition = (SIZE_T)pos;
  return m_nPosition;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (lpBuf == NULL) AfxThrowInvalidArgException();
  if (m_nPosition >= m_nFileSize) return 0;
  SIZE_T n = m_nFileSize - m_nPosition;
  if (n > nCount) n = nCount;
  Memcpy((BYTE*)lpBuf, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return (UINT)n;
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (lpBuf == NULL) AfxThrowInvalidArgException();
  // Growing comes first, so if it throws, position and size are as they were.
  if (m_nPosition + nCount > m_nBufferSize) GrowFile(m_nPosition + nCount);
  // Clears the gap left by a seek past the end. With size 4, position 10 and 2 bytes to write,
  // bytes 4 to 9 become zero and the size ends at 12.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  Memcpy(m_lpBuffer + m_nPosition, (const BYTE*)lpBuf, nCount);
  m_nPosition += nCount;
  if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

void CMemFile::Abort() { Close(); }
void CMemFile::Flush() {}

void CMemFile::Close() {
  // With the step at 0 the closed object can no longer grow, so a Write throws until Attach
  // supplies a buffer again.
  m_nGrowBytes = 0;
  m_nPosition = 0;
  m_nBufferSize = 0;
  m_nFileSize = 0;
  if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = NULL;
}

CFile* CMemFile::Duplicate() const { AfxThrowNotSupportedException(); }
void CMemFile::LockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }
void CMemFile::UnlockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }

// Gives direct access to the buffer. For writing, ask with bufferWrite, fill the range, then call
// with bufferCommit and the count used, since only the commit moves the position. Any other
// request is a read and moves the position at once.
UINT CMemFile::GetBufferPtr(UINT nCommand, UINT nCount, void** ppBufStart, void** ppBufMax) {
  if (nCommand == bufferCheck) return bufferDirect;
  if (nCommand == bufferCommit) {
    m_nPosition += nCount;
    if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
    return 0;
  }
  // Growth may move the block, so it has to happen before the pointers are taken. For the same
  // reason they do not outlast a later growth.
  if (nCommand == bufferWrite && m_nPosition + nCount > m_nBufferSize) GrowFile(m_nPosition + nCount);
  *ppBufStart = m_lpBuffer + m_nPosition;
  if (nCommand == bufferWrite) {
    SIZE_T end = m_nPosition + nCount;
    *ppBufMax = m_lpBuffer + (end < m_nBufferSize ? end : m_nBufferSize);
  } else {
    // A count of -1 asks for all that is left; the range is then cut to the file size. With size
    // 100, position 90 and a count of 20, the range ends at 100, 10 is returned and the position
    // becomes 100.
    if (nCount == (UINT)-1) nCount = (UINT)(m_nBufferSize - m_nPosition);
    SIZE_T end = m_nPosition + nCount;
    *ppBufMax = m_lpBuffer + (end < m_nFileSize ? end : m_nFileSize);
    // A position past the end gives an empty range instead of a negative one.
    if ((BYTE*)*ppBufMax < (BYTE*)*ppBufStart) *ppBufMax = *ppBufStart;
    m_nPosition += (BYTE*)*ppBufMax - (BYTE*)*ppBufStart;
  }
  return (UINT)((BYTE*)*ppBufMax - (BYTE*)*ppBufStart);
}

// --- CFileFind ----------------------------------------------------------------------
struct CFileFind::Impl {
  HANDLE hFind = INVALID_HANDLE_VALUE;
  // The search runs one entry ahead: found is what the getters report, and next is the entry
  // already fetched after it. That is how FindNextFile can say whether more will follow.
  WIN32_FIND_DATAW found{};
  WIN32_FIND_DATAW next{};
  bool haveFound = false;
  bool haveNext = false;
  // The separator seen in the search pattern, reused by GetFilePath so that results match the
  // caller's style.
  wchar_t sep = L'\\';
};

CFileFind::CFileFind() : m_pImpl(new Impl) {}

CFileFind::~CFileFind() {
  // Close works through m_pImpl, so it must run before the delete.
  Close();
  delete m_pImpl;
}

void CFileFind::Close() {
  if (m_pImpl->hFind != INVALID_HANDLE_VALUE) ::FindClose(m_pImpl->hFind);
  m_pImpl->hFind = INVALID_HANDLE_VALUE;
  m_pImpl->haveFound = m_pImpl->haveNext = false;
  m_strRoot.Empty();
}

// Starts a search, ending any earlier one. The first entry goes to next only, so the getters stay
// empty until FindNextFile is called.
BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
  Close();
  CString pattern = (pstrName == NULL || *pstrName == L'\0') ? CString(L"*.*") : CString(pstrName);
  HANDLE h = ::FindFirstFileW(pattern.GetString(), &m_pImpl->next);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  m_pImpl->hFind = h;
  m_pImpl->haveNext = true;

  int i = pattern.GetLength() - 1;
  while (i >= 0 && pattern[i] != L'\\' && pattern[i] != L'/') i--;
  if (i >= 0) {
    m_pImpl->sep = pattern[i];
    m_strRoot = pattern.Left(i);
    if (m_strRoot.IsEmpty()) m_strRoot = CString(m_pImpl->sep);
  } else {
    // A bare pattern lists the current folder.
    wchar_t full[_MAX_PATH];
    DWORD n = ::GetFullPathNameW(pattern.GetString(), _MAX_PATH, full, NULL);
    // If the path cannot be expanded, m_strRoot stays empty and GetFilePath returns the bare name.
    CString f = (n > 0 && n < _MAX_PATH) ? CString(full) : CString();
    int j = f.GetLength() - 1;
    while (j >= 0 && f[j] != L'\\' && f[j] != L'/') j--;
    if (j >= 0) {
      m_pImpl->sep = f[j];
      m_strRoot = f.Left(j);
      if (m_strRoot.IsEmpty()) m_strRoot = CString(m_pImpl->sep);
    }
  }
  return TRUE;
}

// Moves to the next entry and returns whether another follows it, so FALSE comes together with the
// last valid entry. With files a and b, the first call gives a and TRUE, the second b and FALSE.
// Loops must handle the entry before testing the result.
BOOL CFileFind::FindNextFile() {
  if (!m_pImpl->haveNext) return FALSE;
  m_pImpl->found = m_pImpl->next;
  m_pImpl->haveFound = true;
  m_pImpl->haveNext = ::FindNextFileW(m_pImpl->hFind, &m_pImpl->next) != FALSE;
  return m_pImpl->haveNext ? TRUE : FALSE;
}

ULONGLONG CFileFind::GetLength() const {
  if (!m_pImpl->haveFound) return 0;
  return ((ULONGLONG)m_pImpl->found.nFileSizeHigh << 32) | m_pImpl->found.nFileSizeLow;
}

CString CFileFind::GetFileName() const {
  return m_pImpl->haveFound ? CString(m_pImpl->found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const {
  if (!m_pImpl->haveFound) return CString();
  CString path = m_strRoot;
  // A root that already ends in a separator, such as "/", gets no second one.
  if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\' && path[path.GetLength() - 1] != L'/')
    path += m_pImpl->sep;
  path += m_pImpl->found.cFileName;
  return path;
}

CString CFileFind::GetFileTitle() const { return TitleOf(GetFileName()); }

CString CFileFind::GetFileURL() const {
  if (!m_pImpl->haveFound) return CString();
  return CString(L"file://") + GetFilePath();
}

CString CFileFind::GetRoot() const { return m_strRoot; }

// Returns the raw time of the current entry. Without an entry, these time getters return FALSE and
// leave the argument untouched.
BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
  if (!m_pImpl->haveFound || pTimeStamp == NULL) return FALSE;
  *pTimeStamp = m_pImpl->found.ftLastWriteTime;
  return TRUE;
}
BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const {
  if (!m_pImpl->haveFound || pTimeStamp == NULL) return FALSE;
  *pTimeStamp = m_pImpl->found.ftLastAccessTime;
  return TRUE;
}
BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const {
  if (!m_pImpl->haveFound || pTimeStamp == NULL) return FALSE;
  *pTimeStamp = m_pImpl->found.ftCreationTime;
  return TRUE;
}
BOOL CFileFind::GetLastWriteTime(CTime& refTime) const {
  if (!m_pImpl->haveFound) return FALSE;
  // The CTime versions convert the stored value directly; unlike FillStatus, they do not fall back
  // to the write time.
  refTime = CTime(ZkFileTimeToTime(m_pImpl->found.ftLastWriteTime));
  return TRUE;
}
BOOL CFileFind::GetLastAccessTime(CTime& refTime) const {
  if (!m_pImpl->haveFound) return FALSE;
  refTime = CTime(ZkFileTimeToTime(m_pImpl->found.ftLastAccessTime));
  return TRUE;
}
BOOL CFileFind::GetCreationTime(CTime& refTime) const {
  if (!m_pImpl->haveFound) return FALSE;
  refTime = CTime(ZkFileTimeToTime(m_pImpl->found.ftCreationTime));
  return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const {
  // One shared bit is enough; the entry need not have every attribute in the mask.
  return m_pImpl->haveFound && (m_pImpl->found.dwFileAttributes & dwMask) != 0;
}

BOOL CFileFind::IsDots() const {
  if (!m_pImpl->haveFound || !IsDirectory()) return FALSE;
  const wchar_t* n = m_pImpl->found.cFileName;
  // Matches just "." and "..", which a loop into subfolders must skip to avoid going round
  // forever. The tests stop at the first mismatch, so nothing past the terminator is read.
  return (n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0'))) ? TRUE : FALSE;
}
