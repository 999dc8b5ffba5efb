// The interface settings dialog run by "ZK_DLGCFG": what it shows from the
// system variables, what it enables, and what OK stores and applies.
#include "toolbar_support.h"

#include <afxcmn.h>

#include <algorithm>
#include <climits>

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
    // The three hot keys, the bitmap and the tool-bar list show; the
    // language list is there but hidden.
    for (int id : {215, 222, 217, 211, 219}) EXPECT_TRUE(dlg->GetDlgItem(id)->IsWindowVisible()) << id;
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

// "版权信息" shows the suite's picture at the top of the group, in the
// template's place, and the contact block right under it.
TEST_F(CfgDialog, TheCopyrightGroupShowsItsPictureAboveTheContactBlock) {
  Start();
  Run([](CDlgCfgWindows* dlg) {
    CRect group(7, 130, 150, 227), place(25, 142, 130, 185);
    dlg->MapDialogRect(&group);
    dlg->MapDialogRect(&place);
    CRect logo;
    dlg->GetDlgItem(211)->GetWindowRect(&logo);
    dlg->ScreenToClient(&logo);
    EXPECT_EQ(place.TopLeft(), logo.TopLeft());
    // The picture's ink (its blue lines) on the dialog: where it lies.
    HBITMAP shot = ZkRenderWindow(dlg->GetSafeHwnd());
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem.GetSafeHdc(), shot);
    CRect win, client;
    dlg->GetWindowRect(&win);
    dlg->GetClientRect(&client);
    dlg->ClientToScreen(&client);
    const CPoint origin(client.left - win.left, client.top - win.top);
    CRect ink(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    int n = 0;
    for (int y = 0; y < client.Height(); y++)
      for (int x = 0; x < client.Width(); x++)
        if (mem.GetPixel(origin.x + x, origin.y + y) == RGB(0x20, 0x60, 0xA0)) {
          n++;
          ink.left = std::min(ink.left, (LONG)x);
          ink.top = std::min(ink.top, (LONG)y);
          ink.right = std::max(ink.right, (LONG)x + 1);
          ink.bottom = std::max(ink.bottom, (LONG)y + 1);
        }
    SelectObject(mem.GetSafeHdc(), old);
    DeleteObject(shot);
    EXPECT_GT(n, 500);
    if (n) {
      // inside the group, below its caption, from the template's corner on,
      // and above the contact block
      EXPECT_LE(std::abs(ink.left - place.left), 2) << ink.left;
      EXPECT_LE(std::abs(ink.top - place.top), 2) << ink.top;
      EXPECT_LE(ink.right, group.right);
      EXPECT_LE(ink.bottom, dlg->m_contact.GetRect().top);
    }
    return IDCANCEL;
  });
}

