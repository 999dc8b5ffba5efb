// The keyboard and in-place editing, driven through synthetic keys.
#include <gtest/gtest.h>

#include <vector>

#include "GridCtrl.h"
#include "InPlaceEdit.h"
#include "grid_test_util.h"

namespace {

using grid_test::GridOnWindow;

// Records the clipboard member the Ctrl shortcuts call and sets the anchor.
class CKeyGrid : public CGridCtrl {
 public:
  using CGridCtrl::CGridCtrl;
  int copies = 0;
  // Does not call the base, so the test leaves the clipboard alone.
  void OnEditCopy() override { copies++; }
  void Anchor(int row, int col) { m_idSelectStart = CCellID(row, col); }
  // Lets a test put the grid in the state where keys are ignored (0) and take it out again (-1),
  // without moving a mouse.
  void DragArea(int area) { m_nDragArea = area; }
};

// A keyboard-ready grid in a real window, with an owner that records notices and can answer them.
// The owner is declared first because the grid's window is its child and needs it for as long as
// it lives.
struct KeyGrid {
  grid_test::NotifyOwner owner;
  std::unique_ptr<CKeyGrid> grid;
  KeyGrid(int rows, int cols, int cx = 400, int cy = 300) {
    // Keys held down by an earlier test would act as modifiers here, so the input state is cleared
    // at both ends of the fixture's life.
    ZkResetInput();
    EXPECT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, cx + 100, cy + 100, nullptr,
                               nullptr));
    grid.reset(new CKeyGrid(rows, cols, 1, 1));
    EXPECT_TRUE(grid->Create(CRect(0, 0, cx, cy), &owner, 1234, WS_CHILD | WS_VISIBLE));
    for (int r = 0; r < rows; r++) grid->SetRowHeight(r, 20);
    for (int c = 0; c < cols; c++) grid->SetColumnWidth(c, 60);
    // Comes after the sizes, so that the bars are worked out from the final row heights and column
    // widths.
    grid->ResetScrollBars();
    grid->SetFocus();
  }
  ~KeyGrid() {
    ZkResetInput();
    // The grid goes before the owner: destroying the owner's window first would take the child
    // window away from under a live grid object.
    grid.reset();
    if (::IsWindow(owner.GetSafeHwnd())) owner.DestroyWindow();
  }
  // Puts focus cell, selection and anchor on the same cell, so that a later Shift+arrow extends
  // from there. The last call gives the grid the keyboard; without it the synthetic keys could go
  // to another window.
  void Focus(int row, int col) {
    grid->SetFocusCell(row, col);
    grid->SetSelectedRange(row, col, row, col);
    grid->Anchor(row, col);
    grid->SetFocus();
  }
  // The key is only queued until the messages are pumped, so the focus cell is read after that.
  // The modifiers are MK_ flags.
  CCellID Press(UINT vk, UINT mods = 0) {
    ZkPressKey(vk, mods);
    ZkPumpMessages();
    return grid->GetFocusCell();
  }
  // Null when the cell is not being edited; the tests use that to tell whether a box is open.
  CWnd* Editor(int row, int col) { return grid->GetCell(row, col)->GetEditWnd(); }
  CString EditorText(int row, int col) {
    CString text;
    if (CWnd* e = Editor(row, col)) e->GetWindowText(text);
    return text;
  }
  // Counts from the last time the notices were cleared, so a test clears them just before the step
  // it measures.
  int Count(int code) {
    int n = 0;
    for (auto& x : owner.notices) n += x.code == code ? 1 : 0;
    return n;
  }
};

