// The grid driven by synthetic mouse input: modes, clicks, the right button,
// the wheel, resizing by the dividers, title tips and scripted drags.
#include <afxole.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "GridCtrl.h"
#include "TitleTip.h"
#include "grid_test_util.h"

namespace {

using grid_test::GridOnWindow;

// The handle is tested first because IsWindowVisible needs a window; a tip without one counts as
// hidden.
BOOL Visible(CWnd& w) { return w.GetSafeHwnd() && w.IsWindowVisible(); }

// The virtual clock: presses far enough apart are not double clicks.
struct Clock {
  // The tests that use a Clock declare it ahead of the grid, so it is destroyed after the grid and
  // the override covers the grid's whole life. Time is then moved on by ZkAdvanceClock or
  // ZkAdvanceAndPump.
  Clock() { ZkSetClockOverride(133000000000000000ULL, 1000000ULL); }
  ~Clock() { ZkClearClockOverride(); }
};

// 6 x 5 cells with one heading row (20 px) and column (50 px): cell (r, c)
// spans x 50c..50c+49 and y 20r..20r+19.
struct MouseGrid : GridOnWindow {
  // The input reset and the pump come after the sizing, so that neither keys and buttons left by
  // an earlier test nor messages queued during set-up mix with the input of the test itself.
  explicit MouseGrid(int rows = 6, int cols = 5) : GridOnWindow(rows, cols, 1, 1) {
    Sizes(20, 50);
    ZkResetInput();
    ZkPumpMessages();
  }
  ~MouseGrid() { ZkResetInput(); }
  HWND h() { return grid->GetSafeHwnd(); }
  // Counts over the whole notices list, which keeps growing until a test clears it. A test that
  // wants the notices of one action clears the list just before that action.
  int Count(int code) {
    return (int)std::count_if(owner.notices.begin(), owner.notices.end(),
                              [&](const grid_test::Notice& n) { return n.code == code; });
  }
  // Keeps the order of arrival, so a test can compare the sequence of notices and not just their
  // number.
  std::vector<int> Codes() {
    std::vector<int> out;
    for (const auto& n : owner.notices) out.push_back(n.code);
    return out;
  }
};

TEST(GridMouse, PressesSetTheModeOfTheirArea) {
  // The points follow from the cell sizes: (75, 30) is column 75/50 = 1 and row 30/20 = 1. In the
  // heading row x 100 is the border between columns 1 and 2, and in the heading column y 40 is the
  // border between rows 1 and 2.
  struct {
    const char* what;
    int x, y;
    BOOL list;
    int mode;
  } cases[] = {
      {"cell", 75, 30, FALSE, 4}, {"cell in list mode", 75, 30, TRUE, 3}, {"heading row", 75, 5, FALSE, 2},
      {"heading column", 25, 50, FALSE, 3}, {"corner", 20, 10, FALSE, 1}, {"column divider", 100, 5, FALSE, 9},
      {"row divider", 20, 40, FALSE, 7},
  };
  for (const auto& c : cases) {
    // A new grid for each case, because a press moves the focus and list mode stays on; a second
    // press on the focus cell can lead to another mode, as the edit test below shows.
    MouseGrid g;
    if (c.list) g.grid->SetListMode(TRUE);
    // The move comes before the press as it would with a real mouse. Over a divider the hover
    // alone already sets mode 8 or 6, and the press then turns it into 9 or 7.
    ZkMouseMoveTo(g.h(), c.x, c.y);
    ZkMouseDown(g.h(), c.x, c.y);
    EXPECT_EQ(c.mode, g.grid->GetMouseMode()) << c.what;
    // In all of these areas the press takes the mouse capture, and the release must give up both
    // the capture and the mode. A capture left behind would send later mouse input to this grid.
    EXPECT_EQ(g.h(), ::GetCapture()) << c.what;
    ZkMouseUp(g.h(), c.x, c.y);
    EXPECT_EQ(0, g.grid->GetMouseMode()) << c.what;
    EXPECT_EQ(NULL, ::GetCapture()) << c.what;
  }
}

TEST(GridMouse, HoveringOnDividersSetsAndClearsTheirModes) {
  MouseGrid g;
  // Mode 8 belongs to a column divider and 6 to a row divider. The steps share one grid, so each 0
  // also proves that leaving a divider clears the mode set before it. The point (148, 10) is two
  // pixels short of the divider at x 150 and still counts as on it.
  struct {
    int x, y, mode;
  } steps[] = {{100, 5, 8}, {125, 5, 0}, {20, 40, 6}, {20, 30, 0}, {148, 10, 8}, {75, 30, 0}};
  for (const auto& s : steps) {
    ZkMouseMoveTo(g.h(), s.x, s.y);
    EXPECT_EQ(s.mode, g.grid->GetMouseMode()) << s.x << "," << s.y;
  }
  // With column resizing off, the same point that gave mode 8 in the first step must give 0.
  g.grid->SetColumnResize(FALSE);
  ZkMouseMoveTo(g.h(), 100, 5);
  EXPECT_EQ(0, g.grid->GetMouseMode());
}

TEST(GridMouse, APressOnTheFocusCellsTextPreparesAnEdit) {
  Clock clock;
  MouseGrid g;
  g.grid->SetItemText(2, 2, L"text");
  // The first click just moves the focus to cell (2, 2), since 125/50 = 2 and 50/20 = 2. The edit
  // is prepared by the second press, which finds the focus already there.
  ZkClick(g.h(), 125, 50);
  ASSERT_EQ(CCellID(2, 2), g.grid->GetFocusCell());
  // One millisecond past the double-click time makes the next press a single one; without it the
  // press would count as a double click.
  ZkAdvanceClock(::GetDoubleClickTime() + 1);
  ZkMouseDown(g.h(), 125, 50);
  EXPECT_EQ(10, g.grid->GetMouseMode());
  // Unlike the modes in the first test, mode 10 takes no capture. The press merely prepares the
  // edit, and the release opens it and brings the mode back to 0.
  EXPECT_NE(g.h(), ::GetCapture());
  ZkMouseUp(g.h(), 125, 50);
  EXPECT_TRUE(g.grid->IsItemEditing(2, 2));
  EXPECT_EQ(0, g.grid->GetMouseMode());
}

TEST(GridMouse, CtrlClicksAddAndRemoveCells) {
  Clock clock;
  MouseGrid g;
  ZkClick(g.h(), 75, 30);
  ZkKeyDown(VK_CONTROL);
  // This is cell (3, 3). No clock step is needed before it, because a double click also requires
  // both presses to be close together. Cell (2, 2) is checked below to show that the click adds
  // one cell and not the block between the two.
  ZkClick(g.h(), 175, 70);
  ZkKeyUp(VK_CONTROL);
  EXPECT_TRUE(g.grid->IsCellSelected(1, 1));
  EXPECT_TRUE(g.grid->IsCellSelected(3, 3));
  EXPECT_FALSE(g.grid->IsCellSelected(2, 2));
  ZkAdvanceClock(::GetDoubleClickTime() + 1);  // not a double click
  ZkKeyDown(VK_CONTROL);
  ZkClick(g.h(), 175, 70);
  ZkKeyUp(VK_CONTROL);
  EXPECT_TRUE(g.grid->IsCellSelected(1, 1));
  EXPECT_FALSE(g.grid->IsCellSelected(3, 3));
}

TEST(GridMouse, TheWheelScrollsWholeLinesOnly) {
  // Sixty rows leave enough room to scroll, so the ends of the range do not limit the steps.
  MouseGrid g(60, 3);
  g.grid->SetFocus();
  // A full notch of 120 moves three rows. A delta of 60 is half a notch and leaves row 1 on top;
  // -240 goes down two notches, 1 + 6 = 7; 120 goes back up, 7 - 3 = 4. The 7 also shows that the
  // earlier half notch was not carried over.
  struct {
    short delta;
    int top;
  } steps[] = {{60, 1}, {-240, 7}, {120, 4}};
  for (const auto& s : steps) {
    // The delta travels in the high word of wParam. The cast keeps the bits of a negative value,
    // so -240 becomes 0xFF10 and does not spill into the rest of the parameter.
    g.grid->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)s.delta), MAKELPARAM(10, 10));
    ZkPumpMessages();
    EXPECT_EQ(s.top, g.grid->GetTopleftNonFixedCell(TRUE).row) << s.delta;
  }
}

