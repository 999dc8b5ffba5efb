// A library serving one automation class and one running object while it is
// loaded, for the tests of class registration by library.
#include <oleauto.h>

namespace {
struct Server : IDispatch {
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    ULONG n = --refs;
    if (!n) delete this;
    return n;
  }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != 1 || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      VariantInit(result);
      result->vt = VT_I4;
      result->lVal = 42;
    }
    return S_OK;
  }
  virtual ~Server() = default;
};

HRESULT Create(REFIID riid, void** ppv) {
  Server* s = new Server;
  HRESULT hr = s->QueryInterface(riid, ppv);
  s->Release();
  return hr;
}

const CLSID kServer = {0x5a4b0001, 0x0001, 0x0002, {0, 1, 2, 3, 4, 5, 6, 7}};
const CLSID kRunning = {0x5a4b0002, 0x0001, 0x0002, {0, 1, 2, 3, 4, 5, 6, 7}};

ZkClassRegistration g_server(L"Zk.PluginServer", kServer, Create);

struct Running {
  Running() {
    Server* s = new Server;
    DWORD cookie = 0;
    RegisterActiveObject(s, kRunning, ACTIVEOBJECT_STRONG, &cookie);
    s->Release();  // the running-object table holds it
  }
} g_running;
}  // namespace
