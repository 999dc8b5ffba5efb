// 2D and 3D polylines with vertex entities.
#include <algorithm>
#include <cmath>
#include "entdxf.h"

using namespace zkent;

// Implements polylines whose vertices are separate database entities owned by the polyline. The
// shared owner class keeps vertices in one of two places: raw pointers in m_pending until the
// polyline is in a database, then object ids in m_ids. adoptPending moves them from the first to
// the second, on close or before another vertex is added. The 2D polyline answers curve queries by
// copying itself into a temporary AcDbPolyline, while the 3D one works directly on the list of
// points. Spline control vertices are stored and transformed with the rest but left out of the
// curve.
ZK_DEFINE_BUILTIN(AcDbVertex, AcDbEntity, L"", nullptr)
// Vertices are written by their polyline under "VERTEX"; a stray VERTEX in a file stays as read.
ZK_DEFINE_BUILTIN(AcDb2dVertex, AcDbVertex, L"", ACRX_CONSTRUCTOR_FN(AcDb2dVertex))
ZK_DEFINE_BUILTIN(AcDb3dPolylineVertex, AcDbVertex, L"", ACRX_CONSTRUCTOR_FN(AcDb3dPolylineVertex))
ZK_DEFINE_BUILTIN(AcDbZkVertexOwner, AcDbCurve, L"", nullptr)
ZK_DEFINE_BUILTIN(AcDb2dPolyline, AcDbZkVertexOwner, L"POLYLINE", ACRX_CONSTRUCTOR_FN(AcDb2dPolyline))
ZK_DEFINE_BUILTIN(AcDb3dPolyline, AcDbZkVertexOwner, L"POLYLINE", ACRX_CONSTRUCTOR_FN(AcDb3dPolyline))

// ---- vertices
AcDb2dVertex::AcDb2dVertex() : m_bulge(0), m_startWidth(0), m_endWidth(0), m_tangent(0), m_tangentUsed(false), m_type(k2dVertex) {}
AcDb2dVertex::AcDb2dVertex(const AcGePoint3d& p, double b, double sw, double ew, double t)
    : m_position(p), m_bulge(b), m_startWidth(sw), m_endWidth(ew), m_tangent(t), m_tangentUsed(false), m_type(k2dVertex) {}
