// The command button as a user meets it: clicks dispatched by the one rule,
// strips placed beside their page button, the right-click menus and their
// openers.
#include "toolbar_support.h"

#include "DataFile.h"

namespace {

std::vector<std::wstring> g_params;
void ProbeFunction() {
  g_params.clear();
  for (int i = 0; i < 8; i++) g_params.push_back(STDGlobeInfo()->GetParameter(i).GetString());
}

// A button alone in a window of its own.
struct LoneButton {
  LoneButton() {
    host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(100, 100, 300, 160), NULL, 0);
    button.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 37), &host, PRAVIK_CMDBUTTON_ID);
  }
  ~LoneButton() {
    button.DestroyWindow();
    host.DestroyWindow();
  }
  void Set(const CString& command, const CString& shortcut = CString()) {
    CJButtonParam p(L"按钮", L"提示", command, L"", L"", shortcut, 0);
    button.SetParam(p);
  }
  CWnd host;
  CCADCmdButton button;
};

using CommandButton = ToolBarTest;

TEST_F(CommandButton, AClickRunsTheCommandByTheOneRule) {
  Start();
  ASSERT_TRUE(STDGlobeInfo()->AddFunction(L"___ZK___Probe", ProbeFunction, 0));
  const std::string ini = ZkNativePath(std::wstring((STDGlobeInfo()->GetLocaPath() + L"Quennit.ini").GetString()));
  struct Case {
    const wchar_t* command;
    std::vector<std::wstring> lines;  // what reaches the command line
    bool function;                    // the named function ran
    const char* ini;                  // "Quennit.ini" afterwards, or null: not written
  } cases[] = {
      {L"", {}, false, nullptr},
      {L"   ", {}, false, nullptr},
      {L"___ZK___Probe,1,2", {}, true, nullptr},
      {L"QN_RUN", {L"ESC", L"QN_RUN"}, false, nullptr},
      {L"QN_RUN \"C:\\S\\a b.qnf\"", {L"ESC", L"QN_RUN \"C:\\S\\a b.qnf\""}, false, nullptr},
      {L"QN_RUN \"C:\\S\\a b.qnf\" \" \"  ", {L"ESC", L"QN_RUN_LAST"}, false,
       "[QN_RUN]\r\nsQnfFile=\"C:\\S\\a b.qnf\"\r\nsTxtFile=\" \"\r\n"},
      {L"QN_RUN_LAST", {L"ESC", L"QN_RUN_LAST"}, false, nullptr},
      {L"ZKPLAIN 1,1 \"x\"  ", {L"ESC", L"ZKPLAIN 1,1 \"x\""}, false, nullptr},
  };
  for (const Case& c : cases) {
    std::remove(ini.c_str());
    g_params.clear();
    LoneButton lone;
    lone.Set(c.command);
    ZkClickWindow(lone.button.GetSafeHwnd());
    EXPECT_EQ(c.lines, TakeCommandLine()) << c.command;
    if (c.function)
      EXPECT_EQ((std::vector<std::wstring>{L"1", L"2", L"", L"", L"", L"", L"", L""}), g_params) << c.command;
    else
      EXPECT_TRUE(g_params.empty()) << c.command;
    if (c.ini)
      EXPECT_EQ(ZkToAnsi(ZkFromAnsi(c.ini)), readText(ini)) << c.command;
    else
      EXPECT_FALSE(std::ifstream(ini).good()) << c.command;
    // Trailing blanks stay trimmed in the definition.
    CString trimmed = c.command;
    trimmed.TrimRight(L" \t");
    EXPECT_EQ(trimmed, lone.button.m_btnParam.m_sCommand);
  }
  STDGlobeInfo()->DelFunction(L"___ZK___Probe", 0);
}

