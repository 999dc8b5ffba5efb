// Tables drawn into a drawing: grid lines by mode and layer, texts and their
// spacing, superscripts, cell images, groups with the link, the plot scale
// and drawing into another database.
#include "mk_support.h"

#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcOpr.h"
#include "StringOpr.h"

namespace mk_draw_test {

using namespace mk;
using DrawTable = Drawing;

// The 2 x 2 table of 10-high rows and 20-wide columns, its first row merged.
CTableParam MergedFirstRow() {
  CTableParam t = Table({10, 10}, {20, 20});
  t.arHorUnion.Add(sUnion(0, 0, 1));
  return t;
}

TEST_F(DrawTable, LinesByModeOnTheirLayersWhateverTheMerges) {
  struct Case {
    const char* name;
    int hor, ver;
    std::string lines;
  } cases[] = {
      {"runs", 0, 0,
       "outer 0,0-0,-20\nouter 0,0-40,0\ninner 0,-10-40,-10\nouter 0,-20-40,-20\ninner 20,-10-20,-20\n"
       "outer 40,0-40,-20\n"},
      {"cell edges", 1, 1,
       "outer 0,0-0,-10\nouter 0,0-20,0\nouter 0,-10-0,-20\ninner 0,-10-20,-10\nouter 0,-20-20,-20\n"
       "outer 20,0-40,0\ninner 20,-10-20,-20\ninner 20,-10-40,-10\nouter 20,-20-40,-20\nouter 40,0-40,-10\n"
       "outer 40,-10-40,-20\n"},
      {"vertical only", 2, 0, "outer 0,0-0,-20\ninner 20,-10-20,-20\nouter 40,0-40,-20\n"},
      {"horizontal only", 1, -1,
       "outer 0,0-20,0\ninner 0,-10-20,-10\nouter 0,-20-20,-20\nouter 20,0-40,0\ninner 20,-10-40,-10\n"
       "outer 20,-20-40,-20\n"},
  };
  for (const Case& c : cases) {
    CTableParam t = MergedFirstRow();
    EXPECT_EQ(c.lines, Describe(Lines(Draw(t, c.hor, c.ver)))) << c.name;
  }
  // A vertical merge takes the inner horizontal line of its column.
  CTableParam v = Table({10, 10}, {20, 20});
  v.arVerUnion.Add(sUnion(1, 0, 1));
  EXPECT_EQ("outer 0,0-0,-20\nouter 0,0-40,0\ninner 0,-10-20,-10\nouter 0,-20-40,-20\ninner 20,0-20,-20\n"
            "outer 40,0-40,-20\n",
            Describe(Lines(Draw(v))));
  // An empty table draws nothing.
  CTableParam none;
  EXPECT_EQ(0, Draw(none).length());
}

// One text of the drawn ids: its string, insertion (or alignment) point and modes.
struct DrawnText {
  std::wstring text;
  AcGePoint3d at;
  int h = -1, v = -1;
};

std::vector<DrawnText> Texts(const AcDbObjectIdArray& ids) {
  std::vector<DrawnText> out;
  for (int i = 0; i < ids.length(); i++) {
    if (Open<AcDbText> t{ids[i]}) {
      const bool aligned = t->horizontalMode() != AcDb::kTextLeft || t->verticalMode() != AcDb::kTextBase;
      out.push_back({t->textStringConst(), aligned ? t->alignmentPoint() : t->position(), (int)t->horizontalMode(),
                     (int)t->verticalMode()});
    } else if (Open<AcDbMText> m{ids[i]}) {
      out.push_back({std::wstring(m->contentsConst()), m->location(), -1, (int)m->attachment()});
    }
  }
  return out;
}

TEST_F(DrawTable, TextLinesTheirPlacesAndSuperscripts) {
  struct Case {
    const char* name;
    const wchar_t* text;
    int hAlign, vAlign;
    double rowHeight;
    std::vector<std::wstring> texts;
    std::vector<double> x, y;
    std::vector<int> v;
  } cases[] = {
      // h 3.5, one line at the top: one unit below the top, one unit in from the left
      {"top left", L"A", 0, 0, 20, {L"A"}, {1}, {-1}, {AcDb::kTextTop}},
      {"bottom right", L"A", 2, 2, 20, {L"A"}, {39}, {-19}, {AcDb::kTextBottom}},
      // three lines of 3.5 in the middle: the middle line's centre on the cell's middle
      {"three centred", L"a\r\nb\r\nc", 1, 1, 20, {L"a", L"b", L"c"}, {20, 20, 20}, {-5.5, -10, -14.5},
       {AcDb::kTextVertMid, AcDb::kTextVertMid, AcDb::kTextVertMid}},
      // free space 0.5 below a unit: the top margin is that space
      {"little room", L"A", 0, 0, 4, {L"A"}, {1}, {-0.5}, {AcDb::kTextTop}},
      // a superscript: the multiline text, then the next line 1.3 h plus a unit lower
      {"superscript", L"{{up|2}}x\r\nB", 0, 0, 20, {L"\\A1;{\\H0.7x;\\S2^;}x", L"B"}, {1, 1}, {-1, -1 - 1 - 4.55},
       {AcDbMText::kMiddleCenter, AcDb::kTextTop}},
      {"two superscripts", L"m{{up|2}}/s{{up|3}}", 1, 2, 20, {L"\\A1;\\A1;m{\\H0.7x;\\S2^;}/s{\\H0.7x;\\S3^;}"}, {20},
       {-19 + 4.55 * 0 - 0.3 * 3.5}, {AcDbMText::kMiddleCenter}},
      // marks without anything between them stay text
      {"empty mark", L"{{up|}}x", 0, 0, 20, {L"{{up|}}x"}, {1}, {-1}, {AcDb::kTextTop}},
  };
  for (const Case& c : cases) {
    CTableParam t = Table({c.rowHeight}, {40});
    t[0][0].sText = c.text;
    t[0][0].m_nHAlign = c.hAlign;
    t[0][0].m_nVAlign = c.vAlign;
    const std::vector<DrawnText> texts = Texts(Draw(t));
    ASSERT_EQ(c.texts.size(), texts.size()) << c.name;
    for (size_t i = 0; i < texts.size(); i++) {
      EXPECT_EQ(c.texts[i], texts[i].text) << c.name << " " << i;
      EXPECT_NEAR(c.x[i], texts[i].at.x, 1e-9) << c.name << " " << i;
      EXPECT_NEAR(c.y[i], texts[i].at.y, 1e-9) << c.name << " " << i;
      EXPECT_EQ(c.v[i], texts[i].v) << c.name << " " << i;
    }
  }
}

TEST_F(DrawTable, TextsOnTheTextLayerInTheTableStyleAtTheScaledHeight) {
  ASSERT_EQ(1, CAcDwgSet::SetPlotScale(2.0, db));
  CTableParam t = Table({10}, {20});
  t[0][0].sText = L"A";
  const AcDbObjectIdArray ids = Draw(t);
  EXPECT_EQ("outer 0,0-0,-20\nouter 0,0-40,0\nouter 0,-20-40,-20\nouter 40,0-40,-20\n", Describe(Lines(ids)));
  bool seen = false;
  for (int i = 0; i < ids.length(); i++) {
    Open<AcDbText> text(ids[i]);
    if (!text) continue;
    seen = true;
    EXPECT_EQ(MK_LAYER_TEXT, LayerName(text.p));
    EXPECT_DOUBLE_EQ(7.0, text->height());
    EXPECT_EQ(CAcDwgSet::GetTextStyle(MK_TEXT_STYLE, db), text->textStyle());
    // centred in the middle of the 40 x 20 cell
    EXPECT_NEAR(20, text->alignmentPoint().x, 1e-9);
    EXPECT_NEAR(-10 + (0 - 7 / 2.0 + 7 / 2.0), text->alignmentPoint().y, 1e-9);
  }
  EXPECT_TRUE(seen);
}

TEST_F(DrawTable, GroupAndLinkOnlyWhenAskedFor) {
  link.sFilePath = L"C:\\book.xlsx";
  link.nSheet = 1;
  link.nStartRow = link.nStartCol = 1;
  link.nEndRow = link.nEndCol = 2;
  for (int group : {0, 1}) {
    CJSysVar::SetVar(L"SYS_MK_DRAW_GROUP", group);
    CTableParam t = Table({10}, {20});
    t[0][0].sText = L"A";
    const AcDbObjectIdArray ids = Draw(t);
    AcDbObjectId found;
    const int inGroup = CAcEntOpr::GetGroup(found, ids[0], db, L"") && !found.isNull();
    EXPECT_EQ(group, inGroup);
    if (!inGroup) continue;
    AcArray<AcDbObjectId> members;
    ASSERT_TRUE(CAcEntOpr::GetGroupIdArray(members, found));
    EXPECT_EQ(ids.length(), members.length());
    CString text;
    ASSERT_TRUE(CAcOpr::GetXDict(found, MK_LINK_XDICT, text));
    EXPECT_EQ(link.SaveString(), text);
  }
  // An unlinked table is grouped without a link record.
  link.Reset();
  CJSysVar::SetVar(L"SYS_MK_DRAW_GROUP", 1);
  CTableParam t = Table({10}, {20});
  const AcDbObjectIdArray ids = Draw(t);
  AcDbObjectId found;
  ASSERT_TRUE(CAcEntOpr::GetGroup(found, ids[0], db, L""));
  CString text;
  EXPECT_FALSE(CAcOpr::GetXDict(found, MK_LINK_XDICT, text) && !text.IsEmpty());
}

// Cell-image bytes of a drawing whose block "Morlacke" holds the entities.
void ImageBytes(std::vector<AcDbEntity*> ents, CString& name, CByteArray& bytes) {
  AcDbDatabase* side = nullptr;
  EXPECT_TRUE(CAcOpr::CreateDatabase(side));
  std::vector<AcDbObjectId> ids;
  AcDbDatabase* working = acdbHostApplicationServices()->workingDatabase();
  AcDbObjectIdArray src;
  for (AcDbEntity* e : ents) src.append(addToModel(working, e));
  AcDbObjectId block;
  JImageArray images;
  name = L"Morlacke";
  EXPECT_TRUE(CAcJImage::getBlockId(block, images, name, side, src, working, 1, 1));
  for (int i = 0; i < src.length(); i++) CAcEntOpr::ClearEntity(src[i]);
  TempDir dir;
  const CString path = CString(dir.file("image.dwg").c_str());
  CAcOpr::SaveDatabase(side, path, 0);
  CAcOpr::DeleteDatabase(side);
  EXPECT_TRUE(CStringOpr::ReadFileToByteArray(path, bytes));
}

AcDbExtents ExtentsOf(AcDbObjectId id) {
  AcDbExtents ext;
  Open<AcDbEntity> e(id);
  EXPECT_TRUE(e && e->getGeomExtents(ext) == Acad::eOk);
  return ext;
}

TEST_F(DrawTable, ImagesScaledIntoTheirCellsAndAligned) {
  struct Case {
    const char* name;
    std::vector<AcDbEntity*> ents;
    double fill;
    int h, v;
    double minX, minY, maxX, maxY;
  };
  // cell 40 x 20 at the origin: the image box is (1, -19) to (39, -1), 38 x 18
  std::vector<Case> cases = {
      // a 10 x 10 square fills the height: k = 1.8
      {"square centred", {new AcDbLine(P(0, 0), P(10, 10))}, 1.0, 1, 1, 20 - 9, -19, 20 + 9, -1},
      // half the cell, left and top
      {"half, left top", {new AcDbLine(P(0, 0), P(10, 10))}, 0.5, 0, 0, 1, -1 - 9, 1 + 9, -1},
      // an image of no height is scaled by the width alone (k = 3.8), right and bottom
      {"flat", {new AcDbLine(P(0, 0), P(10, 0))}, 1.0, 2, 2, 1, -19, 39, -19},
      // the share is clamped to 1
      {"over full", {new AcDbLine(P(0, 0), P(10, 10))}, 7.0, 1, 1, 20 - 9, -19, 20 + 9, -1},
  };
  for (Case& c : cases) {
    CTableParam t = Table({20}, {40});
    sCellText& cell = t[0][0];
    cell.nKind = 1;
    CString name;
    ImageBytes(c.ents, name, cell.m_aBytes);
    cell.m_sName = name;
    cell.m_dScale = c.fill;
    cell.m_nHAlign = c.h;
    cell.m_nVAlign = c.v;
    AcDbObjectIdArray texts;
    CDrawCADTable drawer;
    drawer.InitLayerAndScale(nullptr);
    std::wstring log;
    {
      TypedInput input({}, &log);
      drawer.DrawTable(AcGePoint3d::kOrigin, t, texts, nullptr, 0, 0);
    }
    EXPECT_NE(std::wstring::npos, log.find(L"Drawing on row 1, column 1 cell image...")) << c.name;
    ASSERT_EQ(1, texts.length()) << c.name;
    Open<AcDbBlockReference> ref(texts[0]);
    ASSERT_TRUE(ref) << c.name;
    EXPECT_EQ(MK_LAYER_TEXT, LayerName(ref.p));
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, ref->getGeomExtents(ext));
    EXPECT_NEAR(c.minX, ext.minPoint().x, 1e-6) << c.name;
    EXPECT_NEAR(c.minY, ext.minPoint().y, 1e-6) << c.name;
    EXPECT_NEAR(c.maxX, ext.maxPoint().x, 1e-6) << c.name;
    EXPECT_NEAR(c.maxY, ext.maxPoint().y, 1e-6) << c.name;
  }
  // Bytes that are no drawing leave the cell empty; the rest is drawn.
  CTableParam t = Table({20}, {40, 40});
  t[0][0].nKind = 1;
  t[0][0].m_aBytes.Add('x');
  t[0][0].m_sName = L"Morlacke";
  t[0][1].sText = L"B";
  AcDbObjectIdArray texts;
  CDrawCADTable drawer;
  drawer.InitLayerAndScale(nullptr);
  TypedInput quiet({});
  drawer.DrawTable(AcGePoint3d::kOrigin, t, texts, nullptr, 0, 0);
  ASSERT_EQ(1, texts.length());
  EXPECT_TRUE(Open<AcDbText>(texts[0]));
}

