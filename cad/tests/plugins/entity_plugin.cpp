// Test plug-in over Pravik's entity layer, as a user meets it in the host:
// ZKBOX boxes the lines and circles the user selects, ZKMARK rings the point
// where the user picks an entity, ZKPOLY draws a polygon of a typed number
// of sides about a typed centre, ZKFRONT brings a picked entity to the
// front, ZKHIDE freezes and switches off the layers a picked entity uses.
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcLayerOpr.h"
#include "aced.h"
#include "arxHeaders.h"

namespace {
void box() {
  AcArray<AcDbObjectId> ids;
  CAcEntOpr::GetSelIdArray(ids, L"LINE,CIRCLE");
  if (ids.isEmpty()) {
    acutPrintf(L"\nNothing selected.");
    return;
  }
  AcDbExtents e = CAcEntOpr::GetGeomExtents(ids);
  AcGePoint3d lo = e.minPoint(), hi = e.maxPoint();
  AcGePoint3d centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
  AcDbObjectIdArray sides = CAcEntAdd::AddRect(centre, hi.x - lo.x, hi.y - lo.y, 0, AcDbObjectId(), nullptr, nullptr);
  acutPrintf(L"\n%d selected, boxed by %d lines.", ids.length(), sides.length());
}

void mark() {
  AcDbObjectId id;
  AcGePoint3d at;
  if (!CAcEntOpr::GetSelId(L"\nPick an entity: ", id, &at)) {
    acutPrintf(L"\nNothing picked.");
    return;
  }
  CAcEntAdd::AddCirLoop(at, 0.5, 0.1, AcDbObjectId(), nullptr, nullptr, 0, 0);
  acutPrintf(L"\nMarked at %g,%g.", at.x, at.y);
}

void polygon() {
  int sides = 0;
  ads_point centre;
  if (acedGetInt(L"\nNumber of sides: ", &sides) != RTNORM) return;
  if (acedGetPoint(nullptr, L"\nCentre: ", centre) != RTNORM) return;
  AcDbObjectId id = CAcEntAdd::AddPolygon(AcGePoint3d(centre[0], centre[1], 0), sides, 2, 0, AcDbObjectId(), nullptr,
                                          nullptr);
  if (id.isNull())
    acutPrintf(L"\nNo polygon of %d sides.", sides);
  else
    acutPrintf(L"\nPolygon of %d sides.", sides);
}

void front() {
  AcDbObjectId id;
  if (!CAcEntOpr::GetSelId(L"\nPick an entity: ", id, nullptr)) return;
  CAcEntOpr::SetEntDrawOrder(id, 1);
  acutPrintf(L"\nBrought to the front.");
}

void hide() {
  AcDbObjectId id;
  if (!CAcEntOpr::GetSelId(L"\nPick an entity: ", id, nullptr)) return;
  AcDbObjectIdArray layers;
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return;
  CAcLayerOpr::GetLayerId(layers, e);
  e->close();
  CAcLayerOpr::ShowLayer(layers, 0, nullptr);
  acutPrintf(L"\n%d layers hidden.", layers.length());
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    acedRegCmds->addCommand(L"ZK_ENTITY_PLUGIN", L"ZKBOX", L"ZKBOX", ACRX_CMD_MODAL, box);
    acedRegCmds->addCommand(L"ZK_ENTITY_PLUGIN", L"ZKMARK", L"ZKMARK", ACRX_CMD_MODAL, mark);
    acedRegCmds->addCommand(L"ZK_ENTITY_PLUGIN", L"ZKPOLY", L"ZKPOLY", ACRX_CMD_MODAL, polygon);
    acedRegCmds->addCommand(L"ZK_ENTITY_PLUGIN", L"ZKFRONT", L"ZKFRONT", ACRX_CMD_MODAL, front);
    acedRegCmds->addCommand(L"ZK_ENTITY_PLUGIN", L"ZKHIDE", L"ZKHIDE", ACRX_CMD_MODAL, hide);
  }
  return AcRx::kRetOK;
}
