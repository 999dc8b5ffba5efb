#pragma once
// MFC's text classes: CString (wide, wchar_t), CStringA (8-bit, ANSI code
// page), CStringW (= CString). Value semantics (no sharing); the text is
// always NUL-terminated. Conversions between the widths go through the
// ANSI code page (CP_ACP).
//
// Format follows MSVC's printf rules, not glibc's: in a wide format %s/%c take
// wide text/characters and %S/%C the 8-bit kind (reversed in CStringA);
// %hs/%ls/%hc/%lc name the width; %ld is 32 bits; %I64d/%lld are 64 bits,
// %Id pointer-sized. Format is a variadic template, so the argument types are
// known: a CString passed as an argument works as MSVC's did, and missing
// arguments print as 0 / "(null)" instead of reading the stack.
#include <windows.h>
#include <cstdarg>
#include <cstdint>
#include <type_traits>
#include <utility>
#include "mfc_export.h"

// The export attribute must be on the first declaration: clang takes the
// visibility of the instantiations named below (CString) from it.
template <typename BaseType> class MFC_API CStringT;
typedef CStringT<wchar_t> CStringW;
typedef CStringT<char> CStringA;
typedef CStringW CString;

// One argument of Format, captured with its type.
struct ZkFormatArg {
  enum Kind { None, SignedInt, UnsignedInt, Double, Pointer, NarrowText, WideText };
  Kind kind;
  union {
    int64_t i;
    uint64_t u;
    double d;
    const void* p;
    const char* sa;
    const wchar_t* sw;
  };
};

namespace zk_detail {
template <typename T> struct AlwaysFalse : std::false_type {};
// What a class argument turns into on its own (+x): its one conversion to a
// number or pointer, if it has exactly one.
template <typename T, typename = void> struct PromotedOf { typedef void type; };
template <typename T> struct PromotedOf<T, std::void_t<decltype(+std::declval<const T&>())>> {
  typedef decltype(+std::declval<const T&>()) type;
};

template <typename T> inline ZkFormatArg MakeFormatArg(const T& v) {
  typedef typename std::decay<T>::type D;
  ZkFormatArg a;
  if constexpr (std::is_pointer<D>::value) {
    typedef typename std::remove_cv<typename std::remove_pointer<D>::type>::type E;
    if constexpr (std::is_same<E, char>::value || std::is_same<E, unsigned char>::value ||
                  std::is_same<E, signed char>::value) {
      a.kind = ZkFormatArg::NarrowText;
      a.sa = reinterpret_cast<const char*>(v);
    } else if constexpr (std::is_same<E, wchar_t>::value) {
      a.kind = ZkFormatArg::WideText;
      a.sw = v;
    } else {
      a.kind = ZkFormatArg::Pointer;
      a.p = reinterpret_cast<const void*>(v);
    }
  } else if constexpr (std::is_same<D, bool>::value) {
    a.kind = ZkFormatArg::SignedInt;
    a.i = v ? 1 : 0;
  } else if constexpr (std::is_enum<D>::value) {
    a.kind = ZkFormatArg::SignedInt;
    a.i = static_cast<int64_t>(v);
  } else if constexpr (std::is_integral<D>::value) {
    if constexpr (std::is_signed<D>::value) {
      a.kind = ZkFormatArg::SignedInt;
      a.i = static_cast<int64_t>(v);
    } else {
      a.kind = ZkFormatArg::UnsignedInt;
      a.u = static_cast<uint64_t>(v);
    }
  } else if constexpr (std::is_floating_point<D>::value) {
    a.kind = ZkFormatArg::Double;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_null_pointer<D>::value) {
    a.kind = ZkFormatArg::Pointer;
    a.p = nullptr;
  } else if constexpr (std::is_convertible<const D&, const wchar_t*>::value) {
    a.kind = ZkFormatArg::WideText;
    a.sw = static_cast<const wchar_t*>(v);
  } else if constexpr (std::is_convertible<const D&, const char*>::value) {
    a.kind = ZkFormatArg::NarrowText;
    a.sa = static_cast<const char*>(v);
  } else if constexpr (std::is_class<D>::value && !std::is_void<typename PromotedOf<D>::type>::value) {
    typedef typename PromotedOf<D>::type P;
    return MakeFormatArg<P>(static_cast<P>(v));
  } else {
    static_assert(AlwaysFalse<D>::value, "type cannot be passed to Format");
  }
  return a;
}
}  // namespace zk_detail

