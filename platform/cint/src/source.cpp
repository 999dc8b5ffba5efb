/*
 * Turns the text of a CINT script into code a C++ compiler takes, and measures or reads it
 * beforehand. fixText works on raw bytes: it converts the encoding through Recoder and recodeBody
 * and renumbers line directives. withinNesting, wrap and holdValues each run lex over their own
 * argument and work on byte ranges into that very string, so a token list is of no use once the
 * text has been rewritten. wrap and holdValues copy the source through and change only the
 * stretches they pick. parseDescriptor, cppType and argKind stand apart and read function
 * parameter descriptions by type letter. Nothing is kept between calls except constant tables;
 * wrap's counter belongs to the caller.
 */
#include "source.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <climits>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include <windows.h>
#include <zkwin.h>

namespace cint_src {

namespace {

// The argument is an unsigned char because std::isalpha is undefined for negative values other
// than EOF. Bytes from 0x80 up are not relied on here: lex tests for them separately.
bool isIdStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '$'; }
bool isId(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$'; }

// At a line start (only blanks before)?
bool atLineStart(const std::string& s, size_t i) {
  // Walks back over blanks until a line feed or the start of the text, which counts as a line
  // start too. Only blanks are passed over, so a '#' after a block comment on the same line is not
  // taken for a directive.
  while (i > 0) {
    char c = s[i - 1];
    if (c == '\n') return true;
    if (c != ' ' && c != '\t' && c != '\r') return false;
    --i;
  }
  return true;
}

// End of a preprocessor directive starting at i (index of the line feed or
// the end), honouring backslash-newline continuations.
size_t directiveEnd(const std::string& s, size_t i) {
  while (i < s.size() && s[i] != '\n') {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
      i += 2;
      continue;
    }
    // A block comment inside a directive may span lines, and its line feeds do not end the
    // directive. One that is not closed takes the rest of the text.
    if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      if (e == std::string::npos) return s.size();
      i = e + 2;
      continue;
    }
    ++i;
  }
  return i;
}

}  // namespace

namespace {

// ASCII is settled by the first test, so the system call is made only for high bytes.
bool isLead(unsigned char c) { return c >= 0x80 && IsDBCSLeadByteEx(CP_ACP, c); }

// Length of the character at i: 2 for a lead byte with its trail byte.
size_t charLen(const std::string& s, size_t i) {
  // A line feed is not accepted as a trail byte, so a stray lead byte at the end of a line cannot
  // swallow it and join two lines. A lead byte that ends the text has length 1.
  return isLead((unsigned char)s[i]) && i + 1 < s.size() && s[i + 1] != '\n' ? 2 : 1;
}

bool allAscii(const std::string& s) {
  for (char c : s)
    if ((unsigned char)c >= 0x80) return false;
  return true;
}

// Writes three digits whatever the value, as an octal escape takes at most three: 0xE9 followed by
// the text "1" becomes \3511, which reads as \351 and then 1. A shorter or a hexadecimal escape
// could absorb the digit after it.
void octal(std::string& out, unsigned char c) {
  char b[8];
  std::snprintf(b, sizeof b, "\\%03o", c);
  out += b;
}

// The literal's prefix (L, u, U, u8, each optionally followed by R) ends
// right before the quote at q; its start, or q when there is none.
size_t prefixStart(const std::string& s, size_t q) {
  // Takes the whole word before the quote and compares it as one, so the L of a longer name such
  // as xL is no prefix.
  size_t b = q;
  while (b > 0 && isId((unsigned char)s[b - 1])) --b;
  std::string p = s.substr(b, q - b);
  static const char* known[] = {"L", "u", "U", "u8", "R", "LR", "uR", "UR", "u8R"};
  for (const char* k : known)
    if (p == k) return b;
  return q;
}

// Gathers plain text and converts it in one piece, so a double-byte character is not cut by the
// borders of separate appends. It writes into the caller's string, which must outlive it, and has
// no destructor that flushes: whoever uses it calls flush at the end or loses the last stretch.
class Recoder {
 public:
  explicit Recoder(std::string& out) : out_(out) {}

  // Plain code and comments: the ANSI code page to UTF-8.
  void plain(const std::string& s, size_t b, size_t e) { pending_.append(s, b, e - b); }

  // The waiting plain text goes out first, or the literal would overtake the code before it. The
  // text is added without conversion, as the callers have already turned its high bytes into
  // escapes.
  void literal(const std::string& text) {
    flush();
    out_ += text;
  }

  void flush() {
    if (pending_.empty()) return;
    // ASCII reads the same in UTF-8, so the round trip through wide characters is made only when a
    // high byte is there.
    out_ += allAscii(pending_) ? pending_ : ZkToUtf8(ZkFromAnsi(pending_));
    pending_.clear();
  }

