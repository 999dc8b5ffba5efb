// The CAD-input functions of scripts: points, a vector, a distance, a
// direction, an angle, a text or its position, and a selection imported into
// the running output.
#include "QnAcadInput.h"

#include <afxwin.h>

#include <cmath>

#include "AcDragOpr.h"
#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcJImage.h"
#include "AcOpr.h"
#include "FrmACAD.h"
#include "JDatabase.h"
#include "QnGlobeInfo.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "TableGlobeInfo.h"
#include "aced.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"

namespace {

const wchar_t* const kPointPrompt = L"\n请输入插入点:";
const wchar_t* const kStartPrompt = L"\n请输入起点:";
const wchar_t* const kEndPrompt = L"\n请输入终点:";

void Answer(const CString& value) {
  STDFunctionTable()->SetResult(CString(L"1"));
  STDFunctionTable()->AddResult(value);
}
void AnswerNothing() { STDFunctionTable()->SetResult(CString(L"0")); }
CString Number(double value) { return CStringOpr::TrimZero(value, -1, 1); }

// Hides the module's frames while the user works in the drawing and shows
// them again however the function ends: the script frame is hidden first
// and shown last.
class FramesAside {
 public:
  FramesAside() {
    Show(Script(), SW_HIDE);
    Show(Param(), SW_HIDE);
  }
  ~FramesAside() {
    Show(Param(), SW_SHOW);
    Show(Script(), SW_SHOW);
  }
  FramesAside(const FramesAside&) = delete;
  FramesAside& operator=(const FramesAside&) = delete;

 private:
  static CWnd* Script() { return QnGlobeInfo()->m_pFrameScript; }
  static CWnd* Param() { return QnGlobeInfo()->m_pFrameParam; }
  static void Show(CWnd* frame, int how) {
    if (frame) frame->ShowWindow(how);
  }
};

// The common start: frames aside, parameter 0 read (not used), the drawing
// given the focus.
void Begin() {
  STDFunctionTable()->GetParameter(0);
  CAcOpr::EnableCAD();
}

AcGePoint3d ToPoint(const ads_point p) { return AcGePoint3d(p[0], p[1], p[2]); }

// Start and end point, the end with a rubber band from the start; false
// when either is not given.
bool TwoPoints(AcGePoint3d& start, AcGePoint3d& end) {
  ads_point p1, p2;
  if (acedGetPoint(nullptr, kStartPrompt, p1) != RTNORM) return false;
  if (acedGetPoint(p1, kEndPrompt, p2) != RTNORM) return false;
  start = ToPoint(p1);
  end = ToPoint(p2);
  return true;
}

// One pick with the entity-pick jig, then the entity under that point
// (nested entities included); false when nothing was picked there.
bool PickEntity(ads_name ent) {
  AcGePoint3d at;
  if (!CAcDragOpr::SelectRect(at, CString())) return false;
  ads_point p = {at.x, at.y, at.z};
  ads_matrix xform;
  resbuf* refs = nullptr;
  const int status = acedNEntSelP(nullptr, ent, p, 1, xform, &refs);
  if (refs) acutRelRb(refs);
  return status == RTNORM;
}

// Collects the fragments' characters of a multiline text.
CString g_sFragments;
int AppendFragment(AcDbMTextFragment* fragment, void*) {
  if (!fragment) return 0;
  g_sFragments += static_cast<const wchar_t*>(fragment->text.kACharPtr());
  return 1;
}

// The plain text of a text or multiline text; false for other entities.
bool PlainText(const ads_name ent, CString& text) {
  AcDbObjectId id;
  if (acdbGetObjectId(id, ent) != Acad::eOk) return false;
  AcDbEntity* entity = nullptr;
  if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk || !entity) return false;
  bool found = true;
  if (AcDbText* single = AcDbText::cast(entity)) {
    ACHAR* s = single->textString();
    text = s ? s : L"";
    acad_free(s);
  } else if (AcDbMText* multi = AcDbMText::cast(entity)) {
    ACHAR* s = multi->contents();
    text = s ? s : L"";
    acad_free(s);
    g_sFragments.Empty();
    multi->explodeFragments(&AppendFragment, nullptr);
    text = g_sFragments;
  } else {
    found = false;
  }
  entity->close();
  return found;
}

}  // namespace

