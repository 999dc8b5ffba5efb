/*
 * These helpers write, read and dump registry values through the ordinary registry calls, and the
 * fixture at the end aims those calls at temporary folders. SetUp names the folders in the
 * environment before a test touches the registry. A test then usually writes products with
 * Product, starts the shared global object on the install folder with Init, and compares Snapshot
 * with expected lines passed through Expand. The write helpers assert inside themselves, so a
 * failed key creation fails the test but returns only from the helper.
 */
#pragma once
// The set-up's tests: a private registry store, an install folder and
// AutoCAD products written as AutoCAD's installer leaves them.
#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "SetupApp.h"
#include "SetupGlobeInfo.h"
#include "SetupRegister.h"
#include "deploy_support.h"

// View 1 is the 64-bit view; every other number, 0 and 2 alike, selects the 32-bit view.
inline REGSAM ViewSam(int view) { return view == 1 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

inline void SetString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value, int view = 1) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | ViewSam(view), nullptr, &k, nullptr));
  // An empty name selects the key's default value. The size is in bytes and counts the ending
  // null, so a three-character value is stored as four wchar_t units.
  RegSetValueExW(k, name.empty() ? nullptr : name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}
inline void SetDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value, int view = 1) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | ViewSam(view), nullptr, &k, nullptr));
  RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
}
// Creating a key that exists just opens it, so calling this twice is harmless and values already
// there stay.
inline void MakeKey(HKEY root, const std::wstring& key, int view = 1) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | ViewSam(view), nullptr, &k, nullptr));
  RegCloseKey(k);
}
// The result starts as "(none)", so a read that leaves it untouched can be told from one that
// finds an empty string.
inline std::wstring GetString(HKEY root, const std::wstring& key, const std::wstring& name, int view = 1) {
  CString out = L"(none)";
  RegReadString(root, key.c_str(), name.c_str(), out, view);
  return std::wstring(out.GetString());
}

// Every key and value of the store, one line each, in order: "ROOT\path|name=value".
inline void DumpKey(HKEY key, const std::string& path, std::vector<std::string>& out) {
  // Values are listed before subkeys, so a key's own lines stand ahead of those below it. Each
  // loop ends at the first call that does not succeed, which includes running out of entries.
  for (DWORD i = 0;; i++) {
    wchar_t name[16384];
    DWORD nameLen = 16384, type = 0, size = 0;
    // With no data buffer this call yields only the name, type and size; the second call fetches
    // the data into a buffer of the right length.
    if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    // The eight spare zero bytes end a string that was stored without its null and leave room to
    // read a DWORD from a shorter value.
    std::vector<BYTE> data(size + 8, 0);
    // The first call replaced the buffer size with the name's length, so it must be reset or the
    // second call would find the buffer too small.
    nameLen = 16384;
    DWORD got = size + 8;
    RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data.data(), &got);
    std::string v;
    // A DWORD of 5 is shown as "dword:5"; every other type is read as wide text up to its first
    // null.
    if (type == REG_DWORD) v = "dword:" + std::to_string(*reinterpret_cast<DWORD*>(data.data()));
    else v = ZkToUtf8(std::wstring(reinterpret_cast<const wchar_t*>(data.data())));
    out.push_back(path + "|" + (nameLen ? ZkToUtf8(name) : std::string("@")) + "=" + v);
  }
  for (DWORD i = 0;; i++) {
    wchar_t name[256];
    DWORD len = 256;
    if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY sub = nullptr;
    // A subkey that cannot be opened is left out together with everything below it.
    if (RegOpenKeyExW(key, name, 0, KEY_READ | KEY_WOW64_64KEY, &sub) != ERROR_SUCCESS) continue;
    const std::string subPath = path + "\\" + ZkToUtf8(name);
    DumpKey(sub, subPath, out);
    RegCloseKey(sub);
  }
}
// The roots come in a fixed order, HKLM, HKCU, then HKCR, and expected lists must follow it.
inline std::vector<std::string> Snapshot() {
  std::vector<std::string> out;
  const std::pair<HKEY, const char*> roots[] = {
      {HKEY_LOCAL_MACHINE, "HKLM"}, {HKEY_CURRENT_USER, "HKCU"}, {HKEY_CLASSES_ROOT, "HKCR"}};
  for (const auto& r : roots) DumpKey(r.first, r.second, out);
  return out;
}
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// A fresh registry store, install folder and global object per test.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZK_REGISTRY_DIR", registry_.native().c_str(), 1);
    // The desktop's entries and file types the set-up writes land here too.
    setenv("XDG_DATA_HOME", desktop_.file("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", desktop_.file("config").c_str(), 1);
    *SetupGlobeInfo() = CSetupGlobeInfo();
  }
  // The object is shared by the whole process, so it is reset here as well as in SetUp, and a
  // later test outside this fixture does not inherit its state.
  void TearDown() override { *SetupGlobeInfo() = CSetupGlobeInfo(); }

  struct Profile {
    std::wstring name;
    std::wstring value;  // empty: none written
  };
  // An AutoCAD product as its installer registers it; its AcadLocation is a
  // folder of the test's own (made, with a Fonts folder).
  void Product(int view, const std::wstring& release, const std::wstring& product, const std::vector<Profile>& profiles,
               const std::wstring& name = L"AutoCAD 2008", const std::wstring& language = L"Chinese (PRC)") {
    const std::wstring path = L"Software\\Autodesk\\AutoCAD\\" + release + L"\\" + product;
    // Release R17.1 in view 1 gets the folder "R17.1-1". The two views of one release thus have
    // separate folders, while two products of the same release and view share one.
    const std::string location = acad_.native() + "/" + ZkToUtf8(release + L"-" + std::to_wstring(view));
    acad_.mkdir(ZkToUtf8(release + L"-" + std::to_wstring(view)) + "/Fonts");
    SetString(HKEY_LOCAL_MACHINE, path, L"AcadLocation", ZkFromUtf8(location), view);
    SetString(HKEY_LOCAL_MACHINE, path, L"ProductName", name, view);
    SetString(HKEY_LOCAL_MACHINE, path, L"Language", language, view);
    for (const Profile& p : profiles) {
      MakeKey(HKEY_CURRENT_USER, path + L"\\Profiles\\" + p.name, view);
      // The profile key exists even when its value is empty, so a test can tell a profile without
      // the value from no profile.
      if (!p.value.empty()) SetString(HKEY_CURRENT_USER, path + L"\\Profiles\\" + p.name, L"Fennrow", p.value, view);
    }
  }
  // This must build the name just as Product does, or expected paths would no longer match the
  // registered location.
  std::string AcadFolder(const std::wstring& release, int view) const {
    return acad_.native() + "/" + ZkToUtf8(release + L"-" + std::to_wstring(view));
  }
  void Init() { SetupGlobeInfo()->InitAt(install_.win()); }
  // "<I>" in an expected line stands for the install folder.
  std::vector<std::string> Expand(std::vector<std::string> lines) const {
    // The root already ends in a slash, so an expected line is written "<I>name", not "<I>/name".
    const std::string root = install_.native() + "/";
    for (auto& l : lines)
      for (size_t p = l.find("<I>"); p != std::string::npos; p = l.find("<I>", p + root.size())) l.replace(p, 3, root);
    return lines;
  }

  // The test framework builds a new fixture object for each test, which gives each one its own
  // four folders.
  DeployTempDir registry_, install_, acad_, desktop_;
};
