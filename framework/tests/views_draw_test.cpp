// The image drawing view in a frame, driven as a user would: mapping and
// zoom, the wheel and panning, the drawing tools, hit tests, z-order, hints
// and command enabling; its clipboard block, files, picture export, pixels
// and printing.
#include <afxdlgs.h>
#include <afxres.h>
#include <afxstatbar.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "JPicture.h"
#include "ViewDraw.h"
#include "run_command.h"
#include "views_draw_util.h"
#include "test_folder.h"

namespace views_draw_test {

using views_draw::CountIn;
using views_draw::PixelAt;

// Returns a heap line lying in the plane z = 0. The tests hand the pointer to a view or a database
// and do not delete it themselves, except in UpdateHints, where hint 3 has taken the image out of
// the view's list.
JLine* Line(double x1, double y1, double x2, double y2) {
  return new JLine(JPoint3d(x1, y1, 0), JPoint3d(x2, y2, 0));
}

// Each test calls Open first, because frame, view and rc are null or empty until then. The current
// tool lives in the static CDrawTool::c_drawShape, outside any view, so SetUp and TearDown both
// put it back to selection and one test cannot leave its tool to the next.
class DrawView : public ::testing::Test {
 protected:
  HWND hFrame = nullptr;
  CFrameWnd* frame = nullptr;
  CViewDraw* view = nullptr;
  CRect rc;  // the view's client area
  std::string dir;

