// The operation hook of entity images: transformations of the carried
// entity, its points, extents, class, colour and layer, and DXF groups of
// the entity in memory or of the drawn entity the image stands for.
#include <vector>

#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "AcOpr.h"
#include "JGeometry.h"
#include "JImage.h"
#include "JScript.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "acedads.h"
#include "adsdef.h"
#include "axlock.h"
#include "dbents.h"
#include "dbfiler.h"

namespace {

CString Param(int index) { return STDFunctionTable()->GetParameter(index); }
void Answer(const CString& text) { STDFunctionTable()->SetResult(text); }

std::vector<CString> Items(const CString& text, const wchar_t* sep) {
  std::vector<CString> items;
  if (text.IsEmpty()) return items;
  const int n = static_cast<int>(wcslen(sep));
  int start = 0;
  for (int at; (at = text.Find(sep, start)) >= 0; start = at + n) items.push_back(text.Mid(start, at - start));
  items.push_back(text.Mid(start));
  return items;
}

AcGePoint3d ItemPoint(const CString& text) {
  JPoint3d p;
  p.SetDataByString(text);
  return CAcGeo3D::PointJ2AcGe(p);
}

// The drawn entity the image's handle names in the working drawing.
bool DrawnEntity(const JImage& image, AcDbObjectId& id, ads_name en) {
  if (!CAcOpr::HandleStrToObjectId(image.m_sHandle, id)) return false;
  return acdbGetAdsName(en, id) == Acad::eOk;
}

// The values of every group with the code, joined by ":".
void GetDrawnDxf(ads_name en, int code) {
  const int kind = CAcOpr::GetDxfType(code);
  if (kind < 0) return;
  resbuf* list = acdbEntGet(en);
  CString text;
  bool first = true;
  for (const resbuf* r = list; r; r = r->rbnext) {
    if (r->restype != code) continue;
    if (!first) text += L":";
    text += AcJScript::DxfValueToText(*r, kind);
    first = false;
  }
  acutRelRb(list);
  if (!text.IsEmpty()) Answer(text);
}

// Sets the first group with the code (appends one when there is none) and
// writes the list back; false when the drawing refused it.
bool SetDrawnDxf(ads_name en, int code, int kind, const CString& value) {
  resbuf* list = acdbEntGet(en);
  if (!list) return false;
  resbuf* found = nullptr;
  resbuf* last = list;
  for (resbuf* r = list; r; r = r->rbnext) {
    if (r->restype == code && !found) found = r;
    last = r;
  }
  if (!found) {
    found = acutNewRb(code);
    last->rbnext = found;
  }
  const bool ok = AcJScript::TextToDxfValue(*found, kind, value) && acdbEntMod(list) == RTNORM;
  acutRelRb(list);
  return ok;
}

// A drawn entity's own filing, taken before a preview changes it: the one
// way back that also drops groups the change added.
class Snapshot {
 public:
  explicit Snapshot(AcDbObjectId id) : id_(id), bytes_(AcDb::kUndoFiler, id.database()) {
    AcDbObject* o = nullptr;
    if (acdbOpenObject(o, id, AcDb::kForRead) != Acad::eOk) return;
    taken_ = o->dwgOutFields(&bytes_) == Acad::eOk;
    o->close();
  }
  void Restore() {
    AcDbObject* o = nullptr;
    if (!taken_ || acdbOpenObject(o, id_, AcDb::kForWrite) != Acad::eOk) return;
    bytes_.rewind();
    o->dwgInFields(&bytes_);
    o->close();
  }