 private:
  std::string& out_;
  std::string pending_;
};

// Converts code that is not a preprocessor directive: comments and names to
// UTF-8; narrow literals keep their bytes, written as octal escapes, so the
// script's texts stay in the ANSI code page; prefixed (wide or UTF) literals
// are converted, so their characters are the intended ones.
void recodeBody(const std::string& s, size_t i, size_t n, Recoder& r) {
  // Start of the text not yet handed to r. Names and comments merely move i on; when a literal is
  // met, all from here up to its prefix is handed over at once. The last stretch stays pending in
  // r until the caller flushes it.
  size_t plainFrom = i;
  while (i < n) {
    unsigned char c = s[i];
    if (c == '/' && i + 1 < n && (s[i + 1] == '/' || s[i + 1] == '*')) {
      size_t e;
      if (s[i + 1] == '/') {
        e = i;
        while (e < n && s[e] != '\n') e += charLen(s, e);
      } else {
        e = s.find("*/", i + 2);
        // The search runs over the whole of s, while this call may cover only a part of it, so an
        // end beyond n is cut back to n.
        e = e == std::string::npos || e + 2 > n ? n : e + 2;
      }
      i = e;
      continue;
    }
    if (c != '"' && c != '\'') {
      i += charLen(s, i);
      continue;
    }
    size_t pre = prefixStart(s, i);
    std::string prefix = s.substr(pre, i - pre);
    bool raw = !prefix.empty() && prefix.back() == 'R';
    // Narrow means the script sees the bytes themselves. R alone is raw and narrow; LR or u8R is
    // raw but not narrow, and its text is converted with the code around it.
    bool narrow = prefix.empty() || prefix == "R";
    if (raw && c == '"') {
      size_t open = s.find('(', i);
      if (open == std::string::npos || open >= n) {
        ++i;
        continue;
      }
      // The closing mark is built from the opening one: R"ab(x)ab" is searched for )ab", so a
      // plain )" inside the text does not end it.
      std::string delim = ")" + s.substr(i + 1, open - i - 1) + "\"";
      size_t close = s.find(delim, open);
      size_t e = close == std::string::npos || close + delim.size() > n ? n : close + delim.size();
      r.plain(s, plainFrom, pre);
      std::string body = s.substr(pre, e - pre);
      // Inside a raw literal an escape would be ordinary text, so octal escapes cannot be used
      // there. Only a narrow one with high bytes has to be rewritten as ordinary literals; the
      // others keep their form.
      if (!narrow || allAscii(body)) {
        r.plain(s, pre, e);
        r.flush();
      } else {
        // One ordinary literal per line of the raw one: lines stay put.
        size_t cb = open + 1, ce = close == std::string::npos ? e : close;
        std::string lit = "\"";
        for (size_t k = cb; k < ce; ++k) {
          unsigned char x = s[k];
          // The literal is closed and a new one opened on the next line; the compiler joins
          // adjacent literals. A raw text of a, line feed, b becomes "a\n" on one line and "b" on
          // the next, with the same value and the same line count.
          if (x == '\n') lit += "\\n\"\n\"";
          else if (x == '\\') lit += "\\\\";
          else if (x == '"') lit += "\\\"";
          else if (x == '\r') lit += "\\r";
          else if (x >= 0x80) octal(lit, x);
          else lit += (char)x;
        }
        r.literal(lit + "\"");
      }
      i = plainFrom = e;
      continue;
    }
    // An ordinary literal: to its closing quote on the same line.
    size_t e = i + 1;
    // Steps by whole characters, since the trail byte of a double-byte character can equal a
    // backslash. An escape takes its backslash and the character after it, so an escaped quote
    // does not end the literal and a backslash before a line feed carries it on to the next line.
    while (e < n && s[e] != (char)c && s[e] != '\n') {
      if (s[e] == '\\' && e + 1 < n) e += 1 + charLen(s, e + 1);
      else e += charLen(s, e);
    }
    // An unclosed literal stops before the line feed, which remains for the plain text after it.
    if (e < n && s[e] == (char)c) ++e;
    r.plain(s, plainFrom, pre);
    if (narrow) {
      r.plain(s, pre, i);
      std::string lit;
      for (size_t k = i; k < e;) {
        unsigned char x = s[k];
        size_t len = charLen(s, k);
        if (x == '\\' && k + 1 < e && (unsigned char)s[k + 1] < 0x80) {
          lit.append(s, k, 2);  // an escape as written
          k += 2;
          continue;
        }
        // Both bytes of a double-byte character: its trail byte may be a
        // backslash, which must not escape what follows.
        for (size_t j = 0; j < len; ++j) {
          unsigned char y = s[k + j];
          // With a length of 2 both bytes are escaped, even an ASCII trail byte: 0x83 0x5C becomes
          // \203\134.
          if (y >= 0x80 || len > 1) octal(lit, y);
          else lit += (char)y;
        }
        k += len;
      }
      r.literal(lit);
    } else {
      r.plain(s, pre, e);
      r.flush();
    }
    i = plainFrom = e;
  }
  r.plain(s, plainFrom, n);
}

}  // namespace