Acad::ErrorStatus AcDb2dVertex::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writePoint3d(m_position);
    f->writeDouble(m_bulge); f->writeDouble(m_startWidth); f->writeDouble(m_endWidth); f->writeDouble(m_tangent);
    f->writeBool(m_tangentUsed);
    f->writeInt16((Adesk::Int16)m_type);
    return f->filerStatus();
}
// Reads in the order dwgOutFields writes; the two must be changed together.
Acad::ErrorStatus AcDb2dVertex::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_position);
    f->readDouble(&m_bulge); f->readDouble(&m_startWidth); f->readDouble(&m_endWidth); f->readDouble(&m_tangent);
    f->readBool(&m_tangentUsed);
    Adesk::Int16 t = 0;
    f->readInt16(&t);
    // Clamped so that a stored number outside the enum still gives a valid type: 7 becomes 3 and
    // -2 becomes 0.
    m_type = (Vertex2dType)std::min(3, std::max(0, (int)t));
    return f->filerStatus();
}
// Packs type and tangent into the bits of group 70. The tangent bit combines with the type, so a
// curve-fit vertex with a tangent gives 1 | 2 = 3, and a plain vertex gives 0.
static int vertexFlags2d(AcDb2dVertex::Vertex2dType t, bool tangent) {
    int fl = tangent ? 2 : 0;
    if (t == AcDb2dVertex::k2dCurveFitVertex) fl |= 1;
    if (t == AcDb2dVertex::k2dSplineFitVertex) fl |= 8;
    if (t == AcDb2dVertex::k2dSplineCtlVertex) fl |= 16;
    return fl;
}
Acad::ErrorStatus AcDb2dVertex::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbVertex");
    f->writeString(100, L"AcDb2dVertex");
    f->writePoint3d(10, m_position);
    if (m_startWidth != 0) f->writeDouble(40, m_startWidth);
    if (m_endWidth != 0) f->writeDouble(41, m_endWidth);
    if (m_bulge != 0) f->writeDouble(42, m_bulge);
    f->writeInt16(70, (Adesk::Int16)vertexFlags2d(m_type, m_tangentUsed));
    // The factor kDeg is multiplied in here and divided out in dxfInFields, so the two must stay
    // paired. The angle is written only when the tangent is in use.
    if (m_tangentUsed) f->writeDouble(50, m_tangent * kDeg);
    return f->filerStatus();
}
// Groups that dxfOutFields leaves out because they are zero keep the vertex's current values here.
Acad::ErrorStatus AcDb2dVertex::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    return readAllGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 10: m_position = pt(rb); break;
        // Negative widths are raised to 0, and a bulge that isn't finite is ignored, so neither
        // reaches the arc calculations.
        case 40: m_startWidth = std::max(0.0, rb.resval.rreal); break;
        case 41: m_endWidth = std::max(0.0, rb.resval.rreal); break;
        case 42: if (std::isfinite(rb.resval.rreal)) m_bulge = rb.resval.rreal; break;
        // The presence of group 50 marks the tangent as used; the tangent bit in group 70 is not
        // consulted.
        case 50: m_tangent = rb.resval.rreal / kDeg; m_tangentUsed = true; break;
        case 70: {
            int fl = rb.resval.rint;
            // If several type bits are set, the control bit wins over spline fit, and spline fit
            // over curve fit.
            m_type = (fl & 16) ? k2dSplineCtlVertex : (fl & 8) ? k2dSplineFitVertex : (fl & 1) ? k2dCurveFitVertex : k2dVertex;
            break;
        }
        default: break;
        }
    });
}
Acad::ErrorStatus AcDb3dPolylineVertex::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writePoint3d(m_position);
    f->writeInt16((Adesk::Int16)m_type);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3dPolylineVertex::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_position);
    Adesk::Int16 t = 0;
    f->readInt16(&t);
    // Limits the stored number to 0 to 2, the range cast to Vertex3dType.
    m_type = (Vertex3dType)std::min(2, std::max(0, (int)t));
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3dPolylineVertex::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbVertex");
    f->writeString(100, L"AcDb3dPolylineVertex");
    f->writePoint3d(10, m_position);
    // Bit 32 marks a 3D polyline vertex and the type is added to it: 48 for a control vertex, 40
    // for a fit vertex, 32 for a simple one.
    f->writeInt16(70, (Adesk::Int16)(32 | (m_type == k3dControlVertex ? 16 : m_type == k3dFitVertex ? 8 : 0)));
    return f->filerStatus();
}
// Takes the type from bits 16 and 8, with the control bit winning; the marker bit 32 is not
// checked.
Acad::ErrorStatus AcDb3dPolylineVertex::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    return readAllGroups(f, [&](const resbuf& rb) {
        if (rb.restype == 10) m_position = pt(rb);
        else if (rb.restype == 70) m_type = (rb.resval.rint & 16) ? k3dControlVertex : (rb.resval.rint & 8) ? k3dFitVertex : k3dSimpleVertex;
    });
}

