#include "LispTranslator.h"

#include <utility>

namespace LispTranslatorImpl {

bool ContainsNoCase(const std::vector<CString>& list, const CString& s, CString* found) {
  for (const CString& item : list) {
    if (item.CompareNoCase(s) == 0) {
      if (found) *found = item;
      return true;
    }
  }
  return false;
}

bool IsList(const LispNode& node) { return !node.name.IsEmpty() || !node.children.empty(); }

bool IsArithmetic(const CString& name) {
  return name == L"+" || name == L"-" || name == L"*" || name == L"/";
}

// Translates every child left, joined by sep.
CString JoinRest(LispNode& node, const wchar_t* sep) {
  CString out;
  bool first = true;
  while (!node.children.empty()) {
    CString s = TranslateFirstChild(node);
    if (!first) out += sep;
    out += s;
    first = false;
  }
  return out;
}

// The value put before a comment value so that the statement still assigns.
CString TypeDefault(const CString& type, bool withPoint) {
  if (type == L"CString") return L"\"\"; ";
  if (type == L"double") return L"0.0;";
  if (type == L"int") return L"0;";
  if (type == L"point" && withPoint) return L"point();";
  return CString();
}

// "and" and "or": pairs while two are left, then the singles.
CString Chain(LispNode& node, const wchar_t* op) {
  CString out;
  while (node.children.size() >= 2) {
    CString a = TranslateFirstChild(node);
    CString b = TranslateFirstChild(node);
    out.AppendFormat(L"%s %s %s", a.GetString(), op, b.GetString());
  }
  while (!node.children.empty()) {
    CString a = TranslateFirstChild(node);
    out.AppendFormat(L"%s %s", op, a.GetString());
  }
  return out;
}

// An arithmetic operand that is itself an arithmetic form keeps its grouping.
CString Operand(LispNode& node) {
  if (node.children.empty()) return CString();
  const bool group = IsArithmetic(node.children.front().name);
  CString s = TranslateFirstChild(node);
  if (group) s = L"(" + s + L")";
  return s;
}

CString Block(LispNode& node, const wchar_t* keyword) {
  CString out;
  CString head = TranslateFirstChild(node);
  out.AppendFormat(L"\n%s(%s)\n", keyword, head.GetString());
  CString body = JoinRest(node, L"\n");
  out.AppendFormat(L"{\n\t%s\n}\n", body.GetString());
  return out;
}

CString Setq(LispNode& node) {
  CString out;
  std::vector<CString>& declared = LispDeclaredVariables();
  while (node.children.size() >= 2) {
    CString var = TranslateFirstChild(node);
    CString value = TranslateFirstChild(node);
    CString type = GuessVariableType(var, value);
    CString listed;
    const bool known = ContainsNoCase(declared, var, &listed);
    if (known) {
      var = listed;
      type.Empty();
    }
    if (value.Left(2) == L"//") value = TypeDefault(type, true) + value;
    out.AppendFormat(L"%s %s = %s;\n", type.GetString(), var.GetString(), value.GetString());
    if (!known) declared.push_back(var);
  }
  while (!node.children.empty()) {
    CString x = TranslateFirstChild(node);
    x.Replace(L" ", L" = ");
    out.AppendFormat(L"%s %s;", GuessVariableType(x, x).GetString(), x.GetString());
  }
  return out;
}

CString Command(LispNode& node) {
  CString out;
  const CString first = TranslateFirstChild(node);
  CString cmd = first;
  cmd.MakeLower();
  if (cmd.GetLength() >= 2 && cmd[0] == L'"' && cmd[cmd.GetLength() - 1] == L'"')
    cmd = cmd.Mid(1, cmd.GetLength() - 2);
  if (cmd == L"line") {
    CString start = TranslateFirstChild(node);
    const CString closing = start;
    while (!node.children.empty()) {
      CString p = TranslateFirstChild(node);
      if (p == L"\"\"") continue;
      if (p.CompareNoCase(L"\"line\"") == 0) {
        start = TranslateFirstChild(node);
        continue;
      }
      if (p.CompareNoCase(L"\"c\"") == 0) p = closing;
      out.AppendFormat(L"line(%s, %s);\n", start.GetString(), p.GetString());
      start = p;
    }
    return out;
  }
  CString args = first;
  while (!node.children.empty()) args += L" " + TranslateFirstChild(node);
  out.AppendFormat(L"//accmd(%s);\n", args.GetString());
  return out;
}

const wchar_t* const kDefunRule =
    L"\n//---------------------------------------------------------------------------------\n";

struct Compare {
  const wchar_t* name;
  const wchar_t* op;
};
const Compare kCompares[] = {{L"<", L"<"},  {L"<=", L"<="}, {L">", L">"},
                             {L">=", L">="}, {L"=", L"=="},  {L"/=", L"!="}};

// The text of the rule for node's name; the rule eats the children it uses.
CString ApplyRule(LispNode& node) {
  const CString& n = node.name;
  CString out;
  auto first = [&node]() { return TranslateFirstChild(node); };
  if (n == L"setq") return Setq(node);
  if (n == L"setvar" || n == L"getvar") {
    CString a = first(), b = first();
    out.Format(L"//%s(%s, %s);", n.GetString(), a.GetString(), b.GetString());
    return out;
  }
  if (n == L"strcat") {
    CString a = first(), b = first();
    out.Format(L"%s + %s", a.GetString(), b.GetString());
    return out;
  }
  if (n == L"prompt" || n == L"princ") {
    out.Format(L"//acprint(%s);", JoinRest(node, L" ").GetString());
    return out;
  }
  if (n == L"atoi" || n == L"atof") {
    out.Format(L"%s(%s)", n.GetString(), first().GetString());
    return out;
  }
  struct Single {
    const wchar_t* name;
    const wchar_t* format;
  };
  static const Single singles[] = {{L"itoa", L"X2S(%s)"},         {L"float", L"double(%s);"},
                                   {L"dtr", L"%s / 180.0 * PI"},   {L"sslength", L"%s.getSize()"},
                                   {L"cdr", L"%s"},                {L"car", L"%s.x"},
                                   {L"cadr", L"%s.y"},             {L"caddr", L"%s.z"},
                                   {L"sqrt", L"pow(%s, 0.5)"}};
  for (const Single& s : singles) {
    if (n == s.name) {
      out.Format(s.format, first().GetString());
      return out;
    }
  }
  static const Single joined[] = {{L"getstring", L"\"\"; //getstring(%s)"},
                                  {L"getreal", L"0.0; //getreal(%s)"},
                                  {L"getpoint", L"point(); //getpoint(%s)"}};
  for (const Single& s : joined) {
    if (n == s.name) {
      out.Format(s.format, JoinRest(node, L" ").GetString());
      return out;
    }
  }
  if (n == L"command") return Command(node);
  if (n == L"and") return Chain(node, L"&&");
  if (n == L"or") return Chain(node, L"||");
  if (n == L"if") {
    if (node.children.size() == 3 && (!IsList(node.children[1]) || !IsList(node.children[2]))) {
      CString a = first(), b = first(), c = first();
      out.Format(L"(%s) ? %s : %s", a.GetString(), b.GetString(), c.GetString());
      return out;
    }
    return Block(node, L"if");
  }
  if (n == L"while") return Block(node, L"while");
  if (n == L"progn") {
    out.Format(L"\t%s\n", JoinRest(node, L"\n").GetString());
    return out;
  }
  struct Pair {
    const wchar_t* name;
    const wchar_t* format;
    bool swap;
  };
  static const Pair pairs[] = {{L"ssname", L"getEnt(%s, X2S(%s))", false},
                               {L"assoc", L"%s //%s", true},
                               {L"distance", L"GetLength(%s, %s)", false},
                               {L"angle", L"GetAngle(%s, %s)", false}};
  for (const Pair& p : pairs) {
    if (n == p.name) {
      CString a = first(), b = first();
      if (p.swap) std::swap(a, b);
      out.Format(p.format, a.GetString(), b.GetString());
      return out;
    }
  }
  if (n == L"nth") {
    CString index = first(), list = first();
    if (index == L"0") return list + L".x";
    if (index == L"1") return list + L".y";
    if (index == L"2") return list + L".z";
    out.Format(L"%s[%s]", list.GetString(), index.GetString());
    return out;
  }
  for (const Compare& c : kCompares) {
    if (n == c.name) {
      while (node.children.size() >= 2) {
        CString a = first(), b = first();
        out.AppendFormat(L"%s %s %s", a.GetString(), c.op, b.GetString());
      }
      return out;
    }
  }
  if (IsArithmetic(n)) {
    out = Operand(node);
    while (!node.children.empty()) {
      CString next = Operand(node);
      out.AppendFormat(L" %s %s", n.GetString(), next.GetString());
    }
    return out;
  }
  if (n == L"defun") {
    out = kDefunRule;
    out.AppendFormat(L"//开始函数%s", first().GetString());
    return out;
  }
  if (n == L"polar") {
    CString a = first(), b = first(), c = first();
    out.Format(L"polar(%s, %s, %s)", a.GetString(), b.GetString(), c.GetString());
    return out;
  }
  if (n == L"list") {
    out.Format(L"point(%s)", JoinRest(node, L",").GetString());
    return out;
  }
  if (n.IsEmpty()) return node.children.empty() ? node.text : CString();
  // Unknown function: kept as a comment behind a default value.
  const CString args = JoinRest(node, L" ");
  CString def;
  if (node.parentName != L"setq") {
    const CString w = n + node.text + L" " + args;
    def = TypeDefault(GuessVariableType(w, w), false);
  }
  out.Format(L"%s//%s%s %s", def.GetString(), n.GetString(), node.text.GetString(), args.GetString());
  return out;
}

// A blank-free token with its line-break and tab pieces removed.
bool IsBlankToken(const CString& token) {
  for (int i = 0; i < token.GetLength(); ++i) {
    const wchar_t c = token[i];
    if (c != L' ' && c != L'\n' && c != L'\r' && c != L'\t') return false;
  }
  return true;
}

// "(...)" whose first ")" is its last character.
bool IsClosedList(const CString& s) {
  return !s.IsEmpty() && s[0] == L'(' && s.Find(L')') == s.GetLength() - 1;
}

}  // namespace LispTranslatorImpl

