#include "RunJScript.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <G__ci.h>
#include <BillRecord.h>
#include <DataFile.h>
#include <JDatabase.h>
#include <JGeometry.h>
#include <JImage.h>
#include <STDGlobeInfo.h>
#include <afxcmn.h>
#include <afxext.h>
#include <zkcancel.h>
#include <zkwin.h>
#include "FrameGlobeInfo.h"
#include "JDebugInfo.h"
#include "RunJScriptOut.h"
#include "JScript.h"
#include "RunJImage.h"
#include "RunningScript.h"
#include "StringOpr.h"
#include "StartReadBack.h"

StartReadBack* g_pStartReadBack = nullptr;

namespace {

enum { kNumber = 0, kText = 1, kGroup = 2, kTable = 3, kFile = 4, kGroupName = 5 };

const char* const kStartNames[3] = {"g_dStartX", "g_dStartY", "g_dStartZ"};

// The run's own text can read the start point back when the prelude
// defines its three coordinates (as doubles, at global scope).
bool StartReadInRun() {
  for (const char* name : kStartNames)
    if (!G__cint_preludeglobal(name, 'd')) return false;
  return true;
}

// Hands the start point's values to `target` while a run's text executes; a
// called script's run puts back its caller's.
class StartReadScope {
 public:
  explicit StartReadScope(StartReadBack* target) : m_pOuter(g_pStartReadBack) { g_pStartReadBack = target; }
  ~StartReadScope() { g_pStartReadBack = m_pOuter; }
  StartReadScope(const StartReadScope&) = delete;
  StartReadScope& operator=(const StartReadScope&) = delete;

