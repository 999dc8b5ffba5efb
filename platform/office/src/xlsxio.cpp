// .xlsx reading and writing: the zip container through minizip over memory,
// the XML through libxml2 (no network, no DTDs, so no external entities).
// Files are untrusted: members are bounded in count and size, references
// and indexes are checked, and anything wrong ends in XlError.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <set>
#include <string_view>
#include <sstream>

#include <windows.h>
#include <zkwin.h>

#include "opczip.h"
#include "xmltext.h"
#include "xlbook.h"

namespace zkxl {
namespace {

// Applied twice: Load passes it to the file read, and LoadFromBytes tests it again for bytes that
// come from elsewhere.
constexpr size_t kMaxFile = size_t(512) << 20;
// Counted over the whole workbook, not per sheet, in Reader::Cell.
constexpr size_t kMaxCells = 5000000;

const char* const kNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kNsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Ends in a slash so that the writer can append the kind of relationship, such as "drawing";
// TypeIs looks at that same last piece when reading.
const char* const kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char* const kCtSheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// --- zip ------------------------------------------------------------------------

// A package being read: members are inflated when first asked for.
struct Pkg {
  // Shared ownership matters: Reader::Run stores this pointer with each kept part, and the
  // workbook copies those members out of the archive when it is saved, after the Pkg has gone.
  zkoffice::ZipArchivePtr zip;
  std::map<std::string, std::string> read;
  bool Has(const std::string& name) const { return zip->Has(name); }
  // Null means the member is absent. The pointer stays valid as long as the Pkg, since adding
  // entries to a std::map does not move the existing ones; open Streams read from these strings.
  const std::string* Get(const std::string& name) {
    auto it = read.find(name);
    if (it != read.end()) return &it->second;
    if (!zip->Has(name)) return nullptr;
    return &read.emplace(name, zip->Read(name)).first->second;
  }
};

// Members are written in the order added; the data must live until Finish.
class ZipWriter {
 public:
  void Add(const std::string& name, const std::string& data) { members_.push_back({name, &data, nullptr}); }
  // Queues a member to be taken from another archive. Of data and source archive, one is set and
  // the other null in each entry.
  void Copy(const std::string& name, const zkoffice::ZipArchive* from) { members_.push_back({name, nullptr, from}); }
  // Archive errors are turned into XlError here, so saving reports failures with the same type as
  // loading does.
  std::string Finish() {
    try {
      return zkoffice::WriteZip(members_);
    } catch (const zkoffice::ZipError& e) {
      throw XlError(e.what());
    }
  }

 private:
  std::vector<zkoffice::ZipMember> members_;
};

// --- XML reading -----------------------------------------------------------------

struct Doc {
  xmlDocPtr doc = nullptr;
  explicit Doc(const std::string& text) {
    doc = xmlReadMemory(text.data(), int(text.size()), "part.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                                XML_PARSE_NOWARNING);
    if (!doc) throw XlError("damaged XML part");
    if (xmlGetIntSubset(doc)) {
      // A constructor that throws gets no destructor call, so the document has to be freed by hand
      // before the throw.
      xmlFreeDoc(doc);
      throw XlError("XML part with a document type declaration");
    }
  }
  ~Doc() { xmlFreeDoc(doc); }
  // The node belongs to the document and is gone when the Doc is destroyed.
  xmlNodePtr Root() const {
    xmlNodePtr r = xmlDocGetRootElement(doc);
    if (!r) throw XlError("empty XML part");
    return r;
  }
};

// A part read as a stream of nodes, for the large ones: sheets' cells and
// shared strings. Elements the stream does not take apart are expanded into
// small trees one at a time.
class Stream {
 public:
  // The callers pass a string held in Pkg::read, which stays in place for as long as the stream
  // reads it.
  explicit Stream(const std::string& text) {
    r_ = xmlReaderForMemory(text.data(), int(text.size()), "part.xml", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!r_) throw XlError("damaged XML part");
  }
  ~Stream() { xmlFreeTextReader(r_); }
  // The destructor frees the reader, so a copy would free it a second time.
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // The next node in document order; false at the end of the part.
  bool Read() { return Checked(xmlTextReaderRead(r_)); }
  // The node after the current one's subtree.
  bool Next() { return Checked(xmlTextReaderNext(r_)); }
  // Onto the root element.
  void ToRoot() {
    // Comments and processing instructions before the root are passed over; a document type
    // declaration ends in an exception inside Read.
    while (Read())
      if (Type() == XML_READER_TYPE_ELEMENT) return;
    throw XlError("empty XML part");
  }
  int Type() const { return xmlTextReaderNodeType(r_); }
  int Depth() const { return xmlTextReaderDepth(r_); }
  // An element written as <x/> produces no end node. Code that waits for EndAt has to ask this
  // first, or it would run on into the elements that follow.
  bool Empty() const { return xmlTextReaderIsEmptyElement(r_) == 1; }
  bool ElementAt(int depth) const { return Type() == XML_READER_TYPE_ELEMENT && Depth() == depth; }
  bool EndAt(int depth) const { return Type() == XML_READER_TYPE_END_ELEMENT && Depth() == depth; }
  // Local names are compared, so a file that puts a prefix on its spreadsheet elements reads the
  // same as one that uses the default namespace.
  bool Named(const char* name) const {
    const xmlChar* n = xmlTextReaderConstLocalName(r_);
    return n && strcmp(reinterpret_cast<const char*>(n), name) == 0;
  }
  const char* LocalName() const {
    const xmlChar* n = xmlTextReaderConstLocalName(r_);
    return n ? reinterpret_cast<const char*>(n) : "";
  }
  // The current element as a tree, valid until the stream moves past it.
  xmlNodePtr Expand() {
    xmlNodePtr n = xmlTextReaderExpand(r_);
    if (!n) throw XlError("damaged XML part");
    return n;
  }
  xmlNodePtr Node() const { return xmlTextReaderCurrentNode(r_); }
  // Calls fn(local name, value) for each attribute of the current element.
  template <class Fn>
  void Attributes(Fn fn) {
    while (xmlTextReaderMoveToNextAttribute(r_) == 1) {
      const xmlChar* v = xmlTextReaderConstValue(r_);
      fn(LocalName(), v ? reinterpret_cast<const char*>(v) : "");
    }
    // While fn runs, the reader stands on an attribute. Going back to the element makes Depth and
    // Type describe the element again. The values passed to fn are to be copied during the call.
    xmlTextReaderMoveToElement(r_);
  }
  // The text inside the current element, left on its end.
  void Text(std::string* out) {
    out->clear();
    // An empty element has no end to go to, so the reader stays on it and the caller's next Read
    // moves on normally.
    if (Empty()) return;
    int depth = Depth();
    while (Read() && !EndAt(depth)) {
      int t = Type();
      if (t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_CDATA || t == XML_READER_TYPE_WHITESPACE ||
          t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
        const xmlChar* v = xmlTextReaderConstValue(r_);
        if (v) *out += reinterpret_cast<const char*>(v);
      }
    }
  }

