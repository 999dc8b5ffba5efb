#pragma once
// The result of one script run: the run's own copy of the script, its error,
// its output lines and images, and the report or table kept for a preview.
// The progress control and the status bar belong to the caller.
#include <afx.h>
#include <afxcoll.h>
#include <afxdisp.h>
#include <JDatabase.h>
#include <TableTitleParam.h>
#include "CorvasetExport.h"
#include "JArray.h"
#include "JScript.h"

class CProgressCtrl;
class CStatusBar;
class _WordApplication;
class _Application;  // excel.h
class _Workbook;

// A list of header templates. Copies of templates travel without their
// three string lists, so a list file stores them empty.
class CORVASET_API CJTableArray : public JArray<CTableTitleParam> {
 public:
  CJTableArray() {}
  CJTableArray(const CJTableArray& other) : JArray<CTableTitleParam>(other) {}
  CJTableArray& operator=(const CJTableArray& other) {
    JArray<CTableTitleParam>::operator=(other);
    return *this;
  }
  virtual ~CJTableArray() {}

  // Reads a header-template list file, or a table file or a header
  // template as a list of one. 1 read; 0, the list unchanged, on every
  // failure (a file error is reported to the user).
  int ReadFile(const wchar_t* path);
  // The header-template list file; 1 saved, 0 failed (old file kept).
  int SaveFile(const wchar_t* path);
};

class CORVASET_API CRunJScriptOut : public JScript {
 public:
  CString m_sSpare;              // copied by assignment only
  CString m_sError;              // the run's error text
  int m_nErrorLine;              // 0-based in the action's code, -1 none
  CStringArray m_aOutLines;      // joutputscript / joutputreturn lines
  JDatabase m_cDatabase;         // images of the run with their styles
  CString m_sScriptPath;
  int m_nOutMode;                // 0 show, 1 keep for the caller's view, 2 custom entity
  CProgressCtrl* m_pProgress;    // borrowed
  CStatusBar* m_pStatusBar;      // borrowed
  // Word: the application this result started and the document it added.
  COleDispatchDriver m_cWordApp;
  COleDispatchDriver m_cWordDoc;
  CString m_sPlainOut;           // report text written while no word processor is at hand
  CByteArray m_aReport;          // the report's bytes in preview mode
  COleDispatchDriver m_cExcelApp;   // Excel, attached or started by this result
  COleDispatchDriver m_cExcelBook;  // the current workbook
  int m_bExcelStarted = 0;          // 1 when this result started Excel
  CStringArray m_aExcelBooks;       // full names of the workbooks added or opened
  CTableParam m_cTableOut;       // the table read back in preview mode
  CJTableArray m_aTitle;
  JScriptArray m_aScript;

  CRunJScriptOut();
  // A result for a run of script: its layers and fonts followed by the
  // framework's non-logic ones, the framework's dimension style, its path.
  explicit CRunJScriptOut(const JScript& script);
  CRunJScriptOut(const CRunJScriptOut& other);
  virtual ~CRunJScriptOut();
  CRunJScriptOut& operator=(const CRunJScriptOut& other);

  // Empties the images, the table output, the titles and the script list,
  // and closes what the result opened in Office; texts, error line, output
  // lines, report bytes and mode stay.
  void Reset();
  // Presents the result by the kind of the current action. A report: with
  // Word, kept as rich-text bytes in mode 1, shown to the user in mode 0;
  // without Word, a text file ("~QnZkTemp.txt" in the private temporary
  // folder), kept as bytes in mode 1 and opened for the user otherwise.
  // A table: read back from Excel into the table output in mode 1, Excel
  // handed to the user in mode 0. 0 when the current action index is
  // outside the action list.
  int ShowReusltData();
  // The result's Word (started, with a new document, on first use), or one
  // without an object when Word cannot be had; the missing Word is shown to
  // the user once.
  _WordApplication GetWordApp();
  // Excel: the one attached or started on first use (without an object
  // when Excel cannot be had, warning once); the current workbook, a new
  // one added on first use.
  _Application GetExcelApp();
  _Workbook GetExcelBook();

 private:
  // Shows a missing Office program once, until the running-script state
  // clears the flag again.
  static void WarnOnce(int& warned, const wchar_t* text);
  void ResetWord();
  void ShowWordReport(_WordApplication& word);
  // Closes the workbooks this result added, and Excel when it started it.
  void CloseExcel();
  // A table action's presentation: read back in mode 1, else handed over.
  void ShowExcelResult();
  void ReadExcelTable();
};
