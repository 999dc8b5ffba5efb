// CAcJImage: a script run's images become entities, into a drawing or in
// memory, kind by kind, with the styles of the output made first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "AcBlockOpr.h"
#include "AcDimOpr.h"
#include "AcDwgSet.h"
#include "AcJScript.h"
#include "AcEntityHooks.h"
#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcOpr.h"
#include "JDatabase.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "dbdim.h"
#include "dbhatch.h"
#include "dbpl.h"
#include "dbsymtb.h"
#include "settings_support.h"
#include "source_dir.h"
#include "temp_support.h"

namespace jimage_draw_test {

namespace {
JPoint3d J(double x, double y, double z = 0) { return JPoint3d(x, y, z); }

// Sets layer and colour and returns the same pointer with its own type, so a new image can be
// wrapped in one expression. 256 stands for by layer.
template <class T>
T* on(T* image, const wchar_t* layer = L"L1", int color = 256) {
  image->m_sLayer = layer;
  image->m_nColor = color;
  return image;
}

// The lists of bulges and widths may be shorter than the list of points. The conversion fills the
// gaps, and the first polyline row in kinds() checks how.
JPolyLine* pline(std::initializer_list<JPoint3d> points, double width, int closed, int filled,
                 std::initializer_list<double> bulges = {}, std::initializer_list<double> starts = {},
                 std::initializer_list<double> ends = {}) {
  JPoint3dArray pts;
  for (const JPoint3d& p : points) pts.Add(p);
  auto* p = new JPolyLine(pts, width, closed);
  p->m_bFill = filled;
  for (double b : bulges) p->m_aBulge.Add(b);
  for (double w : starts) p->m_aStartWidth.Add(w);
  for (double w : ends) p->m_aEndWidth.Add(w);
  return on(p);
}

// The insertion point (1, 2) and the width factor 0.8 are the same for every text row, which is
// why the checks can name them. ZKTXT is the style made in SetUp.
JText* text(const wchar_t* s, double height, int hAlign, int vAlign) {
  return on(new JText(J(1, 2), s, hAlign, vAlign, L"ZKTXT", height, 0.8));
}

// kind selects the sort of dimension, from 0 to 5, and decides which points count: the radial
// rows, for example, differ from zero only in p4 and p5. The constructor takes three points, so
// the last two are set separately.
JDimLinear* dim(int kind, JPoint3d p1, JPoint3d p2, JPoint3d p3, JPoint3d p4 = J(0, 0), JPoint3d p5 = J(0, 0),
                int twoLine = 0) {
  auto* d = new JDimLinear(kind, p1, p2, p3, 0.0);
  d->m_pt[3] = p4;
  d->m_pt[4] = p5;
  d->m_bTwoLine = twoLine;
  // S1 is the name of the scale the fixture makes, and through it the dimension finds its style.
  // The text <> stands for the measured value in AutoCAD.
  d->m_sSymbol = L"S1";
  d->m_sText = L"<>";
  d->m_dLeader = 2;
  return on(d);
}

std::wstring className(AcDbEntity* e) { return e ? e->isA()->name() : L"(none)"; }

std::wstring layerName(AcDbEntity* e) {
  // The named AcString keeps the buffer alive that kwszPtr points into until the result has copied
  // it.
  AcString s = e->layer();
  return s.kwszPtr();
}

// One entity kind: how to make the image, the class expected of each path
// (null: nothing made) and what to check of the entity.
struct KindCase {
  const char* what;
  // A factory rather than an image: two tests go through every row, and each needs a new image to
  // hand to its own array.
  std::function<JImage*()> make;
  const wchar_t* inDrawing;
  const wchar_t* inMemory;
  // The flag tells the check which path made the entity, because the two paths treat a filled
  // outline differently.
  std::function<void(AcDbEntity*, bool inDrawing)> check;
};

}  // namespace

class JImageDraw : public SettingsDrawing {
protected:
  void SetUp() override {
    // The base class goes first, since the layer and the styles are added to the drawing it sets
    // up.
    SettingsDrawing::SetUp();
    layer1 = addLayer(db, L"L1", 3);
    textStyle = trueTypeStyle(L"ZKTXT");
    JDimStyle style;
    CString name;
    // name receives the name of the style that was made, and the scale S1 below refers to the
    // style by it. This is the chain a dimension image follows: symbol S1, then the scale, then
    // dimStyle.
    dimStyle = CAcDimOpr::addDimStyle(style, CAcTextStyle(2.5, 1, textStyle), 1, 100, 1, db, &name, nullptr);
    scales.Add(JDimScale(L"S1", name, 1, 100, 1));
  }
  std::vector<KindCase> kinds();
  AcDbObjectId layer1, textStyle, dimStyle;
  JDimScaleArray scales;
};

// Some checks capture this to compare with the ids made in SetUp, so the rows may be used only
// while the fixture lives. A null class name means that this path makes nothing of the image.
std::vector<KindCase> JImageDraw::kinds() {
  auto noCheck = [](AcDbEntity*, bool) {};
  return {
      {"line", [] { return on(new JLine(J(0, 0), J(10, 0)), L"L1", 1); }, L"AcDbLine", L"AcDbLine",
       [](AcDbEntity* e, bool) {
         auto* l = AcDbLine::cast(e);
         expectPt(l->endPoint(), 10, 0);
         // The image's own colour 1 must win over the layer, which has colour 3.
         EXPECT_EQ(1, e->colorIndex());
       }},
      {"line of 1e-4 or less", [] { return on(new JLine(J(0, 0), J(0.00005, 0))); }, nullptr, nullptr, noCheck},
      {"open polyline with widths and bulges",
       [] { return pline({J(0, 0), J(10, 0), J(10, 10)}, 0.2, 1, 0, {0.5}, {1}, {}); }, L"AcDbPolyline",
       L"AcDbPolyline",
       [](AcDbEntity* e, bool) {
         auto* p = AcDbPolyline::cast(e);
         ASSERT_EQ(3u, p->numVerts());
         // "Open" in the row's name means not filled; the image itself asks for a closed polyline.
         EXPECT_TRUE(p->isClosed());
         // The values start at -1, which no vertex has, so a getter that wrote nothing would fail
         // the checks.
         double b = -1, s = -1, w = -1;
         p->getBulgeAt(0, b);
         EXPECT_DOUBLE_EQ(0.5, b);
         // Only the first vertex was given a bulge; the segments after it are straight.
         p->getBulgeAt(1, b);
         EXPECT_DOUBLE_EQ(0, b);
         p->getWidthsAt(0, s, w);
         EXPECT_DOUBLE_EQ(1, s);
         EXPECT_DOUBLE_EQ(1, w);  // no end width: the start width
         p->getWidthsAt(1, s, w);
         EXPECT_DOUBLE_EQ(0.2, s);  // no start width: the constant width
         EXPECT_DOUBLE_EQ(0.2, w);
       }},
      {"polyline of one vertex", [] { return pline({J(0, 0)}, 0, 0, 0); }, nullptr, nullptr, noCheck},
      {"filled polyline of three vertices",
       [] {
         // The second point list argument is the width, 2 here. For a filled outline it has
         // another use, as the check shows: it becomes the scale of the pattern.
         auto* p = pline({J(0, 0), J(10, 0), J(10, 10)}, 2, 1, 1, {0.3});
         p->m_sHatch = L"ANSI31";
         return p;
       },
       L"AcDbHatch", L"AcDbHatch",
       [](AcDbEntity* e, bool inDrawing) {
         auto* h = AcDbHatch::cast(e);
         EXPECT_EQ(std::wstring(L"ANSI31"), h->patternName());
         EXPECT_DOUBLE_EQ(2, h->patternScale());
         ASSERT_EQ(1, h->numLoops());
         Adesk::Int32 type;
         AcGePoint2dArray v;
         AcGeDoubleArray b;
         h->getLoopAt(0, type, v, b);
         // The outline must arrive as a single loop with its three vertices, without a repeated
         // closing point. The bulges are only required to reach index 0, which is read below.
         ASSERT_EQ(3, v.length());
         ASSERT_GE(b.length(), 1);
         if (inDrawing) {
           // the drawing path reads the first bulge as the pattern angle
           EXPECT_DOUBLE_EQ(0.3, h->patternAngle());
           EXPECT_DOUBLE_EQ(0, b[0]);
         } else {
           // In memory the first bulge stays what it is, the arc of the first segment, and the
           // pattern is not turned.
           EXPECT_DOUBLE_EQ(0, h->patternAngle());
           EXPECT_DOUBLE_EQ(0.3, b[0]);
         }
       }},
      // the drawing path hands any filled outline to the hatch as it is
      {"filled polyline of two vertices", [] { return pline({J(0, 0), J(10, 0)}, 0, 0, 1); }, L"AcDbHatch", nullptr,
       noCheck},
      {"text, vertical alignment 0", [] { return text(L"顶", 2.5, 1, 0); }, L"AcDbText", L"AcDbText",
       [this](AcDbEntity* e, bool) {
         auto* t = AcDbText::cast(e);
         EXPECT_EQ(AcDb::kTextTop, t->verticalMode());
         // The image's alignments 1 and 0 mean centred and top. AutoCAD places a text aligned like
         // this by its alignment point, so that is where (1, 2) must arrive.
         EXPECT_EQ(AcDb::kTextCenter, t->horizontalMode());
         EXPECT_DOUBLE_EQ(2.5, t->height());
         EXPECT_DOUBLE_EQ(0.8, t->widthFactor());
         EXPECT_EQ(textStyle, t->textStyle());
         expectPt(t->alignmentPoint(), 1, 2);
       }},
      {"text, vertical alignment 3", [] { return text(L"基", 2.5, 0, 3); }, L"AcDbText", L"AcDbText",
       [](AcDbEntity* e, bool) {
         auto* t = AcDbText::cast(e);
         // Vertical alignment 3 is the baseline. Together with left alignment the text is placed
         // by its position instead of its alignment point.
         EXPECT_EQ(AcDb::kTextBase, t->verticalMode());
         expectPt(t->position(), 1, 2);
       }},
      {"text of height 0", [] { return text(L"零", 0, 0, 3); }, nullptr, nullptr, noCheck},
      {"empty text", [] { return text(L"", 2, 0, 3); }, nullptr, nullptr, noCheck},
      {"arc", [] { return on(new JArc(J(5, 5), 3, 0, kPi / 2)); }, L"AcDbArc", L"AcDbArc",
       [](AcDbEntity* e, bool) {
         auto* a = AcDbArc::cast(e);
         EXPECT_DOUBLE_EQ(3, a->radius());
         EXPECT_NEAR(kPi / 2, a->endAngle(), 1e-12);
       }},
      {"arc of a span of 1e-4 or less", [] { return on(new JArc(J(5, 5), 3, 1, 1.00005)); }, nullptr, nullptr,
       noCheck},
      {"circle", [] { return on(new JCircle(J(1, 1), 4)); }, L"AcDbCircle", L"AcDbCircle",
       [](AcDbEntity* e, bool) { EXPECT_DOUBLE_EQ(4, AcDbCircle::cast(e)->radius()); }},
      {"circle of radius 1e-4", [] { return on(new JCircle(J(1, 1), 0.0001)); }, nullptr, nullptr, noCheck},
      {"rotated dimension", [] { return dim(0, J(0, 0), J(100, 0), J(50, 20)); }, L"AcDbRotatedDimension",
       L"AcDbRotatedDimension",
       [this](AcDbEntity* e, bool) {
         auto* d = AcDbRotatedDimension::cast(e);
         // Shows that the symbol S1 led through the scale to the style made in SetUp.
         EXPECT_EQ(dimStyle, d->dimensionStyle());
         EXPECT_EQ(std::wstring(L"<>"), d->dimensionText());
         expectPt(d->xLine2Point(), 100, 0);
       }},
      {"rotated dimension, point 3 on point 1", [] { return dim(0, J(0, 0), J(100, 0), J(0, 0)); }, nullptr,
       L"AcDbRotatedDimension", noCheck},
      {"aligned dimension", [] { return dim(1, J(0, 0), J(30, 40), J(0, 10)); }, L"AcDbAlignedDimension",
       L"AcDbAlignedDimension", noCheck},
      {"radial dimension", [] { return dim(2, J(0, 0), J(0, 0), J(0, 0), J(10, 10), J(15, 10)); },
       L"AcDbRadialDimension", L"AcDbRadialDimension", noCheck},
      {"diametric dimension", [] { return dim(3, J(0, 0), J(0, 0), J(0, 0), J(10, 10), J(15, 10)); },
       L"AcDbDiametricDimension", L"AcDbDiametricDimension", noCheck},
      {"angle between two lines",
       [] { return dim(4, J(0, 0), J(10, 0), J(8, 4), J(0, 0), J(10, 10), 1); }, L"AcDb2LineAngularDimension",
       L"AcDb2LineAngularDimension", noCheck},
      {"angle at a centre", [] { return dim(4, J(0, 0), J(10, 0), J(8, 4), J(0, 0), J(0, 10), 0); },
       L"AcDb3PointAngularDimension", L"AcDb3PointAngularDimension", noCheck},
      {"point", [] { return dim(5, J(7, 8), J(0, 0), J(0, 0)); }, L"AcDbPoint", L"AcDbPoint", noCheck},
  };
}

// Takes every row through the path that adds to the drawing. A list of one image per row keeps an
// entity that is not made from being hidden by its neighbours.
TEST_F(JImageDraw, EveryKindInTheDrawing) {
  for (const KindCase& c : kinds()) {
    SCOPED_TRACE(c.what);
    JImageArray images;
    images.Add(c.make());
    AcArray<AcDbObjectId> ids;
    ids.append(AcDbObjectId());  // conversions append, never empty the list
    CAcJImage::DrawImageByImageArray(ids, images, scales, db);
    if (!c.inDrawing) {
      // Nothing was made, so only the null id put in beforehand is left.
      EXPECT_EQ(1, ids.length());
      continue;
    }
    ASSERT_EQ(2, ids.length());
    Open<AcDbEntity> e(ids[1]);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::wstring(c.inDrawing), className(e.p));
    EXPECT_EQ(layer1, e->layerId());
    c.check(e.p, true);
  }
}

