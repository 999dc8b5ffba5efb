// Check cells: their box, text rectangle and extent, clicks through the
// window layer's mouse input, and the linked modes.
#include <gtest/gtest.h>

#include <winlocale.h>
#include <wndmetrics.h>

#include "CheckComboBox.h"
#include "GridCellCheck.h"
#include "GridCellCombo.h"
#include "GridCtrl.h"
#include "IntArray.h"
#include "grid_test_util.h"

namespace {

using grid_test::GridOnWindow;

// 7 x 4 cells, one heading row (20 px) and column (60 px): cell (r, c) spans
// x 60c..60c+59, y 20r..20r+19.
struct CheckGrid : GridOnWindow {
  // Column 1 is all check cells below the heading, and (3, 2) is one more. Cell (3, 3) stays
  // plain, which the linked-mode test relies on.
  CheckGrid() : GridOnWindow(7, 4, 1, 1) {
    Sizes(20, 60);
    ZkResetInput();
    for (int r = 1; r < 7; r++) EXPECT_TRUE(grid->SetCellType(r, 1, 3));
    grid->SetCellType(3, 2, 3);
    grid->UpdateWindow();
  }
  ~CheckGrid() { ZkResetInput(); }
  CGridCellCheck* Check(int r, int c) { return dynamic_cast<CGridCellCheck*>(grid->GetCell(r, c)); }
  // Counts for the whole grid and since the start of the test, so the expected numbers below add
  // up.
  int EndEdits() {
    int n = 0;
    for (auto& x : owner.notices) n += x.code == GVN_ENDLABELEDIT ? 1 : 0;
    return n;
  }
};

TEST(GridCheck, TextStartsRightOfTheBoxAndTheExtentGrowsByIt) {
  CGridCtrl grid(3, 3, 1, 1);
  grid.SetDefCellMargin(4);
  ASSERT_TRUE(grid.SetCellType(1, 1, 3));
  ASSERT_EQ(3, grid.GetCellType(1, 1));
  CGridCellCheck* check = dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 1));
  ASSERT_NE(nullptr, check);
  ASSERT_EQ(17, ::GetSystemMetrics(SM_CXHSCROLL));
  // A plain cell on the same grid has the same font and margin, so any difference between the two
  // comes from the box.
  CGridCell plain;
  plain.SetGrid(&grid);
  check->SetText(L"abc");
  plain.SetText(L"abc");
  CRect base(10, 10, 200, 30), text(base), plainText(base);
  ASSERT_TRUE(check->GetTextRect(text));
  ASSERT_TRUE(plain.GetTextRect(plainText));
  // 25 is the scroll bar metric of 17 checked above plus a margin of 4 on each side. The extent
  // grows by the same 25 in both directions.
  EXPECT_EQ(plainText.left + 25, text.left);
  EXPECT_EQ(plainText.right, text.right);
  // never past the right edge
  CRect narrow(10, 10, 20, 30);
  ASSERT_TRUE(check->GetTextRect(narrow));
  // The rectangle is 10 wide, less than the 25 wanted, so the left edge stops at the right one:
  // the text area is empty but never turned inside out.
  EXPECT_EQ(narrow.right, narrow.left);
  CSize a = check->GetCellExtent(NULL), b = plain.GetCellExtent(NULL);
  EXPECT_EQ(b.cx + 25, a.cx);
  EXPECT_EQ(b.cy + 25, a.cy);
  // never drawn: SetCheck only stores
  EXPECT_EQ(0, check->SetCheck(5));
  // The value is kept as given and not reduced to 0 or 1.
  EXPECT_EQ(5, check->GetCheck());
}

