#pragma once
// What the F8 end-to-end tests share: one-action scripts, waiting for a
// script file's save counter, and a host installed by the set-up from a
// private copy of the staged tree, set to save its drawing when it quits.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "JScript.h"
#include "STDGlobeInfo.h"
#include "host_install.h"
#include "scoped_env.h"
#include "zkwin.h"

namespace host_f8 {

inline CString Wide(const std::string& s) { return CString(ZkFromUtf8(s).c_str()); }

// A script of one drawing action, drawn where it is (no placement asked).
inline JScript LineScript(const wchar_t* code) {
  JScript s;
  JAction a;
  a.m_sName = L"绘制";
  a.m_nKind = 0;
  a.m_bDragEnd = 0;
  a.m_aCode.Add(code);
  s.m_aAction.Add(a);
  s.m_nCurAct = 0;
  s.m_bAutoPreview = 0;
  return s;
}

inline int SaveCount(const CString& path) {
  JScript s;
  return s.ReadFile(path, 0) ? s.m_nSaveCount : -1;
}

// The host saves a script back after its run: wait for the counter.
inline bool WaitForCount(const CString& path, int count) {
  for (int i = 0; i < 1200; i++) {
    if (SaveCount(path) >= count) return true;
    usleep(50000);
  }
  return false;
}

// The private install registered by the set-up, this process's environment
// pointed at it (a host this process starts runs from the copy), the host's
// server line given "--save <dxf>", and the suite's root set to the copy for
// the test's length.
class HostForF8 {
 public:
  PrivateInstall install{ZK_QUENNIT_MODULE};
  std::string dxf;

  // Fails the test (and answers false) when the install cannot be made.
  bool Start() {
    if (!install.ok) return Fail("no private install");
    const std::string env = "ZK_REGISTRY_DIR='" + install.registry.path + "' XDG_RUNTIME_DIR='" +
                            install.runtime.path + "' TMPDIR='" + install.runtime.path + "' ";
    int status = -1;
    const std::string said = ZkRunCommand(env + "'" + std::string(ZK_BINARY_DIR) + "/tools/zk-fake-acad' && " + env +
                                              "'" + install.root() + "Hollimer' all < /dev/null 2>&1",
                                          &status);
    if (status != 0) return Fail("set-up failed: " + said);
    const std::string bin = install.program("");
    reg_.reset(new ZkScopedEnv("ZK_REGISTRY_DIR", install.registry.path));
    run_.reset(new ZkScopedEnv("XDG_RUNTIME_DIR", install.runtime.path));
    tmp_.reset(new ZkScopedEnv("TMPDIR", install.runtime.path));
    libs_.reset(new ZkScopedEnv("LD_LIBRARY_PATH", bin.substr(0, bin.size() - 1)));
    dxf = install.work.file("out.dxf");
    if (!SaveOnQuit()) return Fail("the host's server line was not found");
    oldRoot_ = STDGlobeInfo()->m_sRootPath;
    rootSet_ = true;
    STDGlobeInfo()->SetRootPath(Wide(install.root()));
    return true;
  }
  ~HostForF8() {
    if (rootSet_) STDGlobeInfo()->SetRootPath(oldRoot_);
  }

 private:
  bool Fail(const std::string& why) {
    ADD_FAILURE() << why;
    return false;
  }
  bool SaveOnQuit() {
    HKEY k = nullptr;
    wchar_t clsid[64] = {0};
    DWORD size = sizeof clsid;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"AutoCAD.Application\\CLSID", 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    const LONG got = RegQueryValueExW(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(clsid), &size);
    RegCloseKey(k);
    if (got != ERROR_SUCCESS) return false;
    const std::wstring key = std::wstring(L"CLSID\\") + clsid + L"\\LocalServer32";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return false;
    wchar_t server[4096] = {0};
    DWORD bytes = sizeof server;
    if (RegQueryValueExW(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(server), &bytes) != ERROR_SUCCESS) {
      RegCloseKey(k);
      return false;
    }
    const std::wstring line = std::wstring(server) + L" " + ZkJoinCommandLine({L"--save", ZkFromUtf8(dxf)});
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                   static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    return true;
  }
  std::unique_ptr<ZkScopedEnv> reg_, run_, tmp_, libs_;
  CString oldRoot_;
  bool rootSet_ = false;
};

}  // namespace host_f8
