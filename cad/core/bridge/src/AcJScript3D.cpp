// The script entity: placement, drawing, listing, grips and filing. Running
// the script lives in AcJScript3DRun.cpp.
#include "AcJScript3D.h"

#include <StringOpr.h>

#include "AcGeo3D.h"
#include "RunningScript.h"
#include "dbfiler.h"

ACRX_DXF_DEFINE_MEMBERS(AcDbJScript3D, AcDbPlan3D, 29, 6, 895, AcDbJScript3D, "AcDbJScript3D")

int AcDbJScript3D::s_bGripRunning = 0;

namespace {

// Filed ahead of this class's own data. Version 2 streams hold the align point, while version 1
// streams lack it, so a change to the field layout needs a new number and a branch in dwgInFields.
const Adesk::UInt16 kVersion = 2;
const wchar_t kSubclass[] = L"AcDbJScript3D";
// Script entities cached inside script entities are read this deep at most.
const int kMaxCacheNesting = 4;
// Counts the dwgInFields calls of this class now nested on this thread. They nest because
// ReadCache calls dwgInFields on cached entities, which may be script entities themselves.
thread_local int g_readDepth = 0;

bool IsPointVariable(const JVariable& v) { return v.m_nType == 1 && v.m_nStat == 1; }

// Files a 16-bit count, then the class name and the own fields of each entity. No lengths are
// written, so ReadCache finds the next entry only if each class reads exactly what it wrote.
Acad::ErrorStatus WriteCache(AcDbDwgFiler* filer, const AcArray<void*>& cache) {
  filer->writeUInt16(static_cast<Adesk::UInt16>(cache.length()));
  for (int i = 0; i < cache.length(); i++) {
    const AcDbEntity* e = static_cast<const AcDbEntity*>(cache[i]);
    filer->writeString(e->isA()->name());
    e->dwgOutFields(filer);
  }
  return filer->filerStatus();
}

// Reads one cache into out (which the caller frees). An entry of a class
// the host does not know cannot be skipped, its length not being filed: the
// read fails.
Acad::ErrorStatus ReadCache(AcDbDwgFiler* filer, AcArray<void*>& out) {
  Adesk::UInt16 count = 0;
  // A damaged count is refused before anything is created: 1000 entries need at least 4000 bytes
  // still unread.
  if (filer->readUInt16(&count) != Acad::eOk) return filer->filerStatus();
  // Each entry holds at least its class name's length.
  if (static_cast<size_t>(count) * 4 > filer->bytesLeft()) return Acad::eInvalidInput;
  for (int i = 0; i < count; i++) {
    std::wstring name;
    if (filer->readString(name) != Acad::eOk) return filer->filerStatus();
    AcRxClass* cls = AcRxClass::cast(acrxClassDictionary->at(name.c_str()));
    if (!cls || !cls->isDerivedFrom(AcDbEntity::desc())) return Acad::eInvalidInput;
    AcRxObject* made = cls->create();
    AcDbEntity* e = AcDbEntity::cast(made);
    if (!e) {
      delete made;
      return Acad::eInvalidInput;
    }
    // Appended before its fields are read, so that the caller's ClearCache also frees an entity
    // whose reading fails halfway.
    out.append(e);
    const Acad::ErrorStatus es = e->dwgInFields(filer);
    // Both statuses matter: an entity can refuse its data, for example when nested too deep, while
    // the filer itself reports no error.
    if (es != Acad::eOk) return es;
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
  }
  return Acad::eOk;
}

// The cached entities are drawn by calling worldDraw on them directly, so their properties are put
// into the traits first. A null layer id leaves the current layer trait alone, and an empty
// linetype name leaves both linetype and lineweight alone.
void SetTraits(AcGiSubEntityTraits& traits, const AcDbEntity* e) {
  if (!e->layerId().isNull()) traits.setLayer(e->layerId());
  if (!e->linetype().isEmpty()) {
    traits.setLineType(e->linetypeId());
    traits.setLineWeight(e->lineWeight());
  }
  traits.setLineTypeScale(e->linetypeScale());
  traits.setColor(e->colorIndex());
}

}  // namespace

