// The component layer of one process: initialisation per thread, class ids,
// in-process classes by program id, running objects and object creation.
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "oleauto.h"
#include "rpc.h"
#include "winreg.h"
#include "zkcom.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace {
// Nesting depth per thread: CoInitializeEx adds one, CoUninitialize takes one away, and the thread
// counts as initialised while it is above zero.
thread_local int t_comInits = 0;
// Each OLE initialisation also holds one count in t_comInits, so the two must be given back
// together.
thread_local int t_oleInits = 0;

// The module is the one containing the create function; ZkRevokeModuleClasses uses it to find
// entries whose code belongs to a given module.
struct Class {
  std::wstring progId;
  CLSID clsid;
  ZK_CREATE_OBJECT create;
  HMODULE module;
};
// A strong entry owns one reference to obj, given back when the entry is removed. A weak entry
// owns none, so the registrant must revoke it before the object dies.
struct Active {
  DWORD cookie;
  CLSID clsid;
  IUnknown* obj;
  bool strong;
  HMODULE module;
};
// The lock guards both lists and the cookie counter. It is not recursive, so code that might call
// back into these functions, such as a final Release, must run after it is dropped.
struct Registry {
  std::mutex lock;
  std::vector<Class> classes;
  std::vector<Active> active;
  DWORD nextCookie = 1;
};
// Allocated once and never deleted, so destructors of static objects, such as a
// ZkClassRegistration, can still use it at process exit.
Registry& Reg() {
  static auto* r = new Registry();
  return *r;
}

// The module holding an object's code (its first virtual function table).
HMODULE ModuleOfObject(IUnknown* p) { return p ? ZkModuleOf(*reinterpret_cast<void**>(p)) : nullptr; }

// Returns an empty string for a missing key, a failed query or a value that is not text, so
// callers cannot tell these from an empty value.
std::wstring RegString(HKEY root, const std::wstring& sub, const wchar_t* value) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return L"";
  wchar_t buf[1024];
  // One element is held back for the terminator: the query is offered 1023 of the 1024, so the
  // index written below is at most 1023.
  DWORD type = 0, size = sizeof buf - sizeof(wchar_t);
  std::wstring out;
  if (RegQueryValueExW(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    buf[size / sizeof(wchar_t)] = 0;
    out = buf;
  }
  RegCloseKey(k);
  return out;
}

std::wstring GuidText(REFGUID g) {
  wchar_t buf[40];
  StringFromGUID2(g, buf, 40);
  return buf;
}
}  // namespace

HRESULT CoInitialize(LPVOID) { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

// Nested calls are counted even though they answer S_FALSE. Two calls give S_OK then S_FALSE and a
// count of 2, so two CoUninitialize calls are needed.
HRESULT CoInitializeEx(LPVOID, DWORD) { return t_comInits++ ? S_FALSE : S_OK; }

void CoUninitialize() {
  if (t_comInits > 0) t_comInits--;
}

HRESULT OleInitialize(LPVOID) {
  HRESULT hr = CoInitialize(nullptr);
  t_oleInits++;
  return hr;
}

void OleUninitialize() {
  // Without an outstanding OleInitialize nothing happens, so a stray call cannot use up a count
  // taken by a plain CoInitialize.
  if (t_oleInits > 0) {
    t_oleInits--;
    CoUninitialize();
  }
}

BOOL ZkComInitialized() { return t_comInits > 0; }
BOOL ZkOleInitialized() { return t_oleInits > 0; }

HRESULT IIDFromString(LPCOLESTR lpsz, IID* piid) {
  if (!lpsz || !piid) return E_INVALIDARG;
  std::wstring s(lpsz);
  // 36 characters of id plus two braces make 38; the substr below strips the braces for the
  // parser.
  if (s.size() != 38 || s.front() != L'{' || s.back() != L'}') return CO_E_CLASSSTRING;
  std::wstring inner = s.substr(1, 36);
  // Parsed into a local first, so the caller's id stays unchanged when the text is malformed.
  UUID u;
  if (UuidFromStringW(&inner[0], &u) != RPC_S_OK) return CO_E_CLASSSTRING;
  *piid = u;
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
  if (!lpsz || !pclsid) return E_INVALIDARG;
  if (lpsz[0] == L'{') return IIDFromString(lpsz, pclsid);
  return CLSIDFromProgID(lpsz, pclsid);
}

// Classes registered in this process win over the registry, and their names compare without regard
// to case. The lock is dropped before the registry is read.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* pclsid) {
  if (!lpszProgID || !pclsid || !*lpszProgID) return E_INVALIDARG;
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> l(r.lock);
    for (const Class& c : r.classes) {
      if (!ZkCompareNoCase(c.progId, lpszProgID)) {
        *pclsid = c.clsid;
        return S_OK;
      }
    }
  }
  // HKCR\<progid>\CLSID holds the class id as text.
  std::wstring id = RegString(HKEY_CLASSES_ROOT, std::wstring(lpszProgID) + L"\\CLSID", nullptr);
  if (id.empty()) return CO_E_CLASSSTRING;
  // Malformed id text in the registry is reported as an unregistered class, while a missing entry
  // gives CO_E_CLASSSTRING above.
  return IIDFromString(id.c_str(), pclsid) == S_OK ? S_OK : REGDB_E_CLASSNOTREG;
}