// Takes the same rows through the path that returns entities in no drawing. Here the list is
// emptied first, where the drawing path appends, so one entity is the full count.
TEST_F(JImageDraw, EveryKindInMemory) {
  for (const KindCase& c : kinds()) {
    SCOPED_TRACE(c.what);
    JImageArray images;
    images.Add(c.make());
    AcArray<void*> entities;
    entities.append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));  // deleted first
    CAcJImage::DrawImageByImageArray(entities, images, scales, db);
    if (!c.inMemory) {
      EXPECT_EQ(0, entities.length());
      continue;
    }
    ASSERT_EQ(1, entities.length());
    auto* e = static_cast<AcDbEntity*>(entities[0]);
    EXPECT_EQ(std::wstring(c.inMemory), className(e));
    EXPECT_EQ(std::wstring(L"L1"), layerName(e));
    // The entity belongs to no database, so the layer above is compared by name instead of by id.
    EXPECT_EQ(nullptr, e->database());
    c.check(e, false);
    // The entities belong to the caller, who has to delete them.
    CAcEntOpr::DeleteEntity(entities);
  }
}

// Five images go in and two entities come out: the hidden line, the line on a refused layer and
// the text with a refused style are dropped without stopping the rest.
TEST_F(JImageDraw, SkipMarksColoursAndRefusedNamesInTheDrawing) {
  AcCmColor five;
  five.setColorIndex(5);
  db->setCecolor(five);  // a new entity would be colour 5 unless told otherwise
  JImageArray images;
  JLine* hidden = on(new JLine(J(0, 0), J(1, 0)));
  hidden->m_nHide = 1;
  images.Add(hidden);
  images.Add(on(new JLine(J(0, 1), J(1, 1)), L"L1", 256));
  images.Add(on(new JLine(J(0, 2), J(1, 2)), L"a|b"));  // a name the layer table refuses
  images.Add(on(new JLine(J(0, 3), J(1, 3)), L"L1", 0));
  // The bar is not allowed in a style name either, so this text finds no style and is dropped.
  images.Add(on(new JText(J(0, 4), L"x", 0, 3, L"bad|style", 2, 1)));
  AcArray<AcDbObjectId> ids;
  CAcJImage::DrawImageByImageArray(ids, images, scales, db);
  ASSERT_EQ(2, ids.length());
  {
    Open<AcDbLine> byLayer(ids[0]);
    expectPt(byLayer->startPoint(), 0, 1);
    // By layer has to be set explicitly: left alone, the entity would have taken the drawing's
    // current colour 5.
    EXPECT_EQ(256, byLayer->colorIndex());
    Open<AcDbLine> byBlock(ids[1]);
    expectPt(byBlock->startPoint(), 0, 3);
    EXPECT_EQ(0, byBlock->colorIndex());
  }

  // in memory the skip mark is not looked at and 256 leaves the default
  AcArray<void*> entities;
  CAcJImage::DrawImageByImageArray(entities, images);
  // The hidden line, the by-layer line and the by-block line. The refused layer and the refused
  // style drop their images here as well.
  ASSERT_EQ(3, entities.length());
  EXPECT_EQ(256, static_cast<AcDbEntity*>(entities[1])->colorIndex());
  EXPECT_EQ(0, static_cast<AcDbEntity*>(entities[2])->colorIndex());
  // the same array again gives the same entities
  AcArray<void*> again;
  CAcJImage::DrawImageByImageArray(again, images, scales);
  ASSERT_EQ(3, again.length());
  for (int i = 0; i < 3; ++i)
    expectPt(AcDbLine::cast(static_cast<AcDbEntity*>(again[i]))->startPoint(),
             AcDbLine::cast(static_cast<AcDbEntity*>(entities[i]))->startPoint().x,
             AcDbLine::cast(static_cast<AcDbEntity*>(entities[i]))->startPoint().y);
  CAcEntOpr::DeleteEntity(entities);
  CAcEntOpr::DeleteEntity(again);
}