TEST(GridKeys, NavigationTable) {
  struct Case {
    const char* what;
    CCellID start;
    UINT vk, mods;
    CCellID expect;
  } cases[] = {
      {"down skips a zero-height row", {2, 2}, VK_DOWN, 0, {4, 2}},
      {"up stops at the first body row", {1, 2}, VK_UP, 0, {1, 2}},
      {"down on the last row stays", {9, 2}, VK_DOWN, 0, {9, 2}},
      {"right on the last column stays", {2, 5}, VK_RIGHT, 0, {2, 5}},
      {"left stops at the first body column", {2, 1}, VK_LEFT, 0, {2, 1}},
      {"tab wraps to the next shown row", {2, 5}, VK_TAB, 0, {4, 1}},
      {"tab on the last cell stays", {9, 5}, VK_TAB, 0, {9, 5}},
      {"shift+tab wraps to the row above", {4, 1}, VK_TAB, MK_SHIFT, {2, 5}},
      {"ctrl+home", {6, 4}, VK_HOME, MK_CONTROL, {1, 1}},
      {"ctrl+end", {2, 2}, VK_END, MK_CONTROL, {9, 5}},
      {"page down without room to scroll", {2, 2}, VK_NEXT, 0, {9, 2}},
      {"page up without room to scroll", {6, 2}, VK_PRIOR, 0, {1, 2}},
  };
  // Body cells run from (1, 1) to (9, 5). The ten rows take at most 200 of the 300 pixels, so
  // there is nothing to scroll and the page keys go to the first or last row.
  for (auto& tc : cases) {
    KeyGrid g(10, 6);
    // Hidden in each case: Down from row 2 has to land on row 4, and Tab from (2, 5) on (4, 1).
    // Shift+Tab makes the same jump backwards.
    g.grid->SetRowHeight(3, 0);
    g.Focus(tc.start.row, tc.start.col);
    CCellID got = g.Press(tc.vk, tc.mods);
    EXPECT_TRUE(got == tc.expect) << tc.what << ": " << got.row << "," << got.col;
  }
}

// Tab past the last cell, Shift+Tab before the first and Ctrl+Tab anywhere
// leave the grid for the window's next (or previous) control; Tab inside
// the grid stays there.
TEST(GridKeys, TabLeavesTheGridAtItsEndsAndCtrlTabAnywhere) {
  struct Case {
    const char* what;
    CCellID start;
    UINT mods;
    int focus;  // 0: the grid, 1: the control after it, 2: the one before
  } cases[] = {
      {"tab on the last cell", {9, 5}, 0, 1},
      {"shift+tab on the first cell", {1, 1}, MK_SHIFT, 2},
      {"ctrl+tab inside", {4, 2}, MK_CONTROL, 1},
      {"ctrl+shift+tab inside", {4, 2}, MK_CONTROL | MK_SHIFT, 2},
      {"tab inside", {4, 2}, 0, 0},
      {"shift+tab inside", {4, 2}, MK_SHIFT, 0},
  };
  for (auto& tc : cases) {
    KeyGrid g(10, 6);
    CButton after, before;
    // Tab order follows creation order: grid, after, before. Forward from the grid comes the first
    // button; backward wraps round to the last one made, which is why it plays the part of the
    // control before the grid.
    ASSERT_TRUE(after.Create(L"存", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 320, 40, 340), &g.owner, 2040));
    ASSERT_TRUE(before.Create(L"删", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(50, 320, 90, 340), &g.owner, 2042));
    g.Focus(tc.start.row, tc.start.col);
    g.Press(VK_TAB, tc.mods);
    // Indexed by the case's focus value: 0 the grid, 1 after, 2 before.
    const HWND want[] = {g.grid->m_hWnd, after.m_hWnd, before.m_hWnd};
    EXPECT_EQ(want[tc.focus], ::GetFocus()) << tc.what;
    if (tc.focus) EXPECT_TRUE(g.grid->GetFocusCell() == tc.start) << tc.what << ": the focus cell stays";
  }
}

