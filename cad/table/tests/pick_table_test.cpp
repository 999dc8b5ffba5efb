// Tables recognised from lines and texts: grids, merges, texts joined by
// line, images, completeness, the frame check, the link of the group, and
// tables drawn by the module (or by another writer) read back.
#include "mk_support.h"

#include "AcEntAdd.h"
#include "AcOpr.h"

namespace mk_pick_test {

using namespace mk;

// Draws lines, texts and other entities into a test drawing and checks what the picker makes of
// them: row heights, column widths, merge runs, cell contents and the ids it sorts into lines,
// texts and images. Line and Text append each new entity to ids, Pick hands the whole of ids to
// the fixture's one picker, and the tests then read both the filled table and the picker's
// members. A test that picks more than once either empties ids in between or picks the grown
// selection again on purpose.
class PickTable : public Drawing {
 protected:
  AcDbObjectId Line(double x1, double y1, double x2, double y2) {
    AcDbObjectId id = addToModel(db, new AcDbLine(P(x1, y1), P(x2, y2)));
    ids.append(id);
    return id;
  }
  AcDbObjectId Text(const wchar_t* s, double x, double y, double h = 2.5) {
    auto* t = new AcDbText(P(x, y), s, style(), h);
    AcDbObjectId id = addToModel(db, t);
    ids.append(id);
    return id;
  }
  // Made on first use and then cached. The id belongs to the current drawing, so a test that
  // replaces the drawing has to null m_style as well, or new texts would refer to a style of the
  // closed one.
  AcDbObjectId style() {
    if (m_style.isNull()) m_style = trueTypeStyle(L"MKPICK");
    return m_style;
  }
  // Grid lines of a regular grid: whole lines (8 for 3 x 3) or one per cell edge.
  void Grid(std::vector<double> ys, std::vector<double> xs, bool perEdge) {
    for (size_t r = 0; r < ys.size(); r++) {
      if (!perEdge) Line(xs.front(), ys[r], xs.back(), ys[r]);
      else
        for (size_t c = 0; c + 1 < xs.size(); c++) Line(xs[c], ys[r], xs[c + 1], ys[r]);
    }
    for (size_t c = 0; c < xs.size(); c++) {
      if (!perEdge) Line(xs[c], ys.front(), xs[c], ys.back());
      else
        for (size_t r = 0; r + 1 < ys.size(); r++) Line(xs[c], ys[r], xs[c], ys[r + 1]);
    }
  }
  // Returns the picker's own result, 1 for a table and 0 for none. No answers are queued, since
  // the selection comes from ids; what is printed meanwhile goes to log, or to a local string when
  // the caller passes none.
  int Pick(CTableParam& table, std::wstring* log = nullptr) {
    std::wstring quiet;
    TypedInput input({}, log ? log : &quiet);
    return picker.PickTable(table, ids, nullptr);
  }
  // Only Line and Text append here by themselves; an entity of another kind, such as the circle in
  // the image test, must be appended by hand to take part in the pick.
  AcDbObjectIdArray ids;
  // Shared by repeated picks within a test, so the id counts expected after each one also demand
  // that a pick starts its lists afresh.
  CPickCADTable picker;
  AcDbObjectId m_style;
};

TEST_F(PickTable, RegularGridsWholeOrPerEdgeAtThePlotScale) {
  for (bool perEdge : {false, true}) {
    for (double scale : {1.0, 2.0}) {
      acDocManager->closeAll();
      // The base SetUp runs again by hand to get a new drawing for each round; ids and the cached
      // style still point into the closed one and are reset before anything is drawn.
      CurrentDrawing::SetUp();
      ids.setLogicalLength(0);
      m_style = AcDbObjectId();
      ASSERT_EQ(1, CAcDwgSet::SetPlotScale(scale, db));
      Grid({0, -10, -25, -30}, {0, 20, 50, 60}, perEdge);
      CTableParam t;
      ASSERT_EQ(1, Pick(t)) << perEdge << " " << scale;
      ASSERT_EQ(3, t.nRow);
      ASSERT_EQ(3, t.nCol);
      // Sizes in the table are drawn lengths divided by the plot scale: the first row, from 0 to
      // -10, is 10 high at scale 1 and 5 at scale 2.
      EXPECT_NEAR(10 / scale, t.arRowHeight[0], 1e-9);
      EXPECT_NEAR(15 / scale, t.arRowHeight[1], 1e-9);
      EXPECT_NEAR(5 / scale, t.arRowHeight[2], 1e-9);
      EXPECT_NEAR(20 / scale, t.arColWidth[0], 1e-9);
      EXPECT_NEAR(30 / scale, t.arColWidth[1], 1e-9);
      EXPECT_NEAR(10 / scale, t.arColWidth[2], 1e-9);
      EXPECT_EQ("", Runs(t.arHorUnion));
      EXPECT_EQ("", Runs(t.arVerUnion));
      EXPECT_EQ(1, picker.m_bCompleteTable);
      expectPt(picker.m_ptTopLeft, 0, 0);
      ASSERT_EQ(3, t.GetSize());
      for (int r = 0; r < 3; r++) ASSERT_EQ(3, t[r].GetSize());
      EXPECT_EQ(perEdge ? 24 : 8, picker.m_aLineIds.length());
    }
  }
}

// The status bar's meter while the cells are read: "编辑表格" from 0 to 100,
// one step per cell up to 90, the bar given back at the end.
TEST_F(PickTable, TheStatusBarMeterStepsThroughTheCells) {
  Grid({0, -10, -20, -30}, {0, 10, 20, 30, 40}, false);
  // Cleared just before the pick, so that the records counted below come from it alone.
  acedHostStatusBarLog().clear();
  CTableParam t;
  ASSERT_EQ(1, Pick(t));
  ASSERT_EQ(3, t.nRow);
  ASSERT_EQ(4, t.nCol);
  const std::vector<AcEdStatusBarRecord> log = acedHostStatusBarLog();
  // One record opens the meter (kind 0), one follows for each of the 3 x 4 = 12 cells (kind 1),
  // and one closes it (kind 2).
  ASSERT_EQ(14u, log.size());
  EXPECT_EQ(0, log[0].kind);
  EXPECT_EQ(L"编辑表格", log[0].label);
  EXPECT_EQ(0, log[0].minPos);
  EXPECT_EQ(100, log[0].maxPos);
  // (cell + 1) x 90 / rows / columns, in whole numbers
  const int steps[] = {7, 15, 22, 30, 37, 45, 52, 60, 67, 75, 82, 90};
  // Both divisions drop the remainder, rows first: the fifth cell gives 5 x 90 = 450, 450 / 3 =
  // 150, 150 / 4 = 37.
  for (int i = 0; i < 12; i++) {
    EXPECT_EQ(1, log[i + 1].kind) << i;
    EXPECT_EQ(steps[i], log[i + 1].pos) << i;
  }
  EXPECT_EQ(2, log.back().kind);
}

TEST_F(PickTable, MissingPiecesBecomeMerges) {
  // Runs are written (place:start-end). In hor the place is a row and the run spans columns; in
  // ver the place is a column and the run spans rows. So (2:0-1) in ver joins rows 0 and 1 of
  // column 2.
  struct Case {
    const char* name;
    std::vector<std::array<double, 4>> lines;
    std::string hor, ver;
  } cases[] = {
      // the vertical line between columns 0 and 1 spans row 0 only
      {"short vertical",
       {{0, 0, 60, 0}, {0, -10, 60, -10}, {0, -20, 60, -20}, {0, -30, 60, -30}, {0, 0, 0, -30}, {20, 0, 20, -10},
        {40, 0, 40, -30}, {60, 0, 60, -30}},
       "(1:0-1)(2:0-1)", ""},
      // the horizontal line between rows 0 and 1 misses column 2
      {"short horizontal",
       {{0, 0, 60, 0}, {0, -10, 40, -10}, {0, -20, 60, -20}, {0, -30, 60, -30}, {0, 0, 0, -30}, {20, 0, 20, -30},
        {40, 0, 40, -30}, {60, 0, 60, -30}},
       "", "(2:0-1)"},
      // a 2 x 2 block at the top left: one run per row and one per column
      {"block",
       {{0, 0, 60, 0}, {40, -10, 60, -10}, {0, -20, 60, -20}, {0, -30, 60, -30}, {0, 0, 0, -30}, {20, -20, 20, -30},
        {40, 0, 40, -30}, {60, 0, 60, -30}},
       "(0:0-1)(1:0-1)", "(0:0-1)(1:0-1)"},
  };
  for (const Case& c : cases) {
    ids.setLogicalLength(0);
    // The index of the case times 100 shifts its lines to the right, clear of the 60 wide grids of
    // earlier cases, which stay in the drawing.
    for (const auto& l : c.lines) Line(l[0] + 100 * (&c - cases), l[1], l[2] + 100 * (&c - cases), l[3]);
    CTableParam t;
    ASSERT_EQ(1, Pick(t)) << c.name;
    EXPECT_EQ(3, t.nRow) << c.name;
    EXPECT_EQ(3, t.nCol) << c.name;
    EXPECT_EQ(c.hor, Runs(t.arHorUnion)) << c.name;
    EXPECT_EQ(c.ver, Runs(t.arVerUnion)) << c.name;
    EXPECT_EQ(1, picker.m_bCompleteTable) << c.name;
  }
}

TEST_F(PickTable, NearlyStraightAndNearlyEqualLinesCountAsOne) {
  // the top line tilts by 0.005; a second bottom line lies 0.005 below the first
  Line(0, 0, 40, 0.005);
  Line(0, -10, 40, -10);
  Line(0, -20, 40, -20);
  Line(0, -20.005, 40, -20.005);
  Line(0, 0, 0, -20);
  Line(40, 0, 40, -20);
  // a slanted line is no grid line
  const AcDbObjectId slant = Line(50, 0, 60, -20);
  CTableParam t;
  ASSERT_EQ(1, Pick(t));
  EXPECT_EQ(2, t.nRow);
  EXPECT_EQ(1, t.nCol);
  // Four horizontal and two vertical lines. Both bottom lines keep their ids although they form a
  // single row edge, which is why the table has two rows and not three.
  EXPECT_EQ(6, picker.m_aLineIds.length());
  for (int i = 0; i < picker.m_aLineIds.length(); i++) EXPECT_NE(slant, picker.m_aLineIds[i]);
}

TEST_F(PickTable, TextsJoinedByBlankOrLineBreakWithAlignments) {
  // A text near the left edge gives h 0 and one near the right edge 2; near the top gives v 0 and
  // about the middle 1. With texts 2.5 high, baselines 1 apart are joined by a blank and baselines
  // 3 apart by a line break, whichever text was selected first.
  struct Case {
    const char* name;
    std::vector<std::pair<const wchar_t*, AcGePoint3d>> texts;
    std::wstring text;
    int h, v;
  } cases[] = {
      {"same line", {{L"A", P(2, 11)}, {L"B", P(20, 10)}}, L"A B", 0, 1},
      {"next line", {{L"A", P(2, 13)}, {L"B", P(2, 10)}}, L"A\r\nB", 0, 1},
      {"lower first", {{L"B", P(2, 10)}, {L"A", P(2, 13)}}, L"A\r\nB", 0, 1},
      {"top right", {{L"R", P(35, 21)}}, L"R", 2, 0},
      {"empty", {}, L"", 1, 1},
  };
  for (const Case& c : cases) {
    ids.setLogicalLength(0);
    const double dx = 100 * (&c - cases);
    Grid({25, 0}, {dx, dx + 40}, false);
    for (const auto& t : c.texts) Text(t.first, t.second.x + dx, t.second.y);
    CTableParam t;
    ASSERT_EQ(1, Pick(t)) << c.name;
    ASSERT_EQ(1, t.GetSize());
    const sCellText& cell = t[0][0];
    EXPECT_EQ(0, cell.nKind) << c.name;
    EXPECT_EQ(c.text, std::wstring(cell.sText)) << c.name;
    EXPECT_EQ(c.h, cell.m_nHAlign) << c.name;
    EXPECT_EQ(c.v, cell.m_nVAlign) << c.name;
    // An empty cell has no text to take a height from, so 3.0 is expected there instead of the 2.5
    // that Text draws with.
    EXPECT_DOUBLE_EQ(c.texts.empty() ? 3.0 : 2.5, cell.dTextHeight) << c.name;
    EXPECT_EQ((int)c.texts.size(), picker.m_aTextIds.length()) << c.name;
  }
}

TEST_F(PickTable, OtherEntitiesInACellMakeItsImage) {
  Grid({0, -20, -40}, {0, 40}, false);
  const AcDbObjectId circle = addToModel(db, new AcDbCircle(P(20, -10), AcGeVector3d::kZAxis, 5));
  ids.append(circle);
  // This text shares the upper cell with the circle, so it is expected to become part of the image
  // and leave sText empty; the text in the lower cell stands alone and stays text.
  const AcDbObjectId label = Text(L"o", 18, -11);
  Text(L"plain", 5, -30);
  CTableParam t;
  std::wstring log;
  ASSERT_EQ(1, Pick(t, &log));
  EXPECT_NE(std::wstring::npos, log.find(L"Edit on row 1, column 1 cell image...")) << std::string(log.begin(), log.end());
  const sCellText& image = t[0][0];
  EXPECT_EQ(1, image.nKind);
  EXPECT_TRUE(image.sText.IsEmpty());
  EXPECT_GT(image.m_aBytes.GetSize(), 0);
  EXPECT_EQ(CString(L"Morlacke"), image.m_sName);
  EXPECT_EQ(1, image.m_nHAlign);
  EXPECT_EQ(1, image.m_nVAlign);
  ASSERT_EQ(2, picker.m_aImageIds.length());
  EXPECT_TRUE(picker.m_aImageIds.contains(circle));
  EXPECT_TRUE(picker.m_aImageIds.contains(label));
  EXPECT_FALSE(picker.m_aPickIds.contains(circle));
  EXPECT_EQ(0, t[1][0].nKind);
  EXPECT_EQ(CString(L"plain"), t[1][0].sText);

  // Drawn again, the image comes back as a block reference in its cell.
  CTableParam copy = t;
  CDrawCADTable drawer;
  drawer.InitLayerAndScale(nullptr);
  AcDbObjectIdArray texts;
  TypedInput quiet({});
  drawer.DrawTable(P(100, 0), copy, texts, nullptr, 0, 0);
  bool found = false;
  for (int i = 0; i < texts.length(); i++) {
    Open<AcDbBlockReference> ref(texts[i]);
    // The drawn ids are of mixed kinds; those that do not open as a block reference are passed
    // over.
    if (!ref) continue;
    found = true;
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, ref->getGeomExtents(ext));
    // The table's top left corner is at (100, 0) and the image cell is 40 wide and 20 high, so the
    // reference has to lie within x 100 to 140 and y -20 to 0.
    EXPECT_GT(ext.minPoint().x, 100);
    EXPECT_LT(ext.maxPoint().x, 140);
    EXPECT_GT(ext.minPoint().y, -20);
    EXPECT_LT(ext.maxPoint().y, 0);
  }
  EXPECT_TRUE(found);
}

