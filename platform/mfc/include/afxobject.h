#pragma once
// CObject and its run-time classes, the exception classes (thrown as
// pointers, as MFC does), the diagnostic macros and AfxMessageBox.
#include <windows.h>
#include "afxstr.h"
#include "mfc_export.h"

class CObject;
class CArchive;
class CDumpContext;
struct CRuntimeClass;
struct IDispatch;

#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_CDECL
#define AFX_CDECL
#endif
#ifndef AFX_API_EXPORT
#define AFX_API_EXPORT MFC_API
#endif
#ifndef AFX_EXT_CLASS
#define AFX_EXT_CLASS
#endif
#ifndef AFX_INLINE
#define AFX_INLINE inline
#endif
#ifndef AFX_COMDAT
#define AFX_COMDAT
#endif
#ifndef AFX_STATIC
#define AFX_STATIC static
#endif
#ifndef AFX_NOVTABLE
#define AFX_NOVTABLE
#endif

// --- diagnostics --------------------------------------------------------------
// Release semantics: the checks and traces are not evaluated (sizeof keeps
// their variables "used", so -Wall stays quiet); VERIFY still evaluates.
template <class... A>
inline int AfxTraceIgnore(const A&...) { return 0; }
#ifndef ASSERT
#define ASSERT(f) ((void)sizeof((f) ? 1 : 0))
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#ifndef ASSERT_VALID
#define ASSERT_VALID(pOb) ((void)sizeof(pOb))
#endif
#ifndef ASSERT_KINDOF
#define ASSERT_KINDOF(class_name, object) ((void)sizeof(object))
#endif
#ifndef ASSERT_POINTER
#define ASSERT_POINTER(p, type) ((void)sizeof(p))
#endif
#ifndef ASSERT_NULL_OR_POINTER
#define ASSERT_NULL_OR_POINTER(p, type) ((void)sizeof(p))
#endif
#ifndef DEBUG_ONLY
#define DEBUG_ONLY(f) ((void)0)
#endif
#ifndef _ASSERTE
#define _ASSERTE(f) ((void)sizeof((f) ? 1 : 0))
#endif
#ifndef ATLASSERT
#define ATLASSERT(f) ((void)sizeof((f) ? 1 : 0))
#endif
#ifndef TRACE
#define TRACE(...) ((void)sizeof(AfxTraceIgnore(__VA_ARGS__)))
#define TRACE0(s) ((void)sizeof(AfxTraceIgnore(s)))
#define TRACE1(s, a) ((void)sizeof(AfxTraceIgnore(s, a)))
#define TRACE2(s, a, b) ((void)sizeof(AfxTraceIgnore(s, a, b)))
#define TRACE3(s, a, b, c) ((void)sizeof(AfxTraceIgnore(s, a, b, c)))
#endif
#ifndef ATLTRACE
#define ATLTRACE(...) ((void)sizeof(AfxTraceIgnore(__VA_ARGS__)))
#endif
#ifndef DEBUG_NEW
#define DEBUG_NEW new
#endif
// ENSURE checks in release builds too: a failed check throws
// CInvalidArgException, as MFC does.
#define ENSURE(cond) do { if (!(cond)) AfxThrowInvalidArgException(); } while (0)
#define ENSURE_ARG(cond) ENSURE(cond)
#define ENSURE_VALID(pOb) ENSURE((pOb) != NULL)
#define ENSURE_THROW(cond, exception) do { if (!(cond)) { exception; } } while (0)

MFC_API BOOL AFXAPI AfxIsValidString(LPCWSTR psz, int nLength = -1);
MFC_API BOOL AFXAPI AfxIsValidString(LPCSTR psz, int nLength = -1);
MFC_API BOOL AFXAPI AfxIsValidAddress(const void* p, UINT_PTR nBytes, BOOL bReadWrite = TRUE);

// A dump target; diagnostics are silent in this build.
class MFC_API CDumpContext {
 public:
  CDumpContext() {}
  template <typename T> CDumpContext& operator<<(const T&) { return *this; }
  int GetDepth() const { return 0; }
  void SetDepth(int) {}
  void Flush() {}
};
MFC_API extern CDumpContext afxDump;