TEST(GridKeys, SelectionFollowsAndShiftExtends) {
  KeyGrid g(10, 6);
  g.Focus(2, 2);
  // Focus changes the selection itself, so its notices are dropped to leave those of the key
  // press.
  g.owner.notices.clear();
  g.Press(VK_DOWN);
  // -100 then -101, both naming the new focus cell.
  std::vector<int> codes;
  for (auto& n : g.owner.notices)
    if (n.code == GVN_SELCHANGING || n.code == GVN_SELCHANGED) {
      codes.push_back(n.code);
      EXPECT_EQ(3, n.row);
      EXPECT_EQ(2, n.col);
    }
  EXPECT_EQ((std::vector<int>{GVN_SELCHANGING, GVN_SELCHANGED}), codes);
  EXPECT_TRUE(g.grid->GetSelectedCellRange() == CCellRange(3, 2, 3, 2));
  g.Press(VK_RIGHT, MK_SHIFT);
  g.Press(VK_DOWN, MK_SHIFT);
  // The plain Down moved the anchor to (3, 2). Shift+Right and Shift+Down then take the focus to
  // (4, 3), and the selection spans the two cells.
  EXPECT_TRUE(g.grid->GetSelectedCellRange() == CCellRange(3, 2, 4, 3));
  // Without Shift the move starts from the focus cell (4, 3), not from the anchor, and the
  // selection shrinks to the one new cell.
  g.Press(VK_LEFT);
  EXPECT_TRUE(g.grid->GetSelectedCellRange() == CCellRange(4, 2, 4, 2));
}

TEST(GridKeys, ShortcutsAndDialogCode) {
  KeyGrid g(10, 6);
  g.Focus(2, 2);
  g.Press('C', MK_CONTROL);
  EXPECT_EQ(1, g.grid->copies);
  EXPECT_TRUE(g.grid->GetFocusCell() == CCellID(2, 2));
  EXPECT_EQ(0x83u, (UINT)g.grid->SendMessage(WM_GETDLGCODE));
  // The two dialog codes differ in bit 0x02 alone: the grid stops asking for Tab but still wants
  // the other keys, so the dialog can use Tab to move on.
  g.grid->SetHandleTabKey(FALSE);
  EXPECT_EQ(0x81u, (UINT)g.grid->SendMessage(WM_GETDLGCODE));
  // While the pointer rests on a drag area no key moves the focus.
  g.grid->m_idDragOver = CCellID(-1, -1);
  g.grid->DragArea(0);
  g.Press(VK_DOWN);
  EXPECT_TRUE(g.grid->GetFocusCell() == CCellID(2, 2));
  // Back to no drag area, so that the grid is not torn down in the middle of a drag.
  g.grid->DragArea(-1);
}

TEST(GridKeys, CharactersThatStartEdits) {
  struct Case {
    const char* what;
    UINT ch;
    UINT mods;
    BOOL handleTab;
    bool edits;
  } cases[] = {
      {"a letter", 'x', 0, TRUE, true},
      {"escape", VK_ESCAPE, 0, TRUE, false},
      {"a letter with ctrl", 'x', MK_CONTROL, TRUE, false},
      {"tab while the grid handles it", VK_TAB, 0, TRUE, false},
      {"tab while it does not", VK_TAB, 0, FALSE, true},
  };
  for (auto& tc : cases) {
    KeyGrid g(6, 4);
    g.grid->SetHandleTabKey(tc.handleTab);
    g.Focus(2, 2);
    // WM_CHAR itself does not say whether Ctrl is down, so the key is held in the input state
    // while the message is handled.
    if (tc.mods & MK_CONTROL) ZkKeyDown(VK_CONTROL);
    // Sent directly and without a key-down message, so the character handler alone decides whether
    // an editor opens.
    g.grid->SendMessage(WM_CHAR, tc.ch, 0);
    ZkResetInput();
    EXPECT_EQ(tc.edits, g.Editor(2, 2) != nullptr) << tc.what;
  }
}