AcDbJScript3D::AcDbJScript3D() { m_cScript.Reset(); }
AcDbJScript3D::~AcDbJScript3D() {}

// The centre is the place where m_ptAlign, a point in the script's own coordinates, appears in the
// drawing. Setting it shifts the displayed form without running the script.
void AcDbJScript3D::SetCenter(const AcGePoint3d& point) {
  assertWriteEnabled();
  m_ptCenter = point;
}
AcGePoint3d AcDbJScript3D::GetCenter() const { return m_ptCenter; }
void AcDbJScript3D::SetAlign(const AcGePoint3d& point) {
  assertWriteEnabled();
  m_ptAlign = point;
}
AcGePoint3d AcDbJScript3D::GetAlign() const { return m_ptAlign; }
// Stores the script only. The caches keep showing the previous result until ExecuteScript runs.
void AcDbJScript3D::SetScript(const JScript& script) {
  assertWriteEnabled();
  m_cScript = script;
}
JScript AcDbJScript3D::GetScript() const { return m_cScript; }

// Returns indices into m_aVariable, in ascending order. Entry k belongs to grip k + 1, because
// grip 0 is the centre: with points at variables 1 and 4 the result is {1, 4}, and grip 2 edits
// variable 4.
std::vector<int> AcDbJScript3D::PointVariables(const JScript& script) {
  std::vector<int> out;
  for (INT_PTR i = 0; i < script.m_aVariable.GetSize(); i++)
    if (IsPointVariable(script.m_aVariable.GetAt(i))) out.push_back(static_cast<int>(i));
  return out;
}

// The second cache is chosen under the same action flag that makes ExecuteScript fill it. Without
// that flag a 3D view shows the first cache.
const AcArray<void*>& AcDbJScript3D::Form(bool view3d) const {
  if (view3d && m_cScript.GetAction(-1).m_b3DView) return m_aCache2;
  return m_aCache1;
}

Adesk::Boolean AcDbJScript3D::subWorldDraw(AcGiWorldDraw* draw) {
  if (!draw) return Adesk::kFalse;
  if (draw->regenAbort()) return Adesk::kTrue;
  const AcArray<void*>& form = Form(Is3dView(draw) != 0);
  if (form.isEmpty()) return Adesk::kFalse;
  // Drawn through a transform: the cached entities never move.
  AcGiWorldGeometry& geometry = draw->geometry();
  // With the align point at (10, 0, 0) and the centre at (100, 50, 0) the shift is (90, 50, 0), so
  // a cached point at (12, 0, 0) appears at (102, 50, 0). The push must be matched by the pop
  // below, so the loop must not return early.
  geometry.pushModelTransform(AcGeMatrix3d::translation(m_ptCenter - m_ptAlign));
  for (int i = 0; i < form.length(); i++) {
    const AcDbEntity* e = static_cast<const AcDbEntity*>(form[i]);
    if (!e) continue;
    SetTraits(draw->subEntityTraits(), e);
    e->worldDraw(draw);
  }
  geometry.popModelTransform();
  return Adesk::kTrue;
}

void AcDbJScript3D::subList() const {
  AcDbPlan3D::subList();
  acutPrintf(L"\n\t\t\t\t\t\t\t\t中心点 %.3f, %.3f, %.3f", m_ptCenter.x, m_ptCenter.y, m_ptCenter.z);
  acutPrintf(L"\n\t\t\t\t\t\t\t\t对齐点 %.3f, %.3f, %.3f", m_ptAlign.x, m_ptAlign.y, m_ptAlign.z);
  for (INT_PTR i = 0; i < m_cScript.m_aVariable.GetSize(); i++) {
    const JVariable& v = m_cScript.m_aVariable.GetAt(i);
    const CString caption = v.GetViewInfo();
    const CString value = v.GetValue();
    acutPrintf(L"\n\t\t\t\t\t\t\t\t%s %s", static_cast<LPCWSTR>(caption), static_cast<LPCWSTR>(value));
  }
}

