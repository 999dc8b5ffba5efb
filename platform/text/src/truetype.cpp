// TrueType text through fontconfig and cairo.
#include "zktext.h"
#include "textutf8.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cwctype>
#include <map>
#include <mutex>
#include <unordered_map>

namespace zktext {
namespace {

const char* const kFallbackFace = "WenQuanYi Zen Hei";

std::string ToUtf8(const std::wstring& w) {
  std::string s;
  for (wchar_t wc : w) {
    uint32_t c = (uint32_t)wc;
    if (c < 0x80) {
      s += (char)c;
    } else if (c < 0x800) {
      s += (char)(0xC0 | (c >> 6));
      s += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
      s += (char)(0xE0 | (c >> 12));
      s += (char)(0x80 | ((c >> 6) & 0x3F));
      s += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
      s += (char)(0xF0 | (c >> 18));
      s += (char)(0x80 | ((c >> 12) & 0x3F));
      s += (char)(0x80 | ((c >> 6) & 0x3F));
      s += (char)(0x80 | (c & 0x3F));
    } else {
      s += "\xEF\xBF\xBD";
    }
  }
  return s;
}

struct Face {
  cairo_font_face_t* face = nullptr;
  int index = 0;  // the face's number in its file: with the file, what the face is made from again
  FcCharSet* charset = nullptr;
  std::string file;
  double capRatio = 0.7;  // capital height per em
  double ascent = 0.8, descent = 0.2, lineGap = 0;  // per em
  bool fixedPitch = false;
  // advances of characters already measured, by size (1/64 units) and character
  std::map<std::pair<long long, wchar_t>, double> advances;
  // by character below 0x10000: 0 not asked yet, 1 the face has it, 2 not
  std::vector<unsigned char> has;
};

std::mutex g_mutex;
// Faces live as long as the process: a map that is never destroyed, so no
// face is freed while another thread's static destruction might draw.
std::map<std::string, Face*>& g_faces = *new std::map<std::string, Face*>;
// Faces of an earlier font configuration: still owned here (a text measured
// with one may be drawn later), so they are neither freed nor lost.
std::vector<Face*>& g_retired = *new std::vector<Face*>;

// Windows faces the suite names, to the free faces that stand in for them.
const char* const kSansFace = "DejaVu Sans";
const char* const kMonoFace = "DejaVu Sans Mono";
// Tahoma, the dialogs' face, is a narrower Verdana as DejaVu Sans Condensed is
// a narrower Vera: the same letters' widths, so dialogs laid out in Tahoma's
// units hold their texts.
const char* const kDialogFace = "DejaVu Sans Condensed";
struct Substitute { const wchar_t* face; const char* family; };
const Substitute kSubstitutes[] = {
    {L"\u5B8B\u4F53", kFallbackFace},        // 宋体
    {L"\u65B0\u5B8B\u4F53", kFallbackFace},  // 新宋体
    {L"SimSun", kFallbackFace},
    {L"NSimSun", kFallbackFace},
    {L"MS Shell Dlg", kDialogFace},
    {L"MS Shell Dlg 2", kDialogFace},
    {L"MS Sans Serif", kDialogFace},
    {L"Tahoma", kDialogFace},
    {L"Arial", kSansFace},
    {L"System", kSansFace},
    {L"Courier New", kMonoFace},
    {L"Courier", kMonoFace},
    {L"FixedSys", kMonoFace},
};

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

std::string Substituted(const std::wstring& face) {
  for (const Substitute& s : kSubstitutes)
    if (SameNoCase(face, s.face)) return s.family;
  return ToUtf8(face);
}

// A face by fontconfig name; null when fontconfig finds nothing at all.
Face* LoadFace(const std::string& name, bool requireFamily, bool bold = false, bool italic = false) {
  std::string key = name + (requireFamily ? "|1" : "|0") + (bold ? "b" : "") + (italic ? "i" : "");
  auto it = g_faces.find(key);
  if (it != g_faces.end()) return it->second;
  Face* f = nullptr;
  FcInit();
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)name.c_str());
  if (bold) FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_BOLD);
  if (italic) FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ITALIC);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (match) {
    bool familyOk = !requireFamily;
    FcChar8* fam = nullptr;
    for (int i = 0; !familyOk && FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
      std::string a((const char*)fam), b(name);
      if (a.size() == b.size()) {
        bool same = true;
        for (size_t k = 0; k < a.size(); ++k)
          if (std::tolower((unsigned char)a[k]) != std::tolower((unsigned char)b[k])) same = false;
        familyOk = same;
      }
    }
    if (familyOk) {
      f = new Face;
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) f->file = (const char*)file;
      FcCharSet* cs = nullptr;
      if (FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch) f->charset = FcCharSetCopy(cs);
      f->face = cairo_ft_font_face_create_for_pattern(match);
      int index = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) f->index = index;
      // Capital height per em, from the glyph "H".
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
      cairo_t* cr = cairo_create(s);
      cairo_set_font_face(cr, f->face);
      cairo_set_font_size(cr, 100.0);
      cairo_text_extents_t te;
      cairo_text_extents(cr, "H", &te);
      if (te.height > 1.0 && te.height < 100.0) f->capRatio = te.height / 100.0;
      cairo_font_extents_t fe;
      cairo_font_extents(cr, &fe);
      f->ascent = fe.ascent / 100.0;
      f->descent = fe.descent / 100.0;
      f->lineGap = std::max(0.0, (fe.height - fe.ascent - fe.descent) / 100.0);
      int spacing = 0;
      f->fixedPitch = FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
      cairo_destroy(cr);
      cairo_surface_destroy(s);
    }
    FcPatternDestroy(match);
  }
  g_faces[key] = f;
  return f;
}

bool Covers(Face* f, const std::wstring& text) {
  if (!f || !f->charset) return false;
  for (wchar_t c : text) {
    if (std::iswspace(c)) continue;
    if ((unsigned)c >= 0x10000) {
      if (!FcCharSetHasChar(f->charset, (FcChar32)c)) return false;
      continue;
    }
    if (f->has.empty()) f->has.resize(0x10000, 0);
    unsigned char& known = f->has[(unsigned)c];
    if (!known) known = FcCharSetHasChar(f->charset, (FcChar32)c) ? 1 : 2;
    if (known == 2) return false;
  }
  return true;
}

// The face a name stands for, kept by the name as the caller gave it: a
// repaint asks for the same few faces thousands of times.
std::map<std::pair<std::wstring, int>, Face*>& g_named = *new std::map<std::pair<std::wstring, int>, Face*>;

