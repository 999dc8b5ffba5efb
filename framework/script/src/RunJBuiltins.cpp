// The built-ins a running script calls. Each reads its 8-bit arguments, works
// on the running-script state and passes values back by executing short
// assignments that the prelude's result variables receive. Every text put
// into such a statement is escaped; numbers are written as numbers.
#include <G__ci.h>

#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include <BillRecord.h>
#include <JDatabase.h>
#include <ProgressWnd.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <zkwin.h>

#include "JScript.h"
#include "RunJImage.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "StartReadBack.h"

namespace {

// A missing or null argument reads as empty text, so the built-ins need no check of their own for
// short calls.
CString Arg(G__param* p, int i) {
  if (!p || i >= p->paran) return CString();
  const char* s = static_cast<const char*>(p->para[i].obj.p);
  return s ? CharToWChar(CStringA(s)) : CString();
}

// A missing argument reads as 0.
long IntArg(G__param* p, int i) { return p && i < p->paran ? G__int(p->para[i]) : 0; }

void Exec(const CString& statement) { G__exec_text(WCharToChar(statement)); }

CString Number(double v) { return CStringOpr::TrimZero(v, -1, 1); }

// A host text read as a number for a numeric result variable, so no text can
// become code.
CString NumberText(const CString& text) { return Number(_wtof(CStringOpr::TrimSpace(text))); }

// The text is escaped before the quotes go round it, so a quote inside it cannot end the literal
// early.
CString Quoted(const CString& text) { return L"\"" + CRunJImage::EscapeLiteral(text) + L"\""; }

// Null outside a run; callers then skip drawing and the telling of ids.
JDatabase* OutDb() {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  return out ? &out->m_cDatabase : nullptr;
}

// The prelude's ids of the last output; set in place when the prelude has
// them (a statement would cost a compile per drawing call).
void TellNewIds(int before, int after) {
  // Equal ids mean that nothing was added, and the prelude keeps the ids of the last output that
  // did add something.
  if (before == after) return;
  int* last = static_cast<int*>(G__cint_preludeglobal("g_nLastId", 'i'));
  int* cur = static_cast<int*>(G__cint_preludeglobal("g_nCurId", 'i'));
  // Both variables must be found before either is written; otherwise the statement below sets the
  // two together.
  if (last && cur) {
    *last = before;
    *cur = after;
    return;
  }
  CString s;
  s.Format(L"g_nLastId = %d; g_nCurId = %d;", before, after);
  Exec(s);
}

// The call's own return value is set to null, because answers travel through the prelude's g_
// variables. The 1 tells the interpreter that the call was handled.
int Done(G__value* result) {
  G__setnull(result);
  return 1;
}

// A script writes a text field in hexadecimal ("key#") with the bytes of its
// own 8-bit code page; image lines carry UTF-8 there, so such fields are
// re-encoded before the line is read. Anything that is not clean hex stays.
CString ScriptLineToImageLine(const CString& line) {
  static const wchar_t kSep[] = L"=|=";
  // Lines without a hexadecimal field, recognised by a key ending in "#", pass through untouched
  // and skip the splitting.
  if (line.Find(L"#=|=") < 0) return line;
  std::vector<CString> fields;
  int start = 0;
  // The separator is three characters long, hence the step of 3; the rest after the last separator
  // becomes the final field.
  for (int at; (at = line.Find(kSep, start)) >= 0; start = at + 3) fields.push_back(line.Mid(start, at - start));
  fields.push_back(line.Mid(start));
  // Field 0 stands alone, and keys and values alternate from field 1 on. A last key without a
  // value is left as it is.
  for (size_t i = 1; i + 1 < fields.size(); i += 2) {
    const CString& key = fields[i];
    CString& value = fields[i + 1];
    // An odd number of digits cannot be whole bytes, so such a value stays as written.
    if (key.IsEmpty() || key[key.GetLength() - 1] != L'#' || value.GetLength() % 2) continue;
    std::string bytes;
    bool clean = true;
    for (int k = 0; clean && k < value.GetLength(); k += 2) {
      wchar_t h[3] = {value[k], value[k + 1], 0};
      wchar_t* end = nullptr;
      const long b = wcstol(h, &end, 16);
      // wcstol also accepts a sign or leading space, as in "+5", so both characters are tested as
      // hex digits too.
      clean = end == h + 2 && iswxdigit(h[0]) && iswxdigit(h[1]);
      bytes.push_back(static_cast<char>(b));
    }
    if (!clean) continue;
    CString hex;
    // With code page 936, for example, the bytes D6 D0 are one character and become E4B8AD; plain
    // ASCII such as 41 stays 41.
    for (unsigned char c : ZkToUtf8(ZkFromAnsi(bytes))) hex.AppendFormat(L"%02X", c);
    value = hex;
  }
  CString out = fields[0];
  for (size_t i = 1; i < fields.size(); ++i) out += kSep + fields[i];
  return out;
}

int jmessage(G__value* result, const char*, G__param* p, int) {
  CRunningScript& rs = RunningScript();
  const CString text = Arg(p, 0);
  const UINT flags = static_cast<UINT>(IntArg(p, 1));
  int answer;
  // The progress window comes first as the box's parent, then the owner, and without either the
  // application's own message box is used. The progress window counts only while an owner is set.
  CWnd* progressWnd = rs.GetProgressWnd();
  if (rs.m_pOwner && progressWnd && progressWnd->GetSafeHwnd())
    answer = progressWnd->MessageBox(text, nullptr, flags);
  else if (rs.m_pOwner && rs.m_pOwner->GetSafeHwnd())
    answer = rs.m_pOwner->MessageBox(text, nullptr, flags);
  else
    answer = AfxMessageBox(text, flags);
  // The button's id goes back as a number: IDOK, which is 1, gives "g_nJResult0 = 1;".
  Exec(L"g_nJResult0 = " + Number(answer) + L";");
  return Done(result);
}

int joutputscript(G__value* result, const char*, G__param* p, int) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  const CString line = Arg(p, 0);
  // The collected output keeps the line as the script wrote it; the re-encoding below is for the
  // image reader alone.
  if (rs.m_pOutLines) rs.m_pOutLines->Add(line);
  JDatabase* db = OutDb();
  if (db) {
    // A null image is passed just to read the id position. The same reading after the output gives
    // the other end of the range handed to TellNewIds.
    const int before = db->AddImgToDb(static_cast<JImage*>(nullptr));
    CRunJImage::OutPutToImage(db, ScriptLineToImageLine(line));
    TellNewIds(before, db->AddImgToDb(static_cast<JImage*>(nullptr)));
  }
  return Done(result);
}

