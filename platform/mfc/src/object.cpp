// CObject, run-time classes, exceptions and message boxes.
#include <afx.h>
#include <afxwin.h>
#include <zkwin.h>

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

// Keeps a process-wide list of class records, so that classes can be found by name, created and
// read back from archives, and builds the exceptions that are thrown as heap objects. Each
// AFX_CLASSINIT object adds its record on construction and removes it on destruction; Load and the
// by-name CreateObject overloads search the list through FromName. Self-deleting exceptions enter
// a second list, which ZkIsLiveException consults. For file errors, a system or errno code is
// mapped to a cause, the cause picks a text in ZkMessage, and ReportError hands that text to
// AfxMessageBox. Each list has its own lock, and neither list is ever destroyed.
CDumpContext afxDump;

// --- validity checks ------------------------------------------------------------
BOOL AFXAPI AfxIsValidString(LPCWSTR psz, int) { return psz != NULL; }
// Only null is rejected: the length is ignored and no character is read, so TRUE says nothing
// about termination.
BOOL AFXAPI AfxIsValidString(LPCSTR psz, int) { return psz != NULL; }
BOOL AFXAPI AfxIsValidAddress(const void* p, UINT_PTR, BOOL) { return p != NULL; }

// --- class registry -------------------------------------------------------------
namespace {
// Built on first use, because AFX_CLASSINIT constructors run during static initialisation, in no
// fixed order across source files, and may need the lock before this file's own statics exist.
std::mutex& RegistryLock() {
  static std::mutex* m = new std::mutex;  // outlives every module's statics
  return *m;
}
// Callers hold RegistryLock for as long as they use the returned reference. Entries stay in
// registration order, which FromName relies on.
std::vector<CRuntimeClass*>& Registry() {
  static std::vector<CRuntimeClass*>* classes = new std::vector<CRuntimeClass*>;
  return *classes;
}
}  // namespace

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) : m_pClass(pNewClass) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().push_back(pNewClass);
}

// Takes the record out when its AFX_CLASSINIT dies; otherwise FromName would go on comparing names
// through a pointer to a record that may be gone.
AFX_CLASSINIT::~AFX_CLASSINIT() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  std::vector<CRuntimeClass*>& r = Registry();
  // The index is tested before it is decremented, so three entries are visited as 2, 1, 0 and the
  // unsigned value does not wrap inside the loop. One entry is erased per destructor, which keeps
  // double registrations balanced.
  for (size_t i = r.size(); i-- > 0;)
    if (r[i] == m_pClass) {
      r.erase(r.begin() + (ptrdiff_t)i);
      break;
    }
}

// A class without a create function, as in CObject's own record, gives NULL rather than an
// exception.
CObject* CRuntimeClass::CreateObject() {
  if (m_pfnCreateObject == NULL) return NULL;
  // Only bad_alloc is translated, into the CMemoryException pointer that the framework throws;
  // anything else the constructor throws passes through unchanged.
  try {
    return (*m_pfnCreateObject)();
  } catch (std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

// Walks from this record up the base chain, so a class counts as derived from itself. Asked
// whether CUserException derives from CException, it compares CUserException, CSimpleException and
// CException, and returns TRUE at the third. A null pBaseClass gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* p = this; p != NULL; p = p->m_pBaseClass) {
    // Identity settles the usual case. The name match below also demands equal object size and the
    // same base record, so classes that merely share a name are not confused.
    if (p == pBaseClass) return TRUE;
    // Two modules may each hold a copy of one class record; the name decides.
    if (pBaseClass != NULL && p->m_lpszClassName && pBaseClass->m_lpszClassName &&
        p->m_nObjectSize == pBaseClass->m_nObjectSize &&
        std::strcmp(p->m_lpszClassName, pBaseClass->m_lpszClassName) == 0 &&
        p->m_pBaseClass == pBaseClass->m_pBaseClass)
      return TRUE;
  }
  return FALSE;
}

// Searches the newest registration first: when two modules register the same name, the later one
// wins until its AFX_CLASSINIT is destroyed. The match is exact and case-sensitive.
CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (lpszClassName == NULL) return NULL;
  std::lock_guard<std::mutex> lock(RegistryLock());
  std::vector<CRuntimeClass*>& r = Registry();
  for (size_t i = r.size(); i-- > 0;)
    if (std::strcmp(r[i]->m_lpszClassName, lpszClassName) == 0) return r[i];
  // CObject's record is a plain constant with no AFX_CLASSINIT here, so the list does not supply
  // it.
  if (std::strcmp(lpszClassName, "CObject") == 0) return RUNTIME_CLASS(CObject);
  return NULL;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR lpszClassName) {
  if (lpszClassName == NULL) return NULL;
  CStringA name(lpszClassName);
  return FromName(name.GetString());
}

