// Shell path helpers, on text only (except the two existence questions).
#include <cstring>
#include <vector>
#include "internal.h"

namespace {

bool isSep(wchar_t c) { return c == L'\\' || c == L'/'; }
bool hasDrive(const std::wstring& p) {
  // Only ASCII letters count. "C:name" passes too, so a caller that needs "C:\" must test p[2]
  // itself.
  return p.size() >= 2 && p[1] == L':' && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}
bool isUnc(const std::wstring& p) { return p.size() >= 2 && isSep(p[0]) && isSep(p[1]); }

// Separator for text we build: '\' for drive and network paths, otherwise
// the first one the path already uses.
wchar_t sepOf(const std::wstring& p) {
  // Drive and network paths get '\' even when written with '/', so "C:/a" is rebuilt as "C:\a",
  // while "a/b" keeps '/'.
  if (hasDrive(p) || isUnc(p)) return L'\\';
  size_t i = p.find_first_of(L"\\/");
  return i == std::wstring::npos ? L'\\' : p[i];
}

// Length of the root: "C:\" 3, "C:" 2, "\\server\share\" …, "\" 1, else 0.
size_t rootLen(const std::wstring& p) {
  if (hasDrive(p)) return p.size() >= 3 && isSep(p[2]) ? 3 : 2;
  if (isUnc(p)) {
    size_t i = 2;
    // One round for the server, one for the share, each taking the single separator behind it if
    // there is one. "\\srv\sh\dir" gives 9 (2, then 6, then 9); "\\srv" ends early with 5.
    for (int part = 0; part < 2 && i < p.size(); ++part) {
      while (i < p.size() && !isSep(p[i])) ++i;
      if (i < p.size()) ++i;
    }
    return i;
  }
  if (!p.empty() && isSep(p[0])) return 1;
  return 0;
}

std::vector<std::wstring> components(const std::wstring& p, size_t from) {
  std::vector<std::wstring> out;
  size_t i = from;
  while (i < p.size()) {
    while (i < p.size() && isSep(p[i])) ++i;
    size_t j = i;
    while (j < p.size() && !isSep(p[j])) ++j;
    // A trailing separator leaves j equal to i here, so no empty name gets into the list.
    if (j > i) out.push_back(p.substr(i, j - i));
    i = j;
  }
  return out;
}

// One pass over the text: each kept name is appended, a ".." cuts the last
// one off again.
std::wstring canonical(const std::wstring& p) {
  if (p.empty()) return L"\\";
  wchar_t sep = sepOf(p);
  size_t rl = rootLen(p);
  std::wstring r = p.substr(0, rl);
  // The root is copied as written, so its separators must be brought in line with those added
  // later.
  for (auto& c : r) if (isSep(c)) c = sep;
  const bool absolute = rl > 0;
  std::vector<size_t> starts;  // where each kept name begins in r
  bool endsDot = false;
  size_t i = rl;
  while (i < p.size()) {
    while (i < p.size() && isSep(p[i])) ++i;
    size_t j = i;
    while (j < p.size() && !isSep(p[j])) ++j;
    const size_t n = j - i;
    if (n == 0) break;
    const bool dot = n == 1 && p[i] == L'.';
    const bool dotDot = n == 2 && p[i] == L'.' && p[i + 1] == L'.';
    endsDot = dot || dotDot;
    if (dotDot) {
      // In a relative path a kept ".." stands for a folder above the start, so a further ".." must
      // not cancel it: "..\.." stays as it is.
      const bool topIsDotDot = !starts.empty() && r.size() - starts.back() == 2 && r.compare(starts.back(), 2, L"..") == 0;
      if (!starts.empty() && !topIsDotDot) {
        const size_t at = starts.back();
        starts.pop_back();
        // Every name but the first has a separator before it, which goes too. For "C:\a\b\..\..",
        // starts is {3, 5}: the first cut leaves 4 characters, "C:\a", the second leaves 3, the
        // root.
        r.resize(starts.empty() ? at : at - 1);
        i = j;
        continue;
      }
      // Nothing lies above a root, so "C:\..\a" becomes "C:\a". Without a root the ".." falls
      // through and is kept like a name.
      if (absolute) { i = j; continue; }
    } else if (dot) {
      i = j;
      continue;
    }
    // The first name follows the root directly, which brings its own separator if it has one.
    if (!starts.empty()) r.push_back(sep);
    starts.push_back(r.size());
    r.append(p, i, n);
    i = j;
  }
  // A closing separator survives behind a real name ("a\b\"), but not behind a dot part ("a\.\"
  // gives "a") or a bare root.
  if (isSep(p.back()) && !starts.empty() && !endsDot) r.push_back(sep);
  return r;
}

// The buffer must hold MAX_PATH characters, the terminator included. Text that doesn't fit is not
// cut short: the buffer is emptied and the last error set.
bool store(LPWSTR out, const std::wstring& s) {
  if (s.size() >= MAX_PATH) {
    out[0] = 0;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::wmemcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  return true;
}

bool sameName(const std::wstring& a, const std::wstring& b) { return ZkCompareNoCase(a, b) == 0; }

std::wstring combine(const std::wstring& dir, const std::wstring& file) {
  if (file.empty()) return dir;
  // A name with its own drive or server replaces the folder altogether.
  if (hasDrive(file) || isUnc(file)) return file;
  if (isSep(file[0])) {
    // Rooted name: keeps the drive of the folder, if it has one.
    return hasDrive(dir) ? dir.substr(0, 2) + file : file;
  }
  if (dir.empty()) return file;
  std::wstring r = dir;
  // "C:" and "x" join to "C:x"; a separator here would turn a path relative to the drive's current
  // folder into one from its root.
  if (!isSep(r.back()) && !(r.size() == 2 && hasDrive(r))) r.push_back(sepOf(dir));
  return r + file;
}

bool dosSpec(const std::wstring& pat, const std::wstring& name) {
  // "*.*" has to match names without a dot as well, so it doesn't go to the general matcher.
  if (pat == L"*" || pat == L"*.*") return true;
  return zkw::matchSpec(pat.c_str(), name.c_str());
}

}  // namespace

BOOL PathFileExistsW(LPCWSTR p) {
  if (!p) return FALSE;
  return GetFileAttributesW(p) != INVALID_FILE_ATTRIBUTES;
}

BOOL PathIsDirectoryW(LPCWSTR p) {
  if (!p) return FALSE;
  DWORD a = GetFileAttributesW(p);
  if (a == INVALID_FILE_ATTRIBUTES) return FALSE;
  // Success is the attribute bit itself, not TRUE, so callers should test for nonzero.
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? FILE_ATTRIBUTE_DIRECTORY : FALSE;
}

BOOL PathCanonicalizeW(LPWSTR buf, LPCWSTR path) {
  if (!buf || !path) return zkw::fail(ERROR_INVALID_PARAMETER);
  return store(buf, canonical(path)) ? TRUE : FALSE;
}

BOOL PathRelativePathToW(LPWSTR out, LPCWSTR from, DWORD attrFrom, LPCWSTR to, DWORD) {
  if (!out || !from || !to) return FALSE;
  out[0] = 0;
  std::wstring f = canonical(from), t = canonical(to);
  // A starting point that is not a folder loses its last name: "C:\a\f.txt" counts from "C:\a",
  // and "C:\f.txt" from "C:\", as the cut stops at the root.
  if (!(attrFrom & FILE_ATTRIBUTE_DIRECTORY)) {
    size_t rl = rootLen(f);
    size_t cut = f.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut >= rl) f = f.substr(0, cut);
    else f = f.substr(0, rl);
  }
  size_t rf = rootLen(f), rt = rootLen(t);
  std::wstring rootF = f.substr(0, rf), rootT = t.substr(0, rt);
  // The two paths may use different separators, which must not make equal roots differ.
  for (auto& c : rootF) if (isSep(c)) c = L'\\';
  for (auto& c : rootT) if (isSep(c)) c = L'\\';
  if (rootF.empty() || !sameName(rootF, rootT)) return FALSE;  // no common root
  auto cf = components(f, rf), ct = components(t, rt);
  // k counts the leading names both share; whole names are compared, so "ab" and "abc" are
  // different folders.
  size_t k = 0;
  while (k < cf.size() && k < ct.size() && sameName(cf[k], ct[k])) ++k;
  wchar_t sep = sepOf(from);
  std::wstring r;
  // The target lies in or below the start. From folder C:\a\b, C:\a\b\c gives ".\c", whereas
  // C:\a\c\d shares one name and gives "..\c\d".
  if (k == cf.size()) r = L".";
  else {
    for (size_t i = k; i < cf.size(); ++i) {
      if (!r.empty()) r.push_back(sep);
      r += L"..";
    }
  }
  for (size_t i = k; i < ct.size(); ++i) {
    r.push_back(sep);
    r += ct[i];
  }
  return store(out, r) ? TRUE : FALSE;
}

