// Code-page conversion. UTF-8 is done here; every other code page through
// iconv with one cached converter pair per thread and code page.
#include <iconv.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>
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

struct ConverterCache {
  std::map<UINT, Converters> map;
  ~ConverterCache() {
    for (auto& kv : map) {
      if (kv.second.toWide != (iconv_t)-1) iconv_close(kv.second.toWide);
      if (kv.second.fromWide != (iconv_t)-1) iconv_close(kv.second.fromWide);
    }
  }
};

Converters* converters(UINT cp) {
  thread_local ConverterCache cache;
  auto it = cache.map.find(cp);
  if (it != cache.map.end()) return &it->second;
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
  return &cache.map.emplace(cp, c).first->second;
}

// Decoding: returns false on an invalid sequence when strict.
bool decodeUtf8(const unsigned char* s, size_t n, std::wstring& out, bool strict) {
  size_t i = 0;
  while (i < n) {
    unsigned c = s[i];
    if (c < 0x80) { out.push_back((wchar_t)c); ++i; continue; }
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
      out.push_back(L'\xFFFD');
      i += k > 1 ? k : 1;  // skip the maximal bad prefix
      continue;
    }
    out.push_back((wchar_t)cp);
    i += len;
  }
  return true;
}

bool encodeUtf8(const wchar_t* s, size_t n, std::string& out, bool strict) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = (uint32_t)s[i];
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      if (strict) return false;
      c = 0xFFFD;
    }
    if (c < 0x80) out.push_back((char)c);
    else if (c < 0x800) { out.push_back((char)(0xC0 | (c >> 6))); out.push_back((char)(0x80 | (c & 0x3F))); }
    else if (c < 0x10000) {
      out.push_back((char)(0xE0 | (c >> 12)));
      out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    } else {
      out.push_back((char)(0xF0 | (c >> 18)));
      out.push_back((char)(0x80 | ((c >> 12) & 0x3F)));
      out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

// Multi-byte → wide through iconv; invalid bytes become U+FFFD (or fail when strict).
bool decodeIconv(Converters* cv, const char* s, size_t n, std::wstring& out, bool strict) {
  iconv(cv->toWide, nullptr, nullptr, nullptr, nullptr);
  std::vector<wchar_t> buf(n + 4);
  char* in = const_cast<char*>(s);
  size_t inLeft = n;
  while (inLeft > 0) {
    char* o = reinterpret_cast<char*>(buf.data());
    size_t oLeft = buf.size() * sizeof(wchar_t);
    size_t r = iconv(cv->toWide, &in, &inLeft, &o, &oLeft);
    out.append(buf.data(), (wchar_t*)o - buf.data());
    if (r == (size_t)-1) {
      if (errno == E2BIG) continue;
      if (strict) return false;
      out.push_back(L'\xFFFD');
      // A bad lead byte costs one byte; a cut-off sequence at the end costs the rest.
      if (errno == EINVAL) inLeft = 0;
      else { ++in; --inLeft; }
      iconv(cv->toWide, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return true;
}

bool encodeIconv(Converters* cv, const wchar_t* s, size_t n, std::string& out, const std::string& defChar,
                 bool& usedDefault, bool strict) {
  iconv(cv->fromWide, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> buf(n * 4 + 8);
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(s));
  size_t inLeft = n * sizeof(wchar_t);
  while (inLeft > 0) {
    char* o = buf.data();
    size_t oLeft = buf.size();
    size_t r = iconv(cv->fromWide, &in, &inLeft, &o, &oLeft);
    out.append(buf.data(), o - buf.data());
    if (r == (size_t)-1) {
      if (errno == E2BIG) continue;
      if (strict) return false;
      out += defChar;
      usedDefault = true;
      in += sizeof(wchar_t);
      inLeft = inLeft >= sizeof(wchar_t) ? inLeft - sizeof(wchar_t) : 0;
      iconv(cv->fromWide, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Flush any shift state.
  char* o = buf.data();
  size_t oLeft = buf.size();
  iconv(cv->fromWide, nullptr, nullptr, &o, &oLeft);
  out.append(buf.data(), o - buf.data());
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
  std::wstring out;
  out.reserve(n);
  bool ok;
  if (cp == CP_UTF8) {
    ok = decodeUtf8(reinterpret_cast<const unsigned char*>(src), n, out, strict);
  } else {
    Converters* cv = converters(cp);
    if (!cv) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    ok = decodeIconv(cv, src, n, out, strict);
  }
  if (!ok) { SetLastError(ERROR_NO_UNICODE_TRANSLATION); return 0; }
  if (cch == 0) return (int)out.size();
  if (!dst) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  if (out.size() > (size_t)cch) {
    std::memcpy(dst, out.data(), cch * sizeof(wchar_t));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size() * sizeof(wchar_t));
  return (int)out.size();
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
  std::string out;
  out.reserve(n * 2);
  bool usedDefault = false;
  bool ok;
  if (cp == CP_UTF8 || cp == CP_UTF7) {
    // Windows refuses a default character for the UTF forms.
    if (lpDefaultChar || lpUsedDefaultChar) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  }
  if (cp == CP_UTF8) {
    ok = encodeUtf8(src, n, out, strict);
  } else {
    Converters* cv = converters(cp);
    if (!cv) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    std::string def = "?";
    if (lpDefaultChar && *lpDefaultChar) {
      def.assign(lpDefaultChar, 1);
      if (IsDBCSLeadByteEx(cp, (BYTE)lpDefaultChar[0]) && lpDefaultChar[1]) def.push_back(lpDefaultChar[1]);
    }
    ok = encodeIconv(cv, src, n, out, def, usedDefault, strict);
  }
  if (!ok) { SetLastError(ERROR_NO_UNICODE_TRANSLATION); return 0; }
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  if (cb == 0) return (int)out.size();
  if (!dst) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  if (out.size() > (size_t)cb) {
    std::memcpy(dst, out.data(), cb);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return (int)out.size();
}

std::string ZkToAnsi(const std::wstring& s) {
  if (s.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, s.data(), (int)s.size(), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  if (n) WideCharToMultiByte(CP_ACP, 0, s.data(), (int)s.size(), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring ZkFromAnsi(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), (int)s.size(), nullptr, 0);
  std::wstring out(n, L'\0');
  if (n) MultiByteToWideChar(CP_ACP, 0, s.data(), (int)s.size(), &out[0], n);
  return out;
}

std::string ZkToUtf8(const std::wstring& s) {
  std::string out;
  encodeUtf8(s.data(), s.size(), out, false);
  return out;
}

std::wstring ZkFromUtf8(const std::string& s) {
  std::wstring out;
  decodeUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), out, false);
  return out;
}
