/*
 * Lets code written against the generic-text macros and the MSVC run-time build on Linux: the
 * macros map to wide functions, and the functions are small inline wrappers or exports of the
 * library. Formatting runs in two stages. A CStringW or CStringA first builds the whole text, then
 * one of the Put helpers in zk_detail writes it to the caller's buffer, and the helper chosen
 * decides what happens to text that is too long. The bounded copies all go through the one
 * template CopyS, told apart by their count and append arguments.
 */
#pragma once
// The C run-time's generic-text names (always the wide forms: the suite is a
// Unicode build) and the MSVC run-time functions Linux lacks. The printf
// family here follows MSVC's rules (see afxstr.h): %s in a wide format is a
// wide text, %ld is 32 bits. Integer readers clamp as MSVC's do (_wtoi gives
// INT_MAX on overflow) and number readers ignore the C locale.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <type_traits>

#include "afxstr.h"
#include "mfc_export.h"

#ifndef _TRUNCATE
// The largest size_t, used as a marker and not as a length. CopyS and PutSecure compare their
// count with it, so an ordinary "no limit" has to be some other value.
#define _TRUNCATE ((size_t)-1)
#endif

typedef wchar_t _TCHAR;
typedef wchar_t _TSCHAR;
typedef wchar_t _TUCHAR;
typedef wchar_t _TXCHAR;
// wint_t rather than wchar_t, so that a variable can hold WEOF as well as any character.
typedef wint_t _TINT;
#ifndef _TEOF
#define _TEOF WEOF
#endif

// --- MSVC run-time functions ----------------------------------------------------
// Case-insensitive comparison: the same folding as CString::CompareNoCase.
MFC_API int _wcsicmp(const wchar_t* a, const wchar_t* b);
MFC_API int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n);
MFC_API int _stricmp(const char* a, const char* b);  // ASCII letters
MFC_API int _strnicmp(const char* a, const char* b, size_t n);
inline int wcsicmp(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }
inline int wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n) { return _wcsnicmp(a, b, n); }
// No locale collation takes place here: the order is that of _wcsicmp.
inline int _wcsicoll(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }
// Case-sensitive and by character code, unlike the two neighbours that ignore case.
inline int _wcsncoll(const wchar_t* a, const wchar_t* b, size_t n) { return std::wcsncmp(a, b, n); }
inline int _wcsnicoll(const wchar_t* a, const wchar_t* b, size_t n) { return _wcsnicmp(a, b, n); }
inline int stricmp(const char* a, const char* b) { return _stricmp(a, b); }
inline int strnicmp(const char* a, const char* b, size_t n) { return _strnicmp(a, b, n); }
inline int _strcmpi(const char* a, const char* b) { return _stricmp(a, b); }
inline int strcmpi(const char* a, const char* b) { return _stricmp(a, b); }

// In place; return their argument.
MFC_API wchar_t* _wcsupr(wchar_t* s);
MFC_API wchar_t* _wcslwr(wchar_t* s);
MFC_API char* _strupr(char* s);
MFC_API char* _strlwr(char* s);
MFC_API wchar_t* _wcsrev(wchar_t* s);
MFC_API char* _strrev(char* s);
// The size is ignored, so s must already be terminated. The comma expression folds the text and
// then yields 0; a null s gives 22 (EINVAL).
inline int _wcsupr_s(wchar_t* s, size_t) { return s ? (_wcsupr(s), 0) : 22; }
inline int _wcslwr_s(wchar_t* s, size_t) { return s ? (_wcslwr(s), 0) : 22; }
// The copy comes from malloc, so the caller releases it with free, not delete. The test is needed
// because the C function may not be given a null pointer.
inline wchar_t* _wcsdup(const wchar_t* s) { return s ? ::wcsdup(s) : nullptr; }
inline char* _strdup(const char* s) { return s ? ::strdup(s) : nullptr; }