TEST_F(JImageDraw, DimensionWithoutAScaleKeepsTheDrawingsStyle) {
  JImageArray images;
  JDimLinear* d = dim(0, J(0, 0), J(10, 0), J(5, 5));
  // No scale has this symbol, so there is no style to look up. The dimension is made all the same.
  d->m_sSymbol = L"nowhere";
  images.Add(d);
  AcArray<AcDbObjectId> ids;
  CAcJImage::DrawImageByImageArray(ids, images, scales, db);
  ASSERT_EQ(1, ids.length());
  Open<AcDbRotatedDimension> made(ids[0]);
  ASSERT_TRUE(made);
  // With no scale to follow, the style from SetUp may not be picked merely because it exists.
  EXPECT_NE(dimStyle, made->dimensionStyle());
}

TEST_F(JImageDraw, BlocksWithAndWithoutExplodingAndBlockDefinitions) {
  block(L"CHAIR", {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)),
                   new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1)});
  struct Case {
    const wchar_t* name;
    int explode;
    int ids;
    const wchar_t* first;
  } cases[] = {{L"CHAIR", 0, 1, L"AcDbBlockReference"}, {L"CHAIR", 1, 2, L"AcDbLine"}, {L"NONE", 0, 0, nullptr}};
  // The exploded case delivers the two entities of the block instead of a reference, and the
  // unknown block delivers nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.explode);
    JImageArray images;
    JBlock* b = on(new JBlock(c.name, J(10, 20), 0));
    b->m_ptScale = J(2, 2, 2);
    b->m_nExplode = c.explode;
    images.Add(b);
    AcArray<AcDbObjectId> ids;
    CAcJImage::DrawImageByImageArray(ids, images, scales, db);
    ASSERT_EQ(c.ids, ids.length());
    if (!c.ids) continue;
    Open<AcDbEntity> e(ids[0]);
    EXPECT_EQ(std::wstring(c.first), className(e.p));
    if (c.explode) {
      // The line ends at (1, 0) in the block. Scaled by 2 and placed at (10, 20) it ends at (10 +
      // 2 * 1, 20) = (12, 20).
      expectPt(AcDbLine::cast(e.p)->endPoint(), 12, 20);
    } else {
      expectPt(AcDbBlockReference::cast(e.p)->position(), 10, 20);
      EXPECT_DOUBLE_EQ(2, AcDbBlockReference::cast(e.p)->scaleFactors().sx);
    }
  }
  // blocks and their definitions make nothing in memory
  JImageArray images;
  images.Add(on(new JBlock(L"CHAIR", J(0, 0), 0)));
  images.Add(on(new JBlockTable));
  AcArray<void*> entities;
  CAcJImage::DrawImageByImageArray(entities, images);
  EXPECT_EQ(0, entities.length());
}