TEST(GridMouse, ARightClickOnAHeadingMovesTheFocusButReportsTheHeading) {
  MouseGrid g;
  // The point lies on heading cell (0, 2). The focus goes to (1, 2), the first body cell of that
  // column, while the notice keeps the heading's own row 0.
  ZkClick(g.h(), 125, 5, ZkRight);
  EXPECT_EQ(CCellID(1, 2), g.grid->GetFocusCell());
  ASSERT_EQ(1, g.Count(NM_RCLICK));
  // This refers into the notices vector, so the checks on it must come before the clear below,
  // which ends its life.
  const auto& n = g.owner.notices.back();
  EXPECT_EQ(0, n.row);
  EXPECT_EQ(2, n.col);
  g.owner.notices.clear();
  // The cells end at x 250 (5 x 50) and y 120 (6 x 20), so this point is outside them all. The
  // notice is still sent, with row -1.
  ZkClick(g.h(), 300, 200, ZkRight);
  ASSERT_EQ(1, g.Count(NM_RCLICK));
  EXPECT_EQ(-1, g.owner.notices.back().row);
}

TEST(GridMouse, AClickOnTheDragAreaClearsTheSelection) {
  MouseGrid g;
  g.grid->EnableDragAndDrop(TRUE);
  g.grid->SetSelectedRange(1, 1, 2, 2);
  // Drops the notices that selecting the range may have caused, so that the sequence compared
  // below belongs to the click alone.
  g.owner.notices.clear();
  ZkMouseMoveTo(g.h(), 51, 30);
  // With dragging enabled, x 51, one pixel inside the left edge of the selected cell (1, 1), gives
  // mode 11 instead of 4. No drag starts because the mouse does not move; the release then reports
  // the click first and clears the selection afterwards.
  ZkMouseDown(g.h(), 51, 30);
  EXPECT_EQ(11, g.grid->GetMouseMode());
  ZkMouseUp(g.h(), 51, 30);
  EXPECT_EQ((std::vector<int>{(int)NM_CLICK, GVN_SELCHANGING, GVN_SELCHANGED}), g.Codes());
  EXPECT_EQ(0, g.grid->GetSelectedCount());
}

