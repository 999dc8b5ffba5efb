// scripts/cad as a user's own session on a private X server: what the user
// sets and installs in it lasts into the next start (through an upgrade to a
// changed build too), a drawing the desktop opens while it runs opens in a
// tab of its host, a display it cannot use is said on its standard error,
// and under a Wayland compositor named by a relative WAYLAND_DISPLAY (as
// desktops set it) its window shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../../platform/mfc/tests/screen/xserver.h"
#include "../../../platform/mfc/tests/wayland/compositor.h"
#include "acautomation.h"
#include "scripts_cad.h"
#include "test_support.h"

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// A DXF of one line, written by an independent program.
void WriteLineDrawing(const std::string& path, int x0, int y0, int x1, int y1) {
  char code[400];
  snprintf(code, sizeof code,
           "/usr/bin/python3 -c 'import ezdxf, sys; d = ezdxf.new(); d.modelspace().add_line((%d, %d), (%d, %d)); "
           "d.saveas(sys.argv[1])' '%s'",
           x0, y0, x1, y1, path.c_str());
  ASSERT_EQ(0, system(code)) << code;
}

class CadSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_TRUE(x_.Start());
    home_ = dir_.file("home");
  }
  void TearDown() override {
    if (stopped_ > 0) kill(stopped_, SIGCONT);
    if (started_ > 0) {
      kill(started_, SIGTERM);
      WaitUntil([&] { return kill(started_, 0) != 0; }, 20000);
    }
    Stop();
  }
  void Stop() {
    ZkStopChild(pid_, 20000);
    pid_ = -1;
    WaitUntil([&] { return HostWindows().empty(); }, 20000);
  }
  // scripts/cad with the drawing, until its window and the prompt show.
  // inChild runs in the child before scripts/cad starts (false: it ends).
  ::testing::AssertionResult StartCad(const std::string& drawing, const std::string& titleName,
                                      const std::string& build = ZK_BINARY_DIR,
                                      const std::function<bool()>& inChild = nullptr) {
    ++starts_;
    err_ = dir_.file("cad" + std::to_string(starts_) + ".err");
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      x_.BecomeClient(parent);
      ZkBecomeScriptsCadUser(home_, tmp_.path);
      setenv("ZK_BUILD_DIR", build.c_str(), 1);
      if (inChild && !inChild()) _exit(125);
      if (!freopen("/dev/null", "r", stdin) || !freopen(err_.c_str(), "w", stderr)) _exit(126);
      const std::string script = std::string(ZK_SOURCE_DIR) + "/scripts/cad";
      execl("/bin/bash", "bash", script.c_str(), drawing.c_str(), (char*)nullptr);
      _exit(127);
    }
    if (pid_ <= 0) return ::testing::AssertionFailure() << "no fork";
    if (!WaitUntil([&] { return !x_.Run("xdotool search --onlyvisible --name '^AutoCAD - \\[" + titleName + "\\]$'").empty(); },
                   180000))
      return ::testing::AssertionFailure() << readText(err_) << HostLog();
    if (!WaitUntil([&] { return HostLog().find("Command: ") != std::string::npos && HostLog().find("Zarnek") != std::string::npos; },
                   60000))
      return ::testing::AssertionFailure() << HostLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return ::testing::AssertionSuccess();
  }
  // scripts/cad under a compositor, as a Wayland desktop starts it: its
  // socket named relative to the user's runtime folder and no X display;
  // until the host's window and the prompt show.
  ::testing::AssertionResult StartCadOnWayland(const ZkWaylandServer& w, const std::string& name) {
    err_ = dir_.file(name + ".err");
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      ZkEndWithParent(parent);
      ZkBecomeScriptsCadUser(home_, tmp_.path);
      setenv("XDG_RUNTIME_DIR", w.Folder().c_str(), 1);
      setenv("WAYLAND_DISPLAY", "zk-wayland-0", 1);
      unsetenv("DISPLAY");
      unsetenv("ZK_HEADLESS");
      if (!freopen("/dev/null", "r", stdin) || !freopen(err_.c_str(), "w", stderr)) _exit(126);
      const std::string script = std::string(ZK_SOURCE_DIR) + "/scripts/cad";
      execl("/bin/bash", "bash", script.c_str(), dir_.file(name).c_str(), (char*)nullptr);
      _exit(127);
    }
    if (pid_ <= 0) return ::testing::AssertionFailure() << "no fork";
    if (!WaitUntil([&] { return w.ParentTitle("AutoCAD - [" + name + "]") != "?"; }, 180000))
      return ::testing::AssertionFailure() << readText(err_) << HostLog();
    if (!WaitUntil([&] { return HostLog().find("Command: ") != std::string::npos; }, 60000))
      return ::testing::AssertionFailure() << HostLog();
    return ::testing::AssertionSuccess();
  }
  // The folder scripts/cad names on its first line (after what kept it from
  // making its own install, when something did).
  std::string RunFolder() {
    const std::string said = readText(err_);
    for (size_t at = 0; at < said.size(); at = said.find('\n', at) + 1) {
      const std::string line = said.substr(at, said.find('\n', at) - at);
      if (!line.empty() && line[0] == '/') return line;
      if (said.find('\n', at) == std::string::npos) break;
    }
    return std::string();
  }
  std::string HostLog() {
    const std::string folder = RunFolder();
    return folder.empty() ? std::string() : readText(folder + "/cad.log");
  }
  std::string SetupLog() { return RunFolder().empty() ? std::string() : readText(RunFolder() + "/setup.log"); }
  std::string HostWindows() { return x_.Run("xdotool search --onlyvisible --name '^AutoCAD - '"); }
  // A typed command line, up to the next "Command:".
  ::testing::AssertionResult Type(const std::string& line) {
    const size_t before = HostLog().size();
    x_.Run("xdotool type --delay 10 '" + line + "'");
    x_.Run("xdotool key Return");
    if (!WaitUntil([&] { return HostLog().find("Command: ", before + 1) != std::string::npos; }, 30000))
      return ::testing::AssertionFailure() << HostLog().substr(before);
    return ::testing::AssertionSuccess();
  }
  // The settings the user's desktop programs run with, for a shell command.
  std::string DesktopEnvironment() {
    return "HOME='" + home_ + "' XDG_DATA_HOME='" + home_ + "/data' XDG_CONFIG_HOME='" + home_ + "/config' XDG_RUNTIME_DIR='" +
           ZkScriptsCadRuntime(home_) + "' TMPDIR='" + tmp_.path + "' DISPLAY=" + x_.Display() + " ";
  }
  // The user's own install, where scripts/cad makes it.
  std::string Install() { return home_ + "/data/zarnek/cad/Zarnek"; }

  ZkXServer x_;
  TempDir dir_, tmp_;
  std::string home_, err_;
  pid_t pid_ = -1;
  pid_t stopped_ = -1, started_ = -1;  // a host stopped, a host the desktop started
  int starts_ = 0;
};