// Walks the text once, stepping over literals and comments, and cuts it at the directives. The
// code between two directives goes to recodeBody, which scans it again to convert it; each
// directive is cut out, renumbered if need be and converted by itself. The pieces go to one
// Recoder in source order.
std::string fixText(const std::string& in) {
  // A file marked as UTF-8 is taken as such: back to the code page first, so
  // that its texts reach the script as every other text does.
  std::string s = in.compare(0, 3, "\xEF\xBB\xBF") == 0 ? ZkToAnsi(ZkFromUtf8(in.substr(3))) : in;
  std::string out;
  out.reserve(s.size() + 16);
  Recoder r(out);
  size_t i = 0, n = s.size(), from = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c == '"' || c == '\'' || (c == '/' && i + 1 < n && (s[i + 1] == '/' || s[i + 1] == '*'))) {
      // Skip literals and comments so that a '#' inside them is no directive.
      size_t e = i + 1;
      if (c == '/' && s[i + 1] == '/') {
        while (e < n && s[e] != '\n') e += charLen(s, e);
      } else if (c == '/') {
        size_t x = s.find("*/", i + 2);
        e = x == std::string::npos ? n : x + 2;
      } else {
        size_t pre = prefixStart(s, i);
        // Must find the same end as recodeBody does for a raw literal, as a line inside it may
        // begin with '#'. Without an opening parenthesis only the quote is stepped over.
        if (c == '"' && pre < i && s[i - 1] == 'R') {
          size_t open = s.find('(', i);
          if (open != std::string::npos) {
            std::string delim = ")" + s.substr(i + 1, open - i - 1) + "\"";
            size_t x = s.find(delim, open);
            e = x == std::string::npos ? n : x + delim.size();
          }
        } else {
          while (e < n && s[e] != (char)c && s[e] != '\n') {
            if (s[e] == '\\' && e + 1 < n) e += 1 + charLen(s, e + 1);
            else e += charLen(s, e);
          }
          if (e < n && s[e] == (char)c) ++e;
        }
      }
      i = e;
      continue;
    }
    if (c == '#' && atLineStart(s, i)) {
      // What lies between the last directive and this one goes first, so the output keeps the
      // order of the source.
      recodeBody(s, from, i, r);
      size_t e = directiveEnd(s, i);
      std::string d = s.substr(i, e - i);
      // "#line N ..." / "# N ...": CINT numbers the next line N + 1.
      size_t p = 1;
      while (p < d.size() && (d[p] == ' ' || d[p] == '\t')) ++p;
      size_t q = p;
      if (d.compare(p, 4, "line") == 0 && (p + 4 >= d.size() || !isId(d[p + 4]))) q = p + 4;
      size_t rr = q;
      while (rr < d.size() && (d[rr] == ' ' || d[rr] == '\t')) ++rr;
      size_t t = rr;
      while (t < d.size() && std::isdigit((unsigned char)d[t])) ++t;
      // At most nine digits are renumbered, so the value plus one fits an int. A longer number, or
      // a line directive without one, stays as written.
      if (q != p && t > rr && t - rr < 10) {
        long v = std::strtol(d.substr(rr, t - rr).c_str(), nullptr, 10);
        d = d.substr(0, rr) + std::to_string(v + 1) + d.substr(t);
      }
      // recodeBody would turn high bytes in a quoted name into octal escapes, and a header name
      // has no such escapes. Only seven characters are compared, so include_next comes this way
      // too.
      if (d.compare(p, 7, "include") == 0) {
        // A file name, not a literal: UTF-8 as the file system has it.
        r.plain(d, 0, d.size());
        r.flush();
      } else {
        recodeBody(d, 0, d.size(), r);
      }
      // e is the index of the line feed that ends the directive; it is left to the next stretch,
      // so the line count stays.
      i = from = e;
      continue;
    }
    i += charLen(s, i);
  }
  recodeBody(s, from, n, r);
  r.flush();
  return out;
}

namespace {

// A half-open range of bytes, from b up to but not including e, in the string given to lex. No
// text is copied, so that string must stay unchanged while its tokens are used. Blanks and
// comments outside directives yield no token.
struct Tok {
  enum Kind { Ident, Number, Literal, Punct, Directive } kind;
  size_t b, e;
};

// Splits code into tokens in source order, without overlap. Apart from "::" each punctuation mark
// is a token of one character: "->" gives two, and so does ">>", which lets wrap count the ends of
// nested template arguments one by one. Two tokens touch when the e of one equals the b of the
// next; prefixes of literals are recognised by that.
std::vector<Tok> lex(const std::string& s) {
  std::vector<Tok> v;
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = s[i];
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    if (c == '#' && atLineStart(s, i)) {
      size_t e = directiveEnd(s, i);
      v.push_back({Tok::Directive, i, e});
      i = e;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? n : e + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      size_t b = i;
      // The prefix has already been pushed as a token ending at this quote. It is replaced by one
      // literal from the prefix to the closing mark, so brackets and semicolons in the raw text do
      // not reach the callers.
      if (c == '"' && i > 0 && s[i - 1] == 'R' && !v.empty() && v.back().e == i) {
        size_t open = s.find('(', i);
        if (open != std::string::npos) {
          std::string delim = ")" + s.substr(i + 1, open - i - 1) + "\"";
          size_t e = s.find(delim, open);
          e = e == std::string::npos ? n : e + delim.size();
          v.back() = {Tok::Literal, v.back().b, e};
          i = e;
          continue;
        }
      }
      ++i;
      while (i < n && s[i] != (char)c && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < n) ++i;
        ++i;
      }
      if (i < n && s[i] == (char)c) ++i;
      // A prefix such as L or u8 lexed as an identifier joins the literal.
      if (!v.empty() && v.back().kind == Tok::Ident && v.back().e == b) {
        v.back() = {Tok::Literal, v.back().b, i};
      } else {
        v.push_back({Tok::Literal, b, i});
      }
      continue;
    }
    // High bytes count as letters, so a name in UTF-8, as fixText writes it, is one identifier.
    if (isIdStart(c) || c >= 0x80) {
      size_t b = i;
      while (i < n && (isId((unsigned char)s[i]) || (unsigned char)s[i] >= 0x80)) ++i;
      v.push_back({Tok::Ident, b, i});
      continue;
    }
    if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit((unsigned char)s[i + 1]))) {
      size_t b = i;
      // A sign belongs to the number only right after an exponent letter: 1e-5 is one token, 1-5
      // is three. The look at s[i - 1] stays within the token, since its first character is a
      // digit or a point.
      while (i < n && (isId((unsigned char)s[i]) || s[i] == '.' || s[i] == '\'' ||
                       ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E' ||
                                                         s[i - 1] == 'p' || s[i - 1] == 'P'))))
        ++i;
      v.push_back({Tok::Number, b, i});
      continue;
    }
    if (c == ':' && i + 1 < n && s[i + 1] == ':') {
      v.push_back({Tok::Punct, i, i + 2});
      i += 2;
      continue;
    }
    v.push_back({Tok::Punct, i, i + 1});
    ++i;
  }
  return v;
}