// ---- vertex owner
AcDbZkVertexOwner::~AcDbZkVertexOwner() {
    for (AcDbVertex* v : m_pending) delete v;
}
// Returns the pending vertices if there are any, otherwise the live ones behind m_ids. The two are
// not merged, which works because appendVertexEntity and subClose adopt pending vertices once
// there is a database. The pointers are borrowed: callers must not delete them.
std::vector<AcDbVertex*> AcDbZkVertexOwner::vertices() const {
    if (!m_pending.empty() || m_ids.isEmpty()) return m_pending;
    std::vector<AcDbVertex*> r;
    // Goes straight to the object behind the id without opening it, and skips erased vertices and
    // objects of another class.
    for (AcDbObjectId id : m_ids)
        if (id.isValid() && !id.isErased())
            if (AcDbVertex* v = AcDbVertex::cast(id.stub()->obj)) r.push_back(v);
    return r;
}
int AcDbZkVertexOwner::numVertices() const { return (int)vertices().size(); }
// The caller receives a new iterator, over pointers while vertices are pending and over live ids
// afterwards.
AcDbObjectIterator* AcDbZkVertexOwner::vertexIterator() const {
    if (!m_pending.empty()) return new AcDbObjectIterator(std::vector<AcDbEntity*>(m_pending.begin(), m_pending.end()));
    AcDbObjectIdArray live;
    for (AcDbObjectId id : m_ids) if (id.isValid() && !id.isErased()) live.append(id);
    return new AcDbObjectIterator(live);
}
// Outside a database, v joins m_pending, id stays null and the polyline owns v. Inside one, v is
// added with this polyline as its owner, takes on its properties and is already closed on return.
// If the database refuses v, it is not recorded here and not deleted, so it stays with the caller.
Acad::ErrorStatus AcDbZkVertexOwner::appendVertexEntity(AcDbObjectId& id, AcDbVertex* v) {
    if (!v) return Acad::eNullObjectPointer;
    id = AcDbObjectId();
    if (v->layerId().isNull() && database()) v->setPropertiesFrom(this);
    if (!database()) { m_pending.push_back(v); return Acad::eOk; }
    // Earlier pending vertices must get their ids first, or v would end up ahead of them in m_ids.
    adoptPending();
    Acad::ErrorStatus es = database()->impl()->add(v, objectId(), id);
    if (es != Acad::eOk) return es;
    v->setPropertiesFrom(this);
    v->close();
    m_ids.append(id);
    return Acad::eOk;
}
// Hands the pending vertices to the database in order and records their ids. Does nothing while
// the polyline has no database.
void AcDbZkVertexOwner::adoptPending() {
    AcDbDatabase* db = database();
    if (!db || m_pending.empty()) return;
    std::vector<AcDbVertex*> p;
    // The list is emptied before the adding starts, so a nested call finds nothing pending and
    // can't add a vertex twice.
    p.swap(m_pending);
    for (AcDbVertex* v : p) {
        AcDbObjectId id;
        // A refused vertex is deleted because it has left m_pending and nothing else owns it; the
        // remaining ones are still adopted.
        if (db->impl()->add(v, objectId(), id) != Acad::eOk) { delete v; continue; }
        v->setPropertiesFrom(this);
        v->close();
        m_ids.append(id);
    }
}
// Closing is the point at which vertices built before the polyline joined a database are moved
// into it.
Acad::ErrorStatus AcDbZkVertexOwner::subClose() {
    adoptPending();
    return Acad::eOk;
}
// Carries erasing and unerasing over to the vertices. The last argument lets already erased
// vertices be opened, without which unerasing couldn't reach them. Vertices already in the wanted
// state are left alone.
Acad::ErrorStatus AcDbZkVertexOwner::subErase(bool erasing) {
    for (AcDbObjectId id : m_ids) {
        AcDbObject* o = nullptr;
        if (id.isValid() && acdbOpenObject(o, id, AcDb::kForWrite, true) == Acad::eOk) {
            if (o->isErased() != erasing) o->erase(erasing);
            o->close();
        }
    }
    return Acad::eOk;
}
// The base clone covers the polyline's own fields; the vertices are separate objects and have to
// be copied on top.
AcRxObject* AcDbZkVertexOwner::clone() const {
    AcDbZkVertexOwner* c = AcDbZkVertexOwner::cast(AcDbCurve::clone());
    if (c) c->copyVerticesFrom(*this);
    return c;
}
// Copies the source's current vertices, pending or in a database, into this polyline's m_pending.
// They get ids when this polyline is adopted in turn.
Acad::ErrorStatus AcDbZkVertexOwner::copyVerticesFrom(const AcDbZkVertexOwner& o) {
    for (AcDbVertex* v : o.vertices()) {
        AcDbVertex* c = AcDbVertex::cast(v->clone());
        if (!c) continue;
        // The copy must not keep pointing at the source polyline as its owner.
        c->setOwnerIdRaw(AcDbObjectId());
        m_pending.push_back(c);
    }
    return Acad::eOk;
}

