// Block references, attribute definitions and attributes.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>
#include "entdxf.h"

using namespace zkent;

// Implements block references together with the attribute definitions and attributes that go with
// them. Both attribute kinds add a tag, flags and a field length to a text and share static
// helpers for DWG and DXF, so their streams stay in step. A reference stores position, scales,
// rotation and normal; blockTransform builds the matrix from them and setBlockTransform takes one
// apart again, and transforming, exploding and measuring all rest on that pair. Nested blocks are
// bounded by a visited set, by thread-local depth and work counters, and by a cache of block boxes
// shared between threads.
ZK_DEFINE_BUILTIN(AcDbAttributeDefinition, AcDbText, L"ATTDEF", ACRX_CONSTRUCTOR_FN(AcDbAttributeDefinition))
ZK_DEFINE_BUILTIN(AcDbAttribute, AcDbText, L"ATTRIB", ACRX_CONSTRUCTOR_FN(AcDbAttribute))
ZK_DEFINE_BUILTIN(AcDbBlockReference, AcDbEntity, L"INSERT", ACRX_CONSTRUCTOR_FN(AcDbBlockReference))

static ACHAR* copyOf(const std::wstring& s) {
    // The copy is allocated by acutNewString, so the caller owns it and frees it with
    // acutDelString.
    ACHAR* r = nullptr;
    acutNewString(s.c_str(), r);
    return r;
}
// Tags are upper case and have no spaces, as AutoCAD keeps them.
static Acad::ErrorStatus checkTag(const ACHAR* s, std::wstring& out) {
    if (!s || !*s) return Acad::eInvalidInput;
    // Works on a copy and assigns out at the very end, so a refused tag leaves the old one as it
    // was: "door1" is stored as "DOOR1", "door 1" changes nothing.
    std::wstring t = s;
    for (wchar_t& c : t) {
        if (c == L' ') return Acad::eInvalidInput;
        // Shifts ASCII letters alone (a is 97, A is 65); other letters stay as typed.
        if (c >= L'a' && c <= L'z') c = (wchar_t)(c - 32);
    }
    out = t;
    return Acad::eOk;
}

// Fields attributes share with their definitions; a definition also has its
// prompt (null for an attribute), filed after the tag and written before it in DXF.
static void dwgOutAttFields(AcDbDwgFiler* f, const std::wstring& tag, const std::wstring* prompt, int flags, Adesk::UInt16 len) {
    // The order and widths here must match dwgInAttFields, since the stream carries no field
    // names.
    f->writeString(tag.c_str());
    if (prompt) f->writeString(prompt->c_str());
    f->writeInt32(flags);
    f->writeUInt16(len);
}
static void dwgInAttFields(AcDbDwgFiler* f, std::wstring& tag, std::wstring* prompt, int& flags, Adesk::UInt16& len) {
    f->readString(tag);
    // Must be null exactly when the writer's prompt was null, or the flags would be read from the
    // wrong place.
    if (prompt) f->readString(*prompt);
    Adesk::Int32 fl = 0;
    f->readInt32(&fl);
    flags = fl;
    f->readUInt16(&len);
}
static void dxfOutAttFields(AcDbDxfFiler* f, const AcDbText* text, const ACHAR* marker, const std::wstring& tag, const std::wstring* prompt,
                            int flags, Adesk::UInt16 len) {
    f->writeString(100, marker);
    // Group 3 is written for a definition alone; the reader likewise claims it only when it was
    // given a prompt.
    if (prompt) f->writeString(3, prompt->c_str());
    f->writeString(2, tag.c_str());
    f->writeInt16(70, (Adesk::Int16)flags);
    // A zero length and a baseline vertical mode are left out; the reader then leaves the value it
    // already has.
    if (len) f->writeInt16(73, (Adesk::Int16)len);
    if (text->verticalMode() != AcDb::kTextBase) f->writeInt16(74, (Adesk::Int16)text->verticalMode());
}
// True when the group is one of the attribute's own.
static bool dxfInAttGroup(const resbuf& rb, AcDbText* text, std::wstring& tag, std::wstring* prompt, int& flags, Adesk::UInt16& len) {
    // The result decides who handles a group: on false the caller hands it to dxfInTextGroup.
    switch (rb.restype) {
    case 2: tag = str(rb); return true;
    case 3:
        if (!prompt) return false;
        *prompt = str(rb);
        return true;
    case 70: flags = rb.resval.rint; return true;
    // In a plain text group 73 is the vertical justification, which moves to 74 here, so this
    // function has to see the group before the text reader does.
    case 73: len = (Adesk::UInt16)rb.resval.rint; return true;
    case 74:
        // A value outside the enum's range is dropped before the cast, yet the group still counts
        // as handled.
        if (rb.resval.rint >= AcDb::kTextBase && rb.resval.rint <= AcDb::kTextTop) text->setVerticalMode((AcDb::TextVertMode)rb.resval.rint);
        return true;
    // Taken and ignored, so that it does not reach the text reader.
    case 280: return true;
    default: return false;
    }
}

