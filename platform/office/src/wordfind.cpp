// Word's wildcard searches: the pattern is translated into a regular
// expression and matched by PCRE2 over the story's visible text, with a
// bound on backtracking so that no pattern can hold the caller.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "worddoc.h"

namespace zkwd {

namespace {

// Searches the story with wildcards by turning the pattern into a PCRE2 expression and running it
// over a string with one 32-bit unit per visible atom, so that match offsets are document
// positions. ZkWdWildcardRegex translates and rejects malformed patterns, and FindWildcards
// compiles the result and walks forwards or backwards. The groups it stores in a WdMatch are what
// ZkWdWildcardReplacement later puts in for \1 to \9. A malformed pattern and a search that
// exceeds its limits both surface as WdError.
static_assert(sizeof(wchar_t) == 4, "the story's text is matched as 32-bit units");

const char kBadPattern[] = "The Find What text contains a Pattern Match expression which is not valid.";

[[noreturn]] void Bad() { throw WdError(kBadPattern); }

// A character taken as itself; anything but a letter or digit goes as its
// code, which means itself inside and outside a class alike.
void Literal(std::wstring& out, wchar_t c) {
  if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c >= 0x80) {
    out += c;
    return;
  }
  // A full stop goes out as \x{2e}, so characters special to the expression lose their effect.
  wchar_t buf[16];
  swprintf(buf, 16, L"\\x{%x}", unsigned(c));
  out += buf;
}

// "^13", "^t" and their kin: the character they stand for, or -1.
long Caret(const std::wstring& p, size_t* i) {
  // On return *i rests on the last character consumed, because the caller's loop steps past it.
  size_t k = *i + 1;
  if (k >= p.size()) Bad();
  if (p[k] == L't') return *i = k, L'\t';
  if (p[k] == L'p') return *i = k, L'\r';
  if (p[k] == L'^') return *i = k, L'^';
  if (p[k] == L'l') return *i = k, L'\v';
  long code = 0;
  size_t digits = 0;
  while (k < p.size() && p[k] >= L'0' && p[k] <= L'9' && digits < 5) code = code * 10 + (p[k++] - L'0'), digits++;
  // At most five digits are read: "^13" gives 13, while "^123456" gives 12345 and leaves the 6 as
  // a literal.
  if (!digits || code <= 0 || code > 0xFFFF) Bad();
  *i = k - 1;
  return code;
}

}  // namespace

// Translates one character or construct at a time. For example, <(pre)*(ed)> becomes
// \b(?=\w)(pre)(?s:.*?)(ed)\b(?<=\w). The added brackets do not capture, so group numbers follow
// the pattern's own parentheses.
std::wstring ZkWdWildcardRegex(const std::wstring& p) {
  std::wstring out;
  int depth = 0;
  bool atom = false;  // something a count may follow
  for (size_t i = 0; i < p.size(); i++) {
    wchar_t c = p[i];
    switch (c) {
      // The wrapping also keeps a "?" after a count from turning that count lazy.
      case L'?': out += L"(?s:.)"; atom = true; break;
      // Takes as little as possible, and (?s:) lets it run across paragraph marks.
      case L'*': out += L"(?s:.*?)"; atom = false; break;
      case L'@':
        if (!atom) Bad();
        out += L'+';
        // A repeat cannot itself be repeated, so "a@@" is refused.
        atom = false;
        break;
      case L'<': out += L"\\b(?=\\w)"; atom = false; break;
      case L'>': out += L"\\b(?<=\\w)"; atom = false; break;
      case L'(': out += L'('; depth++; atom = false; break;
      case L')':
        if (--depth < 0) Bad();
        out += L')';
        atom = true;
        break;
      case L'{': {
        if (!atom) Bad();
        size_t close = p.find(L'}', i);
        if (close == std::wstring::npos) Bad();
        std::wstring body = p.substr(i + 1, close - i - 1);
        long lo = -1, hi = -2;
        bool comma = false;
        std::wstring num;
        // The limit of five digits keeps stol within range; an empty number is stored as -1.
        auto take = [&](long* to) {
          if (num.size() > 5) Bad();
          *to = num.empty() ? -1 : std::stol(num);
          num.clear();
        };
        for (wchar_t b : body) {
          if (b >= L'0' && b <= L'9') num += b;
          else if ((b == L',' || b == L';') && !comma) take(&lo), comma = true;
          else Bad();
        }
        if (comma) take(&hi);
        else take(&lo);
        // A lower bound is required: "{2,}" passes with hi at -1 and stays open, while "{,3}" and
        // "{3,2}" are refused.
        if (lo < 0 || (comma && hi >= 0 && hi < lo)) Bad();
        out += L"{" + std::to_wstring(lo) + (comma ? L"," + (hi >= 0 ? std::to_wstring(hi) : L"") : L"") + L"}";
        i = close;
        atom = false;
        break;
      }
      case L'[': {
        size_t k = i + 1;
        bool negate = k < p.size() && p[k] == L'!';
        if (negate) k++;
        std::wstring cls = negate ? L"[^" : L"[";
        bool any = false;
        // A "]" directly after the opening is a member and does not close the class, so "[]x]"
        // matches "]" or "x".
        for (; k < p.size() && (p[k] != L']' || !any); k++) {
          wchar_t a = p[k];
          if (a == L'\\' && k + 1 < p.size()) a = p[++k];
          // A hyphen right before the closing bracket is no range: "[a-]" holds "a" and "-".
          if (k + 2 < p.size() && p[k + 1] == L'-' && p[k + 2] != L']') {
            wchar_t b = p[k + 2];
            if (b < a) Bad();  // Word's ranges go upwards only
            Literal(cls, a);
            cls += L'-';
            Literal(cls, b);
            k += 2;
          } else {
            Literal(cls, a);
          }
          any = true;
        }
        if (k >= p.size() || !any) Bad();
        out += cls + L"]";
        i = k;
        atom = true;
        break;
      }
      case L'\\':
        if (i + 1 >= p.size()) Bad();
        Literal(out, p[++i]);
        atom = true;
        break;
      case L'^': Literal(out, wchar_t(Caret(p, &i))); atom = true; break;
      case L']':
      // Closing brackets are consumed by their opening cases above, so one seen here has no
      // partner.
      case L'}': Bad();
      default: Literal(out, c); atom = true; break;
    }
  }
  if (depth) Bad();
  return out;
}

