// The story model: positions, editing, searching and the clipboard form.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <sstream>

#include <windows.h>
#include <zkwin.h>

#include "worddoc.h"

namespace zkwd {

namespace {

// Keeps a document as one flat run of atoms and edits it by position, where a position counts just
// the atoms that Visible accepts under the current showCodes. IndexOf turns a position into an
// index into atoms_, and SetText, AddPicture and LoadText pass their new atoms through Insert.
// Erase and the clamping in Insert hold the last mark in place. Loading picks a reader by the
// leading bytes, and pieces go to the clipboard through Serialize and come back through
// Deserialize. Positions taken before showCodes changes no longer fit after it.
constexpr size_t kMaxFile = size_t(512) << 20;

// The order carries the meaning: entry i belongs to colour index i + 1, so index 6 is "FF0000".
// Both lookups below rely on this and on there being 16 entries.
const char* const kPalette[] = {"000000", "0000FF", "00FFFF", "00FF00", "FF00FF", "FF0000", "FFFF00", "FFFFFF",
                                "000080", "008080", "008000", "800080", "800000", "808000", "808080", "C0C0C0"};

}  // namespace

// Sizes compare exactly, and other is an ordered list, so the same extra properties in a different
// order make two formats unequal.
bool WdFormat::operator==(const WdFormat& o) const {
  return size == o.size && color == o.color && bold == o.bold && italic == o.italic && vertAlign == o.vertAlign &&
         underline == o.underline && strike == o.strike && dstrike == o.dstrike && other == o.other;
}

std::string ZkWdColorOfIndex(int index) {
  if (index >= 1 && index <= 16) return kPalette[index - 1];
  return "auto";
}

// The inverse of ZkWdColorOfIndex, ignoring case: "ff0000" gives 6. Empty and "auto" both give 0,
// and a colour outside the palette gives 9999999, which does not lead back to that colour.
int ZkWdIndexOfColor(const std::string& color) {
  if (color.empty() || color == "auto") return 0;
  for (int i = 0; i < 16; i++)
    if (strcasecmp(color.c_str(), kPalette[i]) == 0) return i + 1;
  return 9999999;
}

// One const object is shared by the atoms that use it. Format swaps an atom's pointer instead of
// writing through it, and the sharing depends on that.
WdFormatPtr ZkWdPlainFormat() {
  static const WdFormatPtr plain = std::make_shared<const WdFormat>();
  return plain;
}

// Gives plain marks a non-null xml to share; Deserialize refuses a Para atom without one.
std::shared_ptr<const std::string> ZkWdPlainPara() {
  static const auto plain = std::make_shared<const std::string>();
  return plain;
}

// --- pictures ---------------------------------------------------------------------

namespace {
// Bytes pass through uint8_t because char may be signed, and a negative value would set the upper
// bits of the result. No bounds are checked here, so the caller must know that at + 3 is inside.
uint32_t Le32(const std::string& d, size_t at) {
  return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
         uint32_t(uint8_t(d[at + 3])) << 24;
}
uint16_t Le16(const std::string& d, size_t at) { return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8); }
uint32_t Be32(const std::string& d, size_t at) {
  return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
         uint32_t(uint8_t(d[at + 3]));
}
uint16_t Be16(const std::string& d, size_t at) { return uint16_t(uint8_t(d[at]) << 8 | uint8_t(d[at + 1])); }
}  // namespace

