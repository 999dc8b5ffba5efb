// CStringT<wchar_t> (CString) and CStringT<char> (CStringA): storage, editing,
// search, comparison and conversion. Formatting is in cstring_format.cpp,
// string resources and conversion classes in cstring_res.cpp.
#include "afxstr.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "cstring_internal.h"

namespace zk_str {

// Simple case mapping, independent of the C locale: ASCII, Latin-1, Latin
// Extended-A, Greek, Cyrillic and full-width Latin letters.
wchar_t FoldLower(wchar_t c) {
  // Tests run block by block; whatever no test catches comes back unchanged. The offset 32 turns
  // 'A' (65) into 'a' (97).
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? c + 32 : c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x178) return 0xFF;
    if (c == 0x130) return L'i';
    // In these runs capitals are even and the small letter follows: 0x100 gives 0x101, and 0x101
    // stays. In the next runs capitals are odd, so 0x139 gives 0x13A.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c : c + 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    return c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c == 0x386) return 0x3AC;
  // Accented Greek capitals lie apart from the main block, each group with its own distance: 0x388
  // + 37 is 0x3AD.
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
  return c;
}

wchar_t FoldUpper(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? c - 32 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131) return L'I';
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  // Final sigma shares its capital with 0x3C3, so upper then lower case turns 0x3C2 into 0x3C3.
  // FoldLower leaves 0x3C2 alone, and so CompareNoCase tells the two small forms apart.
  if (c == 0x3C2) return 0x3A3;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 37;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 63;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
  return c;
}

bool IsLeadByte(unsigned char b) { return b >= 0x80 && IsDBCSLeadByte(b); }

// Tab to carriage return are 9 to 13; 0x3000 is the full-width space, which does not fit the
// single char of the 8-bit overload.
bool IsSpace(wchar_t c) { return c == L' ' || (c >= 9 && c <= 13) || c == 0x3000; }
bool IsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Works in two calls: the first measures, the second fills. p must not point into out, because
// GetBuffer may free the old storage before p is read.
int WideFromNarrow(UINT cp, const char* p, int n, CStringW& out) {
  if (!p || n <= 0) {
    out.Empty();
    return 0;
  }
  int need = MultiByteToWideChar(cp, 0, p, n, nullptr, 0);
  if (need <= 0) {
    out.Empty();
    return 0;
  }
  wchar_t* buf = out.GetBuffer(need);
  int got = MultiByteToWideChar(cp, 0, p, n, buf, need);
  // A failed second call leaves an empty string. The length is passed explicitly because
  // converting n bytes adds no terminator of its own.
  out.ReleaseBufferSetLength(got > 0 ? got : 0);
  return out.GetLength();
}

int NarrowFromWide(UINT cp, const wchar_t* p, int n, CStringA& out) {
  if (!p || n <= 0) {
    out.Empty();
    return 0;
  }
  int need = WideCharToMultiByte(cp, 0, p, n, nullptr, 0, nullptr, nullptr);
  if (need <= 0) {
    out.Empty();
    return 0;
  }
  char* buf = out.GetBuffer(need);
  int got = WideCharToMultiByte(cp, 0, p, n, buf, need, nullptr, nullptr);
  out.ReleaseBufferSetLength(got > 0 ? got : 0);
  return out.GetLength();
}

}  // namespace zk_str

using namespace zk_str;

