// Tables drawn as lines, texts and blocks, and tables recognised from them.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawTable.h"
#include "PickTable.h"

namespace {

// Sizes go in before ReviseParam, which fills in only what is missing. Table(2, 3) therefore ends
// up with heights 10, 10 and widths 30, 30, 30, plus a 2 x 3 grid of cells that tests can index at
// once.
CTableParam Table(int rows, int cols, double height = 10, double width = 30) {
  CTableParam t;
  t.nRow = rows;
  t.nCol = cols;
  for (int r = 0; r < rows; r++) t.arRowHeight.Add(height);
  for (int c = 0; c < cols; c++) t.arColWidth.Add(width);
  t.ReviseParam();
  return t;
}

// Gives the outer and inner lines different layer names, so a test can tell from a line's layer
// how the drawing classed it.
CDrawTable Drawer(double scale = 1) {
  CDrawTable d(scale);
  d.m_cOutLayer.m_sName = L"OUT";
  d.m_cInLayer.m_sName = L"IN";
  d.m_cFont.m_sStyleName = L"HZ";
  d.m_cFont.m_dHeight = 2.5;
  d.m_cFont.m_dWidthFactor = 0.8;
  return d;
}

// An expected line in drawing coordinates: x grows to the right and y falls from the table's
// origin at the top left. The layer pointer is borrowed from a string literal.
struct Seg {
  double x1, y1, x2, y2;
  const wchar_t* layer;
};

// Keeps the array's order, which the index-based checks below depend on. The returned pointers are
// borrowed and hold good only while the array keeps its items.
std::vector<const JImage*> OfKind(const JImageArray& a, const wchar_t* kind) {
  std::vector<const JImage*> out;
  for (INT_PTR i = 0; i < a.GetSize(); i++)
    if (a[i]->IsA() == kind) out.push_back(a[i]);
  return out;
}

// Compares by index, so the drawing order is part of the contract: horizontals from top to bottom,
// then verticals from left to right. A wrong count stops this helper before it reads past the end,
// but the calling test carries on.
void ExpectLines(const JImageArray& items, const std::vector<Seg>& expect) {
  const auto lines = OfKind(items, L"LINE");
  ASSERT_EQ(expect.size(), lines.size());
  for (size_t i = 0; i < expect.size(); i++) {
    const JLine* l = static_cast<const JLine*>(lines[i]);
    EXPECT_NEAR(expect[i].x1, l->m_ptStart.x, 1e-9) << i;
    EXPECT_NEAR(expect[i].y1, l->m_ptStart.y, 1e-9) << i;
    EXPECT_NEAR(expect[i].x2, l->m_ptEnd.x, 1e-9) << i;
    EXPECT_NEAR(expect[i].y2, l->m_ptEnd.y, 1e-9) << i;
    EXPECT_EQ(CString(expect[i].layer), l->m_sLayer) << i;
  }
}

// Returns null past the last text, so a test can check that no further text exists by expecting
// null.
const JText* Text(const JImageArray& items, size_t n) {
  const auto texts = OfKind(items, L"TEXT");
  return n < texts.size() ? static_cast<const JText*>(texts[n]) : nullptr;
}

}  // namespace

TEST(DrawTable, OneCellGivesFourOuterLines) {
  CTableParam t = Table(1, 1);
  // A first flag of 1 leaves the texts out and a second flag of 0 leaves the lines out, as the
  // switches test below shows. The last two flags are 1 and 0 throughout these tests.
  JImageArray items = Drawer().DrawTable(t, JPoint3d(), 0, 1, 1, 0);
  ExpectLines(items, {{0, 0, 30, 0, L"OUT"}, {0, -10, 30, -10, L"OUT"}, {0, 0, 0, -10, L"OUT"}, {30, 0, 30, -10, L"OUT"}});
  EXPECT_EQ(4, items.GetSize());  // an empty cell has no text

  // Moved and scaled.
  JImageArray moved = Drawer(2).DrawTable(t, JPoint3d(5, 7, 0), 0, 1, 1, 0);
  // Scale 2 turns the 30 x 10 cell into 60 x 20 and the origin is added unscaled: the right edge
  // is 5 + 60 = 65 and the bottom is 7 - 20 = -13.
  ExpectLines(moved, {{5, 7, 65, 7, L"OUT"}, {5, -13, 65, -13, L"OUT"}, {5, 7, 5, -13, L"OUT"}, {65, 7, 65, -13, L"OUT"}});
  EXPECT_DOUBLE_EQ(10, t.arRowHeight[0]);  // the caller's sizes are not scaled

  // A table without rows and columns yields no items, not even an outer frame.
  CTableParam empty;
  EXPECT_EQ(0, Drawer().DrawTable(empty, JPoint3d(), 0, 1, 1, 0).GetSize());
}

