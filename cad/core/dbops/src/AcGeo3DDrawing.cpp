// CAcGeo3D members that read the drawing: heights from surveyed point blocks
// and the neighbour points of a base point on a curve.
#include <vector>

#include "AcGeo3D.h"
#include "acedads.h"
#include "adscodes.h"
#include "dbents.h"
#include "dbsymtb.h"

namespace {
// Decides when a position on an open curve counts as its very start or end.
const double kTol = 1e-4;
const double kStep = 0.01;  // how far the neighbours lie from the base point

// Positions of the "POINT" block references inside the square of half-size
// `half` about p (window polygon, block references only).
std::vector<AcGePoint3d> SurveyedPointsAround(const AcGePoint3d& p, double half) {
  std::vector<AcGePoint3d> found;
  // Corners run counterclockwise from the upper left, and c1 is repeated in the list to close the
  // ring. With half = 100 the square is 200 wide.
  ads_point c1 = {p.x - half, p.y + half, 0}, c2 = {p.x - half, p.y - half, 0}, c3 = {p.x + half, p.y - half, 0},
            c4 = {p.x + half, p.y + half, 0};
  resbuf* polygon = acutBuildList(RTPOINT, c1, RTPOINT, c2, RTPOINT, c3, RTPOINT, c4, RTPOINT, c1, 0);
  resbuf* filter = acutBuildList(RTDXF0, L"INSERT", 0);
  ads_name ss = {0, 0};
  // If either list could not be built the selection is skipped, and the error code leads to the
  // empty result below.
  int rc = polygon && filter ? acedSSGet(L"WP", polygon, nullptr, filter, ss) : RTERROR;
  acutRelRb(polygon);
  acutRelRb(filter);
  if (rc != RTNORM) return found;
  Adesk::Int32 count = 0;
  acedSSLength(ss, &count);
  for (Adesk::Int32 i = 0; i < count; i++) {
    ads_name en;
    AcDbObjectId id;
    AcDbEntity* ent = nullptr;
    if (acedSSName(ss, i, en) != RTNORM || acdbGetObjectId(id, en) != Acad::eOk ||
        acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk)
      continue;
    AcDbBlockReference* ref = AcDbBlockReference::cast(ent);
    // Starts true for any block reference; the name test can only withdraw it when the block
    // record opens.
    bool take = ref != nullptr;
    if (ref) {
      AcDbBlockTableRecord* block = nullptr;
      // a reference whose block cannot be read still counts
      if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
        AcString name;
        block->getName(name);
        block->close();
        CString upper(name.kACharPtr());
        upper.MakeUpper();
        // Names are matched in upper case and anywhere in the text, so "SurveyPoint1" counts. A
        // leading "*" marks an anonymous block, which is left out.
        take = upper.Left(1) != L"*" && upper.Find(L"POINT") >= 0;
      }
      if (take) found.push_back(ref->position());
    }
    ent->close();
  }
  // AutoCAD allows a limited number of open selection sets, so this one must be released.
  acedSSFree(ss);
  return found;
}
}  // namespace

int CAcGeo3D::GetGcByPoint(AcGePoint3d& p) {
  std::vector<AcGePoint3d> found;
  // Each wider square searches afresh and replaces the earlier result. The search stops once three
  // points are found, the number a plane needs.
  for (double half : {100.0, 200.0, 300.0}) {
    found = SurveyedPointsAround(p, half);
    if (found.size() > 2) break;
  }
  if (found.size() < 3) return 0;
  AcGePoint3d nearest[3];
  // Picks the closest remaining point three times, erasing each so that it is not picked again.
  // Distances are taken in plan because the z of p is what is being sought.
  for (AcGePoint3d& n : nearest) {
    size_t best = 0;
    for (size_t i = 1; i < found.size(); i++)
      if (GetLength(p, found[i], 0) < GetLength(p, found[best], 0)) best = i;
    n = found[best];
    found.erase(found.begin() + best);
  }
  // Writes the height into p.z itself; x and y stay.
  GetPlanePointZValueByXYPoint(p, nearest[0], nearest[1], nearest[2]);
  return 1;
}

int CAcGeo3D::GetCurveTwoNearPointByBasePoint(AcGePoint3d& before, AcGePoint3d& after, AcDbCurve* curve,
                                              AcGePoint3d base) {
  if (!curve) return 0;
  double t = 0, total = 0;
  // failed queries leave their distance at 0
  if (curve->getDistAtPoint(base, t) != Acad::eOk) t = 0;
  bool closed = curve->isClosed();
  // On a closed curve the end point is also the start point, where the distance could read 0, so
  // the length is taken at the end parameter instead.
  if (AcDbCircle::cast(curve) || AcDbEllipse::cast(curve) || closed) {
    double endParam = 0;
    if (curve->getEndParam(endParam) != Acad::eOk || curve->getDistAtParam(endParam, total) != Acad::eOk) total = 0;
  } else {
    AcGePoint3d end;
    if (curve->getEndPoint(end) != Acad::eOk || curve->getDistAtPoint(end, total) != Acad::eOk) total = 0;
  }
  // Near the start a closed curve wraps round: with length 10 and t = 0, before lies at 9.99 and
  // after at 0.01. An open curve uses its start point when t is below kStep, and returns 0 when t
  // is practically 0, as nothing lies before it.
  if (t >= kStep)
    curve->getPointAtDist(t - kStep, before);
  else if (closed)
    curve->getPointAtDist(total - kStep, before);
  else if (t < kTol)
    return 0;
  else
    curve->getStartPoint(before);
  // Mirrors the step above for the far end. A return of 0 from here comes after before was
  // written, so check the result before using either point.
  if (t <= total - kStep)
    curve->getPointAtDist(t + kStep, after);
  else if (closed)
    curve->getPointAtDist(kStep, after);
  else if (t > total - kTol)
    return 0;
  else
    curve->getEndPoint(after);
  return 1;
}