// ---- attribute definition
AcDbAttributeDefinition::AcDbAttributeDefinition() : m_flags(0), m_fieldLength(0) {}
AcDbAttributeDefinition::AcDbAttributeDefinition(const AcGePoint3d& pos, const ACHAR* text, const ACHAR* tag, const ACHAR* prompt,
                                                 AcDbObjectId style)
    : AcDbText(pos, text, style), m_flags(0), m_fieldLength(0) {
    // A constructor has no status to return: a null, empty or blank-holding tag leaves m_tag
    // empty, while setTag reports the same case.
    checkTag(tag, m_tag);
    // A std::wstring cannot be built from null, so a missing prompt becomes an empty one.
    m_prompt = prompt ? prompt : L"";
}
ACHAR* AcDbAttributeDefinition::tag() const { return copyOf(m_tag); }
ACHAR* AcDbAttributeDefinition::prompt() const { return copyOf(m_prompt); }
Acad::ErrorStatus AcDbAttributeDefinition::setTag(const ACHAR* s) { return checkTag(s, m_tag); }
Acad::ErrorStatus AcDbAttributeDefinition::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbText::dwgOutFields(f);
    dwgOutAttFields(f, m_tag, &m_prompt, m_flags, m_fieldLength);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbAttributeDefinition::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbText::dwgInFields(f);
    // After a failed text read the stream position is not known to be at the tag, so the own
    // fields are left alone.
    if (es != Acad::eOk) return es;
    dwgInAttFields(f, m_tag, &m_prompt, m_flags, m_fieldLength);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbAttributeDefinition::dxfOutFields(AcDbDxfFiler* f) const {
    dxfOutTextBody(f);
    dxfOutAttFields(f, this, L"AcDbAttributeDefinition", m_tag, &m_prompt, m_flags, m_fieldLength);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbAttributeDefinition::dxfInFields(AcDbDxfFiler* f) {
    // Starts at the entity level and not at AcDbText, because the text groups and the definition's
    // own groups are sorted out in one loop below.
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // Shared by all groups of the loop and handed to dxfInTextDone, which finishes the text once
    // the last group is in.
    bool alignSeen = false;
    es = readAllGroups(f, [&](const resbuf& rb) {
        if (!dxfInAttGroup(rb, this, m_tag, &m_prompt, m_flags, m_fieldLength)) dxfInTextGroup(f, rb, alignSeen);
    });
    dxfInTextDone(f, alignSeen);
    return es;
}

// ---- attribute
AcDbAttribute::AcDbAttribute() : m_flags(0), m_fieldLength(0) {}
AcDbAttribute::AcDbAttribute(const AcGePoint3d& pos, const ACHAR* text, const ACHAR* tag, AcDbObjectId style)
    : AcDbText(pos, text, style), m_flags(0), m_fieldLength(0) {
    checkTag(tag, m_tag);
}
ACHAR* AcDbAttribute::tag() const { return copyOf(m_tag); }
Acad::ErrorStatus AcDbAttribute::setTag(const ACHAR* s) { return checkTag(s, m_tag); }
Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* def, const AcGeMatrix3d& xf) {
    if (!def) return Acad::eNullObjectPointer;
    // Copy the text fields through the filer, so every text property comes along.
    AcDbDwgMemoryFiler out(AcDb::kCopyFiler, def->database());
    // The qualified call writes the text part alone; the virtual one would add the tag and prompt,
    // which the AcDbText read below does not expect.
    def->AcDbText::dwgOutFields(&out);
    AcDbDwgMemoryFiler in(AcDb::kCopyFiler, def->database());
    in.setBytes(std::vector<unsigned char>(out.bytes().begin(), out.bytes().end()));
    // The owner is set aside and put back even when the read fails, so the attribute cannot end up
    // with the definition's owner.
    AcDbObjectId owner = ownerId();
    Acad::ErrorStatus es = AcDbText::dwgInFields(&in);
    setOwnerIdRaw(owner);
    if (es != Acad::eOk) return es;
    m_tag = def->tagConst();
    // Rebuilds the flag bits from the definition's getters: an invisible, preset definition gives
    // 1 + 8 = 9.
    m_flags = (def->isInvisible() ? 1 : 0) | (def->isConstant() ? 2 : 0) | (def->isVerifiable() ? 4 : 0) | (def->isPreset() ? 8 : 0);
    m_fieldLength = def->fieldLength();
    // Comes last because the copied text is still in the block's coordinates; xf carries it to
    // where the reference stands.
    return transformBy(xf);
}
Acad::ErrorStatus AcDbAttribute::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbText::dwgOutFields(f);
    dwgOutAttFields(f, m_tag, nullptr, m_flags, m_fieldLength);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbAttribute::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbText::dwgInFields(f);
    if (es != Acad::eOk) return es;
    dwgInAttFields(f, m_tag, nullptr, m_flags, m_fieldLength);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbAttribute::dxfOutFields(AcDbDxfFiler* f) const {
    dxfOutTextBody(f);
    dxfOutAttFields(f, this, L"AcDbAttribute", m_tag, nullptr, m_flags, m_fieldLength);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbAttribute::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    bool alignSeen = false;
    es = readAllGroups(f, [&](const resbuf& rb) {
        if (!dxfInAttGroup(rb, this, m_tag, nullptr, m_flags, m_fieldLength)) dxfInTextGroup(f, rb, alignSeen);
    });
    dxfInTextDone(f, alignSeen);
    return es;
}