 private:
  StartReadBack* m_pOuter;
};

// Statements BuildScript has the next ExecScript run after the script's code.
CString g_sReadBackTail;

// A result the run's text declares itself (a number, a text or a point)
// under a name no other variable of the script has: the run's own code can
// read it back through JSetVar, which finds it by that name.
bool ReadBackInRun(const JVariableArray& vars, INT_PTR index) {
  const JVariable& v = vars.GetAt(index);
  if (v.m_nCust != 2 || !CRunJScript::IsIdentifier(v.m_sName)) return false;
  if (v.m_nType != kNumber && !(v.m_nType == kText && (v.m_nStat == 0 || v.m_nStat == 1))) return false;
  for (INT_PTR k = 0; k < vars.GetSize(); k++)
    if (k != index && vars.GetAt(k).m_sName == v.m_sName) return false;
  return true;
}

// Integer-like values round by adding 0.5 and cutting toward zero, as the
// script's own conversion does: 2.6 gives 3, -2.6 gives -2.
CString RoundedText(double value) {
  // printf's "inf" and "nan" would read as names in the code.
  if (!std::isfinite(value)) return L"0";
  return CStringOpr::TrimZero(std::trunc(value + 0.5) + 0.0, -1, 1);
}

CString DecimalText(double value, int decimals) {
  if (std::isnan(value)) return L"(0.0/0.0)";
  if (std::isinf(value)) return value > 0 ? L"(1.0/0.0)" : L"(-1.0/0.0)";
  return CStringOpr::TrimZero(value, decimals, 1);
}

CString Literal(const CString& text) { return CRunJScript::EscapeLiteralFor(text); }

CString Fmt2(const wchar_t* format, const CString& a, const CString& b) {
  CString out;
  out.Format(format, (LPCWSTR)a, (LPCWSTR)b);
  return out;
}

CString Fmt3(const wchar_t* format, const CString& a, const CString& b, const CString& c) {
  CString out;
  out.Format(format, (LPCWSTR)a, (LPCWSTR)b, (LPCWSTR)c);
  return out;
}

// One declaration line of a variable that is not a struct group; empty when
// the variable has no declaration of its own.
CString DeclarationLine(const JVariable& v, int withValues, const CString& prefix) {
  const int member = !prefix.IsEmpty();
  const int valued = member || withValues;
  const CString& name = v.m_sName;
  const wchar_t* plain = nullptr;
  const wchar_t* withValue = nullptr;
  const wchar_t* memberForm = nullptr;
  CString value;
  switch (v.m_nType) {
    case kNumber:
      if (v.m_nStat == 0 || v.m_nStat == -2) {
        plain = v.m_nStat == 0 ? L"int %s;" : L"bool %s;";
        withValue = v.m_nStat == 0 ? L"int %s = %s;" : L"bool %s = %s;";
        value = RoundedText(v.m_dValue);
      } else {
        plain = L"double %s;";
        withValue = L"double %s = %s;";
        value = DecimalText(v.m_dValue, v.m_nStat);
      }
      memberForm = L"%s.%s = %s;";
      break;
    case kText:
      if (v.m_nStat == 0) {
        plain = L"CString %s;";
        withValue = L"CString %s = \"%s\";";
        memberForm = L"%s.%s  = \"%s\";";
        value = Literal(v.m_sValue);
      } else if (v.m_nStat == 1) {
        plain = L"point %s;";
        withValue = L"point %s = point(%s);";
        memberForm = L"%s.%s = point(%s);";
        JPoint3d pt;
        pt.SetDataByString(v.m_sValue);
        value = pt.GetDataToString();
      } else {
        return CString();
      }
      break;
    case kGroup: {
      // Not a struct: the group stands for its own name.
      return Fmt2(L"CString %s = \"%s\";", name, Literal(name));
    }
    case kFile:
      if (v.m_nCust != 2) return CString();
      plain = L"CString %s;";
      withValue = L"CString %s = \"%s\";";
      memberForm = L"%s.%s  = \"%s\";";
      value = Literal(v.m_sValue);
      break;
    case kGroupName:
      if ((v.m_nStat != 1 && v.m_nStat != 2) || name.IsEmpty()) return CString();
      plain = L"bool %s;";
      withValue = L"bool %s = %s;";
      memberForm = L"%s.%s = %s;";
      value = RoundedText(v.m_dValue);
      break;
    default:
      return CString();
  }
  if (member) return Fmt3(memberForm, prefix, name, value);
  if (valued) return Fmt2(withValue, name, value);
  CString out;
  out.Format(plain, (LPCWSTR)name);
  return out;
}

}  // namespace

CString CRunJScript::EscapeLiteralFor(const CString& text) { return CRunJImage::EscapeLiteral(text); }

int CRunJScript::IsIdentifier(const CString& name) {
  if (name.IsEmpty()) return 0;
  for (int i = 0; i < name.GetLength(); i++) {
    const wchar_t c = name[i];
    const bool ascii = c < 0x80;
    if (ascii) {
      const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_';
      const bool digit = c >= L'0' && c <= L'9';
      if (!letter && !(digit && i > 0)) return 0;
    } else if (c < 0xA0 || c == 0x2028 || c == 0x2029 || c == 0xFEFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // C1 controls, line separators and stray surrogates never belong in a name.
      return 0;
    }
  }
  return 1;
}