// Text to number. Leading blanks and a sign are accepted; reading stops at the
// first character that does not fit; a text that is no number reads 0.
MFC_API int _wtoi(const wchar_t* s);
MFC_API LONG _wtol(const wchar_t* s);  // 32 bits, as MSVC's long
MFC_API int64_t _wtoi64(const wchar_t* s);
MFC_API int64_t _atoi64(const char* s);
MFC_API double _wtof(const wchar_t* s);
MFC_API double _zk_wcstod(const wchar_t* s, wchar_t** end);
MFC_API double _zk_strtod(const char* s, char** end);
MFC_API long _zk_wcstol(const wchar_t* s, wchar_t** end, int base);            // clamped to 32 bits
MFC_API unsigned long _zk_wcstoul(const wchar_t* s, wchar_t** end, int base);  // wraps as MSVC's, 32 bits
MFC_API int64_t _wcstoi64(const wchar_t* s, wchar_t** end, int base);
MFC_API uint64_t _wcstoui64(const wchar_t* s, wchar_t** end, int base);
// Overflow clamps to the 64-bit limits, as strtoll does.
inline int64_t _strtoi64(const char* s, char** end, int base) { return std::strtoll(s, end, base); }
inline uint64_t _strtoui64(const char* s, char** end, int base) { return std::strtoull(s, end, base); }
inline double _atof_c(const char* s) { return _zk_strtod(s, nullptr); }

// Number to text (lower-case digits; a minus sign only in base 10).
MFC_API wchar_t* _itow(int value, wchar_t* buf, int radix);
MFC_API wchar_t* _ltow(LONG value, wchar_t* buf, int radix);
MFC_API wchar_t* _ultow(ULONG value, wchar_t* buf, int radix);
MFC_API wchar_t* _i64tow(int64_t value, wchar_t* buf, int radix);
MFC_API wchar_t* _ui64tow(uint64_t value, wchar_t* buf, int radix);
MFC_API char* _itoa(int value, char* buf, int radix);
MFC_API char* _ltoa(LONG value, char* buf, int radix);
MFC_API char* _ultoa(ULONG value, char* buf, int radix);
MFC_API char* _i64toa(int64_t value, char* buf, int radix);
MFC_API char* _ui64toa(uint64_t value, char* buf, int radix);
inline char* itoa(int value, char* buf, int radix) { return _itoa(value, buf, radix); }
// Converts into a local array first, so buf is written only once the length is known to fit. The
// comparison is >= because the terminator needs a place too: -12 in base 10 has length 3, so n = 3
// gives 34 (ERANGE) and n = 4 succeeds. On failure buf keeps its former content, unlike with the
// bounded copies below.
inline int _itow_s(int v, wchar_t* buf, size_t n, int radix) {
  wchar_t t[72];
  _itow(v, t, radix);
  if (!buf || std::wcslen(t) >= n) return 34;
  std::wcscpy(buf, t);
  return 0;
}
inline int _i64tow_s(int64_t v, wchar_t* buf, size_t n, int radix) {
  // 72 places cover the longest case: 64 binary digits and the terminator.
  wchar_t t[72];
  _i64tow(v, t, radix);
  if (!buf || std::wcslen(t) >= n) return 34;
  std::wcscpy(buf, t);
  return 0;
}
inline int _itoa_s(int v, char* buf, size_t n, int radix) {
  char t[72];
  _itoa(v, t, radix);
  if (!buf || std::strlen(t) >= n) return 34;
  std::strcpy(buf, t);
  return 0;
}

// MSVC's two-argument wcstok (state kept per thread).
MFC_API wchar_t* _zk_wcstok(wchar_t* s, const wchar_t* delims);
// An overload beside the standard three-argument wcstok; the number of arguments picks between
// them.
inline wchar_t* wcstok(wchar_t* s, const wchar_t* delims) { return _zk_wcstok(s, delims); }

// The environment as wide texts; the pointer stays valid for the process.
MFC_API wchar_t* _wgetenv(const wchar_t* name);

