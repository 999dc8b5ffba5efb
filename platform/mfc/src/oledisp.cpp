// Automation of the window layer: OLE exceptions, COleVariant and the dispatch driver.
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <vector>

#include "afxdisp.h"
#include "afxwin.h"
#include <zkwire.h>

// These supply the runtime class data that the IsKindOf tests in both Process functions depend on.
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

// --- exceptions ------------------------------------------------------------------------------

CString ZkComErrorText(HRESULT hr) {
  struct Known {
    HRESULT hr;
    const wchar_t* text;
  };
  static const Known known[] = {
      {E_NOTIMPL, L"Not implemented."},
      {E_NOINTERFACE, L"No such interface supported."},
      {E_POINTER, L"Invalid pointer."},
      {E_FAIL, L"Unspecified error."},
      {E_UNEXPECTED, L"Catastrophic failure."},
      {E_OUTOFMEMORY, L"Not enough memory resources are available to complete this operation."},
      {E_INVALIDARG, L"The parameter is incorrect."},
      {CO_E_NOTINITIALIZED, L"CoInitialize has not been called."},
      {CO_E_CLASSSTRING, L"Invalid class string."},
      {CO_E_SERVER_EXEC_FAILURE, L"Server execution failed."},
      {REGDB_E_CLASSNOTREG, L"Class not registered."},
      {MK_E_UNAVAILABLE, L"Operation unavailable."},
      {RPC_E_DISCONNECTED, L"The object invoked has disconnected from its clients."},
      {RPC_E_SERVER_DIED, L"The remote procedure call failed and did not execute."},
      {RPC_E_ACCESS_DENIED, L"Access is denied."},
      {DISP_E_MEMBERNOTFOUND, L"Member not found."},
      {DISP_E_PARAMNOTFOUND, L"Parameter not found."},
      {DISP_E_TYPEMISMATCH, L"Type mismatch."},
      {DISP_E_UNKNOWNNAME, L"Unknown name."},
      {DISP_E_BADVARTYPE, L"Bad variable type."},
      {DISP_E_EXCEPTION, L"Exception occurred."},
      {DISP_E_OVERFLOW, L"Out of present range."},
      {DISP_E_BADINDEX, L"Invalid index."},
      {DISP_E_BADPARAMCOUNT, L"Invalid number of parameters."},
      {DISP_E_PARAMNOTOPTIONAL, L"Parameter not optional."},
  };
  // A linear search is enough for this short table. A code that is not in it is shown in eight hex
  // digits, for example "Error 0x8004A123.".
  for (const Known& k : known)
    if (k.hr == hr) return k.text;
  CString s;
  s.Format(L"Error 0x%08X.", static_cast<unsigned>(hr));
  return s;
}

// Turns an exception into a status code for a COM caller. The result is a failure code even for a
// null pointer or an unrecognised class, which both give E_UNEXPECTED.
SCODE PASCAL COleException::Process(const CException* e) {
  if (!e) return E_UNEXPECTED;
  if (e->IsKindOf(RUNTIME_CLASS(COleException))) return static_cast<const COleException*>(e)->m_sc;
  if (e->IsKindOf(RUNTIME_CLASS(COleDispatchException))) {
    SCODE sc = static_cast<const COleDispatchException*>(e)->m_scError;
    // A dispatch exception raised with just a wCode has m_scError 0, which would read as success,
    // so DISP_E_EXCEPTION takes its place.
    return sc ? sc : DISP_E_EXCEPTION;
  }
  if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
  if (e->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
  return E_UNEXPECTED;
}

CString COleException::ZkMessage() const { return ZkComErrorText(m_sc); }

// m_scError starts at 0; InvokeHelperV sets it afterwards when the error came from a server.
COleDispatchException::COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode), m_scError(0), m_strDescription(lpszDescription ? lpszDescription : L""), m_dwHelpContext(nHelpID) {}