TEST(DrawTable, RowMergeCutsInnerVerticals) {
  CTableParam t = Table(2, 3);
  // A run is place, first, last, with both ends included. In arHorUnion the place is a row, so
  // this joins columns 0 to 2 of row 0.
  t.arHorUnion.Add(sUnion(0, 0, 2));
  t[0][0].sText = L"合并";
  t[1][1].sText = L"b";
  JImageArray items = Drawer().DrawTable(t, JPoint3d(), 0, 1, 1, 0);
  // The inner verticals at 30 and 60 start at -10 because row 0 is one wide cell. The outer ones
  // at 0 and 90 still run the full height.
  ExpectLines(items, {{0, 0, 90, 0, L"OUT"},
                      {0, -10, 90, -10, L"IN"},
                      {0, -20, 90, -20, L"OUT"},
                      {0, 0, 0, -20, L"OUT"},
                      {30, -10, 30, -20, L"IN"},
                      {60, -10, 60, -20, L"IN"},
                      {90, 0, 90, -20, L"OUT"}});
  const JText* merged = Text(items, 0);
  ASSERT_TRUE(merged);
  EXPECT_EQ(L"合并", merged->m_sText);
  // The text is centred in the merged box, not in its first cell: 90 / 2 = 45 across and 10 / 2 =
  // 5 down.
  EXPECT_DOUBLE_EQ(45, merged->m_ptInsert.x);
  EXPECT_DOUBLE_EQ(-5, merged->m_ptInsert.y);
  EXPECT_EQ(L"IN", merged->m_sLayer);
  EXPECT_EQ(L"HZ", merged->m_sFont);
  EXPECT_DOUBLE_EQ(2.5, merged->m_dHeight);
  EXPECT_DOUBLE_EQ(0.8, merged->m_dWidthFactor);
  EXPECT_EQ(1, merged->m_nHAlign);
  ASSERT_TRUE(Text(items, 1));
  // This text is centred in its own cell, 30 + 30 / 2 = 45. It shares its x with the merged text
  // only because column 1 is the middle one.
  EXPECT_DOUBLE_EQ(45, Text(items, 1)->m_ptInsert.x);
  EXPECT_FALSE(Text(items, 2));
}

TEST(DrawTable, ColumnMergeCutsInnerHorizontals) {
  CTableParam t = Table(3, 2);
  // In arVerUnion the place is a column, so this joins rows 1 and 2 of column 0. The line between
  // them, at y = -20, then starts at x = 30 instead of 0.
  t.arVerUnion.Add(sUnion(0, 1, 2));
  JImageArray items = Drawer().DrawTable(t, JPoint3d(), 0, 1, 1, 0);
  ExpectLines(items, {{0, 0, 60, 0, L"OUT"},
                      {0, -10, 60, -10, L"IN"},
                      {30, -20, 60, -20, L"IN"},
                      {0, -30, 60, -30, L"OUT"},
                      {0, 0, 0, -30, L"OUT"},
                      {30, 0, 30, -30, L"IN"},
                      {60, 0, 60, -30, L"OUT"}});
}