// Only the two cloning filers carry vertex ids. Reader and writer both ask here, so they agree on
// whether the id block is present.
static bool carriesOwnedObjects(AcDbDwgFiler* f) {
    return f->filerType() == AcDb::kDeepCloneFiler || f->filerType() == AcDb::kWblockCloneFiler;
}
// Erased vertices are filtered out first, because the count written ahead of the ids has to match
// the ids that follow.
void AcDbZkVertexOwner::dwgOutVertexIds(AcDbDwgFiler* f) const {
    if (!carriesOwnedObjects(f)) return;
    AcDbObjectIdArray live;
    for (AcDbObjectId id : m_ids)
        if (id.isValid() && !id.isErased()) live.append(id);
    f->writeInt32((Adesk::Int32)live.length());
    for (AcDbObjectId id : live) f->writeHardOwnershipId(id);
}
void AcDbZkVertexOwner::dwgInVertexIds(AcDbDwgFiler* f) {
    if (!carriesOwnedObjects(f)) return;
    Adesk::Int32 n = 0;
    if (f->readInt32(&n) != Acad::eOk || n < 0) return;
    m_ids.setLogicalLength(0);
    // Checks the filer status on each pass, so a count larger than the data stops at the first
    // failed read. Null ids are dropped.
    for (Adesk::Int32 i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
        AcDbObjectId id;
        f->readHardOwnershipId(&id);
        if (!id.isNull()) m_ids.append(id);
    }
}

// ---- 2D polyline
AcDb2dPolyline::AcDb2dPolyline()
    : m_type(k2dSimplePoly), m_closed(false), m_plinegen(false), m_elevation(0), m_thickness(0), m_defStart(0), m_defEnd(0), m_normal(0, 0, 1) {}
