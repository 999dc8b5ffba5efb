// Combo cells and font-name cells: the in-place list driven through keys,
// the font lists, and the big-font pairs.
#include <gtest/gtest.h>

#include <wndmetrics.h>

#include <algorithm>
#include <vector>

#include "GridCellCombo.h"
#include "GridCtrl.h"
#include "InPlaceList.h"
#include "grid_test_util.h"
#include "test_util.h"

namespace {

// Counts the editors' reports as the grid receives them.
class CCountingGrid : public CGridCtrl {
 public:
  using CGridCtrl::CGridCtrl;
  // Runs on over the whole life of the grid, so a test with several edits compares it with a
  // running total.
  int ends = 0;
  std::vector<UINT> keys;
  // Counts the report first and then passes it on, so the grid still handles the end of the edit
  // as usual.
  void OnEndEditCell(int nRow, int nCol, CString str) override {
    ends++;
    CGridCtrl::OnEndEditCell(nRow, nCol, str);
  }
};

// Hands back one static array that the next call empties and fills again. Pass the result on at
// once or copy it: two results held together would be the same array with the later items.
CStringArray& Options(std::initializer_list<const wchar_t*> items) {
  static CStringArray ar;
  ar.RemoveAll();
  for (auto s : items) ar.Add(s);
  return ar;
}

// A visible grid in a popup owner, with rows 20 and columns 80 pixels high and wide, so that tests
// can work out click positions: x 250, y 70 lies in column 3 (240 to 319) and row 3 (60 to 79).
struct ComboGrid {
  grid_test::NotifyOwner owner;
  std::unique_ptr<CCountingGrid> grid;
  ComboGrid() {
    ZkResetInput();
    EXPECT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr));
    grid.reset(new CCountingGrid(6, 4, 1, 1));
    EXPECT_TRUE(grid->Create(CRect(0, 0, 500, 400), &owner, 1234, WS_CHILD | WS_VISIBLE));
    for (int r = 0; r < 6; r++) grid->SetRowHeight(r, 20);
    for (int c = 0; c < 4; c++) grid->SetColumnWidth(c, 80);
    grid->SetFocus();
  }
  ~ComboGrid() {
    ZkResetInput();
    // The grid goes while its parent window still exists. Destroying the owner first would take
    // the child window away under the grid object.
    grid.reset();
    if (::IsWindow(owner.GetSafeHwnd())) owner.DestroyWindow();
  }
  // Gives the window the focus as well as the cell, because after an edit the keyboard focus may
  // still be elsewhere and keys would miss the grid.
  void Focus(int row, int col) {
    grid->SetFocusCell(row, col);
    grid->SetSelectedRange(row, col, row, col);
    grid->SetFocus();
  }
  // Finds the in-place list by its child id, 8. The result is null when the grid has no such
  // child, which is how tests see that an edit has closed. A pointer kept from before goes stale
  // once the edit ends, so ask again.
  CInPlaceList* List() { return dynamic_cast<CInPlaceList*>(CWnd::FromHandle(::GetDlgItem(grid->GetSafeHwnd(), 8))); }
  // Pumps the messages after the key, so that editors opened or closed through posted messages are
  // in their final state when the test looks.
  void Press(UINT vk, UINT mods = 0) {
    ZkPressKey(vk, mods);
    ZkPumpMessages();
  }
  // The open drop-down of the in-place list.
  HWND OpenList() {
    // A combo box's drop-down is a child of the desktop, not of the combo or the grid, so the
    // search walks the desktop's children and takes the first match.
    for (HWND h = ::GetWindow(::GetDesktopWindow(), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      wchar_t cls[32] = {0};
      ::GetClassName(h, cls, 32);
      // The drop-down window exists while the list is closed too, hence the test for visibility.
      if (CString(cls) == L"ComboLBox" && ::IsWindowVisible(h)) return h;
    }
    return NULL;
  }
  // Clicks item i of the open list as a user would (the list takes no focus).
  void ClickItem(int i) {
    HWND open = OpenList();
    // A failed assertion leaves just this helper; the calling test goes on.
    ASSERT_NE(nullptr, open);
    // GetTopIndex gives -1 on an error, which would start the sum of heights below at an item that
    // does not exist.
    int top = std::max(0, List()->GetTopIndex());
    int y = 0;
    // Adds up the items between the top one and item i. With the list unscrolled and i = 2, y is
    // the height of items 0 and 1, and the click lands 2 pixels inside item 2. An item scrolled
    // off above the top cannot be reached this way.
    for (int k = top; k < i; k++) y += List()->GetItemHeight(k);
    ZkClick(open, 5, y + 2);
    ZkPumpMessages();
  }
  std::vector<CString> Items() {
    std::vector<CString> out;
    CInPlaceList* list = List();
    // With no list open the loop does not run and the result is empty.
    for (int i = 0; list && i < list->GetCount(); i++) {
      CString t;
      list->GetLBText(i, t);
      out.push_back(t);
    }
    return out;
  }
};

