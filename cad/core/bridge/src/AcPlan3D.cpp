// The plan entity base: two owned caches, a unique id and the view test.
#include "AcPlan3D.h"

#include <cmath>

#include <StringOpr.h>

#include "acedads.h"

ACRX_DXF_DEFINE_MEMBERS(AcDbPlan3D, AcDbCurve, 29, 6, 895, AcDbPlan3D, "AcDbPlan3D")

AcDbPlan3D::AcDbPlan3D() {}

AcDbPlan3D::~AcDbPlan3D() {
  ClearCache(m_aCache1);
  ClearCache(m_aCache2);
}

// Deletes the entities a list owns and empties it. They must not be database residents, as those
// belong to their database. Setting the length to 0 drops the dead pointers, so a second call
// deletes nothing.
void AcDbPlan3D::ClearCache(AcArray<void*>& cache) {
  for (int i = 0; i < cache.length(); i++) delete static_cast<AcDbEntity*>(cache[i]);
  cache.setLogicalLength(0);
}

CString AcDbPlan3D::GetUniqueID() const { return m_sUniqueID; }

// Answers 0 for a plan view: no twist, the world coordinate system and a view direction along +Z.
// VIEWDIR is given in the current UCS, so it says nothing about the world's Z unless WORLDUCS is
// set too. A variable that can't be read counts as a 3D view.
int AcDbPlan3D::Is3dView() const {
  resbuf twist, world, dir;
  if (acedGetVar(L"VIEWTWIST", &twist) != RTNORM || acedGetVar(L"WORLDUCS", &world) != RTNORM ||
      acedGetVar(L"VIEWDIR", &dir) != RTNORM)
    return 1;
  const bool plan = std::fabs(twist.resval.rreal) <= 1e-6 && world.resval.rint != 0 &&
                    AcGeVector3d(dir.resval.rpoint[0], dir.resval.rpoint[1], dir.resval.rpoint[2])
                        .isEqualTo(AcGeVector3d(0, 0, 1));
  return plan ? 0 : 1;
}

// Asks the view only for a standard display. Hide, shade and render take the 3D form even in a
// plan view, and the other regeneration types take the flat one, as does a null draw.
int AcDbPlan3D::Is3dView(AcGiWorldDraw* draw) const {
  if (!draw) return 0;
  switch (draw->regenType()) {
    case kAcGiStandardDisplay:
      return Is3dView();
    case kAcGiHideOrShadeCommand:
    case kAcGiRenderCommand:
      return 1;
    default:
      return 0;
  }
}

namespace {
// No two entities of a drawing share an id: a copy gets a new one.
Acad::ErrorStatus Renamed(Acad::ErrorStatus es, AcDbObject* clone) {
  if (es != Acad::eOk) return es;
  // A clone call can succeed without making a clone; cast answers null for a null pointer, and
  // there is then nothing to rename.
  if (AcDbPlan3D* copy = AcDbPlan3D::cast(clone)) copy->m_sUniqueID = CStringOpr::GetGUID();
  return es;
}
}  // namespace

Acad::ErrorStatus AcDbPlan3D::subDeepClone(AcDbObject* owner, AcDbObject*& clone, AcDbIdMapping& idMap,
                                           Adesk::Boolean isPrimary) const {
  const Acad::ErrorStatus es = AcDbObject::subDeepClone(owner, clone, idMap, isPrimary);
  return Renamed(es, clone);
}

Acad::ErrorStatus AcDbPlan3D::subWblockClone(AcRxObject* owner, AcDbObject*& clone, AcDbIdMapping& idMap,
                                             Adesk::Boolean isPrimary) const {
  const Acad::ErrorStatus es = AcDbObject::subWblockClone(owner, clone, idMap, isPrimary);
  return Renamed(es, clone);
}