TEST_F(DrawTable, IntoAnotherDatabaseTheWorkingOneStays) {
  AcDbDatabase* other = nullptr;
  ASSERT_TRUE(CAcOpr::CreateDatabase(other));
  const size_t before = modelCount();
  CTableParam t = Table({10}, {20});
  t[0][0].sText = L"A";
  CDrawCADTable drawer;
  drawer.InitLayerAndScale(other);
  const AcDbObjectIdArray ids = drawer.DrawTable(AcGePoint3d(5, 5, 0), t, other, 0, 0);
  EXPECT_EQ(db, acdbHostApplicationServices()->workingDatabase());
  EXPECT_EQ(before, modelCount());
  EXPECT_EQ(5u, modelIds(other).size());
  EXPECT_EQ(5, ids.length());
  for (int i = 0; i < ids.length(); i++) EXPECT_EQ(other, ids[i].database());
  CAcOpr::DeleteDatabase(other);
}

TEST_F(DrawTable, CellRectanglesAndOneCellsContent) {
  ASSERT_EQ(1, CAcDwgSet::SetPlotScale(2.0, db));
  CTableParam t = MergedFirstRow();
  t[0][0].sText = L"T";
  t[1][1].sText = L"B";
  CDrawCADTable drawer;
  drawer.InitLayerAndScale(nullptr);
  JRect rc;
  ASSERT_EQ(1, drawer.GetTextPost(rc, AcGePoint3d(100, 0, 0), t, 0, 0));
  EXPECT_EQ(JRect(100, 0, 180, -20), rc);
  EXPECT_EQ(0, drawer.GetTextPost(rc, AcGePoint3d::kOrigin, t, 0, 1));  // inside the merged cell
  EXPECT_EQ(0, drawer.GetTextPost(rc, AcGePoint3d::kOrigin, t, 2, 0));
  const std::vector<DrawnText> texts = Texts(drawer.DrawTableText(AcGePoint3d::kOrigin, t, 1, 1, nullptr));
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ(L"B", texts[0].text);
}

}  // namespace mk_draw_test