BOOL PathMatchSpecW(LPCWSTR file, LPCWSTR spec) {
  if (!file || !spec) return FALSE;
  std::wstring f(file), s(spec);
  size_t cut = f.find_last_of(L"\\/");
  std::wstring name = cut == std::wstring::npos ? f : f.substr(cut + 1);
  size_t i = 0;
  // A final ';' brings i to s.size() for one more round with an empty pattern, which is skipped;
  // after the last pattern i is s.size() + 1 and the loop ends.
  while (i <= s.size()) {
    size_t j = s.find(L';', i);
    if (j == std::wstring::npos) j = s.size();
    std::wstring pat = s.substr(i, j - i);
    size_t a = pat.find_first_not_of(L' '), b = pat.find_last_not_of(L' ');
    pat = a == std::wstring::npos ? std::wstring() : pat.substr(a, b - a + 1);
    if (!pat.empty()) {
      if (dosSpec(pat, f)) return TRUE;
      // A pattern without a separator may also match the last name alone, so "*.txt" finds
      // "a\b.txt" by "b.txt".
      if (pat.find_first_of(L"\\/") == std::wstring::npos && dosSpec(pat, name)) return TRUE;
    }
    i = j + 1;
  }
  return FALSE;
}

LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file) {
  if (!dest) return nullptr;
  if (!dir && !file) { dest[0] = 0; return nullptr; }
  // The result is built in strings of its own before dest is written, so dest may be the same
  // buffer as dir or file.
  std::wstring r = canonical(combine(dir ? dir : L"", file ? file : L""));
  if (!store(dest, r)) return nullptr;
  return dest;
}

