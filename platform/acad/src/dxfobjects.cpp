// DXF fields of the built-in objects and entities.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include "dxffiler.h"

// Reads and writes the DXF groups of database objects, from the part they share down to entities,
// table records, dictionaries, xrecords, groups and layouts. Each level runs its base class first,
// so groups leave in the order in which the readers look for the subclass markers. Readers hand
// groups to small callbacks that set members, and the result comes from the filer's status. Lines
// and texts can also be read through ZkDxfFields, whose rules must match the result-buffer path,
// so a change to one belongs in both. Angles are held in radians and filed in degrees through
// kDeg.
static const double kDeg = 180.0 / 3.14159265358979323846;

// The liveness test stands before impl() so that a database already gone is not dereferenced; a
// null or dead database counts as not reading.
static bool isReading(AcDbDxfFiler* f) {
    AcDbDatabase* db = f->database();
    return db && zkIsLiveDatabase(db) && db->impl()->reading;
}
// The status of the conversion is not checked here, so callers for whom a null id matters test the
// result themselves.
static AcDbObjectId idOf(const resbuf& rb) {
    AcDbObjectId id;
    acdbGetObjectId(id, rb.resval.rlname);
    return id;
}
// A null string pointer becomes an empty string, because building a std::wstring from null is
// undefined behaviour.
static std::wstring str(const resbuf& rb) { return rb.resval.rstring ? rb.resval.rstring : L""; }
static AcGePoint3d pt(const resbuf& rb) { return AcGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]); }
static AcGeVector3d vec(const resbuf& rb) { return AcGeVector3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]); }

// Reads the groups of one subclass: calls fn for each until the next marker or the end.
template <class F>
static Acad::ErrorStatus readGroups(AcDbDxfFiler* f, F fn) {
    // One buffer serves the whole loop, so fn must copy what it wants to keep before it returns.
    resbuf rb;
    ZkDxfTagReader* t = ZkDxfTagReader::direct(f);
    while (!f->atEOF()) {
        // The next marker is left unread for the subclass it names.
        if (t && t->nextCode() == 100) break;
        if (f->readItem(&rb) != Acad::eOk) break;
        // Without a tag reader the marker can be recognised only after it has been read, so it is
        // put back for the next atSubclassData call.
        if (rb.restype == 100) { f->pushBackItem(); break; }
        fn(rb);
    }
    // The loop ends alike on a marker, the end of the data and a failed read; the filer's status
    // is what tells a failure from a normal end.
    return f->filerStatus();
}

// Lines and texts, the commonest entities, read their groups straight from
// the file's tag reader: code from the tag, value converted in place, no
// result buffer and no virtual call a group. Each group is taken by the rule
// the result-buffer path below gives it, so the objects, repairs, notes and
// errors are the same for any input.
class ZkDxfFields {
public:
    // Gives null when the shortcut is switched off or the filer has no tag reader behind it; the
    // caller then takes the result-buffer path.
    static ZkDxfTagReader* direct(AcDbDxfFiler* f);
    // A 102 group's braces after the group: reactors and the extension dictionary.
    static void braces(AcDbObject* o, AcDbDxfFiler* f, const wchar_t* g, bool reading);
    // Direct counterpart of AcDbObject::dxfInFields: handles, owner and brace groups, stopping
    // before the first other group.
    static Acad::ErrorStatus object(AcDbObject* o, ZkDxfTagReader* t);
    // Direct counterpart of AcDbEntity::dxfInFields. It runs object() first and leaves the reader
    // at the entity's own subclass.
    static Acad::ErrorStatus entity(AcDbEntity* e, ZkDxfTagReader* t);
    // The entity part read: its colour from the last 420 or 62 (-1: none),
    // and layer "0" and BYLAYER where none was named.
    static void entityDone(AcDbEntity* e, AcDbDatabase* db, int aci, int32_t rgb);
    // One common group at t->pos(), read and taken (aci and rgb as above).
    static Acad::ErrorStatus common(AcDbEntity* e, ZkDxfTagReader* t, int c, int& aci, int32_t& rgb);
    // Transparency (440, its filed value v), material (347) or plot style
    // name (390, id): taken; a handle read as naming nothing is null.
    static void seldom(AcDbEntity* e, int c, Adesk::Int32 v, AcDbObjectId id);
    // The common groups in [from, to) that the entity part does not read
    // (passed over on the way to its marker, or past it to the end of the
    // object), taken in order; the reader is left where it was. Groups the
    // subclasses read again are read quietly: a bad value is reported once.
    static void otherCommon(AcDbEntity* e, ZkDxfTagReader* t, size_t from, size_t to, int& aci, int32_t& rgb, bool readAgain = true);
    // The entity's marker looked for from where the object part ended: the
    // common groups passed over before it are taken.
    static void entityMarker(AcDbEntity* e, ZkDxfTagReader* t, int& aci, int32_t& rgb);
    static Acad::ErrorStatus line(AcDbLine* l, ZkDxfTagReader* t);
    static Acad::ErrorStatus text(AcDbText* x, ZkDxfTagReader* t);
};

