// Tables drawn by the module and recognised back give the same model (merges
// both ways, line modes, texts and alignments, images, plot scale 2, a
// turned user coordinate system); a table drawn by another writer (ezdxf) is
// recognised too; the link comes from the group the table was drawn into.
#include "mk_support.h"

#include "AcOpr.h"
#include "acedads.h"

namespace mk_round_trip_test {

using namespace mk;

// The recognised table against the drawn one: sizes, merges and the visible cells.
void ExpectSameTable(const CTableParam& drawn, const CTableParam& back, const std::string& name) {
  // An ASSERT here leaves only this helper, not the calling test. The counts come first because
  // the loops below index back with drawn's row and column numbers.
  ASSERT_EQ(drawn.nRow, back.nRow) << name;
  ASSERT_EQ(drawn.nCol, back.nCol) << name;
  for (int r = 0; r < drawn.nRow; r++) EXPECT_NEAR(drawn.arRowHeight[r], back.arRowHeight[r], 1e-6) << name;
  for (int c = 0; c < drawn.nCol; c++) EXPECT_NEAR(drawn.arColWidth[c], back.arColWidth[c], 1e-6) << name;
  EXPECT_EQ(Runs(drawn.arHorUnion), Runs(back.arHorUnion)) << name;
  EXPECT_EQ(Runs(drawn.arVerUnion), Runs(back.arVerUnion)) << name;
  // The grid is worked out from a copy, since drawn is const and must stay the expected table. The
  // points then tell which cells have a box of their own.
  CDrawCADTable grid;
  CDrawCADTableParam points;
  CTableParam copy = drawn;
  grid.TurnDlgParamToPt(copy, points);
  for (int r = 0; r < drawn.nRow; r++)
    for (int c = 0; c < drawn.nCol; c++) {
      int bottom, right;
      // A cell without its own box is not compared. Sample() puts a text in each cell, so with the
      // run 0:0-1 in row 0 the text "top" of cell 0,1 lies under the merge and is not expected
      // back.
      if (!points.CellBox(r, c, bottom, right)) continue;
      const sCellText& a = drawn[r][c];
      const sCellText& b = back[r][c];
      const std::string at = name + " cell " + std::to_string(r) + "," + std::to_string(c);
      EXPECT_EQ(a.nKind, b.nKind) << at;
      if (a.nKind == 1) {
        // Of an image only the presence of bytes is checked, not their content; text and alignment
        // are skipped.
        EXPECT_GT(b.m_aBytes.GetSize(), 0) << at;
        continue;
      }
      EXPECT_EQ(std::wstring(a.sText), std::wstring(b.sText)) << at;
      // With no text there is nothing from which height and alignment could be read back.
      if (a.sText.IsEmpty()) continue;
      EXPECT_NEAR(a.dTextHeight, b.dTextHeight, 1e-9) << at;
      EXPECT_EQ(a.m_nHAlign, b.m_nHAlign) << at;
      EXPECT_EQ(a.m_nVAlign, b.m_nVAlign) << at;
    }
}

// A 3 x 3 table with texts in every alignment.
CTableParam Sample() {
  CTableParam t = Table({12, 15, 10}, {30, 25, 40});
  const wchar_t* texts[3][3] = {{L"左上", L"top", L"R"}, {L"mid", L"a\r\nb", L"x y"}, {L"1", L"2", L"3"}};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      t[r][c].sText = texts[r][c];
      // The column number serves as horizontal and the row number as vertical alignment, so the
      // nine cells cover the nine pairs of 0 to 2. The middle cell also has a two-line text.
      t[r][c].m_nHAlign = c;
      t[r][c].m_nVAlign = r;
    }
  return t;
}

class RoundTrip : public Drawing {
 protected:
  // Picks from given ids with no typed answers queued; 1 means a table was recognised.
  int PickIds(const AcDbObjectIdArray& ids, CTableParam& back) {
    TypedInput quiet({});
    return picker.PickTable(back, ids, nullptr);
  }
  // One picker serves all picks of a test, so its link, corner and completeness are those of the
  // last PickTable call.
  CPickCADTable picker;
};

