// .docx reading and writing: the zip container through minizip over memory,
// the XML through libxml2 (no network, no DTDs, so no external entities).
// What the model does not edit is kept: every other package part and
// relationship byte for byte, unknown body and paragraph elements as XML.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include <windows.h>
#include <zkwin.h>

#include "opczip.h"
#include "worddoc.h"
#include "xmltext.h"

namespace zkwd {
namespace {

// Upper bound on the story's length in atoms. Push checks it before each append, so a file that
// expands to more ends in a WdError instead of growing the vector further.
constexpr size_t kMaxAtoms = 50000000;
// Upper bound on the stack of open fields. Run checks it before pushing, so the 65th field opened
// inside 64 others raises a WdError.
constexpr int kMaxFieldDepth = 64;

// Elements are matched by this namespace URI through IsW, never by prefix, so a file that binds
// another prefix to it is still recognised.
const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kRelImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char* const kRelDoc = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char* const kCtDoc = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// The prefixes that the writer's own markup uses. Writer::Document declares each one that the
// loaded root element lacks; without them the pictures and runs it generates would use undeclared
// prefixes.
const std::pair<const char*, const char*> kNeededNs[] = {
    {"w", kW},
    {"r", kR},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
};

// Packs the new parts and the kept members into one archive. The member list holds plain pointers
// into both maps and to the source archives, so the maps must stay unchanged until the call
// returns.
std::string WriteZip(const std::map<std::string, std::string>& parts,
                     const std::map<std::string, std::shared_ptr<const zkoffice::ZipArchive>>& kept) {
  // the content types first, as readers expect; a part written anew
  // replaces a kept one
  std::vector<zkoffice::ZipMember> order;
  for (const auto& p : parts)
    if (p.first == "[Content_Types].xml") order.insert(order.begin(), {p.first, &p.second, nullptr});
    else order.push_back({p.first, &p.second, nullptr});
  // A kept member is passed as its source archive without data, which lets it be copied as stored.
  // The test against parts keeps a name from appearing twice in the zip.
  for (const auto& k : kept)
    if (!parts.count(k.first)) order.push_back({k.first, nullptr, k.second.get()});
  try {
    return zkoffice::WriteZip(order);
  } catch (const zkoffice::ZipError& e) {
    // Callers of the model expect WdError, so the container's own exception type is translated
    // here and does not leave this layer.
    throw WdError(e.what());
  }
}

// --- XML helpers ---------------------------------------------------------------------

struct Xml {
  xmlDocPtr doc = nullptr;
  // Parses one part and owns the resulting tree. Construction either succeeds with a document or
  // throws, so the other code never tests doc for null.
  explicit Xml(const std::string& text) {
    // libxml2 takes the length as an int. Without this check the cast below would cut or negate
    // the size of a larger part.
    if (text.size() > size_t(INT32_MAX)) throw WdError("XML part too large");
    doc = xmlReadMemory(text.data(), int(text.size()), "part.xml", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) throw WdError("damaged XML part");
    if (xmlGetIntSubset(doc)) {
      // The destructor does not run for an object whose constructor throws, so the tree has to be
      // freed here by hand.
      xmlFreeDoc(doc);
      throw WdError("XML part with a document type declaration");
    }
  }
  ~Xml() { xmlFreeDoc(doc); }
  Xml(const Xml&) = delete;
  Xml& operator=(const Xml&) = delete;
  xmlNodePtr Root() const {
    xmlNodePtr r = xmlDocGetRootElement(doc);
    if (!r) throw WdError("empty XML part");
    return r;
  }
};

const char* Name(xmlNodePtr n) { return reinterpret_cast<const char*>(n->name); }

// An element of the main namespace by local name.
bool IsW(xmlNodePtr n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && n->ns && strcmp(reinterpret_cast<const char*>(n->ns->href), kW) == 0 &&
         strcmp(Name(n), name) == 0;
}
// Matches the local name in whatever namespace the element has. It serves the parts whose elements
// lie outside the main namespace, such as relationships, content types and drawings; use IsW for
// body markup.
bool IsLocal(xmlNodePtr n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && strcmp(Name(n), name) == 0;
}

using zkoffice::Attr;
using zkoffice::AttrOr;
using zkoffice::Dump;

std::string Content(xmlNodePtr n) {
  // libxml2 hands back a freshly allocated string that belongs to the caller, hence the copy into
  // s and the xmlFree. A null result becomes an empty text.
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

std::string QName(xmlNodePtr n) {
  std::string q = n->ns && n->ns->prefix ? std::string(reinterpret_cast<const char*>(n->ns->prefix)) + ":" : "";
  return q + Name(n);
}

std::string Esc(const std::string& s) { return zkoffice::XmlEscapeUtf8(s); }

// Text for XML: characters XML 1.0 cannot carry are left out.
std::string EscText(const std::wstring& w) {
  std::string o;
  zkoffice::XmlEscape(o, w, false);
  return o;
}

// A part name relative to the folder of the main part.
std::string Resolve(const std::string& from, const std::string& target) {
  // A leading slash makes the target absolute within the package, so it is used without the
  // folder. Otherwise "." and empty segments drop out and ".." removes one level: from
  // "word/document.xml", "../media/a.png" gives "media/a.png". A ".." above the root is ignored,
  // so the result cannot climb out of the package.
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::string dir = from.substr(0, from.rfind('/') + 1);
  std::vector<std::string> segs;
  std::string path = dir + target, seg;
  std::istringstream ss(path);
  while (std::getline(ss, seg, '/')) {
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!segs.empty()) segs.pop_back();
    } else {
      segs.push_back(seg);
    }
  }
  std::string out;
  for (const auto& s : segs) out += (out.empty() ? "" : "/") + s;
  return out;
}

// "word/document.xml" gives "word/_rels/document.xml.rels". For a part without a folder rfind
// answers npos, npos + 1 wraps to 0, and the name starts with "_rels/".
std::string RelsName(const std::string& part) {
  size_t s = part.rfind('/');
  return part.substr(0, s + 1) + "_rels/" + part.substr(s + 1) + ".rels";
}

// --- run formats ------------------------------------------------------------------------

const char* const kUnderlines[][2] = {
    {"0", "none"},          {"1", "single"},       {"2", "words"},         {"3", "double"},
    {"4", "dotted"},        {"6", "thick"},        {"7", "dash"},          {"9", "dotDash"},
    {"10", "dotDotDash"},   {"11", "wave"},        {"20", "dottedHeavy"},  {"23", "dashedHeavy"},
    {"25", "dashDotHeavy"}, {"26", "dashDotDotHeavy"}, {"27", "wavyHeavy"}, {"39", "dashLong"},
    {"43", "wavyDouble"},   {"55", "dashLongHeavy"},
};

// Maps the file's underline name to Word's number. A name missing from the table counts as a
// single underline, so the text stays underlined; UnderlineName falls back the same way for an
// unknown number.
int UnderlineOf(const std::string& v) {
  for (const auto& u : kUnderlines)
    if (v == u[1]) return atoi(u[0]);
  return 1;
}
const char* UnderlineName(int k) {
  for (const auto& u : kUnderlines)
    if (atoi(u[0]) == k) return u[1];
  return "single";
}

// The order of rPr children in the schema.
const char* const kRprOrder[] = {"rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike",
                                 "outline", "shadow", "emboss", "imprint", "noProof", "snapToGrid", "vanish",
                                 "webHidden", "color", "spacing", "w", "kern", "position", "sz", "szCs", "highlight",
                                 "u", "effect", "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em", "lang",
                                 "eastAsianLayout", "specVanish", "oMath"};
// Position of an rPr child in the schema's sequence, ignoring the prefix: "w:b" gives 2. Unknown
// names get 100, beyond the table's last index, and so sort behind all the known ones.
int RprRank(const std::string& qname) {
  std::string local = qname.substr(qname.find(':') + 1);
  for (size_t i = 0; i < sizeof kRprOrder / sizeof *kRprOrder; i++)
    if (local == kRprOrder[i]) return int(i);
  return 100;
}

// An on/off element without a val attribute means on, so its mere presence answers 1. Absence of
// the element is a different state, which the format keeps as -1.
int OnOff(xmlNodePtr n) {
  std::string v;
  if (!Attr(n, "val", &v)) return 1;
  return (v == "0" || v == "false" || v == "off") ? 0 : 1;
}

// Splits run properties into the fields the model edits and the rest, kept as XML in other. A null
// rpr yields the default format, in which each property follows the style.
WdFormat ReadFormat(xmlNodePtr rpr) {
  WdFormat f;
  for (xmlNodePtr c = rpr ? rpr->children : nullptr; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (IsW(c, "b")) f.bold = OnOff(c);
    else if (IsW(c, "i")) f.italic = OnOff(c);
    else if (IsW(c, "strike")) f.strike = OnOff(c);
    else if (IsW(c, "dstrike")) f.dstrike = OnOff(c);
    else if (IsW(c, "color")) f.color = AttrOr(c, "val");
    else if (IsW(c, "sz")) {
      // The file counts in half-points, so "21" becomes 10.5 points. Zero, negative, unreadable or
      // absurdly large values become 0, which means as the style.
      double hp = atof(AttrOr(c, "val").c_str());
      f.size = hp > 0 && hp < 10000 ? hp / 2 : 0;
    } else if (IsW(c, "vertAlign")) {
      std::string v = AttrOr(c, "val");
      f.vertAlign = v == "superscript" ? 1 : v == "subscript" ? 2 : 0;
    } else if (IsW(c, "u")) {
      f.underline = UnderlineOf(AttrOr(c, "val", "single"));
    } else {
      f.other.emplace_back(QName(c), Dump(c));
    }
  }
  // the size for complex scripts goes with the size: it is written with it
  if (f.size > 0)
    f.other.erase(std::remove_if(f.other.begin(), f.other.end(),
                                 [](const std::pair<std::string, std::string>& o) { return RprRank(o.first) == RprRank("szCs"); }),
                  f.other.end());
  return f;
}

// The inverse of ReadFormat. Each child is collected with its schema rank first and joined only
// after sorting, because the schema prescribes the order of rPr children. A format that sets
// nothing gives an empty string rather than an empty element.
std::string FormatXml(const WdFormat& f) {
  std::vector<std::pair<int, std::string>> kids;
  auto onoff = [&](const char* name, int v) {
    if (v >= 0) kids.emplace_back(RprRank(name), std::string("<w:") + name + (v ? "/>" : " w:val=\"0\"/>"));
  };
  onoff("b", f.bold);
  onoff("i", f.italic);
  onoff("strike", f.strike);
  onoff("dstrike", f.dstrike);
  if (!f.color.empty()) kids.emplace_back(RprRank("color"), "<w:color w:val=\"" + Esc(f.color) + "\"/>");
  if (f.size > 0) {
    char b[64];
    // Back to half-points, rounded to the nearest whole: 10.5 points gives 21. The complex-script
    // size receives the same number, which is why a kept szCs is skipped further down.
    snprintf(b, sizeof b, "%ld", long(std::lround(f.size * 2)));
    kids.emplace_back(RprRank("sz"), std::string("<w:sz w:val=\"") + b + "\"/>");
    kids.emplace_back(RprRank("szCs"), std::string("<w:szCs w:val=\"") + b + "\"/>");
  }
  if (f.underline >= 0) kids.emplace_back(RprRank("u"), std::string("<w:u w:val=\"") + UnderlineName(f.underline) + "\"/>");
  if (f.vertAlign >= 0)
    kids.emplace_back(RprRank("vertAlign"), std::string("<w:vertAlign w:val=\"") +
                                               (f.vertAlign == 1 ? "superscript" : f.vertAlign == 2 ? "subscript" : "baseline") +
                                               "\"/>");
  for (const auto& o : f.other) {
    // a size for complex scripts follows the size we write
    if (f.size > 0 && RprRank(o.first) == RprRank("szCs")) continue;
    kids.emplace_back(RprRank(o.first), o.second);
  }
  if (kids.empty()) return std::string();
  // The sort must be stable: kept children of unknown names all share rank 100, and this leaves
  // them in the order the file had them.
  std::stable_sort(kids.begin(), kids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out = "<w:rPr>";
  for (const auto& k : kids) out += k.second;
  return out + "</w:rPr>";
}

// --- reading ------------------------------------------------------------------------------

class Reader {
 public:
  // Both references are filled or read while Body runs. The package must already hold its
  // relationships and picture parts, because Picture looks them up to decide whether a drawing
  // becomes a picture atom.
  Reader(WdPackage& pkg, std::vector<WdAtom>& atoms) : pkg_(pkg), atoms_(atoms) {}

  void Body(xmlNodePtr body) {
    // Finds the last element first, since only a sectPr in that place describes the final section
    // and goes to the package. Any other non-paragraph child of the body, a table for instance,
    // becomes a Block atom.
    xmlNodePtr last = nullptr;
    for (xmlNodePtr c = body->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) last = c;
    for (xmlNodePtr c = body->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (IsW(c, "p")) Paragraph(c);
      else if (c == last && IsW(c, "sectPr")) pkg_.sectPr = Dump(c);
      else Push(WdKind::Block, Keep(Dump(c)));
    }
  }

 private:
  std::shared_ptr<const std::string> Keep(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

  // The one place where atoms are appended, so the size limit holds for all of them. The returned
  // reference points into the vector and is good only until the next Push.
  WdAtom& Push(WdKind kind, std::shared_ptr<const std::string> xml = nullptr) {
    if (atoms_.size() >= kMaxAtoms) throw WdError("document too large");
    WdAtom a;
    a.kind = kind;
    a.xml = std::move(xml);
    // Kept XML is always Text, so it does not vanish when codes or results are hidden. Other atoms
    // take the state of the innermost open field.
    a.role = kind == WdKind::Block || kind == WdKind::Inline || fields_.empty() ? WdRole::Text : fields_.back();
    atoms_.push_back(std::move(a));
    return atoms_.back();
  }

  WdFormatPtr Format(xmlNodePtr rpr) {
    if (!rpr) return ZkWdPlainFormat();
    // The dumped XML serves as the cache key, so runs with identical properties share one format
    // object. That saves memory in long documents and lets the writer's pointer comparison succeed
    // early when it joins characters into runs.
    std::string key = Dump(rpr);
    auto it = formats_.find(key);
    if (it != formats_.end()) return it->second;
    auto f = std::make_shared<const WdFormat>(ReadFormat(rpr));
    formats_[key] = f;
    return f;
  }

  void Paragraph(xmlNodePtr p) {
    std::shared_ptr<const std::string> ppr = ZkWdPlainPara();
    for (xmlNodePtr c = p->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (IsW(c, "pPr")) ppr = Keep(Dump(c));
      else if (IsW(c, "r")) Run(c);
      else Push(WdKind::Inline, Keep(Dump(c)));
    }
    // The mark comes after the paragraph's content and carries its pPr; the writer relies on this
    // order. Its role is forced to Text because a field may still be open here, and the mark has
    // to count as a position either way.
    Push(WdKind::Para, ppr).role = WdRole::Text;
  }

  void Chars(const std::wstring& text, const WdFormatPtr& fmt, WdRole role) {
    for (wchar_t ch : text) {
      // Line ends inside a text element are XML formatting, not story content. Real breaks arrive
      // as "\v" from the br and cr elements, and paragraph ends are atoms of their own.
      if (ch == L'\r' || ch == L'\n') continue;
      WdAtom& a = Push(WdKind::Char);
      a.ch = ch;
      a.fmt = fmt;
      a.role = role;
    }
  }

  std::string RunXml(xmlNodePtr rpr, xmlNodePtr kid) {
    // Wraps a single child in a run of its own with the original properties. A run may mix text
    // with things the model does not edit, and this lets each of those become a separate atom.
    return "<w:r>" + (rpr ? Dump(rpr) : std::string()) + Dump(kid) + "</w:r>";
  }

  // Turns a run's children into atoms in order. The properties are looked up beforehand, since
  // each atom and each kept piece needs them.
  void Run(xmlNodePtr r) {
    xmlNodePtr rpr = nullptr;
    for (xmlNodePtr c = r->children; c; c = c->next)
      if (IsW(c, "rPr")) rpr = c;
    WdFormatPtr fmt = Format(rpr);
    WdRole role = fields_.empty() ? WdRole::Text : fields_.back();
    for (xmlNodePtr c = r->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE || c == rpr) continue;
      // Text takes the role of the enclosing field, while instrText below is Code whatever the
      // stack says. A br of another type than textWrapping, such as a page break, matches none of
      // the text cases and is kept as XML at the end of the chain.
      if (IsW(c, "t")) Chars(ZkFromUtf8(Content(c)), fmt, role);
      else if (IsW(c, "instrText")) Chars(ZkFromUtf8(Content(c)), fmt, WdRole::Code);
      else if (IsW(c, "tab")) Chars(L"\t", fmt, role);
      else if (IsW(c, "cr") || (IsW(c, "br") && AttrOr(c, "type", "textWrapping") == "textWrapping"))
        Chars(L"\v", fmt, role);
      else if (IsW(c, "noBreakHyphen")) Chars(L"\u2011", fmt, role);
      else if (IsW(c, "softHyphen")) Chars(L"\u00AD", fmt, role);
      else if (IsW(c, "lastRenderedPageBreak")) continue;  // a layout cache, not content
      else if (IsW(c, "fldChar")) {
        std::string t = AttrOr(c, "fldCharType");
        // The field character itself stays in the story as a zero-width atom. It must be written
        // back in place, or the codes and results around it would no longer form a field.
        Push(WdKind::Inline, Keep(RunXml(rpr, c)));
        // Each open field has one stack entry: begin pushes Code, separate turns it into Result,
        // end pops it. For a field nested in another's result the roles run Result, Code, Result,
        // Result. The stack belongs to the reader, not the run, so a field may span runs and
        // paragraphs. A stray separate or end is ignored.
        if (t == "begin") {
          if (fields_.size() >= size_t(kMaxFieldDepth)) throw WdError("fields nested too deeply");
          fields_.push_back(WdRole::Code);
        } else if (t == "separate" && !fields_.empty()) {
          fields_.back() = WdRole::Result;
        } else if (t == "end" && !fields_.empty()) {
          fields_.pop_back();
        }
        // The remaining children of this same run belong to the new field state, so the local copy
        // of the role has to follow the stack.
        role = fields_.empty() ? WdRole::Text : fields_.back();
      } else if (IsW(c, "drawing") && Picture(c, fmt, role)) {
        continue;
      } else {
        Push(WdKind::Inline, Keep(RunXml(rpr, c)));
      }
    }
  }

  // Depth-first search in document order for the first descendant with this local name. The
  // recursion stops below 32 levels, which bounds the stack on deeply nested input.
  static xmlNodePtr Find(xmlNodePtr n, const char* local, int depth = 0) {
    if (depth > 32) return nullptr;
    for (xmlNodePtr c = n->children; c; c = c->next) {
      if (IsLocal(c, local)) return c;
      if (c->type == XML_ELEMENT_NODE)
        if (xmlNodePtr f = Find(c, local, depth + 1)) return f;
    }
    return nullptr;
  }

  // Tries to turn a drawing into an editable picture. It answers false before anything has been
  // pushed, so Run can then keep the whole drawing as XML. That happens for a drawing without an
  // inline element, a linked or external image, and a relationship or part that is not there.
  bool Picture(xmlNodePtr drawing, const WdFormatPtr& fmt, WdRole role) {
    xmlNodePtr inl = nullptr;
    for (xmlNodePtr c = drawing->children; c; c = c->next)
      if (IsLocal(c, "inline")) inl = c;
    if (!inl) return false;
    xmlNodePtr ext = Find(inl, "extent"), blip = Find(inl, "blip"), doc = Find(inl, "docPr");
    std::string id;
    if (!ext || !blip || !Attr(blip, "embed", &id)) return false;
    auto rel = pkg_.rels.find(id);
    if (rel == pkg_.rels.end() || rel->second.external) return false;
    auto part = pkg_.parts.find(Resolve(pkg_.docPart, rel->second.target));
    if (part == pkg_.parts.end()) return false;
    auto pic = std::make_shared<WdPicture>();
    pic->data = part->second;
    double w, h;
    // The natural size is not used: the extent in the file decides how large the picture is shown.
    // For bytes of an unknown kind the part name's extension is taken, or "bin" when it has none.
    if (!ZkWdPictureInfo(pic->data, &pic->ext, &w, &h)) {
      size_t dot = part->first.rfind('.');
      pic->ext = dot == std::string::npos ? "bin" : part->first.substr(dot + 1);
    }
    // A missing or unreadable extent gives 0, and a negative one is raised to 0.
    pic->cx = std::max(0LL, atoll(AttrOr(ext, "cx").c_str()));
    pic->cy = std::max(0LL, atoll(AttrOr(ext, "cy").c_str()));
    pic->name = doc ? AttrOr(doc, "name") : std::string();
    WdAtom& a = Push(WdKind::Picture);
    a.fmt = fmt;
    a.pic = pic;
    a.role = role;
    return true;
  }

  WdPackage& pkg_;
  std::vector<WdAtom>& atoms_;
  // Formats already read, keyed by the XML of their rPr.
  std::map<std::string, WdFormatPtr> formats_;
  // The open fields, innermost last; empty outside fields.
  std::vector<WdRole> fields_;
};

// Reads a relationships part into a map by id. When an id occurs twice, the later entry replaces
// the earlier one.
std::map<std::string, WdPackage::Rel> ReadRels(const std::string& xml) {
  std::map<std::string, WdPackage::Rel> out;
  Xml x(xml);
  for (xmlNodePtr c = x.Root()->children; c; c = c->next) {
    if (!IsLocal(c, "Relationship")) continue;
    WdPackage::Rel r;
    r.type = AttrOr(c, "Type");
    r.target = AttrOr(c, "Target");
    r.external = AttrOr(c, "TargetMode") == "External";
    out[AttrOr(c, "Id")] = r;
  }
  return out;
}

// Compares only the end of the type, so an image relationship is recognised whatever namespace
// stands in front of "/image".
bool IsImageRel(const std::string& type) {
  return type.size() >= 6 && type.compare(type.size() - 6, 6, "/image") == 0;
}

}  // namespace

// Everything is built in local variables and moved into the document at the very end. A damaged
// file therefore throws and leaves the document as it was.
void WdDocument::LoadDocx(const std::string& bytes) {
  WdPackage pkg;
  zkoffice::ZipArchivePtr zip;
  // Only what the model reads is inflated, within the zip's budget: the
  // package's own parts, the main part, its styles and its pictures.
  auto take = [&](const std::string& name) {
    if (zip->Has(name) && !pkg.parts.count(name)) pkg.parts[name] = zip->Read(name);
  };
  try {
    zip = std::make_shared<const zkoffice::ZipArchive>(bytes);
    take("[Content_Types].xml");
    take("_rels/.rels");
    auto top = pkg.parts.find("_rels/.rels");
    if (top == pkg.parts.end()) throw WdError("not a Word document: no package relationships");
    pkg.docPart.clear();
    // The main part is found through the package relationships, not by a fixed name; its folder
    // then decides how relative targets resolve. Clearing docPart first keeps the default name
    // from passing for one the file gave.
    for (const auto& r : ReadRels(top->second))
      if (r.second.type == kRelDoc && !r.second.external) pkg.docPart = Resolve("", r.second.target);
    if (!pkg.docPart.empty()) take(pkg.docPart);
    if (pkg.docPart.empty() || !pkg.parts.count(pkg.docPart)) throw WdError("not a Word document: no main part");
    take(RelsName(pkg.docPart));
    auto rels = pkg.parts.find(RelsName(pkg.docPart));
    if (rels != pkg.parts.end()) pkg.rels = ReadRels(rels->second);
    take("word/styles.xml");
    for (const auto& r : pkg.rels)
      if (!r.second.external && IsImageRel(r.second.type)) take(Resolve(pkg.docPart, r.second.target));
  } catch (const zkoffice::ZipError& e) {
    throw WdError(e.what());
  }
  // Each remaining member is only noted with a shared pointer to the archive, which stays alive as
  // long as a document needs it. A name is thus either in parts or in kept, not in both.
  for (const auto& n : zip->Names())
    if (!pkg.parts.count(n)) pkg.kept[n] = zip;
  auto main = pkg.parts.find(pkg.docPart);

  std::vector<WdAtom> atoms;
  {
    Xml x(main->second);
    xmlNodePtr root = x.Root();
    if (!IsW(root, "document")) throw WdError("not a Word document: the main part holds no document");
    for (xmlNsPtr n = root->nsDef; n; n = n->next)
      pkg.ns.emplace_back(n->prefix ? reinterpret_cast<const char*>(n->prefix) : "", reinterpret_cast<const char*>(n->href));
    // Attributes of the root element are re-escaped and kept as ready text with a leading space,
    // so the writer can append them directly after the namespace declarations.
    for (xmlAttrPtr a = root->properties; a; a = a->next) {
      xmlChar* v = xmlNodeListGetString(root->doc, a->children, 1);
      std::string q = a->ns && a->ns->prefix ? std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":" : "";
      pkg.rootAttrs += " " + q + reinterpret_cast<const char*>(a->name) + "=\"" +
                       Esc(v ? reinterpret_cast<const char*>(v) : "") + "\"";
      xmlFree(v);
    }
    xmlNodePtr body = nullptr;
    for (xmlNodePtr c = root->children; c; c = c->next) {
      if (IsW(c, "body")) body = c;
      else if (c->type == XML_ELEMENT_NODE && !body) pkg.beforeBody += Dump(c);
    }
    if (body) Reader(pkg, atoms).Body(body);
  }
  // The story has to end in a paragraph mark, because editing relies on a final one. A body that
  // is empty or ends in a table gets a plain mark added.
  if (atoms.empty() || atoms.back().kind != WdKind::Para || atoms.back().role != WdRole::Text) {
    WdAtom mark;
    mark.kind = WdKind::Para;
    mark.xml = ZkWdPlainPara();
    atoms.push_back(mark);
  }
  // The main XML and its relationships now live in the atoms and in pkg.rels. SaveDocx writes both
  // anew, so the old bytes would only take up space.
  pkg.parts.erase(pkg.docPart);
  pkg.parts.erase(RelsName(pkg.docPart));
  atoms_.swap(atoms);
  pkg_ = std::move(pkg);
}

// --- relationships of pieces ---------------------------------------------------------------

namespace {

// Where the relationship ids of kept XML stand: attributes in the
// relationships namespace (r:id, r:embed, r:link ...), as value offsets.
std::vector<std::pair<size_t, size_t>> RelRefs(const std::string& xml) {
  // Each pair is the offset and length of a value between its quotes. In ` r:id="rId5"` the value
  // starts at 7 and is 4 long. The pairs come in ascending order, which AdoptRels needs when it
  // rebuilds the text piece by piece.
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t at = xml.find(" r:"); at != std::string::npos; at = xml.find(" r:", at + 3)) {
    size_t k = at + 3;
    while (k < xml.size() && isalpha(uint8_t(xml[k]))) k++;
    if (k == at + 3 || xml.compare(k, 2, "=\"") != 0) continue;
    size_t v = k + 2, e = xml.find('"', v);
    if (e == std::string::npos) break;
    out.emplace_back(v, e - v);
  }
  return out;
}


}  // namespace

