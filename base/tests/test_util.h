#pragma once
// Helpers of the base library's tests: archives over memory and temporary
// folders, files and string arrays.
#include <afx.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <ostream>

#include <zkwin.h>
#include "test_folder.h"

typedef std::vector<unsigned char> Bytes;

// Test failures show texts, not addresses.
inline void PrintTo(const CString& s, std::ostream* os) {
  *os << '"' << ZkToUtf8(std::wstring(s.GetString(), static_cast<size_t>(s.GetLength()))) << '"';
}

// The items of a string array, for comparing.
inline std::vector<CString> Items(const CStringArray& a) {
  std::vector<CString> v;
  for (INT_PTR i = 0; i < a.GetSize(); i++) v.push_back(a[i]);
  return v;
}

// A file's bytes as they stand.
inline std::string ReadNative(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The bytes an archive writes.
inline Bytes Store(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
  }
  Bytes out(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  if (!out.empty()) file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// Reads the bytes through an archive.
inline void Load(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
  CMemFile file;
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  read(ar);
  ar.Close();
}

// True when reading throws the archive's exception.
inline bool LoadThrows(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
  try {
    Load(bytes, read);
  } catch (CArchiveException* e) {
    e->Delete();
    return true;
  }
  return false;
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    path_ = ZkMakeTestFolder("zkbase_");
  }
  ~TempDir() { ZkRemoveTestFolder(path_); }
  const std::string& native() const { return path_; }
  // The folder as a suite path, with a trailing backslash.
  CString win() const { return CString(path_.c_str()) + L"/"; }

 private:
  std::string path_;
};

#ifdef ZK_TEST_PLUGIN
// The test plug-in: another module linked to the base library.
struct TestPlugin {
  void* handle = nullptr;
  void (*reg)() = nullptr;
  int (*unreg)() = nullptr;
  int (*hasFunction)(const wchar_t*) = nullptr;
  void (*setSelectFolder)(const wchar_t*) = nullptr;
  bool Open() {
    handle = dlopen(ZK_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    reg = reinterpret_cast<void (*)()>(dlsym(handle, "ZkTestRegister"));
    unreg = reinterpret_cast<int (*)()>(dlsym(handle, "ZkTestUnregister"));
    hasFunction = reinterpret_cast<int (*)(const wchar_t*)>(dlsym(handle, "ZkTestHasFunction"));
    setSelectFolder = reinterpret_cast<void (*)(const wchar_t*)>(dlsym(handle, "ZkTestSetSelectFolder"));
    return reg && unreg && hasFunction && setSelectFolder;
  }
};
#endif
