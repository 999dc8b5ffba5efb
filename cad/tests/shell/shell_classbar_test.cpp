// The class tool bar built from hand-made definition files: pages, strips,
// history, position, translucency, keyboard, closing and the update check.
#include "toolbar_support.h"

#include <wininet.h>

#include "DataFile.h"
#include "loopback_server.h"

namespace {

// One group name in two files, and a second name with a hot key.
const wchar_t kFileA[] =
    L"***列一|绘图|||pen.bmp|\r\n"
    L"直线|LINE|画直线|||\r\n"
    L"圆|CIRCLE|画圆|||\r\n"
    L"***列二|标注||||Ctrl+D\r\n"
    L"线性|DIMLINEAR||||\r\n";
const wchar_t kFileB[] =
    L"***列三|绘图||||\r\n"
    L"矩形|RECTANG||||\r\n"
    L"圆|CIRCLE|画圆|||\r\n";

class ClassBar : public ToolBarTest {
protected:
  void StartWithMenus() {
    Menu("a.mns", kFileA);
    Menu("b.mns", kFileB);
    Start();
    bar = Bar();
    ASSERT_NE(nullptr, bar);
  }
  int ItemWidth(UINT id) { return Screen(bar->GetDlgItem(id)).Width(); }
  // The bar in a style: the first started with the module, later ones rebuilt.
  void UseStyle(int style) {
    CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR_STYLE", style);
    if (!bar) {
      StartWithMenus();
    } else {
      PravikGlobeInfo()->ResetToolbar();
      bar = Bar();
    }
    ASSERT_NE(nullptr, bar);
  }
  CDlgMainToolBar* bar = nullptr;
};

TEST_F(ClassBar, OneGroupNameInTwoFilesIsOnePageWithTwoColumns) {
  StartWithMenus();
  ASSERT_EQ(2, bar->m_arrButton.GetSize());
  CString caption;
  bar->m_arrButton[0]->GetWindowText(caption);
  EXPECT_EQ(CString(L"绘图"), caption);
  bar->m_arrButton[1]->GetWindowText(caption);
  EXPECT_EQ(CString(L"标注"), caption);
  EXPECT_EQ(CString(L"Ctrl+D"), bar->m_arrButton[1]->m_btnParam.m_sShortcut);
  CDlgSubToolBar* strip = Strip(0);
  EXPECT_EQ(2, strip->m_ToolbarParam.GetSize());
  // "圆" of the second file is shown once, in the first column.
  ASSERT_EQ(3, strip->m_arrButton.GetSize());
  EXPECT_EQ(CSize(162, 54), Screen(strip).Size());
  CRect circle, rect;
  strip->m_arrButton[1]->GetWindowRect(&circle);
  strip->m_arrButton[2]->GetWindowRect(&rect);
  CPoint origin(0, 0);
  strip->ClientToScreen(&origin);
  EXPECT_EQ(origin.x, circle.left);
  EXPECT_EQ(origin.x + 81, rect.left);
  // Strips start hidden; each page's strip is its partner, owned by the frame.
  for (int i = 0; i < 2; i++) {
    EXPECT_FALSE(Strip(i)->IsWindowVisible());
    EXPECT_EQ(bar->m_arrButton[i], Strip(i)->m_pOwner);
  }
}

TEST_F(ClassBar, WidthsOfBothStyles) {
  for (int style : {0, 1}) {
    UseStyle(style);
    const CRect all = Screen(bar);
    const int grip = ItemWidth(263), logo = ItemWidth(247), menu = ItemWidth(254), close = ItemWidth(264);
    // the grip and close images show
    EXPECT_TRUE(bar->GetDlgItem(263)->GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(bar->GetDlgItem(264)->GetStyle() & WS_VISIBLE);
    for (UINT id : {263u, 264u}) EXPECT_NE(0, bar->GetDlgItem(id)->SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0)) << id;
    if (style == 0) {
      // the grip leaves the logo to the mouse
      const CRect logoAt = Screen(&bar->m_btnLogo);
      EXPECT_LE(Screen(bar->GetDlgItem(263)).right, logoAt.left);
      CPoint middle = logoAt.CenterPoint();
      bar->ScreenToClient(&middle);
      EXPECT_EQ(bar->m_btnLogo.GetSafeHwnd(), ChildWindowFromPoint(bar->GetSafeHwnd(), middle));
      EXPECT_EQ(grip + logo + 2 * 68 + menu + close + 2, all.Width());
      EXPECT_EQ(18, all.Height());
      EXPECT_EQ(CSize(68, 18), Screen(bar->m_arrButton[1]).Size());
      EXPECT_EQ(Screen(bar->m_arrButton[0]).right, Screen(bar->m_arrButton[1]).left);
      EXPECT_EQ(0, bar->m_btnLogo.m_nPopDirection);
    } else {
      EXPECT_EQ(77, all.Width());
      EXPECT_EQ(Screen(bar->GetDlgItem(263)).Height() + 2 * 23 + 2, all.Height());
      EXPECT_EQ(CSize(77, 23), Screen(bar->m_arrButton[1]).Size());
      EXPECT_EQ(Screen(bar->m_arrButton[0]).bottom, Screen(bar->m_arrButton[1]).top);
      EXPECT_EQ(2, bar->m_btnLogo.m_nPopDirection);
      EXPECT_EQ(1, bar->m_arrButton[0]->m_nPopDirection);
      // menu and close at the right edge, close outermost
      CRect m = Screen(bar->GetDlgItem(254)), c = Screen(bar->GetDlgItem(264));
      EXPECT_EQ(m.right, c.left);
      CPoint origin(0, 0);
      bar->ClientToScreen(&origin);
      EXPECT_EQ(origin.x + 76 - 1, c.right);
    }
  }
}

TEST_F(ClassBar, TheEleventhCommandDropsTheOldestAndARepeatMovesToTheFront) {
  StartWithMenus();
  for (int i = 0; i < 11; i++) {
    CString n;
    n.Format(L"C%d", i);
    CJButtonParam p(n, L"", n, L"", L"", L"", 0);
    bar->AddHistoryCommand(p);
  }
  ASSERT_EQ(10, bar->m_arrHistory.GetSize());
  EXPECT_EQ(CString(L"C1"), bar->m_arrHistory[0].m_sCommand);
  CJButtonParam again(L"C4", L"", L"C4", L"", L"", L"", 0);
  bar->AddHistoryCommand(again);
  ASSERT_EQ(10, bar->m_arrHistory.GetSize());
  EXPECT_EQ(CString(L"C4"), bar->m_arrHistory[9].m_sCommand);
  // The history strip shows them newest first, in one column.
  CDlgSubToolBar* history = dynamic_cast<CDlgSubToolBar*>(bar->m_btnLogo.m_pPartnerWnd);
  ASSERT_NE(nullptr, history);
  ASSERT_EQ(10, history->m_arrButton.GetSize());
  CString first, last;
  history->m_arrButton[0]->GetWindowText(first);
  history->m_arrButton[9]->GetWindowText(last);
  EXPECT_EQ(CString(L"C4"), first);
  EXPECT_EQ(CString(L"C1"), last);
  EXPECT_EQ(CSize(81, 270), Screen(history).Size());
}

TEST_F(ClassBar, ThePositionIsKeptOnTheScreenAndSavedOnClosing) {
  StartWithMenus();
  CDataFile sett(STDGlobeInfo()->GetSettFile());
  const CSize size = Screen(bar).Size();
  struct Case {
    int left, top;
    CPoint at;
  } cases[] = {
      {-10, -10, CPoint(0, 0)},
      {5000, 300, CPoint(1920 - size.cx, 300)},
      {200, 2000, CPoint(200, 1080 - size.cy)},
      {640, 20, CPoint(640, 20)},
  };
  for (const Case& c : cases) {
    sett.SetData(L"MAIN_TOOLBAR", L"Left", c.left);
    sett.SetData(L"MAIN_TOOLBAR", L"Top", c.top);
    acedRegCmds->lookupCmd(L"ZK_LOADBAR")->functionAddr()();
    EXPECT_EQ(c.at, Screen(bar).TopLeft()) << c.left << "," << c.top;
    EXPECT_EQ(size, Screen(bar).Size());
  }
  // Closed by its close image: the place is written, the bar is gone, the
  // reopen key is printed and the command line cleared.
  bar->MoveWindow(333, 44, size.cx, size.cy);
  std::wstring printed;
  {
    TypedInput in({}, &printed);
    bar->SendMessage(WM_COMMAND, 264, 0);
  }
  EXPECT_EQ(nullptr, PravikGlobeInfo()->m_pClassBar);
  EXPECT_EQ(333, sett.GetData(L"MAIN_TOOLBAR", L"Left", 0));
  EXPECT_EQ(44, sett.GetData(L"MAIN_TOOLBAR", L"Top", 0));
  EXPECT_EQ(CRect(333, 44, 333 + size.cx, 44 + size.cy), PravikGlobeInfo()->m_rcClassBar);
  EXPECT_NE(std::wstring::npos, printed.find(L"Zarnek工具条已关闭！工具条打开热键：[Ctrl + Shift + Q] ！")) << printed;
  EXPECT_EQ((std::vector<std::wstring>{L"ESC"}), TakeCommandLine());
  // The saved place comes back with the next bar.
  PravikGlobeInfo()->OpenClassBar(-1);
  ASSERT_NE(nullptr, Bar());
  EXPECT_EQ(CPoint(333, 44), Screen(Bar()).TopLeft());
}

// The bar moved by the user (the desktop tells its new place) is not put
// back: when the host's frame changes afterwards, the bar keeps its new
// distances to the frame's nearer edges. It opens below the frame's caption.
TEST_F(ClassBar, MovedByTheUserItFollowsTheFrameFromItsNewPlace) {
  CWnd* frame = acedGetAcadFrame();
  ASSERT_NE(nullptr, frame);
  frame->ShowWindow(SW_RESTORE);
  frame->MoveWindow(100, 100, 1000, 700);
  CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR_LOCK", 1);
  StartWithMenus();
  auto settle = [&] {
    frame->PostMessage(WM_NULL);
    ZkPumpMessages();
  };
  settle();
  CPoint client(0, 0);
  frame->ClientToScreen(&client);
  EXPECT_GE(Screen(bar).top, client.y) << "the bar lies over the frame's caption";
  const CSize size = Screen(bar).Size();
  // dragged near the frame's right and bottom edges: 80 and 100 pixels from them
  bar->SetWindowPos(NULL, 1100 - 80 - size.cx, 800 - 100 - size.cy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  settle();
  frame->MoveWindow(100, 100, 1200, 850);
  settle();
  EXPECT_EQ(CRect(CPoint(1300 - 80 - size.cx, 950 - 100 - size.cy), size), Screen(bar));
  // and at the left and top edges: 60 and 300 pixels from them
  bar->SetWindowPos(NULL, 160, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  settle();
  frame->MoveWindow(50, 80, 1000, 700);
  settle();
  EXPECT_EQ(CRect(CPoint(110, 380), size), Screen(bar));
}

// The user closes the host: its frame goes, the bar (its owned window)
// with it, before the module unloads. The bar's place is kept against the
// frame it was shown over, never against a frame made anew at the unload,
// so the next start's frame shows it where it was, start after start.
TEST_F(ClassBar, ClosedWithTheHostsFrameItComesBackAtItsPlaceAgainstTheFrame) {
  CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR_LOCK", 1);
  Menu("a.mns", kFileA);
  const CRect place(0, 0, 1920, 1040);
  CDataFile sett(STDGlobeInfo()->GetSettFile());
  CRect first;
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    CWnd* frame = acedGetAcadFrame();
    ASSERT_NE(nullptr, frame);
    frame->ShowWindow(SW_RESTORE);
    frame->MoveWindow(&place);
    Start();
    bar = Bar();
    ASSERT_NE(nullptr, bar);
    frame->PostMessage(WM_NULL);
    ZkPumpMessages();
    if (start == 1) {
      // left 240 pixels from the frame's right edge, as the user put it
      const CSize size = Screen(bar).Size();
      bar->SetWindowPos(NULL, place.right - 240 - size.cx, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      frame->PostMessage(WM_NULL);
      ZkPumpMessages();
      first = Screen(bar);
    }
    EXPECT_EQ(first, Screen(bar)) << "the bar is at " << Screen(bar).left << "," << Screen(bar).top << ", it was at "
                                  << first.left << "," << first.top;
    frame->DestroyWindow();
    EXPECT_EQ(nullptr, PravikGlobeInfo()->m_pClassBar.Made());
    Stop();
    EXPECT_STREQ(L"0,0,1920,1040", sett.GetData(L"PravikGlobeInfo", L"rcAcadFrame", CString()));
  }
}

// The class bars among the desktop's top-level windows.
int ClassBarsShown() {
  int bars = 0;
  ::EnumWindows(
      [](HWND h, LPARAM count) -> BOOL {
        if (dynamic_cast<CDlgMainToolBar*>(CWnd::FromHandlePermanent(h))) ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&bars));
  return bars;
}

TEST_F(ClassBar, WithoutAScreenTheBarIsMadeWhenFirstAskedForWhereItWasSaved) {
  Menu("a.mns", kFileA);
  CWnd* frame = acedGetAcadFrame();
  ASSERT_NE(nullptr, frame);
  frame->ShowWindow(SW_RESTORE);
  frame->MoveWindow(10, 20, 1000, 700);
  CDataFile sett(STDGlobeInfo()->GetSettFile());
  sett.SetData(L"PravikGlobeInfo", L"rcAcadFrame", CString(L"10,20,1010,720"));
  sett.SetData(L"PravikGlobeInfo", L"rcMainToolBar", CString(L"640,300,700,330"));
  CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR", 1);
  Start();
  // Loaded, the bar is open to every question, yet no window is made.
  EXPECT_EQ(0, ClassBarsShown());
  EXPECT_EQ(1, CJSysVar::GetVar(L"SYS_B_CLASSISTOOLBAR"));
  const HWND active = ::GetActiveWindow();
  bar = Bar();
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(1, ClassBarsShown());
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_EQ(CPoint(640, 300), Screen(bar).TopLeft());
  EXPECT_EQ(2, bar->m_arrButton.GetSize());
  // Made late, it takes the keyboard from nobody.
  EXPECT_EQ(active, ::GetActiveWindow());
  // Asked again, the same bar.
  EXPECT_EQ(bar, Bar());
  EXPECT_EQ(1, ClassBarsShown());
}

TEST_F(ClassBar, OpaqueUnderTheMouseTranslucentElsewhereAndWhenTheHostPolls) {
  StartWithMenus();
  EXPECT_EQ(168, Alpha(bar));
  Hover(bar->m_arrButton[1]);
  EXPECT_EQ(255, Alpha(bar));
  EXPECT_TRUE(Strip(1)->IsWindowVisible());
  // Over the open strip the bar stays opaque.
  Hover(Strip(1)->m_arrButton[0]);
  EXPECT_EQ(255, Alpha(bar));
  // Elsewhere: the host's poll finds the mouse gone; strip and bar give way.
  CWnd* frame = acedGetAcadFrame();
  frame->ShowWindow(SW_SHOW);
  bar->SetActiveWindow();
  SetCursorPos(900, 700);
  ZkPumpMessages();
  // The answer is whether the mouse was in before the poll.
  EXPECT_EQ(1, static_cast<int>(bar->SendMessage(WM_ACAD_KEEPFOCUS)));
  EXPECT_EQ(168, Alpha(bar));
  EXPECT_EQ(0, static_cast<int>(bar->SendMessage(WM_ACAD_KEEPFOCUS)));
  Hover(bar->m_arrButton[0]);
  EXPECT_EQ(255, Alpha(bar));
  EXPECT_EQ(1, static_cast<int>(bar->SendMessage(WM_ACAD_KEEPFOCUS)));
  EXPECT_EQ(255, Alpha(bar));
  // A message to the bar with the mouse away hides its strips.
  SetCursorPos(900, 700);
  ZkPumpMessages();
  bar->PostMessage(WM_NULL);
  ZkPumpMessages();
  EXPECT_EQ(168, Alpha(bar));
  EXPECT_FALSE(Strip(0)->IsWindowVisible());
}

// An open strip is a pop-up: moving between the bar and its strips keeps
// it, a click in another window of the host (the drawing view, the command
// line) closes it, and the bar turns translucent.
TEST_F(ClassBar, AnOpenStripClosesWhenTheUserClicksInAnotherWindow) {
  StartWithMenus();
  CWnd* frame = acedGetAcadFrame();
  ASSERT_NE(nullptr, frame);
  frame->ShowWindow(SW_SHOW);
  bar->BringWindowToTop();
  struct Case {
    const char* where;
    CWnd* window;
  } cases[] = {{"the drawing view", acedGetAcadDwgView()}, {"the command line", acedGetAcadDockCmdLine()}};
  for (const Case& c : cases) {
    ASSERT_NE(nullptr, c.window) << c.where;
    // Into the strip at a button's top left corner, clear of the page's tip.
    Hover(bar->m_arrButton[1]);
    ZkMouseMoveTo(Strip(1)->m_arrButton[0]->GetSafeHwnd(), 3, 3);
    ASSERT_EQ(Strip(1)->GetSafeHwnd(), ::GetActiveWindow()) << c.where;
    Hover(bar->m_arrButton[1]);
    ZkMouseMoveTo(Strip(1)->m_arrButton[0]->GetSafeHwnd(), 3, 3);
    EXPECT_TRUE(Strip(1)->IsWindowVisible()) << c.where;
    EXPECT_EQ(255, Alpha(bar)) << c.where;
    // A click at the window's lower left, away from the bar and its strips.
    CRect rc;
    c.window->GetClientRect(&rc);
    ZkClick(c.window->GetSafeHwnd(), 5, rc.Height() - 5);
    EXPECT_FALSE(Strip(1)->IsWindowVisible()) << c.where;
    EXPECT_EQ(168, Alpha(bar)) << c.where;
  }
}

TEST_F(ClassBar, TheKeyboardWalksPagesAndGoesIntoTheStrip) {
  for (int style : {0, 1}) {
    UseStyle(style);
    CWnd* first = bar->m_arrButton[0];
    CWnd* second = bar->m_arrButton[1];
    Hover(first);
    ASSERT_TRUE(Strip(0)->IsWindowVisible()) << style;
    // Along the bar: to the next page's middle, which opens its strip.
    ZkPressKey(style == 0 ? VK_RIGHT : VK_DOWN);
    EXPECT_EQ(Screen(second).CenterPoint(), Cursor()) << style;
    EXPECT_TRUE(Strip(1)->IsWindowVisible()) << style;
    ZkPressKey(style == 0 ? VK_LEFT : VK_UP);
    EXPECT_EQ(Screen(first).CenterPoint(), Cursor()) << style;
    // Into the open strip: its middle, half a template button below its top.
    const CRect strip = Screen(Strip(0));
    const int step = Screen(bar->GetDlgItem(261)).Height();
    ZkPressKey(style == 0 ? VK_DOWN : VK_RIGHT);
    EXPECT_EQ(CPoint(strip.left + strip.Width() / 2, strip.top + step / 2), Cursor()) << style;
    EXPECT_EQ(step, bar->m_nStepHeight);
  }
}

TEST_F(ClassBar, APageHotKeyOpensItsStrip) {
  StartWithMenus();
  Hover(bar->m_arrButton[0]);
  // Held as a user holds them: each key is taken before the next comes.
  ZkKeyDown(VK_CONTROL);
  ZkKeyDown('D');
  ZkKeyUp('D');
  ZkKeyUp(VK_CONTROL);
  EXPECT_EQ(Screen(bar->m_arrButton[1]).CenterPoint(), Cursor());
  EXPECT_TRUE(Strip(1)->IsWindowVisible());
  EXPECT_FALSE(Strip(0)->IsWindowVisible());
}

TEST_F(ClassBar, ClosingAndRebuildingLeaveNoStripBehind) {
  StartWithMenus();
  std::vector<HWND> strips;
  for (int i = 0; i < 2; i++) strips.push_back(Strip(i)->GetSafeHwnd());
  acedRegCmds->lookupCmd(L"ZK_REBAR")->functionAddr()();
  ASSERT_NE(nullptr, Bar());
  for (HWND h : strips) EXPECT_FALSE(::IsWindow(h));
  PravikGlobeInfo()->CloseClassBar();
  EXPECT_EQ(nullptr, PravikGlobeInfo()->m_pClassBar);
}

TEST(UpdateCheck, OnlyAVersionOfDigitsAndDotsNewerThanThisOne) {
  struct Case {
    int result;
    const wchar_t* fetched;
    int newer;
    const wchar_t* part;
  } cases[] = {
      {0, L"3.1.60600", 1, L"Zarnek For AutoCAD 3.1.60600 期待下载!"},
      {0, L"3.2", 1, L"最新版是 3.2，立即下载!"},
      {0, L"3.1", 0, L"是最新版"},
      {0, L"2.9.999999", 0, L"是最新版"},
      {0, L"3.1.60513\r\n", 0, L"是最新版"},
      {0, L"<b>9</b>", 0, L"网络连接失败!"},
      {0, L"9.0 beta", 0, L"网络连接失败!"},
      {0, L"", 0, L"网络连接失败!"},
      {0, L"123456789012345678901234567890.1.2", 0, L"网络连接失败!"},
      {2, L"3.9", 0, L"网络连接失败!"},
  };
  for (const Case& c : cases) {
    int newer = -1;
    const CString html = CDlgMainToolBar::UpdateMessage(c.result, c.fetched, newer);
    EXPECT_EQ(c.newer, newer) << c.fetched;
    EXPECT_NE(-1, html.Find(c.part)) << c.fetched << " " << (LPCWSTR)html;
  }
}

TEST_F(ClassBar, TheUpdateCheckAsksTheServerSetAndShowsTheAnswer) {
  LoopbackServer server({{"/newer/download/ZarnekACAD.ver", LoopbackServer::Ok("3.1.60600")},
                         {"/same/download/ZarnekACAD.ver", LoopbackServer::Ok("3.1.60513")},
                         {"/junk/download/ZarnekACAD.ver", LoopbackServer::Ok("<script>x</script>")}});
  ASSERT_TRUE(server.ok());
  ZkSetInternetStateOverride(1);  // the server is on this machine, online or not
  StartWithMenus();
  CDataFile sett(PravikGlobeInfo()->GetSettFile());
  struct Case {
    std::string server;  // empty: none set
    const wchar_t* text;
  } cases[] = {
      {"", L"网络连接失败!"},
      {server.url("/newer"), L"Zarnek For AutoCAD 3.1.60600 期待下载!"},
      {server.url("/same"), L"是最新版"},
      {server.url("/junk"), L"网络连接失败!"},
      {server.url("/missing"), L"网络连接失败!"},
  };
  for (const Case& c : cases) {
    sett.SetData(L"Web", L"UpdateServer", ZkFromAnsi(c.server).c_str());
    SeenPrompts prompts;
    bar->SendMessage(WM_COMMAND, 32808, 0);
    ASSERT_EQ(1u, prompts.seen.size()) << c.server;
    EXPECT_EQ(L"Zarnek For AutoCAD 软件升级", prompts.seen[0].caption);
    EXPECT_NE(std::wstring::npos, prompts.seen[0].text.find(c.text)) << c.server << "\n" << prompts.seen[0].text;
    EXPECT_EQ(std::wstring::npos, prompts.seen[0].fields[L"html"].find(L"<script>"));
    EXPECT_EQ(L"关 闭", prompts.seen[0].fields[L"buttons"]);
  }
  ZkSetInternetStateOverride(-1);
}

TEST_F(ClassBar, WebPagesAndMailGoToTheOpener) {
  StartWithMenus();
  CDataFile sett(PravikGlobeInfo()->GetSettFile());
  sett.SetData(L"Web", L"Home", L"https://example.org/");
  sett.SetData(L"Web", L"Mail", L"help@example.org");
  OpenerCalls opened;
  bar->SendMessage(WM_COMMAND, 32811, 0);
  bar->SendMessage(WM_COMMAND, 32804, 0);
  ASSERT_EQ(2u, opened.calls.size());
  EXPECT_EQ(L"https://example.org/", opened.calls[0].file);
  EXPECT_EQ(SW_SHOWMAXIMIZED, opened.calls[0].show);
  EXPECT_EQ(L"mailto:help@example.org", opened.calls[1].file);
  EXPECT_TRUE(opened.calls[1].parameters.empty());
  // Not set: a message, nothing opened.
  SeenPrompts prompts;
  bar->SendMessage(WM_COMMAND, 32806, 0);
  EXPECT_EQ(2u, opened.calls.size());
  EXPECT_EQ(1u, prompts.seen.size());
}

}  // namespace