using namespace LispTranslatorImpl;

std::vector<CString>& LispTokenCaseList() {
  static std::vector<CString> list;
  return list;
}

std::vector<CString>& LispDeclaredVariables() {
  static std::vector<CString> list;
  return list;
}

void ShiftLispLevels(LispNode& node, int delta) {
  node.level += delta;
  for (LispNode& child : node.children) ShiftLispLevels(child, delta);
}

CString LispNodeLabel(const LispNode& node) {
  CString label;
  label.Format(L"%d.%s - %s", node.level, node.name.GetString(), node.text.GetString());
  return label;
}

bool SplitLispList(const CString& formText, LispNode& node) {
  CString form = formText;
  form.Replace(L"( ", L"(");
  form.TrimLeft(L' ');
  int sep = form.Find(L' ');
  const int nl = form.Find(L'\n');
  if (nl >= 0 && (sep < 0 || nl < sep)) sep = nl;
  CString args;
  if (sep < 0) {
    if (!IsClosedList(form)) {
      node.name = form;
      node.name.MakeLower();
      return true;
    }
    // A list of one name only, or an empty list: nothing to attach it to.
    args = form;
  } else {
    CString name = form.Left(sep);
    name.TrimLeft(L'(');
    name.MakeLower();
    node.name = name;
    args = form.Mid(sep + 1);
    if (!args.IsEmpty() && args[args.GetLength() - 1] == L')') args.Truncate(args.GetLength() - 1);
  }

  std::vector<CString> tokens;
  int pos = 0;
  while (pos <= args.GetLength()) {
    int blank = args.Find(L' ', pos);
    if (blank < 0) blank = args.GetLength();
    const CString piece = args.Mid(pos, blank - pos);
    int p = 0;
    while (p <= piece.GetLength()) {
      int br = piece.Find(L'\n', p);
      if (br < 0) br = piece.GetLength();
      CString token = piece.Mid(p, br - p);
      if (!IsBlankToken(token)) tokens.push_back(token);
      p = br + 1;
    }
    pos = blank + 1;
  }

  std::vector<CString>& cases = LispTokenCaseList();
  bool on = true;
  for (CString token : tokens) {
    if (token.FindOneOf(L"()\"") >= 0) on = true;
    token.Trim(L' ');
    const int quote = token.Find(L'"');
    // the closing piece of a string that held blanks
    const bool stringEnd = quote >= 0 && quote == token.GetLength() - 1;
    bool starts = !token.IsEmpty() && !IsClosedList(token) && !stringEnd;
    if (!token.IsEmpty() && token[0] == L';') {
      token = L" //" + token.Mid(1);
      starts = false;
      on = false;
    }
    if (token.CompareNoCase(L"NIL") == 0) token = L"\"\"";
    CString listed;
    if (ContainsNoCase(cases, token, &listed))
      token = listed;
    else
      cases.push_back(token);
    if (starts && on) {
      LispNode child;
      child.level = node.level + 1;
      child.parentName = node.name;
      child.text = token;
      node.children.push_back(std::move(child));
    } else {
      if (node.children.empty()) return false;
      node.children.back().text += L" " + token;
    }
  }
  return !node.children.empty();
}