 private:
  AcDbObjectId id_;
  AcDbDwgMemoryFiler bytes_;
  bool taken_ = false;
};

bool IsPreviewRun() {
  const JScript* script = RunningScript().m_pRunScript;
  return script && script->m_bPreview == 1;
}

// SETDXF on the drawn entity: the drawing changes, the image is made afresh
// from it; in a preview run the drawing then gets its old entity back.
void SetDrawnEntity(JImage* image, AcDbObjectId id, ads_name en, int code, const CString& value) {
  const int kind = CAcOpr::GetDxfType(code);
  AcAxDocLock lock(id);
  const bool preview = IsPreviewRun();
  Snapshot before(id);
  if (!SetDrawnDxf(en, code, kind, value)) return;
  CAcJImage::AddAcDb2JImage(id, image);
  if (preview) before.Restore();
}

// Moves, copies, mirrors, rotates or scales; false for another keyword.
bool Transform(JImage& image, AcDbEntity*& entity, const std::vector<CString>& items) {
  const CString& key = items[0];
  const size_t n = items.size();
  AcGeMatrix3d m;
  if (key == L"MOVEENT" || key == L"COPYENT") {
    if (n != 4) return true;
    m.setToTranslation(ItemPoint(items[3]) - ItemPoint(items[2]));
  } else if (key == L"MIRRORENT") {
    if (n != 5) return true;
    (void)_wtoi(items[4]);
    const AcGePoint3d a = ItemPoint(items[2]), b = ItemPoint(items[3]);
    if (a.isEqualTo(b)) return true;  // no line to mirror about
    // A reflection in the vertical plane through the line, as a mirror in
    // plan: a half turn about the line would turn the entity upside down
    // and leave rounding in its z.
    const AcGeVector3d along = b - a;
    const AcGeVector3d across(along.y, -along.x, 0.0);
    if (across.isZeroLength()) m.setToMirroring(AcGeLine3d(a, b));  // a vertical line: a point in plan
    else m.setToMirroring(AcGePlane(a, across));
  } else if (key == L"ROTATEENT") {
    if (n != 4) return true;
    m.setToRotation(_wtof(items[3]), AcGeVector3d::kZAxis, ItemPoint(items[2]));
  } else if (key == L"SCALEENT") {
    if (n != 4) return true;
    const std::vector<CString> f = Items(items[3], L",");
    double s = _wtof(f[0]);
    if (std::fabs(s) < 0.0001) s = 1;
    m.setToScaling(s, ItemPoint(items[2]));
  } else {
    return false;
  }
  if (key == L"COPYENT" || key == L"MIRRORENT") {
    // Every image owns its own entity; the copy replaces this one's.
    AcDbEntity* copy = AcDbEntity::cast(entity->clone());
    if (!copy) return true;
    image.SetEntity(copy);
    entity = copy;
  }
  entity->transformBy(m);
  return true;
}

// Vertex edits of a polyline in memory: 40/41 widths, 42 bulges, 10 points.
bool EditPolyline(AcDbPolyline* pl, int code, const CString& value) {
  if (code != 10 && code != 40 && code != 41 && code != 42) return false;
  const std::vector<CString> values = Items(value, L":");
  if (values.empty()) return false;
  const unsigned int old = pl->numVerts();
  std::vector<double> bulge(old), sw(old), ew(old);
  for (unsigned int i = 0; i < old; i++) {
    pl->getBulgeAt(i, bulge[i]);
    pl->getWidthsAt(i, sw[i], ew[i]);
  }
  if (code == 10) {
    while (pl->numVerts() > 1) pl->removeVertexAt(pl->numVerts() - 1);
    for (size_t i = 0; i < values.size(); i++) {
      const AcGePoint2d p = CAcGeo3D::Point3dTo2d(ItemPoint(values[i]));
      const bool had = i < old;
      if (i == 0 && pl->numVerts() == 1) pl->setPointAt(0, p);
      else pl->addVertexAt(static_cast<unsigned int>(i), p);
      pl->setBulgeAt(static_cast<unsigned int>(i), had ? bulge[i] : 0.0);
      pl->setWidthsAt(static_cast<unsigned int>(i), had ? sw[i] : -1.0, had ? ew[i] : -1.0);
    }
    return true;
  }
  for (unsigned int i = 0; i < old && i < values.size(); i++) {
    const double v = _wtof(values[i]);
    if (code == 40) pl->setWidthsAt(i, v, ew[i]);
    else if (code == 41) pl->setWidthsAt(i, sw[i], v);
    else pl->setBulgeAt(i, v);
  }
  return true;
}

// The value kind of a group's own storage.
int OwnKind(const resbuf& value) {
  switch (acdbGroupKind(value.restype)) {
    case kAcDbGroupReal: return 0;
    case kAcDbGroupPoint: return 1;
    case kAcDbGroupShort:
    case kAcDbGroupBool: return 2;
    case kAcDbGroupLong: return 5;
    case kAcDbGroupString: return 3;
    default: return -1;
  }
}

CString IntText(int v) {
  CString s;
  s.Format(L"%d", v);
  return s;
}

}  // namespace