void PASCAL COleDispatchException::Process(EXCEPINFO* pInfo, const CException* e) {
  if (!pInfo) return;
  // Zeroing first leaves the fields that are not set below null, so the receiver can free the
  // strings without further checks.
  std::memset(pInfo, 0, sizeof *pInfo);
  if (e && e->IsKindOf(RUNTIME_CLASS(COleDispatchException))) {
    auto* d = static_cast<const COleDispatchException*>(e);
    pInfo->wCode = d->m_wCode;
    // EXCEPINFO identifies an error by wCode or by scode, not both, so scode is 0 when there is a
    // wCode. The strings are new BSTRs that the receiver must free.
    pInfo->scode = d->m_wCode ? 0 : (d->m_scError ? d->m_scError : DISP_E_EXCEPTION);
    pInfo->bstrDescription = d->m_strDescription.AllocSysString();
    if (!d->m_strSource.IsEmpty()) pInfo->bstrSource = d->m_strSource.AllocSysString();
    pInfo->dwHelpContext = d->m_dwHelpContext;
    return;
  }
  pInfo->scode = COleException::Process(e);
  wchar_t text[512];
  // GetErrorMessage is not const, hence the cast. If it has no text, or there is no exception at
  // all, the text for the status code is used.
  if (e && const_cast<CException*>(e)->GetErrorMessage(text, 512)) pInfo->bstrDescription = SysAllocString(text);
  else pInfo->bstrDescription = SysAllocString(ZkComErrorText(pInfo->scode).GetString());
}

CString COleDispatchException::ZkMessage() const {
  return m_strDescription.IsEmpty() ? ZkComErrorText(m_scError ? m_scError : DISP_E_EXCEPTION) : m_strDescription;
}

// Thrown by pointer, as MFC exceptions are; whoever catches it for good must call Delete on it.
void AFXAPI AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription, UINT nHelpID) {
  throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}

// --- COleVariant -----------------------------------------------------------------------------

namespace {
// Turns a failed HRESULT into a COleException, so the COleVariant methods can report errors
// without return codes.
void Check(HRESULT hr) {
  if (FAILED(hr)) AfxThrowOleException(hr);
}
// Takes an explicit length, so a CString with embedded nulls is copied whole.
BSTR Bstr(const wchar_t* s, size_t n) {
  BSTR b = SysAllocStringLen(s, static_cast<UINT>(n));
  if (!b) AfxThrowMemoryException();
  return b;
}
}  // namespace