// With no image in the output, the styles are the only effect to look for. The null database
// stands for the working drawing, which is why they are looked up in db.
TEST_F(JImageDraw, AnEmptyOutputStillMakesItsStyles) {
  // The dimension style takes its text style from this system font; the last check of the test
  // follows it through to ZKDIM.
  FrameGlobeInfo()->m_arrSysFont.Add(JFont(L"尺寸标注", L"ZKDIM", L"宋体", 3.5, 0.7));
  JDatabase output;
  output.m_aDimScale.Add(JDimScale(L"标注0", L"ZKD", 1, 100, 1));
  AcArray<AcDbObjectId> ids;
  CAcJImage::DrawScriptOut(ids, output, nullptr);
  EXPECT_EQ(0, ids.length());
  const CString made = output.m_aDimScale[0].m_sDimStyle;
  JDimStyle named;
  named.m_sName = L"ZKD";
  // The scale went in with the plain name ZKD. The expected name is built from that name and the
  // same three numbers the scale was given.
  EXPECT_EQ(named.GetDimStyleName(1, 100, 1), made);  // the scale now names the style made
  AcDbObjectId style = CAcDimOpr::GetDimStyleId(made, db);
  ASSERT_FALSE(style.isNull()) << CStringA(made).GetString();
  Open<AcDbDimStyleTableRecord> rec(style);
  ASSERT_TRUE(rec);
  EXPECT_EQ(CAcTextStyle::GetTextStyle(L"ZKDIM", db).m_idTextStyle, rec->dimtxsty());
}