// An index outside the three options (5, -1 or 3, just past the end) is no failure: the call
// returns TRUE, the cell becomes a combo cell and its text is empty.
TEST(GridCombo, SetComboTextTakesATextOrTheOptionAtAnIndex) {
  CGridCtrl grid(4, 3, 1, 1);
  grid.SetItemText(1, 1, L"old");
  grid.SetItemBkColour(1, 1, RGB(1, 2, 3));
  struct {
    int index;
    const wchar_t* text;
  } cases[] = {{0, L"a"}, {2, L"c"}, {5, L""}, {-1, L""}, {3, L""}};
  for (const auto& c : cases) {
    EXPECT_TRUE(grid.SetComboText(1, 1, c.index, Options({L"a", L"b", L"c"}), CBS_DROPDOWNLIST));
    EXPECT_EQ(c.text, grid.GetItemText(1, 1)) << c.index;
    EXPECT_EQ(1, grid.GetCellType(1, 1));
  }
  CGridCellCombo* cell = dynamic_cast<CGridCellCombo*>(grid.GetCell(1, 1));
  ASSERT_NE(nullptr, cell);
  EXPECT_EQ((DWORD)CBS_DROPDOWNLIST, cell->GetStyle());
  EXPECT_EQ(RGB(1, 2, 3), grid.GetItemBkColour(1, 1));  // the old cell's colours stay
  EXPECT_TRUE(grid.SetComboText(2, 1, CString(L"free"), Options({L"x"})));
  EXPECT_EQ(L"free", grid.GetItemText(2, 1));
  // the extent holds the arrow
  CGridCell plain;
  // A plain cell with the same grid and text gives the size to compare with, so the test holds for
  // whatever font the grid uses.
  plain.SetGrid(&grid);
  plain.SetText(L"free");
  CGridCellBase* combo = grid.GetCell(2, 1);
  EXPECT_EQ(plain.GetCellExtent(NULL).cx + ::GetSystemMetrics(SM_CXVSCROLL), combo->GetCellExtent(NULL).cx);
  EXPECT_EQ(plain.GetCellExtent(NULL).cy + ::GetSystemMetrics(SM_CYHSCROLL), combo->GetCellExtent(NULL).cy);
}

