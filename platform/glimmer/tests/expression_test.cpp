/*
 * Parses formulas with CExpression and checks their values, error codes and error positions. A
 * formula has to pass ParseFormula before Execute can run it, and GetErrorPos then tells what went
 * wrong in either step. Variable values come from one library shared by the whole process, so the
 * tests that use it call Initialize first to drop what an earlier test left there. Names are
 * matched without regard to case, and values are looked up when the formula runs, not when it is
 * parsed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "test_util.h"

namespace {
struct Case { const wchar_t* text; double value; };

double Eval(const wchar_t* text, int* ok = nullptr) {
  CExpression e;
  // NAN stays in place if parsing or running fails, and no comparison with an expected number can
  // then succeed.
  double v = NAN;
  int r = e.ParseFormula(text, 1) ? e.Execute(&v) : 0;
  if (ok) *ok = r;
  return v;
}
}  // namespace

TEST(Expression, Evaluates) {
  CVariableLib* lib = variableLib_getPtr();
  lib->Initialize();
  lib->Add(L"A1", 2);
  lib->Add(L"宽度", 10);
  // Some rows pin down rules: 2^3^2 groups from the right as 2^9 = 512, -2^2 applies the power
  // before the sign, a1 finds A1, log is to base 10, and int(-2.7) cuts towards zero.
  const Case cases[] = {
      {L"1+2*3", 7},        {L"(1+2)*3", 9},       {L"2^3^2", 512},      {L"-2^2", -4},
      {L"10/4", 2.5},       {L"7 % 4", 3},         {L"a1*3", 6},         {L"宽度/A1", 5},
      {L"sqrt(16)+abs(-2)", 6}, {L"max(1, 5, 3)-min(4,2)", 3}, {L"round(2.456, 2)", 2.46},
      {L"sin(pi/2)", 1},    {L"log(100)", 2},      {L"ln(e)", 1},        {L"1.5e2", 150},
      {L".5+ +1", 1.5},     {L"deg(pi)", 180},     {L"atan2(1,1)*4", 3.14159265358979323846},
      {L"mod(7,3)", 1},     {L"pow(2,10)", 1024},  {L"hypot(3,4)", 5},   {L"int(-2.7)", -2},
  };
  for (const Case& c : cases) {
    int ok = 0;
    double v = Eval(c.text, &ok);
    EXPECT_EQ(ok, 1) << CStringA(c.text).GetString();
    EXPECT_NEAR(v, c.value, 1e-9) << CStringA(c.text).GetString();
  }
}

TEST(Expression, ReportsErrors) {
  variableLib_getPtr()->Initialize();
  // The position is a character index into the text. The last field parts errors found while
  // parsing from those that arise only when the formula runs.
  struct Err { const wchar_t* text; unsigned code; int pos; bool parses; };
  // "1+" fails at 2, just past its end; "1/(2-2)" parses and is reported at 1, on the division
  // sign.
  const Err errs[] = {
      {L"1+", CExpression::errSyntax, 2, false},   {L"(1+2", CExpression::errParen, 0, false},
      {L"1+2)", CExpression::errParen, 3, false},  {L"foo(1)", CExpression::errUnknownFunc, 0, false},
      {L"sqrt(1,2)", CExpression::errArgCount, 0, false}, {L"", CExpression::errEmpty, 0, false},
      {L"1 $ 2", CExpression::errSyntax, 2, false},
      {L"x+1", CExpression::errUnknownVar, 0, true}, {L"1/(2-2)", CExpression::errDivZero, 1, true},
      {L"sqrt(-1)", CExpression::errDomain, 0, true}, {L"ln(0)", CExpression::errDomain, 0, true},
      {L"exp(1000)", CExpression::errOverflow, 0, true},
  };
  for (const Err& e : errs) {
    CExpression x;
    int parsed = x.ParseFormula(e.text, 1);
    EXPECT_EQ(parsed != 0, e.parses) << CStringA(e.text).GetString();
    // A marker value: a failed Execute must leave the caller's variable alone.
    double v = 123;
    if (parsed) {
      EXPECT_EQ(x.Execute(&v), 0) << CStringA(e.text).GetString();
      EXPECT_EQ(v, 123);
    }
    int pos;
    unsigned code;
    CString at = x.GetErrorPos(pos, code);
    EXPECT_EQ(code, e.code) << CStringA(e.text).GetString();
    EXPECT_EQ(pos, e.pos) << CStringA(e.text).GetString();
    // GetErrorPos returns the text from the error position to the end.
    EXPECT_EQ(at, CString(e.text).Mid(pos));
    EXPECT_FALSE(FormulaUtil::formula_getErrorDescription(code).IsEmpty());
  }
  EXPECT_TRUE(FormulaUtil::formula_getErrorDescription(0).IsEmpty());
  // nesting is bounded, not a stack overflow
  CString deep;
  for (int i = 0; i < 100000; ++i) deep += L"(";
  CExpression x;
  EXPECT_EQ(x.ParseFormula(deep, 1), 0);
  int pos;
  unsigned code;
  x.GetErrorPos(pos, code);
  EXPECT_EQ(code, (unsigned)CExpression::errNesting);
}

TEST(Expression, VariablesConstantsAndFolding) {
  CVariableLib* lib = variableLib_getPtr();
  lib->Initialize();
  CExpression e;
  // L1 and l1 count as one variable, listed under its first spelling.
  ASSERT_EQ(e.ParseFormula(L"L1*2 + sin(0) + l1 + H", 0), 1);
  CStringArray names;
  e.GetAllVar(names);
  ASSERT_EQ(names.GetSize(), 2);  // one name without case
  EXPECT_EQ(names[0], CString(L"L1"));
  EXPECT_EQ(names[1], CString(L"H"));
  EXPECT_EQ(e.IsConstant(), 0);
  double v;
  // Fails because neither variable has a value yet. Once l1 = 1.5 and h = 1 are added, the result
  // is 1.5 * 2 + 0 + 1.5 + 1 = 5.5.
  EXPECT_EQ(e.Execute(&v), 0);
  lib->Add(L"l1", 1.5);
  lib->Add(L"h", 1);
  ASSERT_EQ(e.Execute(&v), 1);
  EXPECT_DOUBLE_EQ(v, 5.5);
  CExpression c;
  ASSERT_EQ(c.ParseFormula(L"2*(3+4)", 1), 1);
  EXPECT_EQ(c.IsConstant(), 1);
  EXPECT_EQ(c.Minimize(), 1);
  ASSERT_EQ(c.Execute(&v), 1);
  EXPECT_DOUBLE_EQ(v, 14);
  CExpression copy(e);
  lib->Initialize();
  // The copy holds names, not values, so emptying the library stops it from running.
  EXPECT_EQ(copy.Execute(&v), 0);
  // 3 stands for a whole number, 2 for a decimal one, 1 for a valid variable name and 0 for none
  // of these; Add refuses the last.
  EXPECT_EQ(lib->GetTypeOf(L"12"), 3);
  EXPECT_EQ(lib->GetTypeOf(L"-1.5"), 2);
  EXPECT_EQ(lib->GetTypeOf(L"宽度"), 1);
  EXPECT_EQ(lib->GetTypeOf(L"1a"), 0);
  EXPECT_EQ(lib->Add(L"1a", 1), 0);
}

TEST(Expression, RangesSumsAndFoldingHeldVariables) {
  CVariableLib* lib = variableLib_getPtr();
  lib->Initialize();
  CExpression e;
  // Learning mode: a range is one name; evaluation mode does not parse it.
  ASSERT_EQ(e.ParseFormula(L"SUM(A1:B3)+C1", 0), 1);
  CStringArray names;
  e.GetAllVar(names);
  ASSERT_EQ(names.GetSize(), 2);
  EXPECT_EQ(names[0], CString(L"A1:B3"));
  EXPECT_EQ(names[1], CString(L"C1"));
  EXPECT_EQ(e.ParseFormula(L"SUM(A1:B3)", 1), 0);

  // Held variables fold away; a free one stays.
  lib->Add(L"A1", 2);
  lib->Add(L"A2", 3.5);
  ASSERT_EQ(e.ParseFormula(L"sum(A1,A2,1)", 1), 1);
  EXPECT_EQ(e.IsConstant(), 0);
  // Minimize puts the held values into the formula, 2 + 3.5 + 1 = 6.5, and so makes it constant.
  EXPECT_EQ(e.Minimize(), 1);
  EXPECT_EQ(e.IsConstant(), 1);
  double v = 0;
  ASSERT_EQ(e.Execute(&v), 1);
  EXPECT_DOUBLE_EQ(v, 6.5);
  ASSERT_EQ(e.ParseFormula(L"A1+Z9", 1), 1);
  e.Minimize();
  EXPECT_EQ(e.IsConstant(), 0);
  // A sum needs at least one argument, even to parse.
  ASSERT_EQ(e.ParseFormula(L"sum()", 1), 0);
  // Leaves the shared library empty for whichever test runs next.
  lib->Initialize();
}
