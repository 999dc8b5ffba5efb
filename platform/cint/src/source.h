// Text transforms done before script text reaches clang. No clang here.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cint_src {

// Makes 8-bit script text (the ANSI code page) into the UTF-8 that clang
// reads, without moving any line:
// - "#line N" becomes "#line N+1" (CINT numbers the line after the directive N+1;
//   clang numbers it N);
// - names, comments and #include file names are converted to UTF-8;
// - narrow string and character literals keep their bytes (non-ASCII ones
//   written as octal escapes), so the script's texts stay in the code page;
//   wide and UTF literals are converted;
// - a text starting with a UTF-8 byte-order mark is taken as UTF-8.
std::string fixText(const std::string& in);

// What to do with an #include directive.
struct IncludeChoice {
  enum Kind { Keep, Rewrite, Hoist } kind = Keep;
  std::string path;  // Rewrite: the file to include instead
};
using IncludeResolver =
    std::function<IncludeChoice(const std::string& name, bool angled)>;

struct Wrapped {
  std::string code;                  // same lines as the input
  std::vector<std::string> hoisted;  // directives to parse at global scope
  bool hasDecls = false;             // declares something at top level
  bool hasValue = false;             // ends in an expression statement
};

// Prepares one text (statements on) or file (statements off):
// - top-level statements are wrapped, each run of them into a function called
//   from a global's initializer, so that declarations and statements run in
//   their order and the declarations stay global; the last expression
//   statement hands its value to the host;
// - "static" and "inline" are dropped from top-level declarations, whose
//   definitions later inputs must be able to link against;
// - #include directives are handled as the resolver says.
Wrapped wrap(const std::string& fixedText, bool statements, long& counter,
             const IncludeResolver& resolver);

// A global a run's text declares with a plain number at its top level:
// "int n = 5;", "double w = -2.5;" (int, long, bool, float or double). The
// value is taken out of the text and written into the global before the
// text's code runs, as its constant initialiser would have it: texts that
// differ only in such values are the same code. So are the numbers of
// "point p = point(x, y[, z]);" on one line: globals of their own
// ("__cint_h<n>_<i>", doubles) the point is made from.
struct HeldValue {
  std::string name;
  char type = 'd';  // 'i' int, 'l' long, 'b' bool, 'f' float, 'd' double
  long i = 0;
  double d = 0;
};
// The text without those initialisers ("double w;"; no line moves) and the
// values, in the text's order.
std::string holdValues(const std::string& text, std::vector<HeldValue>& held);

// Bounds of what clang is given: one statement of more tokens than
// kMaxStatementTokens (a huge expression, or statements nested without braces)
// or an else-if chain longer than kMaxElseChain would make the compiler
// recurse past its stack. Braces and brackets clang bounds itself.
constexpr long kMaxStatementTokens = 50000;
constexpr long kMaxElseChain = 5000;
struct NestingIssue {
  std::string file;  // from the #line directives, empty when none
  int line = 0;
  std::string what;
};
// False, with where and why, when the code passes a bound. deepest, when
// given, gets how deep the code goes where the compiler recurses: its
// longest statement in tokens, longest else-if chain or deepest brackets.
bool withinNesting(const std::string& code, NestingIssue& issue, long* deepest = nullptr);

// Parameter list of a built-in from its descriptor (six fields per
// parameter). Empty on a malformed descriptor; `ok` tells.
struct Param {
  char type = 'i';
  int reftype = 0;
  std::string def;  // default value, empty when none
  std::string name;
};
std::vector<Param> parseDescriptor(const char* descriptor, int count, bool& ok);

// C++ type of a CINT type letter ('C' gives const char*); empty if unknown.
std::string cppType(char letter, int reftype);
// The value kind the trampoline passes: 'i' integer, 'd' floating, 'p' pointer.
char argKind(char letter);

}  // namespace cint_src
