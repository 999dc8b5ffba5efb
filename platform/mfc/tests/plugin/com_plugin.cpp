// A library serving one automation class and one running object while it is
// loaded, for the tests of class registration by library.
#include <oleauto.h>

namespace {
struct Server : ZkDispatchObject {
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != 1 || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      VariantInit(result);
      result->vt = VT_I4;
      result->lVal = 42;
    }
    return S_OK;
  }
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
