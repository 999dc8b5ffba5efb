// TrueType text through fontconfig and cairo.
#include "zktext.h"
#include "textutf8.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <mutex>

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
  FcCharSet* charset = nullptr;
  std::string file;
  double capRatio = 0.7;  // capital height per em
  double ascent = 0.8, descent = 0.2, lineGap = 0;  // per em
  bool fixedPitch = false;
  // advances of characters already measured, by size (1/64 units) and character
  std::map<std::pair<long long, wchar_t>, double> advances;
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
struct Substitute { const wchar_t* face; const char* family; };
const Substitute kSubstitutes[] = {
    {L"\u5B8B\u4F53", kFallbackFace},        // 宋体
    {L"\u65B0\u5B8B\u4F53", kFallbackFace},  // 新宋体
    {L"SimSun", kFallbackFace},
    {L"NSimSun", kFallbackFace},
    {L"MS Shell Dlg", kSansFace},
    {L"MS Shell Dlg 2", kSansFace},
    {L"MS Sans Serif", kSansFace},
    {L"Tahoma", kSansFace},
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

bool Covers(const Face* f, const std::wstring& text) {
  if (!f || !f->charset) return false;
  for (wchar_t c : text)
    if (!std::iswspace(c) && !FcCharSetHasChar(f->charset, (FcChar32)c)) return false;
  return true;
}

// The face a name stands for, kept by the name as the caller gave it: a
// repaint asks for the same few faces thousands of times.
std::map<std::pair<std::wstring, int>, Face*>& g_named = *new std::map<std::pair<std::wstring, int>, Face*>;

Face* PickFace(const std::wstring& face, const std::wstring& text, bool bold = false, bool italic = false,
               bool* usedFallback = nullptr) {
  const auto key = std::make_pair(face, (bold ? 1 : 0) | (italic ? 2 : 0));
  auto known = g_named.find(key);
  Face* f = nullptr;
  if (known != g_named.end()) {
    f = known->second;
  } else {
    std::string name = Substituted(face);
    f = g_named[key] = name.empty() ? nullptr : LoadFace(name, true, bold, italic);
  }
  if (usedFallback) *usedFallback = false;
  if (f && Covers(f, text)) return f;
  Face* fb = LoadFace(kFallbackFace, true, bold, italic);
  if (fb) {
    if (usedFallback) *usedFallback = fb != f;
    return fb;
  }
  if (f) return f;
  std::string name = Substituted(face);
  return LoadFace(name.empty() ? std::string("sans") : name, false, bold, italic);
}

// Advance of one character at a size (measured once, as drawing at that
// size places it: metrics hinted on image surfaces).
double Advance(Face* f, wchar_t c, double size) {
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
  return ok;
}

std::vector<std::wstring> ListFaces() {
  std::vector<std::wstring> out;
  for (const FaceInfo& f : ListFaceKinds()) out.push_back(f.name);
  return out;
}

bool DrawFontText(cairo_t* cr, const FontSpec& spec, const std::wstring& text, double x, double y, double angle) {
  if (!cr || text.empty() || !(spec.em > 0) || !std::isfinite(spec.em)) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  Face* f = PickFace(spec.face, text, spec.bold, spec.italic);
  if (!f || !f->face) return false;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -angle);
  cairo_set_font_face(cr, f->face);
  cairo_set_font_size(cr, spec.em);
  cairo_move_to(cr, 0, 0);
  std::string utf8 = ToUtf8(text);
  cairo_show_text(cr, utf8.c_str());
  cairo_restore(cr);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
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
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, f->face);
  const double em = 100.0;
  cairo_set_font_size(cr, em);
  std::string utf8 = ToUtf8(text);
  cairo_text_extents_t te;
  cairo_text_extents(cr, utf8.c_str(), &te);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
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
// Draws the text, or adds its outline to the current path.
bool PlaceTrueType(cairo_t* cr, const std::wstring& face, const std::wstring& rawText, double x, double y,
                   double height, double widthFactor, double angle, bool asPath) {
  std::wstring text = ExpandControlCodes(rawText, false);
  if (!cr || text.empty() || !(height > 0) || !std::isfinite(height)) return false;
  if (!(widthFactor > 0) || !std::isfinite(widthFactor)) widthFactor = 1.0;
  std::lock_guard<std::mutex> lock(g_mutex);
  Face* f = PickFace(face, text);
  if (!f || !f->face) return false;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -angle);
  cairo_scale(cr, widthFactor, 1.0);
  cairo_set_font_face(cr, f->face);
  cairo_set_font_size(cr, height / f->capRatio);
  cairo_move_to(cr, 0, 0);
  std::string utf8 = ToUtf8(text);
  if (asPath) cairo_text_path(cr, utf8.c_str());
  else cairo_show_text(cr, utf8.c_str());
  cairo_restore(cr);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}
}  // namespace

bool DrawTrueType(cairo_t* cr, const std::wstring& face, const std::wstring& rawText, double x,
                  double y, double height, double widthFactor, double angle) {
  return PlaceTrueType(cr, face, rawText, x, y, height, widthFactor, angle, false);
}

bool TrueTypeTextPath(cairo_t* cr, const std::wstring& face, const std::wstring& rawText, double x,
                      double y, double height, double widthFactor, double angle) {
  return PlaceTrueType(cr, face, rawText, x, y, height, widthFactor, angle, true);
}

}  // namespace zktext