TEST(GridMouse, AReleasePostsAClickCommandToTheOwner) {
  MouseGrid g;
  ZkClick(g.h(), 75, 30);
  ZkPumpMessages();
  ASSERT_EQ(1u, g.owner.commands.size());
  // The pair has the layout of a control's WM_COMMAND: the control id in the low word,
  // notification code 0 in the high word, and the window handle as the second parameter.
  EXPECT_EQ(MAKEWPARAM(1234, 0), g.owner.commands[0].first);
  EXPECT_EQ((LPARAM)g.h(), g.owner.commands[0].second);
  EXPECT_EQ(2, g.Count(GVN_SELCHANGED) + g.Count(NM_CLICK));
}

// --- resizing --------------------------------------------------------------------------------
TEST(GridResize, DividerHitTests) {
  MouseGrid g;
  // A divider reaches two pixels to either side: x 98 and 102 hit the one at 100, and 97 misses.
  // Column dividers respond in the heading row alone and row dividers in the heading column alone,
  // so (100, 30) and (60, 40) hit nothing. The outer edges at x 0 and y 0 are no dividers.
  struct {
    int x, y;
    BOOL col, row;
  } cases[] = {{100, 5, TRUE, FALSE}, {102, 5, TRUE, FALSE}, {98, 5, TRUE, FALSE}, {97, 5, FALSE, FALSE},
               {100, 30, FALSE, FALSE}, {1, 5, FALSE, FALSE}, {20, 40, FALSE, TRUE}, {20, 38, FALSE, TRUE}, {20, 37, FALSE, FALSE},
               {20, 1, FALSE, FALSE}, {60, 40, FALSE, FALSE}};
  for (auto& c : cases) {
    CPoint p(c.x, c.y);
    EXPECT_EQ(c.col, g.grid->MouseOverColumnResizeArea(p)) << c.x << "," << c.y;
    EXPECT_EQ(c.row, g.grid->MouseOverRowResizeArea(p)) << c.x << "," << c.y;
  }
}

