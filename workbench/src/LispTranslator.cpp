#include "LispTranslator.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace LispTranslatorImpl {

// The key two texts share when they compare equal without case (the
// comparison stops at a zero character).
std::wstring NoCaseKey(const CString& s) {
  CString lower(s.GetString());
  lower.MakeLower();
  return std::wstring(lower.GetString(), static_cast<size_t>(lower.GetLength()));
}

// A list compared without case, looked up through a hash of its keys so that
// a long text costs no walk over every token seen. The index follows the
// list as others change it: entries added are indexed, a list cut shorter is
// indexed again.
class NoCaseIndex {
 public:
  explicit NoCaseIndex(std::vector<CString>& list) : list_(list) {}
  bool Find(const CString& s, CString* found) {
    Sync();
    const auto it = index_.find(NoCaseKey(s));
    if (it == index_.end()) return false;
    if (found) *found = list_[it->second];
    return true;
  }
  void Add(const CString& s) {
    Sync();
    list_.push_back(s);
    index_.emplace(NoCaseKey(s), list_.size() - 1);
    indexed_ = list_.size();
  }

 private:
  void Sync() {
    if (indexed_ > list_.size()) {
      index_.clear();
      indexed_ = 0;
    }
    for (; indexed_ < list_.size(); ++indexed_) index_.emplace(NoCaseKey(list_[indexed_]), indexed_);
  }
  std::vector<CString>& list_;
  std::unordered_map<std::wstring, size_t> index_;  // the first entry of each key
  size_t indexed_ = 0;
};

NoCaseIndex& TokenCases() {
  static NoCaseIndex index(LispTokenCaseList());
  return index;
}

NoCaseIndex& DeclaredVariables() {
  static NoCaseIndex index(LispDeclaredVariables());
  return index;
}

// A node being rewritten: its children are taken from the front one by one
// without moving the others, so a form of many elements costs each once.
struct Rest {
  struct Children {
    std::vector<LispNode>& all;
    size_t next = 0;
    bool empty() const { return next >= all.size(); }
    size_t size() const { return all.size() - next; }
    LispNode& front() { return all[next]; }
    LispNode& operator[](size_t i) { return all[next + i]; }
  };
  explicit Rest(LispNode& node) : name(node.name), text(node.text), parentName(node.parentName), children{node.children} {}
  const CString& name;
  const CString& text;
  const CString& parentName;
  Children children;
};

CString Translate(LispNode&& node, int depth);

// Deeper forms are not parsed: parser and rewriter recurse once per level.
const int kMaxLispDepth = 1000;

// The Lisp nesting rewritten at most; the parser refuses deeper text first.
const int kMaxTranslateDepth = 1100;

CString TranslateFirstChild(Rest& node, int depth) {
  if (node.children.empty()) return CString();
  LispNode child = std::move(node.children.front());
  node.children.next++;
  return Translate(std::move(child), depth + 1);
}

bool IsList(LispNode& node) { return !node.name.IsEmpty() || !node.children.empty(); }

bool IsArithmetic(const CString& name) {
  return name == L"+" || name == L"-" || name == L"*" || name == L"/";
}

