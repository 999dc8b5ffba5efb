// Plot settings and the plot range entity.
#include "AcPlotRange.h"

#include <StringOpr.h>

#include "AcEntOpr.h"
#include "dbfiler.h"

// ---- CPlotDwg -----------------------------------------------------------------

CPlotDwg::CPlotDwg() { Reset(); }
// Copying goes through operator=, so that is the one place that lists the members to copy.
CPlotDwg::CPlotDwg(const CPlotDwg& other) { *this = other; }
CPlotDwg::~CPlotDwg() {}

// A new member must be added here, in Reset and in operator==, or copies and comparisons will miss
// it.
CPlotDwg& CPlotDwg::operator=(const CPlotDwg& other) {
  if (this == &other) return *this;
  m_sText = other.m_sText;
  m_nFirst = other.m_nFirst;
  m_nSecond = other.m_nSecond;
  m_aText.Copy(other.m_aText);
  return *this;
}

void CPlotDwg::Reset() {
  m_sText.Empty();
  m_nFirst = 1;
  m_nSecond = 1;
  m_aText.RemoveAll();
}

int CPlotDwg::operator==(const CPlotDwg& other) const {
  return m_sText == other.m_sText && m_nFirst == other.m_nFirst && m_nSecond == other.m_nSecond &&
         CStringOpr::IsSame(m_aText, other.m_aText);
}
int CPlotDwg::operator!=(const CPlotDwg& other) const { return !(*this == other); }

// ---- CPlotRange ---------------------------------------------------------------

CPlotRange::CPlotRange() { Reset(); }
CPlotRange::CPlotRange(const CPlotRange& other) { *this = other; }
CPlotRange::~CPlotRange() {}

// As with CPlotDwg, the copy constructor relies on this, and a new member belongs here, in Reset
// and in operator==. One that must survive saving also needs a place in AcDbPlotRange's two filing
// methods.
CPlotRange& CPlotRange::operator=(const CPlotRange& other) {
  if (this == &other) return *this;
  m_bFirst = other.m_bFirst;
  m_rcRange = other.m_rcRange;
  m_dFirst = other.m_dFirst;
  m_sFirst = other.m_sFirst;
  m_sSecond = other.m_sSecond;
  m_sThird = other.m_sThird;
  m_bSecond = other.m_bSecond;
  m_dSecond = other.m_dSecond;
  return *this;
}

// These defaults are also what an entity filed as version 0 gets, because dwgInFields starts from
// a fresh CPlotRange.
void CPlotRange::Reset() {
  m_bFirst = 1;
  m_rcRange.clear();
  m_dFirst = 0.0;
  m_sFirst.Empty();
  m_sSecond.Empty();
  m_sThird.Empty();
  m_bSecond = 1;
  m_dSecond = 0.0;
}

// The doubles are compared exactly, with no tolerance, so values that differ by rounding alone
// make the ranges unequal.
int CPlotRange::operator==(const CPlotRange& other) const {
  return m_bFirst == other.m_bFirst && m_bSecond == other.m_bSecond && !(m_rcRange != other.m_rcRange) &&
         m_dFirst == other.m_dFirst && m_dSecond == other.m_dSecond && m_sFirst == other.m_sFirst &&
         m_sSecond == other.m_sSecond && m_sThird == other.m_sThird;
}
int CPlotRange::operator!=(const CPlotRange& other) const { return !(*this == other); }

// ---- AcDbPlotRange ------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(AcDbPlotRange, AcDbPlan3D, 29, 6, 895, AcDbPlotRange, "AcDbPlotRange")

namespace {
// Filed ahead of the fields. Raise it whenever the filed fields change, and give dwgInFields a
// branch for the older layout.
const Adesk::UInt16 kPlotRangeVersion = 1;

void FreeAll(AcArray<void*>& entities) { AcDbPlan3D::ClearCache(entities); }
}  // namespace

AcDbPlotRange::AcDbPlotRange() : m_dFactor(1.0), m_bFlag(0) {}
AcDbPlotRange::~AcDbPlotRange() {}

// The caller owns the entities in the list and must pass them to FreeAll or hand them on to a new
// owner.
AcArray<void*> AcDbPlotRange::Create2dEntity(int) const {
  AcArray<void*> out;
  out.append(new AcDbPolyline);
  return out;
}