// Builds pending vertices, since a new polyline has no database yet. The z of the points is
// ignored in favour of elev.
AcDb2dPolyline::AcDb2dPolyline(Poly2dType type, const AcGePoint3dArray& pts, double elev, bool closed, double sw, double ew,
                               const AcGeDoubleArray* bulges)
    : AcDb2dPolyline() {
    m_type = type;
    m_elevation = elev;
    m_closed = closed;
    m_defStart = sw;
    m_defEnd = ew;
    for (int i = 0; i < pts.length(); ++i) {
        // Points beyond the end of the bulge array get a straight segment: with 3 points and 2
        // bulges, the third gets 0.
        double b = bulges && i < bulges->length() ? (*bulges)[i] : 0.0;
        m_pending.push_back(new AcDb2dVertex(AcGePoint3d(pts[i].x, pts[i].y, elev), b, sw, ew));
    }
}
Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDb2dVertex* v) { AcDbObjectId id; return appendVertex(id, v); }
Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDbObjectId& id, AcDb2dVertex* v) { return appendVertexEntity(id, v); }
// Uses the polyline's elevation, not the vertex's own z, then turns the point from the plane into
// world space.
AcGePoint3d AcDb2dPolyline::vertexPosition(const AcDb2dVertex& v) const {
    AcGePoint3d p(v.position().x, v.position().y, m_elevation);
    if (m_normal != AcGeVector3d::kZAxis) p.transformBy(AcGeMatrix3d::planeToWorld(m_normal));
    return p;
}
// The elevation is held both here and as the z of each vertex, so both are updated to stay in
// step.
Acad::ErrorStatus AcDb2dPolyline::setElevation(double e) {
    m_elevation = e;
    for (AcDbVertex* v : vertices()) {
        auto* v2 = static_cast<AcDb2dVertex*>(v);
        AcGePoint3d p = v2->position();
        v2->setPosition(AcGePoint3d(p.x, p.y, e));
    }
    return Acad::eOk;
}
// Vertex positions are plane coordinates and are not recalculated, so a new normal swings the
// whole polyline in world space.
Acad::ErrorStatus AcDb2dPolyline::setNormal(const AcGeVector3d& v) {
    if (v.isZeroLength()) return Acad::eInvalidInput;
    m_normal = v.normal();
    return Acad::eOk;
}
// Refills pl with the vertices that lie on the curve. Control vertices are skipped, so parameters
// and indices in pl count the remaining vertices and may differ from positions in vertices().
void AcDb2dPolyline::toLightweight(AcDbPolyline& pl) const {
    pl.reset(false, 0);
    unsigned int i = 0;
    for (AcDbVertex* v : vertices()) {
        auto* v2 = AcDb2dVertex::cast(v);
        if (!v2 || v2->vertexType() == AcDb2dVertex::k2dSplineCtlVertex) continue;
        pl.addVertexAt(i++, AcGePoint2d(v2->position().x, v2->position().y), v2->bulge(), v2->startWidth(), v2->endWidth());
    }
    pl.setClosed(m_closed);
    pl.setElevation(m_elevation);
    pl.setNormal(m_normal);
    pl.setThickness(m_thickness);
}
// Builds a fresh lightweight copy for each call and returns its answer, so nothing has to be kept
// up to date when vertices change. The cost is a full copy per query, which matters in loops.
#define ZK_VIA_LW(call) do { AcDbPolyline pl; toLightweight(pl); return pl.call; } while (0)
Acad::ErrorStatus AcDb2dPolyline::getStartParam(double& p) const { ZK_VIA_LW(getStartParam(p)); }
Acad::ErrorStatus AcDb2dPolyline::getEndParam(double& p) const { ZK_VIA_LW(getEndParam(p)); }
Acad::ErrorStatus AcDb2dPolyline::getStartPoint(AcGePoint3d& p) const { ZK_VIA_LW(getStartPoint(p)); }
Acad::ErrorStatus AcDb2dPolyline::getEndPoint(AcGePoint3d& p) const { ZK_VIA_LW(getEndPoint(p)); }
Acad::ErrorStatus AcDb2dPolyline::getPointAtParam(double t, AcGePoint3d& p) const { ZK_VIA_LW(getPointAtParam(t, p)); }
Acad::ErrorStatus AcDb2dPolyline::getParamAtPoint(const AcGePoint3d& p, double& t) const { ZK_VIA_LW(getParamAtPoint(p, t)); }
Acad::ErrorStatus AcDb2dPolyline::getDistAtParam(double t, double& d) const { ZK_VIA_LW(getDistAtParam(t, d)); }
Acad::ErrorStatus AcDb2dPolyline::getParamAtDist(double d, double& t) const { ZK_VIA_LW(getParamAtDist(d, t)); }
// A true extend flag is passed on and refused there with eNotApplicable.
Acad::ErrorStatus AcDb2dPolyline::getClosestPointTo(const AcGePoint3d& g, AcGePoint3d& c, bool e) const { ZK_VIA_LW(getClosestPointTo(g, c, e)); }
Acad::ErrorStatus AcDb2dPolyline::getArea(double& a) const { ZK_VIA_LW(getArea(a)); }
Acad::ErrorStatus AcDb2dPolyline::subGetGeomExtents(AcDbExtents& ext) const { ZK_VIA_LW(getGeomExtents(ext)); }
Acad::ErrorStatus AcDb2dPolyline::subExplode(AcDbVoidPtrArray& out) const {
    AcDbPolyline pl;
    toLightweight(pl);
    // The exploded pieces take their properties from pl, so pl has to take them from this polyline
    // first.
    pl.setPropertiesFrom(this);
    return pl.explode(out);
}
Acad::ErrorStatus AcDb2dPolyline::subTransformBy(const AcGeMatrix3d& m) {
    // Transform as the lightweight form does, then take the vertices back in the new plane.
    std::vector<AcDb2dVertex*> vs;
    // Unlike toLightweight, this keeps the control vertices, so they are moved as well and index i
    // in vs is the same vertex as index i in pl.
    for (AcDbVertex* v : vertices()) if (auto* v2 = AcDb2dVertex::cast(v)) vs.push_back(v2);
    AcDbPolyline pl;
    pl.setElevation(m_elevation);
    pl.setNormal(m_normal);
    for (unsigned int i = 0; i < vs.size(); ++i)
        pl.addVertexAt(i, AcGePoint2d(vs[i]->position().x, vs[i]->position().y), vs[i]->bulge(), vs[i]->startWidth(), vs[i]->endWidth());
    // The work is done on pl, so a refusal, such as unequal scaling with arcs, leaves this
    // polyline and its vertices unchanged.
    Acad::ErrorStatus es = pl.transformBy(m);
    if (es != Acad::eOk) return es;
    double scale = m.scale();
    for (unsigned int i = 0; i < vs.size(); ++i) {
        AcGePoint2d p;
        double b, s, e;
        pl.getPointAt(i, p);
        pl.getBulgeAt(i, b);
        pl.getWidthsAt(i, s, e);
        // The vertex's z is set to the new elevation, keeping the two equal as setElevation does.
        vs[i]->setPosition(AcGePoint3d(p.x, p.y, pl.elevation()));
        vs[i]->setBulge(b);
        vs[i]->setStartWidth(s);
        vs[i]->setEndWidth(e);
    }
    // With no vertices to follow, the plane's origin at the old elevation is sent through m and
    // measured along the new normal.
    if (vs.empty()) {
        AcGePoint3d o = AcGePoint3d(0, 0, m_elevation);
        o.transformBy(AcGeMatrix3d::planeToWorld(m_normal));
        o.transformBy(m);
        o.transformBy(AcGeMatrix3d::worldToPlane(pl.normal()));
        m_elevation = o.z;
    } else {
        m_elevation = pl.elevation();
    }
    m_normal = pl.normal();
    // The default widths and the thickness were not given to pl, so they are scaled here.
    m_defStart *= scale;
    m_defEnd *= scale;
    m_thickness *= scale;
    xDataTransformBy(m);
    return Acad::eOk;
}
// Vertex ids come last, and only for the cloning filers; dwgInFields reads in the same order.
Acad::ErrorStatus AcDb2dPolyline::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writeInt16((Adesk::Int16)m_type);
    f->writeBool(m_closed); f->writeBool(m_plinegen);
    f->writeDouble(m_elevation); f->writeDouble(m_thickness); f->writeDouble(m_defStart); f->writeDouble(m_defEnd);
    f->writeVector3d(m_normal);
    dwgOutVertexIds(f);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb2dPolyline::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    Adesk::Int16 t = 0;
    f->readInt16(&t);
    // Keeps the stored number within 0 to 3 before the cast, as for the vertex types.
    m_type = (Poly2dType)std::min(3, std::max(0, (int)t));
    f->readBool(&m_closed); f->readBool(&m_plinegen);
    f->readDouble(&m_elevation); f->readDouble(&m_thickness); f->readDouble(&m_defStart); f->readDouble(&m_defEnd);
    f->readVector3d(&m_normal);
    dwgInVertexIds(f);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb2dPolyline::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDb2dPolyline");
    // Group 66 announces that vertices follow. The 10 point after it carries just the elevation in
    // z; its x and y are zero.
    f->writeInt16(66, 1);
    f->writePoint3d(10, AcGePoint3d(0, 0, m_elevation));
    if (m_thickness != 0) f->writeDouble(39, m_thickness);
    // The bits add up: a closed cubic spline polyline gives 1 | 4 = 5. Bit 4 doesn't tell
    // quadratic from cubic, so group 75 below does, with 5 or 6.
    int fl = (m_closed ? 1 : 0) | (m_plinegen ? 128 : 0) | (m_type == k2dFitCurvePoly ? 2 : 0) |
             (m_type == k2dQuadSplinePoly || m_type == k2dCubicSplinePoly ? 4 : 0);
    f->writeInt16(70, (Adesk::Int16)fl);
    if (m_defStart != 0) f->writeDouble(40, m_defStart);
    if (m_defEnd != 0) f->writeDouble(41, m_defEnd);
    if (m_type == k2dQuadSplinePoly) f->writeInt16(75, 5);
    if (m_type == k2dCubicSplinePoly) f->writeInt16(75, 6);
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb2dPolyline::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // Both values are collected first and decoded after the loop, because the type depends on
    // groups 70 and 75 together and they may come in either order.
    int fl = 0, curve = 0;
    es = readAllGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 10: m_elevation = rb.resval.rpoint[2]; break;
        case 39: m_thickness = rb.resval.rreal; break;
        case 70: fl = rb.resval.rint; break;
        case 40: m_defStart = rb.resval.rreal; break;
        case 41: m_defEnd = rb.resval.rreal; break;
        case 75: curve = rb.resval.rint; break;
        case 210: if (!vec(rb).isZeroLength()) m_normal = vec(rb).normal(); break;
        default: break;
        }
    });
    m_closed = (fl & 1) != 0;
    m_plinegen = (fl & 128) != 0;
    // The spline bit wins over the curve-fit bit, and a spline with any group 75 value other than
    // 5 is read as cubic.
    m_type = (fl & 4) ? (curve == 5 ? k2dQuadSplinePoly : k2dCubicSplinePoly) : (fl & 2) ? k2dFitCurvePoly : k2dSimplePoly;
    return es;
}

