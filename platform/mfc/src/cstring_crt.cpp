// MSVC run-time text functions that glibc lacks or defines differently.
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <list>
#include <locale.h>
#include <map>
#include <mutex>
#include <string>

#include "cstring_internal.h"
#include "tchar.h"

using zk_str::FoldLower;
using zk_str::FoldUpper;

namespace {

// Takes the space character and codes 9 to 13 (tab, line feed, vertical tab, form feed, carriage
// return). It asks no locale, so the result stays the same after setlocale.
template <typename C> bool Blank(C c) { return c == ' ' || (c >= 9 && c <= 13); }


// Folds A to Z only: 'A' (65) becomes 97. Taking an unsigned char keeps bytes from 128 up as
// positive values, so _strnicmp orders them after ASCII.
int AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Decimal digits after optional blanks and sign, saturating at the bounds.
template <typename C> long long ReadDecimal(const C* s, long long lo, long long hi) {
  if (!s) return 0;
  while (Blank(*s)) ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  // The largest magnitude accepted is one above hi, which is the magnitude of lo: 2147483648 for
  // the int range. The cast comes before the addition because INT64_MAX + 1 only fits the unsigned
  // type.
  const unsigned long long limit = static_cast<unsigned long long>(hi) + 1;
  unsigned long long mag = 0;
  bool over = false;
  for (; *s >= '0' && *s <= '9'; ++s) {
    unsigned d = static_cast<unsigned>(*s - '0');
    if (over) continue;
    // Tests mag * 10 + d > limit without computing a product that could wrap. With limit
    // 2147483648 and mag 214748364, a next digit of 8 gives (limit - 8) / 10 = 214748364 and is
    // accepted, while 9 gives 214748363 and saturates.
    if (mag > (limit - d) / 10) over = true;
    else mag = mag * 10 + d;
  }
  // A magnitude equal to limit returns lo directly, because negating it as a long long would
  // overflow when lo is INT64_MIN.
  if (neg) return (over || mag == limit) ? lo : -static_cast<long long>(mag);
  if (over || mag > static_cast<unsigned long long>(hi)) return hi;
  return static_cast<long long>(mag);
}

// Creates the "C" locale on the first call and keeps it for the life of the process. The number
// readers pass it explicitly so that the decimal point is '.' whatever setlocale has chosen.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Writes into the caller's buffer with no length check. The longest result is a 64-bit value in
// radix 2, which needs 64 digits and the terminator; a radix outside 2 to 36 gives an empty text.
template <typename C> C* ToText(unsigned long long mag, bool neg, C* buf, int radix) {
  if (!buf) return buf;
  if (radix < 2 || radix > 36) {
    buf[0] = 0;
    return buf;
  }
  C tmp[72];
  int n = 0;
  // Digits come out lowest first, so they are collected in tmp and copied back in reverse. The
  // loop body runs at least once, which makes 0 print as "0".
  do {
    unsigned d = static_cast<unsigned>(mag % static_cast<unsigned>(radix));
    tmp[n++] = static_cast<C>(d < 10 ? '0' + d : 'a' + d - 10);
    mag /= static_cast<unsigned>(radix);
  } while (mag);
  int w = 0;
  if (neg) buf[w++] = '-';
  while (n) buf[w++] = tmp[--n];
  buf[w] = 0;
  return buf;
}

template <typename C> C* SignedText(long long v, C* buf, int radix, int bits) {
  // Only radix 10 shows a minus sign. Subtracting from zero in unsigned arithmetic gives the
  // magnitude even for INT64_MIN, whose positive value no long long can hold.
  if (radix == 10 && v < 0) return ToText(0ULL - static_cast<unsigned long long>(v), true, buf, radix);
  unsigned long long u = static_cast<unsigned long long>(v);
  // Drops the sign extension of a 32-bit argument in other radixes: -255 in radix 16 prints
  // "ffffff01", not sixteen digits.
  if (bits == 32) u &= 0xFFFFFFFFULL;
  return ToText(u, false, buf, radix);
}

}  // namespace

MFC_API int _wcsicmp(const wchar_t* a, const wchar_t* b) {
  // A null text sorts before any other text and equals another null.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (;; ++a, ++b) {
    wchar_t x = FoldLower(*a), y = FoldLower(*b);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
    if (!x) return 0;
  }
}

MFC_API int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (; n; --n, ++a, ++b) {
    wchar_t x = FoldLower(*a), y = FoldLower(*b);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
    if (!x) return 0;
  }
  return 0;
}

MFC_API int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, SIZE_MAX); }

