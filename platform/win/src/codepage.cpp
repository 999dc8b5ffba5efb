// Code-page conversion. UTF-8 is done here; every other code page through
// iconv with one cached converter pair per thread and code page.
#include <iconv.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include "internal.h"

namespace {

std::atomic<UINT> g_acp{0};  // 0: not decided yet

UINT defaultAcp() {
  const char* env = std::getenv("ZK_ACP");
  if (env && *env) {
    char* end = nullptr;
    unsigned long v = std::strtoul(env, &end, 10);
    if (end && *end == 0 && v > 0 && IsValidCodePage((UINT)v)) return (UINT)v;
  }
  return 936;
}

UINT resolveCp(UINT cp) {
  if (cp == CP_ACP || cp == CP_OEMCP || cp == CP_MACCP || cp == CP_THREAD_ACP) return GetACP();
  return cp;
}

const char* iconvName(UINT cp) {
  switch (cp) {
    case 936: return "CP936";
    case 54936: return "GB18030";
    case 950: return "CP950";
    case 932: return "CP932";
    case 949: return "CP949";
    case 874: return "CP874";
    case 437: return "CP437";
    case 850: return "CP850";
    case 866: return "CP866";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 65000: return "UTF-7";
    case 20127: return "ASCII";
    case 20936: return "GB2312";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28605: return "ISO-8859-15";
    default: return nullptr;
  }
}

struct Converters {
  iconv_t toWide = (iconv_t)-1;
  iconv_t fromWide = (iconv_t)-1;
};

// Set when the thread's cache is gone (its thread-local objects are
// destroyed before the program's and the libraries' static ones).
thread_local bool t_cacheGone = false;

struct ConverterCache {
  std::map<UINT, Converters> map;
  ~ConverterCache() {
    for (auto& kv : map) {
      if (kv.second.toWide != (iconv_t)-1) iconv_close(kv.second.toWide);
      if (kv.second.fromWide != (iconv_t)-1) iconv_close(kv.second.fromWide);
    }
    t_cacheGone = true;
  }
};

Converters* converters(UINT cp) {
  thread_local ConverterCache cache;
  // Text converted after the thread's teardown (a destructor at exit) still
  // converts: through a cache of its own that lives to the end.
  thread_local ConverterCache* t_late = nullptr;
  if (t_cacheGone && !t_late) t_late = new ConverterCache;
  ConverterCache& use = t_cacheGone ? *t_late : cache;
  auto it = use.map.find(cp);
  if (it != use.map.end()) return &it->second;
  const char* name = iconvName(cp);
  if (!name) return nullptr;
  Converters c;
  c.toWide = iconv_open("WCHAR_T", name);
  c.fromWide = iconv_open(name, "WCHAR_T");
  if (c.toWide == (iconv_t)-1 || c.fromWide == (iconv_t)-1) {
    if (c.toWide != (iconv_t)-1) iconv_close(c.toWide);
    if (c.fromWide != (iconv_t)-1) iconv_close(c.fromWide);
    return nullptr;
  }
  return &use.map.emplace(cp, c).first->second;
}

// Where converted text goes. Conversions run through small fixed chunks, so
// a size query allocates nothing and a conversion writes straight into the
// caller's buffer: large texts are not copied through temporaries.
template <typename C>
struct BufferOut {
  C* dst = nullptr;  // null: count only
  size_t cap = 0;
  size_t n = 0;
  bool overflow = false;
  void put(const C* p, size_t k) {
    if (dst && !overflow) {
      if (k > cap - n) {
        // Fill what fits, as the short-buffer answer leaves it.
        std::memcpy(dst + n, p, (cap - n) * sizeof(C));
        overflow = true;
      } else {
        std::memcpy(dst + n, p, k * sizeof(C));
      }
    }
    n += k;
  }
};

template <typename S>
struct StringOut {
  S& s;
  void put(const typename S::value_type* p, size_t k) { s.append(p, k); }
};

// Collects single units into a chunk handed on in one piece.
template <typename C, typename Out>
struct Chunked {
  explicit Chunked(Out& o) : out(o) {}
  Out& out;
  C buf[2048];
  size_t k = 0;
  void push(C c) {
    if (k == sizeof buf / sizeof buf[0]) flush();
    buf[k++] = c;
  }
  void flush() {
    if (k) out.put(buf, k);
    k = 0;
  }
};

// Decoding: returns false on an invalid sequence when strict.
template <typename Out>
bool decodeUtf8(const unsigned char* s, size_t n, Out& sink, bool strict) {
  Chunked<wchar_t, Out> out(sink);
  size_t i = 0;
  while (i < n) {
    unsigned c = s[i];
    if (c < 0x80) { out.push((wchar_t)c); ++i; continue; }
    int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? (c <= 0xEF ? 3 : 0) : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    int k = 1;
    bool ok = len != 0;
    for (; ok && k < len; ++k) {
      if (i + k >= n || (s[i + k] & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (ok) {
      if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        ok = false;
    }
    if (!ok) {
      if (strict) return false;
      out.push(L'\xFFFD');
      i += k > 1 ? k : 1;  // skip the maximal bad prefix
      continue;
    }
    out.push((wchar_t)cp);
    i += len;
  }
  out.flush();
  return true;
}

template <typename Out>
bool encodeUtf8(const wchar_t* s, size_t n, Out& sink, bool strict) {
  Chunked<char, Out> out(sink);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = (uint32_t)s[i];
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      if (strict) return false;
      c = 0xFFFD;
    }
    if (c < 0x80) out.push((char)c);
    else if (c < 0x800) { out.push((char)(0xC0 | (c >> 6))); out.push((char)(0x80 | (c & 0x3F))); }
    else if (c < 0x10000) {
      out.push((char)(0xE0 | (c >> 12)));
      out.push((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push((char)(0x80 | (c & 0x3F)));
    } else {
      out.push((char)(0xF0 | (c >> 18)));
      out.push((char)(0x80 | ((c >> 12) & 0x3F)));
      out.push((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push((char)(0x80 | (c & 0x3F)));
    }
  }
  out.flush();
  return true;
}

// Multi-byte → wide through iconv; invalid bytes become U+FFFD (or fail when strict).
template <typename Out>
bool decodeIconv(Converters* cv, const char* s, size_t n, Out& out, bool strict) {
  iconv(cv->toWide, nullptr, nullptr, nullptr, nullptr);
  wchar_t buf[2048];
  char* in = const_cast<char*>(s);
  size_t inLeft = n;
  while (inLeft > 0) {
    char* o = reinterpret_cast<char*>(buf);
    size_t oLeft = sizeof buf;
    size_t r = iconv(cv->toWide, &in, &inLeft, &o, &oLeft);
    out.put(buf, (wchar_t*)o - buf);
    if (r == (size_t)-1) {
      if (errno == E2BIG) continue;
      if (strict) return false;
      const wchar_t bad = L'\xFFFD';
      out.put(&bad, 1);
      // A bad lead byte costs one byte; a cut-off sequence at the end costs the rest.
      if (errno == EINVAL) inLeft = 0;
      else { ++in; --inLeft; }
      iconv(cv->toWide, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return true;
}

template <typename Out>
bool encodeIconv(Converters* cv, const wchar_t* s, size_t n, Out& out, const std::string& defChar,
                 bool& usedDefault, bool strict) {
  iconv(cv->fromWide, nullptr, nullptr, nullptr, nullptr);
  char buf[8192];
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(s));
  size_t inLeft = n * sizeof(wchar_t);
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cv->fromWide, &in, &inLeft, &o, &oLeft);
    out.put(buf, o - buf);
    if (r == (size_t)-1) {
      if (errno == E2BIG) continue;
      if (strict) return false;
      out.put(defChar.data(), defChar.size());
      usedDefault = true;
      in += sizeof(wchar_t);
      inLeft = inLeft >= sizeof(wchar_t) ? inLeft - sizeof(wchar_t) : 0;
      iconv(cv->fromWide, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Flush any shift state.
  char* o = buf;
  size_t oLeft = sizeof buf;
  iconv(cv->fromWide, nullptr, nullptr, &o, &oLeft);
  out.put(buf, o - buf);
  return true;
}

enum class Conv { ok, invalid, badCodePage };

// One decoding pass of a resolved code page into out.
template <typename Out>
Conv decode(UINT cp, const char* src, size_t n, bool strict, Out& out) {
  if (cp == CP_UTF8) return decodeUtf8(reinterpret_cast<const unsigned char*>(src), n, out, strict) ? Conv::ok : Conv::invalid;
  Converters* cv = converters(cp);
  if (!cv) return Conv::badCodePage;
  return decodeIconv(cv, src, n, out, strict) ? Conv::ok : Conv::invalid;
}

// One encoding pass of a resolved code page into out (def: the default character).
template <typename Out>
Conv encode(UINT cp, const wchar_t* src, size_t n, bool strict, const std::string& def, bool& usedDefault, Out& out) {
  if (cp == CP_UTF8) return encodeUtf8(src, n, out, strict) ? Conv::ok : Conv::invalid;
  Converters* cv = converters(cp);
  if (!cv) return Conv::badCodePage;
  return encodeIconv(cv, src, n, out, def, usedDefault, strict) ? Conv::ok : Conv::invalid;
}

bool failed(Conv c) {
  if (c == Conv::ok) return false;
  SetLastError(c == Conv::invalid ? ERROR_NO_UNICODE_TRANSLATION : ERROR_INVALID_PARAMETER);
  return true;
}

}  // namespace

UINT GetACP() {
  UINT cp = g_acp.load();
  if (cp == 0) {
    cp = defaultAcp();
    g_acp.store(cp);
  }
  return cp;
}
UINT GetOEMCP() { return GetACP(); }

void ZkSetAnsiCodePage(UINT cp) { g_acp.store(cp == 0 ? defaultAcp() : cp); }

BOOL IsValidCodePage(UINT cp) {
  if (cp == CP_UTF8) return TRUE;
  return converters(cp) != nullptr;
}

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE c) {
  switch (resolveCp(CodePage)) {
    case 936: case 949: case 950: case 20936: return c >= 0x81 && c <= 0xFE;
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    default: return FALSE;
  }
}
BOOL IsDBCSLeadByte(BYTE c) { return IsDBCSLeadByteEx(CP_ACP, c); }

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR src, int cb, LPWSTR dst, int cch) {
  if (!src || cb == 0 || cch < 0 || (dst && (const void*)dst == (const void*)src)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cb < 0 ? std::strlen(src) + 1 : (size_t)cb;
  UINT cp = resolveCp(CodePage);
  bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
  if (cch != 0 && !dst) {
    // Still report a bad code page or bad input before the missing buffer.
    BufferOut<wchar_t> count;
    if (failed(decode(cp, src, n, strict, count))) return 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cch != 0 && strict) {
    // Invalid input leaves the caller's buffer untouched.
    BufferOut<wchar_t> check;
    if (failed(decode(cp, src, n, strict, check))) return 0;
  }
  BufferOut<wchar_t> out;
  out.dst = cch ? dst : nullptr;
  out.cap = (size_t)cch;
  if (failed(decode(cp, src, n, strict, out))) return 0;
  if (out.overflow) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return (int)out.n;
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR src, int cch, LPSTR dst, int cb,
                        LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!src || cch == 0 || cb < 0 || (dst && (const void*)dst == (const void*)src)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cch < 0 ? std::wcslen(src) + 1 : (size_t)cch;
  UINT cp = resolveCp(CodePage);
  bool strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0;
  if (cp == CP_UTF8 || cp == CP_UTF7) {
    // Windows refuses a default character for the UTF forms.
    if (lpDefaultChar || lpUsedDefaultChar) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  }
  std::string def = "?";
  if (lpDefaultChar && *lpDefaultChar) {
    def.assign(lpDefaultChar, 1);
    if (IsDBCSLeadByteEx(cp, (BYTE)lpDefaultChar[0]) && lpDefaultChar[1]) def.push_back(lpDefaultChar[1]);
  }
  bool usedDefault = false;
  if (cb != 0 && (strict || !dst)) {
    // Invalid input leaves the caller's buffer untouched; a bad code page or
    // bad input is reported before a missing buffer.
    BufferOut<char> check;
    if (failed(encode(cp, src, n, strict, def, usedDefault, check))) return 0;
    if (!dst) {
      if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    usedDefault = false;
  }
  BufferOut<char> out;
  out.dst = cb ? dst : nullptr;
  out.cap = (size_t)cb;
  if (failed(encode(cp, src, n, strict, def, usedDefault, out))) return 0;
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  if (out.overflow) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return (int)out.n;
}

std::string ZkToAnsi(const std::wstring& s) {
  std::string out;
  if (s.empty()) return out;
  StringOut<std::string> sink{out};
  bool usedDefault = false;
  if (encode(GetACP(), s.data(), s.size(), false, "?", usedDefault, sink) != Conv::ok) out.clear();
  return out;
}

std::wstring ZkFromAnsi(const std::string& s) {
  std::wstring out;
  if (s.empty()) return out;
  out.reserve(s.size());
  StringOut<std::wstring> sink{out};
  if (decode(GetACP(), s.data(), s.size(), false, sink) != Conv::ok) out.clear();
  return out;
}

std::string ZkToUtf8(const std::wstring& s) {
  std::string out;
  StringOut<std::string> sink{out};
  encodeUtf8(s.data(), s.size(), sink, false);
  return out;
}

std::wstring ZkFromUtf8(const std::string& s) {
  std::wstring out;
  StringOut<std::wstring> sink{out};
  decodeUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), sink, false);
  return out;
}
