// The tree list control through a test subclass, driven with the mouse and
// keys as a user would, and its picture.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>
#include <vector>

#include "TreeListCtrl.h"
#include "deploy_support.h"

namespace {
// This is the only choice Item puts in a drop-down, so its index in the list is 0.
const wchar_t kMark[] = L"默认启动";

// Records the end-of-edit notifications its list sends.
class NotifyHost : public CWnd {
 public:
  // hasText keeps a null text pointer, which means a cancelled edit, apart from an edit that ended
  // with empty text.
  struct Seen {
    int row, column;
    bool hasText;
    CString text;
  };
  std::vector<Seen> seen;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    // Every notification begins with the same header, so reading the code through this cast is
    // fine; the item fields are read only once the code shows that they are there.
    auto* di = reinterpret_cast<NMLVDISPINFO*>(lParam);
    if (di->hdr.code == LVN_ENDLABELEDIT)
      seen.push_back({di->item.iItem, di->item.iSubItem, di->item.pszText != nullptr,
                      di->item.pszText ? CString(di->item.pszText) : CString()});
    // The base class still gets each notification, so recording does not change how the list
    // handles it.
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
};

// Column 1 cells open the drop-down, other clicks the base's plain edit.
class TestTree : public CTreeListCtrl {
 public:
  int returns = 0;
  // When false, clicks open no editor and the focus stays on the list, so that key presses reach
  // it.
  bool edits = true;
  void OnCellClicked(UINT flags, CPoint pt, const LVHITTESTINFO& hit) override {
    if (!edits) return;
    CTreeListNode* node = GetNodeOfRow(hit.iItem);
    // A row without a node falls through to the base handler, as do cells in other columns.
    if (node && hit.iSubItem == 1 && node->GetItem()->IsDropDownCell(1)) {
      OpenCellCombo(hit.iItem, 1, *node->GetItem()->GetOptions(1));
      return;
    }
    CTreeListCtrl::OnCellClicked(flags, pt, hit);
  }
  int OnReturnKey() override {
    returns++;
    return 0;
  }
  using CTreeListCtrl::GetCellRect;
};

// The caller hands the new item to a node and does not delete it. Column 1 gets its drop-down
// here, before the item has a row.
CTreeListItem* Item(const wchar_t* name, int check = 0) {
  auto* item = new CTreeListItem;
  item->m_name = name;
  item->m_check = check;
  item->SetDropDownCell(1, {CString(kMark)});
  return item;
}

class TreeList : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host must exist before its child. A failed assertion in SetUp also keeps the test body
    // from running.
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr));
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 410, 310), &host, 4097));
    images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 1);
    for (int i = 0; i < 3; i++) {
      CBitmap b;
      std::vector<DWORD> px(16 * 16, 0x00FFFF00);
      b.CreateBitmap(16, 16, 1, 32, px.data());
      images.Add(&b, RGB(0, 255, 255));
    }
    tree.SetImageList(&images, LVSIL_SMALL);
    tree.SetExtendedStyle(LVS_EX_CHECKBOXES);
    // The columns add up to 200 + 100 + 80 = 380 pixels in a control 400 wide, so nothing needs to
    // scroll sideways unless a test widens them.
    tree.InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
    tree.InsertColumn(1, L"Mark", LVCFMT_LEFT, 100);
    tree.InsertColumn(2, L"More", LVCFMT_RIGHT, 80);
  }
  void TearDown() override {
    // The child goes before its parent, and the handle check covers a SetUp that stopped before
    // the tree was made.
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    host.DestroyWindow();
    // Click moves the clock forward, so the override is dropped here to keep it out of the next
    // test.
    ZkClearClockOverride();
  }
  CPoint Center(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  // Apart in time, so two clicks are no double click.
  void Click(const CPoint& p) {
    ZkAdvanceAndPump(1000);
    ZkClick(tree.GetSafeHwnd(), p.x, p.y);
  }
  void ClickCell(int row, int column) {
    CRect r = tree.GetCellRect(row, column);
    // Eight pixels in from the left edge hits the cell but stays away from the drop-down arrow at
    // its right end.
    Click(CPoint(r.left + 8, (r.top + r.bottom) / 2));
  }
  void Key(UINT vk) {
    // No window is named here, so tests first click a cell or open an editor to put the focus
    // where the key should go.
    ZkPressKey(vk);
    ZkPumpMessages();
  }
  // This gives null when no such child exists, so a null result is how the tests see that the
  // drop-down has closed. Call it again after each close rather than keep the pointer.
  CCellCombo* Combo() { return static_cast<CCellCombo*>(CWnd::FromHandlePermanent(::GetDlgItem(tree.GetSafeHwnd(), TREELIST_COMBO_ID))); }

  NotifyHost host;
  TestTree tree;
  CImageList images;
};

