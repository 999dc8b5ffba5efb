// End to end: a second process hands a real CAD host a command line. The
// host is started through the registry store as the local server of
// "AutoCAD.Application", loads a plug-in that stands in for the suite's core
// plug-in (ready mutex, ZK_LOADBAR), puts the tool bar back, runs the command
// and shows its frame maximised.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <afxdisp.h>
#include <afxwin.h>
#include <zksocket.h>

#include <string>

#include "DataFile.h"
#include "WndOpr.h"
#include "starter_fixture.h"

using namespace starter_test;

namespace {

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

pid_t PeerOf(const std::string& socket) {
  std::wstring why;
  const int fd = ZkConnectPrivate(socket, why);
  if (fd < 0) return 0;
  ucred cred{};
  socklen_t len = sizeof cred;
  const pid_t pid = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? cred.pid : 0;
  close(fd);
  return pid;
}

bool Running(pid_t pid) {
  if (pid <= 0 || kill(pid, 0) != 0) return false;
  const std::string stat = ctrl_test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST_F(StarterTest, ASecondProcessCommandsARealHostItStarts) {
  mkdir((dir / "tmp").c_str(), 0700);
  ScopedEnv tmp("TMPDIR", dir / "tmp");
  const std::string log = dir / "host.log";
  RegisterProgID();
  const std::wstring server = std::wstring(L"CLSID\\") + kClsidText + L"\\LocalServer32";
  SetRegString(HKEY_CLASSES_ROOT, server, nullptr, ZkJoinCommandLine({ZkFromUtf8(ZK_CADHOST_EXE)}));
  // The host loads the stand-in of the core plug-in at its start, as AutoCAD does.
  const std::wstring app = L"Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Applications\\ZkReadyTest";
  SetRegString(HKEY_CURRENT_USER, app, L"LOADER", ZkFromUtf8(ZK_READY_PLUGIN));
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, app.c_str(), 0, KEY_ALL_ACCESS, &k));
  const DWORD onStart = 2;
  RegSetValueExW(k, L"LOADCTRLS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&onStart), sizeof onStart);
  RegCloseKey(k);
  // Read by the plug-in inside the host: it shares this registry store.
  SetRegString(HKEY_CURRENT_USER, L"Software\\ZarnekTest", L"Log", ZkFromUtf8(log));
  // The tool bar as the core module saved it: right of a 1600-wide frame.
  {
    CDataFile sett(Sett());
    sett.SetData(L"PravikGlobeInfo", L"rcMainToolBar", L"1250,60,1580,100");
    sett.SetData(L"PravikGlobeInfo", L"rcAcadFrame", L"0,0,1600,1200");
  }
  const std::string socket = ZkPrivateSocketPath("zarnek-cadhost.sock");
  ASSERT_EQ(0, PeerOf(socket)) << "a host of this test is running already";

  const std::string out = dir / "out.txt";
  const std::string root = ZkToUtf8(std::wstring(STDGlobeInfo()->m_sRootPath.GetString()));
  const std::string cmd = Quote(ZK_RUN_COMMAND_EXE) + " " + Quote(root) + " " + Quote("ZKREADY 你好 ") + " >" +
                          Quote(out) + " 2>&1";
  const int rc = system(cmd.c_str());
  const pid_t host = PeerOf(socket);
  struct Reap {
    pid_t pid;
    ~Reap() {
      if (Running(pid)) kill(pid, SIGTERM);
    }
  } reap{host};
  const std::string said = ctrl_test::ReadFile(out);
  EXPECT_EQ(0, rc) << said;
  ASSERT_GT(host, 0) << said;

  // The frame seen from the caller: maximised over the work area.
  const CRect maximised = MaximisedFrameRect();
  ASSERT_FALSE(maximised.IsRectEmpty());
  char rect[128];
  snprintf(rect, sizeof rect, "%ld,%ld,%ld,%ld", (long)maximised.left, (long)maximised.top, (long)maximised.right,
           (long)maximised.bottom);
  EXPECT_NE(std::string::npos, said.find("result 1\n")) << said;
  EXPECT_NE(std::string::npos, said.find(std::string("state 3 zoomed 1 frame ") + rect)) << said;
  // The tool bar keeps its 20 pixels to the right edge and its 60 to the top.
  CDataFile sett(Sett());
  EXPECT_EQ(maximised.right - 20 - 330, sett.GetData(L"MAIN_TOOLBAR", L"Left", -1));
  EXPECT_EQ(std::max<int>(maximised.top + 60, 0), sett.GetData(L"MAIN_TOOLBAR", L"Top", -1));

  // The host's own notes: the typed lines run once it is idle again.
  std::string notes;
  for (int i = 0; i < 500 && Count(notes = ctrl_test::ReadFile(log), "ZKREADY") == 0; ++i) usleep(20000);
  EXPECT_EQ(1u, Count(notes, "start ")) << notes;  // started exactly once
  EXPECT_NE(std::string::npos, notes.find("start TMPDIR=" + (dir / "tmp") + " XDG_RUNTIME_DIR=" + (dir / "run") +
                                          " ZK_REGISTRY_DIR=" + (dir / "reg") + "\n"))
      << notes;
  const size_t bar = notes.find("ZK_LOADBAR\n"), ready = notes.find("ZKREADY 你好 ");
  ASSERT_NE(std::string::npos, bar) << notes;
  ASSERT_NE(std::string::npos, ready) << notes;
  EXPECT_LT(bar, ready);
  EXPECT_NE(std::string::npos, notes.find(std::string("ZKREADY 你好 zoomed=1 visible=1 frame=") + rect)) << notes;

  // Done: the host is told to quit.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  {
    COleDispatchDriver acad(CWndOpr::FindAutoCADApp());
    ASSERT_NE(nullptr, acad.m_lpDispatch);
    acad.InvokeHelper(25, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
  }
  for (int i = 0; i < 500 && Running(host); ++i) usleep(20000);
  EXPECT_FALSE(Running(host)) << "the host did not quit";
  CoUninitialize();
}

}  // namespace