void AcJScript::EntityOperation() {
  JImage* image = static_cast<JImage*>(STDFunctionTable()->GetObjectW());
  if (!image || !image->m_pEntity) return;
  AcDbEntity* entity = static_cast<AcDbEntity*>(image->m_pEntity);
  const std::vector<CString> items = Items(image->m_sOperation, L"=|=");
  if (items.empty()) return;
  const CString& key = items[0];
  if (Transform(*image, entity, items)) return;

  if (key == L"GETPOINT") {
    Answer(CString());
    if (AcDbCurve::cast(entity)) {
      AcGePoint3dArray pts;
      CAcEntOpr::GetXLinePointArray(entity, pts);
      Answer(CAcGeo3D::SetAcGePoint3D(pts));
    } else if (const AcDbText* t = AcDbText::cast(entity)) {
      Answer(CAcGeo3D::SetAcGePoint3D(t->position()));
    }
  } else if (key == L"GETRECT") {
    AcDbExtents ext;
    if (entity->getGeomExtents(ext) != Acad::eOk) return;
    CString s;
    s.Format(L"%f,%f,%f,%f", ext.minPoint().x, ext.maxPoint().y, ext.maxPoint().x, ext.minPoint().y);
    Answer(s);
  } else if (key == L"GETKIND") {
    Answer(entity->isA()->name());
  } else if (key == L"GETCOLOR") {
    Answer(IntText(entity->colorIndex()));
  } else if (key == L"GETLAYER") {
    Answer(CString(entity->layer().str().c_str()));
  } else if (key == L"GETDXF") {
    const int code = _wtoi(Param(0));
    AcDbObjectId id;
    ads_name en;
    if (DrawnEntity(*image, id, en)) return GetDrawnDxf(en, code);
    if (code == 62) Answer(IntText(entity->colorIndex()));
    else if (code == 8) Answer(CString(entity->layer().str().c_str()));
  } else if (key == L"SETDXF") {
    const int code = _wtoi(Param(0));
    const CString value = Param(1);
    if (AcDbPolyline* pl = AcDbPolyline::cast(entity)) {
      AcAxDocLock lock;
      if (EditPolyline(pl, code, value)) return;
    }
    AcDbObjectId id;
    ads_name en;
    if (DrawnEntity(*image, id, en)) return SetDrawnEntity(image, id, en, code, value);
    if (code == 62) {
      image->m_nColor = _wtoi(value);
      entity->setColorIndex(static_cast<Adesk::UInt16>(_wtoi(value)), true);
    } else if (code == 8) {
      image->m_sLayer = value;
      entity->setLayer(value, true, false);
    }
  }
}

CString AcJScript::DxfValueToText(const resbuf& value, int kind) {
  CString text;
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
      // A group stored otherwise than its code's kind says (thickness 39
      // is a real among the point codes) is written in its own type.
      if (!VarToText(value, kind, text)) VarToText(value, OwnKind(value), text);
      break;
    case 7:  // an id by its handle text
      VarToText(value, acdbGroupKind(value.restype) == kAcDbGroupName ? 4 : 7, text);
      break;
    default:
      break;
  }
  return text;
}

bool AcJScript::TextToDxfValue(resbuf& value, int kind, const CString& text) {
  if (kind != 0 && kind != 1 && kind != 2 && kind != 3 && kind != 5) return false;
  // Written in the group's own storage, so a kind that disagrees with it
  // never leaves a value of the wrong type behind.
  switch (acdbGroupKind(value.restype)) {
    case kAcDbGroupReal:
      value.resval.rreal = _wtof(text);
      return true;
    case kAcDbGroupPoint: {
      JPoint3d p;
      p.SetDataByString(text);
      value.resval.rpoint[0] = p.x;
      value.resval.rpoint[1] = p.y;
      value.resval.rpoint[2] = p.z;
      return true;
    }
    case kAcDbGroupShort:
    case kAcDbGroupBool:
      value.resval.rint = static_cast<short>(_wtoi(text));
      return true;
    case kAcDbGroupLong:
      value.resval.rlong = _wtol(text);
      return true;
    case kAcDbGroupInt64:
      value.resval.mnInt64 = _wtoi64(text);
      return true;
    case kAcDbGroupString: {
      ACHAR* copy = nullptr;
      if (acutNewString(text, copy) != RTNORM) return false;
      acad_free(value.resval.rstring);
      value.resval.rstring = copy;
      return true;
    }
    default:
      return false;
  }
}