TEST_F(TreeList, ChildrenAddedHiddenShowWhenTheParentOpens) {
  CTreeListNode* a = tree.AddTopNode(Item(L"A"));
  CTreeListNode* b = tree.AddTopNode(Item(L"B"));
  tree.AddChildNode(a, Item(L"a1"), 0);
  tree.AddChildNode(a, Item(L"a2"), 0);
  // Adding with 0 as the last argument leaves the parent closed, so only A and B have rows.
  EXPECT_EQ(2, tree.GetItemCount());
  EXPECT_EQ(1, a->IsCollapsed());
  EXPECT_FALSE(tree.GetBoxRect(0).IsRectEmpty());  // a box with a plus
  EXPECT_TRUE(tree.GetBoxRect(1).IsRectEmpty());   // B has no children
  Click(Center(tree.GetBoxRect(0)));
  ASSERT_EQ(4, tree.GetItemCount());
  EXPECT_EQ(L"a1", tree.GetItemText(1, 0));
  EXPECT_EQ(L"a2", tree.GetItemText(2, 0));
  // A's two children take rows 1 and 2, which moves B from row 1 to row 3.
  EXPECT_EQ(3, b->GetRow());
  // Levels count from 1 at the top, so a child of a top node is at level 2.
  EXPECT_EQ(2, a->m_children[1]->GetLevel());
  // Shown now: a child added later takes its place below its siblings.
  tree.AddChildNode(a, Item(L"a3"), 1);
  EXPECT_EQ(L"a3", tree.GetItemText(3, 0));
  EXPECT_EQ(4, b->GetRow());
  Click(Center(tree.GetBoxRect(0)));
  EXPECT_EQ(2, tree.GetItemCount());
  EXPECT_EQ(1, b->GetRow());
  // A hidden node has no row and reports -1, so its row must be checked before it is used as a
  // list index.
  EXPECT_EQ(-1, a->m_children[0]->GetRow());
  EXPECT_EQ(a, tree.TopNodeAt(0));
  // The index counts top nodes, not rows; with two of them, 2 is past the end and gives null.
  EXPECT_EQ(nullptr, tree.TopNodeAt(2));
}

TEST_F(TreeList, CheckingATopRowChecksItsHiddenChildren) {
  CTreeListNode* a = tree.AddTopNode(Item(L"A"));
  CTreeListNode* a1 = tree.AddChildNode(a, Item(L"a1"), 0);
  tree.AddChildNode(a1, Item(L"a1x"), 0);
  tree.AddChildNode(a, Item(L"a2"), 0);
  Click(Center(tree.GetCheckRect(0)));
  EXPECT_TRUE(tree.GetCheck(0));
  EXPECT_EQ(1, a->GetItem()->m_check);
  EXPECT_EQ(1, a1->GetItem()->m_check);
  // The check travels two levels down even though neither level has a row yet.
  EXPECT_EQ(1, a1->m_children[0]->GetItem()->m_check);
  EXPECT_EQ(1, a->IsCollapsed());
  EXPECT_EQ(1, tree.GetItemCount());
  // The rows were made again with every level: they come back open.
  Click(Center(tree.GetBoxRect(0)));
  // The rows are A, a1, a1x and a2. One click shows a1x too, where opening a single level would
  // give three.
  ASSERT_EQ(4, tree.GetItemCount());
  for (int row = 1; row < 4; row++) EXPECT_TRUE(tree.GetCheck(row)) << row;
  // Unchecking an open row shows its rows unchecked at once.
  Click(Center(tree.GetCheckRect(0)));
  EXPECT_FALSE(tree.GetCheck(1));
  EXPECT_EQ(0, a1->m_children[0]->GetItem()->m_check);
  // Space flips the selected row's own flag with its box.
  tree.edits = false;
  // Row 3 is a2. With editing off, the click selects it and leaves the focus on the list, so Space
  // is not typed into an editor.
  ClickCell(3, 0);
  Key(VK_SPACE);
  EXPECT_TRUE(tree.GetCheck(3));
  EXPECT_EQ(1, a->m_children[1]->GetItem()->m_check);
}