// An unknown name and a class that cannot be created both give NULL, while lack of memory throws.
// FromName has released the registry lock by the time the object is built, so its constructor may
// look up classes itself.
CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
  CRuntimeClass* p = FromName(lpszClassName);
  return p ? p->CreateObject() : NULL;
}

CObject* CRuntimeClass::CreateObject(LPCWSTR lpszClassName) {
  CRuntimeClass* p = FromName(lpszClassName);
  return p ? p->CreateObject() : NULL;
}

// Writes the schema, the name length and the name without its terminator, in the order Load reads
// them. A class named CUserItem with schema 1 is stored as the words 1 and 9, then nine bytes.
void CRuntimeClass::Store(CArchive& ar) const {
  WORD nLen = (WORD)std::strlen(m_lpszClassName);
  ar << (WORD)m_wSchema << nLen;
  ar.Write(m_lpszClassName, nLen);
}

// The stored schema reaches *pwSchemaNum even when NULL is returned. It is not compared with the
// schema of the class found; that is left to the caller.
CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
  WORD wTemp, nLen;
  ar >> wTemp >> nLen;
  *pwSchemaNum = wTemp;
  char szClassName[64];
  // One byte is reserved for the terminator, so 63 bytes is the longest name accepted. The test
  // has to come before the read, which would otherwise run past the buffer.
  if (nLen >= sizeof(szClassName)) return NULL;
  ar.EnsureRead(szClassName, nLen);
  szClassName[nLen] = '\0';
  return FromName(szClassName);
}

// --- CObject --------------------------------------------------------------------
const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, NULL, NULL, NULL, NULL};

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

// The value 0xFFFF marks a class that cannot be serialized, as in CObject's record.
BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

void CObject::Serialize(CArchive&) {}

// Returns pObject itself or NULL, so the caller can cast the result without another type check.
CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
  return (pObject != NULL && pObject->IsKindOf(pClass)) ? pObject : NULL;
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

// --- exceptions -----------------------------------------------------------------
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {
// Leaked like the registry lock, because exceptions may still be destroyed while statics are being
// torn down.
std::mutex& LiveLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::unordered_set<const CException*>& Live() {
  static std::unordered_set<const CException*>* live = new std::unordered_set<const CException*>;
  return *live;
}
}  // namespace

// Only a positive bAutoDelete puts the object in the live set. With zero or less, Delete does
// nothing and whoever made the object ends its life.
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {
  if (bAutoDelete > 0) {
    std::lock_guard<std::mutex> lock(LiveLock());
    Live().insert(this);
  }
}

// Erasing a pointer that was not registered has no effect, so the flag need not be checked. The
// entry must go, or a later object at the same address would pass for a live exception.
CException::~CException() {
  std::lock_guard<std::mutex> lock(LiveLock());
  Live().erase(this);
}

// Looks up the address and does not dereference p, so it can be asked about an exception that is
// already deleted. FALSE also comes back for one built without auto-delete.
bool AFXAPI ZkIsLiveException(const CException* p) {
  std::lock_guard<std::mutex> lock(LiveLock());
  return Live().count(p) != 0;
}

// For a positive flag the object is gone on return, and the caller must not touch the pointer
// again.
void CException::Delete() {
  if (m_bAutoDelete > 0) delete this;
}

// Empty text stands for no message: GetErrorMessage then returns FALSE and ReportError uses its
// fallbacks.
CString CException::ZkMessage() const { return CString(); }

// Copies as much as fits and always terminates the buffer when it has room for at least one
// character. With nMaxError 4, "Out of memory." has 14 characters, n is cut to 3, and the caller
// gets "Out" with TRUE; truncation is not reported.
BOOL CException::ZkCopyMessage(const CString& text, LPTSTR lpszError, UINT nMaxError) {
  if (lpszError == NULL || nMaxError == 0) return FALSE;
  if (text.IsEmpty()) {
    lpszError[0] = L'\0';
    return FALSE;
  }
  UINT n = (UINT)text.GetLength();
  if (n > nMaxError - 1) n = nMaxError - 1;
  std::memcpy(lpszError, text.GetString(), n * sizeof(wchar_t));
  lpszError[n] = L'\0';
  return TRUE;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext != NULL) *pnHelpContext = 0;
  return ZkCopyMessage(ZkMessage(), lpszError, nMaxError);
}