Face* g_fallback[4] = {};
bool g_fallbackKnown[4] = {};
// the last name asked for, asked again run after run
struct LastNamed {
  std::wstring face;
  int style = 0;
  Face* f = nullptr;
  bool known = false;
};
LastNamed& g_lastNamed = *new LastNamed;

void DropSizedFaces();
void DropMeasured(Face* f);
}  // namespace
void DropLooks();
namespace {

// A face cairo has marked in error (a text too large for FreeType leaves it
// so for good) is made again from its file. No pattern is kept for it:
// fontconfig's are held through offsets a leak check cannot follow.
Face* Usable(Face* f) {
  if (!f || !f->face || f->file.empty() || cairo_font_face_status(f->face) == CAIRO_STATUS_SUCCESS) return f;
  DropSizedFaces();
  DropLooks();
  DropMeasured(f);
  cairo_font_face_destroy(f->face);
  FcPattern* again = FcPatternCreate();
  FcPatternAddString(again, FC_FILE, (const FcChar8*)f->file.c_str());
  FcPatternAddInteger(again, FC_INDEX, f->index);
  f->face = cairo_ft_font_face_create_for_pattern(again);
  FcPatternDestroy(again);
  f->advances.clear();
  return f;
}

Face* Picked(const std::wstring& face, const std::wstring& text, bool bold, bool italic, bool* usedFallback) {
  const int style = (bold ? 1 : 0) | (italic ? 2 : 0);
  Face* f = nullptr;
  if (g_lastNamed.known && g_lastNamed.style == style && g_lastNamed.face == face) {
    f = g_lastNamed.f;
  } else {
    const auto key = std::make_pair(face, style);
    auto known = g_named.find(key);
    if (known != g_named.end()) {
      f = known->second;
    } else {
      std::string name = Substituted(face);
      f = g_named[key] = name.empty() ? nullptr : LoadFace(name, true, bold, italic);
    }
    g_lastNamed.face = face;
    g_lastNamed.style = style;
    g_lastNamed.f = f;
    g_lastNamed.known = true;
  }
  if (usedFallback) *usedFallback = false;
  if (f && Covers(f, text)) return f;
  // the CJK face, looked up once per style
  if (!g_fallbackKnown[style]) {
    g_fallback[style] = LoadFace(kFallbackFace, true, bold, italic);
    g_fallbackKnown[style] = true;
  }
  Face* fb = g_fallback[style];
  if (fb) {
    if (usedFallback) *usedFallback = fb != f;
    return fb;
  }
  if (f) return f;
  std::string name = Substituted(face);
  return LoadFace(name.empty() ? std::string("sans") : name, false, bold, italic);
}

Face* PickFace(const std::wstring& face, const std::wstring& text, bool bold = false, bool italic = false,
               bool* usedFallback = nullptr) {
  return Usable(Picked(face, text, bold, italic, usedFallback));
}

// FreeType takes no size of 64k pixels or more, and cairo then marks the
// face in error. Texts larger than this, or placed where cairo's fixed-point
// coordinates no longer reach, are drawn from their outlines taken at a size
// well within it.
const double kMaxFontPixels = 16384;
const double kOutlineEm = 1024;
const double kFarPixels = 1 << 22;

// Advance of one character at a size (measured once, as drawing at that
// size places it: metrics hinted on image surfaces).
double Advance(Face* f, wchar_t c, double size) {
  if (size > kMaxFontPixels) return Advance(f, c, kOutlineEm) * (size / kOutlineEm);
  auto key = std::make_pair((long long)std::llround(size * 64), c);
  auto it = f->advances.find(key);
  if (it != f->advances.end()) return it->second;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, f->face);
  cairo_set_font_size(cr, size);
  std::string utf8 = ToUtf8(std::wstring(1, c));
  cairo_text_extents_t te;
  cairo_text_extents(cr, utf8.c_str(), &te);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  f->advances[key] = te.x_advance;
  return te.x_advance;
}

}  // namespace

std::wstring ExpandControlCodes(const std::wstring& text, bool forShx) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'%' && i + 2 < text.size() && text[i + 1] == L'%') {
      wchar_t c = (wchar_t)std::towlower(text[i + 2]);
      if (c == L'd') { out += forShx ? (wchar_t)127 : L'\u00B0'; i += 2; continue; }
      if (c == L'p') { out += forShx ? (wchar_t)128 : L'\u00B1'; i += 2; continue; }
      if (c == L'c') { out += forShx ? (wchar_t)129 : L'\u2300'; i += 2; continue; }
      if (c == L'%') { out += L'%'; i += 2; continue; }
      if (c == L'u' || c == L'o') { i += 2; continue; }
      if (std::iswdigit(text[i + 2])) {
        size_t j = i + 2;
        int v = 0;
        while (j < text.size() && j < i + 5 && std::iswdigit(text[j])) v = v * 10 + (text[j++] - L'0');
        out += (wchar_t)v;
        i = j - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string ResolveFace(const std::wstring& face, const std::wstring& sample) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Face* f = PickFace(face, sample);
  return f ? f->file : std::string();
}

std::wstring SubstituteFace(const std::wstring& face) {
  for (const Substitute& s : kSubstitutes)
    if (SameNoCase(face, s.face)) {
      std::wstring w;
      for (const char* p = s.family; *p; ++p) w += (wchar_t)*p;
      return w;
    }
  return face;
}

bool MeasureFont(const FontSpec& spec, FontMetrics& m, const std::wstring& sample) {
  if (!(spec.em > 0) || !std::isfinite(spec.em)) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  Face* f = PickFace(spec.face, sample, spec.bold, spec.italic);
  if (!f || !f->face) return false;
  // The cell holds at least the em: faces whose ascent and descent sum to
  // less than an em get the difference as ascent.
  double asc = f->ascent, desc = f->descent;
  if (asc + desc < 1.0) asc = 1.0 - desc;
  m.ascent = asc * spec.em;
  m.descent = desc * spec.em;
  m.internalLeading = (asc + desc - 1.0) * spec.em;
  m.externalLeading = f->lineGap * spec.em;
  m.capHeight = f->capRatio * spec.em;
  double sum = 0, mx = 0;
  for (wchar_t c = L'a'; c <= L'z'; ++c) sum += Advance(f, c, spec.em) + Advance(f, (wchar_t)(c - 32), spec.em);
  for (wchar_t c = 32; c < 127; ++c) mx = std::max(mx, Advance(f, c, spec.em));
  if (f->charset && FcCharSetHasChar(f->charset, 0x4E2D)) mx = std::max(mx, Advance(f, (wchar_t)0x4E2D, spec.em));
  m.aveCharWidth = sum / 52.0;
  m.maxCharWidth = mx;
  m.fixedPitch = f->fixedPitch;
  m.file = f->file;
  return true;
}

double EmForCellHeight(const FontSpec& spec, double cellHeight) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Face* f = PickFace(spec.face, L"", spec.bold, spec.italic);
  double cell = f ? std::max(1.0, f->ascent + f->descent) : 1.0;
  return cellHeight / cell;
}