int joutputreturn(G__value* result, const char*, G__param* p, int) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  const CString line = Arg(p, 0);
  if (rs.m_pOutLines) rs.m_pOutLines->Add(line);
  if (JDatabase* db = OutDb()) {
    // The database answers with a statement that sets result variables. When it is empty nothing
    // is executed, and the variables keep what an earlier call left in them.
    const CString statement = CRunJImage::OutPutFromImage(db, line);
    if (!statement.IsEmpty()) Exec(statement);
  }
  return Done(result);
}

int JCalculate(G__value* result, const char*, G__param* p, int) {
  RunningScript().StepProgress();
  // The expression is the script's own code, run as the script wrote it.
  Exec(L"g_dJResult0 = " + Arg(p, 0) + L";");
  return Done(result);
}

int JGetTextStyle(G__value* result, const char*, G__param* p, int) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  const CString style = Arg(p, 0), key = Arg(p, 1);
  // 1.0 is the answer for an unknown style or key and when no script is current.
  double value = 1.0;
  if (rs.m_pCurScript) {
    JFontArray& fonts = rs.m_pCurScript->m_aFont;
    // The loop does not stop at a match, so of several fonts with the same description the last
    // one decides.
    for (INT_PTR i = 0; i < fonts.GetSize(); i++) {
      if (fonts[i].m_sDesc != style) continue;
      if (key == L"textHeight") value = fonts[i].m_dHeight;
      else if (key == L"textWidthFactor") value = fonts[i].m_dWidthFactor;
    }
  }
  Exec(L"g_dJResult0 = " + Number(value) + L";");
  return Done(result);
}