 private:
  // libxml2 returns 1 for a node, 0 at the end and a negative value on an error. Turning errors
  // into exceptions here lets the reading loops treat false as a plain end of input.
  bool Checked(int rc) {
    if (rc < 0) throw XlError("damaged XML part");
    if (rc == 1 && Type() == XML_READER_TYPE_DOCUMENT_TYPE) throw XlError("XML part with a document type declaration");
    return rc == 1;
  }
  xmlTextReaderPtr r_ = nullptr;
};

bool Is(xmlNodePtr n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// Text and comments between the elements are left out. A null node gives an empty list, so lookups
// can be chained without a test at each level.
std::vector<xmlNodePtr> Kids(xmlNodePtr n, const char* name = nullptr) {
  std::vector<xmlNodePtr> out;
  for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && (!name || Is(c, name))) out.push_back(c);
  return out;
}

xmlNodePtr Kid(xmlNodePtr n, const char* name) {
  for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
    if (Is(c, name)) return c;
  return nullptr;
}

using zkoffice::Attr;
using zkoffice::AttrOr;
using zkoffice::Dump;

// Forgiving, unlike Int below: empty, unreadable or infinite input gives the default, and
// characters after a number are ignored. It is used for sizes and cell values, where a default is
// acceptable.
double Num(const std::string& s, double def = 0) {
  if (s.empty()) return def;
  char* end = nullptr;
  double v = strtod(s.c_str(), &end);
  if (end == s.c_str() || !std::isfinite(v)) return def;
  return v;
}

// Strict, because the results serve as indexes and positions: the whole string must be a number
// within lo and hi, or loading ends. Empty input gives def without a range check.
long Int(const std::string& s, long def, long lo, long hi) {
  if (s.empty()) return def;
  char* end = nullptr;
  long v = strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end) throw XlError("bad number in the workbook: " + s.substr(0, 20));
  if (v < lo || v > hi) throw XlError("number out of range in the workbook: " + s.substr(0, 20));
  return v;
}

bool Flag(xmlNodePtr n, const char* name, bool def = false) {
  std::string v;
  if (!Attr(n, name, &v)) return def;
  return v == "1" || v == "true";
}

// A null node gives an empty string. Picture depends on this when an anchor lacks one of its
// position elements, which then counts as 0.
std::string Content(xmlNodePtr n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

// Text of the file: UTF-8 with _xHHHH_ escapes for characters XML cannot carry.
std::wstring FileText(const std::string& utf8) {
  std::wstring w = ZkFromUtf8(utf8);
  // Most texts have no escape, so they skip the character loop and its copy.
  if (w.find(L"_x") == std::wstring::npos) return w;
  std::wstring out;
  for (size_t i = 0; i < w.size(); i++) {
    // An escape is seven characters long: "a_x000D_b" gives a, a carriage return and b. If one of
    // the four is not a hex digit, the underscore is copied as ordinary text and the scan goes on
    // behind it.
    if (w[i] == L'_' && i + 6 < w.size() && w[i + 1] == L'x' && w[i + 6] == L'_') {
      bool hex = true;
      unsigned v = 0;
      for (size_t k = i + 2; k < i + 6; k++) {
        wchar_t c = w[k];
        if (!iswxdigit(c)) hex = false;
        v = v * 16 + unsigned(iswdigit(c) ? c - L'0' : towlower(c) - L'a' + 10);
      }
      if (hex) {
        out += wchar_t(v);
        // Skips the whole escape so that its result is not scanned again. "_x005F_x0041_" gives an
        // underscore followed by x0041_, which is how a text that looks like an escape is carried.
        i += 6;
        continue;
      }
    }
    out += w[i];
  }
  return out;
}

// Parts are named without a leading '/'; targets are relative to the source's folder.
std::string Resolve(const std::string& source, const std::string& target) {
  std::string path;
  if (!target.empty() && target[0] == '/') path = target.substr(1);
  else {
    size_t slash = source.rfind('/');
    path = (slash == std::string::npos ? "" : source.substr(0, slash + 1)) + target;
  }
  std::vector<std::string> parts;
  std::stringstream ss(path);
  std::string seg;
  while (std::getline(ss, seg, '/')) {
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // Going up from the top folder is ignored, so the result remains a name inside the package.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(seg);
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and an empty part name gives
// "_rels/.rels", the list of the package itself.
std::string RelsOf(const std::string& part) {
  size_t slash = part.rfind('/');
  std::string dir = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  return dir + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

std::vector<XlRel> ReadRels(Pkg& zip, const std::string& relsName) {
  std::vector<XlRel> out;
  const std::string* text = zip.Get(relsName);
  // A part without relationships normally has no list, so a missing one means an empty result and
  // not an error.
  if (!text) return out;
  Doc d(*text);
  for (xmlNodePtr r : Kids(d.Root(), "Relationship"))
    out.push_back(XlRel{AttrOr(r, "Id"), AttrOr(r, "Type"), AttrOr(r, "Target"), AttrOr(r, "TargetMode")});
  return out;
}

// A kept relationship names its part in full ("/xl/charts/chart1.xml").
XlRel Kept(const std::string& source, XlRel r) {
  if (r.mode != "External") r.target = "/" + Resolve(source, r.target);
  return r;
}

// A full part name ("/xl/charts/chart1.xml") made relative to the folder of
// the part that refers to it.
std::string Relative(const std::string& source, const std::string& target) {
  if (target.empty() || target[0] != '/') return target;
  std::string to = target.substr(1);
  size_t slash = source.rfind('/');
  std::string dir = slash == std::string::npos ? "" : source.substr(0, slash + 1);
  // The shared length moves forward at slashes only, so a half-equal folder name is not counted.
  // From "xl/worksheets/sheet1.xml" to "/xl/charts/chart1.xml" the shared piece is "xl/", one
  // folder remains to climb, and the result is "../charts/chart1.xml".
  size_t common = 0;
  for (size_t i = 0; i < dir.size() && i < to.size() && dir[i] == to[i]; i++)
    if (dir[i] == '/') common = i + 1;
  std::string up;
  for (size_t i = common; i < dir.size(); i++)
    if (dir[i] == '/') up += "../";
  return up + to.substr(common);
}

// Works on a copy, so the full names in the model stay as they are and can be used again for
// another save.
std::vector<XlRel> Relative(const std::string& source, std::vector<XlRel> rels) {
  for (auto& r : rels)
    if (r.mode != "External") r.target = Relative(source, r.target);
  return rels;
}

std::string AttrEsc(const std::string& s) { return zkoffice::XmlEscapeUtf8(s); }

// The namespace declarations and attributes of a part's root beyond the
// prefixes the writer declares itself (`own`: prefix -> namespace, "" for the
// default one). A declaration giving one of those prefixes another meaning
// is left out: the kept fragments declare what they use themselves.
void RootExtra(xmlNodePtr root, const std::map<std::string, std::string>& own, std::string* extra) {
  for (xmlNsPtr ns = root->nsDef; ns; ns = ns->next) {
    std::string prefix = ns->prefix ? reinterpret_cast<const char*>(ns->prefix) : "";
    std::string href = ns->href ? reinterpret_cast<const char*>(ns->href) : "";
    // libxml2 has already decoded the value, so it must be escaped again before it goes back into
    // markup.
    std::string decl = " xmlns" + (prefix.empty() ? "" : ":" + prefix) + "=\"" + AttrEsc(href) + "\"";
    auto it = own.find(prefix);
    if (it == own.end()) *extra += decl;
  }
  for (xmlAttrPtr a = root->properties; a; a = a->next) {
    xmlChar* v = xmlNodeListGetString(root->doc, a->children, 1);
    std::string name = (a->ns && a->ns->prefix ? std::string((const char*)a->ns->prefix) + ":" : "") +
                       (const char*)a->name;
    std::string val = v ? (const char*)v : "";
    xmlFree(v);
    *extra += " " + name + "=\"" + AttrEsc(val) + "\"";
  }
}

// An element kept as XML that stands on its own: copied out of its file,
// it declares each namespace it uses once, on itself, whatever prefixes and
// declarations the file had around it.
std::string Fragment(xmlNodePtr n) {
  xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!doc) throw std::bad_alloc();
  xmlNodePtr copy = xmlDocCopyNode(n, doc, 1);
  if (!copy) {
    xmlFreeDoc(doc);
    throw XlError("damaged XML part");
  }
  // The copy belongs to nobody until it is attached; as the root it is released together with the
  // document.
  xmlDocSetRootElement(doc, copy);
  std::string s = Dump(copy);
  xmlFreeDoc(doc);
  return s;
}

// Has to agree with the declarations in the opening tag that SheetXml writes. A prefix written
// there but missing here could be declared twice on one element.
const std::map<std::string, std::string>& SheetNs() {
  static const std::map<std::string, std::string> ns = {{"", kNsMain}, {"r", kNsRel}};
  return ns;
}

// DrawingXml writes its declarations from this same map, so reading and writing agree by
// construction.
const std::map<std::string, std::string>& DrawingNs() {
  static const std::map<std::string, std::string> ns = {
      {"xdr", "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"},
      {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
      {"r", kNsRel}};
  return ns;
}

// Compares the last path segment, so relationship types under different base addresses are treated
// alike. The tail must be the whole segment: "sheet" does not match a type that ends in
// "/chartsheet".
bool TypeIs(const XlRel& r, const char* tail) {
  size_t n = strlen(tail);
  return r.type.size() >= n && r.type.compare(r.type.size() - n, n, tail) == 0 &&
         (r.type.size() == n || r.type[r.type.size() - n - 1] == '/');
}

// HAlignName is the inverse and has to be changed together with this. Unknown or missing values
// become general alignment, for which HAlignName returns null and no attribute is written.
int HAlignFrom(const std::string& s) {
  if (s == "left") return kAlignLeft;
  if (s == "center") return kAlignCenter;
  if (s == "right") return kAlignRight;
  if (s == "justify") return -4130;
  if (s == "fill") return 5;
  if (s == "distributed") return -4117;
  if (s == "centerContinuous") return 7;
  return kAlignGeneral;
}
// Anything not listed, a missing attribute included, counts as bottom. VAlignName has no name for
// bottom, so the default is left out again on saving.
int VAlignFrom(const std::string& s) {
  if (s == "top") return kAlignTop;
  if (s == "center") return kAlignCenter;
  if (s == "justify") return -4130;
  if (s == "distributed") return -4117;
  return kAlignBottom;
}
const char* HAlignName(int v) {
  switch (v) {
    case kAlignLeft: return "left";
    case kAlignCenter: return "center";
    case kAlignRight: return "right";
    case -4130: return "justify";
    case 5: return "fill";
    case -4117: return "distributed";
    case 7: return "centerContinuous";
    default: return nullptr;
  }
}
const char* VAlignName(int v) {
  switch (v) {
    case kAlignTop: return "top";
    case kAlignCenter: return "center";
    case -4130: return "justify";
    case -4117: return "distributed";
    default: return nullptr;
  }
}

// Size 0 and an empty name mean that the file did not say. Styles then keeps the model's own
// defaults, and FontXml leaves the element out.
struct FontInfo {
  std::wstring name;
  double size = 0;
  bool bold = false, superscript = false;
};

// Serves both the fonts of the style part and the properties of text runs, which name the typeface
// with different elements. A bare <b/> means bold, since a missing val counts as 1.
FontInfo ReadFont(xmlNodePtr f) {
  FontInfo fi;
  for (xmlNodePtr k : Kids(f)) {
    if (Is(k, "sz")) fi.size = Num(AttrOr(k, "val"));
    else if (Is(k, "name") || Is(k, "rFont")) fi.name = FileText(AttrOr(k, "val"));
    else if (Is(k, "b")) fi.bold = AttrOr(k, "val", "1") != "0" && AttrOr(k, "val", "1") != "false";
    else if (Is(k, "vertAlign")) fi.superscript = AttrOr(k, "val") == "superscript";
  }
  return fi;
}

// One <c> of a sheet, as the stream leaves it.
struct RawCell {
  std::string ref, style, type, value, formula;
  bool hasValue = false, hasFormula = false, hasInline = false;
  std::wstring inlineText;
};

// Turns one package into one workbook. Run is the entry point; shared strings and styles have to
// be read before the sheets, whose cells refer to both by number. What is neither read nor marked
// as used is kept for saving.
struct Reader {
  Reader(Pkg& z, XlWorkbook& w) : zip(z), wb(w) {}
  Pkg& zip;
  XlWorkbook& wb;
  std::set<std::string> used;  // parts consumed (rewritten on save)
  // Plain text and formatted runs of each shared string, in file order, because cells refer to
  // them by position. For an unformatted string the runs are empty.
  std::vector<std::pair<std::wstring, std::vector<XlRun>>> strings;
  std::vector<int> styleMap;  // file xf index -> model style
  // Runs on across all sheets, so many small sheets meet the same limit as one large one.
  size_t cellCount = 0;
  RawCell raw;  // reused from cell to cell
  std::set<std::string> keepAlive;  // consumed images that kept anchors use too

  // For parts the workbook cannot do without. Marking the part as used keeps Run from also storing
  // the old version, which the writer replaces.
  const std::string& Part(const std::string& name) {
    const std::string* text = zip.Get(name);
    if (!text) throw XlError("missing part " + name);
    used.insert(name);
    return *text;
  }

  void SharedStrings(const std::string& name) {
    Stream x(Part(name));
    x.ToRoot();
    if (x.Empty()) return;
    bool more = x.Read();
    while (more && !x.EndAt(0)) {
      if (!x.ElementAt(1) || !x.Named("si")) {
        // Moves on by single nodes, since whitespace and end tags also appear at this level.
        more = x.Read();
        continue;
      }
      xmlNodePtr si = x.Expand();
      std::wstring text;
      std::vector<XlRun> runs;
      // Only direct t and r children add to the text, so other content such as phonetic hints does
      // not get into the cell.
      for (xmlNodePtr k : Kids(si)) {
        if (Is(k, "t")) text += FileText(Content(k));
        else if (Is(k, "r")) {
          XlRun run;
          if (xmlNodePtr rpr = Kid(k, "rPr")) {
            FontInfo fi = ReadFont(rpr);
            run.fontSize = fi.size;
            run.superscript = fi.superscript;
            run.bold = fi.bold;
            run.fontName = fi.name;
          }
          if (xmlNodePtr t = Kid(k, "t")) run.text = FileText(Content(t));
          text += run.text;
          runs.push_back(run);
        }
      }
      // An empty entry is added as well. Leaving it out would shift the index of each string after
      // it.
      strings.emplace_back(text, runs);
      // Expand leaves the reader on the element, so Next is needed to step over the subtree that
      // was just read as a tree.
      more = x.Next();
    }
  }

  void Styles(const std::string& name) {
    Doc d(Part(name));
    xmlNodePtr root = d.Root();
    // Number formats and fonts are collected first, because the cell formats below refer to them
    // by id and by position.
    std::map<long, std::wstring> fmts;
    if (xmlNodePtr nf = Kid(root, "numFmts"))
      for (xmlNodePtr f : Kids(nf, "numFmt"))
        fmts[Int(AttrOr(f, "numFmtId"), 0, 0, 100000)] = FileText(AttrOr(f, "formatCode"));
    std::vector<FontInfo> fonts;
    if (xmlNodePtr fs = Kid(root, "fonts"))
      for (xmlNodePtr f : Kids(fs, "font")) fonts.push_back(ReadFont(f));
    if (xmlNodePtr xfs = Kid(root, "cellXfs")) {
      for (xmlNodePtr xf : Kids(xfs, "xf")) {
        XlStyle st;
        long fontId = Int(AttrOr(xf, "fontId"), 0, 0, 1 << 30);
        // A font index past the list is tolerated and leaves the default font of XlStyle in place.
        if (size_t(fontId) < fonts.size()) {
          const FontInfo& fi = fonts[size_t(fontId)];
          if (!fi.name.empty()) st.fontName = fi.name;
          if (fi.size > 0) st.fontSize = fi.size;
          st.bold = fi.bold;
          st.superscript = fi.superscript;
        }
        long fmtId = Int(AttrOr(xf, "numFmtId"), 0, 0, 100000);
        auto it = fmts.find(fmtId);
        // A code defined in the file wins over the built-in one with the same id. If neither
        // exists, the format becomes General.
        std::wstring code = it != fmts.end() ? it->second : ZkXlBuiltinFormat(int(fmtId));
        st.numFmt = code.empty() ? L"General" : code;
        if (xmlNodePtr al = Kid(xf, "alignment")) {
          st.hAlign = HAlignFrom(AttrOr(al, "horizontal"));
          st.vAlign = VAlignFrom(AttrOr(al, "vertical"));
          st.wrap = Flag(al, "wrapText");
        }
        if (styleMap.empty()) {
          // the file's first format is the workbook's default
          wb.styles[0] = st;
          styleMap.push_back(0);
        } else {
          // StyleIndex may return an existing entry, so several file formats can map to one model
          // style. That is why cells go through styleMap and do not use the file's index directly.
          styleMap.push_back(wb.StyleIndex(st));
        }
      }
    }
  }

  int Style(const std::string& s) {
    long i = Int(s, 0, 0, 1 << 30);
    if (size_t(i) < styleMap.size()) return styleMap[size_t(i)];
    // Index 0 is accepted without a style part, since the workbook has a default style from its
    // constructor. Other unknown indexes end the load.
    if (i == 0) return 0;
    throw XlError("cell format index out of range");
  }


  // A cell from the stream, which is on its <c> and is left on its end.
  void StreamCell(XlSheet& sh, Stream& x, int row, int* col) {
    // Clearing the strings keeps their memory, so a sheet with many cells does not allocate for
    // each one. Each field must be reset here, or a cell would inherit from the one before.
    RawCell& c = raw;
    c.ref.clear();
    c.style.clear();
    // A cell without a type attribute is a number.
    c.type = "n";
    c.hasValue = c.hasFormula = c.hasInline = false;
    c.value.clear();
    c.formula.clear();
    c.inlineText.clear();
    bool empty = x.Empty();
    x.Attributes([&](const char* name, const char* value) {
      if (!strcmp(name, "r")) c.ref = value;
      else if (!strcmp(name, "s")) c.style = value;
      else if (!strcmp(name, "t")) c.type = value;
    });
    if (!empty) {
      int depth = x.Depth();
      while (x.Read() && !x.EndAt(depth)) {
        // Only direct children count. This also passes over the inside of an expanded element,
        // through which the stream still walks.
        if (!x.ElementAt(depth + 1)) continue;
        if (x.Named("v")) {
          // The first value wins; a repeated element is walked over without replacing it.
          if (!c.hasValue) x.Text(&c.value);
          c.hasValue = true;
        } else if (x.Named("f")) {
          if (!c.hasFormula) x.Text(&c.formula);
          c.hasFormula = true;
        } else if (x.Named("is")) {
          if (!c.hasInline) c.inlineText = InlineText(x.Expand());
          c.hasInline = true;
        }
      }
    }
    Cell(sh, c, row, col);
  }

  // Formatted runs are joined into plain text: inline strings keep their words but not the
  // formatting of the runs.
  static std::wstring InlineText(xmlNodePtr is) {
    std::wstring text;
    for (xmlNodePtr k : Kids(is)) {
      if (Is(k, "t")) text += FileText(Content(k));
      else if (Is(k, "r"))
        if (xmlNodePtr tt = Kid(k, "t")) text += FileText(Content(tt));
    }
    return text;
  }

  void Cell(XlSheet& sh, const RawCell& c, int row, int* col) {
    // A cell without a reference stands right of the one before: after C5 comes D5. Writing the
    // column back through col keeps this going, also for cells that are not stored.
    int rr = row, cc = *col + 1;
    if (!c.ref.empty() && !ParseRef(c.ref, &rr, &cc)) throw XlError("bad cell reference");
    *col = cc;
    // Counted before blank cells are dropped, so the limit bounds the work done and not just the
    // memory used.
    if (++cellCount > kMaxCells) throw XlError("too many cells");
    XlCell cell;
    cell.style = Style(c.style);
    const std::string& t = c.type;
    if (c.hasFormula) cell.formula = FileText(c.formula);
    if (t == "s") {
      if (c.hasValue) {
        long i = Int(c.value, 0, 0, 1L << 40);
        // The index comes from the file and selects an element of strings, so it is tested against
        // the list before use.
        if (size_t(i) >= strings.size()) throw XlError("shared string index out of range");
        cell.type = XlType::Text;
        cell.text = strings[size_t(i)].first;
        cell.runs = strings[size_t(i)].second;
      }
    } else if (t == "inlineStr") {
      cell.type = XlType::Text;
      cell.text = c.inlineText;
    } else if (t == "str") {
      if (c.hasValue) cell.type = XlType::Text, cell.text = FileText(c.value);
    } else if (t == "b") {
      if (c.hasValue) cell.type = XlType::Bool, cell.number = Num(c.value) != 0;
    } else if (t == "e") {
      if (c.hasValue) cell.type = XlType::Error, cell.text = FileText(c.value);
    } else if (c.hasValue) {
      cell.type = XlType::Number;
      cell.number = Num(c.value);
    }
    // A cell with neither content nor style says nothing and would only fill the map. A blank cell
    // with a style is stored.
    if (cell.IsBlank() && cell.style == 0) return;
    // ParseRef has already checked a written reference. This catches a position obtained by
    // counting, such as a cell without a reference after the last column.
    if (rr < 1 || rr > kMaxRows || cc < 1 || cc > kMaxCols) throw XlError("cell outside the sheet");
    // cells mostly come in order: the end is the place to look first
    auto it = sh.cells.emplace_hint(sh.cells.end(), XlSheet::Key(rr, cc), XlCell());
    // If the file names the same cell twice, emplace_hint returns the first entry and this
    // assignment replaces it, so the later one wins.
    it->second = std::move(cell);
  }

  // A cell reference of the file; plain ASCII ones are read in place.
  static bool ParseRef(const std::string& ref, int* row, int* col) {
    size_t i = 0, n = ref.size();
    for (unsigned char ch : ref)
      if (ch >= 0x80) return ZkXlParseCell(ZkFromUtf8(ref), row, col);
    if (i < n && ref[i] == '$') i++;
    long c = 0, r = 0;
    size_t letters = 0, digits = 0;
    for (; i < n && isalpha((unsigned char)ref[i]) && letters < 4; i++, letters++)
      c = c * 26 + (toupper((unsigned char)ref[i]) - 'A' + 1);
    if (!letters) return false;
    if (i < n && ref[i] == '$') i++;
    for (; i < n && ref[i] >= '0' && ref[i] <= '9' && digits < 8; i++, digits++) r = r * 10 + (ref[i] - '0');
    if (!digits || i != n || r < 1 || r > kMaxRows || c < 1 || c > kMaxCols) return false;
    *row = int(r);
    *col = int(c);
    return true;
  }

  // <sheetData> from the stream, which is on it and is left on its end.
  void SheetData(XlSheet& sh, Stream& x) {
    if (x.Empty()) return;
    int depth = x.Depth(), row = 0, col = 0;
    bool inRow = false;
    while (x.Read() && !x.EndAt(depth)) {
      if (x.ElementAt(depth + 1) && x.Named("row")) {
        std::string r, ht;
        bool hasHt = false;
        bool empty = x.Empty();
        x.Attributes([&](const char* name, const char* value) {
          if (!strcmp(name, "r")) r = value;
          else if (!strcmp(name, "ht")) ht = value, hasHt = true;
        });
        // A row without a number follows the one before, and the first is row 1. The range check
        // also covers a count that runs past the last row.
        row = int(Int(r, row + 1, 1, kMaxRows));
        if (hasHt) sh.rowHeights[row] = Num(ht, sh.defaultRowHeight);
        // Each row counts its unnumbered cells from column 1 again.
        col = 0;
        // An empty row element has no end node to reset this flag, so it must not set it.
        inRow = !empty;
      } else if (x.EndAt(depth + 1)) {
        inRow = false;
      } else if (inRow && x.ElementAt(depth + 2) && x.Named("c")) {
        StreamCell(sh, x, row, &col);
      }
    }
  }

  void Sheet(XlSheet& sh, const std::string& part) {
    Stream x(Part(part));
    x.ToRoot();
    // Done while the stream is still on the root, whose declarations and attributes can no longer
    // be asked for once reading goes on.
    RootExtra(x.Node(), SheetNs(), &sh.rootExtra);
    std::vector<XlRel> rels = ReadRels(zip, RelsOf(part));
    // Marked even though the sheet's list gets rewritten: otherwise the old list would be carried
    // over as a kept part beside the new one.
    used.insert(RelsOf(part));
    // The last element the model knows. Unknown elements are stored with this name so that the
    // writer can put them back in the same place, as the order of elements in a worksheet matters.
    std::string last;
    bool more = !x.Empty() && x.Read();
    while (more && !x.EndAt(0)) {
      if (!x.ElementAt(1)) {
        more = x.Read();
        continue;
      }
      std::string name = x.LocalName();
      if (name == "sheetData") {
        // the cells stream; every other element is small enough for a tree
        SheetData(sh, x);
        last = name;
        // SheetData leaves the stream on the end tag, so a single step is right here; Next is for
        // the expanded elements, where the stream is still on the start.
        more = x.Read();
        continue;
      }
      xmlNodePtr k = x.Expand();
      // Nothing is taken over, because the writer computes the range anew. The branch still lets
      // the name become the anchor for unknown elements that follow.
      if (Is(k, "dimension")) {
      } else if (Is(k, "sheetViews")) {
        if (xmlNodePtr sv = Kid(k, "sheetView")) {
          // A view split into panes has one selection per pane, and the last of them is used.
          if (xmlNodePtr sel = Kids(sv, "selection").empty() ? nullptr : Kids(sv, "selection").back()) {
            int r, c;
            if (ZkXlParseCell(ZkFromUtf8(AttrOr(sel, "activeCell", "A1")), &r, &c)) sh.activeRow = r, sh.activeCol = c;
            std::string sq = AttrOr(sel, "sqref");
            // A selection of several areas is reduced to its first: "A1:B2 D4" is read as A1:B2.
            sq = sq.substr(0, sq.find(' '));
            XlRect rect;
            if (!sq.empty() && ZkXlParseRange(ZkFromUtf8(sq), &rect)) sh.selection = rect;
            else sh.selection = XlRect{sh.activeRow, sh.activeCol, sh.activeRow, sh.activeCol};
          }
        }
      } else if (Is(k, "sheetFormatPr")) {
        sh.defaultRowHeight = Num(AttrOr(k, "defaultRowHeight"), 15);
        std::string w;
        if (Attr(k, "defaultColWidth", &w)) sh.defaultColWidth = Num(w, 8.43);
        else if (Attr(k, "baseColWidth", &w)) sh.defaultColWidth = Num(w, 8) + 0.43;
      } else if (Is(k, "cols")) {
        for (xmlNodePtr c : Kids(k, "col")) {
          // The lower bound for max is min, so a reversed span ends the load. A missing max means
          // a single column.
          long lo = Int(AttrOr(c, "min"), 1, 1, kMaxCols), hi = Int(AttrOr(c, "max"), lo, lo, kMaxCols);
          std::string w;
          if (!Attr(c, "width", &w)) continue;
          // The span is spread over single columns, which is what ColWidth looks up; SheetXml
          // joins equal neighbours again.
          for (long i = lo; i <= hi; i++) sh.colWidths[int(i)] = Num(w, sh.defaultColWidth);
        }
      } else if (Is(k, "mergeCells")) {
        for (xmlNodePtr m : Kids(k, "mergeCell")) {
          XlRect rect;
          if (!ZkXlParseRange(ZkFromUtf8(AttrOr(m, "ref")), &rect)) throw XlError("bad merge reference");
          // Added directly and not through Merge, which would clear the cells it covers.
          sh.merges.push_back(rect);
        }
      } else if (Is(k, "drawing")) {
        std::string id = AttrOr(k, "id");
        for (const auto& r : rels)
          if (r.id == id && TypeIs(r, "drawing")) Drawing(sh, Resolve(part, r.target));
      } else {
        // The anchor name stays unchanged here, so several unknown elements in a row share it and
        // keep their order.
        sh.opaque.emplace_back(last, Fragment(k));
        more = x.Next();
        continue;
      }
      last = name;
      more = x.Next();
    }
    // The drawing's relationship is left out because SheetXml creates a new one. The others keep
    // their ids, which the stored fragments may refer to.
    for (const auto& r : rels)
      if (!TypeIs(r, "drawing")) sh.keptRels.push_back(Kept(part, r));
  }

  // A picture anchor the model reads: its image is in the package.
  bool Picture(const std::string& part, xmlNodePtr a, const std::vector<XlRel>& rels, XlPicture* out,
               std::string* embed, std::string* media) {
    xmlNodePtr pic = Kid(a, "pic");
    // A chart, shape or group has no picture element directly in its anchor. Returning false makes
    // Drawing keep the anchor as XML.
    if (!pic) return false;
    // Drawing units per point: 914400 to the inch, divided by 72.
    const double emu = 12700;
    XlPicture p;
    if (xmlNodePtr from = Kid(a, "from")) {
      // Anchors count rows and columns from 0, the model from 1; DrawingXml takes the one off
      // again.
      p.col = int(Int(Content(Kid(from, "col")), 0, 0, kMaxCols - 1)) + 1;
      p.row = int(Int(Content(Kid(from, "row")), 0, 0, kMaxRows - 1)) + 1;
      p.offsetX = Num(Content(Kid(from, "colOff"))) / emu;
      p.offsetY = Num(Content(Kid(from, "rowOff"))) / emu;
    }
    if (xmlNodePtr ext = Kid(a, "ext")) {
      p.width = Num(AttrOr(ext, "cx")) / emu;
      p.height = Num(AttrOr(ext, "cy")) / emu;
    }
    // The size in the shape properties, where present, replaces the anchor's. An anchor tied to
    // two cells has no size of its own and relies on this.
    if (xmlNodePtr sp = Kid(pic, "spPr"))
      if (xmlNodePtr xf = Kid(sp, "xfrm"))
        if (xmlNodePtr ext = Kid(xf, "ext")) {
          p.width = Num(AttrOr(ext, "cx")) / emu;
          p.height = Num(AttrOr(ext, "cy")) / emu;
        }
    if (xmlNodePtr nv = Kid(pic, "nvPicPr"))
      if (xmlNodePtr cnv = Kid(nv, "cNvPr")) p.name = FileText(AttrOr(cnv, "name"));
    if (xmlNodePtr bf = Kid(pic, "blipFill"))
      if (xmlNodePtr blip = Kid(bf, "blip")) *embed = AttrOr(blip, "embed");
    for (const auto& r : rels) {
      // A linked image is not in the package and so has no data. With nothing loaded the anchor is
      // kept as XML and the link is not lost.
      if (r.id != *embed || r.mode == "External") continue;
      *media = Resolve(part, r.target);
      const std::string* m = zip.Get(*media);
      if (!m) continue;
      p.data = *m;
      size_t dot = media->rfind('.');
      p.extension = dot == std::string::npos ? "bin" : media->substr(dot + 1);
      for (auto& ch : p.extension) ch = char(tolower(ch));
    }
    if (p.data.empty()) return false;
    p.contentType = p.extension == "wmf"   ? "image/x-wmf"
                    : p.extension == "emf" ? "image/x-emf"
                    : p.extension == "jpg" || p.extension == "jpeg" ? "image/jpeg"
                                                                    : "image/" + p.extension;
    *out = std::move(p);
    return true;
  }

  // Pictures become the sheet's; every other anchor (charts, shapes, groups,
  // connectors, pictures without their image) is kept as it stands with the
  // relationships it may use.
  void Drawing(XlSheet& sh, const std::string& part) {
    // A relationship to a drawing that is not in the package is ignored, and the rest of the sheet
    // still loads.
    if (!zip.Has(part)) return;
    Doc d(Part(part));
    std::vector<XlRel> rels = ReadRels(zip, RelsOf(part));
    used.insert(RelsOf(part));
    RootExtra(d.Root(), DrawingNs(), &sh.drawingRootExtra);
    std::set<std::string> pictureIds;
    std::set<std::string> pictureMedia;
    for (xmlNodePtr a : Kids(d.Root())) {
      XlPicture p;
      std::string embed, media;
      if (Picture(part, a, rels, &p, &embed, &media)) {
        sh.pictures.push_back(std::move(p));
        pictureIds.insert(embed);
        pictureMedia.insert(media);
        used.insert(media);
      } else {
        sh.keptAnchors.push_back(Fragment(a));
      }
    }
    for (const auto& r : rels) {
      bool keptUses = false;
      // A textual search for the id with its quotes, so rId1 is not found inside rId12. A chance
      // match merely keeps a relationship that is not needed.
      for (const auto& k : sh.keptAnchors)
        if (k.find("\"" + r.id + "\"") != std::string::npos) keptUses = true;
      // The relationship of a picture is dropped, because DrawingXml writes the image as a new
      // part under a new id, unless a kept anchor refers to the same id.
      if (pictureIds.count(r.id) && !keptUses) continue;
      XlRel kept = Kept(part, r);
      sh.drawingRels.push_back(kept);
      // an image a kept anchor shows as well stays in the package
      if (kept.mode != "External" && pictureMedia.count(kept.target.substr(1))) keepAlive.insert(kept.target.substr(1));
    }
  }

  void Run() {
    used.insert("[Content_Types].xml");
    {
      Doc ct(Part("[Content_Types].xml"));
      for (xmlNodePtr k : Kids(ct.Root())) {
        if (Is(k, "Default")) wb.keptDefaults[AttrOr(k, "Extension")] = AttrOr(k, "ContentType");
        else if (Is(k, "Override")) {
          std::string pn = AttrOr(k, "PartName");
          // Overrides carry a leading slash and archive members do not. Without it, the names can
          // be compared with keptParts at the end.
          if (!pn.empty() && pn[0] == '/') pn = pn.substr(1);
          wb.keptOverrides[pn] = AttrOr(k, "ContentType");
        }
      }
    }
    // The usual place, used if the root relationships do not name the workbook part.
    std::string book = "xl/workbook.xml";
    used.insert("_rels/.rels");
    for (const auto& r : ReadRels(zip, "_rels/.rels")) {
      if (TypeIs(r, "officeDocument")) book = Resolve("", r.target);
      else wb.keptRootRels.push_back(Kept("", r));
    }
    Doc d(Part(book));
    std::vector<XlRel> rels = ReadRels(zip, RelsOf(book));
    used.insert(RelsOf(book));
    // A separate pass, since the list may name the sheets before the strings and styles that their
    // cells need.
    for (const auto& r : rels) {
      if (TypeIs(r, "sharedStrings")) SharedStrings(Resolve(book, r.target));
      else if (TypeIs(r, "styles")) Styles(Resolve(book, r.target));
    }
    // Worksheets, strings and styles get new relationships on saving. The calculation chain is
    // marked as used and so dropped with its relationship, as it lists cells in an order that
    // editing makes stale.
    for (const auto& r : rels)
      if (!TypeIs(r, "worksheet") && !TypeIs(r, "sharedStrings") && !TypeIs(r, "styles") && !TypeIs(r, "calcChain"))
        wb.keptWorkbookRels.push_back(Kept(book, r));
      else if (TypeIs(r, "calcChain"))
        used.insert(Resolve(book, r.target));
    xmlNodePtr root = d.Root();
    // The file's sheet positions as they are written back: worksheets
    // first, then the kept sheets (negative here: -1 - their index).
    std::vector<int> order;
    if (xmlNodePtr sheets = Kid(root, "sheets")) {
      for (xmlNodePtr s : Kids(sheets, "sheet")) {
        std::string id = AttrOr(s, "id");
        const XlRel* rel = nullptr;
        for (const auto& r : rels)
          if (r.id == id) rel = &r;
        if (!rel) throw XlError("sheet without its part");
        if (!TypeIs(*rel, "worksheet")) {
          // chart sheets and the like are kept, not read
          order.push_back(-1 - int(wb.keptSheets.size()));
          wb.keptSheets.push_back(XlWorkbook::KeptSheet{FileText(AttrOr(s, "name")), id, AttrOr(s, "state")});
          continue;
        }
        // Recorded before AddSheet, when the present size is the index the new sheet will get.
        order.push_back(int(wb.sheets.size()));
        XlSheet& sh = wb.AddSheet(FileText(AttrOr(s, "name")));
        Sheet(sh, Resolve(book, rel->target));
      }
    }
    if (wb.sheets.empty()) throw XlError("workbook without worksheets");
    // Turns a sheet position of the file into the position after saving. For Data, Chart, Sum the
    // order is 0, -1, 1 with two worksheets: position 1 gives 2 - 1 + 1 = 2 and position 2 gives
    // 1. Values outside the list, such as -1 for no sheet, pass through.
    auto written = [&](int file) {
      if (file < 0 || size_t(file) >= order.size()) return file;
      return order[size_t(file)] >= 0 ? order[size_t(file)] : int(wb.sheets.size()) - 1 - order[size_t(file)];
    };
    if (xmlNodePtr bv = Kid(root, "bookViews"))
      if (xmlNodePtr v = Kid(bv, "workbookView"))
        wb.activeTab = written(int(Int(AttrOr(v, "activeTab"), 0, 0, 1 << 20)));
    // Positions at or past the number of worksheets belong to kept sheets, which the model does
    // not open, so the first worksheet becomes active.
    if (size_t(wb.activeTab) >= wb.sheets.size()) wb.activeTab = 0;
    if (xmlNodePtr dn = Kid(root, "definedNames"))
      for (xmlNodePtr n : Kids(dn, "definedName")) {
        XlDefinedName name;
        name.name = FileText(AttrOr(n, "name"));
        name.ref = FileText(Content(n));
        name.localSheet = written(int(Int(AttrOr(n, "localSheetId"), -1, -1, 1 << 20)));
        wb.names.push_back(name);
      }
    // Whatever was not read is remembered by name together with the archive it sits in; its bytes
    // are not unpacked here.
    for (const auto& n : zip.zip->Names())
      if (!used.count(n) || keepAlive.count(n)) wb.keptParts[n] = zip.zip;
    // A content type for a part that is no longer carried would name a missing member, so those
    // entries are removed.
    for (auto it = wb.keptOverrides.begin(); it != wb.keptOverrides.end();)
      it = wb.keptParts.count(it->first) ? std::next(it) : wb.keptOverrides.erase(it);
  }
};

// --- XML writing -----------------------------------------------------------------

void Esc(std::string& out, const std::wstring& text, bool attr) {
  zkoffice::XmlEscape(out, text, attr, zkoffice::XmlBad::ExcelEscape);
}

std::string E(const std::wstring& text, bool attr = true) {
  std::string s;
  Esc(s, text, attr);
  return s;
}

std::string D(double v) { return ZkXlShortestNumber(v); }

// A cell's reference ("B3") appended.
void CellRef(std::string& s, int row, int col) {
  char letters[8];
  int n = 0;
  // Produces the letters from the last to the first, so they are appended in reverse: column 28
  // yields B, then A, and reads AB.
  for (int c = col; c > 0 && n < 8; c = (c - 1) / 26) letters[n++] = char('A' + (c - 1) % 26);
  while (n) s += letters[--n];
  char digits[16];
  s.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, row).ptr - digits));
}

// An overload that appends a number; the function of the same name further up reads one.
void Int(std::string& s, long v) {
  char digits[24];
  s.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
}

std::string RelsXml(const std::vector<XlRel>& rels) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& r : rels) {
    s += "<Relationship Id=\"" + AttrEsc(r.id) + "\" Type=\"" + AttrEsc(r.type) + "\" Target=\"" + AttrEsc(r.target) + "\"";
    if (!r.mode.empty()) s += " TargetMode=\"" + AttrEsc(r.mode) + "\"";
    s += "/>";
  }
  return s + "</Relationships>";
}

// The counter moves past each id it tries, so repeated calls give different ids even before the
// earlier ones are added to the list. Ids kept from the file are respected, as fragments refer to
// them.
std::string FreeId(const std::vector<XlRel>& rels, int* next) {
  for (;;) {
    std::string id = "rId" + std::to_string((*next)++);
    bool taken = false;
    for (const auto& r : rels)
      if (r.id == id) taken = true;
    if (!taken) return id;
  }
}

// The caller supplies the name of the typeface element, which differs between style fonts and text
// runs. The result can be empty, and SharedString then omits the properties.
std::string FontXml(const std::wstring& name, double size, bool bold, bool super, const char* nameTag) {
  std::string s;
  if (bold) s += "<b/>";
  if (super) s += "<vertAlign val=\"superscript\"/>";
  if (size > 0) s += "<sz val=\"" + D(size) + "\"/>";
  if (!name.empty()) s += std::string("<") + nameTag + " val=\"" + E(name) + "\"/>";
  return s;
}

// Builds all new parts in memory and hands them to the archive at the end. The sheets come first,
// since writing their cells fills the shared strings, the drawings, the images and the
// relationship lists.
struct Writer {
  explicit Writer(const XlWorkbook& w) : wb(w) {}
  const XlWorkbook& wb;
  // Finished parts by name. Being a map, it gives the name order the final merge with the kept
  // parts relies on, and its strings stay in place until the archive is written.
  std::map<std::string, std::string> parts;
  std::map<std::string, std::string> overrides;
  // Content types by file extension, for images. Parts with a type of their own go into overrides.
  std::map<std::string, std::string> defaults;
  size_t strings = 0;  // shared strings written
  // Plain texts written, found again by hash in an open table of slots
  // (index + 1, 0 empty): no allocation per text, the cells' own texts
  // outlive the writer.
  std::vector<const std::wstring*> plainTexts;
  std::vector<size_t> plainIds;
  std::vector<size_t> slots;
  // The shared string of a plain text: found, or added as number `fresh`.
  std::pair<size_t, bool> Plain(const std::wstring& text, size_t fresh) {
    // Grows at half full, so a free slot exists and the probing below ends. Sizes start at 64 and
    // double, which keeps them powers of two and lets the mask stand in for a modulo. The first
    // call finds 0 >= 0 and makes the table.
    if (plainTexts.size() * 2 >= slots.size()) {
      std::vector<size_t> grown(std::max<size_t>(64, slots.size() * 2), 0);
      for (size_t k = 0; k < plainTexts.size(); k++) {
        size_t at = std::hash<std::wstring_view>()(*plainTexts[k]) & (grown.size() - 1);
        while (grown[at]) at = (at + 1) & (grown.size() - 1);
        // Stored plus one, because 0 marks a free slot.
        grown[at] = k + 1;
      }
      slots.swap(grown);
    }
    size_t at = std::hash<std::wstring_view>()(text) & (slots.size() - 1);
    for (; slots[at]; at = (at + 1) & (slots.size() - 1))
      if (*plainTexts[slots[at] - 1] == text) return {plainIds[slots[at] - 1], false};
    slots[at] = plainTexts.size() + 1;
    // Keeps the address, not a copy. The text must be one of the workbook's own and not a
    // temporary.
    plainTexts.push_back(&text);
    plainIds.push_back(fresh);
    return {fresh, true};
  }
  std::string sst;
  static constexpr size_t kSstHeadRoom = 256;
  // Counts each use, while strings counts the entries: three cells with the same plain text give 3
  // here and 1 there.
  size_t sstRefs = 0;
  int media = 0, drawings = 0, sheetParts = 0;

