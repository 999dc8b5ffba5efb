// Text on device contexts: fonts through the text engine, metrics with
// GDI's height rules, TextOut/ExtTextOut, DrawText and font enumeration.
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <map>
#include <unordered_map>

#include "dcimpl.h"
#include "zktext.h"

namespace {

// One resolved font: what the DC code draws with (f), what the text engine is asked with (spec),
// and the answers already measured. Entries live in the Fonts() map and are never freed, so
// pointers and references to them stay valid.
struct FontEntry {
  ZkDcFont f;
  zktext::FontSpec spec;
  // Two advance caches, because the same character has a different width in the face itself and in
  // the fallback face.
  std::unordered_map<wchar_t, int> advFace, advFallback;
  std::unordered_map<wchar_t, bool> covered;
  // the same for the characters below 128, asked most: kNotYet until known
  static constexpr int kNotYet = INT_MIN;
  int asciiAdv[2][128];  // [drawn with the fallback face]
  // An int instead of a bool, for three states: kNotYet, 0 for missing, 1 for present.
  int asciiCovered[128];
  FontEntry() {
    std::fill(&asciiAdv[0][0], &asciiAdv[0][0] + 2 * 128, kNotYet);
    std::fill(asciiCovered, asciiCovered + 128, kNotYet);
  }
};

struct FontKey {
  std::wstring face;
  LONG height, weight, escapement;
  BYTE italic, underline, strike;
  int scale1000, dpi;
  bool operator<(const FontKey& o) const {
    return std::tie(face, height, weight, escapement, italic, underline, strike, scale1000, dpi) <
           std::tie(o.face, o.height, o.weight, o.escapement, o.italic, o.underline, o.strike, o.scale1000, o.dpi);
  }
};

// The map is allocated once and never destroyed, so text can still be drawn while static objects
// are being torn down.
std::map<FontKey, FontEntry*>& Fonts() {
  static auto* m = new std::map<FontKey, FontEntry*>();
  return *m;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int Round(double v) { return (int)std::floor(v + 0.5); }

// Resolves the DC's font at its current vertical scale and dpi to a cached entry: first the last
// answer, then the map, then a newly measured one. Sizes in the entry are device pixels.
FontEntry* Entry(ZkDcState* d) {
  LOGFONTW lf{};
  // A DC with no font, or with a handle that gives no font data, uses the system font, so lf is
  // filled from a stock object in that case.
  if (!d->a.font || !ZkFontInfo(d->a.font, &lf)) ZkFontInfo((HFONT)GetStockObject(SYSTEM_FONT), &lf);
  double sy = std::fabs(ZkDcScaleY(d));
  // a repaint asks for the same font run after run: the last answer first
  static LOGFONTW lastLf{};
  static int lastScale = -1, lastDpi = 0;
  static FontEntry* last = nullptr;
  const int scale1000 = Round(sy * 1000);
  // The comparison covers the whole structure, even characters after the end of the face name. A
  // difference there only costs a map lookup, as the key takes the name up to its terminator.
  if (last && scale1000 == lastScale && d->dpi == lastDpi && std::memcmp(&lf, &lastLf, sizeof lf) == 0) return last;
  FontKey k{lf.lfFaceName, lf.lfHeight, lf.lfWeight, lf.lfEscapement, lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut,
            scale1000, d->dpi};
  auto it = Fonts().find(k);
  if (it != Fonts().end()) {
    lastLf = lf;
    lastScale = scale1000;
    lastDpi = d->dpi;
    return last = it->second;
  }
  FontEntry* e = new FontEntry();
  ZkDcFont& f = e->f;
  f.face = lf.lfFaceName[0] ? lf.lfFaceName : L"System";
  f.bold = lf.lfWeight >= 600;
  f.italic = lf.lfItalic != 0;
  f.underline = lf.lfUnderline != 0;
  f.strike = lf.lfStrikeOut != 0;
  // Escapement is in tenths of a degree: 900 is 90 degrees, or half of pi.
  f.angle = lf.lfEscapement / 10.0 * M_PI / 180.0;
  e->spec.face = f.face;
  e->spec.bold = f.bold;
  e->spec.italic = f.italic;
  // negative: the character height (the em); positive: the cell height
  bool cell = lf.lfHeight >= 0;
  // Height 0 asks for the default, 16 pixels at 96 dpi and so 24 at 144, without the DC's scale.
  // Otherwise -12 at scale 2 gives 24 pixels.
  double h = lf.lfHeight == 0 ? 16.0 * d->dpi / 96.0 : std::fabs(lf.lfHeight * sy);
  h = std::max(1.0, h);
  // The engine sizes fonts by the em, so a cell height has to be converted first.
  double em = cell ? zktext::EmForCellHeight(e->spec, h) : h;
  e->spec.em = em;
  f.em = em;
  zktext::FontMetrics m;
  TEXTMETRICW& tm = f.tm;
  if (zktext::MeasureFont(e->spec, m)) {
    tm.tmAscent = Round(m.ascent);
    // A requested cell height is kept exactly and the descent takes the rounding remainder.
    // Without one, the height is the sum of the rounded parts: ascent 14.6 and descent 3.6 give 15
    // + 4 = 19. Either way ascent plus descent equals the height, which the vertical alignment in
    // TextRun relies on.
    if (cell) {
      tm.tmHeight = Round(h);
      tm.tmDescent = tm.tmHeight - tm.tmAscent;
    } else {
      tm.tmDescent = Round(m.descent);
      tm.tmHeight = tm.tmAscent + tm.tmDescent;
    }
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - Round(em));
    tm.tmExternalLeading = Round(m.externalLeading);
    tm.tmAveCharWidth = std::max(1, Round(m.aveCharWidth));
    tm.tmMaxCharWidth = std::max(1, Round(m.maxCharWidth));
    // TMPF_FIXED_PITCH has the reverse sense of its name: the bit is set for variable-pitch fonts.
    tm.tmPitchAndFamily = (BYTE)((m.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                 (m.fixedPitch ? FF_MODERN : FF_SWISS));
  } else {
    // The engine could not measure the face, so the metrics are proportions of the height: 20
    // pixels give ascent 16, descent 4 and average width 10.
    tm.tmHeight = Round(h);
    tm.tmAscent = Round(h * 0.8);
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmAveCharWidth = std::max(1, Round(h / 2));
    tm.tmMaxCharWidth = Round(h);
  }
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm.tmOverhang = 0;  // scalable faces have none
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = d->dpi;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = lf.lfItalic;
  tm.tmUnderlined = lf.lfUnderline;
  tm.tmStruckOut = lf.lfStrikeOut;
  tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
  f.cellHeight = tm.tmHeight;
  // Stored only now, when the entry is completely filled in.
  Fonts()[k] = e;
  lastLf = lf;
  lastScale = scale1000;
  lastDpi = d->dpi;
  return last = e;
}

// Does the DC's face itself have the character?
bool Covered(FontEntry* e, wchar_t c) {
  // wchar_t is signed on some platforms, so the lower bound keeps a negative value from indexing
  // the array.
  const bool ascii = c >= 0 && c < 128;
  if (ascii && e->asciiCovered[c] != FontEntry::kNotYet) return e->asciiCovered[c] != 0;
  auto it = e->covered.find(c);
  bool has;
  if (it == e->covered.end()) {
    has = zktext::FaceHasChar(e->spec, c);
    // Misses are remembered as well as hits, so the engine is asked once per character and entry.
    e->covered[c] = has;
  } else {
    has = it->second;
  }
  if (ascii) e->asciiCovered[c] = has;
  return has;
}

// Device advances of each character, as the run is drawn.
void Advances(ZkDcState* d, FontEntry* e, const std::wstring& s, std::vector<int>& adv) {
  // One character the face lacks, white space aside, moves the whole run to the fallback face. The
  // widths of all its characters then come from the fallback caches, even of those the face has.
  adv.resize(s.size());
  bool all = true;
  for (wchar_t c : s)
    if (!Covered(e, c) && !std::iswspace(c)) all = false;
  auto& cache = all ? e->advFace : e->advFallback;
  int* ascii = e->asciiAdv[all ? 0 : 1];
  for (size_t i = 0; i < s.size(); ++i) {
    const wchar_t c = s[i];
    const bool small = c >= 0 && c < 128;
    if (small && ascii[c] != FontEntry::kNotYet) {
      adv[i] = ascii[c];
      continue;
    }
    auto it = cache.find(c);
    if (it != cache.end()) {
      adv[i] = it->second;
      // Copies the map's answer into the array, so the next request for this character skips the
      // hash lookup.
      if (small) ascii[c] = it->second;
      continue;
    }
    std::vector<double> a;
    // a one-character text is drawn with the fallback face only when the
    // face lacks it: measure the character in the run's face
    std::wstring probe(1, c);
    if (!all && Covered(e, c)) probe += L"\x4E2D";  // the face lacks it: forces the fallback face
    zktext::TextAdvances(e->spec, probe, a);
    // Only the first advance counts; a second character in the probe is there just to choose the
    // face. No answer from the engine counts as width 0.
    int v = a.empty() ? 0 : Round(a[0]);
    cache[c] = v;
    if (small) ascii[c] = v;
    adv[i] = v;
  }
  // Added to the result and not to the caches, which are shared by DCs with other spacing.
  if (d->a.charExtra)
    for (int& a : adv) a += d->a.charExtra;
}

// The width in device pixels, including the DC's extra character spacing.
int Width(ZkDcState* d, FontEntry* e, const std::wstring& s) {
  thread_local std::vector<int> adv;  // measured for every line of every cell: no allocation each time
  Advances(d, e, s, adv);
  int w = 0;
  for (int a : adv) w += a;
  return w;
}

// Dividing by the size of the scale, without its sign, keeps widths positive on a mirrored axis:
// 30 pixels at scale 2 or -2 are 15 units.
int ToLogicalX(ZkDcState* d, int dev) { return Round(dev / std::fabs(ZkDcScaleX(d))); }
int ToLogicalY(ZkDcState* d, int dev) { return Round(dev / std::fabs(ZkDcScaleY(d))); }

void SetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// A negative n means the string ends at its terminator; a null pointer gives an empty string.
std::wstring FromAnsi(LPCSTR s, int n) {
  if (!s) return L"";
  std::string a = n < 0 ? std::string(s) : std::string(s, (size_t)n);
  return ZkFromAnsi(a);
}

// Unrotated text on a picture the DC draws on unscaled goes straight onto
// its pixels (the same pixels cairo gives); false leaves it to cairo.
bool PixelText(ZkDcState* d, const FontEntry* e, const std::wstring& s, double x, double y, COLORREF c,
               const RECT* only) {
  if (!d->raster || d->devScale != 1.0 || e->f.angle != 0) return false;
  int stride = 0, w = 0, h = 0;
  DWORD* px = ZkDcBits(d, &stride, &w, &h);
  if (!px) return false;
  thread_local std::vector<zktext::PixelRect> clip;
  clip.clear();
  // The DC's clip and the optional rectangle are relative to the DC, while the pixels belong to
  // the whole picture. The rectangles are intersected first and then moved by the DC's origin, as
  // the text position is below.
  for (RECT r : ZkDcClip(d)) {
    if (only) {
      r.left = std::max(r.left, only->left);
      r.top = std::max(r.top, only->top);
      r.right = std::min(r.right, only->right);
      r.bottom = std::min(r.bottom, only->bottom);
      if (r.left >= r.right || r.top >= r.bottom) continue;
    }
    clip.push_back({r.left + d->org.x, r.top + d->org.y, r.right + d->org.x, r.bottom + d->org.y});
  }
  // COLORREF keeps red in the low byte, the pixels keep it in the third: RGB(255, 128, 0) is
  // 0x0080FF as a COLORREF and becomes 0xFF8000.
  unsigned rgb = ((unsigned)GetRValue(c) << 16) | ((unsigned)GetGValue(c) << 8) | GetBValue(c);
  if (!zktext::DrawFontTextOnPixels(px, stride, w, h, clip, e->spec, s, x + d->org.x, y + d->org.y, rgb)) return false;
  ZkDcDirty(d);
  return true;
}

// Draws a run at a logical reference point with the DC's alignment.
BOOL TextRun(ZkDcState* d, int x, int y, UINT opts, const RECT* lprc, const std::wstring& s, const INT* dx,
             const wchar_t* op) {
  // Everything from here to the drawing is in device pixels: advances, reference point, baseline
  // origin (bx, by) and boxes.
  FontEntry* e = Entry(d);
  const ZkDcFont& f = e->f;
  std::vector<int> adv;
  Advances(d, e, s, adv);
  // The caller's spacing replaces the measured advances altogether, extra character spacing
  // included. It is in logical units and needs one entry for each character of s.
  if (dx)
    for (size_t i = 0; i < s.size(); ++i) adv[i] = Round(dx[i] * std::fabs(ZkDcScaleX(d)));
  int w = 0;
  for (int a : adv) w += a;
  UINT al = d->a.align;
  // With TA_UPDATECP the x and y passed in are ignored: the run starts at the current position,
  // which moves on by the run's width at the end.
  bool updateCp = (al & TA_UPDATECP) != 0;
  if (updateCp) {
    x = d->a.cur.x;
    y = d->a.cur.y;
  }
  POINT ref = ZkDcPt(d, x, y);
  // At angle 0 the text runs along (1, 0) and the ascent points to (0, -1). At 90 degrees these
  // become (0, -1) and (-1, 0): the text climbs the screen with its ascent to the left.
  double ca = std::cos(f.angle), sa = std::sin(f.angle);
  // along: text direction; up: towards the ascent (device y grows down)
  double ax = ca, ay = -sa, ux = -sa, uy = -ca;
  double along = 0, up = 0;
  // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the wider masks
  // have to be compared whole and first.
  if ((al & TA_CENTER) == TA_CENTER) along = -w / 2.0;
  else if (al & TA_RIGHT) along = -w;
  // Moves the baseline relative to the reference point. With y 100, ascent 15 and descent 4, top
  // alignment puts the baseline at 115, bottom alignment at 96.
  if ((al & TA_BASELINE) == TA_BASELINE) up = 0;
  else if (al & TA_BOTTOM) up = f.tm.tmDescent;
  else up = -f.tm.tmAscent;
  double bx = ref.x + along * ax + up * ux, by = ref.y + along * ay + up * uy;
  // An upright box, which matches the drawn cell only at angle 0; the background below is
  // therefore filled for unrotated text only.
  RECT cellBox{Round(bx), Round(by - f.tm.tmAscent), Round(bx) + w, Round(by) + f.tm.tmDescent};
  RECT optRect{0, 0, 0, 0};
  if (lprc) optRect = ZkDcRect(d, *lprc);
  ZkDcNote(d, op, (opts & (ETO_OPAQUE | ETO_CLIPPED)) && lprc ? optRect : cellBox, d->a.text, d->a.bk, opts, s,
           {ref});
  bool rec = d->recording;
  // The run has been noted as one operation, so recording is off during the fills. The old value
  // is put back, not true, because DrawTextExW calls this with recording already off.
  d->recording = false;
  if ((opts & ETO_OPAQUE) && lprc) ZkDcFillDevRect(d, optRect, d->a.bk);
  if (d->a.bkMode == OPAQUE && !(opts & ETO_OPAQUE) && f.angle == 0) ZkDcFillDevRect(d, cellBox, d->a.bk);
  d->recording = rec;
  if (!s.empty()) {
    const RECT* only = (opts & ETO_CLIPPED) && lprc ? &optRect : nullptr;
    cairo_t* cr = nullptr;
    // Prepares the cairo context at first need and at most once: saved, clipped, coloured. A
    // non-null cr therefore also means that one cairo_restore is due at the end. When all the text
    // goes straight to the pixels and there are no lines to draw, cairo is never touched.
    auto viaCairo = [&]() {
      if (!cr && (cr = ZkDcCr(d))) {
        cairo_save(cr);
        if (only) {
          cairo_rectangle(cr, only->left, only->top, only->right - only->left, only->bottom - only->top);
          cairo_clip(cr);
        }
        SetColor(cr, d->a.text);
      }
      return cr;
    };
    auto put = [&](const std::wstring& t, double x, double y) {
      if (!PixelText(d, e, t, x, y, d->a.text, only) && viaCairo()) zktext::DrawFontText(cr, e->spec, t, x, y, f.angle);
    };
    // With the font's own spacing the run is drawn in one call. Otherwise each character is placed
    // by itself at the sum of the advances before it: after advances 10 and 12 the third starts 22
    // pixels along.
    bool plain = !dx && d->a.charExtra == 0;
    if (plain) {
      put(s, bx, by);
    } else {
      double pos = 0;
      for (size_t i = 0; i < s.size(); ++i) {
        put(s.substr(i, 1), bx + pos * ax, by + pos * ay);
        pos += adv[i];
      }
    }
    if ((f.underline || f.strike) && viaCairo()) {
      // The thickness follows the em, with at least one pixel: an em of 40 gives 2.86, rounded to
      // 3.
      double th = std::max(1.0, std::round(f.em / 14.0));
      cairo_set_line_width(cr, th);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      // Both ends are shifted against the ascent direction, so the lines turn with rotated text. A
      // negative offset, as for the strike-out, lies above the baseline.
      auto line = [&](double off) {  // off: distance below the baseline
        cairo_move_to(cr, bx - off * ux, by - off * uy);
        cairo_line_to(cr, bx + w * ax - off * ux, by + w * ay - off * uy);
        cairo_stroke(cr);
      };
      if (f.underline) line(std::max(1.0, f.tm.tmDescent / 2.0));
      if (f.strike) line(-f.tm.tmAscent / 3.0);
    }
    // Also takes back the clip, line width and antialiasing set above.
    if (cr) cairo_restore(cr);
  }
  if (updateCp) d->a.cur.x += ToLogicalX(d, w);
  return TRUE;
}

}  // namespace

// The reference outlives the call, and later font changes on the DC, because entries are never
// freed.
const ZkDcFont& ZkDcCurrentFont(ZkDcState* d) { return Entry(d)->f; }
int ZkDcTextWidth(ZkDcState* d, const std::wstring& s) { return Width(d, Entry(d), s); }

// Draws at a device position handed to the engine as it is: no mapping, alignment, background or
// recording, unlike TextRun.
void ZkDcDrawTextRun(ZkDcState* d, const std::wstring& s, double x, double y, COLORREF c) {
  cairo_t* cr = ZkDcCr(d);
  if (!cr || s.empty()) return;
  FontEntry* e = Entry(d);
  if (PixelText(d, e, s, x, y, c, nullptr)) return;
  cairo_save(cr);
  SetColor(cr, c);
  zktext::DrawFontText(cr, e->spec, s, x, y, e->f.angle);
  cairo_restore(cr);
}

BOOL ExtTextOutW(HDC h, int x, int y, UINT opts, const RECT* rc, LPCWSTR s, UINT n, const INT* dx) {
  ZkDcState* d = ZkDc(h);
  if (!d) return FALSE;
  // A null string becomes an empty run, for which TextRun still fills the ETO_OPAQUE rectangle.
  std::wstring t = s ? std::wstring(s, n) : std::wstring();
  return TextRun(d, x, y, opts, rc, t, dx, L"ExtTextOut");
}
BOOL ExtTextOutA(HDC h, int x, int y, UINT opts, const RECT* rc, LPCSTR s, UINT n, const INT* dx) {
  ZkDcState* d = ZkDc(h);
  if (!d) return FALSE;
  std::wstring t = FromAnsi(s, (int)n);
  // The spacing array has one entry per byte. It is used only if the conversion gave as many
  // characters as bytes; three bytes that become one character fall back to measured advances.
  return TextRun(d, x, y, opts, rc, t, dx && t.size() == n ? dx : nullptr, L"ExtTextOut");
}
BOOL TextOutW(HDC h, int x, int y, LPCWSTR s, int n) {
  ZkDcState* d = ZkDc(h);
  if (!d || n < 0) return FALSE;
  return TextRun(d, x, y, 0, nullptr, s ? std::wstring(s, (size_t)n) : std::wstring(), nullptr, L"TextOut");
}
BOOL TextOutA(HDC h, int x, int y, LPCSTR s, int n) {
  ZkDcState* d = ZkDc(h);
  if (!d || n < 0) return FALSE;
  return TextRun(d, x, y, 0, nullptr, FromAnsi(s, n), nullptr, L"TextOut");
}

BOOL GetTextExtentPoint32W(HDC h, LPCWSTR s, int n, LPSIZE sz) {
  ZkDcState* d = ZkDc(h);
  if (!d || !sz || n < 0 || (!s && n > 0)) return FALSE;
  FontEntry* e = Entry(d);
  // An empty text has width 0 but still the height of a full cell, and its pointer may be null.
  int w = n ? Width(d, e, std::wstring(s, (size_t)n)) : 0;
  sz->cx = ToLogicalX(d, w);
  sz->cy = ToLogicalY(d, e->f.tm.tmHeight);
  return TRUE;
}
BOOL GetTextExtentPoint32A(HDC h, LPCSTR s, int n, LPSIZE sz) {
  std::wstring w = FromAnsi(s, n);
  return GetTextExtentPoint32W(h, w.c_str(), (int)w.size(), sz);
}
BOOL GetTextExtentExPointW(HDC h, LPCWSTR s, int n, int maxExt, LPINT fit, LPINT dxs, LPSIZE sz) {
  ZkDcState* d = ZkDc(h);
  if (!d || n < 0 || (!s && n > 0)) return FALSE;
  FontEntry* e = Entry(d);
  std::wstring t(s ? s : L"", (size_t)n);
  std::vector<int> adv;
  Advances(d, e, t, adv);
  // Each running total is converted to logical units as a whole, so rounding errors do not add up.
  // At scale 2, advances of 3, 3 and 3 pixels give 2, 3 and 5, where separately rounded widths
  // would reach 6. The dxs array gets all n positions, including those beyond maxExt.
  int sum = 0, k = 0;
  for (size_t i = 0; i < adv.size(); ++i) {
    sum += adv[i];
    int lx = ToLogicalX(d, sum);
    if (dxs) dxs[i] = lx;
    if (lx <= maxExt) k = (int)i + 1;
  }
  if (fit) *fit = k;
  if (sz) {
    sz->cx = ToLogicalX(d, sum);
    sz->cy = ToLogicalY(d, e->f.tm.tmHeight);
  }
  return TRUE;
}

BOOL GetTextMetricsW(HDC h, LPTEXTMETRICW tm) {
  ZkDcState* d = ZkDc(h);
  if (!d || !tm) return FALSE;
  *tm = Entry(d)->f.tm;
  // Converts the caller's copy; the cached metrics stay in device pixels. In MM_TEXT they are
  // handed out unchanged.
  if (d->a.mapMode != MM_TEXT) {
    for (LONG* v : {&tm->tmHeight, &tm->tmAscent, &tm->tmDescent, &tm->tmInternalLeading, &tm->tmExternalLeading})
      *v = ToLogicalY(d, *v);
    for (LONG* v : {&tm->tmAveCharWidth, &tm->tmMaxCharWidth}) *v = ToLogicalX(d, *v);
  }
  return TRUE;
}

BOOL GetCharWidthW(HDC h, UINT first, UINT last, LPINT buf) {
  ZkDcState* d = ZkDc(h);
  // Both ends of the range are included, so buf needs last - first + 1 entries.
  if (!d || !buf || last < first || last - first > 0x10000) return FALSE;
  FontEntry* e = Entry(d);
  for (UINT c = first; c <= last; ++c) buf[c - first] = ToLogicalX(d, Width(d, e, std::wstring(1, (wchar_t)c)));
  return TRUE;
}
BOOL GetCharWidth32W(HDC h, UINT first, UINT last, LPINT buf) { return GetCharWidthW(h, first, last, buf); }

int GetTextFaceW(HDC h, int n, LPWSTR out) {
  ZkDcState* d = ZkDc(h);
  if (!d) return 0;
  const std::wstring& face = Entry(d)->f.face;
  // A null buffer asks for the size with the terminator, while a copy returns the length without
  // it. For "System" the first gives 7, and a buffer of 4 receives "Sys" and returns 3.
  if (!out) return (int)face.size() + 1;
  if (n <= 0) return 0;
  size_t k = std::min(face.size(), (size_t)n - 1);
  wmemcpy(out, face.data(), k);
  out[k] = 0;
  return (int)k;
}

// --- DrawText ------------------------------------------------------------------------------------
namespace {

// A line of DrawText after its prefix marks are removed. It holds a single underline, so of
// several prefixes in one paragraph the last one counts.
struct DtLine {
  std::wstring text;
  int underline = -1;  // index of the character a prefix underlines
};

// Characters next to which a line may break without a space. The half-width forms from 0xFF61 to
// 0xFF9F are left out.
bool IsWide(wchar_t c) { return c >= 0x2E80 && c <= 0xFFEF && !(c >= 0xFF61 && c <= 0xFF9F); }

}  // namespace

// Works in stages, each on the result of the one before: split into paragraphs, wrap, shorten with
// an ellipsis, measure, then draw through TextRun. Layout is in logical units; only the prefix
// underline is placed in device pixels.
int DrawTextExW(HDC h, LPWSTR s, int n, LPRECT rc, UINT fmt, LPDRAWTEXTPARAMS params) {
  ZkDcState* d = ZkDc(h);
  if (!d || !rc || (!s && n != 0)) return 0;
  std::wstring src = s ? (n < 0 ? std::wstring(s) : std::wstring(s, (size_t)n)) : std::wstring();
  FontEntry* e = Entry(d);
  TEXTMETRICW tm;
  GetTextMetricsW(h, &tm);
  int lineH = tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  RECT box = *rc;
  if (params) {
    box.left += params->iLeftMargin;
    box.right -= params->iRightMargin;
  }
  int width = box.right - box.left;
  auto textW = [&](const std::wstring& t) { return ToLogicalX(d, Width(d, e, t)); };
  int tabW = tm.tmAveCharWidth * ((fmt & DT_TABSTOP) ? (int)((fmt >> 8) & 0xFF) : params && params->iTabLength ? params->iTabLength : 8);
  // With DT_TABSTOP, bits 8 to 15 hold a tab length and must not be read as flags below: a length
  // of 4 is 0x400, the bit of DT_CALCRECT.
  if (fmt & DT_TABSTOP) fmt &= ~0xFF00u;
  // prefixes: "&x" underlines x, "&&" is one "&"
  bool prefix = !(fmt & DT_NOPREFIX);
  // paragraphs
  std::vector<DtLine> paras;
  {
    DtLine cur;
    for (size_t i = 0; i < src.size(); ++i) {
      wchar_t c = src[i];
      if (!(fmt & DT_SINGLELINE) && (c == L'\r' || c == L'\n')) {
        // A carriage return with its line feed is one break, not two.
        if (c == L'\r' && i + 1 < src.size() && src[i + 1] == L'\n') ++i;
        paras.push_back(cur);
        cur = DtLine();
        continue;
      }
      if ((fmt & DT_SINGLELINE) && (c == L'\r' || c == L'\n')) continue;
      if (prefix && c == L'&') {
        if (i + 1 < src.size() && src[i + 1] == L'&') {
          cur.text += L'&';
          ++i;
          continue;
        }
        // The marked character is not appended yet, so the current length is its index: "a&bc"
        // gives 1. A single "&" at the very end is dropped.
        if (i + 1 < src.size()) cur.underline = (int)cur.text.size();
        continue;
      }
      if (c == L'\t' && (fmt & DT_EXPANDTABS)) {
        // Tabs become spaces up to the next stop. With stops every 40 units, text ending at 50
        // goes on to 80, and text ending exactly at 40 also goes to 80. A last space may pass the
        // stop slightly, since only whole spaces are added.
        int x = textW(cur.text);
        int next = tabW > 0 ? (x / tabW + 1) * tabW : x;
        while (textW(cur.text + L' ') <= next) cur.text += L' ';
        if (textW(cur.text) < next) cur.text += L' ';
        continue;
      }
      cur.text += c;
    }
    // Pushed even when empty, so an empty text, or one ending in a line break, still counts a last
    // line.
    paras.push_back(cur);
  }
  // word wrap
  std::vector<DtLine> lines;
  for (DtLine& p : paras) {
    if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE) || textW(p.text) <= width) {
      lines.push_back(p);
      continue;
    }
    size_t start = 0;
    const std::wstring& t = p.text;
    while (start < t.size()) {
      // lastBreak is the latest index before which the line may end: at a space, or on either side
      // of a wide character. If 7 equal characters fit, "one two three" stops at index 7 and gives
      // "one two".
      size_t lastBreak = std::wstring::npos, i = start;
      for (; i < t.size(); ++i) {
        if (i > start && (t[i] == L' ' || (IsWide(t[i]) && !(fmt & DT_NOFULLWIDTHCHARBREAK)) ||
                          (IsWide(t[i - 1]) && !(fmt & DT_NOFULLWIDTHCHARBREAK))))
          lastBreak = i;
        if (textW(t.substr(start, i + 1 - start)) > width) break;
      }
      // Takes the rest if it fits, else the last break, else the characters that fit but at least
      // one, so that the loop moves on even in a box narrower than a character.
      size_t end = i >= t.size() ? t.size() : lastBreak != std::wstring::npos && lastBreak > start ? lastBreak : std::max(i, start + 1);
      if (i < t.size() && lastBreak == std::wstring::npos && !(fmt & DT_EDITCONTROL)) {
        // a word wider than the box stays whole
        end = start;
        while (end < t.size() && t[end] != L' ') ++end;
      }
      DtLine l;
      l.text = t.substr(start, end - start);
      while (!l.text.empty() && l.text.back() == L' ') l.text.pop_back();
      // The underline index counted from the paragraph's start; it goes to the one line that holds
      // the character, counted from that line's start.
      if (p.underline >= (int)start && p.underline < (int)end) l.underline = p.underline - (int)start;
      lines.push_back(l);
      // The spaces at the break belong to neither line.
      start = end;
      while (start < t.size() && t[start] == L' ') ++start;
    }
  }
  // ellipsis
  if (fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    for (DtLine& l : lines) {
      // Only lines that are too wide are shortened, from the end. If not even the dots fit, the
      // line is just the dots.
      if (textW(l.text) <= width) continue;
      std::wstring t = l.text;
      while (!t.empty() && textW(t + L"...") > width) t.pop_back();
      l.text = t + L"...";
      // The underlined character was cut off, so its mark must not land on a dot.
      if (l.underline >= (int)t.size()) l.underline = -1;
      // Written back only for a single line in a terminated string. The result can be longer than
      // the text, as one wide letter may become three dots, so the caller's buffer needs room for
      // it.
      if ((fmt & DT_MODIFYSTRING) && s && lines.size() == 1 && n < 0) wcscpy(s, l.text.c_str());
    }
  }
  int maxW = 0;
  for (DtLine& l : lines) maxW = std::max(maxW, textW(l.text));
  int total = lineH * (int)lines.size();
  int top = box.top;
  bool single = (fmt & DT_SINGLELINE) != 0;
  // Vertical alignment applies to single lines only: a line of height 16 in a box from 0 to 40
  // starts at 12.
  if (single && (fmt & DT_VCENTER)) top = box.top + ((box.bottom - box.top) - total) / 2;
  else if (single && (fmt & DT_BOTTOM)) top = box.bottom - total;
  if (fmt & DT_CALCRECT) {
    // the rectangle only: nothing is drawn
    rc->right = rc->left + maxW + (params ? params->iLeftMargin + params->iRightMargin : 0);
    rc->bottom = rc->top + total;
    if (params) params->uiLengthDrawn = (UINT)src.size();
    return total;
  }
  ZkDcNote(d, L"DrawText", ZkDcRect(d, *rc), d->a.text, d->a.bk, fmt, src);
  bool rec = d->recording;
  d->recording = false;
  int saved = SaveDC(h);
  // Clips to the caller's rectangle and not to the box inside the margins. RestoreDC undoes it.
  if (!(fmt & DT_NOCLIP)) IntersectClipRect(h, rc->left, rc->top, rc->right, rc->bottom);
  // The positions below are top left corners of lines. This also turns off TA_UPDATECP, which
  // would make TextRun ignore them.
  UINT oldAlign = SetTextAlign(h, TA_LEFT | TA_TOP);
  int y = top;
  for (DtLine& l : lines) {
    int lw = textW(l.text);
    int x = box.left;
    if (fmt & DT_CENTER) x = box.left + (width - lw) / 2;
    else if (fmt & DT_RIGHT) x = box.right - lw;
    if (!(fmt & DT_PREFIXONLY)) TextRun(d, x, y, 0, nullptr, l.text, nullptr, L"ExtTextOut");
    if (l.underline >= 0 && l.underline < (int)l.text.size() && !(fmt & DT_HIDEPREFIX)) {
      int ux = x + textW(l.text.substr(0, (size_t)l.underline));
      int uw = textW(l.text.substr((size_t)l.underline, 1));
      // Converted to device pixels so that the underline is exactly one pixel high, one below the
      // baseline. The smaller and larger x are sorted because a mirrored axis swaps them.
      POINT a = ZkDcPt(d, ux, y), b = ZkDcPt(d, ux + uw, y);
      int base = a.y + e->f.tm.tmAscent + 1;
      ZkDcFillDevRect(d, RECT{std::min(a.x, b.x), base, std::max(a.x, b.x), base + 1}, d->a.text);
    }
    y += lineH;
  }
  SetTextAlign(h, oldAlign);
  RestoreDC(h, saved);
  d->recording = rec;
  if (params) params->uiLengthDrawn = (UINT)src.size();
  // Measured from the top of the caller's rectangle to the bottom of the text: in the example of
  // height 16 centred in 40, 12 + 16 = 28.
  if (single && (fmt & (DT_VCENTER | DT_BOTTOM))) return top - rc->top + total;
  return total;
}

