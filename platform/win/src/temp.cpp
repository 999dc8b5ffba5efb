// The user's private temporary folder and unique temporary files.
//
// GetTempPathW gives <TMPDIR or /tmp>/zk-<uid>/, made 0700 and accepted only
// when it is a real folder (no symlink) owned by the user that nobody else
// may write into (read access for others is taken away). Any other folder of
// that name is never used: it may hold what someone else put there. The
// program then says so on its standard error and takes one fallback that is
// the same for every process of the user, so named objects and the one host
// per user still meet there: $XDG_RUNTIME_DIR/zk-<uid> (when that folder is
// the user's own and private), else ~/.cache/zk-<uid>. Other names in the
// shared folder are not tried: anyone may have taken them first. When both
// fail a fresh folder is made for the process alone; it is said so too, and
// the folder is removed when the process ends (a listener there holds a
// lock in the user's home, so one host per user still holds).
// Named objects (mutex lock files) live in $XDG_RUNTIME_DIR/zk-<uid>/ when
// that runtime folder is the user's own, as the host's socket lives in it,
// else in /tmp/zk-<uid>/ under the same rules, so that every process of the
// user's session finds them.
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>
#include "internal.h"

namespace {

// Why a folder of the user's name is not used ("" when it is fine).
std::string whyNotPrivate(const std::string& p) {
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return std::string("cannot be made: ") + strerror(errno);
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  char why[96];
  if (st.st_uid != getuid()) {
    snprintf(why, sizeof why, "belongs to user %u", (unsigned)st.st_uid);
    return why;
  }
  if (st.st_mode & 022) {
    snprintf(why, sizeof why, "may be written by others (mode %04o)", (unsigned)(st.st_mode & 07777));
    return why;
  }
  if ((st.st_mode & 077) && chmod(p.c_str(), 0700) != 0) return std::string("cannot be made private: ") + strerror(errno);
  return std::string();
}

bool privateDirOk(const std::string& p) { return whyNotPrivate(p).empty(); }

// Makes (or accepts) dir/<name>; why tells what is wrong with a name that
// exists but is not the user's private folder.
std::string makeUserDir(const std::string& dir, const std::string& name, std::string* why = nullptr) {
  std::string p = dir + "/" + name;
  if (why) why->clear();
  if (mkdir(p.c_str(), 0700) == 0 || errno == EEXIST) {
    std::string w = whyNotPrivate(p);
    if (w.empty()) return p;
    if (why) *why = w;
  }
  return std::string();
}

std::string userName() { return "zk-" + std::to_string(getuid()); }

// A folder of the user's own that no one else can enter or replace.
bool ownedPrivate(const char* dir) {
  struct stat st;
  return dir && *dir == '/' && lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 022) == 0;
}

// Said once per process and folder, on standard error.
void notice(const std::string& text) {
  static std::mutex m;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> lock(m);
  if (!said.insert(text).second) return;
  fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  fflush(stderr);
}

// Folders made for this process alone, removed when it ends (not by a child
// that forked without starting another program).
std::mutex g_ownMutex;
std::vector<std::string>* g_ownFolders = nullptr;
pid_t g_ownPid = 0;

int removeEntry(const char* path, const struct stat*, int flag, struct FTW*) {
  if (flag == FTW_DP) rmdir(path);
  else unlink(path);
  return 0;
}

void removeOwnFolders() {
  std::lock_guard<std::mutex> lock(g_ownMutex);
  if (!g_ownFolders || getpid() != g_ownPid) return;
  for (const std::string& d : *g_ownFolders) nftw(d.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  g_ownFolders->clear();
}

void keepForRemoval(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_ownMutex);
  if (!g_ownFolders) {
    g_ownFolders = new std::vector<std::string>;
    g_ownPid = getpid();
    atexit(removeOwnFolders);
  }
  g_ownFolders->push_back(dir);
}

// The user's home when only the user can write there, else "".
std::string privateHome() {
  std::string home;
  if (const char* h = getenv("HOME")) home = h;
  if (home.empty() || home[0] != '/') {
    if (struct passwd* pw = getpwuid(getuid())) home = pw->pw_dir ? pw->pw_dir : "";
  }
  return ownedPrivate(home.c_str()) ? home : std::string();
}

// Makes (or accepts) base/zk-<uid>. When that name is not the user's private
// folder: the user's runtime folder or home cache (where only the user can
// write, so every process agrees); last of all a fresh folder for this
// process.
std::string makePrivate(const std::string& base) {
  const std::string name = userName();
  std::string taken;
  std::string p = makeUserDir(base, name, &taken);
  if (!p.empty()) return p;
  if (taken.empty()) return std::string();  // the base itself is unusable
  const std::string refused = base + "/" + name + " " + taken + "; it is not used";
  const char* run = getenv("XDG_RUNTIME_DIR");
  if (ownedPrivate(run)) p = makeUserDir(run, name);
  if (p.empty()) {
    const std::string home = privateHome();
    if (!home.empty()) {
      std::string cache = home + "/.cache";
      mkdir(cache.c_str(), 0700);
      if (ownedPrivate(cache.c_str())) p = makeUserDir(cache, name);
    }
  }
  if (!p.empty()) {
    notice(refused + "; using " + p + " instead");
    return p;
  }
  std::string buf = base + "/" + name + "-XXXXXX";
  if (!mkdtemp(&buf[0])) {
    notice(refused + "; no other private folder could be made");
    return std::string();
  }
  keepForRemoval(buf);
  notice(refused + "; no fixed fallback could be made, using " + buf +
         " for this process only (other programs of this user will not find what it holds there)");
  return buf;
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
bool processOnlyFolder(const std::string& dir) {
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  std::lock_guard<std::mutex> lock(g_ownMutex);
  if (!g_ownFolders || getpid() != g_ownPid) return false;
  for (const std::string& own : *g_ownFolders)
    if (own == d) return true;
  return false;
}

std::string userHomeFile(const std::string& name) {
  const std::string home = privateHome();
  return home.empty() ? std::string() : home + "/" + name;
}

std::string runtimeDir() {
  static std::mutex m;
  static std::string dir, forRun;
  std::lock_guard<std::mutex> lock(m);
  // The session's runtime folder when it is the user's own, as for the
  // host's socket: processes given another one (a test, a second session)
  // have names of their own.
  const char* run = getenv("XDG_RUNTIME_DIR");
  const std::string runNow = ownedPrivate(run) ? run : "";
  if (dir.empty() || runNow != forRun || !privateDirOk(dir)) {
    forRun = runNow;
    dir = runNow.empty() ? std::string() : makeUserDir(runNow, userName());
    if (dir.empty()) dir = makePrivate("/tmp");
  }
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