// The store's address, written where the store says (its settings file in
// the install), and a package installed from that store by QNS are there at
// the next start, and still after the build changed: the install is
// upgraded in place, the new build's file added, the user's work kept.
TEST_F(CadSession, TheStoreAddressAndAnInstalledPackageLastIntoLaterStartsAndAnUpgrade) {
  // A build of its own: this one's host and tools, its stage linked file by
  // file (changes replace or add files, never write the linked ones).
  const std::string build = dir_.file("build");
  ASSERT_EQ(0, system(("mkdir -p '" + build + "' && ln -s '" + ZK_BINARY_DIR + "/host' '" + build + "/host' && ln -s '" +
                       ZK_BINARY_DIR + "/tools' '" + build + "/tools' && (cp -al '" + ZK_BINARY_DIR + "/stage' '" + build +
                       "/stage' 2>/dev/null || cp -a '" + ZK_BINARY_DIR + "/stage' '" + build + "/stage')")
                          .c_str()));
  // The sample store, copied: a store folder of the user's.
  const std::string store = dir_.file("store");
  ASSERT_EQ(0, system(("cp -r '" + std::string(ZK_BINARY_DIR) + "/stage/Support/QnStoreSample' '" + store + "'").c_str()));

  ASSERT_TRUE(StartCad(dir_.file("a.dxf"), "a.dxf", build));
  EXPECT_NE(SetupLog().find("install made: " + Install()), std::string::npos) << SetupLog();
  Stop();
  // The address written into the settings file, as the store window asks.
  const std::string settings = Install() + "/Support/Location/Basalune.ini";
  std::string text = readText(settings);
  ASSERT_FALSE(text.empty()) << settings;
  const size_t section = text.find("[Setting]\r\n");
  ASSERT_NE(section, std::string::npos) << text;
  text.insert(section + 11, "QNSTOREURL=file://" + store + "\r\n");
  writeText(settings, text);

  // QNS with the package's ID installs it from that store.
  ASSERT_TRUE(StartCad(dir_.file("a.dxf"), "a.dxf", build));
  EXPECT_NE(SetupLog().find("install of your own: " + Install()), std::string::npos) << SetupLog();
  x_.Run("xdotool mousemove 800 500 click 1");
  const size_t before = HostLog().size();
  x_.Run("xdotool type --delay 10 QNS");
  x_.Run("xdotool key Return");
  ASSERT_TRUE(WaitUntil([&] { return HostLog().find("\xE8\xAE\xBF\xE9\x97\xAE", before) != std::string::npos; }, 30000))  // "访问"
      << HostLog().substr(before);
  x_.Run("xdotool type --delay 10 1");
  x_.Run("xdotool key Return");
  const std::string list = Install() + "/Support/QnStore/QnStore.lst";
  ASSERT_TRUE(WaitUntil([&] { return readText(list).find("Stairs") != std::string::npos; }, 60000))
      << HostLog().substr(before);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::string installed = readText(list);
  const std::string script = Install() + "/Support/Download/Stairs/stair.qnf";
  const std::string scriptBytes = readText(script);
  ASSERT_FALSE(scriptBytes.empty()) << "the package's script is not in " << script;
  Stop();

  // The build changes: a new staged file, and a staged file the user had not
  // touched changed.
  writeText(build + "/stage/Support/Sample/added.txt", "new\n");
  const std::string staged = build + "/stage/Support/Sample/syntax_error.qnf";
  ASSERT_EQ(0, unlink(staged.c_str()));  // a link to this build's own
  writeText(staged, "of the new build\n");
  ASSERT_TRUE(StartCad(dir_.file("a.dxf"), "a.dxf", build));
  EXPECT_NE(SetupLog().find("install upgraded: " + Install()), std::string::npos) << SetupLog();
  EXPECT_EQ("new\n", readText(Install() + "/Support/Sample/added.txt"));
  EXPECT_EQ("of the new build\n", readText(Install() + "/Support/Sample/syntax_error.qnf"));
  EXPECT_NE(readText(settings).find("QNSTOREURL=file://" + store), std::string::npos) << readText(settings);
  EXPECT_EQ(installed, readText(list));
  EXPECT_EQ(scriptBytes, readText(script));
  // The start after the upgrade takes the install as it is.
  Stop();
  ASSERT_TRUE(StartCad(dir_.file("a.dxf"), "a.dxf", build));
  EXPECT_NE(SetupLog().find("install of your own: " + Install()), std::string::npos) << SetupLog();
  EXPECT_NE(readText(settings).find("QNSTOREURL=file://" + store), std::string::npos);
  EXPECT_EQ(installed, readText(list));
  EXPECT_EQ(scriptBytes, readText(script));
}

