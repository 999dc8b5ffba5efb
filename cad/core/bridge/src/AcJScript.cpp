// Registration of the script language's CAD built-ins and the range text of
// id lists.
#include "AcJScript.h"

#include "AcDwgSet.h"
#include "IntArray.h"
#include "JDwgSet.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "aced.h"

namespace {
// The one handler of the names that do nothing; it sets no result either.
void (*const kEmpty)() = &AcJScript::BulidScriptStart;

// Each row ties a name that scripts call to the handler behind it. Both Builtins and init read
// this table, so apart from its handler a new built-in needs just one more row. A name with kEmpty
// is still registered, so calling it is accepted but has no effect.
const AcJScript::Builtin kBuiltins[] = {
    {L"AcDbBulidScriptStart", kEmpty},
    {L"AcDbBulidScriptEnd", kEmpty},
    {L"AcDbEntityCreate", &AcJScript::EntityCreate},
    {L"AcDbEntityOperation", &AcJScript::EntityOperation},
    {L"QN_GetTextWidth", &AcJScript::GetTextWidth},
    {L"QN_AcadRotateEnt", &AcJScript::EntityRotate},
    {L"QN_AcadBoolOper", &AcJScript::EntityBoolOper},
    {L"QN_AcadBoolSlice", &AcJScript::EntityBoolSlice},
    {L"QN_AcadSelectSingle", &AcJScript::EntitySelectSingle},
    {L"QN_AcadSelectMultiple", &AcJScript::ScriptSelect},
    {L"QN_AcadSelect2Point", &AcJScript::EntitySelect2Point},
    {L"QN_AcadSelectPoint", &AcJScript::GetPoint},
    {L"QN_AcadFrameShow", &AcJScript::FrameShow},
    {L"QN_AcadFrameHide", &AcJScript::FrameHide},
    {L"QN_AcadGetVar", &AcJScript::GetVar},
    {L"QN_AcadSetVar", &AcJScript::SetVar},
    {L"QN_AcadPrintf", &AcJScript::Printf},
    {L"QN_AcadCommand", &AcJScript::Command},
    {L"QN_AcadSetView", &AcJScript::SetView},
    {L"QN_AcadSetViewRect", &AcJScript::SetViewRect},
    {L"QN_AcadRadiEnt", &AcJScript::RadiEnt},
    {L"QN_AcadGetXData", kEmpty},
    {L"QN_AcadSetXData", kEmpty},
    {L"QN_AcadEntitySaveAs", kEmpty},
    {L"QN_BlockMake", kEmpty},
    {L"QN_AcadBlockInsert", &AcJScript::BlockInsert},
    {L"QN_AcadBlockExplode", &AcJScript::BlockExplode},
    {L"QN_AcadBlockSetAtt", kEmpty},
    {L"QN_AcadBlockGetAtt", kEmpty},
    {L"QN_AcadFileNew", &AcJScript::FileNew},
    {L"QN_AcadFileOpen", &AcJScript::FileOpen},
    {L"QN_AcadFileSave", &AcJScript::FileSave},
    {L"QN_AcadFileSaveAs", &AcJScript::FileSaveAs},
    {L"QN_AcadFileClose", &AcJScript::FileClose},
    {L"QN_CurveInterect", &AcJScript::CurveInterect},
    {L"QN_CurveDistAtPoint", &AcJScript::CurveDistAtPoint},
    {L"QN_CurvePointAtDist", &AcJScript::CurvePointAtDist},
    {L"QN_CurveClosestPoint", &AcJScript::CurveClosestPoint},
    {L"QN_CurveEndDist", &AcJScript::CurveEndDist},
    {L"QN_CurveBreak", kEmpty},
    {L"QN_CurveMerge", kEmpty},
    {L"QN_AcadUpdateEnt", &AcJScript::UpdateEnt},
};
}  // namespace

