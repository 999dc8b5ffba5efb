// The registry on files.
//
// Store: one file per root in ZkRegistryDir(): HKEY_LOCAL_MACHINE.zreg,
// HKEY_CURRENT_USER.zreg, HKEY_CLASSES_ROOT.zreg, HKEY_USERS.zreg, plus the
// lock file ".lock" (flock: shared to read, exclusive to change). Every call
// reads the file; every change writes it whole through a temporary file +
// rename, so a failed save loses nothing and other processes never see half
// a file. The flush to the disk follows on the settling thread (as Windows'
// registry is flushed lazily); RegFlushKey waits for it. The 32-bit view of HKLM\Software lives under
// HKLM\Software\WOW6432Node, as on 64-bit Windows; the 64-bit view is the
// default; the other roots have one view.
//
// File layout (UTF-8 text, lines ended by LF):
//   ZKREG 1
//   K <last-write FILETIME, decimal> <key path>
//   V <value name> <type, decimal> <data>
// A K line starts a key (path below the root, components joined by '\', the
// root itself is the path "\"); V lines that follow are its values, in the
// order they were first set. Names and paths escape bytes below 0x21, 0x7F
// and '%' as %XX; the default value's name is "@" (a name starting with '@'
// escapes it). Data is "s:" + the escaped UTF-8 text of the wchar_t units
// (terminators included, as %00) for REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ
// given in whole characters, otherwise "x:" + hex bytes.
// A file that does not parse is left alone and every call on its root
// fails with ERROR_BADDB.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>
#include "internal.h"

namespace {

// Keeps registry keys and values in text files and answers the Reg calls from them. A call splits
// its subkey path, takes the StoreLock, turns the handle into a root and a path, loads that root's
// file into a tree of Key objects, walks to the key, and saves the tree if it changed. The tree
// lives only for that call, so handles hold paths and not pointers. The handle table and its
// counter are shared state under g_regMutex, which StoreLock holds. Reads and value changes go
// through withKey; opening, creating and deleting keys have their own functions.
const size_t kMaxFile = 256u << 20;
const size_t kMaxNameLen = 255;      // key name component
const size_t kMaxValueName = 16383;  // characters
const size_t kMaxDepth = 512;        // key levels, as on Windows

// The data is kept as the raw bytes the caller gave, with whatever terminators they had; text
// encoding happens only on the way to the file. An empty name is the key's default value.
struct Value {
  std::wstring name;
  DWORD type = REG_NONE;
  std::string data;
};

// One node of the loaded tree; it owns its subkeys, so erasing a node frees everything below it.
// The name keeps the spelling it was created with, while the map's key is the folded form. Both
// must be set from the same name, or child() would not find the node.
struct Key {
  std::wstring name;
  uint64_t lastWrite = 0;
  std::vector<Value> values;
  std::map<std::wstring, std::unique_ptr<Key>> subkeys;  // by folded name: listing order without case

