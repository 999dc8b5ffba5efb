// End to end, as a new user meets it: the staged tree's set-up registers the
// loader in a fake CAD installation, starts the host with the default
// profile, the host loads the loader and the loader the suite; a second
// process types a command into the host; "null" takes everything out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>
#include <zksocket.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "../deploy_support.h"
#include "xserver.h"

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

// The environment a test changes comes back as it was, so a later test
// makes its folders where the run said (not under a removed one).
class EnvGuard {
 public:
  EnvGuard() {
    for (const char* name : kNames) {
      const char* v = getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
  }

 private:
  static constexpr const char* kNames[] = {"ZK_REGISTRY_DIR", "XDG_RUNTIME_DIR", "ZK_HOST_JOURNAL", "TMPDIR"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The registry store, runtime folder, host journal and temporary folder of
// the test's own (the EnvGuard puts the previous ones back). Named mutexes
// live in the temporary folder: hosts of other runs on this machine are not seen.
void UseOwnPlaces(const DeployTempDir& dir) {
  setenv("ZK_REGISTRY_DIR", dir.file("registry").c_str(), 1);
  dir.mkdir("runtime");
  chmod(dir.file("runtime").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", dir.file("runtime").c_str(), 1);
  setenv("ZK_HOST_JOURNAL", dir.file("journal.txt").c_str(), 1);
  dir.mkdir("tmp");
  setenv("TMPDIR", dir.file("tmp").c_str(), 1);
}

// A second process loads the probe plug-in and runs its command through the
// suite's own route; a blank at the end is the Enter that runs the line.
void LoadProbeThroughTheClient(const DeployTempDir& dir) {
  std::filesystem::copy_file(ZK_PROBE_C, dir.file("ProbeC.arx"));
  dir.mkdir("client");
  for (const std::string& command : {"ARXLOAD " + dir.file("ProbeC.arx") + " ", std::string("ZKPROBEAPPSC ")}) {
    const int sent = Shell(std::string("'") + ZK_RUN_COMMAND_EXE + "' '" + dir.file("client") + "/' '" + command + "' >'" +
                           dir.file("client.txt") + "' 2>&1");
    EXPECT_EQ(0, sent) << ReadWholeFile(dir.file("client.txt"));
  }
}

// A private copy of the staged tree in dir's "install", with the host
// beside it as in the build: the set-up writes "Acad.rx" beside itself and
// the suite writes its settings into the tree's Support folder, which other
// tests share in the staged tree.
std::string PrivateStage(const DeployTempDir& dir, bool withSupport) {
  const std::string stage = ZK_STAGE_ROOT;
  dir.mkdir("install/Support/ShxFonts");
  if (withSupport)
    std::filesystem::copy(stage + "/Support", dir.file("install/Support"),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(stage + "/Hollimer", dir.file("install/Hollimer"));
  std::filesystem::permissions(dir.file("install/Hollimer"), std::filesystem::perms::owner_all);
  std::filesystem::copy_file(stage + "/Acad.rx", dir.file("install/Acad.rx"));
  std::filesystem::copy_file(stage + "/SupportPath.ini", dir.file("install/SupportPath.ini"));
  // Linked file by file: the suite takes the tree a module was loaded from
  // as its own, and a linked folder would lead it back to the staged tree.
  namespace fs = std::filesystem;
  std::error_code linked;
  fs::copy(stage + "/Sys17x64", dir.file("install/Sys17x64"), fs::copy_options::recursive | fs::copy_options::create_hard_links,
           linked);
  if (linked) fs::copy(stage + "/Sys17x64", dir.file("install/Sys17x64"),
                       fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::create_directory_symlink(fs::canonical(stage + "/../host"), dir.file("host"));
  return dir.file("install");
}

TEST(SetupEndToEnd, AllStartCommandAndNull) {
  EnvGuard env;
  DeployTempDir dir;
  ASSERT_FALSE(dir.native().empty());
  UseOwnPlaces(dir);
  const std::string stage = ZK_STAGE_ROOT, install = PrivateStage(dir, true), hollimer = install + "/Hollimer";
  const std::string product = "Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804";

  ASSERT_EQ(0, Shell(std::string("'") + ZK_FAKE_ACAD_EXE + "' >'" + dir.file("fake.txt") + "' 2>&1")) << ReadWholeFile(dir.file("fake.txt"));
  ASSERT_EQ(0, Shell("'" + hollimer + "' all >'" + dir.file("all.txt") + "' 2>&1")) << ReadWholeFile(dir.file("all.txt"));
  const std::wstring app = ZkFromUtf8(product) + L"\\Applications\\ZarnekCAD";
  EXPECT_EQ(ZkFromUtf8(install + "/Sys17x64\\Fennrow.arx"), RegText(HKEY_LOCAL_MACHINE, app, L"LOADER"));
  EXPECT_EQ(L"TRUE", RegText(HKEY_CURRENT_USER, ZkFromUtf8(product) + L"\\Profiles\\Zarnek", L"Fennrow"));

  // "start": the host stands for acad.exe and gets the default profile (none saved: empty).
  ASSERT_FALSE(MutexThere());
  ASSERT_EQ(0, Shell("'" + hollimer + "' start >'" + dir.file("host.txt") + "' 2>&1")) << ReadWholeFile(dir.file("host.txt"));
  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(dir.file("journal.txt")).find("START /p \"\"") != std::string::npos; }, 30))
      << ReadWholeFile(dir.file("journal.txt")) << ReadWholeFile(dir.file("host.txt"));
  // The core plug-in staged in the release module folder signals that the suite is ready.
  const bool coreStaged = std::filesystem::exists(stage + "/Sys17x64/Pravik.arx");
  if (coreStaged) {
    EXPECT_TRUE(WaitFor(MutexThere, 60)) << ReadWholeFile(dir.file("host.txt"));
  }
  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(dir.file("host.txt")).find("欢迎使用ZarnekAutoCAD插件") != std::string::npos; }, 30))
      << ReadWholeFile(dir.file("host.txt"));

