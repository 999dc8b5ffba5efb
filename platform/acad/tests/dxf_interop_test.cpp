// Drawings written here open in ezdxf (audit clean) and read back alike.
#include "test_support.h"

namespace {

// Gives every version the same drawing: a line with xdata, a circle and a text in model space, and
// a block DOOR with two entities. It returns void because the ASSERT macros leave by a plain
// return; a failed one ends this function only, not the test that called it.
void buildSample(AcDbDatabase* db) {
    addLayer(db, L"Walls", 1);
    addLayer(db, L"文字层", 3);
    // The application name has to be in the registered application table before xdata under it is
    // set. The 1001 group below uses the same name.
    regApp(db, L"ZK_TEST");
    auto* l = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 5, 0));
    l->setDatabaseDefaults(db);
    l->setLayer(L"Walls");
    AcDbObjectId lineId = addToModel(db, l);
    auto* c = new AcDbCircle(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 2.5);
    c->setDatabaseDefaults(db);
    c->setColorIndex(4);
    addToModel(db, c);
    // Height 3.5 and rotation 0.5 radians. The script prints the height after the layer, which is
    // where the 3.5 in the expected TEXT line comes from.
    auto* t = new AcDbText(AcGePoint3d(1, 2, 0), L"标注 text", db->textstyle(), 3.5, 0.5);
    t->setDatabaseDefaults(db);
    t->setLayer(L"文字层");
    addToModel(db, t);
    AcDbEntity* e = nullptr;
    // addToModel hands back the id, so the line is opened again through it to be given its xdata.
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, lineId, AcDb::kForWrite));
    // The chain starts with 1001 and the application's name, and the closing 0 ends the argument
    // list. It still belongs to this function after setXData and is released here.
    resbuf* xd = acutBuildList(1001, L"ZK_TEST", 1000, L"值一", 1070, 7, 1040, 2.5, 0);
    ASSERT_EQ(Acad::eOk, e->setXData(xd));
    acutRelRb(xd);
    e->close();
    // A block with two entities.
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(Acad::eOk, db->getBlockTable(bt, AcDb::kForWrite));
    // The record joins the block table first and is filled afterwards, since entities can only be
    // appended to a record that is already in a database. The table can be closed at once; the
    // record stays open until both entities are in.
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(L"DOOR");
    ASSERT_EQ(Acad::eOk, bt->add(rec));
    bt->close();
    auto* bl = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    ASSERT_EQ(Acad::eOk, rec->appendAcDbEntity(bl));
    bl->close();
    auto* bc = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1);
    ASSERT_EQ(Acad::eOk, rec->appendAcDbEntity(bc));
    bc->close();
    rec->close();
}

// Prints one line for each subject, with a leading word the test searches for. Names and kinds are
// sorted, so the order of entities in the file does not matter, and blocks whose names start with
// * are left out, which keeps the layout blocks off the BLOCKS line. PATH is used only when the
// script gets no argument; the test puts its definition in front.
const char* kAudit = R"PY(
import sys, ezdxf
from ezdxf import recover
doc = ezdxf.readfile(sys.argv[1] if len(sys.argv) > 1 else PATH)
auditor = doc.audit()
for e in auditor.errors:
    print("ERROR", e.code, e.message)
msp = doc.modelspace()
print("ENTITIES", " ".join(sorted(e.dxftype() for e in msp)))
print("LAYERS", " ".join(sorted(l.dxf.name for l in doc.layers)))
print("STYLES", " ".join(sorted(s.dxf.name for s in doc.styles)))
print("BLOCKS", " ".join(sorted(b.name for b in doc.blocks if not b.name.startswith("*"))))
for e in msp:
    if e.dxftype() == "TEXT":
        print("TEXT", e.dxf.text, e.dxf.layer, round(e.dxf.height, 6))
    if e.dxftype() == "LINE":
        print("LINE", e.dxf.layer, tuple(e.dxf.start), tuple(e.dxf.end), e.get_xdata("ZK_TEST") if e.has_xdata("ZK_TEST") else None)
print("DOOR", " ".join(sorted(e.dxftype() for e in doc.blocks.get("DOOR"))))
print("ERRORS", len(auditor.errors))
)PY";

// One format version to save in; the name becomes the last part of the test's name.
struct Case { const char* name; AcDb::AcDbDwgVersion ver; };
class DxfInterop : public ::testing::TestWithParam<Case> {};

