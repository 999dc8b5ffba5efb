// BSTRs, VARIANTs and one-dimensional SAFEARRAYs.
#include "oleauto.h"

#include <cerrno>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>

#include "internal.h"

namespace {
// Implements the automation value types on malloc: counted strings, one-dimensional arrays, and
// variants that own what they hold unless marked VT_BYREF. Strings and arrays keep data just
// before the pointer callers see, so they must be made and freed here. Arrays and variants call
// each other, as either may hold the other; copying duplicates strings and arrays but shares
// interface pointers by reference count. Conversions follow references, take numbers through a
// double, and replace the target only after success. This string prefix is 8 bytes, with the byte
// length in the last 4.
const size_t kPrefix = 2 * sizeof(uint32_t);

// bytes counts the text without its NUL. A null p gives zeroed text of that length, for the caller
// to fill in.
BSTR AllocBytes(const void* p, uint32_t bytes) {
  // The text, then one NUL character (and a NUL byte for odd byte lengths).
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  std::memcpy(block + sizeof(uint32_t), &bytes, sizeof bytes);
  char* text = block + kPrefix;
  if (p && bytes) std::memcpy(text, p, bytes);
  else if (bytes) std::memset(text, 0, bytes);
  std::memset(text + bytes, 0, sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(text);
}

uint32_t ByteLen(BSTR b) {
  uint32_t n;
  std::memcpy(&n, reinterpret_cast<const char*>(b) - sizeof(uint32_t), sizeof n);
  return n;
}

// Fixed-size element types a SAFEARRAY may hold, with their sizes.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: case VT_DATE: case VT_I8: case VT_UI8: case VT_CY: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    // 0 means the type is not supported: SafeArrayCreate then returns null and VariantCopyInd
    // DISP_E_BADVARTYPE.
    default: return 0;
  }
}

USHORT Features(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_BSTR;
    case VT_DISPATCH: return FADF_DISPATCH;
    case VT_UNKNOWN: return FADF_UNKNOWN;
    case VT_VARIANT: return FADF_VARIANT;
    default: return 0;
  }
}

// The element type sits just before the array descriptor, as Windows keeps it.
struct ArrayBlock {
  uint64_t vt;
  SAFEARRAY sa;
};

// Valid only for a psa that SafeArrayCreate made: it steps back to the start of the calloc block,
// which is also the address free needs.
ArrayBlock* BlockOf(SAFEARRAY* psa) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(psa) - offsetof(ArrayBlock, sa));
}

VARTYPE ElementType(SAFEARRAY* psa) { return static_cast<VARTYPE>(BlockOf(psa)->vt); }
}  // namespace

// --- BSTR --------------------------------------------------------------------------

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(std::wcslen(psz)));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  // Leaves room for prefix and NUL so that the 32-bit byte count cannot wrap: with 4-byte
  // characters the limit is 1073741820, which is 4294967280 bytes of text in a block of
  // 4294967292.
  if (ui > (UINT32_MAX - kPrefix) / sizeof(OLECHAR) - 1) return nullptr;
  return AllocBytes(strIn, static_cast<uint32_t>(ui * sizeof(OLECHAR)));
}

// Takes raw bytes, so embedded NULs and odd lengths survive; the copying code below uses this
// because SysAllocString would stop at the first NUL.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
  if (len > UINT32_MAX - kPrefix - sizeof(OLECHAR)) return nullptr;
  return AllocBytes(psz, len);
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  // The new string is made before the old one is freed, so psz may point into *pbstr and a failure
  // leaves *pbstr as it was. A null psz sets it to null.
  BSTR b = SysAllocString(psz);
  if (psz && !b) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = b;
  return TRUE;
}

void SysFreeString(BSTR bstrString) {
  if (bstrString) std::free(reinterpret_cast<char*>(bstrString) - kPrefix);
}

UINT SysStringLen(BSTR pbstr) { return pbstr ? ByteLen(pbstr) / sizeof(OLECHAR) : 0; }
UINT SysStringByteLen(BSTR bstr) { return bstr ? ByteLen(bstr) : 0; }

