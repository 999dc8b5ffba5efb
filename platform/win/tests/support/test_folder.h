#pragma once
// A test's own temporary folder: made (mode 0700) under TMPDIR, which the
// test wrapper points at a folder it removes, else under /tmp; removed with
// everything in it when the value goes, a failed assertion included.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// A new folder named prefix + six random characters; "" when none could be made.
inline std::string ZkMakeTestFolder(const std::string& prefix) {
  const char* tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  if (!mkdtemp(&tmpl[0])) return std::string();
  chmod(tmpl.c_str(), 0700);
  return tmpl;
}

// Removes a folder and everything below it, read-only parts too.
inline void ZkRemoveTestFolder(const std::string& path) {
  if (path.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  // read-only folders are made writable first, or their files would stay
  for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

class ZkTestFolder {
 public:
  explicit ZkTestFolder(const std::string& prefix = "zk-test-") : path_(ZkMakeTestFolder(prefix)), owner_(getpid()) {}
  // (a child the test forked that ends through exit() leaves it to its parent)
  ~ZkTestFolder() {
    if (getpid() == owner_) ZkRemoveTestFolder(path_);
  }
  ZkTestFolder(const ZkTestFolder&) = delete;
  ZkTestFolder& operator=(const ZkTestFolder&) = delete;
  // "" when the folder could not be made.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  pid_t owner_;
};