// "#line N" or "#line N "file"": the number and the file ("" when none).
bool lineDirective(const std::string& s, size_t b, size_t e, int& n, std::string& file) {
  // b is the index of the '#'. The form without the word line gives false. file is set only when a
  // quoted name follows, so a caller can tell "no name" by passing an empty string.
  size_t i = b + 1;
  while (i < e && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (s.compare(i, 4, "line") != 0) return false;
  i += 4;
  while (i < e && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i >= e || !std::isdigit((unsigned char)s[i])) return false;
  n = std::atoi(s.c_str() + i);
  while (i < e && std::isdigit((unsigned char)s[i])) ++i;
  while (i < e && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < e && s[i] == '"') {
    std::string f;
    for (++i; i < e && s[i] != '"'; ++i) {
      // A backslash is dropped and the character after it taken as it is, so an escaped quote does
      // not end the name.
      if (s[i] == '\\' && i + 1 < e) ++i;
      f += s[i];
    }
    file = f;
  }
  return true;
}

}  // namespace

// Estimates how deeply a compiler would recurse, from the tokens alone. Three measures are taken:
// open brackets, the length of an else-if chain and the tokens of one statement. The largest goes
// to deepest; only the last two have a limit and can give false. issue is written only then.
bool withinNesting(const std::string& code, NestingIssue& issue, long* deepest) {
  const std::vector<Tok> toks = lex(code);
  long deep = 0;
  // Hands the result over in its destructor, so the early returns report the depth reached as
  // well. It refers to deep and is declared after it, so it is destroyed first.
  struct Report {
    long& deep;
    long* out;
    ~Report() {
      if (out) *out = deep;
    }
  } report{deep, deepest};
  int line = 1;
  std::string file;
  size_t pos = 0;
  // Moves only forward, so each character is looked at once however many tokens there are. line is
  // the line of the token about to be judged, as messages need it.
  auto advance = [&](size_t to) {
    for (; pos < to && pos < code.size(); ++pos)
      if (code[pos] == '\n') ++line;
  };
  std::vector<char> brackets;
  // Per brace level: the else-if chain under way and whether the last
  // token ended a statement.
  struct Level {
    long chain = 0;
    bool ended = false;
  };
  // Starts with one level for the text outside braces, and a '}' too many does not remove it, so
  // levels.back() is valid throughout.
  std::vector<Level> levels(1);
  long run = 0;
  for (const Tok& t : toks) {
    advance(t.b);
    if (t.kind == Tok::Directive) {
      int n = 0;
      std::string f;
      if (lineDirective(code, t.b, t.e, n, f)) {
        advance(t.e);
        line = n - 1;  // the line feed ending the directive makes it n
        if (!f.empty()) file = f;
      }
      continue;
    }
    const char c = t.kind == Tok::Punct && t.e == t.b + 1 ? code[t.b] : 0;
    Level& lv = levels.back();
    // The first token after a finished statement decides: else lengthens the chain, anything else
    // ends it. In "if (a) x; else if (b) y; else z;" the two else make chain 1, then 2. A
    // semicolon is passed over, so an empty statement does not decide.
    if (lv.ended && c != ';') {
      lv.ended = false;
      if (t.kind == Tok::Ident && code.compare(t.b, t.e - t.b, "else") == 0) {
        deep = std::max(deep, lv.chain + 1);
        if (++lv.chain > kMaxElseChain) {
          issue = {file, line,
                   "an else-if chain longer than " + std::to_string(kMaxElseChain) + " is too deep to compile"};
          return false;
        }
      } else {
        lv.chain = 0;
      }
    }
    const char inner = brackets.empty() ? 0 : brackets.back();
    switch (c) {
      case '{':
        brackets.push_back('{');
        deep = std::max(deep, (long)brackets.size());
        // The push may move the levels, after which lv no longer refers to one; the case leaves by
        // continue without touching it again.
        levels.push_back(Level());
        run = 0;
        continue;
      case '}':
        if (!brackets.empty()) brackets.pop_back();
        if (levels.size() > 1) levels.pop_back();
        // The mark goes to the level outside the block, where an else would follow.
        levels.back().ended = true;
        run = 0;
        continue;
      case '(':
      case '[':
        brackets.push_back(c);
        deep = std::max(deep, (long)brackets.size());
        break;
      case ')':
      case ']':
        if (!brackets.empty()) brackets.pop_back();
        break;
      case ';':
        run = 0;
        // The semicolons in the head of a for do not end a statement.
        if (inner != '(') lv.ended = true;
        continue;
      case ',':
        // List separators: lists are read in a loop, not recursively.
        if (inner) {
          // A long initialiser list therefore does not add up: only the tokens between two commas
          // count. Outside all brackets a comma counts like other tokens.
          run = 0;
          continue;
        }
        break;
      default:
        break;
    }
    deep = std::max(deep, run + 1);
    // A statement of exactly kMaxStatementTokens tokens still passes; the next token fails it.
    if (++run > kMaxStatementTokens) {
      issue = {file, line,
               "a statement of more than " + std::to_string(kMaxStatementTokens) +
                   " tokens (a very long expression or deeply nested statements) is too deep to compile"};
      return false;
    }
  }
  return true;
}

namespace {

// Words that make a chunk a statement when it begins with one. Without them "delete p;" or "goto
// end;" would look like a type followed by a name, and so like a declaration. A statement that
// begins with one does not give the input's value either.
const std::set<std::string>& stmtKeywords() {
  static const std::set<std::string> k = {
      "if", "for", "while", "do", "switch", "return", "break", "continue", "goto",
      "try", "throw", "case", "default", "else", "catch", "delete"};
  return k;
}

// Looked up for the first token only, and final: "double(3);" counts as a declaration as well.
const std::set<std::string>& declKeywords() {
  static const std::set<std::string> k = {
      "struct", "class", "union", "enum", "typedef", "using", "namespace", "template",
      "extern", "static", "const", "constexpr", "inline", "unsigned", "signed",
      "volatile", "auto", "register", "thread_local", "int", "double", "float",
      "char", "bool", "long", "short", "void", "wchar_t", "char16_t", "char32_t",
      "__attribute__", "friend", "virtual", "explicit", "typename", "decltype",
      "mutable", "static_assert", "__int64"};
  return k;
}

struct Chunk {
  enum Kind { Directive, Decl, Stmt } kind;
  size_t first, last;  // token indexes, inclusive
  bool terminated;     // ends in ';' or a block
  bool expr;           // expression statement
  bool funcDef;        // function definition
};

}  // namespace

