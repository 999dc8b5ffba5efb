// LIST output of the kinds: the common lines, then each kind's values with the drawing's precision.
#include <cmath>
#include <functional>
#include <memory>
#include "test_support.h"

namespace {
// The sink is a bare function pointer with no argument for caller data, so the captured text has
// to live in a global. Pieces printed by one list() call are joined here in order.
std::wstring g_listed;
void sink(const ACHAR* s) { g_listed += s; }
struct Capture {
    AcutPrintSink old;
    // The initializer installs the sink and keeps the previous one in old, then the body drops
    // text left by an earlier capture. The destructor puts the previous sink back, even when
    // list() throws.
    Capture() : old(acutSetPrintSink(sink)) { g_listed.clear(); }
    ~Capture() { acutSetPrintSink(old); }
};
// The return value is copied from the global before c is destroyed, so a later capture that clears
// g_listed does not change a string already returned.
std::wstring listed(AcDbEntity* e) {
    Capture c;
    e->list();
    return g_listed;
}
struct ListCase {
    const char* name;
    // A factory rather than a finished entity: the table is built when the tests are registered,
    // while the entity is made inside the running test, which then owns and deletes it.
    std::function<AcDbEntity*()> make;
    // Substrings looked up independently anywhere in the output, so their order in this list is
    // not checked.
    std::vector<std::wstring> lines;   // each must appear
};
// Puts one space between label and value. The values carry their own left padding to ten
// characters, such as four blanks before 5.0000, so a change of column width fails the test too.
std::wstring num(const wchar_t* label, const wchar_t* value) { return std::wstring(label) + L" " + value; }

std::vector<ListCase> listCases() {
    // The line from (0,0,0) to (3,4,0) has length 5 and the angle atan2(4, 3) = 53.13 degrees,
    // expected as 53 because angles show no decimals here. The circle of radius 10 gives 2 * pi *
    // 10 = 62.8319 and pi * 100 = 314.1593, and the quarter arc 10 * pi / 2 = 15.7080.
    return {
        {"Line", [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0)); },
         {L"AcDbLine  Layer:", L"from point, X=    0.0000  Y=    0.0000  Z=    0.0000", L"to point, X=    3.0000  Y=    4.0000",
          num(L"Length =", L"    5.0000"), num(L"Angle in XY Plane =", L"        53"), num(L"Delta Y =", L"    4.0000")}},
        {"Circle", [] { return new AcDbCircle(AcGePoint3d(1, 2, 0), AcGeVector3d::kZAxis, 10); },
         {L"center point, X=    1.0000  Y=    2.0000", num(L"radius", L"   10.0000"), num(L"circumference", L"   62.8319"),
          num(L"area", L"  314.1593")}},
        {"Arc", [] { return new AcDbArc(AcGePoint3d(0, 0, 0), 10, 0, kPi / 2); },
         {num(L"start angle", L"         0"), num(L"end angle", L"        90"), num(L"length", L"   15.7080"),
          num(L"total angle", L"        90")}},
        {"Polyline",
         [] {
             // A 3-4-5 triangle. Closing it adds the side of length 5 from (4,3) back to (0,0), so
             // the perimeter is 4 + 3 + 5 = 12; left open it would be 7. The area is 4 * 3 / 2 =
             // 6.
             auto* p = new AcDbPolyline;
             p->addVertexAt(0, AcGePoint2d(0, 0));
             p->addVertexAt(1, AcGePoint2d(4, 0));
             p->addVertexAt(2, AcGePoint2d(4, 3));
             p->setClosed(true);
             return p;
         },
         {L"Closed", num(L"Constant width", L"    0.0000"), num(L"area", L"    6.0000"), num(L"perimeter", L"   12.0000"),
          L"at point X=    4.0000  Y=    3.0000"}},
        {"Text", [] { return new AcDbText(AcGePoint3d(1, 1, 0), L"Hello", AcDbObjectId::kNull, 2.5, kPi / 6); },
         {L"text \"Hello\"", num(L"height", L"    2.5000"), num(L"rotation angle", L"        30"), L"justify baseline left",
          L"generation Normal"}},
        {"Attribute", [] { return new AcDbAttribute(AcGePoint3d(0, 0, 0), L"门 D1", L"name"); },
         {L"Tag: \"NAME\"", L"Value: \"门 D1\"", L"Flags: Normal"}},
        {"MText",
         [] {
             // The contents hold an underline code and a paragraph break. The listing is expected
             // to show them as raw codes, not as formatted text.
             auto* m = new AcDbMText;
             m->setContents(L"{\\Lone}\\Ptwo");
             m->setTextHeight(2);
             m->setWidth(30);
             return m;
         },
         {num(L"Width:", L"   30.0000"), num(L"Text height:", L"    2.0000"), L"Attachment: TopLeft",
          L"Contents: \"{\\Lone}\\Ptwo\""}},
        {"Point", [] { return new AcDbPoint(AcGePoint3d(7, 8, 9)); }, {L"at point, X=    7.0000  Y=    8.0000  Z=    9.0000"}},
        {"Spline",
         [] {
             // Order 4 means a cubic curve. The three fit points share z = 0, which is why Planar
             // is expected.
             AcGePoint3dArray fit;
             fit.append(AcGePoint3d(0, 0, 0));
             fit.append(AcGePoint3d(5, 5, 0));
             fit.append(AcGePoint3d(10, 0, 0));
             return new AcDbSpline(fit);
         },
         {L"Order:          4", L"Number of fit points:          3", L"Properties: Planar, Non-Rational, Non-Periodic"}},
    };
}
}  // namespace