TEST_F(RoundTrip, DrawnTablesComeBackAsTheyWere) {
  struct Case {
    const char* name;
    int mode;
    double scale;
    void (*shape)(CTableParam&);
  } cases[] = {
      {"plain, runs", 0, 1, [](CTableParam&) {}},
      {"plain, cell edges", 1, 1, [](CTableParam&) {}},
      {"merged in a row", 0, 1, [](CTableParam& t) { t.arHorUnion.Add(sUnion(0, 0, 1)); }},
      {"merged in a column", 1, 1, [](CTableParam& t) { t.arVerUnion.Add(sUnion(2, 1, 2)); }},
      {"merged block", 0, 2,
       [](CTableParam& t) {
         // A block needs runs in both directions: rows 1 and 2 each join columns 1-2, and columns
         // 1 and 2 each join rows 1-2. Both lists then read "(1:1-2)(2:1-2)".
         t.arHorUnion.Add(sUnion(1, 1, 2));
         t.arHorUnion.Add(sUnion(2, 1, 2));
         t.arVerUnion.Add(sUnion(1, 1, 2));
         t.arVerUnion.Add(sUnion(2, 1, 2));
       }},
      {"plot scale 2", 1, 2, [](CTableParam&) {}},
  };
  for (const Case& c : cases) {
    // Each case starts in a fresh drawing, so no entities or plot scale carry over. The base SetUp
    // is enough here, as the module is started already. The scale has to be set before Draw().
    acDocManager->closeAll();
    CurrentDrawing::SetUp();
    ASSERT_EQ(1, CAcDwgSet::SetPlotScale(c.scale, db));
    CTableParam t = Sample();
    c.shape(t);
    // Draw() takes the table by non-const reference, so the expected values are copied first.
    CTableParam drawn = t;
    const AcDbObjectIdArray ids = Draw(t, c.mode, c.mode, P(7, 3));
    CTableParam back;
    ASSERT_EQ(1, PickIds(ids, back)) << c.name;
    ExpectSameTable(drawn, back, c.name);
    EXPECT_EQ(1, picker.m_bCompleteTable) << c.name;
    // The base point given to Draw() is the top left corner, whatever the plot scale.
    expectPt(picker.m_ptTopLeft, 7, 3, 0, 1e-9);
  }
}

TEST_F(RoundTrip, ImagesComeBackAsImages) {
  // a circle in a cell is taken as its image, drawn again and recognised again
  CTableParam t = Table({20, 10}, {40});
  t[1][0].sText = L"under";
  const AcDbObjectIdArray first = Draw(t);
  AcDbObjectIdArray ids = first;
  // The circle spans 14 to 26 across and -4 to -16 down, well within cell 0,0 (0 to 40, 0 to -20),
  // so it touches no border line.
  ids.append(addToModel(db, new AcDbCircle(P(20, -10), AcGeVector3d::kZAxis, 6)));
  CTableParam picked;
  ASSERT_EQ(1, PickIds(ids, picked));
  ASSERT_EQ(1, picked[0][0].nKind);
  CTableParam drawn = picked;
  const AcDbObjectIdArray second = Draw(picked, 0, 0, P(100, 0));
  int refs = 0;
  // The image must be drawn as exactly one block reference, which the second pick has to recognise
  // as an image again.
  for (int i = 0; i < second.length(); i++) refs += Open<AcDbBlockReference>(second[i]) ? 1 : 0;
  EXPECT_EQ(1, refs);
  CTableParam back;
  ASSERT_EQ(1, PickIds(second, back));
  ExpectSameTable(drawn, back, "image");
}

TEST_F(RoundTrip, InATurnedUserCoordinateSystem) {
  // The rotation applies first, then the shift: user point 10,0 lies at about 108.66,55 in the
  // world.
  AcGeMatrix3d ucs = AcGeMatrix3d::translation(AcGeVector3d(100, 50, 0)) *
                     AcGeMatrix3d::rotation(M_PI / 6, AcGeVector3d::kZAxis, AcGePoint3d::kOrigin);
  ASSERT_EQ(Acad::eOk, acedSetCurrentUCS(ucs));
  CTableParam t = Sample();
  t.arHorUnion.Add(sUnion(0, 1, 2));
  CTableParam drawn = t;
  const AcDbObjectIdArray ids = Draw(t);
  // Moves the drawn entities into the turned system, where the pick below must find the corner at
  // user point 0,0.
  CAcOpr::Ucs2Wcs(ids, nullptr);
  AcGePoint3d before;
  {
    Open<AcDbLine> line(ids[0]);
    ASSERT_TRUE(line);
    // Read after the move, because this is the position the pick has to leave behind. The inner
    // block ends the access to the line before PickTable works on it.
    before = line->startPoint();
  }
  CTableParam back;
  {
    TypedInput input({L"ALL", L""});
    ASSERT_EQ(1, picker.PickTable(back));
  }
  ExpectSameTable(drawn, back, "turned");
  expectPt(picker.m_ptTopLeft, 0, 0, 0, 1e-6);
  // the entities are back in world coordinates
  Open<AcDbLine> line(ids[0]);
  expectPt(line->startPoint(), before.x, before.y, before.z, 1e-9);
  acedSetCurrentUCS(AcGeMatrix3d::kIdentity);
}

