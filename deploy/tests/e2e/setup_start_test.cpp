// End to end, as a new user meets it: the staged tree's set-up registers the
// loader in a fake CAD installation, starts the host with the default
// profile, the host loads the loader and the loader the suite; a second
// process types a command into the host; "null" takes everything out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>
#include <zksocket.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>

#include "../deploy_support.h"

namespace {
int Shell(const std::string& cmd) {
  const int st = system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
std::wstring RegText(HKEY root, const std::wstring& key, const wchar_t* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return L"(none)";
  wchar_t buf[2048] = {0};
  DWORD size = sizeof buf, type = 0;
  const LONG rc = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? buf : L"(none)";
}
bool WaitFor(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    if (done()) return true;
    usleep(50000);
  }
  return done();
}
bool MutexThere() {
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, L"ZarnekForAutoCADStart");
  if (!h) return false;
  CloseHandle(h);
  return true;
}

TEST(SetupEndToEnd, AllStartCommandAndNull) {
  DeployTempDir dir;
  setenv("ZK_REGISTRY_DIR", dir.file("registry").c_str(), 1);
  dir.mkdir("runtime");
  chmod(dir.file("runtime").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", dir.file("runtime").c_str(), 1);
  setenv("ZK_HOST_JOURNAL", dir.file("journal.txt").c_str(), 1);
  // Named mutexes live in the temporary folder: one of the test's own, so
  // hosts of other runs on this machine are not seen.
  dir.mkdir("tmp");
  setenv("TMPDIR", dir.file("tmp").c_str(), 1);
  const std::string stage = ZK_STAGE_ROOT, hollimer = stage + "/Hollimer";
  const std::string product = "Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804";

  ASSERT_EQ(0, Shell(std::string("'") + ZK_FAKE_ACAD_EXE + "' >'" + dir.file("fake.txt") + "' 2>&1")) << ReadWholeFile(dir.file("fake.txt"));
  ASSERT_EQ(0, Shell("'" + hollimer + "' all >'" + dir.file("all.txt") + "' 2>&1")) << ReadWholeFile(dir.file("all.txt"));
  const std::wstring app = ZkFromUtf8(product) + L"\\Applications\\ZarnekCAD";
  EXPECT_EQ(ZkFromUtf8(stage + "/Sys17x64\\Fennrow.arx"), RegText(HKEY_LOCAL_MACHINE, app, L"LOADER"));
  EXPECT_EQ(L"TRUE", RegText(HKEY_CURRENT_USER, ZkFromUtf8(product) + L"\\Profiles\\Zarnek", L"Fennrow"));

  // "start": the host stands for acad.exe and gets the default profile (none saved: empty).
  ASSERT_FALSE(MutexThere());
  ASSERT_EQ(0, Shell("'" + hollimer + "' start >'" + dir.file("host.txt") + "' 2>&1")) << ReadWholeFile(dir.file("host.txt"));
  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(dir.file("journal.txt")).find("START /p \"\"") != std::string::npos; }, 30))
      << ReadWholeFile(dir.file("journal.txt")) << ReadWholeFile(dir.file("host.txt"));
  // The core plug-in staged in the release module folder signals that the suite is ready.
  const bool coreStaged = std::filesystem::exists(stage + "/Sys17x64/Pravik.arx");
  if (coreStaged) EXPECT_TRUE(WaitFor(MutexThere, 60)) << ReadWholeFile(dir.file("host.txt"));
  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(dir.file("host.txt")).find("欢迎使用ZarnekAutoCAD插件") != std::string::npos; }, 30))
      << ReadWholeFile(dir.file("host.txt"));

  // A second process types a command through the suite's own route.
  std::filesystem::copy_file(ZK_PROBE_C, dir.file("ProbeC.arx"));
  dir.mkdir("client");
  // A blank at the end is the Enter that runs the line.
  for (const std::string& command : {"ARXLOAD " + dir.file("ProbeC.arx") + " ", std::string("ZKPROBEAPPSC ")}) {
    const int sent = Shell(std::string("'") + ZK_RUN_COMMAND_EXE + "' '" + dir.file("client") + "/' '" + command + "' >'" +
                           dir.file("client.txt") + "' 2>&1");
    EXPECT_EQ(0, sent) << ReadWholeFile(dir.file("client.txt"));
  }
  // The loader loaded the suite's core from the plug-in list; the commands ran.
  const std::string loaded = coreStaged ? "LOADED[Fennrow.arx;Pravik.arx;" : "LOADED[Fennrow.arx;";
  EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(dir.file("host.txt")).find(loaded) != std::string::npos; }, 30))
      << ReadWholeFile(dir.file("host.txt"));
  EXPECT_NE(std::string::npos, ReadWholeFile(dir.file("host.txt")).find("PROBE C loaded"));

  // The host quits when asked; the suite goes with it.
  IDispatch* root = nullptr;
  ASSERT_EQ(S_OK, ZkConnectPrivateDispatch(ZkPrivateSocketPath("zarnek-cadhost.sock"), &root));
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  root->Invoke(25, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
  root->Release();
  if (coreStaged) EXPECT_TRUE(WaitFor([] { return !MutexThere(); }, 60)) << ReadWholeFile(dir.file("host.txt"));
  EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(dir.file("host.txt")).find("PROBE C unloaded") != std::string::npos; }, 30))
      << ReadWholeFile(dir.file("host.txt"));

  ASSERT_EQ(0, Shell("'" + hollimer + "' null >'" + dir.file("null.txt") + "' 2>&1")) << ReadWholeFile(dir.file("null.txt"));
  EXPECT_EQ(L"(none)", RegText(HKEY_LOCAL_MACHINE, app, L"LOADER"));
  EXPECT_EQ(L"(none)", RegText(HKEY_CURRENT_USER, ZkFromUtf8(product) + L"\\Profiles\\Zarnek", L"Fennrow"));
  EXPECT_EQ(L"(none)", RegText(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD", L"InstallPath"));
}
}  // namespace