namespace {

// Shared text of strings that own no storage. A data pointer equal to it means it must be neither
// written nor freed, and that length and capacity are zero.
const wchar_t kNilW[1] = {0};
const char kNilA[1] = {0};

inline const wchar_t* Nil(wchar_t*) { return kNilW; }
inline const char* Nil(char*) { return kNilA; }

// Windows passes a resource id in place of a text pointer, with everything above the low 16 bits
// zero: id 101 arrives as address 0x65. Null is not an id.
template <typename C> inline bool IsIntResource(const C* p) {
  return p && (reinterpret_cast<uintptr_t>(p) >> 16) == 0;
}

template <typename C> inline int Len(const C* p) {
  if (!p) return 0;
  if constexpr (sizeof(C) == 1) return static_cast<int>(std::strlen(p));
  else return static_cast<int>(std::wcslen(p));
}

template <typename C> inline int Cmp(C a, C b) {
  // char may be signed, and then 0xE9 would be -23 and sort before 'z'. As unsigned it is 233 and
  // sorts after 122.
  typedef typename std::make_unsigned<C>::type U;
  return static_cast<U>(a) < static_cast<U>(b) ? -1 : (static_cast<U>(a) > static_cast<U>(b) ? 1 : 0);
}

template <typename C> bool InSet(C c, const C* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

// 8-bit text is scanned character by character in the ANSI code page, as
// MFC's multibyte-aware CStringA does: the second byte of a double-byte
// character never matches a single character ('\\' inside a GBK character).
template <typename C> inline int Unit(const C* p, int i, int n) {
  if constexpr (sizeof(C) == 1) {
    // A lead byte at the end or before a NUL counts as one unit, so a loop that advances by the
    // result never goes past n.
    if (i + 1 < n && p[i + 1] != 0 && IsLeadByte(static_cast<unsigned char>(p[i]))) return 2;
  }
  (void)p;
  (void)i;
  (void)n;
  return 1;
}

template <typename C> bool UnitInSet(const C* u, int len, const C* set) {
  // The set is walked by characters as well, so the trail byte of one of its double-byte members
  // is not taken for a character of its own.
  if constexpr (sizeof(C) == 1) {
    int n = static_cast<int>(std::strlen(set));
    for (int i = 0; i < n;) {
      int l = Unit(set, i, n);
      if (l == len && std::memcmp(set + i, u, static_cast<size_t>(len)) == 0) return true;
      i += l;
    }
    return false;
  } else {
    (void)len;
    return *u != 0 && InSet(*u, set);
  }
}

template <typename C> inline bool UnitIs(const C* u, int len, C ch) { return len == 1 && *u == ch; }

// Assigns text of the other width through the ANSI code page.
inline void ConvertInto(CStringW& dst, const char* p, int n) { WideFromNarrow(CP_ACP, p, n, dst); }
inline void ConvertInto(CStringA& dst, const wchar_t* p, int n) { NarrowFromWide(CP_ACP, p, n, dst); }

}  // namespace

template <typename T> typename CStringT<T>::PCXSTR CStringT<T>::NilText() noexcept {
  return Nil(static_cast<T*>(nullptr));
}

template <typename T> int CStringT<T>::StringLength(PCXSTR psz) noexcept { return Len(psz); }

// --- storage -------------------------------------------------------------------

template <typename T> void CStringT<T>::Reserve(int nChars) {
  // Ensures an owned, writable buffer for nChars characters and keeps the text. m_nAlloc leaves
  // out the terminator, hence the extra character in the malloc. The length does not change.
  if (nChars < 0) nChars = 0;
  bool owned = m_pszData != NilText();
  if (owned && nChars <= m_nAlloc) return;
  int cap = nChars;
  if (owned && m_nAlloc > 0) {
    // Grow geometrically so repeated appends stay linear.
    long long grown = static_cast<long long>(m_nAlloc) + m_nAlloc / 2;
    // Capacity 10 with 11 needed grows to 15; with 40 needed it becomes exactly 40. The sum is
    // made in long long so it cannot overflow int.
    if (grown > cap && grown < 0x7FFFFFF0) cap = static_cast<int>(grown);
  }
  // At least one, so even Reserve(0) leaves the shared constant behind and callers may write.
  if (cap < 1) cap = 1;
  T* p = static_cast<T*>(std::malloc((static_cast<size_t>(cap) + 1) * sizeof(T)));
  if (!p) throw std::bad_alloc();
  if (m_nLength > 0) std::memcpy(p, m_pszData, static_cast<size_t>(m_nLength) * sizeof(T));
  p[m_nLength] = 0;
  // Freed only after the copy; a failed malloc throws earlier and leaves the string as it was.
  if (owned) std::free(m_pszData);
  m_pszData = p;
  m_nAlloc = cap;
}

template <typename T> void CStringT<T>::Assign(PCXSTR p, int n) {
  if (!p || n <= 0) {
    Empty();
    return;
  }
  // Handles calls such as s = s.GetString() + 2, where source and target overlap and memcpy would
  // be undefined.
  if (m_pszData != NilText() && p >= m_pszData && p <= m_pszData + m_nLength) {
    // Source inside our own buffer: copy it first.
    CStringT tmp(p, n);
    *this = static_cast<CStringT&&>(tmp);
    return;
  }
  if (m_pszData == NilText() || n > m_nAlloc) {
    m_nLength = 0;
    Reserve(n);
  }
  std::memcpy(m_pszData, p, static_cast<size_t>(n) * sizeof(T));
  m_nLength = n;
  m_pszData[n] = 0;
}

template <typename T> void CStringT<T>::AssignOther(PCYSTR p, int n) {
  if (IsIntResource(p)) {
    Empty();
    LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(p)));
    return;
  }
  CStringT tmp;
  ConvertInto(tmp, p, n);
  *this = static_cast<CStringT&&>(tmp);
}

template <typename T> CStringT<T>::CStringT(const CStringT& src) : CStringT() { Assign(src.m_pszData, src.m_nLength); }

template <typename T>
CStringT<T>::CStringT(CStringT&& src) noexcept : m_pszData(src.m_pszData), m_nLength(src.m_nLength), m_nAlloc(src.m_nAlloc) {
  // The source must let go of the buffer, or both destructors would free it.
  src.m_pszData = const_cast<PXSTR>(NilText());
  src.m_nLength = 0;
  src.m_nAlloc = 0;
}

template <typename T> CStringT<T>::CStringT(const CStringOther& src) : CStringT() {
  ConvertInto(*this, src.GetString(), src.GetLength());
}