COleVariant::COleVariant() { VariantInit(this); }
COleVariant::COleVariant(const VARIANT& varSrc) {
  // VariantCopy clears its target first, so the target must be a proper empty variant before the
  // copy.
  VariantInit(this);
  Check(VariantCopy(this, &varSrc));
}
COleVariant::COleVariant(LPCVARIANT pSrc) {
  VariantInit(this);
  // A null pointer gives an empty variant instead of an error.
  if (pSrc) Check(VariantCopy(this, pSrc));
}
COleVariant::COleVariant(const COleVariant& varSrc) {
  VariantInit(this);
  Check(VariantCopy(this, &varSrc));
}
COleVariant::COleVariant(LPCTSTR lpszSrc) {
  VariantInit(this);
  *this = lpszSrc;
}
COleVariant::COleVariant(LPCTSTR lpszSrc, VARTYPE) {
  VariantInit(this);
  *this = lpszSrc;
}
COleVariant::COleVariant(const CString& strSrc) {
  VariantInit(this);
  *this = strSrc;
}
COleVariant::COleVariant(BYTE nSrc) {
  VariantInit(this);
  vt = VT_UI1;
  bVal = nSrc;
}
COleVariant::COleVariant(short nSrc, VARTYPE vtSrc) {
  VariantInit(this);
  if (vtSrc == VT_BOOL) {
    vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a nonzero number is normalised instead of being stored as it
    // is.
    boolVal = nSrc ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    vt = VT_I2;
    iVal = nSrc;
  }
}
// VT_I4 holds 32 bits, so a long goes through the int constructor and follows the same type
// choice.
COleVariant::COleVariant(long lSrc, VARTYPE vtSrc) : COleVariant(static_cast<int>(lSrc), vtSrc) {}
COleVariant::COleVariant(int nSrc, VARTYPE vtSrc) {
  VariantInit(this);
  if (vtSrc == VT_BOOL) {
    vt = VT_BOOL;
    boolVal = nSrc ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (vtSrc == VT_ERROR) {
    vt = VT_ERROR;
    scode = nSrc;
  } else {
    vt = VT_I4;
    lVal = nSrc;
  }
}
COleVariant::COleVariant(float fltSrc) {
  VariantInit(this);
  vt = VT_R4;
  fltVal = fltSrc;
}
COleVariant::COleVariant(double dblSrc) {
  VariantInit(this);
  vt = VT_R8;
  dblVal = dblSrc;
}
COleVariant::COleVariant(const CByteArray& arrSrc) {
  VariantInit(this);
  *this = arrSrc;
}
// Calls VariantClear directly rather than Clear, because Clear may throw and a destructor must
// not.
COleVariant::~COleVariant() { VariantClear(this); }

void COleVariant::Clear() { Check(VariantClear(this)); }

void COleVariant::ChangeType(VARTYPE vartype, LPVARIANT pSrc) {
  if (!pSrc) pSrc = this;
  // Converting in place to the type already held is skipped; a different source is still converted
  // and copied.
  if (pSrc == this && vt == vartype) return;
  Check(VariantChangeType(this, pSrc, 0, vartype));
}

// Moves the contents without copying what they point to. Emptying varSrc afterwards leaves one
// owner, so a string or array is not freed twice.
void COleVariant::Attach(VARIANT& varSrc) {
  Clear();
  std::memcpy(static_cast<VARIANT*>(this), &varSrc, sizeof(VARIANT));
  VariantInit(&varSrc);
}

// The caller takes over the contents and must release them with VariantClear; this object is left
// empty for its destructor.
VARIANT COleVariant::Detach() {
  VARIANT v = *static_cast<VARIANT*>(this);
  VariantInit(this);
  return v;
}

void COleVariant::GetByteArrayFromVariantArray(CByteArray& bytes) {
  SAFEARRAY* psa = nullptr;
  if (vt == (VT_ARRAY | VT_UI1)) psa = parray;
  else if (vt == (VT_ARRAY | VT_UI1 | VT_BYREF) && byref) psa = *static_cast<SAFEARRAY**>(byref);
  VARTYPE et = VT_EMPTY;
  // Accepts a byte array held directly or by reference. A missing array or another element type
  // ends in a type mismatch.
  if (!psa || FAILED(SafeArrayGetVartype(psa, &et)) || et != VT_UI1) AfxThrowOleException(DISP_E_TYPEMISMATCH);
  const ULONG n = psa->rgsabound[0].cElements;
  // Sized before the array is locked: SetSize may throw, and the lock would then never be undone.
  // From the access to the unaccess nothing throws.
  bytes.SetSize(static_cast<INT_PTR>(n));
  void* p = nullptr;
  Check(SafeArrayAccessData(psa, &p));
  if (n) std::memcpy(bytes.GetData(), p, n);
  SafeArrayUnaccessData(psa);
}

const COleVariant& COleVariant::operator=(const VARIANT& varSrc) {
  Check(VariantCopy(this, &varSrc));
  return *this;
}
const COleVariant& COleVariant::operator=(LPCVARIANT pSrc) {
  if (pSrc) Check(VariantCopy(this, pSrc));
  else Clear();
  return *this;
}
const COleVariant& COleVariant::operator=(const COleVariant& varSrc) {
  Check(VariantCopy(this, &varSrc));
  return *this;
}
const COleVariant& COleVariant::operator=(LPCTSTR lpszSrc) {
  // The new string is made before Clear. That keeps the old value if memory runs out, and lets
  // lpszSrc point into this variant's own string. Null becomes an empty string.
  BSTR b = Bstr(lpszSrc ? lpszSrc : L"", lpszSrc ? std::wcslen(lpszSrc) : 0);
  Clear();
  vt = VT_BSTR;
  bstrVal = b;
  return *this;
}
const COleVariant& COleVariant::operator=(const CString& strSrc) {
  // The length comes from the CString, so embedded nulls survive, and the copy again precedes
  // Clear.
  BSTR b = Bstr(strSrc.GetString(), static_cast<size_t>(strSrc.GetLength()));
  Clear();
  vt = VT_BSTR;
  bstrVal = b;
  return *this;
}
const COleVariant& COleVariant::operator=(BYTE nSrc) {
  Clear();
  vt = VT_UI1;
  bVal = nSrc;
  return *this;
}
// A number assigned keeps a variant's integer, real or Boolean type, as MFC does.
const COleVariant& COleVariant::operator=(short nSrc) {
  // A VT_BOOL variant stays Boolean, so assigning 5 stores VARIANT_TRUE. Other contents are
  // released and the variant becomes VT_I2.
  if (vt == VT_BOOL) boolVal = nSrc ? VARIANT_TRUE : VARIANT_FALSE;
  else {
    Clear();
    vt = VT_I2;
    iVal = nSrc;
  }
  return *this;
}
const COleVariant& COleVariant::operator=(long lSrc) { return *this = static_cast<int>(lSrc); }
const COleVariant& COleVariant::operator=(int nSrc) {
  // Besides VT_BOOL, VT_ERROR also keeps its type here and takes the number as its code; anything
  // else becomes VT_I4.
  if (vt == VT_BOOL) boolVal = nSrc ? VARIANT_TRUE : VARIANT_FALSE;
  else if (vt == VT_ERROR) scode = nSrc;
  else {
    Clear();
    vt = VT_I4;
    lVal = nSrc;
  }
  return *this;
}
const COleVariant& COleVariant::operator=(float fltSrc) {
  Clear();
  vt = VT_R4;
  fltVal = fltSrc;
  return *this;
}
const COleVariant& COleVariant::operator=(double dblSrc) {
  Clear();
  vt = VT_R8;
  dblVal = dblSrc;
  return *this;
}
const COleVariant& COleVariant::operator=(const CByteArray& arrSrc) {
  const INT_PTR n = arrSrc.GetSize();
  // The array is complete before Clear runs, so a failed allocation leaves the old value in place.
  // No other code can hold it yet, so pvData is written without a lock.
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(n));
  if (!psa) AfxThrowMemoryException();
  if (n) std::memcpy(psa->pvData, arrSrc.GetData(), static_cast<size_t>(n));
  Clear();
  vt = VT_ARRAY | VT_UI1;
  parray = psa;
  return *this;
}