// Each case starts the edit in a fresh grid, by a typed letter or by a key, and ends it with
// another key. Backspace starts from the cell's own text, so "apple" becomes "appl", whereas a
// letter replaces it. Every ending, Escape included, is reported once.
TEST(GridCombo, AnEditableListTakesTypedLettersBackspaceEscapeReturnAndTab) {
  struct Case {
    const char* what;
    const wchar_t* typed;  // starts the edit
    UINT vkStart;          // or a key that starts it
    UINT vkEnd, mods;
    const wchar_t* stored;
    CCellID focus;
  } cases[] = {
      {"a letter replaces, Return stores", L"q", 0, VK_RETURN, 0, L"q", {1, 1}},
      {"backspace deletes the last character", nullptr, VK_BACK, VK_RETURN, 0, L"appl", {1, 1}},
      {"escape puts the starting text back", L"zz", 0, VK_ESCAPE, 0, L"apple", {1, 1}},
      {"tab stores and moves on", L"k", 0, VK_TAB, 0, L"k", {1, 2}},
      {"ctrl+down ends with the key", L"m", 0, VK_DOWN, MK_CONTROL, L"m", {2, 1}},
  };
  for (const auto& c : cases) {
    ComboGrid g;
    g.grid->SetComboText(1, 1, CString(L"apple"), Options({L"apple", L"pear", L"plum"}), CBS_DROPDOWN);
    g.Focus(1, 1);
    if (c.typed) ZkTypeText(c.typed);
    else g.Press(c.vkStart);
    ZkPumpMessages();
    CInPlaceList* list = g.List();
    ASSERT_NE(nullptr, list) << c.what;
    EXPECT_TRUE(g.grid->GetCell(1, 1)->IsEditing()) << c.what;
    // For an editable list the cell's edit window is the edit part inside the combo, not the combo
    // itself. It must hold the focus too, as the ending key goes to the focused window.
    EXPECT_EQ(&list->m_EditPart, g.grid->GetCell(1, 1)->GetEditWnd()) << c.what;
    EXPECT_EQ(::GetFocus(), list->m_EditPart.GetSafeHwnd()) << c.what;
    if (c.typed && wcslen(c.typed) > 1) ZkTypeText(c.typed + 1);
    g.Press(c.vkEnd, c.mods);
    EXPECT_EQ(c.stored, g.grid->GetItemText(1, 1)) << c.what;
    EXPECT_EQ(c.focus, g.grid->GetFocusCell()) << c.what;
    EXPECT_EQ(1, g.grid->ends) << c.what;
    EXPECT_FALSE(g.grid->GetCell(1, 1)->IsEditing()) << c.what;
  }
}

// The two risky endings are a choice from the list, where the loss of focus that follows could
// report the edit again, and Tab, where the next cell's editor opens while the first one closes.
// The count therefore has to go 1, 2, 3.
TEST(GridCombo, EachEditIsReportedOnceAndTheListGoes) {
  ComboGrid g;
  g.grid->SetComboText(1, 1, CString(L"pear"), Options({L"apple", L"pear", L"plum"}), CBS_DROPDOWN);
  g.grid->SetComboText(1, 2, CString(L""), Options({L"one", L"two"}), CBS_DROPDOWN);
  g.Focus(1, 1);
  ZkTypeText(L"r");
  ZkPumpMessages();
  ASSERT_NE(nullptr, g.List());
  // the list's choice ends the edit, then the edit part loses the focus
  g.Press(VK_F4);
  g.ClickItem(2);
  EXPECT_EQ(L"plum", CString(g.grid->GetItemText(1, 1)));
  EXPECT_EQ(1, g.grid->ends);
  EXPECT_EQ(nullptr, g.List());
  // Tab from an editable list moves once and opens the next cell's list
  g.Focus(1, 1);
  ZkTypeText(L"w");
  ZkPumpMessages();
  g.Press(VK_TAB);
  EXPECT_EQ(2, g.grid->ends);
  EXPECT_EQ(CCellID(1, 2), g.grid->GetFocusCell());
  ASSERT_NE(nullptr, g.List());
  // The new list has the same child id as the old one, so its row and column are what show that it
  // belongs to the next cell.
  EXPECT_EQ(1, g.List()->m_nRow);
  EXPECT_EQ(2, g.List()->m_nCol);
  g.Press(VK_ESCAPE);
  EXPECT_EQ(3, g.grid->ends);
  EXPECT_EQ(CCellID(1, 2), g.grid->GetFocusCell());
}

// Without an edit part there is no starting text to go back to: Escape stores the current item
// just as Return and Tab do. From "pear", one Down and Escape give "plum".
TEST(GridCombo, ADropDownListEndsWithTheItemChosenAtThatMoment) {
  struct Case {
    UINT vk;
    int downs;
    const wchar_t* stored;
  } cases[] = {{VK_ESCAPE, 1, L"plum"}, {VK_RETURN, 0, L"pear"}, {VK_TAB, 1, L"plum"}, {VK_ESCAPE, 0, L"pear"}};
  for (const auto& c : cases) {
    ComboGrid g;
    g.grid->SetComboText(1, 1, CString(L"pear"), Options({L"apple", L"pear", L"plum"}), CBS_DROPDOWNLIST);
    g.Focus(1, 1);
    g.Press(VK_RETURN);
    CInPlaceList* list = g.List();
    ASSERT_NE(nullptr, list);
    // A drop-down list has no edit part, so the cell reports no edit window although its list is
    // open.
    EXPECT_EQ(nullptr, g.grid->GetCell(1, 1)->GetEditWnd());
    EXPECT_TRUE(list->GetDroppedState());
    for (int i = 0; i < c.downs; i++) g.Press(VK_DOWN);
    g.Press(c.vk);
    EXPECT_EQ(c.stored, g.grid->GetItemText(1, 1)) << c.vk;
    EXPECT_EQ(1, g.grid->ends) << c.vk;
    EXPECT_EQ(nullptr, g.List());
  }
}