template <typename T> CStringT<T>::CStringT(PCXSTR psz) : CStringT() {
  // The id test has to come first, because Len reads through the pointer.
  if (IsIntResource(psz)) LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(psz)));
  else Assign(psz, Len(psz));
}

template <typename T> CStringT<T>::CStringT(PCYSTR psz) : CStringT() { AssignOther(psz, Len(psz)); }

template <typename T> CStringT<T>::CStringT(const unsigned char* psz) : CStringT() {
  const char* p = reinterpret_cast<const char*>(psz);
  if constexpr (sizeof(T) == 1) Assign(p, Len(p));
  else AssignOther(p, Len(p));
}

template <typename T> CStringT<T>::CStringT(PCXSTR pch, int nLength) : CStringT() { Assign(pch, nLength); }

template <typename T> CStringT<T>::CStringT(PCYSTR pch, int nLength) : CStringT() {
  if (pch && nLength > 0) ConvertInto(*this, pch, nLength);
}

template <typename T> CStringT<T>::CStringT(XCHAR ch, int nRepeat) : CStringT() {
  if (nRepeat <= 0) return;
  Reserve(nRepeat);
  for (int i = 0; i < nRepeat; ++i) m_pszData[i] = ch;
  m_nLength = nRepeat;
  m_pszData[nRepeat] = 0;
}

template <typename T> CStringT<T>::CStringT(YCHAR ch, int nRepeat) : CStringT() {
  if (nRepeat <= 0) return;
  YCHAR one[2] = {ch, 0};
  CStringT c;
  // Converted once and appended nRepeat times. One wide character may become two bytes, so three
  // repeats can give a length of 6.
  ConvertInto(c, one, 1);
  for (int i = 0; i < nRepeat; ++i) Append(c);
}

template <typename T> CStringT<T>::~CStringT() {
  if (m_pszData != NilText()) std::free(m_pszData);
}

template <typename T> CStringT<T>& CStringT<T>::operator=(const CStringT& src) {
  if (this != &src) Assign(src.m_pszData, src.m_nLength);
  return *this;
}

template <typename T> CStringT<T>& CStringT<T>::operator=(CStringT&& src) noexcept {
  // A move onto itself would free the buffer and then keep pointing at it.
  if (this != &src) {
    if (m_pszData != NilText()) std::free(m_pszData);
    m_pszData = src.m_pszData;
    m_nLength = src.m_nLength;
    m_nAlloc = src.m_nAlloc;
    src.m_pszData = const_cast<PXSTR>(NilText());
    src.m_nLength = 0;
    src.m_nAlloc = 0;
  }
  return *this;
}

template <typename T> CStringT<T>& CStringT<T>::operator=(const CStringOther& src) {
  CStringT tmp(src);
  return *this = static_cast<CStringT&&>(tmp);
}

template <typename T> CStringT<T>& CStringT<T>::operator=(PCXSTR psz) {
  if (IsIntResource(psz)) {
    Empty();
    LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(psz)));
  } else {
    Assign(psz, Len(psz));
  }
  return *this;
}

template <typename T> CStringT<T>& CStringT<T>::operator=(PCYSTR psz) {
  AssignOther(psz, Len(psz));
  return *this;
}

template <typename T> CStringT<T>& CStringT<T>::operator=(const unsigned char* psz) {
  CStringT tmp(psz);
  return *this = static_cast<CStringT&&>(tmp);
}

template <typename T> CStringT<T>& CStringT<T>::operator=(XCHAR ch) {
  Assign(&ch, ch ? 1 : 0);  // as a one-character text: a NUL gives an empty one
  return *this;
}

template <typename T> CStringT<T>& CStringT<T>::operator=(YCHAR ch) {
  CStringT tmp(ch);
  return *this = static_cast<CStringT&&>(tmp);
}