bool ParseLispForm(CString& text, LispNode& node) {
  const int start = text.Find(L'(');
  if (start < 0) return true;
  for (;;) {
    const int open = text.Find(L'(', start + 1);
    const int close = text.Find(L')', start + 1);
    if (close < 0) return false;
    if (open < 0 || open > close) {
      const CString form = text.Mid(start, close - start + 1);
      text = text.Left(start) + text.Mid(close + 1);
      return SplitLispList(form, node);
    }
    CString head = text.Mid(start, open - start);
    head.TrimRight(L' ');
    head.TrimLeft(L'(');
    if (!head.IsEmpty()) {
      LispNode scratch;
      scratch.level = node.level;
      if (SplitLispList(head, scratch)) {
        node.name = scratch.name;
        node.text = scratch.text;
        for (LispNode& c : scratch.children) {
          c.parentName = node.name;
          node.children.push_back(std::move(c));
        }
      }
    }
    CString rest = text.Mid(open);
    LispNode child;
    if (ParseLispForm(rest, child)) {
      ShiftLispLevels(child, 1);
      child.level = node.level + 1;
      child.parentName = node.name;
      node.children.push_back(std::move(child));
    }
    // What stood before the form stays where it was.
    text = text.Left(start) + L"(" + node.name + L" " + rest;
  }
}

