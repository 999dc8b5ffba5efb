// Device contexts on cairo surfaces with GDI's pixel rules: the DC store,
// mapping, attributes, clipping, lines, shapes, fills and blits.
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

#include "dcimpl.h"
#include "wnddisplay.h"
#include "wndimpl.h"
#include "wndprinter.h"
#include <wndscale.h>

namespace {

// Handles are counted numbers, not pointers: a state is reached only through the dcs map, so a
// handle that was deleted is not found instead of pointing at freed memory. The surfaces map holds
// the store's own reference to each picture; DCs that draw on one take a further reference.
struct DcStore {
  std::map<HDC, ZkDcState*> dcs;
  uintptr_t next = 0x90000;
  std::map<HWND, cairo_surface_t*> surfaces;  // top-level windows (and the desktop)
  std::map<HWND, unsigned> surfaceMade;       // when each was last made afresh
  int screenDpi = 96;
};

// Made on first use and not freed, so it works from other static initialisers and still stands
// while static objects are destroyed at exit.
DcStore& DS() {
  static DcStore* s = new DcStore();
  return *s;
}

// A COLORREF holds red in its low byte, a cairo pixel holds blue there, so the outer bytes change
// places: RGB(255, 128, 0) is 0x0080FF and becomes 0xFF8000. The top byte comes out as zero, which
// Rop2 and Rop3 also keep.
inline DWORD ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColor(DWORD p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// The mode less one is a truth table with a bit for each pair of pen and destination bits.
// R2_COPYPEN is 13, giving 12 or binary 1100: the two terms with P set, which add up to P.
// R2_XORPEN is 7, giving 6: the terms where P and D differ.
inline DWORD Rop2(int r, DWORD P, DWORD D) {
  unsigned t = (unsigned)(r - 1) & 15;
  DWORD o = 0;
  if (t & 1) o |= ~P & ~D;
  if (t & 2) o |= ~P & D;
  if (t & 4) o |= P & ~D;
  if (t & 8) o |= P & D;
  return o & 0xFFFFFF;
}

// Bits 16 to 23 of the code are the truth table, indexed by P * 4 + S * 2 + D. For PATINVERT the
// table is 0x5A, bits 1, 3, 4 and 6: the cases where P and D differ, whatever S is. The two
// shortcuts hand S or P back unmasked, so callers pass 24-bit values.
inline DWORD Rop3(DWORD rop, DWORD P, DWORD S, DWORD D) {
  unsigned t = (rop >> 16) & 0xFF;
  if (t == 0xCC) return S;
  if (t == 0xF0) return P;
  DWORD o = 0;
  for (int i = 0; i < 8; ++i)
    if ((t >> i) & 1) o |= (i & 4 ? P : ~P) & (i & 2 ? S : ~S) & (i & 1 ? D : ~D);
  return o & 0xFFFFFF;
}

// The source matters if flipping S changes a result. Entries with S set lie two places above their
// twins without it, so both halves are brought onto the mask 0x33 and compared. Table 0xCC gives
// 0x33 against 0, source needed; 0x5A gives 0x12 on both sides, not needed.
inline bool UsesSource(DWORD rop) {
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}
// The same test for P, whose twins lie four places apart: the high half of the table against the
// low half. 0xF0 gives 15 against 0, so the brush is needed; 0xCC gives 12 on both sides, so it is
// not.
inline bool UsesPattern(DWORD rop) {
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

void SetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// With no pen selected the result is a solid black pen one unit wide.
LOGPEN PenOf(ZkDcState* d) {
  LOGPEN lp{PS_SOLID, POINT{1, 0}, 0};
  if (d->a.pen) GetObjectW(d->a.pen, sizeof lp, &lp);
  return lp;
}
// No brush reads as BS_NULL, which makes the fills below do nothing. The handle goes through
// ZkResolveBrush before its description is read.
LOGBRUSH BrushOf(HBRUSH b) {
  LOGBRUSH lb{BS_NULL, 0, 0};
  if (b) GetObjectW(ZkResolveBrush(b), sizeof lb, &lb);
  return lb;
}

// Hatch lines of an 8×8 cell.
bool HatchBit(int style, int x, int y) {
  // Masking also works for coordinates left of or above the brush origin: -1 & 7 is 7, so the cell
  // repeats there without a mirrored seam.
  x &= 7;
  y &= 7;
  switch (style) {
    case HS_HORIZONTAL: return y == 7;
    case HS_VERTICAL: return x == 7;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 7 || y == 7;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
  }
  return false;
}

// The colour a brush gives a device pixel; false where it leaves the pixel alone.
bool BrushPixel(ZkDcState* d, HBRUSH hb, const LOGBRUSH& lb, int x, int y, DWORD& out) {
  switch (lb.lbStyle) {
    case BS_SOLID: out = ToPixel(lb.lbColor); return true;
    case BS_HATCHED:
      // Hatches are anchored at the brush origin, not at the shape, so neighbouring fills join up.
      // Between the lines the background colour is used in OPAQUE mode; otherwise false tells the
      // caller to leave the pixel as it is.
      if (HatchBit((int)lb.lbHatch, x - d->a.brushOrg.x, y - d->a.brushOrg.y)) {
        out = ToPixel(lb.lbColor);
        return true;
      }
      if (d->a.bkMode == OPAQUE) {
        out = ToPixel(d->a.bk);
        return true;
      }
      return false;
    case BS_PATTERN: {
      int cx = 0, cy = 0;
      const ZkPixels* bits = ZkBrushPattern(ZkResolveBrush(hb), &cx, &cy);
      if (!bits || cx <= 0 || cy <= 0) return false;
      // The remainder of a negative number is negative in C++, so the size is added and the
      // remainder taken again. With cx 8, an offset of -1 gives -1, then 7, the last column of the
      // tile.
      int px = ((x - d->a.brushOrg.x) % cx + cx) % cx, py = ((y - d->a.brushOrg.y) % cy + cy) % cy;
      out = (*bits)[(size_t)py * cx + px] & 0xFFFFFF;
      return true;
    }
  }
  return false;
}

// Sets a brush as cairo's source; false for a null brush.
bool SetBrushSource(ZkDcState* d, cairo_t* cr, HBRUSH hb) {
  // A solid brush becomes a plain colour. A hatch or pattern is drawn into one tile that cairo
  // repeats, with pixels taken from BrushPixel so that both drawing routes agree. The source is
  // set on cr as it stands, so callers save and restore around this.
  LOGBRUSH lb = BrushOf(hb);
  if (lb.lbStyle == BS_SOLID) {
    SetColor(cr, lb.lbColor);
    return true;
  }
  if (lb.lbStyle != BS_HATCHED && lb.lbStyle != BS_PATTERN) return false;
  int cx = 8, cy = 8;
  if (lb.lbStyle == BS_PATTERN && !ZkBrushPattern(ZkResolveBrush(hb), &cx, &cy)) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy);
  cairo_surface_flush(s);
  DWORD* px = (DWORD*)cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s) / 4;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      DWORD v;
      // BrushPixel subtracts the brush origin, so adding it here makes tile pixel (0, 0) the
      // pattern's own first pixel. Gaps in a transparent hatch get alpha 0 and let the target show
      // through; the other pixels are opaque, so premultiplied alpha leaves their colour
      // unchanged.
      px[y * stride + x] = BrushPixel(d, hb, lb, x + d->a.brushOrg.x, y + d->a.brushOrg.y, v) ? (0xFF000000 | v) : 0;
    }
  cairo_surface_mark_dirty(s);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  // A pattern matrix maps from drawing space to the tile, hence the minus signs: with the origin
  // at 3, device column 3 falls on tile column 0.
  cairo_matrix_init_translate(&m, -d->a.brushOrg.x, -d->a.brushOrg.y);
  cairo_pattern_set_matrix(p, &m);
  cairo_set_source(cr, p);
  // The context keeps its own reference to the pattern, and the pattern one to the tile, so both
  // local references can go now.
  cairo_pattern_destroy(p);
  cairo_surface_destroy(s);
  return true;
}

// ZkDcCr makes the context again when it is next needed. A new context starts unclipped, so the
// clip is marked for applying again.
void DropCr(ZkDcState* d) {
  if (d->cr) cairo_destroy(d->cr);
  d->cr = nullptr;
  d->clipDirty = true;
}

// Gives the DC another surface. The old context goes first, as it draws on the old surface, and a
// deferred window surface is cancelled. The visible region is reset to the full w by h, so a
// caller that wants a narrower one must set vis afterwards. The selected clip in the attributes
// stays as it was.
void SetTarget(ZkDcState* d, cairo_surface_t* s, bool owns, bool raster, POINT org, int w, int h) {
  DropCr(d);
  d->pendingRoot = nullptr;
  if (d->ownsSurface && d->surface) cairo_surface_destroy(d->surface);
  d->surface = s;
  d->ownsSurface = owns;
  // Without a surface this turns raster off, so ZkWindowDc, whose surface comes later, has to turn
  // it on again itself.
  d->raster = raster && s;
  d->org = org;
  d->devW = w;
  d->devH = h;
  d->vis = zkrgn::FromRect(RECT{0, 0, w, h});
  d->clipDirty = true;
}

void ClipChanged(ZkDcState* d) { d->clipDirty = true; }

// Halves go upwards on both sides of zero: 2.5 gives 3 and -2.5 gives -2. Shapes therefore do not
// change size by a pixel when they move across the origin.
int Round(double v) { return (int)std::floor(v + 0.5); }

// The metric map modes: logical units per inch and whether y grows upwards.
bool MetricMode(int mode, int& perInch) {
  switch (mode) {
    case MM_LOMETRIC: perInch = 254; return true;
    case MM_HIMETRIC: perInch = 2540; return true;
    case MM_LOENGLISH: perInch = 100; return true;
    case MM_HIENGLISH: perInch = 1000; return true;
    case MM_TWIPS: perInch = 1440; return true;
  }
  return false;
}

// Makes both axes scale alike by shrinking the viewport extent on the axis with the larger scale.
// With a window of 100 by 100 and a viewport of 200 by 50 the scales are 2 and 0.5, so the
// viewport width becomes 0.5 * 100 = 50.
void FixIsotropic(ZkDcState* d) {
  ZkDcAttr& a = d->a;
  if (a.mapMode != MM_ISOTROPIC || !a.wExt.cx || !a.wExt.cy) return;
  double sx = std::fabs((double)a.vExt.cx / a.wExt.cx), sy = std::fabs((double)a.vExt.cy / a.wExt.cy);
  if (sx < sy) {
    int sign = ((a.vExt.cy < 0) != (a.wExt.cy < 0)) ? -1 : 1;
    a.vExt.cy = sign * Round(sx * std::abs(a.wExt.cy));
  } else if (sy < sx) {
    int sign = ((a.vExt.cx < 0) != (a.wExt.cx < 0)) ? -1 : 1;
    a.vExt.cx = sign * Round(sy * std::abs(a.wExt.cx));
  }
}

// --- pixel work -----------------------------------------------------------------------------
}  // namespace

// Copies n pixels and clears the unused top byte of each. It works from front to back, so dst must
// not start inside the src run.
void ZkCopyPixels(DWORD* dst, const DWORD* src, size_t n) {
  // four pixels at a time (the compiler's vectors, loaded unaligned)
  typedef DWORD Four __attribute__((vector_size(16)));
  const Four mask = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Four v;
    std::memcpy(&v, src + i, sizeof v);
    v &= mask;
    std::memcpy(dst + i, &v, sizeof v);
  }
  for (; i < n; ++i) dst[i] = src[i] & 0xFFFFFF;
}