  // The next numbered part name not taken by a kept part or one written.
  std::string Fresh(const std::string& stem, int* n, const std::string& ext) {
    // Kept parts retain their names, so a new one has to step around them: with a kept
    // "xl/media/image1.png", the first new png becomes image2.png. The counter runs on between
    // calls.
    for (;;) {
      std::string name = stem + std::to_string(++*n) + ext;
      if (!parts.count(name) && !wb.keptParts.count(name)) return name;
    }
  }

  size_t SharedString(const XlCell& c) {
    sstRefs++;
    if (c.runs.empty()) {
      auto added = Plain(c.text, strings);
      // The text has been written before and its number is used again. Formatted strings are not
      // looked up and get a new entry each time.
      if (!added.second) return added.first;
      // Without the space attribute, a reader could drop blanks at the start or end of the text.
      sst += "<si><t xml:space=\"preserve\">";
      Esc(sst, c.text, false);
      sst += "</t></si>";
    } else {
      sst += "<si>";
      for (const auto& r : c.runs) {
        sst += "<r>";
        std::string rpr = FontXml(r.fontName, r.fontSize, r.bold, r.superscript, "rFont");
        if (!rpr.empty()) sst += "<rPr>" + rpr + "</rPr>";
        sst += "<t xml:space=\"preserve\">" + E(r.text, false) + "</t></r>";
      }
      sst += "</si>";
    }
    // Returns the number of the entry just appended, so the position in sst and the index in the
    // cell agree.
    return strings++;
  }

