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

#include <algorithm>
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

// A check box's box found by its own pixels on the server: a sunken square
// about 13 pixels wide (a shadowed top and left edge of that length and no
// longer) around a white inside, ticked when the inside holds dark ink.
struct ShownBox {
  int x, y;
  bool ticked;
};
unsigned PixelOf(cairo_surface_t* s, int x, int y) {
  return *reinterpret_cast<const unsigned*>(cairo_image_surface_get_data(s) +
                                            static_cast<size_t>(y) * cairo_image_surface_get_stride(s) +
                                            static_cast<size_t>(x) * 4) & 0xFFFFFF;
}
bool AllBelow(unsigned p, unsigned v) { return ((p >> 16) & 0xFF) < v && ((p >> 8) & 0xFF) < v && (p & 0xFF) < v; }
bool AllAbove(unsigned p, unsigned v) { return ((p >> 16) & 0xFF) >= v && ((p >> 8) & 0xFF) >= v && (p & 0xFF) >= v; }
std::vector<ShownBox> BoxesIn(cairo_surface_t* s, int x0, int y0, int x1, int y1) {
  cairo_surface_flush(s);
  x0 = std::max(x0, 1);
  y0 = std::max(y0, 1);
  x1 = std::min(x1, cairo_image_surface_get_width(s) - 16);
  y1 = std::min(y1, cairo_image_surface_get_height(s) - 16);
  auto edge = [&](int x, int y) { return AllBelow(PixelOf(s, x, y), 0xC0); };
  std::vector<ShownBox> found;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      if (!edge(x, y) || edge(x - 1, y) || edge(x, y - 1)) continue;
      int across = 0, down = 0;
      while (across < 16 && edge(x + across, y)) across++;
      while (down < 16 && edge(x, y + down)) down++;
      if (across < 10 || across > 13 || down < 10 || down > 13) continue;
      int white = 0, dark = 0;
      for (int iy = 2; iy < down - 1; iy++)
        for (int ix = 2; ix < across - 1; ix++) {
          const unsigned p = PixelOf(s, x + ix, y + iy);
          white += AllAbove(p, 0xF8);
          dark += AllBelow(p, 0x60);
        }
      const int inside = (down - 3) * (across - 3);
      if (white * 2 >= inside) found.push_back({x, y, dark >= 6});
    }
  return found;
}
// The middle of the default push button below y0 in a rectangle: the one
// button framed in black, found by the bottom line of its frame.
bool DefaultButtonIn(cairo_surface_t* s, int x0, int y0, int x1, int y1, int* mx, int* my) {
  cairo_surface_flush(s);
  for (int y = std::min(y1, cairo_image_surface_get_height(s)) - 1; y > y0; y--) {
    int run = 0;
    for (int x = std::max(0, x0); x < std::min(x1, cairo_image_surface_get_width(s)); x++) {
      run = PixelOf(s, x, y) == 0 ? run + 1 : 0;
      const int first = x - run + 1;
      // a button's width of black, ending there, with black sides above its ends
      if (run >= 50 && run <= 140 && (x + 1 >= x1 || PixelOf(s, x + 1, y) != 0) && y >= 8 &&
          PixelOf(s, first, y - 8) == 0 && PixelOf(s, x, y - 8) == 0) {
        *mx = (first + x) / 2;
        *my = y - 8;
        return true;
      }
    }
  }
  return false;
}

// Dark pixels (text) in a rectangle of the server's picture.
int DarkIn(cairo_surface_t* s, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(y1, cairo_image_surface_get_height(s)); y++)
    for (int x = std::max(0, x0); x < std::min(x1, cairo_image_surface_get_width(s)); x++) n += AllBelow(PixelOf(s, x, y), 0x80);
  return n;
}