int CRunJScript::AddJVariableArrayToScript(CStringArray& lines, CStringArray& typeLines, JVariableArray& vars,
                                           int withValues, CString prefix) {
  for (INT_PTR i = 0; i < vars.GetSize(); i++) {
    JVariable& v = vars.ElementAt(i);
    if (v.m_nType == kTable) continue;
    if (v.m_nType == kGroup && v.m_nStat == 2) {
      if (v.m_sName.IsEmpty() || !v.m_pVarArray || v.m_pVarArray->GetSize() == 0) continue;
      if (!IsIdentifier(v.m_sName)) continue;
      CString path = prefix.IsEmpty() ? v.m_sName : prefix + L"." + v.m_sName;
      path.TrimLeft(L'.');
      if (prefix.IsEmpty()) {
        // The type first. A struct group among the members defines its own
        // type inside this one, so nested names never clash.
        CStringArray def;
        def.Add(L"struct struct" + v.m_sName);
        def.Add(L"{");
        AddJVariableArrayToScript(def, def, *v.m_pVarArray, 0, CString());
        def.Add(L"};");
        typeLines.Append(def);
        lines.Add(Fmt2(L"struct%s %s;", v.m_sName, v.m_sName));
        // Inside a type definition the members keep no values here.
        if (!withValues) continue;
      }
      AddJVariableArrayToScript(lines, typeLines, *v.m_pVarArray, 1, path);
      continue;
    }
    // A name that is not an identifier would change the code around it.
    if (!IsIdentifier(v.m_sName)) {
      lines.Add(CString());
      continue;
    }
    lines.Add(DeclarationLine(v, withValues, prefix));
  }
  return 1;
}

namespace {
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
bool IsWordChar(wchar_t c) { return c == L'_' || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
}  // namespace

// Whether one of the lines declares the name: type words ("double",
// "const int" ...) followed by the name and "=", ";", "(", "[" or "{".
int CRunJScript::DeclaresName(const CStringArray& lines, const wchar_t* name) {
  static const wchar_t* const kNoType[] = {L"return", L"else", L"case", L"goto", L"delete", L"throw", L"do", L"new", L"sizeof"};
  const size_t nameLen = wcslen(name);
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    const wchar_t* p = lines[i];
    int typeWords = 0;
    for (;;) {
      while (IsSpace(*p)) p++;
      const wchar_t* word = p;
      while (IsWordChar(*p)) p++;
      const size_t len = static_cast<size_t>(p - word);
      if (len == 0) break;
      if (len == nameLen && wcsncmp(word, name, len) == 0) {
        while (IsSpace(*p)) p++;
        if (typeWords > 0 && (*p == L'=' || *p == L';' || *p == L'(' || *p == L'[' || *p == L'{')) return 1;
        break;
      }
      bool keyword = false;
      for (const wchar_t* k : kNoType)
        if (wcslen(k) == len && wcsncmp(word, k, len) == 0) keyword = true;
      if (keyword || !IsSpace(*p)) break;
      typeWords++;
    }
  }
  return 0;
}

int CRunJScript::ImportVarAndPublic(JScript& script, CStringArray& lines, CStringArray& files, int withPrelude) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  rs.m_pCurScript = &script;

  CStringArray decl, types;
  AddJVariableArrayToScript(decl, types, script.m_aVariable, 1, CString());

  int ok = 1;
  if (types.GetSize() > 0) {
    const CString path = CStringOpr::GetTempFilePath(L"OstrevinPublicTemp", 1);
    if (!path.IsEmpty() && CStringOpr::SaveTextFile(types, path))
      files.Add(path);
    else
      ok = 0;
  }
  for (INT_PTR i = 0; i < script.m_aAction.GetSize(); i++) {
    const JAction& act = script.m_aAction.GetAt(i);
    if (act.m_nKind != 4) continue;
    const CString path = CStringOpr::GetTempFilePath(L"OstrevinTemp", 1);
    if (!path.IsEmpty() && CStringOpr::SaveTextFile(act.m_aCode, path))
      files.Add(path);
    else
      ok = 0;
  }

  if (withPrelude) {
    // A setting the extra lines declare themselves (the CAD module's real
    // scales) replaces its default here: declared twice it would not compile.
    auto add = [&](const wchar_t* name, const CString& line) {
      if (!DeclaresName(script.m_aExtraLine, name)) lines.Add(line);
    };
    CString s;
    lines.Add(L"\n");
    s.Format(L"int nPreview = %d;\n", script.m_bPreview);
    add(L"nPreview", s);
    s.Format(L"int nDragPos = %d;\n", script.m_bDragPos);
    add(L"nDragPos", s);
    s.Format(L"int nCustom3D = %d;\n", 0);
    add(L"nCustom3D", s);
    s.Format(L"int nCustomDrag = %d;\n", 0);
    add(L"nCustomDrag", s);
    s.Format(L"double dPlotScale = %f;\n", 1.0);
    add(L"dPlotScale", s);
    s.Format(L"double dDrawScale = %f;\n", 1.0);
    add(L"dDrawScale", s);
    s.Format(L"double dUnitScale = %f;\n", 1.0);
    add(L"dUnitScale", s);
    s.Format(L"int nDecPlaces = %d;\n", -1);
    add(L"nDecPlaces", s);
    s.Format(L"double dLineWidth = %f;\n", 10.0);
    add(L"dLineWidth", s);
  }
  lines.Append(decl);
  return ok;
}

