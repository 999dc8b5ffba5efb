// The creation hook of entity images: polylines, regions and solids made in
// memory from a creation text. Every operation's status is checked: a form
// that fails leaves the image as it was, and temporaries are freed.
#include <cstring>
#include <memory>
#include <vector>

#include "AcGeo3D.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "DoubleArray.h"
#include "JDatabase.h"
#include "JGeometry.h"
#include "JImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "dbents.h"

namespace {

std::vector<CString> Items(const CString& text) {
  std::vector<CString> items;
  int start = 0;
  for (int at; (at = text.Find(L"=|=", start)) >= 0; start = at + 3) items.push_back(text.Mid(start, at - start));
  items.push_back(text.Mid(start));
  return items;
}

// The item count of every known form.
int FormItems(const CString& kind) {
  static const struct {
    const wchar_t* kind;
    int items;
  } kForms[] = {{L"AcDb3dPolyline", 6}, {L"AcDb2dPolyline", 10}, {L"AcDbRegion", 4},
                {L"AcDbBox", 7},        {L"AcDbFrustum", 8},     {L"AcDbSphere", 5},
                {L"AcDbTorus", 8},      {L"AcDbWedge", 8},       {L"AcDbExtrude", 7},
                {L"AcDbExtrudeAlongPath", 7}, {L"AcDbRevolve", 8}, {L"AcDbLoftedSolid", 5}};
  for (const auto& f : kForms)
    if (kind == f.kind) return f.items;
  return -1;
}

// Layer and colour, then the entity's extent, and the image takes it. The
// image keeps the layer and colour too: drawing it gives the entity the
// image's own.
void Give(JImage* image, AcDbEntity* entity, const CString& layer, const CString& colour) {
  if (!layer.IsEmpty()) {
    entity->setLayer(layer, true, false);
    image->m_sLayer = layer;
  }
  image->m_nColor = _wtoi(colour);
  entity->setColorIndex(static_cast<Adesk::UInt16>(image->m_nColor), true);
  AcDbExtents ext;
  if (JEntityImage* e = dynamic_cast<JEntityImage*>(image)) {
    if (entity->getGeomExtents(ext) == Acad::eOk)
      e->m_rect = JRect(CAcGeo3D::PointAcGe2J(ext.minPoint()), CAcGeo3D::PointAcGe2J(ext.maxPoint()));
  }
  image->SetEntity(entity);
}

// The first region made from the curve images of an id list; null when no
// region closes. Every temporary curve and further region is freed.
AcDbRegion* RegionFromImages(const CString& ids) {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  if (!out) return nullptr;
  std::vector<std::unique_ptr<AcDbEntity>> curves;
  AcDbVoidPtrArray segments;
  int start = 0;
  for (;;) {
    const int at = ids.Find(L':', start);
    const CString piece = at < 0 ? ids.Mid(start) : ids.Mid(start, at - start);
    if (JImage* img = out->m_cDatabase.m_aImage.OpenId(_wtoi(piece))) {
      AcDbEntity* e = nullptr;
      CAcJImage::DrawJImage2AcDb(img, e);
      std::unique_ptr<AcDbEntity> owned(e);
      if (AcDbCurve::cast(e)) {
        segments.append(e);
        curves.push_back(std::move(owned));
      }
    }
    if (at < 0) break;
    start = at + 1;
  }
  if (segments.isEmpty()) return nullptr;
  AcDbVoidPtrArray regions;
  if (AcDbRegion::createFromCurves(segments, regions) != Acad::eOk || regions.isEmpty()) {
    for (int i = 0; i < regions.length(); i++) delete static_cast<AcDbRegion*>(regions[i]);
    return nullptr;
  }
  for (int i = 1; i < regions.length(); i++) delete static_cast<AcDbRegion*>(regions[i]);
  return static_cast<AcDbRegion*>(regions[0]);
}

// A primitive made about the origin; null when the modeller refused it.
AcDb3dSolid* Primitive(const CString& kind, const std::vector<CString>& items) {
  auto* solid = new AcDb3dSolid;
  Acad::ErrorStatus es = Acad::eInvalidInput;
  if (kind == L"AcDbBox") es = solid->createBox(_wtof(items[2]), _wtof(items[3]), _wtof(items[4]));
  else if (kind == L"AcDbFrustum")
    es = solid->createFrustum(_wtof(items[2]), _wtof(items[3]), _wtof(items[4]), _wtof(items[5]));
  else if (kind == L"AcDbSphere") es = solid->createSphere(_wtof(items[2]));
  else if (kind == L"AcDbTorus") es = solid->createTorus(_wtof(items[2]), _wtof(items[3]));
  else if (kind == L"AcDbWedge") es = solid->createWedge(_wtof(items[2]), _wtof(items[3]), _wtof(items[4]));
  if (es == Acad::eOk && !solid->isNull()) return solid;
  delete solid;
  return nullptr;
}

// The item of the layer of each primitive; the colour follows it.
int PrimitiveLayerItem(const CString& kind) {
  if (kind == L"AcDbBox" || kind == L"AcDbWedge") return 5;
  if (kind == L"AcDbFrustum") return 6;
  if (kind == L"AcDbSphere") return 3;
  if (kind == L"AcDbTorus") return 4;
  return -1;
}

// The common end of the solid forms: moved by the position, then layer,
// colour and extent, and the image takes it.
void GiveSolid(JImage* image, AcDbEntity* solid, const CString& position, const CString& layer,
               const CString& colour) {
  JPoint3d p;
  p.SetDataByString(position);
  AcGeMatrix3d move;
  move.setToTranslation(CAcGeo3D::PointJ2AcGeVector3d(p));
  solid->transformBy(move);
  Give(image, solid, layer, colour);
}

}  // namespace