// SHX names made up for the tests, in mixed case and unsorted.
CStringArray& ShxNames() { return Options({L"txt.shx", L"Romans.SHX", L"gbcbig.shx", L"aux.shx"}); }

// Compares neighbours only, which is enough for the whole order. Equal names pass, and so does a
// list of none or one.
bool SortedNoCase(const std::vector<CString>& v) {
  for (size_t i = 1; i < v.size(); i++)
    if (v[i - 1].CompareNoCase(v[i]) > 0) return false;
  return true;
}

// Type 0 lists both kinds of font, 1 and 4 the SHX names, 2 and 3 the TrueType fonts. Type 1 alone
// adds the "<未使用>" entry. The TrueType cases expect Arial to be installed.
TEST(GridCombo, FontListsByTypeHoldTheirNamesSortedWithoutTheOptions) {
  struct Case {
    int type;
    bool shx, trueType;
  } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, true}, {4, true, false}};
  for (const auto& c : cases) {
    ComboGrid g;
    CStringArray shx;
    // A copy is needed because ShxNames and the Options call further down fill the same static
    // array.
    shx.Copy(ShxNames());
    ASSERT_TRUE(g.grid->SetItemShxFont(1, 1, c.type, L"", shx));
    CGridCellCombo* cell = dynamic_cast<CGridCellCombo*>(g.grid->GetCell(1, 1));
    cell->SetOptions(Options({L"ZZ option"}));
    g.Focus(1, 1);
    g.Press(VK_RETURN);
    CInPlaceList* list = g.List();
    ASSERT_NE(nullptr, list) << c.type;
    EXPECT_TRUE(list->GetDroppedState());
    std::vector<CString> items = g.Items();
    auto has = [&](const wchar_t* s) { return std::find(items.begin(), items.end(), CString(s)) != items.end(); };
    EXPECT_EQ(c.shx, has(L"Romans.SHX")) << c.type;
    EXPECT_EQ(c.shx, has(L"aux.shx")) << c.type;
    EXPECT_EQ(c.type == 1, has(L"<未使用>")) << c.type;
    EXPECT_EQ(c.trueType, has(L"Arial")) << c.type;
    EXPECT_FALSE(has(L"ZZ option")) << c.type;
    EXPECT_TRUE(SortedNoCase(items)) << c.type;
    for (int i = 0; i < list->GetCount(); i++) {
      CString t;
      list->GetLBText(i, t);
      // An SHX entry is told by a dot after its first character or by being the "<未使用>" entry; its
      // item data must lack the TrueType flag that the other entries carry.
      bool isShx = t.Find(L".") > 0 || t == L"<未使用>";
      EXPECT_EQ(isShx ? 0u : (DWORD)TRUETYPE_FONTTYPE, list->GetItemData(i) & TRUETYPE_FONTTYPE) << (LPCTSTR)t;
    }
    EXPECT_LE(list->GetDroppedWidth(), std::max(200, 80));
    g.Press(VK_ESCAPE);
  }
}

// Opening the list is enough to write "Tahoma" into the cell, and Escape does not bring the empty
// text back.
TEST(GridCombo, AnEmptyFontCellHoldsTahomaAsSoonAsTheEditStarts) {
  ComboGrid g;
  CStringArray none;
  ASSERT_TRUE(g.grid->SetItemShxFont(1, 1, 0, L"", none));
  EXPECT_EQ(L"", g.grid->GetItemText(1, 1));
  g.Focus(1, 1);
  g.Press(VK_RETURN);
  EXPECT_EQ(L"Tahoma", g.grid->GetItemText(1, 1));
  ASSERT_NE(nullptr, g.List());
  CString shown;
  g.List()->GetWindowText(shown);
  EXPECT_EQ(L"Tahoma", shown);
  // typed letters pick the next item starting with them
  g.Press(VK_ESCAPE);
  EXPECT_EQ(L"Tahoma", g.grid->GetItemText(1, 1));
}

