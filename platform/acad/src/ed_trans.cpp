// Coordinate conversions between the world, the current UCS, the display and
// entity (object) coordinate systems.
#include <cmath>
#include "dbimpl.h"
#include "edvars.h"

namespace {
// Converts points and displacements between coordinate systems by way of the world, and reads or
// replaces the current UCS. toWorld turns each result buffer into a matrix to world coordinates,
// asking entityNormal for the extrusion when the buffer names an entity. acedTrans then chains the
// source matrix with the inverse of the target's. Codes 1 and 2 depend on the current UCS and
// view, so the same call can give another answer after either changes.
bool finite3(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The extrusion of an entity: its group 210, (0, 0, 1) when it has none.
bool entityNormal(const intptr_t* name, AcGeVector3d& n) {
    AcDbObjectId id;
    if (acdbGetObjectId(id, name) != Acad::eOk) return false;
    resbuf* list = acdbEntGet(name);
    if (!list) return false;
    // This default stands when the loop meets no group 210.
    n = AcGeVector3d::kZAxis;
    for (resbuf* r = list; r; r = r->rbnext)
        if (r->restype == 210) {
            n.set(r->resval.rpoint[0], r->resval.rpoint[1], r->resval.rpoint[2]);
            break;
        }
    acutRelRb(list);
    // A zero extrusion has no direction, so toWorld must not get to normalise it.
    return !n.isZeroLength();
}

// The matrix from a coordinate system named by a result buffer to the WCS.
bool toWorld(const resbuf* cs, AcGeMatrix3d& m) {
    if (!cs) return false;
    switch (cs->restype) {
    case RTSHORT:
        switch (cs->resval.rint) {
        case 0: m.setToIdentity(); return true;
        case 1: return acdbUcsMatrix(m, nullptr);
        case 2: {
            AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
            if (!db || !zkIsLiveDatabase(db)) return false;
            m = zkEdDisplayToWorld(zkEdViewOf(db));
            return true;
        }
        case 3: m.setToIdentity(); return true;   // paper space: its display is its world
        default: return false;
        }
    case RTENAME: {
        AcGeVector3d n;
        if (!entityNormal(cs->resval.rlname, n)) return false;
        m = AcGeMatrix3d::planeToWorld(n.normal());
        return true;
    }
    case RTPOINT:
    case RT3DPOINT: {
        AcGeVector3d n(cs->resval.rpoint[0], cs->resval.rpoint[1], cs->restype == RT3DPOINT ? cs->resval.rpoint[2] : 0);
        if (!finite3(cs->resval.rpoint) || n.isZeroLength()) return false;
        m = AcGeMatrix3d::planeToWorld(n.normal());
        return true;
    }
    default: return false;
    }
}
}  // namespace

int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int disp, ads_point result) {
    if (!pt || !result || !finite3(pt)) return RTERROR;
    AcGeMatrix3d a, b;
    if (!toWorld(from, a) || !toWorld(to, b)) return RTERROR;
    // Read right to left: source to world, then world to target.
    AcGeMatrix3d m = b.inverse() * a;
    // The sums go to a local array so that result may be the same array as pt.
    double r[3];
    // A displacement skips the translation column. With a UCS at (10, 0, 0) and world axes, world
    // (12, 5, 0) becomes (2, 5, 0) as a point but stays (12, 5, 0) as a displacement.
    for (int i = 0; i < 3; ++i)
        r[i] = m.entry[i][0] * pt[0] + m.entry[i][1] * pt[1] + m.entry[i][2] * pt[2] + (disp ? 0 : m.entry[i][3]);
    result[0] = r[0], result[1] = r[1], result[2] = r[2];
    return RTNORM;
}

Acad::ErrorStatus acedGetCurrentUCS(AcGeMatrix3d& mat) {
    return acdbUcsMatrix(mat, nullptr) ? Acad::eOk : Acad::eNoDatabase;
}

Acad::ErrorStatus acedSetCurrentUCS(const AcGeMatrix3d& mat) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || !zkIsLiveDatabase(db)) return Acad::eNoDatabase;
    AcGePoint3d o;
    AcGeVector3d x, y, z;
    mat.getCoordSystem(o, x, y, z);
    // A UCS is a rigid frame: unit axes at right angles, right-handed.
    const double tol = 1e-9;
    // setUcs receives only the origin, x and y, so z must equal their cross product: x (1, 0, 0),
    // y (0, 1, 0), z (0, 0, -1) is refused.
    if (std::fabs(x.length() - 1) > tol || std::fabs(y.length() - 1) > tol || std::fabs(x.dotProduct(y)) > tol ||
        !z.isEqualTo(x.crossProduct(y)) || mat.entry[3][0] != 0 || mat.entry[3][1] != 0 || mat.entry[3][2] != 0 ||
        mat.entry[3][3] != 1)
        return Acad::eInvalidInput;
    return db->setUcs(o, x, y);
}