TEST(StripPlacement, BesideTheButtonAndInsideTheScreen) {
  const int W = 1920, H = 1080, w = 162, h = 54;
  struct Case {
    CRect button;
    int direction;
    CPoint at;
    int upward;
  } cases[] = {
      // horizontal bar: below, centred
      {CRect(400, 100, 468, 118), 0, CPoint(353, 116), 0},
      // in the bottom third: above, the last row one pixel below the button's top
      {CRect(400, 900, 468, 918), 0, CPoint(353, 847), 1},
      // vertical bar: to the right, three pixels in
      {CRect(400, 100, 477, 123), 1, CPoint(474, 97), 0},
      // vertical bar in the right quarter: to the left
      {CRect(1500, 100, 1577, 123), 1, CPoint(1338, 97), 0},
      // the logo of a vertical bar: always above
      {CRect(400, 100, 470, 121), 2, CPoint(354, 47), 1},
      // clamped five pixels inside the screen
      {CRect(0, 100, 40, 118), 0, CPoint(5, 116), 0},
      {CRect(1900, 100, 1920, 118), 0, CPoint(1920 - w - 5, 116), 0},
      {CRect(400, 10, 470, 31), 2, CPoint(354, 5), 1},
      {CRect(400, 1060, 477, 1080), 1, CPoint(474, H - h - 5), 0},
  };
  for (const Case& c : cases) {
    int upward = -1;
    EXPECT_EQ(c.at, CCADCmdButton::PlaceStrip(c.button, w, h, c.direction, W, H, upward))
        << c.button.left << "," << c.button.top << " d" << c.direction;
    EXPECT_EQ(c.upward, upward) << c.button.left << "," << c.button.top << " d" << c.direction;
  }
}

const wchar_t kTwoFiles[] =
    L"***列一|绘图|||pen.bmp|\r\n"
    L"直线|LINE|画直线|||\r\n"
    L"圆|CIRCLE  |画圆|||\r\n"
    L"***列二|标注||||Ctrl+D\r\n"
    L"线性|DIMLINEAR||||\r\n";

TEST_F(CommandButton, AStripButtonHandsItsCommandToItsPageAndIsRemembered) {
  Menu("a.mns", kTwoFiles);
  Start();
  CDlgMainToolBar* bar = Bar();
  ASSERT_NE(nullptr, bar);
  ASSERT_EQ(2, bar->m_arrButton.GetSize());
  CCADCmdButton* page = bar->m_arrButton[0];
  EXPECT_EQ(CString(L"LINE"), page->m_btnParam.m_sCommand);
  for (int round = 0; round < 2; round++) {
    Pause();
    Hover(page);
    CDlgSubToolBar* strip = Strip(0);
    ASSERT_TRUE(strip->IsWindowVisible()) << round;
    ASSERT_EQ(2, strip->m_arrButton.GetSize());
    ZkClickWindow(strip->m_arrButton[1]->GetSafeHwnd());
    EXPECT_FALSE(strip->IsWindowVisible()) << round;
    EXPECT_EQ(CString(L"CIRCLE"), page->m_btnParam.m_sCommand) << round;
    EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"CIRCLE"}), TakeCommandLine()) << round;
    ASSERT_EQ(1, bar->m_arrHistory.GetSize()) << round;
    EXPECT_EQ(CString(L"CIRCLE"), bar->m_arrHistory[0].m_sCommand);
  }
  // The page button now repeats it; a page's click is not remembered.
  Pause();
  ZkClickWindow(page->GetSafeHwnd());
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"CIRCLE"}), TakeCommandLine());
  EXPECT_EQ(1, bar->m_arrHistory.GetSize());
  // The history strip behind the logo runs it too, and hands it to the logo.
  Hover(&bar->m_btnLogo);
  CDlgSubToolBar* history = dynamic_cast<CDlgSubToolBar*>(bar->m_btnLogo.m_pPartnerWnd);
  ASSERT_NE(nullptr, history);
  ASSERT_TRUE(history->IsWindowVisible());
  ASSERT_EQ(1, history->m_arrButton.GetSize());
  Pause();
  ZkClickWindow(history->m_arrButton[0]->GetSafeHwnd());
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"CIRCLE"}), TakeCommandLine());
  EXPECT_EQ(CString(L"CIRCLE"), bar->m_btnLogo.m_btnParam.m_sCommand);
  EXPECT_EQ(1, bar->m_arrHistory.GetSize());
}