int CRunJScript::ProcessingScript(CStringArray& lines, CStringArray& code, int withMarker) {
  if (withMarker) lines.Add(L"#line 0\n");
  lines.Append(code);
  return 1;
}

int CRunJScript::InitVar(JVariableArray& vars, CString assignments) {
  CStringArray parts;
  CStringOpr::SpliteStrToAry(assignments, L"||", parts);
  for (INT_PTR i = 0; i < parts.GetSize(); i++) {
    const CString part = parts[i];
    const int eq = part.Find(L'=');
    if (eq < 0) continue;
    const CString name = CStringOpr::TrimSpace(part.Left(eq));
    const CString value = CStringOpr::TrimSpace(part.Mid(eq + 1));
    for (INT_PTR k = 0; k < vars.GetSize(); k++)
      if (vars.ElementAt(k).m_sName == name) vars.ElementAt(k).SetValue(value);
  }
  return 1;
}

// ---- Execution -------------------------------------------------------------

namespace {

// 1 from the moment a run is accepted until ExecuteScript returns.
int g_bExecuting = 0;

const wchar_t kStateSection[] = L"RunJScriptState";
const wchar_t kStateKey[] = L"IsBulidScript";

void WriteRunState(int value) {
  CDataFile file(FrameGlobeInfo()->GetSettFile());
  file.SetData(kStateSection, kStateKey, value);
}

CString ExceptionText(CException* e) {
  wchar_t text[512] = {0};
  if (e->GetErrorMessage(text, 512) && text[0]) return text;
  return CString(e->GetRuntimeClass()->m_lpszClassName);
}

// The CAD module's hooks; one that throws must not leave a run half begun.
void RunHook(const wchar_t* tail) {
  try {
    STDGlobeInfo()->RunFunction(CString(L"AcDb") + tail);
  } catch (CException* e) {
    e->Delete();
  }
}

// The run's messages go to pane 1 of the caller's status bar.
void ShowPane(CStatusBar* bar, const CString& text) {
  if (bar) bar->SetPaneText(1, text);
}

// The interpreter opens files by their native path (the suite builds paths
// with backslashes).
std::string InterpreterPath(const CString& path) { return ZkNativePath(static_cast<LPCWSTR>(path)); }

// Cancel: the run unwinds at its next safe point (a built-in call, a loop
// head, a function entry) with "Error: cancelled".
void BreakInterpreter() {
  ZkRequestCancel(kZkCancelled);
  G__stepmode(1);
  G__breakkey(2);
  G__stepmode(0);
}

// While script code runs without calling built-ins (a long loop), the
// progress window still opens when due and its Cancel is seen.
void PollRunningScript() {
  CRunningScript& rs = RunningScript();
  if (rs.IsRunning()) rs.StepProgress();
}

// 1-based positions of the nonempty lines after the marker.
std::vector<int> LineTable(const CStringArray& lines) {
  std::vector<int> table;
  int count = -1;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    if (count < 0) {
      if (lines[i] == L"#line 0\n") count = 0;
      continue;
    }
    count++;
    if (!lines[i].IsEmpty()) table.push_back(count);
  }
  return table;
}