// ---- AcDbObject
Acad::ErrorStatus AcDbObject::dxfOutFields(AcDbDxfFiler* f) const {
    ZkDxfTextWriter* w = ZkDxfTextWriter::direct(f);
    bool dimStyle = w ? w->isKind(this, AcDbDimStyleTableRecord::desc()) : AcDbDimStyleTableRecord::cast(this) != nullptr;
    // Dimension style records file their handle under 105, other objects under 5. The readers
    // below accept either code.
    f->writeAcDbHandle(dimStyle ? 105 : 5, handle());
    const AcDbObjectIdArray& m_reactors = persistentReactors();
    if (!m_reactors.isEmpty()) {
        f->writeString(102, L"{ACAD_REACTORS");
        for (auto& r : m_reactors) f->writeObjectId(330, r);
        f->writeString(102, L"}");
    }
    AcDbObjectId m_extDict = extensionDictionary();
    // An erased or invalid dictionary is not written, so the file gets no pointer to an object
    // that is gone.
    if (!m_extDict.isNull() && m_extDict.isValid() && !m_extDict.isErased()) {
        f->writeString(102, L"{ACAD_XDICTIONARY");
        f->writeObjectId(360, m_extDict);
        f->writeString(102, L"}");
    }
    // The 330 group goes out even without an owner, from a buffer cleared to zero so that no stray
    // memory reaches the filer.
    if (m_owner.isNull()) {
        resbuf rb;
        memset(&rb, 0, sizeof rb);
        rb.restype = 330;
        f->writeItem(rb);
    } else {
        f->writeObjectId(330, m_owner);
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbObject::dxfInFields(AcDbDxfFiler* f) {
    // Only the groups every object has; the first other group ends this part
    // (files without subclass markers go straight on to the fields).
    ZkDxfTagReader* t = ZkDxfTagReader::direct(f);
    // The file reader works on a database of its own, reading.
    AcDbDatabase* db = t ? t->database() : nullptr;
    // This flag decides whether owner, reactors and extension dictionary are stored. Outside a
    // file read those groups are still consumed, so that the position stays right, but the object
    // keeps the links it has.
    bool reading = t ? db && db->impl()->reading : isReading(f);
    resbuf rb;
    while (!f->atEOF()) {
        if (t) {
            // Handles are the reader's; other groups are left unread for the subclasses.
            int next = t->nextCode();
            if (next == 5 || next == 105) { t->skip(); continue; }
            if (next != 102 && next != 330) break;
        }
        if (f->readItem(&rb) != Acad::eOk) break;
        int c = rb.restype;
        // The codes are tested again although nextCode was just looked at: readItem may pass over
        // a dropped value and return the group after it, which can be of a different kind.
        if (c == 5 || c == 105) continue;
        if (c == 102) {
            ZkDxfFields::braces(this, f, rb.resval.rstring ? rb.resval.rstring : L"", reading);
            continue;
        }
        if (c == 330) {
            if (reading) m_owner = t ? t->lastId() : idOf(rb);
            continue;
        }
        // The group belongs to a subclass, so it is given back; losing it here would lose, for
        // example, the subclass marker.
        f->pushBackItem();
        break;
    }
    return f->filerStatus();
}
// Called with the opening 102 group already read. It consumes everything up to the next 102 group,
// including the contents of applications it does not know, so that their 330 or 360 groups are not
// taken for the object's own.
void ZkDxfFields::braces(AcDbObject* o, AcDbDxfFiler* f, const wchar_t* g, bool reading) {
    if (wcscmp(g, L"}") == 0) return;
    bool reactors = wcscmp(g, L"{ACAD_REACTORS") == 0, xdict = wcscmp(g, L"{ACAD_XDICTIONARY") == 0;
    // The filed list replaces the old one. Without this, reading into an object that already has
    // reactors would append the same ids a second time.
    if (reactors && reading && o->m_extras) o->m_extras->reactors.removeAll();
    resbuf rb;
    while (!f->atEOF() && f->readItem(&rb) == Acad::eOk) {
        if (rb.restype == 102) break;
        // The group has been read by now, so skipping here drops its value while still moving
        // towards the closing brace.
        if (!reading) continue;
        if (reactors && rb.restype == 330) { AcDbObjectId r = idOf(rb); if (!r.isNull()) o->extras().reactors.append(r); }
        if (xdict && rb.restype == 360) o->setExtensionDictionaryId(idOf(rb));
    }
    o->dropEmptyExtras();
}

// ---- AcDbEntity
Acad::ErrorStatus AcDbEntity::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    ZkDxfTextWriter* w = ZkDxfTextWriter::direct(f);
    // The direct writer takes the marker as narrow characters with their count, here 10 for
    // AcDbEntity. The count must be changed together with the text.
    if (w) w->tag(100, "AcDbEntity", 10);
    else f->writeString(100, L"AcDbEntity");
    AcDbDatabase* db = database();
    // Group 67 marks paper space. The null test matters when neither the entity nor the database
    // has an id to compare, since two null ids would match.
    if (db && ownerId() == db->paperSpaceId() && !ownerId().isNull()) f->writeInt16(67, 1);
    // The records' own names, not copies of them.
    auto nameOf = [w](AcDbObjectId id) -> const ACHAR* {
        // The object is taken straight from the id's stub, and an id with nothing behind it gives
        // an empty name. The pointer returned belongs to the record, so it is used at once and not
        // kept.
        AcDbObject* o = id.isValid() ? id.stub()->obj : nullptr;
        bool record = w ? w->isKind(o, AcDbSymbolTableRecord::desc()) : AcDbSymbolTableRecord::cast(o) != nullptr;
        const AcDbSymbolTableRecord* r = record ? static_cast<const AcDbSymbolTableRecord*>(o) : nullptr;
        return r && r->name() ? r->name() : L"";
    };
    const ACHAR* ln = nameOf(m_layerId);
    // A layer without a usable name is written as "0", which matches the reader, where an empty
    // layer name also means "0".
    if (w) w->tagW(8, *ln ? ln : L"0");
    else f->writeString(8, *ln ? ln : L"0");
    // BYLAYER is the default and is left out; entityDone puts it back where no linetype was named.
    // Without a database there is nothing to compare with, so a linetype that has a name is
    // written.
    if (!m_linetypeId.isNull() && (!db || m_linetypeId != db->byLayerLinetype())) {
        const ACHAR* lt = nameOf(m_linetypeId);
        if (*lt) f->writeString(6, lt);
    }
    // Only objects this drawing holds are named: a handle must lead somewhere.
    auto held = [db](AcDbObjectId id) { return !id.isNull() && id.isValid() && !id.isErased() && (!db || id.database() == db); };
    AcDbObjectId material = materialId(), plotStyleName = plotStyleNameId();
    if (held(material)) f->writeObjectId(347, material);
    if (m_color.isByColor()) {
        // The 7 is a stand-by index for readers that know no true colour. On reading, 420 wins
        // over 62, so the index does not replace the RGB value.
        f->writeInt16(62, 7);
        f->writeInt32(420, (Adesk::Int32)m_color.rgb());
    } else if (m_color.colorIndex() != 256) {
        // Index 256 means BYLAYER and is not written. The same goes for the properties below: a
        // value equal to the default has no group.
        f->writeInt16(62, (Adesk::Int16)m_color.colorIndex());
    }
    if (m_lineweight != AcDb::kLnWtByLayer) f->writeInt16(370, (Adesk::Int16)m_lineweight);
    if (m_ltscale != 1.0) f->writeDouble(48, m_ltscale);
    if (m_visibility == AcDb::kInvisible) f->writeInt16(60, 1);
    AcCmTransparency tr = transparency();
    if (!tr.isByLayer()) f->writeInt32(440, (Adesk::Int32)tr.serializeOut());
    if (held(plotStyleName)) f->writeObjectId(390, plotStyleName);
    return f->filerStatus();
}
// Whether the record behind id is (still) named name, case aside.
static bool recordNamed(AcDbObjectId id, const std::wstring& name) {
    // Needed because a remembered id can outlive its name: the record may have been renamed since,
    // and then the cached answer would be wrong.
    const AcDbSymbolTableRecord* r = zkObjectAs<AcDbSymbolTableRecord>(id);
    const ACHAR* n = r ? r->name() : nullptr;
    if (!n) return false;
    size_t i = 0;
    for (; i < name.size() && n[i]; ++i)
        if (n[i] != name[i] && std::towlower(n[i]) != std::towlower(name[i])) return false;
    // Both strings must end together. With name "Wall" and record "Walls" the loop stops at i = 4,
    // where n[4] is still 's', so the result is false.
    return i == name.size() && !n[i];
}
// Looks a name up in a symbol table, first among the last few answers, then in the table itself. A
// missing name yields a null id, or a new layer record when createLayer is set, so createLayer may
// be true only with the layer table.
static AcDbObjectId recordByName(AcDbDatabase* db, AcDbObjectId table, const std::wstring& name, bool createLayer) {
    AcDbObjectId id;
    if (!db || !table.isValid()) return id;
    // Drawings name the same few records over and over.
    struct Last { uint64_t serial = 0; AcDbStub* table = nullptr; std::wstring name; AcDbObjectId id; };
    // Kept per thread, so no lock is needed. The four slots are refilled in turn through next, the
    // oldest answer going first.
    static thread_local Last last[4];
    static thread_local int next = 0;
    // The database's serial is compared as well as its address, since a new database may be
    // allocated where an old one was. An id that is erased, moved or renamed fails a later test
    // and the table is asked again.
    for (auto& l : last)
        if (l.serial == db->impl()->serial && l.table == table.stub() && l.name == name && l.id.isValid() && !l.id.isErased() && l.id.database() == db &&
            recordNamed(l.id, name))
            return l.id;
    AcDbSymbolTable* t = zkObjectAs<AcDbSymbolTable>(table);
    if (!t) return id;
    if (t->getAt(name.c_str(), id) == Acad::eOk) {
        Last& l = last[next++ & 3];
        l.serial = db->impl()->serial;
        l.table = table.stub();
        l.name = name;
        l.id = id;
        return id;
    }
    // For linetypes and text styles an unknown name ends here, and the entity readers then keep
    // the value they had.
    if (!createLayer) return id;
    // A layer named by an entity but missing from the table is made, as AutoCAD does.
    auto* l = new AcDbLayerTableRecord;
    l->setNameRaw(name);
    l->setLinetypeObjectId(db->continuousLinetype());
    // Until add succeeds the new record belongs to this function, so a failure must delete it.
    if (db->impl()->add(l, table, id) != Acad::eOk) { delete l; return AcDbObjectId(); }
    if (!db->impl()->reading) l->close();
    // The record is in the database by now, but its table does not know it yet. Without this step
    // the next entity on the same layer would not find it and would make another.
    t->addRaw(id, name);
    return id;
}
// The record a name group just read names; the file reader remembers the
// names as written, so each is looked up once per file (and decoded, by
// nameOf, only then).
template <class NameOf>
static AcDbObjectId namedRecordOf(ZkDxfTagReader* t, AcDbDatabase* db, AcDbObjectId table, NameOf nameOf, bool createLayer,
                                  const wchar_t* ifEmpty) {
    // The key is the value's raw bytes with their length, together with the table, because a layer
    // and a linetype may share a name. Without a reader or a cache raw stays null and the lookup
    // goes by the decoded name.
    size_t n = 0;
    const char* raw = t && t->nameCache() ? t->lastValue(n) : nullptr;
    AcDbObjectId id = raw ? t->nameCache()->find(table, raw, n) : AcDbObjectId();
    if (!id.isNull()) return id;
    std::wstring name = nameOf();
    // The substitute is applied before the lookup, so an empty raw value is then remembered as the
    // record of the substitute name.
    if (name.empty() && ifEmpty) name = ifEmpty;
    id = recordByName(db, table, name, createLayer);
    // Names that were not found are not remembered, so they are looked up again if they turn up
    // later.
    if (raw && !id.isNull()) t->nameCache()->add(table, raw, n, id);
    return id;
}
static AcDbObjectId namedRecord(AcDbDxfFiler* f, AcDbDatabase* db, AcDbObjectId table, const resbuf& rb, bool createLayer,
                                const wchar_t* ifEmpty = nullptr) {
    return namedRecordOf(ZkDxfTagReader::direct(f), db, table, [&rb] { return str(rb); }, createLayer, ifEmpty);
}
// The same for the name group t passed over last, as the result buffer would hold it.
static AcDbObjectId namedRecord(ZkDxfTagReader* t, AcDbDatabase* db, AcDbObjectId table, bool createLayer, const wchar_t* ifEmpty = nullptr) {
    // Going through c_str() cuts the text at an embedded null character, where a result buffer's
    // string would end too.
    return namedRecordOf(t, db, table, [t] { return std::wstring(t->lastText().c_str()); }, createLayer, ifEmpty);
}
// The common groups; the first other group belongs to the entity's own class.
static bool isCommon(int c) {
    // Codes 430, 67, 348 and 284 are listed though no reader here stores them. Were they missing,
    // one of them would end the common part early and leave the groups after it unread by the
    // loop.
    switch (c) {
    case 8: case 6: case 62: case 420: case 430: case 440: case 370: case 48: case 60: case 67: case 347: case 348: case 390: case 284:
        return true;
    default:
        return false;
    }
}
Acad::ErrorStatus AcDbEntity::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dxfInFields(f);
    if (es != Acad::eOk) return es;
    AcDbDatabase* db = f->database();
    // The colour is collected in two locals and set at the end by entityDone, so the result does
    // not depend on whether 62 or 420 comes first.
    int aci = -1;
    int32_t rgb = -1;
    resbuf item;
    ZkDxfTagReader* t = ZkDxfTagReader::direct(f);
    if (t) ZkDxfFields::entityMarker(this, t, aci, rgb);
    else f->atSubclassData(L"AcDbEntity");
    while (!f->atEOF()) {
        if (t && !isCommon(t->nextCode())) break;
        if (f->readItem(&item) != Acad::eOk) break;
        // Reached when a dropped value made readItem go on to a group outside the common part;
        // that group is left for the subclass.
        if (!isCommon(item.restype)) { f->pushBackItem(); break; }
        const resbuf& rb = item;
        switch (rb.restype) {
        case 8: {
            // a layer without a name is layer "0", as the writer names it
            AcDbObjectId l = namedRecord(f, db, db ? db->layerTableId() : AcDbObjectId(), rb, true, L"0");
            // A null id means that the layer was neither found nor made, and the entity keeps the
            // layer it had.
            if (!l.isNull()) m_layerId = l;
            break;
        }
        case 6: {
            AcDbObjectId l = namedRecord(f, db, db ? db->linetypeTableId() : AcDbObjectId(), rb, false);
            if (!l.isNull()) m_linetypeId = l;
            break;
        }
        // The sign is dropped, so -3 gives colour 3. A negative index carries a meaning for
        // layers, not for entities.
        case 62: aci = rb.resval.rint < 0 ? -rb.resval.rint : rb.resval.rint; break;
        case 420: rgb = rb.resval.rlong; break;
        case 370: if (zkIsLineWeight(rb.resval.rint)) m_lineweight = (Adesk::Int16)rb.resval.rint; break;
        // A zero or negative linetype scale is replaced by 1.0, so later code can divide by the
        // scale or step along it.
        case 48: m_ltscale = rb.resval.rreal > 0 ? rb.resval.rreal : 1.0; break;
        case 60: m_visibility = rb.resval.rint ? AcDb::kInvisible : AcDb::kVisible; break;
        // The long and the id are read from the same value field, so one of them is meaningless
        // for a given code. That does no harm because seldom uses the long for 440 alone and the
        // id for the other two.
        case 440: case 347: case 390: ZkDxfFields::seldom(this, rb.restype, rb.resval.rlong, idOf(rb)); break;
        default: break;
        }
    }
    es = f->filerStatus();
    // Common groups can also stand after the entity part. They are taken before entityDone, so a
    // late colour or layer still counts and the defaults fill only what is really absent.
    if (t && es == Acad::eOk) ZkDxfFields::otherCommon(this, t, t->pos(), t->end(), aci, rgb);
    ZkDxfFields::entityDone(this, db, aci, rgb);
    return es;
}

