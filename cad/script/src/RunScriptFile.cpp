// Running a script file from the command line.
#include <afxwin.h>

#include "QuennitEntry.h"

#include "AcJScript.h"
#include "DataFile.h"
#include "DrawRunOutput.h"
#include "QnAsk.h"
#include "QnGlobeInfo.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "aced.h"

namespace {
using qn_ask::IsFile;
using qn_ask::Resolve;
using qn_ask::Unquoted;
const wchar_t kSection[] = L"QN_RUN";
const wchar_t kScriptKey[] = L"sQnfFile";
const wchar_t kTextKey[] = L"sTxtFile";

}  // namespace

void RunScriptFile(int withoutAsking) {
  const CString root = STDGlobeInfo()->m_sRootPath;
  CDataFile settings(QnGlobeInfo()->GetSettFile());
  CString scriptPath = settings.GetData(kSection, kScriptKey, CString());
  CString text = settings.GetData(kSection, kTextKey, CString());
  if (!withoutAsking) {
    acutPrintf(L"\n请输入脚本文件路径，可为相对路径[当前运行路径为]%ls:", static_cast<LPCWSTR>(root));
    qn_ask::AskValue(L"\nQuennitQNF文件路径<\"%s\">:", scriptPath);
    settings.SetData(kSection, kScriptKey, scriptPath);
    qn_ask::AskValue(L"\n文本脚本TXT文件<\"%s\">:", text);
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
