// The table editor's Excel export in the CAD host the user starts
// (scripts/cad) on a private X server with a window manager, no office
// running: the host goes on at once (a ZOOM typed meanwhile is answered
// before Calc shows), the workbook shows in Calc as a new document that
// Calc asks about before closing it (Cancel keeps it), no copy of it is
// written anywhere, and the office the host started ends with the host
// once no document of the user's is open in it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/mfc/tests/screen/xserver.h"
#include "officelive.h"
#include "scripts_cad.h"
#include "test_support.h"

namespace mk_export_screen_test {

class ExportOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed() || !ZkXServer::WindowManagerInstalled())
      GTEST_SKIP() << "Xvfb and openbox are not installed (scripts/setup)";
    if (zklive::Program().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_TRUE(x_.Start());
    ASSERT_TRUE(x_.StartWindowManager());
  }
  void TearDown() override {
    ZkStopChild(pid_, 10000);
    for (pid_t office : Offices()) kill(office, SIGKILL);
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }
  std::string HostLog() {
    const std::string said = readText(dir_.file("cad.err"));
    const std::string folder = said.substr(0, said.find('\n'));
    return folder.empty() ? std::string() : readText(folder + "/cad.log");
  }
  size_t Count(const std::string& what) {
    const std::string log = HostLog();
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  }
  void Xdo(const std::string& args) { x_.Run("xdotool " + args); }
  std::string Windows(const std::string& name) { return x_.Run("xdotool search --onlyvisible --name '" + name + "'"); }
  static std::string First(const std::string& ids) { return ids.substr(0, ids.find('\n')); }
  // A command typed in the host's command line, up to its next prompt.
  void Type(const std::string& command) {
    const size_t before = Count("Command: ");
    Xdo("type --delay 10 '" + command + "'");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return Count("Command: ") > before; })) << HostLog();
  }
  // The offices started for this test's user (by their home folder).
  std::vector<pid_t> Offices() {
    std::vector<pid_t> found;
    const std::string home = "HOME=" + dir_.file(home_);
    if (DIR* d = opendir("/proc")) {
      while (dirent* e = readdir(d)) {
        const pid_t pid = atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string exe = readText("/proc/" + std::string(e->d_name) + "/cmdline");
        if (exe.find("soffice") == std::string::npos) continue;
        const std::string env = readText("/proc/" + std::string(e->d_name) + "/environ");
        if (env.find(home + '\0') != std::string::npos) found.push_back(pid);
      }
      closedir(d);
    }
    return found;
  }
  // .xlsx files anywhere under the user's home folder.
  std::string Workbooks() { return x_.Run("find '" + dir_.file(home_) + "' -name '*.xlsx'"); }

  ZkXServer x_;
  TempDir dir_, tmp_;
  pid_t pid_ = -1;
  std::string home_ = "home";
};

TEST_F(ExportOnScreen, TheHostGoesOnWhileCalcStartsAndCalcAsksBeforeDroppingTheWorkbook) {
  pid_ = ZkStartScriptsCad(x_, dir_.file(home_), tmp_.path, dir_.file("cad.err"), dir_.file("t.dxf"));
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(WaitFor([&] { return !Windows("^AutoCAD - \\[t.dxf\\]$").empty(); }, 180000))
      << readText(dir_.file("cad.err")) << HostLog();
  ASSERT_TRUE(WaitFor([&] { return Count("Command: ") >= 1 && HostLog().find("Zarnek") != std::string::npos; }, 60000))
      << HostLog();
  ASSERT_TRUE(Offices().empty()) << "an office runs already";
  Xdo("mousemove 800 500 click 1");
  // the editor with its new table
  ASSERT_NO_FATAL_FAILURE(Type("MK_OPEN"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  // the drawing view clear of the editor, which opens centred on the host
  Xdo("windowactivate --sync " + First(Windows("^AutoCAD - \\[t.dxf\\]$")));
  Xdo("mousemove 1100 500 click 1");
  ASSERT_NO_FATAL_FAILURE(Type("MK_EXCEL_EXPORT"));
  // the host answers a command typed while the office starts, before Calc shows
  const std::string zoomPrompt = "Enter a scale factor";
  Xdo("windowactivate --sync " + First(Windows("^AutoCAD - \\[t.dxf\\]$")));
  Xdo("mousemove 1100 500 click 1");
  Xdo("type --delay 10 ZOOM");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return Count(zoomPrompt) >= 1 || !Windows("LibreOffice").empty(); }, 120000)) << HostLog();
  EXPECT_EQ(1u, Count(zoomPrompt)) << "the host answered only once Calc showed: " << HostLog();
  EXPECT_TRUE(Windows("LibreOffice").empty()) << "Calc showed before the host answered";
  // and the export's progress window has gone from the screen
  EXPECT_EQ("", Windows("Excel\\.\\.\\.")) << "the box \"...Excel...\" stays";
  Xdo("key Return");
  // the workbook, new and untitled, in Calc
  ASSERT_TRUE(WaitFor([&] { return !Windows("Untitled.*LibreOffice Calc").empty(); }, 180000))
      << HostLog() << x_.Run("xdotool search --onlyvisible --name . getwindowname %@");
  EXPECT_TRUE(WaitFor([&] { return HostLog().find("LibreOffice \xE4\xB8\xAD\xE6\x89\x93\xE5\xBC\x80") != std::string::npos; }))
      << HostLog();  // "… 已在 LibreOffice 中打开"
  // a first start's tip of the day, closed as the user closes it
  WaitFor([&] { return !Windows("^Tip of the Day").empty(); }, 4000);
  if (!Windows("^Tip of the Day").empty()) Xdo("windowactivate --sync " + First(Windows("^Tip of the Day")) + " key Return");
  // Ctrl+W asks about the workbook: it is the user's only copy; Cancel keeps it
  const std::string calc = First(Windows("Untitled.*LibreOffice Calc"));
  Xdo("windowactivate --sync " + calc + " key ctrl+w");
  ASSERT_TRUE(WaitFor([&] { return !Windows("^Save Document").empty(); }))
      << "Calc closed the workbook without asking: " << x_.Run("xdotool search --onlyvisible --name . getwindowname %@");
  Xdo("windowactivate --sync " + First(Windows("^Save Document")) + " key Escape");
  EXPECT_TRUE(WaitFor([&] { return Windows("^Save Document").empty(); }));
  EXPECT_EQ(calc, First(Windows("Untitled.*LibreOffice Calc"))) << "Cancel did not keep the workbook";
  // no copy of it was written: not in the documents folder, nowhere
  EXPECT_EQ("", Workbooks());
  // the user drops it; the host ends: the office it started goes with it
  Xdo("windowactivate --sync " + calc + " key ctrl+w");
  ASSERT_TRUE(WaitFor([&] { return !Windows("^Save Document").empty(); }));
  Xdo("windowactivate --sync " + First(Windows("^Save Document")) + " key alt+n");
  ASSERT_TRUE(WaitFor([&] { return Windows("Untitled.*LibreOffice Calc").empty(); }));
  ASSERT_FALSE(Offices().empty());
  ZkStopChild(pid_, 30000);
  EXPECT_TRUE(WaitFor([&] { return Offices().empty(); }, 30000)) << "the office outlived the host";
}

}  // namespace mk_export_screen_test