template <typename T> CStringT<T>& CStringT<T>::operator+=(const CStringT& s) {
  // s += s works because Append notices that the source lies in its own buffer.
  Append(s.m_pszData, s.m_nLength);
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::operator+=(const CStringOther& s) {
  Append(CStringT(s));
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::operator+=(PCXSTR psz) {
  Append(psz);
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::operator+=(PCYSTR psz) {
  Append(CStringT(psz));
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::operator+=(XCHAR ch) {
  AppendChar(ch);
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::operator+=(YCHAR ch) {
  Append(CStringT(ch));
  return *this;
}

template <typename T> CStringT<T> CStringT<T>::Concat(PCXSTR a, int na, PCXSTR b, int nb) {
  CStringT r;
  // Even for two empty parts this yields an owned buffer, so the terminator below is not written
  // into the shared constant.
  r.Reserve(na + nb);
  if (na > 0) std::memcpy(r.m_pszData, a, static_cast<size_t>(na) * sizeof(T));
  if (nb > 0) std::memcpy(r.m_pszData + na, b, static_cast<size_t>(nb) * sizeof(T));
  r.m_nLength = na + nb;
  r.m_pszData[r.m_nLength] = 0;
  return r;
}

// --- access ----------------------------------------------------------------------

template <typename T> typename CStringT<T>::XCHAR CStringT<T>::GetAt(int iChar) const {
  return (iChar >= 0 && iChar < m_nLength) ? m_pszData[iChar] : XCHAR(0);
}

template <typename T> void CStringT<T>::SetAt(int iChar, XCHAR ch) {
  if (iChar >= 0 && iChar < m_nLength) m_pszData[iChar] = ch;
}

template <typename T> void CStringT<T>::Empty() {
  if (m_pszData != NilText()) std::free(m_pszData);
  m_pszData = const_cast<PXSTR>(NilText());
  m_nLength = 0;
  m_nAlloc = 0;
}

template <typename T> void CStringT<T>::SetString(PCXSTR psz) { Assign(psz, Len(psz)); }
template <typename T> void CStringT<T>::SetString(PCXSTR psz, int nLength) { Assign(psz, nLength); }

template <typename T> void CStringT<T>::Append(const CStringT& s) { Append(s.m_pszData, s.m_nLength); }
template <typename T> void CStringT<T>::Append(PCXSTR psz) { Append(psz, Len(psz)); }

template <typename T> void CStringT<T>::Append(PCXSTR psz, int nLength) {
  if (!psz || nLength <= 0) return;
  // Reserve could free the buffer psz points into, so such a source is copied first. The test
  // covers the whole capacity, not only the text.
  if (m_pszData != NilText() && psz >= m_pszData && psz <= m_pszData + m_nAlloc) {
    CStringT tmp(psz, nLength);
    Append(tmp.m_pszData, tmp.m_nLength);
    return;
  }
  Reserve(m_nLength + nLength);
  std::memcpy(m_pszData + m_nLength, psz, static_cast<size_t>(nLength) * sizeof(T));
  m_nLength += nLength;
  m_pszData[m_nLength] = 0;
}

template <typename T> void CStringT<T>::AppendChar(XCHAR ch) {
  // Appending one at a time to a string without storage takes the capacity through 1, 2, 3, 4, 6
  // and 9.
  Reserve(m_nLength + 1);
  m_pszData[m_nLength++] = ch;
  m_pszData[m_nLength] = 0;
}

template <typename T> void CStringT<T>::Truncate(int nNewLength) {
  if (nNewLength < 0 || nNewLength >= m_nLength) return;
  m_nLength = nNewLength;
  m_pszData[m_nLength] = 0;
}

template <typename T> void CStringT<T>::Preallocate(int nLength) { Reserve(nLength); }

template <typename T> void CStringT<T>::FreeExtra() {
  if (m_pszData == NilText() || m_nAlloc == m_nLength) return;
  if (m_nLength == 0) {
    Empty();
    return;
  }
  // A fresh string starts from the shared constant, where Reserve adds no growth margin, so the
  // copy has capacity equal to the length.
  CStringT tmp(m_pszData, m_nLength);
  *this = static_cast<CStringT&&>(tmp);
}

template <typename T> typename CStringT<T>::PXSTR CStringT<T>::GetBuffer() { return GetBuffer(0); }

template <typename T> typename CStringT<T>::PXSTR CStringT<T>::GetBuffer(int nMinBufferLength) {
  // The request never falls below the current length, so existing text survives. The caller may
  // write up to the capacity and then has to call ReleaseBuffer, as direct writes do not update
  // m_nLength.
  int want = nMinBufferLength > m_nLength ? nMinBufferLength : m_nLength;
  // Even a request for 0 gets real storage, because the shared constant must not be handed out for
  // writing.
  if (m_pszData == NilText() || want > m_nAlloc) {
    // Exact size for explicit requests, as callers size buffers themselves.
    int len = m_nLength;
    T* p = static_cast<T*>(std::malloc((static_cast<size_t>(want < 1 ? 1 : want) + 1) * sizeof(T)));
    if (!p) throw std::bad_alloc();
    if (len > 0) std::memcpy(p, m_pszData, static_cast<size_t>(len) * sizeof(T));
    p[len] = 0;
    if (m_pszData != NilText()) std::free(m_pszData);
    m_pszData = p;
    m_nAlloc = want < 1 ? 1 : want;
  }
  return m_pszData;
}

template <typename T> typename CStringT<T>::PXSTR CStringT<T>::GetBufferSetLength(int nLength) {
  if (nLength < 0) nLength = 0;
  // Characters beyond the old text are not initialised; the caller has to fill them up to nLength.
  GetBuffer(nLength);
  m_nLength = nLength;
  m_pszData[nLength] = 0;
  return m_pszData;
}

template <typename T> void CStringT<T>::ReleaseBuffer(int nNewLength) {
  // Without storage there is no room for a terminator; writing one would hit the shared constant.
  if (m_pszData == NilText()) {
    m_nLength = 0;
    return;
  }
  if (nNewLength < 0) {
    // Up to the first NUL, never past the buffer.
    int n = 0;
    while (n < m_nAlloc && m_pszData[n] != 0) ++n;
    nNewLength = n;
  }
  // Clamped to the capacity, so the terminator lands at most in the extra character each
  // allocation includes.
  if (nNewLength > m_nAlloc) nNewLength = m_nAlloc;
  m_nLength = nNewLength;
  m_pszData[m_nLength] = 0;
}

template <typename T> void CStringT<T>::ReleaseBufferSetLength(int nNewLength) {
  // Negative becomes 0 here, since ReleaseBuffer takes a negative value as a request to look for
  // the NUL.
  ReleaseBuffer(nNewLength < 0 ? 0 : nNewLength);
}

// Copies are deep and no buffer is shared between strings, so locking needs no state and
// UnlockBuffer has nothing to undo.
template <typename T> typename CStringT<T>::PXSTR CStringT<T>::LockBuffer() { return GetBuffer(0); }
template <typename T> void CStringT<T>::UnlockBuffer() {}

// --- comparison ---------------------------------------------------------------

template <typename T> int CStringT<T>::Compare(PCXSTR psz) const {
  // Null is treated as empty text. The loop ends at the first NUL in either text, so anything
  // after an embedded NUL is ignored, and the result is -1, 0 or 1.
  if (!psz) psz = NilText();
  const T* a = m_pszData;
  for (;; ++a, ++psz) {
    int c = Cmp(*a, *psz);
    if (c != 0 || *a == 0) return c;
  }
}

namespace {
int CompareNoCaseW(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    wchar_t ca = FoldLower(*a), cb = FoldLower(*b);
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);  // the difference, as _wcsicmp
    if (ca == 0) return 0;
  }
}

// Double-byte characters compare as they are; single bytes fold ASCII case.
int CompareNoCaseA(const char* a, const char* b) {
  for (;;) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    // Once the lead bytes match, b[1] may be read because b[0] is not NUL. If b ends there, the
    // trail bytes differ and the function returns before it could step over the terminator.
    if (IsLeadByte(ca) && a[1] != 0) {
      if (ca != cb) return Cmp(*a, *b);
      if (a[1] != b[1]) return Cmp(a[1], b[1]);
      a += 2;
      b += 2;
      continue;
    }
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    if (ca == 0) return 0;
    ++a;
    ++b;
  }
}
}  // namespace

template <typename T> int CStringT<T>::CompareNoCase(PCXSTR psz) const {
  if (!psz) psz = NilText();
  if constexpr (sizeof(T) == 1) return CompareNoCaseA(m_pszData, psz);
  else return CompareNoCaseW(m_pszData, psz);
}

// Collation is kept ordinal so that sorting does not depend on the locale.
template <typename T> int CStringT<T>::Collate(PCXSTR psz) const { return Compare(psz); }
template <typename T> int CStringT<T>::CollateNoCase(PCXSTR psz) const { return CompareNoCase(psz); }

// --- search ----------------------------------------------------------------------

template <typename T> int CStringT<T>::Find(XCHAR ch, int iStart) const {
  if (iStart < 0 || iStart >= m_nLength) return -1;
  // In 8-bit text iStart should be the first byte of a character, since the walk decodes from
  // there.
  for (int i = iStart, l; i < m_nLength; i += l) {
    l = Unit(m_pszData, i, m_nLength);
    if (UnitIs(m_pszData + i, l, ch)) return i;
  }
  return -1;
}

template <typename T> int CStringT<T>::Find(PCXSTR pszSub, int iStart) const {
  // iStart may equal the length: an empty pszSub matches there and returns iStart. A null one
  // returns -1.
  if (!pszSub || iStart < 0 || iStart > m_nLength) return -1;
  int n = Len(pszSub);
  for (int i = iStart; i + n <= m_nLength; i += Unit(m_pszData, i, m_nLength)) {
    if (std::memcmp(m_pszData + i, pszSub, static_cast<size_t>(n) * sizeof(T)) == 0) return i;
  }
  return -1;
}

template <typename T> int CStringT<T>::FindOneOf(PCXSTR pszCharSet) const {
  if (!pszCharSet) return -1;
  for (int i = 0, l; i < m_nLength; i += l) {
    l = Unit(m_pszData, i, m_nLength);
    if (UnitInSet(m_pszData + i, l, pszCharSet)) return i;
  }
  return -1;
}

template <typename T> int CStringT<T>::ReverseFind(XCHAR ch) const {
  int found = -1;
  // Scans forward and keeps the last hit: read backwards, a byte in 8-bit text cannot be told
  // apart as lead or trail.
  for (int i = 0, l; i < m_nLength; i += l) {
    l = Unit(m_pszData, i, m_nLength);
    if (UnitIs(m_pszData + i, l, ch)) found = i;
  }
  return found;
}

// --- extraction --------------------------------------------------------------------

template <typename T> CStringT<T> CStringT<T>::Mid(int iFirst) const {
  return Mid(iFirst, m_nLength - (iFirst < 0 ? 0 : iFirst));
}

template <typename T> CStringT<T> CStringT<T>::Mid(int iFirst, int nCount) const {
  if (iFirst < 0) iFirst = 0;
  if (nCount < 0) nCount = 0;
  if (iFirst > m_nLength) return CStringT();
  // Comparing with the remainder avoids the sum iFirst + nCount, which could overflow. Mid(2,
  // INT_MAX) of "hello" becomes 3 characters, "llo".
  if (nCount > m_nLength - iFirst) nCount = m_nLength - iFirst;
  return CStringT(m_pszData + iFirst, nCount);
}

template <typename T> CStringT<T> CStringT<T>::Left(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount > m_nLength) nCount = m_nLength;
  return CStringT(m_pszData, nCount);
}

template <typename T> CStringT<T> CStringT<T>::Right(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount > m_nLength) nCount = m_nLength;
  return CStringT(m_pszData + m_nLength - nCount, nCount);
}