// The maker's contact block under the bitmap of "版权信息": drawn in the
// group, its links hot under the mouse until it leaves them, a click opening
// the address.
TEST_F(CfgDialog, TheContactBlockBesideTheBitmapOpensItsLinks) {
  Start();
  {
    // No address set: the block says where to look, and has no link.
    Run([](CDlgCfgWindows* dlg) {
      const CString text = dlg->m_contact.GetPlainText();
      EXPECT_EQ(0, text.Find(L"Zarnek For AutoCAD")) << CStringA(text).GetString();
      EXPECT_GE(text.Find(L"联系方式见安装说明"), 0) << CStringA(text).GetString();
      const CRect rc = dlg->m_contact.GetRect();
      for (int y = rc.top; y < rc.bottom; y += 2)
        for (int x = rc.left; x < rc.right; x += 2) EXPECT_TRUE(dlg->m_contact.GetLinkAt(CPoint(x, y)).IsEmpty());
      return IDCANCEL;
    });
  }
  CDataFile sett(PravikGlobeInfo()->GetSettFile());
  sett.SetData(L"Web", L"Home", L"https://example.org/");
  sett.SetData(L"Web", L"Mail", L"help@example.org");
  OpenerCalls opened;
  Run([&](CDlgCfgWindows* dlg) {
    const CString text = dlg->m_contact.GetPlainText();
    EXPECT_EQ(CString(L"Zarnek For AutoCAD 3.1.60513\n主页: https://example.org/\n邮件: help@example.org"), text);
    // Inside the group, under the bitmap.
    CRect group(7, 130, 150, 227), bitmap;
    dlg->MapDialogRect(&group);
    dlg->GetDlgItem(211)->GetWindowRect(&bitmap);
    dlg->ScreenToClient(&bitmap);
    const CRect rc = dlg->m_contact.GetRect();
    EXPECT_GE(rc.top, bitmap.bottom);
    EXPECT_TRUE(group.PtInRect(rc.TopLeft()) && group.PtInRect(rc.BottomRight())) << rc.left << "," << rc.top;
    EXPECT_LE(dlg->m_contact.GetSize().cy, rc.Height());
    // Where each link is drawn.
    CPoint home(-1, -1), mail(-1, -1);
    for (int y = rc.top; y < rc.bottom; y++)
      for (int x = rc.left; x < rc.right; x++) {
        const CString link = dlg->m_contact.GetLinkAt(CPoint(x, y));
        if (link == L"https://example.org/" && home.x < 0) home = CPoint(x + 2, y + 2);
        if (link == L"mailto:help@example.org" && mail.x < 0) mail = CPoint(x + 2, y + 2);
      }
    EXPECT_GE(home.x, 0);
    EXPECT_GE(mail.x, 0);
    EXPECT_GT(mail.y, home.y);
    auto inkAt = [&](COLORREF ink) {
      HBITMAP shot = ZkRenderWindow(dlg->GetSafeHwnd());
      CDC mem;
      mem.CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(mem.GetSafeHdc(), shot);
      // The client area's origin in the picture of the whole window.
      CRect win, client(rc);
      dlg->GetWindowRect(&win);
      dlg->ClientToScreen(&client);
      client.OffsetRect(-win.left, -win.top);
      int n = 0;
      for (int y = client.top; y < client.bottom; y++)
        for (int x = client.left; x < client.right; x++) n += mem.GetPixel(x, y) == ink;
      SelectObject(mem.GetSafeHdc(), old);
      DeleteObject(shot);
      return n;
    };
    EXPECT_GT(inkAt(RGB(0, 0, 255)), 0);
    EXPECT_EQ(0, inkAt(RGB(255, 0, 0)));
    // The mouse over the mail address: the hand, the link hot.
    ZkMouseMoveTo(dlg->GetSafeHwnd(), mail.x, mail.y);
    EXPECT_EQ(CString(L"mailto:help@example.org"), dlg->m_contact.GetHotLink());
    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), GetCursor());
    ZkPumpMessages();
    EXPECT_GT(inkAt(RGB(255, 0, 0)), 0);
    // Gone from the dialog (no move reaches it): the timer ends the hot state.
    SetCursorPos(-400, -400);
    ZkAdvanceAndPump(300);
    EXPECT_TRUE(dlg->m_contact.GetHotLink().IsEmpty());
    ZkPumpMessages();
    EXPECT_EQ(0, inkAt(RGB(255, 0, 0)));
    // Clicks: on the home page, beside the links, on the mail address.
    ZkClick(dlg->GetSafeHwnd(), home.x, home.y);
    ZkClick(dlg->GetSafeHwnd(), rc.right - 1, rc.bottom - 1);
    ZkClick(dlg->GetSafeHwnd(), mail.x, mail.y);
    return IDCANCEL;
  });
  ASSERT_EQ(2u, opened.calls.size());
  EXPECT_EQ(L"https://example.org/", opened.calls[0].file);
  EXPECT_EQ(L"mailto:help@example.org", opened.calls[1].file);
}

}  // namespace