namespace {
// A view of a surface's pixels in memory, with the stride counted in pixels. Device point (x, y)
// lies at (x + org.x, y + org.y), because a window's DC starts inside its top-level surface. It
// owns nothing and holds only while the DC keeps that surface.
struct Raster {
  DWORD* px = nullptr;
  int stride = 0, w = 0, h = 0;
  POINT org{0, 0};
  explicit operator bool() const { return px != nullptr; }
};

// For a window DC this can be what makes the surface. The result tests false for a target without
// readable pixels, and callers must check that before using it.
Raster RasterOf(ZkDcState* d) {
  Raster r;
  r.px = ZkDcBits(d, &r.stride, &r.w, &r.h);
  r.org = d->org;
  return r;
}

// Calls fn(x0, x1, y) for the parts of a device span inside the clip.
template <class F> void ClipSpan(ZkDcState* d, const Raster& r, int x0, int x1, int y, F fn) {
  // Clip rectangles do not overlap, so a pixel reaches fn at most once per span; an XOR would
  // otherwise undo itself.
  for (const RECT& c : ZkDcClip(d)) {
    if (y < c.top || y >= c.bottom) continue;
    int a = std::max<int>(x0, c.left), b = std::min<int>(x1, c.right);
    int sy = y + r.org.y;
    if (sy < 0 || sy >= r.h) continue;
    // Surface column x + org.x must lie in 0 to w - 1, so device x runs from -org.x up to w -
    // org.x. After this fn can write from a to b without a check of its own.
    a = std::max<int>(a, -r.org.x);
    b = std::min<int>(b, r.w - r.org.x);
    if (a < b) fn(a, b, y);
  }
}

// Checks the clip and the surface bounds for a single pixel. It does not mark the surface dirty:
// the caller does that once after its last pixel.
void PlotPixel(ZkDcState* d, const Raster& r, int x, int y, DWORD p, int rop2) {
  if (!zkrgn::Contains(ZkDcClip(d), x, y)) return;
  int sx = x + r.org.x, sy = y + r.org.y;
  if (sx < 0 || sy < 0 || sx >= r.w || sy >= r.h) return;
  DWORD& D = r.px[(size_t)sy * r.stride + sx];
  D = Rop2(rop2, p, D & 0xFFFFFF);
}

// A cosmetic line from a to b, the end point left out, with the pen's style.
void BresenhamLine(ZkDcState* d, const Raster& r, POINT a, POINT b, COLORREF color, int style, int& styleStep) {
  // The lengths are in pixels and alternate between drawn and gap, starting with drawn.
  static const int kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6}, kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  const int* pat = nullptr;
  int n = 0;
  switch (style) {
    case PS_DASH: pat = kDash; n = 2; break;
    case PS_DOT: pat = kDot; n = 2; break;
    case PS_DASHDOT: pat = kDashDot; n = 4; break;
    case PS_DASHDOTDOT: pat = kDashDotDot; n = 6; break;
  }
  // Styled lines stay out of this shortcut because they need a decision for each pixel. A line of
  // no length stays out too and ends in the loop below without drawing.
  if (!pat && (a.x == b.x || a.y == b.y) && !(a.x == b.x && a.y == b.y)) {
    // a solid line along an axis (the grid's lines, frames): the same pixels as a run
    int len = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    // The start pixel belongs to the line and the end pixel does not, which moves the rectangle by
    // one when the line runs backwards. From (5, 0) to (2, 0) it covers x 3 to 5.
    RECT run = a.y == b.y ? (a.x < b.x ? RECT{a.x, a.y, b.x, a.y + 1} : RECT{b.x + 1, a.y, a.x + 1, a.y + 1})
                          : (a.y < b.y ? RECT{a.x, a.y, a.x + 1, b.y} : RECT{a.x, b.y + 1, a.x + 1, a.y + 1});
    ZkDcFillDevRect(d, run, color, d->a.rop2);
    styleStep += len;
    return;
  }
  int total = 0;
  for (int i = 0; i < n; ++i) total += pat[i];
  DWORD fg = ToPixel(color), bg = ToPixel(d->a.bk);
  // The integer Bresenham scheme with dy held negative, so a single error term serves all
  // directions and slopes.
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  // The end point is left for the next segment, which starts there. A joint is then drawn once,
  // which matters under XOR.
  while (!(x == b.x && y == b.y)) {
    bool on = true;
    if (pat) {
      // Walks the pattern to find the entry for this step; even entries are drawn. For PS_DASHDOT
      // the total is 24, and step 16 leaves 7 after the dash and 1 after the gap, so it is in
      // entry 2, the dot. The caller keeps styleStep, so dashes run on round corners.
      int k = styleStep % total, i = 0;
      while (k >= pat[i]) k -= pat[i++];
      on = (i % 2) == 0;
    }
    ++styleStep;
    if (on) PlotPixel(d, r, x, y, fg, d->a.rop2);
    else if (d->a.bkMode == OPAQUE) PlotPixel(d, r, x, y, bg, d->a.rop2);
    // Both tests use the error from before the move, and both can hold, which makes a diagonal
    // step.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Paints whatever path fn builds on cr (device coordinates) with the given
// colour through ROP2: cairo for R2_COPYPEN, else a mask combined by pixel.
void PaintPath(ZkDcState* d, const std::function<void(cairo_t*)>& build, bool stroke, double width,
               COLORREF color, HBRUSH brush, int rop2) {
  // R2_NOP leaves the destination unchanged, so no surface or mask need be made.
  if (rop2 == R2_NOP) return;
  cairo_t* cr = ZkDcCr(d);
  if (!cr) return;
  // Cairo can only paint over what is there. That suits R2_COPYPEN, and a target without readable
  // pixels gets the same treatment for the other modes, since its destination cannot be read and
  // combined.
  bool simple = rop2 == R2_COPYPEN || !d->raster;
  if (simple) {
    cairo_save(cr);
    // Without antialiasing a raster pixel gets the full colour or is left alone, as in GDI.
    if (d->raster) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    build(cr);
    if (brush) {
      if (!SetBrushSource(d, cr, brush)) {
        cairo_restore(cr);
        return;
      }
    } else {
      SetColor(cr, color);
    }
    if (stroke) {
      // A stroke is at least one unit wide, so thin pens do not vanish.
      cairo_set_line_width(cr, std::max(1.0, width));
      cairo_stroke(cr);
    } else {
      cairo_set_fill_rule(cr, d->a.polyFill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    }
    cairo_restore(cr);
    return;
  }
  Raster r = RasterOf(d);
  if (!r) return;
  // The mask is as large as the surface and shifted by the same origin, so mask and target share
  // indexes. The whole path is drawn into it first, so a stroke that crosses itself is still
  // combined with the target once per pixel.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, r.w, r.h);
  cairo_t* mc = cairo_create(mask);
  cairo_translate(mc, r.org.x, r.org.y);
  cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
  build(mc);
  if (stroke) {
    cairo_set_line_width(mc, std::max(1.0, width));
    cairo_stroke(mc);
  } else {
    cairo_set_fill_rule(mc, d->a.polyFill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(mc);
  }
  cairo_destroy(mc);
  // Cairo must finish its drawing before the mask bytes are read directly.
  cairo_surface_flush(mask);
  const unsigned char* m = cairo_image_surface_get_data(mask);
  int ms = cairo_image_surface_get_stride(mask);
  LOGBRUSH lb = BrushOf(brush);
  DWORD solid = ToPixel(color);
  for (const RECT& c : ZkDcClip(d))
    for (int y = c.top; y < c.bottom; ++y) {
      int sy = y + r.org.y;
      if (sy < 0 || sy >= r.h) continue;
      for (int x = c.left; x < c.right; ++x) {
        int sx = x + r.org.x;
        if (sx < 0 || sx >= r.w || !m[(size_t)sy * ms + sx]) continue;
        DWORD p = solid;
        // A transparent hatch has no colour for its gaps, and those pixels are left out of the
        // combination.
        if (brush && !BrushPixel(d, brush, lb, x, y, p)) continue;
        DWORD& D = r.px[(size_t)sy * r.stride + sx];
        D = Rop2(rop2, p, D & 0xFFFFFF);
      }
    }
  cairo_surface_destroy(mask);
  ZkDcDirty(d);
}

// A missing or null brush paints nothing and needs no context. The colour handed on is unused,
// because PaintPath takes its colours from the brush.
void FillWithBrush(ZkDcState* d, const std::function<void(cairo_t*)>& build, HBRUSH brush, int rop2) {
  if (!brush || BrushOf(brush).lbStyle == BS_NULL) return;
  PaintPath(d, build, false, 0, 0, brush, rop2);
}

// Pen widths are logical and scale with the x axis; the sign is dropped, as a mirrored axis does
// not change a width. Width 0, or one scaled below a pixel, still gives 1.
int PenWidth(ZkDcState* d, const LOGPEN& lp) {
  int w = Round(lp.lopnWidth.x * std::fabs(ZkDcScaleX(d)));
  return std::max(1, w);
}

// Outline through device points with the current pen (closed: back to the first).
void StrokePoints(ZkDcState* d, const std::vector<POINT>& pts, bool closed) {
  LOGPEN lp = PenOf(d);
  int style = (int)(lp.lopnStyle & PS_STYLE_MASK);
  if (style == PS_NULL || pts.size() < 2) return;
  int w = PenWidth(d, lp);
  // Both widths are tested: the pixel-by-pixel line is for pens of logical width 0 or 1 that also
  // come out at one pixel. A wider pen that a mapping shrinks to a pixel goes through cairo.
  if (d->raster && w <= 1 && lp.lopnWidth.x <= 1) {
    Raster r = RasterOf(d);
    if (!r) return;
    // One counter for the whole outline, so a dash continues from one segment into the next.
    int step = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) BresenhamLine(d, r, pts[i], pts[i + 1], lp.lopnColor, style, step);
    // The last segment ends where the first began and leaves that pixel out, as it has been drawn
    // already.
    if (closed) BresenhamLine(d, r, pts.back(), pts.front(), lp.lopnColor, style, step);
    ZkDcDirty(d);
    return;
  }
  PaintPath(
      d,
      [&](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (style >= PS_DASH && style <= PS_DASHDOTDOT) {
          static const double kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                              kDashDotDot[] = {9, 3, 3, 3, 3, 3};
          const double* pat = style == PS_DASH ? kDash : style == PS_DOT ? kDot : style == PS_DASHDOT ? kDashDot : kDashDotDot;
          int n = style == PS_DASHDOTDOT ? 6 : style == PS_DASHDOT ? 4 : 2;
          cairo_set_dash(cr, pat, n, 0);
        }
        // Device points name pixels, whose centres lie half a unit further on. Without the 0.5 a
        // stroke would straddle the border between two pixels.
        cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
        if (closed) cairo_close_path(cr);
      },
      true, w, lp.lopnColor, nullptr, d->a.rop2);
}

// A negative count gives an empty list. The mapping happens once here, so the drawing code below
// works in device units only.
std::vector<POINT> ToDevice(ZkDcState* d, const POINT* p, int n) {
  std::vector<POINT> v((size_t)std::max(0, n));
  for (int i = 0; i < n; ++i) v[(size_t)i] = ZkDcPt(d, p[i].x, p[i].y);
  return v;
}

// A unit circle stretched to the box. The matrix is restored before the caller strokes, so the pen
// keeps an even width instead of being stretched along with the shape. A box with no width or
// height adds nothing to the path.
void EllipsePath(cairo_t* cr, double l, double t, double r, double b) {
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

// ew and eh are the full axes of the corner ellipse, so half of each is the radius, and it stops
// at half the side: with ew 30 in a box 20 wide the radius is 10. If a radius is zero the corners
// are square.
void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double ew, double eh) {
  double rx = std::min(ew / 2, (r - l) / 2), ry = std::min(eh / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  // Each call adds a quarter arc, and cairo joins it to the current point with a straight line,
  // which makes the sides. The four calls must therefore keep their clockwise order: top right,
  // bottom right, bottom left, top left.
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(r - rx, t + ry, -M_PI / 2);
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, M_PI / 2);
  corner(l + rx, t + ry, M_PI);
  cairo_close_path(cr);
}

// Outline and interior of a shape given as a path builder over the shape's
// device box [l, r) × [t, b): the outline runs through pixel centres.
void Shape(ZkDcState* d, RECT box, const std::function<void(cairo_t*, double, double, double, double)>& path) {
  // The interior is filled first and the outline painted over its edge, so the border shows the
  // pen's colour.
  LOGPEN lp = PenOf(d);
  int style = (int)(lp.lopnStyle & PS_STYLE_MASK);
  bool pen = style != PS_NULL;
  int w = pen ? PenWidth(d, lp) : 0;
  double in = pen ? 0.5 : 0.0;
  // A wide PS_INSIDEFRAME pen is moved in by half its width so that it stays within the box. The
  // interior is cut back by the same amount.
  if (style == PS_INSIDEFRAME && w > 1) in = w / 2.0;
  // the interior: without a pen the shape is a pixel smaller on the right and bottom
  double l = box.left + in, t = box.top + in, r = box.right - (pen ? in : 1.0), b = box.bottom - (pen ? in : 1.0);
  if (!pen) {
    r = box.right - 1.0;
    b = box.bottom - 1.0;
  }
  FillWithBrush(d, [&](cairo_t* cr) { path(cr, l, t, r, b); }, d->a.brush, d->a.rop2);
  if (!pen) return;
  // For a box from 0 to 10 the outline runs from 0.5 to 9.5, the centres of the first and the last
  // pixel inside.
  double sl = box.left + 0.5, st = box.top + 0.5, sr = box.right - 0.5, sb = box.bottom - 0.5;
  if (style == PS_INSIDEFRAME && w > 1) {
    // With a width of 4 in a box from 0 to 20 the line runs from 2 to 18, and half the width on
    // each side brings it out to 0 and 20 exactly.
    sl = box.left + w / 2.0;
    st = box.top + w / 2.0;
    sr = box.right - w / 2.0;
    sb = box.bottom - w / 2.0;
  }
  PaintPath(
      d,
      [&](cairo_t* cr) {
        if (style >= PS_DASH && style <= PS_DASHDOTDOT) {
          static const double kDash[] = {18, 6}, kDot[] = {3, 3};
          cairo_set_dash(cr, style == PS_DOT ? kDot : kDash, 2, 0);
        }
        path(cr, sl, st, sr, sb);
      },
      true, w, lp.lopnColor, nullptr, d->a.rop2);
}

}  // namespace

// SetTarget drops the old context, and ZkDcCr reads devScale when it makes the next one, so the
// new scale holds for whatever is drawn after this.
void ZkDcSetSurface(ZkDcState* d, cairo_surface_t* s, bool owns, bool raster, POINT org, int w, int h, double scale) {
  SetTarget(d, s, owns, raster, org, w, h);
  d->devScale = scale;
}

// --- the store ---------------------------------------------------------------------------------
ZkDcState* ZkDc(HDC h) {
  auto it = DS().dcs.find(h);
  return it == DS().dcs.end() ? nullptr : it->second;
}

// The new DC has stock objects but no surface; the caller attaches one or arranges for it. It
// copies the screen resolution of this moment, so ZkSetScreenDpi does not change DCs that exist
// already.
HDC ZkNewDc(ZkDcKind kind) {
  ZkDcState* d = new ZkDcState();
  d->h = (HDC)(DS().next += 4);
  d->kind = kind;
  d->dpi = DS().screenDpi;
  d->a.pen = (HPEN)GetStockObject(BLACK_PEN);
  d->a.brush = (HBRUSH)GetStockObject(WHITE_BRUSH);
  d->a.font = (HFONT)GetStockObject(SYSTEM_FONT);
  DS().dcs[d->h] = d;
  return d->h;
}

namespace {
// The answer to NUMCOLORS for printers; -1 until ZkSetPrinterColors sets another.
int g_nPrinterColors = -1;
}  // namespace
void ZkSetPrinterColors(int nColors) { g_nPrinterColors = nColors; }

// A resolution of zero or less, or the present one, changes nothing, so the stock fonts are
// rescaled only when needed.
void ZkSetScreenDpi(int dpi) {
  if (dpi <= 0 || dpi == DS().screenDpi) return;
  DS().screenDpi = dpi;
  ZkRescaleStockFonts();
}
int ZkScreenDpi() { return DS().screenDpi; }
// Logical here means 96 to the inch. At 120 dpi, 125 screen pixels give 100, and the function
// below turns 100 back into 125. At 96 the value passes through untouched.
int ZkLogicalFromScreen(int nPixels) { return DS().screenDpi == 96 ? nPixels : MulDiv(nPixels, 96, DS().screenDpi); }
int ZkScreenFromLogical(int nLogical) { return DS().screenDpi == 96 ? nLogical : MulDiv(nLogical, DS().screenDpi, 96); }

// Gives direct access to the pixels, making a window's surface if it is still due. The flush lets
// cairo finish before anyone reads. On nullptr the three outputs are left as they were. Whoever
// writes through the pointer must call ZkDcDirty afterwards, or cairo may work from stale
// contents.
DWORD* ZkDcBits(ZkDcState* d, int* stride, int* w, int* h) {
  if (!d || !d->raster || !ZkDcMakeSurface(d)) return nullptr;
  cairo_surface_flush(d->surface);
  *stride = cairo_image_surface_get_stride(d->surface) / 4;
  *w = cairo_image_surface_get_width(d->surface);
  *h = cairo_image_surface_get_height(d->surface);
  return (DWORD*)cairo_image_surface_get_data(d->surface);
}

// Also sets drew, which ZkReleaseWindowDc consults to decide whether the display has something new
// to fetch.
void ZkDcDirty(ZkDcState* d) {
  if (d && d->surface) {
    cairo_surface_mark_dirty(d->surface);
    d->drew = true;
  }
}

// The effective clip in device coordinates, rebuilt only after a change: what is visible, cut by
// the selected region if there is one. If a cairo context exists its clip is replaced at the same
// time, so both drawing routes obey the same region. Code that changes vis or the attributes' clip
// must set clipDirty.
const ZkRgn& ZkDcClip(ZkDcState* d) {
  if (d->clipDirty) {
    d->eff = d->a.hasClip ? zkrgn::Combine(d->vis, d->a.clip, RGN_AND) : d->vis;
    // A metafile has no device edge to clip against, so without a selected region it gets a box
    // reaching about a million units each way.
    if (d->kind == ZkDcKind::Metafile && !d->a.hasClip) d->eff = zkrgn::FromRect(RECT{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20});
    d->clipDirty = false;
    if (d->cr) {
      cairo_reset_clip(d->cr);
      for (const RECT& r : d->eff) cairo_rectangle(d->cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
      // An empty region must block everything, so a rectangle of no size becomes the clip.
      if (d->eff.empty()) cairo_rectangle(d->cr, 0, 0, 0, 0);
      cairo_clip(d->cr);
    }
  }
  return d->eff;
}

// The way to cairo drawing for a DC, and null if there is no usable surface. The context belongs
// to the DC and is kept between calls, so users save and restore its state and do not destroy it.
// Asking for it already counts as drawing, as what the caller does with it is not seen here.
cairo_t* ZkDcCr(ZkDcState* d) {
  if (!d || !ZkDcMakeSurface(d)) return nullptr;
  d->drew = true;
  // Cairo's errors are for good: a context (or a bitmap's surface) found in
  // one would draw nothing more, so it is made anew.
  if (d->cr && cairo_status(d->cr) != CAIRO_STATUS_SUCCESS) DropCr(d);
  if (cairo_surface_status(d->surface) != CAIRO_STATUS_SUCCESS) {
    int cx = 0, cy = 0;
    // Only a memory DC can be mended: its pixels live in the bitmap's vector and outlast the
    // failed surface, so a new surface is laid over them. In the other cases the call gives up
    // with null.
    ZkPixels* bits = d->kind == ZkDcKind::Memory && d->ownsSurface ? ZkBitmapVector(d->a.bitmap, &cx, &cy) : nullptr;
    if (!bits || cx <= 0 || cy <= 0) return nullptr;
    SetTarget(d, cairo_image_surface_create_for_data((unsigned char*)bits->data(), CAIRO_FORMAT_RGB24, cx, cy, cx * 4), true,
              true, POINT{0, 0}, cx, cy);
  }
  if (!d->cr) {
    d->cr = cairo_create(d->surface);
    // Scaling is set before the shift, so org counts in unscaled units: device point p lands at
    // devScale * (p + org).
    cairo_scale(d->cr, d->devScale, d->devScale);
    cairo_translate(d->cr, d->org.x, d->org.y);
    // ZkDcClip may have run while there was no context and cleared the flag. It is set again so
    // that the call below puts the clip on the new context.
    d->clipDirty = true;
  }
  ZkDcClip(d);
  return d->cr;
}

// Works on doubles and rounds nothing, for callers that need the exact place. A zero window extent
// counts as 1 to avoid dividing by it. In MM_LOENGLISH at 96 dpi, y = 100 gives 100 * -96 / 100 =
// -96, so up is negative in device units.
void ZkDcLPtoDP(const ZkDcState* d, double& x, double& y) {
  const ZkDcAttr& a = d->a;
  x = (x - a.wOrg.x) * a.vExt.cx / (double)(a.wExt.cx ? a.wExt.cx : 1) + a.vOrg.x;
  y = (y - a.wOrg.y) * a.vExt.cy / (double)(a.wExt.cy ? a.wExt.cy : 1) + a.vOrg.y;
}

// MM_TEXT has extents of 1, so whole-number shifts are enough and the doubles are skipped.
POINT ZkDcPt(const ZkDcState* d, int x, int y) {
  if (d->a.mapMode == MM_TEXT) return POINT{x - d->a.wOrg.x + d->a.vOrg.x, y - d->a.wOrg.y + d->a.vOrg.y};
  double fx = x, fy = y;
  ZkDcLPtoDP(d, fx, fy);
  return POINT{Round(fx), Round(fy)};
}

// The corners are sorted after mapping, because an axis that points the other way exchanges top
// and bottom. The fills and loops that use the result rely on left <= right and top <= bottom.
RECT ZkDcRect(const ZkDcState* d, const RECT& r) {
  POINT a = ZkDcPt(d, r.left, r.top), b = ZkDcPt(d, r.right, r.bottom);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

double ZkDcScaleX(const ZkDcState* d) { return d->a.vExt.cx / (double)(d->a.wExt.cx ? d->a.wExt.cx : 1); }
double ZkDcScaleY(const ZkDcState* d) { return d->a.vExt.cy / (double)(d->a.wExt.cy ? d->a.wExt.cy : 1); }

// Counts the operation even when recording is off. While it is on, a full record is kept, credited
// to recWnd if that is set and otherwise to the DC's own window.
void ZkDcNote(ZkDcState* d, const wchar_t* op, const RECT& rc, COLORREF color, COLORREF bk, UINT flags,
              const std::wstring& text, const std::vector<POINT>& pts) {
  ++d->recCount;
  if (!d->recording) return;
  ZkDcRecord r;
  r.op = op;
  r.hWnd = d->recWnd ? d->recWnd : d->hwnd;
  r.rect = rc;
  r.color = color;
  r.bkColor = bk;
  r.flags = flags;
  r.text = text;
  r.points = pts;
  // Operations with Text in their name also note the current font, as it can change before the
  // records are read.
  if (wcsstr(op, L"Text")) {
    const ZkDcFont& f = ZkDcCurrentFont(d);
    r.face = f.face;
    r.height = f.cellHeight;
    r.bold = f.bold;
    r.underline = f.underline;
  }
  d->records.push_back(std::move(r));
}

// Takes device coordinates, already mapped and sorted; an empty or reversed rectangle paints
// nothing. On raster targets it writes the pixels itself and honours rop2, while other targets get
// a plain cairo fill.
void ZkDcFillDevRect(ZkDcState* d, const RECT& r0, COLORREF c, int rop2) {
  RECT r = r0;
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (d->raster) {
    Raster ras = RasterOf(d);
    if (!ras) return;
    DWORD p = ToPixel(c);
    // each clip rectangle's part at once (they do not overlap)
    for (const RECT& k : ZkDcClip(d)) {
      const int left = std::max<int>({r.left, k.left, -ras.org.x}), right = std::min<int>({r.right, k.right, ras.w - ras.org.x});
      const int top = std::max<int>({r.top, k.top, -ras.org.y}), bottom = std::min<int>({r.bottom, k.bottom, ras.h - ras.org.y});
      for (int y = top; left < right && y < bottom; ++y) {
        // row is shifted by the origin, so it can be indexed by device x directly.
        DWORD* row = ras.px + (size_t)(y + ras.org.y) * ras.stride + ras.org.x;
        if (rop2 == R2_COPYPEN)
          ZkFillPixels(row + left, (size_t)(right - left), p);
        else
          for (int x = left; x < right; ++x) row[x] = Rop2(rop2, p, row[x] & 0xFFFFFF);
      }
    }
    ZkDcDirty(d);
    return;
  }
  cairo_t* cr = ZkDcCr(d);
  if (!cr) return;
  cairo_save(cr);
  SetColor(cr, c);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
  cairo_restore(cr);
}

// --- creation -----------------------------------------------------------------------------------
HDC CreateCompatibleDC(HDC) {
  HDC h = ZkNewDc(ZkDcKind::Memory);
  ZkDcState* d = ZkDc(h);
  // a memory DC starts with a 1×1 bitmap of its own, as in GDI
  static HBITMAP one = CreateBitmap(1, 1, 1, 32, nullptr);
  // All memory DCs share this one bitmap at the start. It is noted as an attribute without going
  // through SelectObject, so no surface is attached here; selecting a bitmap does that.
  d->a.bitmap = one;
  d->vis = zkrgn::FromRect(RECT{0, 0, 1, 1});
  d->devW = d->devH = 1;
  return h;
}

BOOL DeleteDC(HDC h) {
  ZkDcState* d = ZkDc(h);
  if (!d) return FALSE;
  // An unfinished print job is aborted while the DC can still be looked up, since AbortDoc works
  // from the handle.
  if (d->kind == ZkDcKind::Printer && d->inDoc) AbortDoc(h);
  // Gives the bitmap free, so that another DC may select it.
  if (d->a.bitmap && ZkBitmapDc(d->a.bitmap) == h) ZkBitmapDc(d->a.bitmap) = nullptr;
  // The context is released before the surface it draws on.
  DropCr(d);
  if (d->ownsSurface && d->surface) cairo_surface_destroy(d->surface);
  DS().dcs.erase(h);
  delete d;
  CDC::DeleteTempMap();
  return TRUE;
}

// Saves the whole attribute block: objects, mapping, clip, colours and position. The result is the
// new depth, starting at 1, which RestoreDC accepts as n; 0 means failure.
int SaveDC(HDC h) {
  ZkDcState* d = ZkDc(h);
  if (!d) return 0;
  d->saved.push_back(d->a);
  return (int)d->saved.size();
}

BOOL RestoreDC(HDC h, int n) {
  ZkDcState* d = ZkDc(h);
  if (!d) return FALSE;
  int depth = (int)d->saved.size();
  // With three states saved, -1 gives level 3 and -3 gives level 1, while a positive n names the
  // level itself. Levels outside 1 to depth are refused before anything changes.
  int target = n < 0 ? depth + n + 1 : n;  // -1: the last saved
  if (target < 1 || target > depth) return FALSE;
  HBITMAP bmp = d->saved[(size_t)target - 1].bitmap;
  // The bitmap has to go through SelectObject, since the surface must follow it. This comes before
  // the attributes are copied back, which then overwrite whatever the selection changed in them.
  if (d->kind == ZkDcKind::Memory && bmp != d->a.bitmap) SelectObject(h, bmp);
  d->a = d->saved[(size_t)target - 1];
  // The restored level and those saved after it are dropped, so a level can be restored once.
  d->saved.resize((size_t)target - 1);
  ClipChanged(d);
  return TRUE;
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
  ZkDcState* d = ZkDc(h);
  if (!d || !obj) return nullptr;
  switch (GetObjectType(obj)) {
    // After the swap obj holds the object selected before, which is what the caller gets back to
    // select again later.
    case OBJ_PEN: std::swap(d->a.pen, *(HPEN*)&obj); return obj;
    case OBJ_BRUSH: std::swap(d->a.brush, *(HBRUSH*)&obj); return obj;
    case OBJ_FONT: std::swap(d->a.font, *(HFONT*)&obj); return obj;
    // For a region the result is the kind of the resulting clip, not a handle to an earlier
    // object.
    case OBJ_REGION: return (HGDIOBJ)(intptr_t)SelectClipRgn(h, (HRGN)obj);
    case OBJ_BITMAP: {
      if (d->kind != ZkDcKind::Memory) return nullptr;
      HBITMAP b = (HBITMAP)obj;
      HDC& owner = ZkBitmapDc(b);
      // An owner that was deleted meanwhile no longer blocks the bitmap, as its handle is not
      // found.
      if (owner && owner != h && ZkDc(owner)) return nullptr;  // a bitmap sits in one DC at a time
      HBITMAP old = d->a.bitmap;
      if (old && ZkBitmapDc(old) == h) ZkBitmapDc(old) = nullptr;
      int cx = 0, cy = 0;
      ZkPixels* bits = ZkBitmapVector(b, &cx, &cy);
      cairo_surface_t* s = nullptr;
      // The surface is laid straight over the bitmap's pixel vector without a copy, so drawing
      // changes the bitmap itself. The vector must not be resized or freed while selected.
      if (bits && cx > 0 && cy > 0)
        s = cairo_image_surface_create_for_data((unsigned char*)bits->data(), CAIRO_FORMAT_RGB24, cx, cy, cx * 4);
      // Owning here means the cairo surface only; destroying it leaves the bitmap's pixels alone.
      SetTarget(d, s, true, true, POINT{0, 0}, cx, cy);
      d->a.bitmap = b;
      ZkBitmapDc(b) = h;
      return old;
    }
  }
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  ZkDcState* d = ZkDc(h);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN: return d->a.pen;
    case OBJ_BRUSH: return d->a.brush;
    case OBJ_FONT: return d->a.font;
    case OBJ_BITMAP: return d->a.bitmap;
  }
  return nullptr;
}

int GetDeviceCaps(HDC h, int i) {
  ZkDcState* d = ZkDc(h);
  if (!d) return 0;
  bool printer = d->kind == ZkDcKind::Printer;
  int dpi = d->dpi;
  // Window, information and metafile DCs report the size of the whole screen, not of their window.
  // Printers and memory DCs report their own area.
  int w = printer ? d->devW : (d->kind == ZkDcKind::Window || d->kind == ZkDcKind::Info || d->kind == ZkDcKind::Metafile)
                                  ? GetSystemMetrics(SM_CXSCREEN) : d->devW;
  int hh = printer ? d->devH : (d->kind == ZkDcKind::Window || d->kind == ZkDcKind::Info || d->kind == ZkDcKind::Metafile)
                                   ? GetSystemMetrics(SM_CYSCREEN) : d->devH;
  switch (i) {
    case DRIVERVERSION: return 0x400;
    case TECHNOLOGY: return printer ? DT_RASPRINTER : d->kind == ZkDcKind::Metafile ? DT_METAFILE : DT_RASDISPLAY;
    // Size in millimetres from the pixels: 1920 at 96 dpi gives 1920 * 25.4 / 96 = 508. For a
    // printer the answer is a fixed 210 by 297, whatever its pixel area.
    case HORZSIZE: return printer ? 210 : Round(w * 25.4 / dpi);
    case VERTSIZE: return printer ? 297 : Round(hh * 25.4 / dpi);
    case HORZRES: case PHYSICALWIDTH: return w;
    case VERTRES: case PHYSICALHEIGHT: return hh;
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: return 0;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return printer ? g_nPrinterColors : -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case LOGPIXELSX: case LOGPIXELSY: return dpi;
  }
  return 0;
}

HWND WindowFromDC(HDC h) {
  ZkDcState* d = ZkDc(h);
  return d ? d->hwnd : nullptr;
}

// Multiplies in 64 bits so the product cannot overflow, and rounds halves away from zero: -7 * 1 /
// 2 gives -4. Division by zero or a result outside the int range gives -1, which cannot be told
// from a true result of -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = (long long)a * b;
  long long q = (p >= 0) == (c > 0) ? (std::llabs(p) + std::llabs((long long)c) / 2) / std::llabs((long long)c)
                                    : -((std::llabs(p) + std::llabs((long long)c) / 2) / std::llabs((long long)c));
  if (q > INT_MAX || q < INT_MIN) return -1;
  return (int)q;
}

// --- mapping ------------------------------------------------------------------------------------
int SetMapMode(HDC h, int mode) {
  ZkDcState* d = ZkDc(h);
  if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = d->a.mapMode;
  ZkDcAttr& a = d->a;
  int perInch = 0;
  // Only the extents are set; origins stay. MM_ANISOTROPIC is in none of the branches and so keeps
  // the extents of the mode before it.
  if (mode == MM_TEXT) {
    a.wExt = SIZE{1, 1};
    a.vExt = SIZE{1, 1};
  } else if (MetricMode(mode, perInch)) {
    a.wExt = SIZE{perInch, perInch};
    // The negative height makes y grow upwards. In MM_LOMETRIC at 96 dpi, 254 units to the right
    // are 96 pixels.
    a.vExt = SIZE{d->dpi, -d->dpi};
  } else if (mode == MM_ISOTROPIC) {
    a.wExt = SIZE{254, 254};
    // MM_ISOTROPIC starts out like MM_LOMETRIC until the caller sets extents of its own.
    a.vExt = SIZE{d->dpi, -d->dpi};
  }
  a.mapMode = mode;
  return old;
}
int GetMapMode(HDC h) {
  ZkDcState* d = ZkDc(h);
  return d ? d->a.mapMode : 0;
}

// Declares d from a parameter that must be named h, and leaves the function with FALSE if the
// handle is unknown.
#define ZK_DC_OR_FALSE           \
  ZkDcState* d = ZkDc(h);        \
  if (!d) return FALSE;

BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT old) {
  ZK_DC_OR_FALSE
  if (old) *old = d->a.wOrg;
  d->a.wOrg = POINT{x, y};
  return TRUE;
}
BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT old) {
  ZK_DC_OR_FALSE
  if (old) *old = d->a.vOrg;
  d->a.vOrg = POINT{x, y};
  return TRUE;
}
BOOL OffsetWindowOrgEx(HDC h, int x, int y, LPPOINT old) {
  ZK_DC_OR_FALSE
  if (old) *old = d->a.wOrg;
  d->a.wOrg.x += x;
  d->a.wOrg.y += y;
  return TRUE;
}
BOOL OffsetViewportOrgEx(HDC h, int x, int y, LPPOINT old) {
  ZK_DC_OR_FALSE
  if (old) *old = d->a.vOrg;
  d->a.vOrg.x += x;
  d->a.vOrg.y += y;
  return TRUE;
}
BOOL SetWindowExtEx(HDC h, int x, int y, LPSIZE old) {
  ZK_DC_OR_FALSE
  if (old) *old = d->a.wExt;
  if (d->a.mapMode != MM_ISOTROPIC && d->a.mapMode != MM_ANISOTROPIC) return TRUE;  // fixed modes ignore it
  // A zero extent is refused, as the mapping would have to divide by it in one direction or the
  // other. The old extent has been reported by then.
  if (x == 0 || y == 0) return FALSE;
  d->a.wExt = SIZE{x, y};
  FixIsotropic(d);
  return TRUE;
}
BOOL SetViewportExtEx(HDC h, int x, int y, LPSIZE old) {
  ZK_DC_OR_FALSE
  if (old) *old = d->a.vExt;
  if (d->a.mapMode != MM_ISOTROPIC && d->a.mapMode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  d->a.vExt = SIZE{x, y};
  // In MM_ISOTROPIC the viewport extent just set may be reduced at once, so reading it back can
  // give other values than were passed in.
  FixIsotropic(d);
  return TRUE;
}
BOOL GetWindowOrgEx(HDC h, LPPOINT p) {
  ZK_DC_OR_FALSE
  if (p) *p = d->a.wOrg;
  return TRUE;
}
BOOL GetViewportOrgEx(HDC h, LPPOINT p) {
  ZK_DC_OR_FALSE
  if (p) *p = d->a.vOrg;
  return TRUE;
}
BOOL GetWindowExtEx(HDC h, LPSIZE p) {
  ZK_DC_OR_FALSE
  if (p) *p = d->a.wExt;
  return TRUE;
}
BOOL GetViewportExtEx(HDC h, LPSIZE p) {
  ZK_DC_OR_FALSE
  if (p) *p = d->a.vExt;
  return TRUE;
}
BOOL LPtoDP(HDC h, LPPOINT p, int n) {
  ZK_DC_OR_FALSE
  for (int i = 0; p && i < n; ++i) p[i] = ZkDcPt(d, p[i].x, p[i].y);
  return TRUE;
}
BOOL DPtoLP(HDC h, LPPOINT p, int n) {
  ZK_DC_OR_FALSE
  const ZkDcAttr& a = d->a;
  for (int i = 0; p && i < n; ++i) {
    double x = (p[i].x - a.vOrg.x) * (double)a.wExt.cx / (a.vExt.cx ? a.vExt.cx : 1) + a.wOrg.x;
    double y = (p[i].y - a.vOrg.y) * (double)a.wExt.cy / (a.vExt.cy ? a.vExt.cy : 1) + a.wOrg.y;
    p[i] = POINT{Round(x), Round(y)};
  }
  return TRUE;
}

// --- attributes ---------------------------------------------------------------------------------
#define ZK_DC_ATTR(Set, Get, T, field, bad)        \
  T Set(HDC h, T v) {                              \
    ZkDcState* d = ZkDc(h);                        \
    if (!d) return bad;                            \
    T old = (T)d->a.field;                         \
    d->a.field = v;                                \
    return old;                                    \
  }                                                \
  T Get(HDC h) {                                   \
    ZkDcState* d = ZkDc(h);                        \
    return d ? (T)d->a.field : bad;                \
  }
// The setters made by this macro store the value unchecked and return the previous one. For an
// unknown handle, setter and getter both return the last argument.
ZK_DC_ATTR(SetTextColor, GetTextColor, COLORREF, text, CLR_INVALID)
ZK_DC_ATTR(SetBkColor, GetBkColor, COLORREF, bk, CLR_INVALID)
ZK_DC_ATTR(SetPolyFillMode, GetPolyFillMode, int, polyFill, 0)
ZK_DC_ATTR(SetTextAlign, GetTextAlign, UINT, align, GDI_ERROR)
ZK_DC_ATTR(SetStretchBltMode, GetStretchBltMode, int, stretch, 0)
#undef ZK_DC_ATTR

int SetBkMode(HDC h, int mode) {
  ZkDcState* d = ZkDc(h);
  if (!d || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = d->a.bkMode;
  d->a.bkMode = mode;
  return old;
}
int GetBkMode(HDC h) {
  ZkDcState* d = ZkDc(h);
  return d ? d->a.bkMode : 0;
}
int SetROP2(HDC h, int r) {
  ZkDcState* d = ZkDc(h);
  // The range check keeps the table index r - 1 in Rop2 between 0 and 15.
  if (!d || r < R2_BLACK || r > R2_WHITE) return 0;
  int old = d->a.rop2;
  d->a.rop2 = r;
  return old;
}
int GetROP2(HDC h) {
  ZkDcState* d = ZkDc(h);
  return d ? d->a.rop2 : 0;
}
BOOL SetBrushOrgEx(HDC h, int x, int y, LPPOINT old) {
  ZK_DC_OR_FALSE
  if (old) *old = d->a.brushOrg;
  // Stored as given, without mapping: the brush origin is in device units, and BrushPixel
  // subtracts it from device coordinates.
  d->a.brushOrg = POINT{x, y};
  return TRUE;
}
int SetTextCharacterExtra(HDC h, int e) {
  ZkDcState* d = ZkDc(h);
  if (!d) return (int)0x80000000;
  int old = d->a.charExtra;
  d->a.charExtra = e;
  return old;
}

// --- clipping -----------------------------------------------------------------------------------
int ExtSelectClipRgn(HDC h, HRGN rgn, int mode) {
  ZkDcState* d = ZkDc(h);
  if (!d) return ERROR;
  ZkRgn* r = rgn ? ZkRgnOf(rgn) : nullptr;
  if (rgn && !r) return ERROR;
  // No region with RGN_COPY removes the selected clip and leaves only the visible region. The
  // other modes need a region to combine with.
  if (!r) {
    if (mode != RGN_COPY) return ERROR;
    d->a.hasClip = false;
    d->a.clip.clear();
  } else if (mode == RGN_COPY || !d->a.hasClip) {
    // region coordinates are device coordinates
    ZkRgn base = d->a.hasClip ? d->a.clip : d->vis;
    // The region is copied, so the caller may change or delete its own afterwards. If no clip was
    // selected yet, the other modes start from the visible region.
    d->a.clip = mode == RGN_COPY ? *r : zkrgn::Combine(base, *r, mode);
    d->a.hasClip = true;
  } else {
    d->a.clip = zkrgn::Combine(d->a.clip, *r, mode);
  }
  ClipChanged(d);
  // The result describes the effective clip after the visible region is applied, so it can be
  // empty although the selected region is not.
  return zkrgn::Kind(ZkDcClip(d));
}
int SelectClipRgn(HDC h, HRGN rgn) { return ExtSelectClipRgn(h, rgn, RGN_COPY); }

// Takes logical coordinates, unlike the region functions, and maps them now. The clip is then
// fixed in device units and does not follow later changes of the mapping.
static int ClipWithRect(HDC h, int l, int t, int r, int b, int mode) {
  ZkDcState* d = ZkDc(h);
  if (!d) return ERROR;
  RECT dr = ZkDcRect(d, RECT{l, t, r, b});
  ZkRgn base = d->a.hasClip ? d->a.clip : d->vis;
  d->a.clip = zkrgn::Combine(base, zkrgn::FromRect(dr), mode);
  d->a.hasClip = true;
  ClipChanged(d);
  return zkrgn::Kind(ZkDcClip(d));
}
int IntersectClipRect(HDC h, int l, int t, int r, int b) { return ClipWithRect(h, l, t, r, b, RGN_AND); }
int ExcludeClipRect(HDC h, int l, int t, int r, int b) { return ClipWithRect(h, l, t, r, b, RGN_DIFF); }
int OffsetClipRgn(HDC h, int x, int y) {
  ZkDcState* d = ZkDc(h);
  if (!d) return ERROR;
  if (d->a.hasClip) {
    // The offset is a distance, not a place. Mapping (0, 0) as well and taking the difference
    // removes the origins and leaves only the scale.
    POINT a = ZkDcPt(d, 0, 0), b = ZkDcPt(d, x, y);
    zkrgn::Offset(d->a.clip, b.x - a.x, b.y - a.y);
    ClipChanged(d);
  }
  return zkrgn::Kind(ZkDcClip(d));
}
int GetClipBox(HDC h, LPRECT r) {
  ZkDcState* d = ZkDc(h);
  if (!d || !r) return ERROR;
  RECT b = zkrgn::Box(ZkDcClip(d));
  POINT p[2] = {{b.left, b.top}, {b.right, b.bottom}};
  // The box goes back to logical units, where a flipped axis exchanges its edges, so they are
  // sorted again below.
  DPtoLP(h, p, 2);
  *r = RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)};
  return zkrgn::Kind(ZkDcClip(d));
}
// Returns -1 on a bad handle, 0 if no clip was selected, leaving rgn unchanged, and 1 after
// copying the clip into it. The visible region plays no part.
int GetClipRgn(HDC h, HRGN rgn) {
  ZkDcState* d = ZkDc(h);
  ZkRgn* r = ZkRgnOf(rgn);
  if (!d || !r) return -1;
  if (!d->a.hasClip) return 0;
  *r = d->a.clip;
  return 1;
}
BOOL PtVisible(HDC h, int x, int y) {
  ZK_DC_OR_FALSE
  POINT p = ZkDcPt(d, x, y);
  return zkrgn::Contains(ZkDcClip(d), p.x, p.y);
}
BOOL RectVisible(HDC h, const RECT* r) {
  ZK_DC_OR_FALSE
  return r && zkrgn::Touches(ZkDcClip(d), ZkDcRect(d, *r));
}