// A data folder too full for an upgrade: scripts/cad says "no space left"
// once (not every failed write of cp), removes what the upgrade began (no
// Sys17x64.new, no copy of the new support) and starts the last good
// install as it was. The full folder is a small file system of the start's
// own (a mount namespace: it goes with the start), holding a copy of the
// install made before.
TEST_F(CadSession, AFullDataFolderSaysNoSpaceOnceAndStartsTheLastGoodInstall) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system for the start";
  if (ZkRunCommand("unshare -m true 2>&1") != "") GTEST_SKIP() << "no mount namespaces here";
  const std::string build = dir_.file("build");
  ASSERT_EQ(0, system(("mkdir -p '" + build + "' && ln -s '" + ZK_BINARY_DIR + "/host' '" + build + "/host' && ln -s '" +
                       ZK_BINARY_DIR + "/tools' '" + build + "/tools' && (cp -al '" + ZK_BINARY_DIR + "/stage' '" + build +
                       "/stage' 2>/dev/null || cp -a '" + ZK_BINARY_DIR + "/stage' '" + build + "/stage')")
                          .c_str()));
  ASSERT_TRUE(StartCad(dir_.file("a.dxf"), "a.dxf", build));
  Stop();
  const std::string own = home_ + "/data/zarnek/cad";
  const std::string made = readText(own + "/made");
  ASSERT_FALSE(made.empty());
  // the next build: an upgrade to make, which needs room for a new module
  // (an upgrade copies only what the build changed)
  writeText(build + "/stage/Support/Sample/added.txt", "new\n");
  ASSERT_EQ(0, system(("head -c 40M /dev/urandom > '" + build + "/stage/Sys17x64/libZkLarge.so'").c_str()));
  const long usedKb = std::stol(ZkRunCommand("du -sk '" + own + "' | cut -f1"));
  const std::string full = dir_.file("full");
  ASSERT_EQ(0, mkdir(full.c_str(), 0700));
  const auto smallDisk = [&] {
    const std::string size = "size=" + std::to_string(usedKb + 16 * 1024) + "k,mode=0700";
    return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", full.c_str(), "tmpfs", 0, size.c_str()) == 0 &&
           system(("cp -a '" + own + "/.' '" + full + "/'").c_str()) == 0 &&
           mount(full.c_str(), own.c_str(), nullptr, MS_BIND, nullptr) == 0;
  };
  ASSERT_TRUE(StartCad(dir_.file("a.dxf"), "a.dxf", build, smallDisk)) << readText(err_);
  const std::string said = readText(err_);
  size_t told = 0;
  for (size_t at = said.find("no space left"); at != std::string::npos; at = said.find("no space left", at + 1)) told++;
  EXPECT_EQ(told, 1u) << said;
  EXPECT_EQ(said.find("No space left"), std::string::npos) << said;
  EXPECT_EQ(said.find("no folder of your own"), std::string::npos) << said;
  EXPECT_NE(SetupLog().find("install not upgraded: " + Install()), std::string::npos) << SetupLog();
  // what the start sees of its small file system
  const std::string seen = "/proc/" + std::to_string(pid_) + "/root" + own;
  EXPECT_TRUE(std::filesystem::is_directory(seen + "/Zarnek/Sys17x64"));
  EXPECT_FALSE(std::filesystem::exists(seen + "/Zarnek/Sys17x64.new"));
  EXPECT_FALSE(std::filesystem::exists(seen + "/Zarnek/Sys17x64.old"));
  EXPECT_FALSE(std::filesystem::exists(seen + "/new"));
  EXPECT_FALSE(std::filesystem::exists(seen + "/Zarnek/Support/Sample/added.txt"));
  EXPECT_EQ(readText(seen + "/made"), made);
}