// Splits the input into top-level chunks, marks each as declaration or statement, gathers edits
// and applies them in one pass. Declarations stay at namespace scope. Each run of statements
// between them becomes the body of a lambda called in the initialiser of a static int; as the
// globals of one translation unit are initialised in order, statements and declarations take
// effect in source order. counter numbers these ints, so inputs that share it get distinct names.
// With statements false all chunks but directives are declarations.
Wrapped wrap(const std::string& s, bool statements, long& counter,
             const IncludeResolver& resolver) {
  Wrapped w;
  std::vector<Tok> t = lex(s);
  auto text = [&](size_t k) { return s.substr(t[k].b, t[k].e - t[k].b); };
  // False beyond the last token, so looking ahead needs no check of its own.
  auto is = [&](size_t k, const char* x) {
    return k < t.size() && t[k].e - t[k].b == std::strlen(x) &&
           s.compare(t[k].b, t[k].e - t[k].b, x) == 0;
  };

  // Split into top-level chunks.
  std::vector<Chunk> chunks;
  size_t k = 0;
  while (k < t.size()) {
    if (t[k].kind == Tok::Directive) {
      chunks.push_back({Chunk::Directive, k, k, true, false, false});
      ++k;
      continue;
    }
    size_t first = k;
    std::string head = t[k].kind == Tok::Ident ? text(k) : std::string();
    bool headPunctBrace = is(k, "{");
    int depth = 0;
    bool assign = false, funcDef = false, terminated = false;
    // Runs until the chunk ends and leaves k one past its last token. A break skips the loop's own
    // step, so each end moves k on by hand.
    for (; k < t.size(); ++k) {
      if (t[k].kind != Tok::Punct) continue;
      char c = s[t[k].b];
      if (c == '(' || c == '[' || c == '{') {
        // Tells a function's body from other braces: "int f(int a = 1) {" is one, as its '=' lies
        // inside parentheses and does not set assign. "auto g = [](int a) {" is none, so that
        // chunk goes on to its semicolon.
        if (c == '{' && depth == 0 && k > first) {
          bool afterParen = is(k - 1, ")") || is(k - 1, "const") || is(k - 1, "noexcept") ||
                            is(k - 1, "override") || is(k - 1, "final");
          funcDef = afterParen && !assign;
        }
        ++depth;
      } else if (c == ')' || c == ']' || c == '}') {
        if (depth > 0) --depth;
        if (c == '}' && depth == 0) {
          if (headPunctBrace) { terminated = true; ++k; break; }
          if (stmtKeywords().count(head)) {
            // The block of a do is followed by its while, so the chunk ends at the semicolon after
            // that. In the same way the next two lines keep else and catch with the block before
            // them.
            if (head == "do") continue;
            if (head == "if" && is(k + 1, "else")) continue;
            if ((head == "try" || head == "catch") && is(k + 1, "catch")) continue;
            if (head == "if" || head == "for" || head == "while" || head == "switch" ||
                head == "try" || head == "catch" || head == "else") {
              terminated = true; ++k; break;
            }
            continue;
          }
          // A type's closing brace does not end the chunk, as declarators may follow: "struct A {
          // int n; } a;" runs to the semicolon.
          if (head == "namespace" || head == "extern" || (funcDef && head != "struct" &&
              head != "class" && head != "union" && head != "enum" && head != "typedef")) {
            terminated = true; ++k; break;
          }
        }
      } else if (c == '=' && depth == 0) {
        assign = true;
      } else if (c == ';' && depth == 0) {
        // "if (a) x; else y;" is cut in two here, which does no harm: both parts are statements,
        // fall into the same lambda, and nothing is inserted between them.
        terminated = true;
        ++k;
        break;
      }
    }
    size_t last = k - 1;
    if (k > t.size()) last = t.size() - 1;

    // Declaration or statement?
    bool decl;
    if (!statements) {
      decl = true;
    } else if (headPunctBrace || stmtKeywords().count(head)) {
      decl = false;
    } else if (declKeywords().count(head)) {
      decl = true;
    } else if (t[first].kind == Tok::Ident || is(first, "::")) {
      // Tries to read a type: names joined by "::", each perhaps with template arguments, then
      // '*', '&' and qualifiers. With an identifier after it the chunk is a declaration. So
      // "vector<int> v;" and "a * b;" are declarations, "f(x);" and "n = 3;" statements.
      size_t i = first;
      bool ok = true;
      while (true) {
        if (is(i, "::")) ++i;
        if (i > last || t[i].kind != Tok::Ident) { ok = false; break; }
        ++i;
        if (is(i, "<")) {
          int d = 0;
          size_t j = i;
          for (; j <= last; ++j) {
            // Parentheses count along with angle brackets. When a semicolon or brace comes before
            // the level is back at 0, the '<' was a comparison, as in "a < b;", and the chunk is a
            // statement.
            if (is(j, "<") || is(j, "(")) ++d;
            else if (is(j, ">") || is(j, ")")) { if (--d == 0) break; }
            else if (is(j, ";") || is(j, "{")) { j = last + 1; break; }
          }
          if (j > last) { ok = false; break; }
          i = j + 1;
        }
        if (!is(i, "::")) break;
      }
      if (ok) {
        while (i <= last && (is(i, "*") || is(i, "&") || is(i, "const") || is(i, "volatile"))) ++i;
        decl = i <= last && t[i].kind == Tok::Ident && !stmtKeywords().count(text(i));
      } else {
        decl = false;
      }
    } else {
      decl = false;
    }
    bool expr = !decl && !headPunctBrace && !stmtKeywords().count(head);
    chunks.push_back({decl ? Chunk::Decl : Chunk::Stmt, first, last, terminated, expr, funcDef});
  }

  // Edits, as (position, length to drop, text to insert), in order.
  struct Edit { size_t pos, drop; std::string ins; };
  // Positions refer to the unedited text, so edits may be gathered in whatever order the steps
  // below find them. Only for edits at one position does the order of pushing matter.
  std::vector<Edit> edits;

  // #include handling (anywhere) and top-level static/inline.
  for (const Chunk& c : chunks) {
    if (c.kind == Chunk::Decl) w.hasDecls = true;
    if (c.kind == Chunk::Decl && t[c.first].kind == Tok::Ident) {
      // Only the specifiers before the declarator: stop at the first '(' '=' '{' ';'.
      for (size_t i = c.first; i <= c.last; ++i) {
        if (is(i, "(") || is(i, "=") || is(i, "{") || is(i, ";") || is(i, "<")) break;
        // Blanks of the same length take the word's place, so the columns of the rest of the line
        // stay. Both words would otherwise change how the name is linked or whether code for it is
        // emitted.
        if (is(i, "static") || is(i, "inline"))
          edits.push_back({t[i].b, t[i].e - t[i].b, std::string(t[i].e - t[i].b, ' ')});
      }
    }
  }
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind != Tok::Directive || !resolver) continue;
    std::string d = s.substr(t[i].b, t[i].e - t[i].b);
    size_t p = 1;
    while (p < d.size() && (d[p] == ' ' || d[p] == '\t')) ++p;
    if (d.compare(p, 7, "include") != 0) continue;
    p += 7;
    while (p < d.size() && (d[p] == ' ' || d[p] == '\t')) ++p;
    // include_next and an include of a macro drop out here, since neither has a quote or '<' at
    // this place; they stay as written.
    if (p >= d.size() || (d[p] != '"' && d[p] != '<')) continue;
    char close = d[p] == '"' ? '"' : '>';
    size_t q = d.find(close, p + 1);
    if (q == std::string::npos) continue;
    IncludeChoice ch = resolver(d.substr(p + 1, q - p - 1), close == '>');
    // The whole directive is replaced, in the quoted form even if it had angle brackets.
    if (ch.kind == IncludeChoice::Rewrite) {
      std::string esc;
      for (char x : ch.path) { if (x == '"' || x == '\\') esc += '\\'; esc += x; }
      edits.push_back({t[i].b, t[i].e - t[i].b, "#include \"" + esc + "\""});
    } else if (ch.kind == IncludeChoice::Hoist) {
      // The caller receives the directive and places it itself. Here it is blanked with its line
      // feeds kept, so the lines below keep their numbers.
      w.hoisted.push_back(d);
      std::string blank;
      for (char x : d) blank += x == '\n' ? '\n' : ' ';
      edits.push_back({t[i].b, t[i].e - t[i].b, blank});
    }
  }

  if (statements) {
    // The last non-directive chunk gives the value when it is an expression.
    int valueChunk = -1;
    for (int i = (int)chunks.size() - 1; i >= 0; --i) {
      if (chunks[i].kind == Chunk::Directive) continue;
      // Only the last chunk that is no directive is considered: in "f(x); int n;" the declaration
      // comes last and there is no value.
      if (chunks[i].kind == Chunk::Stmt && chunks[i].expr) valueChunk = i;
      break;
    }
    bool open = false;
    size_t lastStmtEnd = 0;
    auto openGroup = [&](size_t pos) {
      // The lambda called in place: passed as a function pointer it also
      // compiled its conversion and invoker, two functions more per group.
      // The call of a function that is not constexpr comes first: clang
      // tries a global's initializer as a constant expression, and would
      // run the statements' loops in its evaluator up to its step limit
      // (seconds for a loop over locals) before compiling them.
      edits.push_back({pos, 0, "static int __cint_s" + std::to_string(++counter) +
                                   " = (::__cint::runtime(), []() -> void {"});
      open = true;
    };
    auto closeGroup = [&]() {
      // Inserted at the end of the last statement's last token: before a trailing line comment,
      // which would hide it, and before directives that stand ahead of the next declaration.
      edits.push_back({lastStmtEnd, 0, "}(), 0);"});
      open = false;
    };
    for (size_t i = 0; i < chunks.size(); ++i) {
      const Chunk& c = chunks[i];
      // A directive neither opens nor closes a group, so one between two statements stays inside
      // the lambda's text.
      if (c.kind == Chunk::Directive) continue;
      if (c.kind == Chunk::Decl) {
        if (open) closeGroup();
        continue;
      }
      if (!open) openGroup(t[c.first].b);
      size_t end = t[c.last].e;
      if ((int)i == valueChunk) {
        w.hasValue = true;
        // "n + 1;" becomes "::__cint::value((((n + 1)), ::__cint::V()));". The inner parentheses
        // keep a comma of the script's own within the left operand, and the outer pair makes the
        // whole a single argument. For an expression of type void the built-in comma yields the
        // right operand, so there is still something to pass.
        edits.push_back({t[c.first].b, 0, "::__cint::value(((("});
        if (c.terminated && is(c.last, ";")) {
          edits.push_back({t[c.last].b, 0, ")), ::__cint::V()))"});
        } else {
          edits.push_back({end, 0, ")), ::__cint::V()));"});
        }
      } else if (!c.terminated) {
        // The group's closing text needs a finished statement before it, and the last one of an
        // input may lack its semicolon.
        edits.push_back({end, 0, ";"});
      }
      lastStmtEnd = end;
    }
    if (open) closeGroup();
  }

  // Apply the edits in position order (stable for equal positions).
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return a.pos < b.pos || (a.pos == b.pos && a.drop < b.drop);
  });
  std::string out;
  out.reserve(s.size() + edits.size() * 40);
  size_t pos = 0;
  for (const Edit& e : edits) {
    // An edit that begins inside text already replaced is dropped.
    if (e.pos < pos) continue;
    out.append(s, pos, e.pos - pos);
    out += e.ins;
    pos = e.pos + e.drop;
  }
  out.append(s, pos, std::string::npos);
  w.code = std::move(out);
  return w;
}

