// Objects of a class whose module unloads are kept as read: each becomes an
// AcDbZkRawEntity (or AcDbZkRawObject) holding the groups a save would have
// written for it -- its own DXF fields and its DWG stream -- so nothing calls
// into the unloaded code and a save writes the same groups. When the class is
// registered again, the kept objects become objects of the class once more,
// read back from that stream (or from their fields when they have none).
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "dxffiler.h"

namespace {
// Kept objects made so far and not made real again (some may have gone with
// their database): none means a class registration has nothing to look at.
std::atomic<long> g_kept{0};

// The groups an object writes, split at the end of its common part.
struct Groups {
    std::string text;
    std::vector<DxfTag> tags;
    size_t common = 0;   // the tags of the AcDbEntity (or AcDbObject) groups
};
bool writeGroups(AcDbDatabase* db, const AcDbObject* o, bool entity, Groups& g) {
    std::string common;
    {
        ZkDxfTextWriter w(common, db, true);
        if (entity) static_cast<const AcDbEntity*>(o)->AcDbEntity::dxfOutFields(&w);
        else o->AcDbObject::dxfOutFields(&w);
    }
    {
        ZkDxfTextWriter w(g.text, db, true);
        o->dxfOutFields(&w);
        zkDxfWriteDwgStream(w, o, db);
    }
    std::vector<DxfTag> commonTags;
    if (!zkDxfTokenize(g.text.data(), g.text.size(), g.tags)) return false;
    if (!common.empty() && !zkDxfTokenize(common.data(), common.size(), commonTags)) return false;
    // A class that writes its base groups first (they all do) starts with them.
    bool prefix = commonTags.size() <= g.tags.size();
    for (size_t i = 0; prefix && i < commonTags.size(); ++i) {
        const DxfTag &a = commonTags[i], &b = g.tags[i];
        prefix = a.code == b.code && a.len == b.len && memcmp(common.data() + a.off, g.text.data() + b.off, a.len) == 0;
    }
    g.common = prefix ? commonTags.size() : 0;
    return true;
}

// Copies the common part (owner, extension dictionary, reactors, xdata and,
// for entities, layer, colour, linetype …) from one object to another.
void copyCommon(const AcDbObject* from, AcDbObject* to, bool entity, AcDbDatabase* db) {
    AcDbDwgMemoryFiler f(AcDb::kCopyFiler, db);
    if (entity) static_cast<const AcDbEntity*>(from)->AcDbEntity::dwgOutFields(&f);
    else from->AcDbObject::dwgOutFields(&f);
    f.rewind();
    if (entity) static_cast<AcDbEntity*>(to)->AcDbEntity::dwgInFields(&f);
    else to->AcDbObject::dwgInFields(&f);
}

// Puts `now` in the stub in place of `was`, which is deleted.
void swapInto(AcDbStub& s, AcDbObject* was, AcDbObject* now) {
    now->setStubPtr(&s);
    s.obj = now;
    was->setStubPtr(nullptr);
    delete was;
    zkNoteEdit(s.db);
}

void keep(AcDbStub& s) {
    AcDbObject* o = s.obj;
    AcRxClass* c = o->isA();
    AcDbDatabase* db = s.db;
    bool entity = AcDbEntity::cast(o) != nullptr;
    Groups g;
    if (!writeGroups(db, o, entity, g)) return;
    std::vector<ZkRawTag> tags;
    for (size_t i = g.common; i < g.tags.size(); ++i)
        tags.push_back({g.tags[i].code, std::string(g.text.data() + g.tags[i].off, g.tags[i].len)});
    AcDbObject* kept;
    if (entity) {
        auto* r = new AcDbZkRawEntity;
        r->dxfType = zkDxfName(c);
        r->tags = std::move(tags);
        r->keptClass = c->name();
        kept = r;
    } else {
        auto* r = new AcDbZkRawObject;
        r->dxfType = zkDxfName(c);
        r->tags = std::move(tags);
        r->keptClass = c->name();
        kept = r;
    }
    copyCommon(o, kept, entity, db);
    // The CLASSES entry a save writes for the kept type is the class's own.
    AcDbDatabase::Impl::ClassEntry& e = db->impl()->readClasses[zkDxfName(c)];
    e.cppName = c->name();
    e.appName = *c->appName() ? c->appName() : L"Zarnek";
    e.proxyFlags = c->proxyFlags();
    e.entity = entity;
    swapInto(s, o, kept);
    ++g_kept;
}

// The DWG stream a kept object carries ("100 ZkDwgStream", "90 n", 310 chunks).
bool streamOf(const std::vector<ZkRawTag>& tags, std::vector<unsigned char>& bytes) {
    bool in = false;
    for (const ZkRawTag& t : tags) {
        if (t.code == 100) in = t.value == "ZkDwgStream";
        else if (in && t.code == 310 && !zkDxfHexBytes(t.value.data(), t.value.size(), bytes)) return false;
    }
    return true;
}

// Makes a kept object one of class c again; false leaves it kept.
bool restore(AcDbStub& s, AcRxClass* c) {
    AcDbObject* kept = s.obj;
    AcDbDatabase* db = s.db;
    bool entity = AcDbZkRawEntity::cast(kept) != nullptr;
    const std::vector<ZkRawTag>& tags = entity ? static_cast<AcDbZkRawEntity*>(kept)->tags : static_cast<AcDbZkRawObject*>(kept)->tags;
    AcRxObject* made = c->create();
    AcDbObject* o = AcDbObject::cast(made);
    if (!o || (entity && !AcDbEntity::cast(o))) { delete made; return false; }
    std::vector<unsigned char> bytes;
    Acad::ErrorStatus es = streamOf(tags, bytes) ? Acad::eOk : Acad::eInvalidInput;
    // Read in the stub's place, so that its ids resolve in its database.
    o->setStubPtr(&s);
    s.obj = o;
    if (es == Acad::eOk && !bytes.empty()) {
        AcDbDwgMemoryFiler f(AcDb::kFileFiler, db);
        f.setBytes(std::move(bytes));
        es = o->dwgInFields(&f);
    } else if (es == Acad::eOk) {
        // No stream: the class reads its own fields after the common ones.
        std::string text;
        {
            ZkDxfTextWriter w(text, db, true);
            if (entity) static_cast<AcDbEntity*>(kept)->AcDbEntity::dxfOutFields(&w);
            else kept->AcDbObject::dxfOutFields(&w);
            for (const ZkRawTag& t : tags) w.tag(t.code, t.value);
        }
        std::vector<DxfTag> dt;
        if (!zkDxfTokenize(text.data(), text.size(), dt)) es = Acad::eInvalidInput;
        else {
            ZkDxfTagReader rd(db, text.data(), dt, 0, dt.size(), kDxfUtf8);
            es = o->dxfInFields(&rd);
            if (es == Acad::eOk) es = rd.filerStatus();
        }
    }
    if (es != Acad::eOk) {
        o->setStubPtr(nullptr);
        s.obj = kept;
        delete o;
        return false;
    }
    // What changed while it was kept (layer, colour, xdata …) stays.
    copyCommon(kept, o, entity, db);
    s.obj = kept;
    swapInto(s, kept, o);
    --g_kept;
    return true;
}

const std::wstring* keptClassOf(const AcDbObject* o) {
    if (auto* r = AcDbZkRawEntity::cast(o)) return r->keptClass.empty() ? nullptr : &r->keptClass;
    if (auto* r = AcDbZkRawObject::cast(o)) return r->keptClass.empty() ? nullptr : &r->keptClass;
    return nullptr;
}
}  // namespace

void zkKeepObjectsOf(AcRxClass* c) {
    if (!c || zkIsBuiltinClass(c)) return;
    for (const AcDbDatabase* cdb : zkLiveDatabases()) {
        AcDbDatabase::Impl* im = const_cast<AcDbDatabase*>(cdb)->impl();
        for (AcDbStub& s : im->stubs) {
            AcRxClass* k = s.obj ? s.obj->isA() : nullptr;
            if (k && k->isDerivedFrom(c) && !keptClassOf(s.obj)) keep(s);
        }
    }
}

void zkRestoreKeptObjects() {
    if (g_kept.load() <= 0) return;
    for (const AcDbDatabase* cdb : zkLiveDatabases()) {
        AcDbDatabase::Impl* im = const_cast<AcDbDatabase*>(cdb)->impl();
        for (AcDbStub& s : im->stubs) {
            const std::wstring* name = s.obj ? keptClassOf(s.obj) : nullptr;
            if (!name) continue;
            AcRxClass* c = AcRxClass::cast(acrxClassDictionaryPtr()->at(name->c_str()));
            if (c && c->constructor()) restore(s, c);
        }
    }
}
