#pragma once
// What the Office functions of scripts share: their parameters and answers
// in the named-function table, the run they work on, and the guard that
// keeps automation failures away from the interpreter.
#include <afx.h>

#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include "RunJScriptOut.h"
#include "RunningScript.h"

namespace office_functions {

inline CSTDGlobeInfo* Base() { return STDGlobeInfo(); }
inline CString Param(int i) { return Base()->GetParameter(i); }
inline double Real(int i) { return _wtof(Param(i)); }
inline int Integer(int i) { return _wtoi(Param(i)); }
inline CString Number(double v) { return CStringOpr::TrimZero(v, -1, 1); }

// The output of the run under way, or null outside a run.
inline CRunJScriptOut* Out() { return RunningScript().m_pCurOut; }

inline CString AbsolutePath(const CString& path) { return RunningScript().GetAbsolutePath(path); }

// Runs one function body; an exception from the automation layer is
// reported to the user and never reaches the interpreter.
template <typename Body>
void Guarded(Body body) {
  CRunJScriptOut* out = Out();
  if (!out) return;
  try {
    body(*out);
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
}

// A file's lines joined by "\n", or empty when it cannot be read.
inline CString FileText(const CString& path) {
  CStringArray lines;
  if (!CStringOpr::LoadTextFile(lines, path)) return CString();
  return CStringOpr::MergeAryToStr(lines, L"\n", 0);
}

// The picture of script images in the temporary picture file, made through
// "QN_SaveWmfImage" in the table as a script would (a module that replaced
// it is honoured). The caller's result list is kept: the functions that
// make pictures answer nothing. The file goes with the object.
struct TempPicture {
  CString path;
  bool made = false;
  double width = 0, height = 0;

  TempPicture(const CString& ids, double wanted) {
    path = CStringOpr::GetTempFilePath(L"~ZkQnWmf.wmf", 1);
    if (path.IsEmpty()) return;
    // Past the last answer GetResult reads empty, so trailing empty answers
    // need no keeping.
    CStringArray kept;
    for (int i = 0, last = -1; i < 4096; i++) {
      kept.Add(Base()->GetResult(i));
      if (!kept[i].IsEmpty()) last = i;
      if (i == 4095) kept.SetSize(last + 1);
    }
    Base()->RunFunction(L"QN_SaveWmfImage", ids, path, Number(wanted), CString(), CString(), CString());
    made = Base()->GetResult(0) == L"1";
    width = _wtof(Base()->GetResult(1));
    height = _wtof(Base()->GetResult(2));
    Base()->SetResult(kept);
  }
  ~TempPicture() {
    if (!path.IsEmpty()) DeleteFileW(path);
  }
  TempPicture(const TempPicture&) = delete;
  TempPicture& operator=(const TempPicture&) = delete;
};

// --- Word (OfficeWordFunctions.cpp) ---------------------------------------------
void WordOpen();
void WordInsert();
void WordSave();
void WordAdd();
void WordReplace();
void WordAddImage();
void WordReplaceImage();
void WordFont();

// --- Excel (OfficeExcelFunctions.cpp) -------------------------------------------
void ExcelOpen();
void ExcelSave();
void ExcelSaveAs();
void ExcelGet();
void ExcelSet();
void ExcelSetCur();
void ExcelImage();
void ExcelRange();
void ExcelFind();

}  // namespace office_functions
