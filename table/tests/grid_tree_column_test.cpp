// The tree column and its cells: setting up, inserting and deleting branches,
// expanding and collapsing, row heights, indents, the box, images, clicks and
// the outline graphics.
#include <gtest/gtest.h>

#include <afxcmn.h>

#include <string>
#include <vector>

#include "GridCtrl.h"
#include "GridTreeCell.h"
#include "grid_test_util.h"

namespace grid_tree_column_test {

using grid_test::GridOnWindow;

// One heading row, column 0 the tree; every row 20 pixels high.
struct TreeGrid : GridOnWindow {
  CTreeColumn tree;
  explicit TreeGrid(const std::vector<unsigned char>& levels, BOOL bLines = TRUE, BOOL bImages = FALSE)
      : GridOnWindow(1, 2, 1, 0, 400, 400) {
    EXPECT_TRUE(tree.TreeSetup(grid.get(), 0, (int)levels.size(), 1, levels.data(), bLines, bImages));
    for (int r = 0; r < grid->GetRowCount(); r++) grid->SetRowHeight(r, 20);
    for (int r = 1; r < grid->GetRowCount(); r++) grid->SetItemText(r, 0, std::to_wstring(r).c_str());
    ZkResetInput();
  }
  ~TreeGrid() { ZkResetInput(); }
  CGridTreeCellBase* Cell(int r) { return dynamic_cast<CGridTreeCellBase*>(grid->GetCell(r, 0)); }
  // The shown flags of the tree rows as a text: '1' shown, '0' hidden.
  std::string Shown() {
    std::string s;
    for (int r = 1; r < tree.GetRowCount(); r++) s += tree.IsTreeRowDisplayed(r) ? '1' : '0';
    return s;
  }
  std::string Heights() {
    std::string s;
    for (int r = 1; r < tree.GetRowCount(); r++) s += grid->GetRowHeight(r, 1) > 0 ? 'h' : '0';
    return s;
  }
  std::string Levels() {
    std::string s;
    for (int r = 1; r < tree.GetRowCount(); r++) s += (char)('0' + tree.GetTreeLevel(r));
    return s;
  }
  std::string Texts() {
    std::string s;
    for (int r = 1; r < grid->GetRowCount(); r++) {
      CString t = grid->GetItemText(r, 0, 1);
      s += t.IsEmpty() ? std::string("-") : std::string(CStringA(t).GetString());
      s += ' ';
    }
    return s;
  }
};

TEST(GridTreeColumn, SetupBindsTheCellsAndHiddenBytesKeepHeightsUntilARefresh) {
  // no tree rows: only the counts
  GridOnWindow plain(5, 2, 1, 0);
  CTreeColumn none;
  none.SetTreeLines(FALSE);
  EXPECT_TRUE(none.TreeSetup(plain.grid.get(), 0, 0, 2, nullptr, TRUE, TRUE));
  EXPECT_EQ(2, plain.grid->GetRowCount());
  EXPECT_EQ(2, plain.grid->GetFixedRowCount());
  EXPECT_FALSE(none.GetTreeLines());
  EXPECT_FALSE(none.GetTreeUsesImages());
  // a class that is no tree cell: refused, the column unchanged
  CTreeColumn refused;
  unsigned char one = 0x81;
  EXPECT_FALSE(refused.TreeSetup(plain.grid.get(), 0, 1, 1, &one, TRUE, FALSE, RUNTIME_CLASS(CGridCell)));
  EXPECT_EQ(nullptr, refused.GetGrid());
  EXPECT_EQ(-1, refused.GetColumnWithTree());

  TreeGrid g({0x81, 0x02, 0x82, 0x81});
  EXPECT_EQ(5, g.grid->GetRowCount());
  EXPECT_EQ(5, g.tree.GetRowCount());
  EXPECT_EQ(-1, g.grid->GetCellType(1, 0));  // tree cells are none of the numbered classes
  EXPECT_EQ(&g.tree, g.Cell(2)->GetTreeColumn());
  EXPECT_EQ(0x02, g.tree.GetLevelAndHide(2));
  EXPECT_EQ("1011", g.Shown());
  EXPECT_EQ("hhhh", g.Heights());
  g.tree.TreeRefreshRows();
  EXPECT_EQ("h0hh", g.Heights());
  // a tall shown row keeps its height; a row of height 0 that shows gets the default height
  g.grid->SetRowHeight(1, 55);
  g.tree.TreeDisplayOutline(0x80);
  EXPECT_EQ(55, g.grid->GetRowHeight(1, 1));
  EXPECT_EQ(g.grid->GetDefaultCell(FALSE, FALSE)->IsKindOf(RUNTIME_CLASS(CGridDefaultCell))
                ? ((CGridDefaultCell*)g.grid->GetDefaultCell(FALSE, FALSE))->GetHeight()
                : -1,
            g.grid->GetRowHeight(2, 1));
  // the attributes live in the column
  g.Cell(3)->SetFormat(DT_CENTER);
  EXPECT_EQ((DWORD)DT_CENTER, g.Cell(1)->GetFormat());
  g.Cell(1)->SetData(77);
  EXPECT_EQ(77, g.Cell(4)->GetData());
  EXPECT_EQ(3, g.tree.GetTreeUsesNbrImages());
}

TEST(GridTreeColumn, InsertionTable) {
  struct Case {
    const char* name;
    std::vector<unsigned char> start;
    int at;
    std::vector<unsigned char> add;
    int answer;
    const char* levels;
    const char* shown;
  } cases[] = {
      {"into an empty tree", {}, 3, {0x01, 0x02}, 1, "12", "11"},
      {"negative appends", {0x81, 0x82}, -1, {0x01}, 3, "121", "111"},
      {"inside the fixed rows: first tree row", {0x81, 0x82}, 0, {0x03}, 1, "312", "111"},
      {"in the middle, hidden bytes shown", {0x81, 0x82, 0x81}, 2, {0x02, 0x03}, 2, "12321", "11111"},
      {"count 0", {0x81}, 1, {}, -1, "1", "1"},
  };
  for (const Case& c : cases) {
    TreeGrid g(c.start);
    int answer = g.tree.InsertTreeBranch(c.add.data(), (int)c.add.size(), c.at, TRUE);
    EXPECT_EQ(c.answer, answer) << c.name;
    EXPECT_EQ(c.levels, g.Levels()) << c.name;
    EXPECT_EQ(c.shown, g.Shown()) << c.name;
    EXPECT_EQ(1 + (int)(c.start.size() + (c.answer >= 0 ? c.add.size() : 0)), g.grid->GetRowCount()) << c.name;
    // the cells know their new rows
    for (int r = 1; r < g.grid->GetRowCount(); r++) EXPECT_EQ(r, g.Cell(r)->GetCoords().y) << c.name;
  }
}

TEST(GridTreeColumn, DeletionTable) {
  struct Case {
    const char* name;
    std::vector<unsigned char> levels;
    int row;
    int answer;
    const char* texts;  // what is left
  } cases[] = {
      {"level 2 with its branch", {0x81, 0x82, 0x83, 0x83, 0x82, 0x81}, 2, 3, "1 5 6 "},
      {"level 0 down to the next level 0", {0x80, 0x81, 0x82, 0x80, 0x81}, 1, 3, "4 5 "},
      {"a leaf", {0x81, 0x82, 0x82}, 3, 1, "1 2 "},
      {"a fixed row", {0x81, 0x82}, 0, 0, "1 2 "},
      {"past the tree", {0x81, 0x82}, 3, 0, "1 2 "},
  };
  for (const Case& c : cases) {
    TreeGrid g(c.levels);
    EXPECT_EQ(c.answer, g.tree.DeleteTreeBranch(c.row, TRUE)) << c.name;
    EXPECT_EQ(c.texts, g.Texts()) << c.name;
    EXPECT_EQ(g.grid->GetRowCount(), g.tree.GetRowCount()) << c.name;
    for (int r = 1; r < g.grid->GetRowCount(); r++) EXPECT_EQ(r, g.Cell(r)->GetCoords().y) << c.name;
  }
}

TEST(GridTreeColumn, TogglesAndOutlines) {
  TreeGrid g({0x81, 0x82, 0x83, 0x83, 0x82, 0x81, 0x80});
  g.tree.TreeRefreshRows();
  EXPECT_EQ("1111111", g.Shown());
  g.tree.TreeExpandCollapseToggle(1);  // collapses everything below
  EXPECT_EQ("1000011", g.Shown());
  EXPECT_EQ("h0000hh", g.Heights());
  g.tree.TreeExpandCollapseToggle(1);  // one level: children, not grandchildren
  EXPECT_EQ("1100111", g.Shown());
  EXPECT_EQ("hh00hhh", g.Heights());
  g.tree.TreeExpandCollapseToggle(7);  // the last row: nothing
  EXPECT_EQ("1100111", g.Shown());
  g.tree.TreeExpandCollapseToggle(2);
  EXPECT_EQ("1111111", g.Shown());
  g.tree.TreeExpandCollapseToggle(3);  // next row a shown sibling: a collapse hiding nothing
  EXPECT_EQ("1111111", g.Shown());
  struct Outline {
    unsigned char level;
    const char* shown;
  } outlines[] = {{0, "0000001"}, {1, "1000011"}, {2, "1100111"}, {0x80, "1111111"}};
  for (const Outline& o : outlines) {
    g.tree.TreeDisplayOutline(o.level);
    EXPECT_EQ(o.shown, g.Shown()) << (int)o.level;
  }
  // plus, minus and last sibling
  g.tree.TreeDisplayOutline(1);
  int plus, minus, last;
  EXPECT_TRUE(g.tree.TreeCellHasPlusMinus(1, &plus, &minus, &last));
  EXPECT_EQ(1, plus);
  EXPECT_EQ(0, minus);
  EXPECT_EQ(0, last);
  g.tree.TreeDisplayOutline(0x80);
  EXPECT_TRUE(g.tree.TreeCellHasPlusMinus(2, &plus, &minus, &last));
  EXPECT_EQ(0, plus);
  EXPECT_EQ(1, minus);
  EXPECT_EQ(0, last);
  EXPECT_FALSE(g.tree.TreeCellHasPlusMinus(4, &plus, &minus, &last));
  EXPECT_EQ(1, last);  // the next row is of a lower level
  EXPECT_FALSE(g.tree.TreeCellHasPlusMinus(7, &plus, &minus, &last));  // level 0
}

TEST(GridTreeColumn, IndentsTheBoxAndItsHitArea) {
  TreeGrid g({0x81, 0x82, 0x80});
  g.grid->SetDefCellMargin(3);
  g.tree.SetDefTreeIndent(10);
  EXPECT_EQ(3u, g.Cell(1)->GetMargin());
  EXPECT_EQ(2 * 3 + 10, g.Cell(1)->GetTreeIndent());
  EXPECT_EQ(2 * 3 + 20, g.Cell(2)->GetTreeIndent());
  EXPECT_EQ(0, g.Cell(3)->GetTreeIndent());
  CRect box(-1, -1, -1, -1);
  g.Cell(1)->TreeGetBoxRelCoords(&box);
  EXPECT_EQ(CRect(5, 3, 13, 9), box);
  EXPECT_TRUE(g.Cell(1)->TreeHitPlusMinus(CPoint(15, 1)));
  EXPECT_FALSE(g.Cell(1)->TreeHitPlusMinus(CPoint(4, 5)));
  EXPECT_FALSE(g.Cell(2)->TreeHitPlusMinus(CPoint(15, 5)));  // no children: no box
  g.tree.SetTreeLines(FALSE);
  EXPECT_EQ(2 * 3, g.Cell(1)->GetTreeIndent());
  EXPECT_FALSE(g.Cell(1)->TreeHitPlusMinus(CPoint(8, 5)));
  // the text rectangle and the extent move by the indent
  g.tree.SetTreeLines(TRUE);
  CRect text(0, 0, 100, 20);
  ASSERT_TRUE(g.Cell(2)->GetTextRect(text));
  CGridCell plainCell;
  plainCell.SetGrid(g.grid.get());
  CRect plainText(0, 0, 100, 20);
  plainCell.GetTextRect(plainText);
  EXPECT_EQ(plainText.left + 26, text.left);
  // a font sets the column's indent to its line height
  LOGFONT lf = {};
  lf.lfHeight = -30;
  wcscpy(lf.lfFaceName, L"Tahoma");
  g.Cell(3)->SetFont(&lf);
  EXPECT_GE(g.tree.GetDefTreeIndent(), 30);
  EXPECT_FALSE(g.tree.IsDefaultFont());
}

TEST(GridTreeColumn, ClicksOnTheBoxAndDoubleClicks) {
  TreeGrid g({0x81, 0x82, 0x82, 0x81});
  g.grid->SetDefCellMargin(3);
  g.tree.SetDefTreeIndent(10);
  g.grid->SetColumnWidth(0, 150);
  g.grid->SetRowHeight(0, 20);
  g.tree.TreeRefreshRows();
  g.grid->UpdateWindow();
  HWND h = g.grid->GetSafeHwnd();
  ZkSetClockOverride(133000000000000000ULL, 1000000ULL);
  // row 1 spans y 20..39: its box at x 5..13, y 23..29
  ZkClick(h, 9, 26);
  EXPECT_EQ("1001", g.Shown());
  ZkAdvanceClock(2000);
  ZkClick(h, 9, 26);
  EXPECT_EQ("1111", g.Shown());
  ZkAdvanceClock(2000);
  // a double click on the text of an editable cell toggles nothing
  g.Cell(1)->OnDblClick(CPoint(80, 10));
  EXPECT_EQ("1111", g.Shown());
  // read-only: the text's double click toggles; the box's does not
  g.grid->SetEditable(FALSE);
  g.Cell(1)->OnDblClick(CPoint(80, 10));
  EXPECT_EQ("1001", g.Shown());
  g.Cell(1)->OnDblClick(CPoint(9, 6));
  EXPECT_EQ("1001", g.Shown());
  ZkClearClockOverride();
}

TEST(GridTreeColumn, ImagesAndOutlineGraphicsInTheRecording) {
  TreeGrid g({0x81, 0x82, 0x83, 0x82, 0x81, 0x80}, TRUE, TRUE);
  g.grid->SetDefCellMargin(3);
  g.tree.SetDefTreeIndent(10);
  EXPECT_EQ(0, g.Cell(1)->GetImage());  // images on: every row 0 at first
  g.tree.TreeDataCollapseAllSubLevels(2);
  g.tree.TreeRefreshRows();
  EXPECT_EQ("110111", g.Shown());
  CClientDC screen(nullptr);
  CDC dc;
  dc.CreateCompatibleDC(&screen);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(&screen, 300, 300);
  CBitmap* old = dc.SelectObject(&bmp);
  ZkDcSetRecording(dc.m_hDC, TRUE);
  struct Row {
    int row, image;
  } rows[] = {{1, 0}, {2, 1}, {4, 2}, {6, 2}};
  for (const Row& r : rows) {
    ZkDcRecords(dc.m_hDC);
    ASSERT_TRUE(g.Cell(r.row)->Draw(&dc, r.row, 0, CRect(0, 0, 150, 20), TRUE)) << r.row;
    EXPECT_EQ(r.image, g.Cell(r.row)->GetImage()) << r.row;
  }
  // row 2 (level 2, collapsed, with a later sibling): box, both bars, the
  // connector to its parent and the parent's line through the row
  ZkDcRecords(dc.m_hDC);
  ASSERT_TRUE(g.Cell(2)->Draw(&dc, 2, 0, CRect(0, 0, 150, 20), TRUE));
  std::vector<ZkDcRecord> recs = ZkDcRecords(dc.m_hDC);
  // a line as recorded: from (left, top) to (right, bottom)
  std::vector<RECT> lines;
  bool boxDrawn = false;
  for (auto& r : recs) {
    if (r.op == L"LineTo") lines.push_back(r.rect);
    if (r.op == L"Rectangle" && CRect(r.rect) == CRect(15, 3, 23, 9)) boxDrawn = true;
  }
  EXPECT_TRUE(boxDrawn);
  auto has = [&](int x1, int y1, int x2, int y2) {
    for (auto& l : lines)
      if (l.left == x1 && l.top == y1 && l.right == x2 && l.bottom == y2) return true;
    return false;
  };
  EXPECT_TRUE(has(17, 6, 21, 6));   // horizontal bar
  EXPECT_TRUE(has(19, 5, 19, 7));   // vertical bar: a plus
  EXPECT_TRUE(has(9, 6, 15, 6));    // the connector
  EXPECT_TRUE(has(9, 0, 9, 21));    // the parent's line through the row
  // a drawing while the column forbids it paints nothing
  g.tree.SetAllowDraw(FALSE);
  EXPECT_FALSE(g.Cell(1)->Draw(&dc, 1, 0, CRect(0, 0, 150, 20), TRUE));
  g.tree.SetAllowDraw(TRUE);
  // the last row: an angle to the box's right edge
  ZkDcRecords(dc.m_hDC);
  TreeGrid last({0x81, 0x82});
  last.grid->SetDefCellMargin(3);
  last.tree.SetDefTreeIndent(10);
  ASSERT_TRUE(last.Cell(2)->Draw(&dc, 2, 0, CRect(0, 0, 150, 20), TRUE));
  lines.clear();
  for (auto& r : ZkDcRecords(dc.m_hDC))
    if (r.op == L"LineTo") lines.push_back(r.rect);
  EXPECT_TRUE(has(9, 0, 9, 6));
  EXPECT_TRUE(has(9, 6, 23, 6));
  dc.SelectObject(old);
}

}  // namespace grid_tree_column_test