// Recognises a picture by its leading bytes and gives its size in points. The outputs are left
// untouched when it returns false. The size test stands first in each branch because the readers
// above do not check bounds.
bool ZkWdPictureInfo(const std::string& d, std::string* ext, double* w, double* h) {
  const double px = 0.75;  // points per pixel at 96 dpi
  // The header chunk comes first in a PNG, with big-endian width at 16 and height at 20. A width
  // of 96 pixels becomes 72 points.
  if (d.size() >= 24 && d.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    *ext = "png";
    *w = Be32(d, 16) * px;
    *h = Be32(d, 20) * px;
    return true;
  }
  if (d.size() >= 22 && Le32(d, 0) == 0x9AC6CDD7u) {
    *ext = "wmf";
    // The bounds are signed and need not start at zero, so the extent is the difference of two
    // edges.
    int16_t l = int16_t(Le16(d, 6)), t = int16_t(Le16(d, 8)), r = int16_t(Le16(d, 10)), b = int16_t(Le16(d, 12));
    // Units per inch; a stored zero would divide by zero, so 1440 replaces it. At 1440, an extent
    // of 2880 gives 144 points.
    double inch = Le16(d, 14) ? Le16(d, 14) : 1440;
    *w = std::abs(r - l) / inch * 72;
    *h = std::abs(b - t) / inch * 72;
    return true;
  }
  // A bare metafile header holds no extent, so one inch square is reported.
  if (d.size() >= 18 && (Le32(d, 0) == 0x00090001u || Le32(d, 0) == 0x00090002u)) {
    *ext = "wmf";
    *w = *h = 72;
    return true;
  }
  if (d.size() >= 88 && Le32(d, 0) == 1 && d.compare(40, 4, " EMF") == 0) {
    *ext = "emf";
    // The frame is in hundredths of a millimetre: 2540 is one inch, or 72 points. The subtraction
    // below is done in double because the difference of two 32-bit edges may not fit in 32 bits.
    int32_t l = int32_t(Le32(d, 24)), t = int32_t(Le32(d, 28)), r = int32_t(Le32(d, 32)), b = int32_t(Le32(d, 36));
    *w = std::abs(double(r) - l) / 100.0 / 25.4 * 72;
    *h = std::abs(double(b) - t) / 100.0 / 25.4 * 72;
    return true;
  }
  if (d.size() >= 10 && (d.compare(0, 6, "GIF87a") == 0 || d.compare(0, 6, "GIF89a") == 0)) {
    *ext = "gif";
    *w = Le16(d, 6) * px;
    *h = Le16(d, 8) * px;
    return true;
  }
  // A bitmap stored from the top row down has a negative height, hence the absolute value.
  if (d.size() >= 26 && d.compare(0, 2, "BM") == 0) {
    *ext = "bmp";
    *w = std::abs(int32_t(Le32(d, 18))) * px;
    *h = std::abs(int32_t(Le32(d, 22))) * px;
    return true;
  }
  if (d.size() >= 4 && uint8_t(d[0]) == 0xFF && uint8_t(d[1]) == 0xD8) {
    *ext = "jpeg";
    *w = *h = 72;
    // Walks from marker to marker. The bound covers the furthest byte read, i + 8. If no frame
    // header turns up, the size stays 72 by 72 and the data still counts as a JPEG.
    for (size_t i = 2; i + 9 < d.size();) {
      if (uint8_t(d[i]) != 0xFF) break;
      uint8_t m = uint8_t(d[i + 1]);
      // Markers C0 to CF open a frame, apart from C4, C8 and CC. Height is stored before width.
      if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
        *h = Be16(d, i + 5) * px;
        *w = Be16(d, i + 7) * px;
        break;
      }
      // The stored length counts its own two bytes but not the marker's two, so a length of 16
      // moves 18 bytes on.
      i += 2 + Be16(d, i + 2);
    }
    return true;
  }
  return false;
}

// --- positions ----------------------------------------------------------------------

WdDocument::WdDocument() {
  // A new document already holds one paragraph mark, which is why the editing methods can clamp to
  // Length() - 1.
  WdAtom mark;
  mark.kind = WdKind::Para;
  mark.xml = ZkWdPlainPara();
  atoms_.push_back(mark);
}

// Decides what takes up a position. Inline atoms have no width in either mode, while field codes
// and results take turns with showCodes, so switching it shifts the positions after a field.
bool WdDocument::Visible(const WdAtom& a) const {
  if (a.kind == WdKind::Inline) return false;
  if (a.role == WdRole::Code) return showCodes;
  if (a.role == WdRole::Result) return !showCodes;
  return true;
}

long WdDocument::Length() const {
  long n = 0;
  for (const auto& a : atoms_)
    if (Visible(a)) n++;
  return n;
}

// Returns the index just behind the pos-th visible atom, ahead of invisible ones that follow it.
// With a, Inline, b, position 1 gives index 1, so an insertion there lands before the Inline atom.
// Positions past the end give atoms_.size().
size_t WdDocument::IndexOf(long pos) const {
  if (pos <= 0) return 0;
  long n = 0;
  for (size_t i = 0; i < atoms_.size(); i++)
    if (Visible(atoms_[i]) && ++n == pos) return i + 1;
  return atoms_.size();
}

