// Selection sets: modes, filters, typed answers, groups and nested picks.
#include <algorithm>
#include <map>
#include <set>
#include "test_support.h"

namespace {
// A drawing of known entities, named for the cases.
class SelectionSets : public ::testing::Test {
protected:
    // Entities go into model space in the order L1, L2, C1, P1, H1, I1, and the cases depend on
    // it: mode "L" expects I1 because it was added last. Moving a line here changes those answers.
    void SetUp() override {
        db = new AcDbDatabase(true, true);
        acDocManager->addDocument(db, L"select.dwg");
        acDocManager->lockDocument(curDoc());
        addLayer(db, L"A");
        addLayer(db, L"B");
        addLayer(db, L"HIDDEN");
        // The default colour index 256 is ByLayer, so L2 and H1 answer a filter for 62 = 256,
        // while L1, drawn with colour 1, does not.
        auto line = [&](const char* n, double x0, double y0, double x1, double y1, const wchar_t* layer, int color = 256) {
            auto* l = new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0));
            l->setDatabaseDefaults(db);
            l->setLayer(layer);
            l->setColorIndex((Adesk::UInt16)color);
            ids[n] = addToModel(db, l);
        };
        line("L1", 0, 0, 10, 0, L"A", 1);
        line("L2", 20, 20, 30, 30, L"B");
        auto* c = new AcDbCircle(AcGePoint3d(50, 50, 0), AcGeVector3d::kZAxis, 5);
        c->setDatabaseDefaults(db);
        c->setLayer(L"A");
        ids["C1"] = addToModel(db, c);
        auto* pl = new AcDbPolyline(3);
        pl->setDatabaseDefaults(db);
        pl->addVertexAt(0, AcGePoint2d(0, 20));
        pl->addVertexAt(1, AcGePoint2d(10, 20));
        pl->addVertexAt(2, AcGePoint2d(10, 30));
        pl->setLayer(L"B");
        ids["P1"] = addToModel(db, pl);
        line("H1", 0, 5, 10, 5, L"HIDDEN");
        // A block of one line and a circle, inserted at (100, 100) twice as large.
        AcDbObjectId blk;
        auto* rec = newBlockRecord(db, L"BLK", blk);
        ASSERT_NE(rec, nullptr);
        auto* bl = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
        bl->setDatabaseDefaults(db);
        // BL is owned by the block record and not by model space. It gets a name and a handle
        // here, yet a mode "X" selection does not list it; it is reached through a block
        // reference.
        EXPECT_EQ(Acad::eOk, rec->appendAcDbEntity(ids["BL"], bl));
        bl->close();
        rec->close();
        auto* br = new AcDbBlockReference(AcGePoint3d(100, 100, 0), blk);
        br->setDatabaseDefaults(db);
        // The doubled scale stretches the block's line from (0,0)-(1,0) to (100,100)-(102,100) in
        // the world. A window ending at x = 103 holds it, and one ending at x = 101.5 does not.
        br->setScaleFactors(AcGeScale3d(2, 2, 2));
        ids["I1"] = addToModel(db, br);
        // Layer HIDDEN is off: on screen nothing of it can be picked.
        AcDbLayerTableRecord* hl = nullptr;
        AcDbLayerTable* lt = nullptr;
        db->getLayerTable(lt, AcDb::kForRead);
        AcDbObjectId hid;
        lt->getAt(L"HIDDEN", hid);
        lt->close();
        EXPECT_EQ(Acad::eOk, acdbOpenObject(hl, hid, AcDb::kForWrite));
        // H1 lies at y = 5 between L1 and P1, so windows, crossings and fences over that area
        // would list it if the layer were on. Mode "X" still returns it.
        hl->setIsOff(true);
        hl->close();
        // This is the inverse of ids as it stands now. A test that adds entities later must extend
        // names itself, or members() prints "?" for them.
        for (auto& kv : ids) names[kv.second] = kv.first;
        // With 0 a pick of one entity does not bring in the rest of its group. The group test
        // raises the value itself, and TearDown sets 1.
        setShort(L"PICKSTYLE", 0);
    }
    void TearDown() override {
        setShort(L"PICKSTYLE", 1);
        acDocManager->unlockDocument(curDoc());
        acDocManager->closeAll();
    }
    static void setShort(const wchar_t* n, int v) {
        resbuf rb;
        rb.restype = RTSHORT;
        rb.resval.rint = (short)v;
        rb.rbnext = nullptr;
        // An ASSERT in a helper leaves only the helper, so a failure here marks the test as failed
        // but lets its remaining lines run.
        ASSERT_EQ(acedSetVar(n, &rb), RTNORM);
    }
    // The names of a set's members, sorted; frees the set.
    std::string members(ads_name ss, bool free = true) {
        // The set must be live on entry. With the default argument it is gone on return, so the
        // caller may reuse the ads_name for a new set but must not pass this one on.
        Adesk::Int32 n = 0;
        EXPECT_EQ(acedSSLength(ss, &n), RTNORM);
        std::vector<std::string> v;
        for (Adesk::Int32 i = 0; i < n; ++i) {
            ads_name e;
            EXPECT_EQ(acedSSName(ss, i, e), RTNORM);
            AcDbObjectId id;
            EXPECT_EQ(acdbGetObjectId(id, e), Acad::eOk);
            // count() is asked first because names[id] alone would insert an empty entry. An
            // entity outside the map shows up as "?" in the comparison instead of vanishing from
            // it.
            v.push_back(names.count(id) ? names[id] : "?");
        }
        if (free) {
            EXPECT_EQ(acedSSFree(ss), RTNORM);
        }
        // Sorting makes the expected strings independent of selection order. A test that cares
        // about order has to read acedSSName itself, as the one on adding does.
        std::sort(v.begin(), v.end());
        std::string r;
        for (auto& s : v) r += (r.empty() ? "" : " ") + s;
        return r;
    }
    // Gives the text a user would type for an entity. The name must already be in ids, since
    // operator[] would otherwise insert a null id under it.
    std::wstring handle(const char* n) { return ids[n].handle().toString().c_str(); }
    AcDbDatabase* db = nullptr;
    std::map<std::string, AcDbObjectId> ids;
    std::map<AcDbObjectId, std::string> names;
};
}  // namespace