TEST(GridCombo, TheDropWidthFollowsTheWidestItemUpTo200Pixels) {
  ComboGrid g;
  CString wide(L'W', 80);
  g.grid->SetComboText(1, 1, CString(L"a"), Options({L"a", wide}), CBS_DROPDOWNLIST);
  g.grid->SetComboText(2, 1, CString(L"a"), Options({L"a", L"bb"}), CBS_DROPDOWNLIST);
  g.Focus(1, 1);
  g.Press(VK_RETURN);
  ASSERT_NE(nullptr, g.List());
  EXPECT_EQ(200, g.List()->GetDroppedWidth());
  g.Press(VK_ESCAPE);
  g.Focus(2, 1);
  g.Press(VK_RETURN);
  ASSERT_NE(nullptr, g.List());
  CClientDC dc(g.List());
  // A new DC has the system font selected, so the text would be measured with the wrong widths
  // without the list's own font.
  CFont* old = dc.SelectObject(g.List()->GetFont());
  // The wanted width is the widest item plus the scroll bar plus one "0" as a margin. For the 80
  // letters W this passes the limit, hence 200 above.
  int expect = dc.GetTextExtent(L"bb").cx + ::GetSystemMetrics(SM_CXVSCROLL) + dc.GetTextExtent(L"0").cx;
  dc.SelectObject(old);
  EXPECT_EQ(expect, GridComboDropWidth(g.List()));
  CRect combo;
  g.List()->GetWindowRect(combo);
  EXPECT_EQ(combo.Width(), g.List()->GetDroppedWidth());  // the cell is wider already
  g.Press(VK_ESCAPE);
}

TEST(GridCombo, IsSelShxFontIgnoresCaseButNotTheExtension) {
  CGridCtrl grid(3, 3, 1, 1);
  CStringArray shx;
  shx.Copy(ShxNames());
  ASSERT_TRUE(grid.SetItemShxFont(1, 1, 0, L"ROMANS.shx", shx));
  CGridCellCombo* cell = dynamic_cast<CGridCellCombo*>(grid.GetCell(1, 1));
  struct {
    const wchar_t* text;
    int selected;
  } cases[] = {{L"ROMANS.shx", 1}, {L"romans.SHX", 1}, {L"romans", 0}, {L"Arial", 0}, {L"", 0}};
  for (const auto& c : cases) {
    cell->SetText(c.text);
    EXPECT_EQ(c.selected, cell->IsSelShxFont()) << (LPCTSTR)CString(c.text);
  }
  // 0x25 is DT_CENTER (0x1), DT_VCENTER (0x4) and DT_SINGLELINE (0x20) together, so other format
  // bits do not matter here.
  EXPECT_EQ((DWORD)(DT_CENTER | DT_VCENTER | DT_SINGLELINE), cell->GetFormat() & 0x25);
  EXPECT_EQ(GVK_SHXFONT, cell->GetType());
  EXPECT_FALSE(grid.SetItemShxFont(7, 1, 0, L"", shx));
  EXPECT_FALSE(grid.SetItemType(1, 9, 4));
}

