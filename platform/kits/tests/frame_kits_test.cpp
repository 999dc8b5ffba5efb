// The frame kits driven through the window layer: a menu bar whose items
// send their commands to the frame, a true-colour tool bar with a drop-down
// button and a flat combo box over a separator, a status bar holding a
// progress bar in a pane, and a picture of the frame with all of them.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <zkkeys.h>

#include <algorithm>
#include <vector>

#include "ExtStatusControlBar.h"
#include "FlatComboBox.h"
#include "MenuBar.h"
#include "TrueColorToolBar.h"
#include "test_folder.h"

namespace {

const UINT IDR_FRAME = 7200, IDR_MENU = 235, IDR_TOOLS = 7201, ID_MENUBAR = 59398, ID_TOOLBAR = 59399;
const UINT ID_CMD_OPEN = 32801, ID_CMD_SAVE = 32802, ID_CMD_FUNC = 32907, ID_CMD_ZOOM = 32960, ID_CMD_ABOUT = 32799,
           ID_CMD_RECENT = 43043, ID_CMD_HELP = 32816, ID_PROGRESS = 30386, ID_COMBO = 32970;
const UINT kPanes[] = {ID_SEPARATOR, ID_INDICATOR_KANA, ID_INDICATOR_SCRL, ID_SEPARATOR};

class CKitsFrame : public CFrameWnd {
 public:
  CMenuBar m_wndMenuBar;
  CTrueColorToolBar m_wndToolBar;
  CFlatComboBox m_wndCombo;
  CExtStatusControlBar m_wndStatusBar;
  CProgressCtrl m_wndProgress;
  std::vector<UINT> m_commands;
  BOOL m_bAboutEnabled = TRUE;
  CKitsFrame() { m_nFlags |= WF_OWNKEYS; }  // the menu bar's access keys
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam == 0) m_commands.push_back(LOWORD(wParam));
    return CFrameWnd::OnCommand(wParam, lParam);
  }
  afx_msg void OnAny() {}
  afx_msg void OnUpdateAbout(CCmdUI* p) { p->Enable(m_bAboutEnabled); }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (m_wndMenuBar.TranslateFrameMessage(pMsg)) return TRUE;
    return CFrameWnd::PreTranslateMessage(pMsg);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CKitsFrame, CFrameWnd)
  ON_COMMAND(ID_CMD_OPEN, &CKitsFrame::OnAny)
  ON_COMMAND(ID_CMD_SAVE, &CKitsFrame::OnAny)
  ON_COMMAND(ID_CMD_FUNC, &CKitsFrame::OnAny)
  ON_COMMAND(ID_CMD_ZOOM, &CKitsFrame::OnAny)
  ON_COMMAND(ID_CMD_ABOUT, &CKitsFrame::OnAny)
  ON_COMMAND(ID_CMD_HELP, &CKitsFrame::OnAny)
  ON_UPDATE_COMMAND_UI(ID_CMD_ABOUT, &CKitsFrame::OnUpdateAbout)
END_MESSAGE_MAP()

void RegisterFrameResources() {
  ZkMenuTemplate menu;
  menu.nID = IDR_MENU;
  ZkMenuItem file{L"文件(&F)", 0, MF_POPUP, {}};
  file.sub.push_back({L"打开(&O)", ID_CMD_OPEN, 0, {}});
  file.sub.push_back({L"保存(&S)", ID_CMD_SAVE, 0, {}});
  ZkMenuItem recent{L"最近的文件(&R)", 0, MF_POPUP, {}};
  recent.sub.push_back({L"无", ID_CMD_RECENT, MF_GRAYED, {}});
  file.sub.push_back(recent);
  ZkMenuItem help{L"帮助(&H)", 0, MF_POPUP, {}};
  help.sub.push_back({L"帮助(&H)\tCtrl+F1", ID_CMD_HELP, 0, {}});
  help.sub.push_back({L"关于(&A)", ID_CMD_ABOUT, 0, {}});
  ZkMenuItem window{L"窗口(&W)", ID_CMD_ZOOM, 0, {}};
  menu.items = {file, help, window};
  AfxRegisterMenu(NULL, menu);
  ZkToolBarTemplate tb;
  tb.nID = IDR_TOOLS;
  tb.ids = {ID_CMD_OPEN, ID_CMD_SAVE, ID_SEPARATOR, ID_CMD_FUNC, ID_CMD_ZOOM};
  tb.strip.assign(16 * 4 * 15, 0x0000A000);
  AfxRegisterToolBar(NULL, tb);
}

