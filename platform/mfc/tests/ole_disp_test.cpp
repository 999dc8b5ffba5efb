// Automation through the dispatch driver against an in-process test server.
#include <afxdisp.h>
#include <comdef.h>
#include <gtest/gtest.h>
#include <zkwin.h>

#include <cstring>
#include <string>

namespace {

// Drives COleDispatchDriver, COleVariant and _com_error against a small IDispatch server that
// lives in the test process. The fixture registers the server under a program id and a class id;
// CreateDispatch reaches CreateServer, and each driver call then arrives in Server::Invoke as a
// DISPID with its arguments in DISPPARAMS. The server's constructor and destructor keep g_servers,
// which the fixture expects back at zero after the test body, so an unbalanced reference fails the
// test. The variant and error tests need no server, and the library test brings its own from a
// loaded module.
int g_servers = 0;  // live server objects

// Members: 1 Value (long, get/put), 2 Add(long, double) -> double, 3 Name
// (text, get/put), 4 Fail() raises, 5 IsOmitted(optional) -> bool, 6 Child
// (a new server), 7 Count(byte array) -> long.
struct Server : ZkDispatchObject {
  LONG value = 0;
  std::wstring name = L"server";
  Server() { g_servers++; }
  ~Server() override { g_servers--; }
  ULONG Refs() const { return m_refs; }
  // A put carries the new value as a single argument named DISPID_PROPERTYPUT. Checking the name
  // as well as the flag keeps a call with one positional argument from being taken for an
  // assignment.
  static bool IsPut(WORD flags, DISPPARAMS* p) {
    return (flags & DISPATCH_PROPERTYPUT) && p->cArgs == 1 && p->cNamedArgs == 1 &&
           p->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO* ei, UINT*) override {
    VARIANT tmp;
    VariantInit(&tmp);
    // The result pointer may be null when the caller wants no value. Clearing it up front leaves
    // VT_EMPTY behind on the paths that return an error.
    if (r) VariantInit(r);
    switch (id) {
      case 1:
        if (IsPut(flags, p)) {
          // Converts a copy rather than insisting on VT_I4, so a put of the text "12" stores 12.
          // The VT_I4 copy owns no memory and needs no VariantClear.
          if (FAILED(VariantChangeType(&tmp, &p->rgvarg[0], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
          value = tmp.lVal;
          return S_OK;
        }
        // A read needs both the property-get flag and somewhere to put the value; a plain method
        // call on this member counts as not found.
        if (!(flags & DISPATCH_PROPERTYGET) || !r) return DISP_E_MEMBERNOTFOUND;
        r->vt = VT_I4;
        r->lVal = value;
        return S_OK;
      case 2: {
        // The count is checked before rgvarg is indexed, since a call without arguments has no
        // array to read.
        if (p->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        VARIANT a, b;
        VariantInit(&a);
        VariantInit(&b);
        // The first argument is the last in the array.
        if (FAILED(VariantChangeType(&a, &p->rgvarg[1], 0, VT_I4)) ||
            FAILED(VariantChangeType(&b, &p->rgvarg[0], 0, VT_R8)))
          return DISP_E_TYPEMISMATCH;
        // The sum is a double whatever types came in: the text "40" and the short 2 give 42.0.
        r->vt = VT_R8;
        r->dblVal = a.lVal + b.dblVal;
        return S_OK;
      }
      case 3:
        if (IsPut(flags, p)) {
          if (p->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
          // Takes the length from the BSTR's own prefix instead of looking for a terminator, so
          // embedded nulls are stored too.
          name.assign(p->rgvarg[0].bstrVal, SysStringLen(p->rgvarg[0].bstrVal));
          return S_OK;
        }
        r->vt = VT_BSTR;
        r->bstrVal = SysAllocString(name.c_str());
        return S_OK;
      case 4:
        // The caller reads the whole structure, including the deferred fill-in pointer, so fields
        // not set below must be zero. The two strings become the caller's to free.
        std::memset(ei, 0, sizeof *ei);
        ei->scode = (SCODE)0x80040201;
        ei->bstrDescription = SysAllocString(L"Nothing to do.");
        ei->bstrSource = SysAllocString(L"Zk.Server");
        return DISP_E_EXCEPTION;
      case 5:
        r->vt = VT_BOOL;
        // An omitted optional argument still occupies its place: cArgs stays 1 and the variant
        // holds the error code DISP_E_PARAMNOTFOUND.
        r->boolVal = (p->cArgs == 1 && p->rgvarg[0].vt == VT_ERROR && p->rgvarg[0].scode == DISP_E_PARAMNOTFOUND)
                         ? VARIANT_TRUE
                         : VARIANT_FALSE;
        return S_OK;
      case 6:
        r->vt = VT_DISPATCH;
        // A new object starts with one reference, and that one goes to the caller, so there is no
        // AddRef here.
        r->pdispVal = new Server;
        return S_OK;
      case 7: {
        // The type must match exactly, with no conversion; only then is parray a valid byte array
        // whose first bound gives the element count.
        if (p->cArgs != 1 || p->rgvarg[0].vt != (VT_ARRAY | VT_UI1)) return DISP_E_TYPEMISMATCH;
        r->vt = VT_I4;
        r->lVal = (LONG)p->rgvarg[0].parray->rgsabound[0].cElements;
        return S_OK;
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

HRESULT CreateServer(REFIID riid, void** ppv) {
  Server* s = new Server;
  HRESULT hr = s->QueryInterface(riid, ppv);
  // Drops the reference from creation. After a successful QueryInterface the caller's reference
  // keeps the object alive; after a failed one the object is destroyed here.
  s->Release();
  return hr;
}
const CLSID kServerId = {0x5a4b1000, 0x0001, 0x0002, {9, 8, 7, 6, 5, 4, 3, 2}};

class DispTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    g_servers = 0;
  }
  void TearDown() override {
    EXPECT_EQ(g_servers, 0);  // every reference was given back
    CoUninitialize();
  }
  // As a fixture member the registration exists before SetUp runs and lasts until after TearDown,
  // so the class can be created throughout the test body.
  ZkClassRegistration reg{L"Zk.TestServer", kServerId, CreateServer};
};

TEST_F(DispTest, PropertiesMethodsAndResults) {
  COleDispatchDriver app;
  COleException err;
  ASSERT_TRUE(app.CreateDispatch(L"Zk.TestServer", &err));
  ASSERT_NE(app.m_lpDispatch, nullptr);
  app.SetProperty(1, VT_I4, 7);
  LONG value = 0;
  app.GetProperty(1, VT_I4, &value);
  EXPECT_EQ(value, 7);
  CString text;
  app.GetProperty(1, VT_BSTR, &text);  // the result converts to the type asked for
  EXPECT_EQ(text, L"7");
  // The value is passed as text, so the conversion to 12 is done by the server and not by the
  // driver.
  app.InvokeHelper(1, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, (const BYTE*)VTS_BSTR, L"12");
  app.GetProperty(1, VT_I4, &value);
  EXPECT_EQ(value, 12);

  double sum = 0;
  // Arguments are written in natural order, but the server finds 2 in rgvarg[1] and 0.5 in
  // rgvarg[0].
  app.InvokeHelper(2, DISPATCH_METHOD, VT_R8, &sum, (const BYTE*)(VTS_I4 VTS_R8), 2, 0.5);
  EXPECT_DOUBLE_EQ(sum, 2.5);
  COleVariant any;
  // Asking for VT_VARIANT keeps the result's own type, hence the VT_R8 check. The temporary
  // COleVariant lives until the end of the full expression, so the pointer to it holds for the
  // whole call.
  app.InvokeHelper(2, DISPATCH_METHOD, VT_VARIANT, (void*)&any, (const BYTE*)(VTS_VARIANT VTS_I2),
                   (const VARIANT*)COleVariant(L"40"), 2);
  EXPECT_EQ(any.vt, VT_R8);
  EXPECT_DOUBLE_EQ(any.dblVal, 42.0);

  app.SetProperty(3, VT_BSTR, L"\u56fe\u7eb8");
  app.GetProperty(3, VT_BSTR, &text);
  EXPECT_EQ(text, L"\u56fe\u7eb8");

  // An omitted argument, and one given.
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR);
  BOOL omitted = FALSE;
  app.InvokeHelper(5, DISPATCH_METHOD, VT_BOOL, &omitted, (const BYTE*)VTS_VARIANT, (const VARIANT*)missing);
  EXPECT_TRUE(omitted);
  app.InvokeHelper(5, DISPATCH_METHOD, VT_BOOL, &omitted, (const BYTE*)VTS_VARIANT, (const VARIANT*)COleVariant(1L));
  EXPECT_FALSE(omitted);

  CByteArray bytes;
  bytes.SetSize(5);
  LONG count = 0;
  app.InvokeHelper(7, DISPATCH_METHOD, VT_I4, &count, (const BYTE*)VTS_VARIANT, (const VARIANT*)COleVariant(bytes));
  EXPECT_EQ(count, 5);

  // An object answered is the caller's reference.
  LPDISPATCH child = nullptr;
  app.GetProperty(6, VT_DISPATCH, &child);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(g_servers, 2);
  // The driver takes over the child's reference without adding one, so a single release destroys
  // the child and the count falls from 2 to 1.
  COleDispatchDriver childDriver(child);
  childDriver.ReleaseDispatch();
  EXPECT_EQ(g_servers, 1);
}

TEST_F(DispTest, FailuresBecomeExceptions) {
  COleDispatchDriver app;
  ASSERT_TRUE(app.CreateDispatch(kServerId));
  try {
    app.InvokeHelper(4, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (COleDispatchException* e) {
    EXPECT_EQ(e->m_scError, (SCODE)0x80040201);
    EXPECT_EQ(e->m_strDescription, L"Nothing to do.");
    EXPECT_EQ(e->m_strSource, L"Zk.Server");
    ZkScriptedAnswers answers;
    e->ReportError();  // shown through the one answerer
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, L"Nothing to do.");
    // MFC exceptions are thrown by pointer, and whoever catches one has to delete it.
    e->Delete();
  }
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    SCODE sc;
  } cases[] = {
      {"unknown member", 99, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND},
      {"too few arguments", 2, DISPATCH_METHOD, DISP_E_BADPARAMCOUNT},
  };
  // These codes are returned by Invoke itself, without an EXCEPINFO, so they arrive as a
  // COleException with the code in m_sc.
  for (const Case& c : cases) {
    try {
      app.InvokeHelper(c.id, c.flags, VT_EMPTY, nullptr, nullptr);
      ADD_FAILURE() << c.what;
    } catch (COleException* e) {
      EXPECT_EQ(e->m_sc, c.sc) << c.what;
      e->Delete();
    }
  }
  // A result that does not convert.
  app.SetProperty(3, VT_BSTR, L"not a number");
  LONG n = 0;
  try {
    // The server answers with its text and S_OK; the call fails afterwards, when that text is
    // converted to the long asked for.
    app.GetProperty(3, VT_I4, &n);
    ADD_FAILURE() << "converted";
  } catch (COleException* e) {
    EXPECT_EQ(e->m_sc, DISP_E_TYPEMISMATCH);
    e->Delete();
  }
  // Nothing attached, nothing to call; an unknown program id is no object.
  COleDispatchDriver none;
  EXPECT_THROW(none.GetProperty(1, VT_I4, &n), COleException*);
  COleException err;
  // With an exception object supplied, a failed creation returns FALSE and leaves the code in it.
  EXPECT_FALSE(none.CreateDispatch(L"Zk.Nobody", &err));
  EXPECT_EQ(err.m_sc, CO_E_CLASSSTRING);
}

TEST_F(DispTest, CopiesShareTheObjectAndReleaseItOnce) {
  COleDispatchDriver* a = new COleDispatchDriver;
  ASSERT_TRUE(a->CreateDispatch(L"Zk.TestServer"));
  // The cast works because the server is in-process and the driver holds the object itself, not a
  // proxy. This pointer adds no reference, so it may be used only while another holder exists.
  Server* s = static_cast<Server*>(a->m_lpDispatch);
  {
    COleDispatchDriver b(*a);
    COleDispatchDriver c;
    c = b;
    EXPECT_EQ(b.m_lpDispatch, a->m_lpDispatch);
    // One reference each for a, b and c; leaving the block gives back two of them.
    EXPECT_EQ(s->Refs(), 3u);
    c.SetProperty(1, VT_I4, 5);
    LONG v = 0;
    a->GetProperty(1, VT_I4, &v);
    EXPECT_EQ(v, 5);  // one object behind all three
  }
  EXPECT_EQ(s->Refs(), 1u);
  // The reference now belongs to raw, which has to release it at the end of the test.
  LPDISPATCH raw = a->DetachDispatch();
  EXPECT_EQ(a->m_lpDispatch, nullptr);
  delete a;  // detached: nothing released
  EXPECT_EQ(g_servers, 1);
  COleDispatchDriver borrowed;
  borrowed.AttachDispatch(raw, FALSE);
  borrowed.ReleaseDispatch();  // not its reference to give back
  EXPECT_EQ(g_servers, 1);
  raw->Release();
}

TEST(OleVariant, ConstructionAssignmentAndBytes) {
  COleVariant s(L"abc");
  EXPECT_EQ(s.vt, VT_BSTR);
  COleVariant copy(s);
  // Each variant owns its string and frees it, so the copy needs a buffer of its own while still
  // comparing equal.
  EXPECT_NE(copy.bstrVal, s.bstrVal);
  EXPECT_TRUE(copy == s);
  // Any nonzero value has to become VARIANT_TRUE, which is -1 and not the 1 passed in.
  COleVariant b((short)1, VT_BOOL);
  EXPECT_EQ(b.boolVal, VARIANT_TRUE);
  b = 0;  // a Boolean stays one
  EXPECT_EQ(b.vt, VT_BOOL);
  EXPECT_EQ(b.boolVal, VARIANT_FALSE);
  COleVariant n(L"3.25");
  n.ChangeType(VT_R8);
  EXPECT_DOUBLE_EQ(n.dblVal, 3.25);
  COleVariant bad(L"x");
  EXPECT_THROW(bad.ChangeType(VT_I4), COleException*);
  EXPECT_EQ(bad.vt, VT_BSTR);  // unchanged

  CByteArray in;
  const BYTE raw[] = {0, 1, 0xfe, 0xff};
  for (BYTE x : raw) in.Add(x);
  COleVariant arr(in);
  EXPECT_EQ(arr.vt, VT_ARRAY | VT_UI1);
  CByteArray out;
  arr.GetByteArrayFromVariantArray(out);
  ASSERT_EQ(out.GetSize(), 4);
  EXPECT_EQ(std::memcmp(out.GetData(), raw, 4), 0);
  CByteArray none;
  EXPECT_THROW(s.GetByteArrayFromVariantArray(none), COleException*);
  // Ownership of the array moves to v and then, through Attach, to back. Each source is left
  // VT_EMPTY, so the array is freed once.
  VARIANT v = arr.Detach();
  EXPECT_EQ(arr.vt, VT_EMPTY);
  COleVariant back;
  back.Attach(v);
  EXPECT_EQ(back.vt, VT_ARRAY | VT_UI1);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(ComError, TextsAndReport) {
  _com_error plain(E_NOINTERFACE);
  EXPECT_STREQ(plain.ErrorMessage(), L"No such interface supported.");
  EXPECT_EQ(plain.Error(), E_NOINTERFACE);
  EXPECT_EQ(plain.WCode(), 0);
  _com_error own((HRESULT)0x80040205, L"Cannot add the tool bar.");
  // WCode is the distance from 0x80040200, here 5; codes outside that range, such as
  // E_NOINTERFACE, give 0.
  EXPECT_EQ(own.WCode(), 5);
  EXPECT_STREQ((const wchar_t*)own.Description(), L"Cannot add the tool bar.");
  _com_error copy = own;
  ZkScriptedAnswers answers;
  // An error with a description reports that text, and one without falls back to the system
  // message for its code.
  copy.ReportError();
  plain.ReportError();
  ASSERT_EQ(answers.shown().size(), 2u);
  EXPECT_EQ(answers.shown()[0].text, L"Cannot add the tool bar.");
  EXPECT_EQ(answers.shown()[1].text, L"No such interface supported.");
  try {
    _com_issue_error(E_FAIL);
  } catch (_com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
  }
}

#ifdef ZK_COM_PLUGIN
// A library's classes and running objects go when it unloads.
TEST(ComPlugin, FactoryAndRunningObjectGoWithTheLibrary) {
  CoInitialize(nullptr);
  // The same id under which the library registers its running object while it loads.
  const CLSID running = {0x5a4b0002, 0x0001, 0x0002, {0, 1, 2, 3, 4, 5, 6, 7}};
  CLSID id;
  EXPECT_EQ(CLSIDFromProgID(L"Zk.PluginServer", &id), CO_E_CLASSSTRING);
  HMODULE m = LoadLibraryW(CString(ZK_COM_PLUGIN));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(CLSIDFromProgID(L"Zk.PluginServer", &id), S_OK);
  {
    // The driver is confined to this block because its object's code lies in the library and must
    // be released before FreeLibrary.
    COleDispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch(L"Zk.PluginServer"));
    LONG v = 0;
    d.GetProperty(1, VT_I4, &v);
    EXPECT_EQ(v, 42);
  }
  IUnknown* u = nullptr;
  ASSERT_EQ(GetActiveObject(running, nullptr, &u), S_OK);
  u->Release();
  ASSERT_TRUE(FreeLibrary(m));
  EXPECT_EQ(CLSIDFromProgID(L"Zk.PluginServer", &id), CO_E_CLASSSTRING);
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(GetActiveObject(running, nullptr, &u), MK_E_UNAVAILABLE);
  CoUninitialize();
}
#endif

}  // namespace
