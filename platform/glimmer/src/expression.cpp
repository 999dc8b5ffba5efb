// Formula parsing and evaluation (grammar in FORMULAS.md).
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Expression.h"
#include "JGeometry.h"

namespace {
// Formula text goes through three stages: a recursive-descent parser builds a tree of nodes, the
// tree can be folded to shorten it, and an evaluator walks it to a double. ParseFormula has to
// succeed before Minimize or Execute has a tree to work on. Variables are looked up by upper-cased
// name in one process-wide, mutex-guarded library when the tree is folded or executed, not while
// it is parsed. Parser and evaluator keep the first error met as a code and a text position, which
// the expression stores for GetErrorPos.
const int kMaxNesting = 200;
// Clone, HasVar, Fold, Eval and the destruction of a tree all recurse, and a left-joined chain is
// as deep as it has operators. In 1+1+1+... each further term costs two nodes, so the limit admits
// 5000 terms, a tree about that deep.
const int kMaxNodes = 10000;  // also bounds the depth of long operator chains
const double kPi = 3.14159265358979323846;

std::wstring Upper(const std::wstring& s) {
  std::wstring r(s);
  for (auto& c : r) c = (wchar_t)std::towupper(c);
  return r;
}

// Anything from 0x80 up counts whatever iswalpha says in the current locale, so Chinese variable
// names work.
bool NameStart(wchar_t c) { return std::iswalpha(c) || c == L'_' || c >= 0x80; }
bool NamePart(wchar_t c) { return NameStart(c) || std::iswdigit(c); }
}  // namespace

// ---- CVariableLib ------------------------------------------------------------------

struct CVariableLib::Impl {
  // Mutable so that the const lookups can lock it too.
  mutable std::mutex mutex;
  std::map<std::wstring, double> values;  // by upper-cased name
};

CVariableLib::CVariableLib() : m_p(new Impl) {}
CVariableLib::~CVariableLib() { delete m_p; }

void CVariableLib::Initialize() {
  std::lock_guard<std::mutex> l(m_p->mutex);
  m_p->values.clear();
}

// Reads no shared state and takes no lock, so Add can call it before locking. A colon is not a
// name part, so a range such as A1:B2 is refused.
int CVariableLib::IsValidName(const CString& name) {
  if (name.IsEmpty() || !NameStart(name[0])) return 0;
  for (int i = 1; i < name.GetLength(); ++i)
    if (!NamePart(name[i])) return 0;
  return 1;
}

// Overwrites silently: adding Width and then WIDTH leaves one entry with the second value. The
// result is 0 only for an invalid name.
int CVariableLib::Add(const CString& name, double value) {
  if (!IsValidName(name)) return 0;
  std::lock_guard<std::mutex> l(m_p->mutex);
  m_p->values[Upper((LPCWSTR)name)] = value;
  return 1;
}

int CVariableLib::Remove(const CString& name) {
  std::lock_guard<std::mutex> l(m_p->mutex);
  return m_p->values.erase(Upper((LPCWSTR)name)) ? 1 : 0;
}

// Leaves value untouched when the name is missing. The lock covers a single lookup, so a formula
// with several variables may see another thread's change between two of them.
int CVariableLib::Find(const CString& name, double& value) const {
  std::lock_guard<std::mutex> l(m_p->mutex);
  auto it = m_p->values.find(Upper((LPCWSTR)name));
  if (it == m_p->values.end()) return 0;
  value = it->second;
  return 1;
}

int CVariableLib::GetCount() const {
  std::lock_guard<std::mutex> l(m_p->mutex);
  return (int)m_p->values.size();
}

// Returns 0 for blank text or text that is neither number nor name, 1 for a valid name, 2 for a
// number with anything besides a sign and digits, and 3 for a plain integer. Of texts that read as
// numbers, +12 gives 3 while 1.0 and 1e3 give 2.
int CVariableLib::GetTypeOf(const CString& text) const {
  CString t(text);
  t.Trim();
  if (t.IsEmpty()) return 0;
  double d;
  if (JParseNumber(t, d)) {
    int i = (t[0] == L'+' || t[0] == L'-') ? 1 : 0;
    if (i >= t.GetLength()) return 2;
    for (; i < t.GetLength(); ++i)
      if (!std::iswdigit(t[i])) return 2;
    return 3;
  }
  return IsValidName(t) ? 1 : 0;
}