// A text with a line break becomes one item per line, 4 apart for height 3. Two centred lines lie
// evenly around the middle, at -3 and -7; top-aligned ones start 1 below the edge. Left and right
// alignment keep 1 from the sides, giving x = 1 and x = 29.
TEST(DrawTable, TextLinesAlignmentsAndFramedValues) {
  struct Case {
    int h, v;
    const wchar_t* text;
    int kind;
    // For kind 2 the value replaces everything from <<< to >>>, markers included, so v in
    // M<<<x>>>mm reads Mvmm. Markers that are reversed or lack their partner give the bare value,
    // and kind 0 ignores the frame.
    const wchar_t* frame;
    // One y per expected text item. An empty list means that the cell draws nothing.
    std::vector<double> ys;
    double x;
    const wchar_t* first;
  } cases[] = {
      {1, 1, L"上\r\n下", 0, L"", {-3, -7}, 15, L"上"},
      {0, 0, L"a\r\nb", 0, L"", {-1, -5}, 1, L"a"},
      {2, 2, L"a\r\nb", 0, L"", {-6, -10}, 29, L"a"},  // the last line on the bottom
      {1, 1, L"v", 2, L"M<<<x>>>mm", {-5}, 15, L"Mvmm"},
      {1, 1, L"v", 2, L">>>x<<<", {-5}, 15, L"v"},
      {1, 1, L"v", 2, L"M<<<x", {-5}, 15, L"v"},
      {1, 1, L"v", 0, L"M<<<x>>>mm", {-5}, 15, L"v"},
      {1, 1, L"", 0, L"", {}, 0, L""},
  };
  for (const Case& c : cases) {
    CTableParam t = Table(1, 1);
    sCellText& cell = t[0][0];
    cell.sText = c.text;
    // The expected y values hang on this height, because the line step is derived from it.
    cell.dTextHeight = 3;
    cell.nKind = c.kind;
    cell.cParam.sFormula = c.frame;
    cell.m_nHAlign = c.h;
    cell.m_nVAlign = c.v;
    // The lines are switched off, so the item count equals the number of text lines.
    JImageArray items = Drawer().DrawTable(t, JPoint3d(), 0, 0, 1, 0);
    ASSERT_EQ((INT_PTR)c.ys.size(), items.GetSize()) << c.text;
    for (size_t i = 0; i < c.ys.size(); i++) {
      const JText* text = Text(items, i);
      EXPECT_NEAR(c.ys[i], text->m_ptInsert.y, 1e-9) << c.text << " line " << i;
      EXPECT_NEAR(c.x, text->m_ptInsert.x, 1e-9) << c.text;
      EXPECT_EQ(c.v, text->m_nVAlign);
    }
    if (!c.ys.empty()) EXPECT_EQ(CString(c.first), Text(items, 0)->m_sText);
  }
}

namespace {

// Builds a one-cell table holding a picture: kind 1 marks it and sFormula supplies the block name.
// The picture's lower left corner is (2, 1) rather than the origin, so a drawing that ignored this
// offset would fail the position checks.
CTableParam ImageCell(double ratio, int h, int v) {
  CTableParam t = Table(1, 1);
  sCellText& cell = t[0][0];
  cell.nKind = 1;
  cell.cParam.sFormula = L"PIC";
  cell.m_dFillRatio = ratio;
  cell.m_nHAlign = h;
  cell.m_nVAlign = v;
  cell.m_aImage.Add(new JLine(JPoint3d(2, 1, 0), JPoint3d(12, 6, 0)));
  return t;
}

}  // namespace