  Key* child(const std::wstring& n) {
    auto it = subkeys.find(zkw::fold(n));
    return it == subkeys.end() ? nullptr : it->second.get();
  }
  // The pointer leads into the vector, so it goes stale once a value is added or erased.
  Value* value(const std::wstring& n) {
    for (auto& v : values)
      if (ZkCompareNoCase(v.name, n) == 0) return &v;
    return nullptr;
  }
};

// The order matches kHiveFile, which is indexed by these numbers; a new root needs an entry at the
// same place in both.
enum Hive { kClassesRoot, kCurrentUser, kLocalMachine, kUsers, kHiveCount };
const char* kHiveFile[] = {"HKEY_CLASSES_ROOT.zreg", "HKEY_CURRENT_USER.zreg", "HKEY_LOCAL_MACHINE.zreg",
                           "HKEY_USERS.zreg"};

// What a handle stands for. The path already includes WOW6432Node where the 32-bit view was asked
// for. The value-changing calls test access for KEY_SET_VALUE.
struct OpenKey {
  Hive hive;
  std::vector<std::wstring> path;  // components below the root
  REGSAM access;
};

std::mutex g_regMutex;
// Use it only with g_regMutex held; the same goes for g_nextKey.
std::map<uintptr_t, OpenKey>& openKeys() {
  static auto* m = new std::map<uintptr_t, OpenKey>();
  return *m;
}
uintptr_t g_nextKey = 0x2000;

// ---- escaping ----------------------------------------------------------------
std::string escape(const std::string& s, bool escapeAt) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = (unsigned char)s[i];
    if (c < 0x21 || c == 0x7F || c == '%' || (escapeAt && i == 0 && c == '@')) {
      char buf[4];
      snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out.push_back((char)c);
    }
  }
  return out;
}

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') { out.push_back(s[i]); continue; }
    // Both digits must be there: "%41" gives 'A', while a text ending in "%4" is refused.
    if (i + 2 >= s.size()) return false;
    int a = hexVal(s[i + 1]), b = hexVal(s[i + 2]);
    if (a < 0 || b < 0) return false;
    out.push_back((char)(a * 16 + b));
    i += 2;
  }
  return true;
}

bool isStringType(DWORD t) { return t == REG_SZ || t == REG_EXPAND_SZ || t == REG_MULTI_SZ; }

// A REG_SZ of "Hi" with its terminator becomes "s:Hi%00", and the four bytes 01 00 00 00 become
// "x:01000000". The prefix also makes empty data a visible field, so the line still has all its
// parts when it is split.
std::string encodeData(DWORD type, const std::string& data) {
  if (isStringType(type) && data.size() % sizeof(wchar_t) == 0) {
    std::wstring w(data.size() / sizeof(wchar_t), L'\0');
    if (!w.empty()) std::memcpy(&w[0], data.data(), data.size());
    // Units that are not characters (or escapes that would pair up into one)
    // do not survive the text form: those values keep their bytes.
    std::string text = zkw::encodeNative(w);
    if (ZkFromNative(text) == w) return "s:" + escape(text, false);
  }
  static const char* hex = "0123456789abcdef";
  std::string out = "x:";
  for (unsigned char c : data) { out.push_back(hex[c >> 4]); out.push_back(hex[c & 15]); }
  return out;
}

bool decodeData(const std::string& field, std::string& data) {
  if (field.compare(0, 2, "s:") == 0) {
    std::string raw;
    if (!unescape(field.substr(2), raw)) return false;
    std::wstring w = ZkFromNative(raw);
    // Gives back the units as bytes, the reverse of the memcpy in encodeData.
    data.assign(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(wchar_t));
    return true;
  }
  if (field.compare(0, 2, "x:") == 0) {
    if ((field.size() - 2) % 2) return false;
    data.clear();
    for (size_t i = 2; i < field.size(); i += 2) {
      int a = hexVal(field[i]), b = hexVal(field[i + 1]);
      if (a < 0 || b < 0) return false;
      data.push_back((char)(a * 16 + b));
    }
    return true;
  }
  return false;
}

// Each component is escaped by itself and then joined: Software and "My App" give
// "Software\My%20App". A lone backslash cannot be mistaken for a key, because components are never
// empty.
std::string pathText(const std::vector<std::wstring>& path) {
  if (path.empty()) return "\\";
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out.push_back('\\');
    out += escape(zkw::encodeNative(path[i]), false);
  }
  return out;
}

// ---- loading and saving ----------------------------------------------------------
std::string hivePath(Hive h) { return ZkRegistryDir() + "/" + kHiveFile[h]; }