BOOL COleVariant::operator==(const VARIANT& v) const {
  // There is no conversion between types: a VT_I2 of 1 differs from a VT_I4 of 1.
  if (v.vt != vt) return FALSE;
  switch (vt) {
    case VT_EMPTY: case VT_NULL: return TRUE;
    case VT_I2: return iVal == v.iVal;
    case VT_I4: case VT_ERROR: return lVal == v.lVal;
    case VT_R4: return fltVal == v.fltVal;
    case VT_R8: case VT_DATE: return dblVal == v.dblVal;
    case VT_BOOL: return boolVal == v.boolVal;
    case VT_UI1: return bVal == v.bVal;
    case VT_BSTR:
      // Compares byte lengths and then raw bytes, so embedded nulls count and case matters. A null
      // BSTR has length 0 and equals an empty one.
      return SysStringByteLen(bstrVal) == SysStringByteLen(v.bstrVal) &&
             std::memcmp(bstrVal ? bstrVal : L"", v.bstrVal ? v.bstrVal : L"", SysStringByteLen(bstrVal)) == 0;
    case VT_DISPATCH: case VT_UNKNOWN: return punkVal == v.punkVal;
    // Arrays land here and compare by pointer, so two arrays with equal contents are different.
    default: return byref == v.byref;
  }
}
BOOL COleVariant::operator==(LPCVARIANT pSrc) const { return pSrc ? *this == *pSrc : vt == VT_EMPTY; }

// --- COleDispatchDriver ------------------------------------------------------------------------

COleDispatchDriver::COleDispatchDriver() : m_lpDispatch(nullptr), m_bAutoRelease(TRUE) {}

// Takes the pointer without AddRef. With bAutoRelease set, the caller's reference passes to the
// driver.
COleDispatchDriver::COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease)
    : m_lpDispatch(lpDispatch), m_bAutoRelease(bAutoRelease) {}

// The copy adds its own reference and so must release it, even if the source was attached without
// auto-release.
COleDispatchDriver::COleDispatchDriver(const COleDispatchDriver& src)
    : m_lpDispatch(src.m_lpDispatch), m_bAutoRelease(TRUE) {
  if (m_lpDispatch) m_lpDispatch->AddRef();
}

COleDispatchDriver::~COleDispatchDriver() { ReleaseDispatch(); }

const COleDispatchDriver& COleDispatchDriver::operator=(const COleDispatchDriver& src) {
  if (this != &src && m_lpDispatch != src.m_lpDispatch) {
    // The new reference is taken before the old one is dropped, since releasing the old object
    // could otherwise destroy the new one with it.
    if (src.m_lpDispatch) src.m_lpDispatch->AddRef();
    ReleaseDispatch();
    m_lpDispatch = src.m_lpDispatch;
    m_bAutoRelease = TRUE;
  }
  return *this;
}

BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, COleException* pError) {
  // The current object goes first, so a failed creation leaves the driver empty. The error is
  // returned through pError, not thrown.
  ReleaseDispatch();
  IUnknown* unk = nullptr;
  SCODE sc = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unk));
  if (SUCCEEDED(sc)) {
    // Creation asks for IUnknown and then queries IDispatch. The temporary reference is released
    // whether or not the query succeeds.
    sc = unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_lpDispatch));
    unk->Release();
  }
  if (FAILED(sc)) {
    m_lpDispatch = nullptr;
    if (pError) pError->m_sc = sc;
    return FALSE;
  }
  m_bAutoRelease = TRUE;
  return TRUE;
}