template <typename BaseType>
class MFC_API CStringT {
 public:
  typedef BaseType XCHAR;
  typedef BaseType* PXSTR;
  typedef const BaseType* PCXSTR;
  typedef typename std::conditional<std::is_same<BaseType, char>::value, wchar_t, char>::type YCHAR;
  typedef YCHAR* PYSTR;
  typedef const YCHAR* PCYSTR;
  typedef CStringT<YCHAR> CStringOther;

  // --- construction -------------------------------------------------------
  CStringT() noexcept : m_pszData(const_cast<PXSTR>(NilText())), m_nLength(0), m_nAlloc(0) {}
  CStringT(const CStringT& src);
  CStringT(CStringT&& src) noexcept;
  CStringT(const CStringOther& src);  // converts through CP_ACP
  // A pointer below 0x10000 is a string resource id (MAKEINTRESOURCE), as MFC.
  CStringT(PCXSTR psz);
  CStringT(PCYSTR psz);
  CStringT(const unsigned char* psz);
  CStringT(PCXSTR pch, int nLength);
  CStringT(PCYSTR pch, int nLength);
  CStringT(XCHAR ch, int nRepeat = 1);
  CStringT(YCHAR ch, int nRepeat = 1);
  ~CStringT();

  CStringT& operator=(const CStringT& src);
  CStringT& operator=(CStringT&& src) noexcept;
  CStringT& operator=(const CStringOther& src);
  CStringT& operator=(PCXSTR psz);
  CStringT& operator=(PCYSTR psz);
  CStringT& operator=(const unsigned char* psz);
  CStringT& operator=(XCHAR ch);
  CStringT& operator=(YCHAR ch);

  CStringT& operator+=(const CStringT& s);
  CStringT& operator+=(const CStringOther& s);
  CStringT& operator+=(PCXSTR psz);
  CStringT& operator+=(PCYSTR psz);
  CStringT& operator+=(XCHAR ch);
  CStringT& operator+=(YCHAR ch);

  // --- access -------------------------------------------------------------
  int GetLength() const noexcept { return m_nLength; }
  bool IsEmpty() const noexcept { return m_nLength == 0; }
  PCXSTR GetString() const noexcept { return m_pszData; }
  operator PCXSTR() const noexcept { return m_pszData; }
  XCHAR GetAt(int iChar) const;  // out of range: 0 (MFC asserts)
  XCHAR operator[](int iChar) const { return GetAt(iChar); }
  void SetAt(int iChar, XCHAR ch);  // out of range: ignored
  int GetAllocLength() const noexcept { return m_nAlloc; }
  void Empty();
  void SetString(PCXSTR psz);
  void SetString(PCXSTR psz, int nLength);
  void Append(const CStringT& s);
  void Append(PCXSTR psz);
  void Append(PCXSTR psz, int nLength);
  void AppendChar(XCHAR ch);
  void Truncate(int nNewLength);
  void Preallocate(int nLength);
  void FreeExtra();

  // Buffer access: the buffer holds at least nMinBufferLength characters
  // plus the terminator; ReleaseBuffer(-1) takes the length up to the first NUL.
  PXSTR GetBuffer();
  PXSTR GetBuffer(int nMinBufferLength);
  PXSTR GetBufferSetLength(int nLength);
  void ReleaseBuffer(int nNewLength = -1);
  void ReleaseBufferSetLength(int nNewLength);
  PXSTR LockBuffer();
  void UnlockBuffer();

  // --- comparison ----------------------------------------------------------
  int Compare(PCXSTR psz) const;
  // Without case: ASCII and other letters folded by simple lower-case mapping,
  // independent of the C locale.
  int CompareNoCase(PCXSTR psz) const;
  int Collate(PCXSTR psz) const;
  int CollateNoCase(PCXSTR psz) const;

  // --- search ---------------------------------------------------------------
  int Find(XCHAR ch, int iStart = 0) const;
  int Find(PCXSTR pszSub, int iStart = 0) const;
  int FindOneOf(PCXSTR pszCharSet) const;
  int ReverseFind(XCHAR ch) const;

  // --- extraction -----------------------------------------------------------
  CStringT Mid(int iFirst) const;
  CStringT Mid(int iFirst, int nCount) const;
  CStringT Left(int nCount) const;
  CStringT Right(int nCount) const;
  CStringT SpanIncluding(PCXSTR pszCharSet) const;
  CStringT SpanExcluding(PCXSTR pszCharSet) const;
  CStringT Tokenize(PCXSTR pszTokens, int& iStart) const;