// ---- line, circle, text
Acad::ErrorStatus AcDbLine::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    if (ZkDxfTextWriter* w = ZkDxfTextWriter::direct(f)) {
        w->tag(100, "AcDbLine", 8);
        if (m_thickness != 0) w->real(39, m_thickness);
        w->point(10, m_start);
        w->point(11, m_end);
    } else {
        f->writeString(100, L"AcDbLine");
        if (m_thickness != 0) f->writeDouble(39, m_thickness);
        f->writePoint3d(10, m_start);
        f->writePoint3d(11, m_end);
    }
    // The Z axis is the default direction and is left out.
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbLine::dxfInFields(AcDbDxfFiler* f) {
    // The shortcut covers the whole object, base parts included, so nothing of the code below may
    // run after it.
    if (ZkDxfTagReader* t = ZkDxfFields::direct(f)) return ZkDxfFields::line(this, t);
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    f->atSubclassData(L"AcDbLine");
    return readGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 39: m_thickness = rb.resval.rreal; break;
        case 10: m_start = pt(rb); break;
        case 11: m_end = pt(rb); break;
        // A zero vector has no direction and cannot be normalised, so it is ignored and the former
        // normal stays. Other vectors are stored with unit length.
        case 210: if (!vec(rb).isZeroLength()) m_normal = vec(rb).normal(); break;
        default: break;
        }
    });
}
Acad::ErrorStatus AcDbCircle::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbCircle");
    if (m_thickness != 0) f->writeDouble(39, m_thickness);
    f->writePoint3d(10, m_center);
    f->writeDouble(40, m_radius);
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbCircle::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    f->atSubclassData(L"AcDbCircle");
    es = readGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 39: m_thickness = rb.resval.rreal; break;
        case 10: m_center = pt(rb); break;
        case 40: m_radius = rb.resval.rreal; break;
        case 210: if (!vec(rb).isZeroLength()) m_normal = vec(rb).normal(); break;
        default: break;
        }
    });
    // Written as a negated comparison so that NaN is refused too: NaN >= 0 is false. A radius of
    // exactly 0 is accepted.
    if (es == Acad::eOk && !(m_radius >= 0)) return f->setError(Acad::eInvalidInput, L"Circle radius must not be negative");
    return es;
}
// Writes the common entity part and the first AcDbText section without the vertical mode, which
// dxfOutFields adds under a second marker.
Acad::ErrorStatus AcDbText::dxfOutTextBody(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    ZkDxfTextWriter* w = ZkDxfTextWriter::direct(f);
    if (w) w->tag(100, "AcDbText", 8);
    else f->writeString(100, L"AcDbText");
    if (m_thickness != 0) f->writeDouble(39, m_thickness);
    f->writePoint3d(10, m_position);
    f->writeDouble(40, m_height);
    if (w) w->tagW(1, m_text.c_str());
    else f->writeString(1, m_text.c_str());
    // Radians become degrees here: a quarter turn, about 1.5708, is written as 90. The reader
    // divides by the same constant.
    if (m_rotation != 0) f->writeDouble(50, m_rotation * kDeg);
    if (m_width != 1) f->writeDouble(41, m_width);
    if (m_oblique != 0) f->writeDouble(51, m_oblique * kDeg);
    // without a style of its own a text reads back with the drawing's current one: name it
    std::wstring style = zkRecordName(m_style);
    if (style.empty() && database()) style = zkRecordName(database()->textstyle());
    if (!style.empty()) f->writeString(7, style.c_str());
    if (m_gen) f->writeInt16(71, (Adesk::Int16)m_gen);
    if (m_hmode != AcDb::kTextLeft) f->writeInt16(72, (Adesk::Int16)m_hmode);
    // The alignment point is written for texts that are not aligned by default. Where it is absent
    // the reader sets it to the insertion point.
    if (!isDefaultAlignment()) f->writePoint3d(11, m_align);
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
    return f->filerStatus();
}
// The marker is written a second time on purpose: a text has two sections of the same name, and
// group 73 belongs in the second.
Acad::ErrorStatus AcDbText::dxfOutFields(AcDbDxfFiler* f) const {
    dxfOutTextBody(f);
    if (ZkDxfTextWriter* w = ZkDxfTextWriter::direct(f)) w->tag(100, "AcDbText", 8);
    else f->writeString(100, L"AcDbText");
    if (m_vmode != AcDb::kTextBase) f->writeInt16(73, (Adesk::Int16)m_vmode);
    return f->filerStatus();
}
// Takes one group of the text body. It sets alignSeen when group 11 occurs and never clears it, so
// the caller must start it at false and pass it on to dxfInTextDone.
void AcDbText::dxfInTextGroup(AcDbDxfFiler* f, const resbuf& rb, bool& alignSeen) {
    AcDbDatabase* db = f->database();
    switch (rb.restype) {
    case 39: m_thickness = rb.resval.rreal; break;
    case 10: m_position = pt(rb); break;
    case 11: m_align = pt(rb); alignSeen = true; break;
    // A height of zero or less is ignored and the former value stays; group 41, the width factor,
    // is treated the same way.
    case 40: if (rb.resval.rreal > 0) m_height = rb.resval.rreal; break;
    case 1: m_text = str(rb); break;
    case 50: m_rotation = rb.resval.rreal / kDeg; break;
    case 41: if (rb.resval.rreal > 0) m_width = rb.resval.rreal; break;
    case 51: m_oblique = rb.resval.rreal / kDeg; break;
    case 7: {
        AcDbObjectId s = namedRecord(f, db, db ? db->textStyleTableId() : AcDbObjectId(), rb, false);
        if (!s.isNull()) m_style = s;
        break;
    }
    case 71: m_gen = rb.resval.rint; break;
    // The range is checked before the cast, so the member holds a listed mode; anything else
    // becomes left alignment.
    case 72: m_hmode = rb.resval.rint >= AcDb::kTextLeft && rb.resval.rint <= AcDb::kTextFit ? (AcDb::TextHorzMode)rb.resval.rint : AcDb::kTextLeft; break;
    case 210: if (!vec(rb).isZeroLength()) m_normal = vec(rb).normal(); break;
    default: break;
    }
}
// Must run once, after both text sections: before that it is not known whether an alignment point
// or a style will still come.
void AcDbText::dxfInTextDone(AcDbDxfFiler* f, bool alignSeen) {
    AcDbDatabase* db = f->database();
    if (!alignSeen) m_align = m_position;
    if (m_style.isNull() && db) m_style = db->textstyle();
}
Acad::ErrorStatus AcDbText::dxfInFields(AcDbDxfFiler* f) {
    if (ZkDxfTagReader* t = ZkDxfFields::direct(f)) return ZkDxfFields::text(this, t);
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    bool alignSeen = false;
    auto fn = [&](const resbuf& rb) {
        if (rb.restype == 73) m_vmode = rb.resval.rint >= AcDb::kTextBase && rb.resval.rint <= AcDb::kTextTop ? (AcDb::TextVertMode)rb.resval.rint : AcDb::kTextBase;
        else dxfInTextGroup(f, rb, alignSeen);
    };
    // Two sections share one marker name, so seeking and reading are done twice with the same
    // callback. Group 73 is therefore accepted in either section, and alignSeen lives across both.
    for (int pass = 0; pass < 2; ++pass) {
        f->atSubclassData(L"AcDbText");
        es = readGroups(f, fn);
        if (es != Acad::eOk) return es;
    }
    dxfInTextDone(f, alignSeen);
    return es;
}

