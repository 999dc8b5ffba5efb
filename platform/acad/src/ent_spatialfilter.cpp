// Clip boundaries of block references: the spatial filter and the filter manager
// (extension dictionary "ACAD_FILTER", entry "SPATIAL"); DXF as SPATIAL_FILTER.
#include <algorithm>
#include <cmath>
#include "entdxf.h"

using namespace zkent;

// Keeps the clip boundary of a block reference as a polygon in its own plane with a front and a
// back depth, tests points against it, and stores it in DWG and DXF. setDefinition builds
// m_clipToBlock from the normal and the elevation; queryBounds and clipsOut work through that
// matrix, so a change to either value needs the matrix rebuilt. The manager's functions reach
// filters through the reference's extension dictionary: addFilter creates the dictionaries on its
// way, while the others take a missing one to mean that there is no filter. Adding, fetching and
// removing share filterKey, which turns a class into the entry's name.
ZK_DEFINE_BUILTIN(AcDbFilter, AcDbObject, L"", nullptr)
ZK_DEFINE_BUILTIN(AcDbSpatialFilter, AcDbFilter, L"SPATIAL_FILTER", ACRX_CONSTRUCTOR_FN(AcDbSpatialFilter))

AcDbSpatialFilter::AcDbSpatialFilter()
    : m_normal(0, 0, 1), m_elevation(0), m_front(ACDB_INFINITE_XCLIP_DEPTH), m_back(-ACDB_INFINITE_XCLIP_DEPTH), m_enabled(true) {}