TEST(DrawTable, ImageCellsBecomeScaledBlocks) {
  // Box 28 x 8 inside the 30 x 10 cell; extent 10 x 5 from (2, 1).
  struct Case {
    // The share of the largest fitting scale. That scale is min(28 / 10, 8 / 5) = 1.6, so 0.5
    // gives 0.8. The ratio is held between 0.05 and 1: 0 gives 0.08 and 2 gives 1.6.
    double ratio;
    int h, v;
    // px and py are the lower left corner of the scaled picture, relative to the table's origin.
    // At scale 0.8 the picture measures 8 x 4, so centred it starts at 15 - 4 = 11 and -5 - 2 =
    // -7; right and top aligned it starts at 29 - 8 = 21 and -1 - 4 = -5.
    double f, px, py;  // scale and placing point
  } cases[] = {
      {0.5, 1, 1, 0.8, 11, -7},
      {0.5, 2, 0, 0.8, 21, -5},
      {0.5, 0, 2, 0.8, 1, -9},
      {0, 0, 2, 0.08, 1, -9},   // as 0.05
      {2, 0, 2, 1.6, 1, -9},    // as 1.0
  };
  const JPoint3d at(100, 200, 0);
  for (const Case& c : cases) {
    CTableParam t = ImageCell(c.ratio, c.h, c.v);
    JImageArray items = Drawer().DrawTable(t, at, 1, 0, 1, 0);  // texts off, pictures still drawn
    ASSERT_EQ(1, items.GetSize());
    ASSERT_EQ(L"BLOCK", items[0]->IsA());
    const JBlock* b = static_cast<const JBlock*>(items[0]);
    EXPECT_EQ(L"PIC", b->m_sName);
    EXPECT_NEAR(c.f, b->m_ptScale.x, 1e-9) << c.ratio;
    EXPECT_NEAR(c.f, b->m_ptScale.z, 1e-9);
    EXPECT_DOUBLE_EQ(0, b->m_dRotation);
    // m_pt1 is the picture's own corner, scaled and then moved by the origin: 2 * 0.8 + 100 =
    // 101.6 in the first case.
    EXPECT_NEAR(2 * c.f + 100, b->m_pt1.x, 1e-9);
    EXPECT_NEAR(1 * c.f + 200, b->m_pt1.y, 1e-9);
    // The insertion point makes up for the picture's offset. In the first case it is 111 - 1.6 =
    // 109.4, so the corner, which lies 1.6 further right after scaling, lands at 111.
    EXPECT_NEAR(c.px - 2 * c.f + 100, b->m_pt2.x, 1e-9) << c.h;
    EXPECT_NEAR(c.py - 1 * c.f + 200, b->m_pt2.y, 1e-9) << c.v;
    EXPECT_TRUE(b->m_ptInsert == b->m_pt2);
  }
}

TEST(DrawTable, SwitchesOrderAndTheCallersTable) {
  CTableParam t;
  t.nRow = 2;
  t.nCol = 2;  // nothing else: normalised by the drawing
  // Drawing normalises the table passed in, not a private copy. The cell accesses further down
  // rely on the rows that this call creates.
  JImageArray probe = Drawer().DrawTable(t, JPoint3d(), 0, 1, 1, 0);
  EXPECT_EQ(2, t.GetSize());
  EXPECT_EQ(2, t.arColWidth.GetSize());
  EXPECT_DOUBLE_EQ(30, t.arColWidth[1]);

  t[0][0].sText = L"t";
  // The temporary table dies at the end of this statement, so the assigned cell has to keep a
  // picture of its own for the later draws.
  t[1][1] = ImageCell(1, 1, 1)[0][0];
  JImageArray extra;
  extra.Add(new JCircle(JPoint3d(), 1));
  JImageArray all = Drawer().DrawTable(t, JPoint3d(), extra, 0, 1, 1, 0);
  // A 2 x 2 table has 3 horizontals and 3 verticals, then come one text and one block, and the
  // extra circle closes the list.
  ASSERT_EQ(6 + 2 + 1, all.GetSize());
  for (int i = 0; i < 6; i++) EXPECT_EQ(L"LINE", all[i]->IsA());
  EXPECT_EQ(L"TEXT", all[6]->IsA());
  EXPECT_EQ(L"BLOCK", all[7]->IsA());
  EXPECT_EQ(L"CIRCLE", all[8]->IsA());
  EXPECT_EQ(1, extra.GetSize());  // the extra items were cloned

  JImageArray noLines = Drawer().DrawTable(t, JPoint3d(), 0, 0, 1, 0);
  ASSERT_EQ(2, noLines.GetSize());
  // Only the text goes when texts are off: the 6 lines and the picture remain.
  JImageArray noText = Drawer().DrawTable(t, JPoint3d(), 1, 1, 1, 0);
  ASSERT_EQ(7, noText.GetSize());
  EXPECT_EQ(L"BLOCK", noText[6]->IsA());
}

