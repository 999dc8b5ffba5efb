// The framework's named functions for scripts: time, sleep, the group
// functions over a script's variables and the curve functions over the run's
// images. Registered at start-up; the CAD plug-ins replace the curve ones.
#include <afx.h>
#include <ATLComTime.h>
#include <zkwin.h>

#include <memory>

#include <JDatabase.h>
#include <JImage.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include "DlgScriptStore.h"
#include "JScript.h"
#include "JVariable.h"
#include "RunJImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"

namespace {

CString Param(int index) { return STDGlobeInfo()->GetParameter(index); }

CString Flag(int ok) {
  CString s;
  s.Format(L"%d", ok);
  return s;
}

CString Number(double v) { return CStringOpr::TrimZero(v, -1, 1); }

// The curve image an id names in the running script's images, or null.
const JImage* CurveImage(const CString& idText) {
  // The images belong to the output of the current run, so without such an output no id can be
  // resolved.
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  if (!out) return nullptr;
  const JImage* img = out->m_cDatabase.m_aImage.OpenId(_wtoi(idText));
  // The test uses IsC, not the IsA kind that the attribute functions compare.
  if (!img || img->IsC() != L"CURVE") return nullptr;
  return img;
}

// The order is what callers depend on: the flag is set first and the value added after it. The
// value is sent even when the flag is 0.
void Answer(int ok, const CString& value) {
  CSTDGlobeInfo* base = STDGlobeInfo();
  base->SetResult(Flag(ok));
  base->AddResult(value);
}

// During a build ImportVarAndPublic sets m_pCurScript before BuildScript sets m_pRunScript, so the
// current script is preferred. The result can still be null.
JScript* RunningJScript() {
  CRunningScript& rs = RunningScript();
  return rs.m_pCurScript ? rs.m_pCurScript : rs.m_pRunScript;
}

// The variable a group function names: parameter 0 the script (empty: the
// running one; a file that is not there falls back to it too), parameter 1
// the variable's name. fresh keeps a script read from file alive for the call.
const JVariable* NamedVariable(std::unique_ptr<JScript>& fresh) {
  const CString file = Param(0);
  const JScript* script = RunningJScript();
  if (!file.IsEmpty()) {
    const CString path = RunningScript().GetAbsolutePath(file);
    if (CStringOpr::FindFile(path)) {
      fresh.reset(new JScript);
      fresh->ReadFile(path, 0);
      script = fresh.get();
    }
  }
  if (!script) return nullptr;
  const CString name = Param(1);
  // Must stay a reference: the function returns a pointer into this array, and a local copy would
  // be gone by the time the caller reads it.
  const JVariableArray& vars = script->m_aVariable;
  // Names are compared with case, and the first of several equal names wins.
  for (INT_PTR i = 0; i < vars.GetSize(); i++)
    if (vars[i].m_sName == name) return &vars[i];
  return nullptr;
}

// Both constants are 2 but belong to different fields: this one is compared with m_nType, the next
// with m_nStat.
const int kGroupType = 2;
const int kCustomGroup = 2;

// Covers a missing array as well as an empty one, so callers may use m_pVarArray freely once this
// is true.
bool HasMembers(const JVariable& v) { return v.m_pVarArray && v.m_pVarArray->GetSize() > 0; }

}  // namespace

// Registers the functions under the names scripts call them by; a function missing here or in
// InitOpeners is not registered by this class.
void CRunJImage::init() {
  struct Entry {
    const wchar_t* word;
    ZKSTD_FUNCTION function;
  };
  static const Entry kEntries[] = {
      {L"CurTime", &CRunJImage::CurTime},
      {L"JsSleep", &CRunJImage::JsSleep},
      {L"GroupLength", &CRunJImage::GroupLength},
      {L"GroupDouble", &CRunJImage::GroupString},
      {L"GroupString", &CRunJImage::GroupString},
      {L"GetXData", &CRunJImage::EntityGetXData},
      {L"SetXData", &CRunJImage::EntitySetXData},
      {L"CurveInterect", &CRunJImage::CurveInterect},
      {L"CurveDistAtPoint", &CRunJImage::CurveDistAtPoint},
      {L"CurvePointAtDist", &CRunJImage::CurvePointAtDist},
      {L"CurveClosestPoint", &CRunJImage::CurveClosestPoint},
      {L"CurveEndDist", &CRunJImage::CurveEndDist},
      {L"CurveBreak", &CRunJImage::CurveBreak},
      {L"CurveMerge", &CRunJImage::CurveMerge},
  };
  CSTDGlobeInfo* base = STDGlobeInfo();
  // The table holds bare words and the prefix is added here, so "CurTime" is registered as
  // "QN_CurTime". GroupDouble and GroupString share one function, since both answer with text.
  for (const Entry& e : kEntries) base->AddFunction(CString(L"QN_") + e.word, e.function, 0);
  base->AddFunction(L"QN_OpenQnStore", &CRunJImage::OpenQnStore, 0);
  InitOpeners();
}

