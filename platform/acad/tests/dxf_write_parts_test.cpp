// A long list of entities is written in parts, the later ones formatted by
// helper threads: the file must be byte for byte what one writer makes, with
// entities the helpers leave to the writer (xdata, owners of others, kinds
// not plain) anywhere in a part, erased ones skipped, in UTF-8 and GBK files.
#include "dxffiler.h"
#include "test_support.h"

namespace {


void build(AcDbDatabase& db, int count) {
    regApp(&db, L"ZK_APP");
    std::vector<AcDbObjectId> erase;
    for (int i = 0; i < count; ++i) {
        const double x = i * 0.25, y = (i % 97) / 7.0;
        AcDbEntity* e = nullptr;
        switch (i % 8) {
        case 0: e = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 1e-7, y - 123456.789, 0.1)); break;
        case 1: e = new AcDbText(AcGePoint3d(x, y, 0), i % 3 ? L"Label 12" : L"\u6807\u6ce8 \u00e9\u20ac", db.textstyle(), 2.5, 0.3); break;
        case 2: e = new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, 1.5 + i); break;
        case 3: e = new AcDbArc(AcGePoint3d(x, y, 0), 2, 0.5, 3.0); break;
        case 4: e = new AcDbPoint(AcGePoint3d(x, -y, 1e-300)); break;
        case 5: {
            auto* p = new AcDbPolyline;
            for (int k = 0; k < 4; ++k) p->addVertexAt(k, AcGePoint2d(x + k, y * k), k == 2 ? 0.5 : 0);
            e = p;
            break;
        }
        case 6: e = new AcDbEllipse(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, AcGeVector3d(3, 0, 0), 0.5); break;
        default: e = new AcDbLine(AcGePoint3d(-x, y, 0), AcGePoint3d(x, 100000.5, -0.0)); break;
        }
        AcDbObjectId id = addToModel(&db, e);
        if (i % 211 == 17) {
            AcDbEntity* o = nullptr;
            acdbOpenAcDbEntity(o, id, AcDb::kForWrite);
            resbuf* xd = acutBuildList(1001, L"ZK_APP", 1000, L"\u591a\u884c\n\u6587\u672c", 1040, 0.1, 0);
            EXPECT_EQ(Acad::eOk, o->setXData(xd));
            acutRelRb(xd);
            o->close();
        }
        if (i % 173 == 5) erase.push_back(id);
        if (i % 389 == 100) {
            auto* m = new AcDbMText;
            m->setContents(L"M\\Ptext");
            m->setLocation(AcGePoint3d(x, y, 0));
            addToModel(&db, m);
        }
        if (i == count / 2) addOwnersAndDimension(&db);
        if (i == count * 5 / 6) {
            AcGePoint3dArray pts;
            pts.append(AcGePoint3d(x, 0, 0));
            pts.append(AcGePoint3d(x, 4, 0));
            addToModel(&db, new AcDb2dPolyline(AcDb2dPolyline::k2dSimplePoly, pts, 0, false));
        }
    }
    for (AcDbObjectId id : erase) {
        AcDbEntity* e = nullptr;
        acdbOpenAcDbEntity(e, id, AcDb::kForWrite);
        e->erase();
        e->close();
    }
}

}  // namespace

TEST(DxfWriteParts, HelpersWriteWhatOneWriterWrites) {
    TempDir dir;
    AcDbDatabase db(true, true);
    build(db, 3000);
    for (AcDb::AcDbDwgVersion ver : {AcDb::kDHL_1027, AcDb::kDHL_1015}) {
        SCOPED_TRACE((int)ver);
        const size_t old = zkSetDxfAheadFrom((size_t)-1);
        ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("one.dxf").c_str(), false, ver));
        const std::string one = readText(dir.file("one.dxf"));
        ASSERT_GT(one.size(), 300000u);
        // Split lists: the model space, and the small block definitions too;
        // with one helper the writer formats runs ahead itself while it
        // waits, and without patience it takes over every run not yet done
        // (the helpers' text of those is dropped).
        for (int helpers : {1, 2, 3})
            for (long patience : {-1L, 0L}) {
                const int oldHelpers = zkSetDxfHelpers(helpers);
                const long oldPatience = zkSetDxfHelperPatience(patience);
                for (size_t from : {(size_t)1, (size_t)3, (size_t)500}) {
                    SCOPED_TRACE(std::to_string(helpers) + " helpers, patience " + std::to_string(patience) + ", from " +
                                 std::to_string(from));
                    zkSetDxfAheadFrom(from);
                    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("parts.dxf").c_str(), false, ver));
                    EXPECT_TRUE(one == readText(dir.file("parts.dxf"))) << "the file written in parts differs";
                }
                zkSetDxfHelperPatience(oldPatience);
                zkSetDxfHelpers(oldHelpers);
            }
        zkSetDxfAheadFrom(old);
        // And it reads back whole.
        AcDbDatabase back(false, true);
        EXPECT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("parts.dxf").c_str()));
    }
}

// Helpers start on the model space before the header is written; the header
// still holds the extents of the drawing as it is at the save, and a save
// that fails before writing anything updates them all the same.
TEST(DxfWriteParts, HeaderHoldsTheExtentsAsSaved) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string file;
        bool saves;
    } cases[] = {
        {"saved", dir.file("ext.dxf"), true},
        {"folder missing", dir.file("missing/ext.dxf"), false},
    };
    const size_t old = zkSetDxfAheadFrom(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbDatabase db(true, true);
        build(db, 2000);
        AcDbObjectId far = addToModel(&db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
        ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("first.dxf").c_str(), false, AcDb::kDHL_1027));
        AcDbLine* line = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(line, far, AcDb::kForWrite));
        line->setEndPoint(AcGePoint3d(7.5e6, -3.25e6, 0));
        line->close();
        const std::wstring path(c.file.begin(), c.file.end());
        EXPECT_EQ(c.saves, db.saveAs(path.c_str(), false, AcDb::kDHL_1027) == Acad::eOk);
        EXPECT_DOUBLE_EQ(7.5e6, db.extmax().x);
        EXPECT_DOUBLE_EQ(-3.25e6, db.extmin().y);
        if (!c.saves) continue;
        AcDbDatabase back(false, true);
        ASSERT_EQ(Acad::eOk, back.readDwgFile(path.c_str()));
        EXPECT_DOUBLE_EQ(7.5e6, back.extmax().x);
        EXPECT_DOUBLE_EQ(-3.25e6, back.extmin().y);
        EXPECT_DOUBLE_EQ(db.extmin().x, back.extmin().x);
        EXPECT_DOUBLE_EQ(db.extmax().y, back.extmax().y);
    }
    zkSetDxfAheadFrom(old);
}