// A table of 2 x 2 cells has 3 x 3 corner points, and each flag tells whether a line leaves the
// point in that direction. A merge removes a piece of line between two neighbouring points, so the
// flags at both of its ends must be cleared.
TEST(DrawTable, PointGridOfMerges) {
  CTableParam t = Table(2, 2);
  // Joining both cells of row 1 removes the vertical piece between points [1][1] and [2][1], hence
  // bDown of the upper and bUp of the lower.
  t.arHorUnion.Add(sUnion(1, 0, 1));
  // Joining both cells of column 1 removes the horizontal piece between points [1][1] and [1][2],
  // while the piece to the left of [1][1] stays.
  t.arVerUnion.Add(sUnion(1, 0, 1));
  t.arHorUnion.Add(sUnion(7, 0, 9));  // outside: nothing
  CDrawTableParam p;
  CDrawTable().TurnDlgParamToPt(t, p);
  ASSERT_EQ(3, p.m_aPoint.GetSize());
  ASSERT_EQ(3, p.m_aPoint[0].GetSize());
  EXPECT_EQ(0, p.m_aPoint[1][1].bDown);
  EXPECT_EQ(0, p.m_aPoint[2][1].bUp);
  EXPECT_EQ(0, p.m_aPoint[1][1].bRight);
  EXPECT_EQ(0, p.m_aPoint[1][2].bLeft);
  EXPECT_EQ(1, p.m_aPoint[1][0].bRight);
  // Points on the rim have no line leading out of the table.
  EXPECT_EQ(0, p.m_aPoint[0][0].bUp);
  EXPECT_EQ(0, p.m_aPoint[2][2].bRight);
  EXPECT_DOUBLE_EQ(-20, p.m_aPoint[2][2].pt.y);
  CDrawTableParam copy;
  copy = p;
  EXPECT_EQ(3, copy.m_aPoint.GetSize());
  EXPECT_EQ(2, copy.m_nCols);
}

// --- recognition --------------------------------------------------------------------

namespace {

// No layer is passed, so the hand-made tables have to be recognised by geometry alone.
void AddLine(JImageArray& items, double x1, double y1, double x2, double y2) {
  items.Add(new JLine(JPoint3d(x1, y1, 0), JPoint3d(x2, y2, 0)));
}

void AddText(JImageArray& items, double x, double y, const wchar_t* text, double height = 3) {
  items.Add(new JText(JPoint3d(x, y, 0), text, 1, 1, L"", height, 1.0));
}

// Rows at y = 0, -10, -20 and columns at x = 0, 30, 60, 90.
JImageArray Frame() {
  JImageArray items;
  // This gives cells of 30 x 10, so a text at (15, -5) falls in cell [0][0] and one at (75, -15)
  // in cell [1][2].
  for (double y : {0.0, -10.0, -20.0}) AddLine(items, 0, y, 90, y);
  for (double x : {0.0, 30.0, 60.0, 90.0}) AddLine(items, x, 0, x, -20);
  return items;
}

}  // namespace