// ERROR_SUCCESS, or ERROR_BADDB for a file that does not parse.
LONG loadHive(Hive h, Key& root) {
  root = Key();
  std::string bytes;
  if (!ZkReadNativeFile(hivePath(h), bytes, kMaxFile)) {
    // No file yet: an empty root. A FIFO, a device or a huge file is no store.
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : ERROR_BADDB;
  }
  std::istringstream in(bytes);
  std::string line;
  // A file of no bytes counts as an empty root, not as a broken one.
  if (!std::getline(in, line)) return ERROR_SUCCESS;
  if (line != "ZKREG 1") return ERROR_BADDB;
  // Null until the first K line, so that a V line with no key before it is refused below.
  Key* cur = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag == "K") {
      std::string ft, path;
      if (!(ls >> ft >> path)) return ERROR_BADDB;
      char* end = nullptr;
      uint64_t t = std::strtoull(ft.c_str(), &end, 10);
      // The whole field must be a number; "12x" stops at the x and is refused.
      if (!end || *end) return ERROR_BADDB;
      cur = &root;
      if (path != "\\") {
        // Separators are one fewer than levels: 511 of them make 512 levels, which still passes.
        if ((size_t)std::count(path.begin(), path.end(), '\\') >= kMaxDepth) return ERROR_BADDB;
        size_t i = 0;
        // The end itself is included so that a trailing backslash gives an empty last component
        // and is refused. For "A\" the second round starts at 2, the length, and finds nothing
        // there.
        while (i <= path.size()) {
          size_t j = path.find('\\', i);
          if (j == std::string::npos) j = path.size();
          std::string raw;
          if (j == i || !unescape(path.substr(i, j - i), raw)) return ERROR_BADDB;
          // The name is tested after decoding, so a backslash or a null written as %5C or %00 is
          // caught too.
          std::wstring name = ZkFromNative(raw);
          // A name the calls could never reach is not a key.
          if (name.size() > kMaxNameLen || name.find_first_of(std::wstring(L"\\\0", 2)) != std::wstring::npos)
            return ERROR_BADDB;
          // Missing parents are made on the way. Their time stays 0 unless a K line of their own
          // sets it.
          Key* next = cur->child(name);
          if (!next) {
            auto k = std::make_unique<Key>();
            k->name = name;
            next = k.get();
            cur->subkeys[zkw::fold(name)] = std::move(k);
          }
          cur = next;
          i = j + 1;
        }
      }
      cur->lastWrite = t;
    } else if (tag == "V") {
      std::string name, type, data;
      if (!cur || !(ls >> name >> type >> data)) return ERROR_BADDB;
      Value v;
      // A bare "@" leaves the name empty. A value really named "@" is stored as "%40" and takes
      // the decoding branch.
      if (name != "@") {
        std::string raw;
        if (!unescape(name, raw)) return ERROR_BADDB;
        v.name = ZkFromNative(raw);
      }
      char* end = nullptr;
      unsigned long t = std::strtoul(type.c_str(), &end, 10);
      // unsigned long can be wider than a DWORD, so a larger type is refused here and not cut off
      // by the cast.
      if (!end || *end || t > 0xFFFFFFFFul) return ERROR_BADDB;
      v.type = (DWORD)t;
      if (!decodeData(data, v.data)) return ERROR_BADDB;
      // When a name comes twice, the later line wins but keeps the first one's place in the order.
      if (Value* old = cur->value(v.name)) *old = v;
      else cur->values.push_back(v);
    } else {
      return ERROR_BADDB;
    }
  }
  return ERROR_SUCCESS;
}

// Writes a key before its subkeys, depth first. One path vector serves the whole recursion: each
// level pushes its name and must pop it again, or the following siblings would get a wrong path.
void writeKey(std::string& out, const Key& k, std::vector<std::wstring>& path) {
  out += "K " + std::to_string(k.lastWrite) + " " + pathText(path) + "\n";
  for (auto& v : k.values) {
    out += "V " + (v.name.empty() ? std::string("@") : escape(zkw::encodeNative(v.name), true)) + " " +
           std::to_string(v.type) + " " + encodeData(v.type, v.data) + "\n";
  }
  for (auto& kv : k.subkeys) {
    path.push_back(kv.second->name);
    writeKey(out, *kv.second, path);
    path.pop_back();
  }
}