template <typename T> CStringT<T> CStringT<T>::SpanIncluding(PCXSTR pszCharSet) const {
  if (!pszCharSet) return CStringT();
  int n = 0;
  while (n < m_nLength) {
    int l = Unit(m_pszData, n, m_nLength);
    if (!UnitInSet(m_pszData + n, l, pszCharSet)) break;
    n += l;
  }
  return Left(n);
}

template <typename T> CStringT<T> CStringT<T>::SpanExcluding(PCXSTR pszCharSet) const {
  if (!pszCharSet) return *this;
  int n = 0;
  // An embedded NUL also ends the span, which UnitInSet alone would not do. "key=val" with "="
  // stops at n = 3 and gives "key".
  while (n < m_nLength && m_pszData[n] != 0) {
    int l = Unit(m_pszData, n, m_nLength);
    if (UnitInSet(m_pszData + n, l, pszCharSet)) break;
    n += l;
  }
  return Left(n);
}

// Skips leading delimiters, returns the token and moves iStart past the
// delimiter that ended it; at the end returns an empty text and sets iStart to
// -1. Without delimiters the rest is one token (and iStart moves to the end, so
// a loop over the tokens still ends).
template <typename T> CStringT<T> CStringT<T>::Tokenize(PCXSTR pszTokens, int& iStart) const {
  if (iStart >= 0) {
    if (!pszTokens || *pszTokens == 0) {
      if (iStart < m_nLength) {
        int from = iStart;
        iStart = m_nLength;
        return Mid(from);
      }
    } else if (iStart < m_nLength) {
      // Take "a,,b" with ",": the first call returns "a" and sets iStart to 2. The second skips
      // the comma at 2, returns "b" and sets iStart to 5, one past the end. The third fails the
      // length test and sets -1.
      int i = iStart;
      while (i < m_nLength) {
        int l = Unit(m_pszData, i, m_nLength);
        if (!UnitInSet(m_pszData + i, l, pszTokens)) break;
        i += l;
      }
      if (i < m_nLength) {
        int j = i;
        while (j < m_nLength) {
          int l = Unit(m_pszData, j, m_nLength);
          if (UnitInSet(m_pszData + j, l, pszTokens)) break;
          j += l;
        }
        iStart = j + 1;
        return CStringT(m_pszData + i, j - i);
      }
    }
  }
  iStart = -1;
  return CStringT();
}

