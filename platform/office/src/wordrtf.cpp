// Rich text for the story model, through the rich edit model's reader and
// writer: character formats, paragraph alignment and pictures. Kept body
// elements (tables ...) go out as their text; what rich text cannot carry
// of a .docx (styles, sections, fields' codes) stays behind.
#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>

#include <richmodel.h>
#include <windows.h>
#include <zkwin.h>

#include "worddoc.h"
#include "xmltext.h"

namespace zkwd {
namespace {

// Converts between the story's atoms and a ZkRichDoc, which the rich text reader and writer work
// on. SaveRtf goes through the visible atoms and fills text, formats, paragraphs and pictures side
// by side; LoadRtf rebuilds atoms from these lists and then replaces the document. The helpers
// come in pairs for the two directions: RichFormat and WordFormat, Alignment and ParaXml. The
// lists must stay in step, with one format per character, one picture per embedding character and
// one more paragraph than there are marks.
constexpr LONG kDefaultTwips = 210;  // 10.5 points, a new document's size
// An inch is 914400 EMU or 1440 twips, and 914400 / 1440 = 635.
constexpr int64_t kEmuPerTwip = 635;

// Returns the first value stored under name, still in its escaped form, or an empty string. The
// key includes the equals sign and quote, so "w:ascii" does not match "w:asciiTheme".
std::string Attr(const std::string& xml, const char* name) {
  std::string key = std::string(name) + "=\"";
  size_t at = xml.find(key);
  if (at == std::string::npos) return std::string();
  at += key.size();
  size_t end = xml.find('"', at);
  return end == std::string::npos ? std::string() : xml.substr(at, end - at);
}


// The text of a kept element: cells apart by tabs, rows and paragraphs by marks.
std::wstring BlockText(const std::string& xml) {
  std::string out;
  int cells = 0;
  for (size_t i = 0; i < xml.size();) {
    if (xml[i] != '<') {
      i++;
      continue;
    }
    size_t end = xml.find('>', i);
    if (end == std::string::npos) break;
    std::string tag = xml.substr(i + 1, end - i - 1);
    // The test on the fourth character keeps out longer names such as w:tbl, w:tr and w:tc, and an
    // element that closes itself has no text to fetch.
    if (tag.compare(0, 3, "w:t") == 0 && (tag.size() == 3 || tag[3] == ' ') && tag.back() != '/') {
      size_t close = xml.find("</w:t>", end);
      if (close == std::string::npos) break;
      out += zkoffice::XmlUnescape(xml.substr(end + 1, close - end - 1));
      i = close + 6;
      continue;
    }
    // Counts open cells, since a paragraph ending inside a cell must not break the row: it adds a
    // space there and a mark elsewhere. A row with cells A and B ends up as "A", space, tab, "B"
    // once the trailing characters are trimmed.
    if (tag == "w:tc" || tag.compare(0, 5, "w:tc ") == 0) cells++;
    else if (tag == "/w:tc") cells--, out += '\t';
    else if (tag == "/w:tr") {
      // Each cell ended with a tab, so the last one in the row is surplus.
      if (!out.empty() && out.back() == '\t') out.pop_back();
      out += '\r';
    } else if (tag == "/w:p") out += cells > 0 ? ' ' : '\r';
    i = end + 1;
  }
  std::wstring w = ZkFromUtf8(out);
  while (!w.empty() && (w.back() == L'\r' || w.back() == L' ')) w.pop_back();
  return w;
}

// Unknown or absent values fall back to left. "distribute" has no counterpart and becomes
// justified, which ParaXml later writes as "both".
WORD Alignment(const std::string& ppr) {
  std::string jc;
  size_t at = ppr.find("<w:jc ");
  if (at != std::string::npos) jc = Attr(ppr.substr(at), "w:val");
  if (jc == "center") return PFA_CENTER;
  if (jc == "right" || jc == "end") return PFA_RIGHT;
  if (jc == "both" || jc == "distribute") return PFA_JUSTIFY;
  return PFA_LEFT;
}

std::shared_ptr<const std::string> ParaXml(WORD alignment) {
  const char* jc = alignment == PFA_CENTER ? "center" : alignment == PFA_RIGHT ? "right" : alignment == PFA_JUSTIFY ? "both" : nullptr;
  // Left is the default, so those marks share the plain properties instead of carrying a string
  // each.
  if (!jc) return ZkWdPlainPara();
  return std::make_shared<const std::string>(std::string("<w:pPr><w:jc w:val=\"") + jc + "\"/></w:pPr>");
}

CHARFORMAT2W RichFormat(const WdFormat& w, const CHARFORMAT2W& base) {
  CHARFORMAT2W f = base;
  // Points become twips: 10.5 * 20 = 210. A size of zero or less leaves the base size.
  if (w.size > 0) f.yHeight = LONG(std::lround(w.size * 20));
  if (w.bold == 1) f.dwEffects |= CFE_BOLD, f.wWeight = FW_BOLD;
  if (w.italic == 1) f.dwEffects |= CFE_ITALIC;
  if (w.underline > 0) {
    f.dwEffects |= CFE_UNDERLINE;
    f.bUnderlineType = w.underline == 3 ? CFU_UNDERLINEDOUBLE : CFU_UNDERLINE;
  }
  // Single and double strike both become the one strikeout flag, so the difference is lost on the
  // way back through WordFormat.
  if (w.strike == 1 || w.dstrike == 1) f.dwEffects |= CFE_STRIKEOUT;
  if (w.vertAlign == 1) f.dwEffects |= CFE_SUPERSCRIPT;
  if (w.vertAlign == 2) f.dwEffects |= CFE_SUBSCRIPT;
  if (!w.color.empty() && w.color != "auto" && w.color.size() == 6) {
    unsigned long rgb = strtoul(w.color.c_str(), nullptr, 16);
    // With the automatic colour flag still set, the colour given below would be ignored.
    f.dwEffects &= ~CFE_AUTOCOLOR;
    f.crTextColor = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  for (const auto& o : w.other)
    if (o.first == "w:rFonts") {
      // One face name is all that fits, so the East Asian font wins over the ASCII one.
      std::string face = Attr(o.second, "w:eastAsia");
      if (face.empty()) face = Attr(o.second, "w:ascii");
      std::wstring wf = ZkFromUtf8(zkoffice::XmlUnescape(face));
      if (!wf.empty()) {
        wcsncpy(f.szFaceName, wf.c_str(), LF_FACESIZE - 1);
        // wcsncpy writes no terminator when the name fills the space it is given.
        f.szFaceName[LF_FACESIZE - 1] = 0;
      }
    }
  return f;
}

WdFormat WordFormat(const CHARFORMAT2W& f) {
  WdFormat w;
  w.size = f.yHeight / 20.0;
  if (f.dwEffects & CFE_BOLD) w.bold = 1;
  if (f.dwEffects & CFE_ITALIC) w.italic = 1;
  if (f.dwEffects & CFE_UNDERLINE) w.underline = f.bUnderlineType == CFU_UNDERLINEDOUBLE ? 3 : 1;
  if (f.dwEffects & CFE_STRIKEOUT) w.strike = 1;
  if (f.dwEffects & CFE_SUPERSCRIPT) w.vertAlign = 1;
  else if (f.dwEffects & CFE_SUBSCRIPT) w.vertAlign = 2;
  if (!(f.dwEffects & CFE_AUTOCOLOR)) {
    char hex[8];
    snprintf(hex, sizeof hex, "%02X%02X%02X", GetRValue(f.crTextColor), GetGValue(f.crTextColor), GetBValue(f.crTextColor));
    w.color = hex;
  }
  if (f.szFaceName[0]) {
    std::string esc;
    // The name is placed inside attribute values, so it must be escaped; RichFormat undoes this.
    zkoffice::XmlEscape(esc, f.szFaceName, true);
    w.other.emplace_back("w:rFonts", "<w:rFonts w:ascii=\"" + esc + "\" w:hAnsi=\"" + esc + "\" w:eastAsia=\"" + esc + "\"/>");
  }
  return w;
}

void Put16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}

// A placeable header for a metafile of w x h twips, as Word's files carry one.
std::string Placeable(LONG w, LONG h) {
  std::string d;
  Put16(d, 0xCDD7), Put16(d, 0x9AC6), Put16(d, 0);
  // The bounds are signed 16-bit fields, hence the cap at 32767. At 1440 units per inch twips fit
  // as they are: a width of 2880 reads back in ZkWdPictureInfo as 144 points.
  Put16(d, 0), Put16(d, 0), Put16(d, unsigned(std::min<LONG>(w, 32767))), Put16(d, unsigned(std::min<LONG>(h, 32767)));
  Put16(d, 1440), Put16(d, 0), Put16(d, 0);
  unsigned sum = 0;
  // The checksum is the XOR of the ten 16-bit words before it, so it must be computed after they
  // are in place; with it the header has 22 bytes.
  for (size_t i = 0; i < 20; i += 2) sum ^= uint8_t(d[i]) | (uint8_t(d[i + 1]) << 8);
  Put16(d, sum);
  return d;
}

}  // namespace

std::string WdDocument::SaveRtf() const {
  ZkRichDoc doc;
  CHARFORMAT2W base = ZkRichDefaultFormat();
  base.yHeight = kDefaultTwips;
  std::map<const WdFormat*, CHARFORMAT2W> cache;
  auto fmt = [&](const WdFormatPtr& p) {
    if (!p) return base;
    auto it = cache.find(p.get());
    if (it == cache.end()) it = cache.emplace(p.get(), RichFormat(*p, base)).first;
    return it->second;
  };
  auto para = [&](WORD alignment) {
    PARAFORMAT2 pf = ZkRichDefaultPara();
    pf.wAlignment = alignment;
    doc.paras.push_back(pf);
  };
  // Found beforehand, because the final mark closes a paragraph without adding a character.
  const WdAtom* last = nullptr;
  for (const auto& a : atoms_)
    if (Visible(a)) last = &a;
  for (const auto& a : atoms_) {
    if (!Visible(a)) continue;
    switch (a.kind) {
      case WdKind::Char:
        doc.text += a.ch;
        doc.fmts.push_back(fmt(a.fmt));
        break;
      case WdKind::Para:
        // The properties are added even for the last mark, which is why there is one more
        // paragraph than marks in the text.
        para(Alignment(a.xml ? *a.xml : std::string()));
        if (&a == last) break;  // the last paragraph has no mark
        doc.text += L'\r';
        doc.fmts.push_back(fmt(nullptr));
        break;
      case WdKind::Block: {
        std::wstring t = BlockText(*a.xml);
        for (wchar_t c : t) {
          doc.text += c;
          doc.fmts.push_back(base);
          // A kept element may hold several rows or paragraphs, and each mark within its text
          // needs its own paragraph entry.
          if (c == L'\r') para(PFA_LEFT);
        }
        doc.text += L'\r';
        doc.fmts.push_back(base);
        para(PFA_LEFT);
        break;
      }
      case WdKind::Picture: {
        const WdPicture& p = *a.pic;
        // Leaves before anything is added, so text, formats and pictures stay in step.
        if (p.ext != "wmf" && p.ext != "png" && p.ext != "emf" && p.ext != "jpeg") break;  // rich text has no place for it
        auto rp = std::make_shared<ZkRichPicture>();
        rp->kind = p.ext;
        rp->data = p.data;
        // rich text holds a metafile without its placeable header
        if (p.ext == "wmf" && p.data.size() > 22 && p.data.compare(0, 4, "\xD7\xCD\xC6\x9A") == 0) rp->data = p.data.substr(22);
        // A width of 914400 EMU becomes 1440 twips; the division drops a remainder below one twip.
        rp->width = LONG(p.cx / kEmuPerTwip);
        rp->height = LONG(p.cy / kEmuPerTwip);
        doc.text += WCH_EMBEDDING;
        doc.fmts.push_back(fmt(a.fmt));
        doc.pictures.push_back(rp);
        break;
      }
      case WdKind::Inline: break;
    }
  }
  return ZkRtfWrite(doc, &base);
}

// Atoms are gathered in a local list and put in place at the end, so a failed read leaves the
// document as it was.
void WdDocument::LoadRtf(const std::string& bytes) {
  ZkRichDoc rd;
  CHARFORMAT2W base = ZkRichDefaultFormat();
  base.yHeight = kDefaultTwips;
  if (!ZkRtfRead(bytes, &rd, &base)) throw WdError("damaged rich text, or nested too deeply");
  std::vector<WdAtom> atoms;
  std::map<std::string, WdFormatPtr> cache;
  auto fmt = [&](size_t i) {
    const CHARFORMAT2W& f = i < rd.fmts.size() ? rd.fmts[i] : base;
    // Equal values share one WdFormat, which keeps the clipboard form small because Serialize
    // numbers formats by pointer. A property WordFormat comes to read must be added to this key
    // too.
    std::string key = std::to_string(f.dwEffects) + "/" + std::to_string(f.yHeight) + "/" + std::to_string(f.crTextColor) +
                      "/" + std::to_string(f.bUnderlineType) + "/" + ZkToUtf8(f.szFaceName);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, std::make_shared<const WdFormat>(WordFormat(f))).first;
    return it->second;
  };
  size_t para = 0, pic = 0;
  auto mark = [&] {
    WdAtom a;
    a.kind = WdKind::Para;
    // Paragraph entries are used up in order; if there are too few, left alignment is used.
    a.xml = ParaXml(para < rd.paras.size() ? rd.paras[para].wAlignment : PFA_LEFT);
    para++;
    atoms.push_back(a);
  };
  for (size_t i = 0; i < rd.text.size(); i++) {
    wchar_t c = rd.text[i];
    if (c == L'\r') {
      mark();
      continue;
    }
    WdAtom a;
    a.fmt = fmt(i);
    if (c == WCH_EMBEDDING) {
      const ZkRichPicture* p = pic < rd.pictures.size() ? rd.pictures[pic].get() : nullptr;
      // Advances even when the picture is skipped below, so later embedding characters still find
      // their own picture.
      pic++;
      if (!p || p->kind.empty()) continue;
      auto wp = std::make_shared<WdPicture>();
      wp->ext = p->kind;
      // Rich text holds a metafile without its placeable header, so one is made from the size in
      // twips; data that already starts with it is kept unchanged.
      wp->data = p->kind == "wmf" && p->data.compare(0, 4, "\xD7\xCD\xC6\x9A") != 0 ? Placeable(p->width, p->height) + p->data : p->data;
      wp->cx = int64_t(p->width) * kEmuPerTwip;
      wp->cy = int64_t(p->height) * kEmuPerTwip;
      a.kind = WdKind::Picture;
      a.pic = wp;
    } else {
      a.ch = c;
    }
    atoms.push_back(std::move(a));
  }
  // The text has no mark for its last paragraph, so "a\rb" needs this second one.
  mark();
  WdDocument fresh;
  // The swap replaces the mark that a new document starts with, since atoms already ends in one.
  fresh.atoms_.swap(atoms);
  *this = std::move(fresh);
}

}  // namespace zkwd