  // --- modification ---------------------------------------------------------
  int Replace(XCHAR chOld, XCHAR chNew);
  int Replace(PCXSTR pszOld, PCXSTR pszNew);
  int Remove(XCHAR ch);
  int Insert(int iIndex, XCHAR ch);
  int Insert(int iIndex, PCXSTR psz);
  int Delete(int iIndex, int nCount = 1);
  CStringT& Trim();
  CStringT& Trim(XCHAR chTarget);
  CStringT& Trim(PCXSTR pszTargets);
  CStringT& TrimLeft();
  CStringT& TrimLeft(XCHAR chTarget);
  CStringT& TrimLeft(PCXSTR pszTargets);
  CStringT& TrimRight();
  CStringT& TrimRight(XCHAR chTarget);
  CStringT& TrimRight(PCXSTR pszTargets);
  CStringT& MakeUpper();
  CStringT& MakeLower();
  CStringT& MakeReverse();
  // No OEM code page of its own here: both are the ANSI page, so these do nothing.
  void AnsiToOem() {}
  void OemToAnsi() {}

  // --- formatting -------------------------------------------------------------
  template <typename... Args> void Format(PCXSTR pszFormat, const Args&... args) {
    const ZkFormatArg a[sizeof...(Args) + 1] = {zk_detail::MakeFormatArg(args)..., ZkFormatArg()};
    FormatArgs(false, pszFormat, a, static_cast<int>(sizeof...(Args)));
  }
  template <typename... Args> void Format(UINT nFormatID, const Args&... args) {
    CStringT fmt;
    fmt.LoadString(nFormatID);
    Format(fmt.GetString(), args...);
  }
  template <typename... Args> void AppendFormat(PCXSTR pszFormat, const Args&... args) {
    const ZkFormatArg a[sizeof...(Args) + 1] = {zk_detail::MakeFormatArg(args)..., ZkFormatArg()};
    FormatArgs(true, pszFormat, a, static_cast<int>(sizeof...(Args)));
  }
  template <typename... Args> void AppendFormat(UINT nFormatID, const Args&... args) {
    CStringT fmt;
    fmt.LoadString(nFormatID);
    AppendFormat(fmt.GetString(), args...);
  }
  // C varargs forms: arguments read with MSVC's sizes (%ld as 32 bits).
  void FormatV(PCXSTR pszFormat, va_list args);
  void AppendFormatV(PCXSTR pszFormat, va_list args);
  // %1 .. %99 inserts (optionally %1!fmt!, fmt a printf conversion), %% and
  // the escapes %n (line feed), %t (tab), %0 (stops), %. %! %space.
  template <typename... Args> void FormatMessage(PCXSTR pszFormat, const Args&... args) {
    const ZkFormatArg a[sizeof...(Args) + 1] = {zk_detail::MakeFormatArg(args)..., ZkFormatArg()};
    FormatMessageArgs(pszFormat, a, static_cast<int>(sizeof...(Args)));
  }
  template <typename... Args> void FormatMessage(UINT nFormatID, const Args&... args) {
    CStringT fmt;
    fmt.LoadString(nFormatID);
    FormatMessage(fmt.GetString(), args...);
  }
  // Implementation of the forms above (args has n entries plus a None).
  void FormatArgs(bool append, PCXSTR pszFormat, const ZkFormatArg* args, int n);
  void FormatMessageArgs(PCXSTR pszFormat, const ZkFormatArg* args, int n);

  // --- resources and system -----------------------------------------------
  // Loads string `nID` of the current resource module (AfxGetResourceHandle),
  // or of any module when it has none; FALSE (text unchanged) when missing.
  BOOL LoadString(UINT nID);
  BOOL LoadString(HINSTANCE hInstance, UINT nID);
  BOOL LoadString(HINSTANCE hInstance, UINT nID, WORD wLanguageID);
  BOOL GetEnvironmentVariable(PCXSTR pszVar);
  // A BSTR is malloc'ed 8 bytes before its text, the text's byte count
  // (uint32) sitting in the 4 bytes just before it; free with ZkFreeSysString.
  BSTR AllocSysString() const;
  BSTR SetSysString(BSTR* pbstr) const;

  static int StringLength(PCXSTR psz) noexcept;
  static void CopyChars(XCHAR* pchDest, const XCHAR* pchSrc, int nChars) noexcept {
    for (int i = 0; i < nChars; ++i) pchDest[i] = pchSrc[i];
  }
  static void CopyCharsOverlapped(XCHAR* pchDest, const XCHAR* pchSrc, int nChars) noexcept {
    if (pchDest < pchSrc) {
      for (int i = 0; i < nChars; ++i) pchDest[i] = pchSrc[i];
    } else {
      for (int i = nChars; i-- > 0;) pchDest[i] = pchSrc[i];
    }
  }