namespace {
// Yields exactly one character per atom, so character k of Text(start, end) is position start + k
// when start is not negative.
wchar_t Shown(const WdAtom& a) {
  switch (a.kind) {
    case WdKind::Char: return a.ch;
    case WdKind::Para: return L'\r';
    default: return L'/';
  }
}
}  // namespace

std::wstring WdDocument::Text(long start, long end) const {
  std::wstring out;
  long n = 0;
  for (const auto& a : atoms_) {
    if (!Visible(a)) continue;
    if (n >= start && n < end) out += Shown(a);
    n++;
  }
  return out;
}

// --- editing --------------------------------------------------------------------------

void WdDocument::Erase(long start, long end) {
  long len = Length();
  start = std::max(0L, start);
  end = std::min(end, len - 1);  // the final mark stays
  // With "abc" and its mark the length is 4, so Erase(1, 9) is cut to 1..3 and leaves "a" and the
  // mark.
  if (start >= end) return;
  long n = 0;
  std::vector<WdAtom> kept;
  kept.reserve(atoms_.size());
  for (auto& a : atoms_) {
    // Invisible atoms neither advance n nor get dropped; they stay even when the text around them
    // goes.
    if (Visible(a)) {
      bool gone = n >= start && n < end;
      n++;
      if (gone) continue;
    }
    kept.push_back(std::move(a));
  }
  atoms_.swap(kept);
}

// Gives the format that text typed at pos should take. One visible atom is tried on each side, and
// an atom without a format counts as no answer.
WdFormat WdDocument::FormatAt(long pos) const {
  size_t i = IndexOf(std::max(0L, pos));
  // the character at pos, else the one before it in its paragraph
  for (size_t k = i; k < atoms_.size(); k++) {
    const WdAtom& a = atoms_[k];
    if (!Visible(a)) continue;
    if ((a.kind == WdKind::Char || a.kind == WdKind::Picture) && a.fmt) return *a.fmt;
    break;
  }
  for (size_t k = i; k-- > 0;) {
    const WdAtom& a = atoms_[k];
    if (!Visible(a)) continue;
    if ((a.kind == WdKind::Char || a.kind == WdKind::Picture) && a.fmt) return *a.fmt;
    // A mark just before pos means pos starts a paragraph, so the format of the previous paragraph
    // is not carried over.
    break;
  }
  return WdFormat();
}

long WdDocument::Insert(long pos, const WdPiece& given) {
  WdPiece adopted;
  if (!given.rels.empty()) {
    // AdoptRels works on a copy because the caller's piece is const. A piece without relationships
    // is used in place, which spares copying its atoms.
    adopted = given;
    AdoptRels(adopted);
  }
  const WdPiece& piece = given.rels.empty() ? given : adopted;
  long len = Length();
  // The highest place allowed is just before the last mark, so nothing lands behind it.
  pos = std::max(0L, std::min(pos, len - 1));
  for (const auto& n : piece.ns) {
    bool have = false;
    // A namespace whose first member is already known is not added again; the document's own entry
    // stays.
    for (const auto& m : pkg_.ns) have = have || m.first == n.first;
    if (!have) pkg_.ns.push_back(n);
  }
  size_t at = IndexOf(pos);
  long added = 0;
  // Counts just what takes up a position: five atoms with one Inline among them, inserted at 3,
  // return 7.
  for (const auto& a : piece.atoms) {
    if (a.kind == WdKind::Inline || !Visible(a)) continue;
    added++;
  }
  atoms_.insert(atoms_.begin() + long(at), piece.atoms.begin(), piece.atoms.end());
  return pos + added;
}

