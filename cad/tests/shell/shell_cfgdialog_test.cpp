// The interface settings dialog run by "ZK_DLGCFG": what it shows from the
// system variables, what it enables, and what OK stores and applies.
#include "toolbar_support.h"

#include <afxcmn.h>

#include "AcComOpr.h"
#include "DataFile.h"
#include "DlgCfgWindows.h"

namespace {

class CfgDialog : public ToolBarTest {
protected:
  // Runs the dialog; drive gets it open and answers the button to press.
  // The answerer's log of the run.
  std::vector<CString> Run(std::function<int(CDlgCfgWindows*)> drive) {
    CZkUiScript script;
    bool ran = false;
    script.OnDialog([&](CWnd* dlg) {
      ran = true;
      CDlgCfgWindows* cfg = dynamic_cast<CDlgCfgWindows*>(dlg);
      EXPECT_NE(nullptr, cfg);
      return cfg ? drive(cfg) : IDCANCEL;
    });
    acedRegCmds->lookupCmd(L"ZK_DLGCFG")->functionAddr()();
    EXPECT_TRUE(ran);
    return script.m_log;
  }
  static bool Logged(const std::vector<CString>& log, const wchar_t* part) {
    for (const CString& l : log)
      if (l.Find(part) >= 0) return true;
    return false;
  }
  static int Checked(CWnd* dlg, int id) { return static_cast<int>(dlg->IsDlgButtonChecked(id)); }
  static bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  static int Var(const wchar_t* name) {
    int v = -1;
    CJSysVar::GetVar(name, v);
    return v;
  }
  static int Count(const std::vector<std::wstring>& lines, const wchar_t* line) {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
};

TEST_F(CfgDialog, OpensWithTheSystemVariables) {
  CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR", 0);
  CJSysVar::SetVar(L"SYS_B_CUSTOMFULL", 0);
  CJSysVar::SetVar(L"SYS_B_AUTOCADTOOLBAR", 1);
  CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR_STYLE", 1);
  CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR_LOCK", 0);
  CJSysVar::SetVar(L"SYS_N_BARVIRKEY", 'W');
  CJSysVar::SetVar(L"SYS_N_BARMODKEY", 2);
  Start();
  Run([](CDlgCfgWindows* dlg) {
    EXPECT_EQ(BST_UNCHECKED, Checked(dlg, 205));
    EXPECT_EQ(BST_UNCHECKED, Checked(dlg, 209));
    EXPECT_EQ(BST_CHECKED, Checked(dlg, 207));
    EXPECT_EQ(BST_CHECKED, Checked(dlg, 206));
    EXPECT_EQ(BST_UNCHECKED, Checked(dlg, 208));
    EXPECT_EQ(BST_CHECKED, Checked(dlg, 210));
    EXPECT_EQ(BST_UNCHECKED, Checked(dlg, 257));
    EXPECT_EQ(BST_UNCHECKED, Checked(dlg, 255));
    EXPECT_EQ(BST_CHECKED, Checked(dlg, 256));
    WORD vk = 0, mods = 0;
    dlg->m_hotBar.GetHotKey(vk, mods);
    EXPECT_EQ('W', vk);
    EXPECT_EQ(2, mods);
    dlg->m_hotFull.GetHotKey(vk, mods);
    EXPECT_EQ(115, vk);
    EXPECT_EQ(4, mods);
    dlg->m_hotProFrm.GetHotKey(vk, mods);
    EXPECT_EQ(50, vk);
    EXPECT_EQ(3, mods);
    // The language list is there but hidden.
    EXPECT_FALSE(dlg->GetDlgItem(1001)->IsWindowVisible());
    EXPECT_FALSE(dlg->GetDlgItem(1001)->IsWindowEnabled());
    return IDCANCEL;
  });
}

TEST_F(CfgDialog, EnablesTheControlsOfWhatIsTicked) {
  Start();
  Run([](CDlgCfgWindows* dlg) {
    struct Case {
      int bar, project, full;
    } cases[] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
      // Clicked as a user clicks until each box shows what the case asks.
      for (auto [id, want] : {std::pair<int, int>{205, c.bar}, {210, c.project}, {209, c.full}})
        if (Checked(dlg, id) != want) ZkPressButton(dlg, id);
      EXPECT_EQ(c.bar != 0, Enabled(dlg, 215)) << c.bar << c.project << c.full;
      EXPECT_EQ(c.project != 0, Enabled(dlg, 222)) << c.bar << c.project << c.full;
      for (int id : {216, 218, 208, 219}) EXPECT_EQ(c.full != 0, Enabled(dlg, id)) << id;
      EXPECT_TRUE(Enabled(dlg, 217));
    }
    return IDCANCEL;
  });
}

TEST_F(CfgDialog, OKRebuildsTheBarOnlyWhenItsLayoutChanged) {
  Start();
  TakeCommandLine();
  // Unchanged: nothing sent.
  Run([](CDlgCfgWindows*) { return IDOK; });
  EXPECT_EQ(0, Count(TakeCommandLine(), L"ZK_REBAR"));
  // The style alone: one rebuild.
  Run([](CDlgCfgWindows* dlg) {
    ZkPressButton(dlg, 256);
    return IDOK;
  });
  EXPECT_EQ(1, Var(L"SYS_B_CLASSISTOOLBAR_STYLE"));
  std::vector<std::wstring> lines = acedHostQueuedLines();
  EXPECT_EQ(1, Count(lines, L"ZK_REBAR"));
  TakeCommandLine();
  // "配置" opens the menu folder through the opener and rebuilds.
  OpenerCalls opened;
  Run([](CDlgCfgWindows* dlg) {
    ZkPressButton(dlg, 220);
    return IDOK;
  });
  ASSERT_EQ(1u, opened.calls.size());
  EXPECT_EQ(std::wstring(STDGlobeInfo()->GetMenuPath().GetString()), opened.calls[0].file);
  EXPECT_EQ(1, Count(TakeCommandLine(), L"ZK_REBAR"));
}

TEST_F(CfgDialog, CancelStoresNothing) {
  Start();
  const std::string file = ZkNativePath(std::wstring(CJSysVar::GetSettingFile().GetString()));
  const std::string before = readText(file);
  Run([](CDlgCfgWindows* dlg) {
    ZkPressButton(dlg, 205);
    ZkPressButton(dlg, 256);
    dlg->m_hotBar.SetHotKey('Z', 1);
    return IDCANCEL;
  });
  EXPECT_EQ(before, readText(file));
  EXPECT_NE(nullptr, PravikGlobeInfo()->m_pClassBar);
  EXPECT_EQ(81, PravikGlobeInfo()->m_nBarVirKey);
  EXPECT_TRUE(TakeCommandLine().empty());
}

TEST_F(CfgDialog, UntickingTheBarClosesItAtOnce) {
  Start();
  ASSERT_NE(nullptr, PravikGlobeInfo()->m_pClassBar);
  Run([](CDlgCfgWindows* dlg) {
    ZkPressButton(dlg, 205);
    return IDOK;
  });
  EXPECT_EQ(nullptr, PravikGlobeInfo()->m_pClassBar);
  EXPECT_EQ(0, Var(L"SYS_B_CLASSISTOOLBAR"));
  // Ticked again: not opened until the next rebuild.
  Run([](CDlgCfgWindows* dlg) {
    ZkPressButton(dlg, 205);
    return IDOK;
  });
  EXPECT_EQ(nullptr, PravikGlobeInfo()->m_pClassBar);
  EXPECT_EQ(1, Var(L"SYS_B_CLASSISTOOLBAR"));
}

TEST_F(CfgDialog, AChangedHotKeyWorksAtOnceAndTheOthersKeepTheirs) {
  Start();
  PravikGlobeInfo()->CloseClassBar();
  Run([](CDlgCfgWindows* dlg) {
    dlg->m_hotBar.SetHotKey('K', 2);
    return IDOK;
  });
  EXPECT_EQ('K', Var(L"SYS_N_BARVIRKEY"));
  EXPECT_EQ(2, Var(L"SYS_N_BARMODKEY"));
  EXPECT_EQ(115, Var(L"SYS_N_FULLVIRKEY"));
  EXPECT_EQ(4, Var(L"SYS_N_FULLMODKEY"));
  EXPECT_EQ(115, PravikGlobeInfo()->m_nFullVirKey);
  // The new key, as the host's pump takes it, opens the bar.
  CWnd* frame = acedGetAcadFrame();
  frame->ShowWindow(SW_SHOW);
  frame->SetFocus();
  ZkKeyDown(VK_CONTROL);
  ZkKeyDown('K');
  ZkKeyUp('K');
  ZkKeyUp(VK_CONTROL);
  EXPECT_NE(nullptr, PravikGlobeInfo()->m_pClassBar);
}

TEST_F(CfgDialog, TheHostsToolBarsListedAndEightGroupsGiveSix) {
  std::wstring menu;
  for (int i = 0; i < 8; i++) {
    menu += L"***ZKBAR" + std::to_wstring(i) + L"|组" + std::to_wstring(i) + L"||||\r\n";
    menu += L"B" + std::to_wstring(i) + L"|LINE||||\r\n";
  }
  Menu("a.mns", menu);
  Start();
  CStringArray before;
  CDWordArray shown;
  CAcComOpr::GetAcadToolbars(before, shown);
  Run([](CDlgCfgWindows* dlg) {
    ZkPressButton(dlg, 206);
    return IDOK;
  });
  CStringArray after;
  CAcComOpr::GetAcadToolbars(after, shown);
  int suite = 0;
  for (INT_PTR i = 0; i < after.GetSize(); i++) suite += after[i].Left(5) == L"ZKBAR";
  EXPECT_EQ(6, suite);
  EXPECT_EQ(before.GetSize() + 6, after.GetSize());
  // The list shows them, ticked as shown; the full-screen list is stored on OK.
  CJSysVar::SetVar(L"SYS_B_CUSTOMFULL", 1);
  Run([&](CDlgCfgWindows* dlg) {
    EXPECT_EQ(after.GetSize(), dlg->m_listBars.GetItemCount());
    ZkPressButton(dlg, 218);
    dlg->m_listBars.SetCheck(0, TRUE);
    return IDOK;
  });
  CStringArray full;
  CJSysVar::GetVar(L"SYS_ARS_FULLSCREENBAR", full);
  ASSERT_EQ(1, full.GetSize());
  EXPECT_EQ(after[0], full[0]);
  // Unticked: the suite's host tool bars go.
  Run([](CDlgCfgWindows* dlg) {
    ZkPressButton(dlg, 206);
    return IDOK;
  });
  CAcComOpr::GetAcadToolbars(after, shown);
  EXPECT_EQ(before.GetSize(), after.GetSize());
}

TEST_F(CfgDialog, ThePluginManagerIsStartedFromTheInstallRoot) {
  Start();
  const CString root = STDGlobeInfo()->m_sRootPath;
  {
    OpenerCalls opened;
    const std::vector<CString> log = Run([](CDlgCfgWindows* dlg) {
      ZkPressButton(dlg, 221);
      return IDOK;
    });
    EXPECT_TRUE(opened.calls.empty());
    EXPECT_TRUE(Logged(log, L"没有找到插件管理器，请重新安装！"));
    EXPECT_FALSE(Logged(log, L"需要重新启动AutoCAD后生效"));
  }
  writeText(ZkNativePath((root + L"Calvethorn.exe").GetString()), "#!/bin/sh\n");
  OpenerCalls opened;
  const std::vector<CString> log = Run([](CDlgCfgWindows* dlg) {
    ZkPressButton(dlg, 221);
    return IDOK;
  });
  ASSERT_EQ(1u, opened.calls.size());
  EXPECT_EQ(std::wstring((root + L"Calvethorn.exe").GetString()), opened.calls[0].file);
  EXPECT_TRUE(opened.calls[0].parameters.empty());
  EXPECT_TRUE(Logged(log, L"需要重新启动AutoCAD后生效"));
}

}  // namespace