// --- lines and shapes -----------------------------------------------------------------------------
BOOL MoveToEx(HDC h, int x, int y, LPPOINT old) {
  ZK_DC_OR_FALSE
  if (old) *old = d->a.cur;
  d->a.cur = POINT{x, y};
  return TRUE;
}
BOOL GetCurrentPositionEx(HDC h, LPPOINT p) {
  ZK_DC_OR_FALSE
  if (p) *p = d->a.cur;
  return TRUE;
}
BOOL LineTo(HDC h, int x, int y) {
  ZK_DC_OR_FALSE
  std::vector<POINT> pts{ZkDcPt(d, d->a.cur.x, d->a.cur.y), ZkDcPt(d, x, y)};
  ZkDcNote(d, L"LineTo", RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y}, PenOf(d).lopnColor, d->a.bk, (UINT)d->a.rop2,
           L"", pts);
  StrokePoints(d, pts, false);
  // The position is kept in logical units and mapped when used, so a change of mapping between
  // MoveToEx and LineTo moves the start of the line.
  d->a.cur = POINT{x, y};
  return TRUE;
}
BOOL Polyline(HDC h, const POINT* p, int n) {
  ZK_DC_OR_FALSE
  if (!p || n < 2) return FALSE;
  std::vector<POINT> pts = ToDevice(d, p, n);
  ZkDcNote(d, L"Polyline", RECT{0, 0, 0, 0}, PenOf(d).lopnColor, d->a.bk, (UINT)d->a.rop2, L"", pts);
  StrokePoints(d, pts, false);
  return TRUE;
}
BOOL PolylineTo(HDC h, const POINT* p, int n) {
  ZK_DC_OR_FALSE
  if (!p || n < 1) return FALSE;
  // The current position becomes the first point, so even a single point makes a line. Afterwards
  // the position moves to the last point given.
  std::vector<POINT> v{d->a.cur};
  v.insert(v.end(), p, p + n);
  BOOL ok = Polyline(h, v.data(), (int)v.size());
  d->a.cur = p[n - 1];
  return ok;
}
BOOL PolyPolygon(HDC h, const POINT* p, const INT* counts, int nPolys) {
  ZK_DC_OR_FALSE
  if (!p || !counts || nPolys <= 0) return FALSE;
  int total = 0;
  for (int i = 0; i < nPolys; ++i) {
    // The counts are all checked before anything is recorded or drawn, so bad input leaves the
    // picture unchanged.
    if (counts[i] < 2) return FALSE;
    total += counts[i];
  }
  std::vector<POINT> pts = ToDevice(d, p, total);
  ZkDcNote(d, L"Polygon", RECT{0, 0, 0, 0}, PenOf(d).lopnColor, BrushOf(d->a.brush).lbColor, (UINT)d->a.rop2, L"", pts);
  // All polygons go into one path, so the fill mode acts across them: in ALTERNATE mode one
  // polygon inside another leaves a hole. Filling them one at a time would cover it.
  FillWithBrush(
      d,
      [&](cairo_t* cr) {
        size_t k = 0;
        for (int i = 0; i < nPolys; ++i) {
          cairo_move_to(cr, pts[k].x, pts[k].y);
          for (int j = 1; j < counts[i]; ++j) cairo_line_to(cr, pts[k + j].x, pts[k + j].y);
          cairo_close_path(cr);
          k += (size_t)counts[i];
        }
      },
      d->a.brush, d->a.rop2);
  size_t k = 0;
  for (int i = 0; i < nPolys; ++i) {
    // Outlines are drawn one by one after the common fill, each closed back to its first point,
    // and no line joins one polygon to the next.
    StrokePoints(d, std::vector<POINT>(pts.begin() + (long)k, pts.begin() + (long)k + counts[i]), true);
    k += (size_t)counts[i];
  }
  return TRUE;
}
BOOL Polygon(HDC h, const POINT* p, int n) { return PolyPolygon(h, p, &n, 1); }