  // A second process types a command through the suite's own route.
  LoadProbeThroughTheClient(dir);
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
  if (coreStaged) {
    EXPECT_TRUE(WaitFor([] { return !MutexThere(); }, 60)) << ReadWholeFile(dir.file("host.txt"));
  }
  EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(dir.file("host.txt")).find("PROBE C unloaded") != std::string::npos; }, 30))
      << ReadWholeFile(dir.file("host.txt"));

  ASSERT_EQ(0, Shell("'" + hollimer + "' null >'" + dir.file("null.txt") + "' 2>&1")) << ReadWholeFile(dir.file("null.txt"));
  EXPECT_EQ(L"(none)", RegText(HKEY_LOCAL_MACHINE, app, L"LOADER"));
  EXPECT_EQ(L"(none)", RegText(HKEY_CURRENT_USER, ZkFromUtf8(product) + L"\\Profiles\\Zarnek", L"Fennrow"));
  EXPECT_EQ(L"(none)", RegText(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD", L"InstallPath"));
}

// A user runs the set-up without a word and answers its dialog on the
// console: one profile and one plug-in unticked, "立即启动". The host comes up
// with the suite loaded except that plug-in. The set-up runs from a private
// copy of the staged tree, as it writes "Acad.rx" beside itself.
TEST(SetupEndToEnd, TheConfiguratorStartsTheHostWithoutTheUntickedPlugin) {
  EnvGuard env;
  DeployTempDir dir;
  ASSERT_FALSE(dir.native().empty());
  UseOwnPlaces(dir);
  const std::string stage = ZK_STAGE_ROOT;
  PrivateStage(dir, false);
  // The listed plug-ins: the last one is unticked.
  std::vector<std::string> listed;
  {
    std::istringstream in(ReadWholeFile(stage + "/Acad.rx"));
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('='), comma = line.find(',', eq);
      if (eq != std::string::npos && comma != std::string::npos && line.substr(eq + 1, comma - eq - 1) == "1")
        listed.push_back(line.substr(0, eq));
    }
  }
  if (listed.empty()) GTEST_SKIP() << "no plug-in of the suite is built";
  const std::string unticked = listed.back();
  const std::string product = "Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804";

  ASSERT_EQ(0, Shell(std::string("'") + ZK_FAKE_ACAD_EXE + "' >'" + dir.file("fake.txt") + "' 2>&1")) << ReadWholeFile(dir.file("fake.txt"));
  dir.write("answers.txt",
            "key 4097 Down\nkey 4097 Multiply\nkey 4097 End\nkey 4097 Space\n"
            "key 1007 End\nkey 1007 Space\ncheck 1012 1\nok\n");
  ASSERT_EQ(0, Shell("'" + dir.file("install/Hollimer") + "' <'" + dir.file("answers.txt") + "' >'" + dir.file("setup.txt") +
                     "' 2>&1"))
      << ReadWholeFile(dir.file("setup.txt"));
  EXPECT_EQ(L"FALSE", RegText(HKEY_CURRENT_USER, ZkFromUtf8(product) + L"\\Profiles\\Zarnek", L"Fennrow"))
      << ReadWholeFile(dir.file("setup.txt"));
  EXPECT_EQ(L"TRUE", RegText(HKEY_CURRENT_USER, ZkFromUtf8(product) + L"\\Profiles\\<<Unnamed Profile>>", L"Fennrow"));
  const std::string list = dir.read("install/Acad.rx");
  EXPECT_NE(std::string::npos, list.find(unticked + "=0,")) << list;
  EXPECT_EQ(ZkFromUtf8(dir.file("install") + "/Sys17x64\\Fennrow.arx"),
            RegText(HKEY_LOCAL_MACHINE, ZkFromUtf8(product) + L"\\Applications\\ZarnekCAD", L"LOADER"));

  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(dir.file("journal.txt")).find("START /p \"\"") != std::string::npos; }, 30))
      << ReadWholeFile(dir.file("journal.txt")) << ReadWholeFile(dir.file("setup.txt"));
  const bool coreStaged = std::filesystem::exists(stage + "/Sys17x64/Pravik.arx");
  if (coreStaged) {
    ASSERT_TRUE(WaitFor(MutexThere, 120)) << ReadWholeFile(dir.file("journal.txt"));
  }
  LoadProbeThroughTheClient(dir);
  // The host writes where the set-up wrote: read what the probe listed.
  std::string apps;
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string all = ReadWholeFile(dir.file("setup.txt"));
        const size_t at = all.find("LOADED[");
        if (at == std::string::npos) return false;
        apps = all.substr(at, all.find(']', at) - at + 1);
        return true;
      },
      30))
      << ReadWholeFile(dir.file("setup.txt"));
  for (const std::string& name : listed) {
    if (name == unticked) EXPECT_EQ(std::string::npos, apps.find(name)) << apps;
    else EXPECT_NE(std::string::npos, apps.find(name)) << apps;
  }

  IDispatch* root = nullptr;
  ASSERT_EQ(S_OK, ZkConnectPrivateDispatch(ZkPrivateSocketPath("zarnek-cadhost.sock"), &root));
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  root->Invoke(25, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
  root->Release();
  if (coreStaged) {
    EXPECT_TRUE(WaitFor([] { return !MutexThere(); }, 60));
  }
}