CVariableLib* variableLib_getPtr() {
  // Built on the first call; C++ makes that initialisation thread-safe, and all expressions share
  // the one object.
  static CVariableLib lib;
  return &lib;
}

// ---- tree -----------------------------------------------------------------------------

struct CExpression::Node {
  // Num uses value, Var and Func use name, and Bin uses op. Neg holds one argument, Bin exactly
  // two (left, then right), and Func as many as kFuncs allows; Eval indexes args on that basis
  // without checking.
  enum Kind { Num, Var, Neg, Bin, Func } kind = Num;
  double value = 0;
  std::wstring name;  // variable or function (upper case)
  wchar_t op = 0;
  int pos = 0;        // position in the text, for errors
  std::vector<std::unique_ptr<Node>> args;

  std::unique_ptr<Node> Clone() const {
    std::unique_ptr<Node> n(new Node);
    n->kind = kind;
    n->value = value;
    n->name = name;
    n->op = op;
    n->pos = pos;
    for (auto& a : args) n->args.push_back(a->Clone());
    return n;
  }
  // Purely structural: a variable counts even if the library holds a value for it, until Fold
  // turns it into a number.
  bool HasVar() const {
    if (kind == Var) return true;
    for (auto& a : args)
      if (a->HasVar()) return true;
    return false;
  }
};

namespace {
struct FuncDef {
  const wchar_t* name;
  int minArgs, maxArgs;
};
// The parser accepts only these names, and Eval picks the calculation by comparing the same
// upper-case strings. A new function needs an entry here and a branch there; with the entry alone,
// Eval would leave its output unset.
const FuncDef kFuncs[] = {
    {L"SIN", 1, 1},   {L"COS", 1, 1},   {L"TAN", 1, 1},    {L"ASIN", 1, 1},  {L"ACOS", 1, 1},
    {L"ATAN", 1, 1},  {L"ATAN2", 2, 2}, {L"SINH", 1, 1},   {L"COSH", 1, 1},  {L"TANH", 1, 1},
    {L"SQRT", 1, 1},  {L"ABS", 1, 1},   {L"EXP", 1, 1},    {L"LN", 1, 1},    {L"LOG", 1, 2},
    {L"LOG10", 1, 1}, {L"POW", 2, 2},   {L"FLOOR", 1, 1},  {L"CEIL", 1, 1},  {L"ROUND", 1, 2},
    {L"INT", 1, 1},   {L"TRUNC", 1, 1}, {L"MIN", 1, 64},   {L"MAX", 1, 64},  {L"SIGN", 1, 1},
    {L"RAD", 1, 1},   {L"DEG", 1, 1},   {L"HYPOT", 2, 2},  {L"MOD", 2, 2},  {L"SUM", 1, kMaxNodes},
};

const FuncDef* FindFunc(const std::wstring& up) {
  for (const FuncDef& f : kFuncs)
    if (up == f.name) return &f;
  return nullptr;
}
}  // namespace

struct ExprParser {
  typedef CExpression::Node Node;
  // A reference, so the text must outlive the parser.
  const std::wstring& s;
  size_t i = 0;
  int depth = 0;
  int nodes = 0;
  unsigned err = 0;
  int errPos = 0;
  bool ranges = false;  // a name:name range is one variable (learning mode)

  explicit ExprParser(const std::wstring& text, bool bRanges = false) : s(text), ranges(bRanges) {}

  void Skip() {
    while (i < s.size() && std::iswspace(s[i])) ++i;
  }
  // Keeps the first error only, so a failure noticed further out cannot hide the original
  // position. Zero means no error yet. The null it returns lets callers report and unwind in one
  // statement.
  std::unique_ptr<Node> Fail(unsigned code, size_t at) {
    if (!err) {
      err = code;
      errPos = (int)at;
    }
    return nullptr;
  }
  // Null once the node budget is spent, so callers must test the result before using it.
  std::unique_ptr<Node> Make(Node::Kind k, size_t at) {
    if (++nodes > kMaxNodes) return Fail(CExpression::errNesting, at);
    std::unique_ptr<Node> n(new Node);
    n->kind = k;
    n->pos = (int)at;
    return n;
  }