BOOL PathAppendW(LPWSTR path, LPCWSTR more) {
  if (!path || !more) return FALSE;
  std::wstring m(more);
  // Leading separators go, so that "\b" lands below the path instead of replacing it: "C:\a"
  // becomes "C:\a\b". A network path keeps them and does replace it.
  if (!isUnc(m)) {
    size_t i = m.find_first_not_of(L"\\/");
    m = i == std::wstring::npos ? std::wstring() : m.substr(i);
  }
  std::wstring p(path);
  std::wstring r = canonical(combine(p, m));
  // Checked ahead of store(), which would empty the path on failure.
  if (r.size() >= MAX_PATH) return FALSE;  // the path stays as it was
  store(path, r);
  return TRUE;
}

BOOL PathRemoveFileSpecW(LPWSTR path) {
  if (!path || !*path) return FALSE;
  std::wstring p(path);
  size_t rl = rootLen(p);
  size_t cut = p.find_last_of(L"\\/");
  size_t keep;
  if (cut == std::wstring::npos || cut < rl) keep = rl;  // "name", "C:name", "\name"
  else if (cut + 1 == rl) keep = rl;                      // just below the root
  else keep = cut;
  // Nothing behind the part to keep, as with "C:\": the text is unchanged. A plain "name" has keep
  // 0 and becomes empty.
  if (keep >= p.size()) return FALSE;
  path[keep] = 0;
  return TRUE;
}