// A list of big fonts has "<未使用>" in front of the given names, even when none are given. A cell
// that has a text keeps it; an empty one takes the first real name, "a.shx", not the entry in
// front.
TEST(GridCombo, BigFontListsAndPairs) {
  CGridCtrl grid(4, 4, 1, 1);
  CStringArray none, ab;
  ab.Add(L"a.shx");
  ab.Add(L"b.shx");
  grid.SetItemText(1, 1, L"kept");
  ASSERT_TRUE(grid.SetItemShxFont(1, 1, 1, L"", none));
  EXPECT_EQ(L"kept", grid.GetItemText(1, 1));
  CGridCellCombo* big = dynamic_cast<CGridCellCombo*>(grid.GetCell(1, 1));
  ASSERT_EQ(1, big->m_ShxFontNames.GetSize());
  EXPECT_EQ(L"<未使用>", big->m_ShxFontNames[0]);
  ASSERT_TRUE(grid.SetItemShxFont(1, 2, 1, L"", ab));
  EXPECT_EQ(L"a.shx", grid.GetItemText(1, 2));
  big = dynamic_cast<CGridCellCombo*>(grid.GetCell(1, 2));
  ASSERT_EQ(3, big->m_ShxFontNames.GetSize());
  EXPECT_EQ(L"<未使用>", big->m_ShxFontNames[0]);
  EXPECT_EQ(L"b.shx", big->m_ShxFontNames[2]);

  // The same pair is refused the second time, but the reverse pair counts as another one. Each
  // pair takes four numbers, row and column of both cells, so two pairs make 8.
  EXPECT_TRUE(grid.AddShxFont(1, 2, 1, 3));
  EXPECT_FALSE(grid.AddShxFont(1, 2, 1, 3));
  EXPECT_TRUE(grid.AddShxFont(1, 3, 1, 2));
  EXPECT_EQ(8, grid.m_arShxFont.GetSize());
  // a pair with a cell that is no combo cell, or outside the grid
  EXPECT_FALSE(grid.SetBigShxState(2, 1, 1, 2));
  EXPECT_FALSE(grid.SetBigShxState(1, 1, 9, 9));
}

// Follows one pair through its states: with a TrueType font the big font cell is read-only and its
// name is put aside in the formula; with an SHX font it can be edited again.
TEST(GridCombo, TheBigFontFollowsTheFontCellAtTheEndOfAnEdit) {
  ComboGrid g;
  CStringArray shx, bigs;
  shx.Copy(ShxNames());
  bigs.Add(L"gbcbig.shx");
  ASSERT_TRUE(g.grid->SetItemShxFont(1, 1, 0, L"Arial", shx));
  ASSERT_TRUE(g.grid->SetItemShxFont(1, 2, 1, L"gbcbig.shx", bigs));
  g.grid->AddShxFont(1, 1, 1, 2);
  // Sets two other state bits first, to show that disabling the cell leaves GVIS_READONLY as its
  // whole state.
  g.grid->SetItemState(1, 2, GVIS_SELECTED | GVIS_MODIFIED);
  ASSERT_TRUE(g.grid->SetBigShxState(1, 1, 1, 2));
  EXPECT_EQ(L"<不可用>", g.grid->GetItemText(1, 2));
  EXPECT_EQ((UINT)GVIS_READONLY, g.grid->GetItemState(1, 2));
  EXPECT_EQ(L"gbcbig.shx", g.grid->GetCell(1, 2)->GetFormula().sFormula);
  EXPECT_FALSE(g.grid->IsCellEditable(1, 2));
  // disabled twice: the stored name stays
  ASSERT_TRUE(g.grid->SetBigShxState(1, 1, 1, 2));
  // The cell's text is "<不可用>" by now. Storing it again on the second call would overwrite the
  // name put aside.
  EXPECT_EQ(L"gbcbig.shx", g.grid->GetCell(1, 2)->GetFormula().sFormula);

  // the user picks an SHX font: the big font is "<未使用>" and editable
  g.Focus(1, 1);
  g.Press(VK_RETURN);
  ASSERT_NE(nullptr, g.List());
  int index = g.List()->FindStringExact(-1, L"txt.shx");
  ASSERT_GE(index, 0);
  g.ClickItem(index);
  EXPECT_EQ(L"txt.shx", CString(g.grid->GetItemText(1, 1)));
  // the next press in the grid ends editing and applies the pair
  ZkClick(g.grid->GetSafeHwnd(), 250, 70);
  ZkPumpMessages();
  // The cell does not get back the "gbcbig.shx" that was put aside; it starts from the unused
  // entry.
  EXPECT_EQ(L"<未使用>", g.grid->GetItemText(1, 2));
  EXPECT_TRUE(g.grid->IsCellEditable(1, 2));
  // enabled again with a name: it stays
  g.grid->SetItemText(1, 2, L"gbcbig.shx");
  ASSERT_TRUE(g.grid->SetBigShxState(1, 1, 1, 2));
  EXPECT_EQ(L"gbcbig.shx", g.grid->GetItemText(1, 2));
}