// gio open of a drawing (the desktop's opener, through the desktop entry
// the set-up registers) while a scripts/cad host runs: the drawing opens in
// that host, in a tab of its own beside the first drawing's; no second host.
TEST_F(CadSession, ADrawingTheDesktopOpensGoesToATabOfTheScriptsCadHost) {
  WriteLineDrawing(dir_.file("first.dxf"), 0, 0, 100, 0);
  WriteLineDrawing(dir_.file("second.dxf"), 0, 0, 0, 100);
  ASSERT_TRUE(StartCad(dir_.file("first.dxf"), "first.dxf"));
  const std::string host = x_.Run("xdotool search --onlyvisible --name '^AutoCAD - ' getwindowpid | head -n1 | tr -d '\\n'");
  ASSERT_FALSE(host.empty());
  // The user's own set-up of a CAD installation: its desktop entry and file
  // types in the user's data folder.
  const std::string env = DesktopEnvironment() + "ZK_REGISTRY_DIR='" + dir_.file("reg") + "' ";
  const std::string stage = std::string(ZK_BINARY_DIR) + "/stage";
  const std::string said = ZkRunCommand("mkdir -m 700 '" + dir_.file("reg") + "' && " + env + "'" + ZK_BINARY_DIR +
                                            "/tools/zk-fake-acad' && " + env + "LD_LIBRARY_PATH='" + stage + "/Sys17x64' '" +
                                            stage + "/Hollimer' all < /dev/null 2>&1");
  ASSERT_EQ(0, system(("test -f '" + home_ + "/data/applications/zarnek-cad.desktop'").c_str())) << said;

  int status = -1;
  const std::string opened = ZkRunCommand("cd '" + dir_.path + "' && " + env + "timeout 60 gio open second.dxf 2>&1", &status);
  ASSERT_EQ(0, status) << opened;
  ASSERT_TRUE(WaitUntil([&] { return !x_.Run("xdotool search --onlyvisible --name '^AutoCAD - \\[second.dxf\\]$'").empty(); }, 60000))
      << HostLog();
  // the same host shows it: one host window, of the scripts/cad host
  EXPECT_EQ(host + "\n", x_.Run("xdotool search --onlyvisible --name '^AutoCAD - ' getwindowpid %@"));
  EXPECT_EQ(0, kill(pid_, 0)) << "scripts/cad ended";
  // both drawings open in it, as its automation answers on the user's socket
  AcAxApplication app;
  ASSERT_TRUE(app.attach(ZkScriptsCadRuntime(home_) + "/zarnek-cadhost.sock")) << ZkToUtf8(app.lastError());
  long count = 0;
  EXPECT_TRUE(app.documentsCount(count)) << ZkToUtf8(app.lastError());
  EXPECT_EQ(2, count);
}

