// CAcTextOpr: SHX and TrueType styles made, updated and read back, the
// installed-face rule, and text widths.
#include <gtest/gtest.h>

#include "AcTextOpr.h"
#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "dbsymtb.h"
#include "ent_support.h"

namespace {
struct Record {
  CString file, bigFont, face;
  double height = -1, xScale = -1;
};
Record recordOf(AcDbObjectId id) {
  Record r;
  Open<AcDbTextStyleTableRecord> rec(id);
  EXPECT_TRUE(rec);
  if (!rec) return r;
  const ACHAR* s = nullptr;
  rec->fileName(s);
  r.file = s;
  rec->bigFontFileName(s);
  r.bigFont = s;
  AcString face;
  bool b, i;
  int cs, pf;
  rec->font(face, b, i, cs, pf);
  r.face = face.kwszPtr();
  r.height = rec->textSize();
  r.xScale = rec->xScale();
  return r;
}

// The installed-font list for one test.
class InstalledFonts {
public:
  explicit InstalledFonts(std::initializer_list<const wchar_t*> names) {
    FrameGlobeInfo()->SysFonts();  // a list owed by an earlier set-up comes now, not into this one
    saved.Copy(STDGlobeInfo()->m_arsSysFont);
    STDGlobeInfo()->m_arsSysFont.RemoveAll();
    for (const wchar_t* n : names) STDGlobeInfo()->m_arsSysFont.Add(n);
  }
  ~InstalledFonts() { STDGlobeInfo()->m_arsSysFont.Copy(saved); }
  CStringArray saved;
};
}  // namespace

class TextOpr : public CurrentDrawing {};