void WdDocument::CollectRels(WdPiece& piece) const {
  // A set, so an id used by several atoms is collected once. Paragraph properties are left out
  // here just as in AdoptRels, and the two have to agree.
  std::set<std::string> ids;
  for (const auto& a : piece.atoms)
    if (a.xml && a.kind != WdKind::Para)
      for (const auto& r : RelRefs(*a.xml)) ids.insert(a.xml->substr(r.first, r.second));
  for (const auto& id : ids) {
    auto rel = pkg_.rels.find(id);
    if (rel == pkg_.rels.end()) continue;
    WdPieceRel r;
    r.id = id;
    r.type = rel->second.type;
    r.target = rel->second.target;
    r.external = rel->second.external;
    if (!r.external) {
      auto part = pkg_.parts.find(Resolve(pkg_.docPart, r.target));
      // Data stays empty when the part was not read into parts. AdoptRels takes empty data as a
      // part that cannot follow and drops the atoms that refer to it.
      if (part != pkg_.parts.end()) r.data = part->second;
    }
    piece.rels.push_back(std::move(r));
  }
}

void WdDocument::AdoptRels(WdPiece& piece) {
  std::map<std::string, std::string> ids;  // the piece's id -> ours; absent: cannot follow
  // The smallest free id of this form. Each caller must add the relationship before asking again,
  // or the same id would be given out twice.
  auto freshId = [&] {
    for (int n = 1;; n++) {
      std::string id = "rIdZkP" + std::to_string(n);
      if (!pkg_.rels.count(id)) return id;
    }
  };
  std::string dir = pkg_.docPart.substr(0, pkg_.docPart.rfind('/') + 1);
  for (const auto& r : piece.rels) {
    if (r.external) {
      std::string id;
      for (const auto& m : pkg_.rels)
        if (m.second.external && m.second.type == r.type && m.second.target == r.target) id = m.first;
      // An equal external relationship is used again, so pasting the same link repeatedly does not
      // add an entry each time.
      if (id.empty()) pkg_.rels[id = freshId()] = WdPackage::Rel{r.type, r.target, true};
      ids[r.id] = id;
      continue;
    }
    if (!IsImageRel(r.type) || r.data.empty()) continue;  // a part with parts of its own stays behind
    std::string name;
    // Looks for the same bytes among the media parts already read, so pasting one picture several
    // times stores it once.
    for (const auto& p : pkg_.parts)
      if (p.first.rfind(dir + "media/", 0) == 0 && p.second == r.data) name = p.first;
    if (name.empty()) {
      std::string base = r.target.substr(r.target.rfind('/') + 1);
      size_t dot = base.rfind('.');
      std::string ext = dot == std::string::npos ? "" : base.substr(dot);
      name = dir + "media/" + base;
      // The picture keeps its file name if that is free, otherwise it gets the first free numbered
      // one: with "image1.png" taken, "word/media/zkpaste1.png". The kept members are checked as
      // well, because a new part of the same name would replace the kept one on saving.
      for (int n = 1; pkg_.parts.count(name) || pkg_.kept.count(name); n++)
        name = dir + "media/zkpaste" + std::to_string(n) + ext;
      pkg_.parts[name] = r.data;
    }
    std::string id;
    for (const auto& m : pkg_.rels)
      if (!m.second.external && IsImageRel(m.second.type) && Resolve(pkg_.docPart, m.second.target) == name) id = m.first;
    // Targets are stored relative to the main part's folder, so the folder is cut off again:
    // "word/media/zkpaste1.png" becomes "media/zkpaste1.png".
    if (id.empty()) pkg_.rels[id = freshId()] = WdPackage::Rel{r.type, name.substr(dir.size()), false};
    ids[r.id] = id;
  }
  std::vector<WdAtom> kept;
  for (auto& a : piece.atoms) {
    if (a.xml && a.kind != WdKind::Para) {
      auto refs = RelRefs(*a.xml);
      if (!refs.empty()) {
        // Rebuilds the XML by copying the text between references and putting our id in place of
        // each old one. One reference that cannot follow is enough to leave out the whole atom.
        std::string x;
        size_t from = 0;
        bool lost = false;
        for (const auto& r : refs) {
          auto it = ids.find(a.xml->substr(r.first, r.second));
          if (it == ids.end()) {
            lost = true;
            break;
          }
          x += a.xml->substr(from, r.first - from) + it->second;
          from = r.first + r.second;
        }
        if (lost) continue;  // it would point at nothing here
        x += a.xml->substr(from);
        a.xml = std::make_shared<const std::string>(std::move(x));
      }
    }
    kept.push_back(std::move(a));
  }
  piece.atoms.swap(kept);
  // The ids in the atoms are now this package's own. Clearing the list keeps the piece from being
  // translated a second time with stale ids.
  piece.rels.clear();
}

