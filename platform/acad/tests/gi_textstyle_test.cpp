// Text styles of the graphics interface: extents from the text engine, styles loaded from records.
#include <cmath>
#include "shx_fixture.h"
#include "test_support.h"

namespace {
}

TEST(GiTextStyle, ExtentsOfAnShxTextWithAndWithoutPenUps) {
    TempDir dir;
    std::string shx = writeMeasureShx(dir);
    std::wstring file(shx.begin(), shx.end());
    AcGiTextStyle st(file.c_str(), L"", 2.0, 1.0, 0, 0, false, false, false, false, false);
    // "LL" at height 2: drawn from 0 to 3.5 (the second L ends 1.5 past its start at 2), advancing 4
    AcGePoint2d e = st.extents(L"LL");
    EXPECT_NEAR(3.5, e.x, kTol);
    EXPECT_NEAR(2.0, e.y, kTol);
    EXPECT_NEAR(4.0, st.extents(L"LL", Adesk::kTrue).x, kTol);
    // a length takes the first characters only; the width factor widens
    EXPECT_NEAR(1.5, st.extents(L"LL", Adesk::kFalse, 1).x, kTol);
    st.setXScale(2);
    EXPECT_NEAR(7.0, st.extents(L"LL").x, kTol);
    // a font that cannot be found measures nothing; measure() says so
    AcGiTextStyle gone(L"/nonexistent/zk-gone.shx", L"", 2.0, 1.0, 0, 0, false, false, false, false, false);
    AcGePoint2d z = gone.extents(L"LL");
    EXPECT_EQ(0, z.x);
    EXPECT_EQ(0, z.y);
    double l, b, r, t, adv;
    EXPECT_EQ(Acad::eInvalidExtents, gone.measure(L"LL", false, l, b, r, t, adv));
    // a name without an extension and no SHX file of that name is a TrueType typeface
    AcGiTextStyle face(L"ZkNoSuchTypeface", L"", 2.0, 1.0, 0, 0, false, false, false, false, false);
    AcGePoint2d fe = face.extents(L"AB");
    EXPECT_GT(fe.x, 0);
    EXPECT_GT(fe.y, 0);
    EXPECT_GT(face.extents(L"ABAB").x, fe.x);
}

TEST(GiTextStyle, LoadsARecordAndTextsDrawWithIt) {
    TempDir dir;
    AcDbDatabase db(true, true);
    std::string shx = writeMeasureShx(dir);
    std::wstring file(shx.begin(), shx.end());
    AcDbTextStyleTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getTextStyleTable(t, AcDb::kForWrite));
    auto* r = new AcDbTextStyleTableRecord;
    r->setName(L"MEASURE");
    r->setFileName(file.c_str());
    r->setXScale(0.5);
    AcDbObjectId id;
    ASSERT_EQ(Acad::eOk, t->add(id, r));
    r->close();
    t->close();
    AcGiTextStyle st;
    ASSERT_EQ(Acad::eOk, st.loadStyleRec(id));
    EXPECT_STREQ(L"MEASURE", st.styleName());
    EXPECT_NEAR(0.5, st.xScale(), kTol);
    st.setTextSize(8);
    EXPECT_NEAR(7, st.extents(L"LL").x, kTol);
    EXPECT_EQ(Acad::eInvalidInput, st.loadStyleRec(AcDbObjectId()));

    AcDbText text(AcGePoint3d(1, 1, 0), L"L%%dL", id, 4);
    AcGiRecordingDraw wd;
    wd.drawEntity(&text);
    ASSERT_EQ(1u, wd.primitives().size());
    const AcGiPrimitive& p = wd.primitives()[0];
    EXPECT_EQ(file, p.font);
    EXPECT_NEAR(4, p.height, kTol);
    EXPECT_NEAR(1, p.widthFactor, kTol);   // the entity's own width factor
    EXPECT_EQ(std::wstring(L"L\x00B0L"), p.text);   // control codes expanded
}
