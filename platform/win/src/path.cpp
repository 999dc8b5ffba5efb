// Windows path text → native paths. Lookups go component by component only
// when the path as written does not exist, so the common case costs one lstat.
#include <dirent.h>
#include <errno.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <map>
#include <unordered_map>
#include <mutex>
#include <vector>
#include "internal.h"
#include "zklistings.h"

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
    if (c < 0x80) { out.push_back((char)c); continue; }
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
  zkw::countFolderRead();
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

// The thread's kept listings (ZkFolderListings): folder → its names, and a
// folder path as written → as found, so a reader of many paths in few
// folders lists each once and stats nothing more for names that are missing.
struct Listing {
  enum State { kMissing, kListed, kUnlistable } state = kMissing;
  // folded name → every name of that folding, in byte order
  std::unordered_map<std::wstring, std::vector<std::string>> folded;
  // The names equal to `name` without case; null when none.
  const std::vector<std::string>* matching(const std::string& name) const {
    auto f = folded.find(zkw::fold(ZkFromNative(name)));
    return f == folded.end() ? nullptr : &f->second;
  }
};

// What a look-up answered, and in which state of the listings.
struct Answer {
  std::string path;
  uint64_t epoch;
};

struct Listings {
  std::unordered_map<std::string, Listing> folders;
  std::unordered_map<std::string, Answer> resolved;
  std::unordered_map<std::wstring, Answer> answers;  // whole paths as asked
  size_t names = 0;                                  // held by folders
  // Moves on with each name the thread makes or removes through the file
  // layer: answers given before are then worked out again.
  uint64_t epoch = 0;
  // Paths from a file may name any number of folders: past these, what is
  // kept is dropped and gathered afresh, so memory stays bounded.
  static constexpr size_t kMaxNames = 1 << 16;
  static constexpr size_t kMaxAnswers = 1 << 16;
  void clear() {
    folders.clear();
    resolved.clear();
    answers.clear();
    names = 0;
  }
};

thread_local Listings* t_listings = nullptr;

const Listing& listingOf(Listings& kept, const std::string& dir) {
  auto it = kept.folders.find(dir);
  if (it != kept.folders.end()) return it->second;
  if (kept.names > Listings::kMaxNames) kept.clear();
  Listing& l = kept.folders[dir];
  DIR* d = opendir(dir.c_str());
  if (!d) {
    l.state = errno == ENOENT || errno == ENOTDIR ? Listing::kMissing : Listing::kUnlistable;
    return l;
  }
  l.state = Listing::kListed;
  zkw::countFolderRead();
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    l.folded[zkw::fold(ZkFromNative(n))].push_back(n);
    kept.names++;
  }
  closedir(d);
  for (auto& f : l.folded) std::sort(f.second.begin(), f.second.end());
  return l;
}

std::string resolveComps(const std::string& root, const std::vector<std::string>& comps, size_t count);

// findNoCase from the thread's kept listing of an absolute folder when one
// is kept: a folder of thousands of names is then read once, not once per
// name looked up in it.
bool findNoCaseKept(const std::string& dir, const std::string& name, std::string& found) {
  if (!t_listings || dir.empty() || dir[0] != '/') return findNoCase(dir, name, found);
  const Listing& l = listingOf(*t_listings, dir);
  if (l.state == Listing::kUnlistable) return findNoCase(dir, name, found);
  const std::vector<std::string>* m = l.matching(name);
  if (!m) return false;
  found = m->front();
  return true;
}

// The last of `count` components looked up in its folder's kept listing;
// false when the folder could not be listed.
bool resolveKept(Listings& kept, const std::string& root, const std::vector<std::string>& comps, size_t count,
                 std::string& out) {
  std::string written = root;
  for (size_t k = 0; k + 1 < count; ++k) written = join(written, comps[k]);
  auto it = kept.resolved.find(written);
  if (it == kept.resolved.end() || it->second.epoch != kept.epoch) {
    const std::string found = resolveComps(root, comps, count - 1);
    it = kept.resolved.insert_or_assign(written, Answer{found, kept.epoch}).first;
  }
  const std::string parent = it->second.path;  // a listing made next may drop what is kept
  const std::string& name = comps[count - 1];
  const Listing& l = listingOf(kept, parent);
  if (l.state == Listing::kUnlistable) return false;
  out = join(parent, name);
  if (l.state == Listing::kMissing) return true;
  // As written when there, else the first of the names equal without case.
  const std::vector<std::string>* m = l.matching(name);
  if (m && std::find(m->begin(), m->end(), name) == m->end()) out = join(parent, m->front());
  return true;
}