// Goes through hover, press, move and release in the order a user would. Both points are client
// coordinates; with equal points it is a click that must leave the size alone.
void DragDivider(MouseGrid& g, int x0, int y0, int x1, int y1) {
  ZkMouseMoveTo(g.h(), x0, y0);
  ZkMouseDown(g.h(), x0, y0);
  ZkMouseMoveTo(g.h(), x1, y1);
  ZkMouseUp(g.h(), x1, y1);
}

TEST(GridResize, DraggingDividers) {
  // The new width is the release position less the column's left edge, not the distance moved:
  // from 101 to 121 gives 121 - 50 = 71. Releasing at 40 would give -10, which becomes 0 or, with
  // hiding off, 1. With column 2 hidden, the divider at 100 is also its right edge, so it opens to
  // 130 - 100 = 30. A merged heading 100 wide grows to 130 by changing column 1 to 80.
  struct {
    const char* what;
    std::function<void(CGridCtrl&)> arrange;
    int x0, y0, x1, y1;
    std::vector<int> widths;  // columns 1..3 afterwards
  } cases[] = {
      {"drag right", [](CGridCtrl&) {}, 100, 5, 130, 5, {80, 50, 50}},
      {"just right of the divider", [](CGridCtrl&) {}, 101, 5, 121, 5, {71, 50, 50}},
      {"past the left edge, hiding on", [](CGridCtrl&) {}, 100, 5, 40, 5, {0, 50, 50}},
      {"past the left edge, hiding off", [](CGridCtrl& gr) { gr.EnableColumnHide(FALSE); }, 100, 5, 40, 5, {1, 50, 50}},
      {"hidden neighbour, unhiding on", [](CGridCtrl& gr) { gr.SetColumnWidth(2, 0); }, 100, 5, 130, 5, {50, 30, 50}},
      {"hidden neighbour, unhiding off",
       [](CGridCtrl& gr) {
         gr.SetColumnWidth(2, 0);
         gr.EnableHiddenColUnhide(FALSE);
       },
       100, 5, 130, 5, {80, 0, 50}},
      {"merged block", [](CGridCtrl& gr) { gr.MergeCells(0, 1, 0, 2); }, 150, 5, 180, 5, {80, 50, 50}},
      {"no move", [](CGridCtrl&) {}, 100, 5, 100, 5, {50, 50, 50}},
  };
  for (auto& c : cases) {
    MouseGrid g;
    // Must run before the drag, since it hides columns, merges headings or changes switches that
    // decide which column the divider belongs to.
    c.arrange(*g.grid);
    DragDivider(g, c.x0, c.y0, c.x1, c.y1);
    // Column 0 is the heading column, so widths[0] is compared with column 1.
    for (int k = 0; k < 3; k++) EXPECT_EQ(c.widths[k], g.grid->GetColumnWidth(k + 1, 1)) << c.what << " col " << k + 1;
    EXPECT_EQ(0, g.grid->GetMouseMode()) << c.what;
  }
}

TEST(GridResize, RowsFollowTheirDividers) {
  MouseGrid g;
  // Row 1 starts at y 20, so a release at y 55 makes it 55 - 20 = 35 high. Row 2 is pushed down
  // and keeps its height.
  DragDivider(g, 20, 40, 20, 55);
  EXPECT_EQ(35, g.grid->GetRowHeight(1, 1));
  EXPECT_EQ(20, g.grid->GetRowHeight(2, 1));
}

TEST(GridResize, TheCursorIsConfinedWhileDragging) {
  MouseGrid g;
  ZkMouseMoveTo(g.h(), 100, 5);
  ZkMouseDown(g.h(), 100, 5);
  CRect clip;
  ::GetClipCursor(clip);
  CPoint origin(0, 0);
  // The clip rectangle is in screen coordinates, so the client origin has to be converted before
  // the two can be compared.
  g.grid->ClientToScreen(&origin);
  CRect client;
  g.grid->GetClientRect(client);
  // Column 1 starts at client x 50, and the cursor is held from one pixel to the right of that.
  // Its height is that of the whole client area, and the release must lift the limit again, back
  // to the full screen width.
  EXPECT_EQ(origin.x + 51, clip.left);
  EXPECT_EQ(client.Width() - 50, clip.Width());
  EXPECT_EQ(client.Height(), clip.Height());
  ZkMouseUp(g.h(), 100, 5);
  ::GetClipCursor(clip);
  EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN), clip.Width());
}