  std::unique_ptr<Node> Expr() {
    // Expr and Unary both count, so each pair of parentheses costs two levels: 99 nested pairs
    // around a number reach exactly 200 and pass, the hundredth fails. Error returns skip the
    // decrement, which does no harm because the whole parse is then abandoned.
    if (++depth > kMaxNesting) return Fail(CExpression::errNesting, i);
    std::unique_ptr<Node> left = Operands(L"+-", &ExprParser::Term);
    --depth;
    return left;
  }

  std::unique_ptr<Node> Term() { return Operands(L"*/%", &ExprParser::Unary); }

  // Operands of one level joined from the left by its operators.
  std::unique_ptr<Node> Operands(const wchar_t* ops, std::unique_ptr<Node> (ExprParser::*operand)()) {
    std::unique_ptr<Node> left = (this->*operand)();
    while (left) {
      Skip();
      // The zero test is needed because wcschr also matches the terminator of ops.
      if (i >= s.size() || s[i] == 0 || !wcschr(ops, s[i])) break;
      // The node takes the operator's position, so 10/0 is reported at index 2, the slash, and not
      // at an operand.
      auto n = Make(Node::Bin, i);
      if (!n) return nullptr;
      n->op = s[i++];
      auto right = (this->*operand)();
      if (!right) return nullptr;
      // The tree so far becomes the left operand of the new node, which makes 8-3-2 come out as
      // (8-3)-2 = 3.
      n->args.push_back(std::move(left));
      n->args.push_back(std::move(right));
      left = std::move(n);
    }
    return left;
  }