bool TextAdvances(const FontSpec& spec, const std::wstring& text, std::vector<double>& advances,
                  bool* usedFallback) {
  advances.clear();
  std::lock_guard<std::mutex> lock(g_mutex);
  Face* f = PickFace(spec.face, text, spec.bold, spec.italic, usedFallback);
  if (!f || !f->face) return false;
  advances.reserve(text.size());
  for (wchar_t c : text) advances.push_back(Advance(f, c, spec.em));
  return true;
}

bool FaceHasChar(const FontSpec& spec, wchar_t c) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string name = Substituted(spec.face);
  Face* f = name.empty() ? nullptr : LoadFace(name, true, spec.bold, spec.italic);
  return f && (std::iswspace(c) || (f->charset && FcCharSetHasChar(f->charset, (FcChar32)c)));
}

namespace {

// One font file's kind: its format, and whether it has outlines at all.
FaceKind KindOf(FcPattern* font) {
  FcBool outline = FcTrue;
  FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
  if (!outline) return FaceKind::Bitmap;
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format) return FaceKind::TrueType;
  const std::string f = (const char*)format;
  if (f == "TrueType") return FaceKind::TrueType;
  if (f == "CFF") return FaceKind::OpenTypeCff;
  if (f == "Type 1" || f == "CID Type 1") return FaceKind::Type1;
  return FaceKind::Bitmap;  // PCF, BDF, Windows FNT and the like
}
}  // namespace

std::vector<FaceInfo> ListFaceKinds() {
  std::map<std::wstring, FaceKind> kinds;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    FcInit();
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_OUTLINE, (char*)nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    for (int i = 0; fs && i < fs->nfont; ++i) {
      FcChar8* fam = nullptr;
      if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch) continue;
      const std::wstring name = FromUtf8(fam);
      const FaceKind kind = KindOf(fs->fonts[i]);
      auto it = kinds.find(name);
      if (it == kinds.end()) kinds.emplace(name, kind);
      else if (kind < it->second) it->second = kind;
    }
    if (fs) FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
  }
  std::map<std::wstring, FaceKind> all = kinds;
  for (const Substitute& s : kSubstitutes) {
    std::wstring family;
    for (const char* p = s.family; *p; ++p) family += (wchar_t)*p;
    auto served = kinds.find(family);
    all.emplace(s.face, served == kinds.end() ? FaceKind::TrueType : served->second);
  }
  std::vector<FaceInfo> out;
  out.reserve(all.size());
  for (const auto& k : all) out.push_back(FaceInfo{k.first, k.second});
  return out;
}

bool UseFontConfig(const std::string& file) {
  std::lock_guard<std::mutex> lock(g_mutex);
  FcInit();
  FcConfig* config = nullptr;
  if (file.empty()) {
    config = FcInitLoadConfigAndFonts();
  } else {
    config = FcConfigCreate();
    if (config && (!FcConfigParseAndLoad(config, (const FcChar8*)file.c_str(), FcTrue) || !FcConfigBuildFonts(config))) {
      FcConfigDestroy(config);
      config = nullptr;
    }
  }
  if (!config) return false;
  const bool ok = FcConfigSetCurrent(config);
  FcConfigDestroy(config);  // the current configuration holds its own reference
  // Faces stay alive for whoever drew with them; new lookups go to the new set.
  for (const auto& f : g_faces)
    if (f.second) g_retired.push_back(f.second);
  g_faces.clear();
  g_named.clear();
  std::fill(g_fallbackKnown, g_fallbackKnown + 4, false);
  g_lastNamed.known = false;
  return ok;
}

std::vector<std::wstring> ListFaces() {
  std::vector<std::wstring> out;
  for (const FaceInfo& f : ListFaceKinds()) out.push_back(f.name);
  return out;
}

void CutPolygon(const std::vector<Point>& in, const ClipBox& box, std::vector<Point>& out) {
  // One edge of the box at a time: what lies beyond it is taken to the edge.
  std::vector<Point> from(in), to;
  for (int edge = 0; edge < 4 && !from.empty(); ++edge) {
    auto inside = [&](const Point& p) {
      switch (edge) {
        case 0: return p.x >= box.x0;
        case 1: return p.x <= box.x1;
        case 2: return p.y >= box.y0;
        default: return p.y <= box.y1;
      }
    };
    auto cross = [&](const Point& a, const Point& b) {
      const bool vertical = edge < 2;
      const double at = edge == 0 ? box.x0 : edge == 1 ? box.x1 : edge == 2 ? box.y0 : box.y1;
      const double t = vertical ? (at - a.x) / (b.x - a.x) : (at - a.y) / (b.y - a.y);
      return vertical ? Point{at, a.y + (b.y - a.y) * t} : Point{a.x + (b.x - a.x) * t, at};
    };
    to.clear();
    for (size_t i = 0; i < from.size(); ++i) {
      const Point& a = from[i];
      const Point& b = from[(i + 1) % from.size()];
      const bool ina = inside(a), inb = inside(b);
      if (ina) to.push_back(a);
      if (ina != inb) to.push_back(cross(a, b));
    }
    from.swap(to);
  }
  out.swap(from);
}