// Replaces the range and returns the position after the new text. Line breaks become marks and
// share the properties found below, while the characters share one format.
long WdDocument::SetText(long start, long end, const std::wstring& text) {
  long len = Length();
  start = std::max(0L, std::min(start, len - 1));
  end = std::max(start, std::min(end, len));
  // Must be read before Erase, since the character at start may be among those removed.
  WdFormatPtr fmt = std::make_shared<const WdFormat>(FormatAt(start));
  Erase(start, end);
  // new marks take the properties of the paragraph they split
  std::shared_ptr<const std::string> para = ZkWdPlainPara();
  // Must run after Erase: removing a mark joins two paragraphs, and the mark that now closes the
  // joined one supplies the properties.
  for (size_t i = IndexOf(start); i < atoms_.size(); i++)
    if (atoms_[i].kind == WdKind::Para) {
      para = atoms_[i].xml;
      break;
    }
  WdPiece piece;
  for (size_t i = 0; i < text.size(); i++) {
    wchar_t c = text[i];
    WdAtom a;
    a.fmt = fmt;
    if (c == L'\r' || c == L'\n') {
      // A CR LF pair makes one mark, so "a\r\nb" becomes a, mark, b.
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') i++;
      a.kind = WdKind::Para;
      a.fmt = nullptr;
      a.xml = para;
    } else if (c == L'\t' || c == L'\v' || c >= 0x20) {
      a.ch = c == 0x0B ? L'\v' : c;
    } else {
      continue;  // other control characters have no place in a document
    }
    piece.atoms.push_back(std::move(a));
  }
  return Insert(start, piece);
}

// The copied atoms share their formats, pictures and xml with the document by pointer. All the
// document's namespaces go along, whether or not the range uses them.
WdPiece WdDocument::Copy(long start, long end) const {
  WdPiece out;
  out.ns = pkg_.ns;
  size_t b = IndexOf(std::max(0L, start)), e = IndexOf(std::max(start, end));
  // zero-width atoms just before the end belong to what follows
  out.atoms.assign(atoms_.begin() + long(b), atoms_.begin() + long(e));
  CollectRels(out);
  return out;
}

void WdDocument::Format(long start, long end, const std::function<void(WdFormat&)>& f) {
  std::map<const WdFormat*, WdFormatPtr> done;
  long n = 0;
  for (auto& a : atoms_) {
    if (!Visible(a)) continue;
    bool in = n >= start && n < end;
    n++;
    if (!in || (a.kind != WdKind::Char && a.kind != WdKind::Picture)) continue;
    if (!a.fmt) a.fmt = ZkWdPlainFormat();
    // f runs once per distinct format object, not once per atom, so it must depend on nothing but
    // the format it is given. Atoms that shared a format before share the changed one afterwards.
    auto it = done.find(a.fmt.get());
    if (it == done.end()) {
      WdFormat g = *a.fmt;
      f(g);
      it = done.emplace(a.fmt.get(), std::make_shared<const WdFormat>(std::move(g))).first;
    }
    a.fmt = it->second;
  }
}

// Returns where the picture itself stands, unlike Insert, whose result lies behind the inserted
// atoms.
long WdDocument::AddPicture(long pos, const WdPicture& pic) {
  WdPiece piece;
  WdAtom a;
  a.kind = WdKind::Picture;
  a.fmt = std::make_shared<const WdFormat>(FormatAt(pos));
  a.pic = std::make_shared<WdPicture>(pic);
  piece.atoms.push_back(a);
  long len = Length();
  long at = std::max(0L, std::min(pos, len - 1));
  Insert(at, piece);
  return at;
}

std::vector<long> WdDocument::PicturePositions() const {
  std::vector<long> out;
  long n = 0;
  for (const auto& a : atoms_) {
    if (!Visible(a)) continue;
    if (a.kind == WdKind::Picture) out.push_back(n);
    n++;
  }
  return out;
}

// The picture stays owned by its atom and may be shared with pieces made by Copy, so a change
// through this pointer shows there too.
WdPicture* WdDocument::PictureAt(long pos) {
  size_t i = IndexOf(pos);
  while (i < atoms_.size() && !Visible(atoms_[i])) i++;
  if (i < atoms_.size() && atoms_[i].kind == WdKind::Picture) return atoms_[i].pic.get();
  return nullptr;
}

// --- searching ---------------------------------------------------------------------------