class FrameKits : public ::testing::Test {
 protected:
  CKitsFrame* f = nullptr;
  CFrameWnd* watched = nullptr;
  void SetUp() override {
    ZkSetClockOverride(0, 9000000);
    ZkResetInput();
    RegisterFrameResources();
    f = new CKitsFrame;
    ZkWatchFrame(f, &watched);
    ASSERT_TRUE(f->Create(NULL, L"Kits", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 600)));
    f->ShowWindow(SW_SHOW);
    const DWORD bar = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
    ASSERT_TRUE(f->m_wndMenuBar.CreateEx(f, TBSTYLE_FLAT, bar, CRect(0, 0, 0, 0), ID_MENUBAR));
    ASSERT_TRUE(f->m_wndMenuBar.LoadMenu(IDR_MENU));
    ASSERT_TRUE(f->m_wndToolBar.CreateEx(f, TBSTYLE_FLAT, bar, CRect(0, 0, 0, 0), ID_TOOLBAR));
    ASSERT_TRUE(f->m_wndToolBar.LoadToolBar(IDR_TOOLS));
    ASSERT_TRUE(f->m_wndStatusBar.Create(f));
    ASSERT_TRUE(f->m_wndStatusBar.SetIndicators(kPanes, 4));
    ASSERT_TRUE(f->m_wndProgress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 10, 10), &f->m_wndStatusBar,
                                        ID_PROGRESS));
    f->EnableDocking(CBRS_ALIGN_ANY);
    f->m_wndMenuBar.EnableDocking(CBRS_ALIGN_ANY);
    f->m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    f->DockControlBar(&f->m_wndMenuBar);
    f->DockControlBar(&f->m_wndToolBar);
    f->RecalcLayout();
    ZkPumpMessages();
  }
  void TearDown() override {
    if (watched) watched->DestroyWindow();
    ZkPumpMessages();
    ZkResetInput();
    ZkClearClockOverride();
  }
  void ClickItem(CToolBar& bar, int index) {
    CRect r;
    bar.GetItemRect(index, &r);
    ZkAdvanceClock(1000);
    ZkClick(bar.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
    ZkPumpMessages();
  }
};

TEST_F(FrameKits, MenuBarItemsSendTheirCommandsToTheFrame) {
  CMenuBar& mb = f->m_wndMenuBar;
  ASSERT_EQ(3, mb.GetCount());
  EXPECT_EQ(CString(L"文件(&F)"), mb.GetButtonText(0));
  CZkUiScript ui;
  struct Case {
    int item;
    UINT answer;   // the command chosen in the popup (0: dismissed)
    UINT expected; // what the frame receives (0: nothing)
  } cases[] = {
      {0, ID_CMD_SAVE, ID_CMD_SAVE},
      {1, ID_CMD_ABOUT, ID_CMD_ABOUT},
      {0, 0, 0},
      {0, ID_CMD_RECENT, 0},      // greyed: not offered
      {2, 0, ID_CMD_ZOOM},        // a top-level command: sent at once, no popup
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    f->m_commands.clear();
    ui.m_log.clear();
    if (c.item != 2) ui.MenuAnswer(c.answer);
    ClickItem(mb, c.item);
    EXPECT_EQ(c.item == 2 ? 0u : 1u, ui.m_log.size());
    EXPECT_EQ(c.expected ? std::vector<UINT>{c.expected} : std::vector<UINT>{}, f->m_commands);
  }
  // The frame's update handler greys an item while its popup opens.
  f->m_bAboutEnabled = FALSE;
  f->m_commands.clear();
  ui.MenuAnswer(ID_CMD_ABOUT);
  ClickItem(mb, 1);
  EXPECT_TRUE(f->m_commands.empty());
  EXPECT_EQ(0, ui.Pending());
}

