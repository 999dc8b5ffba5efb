#pragma once
// A temporary folder of one test, removed with everything in it, and whole
// files in and out.
#include <stdlib.h>

#include <afx.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ctrl_test {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tpl = (std::filesystem::temp_directory_path() / "zkctrl-XXXXXX").string();
    if (mkdtemp(&tpl[0])) path = tpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  CString W(const std::string& name) const { return CString((path / name).wstring().c_str()); }
  // The folder as a text ending in a separator.
  CString Folder() const { return CString((path.wstring() + L"/").c_str()); }
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace ctrl_test
