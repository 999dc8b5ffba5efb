// End to end from outside the CAD program: F8 in the parameter frame of this
// process starts a real host (installed by the set-up from a private copy of
// the staged tree, the loader loading the core and script plug-ins) and
// hands it QN_RUN with the script's path; a script without a file goes as a
// run file that stays for the host; "QN_OpenRunScript" with the run switch
// does the same without a frame. ezdxf reads what the host saved.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <afxdisp.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "DlgScriptParam.h"
#include "FrameParam.h"
#include "JButtonParam.h"
#include "JScript.h"
#include "RunJImage.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "WndOpr.h"
#include "host_install.h"
#include "scoped_env.h"
#include "zkwin.h"

namespace frame_param_host_test {

CString Wide(const std::string& s) { return CString(ZkFromUtf8(s).c_str()); }

// A script of one drawing action, drawn where it is (no placement asked).
JScript LineScript(const wchar_t* code) {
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

int SaveCount(const CString& path) {
  JScript s;
  return s.ReadFile(path, 0) ? s.m_nSaveCount : -1;
}

// The host saves a script back after its run: wait for the counter.
bool WaitForCount(const CString& path, int count) {
  for (int i = 0; i < 1200; i++) {
    if (SaveCount(path) >= count) return true;
    usleep(50000);
  }
  return false;
}

TEST(FrameParamInHost, F8AndTheRunOpenerDrawInAHostTheyStart) {
  PrivateInstall install{ZK_QUENNIT_MODULE};
  ASSERT_TRUE(install.ok);
  const std::string env = "ZK_REGISTRY_DIR='" + install.registry.path + "' XDG_RUNTIME_DIR='" + install.runtime.path +
                          "' TMPDIR='" + install.runtime.path + "' ";
  int status = -1;
  const std::string said = ZkRunCommand(env + "'" + std::string(ZK_BINARY_DIR) + "/tools/zk-fake-acad' && " + env +
                                            "'" + install.root() + "Hollimer' all < /dev/null 2>&1",
                                        &status);
  ASSERT_EQ(0, status) << said;
  // The host this process starts runs from the copy, as installed.
  ZkScopedEnv reg("ZK_REGISTRY_DIR", install.registry.path), run("XDG_RUNTIME_DIR", install.runtime.path),
      tmp("TMPDIR", install.runtime.path), libs("LD_LIBRARY_PATH", install.program("").substr(0, install.program("").size() - 1));
  // The host saves its drawing when it quits.
  const std::string dxf = install.work.file("out.dxf");
  {
    HKEY k = nullptr;
    wchar_t clsid[64] = {0};
    DWORD size = sizeof clsid;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, L"AutoCAD.Application\\CLSID", 0, KEY_READ, &k));
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(clsid), &size));
    RegCloseKey(k);
    const std::wstring key = std::wstring(L"CLSID\\") + clsid + L"\\LocalServer32";
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_ALL_ACCESS, &k));
    wchar_t server[4096] = {0};
    DWORD bytes = sizeof server;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(server), &bytes));
    const std::wstring line = std::wstring(server) + L" " + ZkJoinCommandLine({L"--save", ZkFromUtf8(dxf)});
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                   static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
  }
  const CString oldRoot = STDGlobeInfo()->m_sRootPath;
  STDGlobeInfo()->SetRootPath(Wide(install.root()));
  struct Restore {
    CString root;
    ~Restore() { STDGlobeInfo()->SetRootPath(root); }
  } restore{oldRoot};
  CZkUiScript ui;

  // A path holding a double quote is refused: no host is started for it.
  const CString quoted = Wide(install.file("Support/Sample/a\"b.qnf"));
  ASSERT_EQ(1, LineScript(L"line(point(0, 0), point(5, 5));").SaveFile(quoted, 0));
  CFrameParam* frame = nullptr;
  CFrameParam::CreateFrame(frame, nullptr);
  ASSERT_NE(nullptr, frame);
  auto f8 = [&] {
    MSG msg{};
    msg.hwnd = frame->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F8;
    frame->PreTranslateMessage(&msg);
  };
  frame->LoadFile(quoted);
  f8();
  EXPECT_EQ(nullptr, CWndOpr::FindAutoCADApp()) << "no host was started";

  // F8 on a script with a file: the host starts and draws it.
  const CString lines = Wide(install.file("Support/Sample/lines.qnf"));
  ASSERT_EQ(1, LineScript(L"line(point(0, 0), point(10, 0));").SaveFile(lines, 0));
  frame->LoadFile(lines);
  const int before = SaveCount(lines);
  f8();
  // Saved by the frame before the run, then by the host after its own.
  EXPECT_TRUE(WaitForCount(lines, before + 2)) << readText(dxf);

  // A script without a file goes as a run file, which stays for the host.
  JScript loose = LineScript(L"line(point(0, 0), point(0, 20));");
  frame->SetEditScript(loose, CString(), 0);
  f8();
  const CString runFile = CStringOpr::GetTempFilePath(CString(), 0) + L"QN_RUN";
  EXPECT_TRUE(WaitForCount(runFile, 2)) << "the run file was read and saved back by the host";

  // The run opener, without a frame.
  const CString opened = Wide(install.file("Support/Sample/opened.qnf"));
  ASSERT_EQ(1, LineScript(L"line(point(0, 0), point(30, 30));").SaveFile(opened, 0));
  const int openedBefore = SaveCount(opened);
  CJButtonParam button;
  button.m_sName = opened;
  button.m_sOption = L"1";
  button.m_sShortcut = L"0";
  CRunJImage::init();
  STDGlobeInfo()->RunFunction(L"QN_OpenRunScript", button.GetString(), L"", L"", L"", L"", L"");
  EXPECT_TRUE(WaitForCount(opened, openedBefore + 2));
  frame->DestroyWindow();

  // Done: the host quits and saves.
  {
    COleDispatchDriver acad(CWndOpr::FindAutoCADApp());
    ASSERT_NE(nullptr, acad.m_lpDispatch);
    try {
      acad.InvokeHelper(25, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
    } catch (CException* e) {
      e->Delete();
    }
  }
  for (int i = 0; i < 600 && access(dxf.c_str(), F_OK) != 0; ++i) usleep(50000);
  usleep(200000);
  std::string out;
  EXPECT_EQ(0, runPython("import ezdxf\n"
                         "doc = ezdxf.readfile('" + dxf + "')\n"
                         "a = doc.audit()\n"
                         "assert not a.has_errors, [str(e.message) for e in a.errors]\n"
                         "rows = sorted('%g,%g %g,%g %s' % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y, e.dxf.layer)\n"
                         "              for e in doc.modelspace().query('LINE'))\n"
                         "print('|'.join(rows))\n",
                         out))
      << out;
  EXPECT_EQ("0,0 0,20 0|0,0 10,0 0|0,0 30,30 0\n", out);
}

}  // namespace frame_param_host_test