// Builds the sample, saves it in the version under test, lets ezdxf load and audit it in a Python
// process, then looks for the expected pieces in what the script printed. Each EXPECT prints the
// whole output on failure, so auditor messages show up there.
TEST_P(DxfInterop, EzdxfAuditsCleanAndReadsTheSameDrawing) {
    TempDir dir;
    // The first true asks for a default drawing, which brings the Standard text style that
    // buildSample uses and the STYLES line expects.
    AcDbDatabase db(true, true);
    buildSample(&db);
    // ezdxf.readfile parses DXF and does not go by the file's ending, so this test relies on
    // saveAs writing DXF under a .dwg name too.
    std::wstring path = dir.wfile("sample.dwg");
    ASSERT_EQ(Acad::eOk, db.saveAs(path.c_str(), false, GetParam().ver));
    std::string script = std::string("PATH = '") + dir.file("sample.dwg") + "'\n" + kAudit;
    std::string out;
    // A Python exception, such as a file ezdxf cannot load, ends the script with a nonzero code.
    // Nothing after it would make sense, hence ASSERT.
    ASSERT_EQ(0, runPython(script, out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    // The kinds are in alphabetical order because the script sorts them; the sample adds them as
    // line, circle, text.
    EXPECT_NE(std::string::npos, out.find("ENTITIES CIRCLE LINE TEXT")) << out;
    EXPECT_NE(std::string::npos, out.find("Walls")) << out;
    EXPECT_NE(std::string::npos, out.find("文字层")) << out;
    EXPECT_NE(std::string::npos, out.find("TEXT 标注 text 文字层 3.5")) << out;
    EXPECT_NE(std::string::npos, out.find("STYLES Standard")) << out;
    EXPECT_NE(std::string::npos, out.find("BLOCKS DOOR")) << out;
    EXPECT_NE(std::string::npos, out.find("DOOR CIRCLE LINE")) << out;
    // Checks layer, both end points and the xdata in one string. The list starts at 1000: the 1001
    // group with the application's name is not part of it.
    EXPECT_NE(std::string::npos, out.find("LINE Walls (0.0, 0.0, 0.0) (10.0, 5.0, 0.0) [DXFTag(1000, '值一'), DXFTag(1070, 7), DXFTag(1040, 2.5)]")) << out;
}

// R2000 and R2004 come from before DXF text became UTF-8 (with R2007), R2010 and R2018 from after
// it, so the Chinese layer name, text and xdata are tried both ways. The lambda's names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Versions, DxfInterop,
                         ::testing::Values(Case{"R2000", AcDb::kDHL_1015}, Case{"R2004", AcDb::kDHL_1018},
                                           Case{"R2010", AcDb::kDHL_1024}, Case{"R2018", AcDb::kDHL_1032}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Covers what lives outside plain entities: a group, an Xrecord in the named objects dictionary,
// another in an entity's extension dictionary, and an anonymous block. The saved file is checked
// by ezdxf first and then read back here.
TEST(DxfInteropObjects, GroupsDictionariesXrecordsAndAnonymousBlocksAuditClean) {
    TempDir dir;
    AcDbDatabase db(true, true);
    AcDbObjectId a = addToModel(&db, new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
    AcDbObjectId b = addToModel(&db, new AcDbCircle(AcGePoint3d(), AcGeVector3d::kZAxis, 1));
    // This line is erased again before saving. The script must count 2 entities in the model, the
    // line and circle above, not 3.
    AcDbObjectId gone = addToModel(&db, new AcDbLine());
    AcDbObject* o = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(o, gone, AcDb::kForWrite));
    o->erase();
    o->close();
    AcDbDictionary* gd = nullptr;
    ASSERT_EQ(Acad::eOk, db.getGroupDictionary(gd, AcDb::kForWrite));
    auto* g = new AcDbGroup(L"pair");
    ASSERT_EQ(Acad::eOk, gd->setAt(L"PAIR", g));
    // The line goes in first and the circle second; the check after reading back takes members[0]
    // to be the line.
    g->append(a);
    g->append(b);
    g->close();
    gd->close();
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(Acad::eOk, db.getNamedObjectsDictionary(nod, AcDb::kForWrite));
    auto* x = new AcDbXrecord;
    resbuf* data = acutBuildList(1, L"设置", 70, 2, 10, AcGePoint3d(1, 2, 3).asVector().x == 1 ? (const double*)nullptr : nullptr, 0);
    acutRelRb(data);
    // The settings record holds a string, an integer and a real; the script prints its tags and
    // the test looks for the string.
    data = acutBuildList(1, L"设置", 70, 2, 40, 0.5, 0);
    x->setFromRbChain(*data);
    acutRelRb(data);
    ASSERT_EQ(Acad::eOk, nod->setAt(L"ZK_SETTINGS", x));
    x->close();
    nod->close();
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, a, AcDb::kForWrite));
    ASSERT_EQ(Acad::eOk, e->createExtensionDictionary());
    // The id of the new dictionary is taken while the line is open; the dictionary is then opened
    // by itself to receive the Xrecord.
    AcDbObjectId xd = e->extensionDictionary();
    e->close();
    AcDbDictionary* d = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(d, xd, AcDb::kForWrite));
    auto* x2 = new AcDbXrecord;
    data = acutBuildList(1000, L"run path", 0);
    x2->setFromRbChain(*data);
    acutRelRb(data);
    d->setAt(L"QuennitXDictRunPath", x2);
    x2->close();
    d->close();
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(Acad::eOk, db.getBlockTable(bt, AcDb::kForWrite));
    auto* anon = new AcDbBlockTableRecord;
    // *U asks for an anonymous name, which the table completes when the record is added. That is
    // why the name is read back after add and not assumed.
    anon->setName(L"*U");
    ASSERT_EQ(Acad::eOk, bt->add(anon));
    auto* l = new AcDbLine();
    anon->appendAcDbEntity(l);
    l->close();
    std::wstring anonName = anon->name();
    anon->close();
    bt->close();
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("objs.dxf").c_str(), false, AcDb::kDHL_1024));
    std::string out;
    std::string script = "import ezdxf\ndoc = ezdxf.readfile('" + dir.file("objs.dxf") + "')\n"
                         "a = doc.audit()\n"
                         "for e in a.errors: print('ERROR', e.message)\n"
                         "print('ERRORS', len(a.errors))\n"
                         "g = doc.groups.get('PAIR')\n"
                         "print('GROUP', sorted(e.dxftype() for e in g))\n"
                         "print('XREC', [t for t in doc.rootdict['ZK_SETTINGS'].tags])\n"
                         "msp = doc.modelspace()\n"
                         "print('COUNT', len(msp))\n"
                         "line = [e for e in msp if e.dxftype() == 'LINE'][0]\n"
                         "print('XDICT', 'QuennitXDictRunPath' in line.get_extension_dict())\n"
                         "print('ANON', [b.name for b in doc.blocks if b.name.startswith('*U')])\n";
    // The audit must find no errors, and the printed lines must show the group's two members, the
    // settings text, the extension dictionary entry and the anonymous block.
    ASSERT_EQ(0, runPython(script, out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("GROUP ['CIRCLE', 'LINE']")) << out;
    EXPECT_NE(std::string::npos, out.find("设置")) << out;
    EXPECT_NE(std::string::npos, out.find("COUNT 2")) << out;
    EXPECT_NE(std::string::npos, out.find("XDICT True")) << out;
    // Narrowing character by character works because an anonymous block name is plain ASCII.
    EXPECT_NE(std::string::npos, out.find(std::string(anonName.begin(), anonName.end()))) << out;
    // And back through our reader.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("objs.dxf").c_str())) << back.lastError();
    AcDbDictionary* bgd = nullptr;
    ASSERT_EQ(Acad::eOk, back.getGroupDictionary(bgd));
    AcDbObject* go = nullptr;
    // Stored as PAIR and asked for as pair: dictionary keys are found regardless of case.
    ASSERT_EQ(Acad::eOk, bgd->getAt(L"pair", go));
    AcDbObjectIdArray members;
    EXPECT_EQ(2u, AcDbGroup::cast(go)->allEntityIds(members));
    go->close();
    bgd->close();
    AcDbEntity* be = nullptr;
    // members[0] is the line only if the group's order survived the file, and only the line was
    // given an extension dictionary.
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(be, members[0], AcDb::kForRead));
    EXPECT_FALSE(be->extensionDictionary().isNull());
    // The one reactor is the group, which attaches itself to its members.
    EXPECT_EQ(1, be->persistentReactors().length());
    AcDbObjectId bxd = be->extensionDictionary();
    be->close();
    AcDbDictionary* bd = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(bd, bxd, AcDb::kForRead));
    AcDbObject* bx = nullptr;
    ASSERT_EQ(Acad::eOk, bd->getAt(L"QuennitXDictRunPath", bx));
    resbuf* chain = nullptr;
    // rbChain allocates a new chain that the caller releases. The ASSERT after it guards the lines
    // that read its first group, 1000 with the text stored above.
    AcDbXrecord::cast(bx)->rbChain(&chain);
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(1000, chain->restype);
    EXPECT_EQ(std::wstring(L"run path"), chain->resval.rstring);
    acutRelRb(chain);
    bx->close();
    bd->close();
}

}  // namespace