// --- writing ------------------------------------------------------------------------------

namespace {

const char* const kEmptyTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

const char* const kTopRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// Styles for a document that was not loaded from a .docx. The size is in half-points, so 21 stands
// for 10.5 points.
const char* const kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
    "w:eastAsia=\"SimSun\" w:cs=\"Times New Roman\"/><w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/></w:rPr>"
    "</w:rPrDefault><w:pPrDefault/></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "</w:styles>";

// Page setup for a document without section properties of its own. The measures are twentieths of
// a point: 11906 by 16838 is an upright A4 page.
const char* const kSectPr =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" "
    "w:left=\"1800\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/></w:sectPr>";

std::string ContentTypeOf(const std::string& ext) {
  if (ext == "png") return "image/png";
  if (ext == "wmf") return "image/x-wmf";
  if (ext == "emf") return "image/x-emf";
  if (ext == "jpeg" || ext == "jpg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  // This answer also tells SaveDocx that an extension found in the media folder is no picture type
  // known here, so the comparison there must change together with this text.
  return "application/octet-stream";
}

class Writer {
 public:
  // The relationships are copied, so saving leaves the document itself unchanged. The parts are
  // the caller's map, and new media parts are added to it directly.
  Writer(const WdDocument& doc, std::map<std::string, std::string>& parts) : doc_(doc), parts_(parts) {
    rels_ = doc.Package().rels;
  }

  // Builds the main part and, through PictureRel, fills the relationships, media parts and
  // extensions on the way. It therefore has to run before Rels and Extensions are asked for.
  std::string Document() {
    const WdPackage& pkg = doc_.Package();
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document";
    // The file's own declarations come first because the kept XML depends on its prefixes. The
    // check goes by prefix, since declaring one twice on an element would make the XML malformed.
    WdNamespaces ns = pkg.ns;
    for (const auto& n : kNeededNs) {
      bool have = false;
      for (const auto& m : ns) have = have || m.first == n.first;
      if (!have) ns.emplace_back(n.first, n.second);
    }
    for (const auto& n : ns) out += " xmlns" + (n.first.empty() ? "" : ":" + n.first) + "=\"" + Esc(n.second) + "\"";
    out += pkg.rootAttrs + ">" + pkg.beforeBody + "<w:body>";
    // Content gathered since the last paragraph end. It has to wait for its mark, because the mark
    // carries the pPr, which must stand first inside the paragraph element.
    std::string para;
    const auto& atoms = doc_.Atoms();
    for (size_t i = 0; i < atoms.size();) {
      const WdAtom& a = atoms[i];
      switch (a.kind) {
        case WdKind::Para:
          out += "<w:p>" + (a.xml ? *a.xml : std::string()) + para + "</w:p>";
          para.clear();
          i++;
          break;
        case WdKind::Block:
          // A block cannot stand inside a paragraph. Content in front of it that has no mark is
          // closed in a paragraph without properties, so it is not lost.
          if (!para.empty()) out += "<w:p>" + para + "</w:p>";
          para.clear();
          out += *a.xml;
          i++;
          break;
        case WdKind::Inline:
          para += *a.xml;
          i++;
          break;
        case WdKind::Picture:
          para += PictureXml(a);
          i++;
          break;
        case WdKind::Char: {
          size_t j = i;
          std::wstring text;
          // Joins neighbouring characters of equal role and format into one run; otherwise each
          // character would be a run of its own. Comparing pointers first avoids the full
          // comparison for formats that are shared.
          while (j < atoms.size() && atoms[j].kind == WdKind::Char && atoms[j].role == a.role &&
                 (atoms[j].fmt == a.fmt || (atoms[j].fmt && a.fmt && *atoms[j].fmt == *a.fmt)))
            text += atoms[j++].ch;
          para += RunXml(a, text);
          i = j;
          break;
        }
      }
    }
    // Content after the last mark still gets a paragraph, which keeps the XML well formed whatever
    // the atoms end with.
    if (!para.empty()) out += "<w:p>" + para + "</w:p>";
    out += pkg.sectPr.empty() ? std::string(kSectPr) : pkg.sectPr;
    return out + "</w:body></w:document>";
  }

  std::string Rels() const {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& r : rels_)
      out += "<Relationship Id=\"" + Esc(r.first) + "\" Type=\"" + Esc(r.second.type) + "\" Target=\"" +
             Esc(r.second.target) + "\"" + (r.second.external ? " TargetMode=\"External\"" : "") + "/>";
    return out + "</Relationships>";
  }

  const std::set<std::string>& Extensions() const { return exts_; }

 private:
  std::string RunXml(const WdAtom& a, const std::wstring& text) {
    std::string out = "<w:r>" + (a.fmt ? FormatXml(*a.fmt) : std::string());
    // Field codes belong in instrText. Written as ordinary text they would appear in the document
    // instead of driving the field.
    const char* tag = a.role == WdRole::Code ? "w:instrText" : "w:t";
    std::wstring piece;
    // Closes the text gathered so far, since tabs and breaks are elements beside the text: "a\tb"
    // becomes a text, a tab element and a second text. The space attribute protects blanks at
    // either end, and empty pieces write nothing.
    auto flush = [&] {
      if (!piece.empty()) out += std::string("<") + tag + " xml:space=\"preserve\">" + EscText(piece) + "</" + tag + ">";
      piece.clear();
    };
    for (wchar_t c : text) {
      if (c == L'\t') flush(), out += "<w:tab/>";
      else if (c == L'\v') flush(), out += "<w:br/>";
      else piece += c;
    }
    flush();
    return out + "</w:r>";
  }

  // The relationship of a picture's bytes: an existing media part with the
  // same bytes is used again.
  std::string PictureRel(const WdPicture& p) {
    // Keyed by the picture's address, which stays put because the document outlives the writer.
    // Atoms that share a picture skip the byte comparison below.
    auto known = done_.find(&p);
    if (known != done_.end()) return known->second;
    std::string part;
    for (const auto& q : parts_)
      if (q.first.rfind("word/media/", 0) == 0 && q.second.size() == p.data.size() && q.second == p.data) {
        part = q.first;
        break;
      }
    if (part.empty()) {
      for (int n = 1;; n++) {
        part = "word/media/zkimage" + std::to_string(n) + "." + p.ext;
        if (!parts_.count(part)) break;
      }
      parts_[part] = p.data;
    }
    size_t dot = part.rfind('.');
    exts_.insert(part.substr(dot + 1));
    std::string target = part.substr(std::string("word/").size());
    // A loaded picture usually still has its relationship, so that id is used again. Resolving the
    // target first lets relative and absolute spellings of the same part match.
    for (const auto& r : rels_)
      if (r.second.type == kRelImage && !r.second.external && Resolve(doc_.Package().docPart, r.second.target) == part)
        return done_[&p] = r.first;
    std::string id;
    for (int n = 1;; n++) {
      id = "rIdZk" + std::to_string(n);
      if (!rels_.count(id)) break;
    }
    rels_[id] = WdPackage::Rel{kRelImage, target, false};
    return done_[&p] = id;
  }

  std::string PictureXml(const WdAtom& a) {
    const WdPicture& p = *a.pic;
    std::string rel = PictureRel(p);
    // The count goes up before it is added, so the first picture gets 28673 and the next 28674.
    // The ids written for pictures in one save thus differ from each other.
    int id = 0x7000 + ++pictures_;
    std::string cx = std::to_string(p.cx), cy = std::to_string(p.cy), n = std::to_string(id);
    std::string name = p.name.empty() ? "Picture " + std::to_string(pictures_) : p.name;
    return "<w:r>" + (a.fmt ? FormatXml(*a.fmt) : std::string()) +
           "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" + cx +
           "\" cy=\"" + cy + "\"/><wp:docPr id=\"" + n + "\" name=\"" + Esc(name) +
           "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"" + n + "\" name=\"" + Esc(name) +
           "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + Esc(rel) +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
           "<a:ext cx=\"" + cx + "\" cy=\"" + cy +
           "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
           "</a:graphic></wp:inline></w:drawing></w:r>";
  }

  const WdDocument& doc_;
  std::map<std::string, std::string>& parts_;
  // Starts as the document's relationships and grows with those for new pictures.
  std::map<std::string, WdPackage::Rel> rels_;
  std::map<const WdPicture*, std::string> done_;
  // Extensions of the picture parts in use, for which the content types need an entry.
  std::set<std::string> exts_;
  int pictures_ = 0;
};

// Adds a Default content type for each extension the types lack.
std::string Types(const std::string& xml, const std::set<std::string>& exts) {
  // Extensions that already have a Default entry, in lower case. The block around the parsing
  // frees the tree as soon as they are collected.
  std::set<std::string> have;
  {
    Xml x(xml);
    for (xmlNodePtr c = x.Root()->children; c; c = c->next)
      if (IsLocal(c, "Default")) {
        std::string e = AttrOr(c, "Extension");
        for (auto& ch : e) ch = char(tolower(uint8_t(ch)));
        have.insert(e);
      }
  }
  std::string add;
  for (const auto& e : exts)
    if (!have.count(e)) add += "<Default Extension=\"" + Esc(e) + "\" ContentType=\"" + ContentTypeOf(e) + "\"/>";
  // With nothing to add the original text goes back unchanged, byte for byte.
  if (add.empty()) return xml;
  // The last closing tag is that of the root, so the new entries become its last children. The
  // text is edited in place rather than written from the tree, which leaves the rest of it as it
  // was.
  size_t end = xml.rfind("</");
  if (end == std::string::npos) throw WdError("damaged content types");
  return xml.substr(0, end) + add + xml.substr(end);
}

}  // namespace