  // Tools and clipboard formats are registered before any view exists. Resetting the input drops a
  // key or button still held when an earlier test stopped half way at a fatal assertion.
  void SetUp() override {
    CDrawTool::CreateTools();
    CViewDraw::RegisterFormats();
    CDrawTool::c_drawShape = selection;
    ZkResetInput();
    dir = ZkMakeTestFolder("views_draw_");
  }
  void TearDown() override {
    ZkResetInput();
    // The IsWindow check matters because a test may have destroyed the frame itself, as
    // APolylineUnderWayEndsWithItsView does before it opens a second one.
    if (hFrame && ::IsWindow(hFrame)) ::DestroyWindow(hFrame);
    CDrawTool::c_drawShape = selection;
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::filesystem::remove_all(dir, ec);
  }
  // A frame whose one view is the drawing view, active.
  void Open(int cx = 400, int cy = 300, bool active = true) {
    // Made with new and not deleted here: a CFrameWnd deletes itself once its window is destroyed,
    // which TearDown sees to through hFrame.
    frame = new CFrameWnd;
    CCreateContext ctx;
    // The create context makes the frame build the view itself, as its first pane, so the view is
    // fetched by that pane's ID afterwards instead of being constructed here.
    ctx.m_pNewViewClass = RUNTIME_CLASS(CViewDraw);
    ASSERT_TRUE(frame->Create(NULL, L"Draw", WS_POPUP, CRect(0, 0, cx, cy), NULL, NULL, 0, &ctx));
    hFrame = frame->m_hWnd;
    view = static_cast<CViewDraw*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_NE(view, nullptr);
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    // InitialUpdateFrame is what makes the view active. With active false it is skipped, and the
    // view stays inactive, as InactiveViewIgnoresLeftPressesButReleasesTheCapture requires.
    if (active) frame->InitialUpdateFrame(NULL, TRUE);
    // Read after RecalcLayout so that rc holds the final size. A test that changes the layout
    // later has to read it again before using UnitView or Px.
    view->GetClientRect(&rc);
    ZkPumpMessages();
  }
  // Shows the drawing rectangle (0, H) – (W, 0) with one unit a pixel.
  void UnitView() {
    // The drawing's y axis points up, so top is the height and bottom is 0. In a client 300 pixels
    // high, the drawing point (50, 20) is the pixel (50, 280), which is what Px works out.
    view->m_rectView = JRect(0, rc.Height(), rc.Width(), 0);
    view->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  // Client pixel of a drawing point under UnitView.
  CPoint Px(double x, double y) { return CPoint((int)x, rc.Height() - (int)y); }
  // Lists the images in drawing order, from the back to the front: the last one is the topmost for
  // hit tests. GetNext moves p on, so the loop needs no step of its own.
  std::vector<JImage*> Objects() {
    std::vector<JImage*> v;
    for (POSITION p = view->GetObjects()->GetHeadPosition(); p;) v.push_back(view->GetObjects()->GetNext(p));
    return v;
  }
  // Lists the images in the order they were selected, which can differ from the drawing order.
  // Several tests compare this order exactly.
  std::vector<JImage*> Selected() {
    std::vector<JImage*> v;
    for (POSITION p = view->GetSelection()->GetHeadPosition(); p;) v.push_back(view->GetSelection()->GetNext(p));
    return v;
  }
  // Presses at a, moves through the midpoint and releases at b, with the modifier keys held from
  // before the press until after the release. From (50, 20) to (70, 20) the view also gets a move
  // at (60, 20). With a equal to b it is a plain click.
  void Drag(CPoint a, CPoint b, UINT mods = 0) {
    if (mods & MK_SHIFT) ZkKeyDown(VK_SHIFT);
    if (mods & MK_CONTROL) ZkKeyDown(VK_CONTROL);
    ZkMouseDown(view->m_hWnd, a.x, a.y);
    ZkMouseMoveTo(view->m_hWnd, (a.x + b.x) / 2, (a.y + b.y) / 2);
    ZkMouseMoveTo(view->m_hWnd, b.x, b.y);
    ZkMouseUp(view->m_hWnd, b.x, b.y);
    if (mods & MK_CONTROL) ZkKeyUp(VK_CONTROL);
    if (mods & MK_SHIFT) ZkKeyUp(VK_SHIFT);
    ZkPumpMessages();
  }
  // A click of its own (never the second half of a double click).
  void Click(CPoint a, UINT mods = 0) {
    ZkAdvanceAndPump(1000);
    Drag(a, a, mods);
  }
  // Asks the view through MFC's command routing whether it would enable a command. DoUpdate with
  // TRUE also calls Enable when no update handler has spoken, with whether a command handler
  // exists. Setting m_bEnableChanged in the override tells it that a handler has answered, so that
  // fallback does not overwrite the answer.
  BOOL Enabled(UINT id) {
    struct Probe : CCmdUI {
      BOOL on = FALSE;
      void Enable(BOOL b) override {
        on = b;
        m_bEnableChanged = TRUE;
      }
    } ui;
    ui.m_nID = id;
    ui.DoUpdate(view, TRUE);
    return ui.on;
  }
  // The view's client area in its frame's window coordinates (for pixels).
  CRect InFrame() {
    // Rendered bitmaps cover the frame's whole window, so the client rectangle goes to screen
    // coordinates and then loses the window's origin.
    CRect r = rc;
    view->ClientToScreen(&r);
    CRect f;
    frame->GetWindowRect(&f);
    r.OffsetRect(-f.left, -f.top);
    return r;
  }
};

// --- mapping and zoom ----------------------------------------------------------------------

TEST_F(DrawView, MappingZoomAndTheAnchorThatStaysPut) {
  Open(400, 300, false);
  view->m_rectView = JRect(100, 250, 300, 100);  // 200 x 150 units
  // Doubles, so that the ratios below are not cut to whole numbers.
  const double W = rc.Width(), H = rc.Height();
  struct Case {
    CPoint anchor;
    int answer;
  } cases[] = {
      {CPoint(rc.Width() / 2, rc.Height() / 2), 1},  // inside
      {CPoint(0, 0), 1},                             // on the edge
      {CPoint(rc.right, rc.bottom), 1},              // the far edge counts as inside
      {CPoint(-1, 10), 0},                           // outside
      {CPoint(10, rc.bottom + 1), 0},
  };
  for (const Case& c : cases) {
    // Packs both coordinates into one number to name the case: (-1, 10) shows as -990.
    SCOPED_TRACE(c.anchor.x * 1000 + c.anchor.y);
    // A successful zoom changes the rectangle, so every case starts again from the same one.
    view->m_rectView = JRect(100, 250, 300, 100);
    // Besides mapping the pixel, this call stores it as the anchor, and SetZoomLevel below zooms
    // about that anchor. It has to come first.
    JPoint3d p = view->GetMouseCurrentPoint(c.anchor);
    EXPECT_EQ(c.anchor, view->GetAnchor());
    // Pixels map linearly, with y turned over. The pixel (0, 0) gives (100, 250), the rectangle's
    // left and top; the middle of the client gives x = 100 + 0.5 * 200 = 200 and y = 175.
    EXPECT_DOUBLE_EQ(100 + c.anchor.x / W * 200, p.x);
    EXPECT_DOUBLE_EQ(100 + (H - c.anchor.y) / H * 150, p.y);
    EXPECT_EQ(c.answer, view->SetZoomLevel(0.25));
    if (!c.answer) {
      // A refused zoom must leave the rectangle untouched, not just answer 0.
      EXPECT_EQ(JRect(100, 250, 300, 100), view->m_rectView);
      continue;
    }
    EXPECT_DOUBLE_EQ(0.25, view->GetZoomLevel());
    JPoint3d q = view->GetMouseCurrentPoint(c.anchor);
    // The drawing point under the anchor has to be the same after the zoom, apart from rounding.
    EXPECT_NEAR(p.x, q.x, 1e-9);
    EXPECT_NEAR(p.y, q.y, 1e-9);
    // the rectangle takes the client's proportions
    EXPECT_NEAR(view->m_rectView.Width() / W, view->m_rectView.Height() / H, 1e-12);
  }
  // Zoom level: the larger ratio of units to pixels.
  view->m_rectView = JRect(0, H, 3 * W, 0);
  // The width gives 3W / W = 3 and the height H / H = 1; the larger one is the level.
  EXPECT_DOUBLE_EQ(3.0, view->GetZoomLevel());
}

TEST_F(DrawView, EmptyClientAnswersTheDefaults) {
  Open(400, 300, false);
  // With no width or height there is nothing to divide by. The anchor (0, 0) set below would count
  // as inside, since edges do, so the refusal comes from the empty client and not from the anchor.
  view->MoveWindow(0, 0, 0, 0);
  view->m_rectView = JRect(0, 10, 10, 0);
  view->SetAnchor(CPoint(0, 0));
  EXPECT_DOUBLE_EQ(1.0, view->GetZoomLevel());
  EXPECT_EQ(0, view->SetZoomLevel(2.0));
  EXPECT_EQ(JRect(0, 10, 10, 0), view->m_rectView);
  JPoint3d p = view->GetMouseCurrentPoint(CPoint(5, 5));
  EXPECT_EQ(JPoint3d(0, 0, 0), p);
}

TEST_F(DrawView, FittingGivesATenPercentMarginCentred) {
  Open(400, 300);
  JDatabase db;
  db.m_aImage.Add(Line(10, 10, 110, 60));
  db.m_aImage.Add(Line(20, 0, 50, 30));
  // a fresh view has no valid rectangle: fit 0 fits too
  view->SetImages(db, 0);
  ASSERT_EQ(2u, Objects().size());
  // The union of both lines: x from 10 to 110 and y from 0 to 60. In a client of 400 by 300 the
  // ratios would be 0.25 and 0.2, so the width decides and the fitted level is 0.25 * 1.1 = 0.275.
  JRect ext(10, 60, 110, 0);
  double z = std::max(ext.Width() / rc.Width(), ext.Height() / rc.Height());
  EXPECT_NEAR(z * 1.1, view->GetZoomLevel(), 1e-9);
  // centred on the window's centre: within a pixel of the client's
  JPoint3d c = view->m_rectView.CenterPoint();
  // The tolerance is one and a half pixels turned into drawing units at the fitted zoom level.
  EXPECT_NEAR(60, c.x, 1.5 * z * 1.1);
  EXPECT_NEAR(30, c.y, 1.5 * z * 1.1);
  // fit 0 on a fitted view keeps the rectangle
  JRect before = view->m_rectView;
  JDatabase other;
  // This line lies far outside the rectangle shown, so a fit could not leave the rectangle as it
  // was.
  other.m_aImage.Add(Line(1000, 1000, 2000, 2000));
  view->SetImages(other, 0);
  EXPECT_EQ(before, view->m_rectView);
  view->SetImages(other, 1);
  EXPECT_NE(before, view->m_rectView);
  // GetImages hands copies back, in order
  JDatabase back;
  view->GetImages(back);
  ASSERT_EQ(1, back.m_aImage.GetSize());
  // A different pointer with equal contents: the caller gets clones and not the view's own images.
  EXPECT_NE(Objects()[0], back.m_aImage[0]);
  EXPECT_TRUE(back.m_aImage[0]->IsEqual(*Objects()[0]));
}

TEST_F(DrawView, FittingNothingLeavesTheNextImagesFitted) {
  Open(400, 300);
  JDatabase empty;
  view->SetImages(empty, 1);
  // Fitting an empty set leaves the rectangle invalid. That is the mark by which the next
  // SetImages fits even with 0.
  EXPECT_FALSE(view->m_rectView.isValid());
  // the next images, even without asking for a fit, are shown fitted
  JDatabase db;
  db.m_aImage.Add(Line(10, 10, 110, 60));
  view->SetImages(db, 0);
  EXPECT_TRUE(view->m_rectView.IsContain(JRect(10, 60, 110, 10)));
  // A fit on the width gives 100 * 1.1 = 110 units, so the limit of 200 tells a real fit from a
  // rectangle that merely contains the line.
  EXPECT_LT(view->m_rectView.Width(), 200);
}

TEST_F(DrawView, ShowingARectangleAndIgnoringACleared) {
  Open(400, 300);
  JRect r(0, 30, 40, 0);
  view->SetImagesRect(r);
  // Unlike a fit to the images, an explicit rectangle gets no margin: 40 by 30 units in a client
  // of 400 by 300 would give exactly 0.1.
  double z = std::max(40.0 / rc.Width(), 30.0 / rc.Height());
  EXPECT_NEAR(z, view->GetZoomLevel(), 1e-9);
  JRect shown = view->m_rectView;
  JRect cleared;
  view->SetImagesRect(cleared);
  EXPECT_EQ(shown, view->m_rectView);
  // a point is still a valid rectangle: shown at zoom 1
  JRect point(5, 5, 5, 5);
  view->SetImagesRect(point);
  EXPECT_NEAR(1.0, view->GetZoomLevel(), 1e-9);
}

// --- input ----------------------------------------------------------------------------------

TEST_F(DrawView, WheelZoomsAboutTheLastAnchor) {
  Open(400, 300);
  UnitView();
  // Wheel messages go to the window with the focus, not to the one under the cursor.
  view->SetFocus();
  struct Case {
    int delta;
    bool ctrl;
    double factor;
  } cases[] = {{120, false, 1 / 1.5}, {-120, false, 1.5}, {120, true, 1 / 1.05}, {-120, true, 1.05}};
  for (const Case& c : cases) {
    ZkMouseMoveTo(view->m_hWnd, 50, 60);
    // A middle click sets the zoom anchor; moving the mouse alone does not. Without it the wheel
    // would zoom about an older point.
    ZkMouseDown(view->m_hWnd, 50, 60, ZkMiddle);
    ZkMouseUp(view->m_hWnd, 50, 60, ZkMiddle);
    ZkPumpMessages();
    JPoint3d before = view->GetMouseCurrentPoint(CPoint(50, 60));
    // The level carries over from case to case, so it is read each time: starting at 1 it goes to
    // 1 / 1.5, back to 1, to 1 / 1.05 and back again. A notch forward lowers it, which enlarges
    // the drawing, and Ctrl makes the step finer.
    double z = view->GetZoomLevel();
    if (c.ctrl) ZkKeyDown(VK_CONTROL);
    ZkMouseWheel(c.delta);
    if (c.ctrl) ZkKeyUp(VK_CONTROL);
    ZkPumpMessages();
    EXPECT_NEAR(z * c.factor, view->GetZoomLevel(), 1e-9 * z);
    JPoint3d after = view->GetMouseCurrentPoint(CPoint(50, 60));
    EXPECT_NEAR(before.x, after.x, 1e-9);
    EXPECT_NEAR(before.y, after.y, 1e-9);
  }
}

TEST_F(DrawView, PanningFollowsTheCursorAndReleasesTheCapture) {
  Open(400, 300);
  struct Case {
    int button;
    int useTools;
  } cases[] = {{ZkMiddle, 1}, {ZkLeft, 0}};
  // Two ways into panning: the middle button while the tools are in use, and the left button while
  // they are switched off.
  for (const Case& c : cases) {
    UnitView();
    view->m_bUseTools = c.useTools;
    ZkMouseDown(view->m_hWnd, 100, 100, c.button);
    ZkPumpMessages();
    EXPECT_EQ(view, CWnd::GetCapture());
    EXPECT_TRUE(view->IsPanning());
    // Two moves, so that the steps have to add up. From (100, 100) by way of (130, 80) to (140,
    // 90) the total is 40 right and 10 up, although the second step goes down.
    ZkMouseMoveTo(view->m_hWnd, 130, 80);
    ZkMouseMoveTo(view->m_hWnd, 140, 90);
    ZkMouseUp(view->m_hWnd, 140, 90, c.button);
    ZkPumpMessages();
    EXPECT_EQ(nullptr, CWnd::GetCapture());
    EXPECT_FALSE(view->IsPanning());
    // moved right 40 and up 10 pixels: the drawing follows
    EXPECT_NEAR(-40, view->m_rectView.left, 1e-9);
    EXPECT_NEAR(rc.Height() - 10, view->m_rectView.top, 1e-9);
    // The left button must pan here without a tool drawing anything.
    EXPECT_TRUE(Objects().empty());
  }
}

TEST_F(DrawView, InactiveViewIgnoresLeftPressesButReleasesTheCapture) {
  Open(400, 300, false);
  ASSERT_FALSE(view->IsActive());
  UnitView();
  // The point (50, 50) pressed further down lies on this line, so an active view would have
  // something to select there.
  view->Add(Line(10, 10, 100, 100));
  view->m_bUseTools = 0;
  // straight to the view: a press from the desktop would make it the
  // frame's active view first, as the system's mouse activation does
  auto send = [&](UINT msg, int x, int y) { view->SendMessage(msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y)); };
  send(WM_LBUTTONDOWN, 50, 50);
  send(WM_MOUSEMOVE, 90, 90);
  EXPECT_FALSE(view->IsPanning());
  // The ignored press took no capture, so the test takes it by hand to show that the release lets
  // it go even in an inactive view.
  view->SetCapture();
  send(WM_LBUTTONUP, 90, 90);
  ZkPumpMessages();
  EXPECT_EQ(nullptr, CWnd::GetCapture());
  // Still at 0: the move from 50 to 90 above did not pan.
  EXPECT_NEAR(0, view->m_rectView.left, 1e-9);
  view->m_bUseTools = 1;
  const CPoint at = Px(50, 50);
  send(WM_LBUTTONDOWN, at.x, at.y);
  send(WM_LBUTTONUP, at.x, at.y);
  ZkPumpMessages();
  EXPECT_FALSE(view->IsActive());
  EXPECT_TRUE(Selected().empty());
  // the middle button pans in either state: it sets the anchor
  ZkMouseDown(view->m_hWnd, 33, 44, ZkMiddle);
  ZkMouseUp(view->m_hWnd, 33, 44, ZkMiddle);
  ZkPumpMessages();
  EXPECT_EQ(CPoint(33, 44), view->GetAnchor());
  EXPECT_EQ(nullptr, CWnd::GetCapture());
}

TEST_F(DrawView, SelectionToolCases) {
  Open(400, 300);
  struct Case {
    const char* name;
    std::vector<int> preselect;  // indexes of the three lines
    CPoint from, to;
    UINT mods;
    int canMove;
    std::vector<int> selected;  // indexes after the gesture
    int objects;                // images after it
    double dx;                  // how far line 0 moved
  };
  // line 0: (20,20)-(80,20); line 1: (20,100)-(80,100); line 2: (200,20)-(260,20)
  const Case cases[] = {
      {"click selects", {}, Px(50, 20), Px(50, 20), 0, 1, {0}, 3, 0},
      {"click replaces", {1}, Px(50, 20), Px(50, 20), 0, 1, {0}, 3, 0},
      {"shift click adds", {1}, Px(50, 20), Px(50, 20), MK_SHIFT, 1, {1, 0}, 3, 0},
      {"click on empty space empties", {0, 1}, Px(150, 200), Px(150, 200), 0, 1, {}, 3, 0},
      {"band selects what it crosses", {}, Px(10, 120), Px(60, 10), 0, 1, {0, 1}, 3, 0},
      {"shift band adds", {2}, Px(10, 120), Px(60, 90), MK_SHIFT, 1, {2, 1}, 3, 0},
      {"drag moves the selection", {0, 2}, Px(50, 20), Px(70, 20), 0, 1, {0, 2}, 3, 20},
      {"press on selected keeps it", {0, 1}, Px(50, 100), Px(50, 100), 0, 1, {0, 1}, 3, 0},
      {"no move when locked", {0}, Px(50, 20), Px(70, 20), 0, 0, {0}, 3, 0},
      {"ctrl drag leaves copies", {0}, Px(50, 20), Px(70, 20), MK_CONTROL, 1, {0}, 4, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the view, so that the counts and positions of a case do not depend on the one
    // before.
    view->Reset();
    UnitView();
    JLine* lines[3] = {Line(20, 20, 80, 20), Line(20, 100, 80, 100), Line(200, 20, 260, 20)};
    for (JLine* l : lines) view->Add(l);
    for (int i : c.preselect) view->Select(lines[i], 1);
    view->m_bCanMove = c.canMove;
    ZkAdvanceAndPump(1000);  // no double click with the previous case's press
    Drag(c.from, c.to, c.mods);
    std::vector<JImage*> want;
    for (int i : c.selected) want.push_back(lines[i]);
    EXPECT_EQ(want, Selected());
    EXPECT_EQ(c.objects, (int)Objects().size());
    EXPECT_NEAR(20 + c.dx, lines[0]->m_ptStart.x, 1e-9);
    EXPECT_NEAR(20, lines[0]->m_ptStart.y, 1e-9);
    if (c.objects == 4) {  // the copy stays where the original was
      // The copy is appended to the list, after the three lines at index 3.
      JLine* copy = dynamic_cast<JLine*>(Objects()[3]);
      ASSERT_NE(copy, nullptr);
      EXPECT_NEAR(20, copy->m_ptStart.x, 1e-9);
    }
    EXPECT_EQ(nullptr, CWnd::GetCapture());
  }
  view->m_bCanMove = 1;
}

TEST_F(DrawView, HandlesResizeAndShowTheirCursor) {
  Open(400, 300);
  UnitView();
  JLine* l = Line(20, 20, 80, 20);
  view->Add(l);
  view->Select(l, 0);
  // The line's end point carries a handle, so hovering there shows the cross. The point (150, 150)
  // touches nothing and brings the arrow back.
  ZkMouseMoveTo(view->m_hWnd, Px(80, 20).x, Px(80, 20).y);
  ZkPumpMessages();
  EXPECT_EQ(::LoadCursorW(NULL, IDC_CROSS), ::GetCursor());
  ZkMouseMoveTo(view->m_hWnd, Px(150, 150).x, Px(150, 150).y);
  ZkPumpMessages();
  EXPECT_EQ(::LoadCursorW(NULL, IDC_ARROW), ::GetCursor());
  Drag(Px(80, 20), Px(90, 50));
  EXPECT_EQ(CSelectTool::GetSelectMode(), 3);
  // Dragging the end handle leaves the start where it was and takes only the end to the release
  // point, so the line changes shape and does not move as a whole.
  EXPECT_EQ(JPoint3d(20, 20, 0), l->m_ptStart);
  EXPECT_NEAR(90, l->m_ptEnd.x, 1e-9);
  EXPECT_NEAR(50, l->m_ptEnd.y, 1e-9);
}

TEST_F(DrawView, LineAndPolylineTools) {
  Open(400, 300);
  UnitView();
  // a drag with a line shape draws a selected line
  CDrawTool::c_drawShape = line;
  Drag(Px(10, 10), Px(60, 40));
  ASSERT_EQ(1u, Objects().size());
  JLine* l = dynamic_cast<JLine*>(Objects()[0]);
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->m_ptStart.isEqualTo(JPoint3d(10, 10, 0), 1e-9));
  EXPECT_TRUE(l->m_ptEnd.isEqualTo(JPoint3d(60, 40, 0), 1e-9));
  EXPECT_EQ(std::vector<JImage*>{l}, Selected());
  // a click with it leaves nothing behind and selects instead (here: the line)
  for (DrawShape s : {line, rect, roundRect, ellipse}) {
    CDrawTool::c_drawShape = s;
    // The point (35, 25) is the middle of the line from (10, 10) to (60, 40), so once the click
    // has drawn nothing, the selection it falls back to finds that line.
    Click(Px(35, 25));
    EXPECT_EQ(1u, Objects().size());
    EXPECT_EQ(std::vector<JImage*>{l}, Selected());
    // The tool goes back to selection after the click, which is why the loop sets the shape anew
    // for each one.
    EXPECT_EQ(selection, CDrawTool::c_drawShape);
  }
  // a polyline: presses add points, a double click ends it
  view->Reset();
  CDrawTool::c_drawShape = poly;
  ZkMouseDown(view->m_hWnd, Px(10, 10).x, Px(10, 10).y);
  ZkMouseUp(view->m_hWnd, Px(10, 10).x, Px(10, 10).y);
  // No pause is needed before this press: it lands 90 pixels from the first one, too far away to
  // count as a double click.
  ZkMouseDown(view->m_hWnd, Px(100, 10).x, Px(100, 10).y);
  ZkMouseUp(view->m_hWnd, Px(100, 10).x, Px(100, 10).y);
  ZkPumpMessages();
  ASSERT_EQ(1u, Objects().size());
  JPolyLine* pl = dynamic_cast<JPolyLine*>(Objects()[0]);
  ASSERT_NE(pl, nullptr);
  // Two presses leave four points. The last two checked below sit one unit right of the presses,
  // at 10 + 1 and 100 + 1.
  ASSERT_EQ(4, pl->m_aPoint.GetSize());
  EXPECT_TRUE(pl->m_aPoint[0].isEqualTo(JPoint3d(10, 10, 0), 1e-9));
  EXPECT_TRUE(pl->m_aPoint[2].isEqualTo(JPoint3d(11, 10, 0), 1e-9));
  EXPECT_TRUE(pl->m_aPoint[3].isEqualTo(JPoint3d(101, 10, 0), 1e-9));
  EXPECT_EQ(4, CSelectTool::GetDragHandle());
  ZkDoubleClick(view->m_hWnd, Px(100, 10).x, Px(100, 10).y);
  ZkPumpMessages();
  EXPECT_EQ(selection, CDrawTool::c_drawShape);
  EXPECT_EQ(nullptr, CWnd::GetCapture());
  // The double click ends the polyline under way and must not start a second one.
  EXPECT_EQ(1u, Objects().size());
  // a press on its first point closes a new one
  CDrawTool::c_drawShape = poly;
  for (CPoint at : {Px(200, 200), Px(250, 200), Px(200, 200)}) {
    // Lets time pass before each press, so that none is paired with an earlier one into a double
    // click, which would end the polyline in another way.
    ZkAdvanceAndPump(1000);
    ZkMouseDown(view->m_hWnd, at.x, at.y);
    ZkMouseUp(view->m_hWnd, at.x, at.y);
  }
  ZkPumpMessages();
  EXPECT_EQ(selection, CDrawTool::c_drawShape);
  ASSERT_EQ(2u, Objects().size());
  EXPECT_EQ(4, dynamic_cast<JPolyLine*>(Objects()[1])->m_aPoint.GetSize());
  EXPECT_EQ(nullptr, CWnd::GetCapture());
}

TEST_F(DrawView, APolylineUnderWayEndsWithItsView) {
  Open(400, 300);
  UnitView();
  CDrawTool::c_drawShape = poly;
  ZkMouseDown(view->m_hWnd, 10, 10);
  ZkMouseUp(view->m_hWnd, 10, 10);
  ZkPumpMessages();
  ASSERT_EQ(1u, Objects().size());
  // The tool is shared and outlives the view, yet m_pDrawObj points at an image the view owns.
  // Destroying the view has to clear it, or the tool would keep a pointer to a deleted image.
  CPolyTool* tool = static_cast<CPolyTool*>(CDrawTool::FindTool(poly));
  ASSERT_EQ(Objects()[0], tool->m_pDrawObj);
  ::DestroyWindow(hFrame);  // the view and its images go
  EXPECT_EQ(nullptr, tool->m_pDrawObj);
  EXPECT_EQ(selection, CDrawTool::c_drawShape);
  // a new view draws a new polyline
  Open(400, 300);
  CDrawTool::c_drawShape = poly;
  ZkAdvanceAndPump(1000);
  ZkMouseDown(view->m_hWnd, 10, 10);
  ZkMouseUp(view->m_hWnd, 10, 10);
  ZkPumpMessages();
  ASSERT_EQ(1u, Objects().size());
  EXPECT_EQ(Objects()[0], tool->m_pDrawObj);
  // Ends the unfinished polyline, so that the shared tool is not left in the middle of one.
  tool->OnCancel();
}

TEST_F(DrawView, ShiftDoubleClickDeselects) {
  Open(400, 300);
  UnitView();
  JLine* a = Line(20, 20, 80, 20);
  JLine* b = Line(20, 100, 80, 100);
  view->Add(a);
  view->Add(b);
  view->Select(a, 1);
  view->Select(b, 1);
  ZkKeyDown(VK_SHIFT);
  // The double click falls on b, which is already selected. With Shift held, b has to end up
  // deselected while a stays selected.
  ZkDoubleClick(view->m_hWnd, Px(50, 100).x, Px(50, 100).y);
  ZkKeyUp(VK_SHIFT);
  ZkPumpMessages();
  EXPECT_EQ(std::vector<JImage*>{a}, Selected());
}

TEST_F(DrawView, HitTestTopmostWithinOnePixelExtentLast) {
  Open(400, 300);
  UnitView();
  JLine* under = Line(0, 50, 100, 50);
  JLine* over = Line(50, 0, 50, 100);
  // At x = 290 this line is at y = 200 + 0.5 * 90 = 245, far from the point (290, 205) tested
  // below, so that point can match by the extent alone.
  JLine* diag = Line(200, 200, 300, 250);  // extent 200..300 x 200..250
  view->Add(under);
  view->Add(over);
  view->Add(diag);
  struct Case {
    JPoint3d p;
    JImage* want;
  } cases[] = {
      {JPoint3d(50, 50), over},       // both: the later one wins
      {JPoint3d(20, 50.9), under},    // within a pixel
      {JPoint3d(20, 51.5), nullptr},  // beyond it
      {JPoint3d(290, 205), diag},     // inside the extent, away from the line
      {JPoint3d(150, 150), nullptr},
  };
  // Under UnitView a unit is a pixel, so 0.9 away from the line hits and 1.5 misses. Where two
  // lines cross at (50, 50), the one added later wins.
  for (const Case& c : cases) EXPECT_EQ(c.want, view->ObjectAt(c.p)) << c.p.x << "," << c.p.y;
}

TEST_F(DrawView, ZOrderMovesTheFirstSelected) {
  Open(400, 300);
  JLine* l[3] = {Line(0, 0, 1, 1), Line(0, 0, 2, 2), Line(0, 0, 3, 3)};
  for (JLine* x : l) view->Add(x);
  // Gives the view's list as indexes into l, so that the expected orders can be written as short
  // number lists.
  auto order = [&] {
    std::vector<int> v;
    for (JImage* o : Objects())
      for (int i = 0; i < 3; ++i)
        if (o == l[i]) v.push_back(i);
    return v;
  };
  view->OnObjectMoveBack();  // nothing selected: nothing moves
  EXPECT_EQ((std::vector<int>{0, 1, 2}), order());
  // From here one image is moved step by step. Back and Forward swap it with its neighbour, while
  // ToFront takes it to the end of the list and ToBack to the head.
  view->Select(l[1], 0);
  view->OnObjectMoveBack();
  EXPECT_EQ((std::vector<int>{1, 0, 2}), order());
  view->OnObjectMoveBack();  // the head stays
  EXPECT_EQ((std::vector<int>{1, 0, 2}), order());
  view->OnObjectMoveForward();
  EXPECT_EQ((std::vector<int>{0, 1, 2}), order());
  view->OnObjectMoveToFront();
  EXPECT_EQ((std::vector<int>{0, 2, 1}), order());
  view->OnObjectMoveForward();  // the tail stays
  EXPECT_EQ((std::vector<int>{0, 2, 1}), order());
  view->OnObjectMoveToBack();
  EXPECT_EQ((std::vector<int>{1, 0, 2}), order());
  EXPECT_EQ(1, view->GetGrid());
  view->OnViewGrid();
  EXPECT_EQ(0, view->GetGrid());
}

TEST_F(DrawView, UpdateHints) {
  Open(400, 300);
  JLine* a = Line(0, 0, 10, 10);
  JLine* b = Line(0, 0, 20, 20);
  view->Add(a);
  view->Add(b);
  view->Select(a, 0);
  // 3 removes the images of a list, never the selection's
  view->OnUpdate(nullptr, 3, reinterpret_cast<CObject*>(view->GetSelection()));
  EXPECT_EQ(2u, Objects().size());
  CDrawObjList list;
  list.AddTail(b);
  view->OnUpdate(nullptr, 3, reinterpret_cast<CObject*>(&list));
  EXPECT_EQ(std::vector<JImage*>{a}, Objects());
  delete b;  // the remover owns it
  // Hint 1 comes with an image and the others with null. None of them may change the images or the
  // selection.
  for (LPARAM hint : {0, 1, 2, 5}) view->OnUpdate(nullptr, hint, hint == 1 ? reinterpret_cast<CObject*>(a) : nullptr);
  EXPECT_EQ(std::vector<JImage*>{a}, Objects());
  EXPECT_EQ(std::vector<JImage*>{a}, Selected());
}

TEST_F(DrawView, CommandEnabling) {
  Open(400, 300);
  ::OpenClipboard(nullptr);
  ::EmptyClipboard();
  ::CloseClipboard();
  // The clipboard has just been emptied, so Paste starts disabled whatever was on it before the
  // test.
  EXPECT_FALSE(Enabled(ID_EDIT_SELECT_ALL));
  EXPECT_FALSE(Enabled(CViewDraw::ID_IMAGE_COPY));
  EXPECT_FALSE(Enabled(CViewDraw::ID_IMAGE_CUT));
  EXPECT_FALSE(Enabled(CViewDraw::ID_IMAGE_CLEAR));
  EXPECT_FALSE(Enabled(CViewDraw::ID_IMAGE_PASTE));
  JLine* a = Line(0, 0, 10, 10);
  view->Add(a);
  EXPECT_TRUE(Enabled(ID_EDIT_SELECT_ALL));
  // Copy needs a selection, while Select All needs just an image to be there.
  EXPECT_FALSE(Enabled(CViewDraw::ID_IMAGE_COPY));
  view->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);
  EXPECT_EQ(std::vector<JImage*>{a}, Selected());
  for (UINT id : {CViewDraw::ID_IMAGE_COPY, CViewDraw::ID_IMAGE_CUT, CViewDraw::ID_IMAGE_CLEAR}) EXPECT_TRUE(Enabled(id));
  view->SendMessage(WM_COMMAND, CViewDraw::ID_IMAGE_COPY);
  EXPECT_TRUE(Enabled(CViewDraw::ID_IMAGE_PASTE));
  view->SendMessage(WM_COMMAND, CViewDraw::ID_IMAGE_CLEAR);
  EXPECT_TRUE(Objects().empty());
  EXPECT_TRUE(Selected().empty());
  EXPECT_FALSE(Enabled(CViewDraw::ID_IMAGE_CLEAR));
}