// Mixes a clean frame with items that must not change the grid: a circle on an inner line, a
// slanted line, a tiny one and a text lying on a column line.
TEST(PickTable, GridOfAFrame) {
  JImageArray items = Frame();
  AddText(items, 15, -5, L"a");
  AddText(items, 75, -15, L"f");
  AddText(items, 30, -15, L"on a border");
  items.Add(new JCircle(JPoint3d(10, -10, 0), 2));
  AddLine(items, 0, 0, 50, -20);     // slanted
  AddLine(items, 10, -5, 10.005, -5.005);  // too short
  CPickTable pick;
  CTableParam t;
  ASSERT_EQ(1, pick.PickTable(t, items));
  EXPECT_EQ(2, t.nRow);
  EXPECT_EQ(3, t.nCol);
  ASSERT_EQ(2, t.arRowHeight.GetSize());
  EXPECT_NEAR(10, t.arRowHeight[1], 1e-9);
  ASSERT_EQ(3, t.arColWidth.GetSize());
  EXPECT_NEAR(30, t.arColWidth[2], 1e-9);
  EXPECT_EQ(0, t.arHorUnion.GetSize());
  EXPECT_EQ(0, t.arVerUnion.GetSize());
  // The origin is the top left corner of the grid, the same point that DrawTable takes as its
  // placing point.
  EXPECT_TRUE(pick.m_ptOrigin == JPoint3d(0, 0, 0));
  EXPECT_EQ(1, pick.m_bFrame);
  ASSERT_EQ(2, t.GetSize());
  ASSERT_EQ(3, t[1].GetSize());
  EXPECT_EQ(L"a", t[0][0].sText);
  EXPECT_EQ(L"f", t[1][2].sText);
  EXPECT_EQ(L"", t[1][0].sText);
  EXPECT_EQ(L"", t[1][1].sText);  // exactly on a border: no cell's
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(1, t[r][c].m_nHAlign);
      EXPECT_EQ(1, t[r][c].m_nVAlign);
      EXPECT_EQ(0, t[r][c].nKind);
    }
}

TEST(PickTable, CloseLinesAndMissingPieces) {
  struct Case {
    const char* what;
    std::function<void(JImageArray&)> build;
    int rows, cols;
    std::vector<double> heights;
    // Expected merges, compared by index, in the same place, first, last form that the drawing
    // takes.
    std::vector<sUnion> hor, ver;
  } cases[] = {
      {"lines 0.005 apart", [](JImageArray& a) {
         AddLine(a, 0, 0, 30, 0); AddLine(a, 0, -10, 30, -10); AddLine(a, 0, -10.005, 30, -10.005);
         AddLine(a, 0, -20, 30, -20); AddLine(a, 0, 0, 0, -20); AddLine(a, 30, 0, 30, -20); },
       2, 1, {10, 10}, {}, {}},
      {"lines 0.02 apart", [](JImageArray& a) {
         AddLine(a, 0, 0, 30, 0); AddLine(a, 0, -10, 30, -10); AddLine(a, 0, -10.02, 30, -10.02);
         AddLine(a, 0, -20, 30, -20); AddLine(a, 0, 0, 0, -20); AddLine(a, 30, 0, 30, -20); },
       3, 1, {10, 0.02, 9.98}, {}, {}},
      {"inner vertical from the second row line", [](JImageArray& a) {
         for (double y : {0.0, -10.0, -20.0}) AddLine(a, 0, y, 60, y);
         AddLine(a, 0, 0, 0, -20); AddLine(a, 60, 0, 60, -20); AddLine(a, 30, -10, 30, -20); },
       2, 2, {10, 10}, {sUnion(0, 0, 1)}, {}},
      {"inner horizontal from the second column line", [](JImageArray& a) {
         AddLine(a, 0, 0, 60, 0); AddLine(a, 30, -10, 60, -10); AddLine(a, 0, -20, 60, -20);
         for (double x : {0.0, 30.0, 60.0}) AddLine(a, x, 0, x, -20); },
       2, 2, {10, 10}, {}, {sUnion(0, 0, 1)}},
  };
  for (const Case& c : cases) {
    JImageArray items;
    c.build(items);
    CPickTable pick;
    CTableParam t;
    ASSERT_EQ(1, pick.PickTable(t, items)) << c.what;
    EXPECT_EQ(c.rows, t.nRow) << c.what;
    EXPECT_EQ(c.cols, t.nCol) << c.what;
    ASSERT_EQ((INT_PTR)c.heights.size(), t.arRowHeight.GetSize()) << c.what;
    for (size_t i = 0; i < c.heights.size(); i++) EXPECT_NEAR(c.heights[i], t.arRowHeight[i], 1e-9) << c.what;
    ASSERT_EQ((INT_PTR)c.hor.size(), t.arHorUnion.GetSize()) << c.what;
    for (size_t i = 0; i < c.hor.size(); i++) EXPECT_TRUE(c.hor[i] != t.arHorUnion[i]) << c.what;  // != means equal
    ASSERT_EQ((INT_PTR)c.ver.size(), t.arVerUnion.GetSize()) << c.what;
    for (size_t i = 0; i < c.ver.size(); i++) EXPECT_TRUE(c.ver[i] != t.arVerUnion[i]) << c.what;
  }
}