WdMatch WdDocument::FindWildcards(const std::wstring& pattern, long from, bool wrap, bool forward) const {
  const std::wstring expr = ZkWdWildcardRegex(pattern);
  int err = 0;
  PCRE2_SIZE errAt = 0;
  // PCRE2_UCP makes \w and \b follow Unicode properties, so the word edges behind "<" and ">" also
  // work for letters beyond ASCII.
  std::unique_ptr<pcre2_code, void (*)(pcre2_code*)> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expr.c_str()), expr.size(), PCRE2_UCP, &err, &errAt, nullptr),
      pcre2_code_free);
  if (!code) Bad();
  std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> ctx(pcre2_match_context_create(nullptr),
                                                                           pcre2_match_context_free);
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> md(
      pcre2_match_data_create_from_pattern(code.get(), nullptr), pcre2_match_data_free);
  if (!ctx || !md) throw std::bad_alloc();
  pcre2_set_match_limit(ctx.get(), 20000000);
  pcre2_set_depth_limit(ctx.get(), 100000);

  // pictures and kept elements match nothing
  std::wstring text;
  for (const auto& a : atoms_)
    if (Visible(a)) text += a.kind == WdKind::Char ? a.ch : a.kind == WdKind::Para ? L'\r' : wchar_t(0xFFFF);
  const long len = long(text.size());
  auto at = [&](long start, WdMatch* m) {
    // The whole text is passed with a start offset, so a word edge at start still sees the
    // character before it. PCRE2_NOTEMPTY makes a lone "*" take one character instead of none.
    int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), PCRE2_SIZE(start),
                         PCRE2_NOTEMPTY, md.get(), ctx.get());
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    // Reaching the match or depth limit ends up here as a negative result.
    if (rc < 0) throw WdError("The search is too complex.");
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    m->start = long(ov[0]);
    m->end = long(ov[1]);
    m->groups.clear();
    // rc is one more than the highest group that took part, so groups after it are missing from
    // the list; an unset one before it is stored empty.
    for (int g = 1; g < rc; g++)
      m->groups.push_back(ov[2 * g] == PCRE2_UNSET ? std::wstring()
                                                   : text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
    return true;
  };
  WdMatch m;
  from = std::max(0L, std::min(from, len));
  if (forward) {
    if (at(from, &m)) return m;
    // With from at 0 a second pass would just repeat the first.
    if (wrap && from > 0 && at(0, &m)) return m;
    return WdMatch();
  }
  // backwards: the last match ending at or before from, else (wrapping) the last of all
  WdMatch best, last;
  // Moves one past each match's start, so overlapping matches count too. With matches at 2..4 and
  // 6..8, from 5 gives the first; from 1 has none before it and, when wrapping, gives the second.
  for (long pos = 0; pos < len && at(pos, &m); pos = m.start + 1) {
    if (m.end <= from) best = m;
    last = m;
  }
  return best.start >= 0 ? best : wrap ? last : WdMatch();
}

// With groups "ab" and "cd", "\2 \1" yields "cd ab". A number without a group adds nothing, a
// backslash before another character yields that character, and a backslash at the very end is
// copied.
std::wstring ZkWdWildcardReplacement(const std::wstring& with, const WdMatch& m, const std::wstring& found) {
  std::wstring out;
  for (size_t i = 0; i < with.size(); i++) {
    wchar_t c = with[i];
    if (c == L'\\' && i + 1 < with.size()) {
      wchar_t n = with[++i];
      if (n >= L'1' && n <= L'9') {
        size_t g = size_t(n - L'1');
        if (g < m.groups.size()) out += m.groups[g];
      } else {
        out += n;
      }
    } else if (c == L'^' && i + 1 < with.size() && with[i + 1] == L'&') {
      out += found;
      i++;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zkwd