// Builds regions from one plan form and puts a second plan form after them in the list. As with
// Create2dEntity, the caller owns all of the result.
AcArray<void*> AcDbPlotRange::Create3dEntity() const {
  AcArray<void*> plan = Create2dEntity(m_bFlag);
  AcDbVoidPtrArray curves, regions;
  for (int i = 0; i < plan.length(); i++) curves.append(plan[i]);
  // The regions are new objects and do not take over the curves, so the plan form can be freed
  // straight after. When no region can be made, the list stays empty and only the second plan form
  // is returned.
  AcDbRegion::createFromCurves(curves, regions);
  // The plan form is ours whether regions came of it or not.
  FreeAll(plan);
  AcArray<void*> out;
  for (int i = 0; i < regions.length(); i++) out.append(regions[i]);
  AcArray<void*> second = Create2dEntity(m_bFlag);
  for (int i = 0; i < second.length(); i++) out.append(second[i]);
  return out;
}

AcArray<void*> AcDbPlotRange::Create() const { return Is3dView() ? Create3dEntity() : Create2dEntity(m_bFlag); }

// Tests the point against a region built from the plan form. The answer stays 0 when a polyline
// does not give exactly one region.
int AcDbPlotRange::isPtIn(AcGePoint2d point) {
  int answer = 0;
  AcArray<void*> plan = Create2dEntity(m_bFlag);
  for (int i = 0; i < plan.length(); i++) {
    AcDbPolyline* pl = AcDbPolyline::cast(static_cast<AcDbEntity*>(plan[i]));
    if (!pl) continue;
    // The point is tested at z = 0, so the outline has to lie in that plane as well.
    pl->setElevation(0);
    AcDbVoidPtrArray curves, regions;
    curves.append(pl);
    AcDbRegion::createFromCurves(curves, regions);
    if (regions.length() == 1)
      answer = CAcEntOpr::PtInBrep(static_cast<AcDbRegion*>(regions[0]), AcGePoint3d(point.x, point.y, 0));
    // Only the regions are deleted here. The polyline is still in plan, and FreeAll deletes it
    // after the loop.
    for (int r = 0; r < regions.length(); r++) delete static_cast<AcDbEntity*>(regions[r]);
  }
  FreeAll(plan);
  return answer;
}

namespace {
// The member's answer for the range open for read; 0 when the id is none.
template <class Ask>
int AskRange(AcDbObjectId id, Ask ask) {
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk || !obj) return 0;
  // An object of another class gives null and so the answer 0, but it was opened all the same and
  // must be closed below.
  AcDbPlotRange* range = AcDbPlotRange::cast(obj);
  const int answer = range ? ask(range) : 0;
  obj->close();
  return answer;
}
}  // namespace

// The overload for an id opens the range for read only while the member runs, so callers need not
// open it themselves.
int AcDbPlotRange::isPtIn(AcDbObjectId id, AcGePoint2d point) {
  return AskRange(id, [&](AcDbPlotRange* r) { return r->isPtIn(point); });
}

int AcDbPlotRange::isPtOnBorder(AcGePoint2d, double) { return -1; }

int AcDbPlotRange::isPtOnBorder(AcDbObjectId id, AcGePoint2d point, double tolerance) {
  return AskRange(id, [&](AcDbPlotRange* r) { return r->isPtOnBorder(point, tolerance); });
}

Adesk::Boolean AcDbPlotRange::subWorldDraw(AcGiWorldDraw* draw) {
  // The form is built anew for each draw and freed below, so nothing drawn is kept between calls.
  // Create looks at the current view, and the same range can come out flat or as regions.
  AcArray<void*> form = Create();
  for (int i = 0; i < form.length(); i++) {
    AcDbEntity* e = static_cast<AcDbEntity*>(form[i]);
    if (draw) {
      draw->subEntityTraits().setLineType(e->linetypeId());
      e->worldDraw(draw);
    }
  }
  FreeAll(form);
  // Tells the host that the drawing is complete and needs no separate pass for each viewport.
  return Adesk::kTrue;
}