// Positions in lists and maps.
struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

// --- run-time classes ---------------------------------------------------------
#define VERSIONABLE_SCHEMA (0x80000000)

struct AFX_CLASSINIT;

struct MFC_API CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF for classes that cannot be serialised
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;  // kept for layout; the registry is separate
  const AFX_CLASSINIT* m_pClassInit;

  CObject* CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

  // Looks a class up by name among the classes of every loaded module; the
  // class registered last wins when two modules share a name.
  static CRuntimeClass* FromName(LPCSTR lpszClassName);
  static CRuntimeClass* FromName(LPCWSTR lpszClassName);
  static CObject* CreateObject(LPCSTR lpszClassName);
  static CObject* CreateObject(LPCWSTR lpszClassName);

  // The class's archive record: WORD schema, WORD name length, name bytes.
  void Store(CArchive& ar) const;
  static CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);
};

// Registers a class for FromName while its module is loaded; the registration
// goes away with the module (static destruction).
struct MFC_API AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
  ~AFX_CLASSINIT();
  CRuntimeClass* m_pClass;
};

#define _RUNTIME_CLASS(class_name) ((CRuntimeClass*)(&class_name::class##class_name))
#define RUNTIME_CLASS(class_name) _RUNTIME_CLASS(class_name)

#define DECLARE_DYNAMIC(class_name)                                   \
 public:                                                              \
  static const CRuntimeClass class##class_name;                       \
  static CRuntimeClass* GetThisClass() { return RUNTIME_CLASS(class_name); } \
  virtual CRuntimeClass* GetRuntimeClass() const;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)                                          \
  DECLARE_DYNCREATE(class_name)                                             \
  friend CArchive& operator>>(CArchive& ar, class_name*& pOb) {             \
    pOb = (class_name*)ar.ReadObject(RUNTIME_CLASS(class_name));           \
    return ar;                                                              \
  }

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)              \
  const CRuntimeClass class_name::class##class_name = {                                    \
      #class_name, sizeof(class class_name), wSchema, pfnNew,                              \
      RUNTIME_CLASS(base_class_name), NULL, NULL};                                         \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); } \
  static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                 \
  CObject* class_name::CreateObject() { return new class_name; }         \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)           \
  CObject* class_name::CreateObject() { return new class_name; }         \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
#define DYNAMIC_DOWNCAST(class_name, object) \
  ((class_name*)AfxDynamicDownCast(RUNTIME_CLASS(class_name), (object)))

// --- CObject ------------------------------------------------------------------
class MFC_API CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;

  BOOL IsSerializable() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}
  virtual void Dump(CDumpContext&) const {}

  static const CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass() { return RUNTIME_CLASS(CObject); }

 protected:
  CObject() = default;

 private:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

MFC_API CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);

// A command target; the window layer derives its windows from it.
// Message maps and their entries live in wndmsgmap.h.
struct AFX_MSGMAP;
struct AFX_CMDHANDLERINFO;

// The root of command routing: OnCmdMsg walks the object's message map chain
// (its own map, then each base's, ending with CCmdTarget's empty one).
class MFC_API CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  // TRUE when an ON_COMMAND / ON_UPDATE_COMMAND_UI / notification entry took
  // the command; with pHandlerInfo set it only tells whether one would.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The application's wait cursor (wndwait.h).
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();
  // The automation object standing for this target (afxdisp.h,
  // ZkSetAutomationObject); null when it has none.
  IDispatch* GetIDispatch(BOOL bAddRef);

 protected:
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
};

// --- exceptions ---------------------------------------------------------------
class MFC_API CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL bAutoDelete = TRUE);
  ~CException() override;

  // Deletes an exception made with new; one on the stack stays.
  void Delete();
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const;
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL);
  // Shows the message through AfxMessageBox; answers the box's result.
  virtual int ReportError(UINT nType = 0 /* MB_OK */, UINT nMessageID = 0);

  BOOL m_bAutoDelete;

 protected:
  // The text GetErrorMessage copies out; empty when there is none.
  virtual CString ZkMessage() const;
  static BOOL ZkCopyMessage(const CString& text, LPTSTR lpszError, UINT nMaxError);
};