TEST_F(DrawView, StatusPanesShowThePointAndTheCounts) {
  Open(400, 300);
  CStatusBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, CViewDraw::ID_STATUS_BAR));
  // The ID 0 is MFC's separator, which gives plain panes without text from a string resource.
  const UINT panes[3] = {0, 0, 0};
  bar.SetIndicators(panes, 3);
  frame->RecalcLayout();
  // The new bar takes height from the view, so rc has to be read again before UnitView and Px use
  // it.
  view->GetClientRect(&rc);
  UnitView();
  JLine* a = Line(20, 20, 80, 20);
  view->Add(a);
  view->Add(Line(0, 0, 5, 5));
  view->Select(a, 0);
  // off by default: nothing written
  ZkMouseMoveTo(view->m_hWnd, 100, 100);
  ZkPumpMessages();
  EXPECT_TRUE(bar.GetPaneText(1).IsEmpty());
  view->m_bShowStatus = 1;
  // Px cuts 150.5 to the pixel 150, which is why the pane shows 150.00.
  CPoint at = Px(150.5, 40);
  CPoint anchor = view->GetAnchor();
  ZkMouseMoveTo(view->m_hWnd, at.x, at.y);
  ZkPumpMessages();
  EXPECT_EQ(CString(L"150.00, 40.00"), bar.GetPaneText(1));
  EXPECT_EQ(CString(L"选中 1 实体, 全图 2 实体"), bar.GetPaneText(2));
  EXPECT_EQ(anchor, view->GetAnchor());  // hovering moves no zoom anchor
}