// A user runs the set-up without a word on a desktop with a window manager:
// the two association boxes in the options' group box show with their
// texts, tick where they are clicked, and OK writes both associations.
TEST(SetupEndToEnd, OnTheDesktopBothAssociationBoxesShowTickAndAreWritten) {
  if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup)";
  ZkXServer x;
  ASSERT_TRUE(x.Start());
  ASSERT_TRUE(x.StartWindowManager()) << "openbox (scripts/setup)";
  EnvGuard env;
  DeployTempDir dir;
  ASSERT_FALSE(dir.native().empty());
  UseOwnPlaces(dir);
  PrivateStage(dir, false);
  // the workbench program in its place: the association boxes are for it
  dir.write("install/Sys/Ostrevin.exe", "");
  ASSERT_EQ(0, Shell(std::string("'") + ZK_FAKE_ACAD_EXE + "' >'" + dir.file("fake.txt") + "' 2>&1"))
      << ReadWholeFile(dir.file("fake.txt"));
  // neither file type associated before: both boxes come up clear (the
  // set-up keeps its switches in the 32-bit view, as the original program did)
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD", 0, nullptr, 0,
                                           KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr));
  for (const wchar_t* name : {L"OpenQnf", L"OpenMni"})
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 2 * sizeof(wchar_t));
  RegCloseKey(key);

  const pid_t parent = getpid();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int out = open(dir.file("setup.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    x.BecomeClient(parent);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    const std::string program = dir.file("install/Hollimer");
    execl(program.c_str(), program.c_str(), (char*)nullptr);
    _exit(127);
  }
  struct Ender {
    pid_t pid;
    ~Ender() {
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } ender{pid};
  std::string id;
  ASSERT_TRUE(WaitFor([&] {
    const std::string ids = x.Run("xdotool search --onlyvisible --name '^启动选项 - \\[Zarnek软件\\]$'");
    id = ids.substr(0, ids.find('\n'));
    return !id.empty();
  }, 60)) << ReadWholeFile(dir.file("setup.txt"));
  // where the dialog's client area is, and its dialog units in pixels
  int wx = 0, wy = 0, w = 0, h = 0;
  ASSERT_TRUE(WaitFor([&] {
    const std::string g = x.Run("xdotool getwindowgeometry " + id);
    size_t at = g.find("Position: ");
    if (at != std::string::npos) sscanf(g.c_str() + at, "Position: %d,%d", &wx, &wy);
    at = g.find("Geometry: ");
    if (at != std::string::npos) sscanf(g.c_str() + at, "Geometry: %dx%d", &w, &h);
    return w > 300 && h > 200;
  }, 10));
  const double ux = w / 335.0, uy = h / 224.0;
  // the group box holding the options: its two rows of boxes
  const int gx0 = wx + (int)(98 * ux), gx1 = wx + (int)(329 * ux), gy0 = wy + (int)(156 * uy), gy1 = wy + (int)(200 * uy);
  auto firstRow = [&](cairo_surface_t* shot) {
    const std::vector<ShownBox> all = BoxesIn(shot, gx0, gy0, gx1, gy1);
    int top = gy1;
    for (const ShownBox& b : all) top = std::min(top, b.y);
    std::vector<ShownBox> row;
    for (const ShownBox& b : all)
      if (b.y <= top + 4) row.push_back(b);
    std::sort(row.begin(), row.end(), [](const ShownBox& a, const ShownBox& b) { return a.x < b.x; });
    return row;
  };
  std::vector<ShownBox> row;
  cairo_surface_t* shot = nullptr;
  WaitFor([&] {
    if (shot) cairo_surface_destroy(shot);
    shot = x.Screenshot();
    row = shot ? firstRow(shot) : std::vector<ShownBox>{};
    return row.size() == 2;
  }, 15);
  ASSERT_NE(shot, nullptr);
  cairo_surface_write_to_png(shot, dir.file("shown.png").c_str());
  std::string seen;
  for (const ShownBox& b : row) seen += " " + std::to_string(b.x) + "," + std::to_string(b.y);
  ASSERT_EQ(2u, row.size()) << "the two association boxes (.mni, then .qnf) in the group box's first row; boxes at" << seen
                            << " in the window at " << wx << "," << wy << " of " << w << "x" << h;
  for (const ShownBox& b : row) {
    EXPECT_FALSE(b.ticked) << b.x;
    // the box's text beside it
    EXPECT_GE(DarkIn(shot, b.x + 15, b.y - 4, b.x + 15 + (int)(50 * ux), b.y + 16), 40) << "no text beside the box at " << b.x;
  }
  // the maker's logo left of the group (its blue), and the view button's
  // magnifying glass in the group (its light blue lens)
  int logoBlue = 0, lens = 0;
  for (int y = row[0].y - 30; y < row[0].y + 60; y++)
    for (int px = wx; px < gx1; px++) {
      if (px < 0 || y < 0 || px >= cairo_image_surface_get_width(shot) || y >= cairo_image_surface_get_height(shot)) continue;
      const unsigned p = PixelOf(shot, px, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (px < gx0 && b > r + 60 && b > 120) ++logoBlue;
      if (px >= gx0 && std::abs(r - 0xC8) < 12 && std::abs(g - 0xE0) < 12 && std::abs(b - 0xF8) < 12) ++lens;
    }
  EXPECT_GT(logoBlue, 2000) << "the logo does not show";
  EXPECT_GT(lens, 10) << "the view button's picture does not show";
  cairo_surface_destroy(shot);
  shot = nullptr;

  // each clicked: its tick shows where it was clicked
  for (const ShownBox& b : row) x.Run("xdotool mousemove " + std::to_string(b.x + 6) + " " + std::to_string(b.y + 6) + " click 1");
  const bool ticked = WaitFor([&] {
    cairo_surface_t* now = x.Screenshot();
    if (!now) return false;
    const std::vector<ShownBox> r = firstRow(now);
    cairo_surface_destroy(now);
    return r.size() == 2 && r[0].ticked && r[1].ticked;
  }, 15);
  EXPECT_TRUE(ticked) << "the clicked boxes show no tick";

  // OK (the default button, below the group): the set-up writes both associations and ends
  int okX = 0, okY = 0;
  shot = x.Screenshot();
  ASSERT_NE(shot, nullptr);
  const bool okFound = DefaultButtonIn(shot, wx, row[0].y + 30, wx + w, wy + h, &okX, &okY);
  cairo_surface_destroy(shot);
  shot = nullptr;
  ASSERT_TRUE(okFound) << "no default button below the group";
  x.Run("xdotool mousemove " + std::to_string(okX) + " " + std::to_string(okY) + " click 1");
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60)) << ReadWholeFile(dir.file("setup.txt"));
  ender.pid = -1;
  EXPECT_TRUE(WIFEXITED(status)) << ReadWholeFile(dir.file("setup.txt"));
  for (const wchar_t* name : {L"OpenQnf", L"OpenMni"}) {
    HKEY k = nullptr;
    wchar_t value[16] = L"(none)";
    DWORD size = sizeof value;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD", 0, KEY_READ | KEY_WOW64_32KEY, &k) == ERROR_SUCCESS) {
      RegQueryValueExW(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
      RegCloseKey(k);
    }
    EXPECT_EQ(std::wstring(L"0"), value) << ZkToUtf8(name) << ": associated";
  }
  EXPECT_TRUE(std::filesystem::exists(dir.file("data/mime/packages/application-x-zarnek-script.xml")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("data/mime/packages/application-x-zarnek-menu.xml")));
}
}  // namespace