// Translates every child left, joined by sep.
CString JoinRest(Rest& node, const wchar_t* sep, int depth) {
  CString out;
  bool first = true;
  while (!node.children.empty()) {
    CString s = TranslateFirstChild(node, depth);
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
CString Chain(Rest& node, const wchar_t* op, int depth) {
  CString out;
  while (node.children.size() >= 2) {
    CString a = TranslateFirstChild(node, depth);
    CString b = TranslateFirstChild(node, depth);
    out.AppendFormat(L"%s %s %s", a.GetString(), op, b.GetString());
  }
  while (!node.children.empty()) {
    CString a = TranslateFirstChild(node, depth);
    out.AppendFormat(L"%s %s", op, a.GetString());
  }
  return out;
}

// An arithmetic operand that is itself an arithmetic form keeps its grouping.
CString Operand(Rest& node, int depth) {
  if (node.children.empty()) return CString();
  const bool group = IsArithmetic(node.children.front().name);
  CString s = TranslateFirstChild(node, depth);
  if (group) s = L"(" + s + L")";
  return s;
}

CString Block(Rest& node, const wchar_t* keyword, int depth) {
  CString out;
  CString head = TranslateFirstChild(node, depth);
  out.AppendFormat(L"\n%s(%s)\n", keyword, head.GetString());
  CString body = JoinRest(node, L"\n", depth);
  out.AppendFormat(L"{\n\t%s\n}\n", body.GetString());
  return out;
}

CString Setq(Rest& node, int depth) {
  CString out;
  NoCaseIndex& declared = DeclaredVariables();
  while (node.children.size() >= 2) {
    CString var = TranslateFirstChild(node, depth);
    CString value = TranslateFirstChild(node, depth);
    CString type = GuessVariableType(var, value);
    CString listed;
    const bool known = declared.Find(var, &listed);
    if (known) {
      var = listed;
      type.Empty();
    }
    if (value.Left(2) == L"//") value = TypeDefault(type, true) + value;
    out.AppendFormat(L"%s %s = %s;\n", type.GetString(), var.GetString(), value.GetString());
    if (!known) declared.Add(var);
  }
  while (!node.children.empty()) {
    CString x = TranslateFirstChild(node, depth);
    x.Replace(L" ", L" = ");
    out.AppendFormat(L"%s %s;", GuessVariableType(x, x).GetString(), x.GetString());
  }
  return out;
}

CString Command(Rest& node, int depth) {
  CString out;
  const CString first = TranslateFirstChild(node, depth);
  CString cmd = first;
  cmd.MakeLower();
  if (cmd.GetLength() >= 2 && cmd[0] == L'"' && cmd[cmd.GetLength() - 1] == L'"')
    cmd = cmd.Mid(1, cmd.GetLength() - 2);
  if (cmd == L"line") {
    CString start = TranslateFirstChild(node, depth);
    const CString closing = start;
    while (!node.children.empty()) {
      CString p = TranslateFirstChild(node, depth);
      if (p == L"\"\"") continue;
      if (p.CompareNoCase(L"\"line\"") == 0) {
        start = TranslateFirstChild(node, depth);
        continue;
      }
      if (p.CompareNoCase(L"\"c\"") == 0) p = closing;
      out.AppendFormat(L"line(%s, %s);\n", start.GetString(), p.GetString());
      start = p;
    }
    return out;
  }
  CString args = first;
  while (!node.children.empty()) args += L" " + TranslateFirstChild(node, depth);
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
CString ApplyRule(Rest& node, int depth) {
  const CString& n = node.name;
  CString out;
  auto first = [&node, depth]() { return TranslateFirstChild(node, depth); };
  if (n == L"setq") return Setq(node, depth);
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
    out.Format(L"//acprint(%s);", JoinRest(node, L" ", depth).GetString());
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
      out.Format(s.format, JoinRest(node, L" ", depth).GetString());
      return out;
    }
  }
  if (n == L"command") return Command(node, depth);
  if (n == L"and") return Chain(node, L"&&", depth);
  if (n == L"or") return Chain(node, L"||", depth);
  if (n == L"if") {
    if (node.children.size() == 3 && (!IsList(node.children[1]) || !IsList(node.children[2]))) {
      CString a = first(), b = first(), c = first();
      out.Format(L"(%s) ? %s : %s", a.GetString(), b.GetString(), c.GetString());
      return out;
    }
    return Block(node, L"if", depth);
  }
  if (n == L"while") return Block(node, L"while", depth);
  if (n == L"progn") {
    out.Format(L"\t%s\n", JoinRest(node, L"\n", depth).GetString());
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
    out = Operand(node, depth);
    while (!node.children.empty()) {
      CString next = Operand(node, depth);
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
    out.Format(L"point(%s)", JoinRest(node, L",", depth).GetString());
    return out;
  }
  if (n.IsEmpty()) return node.children.empty() ? node.text : CString();
  // Unknown function: kept as a comment behind a default value.
  const CString args = JoinRest(node, L" ", depth);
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

namespace LispTranslatorImpl {

// The elements of a form from the text after its name: tokens between
// blanks and line breaks, in order.
bool SplitArgs(const wchar_t* args, int n, LispNode& node) {
  NoCaseIndex& cases = TokenCases();
  bool on = true;
  for (int pos = 0; pos < n;) {
    int stop = pos;
    while (stop < n && args[stop] != L' ' && args[stop] != L'\n') stop++;
    CString token(args + pos, stop - pos);
    pos = stop + 1;
    if (IsBlankToken(token)) continue;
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
    if (cases.Find(token, &listed))
      token = listed;
    else
      cases.Add(token);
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

// One pass over a text from its first "(". A form is read as if each nested
// form were cut out of the text once read and the form's opening rewritten
// as "(" + name + " " before the rest: what the translator always gave. The
// text is never copied or scanned again for that; only a form left open
// (no ")" after it) has its rewritten text made, once.
struct FormReader {
  enum Outcome { kParsed, kRefused, kUnclosed };
  const wchar_t* s;
  int n;
  int lastClose;               // the last ")" of the text; -1 when none
  std::vector<CString> heads;  // an unclosed form's rewritten openings, innermost first
  int resume = 0;              // where the unclosed text goes on after them

  int NextParen(int i) const {
    while (i < n && s[i] != L'(' && s[i] != L')') ++i;
    return i;
  }

  // What stands between a form's opening and its next nested form.
  void Head(LispNode& node, int start, int cur, int at, bool first) {
    LispNode scratch;
    scratch.level = node.level;
    bool split = false;
    if (first || node.name.IsEmpty()) {
      CString head = first ? CString(s + start, at - start) : L"( " + CString(s + cur, at - cur);
      head.TrimRight(L' ');
      head.TrimLeft(L'(');
      if (!head.IsEmpty()) split = SplitLispList(head, scratch);
    } else {
      // "name args": the name is the one held; args alone add elements, and
      // blanks alone leave the name as it is.
      scratch.name = node.name;
      split = SplitArgs(s + cur, at - cur, scratch);
      if (!split) {
        int k = cur;
        while (k < at && s[k] == L' ') ++k;
        split = k == at;
      }
    }
    if (!split) return;
    node.name = scratch.name;
    node.text = scratch.text;
    for (LispNode& c : scratch.children) {
      c.parentName = node.name;
      node.children.push_back(std::move(c));
    }
  }

  // The form whose "(" is at start, at nesting depth (the top form 0); end
  // receives the index after its ")".
  Outcome Read(int start, int depth, LispNode& node, int& end) {
    if (depth > kMaxLispDepth) {
      resume = start;
      return kUnclosed;
    }
    bool first = true;
    int cur = start + 1;
    for (;;) {
      if (lastClose < cur) {
        if (first) {
          resume = start;
        } else {
          heads.push_back(L"(" + node.name + L" ");
          resume = cur;
        }
        return kUnclosed;
      }
      const int at = NextParen(cur);
      if (s[at] == L')') {
        end = at + 1;
        bool ok;
        if (first)
          ok = SplitLispList(CString(s + start, at + 1 - start), node);
        else if (node.name.IsEmpty())
          ok = SplitLispList(L"( " + CString(s + cur, at + 1 - cur), node);
        else
          ok = SplitArgs(s + cur, at - cur, node);
        return ok ? kParsed : kRefused;
      }
      Head(node, start, cur, at, first);
      LispNode child;
      child.level = depth + 2;
      int childEnd = 0;
      const Outcome o = Read(at, depth + 1, child, childEnd);
      if (o == kUnclosed) {
        heads.push_back(L"(" + node.name + L" ");
        return kUnclosed;
      }
      if (o == kParsed) {
        child.level = node.level + 1;
        child.parentName = node.name;
        node.children.push_back(std::move(child));
      }
      cur = childEnd;
      first = false;
    }
  }
};

CString Translate(LispNode&& node, int depth) {
  if (depth > kMaxTranslateDepth) return CString();
  Rest rest(node);
  CString out = ApplyRule(rest, depth);
  while (!rest.children.empty()) {
    CString s = TranslateFirstChild(rest, depth);
    if (!out.IsEmpty() && out[out.GetLength() - 1] != L'\n') out += L"\n";
    out += s;
  }
  return out;
}

}  // namespace LispTranslatorImpl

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
  return SplitArgs(args.GetString(), args.GetLength(), node);
}

bool ParseLispForm(CString& text, LispNode& node) {
  const int start = text.Find(L'(');
  if (start < 0) return true;
  FormReader reader{text.GetString(), text.GetLength(), text.ReverseFind(L')'), {}, 0};
  int end = 0;
  const FormReader::Outcome o = reader.Read(start, 0, node, end);
  if (o == FormReader::kUnclosed) {
    // The text as the cut-and-rewrite reading leaves it.
    CString left = text.Left(start);
    for (auto it = reader.heads.rbegin(); it != reader.heads.rend(); ++it) left += *it;
    left += text.Mid(reader.resume);
    text = left;
    return false;
  }
  text = text.Left(start) + text.Mid(end);
  return o == FormReader::kParsed;
}

CString TranslateFirstChild(LispNode& node) {
  if (node.children.empty()) return CString();
  LispNode child = std::move(node.children.front());
  node.children.erase(node.children.begin());
  return Translate(std::move(child), 0);
}

CString TranslateLispNode(const LispNode& source) {
  LispNode node = source;
  return Translate(std::move(node), 0);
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
    script += Translate(std::move(node), 0);
  }
  return true;
}

bool HoldsBothParens(const CString& text) { return text.Find(L'(') >= 0 && text.Find(L')') >= 0; }

// Longer texts are refused: the tree of a text takes some hundred bytes a
// character at worst, and no Lisp program comes near this.
const int kMaxLispChars = 4 << 20;

CString ConvertLispToScript(const CString& lispText, std::vector<LispNode>* forms) {
  if (lispText.GetLength() > kMaxLispChars) {
    CString refused;
    refused.Format(L"//Lisp 文本有 %d 个字符，超过可转换的 %d 个字符，未转换\r\n", lispText.GetLength(), kMaxLispChars);
    return refused;
  }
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