// --- bounded copies (error 0, else the text is emptied and ERANGE/EINVAL) ----
namespace zk_detail {
// Copies at most count characters of src into dst, which has size elements including the
// terminator; with append it starts at the end of the text already there. Returns 0, 22 (EINVAL),
// 34 (ERANGE) or 80 when the text was cut. With size 4 and src "abcdef", count 2 stores "ab" and
// returns 0, _TRUNCATE stores "abc" and returns 80, and a count of 6 empties dst and returns 34.
template <typename C> int CopyS(C* dst, size_t size, const C* src, size_t count, bool append) {
  // Nothing can be written here, not even a terminator, so this test comes before any access to
  // dst.
  if (!dst || size == 0) return 22;
  if (!src) {
    dst[0] = 0;
    return 22;
  }
  size_t start = 0;
  if (append) {
    while (start < size && dst[start]) ++start;
    // No terminator within size elements means dst holds no valid text to append to. Leaving here
    // also guarantees start < size for the subtraction further down.
    if (start == size) {
      dst[0] = 0;
      return 22;
    }
  }
  // Tests count before reading src[n], so src needs no terminator if it has at least count
  // characters.
  size_t n = 0;
  while (n < count && src[n]) ++n;
  bool truncate = count == _TRUNCATE;
  // Equality already fails, since the terminator takes the last element.
  if (start + n >= size) {
    if (!truncate) {
      // When appending, this drops the text that was there before as well, not just the new part.
      dst[0] = 0;
      return 34;
    }
    // Cannot wrap, because start is below size. If dst is already full up to its terminator, n
    // becomes 0 and the old text stays as it was.
    n = size - start - 1;
    // memmove because the two ranges may overlap. The factor sizeof(C) turns characters into
    // bytes, and a wchar_t has four of them on Linux.
    std::memmove(dst + start, src, n * sizeof(C));
    dst[start + n] = 0;
    return 80;  // STRUNCATE
  }
  std::memmove(dst + start, src, n * sizeof(C));
  dst[start + n] = 0;
  return 0;
}
}  // namespace zk_detail

// SIZE_MAX - 1 means "no limit" yet differs from _TRUNCATE by one, so a text that is too long is
// an error here and is not cut.
inline int wcscpy_s(wchar_t* d, size_t n, const wchar_t* s) { return zk_detail::CopyS(d, n, s, SIZE_MAX - 1, false); }
// The caller's count goes through unchanged, so _TRUNCATE passed here does ask for cutting.
inline int wcsncpy_s(wchar_t* d, size_t n, const wchar_t* s, size_t c) { return zk_detail::CopyS(d, n, s, c, false); }
inline int wcscat_s(wchar_t* d, size_t n, const wchar_t* s) { return zk_detail::CopyS(d, n, s, SIZE_MAX - 1, true); }
inline int wcsncat_s(wchar_t* d, size_t n, const wchar_t* s, size_t c) { return zk_detail::CopyS(d, n, s, c, true); }
inline int strcpy_s(char* d, size_t n, const char* s) { return zk_detail::CopyS(d, n, s, SIZE_MAX - 1, false); }
inline int strncpy_s(char* d, size_t n, const char* s, size_t c) { return zk_detail::CopyS(d, n, s, c, false); }
inline int strcat_s(char* d, size_t n, const char* s) { return zk_detail::CopyS(d, n, s, SIZE_MAX - 1, true); }
inline int strncat_s(char* d, size_t n, const char* s, size_t c) { return zk_detail::CopyS(d, n, s, c, true); }
// The array forms deduce the size from the argument, so they accept real arrays only; a pointer
// needs the form with an explicit size.
template <size_t N> int wcscpy_s(wchar_t (&d)[N], const wchar_t* s) { return wcscpy_s(d, N, s); }
template <size_t N> int wcsncpy_s(wchar_t (&d)[N], const wchar_t* s, size_t c) { return wcsncpy_s(d, N, s, c); }
template <size_t N> int wcscat_s(wchar_t (&d)[N], const wchar_t* s) { return wcscat_s(d, N, s); }
template <size_t N> int strcpy_s(char (&d)[N], const char* s) { return strcpy_s(d, N, s); }
template <size_t N> int strncpy_s(char (&d)[N], const char* s, size_t c) { return strncpy_s(d, N, s, c); }
template <size_t N> int strcat_s(char (&d)[N], const char* s) { return strcat_s(d, N, s); }

