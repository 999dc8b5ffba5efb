#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "ole2.h"
#include "testutil.h"

namespace {

VARIANT Make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}
VARIANT I4(LONG n) {
  VARIANT v = Make(VT_I4);
  v.lVal = n;
  return v;
}
VARIANT R8(double d) {
  VARIANT v = Make(VT_R8);
  v.dblVal = d;
  return v;
}
VARIANT Bool(bool b) {
  VARIANT v = Make(VT_BOOL);
  v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}
VARIANT Str(const wchar_t* s) {
  VARIANT v = Make(VT_BSTR);
  v.bstrVal = SysAllocString(s);
  return v;
}
std::wstring Text(const VARIANT& v) { return std::wstring(v.bstrVal, SysStringLen(v.bstrVal)); }

TEST(Bstr, LengthsNulsAndTheSharedLayout) {
  BSTR b = SysAllocStringLen(L"a\0b", 3);  // an inner NUL is kept
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 3 * sizeof(OLECHAR));
  EXPECT_EQ(b[1], L'\0');
  EXPECT_EQ(b[3], L'\0');
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<char*>(b) - 4, 4);  // the count sits just before
  EXPECT_EQ(bytes, 3 * sizeof(OLECHAR));
  EXPECT_TRUE(SysReAllocString(&b, L"longer text"));
  EXPECT_EQ(std::wstring(b), L"longer text");
  SysFreeString(b);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR raw = SysAllocStringByteLen("xyz", 3);
  EXPECT_EQ(SysStringByteLen(raw), 3u);
  EXPECT_EQ(std::memcmp(raw, "xyz", 4), 0);
  SysFreeString(raw);
}