int JSetTextStyle(G__value* result, const char*, G__param* p, int) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  const CString style = Arg(p, 0), key = Arg(p, 1), text = Arg(p, 2);
  const double value = _wtof(text);
  // This special pair changes the kind of the running script's current action instead of a font.
  // The index is checked first because ElementAt needs a valid one.
  if (style == L"<sys>" && key == L"<outType>") {
    JScript* run = rs.m_pRunScript;
    if (run && run->IsValidAct(run->m_nCurAct)) run->m_aAction.ElementAt(run->m_nCurAct).m_nKind = _wtoi(text);
  }
  if (rs.m_pCurScript) {
    JFontArray& fonts = rs.m_pCurScript->m_aFont;
    // Unlike the read above, this reaches every font with the description, so duplicates stay
    // equal.
    for (INT_PTR i = 0; i < fonts.GetSize(); i++) {
      if (fonts[i].m_sDesc != style) continue;
      if (key == L"textHeight") fonts[i].m_dHeight = value;
      else if (key == L"textWidthFactor") fonts[i].m_dWidthFactor = value;
    }
  }
  // The number is echoed even when no font matched, so the answer does not show whether a style
  // was changed.
  Exec(L"g_dJResult0 = " + Number(value) + L";");
  return Done(result);
}

int JAddWatch(G__value* result, const char*, G__param* p, int) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  if (BillRecord* watch = rs.m_pWatch) {
    const CString name = Arg(p, 0), value = Arg(p, 1);
    // One entry per name: a known name takes the new value, an unknown one is appended. Without a
    // watch record the call does nothing.
    if (watch->FindByName(name) >= 0) {
      watch->SetValueByName(name, value, 1);
    } else {
      BillItem item;
      item.m_sName = name;
      item.m_sValue = value;
      watch->Add(item);
    }
  }
  return Done(result);
}

int JCallFunction(G__value* result, const char*, G__param* p, int) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  const CString name = Arg(p, 0), args = Arg(p, 1), types = Arg(p, 2);
  CStringArray params;
  // Empty arguments still make one empty parameter, so the function receives a list of one and not
  // an empty list.
  if (args.IsEmpty())
    params.Add(CString());
  else
    CStringOpr::SpliteStrToAry(args, L"=|=", params);
  CString shown;
  // Only the parameters that hold text appear in the status bar, joined by spaces.
  for (INT_PTR i = 0; i < params.GetSize(); i++)
    if (!params[i].IsEmpty()) shown += (shown.IsEmpty() ? L"" : L" ") + params[i];
  CString bar;
  bar.Format(L"%s %s", (LPCWSTR)name, (LPCWSTR)shown);
  rs.SetBarInfo(bar);
  CSTDGlobeInfo* info = STDGlobeInfo();
  // An unknown name must not read the previous call's answers.
  info->SetResult(CStringArray());
  // Scripts leave out the prefix: "wordOpen" runs the table's "QN_wordOpen".
  info->RunFunction(L"QN_" + name, params, nullptr);
  CStringArray letters;
  CStringOpr::SpliteStrToAry(types, L"|", letters);
  // Each kind of result variable is numbered on its own, while answers are taken by position.
  // Types "n|s|n" put answer 0 into g_nJResult0, answer 1 into g_sJResult0 and answer 2 into
  // g_nJResult1.
  int counters[3] = {0, 0, 0};
  for (INT_PTR i = 0; i < letters.GetSize(); i++) {
    const CString letter = CStringOpr::TrimSpace(letters[i]);
    const int slot = letter == L"d" ? 0 : letter == L"n" ? 1 : letter == L"s" ? 2 : -1;
    // An unknown letter sets nothing but still uses up its answer position, so a placeholder can
    // skip an answer.
    if (slot < 0) continue;
    const int index = counters[slot]++;
    const CString value = info->GetResult(static_cast<int>(i));
    CString s;
    s.Format(L"g_%sJResult%d = %s;", (LPCWSTR)letter, index,
             (LPCWSTR)(slot == 2 ? Quoted(value) : NumberText(value)));
    Exec(s);
  }
  return Done(result);
}