// The first `count` components from root: as written when that exists, else
// each existing one matched without case; a missing tail kept as given.
std::string resolveComps(const std::string& root, const std::vector<std::string>& comps, size_t count) {
  std::string written = root;
  for (size_t k = 0; k < count; ++k) written = join(written, comps[k]);
  if (written.empty()) return ".";
  struct stat st;
  if (lstat(written.c_str(), &st) == 0) return written;
  // Walk component by component, matching without case where needed.
  std::string cur = root;
  size_t k = 0;
  // The folder as written exists most often (a file not there yet, a name
  // in other case): only the last name is then matched without case.
  if (count > 1) {
    std::string parent = root;
    for (size_t c = 0; c + 1 < count; ++c) parent = join(parent, comps[c]);
    if (!parent.empty() && lstat(parent.c_str(), &st) == 0) {
      cur = parent;
      k = count - 1;
    }
  }
  for (; k < count; ++k) {
    std::string cand = join(cur, comps[k]);
    if (comps[k] == ".." || lstat(cand.c_str(), &st) == 0) { cur = cand; continue; }
    std::string found;
    if (!findNoCaseKept(cur, comps[k], found)) break;
    cur = join(cur, found);
  }
  for (; k < count; ++k) cur = join(cur, comps[k]);
  return cur.empty() ? "." : cur;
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
  if (t_listings) {
    auto it = t_listings->answers.find(p);
    if (it != t_listings->answers.end() && it->second.epoch == t_listings->epoch) return it->second.path;
  }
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
  std::string written;
  // Kept listings answer absolute paths only: a relative one depends on the
  // current folder, which may change meanwhile.
  const bool kept = t_listings && absolute;
  if (!(kept && !comps.empty() && resolveKept(*t_listings, root, comps, comps.size(), written)))
    written = resolveComps(root, comps, comps.size());
  if (trailingSep && written.back() != '/') written.push_back('/');
  if (kept) {
    if (t_listings->answers.size() >= Listings::kMaxAnswers) t_listings->answers.clear();
    t_listings->answers.insert_or_assign(p, Answer{written, t_listings->epoch});
  }
  return written;
}

ZkFolderListings::ZkFolderListings() : m_owner(t_listings == nullptr) {
  if (m_owner) t_listings = new Listings;
}

ZkFolderListings::~ZkFolderListings() {
  if (!m_owner) return;
  delete t_listings;
  t_listings = nullptr;
}

void ZkFolderListings::Forget() {
  if (t_listings) t_listings->clear();
}

namespace {
std::atomic<size_t> g_foldersRead{0};
}

void zkw::countFolderRead() { g_foldersRead++; }

size_t ZkFolderListings::FoldersRead() { return g_foldersRead; }

void zkw::listingChanged(const std::string& native, bool made) {
  if (!t_listings || native.empty() || native[0] != '/') return;
  Listings& kept = *t_listings;
  kept.epoch++;
  std::string path = native;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto self = kept.folders.find(path);
  if (self != kept.folders.end()) {
    if (!made) {
      // a folder removed: listed afresh should it come back
      for (const auto& f : self->second.folded) kept.names -= std::min(kept.names, f.second.size());
      kept.folders.erase(self);
    } else if (self->second.state == Listing::kMissing) {
      self->second.state = Listing::kListed;  // made now, and empty
    }
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 >= path.size()) return;
  const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash), name = path.substr(slash + 1);
  auto it = kept.folders.find(dir);
  if (it == kept.folders.end()) return;
  Listing& l = it->second;
  if (made && l.state == Listing::kMissing) l.state = Listing::kListed;
  if (l.state != Listing::kListed) return;
  const std::wstring folded = fold(ZkFromNative(name));
  if (made) {
    std::vector<std::string>& names = l.folded[folded];
    auto at = std::lower_bound(names.begin(), names.end(), name);
    if (at == names.end() || *at != name) {
      names.insert(at, name);
      kept.names++;
    }
    return;
  }
  auto f = l.folded.find(folded);
  if (f == l.folded.end()) return;
  auto at = std::lower_bound(f->second.begin(), f->second.end(), name);
  if (at == f->second.end() || *at != name) return;
  f->second.erase(at);
  if (kept.names > 0) kept.names--;
  if (f->second.empty()) l.folded.erase(f);
}

bool zkw::listedNoCase(const std::string& dir, const std::wstring& name, std::vector<std::string>& found,
                       bool& missing) {
  found.clear();
  if (!t_listings || dir.empty() || dir[0] != '/') return false;
  std::string key = dir;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  const Listing& l = listingOf(*t_listings, key);
  if (l.state == Listing::kUnlistable) return false;
  missing = l.state == Listing::kMissing;
  if (missing) return true;
  const std::string exact = encodeNative(name);
  const std::vector<std::string>* m = l.matching(exact);
  if (!m) return true;
  // A name there as written is its one entry, as a stat would have it.
  if (std::find(m->begin(), m->end(), exact) != m->end()) found.push_back(exact);
  else found = *m;
  return true;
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
