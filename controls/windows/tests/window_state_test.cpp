// Window placement, a frame's dock state, sizing-bar sizes and splitter
// panes in settings files: whole files against hand-written fixtures, and
// what loading them does to windows, frames, bars and splitters.
#include <gtest/gtest.h>

#include <afxext.h>
#include <afxstatbar.h>
#include <afxwin.h>
#include <zkwin.h>

#include <string>

#include "ST_SplitterWnd.h"
#include "SizingControlBarG.h"
#include "WndOpr.h"
#include "ctrl_test_util.h"

using namespace ctrl_test;

namespace {

// These ids appear as BarID and in section names in the fixtures below, so a change here has to be
// made there too.
const UINT ID_TOOLS = 59500, ID_MORE = 59501, ID_SIZING = 59502;

// GetWindowPlacement needs length filled in beforehand, so tests go through this helper instead of
// calling it directly.
WINDOWPLACEMENT Place(CWnd* w) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  w->GetWindowPlacement(&wp);
  return wp;
}

// Gives each test one visible window at (100, 50)-(500, 350). Its caption holds square brackets
// because the caption becomes a section name.
class Placement : public ::testing::Test {
 protected:
  TempDir dir;
  CWnd w;
  void SetUp() override {
    // Loading keeps windows on the screen, so the expected rectangles depend on a fixed screen
    // size. TearDown sets it again for whichever test runs next.
    ZkSetScreenSize(1920, 1080);
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"Layer [1]", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 50, 500, 350),
                           nullptr, 0));
  }
  void TearDown() override {
    w.DestroyWindow();
    ZkSetScreenSize(1920, 1080);
  }
};

TEST_F(Placement, SavedUnderTheCaptionWithBracketsReplacedAndKeysInOrder) {
  CWndOpr::SaveWindowPlace(&w, dir.W("Frame.ini"));
  CWndOpr::SaveWindowPlace(&w, L"", dir.W("Frame.ini"));
  // Maximising changes showCmd to 3 in the third section, while left to bottom still hold the
  // normal rectangle, which WINDOWPLACEMENT keeps apart.
  w.ShowWindow(SW_MAXIMIZE);
  CWndOpr::SaveWindowPlace(&w, L"PREVIEW_DLG", dir.W("Frame.ini"));
  const WINDOWPLACEMENT wp = Place(&w);
  // The minimised and maximised positions belong to the system, so they are read from the window
  // and not written into the fixture.
  const std::string minMax = "ptMinPositionx=" + std::to_string(wp.ptMinPosition.x) +
                             "\r\nptMinPositiony=" + std::to_string(wp.ptMinPosition.y) +
                             "\r\nptMaxPositionx=" + std::to_string(wp.ptMaxPosition.x) +
                             "\r\nptMaxPositiony=" + std::to_string(wp.ptMaxPosition.y) + "\r\n";
  // Square brackets would end a section name early, so the caption is stored with braces. Lenth=44
  // is the size of WINDOWPLACEMENT: three 4-byte fields, two points of 8 bytes and a rectangle of
  // 16.
  EXPECT_EQ(ReadFile(dir / "Frame.ini"),
            "[Layer {1}]\r\nVer=3.1.60513\r\nLenth=44\r\nflags=0\r\nshowCmd=1\r\n" + minMax +
                "left=100\r\ntop=50\r\nright=500\r\nbottom=350\r\n"
                "[Zarnek_Dialog]\r\nVer=3.1.60513\r\nLenth=44\r\nflags=0\r\nshowCmd=1\r\n" + minMax +
                "left=100\r\ntop=50\r\nright=500\r\nbottom=350\r\n"
                "[PREVIEW_DLG]\r\nVer=3.1.60513\r\nLenth=44\r\nflags=0\r\nshowCmd=3\r\n" + minMax +
                "left=100\r\ntop=50\r\nright=500\r\nbottom=350\r\n");
  // No file named: nothing written.
  CWndOpr::SaveWindowPlace(&w, L"X", L"");
  // Other keys of the section stay; a second save changes values in place.
  WriteFile(dir / "Own.ini", "[PREVIEW_DLG]\r\nmine=1\r\nleft=7\r\n");
  // All keys go in one rewrite: when it fails, none is written.
  ZkFailNextSaves(1);
  CWndOpr::SaveWindowPlace(&w, L"PREVIEW_DLG", dir.W("Own.ini"));
  // Clears the failure count so the save that follows can go through.
  ZkFailNextSaves(0);
  EXPECT_EQ("[PREVIEW_DLG]\r\nmine=1\r\nleft=7\r\n", ReadFile(dir / "Own.ini"));
  CWndOpr::SaveWindowPlace(&w, L"PREVIEW_DLG", dir.W("Own.ini"));
  const std::string own = ReadFile(dir / "Own.ini");
  // left was there already and changes from 7 to 100 on its own line, and mine is not touched. Ver
  // was missing and comes after them, so new keys are added behind the existing ones.
  EXPECT_EQ(0u, own.find("[PREVIEW_DLG]\r\nmine=1\r\nleft=100\r\nVer=3.1.60513\r\n")) << own;
}

// Each case writes a file, loads it and checks the return value, the normal rectangle and the
// window's state. The result is 1 when the placement changed and 0 when there was nothing to do.
TEST_F(Placement, LoadedBackOnScreenAndNeverMinimised) {
  const std::string head = "[Layer {1}]\r\nVer=3.1.60513\r\nLenth=44\r\n";
  // In the second row the right edge 1970 is 50 past 1920, so left goes from 1570 to 1520 and the
  // width stays 400. In the minimised rows flags=2 is WPF_RESTORETOMAXIMIZED, which makes the
  // window come back maximised. An empty body leaves every position key missing, and the window
  // keeps what it has.
  const struct {
    std::string body;
    int result;
    CRect normal;
    bool zoomed;
  } cases[] = {
      {"flags=0\r\nshowCmd=1\r\nleft=200\r\ntop=100\r\nright=600\r\nbottom=400\r\n", 1, CRect(200, 100, 600, 400), false},
      // Beyond the right edge by 50: shifted left by 50; beyond the bottom (less a caption).
      {"flags=0\r\nshowCmd=1\r\nleft=1570\r\ntop=800\r\nright=1970\r\nbottom=1100\r\n", 1,
       CRect(1520, 1080 - GetSystemMetrics(SM_CYCAPTION) - 300, 1920, 1080 - GetSystemMetrics(SM_CYCAPTION)), false},
      // Minimised after being maximised: maximised; otherwise restored.
      {"flags=2\r\nshowCmd=2\r\nleft=10\r\ntop=20\r\nright=410\r\nbottom=320\r\n", 1, CRect(10, 20, 410, 320), true},
      {"flags=0\r\nshowCmd=2\r\nleft=10\r\ntop=20\r\nright=410\r\nbottom=320\r\n", 1, CRect(10, 20, 410, 320), false},
      // The present placement: nothing to do.
      {"", 0, CRect(100, 50, 500, 350), false},
  };
  for (const auto& c : cases) {
    // Puts the window back to its starting place and normal state, since an earlier row may have
    // left it moved or maximised.
    WINDOWPLACEMENT wp = Place(&w);
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = CRect(100, 50, 500, 350);
    w.SetWindowPlacement(&wp);
    WriteFile(dir / "Frame.ini", head + c.body);
    EXPECT_EQ(c.result, CWndOpr::LoadWindowPlace(&w, dir.W("Frame.ini"))) << c.body;
    EXPECT_EQ(c.normal, CRect(Place(&w).rcNormalPosition)) << c.body;
    EXPECT_FALSE(w.IsIconic()) << c.body;
    EXPECT_EQ(c.zoomed, w.IsZoomed() != 0) << c.body;
  }
}

