/*
 * Gives tests a scratch folder and turns framework strings into UTF-8 for comparison and failure
 * output. The folder's path is fixed at construction, and its file helpers resolve relative names
 * against it.
 */
#pragma once
// Helpers of the loader's and the set-up's tests: private folders and files.
#include <afx.h>
#include <zkwin.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

// GoogleTest finds this by argument type when it prints a CString; passing the length keeps text
// after an embedded null, which Utf8 below would cut.
inline void PrintTo(const CString& s, std::ostream* os) {
  *os << '"' << ZkToUtf8(std::wstring(s.GetString(), static_cast<size_t>(s.GetLength()))) << '"';
}

inline std::string Utf8(const CString& s) { return ZkToUtf8(std::wstring(s.GetString())); }

inline std::vector<std::string> Utf8List(const CStringArray& a) {
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < a.GetSize(); i++) out.push_back(Utf8(a[i]));
  return out;
}

inline std::string ReadWholeFile(const std::string& path) {
  // A file that can't be opened reads as empty, so callers can poll for output not yet written.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder of the test's own, removed at the end.
class DeployTempDir {
 public:
  DeployTempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zkdeploy_XXXXXX";
    // mkdtemp fills in the X's in place; on failure the path stays empty, which tests check
    // through native().
    char* p = mkdtemp(&tmpl[0]);
    path_ = p ? p : "";
  }
  ~DeployTempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder twice.
  DeployTempDir(const DeployTempDir&) = delete;
  DeployTempDir& operator=(const DeployTempDir&) = delete;
  const std::string& native() const { return path_; }
  // The folder as a suite path with a trailing separator.
  CString win() const { return CString(path_.c_str()) + L"/"; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are readable on
    // return.
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const { return ReadWholeFile(file(name)); }
  void mkdir(const std::string& name) const { std::filesystem::create_directories(file(name)); }

 private:
  std::string path_;
};