BOOL COleDispatchDriver::CreateDispatch(LPCTSTR lpszProgID, COleException* pError) {
  CLSID clsid;
  SCODE sc = CLSIDFromProgID(lpszProgID, &clsid);
  // An unknown ProgID returns before anything is released, so the driver keeps its current object.
  if (FAILED(sc)) {
    if (pError) pError->m_sc = sc;
    return FALSE;
  }
  return CreateDispatch(clsid, pError);
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease) {
  ReleaseDispatch();
  m_lpDispatch = lpDispatch;
  m_bAutoRelease = bAutoRelease;
}

// No Release here: the caller receives the pointer along with whatever reference the driver held.
LPDISPATCH COleDispatchDriver::DetachDispatch() {
  LPDISPATCH p = m_lpDispatch;
  m_lpDispatch = nullptr;
  return p;
}

void COleDispatchDriver::ReleaseDispatch() {
  // Without auto-release the pointer is merely forgotten, because the reference belongs to someone
  // else.
  if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
  m_lpDispatch = nullptr;
}

void COleDispatchDriver::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                      const BYTE* pbParamInfo, ...) {
  va_list args;
  va_start(args, pbParamInfo);
  // InvokeHelperV reports failure by throwing, so va_end must be reached on that path as well.
  try {
    InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

namespace {
// Arguments in the order given; DISPPARAMS wants them last first.
struct Args {
  std::vector<VARIANT> v;
  // Releases the copied strings, interfaces and variants, also while an exception unwinds. The
  // elements must therefore be initialised before arguments are read.
  ~Args() {
    for (VARIANT& a : v) VariantClear(&a);
  }
};

void TakeArg(BYTE code, va_list& args, VARIANT& a) {
  VariantInit(&a);
  const bool byRef = (code & VT_MFCBYREF) != 0;
  const VARTYPE t = code & ~VT_MFCBYREF;
  // Just the address is stored, so the caller's variable must outlive the call. VariantClear frees
  // nothing behind VT_BYREF.
  if (byRef) {
    a.vt = t | VT_BYREF;
    a.byref = va_arg(args, void*);
    return;
  }
  a.vt = t;
  switch (t) {
    // Variadic calls promote small integers to int and float to double, so they must be read in
    // those types and narrowed afterwards.
    case VT_I2: a.iVal = static_cast<SHORT>(va_arg(args, int)); break;
    case VT_I4: a.lVal = static_cast<LONG>(va_arg(args, int)); break;
    case VT_UI1: a.bVal = static_cast<BYTE>(va_arg(args, int)); break;
    case VT_R4: a.fltVal = static_cast<float>(va_arg(args, double)); break;
    case VT_R8: case VT_DATE: a.dblVal = va_arg(args, double); break;
    // A BOOL of 1 becomes VARIANT_TRUE, which is -1.
    case VT_BOOL: a.boolVal = va_arg(args, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_ERROR: a.scode = va_arg(args, SCODE); break;
    case VT_BSTR: {
      // The argument is a plain wide string, copied into a BSTR that Args frees; null is passed as
      // an empty string.
      const wchar_t* s = va_arg(args, const wchar_t*);
      a.bstrVal = SysAllocString(s ? s : L"");
      if (!a.bstrVal) AfxThrowMemoryException();
      break;
    }
    case VT_DISPATCH: case VT_UNKNOWN: {
      IUnknown* p = va_arg(args, IUnknown*);
      // This reference balances the Release that VariantClear makes when Args is destroyed.
      if (p) p->AddRef();
      a.punkVal = p;
      break;
    }
    case VT_VARIANT: {
      const VARIANT* p = va_arg(args, const VARIANT*);
      if (!p) AfxThrowInvalidArgException();
      // VariantCopy clears its target first, so the target has to be a valid empty variant, not
      // one marked VT_VARIANT.
      a.vt = VT_EMPTY;
      if (FAILED(VariantCopy(&a, p))) AfxThrowMemoryException();
      break;
    }
    default: AfxThrowOleException(DISP_E_BADVARTYPE);
  }
}

void StoreResult(VARIANT& r, VARTYPE vtRet, void* pvRet) {
  if (vtRet == VT_VARIANT) {
    // The caller's VARIANT must be initialised, since its old contents are released. Resetting r
    // after the move keeps InvokeHelperV from freeing what the caller now owns.
    VARIANT* out = static_cast<VARIANT*>(pvRet);
    VariantClear(out);
    *out = r;  // the result's contents move
    VariantInit(&r);
    return;
  }
  // The server may answer in another type, so the result is converted in place; a failed
  // conversion throws before pvRet is written.
  if (r.vt != vtRet) Check(VariantChangeType(&r, &r, 0, vtRet));
  switch (vtRet) {
    case VT_I2: *static_cast<short*>(pvRet) = r.iVal; break;
    case VT_I4: *static_cast<LONG*>(pvRet) = r.lVal; break;
    case VT_UI1: *static_cast<BYTE*>(pvRet) = r.bVal; break;
    case VT_R4: *static_cast<float*>(pvRet) = r.fltVal; break;
    case VT_R8: case VT_DATE: *static_cast<double*>(pvRet) = r.dblVal; break;
    // The target is a BOOL, wider than VARIANT_BOOL, and receives 1 rather than -1.
    case VT_BOOL: *static_cast<BOOL*>(pvRet) = r.boolVal ? TRUE : FALSE; break;
    case VT_ERROR: *static_cast<SCODE*>(pvRet) = r.scode; break;
    case VT_BSTR: *static_cast<CString*>(pvRet) = CString(r.bstrVal ? r.bstrVal : L"", static_cast<int>(SysStringLen(r.bstrVal))); break;
    case VT_DISPATCH: case VT_UNKNOWN:
      *static_cast<IUnknown**>(pvRet) = r.punkVal;  // the reference moves to the caller
      VariantInit(&r);
      break;
    default: AfxThrowOleException(DISP_E_BADVARTYPE);
  }
}
}  // namespace

void COleDispatchDriver::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                       const BYTE* pbParamInfo, va_list argList) {
  if (!m_lpDispatch) AfxThrowOleException(E_UNEXPECTED);
  Args args;
  // pbParamInfo is a zero-terminated list with one type byte per argument; null means no
  // arguments.
  const size_t n = pbParamInfo ? std::strlen(reinterpret_cast<const char*>(pbParamInfo)) : 0;
  args.v.resize(n);
  for (VARIANT& a : args.v) VariantInit(&a);
  va_list ap;
  // Works on a copy, so the caller's va_list stays its own to end.
  va_copy(ap, argList);
  try {
    // The first argument goes to the last slot: with three arguments, i = 0 fills v[2] and i = 2
    // fills v[0].
    for (size_t i = 0; i < n; i++) TakeArg(pbParamInfo[i], ap, args.v[n - 1 - i]);
  } catch (...) {
    va_end(ap);
    throw;
  }
  va_end(ap);
  DISPPARAMS dp{n ? args.v.data() : nullptr, nullptr, static_cast<UINT>(n), 0};
  DISPID named = DISPID_PROPERTYPUT;
  // A property put must name its new value DISPID_PROPERTYPUT. That name applies to slot 0, which
  // holds the last argument given.
  if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    dp.rgdispidNamedArgs = &named;
    dp.cNamedArgs = 1;
  }
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO info;
  std::memset(&info, 0, sizeof info);
  UINT argErr = 0;
  SCODE sc = m_lpDispatch->Invoke(dwDispID, IID_NULL, 0, wFlags, &dp, vtRet != VT_EMPTY ? &result : nullptr, &info,
                                  &argErr);
  if (FAILED(sc)) {
    VariantClear(&result);
    // Other failures carry no description from the server, so the status code alone is thrown.
    if (sc != DISP_E_EXCEPTION) AfxThrowOleException(sc);
    // A server may postpone filling in the details, so they are fetched before the strings are
    // read.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    // The exception takes its own copies of the strings, after which the BSTRs are freed, as they
    // belong to the caller of Invoke. SysFreeString accepts null.
    auto* e = new COleDispatchException(info.bstrDescription, info.dwHelpContext, info.wCode);
    e->m_scError = info.scode;
    if (info.bstrSource) e->m_strSource = info.bstrSource;
    if (info.bstrHelpFile) e->m_strHelpFile = info.bstrHelpFile;
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    throw e;
  }
  if (vtRet == VT_EMPTY || !pvRet) {
    VariantClear(&result);
    return;
  }
  // A failed conversion or unsupported type throws, and the result must still be released. After a
  // move it is already empty, so the final VariantClear does nothing.
  try {
    StoreResult(result, vtRet, pvRet);
  } catch (...) {
    VariantClear(&result);
    throw;
  }
  VariantClear(&result);
}

void COleDispatchDriver::SetProperty(DISPID dwDispID, VARTYPE vtProp, ...) {
  va_list args;
  va_start(args, vtProp);
  // One type byte and its terminator form a parameter list for a single argument.
  const BYTE info[2] = {static_cast<BYTE>(vtProp), 0};
  // An object is assigned by reference, like Set in Visual Basic; other types are assigned by
  // value.
  const WORD flags = vtProp == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  try {
    InvokeHelperV(dwDispID, flags, VT_EMPTY, nullptr, info, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void COleDispatchDriver::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const {
  // The cast is needed because InvokeHelper is not const. Without parameter info the property is
  // read with no arguments.
  const_cast<COleDispatchDriver*>(this)->InvokeHelper(dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp, nullptr);
}

// --- _com_error --------------------------------------------------------------------------------

#include "comdef.h"

_com_error::_com_error(HRESULT hr, const wchar_t* description, const wchar_t* source)
    : m_hr(hr), m_description(description), m_source(source), m_message(nullptr) {}

// The cached message is not copied: each object deletes its own buffer, and a shared one would be
// deleted twice.
_com_error::_com_error(const _com_error& that)
    : m_hr(that.m_hr), m_description(that.m_description), m_source(that.m_source), m_message(nullptr) {}

_com_error& _com_error::operator=(const _com_error& that) {
  if (this != &that) {
    m_hr = that.m_hr;
    m_description = that.m_description;
    m_source = that.m_source;
    // The cached text described the previous m_hr, so it is dropped and rebuilt on demand.
    delete[] m_message;
    m_message = nullptr;
  }
  return *this;
}

_com_error::~_com_error() { delete[] m_message; }

// Codes 0x80040200 to 0x8004FFFF carry an application's own code.
WORD _com_error::WCode() const {
  const unsigned u = static_cast<unsigned>(m_hr);
  // The offset is the code itself: 0x80040205 gives 5. Zero means no such code, though 0x80040200
  // gives it too.
  return (u >= 0x80040200u && u <= 0x8004FFFFu) ? static_cast<WORD>(u - 0x80040200u) : 0;
}

const wchar_t* _com_error::ErrorMessage() const {
  // Built on first use and kept, so the returned pointer stays good until the object is assigned
  // to or destroyed. The extra element is for the terminator.
  if (!m_message) {
    CString text = ZkComErrorText(m_hr);
    m_message = new wchar_t[static_cast<size_t>(text.GetLength()) + 1];
    std::wmemcpy(m_message, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
  }
  return m_message;
}

int _com_error::ReportError(UINT nType) const {
  const wchar_t* d = m_description;
  // The server's description is preferred; an empty one falls back to the text for the code.
  return AfxMessageBox(*d ? d : ErrorMessage(), nType);
}

// Thrown by value, unlike the MFC exceptions above, so it is caught by reference and needs no
// Delete.
void _com_issue_error(HRESULT hr) { throw _com_error(hr); }
void _com_raise_error(HRESULT hr, void*) { throw _com_error(hr); }

// --- automation objects of command targets ---------------------------------------------------

namespace {
std::mutex& AutomationLock() {
  // Allocated and never deleted, so that targets destroyed during program exit can still use the
  // lock; the map below is kept the same way.
  static auto* m = new std::mutex;
  return *m;
}
std::map<CCmdTarget*, IDispatch*>& AutomationObjects() {
  static auto* m = new std::map<CCmdTarget*, IDispatch*>;
  return *m;
}
}  // namespace

void ZkSetAutomationObject(CCmdTarget* target, IDispatch* object) {
  if (!target) return;
  IDispatch* old = nullptr;
  {
    std::lock_guard<std::mutex> l(AutomationLock());
    auto& m = AutomationObjects();
    auto it = m.find(target);
    if (it != m.end()) {
      old = it->second;
      m.erase(it);
    }
    if (object) {
      // The map holds one reference per entry. Passing a null object simply removes the entry and
      // drops that reference.
      object->AddRef();
      m[target] = object;
    }
  }
  // Released after the lock is given up: the object's destructor may call back into GetIDispatch,
  // which would deadlock on this non-recursive mutex.
  if (old) old->Release();
}

IDispatch* CCmdTarget::GetIDispatch(BOOL bAddRef) {
  std::lock_guard<std::mutex> l(AutomationLock());
  auto& m = AutomationObjects();
  auto it = m.find(this);
  if (it == m.end()) return nullptr;
  // The reference is added under the lock, so the object cannot be replaced and released in
  // between. With bAddRef false the pointer is borrowed from the map.
  if (bAddRef) it->second->AddRef();
  return it->second;
}

// --- proxies of a server's windows ------------------------------------------------------------
// A window of an automation server in another process is stood for here by a
// proxy: a frame mirroring the server's main frame (rectangle and show state),
// a client area inside it, and one child per window the server named. They
// go when the connection to the server goes.

namespace {
// The handles can outlive their windows, so they are tested with IsWindow before reuse.
struct RemoteWindows {
  HWND frame = nullptr, client = nullptr;
  std::map<long, HWND> windows;  // by the server's handle
};
std::map<const void*, RemoteWindows>& Remotes() {
  static auto* m = new std::map<const void*, RemoteWindows>;
  return *m;
}

HWND MakeRemoteWindow(const void* connection, const std::wstring& description) {
  long handle = 0, l = 0, t = 0, r = 0, b = 0, bl = 0, bt = 0, br = 0, bb = 0;
  int show = SW_SHOWNORMAL;
  // Ten numbers are required: the server's handle, the frame rectangle, its show state and the
  // inner area. A short description returns before any entry is made.
  if (swscanf(description.c_str(), L"%ld %ld %ld %ld %ld %d %ld %ld %ld %ld", &handle, &l, &t, &r, &b, &show, &bl, &bt, &br,
              &bb) != 10)
    return nullptr;
  RemoteWindows& w = Remotes()[connection];
  const int cx = static_cast<int>(r - l), cy = static_cast<int>(b - t);
  if (!IsWindow(w.frame)) {
    w.frame = CreateWindowExW(0, nullptr, L"", WS_OVERLAPPEDWINDOW, static_cast<int>(l), static_cast<int>(t), cx, cy,
                              nullptr, nullptr, nullptr, nullptr);
    // Child windows are destroyed with their frame, so the old handles are dropped and everything
    // is rebuilt inside the new one.
    w.client = nullptr;
    w.windows.clear();
  } else {
    ShowWindow(w.frame, SW_SHOWNORMAL);  // a rectangle is set on a restored window
    MoveWindow(w.frame, static_cast<int>(l), static_cast<int>(t), cx, cy, FALSE);
  }
  if (!w.frame) return nullptr;
  // The show state comes after the move, so a maximised or minimised frame keeps the given
  // rectangle as its restored one.
  ShowWindow(w.frame, show);
  // The tool-bar area of the server's frame, in the proxy frame's client coordinates.
  RECT area{static_cast<LONG>(bl - l), static_cast<LONG>(bt - t), static_cast<LONG>(br - l), static_cast<LONG>(bb - t)};
  if (!IsWindow(w.client))
    w.client = CreateWindowExW(0, nullptr, L"", WS_CHILD | WS_VISIBLE, area.left, area.top, area.right - area.left,
                               area.bottom - area.top, w.frame, nullptr, nullptr, nullptr);
  else
    MoveWindow(w.client, area.left, area.top, area.right - area.left, area.bottom - area.top, FALSE);
  // With handle 0 the frame and client area are still updated, but there is no window to return.
  if (!handle || !w.client) return nullptr;
  // A reference into the map, so a newly created proxy is remembered and returned for the same
  // handle next time.
  HWND& proxy = w.windows[handle];
  if (!IsWindow(proxy))
    proxy = CreateWindowExW(0, nullptr, L"", WS_CHILD | WS_VISIBLE, 0, 0, area.right - area.left, area.bottom - area.top,
                            w.client, nullptr, nullptr, nullptr);
  return proxy;
}

void DropRemoteWindows(const void* connection) {
  auto it = Remotes().find(connection);
  // A connection that never described a window has no entry, and nothing is done.
  if (it == Remotes().end()) return;
  if (IsWindow(it->second.frame)) DestroyWindow(it->second.frame);  // its children with it
  Remotes().erase(it);
}

struct RemoteWindowHooks {
  // The constructor of the static object below installs both functions during static
  // initialisation, so no explicit set-up call is needed.
  RemoteWindowHooks() { ZkSetRemoteWindowHooks(ZkRemoteWindowHooks{MakeRemoteWindow, DropRemoteWindows}); }
} g_remoteWindowHooks;
}  // namespace
