/*
 * Gives each test a scratch directory and small helpers to write, read and look for files by
 * native path. TempDir makes its directory when constructed and deletes the whole tree when
 * destroyed, so paths built from it are good only while it lives.
 */
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include "windows.h"
#include "zkwin.h"

// A fresh folder under /tmp, removed with everything in it afterwards.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/zkwin-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    // Write permission is put back first, because rm cannot empty a directory its owner may not
    // write to.
    std::string cmd = "chmod -R u+w '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
    if (std::system(cmd.c_str()) != 0) {}
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::wstring w(const std::string& name = "") const { return ZkFromNative(name.empty() ? path : path + "/" + name); }
};

inline void writeBytes(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}
inline std::string readBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
// lstat does not follow links, so a symlink counts as present even when its target is gone.
inline bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