// ---- lines and texts straight from the tags
namespace {
// A plain on/off switch that guards no other data, which is why relaxed atomic access is enough.
std::atomic<bool> g_directFields{true};
// The loop of readGroups and of the common groups: while the next group is
// one of the part's, it is read and taken. readItem passes over a dropped
// value and reads the group after it, whatever it is: that one is read
// before it is looked at, and given back when it is not the part's.
template <class Mine, class Take>
void groupsOf(ZkDxfTagReader* t, Mine mine, Take take) {
    while (!t->atEOF()) {
        // The part ends here without reading anything when the next group is not its own, so most
        // ends need no group to be given back.
        if (!mine(t->nextCode())) return;
        // Repeats after an aborted value. Say 8, 62, 100 follow and the 62 comes back as
        // eDxfReadAborted: the loop goes round, sees 100, reads it through any() and pushes it
        // back, leaving the marker for the subclass.
        for (;;) {
            if (t->filerStatus() != Acad::eOk || t->pos() >= t->end()) return;
            Acad::ErrorStatus es;
            int c = t->peekCode();
            if (mine(c)) {
                es = take(c);
            } else {
                es = t->any();
                if (es == Acad::eOk) { t->pushBackItem(); return; }
            }
            if (es == Acad::eOk) break;
            // An aborted value costs just that one group; a different error ends the part and is
            // seen by the caller in the filer's status.
            if (es != Acad::eDxfReadAborted) return;
        }
    }
}
bool notMarker(int c) { return c != 100; }
// Reads a group of a known kind into a local and stores it only when it converts.
template <class V, class Store>
Acad::ErrorStatus take(Acad::ErrorStatus (ZkDxfTagReader::*read)(V&), ZkDxfTagReader* t, Store store) {
    // v may be uninitialised until the read succeeds, so store must not run on failure. The member
    // then keeps its former value.
    V v;
    Acad::ErrorStatus es = (t->*read)(v);
    if (es == Acad::eOk) store(v);
    return es;
}
// Normals arrive as points from the tag reader; this overload gives them the zero-length test and
// normalising that the result-buffer path applies.
AcGeVector3d vec(const AcGePoint3d& p) { return AcGeVector3d(p.x, p.y, p.z); }
}  // namespace

// Returns the former setting, so a caller can put it back afterwards.
bool zkSetDxfDirectFields(bool on) { return g_directFields.exchange(on, std::memory_order_relaxed); }