TEST(PickTable, TooFewLines) {
  CPickTable pick;
  JImageArray items;
  AddLine(items, 0, 0, 30, 0);
  CTableParam t;
  t.sName = L"untouched";
  // Without a vertical line the recognition reports failure.
  EXPECT_EQ(0, pick.PickTable(t, items));  // no vertical line
  EXPECT_EQ(0, t.nCol);
  AddLine(items, 0, 0, 0, -10);
  AddLine(items, 30, 0, 30, -10);
  // A result of 1 does not promise cells. With two verticals but a single horizontal the call
  // succeeds, yet the table has no rows, so callers must look at the counts too.
  EXPECT_EQ(1, pick.PickTable(t, items));  // one horizontal line: no group
  EXPECT_EQ(0, t.nRow);
  EXPECT_EQ(0, t.GetSize());
}

// Texts in one cell are joined without a separator, from top to bottom and then from left to
// right. Small differences in height count as one line: at y = -10, -10.5 and -9.5 the three texts
// are ordered by x and read amb. A cell without texts still gets height 3.
TEST(PickTable, TextsOfACellInReadingOrder) {
  struct Case {
    std::vector<std::pair<JPoint3d, const wchar_t*>> texts;
    const wchar_t* text;
    double height;
  } cases[] = {
      {{{JPoint3d(15, -15, 0), L"下"}, {JPoint3d(15, -5, 0), L"上"}}, L"上下", 3},
      {{{JPoint3d(15, -5, 0), L"上"}, {JPoint3d(15, -15, 0), L"下"}}, L"上下", 3},
      {{{JPoint3d(20, -10, 0), L"b"}, {JPoint3d(5, -10.5, 0), L"a"}, {JPoint3d(12, -9.5, 0), L"m"}}, L"amb", 3},
      {{{JPoint3d(20, -14, 0), L"2"}, {JPoint3d(5, -14, 0), L"1"}, {JPoint3d(25, -4, 0), L"0"}}, L"012", 3},
      {{}, L"", 3},
  };
  for (const Case& c : cases) {
    JImageArray items;
    AddLine(items, 0, 0, 30, 0);
    AddLine(items, 0, -20, 30, -20);
    AddLine(items, 0, 0, 0, -20);
    AddLine(items, 30, 0, 30, -20);
    for (auto& t : c.texts) AddText(items, t.first.x, t.first.y, t.second, 3);
    CPickTable pick;
    CTableParam t;
    ASSERT_EQ(1, pick.PickTable(t, items));
    ASSERT_EQ(1, t.GetSize());
    EXPECT_EQ(CString(c.text), t[0][0].sText);
    EXPECT_DOUBLE_EQ(c.height, t[0][0].dTextHeight);
  }
}

// With nothing picked the flag stays 1. A picked diagonal from (0, -20) to (90, 0) spans just the
// frame and also gives 1, whereas one reaching x = 95 sticks out by 5 and gives 0.
TEST(PickTable, FrameCheckOnlyAgainstPickedItems) {
  for (int picked = 0; picked < 3; picked++) {
    CPickTable pick;
    if (picked == 1) pick.m_aPicked.Add(new JLine(JPoint3d(0, -20, 0), JPoint3d(90, 0, 0)));
    if (picked == 2) pick.m_aPicked.Add(new JLine(JPoint3d(0, -20, 0), JPoint3d(95, 0, 0)));
    JImageArray items = Frame();
    CTableParam t;
    ASSERT_EQ(1, pick.PickTable(t, items));
    EXPECT_EQ(picked == 2 ? 0 : 1, pick.m_bFrame) << picked;
    CPickTable copy(pick);
    EXPECT_EQ(pick.m_bFrame, copy.m_bFrame);
    EXPECT_EQ(pick.m_aPicked.GetSize(), copy.m_aPicked.GetSize());
  }
}