namespace {
// A cubic piece of an outline in device space as lines: flat to a tenth of
// a pixel where it may show, its chord where its hull lies outside the box
// (a fill there is the same either way).
void FlattenCurve(const Point& a, const Point& b, const Point& c, const Point& d, const ClipBox& box, int depth,
                  std::vector<Point>& out) {
  const double lx = std::min(std::min(a.x, b.x), std::min(c.x, d.x)), hx = std::max(std::max(a.x, b.x), std::max(c.x, d.x));
  const double ly = std::min(std::min(a.y, b.y), std::min(c.y, d.y)), hy = std::max(std::max(a.y, b.y), std::max(c.y, d.y));
  const bool outside = hx < box.x0 || lx > box.x1 || hy < box.y0 || ly > box.y1;
  auto off = [&](const Point& p) {
    const double dx = d.x - a.x, dy = d.y - a.y, len = std::hypot(dx, dy);
    return len > 0 ? std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len : std::hypot(p.x - a.x, p.y - a.y);
  };
  if (outside || depth >= 60 || (off(b) <= 0.1 && off(c) <= 0.1)) {
    out.push_back(d);
    return;
  }
  auto mid = [](const Point& p, const Point& q) { return Point{(p.x + q.x) / 2, (p.y + q.y) / 2}; };
  const Point ab = mid(a, b), bc = mid(b, c), cd = mid(c, d), abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
  FlattenCurve(a, ab, abc, m, box, depth + 1, out);
  FlattenCurve(m, bcd, cd, d, box, depth + 1, out);
}

// A path added to cr's, its points scaled by k.
void AppendScaled(cairo_t* cr, const cairo_path_t* path, double k) {
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO: cairo_move_to(cr, d[1].point.x * k, d[1].point.y * k); break;
      case CAIRO_PATH_LINE_TO: cairo_line_to(cr, d[1].point.x * k, d[1].point.y * k); break;
      case CAIRO_PATH_CURVE_TO:
        cairo_curve_to(cr, d[1].point.x * k, d[1].point.y * k, d[2].point.x * k, d[2].point.y * k, d[3].point.x * k,
                       d[3].point.y * k);
        break;
      case CAIRO_PATH_CLOSE_PATH: cairo_close_path(cr); break;
    }
  }
}

// The text's outline taken at kOutlineEm, in units of that size from its
// baseline start (y down).
cairo_path_t* Outline(Face* f, const std::string& utf8) {
  cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, f->face);
  cairo_set_font_size(cr, kOutlineEm);
  cairo_move_to(cr, 0, 0);
  cairo_text_path(cr, utf8.c_str());
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return path;
}

// The outline of a text of em size em (user units of cr) added to cr's path
// as curves, or filled with cr's source: mapped to the device, each glyph's
// parts that may show flattened, the rest cut away.
bool PlaceOutline(cairo_t* cr, Face* f, const std::string& utf8, double em, bool asPath) {
  cairo_path_t* path = Outline(f, utf8);
  if (path->status != CAIRO_STATUS_SUCCESS) {
    cairo_path_destroy(path);
    return false;
  }
  const double k = em / kOutlineEm;
  if (asPath) {
    AppendScaled(cr, path, k);
    cairo_path_destroy(path);
    return true;
  }
  cairo_matrix_t toDevice, scale;
  cairo_get_matrix(cr, &toDevice);
  cairo_matrix_init_scale(&scale, k, k);
  cairo_matrix_multiply(&toDevice, &scale, &toDevice);
  cairo_identity_matrix(cr);
  ClipBox box;
  cairo_clip_extents(cr, &box.x0, &box.y0, &box.x1, &box.y1);
  box.x0 = std::max(box.x0, -kFarPixels) - 2, box.y0 = std::max(box.y0, -kFarPixels) - 2;
  box.x1 = std::min(box.x1, kFarPixels) + 2, box.y1 = std::min(box.y1, kFarPixels) + 2;
  auto at = [&](const cairo_path_data_t& p) {
    Point q{p.point.x, p.point.y};
    cairo_matrix_transform_point(&toDevice, &q.x, &q.y);
    return q;
  };
  std::vector<Point> contour, cut;
  auto flush = [&] {
    if (contour.size() >= 3) {
      CutPolygon(contour, box, cut);
      for (size_t i = 0; i < cut.size(); ++i) (i ? cairo_line_to : cairo_move_to)(cr, cut[i].x, cut[i].y);
      if (!cut.empty()) cairo_close_path(cr);
    }
    contour.clear();
  };
  cairo_new_path(cr);
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        flush();
        contour.push_back(at(d[1]));
        break;
      case CAIRO_PATH_LINE_TO: contour.push_back(at(d[1])); break;
      case CAIRO_PATH_CURVE_TO:
        if (!contour.empty()) FlattenCurve(contour.back(), at(d[1]), at(d[2]), at(d[3]), box, 0, contour);
        break;
      case CAIRO_PATH_CLOSE_PATH: flush(); break;
    }
  }
  flush();
  cairo_path_destroy(path);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  return true;
}

// How a text of em size em (user units of cr, whose matrix stands at its
// baseline start, turned and widened) goes on the device: left out when it
// lies beyond the clip, by cairo's own text where its size and place allow,
// else from its outline. A text so placed never leaves cr or the face in error.
enum class Route { None, Skip, Cairo, Outline };
Route RouteOf(cairo_t* cr, double em, size_t chars, bool asPath) {
  if (!std::isfinite(em) || !(em > 0) || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return Route::None;
  double ax = em, ay = 0, bx = 0, by = em, ox = 0, oy = 0;
  cairo_user_to_device_distance(cr, &ax, &ay);
  cairo_user_to_device_distance(cr, &bx, &by);
  cairo_user_to_device(cr, &ox, &oy);
  const double size = std::max(std::hypot(ax, ay), std::hypot(bx, by));
  if (!std::isfinite(size) || !std::isfinite(ox) || !std::isfinite(oy)) return Route::None;
  if (!asPath) {
    // Its box is within (characters + 2) ems of its start, whatever the face.
    const double reach = size * ((double)chars + 2);
    cairo_matrix_t keep;
    cairo_get_matrix(cr, &keep);
    cairo_identity_matrix(cr);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_set_matrix(cr, &keep);
    if (ox + reach < x0 || ox - reach > x1 || oy + reach < y0 || oy - reach > y1) return Route::Skip;
  }
  return size <= kMaxFontPixels && std::fabs(ox) <= kFarPixels && std::fabs(oy) <= kFarPixels ? Route::Cairo : Route::Outline;
}

// Draws (or adds the outline of) a text of em size em with its baseline
// start at (x, y), widthFactor across, turned by angle counter-clockwise as seen.
bool PlaceText(cairo_t* cr, Face* f, const std::string& utf8, double x, double y, double em, double widthFactor,
               double angle, bool asPath) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) return false;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -angle);
  cairo_scale(cr, widthFactor, 1.0);
  const Route route = RouteOf(cr, em, utf8.size(), asPath);
  bool ok = route != Route::None;
  if (route == Route::Cairo) {
    cairo_set_font_face(cr, f->face);
    cairo_set_font_size(cr, em);
    cairo_move_to(cr, 0, 0);
    if (asPath) cairo_text_path(cr, utf8.c_str());
    else cairo_show_text(cr, utf8.c_str());
  } else if (route == Route::Outline) {
    ok = PlaceOutline(cr, f, utf8, em, asPath);
  }
  cairo_restore(cr);
  return ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}
}  // namespace