// The switch governs the line and text shortcuts alone. AcDbObject and AcDbEntity ask
// ZkDxfTagReader::direct themselves and go on using the tag reader when it is off.
ZkDxfTagReader* ZkDxfFields::direct(AcDbDxfFiler* f) {
    return g_directFields.load(std::memory_order_relaxed) ? ZkDxfTagReader::direct(f) : nullptr;
}
Acad::ErrorStatus ZkDxfFields::object(AcDbObject* o, ZkDxfTagReader* t) {
    AcDbDatabase* db = t->database();
    bool reading = db && db->impl()->reading;
    while (!t->atEOF()) {
        int next = t->nextCode();
        if (next == 5 || next == 105) { t->skip(); continue; }
        if (next != 102 && next != 330) break;
        Acad::ErrorStatus es;
        // Follows the same retry rule as groupsOf, but cannot use it, because a 102 group pulls in
        // the groups after it and handles are passed over.
        for (;;) {
            if (t->filerStatus() != Acad::eOk || t->pos() >= t->end()) return t->filerStatus();
            int c = t->peekCode();
            if (c == 330) {
                // The id is read even when it will not be stored, since reading is what moves past
                // the group.
                es = take(&ZkDxfTagReader::objectId, t, [&](AcDbObjectId id) { if (reading) o->m_owner = id; });
            } else if (c == 102) {
                const std::wstring* g = nullptr;
                es = t->string(g);
                braces(o, t, g->c_str(), reading);
            } else {
                es = t->any();
                // A handle that follows a dropped value is simply consumed; any other group here
                // starts the subclass part and is put back.
                if (es == Acad::eOk && c != 5 && c != 105) { t->pushBackItem(); return t->filerStatus(); }
            }
            if (es != Acad::eDxfReadAborted) break;
        }
        if (es != Acad::eOk) break;
    }
    return t->filerStatus();
}
Acad::ErrorStatus ZkDxfFields::common(AcDbEntity* e, ZkDxfTagReader* t, int c, int& aci, int32_t& rgb) {
    AcDbDatabase* db = t->database();
    switch (c) {
    case 8: {
        // The value is passed over undecoded. namedRecord then tries its raw bytes in the name
        // cache and decodes them only on a miss, so this call must come directly before it.
        t->passString();
        AcDbObjectId l = namedRecord(t, db, db ? db->layerTableId() : AcDbObjectId(), true, L"0");
        if (!l.isNull()) e->m_layerId = l;
        return Acad::eOk;
    }
    case 6: {
        t->passString();
        AcDbObjectId l = namedRecord(t, db, db ? db->linetypeTableId() : AcDbObjectId(), false);
        if (!l.isNull()) e->m_linetypeId = l;
        return Acad::eOk;
    }
    case 62: return take(&ZkDxfTagReader::int16, t, [&](Adesk::Int16 v) { aci = v < 0 ? -v : v; });
    case 420: return take(&ZkDxfTagReader::int32, t, [&](Adesk::Int32 v) { rgb = v; });
    case 370: return take(&ZkDxfTagReader::int16, t, [&](Adesk::Int16 v) { if (zkIsLineWeight(v)) e->m_lineweight = v; });
    case 48: return take(&ZkDxfTagReader::real, t, [&](double v) { e->m_ltscale = v > 0 ? v : 1.0; });
    case 60: return take(&ZkDxfTagReader::int16, t, [&](Adesk::Int16 v) { e->m_visibility = v ? AcDb::kInvisible : AcDb::kVisible; });
    case 440: return take(&ZkDxfTagReader::int32, t, [&](Adesk::Int32 v) { seldom(e, c, v, AcDbObjectId()); });
    case 347: case 390: return take(&ZkDxfTagReader::objectId, t, [&](AcDbObjectId id) { seldom(e, c, 0, id); });
    // Common codes without a member here are read and dropped, which keeps the reader moving.
    default: return t->any();
    }
}
void ZkDxfFields::seldom(AcDbEntity* e, int c, Adesk::Int32 v, AcDbObjectId id) {
    // The three properties can be set only together, so the present values are fetched first and
    // the two that the group does not concern are handed back unchanged.
    AcCmTransparency t = e->transparency();
    AcDbObjectId material = e->materialId(), plotStyleName = e->plotStyleNameId();
    if (c == 440) t.serializeIn((Adesk::UInt32)v);
    else if (c == 347) material = id;
    else plotStyleName = id;
    e->setSeldomProperties(t, material, plotStyleName);
}
void ZkDxfFields::otherCommon(AcDbEntity* e, ZkDxfTagReader* t, size_t from, size_t to, int& aci, int32_t& rgb, bool readAgain) {
    if (!t->lateCommon()) return;
    // The scan moves the reader to each group it takes, so the position is kept here and restored
    // at the end. The subclass would otherwise begin reading in the wrong place.
    const size_t at = t->pos();
    bool inBraces = false, found = false;
    for (size_t q = from; q < to; ++q) {
        int c = t->codeAt(q);
        // Application groups in braces are the application's; what follows an
        // embedded object's marker belongs to that object.
        if (c == 102) {
            std::string v = t->raw(q);
            // A 102 value with an opening brace starts an application group, and one without it
            // ends the group. Until then codes such as 8 or 62 are not the entity's.
            inBraces = v.find('{') != std::string::npos;
            continue;
        }
        if (c == 101) break;
        if (inBraces) continue;
        switch (c) {
        case 48:
            // a text's column width in newer files
            if (AcDbMText::cast(e)) break;
            [[fallthrough]];
        case 8: case 6: case 62: case 420: case 370: case 60: case 440: case 347: case 390:
            // Quiet mode is switched on at the first group found rather than up front, so an
            // object without late groups has neither mode nor position touched.
            if (!found) { t->setQuiet(readAgain); found = true; }
            t->setPos(q);
            common(e, t, c, aci, rgb);
            break;
        default: break;
        }
    }
    if (found) {
        t->setQuiet(false);
        t->setPos(at);
    }
}
void ZkDxfFields::entityMarker(AcDbEntity* e, ZkDxfTagReader* t, int& aci, int32_t& rgb) {
    size_t before = t->pos();
    // After a successful seek the reader stands one past the marker. With before = 4 and the
    // marker at tag 7, pos() is 8, and tags 4 to 6 are scanned. If pos() is before + 1, nothing
    // was passed over. These groups are not read again, so their bad values are reported now.
    if (t->atSubclassData("AcDbEntity", 10, L"AcDbEntity") && t->pos() > before + 1) otherCommon(e, t, before, t->pos() - 1, aci, rgb, false);
}
Acad::ErrorStatus ZkDxfFields::entity(AcDbEntity* e, ZkDxfTagReader* t) {
    Acad::ErrorStatus es = object(e, t);
    if (es != Acad::eOk) return es;
    AcDbDatabase* db = t->database();
    int aci = -1;
    int32_t rgb = -1;
    entityMarker(e, t, aci, rgb);
    groupsOf(t, isCommon, [&](int c) { return common(e, t, c, aci, rgb); });
    es = t->filerStatus();
    // The scan starts where the common part stopped and is skipped after an error, when the
    // position can no longer be relied on.
    if (es == Acad::eOk) otherCommon(e, t, t->pos(), t->end(), aci, rgb);
    // Runs after a read error as well, so the entity still gets a layer and a linetype.
    entityDone(e, db, aci, rgb);
    return es;
}
void ZkDxfFields::entityDone(AcDbEntity* e, AcDbDatabase* db, int aci, int32_t rgb) {
    // The RGB value is packed as red, green, blue from the high byte down: 16744448 is hex FF8000
    // and gives 255, 128, 0. Without one the index counts, and an index above 257, such as 300,
    // becomes 256, which is BYLAYER. With neither, the colour stays as it was.
    if (rgb >= 0) e->m_color.setRGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    else if (aci >= 0) e->m_color.setColorIndex((Adesk::UInt16)(aci > 257 ? 256 : aci));
    if (e->m_layerId.isNull() && db) e->m_layerId = db->layerZero();
    if (e->m_linetypeId.isNull() && db) e->m_linetypeId = db->byLayerLinetype();
}
Acad::ErrorStatus ZkDxfFields::line(AcDbLine* l, ZkDxfTagReader* t) {
    Acad::ErrorStatus es = entity(l, t);
    if (es != Acad::eOk) return es;
    t->atSubclassData("AcDbLine", 8, L"AcDbLine");
    // The part runs to the next marker, not to the first unknown code, so groups the line does not
    // use are read and dropped in between.
    groupsOf(t, notMarker, [&](int c) -> Acad::ErrorStatus {
        switch (c) {
        case 39: return take(&ZkDxfTagReader::real, t, [&](double v) { l->m_thickness = v; });
        case 10: return take(&ZkDxfTagReader::point, t, [&](const AcGePoint3d& p) { l->m_start = p; });
        case 11: return take(&ZkDxfTagReader::point, t, [&](const AcGePoint3d& p) { l->m_end = p; });
        case 210: return take(&ZkDxfTagReader::point, t, [&](const AcGePoint3d& p) { if (!vec(p).isZeroLength()) l->m_normal = vec(p).normal(); });
        default: return t->any();
        }
    });
    return t->filerStatus();
}
Acad::ErrorStatus ZkDxfFields::text(AcDbText* x, ZkDxfTagReader* t) {
    Acad::ErrorStatus es = entity(x, t);
    if (es != Acad::eOk) return es;
    AcDbDatabase* db = t->database();
    bool alignSeen = false;
    // The counterpart of dxfInTextGroup plus group 73. The limits and fallbacks are the same in
    // both and have to be changed together.
    auto group = [&](int c) -> Acad::ErrorStatus {
        switch (c) {
        case 73:
            return take(&ZkDxfTagReader::int16, t, [&](Adesk::Int16 v) {
                x->m_vmode = v >= AcDb::kTextBase && v <= AcDb::kTextTop ? (AcDb::TextVertMode)v : AcDb::kTextBase;
            });
        case 39: return take(&ZkDxfTagReader::real, t, [&](double v) { x->m_thickness = v; });
        case 10: return take(&ZkDxfTagReader::point, t, [&](const AcGePoint3d& p) { x->m_position = p; });
        case 11: return take(&ZkDxfTagReader::point, t, [&](const AcGePoint3d& p) { x->m_align = p; alignSeen = true; });
        case 40: return take(&ZkDxfTagReader::real, t, [&](double v) { if (v > 0) x->m_height = v; });
        case 1: {
            const std::wstring* s = nullptr;
            Acad::ErrorStatus r = t->string(s);
            // Copying from c_str() ends the text at an embedded null character, as in the
            // result-buffer path.
            x->m_text.assign(s->c_str());
            return r;
        }
        case 50: return take(&ZkDxfTagReader::real, t, [&](double v) { x->m_rotation = v / kDeg; });
        case 41: return take(&ZkDxfTagReader::real, t, [&](double v) { if (v > 0) x->m_width = v; });
        case 51: return take(&ZkDxfTagReader::real, t, [&](double v) { x->m_oblique = v / kDeg; });
        case 7: {
            t->passString();
            AcDbObjectId s = namedRecord(t, db, db ? db->textStyleTableId() : AcDbObjectId(), false);
            if (!s.isNull()) x->m_style = s;
            return Acad::eOk;
        }
        case 71: return take(&ZkDxfTagReader::int16, t, [&](Adesk::Int16 v) { x->m_gen = v; });
        case 72:
            return take(&ZkDxfTagReader::int16, t, [&](Adesk::Int16 v) {
                x->m_hmode = v >= AcDb::kTextLeft && v <= AcDb::kTextFit ? (AcDb::TextHorzMode)v : AcDb::kTextLeft;
            });
        case 210: return take(&ZkDxfTagReader::point, t, [&](const AcGePoint3d& p) { if (!vec(p).isZeroLength()) x->m_normal = vec(p).normal(); });
        default: return t->any();
        }
    };
    for (int pass = 0; pass < 2; ++pass) {
        t->atSubclassData("AcDbText", 8, L"AcDbText");
        groupsOf(t, notMarker, group);
        es = t->filerStatus();
        if (es != Acad::eOk) return es;
    }
    // The same closing step as in the other path, so the defaults for alignment point and style
    // have one home.
    x->dxfInTextDone(t, alignSeen);
    return es;
}

