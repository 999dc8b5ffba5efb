// Drawing a script's output into the drawing.
#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "DrawRunOutput.h"

#include "AcDragOpr.h"
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "AcJScript3D.h"
#include "AcOpr.h"
#include "FrameParam.h"
#include "JGeometry.h"
#include "JSysVar.h"
#include "JigJScript3D.h"
#include "RunJScript.h"
#include "aced.h"
#include "acedads.h"
#include "actrans.h"
#include "dbgroup.h"

namespace {
const wchar_t kScriptKey[] = L"QuennitXDict";
const wchar_t kRunPathKey[] = L"QuennitXDictRunPath";
const wchar_t kPlaceApp[] = L"QuennitXData";
const wchar_t kTempSuffix[] = L".~~tmp";

AcGePoint3d Ge(const JPoint3d& p) { return AcGePoint3d(p.x, p.y, p.z); }

CString HexOf(const JScript& script) {
  JScript copy = script;
  CString hex;
  copy.SaveString(hex, 0);
  return hex;
}

// The script file a tag names: a temporary copy stands for its original,
// the run path recorded when the copy was made.
CString RunPathOf(const CString& path) {
  CString recorded;
  if (CFrameParam::GetEditCopyRunPath(path, recorded)) return recorded;
  const int n = static_cast<int>(wcslen(kTempSuffix));
  if (path.GetLength() >= n && path.Right(n) == kTempSuffix) return path.Left(path.GetLength() - n);
  return path;
}

AcDbObjectId TagSet(CRunJScriptOut& output, AcArray<AcDbObjectId>& ids, int group, AcDbObjectId* groupId) {
  AcDbObjectId key;
  if (group) {
    AcDbObjectIdArray members = ids;
    key = CAcEntAdd::AddGroup(members, nullptr, L"*a");
    if (groupId) *groupId = key;
  }
  if (ids.length() > 0) key = ids[0];
  if (!key.isNull()) {
    CAcOpr::SetXDict(key, kScriptKey, HexOf(output));
    CAcOpr::SetXDict(key, kRunPathKey, RunPathOf(output.m_sScriptPath));
  }
  return key;
}

void WritePlacement(AcDbObjectId key, const AcGePoint3d& at) {
  CStringArray texts;
  texts.Add(JPoint3d(at.x, at.y, at.z).GetDataToString());
  CAcOpr::SetXdata(key, kPlaceApp, texts);
}

void Erase(AcDbObjectId id) {
  AcDbObject* o = nullptr;
  if (id.isNull() || acdbOpenAcDbObject(o, id, AcDb::kForWrite) != Acad::eOk) return;
  o->erase(true);
  o->close();
}

// The set as a selection set, each entity undrawn so that only the drag shows it.
void BuildSet(const AcArray<AcDbObjectId>& ids, ads_name set) {
  acedSSAdd(nullptr, nullptr, set);
  for (int i = 0; i < ids.length(); i++) {
    ads_name ent;
    if (acdbGetAdsName(ent, ids[i]) != Acad::eOk) continue;
    acedSSAdd(ent, set, set);
  }
  Adesk::Int32 length = 0;
  acedSSLength(set, &length);
  for (Adesk::Int32 i = 0; i < length; i++) {
    ads_name ent;
    if (acedSSName(set, i, ent) == RTNORM) acedRedraw(ent, 2);
  }
}

// Brings the set into view. before: the set is about to follow the cursor,
// so the view is zoomed out when the set is far larger than the view (else
// the outline lies beyond the view wherever the cursor goes). After: the view is
// zoomed to the placed set when the set is far larger than the view or lies
// wholly outside it; a set partly in sight the user placed there.
void ShowSet(const AcArray<AcDbObjectId>& ids, bool before) {
  if (ids.length() == 0) return;
  const AcDbExtents ext = CAcEntOpr::GetGeomExtents(ids);
  const AcGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
  if (!(lo.x <= hi.x && lo.y <= hi.y)) return;  // nothing measured
  AcGePoint3d viewLo, viewHi;
  if (!CAcOpr::GetScreenView(viewLo, viewHi)) return;
  const double w = hi.x - lo.x, h = hi.y - lo.y;
  const double viewW = std::fabs(viewHi.x - viewLo.x), viewH = std::fabs(viewHi.y - viewLo.y);
  const double size = std::max(w, h);
  if (size <= 0) return;
  // Measured extents run a little wide (a dimension's text box): only a set
  // well beyond the view counts as not fitting.
  const bool fits = w <= 2 * viewW && h <= 2 * viewH;
  if (before) {
    // the set at its place, with room around it to be moved into
    if (!fits) CAcOpr::ZoomWindow(ext, size, nullptr);
    return;
  }
  const double left = std::min(viewLo.x, viewHi.x), bottom = std::min(viewLo.y, viewHi.y);
  const bool meets = hi.x >= left && lo.x <= left + viewW && hi.y >= bottom && lo.y <= bottom + viewH;
  if (!fits || !meets) CAcOpr::ZoomWindow(ext, size / 10, nullptr);
}

// A keyword answer of one letter, in either case.
bool IsKeyword(const ACHAR* word, wchar_t letter) { return static_cast<wchar_t>(towupper(word[0])) == letter && word[1] == 0; }

enum class Placement { kPlaced, kEnded, kCancelled };

// Drags the set into place, once or (after "C") again and again; each
// placement of plain entities writes its point on the key. reference is
// where the set's reference point lies now. Ending continuous mode keeps
// exactly the placed sets; ending it before any placement is a cancel.
Placement PlaceLoop(CRunJScriptOut& output, AcArray<AcDbObjectId>& ids, AcDbObjectId key, AcGePoint3d reference,
                    bool plain, int group) {
  AcTransactionManager* tm = actrTransactionManager;
  const AcGePoint3d insert = Ge(output.m_ptInsert);
  const CString insertText = output.m_ptInsert.GetDataToString();
  bool continuous = false;
  int placed = 0;
  AcDbObjectId copyGroup;  // the group of the copy waiting to be placed
  for (;;) {
    CAcEntOpr::RemoveErasedEntity(ids);
    tm->queueForGraphicsFlush();
    tm->flushGraphics();
    ShowSet(ids, true);
    ads_name set;
    BuildSet(ids, set);
    acedInitGet(0, L"B C");
    CString prompt;
    if (continuous)
      prompt.Format(L"\n指定绘制点或[%s(B)]<结束>:", static_cast<LPCWSTR>(insertText));
    else
      prompt.Format(L"\n指定绘制点或[连续绘制(C)]<%s>:", static_cast<LPCWSTR>(insertText));
    ads_point offset = {-reference.x, -reference.y, -reference.z};
    ads_point picked = {0, 0, 0};
    const int status = CAcDragOpr::SSDraggen(set, prompt, offset, picked, 0);
    acedSSFree(set);

    // Own point placement (B, or Enter in single mode) puts the set on the insertion point.
    bool own = false, pick = false, end = false, cancel = false;
    if (status == RTKWORD) {
      ACHAR word[133] = {0};
      acedGetInput(word, 133);
      if (IsKeyword(word, L'C')) {
        continuous = true;
        continue;
      }
      if (IsKeyword(word, L'B'))
        own = true;
      else
        (continuous ? end : cancel) = true;
    } else if (status == RTNONE) {
      (continuous ? end : own) = true;
    } else if (status == RTNORM) {
      pick = true;
    } else {
      (continuous ? end : cancel) = true;
    }
    if (cancel) return Placement::kCancelled;
    // Ended before anything was placed: as good as a cancel.
    if (end && placed == 0) return Placement::kCancelled;
    if (end) {
      // The copy made for the next placement was never placed.
      CAcEntOpr::ClearEntity(ids);
      Erase(copyGroup);
      return Placement::kEnded;
    }
    AcGePoint3d at = insert;
    if (pick && !own) {
      const AcGePoint3d cursor(picked[0], picked[1], picked[2]);
      if (!CAcOpr::Ucs2Wcs(cursor, at, 0)) at = cursor;
    }
    CAcEntOpr::MoveEntity(ids, reference, at);
    if (plain) WritePlacement(key, at);
    placed++;
    tm->queueForGraphicsFlush();
    tm->flushGraphics();
    ShowSet(ids, false);
    if (!continuous) return Placement::kPlaced;
    // The next set: a copy with its reference point on the insertion point.
    ids = CAcEntOpr::CopyEntity(ids, at, insert);
    reference = insert;
    copyGroup = AcDbObjectId();
    if (plain) key = TagSet(output, ids, group, &copyGroup);
  }
}
}  // namespace