  std::string StylesXml() {
    std::vector<std::string> fonts;
    std::vector<std::wstring> fmts;
    std::string xfs;
    auto fontOf = [&](const XlStyle& st) {
      std::string f = "<font>" + FontXml(st.fontName, st.fontSize, st.bold, st.superscript, "name") + "</font>";
      // Fonts are compared by their finished XML, so styles that differ just in alignment or
      // number format share one font entry.
      for (size_t i = 0; i < fonts.size(); i++)
        if (fonts[i] == f) return i;
      fonts.push_back(f);
      return fonts.size() - 1;
    };
    for (const auto& st : wb.styles) {
      int fmtId = -1;
      // The lowest built-in id with the same code is used. Ids without a code are passed over, so
      // an empty format does not match one of them.
      for (int id = 0; id < 50 && fmtId < 0; id++)
        if (!ZkXlBuiltinFormat(id).empty() && ZkXlBuiltinFormat(id) == st.numFmt) fmtId = id;
      if (fmtId < 0) {
        auto it = std::find(fmts.begin(), fmts.end(), st.numFmt);
        // Custom formats are numbered from 164 upwards, above the built-in ids. An unknown code
        // gets the number of the place it is about to take: the second one becomes 165.
        fmtId = 164 + int(it - fmts.begin());
        if (it == fmts.end()) fmts.push_back(st.numFmt);
      }
      size_t font = fontOf(st);
      const char* h = HAlignName(st.hAlign);
      const char* v = VAlignName(st.vAlign);
      xfs += "<xf numFmtId=\"" + std::to_string(fmtId) + "\" fontId=\"" + std::to_string(font) +
             "\" fillId=\"0\" borderId=\"0\" xfId=\"0\"";
      if (fmtId) xfs += " applyNumberFormat=\"1\"";
      if (font) xfs += " applyFont=\"1\"";
      if (h || v || st.wrap) {
        xfs += " applyAlignment=\"1\"><alignment";
        if (h) xfs += std::string(" horizontal=\"") + h + "\"";
        if (v) xfs += std::string(" vertical=\"") + v + "\"";
        if (st.wrap) xfs += " wrapText=\"1\"";
        xfs += "/></xf>";
      } else {
        xfs += "/>";
      }
    }
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"" +
                    std::string(kNsMain) + "\">";
    if (!fmts.empty()) {
      s += "<numFmts count=\"" + std::to_string(fmts.size()) + "\">";
      for (size_t i = 0; i < fmts.size(); i++)
        s += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"" + E(fmts[i]) + "\"/>";
      s += "</numFmts>";
    }
    s += "<fonts count=\"" + std::to_string(fonts.size()) + "\">";
    for (const auto& f : fonts) s += f;
    // Cell formats refer to fill 0, border 0 and base format 0, so these lists must exist. The
    // first two fills are fixed by convention in spreadsheet files.
    s += "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    // Formats are written in the order of wb.styles, so a cell's style index can go into the sheet
    // unchanged.
    s += "<cellXfs count=\"" + std::to_string(wb.styles.size()) + "\">" + xfs + "</cellXfs>";
    s += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
    return s + "</styleSheet>";
  }