namespace {

// The value of a plain decimal literal (sign apart) as a global of the type
// would get it; false for any literal the compiler could warn about or read
// otherwise (octal, suffixes, separators, out of range).
bool heldValue(const std::string& lit, bool negative, char type, HeldValue& h) {
  // Reads digits, an optional fraction and an optional exponent; whatever is left over refuses the
  // literal. So "5.", ".5" and "1e3" pass this step, while "0x1F", "10L" and "1'000" do not.
  size_t i = 0;
  while (i < lit.size() && std::isdigit((unsigned char)lit[i])) ++i;
  const size_t digits = i;
  bool integral = true;
  if (i < lit.size() && lit[i] == '.') {
    integral = false;
    for (++i; i < lit.size() && std::isdigit((unsigned char)lit[i]);) ++i;
  }
  if (i < lit.size() && (lit[i] == 'e' || lit[i] == 'E')) {
    integral = false;
    ++i;
    if (i < lit.size() && (lit[i] == '+' || lit[i] == '-')) ++i;
    const size_t e = i;
    while (i < lit.size() && std::isdigit((unsigned char)lit[i])) ++i;
    if (i == e) return false;
  }
  if (i != lit.size() || (digits == 0 && (lit.size() < 2 || lit[0] != '.'))) return false;
  // Up to 18 digits fit a long long without overflow. A leading zero would make the literal octal;
  // a single 0 is accepted.
  if (integral && (digits > 18 || (digits > 1 && lit[0] == '0'))) return false;
  h.type = type;
  if (type == 'd' || type == 'f') {
    double d = 0;
    auto r = std::from_chars(lit.data(), lit.data() + lit.size(), d);
    if (r.ec != std::errc() || r.ptr != lit.data() + lit.size() || !std::isfinite(d)) return false;
    // Up to 15 digits an integer is exact in a double, so making it a float rounds once, as from
    // the integer itself; a longer one could be rounded twice. h.d keeps the double, not narrowed
    // here.
    if (type == 'f' && (std::fabs(d) > FLT_MAX || (integral && digits > 15))) return false;
    // An integer literal is negated before it becomes floating: -0 is 0.
    h.d = negative && !(integral && d == 0) ? -d : d;
    return true;
  }
  if (!integral) return false;
  long long v = 0;
  auto r = std::from_chars(lit.data(), lit.data() + lit.size(), v);
  if (r.ec != std::errc() || r.ptr != lit.data() + lit.size()) return false;
  if (negative) v = -v;
  // Tested after the sign is applied: -2147483648 is held as an int, 2147483648 is not.
  if (type == 'i' && (v < INT_MIN || v > INT_MAX)) return false;
  if (type == 'b' && v != 0 && v != 1) return false;
  h.i = (long)v;
  return true;
}

// Gives 0 for other words, so types of several words are not held. These letters are not those of
// cppType: 'b' is bool here and unsigned char there.
char heldType(const std::string& word) {
  if (word == "int") return 'i';
  if (word == "long") return 'l';
  if (word == "bool") return 'b';
  if (word == "float") return 'f';
  if (word == "double") return 'd';
  return 0;
}

}  // namespace

