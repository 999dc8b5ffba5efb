#pragma once
// Example scripts from source text. The text is UTF-8, one item a line:
//   # ...                                a comment (before the first action)
//   var <name> <kind> <value> [caption]  a parameter; kind: int, double,
//                                        text or point ("x,y,z")
//   result <name> <kind> [caption]       a variable read back after a run
//   action <name> [kind] [switches]      the lines up to the next action are
//                                        its code; kind 0 draws (default);
//                                        switches G drag while drawing, C
//                                        entity drawing, R drag at the end
//                                        (without them: R only)
// The first action is the current one.
#include <afx.h>

#include "JScript.h"

// Builds a script from source text; 0 with a message naming the line when
// the text is not in the form above.
int BuildSampleScript(const CString& source, JScript& script, CString& error);
// Reads a UTF-8 source file and writes the script beside outDir as
// <file name without extension>.qnf (plain form). 1 after success.
int MakeSampleFile(const CString& sourcePath, const CString& outDir, CString& error);
