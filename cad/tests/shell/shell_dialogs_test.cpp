// What the global object shows: help through the platform's opener, the
// about box and the configuration dialog with the module's resources.
#include <afxwin.h>
#include <shellapi.h>

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "acdocman.h"
#include "shell_support.h"
#include "zkwin.h"

namespace {

// Answers every prompt with its default and keeps them.
class Prompts {
public:
  Prompts() {
    // ZkSetAnswerer returns the answerer it replaces, and the destructor puts that one back, so
    // nested objects must end in reverse order. The lambda holds this, so the object must stay
    // where it was built.
    before = ZkSetAnswerer([this](const ZkPrompt& p) {
      seen.push_back(p);
      return ZkDefaultAnswer(p);
    });
  }
  ~Prompts() { ZkSetAnswerer(before); }
  std::vector<ZkPrompt> seen;

private:
  ZkAnswerer before;
};

class Opened {
public:
  Opened() {
    before = ZkSetShellCallRecorder([this](const ZkShellCallW& c) { calls.push_back(c); });
  }
  ~Opened() { ZkSetShellCallRecorder(before); }
  std::vector<ZkShellCallW> calls;

private:
  ZkShellCallRecorder before;
};

using ShellDialogs = ShellStarted;

TEST_F(ShellDialogs, HelpGoesToTheOpenerWhenTheFileExists) {
  Start();
  CPravikGlobeInfo* info = PravikGlobeInfo();
  const CString help = info->GetHelpFile();
  EXPECT_EQ(STDGlobeInfo()->GetHelpPath() + L"Zarnek.chm", help);
  {
    // The help file has not been written yet, so the call that opens it further down must here
    // prompt once, naming the file, and open nothing.
    Prompts prompts;
    Opened opened;
    info->OnMenuitemContent();
    EXPECT_TRUE(opened.calls.empty());
    ASSERT_EQ(1u, prompts.seen.size());
    EXPECT_NE(std::wstring::npos, prompts.seen[0].text.find(L"Zarnek.chm"));
  }
  // Four bytes are enough to reach the other branch: the test checks which path goes to the
  // opener, not what a viewer makes of the content.
  writeText(ZkNativePath(std::wstring(help.GetString())), "ITSF");
  {
    Prompts prompts;
    Opened opened;
    info->OnMenuitemContent();
    EXPECT_TRUE(prompts.seen.empty());
    ASSERT_EQ(1u, opened.calls.size());
    EXPECT_EQ(std::wstring(help.GetString()), opened.calls[0].file);
  }
}

TEST_F(ShellDialogs, AboutBoxNamesTheProductAndVersion) {
  Start();
  Prompts prompts;
  PravikGlobeInfo()->OnMenuitemAbout();
  ASSERT_EQ(1u, prompts.seen.size());
  const ZkPrompt& p = prompts.seen[0];
  EXPECT_EQ(L"关于 Zarnek For AutoCAD", p.caption);
  EXPECT_NE(std::wstring::npos, p.text.find(L"Zarnek For AutoCAD 3.1.60513")) << p.text;
  EXPECT_EQ(std::wstring::npos, p.text.find(L"<b>")) << p.text;
  // The year the box is shown in.
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  EXPECT_NE(std::wstring::npos, p.text.find(std::to_wstring(local.tm_year + 1900))) << p.text;
}

HINSTANCE g_duringDialog = NULL;

class ThrowingDialog : public CPravikWindowHooks {
public:
  void RunConfigDialog(CWnd*) override {
    g_duringDialog = AfxGetResourceHandle();
    if (fail) throw std::runtime_error("dialog failed");
  }
  bool fail = false;
};

TEST_F(ShellDialogs, TheConfigDialogRunsWithTheModulesResourcesAndPutsThemBack) {
  Start();
  ThrowingDialog dialog;
  PravikGlobeInfo()->SetWindowHooks(&dialog);
  const HINSTANCE before = AfxGetResourceHandle();
  for (bool fail : {false, true}) {
    dialog.fail = fail;
    // Cleared each round, or the handle left by the first round would satisfy the check in the
    // throwing round even if the hook never ran.
    g_duringDialog = NULL;
    // The command's function is called directly, so the hook's exception reaches EXPECT_THROW. A
    // restore that ran only after a normal return would fail the second round.
    if (fail)
      EXPECT_THROW(acedRegCmds->lookupCmd(L"ZK_DLGCFG")->functionAddr()(), std::runtime_error);
    else
      acedRegCmds->lookupCmd(L"ZK_DLGCFG")->functionAddr()();
    EXPECT_EQ(PravikInstance(), g_duringDialog) << fail;
    EXPECT_EQ(before, AfxGetResourceHandle()) << fail;
  }
  // The hooks object is a local of this test, so it is unhooked before it goes out of scope and
  // leaves a dangling pointer.
  PravikGlobeInfo()->SetWindowHooks(nullptr);
}

}  // namespace
