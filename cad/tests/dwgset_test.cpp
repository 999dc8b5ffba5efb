// CAcDwgSet: scales kept on layer "0" with their fallbacks, the unit kinds,
// the line-type scale, configured styles made on demand and line-type files
// found on the search path.
#include <gtest/gtest.h>

#include "AcDwgSet.h"
#include "AcOpr.h"
#include "JSysVar.h"
#include "dbsymtb.h"
#include "settings_support.h"

namespace {
// The texts of an application on layer "0".
std::vector<std::wstring> xdataOfLayerZero(AcDbDatabase* db, const wchar_t* app) {
  CStringArray texts;
  // The result is not looked at: without data for the application the array stays empty, and so
  // does the vector that is returned. Tests read an empty vector as nothing stored.
  CAcOpr::GetXdata(db->layerZero(), app, texts);
  std::vector<std::wstring> v;
  for (INT_PTR i = 0; i < texts.GetSize(); ++i) v.push_back((LPCWSTR)texts[i]);
  return v;
}
}  // namespace

class DwgSet : public SettingsDrawing {};

TEST_F(DwgSet, NewDrawingFallsBackToTheSettings) {
  // With no setting and nothing stored on the layer, both scales are 1. The settings made next
  // take effect at once, so the first answer is not kept.
  EXPECT_DOUBLE_EQ(1.0, CAcDwgSet::GetDrawScale(nullptr));
  EXPECT_DOUBLE_EQ(1.0, CAcDwgSet::GetPlotScale(db));
  config(L"DWG_D_DRAW_SCALE", L"50");
  config(L"DWG_D_PLOT_SCALE", L"20");
  EXPECT_DOUBLE_EQ(50.0, CAcDwgSet::GetDrawScale(db));
  EXPECT_DOUBLE_EQ(20.0, CAcDwgSet::GetPlotScale(db));

  struct Case {
    const wchar_t *kind, *cad, *unit;
    int wantKind;
    double wantCad, wantUnit, factor;
  } cases[] = {
      {L"", L"", L"", 0, 1, 1, 1},            // nothing configured: millimetres
      {L"1", L"3", L"3", 1, 1, 10, 10},        // centimetres whatever is stored
      {L"2", L"", L"", 2, 1, 1000, 1000},      // metres
      {L"4", L"4", L"2", 4, 4, 2, 0.5},        // custom: the stored scales
      {L"4", L"0.00001", L"2", 4, 1, 2, 2},    // a CAD unit scale too small counts as 1
  };
  // The factor is the unit scale divided by the CAD scale. Kind 1 ignores the configured 3 and 3
  // and gives 10 / 1; kind 4 uses them, 2 / 4 = 0.5, and in the last row 2 / 1 = 2. Each row sets
  // all three settings, so nothing carries over from the row before.
  for (const Case& c : cases) {
    config(L"DWG_N_UNIT_SCALE", c.kind);
    config(L"DWG_D_UNIT_CAD_SCALE", c.cad);
    config(L"DWG_D_UNIT_SCALE", c.unit);
    int kind = -1;
    double cad = -1, unit = -1;
    EXPECT_DOUBLE_EQ(c.factor, CAcDwgSet::GetUnitScale(&kind, &cad, &unit, db)) << c.kind;
    EXPECT_EQ(c.wantKind, kind) << c.kind;
    EXPECT_DOUBLE_EQ(c.wantCad, cad) << c.kind;
    EXPECT_DOUBLE_EQ(c.wantUnit, unit) << c.kind;
  }
}