// The menu bar's items are as wide as their widest text and a margin at
// either resolution (the text measured on the screen, not taken twice), and
// in a frame narrower than they are they wrap where the next would pass the
// frame's edge.
TEST_F(FrameKits, MenuBarItemsFitTheirTextAndTheFrameAtEitherResolution) {
  struct Restore {
    ~Restore() { ZkSetScreenDpi(96); }
  } restore;
  CMenuBar& mb = f->m_wndMenuBar;
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    ZkSetScreenDpi(96 * k);
    mb.RefreshBar();
    f->MoveWindow(0, 0, 900 * k, 600 * k);
    f->RecalcLayout();
    int widest = 0;
    {
      CClientDC dc(&mb);
      CFont* font = mb.GetFont();
      CFont* old = font ? dc.SelectObject(font) : nullptr;
      for (const wchar_t* text : {L"文件(F)", L"帮助(H)", L"窗口(W)"}) widest = std::max(widest, (int)dc.GetTextExtent(text).cx);
      if (old) dc.SelectObject(old);
    }
    CRect item;
    mb.GetItemRect(0, &item);
    EXPECT_GE(item.Width(), widest + 14 * k - 1);
    EXPECT_LE(item.Width(), widest + 14 * k + 2 * k);
    // a frame two and a half items wide: two items a row, each within the bar
    CRect frame, client;
    f->GetWindowRect(&frame);
    f->GetClientRect(&client);
    f->MoveWindow(0, 0, frame.Width() - client.Width() + item.Width() * 5 / 2, 600 * k);
    f->RecalcLayout();
    CRect bar;
    mb.GetClientRect(&bar);
    int rows = 0, top = -1;
    for (int i = 0; i < mb.GetCount(); ++i) {
      mb.GetItemRect(i, &item);
      EXPECT_LE(item.right, bar.right) << "item " << i << " passes the bar's edge";
      if (item.top != top) ++rows, top = item.top;
    }
    EXPECT_EQ(rows, 2);
  }
}

TEST_F(FrameKits, MenuBarFollowsEditsOfItsMenu) {
  CMenuBar& mb = f->m_wndMenuBar;
  CMenu* menu = mb.GetMenu();
  ASSERT_NE(nullptr, menu);
  // The recent-file submenu: third item of the first popup.
  CMenu* recent = menu->GetSubMenu(0)->GetSubMenu(2);
  ASSERT_NE(nullptr, recent);
  recent->DeleteMenu(0, MF_BYPOSITION);
  recent->AppendMenu(MF_STRING, ID_CMD_RECENT, L"C:\\图纸\\a.qnf");
  CZkUiScript ui;
  ui.MenuAnswer(ID_CMD_RECENT);
  ClickItem(mb, 0);
  EXPECT_EQ(std::vector<UINT>{ID_CMD_RECENT}, f->m_commands);
  // A removed top-level item leaves the bar at the next idle update.
  menu->RemoveMenu(1, MF_BYPOSITION);
  ZkIdleUpdate(f);
  ASSERT_EQ(2, mb.GetCount());
  EXPECT_EQ(CString(L"窗口(&W)"), mb.GetButtonText(1));
  // A greyed top-level item shows disabled and opens nothing.
  menu->EnableMenuItem(0, MF_BYPOSITION | MF_GRAYED);
  ZkIdleUpdate(f);
  EXPECT_FALSE(mb.GetToolBarCtrl().IsButtonEnabled(CMenuBar::ID_FIRST_ITEM));
  EXPECT_FALSE(mb.TrackPopup(0));
  EXPECT_FALSE(mb.TrackPopup(7));
}