// ---- nesting of blocks
bool zkBlockInserts(AcDbObjectId block, AcDbObjectId into) {
    if (block.isNull() || into.isNull()) return false;
    // An explicit stack replaces recursion, so deep nesting does not use up the call stack.
    std::vector<AcDbObjectId> todo{block};
    // Each block enters the stack at most once, which ends the walk even when blocks already refer
    // to each other in a ring.
    std::set<AcDbStub*> seen{block.stub()};
    while (!todo.empty()) {
        AcDbObjectId b = todo.back();
        todo.pop_back();
        // Tested before the block is looked into, so a block counts as inserting itself.
        if (b == into) return true;
        auto* r = zkObjectAs<AcDbBlockTableRecord>(b);
        if (!r || b.isErased()) continue;
        for (AcDbObjectId id : r->entityIds()) {
            if (!id.isValid() || id.isErased()) continue;
            auto* ref = zkObjectAs<AcDbBlockReference>(id);
            // insert().second is true the first time a block is met; later references to it add no
            // work.
            if (ref && !ref->blockTableRecord().isNull() && seen.insert(ref->blockTableRecord().stub()).second)
                todo.push_back(ref->blockTableRecord());
        }
    }
    return false;
}

namespace {
// Thread-local, so measurements on different threads do not spend each other's allowance.
thread_local int g_workScopes = 0;
thread_local size_t g_workLeft = 0;
thread_local bool g_workSpent = false;
}  // namespace
ZkNestedWork::ZkNestedWork() {
    // The outermost scope alone fills the allowance; scopes opened inside it draw on the same
    // rest, so the bound holds for the whole nested walk.
    if (g_workScopes++ == 0) {
        g_workLeft = kAllowance;
        g_workSpent = false;
    }
}
ZkNestedWork::~ZkNestedWork() { --g_workScopes; }
bool ZkNestedWork::take(size_t n) {
    // A refusal sticks: with 10 left, a request for 12 fails, and a following request for 3 fails
    // too. That lets the outer levels learn from spent() that something below was left out.
    if (g_workSpent || n > g_workLeft) {
        g_workSpent = true;
        return false;
    }
    g_workLeft -= n;
    return true;
}
bool ZkNestedWork::spent() const { return g_workSpent; }