TEST_F(CommandButton, RightClickMenusAndTheirOpeners) {
  Menu("a.mns", L"***列一|脚本||||\r\n"
                L"样例|QN_RUN \"Sample\\gear.qnf\" \"Sample\\gear.txt\"||||\r\n"
                L"直线|LINE||||\r\n");
  Menu("b.mns", L"***列二|脚本||||\r\n"
                L"圆|CIRCLE||||\r\n");
  Start();
  CDlgMainToolBar* bar = Bar();
  ASSERT_NE(nullptr, bar);
  ASSERT_EQ(1, bar->m_arrButton.GetSize());
  CCADCmdButton* page = bar->m_arrButton[0];
  CDlgSubToolBar* strip = Strip(0);
  ASSERT_EQ(3, strip->m_arrButton.GetSize());
  const CString menus = STDGlobeInfo()->GetMenuPath();
  const CString root = STDGlobeInfo()->m_sRootPath;
  struct Case {
    CWnd* button;
    std::vector<int> offered;
    UINT chosen;
    std::vector<std::wstring> opened;  // file or parameters of each opener call
    std::vector<std::wstring> lines;
  } cases[] = {
      {page, {32784, 32786}, 32784, {(menus + L"a.mns").GetString(), (menus + L"b.mns").GetString()}, {}},
      {strip->m_arrButton[1], {32784, 32786}, 32784, {(menus + L"a.mns").GetString()}, {}},
      {strip->m_arrButton[0], {32787, 32789, 32784, 32786}, 32787, {(root + L"Sample/gear.txt").GetString()},
       {L"ESC", (L"QN_MODIFY \"" + root + L"Sample/gear.qnf\"").GetString()}},
      {strip->m_arrButton[0], {32787, 32789, 32784, 32786}, 32789,
       // Explorer selects each file (the desktop's file manager shows it).
       {(L"/select," + root + L"Sample/gear.qnf").GetString(), (L"/select," + root + L"Sample/gear.txt").GetString()},
       {}},
      // last: the rebuild makes new buttons
      {page, {32784, 32786}, 32786, {}, {L"ESC", L"ZK_REBAR"}},
  };
  // The script's files exist, so the folder opener selects them.
  for (const wchar_t* f : {L"Sample\\gear.qnf", L"Sample\\gear.txt"}) {
    CreateDirectoryW(root + L"Sample", NULL);
    writeText(ZkNativePath((root + f).GetString()), "x");
  }
  for (const Case& c : cases) {
    OpenerCalls opened;
    SeenPrompts prompts([&](const ZkPrompt& p) {
      ZkAnswer a;
      a.id = p.kind == ZkPromptKind::Menu ? static_cast<int>(c.chosen) : ZkDefaultAnswer(p).id;
      return a;
    });
    Pause();
    if (c.button != page) Hover(page);
    CRect r;
    c.button->GetClientRect(&r);
    ZkMouseDown(c.button->GetSafeHwnd(), r.Width() / 2, r.Height() / 2, ZkRight);
    ZkMouseUp(c.button->GetSafeHwnd(), r.Width() / 2, r.Height() / 2, ZkRight);
    ASSERT_EQ(1u, prompts.seen.size()) << c.chosen;
    EXPECT_EQ(ZkPromptKind::Menu, prompts.seen[0].kind);
    EXPECT_EQ(c.offered, prompts.seen[0].choices) << c.chosen;
    std::vector<std::wstring> got;
    for (const ZkShellCallW& call : opened.calls) got.push_back(call.parameters.empty() ? call.file : call.parameters);
    EXPECT_EQ(c.opened, got) << c.chosen;
    EXPECT_EQ(c.lines, TakeCommandLine()) << c.chosen;
    if (c.button != page) EXPECT_FALSE(strip->IsWindowVisible());
  }
}

TEST_F(CommandButton, AScriptPathThatWouldBreakTheCommandLineIsRefused) {
  Start();
  LoneButton lone;
  CCADCmdButton partner;
  lone.button.m_pPartnerWnd = &partner;
  lone.Set(L"QN_RUN \"C:\\S\\a\tb.qnf\"");
  SeenPrompts prompts;
  OpenerCalls opened;
  lone.button.SendMessage(WM_COMMAND, 32787, 0);
  ASSERT_EQ(1u, prompts.seen.size());
  EXPECT_EQ(ZkPromptKind::MessageBox, prompts.seen[0].kind);
  EXPECT_TRUE(TakeCommandLine().empty());
  EXPECT_TRUE(opened.calls.empty());
}