double RoundTo(double x, int n) {
  const double scale = std::pow(10.0, n);
  return std::floor(x * scale + 0.5) / scale;
}

AcGePoint3d RoundTo(const AcGePoint3d& p, int n) { return AcGePoint3d(RoundTo(p.x, n), RoundTo(p.y, n), RoundTo(p.z, n)); }

AcGeVector3d RoundTo(const AcGeVector3d& v, int n) {
  return AcGeVector3d(RoundTo(v.x, n), RoundTo(v.y, n), RoundTo(v.z, n));
}

void QN_AcadSelPoint() {
  FramesAside aside;
  Begin();
  ads_point p;
  if (acedGetPoint(nullptr, kPointPrompt, p) != RTNORM) return AnswerNothing();
  Answer(CAcGeo3D::SetAcGePoint3D(RoundTo(ToPoint(p), 3)));
}

void QN_AcadSelVector() {
  FramesAside aside;
  Begin();
  AcGePoint3d start, end;
  if (!TwoPoints(start, end)) return AnswerNothing();
  Answer(CAcGeo3D::SetAcGeVector3D(RoundTo(end - start, 3)));
}

void QN_AcadDistance() {
  FramesAside aside;
  Begin();
  AcGePoint3d start, end;
  if (!TwoPoints(start, end)) return AnswerNothing();
  Answer(Number(RoundTo(start.distanceTo(end), 3)));
}

void QN_AcadSelAngle() {
  FramesAside aside;
  Begin();
  AcGePoint3d start, end;
  if (!TwoPoints(start, end)) return AnswerNothing();
  Answer(CAcGeo3D::SetAcGeVector3D(RoundTo(end - start, 3).normal()));
}

void QN_AcadAngle() {
  FramesAside aside;
  Begin();
  AcGePoint3d start, end;
  if (!TwoPoints(start, end)) return AnswerNothing();
  double degrees = RoundTo(CAcGeo3D::GetAngle(start, end, 1) * 57.29577951308232, 4);
  // A direction just short of a full turn rounds to 360: the same direction
  // as 0, which keeps the answer below 360.
  if (degrees >= 360.0) degrees = 0.0;
  Answer(Number(degrees));
}

void QN_AcadSelText() {
  FramesAside aside;
  Begin();
  ads_name ent;
  ads_point at;
  if (!PickEntity(ent) || CAcOpr::GetEntValue(ent, 10, at) != RTNORM) return AnswerNothing();
  Answer(CAcGeo3D::SetAcGePoint3D(RoundTo(ToPoint(at), 3)));
}

void QN_AcadText() {
  FramesAside aside;
  Begin();
  ads_name ent;
  CString text;
  if (!PickEntity(ent) || !PlainText(ent, text)) return AnswerNothing();
  Answer(TableGlobeInfo()->TurnTextDwg2Dlg(text));
}

void QN_scriptEdit() {
  const CString prompt = STDFunctionTable()->GetParameter(0);
  const CString filter = STDFunctionTable()->GetParameter(1);
  // Only a running script has an image set to import into.
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  if (!out) return AnswerNothing();
  CAcOpr::EnableCAD();
  if (!prompt.IsEmpty()) acutPrintf(L"\n%ls", static_cast<const wchar_t*>(prompt));
  AcArray<AcDbObjectId> ids;
  CAcEntOpr::GetSelIdArray(ids, filter);
  CString indexes;
  for (int i = 0; i < ids.length(); i++) {
    JImage* image = nullptr;
    if (!CAcJImage::AddAcDb2JImage(ids[i], image) || !image) {
      delete image;  // an entity that makes no image is left out
      continue;
    }
    if (!indexes.IsEmpty()) indexes += L":";
    indexes += Number(out->m_cDatabase.AddImgToDb(image));
  }
  if (indexes.IsEmpty()) return AnswerNothing();
  Answer(indexes);
}