TEST_F(FrameKits, MenuBarAltAccess) {
  CMenuBar& mb = f->m_wndMenuBar;
  f->SetFocus();
  CZkUiScript ui;
  // Alt alone: menu mode with the first item hot; arrows move, Escape leaves.
  ZkPressKey(VK_MENU);
  EXPECT_TRUE(mb.IsInMenuMode());
  EXPECT_EQ(0, mb.GetHotItem());
  ZkPressKey(VK_RIGHT);
  EXPECT_EQ(1, mb.GetHotItem());
  ZkPressKey(VK_LEFT);
  ZkPressKey(VK_LEFT);
  EXPECT_EQ(2, mb.GetHotItem());
  ZkPressKey(VK_ESCAPE);
  EXPECT_FALSE(mb.IsInMenuMode());
  // Alt with a mnemonic opens that item.
  ui.MenuAnswer(ID_CMD_HELP);
  ZkPressKey('H', 0x20);
  ZkPumpMessages();
  EXPECT_EQ(std::vector<UINT>{ID_CMD_HELP}, f->m_commands);
  EXPECT_FALSE(mb.IsInMenuMode());
}

// A frame that leaves its keys alone (as the suite's frames do): the bar
// replaces the frame's own menu and still hears Alt with a mnemonic typed
// in a child window.
TEST(FrameKitsMenuBar, TakesTheFramesMenuPlaceAndHearsItsAccessKeys) {
  ZkResetInput();
  RegisterFrameResources();
  // the kits' frame, but routing no key to its bar
  struct CPlainFrame : CKitsFrame {
    CEdit edit;
    BOOL PreTranslateMessage(MSG* pMsg) override { return CFrameWnd::PreTranslateMessage(pMsg); }
  };
  CPlainFrame* f = new CPlainFrame;
  CFrameWnd* watched = nullptr;
  ZkWatchFrame(f, &watched);
  ASSERT_TRUE(f->LoadFrame(IDR_MENU, WS_OVERLAPPEDWINDOW, nullptr, nullptr));
  ASSERT_NE(nullptr, f->GetMenu()) << "the frame shows its menu";
  f->ShowWindow(SW_SHOW);
  ASSERT_TRUE(f->m_wndMenuBar.CreateEx(f, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0), ID_MENUBAR));
  ASSERT_TRUE(f->m_wndMenuBar.LoadMenu(IDR_MENU));
  EXPECT_EQ(nullptr, f->GetMenu()) << "one menu: the bar's";
  ASSERT_TRUE(f->edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 40, 200, 60), f, 101));
  f->edit.SetFocus();
  {
    CZkUiScript ui;
    ui.MenuAnswer(ID_CMD_HELP);
    ZkPressKey('H', 0x20);
    ZkPumpMessages();
    EXPECT_EQ(0, ui.Pending());
  }
  EXPECT_EQ(std::vector<UINT>{ID_CMD_HELP}, f->m_commands);
  // a key no item has does nothing
  ZkPressKey('Q', 0x20);
  ZkPumpMessages();
  EXPECT_EQ(1u, f->m_commands.size());
  // a frame inside that frame (as a frame in a control): its bar leaves the outer frame's menu alone
  ASSERT_TRUE(f->SetMenu(CMenu::FromHandle(f->m_hMenuDefault)));
  CFrameWnd* inner = new CFrameWnd;
  ASSERT_TRUE(inner->Create(nullptr, L"inner", WS_CHILD | WS_VISIBLE, CRect(0, 100, 300, 300), f));
  CMenuBar innerBar;
  ASSERT_TRUE(innerBar.CreateEx(inner, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0), ID_MENUBAR));
  ASSERT_TRUE(innerBar.LoadMenu(IDR_MENU));
  EXPECT_NE(nullptr, f->GetMenu());
  innerBar.DestroyWindow();
  inner->DestroyWindow();
  if (watched) watched->DestroyWindow();
  ZkPumpMessages();
  ZkResetInput();
}

