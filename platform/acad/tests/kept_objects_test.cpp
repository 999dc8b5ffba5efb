// Objects of a class that goes away (its module unloads) are kept as read and
// saved with the groups they had; when the class comes back they are objects
// of the class again, with what their stream carried.
#include "test_support.h"

// A plug-in's entity: DXF fields, and a cache only its DWG stream carries.
class ZkKeptBolt : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(ZkKeptBolt);
    AcGePoint3d at;
    std::wstring label;
    // DXF groups cannot restore this vector, so finding it filled after the class returns proves
    // that the DWG stream was replayed.
    std::vector<double> cache;   // not in the DXF fields
    // One flag serves all instances and tests, so a test that sets it must clear it again, or
    // later reads of this class would keep failing.
    static inline bool failReading = false;
    // The order here must match dwgInFields item by item. The count goes ahead of the numbers: a
    // cache of {1.5, 2.5} is written as 2, 1.5, 2.5.
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
        AcDbEntity::dwgOutFields(f);
        f->writePoint3d(at);
        f->writeString(label.c_str());
        f->writeInt32((Adesk::Int32)cache.size());
        for (double d : cache) f->writeDouble(d);
        return f->filerStatus();
    }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
        Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
        if (es != Acad::eOk) return es;
        // The forced failure comes after the base part has been read and before any field of this
        // class, so at, label and cache stay untouched.
        if (failReading) return Acad::eMakeMeProxy;
        f->readPoint3d(&at);
        f->readString(label);
        Adesk::Int32 n = 0;
        f->readInt32(&n);
        // The count comes from the stream and is checked before it sizes anything: a negative
        // count or one above 1000 gives an empty cache, while 2 gives two slots for the loop below
        // to fill.
        cache.assign(n < 0 || n > 1000 ? 0 : n, 0);
        for (double& d : cache) f->readDouble(&d);
        return f->filerStatus();
    }
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        AcDbEntity::dxfOutFields(f);
        // The subclass marker has to stand before the class's own groups, because dxfInFields
        // looks for it before it reads them.
        f->writeString(100, L"ZkKeptBolt");
        f->writePoint3d(10, at);
        f->writeString(1, label.c_str());
        return f->filerStatus();
    }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override {
        Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
        // Without the marker no group is consumed here, and the point and label keep the values
        // they had.
        if (es != Acad::eOk || !f->atSubclassData(L"ZkKeptBolt")) return f->filerStatus();
        resbuf rb;
        // Groups are taken by code until the data ends, so 10 and 1 may come in either order and
        // other codes are passed over.
        while (!f->atEOF() && f->readItem(&rb) == Acad::eOk) {
            if (rb.restype == 10) at.set(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]);
            else if (rb.restype == 1) label = rb.resval.rstring;
        }
        return f->filerStatus();
    }
};
ACRX_DXF_DEFINE_MEMBERS(ZkKeptBolt, AcDbEntity, AcDb::kDHL_CURRENT, 0, 0, ZKKEPTBOLT, ZkKeptApp)

// A class derived from it, and an object (not an entity) of the same module.
class ZkKeptLongBolt : public ZkKeptBolt {
public:
    // No field or override is added, so these objects are written and read by ZkKeptBolt's
    // methods. Their DXF marker is therefore "ZkKeptBolt", although the class and DXF names are
    // their own.
    ACRX_DECLARE_MEMBERS(ZkKeptLongBolt);
};
ACRX_DXF_DEFINE_MEMBERS(ZkKeptLongBolt, ZkKeptBolt, AcDb::kDHL_CURRENT, 0, 0, ZKKEPTLONGBOLT, ZkKeptApp)

class ZkKeptNote : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(ZkKeptNote);
    std::wstring text;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
        AcDbObject::dwgOutFields(f);
        f->writeString(text.c_str());
        return f->filerStatus();
    }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
        Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
        if (es != Acad::eOk) return es;
        f->readString(text);
        return f->filerStatus();
    }
    // No dxfInFields stands beside this, so the text that the test finds after the class returns
    // comes through dwgInFields.
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        AcDbObject::dxfOutFields(f);
        f->writeString(100, L"ZkKeptNote");
        f->writeString(1, text.c_str());
        return f->filerStatus();
    }
};
ACRX_DXF_DEFINE_MEMBERS(ZkKeptNote, AcDbObject, AcDb::kDHL_CURRENT, 0, 0, ZKKEPTNOTE, ZkKeptApp)

