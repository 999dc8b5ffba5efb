// Deep clones, wblock and insert carry what an entity owns: a reference's attributes, a polyline's vertices.
#include <cmath>
#include <memory>
#include "test_support.h"

namespace {
// Checks that copying an entity also copies the objects it owns, and that those copies belong to
// the new owner. Drawing builds the source: a block reference with two attributes, a closed 2D
// polyline of three vertices and a 3D one of four, added to model space in that order. The tests
// copy it by deep clone, wblock and insert, and the helpers open the results to compare ids,
// owners, values and positions. A custom entity that marks its copies then shows which clone hook
// ran.
struct Drawing {
    AcDbDatabase db{true, true};
    AcDbObjectId block, ref, pl2, pl3;
    std::vector<AcDbObjectId> attribs;
    Drawing() {
        AcDbBlockTable* bt = nullptr;
        EXPECT_EQ(Acad::eOk, db.getBlockTable(bt, AcDb::kForWrite));
        auto* rec = new AcDbBlockTableRecord;
        rec->setName(L"TAGGED");
        EXPECT_EQ(Acad::eOk, bt->add(block, rec));
        auto* l = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
        l->setDatabaseDefaults(&db);
        rec->appendAcDbEntity(l);
        l->close();
        rec->close();
        bt->close();
        auto* br = new AcDbBlockReference(AcGePoint3d(10, 0, 0), block);
        br->setDatabaseDefaults(&db);
        ref = addToModel(&db, br);
        AcDbBlockReference* o = nullptr;
        EXPECT_EQ(Acad::eOk, acdbOpenObject(o, ref, AcDb::kForWrite));
        const wchar_t* tags[] = {L"NO", L"NAME"};
        const wchar_t* values[] = {L"D1", L"门"};
        for (int i = 0; i < 2; ++i) {
            auto* a = new AcDbAttribute(AcGePoint3d(10, 1.0 + i, 0), values[i], tags[i]);
            AcDbObjectId id;
            EXPECT_EQ(Acad::eOk, o->appendAttribute(id, a));
            a->close();
            attribs.push_back(id);
        }
        o->close();
        AcGePoint3dArray v;
        v.append(AcGePoint3d(0, 0, 0));
        v.append(AcGePoint3d(5, 0, 0));
        v.append(AcGePoint3d(5, 5, 0));
        auto* p2 = new AcDb2dPolyline(AcDb2dPolyline::k2dSimplePoly, v, 1.5, true);
        p2->setDatabaseDefaults(&db);
        pl2 = addToModel(&db, p2);
        v.append(AcGePoint3d(0, 5, 9));
        auto* p3 = new AcDb3dPolyline(AcDb3dPolyline::k3dSimplePoly, v);
        p3->setDatabaseDefaults(&db);
        pl3 = addToModel(&db, p3);
    }
};

// The attributes of a reference as (tag, value, position, owner) after checking they are live.
struct AttrInfo { std::wstring tag, value; AcGePoint3d pos; AcDbObjectId id, owner; };
// Returns plain values, not open objects, so the result can still be compared after the reference
// is moved or erased.
std::vector<AttrInfo> attributesOf(AcDbObjectId refId) {
    std::vector<AttrInfo> r;
    AcDbBlockReference* br = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(br, refId, AcDb::kForRead));
    if (!br) return r;
    // The caller owns the iterator, so the unique_ptr deletes it.
    std::unique_ptr<AcDbObjectIterator> it(br->attributeIterator());
    for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* a = nullptr;
        EXPECT_EQ(Acad::eOk, acdbOpenObject(a, it->objectId(), AcDb::kForRead));
        if (!a) continue;
        // The strings are copied into the record before the attribute is closed.
        r.push_back({a->tagConst(), a->textStringConst(), a->position(), a->objectId(), a->ownerId()});
        a->close();
    }
    br->close();
    return r;
}
// Positions come back in vertex order. If ids is given, it is filled in step with them, so one
// index serves both lists. Each vertex is also checked to name the polyline as its owner.
std::vector<AcGePoint3d> vertexPositions(AcDbObjectId plId, std::vector<AcDbObjectId>* ids = nullptr) {
    std::vector<AcGePoint3d> r;
    AcDbEntity* e = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(e, plId, AcDb::kForRead));
    if (!e) return r;
    // Both polyline kinds answer this cast, so one loop reads either of them.
    auto* owner = AcDbZkVertexOwner::cast(e);
    EXPECT_TRUE(owner);
    if (owner)
        for (AcDbObjectId id : owner->vertexIds()) {
            AcDbEntity* v = nullptr;
            EXPECT_EQ(Acad::eOk, acdbOpenObject(v, id, AcDb::kForRead));
            if (!v) continue;
            EXPECT_EQ(plId, v->ownerId());
            // A vertex is of one class or the other, so at most one of the two casts adds a
            // position.
            if (auto* v2 = AcDb2dVertex::cast(v)) r.push_back(v2->position());
            if (auto* v3 = AcDb3dPolylineVertex::cast(v)) r.push_back(v3->position());
            if (ids) ids->push_back(id);
            v->close();
        }
    e->close();
    return r;
}
// compute looks the pair up by its source id and fills in the copy's id. If src is not in the map
// the check fails, and the null id the pair began with is returned.
AcDbObjectId primaryClone(const AcDbIdMapping& map, AcDbObjectId src) {
    AcDbIdPair p(src, AcDbObjectId(), false);
    EXPECT_TRUE(map.compute(p));
    return p.value();
}
}  // namespace

