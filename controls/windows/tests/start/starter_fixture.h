#pragma once
// What the tests of starting and commanding AutoCAD share: a private
// registry store, runtime folder and install root, the program id's
// registration and the messages shown.
#include <stdlib.h>
#include <sys/stat.h>

#include <afxwin.h>

#include <string>

#include "STDGlobeInfo.h"
#include "scoped_env.h"
#include "ctrl_test_util.h"

namespace starter_test {

const wchar_t kClsidText[] = L"{5C2E7A13-9B4D-4F60-8E21-3A7D9C0B1E42}";

// Where a window of a main frame's style goes when maximised in the work area.
inline CRect MaximisedFrameRect() {
  CWnd probe;
  CRect r;
  if (!probe.CreateEx(0, nullptr, L"probe", WS_OVERLAPPEDWINDOW, CRect(0, 0, 10, 10), nullptr, 0)) return r;
  probe.ShowWindow(SW_MAXIMIZE);
  probe.GetWindowRect(&r);
  probe.DestroyWindow();
  return r;
}

inline void SetRegString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
  RegCloseKey(k);
}

using ScopedEnv = ZkScopedEnv;

class StarterTest : public ::testing::Test {
 protected:
  ctrl_test::TempDir dir;
  std::unique_ptr<ScopedEnv> reg, run;
  CString oldRoot;
  void SetUp() override {
    mkdir((dir / "reg").c_str(), 0700);
    mkdir((dir / "run").c_str(), 0700);
    mkdir((dir / "root").c_str(), 0700);
    reg = std::make_unique<ScopedEnv>("ZK_REGISTRY_DIR", dir / "reg");
    run = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", dir / "run");
    oldRoot = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(dir.W("root") + L"/");
    ZkSetScreenSize(1920, 1080);
  }
  void TearDown() override {
    STDGlobeInfo()->SetRootPath(oldRoot);
    run.reset();
    reg.reset();
  }
  void RegisterProgID() {
    SetRegString(HKEY_CLASSES_ROOT, L"AutoCAD.Application\\CLSID", nullptr, kClsidText);
  }
  CLSID Clsid() const {
    CLSID id;
    CLSIDFromString(kClsidText, &id);
    return id;
  }
  CString Sett() { return STDGlobeInfo()->GetSettFile(); }
  CString Cfg() { return STDGlobeInfo()->GetCfgsFile(); }
};

}  // namespace starter_test