// Unloads files[from..] last first; deletes them when remove is set.
void UnloadFrom(CStringArray& files, INT_PTR from, int remove) {
  for (INT_PTR i = files.GetSize() - 1; i >= from && i >= 0; i--) {
    G__unloadfile(InterpreterPath(files[i]).c_str());
    if (remove) {
      ::DeleteFileW(files[i]);
      files.RemoveAt(i);
    }
  }
}

}  // namespace

void CRunJScript::ErrorMessage(const char* message) { AddErrorMessage(message); }

void CRunJScript::AddErrorMessage(const char* message) {
  if (message) RunningScript().m_sError += CharToWChar(CStringA(message));
}

int CRunJScript::GetResultOut(CStringArray& lines) {
  CStringArray* out = RunningScript().m_pOutLines;
  if (!out) return 0;
  if (out != &lines) lines.Copy(*out);
  return 1;
}

int CRunJScript::MapErrorLine(const CStringArray& lines, int interpreterLine, CString& messages) {
  const std::vector<int> table = LineTable(lines);
  const int size = static_cast<int>(table.size());
  int line = interpreterLine - 1;
  if (line < 0) return line;
  if (line < size) line = table[line] - 1;

  CStringArray parts, mapped;
  CStringOpr::SpliteStrToAry(messages, L"\n", parts);
  for (INT_PTR i = 0; i < parts.GetSize(); i++) {
    CString part = parts[i];
    const int at = part.Find(L"LINE:");
    if (at >= 0) {
      int n = _wtoi(part.Mid(at + 5)) - 1;
      if (n >= 0 && n < size) n = table[n];
      else n += 1;
      part = part.Left(at + 5) + CStringOpr::TrimZero(n, -1, 1);
    }
    mapped.Add(part);
  }
  messages = CStringOpr::MergeAryToStr(mapped, L"\n", 0);
  return line;
}

int CRunJScript::ExecScript(CStringArray& lines, CString* error, int* errorLine) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  CString text = CStringOpr::MergeAryToStr(lines, L"\n", 0);
  // The marker ends in its own line feed; the join adds a blank line after
  // it, which the interpreter would count as the first code line.
  const int marker = text.Find(L"#line 0\n\n");
  if (marker >= 0) text.Delete(marker + 8, 1);
  // The build's own read-back goes on the last line, so no line moves.
  CString tail = g_sReadBackTail;
  g_sReadBackTail.Empty();
  text += L"\n" + tail + L"printf(\"\\n\");";

  CString folder;
  CStringOpr::getPath(rs.m_sCurPath, folder);
  const std::string native = folder.IsEmpty() ? std::string() : InterpreterPath(folder);
  const CStringA folderA(native.c_str());
  int added = 0;
  if (!folder.IsEmpty()) {
    added = 1;
    for (G__includepath* p = G__getipathentry(); p && p->pathname; p = p->next)
      if (folderA == p->pathname) added = 0;
    if (added) G__add_ipath(folderA);
  }
  const int ok = G__int(G__exec_text(WCharToChar(text))) != 0;
  if (added) G__delete_ipath(folderA);

  rs.StepProgress();
  CString messages = rs.m_sError;
  const int line = MapErrorLine(lines, G__lasterror_linenum(), messages);
  if (errorLine) *errorLine = line;
  if (error) {
    rs.m_sError = messages;
    *error = messages;
  }
  return ok;
}

int CRunJScript::ExecuteScript(JScript& script, CRunJScriptOut& out, CProgressCtrl* progress, CStatusBar* bar) {
  BillRecord none;
  return ExecuteScript(script, none, out, progress, bar);
}