TEST(CloneOwned, DeepCloneGivesTheCopyItsOwnAttributesAndVertices) {
    Drawing d;
    AcDbObjectIdArray ids;
    ids.append(d.ref);
    ids.append(d.pl2);
    ids.append(d.pl3);
    AcDbObjectId ms = d.db.modelSpaceId();
    AcDbIdMapping map;
    // ms is the owner the copies are appended to, here the same model space that holds the
    // sources.
    ASSERT_EQ(Acad::eOk, d.db.deepCloneObjects(ids, ms, map));
    AcDbObjectId refCopy = primaryClone(map, d.ref);
    ASSERT_TRUE(refCopy.isValid());
    // src is read after the clone, so it also shows that the originals kept their attributes and
    // owner.
    std::vector<AttrInfo> src = attributesOf(d.ref), copy = attributesOf(refCopy);
    ASSERT_EQ(2u, copy.size());
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(src[i].tag, copy[i].tag);
        EXPECT_EQ(src[i].value, copy[i].value);
        EXPECT_NE(src[i].id, copy[i].id);
        EXPECT_EQ(refCopy, copy[i].owner);
        EXPECT_EQ(d.ref, src[i].owner);
        // the map names each attribute's copy, not as a primary object
        AcDbIdPair pair(src[i].id, AcDbObjectId(), false);
        ASSERT_TRUE(map.compute(pair));
        EXPECT_EQ(copy[i].id, pair.value());
        EXPECT_FALSE(pair.isPrimary());
    }
    for (AcDbObjectId pl : {d.pl2, d.pl3}) {
        AcDbObjectId plCopy = primaryClone(map, pl);
        std::vector<AcDbObjectId> srcIds, copyIds;
        std::vector<AcGePoint3d> a = vertexPositions(pl, &srcIds), b = vertexPositions(plCopy, &copyIds);
        // Equal lengths are asserted before b and copyIds are indexed by a's range. The empty
        // check keeps the loop from passing without comparing anything.
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_TRUE(a[i].isEqualTo(b[i]));
            EXPECT_NE(srcIds[i], copyIds[i]);
        }
    }
    // moving the copy leaves the source's attributes where they were; erasing it erases its own
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, refCopy, AcDb::kForWrite));
    e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(0, 100, 0)));
    // Erasing the reference has to reach the attributes it owns, and only those: copy[0] ends
    // erased, src[0] does not.
    e->erase();
    e->close();
    // The first attribute was placed at y = 1. Had the copy shared it, the move by 100 would have
    // left it at 101.
    EXPECT_NEAR(1, attributesOf(d.ref)[0].pos.y, kTol);
    EXPECT_TRUE(copy[0].id.isErased());
    EXPECT_FALSE(src[0].id.isErased());
}

