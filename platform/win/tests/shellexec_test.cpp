#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "testutil.h"

namespace {
struct NoDesktop {
  std::string display, wayland;
  bool hadDisplay, hadWayland;
  NoDesktop() {
    const char* d = getenv("DISPLAY");
    const char* w = getenv("WAYLAND_DISPLAY");
    hadDisplay = d;
    hadWayland = w;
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
  EXPECT_EQ(nullptr, info.hProcess);
  ZkSetShellCallRecorder(ZkShellCallRecorder());
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(L"open", calls[0].verb);
  EXPECT_EQ(L"C:\\a b\\图纸.pdf", calls[0].file);
  EXPECT_EQ(L"C:\\a b", calls[0].directory);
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
  writeBytes(t / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
  chmod((t / "xdg-open").c_str(), 0755);
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  const char* oldDisplay = getenv("DISPLAY");
  const std::string display = oldDisplay ? oldDisplay : "";
  setenv("PATH", (t.path + ":" + oldPath).c_str(), 1);
  setenv("DISPLAY", ":97", 1);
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
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 10000));
    CloseHandle(info.hProcess);
    EXPECT_EQ(ZkToUtf8(url) + "\n", readBytes(t / "xdg-open.args"));
  }
  // Other schemes are not web addresses: nothing to open.
  EXPECT_EQ((intptr_t)SE_ERR_FNF, (intptr_t)ShellExecuteW(nullptr, L"open", L"javascript:alert(1)", nullptr, nullptr, 1));
  setenv("PATH", oldPath.c_str(), 1);
  if (oldDisplay) setenv("DISPLAY", display.c_str(), 1); else unsetenv("DISPLAY");
  NoDesktop none;
  EXPECT_EQ((intptr_t)SE_ERR_NOASSOC, (intptr_t)ShellExecuteW(nullptr, L"open", L"https://example.com/", nullptr, nullptr, 1));
}