namespace {
// Parents are registered before children, and the hierarchy is built last, once all three are
// known. That last call matters for kept objects too: the second test uses it alone to have them
// read again.
void registerClasses() {
    ZkKeptBolt::rxInit();
    ZkKeptLongBolt::rxInit();
    ZkKeptNote::rxInit();
    acrxBuildClassHierarchy();
}
// As the module does when it unloads: children first.
void unregisterClasses() {
    deleteAcRxClass(ZkKeptLongBolt::desc());
    deleteAcRxClass(ZkKeptBolt::desc());
    deleteAcRxClass(ZkKeptNote::desc());
}

// Tells which class the object behind an id has at the moment. The name is copied before the
// close, and a failed open gives a text that shows up in the failed comparison.
std::wstring className(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    if (acdbOpenObject(o, id, AcDb::kForRead) != Acad::eOk) return L"(cannot open)";
    std::wstring n = o->isA()->name();
    o->close();
    return n;
}

// Each wide character is cut to one char, which is enough for the hex digits of a handle but not
// for labels such as the Chinese one.
std::string narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The groups of a DXF text as (code, value) pairs.
typedef std::vector<std::pair<int, std::string>> Groups;
// DXF text alternates a line with the code and a line with its value. A code without a value at
// the end is dropped, a carriage return is stripped, and atoi skips the blanks that pad a code, so
// "  5" becomes 5.
Groups groupsOfText(const std::string& dxf) {
    Groups g;
    std::istringstream in(dxf);
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        g.push_back({atoi(code.c_str()), value});
    }
    return g;
}
// The groups of the object with this handle, from its type to the next object.
Groups objectGroups(const std::string& dxf, AcDbHandle h) {
    Groups all = groupsOfText(dxf), out;
    std::string hex = narrow(h.toString());
    for (size_t i = 0; i < all.size(); ++i) {
        // Finds the handle group (5), then widens to both sides until a group 0. With 0 LINE, 5
        // 2A, 8 Parts, 0 TEXT and handle 2A, the match is at 1, b is 0, e is 3, and the first
        // three groups are returned. An unknown handle gives an empty list.
        if (all[i].first != 5 || all[i].second != hex) continue;
        size_t b = i;
        while (b > 0 && all[b].first != 0) --b;
        size_t e = i + 1;
        while (e < all.size() && all[e].first != 0) ++e;
        return Groups(all.begin() + b, all.begin() + e);
    }
    return out;
}
// The CLASS entry of a DXF name, without its count (91).
Groups classEntry(const std::string& dxf, const std::string& name) {
    Groups all = groupsOfText(dxf), out;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        // The name is compared with the group right after 0 CLASS, which is why the loop stops one
        // short of the end.
        if (all[i].first != 0 || all[i].second != "CLASS" || all[i + 1].second != name) continue;
        // The entry opens with a group 0 itself, so e == i lets that one through, and the next
        // group 0 ends the entry.
        for (size_t e = i; e < all.size() && (e == i || all[e].first != 0); ++e)
            if (all[e].first != 91) out.push_back(all[e]);
        return out;
    }
    return out;
}

// Every bolt gets the same point and cache, so any of them can be checked later against (3, 4, 0)
// and {1.5, 2.5}.
AcDbObjectId addBolt(AcDbDatabase* db, const wchar_t* label, ZkKeptBolt* b) {
    b->at.set(3, 4, 0);
    b->label = label;
    b->cache = {1.5, 2.5};
    b->setDatabaseDefaults(db);
    return addToModel(db, b);
}
}  // namespace