// The cast to const selects the other overload; without it this one would call itself without end.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
  return static_cast<const CException*>(this)->GetErrorMessage(lpszError, nMaxError, pnHelpContext);
}

int CException::ReportError(UINT nType, UINT nMessageID) {
  wchar_t szMessage[512];
  UINT nHelp = 0;
  // The exception's own text comes first, then a fixed sentence if there is no nMessageID, and
  // last the string resource. There, (UINT)-1 makes the message's id serve as its help id too.
  if (GetErrorMessage(szMessage, 512, &nHelp)) return AfxMessageBox(szMessage, nType, nHelp);
  if (nMessageID == 0) return AfxMessageBox(L"No error message is available.", nType, 0);
  return AfxMessageBox(nMessageID, nType, (UINT)-1);
}

CString CMemoryException::ZkMessage() const { return L"Out of memory."; }
CString CNotSupportedException::ZkMessage() const { return L"Attempted an unsupported operation."; }
CString CInvalidArgException::ZkMessage() const { return L"Encountered an improper argument."; }
CString CResourceException::ZkMessage() const { return L"A required resource was unavailable."; }

namespace {
// An empty name still gives a readable sentence, for example "Access to an unnamed file was
// denied."
CString WithName(const wchar_t* pattern, const CString& fileName) {
  CString name = fileName.IsEmpty() ? CString(L"an unnamed file") : fileName;
  CString out(pattern);
  out.Replace(L"%1", name);
  return out;
}
}  // namespace

CString CFileException::ZkMessage() const {
  // Indexed by cause, so the texts must stay in the order of the cause values, and a new cause
  // needs its text at the matching index.
  static const wchar_t* const texts[] = {
      L"No error occurred.",
      L"An unexpected error occurred while accessing %1.",
      L"%1 was not found.",
      L"%1 contains an incorrect path.",
      L"%1 could not be opened because there are too many open files.",
      L"Access to %1 was denied.",
      L"An incorrect file handle was associated with %1.",
      L"%1 could not be removed because it is the current directory.",
      L"%1 could not be created because the directory is full.",
      L"Seek failed on %1",
      L"A hardware I/O error was reported while accessing %1.",
      L"A sharing violation occurred while accessing %1.",
      L"A locking violation occurred while accessing %1.",
      L"Disk full while accessing %1.",
      L"An attempt was made to access %1 past its end.",
  };
  // A cause outside the table falls back to the generic text, which keeps the index in range.
  int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
  return WithName(texts[cause], m_strFileName);
}

CString CArchiveException::ZkMessage() const {
  static const wchar_t* const texts[] = {
      L"No error occurred.",
      L"An unexpected error occurred while accessing %1.",
      L"An attempt was made to write to the reading %1.",
      L"An attempt was made to access %1 past its end.",
      L"An attempt was made to read from the writing %1.",
      L"%1 has a bad format.",
      L"%1 contained an unexpected object.",
      L"%1 contains an incorrect schema.",
      L"An unexpected error occurred while accessing %1.",
  };
  // The upper bound is the last cause with a text; adding a cause after bufferFull means extending
  // both the table and this test.
  int cause = (m_cause >= 0 && m_cause <= bufferFull) ? m_cause : genericException;
  return WithName(texts[cause], m_strFileName);
}

