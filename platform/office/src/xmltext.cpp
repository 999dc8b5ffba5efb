// Escaping of the text written into XML parts, and what the readers of
// parsed parts share.
#include "xmltext.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <type_traits>

namespace zkoffice {

namespace {

// Picks one to four bytes by the size of c; U+8DE8, for example, becomes E8 B7 A8. It does no
// checking of its own: both escapers filter with XmlCharAllowed first, so no surrogate or value
// above 0x10FFFF gets here.
void PutUtf8(std::string& out, unsigned long c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool IsHex(wchar_t h) { return (h >= L'0' && h <= L'9') || (h >= L'a' && h <= L'f') || (h >= L'A' && h <= L'F'); }

// Quotes, line ends and tabs become references only when attr is true; in element content they
// break out of the switch and are written as they are.
void PutOne(std::string& out, unsigned long c, bool attr) {
  switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"':
      if (attr) {
        out += "&quot;";
        return;
      }
      break;
    // in an attribute a line end or tab would read back as a space
    case '\n':
      if (attr) {
        out += "&#10;";
        return;
      }
      break;
    case '\r':
      if (attr) {
        out += "&#13;";
        return;
      }
      break;
    case '\t':
      if (attr) {
        out += "&#9;";
        return;
      }
      break;
    default: break;
  }
  PutUtf8(out, c);
}

}  // namespace

void XmlEscape(std::string& out, const std::wstring& text, bool attr, XmlBad bad) {
  out.reserve(out.size() + text.size());
  for (size_t i = 0; i < text.size(); i++) {
    // Going through the unsigned type of the same width keeps a negative wchar_t from being
    // sign-extended into a huge value.
    unsigned long c = static_cast<unsigned long>(static_cast<std::make_unsigned<wchar_t>::type>(text[i]));
    // a surrogate pair that reached a wide string whole stands for its character
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      unsigned long lo = static_cast<unsigned long>(text[i + 1]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        // D834 DD1E, for example, gives 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E. The extra i++
        // uses up the low half, which would otherwise be handled again as a lone surrogate.
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        i++;
      }
    }
    if (!XmlCharAllowed(c)) {
      // The escape has four hex digits, so a bad value above 0xFFFF is dropped in this mode too.
      // U+0001 becomes "_x0001_".
      if (bad == XmlBad::ExcelEscape && c <= 0xFFFF) {
        char buf[16];
        snprintf(buf, sizeof buf, "_x%04lX_", c);
        out += buf;
      }
      continue;
    }
    // The escape is seven characters long, so the size test must come before text[i + 6] is read.
    if (bad == XmlBad::ExcelEscape && c == '_' && i + 6 < text.size() && text[i + 1] == L'x' &&
        text[i + 6] == L'_' && IsHex(text[i + 2]) && IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5])) {
      // a literal "_xHHHH_" must not read back as an escape
      out += "_x005F_";
      // Only the first underscore is replaced and the rest follows as ordinary text: "_x0041_" is
      // written as "_x005F_x0041_".
      continue;
    }
    PutOne(out, c, attr);
  }
}

std::string XmlEscapeUtf8(const std::string& s, bool attr) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    unsigned long c;
    size_t n;
    if (b < 0x80) c = b, n = 1;
    else if ((b & 0xE0) == 0xC0) c = b & 0x1F, n = 2;
    else if ((b & 0xF0) == 0xE0) c = b & 0x0F, n = 3;
    else if ((b & 0xF8) == 0xF0) c = b & 0x07, n = 4;
    else {
      // A stray continuation byte, or a byte that can start no sequence.
      i++;
      continue;
    }
    bool ok = i + n <= s.size();
    for (size_t k = 1; ok && k < n; k++) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (t & 0x3F);
    }
    // overlong forms are no characters either
    static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach, so it is refused.
    if (!ok || c < kLeast[n]) {
      // Skips the lead byte alone, so that a good character right after a broken sequence
      // survives: E8 41 still yields "A".
      i++;
      continue;
    }
    i += n;
    if (XmlCharAllowed(c)) PutOne(out, c, attr);
  }
  return out;
}

bool Attr(xmlNodePtr n, const char* name, std::string* out) {
  for (xmlAttrPtr a = n ? n->properties : nullptr; a; a = a->next) {
    if (strcmp(reinterpret_cast<const char*>(a->name), name) != 0) continue;
    // The string is a copy this function must free; it can be null for an empty attribute, which
    // still counts as found.
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    *out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return true;
  }
  return false;
}

std::string AttrOr(xmlNodePtr n, const char* name, const std::string& def) {
  std::string v;
  // The default stands in only for a missing attribute; one that is present but empty gives "".
  return Attr(n, name, &v) ? v : def;
}

std::string Dump(xmlNodePtr n) {
  xmlBufferPtr b = xmlBufferCreate();
  // Level 0 and format 0 add no indentation, which would change the text content. n must not be
  // null.
  xmlNodeDump(b, n->doc, n, 0, 0);
  std::string s(reinterpret_cast<const char*>(xmlBufferContent(b)), size_t(xmlBufferLength(b)));
  xmlBufferFree(b);
  return s;
}

std::string XmlUnescape(const std::string& s) {
  static const struct {
    const char* entity;
    char c;
  } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    bool known = false;
    if (s[i] == '&')
      for (const auto& e : entities)
        if (s.compare(i, strlen(e.entity), e.entity) == 0) {
          out += e.c;
          // One less than the entity's length, as the loop's i++ adds the last step. Output is not
          // scanned again, so "&amp;lt;" gives "&lt;" and not "<".
          i += strlen(e.entity) - 1;
          known = true;
          break;
        }
    if (!known) out += s[i];
  }
  return out;
}

}  // namespace zkoffice
