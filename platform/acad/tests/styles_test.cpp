// Text styles, dimension styles and views through files (ours and ezdxf).
#include "test_support.h"

namespace {

// The name serves both as the attribute asked of ezdxf and as the test's suffix. Integer variables
// are also held as double here and are narrowed when they are set.
struct DimCase { const char* name; int group; double value; };
class DimVars : public ::testing::TestWithParam<DimCase> {};

// The kind of the group decides which member of the resbuf union is filled: a real goes into
// rreal, anything else into rint as a short. A failed assertion leaves only this helper, so the
// calling test runs on.
void setDim(AcDbDimStyleTableRecord* r, int group, double v) {
    resbuf rb;
    memset(&rb, 0, sizeof rb);
    rb.restype = (short)group;
    if (acdbGroupKind(group) == kAcDbGroupReal) rb.resval.rreal = v;
    else rb.resval.rint = (short)v;
    ASSERT_TRUE(r->setVar(group, rb)) << group;
}
// Reads the same union member that setDim fills and widens integers to double, so one comparison
// serves both kinds. It uses EXPECT because the ASSERT macros need a function returning void.
double getDim(const AcDbDimStyleTableRecord* r, int group) {
    resbuf rb;
    EXPECT_TRUE(r->getVar(group, rb)) << group;
    return acdbGroupKind(group) == kAcDbGroupReal ? rb.resval.rreal : rb.resval.rint;
}

TEST(DimStyles, TypedAccessorsMatchTheGroups) {
    AcDbDimStyleTableRecord r;
    r.setDimscale(50);
    r.setDimasz(2.5);
    r.setDimtad(1);
    r.setDimtih(0);
    r.setDimdec(2);
    EXPECT_DOUBLE_EQ(50, getDim(&r, 40));
    EXPECT_DOUBLE_EQ(2.5, getDim(&r, 41));
    EXPECT_DOUBLE_EQ(1, getDim(&r, 77));
    EXPECT_DOUBLE_EQ(0, getDim(&r, 73));
    EXPECT_DOUBLE_EQ(2, getDim(&r, 271));
    // The opposite direction: written by group and read by accessor, so the two ways must share
    // one stored value.
    setDim(&r, 147, 0.75);
    EXPECT_DOUBLE_EQ(0.75, r.dimgap());
}

TEST_P(DimVars, SurviveOurFileAndEzdxf) {
    const DimCase& c = GetParam();
    TempDir dir;
    AcDbDatabase db(true, true);
    AcDbDimStyleTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getDimStyleTable(t, AcDb::kForWrite));
    auto* r = new AcDbDimStyleTableRecord;
    r->setName(L"ZK-100");
    r->setDimtxsty(db.textstyle());
    setDim(r, c.group, c.value);
    // After a successful add the table owns the record, so it is closed and never deleted here.
    ASSERT_EQ(Acad::eOk, t->add(r));
    r->close();
    t->close();
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("d.dxf").c_str(), false));
    // False asks for an empty database, which readDwgFile needs; a default drawing built
    // beforehand would be in its way.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("d.dxf").c_str())) << back.lastError();
    ASSERT_EQ(Acad::eOk, back.getDimStyleTable(t));
    AcDbDimStyleTableRecord* br = nullptr;
    // The style was saved as "ZK-100"; finding it in lower case shows that table names are matched
    // without regard to case.
    ASSERT_EQ(Acad::eOk, t->getAt(L"zk-100", br));
    EXPECT_DOUBLE_EQ(c.value, getDim(br, c.group)) << c.name;
    // Object ids belong to one database, so the text style is compared with that of the database
    // read back, not with the id set before saving.
    EXPECT_EQ(back.textstyle(), br->dimtxsty());
    br->close();
    t->close();
    std::string out;
    // A second reader checks the file, so an error made alike in our writer and our reader still
    // shows. The script prints the audit's error count and the value on lines of their own; error
    // output is merged into out, which explains a failure.
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("d.dxf") + "')\n"
                           "print('ERRORS', len(doc.audit().errors))\n"
                           "print('VALUE', doc.dimstyles.get('ZK-100').dxf.get('" + std::string(c.name) + "'))\n", out)) << out;
    // A count of 10 would print "ERRORS 10", which does not contain this text, so only counts
    // starting with 0 pass.
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    char expect[64];
    if (acdbGroupKind(c.group) == kAcDbGroupReal) snprintf(expect, sizeof expect, "VALUE %g", c.value);
    else snprintf(expect, sizeof expect, "VALUE %d", (int)c.value);
    std::string got = out.substr(out.find("VALUE"));
    // Reals are compared as numbers from the sixth character on, after "VALUE ", since Python
    // prints 100.0 where %g gives 100. Integers are compared as text, such as "VALUE 8" for
    // dimzin.
    if (acdbGroupKind(c.group) == kAcDbGroupReal) EXPECT_DOUBLE_EQ(c.value, atof(got.c_str() + 6)) << out;
    else EXPECT_NE(std::string::npos, out.find(expect)) << out;
}
// Each case becomes a test of its own, named after its variable. The names must therefore be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DimVars,
    ::testing::Values(DimCase{"dimscale", 40, 100}, DimCase{"dimasz", 41, 3.5}, DimCase{"dimexo", 42, 1.25},
                      DimCase{"dimexe", 44, 2}, DimCase{"dimtxt", 140, 3}, DimCase{"dimgap", 147, 0.625},
                      DimCase{"dimlfac", 144, 0.5}, DimCase{"dimtfac", 146, 0.7}, DimCase{"dimtvp", 145, 1.5},
                      DimCase{"dimtsz", 142, 0.2}, DimCase{"dimdle", 46, 1}, DimCase{"dimtad", 77, 1},
                      DimCase{"dimtih", 73, 0}, DimCase{"dimtoh", 74, 0}, DimCase{"dimtix", 174, 1},
                      DimCase{"dimsoxd", 175, 1}, DimCase{"dimtofl", 172, 1}, DimCase{"dimzin", 78, 8},
                      DimCase{"dimdec", 271, 1}, DimCase{"dimadec", 179, 2}, DimCase{"dimclrt", 178, 3},
                      DimCase{"dimjust", 280, 2}, DimCase{"dimtmove", 279, 2}, DimCase{"dimatfit", 289, 1}),
    [](const ::testing::TestParamInfo<DimCase>& i) { return std::string(i.param.name); });