namespace {
// Layer and style names hold Chinese characters and the Python script is passed as bytes, so they
// are converted to UTF-8. The function below only widens byte by byte and is meant for ASCII
// paths.
std::string utf8(const CString& s) { return std::string(CW2A(s, CP_UTF8)); }
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
}  // namespace

// The working drawing and the drawing that is drawn into are two different databases here. Each
// layer, style and block has to be resolved in the second; an id from the first would tie the
// entities to a foreign drawing.
TEST_F(JImageDraw, EveryKindIntoASideDrawingSavedAsDxf) {
  TempDir dir;
  std::string lib = dir.file("lib.dxf");
  {
    // Lives only inside these braces, so the library file is complete and its database gone before
    // the output is drawn.
    AcDbDatabase source(true, true);
    AcDbObjectId id;
    AcDbBlockTableRecord* rec = newBlockRecord(&source, L"SEAT", id);
    ASSERT_NE(rec, nullptr);
    auto* l = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0));
    rec->appendAcDbEntity(l);
    l->close();
    rec->close();
    ASSERT_EQ(Acad::eOk, source.saveAs(wide(lib).c_str()));
  }
  JDatabase output;
  output.m_aLayer.Add(JLayer(L"轮廓", L"轮廓", 1));
  output.m_aFont.Add(JFont(L"正文", L"ZKBODY", L"宋体", 3, 0.8));
  output.m_aDimScale.Add(JDimScale(L"S1", L"ZKD", 1, 100, 1));
  // Brings the block SEAT in from the library file. It stands first in the list because the block
  // image after it refers to SEAT, which the side drawing does not hold yet.
  auto* def = new JBlockTable;
  def->m_sFile = wide(lib).c_str();
  def->m_sSource = L"SEAT";
  def->m_sName = L"SEAT";
  def->m_nFlag = 1;
  JImage* images[] = {
      def,
      on(new JBlock(L"SEAT", J(50, 50), 0), L"轮廓"),
      on(new JLine(J(0, 0), J(10, 0)), L"轮廓"),
      pline({J(0, 0), J(10, 0), J(10, 10)}, 0, 0, 0, {0.5}),
      pline({J(20, 0), J(30, 0), J(30, 10)}, 1, 1, 1),
      on(new JText(J(0, 20), L"文字", 0, 3, L"ZKBODY", 3, 0.8), L"轮廓"),
      on(new JArc(J(40, 0), 5, 0, kPi), L"轮廓"),
      on(new JCircle(J(60, 0), 5), L"轮廓"),
      dim(0, J(0, 0), J(10, 0), J(5, -5)),
      dim(2, J(0, 0), J(0, 0), J(0, 0), J(60, 0), J(65, 0)),
      dim(5, J(1, 1), J(0, 0), J(0, 0)),
  };
  for (JImage* image : images) {
    // The definition is no entity and keeps the layer it has; the others go on the layer that the
    // output itself declares.
    if (image != def) image->m_sLayer = L"轮廓";
    // The output holds the images from here on, so the test does not delete them.
    output.AddImgToDb(image);
  }
  // an entity of the working drawing carried whole, with its block
  JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
  PrivateTemp temp;
  AcDbObjectId table = block(L"TABLE", {new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 3)});
  JImage* carried = nullptr;
  // The block TABLE exists only in the working drawing, so the image has to bring its definition
  // along.
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(addToModel(db, new AcDbBlockReference(AcGePoint3d(80, 0, 0), table)),
                                         carried));
  carried->m_sLayer = L"轮廓";
  output.AddImgToDb(carried);
  AcDbDatabase* side = nullptr;
  ASSERT_EQ(1, CAcOpr::CreateDatabase(side));
  AcArray<AcDbObjectId> ids;
  CAcJImage::DrawScriptOut(ids, output, side);
  // Drawing has handed the carried entity over to side, so nothing is left in the image for the
  // hooks to free.
  JImage::SetEntityHooks(nullptr, nullptr);
  // Ten images without the definition, plus the carried reference.
  ASSERT_EQ(11, ids.length());
  for (int i = 0; i < ids.length(); ++i) {
    EXPECT_EQ(side, ids[i].database()) << i;
    Open<AcDbEntity> e(ids[i]);
    ASSERT_TRUE(e) << i;
    EXPECT_EQ(side, e->layerId().database()) << i;
    if (i != 0) EXPECT_EQ(std::wstring(L"轮廓"), layerName(e.p)) << i;  // a block image takes no layer
    // Text styles and dimension styles are ids too and must come from side, like the layer.
    if (auto* t = AcDbText::cast(e.p)) EXPECT_EQ(side, t->textStyle().database());
    if (auto* d = AcDbDimension::cast(e.p)) EXPECT_EQ(side, d->dimensionStyle().database());
  }
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
  EXPECT_FALSE(layers->has(L"轮廓"));  // the working drawing is untouched
  layers->close();

  std::string file = dir.file("kinds.dxf");
  // Saved first and deleted afterwards; from then on the ids and the pointer side are not to be
  // used.
  CAcOpr::SaveDatabase(side, wide(file).c_str(), 0);
  CAcOpr::DeleteDatabase(side);
  // ezdxf reads the file independently and audits it. INSERT is expected twice, for SEAT and for
  // the carried TABLE, and the image of dimension kind 5 counts as a POINT, which leaves two
  // DIMENSION entities.
  std::string script =
      "import ezdxf\n"
      "from collections import Counter\n"
      "doc = ezdxf.readfile('" + file + "')\n"
      "auditor = doc.audit()\n"
      "assert not auditor.has_errors, [str(e.message) for e in auditor.errors]\n"
      "assert doc.layers.get('轮廓').dxf.color == 1\n"
      "assert doc.styles.has_entry('ZKBODY')\n"
      "assert doc.dimstyles.has_entry('" + utf8(output.m_aDimScale[0].m_sDimStyle) + "')\n"
      "assert 'SEAT' in doc.blocks\n"
      "msp = doc.modelspace()\n"
      "count = Counter(e.dxftype() for e in msp)\n"
      "want = {'INSERT': 2, 'LINE': 1, 'LWPOLYLINE': 1, 'HATCH': 1, 'TEXT': 1, 'ARC': 1, 'CIRCLE': 1,\n"
      "        'DIMENSION': 2, 'POINT': 1}\n"
      "assert count == want, count\n"
      "inserts = msp.query('INSERT')\n"
      "assert inserts[0].dxf.name == 'SEAT' and inserts[0].dxf.layer == '0'\n"
      "assert inserts[1].dxf.layer == '轮廓' and len(doc.blocks[inserts[1].dxf.name].query('CIRCLE')) == 1\n"
      "assert all(e.dxf.layer == '轮廓' for e in msp if e.dxftype() != 'INSERT')\n"
      "print('ok')\n";
  std::string out;
  EXPECT_EQ(0, runPython(script, out)) << out;
}

