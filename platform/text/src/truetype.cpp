// TrueType text through fontconfig and cairo.
#include "zktext.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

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
};

std::mutex g_mutex;
// Faces live as long as the process: a map that is never destroyed, so no
// face is freed while another thread's static destruction might draw.
std::map<std::string, Face*>& g_faces = *new std::map<std::string, Face*>;

// A face by fontconfig name; null when fontconfig finds nothing at all.
Face* LoadFace(const std::string& name, bool requireFamily) {
  std::string key = name + (requireFamily ? "|1" : "|0");
  auto it = g_faces.find(key);
  if (it != g_faces.end()) return it->second;
  Face* f = nullptr;
  FcInit();
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)name.c_str());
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

Face* PickFace(const std::wstring& face, const std::wstring& text) {
  std::string name = ToUtf8(face);
  Face* f = name.empty() ? nullptr : LoadFace(name, true);
  if (f && Covers(f, text)) return f;
  Face* fb = LoadFace(kFallbackFace, true);
  if (fb) return fb;
  return f ? f : LoadFace(name.empty() ? std::string("sans") : name, false);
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

bool DrawTrueType(cairo_t* cr, const std::wstring& face, const std::wstring& rawText, double x,
                  double y, double height, double widthFactor, double angle) {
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
  cairo_show_text(cr, utf8.c_str());
  cairo_restore(cr);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace zktext