TEST_F(Placement, AnotherVersionOrNoFileIsIgnored) {
  // A version one digit off, no version at all, and the right version under a caption whose
  // brackets were not replaced. None of the three may move the window.
  for (const char* text : {"[Layer {1}]\r\nVer=3.1.60512\r\nleft=0\r\ntop=0\r\nright=10\r\nbottom=10\r\n",
                           "[Layer {1}]\r\nleft=0\r\ntop=0\r\nright=10\r\nbottom=10\r\n",
                           "[Layer [1]]\r\nVer=3.1.60513\r\nleft=0\r\ntop=0\r\nright=10\r\nbottom=10\r\n"}) {
    WriteFile(dir / "Frame.ini", text);
    EXPECT_EQ(0, CWndOpr::LoadWindowPlace(&w, dir.W("Frame.ini"))) << text;
    EXPECT_EQ(CRect(100, 50, 500, 350), CRect(Place(&w).rcNormalPosition)) << text;
  }
  EXPECT_EQ(0, CWndOpr::LoadWindowPlace(&w, dir.W("missing.ini")));
  // A null window is answered with 0 as well.
  EXPECT_EQ(0, CWndOpr::LoadWindowPlace(nullptr, dir.W("Frame.ini")));
}

TEST(MoveRectInWindow, ShiftsOntoTheScreenKeepingTheSize) {
  ZkSetScreenSize(1920, 1080);
  // The lower limit is the screen height less one caption, while the right limit is the full
  // width.
  const int cy = 1080 - GetSystemMetrics(SM_CYCAPTION);
  // The shift to the left or up comes first and the top left corner wins in the end. (1900,
  // 1070)-(4000, 3000) is 2100 by 1930 and cannot fit, so it lands at (0, 0) with its size kept
  // and runs over the far edges.
  const struct {
    CRect in, out;
  } cases[] = {
      {CRect(10, 10, 110, 60), CRect(10, 10, 110, 60)},
      {CRect(1870, 10, 1970, 60), CRect(1820, 10, 1920, 60)},
      {CRect(10, cy - 10, 110, cy + 40), CRect(10, cy - 50, 110, cy)},
      {CRect(-30, -40, 70, 60), CRect(0, 0, 100, 100)},
      {CRect(-100, -100, 2100, 1200), CRect(0, 0, 2200, 1300)},  // larger than the screen
      {CRect(1900, 1070, 4000, 3000), CRect(0, 0, 2100, 1930)},
  };
  for (const auto& c : cases) {
    // The function changes its argument in place, so the case keeps its own copy.
    CRect r = c.in;
    CWndOpr::MoveRectInWindow(r);
    EXPECT_EQ(c.out, r) << c.in.left << "," << c.in.top;
  }
}

