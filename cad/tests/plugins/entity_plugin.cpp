// Test plug-in over Pravik's entity layer, as a user meets it in the host:
// ZKBOX boxes the lines and circles the user selects, ZKMARK rings the point
// where the user picks an entity, ZKPOLY draws a polygon of a typed number
// of sides about a typed centre, ZKFRONT brings a picked entity to the
// front, ZKHIDE freezes and switches off the layers a picked entity uses,
// ZKUCS moves the UCS origin to a typed point, ZKPLACE drags the selected
// entities and puts their origin where the user picks, ZKRECT picks a
// rectangle, ZKSHOW zooms to a picked entity and flashes it, ZKSTILL stops
// flashing.
#include "AcDragOpr.h"
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcEntRad.h"
#include "AcLayerOpr.h"
#include "AcOpr.h"
#include "acedads.h"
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

void ucs() {
  ads_point at;
  if (acedGetPoint(nullptr, L"\nNew origin: ", at) != RTNORM) return;
  AcGePoint3d origin(at[0], at[1], at[2]);
  CAcOpr::Ucs2Wcs(origin, 0);
  acedSetCurrentUCS(AcGeMatrix3d::translation(origin - AcGePoint3d::kOrigin));
}

void place() {
  AcArray<AcDbObjectId> ids;
  CAcEntOpr::GetSelIdArray(ids, L"");
  AcGePoint3d at;
  const int status = CAcDragOpr::Draggen(L"\nInsertion point: ", ids, at);
  if (status == RTNORM)
    acutPrintf(L"\n%d placed at %g,%g.", ids.length(), at.x, at.y);
  else
    acutPrintf(L"\nNot placed (%d).", status);
}

void rect() {
  AcGePoint3d lo, hi;
  if (CAcDragOpr::SelectRect(lo, hi, L"\nArea <exit>: "))
    acutPrintf(L"\nArea %g,%g to %g,%g.", lo.x, lo.y, hi.x, hi.y);
  else
    acutPrintf(L"\nNo area.");
}

void show() {
  AcDbObjectId id;
  if (!CAcEntOpr::GetSelId(L"\nPick an entity: ", id, nullptr)) return;
  AcDbObjectIdArray ids;
  ids.append(id);
  CAcOpr::SetViewRadianceEnts(ids, 2.0, nullptr, 1);
  AcGePoint3d centre;
  double size = 0;
  CAcOpr::GetVar(L"VIEWCTR", centre);
  CAcOpr::GetVar(L"VIEWSIZE", size);
  acutPrintf(L"\nView at %g,%g, height %g; %d flashing.", centre.x, centre.y, size, CAcEntRad::Instance().GetCount());
}

void still() {
  CAcOpr::StopAllEntsRadiance();
  acutPrintf(L"\nFlashing stopped; %d flashing.", CAcEntRad::Instance().GetCount());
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
    acedRegCmds->addCommand(L"ZK_ENTITY_PLUGIN", L"ZKUCS", L"ZKUCS", ACRX_CMD_MODAL, ucs);
    acedRegCmds->addCommand(L"ZK_ENTITY_PLUGIN", L"ZKPLACE", L"ZKPLACE", ACRX_CMD_MODAL, place);
    acedRegCmds->addCommand(L"ZK_ENTITY_PLUGIN", L"ZKRECT", L"ZKRECT", ACRX_CMD_MODAL, rect);
    acedRegCmds->addCommand(L"ZK_ENTITY_PLUGIN", L"ZKSHOW", L"ZKSHOW", ACRX_CMD_MODAL, show);
    acedRegCmds->addCommand(L"ZK_ENTITY_PLUGIN", L"ZKSTILL", L"ZKSTILL", ACRX_CMD_MODAL, still);
  }
  return AcRx::kRetOK;
}