// The desktop entry that `Hollimer all` writes from the scripts/cad install
// starts the host on that install's registry store: with the scripts/cad host
// stopped (it answers no hand-over), gio open of a drawing, from a desktop
// whose environment names no store, starts a new host that shows the drawing
// with the suite loaded (the loader's, the core's and the script plug-ins'
// modules in it) and says nothing of a missing profile.
TEST_F(CadSession, ADrawingTheDesktopOpensWhileTheHostIsStoppedGetsAHostWithTheSuite) {
  WriteLineDrawing(dir_.file("first.dxf"), 0, 0, 100, 0);
  WriteLineDrawing(dir_.file("c.dxf"), 0, 0, 0, 100);
  ASSERT_TRUE(StartCad(dir_.file("first.dxf"), "first.dxf"));
  const std::string host = x_.Run("xdotool search --onlyvisible --name '^AutoCAD - ' getwindowpid | head -n1 | tr -d '\\n'");
  ASSERT_FALSE(host.empty());
  const std::string store = home_ + "/data/zarnek/cad/registry";
  const std::string desktop = DesktopEnvironment();
  // The set-up of the scripts/cad install, on its store, as a user runs it there.
  const std::string said = ZkRunCommand("env -u ZK_REGISTRY_DIR -u LD_LIBRARY_PATH " + desktop + "ZK_REGISTRY_DIR='" + store +
                                        "' LD_LIBRARY_PATH='" + Install() + "/Sys17x64' '" + Install() +
                                        "/Hollimer' all < /dev/null 2>&1");
  const std::string entry = readText(home_ + "/data/applications/zarnek-cad.desktop");
  ASSERT_FALSE(entry.empty()) << said;
  EXPECT_NE(entry.find("\nExec=env ZK_REGISTRY_DIR=" + store + " "), std::string::npos) << entry;

  ASSERT_EQ(0, kill(atoi(host.c_str()), SIGSTOP));
  stopped_ = atoi(host.c_str());
  const std::string opened = dir_.file("opened.txt");
  int status = -1;
  ZkRunCommand("cd '" + dir_.path + "' && env -u ZK_REGISTRY_DIR -u LD_LIBRARY_PATH -u ZK_HEADLESS " + desktop +
                   "timeout 60 gio open c.dxf > '" + opened + "' 2>&1",
               &status);
  ASSERT_EQ(0, status) << readText(opened);
  std::string other;
  ASSERT_TRUE(WaitUntil(
      [&] {
        other = x_.Run("xdotool search --onlyvisible --name '^AutoCAD - \\[c.dxf\\]$' getwindowpid %@ | head -n1 | tr -d '\\n'");
        return !other.empty();
      },
      90000))
      << readText(opened) << x_.Run("xdotool search --name . getwindowname %@ 2>&1");
  ASSERT_NE(host, other);
  started_ = atoi(other.c_str());
  // the suite in it: the loader, the core and the script plug-ins' modules
  std::string maps;
  EXPECT_TRUE(WaitUntil(
      [&] {
        maps = readText("/proc/" + other + "/maps");
        return maps.find("/Fennrow.arx") != std::string::npos && maps.find("/Pravik.arx") != std::string::npos &&
               maps.find("/Quennit.arx") != std::string::npos;
      },
      60000))
      << readText(opened);
  EXPECT_NE(maps.find(Install() + "/Sys17x64/Pravik.arx"), std::string::npos) << "not the scripts/cad install's modules";
  EXPECT_EQ(readText(opened).find("not found"), std::string::npos) << readText(opened);
}

