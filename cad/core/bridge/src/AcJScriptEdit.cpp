// Entity edits of scripts: text measured in one of the script's text
// styles; images of the run turned, combined and sliced as solids, written
// back into the drawing in place of the entities they were drawn as, and
// made to flash in a preview run.
#include <cmath>
#include <vector>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "AcOpr.h"
#include "JDatabase.h"
#include "JGeometry.h"
#include "JImage.h"
#include "JScript.h"
#include "JStyle.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "acedads.h"
#include "acgi.h"
#include "actrans.h"
#include "axlock.h"
#include "dbents.h"

namespace {

CString Param(int index) { return STDFunctionTable()->GetParameter(index); }

JPoint3d PointParam(int index) {
  JPoint3d p;
  p.SetDataByString(Param(index));
  return p;
}

std::vector<int> IdsParam(int index) {
  std::vector<int> ids;
  const CString text = Param(index);
  int start = 0;
  for (;;) {
    const int at = text.Find(L':', start);
    const CString piece = at < 0 ? text.Mid(start) : text.Mid(start, at - start);
    if (!piece.IsEmpty()) ids.push_back(_wtoi(piece));
    if (at < 0) break;
    start = at + 1;
  }
  return ids;
}

JImage* RunImage(int id) {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  return out ? out->m_cDatabase.m_aImage.OpenId(id) : nullptr;
}

// The solid an image made by the creation hook owns; null for any other.
AcDb3dSolid* SolidOf(JImage* image) {
  if (!image || image->m_sOperation.IsEmpty()) return nullptr;
  return AcDb3dSolid::cast(static_cast<AcDbEntity*>(image->m_pEntity));
}

// The image owns solid from now on; its previous one is the caller's.
void Hand(JImage* image, AcDb3dSolid* solid) { image->m_pEntity = solid; }

AcDbDatabase* WorkingDrawing() { return acdbHostApplicationServices()->workingDatabase(); }

// The image of a drawn entity again, after its entity was appended.
void Link(JImage* image, AcDbObjectId id) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return;
  wchar_t handle[17] = {0};
  e->handle().getIntoAsciiBuffer(handle, 17);
  image->m_nObjectId = static_cast<DWORD>(e->handle().low());
  e->close();
  image->m_sOwner = L"AcDb";
  if (JEntityImage* wrapped = dynamic_cast<JEntityImage*>(image)) wrapped->m_sText2.Empty();
  image->m_sHandle = handle;
  image->m_sOperation.Empty();
}

// An entity image: its entity replaces the drawn one it stands for.
void UpdateEntityImage(JImage* image, AcDbDatabase* db) {
  AcDbObjectId old;
  if (!CAcOpr::HandleStrToObjectId(image->m_sHandle, old)) return;
  CAcEntOpr::ClearEntity(old);
  AcDbEntity* entity = static_cast<AcDbEntity*>(image->m_pEntity);
  if (image->m_nHide == 1 || !entity) return;
  // The script's moves of the image since its entity was taken are kept by
  // the image, not by the carried entity: the drawing gets them here.
  JEntityImage* wrapped = dynamic_cast<JEntityImage*>(image);
  AcDbEntity* moved = entity;
  if (wrapped && !wrapped->m_mTransform.isIdentity()) {
    moved = AcDbEntity::cast(entity->clone());
    if (!moved || moved->transformBy(CAcGeo3D::MatrixJ2AcGe(wrapped->m_mTransform)) != Acad::eOk) {
      delete moved;
      return;  // a move the entity cannot take: the drawing keeps what it had
    }
  }
  const AcDbObjectId made = CAcEntAdd::AddEntity(moved, db, 1);
  if (made.isNull()) {
    if (moved != entity) delete moved;  // refused: the image keeps its own
    return;
  }
  image->m_pEntity = nullptr;
  if (moved != entity) delete entity;
  CAcJImage::AddAcDb2JImage(made, image);
  // Its entity is taken anew, with the moves in it.
  if (wrapped) wrapped->m_mTransform.setToIdentity();
  image->m_nWritten = image->m_nId;
}

// Any other image: drawn anew with its layer and text style, and linked.
void UpdatePlainImage(JImage* image, AcDbDatabase* db) {
  AcDbObjectId old;
  if (CAcOpr::HandleStrToObjectId(image->m_sHandle, old)) CAcEntOpr::ClearEntity(old);
  if (image->m_nHide == 1) return;
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  JDatabase styles;
  if (out) {
    const JDatabase& run = out->m_cDatabase;
    const int layer = run.m_aLayer.FindStyleBySymbol(image->m_sLayer);
    if (layer >= 0) styles.m_aLayer.Add(run.m_aLayer[layer]);
    if (const JText* text = dynamic_cast<const JText*>(image)) {
      const int font = run.m_aFont.FindStyleBySymbol(text->m_sFont);
      if (font >= 0) styles.m_aFont.Add(run.m_aFont[font]);
    }
  }
  // Makes the layer and the text style exist in the drawing.
  CAcJImage::DrawScriptOut(styles, db);
  JImage* view = styles.ViewForDatabase(image, 0);
  AcDbEntity* entity = nullptr;
  if (view) CAcJImage::DrawJImage2AcDb(view, entity);
  delete view;
  if (!entity) return;
  const AcDbObjectId made = CAcEntAdd::AddEntity(entity, db, 1);
  if (made.isNull()) {
    delete entity;
    return;
  }
  Link(image, made);
  image->m_nWritten = image->m_nId;
}

}  // namespace