  std::unique_ptr<Node> Unary() {
    if (++depth > kMaxNesting) return Fail(CExpression::errNesting, i);
    Skip();
    std::unique_ptr<Node> r;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) {
      size_t at = i;
      wchar_t op = s[i++];
      auto a = Unary();
      if (!a) return nullptr;
      // A leading plus leaves no node in the tree.
      if (op == L'+') {
        r = std::move(a);
      } else {
        r = Make(Node::Neg, at);
        if (!r) return nullptr;
        r->args.push_back(std::move(a));
      }
    } else {
      r = Power();
    }
    --depth;
    return r;
  }

  // Right-associative: 2^3^2 = 2^9; -2^2 = -(2^2).
  std::unique_ptr<Node> Power() {
    std::unique_ptr<Node> base = Primary();
    if (!base) return nullptr;
    Skip();
    if (i < s.size() && s[i] == L'^') {
      auto n = Make(Node::Bin, i);
      if (!n) return nullptr;
      n->op = L'^';
      ++i;
      // The exponent is read by Unary rather than Primary, which allows 2^-1 and, since Unary
      // comes back to Power, groups repeated powers from the right.
      auto e = Unary();
      if (!e) return nullptr;
      n->args.push_back(std::move(base));
      n->args.push_back(std::move(e));
      return n;
    }
    return base;
  }

  std::unique_ptr<Node> Primary() {
    Skip();
    if (i >= s.size()) return Fail(s.empty() ? CExpression::errEmpty : CExpression::errSyntax, i);
    wchar_t c = s[i];
    if (std::iswdigit(c) || (c == L'.' && i + 1 < s.size() && std::iswdigit(s[i + 1]))) {
      size_t at = i;
      while (i < s.size() && (std::iswdigit(s[i]) || s[i] == L'.')) ++i;
      // The exponent is taken only if a digit follows the e and its optional sign. In 2e3 it
      // belongs to the number; in 2e the scan stops after the 2, and the leftover e makes
      // ParseFormula report a syntax error.
      if (i < s.size() && (s[i] == L'e' || s[i] == L'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == L'+' || s[j] == L'-')) ++j;
        if (j < s.size() && std::iswdigit(s[j])) {
          i = j;
          while (i < s.size() && std::iswdigit(s[i])) ++i;
        }
      }
      double v;
      if (!JParseNumber(CString(s.substr(at, i - at).c_str()), v)) return Fail(CExpression::errSyntax, at);
      auto n = Make(Node::Num, at);
      if (!n) return nullptr;
      n->value = v;
      return n;
    }
    if (NameStart(c)) {
      size_t at = i;
      while (i < s.size() && NamePart(s[i])) ++i;
      // In range mode A1:B2 becomes one variable name. GetAllVar lists it as such, but the library
      // cannot hold a name with a colon, so executing it ends in errUnknownVar.
      if (ranges && i + 1 < s.size() && s[i] == L':' && NameStart(s[i + 1])) {
        i++;
        while (i < s.size() && NamePart(s[i])) ++i;
      }
      std::wstring name = s.substr(at, i - at);
      std::wstring up = Upper(name);
      Skip();
      // Only the parenthesis makes a name a function; without it, SIN is an ordinary variable.
      if (i < s.size() && s[i] == L'(') {
        const FuncDef* f = FindFunc(up);
        if (!f) return Fail(CExpression::errUnknownFunc, at);
        ++i;
        auto n = Make(Node::Func, at);
        if (!n) return nullptr;
        n->name = up;
        Skip();
        // An empty list skips the argument loop, so SIN() ends as a wrong argument count instead
        // of a syntax error.
        if (i < s.size() && s[i] == L')') {
          ++i;
        } else {
          for (;;) {
            auto a = Expr();
            if (!a) return nullptr;
            n->args.push_back(std::move(a));
            Skip();
            if (i < s.size() && s[i] == L',') {
              ++i;
              continue;
            }
            if (i < s.size() && s[i] == L')') {
              ++i;
              break;
            }
            // Points at where a comma or closing parenthesis was expected: index 6 in MAX(1 2).
            return Fail(CExpression::errParen, i);
          }
        }
        if ((int)n->args.size() < f->minArgs || (int)n->args.size() > f->maxArgs)
          return Fail(CExpression::errArgCount, at);
        return n;
      }
      // The constants win over the library: a variable added as PI or e is never consulted by a
      // formula.
      if (up == L"PI" || up == L"E") {
        auto n = Make(Node::Num, at);
        if (!n) return nullptr;
        n->value = up == L"PI" ? kPi : std::exp(1.0);
        return n;
      }
      auto n = Make(Node::Var, at);
      if (!n) return nullptr;
      // Keeps the spelling of the formula, for GetAllVar; Find does the upper-casing.
      n->name = name;
      return n;
    }
    if (c == L'(') {
      size_t at = i++;
      auto e = Expr();
      if (!e) return nullptr;
      Skip();
      // Reports the opening parenthesis that lacks its partner, so (1+2 fails at index 0.
      if (i >= s.size() || s[i] != L')') return Fail(CExpression::errParen, at);
      ++i;
      return e;
    }
    return Fail(CExpression::errSyntax, i);
  }
};

namespace {

struct Evaluator {
  unsigned err = 0;
  int errPos = 0;
  const CVariableLib* lib;

  bool Fail(unsigned code, int pos) {
    if (!err) {
      err = code;
      errPos = pos;
    }
    return false;
  }