// A 24-bit bitmap file of cx x cy pixels, each 0xRRGGBB as at(x, y) gives it.
void WriteBmp(const std::string& path, int cx, int cy, DWORD (*at)(int, int)) {
  const int stride = (cx * 3 + 3) / 4 * 4;
  std::string b = "BM";
  auto put32 = [&b](unsigned v) {
    for (int i = 0; i < 4; i++) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(54 + stride * cy), put32(0), put32(54), put32(40), put32(cx), put32(cy);
  b += std::string("\x01\x00\x18\x00", 4);
  for (int i = 0; i < 6; i++) put32(0);
  for (int y = cy - 1; y >= 0; y--) {
    for (int x = 0; x < cx; x++)
      for (int shift : {0, 8, 16}) b += static_cast<char>((at(x, y) >> shift) & 0xFF);
    b.append(static_cast<size_t>(stride - cx * 3), '\0');
  }
  writeText(path, b);
}

// On a screen of twice the resolution a button's picture is drawn twice as
// large: from its twin drawn at twice the size ("name@2x.bmp" beside it)
// where the menu's picture folder has one, else the small one enlarged; at
// one and a half times from the twin reduced; at the usual resolution the
// small one as it is.
TEST_F(CommandButton, APictureGrowsWithTheScreenFromItsLargerTwinWhereThereIsOne) {
  Start();
  struct Restore {
    ~Restore() { ZkSetScreenDpi(96); }
  } restore;
  const std::string images = ZkNativePath(std::wstring(STDGlobeInfo()->GetMenuICONPath().GetString()));
  ZkRunCommand("mkdir -p '" + images + "'");
  auto grey = [](int, int) -> DWORD { return 0x808080; };
  WriteBmp(images + "/grey.bmp", 16, 16, grey);
  WriteBmp(images + "/twin.bmp", 16, 16, grey);
  WriteBmp(images + "/twin@2x.bmp", 32, 32, [](int x, int y) -> DWORD { return (x + y) % 2 ? 0x000000 : 0xFFFFFF; });
  WriteBmp(images + "/tint.bmp", 16, 16, grey);
  WriteBmp(images + "/tint@2x.bmp", 32, 32, [](int, int) -> DWORD { return 0x2050C0; });
  struct Case {
    int dpi;
    const wchar_t* file;
    int size;
    bool chequered;  // the twin shows, pixel for pixel
    DWORD flat;      // otherwise the one colour shown
  } const cases[] = {{96, L"twin.bmp", 16, false, 0x808080},
                     {192, L"twin.bmp", 32, true, 0},
                     {192, L"grey.bmp", 32, false, 0x808080},
                     // one and a half times the resolution: the twin reduced
                     {144, L"tint.bmp", 24, false, 0x2050C0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " " << CW2A(c.file).m_psz);
    ZkSetScreenDpi(c.dpi);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 200), NULL, 0));
    CCADCmdButton button;
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 190, 60), &host, PRAVIK_CMDBUTTON_ID));
    CJButtonParam p(L"按钮", L"提示", L"LINE", L"", c.file, L"", 0);
    button.SetParam(p);
    HBITMAP shot = ZkRenderWindow(button.m_hWnd);
    ASSERT_NE(shot, nullptr);
    const CRect at = button.GetImageRect();
    EXPECT_EQ(at.Size(), CSize(c.size, c.size));
    int cx = 0, cy = 0;
    const DWORD* px = ZkBitmapPixels(shot, &cx, &cy);
    ASSERT_NE(px, nullptr);
    int chequer = 0, flat = 0, all = 0;
    for (int y = std::max<LONG>(0, at.top); y < std::min<LONG>(cy, at.bottom); ++y)
      for (int x = std::max<LONG>(0, at.left); x + 1 < std::min<LONG>(cx, at.right); ++x) {
        const DWORD a = px[(size_t)y * cx + x] & 0xFFFFFF, b = px[(size_t)y * cx + x + 1] & 0xFFFFFF;
        ++all;
        flat += a == c.flat;
        chequer += (a == 0 || a == 0xFFFFFF) && (a ^ b) == 0xFFFFFF;
      }
    ASSERT_GT(all, 0);
    if (c.chequered) EXPECT_EQ(chequer, all);
    else EXPECT_EQ(flat, all);
    ::DeleteObject(shot);
    button.DestroyWindow();
    host.DestroyWindow();
  }
}

}  // namespace
