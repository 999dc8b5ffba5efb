// Kept machine code: objects of the user's own, found by the digest of all
// they are made from.
#include "objcache.h"

#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/Config/llvm-config.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/Host.h>
#include <llvm/Support/SHA256.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <utility>
#include <vector>

// Machine code of what every interpreter compiles at its start (the engine's
// own code, the prelude), kept from one process to the next: compiling it
// was a good part of a process's first run. An object is found by the digest
// of all it is made from (the module's bitcode, the code generator's library
// and target), so a kept one is what compiling would give. Its code runs in
// the process: only a folder and files of the user's own that nobody else
// may write are used, and each file carries the digest of its key and bytes.
namespace cint_engine::objcache {
namespace {

constexpr char kMagic[8] = {'Z', 'K', 'C', 'I', 'N', 'T', 'O', '1'};
constexpr size_t kHead = 8 + 8 + 32;
constexpr uint64_t kMaxObject = 256u << 20;
constexpr size_t kMaxFiles = 256;  // the oldest go beyond this

bool ownedUnwritableByOthers(const struct stat& st) {
  return st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

bool privateFolder(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ownedUnwritableByOthers(st);
}

// No one but the user (or root) may replace what lies below: every folder
// above is the user's or root's, open to no other writer unless only owners
// may remove from it (sticky, as /tmp).
bool safeAncestors(const std::string& p) {
  char real[PATH_MAX];
  if (!::realpath(p.c_str(), real)) return false;
  std::string d = real;
  while (d.size() > 1) {
    d = d.substr(0, std::max<size_t>(d.find_last_of('/'), 1));
    struct stat st;
    if (::stat(d.c_str(), &st) != 0 || (st.st_uid != geteuid() && st.st_uid != 0) ||
        ((st.st_mode & 022) && !(st.st_mode & S_ISVTX)))
      return false;
  }
  return true;
}

// A folder of the user's own below base, made when missing.
std::string ownFolder(const std::string& base, std::initializer_list<const char*> names) {
  std::string dir = base;
  for (const char* n : names) {
    dir += std::string("/") + n;
    ::mkdir(dir.c_str(), 0700);
  }
  return privateFolder(dir) && safeAncestors(dir) ? dir : std::string();
}

}  // namespace

// ZK_CINT_CACHE names the folder (empty: keep nothing); else one in the
// user's cache folder, which outlives a session and is shared by every run
// of the user (objects are found by what they are made from, so engines of
// other builds and other headers keep theirs beside); else in the runtime
// folder, else in the temporary folder. "" when none is safe.
std::string folder() {
  if (const char* e = std::getenv("ZK_CINT_CACHE")) {
    if (!*e) return std::string();
    ::mkdir(e, 0700);
    return privateFolder(e) ? std::string(e) : std::string();
  }
  std::string cache;
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') cache = x;
  else if (const char* h = std::getenv("HOME"); h && *h == '/') cache = std::string(h) + "/.cache";
  if (!cache.empty()) {
    ::mkdir(cache.c_str(), 0700);
    std::string dir = ownFolder(cache, {"zarnek", "cint"});
    if (!dir.empty()) return dir;
  }
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/' && privateFolder(run)) {
    std::string dir = ownFolder(run, {"zk-cint-objects"});
    if (!dir.empty()) return dir;
  }
  const char* t = std::getenv("TMPDIR");
  return ownFolder(t && *t == '/' ? t : "/tmp", {("zk-cint-objects-" + std::to_string(geteuid())).c_str()});
}

std::string hex(llvm::StringRef bytes) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : bytes) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

// The code generator: this library of LLVM (path, size, time) and the target.
std::string generator(llvm::TargetMachine& tm) {
  static const std::string library = [] {
    std::string id = LLVM_VERSION_STRING;
    Dl_info info;
    struct stat st;
    if (dladdr(reinterpret_cast<void*>(&llvm::sys::getProcessTriple), &info) && info.dli_fname &&
        ::stat(info.dli_fname, &st) == 0)
      id += std::string("|") + info.dli_fname + "|" + std::to_string(st.st_size) + "|" +
            std::to_string(st.st_mtime);
    return id;
  }();
  return library + "|" + tm.getTargetTriple().str() + "|" + tm.getTargetCPU().str() + "|" +
         tm.getTargetFeatureString().str();
}

