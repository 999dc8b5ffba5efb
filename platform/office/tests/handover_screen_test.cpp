// A new workbook a program fills and lets go to the user (Excel made visible,
// user control given: the table editor's Excel export) on a private X server
// with a window manager: the program goes on at once while an office starts;
// the workbook shows in the user's LibreOffice as a new workbook that Calc
// asks about before closing it, nothing of it left in the temporary folder;
// without LibreOffice it is saved in the user's documents folder, the user
// is told where, and the shell's opener gets it.
#include <afxwin.h>

#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <excel.h>
#include <scoped_env.h>
#include <wndzk.h>
#include <zkwin.h>

#include "../../mfc/tests/screen/xserver.h"
#include "office_support.h"
#include "officelive.h"

namespace handover_screen_test {

using officetest::TempDir;

COleVariant Omitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }

// The .xlsx files a folder holds.
std::vector<std::string> XlsxFiles(const std::string& folder) {
  std::vector<std::string> found;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".xlsx") == 0) found.push_back(n);
    }
    closedir(d);
  }
  return found;
}

class HandOverOnScreen : public ::testing::Test {
 protected:
  // One server for the suite: the process's windows stay on the display
  // they first showed on.
  static void SetUpTestSuite() {
    if (!ZkXServer::Installed() || !ZkXServer::WindowManagerInstalled()) return;
    server_ = new ZkXServer;
    if (!server_->Start() || !server_->StartWindowManager()) {
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!ZkXServer::Installed() || !ZkXServer::WindowManagerInstalled())
      GTEST_SKIP() << "Xvfb and openbox are not installed (scripts/setup)";
    ASSERT_NE(server_, nullptr) << "no X server with a window manager";
    zklive::Detach();
    ASSERT_EQ(0, mkdir((home_.path + "/run").c_str(), 0700));
    for (const auto& e : {std::make_pair("HOME", home_.path), std::make_pair("XDG_CONFIG_HOME", home_.path + "/.config"),
                          std::make_pair("XDG_RUNTIME_DIR", home_.path + "/run"), std::make_pair("TMPDIR", tmp_.path),
                          std::make_pair("DISPLAY", x_.Display())})
      env_.emplace_back(new ZkScopedEnv(e.first, e.second));
    env_.emplace_back(new ZkScopedEnv("ZK_HEADLESS", "0"));
    env_.emplace_back(new ZkScopedEnv("WAYLAND_DISPLAY", ""));
    ASSERT_TRUE(ZkStartScreen(x_.Display().c_str()));
  }
  void TearDown() override {
    for (const zklive::Doc& d : zklive::Documents()) d.Close();
    zklive::Detach();
    // the office this test started (its own session), by its pipe
    if (!pipe_.empty()) {
      const std::string pids = x_.Run("pgrep -f -- 'pipe,name=" + pipe_ + ";'");
      for (size_t at = 0; at < pids.size();) {
        const size_t end = pids.find('\n', at);
        const pid_t pid = atoi(pids.substr(at, end - at).c_str());
        if (pid > 0) kill(pid, SIGTERM);
        at = end == std::string::npos ? pids.size() : end + 1;
      }
    }
    env_.clear();
  }
  // Excel's new workbook with A1 filled, made visible and let go.
  void HandOverNewWorkbook() {
    _Application xl;
    ASSERT_TRUE(xl.CreateDispatch(L"Excel.Application"));
    Workbooks books(xl.GetWorkbooks());
    _Workbook book(books.Add(Omitted()));
    _Worksheet sheet(book.GetActiveSheet());
    Range a1(sheet.GetRange(COleVariant(L"A1"), Omitted()));
    a1.SetValue(COleVariant(L"跨度 handed"));
    xl.SetVisible(TRUE);
    xl.SetUserControl(TRUE);
  }
  // Waits with this program's messages going on, as its loop would.
  bool WaitFor(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      ZkPumpMessages();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ZkPumpMessages();
    return done();
  }
  // The visible windows whose name matches (xdotool's pattern); their ids.
  std::string Windows(const std::string& name) { return x_.Run("xdotool search --onlyvisible --name '" + name + "'"); }
  static std::string First(const std::string& ids) { return ids.substr(0, ids.find('\n')); }
  // The program's private temporary folder.
  static std::string PrivateTemp() {
    wchar_t tmp[1024];
    const DWORD n = GetTempPathW(1024, tmp);
    return n && n < 1024 ? ZkNativePath(std::wstring(tmp, n)) : std::string();
  }

  static ZkXServer* server_;
  ZkXServer& x_ = *server_;
  TempDir home_, tmp_;
  std::string pipe_;
  std::vector<std::unique_ptr<ZkScopedEnv>> env_;
};

ZkXServer* HandOverOnScreen::server_ = nullptr;