TEST_F(TreeList, TheMarkerChosenInOneRowLeavesEveryOtherRow) {
  CTreeListNode* a = tree.AddTopNode(Item(L"A"));
  CTreeListNode* a1 = tree.AddChildNode(a, Item(L"a1"), 0);
  CTreeListNode* b = tree.AddTopNode(Item(L"B"));
  CTreeListNode* b1 = tree.AddChildNode(b, Item(L"b1"), 1);
  // a1 has no row, so only its item is set; b1 is shown and goes through the tree, which updates
  // the item and the row together.
  a1->GetItem()->SetColumnText(1, kMark);  // hidden row
  tree.SetNodeText(b1, 1, kMark);          // shown row
  ClickCell(b->GetRow(), 1);
  CCellCombo* combo = Combo();
  ASSERT_NE(nullptr, combo);
  EXPECT_TRUE(combo->GetDroppedState());
  EXPECT_EQ(-1, combo->GetCurSel());  // the cell was empty
  EXPECT_EQ(1, combo->GetCount());
  // The text must be measured in the tree's own font, or the width would not match the extent the
  // drop-down worked out, which is the text width plus 6 pixels.
  CClientDC dc(combo);
  dc.SelectObject(tree.GetFont());
  EXPECT_EQ(dc.GetTextExtent(CString(kMark)).cx + 6, static_cast<int>(combo->SendMessage(CB_GETHORIZONTALEXTENT)));
  ZkComboPick(combo->GetSafeHwnd(), 0);
  // Closing the drop-down and sending the result finish through messages, so they are pumped
  // before the checks.
  ZkPumpMessages();
  EXPECT_EQ(nullptr, Combo());
  ASSERT_EQ(1u, host.seen.size());
  EXPECT_TRUE(host.seen[0].hasText);
  EXPECT_EQ(kMark, host.seen[0].text);
  EXPECT_EQ(kMark, b->GetItem()->GetColumnText(1));
  EXPECT_EQ(kMark, tree.GetItemText(b->GetRow(), 1));
  // The marker is gone from a hidden row too, so clearing it cannot rely on the rows of the list
  // alone.
  EXPECT_EQ(L"", a1->GetItem()->GetColumnText(1));
  EXPECT_EQ(L"", b1->GetItem()->GetColumnText(1));
  EXPECT_EQ(L"", tree.GetItemText(b1->GetRow(), 1));
  // Opening a cell that holds the marker preselects it.
  ClickCell(b->GetRow(), 1);
  ASSERT_NE(nullptr, Combo());
  EXPECT_EQ(0, Combo()->GetCurSel());
  Key(VK_ESCAPE);
  EXPECT_EQ(nullptr, Combo());
  // The record is not cleared in between, so the count covers the earlier choice and this
  // cancelled one.
  ASSERT_EQ(2u, host.seen.size());
  EXPECT_FALSE(host.seen[1].hasText);  // cancelled: no text, nothing changes
  EXPECT_EQ(kMark, b->GetItem()->GetColumnText(1));
}

TEST_F(TreeList, EscapeOrClosingWithoutAChoiceSendsNothing) {
  tree.AddTopNode(Item(L"A"));
  tree.AddTopNode(Item(L"B"));
  ClickCell(0, 1);
  ASSERT_NE(nullptr, Combo());
  Key(VK_ESCAPE);
  EXPECT_EQ(nullptr, Combo());
  ClickCell(1, 1);
  ASSERT_NE(nullptr, Combo());
  Combo()->ShowDropDown(FALSE);  // closed without a choice
  ZkPumpMessages();
  EXPECT_EQ(nullptr, Combo());
  // Both cells were empty, so nothing was preselected and closing sends no notification at all. In
  // the test above, Escape on a cell holding the marker sends one without text.
  EXPECT_TRUE(host.seen.empty());
  EXPECT_EQ(L"", tree.GetItemText(0, 1));
  EXPECT_EQ(L"", tree.GetItemText(1, 1));
}