  // Returns the stored fragments that followed the named element, in file order. An empty name
  // selects those that came before the first known element.
  std::string Opaque(const XlSheet& sh, const std::string& after) {
    std::string s;
    for (const auto& o : sh.opaque)
      if (o.first == after) s += o.second;
    return s;
  }

  // Writes the elements in the order the worksheet format prescribes, with the kept fragments
  // between them. The list rels is extended if the sheet gets a drawing, so the caller has to
  // write it out afterwards.
  std::string SheetXml(const XlSheet& sh, size_t index, const std::string& part, std::vector<XlRel>* rels) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" +
                    std::string(kNsMain) + "\" xmlns:r=\"" + kNsRel + "\"" + sh.rootExtra + ">";
    // A text cell takes about 40 bytes (reference, type, string number); room
    // reserved and not written is never touched, so the guess errs high.
    s.reserve(sh.cells.size() * 56 + 4096);
    s += Opaque(sh, "");
    XlRect used = sh.UsedRange();
    s += "<dimension ref=\"" + ZkXlToUtf8(ZkXlCellName(used.row1, used.col1)) +
         (used.row1 == used.row2 && used.col1 == used.col2
              ? ""
              : ":" + ZkXlToUtf8(ZkXlCellName(used.row2, used.col2))) +
         "\"/>";
    s += Opaque(sh, "dimension");
    std::string active = ZkXlToUtf8(ZkXlCellName(sh.activeRow, sh.activeCol));
    const XlRect& sel = sh.selection;
    std::string sq = ZkXlToUtf8(ZkXlCellName(sel.row1, sel.col1));
    if (!(sel.row1 == sel.row2 && sel.col1 == sel.col2)) sq += ":" + ZkXlToUtf8(ZkXlCellName(sel.row2, sel.col2));
    s += "<sheetViews><sheetView workbookViewId=\"0\"";
    if (int(index) == wb.activeTab) s += " tabSelected=\"1\"";
    s += "><selection activeCell=\"" + active + "\" sqref=\"" + sq + "\"/></sheetView></sheetViews>";
    s += Opaque(sh, "sheetViews");
    s += "<sheetFormatPr defaultRowHeight=\"" + D(sh.defaultRowHeight) + "\" defaultColWidth=\"" +
         D(sh.defaultColWidth) + "\"";
    if (sh.defaultRowHeight != 15) s += " customHeight=\"1\"";
    s += "/>";
    s += Opaque(sh, "sheetFormatPr");
    if (!sh.colWidths.empty()) {
      s += "<cols>";
      // Joins neighbouring columns of equal width into one element: widths 10, 10, 12 for columns
      // 1 to 3 give a span 1 to 2 and a span 3 to 3. A gap in the numbers also ends a span.
      for (auto it = sh.colWidths.begin(); it != sh.colWidths.end();) {
        int lo = it->first, hi = lo;
        double w = it->second;
        auto next = std::next(it);
        while (next != sh.colWidths.end() && next->first == hi + 1 && next->second == w) hi++, ++next;
        s += "<col min=\"" + std::to_string(lo) + "\" max=\"" + std::to_string(hi) + "\" width=\"" + D(w) +
             "\" customWidth=\"1\"/>";
        it = next;
      }
      s += "</cols>";
      s += Opaque(sh, "cols");
    }
    s += "<sheetData>";
    auto cell = sh.cells.begin();
    auto height = sh.rowHeights.begin();
    for (;;) {
      // Two sorted lists are walked together, with INT32_MAX standing for an exhausted one. Cells
      // in rows 2 and 5 and a height for row 3 give rows 2, 3 and 5, which keeps the heights of
      // empty rows.
      int rowC = cell == sh.cells.end() ? INT32_MAX : XlSheet::KeyRow(cell->first);
      int rowH = height == sh.rowHeights.end() ? INT32_MAX : height->first;
      int row = std::min(rowC, rowH);
      if (row == INT32_MAX) break;
      s += "<row r=\"" + std::to_string(row) + "\"";
      if (rowH == row) {
        s += " ht=\"" + D(height->second) + "\" customHeight=\"1\"";
        ++height;
      }
      s += ">";
      for (; cell != sh.cells.end() && XlSheet::KeyRow(cell->first) == row; ++cell) {
        const XlCell& c = cell->second;
        if (c.IsBlank() && c.style == 0) continue;
        // pieces appended one by one: a large sheet makes no temporaries per cell
        s += "<c r=\"";
        CellRef(s, row, XlSheet::KeyCol(cell->first));
        s += '"';
        if (c.style) s += " s=\"", Int(s, c.style), s += '"';
        switch (c.type) {
          case XlType::Empty: s += '>'; break;
          case XlType::Number: s += '>'; break;
          case XlType::Bool: s += " t=\"b\">"; break;
          case XlType::Error: s += " t=\"e\">"; break;
          // The text of a formula is its last result and is written in the cell itself; other text
          // goes to the shared strings and the cell holds just the number.
          case XlType::Text: s += c.formula.empty() ? " t=\"s\">" : " t=\"str\">"; break;
        }
        if (!c.formula.empty()) s += "<f>", Esc(s, c.formula, false), s += "</f>";
        switch (c.type) {
          case XlType::Empty: break;
          case XlType::Number: s += "<v>", s += D(c.number), s += "</v>"; break;
          case XlType::Bool: s += c.number != 0 ? "<v>1</v>" : "<v>0</v>"; break;
          case XlType::Error: s += "<v>", Esc(s, c.text, false), s += "</v>"; break;
          case XlType::Text:
            s += "<v>";
            if (!c.formula.empty()) Esc(s, c.text, false);
            else Int(s, long(SharedString(c)));
            s += "</v>";
            break;
        }
        s += "</c>";
      }
      s += "</row>";
    }
    s += "</sheetData>";
    s += Opaque(sh, "sheetData");
    if (!sh.merges.empty()) {
      s += "<mergeCells count=\"" + std::to_string(sh.merges.size()) + "\">";
      for (const auto& m : sh.merges)
        s += "<mergeCell ref=\"" + ZkXlToUtf8(ZkXlCellName(m.row1, m.col1)) + ":" +
             ZkXlToUtf8(ZkXlCellName(m.row2, m.col2)) + "\"/>";
      s += "</mergeCells>";
    }
    s += Opaque(sh, "mergeCells");
    if (!sh.pictures.empty() || !sh.keptAnchors.empty()) {
      int next = 1;
      // The list already holds the sheet's kept relationships, so the new id must not repeat one
      // of theirs.
      std::string id = FreeId(*rels, &next);
      std::string drawing = Fresh("xl/drawings/drawing", &drawings, ".xml");
      rels->push_back(XlRel{id, std::string(kRelBase) + "drawing", Relative(part, "/" + drawing), ""});
      DrawingXml(sh, drawing);
      s += "<drawing r:id=\"" + id + "\"/>";
      s += Opaque(sh, "drawing");
    }
    s += "</worksheet>";
    return s;
  }