// ---- symbol tables and records (the table header is written by the drawing writer)
Acad::ErrorStatus AcDbSymbolTable::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbSymbolTable");
    f->writeInt16(70, (Adesk::Int16)numRecords());
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSymbolTable::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // The groups under these markers, the record count among them, are read and dropped. Dimension
    // style tables have a marker of their own, and the loop goes on until neither is found.
    while (f->atSubclassData(L"AcDbSymbolTable") || f->atSubclassData(L"AcDbDimStyleTable"))
        readGroups(f, [](const resbuf&) {});
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSymbolTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    // Just the marker is written here; name and flags follow under the marker of the derived
    // record class.
    return f->writeString(100, L"AcDbSymbolTableRecord");
}
// Moves past the shared marker and reads no fields, because readRecord takes the name and flags in
// the derived part.
Acad::ErrorStatus AcDbSymbolTableRecord::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dxfInFields(f);
    if (es != Acad::eOk) return es;
    f->atSubclassData(L"AcDbSymbolTableRecord");
    return f->filerStatus();
}
// The name and flags of every record, then its own groups.
template <class F>
static Acad::ErrorStatus readRecord(AcDbSymbolTableRecord* r, AcDbDxfFiler* f, const ACHAR* marker, F fn) {
    f->atSubclassData(marker);
    Acad::ErrorStatus es = readGroups(f, [&](const resbuf& rb) {
        // Groups 2 and 70 are taken here and never reach fn, so a record's own callback cannot
        // handle these two codes.
        if (rb.restype == 2) r->setNameRaw(str(rb));
        else if (rb.restype == 70) r->setFlags(rb.resval.rint);
        else fn(rb);
    });
    // Files without subclass markers keep everything in one run.
    while (es == Acad::eOk && !f->atEOF()) {
        resbuf rb;
        if (f->readItem(&rb) != Acad::eOk) break;
        // Markers are stepped over instead of ending the loop, so everything left in the record is
        // offered to fn. A code that occurs again later replaces the earlier value.
        if (rb.restype == 100) continue;
        if (rb.restype == 2) r->setNameRaw(str(rb));
        else if (rb.restype == 70) r->setFlags(rb.resval.rint);
        else fn(rb);
    }
    // Shape-file styles have no name; every other record needs one.
    bool shapeStyle = AcDbTextStyleTableRecord::cast(r) && (r->flags() & 1);
    // Checked after both loops, since the name may stand in either, and only while the filer has
    // no error, so that an earlier error is not overwritten.
    if (f->filerStatus() == Acad::eOk && std::wstring(r->name()).empty() && !shapeStyle)
        return f->setError(Acad::eMissingDxfField, L"Table record without a name");
    return f->filerStatus();
}
// The flags are passed in rather than taken from the record, because layers and views build some
// of the bits from members of their own.
static void writeRecordHead(const AcDbSymbolTableRecord* r, AcDbDxfFiler* f, const ACHAR* marker, int flags) {
    f->writeString(100, marker);
    f->writeString(2, r->name());
    f->writeInt16(70, (Adesk::Int16)flags);
}