TEST(GridResize, TheTrackingLineRestoresThePixels) {
  MouseGrid g;
  // Paints whatever is pending first. Otherwise the reference pixels could be read from an
  // unpainted window and a later paint would be taken for the tracking line.
  g.grid->UpdateWindow();
  CClientDC dc(g.grid.get());
  const COLORREF before = dc.GetPixel(130, 100), beside = dc.GetPixel(160, 100);
  ZkMouseMoveTo(g.h(), 100, 5);
  ZkMouseDown(g.h(), 100, 5);
  // The drag runs in the heading row at y 5, yet the pixel at y 100 changes: the line reaches down
  // through the body. Moving on to x 160 must restore x 130 before the new line is checked.
  ZkMouseMoveTo(g.h(), 130, 5);
  EXPECT_NE(before, dc.GetPixel(130, 100));
  ZkMouseMoveTo(g.h(), 160, 5);
  EXPECT_EQ(before, dc.GetPixel(130, 100));
  EXPECT_NE(beside, dc.GetPixel(160, 100));
  ZkMouseUp(g.h(), 100, 5);  // back at the press: nothing changes
  EXPECT_EQ(beside, dc.GetPixel(160, 100));
  EXPECT_EQ(50, g.grid->GetColumnWidth(1, 1));
}

TEST(GridResize, ADoubleClickFitsTheColumnLeftOfTheDivider) {
  MouseGrid g;
  g.grid->SetItemText(1, 1, L"a rather long text for one cell");
  // A double click: press, release, the move Windows sends after the
  // capture goes, and the second press.
  ZkMouseMoveTo(g.h(), 101, 5);
  // One pixel right of the divider still means the column to its left, so column 1 grows to fit
  // its long text and column 2 stays at 50. A choice by the cell under the mouse would have
  // resized column 2.
  ZkMouseDown(g.h(), 101, 5);
  ZkMouseUp(g.h(), 101, 5);
  ZkMouseMoveTo(g.h(), 101, 5);
  ZkMouseDown(g.h(), 101, 5);
  ZkMouseUp(g.h(), 101, 5);
  EXPECT_GT(g.grid->GetColumnWidth(1, 1), 100);
  EXPECT_EQ(50, g.grid->GetColumnWidth(2, 1));
}

// --- title tips --------------------------------------------------------------------------------

TEST(GridTips, TheHoverTipFollowsTheCellUnderTheMouse) {
  Clock clock;
  MouseGrid g;
  g.grid->SetItemText(1, 1, L"first");
  g.grid->SetItemText(1, 2, L"first");
  g.grid->SetItemText(2, 1, L"second");
  g.grid->SetFocus();
  // One tip serves the hovered cells in turn, so this reference stays good while its text and
  // position change.
  CTitleTip& tip = g.grid->m_titleTip;
  ZkMouseMoveTo(g.h(), 75, 70);  // empty cell
  EXPECT_FALSE(Visible(tip));
  ZkMouseMoveTo(g.h(), 75, 30);
  ASSERT_TRUE(Visible(tip));
  EXPECT_STREQ(L"first", (LPCTSTR)tip.m_strShown);
  CRect shown;
  tip.GetWindowRect(shown);
  CPoint cell(50, 20);
  g.grid->ClientToScreen(&cell);
  // The tip's top is 21 pixels above the cell and its left edge 12 pixels in. Cell (1, 1) begins
  // at client (50, 20); its corner is converted because GetWindowRect reports screen coordinates.
  EXPECT_EQ(cell.y - 21, shown.top);
  EXPECT_EQ(cell.x + 12, shown.left);
  ZkMouseMoveTo(g.h(), 125, 30);  // same text: the tip stays
  EXPECT_TRUE(Visible(tip));
  ZkMouseMoveTo(g.h(), 75, 50);
  EXPECT_STREQ(L"second", (LPCTSTR)tip.m_strShown);
  // The tip lasts 1000 ms from being shown: it is still there after 999 and gone one millisecond
  // later.
  ZkAdvanceAndPump(999);
  EXPECT_TRUE(Visible(tip));
  ZkAdvanceAndPump(1);
  EXPECT_FALSE(Visible(tip));
  // One pixel within the same cell is enough to bring back a tip that has run out, though its text
  // has not changed.
  ZkMouseMoveTo(g.h(), 76, 50);
  EXPECT_TRUE(Visible(tip));
  // A key hides it and reaches the grid.
  g.grid->SetFocusCell(2, 1);
  ZkPressKey(VK_DOWN);
  EXPECT_FALSE(Visible(tip));
  EXPECT_EQ(CCellID(3, 1), g.grid->GetFocusCell());
}