  // Returns false at the first failure, with the reason in err and errPos; out is then not to be
  // used. Operands are evaluated left to right, so the leftmost failing one is reported.
  bool Eval(const CExpression::Node& n, double& out, int depth = 0) {
    if (depth > kMaxNodes + 10) return Fail(CExpression::errNesting, n.pos);
    typedef CExpression::Node Node;
    switch (n.kind) {
      case Node::Num:
        out = n.value;
        return true;
      case Node::Var:
        if (!lib || !lib->Find(CString(n.name.c_str()), out)) return Fail(CExpression::errUnknownVar, n.pos);
        return true;
      case Node::Neg:
        if (!Eval(*n.args[0], out, depth + 1)) return false;
        out = -out;
        return true;
      case Node::Bin: {
        double a, b;
        if (!Eval(*n.args[0], a, depth + 1) || !Eval(*n.args[1], b, depth + 1)) return false;
        switch (n.op) {
          case L'+': out = a + b; break;
          case L'-': out = a - b; break;
          case L'*': out = a * b; break;
          case L'/':
            if (b == 0) return Fail(CExpression::errDivZero, n.pos);
            out = a / b;
            break;
          case L'%':
            if (b == 0) return Fail(CExpression::errDivZero, n.pos);
            // fmod takes the sign of the dividend: -7 % 3 is -1, not 2.
            out = std::fmod(a, b);
            break;
          case L'^':
            // A negative base has a real power only for whole exponents: (-8)^2 passes, (-8)^0.5
            // is a domain error.
            if (a < 0 && b != std::floor(b)) return Fail(CExpression::errDomain, n.pos);
            if (a == 0 && b < 0) return Fail(CExpression::errDivZero, n.pos);
            out = std::pow(a, b);
            break;
        }
        break;
      }
      case Node::Func: {
        std::vector<double> v(n.args.size());
        for (size_t k = 0; k < n.args.size(); ++k)
          if (!Eval(*n.args[k], v[k], depth + 1)) return false;
        const std::wstring& f = n.name;
        double x = v.empty() ? 0 : v[0];
        // The conditions state what is allowed rather than what is forbidden, so a NaN argument
        // fails them as well.
        auto dom = [&](bool ok) { return ok ? true : Fail(CExpression::errDomain, n.pos); };
        // Angles are in radians; a formula in degrees converts first, as in SIN(RAD(30)) = 0.5.
        if (f == L"SIN") out = std::sin(x);
        else if (f == L"COS") out = std::cos(x);
        else if (f == L"TAN") out = std::tan(x);
        else if (f == L"ASIN") { if (!dom(x >= -1 && x <= 1)) return false; out = std::asin(x); }
        else if (f == L"ACOS") { if (!dom(x >= -1 && x <= 1)) return false; out = std::acos(x); }
        else if (f == L"ATAN") out = std::atan(x);
        else if (f == L"ATAN2") out = std::atan2(v[0], v[1]);
        else if (f == L"SINH") out = std::sinh(x);
        else if (f == L"COSH") out = std::cosh(x);
        else if (f == L"TANH") out = std::tanh(x);
        else if (f == L"SQRT") { if (!dom(x >= 0)) return false; out = std::sqrt(x); }
        else if (f == L"ABS") out = std::fabs(x);
        else if (f == L"EXP") out = std::exp(x);
        else if (f == L"LN") { if (!dom(x > 0)) return false; out = std::log(x); }
        else if (f == L"LOG10") { if (!dom(x > 0)) return false; out = std::log10(x); }
        else if (f == L"LOG") {
          // One argument means base 10, a second one gives the base: LOG(8,2) is 3. Base 1 is
          // refused because its logarithm, the divisor, is zero.
          if (!dom(x > 0)) return false;
          if (v.size() == 2) {
            if (!dom(v[1] > 0 && v[1] != 1)) return false;
            out = std::log(x) / std::log(v[1]);
          } else {
            out = std::log10(x);
          }
        } else if (f == L"POW") {
          if (v[0] < 0 && v[1] != std::floor(v[1])) return Fail(CExpression::errDomain, n.pos);
          if (v[0] == 0 && v[1] < 0) return Fail(CExpression::errDivZero, n.pos);
          out = std::pow(v[0], v[1]);
        } else if (f == L"FLOOR") out = std::floor(x);
        else if (f == L"CEIL") out = std::ceil(x);
        else if (f == L"ROUND") {
          // The second argument counts decimals and may be negative. ROUND(1234,-2) has p = 0.01,
          // rounds 12.34 to 12 and divides back to 1200. Halves go away from zero.
          double p = v.size() == 2 ? std::pow(10.0, std::floor(v[1])) : 1.0;
          out = std::round(x * p) / p;
        } else if (f == L"INT" || f == L"TRUNC") out = std::trunc(x);
        else if (f == L"MIN") { out = v[0]; for (double d : v) out = std::min(out, d); }
        else if (f == L"MAX") { out = v[0]; for (double d : v) out = std::max(out, d); }
        else if (f == L"SUM") { out = 0; for (double d : v) out += d; }
        else if (f == L"SIGN") out = x > 0 ? 1 : (x < 0 ? -1 : 0);
        else if (f == L"RAD") out = x * kPi / 180;
        else if (f == L"DEG") out = x * 180 / kPi;
        else if (f == L"HYPOT") out = std::hypot(v[0], v[1]);
        else if (f == L"MOD") {
          if (v[1] == 0) return Fail(CExpression::errDivZero, n.pos);
          out = std::fmod(v[0], v[1]);
        }
        break;
      }
    }
    // Catches infinity and NaN from operators and functions, such as EXP(1000). Numbers, variables
    // and negations have returned earlier and are not tested here.
    if (!std::isfinite(out)) return Fail(CExpression::errOverflow, n.pos);
    return true;
  }
};

// Lists variables left to right, ignoring case for duplicates and keeping the first spelling: b +
// A + B gives b, A.
void CollectVars(const CExpression::Node* n, std::vector<std::wstring>& names) {
  if (!n) return;
  if (n->kind == CExpression::Node::Var) {
    std::wstring up = Upper(n->name);
    for (auto& x : names)
      if (Upper(x) == up) return;
    names.push_back(n->name);
  }
  for (auto& a : n->args) CollectVars(a.get(), names);
}

// The expression holds this list through an untyped pointer that it owns; VarsOf is the cast back.
typedef std::vector<std::wstring> Names;
Names& VarsOf(void* p) { return *static_cast<Names*>(p); }

}  // namespace