LPWSTR PathFindFileNameW(LPCWSTR path) {
  if (!path) return nullptr;
  const wchar_t* r = path;
  for (const wchar_t* c = path; *c; ++c) {
    // A name begins only where a character other than a separator follows, so "C:\a\b\" yields
    // "b\" and "C:\" yields the whole text.
    if ((isSep(*c) || *c == L':') && c[1] && !isSep(c[1])) r = c + 1;
  }
  return const_cast<LPWSTR>(r);
}

LPWSTR PathFindExtensionW(LPCWSTR path) {
  if (!path) return nullptr;
  const wchar_t* dot = nullptr;
  const wchar_t* c = path;
  for (; *c; ++c) {
    // The last dot counts, but a later separator or blank discards it: "a.b\c" has no extension.
    if (*c == L'.') dot = c;
    else if (isSep(*c) || *c == L' ') dot = nullptr;
  }
  // Without an extension this is the terminator, not null. The methods below rely on that to cut,
  // append or test at the returned place.
  return const_cast<LPWSTR>(dot ? dot : c);
}

void PathRemoveExtensionW(LPWSTR path) {
  if (path) *PathFindExtensionW(path) = 0;
}

BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR ext) {
  if (!path || !ext) return FALSE;
  LPWSTR e = PathFindExtensionW(path);
  // The old extension doesn't count towards the length, since the new one overwrites it from its
  // dot on.
  if ((size_t)(e - path) + wcslen(ext) >= MAX_PATH) return FALSE;
  wcscpy(e, ext);
  return TRUE;
}

BOOL PathAddExtensionW(LPWSTR path, LPCWSTR ext) {
  if (!path) return FALSE;
  // A closing dot, as in "name.", already counts as an extension.
  if (*PathFindExtensionW(path)) return FALSE;
  if (!ext || !*ext) ext = L".exe";
  size_t n = wcslen(path);
  if (n + wcslen(ext) >= MAX_PATH) return FALSE;
  wcscpy(path + n, ext);
  return TRUE;
}

LPWSTR PathAddBackslashW(LPWSTR path) {
  if (!path) return nullptr;
  size_t n = wcslen(path);
  if (n && !isSep(path[n - 1])) {
    // 259 characters plus the terminator fill the buffer, so the path is left alone and null tells
    // the caller.
    if (n + 1 >= MAX_PATH) return nullptr;
    path[n] = sepOf(path);
    path[++n] = 0;
  }
  return path + n;
}

LPWSTR PathRemoveBackslashW(LPWSTR path) {
  if (!path) return nullptr;
  size_t n = wcslen(path);
  if (n == 0) return path;
  // A root keeps its separator, because "C:" without it means the drive's current folder.
  if (isSep(path[n - 1]) && !PathIsRootW(path)) {
    path[n - 1] = 0;
    // Points at the new terminator; when nothing was removed, the result is the last character
    // instead.
    return path + n - 1;
  }
  return path + n - 1;
}

BOOL PathIsRelativeW(LPCWSTR path) {
  if (!path || !*path) return TRUE;
  std::wstring p(path);
  // "C:name" counts as not relative here, since having a drive is enough.
  return !(isSep(p[0]) || hasDrive(p));
}

void PathStripPathW(LPWSTR path) {
  if (!path) return;
  LPWSTR name = PathFindFileNameW(path);
  // Source and target overlap in the same buffer, hence memmove; the extra character carries the
  // terminator along.
  if (name != path) std::memmove(path, name, (wcslen(name) + 1) * sizeof(wchar_t));
}

BOOL PathIsRootW(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  std::wstring p(path);
  if (p.size() == 1) return isSep(p[0]);
  if (hasDrive(p)) return p.size() == 3 && isSep(p[2]);
  if (isUnc(p)) {
    // "\\", "\\server", "\\server\share" with or without the last separator.
    auto parts = components(p, 2);
    return parts.size() <= 2 && p.find(L"\\\\", 2) == std::wstring::npos;
  }
  return FALSE;
}