// --- modification --------------------------------------------------------------------

template <typename T> int CStringT<T>::Replace(XCHAR chOld, XCHAR chNew) {
  if (chOld == chNew) return 0;
  int count = 0;
  for (int i = 0, l; i < m_nLength; i += l) {
    l = Unit(m_pszData, i, m_nLength);
    if (UnitIs(m_pszData + i, l, chOld)) {
      m_pszData[i] = chNew;
      ++count;
    }
  }
  return count;
}

template <typename T> int CStringT<T>::Replace(PCXSTR pszOld, PCXSTR pszNew) {
  int nOld = Len(pszOld);
  // An empty search text would match at every position without advancing.
  if (nOld == 0) return 0;
  int nNew = Len(pszNew);
  int count = 0;
  // The first pass only counts, to size the result once: "aXbX" with "X" to "yy" needs 4 + 2 * (2
  // - 1) = 6.
  for (int i = Find(pszOld, 0); i >= 0; i = Find(pszOld, i + nOld)) ++count;
  if (count == 0) return 0;
  CStringT r;
  r.Reserve(m_nLength + count * (nNew - nOld));
  int start = 0;
  // Searches the unchanged original from behind each match, so replacing "a" with "aa" does not
  // meet its own output. Building in r also allows pszOld and pszNew to point into this string.
  for (int i = Find(pszOld, 0); i >= 0; i = Find(pszOld, start)) {
    r.Append(m_pszData + start, i - start);
    r.Append(pszNew, nNew);
    start = i + nOld;
  }
  r.Append(m_pszData + start, m_nLength - start);
  *this = static_cast<CStringT&&>(r);
  return count;
}