// An upgrade for a build whose files are the same (made again, their times
// kept) copies nothing and says so on standard error; a build with one file
// changed copies that file alone, the install's other modules kept as they
// were, and says it upgraded.
TEST_F(CadSession, AnUpgradeCopiesOnlyWhatTheBuildChangedAndSaysSo) {
  const std::string build = dir_.file("build");
  auto stage = [&](const char* how) {
    return system(("rm -rf '" + build + "' && mkdir -p '" + build + "' && ln -s '" + ZK_BINARY_DIR + "/host' '" + build +
                   "/host' && ln -s '" + ZK_BINARY_DIR + "/tools' '" + build + "/tools' && cp " + how + " '" +
                   ZK_BINARY_DIR + "/stage' '" + build + "/stage'")
                      .c_str());
  };
  ASSERT_EQ(0, stage("-a"));
  ASSERT_TRUE(StartCad(dir_.file("a.dxf"), "a.dxf", build));
  EXPECT_NE(readText(err_).find("making your install"), std::string::npos) << readText(err_);
  Stop();
  struct stat before;
  ASSERT_EQ(0, stat((Install() + "/Sys17x64/Pravik.arx").c_str(), &before));
  // The same files again (new ones, their times kept): the build's key differs.
  ASSERT_EQ(0, stage("-a"));
  ASSERT_TRUE(StartCad(dir_.file("a.dxf"), "a.dxf", build));
  EXPECT_NE(readText(err_).find("cad: upgrading your install"), std::string::npos) << readText(err_);
  EXPECT_NE(readText(err_).find("nothing copied"), std::string::npos) << readText(err_);
  struct stat after;
  ASSERT_EQ(0, stat((Install() + "/Sys17x64/Pravik.arx").c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino) << "a module copied though it did not change";
  Stop();
  // One staged file changed: it alone is copied.
  const std::string sample = build + "/stage/Support/Sample/syntax_error.qnf";
  writeText(sample, readText(sample) + "\n// changed\n");
  ASSERT_TRUE(StartCad(dir_.file("a.dxf"), "a.dxf", build));
  EXPECT_NE(readText(err_).find("cad: upgrading your install"), std::string::npos) << readText(err_);
  EXPECT_NE(readText(err_).find("1 file(s) copied"), std::string::npos) << readText(err_);
  EXPECT_EQ(readText(sample), readText(Install() + "/Support/Sample/syntax_error.qnf"));
  ASSERT_EQ(0, stat((Install() + "/Sys17x64/Pravik.arx").c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino) << "a module copied though it did not change";
}

// Without a display it can use, scripts/cad says why on its standard error
// and ends non-zero: it shows no window, and leaves no host behind.
TEST_F(CadSession, ADisplayThatCannotBeOpenedIsSaidAndFails) {
  int status = -1;
  const std::string said = ZkRunCommand("ZK_BUILD_DIR='" + std::string(ZK_BINARY_DIR) + "' HOME='" + home_ + "' XDG_DATA_HOME='" +
                                            home_ + "/data' XDG_CACHE_HOME='" + home_ + "/cache' XDG_RUNTIME_DIR='" +
                                            dir_.path + "' TMPDIR='" + tmp_.path + "' ZK_HEADLESS= WAYLAND_DISPLAY= DISPLAY=:" +
                                            "nowhere timeout 300 '" + ZK_SOURCE_DIR + "/scripts/cad' </dev/null 2>&1 >/dev/null",
                                        &status);
  EXPECT_EQ(1, status) << said;
  EXPECT_NE(said.find("The display could not be opened"), std::string::npos) << said;
  EXPECT_NE(said.find("cad: the host could not show its window"), std::string::npos) << said;
}

// Under weston, WAYLAND_DISPLAY naming its socket relative to the user's
// runtime folder (as desktops set it) and no X display: the host's window
// shows on the compositor, the drawing view's white in its pixels.
TEST_F(CadSession, UnderWaylandARelativeSocketNameShowsTheWindow) {
  if (!ZkWaylandServer::Installed()) GTEST_SKIP() << "weston is not installed (scripts/setup)";
  ZkWaylandServer w;
  ASSERT_TRUE(w.Start(1024, 768));
  cairo_surface_t* bare = w.Screenshot();
  ASSERT_NE(bare, nullptr);
  ASSERT_TRUE(StartCadOnWayland(w, "w.dxf"));
  EXPECT_EQ(std::string::npos, HostLog().find("could not be opened")) << HostLog();
  // the compositor's pixels: a large white view where its bare desktop was not white
  int white = 0, whiteBefore = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        cairo_surface_t* shot = w.Screenshot();
        if (!shot) return false;
        cairo_surface_flush(shot);
        cairo_surface_flush(bare);
        white = whiteBefore = 0;
        const int cx = cairo_image_surface_get_width(shot), cy = cairo_image_surface_get_height(shot);
        for (int y = 0; y < cy; y += 4)
          for (int x = 0; x < cx; x += 4) {
            auto at = [&](cairo_surface_t* s) {
              return *(const uint32_t*)(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s) + 4 * x) &
                     0xFFFFFF;
            };
            if (at(shot) == 0xFFFFFF) ++white;
            if (x < cairo_image_surface_get_width(bare) && y < cairo_image_surface_get_height(bare) && at(bare) == 0xFFFFFF)
              ++whiteBefore;
          }
        cairo_surface_write_to_png(shot, dir_.file("wayland.png").c_str());
        cairo_surface_destroy(shot);
        return white > (cx / 4) * (cy / 4) / 4;
      },
      30000))
      << white << " white points; screenshot in " << dir_.path;
  EXPECT_LT(whiteBefore, white / 10);
  cairo_surface_destroy(bare);
  ZkStopChild(pid_, 20000);
  pid_ = -1;
}