TEST_F(FrameKits, DropDownButtonShowsItsMenuAndComboSitsOnItsSeparator) {
  CTrueColorToolBar& tb = f->m_wndToolBar;
  tb.AddDropDownButton(f, ID_CMD_FUNC, IDR_MENU);
  tb.AddDropDownButton(f, 12345, IDR_MENU);  // not on the bar: nothing
  EXPECT_EQ(IDR_MENU, tb.GetDropDownMenu(ID_CMD_FUNC));
  EXPECT_EQ(0u, tb.GetDropDownMenu(12345));
  EXPECT_TRUE(tb.GetButtonStyle(tb.CommandToIndex(ID_CMD_FUNC)) & TBSTYLE_DROPDOWN);
  CZkUiScript ui;
  ui.MenuAnswer(ID_CMD_OPEN);  // from the first popup of the menu
  ZkIdleUpdate(f);
  ClickItem(tb, tb.CommandToIndex(ID_CMD_FUNC));
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_EQ(CString(L"menu"), ui.m_log[0]);
  ASSERT_FALSE(f->m_commands.empty());
  EXPECT_EQ(ID_CMD_OPEN, f->m_commands.back());
  // A plain button still sends its own command without a menu.
  f->m_commands.clear();
  ClickItem(tb, tb.CommandToIndex(ID_CMD_ZOOM));
  EXPECT_EQ(std::vector<UINT>{ID_CMD_ZOOM}, f->m_commands);
  EXPECT_EQ(1u, ui.m_log.size());

  // The combo box over a separator widened to 300 pixels.
  const int sep = 2;
  tb.SetButtonInfo(sep, ID_COMBO, TBBS_SEPARATOR, 300);
  CRect rc;
  tb.GetItemRect(sep, &rc);
  EXPECT_EQ(300, rc.Width());
  rc.bottom = rc.top + 200;
  ASSERT_TRUE(f->m_wndCombo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, rc, &tb, ID_COMBO));
  EXPECT_FALSE(f->m_wndCombo.GetExStyle() & WS_EX_CLIENTEDGE);
  f->m_wndCombo.AddString(L"1:100");
  f->m_wndCombo.AddString(L"1:200");
  ZkComboPick(f->m_wndCombo.m_hWnd, 1);
  EXPECT_EQ(1, f->m_wndCombo.GetCurSel());
  CRect combo;
  f->m_wndCombo.GetWindowRect(&combo);
  tb.ScreenToClient(&combo);
  EXPECT_EQ(rc.left, combo.left);
  EXPECT_EQ(300, combo.Width());
}

TEST_F(FrameKits, StatusBarKeepsTheProgressBarInItsPane) {
  CExtStatusControlBar& sb = f->m_wndStatusBar;
  ASSERT_TRUE(sb.AddPaneControl(&f->m_wndProgress, ID_INDICATOR_SCRL, TRUE));
  EXPECT_FALSE(sb.AddPaneControl(&f->m_wndProgress, 4242, TRUE));  // no such pane
  EXPECT_EQ(&f->m_wndProgress, sb.GetPaneControl(ID_INDICATOR_SCRL));
  EXPECT_TRUE(sb.EnableControl(2, FALSE));
  EXPECT_FALSE(f->m_wndProgress.IsWindowEnabled());
  EXPECT_TRUE(sb.EnableControl(2));
  EXPECT_TRUE(f->m_wndProgress.IsWindowEnabled());
  EXPECT_FALSE(sb.EnableControl(1));  // no control there
  EXPECT_FALSE(sb.EnableControl(9));
  sb.SetPaneInfo(0, 0, SBPS_NOBORDERS, 180);
  sb.SetPaneInfo(1, 0, SBPS_STRETCH, 300);
  sb.SetPaneInfo(2, ID_INDICATOR_SCRL, SBPS_NOBORDERS, 100);
  auto paneOf = [&](int index) {
    CRect pane;
    sb.GetItemRect(index, &pane);
    return pane;
  };
  auto progress = [&] {
    CRect rc;
    f->m_wndProgress.GetWindowRect(&rc);
    sb.ScreenToClient(&rc);
    return rc;
  };
  EXPECT_EQ(paneOf(2), progress());
  EXPECT_EQ(100, progress().Width());
  // The frame grows: the stretching pane takes it and the progress bar follows its pane.
  const CRect before = progress();
  f->SetWindowPos(NULL, 0, 0, 1200, 700, SWP_NOMOVE | SWP_NOZORDER);
  f->RecalcLayout();
  ZkPumpMessages();
  EXPECT_EQ(paneOf(2), progress());
  EXPECT_GT(progress().left, before.left);
  // Its pane gone: hidden, not left elsewhere.
  sb.SetPaneInfo(2, ID_INDICATOR_KANA, SBPS_NOBORDERS, 100);
  EXPECT_FALSE(f->m_wndProgress.IsWindowVisible());
}

