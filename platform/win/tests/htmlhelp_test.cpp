// HTML Help over the desktop's opener: the help file goes there as one
// argument, a program posing as a help file is never started, and the
// recorder sees the index word.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>
#include "htmlhelp.h"
#include "testutil.h"

TEST(HelpFiles, TheHelpFileGoesToTheOpenerAndProgramsOrMissingFilesDoNot) {
  TempDir t;
  // A script named xdg-open, placed first in PATH, plays the opener. It appends each argument on a
  // line of its own to xdg-open.args, so an argument split in two would show as extra lines.
  writeBytes(t / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.args\"\n");
  chmod((t / "xdg-open").c_str(), 0755);
  writeBytes(t / "帮助.chm", "ITSF");
  // If this script were ever started it would leave evil.chm.ran behind; the last check relies on
  // that.
  writeBytes(t / "evil.chm", "#!/bin/sh\ntouch \"$0.ran\"\n");
  chmod((t / "evil.chm").c_str(), 0755);
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  const char* oldDisplay = getenv("DISPLAY");
  // Copied because setenv may invalidate the pointer from getenv. The pointer is later used only
  // to tell unset from empty.
  const std::string display = oldDisplay ? oldDisplay : "";
  setenv("PATH", (t.path + ":" + oldPath).c_str(), 1);
  setenv("DISPLAY", ":97", 1);
  const std::wstring help = t.w("帮助.chm");
  EXPECT_NE(nullptr, HtmlHelpW(nullptr, help.c_str(), HH_DISPLAY_TOPIC, 0));
  EXPECT_NE(nullptr, HtmlHelpW(nullptr, help.c_str(), HH_DISPLAY_INDEX, reinterpret_cast<DWORD_PTR>(L"line")));
  EXPECT_EQ(nullptr, HtmlHelpW(nullptr, t.w("evil.chm").c_str(), HH_DISPLAY_TOPIC, 0));
  EXPECT_EQ(nullptr, HtmlHelpW(nullptr, t.w("none.chm").c_str(), HH_DISPLAY_TOPIC, 0));
  EXPECT_EQ(nullptr, HtmlHelpW(nullptr, t.w().c_str(), HH_DISPLAY_TOPIC, 0));  // a folder
  // The opener runs on its own, so wait until both lines are written, for 500 rounds of 10 ms,
  // about 5 seconds at most.
  for (int i = 0; i < 500 && readBytes(t / "xdg-open.args").size() < 2 * ((t / "帮助.chm").size() + 1); ++i)
    usleep(10000);
  setenv("PATH", oldPath.c_str(), 1);
  if (oldDisplay) setenv("DISPLAY", display.c_str(), 1); else unsetenv("DISPLAY");
  const std::string one = (t / "帮助.chm") + "\n";
  // Two equal lines: the refused files added nothing, and the index word was not passed on.
  EXPECT_EQ(one + one, readBytes(t / "xdg-open.args"));
  struct stat st;
  EXPECT_NE(0, stat((t / "evil.chm.ran").c_str(), &st));
}

TEST(HelpFiles, TheRecorderSeesTheCommandAndTheIndexWord) {
  std::vector<ZkHtmlHelpCallW> calls;
  ZkSetHtmlHelpRecorder([&](const ZkHtmlHelpCallW& c) { calls.push_back(c); });
  // With a recorder set the call succeeds although no such file was created.
  EXPECT_NE(nullptr, HtmlHelpW(nullptr, L"C:\\help\\Quennit.chm", HH_DISPLAY_INDEX, reinterpret_cast<DWORD_PTR>(L"点")));
  EXPECT_NE(nullptr, HtmlHelpW(nullptr, L"C:\\help\\Quennit.chm", HH_DISPLAY_TOPIC, 0));
  // The recorder holds a reference to calls, so it must be removed before that vector goes away.
  ZkSetHtmlHelpRecorder(ZkHtmlHelpRecorder());
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(L"C:\\help\\Quennit.chm", calls[0].file);
  EXPECT_EQ((UINT)HH_DISPLAY_INDEX, calls[0].command);
  EXPECT_EQ(L"点", calls[0].word);
  EXPECT_EQ((UINT)HH_DISPLAY_TOPIC, calls[1].command);
  EXPECT_TRUE(calls[1].word.empty());
}