TEST(GridTips, NoTipWithTheRightButtonHeldOrWhileEditing) {
  Clock clock;
  MouseGrid g;
  g.grid->SetItemText(1, 1, L"a");
  g.grid->SetItemText(2, 1, L"b");
  g.grid->SetFocus();
  // The press is on the empty cell (3, 1), and the move then enters (1, 1), which has text and
  // would show a tip if the button were up.
  ZkMouseDown(g.h(), 75, 70, ZkRight);
  ZkMouseMoveTo(g.h(), 75, 30);
  EXPECT_FALSE(Visible(g.grid->m_titleTip));
  ZkMouseUp(g.h(), 75, 30, ZkRight);
  // Opens the editor in (2, 1) directly; the move that follows goes over that same cell, which has
  // text too.
  g.grid->OnEditCell(2, 1, CPoint(-1, -1), VK_LBUTTON);
  ZkMouseMoveTo(g.h(), 75, 50);
  EXPECT_FALSE(Visible(g.grid->m_titleTip));
}

TEST(GridTips, TheTipIsMovedOntoTheScreen) {
  Clock clock;
  GridOnWindow w(3, 3, 0, 0, 300, 100);
  w.Sizes(20, 100);
  // Places the owner 250 pixels from the right edge and at the top of the screen. Column 2 starts
  // 200 pixels in, so a long tip would run off the right side, and a tip above row 0 would start
  // above the screen. Both limits are therefore put to the test.
  w.owner.MoveWindow(::GetSystemMetrics(SM_CXSCREEN) - 250, 0, 400, 200);
  w.grid->SetItemText(0, 2, L"a long text near the right edge of the screen");
  w.grid->SetFocus();
  ZkMouseMoveTo(w.grid->GetSafeHwnd(), 10, 10);
  ZkMouseMoveTo(w.grid->GetSafeHwnd(), 240, 10);
  ASSERT_TRUE(Visible(w.grid->m_titleTip));
  CRect shown;
  w.grid->m_titleTip.GetWindowRect(shown);
  EXPECT_LE(shown.right, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GE(shown.top, 0);
  // This test uses a plain GridOnWindow, which does not reset the input as MouseGrid's destructor
  // does.
  ZkResetInput();
}

// Records what reaches a window.
struct Recorder : CWnd {
  std::vector<UINT> messages;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Keeps just the button presses, so that painting and focus messages do not disturb the
    // comparison. Whatever arrives is still handed on to CWnd.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) messages.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(GridTips, ClicksOnATipReachTheWindowBelow) {
  Clock clock;
  Recorder below;
  ASSERT_TRUE(below.CreateEx(0, nullptr, L"below", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
  below.SetFocus();
  CTitleTip tip;
  tip.SetParentWnd(&below);
  // A click hides the tip, so each round shows it again. The second click comes within the
  // double-click time and arrives as a double click; before the third the clock is moved on, so it
  // is a plain press again.
  for (int k = 0; k < 3; k++) {
    tip.Show(CRect(10, 10, 110, 30), L"tip");
    ASSERT_TRUE(Visible(tip)) << k;
    if (k == 2) ZkAdvanceClock(::GetDoubleClickTime() + 1);
    ZkClick(tip.GetSafeHwnd(), 5, 5);
    EXPECT_FALSE(Visible(tip)) << k;
  }
  EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}), below.messages);
  // The same text is not shown twice; an empty rectangle shows nothing.
  tip.Show(CRect(10, 10, 10, 30), L"other");
  EXPECT_FALSE(Visible(tip));
  below.DestroyWindow();
  ZkResetInput();
}