  void DrawingXml(const XlSheet& sh, const std::string& part) {
    std::vector<XlRel> rels = Relative(part, sh.drawingRels);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<xdr:wsDr";
    for (const auto& ns : DrawingNs()) s += " xmlns:" + ns.first + "=\"" + ns.second + "\"";
    s += sh.drawingRootExtra + ">";
    for (const auto& a : sh.keptAnchors) s += a;
    // drawing object ids stay unique beside the kept anchors' own
    long firstId = 1;
    for (const auto& a : sh.keptAnchors)
      for (size_t at = a.find("cNvPr "); at != std::string::npos; at = a.find("cNvPr ", at + 1)) {
        // Looks for the id attribute before the tag closes, so an id from a later element is not
        // taken. If the highest id found is 7, the pictures get 8, 9 and so on.
        size_t end = a.find('>', at), id = a.find(" id=\"", at);
        if (id < end) firstId = std::max(firstId, strtol(a.c_str() + id + 5, nullptr, 10));
      }
    int n = 0, nextId = 1;
    for (const auto& p : sh.pictures) {
      n++;
      std::string ext = p.extension.empty() ? "bin" : p.extension;
      // Each picture gets its own media part, even if two hold the same image.
      std::string name = Fresh("xl/media/image", &media, "." + ext);
      parts[name] = p.data;
      defaults[ext] = p.contentType.empty() ? "application/octet-stream" : p.contentType;
      std::string id = FreeId(rels, &nextId);
      rels.push_back(XlRel{id, std::string(kRelBase) + "image", Relative(part, "/" + name), ""});
      // Back from points to whole drawing units: 1.5 points become 19050.
      auto emu = [](double pt) { return std::to_string(llround(pt * 12700)); };
      std::wstring pname = p.name.empty() ? L"Picture " + std::to_wstring(n) : p.name;
      s += "<xdr:oneCellAnchor><xdr:from><xdr:col>" + std::to_string(p.col - 1) + "</xdr:col><xdr:colOff>" +
           emu(p.offsetX) + "</xdr:colOff><xdr:row>" + std::to_string(p.row - 1) + "</xdr:row><xdr:rowOff>" +
           emu(p.offsetY) + "</xdr:rowOff></xdr:from><xdr:ext cx=\"" + emu(p.width) + "\" cy=\"" + emu(p.height) +
           "\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(firstId + n) + "\" name=\"" + E(pname) +
           "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip "
           "r:embed=\"" + id + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off "
           "x=\"0\" y=\"0\"/><a:ext cx=\"" + emu(p.width) + "\" cy=\"" + emu(p.height) +
           "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/>"
           "</xdr:oneCellAnchor>";
    }
    s += "</xdr:wsDr>";
    parts[part] = s;
    // Written after the loop, when the relationship of each picture has been added.
    parts[RelsOf(part)] = RelsXml(rels);
    overrides[part] = "application/vnd.openxmlformats-officedocument.drawing+xml";
  }