BOOL Rectangle(HDC h, int l, int t, int r, int b) {
  ZK_DC_OR_FALSE
  RECT box = ZkDcRect(d, RECT{l, t, r, b});
  ZkDcNote(d, L"Rectangle", box, PenOf(d).lopnColor, BrushOf(d->a.brush).lbColor, (UINT)d->a.rop2);
  LOGPEN lp = PenOf(d);
  if (d->raster && (lp.lopnStyle & PS_STYLE_MASK) != PS_NULL && PenWidth(d, lp) <= 1) {
    // the exact GDI rectangle: interior inside the one-pixel frame, frame on
    // the left and top edges and one pixel in from the right and bottom ones
    FillWithBrush(
        d, [&](cairo_t* cr) { cairo_rectangle(cr, box.left + 1, box.top + 1, box.right - box.left - 2, box.bottom - box.top - 2); },
        d->a.brush, d->a.rop2);
    // For a box from 0 to 10 the fill covers pixels 1 to 8 and the frame runs through the corners
    // 0 and 9, so no pixel gets both brush and pen. That matters for ROP modes other than copying.
    if (box.right - box.left >= 1 && box.bottom - box.top >= 1)
      StrokePoints(d, {POINT{box.left, box.top}, POINT{box.right - 1, box.top}, POINT{box.right - 1, box.bottom - 1},
                       POINT{box.left, box.bottom - 1}},
                   true);
    return TRUE;
  }
  Shape(d, box, [](cairo_t* cr, double l2, double t2, double r2, double b2) { cairo_rectangle(cr, l2, t2, r2 - l2, b2 - t2); });
  return TRUE;
}