AcDbSpatialFilter::AcDbSpatialFilter(const AcGePoint2dArray& pts, const AcGeVector3d& normal, double elevation, double front,
                                     double back, Adesk::Boolean enabled)
    : AcDbSpatialFilter() {
    // The status is dropped, so rejected input leaves the defaults: no points, with which clipsOut
    // keeps everything.
    setDefinition(pts, normal, elevation, front, back, enabled);
}
// The product works from right to left: a point is lifted by the elevation first and then turned
// into the plane of n. With n = (0, 0, 1) and elevation 5, (1, 2, 0) becomes (1, 2, 5).
static AcGeMatrix3d clipPlane(const AcGeVector3d& n, double elevation) {
    return AcGeMatrix3d::planeToWorld(n) * AcGeMatrix3d::translation(AcGeVector3d(0, 0, elevation));
}
Acad::ErrorStatus AcDbSpatialFilter::setDefinition(const AcGePoint2dArray& pts, const AcGeVector3d& normal, double elevation,
                                                   double front, double back, Adesk::Boolean enabled) {
    // All checks come before the first member is written, so a refused definition leaves the old
    // one whole. The depths may be infinite but not NaN, which would slip past front < back
    // because comparisons with NaN are false.
    if (pts.length() < 2 || normal.isZeroLength() || !std::isfinite(elevation) || std::isnan(front) || std::isnan(back) ||
        front < back)
        return Acad::eInvalidInput;
    for (const auto& p : pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Acad::eInvalidInput;
    AcGePoint2dArray ring = pts;
    if (pts.length() == 2) {
        // two corners span a rectangle
        double x0 = std::min(pts[0].x, pts[1].x), x1 = std::max(pts[0].x, pts[1].x);
        double y0 = std::min(pts[0].y, pts[1].y), y1 = std::max(pts[0].y, pts[1].y);
        if (x0 == x1 || y0 == y1) return Acad::eInvalidInput;
        // Corners (5, 1) and (2, 4) become (2, 1), (5, 1), (5, 4), (2, 4). Left as two points, the
        // boundary would clip nothing in clipsOut.
        ring.removeAll();
        ring.append(AcGePoint2d(x0, y0));
        ring.append(AcGePoint2d(x1, y0));
        ring.append(AcGePoint2d(x1, y1));
        ring.append(AcGePoint2d(x0, y1));
    }
    m_pts = ring;
    // Unit length matters: dxfOutFields multiplies the normal by the elevation to get the origin,
    // and dxfInFields recovers the elevation with a dot product.
    m_normal = normal.normal();
    m_elevation = elevation;
    m_front = front;
    m_back = back;
    m_enabled = enabled;
    m_clipToBlock = clipPlane(m_normal, m_elevation);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpatialFilter::getDefinition(AcGePoint2dArray& pts, AcGeVector3d& normal, double& elevation, double& front,
                                                   double& back, Adesk::Boolean& enabled) const {
    pts = m_pts;
    normal = m_normal;
    elevation = m_elevation;
    front = m_front;
    back = m_back;
    enabled = m_enabled;
    return Acad::eOk;
}
// Boxes the corners of the boundary alone; the front and back depths play no part. Without a
// reference the result is in block coordinates, with one it is in the space the reference is
// inserted in.
void AcDbSpatialFilter::queryBounds(AcDbExtents& ext, const AcDbBlockReference* ref) const {
    ext = AcDbExtents();
    AcGeMatrix3d m = m_clipToBlock;
    if (ref) m = ref->blockTransform() * m;
    for (const auto& p : m_pts) ext.addPoint(m * AcGePoint3d(p.x, p.y, 0));
}
bool AcDbSpatialFilter::clipsOut(const AcGePoint3d& blockPoint) const {
    if (!m_enabled || m_pts.length() < 3) return false;
    // q.z is now the distance from the clip plane: with normal (0, 0, 1) and elevation 5, a point
    // at z = 7 has q.z = 2. Points exactly on the front or back plane pass the depth test.
    AcGePoint3d q = m_clipToBlock.inverse() * blockPoint;
    if (q.z > m_front || q.z < m_back) return true;
    bool inside = false;
    int n = m_pts.length();
    // Even-odd test on a ray from q towards +x. j trails i and starts at the last point, so the
    // closing edge is included. In the square from (0, 0) to (4, 4), the point (1, 2) crosses one
    // edge, at x = 4, and is inside.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const AcGePoint2d& a = m_pts[i];
        const AcGePoint2d& b = m_pts[j];
        // The same strict comparison at both ends skips horizontal edges, so b.y - a.y is not zero
        // when the division runs.
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return !inside;
}
static void writeMatrix(AcDbDwgFiler* f, const AcGeMatrix3d& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) f->writeDouble(m.entry[r][c]);
}
static void readMatrix(AcDbDwgFiler* f, AcGeMatrix3d& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) f->readDouble(&m.entry[r][c]);
}
// The fields carry no tags, so dwgInFields has to read them in exactly this order and with the
// same types.
Acad::ErrorStatus AcDbSpatialFilter::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbObject::dwgOutFields(f);
    f->writeInt32((Adesk::Int32)m_pts.length());
    for (const auto& p : m_pts) f->writePoint2d(p);
    f->writeVector3d(m_normal);
    f->writeDouble(m_elevation);
    f->writeDouble(m_front);
    f->writeDouble(m_back);
    f->writeBool(m_enabled);
    writeMatrix(f, m_inverseBlock);
    writeMatrix(f, m_clipToBlock);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSpatialFilter::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    Adesk::Int32 n = 0;
    f->readInt32(&n);
    m_pts.removeAll();
    // Testing the status on each round ends the loop at the first failed read when the count is
    // larger than the data.
    for (Adesk::Int32 i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
        AcGePoint2d p;
        f->readPoint2d(&p);
        m_pts.append(p);
    }
    f->readVector3d(&m_normal);
    f->readDouble(&m_elevation);
    f->readDouble(&m_front);
    f->readDouble(&m_back);
    f->readBool(&m_enabled);
    readMatrix(f, m_inverseBlock);
    readMatrix(f, m_clipToBlock);
    return f->filerStatus();
}
// The file's form: point count (70), points (10), normal (210), origin (11), display flag (71),
// front clip flag (72) and distance (40), back clip flag (73) and distance (41), then the inverse
// block transform and the clip transform as twelve 40 groups each (3x4, column by column).
Acad::ErrorStatus AcDbSpatialFilter::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbFilter");
    f->writeString(100, L"AcDbSpatialFilter");
    // Group 70 holds 16 bits, so the count is capped, and the loop stops at the same number to
    // keep count and points in agreement.
    f->writeInt16(70, (Adesk::Int16)std::min(32767, m_pts.length()));
    for (int i = 0; i < m_pts.length() && i < 32767; ++i) f->writePoint2d(10, m_pts[i]);
    f->writeVector3d(210, m_normal);
    f->writePoint3d(11, AcGePoint3d::kOrigin + m_normal * m_elevation);
    f->writeInt16(71, m_enabled ? 1 : 0);
    bool front = m_front < ACDB_INFINITE_XCLIP_DEPTH, back = m_back > -ACDB_INFINITE_XCLIP_DEPTH;
    f->writeInt16(72, front ? 1 : 0);
    if (front) f->writeDouble(40, m_front);
    f->writeInt16(73, back ? 1 : 0);
    if (back) f->writeDouble(41, m_back);
    // The fourth row is left out, being 0, 0, 0, 1 in an affine transform. These groups share code
    // 40 with the front distance, so the reader has to tell them apart by position.
    for (const AcGeMatrix3d* m : {&m_inverseBlock, &m_clipToBlock})
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r) f->writeDouble(40, m->entry[r][c]);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSpatialFilter::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dxfInFields(f);
    if (es != Acad::eOk) return es;
    AcGePoint2dArray pts;
    AcGeVector3d n(0, 0, 1);
    AcGePoint3d origin;
    bool front = false, back = false, frontRead = false, sawBackFlag = false;
    int enabled = 1;
    double frontD = ACDB_INFINITE_XCLIP_DEPTH, backD = -ACDB_INFINITE_XCLIP_DEPTH;
    std::vector<double> mats;
    es = readAllGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 10: pts.append(AcGePoint2d(rb.resval.rpoint[0], rb.resval.rpoint[1])); break;
        case 210: if (!vec(rb).isZeroLength()) n = vec(rb).normal(); break;
        case 11: origin = pt(rb); break;
        case 71: enabled = rb.resval.rint; break;
        case 72: front = rb.resval.rint != 0; break;
        case 73: back = rb.resval.rint != 0; sawBackFlag = true; break;
        case 41: backD = rb.resval.rreal; break;
        case 40:
            // A 40 is the front distance if flag 72 was set, no distance was taken yet and 73 has
            // not come; otherwise it is a matrix value. With front clipping on, 25 such groups
            // split into one distance and 24 matrix values.
            if (front && !frontRead && !sawBackFlag) { frontD = rb.resval.rreal; frontRead = true; }
            else if (mats.size() < 24) mats.push_back(rb.resval.rreal);
            break;
        default: break;
        }
    });
    if (es != Acad::eOk) return es;
    m_pts = pts;
    m_normal = n;
    // Worked out after the loop because it needs both the normal and the origin, whichever came
    // first. Any point of the plane serves: (3, 4, 5) with normal (0, 0, 1) gives 5.
    m_elevation = origin.asVector().dotProduct(n);
    m_front = front ? frontD : ACDB_INFINITE_XCLIP_DEPTH;
    m_back = back ? backD : -ACDB_INFINITE_XCLIP_DEPTH;
    m_enabled = enabled != 0;
    m_inverseBlock.setToIdentity();
    m_clipToBlock = clipPlane(m_normal, m_elevation);
    AcGeMatrix3d* ms[2] = {&m_inverseBlock, &m_clipToBlock};
    // A matrix is taken over once all twelve of its values are there: with 12 to 23 values the
    // clip transform stays as built from the plane. The x translation of the second matrix (k = 1,
    // c = 3, r = 0) is mats[21].
    for (size_t k = 0; k < 2 && mats.size() >= 12 * (k + 1); ++k)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r) ms[k]->entry[r][c] = mats[k * 12 + c * 3 + r];
    return es;
}

