#pragma once
// What the module's command handlers share: asking for a remembered path,
// resolving it against the install root, and giving the keyboard back to
// the CAD program's main frame.
#include <afxwin.h>

#include "StringOpr.h"
#include "aced.h"
#include "rxmfcapi.h"

namespace qn_ask {

// Asks for a value with the current one as default (the prompt's "%s"): a
// typed answer replaces it, an empty one keeps it, a cancel (or any other
// failure) empties it.
inline void AskValue(const wchar_t* format, CString& value) {
  CString prompt;
  prompt.Format(format, static_cast<LPCWSTR>(value));
  ACHAR answer[4096] = {0};
  if (acedGetString(0, prompt, answer, sizeof answer / sizeof answer[0]) != RTNORM)
    value.Empty();
  else if (answer[0])
    value = answer;
}

// A value without the double quotes it may be enclosed in.
inline CString Unquoted(CString value) {
  if (value.GetLength() >= 1 && value[0] == L'"') value = value.Mid(1);
  if (value.GetLength() >= 1 && value[value.GetLength() - 1] == L'"') value = value.Left(value.GetLength() - 1);
  return value;
}

inline CString Resolve(const CString& value, const CString& root) {
  return CStringOpr::GetAbsolutePath(Unquoted(value), root);
}

// A regular file (a folder is no script or menu).
inline bool IsFile(const CString& path) {
  if (path.IsEmpty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

inline void ActivateMainFrame() {
  if (CWnd* main = acedGetAcadFrame())
    if (main->GetSafeHwnd()) main->SetActiveWindow();
}

}  // namespace qn_ask

// Asks for a script path remembered under section ([QN_OPEN], [QN_MODIFY]
// sQnfFile) relative to the install root; the path of the file found, else
// empty after "找不到文件%s!".
CString AskScriptFileFor(const wchar_t* section);
// Loads a script file into the parameter frame (made or restored) with its
// folder trees put away, as QN_OPEN and QNF open one.
void LoadIntoParamFrame(const CString& path);