class MFC_API CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)
 public:
  explicit CSimpleException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
};

class MFC_API CMemoryException : public CSimpleException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  explicit CMemoryException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
 protected:
  CString ZkMessage() const override;
};

class MFC_API CNotSupportedException : public CSimpleException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  explicit CNotSupportedException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
 protected:
  CString ZkMessage() const override;
};

class MFC_API CInvalidArgException : public CSimpleException {
  DECLARE_DYNAMIC(CInvalidArgException)
 public:
  explicit CInvalidArgException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
 protected:
  CString ZkMessage() const override;
};

// Thrown after the user has been told already; reports nothing.
class MFC_API CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)
 public:
  explicit CUserException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
};

class MFC_API CResourceException : public CSimpleException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  explicit CResourceException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
 protected:
  CString ZkMessage() const override;
};

class MFC_API CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  enum { generic = genericException };

  explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszArchiveName = NULL)
      : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName ? lpszArchiveName : L"") {}

  // The cause a Win32 error code stands for.
  static int OsErrorToException(LONG lOsError);
  static int ErrnoToException(int nErrno);
  static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = NULL);
  static void ThrowErrno(int nErrno, LPCTSTR lpszFileName = NULL);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;

 protected:
  CString ZkMessage() const override;
};

class MFC_API CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum {
    none,
    genericException,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema,
    bufferFull
  };
  enum { generic = genericException };

  explicit CArchiveException(int cause = none, LPCTSTR lpszArchiveName = NULL)
      : m_cause(cause), m_strFileName(lpszArchiveName ? lpszArchiveName : L"") {}

  int m_cause;
  CString m_strFileName;

 protected:
  CString ZkMessage() const override;
};

[[noreturn]] MFC_API void AFXAPI AfxThrowMemoryException();
[[noreturn]] MFC_API void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] MFC_API void AFXAPI AfxThrowInvalidArgException();
[[noreturn]] MFC_API void AFXAPI AfxThrowUserException();
[[noreturn]] MFC_API void AFXAPI AfxThrowResourceException();
[[noreturn]] MFC_API void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = NULL);
[[noreturn]] MFC_API void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1,
                                                      LPCTSTR lpszFileName = NULL);
MFC_API void AFXAPI AfxAbort();

// True while an exception made with new (auto-deleting) has not been deleted.
MFC_API bool AFXAPI ZkIsLiveException(const CException* p);

// The old macro form. A CATCH block deletes its exception when it ends,
// unless THROW_LAST passed it on.
struct MFC_API AFX_EXCEPTION_LINK {
  explicit AFX_EXCEPTION_LINK(CException* p) : m_pException(p) {}
  // A block that deleted its exception itself leaves nothing to delete.
  ~AFX_EXCEPTION_LINK() {
    if (m_pException && ZkIsLiveException(m_pException)) m_pException->Delete();
  }
  AFX_EXCEPTION_LINK(const AFX_EXCEPTION_LINK&) = delete;
  AFX_EXCEPTION_LINK& operator=(const AFX_EXCEPTION_LINK&) = delete;
  CException* m_pException;
};

#define TRY try {
#define CATCH(class_name, e) \
  }                          \
  catch (class_name * e) {   \
    AFX_EXCEPTION_LINK _afxExceptionLink(e);
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH_ALL }
#define END_TRY }
#define THROW(e) throw e
#define THROW_LAST()                              \
  do {                                            \
    _afxExceptionLink.m_pException = NULL;        \
    throw;                                        \
  } while (0)

// --- message boxes ------------------------------------------------------------
// Both go to MessageBoxW, so the process's answerer decides the result.
MFC_API int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = 0 /* MB_OK */, UINT nIDHelp = 0);
MFC_API int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = 0 /* MB_OK */, UINT nIDHelp = (UINT)-1);