// The steps build on each other: save with the classes present, remove them, compare and save,
// change one kept object, register again, compare, save and read back. Objects are held by id and
// closed before each switch, since the object behind an id changes class.
TEST(KeptObjects, AClassThatGoesLeavesItsObjectsAsReadAndSavedWithTheirGroups) {
    registerClasses();
    TempDir dir;
    AcDbDatabase db(true, true), other(true, true);
    addLayer(&db, L"Parts", 3);
    regApp(&db, L"ZKAPP");
    AcDbObjectId bolt = addBolt(&db, L"螺栓 M12", new ZkKeptBolt);
    AcDbObjectId longBolt = addBolt(&db, L"long", new ZkKeptLongBolt);
    // The line's class stays registered, so it serves as the control that must come through
    // unchanged.
    AcDbObjectId line = addToModel(&db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
    // A bolt in a second database shows that the switch reaches every open database that holds
    // such objects.
    AcDbObjectId otherBolt = addBolt(&other, L"other", new ZkKeptBolt);
    {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, bolt, AcDb::kForWrite));
        // Layer, transparency and xdata belong to any entity, so they must stay readable while the
        // bolt is kept and after it returns.
        e->setLayer(L"Parts");
        EXPECT_EQ(Acad::eOk, e->setTransparency(AcCmTransparency((Adesk::UInt8)77)));
        resbuf* x = acutBuildList(1001, L"ZKAPP", 1000, L"kept", 0);
        EXPECT_EQ(Acad::eOk, e->setXData(x));
        // The list built here is still the caller's to free, because setXData stores its own copy.
        acutRelRb(x);
        e->close();
    }
    AcDbObjectId note;
    {
        AcDbDictionary* nod = nullptr;
        ASSERT_EQ(Acad::eOk, db.getNamedObjectsDictionary(nod, AcDb::kForWrite));
        auto* n = new ZkKeptNote;
        n->text = L"note text";
        // The dictionary becomes the note's owner, which is checked again after the class has come
        // back.
        ASSERT_EQ(Acad::eOk, nod->setAt(L"ZKNOTE", n, note));
        n->close();
        nod->close();
    }
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("before.dxf").c_str(), false));
    const std::string before = readText(dir.file("before.dxf"));

    unregisterClasses();
    struct Case {
        AcDbObjectId id;
        const wchar_t* kept;
    } cases[] = {{bolt, L"AcDbZkRawEntity"}, {longBolt, L"AcDbZkRawEntity"}, {note, L"AcDbZkRawObject"},
                 {otherBolt, L"AcDbZkRawEntity"}, {line, L"AcDbLine"}};
    for (const Case& c : cases) EXPECT_EQ(std::wstring(c.kept), className(c.id));
    {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, bolt, AcDb::kForRead));
        EXPECT_EQ(std::wstring(L"Parts"), e->layer().kwszPtr());
        EXPECT_EQ(77, e->transparency().alpha());
        EXPECT_EQ(db.currentSpaceId(), e->ownerId());
        EXPECT_TRUE(e->hasXData(L"ZKAPP"));
        e->close();
    }
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("kept.dxf").c_str(), false));
    const std::string kept = readText(dir.file("kept.dxf"));
    // The other bolt is left out because it lives in the second database and is not in this file.
    for (AcDbObjectId id : {bolt, longBolt, note, line}) {
        Groups a = objectGroups(before, id.handle());
        // Two lists that were not found would compare equal, so an empty one has to be ruled out
        // first.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, objectGroups(kept, id.handle()));
    }
    for (const char* name : {"ZKKEPTBOLT", "ZKKEPTLONGBOLT", "ZKKEPTNOTE"}) {
        EXPECT_FALSE(classEntry(before, name).empty()) << name;
        EXPECT_EQ(classEntry(before, name), classEntry(kept, name)) << name;
    }
    // An independent reader finds a sound drawing with the kept types.
    std::string out;
    EXPECT_EQ(0, runPython("import ezdxf\n"
                           "doc = ezdxf.readfile('" + dir.file("kept.dxf") + "')\n"
                           "a = doc.audit()\n"
                           "print('errors', len(a.errors))\n"
                           "print(sorted(e.dxftype() for e in doc.modelspace()))\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("errors 0")) << out;
    // The note hangs in the dictionary, so only the three model space entities are listed.
    EXPECT_NE(std::string::npos, out.find("['LINE', 'ZKKEPTBOLT', 'ZKKEPTLONGBOLT']")) << out;

    // Changed while kept: the change stays when the class comes back.
    {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, bolt, AcDb::kForWrite));
        e->setColorIndex(1);
        e->close();
    }
    registerClasses();
    for (AcDbObjectId id : {bolt, otherBolt}) {
        ZkKeptBolt* b = nullptr;
        // Opening as ZkKeptBolt succeeds only if the object is of that class again.
        ASSERT_EQ(Acad::eOk, acdbOpenObject(b, id, AcDb::kForRead)) << className(id);
        EXPECT_EQ(AcGePoint3d(3, 4, 0), b->at);
        EXPECT_EQ((std::vector<double>{1.5, 2.5}), b->cache);   // from the stream only
        b->close();
    }
    EXPECT_EQ(std::wstring(L"ZkKeptLongBolt"), className(longBolt));
    ZkKeptBolt* b = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(b, bolt, AcDb::kForRead));
    EXPECT_EQ(std::wstring(L"螺栓 M12"), b->label);
    EXPECT_EQ(std::wstring(L"Parts"), b->layer().kwszPtr());
    EXPECT_EQ(1, b->colorIndex());
    EXPECT_EQ(77, b->transparency().alpha());
    EXPECT_TRUE(b->hasXData(L"ZKAPP"));
    b->close();
    ZkKeptNote* n = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(n, note, AcDb::kForRead));
    EXPECT_EQ(std::wstring(L"note text"), n->text);
    EXPECT_EQ(db.namedObjectsDictionaryId(), n->ownerId());
    n->close();
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("again.dxf").c_str(), false));
    const std::string again = readText(dir.file("again.dxf"));
    // The bolt is not compared here, since its colour was changed while it was kept and its groups
    // differ from the first save.
    EXPECT_EQ(objectGroups(before, note.handle()), objectGroups(again, note.handle()));
    EXPECT_EQ(objectGroups(before, longBolt.handle()), objectGroups(again, longBolt.handle()));
    // Read back, the stream replayed after the groups leaves the transparency they gave.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("again.dxf").c_str()));
    AcDbObjectId read;
    // Ids belong to one database, so the bolt is found in the new one by its handle, which the
    // file carries.
    ASSERT_EQ(Acad::eOk, back.getAcDbObjectId(read, false, bolt.handle()));
    ASSERT_EQ(Acad::eOk, acdbOpenObject(b, read, AcDb::kForRead)) << className(read);
    EXPECT_EQ(77, b->transparency().alpha());
    EXPECT_EQ(std::wstring(L"Parts"), b->layer().kwszPtr());
    b->close();
}