TEST(DimStyles, ArrowBlocksByName) {
    AcDbDatabase db(true, true);
    AcDbObjectId arrowId;
    // The helper hands the block back open for write, so it must be closed before it is used as an
    // arrow.
    auto* arrow = newBlockRecord(&db, L"_ARCHTICK", arrowId);
    ASSERT_NE(arrow, nullptr);
    arrow->close();
    AcDbDimStyleTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getDimStyleTable(t, AcDb::kForWrite));
    AcDbDimStyleTableRecord* r = nullptr;
    ASSERT_EQ(Acad::eOk, t->getAt(L"Standard", r, AcDb::kForWrite));
    // The name differs in case from the block's "_ARCHTICK" and must still lead to its id.
    EXPECT_EQ(Acad::eOk, r->setDimblk(L"_archtick"));
    EXPECT_EQ(arrowId, r->dimblk());
    EXPECT_EQ(Acad::eKeyNotFound, r->setDimblk1(L"_NOSUCH"));
    // An empty name takes the arrow away and leaves a null id, whereas an unknown name is an
    // error.
    EXPECT_EQ(Acad::eOk, r->setDimblk(L""));
    EXPECT_TRUE(r->dimblk().isNull());
    r->close();
    t->close();
}

TEST(TextStyles, ValuesSurviveTheFile) {
    TempDir dir;
    AcDbDatabase db(true, true);
    AcDbTextStyleTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getTextStyleTable(t, AcDb::kForWrite));
    auto* r = new AcDbTextStyleTableRecord;
    r->setName(L"HZ");
    r->setFileName(L"tssdeng.shx");
    r->setBigFontFileName(L"hztxt.shx");
    r->setTextSize(3.5);
    r->setXScale(0.7);
    r->setObliquingAngle(0.2);
    ASSERT_EQ(Acad::eOk, t->add(r));
    r->close();
    t->close();
    AcDbViewTable* vt = nullptr;
    ASSERT_EQ(Acad::eOk, db.getViewTable(vt, AcDb::kForWrite));
    auto* v = new AcDbViewTableRecord;
    v->setName(L"Plan");
    v->setCenterPoint(AcGePoint2d(10, 20));
    v->setHeight(100);
    v->setWidth(150);
    ASSERT_EQ(Acad::eOk, vt->add(v));
    v->close();
    vt->close();
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("s.dxf").c_str(), false));
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("s.dxf").c_str()));
    // The table pointers are used again for the second database, which works because both were
    // closed before the save.
    ASSERT_EQ(Acad::eOk, back.getTextStyleTable(t));
    AcDbTextStyleTableRecord* br = nullptr;
    ASSERT_EQ(Acad::eOk, t->getAt(L"hz", br));
    AcString f, bf;
    br->fileName(f);
    br->bigFontFileName(bf);
    EXPECT_EQ(std::wstring(L"tssdeng.shx"), f.str());
    EXPECT_EQ(std::wstring(L"hztxt.shx"), bf.str());
    EXPECT_DOUBLE_EQ(3.5, br->textSize());
    EXPECT_DOUBLE_EQ(0.7, br->xScale());
    // The drawing file holds this angle in degrees, about 11.459 for 0.2 radians, so the way there
    // and back may cost a last digit and a tolerance is needed.
    EXPECT_NEAR(0.2, br->obliquingAngle(), 1e-12);
    br->close();
    t->close();
    ASSERT_EQ(Acad::eOk, back.getViewTable(vt));
    AcDbViewTableRecord* bv = nullptr;
    ASSERT_EQ(Acad::eOk, vt->getAt(L"PLAN", bv));
    EXPECT_EQ(AcGePoint2d(10, 20), bv->centerPoint());
    EXPECT_DOUBLE_EQ(150, bv->width());
    bv->close();
    vt->close();
    std::string out;
    // The names are looked up as they were written, and width is the style's x scale, hence the
    // expected 0.7.
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("s.dxf") + "')\n"
                           "s = doc.styles.get('HZ')\nprint('ERRORS', len(doc.audit().errors))\n"
                           "print('STYLE', s.dxf.font, s.dxf.bigfont, s.dxf.width)\nprint('VIEW', doc.views.has_entry('Plan'))\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("STYLE tssdeng.shx hztxt.shx 0.7")) << out;
    EXPECT_NE(std::string::npos, out.find("VIEW True")) << out;
}

}  // namespace