// ---- CExpression ------------------------------------------------------------------------

CExpression::CExpression() : m_pRoot(nullptr), m_nErrPos(0), m_nErrCode(errNotParsed), m_pVars(new Names) {}

CExpression::~CExpression() {
  delete m_pRoot;
  // The cast is required: deleting through a void pointer would not run the vector's destructor.
  delete static_cast<Names*>(m_pVars);
}

CExpression::CExpression(const CExpression& s)
    : m_sText(s.m_sText), m_pRoot(s.m_pRoot ? s.m_pRoot->Clone().release() : nullptr), m_nErrPos(s.m_nErrPos),
      m_nErrCode(s.m_nErrCode), m_pVars(new Names(VarsOf(s.m_pVars))) {}

CExpression& CExpression::operator=(const CExpression& s) {
  // Without this test, self-assignment would delete the tree it is about to clone.
  if (this == &s) return *this;
  delete m_pRoot;
  m_pRoot = s.m_pRoot ? s.m_pRoot->Clone().release() : nullptr;
  m_sText = s.m_sText;
  m_nErrPos = s.m_nErrPos;
  m_nErrCode = s.m_nErrCode;
  VarsOf(m_pVars) = VarsOf(s.m_pVars);
  return *this;
}

// Drops the previous tree and names first, so a failed parse leaves no formula to execute, only
// the error. Mode 0 switches on name:name ranges.
int CExpression::ParseFormula(const CString& text, int mode) {
  delete m_pRoot;
  m_pRoot = nullptr;
  VarsOf(m_pVars).clear();
  m_sText = text;
  m_nErrPos = 0;
  m_nErrCode = errNone;
  std::wstring s((LPCWSTR)text);
  ExprParser p(s, mode == 0);
  std::unique_ptr<Node> root = p.Expr();
  if (root && !p.err) {
    p.Skip();
    // Expr stops at the first character it cannot use, so leftovers mean an error: 1+2) gives
    // errParen at index 3, and 1 2 gives errSyntax at index 2.
    if (p.i < s.size()) {
      p.Fail(s[p.i] == L')' ? (unsigned)errParen : (unsigned)errSyntax, p.i);
      root.reset();
    }
  }
  if (!root || p.err) {
    m_nErrCode = p.err ? p.err : (unsigned)errSyntax;
    m_nErrPos = p.errPos;
    return 0;
  }
  m_pRoot = root.release();
  CollectVars(m_pRoot, VarsOf(m_pVars));
  return 1;
}