template <typename T> int CStringT<T>::Remove(XCHAR ch) {
  int w = 0;
  for (int i = 0, l; i < m_nLength; i += l) {
    l = Unit(m_pszData, i, m_nLength);
    if (UnitIs(m_pszData + i, l, ch)) continue;
    // w never passes i, so the text is compacted in place. "a-b-c" without '-' ends with w = 3 and
    // returns 2.
    for (int k = 0; k < l; ++k) m_pszData[w++] = m_pszData[i + k];
  }
  int removed = m_nLength - w;
  if (removed > 0) {
    m_nLength = w;
    m_pszData[w] = 0;
  }
  return removed;
}

// The temporary lives until the inner call returns. A NUL has length 0 there, so nothing is
// inserted.
template <typename T> int CStringT<T>::Insert(int iIndex, XCHAR ch) { return Insert(iIndex, CStringT(ch).m_pszData); }

template <typename T> int CStringT<T>::Insert(int iIndex, PCXSTR psz) {
  if (iIndex < 0) iIndex = 0;
  if (iIndex > m_nLength) iIndex = m_nLength;
  int n = Len(psz);
  if (n > 0) {
    // Built aside, so psz may point into this text. "abc" with "XY" at 1 becomes "a" + "XY" +
    // "bc", length 5.
    CStringT r;
    r.Reserve(m_nLength + n);
    r.Append(m_pszData, iIndex);
    r.Append(psz, n);
    r.Append(m_pszData + iIndex, m_nLength - iIndex);
    *this = static_cast<CStringT&&>(r);
  }
  return m_nLength;
}

template <typename T> int CStringT<T>::Delete(int iIndex, int nCount) {
  if (iIndex < 0) iIndex = 0;
  if (nCount < 0) nCount = 0;
  if (iIndex >= m_nLength) return m_nLength;
  if (nCount > m_nLength - iIndex) nCount = m_nLength - iIndex;
  if (nCount > 0) {
    // The ranges may overlap, hence memmove. Delete(1, 2) on "hello" moves 5 - 1 - 2 = 2
    // characters and leaves "hlo".
    std::memmove(m_pszData + iIndex, m_pszData + iIndex + nCount,
                 static_cast<size_t>(m_nLength - iIndex - nCount) * sizeof(T));
    m_nLength -= nCount;
    m_pszData[m_nLength] = 0;
  }
  return m_nLength;
}

namespace {
// Shared by the Trim methods. in receives the start and size of one character and says whether to
// drop it; b and e bound the text that stays.
template <typename C, typename Pred> void TrimWith(CStringT<C>& s, bool left, bool right, Pred in) {
  int n = s.GetLength();
  const C* p = s.GetString();
  int b = 0, e = n;
  if (left) {
    while (b < n) {
      int l = Unit(p, b, n);
      if (!in(p + b, l)) break;
      b += l;
    }
  }
  if (right) {
    // Forward scan: the end of the last character that is not trimmed.
    e = b;
    // Runs forward for the same reason as ReverseFind. For "  ab c " b is 2 and e moves to 3, 4
    // and, after the inner space, 6, which keeps "ab c".
    for (int i = b, l; i < n; i += l) {
      l = Unit(p, i, n);
      if (!in(p + i, l)) e = i + l;
    }
  } else {
    e = n;
  }
  if (e < b) e = b;
  if (b == 0 && e == n) return;
  // A cut at the end alone shortens in place. Otherwise the kept part is copied before s is
  // replaced, because p points into s.
  if (b == 0) {
    s.Truncate(e);
  } else {
    CStringT<C> r(p + b, e - b);
    s = static_cast<CStringT<C>&&>(r);
  }
}
}  // namespace

