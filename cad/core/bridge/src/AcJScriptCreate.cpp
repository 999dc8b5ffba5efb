// The creation hook of entity images: polylines, regions and solids made in
// memory from a creation text. Every operation's status is checked: a form
// that fails leaves the image as it was, and temporaries are freed.
#include <cstring>
#include <memory>
#include <vector>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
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
#include "StringOpr.h"
#include "axlock.h"
#include "dbents.h"
#include "dbsol3d.h"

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

using Regions = std::vector<std::unique_ptr<AcDbRegion>>;

// The in-memory entity of a run's image; null when the id names none.
std::unique_ptr<AcDbEntity> EntityOfImage(int id) {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  JImage* img = out ? out->m_cDatabase.m_aImage.OpenId(id) : nullptr;
  AcDbEntity* e = nullptr;
  if (img) CAcJImage::DrawJImage2AcDb(img, e);
  return std::unique_ptr<AcDbEntity>(e);
}

// The regions made from the curve images of an id list, in the order the
// regions come; empty when no region closes. Temporary curves are freed.
Regions RegionsFromImages(const CString& ids) {
  std::vector<std::unique_ptr<AcDbEntity>> curves;
  AcDbVoidPtrArray segments;
  int start = 0;
  for (;;) {
    const int at = ids.Find(L':', start);
    const CString piece = at < 0 ? ids.Mid(start) : ids.Mid(start, at - start);
    std::unique_ptr<AcDbEntity> e = EntityOfImage(_wtoi(piece));
    if (AcDbCurve::cast(e.get())) {
      segments.append(e.get());
      curves.push_back(std::move(e));
    }
    if (at < 0) break;
    start = at + 1;
  }
  Regions regions;
  if (segments.isEmpty()) return regions;
  AcDbVoidPtrArray made;
  const bool ok = AcDbRegion::createFromCurves(segments, made) == Acad::eOk;
  for (int i = 0; i < made.length(); i++) regions.emplace_back(static_cast<AcDbRegion*>(made[i]));
  if (!ok) regions.clear();
  return regions;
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

// The solid of one region by the form's sweep; null when it failed.
AcDb3dSolid* Sweep(const CString& kind, const AcDbRegion* region, const std::vector<CString>& items,
                   const AcDbCurve* path) {
  auto* solid = new AcDb3dSolid;
  Acad::ErrorStatus es = Acad::eInvalidInput;
  if (kind == L"AcDbExtrude") es = solid->extrude(region, _wtof(items[3]), _wtof(items[4]));
  else if (kind == L"AcDbExtrudeAlongPath") es = solid->extrudeAlongPath(region, path, _wtof(items[4]));
  else
    es = solid->revolve(region, CAcGeo3D::GetAcGePoint3D(items[3]),
                        CAcGeo3D::GetAcGePoint3D(items[4]) - AcGePoint3d::kOrigin, _wtof(items[5]));
  if (es == Acad::eOk && !solid->isNull()) return solid;
  delete solid;
  return nullptr;
}

// Extrusions and revolutions: one solid per region. Every solid but the
// last goes to a copy of the image added to the run; the last to the image.
void SweptSolids(JImage* image, const CString& kind, const std::vector<CString>& items) {
  Regions regions = RegionsFromImages(items[2]);
  if (regions.empty()) return;
  std::vector<AcDb3dSolid*> solids;
  if (kind == L"AcDbExtrudeAlongPath") {
    std::unique_ptr<AcDbEntity> path = EntityOfImage(_wtoi(items[3]));
    if (!AcDbCurve::cast(path.get())) return;
    // The path stands in the drawing only while the regions are swept.
    AcAxDocLock lock;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbObjectId drawn = db ? CAcEntAdd::AddEntity(path.get(), db, 1) : AcDbObjectId();
    AcDbEntity* resident = nullptr;
    if (!drawn.isNull()) {
      path.release();  // the drawing owns it
      if (acdbOpenAcDbEntity(resident, drawn, AcDb::kForRead) != Acad::eOk) resident = nullptr;
    }
    const AcDbCurve* curve = AcDbCurve::cast(resident ? resident : path.get());
    for (const auto& region : regions)
      if (AcDb3dSolid* s = curve ? Sweep(kind, region.get(), items, curve) : nullptr) solids.push_back(s);
    if (resident) resident->close();
    if (!drawn.isNull()) CAcEntOpr::ClearEntity(drawn);
  } else {
    for (const auto& region : regions)
      if (AcDb3dSolid* s = Sweep(kind, region.get(), items, nullptr)) solids.push_back(s);
  }
  if (solids.empty()) return;
  const size_t layer = items.size() - 2;
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  for (size_t i = 0; i + 1 < solids.size(); i++) {
    JImage* further = out ? image->Clone() : nullptr;
    if (!further) {
      delete solids[i];
      continue;
    }
    GiveSolid(further, solids[i], items[1], items[layer], items[layer + 1]);
    out->m_cDatabase.AddImgToDb(further);
  }
  GiveSolid(image, solids.back(), items[1], items[layer], items[layer + 1]);
}

// The entities of the images of an id list, in order; ids without one skipped.
std::vector<std::unique_ptr<AcDbEntity>> EntitiesOfImages(const CString& ids) {
  std::vector<std::unique_ptr<AcDbEntity>> entities;
  CStringArray pieces;
  CStringOpr::SpliteStrToAry(ids, L":", pieces);
  for (INT_PTR i = 0; i < pieces.GetSize(); i++)
    if (std::unique_ptr<AcDbEntity> e = EntityOfImage(_wtoi(pieces[i]))) entities.push_back(std::move(e));
  return entities;
}

AcArray<AcDbEntity*> Pointers(const std::vector<std::unique_ptr<AcDbEntity>>& entities) {
  AcArray<AcDbEntity*> list;
  for (const auto& e : entities) list.append(e.get());
  return list;
}

// A lofted solid through the cross sections, or below a thickness of
// 0.0001 and above it a lofted surface thickened to both sides. Layer and
// colour come from the cross-section images, the last one read giving
// them. The id list in the place of a position moves nothing.
void LoftedSolid(JImage* image, const std::vector<CString>& items) {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  if (!out) return;
  CString layer;
  int colour = 0;
  CStringArray ids;
  CStringOpr::SpliteStrToAry(items[1], L":", ids);
  for (INT_PTR i = 0; i < ids.GetSize(); i++)
    if (const JImage* section = out->m_cDatabase.m_aImage.OpenId(_wtoi(ids[i]))) {
      layer = section->m_sLayer;
      colour = section->m_nColor;
    }
  const auto sections = EntitiesOfImages(items[1]);
  const auto guides = EntitiesOfImages(items[2]);
  const std::unique_ptr<AcDbEntity> path = EntityOfImage(_wtoi(items[3]));
  if (sections.empty()) return;
  AcArray<AcDbEntity*> sectionList = Pointers(sections), guideList = Pointers(guides);
  AcDbLoftOptions options;
  const double thickness = _wtof(items[4]);
  std::unique_ptr<AcDb3dSolid> solid;
  if (thickness < 0.0001) {
    solid.reset(new AcDb3dSolid);
    if (solid->createLoftedSolid(sectionList, guideList, path.get(), options) != Acad::eOk || solid->isNull())
      return;
  } else {
    AcDbLoftedSurface surface;
    if (surface.createLoftedSurface(sectionList, guideList, path.get(), options) != Acad::eOk) return;
    AcDb3dSolid* thick = nullptr;
    if (surface.thicken(thickness, true, thick) != Acad::eOk || !thick) {
      delete thick;
      return;
    }
    solid.reset(thick);
    if (solid->isNull()) return;
  }
  CString colourText;
  colourText.Format(L"%d", colour);
  Give(image, solid.release(), layer, colourText);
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
    // The first region; further ones are freed.
    Regions regions = RegionsFromImages(items[1]);
    if (!regions.empty()) Give(image, regions.front().release(), items[2], items[3]);
  } else if (kind == L"AcDbExtrude" || kind == L"AcDbExtrudeAlongPath" || kind == L"AcDbRevolve") {
    SweptSolids(image, kind, items);
  } else if (kind == L"AcDbLoftedSolid") {
    LoftedSolid(image, items);
  } else if (PrimitiveLayerItem(kind) > 0) {
    const int layer = PrimitiveLayerItem(kind);
    if (AcDb3dSolid* solid = Primitive(kind, items)) GiveSolid(image, solid, items[1], items[layer], items[layer + 1]);
  }
}