Acad::ErrorStatus AcDbPlotRange::subGetOsnapPoints(AcDb::OsnapMode mode, int marker, const AcGePoint3d& pick,
                                                   const AcGePoint3d& last, const AcGeMatrix3d& view,
                                                   AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const {
  // Snaps are taken from the same form that is drawn, so they match what the user sees. Each piece
  // adds its points to the caller's arrays.
  AcArray<void*> form = Create();
  for (int i = 0; i < form.length(); i++)
    static_cast<AcDbEntity*>(form[i])->getOsnapPoints(mode, marker, pick, last, view, snaps, geomIds);
  FreeAll(form);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotRange::subGripPoints(AcGePoint3dArray&, AcDbIntArray&, AcDbIntArray&) const {
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotRange::subTransformBy(const AcGeMatrix3d&) { return Acad::eOk; }

Acad::ErrorStatus AcDbPlotRange::subExplode(AcDbVoidPtrArray& entities) const {
  AcArray<void*> plan = Create2dEntity(m_bFlag);
  // Ownership passes to the caller, so there is no FreeAll here; freeing the plan would leave dead
  // pointers in entities. The flat form is given even in a 3D view.
  for (int i = 0; i < plan.length(); i++) entities.append(plan[i]);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPlotRange::subMoveGripPointsAt(const AcDbIntArray&, const AcGeVector3d&) { return Acad::eOk; }

Acad::ErrorStatus AcDbPlotRange::MOVESTRETCHPOINTSAT(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  return AcDbEntity::moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbPlotRange::getArea(double& area) const {
  area = 0;
  AcDbPolyline empty;
  empty.getArea(area);
  return Acad::eOk;
}

// The fields carry no tags, so their order and types must match dwgInFields exactly. One field
// moved on one side alone would shift each value after it.
Acad::ErrorStatus AcDbPlotRange::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeUInt16(kPlotRangeVersion);
  filer->writeDouble(m_dFactor);
  filer->writeBoolean(m_bFlag != 0);
  filer->writeBoolean(m_cRange.m_bFirst != 0);
  // The rectangle is filed as text, which dwgInFields reads back with SetDataByString.
  filer->writeString(static_cast<LPCWSTR>(m_cRange.m_rcRange.GetDataToString()));
  filer->writeDouble(m_cRange.m_dFirst);
  filer->writeString(static_cast<LPCWSTR>(m_cRange.m_sFirst));
  filer->writeString(static_cast<LPCWSTR>(m_cRange.m_sSecond));
  filer->writeString(static_cast<LPCWSTR>(m_cRange.m_sThird));
  filer->writeBoolean(m_cRange.m_bSecond != 0);
  filer->writeDouble(m_cRange.m_dSecond);
  // The single writes are not checked; the filer keeps the error, and it is reported once here.
  return filer->filerStatus();
}

// Reads what dwgOutFields wrote, into locals first, and copies them to the members at the end.
Acad::ErrorStatus AcDbPlotRange::dwgInFields(AcDbDwgFiler* filer) {
  Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::UInt16 version = 0;
  if (filer->readUInt16(&version) != Acad::eOk) return filer->filerStatus();
  // Data from a newer layout can't be read here. This status makes the host keep the object as a
  // proxy, with its data preserved.
  if (version > kPlotRangeVersion) return Acad::eMakeMeProxy;
  // Version 0 kept no settings.
  CPlotRange range;
  double factor = 1.0;
  Adesk::Boolean flag = false;
  if (version == kPlotRangeVersion) {
    Adesk::Boolean b = false;
    std::wstring text;
    filer->readDouble(&factor);
    filer->readBoolean(&flag);
    filer->readBoolean(&b);
    range.m_bFirst = b ? 1 : 0;
    filer->readString(text);
    range.m_rcRange.SetDataByString(CString(text.c_str()));
    filer->readDouble(&range.m_dFirst);
    filer->readString(text);
    range.m_sFirst = text.c_str();
    filer->readString(text);
    range.m_sSecond = text.c_str();
    filer->readString(text);
    range.m_sThird = text.c_str();
    filer->readBoolean(&b);
    range.m_bSecond = b ? 1 : 0;
    filer->readDouble(&range.m_dSecond);
    // A stream cut short leaves the entity as it was.
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
  }
  m_cRange = range;
  m_dFactor = factor;
  m_bFlag = flag ? 1 : 0;
  return Acad::eOk;
}
