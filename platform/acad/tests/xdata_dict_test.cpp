// Xdata, dictionaries, xrecords, groups and definition lists.
#include "test_support.h"

namespace {

// Picks the application names and strings out of a chain and skips other groups. A null chain
// gives an empty list. The strings are copied, so the chain can be released afterwards.
std::vector<std::wstring> texts(const resbuf* rb) {
    std::vector<std::wstring> r;
    for (; rb; rb = rb->rbnext)
        if (rb->restype == 1000 || rb->restype == 1001) r.push_back(rb->resval.rstring);
    return r;
}

// A database with one line and two registered applications, built afresh for each test. The tests
// write and read the xdata of that line through set and get.
class XdataTest : public ::testing::Test {
protected:
    AcDbDatabase db{true, true};
    AcDbObjectId line;
    void SetUp() override {
        // Registration has to come first, since setXData refuses a name that is not registered.
        regApp(&db, L"APP_A");
        regApp(&db, L"APP_B");
        line = addToModel(&db, new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
    }
    // Takes over the chain and releases it, so callers pass a freshly built list and don't use it
    // again. The status is returned and not checked here, because several tests expect a refusal.
    Acad::ErrorStatus set(resbuf* rb) {
        AcDbObject* o = nullptr;
        EXPECT_EQ(Acad::eOk, acdbOpenObject(o, line, AcDb::kForWrite));
        Acad::ErrorStatus es = o->setXData(rb);
        o->close();
        acutRelRb(rb);
        return es;
    }
    // A null name asks for the xdata of all applications in one chain. The chain is the caller's
    // own copy: it outlives the close and has to be released after the texts are taken.
    std::vector<std::wstring> get(const wchar_t* app) {
        AcDbObject* o = nullptr;
        EXPECT_EQ(Acad::eOk, acdbOpenObject(o, line, AcDb::kForRead));
        resbuf* rb = o->xData(app);
        o->close();
        auto r = texts(rb);
        acutRelRb(rb);
        return r;
    }
};

TEST_F(XdataTest, UnregisteredApplicationFailsAndChangesNothing) {
    ASSERT_EQ(Acad::eOk, set(acutBuildList(1001, L"APP_A", 1000, L"one", 0)));
    // The APP_A part of this chain is valid by itself, yet "one" survives: an unknown name further
    // on rejects the whole chain.
    EXPECT_EQ(Acad::eRegappIdNotFound, set(acutBuildList(1001, L"APP_A", 1000, L"two", 1001, L"NOPE", 1000, L"x", 0)));
    EXPECT_EQ((std::vector<std::wstring>{L"APP_A", L"one"}), get(L"APP_A"));
}

TEST_F(XdataTest, EachApplicationIsReplacedOnItsOwn) {
    ASSERT_EQ(Acad::eOk, set(acutBuildList(1001, L"APP_A", 1000, L"a1", 1001, L"APP_B", 1000, L"b1", 0)));
    // The name matches without regard to case and comes back in its registered spelling, APP_A.
    ASSERT_EQ(Acad::eOk, set(acutBuildList(1001, L"app_a", 1000, L"a2", 1000, L"a3", 0)));
    EXPECT_EQ((std::vector<std::wstring>{L"APP_A", L"a2", L"a3"}), get(L"APP_A"));
    EXPECT_EQ((std::vector<std::wstring>{L"APP_B", L"b1"}), get(L"APP_B"));
    // Three strings for APP_A (the name, a2, a3) and two for APP_B (the name, b1).
    EXPECT_EQ(5u, get(nullptr).size());
}

TEST_F(XdataTest, AChainWithOnlyTheNameRemovesThatApplication) {
    ASSERT_EQ(Acad::eOk, set(acutBuildList(1001, L"APP_A", 1000, L"a1", 1001, L"APP_B", 1000, L"b1", 0)));
    ASSERT_EQ(Acad::eOk, set(acutBuildList(1001, L"APP_A", 0)));
    EXPECT_TRUE(get(L"APP_A").empty());
    EXPECT_EQ((std::vector<std::wstring>{L"APP_B", L"b1"}), get(L"APP_B"));
}

// Two different rules: the codes must be xdata codes, so a plain 10 is refused where 1010 would
// do, and the chain must begin with an application name, code 1001.
TEST_F(XdataTest, BadGroupCodesAreRefused) {
    EXPECT_EQ(Acad::eInvalidResBuf, set(acutBuildList(1001, L"APP_A", 10, AcGePoint3d().asVector().x == 0 ? (const double*)nullptr : nullptr, 0)));
    EXPECT_EQ(Acad::eInvalidResBuf, set(acutBuildList(1000, L"no app first", 0)));
}

TEST_F(XdataTest, ValuesOfEveryKindComeBack) {
    ads_point p = {1, 2, 3};
    // The long value 123456 doesn't fit in 16 bits, so 1071 is read back through rlong, while 1070
    // uses rint. The handle under 1005 travels as a string.
    ASSERT_EQ(Acad::eOk, set(acutBuildList(1001, L"APP_A", 1000, L"s", 1010, p, 1040, 2.5, 1070, 12, 1071, 123456, 1005, L"1F", 0)));
    AcDbObject* o = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(o, line, AcDb::kForRead));
    resbuf* rb = o->xData(L"APP_A");
    o->close();
    ASSERT_NE(nullptr, rb);
    // Skips the name and the first string, then walks on in the order in which the list was built.
    resbuf* r = rb->rbnext->rbnext;
    EXPECT_EQ(1010, r->restype);
    EXPECT_DOUBLE_EQ(3, r->resval.rpoint[2]);
    r = r->rbnext;
    EXPECT_DOUBLE_EQ(2.5, r->resval.rreal);
    r = r->rbnext;
    EXPECT_EQ(12, r->resval.rint);
    r = r->rbnext;
    EXPECT_EQ(123456, r->resval.rlong);
    r = r->rbnext;
    EXPECT_EQ(std::wstring(L"1F"), r->resval.rstring);
    acutRelRb(rb);
}

// The keys MyKey, MYKEY and mykey are one entry, because lookup ignores case. Setting it again
// puts the new record in its place and erases the old one.
TEST(Dictionaries, SetAtReplacesAndErasesTheOldEntry) {
    AcDbDatabase db(true, true);
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(Acad::eOk, db.getNamedObjectsDictionary(nod, AcDb::kForWrite));
    auto* x1 = new AcDbXrecord;
    AcDbObjectId id1, id2;
    ASSERT_EQ(Acad::eOk, nod->setAt(L"MyKey", x1, id1));
    // Closed before the second setAt, which has to erase this record.
    x1->close();
    auto* x2 = new AcDbXrecord;
    ASSERT_EQ(Acad::eOk, nod->setAt(L"MYKEY", x2, id2));
    x2->close();
    AcDbObjectId found;
    EXPECT_EQ(Acad::eOk, nod->getAt(L"mykey", found));
    EXPECT_EQ(id2, found);
    EXPECT_TRUE(id1.isErased());
    EXPECT_EQ(Acad::eKeyNotFound, nod->getAt(L"other", found));
    EXPECT_EQ(Acad::eOk, nod->remove(L"MyKey"));
    EXPECT_FALSE(nod->has(L"MyKey"));
    nod->close();
}

TEST(Dictionaries, ExtensionDictionaryWithXrecord) {
    AcDbDatabase db(true, true);
    AcDbObjectId line = addToModel(&db, new AcDbLine());
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, line, AcDb::kForWrite));
    // Adds a dictionary owned by the line, so the line must be open for write.
    ASSERT_EQ(Acad::eOk, e->createExtensionDictionary());
    AcDbObjectId xd = e->extensionDictionary();
    e->close();
    AcDbDictionary* d = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(d, xd, AcDb::kForWrite));
    EXPECT_EQ(line, d->ownerId());
    auto* x = new AcDbXrecord;
    resbuf* data = acutBuildList(1, L"路径", 70, 3, 40, 1.5, 0);
    ASSERT_EQ(Acad::eOk, x->setFromRbChain(*data));
    // The xrecord keeps its own copy of the data, so the list can go at once; the values read back
    // further down depend on that.
    acutRelRb(data);
    ASSERT_EQ(Acad::eOk, d->setAt(L"QuennitXDict", x));
    x->close();
    d->close();
    AcDbXrecord* back = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(d, xd, AcDb::kForRead));
    AcDbObject* o = nullptr;
    ASSERT_EQ(Acad::eOk, d->getAt(L"QuennitXDict", o));
    // Points to the same open object as o, so the single close on back is enough.
    back = AcDbXrecord::cast(o);
    ASSERT_NE(nullptr, back);
    resbuf* chain = nullptr;
    // Hands out a new chain, which is released here separately from the record.
    back->rbChain(&chain);
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(std::wstring(L"路径"), chain->resval.rstring);
    EXPECT_EQ(3, chain->rbnext->resval.rint);
    acutRelRb(chain);
    back->close();
    d->close();
}