// Returns the difference of the first unequal folded bytes, or 0 once n bytes match or both texts
// end. _stricmp relies on the end test, as it passes SIZE_MAX for n.
MFC_API int _strnicmp(const char* a, const char* b, size_t n) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (; n; --n, ++a, ++b) {
    int x = AsciiLower(static_cast<unsigned char>(*a)), y = AsciiLower(static_cast<unsigned char>(*b));
    if (x != y) return x - y;
    if (!x) return 0;
  }
  return 0;
}

MFC_API wchar_t* _wcsupr(wchar_t* s) {
  for (wchar_t* p = s; p && *p; ++p) *p = FoldUpper(*p);
  return s;
}

MFC_API wchar_t* _wcslwr(wchar_t* s) {
  for (wchar_t* p = s; p && *p; ++p) *p = FoldLower(*p);
  return s;
}

// Bytes outside a to z stay as they are, so multi-byte UTF-8 sequences pass through unchanged.
MFC_API char* _strupr(char* s) {
  for (char* p = s; p && *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  return s;
}

MFC_API char* _strlwr(char* s) {
  for (char* p = s; p && *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
  return s;
}

MFC_API wchar_t* _wcsrev(wchar_t* s) {
  if (!s) return s;
  // j is one past the last character still to swap, so an empty text (j = 0) needs no subtraction
  // that would wrap. For three characters it swaps 0 and 2, then stops at i = 1, j = 2.
  for (size_t i = 0, j = std::wcslen(s); i + 1 < j; ++i, --j) std::swap(s[i], s[j - 1]);
  return s;
}

MFC_API char* _strrev(char* s) {
  if (!s) return s;
  for (size_t i = 0, j = std::strlen(s); i + 1 < j; ++i, --j) std::swap(s[i], s[j - 1]);
  return s;
}

MFC_API int _wtoi(const wchar_t* s) { return static_cast<int>(ReadDecimal(s, INT_MIN, INT_MAX)); }
MFC_API LONG _wtol(const wchar_t* s) { return static_cast<LONG>(ReadDecimal(s, INT32_MIN, INT32_MAX)); }
MFC_API int64_t _wtoi64(const wchar_t* s) { return ReadDecimal(s, INT64_MIN, INT64_MAX); }
MFC_API int64_t _atoi64(const char* s) { return ReadDecimal(s, INT64_MIN, INT64_MAX); }

MFC_API double _zk_wcstod(const wchar_t* s, wchar_t** end) {
  if (!s) {
    if (end) *end = nullptr;
    return 0.0;
  }
  return wcstod_l(s, end, CLocale());
}

MFC_API double _zk_strtod(const char* s, char** end) {
  if (!s) {
    if (end) *end = nullptr;
    return 0.0;
  }
  return strtod_l(s, end, CLocale());
}

MFC_API double _wtof(const wchar_t* s) { return _zk_wcstod(s, nullptr); }

MFC_API long _zk_wcstol(const wchar_t* s, wchar_t** end, int base) {
  if (!s) {
    if (end) *end = nullptr;
    return 0;
  }
  // Parses in 64 bits and then clamps, because long has 64 bits on LP64 platforms while callers
  // expect the 32-bit range. 3000000000 gives 2147483647 with errno set to ERANGE.
  long long v = std::wcstoll(s, end, base);
  if (v > INT32_MAX) {
    errno = ERANGE;
    return INT32_MAX;
  }
  if (v < INT32_MIN) {
    errno = ERANGE;
    return INT32_MIN;
  }
  return static_cast<long>(v);
}

MFC_API unsigned long _zk_wcstoul(const wchar_t* s, wchar_t** end, int base) {
  if (!s) {
    if (end) *end = nullptr;
    return 0;
  }
  const wchar_t* p = s;
  while (Blank(*p)) ++p;
  bool neg = false;
  if (*p == L'+' || *p == L'-') neg = *p++ == L'-';
  // The sign has already been taken, and wcstoull would accept blanks and a second sign of its
  // own. Texts such as "+-5" or "- 5" are therefore refused here, with end set back to the start.
  if (Blank(*p) || *p == L'+' || *p == L'-') {
    if (end) *end = const_cast<wchar_t*>(s);
    return 0;
  }
  wchar_t* e = nullptr;
  // Cleared so that the ERANGE test below sees only this call's overflow; a successful call leaves
  // errno at 0.
  errno = 0;
  unsigned long long m = std::wcstoull(p, &e, base);
  if (e == p) {
    if (end) *end = const_cast<wchar_t*>(s);
    return 0;
  }
  if (end) *end = e;
  if (errno == ERANGE || m > UINT32_MAX) {
    errno = ERANGE;
    return UINT32_MAX;
  }
  uint32_t v = static_cast<uint32_t>(m);
  // Negation wraps modulo 2^32, so "-1" gives 4294967295. An overflow has already returned
  // UINT32_MAX, whatever the sign.
  return neg ? static_cast<uint32_t>(0u - v) : v;
}

MFC_API int64_t _wcstoi64(const wchar_t* s, wchar_t** end, int base) {
  if (!s) {
    if (end) *end = nullptr;
    return 0;
  }
  return std::wcstoll(s, end, base);
}

MFC_API uint64_t _wcstoui64(const wchar_t* s, wchar_t** end, int base) {
  if (!s) {
    if (end) *end = nullptr;
    return 0;
  }
  return std::wcstoull(s, end, base);
}

MFC_API wchar_t* _itow(int v, wchar_t* buf, int radix) { return SignedText(v, buf, radix, 32); }
MFC_API wchar_t* _ltow(LONG v, wchar_t* buf, int radix) { return SignedText(v, buf, radix, 32); }
MFC_API wchar_t* _ultow(ULONG v, wchar_t* buf, int radix) { return ToText<wchar_t>(v, false, buf, radix); }
MFC_API wchar_t* _i64tow(int64_t v, wchar_t* buf, int radix) { return SignedText(v, buf, radix, 64); }
MFC_API wchar_t* _ui64tow(uint64_t v, wchar_t* buf, int radix) { return ToText<wchar_t>(v, false, buf, radix); }
MFC_API char* _itoa(int v, char* buf, int radix) { return SignedText(v, buf, radix, 32); }
MFC_API char* _ltoa(LONG v, char* buf, int radix) { return SignedText(v, buf, radix, 32); }
MFC_API char* _ultoa(ULONG v, char* buf, int radix) { return ToText<char>(v, false, buf, radix); }
MFC_API char* _i64toa(int64_t v, char* buf, int radix) { return SignedText(v, buf, radix, 64); }
MFC_API char* _ui64toa(uint64_t v, char* buf, int radix) { return ToText<char>(v, false, buf, radix); }

MFC_API wchar_t* _zk_wcstok(wchar_t* s, const wchar_t* delims) {
  // The position is kept per thread, so two tokenisations cannot be interleaved on one thread. The
  // buffer is cut in place and must stay alive until the last call. With "a,,b" and "," the calls
  // return "a", "b" and null: runs of delimiters give no empty tokens.
  thread_local wchar_t* next = nullptr;
  if (!delims) return nullptr;
  wchar_t* p = s ? s : next;
  if (!p) return nullptr;
  while (*p && std::wcschr(delims, *p)) ++p;
  if (!*p) {
    next = nullptr;
    return nullptr;
  }
  wchar_t* token = p;
  while (*p && !std::wcschr(delims, *p)) ++p;
  if (*p) {
    *p = 0;
    next = p + 1;
  } else {
    // Leaves next on the terminator, so the following call finds no token, clears next and returns
    // null.
    next = p;
  }
  return token;
}

MFC_API wchar_t* _wgetenv(const wchar_t* name) {
  if (!name) return nullptr;
  CStringA n;
  zk_str::NarrowFromWide(CP_UTF8, name, static_cast<int>(std::wcslen(name)), n);
  static std::mutex lock;
  static auto* values = new std::map<std::string, std::list<std::wstring>>;  // every text handed out stays
  std::lock_guard<std::mutex> g(lock);
  const char* v = std::getenv(n.GetString());
  if (!v) return nullptr;
  CStringW w;
  zk_str::WideFromNarrow(CP_UTF8, v, static_cast<int>(std::strlen(v)), w);
  // Returned pointers stay valid because list nodes do not move when more are added. A new text is
  // stored only if it differs from the last one for that name, so repeated reads of an unchanged
  // variable do not grow the list.
  std::list<std::wstring>& seen = (*values)[n.GetString()];
  if (seen.empty() || seen.back() != w.GetString()) seen.emplace_back(w.GetString());
  return &seen.back()[0];
}

MFC_API int _zk_putws_utf8(const wchar_t* text, int length) {
  CStringA u;
  zk_str::NarrowFromWide(CP_UTF8, text, length, u);
  std::fwrite(u.GetString(), 1, static_cast<size_t>(u.GetLength()), stdout);
  // Counts the wide characters passed in, not the UTF-8 bytes written.
  return length;
}