// --- printf family with MSVC's rules -------------------------------------------------
namespace zk_detail {
// Copies formatted text out: into an array at most its size (truncated, -1),
// into a bare pointer as it is (the caller sized it, as with MSVC).
template <typename B, typename C> int PutFormatted(B&& buf, const CStringT<C>& s) {
  // For an lvalue B deduces to a reference type, and is_array is false for a reference, so the
  // reference has to come off first.
  typedef typename std::remove_reference<B>::type BT;
  // Decided at compile time, so just the branch that suits the buffer's type is instantiated.
  if constexpr (std::is_array<BT>::value) {
    const size_t n = std::extent<BT>::value;
    size_t len = static_cast<size_t>(s.GetLength());
    // An array of 8 given 10 characters receives the first 7 and a terminator, and the result is
    // -1.
    if (len >= n) {
      std::memcpy(buf, s.GetString(), (n - 1) * sizeof(C));
      buf[n - 1] = 0;
      return -1;
    }
    // The extra element copies the terminator along with the text.
    std::memcpy(buf, s.GetString(), (len + 1) * sizeof(C));
    return static_cast<int>(len);
  } else {
    C* p = buf;
    if (!p) return -1;
    std::memcpy(p, s.GetString(), (static_cast<size_t>(s.GetLength()) + 1) * sizeof(C));
    return s.GetLength();
  }
}
// At most `count` characters; a terminator only when there is room (MSVC's
// _snprintf). -1 when the text was cut.
template <typename C> int PutCounted(C* buf, size_t count, const CStringT<C>& s) {
  // With count 4, "abc" is stored with a terminator and returns 3, "abcd" fills the buffer without
  // one and returns 4, and "abcde" stores "abcd" and returns -1. Callers must therefore add a
  // terminator themselves when the text may reach count.
  size_t len = static_cast<size_t>(s.GetLength());
  if (!buf) return -1;
  if (len > count) {
    std::memcpy(buf, s.GetString(), count * sizeof(C));
    return -1;
  }
  std::memcpy(buf, s.GetString(), len * sizeof(C));
  if (len < count) buf[len] = 0;
  return static_cast<int>(len);
}
// The _s forms: always terminated; with _TRUNCATE cut to fit (-1), otherwise
// text that does not fit empties the buffer (-1).
template <typename C> int PutSecure(C* buf, size_t size, size_t count, const CStringT<C>& s) {
  // Ruling out size 0 first keeps size - 1 below from wrapping to a huge value.
  if (!buf || size == 0) return -1;
  size_t len = static_cast<size_t>(s.GetLength());
  // The most characters that may be stored, with one element kept for the terminator. For size 8
  // this is 7 with _TRUNCATE, 3 with count 3, and 7 with count 20.
  size_t limit = count == _TRUNCATE ? size - 1 : (count < size - 1 ? count : size - 1);
  if (len > limit) {
    // A count smaller than the room also cuts instead of emptying: size 8, count 3 and five
    // characters leave the first three and return -1. Emptying is left for a text that overruns
    // the buffer itself, such as ten characters with size 8 and count 20.
    if (count == _TRUNCATE || count < size - 1) {
      std::memcpy(buf, s.GetString(), limit * sizeof(C));
      buf[limit] = 0;
      return -1;
    }
    buf[0] = 0;
    return -1;
  }
  std::memcpy(buf, s.GetString(), len * sizeof(C));
  buf[len] = 0;
  return static_cast<int>(len);
}
}  // namespace zk_detail

