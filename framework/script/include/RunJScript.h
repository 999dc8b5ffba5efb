#pragma once
// Turning a script's variables and the code of its current action into the
// C++ text the interpreter runs. Every value placed inside a string literal
// is escaped, and every name placed as an identifier is checked to be one.
#include <afx.h>
#include <afxcoll.h>
#include "CorvasetExport.h"

class JScript;
class JVariableArray;

class CORVASET_API CRunJScript {
 public:
  // Appends the prelude (when withPrelude) and one declaration per variable
  // to lines; writes the struct types and the public-function actions to
  // temporary source files and appends their paths to files. 0 when a
  // temporary file could not be made or written (the lines are complete).
  static int ImportVarAndPublic(JScript& script, CStringArray& lines, CStringArray& files, int withPrelude);
  // One element per variable to lines, struct type definitions to typeLines.
  // A nonempty prefix (the dotted path of an enclosing struct group) makes
  // member assignments.
  static int AddJVariableArrayToScript(CStringArray& lines, CStringArray& typeLines, JVariableArray& vars,
                                       int withValues, CString prefix);
  // "#line 0\n" when withMarker, then the code lines.
  static int ProcessingScript(CStringArray& lines, CStringArray& code, int withMarker);
  // Applies "name = value || name2 = value2" to the variables of that exact name.
  static int InitVar(JVariableArray& vars, CString assignments);

  // 1 when name can stand in C++ source as an identifier: letters, digits,
  // "_" and characters beyond ASCII, not starting with a digit.
  static int IsIdentifier(const CString& name);
  // The text as the body of a C++ string literal.
  static CString EscapeLiteralFor(const CString& text);
};