int JVarResult(G__value* result, const char*, G__param* p, int) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  // An active read-back takes the value; the start read-back gets it only when there is none.
  if (rs.m_pReadBack) {
    rs.m_pReadBack->SetValue(Arg(p, 0));
  } else if (StartReadBack* start = g_pStartReadBack) {
    // Keeps the last three values, newest at index 2, while count goes on counting: after five
    // calls the values are those of calls 3, 4 and 5 and count has grown by 5.
    start->values[0] = start->values[1];
    start->values[1] = start->values[2];
    start->values[2] = Arg(p, 0);
    ++start->count;
  }
  return Done(result);
}

int JSetVar(G__value* result, const char*, G__param* p, int) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  if (JScript* script = rs.m_pCurScript) {
    const CString name = Arg(p, 0), value = Arg(p, 1);
    JVariableArray& vars = script->m_aVariable;
    for (INT_PTR i = 0; i < vars.GetSize(); i++) {
      if (vars.ElementAt(i).m_sName == name) {
        // A known variable only gets the new value here; the type and state chosen below are for
        // new ones.
        vars.ElementAt(i).SetValue(value);
        return Done(result);
      }
    }
    JVariable v;
    v.m_sName = name;
    // A value is a number only if writing its number back gives the same text. "abc" reads as 0
    // and differs, so it becomes text.
    const int isNumber = value == CStringOpr::TrimZero(_wtof(value), -1, 1);
    v.m_nType = isNumber ? 0 : 1;
    if (!isNumber) {
      CStringArray parts;
      CStringOpr::SpliteStrToAry(value, L",", parts);
      // Text of exactly three comma-separated parts, such as "1,2,3", is marked with state 1.
      if (parts.GetSize() == 3) v.m_nStat = 1;
    }
    v.SetValue(value);
    vars.Add(v);
  }
  return Done(result);
}

// Nested calls deeper than this run nothing, so scripts calling each other
// cannot exhaust the stack.
const int kMaxCallDepth = 32;
// Counts the calls under way; CallScope alone changes it.
int g_nCallDepth = 0;

// Puts back the caller's script, path and depth however the call ends (a
// cancel unwinds through here).
struct CallScope {
  CRunningScript& rs;
  JScript* script;
  CString path;
  explicit CallScope(CRunningScript& r) : rs(r), script(r.m_pCurScript), path(r.m_sCurPath) { g_nCallDepth++; }
  ~CallScope() {
    rs.m_pCurScript = script;
    rs.m_sCurPath = path;
    g_nCallDepth--;
  }
};