// Each row is one acedSSGet call with its return code and its sorted members. An empty result is
// not an empty set: the call answers RTERROR, and ss is then not read.
TEST_F(SelectionSets, ModesAndFilters) {
    struct Case {
        const char* name;
        const wchar_t* mode;
        // Either both corners are given, with two numbers each, or both are empty. A row uses
        // corners or poly, not both, because both end up in the same first argument.
        std::vector<double> p1, p2;                     // corners of W and C
        std::vector<std::pair<double, double>> poly;    // points of F, CP and WP
        // A function rather than a ready list, so each row builds its own chain just before the
        // call and the loop can release it straight after.
        std::function<resbuf*()> filter;
        int rc;
        std::string expect;
    };
    // The lambda keeps only the pointer t, which works because the callers pass string literals,
    // and those live as long as the program.
    auto type = [](const wchar_t* t) { return [t] { return acutBuildList(RTDXF0, t, 0); }; };
    std::function<resbuf*()> none = [] { return (resbuf*)nullptr; };
    // Distances decide the close rows. The fence from (54,54) starts 4·√2 ≈ 5.66 from the circle's
    // centre, beyond its radius of 5 though inside its box. The triangle's long side x + y = 79
    // passes 21/√2 ≈ 14.8 from the centre. In the notched polygon the upper edge dips to y = -0.5
    // at x = 5, so the middle of L1 at y = 0 is outside.
    const Case cases[] = {
        {"window holds the whole line only", L"W", {-1, -1}, {11, 1}, {}, none, RTNORM, "L1"},
        {"window corners in any order", L"W", {11, 1}, {-1, -1}, {}, none, RTNORM, "L1"},
        {"window through a line takes nothing", L"W", {5, -1}, {6, 1}, {}, none, RTERROR, ""},
        {"crossing through a line", L"C", {5, -1}, {6, 1}, {}, none, RTNORM, "L1"},
        {"crossing inside a circle's outline takes nothing", L"C", {49, 49}, {51, 51}, {}, none, RTERROR, ""},
        {"crossing over the circle's edge", L"C", {54, 49}, {56, 51}, {}, none, RTNORM, "C1"},
        {"window round a block reference", L"W", {99, 99}, {103, 101}, {}, none, RTNORM, "I1"},
        {"window too small for the scaled block", L"W", {99, 99}, {101.5, 101}, {}, none, RTERROR, ""},
        {"crossing everything skips the layer that is off", L"C", {-100, -100}, {200, 200}, {}, none, RTNORM, "C1 I1 L1 L2 P1"},
        {"all entities with X, off layers too", L"X", {}, {}, {}, none, RTNORM, "C1 H1 I1 L1 L2 P1"},
        {"type", L"X", {}, {}, {}, type(L"LINE"), RTNORM, "H1 L1 L2"},
        {"type without case", L"X", {}, {}, {}, type(L"line"), RTNORM, "H1 L1 L2"},
        {"type list with wild card", L"X", {}, {}, {}, type(L"LINE,*POLYLINE"), RTNORM, "H1 L1 L2 P1"},
        {"negated type", L"X", {}, {}, {}, type(L"~LINE"), RTNORM, "C1 I1 P1"},
        {"character class", L"X", {}, {}, {}, type(L"[CI]*"), RTNORM, "C1 I1"},
        {"no match", L"X", {}, {}, {}, type(L"SPLINE"), RTERROR, ""},
        {"layer", L"X", {}, {}, {}, [] { return acutBuildList(8, L"a", 0); }, RTNORM, "C1 L1"},
        {"type and layer", L"X", {}, {}, {}, [] { return acutBuildList(RTDXF0, L"LINE", 8, L"B", 0); }, RTNORM, "L2"},
        {"colour", L"X", {}, {}, {}, [] { return acutBuildList(62, 1, 0); }, RTNORM, "L1"},
        {"colour by layer", L"X", {}, {}, {}, [] { return acutBuildList(RTDXF0, L"LINE", 62, 256, 0); }, RTNORM, "H1 L2"},
        {"or group", L"X", {}, {}, {},
         [] { return acutBuildList(-4, L"<OR", RTDXF0, L"CIRCLE", 8, L"B", -4, L"OR>", 0); }, RTNORM, "C1 L2 P1"},
        {"not group", L"X", {}, {}, {},
         [] { return acutBuildList(-4, L"<NOT", 8, L"A,HIDDEN", -4, L"NOT>", 0); }, RTNORM, "I1 L2 P1"},
        {"relational on a real", L"X", {}, {}, {}, [] { return acutBuildList(-4, L">", 40, 4.0, 0); }, RTNORM, "C1"},
        {"relational on points", L"X", {}, {}, {},
         [] {
             // The operators apply to x, y and z in turn, "*" accepting any value. P1 starts at
             // (0,20), which fails x > 5, but its later vertex (10,20) passes, so one matching
             // group 10 is enough. L1 at (0,0) and H1 at (0,5) have none.
             ads_point p = {5, 5, 0};
             return acutBuildList(-4, L">,>,*", 10, p, 0);
         },
         RTNORM, "C1 I1 L2 P1"},
        {"xor group", L"X", {}, {}, {},
         [] { return acutBuildList(-4, L"<XOR", 8, L"A", RTDXF0, L"LINE", -4, L"XOR>", 0); }, RTNORM, "C1 H1 L2"},
        {"unclosed group is refused", L"X", {}, {}, {}, [] { return acutBuildList(-4, L"<OR", 8, L"A", 0); }, RTERROR, ""},
        {"fence across two entities", L"F", {}, {}, {{5, -5}, {5, 40}}, none, RTNORM, "L1 P1"},
        {"fence in the corner of the circle's box", L"F", {}, {}, {{54, 54}, {58, 58}}, none, RTERROR, ""},
        {"fence through the circle", L"F", {}, {}, {{40, 50}, {60, 50}}, none, RTNORM, "C1"},
        // The triangle's box overlaps the circle's box; the triangle itself does not reach the circle.
        {"crossing polygon by geometry, not by boxes", L"CP", {}, {}, {{32, 32}, {47, 32}, {32, 47}}, none, RTERROR, ""},
        {"crossing polygon reaching the circle", L"CP", {}, {}, {{40, 40}, {60, 40}, {40, 60}}, none, RTNORM, "C1"},
        {"window polygon", L"WP", {}, {}, {{-1, -1}, {11, -1}, {11, 35}, {-1, 35}}, none, RTNORM, "L1 P1"},
        // A concave polygon whose points hold the line's ends but whose notch cuts it.
        {"window polygon with a notch", L"WP", {}, {}, {{-1, -1}, {11, -1}, {11, 1}, {5, -0.5}, {-1, 1}}, none, RTERROR, ""},
        {"last", L"L", {}, {}, {}, none, RTNORM, "I1"},
        {"last with a filter", L"L", {}, {}, {}, type(L"CIRCLE"), RTNORM, "C1"},
        {"unknown mode", L"Q", {}, {}, {}, none, RTERROR, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resbuf* f = c.filter();
        resbuf* poly = nullptr;
        const void* a = nullptr;
        const void* b = nullptr;
        (void)b;
        // F, CP and WP take their points as one linked list of RTPOINT nodes in the first point
        // argument, and the second stays null.
        if (!c.poly.empty()) {
            resbuf* tail = nullptr;
            for (auto p : c.poly) {
                resbuf* r = acutNewRb(RTPOINT);
                r->resval.rpoint[0] = p.first;
                r->resval.rpoint[1] = p.second;
                // poly keeps the head for the call and for the release, while tail is the last
                // node. tail is null only for the first point, when it is not read.
                if (!poly) poly = r; else tail->rbnext = r;
                tail = r;
            }
            a = poly;
        }
        // Declared outside the if because a and b point into these arrays until acedSSGet has
        // returned.
        ads_point pa = {0, 0, 0}, pb = {0, 0, 0};
        if (!c.p1.empty()) {
            pa[0] = c.p1[0], pa[1] = c.p1[1], pb[0] = c.p2[0], pb[1] = c.p2[1];
            a = pa, b = pb;
        }
        ads_name ss;
        int rc = acedSSGet(c.mode, a, b, f, ss);
        // Filter and points are released whatever the result was. The set is read afterwards, so
        // it must not depend on either chain.
        acutRelRb(f);
        acutRelRb(poly);
        EXPECT_EQ(rc, c.rc);
        // On RTERROR ss holds no set, and members() would then measure and free a meaningless
        // name.
        if (rc == RTNORM) {
            EXPECT_EQ(members(ss), c.expect);
        }
    }
}

// Checks that a selection is remembered after its set is freed, and that window corners are read
// in the current UCS.
TEST_F(SelectionSets, PreviousAndTheUserCoordinateSystem) {
    ads_point a = {-1, -1, 0}, b = {11, 1, 0};
    ads_name ss;
    // The mode may carry the underscore prefix. The crossing touches L1 alone: H1, at y = 5, is
    // above it and also on the layer that is off.
    ASSERT_EQ(acedSSGet(L"_C", a, b, nullptr, ss), RTNORM);
    acedSSFree(ss);
    // The set of the call before was already freed, so "P" has to hand out a new set built from
    // remembered entities, not the old name.
    ASSERT_EQ(acedSSGet(L"P", nullptr, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(members(ss), "L1");
    // A UCS turned a quarter about z: the window is taken in its coordinates.
    AcGeMatrix3d ucs;
    // The UCS x axis is the world's y, and its y axis is the world's -x. The world point (10,0)
    // therefore becomes (0,-10), inside the window from (-1,-11) to (1,1). Read as world
    // coordinates the same window would hold no entity, so success proves the conversion.
    ucs.setCoordSystem(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis, -AcGeVector3d::kXAxis, AcGeVector3d::kZAxis);
    ASSERT_EQ(acedSetCurrentUCS(ucs), Acad::eOk);
    ads_point u1 = {-1, -11, 0}, u2 = {1, 1, 0};   // holds the line (0,0)-(10,0) of the world
    ASSERT_EQ(acedSSGet(L"W", u1, u2, nullptr, ss), RTNORM);
    EXPECT_EQ(members(ss), "L1");
    // Back to the world system, so that the turned axes do not outlast this test.
    ASSERT_EQ(acedSetCurrentUCS(AcGeMatrix3d()), Acad::eOk);
}

// With null mode and null points acedSSGet asks for its answers, and each row supplies them
// through Typed.
TEST_F(SelectionSets, TypedAnswers) {
    struct Case {
        const char* name;
        // One string per line typed, and an empty string is Enter. The fence row ends with two of
        // them: the first closes the list of fence points, the second ends the selection.
        std::vector<std::wstring> input;
        const wchar_t* type;   // filter on group 0
        int rc;
        std::string expect;
    };
    std::wstring l1 = handle("L1"), c1 = handle("C1"), l2 = handle("L2");
    // Cancelling discards what was already chosen: the escape row gives RTCAN although L1 was
    // picked first, and so does running out of answers without a final Enter. The BL row fails
    // because its owner is a block, not model space.
    const Case cases[] = {
        {"handles on one line", {l1 + L" " + c1, L""}, nullptr, RTNORM, "C1 L1"},
        {"handles in any case, twice", {l1, c1, l1, L""}, nullptr, RTNORM, "C1 L1"},
        {"window", {L"w", L"-1,-1", L"11,1", L""}, nullptr, RTNORM, "L1"},
        {"crossing then a handle", {L"C 54,49 56,51", l2, L""}, nullptr, RTNORM, "C1 L2"},
        {"point picks what lies there", {L"5,0.001", L""}, nullptr, RTNORM, "L1"},
        {"fence", {L"F", L"5,-5", L"5,40", L"", L""}, nullptr, RTNORM, "L1 P1"},
        {"remove", {l1 + L" " + c1 + L" R " + l1, L""}, nullptr, RTNORM, "C1"},
        {"filter applies", {l1 + L" " + c1, L""}, L"LINE", RTNORM, "L1"},
        {"all", {L"ALL", L""}, L"*LINE", RTNORM, "L1 L2 P1"},
        {"nothing chosen", {L"zzz", L""}, nullptr, RTERROR, ""},
        {"nested handle is no answer", {handle("BL"), L""}, nullptr, RTERROR, ""},
        {"escape", {l1, L"ESC"}, nullptr, RTCAN, ""},
        {"end of input", {l1}, nullptr, RTCAN, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // t must stay alive until acedSSGet returns, since the prompts take their answers from it.
        Typed t(c.input);
        resbuf* f = c.type ? acutBuildList(RTDXF0, c.type, 0) : nullptr;
        ads_name ss;
        int rc = acedSSGet(nullptr, nullptr, nullptr, f, ss);
        acutRelRb(f);
        // The log of the prompts is added to a failure message, which shows how far the dialogue
        // got.
        EXPECT_EQ(rc, c.rc) << std::string(g_log.begin(), g_log.end());
        if (rc == RTNORM) {
            EXPECT_EQ(members(ss), c.expect);
        }
    }
    // A wrong answer is reported and the prompt goes on, so the handle after "zzz" is still taken
    // and the call succeeds.
    Typed t({L"zzz", l1, L""});
    ads_name ss;
    ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
    acedSSFree(ss);
    // The typed text is expected straight after the prompt, so the log reads as the user's screen
    // would.
    EXPECT_NE(g_log.find(L"\nSelect objects: zzz\n*Invalid selection*"), std::wstring::npos);
    EXPECT_NE(g_log.find(L"\n1 found"), std::wstring::npos);
    // ":S" ends after one selection.
    Typed t2({l1, c1});
    // The answers contain no Enter. Without ":S" this list would run out and give RTCAN; with it,
    // L1 completes the call and C1 is left unused.
    ASSERT_EQ(acedSSGet(L":S", nullptr, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(members(ss), "L1");
}

// L1 and C1 form a group. The window covers L1 alone, and C1 is 50 units away, so C1 can get into
// a result only through the group.
TEST_F(SelectionSets, PickStyleSelectsWholeGroups) {
    AcDbDictionary* d = nullptr;
    ASSERT_EQ(db->getGroupDictionary(d, AcDb::kForWrite), Acad::eOk);
    auto* g = new AcDbGroup(L"pair");
    AcDbObjectId gid;
    ASSERT_EQ(d->setAt(L"PAIR", g, gid), Acad::eOk);
    g->append(ids["L1"]);
    g->append(ids["C1"]);
    // The group and its dictionary were open for write. They are closed before the first
    // selection, which could not open them otherwise.
    g->close();
    d->close();
    ads_point a = {-1, -1, 0}, b = {11, 1, 0};
    struct Case {
        // The lowest bit decides: 1 and 3 widen a pick to the group, 0 and 2 do not. In the row
        // with the LINE filter C1 stays out although the group is in force, so the filter also
        // holds for entities the group brings in.
        int pickstyle;
        const wchar_t* type;
        std::string expect;
    } cases[] = {{0, nullptr, "L1"}, {1, nullptr, "C1 L1"}, {3, nullptr, "C1 L1"}, {2, nullptr, "L1"}, {1, L"LINE", "L1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pickstyle);
        setShort(L"PICKSTYLE", c.pickstyle);
        resbuf* f = c.type ? acutBuildList(RTDXF0, c.type, 0) : nullptr;
        ads_name ss;
        ASSERT_EQ(acedSSGet(L"W", a, b, f, ss), RTNORM);
        acutRelRb(f);
        EXPECT_EQ(members(ss), c.expect);
    }
    // Typed handles too.
    setShort(L"PICKSTYLE", 1);
    // Typing C1 alone returns both members, so the widening is not tied to window picks.
    Typed t({handle("C1"), L""});
    ads_name ss;
    ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(members(ss), "C1 L1");
}

// Follows one set from empty to freed, and then checks that each call refuses its old name.
TEST_F(SelectionSets, SetOperationsAndTransforms) {
    ads_name l1, c1, ss, bad = {12345, 0};
    acdbGetAdsName(l1, ids["L1"]);
    acdbGetAdsName(c1, ids["C1"]);
    // Without an entity and without a set the call makes a new empty set, the way to start one
    // that is filled later.
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, ss), RTNORM);
    Adesk::Int32 n = -1;
    ASSERT_EQ(acedSSLength(ss, &n), RTNORM);
    EXPECT_EQ(n, 0);
    // The same array is source and result, which is how callers grow a set in place.
    EXPECT_EQ(acedSSAdd(l1, ss, ss), RTNORM);
    EXPECT_EQ(acedSSAdd(c1, ss, ss), RTNORM);
    // Adding a member again succeeds and changes nothing, so the length below is 2 after three
    // additions.
    EXPECT_EQ(acedSSAdd(l1, ss, ss), RTNORM);   // already there
    // The length can be read into a long as well as into an Adesk::Int32.
    long ln = 0;
    ASSERT_EQ(acedSSLength(ss, &ln), RTNORM);
    EXPECT_EQ(ln, 2);
    EXPECT_EQ(acedSSMemb(c1, ss), RTNORM);
    EXPECT_EQ(acedSSDel(c1, ss), RTNORM);
    EXPECT_EQ(acedSSMemb(c1, ss), RTERROR);
    // Deleting reports whether there was something to delete, so the second attempt fails where
    // the first succeeded.
    EXPECT_EQ(acedSSDel(c1, ss), RTERROR);
    ads_name e;
    // After the deletion L1 is the one member left, at index 0. Index 1 is just past the end, and
    // a negative index is refused too.
    EXPECT_EQ(acedSSName(ss, 1, e), RTERROR);
    EXPECT_EQ(acedSSName(ss, -1, e), RTERROR);
    // A translation moves every member.
    ads_matrix m = {{1, 0, 0, 5}, {0, 1, 0, 7}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The translation stands in the last column, so the start of L1 goes from (0,0) to (0+5, 0+7)
    // = (5,7).
    ASSERT_EQ(acedXformSS(ss, m), RTNORM);
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, ids["L1"], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(line->startPoint().isEqualTo(AcGePoint3d(5, 7, 0)));
    line->close();
    // The upper 3x3 part is all zero, so its determinant is 0 and it would flatten every entity to
    // a point. The call refuses it, and the set remains usable and still has to be freed.
    ads_matrix singular = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(acedXformSS(ss, singular), RTERROR);
    ASSERT_EQ(acedSSFree(ss), RTNORM);
    // A freed or made-up set is refused everywhere.
    for (const intptr_t* s : {(const intptr_t*)ss, (const intptr_t*)bad}) {
        // Freeing does not change the caller's array, so ss still carries the old name here. No
        // new set is made before this loop ends, because a new one would overwrite ss.
        EXPECT_EQ(acedSSLength(s, &n), RTERROR);
        EXPECT_EQ(acedSSName(s, 0, e), RTERROR);
        EXPECT_EQ(acedSSFree(s), RTERROR);
        // The result goes to e and not to s, which leaves the tested name as it was for the next
        // check.
        EXPECT_EQ(acedSSAdd(l1, s, e), RTERROR);
        EXPECT_EQ(acedXformSS(s, m), RTERROR);
    }
    // An entity without a set makes a new set of that one member.
    ASSERT_EQ(acedSSAdd(c1, nullptr, ss), RTNORM);
    EXPECT_EQ(members(ss), "C1");
    EXPECT_EQ(acedSSAdd(bad, nullptr, ss), RTERROR);
}

// A set grown one entity at a time keeps the order entities came in, holds
// each once, and answers membership after deletions and re-additions.
TEST_F(SelectionSets, AddingKeepsOrderAndHoldsEachEntityOnce) {
    // One operation on the set under test, with the code it must return.
    struct Step {
        // 'A' differs from '+' in what is checked: a successful add must return the set's own
        // name, while for a freed set only the return code counts.
        char op;            // + add, - delete, ? member, F free, A add to a freed set
        const char* ent;
        int rc;
    };
    struct Case {
        const char* name;
        const char* first;  // the new set's one entity, or null for an empty set
        std::vector<Step> steps;
        std::string order;  // the members in order at the end
    } cases[] = {
        {"empty set grows in order", nullptr, {{'+', "L1", RTNORM}, {'+', "C1", RTNORM}, {'+', "P1", RTNORM}},
         "L1 C1 P1"},
        {"a duplicate changes nothing", "L1",
         {{'+', "C1", RTNORM}, {'+', "L1", RTNORM}, {'+', "C1", RTNORM}, {'?', "L1", RTNORM}}, "L1 C1"},
        {"deleted then added goes last", "L1",
         {{'+', "C1", RTNORM}, {'+', "P1", RTNORM}, {'-', "L1", RTNORM}, {'?', "L1", RTERROR}, {'-', "L1", RTERROR},
          {'+', "L1", RTNORM}, {'?', "L1", RTNORM}},
         "C1 P1 L1"},
        {"membership first, then adds", "C1",
         {{'?', "C1", RTNORM}, {'?', "L2", RTERROR}, {'+', "L2", RTNORM}, {'?', "L2", RTNORM}, {'+', "C1", RTNORM}},
         "C1 L2"},
        {"the last member deleted leaves an empty set that grows again", "H1",
         {{'-', "H1", RTNORM}, {'?', "H1", RTERROR}, {'+', "H1", RTNORM}, {'+', "H1", RTNORM}}, "H1"},
        {"a freed set takes nothing", "L1", {{'F', nullptr, RTNORM}, {'A', "C1", RTERROR}, {'F', nullptr, RTERROR}},
         "(freed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads_name ss, e;
        if (c.first) acdbGetAdsName(e, ids[c.first]);
        // Both arguments null give an empty set, and an entity alone gives a set of one, so each
        // row starts with zero or one member.
        ASSERT_EQ(acedSSAdd(c.first ? e : nullptr, nullptr, ss), RTNORM);
        bool freed = false;
        for (const Step& st : c.steps) {
            if (st.ent) acdbGetAdsName(e, ids[st.ent]);
            // The result goes to a separate array that starts as zeros, so the comparison with ss
            // shows that the call really wrote the name.
            ads_name out = {0, 0};
            switch (st.op) {
                case '+':
                    EXPECT_EQ(acedSSAdd(e, ss, out), st.rc) << st.ent;
                    EXPECT_TRUE(out[0] == ss[0] && out[1] == ss[1]) << "the result names the same set";
                    break;
                case 'A': EXPECT_EQ(acedSSAdd(e, ss, out), st.rc); break;
                case '-': EXPECT_EQ(acedSSDel(e, ss), st.rc) << st.ent; break;
                case '?': EXPECT_EQ(acedSSMemb(e, ss), st.rc) << st.ent; break;
                // freed stays true even when a second free is expected to fail, because the set is
                // gone either way.
                case 'F':
                    EXPECT_EQ(acedSSFree(ss), st.rc);
                    freed = true;
                    break;
            }
        }
        // This text stays when the set was freed, so such a row compares equal without reading
        // members from a dead set.
        std::string order = "(freed)";
        Adesk::Int32 n = -1;
        if (!freed) {
            ASSERT_EQ(acedSSLength(ss, &n), RTNORM);
            order.clear();
            for (Adesk::Int32 i = 0; i < n; ++i) {
                // Read by index and left unsorted, because the position is what is tested. L1, C1,
                // P1 with L1 deleted and added again must read "C1 P1 L1".
                ASSERT_EQ(acedSSName(ss, i, e), RTNORM);
                AcDbObjectId id;
                ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
                order += (order.empty() ? "" : " ") + names[id];
            }
            EXPECT_EQ(acedSSFree(ss), RTNORM);
        } else {
            EXPECT_EQ(acedSSLength(ss, &n), RTERROR);
        }
        EXPECT_EQ(order, c.order);
    }
    // A set made by a selection answers the same way: every entity of the
    // drawing, each added again, then one deleted and added back.
    ads_name all, e;
    ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, all), RTNORM);
    Adesk::Int32 before = 0, after = 0;
    ASSERT_EQ(acedSSLength(all, &before), RTNORM);
    // These six names are the whole of model space, so each addition is a duplicate and the length
    // must not change.
    for (const char* name : {"L1", "L2", "C1", "P1", "H1", "I1"}) {
        acdbGetAdsName(e, ids[name]);
        EXPECT_EQ(acedSSAdd(e, all, all), RTNORM) << name;
    }
    ASSERT_EQ(acedSSLength(all, &after), RTNORM);
    EXPECT_EQ(after, before);
    acdbGetAdsName(e, ids["L2"]);
    EXPECT_EQ(acedSSDel(e, all), RTNORM);
    EXPECT_EQ(acedSSAdd(e, all, all), RTNORM);
    // L2 was deleted and added back, so the length is again what it was and L2 must stand at the
    // last index, before - 1.
    ASSERT_EQ(acedSSName(all, before - 1, e), RTNORM);
    AcDbObjectId last;
    ASSERT_EQ(acdbGetObjectId(last, e), Acad::eOk);
    EXPECT_EQ(names[last], "L2");
    EXPECT_EQ(acedSSFree(all), RTNORM);
}

// A nested pick returns the entity inside the block, the references that lead to it, and the
// matrix from block to world coordinates.
TEST_F(SelectionSets, NestedPicks) {
    // The right factor acts first: the block is scaled, then moved. Its point (1,0) becomes (2,0)
    // and then (102,100).
    AcGeMatrix3d expectXf = AcGeMatrix3d::translation(AcGeVector3d(100, 100, 0)) * AcGeMatrix3d::scaling(2);
    struct Case {
        const char* name;
        // A path of handles joined by ">" runs from the outer reference inwards. In the row of bad
        // answers "FFFFF" names no entity here, (500,500) is empty, and L1 is a line that can
        // contain nothing. Each is passed over, and the handle of C1 is taken.
        std::vector<std::wstring> input;
        int rc;
        std::string ent;
        // How many block references enclose the entity. It is 0 for one that stands in model space
        // itself.
        int refs;
    } cases[] = {
        {"nested handle", {handle("BL")}, RTNORM, "BL", 1},
        {"path of handles", {handle("I1") + L">" + handle("BL")}, RTNORM, "BL", 1},
        {"top-level handle", {handle("L2")}, RTNORM, "L2", 0},
        {"point on the nested line", {L"101,100"}, RTNORM, "BL", 1},
        {"point on a plain line", {L"25,25"}, RTNORM, "L2", 0},
        {"bad answers then a handle", {L"FFFFF", L"500,500", handle("L1") + L">" + handle("BL"), handle("C1")}, RTNORM, "C1", 0},
        {"empty", {L""}, RTNONE, "", 0},
        {"escape", {L"ESC"}, RTCAN, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t(c.input);
        ads_name ent;
        ads_point pt = {0, 0, 0};
        ads_matrix xf;
        resbuf* refs = nullptr;
        // The 0 makes the call ask for the pick, and pt then receives a point. With 1, as further
        // down, pt is the input and no question is asked.
        int rc = acedNEntSelP(L"\nPick: ", ent, pt, 0, xf, &refs);
        EXPECT_EQ(rc, c.rc);
        // Enter gives RTNONE and escape RTCAN. In both cases there is no entity, matrix or chain
        // to compare.
        if (rc != RTNORM) continue;
        AcDbObjectId id;
        ASSERT_EQ(acdbGetObjectId(id, ent), Acad::eOk);
        EXPECT_EQ(names[id], c.ent);
        int k = 0;
        for (resbuf* r = refs; r; r = r->rbnext, ++k) {
            EXPECT_EQ(r->restype, RTENAME);
            AcDbObjectId rid;
            acdbGetObjectId(rid, r->resval.rlname);
            EXPECT_EQ(names[rid], "I1");
        }
        EXPECT_EQ(k, c.refs);
        // An entity of model space is already in world coordinates, so its matrix must be the
        // identity.
        AcGeMatrix3d want = c.refs ? expectXf : AcGeMatrix3d();
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) EXPECT_NEAR(xf[r][col], want.entry[r][col], 1e-12);
        acutRelRb(refs);
    }
    // A pick at a given point asks nothing; nothing there is an error.
    {
        // There are no answers to give, so a prompt here could not be satisfied.
        Typed t({});
        ads_name ent;
        // The block's line runs from x = 100 to x = 102 at y = 100, so this point lies on it.
        ads_point pt = {101.5, 100, 0};
        resbuf* refs = nullptr;
        ASSERT_EQ(acedNEntSelP(nullptr, ent, pt, 1, nullptr, &refs), RTNORM);
        AcDbObjectId id;
        acdbGetObjectId(id, ent);
        EXPECT_EQ(names[id], "BL");
        acutRelRb(refs);
        ads_point empty = {300, 300, 0};
        EXPECT_EQ(acedNEntSelP(nullptr, ent, empty, 1, nullptr, &refs), RTERROR);
        // refs still pointed at the chain released above, so null can only have been written by
        // the failing call. A caller may therefore test it after an error.
        EXPECT_EQ(refs, nullptr);
        EXPECT_TRUE(g_log.empty());
    }
    // The 4x3 form: rows are the axes, then the translation.
    Typed t({handle("BL")});
    ads_name ent;
    ads_point pt, m43[4];
    resbuf* refs = nullptr;
    ASSERT_EQ(acedNEntSel(nullptr, ent, pt, m43, &refs), RTNORM);
    // The scale of 2 stands on the diagonal. The translation (100,100) is in row 3, whereas the
    // 4x4 form has it in column 3, so the two layouts must not be mixed.
    EXPECT_DOUBLE_EQ(m43[0][0], 2);
    EXPECT_DOUBLE_EQ(m43[1][1], 2);
    EXPECT_DOUBLE_EQ(m43[3][0], 100);
    EXPECT_DOUBLE_EQ(m43[3][1], 100);
    // The answer was a handle and not a point, so the call supplies pt itself, in world
    // coordinates and not in those of the block.
    EXPECT_DOUBLE_EQ(pt[0], 100);   // a point on the picked line
    acutRelRb(refs);
}

// The patterns that selection filters rely on, tested directly. A pattern must cover the whole
// text: "LINE" does not match XLINE.
TEST(EdWildCards, AutoCadPatterns) {
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        // match is for the plain call, which respects case, and matchNoCase for the extended call
        // with its flag set. They differ only for "line" against "LINE". The other rows check the
        // signs: "@##" takes A12 but not A1B, since "#" wants a digit; "." takes a character that
        // is neither letter nor digit; a leading "~" reverses the result; and a backquote makes
        // the next sign literal.
        bool match, matchNoCase;
    } cases[] = {
        {L"LWPOLYLINE", L"LINE,*POLYLINE", true, true},
        {L"LINE", L"LINE,*POLYLINE", true, true},
        {L"line", L"LINE", false, true},
        {L"XLINE", L"LINE", false, false},
        {L"A12", L"@##", true, true},
        {L"A1B", L"@##", false, false},
        {L"a-b", L"a.b", true, true},
        {L"axb", L"a.b", false, false},
        {L"CIRCLE", L"[ABC]*", true, true},
        {L"DIM", L"[~ABC]*", true, true},
        {L"M", L"[A-F]", false, false},
        {L"C", L"[A-F]", true, true},
        {L"TEXT", L"~*TEXT", false, false},
        {L"LINE", L"~*TEXT", true, true},
        {L"a*b", L"a`*b", true, true},
        {L"axb", L"a`*b", false, false},
        {L"1,2", L"1`,2", true, true},
        {L"C:\\dir\\", L"*\\", true, true},
        {L"C:\\dir", L"*\\", false, false},
        {L"", L"*", true, true},
        {L"", L"?", false, false},
        {L"abc", L"a?c", true, true},
    };
    for (const auto& c : cases) {
        // Narrowing one character at a time is enough for the trace, as the texts and patterns are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)) + " / " + std::string(c.pattern, c.pattern + wcslen(c.pattern)));
        EXPECT_EQ(acutWcMatch(c.text, c.pattern), c.match ? RTNORM : RTERROR);
        EXPECT_EQ(acutWcMatchEx(c.text, c.pattern, true), c.matchNoCase ? RTNORM : RTERROR);
    }
    // A null text counts as no match, even against "*", which accepts the empty string.
    EXPECT_EQ(acutWcMatch(nullptr, L"*"), RTERROR);
}

// Checks the order in which two nested references are reported and how their transforms combine.
TEST_F(SelectionSets, NestedPickTwoLevelsDown) {
    // OUTER holds BLK turned a quarter at (10, 0); OUTER is inserted at (0, -100).
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db->getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId blk, outer;
    bt->getAt(L"BLK", blk);
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(L"OUTER");
    // The new record joins the block table before anything is appended, so the reference inside it
    // can get an id.
    ASSERT_EQ(bt->add(outer, rec), Acad::eOk);
    bt->close();
    auto* inner = new AcDbBlockReference(AcGePoint3d(10, 0, 0), blk);
    // The angle is in radians. This quarter turn sends the block's x direction to y.
    inner->setRotation(3.14159265358979323846 / 2);
    ASSERT_EQ(rec->appendAcDbEntity(ids["I3"], inner), Acad::eOk);
    inner->close();
    rec->close();
    ids["I2"] = addToModel(db, new AcDbBlockReference(AcGePoint3d(0, -100, 0), outer));
    // I2 and I3 were created after SetUp, so the inverse map is filled again. Otherwise the chain
    // below would hold empty names.
    for (auto& kv : ids) names[kv.second] = kv.first;
    // The same pick is made by path and by point. In the world the line runs from (10,-100) to
    // (10,-99), so (10,-99.5) is its middle.
    for (const std::wstring& answer : {handle("I2") + L">" + handle("I3") + L">" + handle("BL"), std::wstring(L"10,-99.5")}) {
        SCOPED_TRACE(std::string(answer.begin(), answer.end()));
        Typed t({answer});
        ads_name ent;
        ads_point pt;
        ads_matrix xf;
        resbuf* refs = nullptr;
        ASSERT_EQ(acedNEntSelP(nullptr, ent, pt, 0, xf, &refs), RTNORM);
        AcDbObjectId id;
        acdbGetObjectId(id, ent);
        EXPECT_EQ(names[id], "BL");
        std::vector<std::string> chain;
        for (resbuf* r = refs; r; r = r->rbnext) {
            AcDbObjectId rid;
            acdbGetObjectId(rid, r->resval.rlname);
            chain.push_back(names[rid]);
        }
        // The typed path goes from the outside in, but the chain comes back from the inside out,
        // so the two orders are opposite.
        EXPECT_EQ(chain, (std::vector<std::string>{"I3", "I2"}));   // innermost first
        acutRelRb(refs);
        // The line's end (1, 0) of the block lands at (10, -99).
        double x = xf[0][0] * 1 + xf[0][3], y = xf[1][0] * 1 + xf[1][3];
        // The turned x axis gives x = 0·1 + 10 and y = 1·1 - 100 = -99. The tolerance is needed
        // because the cosine of the rounded quarter turn is not exactly zero.
        EXPECT_NEAR(x, 10, 1e-12);
        EXPECT_NEAR(y, -99, 1e-12);
    }
}

// Only the top edge differs between the two windows, 0.001 below and 0.001 above the arc's highest
// point at y = -100.
TEST_F(SelectionSets, WindowHoldsTheExactExtents) {
    // The top of this arc lies between any two points a sampling would look at.
    const double deg = 3.14159265358979323846 / 180;
    // The odd start angle puts the middle of the sweep at 89.65 degrees, 0.35 short of the top.
    // The height there is about 99.998, so extents taken from that point would wrongly fit the
    // lower window, which ends at 99.999.
    auto* arc = new AcDbArc(AcGePoint3d(0, -200, 0), 100, 0.3 * deg, 179 * deg);
    ids["A1"] = addToModel(db, arc);
    names[ids["A1"]] = "A1";
    ads_point a = {-101, -201, 0}, low = {101, -200 + 99.999, 0}, high = {101, -200 + 100.001, 0};
    ads_name ss;
    EXPECT_EQ(acedSSGet(L"W", a, low, nullptr, ss), RTERROR);
    ASSERT_EQ(acedSSGet(L"W", a, high, nullptr, ss), RTNORM);
    EXPECT_EQ(members(ss), "A1");
}

// Checks that nested groups are evaluated, and that an extreme depth is refused and not followed.
TEST_F(SelectionSets, FiltersNestOnlySoDeep) {
    // <NOT <NOT … (8 . "A") … NOT> NOT>: an even number of NOTs is the item itself.
    auto nested = [](int depth) {
        resbuf* head = nullptr;
        resbuf* tail = nullptr;
        auto add = [&](resbuf* r) {
            // Each call of add passes a list of a single node, so r is both the new link and the
            // new tail. A longer list would lose its rest at the next link.
            if (!head) head = r; else tail->rbnext = r;
            tail = r;
        };
        for (int i = 0; i < depth; ++i) add(acutBuildList(-4, L"<NOT", 0));
        add(acutBuildList(8, L"A", 0));
        for (int i = 0; i < depth; ++i) add(acutBuildList(-4, L"NOT>", 0));
        return head;
    };
    resbuf* shallow = nested(4);
    ads_name ss;
    // Four negations cancel out, leaving the plain test for layer A, which C1 and L1 pass.
    ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, shallow, ss), RTNORM);
    EXPECT_EQ(members(ss), "C1 L1");
    acutRelRb(shallow);
    // The depth is even as well, so evaluating this filter would again select C1 and L1. RTERROR
    // therefore comes from the nesting itself and not from a lack of matches.
    resbuf* deep = nested(100000);
    EXPECT_EQ(acedSSGet(L"X", nullptr, nullptr, deep, ss), RTERROR);
    acutRelRb(deep);
}

TEST_F(SelectionSets, ExtendedDataFilter) {
    // The application name must be registered in the drawing before setXData accepts data under
    // it.
    regApp(db, L"ZK_MARK");
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, ids["L2"], AcDb::kForWrite), Acad::eOk);
    resbuf* x = acutBuildList(1001, L"ZK_MARK", 1000, L"yes", 0);
    ASSERT_EQ(e->setXData(x), Acad::eOk);
    acutRelRb(x);
    // L2 was open for write and has to be closed before the selections can read its extended data.
    e->close();
    struct Case {
        // The application name is matched as a pattern and without regard to case: "zk_*" finds
        // ZK_MARK.
        const wchar_t* app;
        int rc;
        std::string expect;
    } cases[] = {{L"ZK_MARK", RTNORM, "L2"}, {L"zk_*", RTNORM, "L2"}, {L"OTHER", RTERROR, ""}};
    for (const auto& c : cases) {
        // The -3 node introduces the extended data part, and the 1001 after it names the
        // application. The filter asks for data of that application, whatever its value.
        resbuf* f = acutBuildList(-3, 1001, c.app, 0);
        ads_name ss;
        EXPECT_EQ(acedSSGet(L"X", nullptr, nullptr, f, ss), c.rc);
        if (c.rc == RTNORM) {
            EXPECT_EQ(members(ss), c.expect);
        }
        acutRelRb(f);
    }
}

