// Running a script file from the command line.
#include <afxwin.h>

#include "QuennitEntry.h"

#include "AcJScript.h"
#include "DataFile.h"
#include "DrawRunOutput.h"
#include "QnGlobeInfo.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "aced.h"

namespace {
const wchar_t kSection[] = L"QN_RUN";
const wchar_t kScriptKey[] = L"sQnfFile";
const wchar_t kTextKey[] = L"sTxtFile";

// Asks for a value with the current one as default: a typed answer replaces
// it, an empty one keeps it, a cancel (or any failure) empties it.
void Ask(const wchar_t* format, CString& value) {
  CString prompt;
  prompt.Format(format, static_cast<LPCWSTR>(value));
  ACHAR answer[4096] = {0};
  if (acedGetString(0, prompt, answer, sizeof answer / sizeof answer[0]) != RTNORM)
    value.Empty();
  else if (answer[0])
    value = answer;
}

// A value without the double quotes it may be enclosed in.
CString Unquoted(CString value) {
  if (value.GetLength() >= 1 && value[0] == L'"') value = value.Mid(1);
  if (value.GetLength() >= 1 && value[value.GetLength() - 1] == L'"') value = value.Left(value.GetLength() - 1);
  return value;
}

CString Resolve(const CString& value, const CString& root) { return CStringOpr::GetAbsolutePath(Unquoted(value), root); }

// A regular file (a folder is no script).
bool IsFile(const CString& path) {
  if (path.IsEmpty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

void RunScriptFile(int withoutAsking) {
  const CString root = STDGlobeInfo()->m_sRootPath;
  CDataFile settings(QnGlobeInfo()->GetSettFile());
  CString scriptPath = settings.GetData(kSection, kScriptKey, CString());
  CString text = settings.GetData(kSection, kTextKey, CString());
  if (!withoutAsking) {
    acutPrintf(L"\n请输入脚本文件路径，可为相对路径[当前运行路径为]%ls:", static_cast<LPCWSTR>(root));
    Ask(L"\nQuennitQNF文件路径<\"%s\">:", scriptPath);
    settings.SetData(kSection, kScriptKey, scriptPath);
    Ask(L"\n文本脚本TXT文件<\"%s\">:", text);
    settings.SetData(kSection, kTextKey, text);
  }

  const CString resolved = Resolve(scriptPath, root);
  const CString failed = kQnRunFailed;
  JScript script;
  int scriptRead = 0;
  if (!Unquoted(scriptPath).IsEmpty()) {
    // A path that names no script is said so: running the text alone would
    // draw nothing and look like success.
    CString why = JScript::WhyNoScriptFile(resolved);
    if (why.IsEmpty() && !script.ReadFile(resolved)) why = L"cannot be read as a script";
    // Plain code is run as the text script (the second answer).
    if (why == L"not a script file") why += L"; plain code goes in as the text script";
    if (!why.IsEmpty()) {
      AcJScript::ReportFailedRun(failed + L"\n" + scriptPath, L"Error: script file " + resolved + L": " + why);
      return;
    }
    scriptRead = 1;
  } else {
    script.Reset();
  }

  int textRead = 0;
  const CString textPath = Resolve(text, root);
  if (IsFile(textPath)) {
    if (CStringOpr::LoadTextFile(script.m_aExtraLine, textPath))
      textRead = 1;
    else
      script.m_aExtraLine.RemoveAll();
  } else {
    // Not a file: the value is a line of script code (a quoted blank, as
    // the senders of the command give, is an empty line).
    script.m_aExtraLine.RemoveAll();
    script.m_aExtraLine.Add(Unquoted(text));
    textRead = 1;
  }

  CRunJScriptOut output(script);
  if (!output.GetAction(-1).m_bEntityDraw) {
    AcJScript::AddOnlyACADScript(script.m_aExtraLine);
    if (!CRunJScript::ExecuteScript(script, output, nullptr, nullptr)) {
      CString message = failed;
      if (scriptRead) message += L"\n" + scriptPath;
      if (textRead) message += L"\n" + text;
      AcJScript::ReportFailedRun(message, output.m_sError);
      return;
    }
  }
  if (output.GetAction(-1).m_nKind == 0) DrawRunOutput(output, 0);
  if (scriptRead) script.SaveFile(resolved, 0);
}