  static std::string ZkXlToUtf8(const std::wstring& s) { return ZkToUtf8(s); }

  std::string Run() {
    const std::string bookPart = "xl/workbook.xml";
    // The kept relationships come first in the list, so the ids given out below avoid theirs.
    std::vector<XlRel> bookRels = Relative(bookPart, wb.keptWorkbookRels);
    int nextId = 1;
    std::string sheetsXml;
    size_t cells = 0;
    for (const auto& sh : wb.sheets) cells += sh->cells.size();
    plainTexts.reserve(cells);
    plainIds.reserve(cells);
    // The shared strings are written once, in place: room for every text
    // (about three bytes a character) and the part's head, added in front.
    size_t textBytes = 0;
    for (const auto& sh : wb.sheets)
      for (const auto& c : sh->cells)
        if (c.second.type == XlType::Text && c.second.formula.empty()) textBytes += 34 + 3 * c.second.text.size();
    sst.reserve(textBytes + kSstHeadRoom);
    for (size_t i = 0; i < wb.sheets.size(); i++) {
      const XlSheet& sh = *wb.sheets[i];
      std::string part = Fresh("xl/worksheets/sheet", &sheetParts, ".xml");
      std::vector<XlRel> rels = Relative(part, sh.keptRels);
      parts[part] = SheetXml(sh, i, part, &rels);
      // Has to follow SheetXml, which may have added the drawing to the list.
      if (!rels.empty()) parts[RelsOf(part)] = RelsXml(rels);
      overrides[part] = kCtSheet;
      std::string id = FreeId(bookRels, &nextId);
      bookRels.push_back(XlRel{id, std::string(kRelBase) + "worksheet", Relative(bookPart, "/" + part), ""});
      sheetsXml += "<sheet name=\"" + E(sh.name) + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id + "\"/>";
    }
    // Kept sheets come after all worksheets, the order that the reader assumed when it converted
    // the active tab and the sheets of local names.
    int sheetId = int(wb.sheets.size());
    for (const auto& k : wb.keptSheets) {
      sheetsXml += "<sheet name=\"" + E(k.name) + "\" sheetId=\"" + std::to_string(++sheetId) + "\"";
      if (!k.state.empty()) sheetsXml += " state=\"" + AttrEsc(k.state) + "\"";
      // Uses the id from the original file, which is still present in the kept workbook
      // relationships.
      sheetsXml += " r:id=\"" + AttrEsc(k.relId) + "\"/>";
    }
    parts["xl/styles.xml"] = StylesXml();
    overrides["xl/styles.xml"] = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
    bookRels.push_back(XlRel{FreeId(bookRels, &nextId), std::string(kRelBase) + "styles", "styles.xml", ""});
    // A workbook without shared text gets neither the part nor a relationship to it.
    if (strings) {
      // The head contains both totals, which are known only after the last sheet, so it is put in
      // front now. The space reserved earlier is meant to spare a reallocation.
      sst.insert(0, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" + std::string(kNsMain) +
                        "\" count=\"" + std::to_string(sstRefs) + "\" uniqueCount=\"" + std::to_string(strings) + "\">");
      sst += "</sst>";
      parts["xl/sharedStrings.xml"] = std::move(sst);
      sst.clear();
      overrides["xl/sharedStrings.xml"] =
          "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
      bookRels.push_back(XlRel{FreeId(bookRels, &nextId), std::string(kRelBase) + "sharedStrings", "sharedStrings.xml", ""});
    }
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"" +
                       std::string(kNsMain) + "\" xmlns:r=\"" + kNsRel + "\"><bookViews><workbookView activeTab=\"" +
                       std::to_string(wb.activeTab) + "\"/></bookViews><sheets>" + sheetsXml + "</sheets>";
    if (!wb.names.empty()) {
      book += "<definedNames>";
      for (const auto& n : wb.names) {
        book += "<definedName name=\"" + E(n.name) + "\"";
        // A negative value means that the name applies to the whole workbook, and the attribute is
        // left out.
        if (n.localSheet >= 0) book += " localSheetId=\"" + std::to_string(n.localSheet) + "\"";
        book += ">" + E(n.ref, false) + "</definedName>";
      }
      book += "</definedNames>";
    }
    book += "</workbook>";
    parts[bookPart] = book;
    overrides[bookPart] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    // Written once the sheets, styles and strings have all added their entries.
    parts[RelsOf(bookPart)] = RelsXml(bookRels);
    std::vector<XlRel> rootRels = Relative("", wb.keptRootRels);
    int rootNext = 1;
    // The id is chosen against the kept entries, then the workbook's relationship is placed in
    // front of them.
    rootRels.insert(rootRels.begin(), XlRel{FreeId(rootRels, &rootNext), std::string(kRelBase) + "officeDocument", bookPart, ""});
    parts["_rels/.rels"] = RelsXml(rootRels);
    std::map<std::string, std::string> defs = wb.keptDefaults;
    defs["rels"] = "application/vnd.openxmlformats-package.relationships+xml";
    defs["xml"] = "application/xml";
    // Types of newly written images replace kept entries for the same extension, so an extension
    // is declared once.
    for (const auto& kv : defaults) defs[kv.first] = kv.second;
    std::string ct =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    for (const auto& kv : defs) ct += "<Default Extension=\"" + AttrEsc(kv.first) + "\" ContentType=\"" + AttrEsc(kv.second) + "\"/>";
    std::map<std::string, std::string> ovr;
    for (const auto& kv : wb.keptOverrides)
      if (wb.keptParts.count(kv.first)) ovr[kv.first] = kv.second;
    // New parts overwrite the kept type of the same name. Going through a map also prevents two
    // entries for one part.
    for (const auto& kv : overrides) ovr[kv.first] = kv.second;
    for (const auto& kv : ovr) ct += "<Override PartName=\"/" + AttrEsc(kv.first) + "\" ContentType=\"" + AttrEsc(kv.second) + "\"/>";
    ct += "</Types>";
    parts["[Content_Types].xml"] = ct;
    ZipWriter zw;
    // The content types go in first and are skipped in the merge below, so they appear once.
    zw.Add("[Content_Types].xml", parts["[Content_Types].xml"]);
    auto kept = wb.keptParts.begin();
    for (auto it = parts.begin(); it != parts.end() || kept != wb.keptParts.end();) {
      // both in name order; a part written anew replaces a kept one
      if (kept != wb.keptParts.end() && (it == parts.end() || kept->first < it->first)) {
        if (kept->first != "[Content_Types].xml") zw.Copy(kept->first, kept->second.get());
        ++kept;
        continue;
      }
      if (kept != wb.keptParts.end() && kept->first == it->first) ++kept;
      if (it->first != "[Content_Types].xml") zw.Add(it->first, it->second);
      ++it;
    }
    return zw.Finish();
  }
};

}  // namespace