// --- clipboard ------------------------------------------------------------------------------

// Puts a block on the clipboard under the view's format.
void PutBlock(const std::vector<BYTE>& bytes) {
  // Asking for zero bytes would give no usable memory, so an empty block still gets one byte, too
  // few for the four-byte count. Once SetClipboardData has taken the handle, the system owns it,
  // and it is not freed here.
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
  if (!bytes.empty()) memcpy(::GlobalLock(h), bytes.data(), bytes.size());
  ::GlobalUnlock(h);
  ::OpenClipboard(nullptr);
  ::EmptyClipboard();
  ::SetClipboardData(CViewDraw::m_cfDraw, h);
  ::CloseClipboard();
}

// Appends the number with its lowest byte first: 2 becomes 02 00 00 00 and -5 becomes FB FF FF FF.
void Int32(std::vector<BYTE>& b, int v) {
  for (int i = 0; i < 4; ++i) b.push_back((BYTE)(v >> (8 * i)));
}
// An MFC archive string in UTF-16: the Unicode marker, then a byte length.
void Kind(std::vector<BYTE>& b, const char* ascii) {
  size_t n = strlen(ascii);
  // "LINE" becomes FF FE FF 04 and then 4C 00 49 00 4E 00 45 00. The length counts characters and
  // has to stay below 255, since FF in that place announces a longer form.
  b.insert(b.end(), {0xFF, 0xFE, 0xFF, (BYTE)n});
  for (size_t i = 0; i < n; ++i) b.insert(b.end(), {(BYTE)ascii[i], 0});
}
// An image's archive body, as the image writes it.
void Body(std::vector<BYTE>& b, JImage& img) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    img.Serialize(ar);
    // Closing flushes the archive's buffer into the file. Before that the length read below could
    // be too small.
    ar.Close();
  }
  // The length has to be read before Detach, which resets the file to empty. Detach also hands its
  // buffer to the caller, hence the free at the end.
  ULONGLONG n = f.GetLength();
  BYTE* p = f.Detach();
  b.insert(b.end(), p, p + n);
  free(p);
}

