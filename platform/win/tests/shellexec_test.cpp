/*
 * Checks what ShellExecuteW and ShellExecuteExW start, first through a recorder, then with a real
 * child process, then with small shell scripts put first on PATH in place of the desktop's tools.
 * Each script writes its arguments to a file beside itself, and the test compares that file with
 * the expected list. The outcome hangs on PATH, DISPLAY and WAYLAND_DISPLAY, which belong to the
 * whole process, so they have to be set before the call under test. ShellExecuteW reports success
 * as a number above 32 and an error as a smaller one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>
#include "scoped_env.h"
#include "testutil.h"

namespace {
// Takes both display variables away while it lives. The environment is shared by the tests of one
// process, so the destructor has to put them back for those that follow.
struct NoDesktop {
  std::string display, wayland;
  // Kept apart from the text because a variable can be set and empty; one that was unset stays
  // unset afterwards.
  bool hadDisplay, hadWayland;
  NoDesktop() {
    const char* d = getenv("DISPLAY");
    const char* w = getenv("WAYLAND_DISPLAY");
    hadDisplay = d;
    hadWayland = w;
    // Copied before unsetenv, since a pointer from getenv need not outlive a change to the
    // environment.
    if (d) display = d;
    if (w) wayland = w;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  ~NoDesktop() {
    if (hadDisplay) setenv("DISPLAY", display.c_str(), 1);
    if (hadWayland) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  }
};
}  // namespace

TEST(ShellExecute, TheRecorderSeesEveryCallAndNothingRuns) {
  std::vector<ZkShellCallW> calls;
  ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  EXPECT_GT((intptr_t)ShellExecuteW(nullptr, L"open", L"C:\\a b\\图纸.pdf", L"", L"C:\\a b", 1), 32);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"print";
  info.lpFile = L"prog.exe";
  info.lpParameters = L"a \"b c\"";
  info.nShow = 3;
  EXPECT_TRUE(ShellExecuteExW(&info));
  // A recorded call succeeds without a process, so TRUE together with SEE_MASK_NOCLOSEPROCESS does
  // not promise a handle here.
  EXPECT_EQ(nullptr, info.hProcess);
  // The lambda refers to the local vector, so it is replaced by an empty recorder before that
  // vector goes away; later tests also need real launches.
  ZkSetShellCallRecorder(ZkShellCallRecorder());
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(L"open", calls[0].verb);
  EXPECT_EQ(L"C:\\a b\\图纸.pdf", calls[0].file);
  EXPECT_EQ(L"C:\\a b", calls[0].directory);
  // wait follows SEE_MASK_NOCLOSEPROCESS: 0 for the plain call, 1 for the one that asked for a
  // handle.
  EXPECT_EQ(0, calls[0].wait);
  EXPECT_EQ(L"a \"b c\"", calls[1].parameters);
  EXPECT_EQ(3, calls[1].show);
  EXPECT_EQ(1, calls[1].wait);
}

TEST(ShellExecute, AProgramStartsDirectlyWithItsArgumentsAndCanBeWaitedFor) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  const std::wstring child = ZkFromNative(ZK_CHILD_EXE);
  info.lpFile = child.c_str();
  info.lpParameters = L"sleep 1";
  ASSERT_TRUE(ShellExecuteExW(&info));
  ASSERT_NE(nullptr, info.hProcess);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, INFINITE));
  // Starts at 99 so that the 0 checked below can only have come from GetExitCodeProcess.
  DWORD code = 99;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(0u, code);  // "sleep 1" reached the child as two arguments
  CloseHandle(info.hProcess);
}

TEST(ShellExecute, DocumentsNeedADesktopAndMissingFilesFail) {
  NoDesktop none;
  TempDir t;
  writeBytes(t / "doc.txt", "x");
  EXPECT_EQ((intptr_t)SE_ERR_NOASSOC, (intptr_t)ShellExecuteW(nullptr, L"open", t.w("doc.txt").c_str(), nullptr, nullptr, 1));
  EXPECT_EQ((intptr_t)SE_ERR_NOASSOC, (intptr_t)ShellExecuteW(nullptr, L"open", t.w().c_str(), nullptr, nullptr, 1));
  EXPECT_EQ((intptr_t)SE_ERR_FNF, (intptr_t)ShellExecuteW(nullptr, L"open", t.w("none.txt").c_str(), nullptr, nullptr, 1));
  EXPECT_EQ((intptr_t)SE_ERR_FNF, (intptr_t)ShellExecuteW(nullptr, L"open", L"", nullptr, nullptr, 1));
}

// Web addresses go to the desktop's opener as one argument, as they stand.
TEST(ShellExecute, WebAddressesGoToTheDesktopOpenerWhole) {
  TempDir t;
  // One line for each argument, so an address split at its space would show as two lines.
  writeBytes(t / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
  chmod((t / "xdg-open").c_str(), 0755);
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  const char* oldDisplay = getenv("DISPLAY");
  const std::string display = oldDisplay ? oldDisplay : "";
  setenv("PATH", (t.path + ":" + oldPath).c_str(), 1);
  setenv("DISPLAY", ":97", 1);
  // The first address has a space, `&` and `;`, which a shell would split or act on; the second
  // needs its scheme matched without case; the third has no `//`.
  const wchar_t* urls[] = {L"https://example.com/下载?a=1&b=2 x;rm -rf /", L"HTTP://example.com/", L"mailto:a@b.c"};
  for (const wchar_t* url : urls) {
    SCOPED_TRACE(ZkToUtf8(url));
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = url;
    info.nShow = 5;  // SW_SHOW
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_NE(nullptr, info.hProcess);
    // The script must have ended before its file is read, and the limit of ten seconds keeps a
    // stuck one from hanging the test.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 10000));
    CloseHandle(info.hProcess);
    EXPECT_EQ(ZkToUtf8(url) + "\n", readBytes(t / "xdg-open.args"));
  }
  // Other schemes are not web addresses: nothing to open.
  EXPECT_EQ((intptr_t)SE_ERR_FNF, (intptr_t)ShellExecuteW(nullptr, L"open", L"javascript:alert(1)", nullptr, nullptr, 1));
  setenv("PATH", oldPath.c_str(), 1);
  if (oldDisplay) setenv("DISPLAY", display.c_str(), 1); else unsetenv("DISPLAY");
  // Made after DISPLAY is put back, so it saves the original value and not ":97".
  NoDesktop none;
  EXPECT_EQ((intptr_t)SE_ERR_NOASSOC, (intptr_t)ShellExecuteW(nullptr, L"open", L"https://example.com/", nullptr, nullptr, 1));
}

namespace {
// Stand-ins for gdbus and xdg-open on PATH that note their arguments (gdbus
// answers as a file manager that is there, or not).
struct DesktopTools {
  // Declared first because members are built in this order and path's value is made from dir.path.
  TempDir dir;
  ZkScopedEnv path, display;
  explicit DesktopTools(bool fileManager)
      : path("PATH", dir.path + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")), display("DISPLAY", ":zk") {
    for (const char* tool : {"gdbus", "xdg-open"}) {
      const std::string p = dir / tool;
      // Without a file manager gdbus still notes its arguments, then fails.
      const std::string fail = std::string(tool) == "gdbus" && !fileManager ? "exit 1\n" : "";
      writeBytes(p, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + (dir / tool) + ".args'\n" + fail);
      chmod(p.c_str(), 0755);
    }
  }
  // ShellExecuteW gives no handle to wait on, so this polls for the file, 200 times 10 ms or about
  // two seconds at most.
  std::string args(const char* tool) {
    const std::string f = dir / (std::string(tool) + ".args");
    for (int i = 0; i < 200 && !exists(f); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return readBytes(f);
  }
};
}  // namespace

TEST(ShellExecute, ExplorersSelectShowsTheFileInTheFileManager) {
  TempDir t;
  mkdir((t / "my 'dir'").c_str(), 0755);
  writeBytes(t / "my 'dir'/图 1.qnf", "x");
  DesktopTools tools(true);
  const std::wstring params = L"/select," + t.w("my 'dir'/图 1.qnf");
  EXPECT_GT((intptr_t)ShellExecuteW(nullptr, L"OPEN", L"explorer.exe", params.c_str(), nullptr, 5), 32);
  // The file travels as a percent-encoded URI: the quote becomes %27 and so cannot end the quoted
  // string, and 图 becomes its UTF-8 bytes %E5%9B%BE. The blank line at the end is an empty last
  // argument.
  EXPECT_EQ("call\n--session\n--dest\norg.freedesktop.FileManager1\n--object-path\n/org/freedesktop/FileManager1\n"
            "--method\norg.freedesktop.FileManager1.ShowItems\n['file://" + t.path +
                "/my%20%27dir%27/%E5%9B%BE%201.qnf']\n\n",
            tools.args("gdbus"));
  EXPECT_FALSE(exists(tools.dir / "xdg-open.args"));
}

TEST(ShellExecute, WithoutAFileManagerTheExplorerOpensTheFolder) {
  TempDir t;
  mkdir((t / "sub").c_str(), 0755);
  writeBytes(t / "sub/a.qnf", "x");
  struct Case {
    std::wstring params;
    std::string opened;
  } cases[] = {
      {L"/select," + t.w("sub/a.qnf"), t / "sub"},
      {L"/select,\"" + t.w("sub/a.qnf") + L"\"", t / "sub"},
      {t.w("sub"), t / "sub"},
  };
  for (const Case& c : cases) {
    // Fresh tools for each case, so args() cannot read what an earlier case left behind.
    DesktopTools tools(false);
    EXPECT_GT((intptr_t)ShellExecuteW(nullptr, L"OPEN", L"C:\\Windows\\explorer.exe", c.params.c_str(), nullptr, 5), 32);
    EXPECT_EQ(c.opened + "\n", tools.args("xdg-open")) << ZkToUtf8(c.params);
  }
  // Nothing there: nothing is opened.
  DesktopTools tools(true);
  const std::wstring missing = L"/select," + t.w("sub/none.qnf");
  EXPECT_LE((intptr_t)ShellExecuteW(nullptr, L"OPEN", L"explorer.exe", missing.c_str(), nullptr, 5), 32);
  EXPECT_FALSE(exists(tools.dir / "gdbus.args"));
}