  // --- comparison operators ------------------------------------------------
  friend bool operator==(const CStringT& a, const CStringT& b) { return a.Compare(b.m_pszData) == 0; }
  friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
  friend bool operator==(PCXSTR a, const CStringT& b) { return b.Compare(a) == 0; }
  friend bool operator==(const CStringT& a, PCYSTR b) { return a.Compare(CStringT(b).m_pszData) == 0; }
  friend bool operator==(PCYSTR a, const CStringT& b) { return b.Compare(CStringT(a).m_pszData) == 0; }
  friend bool operator==(const CStringT& a, XCHAR b) { return a.m_nLength == 1 && a.m_pszData[0] == b; }
  friend bool operator==(XCHAR a, const CStringT& b) { return b.m_nLength == 1 && b.m_pszData[0] == a; }
  friend bool operator!=(const CStringT& a, const CStringT& b) { return !(a == b); }
  friend bool operator!=(const CStringT& a, PCXSTR b) { return !(a == b); }
  friend bool operator!=(PCXSTR a, const CStringT& b) { return !(a == b); }
  friend bool operator!=(const CStringT& a, PCYSTR b) { return !(a == b); }
  friend bool operator!=(PCYSTR a, const CStringT& b) { return !(a == b); }
  friend bool operator!=(const CStringT& a, XCHAR b) { return !(a == b); }
  friend bool operator!=(XCHAR a, const CStringT& b) { return !(a == b); }
  friend bool operator<(const CStringT& a, const CStringT& b) { return a.Compare(b.m_pszData) < 0; }
  friend bool operator<(const CStringT& a, PCXSTR b) { return a.Compare(b) < 0; }
  friend bool operator<(PCXSTR a, const CStringT& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CStringT& a, const CStringT& b) { return a.Compare(b.m_pszData) > 0; }
  friend bool operator>(const CStringT& a, PCXSTR b) { return a.Compare(b) > 0; }
  friend bool operator>(PCXSTR a, const CStringT& b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CStringT& a, const CStringT& b) { return a.Compare(b.m_pszData) <= 0; }
  friend bool operator<=(const CStringT& a, PCXSTR b) { return a.Compare(b) <= 0; }
  friend bool operator<=(PCXSTR a, const CStringT& b) { return b.Compare(a) >= 0; }
  friend bool operator>=(const CStringT& a, const CStringT& b) { return a.Compare(b.m_pszData) >= 0; }
  friend bool operator>=(const CStringT& a, PCXSTR b) { return a.Compare(b) >= 0; }
  friend bool operator>=(PCXSTR a, const CStringT& b) { return b.Compare(a) <= 0; }

  // --- concatenation -------------------------------------------------------
  friend CStringT operator+(const CStringT& a, const CStringT& b) { return Concat(a.m_pszData, a.m_nLength, b.m_pszData, b.m_nLength); }
  friend CStringT operator+(const CStringT& a, PCXSTR b) { return Concat(a.m_pszData, a.m_nLength, b, StringLength(b)); }
  friend CStringT operator+(PCXSTR a, const CStringT& b) { return Concat(a, StringLength(a), b.m_pszData, b.m_nLength); }
  friend CStringT operator+(const CStringT& a, PCYSTR b) { CStringT t(b); return Concat(a.m_pszData, a.m_nLength, t.m_pszData, t.m_nLength); }
  friend CStringT operator+(PCYSTR a, const CStringT& b) { CStringT t(a); return Concat(t.m_pszData, t.m_nLength, b.m_pszData, b.m_nLength); }
  friend CStringT operator+(const CStringT& a, XCHAR b) { return Concat(a.m_pszData, a.m_nLength, &b, 1); }
  friend CStringT operator+(XCHAR a, const CStringT& b) { return Concat(&a, 1, b.m_pszData, b.m_nLength); }
  friend CStringT operator+(const CStringT& a, YCHAR b) { CStringT t(b); return Concat(a.m_pszData, a.m_nLength, t.m_pszData, t.m_nLength); }
  friend CStringT operator+(YCHAR a, const CStringT& b) { CStringT t(a); return Concat(t.m_pszData, t.m_nLength, b.m_pszData, b.m_nLength); }

 private:
  static PCXSTR NilText() noexcept;
  static CStringT Concat(PCXSTR a, int na, PCXSTR b, int nb);
  void Reserve(int nChars);  // keeps the text
  void Assign(PCXSTR p, int n);
  void AssignOther(PCYSTR p, int n);

  PXSTR m_pszData;  // never null; the shared empty text while m_nAlloc == 0
  int m_nLength;
  int m_nAlloc;     // characters the buffer holds, terminator excluded
};