void AcJScript::GetTextWidth() {
  double width = 1.0;
  if (const JScript* script = RunningScript().m_pCurScript) {
    const JFont font = script->m_aFont.GetStyleBySymbol(Param(1));
    AcGiTextStyle style(font.m_sFontFile, font.m_sBigFont, _wtof(Param(2)), _wtof(Param(3)), 0, 0, Adesk::kFalse,
                        Adesk::kFalse, Adesk::kFalse, Adesk::kFalse, Adesk::kFalse, nullptr);
    width = style.extents(Param(0), Adesk::kFalse, -1, Adesk::kFalse).x;
  }
  STDFunctionTable()->SetResult(CStringOpr::TrimZero(width));
}

void AcJScript::EntityRotate() {
  const std::vector<int> ids = IdsParam(0);
  const AcGeVector3d axis = CAcGeo3D::PointJ2AcGeVector3d(PointParam(3));
  if (axis.isZeroLength()) return;  // no axis to turn about
  AcGeMatrix3d m;
  m.setToRotation(_wtof(Param(2)), axis, CAcGeo3D::PointJ2AcGe(PointParam(1)));
  const JMatrix jm = CAcGeo3D::MatrixAcGe2J(m);
  for (int id : ids) {
    JImage* image = RunImage(id);
    if (!image) continue;
    if (!image->m_sOperation.IsEmpty()) {
      if (AcDbEntity* e = static_cast<AcDbEntity*>(image->m_pEntity)) e->transformBy(m);
    } else {
      image->transformBy(jm);
    }
  }
}

void AcJScript::EntityBoolOper() {
  const int op = _wtoi(Param(0));
  if (op < 0 || op > 2) return;
  JImage* target = RunImage(_wtoi(Param(1)));
  AcDb3dSolid* solid = SolidOf(target);
  if (!solid) return;
  for (int id : IdsParam(2)) {
    JImage* tool = RunImage(id);
    AcDb3dSolid* toolSolid = SolidOf(tool);
    if (!toolSolid || toolSolid == solid) continue;  // a solid is no tool of its own
    AcDb3dSolid* solidCopy = AcDb3dSolid::cast(solid->clone());
    AcDb3dSolid* toolCopy = AcDb3dSolid::cast(toolSolid->clone());
    if (solid->booleanOper(static_cast<AcDb::BoolOperType>(op), toolSolid) == Acad::eOk) {
      // The tool was absorbed.
      tool->m_pEntity = nullptr;
      delete toolSolid;
      delete solidCopy;
      delete toolCopy;
      continue;
    }
    if (!solidCopy || !toolCopy) {  // nothing to restore from: keep both as they are
      delete solidCopy;
      delete toolCopy;
      continue;
    }
    delete solid;
    delete toolSolid;
    Hand(target, solidCopy);
    Hand(tool, toolCopy);
    solid = solidCopy;
  }
}

void AcJScript::EntityBoolSlice() {
  JImage* image = RunImage(_wtoi(Param(0)));
  AcDb3dSolid* solid = SolidOf(image);
  if (!solid) return;
  const AcGeVector3d normal = CAcGeo3D::PointJ2AcGeVector3d(PointParam(2));
  if (normal.isZeroLength()) return;  // no plane
  const AcGePlane plane(CAcGeo3D::PointJ2AcGe(PointParam(1)), normal);
  AcDb3dSolid* other = nullptr;
  if (solid->getSlice(plane, Adesk::kTrue, other) != Acad::eOk || !other) {
    delete other;
    return;
  }
  // The image keeps the half opposite the normal.
  delete solid;
  Hand(image, other);
}

void AcJScript::UpdateEnt() {
  AcDbDatabase* db = WorkingDrawing();
  if (!db) return;
  for (int id : IdsParam(0)) {
    JImage* image = RunImage(id);
    if (!image) continue;
    {
      AcAxDocLock lock;
      if (image->IsA() == L"IMAGE") UpdateEntityImage(image, db);
      else UpdatePlainImage(image, db);
    }
    if (AcTransactionManager* tm = actrTransactionManager) {
      tm->queueForGraphicsFlush();
      tm->flushGraphics();
    }
    acedRedraw(nullptr, 1);
  }
}

void AcJScript::RadiEnt() {
  const JScript* top = RunningScript().m_pRunScript;
  if (!top || top->m_bPreview == 0) return;
  AcDbObjectIdArray ids;
  {
    AcAxDocLock lock;
    for (int id : IdsParam(0)) {
      JImage* image = RunImage(id);
      AcDbObjectId drawn;
      if (image && CAcOpr::HandleStrToObjectId(image->m_sHandle, drawn)) ids.append(drawn);
    }
  }
  CAcOpr::SetViewRadianceEnts(ids, _wtof(Param(1)), nullptr, 0);
}
