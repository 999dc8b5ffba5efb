// The script file as scripts/run needs it, outside the CAD host:
//   zk-script show FILE [NAME=VALUE...]  what a run of the file asks and calls
//                                        (after giving the parameters their
//                                        new values, in place, as set does)
//   zk-script set FILE NAME=VALUE...  gives parameters new values (in place)
//   zk-script make SOURCE OUT         a script file from source text
// show prints one line each: "action <kind>" of the current action, "point
// x,y,z" for every point the cursor places (the point variables' values, when
// the action drags while drawing), "place" when the result is dragged into
// place at the end, and "call <path>" for every script file the code calls
// by a literal path. make takes the samples' text form (var, result and
// action lines) or, failing that, plain C/C++ code as one drawing action.
// Exit codes: 0 done, 1 a file that cannot be read or written, 2 bad use.
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <string>

#include <zkwin.h>

#include "JScript.h"
#include "SampleScripts.h"

namespace {

std::string Narrow(const CString& text) { return ZkToUtf8(static_cast<LPCWSTR>(text)); }
CString Wide(const std::string& text) { return CString(ZkFromUtf8(text).c_str()); }

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zk-script: %s\n", why);
  std::fputs("usage: zk-script show FILE [NAME=VALUE...] | set FILE NAME=VALUE... | make SOURCE OUT\n", stderr);
  return 2;
}

int Read(const std::string& path, JScript& script) {
  const CString file = Wide(path);
  const CString why = JScript::WhyNoScriptFile(file);
  if (!why.IsEmpty() || !script.ReadFile(file, 0)) {
    std::fprintf(stderr, "zk-script: %s: %s\n", path.c_str(), why.IsEmpty() ? "cannot be read as a script" : Narrow(why).c_str());
    return 0;
  }
  return 1;
}

// The literal paths of jcall("...", ...) in code lines, unescaped.
void CalledPaths(const CStringArray& code, CStringArray& paths) {
  for (INT_PTR i = 0; i < code.GetSize(); i++) {
    const std::wstring line = static_cast<LPCWSTR>(code[i]);
    for (size_t at = line.find(L"jcall"); at != std::wstring::npos; at = line.find(L"jcall", at + 5)) {
      if (at > 0 && (iswalnum(line[at - 1]) || line[at - 1] == L'_')) continue;
      size_t k = at + 5;
      while (k < line.size() && iswspace(line[k])) k++;
      if (k >= line.size() || line[k] != L'(') continue;
      k++;
      while (k < line.size() && iswspace(line[k])) k++;
      if (k >= line.size() || line[k] != L'"') continue;
      std::wstring path;
      bool closed = false;
      for (k++; k < line.size(); k++) {
        if (line[k] == L'\\' && k + 1 < line.size()) {
          path += line[++k];
        } else if (line[k] == L'"') {
          closed = true;
          break;
        } else {
          path += line[k];
        }
      }
      if (closed && !path.empty()) paths.Add(path.c_str());
    }
  }
}

int Set(const std::string& path, int count, char** assignments);

int Show(const std::string& path, int count, char** assignments) {
  // One start does both: a run needs the prompts of the file as set.
  if (count > 0) {
    if (const int set = Set(path, count, assignments)) return set;
  }
  JScript script;
  if (!Read(path, script)) return 1;
  const JAction action = script.GetAction(-1);
  std::printf("action %d\n", action.m_nKind);
  if (action.m_nKind == 0 && action.m_bDragDraw) {
    for (INT_PTR i = 0; i < script.m_aVariable.GetSize(); i++) {
      const JVariable& v = script.m_aVariable[i];
      if (v.m_nType == 1 && v.m_nStat == 1) std::printf("point %s\n", Narrow(v.m_sValue).c_str());
    }
  }
  if (action.m_nKind == 0 && action.m_bDragEnd) std::printf("place\n");
  CStringArray called;
  for (INT_PTR i = 0; i < script.m_aAction.GetSize(); i++) CalledPaths(script.m_aAction[i].m_aCode, called);
  for (INT_PTR i = 0; i < called.GetSize(); i++) std::printf("call %s\n", Narrow(called[i]).c_str());
  return 0;
}

bool IsNumber(const CString& text, double& value) {
  const wchar_t* start = text.GetString();
  wchar_t* end = nullptr;
  value = wcstod(start, &end);
  if (end == start) return false;
  while (*end && iswspace(*end)) end++;
  return *end == 0;
}