// Answers with the present time, in the format of parameter 0 or, when that is empty, in a fixed
// layout with padded fields, where hour 7 is written 07.
void CRunJImage::CurTime() {
  const COleDateTime now(static_cast<__time64_t>(ZkUnixTimeNow()));
  const CString format = Param(0);
  if (format.IsEmpty()) {
    // The library's formatter does not pad its fields; the default text does.
    CString s;
    s.Format(L"%04d-%02d-%02d %02d:%02d:%02d", now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(),
             now.GetMinute(), now.GetSecond());
    STDGlobeInfo()->SetResult(s);
    return;
  }
  STDGlobeInfo()->SetResult(CStringOpr::FormatDateTime(now, format));
}

void CRunJImage::JsSleep() {
  const int ms = _wtoi(Param(0));
  // The count is cast to an unsigned type, so a negative number would turn into an enormous wait;
  // zero, negative and unreadable values return at once.
  if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

// Answers 0 for an unknown variable and 1 for a plain variable or a group without members. A
// custom group of three members gives 3; another group is measured by its default table.
void CRunJImage::GroupLength() {
  std::unique_ptr<JScript> fresh;
  const JVariable* v = NamedVariable(fresh);
  double count = 0;
  if (!v) {
    count = 0;
  } else if (v->m_nType != kGroupType || !HasMembers(*v)) {
    count = 1;
  } else if (v->m_nStat == kCustomGroup) {
    count = static_cast<double>(v->m_pVarArray->GetSize());
  } else {
    const CTableParam& sets = v->m_pVarArray->m_cDefault;
    // A nonzero parameter 2 asks for the largest column count instead of the number of entries.
    count = _wtoi(Param(2)) ? sets.GetMaxCol() : static_cast<double>(sets.GetSize());
  }
  STDGlobeInfo()->SetResult(Number(count));
}

// Gets one value out of a variable. A variable that is no group gives its own value whatever the
// indexes say; a custom group uses parameter 2 as the member index, and another group uses
// parameters 2 and 3 as row and column of its table.
void CRunJImage::GroupString() {
  std::unique_ptr<JScript> fresh;
  const JVariable* v = NamedVariable(fresh);
  CString value;
  if (v && v->m_nType != kGroupType) {
    value = v->GetValue();
  } else if (v && HasMembers(*v)) {
    const int row = _wtoi(Param(2));
    if (v->m_nStat == kCustomGroup) {
      // Indexes start at 0; one outside the group leaves the value empty instead of reaching past
      // the array.
      if (row >= 0 && row < v->m_pVarArray->GetSize()) value = v->m_pVarArray->GetAt(row).GetValue();
    } else {
      sCellText cell;
      if (v->m_pVarArray->m_cDefault.GetItem(row, _wtoi(Param(3)), cell)) value = cell.sText;
    }
  }
  // Set on every path, so an unknown name answers with an empty text and not with the result of an
  // earlier call.
  STDGlobeInfo()->SetResult(value);
}

void CRunJImage::EntityGetXData() {}
void CRunJImage::EntitySetXData() {}
void CRunJImage::CurveBreak() {}
void CRunJImage::CurveMerge() {}

void CRunJImage::CurveInterect() {
  // Read as the call is made; nothing is answered.
  JPoint3d p;
  (void)_wtoi(Param(0));
  p.SetDataByString(Param(1));
}

void CRunJImage::CurveDistAtPoint() {
  const JImage* img = CurveImage(Param(0));
  // Without a curve image the function leaves before Answer, so not even a flag of 0 is set.
  if (!img) return;
  JPoint3d p;
  p.SetDataByString(Param(1));
  double dist = 0;
  const int ok = img->GetDistAtPoint(p, dist);
  Answer(ok, Number(dist));
}

void CRunJImage::CurvePointAtDist() {
  const JImage* img = CurveImage(Param(0));
  if (!img) return;
  JPoint3d p;
  // The second parameter is a plain number here, not a point; the point found goes back as text
  // after the flag.
  const int ok = img->GetPointAtDist(_wtof(Param(1)), p);
  Answer(ok, p.GetDataToString());
}

void CRunJImage::CurveClosestPoint() {
  const JImage* img = CurveImage(Param(0));
  if (!img) return;
  JPoint3d p, out;
  p.SetDataByString(Param(1));
  // Keeps the given point and the result apart: p is the input and out receives the nearest point.
  const int ok = img->GetClosestPointTo(p, out);
  Answer(ok, out.GetDataToString());
}

void CRunJImage::CurveEndDist() {
  const JImage* img = CurveImage(Param(0));
  if (!img) return;
  double len = 0;
  // The distance along a curve at its end is its whole length, so the length is the answer.
  const int ok = img->GetLength(len);
  Answer(ok, Number(len));
}

void CRunJImage::OpenQnStore() { CDlgScriptStore::OpenDlgNoModal(NULL); }