// On a desktop (a private X server) the user meets the set-up's windows as
// desktop windows with its icon: the configurator (cancelled by a click on
// its Cancel button: Escape ends its lists' editors, not the dialog), and the
// message that no CAD program is installed (Escape); either answer ends the
// program.
TEST(SetupEndToEnd, OnTheDesktopTheConfiguratorAndItsMessageShowWithTheIcon) {
  if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup)";
  ZkXServer x;
  ASSERT_TRUE(x.Start());
  EnvGuard env;
  DeployTempDir dir;
  ASSERT_FALSE(dir.native().empty());
  UseOwnPlaces(dir);
  PrivateStage(dir, false);
  struct Case {
    const char* what;
    const char* word;
    bool cadInstalled;
    std::string title;
    double cancelX, cancelY;  // the Cancel button's middle as parts of the window; 0: Escape
  } cases[] = {{"configurator", "", true, "启动选项 - [Zarnek软件]", 291.0 / 335, 212.0 / 224},
               {"no CAD program", "start", false, "", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.cadInstalled)
      ASSERT_EQ(0, Shell(std::string("'") + ZK_FAKE_ACAD_EXE + "' >'" + dir.file("fake.txt") + "' 2>&1"))
          << ReadWholeFile(dir.file("fake.txt"));
    else
      std::filesystem::remove_all(dir.file("registry"));
    const std::string before = dir.read("install/Acad.rx");
    const pid_t parent = getpid();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ZkEndWithParent(parent);
      const int out = open(dir.file("setup.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      unsetenv("ZK_HEADLESS");
      setenv("DISPLAY", x.Display().c_str(), 1);
      setenv("GSETTINGS_BACKEND", "memory", 1);
      const std::string program = dir.file("install/Hollimer");
      if (*c.word) execl(program.c_str(), program.c_str(), c.word, (char*)nullptr);
      else execl(program.c_str(), program.c_str(), (char*)nullptr);
      _exit(127);
    }
    // The program's window, once it shows (the message box's title is the program's own).
    std::string id, name;
    WaitFor([&] {
      std::string ids = x.Run("xdotool search --onlyvisible --pid " + std::to_string(pid));
      id = ids.substr(0, ids.find('\n'));
      name = id.empty() ? std::string() : x.Run("xdotool getwindowname " + id);
      return !id.empty() && (c.title.empty() || name == c.title + "\n");
    }, 30);
    EXPECT_FALSE(id.empty()) << ReadWholeFile(dir.file("setup.txt"));
    if (!c.title.empty()) EXPECT_EQ(c.title + "\n", name);
    if (!id.empty()) {
      EXPECT_NE(std::string::npos, x.Run("xprop -id " + id + " _NET_WM_ICON").find("Icon (")) << name;
      x.Run("xdotool mousemove --window " + id + " 5 5 windowfocus --sync " + id);
      usleep(300000);
      if (c.cancelX > 0) {
        const std::string geometry = x.Run("xdotool getwindowgeometry " + id);
        int w = 0, h = 0;
        const size_t at = geometry.find("Geometry: ");
        if (at != std::string::npos) sscanf(geometry.c_str() + at, "Geometry: %dx%d", &w, &h);
        x.Run("xdotool mousemove --window " + id + " " + std::to_string((int)(w * c.cancelX)) + " " +
              std::to_string((int)(h * c.cancelY)) + " click 1");
      } else {
        x.Run("xdotool key Escape");
      }
    }
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "the window's answer ends the program" << ReadWholeFile(dir.file("setup.txt"));
    // cancelled: the plug-in list is as it was
    EXPECT_EQ(before, dir.read("install/Acad.rx"));
  }
}
}  // namespace