BOOL RoundRect(HDC h, int l, int t, int r, int b, int ew, int eh) {
  ZK_DC_OR_FALSE
  RECT box = ZkDcRect(d, RECT{l, t, r, b});
  // The corner sizes are lengths, so they are scaled without the origins and lose the sign of a
  // flipped axis.
  double sw = std::fabs(ew * ZkDcScaleX(d)), sh = std::fabs(eh * ZkDcScaleY(d));
  ZkDcNote(d, L"RoundRect", box, PenOf(d).lopnColor, BrushOf(d->a.brush).lbColor, (UINT)d->a.rop2);
  Shape(d, box, [&](cairo_t* cr, double l2, double t2, double r2, double b2) { RoundRectPath(cr, l2, t2, r2, b2, sw, sh); });
  return TRUE;
}

BOOL Ellipse(HDC h, int l, int t, int r, int b) {
  ZK_DC_OR_FALSE
  RECT box = ZkDcRect(d, RECT{l, t, r, b});
  ZkDcNote(d, L"Ellipse", box, PenOf(d).lopnColor, BrushOf(d->a.brush).lbColor, (UINT)d->a.rop2);
  Shape(d, box, [](cairo_t* cr, double l2, double t2, double r2, double b2) { EllipsePath(cr, l2, t2, r2, b2); });
  return TRUE;
}