template <typename T> CStringT<T>& CStringT<T>::Trim() {
  TrimWith(*this, true, true, [](const T* u, int l) { return l == 1 && IsSpace(*u); });
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::Trim(XCHAR chTarget) {
  TrimWith(*this, true, true, [chTarget](const T* u, int l) { return UnitIs(u, l, chTarget); });
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::Trim(PCXSTR pszTargets) {
  // A null or empty set trims nothing; it does not fall back to white space.
  if (pszTargets && *pszTargets) TrimWith(*this, true, true, [pszTargets](const T* u, int l) { return UnitInSet(u, l, pszTargets); });
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::TrimLeft() {
  TrimWith(*this, true, false, [](const T* u, int l) { return l == 1 && IsSpace(*u); });
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::TrimLeft(XCHAR chTarget) {
  TrimWith(*this, true, false, [chTarget](const T* u, int l) { return UnitIs(u, l, chTarget); });
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::TrimLeft(PCXSTR pszTargets) {
  if (pszTargets && *pszTargets) TrimWith(*this, true, false, [pszTargets](const T* u, int l) { return UnitInSet(u, l, pszTargets); });
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::TrimRight() {
  TrimWith(*this, false, true, [](const T* u, int l) { return l == 1 && IsSpace(*u); });
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::TrimRight(XCHAR chTarget) {
  TrimWith(*this, false, true, [chTarget](const T* u, int l) { return UnitIs(u, l, chTarget); });
  return *this;
}
template <typename T> CStringT<T>& CStringT<T>::TrimRight(PCXSTR pszTargets) {
  if (pszTargets && *pszTargets) TrimWith(*this, false, true, [pszTargets](const T* u, int l) { return UnitInSet(u, l, pszTargets); });
  return *this;
}

namespace {
// 8-bit text: ASCII letters only; both bytes of a double-byte character stay.
template <bool Upper> void CaseA(char* p, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    // Skips the trail byte, which can have the value of an ASCII letter and would be changed by
    // the case mapping.
    if (IsLeadByte(c)) {
      ++i;
      continue;
    }
    if (Upper && c >= 'a' && c <= 'z') p[i] = static_cast<char>(c - 32);
    if (!Upper && c >= 'A' && c <= 'Z') p[i] = static_cast<char>(c + 32);
  }
}
}  // namespace

template <typename T> CStringT<T>& CStringT<T>::MakeUpper() {
  // Case mapping is one to one, so length and buffer stay. With length 0 neither loop runs, so the
  // shared constant is not written.
  if constexpr (sizeof(T) == 1) CaseA<true>(m_pszData, m_nLength);
  else for (int i = 0; i < m_nLength; ++i) m_pszData[i] = FoldUpper(m_pszData[i]);
  return *this;
}

template <typename T> CStringT<T>& CStringT<T>::MakeLower() {
  if constexpr (sizeof(T) == 1) CaseA<false>(m_pszData, m_nLength);
  else for (int i = 0; i < m_nLength; ++i) m_pszData[i] = FoldLower(m_pszData[i]);
  return *this;
}

template <typename T> CStringT<T>& CStringT<T>::MakeReverse() {
  if constexpr (sizeof(T) == 1) {
    // Characters, not bytes: a double-byte character keeps its byte order.
    CStringT orig(*this);
    // Filled from the back while reading orig, because writing would overwrite characters still to
    // be read. Hex bytes 41, 81 40, 42 with 81 as a lead byte become 42, 81 40, 41.
    int w = m_nLength;
    for (int i = 0, l; i < m_nLength; i += l) {
      l = Unit(orig.m_pszData, i, m_nLength);
      w -= l;
      std::memcpy(m_pszData + w, orig.m_pszData + i, static_cast<size_t>(l));
    }
  } else {
    for (int i = 0, j = m_nLength - 1; i < j; ++i, --j) {
      T c = m_pszData[i];
      m_pszData[i] = m_pszData[j];
      m_pszData[j] = c;
    }
  }
  return *this;
}

// --- system ---------------------------------------------------------------------

template <typename T> BOOL CStringT<T>::GetEnvironmentVariable(PCXSTR pszVar) {
  // Cleared first, so each FALSE return leaves an empty string.
  Empty();
  if (!pszVar || !*pszVar) return FALSE;
  CStringA name;
  // 8-bit names go to getenv unchanged; wide names and values pass through UTF-8.
  if constexpr (sizeof(T) == 1) name = pszVar;
  else NarrowFromWide(CP_UTF8, pszVar, Len(pszVar), name);
  const char* v = std::getenv(name.GetString());
  // A variable that exists but is empty still gives TRUE.
  if (!v) return FALSE;
  if constexpr (sizeof(T) == 1) *this = v;
  else WideFromNarrow(CP_UTF8, v, Len(v), *this);
  return TRUE;
}

// BSTR layout: a 32-bit byte count before the text, then the text and a NUL.
template <typename T> BSTR CStringT<T>::AllocSysString() const {
  CStringW w(*this);
  size_t bytes = static_cast<size_t>(w.GetLength()) * sizeof(wchar_t);
  // Two 32-bit slots precede the text: the first is unused and pads it to offset 8, the second
  // holds the byte count. Three 2-byte characters need 8 + 6 + 2 = 16 bytes.
  char* block = static_cast<char*>(std::malloc(sizeof(uint32_t) * 2 + bytes + sizeof(wchar_t)));
  if (!block) throw std::bad_alloc();
  uint32_t n = static_cast<uint32_t>(bytes);
  std::memcpy(block + sizeof(uint32_t), &n, sizeof n);
  BSTR b = reinterpret_cast<BSTR>(block + sizeof(uint32_t) * 2);
  std::memcpy(b, w.GetString(), bytes);
  b[w.GetLength()] = 0;
  return b;
}

template <typename T> BSTR CStringT<T>::SetSysString(BSTR* pbstr) const {
  if (!pbstr) return nullptr;
  ZkFreeSysString(*pbstr);
  *pbstr = AllocSysString();
  return *pbstr;
}

MFC_API void ZkFreeSysString(BSTR bstr) {
  // Steps back over the same 8 bytes that AllocSysString puts in front, so only its results, or
  // null, may be passed.
  if (bstr) std::free(reinterpret_cast<char*>(bstr) - sizeof(uint32_t) * 2);
}

// The member bodies live in a source file, so these instantiations are what other sources link to;
// they must come after the definitions above.
template class CStringT<wchar_t>;
template class CStringT<char>;