LONG saveHive(Hive h, const Key& root) {
  std::string out = "ZKREG 1\n";
  std::vector<std::wstring> path;
  writeKey(out, root, path);
  if (!zkw::atomicWriteLater(hivePath(h), out, 0600)) return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

// Folders on the way, private to the user where we make them.
bool makeFolders(const std::string& dir) {
  // Starting at 1 skips the leading slash: for "/a/b" it makes "/a" and then "/a/b". A folder that
  // already exists is no failure.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      if (mkdir(dir.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// Holds the store's lock for one call.
struct StoreLock {
  // Being the first member, the mutex is taken before the constructor's body and released after
  // the destructor's. It covers the static below and the handle table, and it keeps this process's
  // threads apart even when they only read.
  std::unique_lock<std::mutex> guard{g_regMutex};
  int fd = -1;
  LONG error = ERROR_SUCCESS;
  explicit StoreLock(bool exclusive) {
    std::string dir = ZkRegistryDir();
    // The store's folders are made once, and again only when they went away
    // (the lock file then cannot be made): a call is not a walk of mkdirs.
    static std::string made;  // under g_regMutex
    if (dir != made && !makeFolders(dir)) { error = ERROR_CANTOPEN; return; }
    fd = open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT && makeFolders(dir)) fd = open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) { error = ERROR_CANTOPEN; return; }
    // Remembered only once the lock file is open. A change of ZK_REGISTRY_DIR makes dir differ,
    // and the folders are made for the new place.
    made = dir;
    // A signal can interrupt the wait for another process, so that case tries again.
    while (flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {}
  }
  ~StoreLock() {
    if (fd >= 0) { flock(fd, LOCK_UN); close(fd); }
  }
};

// ---- keys ------------------------------------------------------------------------
bool predefined(HKEY k, Hive& h) {
  // Only the low 32 bits count, so a root handle that was sign-extended to 64 bits,
  // 0xFFFFFFFF80000002, still means HKEY_LOCAL_MACHINE.
  switch ((uint32_t)(uintptr_t)k) {
    case 0x80000000u: h = kClassesRoot; return true;
    case 0x80000001u: h = kCurrentUser; return true;
    case 0x80000002u: h = kLocalMachine; return true;
    case 0x80000003u: h = kUsers; return true;
    default: return false;
  }
}

// Call with g_regMutex held (the StoreLock holds it).
bool resolveHandle(HKEY k, OpenKey& out) {
  Hive h;
  if (predefined(k, h)) {
    out.hive = h;
    out.path.clear();
    // Root handles are not in the table and carry every right.
    out.access = KEY_ALL_ACCESS;
    return true;
  }
  auto it = openKeys().find(reinterpret_cast<uintptr_t>(k));
  if (it == openKeys().end()) return false;
  // A copy, so the caller can go on using it whatever happens to the table.
  out = it->second;
  return true;
}

// No subkey, null or empty, gives no components and so means the key itself. Repeated and trailing
// backslashes are dropped: "A\\B\" gives A and B. A leading one is an error.
LONG splitSubKey(LPCWSTR sub, std::vector<std::wstring>& comps) {
  comps.clear();
  if (!sub || !*sub) return ERROR_SUCCESS;
  std::wstring s(sub);
  if (s[0] == L'\\') return ERROR_BAD_PATHNAME;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find(L'\\', i);
    if (j == std::wstring::npos) j = s.size();
    if (j > i) {
      if (j - i > kMaxNameLen) return ERROR_INVALID_PARAMETER;
      comps.push_back(s.substr(i, j - i));
    }
    i = j + 1;
  }
  return ERROR_SUCCESS;
}