void CExpression::GetAllVar(CStringArray& names) const {
  names.RemoveAll();
  for (auto& n : VarsOf(m_pVars)) names.Add(CString(n.c_str()));
}

void CExpression::ClearErrorFlag() {
  // After a failed parse there is no tree, so the state becomes errNotParsed, not errNone.
  m_nErrCode = m_pRoot ? errNone : errNotParsed;
  m_nErrPos = 0;
}

namespace {
// Variables the library holds become their values; constant parts fold.
void Fold(std::unique_ptr<CExpression::Node>& n, const CVariableLib* lib) {
  // Children go first, so a parent sees them already reduced. With r = 2 in the library, 2*r+x
  // becomes 4+x. Since chains join from the left, x+1+2 stays (x+1)+2 and nothing folds.
  for (auto& a : n->args) Fold(a, lib);
  double value;
  if (n->kind == CExpression::Node::Var && lib->Find(CString(n->name.c_str()), value)) {
    n->kind = CExpression::Node::Num;
    n->value = value;
    return;
  }
  if (n->kind == CExpression::Node::Num || n->HasVar()) return;
  Evaluator ev;
  // No library is needed, since no variable is left below this node.
  ev.lib = nullptr;
  double v;
  if (ev.Eval(*n, v)) {  // an error (1/0) stays in the tree, to be reported by Execute
    n->kind = CExpression::Node::Num;
    n->value = v;
    n->args.clear();
  }
}
}  // namespace

// Values are frozen into the tree: later changes to the library no longer reach a folded variable
// until the formula is parsed again. GetAllVar still lists the names found by parsing.
int CExpression::Minimize() {
  if (!m_pRoot) return 0;
  std::unique_ptr<Node> r(m_pRoot);
  Fold(r, variableLib_getPtr());
  m_pRoot = r.release();
  return 1;
}

int CExpression::IsConstant() const { return m_pRoot && !m_pRoot->HasVar() ? 1 : 0; }

// Writes to result only on success, and result may be null. A run that succeeds clears the error
// of an earlier one.
int CExpression::Execute(double* result, const double&) {
  if (!m_pRoot) {
    // An error left by ParseFormula is kept, as it says more than errNotParsed.
    if (m_nErrCode == errNone) m_nErrCode = errNotParsed;
    return 0;
  }
  Evaluator ev;
  ev.lib = variableLib_getPtr();
  double v = 0;
  if (!ev.Eval(*m_pRoot, v)) {
    m_nErrCode = ev.err;
    m_nErrPos = ev.errPos;
    return 0;
  }
  m_nErrCode = errNone;
  m_nErrPos = 0;
  if (result) *result = v;
  return 1;
}

// Returns the rest of the formula from the error onwards: for 10/0 after Execute, pos is 2 and the
// text is /0. The result is empty when there is no error or the position lies outside the text.
CString CExpression::GetErrorPos(int& pos, unsigned& code) const {
  pos = m_nErrPos;
  code = m_nErrCode;
  if (code == errNone) return CString();
  if (pos < 0 || pos > m_sText.GetLength()) return CString();
  return m_sText.Mid(pos);
}

CString FormulaUtil::formula_getErrorDescription(unsigned code) {
  switch (code) {
    case CExpression::errSyntax: return L"公式语法错误";
    case CExpression::errParen: return L"括号不匹配";
    case CExpression::errUnknownFunc: return L"未知的函数";
    case CExpression::errArgCount: return L"函数参数个数不对";
    case CExpression::errUnknownVar: return L"未定义的变量";
    case CExpression::errDivZero: return L"除数为零";
    case CExpression::errDomain: return L"函数参数超出定义域";
    case CExpression::errEmpty: return L"公式为空";
    case CExpression::errOverflow: return L"计算结果溢出";
    case CExpression::errNesting: return L"公式嵌套过深";
    case CExpression::errNotParsed: return L"公式未解析";
    // errNone and unknown codes give an empty string.
    default: return CString();
  }
}