int jcall(G__value* result, const char*, G__param* p, int) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  // With 32 calls under way the next one returns without running, and the calling script carries
  // on.
  if (g_nCallDepth >= kMaxCallDepth || !rs.m_pFiles) return Done(result);
  const CString path = Arg(p, 0), args = Arg(p, 2);
  const int action = static_cast<int>(IntArg(p, 1));
  CString outputs, inputs;
  // Arguments with "|||" hold an outputs part and an inputs part; without it everything is input.
  if (args.Find(L"|||") >= 0)
    outputs = CStringOpr::SpliteString(args, L"|||", &inputs);
  else
    inputs = args;
  JDatabase* db = OutDb();
  const int before = db ? db->AddImgToDb(static_cast<JImage*>(nullptr)) : 0;
  // From here on every way out, the early returns included, passes the destructor, so path and
  // depth need no restoring by hand.
  CallScope scope(rs);

  CallJScript record;
  record.m_sGivenPath = path;
  record.m_nAction = action;
  JScript copy;
  int refused = 0;
  if (path.IsEmpty()) {
    if (!scope.script) return Done(result);
    // An empty path means another action of the current script. It works on a copy, so setting the
    // action and variables below leaves the caller's script alone.
    copy = *scope.script;
    record.m_sPath = scope.path;
    // An action may not call itself directly. Longer circles, such as A to B to A, are not caught
    // here and end at the depth limit.
    refused = action == scope.script->m_nCurAct;
  } else {
    const CString abs = rs.GetAbsolutePath(path);
    record.m_sPath = abs;
    // A called script that is not there would leave its part of the drawing
    // out unseen: the run fails and names it.
    CString why = JScript::WhyNoScriptFile(abs);
    // Reading is tried only when no reason against the file was found, so the first reason is the
    // one reported.
    if (why.IsEmpty() && !copy.ReadFile(abs, 0)) why = L"cannot be read as a script";
    if (!why.IsEmpty()) {
      G__cint_failrun(WCharToChar(L"called script " + path + L" (" + abs + L"): " + why));
      return Done(result);
    }
    refused = scope.script && abs.CompareNoCase(scope.path) == 0 && action == scope.script->m_nCurAct;
    rs.m_sCurPath = abs;
  }
  if (refused) return Done(result);
  if (rs.m_pStatusBar) rs.SetBarInfo(record.m_sPath);
  record.m_nCount = copy.m_nSaveCount;
  if (JScript* run = rs.m_pRunScript) {
    // A call that already failed with the same path, save count and action is not run again. A
    // different save count no longer matches the old record, so the script gets another try.
    for (INT_PTR i = 0; i < run->m_aRunCall.GetSize(); i++) {
      const CallJScript& r = run->m_aRunCall[i];
      if (r.m_bFailed && r.m_sPath == record.m_sPath && r.m_nCount == record.m_nCount && r.m_nAction == action)
        return Done(result);
    }
  }
  copy.m_nCurAct = action;
  // The action number comes from the script, so it is checked before GetAt uses it below.
  if (!copy.IsValidAct(action)) return Done(result);

  CRunJScript::InitVar(copy.m_aVariable, inputs);
  CStringArray lines;
  CStringArray& files = *rs.m_pFiles;
  // Taken before the import, which can append to the list; the entries from here on are the ones
  // this call brought in.
  const INT_PTR firstNew = files.GetSize();
  CRunJScript::ImportVarAndPublic(copy, lines, files, 0);
  CStringArray code;
  // The code is copied into an array of its own, so processing does not work on the action's
  // stored lines.
  code.Copy(copy.m_aAction.GetAt(action).m_aCode);
  CRunJScript::ProcessingScript(lines, code, 1);
  int loaded = 0;
  for (INT_PTR i = 0; i < rs.m_aLoaded.GetSize(); i++)
    if (rs.m_aLoaded[i].CompareNoCase(rs.m_sCurPath) == 0) loaded = 1;
  // The files of a script path are loaded once, with paths compared without regard to case.
  // Repeated calls, for instance from a loop, skip the loading.
  if (!loaded) {
    rs.m_aLoaded.Add(rs.m_sCurPath);
    for (INT_PTR i = firstNew; i < files.GetSize(); i++)
      G__loadfile(ZkNativePath(static_cast<LPCWSTR>(files[i])).c_str());
  }

  const int ok = CRunJScript::ExecScript(lines, nullptr, nullptr);
  if (ok) {
    CStringArray parts;
    CStringOpr::SpliteStrToAry(outputs, L"||", parts);
    for (INT_PTR i = 0; i < parts.GetSize(); i++) {
      CString source;
      const CString target = CStringOpr::TrimSpace(CStringOpr::SpliteString(parts[i], L"=", &source));
      source = CStringOpr::TrimSpace(source);
      // The target stands as code: only a plain name may.
      if (!CRunJScript::IsIdentifier(target)) continue;
      for (INT_PTR k = 0; k < copy.m_aVariable.GetSize(); k++) {
        const JVariable& v = copy.m_aVariable[k];
        if (v.m_sName != source) continue;
        // Type 0 is written as a number and anything else as an escaped literal, so a text value
        // cannot turn into code in the assignment.
        const CString value = v.m_nType == 0 ? Number(v.m_dValue) : Quoted(v.GetValue());
        Exec(target + L" = " + value + L";");
        break;
      }
    }
  } else {
    record.m_bFailed = 1;
  }
  // Calls within the same script, made with an empty path, leave no record.
  if (!path.IsEmpty()) {
    if (JScript* run = rs.m_pRunScript) {
      INT_PTR at = -1;
      for (INT_PTR i = 0; i < run->m_aRunCall.GetSize() && at < 0; i++)
        if (run->m_aRunCall[i].m_sPath == record.m_sPath && run->m_aRunCall[i].m_nCount == record.m_nCount) at = i;
      if (at >= 0)
        run->m_aRunCall.SetAt(at, record);
      else
        run->m_aRunCall.Add(record);
    }
  }
  // Told last, because output made during the call has set the ids for its own lines. This puts
  // the range of the whole call in their place.
  if (db) TellNewIds(before, db->AddImgToDb(static_cast<JImage*>(nullptr)));
  return Done(result);
}

