// Conversions between the user's coordinate system and the world's.
#include <cmath>

#include "AcGeo3D.h"
#include "AcOpr.h"
#include "acedads.h"
#include "dbents.h"

namespace {

// Both directions use the one matrix from Ucs2Wcs: as it is for UCS to WCS, inverted for the way
// back. A null entity is skipped; the caller must hold the entity open for write and close it
// afterwards.
void TransformEntity(AcDbEntity* entity, AcDbDatabase* db, bool inverse) {
  if (!entity) return;
  AcGeMatrix3d m;
  CAcOpr::Ucs2Wcs(m, db);
  entity->transformBy(inverse ? m.inverse() : m);
}

// An id that cannot be opened for write is passed over silently, so one bad id in a list does not
// stop the rest.
void TransformId(AcDbObjectId id, AcDbDatabase* db, bool inverse) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk || !entity) return;
  TransformEntity(entity, db, inverse);
  entity->close();
}

// acedTrans between the UCS (1) and the WCS (0).
int Trans(const double in[3], double out[3], bool toWcs, int displacement) {
  resbuf from, to;
  from.restype = to.restype = RTSHORT;
  from.resval.rint = toWcs ? 1 : 0;
  to.resval.rint = toWcs ? 0 : 1;
  // acedTrans works on local copies, so in and out may be the same array, which the in-place
  // overloads below rely on. On failure out keeps its old values.
  ads_point src = {in[0], in[1], in[2]};
  ads_point res;
  if (acedTrans(src, &from, &to, displacement, res) != RTNORM) return 0;
  out[0] = res[0], out[1] = res[1], out[2] = res[2];
  return 1;
}

// A non-zero displacement makes acedTrans treat the triple as a vector and leave the UCS origin
// out. With an unrotated UCS at (10,0,0), (1,2,0) becomes (11,2,0) in the world for displacement 0
// but stays (1,2,0) for 1.
int TransPoint(AcGePoint3d point, AcGePoint3d& result, bool toWcs, int displacement) {
  ads_point in, out;
  CAcGeo3D::ptAcge2Ads(in, point);
  if (!Trans(in, out, toWcs, displacement)) return 0;
  result = CAcGeo3D::ptAds2Acge3d(out);
  return 1;
}

}  // namespace

// Falls back to identity when no UCS matrix can be had, so TransformEntity then leaves the
// geometry where it is.
void CAcOpr::Ucs2Wcs(AcGeMatrix3d& matrix, AcDbDatabase* db) {
  if (!acdbUcsMatrix(matrix, db)) matrix.setToIdentity();
}

void CAcOpr::Ucs2Wcs(AcDbEntity* entity, AcDbDatabase* db) { TransformEntity(entity, db, false); }
void CAcOpr::Wcs2Ucs(AcDbEntity* entity, AcDbDatabase* db) { TransformEntity(entity, db, true); }
void CAcOpr::Ucs2Wcs(AcDbObjectId id, AcDbDatabase* db) { TransformId(id, db, false); }
void CAcOpr::Wcs2Ucs(AcDbObjectId id, AcDbDatabase* db) { TransformId(id, db, true); }

void CAcOpr::Ucs2Wcs(AcArray<void*> entities, AcDbDatabase* db) {
  // The void pointers are cast unchecked: they must have been stored as AcDbEntity* and be open
  // for write.
  for (int i = 0; i < entities.length(); i++) TransformEntity(static_cast<AcDbEntity*>(entities[i]), db, false);
}
void CAcOpr::Wcs2Ucs(AcArray<void*> entities, AcDbDatabase* db) {
  for (int i = 0; i < entities.length(); i++) TransformEntity(static_cast<AcDbEntity*>(entities[i]), db, true);
}
void CAcOpr::Ucs2Wcs(AcDbObjectIdArray ids, AcDbDatabase* db) {
  for (int i = 0; i < ids.length(); i++) TransformId(ids[i], db, false);
}
void CAcOpr::Wcs2Ucs(AcDbObjectIdArray ids, AcDbDatabase* db) {
  for (int i = 0; i < ids.length(); i++) TransformId(ids[i], db, true);
}

int CAcOpr::Ucs2Wcs(AcGePoint3d point, AcGePoint3d& result, int displacement) {
  return TransPoint(point, result, true, displacement);
}
int CAcOpr::Wcs2Ucs(AcGePoint3d point, AcGePoint3d& result, int displacement) {
  return TransPoint(point, result, false, displacement);
}
int CAcOpr::Ucs2Wcs(AcGePoint3d& point, int displacement) { return TransPoint(point, point, true, displacement); }
int CAcOpr::Wcs2Ucs(AcGePoint3d& point, int displacement) { return TransPoint(point, point, false, displacement); }
int CAcOpr::Ucs2Wcs(double point[3]) { return point ? Trans(point, point, true, 1) : 0; }
int CAcOpr::Wcs2Ucs(double point[3]) { return point ? Trans(point, point, false, 1) : 0; }

AcGeVector3d CAcOpr::normal(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3) {
  AcGeVector3d a = (p2 - p1).normalize();
  AcGeVector3d b = (p3 - p1).normalize();
  // Both sides are unit vectors, so the length of n is the sine of the angle between them, and the
  // zero test judges direction, not the distance between the points.
  AcGeVector3d n = a.crossProduct(b);
  // Collinear points answer exactly zero, not a tiny vector of rounding.
  if (n.isZeroLength()) return AcGeVector3d(0, 0, 0);
  return n.normalize();
}

// Flattens planar points into the coordinates of their own plane. Fewer than three points get the
// Z axis as normal and no planarity test. A point off the plane returns 0 before normalOut,
// points2d or elevation is touched.
int CAcOpr::Wcs2Ucs(const AcGePoint3dArray& points, AcGePoint2dArray& points2d, AcGeVector3d& normalOut,
                    double& elevation) {
  const int n = points.length();
  AcGeVector3d nrm(0, 0, 1);
  if (n >= 3) {
    // The first consecutive triple that is not collinear gives the normal, so aligned leading
    // points do no harm.
    for (int i = 0; i + 2 < n; i++) {
      AcGeVector3d v = normal(points[i], points[i + 1], points[i + 2]);
      if (!v.isZeroLength()) {
        nrm = v;
        break;
      }
    }
    const AcGePlane plane(points[0], nrm);
    for (int k = n - 1; k >= 3; k--)
      if (std::fabs(plane.signedDistanceTo(points[k])) > 0.0001) return 0;
  }
  normalOut = nrm;
  AcGeMatrix3d m;
  // The matrix keeps the world origin, so z after it is the distance along the normal: for normal
  // (1,0,0), points at x = 7 give elevation 7.
  m.setToWorldToPlane(nrm);
  points2d.setLogicalLength(n);
  for (int i = n - 1; i >= 0; i--) {
    AcGePoint3d p = points[i];
    p.transformBy(m);
    points2d[i] = AcGePoint2d(p.x, p.y);
  }
  // An empty list has no first point: its plane lies at elevation 0.
  if (n > 0) {
    AcGePoint3d first = points[0];
    first.transformBy(m);
    elevation = first.z;
  } else {
    elevation = 0;
  }
  return 1;
}