// Takes plain numbers out of top-level definitions and returns them in held: "int n = 5;" becomes
// "int n ;" with n and 5 in the list. Inputs that differ only in such numbers thus give the same
// text. The variables are left without their values, which must be set from held.
std::string holdValues(const std::string& s, std::vector<HeldValue>& held) {
  held.clear();
  std::vector<Tok> t = lex(s);
  auto text = [&](size_t k) { return s.substr(t[k].b, t[k].e - t[k].b); };
  auto is = [&](size_t k, const char* x) {
    return k < t.size() && t[k].kind == Tok::Punct && t[k].e - t[k].b == std::strlen(x) &&
           s.compare(t[k].b, t[k].e - t[k].b, x) == 0;
  };
  // Names with '$' or high bytes are not accepted, and their definitions stay as written.
  auto plainName = [&](size_t k) {
    if (k >= t.size() || t[k].kind != Tok::Ident) return false;
    for (size_t c = t[k].b; c < t[k].e; ++c)
      if ((unsigned char)s[c] >= 0x80 || s[c] == '$') return false;
    return true;
  };
  std::string out;
  size_t from = 0;
  int depth = 0;
  bool start = true;  // a declaration may begin at the next token
  for (size_t k = 0; k < t.size(); ++k) {
    // start is left as it was, so a definition right after a directive is still found.
    if (t[k].kind == Tok::Directive) continue;
    // "point name = point(x, y[, z]);" of plain numbers on one line: the
    // numbers become globals of their own the point is made from.
    if (depth == 0 && start && text(k) == "point" && plainName(k + 1) && is(k + 2, "=") && k + 4 < t.size() &&
        text(k + 3) == "point" && is(k + 4, "(")) {
      std::vector<HeldValue> parts;
      size_t v = k + 5;
      bool ok = true;
      // Each pass reads an optional sign and one number, then needs ')' to finish or ',' to go on.
      // After the third number only ')' is accepted.
      while (ok) {
        const bool negative = is(v, "-");
        if (negative || is(v, "+")) ++v;
        HeldValue h;
        ok = v < t.size() && t[v].kind == Tok::Number && heldValue(text(v), negative, 'd', h);
        if (!ok) break;
        parts.push_back(h);
        ++v;
        if (is(v, ")")) break;
        ok = is(v, ",") && parts.size() < 3;
        ++v;
      }
      // The semicolon must follow at once, so "point(1, 2) + q" is left alone. A line feed within
      // the range would be lost in the replacement and shift the lines below, so such a definition
      // is left too.
      ok = ok && parts.size() >= 2 && is(v + 1, ";") &&
           !std::memchr(s.data() + t[k].b, '\n', t[v + 1].b - t[k].b);
      if (ok) {
        // held.size() before the numbers are added makes the names unique within one call. As the
        // first definition held, "point p = point(1, -2);" becomes "double __cint_h0_0,
        // __cint_h0_1; point p = point(__cint_h0_0, __cint_h0_1);".
        const std::string base = "__cint_h" + std::to_string(held.size()) + "_";
        std::string decl = "double ", args;
        for (size_t j = 0; j < parts.size(); ++j) {
          parts[j].name = base + std::to_string(j);
          decl += (j ? ", " : "") + parts[j].name;
          args += (j ? ", " : "") + parts[j].name;
          held.push_back(parts[j]);
        }
        out.append(s, from, t[k].b - from);
        out += decl + "; point " + text(k + 1) + " = point(" + args + ");";
        // Copying resumes after the semicolon and the loop goes on behind it. start is set by
        // hand, as continue skips the line that does it below.
        from = t[v + 1].e;
        k = v + 1;
        start = true;
        continue;
      }
    }
    // "T name = [-]number;" as a whole statement at the top level.
    if (depth == 0 && start && t[k].kind == Tok::Ident && plainName(k + 1) && is(k + 2, "=")) {
      const char type = heldType(text(k));
      size_t v = k + 3;
      const bool negative = is(v, "-");
      if (negative || is(v, "+")) ++v;
      HeldValue h;
      // The semicolon must come right after the number, so "int a = 1 + 2;" and "int a = 1, b;"
      // stay whole. "const int n = 5;" stays too, since its first word is no held type and start
      // is false at the second.
      if (type && v < t.size() && t[v].kind == Tok::Number && is(v + 1, ";") &&
          heldValue(text(v), negative, type, h)) {
        h.name = text(k + 1);
        held.push_back(h);
        // From the "=" to the literal's end; its line feeds stay.
        out.append(s, from, t[k + 2].b - from);
        for (size_t c = t[k + 2].b; c < t[v].e; ++c)
          if (s[c] == '\n') out += '\n';
        from = t[v].e;
      }
    }
    if (t[k].kind == Tok::Punct) {
      const char c = s[t[k].b];
      if (c == '{' || c == '(' || c == '[') ++depth;
      else if ((c == '}' || c == ')' || c == ']') && depth > 0) --depth;
    }
    start = depth == 0 && (is(k, ";") || is(k, "}"));
  }
  out.append(s, from, std::string::npos);
  return out;
}