TEST_F(PickTable, LinesBeyondTheFrameMakeItIncomplete) {
  Grid({0, -10, -20}, {0, 20, 40}, false);
  CTableParam whole;
  ASSERT_EQ(1, Pick(whole));
  EXPECT_EQ(1, picker.m_bCompleteTable);
  Line(40, 0, 55, 0);  // the top line goes on past the frame
  CTableParam part;
  // The same six grid lines are picked again with the extra one. The table is still read as 2 x 2,
  // and only the completeness flag changes.
  ASSERT_EQ(1, Pick(part));
  EXPECT_EQ(2, part.nRow);
  EXPECT_EQ(2, part.nCol);
  EXPECT_EQ(0, picker.m_bCompleteTable);
}

TEST_F(PickTable, WhatFormsNoTableIsSaid) {
  struct Case {
    const char* name;
    std::vector<std::array<double, 4>> lines;
  } cases[] = {
      {"one line", {{0, 0, 40, 0}}},
      {"no verticals", {{0, 0, 40, 0}, {0, -10, 40, -10}}},
      {"open corner", {{0, 0, 40, 0}, {0, -10, 40, -10}, {0, 0, 0, -10}}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    ids.setLogicalLength(0);
    for (const auto& l : c.lines) Line(l[0] + 100 * (&c - cases), l[1], l[2] + 100 * (&c - cases), l[3]);
    CTableParam t;
    std::wstring log;
    // Even the last line case, with three sides of a rectangle drawn, must be refused: without the
    // right-hand line no cell is closed.
    EXPECT_EQ(0, Pick(t, &log)) << c.name;
    EXPECT_NE(std::wstring::npos, log.find(L"所选表格线不满足构成表格!\n")) << c.name;
  }
}

}  // namespace mk_pick_test