// The 32-bit view of HKLM\Software is HKLM\Software\WOW6432Node.
void applyView(Hive h, std::vector<std::wstring>& path, REGSAM sam) {
  // Needs the full path from the root, not just the part below a handle. "Software\App" becomes
  // "Software\WOW6432Node\App".
  if (h != kLocalMachine || !(sam & KEY_WOW64_32KEY) || path.empty()) return;
  if (ZkCompareNoCase(path[0], L"Software") != 0) return;
  // A path already inside the 32-bit view stays as it is, so a handle from that view can be
  // combined with the flag again without nesting the node twice.
  if (path.size() >= 2 && ZkCompareNoCase(path[1], L"WOW6432Node") == 0) return;
  path.insert(path.begin() + 1, L"WOW6432Node");
}

// An empty path gives the root. With actual, the names are collected as stored, not as the caller
// spelled them; after a miss it holds the part that was found.
Key* walk(Key& root, const std::vector<std::wstring>& path, std::vector<std::wstring>* actual = nullptr) {
  Key* cur = &root;
  for (auto& c : path) {
    cur = cur->child(c);
    if (!cur) return nullptr;
    if (actual) actual->push_back(cur->name);
  }
  return cur;
}

HKEY newKeyHandle(const OpenKey& ok) {
  uintptr_t id = g_nextKey;
  g_nextKey += 4;
  openKeys()[id] = ok;
  return reinterpret_cast<HKEY>(id);
}

uint64_t now() { return zkw::nowFileTime(); }

// Serves both opening and creating. A create that finds the key is an open: nothing is saved and
// the disposition says so.
LONG openOrCreate(HKEY parent, LPCWSTR sub, REGSAM sam, bool create, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::wstring> comps;
  LONG r = splitSubKey(sub, comps);
  if (r != ERROR_SUCCESS) return r;
  // Creating takes the exclusive lock from the start, so no other process can change the file
  // between the load and the save.
  StoreLock lock(create);
  if (lock.error) return lock.error;
  OpenKey base;
  if (!resolveHandle(parent, base)) return ERROR_INVALID_HANDLE;
  std::vector<std::wstring> path = base.path;
  path.insert(path.end(), comps.begin(), comps.end());
  applyView(base.hive, path, sam);
  // Checked after applyView, which may have added a level.
  if (path.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
  Key root;
  if ((r = loadHive(base.hive, root)) != ERROR_SUCCESS) return r;
  // A handle can outlive its key. Without this check, a create below a deleted key would quietly
  // bring the key back.
  if (!base.path.empty() && !walk(root, base.path)) return ERROR_KEY_DELETED;
  std::vector<std::wstring> actual;
  Key* k = walk(root, path, &actual);
  bool created = false;
  if (!k) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    Key* cur = &root;
    // The failed walk has left the names it did find, and the loop below collects them all again.
    actual.clear();
    for (auto& c : path) {
      Key* next = cur->child(c);
      if (!next) {
        auto nk = std::make_unique<Key>();
        nk->name = c;
        nk->lastWrite = now();
        // The pointer is taken before the move, since nk is empty afterwards. The node itself does
        // not move.
        next = nk.get();
        cur->subkeys[zkw::fold(c)] = std::move(nk);
        // A new subkey counts as a change of its parent.
        cur->lastWrite = now();
      }
      actual.push_back(next->name);
      cur = next;
    }
    // Saved before a handle exists, so a failed save leaves no handle to a key that was not
    // stored.
    if ((r = saveHive(base.hive, root)) != ERROR_SUCCESS) return r;
    created = true;
  }
  // The handle made next keeps the path with the view already applied, so the view bits are taken
  // out of its rights.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = newKeyHandle(OpenKey{base.hive, actual, sam & ~(REGSAM)KEY_WOW64_RES});
  return ERROR_SUCCESS;
}

