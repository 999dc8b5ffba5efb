// The pop-up strip: its staircase of columns, its region, its keys and its
// picture.
#include "toolbar_support.h"

namespace {

// Builds the text of one menu column: a header line that opens with three asterisks, then one line
// per button. Each button is named by prefix and index and its command is that name after CMD_, so
// Group(L"二", 5, L"B") yields B0 to B4 with CMD_B0 to CMD_B4.
std::wstring Group(const wchar_t* column, int buttons, const wchar_t* prefix) {
  std::wstring text = L"***" + std::wstring(column) + L"|页||||\r\n";
  for (int i = 0; i < buttons; i++) {
    const std::wstring n = prefix + std::to_wstring(i);
    text += n + L"|CMD_" + n + L"||||\r\n";
  }
  return text;
}

class Strip : public ToolBarTest {
protected:
  // The menu text has to be in place before Start. An ASSERT in here returns from this helper
  // only, so after a failure the calling test still goes on with whatever pointers were set.
  void StartWithColumns() {
    Menu("a.mns", Group(L"一", 2, L"A") + Group(L"二", 5, L"B") + Group(L"三", 3, L"C"));
    Start();
    bar = Bar();
    ASSERT_NE(nullptr, bar);
    ASSERT_EQ(1, bar->m_arrButton.GetSize());
    page = bar->m_arrButton[0];
    // The qualifier is needed: inside this class the plain name Strip means the class itself and
    // hides the base's function.
    strip = ToolBarTest::Strip(0);
    // The buttons of all columns lie in one flat array, column after column: 0 and 1 are A0 and
    // A1, 2 to 6 are B0 to B4, 7 to 9 are C0 to C2. The tests below rely on these indices.
    ASSERT_EQ(10, strip->m_arrButton.GetSize());
  }
  bool InRegion(int x, int y) { return PtInRegion(strip->m_hHitRgn, x, y) != FALSE; }
  CDlgMainToolBar* bar = nullptr;
  CCADCmdButton* page = nullptr;
  CDlgSubToolBar* strip = nullptr;
};

TEST(Polygon, GrowsOnePointAtATimeAndFrees) {
  CPolygon polygon;
  polygon.AddPoint(1, 2);
  POINT p = {3, 4};
  polygon.AddPoint(p);
  ASSERT_EQ(2, polygon.m_nCount);
  EXPECT_EQ(3, polygon.m_pPoints[1].x);
  EXPECT_EQ(4, polygon.m_pPoints[1].y);
  polygon.Free();
  EXPECT_EQ(0, polygon.m_nCount);
  EXPECT_EQ(nullptr, polygon.m_pPoints);
  // After Free the polygon has to be usable again and count from one, not from the old two.
  polygon.AddPoint(5, 6);
  EXPECT_EQ(1, polygon.m_nCount);
}

TEST_F(Strip, ColumnsOfTwoFiveAndThreeMakeAStaircase) {
  StartWithColumns();
  // Each button cell is 81 by 27: three columns give 243, and the longest column of five gives
  // 135. The columns of two and three end at 54 and 81.
  EXPECT_EQ(CSize(243, 135), Screen(strip).Size());
  // The corners run down the left side, along the lower steps and up the right side. The last
  // point is not the first one repeated, so eight corners make eight points.
  const std::vector<POINT> outline = {{0, 0}, {0, 54}, {81, 54}, {81, 135}, {162, 135}, {162, 81}, {243, 81}, {243, 0}};
  ASSERT_EQ(static_cast<int>(outline.size()), strip->m_Polygon.m_nCount);
  for (size_t i = 0; i < outline.size(); i++) {
    EXPECT_EQ(outline[i].x, strip->m_Polygon.m_pPoints[i].x) << i;
    EXPECT_EQ(outline[i].y, strip->m_Polygon.m_pPoints[i].y) << i;
  }
  struct Probe {
    int x, y;
    bool in;
  } probes[] = {{40, 10, true},  {40, 50, true},  {40, 60, false}, {40, 130, false}, {120, 130, true},
                {200, 70, true}, {200, 90, false}, {250, 10, false}};
  for (const Probe& p : probes) EXPECT_EQ(p.in, InRegion(p.x, p.y)) << p.x << "," << p.y;
  // The window has the same shape.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that must already exist, hence the empty one made above. It
  // returns ERROR when the window has no region at all.
  ASSERT_NE(ERROR, GetWindowRgn(strip->GetSafeHwnd(), shape));
  for (const Probe& p : probes) EXPECT_EQ(p.in, PtInRegion(shape, p.x, p.y) != FALSE) << p.x << "," << p.y;
  DeleteObject(shape);

  // Upward: each column ends at the bottom edge.
  strip->m_bUpward = 1;
  strip->RedrawButton();
  ASSERT_EQ(10, strip->m_arrButton.GetSize());
  EXPECT_EQ(CSize(243, 135), Screen(strip).Size());
  // Upward the order in a column turns over too: its first button sits lowest, so the top of A0
  // touches the bottom of A1.
  CRect a0 = Screen(strip->m_arrButton[0]), a1 = Screen(strip->m_arrButton[1]);
  EXPECT_EQ(a0.top, a1.bottom);
  EXPECT_EQ(Screen(strip->m_arrButton[2]).top, Screen(strip->m_arrButton[3]).bottom);
  // The short columns now hang from y = 135 upwards: the first covers 81 to 135 and the third 54
  // to 135, so at x = 200 the point y = 40 is outside and y = 60 inside.
  for (const Probe& p : {Probe{40, 10, false}, Probe{40, 120, true}, Probe{200, 40, false}, Probe{200, 60, true}})
    EXPECT_EQ(p.in, InRegion(p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(Strip, KeysWalkTheButtonsAndLeaveThroughTheTop) {
  StartWithColumns();
  Hover(page);
  ASSERT_TRUE(strip->IsWindowVisible());
  Hover(strip->m_arrButton[0]);
  // Left of the leftmost column: nothing moves.
  const CPoint start = Cursor();
  ZkPressKey(VK_LEFT);
  EXPECT_EQ(start, Cursor());
  // Down, right: to the middle of the button there.
  ZkPressKey(VK_DOWN);
  EXPECT_EQ(Screen(strip->m_arrButton[1]).CenterPoint(), Cursor());
  // Right keeps the row: from A1, the second button of its column, to B1, which is index 3.
  ZkPressKey(VK_RIGHT);
  EXPECT_EQ(Screen(strip->m_arrButton[3]).CenterPoint(), Cursor());
  ZkPressKey(VK_UP);
  EXPECT_EQ(Screen(strip->m_arrButton[2]).CenterPoint(), Cursor());
  // Up on the top row: back to the page button.
  ZkPressKey(VK_UP);
  EXPECT_EQ(Screen(page).CenterPoint(), Cursor());
  EXPECT_TRUE(strip->IsWindowVisible());
}

TEST_F(Strip, EnterClicksTheButtonUnderTheCursorOnly) {
  StartWithColumns();
  Hover(page);
  Hover(strip->m_arrButton[3]);
  ASSERT_TRUE(strip->IsWindowVisible());
  // Below the short first column: no button there.
  const CRect s = Screen(strip);
  // This point is inside the window's bounding rectangle but outside its region, since the first
  // column ends at 54.
  SetCursorPos(s.left + 40, s.top + 100);
  ZkKeyDown(VK_RETURN);
  ZkKeyUp(VK_RETURN);
  EXPECT_TRUE(strip->IsWindowVisible());
  // (The host's idle point would hide it now: the mouse is outside it.)
  EXPECT_TRUE(acedHostQueuedLines().empty());
  SetCursorPos(Screen(strip->m_arrButton[3]).CenterPoint().x, Screen(strip->m_arrButton[3]).CenterPoint().y);
  ZkPressKey(VK_RETURN);
  EXPECT_FALSE(strip->IsWindowVisible());
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"CMD_B1"}), TakeCommandLine());
  // The page button takes over the command last chosen from its strip.
  EXPECT_EQ(CString(L"CMD_B1"), page->m_btnParam.m_sCommand);
}

TEST_F(Strip, EscapeAndTheHostsPollHideIt) {
  StartWithColumns();
  Hover(page);
  Hover(strip->m_arrButton[0]);
  ZkPressKey(VK_ESCAPE);
  EXPECT_FALSE(strip->IsWindowVisible());
  EXPECT_TRUE(TakeCommandLine().empty());
  Hover(page);
  Hover(strip->m_arrButton[0]);
  EXPECT_EQ(1, static_cast<int>(strip->SendMessage(WM_ACAD_KEEPFOCUS)));
  SetCursorPos(900, 900);
  ZkPumpMessages();
  // The poll that finds the mouse outside still answers 1 and hides the strip while doing so; only
  // the next one answers 0.
  EXPECT_EQ(1, static_cast<int>(strip->SendMessage(WM_ACAD_KEEPFOCUS)));
  EXPECT_FALSE(strip->IsWindowVisible());
  EXPECT_EQ(0, static_cast<int>(strip->SendMessage(WM_ACAD_KEEPFOCUS)));
}

TEST_F(Strip, ThePictureShowsTheOutlineAndNothingOutsideTheRegion) {
  StartWithColumns();
  // A colour of the test's own, set before the strip is shown, makes the outline recognisable in
  // the picture.
  ZkSetSysColor(COLOR_3DDKSHADOW, RGB(10, 20, 30));
  Hover(page);
  ASSERT_TRUE(strip->IsWindowVisible());
  strip->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  TempDir out;
  ASSERT_TRUE(ZkWindowToPng(strip->GetSafeHwnd(), CString(out.file("strip.png").c_str())));
  std::ifstream png(out.file("strip.png"), std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string("\x89PNG", 4), std::string(magic, 4));
  HBITMAP picture = ZkRenderWindow(strip->GetSafeHwnd());
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(picture, &cx, &cy);
  ASSERT_NE(nullptr, px);
  ASSERT_EQ(243, cx);
  ASSERT_EQ(135, cy);
  // Pixels are stored row by row with red in the higher byte, so RGB(10, 20, 30) reads as
  // 0x0A141E. The mask drops the unused top byte.
  auto at = [&](int x, int y) { return px[y * cx + x] & 0xFFFFFF; };
  // The step of the outline between the first and second column.
  EXPECT_EQ(0x0A141Eu, at(81, 100));
  // Outside the region nothing of the strip is drawn.
  EXPECT_EQ(at(40, 120), at(200, 120));
  EXPECT_NE(at(81, 100), at(40, 120));
  DeleteObject(picture);
}

}  // namespace

namespace {

TEST_F(ToolBarTest, AButtonsHotKeyInItsStripClicksItAndHidesTheStrip) {
  Menu("a.mns", L"***一|页||||\r\n"
                L"甲|CMD_A||||\r\n"
                L"乙|CMD_B||||Ctrl+J\r\n");
  Start();
  CDlgMainToolBar* bar = Bar();
  ASSERT_NE(nullptr, bar);
  CDlgSubToolBar* strip = ToolBarTest::Strip(0);
  Hover(bar->m_arrButton[0]);
  // The mouse rests on the first button while the key belongs to the second, so CMD_B below can
  // only come from the key.
  Hover(strip->m_arrButton[0]);
  ASSERT_TRUE(strip->IsWindowVisible());
  // Held as a user holds them: each key is taken before the next comes.
  ZkKeyDown(VK_CONTROL);
  ZkKeyDown('J');
  ZkKeyUp('J');
  ZkKeyUp(VK_CONTROL);
  EXPECT_FALSE(strip->IsWindowVisible());
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"CMD_B"}), TakeCommandLine());
  EXPECT_EQ(CString(L"CMD_B"), bar->m_arrButton[0]->m_btnParam.m_sCommand);
}

}  // namespace
