#pragma once
// The component layer: IUnknown, initialisation per thread, class ids from
// program ids, class factories and object creation.
//
// In-process classes are registered by program id (ZkRegisterClass, usually
// through a ZkClassRegistration object at namespace scope of the library that
// serves them); they go when that library unloads, with every active object
// whose class lives in it. Local servers follow the registry store: HKCR\<progid>\CLSID
// gives the class id, HKCR\CLSID\{id}\LocalServer32 the program (see oleauto.h
// for how a local server is reached).
#include "win_export.h"
#include "wintypes.h"

#define STDMETHODCALLTYPE
#define STDMETHOD(m) virtual HRESULT m
#define STDMETHOD_(t, m) virtual t m
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(t) t
#define PURE = 0

typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const GUID& REFGUID;

#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#endif
#ifndef E_POINTER
#define E_POINTER ((HRESULT)0x80004003L)
#endif
#ifndef E_UNEXPECTED
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#endif
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define CO_E_SERVER_EXEC_FAILURE ((HRESULT)0x80080005L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define MK_E_UNAVAILABLE ((HRESULT)0x800401E3L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define RPC_E_DISCONNECTED ((HRESULT)0x80010108L)
#define RPC_E_SERVER_DIED ((HRESULT)0x80010007L)
#define RPC_E_ACCESS_DENIED ((HRESULT)0x8001011BL)

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects go through Release
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;
};
typedef IClassFactory* LPCLASSFACTORY;

WIN_API extern const IID IID_IUnknown;
WIN_API extern const IID IID_IClassFactory;
WIN_API extern const IID IID_IDispatch;
WIN_API extern const IID IID_IDataObject;

WIN_API extern const GUID GUID_NULL;
#define CLSID_NULL GUID_NULL
#define IID_NULL GUID_NULL

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; i++)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b); }
inline bool operator!=(const GUID& a, const GUID& b) { return !IsEqualGUID(a, b); }

// The IUnknown part of one interface's object: a reference count starting at
// 1, deleted at zero; Answer serves QueryInterface for IUnknown and the
// object's own interface.
template <class I>
class ZkRefCounted : public I {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG n = --m_refs;
    if (!n) delete this;
    return n;
  }

 protected:
  virtual ~ZkRefCounted() = default;
  HRESULT Answer(REFIID riid, const IID& own, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == own) {
      *ppv = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG m_refs = 1;
};

// Per thread, counted: S_OK the first time, S_FALSE again; every successful
// call wants its CoUninitialize.
WIN_API HRESULT CoInitialize(LPVOID pvReserved);
WIN_API HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
WIN_API void CoUninitialize();
WIN_API HRESULT OleInitialize(LPVOID pvReserved);
WIN_API void OleUninitialize();
// Whether the calling thread has initialised the component layer (and OLE).
WIN_API BOOL ZkComInitialized();
WIN_API BOOL ZkOleInitialized();

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" both ways; a program id also works
// for CLSIDFromString.
WIN_API HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
WIN_API HRESULT IIDFromString(LPCOLESTR lpsz, IID* piid);
WIN_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* pclsid);
WIN_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);  // free with CoTaskMemFree
WIN_API LPVOID CoTaskMemAlloc(SIZE_T cb);
WIN_API void CoTaskMemFree(LPVOID pv);

WIN_API HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
WIN_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);

// In-process classes. The creator answers a new object with one reference.
typedef HRESULT (*ZK_CREATE_OBJECT)(REFIID riid, void** ppv);
// Registers progId -> clsid served by create in this process; the module is
// the one holding the creator. FALSE when the program id is taken.
WIN_API BOOL ZkRegisterClass(LPCOLESTR progId, REFCLSID clsid, ZK_CREATE_OBJECT create);
WIN_API BOOL ZkRevokeClass(REFCLSID clsid);
// Removes the classes and active objects whose code lives in module.
WIN_API void ZkRevokeModuleClasses(HMODULE module);

// Registers a class for as long as the object lives: declare one at namespace
// scope in the library that serves the class, and the class goes (with the
// library's active objects) when the library unloads.
class WIN_API ZkClassRegistration {
 public:
  ZkClassRegistration(LPCOLESTR progId, REFCLSID clsid, ZK_CREATE_OBJECT create);
  ~ZkClassRegistration();
  ZkClassRegistration(const ZkClassRegistration&) = delete;
  ZkClassRegistration& operator=(const ZkClassRegistration&) = delete;

 private:
  CLSID m_clsid;
  HMODULE m_module;
  BOOL m_ok;
};