// --- SAFEARRAY ---------------------------------------------------------------------

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  const ULONG size = ElementSize(vt);
  if (cDims != 1 || !rgsabound || !size) return nullptr;
  const ULONG n = rgsabound[0].cElements;
  if (n > (1u << 30) / size) return nullptr;
  auto* b = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
  if (!b) return nullptr;
  b->vt = vt;
  SAFEARRAY* psa = &b->sa;
  psa->cDims = 1;
  psa->fFeatures = Features(vt);
  psa->cbElements = size;
  psa->rgsabound[0] = rgsabound[0];
  // An empty array still gets room for one element, so a null pvData means failure alone.
  psa->pvData = std::calloc(n ? n : 1, size);  // zeros: empty variants, NULL BSTRs
  if (!psa->pvData) {
    std::free(b);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // A lock means someone may hold pvData from SafeArrayAccessData; freeing it now would leave them
  // a dangling pointer.
  if (psa->cLocks) return (HRESULT)0x8002000DL;  // DISP_E_ARRAYISLOCKED
  const VARTYPE vt = ElementType(psa);
  const ULONG n = psa->rgsabound[0].cElements;
  for (ULONG i = 0; i < n; i++) {
    if (vt == VT_BSTR) SysFreeString(static_cast<BSTR*>(psa->pvData)[i]);
    else if (vt == VT_VARIANT) VariantClear(static_cast<VARIANT*>(psa->pvData) + i);
    else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
      IUnknown* u = static_cast<IUnknown**>(psa->pvData)[i];
      if (u) u->Release();
    }
  }
  std::free(psa->pvData);
  std::free(BlockOf(psa));
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  const VARTYPE vt = ElementType(psa);
  // The new array starts zeroed, so when an element fails partway SafeArrayDestroy can free it:
  // slots not yet reached hold nulls or empty variants.
  SAFEARRAY* out = SafeArrayCreate(vt, 1, psa->rgsabound);
  if (!out) return E_OUTOFMEMORY;
  const ULONG n = psa->rgsabound[0].cElements;
  for (ULONG i = 0; i < n; i++) {
    if (vt == VT_BSTR) {
      BSTR src = static_cast<BSTR*>(psa->pvData)[i];
      BSTR& dst = static_cast<BSTR*>(out->pvData)[i];
      dst = src ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src)) : nullptr;
      if (src && !dst) {
        SafeArrayDestroy(out);
        return E_OUTOFMEMORY;
      }
    } else if (vt == VT_VARIANT) {
      HRESULT hr = VariantCopy(static_cast<VARIANT*>(out->pvData) + i, static_cast<VARIANT*>(psa->pvData) + i);
      if (FAILED(hr)) {
        SafeArrayDestroy(out);
        return hr;
      }
    } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
      IUnknown* u = static_cast<IUnknown**>(psa->pvData)[i];
      // The copy shares the object but holds a reference of its own, which its SafeArrayDestroy
      // gives back.
      if (u) u->AddRef();
      static_cast<IUnknown**>(out->pvData)[i] = u;
    }
  }
  if (vt != VT_BSTR && vt != VT_VARIANT && vt != VT_DISPATCH && vt != VT_UNKNOWN && n)
    std::memcpy(out->pvData, psa->pvData, static_cast<size_t>(n) * psa->cbElements);
  *ppsaOut = out;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  // Each call needs its own SafeArrayUnaccessData, for SafeArrayDestroy refuses until the count is
  // back at 0.
  psa->cLocks++;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (!psa->cLocks) return E_UNEXPECTED;
  psa->cLocks--;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[0].lLbound;
  return S_OK;
}

// The bound is inclusive: lower bound 1 with 3 elements gives 3, and an empty array gives one less
// than its lower bound.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  *plUbound = static_cast<LONG>(psa->rgsabound[0].lLbound + static_cast<LONGLONG>(psa->rgsabound[0].cElements) - 1);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = ElementType(psa);
  return S_OK;
}