TEST(GridCheck, AClickOnTheBoxTogglesAndNotifiesOnceAClickBesideItDoesNothing) {
  // the virtual clock keeps presses apart: no double clicks
  ZkSetClockOverride(133000000000000000ULL, 1000000ULL);
  CheckGrid g;
  // a press on the focus cell of an editable grid edits its text instead
  g.grid->SetEditable(FALSE);
  HWND h = g.grid->GetSafeHwnd();
  // the box of (2, 1) spans x 63..79, y 41..57
  struct Step {
    int x, y;
    int check, notices;
  } steps[] = {{70, 48, 1, 1}, {110, 48, 1, 1}, {75, 52, 0, 2}, {82, 48, 0, 2}, {78, 50, 1, 3}};
  for (const auto& s : steps) {
    ZkClick(h, s.x, s.y);
    ZkPumpMessages();
    g.grid->UpdateWindow();
    EXPECT_EQ(s.check, g.Check(2, 1)->GetCheck()) << s.x << "," << s.y;
    EXPECT_EQ(s.notices, g.EndEdits()) << s.x << "," << s.y;
  }
  EXPECT_EQ(L"", g.grid->GetItemText(2, 1));  // the text never follows the check
  ZkClearClockOverride();
  // the box's edges, relative to the cell: 3..19 by 1..17
  struct Edge {
    CPoint at;
    bool inside;
  } edges[] = {{{3, 1}, true}, {{19, 17}, true}, {{2, 5}, false}, {{20, 5}, false}, {{10, 18}, false}};
  for (const auto& e : edges) {
    // Each hit turns the check over, so the test compares with the state just before the click and
    // not with a fixed value.
    int before = g.Check(2, 1)->GetCheck();
    g.Check(2, 1)->OnClick(e.at);
    EXPECT_EQ(e.inside, before != g.Check(2, 1)->GetCheck()) << e.at.x << "," << e.at.y;
  }
}

TEST(GridCheck, LinkedModesSetTheSelectedRowsOrColumnsWithOneNotification) {
  CheckGrid g;
  g.grid->SetItemText(2, 2, L"plain");
  CGridCellCheck* c = g.Check(2, 1);
  // Mode 1 works down the clicked cell's column over the selected rows: rows 2 and 5 take the new
  // state, the other four stay at 0.
  c->m_nLinkMode = 1;
  CIntArray rows;
  rows.Add(2);
  rows.Add(5);
  g.grid->SetSelectRows(rows);
  g.grid->SetFocusCell(2, 1);
  c->OnClick(CPoint(8, 8));
  for (int r = 1; r < 7; r++) EXPECT_EQ(r == 2 || r == 5 ? 1 : 0, g.Check(r, 1)->GetCheck()) << r;
  EXPECT_EQ(1, g.EndEdits());
  EXPECT_EQ(GVN_ENDLABELEDIT, g.owner.notices.back().code);
  // The single notice names the cell that was clicked; nothing is sent for row 5.
  EXPECT_EQ(2, g.owner.notices.back().row);
  EXPECT_EQ(1, g.owner.notices.back().col);

  // mode 2 over columns 1 to 3 of row 3: the plain cell in column 3 stays
  CGridCellCheck* d = g.Check(3, 1);
  d->m_nLinkMode = 2;
  // The selection lies in row 1 and the click in row 3: only the columns of the selection count,
  // and the row is that of the clicked cell.
  g.grid->SetSelectedRange(1, 1, 1, 3);
  g.grid->SetFocusCell(3, 1);
  d->OnClick(CPoint(8, 8));
  EXPECT_EQ(1, g.Check(3, 1)->GetCheck());
  EXPECT_EQ(1, g.Check(3, 2)->GetCheck());
  EXPECT_EQ(L"", g.grid->GetItemText(3, 3));
  // One more than before, although two cells changed.
  EXPECT_EQ(2, g.EndEdits());
}

TEST(GridCheck, CopiesKeepTheStateAndTheCellTypeChangesKeepTheText) {
  CGridCtrl grid(3, 3, 1, 1);
  grid.SetItemText(1, 1, L"keep");
  ASSERT_TRUE(grid.SetCellType(1, 1, 3));
  EXPECT_EQ(L"keep", grid.GetItemText(1, 1));
  CGridCellCheck* a = dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 1));
  a->SetCheck(1);
  a->m_nLinkMode = 2;
  CGridCellCheck b;
  // Assigned through the base class, as code that does not know the cell's class would do it;
  // state, link mode and text all have to come along.
  b = *static_cast<CGridCellBase*>(a);
  EXPECT_EQ(1, b.GetCheck());
  EXPECT_EQ(2, b.m_nLinkMode);
  EXPECT_EQ(L"keep", CString(b.GetText()));
}

