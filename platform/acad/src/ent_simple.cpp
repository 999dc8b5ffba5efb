// Points and 2D solids.
#include <algorithm>
#include <cmath>
#include "entdxf.h"

using namespace zkent;

// Keeps, transforms and files two simple entities, a point and a four-cornered 2D solid. Both hold
// world coordinates, a unit normal and a thickness, and filing runs the AcDbEntity base first,
// then the class's own fields. The DWG pair reads values back in exactly the order they were
// written, while the DXF pair goes by group code and leaves out a zero thickness or a normal along
// Z. Of the coordinates filed, only the solid's DXF corners change system: they go out in the
// plane of the normal and are turned back after reading.
ZK_DEFINE_BUILTIN(AcDbPoint, AcDbEntity, L"POINT", ACRX_CONSTRUCTOR_FN(AcDbPoint))
ZK_DEFINE_BUILTIN(AcDbSolid, AcDbEntity, L"SOLID", ACRX_CONSTRUCTOR_FN(AcDbSolid))

// ---- point
AcDbPoint::AcDbPoint() : m_thickness(0), m_ecsRotation(0), m_normal(0, 0, 1) {}
AcDbPoint::AcDbPoint(const AcGePoint3d& p) : AcDbPoint() { m_position = p; }
Acad::ErrorStatus AcDbPoint::setNormal(const AcGeVector3d& v) {
    // A zero vector has no direction to normalise, so it is refused and the old normal stays.
    // Others are stored at unit length: (0, 0, 5) becomes (0, 0, 1).
    if (v.isZeroLength()) return Acad::eInvalidInput;
    m_normal = v.normal();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPoint::subTransformBy(const AcGeMatrix3d& m) {
    // The normal is tried on a copy first: a matrix that flattens it to nothing is refused before
    // the position, thickness or extended data has changed.
    AcGeVector3d n = m_normal;
    n.transformBy(m);
    if (n.isZeroLength()) return Acad::eInvalidInput;
    m_position.transformBy(m);
    m_normal = n.normal();
    // Thickness is a length, so it follows the matrix: 2 under a scale of 3 becomes 6.
    m_thickness *= m.scale();
    xDataTransformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPoint::subGetGeomExtents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    ext.addPoint(m_position);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPoint::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    pts.append(m_position);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPoint::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    // dwgInFields reads these four values by position alone, so an added or moved field must
    // change in both.
    f->writePoint3d(m_position);
    f->writeDouble(m_thickness);
    f->writeDouble(m_ecsRotation);
    f->writeVector3d(m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbPoint::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_position);
    f->readDouble(&m_thickness);
    f->readDouble(&m_ecsRotation);
    f->readVector3d(&m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbPoint::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbPoint");
    f->writePoint3d(10, m_position);
    if (m_thickness != 0) f->writeDouble(39, m_thickness);
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
    // Reading divides by the same kDeg, so both sides must keep the one factor.
    if (m_ecsRotation != 0) f->writeDouble(50, m_ecsRotation * kDeg);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbPoint::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    return readAllGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 10: m_position = pt(rb); break;
        case 39: m_thickness = rb.resval.rreal; break;
        // A zero direction in the file is passed over and the earlier normal kept, since it could
        // not be normalised.
        case 210: if (!vec(rb).isZeroLength()) m_normal = vec(rb).normal(); break;
        case 50: m_ecsRotation = rb.resval.rreal / kDeg; break;
        default: break;
        }
    });
}

// ---- 2D solid
AcDbSolid::AcDbSolid() : m_thickness(0), m_normal(0, 0, 1) {}
AcDbSolid::AcDbSolid(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c, const AcGePoint3d& d) : AcDbSolid() {
    m_pts[0] = a; m_pts[1] = b; m_pts[2] = c; m_pts[3] = d;
}
// A triangle is stored as four corners with the third repeated: a, b, c, c.
AcDbSolid::AcDbSolid(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c) : AcDbSolid(a, b, c, c) {}
Acad::ErrorStatus AcDbSolid::getPointAt(Adesk::UInt16 i, AcGePoint3d& p) const {
    if (i > 3) return Acad::eInvalidIndex;
    p = m_pts[i];
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::setPointAt(Adesk::UInt16 i, const AcGePoint3d& p) {
    if (i > 3) return Acad::eInvalidIndex;
    m_pts[i] = p;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::setNormal(const AcGeVector3d& v) {
    if (v.isZeroLength()) return Acad::eInvalidInput;
    m_normal = v.normal();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::subTransformBy(const AcGeMatrix3d& m) {
    AcGeVector3d n = m_normal;
    n.transformBy(m);
    if (n.isZeroLength()) return Acad::eInvalidInput;
    for (auto& p : m_pts) p.transformBy(m);
    m_normal = n.normal();
    xDataTransformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::subGetGeomExtents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    for (const auto& p : m_pts) ext.addPoint(p);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    for (const auto& p : m_pts) pts.append(p);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    for (const auto& p : m_pts) f->writePoint3d(p);
    f->writeDouble(m_thickness);
    f->writeVector3d(m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSolid::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    for (auto& p : m_pts) f->readPoint3d(&p);
    f->readDouble(&m_thickness);
    f->readVector3d(&m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSolid::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbTrace");
    // the file keeps the corners in the solid's plane
    AcGeMatrix3d toOcs = AcGeMatrix3d::worldToPlane(m_normal);
    for (int i = 0; i < 4; ++i) {
        AcGePoint3d p = m_pts[i];
        // Works on the copy, so the solid's own corners stay in world space. With the normal along
        // Z the corners are written as they are, and reading skips its turn on the same test.
        if (m_normal != AcGeVector3d::kZAxis) p.transformBy(toOcs);
        f->writePoint3d(10 + i, p);
    }
    if (m_thickness != 0) f->writeDouble(39, m_thickness);
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSolid::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    bool fourth = false;
    es = readAllGroups(f, [&](const resbuf& rb) {
        if (rb.restype >= 10 && rb.restype <= 13) {
            m_pts[rb.restype - 10] = pt(rb);
            if (rb.restype == 13) fourth = true;
        } else if (rb.restype == 39) {
            m_thickness = rb.resval.rreal;
        } else if (rb.restype == 210 && !vec(rb).isZeroLength()) {
            m_normal = vec(rb).normal();
        }
    });
    // Without group 13 the shape is a triangle. The third corner is copied before the turn below,
    // so that both get it alike.
    if (!fourth) m_pts[3] = m_pts[2];
    // The turn waits for the last group because the normal, group 210, is written after the
    // corners it applies to.
    if (m_normal != AcGeVector3d::kZAxis) {
        AcGeMatrix3d toWcs = AcGeMatrix3d::planeToWorld(m_normal);
        for (auto& p : m_pts) p.transformBy(toWcs);
    }
    return es;
}