int CRunJScript::ExecuteScript(JScript& script, BillRecord& watches, CRunJScriptOut& out, CProgressCtrl* progress,
                               CStatusBar* bar) {
  if (g_bExecuting) return 0;
  g_bExecuting = 1;
  WriteRunState(1);
  // Ended once, however the run ends; a drag-drawn action keeps the arrow.
  std::optional<CWaitCursor> wait;
  wait.emplace();
  if (script.IsValidAct(script.m_nCurAct) && script.m_aAction.GetAt(script.m_nCurAct).m_bDragDraw) wait.reset();
  RunHook(L"BulidScriptStart");

  CRunningScript& rs = RunningScript();
  CJDebugInfo log;
  log.AddSysTime(CString());
  ShowPane(bar, L"正在编译...");
  if (progress) {
    progress->SetRange(0, 100);
    progress->SetStep(5);
  }
  script.m_sFilePath = out.m_sScriptPath;
  rs.m_pCurOut = &out;

  // A failed run leaves the output's images as they were before it.
  JDatabase& db = out.m_cDatabase;
  const int idBefore = db.m_nCurId;
  std::unique_ptr<JImageArray> imagesBefore;
  if (db.m_aImage.GetSize() > 0) imagesBefore = std::make_unique<JImageArray>(db.m_aImage);
  auto dropRunImages = [&] {
    db.m_aImage.Reset();
    if (imagesBefore) db.m_aImage.AppendOwn(*imagesBefore);
    db.m_nCurId = idBefore;
  };

  CStringArray lines;
  CString error;
  int errorLine = -1;
  int ok = BuildScript(script, watches, lines, error, errorLine, progress, bar);
  wait.reset();
  if (!ok) {
    if (errorLine < 0) errorLine = 0;
    dropRunImages();
    // The run's borrowed pointers go with the progress window, so nothing
    // later reaches a list or control of this run.
    rs.EndRun();
  }
  ShowPane(bar, ok ? L"编译成功！" : L"编译失败！请修改代码。");
  out.m_sError = error;
  out.m_nErrorLine = errorLine;
  out.m_aVariable = script.m_aVariable;
  if (progress) progress->SetPos(90);
  log.AddSysTime(CString());

  if (ok) {
    out.m_pStatusBar = bar;
    out.m_pProgress = progress;
    out.m_aOutLines.Copy(lines);
    try {
      out.ShowReusltData();
    } catch (CException* e) {
      // The results could not be shown: the run counts as failed.
      out.m_sError = L"Error: " + ExceptionText(e);
      e->Delete();
      ok = 0;
      dropRunImages();
    }
    if (progress) {
      progress->SetPos(100);
      progress->SetPos(0);
    }
    ShowPane(bar, L"");
    if (ok) {
      RunHook(L"BulidScriptEnd");
      rs.Reset();
    } else {
      rs.EndRun();
    }
  } else if (progress) {
    progress->SetPos(0);
  }
  g_bExecuting = 0;
  WriteRunState(0);
  return ok;
}

namespace {

// Keeps the lines of a failed run's messages that begin with "Error:".
CString ErrorLinesOnly(const CString& error) {
  CStringArray parts, kept;
  CStringOpr::SpliteStrToAry(error, L"\n", parts);
  for (INT_PTR k = 0; k < parts.GetSize(); k++)
    if (parts[k].Left(6) == L"Error:") kept.Add(parts[k]);
  return CStringOpr::MergeAryToStr(kept, L"\n", 0);
}

// Deletes the run's own temporary files; the prelude (first) and cinc.cxx
// are installation files and stay.
void DeleteRunFiles(const CStringArray& files, INT_PTR count, const CString& scriptFolder) {
  for (INT_PTR k = 1; k < count && k < files.GetSize(); k++)
    if (files[k] != scriptFolder + L"cinc.cxx") ::DeleteFileW(files[k]);
}

}  // namespace