// Runs `fn` on the key behind `h` (and below `sub`), saving when it says so.
template <class Fn>
LONG withKey(HKEY h, LPCWSTR sub, bool write, Fn fn) {
  std::vector<std::wstring> comps;
  LONG r = splitSubKey(sub, comps);
  if (r != ERROR_SUCCESS) return r;
  StoreLock lock(write);
  if (lock.error) return lock.error;
  OpenKey ok;
  if (!resolveHandle(h, ok)) return ERROR_INVALID_HANDLE;
  Key root;
  if ((r = loadHive(ok.hive, root)) != ERROR_SUCCESS) return r;
  // Looks the handle's own path up anew in each call, as another process may have deleted the key
  // since.
  Key* k = walk(root, ok.path);
  if (!k) return ok.path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  if (!comps.empty()) {
    k = walk(*k, comps);
    if (!k) return ERROR_FILE_NOT_FOUND;
  }
  bool changed = false;
  r = fn(*k, ok, root, changed);
  // If fn fails, its edits vanish with the tree. A write callback must both set changed and return
  // ERROR_SUCCESS for anything to be stored.
  if (r == ERROR_SUCCESS && changed && write) r = saveHive(ok.hive, root);
  return r;
}

// Copies variable-size data with the registry's rules.
LONG copyData(const std::string& data, LPBYTE out, LPDWORD cb) {
  // Without a size pointer a buffer is an error, as its length is unknown; without either, the
  // caller only wanted to know whether the value exists.
  if (!cb) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  if (out) {
    // For 12 bytes of data and a buffer of 8, the size becomes 12 and the buffer is left
    // untouched. With no buffer at all, the same size comes back with ERROR_SUCCESS.
    if (*cb < data.size()) { *cb = (DWORD)data.size(); return ERROR_MORE_DATA; }
    std::memcpy(out, data.data(), data.size());
  }
  *cb = (DWORD)data.size();
  return ERROR_SUCCESS;
}

}  // namespace

// Read from the environment on each call, so a changed variable takes effect with the next
// registry call. ZK_REGISTRY_DIR wins, then XDG_DATA_HOME, then the home folder.
std::string ZkRegistryDir() {
  const char* d = getenv("ZK_REGISTRY_DIR");
  if (d && *d) {
    std::string s = d;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  const char* x = getenv("XDG_DATA_HOME");
  std::string home;
  if (const char* h = getenv("HOME")) home = h;
  if (home.empty()) {
    struct passwd* pw = getpwuid(getuid());
    home = pw && pw->pw_dir ? pw->pw_dir : "/";
  }
  // A relative XDG_DATA_HOME is ignored, since it would move the store with the working directory.
  std::string base = x && *x == '/' ? std::string(x) : home + "/.local/share";
  return base + "/zarnek/registry";
}

// The unnamed arguments have no effect; sam chooses the view and sets the new handle's rights.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR sub, DWORD, LPWSTR, DWORD, REGSAM sam, const struct SECURITY_ATTRIBUTES*,
                        PHKEY result, LPDWORD disposition) {
  return openOrCreate(hKey, sub, sam, true, result, disposition);
}

LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR sub, PHKEY result) {
  return openOrCreate(hKey, sub, KEY_ALL_ACCESS, true, result, nullptr);
}

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR sub, DWORD, REGSAM sam, PHKEY result) {
  return openOrCreate(hKey, sub, sam, false, result, nullptr);
}

LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR sub, PHKEY result) {
  return openOrCreate(hKey, sub, KEY_ALL_ACCESS, false, result, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey) {
  Hive h;
  if (predefined(hKey, h)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_regMutex);
  // There is nothing to save here, as each change was saved by the call that made it. Closing the
  // same handle twice gives ERROR_INVALID_HANDLE.
  return openKeys().erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegFlushKey(HKEY hKey) {
  Hive h;
  if (!predefined(hKey, h)) {
    // The lock ends with this block, so other registry calls are not held up while the flush below
    // waits.
    std::lock_guard<std::mutex> lock(g_regMutex);
    if (!openKeys().count(reinterpret_cast<uintptr_t>(hKey))) return ERROR_INVALID_HANDLE;
  }
  return ZkFlushPendingSaves() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD cb) {
  return withKey(hKey, nullptr, false, [&](Key& k, const OpenKey&, Key&, bool&) -> LONG {
    Value* v = k.value(name ? name : L"");
    if (!v) return ERROR_FILE_NOT_FOUND;
    // Set before the data is copied, so the caller learns the type even when the buffer is too
    // small.
    if (type) *type = v->type;
    return copyData(v->data, data, cb);
  });
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD cb) {
  // Null data is fine with a length of 0 and stores an empty value.
  if (!data && cb) return ERROR_INVALID_PARAMETER;
  std::wstring n = name ? name : L"";
  if (n.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  return withKey(hKey, nullptr, true, [&](Key& k, const OpenKey& ok, Key&, bool& changed) -> LONG {
    if (!(ok.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    Value v;
    v.name = n;
    v.type = type;
    if (cb) v.data.assign(reinterpret_cast<const char*>(data), cb);
    // An existing value keeps its place and the spelling of its name; only type and data change.
    if (Value* old = k.value(n)) {
      old->type = v.type;
      old->data = v.data;
    } else {
      k.values.push_back(v);
    }
    k.lastWrite = now();
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD index, LPWSTR name, LPDWORD cch, LPDWORD, LPWSTR cls, LPDWORD cchClass,
                      LPFILETIME ft) {
  if (!name || !cch) return ERROR_INVALID_PARAMETER;
  return withKey(hKey, nullptr, false, [&](Key& k, const OpenKey&, Key&, bool&) -> LONG {
    // The index counts in folded-name order within the tree just loaded. Adding or deleting keys
    // between calls shifts it, so a loop that deletes as it goes should keep asking for index 0.
    if (index >= k.subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = k.subkeys.begin();
    std::advance(it, index);
    const std::wstring& n = it->second->name;
    // The size counts the terminator going in but not coming out: "Software" needs 9 and returns
    // 8. A caller must therefore set it again before the next index.
    if (n.size() + 1 > *cch) return ERROR_MORE_DATA;
    std::wmemcpy(name, n.data(), n.size());
    name[n.size()] = 0;
    *cch = (DWORD)n.size();
    if (cls && cchClass && *cchClass) cls[0] = 0;
    if (cchClass) *cchClass = 0;
    if (ft) {
      ft->dwLowDateTime = (DWORD)it->second->lastWrite;
      ft->dwHighDateTime = (DWORD)(it->second->lastWrite >> 32);
    }
    return ERROR_SUCCESS;
  });
}

// The size is this function's own copy, so the caller does not get the name's length back.
LSTATUS RegEnumKeyW(HKEY hKey, DWORD index, LPWSTR name, DWORD cch) {
  return RegEnumKeyExW(hKey, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD cb) {
  if (!name || !cchName) return ERROR_INVALID_PARAMETER;
  return withKey(hKey, nullptr, false, [&](Key& k, const OpenKey&, Key&, bool&) -> LONG {
    // Values are listed in the order they were first set, unlike subkeys, which come sorted.
    if (index >= k.values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = k.values[index];
    // The name is checked before the data. If only the data buffer is too small, the name and type
    // have already been filled in.
    if (v.name.size() + 1 > *cchName) return ERROR_MORE_DATA;
    std::wmemcpy(name, v.name.data(), v.name.size());
    name[v.name.size()] = 0;
    *cchName = (DWORD)v.name.size();
    if (type) *type = v.type;
    return copyData(v.data, data, cb);
  });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR name) {
  return withKey(hKey, nullptr, true, [&](Key& k, const OpenKey& ok, Key&, bool& changed) -> LONG {
    if (!(ok.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::wstring n = name ? name : L"";
    for (auto it = k.values.begin(); it != k.values.end(); ++it) {
      if (ZkCompareNoCase(it->name, n) == 0) {
        // Erasing invalidates the iterator, so the loop has to end here.
        k.values.erase(it);
        k.lastWrite = now();
        changed = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

namespace {
// Works from the root and not through withKey, because removing a key means erasing it from its
// parent's map. With tree set, everything below goes too.
LONG deleteKey(HKEY hKey, LPCWSTR sub, REGSAM sam, bool tree) {
  std::vector<std::wstring> comps;
  LONG r = splitSubKey(sub, comps);
  if (r != ERROR_SUCCESS) return r;
  StoreLock lock(true);
  if (lock.error) return lock.error;
  OpenKey ok;
  if (!resolveHandle(hKey, ok)) return ERROR_INVALID_HANDLE;
  Key root;
  if ((r = loadHive(ok.hive, root)) != ERROR_SUCCESS) return r;
  std::vector<std::wstring> path = ok.path;
  path.insert(path.end(), comps.begin(), comps.end());
  applyView(ok.hive, path, sam);
  if (!walk(root, ok.path)) return ok.path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  if (tree && comps.empty()) {
    // No subkey named: empty the key itself, keep it.
    Key* k = walk(root, path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    k->subkeys.clear();
    k->values.clear();
    k->lastWrite = now();
    return saveHive(ok.hive, root);
  }
  if (path.empty()) return ERROR_ACCESS_DENIED;  // a root cannot go
  // Taking end() - 1 needs a path that is not empty, which the line above makes sure of.
  std::vector<std::wstring> parentPath(path.begin(), path.end() - 1);
  Key* parent = walk(root, parentPath);
  Key* k = parent ? parent->child(path.back()) : nullptr;
  if (!k) return ERROR_FILE_NOT_FOUND;
  if (!tree && !k->subkeys.empty()) return ERROR_ACCESS_DENIED;  // as Windows: subkeys first
  // This frees k and all below it, so k must not be used afterwards. Handles open on those keys
  // stay in the table and give ERROR_KEY_DELETED while the path is missing.
  parent->subkeys.erase(zkw::fold(path.back()));
  parent->lastWrite = now();
  return saveHive(ok.hive, root);
}
}  // namespace

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR sub) {
  // An empty subkey would mean the handle's own key, which this call does not delete.
  // RegDeleteTreeW does accept it and then empties that key.
  if (!sub || !*sub) return ERROR_INVALID_PARAMETER;
  return deleteKey(hKey, sub, 0, false);
}

LSTATUS RegDeleteKeyExW(HKEY hKey, LPCWSTR sub, REGSAM sam, DWORD) {
  if (!sub || !*sub) return ERROR_INVALID_PARAMETER;
  // Here sam only chooses the view.
  return deleteKey(hKey, sub, sam, false);
}

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR sub) { return deleteKey(hKey, sub, 0, true); }

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR cls, LPDWORD cchClass, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLen,
                         LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                         LPDWORD secDesc, LPFILETIME ft) {
  return withKey(hKey, nullptr, false, [&](Key& k, const OpenKey&, Key&, bool&) -> LONG {
    // Classes are not stored, so the class comes back empty and its lengths as 0.
    if (cls && cchClass && *cchClass) cls[0] = 0;
    if (cchClass) *cchClass = 0;
    if (subKeys) *subKeys = (DWORD)k.subkeys.size();
    if (maxSubKeyLen) {
      size_t m = 0;
      for (auto& kv : k.subkeys) m = std::max(m, kv.second->name.size());
      *maxSubKeyLen = (DWORD)m;
    }
    if (maxClassLen) *maxClassLen = 0;
    if (values) *values = (DWORD)k.values.size();
    // Name lengths are in characters without the terminator, so buffers for the enumerating calls
    // need one more. Data lengths are in bytes and include any terminators that were stored.
    size_t mn = 0, md = 0;
    for (auto& v : k.values) {
      mn = std::max(mn, v.name.size());
      md = std::max(md, v.data.size());
    }
    if (maxValueNameLen) *maxValueNameLen = (DWORD)mn;
    if (maxValueLen) *maxValueLen = (DWORD)md;
    if (secDesc) *secDesc = 0;
    if (ft) {
      ft->dwLowDateTime = (DWORD)k.lastWrite;
      ft->dwHighDateTime = (DWORD)(k.lastWrite >> 32);
    }
    return ERROR_SUCCESS;
  });
}