// Many system codes fold into one cause, so the mapping cannot be reversed; the throw functions
// therefore pass the original code along as well. For example, 80 and 183 both become
// accessDenied, and unlisted codes become genericException.
int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case 0: return none;
    case 2: return fileNotFound;          // ERROR_FILE_NOT_FOUND
    case 3: return badPath;               // ERROR_PATH_NOT_FOUND
    case 4: return tooManyOpenFiles;      // ERROR_TOO_MANY_OPEN_FILES
    case 5: return accessDenied;          // ERROR_ACCESS_DENIED
    case 6: return fileNotFound;          // ERROR_INVALID_HANDLE
    case 11: return invalidFile;          // ERROR_BAD_FORMAT
    case 12: return accessDenied;         // ERROR_INVALID_ACCESS
    case 15: return badPath;              // ERROR_INVALID_DRIVE
    case 16: return removeCurrentDir;     // ERROR_CURRENT_DIRECTORY
    case 17: return badPath;              // ERROR_NOT_SAME_DEVICE
    case 18: return fileNotFound;         // ERROR_NO_MORE_FILES
    case 19: return accessDenied;         // ERROR_WRITE_PROTECT
    case 20: case 21: case 22: case 23: return hardIO;
    case 24: case 25: return badSeek;     // ERROR_BAD_LENGTH, ERROR_SEEK
    case 26: return invalidFile;
    case 27: return badSeek;
    case 29: return accessDenied;         // ERROR_WRITE_FAULT
    case 30: return badSeek;              // ERROR_READ_FAULT
    case 32: return sharingViolation;     // ERROR_SHARING_VIOLATION
    case 33: return lockViolation;        // ERROR_LOCK_VIOLATION
    case 34: return badPath;
    case 36: return tooManyOpenFiles;
    case 38: return endOfFile;            // ERROR_HANDLE_EOF
    case 39: return diskFull;             // ERROR_HANDLE_DISK_FULL
    case 52: case 53: return badPath;
    case 54: return accessDenied;
    case 55: return badPath;
    case 57: return hardIO;
    case 58: return accessDenied;
    case 59: return hardIO;
    case 60: return invalidFile;
    case 62: return directoryFull;
    case 64: case 65: return accessDenied;
    case 66: return invalidFile;
    case 67: return badPath;
    case 68: return tooManyOpenFiles;
    case 70: return badPath;
    case 71: return accessDenied;
    case 80: return accessDenied;         // ERROR_FILE_EXISTS
    case 82: return accessDenied;         // ERROR_CANNOT_MAKE
    case 85: return badPath;
    case 86: return accessDenied;
    case 88: return hardIO;
    case 107: return fileNotFound;
    case 108: return lockViolation;
    case 111: return badPath;
    case 112: return diskFull;            // ERROR_DISK_FULL
    case 113: return tooManyOpenFiles;
    case 114: return invalidFile;
    case 117: return hardIO;
    case 123: case 124: case 125: return badPath;  // ERROR_INVALID_NAME ...
    case 131: case 132: return badSeek;   // ERROR_NEGATIVE_SEEK ...
    case 144: return badPath;
    case 145: return removeCurrentDir;    // ERROR_DIR_NOT_EMPTY
    case 154: case 161: return badPath;
    case 167: return lockViolation;
    case 170: return accessDenied;        // ERROR_BUSY
    case 182: return invalidFile;
    case 183: return accessDenied;        // ERROR_ALREADY_EXISTS
    case 191: case 193: return invalidFile;
    case 206: case 208: return badPath;
    case 267: return badPath;             // ERROR_DIRECTORY
    case 995: case 996: case 997: return hardIO;
    case 999: return accessDenied;
    default: return genericException;
  }
}

int CFileException::ErrnoToException(int nErrno) {
  return OsErrorToException((LONG)ZkErrorFromErrno(nErrno));
}

// Returns normally for code 0, so it can be called with an operation's result without testing it
// first.
void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
  if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// Keeps the converted code in a variable because the exception carries both it and the cause;
// ErrnoToException would give the cause alone.
void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) {
  if (nErrno != 0) {
    LONG os = (LONG)ZkErrorFromErrno(nErrno);
    AfxThrowFileException(OsErrorToException(os), os, lpszFileName);
  }
}

// Throws a pointer, so a handler catches CMemoryException* or a base class pointer and ends the
// object with Delete.
void AFXAPI AfxThrowMemoryException() { throw new CMemoryException(); }
void AFXAPI AfxThrowNotSupportedException() { throw new CNotSupportedException(); }
void AFXAPI AfxThrowInvalidArgException() { throw new CInvalidArgException(); }
void AFXAPI AfxThrowUserException() { throw new CUserException(); }
void AFXAPI AfxThrowResourceException() { throw new CResourceException(); }
void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
  throw new CArchiveException(cause, lpszArchiveName);
}
void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}
void AFXAPI AfxAbort() { std::abort(); }

// --- message boxes --------------------------------------------------------------
// As MFC: the application shows it (its name as caption, its main window as
// owner), so an application can override DoMessageBox.
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  if (lpszText == NULL) lpszText = L"";
  CWinApp* pApp = AfxGetApp();
  if (pApp != NULL) return pApp->DoMessageBox(lpszText, nType, nIDHelp);
  // Used when there is no application object: the box has no owner window, and nIDHelp has nowhere
  // to go.
  return MessageBoxW(NULL, lpszText, AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  ZkFindString(NULL, nIDPrompt, text);
  // Only (UINT)-1 substitutes the prompt's id as help id; 0 is passed on as 0.
  return AfxMessageBox(text.GetString(), nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}
