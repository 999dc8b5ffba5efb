// AutoLISP text to a first draft of script code: a parser that cuts the text
// into a tree of forms and a rewriter for a fixed set of Lisp functions. What
// the rewriter does not know stays behind as a comment.
#pragma once

#include <afxstr.h>

#include <vector>

// One form, or one element of a form.
struct LispNode {
  int level = 1;              // depth shown in the tree (top form 1)
  CString name;               // function name, lower-cased; empty for an element
  CString parentName;         // name of the form holding this node
  std::vector<LispNode> children;  // elements after the name, in source order
  CString text;               // an element's text
};

// Every token the parser has seen, in the case of its first occurrence; kept
// for the whole run.
std::vector<CString>& LispTokenCaseList();
// Variables declared by "setq" during one conversion.
std::vector<CString>& LispDeclaredVariables();

// Cuts the first complete top-level form out of text (text keeps the rest).
bool ParseLispForm(CString& text, LispNode& node);
// Splits one form holding no nested list into node's name and children.
bool SplitLispList(const CString& formText, LispNode& node);
CString TranslateLispNode(const LispNode& node);
// Rewrites the node's first child and removes it; empty when none is left.
CString TranslateFirstChild(LispNode& node);
// "double", "int", "point" or "CString".
CString GuessVariableType(const CString& name, const CString& value);
void ShiftLispLevels(LispNode& node, int delta);
// The tree label of a node: "level.name - text".
CString LispNodeLabel(const LispNode& node);

// The whole conversion behind "TURN": Lisp text in, script text out ("\r\n"
// line ends). The top-level forms translated are appended to forms when given.
CString ConvertLispToScript(const CString& lispText, std::vector<LispNode>* forms = nullptr);