TEST(GridKeys, AutoScrollTicksExtendTheSelection) {
  KeyGrid g(40, 4, 300, 200);
  g.Focus(2, 1);
  g.grid->SetMouseMode(4);
  // 30 pixels below the bottom of the 200 pixel high grid, which is what keeps the view moving
  // down. SetCursorPos needs screen coordinates, hence the conversion.
  CPoint below(50, 230);
  g.grid->ClientToScreen(&below);
  ::SetCursorPos(below.x, below.y);
  g.grid->SetTimer(513, 25, nullptr);
  // Each tick steps down and extends the selection to the cell at the bottom edge.
  std::vector<int> tops;
  for (int tick = 0; tick < 4; tick++) {
    // The clock moves by exactly the timer's 25 ms, so each pass of the loop sees one tick.
    ZkAdvanceAndPump(25);
    tops.push_back(g.grid->GetTopleftNonFixedCell().row);
    CRect client;
    g.grid->GetClientRect(client);
    // Looked up again after each tick because the view has moved. x = 50 lies in the 60 wide
    // heading column, so just the row of the answer is compared.
    CCellID edge = g.grid->GetCellFromPt(CPoint(50, client.bottom - 1));
    CCellRange sel = g.grid->GetSelectedCellRange();
    // The selection keeps its starting row 2 while its lower end follows the view.
    EXPECT_EQ(2, sel.minRow) << tick;
    EXPECT_EQ(edge.row, sel.maxRow) << tick;
  }
  g.grid->KillTimer(513);
  // Starts at 2, so the change between the first two ticks is not checked; from there on each tick
  // has to move the view further down.
  for (size_t i = 2; i < tops.size(); i++) EXPECT_GT(tops[i], tops[i - 1]);
  g.grid->SetMouseMode(0);
}

TEST(GridEdit, TypingBackspaceAndF2) {
  struct Case {
    UINT vk;
    const wchar_t* typed;
    const wchar_t* shown;
    int caret;  // -1: whole text selected
  } cases[] = {
      {0, L"x", L"x", -1},
      {0, L"\u6253\u5b57", L"\u6253\u5b57", 2},  // the wide character that opens the box is kept
      {0, L"\u00e9a", L"\u00e9a", 2},
      {VK_BACK, nullptr, L"ab", 2},
      {VK_F2, nullptr, L"abc", 3},
  };
  // Typing replaces the old text "abc", Backspace opens it without its last character, and F2
  // opens it whole with the caret at the end.
  for (auto& tc : cases) {
    KeyGrid g(6, 4);
    g.grid->SetItemText(2, 2, L"abc");
    g.Focus(2, 2);
    // The first character opens the box and the rest go into it, so the box has to take the
    // keyboard before the next character arrives.
    if (tc.typed) ZkTypeText(tc.typed);
    else g.Press(tc.vk);
    ZkPumpMessages();
    ASSERT_TRUE(g.Editor(2, 2));
    EXPECT_STREQ(tc.shown, (LPCTSTR)g.EditorText(2, 2));
    // A caret of -1 leaves the selection unchecked.
    if (tc.caret >= 0) {
      // EM_GETSEL packs the start into the low word and the end into the high word; equal values
      // mean a bare caret with nothing selected.
      DWORD sel = (DWORD)g.Editor(2, 2)->SendMessage(EM_GETSEL);
      EXPECT_EQ(tc.caret, (int)LOWORD(sel));
      EXPECT_EQ(tc.caret, (int)HIWORD(sel));
    }
    // Return closes the box and stores exactly what it showed.
    g.Press(VK_RETURN);
    EXPECT_FALSE(g.Editor(2, 2));
    EXPECT_STREQ(tc.shown, (LPCTSTR)g.grid->GetItemText(2, 2));
  }
}