Acad::ErrorStatus AcDbBlockTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    // This record writes its name itself instead of through writeRecordHead, as the layout id
    // stands between the name and group 70.
    AcDbSymbolTableRecord::dxfOutFields(f);
    f->writeString(100, L"AcDbBlockTableRecord");
    f->writeString(2, name());
    f->writeObjectId(340, m_layout);
    f->writeInt16(70, 0);
    f->writeInt16(280, m_explodable ? 1 : 0);
    f->writeInt16(281, 1);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbBlockTableRecord::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // Group 70 goes to the record flags in readRecord, so the callback is left with the layout and
    // the explodable switch.
    return readRecord(this, f, L"AcDbBlockTableRecord", [&](const resbuf& rb) {
        if (rb.restype == 340) m_layout = idOf(rb);
        else if (rb.restype == 280) m_explodable = rb.resval.rint != 0;
    });
}
Acad::ErrorStatus AcDbLayerTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbSymbolTableRecord::dxfOutFields(f);
    // Frozen is bit 1 and locked is bit 4, so a layer that is both files 5. The reader takes the
    // two apart again after its loop.
    writeRecordHead(this, f, L"AcDbLayerTableRecord", (m_frozen ? 1 : 0) | (m_locked ? 4 : 0));
    int aci = m_color.isByColor() ? 7 : m_color.colorIndex();
    // The index must lie in 1 to 255, because the sign of group 62 carries the off state: colour 3
    // on a layer that is off is filed as -3, and a 0 could not carry a sign.
    if (aci <= 0 || aci > 255) aci = 7;
    f->writeInt16(62, (Adesk::Int16)(m_off ? -aci : aci));
    if (m_color.isByColor()) f->writeInt32(420, (Adesk::Int32)m_color.rgb());
    AcDbObjectId lt = m_linetype;
    std::wstring ltName = zkRecordName(lt);
    f->writeString(6, ltName.empty() ? L"Continuous" : ltName.c_str());
    // Written only for layers that do not plot; a missing group means that the layer plots.
    if (!m_plottable) f->writeInt16(290, 0);
    f->writeInt16(370, (Adesk::Int16)m_lineweight);
    if (!m_plotStyle.isNull()) f->writeObjectId(390, m_plotStyle);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbLayerTableRecord::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(f);
    if (es != Acad::eOk) return es;
    AcDbDatabase* db = f->database();
    int32_t rgb = -1;
    es = readRecord(this, f, L"AcDbLayerTableRecord", [&](const resbuf& rb) {
        switch (rb.restype) {
        // The sign is the off state and the magnitude the colour, held to 255 at most: -3 gives an
        // off layer in colour 3, 300 gives colour 255.
        case 62: m_off = rb.resval.rint < 0; m_color.setColorIndex((Adesk::UInt16)std::min(255, std::abs((int)rb.resval.rint))); break;
        case 420: rgb = rb.resval.rlong; break;
        case 6: m_linetype = recordByName(db, db ? db->linetypeTableId() : AcDbObjectId(), str(rb), false); break;
        case 290: m_plottable = rb.resval.rint != 0; break;
        case 370: if (zkIsLineWeight(rb.resval.rint)) m_lineweight = (AcDb::LineWeight)rb.resval.rint; break;
        case 390: m_plotStyle = idOf(rb); break;
        default: break;
        }
    });
    // Taken from the flags after the loop, when group 70 has been seen wherever it stood.
    m_frozen = (flags() & 1) != 0;
    m_locked = (flags() & 4) != 0;
    // Set last, so a true colour replaces the index from group 62 whichever of the two came first.
    if (rgb >= 0) m_color.setRGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    return es;
}
Acad::ErrorStatus AcDbTextStyleTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbSymbolTableRecord::dxfOutFields(f);
    writeRecordHead(this, f, L"AcDbTextStyleTableRecord", flags());
    f->writeDouble(40, m_size);
    f->writeDouble(41, m_xscale);
    f->writeDouble(50, m_oblique * kDeg);
    f->writeInt16(71, m_genFlags);
    f->writeDouble(42, m_prior);
    f->writeString(3, m_file.c_str());
    f->writeString(4, m_bigFont.c_str());
    // A TrueType face goes into the file as the "ACAD" xdata of the record, after the fields
    // (unless the record carries that xdata itself, as read from a file).
    if (!m_typeface.empty() && !dynamic_cast<ZkRbDxfFiler*>(f) && !zkHasXdataApp(this, L"ACAD")) {
        // Extended data starts with the application name in 1001; the face name and the font flags
        // after it belong to that application, so the order of the three writes matters.
        f->writeString(1001, L"ACAD");
        f->writeString(1000, m_typeface.c_str());
        f->writeInt32(1071, zkTrueTypeFlags(m_bold, m_italic, m_charset, m_pitch));
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbTextStyleTableRecord::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(f);
    if (es != Acad::eOk) return es;
    return readRecord(this, f, L"AcDbTextStyleTableRecord", [&](const resbuf& rb) {
        switch (rb.restype) {
        case 40: m_size = rb.resval.rreal; break;
        // A width factor of zero or less is ignored, and the record keeps the one it has.
        case 41: if (rb.resval.rreal > 0) m_xscale = rb.resval.rreal; break;
        case 50: m_oblique = rb.resval.rreal / kDeg; break;
        case 71: m_genFlags = (Adesk::UInt8)rb.resval.rint; break;
        case 42: m_prior = rb.resval.rreal; break;
        case 3: m_file = str(rb); break;
        case 4: m_bigFont = str(rb); break;
        default: break;
        }
    });
}
Acad::ErrorStatus AcDbLinetypeTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbSymbolTableRecord::dxfOutFields(f);
    writeRecordHead(this, f, L"AcDbLinetypeTableRecord", flags());
    f->writeString(3, m_comments.c_str());
    f->writeInt16(72, 65);
    f->writeInt16(73, (Adesk::Int16)m_dashes.size());
    f->writeDouble(40, m_length);
    for (const Dash& d : m_dashes) {
        f->writeDouble(49, d.length);
        // The kind is worked out from the content: text gives 2, otherwise a non-zero shape number
        // gives 4, and a plain dash 0. Text wins when both are present.
        int type = !d.text.empty() ? 2 : (d.shape ? 4 : 0);
        f->writeInt16(74, (Adesk::Int16)type);
        // A plain dash ends after its 74 group; the style, scale, rotation and offset groups are
        // written for text and shape dashes.
        if (type) {
            f->writeInt16(75, (Adesk::Int16)d.shape);
            f->writeObjectId(340, d.style);
            f->writeDouble(46, d.scale);
            f->writeDouble(50, d.rotation * kDeg);
            f->writeDouble(44, d.offset.x);
            f->writeDouble(45, d.offset.y);
            if (!d.text.empty()) f->writeString(9, d.text.c_str());
        }
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbLinetypeTableRecord::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // Dashes are appended while reading, so the old pattern is cleared first or it would stay in
    // front of the new one.
    m_dashes.clear();
    return readRecord(this, f, L"AcDbLinetypeTableRecord", [&](const resbuf& rb) {
        // Fetched anew for each group, because push_back may move the array. It is null before the
        // first 49 group, and details that come that early are dropped.
        Dash* d = m_dashes.empty() ? nullptr : &m_dashes.back();
        switch (rb.restype) {
        case 3: m_comments = str(rb); break;
        case 40: m_length = rb.resval.rreal; break;
        // Group 49 opens a new dash, and the groups after it fill that one. The count filed in 73
        // is not used; the limit of 12000 bounds what a single record can allocate.
        case 49: if (m_dashes.size() < 12000) { m_dashes.push_back(Dash()); m_dashes.back().length = rb.resval.rreal; } break;
        case 75: if (d) d->shape = rb.resval.rint; break;
        case 340: if (d) d->style = idOf(rb); break;
        case 46: if (d) d->scale = rb.resval.rreal; break;
        case 50: if (d) d->rotation = rb.resval.rreal / kDeg; break;
        case 44: if (d) d->offset.x = rb.resval.rreal; break;
        case 45: if (d) d->offset.y = rb.resval.rreal; break;
        case 9: if (d) d->text = str(rb); break;
        default: break;
        }
    });
}
Acad::ErrorStatus AcDbViewTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbSymbolTableRecord::dxfOutFields(f);
    writeRecordHead(this, f, L"AcDbViewTableRecord", (m_paper ? 1 : 0) | flags());
    f->writeDouble(40, m_height);
    f->writePoint2d(10, m_center);
    f->writeDouble(41, m_width);
    f->writeVector3d(11, m_dir);
    f->writePoint3d(12, m_target);
    f->writeDouble(42, m_lens);
    f->writeDouble(43, 0);
    f->writeDouble(44, 0);
    f->writeDouble(50, m_twist * kDeg);
    f->writeInt16(71, 0);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbViewTableRecord::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(f);
    if (es != Acad::eOk) return es;
    es = readRecord(this, f, L"AcDbViewTableRecord", [&](const resbuf& rb) {
        switch (rb.restype) {
        case 40: m_height = rb.resval.rreal; break;
        case 41: m_width = rb.resval.rreal; break;
        // The centre is a 2D point, so the third coordinate of the buffer is left alone.
        case 10: m_center.set(rb.resval.rpoint[0], rb.resval.rpoint[1]); break;
        case 11: m_dir = vec(rb); break;
        case 12: m_target = pt(rb); break;
        case 42: m_lens = rb.resval.rreal; break;
        case 50: m_twist = rb.resval.rreal / kDeg; break;
        default: break;
        }
    });
    // Bit 1 of the flags marks a paper space view; it is read after the loop because readRecord
    // stores group 70 in the flags.
    m_paper = (flags() & 1) != 0;
    return es;
}
Acad::ErrorStatus AcDbRegAppTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbSymbolTableRecord::dxfOutFields(f);
    writeRecordHead(this, f, L"AcDbRegAppTableRecord", flags());
    return f->filerStatus();
}
Acad::ErrorStatus AcDbRegAppTableRecord::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // An application record consists of name and flags, which readRecord takes itself, so the
    // callback has nothing to do.
    return readRecord(this, f, L"AcDbRegAppTableRecord", [](const resbuf&) {});
}
Acad::ErrorStatus AcDbDimStyleTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbSymbolTableRecord::dxfOutFields(f);
    writeRecordHead(this, f, L"AcDbDimStyleTableRecord", flags());