// Only the class that goes (and classes derived from it) is kept as read; an
// object that its class cannot read back stays kept until it can.
TEST(KeptObjects, OnlyTheClassThatGoesIsKeptAndAFailedReadKeepsTheObject) {
    registerClasses();
    AcDbDatabase db(true, true);
    AcDbObjectId bolt = addBolt(&db, L"b", new ZkKeptBolt);
    AcDbObjectId longBolt = addBolt(&db, L"l", new ZkKeptLongBolt);
    // With only the derived class gone, plain bolts must stay live while the long bolt is kept.
    deleteAcRxClass(ZkKeptLongBolt::desc());
    EXPECT_EQ(std::wstring(L"ZkKeptBolt"), className(bolt));
    EXPECT_EQ(std::wstring(L"AcDbZkRawEntity"), className(longBolt));
    deleteAcRxClass(ZkKeptBolt::desc());
    EXPECT_EQ(std::wstring(L"AcDbZkRawEntity"), className(bolt));
    // Set before the classes return, so that reading back fails for both: the long bolt inherits
    // the same dwgInFields.
    ZkKeptBolt::failReading = true;
    ZkKeptBolt::rxInit();
    ZkKeptLongBolt::rxInit();
    acrxBuildClassHierarchy();
    EXPECT_EQ(std::wstring(L"AcDbZkRawEntity"), className(bolt));
    EXPECT_EQ(std::wstring(L"AcDbZkRawEntity"), className(longBolt));
    ZkKeptBolt::failReading = false;
    // The classes are still registered, so building the hierarchy again is enough to retry the
    // objects that failed.
    acrxBuildClassHierarchy();
    EXPECT_EQ(std::wstring(L"ZkKeptBolt"), className(bolt));
    EXPECT_EQ(std::wstring(L"ZkKeptLongBolt"), className(longBolt));
}