std::string WdDocument::SaveDocx() const {
  // Works on a copy of the parts, as the generated document, relationships and media go into the
  // map and saving must not change the document.
  std::map<std::string, std::string> parts = pkg_.parts;
  // Without content types there was no .docx to start from, so the minimum set of package parts is
  // supplied.
  if (!parts.count("[Content_Types].xml")) {
    parts["[Content_Types].xml"] = kEmptyTypes;
    parts["_rels/.rels"] = kTopRels;
    parts["word/styles.xml"] = kStyles;
  }
  // Declared out here because self may point to it until the writer is done.
  WdDocument copy;  // a fresh document has no package: give it one
  const WdDocument* self = this;
  if (pkg_.parts.empty() && pkg_.kept.empty() && pkg_.rels.empty()) {
    copy = *this;
    copy.pkg_.docPart = "word/document.xml";
    copy.pkg_.rels["rId1"] = WdPackage::Rel{"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
                                            "styles.xml", false};
    self = &copy;
  }
  Writer w(*self, parts);
  // The order matters: Document assigns the pictures' relationships and parts, and only then do
  // Rels and Extensions give complete answers.
  parts[self->pkg_.docPart] = w.Document();
  parts[RelsName(self->pkg_.docPart)] = w.Rels();
  std::set<std::string> exts = w.Extensions();
  std::string media = self->pkg_.docPart.substr(0, self->pkg_.docPart.rfind('/') + 1) + "media/";
  std::vector<std::string> names;
  for (const auto& p : parts) names.push_back(p.first);
  // Media files that were never read also need a content type, so the names of the kept members
  // are searched along with the parts.
  for (const auto& k : pkg_.kept) names.push_back(k.first);
  for (const auto& name : names) {
    size_t dot = name.rfind('.');
    if (name.rfind(media, 0) != 0 || dot == std::string::npos) continue;
    std::string ext = name.substr(dot + 1);
    for (auto& c : ext) c = char(tolower(uint8_t(c)));
    if (ContentTypeOf(ext) != "application/octet-stream") exts.insert(ext);
  }
  parts["[Content_Types].xml"] = Types(parts["[Content_Types].xml"], exts);
  return WriteZip(parts, pkg_.kept);
}

}  // namespace zkwd