namespace {
// The index counts from the lower bound: with lower bound 5 and 4-byte elements, index 7 is at
// offset 8. The 64-bit difference cannot overflow. Null stands for a missing argument as well as
// an index out of range, and both callers report it as DISP_E_BADINDEX.
void* Element(SAFEARRAY* psa, LONG* idx) {
  if (!psa || !idx) return nullptr;
  const LONGLONG i = static_cast<LONGLONG>(*idx) - psa->rgsabound[0].lLbound;
  if (i < 0 || i >= static_cast<LONGLONG>(psa->rgsabound[0].cElements)) return nullptr;
  return static_cast<char*>(psa->pvData) + i * psa->cbElements;
}
}  // namespace

// What pv is depends on the type: the BSTR or interface pointer itself, but for other types the
// address of the value. The array keeps its own copy or reference.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  void* e = Element(psa, rgIndices);
  if (!e) return DISP_E_BADINDEX;
  const VARTYPE vt = ElementType(psa);
  if (vt == VT_BSTR) {
    BSTR src = static_cast<BSTR>(pv);
    BSTR copy = src ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src)) : nullptr;
    SysFreeString(*static_cast<BSTR*>(e));
    *static_cast<BSTR*>(e) = copy;
  } else if (vt == VT_VARIANT) {
    return VariantCopy(static_cast<VARIANT*>(e), static_cast<VARIANT*>(pv));
  } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    IUnknown* u = static_cast<IUnknown*>(pv);
    // AddRef comes before Release, or putting back the object already in the slot could destroy
    // it.
    if (u) u->AddRef();
    IUnknown*& slot = *static_cast<IUnknown**>(e);
    if (slot) slot->Release();
    slot = u;
  } else {
    std::memcpy(e, pv, psa->cbElements);
  }
  return S_OK;
}

// Here pv is the address of the result, strings and interfaces included, and what it held is
// overwritten without being freed. The caller owns the copy or reference it gets.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  void* e = Element(psa, rgIndices);
  if (!e) return DISP_E_BADINDEX;
  const VARTYPE vt = ElementType(psa);
  if (vt == VT_BSTR) {
    BSTR src = *static_cast<BSTR*>(e);
    *static_cast<BSTR*>(pv) = src ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src)) : nullptr;
  } else if (vt == VT_VARIANT) {
    VariantInit(static_cast<VARIANT*>(pv));
    return VariantCopy(static_cast<VARIANT*>(pv), static_cast<VARIANT*>(e));
  } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    IUnknown* u = *static_cast<IUnknown**>(e);
    if (u) u->AddRef();
    *static_cast<IUnknown**>(pv) = u;
  } else {
    std::memcpy(pv, e, psa->cbElements);
  }
  return S_OK;
}

// --- VARIANT -----------------------------------------------------------------------

void VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  const VARTYPE vt = pvarg->vt;
  // A VT_BYREF variant points at data owned elsewhere, so it is just reset.
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(pvarg->parray);
      // A locked array leaves the variant unchanged, so it can be cleared again after unlocking.
      if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR) {
      SysFreeString(pvarg->bstrVal);
    } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && pvarg->punkVal) {
      pvarg->punkVal->Release();
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  // The copy is finished in tmp before the target is cleared: a failure leaves the target as it
  // was, and the source may lie inside an array the target owns.
  VARIANT tmp;
  VariantInit(&tmp);
  tmp = *pvargSrc;
  const VARTYPE vt = pvargSrc->vt;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      HRESULT hr = SafeArrayCopy(pvargSrc->parray, &tmp.parray);
      if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR && pvargSrc->bstrVal) {
      tmp.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal), SysStringByteLen(pvargSrc->bstrVal));
      if (!tmp.bstrVal) return E_OUTOFMEMORY;
    } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && pvargSrc->punkVal) {
      pvargSrc->punkVal->AddRef();
    }
  }
  VariantClear(pvargDest);
  *pvargDest = tmp;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
  const VARTYPE base = pvargSrc->vt & ~VT_BYREF;
  // The reference leads to a whole variant, which may itself be VT_BYREF, so the call repeats
  // until it reaches a value.
  if (base == VT_VARIANT) return VariantCopyInd(pvarDest, pvargSrc->pvarVal);
  // v borrows the referenced data and must not be cleared; VariantClear on it would free what the
  // owner still holds.
  VARIANT v;
  VariantInit(&v);
  v.vt = base;
  if (base & VT_ARRAY) v.parray = *static_cast<SAFEARRAY**>(pvargSrc->byref);
  else {
    const ULONG size = ElementSize(base);
    if (!size) return DISP_E_BADVARTYPE;
    // Fits in the 8-byte field, because VT_VARIANT, the one larger type, was dealt with above.
    std::memcpy(&v.llVal, pvargSrc->byref, size);
  }
  return VariantCopy(pvarDest, &v);  // copies what the reference points at
}