// Takes each kind of entity through the same three checks: a window round its extents, a crossing,
// and a filter by type name.
TEST(SelectionKinds, EveryKindByWindowCrossingAndType) {
    AcDbDatabase* db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"kinds.dwg");
    acDocManager->lockDocument(curDoc());
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(1, 2, 0));
    pts.append(AcGePoint3d(2, 0, 0));
    auto* pl = new AcDbPolyline;
    // A bulge of 0.5 on a chord of 3 gives an arc 0.5 · 3 / 2 = 0.75 deep. The extents must reach
    // y = -0.75, although both vertices lie at y = 0.
    pl->addVertexAt(0, AcGePoint2d(0, 0), 0.5);
    pl->addVertexAt(1, AcGePoint2d(3, 0));
    auto* m = new AcDbMText;
    // \P is a paragraph break in MText, so this text has two lines.
    m->setContents(L"a\\Pb");
    auto* h = new AcDbHatch;
    AcGePoint2dArray v;
    v.append(AcGePoint2d(0, 0));
    v.append(AcGePoint2d(4, 0));
    v.append(AcGePoint2d(4, 4));
    h->appendLoop(AcDbHatch::kExternal, v, AcGeDoubleArray());
    struct Kind {
        // The type name that filter group 0 is compared with, not the class name: AcDbPolyline
        // answers to LWPOLYLINE and AcDb2dPolyline to POLYLINE.
        const wchar_t* type;
        AcDbEntity* ent;
    } kinds[] = {
        {L"LINE", new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0))},
        {L"CIRCLE", new AcDbCircle(AcGePoint3d(2, 2, 0), AcGeVector3d::kZAxis, 1)},
        {L"ARC", new AcDbArc(AcGePoint3d(3, 3, 0), 1, 0, 2)},
        {L"ELLIPSE", new AcDbEllipse(AcGePoint3d(4, 4, 0), AcGeVector3d::kZAxis, AcGeVector3d(2, 0, 0), 0.5)},
        {L"LWPOLYLINE", pl},
        {L"POLYLINE", new AcDb2dPolyline(AcDb2dPolyline::k2dSimplePoly, pts)},
        {L"SPLINE", new AcDbSpline(pts)},
        {L"TEXT", new AcDbText(AcGePoint3d(5, 5, 0), L"text", db->textstyle(), 1, 0)},
        {L"MTEXT", m},
        {L"POINT", new AcDbPoint(AcGePoint3d(6, 6, 0))},
        {L"SOLID", new AcDbSolid(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0))},
        {L"HATCH", h},
        {L"DIMENSION", new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0), AcGePoint3d(-4, 3, 0))},
    };
    int k = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(std::string(kind.type, kind.type + wcslen(kind.type)));
        // Each kind alone in its own stretch of the drawing.
        kind.ent->setDatabaseDefaults(db);
        // k goes up here, so the first kind stands at x = 1000, and k still names the current
        // stretch in the windows below. The kinds are a few units wide, so no window reaches a
        // neighbour.
        kind.ent->transformBy(AcGeMatrix3d::translation(AcGeVector3d(1000.0 * ++k, 0, 0)));
        AcDbObjectId id = addToModel(db, kind.ent);
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
        // A dimension is drawn from its own block, which is built here before the extents are
        // asked for. That is why the entity was opened for write.
        if (AcDbDimension* d = AcDbDimension::cast(e)) d->recomputeDimBlock();
        AcDbExtents ext;
        Acad::ErrorStatus es = e->getGeomExtents(ext);
        // Closed before the selections, which have to open it themselves.
        e->close();
        ads_name ss, one;
        AcDbObjectId got;
        if (es != Acad::eOk) {
            // No extents: a window round where it stands still finds it.
            ads_point a = {1000.0 * k - 20, -20, 0}, b = {1000.0 * k + 20, 20, 0};
            ASSERT_EQ(acedSSGet(L"W", a, b, nullptr, ss), RTNORM);
        } else {
            AcGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
            // (a margin: a dimension's extension lines reach past the extents it gives)
            ads_point a = {lo.x - 0.25, lo.y - 0.25, 0}, b = {hi.x + 0.25, hi.y + 0.25, 0};
            ASSERT_EQ(acedSSGet(L"W", a, b, nullptr, ss), RTNORM);
            Adesk::Int32 n = 0;
            acedSSLength(ss, &n);
            // Exactly one entity: the window must find this kind and nothing from the other
            // stretches.
            EXPECT_EQ(n, 1);
            acedSSFree(ss);
            // ss now holds the crossing's result, and this set is the one read and freed after the
            // branch. The window's set had to be freed first.
            ASSERT_EQ(acedSSGet(L"C", a, b, nullptr, ss), RTNORM);
            // A point has no width, so a shortened window would still hold it; such kinds skip the
            // check. For the line, from x = 1000 to 1001, the shortened window ends at 1000.95.
            if (hi.x - lo.x > 0.1) {
                // A window short of the right end leaves it out.
                ads_point c = {hi.x - 0.05 * (hi.x - lo.x), hi.y + 0.25, 0};
                ads_name none;
                EXPECT_EQ(acedSSGet(L"W", a, c, nullptr, none), RTERROR);
            }
        }
        ASSERT_EQ(acedSSName(ss, 0, one), RTNORM);
        acdbGetObjectId(got, one);
        EXPECT_EQ(got, id);
        acedSSFree(ss);
        resbuf* f = acutBuildList(RTDXF0, kind.type, 0);
        ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, f, ss), RTNORM);
        acutRelRb(f);
        // Mode "X" covers the whole drawing, so membership is tested and not the length. one names
        // an entity, not a set, and stays usable after the set it was read from is freed.
        EXPECT_EQ(acedSSMemb(one, ss), RTNORM);
        acedSSFree(ss);
    }
    acDocManager->unlockDocument(curDoc());
    acDocManager->closeAll();
}