TEST_F(TreeList, InPlaceEditsTellTheirTextOrThatTheyWereCancelled) {
  tree.AddTopNode(Item(L"Alpha"));
  CTreeListNode* b = tree.AddTopNode(Item(L"Beta"));
  b->GetItem()->SetColumnText(2, L"7");
  // The item's text was set after its row was made, so the row is given the same text separately.
  tree.SetItemText(1, 2, L"7");
  // The cases run in order on one tree and build on each other: the second expects "Gamma" because
  // the first left it there. Column 0 and column 2 use editors with different ids, and an endKey
  // of 0 ends the edit by moving the focus to the host.
  struct Case {
    int row, column, id;
    UINT endKey;
    const wchar_t* typed;
    bool hasText;
    const wchar_t* after;
  } cases[] = {
      {0, 0, TREELIST_EDIT_ID, VK_RETURN, L"Gamma", true, L"Gamma"},
      {0, 0, TREELIST_EDIT_ID, VK_ESCAPE, L"Lost", false, L"Gamma"},
      {1, 2, TREELIST_CELL_EDIT_ID, VK_RETURN, L"42", true, L"42"},
      {1, 2, TREELIST_CELL_EDIT_ID, 0, L"43", true, L"43"},  // focus taken away
  };
  for (const Case& c : cases) {
    // Clearing the record lets each case expect exactly one notification.
    host.seen.clear();
    ClickCell(c.row, c.column);
    HWND edit = ::GetDlgItem(tree.GetSafeHwnd(), c.id);
    ASSERT_NE(nullptr, edit) << c.id;
    EXPECT_EQ(edit, ::GetFocus());
    // The editor should follow its column's alignment: column 2 was inserted right-aligned, column
    // 0 left-aligned.
    const DWORD align = static_cast<DWORD>(::GetWindowLongW(edit, GWL_STYLE)) & (ES_RIGHT | ES_CENTER);
    EXPECT_EQ(c.column == 2 ? static_cast<DWORD>(ES_RIGHT) : 0u, align);
    ZkEnterText(edit, c.typed);
    if (c.endKey) Key(c.endKey);
    else host.SetFocus();
    ZkPumpMessages();
    // The handle must no longer name a window, which shows the editor was destroyed and not just
    // hidden.
    EXPECT_FALSE(::IsWindow(edit));
    ASSERT_EQ(1u, host.seen.size()) << Utf8(c.typed);
    EXPECT_EQ(c.hasText, host.seen[0].hasText);
    EXPECT_EQ(c.column, host.seen[0].column);
    EXPECT_EQ(c.after, tree.GetItemText(c.row, c.column));
  }
  // The row texts were checked in the loop; these two lines check that the items behind them
  // changed as well.
  EXPECT_EQ(L"Gamma", tree.TopNodeAt(0)->GetItem()->m_name);
  EXPECT_EQ(L"43", b->GetItem()->GetColumnText(2));
}

TEST_F(TreeList, TheEditGrowsWithItsText) {
  tree.AddTopNode(Item(L"A"));
  // Column 2 is only 80 pixels wide, so the long text cannot fit the editor's first size.
  ClickCell(0, 2);
  HWND edit = ::GetDlgItem(tree.GetSafeHwnd(), TREELIST_CELL_EDIT_ID);
  ASSERT_NE(nullptr, edit);
  CRect before;
  ::GetWindowRect(edit, &before);
  ::SetFocus(edit);
  ZkTypeText(L"a rather long text that needs room");
  ZkPumpMessages();
  CRect after, list;
  ::GetWindowRect(edit, &after);
  tree.GetWindowRect(&list);
  EXPECT_GT(after.Width(), before.Width());
  // Both rectangles are in screen coordinates, so they compare directly: the editor may outgrow
  // its cell but not the list.
  EXPECT_LE(after.right, list.right);
  Key(VK_ESCAPE);
}