std::string XlWorkbook::SaveToBytes() const {
  // Matches the reader, which refuses a file without worksheets.
  if (sheets.empty()) throw XlError("a workbook needs a sheet");
  Writer w(*this);
  return w.Run();
}

void XlWorkbook::LoadFromBytes(const std::string& bytes) {
  if (bytes.size() > kMaxFile) throw XlError("file too large");
  // Everything is read into a separate workbook and moved over at the end, so a load that throws
  // leaves the present contents unchanged.
  XlWorkbook fresh;
  try {
    Pkg zip{std::make_shared<const zkoffice::ZipArchive>(bytes), {}};
    Reader r(zip, fresh);
    r.Run();
  } catch (const zkoffice::ZipError& e) {
    throw XlError(e.what());
  }
  *this = std::move(fresh);
}

void XlWorkbook::Load(const std::string& path) {
  std::string bytes;
  if (!ZkReadNativeFile(path, bytes, kMaxFile)) {
    // Fetched straight after the failed read, before another call can replace the error code.
    const DWORD e = GetLastError();
    throw XlError(e == ERROR_FILE_TOO_LARGE ? std::string("file too large")
                  : e == ERROR_ACCESS_DENIED ? "cannot open " + path + ": not a readable file"
                                             : "cannot open " + path);
  }
  LoadFromBytes(bytes);
}

void XlWorkbook::Save(const std::string& path) const {
  // The bytes are complete before the target is touched, so an error while building them leaves an
  // existing file alone.
  std::string bytes = SaveToBytes();
  bool ok = ZkSaveNativeFile(path, [&](HANDLE h) {
    DWORD done = 0;
    // A write that stops short counts as a failure, even if the call itself succeeded.
    return WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size();
  });
  if (!ok) throw XlError("cannot save " + path);
}

}  // namespace zkxl