TEST_F(DwgSet, ScalesAreStoredAsShortNumbersOnLayerZero) {
  // A null database means the current drawing: the value is read back from db's layer "0" just
  // below.
  ASSERT_EQ(1, CAcDwgSet::SetDrawScale(100.0, nullptr));
  ASSERT_EQ(1, CAcDwgSet::SetPlotScale(2.5, db));
  // Kind, CAD scale and unit scale are kept as three texts in this order. Kind 3 uses the stored
  // scales, so the factor is 5 / 2 = 2.5.
  ASSERT_EQ(1, CAcDwgSet::SetUnitScale(3, 2.0, 5.0, db));
  EXPECT_EQ(std::vector<std::wstring>{L"100"}, (xdataOfLayerZero(db, L"ZK_DRAW_SCALE")));
  EXPECT_EQ(std::vector<std::wstring>{L"2.5"}, (xdataOfLayerZero(db, L"ZK_PLOT_SCALE")));
  EXPECT_EQ((std::vector<std::wstring>{L"3", L"2", L"5"}), (xdataOfLayerZero(db, L"ZK_UNIT_SCALE")));
  config(L"DWG_D_DRAW_SCALE", L"7");  // the drawing's own value wins
  EXPECT_DOUBLE_EQ(100.0, CAcDwgSet::GetDrawScale(db));
  EXPECT_DOUBLE_EQ(2.5, CAcDwgSet::GetPlotScale(nullptr));

  struct Case {
    int kindIn;  // -1: no kind pointer
    int kindOut;
    double cad, unit, factor;
  } cases[] = {
      {0, 3, 2, 5, 2.5},   // below 10: the stored kind decides
      {11, 3, 1, 10, 10},  // asks for centimetres, reports the stored kind
      {12, 3, 1, 1000, 1000},
      {10, 3, 1, 1, 1},
      {13, 3, 2, 5, 2.5},  // asks for the custom kind: the drawing's own scales
      {-1, -1, 2, 5, 2.5},
  };
  // On input the kind doubles as a request: from 10 up, the value less 10 is the kind to calculate
  // with, so 11 gives 10 / 1 as for kind 1. On output it is the stored kind, 3, whatever was asked
  // for.
  for (const Case& c : cases) {
    int kind = c.kindIn;
    double cad = 0, unit = 0;
    EXPECT_DOUBLE_EQ(c.factor, CAcDwgSet::GetUnitScale(c.kindIn < 0 ? nullptr : &kind, &cad, &unit, db)) << c.kindIn;
    if (c.kindIn >= 0) EXPECT_EQ(c.kindOut, kind) << c.kindIn;
    EXPECT_DOUBLE_EQ(c.cad, cad) << c.kindIn;
    EXPECT_DOUBLE_EQ(c.unit, unit) << c.kindIn;
  }
  // This overload takes the kind directly, without the added 10, and returns just the factor. Kind
  // 3 again reads the drawing's own scales.
  EXPECT_DOUBLE_EQ(10.0, CAcDwgSet::GetUnitScale(1, db));
  EXPECT_DOUBLE_EQ(2.5, CAcDwgSet::GetUnitScale(3, db));
  EXPECT_DOUBLE_EQ(1.0, CAcDwgSet::GetUnitScale(0, db));

  // stored texts that are not numbers read as 0; a tiny CAD unit scale as 1
  CStringArray bad;
  bad.Add(L"abc");
  // The setting is still 7, yet the result is 0: the fallback depends on whether a value is
  // stored, not on whether it can be read as a number.
  ASSERT_EQ(1, CAcOpr::SetXdata(db->layerZero(), L"ZK_DRAW_SCALE", bad));
  EXPECT_DOUBLE_EQ(0.0, CAcDwgSet::GetDrawScale(db));
  // A CAD scale of 0 would mean dividing by zero. It counts as 1, so the factor is 7 / 1. Kind 5
  // uses the stored scales as kind 3 does, and each of the three output pointers may be null.
  ASSERT_EQ(1, CAcDwgSet::SetUnitScale(5, 0.0, 7.0, db));
  EXPECT_DOUBLE_EQ(7.0, CAcDwgSet::GetUnitScale(nullptr, nullptr, nullptr, db));

  // a side database keeps its own scales
  AcDbDatabase* side = nullptr;
  ASSERT_EQ(1, CAcOpr::CreateDatabase(side));
  EXPECT_DOUBLE_EQ(7.0, CAcDwgSet::GetDrawScale(side));  // the setting
  ASSERT_EQ(1, CAcDwgSet::SetDrawScale(30, side));
  EXPECT_DOUBLE_EQ(30.0, CAcDwgSet::GetDrawScale(side));
  // Still the 0 read from the text "abc": writing to the side database has not touched the current
  // drawing.
  EXPECT_DOUBLE_EQ(0.0, CAcDwgSet::GetDrawScale(db));
  CAcOpr::DeleteDatabase(side);
}

