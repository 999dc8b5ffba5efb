// Profile (INI) files. Every call reads the file anew (no cache), so two
// callers on one path see each other's writes at once. Writes rewrite the
// whole file through a temporary file + rename, keeping the file's encoding
// (ANSI code page, UTF-8 with BOM or UTF-16LE with BOM) and line ends; lines
// that are not touched are written back with their original bytes, so bytes
// the code page cannot decode survive a write to another line.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>
#include "internal.h"

namespace {

enum class Enc { Ansi, Utf8Bom, Utf16Le };

struct Ini {
  bool cut = false;  // too large to hold whole: readable, never rewritten
  Enc enc = Enc::Ansi;
  bool crlf = true;
  bool finalNewline = true;
  std::vector<std::wstring> lines;
  // Each line as read: its text and its bytes (without the line end).
  std::vector<std::pair<std::wstring, std::string>> original;
  bool read = false;  // loaded from the file, whose bytes were these
  std::string bytes;
};

std::mutex g_iniMutex;  // one writer at a time within the process

// One writer at a time across processes: writers hold an exclusive flock on
// the file's folder while they read, change and replace the file (readers need
// no lock: the rename replaces the file whole).
struct FolderLock {
  int fd = -1;
  explicit FolderLock(const std::string& file) {
    size_t slash = file.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
      while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
  }
  ~FolderLock() {
    if (fd >= 0) close(fd);
  }
};
const size_t kMaxIniBytes = 64u << 20;

const wchar_t* kBlank = L" \t";

std::wstring trim(const std::wstring& s) {
  size_t a = s.find_first_not_of(kBlank);
  if (a == std::wstring::npos) return std::wstring();
  size_t b = s.find_last_not_of(kBlank);
  return s.substr(a, b - a + 1);
}

std::wstring unquote(const std::wstring& v) {
  if (v.size() >= 2 && (v[0] == L'"' || v[0] == L'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

bool same(const std::wstring& a, const std::wstring& b) { return ZkCompareNoCase(a, b) == 0; }

std::wstring decodeUtf16(const std::string& b, size_t from) {
  std::wstring out;
  for (size_t i = from; i + 1 < b.size(); i += 2) {
    uint32_t u = (unsigned char)b[i] | ((unsigned char)b[i + 1] << 8);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
      uint32_t l = (unsigned char)b[i + 2] | ((unsigned char)b[i + 3] << 8);
      if (l >= 0xDC00 && l <= 0xDFFF) {
        out.push_back((wchar_t)(0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00)));
        i += 2;
        continue;
      }
    }
    out.push_back((wchar_t)u);
  }
  return out;
}

std::string encodeUtf16(const std::wstring& w) {
  std::string out;
  auto put = [&](uint32_t u) { out.push_back((char)(u & 0xFF)); out.push_back((char)(u >> 8)); };
  for (wchar_t c : w) {
    uint32_t u = (uint32_t)c;
    if (u > 0xFFFF && u <= 0x10FFFF) {
      u -= 0x10000;
      put(0xD800 + (u >> 10));
      put(0xDC00 + (u & 0x3FF));
    } else {
      put(u > 0x10FFFF ? 0xFFFD : u);
    }
  }
  return out;
}

// Windows looks for a bare file name in its own folder; ours is per user.
std::string iniPath(LPCWSTR file) {
  std::wstring f(file);
  if (f.find_first_of(L"\\/") == std::wstring::npos && !(f.size() >= 2 && f[1] == L':')) {
    const char* x = getenv("XDG_CONFIG_HOME");
    std::string base = x && *x == '/' ? std::string(x) : std::string(getenv("HOME") ? getenv("HOME") : "/") + "/.config";
    std::string dir = base + "/zarnek";
    mkdir(base.c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    return dir + "/" + zkw::encodeNative(f);
  }
  return ZkNativePath(f);
}

// False when the file does not exist (or cannot be read).
bool load(const std::string& path, Ini& ini) {
  std::string bytes;
  // A FIFO or device under the name reads as no file.
  BOOL cut = FALSE;
  if (!ZkReadNativeFile(path, bytes, kMaxIniBytes, &cut)) return false;
  if (cut) ini.cut = true;
  ini.read = true;
  ini.bytes = bytes;
  size_t from = 0, unit = 1;
  if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
    ini.enc = Enc::Utf16Le;
    from = 2;
    unit = 2;
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    ini.enc = Enc::Utf8Bom;
    from = 3;
  } else {
    ini.enc = Enc::Ansi;
  }
  auto decode = [&](const std::string& raw) {
    switch (ini.enc) {
      case Enc::Utf16Le: return decodeUtf16(raw, 0);
      case Enc::Utf8Bom: return ZkFromUtf8(raw);
      case Enc::Ansi: break;
    }
    return ZkFromAnsi(raw);
  };
  // Lines are cut at the byte (or UTF-16 unit) 0x0A: no multi-byte character
  // of these encodings holds it, so each line decodes on its own.
  auto isUnit = [&](size_t i, char c) { return bytes[i] == c && (unit == 1 || bytes[i + 1] == 0); };
  size_t end = bytes.size() - (bytes.size() - from) % unit;
  bool sawLf = false;
  ini.crlf = true;
  ini.finalNewline = end == from;
  for (size_t i = from; i < end;) {
    size_t j = i;
    while (j < end && !isUnit(j, '\n')) j += unit;
    size_t stop = j;
    bool cr = stop > i && isUnit(stop - unit, '\r');
    if (cr) stop -= unit;
    if (j < end && !sawLf) {
      sawLf = true;
      ini.crlf = cr;
    }
    std::wstring line = decode(bytes.substr(i, stop - i));
    // a CR ending an unterminated last line is not part of its text but is
    // written back with it
    std::string raw = bytes.substr(i, (j == end ? j : stop) - i);
    ini.lines.push_back(line);
    ini.original.emplace_back(std::move(line), std::move(raw));
    ini.finalNewline = j < end;
    i = j == end ? end : j + unit;
  }
  return true;
}

bool save(const std::string& path, const Ini& ini) {
  if (ini.cut) {  // writing back would lose the part not read
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  Enc enc = ini.enc;
  bool lost = false;  // a line the ANSI code page cannot hold
  auto encode = [&](const std::wstring& w) {
    switch (enc) {
      case Enc::Utf16Le: return encodeUtf16(w);
      case Enc::Utf8Bom: return ZkToUtf8(w);
      case Enc::Ansi: break;
    }
    std::string a = ZkToAnsi(w);
    if (ZkFromAnsi(a) != w) lost = true;
    return a;
  };
  std::string bytes;
  for (int pass = 0; pass < 2; ++pass) {
    bytes = enc == Enc::Utf16Le ? "\xFF\xFE" : enc == Enc::Utf8Bom ? "\xEF\xBB\xBF" : "";
    const std::string eol = encode(ini.crlf ? L"\r\n" : L"\n");
    // Untouched lines keep their order, so each is found ahead of the last
    // one matched; a line found nowhere was changed or added and is encoded
    // anew. Lines kept as read keep their bytes only in their own encoding.
    const bool keepBytes = enc == ini.enc;
    size_t next = 0;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
      const std::wstring& line = ini.lines[i];
      size_t k = keepBytes ? next : ini.original.size();
      while (k < ini.original.size() && ini.original[k].first != line) ++k;
      if (k < ini.original.size()) {
        bytes += ini.original[k].second;
        next = k + 1;
      } else {
        bytes += encode(line);
      }
      if (i + 1 < ini.lines.size() || ini.finalNewline) bytes += eol;
    }
    if (!lost) break;
    // A text the code page cannot hold would be lost as '?': the file turns
    // UTF-8 after its signature, which every reader here takes, as long as
    // what it held reads the same that way (its bytes were good ANSI text).
    bool clean = true;
    for (const auto& o : ini.original) clean = clean && ZkToAnsi(o.first) == o.second;
    if (!clean) break;
    enc = Enc::Utf8Bom;
    lost = false;
  }
  // The file already holds exactly this (read under the writers' lock): a
  // save would only cost a flush to the disk and a new file.
  if (ini.read && bytes == ini.bytes) return true;
  // Whole and in place at once (readers see the old file or the new one);
  // the flush to the disk follows on the settling thread, as Windows does
  // not wait for the disk on a profile write either.
  return zkw::atomicWriteLater(path, bytes);
}

bool isHeader(const std::wstring& line, std::wstring* name) {
  std::wstring t = trim(line);
  if (t.empty() || t[0] != L'[') return false;
  size_t close = t.find(L']');
  if (name) *name = trim(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
  return true;
}

bool isEntry(const std::wstring& line, std::wstring* key, std::wstring* value) {
  std::wstring t = trim(line);
  if (t.empty() || t[0] == L';' || t[0] == L'[') return false;
  size_t eq = t.find(L'=');
  if (key) *key = trim(eq == std::wstring::npos ? t : t.substr(0, eq));
  if (value) *value = eq == std::wstring::npos ? std::wstring() : unquote(trim(t.substr(eq + 1)));
  return true;
}

const size_t npos = (size_t)-1;

// Names are compared without their surrounding blanks, as the file keeps them.
size_t findSection(const Ini& ini, const std::wstring& name) {
  const std::wstring wanted = trim(name);
  std::wstring n;
  for (size_t i = 0; i < ini.lines.size(); ++i)
    if (isHeader(ini.lines[i], &n) && same(n, wanted)) return i;
  return npos;
}

size_t sectionEnd(const Ini& ini, size_t header) {
  size_t i = header + 1;
  while (i < ini.lines.size() && !isHeader(ini.lines[i], nullptr)) ++i;
  return i;
}

size_t findKey(const Ini& ini, size_t header, const std::wstring& key) {
  size_t end = sectionEnd(ini, header);
  const std::wstring wanted = trim(key);
  std::wstring k;
  for (size_t i = header + 1; i < end; ++i)
    if (isEntry(ini.lines[i], &k, nullptr) && same(k, wanted)) return i;
  return npos;
}

// Copies a single string: at most size − 1 characters, terminated.
DWORD copyString(const std::wstring& s, LPWSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  size_t n = std::min(s.size(), (size_t)size - 1);
  std::wmemcpy(buf, s.data(), n);
  buf[n] = 0;
  return (DWORD)n;
}

// Puts a list already joined as NUL-ended items into buf and ends it with a
// second NUL; a list that does not fit is cut and still ends with two NULs
// (size − 2). Shared by the wide and the ANSI forms.
template <class C>
DWORD putJoinedList(const std::basic_string<C>& all, C* buf, DWORD size) {
  if (all.size() + 1 <= size) {
    std::copy(all.begin(), all.end(), buf);
    buf[all.size()] = 0;
    if (all.empty() && size >= 2) buf[1] = 0;
    return (DWORD)all.size();
  }
  if (size < 2) { buf[0] = 0; return 0; }
  std::copy(all.begin(), all.begin() + (size - 2), buf);
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  return size - 2;
}

// Copies a list of strings, each ended by NUL, the list by a second NUL.
DWORD copyList(const std::vector<std::wstring>& items, LPWSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  std::wstring all;
  for (auto& s : items) { all += s; all.push_back(0); }
  return putJoinedList(all, buf, size);
}

std::wstring defaultText(LPCWSTR def) {
  // Windows drops trailing blanks of the default.
  std::wstring d = def ? def : L"";
  size_t e = d.find_last_not_of(L' ');
  return e == std::wstring::npos ? std::wstring() : d.substr(0, e + 1);
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buf, DWORD size, LPCWSTR file) {
  if (!buf || size == 0) return 0;
  if (!file) { SetLastError(ERROR_INVALID_PARAMETER); return copyString(defaultText(def), buf, size); }
  Ini ini;
  if (!load(iniPath(file), ini)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    if (!app || !key) return copyList({}, buf, size);
    return copyString(defaultText(def), buf, size);
  }
  if (!app) {
    std::vector<std::wstring> names;
    std::wstring n;
    for (auto& l : ini.lines)
      if (isHeader(l, &n)) names.push_back(n);
    return copyList(names, buf, size);
  }
  size_t h = findSection(ini, app);
  if (!key) {
    std::vector<std::wstring> keys;
    if (h != npos) {
      std::wstring k;
      size_t end = sectionEnd(ini, h);
      for (size_t i = h + 1; i < end; ++i)
        if (isEntry(ini.lines[i], &k, nullptr)) keys.push_back(k);
    }
    return copyList(keys, buf, size);
  }
  if (h != npos) {
    size_t k = findKey(ini, h, key);
    if (k != npos) {
      std::wstring v;
      isEntry(ini.lines[k], nullptr, &v);
      SetLastError(ERROR_SUCCESS);
      return copyString(v, buf, size);
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return copyString(defaultText(def), buf, size);
}

UINT GetPrivateProfileIntW(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR file) {
  if (!app || !key) return (UINT)def;
  wchar_t buf[64];
  const wchar_t* marker = L"\x1";  // no value can hold this
  GetPrivateProfileStringW(app, key, marker, buf, 64, file);
  if (wcscmp(buf, marker) == 0) return (UINT)def;
  const wchar_t* p = buf;
  while (*p == L' ' || *p == L'\t') ++p;
  bool neg = false;
  if (*p == L'-' || *p == L'+') neg = *p++ == L'-';
  uint32_t v = 0;
  if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) {
    for (p += 2; iswxdigit(*p); ++p) v = v * 16 + (uint32_t)(iswdigit(*p) ? *p - L'0' : (towlower(*p) - L'a' + 10));
  } else {
    for (; *p >= L'0' && *p <= L'9'; ++p) v = v * 10 + (uint32_t)(*p - L'0');
  }
  return neg ? (UINT)(0u - v) : (UINT)v;
}

DWORD GetPrivateProfileSectionW(LPCWSTR app, LPWSTR buf, DWORD size, LPCWSTR file) {
  if (!buf || size == 0) return 0;
  Ini ini;
  std::vector<std::wstring> items;
  if (app && file && load(iniPath(file), ini)) {
    size_t h = findSection(ini, app);
    if (h != npos) {
      size_t end = sectionEnd(ini, h);
      for (size_t i = h + 1; i < end; ++i) {
        std::wstring k, v;
        if (!isEntry(ini.lines[i], &k, &v)) continue;
        std::wstring t = trim(ini.lines[i]);
        items.push_back(t.find(L'=') == std::wstring::npos ? t : k + L"=" + v);
      }
    }
  }
  return copyList(items, buf, size);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buf, DWORD size, LPCWSTR file) {
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf, size, file);
}

namespace {
// One key written (a null value removes it, a null key its section) into the
// file as read; `exists` tells whether there is a file. False when there was
// nothing to remove.
bool applyWrite(Ini& ini, bool& exists, LPCWSTR app, LPCWSTR key, LPCWSTR value) {
  size_t h = exists ? findSection(ini, app) : npos;
  if (!key) {  // remove the section
    if (h == npos) return false;
    ini.lines.erase(ini.lines.begin() + h, ini.lines.begin() + sectionEnd(ini, h));
    return true;
  }
  size_t k = h == npos ? npos : findKey(ini, h, key);
  if (!value) {  // remove the key
    if (k == npos) return false;
    ini.lines.erase(ini.lines.begin() + k);
    return true;
  }
  if (k != npos) {
    std::wstring stored;
    isEntry(ini.lines[k], &stored, nullptr);
    ini.lines[k] = stored + L"=" + value;
  } else if (h != npos) {
    // A new key goes after the last non-blank line of its section.
    size_t end = sectionEnd(ini, h);
    size_t at = end;
    while (at > h + 1 && trim(ini.lines[at - 1]).empty()) --at;
    ini.lines.insert(ini.lines.begin() + at, std::wstring(key) + L"=" + value);
  } else {
    if (!exists) { ini.enc = Enc::Ansi; ini.crlf = true; }
    if (!ini.lines.empty() && !ini.finalNewline) ini.finalNewline = true;
    ini.lines.push_back(L"[" + std::wstring(app) + L"]");
    ini.lines.push_back(std::wstring(key) + L"=" + value);
    ini.finalNewline = true;
  }
  exists = true;
  return true;
}
}  // namespace

BOOL WritePrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (!app || !file) return zkw::fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(g_iniMutex);
  std::string path = iniPath(file);
  FolderLock folderLock(path);
  Ini ini;
  bool exists = load(path, ini);
  if (!applyWrite(ini, exists, app, key, value)) return TRUE;
  return save(path, ini) ? TRUE : FALSE;
}

BOOL ZkWriteProfileStrings(LPCWSTR app, const std::vector<ZkProfileEntry>& entries, LPCWSTR file) {
  if (!app || !file) return zkw::fail(ERROR_INVALID_PARAMETER);
  return ZkWriteProfileStrings({ZkProfileSection{app, entries, ZkProfileSection::KEYS}}, file);
}

namespace {
// A section's keys replaced by `entries` ("key=value" lines; its comments
// stay), or, with no list, the section removed, in the file as read. False
// when there was nothing to remove.
bool applySection(Ini& ini, bool& exists, LPCWSTR app, const std::vector<std::wstring>* entries) {
  size_t h = exists ? findSection(ini, app) : npos;
  if (!entries) {
    if (h == npos) return false;
    ini.lines.erase(ini.lines.begin() + h, ini.lines.begin() + sectionEnd(ini, h));
    return true;
  }
  if (h == npos) {
    if (!exists) { ini.enc = Enc::Ansi; ini.crlf = true; }
    ini.lines.push_back(L"[" + std::wstring(app) + L"]");
    ini.lines.insert(ini.lines.end(), entries->begin(), entries->end());
    ini.finalNewline = true;
  } else {
    // The section's keys are replaced; its comments stay.
    size_t end = sectionEnd(ini, h);
    std::vector<std::wstring> kept;
    for (size_t i = h + 1; i < end; ++i)
      if (!isEntry(ini.lines[i], nullptr, nullptr) && !trim(ini.lines[i]).empty()) kept.push_back(ini.lines[i]);
    kept.insert(kept.end(), entries->begin(), entries->end());
    ini.lines.erase(ini.lines.begin() + h + 1, ini.lines.begin() + end);
    ini.lines.insert(ini.lines.begin() + h + 1, kept.begin(), kept.end());
  }
  exists = true;
  return true;
}
}  // namespace

BOOL WritePrivateProfileSectionW(LPCWSTR app, LPCWSTR list, LPCWSTR file) {
  if (!app || !file) return zkw::fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(g_iniMutex);
  std::string path = iniPath(file);
  FolderLock folderLock(path);
  Ini ini;
  bool exists = load(path, ini);
  std::vector<std::wstring> entries;
  if (list)
    for (LPCWSTR p = list; *p; p += wcslen(p) + 1) entries.emplace_back(p);
  if (!applySection(ini, exists, app, list ? &entries : nullptr)) return TRUE;
  return save(path, ini) ? TRUE : FALSE;
}

BOOL ZkWriteProfileStrings(const std::vector<ZkProfileSection>& sections, LPCWSTR file) {
  if (!file) return zkw::fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(g_iniMutex);
  std::string path = iniPath(file);
  FolderLock folderLock(path);
  Ini ini;
  bool exists = load(path, ini);
  bool any = false;
  for (const ZkProfileSection& s : sections) {
    const wchar_t* app = s.app.c_str();
    if (s.kind == ZkProfileSection::KEYS) {
      for (const ZkProfileEntry& e : s.entries)
        any = applyWrite(ini, exists, app, e.key.c_str(), e.remove ? nullptr : e.value.c_str()) || any;
      continue;
    }
    std::vector<std::wstring> lines;
    if (s.kind == ZkProfileSection::WHOLE)
      for (const ZkProfileEntry& e : s.entries) lines.push_back(e.key + L"=" + e.value);
    any = applySection(ini, exists, app, s.kind == ZkProfileSection::WHOLE ? &lines : nullptr) || any;
  }
  if (!any) return TRUE;
  return save(path, ini) ? TRUE : FALSE;
}

// ---- 8-bit forms: texts in the ANSI code page, counts in bytes ---------------

namespace {
std::wstring wide(LPCSTR s) { return ZkFromAnsi(s ? s : ""); }
const wchar_t* wideOrNull(LPCSTR s, std::wstring& keep) {
  if (!s) return nullptr;
  keep = wide(s);
  return keep.c_str();
}

DWORD narrowString(const std::wstring& s, LPSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  std::string a = ZkToAnsi(s);
  size_t n = std::min(a.size(), (size_t)size - 1);
  // Do not cut a double-byte character in two.
  size_t i = 0;
  while (i < n) {
    size_t step = IsDBCSLeadByte((BYTE)a[i]) && i + 1 < a.size() ? 2 : 1;
    if (i + step > n) break;
    i += step;
  }
  std::memcpy(buf, a.data(), i);
  buf[i] = 0;
  return (DWORD)i;
}

DWORD narrowList(const wchar_t* w, DWORD wlen, LPSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  std::string all;
  for (DWORD i = 0; i < wlen;) {
    std::wstring item(w + i);
    all += ZkToAnsi(item);
    all.push_back(0);
    i += (DWORD)item.size() + 1;
  }
  return putJoinedList(all, buf, size);
}

// Every character takes at least one byte in the ANSI form, so a wide result
// as long as the byte buffer holds everything the byte buffer can take.
DWORD wideRoom(DWORD bytes) { return bytes + 2; }
}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size, LPCSTR file) {
  if (!buf || size == 0) return 0;
  std::wstring a, k, d, f;
  std::vector<wchar_t> w(wideRoom(size));
  DWORD n = GetPrivateProfileStringW(wideOrNull(app, a), wideOrNull(key, k), wideOrNull(def, d), w.data(),
                                     (DWORD)w.size(), wideOrNull(file, f));
  if (!app || !key) return narrowList(w.data(), n, buf, size);
  return narrowString(std::wstring(w.data(), n), buf, size);
}

UINT GetPrivateProfileIntA(LPCSTR app, LPCSTR key, INT def, LPCSTR file) {
  std::wstring a, k, f;
  return GetPrivateProfileIntW(wideOrNull(app, a), wideOrNull(key, k), def, wideOrNull(file, f));
}

DWORD GetPrivateProfileSectionA(LPCSTR app, LPSTR buf, DWORD size, LPCSTR file) {
  if (!buf || size == 0) return 0;
  std::wstring a, f;
  std::vector<wchar_t> w(wideRoom(size));
  DWORD n = GetPrivateProfileSectionW(wideOrNull(app, a), w.data(), (DWORD)w.size(), wideOrNull(file, f));
  return narrowList(w.data(), n, buf, size);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buf, DWORD size, LPCSTR file) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, size, file);
}

BOOL WritePrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file) {
  std::wstring a, k, v, f;
  return WritePrivateProfileStringW(wideOrNull(app, a), wideOrNull(key, k), wideOrNull(value, v),
                                    wideOrNull(file, f));
}

BOOL WritePrivateProfileSectionA(LPCSTR app, LPCSTR list, LPCSTR file) {
  std::wstring a, f, l;
  if (list) {
    for (LPCSTR p = list; *p; p += strlen(p) + 1) { l += wide(p); l.push_back(0); }
    l.push_back(0);
  }
  return WritePrivateProfileSectionW(wideOrNull(app, a), list ? l.c_str() : nullptr, wideOrNull(file, f));
}

DWORD GetProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buf, DWORD size) {
  return GetPrivateProfileStringW(app, key, def, buf, size, L"win.ini");
}
UINT GetProfileIntW(LPCWSTR app, LPCWSTR key, INT def) { return GetPrivateProfileIntW(app, key, def, L"win.ini"); }
BOOL WriteProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value) {
  return WritePrivateProfileStringW(app, key, value, L"win.ini");
}
