// The point-variable jig and its preview entity.
#include "JigJScript3D.h"

#include "AcJImage.h"
#include "AcJig.h"
#include "JGeometry.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "acedads.h"
#include "adscodes.h"
#include "gegbl.h"

namespace {
// The last sample of any jig of the module: a sample at the same place is
// no change, so the script is not run again for it.
AcGePoint3d g_lastSample(0, 0, 0);

JPoint3dArray ToJPoints(const AcGePoint3dArray& points) {
  JPoint3dArray out;
  for (int i = 0; i < points.length(); i++) out.Add(JPoint3d(points[i].x, points[i].y, points[i].z));
  return out;
}

void SetPoint(AcGePoint3dArray& points, int index, const AcGePoint3d& p) {
  if (points.length() <= index)
    points.append(p);
  else
    points[index] = p;
}

bool GetLastPoint(resbuf& rb) { return acedGetVar(L"LASTPOINT", &rb) == RTNORM; }
}  // namespace

// ---- preview -------------------------------------------------------------------

AcArray<void*> CJigJScript3DEnt::Create() {
  AcArray<void*> entities;
  JScript script = m_cScript;
  script.m_aVariable.SetPointVarValue(ToJPoints(m_aPoints));
  script.m_bPreview = 2;
  CRunJScriptOut out(script);
  if (!CRunJScript::ExecuteScript(script, out)) return entities;
  out.m_cDatabase.JImageForDatabase(1);
  CAcJImage::DrawScriptOut(entities, out.m_cDatabase, nullptr);
  return entities;
}

Adesk::Boolean CJigJScript3DEnt::subWorldDraw(AcGiWorldDraw* draw) {
  // An aborted regeneration does not run the script.
  if (draw->regenAbort()) return Adesk::kTrue;
  return DrawTemporaryEntities(draw, Create());
}

// ---- jig -----------------------------------------------------------------------

CJigJScript3D::CJigJScript3D(const JScript& script) : m_pEnt(nullptr), m_cScript(script), m_nIndex(0) {
  m_aPoints.setPhysicalLength(8);
}

CJigJScript3D::CJigJScript3D(const CJigJScript3D& other)
    : AcEdJig(),
      m_ptSample(other.m_ptSample),
      m_aPoints(other.m_aPoints),
      m_pEnt(other.m_pEnt),
      m_cScript(other.m_cScript),
      m_nIndex(other.m_nIndex) {}

CJigJScript3D& CJigJScript3D::operator=(const CJigJScript3D& other) {
  m_ptSample = other.m_ptSample;
  m_aPoints = other.m_aPoints;
  m_pEnt = other.m_pEnt;
  m_cScript = other.m_cScript;
  m_nIndex = other.m_nIndex;
  return *this;
}

CJigJScript3D::~CJigJScript3D() {}

AcEdJig::DragStatus CJigJScript3D::doIt() {
  m_pEnt = new CJigJScript3DEnt(m_cScript);
  setDispPrompt(L"\n请点放置点 <退出>");
  const int count = m_cScript.m_aVariable.GetPointVarCount();
  DragStatus status = kNormal;
  for (int i = 0; i < count; i++) {
    m_nIndex = i;
    m_cScript.m_bDragPos = i;
    m_pEnt->m_cScript.m_bDragPos = i;
    status = drag();
    if (status != kNormal) break;
    // A pick where the last sample was is answered as no change and never
    // updated: it still places this point.
    if (m_aPoints.length() <= i) {
      SetPoint(m_aPoints, i, g_lastSample);
      SetPoint(m_pEnt->m_aPoints, i, g_lastSample);
    }
  }
  delete m_pEnt;
  m_pEnt = nullptr;
  return status;
}

AcEdJig::DragStatus CJigJScript3D::sampler() {
  setUserInputControls(static_cast<UserInputControls>(kGovernedByOrthoMode | kNullResponseAccepted | kAccept3dCoordinates));
  AcGePoint3d point = m_ptSample;
  DragStatus status;
  if (m_nIndex == 0) {
    status = acquirePoint(point);
    if (status == kNormal) {
      resbuf rb;
      rb.restype = RT3DPOINT;
      rb.resval.rpoint[X] = point.x;
      rb.resval.rpoint[Y] = point.y;
      rb.resval.rpoint[Z] = point.z;
      acedSetVar(L"lastpoint", &rb);
    }
  } else {
    // The rubber band starts at LASTPOINT, the first point; it stays there.
    setSpecialCursorType(kRubberBand);
    resbuf first;
    const bool kept = GetLastPoint(first);
    status = acquirePoint(point);
    if (kept) acedSetVar(L"LASTPOINT", &first);
  }
  if (point.isEqualTo(g_lastSample, AcGeContext::gTol)) return status != kNormal ? status : kNoChange;
  if (status == kNormal) {
    g_lastSample = point;
    m_ptSample = point;
  }
  return status;
}

Adesk::Boolean CJigJScript3D::update() {
  SetPoint(m_aPoints, m_nIndex, m_ptSample);
  if (m_pEnt) SetPoint(m_pEnt->m_aPoints, m_nIndex, m_ptSample);
  return Adesk::kTrue;
}

AcDbEntity* CJigJScript3D::entity() const { return m_pEnt; }