TEST_F(TextOpr, StylesMadeAndUpdated) {
  // SHX files the host finds (given with their folder) and one it does not.
  TempDir fontDir;
  writeText(fontDir.file("a.shx"), "shx");
  writeText(fontDir.file("B.SHX"), "shx");
  std::wstring a = fontDir.wfile("a.shx"), big = fontDir.wfile("B.SHX"), missing = fontDir.wfile("missing.shx");
  struct Case {
    const wchar_t* name;
    const wchar_t* font;
    const wchar_t* bigFont;
    const wchar_t* wantFile;
    const wchar_t* wantBig;
    const wchar_t* wantFace;
  };
  // A face ignores the big font; a missing file leaves the name out, the style is still made.
  const Case cases[] = {
      {L"S1", a.c_str(), big.c_str(), a.c_str(), big.c_str(), L""},
      {L"S2", big.c_str(), L"", big.c_str(), L"", L""},
      {L"S3", missing.c_str(), missing.c_str(), L"", L"", L""},
      {L"T1", L"宋体", big.c_str(), L"", L"", L"宋体"},
      {L"T2", L"Arial", L"", L"", L"", L"Arial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringA(c.name).GetString());
    int created = -1;
    AcDbObjectId id = CAcTextOpr::AddTextStyle(c.name, c.font, c.bigFont, 7.5, 0.8, db, 0, &created);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(created, 1);
    Record r = recordOf(id);
    EXPECT_EQ(r.file, c.wantFile);
    EXPECT_EQ(r.bigFont, c.wantBig);
    EXPECT_EQ(r.face, c.wantFace);
    EXPECT_EQ(r.height, 0);  // the height is never fixed
    EXPECT_DOUBLE_EQ(r.xScale, 0.8);
  }

  // update 0 answers the existing style untouched; update 1 rewrites it and answers null.
  int created = -1;
  JFont font(L"desc", L"T1", a.c_str(), 3, 0.5);
  AcDbObjectId existing = CAcTextOpr::AddTextStyle(font, db, &created);
  EXPECT_FALSE(existing.isNull());
  EXPECT_EQ(created, 0);
  EXPECT_EQ(recordOf(existing).face, L"宋体");
  created = -1;
  EXPECT_TRUE(CAcTextOpr::SetTextStyle(font, db, &created).isNull());
  EXPECT_EQ(created, 0);
  Record r = recordOf(existing);
  EXPECT_EQ(r.file, a.c_str());
  EXPECT_EQ(r.face, L"");
  EXPECT_DOUBLE_EQ(r.xScale, 0.5);

  // Arrays: null ids for updated styles, or only the new ones.
  JFontArray fonts;
  fonts.Add(JFont(L"a", L"T1", L"宋体", 3, 1));
  fonts.Add(JFont(L"b", L"NEW", a.c_str(), 3, 1));
  AcArray<AcDbObjectId> all = CAcTextOpr::SetTextStyle(fonts, db, 0);
  ASSERT_EQ(all.length(), 2);
  EXPECT_TRUE(all[0].isNull());
  EXPECT_FALSE(all[1].isNull());
  fonts[1].m_sStyleName = L"NEWER";
  AcArray<AcDbObjectId> onlyNew = CAcTextOpr::AddTextStyle(fonts, db, 1);
  ASSERT_EQ(onlyNew.length(), 1);
  double h = -1, w = -1;
  EXPECT_EQ(CAcTextOpr::GetTextHeightAndFactor(onlyNew[0], h, w), 1);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(w, 1);
  h = w = -1;
  EXPECT_EQ(CAcTextOpr::GetTextHeightAndFactor(AcDbObjectId(), h, w), 0);
  EXPECT_EQ(h, -1);
}

TEST_F(TextOpr, StylesReadBack) {
  InstalledFonts installed({L"Noto Sans", L"宋体-Ext", L"宋体-Ext B"});
  auto record = [&](const wchar_t* name, const wchar_t* file, const wchar_t* face) {
    AcDbTextStyleTable* t = nullptr;
    EXPECT_EQ(db->getTextStyleTable(t, AcDb::kForWrite), Acad::eOk);
    auto* r = new AcDbTextStyleTableRecord;
    r->setName(name);
    r->setFileName(file);
    r->setBigFontFileName(L"gbcbig.shx");
    if (*face) r->setFont(face, false, false, 0, 0);
    r->setTextSize(2);
    r->setXScale(0.7);
    AcDbObjectId id;
    EXPECT_EQ(t->add(id, r), Acad::eOk);
    r->close();
    t->close();
    return id;
  };
  struct Case {
    const wchar_t* file;
    const wchar_t* face;
    const wchar_t* want;
  };
  const Case cases[] = {
      {L"txt", L"", L"txt.shx"},
      {L"romans.SHX", L"", L"romans.SHX"},
      {L"", L"宋体", L"宋体-Ext B"},      // absent, the prefix of two: the later wins
      {L"", L"noto sans", L"noto sans"},  // present when case is ignored
      {L"", L"Courier", L"Courier"},      // absent and no prefix: stays
  };
  int n = 0;
  for (const Case& c : cases) {
    CString name;
    name.Format(L"R%d", n++);
    AcDbObjectId id = record(name, c.file, c.face);
    JFont f;
    CAcTextOpr::GetTextStyle(f, id, db);
    EXPECT_EQ(f.m_sFontFile, c.want);
    EXPECT_EQ(f.m_sStyleName, name);
    EXPECT_EQ(f.m_sDesc, name);
    EXPECT_EQ(f.m_sBigFont, L"gbcbig.shx");
    EXPECT_EQ(f.m_dHeight, 2);
    EXPECT_DOUBLE_EQ(f.m_dWidthFactor, 0.7);
  }
  JFont untouched(L"d", L"keep", L"x.shx", 1, 1);
  CAcTextOpr::GetTextStyle(untouched, AcDbObjectId(), db);
  EXPECT_EQ(untouched.m_sStyleName, L"keep");

  JFontArray fonts;
  AcArray<AcDbObjectId> ids = CAcTextOpr::GetTextStyle(fonts, db);
  ASSERT_EQ(fonts.GetSize(), ids.length());
  EXPECT_EQ(fonts[fonts.GetSize() - 1].m_sStyleName, L"R4");
}

TEST_F(TextOpr, TextLengths) {
  JFont font(L"d", L"s", L"宋体", 2.5, 1);
  double base = CAcTextOpr::GetTextLength(L"AB", font);
  ASSERT_GT(base, 0);
  font.m_dHeight = 5;
  EXPECT_NEAR(CAcTextOpr::GetTextLength(L"AB", font), 2 * base, 1e-6 * base);
  font.m_dWidthFactor = 0.5;
  EXPECT_NEAR(CAcTextOpr::GetTextLength(L"AB", font), base, 1e-6 * base);

  // On a temporary text: a leading blank is measured as 易, inner blanks stay.
  CAcTextStyle style(2.5, 1, trueTypeStyle(L"SONG"));
  size_t before = modelCount();
  double ab = CAcTextOpr::GetTextLength(L"AB", style, db);
  double yiAB = CAcTextOpr::GetTextLength(L"易AB", style, db);
  ASSERT_GT(ab, 0);
  EXPECT_GT(yiAB, ab);
  EXPECT_NEAR(CAcTextOpr::GetTextLength(L" AB", style, db), yiAB, 1e-9);
  EXPECT_NEAR(CAcTextOpr::GetTextLength(L"\tAB", style, db), CAcTextOpr::GetTextLength(L"易易AB", style, db), 1e-9);
  double inner = CAcTextOpr::GetTextLength(L"A B", style, db);
  EXPECT_GT(inner, ab);
  EXPECT_LT(inner, yiAB + (yiAB - ab));
  EXPECT_EQ(CAcTextOpr::GetTextLength(L"", style, db), 0);
  EXPECT_EQ(modelCount(), before);  // the temporary texts are gone
}