TEST(GridTips, OneMessageTipPerRow) {
  Clock clock;
  MouseGrid g;
  g.grid->SetFocus();
  g.grid->ShowToolTipMessage(1, 1, L"first");
  g.grid->ShowToolTipMessage(1, 2, L"second");
  g.grid->ShowToolTipMessage(2, 1, L"third");
  // The map is keyed by row: three messages for two rows leave two entries. While the first
  // message of row 1 is showing, the second one for that row is dropped.
  ASSERT_EQ(2, g.grid->m_mapToolTip.GetCount());
  CTitleTip* pRow1 = nullptr;
  ASSERT_TRUE(g.grid->m_mapToolTip.Lookup(1, pRow1));
  EXPECT_STREQ(L"first", (LPCTSTR)pRow1->m_strShown);
  ZkAdvanceAndPump(1000);
  EXPECT_FALSE(Visible(*pRow1));
  // The entry outlives its display. After 1000 ms the tip is hidden, yet the same object takes the
  // new text, so pRow1 is still valid here.
  g.grid->ShowToolTipMessage(1, 2, L"second");
  EXPECT_STREQ(L"second", (LPCTSTR)pRow1->m_strShown);
  ZkResetInput();
}

// --- scripted drags --------------------------------------------------------------------------------
struct DragPair {
  Clock clock;
  MouseGrid a, b;
  DragPair() {
    for (MouseGrid* g : {&a, &b}) g->grid->EnableDragAndDrop(TRUE);
    b.owner.MoveWindow(520, 0, 500, 400);
  }
  // Presses on the left edge of cell (r, c) of `from`, moves a little (the
  // drag starts) and runs the script; then lets go of the button.
  void Drag(MouseGrid& from, int r, int c, std::vector<ZkDragStep> steps) {
    // One pixel inside the cell's left edge is the area where a press starts a drag instead of a
    // selection. The callers select the cells to be dragged beforehand.
    const int x = 50 * c + 1, y = 20 * r + 10;
    // Two drags in a row may press the same cell, as the picture test does; the clock step keeps
    // the second press from becoming a double click.
    ZkAdvanceClock(::GetDoubleClickTime() + 1);
    ZkMouseMoveTo(from.h(), x, y);
    ZkMouseDown(from.h(), x, y);
    steps.insert(steps.begin(), ZkDragMove(from.h(), x, y));
    // The script must be in place before the next move, because that move starts the drag and the
    // drag takes its steps from the script.
    ZkScriptDrag(steps);
    ZkMouseMoveTo(from.h(), x + 1, y);
    ZkMouseUp(from.h(), x + 1, y);
  }
};

TEST(GridDrag, AMoveToAnotherGridEmptiesTheSourceACopyKeepsIt) {
  for (DWORD keys : {0ul, (unsigned long)MK_CONTROL}) {
    DragPair p;
    p.a.grid->SetItemText(1, 1, L" x ");
    p.a.grid->SetItemText(1, 2, L"y");
    p.a.grid->SetSelectedRange(1, 1, 1, 2);
    // The drop point is cell (2, 2) of the other grid, so the two selected cells land in (2, 2)
    // and (2, 3). The text " x " arrives trimmed, while a copy leaves the source with its blanks.
    p.Drag(p.a, 1, 1, {ZkDragMove(p.b.h(), 125, 50, keys), ZkDragDrop(p.b.h(), 125, 50, keys)});
    EXPECT_STREQ(L"x", (LPCTSTR)p.b.grid->GetItemText(2, 2)) << keys;
    EXPECT_STREQ(L"y", (LPCTSTR)p.b.grid->GetItemText(2, 3)) << keys;
    EXPECT_EQ(keys ? CString(L" x ") : CString(), p.a.grid->GetItemText(1, 1)) << keys;
    EXPECT_EQ(1, p.a.Count(GVN_BEGINDRAG));
    // After the drop the target must be free of its drop highlight and of the timer that scrolls
    // during a drag.
    EXPECT_EQ(0u, p.b.grid->GetItemState(2, 2) & GVIS_DROPHILITED);
    EXPECT_EQ(0, p.b.grid->m_nScrollTimer);
  }
}

