// Parsing, layout and drawing of the tool tips' HTML subset.
#include "html_drawer.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>

namespace zkkits {

namespace {

const size_t kMaxDepth = 64;  // nesting deeper than this adds no more styles

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = (wchar_t)towlower(c);
  return s;
}

// Takes a colour name or exactly "#rrggbb", in either case; everything else, "#abc" included,
// gives CLR_INVALID, which callers treat as no colour given. "#FF8000" builds n = 0xFF8000 and
// returns RGB(255, 128, 0).
COLORREF ParseColor(const std::wstring& v) {
  static const std::map<std::wstring, COLORREF> named = {
      {L"black", RGB(0, 0, 0)},       {L"white", RGB(255, 255, 255)}, {L"red", RGB(255, 0, 0)},
      {L"green", RGB(0, 128, 0)},     {L"lime", RGB(0, 255, 0)},      {L"blue", RGB(0, 0, 255)},
      {L"yellow", RGB(255, 255, 0)},  {L"gray", RGB(128, 128, 128)},  {L"grey", RGB(128, 128, 128)},
      {L"silver", RGB(192, 192, 192)}, {L"maroon", RGB(128, 0, 0)},   {L"navy", RGB(0, 0, 128)},
      {L"purple", RGB(128, 0, 128)},  {L"orange", RGB(255, 165, 0)},  {L"teal", RGB(0, 128, 128)},
  };
  std::wstring s = Lower(v);
  auto it = named.find(s);
  if (it != named.end()) return it->second;
  if (s.size() == 7 && s[0] == L'#') {
    unsigned long n = 0;
    for (size_t i = 1; i < 7; ++i) {
      wchar_t c = s[i];
      int d = iswdigit(c) ? c - L'0' : (c >= L'a' && c <= L'f') ? c - L'a' + 10 : -1;
      if (d < 0) return CLR_INVALID;
      n = n * 16 + (unsigned long)d;
    }
    return RGB((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
  }
  return CLR_INVALID;
}

// &lt; &gt; &amp; &quot; &nbsp; &#N; &#xN; -- anything else stays as written.
std::wstring Decode(const std::wstring& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != L'&') {
      out += s[i];
      continue;
    }
    size_t semi = s.find(L';', i);
    // With no ';', or with more than nine characters before it, the '&' is plain text.
    if (semi == std::wstring::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    std::wstring name = s.substr(i + 1, semi - i - 1);
    wchar_t c = 0;
    if (name == L"lt") c = L'<';
    else if (name == L"gt") c = L'>';
    else if (name == L"amp") c = L'&';
    else if (name == L"quot") c = L'"';
    else if (name == L"nbsp") c = 0xA0;
    else if (name.size() > 1 && name[0] == L'#') {
      unsigned long v = 0;
      bool hex = name[1] == L'x' || name[1] == L'X';
      bool ok = name.size() > (hex ? 2u : 1u);
      for (size_t k = hex ? 2 : 1; k < name.size() && ok; ++k) {
        wchar_t d = (wchar_t)towlower(name[k]);
        int dv = iswdigit(d) ? d - L'0' : (hex && d >= L'a' && d <= L'f') ? d - L'a' + 10 : -1;
        if (dv < 0) ok = false;
        v = v * (hex ? 16 : 10) + (unsigned long)dv;
        if (v > 0x10FFFF) ok = false;
      }
      if (ok && v) c = (wchar_t)v;
    }
    // c still 0 means an unknown name or a bad or zero number: only the '&' is copied here, and
    // the rest follows as ordinary text.
    if (!c) {
      out += s[i];
      continue;
    }
    out += c;
    // Resumes after the ';' so the result is not scanned again: "&amp;lt;" becomes "&lt;", not
    // "<".
    i = semi;
  }
  return out;
}

struct Tag {
  std::wstring name;
  bool closing = false;
  std::map<std::wstring, std::wstring> attrs;
};

// Reads a tag starting at s[i] == '<'; false when it is no tag (the '<' is text).
bool ReadTag(const std::wstring& s, size_t& i, Tag& tag) {
  // j runs ahead while i stays put, so a false return leaves the caller's position unchanged; i
  // moves only once the tag is accepted.
  size_t j = i + 1;
  if (j < s.size() && s[j] == L'!') {  // a comment or declaration
    size_t end = s.compare(j, 3, L"!--") == 0 ? s.find(L"-->", j) : s.find(L'>', j);
    i = end == std::wstring::npos ? s.size() : end + (s.compare(j, 3, L"!--") == 0 ? 3 : 1);
    tag.name.clear();
    return true;
  }
  if (j < s.size() && s[j] == L'/') {
    tag.closing = true;
    ++j;
  }
  // A letter must follow directly, so in "a < b" the '<' is text.
  if (j >= s.size() || !iswalpha(s[j])) return false;
  size_t end = s.find(L'>', j);
  if (end == std::wstring::npos) return false;
  size_t k = j;
  while (k < end && (iswalnum(s[k]))) ++k;
  tag.name = Lower(s.substr(j, k - j));
  // attributes: name=value, name="value", name='value', name
  while (k < end) {
    while (k < end && (iswspace(s[k]) || s[k] == L'/')) ++k;
    size_t n0 = k;
    while (k < end && !iswspace(s[k]) && s[k] != L'=' && s[k] != L'/') ++k;
    std::wstring an = Lower(s.substr(n0, k - n0));
    std::wstring av;
    while (k < end && iswspace(s[k])) ++k;
    if (k < end && s[k] == L'=') {
      ++k;
      while (k < end && iswspace(s[k])) ++k;
      if (k < end && (s[k] == L'"' || s[k] == L'\'')) {
        wchar_t q = s[k++];
        size_t v0 = k;
        while (k < end && s[k] != q) ++k;
        av = s.substr(v0, k - v0);
        if (k < end) ++k;
      } else {
        size_t v0 = k;
        while (k < end && !iswspace(s[k])) ++k;
        av = s.substr(v0, k - v0);
      }
    }
    // Values are decoded here, once; a repeated attribute keeps its last value, and a name without
    // a value maps to an empty string.
    if (!an.empty()) tag.attrs[an] = Decode(av);
    if (k == n0) ++k;
  }
  i = end + 1;
  return true;
}

// Reads a leading decimal number and ignores what follows, so "12px" gives 12. Empty, non-numeric
// or negative input and values above 100000 give fallback; the upper limit also makes the cast to
// int fit.
int ToInt(const std::wstring& s, int fallback) {
  if (s.empty()) return fallback;
  wchar_t* e = nullptr;
  long v = wcstol(s.c_str(), &e, 10);
  if (e == s.c_str() || v < 0 || v > 100000) return fallback;
  return (int)v;
}

const double kHeadingScale[7] = {1.0, 2.0, 1.5, 1.17, 1.0, 0.83, 0.67};

}  // namespace

// Turns the markup into the flat list m_pieces in one pass. style is the look in force, text the
// raw characters collected under it. A tag that changes the look first flushes text, then pushes
// the old style, then alters style. That order matters: text must keep the look it was read with,
// and push must save the look to return to.
HtmlDrawer::HtmlDrawer(const std::wstring& html) {
  struct Open {
    std::wstring tag;
    Piece style;
  };
  std::vector<Open> stack;
  Piece style;
  // Piece gives kind no default, so it is set before style is first copied.
  style.kind = Piece::Text;
  std::wstring text;
  auto flush = [&]() {
    if (text.empty()) return;
    Piece p = style;
    p.kind = Piece::Text;
    // Decoding waits until the tags are split off, so "&lt;b&gt;" ends up as the visible text
    // "<b>", and "&nbsp;" escapes the white-space collapsing below.
    p.text = Decode(text);
    m_pieces.push_back(p);
    text.clear();
  };
  auto mark = [&](Piece::Kind k) {
    flush();
    Piece p = style;
    p.kind = k;
    m_pieces.push_back(p);
  };
  auto push = [&](const std::wstring& tag) {
    if (stack.size() < kMaxDepth) stack.push_back(Open{tag, style});
  };
  // Closes the innermost open tag of that name and drops the ones opened inside it: in
  // "<b><i>x</b>y" the y is plain, and a later "</i>" finds nothing to close.
  auto pop = [&](const std::wstring& tag) -> bool {
    for (size_t k = stack.size(); k-- > 0;)
      if (stack[k].tag == tag) {
        style = stack[k].style;
        stack.resize(k);
        return true;
      }
    return false;  // nothing of that name is open
  };

  bool space = false;  // a run of white space waits
  for (size_t i = 0; i < html.size();) {
    wchar_t c = html[i];
    if (c == L'<') {
      Tag tag;
      size_t at = i;
      if (ReadTag(html, i, tag)) {
        // The waiting space belongs to the text before the tag: "a <b>b" gives "a " and a bold
        // "b".
        if (space && !text.empty()) text += L' ';
        space = false;
        const std::wstring& n = tag.name;
        if (n.empty()) continue;
        bool heading = n.size() == 2 && n[0] == L'h' && n[1] >= L'1' && n[1] <= L'6';
        if (tag.closing) {
          if (heading || n == L"center" || n == L"p" || n == L"div") {
            flush();
            // A stray closing tag pops nothing and so starts no new line.
            if (pop(n)) mark(Piece::SoftBreak);
          } else if (n == L"b" || n == L"strong" || n == L"i" || n == L"em" || n == L"u" || n == L"font" ||
                     n == L"a") {
            flush();
            pop(n);
          }
          continue;
        }
        if (heading) {
          mark(Piece::SoftBreak);
          push(n);
          style.heading = n[1] - L'0';
          style.bold = true;
        } else if (n == L"center") {
          mark(Piece::SoftBreak);
          push(n);
          style.center = true;
        } else if (n == L"p" || n == L"div") {
          mark(Piece::SoftBreak);
          push(n);
          auto a = tag.attrs.find(L"align");
          // Any other align value switches centring off, even inside an outer center.
          if (a != tag.attrs.end()) style.center = Lower(a->second) == L"center";
        } else if (n == L"br") {
          mark(Piece::HardBreak);
        } else if (n == L"hr") {
          flush();
          Piece p = style;
          p.kind = Piece::Rule;
          auto a = tag.attrs.find(L"color");
          // Replaces the colour inherited from a font tag; without a usable colour, CLR_INVALID
          // makes Draw take its grey.
          p.color = a == tag.attrs.end() ? CLR_INVALID : ParseColor(a->second);
          m_pieces.push_back(p);
        } else if (n == L"b" || n == L"strong") {
          flush();
          push(n);
          style.bold = true;
        } else if (n == L"i" || n == L"em") {
          flush();
          push(n);
          style.italic = true;
        } else if (n == L"u") {
          flush();
          push(n);
          style.underline = true;
        } else if (n == L"font") {
          flush();
          push(n);
          auto a = tag.attrs.find(L"color");
          if (a != tag.attrs.end() && ParseColor(a->second) != CLR_INVALID) style.color = ParseColor(a->second);
          a = tag.attrs.find(L"face");
          if (a != tag.attrs.end() && !a->second.empty() && a->second.size() < LF_FACESIZE) style.face = a->second;
        } else if (n == L"a") {
          flush();
          push(n);
          style.link = true;
          auto a = tag.attrs.find(L"href");
          style.href = a == tag.attrs.end() ? L"" : a->second;
        } else if (n == L"ilst" || n == L"img") {
          flush();
          int idx = -1;
          // When both attributes are present, index is read last and wins. A negative or
          // unreadable number leaves idx at -1, which adds no image.
          for (const wchar_t* key : {L"idx", L"index"}) {
            auto a = tag.attrs.find(key);
            if (a != tag.attrs.end()) idx = ToInt(a->second, -1);
          }
          if (idx >= 0) {
            Piece p = style;
            p.kind = Piece::Image;
            p.image = idx;
            m_pieces.push_back(p);
          }
        }
        // anything else: ignored
        continue;
      }
      i = at;  // not a tag: the '<' is text
    }
    if (iswspace(c)) {
      space = true;
      ++i;
      continue;
    }
    // White space shrinks to one space, kept only after text or an image: in "<b>a</b> b" the
    // second piece is " b", while after a break or at the very start the space is dropped.
    if (space && (!text.empty() || (!m_pieces.empty() && m_pieces.back().kind == Piece::Text) ||
                  (!m_pieces.empty() && m_pieces.back().kind == Piece::Image)))
      text += L' ';
    space = false;
    text += c;
    ++i;
  }
  flush();
}

LOGFONT HtmlDrawer::FontOf(const LOGFONT& base, const Piece& p) {
  LOGFONT lf = base;
  // The scale keeps the sign, so a negative base height stays negative: -12 in an h2 gives -18.
  if (p.heading > 0 && p.heading <= 6) lf.lfHeight = (LONG)std::lround(base.lfHeight * kHeadingScale[p.heading]);
  if (p.bold) lf.lfWeight = FW_BOLD;
  if (p.italic) lf.lfItalic = TRUE;
  if (p.underline || p.link) lf.lfUnderline = TRUE;
  if (!p.face.empty()) {
    wcsncpy(lf.lfFaceName, p.face.c_str(), LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
  }
  return lf;
}

// Groups m_pieces into m_lines and returns the widest line's width and the sum of the line
// heights. It must run before Draw and Links, which read m_lines and otherwise find nothing. The
// image list handle is kept for Draw, so the list must still exist then. A new call replaces the
// previous layout.
CSize HtmlDrawer::Measure(CDC* pDC, const LOGFONT& lfBase, HIMAGELIST hImages) {
  m_base = lfBase;
  m_images = hImages;
  m_lines.clear();
  int imgCx = 0, imgCy = 0, imgCount = 0;
  if (hImages) {
    ImageList_GetIconSize(hImages, &imgCx, &imgCy);
    imgCount = ImageList_GetImageCount(hImages);
  }
  auto heightOf = [&](const LOGFONT& lf) {
    CFont f;
    f.CreateFontIndirect(&lf);
    CFont* old = pDC->SelectObject(&f);
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    pDC->SelectObject(old);
    return (int)tm.tmHeight;
  };
  const int baseHeight = heightOf(lfBase);
  Line line;
  // A hard break on an empty line makes a blank one; a soft break there does nothing. So
  // "a<br><br>b" is three lines, and a heading at the start adds no empty line above itself.
  auto finish = [&](bool hard) {
    if (line.items.empty()) {
      if (!hard) return;
      line.cy = baseHeight;
    }
    m_lines.push_back(line);
    line = Line();
  };
  for (size_t k = 0; k < m_pieces.size(); ++k) {
    const Piece& p = m_pieces[k];
    switch (p.kind) {
      case Piece::HardBreak: finish(true); break;
      case Piece::SoftBreak: finish(false); break;
      case Piece::Rule: {
        finish(false);
        Line r;
        // A rule's cx stays 0, since it fills whatever width Draw is given and must not widen the
        // layout.
        r.rule = true;
        r.ruleColor = p.color;
        r.cy = kRuleHeight;
        m_lines.push_back(r);
        break;
      }
      case Piece::Image: {
        // Without an image list imgCount is 0, so every picture is left out.
        if (p.image >= imgCount) break;  // no such picture: nothing shown
        // The first piece placed on a line decides whether the whole line is centred.
        if (line.items.empty()) line.center = p.center;
        line.items.push_back(Item{k, imgCx, imgCy});
        line.cx += imgCx;
        line.cy = std::max(line.cy, imgCy);
        break;
      }
      case Piece::Text: {
        std::wstring t = p.text;
        if (line.items.empty()) {  // a line starts with no space
          size_t s = t.find_first_not_of(L' ');
          t = s == std::wstring::npos ? L"" : t.substr(s);
          if (t.empty()) break;
          line.center = p.center;
        }
        // The trimmed text is stored back because Draw paints from the piece and must match the
        // width measured here.
        m_pieces[k].text = t;
        LOGFONT lf = FontOf(lfBase, p);
        CFont f;
        f.CreateFontIndirect(&lf);
        CFont* old = pDC->SelectObject(&f);
        CSize sz = pDC->GetTextExtent(t.c_str(), (int)t.size());
        TEXTMETRIC tm{};
        pDC->GetTextMetrics(&tm);
        pDC->SelectObject(old);
        line.items.push_back(Item{k, (int)sz.cx, (int)tm.tmHeight});
        line.cx += sz.cx;
        line.cy = std::max(line.cy, (int)tm.tmHeight);
        break;
      }
    }
  }
  finish(false);
  CSize size(0, 0);
  for (auto& l : m_lines) {
    size.cx = std::max(size.cx, (LONG)l.cx);
    size.cy += l.cy;
  }
  return size;
}

void HtmlDrawer::Draw(CDC* pDC, CPoint pt, int nWidth, COLORREF crText, const std::wstring* hot) {
  int y = pt.y;
  int oldMode = pDC->SetBkMode(TRANSPARENT);
  for (auto& l : m_lines) {
    if (l.rule) {
      COLORREF c = l.ruleColor == CLR_INVALID ? RGB(128, 128, 128) : l.ruleColor;
      pDC->FillSolidRect(pt.x, y + kRuleHeight / 2, nWidth, 1, c);
      y += l.cy;
      continue;
    }
    // A line of 80 in a width of 200 starts 60 in; one wider than nWidth starts at pt.x instead of
    // left of it.
    int x = pt.x + (l.center ? std::max(0, (nWidth - l.cx) / 2) : 0);
    for (auto& it : l.items) {
      const Piece& p = m_pieces[it.piece];
      int top = y + l.cy - it.cy;  // pieces stand on the line's bottom
      if (p.kind == Piece::Image) {
        ImageList_Draw(m_images, p.image, pDC->GetSafeHdc(), x, top, ILD_TRANSPARENT);
      } else {
        LOGFONT lf = FontOf(m_base, p);
        CFont f;
        f.CreateFontIndirect(&lf);
        CFont* old = pDC->SelectObject(&f);
        // First match wins: the hot link, then a font tag's colour, then the link colour, then
        // crText.
        COLORREF c = p.link && hot && p.href == *hot ? kHotLinkColor
                     : p.color != CLR_INVALID             ? p.color
                     : p.link                             ? kLinkColor
                                                          : crText;
        pDC->SetTextColor(c);
        pDC->TextOut(x, top, p.text.c_str(), (int)p.text.size());
        pDC->SelectObject(old);
      }
      x += it.cx;
    }
    y += l.cy;
  }
  pDC->SetBkMode(oldMode);
}

// Repeats Draw's placing arithmetic, so the two must change together and be given the same pt and
// nWidth. A link split into several pieces, say by bold text, yields one box per piece with the
// same href.
std::vector<HtmlDrawer::Link> HtmlDrawer::Links(CPoint pt, int nWidth) const {
  std::vector<Link> links;
  int y = pt.y;
  for (auto& l : m_lines) {
    int x = pt.x + (l.rule || !l.center ? 0 : std::max(0, (nWidth - l.cx) / 2));
    for (auto& it : l.items) {
      const Piece& p = m_pieces[it.piece];
      if (p.link && p.kind != Piece::Rule) links.push_back({CRect(x, y + l.cy - it.cy, x + it.cx, y + l.cy), p.href});
      x += it.cx;
    }
    y += l.cy;
  }
  return links;
}

// Works from m_pieces alone, so it needs no Measure. A hard break always adds a newline, a soft
// break or rule only after text on the current line: "a<br><br>b" gives "a\n\nb", and "a<p>b"
// gives "a\nb". Newlines at the end are removed.
std::wstring HtmlDrawer::PlainText() const {
  std::wstring out;
  bool lineOpen = false;
  for (auto& p : m_pieces) {
    switch (p.kind) {
      case Piece::Text: {
        std::wstring t = p.text;
        // Leading spaces are trimmed here too, because Measure may not have run.
        if (!lineOpen) {
          size_t s = t.find_first_not_of(L' ');
          t = s == std::wstring::npos ? L"" : t.substr(s);
        }
        if (t.empty()) break;
        out += t;
        lineOpen = true;
        break;
      }
      case Piece::Image: break;
      case Piece::HardBreak:
        out += L'\n';
        lineOpen = false;
        break;
      case Piece::SoftBreak:
      case Piece::Rule:
        if (lineOpen) out += L'\n';
        lineOpen = false;
        break;
    }
  }
  while (!out.empty() && out.back() == L'\n') out.pop_back();
  return out;
}

}  // namespace zkkits