// Arcs run counter-clockwise (as seen) from the start radial to the end one.
static BOOL ArcShape(HDC h, int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  ZK_DC_OR_FALSE
  RECT box = ZkDcRect(d, RECT{x1, y1, x2, y2});
  // These two points only give directions from the centre; they need not lie on the curve.
  POINT s = ZkDcPt(d, x3, y3), e = ZkDcPt(d, x4, y4);
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  // One pixel less than the box, so the curve passes through pixel centres: a box from 0 to 10 has
  // centre 5 and radius 4.5, reaching from 0.5 to 9.5.
  double rx = (box.right - box.left - 1) / 2.0, ry = (box.bottom - box.top - 1) / 2.0;
  if (rx <= 0 || ry <= 0) return FALSE;
  // Dividing by the radii turns the ellipse into a unit circle first, so the angles fit the circle
  // that is drawn under the same scaling.
  double a0 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx), a1 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
  // Indexed by kind: 0 is an open arc, 1 a pie through the centre, 2 a chord closed by a straight
  // line.
  static const wchar_t* kOps[] = {L"Arc", L"Pie", L"Chord"};
  ZkDcNote(d, kOps[kind], box, PenOf(d).lopnColor, BrushOf(d->a.brush).lbColor, (UINT)d->a.rop2, L"", {s, e});
  auto path = [&](cairo_t* cr, bool closedShape) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    if (kind == 1 && closedShape) cairo_move_to(cr, 0, 0);
    // Device y points down, so a falling angle looks counter-clockwise. If the end angle is
    // larger, a full turn is taken off: from 0 at the right to π / 2 at the bottom, the arc runs
    // to -3π / 2, by way of the top and the left.
    cairo_arc_negative(cr, 0, 0, 1, a0, a1 <= a0 ? a1 : a1 - 2 * M_PI);
    if (kind == 1 && closedShape) cairo_line_to(cr, 0, 0);
    if (kind != 0 && closedShape) cairo_close_path(cr);
    cairo_restore(cr);
  };
  if (kind != 0) FillWithBrush(d, [&](cairo_t* cr) { path(cr, true); }, d->a.brush, d->a.rop2);
  LOGPEN lp = PenOf(d);
  if ((lp.lopnStyle & PS_STYLE_MASK) != PS_NULL)
    PaintPath(d, [&](cairo_t* cr) { path(cr, kind != 0); }, true, PenWidth(d, lp), lp.lopnColor, nullptr, d->a.rop2);
  return TRUE;
}
BOOL Arc(HDC h, int a, int b, int c, int e, int f, int g, int i, int j) { return ArcShape(h, 0, a, b, c, e, f, g, i, j); }
BOOL Pie(HDC h, int a, int b, int c, int e, int f, int g, int i, int j) { return ArcShape(h, 1, a, b, c, e, f, g, i, j); }
BOOL Chord(HDC h, int a, int b, int c, int e, int f, int g, int i, int j) { return ArcShape(h, 2, a, b, c, e, f, g, i, j); }

int FillRect(HDC h, const RECT* rc, HBRUSH hb) {
  ZkDcState* d = ZkDc(h);
  if (!d || !rc || !hb) return 0;
  RECT box = ZkDcRect(d, *rc);
  LOGBRUSH lb = BrushOf(hb);
  ZkDcNote(d, L"FillRect", box, lb.lbColor, d->a.bk, 0);
  // Solid brushes take the direct route; others go through a path with R2_COPYPEN, whatever ROP2
  // mode is selected. A null brush paints nothing, yet the result is still 1.
  if (lb.lbStyle == BS_SOLID) ZkDcFillDevRect(d, box, lb.lbColor);
  else
    FillWithBrush(d, [&](cairo_t* cr) { cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top); },
                  hb, R2_COPYPEN);
  return 1;
}

int FrameRect(HDC h, const RECT* rc, HBRUSH hb) {
  ZkDcState* d = ZkDc(h);
  if (!d || !rc || !hb) return 0;
  RECT b = ZkDcRect(d, *rc);
  if (b.right <= b.left || b.bottom <= b.top) return 0;
  LOGBRUSH lb = BrushOf(hb);
  ZkDcNote(d, L"FrameRect", b, lb.lbColor, d->a.bk, 0);
  bool rec = d->recording;
  // Recording is off while the sides are painted, so a frame stays a single record. The earlier
  // setting comes back at the end.
  d->recording = false;
  // The sides are one device pixel thick whatever the mapping. They overlap at the corners, which
  // does not show because the colour is simply copied.
  RECT sides[4] = {{b.left, b.top, b.right, b.top + 1}, {b.left, b.bottom - 1, b.right, b.bottom},
                   {b.left, b.top, b.left + 1, b.bottom}, {b.right - 1, b.top, b.right, b.bottom}};
  for (const RECT& s : sides) {
    if (lb.lbStyle == BS_SOLID) ZkDcFillDevRect(d, s, lb.lbColor);
    else FillWithBrush(d, [&](cairo_t* cr) { cairo_rectangle(cr, s.left, s.top, s.right - s.left, s.bottom - s.top); }, hb, R2_COPYPEN);
  }
  d->recording = rec;
  return 1;
}

BOOL InvertRect(HDC h, const RECT* rc) {
  ZK_DC_OR_FALSE
  if (!rc) return FALSE;
  RECT b = ZkDcRect(d, *rc);
  ZkDcNote(d, L"InvertRect", b, 0, 0, DSTINVERT);
  // R2_NOT inverts the destination and takes no account of the colour, so the 0 is only a filler.
  // Inverting a second time restores the picture.
  ZkDcFillDevRect(d, b, 0, R2_NOT);
  return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* rc) {
  ZK_DC_OR_FALSE
  if (!rc) return FALSE;
  RECT b = ZkDcRect(d, *rc);
  ZkDcNote(d, L"DrawFocusRect", b, 0, 0, R2_XORPEN);
  if (!d->raster || b.right <= b.left || b.bottom <= b.top) return TRUE;
  Raster r = RasterOf(d);
  // a dotted frame XORed on: every other pixel along the edges
  auto dot = [&](int x, int y) { PlotPixel(d, r, x, y, 0xFFFFFF, R2_XORPEN); };
  // XOR with white undoes itself, so drawing the same rectangle twice removes it. This holds only
  // if no pixel is dotted twice in one call, hence the starts and limits of the four loops.
  for (int x = b.left; x < b.right; x += 2) dot(x, b.top);
  // The starts are shifted by the parity of the box size so the dots keep one checkerboard all the
  // way round. With a box 10 wide and 6 high at the origin, the bottom row is y = 5 and starts at
  // x = 1, and x + y stays even on every side.
  for (int x = b.left + ((b.bottom - 1 - b.top) & 1); x < b.right; x += 2)
    if (b.bottom - 1 > b.top) dot(x, b.bottom - 1);
  // The side columns stop before the bottom row and start below the top row, which have drawn the
  // corners already. The checks above and below keep a box one pixel wide or high from being
  // dotted twice.
  for (int y = b.top + 2; y < b.bottom - 1; y += 2) dot(b.left, y);
  for (int y = b.top + 2 - ((b.right - 1 - b.left) & 1); y < b.bottom - 1; y += 2)
    if (b.right - 1 > b.left && y > b.top) dot(b.right - 1, y);
  ZkDcDirty(d);
  return TRUE;
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
  ZkDcState* d = ZkDc(h);
  if (!d) return CLR_INVALID;
  POINT p = ZkDcPt(d, x, y);
  ZkDcNote(d, L"SetPixel", RECT{p.x, p.y, p.x + 1, p.y + 1}, c, 0, 0);
  // A pixel outside the clip gives CLR_INVALID, though the call has been recorded by then.
  if (!zkrgn::Contains(ZkDcClip(d), p.x, p.y)) return CLR_INVALID;
  ZkDcFillDevRect(d, RECT{p.x, p.y, p.x + 1, p.y + 1}, c);
  return c & 0xFFFFFF;
}

COLORREF GetPixel(HDC h, int x, int y) {
  ZkDcState* d = ZkDc(h);
  if (!d) return CLR_INVALID;
  POINT p = ZkDcPt(d, x, y);
  Raster r = RasterOf(d);
  // Needs readable pixels, so vector targets give CLR_INVALID, as do points outside the clip even
  // if the surface has a pixel there.
  if (!r || !zkrgn::Contains(ZkDcClip(d), p.x, p.y)) return CLR_INVALID;
  int sx = p.x + r.org.x, sy = p.y + r.org.y;
  if (sx < 0 || sy < 0 || sx >= r.w || sy >= r.h) return CLR_INVALID;
  return ToColor(r.px[(size_t)sy * r.stride + sx]);
}

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH hb) {
  ZK_DC_OR_FALSE
  ZkRgn* r = ZkRgnOf(rgn);
  if (!r || !hb) return FALSE;
  bool rec = d->recording;
  ZkDcNote(d, L"FillRgn", zkrgn::Box(*r), BrushOf(hb).lbColor, d->a.bk, 0);
  // Turned off only after the record above is made, so the region is recorded as one operation
  // with its bounding box.
  d->recording = false;
  for (const RECT& rc : *r) {
    // region coordinates are device coordinates: fill them unmapped
    LOGBRUSH lb = BrushOf(hb);
    if (lb.lbStyle == BS_SOLID) ZkDcFillDevRect(d, rc, lb.lbColor);
    else FillWithBrush(d, [&](cairo_t* cr) { cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top); }, hb, R2_COPYPEN);
  }
  d->recording = rec;
  return TRUE;
}
BOOL PaintRgn(HDC h, HRGN rgn) {
  ZK_DC_OR_FALSE
  return FillRgn(h, rgn, d->a.brush);
}
BOOL InvertRgn(HDC h, HRGN rgn) {
  ZK_DC_OR_FALSE
  ZkRgn* r = ZkRgnOf(rgn);
  if (!r) return FALSE;
  ZkDcNote(d, L"InvertRgn", zkrgn::Box(*r), 0, 0, DSTINVERT);
  for (const RECT& rc : *r) ZkDcFillDevRect(d, rc, 0, R2_NOT);
  return TRUE;
}
BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH hb, int w, int hh) {
  ZK_DC_OR_FALSE
  ZkRgn* r = ZkRgnOf(rgn);
  if (!r || !hb || w <= 0 || hh <= 0) return FALSE;
  // the frame: the region less the region shrunk by w and h
  ZkRgn inner = *r;
  // Intersects the region with four copies moved diagonally. For a region from 0 to 10 and a width
  // of 1, the copies -1 to 9 and 1 to 11 leave 1 to 9 inside, so the frame is the outermost pixel
  // on each side.
  for (int dx : {-w, w})
    for (int dy : {-hh, hh}) {
      ZkRgn s = *r;
      zkrgn::Offset(s, dx, dy);
      inner = zkrgn::Combine(inner, s, RGN_AND);
    }
  // FillRgn takes a handle, so the frame is wrapped in a temporary region that is deleted after
  // the fill.
  HRGN frame = ZkNewRgn(zkrgn::Combine(*r, inner, RGN_DIFF));
  BOOL ok = FillRgn(h, frame, hb);
  DeleteObject(frame);
  return ok;
}