// The class bar's strip on the compositor's pixels: a box of a black
// one-pixel border, `high` pixels high and at least 150 wide; its columns
// [left, right) and rows [top, bottom), or left < 0 when none shows.
struct Strip {
  int left = -1, top = -1, right = -1, bottom = -1;
};
Strip FindStrip(cairo_surface_t* s, int high) {
  cairo_surface_flush(s);
  const int cx = cairo_image_surface_get_width(s), cy = cairo_image_surface_get_height(s);
  auto black = [&](int x, int y) {
    return (*(const uint32_t*)(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s) + 4 * x) &
            0xFFFFFF) == 0;
  };
  for (int y = 0; y + high <= cy; ++y)
    for (int x = 0; x < cx; ++x) {
      if (!black(x, y)) continue;
      int end = x;
      while (end < cx && black(end, y)) ++end;
      bool box = end - x >= 150;
      for (int i = x; i < end && box; ++i) box = black(i, y + high - 1);
      for (int j = y; j < y + high && box; ++j) box = black(x, j) && black(end - 1, j);
      if (box) return Strip{x, y, end, y + high};
      x = end;
    }
  return Strip{};
}

// How many page labels a strip shows in its inside: groups of columns with
// dark ink at most 3 pixels apart, wider than a 16-pixel picture.
int StripLabels(cairo_surface_t* s, const Strip& b) {
  std::vector<std::pair<int, int>> groups;
  for (int x = b.left + 1; x < b.right - 1; ++x) {
    bool ink = false;
    for (int y = b.top + 1; y < b.bottom - 1 && !ink; ++y) ink = ZkXServer::DarkNear(s, x, y, 0);
    if (!ink) continue;
    if (!groups.empty() && x - groups.back().second <= 3) groups.back().second = x;
    else groups.emplace_back(x, x);
  }
  int labels = 0;
  for (const auto& g : groups) labels += g.second - g.first + 1 > 17;
  return labels;
}

class CadOnWayland : public CadSession, public ::testing::WithParamInterface<std::pair<int, int>> {};

// Under weston the class bar (脚本 表格 绘图工具 设置) shows on the
// compositor's output, whole, with its page labels' ink, at the usual
// screen size and a larger one.
TEST_P(CadOnWayland, TheClassBarShowsWithItsPageLabels) {
  if (!ZkWaylandServer::Installed()) GTEST_SKIP() << "weston is not installed (scripts/setup)";
  ZkWaylandServer w;
  ASSERT_TRUE(w.Start(GetParam().first, GetParam().second));
  ASSERT_TRUE(StartCadOnWayland(w, "bar.dxf"));
  Strip bar;
  int labels = 0;
  const bool shown = WaitUntil(
      [&] {
        cairo_surface_t* shot = w.Screenshot();
        if (!shot) return false;
        bar = FindStrip(shot, 18);
        labels = bar.left < 0 ? 0 : StripLabels(shot, bar);
        cairo_surface_write_to_png(shot, dir_.file("bar.png").c_str());
        cairo_surface_destroy(shot);
        return labels >= 3;
      },
      60000);
  EXPECT_TRUE(shown) << "no class bar with its labels on the compositor's pixels (strip at " << bar.left << ","
                     << bar.top << ", " << labels << " labels); screenshot in " << dir_.path;
  ZkStopChild(pid_, 20000);
  pid_ = -1;
}