// The staged triangle sample run as QN_RUN runs it: with the drawing's own
// settings as extra lines in front of the action, which declare the names the
// framework otherwise declares with defaults.
TEST_F(JImageDraw, SampleRunsWithTheDrawingsSettingsAsExtraLines) {
  const std::string src = zkTestSourceDir();
  ASSERT_FALSE(src.empty());
  // Builds the folders under the fixture's root where the run looks for its script files, so only
  // copies are used.
  ASSERT_EQ(0, system(("mkdir -p '" + root.path + "/Support/Script' '" + root.path + "/Support/Sample'").c_str()));
  writeText(root.file("Support/Script/script.cxx"), readText(src + "/framework/script/prelude/script.cxx"));
  const std::string sample = readText(std::string(ZK_STAGED_SAMPLES) + "/triangle.qnf");
  ASSERT_FALSE(sample.empty());
  writeText(root.file("Support/Sample/triangle.qnf"), sample);
  // Set before the extra lines are built, because it is their value that the script sees. 50 is
  // the number that has to come out at the end.
  ASSERT_EQ(1, CAcDwgSet::SetDrawScale(50, nullptr));

  JScript script;
  const CString path = CString(root.file("Support/Sample/triangle.qnf").c_str());
  ASSERT_EQ(1, script.ReadFile(path));
  // A variable added to the sample as a probe: the script assigns the setting to it, and the test
  // reads the value back afterwards.
  JVariable scale;
  scale.m_sName = L"S";
  scale.m_nType = 0;
  scale.m_nStat = -1;
  scale.m_nCust = 2;
  script.m_aVariable.Add(scale);
  // Appended after the sample's own code in the current action. dDrawScale is one of the names the
  // extra lines declare.
  script.m_aAction.ElementAt(script.m_nCurAct).m_aCode.Add(L"S = dDrawScale;");
  AcJScript::AddOnlyACADScript(script.m_aExtraLine);
  CRunJScriptOut out(script);
  out.m_sScriptPath = path;
  ASSERT_EQ(1, CRunJScript::ExecuteScript(script, out)) << utf8(out.m_sError);
  EXPECT_EQ(utf8(out.m_sError), "");
  // S was added last, so it is the last variable. The value has gone from the drawing's setting
  // through the extra lines into the script and back into the variable list.
  EXPECT_DOUBLE_EQ(50.0, script.m_aVariable[script.m_aVariable.GetSize() - 1].m_dValue);
  EXPECT_GT(out.m_cDatabase.m_aImage.GetSize(), 0);
}