TEST_F(TreeList, KeypadKeysOpenAndCloseAndArrowsMoveTheFocusedColumn) {
  CTreeListNode* a = tree.AddTopNode(Item(L"A"));
  CTreeListNode* a1 = tree.AddChildNode(a, Item(L"a1"), 0);
  tree.AddChildNode(a1, Item(L"a1x"), 0);
  tree.AddChildNode(a, Item(L"a2"), 0);
  tree.edits = false;
  ClickCell(0, 0);
  EXPECT_EQ(0, tree.GetFocusColumn());
  Key(VK_ADD);
  // The rows are A, a1 and a2; a1x stays hidden because a1 is still closed.
  EXPECT_EQ(3, tree.GetItemCount());  // one level
  Key(VK_SUBTRACT);
  EXPECT_EQ(1, tree.GetItemCount());
  Key(VK_MULTIPLY);
  EXPECT_EQ(4, tree.GetItemCount());  // every level
  EXPECT_EQ(L"a1x", tree.GetItemText(2, 0));
  // Four steps right from column 0 would reach 4, but the last column is 2, so the focus must stop
  // there.
  for (UINT vk : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT}) Key(vk);
  EXPECT_EQ(2, tree.GetFocusColumn());  // not past the last
  Key(VK_LEFT);
  EXPECT_EQ(1, tree.GetFocusColumn());
  // Two steps left from column 1 check the lower limit in the same way.
  for (UINT vk : {VK_LEFT, VK_LEFT}) Key(vk);
  EXPECT_EQ(0, tree.GetFocusColumn());
  // Enter asks the hook; the first column with no answer opens nothing.
  Key(VK_RETURN);
  EXPECT_EQ(1, tree.returns);
  EXPECT_EQ(nullptr, ::GetDlgItem(tree.GetSafeHwnd(), TREELIST_EDIT_ID));
  // A click on a cell makes its column the focused one.
  ClickCell(1, 2);
  EXPECT_EQ(2, tree.GetFocusColumn());
  Key(VK_ESCAPE);
}

TEST_F(TreeList, ANameTooLongForItsColumnEndsInDots) {
  tree.AddTopNode(Item(L"A name far too long to be shown whole in a column of two hundred pixels"));
  tree.AddTopNode(Item(L"Short"));
  HDC rec = CreateCompatibleDC(nullptr);
  // Recording makes the device context keep the text it is asked to draw, so the test can read the
  // shortened string itself and not judge pixels.
  ZkDcSetRecording(rec, TRUE);
  HBITMAP bmp = ZkRenderWindow(tree.GetSafeHwnd(), rec);
  bool cut = false, whole = false;
  for (const ZkDcRecord& r : ZkDcRecords(rec)) {
    // The length check comes first because the subtraction would wrap on a shorter text. Searching
    // backwards from position 0 matches only at the start, so this means "begins with A name".
    if (r.text.size() > 3 && r.text.compare(r.text.size() - 3, 3, L"...") == 0 && r.text.rfind(L"A name", 0) == 0)
      cut = true;
    if (r.text == L"Short") whole = true;
  }
  EXPECT_TRUE(cut);
  EXPECT_TRUE(whole);
  DeleteObject(bmp);
  DeleteDC(rec);
}

