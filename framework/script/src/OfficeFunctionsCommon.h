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

// --- Word (OfficeWordFunctions.cpp) ---------------------------------------------
void WordOpen();
void WordInsert();
void WordSave();
void WordAdd();
void WordReplace();
void WordAddImage();
void WordReplaceImage();
void WordFont();

}  // namespace office_functions