TEST(CloneOwned, WblockAndInsertCarryThemIntoTheOtherDrawing) {
    Drawing d;
    AcDbObjectIdArray ids;
    ids.append(d.ref);
    ids.append(d.pl2);
    ids.append(d.pl3);
    AcDbDatabase* out = nullptr;
    ASSERT_EQ(Acad::eOk, d.db.wblock(out, ids, AcGePoint3d::kOrigin));
    // wblock hands over a new database that the caller must delete; the unique_ptr does so even
    // when an assertion leaves the test early.
    std::unique_ptr<AcDbDatabase> w(out);
    std::vector<AcDbObjectId> made = modelIds(w.get());
    ASSERT_EQ(3u, made.size());
    // The results are taken by position, in the order of ids: 0 is the reference, 1 the 2D
    // polyline, 2 the 3D one.
    std::vector<AttrInfo> a = attributesOf(made[0]);
    ASSERT_EQ(2u, a.size());
    // A value outside ASCII, so a copy that narrowed the text would show.
    EXPECT_EQ(L"门", a[1].value);
    // The id must belong to the new database; an id still pointing into the source drawing would
    // fail here.
    EXPECT_EQ(w.get(), a[1].id.database());
    std::vector<AcDbObjectId> vids;
    std::vector<AcGePoint3d> v = vertexPositions(made[2], &vids);
    ASSERT_EQ(4u, v.size());
    // The fourth vertex is the one with a height, z = 9, so it shows that the last vertex came
    // along with its coordinates.
    EXPECT_NEAR(9, v[3].z, kTol);
    EXPECT_EQ(w.get(), vids[0].database());

    // inserted back, moved: the attributes and vertices move with their owners
    AcDbDatabase target(true, true);
    // insert is given a plain pointer and w stays the owner. The shift is one unit in z: the first
    // attribute goes from 0 to 1, the fourth vertex from 9 to 10.
    ASSERT_EQ(Acad::eOk, target.insert(AcGeMatrix3d::translation(AcGeVector3d(0, 0, 1)), w.get()));
    std::vector<AcDbObjectId> in = modelIds(&target);
    ASSERT_EQ(3u, in.size());
    std::vector<AttrInfo> ta = attributesOf(in[0]);
    ASSERT_EQ(2u, ta.size());
    EXPECT_NEAR(1, ta[0].pos.z, kTol);
    EXPECT_EQ(&target, ta[0].id.database());
    std::vector<AcGePoint3d> tv = vertexPositions(in[2]);
    ASSERT_EQ(4u, tv.size());
    EXPECT_NEAR(10, tv[3].z, kTol);
    // and the drawing holding them saves and reads back whole
    TempDir t;
    ASSERT_EQ(Acad::eOk, target.saveAs(t.wfile("in.dxf").c_str()));
    // Built without the default contents, because readDwgFile fills the database from the file.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(t.wfile("in.dxf").c_str()));
    std::vector<AcDbObjectId> rb = modelIds(&back);
    ASSERT_EQ(3u, rb.size());
    EXPECT_EQ(2u, attributesOf(rb[0]).size());
    EXPECT_EQ(4u, vertexPositions(rb[2]).size());
}

// An entity that gives every copy a new unique id, as the suite's custom entities do.
class ZkTestUniqueEntity : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(ZkTestUniqueEntity);
    std::wstring uid = L"first";
    // Shared by both clone hooks, so no two copies get the same number, whichever way they were
    // made.
    static int counter;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
        // The base class writes its fields first and uid follows. dwgInFields must read in the
        // same order, or the string would be taken from the wrong place.
        AcDbEntity::dwgOutFields(f);
        f->writeString(uid.c_str());
        return f->filerStatus();
    }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
        Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
        // After a failed base read the filer's position means nothing for uid, so the error is
        // returned at once.
        if (es != Acad::eOk) return es;
        f->readString(uid);
        return f->filerStatus();
    }