TEST_F(DrawView, PastesAHandMadeBlock) {
  Open(400, 300);
  JLine l1(JPoint3d(1, 2, 0), JPoint3d(3, 4, 0));
  JLine l2(JPoint3d(5, 6, 0), JPoint3d(7, 8, 0));
  std::vector<BYTE> b;
  // The block is a count followed by, for each image, its kind and its body. Building it by hand
  // checks the reader on its own, without relying on the view's copy command.
  Int32(b, 2);
  Kind(b, "LINE");
  Body(b, l1);
  Kind(b, "LINE");
  Body(b, l2);
  PutBlock(b);
  view->SendMessage(WM_COMMAND, CViewDraw::ID_IMAGE_PASTE);
  ASSERT_EQ(2u, Objects().size());
  EXPECT_TRUE(Objects()[0]->IsEqual(l1));
  EXPECT_TRUE(Objects()[1]->IsEqual(l2));
  EXPECT_TRUE(Selected().empty());
}

TEST_F(DrawView, CopyOfThreeThenPasteAppendsUnselectedCopies) {
  Open(400, 300);
  JImage* a = Line(0, 0, 10, 10);
  JPoint3dArray pts;
  pts.Add(JPoint3d(0, 0, 0));
  pts.Add(JPoint3d(5, 9, 0));
  pts.Add(JPoint3d(8, 1, 0));
  JImage* b = new JPolyLine(pts);
  JImage* c = new JCircle(JPoint3d(4, 4, 0), 3);
  JImage* d = Line(50, 50, 60, 60);
  for (JImage* x : {a, d, b, c}) view->Add(x);
  view->Select(c, 1);
  view->Select(a, 1);
  view->Select(b, 1);
  view->SendMessage(WM_COMMAND, CViewDraw::ID_IMAGE_COPY);
  view->SendMessage(WM_COMMAND, CViewDraw::ID_IMAGE_PASTE);
  // The originals fill positions 0 to 3 in the order they were added, and the copies follow from 4
  // on.
  std::vector<JImage*> all = Objects();
  ASSERT_EQ(7u, all.size());
  EXPECT_TRUE(Selected().empty());
  // in selection order, equal to the originals, new objects
  JImage* want[3] = {c, a, b};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(want[i], all[4 + i]);
    EXPECT_EQ(want[i]->IsA(), all[4 + i]->IsA());
    EXPECT_TRUE(want[i]->IsEqual(*all[4 + i]));
  }
  // cut: copies, then removes
  view->Select(d, 0);
  view->SendMessage(WM_COMMAND, CViewDraw::ID_IMAGE_CUT);
  // Cutting takes the seven images to six; the paste then appends the cut line at index 6.
  EXPECT_EQ(6u, Objects().size());
  view->SendMessage(WM_COMMAND, CViewDraw::ID_IMAGE_PASTE);
  ASSERT_EQ(7u, Objects().size());
  EXPECT_EQ(CString(L"LINE"), Objects()[6]->IsA());
}