TEST(GridDrag, ADropOnTheSameGridCopies) {
  DragPair p;
  p.a.grid->SetItemText(1, 1, L"x");
  p.a.grid->SetSelectedRange(1, 1, 1, 1);
  // No key is held, which across two grids would mean a move; within one grid the source cell
  // keeps its text all the same.
  p.Drag(p.a, 1, 1, {ZkDragMove(p.a.h(), 175, 70), ZkDragDrop(p.a.h(), 175, 70)});
  EXPECT_STREQ(L"x", (LPCTSTR)p.a.grid->GetItemText(3, 3));
  EXPECT_STREQ(L"x", (LPCTSTR)p.a.grid->GetItemText(1, 1));
}

TEST(GridDrag, PicturesAreExchangedInOneGridAndHandedOverAcrossGrids) {
  DragPair p;
  for (MouseGrid* g : {&p.a, &p.b}) g->grid->m_bDragPicture = 1;
  p.a.grid->SetItemText(1, 1, L"A");
  p.a.grid->SetItemText(3, 3, L"B");
  p.b.grid->SetItemText(2, 2, L"C");
  p.a.grid->SetSelectedRange(1, 1, 1, 1);
  // With picture dragging on, a drop in the same grid swaps the two cells: A from (1, 1) and B
  // from (3, 3) change places. The text drag above would have overwritten the target.
  p.Drag(p.a, 1, 1, {ZkDragMove(p.a.h(), 175, 70), ZkDragDrop(p.a.h(), 175, 70)});
  EXPECT_STREQ(L"B", (LPCTSTR)p.a.grid->GetItemText(1, 1));
  EXPECT_STREQ(L"A", (LPCTSTR)p.a.grid->GetItemText(3, 3));
  ASSERT_EQ(1, p.a.Count(GVN_PICSWAPPED));
  // Both grids have the same control id: the source grid still keeps its cell.
  p.a.grid->SetSelectedRange(1, 1, 1, 1);
  p.Drag(p.a, 1, 1, {ZkDragMove(p.b.h(), 125, 50), ZkDragDrop(p.b.h(), 125, 50)});
  EXPECT_STREQ(L"B", (LPCTSTR)p.b.grid->GetItemText(2, 2));
  EXPECT_STREQ(L"B", (LPCTSTR)p.a.grid->GetItemText(1, 1));
  EXPECT_STREQ(L"A", (LPCTSTR)p.a.grid->GetItemText(3, 3));
  EXPECT_EQ(1, p.b.Count(GVN_PICDROPPED));
  // Still 1 from the first drag: the drop on the other grid replaces C there and is reported to
  // that grid's owner as a drop, not as a swap.
  EXPECT_EQ(1, p.a.Count(GVN_PICSWAPPED));
}

TEST(GridDrag, APictureDragAfterATextDragTakesItsOwnCell) {
  DragPair p;
  p.a.grid->SetItemText(1, 1, L"text");
  p.a.grid->SetSelectedRange(1, 1, 1, 1);
  p.Drag(p.a, 1, 1, {ZkDragMove(p.b.h(), 75, 30, MK_CONTROL), ZkDragDrop(p.b.h(), 75, 30, MK_CONTROL)});
  ASSERT_STREQ(L"text", (LPCTSTR)p.b.grid->GetItemText(1, 1));
  p.b.grid->m_bDragPicture = 1;
  p.b.grid->SetItemText(2, 2, L"pic");
  p.b.grid->SetSelectedRange(2, 2, 2, 2);
  // The second grid has just been a drop target and is now the source. The drag must take its own
  // cell (2, 2) and nothing left from the text drag; swapping with the empty (3, 3) leaves (2, 2)
  // empty.
  p.Drag(p.b, 2, 2, {ZkDragMove(p.b.h(), 175, 70), ZkDragDrop(p.b.h(), 175, 70)});
  EXPECT_STREQ(L"pic", (LPCTSTR)p.b.grid->GetItemText(3, 3));
  EXPECT_TRUE(p.b.grid->GetItemText(2, 2).IsEmpty());
}

}  // namespace