int CRunJScript::BuildScript(JScript& script, BillRecord& watches, CStringArray& outLines, CString& error,
                             int& errorLine, CProgressCtrl* progress, CStatusBar* bar) {
  CRunningScript& rs = RunningScript();
  if (!script.IsValidAct(script.m_nCurAct)) {
    script.m_aAction.Add(JAction());
    script.m_nCurAct = static_cast<int>(script.m_aAction.GetSize() - 1);
  }
  rs.m_bRunning = 1;
  rs.m_pfnBreak = BreakInterpreter;
  ZkAddCancelPoll(PollRunningScript);

  if (!G__getcintready() && G__init_cint("cint") != G__INIT_CINT_SUCCESS) {
    if (rs.m_pOwner && rs.m_pOwner->GetSafeHwnd())
      rs.m_pOwner->MessageBox(L"Failed to initialize C Script");
    else
      AfxMessageBox(L"Failed to initialize C Script", MB_OK);
    rs.m_bRunning = 0;
    return 0;
  }

  CStringArray files;
  const CString scriptFolder = STDGlobeInfo()->GetScriPath();
  int ok = 1;
  try {
    G__scratch_all();
    rs.m_sError.Empty();
    G__set_errmsgcallback(&CRunJScript::ErrorMessage);

    CStringArray lines;
    files.Add(scriptFolder + L"script.cxx");
    ImportVarAndPublic(script, lines, files, 1);
    lines.Append(script.m_aExtraLine);
    CStringArray code;
    code.Copy(script.m_aAction.GetAt(script.m_nCurAct).m_aCode);
    const int entityDraw = script.m_aAction.GetAt(script.m_nCurAct).m_bEntityDraw;
    ProcessingScript(lines, code, 1);
    if (lines.GetSize() == 0) {
      rs.m_bRunning = 0;
      return 0;
    }
    CFileStatus status;
    if (CFile::GetStatus(scriptFolder + L"cinc.cxx", status)) files.Add(scriptFolder + L"cinc.cxx");
    const INT_PTR initialFiles = files.GetSize();
    rs.m_aLoaded.RemoveAll();
    rs.m_aLoaded.Add(script.m_sFilePath);

    for (INT_PTR i = 0; i < files.GetSize(); i++) {
      if (G__loadfile(InterpreterPath(files[i]).c_str()) != G__LOADFILE_SUCCESS) {
        error = rs.m_sError;
        errorLine = 0;
        // From the file that failed back to the first; later ones never loaded.
        for (INT_PTR k = i; k >= 0; k--) G__unloadfile(InterpreterPath(files[k]).c_str());
        DeleteRunFiles(files, files.GetSize(), scriptFolder);
        rs.m_bRunning = 0;
        return 0;
      }
    }
    RegisterBuiltins();

    rs.m_pOutLines = &outLines;
    rs.m_pFiles = &files;
    rs.m_pRunScript = &script;
    rs.m_sCurPath = script.m_sFilePath;
    rs.m_nCtrlStep = script.m_aRunCall.GetSize() == 0 ? 70 : static_cast<int>(70 / script.m_aRunCall.GetSize());
    script.m_aRunCall.RemoveAll();
    ShowPane(bar, L"编译" + script.m_sFilePath);
    if (progress) progress->SetStep(10);
    rs.m_pStatusBar = bar;
    rs.m_pProgress = progress;
    rs.InitProgress();

    // Results are read back by the run's own text: a separate input each cost
    // as much to compile as a small script. After a failed run they are read
    // one by one below, as any result the text cannot read.
    CString tail;
    for (INT_PTR i = 0; i < script.m_aVariable.GetSize(); i++) {
      if (!ReadBackInRun(script.m_aVariable, i)) continue;
      const CString& name = script.m_aVariable[i].m_sName;
      tail += L"JSetVar(\"" + EscapeLiteralFor(name) + L"\", X2S(" + name + L").GetBuffer()); ";
    }
    // The start point too, after everything of the run.
    StartReadBack start;
    const bool startInRun = entityDraw && StartReadInRun();
    if (startInRun)
      for (const char* name : kStartNames) tail += L"JVarResult(X2S(" + CString(name) + L").GetBuffer()); ";
    g_sReadBackTail = tail;
    {
      StartReadScope scope(startInRun ? &start : nullptr);
      ok = ExecScript(lines, &error, &errorLine);
    }
    g_sReadBackTail.Empty();

    // Watches.
    if (watches.GetSize() > 0) {
      rs.m_pWatch = &watches;
      CStringArray done;
      for (INT_PTR i = 0; i < watches.GetSize(); i++) {
        const CString name = watches[i].m_sName;
        int seen = 0;
        for (INT_PTR k = 0; k < done.GetSize(); k++)
          if (done[k] == name) seen = 1;
        if (seen) continue;
        done.Add(name);
        // A name that is no identifier would change the statement.
        int value = 0;
        if (IsIdentifier(name)) {
          CString s;
          s.Format(L"JAddWatch(\"%s\", X2S(%s).GetBuffer())", (LPCWSTR)EscapeLiteralFor(name), (LPCWSTR)name);
          value = static_cast<int>(G__int(G__exec_text(WCharToChar(s))));
        }
        if (value == 0) {
          CString msg;
          msg.Format(L"错误: %s 没有定义", (LPCWSTR)name);
          for (INT_PTR k = 0; k < watches.GetSize(); k++)
            if (watches[k].m_sName == name) watches[k].m_sValue = msg;
        }
      }
    }

    // Result variables.
    for (INT_PTR i = 0; i < script.m_aVariable.GetSize(); i++) {
      JVariable& v = script.m_aVariable.ElementAt(i);
      if (v.m_nCust != 2 || (ok && ReadBackInRun(script.m_aVariable, i))) continue;
      int value = 0;
      if (IsIdentifier(v.m_sName)) {
        rs.m_pReadBack = &v;
        value =
            static_cast<int>(G__int(G__exec_text(WCharToChar(L"JVarResult(X2S(" + v.m_sName + L").GetBuffer())"))));
        rs.m_pReadBack = nullptr;
      }
      if (value == 0) v.SetValue(L"无值");
    }

    // Start point.
    script.m_ptStart = JPoint3d(0, 0, 0);
    if (entityDraw) {
      // Read one by one when the run's text could not (or did not get to).
      const bool readInRun = startInRun && ok && start.count >= 3;
      double xyz[3] = {0, 0, 0};
      for (int k = 0; k < 3; k++) {
        JVariable tmp;
        tmp.m_sName = kStartNames[k];
        tmp.m_nType = 0;
        tmp.m_nStat = -1;
        if (readInRun) {
          tmp.SetValue(start.values[k]);
        } else {
          rs.m_pReadBack = &tmp;
          G__exec_text(WCharToChar(CString(L"JVarResult(X2S(") + tmp.m_sName + L").GetBuffer())"));
          rs.m_pReadBack = nullptr;
        }
        xyz[k] = tmp.m_dValue;
      }
      script.m_ptStart = JPoint3d(xyz[0], xyz[1], xyz[2]);
    }

    GetResultOut(outLines);
    UnloadFrom(files, initialFiles, 1);
    DeleteRunFiles(files, initialFiles, scriptFolder);
    rs.m_pFiles = nullptr;
    G__scratch_all();
  } catch (CException* e) {
    // Nothing is read back or unloaded; the interpreter is cleared by the
    // next build. The run's temporary files go now.
    const CString text = ExceptionText(e);
    e->Delete();
    rs.m_pFiles = nullptr;
    rs.m_pReadBack = nullptr;
    DeleteRunFiles(files, files.GetSize(), scriptFolder);
    if (!ok) error = ErrorLinesOnly(error);
    if (!error.IsEmpty()) error += L"\n";
    error += L"Error: Exception while running the script: " + text;
    rs.m_bRunning = 0;
    return 0;
  }

  if (!ok) error = ErrorLinesOnly(error);
  rs.m_bRunning = 0;
  return ok;
}