TEST_F(DrawView, HostileBlocksEndCleanly) {
  Open(400, 300);
  JLine l1(JPoint3d(1, 2, 0), JPoint3d(3, 4, 0));
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    // How many images stay in the view after the paste, and below it whether the user is expected
    // to see a message.
    size_t kept;
    bool message;
  };
  // A block of a count and kinds, each kind followed by a line's body; with
  // cut the last body stops half way.
  auto block = [&](int count, std::vector<const char*> kinds, bool cut) {
    std::vector<BYTE> b;
    Int32(b, count);
    for (size_t i = 0; i < kinds.size(); ++i) {
      Kind(b, kinds[i]);
      std::vector<BYTE> body;
      Body(body, l1);
      // Halves the last body alone, so the kinds before it remain complete.
      size_t n = cut && i + 1 == kinds.size() ? body.size() / 2 : body.size();
      b.insert(b.end(), body.begin(), body.begin() + n);
    }
    return b;
  };
  std::vector<Case> cases = {
      {"huge count", block(0x7FFFFFFF, {"LINE"}, false), 0, true},
      {"negative count", block(-5, {}, false), 0, true},
      {"unknown kind first", block(2, {"NOSUCH", "LINE"}, false), 0, false},
      {"unknown kind in the middle", block(3, {"LINE", "NOSUCH", "LINE"}, false), 1, false},
      {"cut body", block(2, {"LINE", "LINE"}, true), 1, true},
  };
  cases.push_back({"empty block", {}, 0, true});
  // Images read before the bad spot stay. An unknown kind ends the reading silently, even if a
  // good line follows it. A count that cannot be right keeps nothing, although the huge one is
  // followed by a complete line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->Reset();
    PutBlock(c.bytes);
    // A new script for each case, so that its log holds just the messages of this paste.
    CZkUiScript ui;
    view->SendMessage(WM_COMMAND, CViewDraw::ID_IMAGE_PASTE);
    EXPECT_EQ(c.kept, Objects().size());
    for (JImage* o : Objects()) EXPECT_TRUE(o->IsEqual(l1));
    EXPECT_EQ(c.message, !ui.m_log.empty());
  }
}

