// Curve queries of scripts: measured by the CAD curve of an entity image, or
// of a temporary entity made from a curve image; line images use the
// framework's own functions for distance and length.
#include <memory>

#include "AcGeo3D.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "JDatabase.h"
#include "JGeometry.h"
#include "JImage.h"
#include "RunJImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "dbents.h"

namespace {

CString Param(int index) { return STDFunctionTable()->GetParameter(index); }

void Answer(bool ok, const CString& value) {
  STDFunctionTable()->SetResult(ok ? L"1" : L"0");
  STDFunctionTable()->AddResult(value);
}

AcGePoint3d PointParam(int index) {
  JPoint3d p;
  p.SetDataByString(Param(index));
  return CAcGeo3D::PointJ2AcGe(p);
}

enum Query { kDistAtPoint, kPointAtDist, kClosestPoint, kEndDist };

// Runs the query on the curve and answers; ownEntity picks how the length is
// measured (by parameter on an image's own entity, by end point otherwise).
void Measure(const AcDbCurve* curve, Query q, bool ownEntity) {
  switch (q) {
    case kDistAtPoint: {
      double d = 0;
      const bool ok = curve->getDistAtPoint(PointParam(1), d) == Acad::eOk;
      Answer(ok, CStringOpr::TrimZero(d));
      break;
    }
    case kPointAtDist: {
      AcGePoint3d p(0, 0, 0);
      const bool ok = curve->getPointAtDist(_wtof(Param(1)), p) == Acad::eOk;
      Answer(ok, CAcGeo3D::SetAcGePoint3D(ok ? p : AcGePoint3d(0, 0, 0)));
      break;
    }
    case kClosestPoint: {
      AcGePoint3d p(0, 0, 0);
      const bool ok = curve->getClosestPointTo(PointParam(1), p, false) == Acad::eOk;
      Answer(ok, CAcGeo3D::SetAcGePoint3D(ok ? p : AcGePoint3d(0, 0, 0)));
      break;
    }
    case kEndDist: {
      double len = 0;
      bool ok = false;
      if (ownEntity) {
        double end = 0;
        ok = curve->getEndParam(end) == Acad::eOk && curve->getDistAtParam(end, len) == Acad::eOk;
      } else {
        AcGePoint3d end;
        ok = curve->getEndPoint(end) == Acad::eOk && curve->getDistAtPoint(end, len) == Acad::eOk;
      }
      Answer(ok, CStringOpr::TrimZero(ok ? len : 0.0));
      break;
    }
  }
}

void RunQuery(Query q, void (*framework)()) {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  if (!out) return;
  JImage* image = out->m_cDatabase.m_aImage.OpenId(_wtoi(Param(0)));
  if (!image) return;
  if (image->IsA() == L"IMAGE") {
    const AcDbCurve* curve = AcDbCurve::cast(static_cast<AcDbEntity*>(image->m_pEntity));
    if (curve) Measure(curve, q, true);
    return;
  }
  if (image->IsC() != L"CURVE") return;
  if (framework && image->IsA() == L"LINE") {
    framework();
    return;
  }
  AcDbEntity* temp = nullptr;
  CAcJImage::DrawJImage2AcDb(image, temp);
  std::unique_ptr<AcDbEntity> owned(temp);
  if (const AcDbCurve* curve = AcDbCurve::cast(temp)) Measure(curve, q, false);
}

}  // namespace

void AcJScript::CurveDistAtPoint() { RunQuery(kDistAtPoint, &CRunJImage::CurveDistAtPoint); }
void AcJScript::CurvePointAtDist() { RunQuery(kPointAtDist, &CRunJImage::CurvePointAtDist); }
void AcJScript::CurveClosestPoint() { RunQuery(kClosestPoint, nullptr); }
void AcJScript::CurveEndDist() { RunQuery(kEndDist, &CRunJImage::CurveEndDist); }

void AcJScript::CurveInterect() {
  // Read as the call is made; nothing is answered.
  (void)_wtoi(Param(0));
  (void)_wtoi(Param(1));
  (void)Param(2);
}