// The staged sample run as the user runs it, drawn into a new drawing.
TEST_F(JImageDraw, StagedRectangleSampleRunsAndDrawsIntoADxf) {
  const std::string src = zkTestSourceDir();
  ASSERT_FALSE(src.empty());
  ASSERT_EQ(0, system(("mkdir -p '" + root.path + "/Support/Script' '" + root.path + "/Support/Sample'").c_str()));
  writeText(root.file("Support/Script/script.cxx"), readText(src + "/framework/script/prelude/script.cxx"));
  const std::string sample = readText(std::string(ZK_STAGED_SAMPLES) + "/rectangle.qnf");
  ASSERT_FALSE(sample.empty());
  writeText(root.file("Support/Sample/rectangle.qnf"), sample);

  JScript script;
  const CString path = CString(root.file("Support/Sample/rectangle.qnf").c_str());
  ASSERT_EQ(1, script.ReadFile(path));
  CRunJScriptOut out(script);
  out.m_sScriptPath = path;
  ASSERT_EQ(1, CRunJScript::ExecuteScript(script, out)) << utf8(out.m_sError);
  AcArray<AcDbObjectId> ids;
  // The null database draws into the working drawing, which is saved below.
  CAcJImage::DrawScriptOut(ids, out.m_cDatabase, nullptr);
  // Four sides and two dimensions, as the check of the saved file confirms one by one.
  ASSERT_EQ(6, ids.length());
  ASSERT_EQ(1, out.m_cDatabase.m_aDimScale.GetSize());
  // Read only after drawing, because drawing the output replaces the scale's style name with the
  // name of the style it makes.
  const std::string dimStyleName = utf8(out.m_cDatabase.m_aDimScale[0].m_sDimStyle);

  TempDir dir;
  std::string file = dir.file("rectangle.dxf");
  ASSERT_EQ(Acad::eOk, db->saveAs(wide(file).c_str()));
  // The lines are compared as a list, so their order counts as well: once around a rectangle of
  // 1000 by 600, beginning at the origin. Coordinates are rounded to six decimals first.
  std::string check =
      "import ezdxf\n"
      "doc = ezdxf.readfile('" + file + "')\n"
      "auditor = doc.audit()\n"
      "assert not auditor.has_errors, [str(e.message) for e in auditor.errors]\n"
      "msp = doc.modelspace()\n"
      "lines = [((round(l.dxf.start.x, 6), round(l.dxf.start.y, 6)), (round(l.dxf.end.x, 6), round(l.dxf.end.y, 6)))\n"
      "         for l in msp.query('LINE')]\n"
      "assert lines == [((0, 0), (1000, 0)), ((1000, 0), (1000, 600)), ((1000, 600), (0, 600)), ((0, 600), (0, 0))], lines\n"
      "assert all(l.dxf.layer == '轮廓' for l in msp.query('LINE'))\n"
      "dims = msp.query('DIMENSION')\n"
      "assert sorted(round(d.get_measurement(), 6) for d in dims) == [600, 1000], [d.get_measurement() for d in dims]\n"
      "assert all(d.dxf.layer == '标注' for d in dims)\n"
      "assert all(d.dxf.dimstyle == '" + dimStyleName + "' for d in dims), [d.dxf.dimstyle for d in dims]\n"
      "assert doc.dimstyles.has_entry('" + dimStyleName + "')\n"
      "print('ok')\n";
  std::string result;
  EXPECT_EQ(0, runPython(check, result)) << result;
}

