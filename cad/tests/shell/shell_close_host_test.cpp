// Closing the CAD host with the suite loaded by its loader, as a user who has
// opened every window the plug-ins' commands open and typed into each: every
// window holding unsaved work asks at the host's close as it asks at its own
// close, and a Cancel keeps the host, the window and what was typed. The
// windows are found by a plug-in that runs every command the loaded plug-ins
// registered, not from a list here.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "host_install.h"

namespace {

struct Seen {
  int host = -1, own = -1, kept = -1;
  std::string title;
};

// The probe's "window <command> host:h own:o kept:k title:t" lines by command.
std::multimap<std::string, Seen> WindowsSeen(const std::string& out) {
  std::multimap<std::string, Seen> seen;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find("window ");
    if (at == std::string::npos) continue;
    std::istringstream words(line.substr(at + 7));
    std::string command;
    Seen s;
    words >> command;
    if (sscanf(line.c_str() + line.find(command, at) + command.size(), " host:%d own:%d kept:%d", &s.host, &s.own,
               &s.kept) != 3)
      continue;
    const size_t title = line.find("title:");
    if (title != std::string::npos) s.title = line.substr(title + 6);
    seen.emplace(command, s);
  }
  return seen;
}

TEST(ClosingTheHost, EveryWindowOfThePlugInsCommandsWithUnsavedWorkAsksAndCancelKeepsIt) {
  PrivateInstall install(ZK_PRAVIK_MODULE);
  ASSERT_TRUE(install.ok);
  const std::string loader = install.program("Fennrow.arx");
  // Exported workbooks and the like go to a home folder of the test's own.
  TempDir home;
  writeText(install.work.file("run.scr"), "ARXLOAD " + loader + "\nARXLOAD " + ZK_SHELL_CLOSE + "\nZKCLOSEPROBE\n" +
                                              loader + "\n");
  int status = -1;
  const std::string out =
      ZkRunCommand("HOME='" + home.path + "' ZK_REGISTRY_DIR='" + install.registry.path + "' XDG_RUNTIME_DIR='" +
                       install.runtime.path + "' TMPDIR='" + install.runtime.path + "' LD_LIBRARY_PATH='" +
                       install.program("").substr(0, install.program("").size() - 1) + "' '" + ZK_CADHOST_EXE +
                       "' --script '" + install.work.file("run.scr") + "' 2>&1",
                   &status);
  ASSERT_NE(std::string::npos, out.find("欢迎使用ZarnekAutoCAD插件")) << out;
  ASSERT_NE(std::string::npos, out.find("probe done")) << out;

  const std::multimap<std::string, Seen> seen = WindowsSeen(out);
  ASSERT_FALSE(seen.empty()) << out;
  int asking = 0;
  for (const auto& w : seen) {
    SCOPED_TRACE(w.first + " " + w.second.title);
    // The host's close asks a window exactly when its own close does, and a
    // Cancel at its own close keeps it with what was typed (it asks again).
    EXPECT_EQ(w.second.own, w.second.host) << out;
    if (w.second.own == 1) EXPECT_EQ(1, w.second.kept) << out;
    asking += w.second.host;
  }
  // The table module's editor holds the typed cell; the script editor the typed text.
  auto asked = [&](const char* command) {
    auto range = seen.equal_range(command);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second.host == 1) return true;
    return false;
  };
  EXPECT_TRUE(asked("MK_OPEN")) << out;
  EXPECT_TRUE(asked("QN_SCRIPT")) << out;
  EXPECT_GE(asking, 2) << out;
  // A Cancel at the host's close keeps the host and the window asking, with its change.
  EXPECT_NE(std::string::npos, out.find("cancel: host 1 window 1 asked 1")) << out;
  EXPECT_EQ(0, status) << out;
}

}  // namespace