long WdDocument::Find(const std::wstring& what, long from, bool wrap, bool matchCase) const {
  // An empty key would match at once wherever the search starts.
  if (what.empty()) return -1;
  // pictures and kept elements match nothing
  std::wstring text;
  for (const auto& a : atoms_)
    if (Visible(a)) text += a.kind == WdKind::Char ? a.ch : a.kind == WdKind::Para ? L'\r' : wchar_t(0xFFFF);
  std::wstring key = what;
  if (!matchCase) {
    // Lowering one character at a time keeps the length, so an offset in text is still a document
    // position.
    for (auto& c : text) c = wchar_t(towlower(wint_t(c)));
    for (auto& c : key) c = wchar_t(towlower(wint_t(c)));
  }
  from = std::max(0L, std::min(from, long(text.size())));
  size_t at = text.find(key, size_t(from));
  // The second search starts at 0 and runs over the whole text, so it also finds a match that
  // straddles from.
  if (at == std::wstring::npos && wrap) at = text.find(key);
  return at == std::wstring::npos ? -1 : long(at);
}

// Pictures and blocks contribute nothing here, a vertical tab becomes a line feed, and marks
// become CR LF.
std::wstring WdDocument::PlainText(const WdPiece& piece) const {
  std::wstring out;
  for (const auto& a : piece.atoms) {
    if (!Visible(a)) continue;
    if (a.kind == WdKind::Char) out += a.ch == L'\v' ? L'\n' : a.ch;
    else if (a.kind == WdKind::Para) out += L"\r\n";
  }
  return out;
}

// --- the clipboard form ---------------------------------------------------------------------
// "ZKWD" 1, namespaces, then atoms; texts as length-prefixed bytes. Formats
// and pictures shared by several atoms are written once.