TEST(Groups, MembersReactorsAndNames) {
    AcDbDatabase db(true, true);
    AcDbObjectId a = addToModel(&db, new AcDbLine());
    AcDbObjectId b = addToModel(&db, new AcDbCircle());
    AcDbDictionary* gd = nullptr;
    ASSERT_EQ(Acad::eOk, db.getGroupDictionary(gd, AcDb::kForWrite));
    auto* g = new AcDbGroup(L"desc");
    AcDbObjectId gid;
    // The group enters the dictionary before it gets members: this gives it the id that append
    // then places among each member's reactors.
    ASSERT_EQ(Acad::eOk, gd->setAt(L"G1", g, gid));
    gd->close();
    ASSERT_EQ(Acad::eOk, g->append(a));
    ASSERT_EQ(Acad::eOk, g->append(b));
    // A member can't be added twice. The count stays at two, and the members keep the order in
    // which they were added.
    EXPECT_EQ(Acad::eAlreadyInDb, g->append(a));
    AcString name;
    EXPECT_EQ(Acad::eOk, g->getName(name));
    EXPECT_EQ(std::wstring(L"G1"), name.str());
    AcDbObjectIdArray ids;
    EXPECT_EQ(2u, g->allEntityIds(ids));
    EXPECT_EQ(a, ids[0]);
    g->close();
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, a, AcDb::kForRead));
    EXPECT_TRUE(e->persistentReactors().contains(gid));
    e->close();
    ASSERT_EQ(Acad::eOk, acdbOpenObject(g, gid, AcDb::kForWrite));
    // Removing a member also takes the group out of that entity's reactors, as the check after
    // reopening shows.
    ASSERT_EQ(Acad::eOk, g->remove(a));
    EXPECT_EQ(1u, g->numEntities());
    g->close();
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, a, AcDb::kForRead));
    EXPECT_FALSE(e->persistentReactors().contains(gid));
    e->close();
}