bool DrawFontText(cairo_t* cr, const FontSpec& spec, const std::wstring& text, double x, double y, double angle) {
  if (!cr || text.empty() || !(spec.em > 0) || !std::isfinite(spec.em)) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  Face* f = PickFace(spec.face, text, spec.bold, spec.italic);
  if (!f || !f->face) return false;
  return PlaceText(cr, f, ToUtf8(text), x, y, spec.em, 1.0, angle, false);
}

namespace {

// --- text on pixels: glyph masks per face and size ------------------------------------------------
// A glyph's coverage as cairo draws it, placed relative to the pen position.
struct GlyphMask {
  int left = 0, top = 0, w = 0, h = 0;
  int stride = 0;  // rows padded with empty coverage to a multiple of four
  std::vector<unsigned char> a;
};

struct CharGlyph {
  unsigned long index = 0;
  double dx = 0, dy = 0;  // advance
  const GlyphMask* mask = nullptr;  // once drawn
};

// A face at one size: the scaled font a drawing at that size gets, the
// characters' glyphs and the glyphs' masks.
struct SizedFace {
  cairo_scaled_font_t* font = nullptr;
  bool gray = true;  // false: glyphs split into colour components
  CharGlyph ascii[128];
  bool asciiKnown[128] = {};
  std::unordered_map<unsigned, CharGlyph> chars;
  std::unordered_map<unsigned long, GlyphMask> glyphs;
};

std::map<std::pair<Face*, double>, SizedFace*>& g_sized = *new std::map<std::pair<Face*, double>, SizedFace*>;
// Faces as MeasureTrueType measures them, kept as long as the faces.
std::map<Face*, SizedFace*>& g_measured = *new std::map<Face*, SizedFace*>;
// Forgets how a face measured, when it is made again.
void DropMeasured(Face* f) {
  auto it = g_measured.find(f);
  if (it == g_measured.end()) return;
  cairo_scaled_font_destroy(it->second->font);
  delete it->second;
  g_measured.erase(it);
}
// What is kept is bounded: past these all is dropped and made again as asked.
size_t g_glyphBytes = 0;
const size_t kMaxGlyphBytes = 32 << 20;
const size_t kMaxSizes = 256;
const double kMaxPixelEm = 400;     // larger texts draw through cairo

// A context set up as DrawFontText sets up its own, on a surface of ours.
cairo_t* TextContext(cairo_surface_t* s, Face* f, double em, double x, double y) {
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -0.0);
  cairo_set_font_face(cr, f->face);
  cairo_set_font_size(cr, em);
  return cr;
}

void DropSizedFaces() {
  for (auto& s : g_sized) {
    cairo_scaled_font_destroy(s.second->font);
    delete s.second;
  }
  g_sized.clear();
  g_glyphBytes = 0;
}

SizedFace* Sized(Face* f, double em) {
  auto key = std::make_pair(f, em);
  auto it = g_sized.find(key);
  if (it != g_sized.end()) return it->second;
  SizedFace* sf = new SizedFace;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = TextContext(s, f, em, 0, 0);
  sf->font = cairo_scaled_font_reference(cairo_get_scaled_font(cr));
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  if (cairo_scaled_font_status(sf->font) != CAIRO_STATUS_SUCCESS) sf->gray = false;
  g_sized[key] = sf;
  return sf;
}

// The glyph of a character as cairo's text drawing maps it (kept where it
// stays); null when cairo refuses the character (a text holding one draws
// nothing).
CharGlyph* GlyphOf(SizedFace* sf, unsigned c) {
  if (c < 128 && sf->asciiKnown[c]) return &sf->ascii[c];
  if (c >= 128) {
    auto it = sf->chars.find(c);
    if (it != sf->chars.end()) return &it->second;
  }
  std::string utf8 = ToUtf8(std::wstring(1, (wchar_t)c));
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  cairo_status_t st = cairo_scaled_font_text_to_glyphs(sf->font, 0, 0, utf8.c_str(), (int)utf8.size(), &glyphs, &n,
                                                       nullptr, nullptr, nullptr);
  CharGlyph out;
  bool ok = st == CAIRO_STATUS_SUCCESS && n == 1;
  if (ok) {
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(sf->font, glyphs, 1, &te);
    out.index = glyphs[0].index;
    out.dx = te.x_advance;
    out.dy = te.y_advance;
  }
  if (glyphs) cairo_glyph_free(glyphs);
  if (!ok) return nullptr;
  if (c < 128) {
    sf->ascii[c] = out;
    sf->asciiKnown[c] = true;
    return &sf->ascii[c];
  }
  return &(sf->chars[c] = out);
}

// A text's glyphs as cairo lays the text out on sf: advances summed from the
// pen (penX, penY), which ends after the text. False when cairo refuses a
// character (a text holding one draws nothing).
bool LayOutGlyphs(SizedFace* sf, const std::wstring& text, std::vector<cairo_glyph_t>& glyphs, double& penX, double& penY) {
  glyphs.clear();
  for (wchar_t wc : text) {
    unsigned c = (unsigned)wc;
    if (c == 0) break;  // the end of the text as cairo reads it
    if ((c >= 0xD800 && c < 0xE000) || c >= 0x110000) c = 0xFFFD;
    const CharGlyph* g = GlyphOf(sf, c);
    if (!g) {
      glyphs.clear();
      return false;
    }
    glyphs.push_back(cairo_glyph_t{g->index, penX, penY});
    penX += g->dx;
    penY += g->dy;
  }
  return true;
}