// The buffer's type sets the bound: an array is cut to its size, while a pointer, including an
// array parameter that has decayed to one, is written without a limit. As the text is complete in
// s before buf is touched, buf may also be one of the arguments.
template <typename B, typename... A> int _swprintf(B&& buf, const wchar_t* fmt, const A&... a) {
  CStringW s;
  s.Format(fmt, a...);
  return zk_detail::PutFormatted(buf, s);
}
template <typename... A> int swprintf_s(wchar_t* buf, size_t size, const wchar_t* fmt, const A&... a) {
  CStringW s;
  s.Format(fmt, a...);
  // Passing size as the count as well makes an overlong text empty the buffer rather than be cut.
  return zk_detail::PutSecure(buf, size, size, s);
}
template <size_t N, typename... A> int swprintf_s(wchar_t (&buf)[N], const wchar_t* fmt, const A&... a) {
  // The cast turns the array into a pointer, so the call goes to the overload that takes a size.
  return swprintf_s(static_cast<wchar_t*>(buf), N, fmt, a...);
}
template <typename... A> int _snwprintf(wchar_t* buf, size_t count, const wchar_t* fmt, const A&... a) {
  CStringW s;
  s.Format(fmt, a...);
  return zk_detail::PutCounted(buf, count, s);
}
template <typename... A> int _snwprintf_s(wchar_t* buf, size_t size, size_t count, const wchar_t* fmt, const A&... a) {
  CStringW s;
  s.Format(fmt, a...);
  return zk_detail::PutSecure(buf, size, count, s);
}
template <size_t N, typename... A> int _snwprintf_s(wchar_t (&buf)[N], size_t count, const wchar_t* fmt, const A&... a) {
  return _snwprintf_s(static_cast<wchar_t*>(buf), N, count, fmt, a...);
}
template <typename... A> int _scwprintf(const wchar_t* fmt, const A&... a) {
  CStringW s;
  s.Format(fmt, a...);
  // The length excludes the terminator, so a buffer for the text needs one element more.
  return s.GetLength();
}
template <typename B, typename... A> int _zk_sprintf(B&& buf, const char* fmt, const A&... a) {
  CStringA s;
  s.Format(fmt, a...);
  return zk_detail::PutFormatted(buf, s);
}
template <typename... A> int sprintf_s(char* buf, size_t size, const char* fmt, const A&... a) {
  CStringA s;
  s.Format(fmt, a...);
  return zk_detail::PutSecure(buf, size, size, s);
}
template <size_t N, typename... A> int sprintf_s(char (&buf)[N], const char* fmt, const A&... a) {
  return sprintf_s(static_cast<char*>(buf), N, fmt, a...);
}
template <typename... A> int _snprintf(char* buf, size_t count, const char* fmt, const A&... a) {
  CStringA s;
  s.Format(fmt, a...);
  return zk_detail::PutCounted(buf, count, s);
}
template <typename... A> int _snprintf_s(char* buf, size_t size, size_t count, const char* fmt, const A&... a) {
  CStringA s;
  s.Format(fmt, a...);
  return zk_detail::PutSecure(buf, size, count, s);
}
template <size_t N, typename... A> int _snprintf_s(char (&buf)[N], size_t count, const char* fmt, const A&... a) {
  return _snprintf_s(static_cast<char*>(buf), N, count, fmt, a...);
}
// va_list forms.
inline int _vswprintf(wchar_t* buf, const wchar_t* fmt, va_list ap) {
  CStringW s;
  s.FormatV(fmt, ap);
  // buf is a plain pointer here, so PutFormatted takes its unbounded branch and the caller must
  // have made enough room.
  return zk_detail::PutFormatted(buf, s);
}
inline int vswprintf_s(wchar_t* buf, size_t size, const wchar_t* fmt, va_list ap) {
  CStringW s;
  s.FormatV(fmt, ap);
  return zk_detail::PutSecure(buf, size, size, s);
}
inline int _vsnwprintf(wchar_t* buf, size_t count, const wchar_t* fmt, va_list ap) {
  CStringW s;
  s.FormatV(fmt, ap);
  return zk_detail::PutCounted(buf, count, s);
}
inline int _vsnwprintf_s(wchar_t* buf, size_t size, size_t count, const wchar_t* fmt, va_list ap) {
  CStringW s;
  s.FormatV(fmt, ap);
  return zk_detail::PutSecure(buf, size, count, s);
}
inline int _vscwprintf(const wchar_t* fmt, va_list ap) {
  CStringW s;
  // Treat ap as used up afterwards. A caller that measures first and then formats needs a va_copy
  // for the second pass.
  s.FormatV(fmt, ap);
  return s.GetLength();
}
inline int vsprintf_s(char* buf, size_t size, const char* fmt, va_list ap) {
  CStringA s;
  s.FormatV(fmt, ap);
  return zk_detail::PutSecure(buf, size, size, s);
}
inline int _vsnprintf(char* buf, size_t count, const char* fmt, va_list ap) {
  CStringA s;
  s.FormatV(fmt, ap);
  return zk_detail::PutCounted(buf, count, s);
}
// Console output: the text goes to stdout as UTF-8.
MFC_API int _zk_putws_utf8(const wchar_t* text, int length);
template <typename... A> int _zk_wprintf(const wchar_t* fmt, const A&... a) {
  CStringW s;
  s.Format(fmt, a...);
  return _zk_putws_utf8(s.GetString(), s.GetLength());
}