// --- blits ------------------------------------------------------------------------------------------
BOOL PatBlt(HDC h, int x, int y, int w, int hh, DWORD rop) {
  ZK_DC_OR_FALSE
  RECT b = ZkDcRect(d, RECT{x, y, x + w, y + hh});
  ZkDcNote(d, L"PatBlt", b, BrushOf(d->a.brush).lbColor, d->a.bk, rop);
  LOGBRUSH lb = BrushOf(d->a.brush);
  // The destination of a vector target cannot be read back, so only PATCOPY, BLACKNESS and
  // WHITENESS paint there. Other codes draw nothing and still return TRUE.
  if (!d->raster) {
    if (rop == PATCOPY && lb.lbStyle != BS_NULL)
      FillWithBrush(d, [&](cairo_t* cr) { cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top); },
                    d->a.brush, R2_COPYPEN);
    else if (rop == BLACKNESS || rop == WHITENESS)
      ZkDcFillDevRect(d, b, rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255));
    return TRUE;
  }
  Raster r = RasterOf(d);
  if (!r) return FALSE;
  for (int yy = b.top; yy < b.bottom; ++yy)
    ClipSpan(d, r, b.left, b.right, yy, [&](int a, int e, int row) {
      DWORD* px = r.px + (size_t)(row + r.org.y) * r.stride + r.org.x;
      for (int xx = a; xx < e; ++xx) {
        DWORD P = 0;
        if (UsesPattern(rop) && !BrushPixel(d, d->a.brush, lb, xx, row, P)) P = 0;
        // The source is passed as 0, so this suits codes that do not depend on one. StretchBlt and
        // BitBlt check with UsesSource before coming here.
        px[xx] = Rop3(rop, P, 0, px[xx] & 0xFFFFFF);
      }
    });
  ZkDcDirty(d);
  return TRUE;
}

BOOL StretchBlt(HDC hd, int xd, int yd, int wd, int hd2, HDC hs, int xs, int ys, int ws, int hs2, DWORD rop) {
  ZkDcState* d = ZkDc(hd);
  if (!d) return FALSE;
  ZkDcState* s = hs ? ZkDc(hs) : nullptr;
  if (UsesSource(rop) && !s) return FALSE;
  RECT db = ZkDcRect(d, RECT{xd, yd, xd + wd, yd + hd2});
  // ZkDcRect sorts the corners and so loses the direction. It is taken from the signs of the given
  // sizes instead: if both are negative the mirroring cancels out.
  bool flipX = (wd < 0) != (ws < 0), flipY = (hd2 < 0) != (hs2 < 0);
  RECT sb = s ? ZkDcRect(s, RECT{xs, ys, xs + ws, ys + hs2}) : RECT{0, 0, 0, 0};
  ZkDcNote(d, L"BitBlt", db, BrushOf(d->a.brush).lbColor, d->a.bk, rop, L"", {POINT{sb.left, sb.top}});
  if (!UsesSource(rop)) return PatBlt(hd, xd, yd, wd, hd2, rop);
  int dw = db.right - db.left, dh = db.bottom - db.top, sw = sb.right - sb.left, sh = sb.bottom - sb.top;
  // An empty source or destination is a success with nothing to do; it also keeps the divisions
  // below from meeting zero.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return TRUE;
  Raster sr = RasterOf(s);
  if (!sr) return FALSE;
  // (Made before the two surfaces are compared: a window's DC may not have its own yet.)
  ZkDcMakeSurface(d);
  // The two surfaces must differ, because rows are written while others are still to be read.
  // Copies within one surface, such as scrolling, go through the buffer below.
  if (d->raster && rop == SRCCOPY && dw == sw && dh == sh && !flipX && !flipY && d->surface != s->surface) {
    // a plain copy between two pictures: spans straight from the source
    Raster r = RasterOf(d);
    for (int y = db.top; y < db.bottom; ++y)
      ClipSpan(d, r, db.left, db.right, y, [&](int a, int e, int row) {
        DWORD* px = r.px + (size_t)(row + r.org.y) * r.stride + r.org.x;
        int sy = sb.top + (row - db.top) + sr.org.y;
        // source column of x is x + off; outside the source reads black
        const int off = sb.left - db.left + sr.org.x;
        // The span is split into black from a to lo, source pixels from lo to hi, and black from
        // hi to e. With a source 5 wide and off -2, a span from 0 to 10 gives lo 2 and hi 7. If
        // the row itself is outside the source, lo stays at e and the whole span turns black.
        int lo = e, hi = e;
        if (sy >= 0 && sy < sr.h) {
          lo = std::min(e, std::max(a, -off));
          hi = std::max(lo, std::min(e, sr.w - off));
        }
        int x = a;
        for (; x < lo; ++x) px[x] = 0;
        if (lo < hi) {
          ZkCopyPixels(px + lo, sr.px + (size_t)sy * sr.stride + lo + off, (size_t)(hi - lo));
          x = hi;
        }
        for (; x < e; ++x) px[x] = 0;
      });
    ZkDcDirty(d);
    return TRUE;
  }
  // copy the source first: source and destination may share a surface
  std::vector<DWORD> src((size_t)sw * sh, 0);
  // The buffer starts as zeros, so places outside the source surface read black here too.
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      int px = sb.left + x + sr.org.x, py = sb.top + y + sr.org.y;
      if (px >= 0 && py >= 0 && px < sr.w && py < sr.h) src[(size_t)y * sw + x] = sr.px[(size_t)py * sr.stride + px] & 0xFFFFFF;
    }
  if (!d->raster) {
    // vector targets take the picture as an image
    cairo_t* cr = ZkDcCr(d);
    if (!cr) return FALSE;
    // The image uses the buffer's memory directly, so src must outlive it; it is destroyed before
    // the function returns.
    cairo_surface_t* img = cairo_image_surface_create_for_data((unsigned char*)src.data(), CAIRO_FORMAT_RGB24, sw, sh, sw * 4);
    cairo_save(cr);
    cairo_translate(cr, db.left, db.top);
    // Stretches the image from sw by sh to dw by dh. The nearest filter keeps enlarged pixels
    // sharp instead of blurring them.
    cairo_scale(cr, (double)dw / sw, (double)dh / sh);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, sw, sh);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(img);
    return TRUE;
  }
  Raster r = RasterOf(d);
  if (rop == SRCCOPY && dw == sw && dh == sh && !flipX && !flipY) {
    // a plain copy of the same size: whole spans at once
    for (int y = db.top; y < db.bottom; ++y)
      ClipSpan(d, r, db.left, db.right, y, [&](int a, int e, int row) {
        DWORD* px = r.px + (size_t)(row + r.org.y) * r.stride + r.org.x;
        std::memcpy(px + a, &src[(size_t)(row - db.top) * sw + (a - db.left)], (size_t)(e - a) * sizeof(DWORD));
      });
    ZkDcDirty(d);
    return TRUE;
  }
  LOGBRUSH lb = BrushOf(d->a.brush);
  bool pat = UsesPattern(rop);
  for (int y = db.top; y < db.bottom; ++y)
    ClipSpan(d, r, db.left, db.right, y, [&](int a, int e, int row) {
      // Nearest sampling, multiplied in 64 bits against overflow. For 5 source rows on 10
      // destination rows, row 3 takes 3 * 5 / 10 = 1, or 5 - 1 - 1 = 3 if flipped.
      int syi = (int)((long long)(row - db.top) * sh / dh);
      if (flipY) syi = sh - 1 - syi;
      DWORD* px = r.px + (size_t)(row + r.org.y) * r.stride + r.org.x;
      for (int x = a; x < e; ++x) {
        int sxi = (int)((long long)(x - db.left) * sw / dw);
        if (flipX) sxi = sw - 1 - sxi;
        DWORD S = src[(size_t)syi * sw + sxi], P = 0;
        if (pat && !BrushPixel(d, d->a.brush, lb, x, row, P)) P = 0;
        px[x] = Rop3(rop, P, S, px[x] & 0xFFFFFF);
      }
    });
  ZkDcDirty(d);
  return TRUE;
}

BOOL BitBlt(HDC hd, int x, int y, int w, int h, HDC hs, int x1, int y1, DWORD rop) {
  ZkDcState* d = ZkDc(hd);
  ZkDcState* s = hs ? ZkDc(hs) : nullptr;
  if (!d) return FALSE;
  // Without a source DC, codes that need no source become a pattern fill and the rest fail.
  if (!s) return UsesSource(rop) ? FALSE : PatBlt(hd, x, y, w, h, rop);
  // the source extent is the destination's in device units, mapped back
  RECT db = ZkDcRect(d, RECT{x, y, x + w, y + h});
  POINT sp = ZkDcPt(s, x1, y1);
  // BitBlt must not stretch even if the two DCs have different mappings. If 100 logical units come
  // to 200 destination pixels and the source is in MM_TEXT, the source extent becomes 200, and
  // StretchBlt sees equal device sizes.
  POINT se{sp.x + (db.right - db.left), sp.y + (db.bottom - db.top)};
  DPtoLP(hs, &se, 1);
  return StretchBlt(hd, x, y, w, h, hs, x1, y1, se.x - x1, se.y - y1, rop);
}

// --- recording and access for other layers ---------------------------------------------------------
void ZkDcSetRecording(HDC h, BOOL on) {
  ZkDcState* d = ZkDc(h);
  if (!d) return;
  d->recording = on != FALSE;
  // Switching recording off throws away records not yet fetched.
  if (!on) d->records.clear();
}

std::vector<ZkDcRecord> ZkDcRecords(HDC h) {
  ZkDcState* d = ZkDc(h);
  std::vector<ZkDcRecord> out;
  // The records are handed over by swapping, so the next call returns only what was recorded
  // since.
  if (d) out.swap(d->records);
  return out;
}

void* ZkDcCairoContext(HDC h, ZkDcMapping* m) {
  ZkDcState* d = ZkDc(h);
  if (!d) return nullptr;
  cairo_t* cr = ZkDcCr(d);
  if (m) {
    double ox = 0, oy = 0;
    // Mapping logical (0, 0) gives the offset, so a caller finds a device point as logical * scale
    // + offset. The context itself works in device units and stays the DC's property.
    ZkDcLPtoDP(d, ox, oy);
    *m = ZkDcMapping{ZkDcScaleX(d), ZkDcScaleY(d), ox, oy};
  }
  return cr;
}

const DWORD* ZkDcPixels(HDC h, int* cx, int* cy, int* stride) {
  ZkDcState* d = ZkDc(h);
  int s = 0, w = 0, hh = 0;
  DWORD* px = ZkDcBits(d, &s, &w, &hh);
  if (!px) return nullptr;
  // the device's own area (a window DC starts inside its top-level surface)
  if (cx) *cx = d->devW;
  if (cy) *cy = d->devH;
  if (stride) *stride = s;
  // The pointer starts at the DC's own first pixel, but the stride is that of the whole surface,
  // so rows must be stepped by stride and not by the width.
  return px + (size_t)d->org.y * s + d->org.x;
}

// --- window surfaces -------------------------------------------------------------------------------
namespace {

cairo_surface_t* RootSurface(HWND root, int w, int h) {
  // s is a reference to the map entry, so assigning to it below updates the store.
  cairo_surface_t*& s = DS().surfaces[root];
  // A collapsed window keeps a 1 x 1 surface (compared as made, or it would
  // be remade by every DC asked for).
  w = std::max(1, w);
  h = std::max(1, h);
  if (s && cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // Dropping the surface erases the map entry and leaves s dangling, so the function starts over
    // and returns without touching s again.
    ZkDropWindowSurface(root);   // in error for good: made anew, the window painted afresh
    return RootSurface(root, w, h);
  }
  if (s && (cairo_image_surface_get_width(s) != w || cairo_image_surface_get_height(s) != h)) {
    // Gives up only the store's reference. DCs that drew on the old surface hold their own and can
    // go on with it; the old contents are not carried over.
    cairo_surface_destroy(s);
    s = nullptr;
  }
  if (!s) {
    s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    static unsigned made = 0;
    // The number rises with each new surface, so a caller of ZkKeptSurface can tell that a picture
    // was started afresh even if the new surface has the same address.
    DS().surfaceMade[root] = ++made;
  }
  return s;
}

RECT RootRect(HWND root) {
  return root == ZkDesktop() ? RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}
                             : ZkWindowRectScreen(root);
}

// A window's rectangle, or its shape, in its top-level surface's coordinates.
ZkRgn OnRoot(HWND h, const RECT& rr) {
  ZkWindow* w = ZkWin(h);
  RECT r = ZkWindowRectScreen(h);
  OffsetRect(&r, -rr.left, -rr.top);
  // A shape is kept relative to the window's top left corner, so it is moved to the window's place
  // and cut to its rectangle.
  if (!w->hasShape) return zkrgn::FromRect(r);
  ZkRgn shape = w->shape;
  zkrgn::Offset(shape, r.left, r.top);
  return zkrgn::Intersect(shape, r);
}