class EntityList : public ::testing::TestWithParam<ListCase> {};
TEST_P(EntityList, PrintsAutoCadLikeValues) {
    std::unique_ptr<AcDbEntity> e(GetParam().make());
    std::wstring out = listed(e.get());
    for (const auto& l : GetParam().lines) EXPECT_NE(std::wstring::npos, out.find(l)) << "missing: " << std::string(l.begin(), l.end());
    EXPECT_NE(std::wstring::npos, out.find(L"Handle =")) << "the common part comes first";
}
// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, EntityList, ::testing::ValuesIn(listCases()),
                         [](const ::testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

TEST(EntityListing, BlockReferencesListTheirAttributesAndFollowThePrecision) {
    AcDbDatabase db(true, true);
    AcDbObjectId block;
    auto* rec = newBlockRecord(&db, L"DOOR", block);
    ASSERT_NE(rec, nullptr);
    rec->close();
    auto* br = new AcDbBlockReference(AcGePoint3d(1, 2, 0), block);
    // Takes the layer and other defaults from db; the listing is later expected to name layer "0".
    br->setDatabaseDefaults(&db);
    br->setScaleFactors(AcGeScale3d(2, 3, 1));
    AcDbObjectId id = addToModel(&db, br);
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ref, id, AcDb::kForWrite));
    auto* a = new AcDbAttribute(AcGePoint3d(0, 0, 0), L"D1", L"NO");
    // The reference is already in the database, so it is reopened for write before it takes an
    // attribute. The appended attribute stays open and has to be closed by the caller.
    ASSERT_EQ(Acad::eOk, ref->appendAttribute(a));
    a->close();
    // Must come before the listing: the same factor of 2 then prints as 2.00 instead of 2.0000,
    // still padded to ten characters.
    db.setLuprec(2);
    std::wstring out = listed(ref);
    ref->close();
    EXPECT_NE(std::wstring::npos, out.find(L"AcDbBlockReference  Layer: \"0\""));
    EXPECT_NE(std::wstring::npos, out.find(L"Block Name: \"DOOR\""));
    EXPECT_NE(std::wstring::npos, out.find(L"X scale factor:       2.00"));
    EXPECT_NE(std::wstring::npos, out.find(L"Y scale factor:       3.00"));
    EXPECT_NE(std::wstring::npos, out.find(L"Value: \"D1\""));
}