// The bar's centre decides on each axis which edge it belongs to, and its distance from that edge
// is then carried over to the new frame.
TEST(AnchorRect, KeepsTheBarAtTheEdgesItSticksTo) {
  struct Case {
    const char* what;
    // Only the top left corner of bar counts; its size comes in w and h. In the first case the
    // left edge was 1000 - 800 = 200 from the right, so it becomes 1100 - 200 = 900, and the top
    // becomes 900 - (800 - 700) = 800.
    CRect frame, bar;
    int w, h;
    CRect now, expected;
  } const cases[] = {
      {"right and bottom: follows the grown frame", CRect(0, 0, 1000, 800), CRect(800, 700, 0, 0), 100, 50,
       CRect(0, 0, 1100, 900), CRect(900, 800, 1000, 850)},
      {"left and top: keeps its distance", CRect(0, 0, 1000, 800), CRect(100, 100, 0, 0), 100, 50,
       CRect(0, 0, 1100, 900), CRect(100, 100, 200, 150)},
      {"left and top: follows a moved frame", CRect(0, 0, 1000, 800), CRect(100, 100, 0, 0), 100, 50,
       CRect(50, 60, 1050, 860), CRect(150, 160, 250, 210)},
      // centre 400 is beyond a third (333) but the top 650 + 25 not beyond 600 + 0
      {"right and top", CRect(0, 0, 1000, 800), CRect(350, 550, 0, 0), 100, 50, CRect(0, 0, 1200, 800),
       CRect(550, 550, 650, 600)},
      // integer halves: 333/2 + 334/2 = 166 + 167 = 333 is not beyond 0 + 1000/3 = 333
      {"exactly a third stays left", CRect(0, 0, 1000, 800), CRect(333, 10, 0, 0), 1, 10, CRect(0, 0, 1500, 800),
       CRect(333, 10, 334, 20)},
      {"negative coordinates truncate toward zero", CRect(-999, -100, 1, 700), CRect(-401, 600, 0, 0), 100, 50,
       CRect(-899, -100, 101, 700), CRect(-301, 600, -201, 650)},
  };
  for (const Case& c : cases) {
    CRect r = CWndOpr::AnchorRect(c.frame, c.bar, c.w, c.h, c.now);
    EXPECT_EQ(c.expected, r) << c.what << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

// A frame with a tool bar, a second bar, a sizing bar and a status bar.
class CStateFrame : public CFrameWnd {
 public:
  // The bars are members of the frame and live exactly as long as it does.
  CToolBar m_tools;
  CToolBar m_more;
  CSizingControlBarG m_sizing;
  CStatusBar m_status;
};

// Builds a frame with one bar docked at the top, one docked at the left and one floating, so a
// saved state holds each kind.
class BarState : public ::testing::Test {
 protected:
  TempDir dir;
  // The frame deletes itself when its window is destroyed, so TearDown destroys the window and
  // does not delete the pointer.
  CStateFrame* f = nullptr;
  void SetUp() override {
    ZkSetScreenSize(1920, 1080);
    f = new CStateFrame;
    ASSERT_TRUE(f->Create(NULL, L"State", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 700)));
    f->ShowWindow(SW_SHOW);
    const UINT buttons[] = {101, 102, 103};
    ASSERT_TRUE(f->m_tools.Create(f, WS_CHILD | WS_VISIBLE | CBRS_TOP, ID_TOOLS));
    f->m_tools.SetButtons(buttons, 3);
    ASSERT_TRUE(f->m_more.Create(f, WS_CHILD | WS_VISIBLE | CBRS_TOP, ID_MORE));
    f->m_more.SetButtons(buttons, 2);
    ASSERT_TRUE(f->m_sizing.Create(L"Sizing", f, ID_SIZING, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
    const UINT indicators[] = {ID_SEPARATOR};
    ASSERT_TRUE(f->m_status.Create(f));
    f->m_status.SetIndicators(indicators, 1);
    // The frame has to allow docking before its bars can dock, because this call creates the dock
    // bars at its four sides.
    f->EnableDocking(CBRS_ALIGN_ANY);
    f->m_tools.EnableDocking(CBRS_ALIGN_ANY);
    f->m_more.EnableDocking(CBRS_ALIGN_ANY);
    f->m_sizing.EnableDocking(CBRS_ALIGN_ANY);
    f->DockControlBar(&f->m_tools, AFX_IDW_DOCKBAR_TOP);
    f->DockControlBar(&f->m_sizing, AFX_IDW_DOCKBAR_LEFT);
    // The floating place (400, 300) returns in the fixtures as XPos, YPos and the MRUFloat keys.
    f->FloatControlBar(&f->m_more, CPoint(400, 300));
    // Docking only marks the layout as out of date; this places the bars, so that the tests save
    // and measure settled positions.
    f->RecalcLayout();
  }
  void TearDown() override {
    if (f) f->DestroyWindow();
    ZkSetScreenSize(1920, 1080);
  }
};

// The keys of a docked bar that has not floated yet. The one gap is the id of the dock bar it sits
// in.
const char kDocked[] =
    "Docking=1\r\nMRUDockID=%d\r\nMRUDockLeftPos=0\r\nMRUDockTopPos=0\r\nMRUDockRightPos=0\r\n"
    "MRUDockBottomPos=0\r\nMRUFloatStyle=0\r\nMRUFloatXPos=0\r\nMRUFloatYPos=0\r\n";

// Fills in the dock bar id: 59419 is the frame's top dock bar, 59420 the left one and 59422 the
// bottom one.
std::string Docked(int dockBar) {
  char text[512];
  snprintf(text, sizeof text, kDocked, dockBar);
  return text;
}

// Returns the lines between a section's header and the next one, so a test can check one section
// without fixing the rest of the file. A section that is not there gives "(none)".
std::string Section(const std::string& file, const std::string& name) {
  const size_t at = file.find("[" + name + "]\r\n");
  if (at == std::string::npos) return "(none)";
  // The 4 covers the two brackets and the line end after the header.
  const size_t from = at + name.size() + 4;
  const size_t end = file.find("\r\n[", from);
  // Adding 2 keeps the line end of the section's last key while leaving out the next header.
  return file.substr(from, end == std::string::npos ? std::string::npos : end + 2 - from);
}

// A floating bar sits in a small frame window of its own, so the place is that frame's corner. For
// a docked bar this would give the main frame instead, so callers check IsFloating first or have
// just floated the bar.
CPoint FloatingAt(CControlBar& bar) {
  CRect r;
  bar.GetParentFrame()->GetWindowRect(&r);
  return r.TopLeft();
}

TEST_F(BarState, SavedWholeInThePartsOrderWithoutTheStatusBar) {
  ASSERT_EQ(1, CWndOpr::SaveBarState(f, L"FrameParam.BarState", dir.W("Frame.ini")));
  // Bars=5 counts three bars and the two dock bars that hold something; the status bar has no
  // section. Each dock bar lists its contents as Bar0 to Bar2, with zeros before and after the one
  // bar. The keys Horz and Floating appear just for the floating bar.
  EXPECT_EQ(ReadFile(dir / "Frame.ini"),
            "[FrameParam.BarState]\r\nVer=3.1.60513\r\nBars=5\r\nScreenCX=1920\r\nScreenCY=1080\r\n"
            "[FrameParam.BarState0]\r\nBarID=59500\r\nXPos=0\r\nYPos=0\r\n" + Docked(59419) +
            "[FrameParam.BarState1]\r\nBarID=59501\r\nHorz=1\r\nFloating=1\r\nXPos=400\r\nYPos=300\r\n"
            "Docking=1\r\nMRUDockID=0\r\nMRUDockLeftPos=0\r\nMRUDockTopPos=0\r\nMRUDockRightPos=0\r\n"
            "MRUDockBottomPos=0\r\nMRUFloatStyle=8192\r\nMRUFloatXPos=400\r\nMRUFloatYPos=300\r\n"
            "[FrameParam.BarState2]\r\nBarID=59502\r\nXPos=0\r\nYPos=0\r\n" + Docked(59420) +
            "[FrameParam.BarState3]\r\nBarID=59419\r\nBars=3\r\nBar0=0\r\nBar1=59500\r\nBar2=0\r\n"
            "[FrameParam.BarState4]\r\nBarID=59420\r\nBars=3\r\nBar0=0\r\nBar1=59502\r\nBar2=0\r\n");
  // A null frame gives 0.
  EXPECT_EQ(0, CWndOpr::SaveBarState(nullptr, L"X", dir.W("Frame.ini")));
}

TEST_F(BarState, ASecondSaveLeavesNoStaleSection) {
  // Sections of an older save with more bars, and one of another name.
  WriteFile(dir / "Frame.ini",
            "[Other]\r\nkeep=1\r\n[S]\r\nVer=3.1.60513\r\nBars=7\r\n[S5]\r\nBarID=1\r\nFloating=1\r\n"
            "[S6]\r\nBarID=2\r\n[S7]\r\nBarID=3\r\n");
  // This save needs five sections, S0 to S4, so S5 to S7 of the older state have to go.
  ASSERT_EQ(1, CWndOpr::SaveBarState(f, L"S", dir.W("Frame.ini")));
  // Docking at the bottom brings a third dock bar into use, so the next save has six sections, S0
  // to S5.
  f->DockControlBar(&f->m_more, AFX_IDW_DOCKBAR_BOTTOM);
  f->RecalcLayout();
  ASSERT_FALSE(f->m_more.IsFloating());
  ASSERT_EQ(1, CWndOpr::SaveBarState(f, L"S", dir.W("Frame.ini")));
  const std::string file = ReadFile(dir / "Frame.ini");
  // The key is left out when a bar is docked, so any hit would come from a section of an earlier
  // save.
  EXPECT_EQ(std::string::npos, file.find("Floating")) << file;
  EXPECT_EQ("keep=1\r\n", Section(file, "Other"));
  // Docked now, it remembers where it floated.
  EXPECT_EQ("BarID=59501\r\nXPos=0\r\nYPos=0\r\nDocking=1\r\nMRUDockID=59422\r\nMRUDockLeftPos=0\r\n"
            "MRUDockTopPos=0\r\nMRUDockRightPos=0\r\nMRUDockBottomPos=0\r\nMRUFloatStyle=8192\r\n"
            "MRUFloatXPos=400\r\nMRUFloatYPos=300\r\n",
            Section(file, "S1"));
  // S5 exists again, now for a dock bar, while S6 and S7 must stay gone.
  for (int i = 0; i < 6; i++) EXPECT_NE("(none)", Section(file, "S" + std::to_string(i))) << i;
  for (int i = 6; i < 8; i++) EXPECT_EQ("(none)", Section(file, "S" + std::to_string(i))) << i;
  EXPECT_NE(std::string::npos, Section(file, "S").find("Bars=6\r\n"));
  // Loaded back the bar stays docked.
  ASSERT_EQ(1, CWndOpr::LoadBarState(f, L"S", dir.W("Frame.ini")));
  EXPECT_FALSE(f->m_more.IsFloating());
}

// The whole family, stale sections removed, goes into the file in one
// rewrite: a save that fails leaves every byte as it was.
TEST_F(BarState, ASaveRewritesTheFileOnce) {
  // Stale sections stand between two unrelated ones, so the test also sees whether the neighbours
  // survive the removal.
  const std::string before =
      "[Other]\r\nkeep=1\r\n[S]\r\nVer=3.1.60513\r\nBars=7\r\n[S5]\r\nBarID=1\r\nFloating=1\r\n"
      "[S6]\r\nBarID=2\r\n[S7]\r\nBarID=3\r\n[Tail]\r\nz=9\r\n";
  WriteFile(dir / "Frame.ini", before);
  ZkFailNextSaves(1);
  // The call returns 1 even though the write was made to fail, so the file's contents, and not the
  // result, show whether a save took place.
  ASSERT_EQ(1, CWndOpr::SaveBarState(f, L"S", dir.W("Frame.ini")));
  ZkFailNextSaves(0);
  EXPECT_EQ(before, ReadFile(dir / "Frame.ini"));
  ASSERT_EQ(1, CWndOpr::SaveBarState(f, L"S", dir.W("Frame.ini")));
  // [S] is rewritten where it stood, S5 to S7 are gone, [Tail] keeps its contents, and the
  // numbered sections follow after the last existing one.
  EXPECT_EQ(ReadFile(dir / "Frame.ini"),
            "[Other]\r\nkeep=1\r\n[S]\r\nVer=3.1.60513\r\nBars=5\r\nScreenCX=1920\r\nScreenCY=1080\r\n"
            "[Tail]\r\nz=9\r\n"
            "[S0]\r\nBarID=59500\r\nXPos=0\r\nYPos=0\r\n" + Docked(59419) +
            "[S1]\r\nBarID=59501\r\nHorz=1\r\nFloating=1\r\nXPos=400\r\nYPos=300\r\n"
            "Docking=1\r\nMRUDockID=0\r\nMRUDockLeftPos=0\r\nMRUDockTopPos=0\r\nMRUDockRightPos=0\r\n"
            "MRUDockBottomPos=0\r\nMRUFloatStyle=8192\r\nMRUFloatXPos=400\r\nMRUFloatYPos=300\r\n"
            "[S2]\r\nBarID=59502\r\nXPos=0\r\nYPos=0\r\n" + Docked(59420) +
            "[S3]\r\nBarID=59419\r\nBars=3\r\nBar0=0\r\nBar1=59500\r\nBar2=0\r\n"
            "[S4]\r\nBarID=59420\r\nBars=3\r\nBar0=0\r\nBar1=59502\r\nBar2=0\r\n");
}

TEST_F(BarState, PositionsAreScaledToThePresentScreen) {
  ASSERT_EQ(1, CWndOpr::SaveBarState(f, L"S", dir.W("Frame.ini")));
  // Moved away first, so the place checked below must come from the file.
  f->FloatControlBar(&f->m_more, CPoint(50, 60));
  ASSERT_EQ(CPoint(50, 60), FloatingAt(f->m_more));
  ZkSetScreenSize(960, 540);
  ASSERT_EQ(1, CWndOpr::LoadBarState(f, L"S", dir.W("Frame.ini")));
  ASSERT_TRUE(f->m_more.IsFloating());
  // The state was saved on a screen of 1920 by 1080 and is loaded on one half that size: 400 * 960
  // / 1920 = 200 and 300 * 540 / 1080 = 150.
  EXPECT_EQ(CPoint(200, 150), FloatingAt(f->m_more));
}

TEST_F(BarState, AHandWrittenStateShowsHiddenBarsAndDropsTheStatusBar) {
  // The bar is hidden in the window and marked Visible=0 in the file, and loading is still
  // expected to show it.
  f->ShowControlBar(&f->m_tools, FALSE, FALSE);
  // 59393 is the standard id of the status bar. Its section asks for a floating place, which must
  // be passed over without stopping the section after it from being applied.
  WriteFile(dir / "Frame.ini",
            "[S]\r\nVer=3.1.60513\r\nBars=3\r\nScreenCX=1920\r\nScreenCY=1080\r\n"
            "[S0]\r\nBarID=59500\r\nVisible=0\r\nXPos=0\r\nYPos=0\r\n"
            "[S1]\r\nBarID=59393\r\nHorz=1\r\nFloating=1\r\nXPos=10\r\nYPos=10\r\n"
            "[S2]\r\nBarID=59501\r\nHorz=1\r\nFloating=1\r\nXPos=640\r\nYPos=480\r\n");
  ASSERT_EQ(1, CWndOpr::LoadBarState(f, L"S", dir.W("Frame.ini")));
  EXPECT_TRUE(f->m_tools.IsWindowVisible());
  EXPECT_FALSE(f->m_status.IsFloating());
  ASSERT_TRUE(f->m_more.IsFloating());
  EXPECT_EQ(CPoint(640, 480), FloatingAt(f->m_more));
}

TEST_F(BarState, AnotherVersionChangesNothing) {
  // A shorter version string and a missing one. The version is compared before any bar is touched,
  // so the floating bar stays as it is.
  for (const char* text : {"[S]\r\nVer=3.1.6\r\nBars=1\r\n[S0]\r\nBarID=59501\r\nXPos=0\r\nYPos=0\r\n",
                           "[S]\r\nBars=1\r\n[S0]\r\nBarID=59501\r\nXPos=0\r\nYPos=0\r\n"}) {
    WriteFile(dir / "Frame.ini", text);
    EXPECT_EQ(0, CWndOpr::LoadBarState(f, L"S", dir.W("Frame.ini")));
    EXPECT_TRUE(f->m_more.IsFloating());
  }
  EXPECT_EQ(0, CWndOpr::LoadBarState(nullptr, L"S", dir.W("Frame.ini")));
}

TEST_F(BarState, HostileCountsEndCleanly) {
  // The counts go far past the sections that exist, and the saved screen size is negative and
  // zero, so it cannot serve for scaling. Loading is still expected to finish and return 1, and
  // the frame has to remain usable for a save.
  WriteFile(dir / "Frame.ini",
            "[S]\r\nVer=3.1.60513\r\nBars=2147483647\r\nScreenCX=-5\r\nScreenCY=0\r\n"
            "[S0]\r\nBarID=59419\r\nBars=999999999\r\nBar0=59501\r\n");
  EXPECT_EQ(1, CWndOpr::LoadBarState(f, L"S", dir.W("Frame.ini")));
  ASSERT_EQ(1, CWndOpr::SaveBarState(f, L"S", dir.W("Frame.ini")));
}

// The header is written even when no bar needs a section, with Bars=0 and the screen size.
TEST(BarStateBare, BarsInTheirDefaultPlacesWriteNoSection) {
  TempDir dir;
  ZkSetScreenSize(1920, 1080);
  CFrameWnd* f = new CFrameWnd;
  ASSERT_TRUE(f->Create(NULL, L"Bare", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
  CStatusBar status;
  ASSERT_TRUE(status.Create(f));
  f->EnableDocking(CBRS_ALIGN_ANY);
  ASSERT_EQ(1, CWndOpr::SaveBarState(f, L"IMAGE.BarState", dir.W("Frame.ini")));
  EXPECT_EQ(ReadFile(dir / "Frame.ini"),
            "[IMAGE.BarState]\r\nVer=3.1.60513\r\nBars=0\r\nScreenCX=1920\r\nScreenCY=1080\r\n");
  // The status bar is a local object here, so the frame's window goes first, while that object
  // still exists.
  f->DestroyWindow();
}

// Goes through the four sides, docking the second bar next to the tool bar each time and comparing
// their window rectangles.
TEST_F(BarState, DockingLeftOfABarTakesItsSideAndRow) {
  const struct {
    UINT side;
  } cases[] = {{AFX_IDW_DOCKBAR_TOP}, {AFX_IDW_DOCKBAR_BOTTOM}, {AFX_IDW_DOCKBAR_LEFT}, {AFX_IDW_DOCKBAR_RIGHT}};
  for (const auto& c : cases) {
    f->DockControlBar(&f->m_tools, c.side);
    // Floats the bar again so that every pass starts with it undocked, whatever side the last one
    // used.
    f->FloatControlBar(&f->m_more, CPoint(400, 300));
    // Brings the tool bar's window rectangle up to date for its new side before the other bar is
    // docked beside it.
    f->RecalcLayout();
    CWndOpr::DockControlBarLeftOf(f, &f->m_more, &f->m_tools);
    f->RecalcLayout();
    ASSERT_FALSE(f->m_more.IsFloating()) << c.side;
    ASSERT_TRUE(f->m_more.m_pDockBar);
    EXPECT_EQ(static_cast<int>(c.side), f->m_more.m_pDockBar->GetDlgCtrlID());
    CRect tools, more;
    f->m_tools.GetWindowRect(&tools);
    f->m_more.GetWindowRect(&more);
    // At the top and bottom a row shares its top edge and the second bar follows to the right. At
    // the left and right it shares its left edge and the second bar follows below.
    const bool horz = c.side == AFX_IDW_DOCKBAR_TOP || c.side == AFX_IDW_DOCKBAR_BOTTOM;
    if (horz) {
      EXPECT_EQ(tools.top, more.top) << c.side;  // the same row
      EXPECT_GE(more.left, tools.right) << c.side;
    } else {
      EXPECT_EQ(tools.left, more.left) << c.side;
      EXPECT_GE(more.top, tools.bottom) << c.side;
    }
  }
  // Each null argument in turn must make the call return without effect; there is no result to
  // check.
  CWndOpr::DockControlBarLeftOf(f, nullptr, &f->m_tools);
  CWndOpr::DockControlBarLeftOf(nullptr, &f->m_more, &f->m_tools);
  CWndOpr::DockControlBarLeftOf(f, &f->m_more, nullptr);
}

TEST_F(BarState, SizingBarSizesWithVersionAndMinimums) {
  CSizingControlBar& bar = f->m_sizing;
  bar.m_szHorz = CSize(300, 120);
  bar.m_szVert = CSize(180, 400);
  bar.m_szFloat = CSize(250, 260);
  // Saves through the frame and not the bar. The section name joins the profile name, -SCBar- and
  // the bar's id, so several sizing bars would not share a section.
  CSizingControlBar::GlobalSaveState(f, L"FrameParam", dir.W("Frame.ini"));
  EXPECT_EQ(ReadFile(dir / "Frame.ini"),
            "[FrameParam-SCBar-59502]\r\nVer=3.1.60513\r\nsizeHorzCX=300\r\nsizeHorzCY=120\r\n"
            "sizeVertCX=180\r\nsizeVertCY=400\r\nsizeFloatCX=250\r\nsizeFloatCY=260\r\n");

  // Set after the save, so they affect just the loading below.
  bar.m_szMinHorz = CSize(50, 40);
  bar.m_szMinVert = CSize(60, 70);
  bar.m_szMinFloat = CSize(80, 90);
  WriteFile(dir / "Frame.ini",
            "[FrameParam-SCBar-59502]\r\nVer=3.1.60513\r\nsizeHorzCX=10\r\nsizeHorzCY=500\r\n"
            "sizeVertCX=-3\r\nsizeFloatCX=81\r\nsizeFloatCY=89\r\n");
  CSizingControlBar::GlobalLoadState(f, L"FrameParam", dir.W("Frame.ini"));
  // Each number is raised to its own minimum: the width 10 becomes 50 while the height 500 stays.
  // In the same way -3 becomes 60, 81 stays above 80, and 89 becomes 90.
  EXPECT_EQ(CSize(50, 500), bar.m_szHorz);
  EXPECT_EQ(CSize(60, 400), bar.m_szVert);  // a missing key keeps the size
  EXPECT_EQ(CSize(81, 90), bar.m_szFloat);

  // Another version is ignored.
  WriteFile(dir / "Frame.ini", "[FrameParam-SCBar-59502]\r\nVer=1\r\nsizeHorzCX=999\r\n");
  bar.LoadState(L"FrameParam", dir.W("Frame.ini"));
  // Still the 50 of the load before, and not the 999 under the other version.
  EXPECT_EQ(50, bar.m_szHorz.cx);
  // A long profile name is kept whole in the section name.
  const CString longName(L'p', 400);
  bar.SaveState(longName, dir.W("Long.ini"));
  EXPECT_NE(std::string::npos, ReadFile(dir / "Long.ini").find("[" + std::string(400, 'p') + "-SCBar-59502]"));
}

// As library frames build their client area: splitter side by side, its
// right side divided top and bottom.
class CPaneView : public CView {
  // The splitter is given the view classes and not finished views, so they need run-time creation
  // and a default constructor.
  DECLARE_DYNCREATE(CPaneView)
 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CPaneView, CView)

class CSplitFrame : public CFrameWnd {
 public:
  // Owned by the frame and deleted in its destructor.
  ST_SplitterWnd* m_pSplitter = nullptr;
  // The inner splitter that AddSubDivision returns; it is just borrowed here and not deleted by
  // this class.
  ST_SplitterWnd* m_pRight = nullptr;
  // Has to be set before Create, since OnCreateClient runs during that call and copies it.
  CString m_file;
  ~CSplitFrame() override { delete m_pSplitter; }
  // The order matters: the outer splitter exists before anything is put into it, both sides are
  // filled, then the file and section are named, and SetInitialStatus comes last so that it finds
  // the panes and the place to read from. Returning FALSE makes the frame's creation fail.
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* ctx) override {
    m_pSplitter = new ST_SplitterWnd(0);
    if (!m_pSplitter->Create(this, NULL, NULL, ctx, true, AFX_IDW_PANE_FIRST)) return FALSE;
    m_pRight = m_pSplitter->AddSubDivision(1, RUNTIME_CLASS(CPaneView), RUNTIME_CLASS(CPaneView), ctx, false);
    if (!m_pRight) return FALSE;
    // The view's parent is the splitter and not the frame, because the splitter lays it out as its
    // left pane.
    CWnd* left = new CPaneView;
    if (!left->Create(NULL, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), m_pSplitter, 1)) return FALSE;
    m_pSplitter->SetView(0, 0, left);
    m_pSplitter->m_strFile = m_file;
    m_pSplitter->m_strSection = L"FrameDict_SplitterWnd";
    m_pSplitter->SetInitialStatus();
    return TRUE;
  }
};

// Returns null when the frame cannot be created. The layout is run once here, so column and row
// sizes can be read right away.
CSplitFrame* OpenSplitFrame(const CString& file) {
  CSplitFrame* f = new CSplitFrame;
  f->m_file = file;
  if (!f->Create(NULL, L"Split", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600))) return nullptr;
  f->ShowWindow(SW_SHOW);
  f->RecalcLayout();
  return f;
}

TEST(SplitterState, DefaultPanesThenStoredPanesWithAHiddenSide) {
  TempDir dir;
  {
    CSplitFrame* f = OpenSplitFrame(dir.W("Frame.ini"));
    ASSERT_TRUE(f);
    // There is no file yet, so both sides get the default of 150.
    EXPECT_EQ(150, f->m_pSplitter->m_nSize1);
    EXPECT_EQ(150, f->m_pSplitter->m_nSize2);
    EXPECT_FALSE(f->m_pSplitter->IsSideHidden(0));
    EXPECT_FALSE(f->m_pSplitter->IsSideHidden(1));
    int cur = 0, min = 0;
    f->m_pSplitter->GetColumnInfo(0, cur, min);
    EXPECT_EQ(150, cur);
    f->m_pRight->GetRowInfo(0, cur, min);
    EXPECT_EQ(150, cur);
    // The file is written after this call, because a splitter that goes away writes its own panes
    // there.
    f->DestroyWindow();
  }
  // Panes_0 belongs to the outer splitter and Panes_1 to the inner one. The second and fourth
  // numbers are the sizes. The first and third name a hidden side, with -1 for none: 0 hides side
  // 0 of the outer one, 1 hides side 1 of the inner one.
  WriteFile(dir / "Frame.ini", "[FrameDict_SplitterWnd]\r\nPanes_0=0 220 -1 330\r\nPanes_1=-1 90 1 120\r\n");
  CSplitFrame* f = OpenSplitFrame(dir.W("Frame.ini"));
  ASSERT_TRUE(f);
  // The size of a hidden side is still loaded, so it is there when the side is shown again.
  EXPECT_EQ(220, f->m_pSplitter->m_nSize1);
  EXPECT_EQ(330, f->m_pSplitter->m_nSize2);
  EXPECT_TRUE(f->m_pSplitter->IsSideHidden(0));
  EXPECT_EQ(90, f->m_pRight->m_nSize1);
  EXPECT_EQ(120, f->m_pRight->m_nSize2);
  EXPECT_TRUE(f->m_pRight->IsSideHidden(1));
  EXPECT_FALSE(f->m_pRight->IsSideHidden(0));
  f->DestroyWindow();
}

TEST(SplitterState, PanesAreSavedAndTheSplitterSavesAsItGoes) {
  TempDir dir;
  CSplitFrame* f = OpenSplitFrame(dir.W("Frame.ini"));
  ASSERT_TRUE(f);
  f->m_pSplitter->SetColumnInfo(0, 240, 0);
  // SetColumnInfo just records the wanted width; this applies it.
  f->m_pSplitter->RecalcLayout();
  f->m_pRight->ToggleSide(0);
  int left = 0, right = 0, min = 0;
  f->m_pSplitter->GetColumnInfo(0, left, min);
  f->m_pSplitter->GetColumnInfo(1, right, min);
  f->m_pSplitter->SaveToRegistry();
  // The right column gets what is left of the frame, so its width is measured and not written as a
  // fixed number. The hidden side 0 of the inner splitter shows as the third number of Panes_1.
  const std::string expected = "[FrameDict_SplitterWnd]\r\nPanes_0=-1 " + std::to_string(left) + " -1 " +
                               std::to_string(right) + "\r\nPanes_1=-1 " + std::to_string(f->m_pRight->m_nSize1) +
                               " 0 " + std::to_string(f->m_pRight->m_nSize2) + "\r\n";
  EXPECT_EQ(240, left);
  EXPECT_EQ(expected, ReadFile(dir / "Frame.ini"));
  // Sizes of -1 are kept as 100.
  f->m_pRight->m_nSize2 = -1;
  // The inner splitter can save by itself, and its line goes into the same file.
  f->m_pRight->SaveToRegistry();
  EXPECT_NE(std::string::npos, ReadFile(dir / "Frame.ini").find(" 0 100\r\n"));
  // Gone, the splitter writes what it had.
  remove((dir / "Frame.ini").c_str());
  f->DestroyWindow();
  // Destroying the window deletes the frame, whose destructor deletes the splitter, so by now the
  // file exists again.
  EXPECT_NE(std::string::npos, ReadFile(dir / "Frame.ini").find("Panes_0=-1 240 -1 "));
}

// --- at another resolution --------------------------------------------------------------

// The screen at a resolution for as long as it lives, the usual one again after.
class AtDpi {
 public:
  AtDpi(int dpi, int cx, int cy) { Set(dpi, cx, cy); }
  // Puts back the values the other tests expect, even when an assertion leaves a test early.
  ~AtDpi() { Set(96, 1920, 1080); }
  // Static so that the constructor and the destructor share one routine. The resolution, screen
  // size and work area are set together so they agree with each other.
  static void Set(int dpi, int cx, int cy) {
    ZkSetScreenDpi(dpi);
    ZkSetScreenSize(cx, cy);
    ZkSetWorkArea(CRect(0, 0, cx, cy));
  }
};

// Picks named keys out of one section and joins them as "key=value " in the order asked, so that
// an expectation fits on one line. A key that is not found shows as (none).
std::string Keys(const std::string& file, const std::string& section, std::initializer_list<const char*> keys) {
  const std::string body = Section(file, section);
  std::string out;
  for (const char* k : keys) {
    // The line end in front stops a key from matching the tail of a longer one. It also means that
    // the keys asked for must come after the section's first line.
    const size_t at = body.find(std::string("\n") + k + "=");
    const size_t from = at == std::string::npos ? std::string::npos : at + 1;
    out += from == std::string::npos ? std::string(k) + "=(none) " : body.substr(from, body.find('\r', from) - from) + " ";
  }
  return out;
}

// A window's place is kept as at 96 dots an inch: a file written before (in
// pixels of the usual resolution) and one written at twice it bring the
// window back at the same look at either resolution.
TEST_F(Placement, KeptAsAt96DotsAnInchSoAWindowKeepsItsLookAcrossResolutions) {
  const std::string head = "[Layer {1}]\r\nVer=3.1.60513\r\nLenth=44\r\nflags=0\r\nshowCmd=1\r\n";
  // The same file is loaded three times. At 192 dots 100 becomes 100 * 192 / 96 = 200, and at 144
  // the right edge 500 becomes 750.
  const struct {
    const char* what;
    int dpi;
    CRect expected;
  } loads[] = {{"at twice the resolution", 192, CRect(200, 100, 1000, 700)},
               {"at the usual resolution", 96, CRect(100, 50, 500, 350)},
               {"at one and a half times", 144, CRect(150, 75, 750, 525)}};
  for (const auto& c : loads) {
    // The screen grows in step with the resolution, so no rectangle has to be shifted to fit and
    // the scaling is seen alone.
    AtDpi at(c.dpi, 1920 * c.dpi / 96, 1080 * c.dpi / 96);
    WINDOWPLACEMENT wp = Place(&w);
    // A tiny rectangle elsewhere, so that the load has something to change and returns 1.
    wp.rcNormalPosition = CRect(1, 1, 2, 2);
    w.SetWindowPlacement(&wp);
    WriteFile(dir / "Frame.ini", head + "left=100\r\ntop=50\r\nright=500\r\nbottom=350\r\n");
    EXPECT_EQ(1, CWndOpr::LoadWindowPlace(&w, dir.W("Frame.ini"))) << c.what;
    EXPECT_EQ(c.expected, CRect(Place(&w).rcNormalPosition)) << c.what;
  }
  // Placed at twice the resolution, kept as at the usual one, no place (-1) kept as it was.
  std::string kept96;
  {
    // The positions saved here at 96 dots are what the save at 192 has to match.
    AtDpi at(96, 1920, 1080);
    CWndOpr::SaveWindowPlace(&w, dir.W("Usual.ini"));
    kept96 = Keys(ReadFile(dir / "Usual.ini"), "Layer {1}", {"ptMinPositionx", "ptMaxPositiony"});
  }
  {
    AtDpi at(192, 3840, 2160);
    WINDOWPLACEMENT wp = Place(&w);
    // Odd edges show the rounding: 1301 / 2 = 650.5 is kept as 651 and 999 / 2 = 499.5 as 500.
    wp.rcNormalPosition = CRect(300, 200, 1301, 999);
    w.SetWindowPlacement(&wp);
    CWndOpr::SaveWindowPlace(&w, dir.W("Twice.ini"));
    const std::string file = ReadFile(dir / "Twice.ini");
    EXPECT_EQ("left=150 top=100 right=651 bottom=500 ", Keys(file, "Layer {1}", {"left", "top", "right", "bottom"}))
        << file;
    EXPECT_EQ(kept96, Keys(file, "Layer {1}", {"ptMinPositionx", "ptMaxPositiony"})) << file;
    // read back at the resolution it was written at: where it was
    wp.rcNormalPosition = CRect(1, 1, 2, 2);
    w.SetWindowPlacement(&wp);
    EXPECT_EQ(1, CWndOpr::LoadWindowPlace(&w, dir.W("Twice.ini")));
    // Reading back doubles the rounded numbers, so 651 gives 1302 and 500 gives 1000: one pixel
    // off what was set. Compared with that placement, the second load then finds nothing to do.
    EXPECT_EQ(CRect(300, 200, 1302, 1000), CRect(Place(&w).rcNormalPosition));
    // the present place read back is nothing to do
    EXPECT_EQ(0, CWndOpr::LoadWindowPlace(&w, dir.W("Twice.ini")));
  }
  AtDpi at(96, 1920, 1080);
  EXPECT_EQ(1, CWndOpr::LoadWindowPlace(&w, dir.W("Twice.ini")));
  EXPECT_EQ(CRect(150, 100, 651, 500), CRect(Place(&w).rcNormalPosition)) << "the same look at the usual resolution";
}

// A sizing bar's sizes are kept as at 96 dots an inch; minimums hold on the screen.
TEST_F(BarState, SizingBarSizesAreKeptAsAt96DotsAnInch) {
  CSizingControlBar& bar = f->m_sizing;
  // Set before the sizes are assigned, so they count as pixels at twice the usual resolution.
  AtDpi at(192, 3840, 2160);
  bar.m_szHorz = CSize(600, 240);
  bar.m_szVert = CSize(361, 800);
  bar.m_szFloat = CSize(500, 520);
  CSizingControlBar::GlobalSaveState(f, L"FrameParam", dir.W("Frame.ini"));
  // The sizes are halved and a half is rounded up: 361 / 2 = 180.5 is kept as 181.
  EXPECT_EQ(ReadFile(dir / "Frame.ini"),
            "[FrameParam-SCBar-59502]\r\nVer=3.1.60513\r\nsizeHorzCX=300\r\nsizeHorzCY=120\r\n"
            "sizeVertCX=181\r\nsizeVertCY=400\r\nsizeFloatCX=250\r\nsizeFloatCY=260\r\n");
  // a file of before (the usual resolution's pixels), a missing key keeping the size
  bar.m_szMinHorz = CSize(110, 40);
  WriteFile(dir / "Frame.ini",
            "[FrameParam-SCBar-59502]\r\nVer=3.1.60513\r\nsizeHorzCX=50\r\nsizeHorzCY=130\r\n"
            "sizeVertCX=190\r\nsizeFloatCX=210\r\nsizeFloatCY=220\r\n");
  CSizingControlBar::GlobalLoadState(f, L"FrameParam", dir.W("Frame.ini"));
  // The minimum is applied after scaling and is not scaled itself: 50 * 2 = 100 is raised to 110,
  // while 130 * 2 = 260 stays. Below, the missing sizeVertCY leaves 800 as it was.
  EXPECT_EQ(CSize(110, 260), bar.m_szHorz) << "the minimum is the screen's";
  EXPECT_EQ(CSize(380, 800), bar.m_szVert);
  EXPECT_EQ(CSize(420, 440), bar.m_szFloat);
}

// A splitter's panes are kept as at 96 dots an inch; its default panes grow with the screen.
TEST(SplitterState, PanesAreKeptAsAt96DotsAnInch) {
  TempDir dir;
  AtDpi at(192, 3840, 2160);
  {
    CSplitFrame* f = OpenSplitFrame(dir.W("Frame.ini"));
    ASSERT_TRUE(f);
    EXPECT_EQ(300, f->m_pSplitter->m_nSize1) << "150 as at 96 dots an inch";
    EXPECT_EQ(300, f->m_pSplitter->m_nSize2);
    f->DestroyWindow();
  }
  // At 192 dots these sizes double, so 220, 330, 90 and 120 become 440, 660, 180 and 240. The
  // numbers naming a hidden side are not scaled.
  WriteFile(dir / "Frame.ini", "[FrameDict_SplitterWnd]\r\nPanes_0=-1 220 -1 330\r\nPanes_1=-1 90 1 120\r\n");
  CSplitFrame* f = OpenSplitFrame(dir.W("Frame.ini"));
  ASSERT_TRUE(f);
  EXPECT_EQ(440, f->m_pSplitter->m_nSize1);
  EXPECT_EQ(660, f->m_pSplitter->m_nSize2);
  EXPECT_EQ(180, f->m_pRight->m_nSize1);
  EXPECT_EQ(240, f->m_pRight->m_nSize2);
  EXPECT_TRUE(f->m_pRight->IsSideHidden(1));
  int cur = 0, min = 0;
  f->m_pSplitter->GetColumnInfo(0, cur, min);
  EXPECT_EQ(440, cur);
  f->m_pSplitter->SetColumnInfo(0, 500, 0);
  f->m_pSplitter->RecalcLayout();
  f->m_pSplitter->SaveToRegistry();
  // The new width 500 is halved on the way out to 250.
  EXPECT_NE(std::string::npos, ReadFile(dir / "Frame.ini").find("Panes_0=-1 250 -1 ")) << ReadFile(dir / "Frame.ini");
  f->DestroyWindow();
}

// A frame opened at no size of its own opens at the same look at any
// resolution, within the work area.
TEST(FrameDefaultSize, TheSameLookAtAnyResolutionWithinTheWorkArea) {
  // The base size is 1024 by 768 at 96 dots and is scaled up, so 144 dots gives 1536 by 1152. In
  // the third row the scaled height 1536 does not fit a work area 1400 high and is cut to it,
  // while the width stays 2048.
  const struct {
    int dpi, cx, cy;
    CSize expected;
  } cases[] = {{96, 1920, 1080, CSize(1024, 768)},
               {192, 3840, 2160, CSize(2048, 1536)},
               {192, 3000, 1400, CSize(2048, 1400)},
               {144, 2880, 1620, CSize(1536, 1152)}};
  for (const auto& c : cases) {
    // The resolution has to be in place before Create, which is where the default size is worked
    // out.
    AtDpi at(c.dpi, c.cx, c.cy);
    CFrameWnd* f = new CFrameWnd;
    ASSERT_TRUE(f->Create(NULL, L"Default", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault));
    CRect r;
    f->GetWindowRect(&r);
    EXPECT_EQ(c.expected, r.Size()) << c.dpi << " dots an inch, " << c.cx << "x" << c.cy;
    f->DestroyWindow();
  }
}

}  // namespace
