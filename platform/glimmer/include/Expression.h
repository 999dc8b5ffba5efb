#pragma once
// Formula evaluation: arithmetic, parentheses, functions and named
// variables (grammar in FORMULAS.md).
#include <afx.h>
#include <afxcoll.h>
#include "glimmer_export.h"

// Named values for formulas. Names compare without case.
class GLIMMER_API CVariableLib {
public:
  CVariableLib();
  ~CVariableLib();
  CVariableLib(const CVariableLib&) = delete;
  CVariableLib& operator=(const CVariableLib&) = delete;

  void Initialize();  // empties the library
  // Registers or replaces a value; 0 for a name that is not a valid name.
  int Add(const CString& name, double value);
  int Remove(const CString& name);
  int Find(const CString& name, double& value) const;
  int GetCount() const;
  // 1 a known variable, 2 a real number, 3 an integer number, 0 otherwise.
  int GetTypeOf(const CString& text) const;
  static int IsValidName(const CString& name);

private:
  struct Impl;
  Impl* m_p;
};

// The process-wide library from which CExpression::Execute takes values.
GLIMMER_API CVariableLib* variableLib_getPtr();

class GLIMMER_API CExpression {
public:
  // Error codes (GetErrorPos, FormulaUtil::formula_getErrorDescription).
  enum {
    errNone = 0, errSyntax = 1, errParen = 2, errUnknownFunc = 3, errArgCount = 4,
    errUnknownVar = 5, errDivZero = 6, errDomain = 7, errEmpty = 8, errOverflow = 9,
    errNesting = 10, errNotParsed = 11
  };

  CExpression();
  ~CExpression();
  CExpression(const CExpression& src);
  CExpression& operator=(const CExpression& src);

  // mode 0 only learns the variable names; mode 1 parses for evaluation.
  // Nonzero on success.
  int ParseFormula(const CString& text, int mode = 1);
  void GetAllVar(CStringArray& names) const;
  void ClearErrorFlag();
  // Folds constant parts; 1 when the formula was parsed.
  int Minimize();
  int IsConstant() const;
  // Evaluates with the values of variableLib_getPtr(); nonzero when *result
  // is valid. The second argument is not used.
  int Execute(double* result, const double& unused = 0.0);
  // The text from the error position on; pos and code (0: no error).
  CString GetErrorPos(int& pos, unsigned& code) const;
  CString GetFormula() const { return m_sText; }

  struct Node;  // parse tree (opaque)

private:
  CString m_sText;
  Node* m_pRoot;
  int m_nErrPos;
  unsigned m_nErrCode;
  void* m_pVars;  // std::vector<std::wstring>*
  friend struct ExprParser;
};

class GLIMMER_API FormulaUtil {
public:
  static CString formula_getErrorDescription(unsigned code);
};