namespace {
// A curve of its own that only draws itself: no curve operations, no
// extents, a diagonal from (10,10) to (20,20) drawn by worldDraw.
class ZkDrawnOnly : public AcDbCurve {
public:
    // Reports the descriptor of the base class, so the class needs no registration of its own.
    AcRxClass* isA() const override { return AcDbCurve::desc(); }
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override {
        AcGePoint3d pts[2] = {AcGePoint3d(10, 10, 0), AcGePoint3d(20, 20, 0)};
        wd->geometry().polyline(2, pts);
        // kTrue says the drawing is complete and no separate pass per viewport is needed.
        return Adesk::kTrue;
    }
};
}  // namespace

// An entity that only draws itself is picked, windowed and crossed by what it draws.
TEST(SelectionKinds, AnEntityThatOnlyDrawsItselfIsFoundByWhatItDraws) {
    AcDbDatabase* db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"drawn.dwg");
    acDocManager->lockDocument(curDoc());
    const AcDbObjectId id = addToModel(db, new ZkDrawnOnly);
    // The last row separates geometry from boxes: between x = 14 and 16 the diagonal is at y = 14
    // to 16, above the crossing's top of 12, yet the crossing lies inside the diagonal's bounding
    // box. Half the line in a window is not enough, as a window must hold all of it.
    struct Case {
        const char* what;
        const wchar_t* mode;
        ads_point a, b;
        bool found;
    } cases[] = {
        {"a window round it", L"W", {9, 9, 0}, {21, 21, 0}, true},
        {"a window round half of it", L"W", {9, 9, 0}, {15, 15, 0}, false},
        {"a crossing over its middle", L"C", {14, 16, 0}, {16, 14, 0}, true},
        {"a crossing beside it", L"C", {14, 10, 0}, {16, 12, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ads_name ss;
        ads_point a = {c.a[0], c.a[1], 0}, b = {c.b[0], c.b[1], 0};
        const int rc = acedSSGet(c.mode, a, b, nullptr, ss);
        EXPECT_EQ(rc, c.found ? RTNORM : RTERROR);
        if (rc == RTNORM) acedSSFree(ss);
    }
    // picked at a point of it, not beside it
    ads_point on = {15, 15, 0}, off = {15, 10, 0};
    ads_name ss, one;
    // A null mode with one point picks at that point and asks nothing.
    ASSERT_EQ(acedSSGet(nullptr, on, nullptr, nullptr, ss), RTNORM);
    AcDbObjectId got;
    ASSERT_EQ(acedSSName(ss, 0, one), RTNORM);
    acdbGetObjectId(got, one);
    EXPECT_EQ(got, id);
    acedSSFree(ss);
    // (15,10) is on the edge of the diagonal's box but 5/√2 ≈ 3.5 units from the line, so a pick
    // judged by the box would wrongly succeed.
    EXPECT_EQ(acedSSGet(nullptr, off, nullptr, nullptr, ss), RTERROR);
    acDocManager->unlockDocument(curDoc());
    acDocManager->closeAll();
}