// --- check-combo boxes and cells -----------------------------------------------------------------
struct SeparatorScope {
  explicit SeparatorScope(const wchar_t* s) { ZkSetLocaleListSeparator(s); }
  // Goes back to a comma, not to the value found before, so these scopes should not be nested.
  ~SeparatorScope() { ZkSetLocaleListSeparator(L","); }
};

TEST(GridCheckCombo, TheTextJoinsTheTickedItemsInListOrder) {
  GridOnWindow g(1, 1);
  // The locale's separator is trimmed and followed by one blank: ";  " gives "a; e". An empty one
  // falls back to a semicolon. Ticking 3 before 1 still gives "b, d", and a single item shows no
  // separator at all.
  struct Case {
    const wchar_t* separator;
    std::vector<int> ticks;  // in the order of ticking
    const wchar_t* text;
  } cases[] = {
      {L",", {3, 1}, L"b, d"}, {L"", {1, 3}, L"b; d"}, {L";  ", {0, 4}, L"a; e"}, {L",", {}, L""}, {L"|", {2}, L"c"},
  };
  for (const auto& c : cases) {
    SeparatorScope scope(c.separator);
    CCheckComboBox box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 150, 200), &g.owner, 77));
    // The low two bits hold the kind of combo box. It was asked for as CBS_DROPDOWN but must end
    // up as a drop-down list, whose text cannot be typed into.
    EXPECT_EQ((DWORD)CBS_DROPDOWNLIST, box.GetStyle() & 3);
    for (const wchar_t* item : {L"a", L"b", L"c", L"d", L"e"}) box.AddString(item);
    for (int i : c.ticks) EXPECT_GE(box.SetCheck(i, TRUE), 0);
    CString text;
    box.GetWindowText(text);
    EXPECT_EQ(c.text, text);
    EXPECT_EQ(CString(c.text).GetLength(), box.GetWindowTextLength());
    box.DestroyWindow();
  }
  CCheckComboBox empty;
  ASSERT_TRUE(empty.Create(WS_CHILD, CRect(0, 0, 100, 100), &g.owner, 78));
  empty.SelectAll(FALSE);
  // With no items, SelectAll does nothing and an index that does not exist gives CB_ERR.
  EXPECT_EQ(CB_ERR, empty.SetCheck(0, TRUE));
  EXPECT_EQ(CB_ERR, empty.GetCheck(3));
  empty.AddString(L"x");
  empty.AddString(L"y");
  empty.SelectAll(TRUE);
  CString text;
  empty.GetWindowText(text);
  EXPECT_EQ(L"x, y", text);
  wchar_t small[3];
  // The buffer takes two characters and the ending zero, "x,", but the answer is the full length
  // of "x, y", 4, and not the number copied.
  EXPECT_EQ(4, (int)empty.SendMessage(WM_GETTEXT, 3, (LPARAM)small));
  EXPECT_EQ(CString(L"x,"), CString(small));
}