// ZK_DIMVARS lists the dimension variables by kind, and these macros turn each entry into one
// write: n is the member and c the group code. A variable added to that list is therefore written
// without a change here.
#define ZK_DV_R(n, N, c, d) f->writeDouble(c, m_v->n);
// The variable with code 287 is in the list but is not written.
#define ZK_DV_S(n, N, c, d) if (c != 287) f->writeInt16(c, (Adesk::Int16)m_v->n);
// Empty strings have no group, whereas numbers and ids are written whatever their value.
#define ZK_DV_T(n, N, c) if (!m_v->n.empty()) f->writeString(c, m_v->n.c_str());
#define ZK_DV_I(n, N, c) f->writeObjectId(c, m_v->n);
    ZK_DIMVARS(ZK_DV_R, ZK_DV_S, ZK_DV_T, ZK_DV_I)
#undef ZK_DV_R
#undef ZK_DV_S
#undef ZK_DV_T
#undef ZK_DV_I
    return f->filerStatus();
}
Acad::ErrorStatus AcDbDimStyleTableRecord::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // setVar picks the variable by group code. It does not see codes 2 and 70, which readRecord
    // keeps for name and flags.
    return readRecord(this, f, L"AcDbDimStyleTableRecord", [&](const resbuf& rb) { setVar(rb.restype, rb); });
}

// ---- dictionaries, xrecords, groups, layouts
Acad::ErrorStatus AcDbDictionary::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbDictionary");
    if (m_hardOwner) f->writeInt16(280, 1);
    f->writeInt16(281, (Adesk::Int16)m_merge);
    for (auto& e : m_entries) {
        // Key and id are written as a pair, so an entry whose object is gone is skipped before its
        // key goes out.
        if (!e.id.isValid() || e.id.isErased()) continue;
        f->writeString(3, e.key.c_str());
        // The code itself tells the kind of ownership: 360 for hard, 350 for soft.
        f->writeObjectId(m_hardOwner ? 360 : 350, e.id);
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbDictionary::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dxfInFields(f);
    if (es != Acad::eOk) return es;
    f->atSubclassData(L"AcDbDictionary");
    m_entries.clear();
    // Holds the key from group 3 until the id that belongs to it arrives.
    std::wstring key;
    return readGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 280: m_hardOwner = rb.resval.rint != 0; break;
        case 281: m_merge = rb.resval.rint == kDrcReplace ? kDrcReplace : kDrcIgnore; break;
        case 3: key = str(rb); break;
        case 350:
        case 360: {
            AcDbObjectId id = idOf(rb);
            // An id without a key before it, or a key whose id is null, makes no entry.
            if (!id.isNull() && !key.empty()) setRaw(key, id);
            // A 360 entry makes the whole dictionary a hard owner, even where the 280 group is
            // missing.
            if (rb.restype == 360) m_hardOwner = true;
            // Cleared after each id, so that a second id in a row cannot be stored under the same
            // key and replace the first.
            key.clear();
            break;
        }
        default: break;
        }
    });
}
Acad::ErrorStatus AcDbXrecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbXrecord");
    f->writeInt16(280, 1);
    // The chain is a temporary one built from the stored items; it belongs to this function and is
    // released after the last group is written.
    resbuf* chain = rbItemsToChain(m_data->items);
    for (resbuf* r = chain; r; r = r->rbnext) f->writeItem(*r);
    acutRelRb(chain);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbXrecord::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dxfInFields(f);
    if (es != Acad::eOk) return es;
    f->atSubclassData(L"AcDbXrecord");
    m_data->items.clear();
    // Only the very first group can be the header 280. With 280, 280 the second is kept as data,
    // and if the record opens with another code, even the first 280 after it is data.
    bool first = true;
    resbuf rb;
    while (!f->atEOF()) {
        // Reads to the end of the object instead of using readGroups: an xrecord may hold any
        // code, and a 100 group among its data must not stop the reading.
        if (f->readItem(&rb) != Acad::eOk) break;
        if (first && rb.restype == 280) { first = false; continue; }
        first = false;
        resbuf copy = rb;
        // The link is cut so that the conversion appends this one group and does not follow
        // whatever the buffer pointed to.
        copy.rbnext = nullptr;
        rbItemsFromChain(&copy, m_data->items);
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbGroup::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbGroup");
    f->writeString(300, m_desc.c_str());
    f->writeInt16(70, m_anonymous ? 1 : 0);
    f->writeInt16(71, m_selectable ? 1 : 0);
    for (auto& id : m_ids)
        if (id.isValid() && !id.isErased()) f->writeObjectId(340, id);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbGroup::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dxfInFields(f);
    if (es != Acad::eOk) return es;
    f->atSubclassData(L"AcDbGroup");
    // The members read replace the old ones; without this a second read would list them twice.
    m_ids.clear();
    return readGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 300: m_desc = str(rb); break;
        case 70: m_anonymous = rb.resval.rint != 0; break;
        case 71: m_selectable = rb.resval.rint != 0; break;
        case 340: { AcDbObjectId id = idOf(rb); if (!id.isNull()) m_ids.push_back(id); break; }
        default: break;
        }
    });
}
// Writes a complete layout around the three values this class keeps: name, tab order and block
// record. The other groups are constants, and the reader does not bring them back.
Acad::ErrorStatus AcDbZkLayout::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbPlotSettings");
    f->writeString(1, L"");
    f->writeString(2, L"none_device");
    f->writeString(4, L"");
    f->writeString(6, L"");
    // One loop covers codes 40 to 47: 44 gets 297, 45 gets 210 and the other six get 0.
    for (int c = 40; c <= 47; ++c) f->writeDouble(c, c == 44 ? 297.0 : c == 45 ? 210.0 : 0.0);
    f->writeDouble(48, 0);
    f->writeDouble(49, 0);
    f->writeDouble(140, 0);
    f->writeDouble(141, 0);
    f->writeDouble(142, 1);
    f->writeDouble(143, 1);
    f->writeInt16(70, 688);
    f->writeInt16(72, 1);
    f->writeInt16(73, 0);
    f->writeInt16(74, 5);
    f->writeString(7, L"");
    f->writeInt16(75, 16);
    f->writeDouble(147, 1);
    f->writeDouble(148, 0);
    f->writeDouble(149, 0);
    // From here codes 1, 70, 71 and others take on new meanings, so layout groups must stay below
    // this marker and plot settings above it.
    f->writeString(100, L"AcDbLayout");
    f->writeString(1, name.c_str());
    f->writeInt16(70, 1);
    f->writeInt16(71, (Adesk::Int16)tabOrder);
    f->writePoint2d(10, AcGePoint2d(0, 0));
    f->writePoint2d(11, AcGePoint2d(420, 297));
    f->writePoint3d(12, AcGePoint3d());
    // The minimum is above the maximum, the usual way of saying that the extents are empty.
    f->writePoint3d(14, AcGePoint3d(1e20, 1e20, 1e20));
    f->writePoint3d(15, AcGePoint3d(-1e20, -1e20, -1e20));
    f->writeDouble(146, 0);
    f->writePoint3d(13, AcGePoint3d());
    f->writeVector3d(16, AcGeVector3d::kXAxis);
    f->writeVector3d(17, AcGeVector3d::kYAxis);
    f->writeInt16(76, 1);
    // After the layout marker 330 names the block record; the 330 written by AcDbObject at the
    // start is the owner. The marker is what keeps the two apart.
    f->writeObjectId(330, blockRecord);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbZkLayout::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // The plot settings are read and dropped as a section of their own. If their groups reached
    // the loop below, their code 1 would be taken for the layout's name.
    if (f->atSubclassData(L"AcDbPlotSettings")) readGroups(f, [](const resbuf&) {});
    f->atSubclassData(L"AcDbLayout");
    return readGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 1: name = str(rb); break;
        case 71: tabOrder = rb.resval.rint; break;
        case 330: blockRecord = idOf(rb); break;
        default: break;
        }
    });
}
