// The core module's global object in the host: the class tool bar kept
// against the host's frame, the hot keys through the host's message pump,
// the saved rectangles and full-screen flag, the one-time drawing set-up and
// the file opener.
#include <afxwin.h>
#include <sys/stat.h>
#include <wndzk.h>

#include <string>
#include <vector>

#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "JSysVar.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "AcComOpr.h"
#include "acaxapp.h"
#include "acedads.h"
#include "adscodes.h"
#include "rxmfcapi.h"
#include "shell_support.h"

namespace {

// A plain window standing in for each of the shell's later windows; the
// calls are noted in order.
class RecordingHooks : public CPravikWindowHooks {
public:
  ~RecordingHooks() override {
    for (CWnd* w : made)
      if (w->GetSafeHwnd()) w->DestroyWindow();
    for (CWnd* w : made) delete w;
  }
  CWnd* Plain(CWnd* parent, int w, int h) {
    CWnd* wnd = new CWnd;
    wnd->CreateEx(0, AfxRegisterWndClass(0), L"stand-in", WS_POPUP | WS_VISIBLE, CRect(0, 0, w, h),
                  parent, 0);
    made.push_back(wnd);
    return wnd;
  }
  CWnd* CreateClassBar(CWnd* frame) override {
    calls.push_back(L"CreateClassBar");
    return Plain(frame, 120, 60);
  }
  void PrepareClassBar(CWnd*, int page) override { calls.push_back(L"PrepareClassBar " + std::to_wstring(page)); }
  void ActivateClassBar(CWnd*, int page) override { calls.push_back(L"ActivateClassBar " + std::to_wstring(page)); }
  CWnd* CreateTabPanel(CWnd* frame) override {
    calls.push_back(L"CreateTabPanel");
    return Plain(frame, 400, 30);
  }
  void SetTabPanelGroup(CWnd*, int on) override { calls.push_back(L"SetTabPanelGroup " + std::to_wstring(on)); }
  void RestoreAcadToolBars() override { calls.push_back(L"RestoreAcadToolBars"); }
  void ExitFullScreen() override { calls.push_back(L"ExitFullScreen"); }
  // The global object owns the dock bar it asked for and deletes it.
  CWnd* CreateProjDockBar(CWnd* frame) override {
    calls.push_back(L"CreateProjDockBar");
    project = Plain(frame, 200, 300);
    made.pop_back();
    return project;
  }
  void ShowProjDockBar(CWnd* bar, int show) override {
    calls.push_back(L"ShowProjDockBar " + std::to_wstring(show));
    bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
  CWnd* GetProjFrame(CWnd* bar) override { return bar; }
  void RefreshProjCommands(CWnd*) override { calls.push_back(L"RefreshProjCommands"); }
  void LoadClassBarPosition(CWnd*) override { calls.push_back(L"LoadClassBarPosition"); }
  // The framework's settings object owns the options frame.
  CWnd* CreateOptionsFrame(CWnd* frame) override {
    calls.push_back(L"CreateOptionsFrame");
    CWnd* w = Plain(frame, 300, 200);
    made.pop_back();
    return w;
  }
  CWnd* OpenDwgPreview(CString path) override {
    calls.push_back(L"OpenDwgPreview " + std::wstring(path.GetString()));
    return nullptr;
  }
  int Count(const std::wstring& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }
  std::vector<std::wstring> calls;
  std::vector<CWnd*> made;
  CWnd* project = nullptr;
};

class ShellGlobe : public ShellStarted {
protected:
  void SetUp() override {
    ShellStarted::SetUp();
    ZkSetScreenSize(1920, 1080);
    info = PravikGlobeInfo();
    info->SetWindowHooks(&hooks);
    info->m_bDwgSettingDone = 0;
    frame = acedGetAcadFrame();
  }
  void TearDown() override {
    ZkResetInput();
    ShellStarted::TearDown();
    info->SetWindowHooks(nullptr);
    EXPECT_EQ(nullptr, info->m_pClassBar);
    EXPECT_EQ(nullptr, info->m_pTabPanel);
  }
  // A value of the configuration file's section "FKEY_BASE_CFG".
  void Var(const wchar_t* name, int value) { CJSysVar::SetVar(name, value); }
  CDataFile BaseSettings() { return CDataFile(STDGlobeInfo()->GetSettFile()); }
  // Keys arrive at the focus window through the host's pump.
  void Press(UINT vk, UINT mods) {
    ShowFrame();
    frame->SetFocus();
    // Held as a user holds them: each key is taken before the next comes.
    std::vector<UINT> held;
    if (mods & MK_CONTROL) held.push_back(VK_CONTROL);
    if (mods & MK_SHIFT) held.push_back(VK_SHIFT);
    held.push_back(vk);
    for (UINT k : held) ZkKeyDown(k);
    for (auto k = held.rbegin(); k != held.rend(); ++k) ZkKeyUp(*k);
  }
  // Input reaches a shown frame only.
  void ShowFrame() {
    ASSERT_NE(nullptr, frame);
    frame->ShowWindow(SW_SHOW);
  }
  CRect Rect(CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    return r;
  }
  // The module started with the frame restored at a place, its bar open.
  void StartWithTheFrameAt(const CRect& place) {
    ASSERT_NE(nullptr, frame);
    frame->ShowWindow(SW_RESTORE);
    frame->MoveWindow(&place);
    Start();
    ASSERT_NE(nullptr, info->m_pClassBar);
  }
  // The messages the host has so far taken, as its loop takes them.
  void Settle() {
    frame->PostMessage(WM_NULL);
    ZkPumpMessages();
  }
  RecordingHooks hooks;
  CPravikGlobeInfo* info = nullptr;
  CWnd* frame = nullptr;
};

TEST_F(ShellGlobe, TheBarFollowsTheFrameGrownByAHundredPixels) {
  Var(L"SYS_B_CLASSISTOOLBAR", 0);
  Start();
  ASSERT_NE(nullptr, frame);
  frame->ShowWindow(SW_RESTORE);
  frame->MoveWindow(100, 100, 1000, 700);
  info->OpenClassBar(-1);
  CWnd* bar = info->m_pClassBar;
  ASSERT_NE(nullptr, bar);
  // Opened its width plus 300 left of the frame's right edge, at the top of
  // its client area: the desktop draws the frame's title above that.
  CPoint clientTop(0, 0);
  frame->ClientToScreen(&clientTop);
  EXPECT_GT(clientTop.y, 100);
  EXPECT_EQ(CRect(1100 - 420, clientTop.y, 1100 - 300, clientTop.y + 60), Rect(bar));
  bar->MoveWindow(950, 700, 120, 60);
  ShowFrame();
  // A press in the drawing view records the bar against the frame ...
  CWnd* view = acedGetAcadDwgView();
  ASSERT_NE(nullptr, view);
  CRect client;
  view->GetClientRect(&client);
  const CPoint at = client.CenterPoint();
  ZkMouseMoveTo(view->GetSafeHwnd(), at.x, at.y);
  ZkMouseDown(view->GetSafeHwnd(), at.x, at.y);
  EXPECT_EQ(1, info->m_bMoveClassBar);
  EXPECT_EQ(1, info->m_bLockPending);
  EXPECT_EQ(CRect(100, 100, 1100, 800), info->m_rcAcadFrame);
  EXPECT_EQ(CRect(950, 700, 1070, 760), info->m_rcClassBar);
  // ... and the next message puts it back against the frame as it is then.
  frame->MoveWindow(100, 100, 1100, 800);
  frame->PostMessage(WM_NULL);
  ZkPumpMessages();
  EXPECT_EQ(CRect(1050, 800, 1170, 860), Rect(bar));
  EXPECT_EQ(0, info->m_bMoveClassBar);
  EXPECT_EQ(CRect(100, 100, 1200, 900), info->m_rcAcadFrame);
  ZkMouseUp(view->GetSafeHwnd(), at.x, at.y);
  EXPECT_EQ(CRect(1050, 800, 1170, 860), Rect(bar));
}

TEST(ShellAnchor, ABarOverTheFramesCaptionGoesBelowIt) {
  const CRect frame(100, 100, 1100, 800);
  const int clientTop = 147;
  struct Case {
    const char* what;
    CRect bar, expected;
  } const cases[] = {
      {"on the caption", CRect(600, 100, 720, 118), CRect(600, 147, 720, 165)},
      {"reaching into the caption from above", CRect(600, 90, 720, 108), CRect(600, 147, 720, 165)},
      {"just below the caption", CRect(600, 147, 720, 165), CRect(600, 147, 720, 165)},
      {"over the drawing", CRect(300, 400, 420, 418), CRect(300, 400, 420, 418)},
      {"wholly above the frame", CRect(600, 60, 720, 100), CRect(600, 60, 720, 100)},
      {"beside the frame at its caption's height", CRect(1100, 100, 1220, 118), CRect(1100, 100, 1220, 118)},
      {"half beside the frame", CRect(1050, 110, 1170, 128), CRect(1050, 147, 1170, 165)},
  };
  for (const Case& c : cases) {
    const CRect r = CPravikGlobeInfo::BelowCaption(c.bar, frame, clientTop);
    EXPECT_EQ(c.expected, r) << c.what << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

// The desktop answers the frame's start-up in steps (its own place, the
// window manager's frame, the maximising), in either order and long after
// the module started: the bar ends at the distances it was saved at, and
// each later start finds it there again.
TEST_F(ShellGlobe, TheBarKeepsItsDistancesToTheFrameWhicheverOrderTheDesktopAnswersIn) {
  for (const bool configureFirst : {true, false}) {
    SCOPED_TRACE(configureFirst ? "configure, then maximise" : "maximise, then configure");
    // saved 200 left of the frame's right edge and 150 below its top
    CDataFile sett = BaseSettings();
    sett.SetData(L"PravikGlobeInfo", L"rcMainToolBar", L"680,150,800,210");
    sett.SetData(L"PravikGlobeInfo", L"rcAcadFrame", L"0,0,1000,800");
    ASSERT_NO_FATAL_FAILURE(StartWithTheFrameAt(CRect(40, 30, 940, 630)));
    auto configure = [&] {
      const CRect r = Rect(frame);
      frame->SetWindowPos(NULL, r.left, r.top + 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    Settle();
    if (configureFirst) configure();
    Settle();
    frame->ShowWindow(SW_MAXIMIZE);
    Settle();
    if (!configureFirst) configure();
    Settle();
    auto expected = [&] {
      const CRect f = Rect(frame);
      return CRect(f.right - 320, f.top + 150, f.right - 200, f.top + 210);
    };
    const CRect at = expected();
    EXPECT_EQ(at, Rect(info->m_pClassBar)) << "frame " << Rect(frame).left << "," << Rect(frame).top;
    for (int again = 0; again < 2; ++again) {
      Stop();
      Start();
      Settle();
      ASSERT_NE(nullptr, info->m_pClassBar);
      EXPECT_EQ(at, Rect(info->m_pClassBar)) << "start " << again + 2;
    }
    Stop();
  }
}

// At any resolution the rectangles are kept as at 96 dots an inch, where a
// frame at odd pixels lies at a fraction of a kept unit: the bar comes back
// at most a pixel from where it was left, and from then on exactly there
// at each start instead of walking away from it.
TEST_F(ShellGlobe, RestartsAtAnyResolutionLeaveTheBarWhereItWas) {
  for (const int dpi : {96, 144, 192}) {
    SCOPED_TRACE(testing::Message() << dpi << " dots an inch");
    ZkSetScreenDpi(dpi);
    ASSERT_NO_FATAL_FAILURE(StartWithTheFrameAt(CRect(41, 33, 1042, 736)));
    Settle();
    // near the right and bottom edges, and near the left and top ones
    for (const CPoint place : {CPoint(801, 613), CPoint(97, 181)}) {
      info->m_pClassBar->SetWindowPos(NULL, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      info->ClassBarMoved();
      const CSize size = Rect(info->m_pClassBar).Size();
      CRect first;
      for (int again = 0; again < 3; ++again) {
        Stop();
        Start();
        Settle();
        ASSERT_NE(nullptr, info->m_pClassBar);
        const CRect now = Rect(info->m_pClassBar);
        SCOPED_TRACE(testing::Message() << "placed at " << place.x << "," << place.y << ", start " << again + 2
                                        << ": at " << now.left << "," << now.top);
        EXPECT_EQ(size, now.Size());
        if (again == 0) {
          first = now;
          EXPECT_LE(std::abs(now.left - place.x), dpi == 96 ? 0 : 1);
          EXPECT_LE(std::abs(now.top - place.y), dpi == 96 ? 0 : 1);
        } else {
          EXPECT_EQ(first, now);
        }
      }
    }
    Stop();
  }
  ZkSetScreenDpi(96);
}

TEST_F(ShellGlobe, AMinimisedFrameCancelsTheReanchoring) {
  Start();
  ASSERT_NE(nullptr, frame);
  info->OpenClassBar(-1);
  CWnd* bar = info->m_pClassBar;
  ASSERT_NE(nullptr, bar);
  const CRect before = Rect(bar);
  info->m_rcClassBar = before;
  info->m_rcAcadFrame = CRect(0, 0, 500, 500);
  info->m_bMoveClassBar = 1;
  frame->ShowWindow(SW_MINIMIZE);
  MSG msg = {};
  msg.message = WM_NULL;
  CPravikGlobeInfo::ClassBarWatchHook(&msg);
  EXPECT_EQ(before, Rect(bar));
  EXPECT_EQ(0, info->m_bMoveClassBar);
  frame->ShowWindow(SW_RESTORE);
}

TEST_F(ShellGlobe, AReanchoredBarIsPushedBackOnScreen) {
  Start();
  ASSERT_NE(nullptr, frame);
  frame->ShowWindow(SW_RESTORE);
  frame->MoveWindow(0, 0, 1900, 1000);
  info->OpenClassBar(-1);
  CWnd* bar = info->m_pClassBar;
  ASSERT_NE(nullptr, bar);
  bar->MoveWindow(1780, 900, 120, 60);
  info->m_rcClassBar = Rect(bar);
  info->m_rcAcadFrame = CRect(0, 0, 1900, 1000);
  info->m_bMoveClassBar = 1;
  frame->MoveWindow(0, 0, 2200, 1300);  // the bar would go to 2080,1200
  MSG msg = {};
  CPravikGlobeInfo::ClassBarWatchHook(&msg);
  const CRect r = Rect(bar);
  EXPECT_LE(r.right, 1920);
  EXPECT_LE(r.bottom, 1080 - GetSystemMetrics(SM_CYCAPTION));
  EXPECT_GE(r.left, 0);
  EXPECT_GE(r.top, 0);
  EXPECT_EQ(CSize(120, 60), r.Size());
}

TEST_F(ShellGlobe, HotKeysThroughTheHostsPump) {
  Var(L"SYS_B_CLASSISTOOLBAR", 0);
  Var(L"SYS_B_PROFRM", 0);
  Var(L"SYS_N_FULLMODKEY", 2);  // Ctrl+F4: Alt+F4 is a system key
  Start();
  ASSERT_NE(nullptr, frame);
  ASSERT_EQ(1, info->m_bWatchHook);
  EXPECT_EQ(0, hooks.Count(L"CreateClassBar"));

  Press('Q', MK_CONTROL);  // modifiers must match exactly
  EXPECT_EQ(0, hooks.Count(L"CreateClassBar"));
  Press('Q', MK_CONTROL | MK_SHIFT);
  EXPECT_EQ(1, hooks.Count(L"CreateClassBar"));
  EXPECT_EQ(1, hooks.Count(L"ActivateClassBar 0"));
  EXPECT_EQ(1, CJSysVar::GetVar(L"SYS_B_CLASSISTOOLBAR"));

  // The project dock bar toggles.
  Press('2', MK_CONTROL | MK_SHIFT);
  ASSERT_NE(nullptr, hooks.project);
  EXPECT_TRUE(hooks.project->IsWindowVisible());
  Press('2', MK_CONTROL | MK_SHIFT);
  EXPECT_FALSE(hooks.project->IsWindowVisible());
  EXPECT_EQ(0, CJSysVar::GetVar(L"SYS_B_PROFRM"));
  Press('2', MK_CONTROL | MK_SHIFT);
  EXPECT_TRUE(hooks.project->IsWindowVisible());
  EXPECT_EQ(1, hooks.Count(L"CreateProjDockBar"));

  // Leaving full screen only while in it.
  Press(VK_F4, MK_CONTROL);
  EXPECT_EQ(0, hooks.Count(L"ExitFullScreen"));
  info->m_bFullScreen = 1;
  Press(VK_F4, MK_CONTROL);
  EXPECT_EQ(1, hooks.Count(L"ExitFullScreen"));
  info->m_bFullScreen = 0;
}

TEST_F(ShellGlobe, HotKeysComeFromTheSystemVariables) {
  Var(L"SYS_B_CLASSISTOOLBAR", 0);
  Var(L"SYS_B_PROFRM", 0);
  Var(L"SYS_N_BARVIRKEY", 'W');
  Var(L"SYS_N_BARMODKEY", 2);
  Start();
  EXPECT_EQ('W', info->m_nBarVirKey);
  EXPECT_EQ(2, info->m_nBarModKey);
  EXPECT_EQ(115, info->m_nFullVirKey);
  EXPECT_EQ(4, info->m_nFullModKey);
  EXPECT_EQ(50, info->m_nProFrmVirKey);
  EXPECT_EQ(3, info->m_nProFrmModKey);
  Press('Q', MK_CONTROL | MK_SHIFT);
  EXPECT_EQ(0, hooks.Count(L"CreateClassBar"));
  Press('W', MK_CONTROL);
  EXPECT_EQ(1, hooks.Count(L"CreateClassBar"));
}

TEST_F(ShellGlobe, GroupSelectionToggleFollowsPickstyle) {
  Var(L"SYS_B_CLASSISTOOLBAR", 0);
  Var(L"SYS_B_PROFRM", 0);
  Start();
  ASSERT_NE(nullptr, info->m_pTabPanel);
  struct Case {
    int pickstyle;
    const wchar_t* call;
  } const cases[] = {{0, L"SetTabPanelGroup 1"}, {1, L"SetTabPanelGroup 0"}, {2, L"SetTabPanelGroup 1"},
                     {3, L"SetTabPanelGroup 0"}};
  for (const Case& c : cases) {
    hooks.calls.clear();
    resbuf rb;
    rb.restype = RTSHORT;
    rb.resval.rint = static_cast<short>(c.pickstyle);
    ASSERT_EQ(RTNORM, acedSetVar(L"PICKSTYLE", &rb));
    Press('A', MK_CONTROL | MK_SHIFT);
    EXPECT_EQ(1, hooks.Count(c.call)) << c.pickstyle;
  }
  hooks.calls.clear();
  Press('A', MK_CONTROL);
  EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(ShellGlobe, RebarReopensTheClassBarAtThePageAskedFor) {
  Start();
  struct Case {
    int classBar, project;
    const wchar_t* page;
    std::vector<std::wstring> calls;
  } const cases[] = {
      {1, 1, L"", {L"CreateClassBar", L"PrepareClassBar -1", L"RefreshProjCommands"}},
      {1, 0, L"3", {L"CreateClassBar", L"PrepareClassBar 3"}},
      {0, 1, L"3", {L"RefreshProjCommands"}},
  };
  for (const Case& c : cases) {
    Var(L"SYS_B_CLASSISTOOLBAR", c.classBar);
    Var(L"SYS_B_PROFRM", c.project);
    info->CreateProjDockBar(1);
    Var(L"SYS_B_PROFRM", c.project);
    hooks.calls.clear();
    // The named function passes its page as parameter 0.
    ASSERT_EQ(1, STDGlobeInfo()->RunFunction(L"ZKSTD_PLATFORM_REFLASH_ZARNMENU", c.page));
    EXPECT_EQ(c.calls, hooks.calls) << c.classBar << c.project << std::wstring(c.page);
    EXPECT_EQ(c.classBar ? 1 : 0, info->m_pClassBar != nullptr);
    info->CloseClassBar();
  }
}

void Type(const wchar_t* command) {
  AcEdCommand* c = acedRegCmds->lookupCmd(command);
  ASSERT_NE(nullptr, c) << command;
  c->functionAddr()();
}

TEST_F(ShellGlobe, CommandsOpenTheirWindowsOnceAndToggleTheDockBar) {
  Var(L"SYS_B_CLASSISTOOLBAR", 0);
  Var(L"SYS_B_STATUSTOOLBAR", 0);
  Var(L"SYS_B_PROFRM", 0);
  Start();
  EXPECT_TRUE(hooks.calls.empty());

  // ZK_LOADBAR moves only a bar that is there.
  Type(L"ZK_LOADBAR");
  EXPECT_TRUE(hooks.calls.empty());
  info->OpenClassBar(-1);
  hooks.calls.clear();
  Type(L"ZK_LOADBAR");
  EXPECT_EQ(std::vector<std::wstring>{L"LoadClassBarPosition"}, hooks.calls);

  // ZARNEK opens the tab panel once and remembers it is open.
  Type(L"ZARNEK");
  Type(L"Zarnek");
  EXPECT_EQ(1, hooks.Count(L"CreateTabPanel"));
  ASSERT_NE(nullptr, info->m_pTabPanel);
  // Shown as a band of the rebar docked at the bottom of the frame.
  EXPECT_TRUE(info->m_pTabPanel->GetStyle() & WS_VISIBLE);
  ASSERT_NE(nullptr, info->m_pReBar);
  EXPECT_EQ(CWnd::FromHandle(frame->GetSafeHwnd()), info->m_pReBar->GetParent());
  EXPECT_EQ(1, CJSysVar::GetVar(L"SYS_B_STATUSTOOLBAR"));

  // ZARN: created shown, then hidden, then shown again.
  for (int shown : {1, 0, 1}) {
    Type(L"ZARN");
    ASSERT_NE(nullptr, hooks.project);
    EXPECT_EQ(shown, hooks.project->IsWindowVisible() ? 1 : 0);
    EXPECT_EQ(shown, CJSysVar::GetVar(L"SYS_B_PROFRM"));
  }
  EXPECT_EQ(1, hooks.Count(L"CreateProjDockBar"));

  // ZK_OPTIONS sets the drawings up and creates the options frame once; the
  // second time it only brings the frame up.
  Type(L"ZK_OPTIONS");
  EXPECT_EQ(1, info->m_bDwgSettingDone);
  ASSERT_NE(nullptr, FrameGlobeInfo()->m_pOptionFrame);
  CWnd* options = FrameGlobeInfo()->m_pOptionFrame;
  options->ShowWindow(SW_MINIMIZE);
  Type(L"ZK_OPTIONS");
  EXPECT_EQ(1, hooks.Count(L"CreateOptionsFrame"));
  EXPECT_EQ(options, FrameGlobeInfo()->m_pOptionFrame);
  EXPECT_FALSE(options->IsIconic());
  options->DestroyWindow();
  delete options;
  FrameGlobeInfo()->m_pOptionFrame = nullptr;
}

TEST_F(ShellGlobe, RectanglesAndFullScreenAcrossInitAndClose) {
  CDataFile sett = BaseSettings();
  sett.SetData(L"FullScreen", L"IsFull", 1);
  Start();
  EXPECT_EQ(1, hooks.Count(L"RestoreAcadToolBars"));
  EXPECT_EQ(0, info->m_bFullScreen);
  ASSERT_NE(nullptr, frame);
  frame->ShowWindow(SW_RESTORE);
  frame->MoveWindow(10, 20, 1000, 700);
  ASSERT_NE(nullptr, info->m_pClassBar);
  info->m_pClassBar->MoveWindow(900, 650, 120, 60);
  Stop();
  EXPECT_EQ(nullptr, info->m_pClassBar);
  EXPECT_EQ(nullptr, info->m_pTabPanel);
  EXPECT_EQ(0, sett.GetData(L"FullScreen", L"IsFull", 7));
  EXPECT_STREQ(L"900,650,1020,710", sett.GetData(L"PravikGlobeInfo", L"rcMainToolBar", CString()));
  EXPECT_STREQ(L"10,20,1010,720", sett.GetData(L"PravikGlobeInfo", L"rcAcadFrame", CString()));

  // The next start restores nothing and puts the bar back against the
  // frame, which has grown meanwhile.
  hooks.calls.clear();
  frame->MoveWindow(10, 20, 1100, 800);
  Start();
  EXPECT_EQ(0, hooks.Count(L"RestoreAcadToolBars"));
  ASSERT_NE(nullptr, info->m_pClassBar);
  EXPECT_EQ(CRect(1000, 750, 1120, 810), Rect(info->m_pClassBar));
  EXPECT_EQ(1, info->m_bLockPending);
}

TEST_F(ShellGlobe, DefaultLayerAndTextStyleAreAppended) {
  Start();
  CFrameGlobeInfo* fr = FrameGlobeInfo();
  ASSERT_GE(fr->m_arrSysLayer.GetSize(), 1);
  const JLayer& layer = fr->m_arrSysLayer[fr->m_arrSysLayer.GetSize() - 1];
  EXPECT_STREQ(L"尺寸标注", layer.m_sDesc);
  EXPECT_STREQ(L"尺寸标注", layer.m_sName);
  EXPECT_EQ(3, layer.m_nColor);
  EXPECT_STREQ(L"Continuous", layer.m_sLineType);
  EXPECT_STREQ(L"acadiso.lin", layer.m_sLineTypeFile);
  ASSERT_GE(fr->m_arrSysFont.GetSize(), 1);
  const JFont& font = fr->m_arrSysFont[fr->m_arrSysFont.GetSize() - 1];
  EXPECT_STREQ(L"尺寸标注", font.m_sStyleName);
  EXPECT_DOUBLE_EQ(2.5, font.m_dHeight);
  EXPECT_DOUBLE_EQ(0.7, font.m_dWidthFactor);
  EXPECT_EQ(fr->m_arrSysLayer.GetSize(), fr->m_arrDefLayer.GetSize());
  EXPECT_EQ(fr->m_arrSysFont.GetSize(), fr->m_arrDefFont.GetSize());
}

TEST_F(ShellGlobe, DrawingSetUpRunsOncePerProcess) {
  TempDir support;
  writeText(support.file("txt.shx"), "AutoCAD-86 shapes 1.0\r\n");
  writeText(support.file("hztxt.shx"), "AutoCAD-86 bigfont 1.0\r\n");
  writeText(support.file("acadiso.lin"), "*DASHED,Dashed __ __ __\nA,12.7,-6.35\n");
  Start();
  CStringArray folders;
  folders.Add(CString(support.path.c_str()));
  ASSERT_EQ(1, CAcComOpr::SetSupportPath(folders));
  CSTDGlobeInfo* base = STDGlobeInfo();
  base->m_arsShxFont.Add(L"stale.shx");
  info->InitDwgSetting();
  ASSERT_EQ(1, base->m_arsShxFont.GetSize());
  EXPECT_STREQ(L"txt.shx", base->m_arsShxFont[0]);
  ASSERT_EQ(1, base->m_arsBigFont.GetSize());
  EXPECT_STREQ(L"hztxt.shx", base->m_arsBigFont[0]);
  bool dashed = false;
  for (INT_PTR i = 0; i < FrameGlobeInfo()->m_arrLineType.GetSize(); i++)
    dashed |= FrameGlobeInfo()->m_arrLineType[i].m_sLineType == L"DASHED";
  EXPECT_TRUE(dashed);
  EXPECT_EQ(1, FrameGlobeInfo()->m_bDwgSetInit);
  // Later calls list nothing again.
  writeText(support.file("more.shx"), "AutoCAD-86 shapes 1.0\r\n");
  info->InitDwgSetting();
  EXPECT_EQ(1, base->m_arsShxFont.GetSize());
  // Nor does unloading and loading the module in the same process.
  Stop();
  Start();
  info->InitDwgSetting();
  EXPECT_EQ(1, base->m_arsShxFont.GetSize());
}

int g_openParam = 0;
void OpenFrameParam() { g_openParam++; }

TEST_F(ShellGlobe, OpenXFileByExtension) {
  Start();
  TempDir files;
  writeText(files.file("plan.DWG"), "not a drawing");
  writeText(files.file("tool.dwg"), "#!/bin/sh\n");
  ASSERT_EQ(0, chmod(files.file("tool.dwg").c_str(), 0755));
  STDGlobeInfo()->AddFunction(L"QN_OpenFrameParam", OpenFrameParam, 0);
  const CString plan = CString(files.file("plan.DWG").c_str());
  struct Case {
    std::string file;
    int flag;
    int result;
    const wchar_t* hook;  // the preview asked for, or null
    int framework;        // the framework's opener ran
  } const cases[] = {
      {files.file("plan.DWG"), 1, 1, L"OpenDwgPreview", 0},
      {files.file("part.qnf"), 0, 1, nullptr, 1},
      {files.file("setup.exe"), 0, 0, nullptr, 0},
      {files.file("tool.dwg"), 1, 0, nullptr, 0},
      {files.file("tool.dwg"), 0, 0, nullptr, 0},
      {"", 0, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    hooks.calls.clear();
    g_openParam = 0;
    EXPECT_EQ(c.result, CPravikGlobeInfo::OpenXFile(CString(c.file.c_str()), c.flag)) << c.file;
    EXPECT_EQ(c.hook ? 1 : 0, static_cast<int>(hooks.calls.size())) << c.file;
    if (c.hook) EXPECT_EQ(std::wstring(c.hook) + L" " + std::wstring(CString(c.file.c_str()).GetString()), hooks.calls[0]);
    EXPECT_EQ(c.framework, g_openParam) << c.file;
  }
  // The named function runs the same opener.
  hooks.calls.clear();
  STDGlobeInfo()->RunFunction(L"ZK_OPEN_X_FILE", plan, L"1");
  EXPECT_EQ(1, hooks.Count(L"OpenDwgPreview " + std::wstring(plan.GetString())));
  STDGlobeInfo()->DelFunction(L"QN_OpenFrameParam", 0);
}

TEST_F(ShellGlobe, OpenXFileOpensADrawingInTheHostWithFlagZero) {
  Start();
  TempDir files;
  AcDbDatabase* saved = new AcDbDatabase(true, false);
  const std::string path = files.file("drawing.DWG");
  ASSERT_EQ(Acad::eOk, saved->saveAs(CString(path.c_str())));
  delete saved;
  const int before = acDocManager->documentCount();
  EXPECT_EQ(1, CPravikGlobeInfo::OpenXFile(CString(path.c_str()), 0));
  EXPECT_EQ(before + 1, acDocManager->documentCount());
  EXPECT_TRUE(hooks.calls.empty() || hooks.Count(L"OpenDwgPreview " + std::wstring(CString(path.c_str()).GetString())) == 0);
}

}  // namespace