BOOL PathStripToRootW(LPWSTR path) {
  if (!path) return FALSE;
  std::wstring p(path);
  size_t rl = rootLen(p);
  // rootLen() includes the separator behind the share; it is dropped here, so "\\srv\sh\x" becomes
  // "\\srv\sh", while "C:\x" keeps "C:\".
  if (isUnc(p) && rl > 2 && isSep(p[rl - 1])) --rl;
  if (rl == 0) { path[0] = 0; return FALSE; }
  path[rl] = 0;
  return TRUE;
}

// isUnc() has proved two characters, so path[2] is at worst the terminator.
BOOL PathIsUNCW(LPCWSTR path) { return path && isUnc(path) && !(path[2] == L'?'); }

BOOL PathIsFileSpecW(LPCWSTR path) {
  if (!path) return FALSE;
  for (const wchar_t* c = path; *c; ++c)
    if (isSep(*c) || *c == L':') return FALSE;
  return TRUE;
}

LPWSTR PathGetArgsW(LPCWSTR path) {
  if (!path) return nullptr;
  bool quoted = false;
  const wchar_t* c = path;
  for (; *c; ++c) {
    // Blanks between quotes belong to the program's name: for "a b" in quotes followed by c, the
    // result points at c.
    if (*c == L'"') quoted = !quoted;
    else if (*c == L' ' && !quoted) return const_cast<LPWSTR>(c + 1);
  }
  return const_cast<LPWSTR>(c);
}

void PathRemoveArgsW(LPWSTR path) {
  if (!path) return;
  LPWSTR args = PathGetArgsW(path);
  // args[-1] is the blank that ended the name.
  if (*args) args[-1] = 0;
  else {
    size_t n = wcslen(path);
    // With a single closing blank PathGetArgsW returns the terminator, just as without arguments,
    // so that blank is cut here.
    if (n && path[n - 1] == L' ') path[n - 1] = 0;
  }
}

void PathUnquoteSpacesW(LPWSTR s) {
  if (!s) return;
  size_t n = wcslen(s);
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (n >= 2 && s[0] == L'"' && s[n - 1] == L'"') {
    std::memmove(s, s + 1, (n - 2) * sizeof(wchar_t));
    s[n - 2] = 0;
  }
}

BOOL PathQuoteSpacesW(LPWSTR s) {
  if (!s || !wcschr(s, L' ')) return FALSE;
  size_t n = wcslen(s);
  // Two quotes and the terminator must fit, so the longest text accepted has 257 characters.
  if (n + 2 >= MAX_PATH) return FALSE;
  // The text moves before the quote is written over its first character. The old terminator is not
  // moved; a new one is set below.
  std::memmove(s + 1, s, n * sizeof(wchar_t));
  s[0] = L'"';
  s[n + 1] = L'"';
  s[n + 2] = 0;
  return TRUE;
}

void PathRemoveBlanksW(LPWSTR s) {
  if (!s) return;
  size_t n = wcslen(s), a = 0;
  while (a < n && s[a] == L' ') ++a;
  while (n > a && s[n - 1] == L' ') --n;
  // For text of blanks alone a equals n: nothing is moved and the result is empty.
  std::memmove(s, s + a, (n - a) * sizeof(wchar_t));
  s[n - a] = 0;
}

int PathGetDriveNumberW(LPCWSTR path) {
  if (!path || !hasDrive(path)) return -1;
  wchar_t c = path[0];
  // Lower-case letters have higher codes than capitals, so one comparison tells them apart; "C:"
  // and "c:" both give 2.
  return (c >= L'a' ? c - L'a' : c - L'A');
}

int StrCmpIW(LPCWSTR a, LPCWSTR b) { return ZkCompareNoCase(a ? a : L"", b ? b : L""); }

int StrCmpNIW(LPCWSTR a, LPCWSTR b, int n) {
  std::wstring x(a ? a : L""), y(b ? b : L"");
  // A negative count would become a huge one in the cast to size_t below.
  if (n < 0) n = 0;
  return ZkCompareNoCase(x.substr(0, std::min(x.size(), (size_t)n)), y.substr(0, std::min(y.size(), (size_t)n)));
}