protected:
    Acad::ErrorStatus subDeepClone(AcDbObject* owner, AcDbObject*& clone, AcDbIdMapping& map, Adesk::Boolean primary) const override {
        // The base class makes the copy, and only then is uid replaced, so the source keeps its
        // own. clone is tested as well as the status, since success need not mean that a copy was
        // made. The cast holds because a clone has the class of its source.
        Acad::ErrorStatus es = AcDbEntity::subDeepClone(owner, clone, map, primary);
        if (es == Acad::eOk && clone) static_cast<ZkTestUniqueEntity*>(clone)->uid = L"copy" + std::to_wstring(++counter);
        return es;
    }
    Acad::ErrorStatus subWblockClone(AcRxObject* owner, AcDbObject*& clone, AcDbIdMapping& map, Adesk::Boolean primary) const override {
        Acad::ErrorStatus es = AcDbEntity::subWblockClone(owner, clone, map, primary);
        // Same steps as subDeepClone but another prefix, which lets the test tell from the text
        // which hook made a copy.
        if (es == Acad::eOk && clone) static_cast<ZkTestUniqueEntity*>(clone)->uid = L"wblock" + std::to_wstring(++counter);
        return es;
    }
};
int ZkTestUniqueEntity::counter = 0;
// Supplies the members that ACRX_DECLARE_MEMBERS declares, and ties the class to its parent and
// its DXF name.
ACRX_DXF_DEFINE_MEMBERS(ZkTestUniqueEntity, AcDbEntity, AcDb::kDHL_CURRENT, 0, 0, ZKTESTUNIQUE, ZkTestApp)

namespace {
// Copies the string out before closing, since the entity's own must not be used after that.
std::wstring uidOf(AcDbObjectId id) {
    ZkTestUniqueEntity* e = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
    if (!e) return L"";
    std::wstring r = e->uid;
    e->close();
    return r;
}
}  // namespace

TEST(CloneOwned, ClassesAddToTheirCopiesThroughDeepCloneAndWblockClone) {
    // The class is registered first and the hierarchy rebuilt after it; both must come before the
    // first entity is made, opened or cast.
    ZkTestUniqueEntity::rxInit();
    acrxBuildClassHierarchy();
    AcDbDatabase db(true, true);
    AcDbObjectId src = addToModel(&db, new ZkTestUniqueEntity);
    AcDbObjectIdArray ids;
    ids.append(src);
    AcDbObjectId ms = db.modelSpaceId();
    AcDbIdMapping map;
    ASSERT_EQ(Acad::eOk, db.deepCloneObjects(ids, ms, map));
    AcDbIdPair p(src, AcDbObjectId(), false);
    ASSERT_TRUE(map.compute(p));
    EXPECT_EQ(L"first", uidOf(src));
    std::wstring copy = uidOf(p.value());
    // rfind with start 0 can match only at the beginning, so 0 means the text starts with the
    // prefix. The number after it is left unchecked, as the counter runs on across copies.
    EXPECT_EQ(0u, copy.rfind(L"copy", 0)) << std::string(copy.begin(), copy.end());
    // wblock into another drawing goes through wblockClone
    AcDbDatabase* out = nullptr;
    ASSERT_EQ(Acad::eOk, db.wblock(out, ids, AcGePoint3d::kOrigin));
    std::unique_ptr<AcDbDatabase> w(out);
    std::vector<AcDbObjectId> made = modelIds(w.get());
    ASSERT_EQ(1u, made.size());
    std::wstring wb = uidOf(made[0]);
    EXPECT_EQ(0u, wb.rfind(L"wblock", 0)) << std::string(wb.begin(), wb.end());
    // called directly, the object is copied into the owner it is given
    AcDbObject* ownerObj = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ownerObj, ms, AcDb::kForRead));
    ZkTestUniqueEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, src, AcDb::kForRead));
    // A fresh map, since the first one already pairs src with its earlier copy.
    AcDbIdMapping m2;
    AcDbObject* c = nullptr;
    ASSERT_EQ(Acad::eOk, e->deepClone(ownerObj, c, m2));
    ASSERT_TRUE(c);
    EXPECT_NE(src, c->objectId());
    EXPECT_EQ(ms, c->ownerId());
    EXPECT_EQ(0u, static_cast<ZkTestUniqueEntity*>(c)->uid.rfind(L"copy", 0));
    e->close();
    ownerObj->close();
    // The source, the copy from deepCloneObjects and the one from the direct call. The wblock copy
    // lives in the other database and does not count.
    EXPECT_EQ(3u, modelIds(&db).size());
}