// --- generic-text names ----------------------------------------------------------
#define _tcslen wcslen
#define _tcsnlen wcsnlen
#define _tcsclen wcslen
#define _tcscpy wcscpy
#define _tcscpy_s wcscpy_s
#define _tcsncpy wcsncpy
#define _tcsncpy_s wcsncpy_s
#define _tcscat wcscat
#define _tcscat_s wcscat_s
#define _tcsncat wcsncat
#define _tcsncat_s wcsncat_s
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
// The "character" and "count" names coincide, because in wide text one element is one character.
#define _tcsnccmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcsncicmp _wcsnicmp
// Follows the C locale, whereas _tcsicoll below does not.
#define _tcscoll wcscoll
#define _tcsicoll _wcsicoll
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcsspn wcsspn
#define _tcscspn wcscspn
#define _tcspbrk wcspbrk
#define _tcstok _zk_wcstok
#define _tcsdup _wcsdup
#define _tcsupr _wcsupr
#define _tcslwr _wcslwr
#define _tcsupr_s _wcsupr_s
#define _tcslwr_s _wcslwr_s
#define _tcsrev _wcsrev
#define _tcsftime wcsftime
#define _tcsinc(p) ((p) + 1)
// start is never evaluated, so the caller must make sure that p is past the beginning.
#define _tcsdec(start, p) ((p) - 1)
// Reads the character at p without advancing p.
#define _tcsnextc(p) ((unsigned int)*(p))

#define _ttoi _wtoi
#define _tstoi _wtoi
#define _ttol _wtol
#define _tstol _wtol
#define _ttoi64 _wtoi64
#define _tstoi64 _wtoi64
#define _tstof _wtof
#define _ttof _wtof
#define _tcstod _zk_wcstod
#define _tcstol _zk_wcstol
#define _tcstoul _zk_wcstoul
#define _tcstoi64 _wcstoi64
#define _tcstoui64 _wcstoui64
#define _itot _itow
#define _itot_s _itow_s
#define _ltot _ltow
#define _ultot _ultow
#define _i64tot _i64tow
#define _i64tot_s _i64tow_s
#define _ui64tot _ui64tow

// Goes to the template above and takes no size, so the buffer's type decides whether the text is
// bounded.
#define _stprintf _swprintf
#define _stprintf_s swprintf_s
#define _sntprintf _snwprintf
#define _sntprintf_s _snwprintf_s
#define _sctprintf _scwprintf
#define _vstprintf _vswprintf
#define _vstprintf_s vswprintf_s
#define _vsntprintf _vsnwprintf
#define _vsntprintf_s _vsnwprintf_s
#define _vsctprintf _vscwprintf
#define _tprintf _zk_wprintf
#define _tgetenv _wgetenv

// A macro is expanded only where it is used, so the wide path and file functions need to be
// declared there, not here.
#define _tsplitpath _wsplitpath
#define _tsplitpath_s _wsplitpath_s
#define _tmakepath _wmakepath
#define _tmakepath_s _wmakepath_s
#define _tfopen _wfopen
#define _tremove _wremove
#define _trename _wrename
#define _taccess _waccess
#define _tunlink _wunlink

// These classifications depend on the C locale's character type setting, unlike the number readers
// above.
#define _istalpha iswalpha
#define _istdigit iswdigit
#define _istxdigit iswxdigit
#define _istalnum iswalnum
#define _istspace iswspace
#define _istupper iswupper
#define _istlower iswlower
#define _istpunct iswpunct
#define _istprint iswprint
#define _istgraph iswgraph
#define _istcntrl iswcntrl
// The cast turns a negative value into a large one, so -1 is rejected by the single comparison.
#define _istascii(c) ((unsigned)(c) < 0x80)
// Wide text has no lead bytes, so this is constantly 0 and c is not evaluated.
#define _istlead(c) 0
#define _totupper towupper
#define _totlower towlower