TEST(Variant, ChangeTypeTable) {
  struct Case {
    const char* what;
    VARIANT from;
    VARTYPE to;
    HRESULT hr;
    std::wstring text;  // the result converted to text, for comparison
  } cases[] = {
      {"long to text", I4(-42), VT_BSTR, S_OK, L"-42"},
      {"double to text", R8(1.5), VT_BSTR, S_OK, L"1.5"},
      {"text to long", Str(L" 17 "), VT_I4, S_OK, L"17"},
      {"text with a fraction rounds half to even", Str(L"2.5"), VT_I4, S_OK, L"2"},
      {"3.5 rounds up", R8(3.5), VT_I2, S_OK, L"4"},
      {"text to double", Str(L"-0.25"), VT_R8, S_OK, L"-0.25"},
      {"bad text", Str(L"12abc"), VT_I4, DISP_E_TYPEMISMATCH, L""},
      {"empty text", Str(L""), VT_R8, DISP_E_TYPEMISMATCH, L""},
      {"too big for short", I4(40000), VT_I2, DISP_E_OVERFLOW, L""},
      {"too big for long", R8(3e9), VT_I4, DISP_E_OVERFLOW, L""},
      {"negative byte", I4(-1), VT_UI1, DISP_E_OVERFLOW, L""},
      {"true is -1", Bool(true), VT_I4, S_OK, L"-1"},
      {"bool to text", Bool(false), VT_BSTR, S_OK, L"0"},
      {"number to bool", R8(0.1), VT_BOOL, S_OK, L"-1"},
      {"text True to bool", Str(L"true"), VT_BOOL, S_OK, L"-1"},
      {"empty to long", Make(VT_EMPTY), VT_I4, S_OK, L"0"},
      {"empty to text", Make(VT_EMPTY), VT_BSTR, S_OK, L""},
      {"null converts to nothing", Make(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, L""},
  };
  for (Case& c : cases) {
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.hr) << c.what;
    if (c.hr == S_OK) {
      EXPECT_EQ(out.vt, c.to) << c.what;
      VARIANT t;
      VariantInit(&t);
      ASSERT_EQ(VariantChangeType(&t, &out, 0, VT_BSTR), S_OK) << c.what;
      EXPECT_EQ(Text(t), c.text) << c.what;
      VariantClear(&t);
    } else {
      EXPECT_EQ(out.vt, VT_EMPTY) << c.what;  // untouched on failure
    }
    VariantClear(&out);
    VariantClear(&c.from);
  }
  // In place, and through a reference.
  VARIANT v = Str(L"12");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
  EXPECT_EQ(v.vt, VT_I2);
  EXPECT_EQ(v.iVal, 12);
  VARIANT inner = R8(2.0), ref = Make(VT_VARIANT | VT_BYREF), out;
  ref.pvarVal = &inner;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(out), L"2");
  VariantClear(&out);
  VARIANT alpha = Bool(true);
  ASSERT_EQ(VariantChangeType(&out, &alpha, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(Text(out), L"True");
  VariantClear(&out);
  // An omitted argument is an error value that stays one.
  VARIANT missing = Make(VT_ERROR);
  missing.scode = DISP_E_PARAMNOTFOUND;
  EXPECT_EQ(VariantChangeType(&out, &missing, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  ASSERT_EQ(VariantChangeType(&out, &missing, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, DISP_E_PARAMNOTFOUND);
}

TEST(Variant, ByteArraysCopyDeepAndClearOnce) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 4);
  ASSERT_NE(psa, nullptr);
  void* p = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, &p), S_OK);
  std::memcpy(p, "\x01\x02\x00\xff", 4);
  EXPECT_EQ(SafeArrayDestroy(psa), (HRESULT)0x8002000DL);  // locked
  SafeArrayUnaccessData(psa);
  VARIANT a = Make(VT_ARRAY | VT_UI1), b;
  a.parray = psa;
  VariantInit(&b);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  ASSERT_NE(b.parray, a.parray);
  EXPECT_EQ(std::memcmp(b.parray->pvData, "\x01\x02\x00\xff", 4), 0);
  LONG lo = -1, hi = -1;
  SafeArrayGetLBound(b.parray, 1, &lo);
  SafeArrayGetUBound(b.parray, 1, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 3);
  VARTYPE vt = 0;
  SafeArrayGetVartype(b.parray, &vt);
  EXPECT_EQ(vt, VT_UI1);
  LONG idx = 4;
  BYTE byte = 0;
  EXPECT_EQ(SafeArrayGetElement(b.parray, &idx, &byte), DISP_E_BADINDEX);
  idx = 3;
  EXPECT_EQ(SafeArrayGetElement(b.parray, &idx, &byte), S_OK);
  EXPECT_EQ(byte, 0xff);
  EXPECT_EQ(VariantChangeType(&b, &a, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(VariantClear(&b), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  // Arrays of texts own their texts.
  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 1, 2);
  idx = 2;
  BSTR s = SysAllocString(L"two");
  ASSERT_EQ(SafeArrayPutElement(texts, &idx, s), S_OK);
  SysFreeString(s);  // the array made its own copy
  BSTR back = nullptr;
  ASSERT_EQ(SafeArrayGetElement(texts, &idx, &back), S_OK);
  EXPECT_EQ(std::wstring(back), L"two");
  SysFreeString(back);
  SafeArrayDestroy(texts);
  EXPECT_EQ(SafeArrayCreateVector(36 /* VT_RECORD */, 0, 1), nullptr);
}

// --- classes and running objects ------------------------------------------------------------

int g_live = 0;
struct Obj : ZkDispatchObject {
  Obj() { g_live++; }
  ~Obj() override { g_live--; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};
HRESULT CreateObj(REFIID riid, void** ppv) {
  Obj* o = new Obj;
  HRESULT hr = o->QueryInterface(riid, ppv);
  o->Release();
  return hr;
}
const CLSID kClsid = {0x1234abcd, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(Com, InitialisationIsPerThreadAndCounted) {
  std::thread([] {
    EXPECT_FALSE(ZkComInitialized());
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_FALSE(ZkOleInitialized());
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    EXPECT_TRUE(ZkOleInitialized());
    std::thread([] { EXPECT_FALSE(ZkComInitialized()); }).join();
    OleUninitialize();
    CoUninitialize();
    EXPECT_TRUE(ZkComInitialized());
    CoUninitialize();
    EXPECT_FALSE(ZkComInitialized());
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_ALL, IID_IUnknown, &p), CO_E_NOTINITIALIZED);
  }).join();
}

TEST(Com, ClassesByProgIdAndRegistryAndActiveObjects) {
  TempDir dir;
  setenv("ZK_REGISTRY_DIR", dir.path.c_str(), 1);
  CoInitialize(nullptr);
  CLSID got;
  EXPECT_EQ(CLSIDFromProgID(L"Zk.Test", &got), CO_E_CLASSSTRING);
  {
    ZkClassRegistration reg(L"Zk.Test", kClsid, CreateObj);
    EXPECT_FALSE(ZkRegisterClass(L"ZK.TEST", GUID_NULL, CreateObj));  // taken, whatever the case
    ASSERT_EQ(CLSIDFromProgID(L"zk.test", &got), S_OK);
    EXPECT_TRUE(got == kClsid);
    LPOLESTR name = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kClsid, &name), S_OK);
    EXPECT_EQ(std::wstring(name), L"Zk.Test");
    CoTaskMemFree(name);
    IDispatch* d = nullptr;
    ASSERT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    EXPECT_EQ(g_live, 1);
    IClassFactory* f = nullptr;
    ASSERT_EQ(CoGetClassObject(kClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    IUnknown* u = nullptr;
    EXPECT_EQ(f->CreateInstance(d, IID_IUnknown, reinterpret_cast<void**>(&u)), CLASS_E_NOAGGREGATION);
    f->Release();

    // What is registered as active is what GetActiveObject finds, until revoked.
    IUnknown* found = nullptr;
    EXPECT_EQ(GetActiveObject(kClsid, nullptr, &found), MK_E_UNAVAILABLE);
    DWORD cookie = 0;
    ASSERT_EQ(RegisterActiveObject(d, kClsid, ACTIVEOBJECT_STRONG, &cookie), S_OK);
    ASSERT_EQ(GetActiveObject(kClsid, nullptr, &found), S_OK);
    EXPECT_EQ(found, static_cast<IUnknown*>(d));
    found->Release();
    d->Release();
    EXPECT_EQ(g_live, 1);  // the table holds it
    EXPECT_EQ(RevokeActiveObject(cookie, nullptr), S_OK);
    EXPECT_EQ(g_live, 0);
    EXPECT_EQ(RevokeActiveObject(cookie, nullptr), E_INVALIDARG);
  }
  // The registration went with its object.
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);

  // A class of the registry store: HKCR\<progid>\CLSID.
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, L"Zk.Stored\\CLSID", &k), ERROR_SUCCESS);
  const wchar_t* id = L"{1234ABCD-1111-2222-0102-030405060708}";
  RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(id), (DWORD)((wcslen(id) + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  ASSERT_EQ(CLSIDFromProgID(L"Zk.Stored", &got), S_OK);
  EXPECT_TRUE(got == kClsid);
  ASSERT_EQ(CLSIDFromString(id, &got), S_OK);
  EXPECT_TRUE(got == kClsid);
  EXPECT_EQ(CLSIDFromString(L"{1234ABCD-1111-2222-0102-0304050607}", &got), CO_E_CLASSSTRING);
  CoUninitialize();
  unsetenv("ZK_REGISTRY_DIR");
}

}  // namespace