// ---- block reference
AcDbBlockReference::AcDbBlockReference() : m_rotation(0), m_normal(0, 0, 1) {}
AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& p, AcDbObjectId block) : AcDbBlockReference() {
    m_position = p;
    m_block = block;
}
AcDbBlockReference::~AcDbBlockReference() {}
Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId id) {
    // Refuses a block that is the reference's owner or leads to it: inside block A, a reference to
    // B is refused when B inserts A. A reference whose owner is no block record passes without the
    // check.
    if (zkObjectAs<AcDbBlockTableRecord>(ownerId()) && zkBlockInserts(id, ownerId())) return Acad::eSelfReference;
    m_block = id;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::setRotation(double a) { m_rotation = normAngle(a); return Acad::eOk; }
Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& s) {
    // A zero factor would flatten the block and leave the transform without an inverse; negative
    // factors are allowed and mirror.
    if (s.sx == 0 || s.sy == 0 || s.sz == 0) return Acad::eInvalidInput;
    m_scale = s;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::setNormal(const AcGeVector3d& v) {
    if (v.isZeroLength()) return Acad::eInvalidInput;
    // Kept at unit length, so the normal carries direction and no scale.
    m_normal = v.normal();
    return Acad::eOk;
}
static AcGePoint3d blockOrigin(AcDbObjectId block) {
    // Without a readable block record the origin is zero, which makes the translation in the
    // transforms an identity.
    if (!block.isValid() || !block.stub()->obj) return AcGePoint3d::kOrigin;
    AcDbBlockTableRecord* r = AcDbBlockTableRecord::cast(block.stub()->obj);
    return r ? r->origin() : AcGePoint3d::kOrigin;
}
AcGeMatrix3d AcDbBlockReference::blockTransform() const {
    // Reads from right to left: base point to zero, scale, turn, tilt into the normal's plane,
    // move. With base point (1,0,0), scale 2, a quarter turn and position (10,0,0), the block
    // point (2,0,0) goes to (1,0,0), (2,0,0), (0,2,0) and lands on (10,2,0).
    AcGeMatrix3d m = AcGeMatrix3d::translation(m_position.asVector()) * AcGeMatrix3d::planeToWorld(m_normal) *
                     AcGeMatrix3d::rotation(m_rotation, AcGeVector3d::kZAxis) * AcGeMatrix3d::scaling(m_scale) *
                     AcGeMatrix3d::translation(-blockOrigin(m_block).asVector());
    return m;
}
Acad::ErrorStatus AcDbBlockReference::setBlockTransform(const AcGeMatrix3d& m) {
    // Take the matrix apart into normal, rotation, scales and position.
    AcGePoint3d o;
    AcGeVector3d x, y, z;
    // Cancels the base point shift at the right end of blockTransform, so the matrix origin read
    // next is the insertion point itself.
    AcGeMatrix3d full = m * AcGeMatrix3d::translation(blockOrigin(m_block).asVector());
    full.getCoordSystem(o, x, y, z);
    if (x.isZeroLength() || y.isZeroLength() || z.isZeroLength()) return Acad::eInvalidInput;
    // Compares unit axes pairwise, so the tolerance is a cosine and does not depend on scale.
    // Skewed axes cannot be expressed as a rotation with three factors.
    if (std::fabs(x.normal().dotProduct(y.normal())) > 1e-9 || std::fabs(x.normal().dotProduct(z.normal())) > 1e-9 ||
        std::fabs(y.normal().dotProduct(z.normal())) > 1e-9)
        return Acad::eCannotScaleNonUniformly;
    AcGeVector3d n = z.normal();
    double sz = z.length(), sx = x.length(), sy = y.length();
    // A left-handed frame is a mirror: it goes into a negative x scale.
    bool mirrored = x.crossProduct(y).dotProduct(z) < 0;
    // Axes (-2,0,0), (0,2,0), (0,0,2) give a triple product of -8, so sx becomes -2 and the
    // rotation 0. Lengths are positive, so a mirror set up as a negative y scale comes back as a
    // negative x scale with a half turn: the same matrix from other factors.
    if (mirrored) sx = -sx;
    AcGeVector3d xo = x / sx;
    // The angle is measured from the x axis of the normal's plane, so the direction has to be in
    // plane coordinates before atan2.
    xo.transformBy(AcGeMatrix3d::worldToPlane(n));
    // The members are set after all checks have passed, so a refused matrix leaves the reference
    // unchanged.
    m_normal = n;
    m_rotation = normAngle(std::atan2(xo.y, xo.x));
    m_scale = AcGeScale3d(sx, sy, sz);
    m_position = o;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::subTransformBy(const AcGeMatrix3d& m) {
    Acad::ErrorStatus es = setBlockTransform(m * blockTransform());
    // Leaves before the extended data and attributes are touched, so a refused transform does not
    // part them from the reference.
    if (es != Acad::eOk) return es;
    xDataTransformBy(m);
    // The attributes follow their reference.
    for (AcDbObjectId id : m_attribs) {
        if (!id.isValid() || id.isErased()) continue;
        AcDbObject* o = id.stub()->obj;
        if (AcDbEntity* e = AcDbEntity::cast(o)) e->transformBy(m);
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::subExplode(AcDbVoidPtrArray& out) const {
    if (!m_block.isValid() || m_block.isErased()) return Acad::eInvalidInput;
    AcDbBlockTableRecord* r = AcDbBlockTableRecord::cast(m_block.stub()->obj);
    if (!r) return Acad::eInvalidInput;
    AcGeMatrix3d xf = blockTransform();
    // Collected apart from out, so the caller receives either all the pieces or none.
    AcDbVoidPtrArray made;
    for (AcDbObjectId id : r->entityIds()) {
        if (!id.isValid() || id.isErased()) continue;
        AcDbEntity* src = AcDbEntity::cast(id.stub()->obj);
        if (!src) continue;
        AcDbEntity* c = AcDbEntity::cast(src->clone());
        if (!c) continue;
        // The copies belong to no block; whoever takes them from out owns and deletes them.
        c->setOwnerIdRaw(AcDbObjectId());
        Acad::ErrorStatus es = c->transformBy(xf);
        if (es != Acad::eOk) {
            delete c;
            // One entity that refuses the transform fails the whole explode, and the copies made
            // so far are freed here.
            for (void* p : made) delete static_cast<AcDbEntity*>(p);
            return es;
        }
        made.append(c);
    }
    out.append(made);
    return Acad::eOk;
}
namespace {
// The extents of a block's entities in its own coordinates, kept per block
// while its drawing does not change (its edit count), so every reference to
// a block, at any depth, transforms the same box instead of walking the
// block again: nested references cost one pass over each block.
struct BlockExtents {
    Acad::ErrorStatus es = Acad::eInvalidExtents;   // eInvalidExtents: nothing with extents
    AcDbExtents ext;
};
struct BlockExtentsCache {
    // Guards the fields below, as one cache serves all threads.
    std::mutex m;
    // Holds boxes of one drawing at a time. Pointer, serial and edit count must all match, since
    // an address alone could be reused by a later drawing.
    const AcDbDatabase* db = nullptr;
    uint64_t serial = 0, edits = 0;
    std::unordered_map<const void*, BlockExtents> byBlock;
};
BlockExtentsCache& blockExtentsCache() {
    static BlockExtentsCache c;
    return c;
}
// Blocks being measured on this thread (a block reaching itself has no
// extents), and whether a result was cut short by the depth bound (then it
// is not kept: it depends on where the walk started).
thread_local std::vector<const void*> t_measuring;
thread_local bool t_cut = false;
const size_t kMaxBlockDepth = 256;

BlockExtents measureBlock(const AcDbBlockTableRecord* r) {
    BlockExtents b;
    for (AcDbObjectId id : r->entityIds()) {
        if (!id.isValid() || id.isErased()) continue;
        AcDbEntity* e = AcDbEntity::cast(id.stub()->obj);
        AcDbExtents x;
        // Definitions are passed over because a reference shows its attributes instead. For a
        // nested reference, getGeomExtents leads back into blockExtents, one level deeper.
        if (e && !AcDbAttributeDefinition::cast(e) && e->getGeomExtents(x) == Acad::eOk) {
            b.ext.addExt(x);
            b.es = Acad::eOk;
        }
    }
    return b;
}

BlockExtents blockExtents(AcDbObjectId blockId, const AcDbBlockTableRecord* r) {
    const void* key = blockId.stub();
    AcDbDatabase* db = r->database();
    const bool kept = db && db->impl();   // a block of no drawing is measured each time
    BlockExtentsCache& cache = blockExtentsCache();
    // Taken before measuring, so the result can later be checked against the state it was measured
    // from.
    const uint64_t serial = kept ? db->impl()->serial : 0, edits = kept ? db->impl()->edits : 0;
    if (kept) {
        std::lock_guard<std::mutex> lock(cache.m);
        // Another drawing or an edit empties the whole cache, as a change in one block can alter
        // the box of those that insert it.
        if (cache.db != db || cache.serial != serial || cache.edits != edits) {
            cache.byBlock.clear();
            cache.db = db;
            cache.serial = serial;
            cache.edits = edits;
        }
        auto it = cache.byBlock.find(key);
        if (it != cache.byBlock.end()) return it->second;
    }
    // The block is already being measured further up, so it reports no extents; the reference that
    // asked then falls back on its attributes or its insertion point.
    if (std::find(t_measuring.begin(), t_measuring.end(), key) != t_measuring.end()) return BlockExtents();
    if (t_measuring.size() >= kMaxBlockDepth) {
        t_cut = true;
        return BlockExtents();
    }
    const bool cutBefore = t_cut;
    // Cleared so that the flag tells about this block's walk alone. If an earlier sibling was cut
    // but this block is measured whole, its box may be kept; the old flag is merged back below so
    // the enclosing block is not.
    t_cut = false;
    t_measuring.push_back(key);
    // Runs without the lock, since nested references come back to this function and std::mutex
    // cannot be locked twice by one thread.
    BlockExtents b = measureBlock(r);
    t_measuring.pop_back();
    if (!t_cut && kept && db->impl()->edits == edits) {
        std::lock_guard<std::mutex> lock(cache.m);
        // Another thread may have turned the cache to a different drawing or edit state meanwhile;
        // the box is then returned but not stored.
        if (cache.db == db && cache.serial == serial && cache.edits == edits) cache.byBlock[key] = b;
    }
    t_cut = t_cut || cutBefore;
    return b;
}
}  // namespace

// The block's box in its own coordinates carried by the reference's
// transform (as a box of eight corners: a rotated reference gets a box
// around the turned box; geomExtentsBestFit measures the turned entities).
Acad::ErrorStatus AcDbBlockReference::subGetGeomExtents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    bool any = false;
    auto* r = zkObjectAs<AcDbBlockTableRecord>(m_block);
    if (r) {
        BlockExtents b = blockExtents(m_block, r);
        if (b.es == Acad::eOk) {
            AcDbExtents x = b.ext;
            // The box is turned, not the shapes: a unit square turned by 45 degrees gets a box
            // about 1.414 wide.
            x.transformBy(blockTransform());
            ext.addExt(x);
            any = true;
        }
    }
    for (AcDbObjectId id : m_attribs) {
        if (!id.isValid() || id.isErased()) continue;
        // Attributes are already placed in the drawing, as they move along with the reference, so
        // their boxes are added without the block transform.
        AcDbAttribute* a = AcDbAttribute::cast(id.stub()->obj);
        AcDbExtents x;
        if (a && !a->isInvisible() && a->getGeomExtents(x) == Acad::eOk) { ext.addExt(x); any = true; }
    }
    if (!any) {
        // With nothing to measure the box shrinks to the insertion point, so the call still
        // succeeds.
        ext.addPoint(m_position);
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::geomExtentsBestFit(AcDbExtents& ext, const AcGeMatrix3d& parentXform) const {
    // The block's entities carried by the reference's transform, each
    // measured (nested references the same way): tight for turned
    // references. Bounded in depth and in total work.
    ext = AcDbExtents();
    bool any = false;
    AcDbVoidPtrArray parts;
    static thread_local int depth = 0;
    // Counts the level down on whichever way the function is left.
    struct Nest {
        Nest() { ++depth; }
        ~Nest() { --depth; }
    } nest;
    ZkNestedWork work;
    auto* r = zkObjectAs<AcDbBlockTableRecord>(m_block);
    // The work is charged before the copies are made: a block of 10 entities costs 11, and the
    // extra one makes empty blocks count too. Past 32 levels the block is not opened, and the
    // attributes or the insertion point give the box.
    if (depth <= 32 && r && work.take(r->entityIds().size() + 1) && subExplode(parts) == Acad::eOk) {
        for (void* p : parts) {
            AcDbEntity* e = static_cast<AcDbEntity*>(p);
            AcDbExtents x;
            Acad::ErrorStatus es = Acad::eInvalidExtents;
            // The copy already carries this reference's transform, so the nested call needs no
            // parent matrix.
            if (AcDbBlockReference* nested = AcDbBlockReference::cast(e)) es = nested->geomExtentsBestFit(x);
            else if (!AcDbAttributeDefinition::cast(e)) es = e->getGeomExtents(x);
            if (es == Acad::eOk) {
                ext.addExt(x);
                any = true;
            }
            // subExplode handed over ownership, so each piece is freed as soon as it is measured.
            delete e;
        }
    }
    for (AcDbObjectId id : m_attribs) {
        if (!id.isValid() || id.isErased()) continue;
        AcDbAttribute* a = AcDbAttribute::cast(id.stub()->obj);
        AcDbExtents x;
        if (a && !a->isInvisible() && a->getGeomExtents(x) == Acad::eOk) { ext.addExt(x); any = true; }
    }
    // Extents cut short by the bound would be wrong: there are none.
    if (work.spent()) return Acad::eInvalidExtents;
    if (!any) ext.addPoint(m_position);
    // Applied to the finished box, not to the parts, so a turning parent matrix widens the result.
    if (!parentXform.isEqualTo(AcGeMatrix3d::kIdentity)) ext.transformBy(parentXform);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::subErase(bool erasing) {
    for (AcDbObjectId id : m_attribs) {
        if (!id.isValid()) continue;
        AcDbObject* o = nullptr;
        // The last argument opens erased objects too; without it, bringing the reference back
        // could not reach its erased attributes.
        if (acdbOpenObject(o, id, AcDb::kForWrite, true) == Acad::eOk) {
            // Attributes already in the wanted state are left alone.
            if (o->isErased() != erasing) o->erase(erasing);
            o->close();
        }
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbAttribute* a) {
    AcDbObjectId id;
    return appendAttribute(id, a);
}
Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& id, AcDbAttribute* a) {
    if (!a) return Acad::eNullObjectPointer;
    AcDbDatabase* db = database();
    // The reference must be in a drawing first, because the attribute is added to that drawing
    // with the reference as its owner.
    if (!db) return Acad::eNoDatabase;
    Acad::ErrorStatus es = db->impl()->add(a, objectId(), id);
    if (es != Acad::eOk) return es;
    // An attribute with no layer yet takes over the reference's general properties; one that has a
    // layer keeps its own.
    if (a->layerId().isNull()) a->setPropertiesFrom(this);
    m_attribs.append(id);
    return Acad::eOk;
}
// The iterator is allocated here and the caller deletes it.
AcDbObjectIterator* AcDbBlockReference::attributeIterator() const { return new AcDbObjectIterator(m_attribs); }
Acad::ErrorStatus AcDbBlockReference::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writeHardPointerId(m_block);
    f->writePoint3d(m_position);
    f->writeScale3d(m_scale);
    f->writeDouble(m_rotation);
    f->writeVector3d(m_normal);
    // attributes are owned objects of their own: plain copies do not share them,
    // deep and wblock clones take copies of them along
    if (f->filerType() == AcDb::kDeepCloneFiler || f->filerType() == AcDb::kWblockCloneFiler) {
        // Filtered first so that the count equals the ids that follow: three attributes with one
        // erased write 2 and then two ids.
        AcDbObjectIdArray live;
        for (AcDbObjectId id : m_attribs)
            if (id.isValid() && !id.isErased()) live.append(id);
        f->writeInt32((Adesk::Int32)live.length());
        for (AcDbObjectId id : live) f->writeHardOwnershipId(id);
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbBlockReference::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readHardPointerId(&m_block);
    f->readPoint3d(&m_position);
    f->readScale3d(&m_scale);
    f->readDouble(&m_rotation);
    f->readVector3d(&m_normal);
    // Must be the same test as in dwgOutFields; under other filers no list is in the stream and
    // m_attribs stays as it is.
    if (f->filerType() == AcDb::kDeepCloneFiler || f->filerType() == AcDb::kWblockCloneFiler) {
        Adesk::Int32 n = 0;
        if (f->readInt32(&n) == Acad::eOk && n >= 0) {
            m_attribs.setLogicalLength(0);
            // Stops at the first filer error, so a count larger than the data does not keep the
            // loop running.
            for (Adesk::Int32 i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
                AcDbObjectId id;
                f->readHardOwnershipId(&id);
                if (!id.isNull()) m_attribs.append(id);
            }
        }
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbBlockReference::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbBlockReference");
    bool live = false;
    for (AcDbObjectId id : m_attribs) live = live || (id.isValid() && !id.isErased());
    // Group 66 announces that attributes follow the reference, so erased ones must not set it.
    if (live) f->writeInt16(66, 1);
    const ACHAR* name = L"";
    if (auto* r = zkObjectAs<AcDbSymbolTableRecord>(m_block)) name = r->name();
    f->writeString(2, name);
    // the file keeps the insertion point in the reference's plane
    AcGePoint3d p = m_position;
    if (m_normal != AcGeVector3d::kZAxis) p.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    f->writePoint3d(10, p);
    // Factors of 1, a zero rotation and the default normal are left out, as they are the DXF
    // defaults.
    if (m_scale.sx != 1) f->writeDouble(41, m_scale.sx);
    if (m_scale.sy != 1) f->writeDouble(42, m_scale.sy);
    if (m_scale.sz != 1) f->writeDouble(43, m_scale.sz);
    // Held in radians, written in degrees: a quarter turn becomes 90.
    if (m_rotation != 0) f->writeDouble(50, m_rotation * kDeg);
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbBlockReference::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    AcDbDatabase* db = f->database();
    std::wstring name;
    AcGePoint3d p;
    bool zeroScale = false;
    // Name and point are kept aside until all groups are read, because the point cannot be
    // converted before the normal in group 210 is known.
    es = readAllGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 2: name = str(rb); break;
        case 10: p = pt(rb); break;
        case 41: if (rb.resval.rreal != 0) m_scale.sx = rb.resval.rreal; else zeroScale = true; break;
        case 42: if (rb.resval.rreal != 0) m_scale.sy = rb.resval.rreal; else zeroScale = true; break;
        case 43: if (rb.resval.rreal != 0) m_scale.sz = rb.resval.rreal; else zeroScale = true; break;
        case 50: m_rotation = normAngle(rb.resval.rreal / kDeg); break;
        // A zero vector has no direction, so the present normal stays.
        case 210: if (!vec(rb).isZeroLength()) m_normal = vec(rb).normal(); break;
        default: break;
        }
    });
    if (es != Acad::eOk) return es;
    // A reference scaled by 0 has no inverse: the factor is read as 1, and counted.
    if (zeroScale)
        if (ZkDxfTagReader* t = ZkDxfTagReader::direct(f))
            t->repaired(L"block reference's zero scale read as 1", L"block references' zero scales read as 1", L"zero scale of a block reference read as 1");
    // The reverse of the conversion in dxfOutFields: with normal (0,0,-1) the plane's x axis
    // points to -x, so a stored (5,2,0) becomes (-5,2,0).
    if (m_normal != AcGeVector3d::kZAxis) p.transformBy(AcGeMatrix3d::planeToWorld(m_normal));
    m_position = p;
    if (db && !name.empty() && db->blockTableId().isValid()) {
        AcDbSymbolTable* bt = AcDbSymbolTable::cast(db->blockTableId().stub()->obj);
        AcDbObjectId id;
        if (bt && bt->getAt(name.c_str(), id) == Acad::eOk) {
            m_block = id;
        } else if (bt && zkIsLiveDatabase(db) && db->impl()->reading) {
            // a block defined further on in the file (older files have no record table)
            auto* r = new AcDbBlockTableRecord;
            // An empty record stands in under the wanted name while the file is being read.
            // Outside reading, an unknown name creates nothing and ends in the error below.
            r->setNameRaw(name);
            if (db->impl()->add(r, db->blockTableId(), id) == Acad::eOk) {
                // Entered in the table so that further references to the same name find this
                // record through getAt and do not add a second one.
                bt->addRaw(id, name);
                m_block = id;
            } else {
                // The drawing did not take the record, so it is still owned here.
                delete r;
            }
        }
    }
    // Reached with no block when the name was missing or unknown; a reference that already had a
    // block before the read keeps it.
    if (m_block.isNull()) return f->setError(Acad::eInvalidBlockName, L"Block \"%ls\" is not defined", name.c_str());
    return es;
}