namespace {
HRESULT ToDouble(const VARIANT& v, double& out) {
  switch (v.vt) {
    case VT_EMPTY: out = 0; return S_OK;
    case VT_I2: out = v.iVal; return S_OK;
    case VT_I4: case VT_INT: out = v.lVal; return S_OK;
    case VT_UI1: out = v.bVal; return S_OK;
    case VT_I1: out = v.cVal; return S_OK;
    case VT_UI2: out = v.uiVal; return S_OK;
    case VT_UI4: case VT_UINT: out = v.ulVal; return S_OK;
    case VT_I8: out = static_cast<double>(v.llVal); return S_OK;
    case VT_R4: out = v.fltVal; return S_OK;
    case VT_R8: case VT_DATE: out = v.dblVal; return S_OK;
    case VT_BOOL: out = v.boolVal ? -1 : 0; return S_OK;
    case VT_BSTR: {
      if (!v.bstrVal) return DISP_E_TYPEMISMATCH;
      std::wstring s(v.bstrVal, SysStringLen(v.bstrVal));
      size_t a = s.find_first_not_of(L" \t"), b = s.find_last_not_of(L" \t");
      if (a == std::wstring::npos) return DISP_E_TYPEMISMATCH;
      s = s.substr(a, b - a + 1);
      if (!ZkCompareNoCase(s, L"true")) { out = -1; return S_OK; }
      if (!ZkCompareNoCase(s, L"false")) { out = 0; return S_OK; }
      wchar_t* end = nullptr;
      errno = 0;
      double d = std::wcstod(s.c_str(), &end);
      // The whole text must be a decimal number: "12abc", "0x10", "inf" and "nan" are refused,
      // though wcstod itself would take the last three.
      if (!end || *end || std::isnan(d) || std::isinf(d) || s.find_first_of(L"xXpP") != std::wstring::npos)
        return DISP_E_TYPEMISMATCH;
      if (errno == ERANGE && std::fabs(d) > 1) return DISP_E_OVERFLOW;
      out = d;
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Rounds half to even, as automation does when a number becomes an integer.
HRESULT ToInteger(double d, double lo, double hi, LONGLONG& out) {
  double r = std::nearbyint(d);  // the default rounding mode is to nearest, ties to even
  // Checked after rounding: with a limit of 255, 255.4 passes as 255, while 255.5 becomes 256 and
  // overflows. The negated test also catches NaN.
  if (!(r >= lo && r <= hi)) return DISP_E_OVERFLOW;
  out = static_cast<LONGLONG>(r);
  return S_OK;
}

// 7 and 15 significant digits are what a float and a double hold reliably, so 0.1 reads "0.1" from
// either. Whole-number types print with no decimals.
std::wstring NumberText(const VARIANT& v) {
  wchar_t buf[64];
  switch (v.vt) {
    case VT_R4: std::swprintf(buf, 64, L"%.7G", static_cast<double>(v.fltVal)); break;
    case VT_R8: case VT_DATE: std::swprintf(buf, 64, L"%.15G", v.dblVal); break;
    default: {
      double d = 0;
      ToDouble(v, d);
      std::swprintf(buf, 64, L"%.0f", d);
    }
  }
  return buf;
}
}  // namespace

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  // References are resolved into a private copy, so the target may be the source itself, and it
  // stays untouched when the conversion fails.
  VARIANT src;
  VariantInit(&src);
  HRESULT hr = VariantCopyInd(&src, pvarSrc);
  if (FAILED(hr)) return hr;
  VARIANT out;
  VariantInit(&out);
  out.vt = vt;
  hr = S_OK;
  // Tested first so that equal types, arrays and VT_NULL among them, are copied before the next
  // test can refuse them.
  if (src.vt == vt) {
    hr = VariantCopy(&out, &src);
  } else if (src.vt == VT_NULL || (src.vt & VT_ARRAY) || (vt & (VT_ARRAY | VT_BYREF))) {
    hr = DISP_E_TYPEMISMATCH;
  } else if (vt == VT_EMPTY || vt == VT_NULL) {
    hr = src.vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
  } else if (src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN || vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    hr = DISP_E_TYPEMISMATCH;  // no default properties are fetched here
  } else if (src.vt == VT_ERROR || vt == VT_ERROR) {
    // An error code becomes an integer and back, nothing else.
    if (src.vt == VT_ERROR && (vt == VT_I4 || vt == VT_UI4 || vt == VT_INT)) out.lVal = src.scode;
    else if (vt == VT_ERROR && (src.vt == VT_I4 || src.vt == VT_UI4 || src.vt == VT_INT)) out.scode = src.lVal;
    else hr = DISP_E_TYPEMISMATCH;
  } else if (vt == VT_BSTR) {
    std::wstring s;
    if (src.vt == VT_EMPTY) s.clear();
    else if (src.vt == VT_BOOL)
      s = (wFlags & VARIANT_ALPHABOOL) ? (src.boolVal ? L"True" : L"False") : (src.boolVal ? L"-1" : L"0");
    else s = NumberText(src);
    out.bstrVal = SysAllocStringLen(s.c_str(), static_cast<UINT>(s.size()));
    if (!out.bstrVal) hr = E_OUTOFMEMORY;
  } else {
    // The remaining pairs meet in a double: the text "2.5" becomes 2.5 and then, as VT_I4, 2.
    double d = 0;
    hr = ToDouble(src, d);
    LONGLONG n = 0;
    if (SUCCEEDED(hr)) {
      switch (vt) {
        case VT_BOOL: out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_R8: case VT_DATE: out.dblVal = d; break;
        case VT_R4:
          if (std::fabs(d) > std::numeric_limits<float>::max()) hr = DISP_E_OVERFLOW;
          else out.fltVal = static_cast<float>(d);
          break;
        case VT_I2: if (SUCCEEDED(hr = ToInteger(d, -32768, 32767, n))) out.iVal = static_cast<SHORT>(n); break;
        case VT_I4: case VT_INT:
          if (SUCCEEDED(hr = ToInteger(d, -2147483648.0, 2147483647.0, n))) out.lVal = static_cast<LONG>(n);
          break;
        case VT_UI1: if (SUCCEEDED(hr = ToInteger(d, 0, 255, n))) out.bVal = static_cast<BYTE>(n); break;
        case VT_I1: if (SUCCEEDED(hr = ToInteger(d, -128, 127, n))) out.cVal = static_cast<CHAR>(n); break;
        case VT_UI2: if (SUCCEEDED(hr = ToInteger(d, 0, 65535, n))) out.uiVal = static_cast<USHORT>(n); break;
        case VT_UI4: case VT_UINT:
          if (SUCCEEDED(hr = ToInteger(d, 0, 4294967295.0, n))) out.ulVal = static_cast<ULONG>(n);
          break;
        case VT_I8:
          // The upper limit is the largest double below 2^63, 9223372036854774784; letting 2^63
          // itself through would overflow the cast.
          if (SUCCEEDED(hr = ToInteger(d, -9.2233720368547758e18, 9.2233720368547748e18, n))) out.llVal = n;
          break;
        default: hr = DISP_E_BADVARTYPE;
      }
    }
  }
  VariantClear(&src);
  if (FAILED(hr)) return hr;
  // The plain assignment hands what out owns to the target, so out must not be cleared afterwards.
  VariantClear(pvargDest);
  *pvargDest = out;
  return S_OK;
}

// The LCID is ignored: values convert the same way whichever locale is given.
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags, VARTYPE vt) {
  return VariantChangeType(pvargDest, pvarSrc, wFlags, vt);
}