// Under weston the pointer on the class bar's first page (脚本) opens its
// strip of command buttons centred below it, over the host's window, the
// bar's labels whole above it: the compositor's pixels there change from
// the host's to the strip's, with the ink of its buttons' texts, in a box
// at least two columns wide.
TEST_F(CadSession, UnderWaylandAPageOfTheClassBarOpensItsStripOverTheHost) {
  if (!ZkWaylandServer::Installed()) GTEST_SKIP() << "weston is not installed (scripts/setup)";
  ZkWaylandServer w;
  ASSERT_TRUE(w.Start(1024, 768));
  if (!w.Input()) GTEST_SKIP() << "no seat without Xvfb (scripts/setup)";
  ASSERT_TRUE(StartCadOnWayland(w, "strip.dxf"));
  const std::string where = "; screenshots in " + dir_.path;
  Strip bar;
  cairo_surface_t* before = nullptr;
  // the bar with its labels, the pointer away from it
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (before) cairo_surface_destroy(before);
        before = w.Screenshot();
        if (!before) return false;
        bar = FindStrip(before, 18);
        return bar.left >= 0 && StripLabels(before, bar) >= 3;
      },
      60000))
      << "no class bar" << where;
  cairo_surface_write_to_png(before, dir_.file("before.png").c_str());
  // the first label's ink: the first group of inked columns wider than a picture
  int first = -1, last = -1;
  for (int x = bar.left + 1; x < bar.right - 1; ++x) {
    bool ink = false;
    for (int y = bar.top + 1; y < bar.bottom - 1 && !ink; ++y) ink = ZkXServer::DarkNear(before, x, y, 0);
    if (!ink) continue;
    if (first >= 0 && x - last <= 3) {
      last = x;
      continue;
    }
    if (first >= 0 && last - first + 1 > 17) break;
    first = last = x;
  }
  ASSERT_GT(last - first + 1, 17) << where;
  const int px = (first + last) / 2, py = (bar.top + bar.bottom) / 2;
  // the box below the bar where the compositor's pixels changed, and its ink
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1, ink = 0, labels = 0;
  auto opened = [&] {
    w.Xdo("mousemove " + std::to_string(px + 3) + " " + std::to_string(py + 1));
    w.Xdo("mousemove --sync " + std::to_string(px) + " " + std::to_string(py));
    cairo_surface_t* shot = w.Screenshot();
    if (!shot) return false;
    cairo_surface_flush(shot);
    cairo_surface_flush(before);
    auto at = [](cairo_surface_t* s, int x, int y) {
      return *(const uint32_t*)(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s) + 4 * x) &
             0xFFFFFF;
    };
    left = 1 << 20, right = -1, top = 1 << 20, bottom = -1, ink = 0;
    const int cx = cairo_image_surface_get_width(shot), cy = cairo_image_surface_get_height(shot);
    for (int y = bar.bottom + 2; y < cy; ++y)
      for (int x = 0; x < cx; ++x) {
        if (at(shot, x, y) == at(before, x, y)) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        ink += ZkXServer::DarkNear(shot, x, y, 0);
      }
    cairo_surface_write_to_png(shot, dir_.file("opened.png").c_str());
    labels = StripLabels(shot, bar);
    cairo_surface_destroy(shot);
    return right - left + 1 >= 2 * 60 && bottom - top + 1 >= 18 && ink >= 100;
  };
  EXPECT_TRUE(WaitUntil(opened, 30000)) << "no strip opens below the page at " << px << "," << py << " (changed "
                                        << left << "," << top << " to " << right << "," << bottom << ", " << ink
                                        << " ink pixels)" << where;
  // centred below the page it belongs to, the bar's labels still whole above it
  EXPECT_LE(std::abs((left + right) / 2 - px), 20) << "the strip is at " << left << ".." << right << where;
  EXPECT_LE(top, bar.bottom + 2) << where;
  EXPECT_GE(labels, 3) << "the strip lies over the bar" << where;
  cairo_surface_destroy(before);
  ZkStopChild(pid_, 20000);
  pid_ = -1;
}

INSTANTIATE_TEST_SUITE_P(Outputs, CadOnWayland,
                         ::testing::Values(std::make_pair(1024, 768), std::make_pair(1920, 1200)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& i) {
                           return std::to_string(i.param.first) + "x" + std::to_string(i.param.second);
                         });

}  // namespace