// Looks at the painted pixels of the drop-down, so the list must be open and its window updated
// before the DC is read.
TEST(GridCombo, TheOpenFontListShowsBothIcons) {
  ComboGrid g;
  CStringArray shx;
  shx.Copy(ShxNames());
  ASSERT_TRUE(g.grid->SetItemShxFont(1, 1, 0, L"aux.shx", shx));
  g.Focus(1, 1);
  g.Press(VK_RETURN);
  ASSERT_NE(nullptr, g.List());
  ZkPumpMessages();
  HWND open = g.OpenList();
  ASSERT_NE(nullptr, open);
  ::UpdateWindow(open);
  TempDir dir;
  EXPECT_TRUE(ZkWindowToPng(open, dir.File("grid_font_list.png")));
  EXPECT_GT(dir.Read("grid_font_list.png").size(), 1000u);
  // the icons: grey "TT" (image 1) and the black SHX glyph (image 0) at the items' left
  CClientDC dc(CWnd::FromHandle(open));
  bool grey = false, black = false;
  CRect client;
  ::GetClientRect(open, client);
  // Scans the 15 pixel columns the icons take at the usual scale. One pixel of the exact colour
  // anywhere is enough, so blended edges do no harm.
  for (int y = 0; y < client.bottom; y++)
    for (int x = 0; x < 15; x++) {
      COLORREF c = dc.GetPixel(x, y);
      grey |= c == RGB(128, 128, 128);
      black |= c == RGB(0, 0, 0);
    }
  EXPECT_TRUE(grey);
  EXPECT_TRUE(black);
  g.Press(VK_ESCAPE);
}

// At twice the usual scale the open font list's icons are twice as large
// and the names start after them, as a font cell draws its icon and name.
TEST(GridCombo, AtTwiceTheScaleTheFontIconsAreTwiceAsLargeAndTheNamesStartAfterThem) {
  // The scale has to be set before the grid and its list are made.
  ZkSetScreenDpi(192);
  // Puts the usual scale back even when an assertion leaves the test early. Being declared before
  // the grid, it is destroyed after it.
  struct Usual {
    ~Usual() { ZkSetScreenDpi(96); }
  } usual;
  ComboGrid g;
  for (int r = 0; r < 6; r++) g.grid->SetRowHeight(r, 40);
  g.grid->SetColumnWidth(1, 240);
  CStringArray shx;
  shx.Copy(ShxNames());
  ASSERT_TRUE(g.grid->SetItemShxFont(1, 1, 0, L"aux.shx", shx));
  g.Focus(1, 1);
  g.Press(VK_RETURN);
  CInPlaceList* list = g.List();
  ASSERT_NE(nullptr, list);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list->m_FontIcons.GetSafeHandle(), &cx, &cy));
  EXPECT_EQ(30, cx);
  EXPECT_EQ(26, cy);
  ZkPumpMessages();
  HWND open = g.OpenList();
  ASSERT_NE(nullptr, open);
  ::UpdateWindow(open);
  // the icons' ink reaches past the usual icon's width, and nothing lies
  // between them and the names
  CClientDC dc(CWnd::FromHandle(open));
  CRect client;
  ::GetClientRect(open, client);
  int wide = 0, between = 0;
  for (int y = 0; y < client.bottom; y++) {
    // The usual icon ends at column 14, so grey or black ink from 16 to 29 can come from an
    // enlarged icon.
    for (int x = 16; x < 30; x++) {
      const COLORREF c = dc.GetPixel(x, y);
      wide += c == RGB(128, 128, 128) || c == RGB(0, 0, 0);
    }
    // rows not chosen (the chosen one has its highlight and focus mark)
    const COLORREF back = ::GetSysColor(COLOR_WINDOW);
    // A pixel near the right edge, clear of short names, tells whether the line has the plain
    // window background; highlighted lines are left out of the gap check.
    if (dc.GetPixel(client.right - 2, y) != back) continue;
    for (int x = 30; x < 35; x++) between += dc.GetPixel(x, y) != back;  // a name's first glyph may shade the pixel before it
  }
  EXPECT_GT(wide, 0);
  EXPECT_EQ(0, between);
  g.Press(VK_ESCAPE);
}

}  // namespace