TEST_F(RoundTrip, TheLinkComesFromTheGroupOnly) {
  // SetUp() switches grouping off, so it is switched on here; both this and the link must be set
  // before Draw().
  CJSysVar::SetVar(L"SYS_MK_DRAW_GROUP", 1);
  link.sFilePath = L"/data/book.xlsx";
  link.nSheet = 2;
  link.nStartRow = link.nStartCol = 1;
  link.nEndRow = 3;
  link.nEndCol = 4;
  CTableParam t = Table({10}, {20});
  Draw(t);
  CTableParam back;
  {
    TypedInput input({L"ALL", L""});
    ASSERT_EQ(1, picker.PickTable(back));
  }
  EXPECT_EQ(CString(L"/data/book.xlsx"), picker.m_cPickLink.sFilePath);
  EXPECT_EQ(2, picker.m_cPickLink.nSheet);
  EXPECT_EQ(4, picker.m_cPickLink.nEndCol);
  // a table drawn without a group, picked right after: no link
  CJSysVar::SetVar(L"SYS_MK_DRAW_GROUP", 0);
  CTableParam u = Table({10}, {20});
  Draw(u, 0, 0, P(100, 0));
  CTableParam other;
  {
    // The window encloses only the second table (100 to 120, 0 to -10); the first ends at x 20.
    TypedInput input({L"W", L"90,5", L"130,-15", L""});
    ASSERT_EQ(1, picker.PickTable(other));
  }
  // The same picker held the first table's link, so this also shows that a pick clears the
  // previous one.
  EXPECT_FALSE(picker.m_cPickLink.IsLinkExcel());
  // a cancelled selection answers 0
  TypedInput cancel({L"ESC"});
  CTableParam none;
  EXPECT_EQ(0, picker.PickTable(none));
}

TEST_F(RoundTrip, ATableDrawnByAnotherWriter) {
  TempDir dir;
  const std::string file = dir.file("ezdxf.dxf");
  std::string out;
  // The grid has rows of 10 and 20 and columns of 25 and 35, with border lines running its full
  // length.
  ASSERT_EQ(0, runPython(R"(
import ezdxf
doc = ezdxf.new("R2010")
msp = doc.modelspace()
ys, xs = [0, -10, -30], [0, 25, 60]
for y in ys: msp.add_line((0, y), (60, y))
for x in xs: msp.add_line((x, 0), (x, -30))
msp.add_text("left", dxfattribs={"height": 2.5, "insert": (1, -6)})
t = msp.add_text("right", dxfattribs={"height": 2.5})
t.set_placement((59, -6), align=ezdxf.enums.TextEntityAlignment.MIDDLE_RIGHT)
msp.add_text("one", dxfattribs={"height": 2.5, "insert": (2, -15)})
msp.add_text("two", dxfattribs={"height": 2.5, "insert": (2, -20)})
msp.add_circle((42, -20), 4)
doc.saveas(")" + file + R"(")
)",
                         out))
      << out;
  // The database is built empty and without a document, ready to be filled by the read.
  AcDbDatabase other(false, true);
  ASSERT_EQ(Acad::eOk, other.readDwgFile(CString(file.c_str())));
  AcDbObjectIdArray ids;
  for (AcDbObjectId id : modelIds(&other)) ids.append(id);
  CTableParam back;
  {
    TypedInput quiet({});
    // The ids belong to this database and not to the current drawing, so it is passed along.
    ASSERT_EQ(1, picker.PickTable(back, ids, &other));
  }
  ASSERT_EQ(2, back.nRow);
  ASSERT_EQ(2, back.nCol);
  EXPECT_NEAR(10, back.arRowHeight[0], 1e-9);
  EXPECT_NEAR(20, back.arRowHeight[1], 1e-9);
  EXPECT_NEAR(25, back.arColWidth[0], 1e-9);
  EXPECT_NEAR(35, back.arColWidth[1], 1e-9);
  EXPECT_EQ(CString(L"left"), back[0][0].sText);
  EXPECT_EQ(0, back[0][0].m_nHAlign);
  EXPECT_EQ(CString(L"right"), back[0][1].sText);
  EXPECT_EQ(2, back[0][1].m_nHAlign);
  // Two separate texts at y -15 and -20 share the cell and are joined from top to bottom as lines.
  EXPECT_EQ(CString(L"one\r\ntwo"), back[1][0].sText);
  EXPECT_EQ(1, back[1][1].nKind);
  EXPECT_EQ(1, picker.m_bCompleteTable);
}

}  // namespace mk_round_trip_test