TEST(GridEdit, EndKeysMoveAndReopen) {
  {
    KeyGrid g(6, 4);
    g.grid->SetItemText(2, 3, L"next");
    g.Focus(2, 2);
    ZkTypeText(L"q");
    ZkPumpMessages();
    g.Press(VK_HOME);  // never ends an edit
    g.Press(VK_END);
    ASSERT_TRUE(g.Editor(2, 2));
    g.Press(VK_RIGHT);  // ends an edit opened by typing
    EXPECT_STREQ(L"q", (LPCTSTR)g.grid->GetItemText(2, 2));
    EXPECT_TRUE(g.grid->GetFocusCell() == CCellID(2, 3));
    // Ending the edit with an arrow key opens the neighbour at once, with its text fully selected
    // (0 to 4), so that typing replaces it.
    ASSERT_TRUE(g.Editor(2, 3));
    EXPECT_STREQ(L"next", (LPCTSTR)g.EditorText(2, 3));
    DWORD sel = (DWORD)g.Editor(2, 3)->SendMessage(EM_GETSEL);
    EXPECT_EQ(0, (int)LOWORD(sel));
    EXPECT_EQ(4, (int)HIWORD(sel));
    g.Press(VK_ESCAPE);
  }
  {
    KeyGrid g(6, 4);
    g.grid->SetItemText(2, 2, L"abc");
    g.Focus(2, 2);
    // An edit opened with F2 keeps the plain arrows for the caret, unlike one opened by typing,
    // which they end.
    g.Press(VK_F2);
    g.Press(VK_LEFT);  // moves the caret only
    ASSERT_TRUE(g.Editor(2, 2));
    EXPECT_TRUE(g.grid->GetFocusCell() == CCellID(2, 2));
    g.Press(VK_RIGHT, MK_CONTROL);  // always ends
    EXPECT_FALSE(g.Editor(2, 2));
    EXPECT_TRUE(g.grid->GetFocusCell() == CCellID(2, 3));
  }
}

TEST(GridEdit, EscapeRestoresAndTellsNothing) {
  KeyGrid g(6, 4);
  g.grid->SetItemText(2, 2, L"abc");
  g.Focus(2, 2);
  ZkTypeText(L"zz");
  ZkPumpMessages();
  // Cleared once the box is open, so the count below covers what Escape causes and nothing from
  // opening the edit.
  g.owner.notices.clear();
  g.Press(VK_ESCAPE);
  EXPECT_FALSE(g.Editor(2, 2));
  EXPECT_STREQ(L"abc", (LPCTSTR)g.grid->GetItemText(2, 2));
  EXPECT_EQ(0, g.Count(GVN_ENDLABELEDIT));
}

