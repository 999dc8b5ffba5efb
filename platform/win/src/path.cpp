// Windows path text → native paths. Lookups go component by component only
// when the path as written does not exist, so the common case costs one lstat.
#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <map>
#include <mutex>
#include <vector>
#include "internal.h"

namespace {

std::mutex g_driveMutex;
std::map<wchar_t, std::string>& driveMap() {
  static std::map<wchar_t, std::string> m;
  return m;
}

locale_t utf8Locale() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
  return loc;
}

wchar_t foldChar(wchar_t c) {
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? c + 32 : c;
  locale_t loc = utf8Locale();
  return loc ? (wchar_t)towlower_l((wint_t)c, loc) : c;
}

bool isSep(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

// Native bytes ↔ wide text: bytes that are not UTF-8 travel as U+DC80..U+DCFF.
std::string zkw::encodeNative(const std::wstring& w) {
  std::string out;
  out.reserve(w.size());
  for (wchar_t wc : w) {
    uint32_t c = (uint32_t)wc;
    if (c >= 0xDC80 && c <= 0xDCFF) { out.push_back((char)(c - 0xDC00)); continue; }
    out += ZkToUtf8(std::wstring(1, wc));
  }
  return out;
}

namespace {
using zkw::encodeNative;

std::string driveRoot(wchar_t letter) {
  letter = foldChar(letter);
  std::lock_guard<std::mutex> lock(g_driveMutex);
  auto it = driveMap().find(letter);
  std::string root = it == driveMap().end() ? std::string("/") : it->second;
  if (root.empty() || root.back() != '/') root.push_back('/');
  return root;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Finds the entry of `dir` whose name equals `name` without case; the first
// in name order when several do, so the answer does not depend on the disk.
bool findNoCase(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  std::wstring want = zkw::fold(ZkFromNative(name));
  std::vector<std::string> hits;
  while (dirent* e = readdir(d)) {
    if (zkw::fold(ZkFromNative(e->d_name)) == want) hits.push_back(e->d_name);
  }
  closedir(d);
  if (hits.empty()) return false;
  std::sort(hits.begin(), hits.end());
  found = hits.front();
  return true;
}

}  // namespace

namespace zkw {
std::wstring fold(const std::wstring& s) {
  std::wstring r(s);
  for (auto& c : r) c = foldChar(c);
  return r;
}

bool matchSpec(const wchar_t* pat, const wchar_t* name) {
  // Iterative glob with backtracking on the last '*'.
  const wchar_t* starP = nullptr;
  const wchar_t* starN = nullptr;
  while (*name) {
    if (*pat == L'*') { starP = ++pat; starN = name; continue; }
    if (*pat && (*pat == L'?' || foldChar(*pat) == foldChar(*name))) { ++pat; ++name; continue; }
    if (starP) { pat = starP; name = ++starN; continue; }
    return false;
  }
  while (*pat == L'*') ++pat;
  return *pat == 0;
}
}  // namespace zkw

int ZkCompareNoCase(const std::wstring& a, const std::wstring& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    wchar_t x = foldChar(a[i]), y = foldChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void ZkSetDriveMap(wchar_t drive, const std::string& nativeRoot) {
  std::lock_guard<std::mutex> lock(g_driveMutex);
  if (nativeRoot.empty()) driveMap().erase(foldChar(drive));
  else driveMap()[foldChar(drive)] = nativeRoot;
}

std::wstring ZkFromNative(const std::string& nativePath) {
  std::wstring out;
  out.reserve(nativePath.size());
  const unsigned char* s = reinterpret_cast<const unsigned char*>(nativePath.data());
  size_t n = nativePath.size(), i = 0;
  while (i < n) {
    unsigned c = s[i];
    if (c < 0x80) { out.push_back((wchar_t)c); ++i; continue; }
    int len = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    bool ok = len != 0 && i + len <= n;
    uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
               (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    if (!ok) { out.push_back((wchar_t)(0xDC00 + c)); ++i; continue; }
    out.push_back((wchar_t)cp);
    i += len;
  }
  return out;
}

std::string ZkNativePath(LPCWSTR winPath) {
  if (!winPath) return std::string();
  return ZkNativePath(std::wstring(winPath));
}

std::string ZkNativePath(const std::wstring& p) {
  if (p.empty()) return std::string();
  size_t pos = 0;
  bool absolute = false;
  std::string root;
  if (p.size() >= 2 && p[1] == L':' && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'))) {
    root = driveRoot(p[0]);
    absolute = true;
    pos = 2;
  } else if (isSep(p[0])) {
    root = "/";
    absolute = true;
  }
  // Split into components, resolving "." and ".." by text as Windows does.
  std::vector<std::string> comps;
  size_t i = pos;
  while (i < p.size()) {
    while (i < p.size() && isSep(p[i])) ++i;
    size_t j = i;
    while (j < p.size() && !isSep(p[j])) ++j;
    if (j > i) {
      std::wstring c = p.substr(i, j - i);
      if (c == L".") {
      } else if (c == L"..") {
        if (!comps.empty() && comps.back() != "..") comps.pop_back();
        else if (!absolute) comps.push_back("..");
      } else {
        comps.push_back(encodeNative(c));
      }
    }
    i = j;
  }
  bool trailingSep = isSep(p.back()) && !comps.empty();
  std::string written = root;
  for (size_t k = 0; k < comps.size(); ++k) written = join(written, comps[k]);
  if (written.empty()) written = ".";
  struct stat st;
  if (lstat(written.c_str(), &st) != 0) {
    // Walk component by component, matching without case where needed.
    std::string cur = root;
    size_t k = 0;
    // The folder as written exists most often (a file not there yet, a
    // name in other case): only the last name is then matched without case.
    if (comps.size() > 1) {
      std::string parent = root;
      for (size_t c = 0; c + 1 < comps.size(); ++c) parent = join(parent, comps[c]);
      if (!parent.empty() && lstat(parent.c_str(), &st) == 0) {
        cur = parent;
        k = comps.size() - 1;
      }
    }
    for (; k < comps.size(); ++k) {
      std::string cand = join(cur, comps[k]);
      if (comps[k] == ".." || lstat(cand.c_str(), &st) == 0) { cur = cand; continue; }
      std::string found;
      if (!findNoCase(cur, comps[k], found)) break;
      cur = join(cur, found);
    }
    for (; k < comps.size(); ++k) cur = join(cur, comps[k]);
    written = cur.empty() ? "." : cur;
  }
  if (trailingSep && written.back() != '/') written.push_back('/');
  return written;
}

std::string zkw::nativeTarget(const std::wstring& p) {
  size_t end = p.size();
  while (end > 0 && isSep(p[end - 1])) --end;
  bool drive = p.size() >= 2 && p[1] == L':';
  size_t start = drive ? 2 : 0;
  for (size_t i = end; i > start; --i)
    if (isSep(p[i - 1])) { start = i; break; }
  std::wstring name = p.substr(start, end > start ? end - start : 0);
  if (name.empty() || name == L"." || name == L"..") return ZkNativePath(p);
  std::wstring parent = p.substr(0, start);
  if (parent.empty()) return encodeNative(name);
  return join(ZkNativePath(parent), encodeNative(name));
}

BOOL ZkIsPlainFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name.find(L"..") != std::wstring::npos) return FALSE;
  for (wchar_t c : name)
    if (c < 32 || c == 127 || wcschr(L"\\/:*?\"<>|", c)) return FALSE;
  const wchar_t last = name.back();
  return last != L' ' && last != L'.';
}