TEST_F(FrameKits, PictureOfTheFrameInksEveryKit) {
  f->m_wndStatusBar.AddPaneControl(&f->m_wndProgress, ID_INDICATOR_SCRL, TRUE);
  f->m_wndStatusBar.SetPaneInfo(1, 0, SBPS_STRETCH, 300);
  f->m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_SCRL, SBPS_NOBORDERS, 100);
  f->m_wndProgress.SetRange(0, 100);
  f->m_wndProgress.SetPos(60);
  f->m_wndToolBar.AddDropDownButton(f, ID_CMD_FUNC, IDR_MENU);
  ZkIdleUpdate(f);
  HDC rec = CreateCompatibleDC(nullptr);
  ZkDcSetRecording(rec, TRUE);
  HBITMAP bmp = ZkRenderWindow(f->m_hWnd, rec);
  std::vector<ZkDcRecord> recs = ZkDcRecords(rec);
  DeleteDC(rec);
  ASSERT_TRUE(bmp);
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(bmp, &cx, &cy);
  ASSERT_TRUE(px);
  CRect outer;
  f->GetWindowRect(&outer);
  auto inPicture = [&](CWnd* w, CRect rc) {
    w->ClientToScreen(&rc);
    rc.OffsetRect(-outer.left, -outer.top);
    return rc;
  };
  // Pixels that differ from the face colour inside a rectangle.
  auto inked = [&](const CRect& rc) {
    const DWORD face = GetSysColor(COLOR_BTNFACE);
    const DWORD faceRgb = (DWORD)GetRValue(face) << 16 | (DWORD)GetGValue(face) << 8 | GetBValue(face);
    int n = 0;
    for (int y = std::max(0, (int)rc.top); y < std::min(cy, (int)rc.bottom); ++y)
      for (int x = std::max(0, (int)rc.left); x < std::min(cx, (int)rc.right); ++x)
        n += (px[y * cx + x] & 0xFFFFFF) != faceRgb;
    return n;
  };
  CMenuBar& mb = f->m_wndMenuBar;
  for (int i = 0; i < mb.GetCount(); ++i) {
    CRect item;
    mb.GetItemRect(i, &item);
    const CRect where = inPicture(&mb, item);
    EXPECT_GT(inked(where), 0) << "menu item " << i;
    // Its label is drawn inside its button.
    const CString label = mb.GetButtonText(i);  // drawn with its mnemonic mark
    bool found = false;
    for (const ZkDcRecord& r : recs) {
      if (r.hWnd != mb.m_hWnd || CString(r.text.c_str()) != label) continue;
      found = true;
      CRect drawn(r.rect), both;
      both.IntersectRect(&drawn, &where);
      EXPECT_EQ(drawn, both) << "label " << i;
    }
    EXPECT_TRUE(found) << "label " << i;
  }
  CTrueColorToolBar& tb = f->m_wndToolBar;
  for (UINT id : {ID_CMD_OPEN, ID_CMD_FUNC}) {
    CRect item;
    tb.GetItemRect(tb.CommandToIndex(id), &item);
    EXPECT_GT(inked(inPicture(&tb, item)), 0) << id;
  }
  CRect bar;
  f->m_wndProgress.GetClientRect(&bar);
  EXPECT_GT(inked(inPicture(&f->m_wndProgress, bar)), 0);
  CRect pane;
  f->m_wndStatusBar.GetItemRect(2, &pane);
  const CRect paneInPicture = inPicture(&f->m_wndStatusBar, pane);
  const CRect barInPicture = inPicture(&f->m_wndProgress, bar);
  CRect both;
  both.IntersectRect(&paneInPicture, &barInPicture);
  EXPECT_EQ(barInPicture, both);  // the progress bar lies inside its pane
  const ZkTestFolder temp("zkkits-");
  const std::wstring png = ZkFromNative(temp / "kits_frame.png");
  EXPECT_TRUE(ZkSaveBitmapPng(bmp, png.c_str()));
  DeleteObject(bmp);
}

}  // namespace