struct CheckComboGrid : GridOnWindow {
  CheckComboGrid() : GridOnWindow(4, 3, 1, 1) {
    Sizes(20, 80);
    ZkResetInput();
    EXPECT_TRUE(grid->SetCellType(1, 1, RUNTIME_CLASS(CGridCellCheckCombo)));
    CStringArray options;
    for (const wchar_t* item : {L"red", L"green", L"blue", L"cyan", L"grey"}) options.Add(item);
    dynamic_cast<CGridCellCheckCombo*>(grid->GetCell(1, 1))->SetOptions(options);
    // The cell's text names two options on purpose: the test shows that they are not ticked when
    // the list opens.
    grid->SetItemText(1, 1, L"green, blue");
    grid->SetFocusCell(1, 1);
    grid->SetSelectedRange(1, 1, 1, 1);
    grid->SetFocus();
  }
  ~CheckComboGrid() { ZkResetInput(); }
  // Finds the box as the grid's child with control ID 8. The result is NULL when no edit is open,
  // which the test uses to see that the box is gone.
  CCheckComboBox* List() { return dynamic_cast<CCheckComboBox*>(CWnd::FromHandle(::GetDlgItem(grid->GetSafeHwnd(), 8))); }
  // The dropped list of a combo box is not a child of the grid but a window of its own below the
  // desktop, so the desktop's children are searched for the first visible one of that class.
  HWND OpenList() {
    for (HWND h = ::GetWindow(::GetDesktopWindow(), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      wchar_t cls[32] = {0};
      ::GetClassName(h, cls, 32);
      if (CString(cls) == L"ComboLBox" && ::IsWindowVisible(h)) return h;
    }
    return NULL;
  }
  void Press(UINT vk) {
    ZkPressKey(vk);
    ZkPumpMessages();
  }
};

TEST(GridCheckCombo, ClicksAndABlankTickItemsTheListStaysOpenAndReturnStoresTheJoinedText) {
  ZkSetClockOverride(133000000000000000ULL, 1000000ULL);  // clicks apart: no double clicks
  CheckComboGrid g;
  g.Press(VK_RETURN);
  CCheckComboBox* list = g.List();
  ASSERT_NE(nullptr, list);
  EXPECT_TRUE(g.grid->GetCell(1, 1)->IsEditing());
  // The cell is editing, yet it reports no edit window; the box has to be reached through List().
  EXPECT_EQ(nullptr, g.grid->GetCell(1, 1)->GetEditWnd());
  EXPECT_TRUE(list->GetDroppedState());
  // a new edit starts with nothing ticked, whatever the cell held
  for (int i = 0; i < 5; i++) EXPECT_EQ(0, list->GetCheck(i)) << i;
  HWND open = g.OpenList();
  ASSERT_NE(nullptr, open);
  ::UpdateWindow(open);  // the first paint hands the list box over
  EXPECT_EQ(open, list->m_hDropList);
  // Clicks are aimed at the middle of a row: item 3 lies at 3 * h + h / 2.
  int h = list->GetItemHeight(0);
  ZkClick(open, 30, 3 * h + h / 2);  // cyan
  ZkPumpMessages();
  EXPECT_EQ(1, list->GetCheck(3));
  EXPECT_TRUE(list->GetDroppedState());
  // The very same window is still showing, so the list was not closed and opened again by the
  // click.
  EXPECT_EQ(g.OpenList(), open);
  ZkClick(open, 30, 0 * h + h / 2);  // red
  ZkPumpMessages();
  ZkClick(open, 60, 0 * h + h / 2);  // red again: off
  ZkPumpMessages();
  EXPECT_EQ(0, list->GetCheck(0));
  // the blank toggles the current item
  g.Press(VK_DOWN);
  g.Press(VK_DOWN);
  ZkTypeText(L" ");
  ZkPumpMessages();
  // The current item is asked for and not assumed; the stored text below shows that it is green.
  EXPECT_EQ(1, list->GetCheck(list->GetCurSel()));
  CString shown;
  list->GetWindowText(shown);
  g.Press(VK_RETURN);
  EXPECT_EQ(shown, g.grid->GetItemText(1, 1));
  // Cyan was ticked first, but the text follows the list. The old "green, blue" is replaced, not
  // added to.
  EXPECT_EQ(L"green, cyan", g.grid->GetItemText(1, 1));
  EXPECT_FALSE(g.grid->GetCell(1, 1)->IsEditing());
  EXPECT_EQ(nullptr, g.List());
  // the next edit starts unticked again
  g.grid->SetFocus();
  // The grid has the focus again, so Return opens a new edit and does not reach the closed box.
  g.Press(VK_RETURN);
  ASSERT_NE(nullptr, g.List());
  for (int i = 0; i < 5; i++) EXPECT_EQ(0, g.List()->GetCheck(i)) << i;
  g.Press(VK_RETURN);
  // Ending an edit with nothing ticked stores an empty text, so opening the list and pressing
  // Return clears the cell.
  EXPECT_EQ(L"", g.grid->GetItemText(1, 1));
  ZkClearClockOverride();
}

}  // namespace