// Only the centre is transformed. Drawing applies a plain translation, so a rotation or scale in
// xform changes where the form stands but does not turn or resize it.
Acad::ErrorStatus AcDbJScript3D::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  m_ptCenter.transformBy(xform);
  return xDataTransformBy(xform);
}

// The clones are appended to entities and belong to the caller. An empty form adds nothing and
// still returns eOk.
Acad::ErrorStatus AcDbJScript3D::subExplode(AcDbVoidPtrArray& entities) const {
  // Copies: the cache keeps its own entities.
  const AcArray<void*>& form = Form(Is3dView() != 0);
  for (int i = 0; i < form.length(); i++) {
    const AcDbEntity* e = static_cast<const AcDbEntity*>(form[i]);
    AcDbEntity* copy = e ? AcDbEntity::cast(e->clone()) : nullptr;
    if (copy) entities.append(copy);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbJScript3D::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  const std::vector<int> points = PointVariables(m_cScript);
  for (int k = 0; k < indices.length(); k++) {
    const int index = indices[k];
    if (index == 0) {
      AcDbEntity::subMoveGripPointsAt(indices, offset);
      continue;
    }
    // Valid indices run from 1 to points.size(), matching the order in which subGripPoints appends
    // them; others are ignored.
    if (index < 0 || index > static_cast<int>(points.size())) continue;
    JVariable& v = m_cScript.m_aVariable.ElementAt(points[index - 1]);
    // The value is in script coordinates while the grip is shown shifted. The two differ by a
    // translation only, so the drag offset applies unchanged.
    AcGePoint3d p = CAcGeo3D::GetAcGePoint3D(v.GetValue());
    p += offset;
    v.SetValue(CAcGeo3D::SetAcGePoint3D(p));
    // Only the user's grip runs a kept script, one run at a time.
    if (!s_bGripRunning && !RunningScript().IsRunning()) {
      s_bGripRunning = 1;
      ExecuteScript(0);
      // The run takes a new align point from the script. Making the centre equal to it brings the
      // drawing shift to zero, so the form stands at the script's own coordinates.
      m_ptCenter = m_ptAlign;
      s_bGripRunning = 0;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbJScript3D::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  AcDbEntity::subMoveStretchPointsAt(indices, offset);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbJScript3D::subGetOsnapPoints(AcDb::OsnapMode, int, const AcGePoint3d&, const AcGePoint3d&,
                                                   const AcGeMatrix3d&, AcGePoint3dArray& snaps,
                                                   AcDbIntArray&) const {
  // The snap mode is not looked at, so the centre is offered for whichever mode is asked.
  snaps.append(m_ptCenter);
  return Acad::eOk;
}

// The order is a contract with subMoveGripPointsAt: the centre first, then the point variables as
// PointVariables lists them.
Acad::ErrorStatus AcDbJScript3D::subGripPoints(AcGePoint3dArray& grips, AcDbIntArray&, AcDbIntArray&) const {
  grips.setLogicalLength(0);
  grips.append(m_ptCenter);
  const std::vector<int> points = PointVariables(m_cScript);
  for (size_t i = 0; i < points.size(); i++) {
    AcGePoint3d p = CAcGeo3D::GetAcGePoint3D(m_cScript.m_aVariable.GetAt(points[i]).GetValue());
    // Point values are in script coordinates, so they get the same shift from align point to
    // centre as the drawn form; otherwise the grips would stand apart from it.
    CAcGeo3D::MovePtTo(p, m_ptAlign, m_ptCenter);
    grips.append(p);
  }
  return Acad::eOk;
}

// ---- filing ---------------------------------------------------------------------

Acad::ErrorStatus AcDbJScript3D::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  Acad::ErrorStatus es = AcDbPlan3D::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeUInt16(kVersion);
  // Not saved with an id yet: a new one each time until the drawing is read back.
  const CString uid = m_sUniqueID.IsEmpty() ? CStringOpr::GetGUID() : m_sUniqueID;
  filer->writeString(static_cast<LPCWSTR>(uid));
  filer->writePoint3d(m_ptCenter);
  filer->writePoint3d(m_ptAlign);
  filer->writeString(static_cast<LPCWSTR>(m_cScript.m_sFilePath));
  JScript copy(m_cScript);
  CString hex;
  copy.SaveString(hex, 1);
  filer->writeString(static_cast<LPCWSTR>(hex));
  WriteCache(filer, m_aCache1);
  WriteCache(filer, m_aCache2);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbJScript3D::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbPlan3D::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::UInt16 version = 0;
  if (filer->readUInt16(&version) != Acad::eOk) return filer->filerStatus();
  if (version > kVersion) return Acad::eMakeMeProxy;
  // The outermost read sees depth 0, so four levels pass and a fifth is refused. That error
  // travels up through ReadCache and fails the outer reads too.
  if (g_readDepth >= kMaxCacheNesting) return Acad::eInvalidInput;
  // The destructor lowers the count on every way out, including the early error returns below.
  struct Depth {
    Depth() { g_readDepth++; }
    ~Depth() { g_readDepth--; }
  } depth;
  // Read whole before anything changes: a damaged stream leaves the entity as it was.
  std::wstring uid, path, hex;
  // A version 1 stream has no align point, so the entity keeps the one it has.
  AcGePoint3d center, align = m_ptAlign;
  filer->readString(uid);
  filer->readPoint3d(&center);
  if (version > 1) filer->readPoint3d(&align);
  filer->readString(path);
  filer->readString(hex);
  if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
  JScript script;
  if (!script.ReadString(CString(hex.c_str()), 1)) return Acad::eInvalidInput;
  AcArray<void*> cache1, cache2;
  es = ReadCache(filer, cache1);
  if (es == Acad::eOk) es = ReadCache(filer, cache2);
  // Either cache may be partly filled here, and nothing else owns those entities yet.
  if (es != Acad::eOk) {
    ClearCache(cache1);
    ClearCache(cache2);
    return es;
  }
  m_sUniqueID = uid.c_str();
  m_ptCenter = center;
  m_ptAlign = align;
  m_cScript = script;
  // Must follow the assignment of the script, which would otherwise overwrite the path.
  m_cScript.m_sFilePath = path.c_str();
  // The arrays hold bare pointers, so the old entities are freed before the assignments replace
  // them. Afterwards the members own the new entities, and the local arrays must not be cleared.
  ClearCache(m_aCache1);
  ClearCache(m_aCache2);
  m_aCache1 = cache1;
  m_aCache2 = cache2;
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbJScript3D::dxfOutFields(AcDbDxfFiler* filer) const {
  assertReadEnabled();
  Acad::ErrorStatus es = AcDbPlan3D::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeString(100, kSubclass);
  filer->writeInt16(70, static_cast<Adesk::Int16>(kVersion));
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbJScript3D::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  const Acad::ErrorStatus es = AcDbPlan3D::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(kSubclass)) return filer->filerStatus();
  resbuf item;
  filer->readItem(&item);
  if (item.restype != 70) {
    // The item is handed back so that it is not lost to the next read from the filer.
    filer->pushBackItem();
    filer->setError(Acad::eInvalidDxfCode, L"Error: expected object version group code %d", 70);
    return filer->filerStatus();
  }
  // Versions up to 2 are accepted and later ones become a proxy, the same limit as in dwgInFields.
  // Here it is a literal, so it has to be raised together with kVersion.
  return item.resval.rint < 3 ? filer->filerStatus() : Acad::eMakeMeProxy;
}