TEST_F(DwgSet, NothingIsStoredWithoutADocumentOrAWritableLayerZero) {
  // layer "0" held open elsewhere cannot be written: no success claimed
  AcDbLayerTableRecord* zero = nullptr;
  // Holding the record open for write makes each later open of it fail, which is how the setters
  // are brought to return 0.
  ASSERT_EQ(acdbOpenObject(zero, db->layerZero(), AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(0, CAcDwgSet::SetDrawScale(5, db));
  EXPECT_EQ(0, CAcDwgSet::SetPlotScale(5, db));
  EXPECT_EQ(0, CAcDwgSet::SetUnitScale(1, 1, 10, db));
  // Closed before the layer is read. Otherwise the empty result could mean that the layer did not
  // open, not that nothing was written.
  zero->close();
  EXPECT_TRUE(xdataOfLayerZero(db, L"ZK_DRAW_SCALE").empty());

  acDocManager->unlockDocument(curDoc());
  acDocManager->closeAll();
  ASSERT_EQ(nullptr, acDocManager->curDocument());
  AcDbDatabase side(true, true);
  // The database is given explicitly, yet the setters still return 0 when no document is open. The
  // getter does not need one and falls back to the setting.
  EXPECT_EQ(0, CAcDwgSet::SetPlotScale(9, &side));
  EXPECT_EQ(0, CAcDwgSet::SetUnitScale(1, 1, 10, &side));
  config(L"DWG_D_PLOT_SCALE", L"4");
  EXPECT_DOUBLE_EQ(4.0, CAcDwgSet::GetPlotScale(&side));  // no document: the setting
  // the fixture's tear-down finds no document to unlock
  db = new AcDbDatabase(true, true);
  // Puts back a current, locked document as the fixture's set-up does, because tear-down unlocks
  // curDoc() without checking it.
  acDocManager->addDocument(db, L"again.dwg");
  acDocManager->lockDocument(curDoc());
}

TEST_F(DwgSet, LineTypeScaleFollowsThePlotScaleWhenAsked) {
  struct Case {
    const wchar_t *scale, *follows;
    double plot;
    double want, wantScale;
    int wantFollows;
  } cases[] = {
      {L"", L"", 50, 500, 10, 1},       // defaults: 10, following the plot scale
      {L"", L"0", 50, 10, 10, 0},       // the configured value itself
      {L"2.5", L"1", 4, 10, 2.5, 1},
      {L"3", L"0", 4, 3, 3, 0},
  };
  // When the scale follows, the result is the configured scale times the plot scale: 10 * 50 = 500
  // and 2.5 * 4 = 10. Otherwise the plot scale has no effect and 3 stays 3.
  for (const Case& c : cases) {
    config(L"DWG_D_LINE_SCALE", c.scale);
    config(L"DWG_N_LINE_SCALE", c.follows);
    // GetLineScale takes no database, so the plot scale has to be stored in the current drawing,
    // which the null pointer selects.
    ASSERT_EQ(1, CAcDwgSet::SetPlotScale(c.plot, nullptr));
    double scale = -1;
    int follows = -1;
    EXPECT_DOUBLE_EQ(c.want, CAcDwgSet::GetLineScale(&scale, &follows)) << c.scale << c.follows;
    EXPECT_DOUBLE_EQ(c.wantScale, scale);
    EXPECT_EQ(c.wantFollows, follows);
    EXPECT_DOUBLE_EQ(c.want, CAcDwgSet::GetLineScale(nullptr, nullptr));
  }
}

TEST_F(DwgSet, ConfiguredStylesAreMadeOnDemand) {
  CFrameGlobeInfo* frame = FrameGlobeInfo();
  JLayer outline(L"轮廓", L"OUTLINE", 3, L"Continuous");
  JLayer current(L"当前", L"CURRENT", 4);
  // A logic value of 2 marks an entry for which nothing is made: the lookup returns a null id. The
  // second font below is set up in the same way.
  current.m_nLogic = 2;
  JLayer unnamed(L"无名", L"", 5);
  frame->m_arrSysLayer.Add(outline);
  frame->m_arrSysLayer.Add(current);
  frame->m_arrSysLayer.Add(unnamed);
  JFont dimFont(L"尺寸标注", L"DIMTXT", L"宋体", 3.5, 0.8);
  JFont follows(L"跟随", L"FOLLOW", L"宋体", 2, 1);
  follows.m_nLogic = 2;
  frame->m_arrSysFont.Add(dimFont);
  frame->m_arrSysFont.Add(follows);

  // The lookup goes by the first text of the configured entry, while the layer that is made
  // carries the second one, OUTLINE, with color 3.
  AcDbObjectId layer = CAcDwgSet::GetLayer(L"轮廓", nullptr);
  ASSERT_FALSE(layer.isNull());
  {
    Open<AcDbLayerTableRecord> rec(layer);
    ASSERT_TRUE(rec);
    EXPECT_EQ(3, rec->color().colorIndex());
    const ACHAR* name = nullptr;
    rec->getName(name);
    EXPECT_EQ(std::wstring(L"OUTLINE"), name);
  }
  EXPECT_EQ(layer, CAcDwgSet::GetLayer(L"轮廓", db));  // made once
  EXPECT_TRUE(CAcDwgSet::GetLayer(L"当前", db).isNull());
  EXPECT_TRUE(CAcDwgSet::GetLayer(L"无名", db).isNull());
  AcDbLayerTable* t = nullptr;
  ASSERT_EQ(db->getLayerTable(t, AcDb::kForRead), Acad::eOk);
  // The null id alone could hide a layer made on the way, so the table itself is checked for the
  // name.
  EXPECT_FALSE(t->has(L"CURRENT"));
  t->close();

  CAcTextStyle text = CAcDwgSet::GetAcTextStyle(L"尺寸标注", db);
  ASSERT_FALSE(text.m_idTextStyle.isNull());
  EXPECT_EQ(CString(L"DIMTXT"), text.m_sStyleName);
  EXPECT_DOUBLE_EQ(0.8, text.m_dWidthFactor);
  EXPECT_EQ(text.m_idTextStyle, CAcDwgSet::GetTextStyle(L"尺寸标注", db));
  EXPECT_TRUE(CAcDwgSet::GetTextStyle(L"跟随", db).isNull());

  AcDbObjectId dim = CAcDwgSet::GetDimStyle(L"", JDimScale(L"1:100", L"ZK", 1, 100, 1), db);
  ASSERT_FALSE(dim.isNull());
  Open<AcDbDimStyleTableRecord> rec(dim);
  ASSERT_TRUE(rec);
  // No text style is passed to GetDimStyle. It must arrive by itself at the style made from the
  // configured dimension font, the same record as above.
  EXPECT_EQ(text.m_idTextStyle, rec->dimtxsty());
}

TEST_F(DwgSet, LineTypeFilesAreFoundOnTheSearchPath) {
  TempDir dir;
  // Only the lines starting with a star make entries; the pattern line and the comment line are
  // passed over. With Continuous placed first, two definitions give three entries.
  writeText(dir.file("zk.lin"), "*DASHED,Dashed __ __ __\nA,.5,-.25\n;comment\n*CENTER,Center ____ _ ____\n");
  JLayerArray found;
  ASSERT_EQ(1, CAcDwgSet::ReadLineTypeFile(found, dir.wfile("zk.lin").c_str()));
  ASSERT_EQ(3, found.GetSize());
  EXPECT_EQ(CString(L"Continuous"), found[0].m_sLineType);
  EXPECT_EQ(CString(L"DASHED"), found[1].m_sLineType);
  EXPECT_EQ(CString(L"Center ____ _ ____"), found[2].m_sLineTypeDesc);

  std::wstring printed;
  // Collects what is printed to the command line in a string, so that the message can be checked
  // below.
  TypedInput quiet({}, &printed);
  JLayerArray kept;
  // An entry that is already there shows that a failed read leaves the caller's array as it was.
  kept.Add(JLayer(L"k", L"KEPT"));
  EXPECT_EQ(0, CAcDwgSet::ReadLineTypeFile(kept, L"no-such-file-zk.lin"));
  EXPECT_EQ(1, kept.GetSize());
  EXPECT_NE(std::wstring::npos, printed.find(L"Could not find file no-such-file-zk.lin.\n"));
}

TEST_F(DwgSet, DimensionStylesFollowTheStoredSettings) {
  JDimStyle stored;
  stored.m_sName = L"ZKSYS";
  stored.m_dArrowSize = 4;
  // Saved under the key from which GetDimStyle takes its stored styles; the name in the scale,
  // ZKSYS, then picks this one. Its arrow of 4 at factor 100 gives the 400 checked below.
  ASSERT_TRUE(stored.SaveAllData(L"FKEY_DIMSTYLE_SYSTEM", CJDwgSet::GetSettingFile()));
  AcDbObjectId id = CAcDwgSet::GetDimStyle(L"", JDimScale(L"1:100", L"ZKSYS", 1, 100, 1), db);
  ASSERT_FALSE(id.isNull());
  Open<AcDbDimStyleTableRecord> rec(id);
  ASSERT_TRUE(rec);
  EXPECT_DOUBLE_EQ(400, rec->dimasz());  // the stored arrow, at the scale's paper factor
}