// A zero size still asks for one byte, so a null result means failure only.
LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
void CoTaskMemFree(LPVOID pv) { std::free(pv); }

// On success the caller owns the text and frees it with CoTaskMemFree; on failure *out is null.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  std::wstring name;
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> l(r.lock);
    for (const Class& c : r.classes)
      if (c.clsid == clsid) name = c.progId;
  }
  if (name.empty()) name = RegString(HKEY_CLASSES_ROOT, L"CLSID\\" + GuidText(clsid) + L"\\ProgID", nullptr);
  if (name.empty()) return REGDB_E_CLASSNOTREG;
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
  if (!*out) return E_OUTOFMEMORY;
  std::wmemcpy(*out, name.c_str(), name.size() + 1);
  return S_OK;
}

// Refuses a program id or class id that is already taken, so a lookup by either one has at most
// one match.
BOOL ZkRegisterClass(LPCOLESTR progId, REFCLSID clsid, ZK_CREATE_OBJECT create) {
  if (!progId || !*progId || !create) return FALSE;
  Registry& r = Reg();
  std::lock_guard<std::mutex> l(r.lock);
  for (const Class& c : r.classes)
    if (!ZkCompareNoCase(c.progId, progId) || c.clsid == clsid) return FALSE;
  r.classes.push_back(Class{progId, clsid, create, ZkModuleOf(reinterpret_cast<const void*>(create))});
  return TRUE;
}

BOOL ZkRevokeClass(REFCLSID clsid) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> l(r.lock);
  for (size_t i = 0; i < r.classes.size(); i++) {
    if (r.classes[i].clsid == clsid) {
      r.classes.erase(r.classes.begin() + static_cast<long>(i));
      return TRUE;
    }
  }
  return FALSE;
}

void ZkRevokeModuleClasses(HMODULE module) {
  if (!module) return;
  // Strong references are collected here and released after the lock is gone, because a last
  // Release may run a destructor that re-enters the registry and would deadlock.
  std::vector<IUnknown*> release;
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> l(r.lock);
    // Walking backwards keeps erasing simple: removing index 2 of 4 moves only index 3, already
    // checked, and the loop goes on at 1.
    for (size_t i = r.classes.size(); i-- > 0;)
      if (r.classes[i].module == module) r.classes.erase(r.classes.begin() + static_cast<long>(i));
    for (size_t i = r.active.size(); i-- > 0;) {
      if (r.active[i].module != module) continue;
      if (r.active[i].strong) release.push_back(r.active[i].obj);
      r.active.erase(r.active.begin() + static_cast<long>(i));
    }
  }
  for (IUnknown* p : release) p->Release();
}

ZkClassRegistration::ZkClassRegistration(LPCOLESTR progId, REFCLSID clsid, ZK_CREATE_OBJECT create)
    : m_clsid(clsid), m_module(ZkModuleOf(reinterpret_cast<const void*>(create))), m_ok(ZkRegisterClass(progId, clsid, create)) {}