CString TranslateFirstChild(LispNode& node) {
  if (node.children.empty()) return CString();
  LispNode child = std::move(node.children.front());
  node.children.erase(node.children.begin());
  return TranslateLispNode(child);
}

CString TranslateLispNode(const LispNode& source) {
  LispNode node = source;
  CString out = ApplyRule(node);
  while (!node.children.empty()) {
    CString s = TranslateFirstChild(node);
    if (!out.IsEmpty() && out[out.GetLength() - 1] != L'\n') out += L"\n";
    out += s;
  }
  return out;
}

CString GuessVariableType(const CString& name, const CString& value) {
  CString type = L"double";
  CString n = name, v = value;
  n.MakeLower();
  v.MakeLower();
  if (n.Left(1) == L"p") type = L"point";
  if (v.Find(L"str") >= 0 || v.Find(L'"') >= 0 || v.Find(L"getvar") >= 0)
    type = L"CString";
  else if (v.Find(L"read-line") >= 0)
    type = L"CString";
  if (v.Find(L"polar") >= 0 || v.Find(L"point") >= 0) type = L"point";
  if (v.Find(L"ang") >= 0) type = L"double";
  if (v.Find(L"getlength") >= 0 || v.Find(L"getreal") >= 0 || v.Find(L"atof") >= 0 || v.Find(L"float") >= 0)
    type = L"double";
  if (v.Find(L"atoi") >= 0) type = L"int";
  if (v.Find(L"itoa") >= 0) type = L"CString";
  return type;
}

// Deeper forms are not parsed: parser and rewriter recurse once per level.
const int kMaxLispDepth = 1000;

// End of the form opening at open: its balancing ")", or -1.
int FormEnd(const CString& text, int open, int& maxDepth) {
  int depth = 0;
  maxDepth = 0;
  for (int i = open; i < text.GetLength(); ++i) {
    if (text[i] == L'(' && ++depth > maxDepth) maxDepth = depth;
    if (text[i] == L')' && --depth == 0) return i;
  }
  return -1;
}

void AppendUnparsed(CString rest, CString& script) {
  rest.Trim(L' ');
  if (!script.IsEmpty() && script[script.GetLength() - 1] != L'\n') script += L"\n";
  script += L"//" + rest + L"\n";
}

// One pass of the conversion over text; false when the conversion ends.
bool ConvertNextForm(CString& text, CString& script, std::vector<LispNode>* forms) {
  const CString before = text;
  LispNode node;
  const bool ok = ParseLispForm(text, node);
  if (text == before) {
    // Every ")" left stands before the first "(": keep the rest for the user.
    AppendUnparsed(text, script);
    return false;
  }
  if (ok) {
    if (forms) forms->push_back(node);
    script += TranslateLispNode(node);
  }
  return true;
}

bool HoldsBothParens(const CString& text) { return text.Find(L'(') >= 0 && text.Find(L')') >= 0; }

CString ConvertLispToScript(const CString& lispText, std::vector<LispNode>* forms) {
  CString source = lispText;
  for (const wchar_t* br : {L"\r\n", L"\n\r", L"\n", L"\r", L"\t"}) source.Replace(br, L" ");
  CString script;
  LispDeclaredVariables().clear();
  // The parser sees one balanced top-level form at a time, so the rest of a
  // long text is not copied for every form; what it leaves collects in left.
  CString left;
  int pos = 0;
  for (;;) {
    const int open = source.Find(L'(', pos);
    if (open < 0) break;
    int depth = 0;
    const int end = FormEnd(source, open, depth);
    if (depth > kMaxLispDepth) {
      AppendUnparsed(left + source.Mid(pos), script);
      break;
    }
    if (end < 0) {
      // An unclosed form: the rest goes through the parser as it stands.
      CString rest = left + source.Mid(pos);
      while (HoldsBothParens(rest) && ConvertNextForm(rest, script, forms)) {
      }
      break;
    }
    CString chunk = source.Mid(pos, end + 1 - pos);
    pos = end + 1;
    ConvertNextForm(chunk, script, forms);
    left += chunk;
  }
  script.Replace(L"\n\n", L"\n");
  script.Replace(L"\n\n", L"\n");
  script.Replace(L"\n", L"\r\n");
  return script;
}