TEST_F(HandOverOnScreen, ANewWorkbookShowsInCalcAsAChangedDocumentAndLeavesNoFileBehind) {
  if (zklive::Program().empty()) GTEST_SKIP() << "LibreOffice is not installed";
  pipe_ = zklive::PipeName();
  std::vector<ZkShellCallW> calls;
  ZkShellCallRecorder before = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  testing::internal::CaptureStderr();
  HandOverNewWorkbook();
  // back at once, while the office has yet to start: its windows may need
  // this program's answers meanwhile
  EXPECT_EQ("", Windows("LibreOffice")) << "the program waited for the office";
  // Calc's window of an untitled workbook, on the server
  EXPECT_TRUE(WaitFor([&] { return !Windows("Untitled.*LibreOffice Calc").empty(); }, 120000))
      << x_.Run("xdotool search --onlyvisible --name . getwindowname %@");
  // the passing file goes once the office has read it
  EXPECT_TRUE(WaitFor([&] { return XlsxFiles(PrivateTemp()).empty() && XlsxFiles(tmp_.path).empty(); }, 30000));
  const std::string said = testing::internal::GetCapturedStderr();
  ZkSetShellCallRecorder(before);
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(std::string::npos, said.find("Book1")) << said;
  EXPECT_EQ(std::string::npos, said.find("Documents")) << said;
  zklive::Doc shown;
  for (const zklive::Doc& d : zklive::Documents())
    if (d.IsWorkbook()) shown = d;
  ASSERT_TRUE(shown);
  EXPECT_EQ(L"", shown.Path()) << "the workbook is a file's, not a new one";
  zklive::Block b;
  ASSERT_TRUE(shown.Read(1, zklive::Area{1, 1, 1, 1}, &b));
  EXPECT_EQ(L"跨度 handed", b.At(0, 0).text);
  // a first start's tip of the day closed as the user closes it
  WaitFor([&] { return !Windows("^Tip of the Day").empty(); }, 4000);
  if (!Windows("^Tip of the Day").empty()) x_.Run("xdotool windowactivate --sync " + First(Windows("^Tip of the Day")) + " key Return");
  // Ctrl+W on Calc asks about the workbook (it is the user's only copy);
  // Cancel keeps it open
  const std::string calc = First(Windows("Untitled.*LibreOffice Calc"));
  x_.Run("xdotool windowactivate --sync " + calc + " key ctrl+w");
  ASSERT_TRUE(WaitFor([&] { return !Windows("^Save Document").empty(); }, 20000))
      << "closed without asking: " << x_.Run("xdotool search --onlyvisible --name . getwindowname %@");
  x_.Run("xdotool windowactivate --sync " + First(Windows("^Save Document")) + " key Escape");
  EXPECT_TRUE(WaitFor([&] { return Windows("^Save Document").empty(); }, 20000));
  EXPECT_EQ(calc, First(Windows("Untitled.*LibreOffice Calc"))) << "Cancel did not keep the workbook";
}

TEST_F(HandOverOnScreen, WithoutLibreOfficeTheWorkbookIsKeptInTheDocumentsFolderAndTheUserToldWhere) {
  ZkScopedEnv path("PATH", tmp_.path);  // (xdotool by its full name below)
  // the message, read and closed as the user does
  std::atomic<bool> done{false};
  std::string message;
  std::thread user([&] {
    while (!done) {
      const std::string w = x_.Run("/usr/bin/xdotool search --onlyvisible --name '^Book1'");
      if (!w.empty()) {
        message = x_.Run("/usr/bin/xdotool getwindowname " + w.substr(0, w.find('\n')));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        x_.Run("/usr/bin/xdotool windowactivate --sync " + w.substr(0, w.find('\n')) + " key Return");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  std::vector<ZkShellCallW> calls;
  ZkShellCallRecorder before = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  testing::internal::CaptureStderr();
  HandOverNewWorkbook();
  // told once the office is found missing, the program's messages going on
  EXPECT_TRUE(WaitFor([&] { return !calls.empty(); }, 60000));
  const std::string said = testing::internal::GetCapturedStderr();
  ZkSetShellCallRecorder(before);
  done = true;
  user.join();
  const std::string kept = home_.path + "/Documents/Book1.xlsx";
  EXPECT_FALSE(message.empty()) << "no message on screen";
  EXPECT_NE(said.find(kept), std::string::npos) << said;
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(kept, ZkNativePath(calls[0].file));
  int status = -1;
  const std::string out = officetest::Python(
      tmp_, "import openpyxl\nprint(openpyxl.load_workbook('" + kept + "').active['A1'].value)\n", &status);
  EXPECT_EQ(0, status) << out;
  EXPECT_EQ("跨度 handed\n", out);
  EXPECT_TRUE(XlsxFiles(tmp_.path).empty());
}

}  // namespace handover_screen_test