TEST(GridEdit, BoxGrowsToTheEdgeAndNeverShrinks) {
  KeyGrid g(6, 4, 200, 150);
  g.Focus(2, 1);
  ZkTypeText(L"w");
  ZkPumpMessages();
  // The same box is measured three times; the pointer stays valid until Escape closes the edit at
  // the end.
  CWnd* e = g.Editor(2, 1);
  ASSERT_TRUE(e);
  CRect start;
  e->GetWindowRect(start);
  ZkTypeText(L"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
  ZkPumpMessages();
  CRect grown, client;
  e->GetWindowRect(grown);
  g.grid->GetClientRect(client);
  // GetWindowRect works in screen coordinates, so the client area is converted before the right
  // edges are compared.
  g.grid->ClientToScreen(client);
  EXPECT_GT(grown.Width(), start.Width());
  // The text is far wider than the grid, so growth stops at the client's right edge while the left
  // and top edges stay put.
  EXPECT_EQ(client.right, grown.right);
  EXPECT_EQ(start.left, grown.left);
  EXPECT_EQ(start.top, grown.top);
  // Shortens the text a good deal, yet the box keeps the size it has reached.
  for (int i = 0; i < 30; i++) ZkPressKey(VK_BACK);
  ZkPumpMessages();
  CRect after;
  e->GetWindowRect(after);
  EXPECT_TRUE(after == grown);
  g.Press(VK_ESCAPE);
}

TEST(GridEdit, OwnerVetoesAndReadOnlyCells) {
  struct Case {
    const char* what;
    int vetoCode;
    BOOL readOnly;
    bool opens;
    const wchar_t* stored;
  } cases[] = {
      {"begin vetoed", GVN_BEGINLABELEDIT, FALSE, false, L"abc"},
      {"end vetoed", GVN_ENDLABELEDIT, FALSE, true, L"abc"},
      {"read-only", 0, TRUE, false, L"abc"},
      {"accepted", 0, FALSE, true, L"x"},
  };
  for (auto& tc : cases) {
    KeyGrid g(6, 4);
    g.grid->SetItemText(2, 2, L"abc");
    // Adds the flag to the state already there, so that no other bit is lost.
    if (tc.readOnly) g.grid->SetItemState(2, 2, g.grid->GetItemState(2, 2) | GVIS_READONLY);
    int veto = tc.vetoCode;
    // Answers -1 to the one notice under test and 0 to the rest. The code is captured by value, so
    // the reply does not depend on the loop variable, and it is in place before the edit starts.
    g.owner.reply = [veto](int code) -> LRESULT { return code == veto ? -1 : 0; };
    g.Focus(2, 2);
    ZkTypeText(L"x");
    ZkPumpMessages();
    EXPECT_EQ(tc.opens, g.Editor(2, 2) != nullptr) << tc.what;
    // A vetoed start and a read-only cell have no box to close; in the other cases Return attempts
    // to store the text, and the owner may still refuse it.
    if (g.Editor(2, 2)) g.Press(VK_RETURN);
    EXPECT_STREQ(tc.stored, (LPCTSTR)g.grid->GetItemText(2, 2)) << tc.what;
    if (tc.vetoCode == GVN_ENDLABELEDIT) EXPECT_TRUE(g.grid->GetModified(2, 2)) << "a rejected edit stays marked";
  }
}

TEST(GridEdit, FormulaCellEditsItsFormula) {
  KeyGrid g(6, 4);
  g.grid->SetItemText(1, 1, L"4");
  // The type comes first, so that the next line stores a formula and evaluates it: A1 is 4, so the
  // cell shows 8.
  g.grid->GetCell(2, 2)->SetType(GVK_FORMULA);
  g.grid->SetItemText(2, 2, L"=A1*2");
  EXPECT_STREQ(L"8", g.grid->GetCell(2, 2)->GetText());
  g.Focus(2, 2);
  g.Press(VK_F2);
  // The box holds the formula and not the shown 8. F2 leaves the caret at the end, so "+1" is
  // appended and the result becomes 4 * 2 + 1 = 9.
  EXPECT_STREQ(L"=A1*2", (LPCTSTR)g.EditorText(2, 2));
  ZkTypeText(L"+1");
  ZkPumpMessages();
  g.Press(VK_RETURN);
  EXPECT_STREQ(L"=A1*2+1", (LPCTSTR)g.grid->GetItemText(2, 2));
  EXPECT_STREQ(L"9", g.grid->GetCell(2, 2)->GetText());
}

TEST(GridEdit, RichEditorReturnsRtf) {
  KeyGrid g(6, 4);
  CRect rect(10, 10, 100, 30);
  // Created with new and not deleted here because the editor deletes itself when it closes; the
  // pointer must not be used after EndEdit.
  CInPlaceRichEdit* e = new CInPlaceRichEdit(g.grid.get(), rect, 0, 8, 2, 2, L"hello", VK_LBUTTON);
  ASSERT_TRUE(::IsWindow(e->GetSafeHwnd()));
  // Sends the closing notice to the recording window instead of the grid, so that Count can see
  // it.
  e->SetOwner(&g.owner);
  g.owner.notices.clear();
  e->EndEdit();  // closes and deletes itself
  ASSERT_EQ(1, g.Count(GVN_ENDLABELEDIT));
  const grid_test::Notice& n = g.owner.notices.back();
  // The text starts with the RTF header, so the formatted form was sent and not the bare word,
  // which must still be found further on.
  EXPECT_EQ(0, n.text.Find(L"{\\rtf"));
  EXPECT_GE(n.text.Find(L"hello"), 0);
  EXPECT_EQ(2, n.row);
}

TEST(GridEdit, AFailedEditorLeavesNoEditingState) {
  CGridCtrl grid(4, 4, 1, 1);  // no window: an editor cannot be made over it
  CGridCellBase* cell = grid.GetCell(2, 2);
  cell->Edit(2, 2, CRect(0, 0, 50, 20), CPoint(-1, -1), 8, 'x');
  // Flag and window pointer must both be back to idle; otherwise the cell would count as being
  // edited with no box that could end it.
  EXPECT_FALSE(cell->IsEditing());
  EXPECT_EQ(nullptr, cell->GetEditWnd());
}

}  // namespace