// ---- 3D polyline
AcDb3dPolyline::AcDb3dPolyline() : m_type(k3dSimplePoly), m_closed(false) {}
// The points are world coordinates and become pending vertices, adopted when the polyline is
// closed in a database.
AcDb3dPolyline::AcDb3dPolyline(Poly3dType type, const AcGePoint3dArray& pts, bool closed) : AcDb3dPolyline() {
    m_type = type;
    m_closed = closed;
    for (const auto& p : pts) m_pending.push_back(new AcDb3dPolylineVertex(p));
}
// For callers that don't need the id; ownership follows the same rules as in appendVertexEntity.
Acad::ErrorStatus AcDb3dPolyline::appendVertex(AcDb3dPolylineVertex* v) { AcDbObjectId id; return appendVertex(id, v); }
Acad::ErrorStatus AcDb3dPolyline::appendVertex(AcDbObjectId& id, AcDb3dPolylineVertex* v) { return appendVertexEntity(id, v); }
// Collects the points the curve passes through, leaving out control vertices. The curve queries
// below build on this list, so their parameters count these points and not the stored vertices.
void AcDb3dPolyline::points(AcGePoint3dArray& pts) const {
    pts.removeAll();
    for (AcDbVertex* v : vertices())
        if (auto* v3 = AcDb3dPolylineVertex::cast(v))
            if (v3->vertexType() != AcDb3dPolylineVertex::k3dControlVertex) pts.append(v3->position());
}
// Equals the number of segments: 4 points give 3 when open and 4 when closed, and fewer than 2
// points give 0.
Acad::ErrorStatus AcDb3dPolyline::getEndParam(double& p) const {
    AcGePoint3dArray pts;
    points(pts);
    p = pts.length() < 2 ? 0 : (double)(m_closed ? pts.length() : pts.length() - 1);
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::getStartPoint(AcGePoint3d& p) const {
    AcGePoint3dArray pts;
    points(pts);
    if (pts.isEmpty()) return Acad::eDegenerateGeometry;
    p = pts[0];
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::getEndPoint(AcGePoint3d& p) const {
    AcGePoint3dArray pts;
    points(pts);
    if (pts.isEmpty()) return Acad::eDegenerateGeometry;
    // A closed polyline ends at its first point.
    p = m_closed ? pts[0] : pts.last();
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::getPointAtParam(double t, AcGePoint3d& p) const {
    AcGePoint3dArray pts;
    points(pts);
    double e = 0;
    getEndParam(e);
    if (pts.isEmpty() || t < -1e-9 || t > e + 1e-9) return Acad::eInvalidInput;
    // A single point has no segment to interpolate, so it is returned before the index
    // calculation, where e - 1 would be -1.
    if (pts.length() == 1) { p = pts[0]; return Acad::eOk; }
    // Held to the last segment, so that t = e gives the end of it with u = 1. The modulo below
    // brings the closing segment back to the first point.
    int i = (int)std::min(std::max(0.0, std::floor(t)), e - 1);
    double u = std::min(1.0, std::max(0.0, t - i));
    const AcGePoint3d& a = pts[i];
    const AcGePoint3d& b = pts[(i + 1) % pts.length()];
    p = a + (b - a) * u;
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::getDistAtParam(double t, double& d) const {
    AcGePoint3dArray pts;
    points(pts);
    double e = 0;
    getEndParam(e);
    if (pts.isEmpty() || t < -1e-9 || t > e + 1e-9) return Acad::eInvalidInput;
    d = 0;
    // Adds whole segments passed by t, then the covered part of the next, and stops. With lengths
    // 3 and 4, t = 1.5 gives 3 + 0.5 * 4 = 5.
    for (int i = 0; i < (int)e; ++i) {
        double l = pts[i].distanceTo(pts[(i + 1) % pts.length()]);
        if (t >= i + 1) d += l;
        else { d += l * std::max(0.0, t - i); break; }
    }
    return Acad::eOk;
}
// Moves control vertices too, so that they stay in step with the curve. Any matrix is accepted,
// since there are no arcs or plane to preserve.
Acad::ErrorStatus AcDb3dPolyline::subTransformBy(const AcGeMatrix3d& m) {
    for (AcDbVertex* v : vertices())
        if (auto* v3 = AcDb3dPolylineVertex::cast(v)) {
            AcGePoint3d p = v3->position();
            v3->setPosition(p.transformBy(m));
        }
    xDataTransformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::subGetGeomExtents(AcDbExtents& ext) const {
    AcGePoint3dArray pts;
    points(pts);
    if (pts.isEmpty()) return Acad::eInvalidExtents;
    ext = AcDbExtents();
    ext.addPoints(pts);
    return Acad::eOk;
}
// Creates one line per segment and passes them to the caller through out. Segments whose ends
// coincide are skipped, and fewer than two points give an empty result with eOk.
Acad::ErrorStatus AcDb3dPolyline::subExplode(AcDbVoidPtrArray& out) const {
    AcGePoint3dArray pts;
    points(pts);
    int n = pts.length() < 2 ? 0 : (m_closed ? pts.length() : pts.length() - 1);
    for (int i = 0; i < n; ++i) {
        const AcGePoint3d& a = pts[i];
        const AcGePoint3d& b = pts[(i + 1) % pts.length()];
        if (a.isEqualTo(b)) continue;
        auto* l = new AcDbLine(a, b);
        l->setPropertiesFrom(this);
        out.append(l);
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writeInt16((Adesk::Int16)m_type);
    f->writeBool(m_closed);
    dwgOutVertexIds(f);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3dPolyline::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    Adesk::Int16 t = 0;
    f->readInt16(&t);
    // Limits the stored number to 0 to 2, the range cast to Poly3dType.
    m_type = (Poly3dType)std::min(2, std::max(0, (int)t));
    f->readBool(&m_closed);
    dwgInVertexIds(f);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3dPolyline::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDb3dPolyline");
    f->writeInt16(66, 1);
    f->writePoint3d(10, AcGePoint3d());
    // Bit 8 marks the polyline as 3D, which matters because the 2D class shares the POLYLINE name.
    // A closed cubic spline gives 8 | 1 | 4 = 13.
    f->writeInt16(70, (Adesk::Int16)(8 | (m_closed ? 1 : 0) | (m_type != k3dSimplePoly ? 4 : 0)));
    if (m_type == k3dQuadSplinePoly) f->writeInt16(75, 5);
    if (m_type == k3dCubicSplinePoly) f->writeInt16(75, 6);
    return f->filerStatus();
}
// As in the 2D class, the flags and the curve type are decoded after all groups are read. Without
// the spline bit, group 75 is ignored and the type is simple.
Acad::ErrorStatus AcDb3dPolyline::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    int fl = 0, curve = 0;
    es = readAllGroups(f, [&](const resbuf& rb) {
        if (rb.restype == 70) fl = rb.resval.rint;
        else if (rb.restype == 75) curve = rb.resval.rint;
    });
    m_closed = (fl & 1) != 0;
    m_type = (fl & 4) ? (curve == 5 ? k3dQuadSplinePoly : k3dCubicSplinePoly) : k3dSimplePoly;
    return es;
}