ZkClassRegistration::~ZkClassRegistration() {
  // A registration that was refused as a duplicate must not revoke the class of whoever holds the
  // id.
  if (m_ok) ZkRevokeClass(m_clsid);
  // This reaches beyond the object's own class: all classes and active objects recorded for the
  // module go with it.
  ZkRevokeModuleClasses(m_module);
}

HRESULT RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags, DWORD* pdwRegister) {
  if (!punk || !pdwRegister) return E_INVALIDARG;
  const bool strong = !(dwFlags & ACTIVEOBJECT_WEAK);
  // The table's own reference, taken before the lock so that the object's code does not run under
  // it.
  if (strong) punk->AddRef();
  Registry& r = Reg();
  std::lock_guard<std::mutex> l(r.lock);
  const DWORD cookie = r.nextCookie++;
  r.active.push_back(Active{cookie, rclsid, punk, strong, ModuleOfObject(punk)});
  *pdwRegister = cookie;
  return S_OK;
}

HRESULT RevokeActiveObject(DWORD dwRegister, void*) {
  IUnknown* release = nullptr;
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> l(r.lock);
    size_t i = 0;
    while (i < r.active.size() && r.active[i].cookie != dwRegister) i++;
    // An unknown cookie, or one already revoked, ends here.
    if (i == r.active.size()) return E_INVALIDARG;
    if (r.active[i].strong) release = r.active[i].obj;
    r.active.erase(r.active.begin() + static_cast<long>(i));
  }
  if (release) release->Release();
  return S_OK;
}

HRESULT GetActiveObject(REFCLSID rclsid, void*, IUnknown** ppunk) {
  if (!ppunk) return E_INVALIDARG;
  *ppunk = nullptr;
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> l(r.lock);
    for (const Active& a : r.active) {
      if (a.clsid == rclsid) {
        // Taken while the lock is held, so another thread cannot revoke the entry and drop its
        // reference between the lookup and this call. With several entries for one class, the
        // earliest registered is returned.
        a.obj->AddRef();
        *ppunk = a.obj;
        return S_OK;
      }
    }
  }
  // A local server of this user that is running answers for its class.
  return zkcom::ActiveLocalServer(rclsid, ppunk);
}

namespace {
// Hands out the bare function pointer, so creators run without the lock and may use the registry
// themselves.
ZK_CREATE_OBJECT FindCreator(REFCLSID clsid) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> l(r.lock);
  for (const Class& c : r.classes)
    if (c.clsid == clsid) return c.create;
  return nullptr;
}

// The class object of an in-process class: it makes instances with the creator.
class Factory : public ZkRefCounted<IClassFactory> {
 public:
  explicit Factory(ZK_CREATE_OBJECT create) : m_create(create) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return Answer(riid, IID_IClassFactory, ppv); }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return m_create(riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  // Private, so a factory can only live on the heap and end through its reference count.
  ~Factory() override = default;
  ZK_CREATE_OBJECT m_create;
};
}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!ZkComInitialized()) return CO_E_NOTINITIALIZED;
  ZK_CREATE_OBJECT create = (dwClsContext & CLSCTX_INPROC) ? FindCreator(rclsid) : nullptr;
  if (!create) return REGDB_E_CLASSNOTREG;
  Factory* f = new Factory(create);
  HRESULT hr = f->QueryInterface(riid, ppv);
  // Gives up the local hold whatever the query answered; on success the caller's reference keeps
  // the factory alive.
  f->Release();
  return hr;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!ZkComInitialized()) return CO_E_NOTINITIALIZED;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  if (dwClsContext & CLSCTX_INPROC) {
    // Calls the creator directly, without a Factory. If both contexts are allowed, a class unknown
    // in this process falls through to the local server.
    if (ZK_CREATE_OBJECT create = FindCreator(rclsid)) return create(riid, ppv);
  }
  if (dwClsContext & CLSCTX_LOCAL_SERVER) return zkcom::CreateLocalServer(rclsid, riid, ppv);
  return REGDB_E_CLASSNOTREG;
}