// "x,y" or "x,y,z" as the point text the script keeps ("x,y,z").
bool PointText(const CString& text, CString& point) {
  CString rest = text;
  double xyz[3] = {0, 0, 0};
  int n = 0;
  for (;;) {
    const int comma = rest.Find(L',');
    const CString part = comma < 0 ? rest : rest.Left(comma);
    if (n == 3 || !IsNumber(part, xyz[n])) return false;
    n++;
    if (comma < 0) break;
    rest = rest.Mid(comma + 1);
  }
  if (n < 2) return false;
  point = text;
  if (n == 2) point += L",0";
  return true;
}

int Set(const std::string& path, int count, char** assignments) {
  JScript script;
  if (!Read(path, script)) return 1;
  for (int i = 0; i < count; i++) {
    const CString assignment = Wide(assignments[i]);
    const int eq = assignment.Find(L'=');
    const CString name = eq < 0 ? CString() : assignment.Left(eq).Trim();
    CString value = eq < 0 ? CString() : assignment.Mid(eq + 1);
    if (name.IsEmpty()) return Usage(("not NAME=VALUE: " + std::string(assignments[i])).c_str());
    INT_PTR at = -1;
    for (INT_PTR k = 0; k < script.m_aVariable.GetSize() && at < 0; k++)
      if (script.m_aVariable[k].m_sName == name) at = k;
    if (at < 0) {
      std::string names;
      for (INT_PTR k = 0; k < script.m_aVariable.GetSize(); k++)
        names += (k ? ", " : "") + Narrow(script.m_aVariable[k].m_sName);
      std::fprintf(stderr, "zk-script: %s has no parameter %s (it has: %s)\n", path.c_str(), Narrow(name).c_str(),
                   names.empty() ? "none" : names.c_str());
      return 2;
    }
    JVariable& v = script.m_aVariable.ElementAt(at);
    double number = 0;
    if (v.m_nType == 0 && !IsNumber(value, number)) {
      std::fprintf(stderr, "zk-script: %s is a number, not %s\n", Narrow(name).c_str(), Narrow(value).c_str());
      return 2;
    }
    if (v.m_nType == 1 && v.m_nStat == 1 && !PointText(value, value)) {
      std::fprintf(stderr, "zk-script: %s is a point (x,y or x,y,z), not %s\n", Narrow(name).c_str(), Narrow(value).c_str());
      return 2;
    }
    v.SetValue(value);
  }
  const CString file = Wide(path);
  const int saved = script.m_bPacked ? script.SaveEncryptFile(file) : script.SaveNoEncryptFile(file);
  if (!saved) {
    std::fprintf(stderr, "zk-script: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

int Make(const std::string& source, const std::string& out) {
  std::ifstream in(source, std::ios::binary);
  std::stringstream bytes;
  if (!in || !(bytes << in.rdbuf())) {
    std::fprintf(stderr, "zk-script: cannot read %s\n", source.c_str());
    return 1;
  }
  JScript script;
  CString error;
  const CString text = Wide(bytes.str());
  if (!BuildSampleScript(text, script, error)) {
    // Plain code: one drawing action, drawn where the code puts it.
    script.Reset();
    JAction action;
    action.m_sName = L"绘制";
    action.m_nKind = 0;
    action.m_bDragDraw = action.m_bEntityDraw = action.m_bDragEnd = 0;
    CString rest = text;
    rest.Remove(L'\r');
    for (;;) {
      const int nl = rest.Find(L'\n');
      action.m_aCode.Add(nl < 0 ? rest : rest.Left(nl));
      if (nl < 0) break;
      rest = rest.Mid(nl + 1);
    }
    while (action.m_aCode.GetSize() && action.m_aCode[action.m_aCode.GetSize() - 1].IsEmpty())
      action.m_aCode.RemoveAt(action.m_aCode.GetSize() - 1);
    script.m_aAction.Add(action);
    script.m_nCurAct = 0;
  }
  if (!script.SaveNoEncryptFile(Wide(out))) {
    std::fprintf(stderr, "zk-script: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage(nullptr);
  const std::string command = argv[1];
  if (command == "show") return Show(argv[2], argc - 3, argv + 3);
  if (command == "set" && argc >= 3) return Set(argv[2], argc - 3, argv + 3);
  if (command == "make" && argc == 4) return Make(argv[2], argv[3]);
  return Usage(("unknown use of " + command).c_str());
}