// An MFC exception thrown by the host side of a built-in (a file, memory, a
// named function) ends the run with its message instead of escaping as an
// unknown object; the exception itself is freed here.
template <int (*F)(G__value*, const char*, G__param*, int)>
int Guarded(G__value* result, const char* name, G__param* p, int hash) {
  // The message lives outside the try block because the MFC exception is deleted inside the
  // handler. The throw below is reached only through that handler; other kinds of exception pass
  // through unchanged.
  std::string message;
  try {
    return F(result, name, p, hash);
  } catch (CException* e) {
    wchar_t text[512] = {0};
    // An exception without a text still gives the run a message to end with.
    if (!e->GetErrorMessage(text, 512) || !text[0]) wcscpy(text, L"MFC exception");
    e->Delete();
    message = WCharToChar(CString(text)).GetString();
  }
  throw std::runtime_error(message);
}

// The hash is the sum of the name's characters, the form in which the interpreter looks functions
// up: "ab" gives 97 + 98 = 195. The count must agree with the descriptor, which spends six entries
// on each parameter.
int Register(const char* name, G__InterfaceMethod fn, int count, const char* descriptor) {
  G__linked_taginfo tag = {name, 'c', -1};
  int hash = 0;
  for (const char* c = name; *c; c++) hash += static_cast<unsigned char>(*c);
  G__tag_memfunc_setup(G__get_linked_tagnum(&tag));
  G__memfunc_setup(name, hash, fn, 'i', -1, -1, 0, count, 1, G__PUBLIC, 0, descriptor, nullptr, nullptr, 0);
  G__tag_memfunc_reset();
  return 1;
}

}  // namespace

int CRunJScript::RegisterBuiltins() {
  // Each built-in is registered through Guarded, so a new one needs the same wrapper to keep MFC
  // exceptions out of the interpreter.
  Register("jmessage", Guarded<jmessage>, 2, "C - - 0 - - i - - 0 - -");
  Register("joutputscript", Guarded<joutputscript>, 1, "C - - 0 - -");
  Register("joutputreturn", Guarded<joutputreturn>, 1, "C - - 0 - -");
  Register("JCalculate", Guarded<JCalculate>, 1, "C - - 0 - -");
  Register("jcall", Guarded<jcall>, 3, "C - - 0 - - i - - 10 - - C - - 0 - -");
  Register("JGetTextStyle", Guarded<JGetTextStyle>, 2, "C - - 0 - - C - - 0 - - ");
  Register("JSetTextStyle", Guarded<JSetTextStyle>, 3, "C - - 0 - - C - - 0 - - C - - 0 - -");
  Register("JAddWatch", Guarded<JAddWatch>, 2, "C - - 0 - - C - - 0 - - ");
  Register("JCallFunction", Guarded<JCallFunction>, 3, "C - - 0 - - C - - 0 - - C - - 0 - -");
  Register("JVarResult", Guarded<JVarResult>, 1, "C - - 0 - -");
  Register("JSetVar", Guarded<JSetVar>, 2, "C - - 0 - - C - - 0 - - ");
  return 1;
}