namespace {

class Out {
 public:
  void U8(uint8_t v) { s += char(v); }
  void U32(uint32_t v) {
    // Lowest byte first, whatever the machine's own order, to agree with Le32 on the reading side.
    for (int i = 0; i < 4; i++) s += char((v >> (8 * i)) & 0xFF);
  }
  void I64(int64_t v) {
    // The shift works on the unsigned value, so negative numbers go out as their two's complement
    // bytes.
    for (int i = 0; i < 8; i++) s += char((uint64_t(v) >> (8 * i)) & 0xFF);
  }
  void Str(const std::string& t) {
    U32(uint32_t(t.size()));
    s += t;
  }
  std::string s;
};

// Reads what Out wrote and throws WdError instead of running past the end. It keeps a reference,
// so the string must outlive it.
class In {
 public:
  explicit In(const std::string& s) : s_(s) {}
  void Need(size_t n) {
    // p_ does not pass the end, so the subtraction cannot wrap, whereas p_ + n could.
    if (n > s_.size() - p_) throw WdError("damaged clipboard data");
  }
  uint8_t U8() {
    Need(1);
    return uint8_t(s_[p_++]);
  }
  uint32_t U32() {
    Need(4);
    uint32_t v = Le32(s_, p_);
    p_ += 4;
    return v;
  }
  int64_t I64() {
    Need(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v |= uint64_t(uint8_t(s_[p_ + size_t(i)])) << (8 * i);
    p_ += 8;
    return int64_t(v);
  }
  std::string Str() {
    uint32_t n = U32();
    Need(n);
    std::string t = s_.substr(p_, n);
    p_ += n;
    return t;
  }
  // a count no larger than the bytes left could hold
  uint32_t Count(size_t each) {
    uint32_t n = U32();
    // With 10 bytes left and at least 4 per entry, a count above 2 is refused before a loop starts
    // to build entries.
    if (each && n > (s_.size() - p_) / each) throw WdError("damaged clipboard data");
    return n;
  }

 private:
  const std::string& s_;
  size_t p_ = 0;
};

void PutFormat(Out& o, const WdFormat& f) {
  // Sizes travel as hundredths of a point: 10.5 becomes 1050. GetFormat must read the fields in
  // exactly this order.
  o.I64(int64_t(f.size * 100));
  o.Str(f.color);
  for (int v : {f.bold, f.italic, f.vertAlign, f.underline, f.strike, f.dstrike}) o.U32(uint32_t(v));
  o.U32(uint32_t(f.other.size()));
  for (const auto& p : f.other) o.Str(p.first), o.Str(p.second);
}

WdFormat GetFormat(In& in) {
  WdFormat f;
  f.size = double(in.I64()) / 100;
  f.color = in.Str();
  int* v[] = {&f.bold, &f.italic, &f.vertAlign, &f.underline, &f.strike, &f.dstrike};
  for (int* p : v) *p = int(int32_t(in.U32()));
  uint32_t n = in.Count(8);
  for (uint32_t i = 0; i < n; i++) {
    // Read in a statement of its own, because the order in which two arguments are evaluated is
    // not fixed and the name comes first in the data.
    std::string a = in.Str();
    f.other.emplace_back(a, in.Str());
  }
  return f;
}

}  // namespace

std::string WdDocument::Serialize(const WdPiece& piece) {
  Out o;
  o.s = "ZKWD";
  o.U32(1);
  o.U32(uint32_t(piece.ns.size()));
  for (const auto& n : piece.ns) o.Str(n.first), o.Str(n.second);
  std::map<const void*, uint32_t> fmts, pics, xmls;
  // Atoms are written to a separate buffer because the tables they refer to fill up during the
  // same pass yet must come before them in the result.
  Out body;
  Out tables;
  std::vector<const WdFormat*> fmtList;
  std::vector<const WdPicture*> picList;
  std::vector<const std::string*> xmlList;
  // Gives a pointer its number in a table, counted from 1, with 0 for null. Identity decides, not
  // content: two equal formats held in separate objects are written twice.
  auto idx = [](std::map<const void*, uint32_t>& m, const void* p, auto& list, auto* typed) {
    if (!p) return uint32_t(0);
    auto it = m.find(p);
    if (it != m.end()) return it->second;
    list.push_back(typed);
    return m[p] = uint32_t(list.size());
  };
  for (const auto& a : piece.atoms) {
    body.U8(uint8_t(a.kind));
    body.U8(uint8_t(a.role));
    body.U32(uint32_t(a.ch));
    body.U32(idx(fmts, a.fmt.get(), fmtList, a.fmt.get()));
    body.U32(idx(pics, a.pic.get(), picList, a.pic.get()));
    body.U32(idx(xmls, a.xml.get(), xmlList, a.xml.get()));
  }
  o.U32(uint32_t(fmtList.size()));
  for (auto* f : fmtList) PutFormat(o, *f);
  o.U32(uint32_t(picList.size()));
  for (auto* p : picList) {
    o.Str(p->data), o.Str(p->ext), o.I64(p->cx), o.I64(p->cy), o.Str(p->name);
  }
  o.U32(uint32_t(xmlList.size()));
  for (auto* x : xmlList) o.Str(*x);
  o.U32(uint32_t(piece.atoms.size()));
  o.s += body.s;
  o.U32(uint32_t(piece.rels.size()));
  for (const auto& r : piece.rels) o.Str(r.id), o.Str(r.type), o.Str(r.target), o.Str(r.data), o.U8(r.external ? 1 : 0);
  return o.s;
}

WdPiece WdDocument::Deserialize(const std::string& bytes) {
  if (bytes.compare(0, 4, "ZKWD") != 0) throw WdError("not our clipboard data");
  // Kept in a named variable because In holds just a reference to it.
  std::string rest = bytes.substr(4);
  In in(rest);
  if (in.U32() != 1) throw WdError("clipboard data of another version");
  WdPiece out;
  uint32_t n = in.Count(8);
  for (uint32_t i = 0; i < n; i++) {
    std::string p = in.Str();
    out.ns.emplace_back(p, in.Str());
  }
  std::vector<WdFormatPtr> fmts;
  // The smallest format takes 40 bytes: 8 for the size, 4 for the colour's length, 24 for six
  // numbers and 4 for the count of extras.
  n = in.Count(4 + 8 + 4 * 7);
  for (uint32_t i = 0; i < n; i++) fmts.push_back(std::make_shared<const WdFormat>(GetFormat(in)));
  std::vector<WdPicturePtr> pics;
  n = in.Count(4 * 3 + 16);
  for (uint32_t i = 0; i < n; i++) {
    auto p = std::make_shared<WdPicture>();
    p->data = in.Str(), p->ext = in.Str(), p->cx = in.I64(), p->cy = in.I64(), p->name = in.Str();
    if (p->cx < 0 || p->cy < 0) throw WdError("damaged clipboard data");
    pics.push_back(p);
  }
  std::vector<std::shared_ptr<const std::string>> xmls;
  n = in.Count(4);
  for (uint32_t i = 0; i < n; i++) xmls.push_back(std::make_shared<const std::string>(in.Str()));
  n = in.Count(14);
  for (uint32_t i = 0; i < n; i++) {
    WdAtom a;
    uint8_t kind = in.U8(), role = in.U8();
    // Checked before the casts, so that no value above the last accepted enumerator reaches the
    // switches over kind.
    if (kind > uint8_t(WdKind::Inline) || role > uint8_t(WdRole::Result)) throw WdError("damaged clipboard data");
    a.kind = WdKind(kind);
    a.role = WdRole(role);
    a.ch = wchar_t(in.U32());
    uint32_t f = in.U32(), p = in.U32(), x = in.U32();
    // Numbers count from 1, so one equal to the table's size is still valid and 0 leaves the
    // pointer null.
    if (f > fmts.size() || p > pics.size() || x > xmls.size()) throw WdError("damaged clipboard data");
    if (f) a.fmt = fmts[f - 1];
    if (p) a.pic = pics[p - 1];
    if (x) a.xml = xmls[x - 1];
    // Other methods dereference these pointers without a test, SaveRtf for one, so an atom lacking
    // what its kind needs is refused here.
    bool ok = (a.kind != WdKind::Picture || a.pic) && (a.kind != WdKind::Para || a.xml) &&
              (a.kind != WdKind::Block || a.xml) && (a.kind != WdKind::Inline || a.xml);
    if (!ok) throw WdError("damaged clipboard data");
    out.atoms.push_back(std::move(a));
  }
  n = in.Count(17);
  for (uint32_t i = 0; i < n; i++) {
    WdPieceRel r;
    r.id = in.Str(), r.type = in.Str(), r.target = in.Str(), r.data = in.Str();
    r.external = in.U8() != 0;
    out.rels.push_back(std::move(r));
  }
  return out;
}

// --- files ------------------------------------------------------------------------------------

void WdDocument::Load(const std::string& nativePath) {
  std::string bytes;
  if (!ZkReadNativeFile(nativePath, bytes, kMaxFile))
    throw WdError(GetLastError() == ERROR_FILE_TOO_LARGE ? "file too large" : "cannot read the file");
  LoadBytes(bytes);
}

void WdDocument::LoadBytes(const std::string& bytes) {
  // Checked again because callers can arrive here without passing through Load.
  if (bytes.size() > kMaxFile) throw WdError("file too large");
  if (bytes.compare(0, 4, "PK\x03\x04") == 0) return LoadDocx(bytes);
  if (bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0)
    throw WdError("a Word 97-2003 binary document cannot be opened");
  if (bytes.compare(0, 5, "{\\rtf") == 0) return LoadRtf(bytes);
  // Whatever matches no signature is taken as plain text, so this must stay last.
  LoadText(bytes);
}

void WdDocument::LoadText(const std::string& bytes) {
  std::wstring text;
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      uint32_t c = Le16(bytes, i);
      // Joins a surrogate pair into one character: D83D DE00 becomes 1F600. A lone half is kept as
      // it stands, and an odd last byte is ignored.
      if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
        uint32_t lo = Le16(bytes, i + 2);
        if (lo >= 0xDC00 && lo < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      text += wchar_t(c);
    }
  } else {
    std::string b = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    // UTF-8 when it reads as UTF-8, else the ANSI code page
    std::wstring w = ZkFromUtf8(b);
    // Converting back must give the same bytes; if it does not, the text was not UTF-8.
    bool utf8 = ZkToUtf8(w) == b;
    text = utf8 ? w : ZkFromAnsi(b);
  }
  WdDocument fresh;
  *this = fresh;
  // a final line break does not make another paragraph
  if (!text.empty() && text.back() == L'\n') text.pop_back();
  // The line feed goes first, so a CR LF counts as one break. "a\r\nb\r\n" then loads as two
  // paragraphs, the second closed by the mark a new document already has.
  if (!text.empty() && text.back() == L'\r') text.pop_back();
  SetText(0, 0, text);
}

// Leaves out the last mark, so the text does not gain a line break that LoadText would have to
// drop.
std::string WdDocument::SaveText() const { return ZkToUtf8(PlainText(Copy(0, Length() - 1))); }

}  // namespace zkwd