// Draws a table, recognises it from the drawn items and compares the two. A change to the line
// cutting in the drawing or to the merge search in the recognition must keep this round trip
// intact.
TEST(PickTable, DrawnTablesComeBack) {
  struct Case {
    int rows, cols;
    std::vector<sUnion> hor, ver;
  } cases[] = {
      {3, 3, {sUnion(0, 0, 2)}, {}},
      {3, 3, {}, {sUnion(0, 1, 2)}},
      {4, 4, {sUnion(1, 1, 2), sUnion(3, 0, 3)}, {sUnion(3, 0, 1), sUnion(0, 2, 3)}},
      {2, 5, {sUnion(0, 1, 3)}, {}},
  };
  for (const Case& c : cases) {
    CTableParam src = Table(c.rows, c.cols);
    // The sizes differ from row to row and column to column (8, 10, 12 and 20, 25, 30), so swapped
    // or shifted entries would show.
    for (int r = 0; r < c.rows; r++) src.arRowHeight[r] = 8 + 2 * r;
    for (int k = 0; k < c.cols; k++) src.arColWidth[k] = 20 + 5 * k;
    for (const sUnion& u : c.hor) src.arHorUnion.Add(u);
    for (const sUnion& u : c.ver) src.arVerUnion.Add(u);
    for (int r = 0; r < c.rows; r++)
      for (int k = 0; k < c.cols; k++) src[r][k].sText.Format(L"%d-%d", r, k);
    JImageArray items = Drawer().DrawTable(src, JPoint3d(1000, 500, 0), 0, 1, 1, 0);
    CPickTable pick;
    CTableParam back;
    ASSERT_EQ(1, pick.PickTable(back, items));
    EXPECT_TRUE(pick.m_ptOrigin.isEqualTo(JPoint3d(1000, 500, 0), 1e-9));
    ASSERT_EQ(c.rows, back.nRow);
    ASSERT_EQ(c.cols, back.nCol);
    for (int r = 0; r < c.rows; r++) EXPECT_NEAR(src.arRowHeight[r], back.arRowHeight[r], 1e-9);
    for (int k = 0; k < c.cols; k++) EXPECT_NEAR(src.arColWidth[k], back.arColWidth[k], 1e-9);
    ASSERT_EQ(src.arHorUnion.GetSize(), back.arHorUnion.GetSize());
    ASSERT_EQ(src.arVerUnion.GetSize(), back.arVerUnion.GetSize());
    for (INT_PTR i = 0; i < src.arHorUnion.GetSize(); i++) {
      bool found = false;
      // The order of the recovered merges is left open, so a partner is looked for at every index.
      // As above, != answers true for equal runs.
      for (INT_PTR j = 0; j < back.arHorUnion.GetSize(); j++) found = found || (src.arHorUnion[i] != back.arHorUnion[j]);
      EXPECT_TRUE(found) << c.rows << "x" << c.cols << " run " << i;
    }
    for (INT_PTR i = 0; i < src.arVerUnion.GetSize(); i++) {
      bool found = false;
      for (INT_PTR j = 0; j < back.arVerUnion.GetSize(); j++) found = found || (src.arVerUnion[i] != back.arVerUnion[j]);
      EXPECT_TRUE(found) << c.rows << "x" << c.cols << " vertical run " << i;
    }
    // Every cell that shows its text shows it again; covered cells are empty.
    CDrawTableParam grid;
    CDrawTable().TurnDlgParamToPt(src, grid);
    for (int r = 0; r < c.rows; r++)
      for (int k = 0; k < c.cols; k++) {
        const sPt& p = grid.m_aPoint[r][k];
        // A cell shows its text when lines leave its top left point both to the right and
        // downwards. In the 4 x 4 case cell (3, 0) starts a row run but is also covered by the run
        // in column 0, so it must come back empty.
        EXPECT_EQ(p.bRight && p.bDown ? src[r][k].sText : CString(), back[r][k].sText) << r << "," << k;
      }
  }
}