extern template class CStringT<wchar_t>;
extern template class CStringT<char>;

// --- string resources ----------------------------------------------------------
// A process-wide string table standing in for the modules' STRINGTABLE
// resources: each module (its HINSTANCE, or null for the program) registers its
// texts; CString::LoadString looks in the current resource module first, then in
// every module in the order they registered.
MFC_API void AfxAddString(HINSTANCE hModule, UINT nID, const wchar_t* pszText);
MFC_API void AfxRemoveStrings(HINSTANCE hModule);  // when a module unloads
MFC_API HINSTANCE AfxGetResourceHandle();
MFC_API void AfxSetResourceHandle(HINSTANCE hModule);
// Finds a text: in hModule when given (non-null), else as LoadString does.
MFC_API BOOL ZkFindString(HINSTANCE hModule, UINT nID, CStringW& out);

MFC_API void ZkFreeSysString(BSTR bstr);

// --- ATL-style conversion classes (CP_ACP unless a code page is given) -------
class MFC_API CW2A {
 public:
  explicit CW2A(const wchar_t* psz, UINT nCodePage = CP_ACP);
  CW2A(const CW2A&) = delete;
  CW2A& operator=(const CW2A&) = delete;
  ~CW2A();
  operator char*() const noexcept { return m_psz; }
  char* m_psz;
};
class MFC_API CA2W {
 public:
  explicit CA2W(const char* psz, UINT nCodePage = CP_ACP);
  CA2W(const CA2W&) = delete;
  CA2W& operator=(const CA2W&) = delete;
  ~CA2W();
  operator wchar_t*() const noexcept { return m_psz; }
  wchar_t* m_psz;
};
// Same-width "conversions" keep a copy of the text.
class MFC_API CW2W {
 public:
  explicit CW2W(const wchar_t* psz, UINT nCodePage = CP_ACP);
  CW2W(const CW2W&) = delete;
  CW2W& operator=(const CW2W&) = delete;
  ~CW2W();
  operator wchar_t*() const noexcept { return m_psz; }
  wchar_t* m_psz;
};
typedef CW2A CT2A;
typedef CA2W CA2T;
typedef CW2W CT2W;
typedef CW2W CW2T;
typedef CW2A CT2CA;
typedef CA2W CA2CT;
typedef CW2W CT2CW;
typedef CW2W CW2CT;
typedef CA2W CA2CW;
typedef CW2A CW2CA;
typedef CW2W CT2OLE;
typedef CW2W COLE2T;
typedef CW2W CT2COLE;
typedef CW2W COLE2CT;

// --- ATL conversion macros -------------------------------------------------------
// W2A and friends hand out text from a per-thread ring of the last 1024
// conversions (ATL's lived on the caller's stack until it returned): use the
// result within the statement or shortly after, as ATL code does.
MFC_API char* ZkTempW2A(const wchar_t* psz, UINT nCodePage);
MFC_API wchar_t* ZkTempA2W(const char* psz, UINT nCodePage);
#define USES_CONVERSION ((void)0)
#define USES_CONVERSION_EX ((void)0)
#define W2A(lpw) ZkTempW2A((lpw), CP_ACP)
#define A2W(lpa) ZkTempA2W((lpa), CP_ACP)
#define W2CA(lpw) ((const char*)W2A(lpw))
#define A2CW(lpa) ((const wchar_t*)A2W(lpa))
#define T2A W2A
#define A2T A2W
#define T2CA W2CA
#define A2CT A2CW
#define W2T(lp) ((LPTSTR)(lp))
#define T2W(lp) ((LPWSTR)(lp))
#define W2CT(lp) ((LPCTSTR)(lp))
#define T2CW(lp) ((LPCWSTR)(lp))
#define OLE2T(lp) ((LPTSTR)(lp))
#define T2OLE(lp) ((LPOLESTR)(lp))
#define OLE2CT(lp) ((LPCTSTR)(lp))
#define T2COLE(lp) ((LPCOLESTR)(lp))
#define A2OLE A2W
#define OLE2A W2A

// --- MFC string helpers ----------------------------------------------------------
// Piece iSubString (from 0) of lpszFullString cut at chSep; FALSE (and an empty
// rString) when there are fewer pieces.
MFC_API BOOL AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString, TCHAR chSep = L'\n');
// Replaces %1..%9 in the format by the given texts.
MFC_API void AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz, int nString);
MFC_API void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1);
MFC_API void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2);

// The C run-time's generic-text names come with the text classes, as in MFC.
#include "tchar.h"