int DrawTextW(HDC h, LPCWSTR s, int n, LPRECT rc, UINT fmt) {
  // The cast is sound because DrawTextExW writes to the string only under DT_MODIFYSTRING, which
  // is removed here.
  return DrawTextExW(h, const_cast<LPWSTR>(s), n, rc, fmt & ~(UINT)DT_MODIFYSTRING, nullptr);
}
int DrawTextA(HDC h, LPCSTR s, int n, LPRECT rc, UINT fmt) {
  std::wstring w = FromAnsi(s, n);
  return DrawTextW(h, w.c_str(), (int)w.size(), rc, fmt);
}

// --- enumeration -----------------------------------------------------------------------------------
namespace {

// Calls proc for each matching face until it returns 0, and returns its last answer, or 1 if no
// face matched. An empty name matches all faces.
int Enumerate(HDC h, const std::wstring& only, FONTENUMPROCW proc, LPARAM lp, BYTE charset) {
  if (!proc) return 0;
  int last = 1;
  for (const zktext::FaceInfo& info : zktext::ListFaceKinds()) {
    const std::wstring& face = info.name;
    if (!only.empty() && ZkCompareNoCaseW(only, face) != 0) continue;
    // A name that does not fit with its terminator is skipped, as a shortened one would not select
    // this face.
    if (face.size() >= LF_FACESIZE) continue;
    ENUMLOGFONTEXW elf{};
    // A reference into elf, so the pointer given to proc also leads to the full name and style for
    // a callback that casts it to the larger structure.
    LOGFONTW& lf = elf.elfLogFont;
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = charset == DEFAULT_CHARSET ? ANSI_CHARSET : charset;
    lf.lfOutPrecision = OUT_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    wcsncpy(elf.elfFullName, face.c_str(), LF_FULLFACESIZE - 1);
    wcsncpy(elf.elfStyle, L"Regular", LF_FACESIZE - 1);
    NEWTEXTMETRICW tm{};
    HFONT f = CreateFontIndirectW(&lf);
    // Borrows the caller's DC if it is valid, else makes a temporary one, and deletes only the
    // latter. The old font is selected back before f is deleted, since a font must not be deleted
    // while a DC holds it.
    HDC dc = h && ZkDc(h) ? h : CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    if (dc != h) DeleteDC(dc);
    DeleteObject(f);
    tm.ntmSizeEM = 2048;
    tm.ntmCellHeight = (UINT)tm.tmHeight;
    tm.ntmAvgWidth = (UINT)tm.tmAveCharWidth;
    lf.lfPitchAndFamily = (BYTE)(((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH) |
                                 (tm.tmPitchAndFamily & 0xF0));
    // The face's own kind, as Windows reports it: only TrueType faces carry
    // the TrueType type; PostScript outlines are vector fonts of no type.
    DWORD type = 0;
    // Entry sets both bits for each face it can measure, so they are cleared and set again by the
    // real kind. Bitmap faces keep neither.
    tm.tmPitchAndFamily &= (BYTE)~(TMPF_TRUETYPE | TMPF_VECTOR);
    switch (info.kind) {
      case zktext::FaceKind::TrueType:
        type = TRUETYPE_FONTTYPE;
        tm.tmPitchAndFamily |= TMPF_TRUETYPE | TMPF_VECTOR;
        break;
      case zktext::FaceKind::OpenTypeCff:
        tm.tmPitchAndFamily |= TMPF_VECTOR;
        tm.ntmFlags |= NTM_PS_OPENTYPE;
        break;
      case zktext::FaceKind::Type1:
        tm.tmPitchAndFamily |= TMPF_VECTOR;
        tm.ntmFlags |= NTM_TYPE1;
        break;
      case zktext::FaceKind::Bitmap:
        type = RASTER_FONTTYPE;
        break;
    }
    last = proc(&lf, &tm, type, lp);
    if (!last) break;
  }
  return last;
}

}  // namespace

int EnumFontFamiliesExW(HDC h, LPLOGFONTW lf, FONTENUMPROCW proc, LPARAM lp, DWORD) {
  // Without a LOGFONT all faces are listed with the default character set, which Enumerate reports
  // as ANSI.
  return Enumerate(h, lf ? std::wstring(lf->lfFaceName) : std::wstring(), proc, lp, lf ? lf->lfCharSet : DEFAULT_CHARSET);
}
int EnumFontFamiliesW(HDC h, LPCWSTR face, FONTENUMPROCW proc, LPARAM lp) {
  return Enumerate(h, face ? face : L"", proc, lp, DEFAULT_CHARSET);
}
int EnumFontsW(HDC h, LPCWSTR face, FONTENUMPROCW proc, LPARAM lp) { return EnumFontFamiliesW(h, face, proc, lp); }