// ---- filter manager
namespace {
// Classes derived from the spatial filter share the one entry "SPATIAL"; others are filed under
// their own class name.
std::wstring filterKey(const AcRxClass* c) {
    if (c && c->isDerivedFrom(AcDbSpatialFilter::desc())) return L"SPATIAL";
    return c ? c->name() : L"";
}
// Looks things up through the id's stub without opening or creating anything, so a const reference
// is enough.
AcDbObjectId filterDictionary(const AcDbBlockReference* ref) {
    AcDbObjectId x = ref->extensionDictionary();
    if (!x.isValid() || x.isErased()) return AcDbObjectId();
    AcDbDictionary* d = AcDbDictionary::cast(x.stub()->obj);
    AcDbObjectId id;
    if (!d || d->getAt(L"ACAD_FILTER", id) != Acad::eOk || id.isErased()) return AcDbObjectId();
    return id;
}
}  // namespace

Acad::ErrorStatus AcDbIndexFilterManager::addFilter(AcDbBlockReference* ref, AcDbFilter* filter) {
    if (!ref || !filter) return Acad::eNullObjectPointer;
    if (!ref->database()) return Acad::eNotInDatabase;
    if (!ref->isWriteEnabled()) return Acad::eNotOpenForWrite;
    if (filter->database() && filter->database() != ref->database()) return Acad::eWrongDatabase;
    AcDbObjectId x = ref->extensionDictionary();
    if (!x.isValid() || x.isErased()) {
        Acad::ErrorStatus es = ref->createExtensionDictionary();
        if (es != Acad::eOk) return es;
        x = ref->extensionDictionary();
    }
    AcDbDictionary* xd = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(xd, x, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    AcDbObjectId fid;
    AcDbDictionary* fd = nullptr;
    if (xd->getAt(L"ACAD_FILTER", fid) == Acad::eOk && !fid.isErased()) {
        es = acdbOpenObject(fd, fid, AcDb::kForWrite);
    } else {
        // The new dictionary belongs to this function until setAt succeeds, so it is deleted here
        // on failure. After success it stays open for the filter to be added and is closed at the
        // end.
        fd = new AcDbDictionary;
        es = xd->setAt(L"ACAD_FILTER", fd, fid);
        if (es != Acad::eOk) {
            delete fd;
            fd = nullptr;
        }
    }
    // Closed before the status is looked at, so that a failed step does not leave the extension
    // dictionary open for write.
    xd->close();
    if (es != Acad::eOk) return es;
    if (auto* sf = AcDbSpatialFilter::cast(filter)) sf->setOriginalInverseBlockXform(ref->blockTransform().inverse());
    AcDbObjectId id;
    es = fd->setAt(filterKey(filter->isA()).c_str(), filter, id);
    fd->close();
    return es;
}
Acad::ErrorStatus AcDbIndexFilterManager::removeFilter(AcDbBlockReference* ref, const AcRxClass* key) {
    if (!ref) return Acad::eNullObjectPointer;
    AcDbObjectId fid = filterDictionary(ref);
    if (fid.isNull()) return Acad::eKeyNotFound;
    AcDbDictionary* fd = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(fd, fid, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    AcDbObjectId id;
    es = fd->remove(filterKey(key).c_str(), id);
    fd->close();
    if (es != Acad::eOk) return es;
    AcDbObject* o = nullptr;
    // The entry is already gone at this point, so the call still reports eOk if the object cannot
    // be opened for erasing.
    if (acdbOpenObject(o, id, AcDb::kForWrite) == Acad::eOk) {
        o->erase();
        o->close();
    }
    return Acad::eOk;
}
// On eOk the filter is handed over open in the given mode and the caller has to close it; on every
// other return it is null.
Acad::ErrorStatus AcDbIndexFilterManager::getFilter(const AcDbBlockReference* ref, const AcRxClass* key, AcDb::OpenMode mode,
                                                    AcDbFilter*& filter) {
    filter = nullptr;
    if (!ref) return Acad::eNullObjectPointer;
    AcDbObjectId fid = filterDictionary(ref);
    if (fid.isNull()) return Acad::eKeyNotFound;
    AcDbDictionary* fd = AcDbDictionary::cast(fid.stub()->obj);
    AcDbObjectId id;
    if (!fd || fd->getAt(filterKey(key).c_str(), id) != Acad::eOk || id.isErased()) return Acad::eKeyNotFound;
    AcDbObject* o = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(o, id, mode);
    if (es != Acad::eOk) return es;
    filter = AcDbFilter::cast(o);
    if (!filter) { o->close(); return Acad::eNotThatKindOfClass; }
    return Acad::eOk;
}
int AcDbIndexFilterManager::numFilters(const AcDbBlockReference* ref) {
    if (!ref) return 0;
    AcDbObjectId fid = filterDictionary(ref);
    if (fid.isNull()) return 0;
    AcDbDictionary* fd = AcDbDictionary::cast(fid.stub()->obj);
    return fd ? (int)fd->numEntries() : 0;
}