// Reads six fields a parameter, separated by blanks, of which the first, fourth, fifth and sixth
// are used. "i - - 0 5 n" with a count of 1 gives type i, reftype 0, default 5 and name n. ok
// becomes true only at the end; a count of 0 succeeds with an empty list, so ok and not the list
// tells of failure. A null descriptor is read as an empty one.
std::vector<Param> parseDescriptor(const char* descriptor, int count, bool& ok) {
  std::vector<Param> v;
  ok = false;
  if (count < 0 || count > 40) return v;
  std::vector<std::string> f;
  std::istringstream in(descriptor ? descriptor : "");
  std::string x;
  while (in >> x) f.push_back(x);
  // Too few fields fail; fields beyond those needed are ignored.
  if (f.size() < (size_t)count * 6) return v;
  for (int i = 0; i < count; ++i) {
    Param p;
    const std::string& ty = f[i * 6];
    // cppType serves as the check of the letter, so a letter it does not know makes the whole
    // descriptor fail.
    if (ty.size() != 1 || cppType(ty[0], 0).empty()) return {};
    p.type = ty[0];
    p.reftype = std::atoi(f[i * 6 + 3].c_str());
    if (f[i * 6 + 4] != "-") p.def = f[i * 6 + 4];
    const std::string& nm = f[i * 6 + 5];
    bool ident = !nm.empty() && isIdStart((unsigned char)nm[0]);
    for (char c : nm) ident = ident && isId((unsigned char)c);
    // A field that is no identifier, such as "-", is replaced by a name made from the position:
    // a0, a1 and so on.
    p.name = ident && nm != "-" ? nm : "a" + std::to_string(i);
    v.push_back(p);
  }
  ok = true;
  return v;
}

// The pointer types and void return at once, so reftype has no effect on them. For the others 10
// and 11 add const: 'i' with 11 gives "const int", and no '&' is written. An unknown letter gives
// "", which parseDescriptor tests for.
std::string cppType(char letter, int reftype) {
  std::string base;
  switch (letter) {
    case 'C': return "const char*";
    case 'Y': return "void*";
    case 'y': return "void";
    case 'c': base = "char"; break;
    case 'b': base = "unsigned char"; break;
    case 's': base = "short"; break;
    case 'r': base = "unsigned short"; break;
    case 'i': base = "int"; break;
    case 'h': base = "unsigned int"; break;
    case 'l': base = "long"; break;
    case 'k': base = "unsigned long"; break;
    case 'n': base = "long long"; break;
    case 'm': base = "unsigned long long"; break;
    case 'g': base = "bool"; break;
    case 'f': base = "float"; break;
    case 'd': base = "double"; break;
    default: return "";
  }
  if (reftype == 10 || reftype == 11) base = "const " + base;
  return base;
}

// Sorts the letters into three classes: floating, pointer and, for all the rest, integer. An
// unknown letter lands in the last one too, so letters are to be checked before, as
// parseDescriptor does.
char argKind(char letter) {
  switch (letter) {
    case 'f': case 'd': return 'd';
    case 'C': case 'Y': return 'p';
    default: return 'i';
  }
}

}  // namespace cint_src