TEST(ResultBuffers, BuildListAndDefinitionListRoundTrip) {
    AcDbDatabase db(true, true);
    // The layer must exist before acdbEntMod can move the circle to it.
    addLayer(&db, L"Other");
    AcDbObjectId id = addToModel(&db, new AcDbCircle(AcGePoint3d(1, 2, 0), AcGeVector3d::kZAxis, 3));
    ads_name en;
    ASSERT_EQ(Acad::eOk, acdbGetAdsName(en, id));
    resbuf* list = acdbEntGet(en);
    ASSERT_NE(nullptr, list);
    // The list starts with the entity name under -1, followed by the type name.
    EXPECT_EQ(-1, list->restype);
    EXPECT_EQ(std::wstring(L"CIRCLE"), list->rbnext->resval.rstring);
    bool changed = false;
    for (resbuf* r = list; r; r = r->rbnext) {
        if (r->restype == 40) { r->resval.rreal = 7; changed = true; }
        // The old string is freed and the new one allocated, because acutRelRb frees whatever the
        // node holds; a bare literal would not survive that.
        if (r->restype == 8) { acad_free(r->resval.rstring); acutNewString(L"Other", r->resval.rstring); }
    }
    ASSERT_TRUE(changed);
    EXPECT_EQ(RTNORM, acdbEntMod(list));
    acutRelRb(list);
    AcDbCircle* c = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(c, id, AcDb::kForRead));
    EXPECT_DOUBLE_EQ(7, c->radius());
    EXPECT_EQ(std::wstring(L"Other"), c->layer().str());
    EXPECT_TRUE(c->center().isEqualTo(AcGePoint3d(1, 2, 0)));
    c->close();
}

// The negative radius is refused while the new center would be valid alone. Both old values must
// remain, so the change is applied whole or not at all.
TEST(ResultBuffers, AnEntModTheEntityRefusesChangesNothing) {
    AcDbDatabase db(true, true);
    AcDbObjectId id = addToModel(&db, new AcDbCircle(AcGePoint3d(1, 2, 0), AcGeVector3d::kZAxis, 3));
    ads_name en;
    acdbGetAdsName(en, id);
    resbuf* list = acdbEntGet(en);
    for (resbuf* r = list; r; r = r->rbnext)
        if (r->restype == 40) r->resval.rreal = -1;
        else if (r->restype == 10) r->resval.rpoint[0] = 99;
    EXPECT_EQ(RTERROR, acdbEntMod(list));
    acutRelRb(list);
    AcDbCircle* c = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(c, id, AcDb::kForRead));
    EXPECT_DOUBLE_EQ(3, c->radius());
    EXPECT_DOUBLE_EQ(1, c->center().x);
    c->close();
}

// The kind tells which member of the value union a group uses. Xdata codes follow the plain ones,
// 1010 like 10 and 1070 like 70, while list marks such as RTLB carry no value.
TEST(ResultBuffers, GroupKinds) {
    struct { int code; AcDbGroupKind kind; } cases[] = {
        {0, kAcDbGroupString}, {1005, kAcDbGroupHandle}, {10, kAcDbGroupPoint}, {1010, kAcDbGroupPoint},
        {40, kAcDbGroupReal}, {70, kAcDbGroupShort}, {1070, kAcDbGroupShort}, {90, kAcDbGroupLong},
        {1071, kAcDbGroupLong}, {310, kAcDbGroupBinary}, {330, kAcDbGroupName}, {-1, kAcDbGroupName},
        {290, kAcDbGroupBool}, {RTSTR, kAcDbGroupString}, {RTNONE, kAcDbGroupNone}, {RTLB, kAcDbGroupNone},
    };
    for (auto& c : cases) EXPECT_EQ(c.kind, acdbGroupKind(c.code)) << c.code;
}

}  // namespace