// The count is derived from the array, so it follows when rows are added. The pointer leads to
// static storage, which the caller must not free.
const AcJScript::Builtin* AcJScript::Builtins(int& count) {
  count = static_cast<int>(sizeof(kBuiltins) / sizeof(kBuiltins[0]));
  return kBuiltins;
}

void AcJScript::init() {
  for (const Builtin& b : kBuiltins) STDFunctionTable()->AddFunction(b.name, b.handler, 0);
}

// The address of one function compiled into this module stands for the whole module, so the names
// are not removed one by one.
void AcJScript::uninit() {
  // Every entry of this module goes: none may be called once it is unloaded.
  STDFunctionTable()->DelModuleFunctions(reinterpret_cast<const void*>(kEmpty));
}

// Appends declarations in script source and keeps what lines already holds. %f writes six
// decimals: a scale of 1.5 becomes 1.500000, and finer digits are rounded away.
void AcJScript::AddOnlyACADScript(CStringArray& lines) {
  CString line;
  line.Format(L"double dPlotScale = %f;\n", CAcDwgSet::GetPlotScale(nullptr));
  lines.Add(line);
  line.Format(L"double dDrawScale = %f;\n", CAcDwgSet::GetDrawScale(nullptr));
  lines.Add(line);
  line.Format(L"double dUnitScale = %f;\n", CAcDwgSet::GetUnitScale(nullptr, nullptr, nullptr, nullptr));
  lines.Add(line);
  line.Format(L"int nDecPlaces = %d;\n", CJDwgSet::GetDecPlaces());
  lines.Add(line);
  line.Format(L"double dLineWidth = %f;\n", CJDwgSet::GetLineWidth());
  lines.Add(line);
}

void AcJScript::ReportFailedRun(const CString& message, const CString& errors) {
  CString said = message;
  if (!errors.IsEmpty()) said += L"\n" + errors;
  // The text goes in as an argument, not as the format, so a percent sign inside an error is
  // printed as it is.
  acutPrintf(L"%ls", static_cast<LPCWSTR>(said));
  // The host gets one line, with the errors preferred to the general message. Trimming comes
  // before the replacement, or outer line breaks would turn into stray separators: "\na\nb\n"
  // becomes "a; b".
  CString reason = errors.IsEmpty() ? message : errors;
  reason.Trim();
  reason.Replace(L"\n", L"; ");
  acedHostFailCommand(reason);
}

// Joins runs of consecutive values: 1, 2, 3, 7, 9, 10 gives 1-3:7:9-10. The order is kept and
// nothing is sorted or merged, so 3, 2 gives 3:2 and 5, 5 gives 5:5. An empty list gives an empty
// text.
void IntArrayToRangeText(CString& text, const CIntArray& values) {
  text.Empty();
  const INT_PTR count = values.GetSize();
  if (count == 0) return;
  LONG first = values[0], last = values[0];
  // The loop goes one step past the end on purpose: that step writes the last run, and inside
  // keeps it from reading values[count].
  for (INT_PTR i = 1; i <= count; i++) {
    const bool inside = i < count;
    // Compared in 64 bits: the largest value has no successor.
    if (inside && static_cast<long long>(values[i]) == static_cast<long long>(last) + 1) {
      last = values[i];
      continue;
    }
    if (!text.IsEmpty()) text += L":";
    text += CStringOpr::TrimZero(static_cast<double>(first));
    if (first != last) text += L"-" + CStringOpr::TrimZero(static_cast<double>(last));
    if (inside) first = last = values[i];
  }
}

// ---- the empty handler and the names that are the same function
void AcJScript::BulidScriptStart() {}
void AcJScript::BulidScriptEnd() {}
void AcJScript::ScriptReadVar() {}
void AcJScript::EntityGetXData() {}
void AcJScript::EntitySetXData() {}
void AcJScript::EntitySaveAs() {}
void AcJScript::BlockMake() {}
void AcJScript::BlockSetAtt() {}
void AcJScript::BlockGetAtt() {}
void AcJScript::CurveBreak() {}
void AcJScript::CurveMerge() {}