const wchar_t kQnRunFailed[] = L"\n运行失败，请修改Quennit源代码文件！";

AcDbObjectId TagDrawnEntities(CRunJScriptOut& output, AcArray<AcDbObjectId>& ids, int group) {
  return TagSet(output, ids, group, nullptr);
}

int DrawRunOutput(CRunJScriptOut& output, int noJig) {
  CAcOpr::EnableCAD();
  const JAction action = output.GetAction(-1);
  if (action.m_nKind != 0) return 0;
  AcTransactionManager* tm = actrTransactionManager;
  tm->startTransaction();

  if (action.m_bDragDraw && !noJig) {
    auto* jig = new CJigJScript3D(output);
    if (jig->doIt() != AcEdJig::kNormal) {
      delete jig;
      tm->abortTransaction();
      return 0;
    }
    JPoint3dArray points;
    for (int i = 0; i < jig->m_aPoints.length(); i++)
      points.Add(JPoint3d(jig->m_aPoints[i].x, jig->m_aPoints[i].y, jig->m_aPoints[i].z));
    output.m_aVariable.SetPointVarValue(points);
    // The final run, with the layers and styles of the output.
    CRunJScriptOut final(static_cast<const JScript&>(output));
    final.m_sScriptPath = output.m_sScriptPath;
    final.m_cDatabase.m_aLayer = output.m_cDatabase.m_aLayer;
    final.m_cDatabase.m_aFont = output.m_cDatabase.m_aFont;
    final.m_cDatabase.m_DimStyle = output.m_cDatabase.m_DimStyle;
    final.m_cDatabase.m_aDimScale = output.m_cDatabase.m_aDimScale;
    final.m_bDragPos = jig->m_nIndex;
    const int ran = CRunJScript::ExecuteScript(final, final);
    delete jig;
    if (!ran) {
      // The picked points made the script fail: nothing of it is drawn.
      tm->abortTransaction();
      CString message = kQnRunFailed;
      if (!final.m_sScriptPath.IsEmpty()) message += L"\n" + final.m_sScriptPath;
      AcJScript::ReportFailedRun(message, final.m_sError);
      return 0;
    }
    output = final;
  }

  int group = 1;
  if (!CJSysVar::GetVar(L"SYS_QN_DRAW_GROUP", group)) group = 1;

  AcArray<AcDbObjectId> ids;
  AcDbObjectId key;
  AcGePoint3d reference(0, 0, 0);
  const bool plain = !action.m_bEntityDraw;
  if (!plain) {
    auto* entity = new AcDbJScript3D;
    entity->SetScript(output);
    if (!entity->ExecuteScript(1)) {
      // Nothing drawn: the caller must not take it as drawn.
      delete entity;
      tm->abortTransaction();
      return 0;
    }
    const AcGePoint3d start = Ge(output.m_ptStart);
    entity->SetCenter(start);
    entity->SetAlign(start);
    const AcDbObjectId id = CAcEntAdd::AddEntity(entity, nullptr, 1);
    if (id.isNull()) {
      tm->abortTransaction();
      return 0;
    }
    reference = start;
    ids.append(id);
    key = id;
  } else {
    CAcJImage::DrawScriptOut(ids, output.m_cDatabase, nullptr);
    key = TagDrawnEntities(output, ids, group);
  }

  if (action.m_bDragEnd && ids.length() > 0) {
    if (PlaceLoop(output, ids, key, reference, plain, group) == Placement::kCancelled) {
      tm->abortTransaction();
      return 0;
    }
  } else {
    ShowSet(ids, false);
  }
  tm->endTransaction();
  return 1;
}

int UpdateTaggedScript(AcDbObjectId key, const JScript& script, int kind) {
  if (key.isNull()) return 0;
  switch (kind) {
    case 1:
      return CAcOpr::SetXDict(key, kScriptKey, HexOf(script)) ? 1 : 0;
    case 2: {
      AcDbObjectId group;
      if (!CAcEntOpr::GetGroup(group, key, nullptr, CString()) || group.isNull()) return 0;
      return CAcOpr::SetXDict(group, kScriptKey, HexOf(script)) ? 1 : 0;
    }
    case 3: {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, key, AcDb::kForWrite) != Acad::eOk) return 0;
      AcDbJScript3D* scriptEntity = AcDbJScript3D::cast(entity);
      if (scriptEntity) scriptEntity->SetScript(script);
      entity->close();
      return scriptEntity ? 1 : 0;
    }
    default:
      return 0;
  }
}

int UpdateTaggedScript(const AcArray<AcDbObjectId>& ids, const JScript& script) {
  AcDbObjectId key;
  const int kind = AcJScript::GetScriptXData(ids, key);
  return UpdateTaggedScript(key, script, kind);
}