// A glyph's mask: the glyph drawn in white on black by cairo, as it is
// drawn on a picture; colour-split coverage marks the size not gray.
const GlyphMask* MaskOf(SizedFace* sf, Face* f, double em, unsigned long index) {
  auto it = sf->glyphs.find(index);
  if (it != sf->glyphs.end()) return &it->second;
  cairo_glyph_t g{index, 0, 0};
  cairo_text_extents_t te;
  cairo_scaled_font_glyph_extents(sf->font, &g, 1, &te);
  GlyphMask m;
  for (int pad = 4 + (int)(em / 4);; pad *= 2) {
    int x0 = (int)std::floor(te.x_bearing) - pad, y0 = (int)std::floor(te.y_bearing) - pad;
    int w = (int)std::ceil(te.x_bearing + te.width) + pad - x0, h = (int)std::ceil(te.y_bearing + te.height) + pad - y0;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = TextContext(s, f, em, -x0, -y0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_show_glyphs(cr, &g, 1);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    int l = w, t = h, r = -1, b = -1;
    for (int y = 0; y < h; ++y) {
      const uint32_t* row = (const uint32_t*)(data + (size_t)y * stride);
      for (int x = 0; x < w; ++x) {
        uint32_t v = row[x];
        if (!v) continue;
        unsigned a = v >> 24;
        if (((v >> 16) & 0xFF) != a || ((v >> 8) & 0xFF) != a || (v & 0xFF) != a) sf->gray = false;
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
      }
    }
    bool edge = r >= 0 && (l == 0 || t == 0 || r == w - 1 || b == h - 1);
    if (!edge || pad > 4096) {
      if (r >= 0) {
        m.left = l + x0;
        m.top = t + y0;
        m.w = r - l + 1;
        m.h = b - t + 1;
        m.stride = (m.w + 3) & ~3;
        m.a.assign((size_t)m.stride * m.h, 0);
        for (int y = 0; y < m.h; ++y) {
          const uint32_t* row = (const uint32_t*)(data + (size_t)(y + t) * stride);
          for (int x = 0; x < m.w; ++x) m.a[(size_t)y * m.stride + x] = (unsigned char)(row[x + l] >> 24);
        }
      }
      cairo_surface_destroy(s);
      break;
    }
    cairo_surface_destroy(s);
  }
  g_glyphBytes += m.a.size() + sizeof(GlyphMask) + 64;
  return &(sf->glyphs[index] = std::move(m));
}

// cairo places a glyph at its position rounded half up.
inline int RoundHalfUp(double v) { return (int)std::floor(v + 0.5); }

// Source over destination through a coverage m, two channels at a time with
// pixman's rounding (x * m / 255 rounded, sums saturated).
inline uint32_t MulPairs(uint32_t x, unsigned m) {
  uint32_t t = (x & 0xFF00FF) * m + 0x800080;
  return ((t + ((t >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
}
inline uint32_t AddPairs(uint32_t x, uint32_t y) {
  uint32_t t = x + y;
  t |= 0x1000100 - ((t >> 8) & 0xFF00FF);
  return t & 0xFF00FF;
}
inline uint32_t Over(uint32_t src, uint32_t dst, unsigned m) {
  unsigned ia = 255 - m;
  uint32_t lo = AddPairs(MulPairs(dst, ia), MulPairs(src, m));
  uint32_t hi = AddPairs(MulPairs(dst >> 8, ia), MulPairs(src >> 8, m));
  return lo | (hi << 8);
}

// Covers the pixels of [x0, x1) x [y0, y1) inside the clip with src through
// a mask whose (0, 0) lies on pixel (mx, my), mw bytes a row: coverage 0
// leaves a pixel as it is, so columns up to the row's padding may be
// covered four at a time.
void CoverPixels(uint32_t* px, int stride, int width, const std::vector<PixelRect>& clip, const unsigned char* mask,
                 int mw, int mx, int my, int x0, int y0, int x1, int y1, uint32_t src) {
  for (const PixelRect& c : clip) {
    const int a = std::max(c.left, x0), e = std::min(c.right, x1), top = std::max(c.top, y0),
              bottom = std::min(c.bottom, y1);
    const int padded = std::min(std::min(c.right, width), mx + mw);
    for (int yy = top; yy < bottom; ++yy) {
      const unsigned char* m = mask + (size_t)(yy - my) * mw - mx;
      uint32_t* row = px + (size_t)yy * stride;
      int xx = a;
#ifdef __SSE2__
      // four pixels at a time (coverage 0 and 255 come out exact too); most
      // of a glyph's box is empty and left alone
      const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(0xFF);
      const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32((int)src), zero);
      auto mul = [&](__m128i x, __m128i y) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
      };
      for (; xx < e && xx + 4 <= padded; xx += 4) {
        uint32_t four;
        std::memcpy(&four, m + xx, 4);
        if (!four) continue;
        __m128i cov = _mm_cvtsi32_si128((int)four);
        cov = _mm_unpacklo_epi8(cov, cov);
        cov = _mm_unpacklo_epi16(cov, cov);  // each pixel's coverage in its four bytes
        __m128i clo = _mm_unpacklo_epi8(cov, zero), chi = _mm_unpackhi_epi8(cov, zero);
        __m128i d = _mm_loadu_si128((const __m128i*)(row + xx));
        __m128i lo = _mm_add_epi16(mul(_mm_unpacklo_epi8(d, zero), _mm_xor_si128(clo, full)), mul(s16, clo));
        __m128i hi = _mm_add_epi16(mul(_mm_unpackhi_epi8(d, zero), _mm_xor_si128(chi, full)), mul(s16, chi));
        _mm_storeu_si128((__m128i*)(row + xx), _mm_packus_epi16(lo, hi));
      }
#endif
      while (xx < e) {
        unsigned v = m[xx];
        if (v == 255) row[xx] = src;
        else if (v) row[xx] = Over(src, row[xx], v);
        ++xx;
      }
    }
  }
}

}  // namespace

bool DrawFontTextOnPixels(unsigned* px, int stride, int width, int height, const std::vector<PixelRect>& clip,
                          const FontSpec& spec, const std::wstring& text, double x, double y, unsigned rgb) {
  if (!px || !(spec.em > 0) || !(spec.em <= kMaxPixelEm) || !std::isfinite(x) || !std::isfinite(y)) return false;
  if (std::fabs(x) > 1e8 || std::fabs(y) > 1e8) return false;
  if (text.empty()) return true;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_glyphBytes > kMaxGlyphBytes || g_sized.size() > kMaxSizes) DropSizedFaces();
  Face* f = PickFace(spec.face, text, spec.bold, spec.italic);
  if (!f || !f->face) return false;
  SizedFace* sf = Sized(f, spec.em);
  if (!sf->gray) return false;
  struct Placed {
    const GlyphMask* m;
    int x, y;
  };
  thread_local std::vector<Placed> placed;
  placed.clear();
  // the run as cairo lays it out: advances summed from the start
  double penX = 0, penY = 0;
  int l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  for (wchar_t wc : text) {
    unsigned c = (unsigned)wc;
    if (c == 0) break;  // the end of the text as cairo reads it
    if ((c >= 0xD800 && c < 0xE000) || c >= 0x110000) c = 0xFFFD;
    CharGlyph* g = GlyphOf(sf, c);
    if (!g) return true;  // a refused character: nothing is drawn
    if (!g->mask) g->mask = MaskOf(sf, f, spec.em, g->index);
    // colour-split glyphs, or a text of more new glyphs than are kept: cairo draws it
    if (!sf->gray || g_glyphBytes > 2 * kMaxGlyphBytes) return false;
    const GlyphMask* m = g->mask;
    int gx = RoundHalfUp(penX + x) + m->left, gy = RoundHalfUp(penY + y) + m->top;
    penX += g->dx;
    penY += g->dy;
    if (!m->w) continue;
    placed.push_back(Placed{m, gx, gy});
    l = std::min(l, gx), t = std::min(t, gy), r = std::max(r, gx + m->w), b = std::max(b, gy + m->h);
  }
  if (placed.empty()) return true;
  // the run's part on the picture
  l = std::max(l, 0), t = std::max(t, 0), r = std::min(r, width), b = std::min(b, height);
  if (l >= r || t >= b) return true;
  const uint32_t src = 0xFF000000u | (rgb & 0xFFFFFF);
  // glyphs whose boxes overlap add up (saturated) before the run covers the
  // picture, as cairo draws them; apart, each covers the picture itself
  bool overlap = placed.size() > 64;  // long runs are not searched pair by pair
  for (size_t i = 1; i < placed.size() && !overlap; ++i) {
    const Placed& p = placed[i];
    for (size_t k = 0; k < i && !overlap; ++k) {
      const Placed& q = placed[k];
      overlap = p.x < q.x + q.m->w && q.x < p.x + p.m->w && p.y < q.y + q.m->h && q.y < p.y + p.m->h;
    }
  }
  if (!overlap) {
    for (const Placed& p : placed)
      CoverPixels(px, stride, width, clip, p.m->a.data(), p.m->stride, p.x, p.y, std::max(p.x, l), std::max(p.y, t),
                  std::min(p.x + p.m->w, r), std::min(p.y + p.m->h, b), src);
    return true;
  }
  const int bw = (r - l + 3) & ~3, bh = b - t;
  thread_local std::vector<unsigned char> cover;
  cover.assign((size_t)bw * bh, 0);
  for (const Placed& p : placed) {
    int x0 = std::max(p.x, l), x1 = std::min(p.x + p.m->w, r), y0 = std::max(p.y, t), y1 = std::min(p.y + p.m->h, b);
    for (int yy = y0; yy < y1; ++yy) {
      const unsigned char* from = p.m->a.data() + (size_t)(yy - p.y) * p.m->stride + (x0 - p.x);
      unsigned char* to = cover.data() + (size_t)(yy - t) * bw + (x0 - l);
      for (int xx = 0; xx < x1 - x0; ++xx) {
        unsigned v = to[xx] + from[xx];
        to[xx] = (unsigned char)(v > 255 ? 255 : v);
      }
    }
  }
  CoverPixels(px, stride, width, clip, cover.data(), bw, l, t, l, t, r, b, src);
  return true;
}

Extents MeasureTrueType(const std::wstring& face, const std::wstring& rawText, double height,
                        double widthFactor) {
  Extents e;
  std::wstring text = ExpandControlCodes(rawText, false);
  if (text.empty() || !(height > 0) || !std::isfinite(height)) return e;
  if (!(widthFactor > 0) || !std::isfinite(widthFactor)) widthFactor = 1.0;
  std::lock_guard<std::mutex> lock(g_mutex);
  Face* f = PickFace(face, text);
  if (!f || !f->face) return e;
  const double em = 100.0;
  // The scaled font a fresh context on a small surface measures with, and
  // the glyphs it gave earlier texts.
  SizedFace*& sf = g_measured[f];
  if (!sf) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    cairo_set_font_face(cr, f->face);
    cairo_set_font_size(cr, em);
    sf = new SizedFace;
    sf->font = cairo_scaled_font_reference(cairo_get_scaled_font(cr));
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  // Laid out from (0, 0), as cairo measures a text.
  thread_local std::vector<cairo_glyph_t> glyphs;
  double penX = 0, penY = 0;
  LayOutGlyphs(sf, text, glyphs, penX, penY);
  cairo_text_extents_t te;
  cairo_scaled_font_glyph_extents(sf->font, glyphs.data(), (int)glyphs.size(), &te);
  // Drawing units per font unit at this em: the capital height is height.
  double k = height / (f->capRatio * em);
  e.left = te.x_bearing * k * widthFactor;
  e.right = (te.x_bearing + te.width) * k * widthFactor;
  e.top = -te.y_bearing * k;
  e.bottom = -(te.y_bearing + te.height) * k;
  e.advance = te.x_advance * k * widthFactor;
  e.empty = te.width <= 0 && te.height <= 0;
  if (e.empty) {  // blanks only: a box as wide as the advance
    e.left = 0;
    e.right = e.advance;
    e.bottom = 0;
    e.top = height;
    e.empty = e.advance <= 0;
  }
  return e;
}

namespace {
// The face of a TrueType text and the text as cairo takes it; null when the
// text draws nothing. The caller holds g_mutex.
Face* TextFace(cairo_t* cr, const std::wstring& face, const std::wstring& rawText, double height, double& widthFactor,
               std::string& utf8) {
  std::wstring text = ExpandControlCodes(rawText, false);
  if (!cr || text.empty() || !(height > 0) || !std::isfinite(height)) return nullptr;
  if (!(widthFactor > 0) || !std::isfinite(widthFactor)) widthFactor = 1.0;
  Face* f = PickFace(face, text);
  if (!f || !f->face) return nullptr;
  utf8 = ToUtf8(text);
  return f;
}
// The text's font on cr at an em size, turned and widened from where cr stands.
void TextFont(cairo_t* cr, const Face* f, double em, double widthFactor, double angle) {
  cairo_rotate(cr, -angle);
  cairo_scale(cr, widthFactor, 1.0);
  cairo_set_font_face(cr, f->face);
  cairo_set_font_size(cr, em);
}

// The text's face, cr saved and moved to the text's baseline start; null,
// cr untouched, when the text draws nothing. The caller holds g_mutex.
Face* StartText(cairo_t* cr, const std::wstring& face, const std::wstring& rawText, double x, double y, double height,
                double& widthFactor, std::string& utf8) {
  Face* f = TextFace(cr, face, rawText, height, widthFactor, utf8);
  if (!f) return nullptr;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  return f;
}
}  // namespace

namespace {
// A face as texts of one em, turn and width show it through one kind of
// surface and matrix: cairo's scaled font and each character's glyph, so a
// text is drawn from what earlier texts found. Kept by the face, the em, the
// matrix's turn and scale and the font options.
struct LookKey {
  Face* f;
  double em, xx, yx, xy, yy;
  unsigned long options;
  bool operator<(const LookKey& o) const {
    const double a[] = {em, xx, yx, xy, yy}, b[] = {o.em, o.xx, o.yx, o.xy, o.yy};
    if (f != o.f) return f < o.f;
    for (int i = 0; i < 5; ++i)
      if (a[i] != b[i]) return a[i] < b[i];
    return options < o.options;
  }
};
std::map<LookKey, SizedFace*>& g_looks = *new std::map<LookKey, SizedFace*>;
const size_t kMaxLooks = 256;
}  // namespace

void DropLooks() {
  for (auto& l : g_looks) {
    cairo_scaled_font_destroy(l.second->font);
    delete l.second;
  }
  g_looks.clear();
}

namespace {

// The look of a face at an em on cr as its matrix stands, made cr's font;
// null when cairo has no font for it. The caller holds g_mutex.
SizedFace* LookOf(cairo_t* cr, Face* f, double em) {
  // The scaled font cairo would make here: the target's options under the context's.
  thread_local cairo_font_options_t* options = cairo_font_options_create();
  thread_local cairo_font_options_t* own = cairo_font_options_create();
  cairo_surface_get_font_options(cairo_get_group_target(cr), options);
  cairo_get_font_options(cr, own);
  cairo_font_options_merge(options, own);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const LookKey key{f, em, m.xx, m.yx, m.xy, m.yy, cairo_font_options_hash(options)};
  auto it = g_looks.find(key);
  if (it != g_looks.end()) {
    cairo_set_scaled_font(cr, it->second->font);
    return it->second;
  }
  if (g_looks.size() >= kMaxLooks) DropLooks();
  cairo_set_font_face(cr, f->face);
  cairo_set_font_size(cr, em);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return nullptr;
  auto* look = new SizedFace;
  look->font = cairo_scaled_font_reference(font);
  g_looks.emplace(key, look);
  return look;
}
}  // namespace

bool DrawTrueType(cairo_t* cr, const std::wstring& face, const std::wstring& rawText, double x,
                  double y, double height, double widthFactor, double angle) {
  // a place or turn cairo cannot take would leave cr in error for good
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string utf8;
  Face* f = StartText(cr, face, rawText, x, y, height, widthFactor, utf8);
  if (!f) return false;
  cairo_rotate(cr, -angle);
  cairo_scale(cr, widthFactor, 1.0);
  const Route route = RouteOf(cr, height / f->capRatio, utf8.size(), false);
  if (route != Route::Cairo) {
    const bool ok = route == Route::Skip || (route == Route::Outline && PlaceOutline(cr, f, utf8, height / f->capRatio, false));
    cairo_restore(cr);
    return ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  }
  SizedFace* look = LookOf(cr, f, height / f->capRatio);
  if (!look) {
    cairo_restore(cr);
    return false;
  }
  // Laid out as cairo lays out the text: advances summed from the pen, which
  // stands where the path's fixed point puts it.
  thread_local std::vector<cairo_glyph_t> glyphs;
  double penX = 0, penY = 0;
  cairo_move_to(cr, 0, 0);
  cairo_get_current_point(cr, &penX, &penY);
  const bool drawn = LayOutGlyphs(look, ExpandControlCodes(rawText, false), glyphs, penX, penY);
  if (drawn && !glyphs.empty()) {
    cairo_show_glyphs(cr, glyphs.data(), (int)glyphs.size());
    cairo_move_to(cr, penX, penY);  // after the text, as cairo leaves it
  }
  cairo_restore(cr);
  return drawn && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

bool TrueTypeGlyphRun(cairo_t* cr, const std::wstring& face, const std::wstring& rawText, double height, double widthFactor,
                      double angle, GlyphRun& run) {
  run.face = nullptr;
  run.glyphs.clear();
  run.x.clear();
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string utf8;
  Face* f = TextFace(cr, face, rawText, height, widthFactor, utf8);
  if (!f) return false;
  // The scaled font TrueTypeTextPath draws with: its advances are those of
  // the size as seen.
  const double em = height / f->capRatio;
  if (!std::isfinite(angle)) return false;
  // A size FreeType does not take is laid out at one it does, and scaled.
  const double taken = em <= kMaxFontPixels ? em : kOutlineEm;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rotate(cr, -angle);
  cairo_scale(cr, widthFactor, 1.0);
  SizedFace* look = LookOf(cr, f, taken);
  cairo_restore(cr);
  thread_local std::vector<cairo_glyph_t> glyphs;
  double penX = 0, penY = 0;
  if (!look || !LayOutGlyphs(look, ExpandControlCodes(rawText, false), glyphs, penX, penY)) return false;
  run.face = f;
  run.em = em;
  for (const cairo_glyph_t& g : glyphs) {
    run.glyphs.push_back(g.index);
    run.x.push_back(g.x * (em / taken));
  }
  return true;
}

bool TrueTypeGlyphPath(cairo_t* cr, const void* face, unsigned long glyph, double em, double widthFactor, double angle) {
  const Face* f = static_cast<const Face*>(face);
  if (!cr || !f || !f->face || !(em > 0) || !std::isfinite(em)) return false;
  if (!(widthFactor > 0) || !std::isfinite(widthFactor)) widthFactor = 1.0;
  if (!std::isfinite(angle)) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (em > kMaxFontPixels) {
    // Taken at a size FreeType takes, and scaled.
    cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* scratch = cairo_create(s);
    TextFont(scratch, f, kOutlineEm, widthFactor, angle);
    cairo_glyph_t g{glyph, 0, 0};
    cairo_glyph_path(scratch, &g, 1);
    cairo_identity_matrix(scratch);
    cairo_path_t* path = cairo_copy_path(scratch);
    cairo_destroy(scratch);
    cairo_surface_destroy(s);
    const bool ok = path->status == CAIRO_STATUS_SUCCESS;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (ok) AppendScaled(cr, path, em / kOutlineEm);
    cairo_restore(cr);
    cairo_path_destroy(path);
    return ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  TextFont(cr, f, em, widthFactor, angle);
  cairo_glyph_t g{glyph, 0, 0};
  cairo_glyph_path(cr, &g, 1);
  cairo_restore(cr);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

bool TrueTypeTextPath(cairo_t* cr, const std::wstring& face, const std::wstring& rawText, double x,
                      double y, double height, double widthFactor, double angle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string utf8;
  Face* f = TextFace(cr, face, rawText, height, widthFactor, utf8);
  if (!f) return false;
  return PlaceText(cr, f, utf8, x, y, height / f->capRatio, widthFactor, angle, true);
}

}  // namespace zktext