TEST_F(TreeList, APictureShowsLinesBoxesChecksAndTheFocusCell) {
  CTreeListNode* a = tree.AddTopNode(Item(L"A", 1));
  CTreeListNode* a1 = tree.AddChildNode(a, Item(L"a1"), 1);
  tree.AddChildNode(a1, Item(L"a1x"), 0);  // a1 closed: a plus
  tree.AddChildNode(a, Item(L"a2"), 1);
  tree.AddTopNode(Item(L"B"));
  // The rows are A, a1, a2 and B, which fixes the row numbers used below; a1x has none.
  ASSERT_EQ(4, tree.GetItemCount());
  ClickCell(3, 1);  // B, column 1: the focus cell
  // The click opened the drop-down, which would cover the cell to be looked at.
  if (Combo()) Key(VK_ESCAPE);
  tree.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  ASSERT_EQ(1, tree.GetFocusColumn());
  DeployTempDir dir;
  const std::string png = dir.file("tree.png");
  ASSERT_TRUE(ZkWindowToPng(tree.GetSafeHwnd(), CString(png.c_str())));
  // The file only has to hold more than a trivial amount of data; the pixel checks below use a
  // separate rendering.
  EXPECT_GT(std::filesystem::file_size(png), 200u);
  HBITMAP bmp = ZkRenderWindow(tree.GetSafeHwnd());
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(bmp, &cx, &cy);
  ASSERT_NE(nullptr, px);
  // Client to window coordinates: the border.
  CRect wr, cr;
  tree.GetWindowRect(&wr);
  tree.GetClientRect(&cr);
  tree.ClientToScreen(&cr);
  // The picture covers the whole window while the tree reports client positions, so each sample is
  // shifted by the border on the left and top.
  const int ox = cr.left - wr.left, oy = cr.top - wr.top;
  auto at = [&](int x, int y) {
    // Pixels hold red in the high byte and RGB puts it in the low one, so the channels are taken
    // apart and rebuilt: 0x00C00000 becomes RGB(192, 0, 0).
    const DWORD v = px[(y + oy) * cx + x + ox];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  };
  // The open box of A: frame and minus, no vertical stroke.
  CRect box0 = tree.GetBoxRect(0);
  CPoint c0 = Center(box0);
  EXPECT_EQ(RGB(198, 198, 198), at(box0.left, c0.y));
  EXPECT_EQ(RGB(0, 0, 0), at(c0.x - 1, (box0.top + box0.bottom - 1) / 2));
  EXPECT_EQ(RGB(255, 255, 255), at(box0.left + 1, box0.top + 1));
  // The closed box of a1: a plus.
  CRect box1 = tree.GetBoxRect(1);
  // The bottom edge is exclusive, hence the minus 1: a box from 10 to 19 has its middle at (10 +
  // 19 - 1) / 2 = 14.
  const int mid1 = (box1.top + box1.bottom - 1) / 2;
  const int x1 = box1.left + (box1.Width()) / 2;
  int blackColumn = 0;
  // The frame rows are left out. A minus would put one black pixel in this column, so four or more
  // mean a vertical stroke.
  for (int y = box1.top + 1; y < box1.bottom - 1; y++) blackColumn += at(x1, y) == RGB(0, 0, 0);
  EXPECT_GE(blackColumn, 4);
  EXPECT_EQ(RGB(0, 0, 0), at(x1 - 2, mid1));
  // A tree line: a2's row, left of its image, silver.
  CRect row2;
  tree.GetItemRect(2, &row2, LVIR_BOUNDS);
  const int mid2 = (row2.top + row2.bottom) / 2;
  EXPECT_EQ(RGB(192, 192, 192), at(16 + 8 + 3, mid2));
  // The check box of A is drawn checked (dark ink inside its frame).
  CRect check = tree.GetCheckRect(0);
  ASSERT_FALSE(check.IsRectEmpty());
  int dark = 0;
  // Staying 3 pixels inside the edges keeps the frame out of the count.
  for (int y = check.top + 3; y < check.bottom - 3; y++)
    for (int x = check.left + 3; x < check.right - 3; x++) dark += GetRValue(at(x, y)) < 100;
  EXPECT_GT(dark, 3);
  // The focus cell of the selected row.
  CRect cell = tree.GetCellRect(3, 1);
  EXPECT_EQ(RGB(192, 0, 0), at(cell.left + 3, cell.top + 3));
  // Its drop-down arrow button at the right end.
  EXPECT_NE(RGB(192, 0, 0), at(cell.right - 4, (cell.top + cell.bottom) / 2));
  DeleteObject(bmp);
}

TEST_F(TreeList, ScrollingSidewaysMovesCellsAndHitTests) {
  // The columns now take 350 + 200 + 80 = 630 pixels, more than the list can show, so there is
  // something to scroll.
  tree.SetColumnWidth(0, 350);
  tree.SetColumnWidth(1, 200);
  tree.AddTopNode(Item(L"A"));
  CRect before;
  tree.GetSubItemRect(0, 1, LVIR_BOUNDS, before);
  tree.Scroll(CSize(120, 0));
  CRect after;
  tree.GetSubItemRect(0, 1, LVIR_BOUNDS, after);
  // If column 1 began at 350, it is now found at 230.
  EXPECT_EQ(before.left - 120, after.left);
  LVHITTESTINFO hit{};
  // In that example the point is at x = 235. A hit test that ignored scrolling would place it in
  // column 0, which is 350 wide.
  hit.pt = CPoint(after.left + 5, (after.top + after.bottom) / 2);
  tree.SubItemHitTest(&hit);
  EXPECT_EQ(1, hit.iSubItem);
  tree.Scroll(CSize(100000, 0));  // no further than the last column's end
  CRect client;
  tree.GetClientRect(&client);
  tree.GetSubItemRect(0, 2, LVIR_BOUNDS, after);
  // At the limit the last column ends exactly at the client edge, with no empty space after it.
  EXPECT_EQ(client.right, after.right);
  tree.Scroll(CSize(-100000, 0));
  tree.GetSubItemRect(0, 1, LVIR_BOUNDS, after);
  // An equally large step back must stop at the start, where column 1 has its first position
  // again.
  EXPECT_EQ(before.left, after.left);
}
}  // namespace