// --- files ----------------------------------------------------------------------------------

TEST_F(DrawView, OpenSaveAndTheMissingFile) {
  Open(400, 300);
  view->Add(Line(0, 0, 100, 50));
  view->Add(new JCircle(JPoint3d(30, 30, 0), 10));
  std::string path = dir + "/pic.Jif";
  {
    CZkUiScript ui;
    // The answer is queued before the command, because the file dialog is modal and SendMessage
    // does not return until it is closed. Pending at 0 afterwards shows that the dialog did come
    // up.
    ui.FileAnswer(CString(path.c_str()));
    view->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    EXPECT_EQ(0, ui.Pending());
  }
  JImageArray want;
  // Clones, because the Reset below empties the view and the originals cannot be compared after
  // it.
  for (JImage* o : Objects()) want.Add(o->Clone());
  view->Reset();
  // Moves the view far away from the images, so that showing them after the open must come from a
  // fit.
  view->m_rectView = JRect(5000, 6000, 7000, 5000);
  {
    CZkUiScript ui;
    ui.FileAnswer(CString(path.c_str()));
    view->SendMessage(WM_COMMAND, ID_FILE_OPEN);
  }
  ASSERT_EQ(2u, Objects().size());
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(want[i]->IsEqual(*Objects()[i]));
  // fitted to them
  EXPECT_TRUE(view->m_rectView.IsContain(JRect(0, 50, 100, 0)));
  EXPECT_LT(view->m_rectView.Width(), 200);
  {
    CZkUiScript ui;
    ui.FileAnswer(CString((dir + "/missing.Jif").c_str()));
    view->SendMessage(WM_COMMAND, ID_FILE_OPEN);
  }
  // The images shown before are gone too: opening a missing file leaves an empty view and not the
  // old drawing.
  EXPECT_TRUE(Objects().empty());
  // a cancelled dialog changes nothing
  view->Add(Line(0, 0, 1, 1));
  {
    CZkUiScript ui;
    ui.Cancel();
    view->SendMessage(WM_COMMAND, ID_FILE_OPEN);
  }
  EXPECT_EQ(1u, Objects().size());
}