std::string keyOf(const llvm::Module& m, llvm::TargetMachine& tm, int level) {
  llvm::SmallVector<char, 0> bits;
  llvm::raw_svector_ostream os(bits);
  llvm::WriteBitcodeToFile(m, os);
  llvm::SHA256 h;
  h.init();
  h.update(generator(tm) + "|" + std::to_string(level) + "|");
  h.update(llvm::ArrayRef<uint8_t>(reinterpret_cast<const uint8_t*>(bits.data()), bits.size()));
  return hex(h.final());
}

namespace {

std::array<uint8_t, 32> sealOf(const std::string& key, const char* bytes, size_t n) {
  llvm::SHA256 h;
  h.init();
  h.update(key);
  h.update(llvm::ArrayRef<uint8_t>(reinterpret_cast<const uint8_t*>(bytes), n));
  std::array<uint8_t, 32> out;
  llvm::StringRef r = h.final();
  std::memcpy(out.data(), r.data(), 32);
  return out;
}

}  // namespace

// The kept object of a key, when there is a sound one.
bool load(const std::string& dir, const std::string& key, llvm::SmallVector<char, 0>& out) {
  const std::string p = dir + "/" + key + ".o";
  int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ownedUnwritableByOthers(st) &&
            (uint64_t)st.st_size >= kHead && (uint64_t)st.st_size <= kHead + kMaxObject;
  std::vector<char> all;
  if (ok) {
    all.resize((size_t)st.st_size);
    size_t got = 0;
    while (got < all.size()) {
      ssize_t r = ::read(fd, all.data() + got, all.size() - got);
      if (r <= 0) break;
      got += (size_t)r;
    }
    ok = got == all.size();
  }
  ::close(fd);
  if (!ok || std::memcmp(all.data(), kMagic, 8) != 0) return false;
  uint64_t n = 0;
  std::memcpy(&n, all.data() + 8, 8);
  if (n != all.size() - kHead) return false;
  const std::array<uint8_t, 32> seal = sealOf(key, all.data() + kHead, n);
  if (std::memcmp(seal.data(), all.data() + 16, 32) != 0) return false;
  out.assign(all.begin() + kHead, all.end());
  // Used now: pruning takes the longest unused first.
  ::utimensat(AT_FDCWD, p.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
  return true;
}

namespace {

// Keeps at most kMaxFiles objects: the longest unused go.
void prune(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::pair<time_t, std::string>> files;
  const time_t now = ::time(nullptr);
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    struct stat st;
    if (n.size() < 3 || ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (n.compare(n.size() - 2, 2, ".o") == 0) files.push_back({st.st_mtime, n});
    else if (n.find(".o.") != std::string::npos && now - st.st_mtime > 3600)
      ::unlinkat(::dirfd(d), e->d_name, 0);  // left by a process that died writing it
  }
  if (files.size() > kMaxFiles) {
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i + kMaxFiles < files.size(); ++i) ::unlinkat(::dirfd(d), files[i].second.c_str(), 0);
  }
  ::closedir(d);
}

}  // namespace

void store(const std::string& dir, const std::string& key, const llvm::SmallVector<char, 0>& obj) {
  if (obj.size() > kMaxObject) return;
  static std::atomic<unsigned> serial{0};
  const std::string p = dir + "/" + key + ".o";
  const std::string tmp = p + "." + std::to_string(getpid()) + "." + std::to_string(++serial);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string head(kMagic, 8);
  const uint64_t n = obj.size();
  head.append(reinterpret_cast<const char*>(&n), 8);
  const std::array<uint8_t, 32> seal = sealOf(key, obj.data(), obj.size());
  head.append(reinterpret_cast<const char*>(seal.data()), 32);
  auto put = [fd](const char* b, size_t len) {
    while (len) {
      ssize_t w = ::write(fd, b, len);
      if (w <= 0) return false;
      b += w;
      len -= (size_t)w;
    }
    return true;
  };
  bool ok = put(head.data(), head.size()) && put(obj.data(), obj.size());
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), p.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return;
  }
  prune(dir);
}

}  // namespace cint_engine::objcache