// Follows one reference along three ways: into a drawing without its block, back into the drawing
// it came from, and into memory.
TEST_F(JImageDraw, EntityImagesCarryTheirBlockIntoAnotherDrawing) {
  JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
  PrivateTemp temp;
  AcDbObjectId seat = block(L"SEAT", {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0)),
                                      new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2)});
  auto* ref = new AcDbBlockReference(AcGePoint3d(10, 10, 0), seat);
  ref->setDatabaseDefaults(db);
  ref->setLayer(layer1);
  AcDbObjectId refId = addToModel(db, ref);
  JImage* image = nullptr;
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(refId, image));
  ASSERT_NE(image, nullptr);
  ASSERT_GT(image->m_aDwg.GetSize(), 0);

  // into a side drawing that has neither the block nor the layer yet
  AcDbDatabase* side = nullptr;
  ASSERT_EQ(1, CAcOpr::CreateDatabase(side));
  // Gives the side drawing an L1 of its own. The placed reference must use this one; the check of
  // its layer's database below depends on it.
  addLayer(side, L"L1", 3);
  JImageArray images;
  images.Add(image);
  AcArray<AcDbObjectId> ids;
  CAcJImage::DrawImageByImageArray(ids, images, scales, side);
  ASSERT_EQ(1, ids.length());
  EXPECT_EQ(nullptr, image->m_pEntity);  // the drawing owns it now
  EXPECT_TRUE(temp.files().empty());  // the carried drawing's file is gone
  {
    Open<AcDbBlockReference> placed(ids[0]);
    ASSERT_TRUE(placed);
    // Both the definition and the layer have to belong to the side drawing, although the entity
    // was copied from the working one.
    EXPECT_EQ(side, placed->blockTableRecord().database());
    EXPECT_EQ(side, placed->layerId().database());
    expectPt(placed->position(), 10, 10);
    Open<AcDbBlockTableRecord> rec(placed->blockTableRecord());
    ASSERT_TRUE(rec);
    AcDbBlockTableRecordIterator* it = nullptr;
    rec->newIterator(it);
    int n = 0;
    for (; !it->done(); it->step()) ++n;
    delete it;
    // The line and the circle of SEAT, so the definition came over with its contents and not just
    // as a name.
    EXPECT_EQ(2, n);
  }
  // The braces above have closed the reference and the record by now; objects may not be open when
  // their database goes.
  CAcOpr::DeleteDatabase(side);

  // back into its own drawing, which holds the block: no second definition
  JImage* again = nullptr;
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(refId, again));
  JImageArray more;
  more.Add(again);
  AcArray<AcDbObjectId> ids2;
  CAcJImage::DrawImageByImageArray(ids2, more, scales, db);
  ASSERT_EQ(1, ids2.length());
  {
    Open<AcDbBlockReference> placed(ids2[0]);
    ASSERT_TRUE(placed);
    // The same record as at the start: the block in the carried bytes is not added again when the
    // drawing holds it.
    EXPECT_EQ(seat, placed->blockTableRecord());
  }
  // in memory the carried entity is cloned, then given up
  JImage* third = nullptr;
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(refId, third));
  JImageArray memory;
  memory.Add(third);
  AcArray<void*> entities;
  CAcJImage::DrawImageByImageArray(entities, memory);
  ASSERT_EQ(1, entities.length());
  EXPECT_NE(nullptr, AcDbBlockReference::cast(static_cast<AcDbEntity*>(entities[0])));
  // The image gives up its entity in memory too. What the list holds is a clone, which the test
  // deletes itself.
  EXPECT_EQ(nullptr, third->m_pEntity);
  CAcEntOpr::DeleteEntity(entities);
  JImage::SetEntityHooks(nullptr, nullptr);
}

}  // namespace jimage_draw_test
