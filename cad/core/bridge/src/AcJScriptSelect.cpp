// Points, selections and frames for scripts, and the lookup of the tags that
// mark drawn script graphics.
#include <afxwin.h>

#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "AcJScript3D.h"
#include "AcOpr.h"
#include "IntArray.h"
#include "JDatabase.h"
#include "JGeometry.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "aced.h"

namespace {
const wchar_t* const kRunPathKey = L"QuennitXDictRunPath";

CString Param(int index) { return STDFunctionTable()->GetParameter(index); }
void Answer(const CString& text) { STDFunctionTable()->AddResult(text); }
CString Number(double value) { return CStringOpr::TrimZero(value); }

// The image database of the run in progress, null without one.
JDatabase* RunDatabase() {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  return out ? &out->m_cDatabase : nullptr;
}

// Adds an image of the entity to the run; its id, or 0 when the entity
// could not be turned into an image (it is then left out).
int AddToRun(JDatabase* db, AcDbObjectId id) {
  JImage* image = nullptr;
  if (!CAcJImage::AddAcDb2JImage(id, image) || !image) {
    delete image;
    return 0;
  }
  return db->AddImgToDb(image);
}

// The images of the entities, in order; their ids.
CIntArray AddAllToRun(JDatabase* db, const AcArray<AcDbObjectId>& ids) {
  CIntArray added;
  for (int i = 0; i < ids.length(); i++) {
    const int id = AddToRun(db, ids[i]);
    if (id) added.Add(id);
  }
  return added;
}

void PrintMessage(const CString& message) {
  if (!message.IsEmpty()) acutPrintf(L"\n%ls", static_cast<const wchar_t*>(message));
}

AcGePoint3d PointParam(int index) {
  JPoint3d p;
  p.SetDataByString(Param(index));
  return AcGePoint3d(p.x, p.y, p.z);
}

void ShowOwner(int how) {
  CWnd* owner = RunningScript().m_pOwner;
  if (owner && owner->GetSafeHwnd()) owner->ShowWindow(how);
}
}  // namespace

void AcJScript::GetPoint() {
  CRunningScript& rs = RunningScript();
  // The progress window must not come up over the drawing while the user picks.
  const int allowed = rs.m_bWndAllowed;
  rs.m_bWndAllowed = 0;
  const CString prompt = Param(0);
  CAcOpr::EnableCAD();
  ads_point p;
  if (acedGetPoint(nullptr, prompt, p) == RTNORM) {
    STDFunctionTable()->SetResult(CString(L"1"));
    for (int i = 0; i < 3; i++) Answer(Number(p[i]));
  } else {
    STDFunctionTable()->SetResult(CString(L"0"));
  }
  rs.m_bWndAllowed = allowed;
}

void AcJScript::EntitySelectSingle() {
  const CString prompt = Param(0);
  CAcOpr::EnableCAD();
  JDatabase* db = RunDatabase();
  AcDbObjectId id;
  AcGePoint3d at;
  const int image = db && CAcEntOpr::GetSelId(prompt, id, &at) ? AddToRun(db, id) : 0;
  // A pick that gave no image answers as a cancelled one: the script must
  // not read the pick point as the image's id.
  if (!image) {
    STDFunctionTable()->SetResult(CString(L"0"));
    return;
  }
  STDFunctionTable()->SetResult(CString(L"1"));
  Answer(Number(image));
  Answer(Number(at.x));
  Answer(Number(at.y));
  Answer(Number(at.z));
}

void AcJScript::ScriptSelect() {
  const CString message = Param(0), filter = Param(1);
  CAcOpr::EnableCAD();
  PrintMessage(message);
  JDatabase* db = RunDatabase();
  AcArray<AcDbObjectId> ids;
  if (db) CAcEntOpr::GetSelIdArray(ids, filter);
  const CIntArray added = AddAllToRun(db, ids);
  if (added.GetSize() == 0) {
    STDFunctionTable()->SetResult(CString(L"0"));
    return;
  }
  CString range;
  IntArrayToRangeText(range, added);
  STDFunctionTable()->SetResult(CString(L"1"));
  Answer(range);
}

void AcJScript::EntitySelect2Point() {
  const CString message = Param(0), filter = Param(3);
  const AcGePoint3d first = PointParam(1), second = PointParam(2);
  const int mode = _wtoi(Param(4));
  CAcOpr::EnableCAD();
  PrintMessage(message);
  JDatabase* db = RunDatabase();
  AcArray<AcDbObjectId> ids;
  if (db) CAcEntOpr::GetSelIdArray(ids, first, second, filter, mode, 0, nullptr);
  CIntArray added = AddAllToRun(db, ids);
  if (added.GetSize() == 0) {
    STDFunctionTable()->SetResult(CString(L"0"));
    return;
  }
  CString joined;
  for (INT_PTR i = 0; i < added.GetSize(); i++) joined += (i ? L":" : L"") + Number(added[i]);
  STDFunctionTable()->SetResult(CString(L"1"));
  Answer(joined);
}

void AcJScript::FrameShow() { ShowOwner(SW_SHOW); }
void AcJScript::FrameHide() { ShowOwner(SW_HIDE); }

int AcJScript::GetScriptXData(const AcArray<AcDbObjectId>& ids, AcDbObjectId& key) {
  AcArray<AcDbObjectId> found;
  const int kind = GetScriptXDataIdArray(ids, found, 1);
  if (found.length() > 0) key = found[0];
  return kind;
}

int AcJScript::GetScriptXDataIdArray(const AcArray<AcDbObjectId>& ids, AcArray<AcDbObjectId>& found, int firstHit) {
  AcRxClass* scriptClass = AcDbJScript3D::desc();
  int kind = 0;
  for (int i = 0; i < ids.length(); i++) {
    const AcDbObjectId id = ids[i];
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) == Acad::eOk) {
      const bool isScript = scriptClass && entity->isKindOf(scriptClass);
      entity->close();
      if (isScript) {
        kind = 3;
        found.append(id);
      }
    }
    CString path;
    CAcOpr::GetXDict(id, kRunPathKey, path);
    bool fromGroup = false;
    if (path.IsEmpty()) {
      AcDbObjectId group;
      if (CAcEntOpr::GetGroup(group, id, nullptr, CString()) && !group.isNull()) {
        CAcOpr::GetXDict(group, kRunPathKey, path);
        fromGroup = true;
      }
    }
    if (!path.IsEmpty()) {
      kind = fromGroup ? 2 : 1;
      found.append(id);
    }
    if (firstHit && found.length() > 0) return kind;
  }
  return kind;
}
