// The user's private temporary folder and unique temporary files.
//
// GetTempPathW gives <TMPDIR or /tmp>/zk-<uid>/, made 0700 and accepted only
// when it is a real folder (no symlink) owned by the user with no access for
// others. When another user holds that name, the folder is still one per
// user and the same for every process: $XDG_RUNTIME_DIR/zk-<uid> (when that
// folder is the user's own and private), else ~/.cache/zk-<uid>; only when
// neither can be made is a fresh mkdtemp folder used for this process. Named
// objects (mutex lock files, the host's socket) live in /tmp/zk-<uid>/ under
// the same rules so that every process of the user finds them.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "internal.h"

namespace {

bool privateDirOk(const std::string& p) {
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  if (st.st_mode & 077) {
    if (chmod(p.c_str(), 0700) != 0) return false;
  }
  return true;
}

// Makes (or accepts) dir/zk-<uid>; taken tells whether the name exists
// but is not the user's private folder.
std::string makeUserDir(const std::string& dir, bool* taken = nullptr) {
  std::string p = dir + "/zk-" + std::to_string(getuid());
  if (taken) *taken = false;
  if (mkdir(p.c_str(), 0700) == 0 || errno == EEXIST) {
    if (privateDirOk(p)) return p;
    if (taken) *taken = true;
  }
  return std::string();
}

// A folder of the user's own that no one else can enter or replace.
bool ownedPrivate(const char* dir) {
  struct stat st;
  return dir && *dir == '/' && lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 022) == 0;
}

// Makes (or accepts) base/zk-<uid>; when that name is taken, the user's
// runtime folder or home cache (deterministic, so all processes agree);
// last of all a fresh mkdtemp folder.
std::string makePrivate(const std::string& base) {
  bool taken = false;
  std::string p = makeUserDir(base, &taken);
  if (!p.empty()) return p;
  if (!taken) return std::string();  // the base itself is unusable
  const char* run = getenv("XDG_RUNTIME_DIR");
  if (ownedPrivate(run)) {
    p = makeUserDir(run);
    if (!p.empty()) return p;
  }
  std::string home;
  if (const char* h = getenv("HOME")) home = h;
  if (home.empty() || home[0] != '/') {
    if (struct passwd* pw = getpwuid(getuid())) home = pw->pw_dir ? pw->pw_dir : "";
  }
  if (ownedPrivate(home.c_str())) {
    std::string cache = home + "/.cache";
    mkdir(cache.c_str(), 0700);
    if (ownedPrivate(cache.c_str())) {
      p = makeUserDir(cache);
      if (!p.empty()) return p;
    }
  }
  std::string tmpl = base + "/zk-" + std::to_string(getuid()) + "-XXXXXX";
  std::string buf = tmpl;
  if (mkdtemp(&buf[0])) return buf;
  return std::string();
}

std::mutex g_tempMutex;

std::string tempBase() {
  const char* t = getenv("TMPDIR");
  if (t && *t == '/') {
    std::string s = t;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  return "/tmp";
}

std::atomic<unsigned> g_counter{0};

}  // namespace

namespace zkw {
std::string runtimeDir() {
  static std::mutex m;
  static std::string dir;
  std::lock_guard<std::mutex> lock(m);
  if (dir.empty() || !privateDirOk(dir)) dir = makePrivate("/tmp");
  return dir;
}
}  // namespace zkw

DWORD GetTempPathW(DWORD n, LPWSTR buf) {
  std::string dir;
  {
    static std::string cachedBase, cached;
    std::lock_guard<std::mutex> lock(g_tempMutex);
    std::string base = tempBase();
    if (cached.empty() || base != cachedBase || !privateDirOk(cached)) {
      cached = makePrivate(base);
      cachedBase = base;
    }
    dir = cached;
  }
  if (dir.empty()) { SetLastError(ERROR_PATH_NOT_FOUND); return 0; }
  std::wstring w = ZkFromNative(dir) + L"/";
  if (buf && n > w.size()) {
    std::wmemcpy(buf, w.data(), w.size());
    buf[w.size()] = 0;
    return (DWORD)w.size();
  }
  return (DWORD)w.size() + 1;
}

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefix, UINT uUnique, LPWSTR out) {
  if (!lpPathName || !out) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  std::wstring dir(lpPathName);
  wchar_t sep = L'\\';
  if (!(dir.size() >= 2 && dir[1] == L':')) {
    size_t i = dir.find_first_of(L"\\/");
    if (i != std::wstring::npos) sep = dir[i];
  }
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir.push_back(sep);
  std::wstring prefix = lpPrefix ? std::wstring(lpPrefix).substr(0, 3) : std::wstring();
  auto nameFor = [&](unsigned u) {
    wchar_t hex[8];
    swprintf(hex, 8, L"%X", u & 0xFFFF);
    return dir + prefix + hex + L".TMP";
  };
  if (uUnique != 0) {
    std::wstring name = nameFor(uUnique);
    if (name.size() >= MAX_PATH) { SetLastError(ERROR_BUFFER_OVERFLOW); return 0; }
    wcscpy(out, name.c_str());
    return uUnique & 0xFFFF;
  }
  DWORD attrs = GetFileAttributesW(lpPathName);
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  if (g_counter.load() == 0) {
    unsigned seed = (unsigned)(GetTickCount64() ^ ((unsigned)getpid() << 4));
    unsigned zero = 0;
    g_counter.compare_exchange_strong(zero, seed | 1);
  }
  // Numbers go round once; each is tried with O_EXCL, so a name is never taken twice.
  for (unsigned tries = 0; tries < 0x10000; ++tries) {
    unsigned u = g_counter.fetch_add(1) & 0xFFFF;
    if (u == 0) continue;
    std::wstring name = nameFor(u);
    if (name.size() >= MAX_PATH) { SetLastError(ERROR_BUFFER_OVERFLOW); return 0; }
    std::string native = zkw::nativeTarget(name);
    int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      close(fd);
      wcscpy(out, name.c_str());
      SetLastError(ERROR_SUCCESS);
      return u;
    }
    if (errno != EEXIST) { zkw::pathError(errno, native); return 0; }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