// What of area (surface coordinates) a window may draw on its top-level
// surface: within its shape and every ancestor's client area and shape, not
// under a visible sibling above it or above an ancestor where that window
// clips its siblings (WS_CLIPSIBLINGS; without it siblings draw over one
// another, so the controls a group box holds show through it), and not on
// its visible children when it clips them.
ZkRgn ShownOnRoot(HWND h, const RECT& area, const RECT& rr, bool clipChildren) {
  ZkRgn vis = zkrgn::FromRect(area);
  // Climbs from the window to its top-level window, narrowing the region at each level. Regions
  // are only intersected or subtracted, so it can just shrink.
  for (HWND x = h; ZkWin(x) && (ZkWin(x)->style & WS_CHILD);) {
    ZkWindow* xw = ZkWin(x);
    if (xw->hasShape) vis = zkrgn::Combine(vis, OnRoot(x, rr), RGN_AND);
    ZkWindow* p = ZkWin(xw->parent);
    if (!p || xw->parent == ZkDesktop()) break;
    if (xw->style & WS_CLIPSIBLINGS)
      for (HWND c : p->children) {
        // The children list runs from the top of the stacking order down: those before x lie above
        // it and those after it do not matter.
        if (c == x) break;
        ZkWindow* cw = ZkWin(c);
        if (cw && (cw->style & WS_VISIBLE)) vis = zkrgn::Combine(vis, OnRoot(c, rr), RGN_DIFF);
      }
    POINT po = ZkClientOrigin(xw->parent);
    RECT pc = ZkClientRect(p);
    OffsetRect(&pc, po.x - rr.left, po.y - rr.top);
    vis = zkrgn::Intersect(vis, pc);
    // Nothing can bring pixels back, so an empty region ends the climb.
    if (vis.empty()) return vis;
    x = xw->parent;
  }
  if (clipChildren)
    for (HWND c : ZkWin(h)->children) {
      ZkWindow* cw = ZkWin(c);
      if (cw && (cw->style & WS_VISIBLE)) vis = zkrgn::Combine(vis, OnRoot(c, rr), RGN_DIFF);
    }
  return vis;
}

}  // namespace

// The surface stays the store's property and may be replaced on the next size change, so a caller
// compares made rather than holding on to the pointer.
cairo_surface_t* ZkKeptSurface(HWND root, unsigned* made) {
  const RECT rr = RootRect(root);
  cairo_surface_t* s = RootSurface(root, rr.right - rr.left, rr.bottom - rr.top);
  if (made) *made = DS().surfaceMade[root];
  return s;
}

ZkRgn ZkShownOnRoot(HWND h, bool whole) {
  ZkWindow* w = ZkWin(h);
  if (!w) return ZkRgn();
  const RECT rr = RootRect(ZkRoot(h));
  RECT area = ZkWindowRectScreen(h);
  if (!whole) {
    const POINT co = ZkClientOrigin(h);
    const RECT cr = ZkClientRect(w);
    // The client rectangle starts at (0, 0), so its right and bottom are its size.
    area = RECT{co.x, co.y, co.x + cr.right, co.y + cr.bottom};
  }
  OffsetRect(&area, -rr.left, -rr.top);
  return ShownOnRoot(h, area, rr, (w->style & WS_CLIPCHILDREN) != 0);
}

void ZkDropWindowSurface(HWND h) {
  auto it = DS().surfaces.find(h);
  if (it == DS().surfaces.end()) return;
  // DCs still out on this surface lose it, along with their reference. With no surface and no
  // pending one they draw nothing from here on. The store's reference goes last, so the pointer
  // compared in the loop stays valid.
  for (auto& dc : DS().dcs)
    if (dc.second->surface == it->second) {
      DropCr(dc.second);
      if (dc.second->ownsSurface) cairo_surface_destroy(dc.second->surface);
      dc.second->surface = nullptr;
      dc.second->ownsSurface = false;
      dc.second->raster = false;
    }
  cairo_surface_destroy(it->second);
  DS().surfaces.erase(it);
  DS().surfaceMade.erase(h);
}

HDC ZkWindowDc(HWND hwnd, bool whole, const ZkRgn* update, bool clipChildren) {
  HWND desk = ZkDesktop();
  if (!hwnd) hwnd = desk;
  ZkWindow* w = ZkWin(hwnd);
  if (!w) return nullptr;
  HWND root = hwnd == desk ? desk : ZkRoot(hwnd);
  RECT rr = RootRect(root);
  RECT wr = hwnd == desk ? rr : ZkWindowRectScreen(hwnd);
  HDC h = ZkNewDc(ZkDcKind::Window);
  ZkDcState* d = ZkDc(h);
  // The desktop DC carries no window, so WindowFromDC gives null for it.
  d->hwnd = hwnd == desk ? nullptr : hwnd;
  d->whole = whole;
  POINT org{wr.left - rr.left, wr.top - rr.top};
  int cw = wr.right - wr.left, ch = wr.bottom - wr.top;
  if (!whole && hwnd != desk) {
    POINT co = ZkClientOrigin(hwnd);
    RECT cr = ZkClientRect(w);
    // A client DC has its origin at the client corner. org is that corner on the top-level surface
    // and is added to device coordinates when pixels are addressed.
    org = POINT{co.x - rr.left, co.y - rr.top};
    cw = cr.right;
    ch = cr.bottom;
  }
  // The top-level surface is made when the DC first draws (see ZkDcMakeSurface).
  SetTarget(d, nullptr, false, true, org, cw, ch);
  // These must follow SetTarget, which clears pendingRoot and, having no surface, turns raster
  // off. The size is noted as well, so ZkDcMakeSurface can tell whether the window changed
  // meanwhile.
  d->raster = true;
  d->pendingRoot = root;
  d->pendingW = rr.right - rr.left;
  d->pendingH = rr.bottom - rr.top;
  ZkRgn vis = zkrgn::FromRect(RECT{0, 0, cw, ch});
  if (hwnd != desk) {
    RECT area{org.x, org.y, org.x + cw, org.y + ch};
    vis = ShownOnRoot(hwnd, area, rr, clipChildren || (w->style & WS_CLIPCHILDREN));
    // ShownOnRoot answers in surface coordinates, while vis is in the DC's own, so the region
    // moves back by the origin. The update region is applied after that and has to be in the DC's
    // coordinates.
    zkrgn::Offset(vis, -org.x, -org.y);
  }
  if (update) vis = zkrgn::Combine(vis, *update, RGN_AND);
  d->vis = vis;
  // A font deleted after WM_SETFONT is no font: draw with the system one.
  d->a.font = w->font && GetObjectType(w->font) == OBJ_FONT ? w->font : (HFONT)GetStockObject(SYSTEM_FONT);
  return h;
}

bool ZkDcMakeSurface(ZkDcState* d) {
  // True means there is a surface to draw on. A DC with neither a surface nor a pending window
  // gives false, and callers then draw nothing.
  if (d->surface || !d->pendingRoot) return d->surface != nullptr;
  const HWND root = d->pendingRoot;
  const RECT rr = RootRect(root);
  cairo_surface_t* s = nullptr;
  if (rr.right - rr.left == d->pendingW && rr.bottom - rr.top == d->pendingH) {
    // The DC holds its own reference: a surface remade for a new window
    // size while the DC is out stays valid for it (drawing then shows nowhere).
    s = cairo_surface_reference(RootSurface(root, d->pendingW, d->pendingH));
  } else {
    // The window changed size since the DC was made: as on a surface
    // remade meanwhile, what it draws shows nowhere.
    s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, d->pendingW), std::max(1, d->pendingH));
  }
  // SetTarget resets vis to the full area, so the window's clipped region is kept aside and put
  // back. Without this the DC could draw over siblings and children.
  const ZkRgn vis = d->vis;
  SetTarget(d, s, true, true, d->org, d->devW, d->devH);
  d->vis = vis;
  return true;
}

void ZkReleaseWindowDc(HDC h) {
  ZkDcState* d = ZkDc(h);
  // Other kinds of DC, and handles already gone, are ignored here and not deleted.
  if (!d || d->kind != ZkDcKind::Window) return;
  // The desktop copies from the kept surface only what it is told changed,
  // and hears of invalidated areas: what a window drew through GetDC outside
  // its painting (a grid's edited cell, a moved focus) would stay unseen
  // there until something else was copied over it.
  // Not while a window is printed: the desktop is painting then, and what a
  // printed window draws elsewhere would have it paint again and again.
  if (d->outsidePaint && d->drew && d->hwnd && !ZkPrintingAnyWindow() && IsWindowVisible(d->hwnd))
    if (ZkDisplay* desktop = ZkChosenDisplay()) {
      RECT rc;
      GetClientRect(d->hwnd, &rc);
      desktop->Damage(d->hwnd, rc);
    }
  DeleteDC(h);
}

namespace {

// A window that draws with GetDC while it paints for WM_PRINTCLIENT (after
// its default painting) draws into the picture, as it would on the screen.
HDC HookGetHDC(HWND h, BOOL whole) {
  // While the window is being printed, a request for its client area gets the printing DC. One for
  // the whole window goes to the screen as usual.
  if (HDC printing = whole ? nullptr : ZkPrintingDc(h)) return printing;
  // Drawn outside painting, it stays off the window's children: they are
  // not told to paint again over it.
  HDC dc = ZkWindowDc(h, whole != FALSE, nullptr, true);
  if (ZkDcState* d = ZkDc(dc)) d->outsidePaint = true;
  return dc;
}
int HookReleaseHDC(HWND, HDC h) {
  // Only window DCs are released. Another kind keeps living under its owner and the result is 0.
  if (!ZkDc(h) || ZkDc(h)->kind != ZkDcKind::Window) return 0;
  ZkReleaseWindowDc(h);
  return 1;
}
// No window object becomes a null handle, which ZkWindowDc takes as the desktop.
CDC* HookGetDC(CWnd* p, BOOL whole) { return CDC::FromHandle(HookGetHDC(p ? p->m_hWnd : nullptr, whole)); }
int HookReleaseDC(CWnd* p, CDC* pDC) {
  if (!pDC) return 0;
  return HookReleaseHDC(p ? p->m_hWnd : nullptr, pDC->m_hDC);
}

// The clipboard's drawing formats: bitmaps to packed DIBs (32 bits, top-down
// rows as bottom-up DIB rows) and back.
HANDLE BitmapToDib(HANDLE hb) {
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels((HBITMAP)hb, &cx, &cy);
  if (!px || cx <= 0 || cy <= 0) return nullptr;
  size_t bytes = sizeof(BITMAPINFOHEADER) + (size_t)cx * cy * 4;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
  BITMAPINFOHEADER* bh = g ? (BITMAPINFOHEADER*)GlobalLock(g) : nullptr;
  if (!bh) return g;
  *bh = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), cx, cy, 1, 32, BI_RGB, (DWORD)(cx * cy * 4), 3780, 3780, 0, 0};
  // A 32-bit DIB without compression has no colour table, so the pixels follow the header
  // directly.
  DWORD* rows = (DWORD*)(bh + 1);
  // The header's positive height means the bottom row comes first. With three rows, bitmap row 0
  // is written as row 2.
  for (int y = 0; y < cy; ++y) memcpy(rows + (size_t)(cy - 1 - y) * cx, px + (size_t)y * cx, (size_t)cx * 4);
  GlobalUnlock(g);
  return g;
}
HANDLE DibToBitmap(HANDLE hg) {
  // The block is locked just while it is read and remains the caller's; the bitmap returned is a
  // new object.
  const void* p = GlobalLock((HGLOBAL)hg);
  if (!p) return nullptr;
  HBITMAP b = ZkBitmapFromPackedDib(p, GlobalSize((HGLOBAL)hg));
  GlobalUnlock((HGLOBAL)hg);
  return b;
}

// Its one static object connects this code to the window and clipboard layers when static objects
// are constructed. The deleters are needed because these formats hold drawing objects, which are
// freed by the functions named here and not as global memory.
struct Install {
  Install() {
    ZkSetWndDcHooks(ZkWndDcHooks{HookGetDC, HookReleaseDC, HookGetHDC, HookReleaseHDC});
    ZkSetDcFromHandle([](HDC h) { return CDC::FromHandle(h); });
    ZkSetClipboardDeleter(CF_BITMAP, [](HANDLE h) { return DeleteObject((HGDIOBJ)h); });
    ZkSetClipboardDeleter(CF_PALETTE, [](HANDLE h) { return DeleteObject((HGDIOBJ)h); });
    ZkSetClipboardDeleter(CF_ENHMETAFILE, [](HANDLE h) { return DeleteEnhMetaFile((HENHMETAFILE)h); });
    ZkSetClipboardConverter(CF_BITMAP, CF_DIB, BitmapToDib);
    ZkSetClipboardConverter(CF_DIB, CF_BITMAP, DibToBitmap);
  }
} g_install;

}  // namespace