TEST_F(DrawView, PictureExportWritesAMetafile) {
  Open(400, 300);
  for (int i = 0; i < 3; ++i) view->Add(Line(0, i * 10, 100, i * 10 + 5));
  std::string path = dir + "/pic.wmf";
  {
    CZkUiScript ui;
    ui.FileAnswer(CString(path.c_str()));
    view->SendMessage(WM_COMMAND, CViewDraw::ID_IMAGE_SAVEAS);
    EXPECT_EQ(0, ui.Pending());
  }
  CMetaFile mf;
  // Reads the file back with the program's own reader first; an outside converter then checks that
  // others can read it as well.
  ASSERT_EQ(1, mf.Read(CString(path.c_str())));
  JImageArray back;
  mf.GetImages(back);
  EXPECT_EQ(3, back.GetSize());
  int status = 0;
  std::string svg = ZkRunCommand("wmf2svg '" + path + "' 2>/dev/null", &status);
  ASSERT_EQ(0, status);
  size_t n = 0;
  // A line may come out of the converter as any of three SVG elements, so all three are counted
  // and the sum has to be one for each line.
  for (size_t at = 0; (at = svg.find("<line", at)) != std::string::npos; ++at) ++n;
  for (size_t at = 0; (at = svg.find("<polyline", at)) != std::string::npos; ++at) ++n;
  for (size_t at = 0; (at = svg.find("<path", at)) != std::string::npos; ++at) ++n;
  EXPECT_EQ(3u, n) << svg;
}

// --- pixels and printing ----------------------------------------------------------------------

bool Reddish(COLORREF c) { return GetRValue(c) >= 100 && GetGValue(c) < 60 && GetBValue(c) < 60; }

TEST_F(DrawView, ARedLineLandsWhereTheMappingPutsIt) {
  Open(400, 300);
  UnitView();
  JLine* l = Line(40, 100, 240, 100);
  l->m_nColor = 1;  // red
  view->Add(l);
  view->Invalidate(FALSE);
  CRect f = InFrame();
  HBITMAP b = ZkRenderWindow(frame->m_hWnd);
  int cx = 0, cy = 0;
  DWORD* px = ZkBitmapPixels(b, &cx, &cy);
  // The bitmap shows the whole frame, so client coordinates are shifted by the view's place in it;
  // cx is the length of a pixel row.
  auto at = [&](int x, int y) { return views_draw::PixelOf(px, cx, f.left + x, f.top + y); };
  // red within a pixel of where the mapping puts the line, nowhere else
  int red = 0, black = 0, strays = 0;
  for (int y = 0; y < f.Height(); ++y)
    for (int x = 0; x < f.Width(); ++x) {
      COLORREF c = at(x, y);
      if (Reddish(c)) {
        ++red;
        // The line runs from x = 40 to 240, so one pixel of slack allows 39 to 241, and one row
        // above or below the mapped y.
        if (x < 39 || x > 241 || std::abs(y - Px(0, 100).y) > 1) ++strays;
      } else if (c == RGB(0, 0, 0)) {
        ++black;
      }
    }
  // Deleted after the loop, since px points into the bitmap's own pixels.
  DeleteObject(b);
  EXPECT_GT(red, 190);
  EXPECT_EQ(0, strays);
  // the whole client is painted without an erase: the black ground elsewhere
  EXPECT_EQ(f.Width() * f.Height(), red + black);
  // trackers only while the view is active
  view->Select(l, 0);
  HWND h = frame->m_hWnd;
  EXPECT_GT(CountIn(h, f, RGB(0, 0, 255), true), 0);
  // Called directly to deactivate the view while the line stays selected, so that the activation
  // alone decides whether the blue trackers are drawn.
  view->OnActivateView(FALSE, nullptr, view);
  EXPECT_EQ(0, CountIn(h, f, RGB(0, 0, 255), true));
}

TEST_F(DrawView, PageSizeFromThePrinter) {
  Open(400, 300);
  // No application object exists yet, so there is no printer to ask and the default size is used.
  // Constructing the CWinApp below registers it with MFC, and the same call then answers another
  // size. The order of the two calls is the point of the test.
  view->ComputePageSize();
  EXPECT_EQ(CSize(850, 1100), view->GetSize());
  CWinApp app(L"ViewDrawPrintTest");
  view->ComputePageSize();
  EXPECT_EQ(CSize(827, 1169), view->GetSize());
}

TEST_F(DrawView, PrintsOnePageWithTheDrawing) {
  Open(400, 300);
  UnitView();
  JLine* l = Line(40, 100, 240, 100);
  l->m_nColor = 1;
  view->Add(l);
  std::string pdf = dir + "/out.pdf";
  {
    CZkUiScript ui;
    // Sends the print job to a PDF file, which outside tools can then count and draw.
    ui.PrintAnswer(CString(pdf.c_str()));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_EQ(0, ui.Pending());
  }
  std::string info = ZkRunCommand("pdfinfo '" + pdf + "' 2>&1");
  ASSERT_NE(std::string::npos, info.find("Pages:")) << info;
  // The 6 is the length of "Pages:"; atoi skips the blanks before the number.
  EXPECT_EQ(1, atoi(info.c_str() + info.find("Pages:") + 6));
  int status = 0;
  ZkRunCommand("pdftoppm -r 50 -png '" + pdf + "' '" + dir + "/page' 2>&1", &status);
  ASSERT_EQ(0, status);
  std::string png;
  // The converter adds the page number to the name it is given, so the picture is found by its
  // extension.
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".png") png = e.path().string();
  ASSERT_FALSE(png.empty());
  CExBitmap bmp;
  ASSERT_EQ(1, bmp.LoadFile(CString(png.c_str())));
  int red = 0;
  for (int y = 0; y < bmp.GetHeight(); ++y)
    for (int x = 0; x < bmp.GetWidth(); ++x) {
      COLORREF c = bmp.GetPixel(x, y);
      if (GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80) ++red;
    }
  // At 50 dots an inch a thin line leaves few strongly red pixels, so the limit is low: it shows
  // that the line was printed, not where.
  EXPECT_GT(red, 5);
  EXPECT_EQ(CSize(850, 1100), view->GetSize());  // no application: the defaults
}

}  // namespace views_draw_test