void AcJScript::EntityCreate() {
  JImage* image = static_cast<JImage*>(STDFunctionTable()->GetObjectW());
  if (!image) return;
  const std::vector<CString> items = Items(image->m_sOperation);
  if (items.size() < 2) return;
  const CString& kind = items[0];
  if (FormItems(kind) != static_cast<int>(items.size())) return;

  if (kind == L"AcDb3dPolyline") {
    AcGePoint3dArray pts;
    CAcGeo3D::GetAcGePoint3D(items[1], pts);
    int type = _wtoi(items[2]);
    if (type < 0 || type > 2) type = 0;
    auto* pl = new AcDb3dPolyline(static_cast<AcDb3dPolyline::Poly3dType>(type), pts, _wtoi(items[3]) != 0);
    Give(image, pl, items[4], items[5]);
  } else if (kind == L"AcDb2dPolyline") {
    AcGePoint3dArray pts;
    CAcGeo3D::GetAcGePoint3D(items[1], pts);
    CDoubleArray given;
    given.SetDataByString(items[2]);
    AcGeDoubleArray bulges;
    for (INT_PTR i = 0; i < given.GetSize(); i++) bulges.append(given[i]);
    while (bulges.length() < pts.length()) bulges.append(0.0);
    int type = _wtoi(items[3]);
    if (type < 0 || type > 3) type = 0;
    auto* pl = new AcDb2dPolyline(static_cast<AcDb2dPolyline::Poly2dType>(type), pts, _wtof(items[5]),
                                  _wtoi(items[4]) != 0, _wtof(items[6]), _wtof(items[7]), &bulges);
    Give(image, pl, items[8], items[9]);
  } else if (kind == L"AcDbRegion") {
    if (AcDbRegion* region = RegionFromImages(items[1])) Give(image, region, items[2], items[3]);
  } else if (PrimitiveLayerItem(kind) > 0) {
    const int layer = PrimitiveLayerItem(kind);
    if (AcDb3dSolid* solid = Primitive(kind, items)) GiveSolid(image, solid, items[1], items[layer], items[layer + 1]);
  }
}
