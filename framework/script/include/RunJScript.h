#pragma once
// Turning a script's variables and the code of its current action into the
// C++ text the interpreter runs. Every value placed inside a string literal
// is escaped, and every name placed as an identifier is checked to be one.
#include <afx.h>
#include <afxcoll.h>
#include "CorvasetExport.h"

class JScript;
class JVariableArray;
class BillRecord;
class CRunJScriptOut;
class CProgressCtrl;
class CStatusBar;

class CORVASET_API CRunJScript {
 public:
  // Appends the prelude (when withPrelude) and one declaration per variable
  // to lines; writes the struct types and the public-function actions to
  // temporary source files and appends their paths to files. 0 when a
  // temporary file could not be made or written (the lines are complete).
  static int ImportVarAndPublic(JScript& script, CStringArray& lines, CStringArray& files, int withPrelude);
  // Whether one of the lines declares the name (type words, then the name).
  static int DeclaresName(const CStringArray& lines, const wchar_t* name);
  // One element per variable to lines, struct type definitions to typeLines.
  // A nonempty prefix (the dotted path of an enclosing struct group) makes
  // member assignments.
  static int AddJVariableArrayToScript(CStringArray& lines, CStringArray& typeLines, JVariableArray& vars,
                                       int withValues, CString prefix);
  // "#line 0\n" when withMarker, then the code lines.
  static int ProcessingScript(CStringArray& lines, CStringArray& code, int withMarker);
  // Applies "name = value || name2 = value2" to the variables of that exact name.
  static int InitVar(JVariableArray& vars, CString assignments);

  // Runs the script's current action (a new empty one when it has none):
  // builds the source, runs it in the interpreter, reads watches and result
  // variables back and presents the result. 1 after a successful run; 0 after
  // a failed one or when a run is already under way (nothing changed then).
  static int ExecuteScript(JScript& script, CRunJScriptOut& out, CProgressCtrl* progress = nullptr,
                           CStatusBar* bar = nullptr);
  static int ExecuteScript(JScript& script, BillRecord& watches, CRunJScriptOut& out, CProgressCtrl* progress,
                           CStatusBar* bar);
  // Runs the lines as one text; 1 when it ran to its end. The error line is
  // mapped to the code after the "#line 0\n" element, counted from 0.
  static int ExecScript(CStringArray& lines, CString* error, int* errorLine);
  // The run's output lines; 0 when no run has set them.
  static int GetResultOut(CStringArray& lines);
  // The interpreter's message callback: appends the 8-bit message to the
  // running-script state's error text.
  static void ErrorMessage(const char* message);
  static void AddErrorMessage(const char* message);
  // Registers the eleven built-ins for the current run.
  static int RegisterBuiltins();
  // Maps the interpreter's line (counted over the nonempty lines after the
  // marker) back to the code's own 0-based line and rewrites every "LINE:n"
  // in messages the same way. The interpreter's line < 1 leaves both as they are.
  static int MapErrorLine(const CStringArray& lines, int interpreterLine, CString& messages);

  // 1 when name can stand in C++ source as an identifier: letters, digits,
  // "_" and characters beyond ASCII, not starting with a digit.
  static int IsIdentifier(const CString& name);
  // The text as the body of a C++ string literal.
  static CString EscapeLiteralFor(const CString& text);

 private:
  static int BuildScript(JScript& script, BillRecord& watches, CStringArray& outLines, CString& error,
                         int& errorLine, CProgressCtrl* progress, CStatusBar* bar);
};
