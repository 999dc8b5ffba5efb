// Composite drawing on DCs: 3-D edges, frame controls, icons, packed DIBs
// and mapped bitmaps.
#include <algorithm>
#include <cstring>
#include <map>

#include "dcimpl.h"

namespace {

// Takes logical coordinates and converts them through ZkDcRect before filling. It does not check
// the DC state, so callers must already know that the DC is valid.
void Fill(HDC h, int l, int t, int r, int b, COLORREF c) {
  ZkDcState* d = ZkDc(h);
  RECT dr = ZkDcRect(d, RECT{l, t, r, b});
  ZkDcFillDevRect(d, dr, c);
}

// One ring of an edge: top/left in one colour, bottom/right in the other.
void Ring(HDC h, RECT& r, COLORREF tl, COLORREF br, UINT flags) {
  // The bottom and right sides are painted after the top and left ones, so br wins in the two
  // corners where the colours meet.
  if (flags & BF_TOP) Fill(h, r.left, r.top, r.right, r.top + 1, tl);
  if (flags & BF_LEFT) Fill(h, r.left, r.top, r.left + 1, r.bottom, tl);
  if (flags & BF_BOTTOM) Fill(h, r.left, r.bottom - 1, r.right, r.bottom, br);
  if (flags & BF_RIGHT) Fill(h, r.right - 1, r.top, r.right, r.bottom, br);
  // Only the sides that were drawn move inwards, so a second call paints the next ring directly
  // inside the first. With all four sides set, a 10 by 10 rectangle comes back as 8 by 8; an
  // undrawn side keeps its position and the inner ring runs right up to it.
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

// Pixels are stored row by row from the top, cx to a row, with no padding between rows.
struct IconData {
  int cx = 32, cy = 32;
  std::vector<DWORD> px;  // 0xAARRGGBB
};
// Pixels by icon handle, the table that drawing reads. It is built on first use and never
// destroyed, so it also works during static initialisation and shutdown.
std::map<HICON, IconData>& IconPixels() {
  static auto* m = new std::map<HICON, IconData>();
  return *m;
}

}  // namespace

// Paints up to two nested rings, the outer one first, each Ring call shrinking the working
// rectangle for the next step. The caller's rectangle changes only when BF_ADJUST is given.
BOOL DrawEdge(HDC h, LPRECT rc, UINT edge, UINT flags) {
  ZkDcState* d = ZkDc(h);
  if (!d || !rc) return FALSE;
  // The call is noted once, with the edge in the high word and the flags in the low word.
  // Recording is then off while the parts are painted, so they add no entries of their own. The
  // previous value is put back rather than true, which keeps recording off when DrawFrameControl
  // is the caller.
  ZkDcNote(d, L"DrawEdge", ZkDcRect(d, *rc), 0, 0, flags | (edge << 16));
  bool rec = d->recording;
  d->recording = false;
  RECT r = *rc;
  COLORREF hi = GetSysColor(COLOR_3DHILIGHT), light = GetSysColor(COLOR_3DLIGHT), shadow = GetSysColor(COLOR_3DSHADOW),
           dark = GetSysColor(COLOR_3DDKSHADOW);
  // BF_MONO is tested first and gives a single ring, whatever the edge asks for; it also wins over
  // BF_FLAT.
  if (flags & BF_MONO) {
    Ring(h, r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME), flags);
  } else if (flags & BF_FLAT) {
    if (edge & BDR_OUTER) Ring(h, r, shadow, shadow, flags);
    if (edge & BDR_INNER) Ring(h, r, GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DFACE), flags);
  } else {
    // The outer and inner rings are chosen independently, which is how EDGE_RAISED and EDGE_SUNKEN
    // get two rings from one value. If both raised and sunken bits are set for a ring, raised
    // wins.
    if (edge & BDR_RAISEDOUTER) Ring(h, r, light, dark, flags);
    else if (edge & BDR_SUNKENOUTER) Ring(h, r, shadow, hi, flags);
    if (edge & BDR_RAISEDINNER) Ring(h, r, hi, shadow, flags);
    else if (edge & BDR_SUNKENINNER) Ring(h, r, dark, light, flags);
  }
  // By now r is what the rings left over, so the fill does not cover them.
  if (flags & BF_MIDDLE) Fill(h, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_3DFACE));
  if (flags & BF_ADJUST) *rc = r;
  d->recording = rec;
  return TRUE;
}

// Draws into copies of the rectangle, so the caller's one is never changed, even though the nested
// DrawEdge calls use BF_ADJUST. Type and state choose one of three paths: radio button, check box,
// or a raised face with an optional glyph.
BOOL DrawFrameControl(HDC h, LPRECT rc, UINT type, UINT state) {
  ZkDcState* d = ZkDc(h);
  if (!d || !rc) return FALSE;
  ZkDcNote(d, L"DrawFrameControl", ZkDcRect(d, *rc), 0, 0, state | (type << 16));
  bool rec = d->recording;
  d->recording = false;
  RECT r = *rc;
  COLORREF text = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  // The low byte holds the kind of control; the pushed, inactive, checked and flat bits lie above
  // it and are tested on state itself.
  UINT kind = state & 0xFF;
  // Shrinks a rectangle to the largest centred square. For one 30 wide and 20 high, s is 20 and
  // left moves by 5, leaving 5 free on either side.
  auto glyphBox = [&](RECT& g) {
    int s = std::min(g.right - g.left, g.bottom - g.top);
    g.left += (g.right - g.left - s) / 2;
    g.top += (g.bottom - g.top - s) / 2;
    g.right = g.left + s;
    g.bottom = g.top + s;
  };
  if (type == DFC_BUTTON && (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK))) {
    RECT g = r;
    glyphBox(g);
    // The saved state brings back the caller's pen and brush. RestoreDC has to run before the
    // DeleteObject calls, since an object must not be deleted while it is still selected.
    int saved = SaveDC(h);
    SelectObject(h, GetSysColorBrush((state & (DFCS_PUSHED | DFCS_INACTIVE)) ? COLOR_3DFACE : COLOR_WINDOW));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    SelectObject(h, pen);
    Ellipse(h, g.left, g.top, g.right, g.bottom);
    if (state & DFCS_CHECKED) {
      // The dot takes about the middle third: a circle 12 wide gives an inset of 4, so the dot's
      // box runs from left + 4 to right - 3.
      int inset = (g.right - g.left) / 3;
      SelectObject(h, GetStockObject(NULL_PEN));
      HBRUSH dot = CreateSolidBrush(text);
      SelectObject(h, dot);
      Ellipse(h, g.left + inset, g.top + inset, g.right - inset + 1, g.bottom - inset + 1);
      RestoreDC(h, saved);
      DeleteObject(dot);
    } else {
      RestoreDC(h, saved);
    }
    DeleteObject(pen);
  } else if (type == DFC_BUTTON && kind != DFCS_BUTTONPUSH) {
    // check box: a sunken square, white (or face when pushed/inactive), the mark when checked
    RECT g = r;
    glyphBox(g);
    // BF_ADJUST is needed here: it shrinks g to the inside of the border, and both the fill and
    // the tick are measured from that.
    DrawEdge(h, &g, EDGE_SUNKEN, (state & DFCS_FLAT) ? BF_RECT | BF_FLAT | BF_ADJUST : BF_RECT | BF_ADJUST);
    Fill(h, g.left, g.top, g.right, g.bottom,
         GetSysColor((state & (DFCS_PUSHED | DFCS_INACTIVE)) ? COLOR_3DFACE : COLOR_WINDOW));
    if (state & DFCS_CHECKED) {
      COLORREF mark = (kind & DFCS_BUTTON3STATE) ? GetSysColor(COLOR_GRAYTEXT) : text;
      int w = g.right - g.left, hh = g.bottom - g.top;
      // a tick from the left middle down to the lower third, then up to the right top
      for (int t = 0; t < 3; ++t) {
        // Each pass draws the same tick one unit lower, giving a stroke three units thick. In a 20
        // by 20 interior the first pass goes from (4, 9) down to (8, 13) and up to (16, 4),
        // relative to the top left.
        int x0 = g.left + w / 5, y0 = g.top + hh / 2 - 1 + t;
        int x1 = g.left + w * 2 / 5, y1 = g.top + hh * 7 / 10 - 1 + t;
        int x2 = g.right - w / 5, y2 = g.top + hh / 4 - 1 + t;
        for (int x = x0; x <= x1; ++x) {
          // Linear interpolation along the stroke; the test for equal ends avoids a division by
          // zero in very small boxes.
          int y = y0 + (x1 == x0 ? 0 : (y1 - y0) * (x - x0) / (x1 - x0));
          Fill(h, x, y, x + 1, y + 1, mark);
        }
        for (int x = x1; x <= x2; ++x) {
          int y = y1 + (x2 == x1 ? 0 : (y2 - y1) * (x - x1) / (x2 - x1));
          Fill(h, x, y, x + 1, y + 1, mark);
        }
      }
    }
  } else {
    // push buttons, captions and scroll arrows: a raised (or sunken when pushed) face
    if (!(state & DFCS_TRANSPARENT)) {
      // A checked button is drawn sunken just like a pushed one. The edge also shrinks r, so the
      // glyph is centred in the remaining face.
      if (state & (DFCS_PUSHED | DFCS_CHECKED)) DrawEdge(h, &r, (state & DFCS_FLAT) ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE);
      else DrawEdge(h, &r, (state & DFCS_FLAT) ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
    }
    RECT g = r;
    glyphBox(g);
    int s = g.right - g.left;
    // The glyph of a pushed control moves one unit right and down, so it appears to sink with the
    // face.
    if (state & DFCS_PUSHED) OffsetRect(&g, 1, 1);
    if (type == DFC_SCROLL && s > 2) {
      // The arrow is built from n one-unit strips centred on (cx, cy). With s = 16, n is 4 and the
      // strips are 1, 3, 5 and 7 units long, growing away from the tip. Kinds not listed in the
      // switch get no glyph.
      int cx = (g.left + g.right) / 2, cy = (g.top + g.bottom) / 2, n = std::max(2, s / 4);
      for (int i = 0; i < n; ++i) {
        switch (kind) {
          case DFCS_SCROLLUP: Fill(h, cx - i, cy - n / 2 + i, cx + i + 1, cy - n / 2 + i + 1, text); break;
          case DFCS_SCROLLDOWN: case DFCS_SCROLLCOMBOBOX:
            Fill(h, cx - (n - 1 - i), cy - n / 2 + i, cx + (n - 1 - i) + 1, cy - n / 2 + i + 1, text);
            break;
          case DFCS_SCROLLLEFT: Fill(h, cx - n / 2 + i, cy - i, cx - n / 2 + i + 1, cy + i + 1, text); break;
          case DFCS_SCROLLRIGHT: Fill(h, cx - n / 2 + i, cy - (n - 1 - i), cx - n / 2 + i + 1, cy + (n - 1 - i) + 1, text); break;
        }
      }
    } else if (type == DFC_CAPTION && s > 4) {
      // The margin is a quarter of the square. For s = 16 the close cross covers the middle 8
      // rows, each with a two-unit piece of both diagonals.
      int m = s / 4;
      if (kind == DFCS_CAPTIONCLOSE)
        for (int i = 0; i < s - 2 * m; ++i) {
          Fill(h, g.left + m + i, g.top + m + i, g.left + m + i + 2, g.top + m + i + 1, text);
          Fill(h, g.right - m - i - 2, g.top + m + i, g.right - m - i, g.top + m + i + 1, text);
        }
      else if (kind == DFCS_CAPTIONMIN)
        Fill(h, g.left + m, g.bottom - m - 2, g.right - m, g.bottom - m, text);
      else {
        // Every other caption kind gets a framed box with a two-unit top bar, like a small window
        // with a title.
        RECT box{g.left + m, g.top + m, g.right - m, g.bottom - m};
        Fill(h, box.left, box.top, box.right, box.top + 2, text);
        HBRUSH b = CreateSolidBrush(text);
        FrameRect(h, &box, b);
        DeleteObject(b);
      }
    }
  }
  d->recording = rec;
  return TRUE;
}

// --- icons ------------------------------------------------------------------------------------------
HICON ZkCreateIcon(int cx, int cy, const DWORD* px) {
  // The limit of 4096 a side also keeps the pixel count small enough for the allocation below.
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return nullptr;
  HICON h = ZkNewIconHandle(cx, cy);
  IconData& d = IconPixels()[h];
  d.cx = cx;
  d.cy = cy;
  // Without px the icon stays all zero, which means alpha 0, so drawing it leaves the target
  // unchanged.
  d.px.assign((size_t)cx * cy, 0);
  if (px) std::copy(px, px + d.px.size(), d.px.begin());
  return h;
}

// Returns a pointer into the stored vector, not a copy. It stays valid only until that handle's
// pixels are replaced. For a handle without pixels the result is null and cx and cy are left
// untouched.
const DWORD* ZkIconPixels(HICON h, int* cx, int* cy) {
  auto it = IconPixels().find(h);
  if (it == IconPixels().end()) return nullptr;
  if (cx) *cx = it->second.cx;
  if (cy) *cy = it->second.cy;
  return it->second.px.data();
}

namespace {
struct IconKey {
  HINSTANCE mod;
  UINT id;
  bool operator<(const IconKey& o) const { return mod != o.mod ? mod < o.mod : id < o.id; }
};
// Pixels by module and resource id, kept apart from the handle table because they are registered
// before any handle exists. ZkAttachIconPixels copies them across.
std::map<IconKey, IconData>& RegisteredIconPixels() {
  static auto* m = new std::map<IconKey, IconData>();
  return *m;
}
}  // namespace

void AfxRegisterIconPixels(HINSTANCE mod, UINT id, int cx, int cy, const DWORD* px) {
  AfxRegisterIcon(mod, id, cx, cy);
  // The size is registered even when no usable pixels are given; only the pixel entry is skipped.
  if (cx <= 0 || cy <= 0 || !px) return;
  IconData d;
  d.cx = cx;
  d.cy = cy;
  d.px.assign(px, px + (size_t)cx * cy);
  RegisteredIconPixels()[IconKey{mod, id}] = d;
}

// Pixels of an icon loaded from a registered resource: looked up by the
// icon's size among the registered ones of the same module when not attached yet.
static const IconData* IconOf(HICON h) {
  // The search is by handle alone, so registered pixels are found only once ZkAttachIconPixels has
  // stored them under that handle.
  auto it = IconPixels().find(h);
  if (it != IconPixels().end()) return &it->second;
  return nullptr;
}

// Attaches registered pixels when a module's icon is loaded (called from the resource layer).
void ZkAttachIconPixels(HICON h, HINSTANCE mod, UINT id) {
  auto it = RegisteredIconPixels().find(IconKey{mod, id});
  // The entry is copied, so registering the same id again later does not alter icons already
  // attached.
  if (h && it != RegisteredIconPixels().end()) IconPixels()[h] = it->second;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON hi, int cx, int cy, UINT, HBRUSH flicker, UINT flags) {
  ZkDcState* d = ZkDc(hdc);
  int icx = 32, icy = 32;
  if (!d || !ZkIconSize(hi, &icx, &icy)) return FALSE;
  // A zero width or height means the system icon size with DI_DEFAULTSIZE, and otherwise the
  // icon's own size. Each is resolved separately.
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icx;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icy;
  RECT box = ZkDcRect(d, RECT{x, y, x + cx, y + cy});
  ZkDcNote(d, L"DrawIcon", box, 0, 0, flags);
  bool rec = d->recording;
  d->recording = false;
  if (flicker) {
    RECT r{x, y, x + cx, y + cy};
    FillRect(hdc, &r, flicker);
  }
  const IconData* px = IconOf(hi);
  if (!px) {
    // an icon without pixels: a framed square, so that it can be seen
    RECT r{x, y, x + cx, y + cy};
    FrameRect(hdc, &r, (HBRUSH)GetStockObject(GRAY_BRUSH));
  } else {
    // Device size of the target, which can differ from cx and cy under a mapping mode. The loops
    // run over target pixels, so scaling leaves no gaps.
    int dw = box.right - box.left, dh = box.bottom - box.top;
    int s = 0, w = 0, hh = 0;
    DWORD* dst = ZkDcBits(d, &s, &w, &hh);
    for (int yy = 0; yy < dh; ++yy)
      for (int xx = 0; xx < dw; ++xx) {
        // Nearest-neighbour sampling: a 32-pixel icon drawn 16 wide uses source columns 0, 2, 4
        // and so on, while at 64 wide each column is used twice.
        DWORD v = px->px[(size_t)(yy * px->cy / dh) * px->cx + (size_t)(xx * px->cx / dw)];
        unsigned a = (flags & DI_IMAGE) || !(flags & DI_MASK) ? v >> 24 : 255;
        if ((flags & DI_NORMAL) == DI_MASK) v = a ? 0 : 0xFFFFFF;
        if (!a) continue;
        int dx = box.left + xx, dy = box.top + yy;
        // Pixels are written straight into the surface memory, which bypasses the drawing
        // library's clipping, so the clip is tested here for each one.
        if (!zkrgn::Contains(ZkDcClip(d), dx, dy)) continue;
        if (dst) {
          // The clip uses device coordinates but the memory uses surface coordinates, hence the
          // shift by org and a separate bounds check.
          int sx = dx + d->org.x, sy = dy + d->org.y;
          if (sx < 0 || sy < 0 || sx >= w || sy >= hh) continue;
          DWORD& D = dst[(size_t)sy * s + sx];
          DWORD out = 0;
          for (int sh = 0; sh < 24; sh += 8) {
            // Blends each channel by alpha with rounding. Source 200 at alpha 128 over 100 gives
            // (25600 + 12700 + 127) / 255 = 150. The loop stops at bit 24, so the top byte stays
            // clear.
            unsigned c = ((v >> sh) & 0xFF) * a + ((D >> sh) & 0xFF) * (255 - a);
            out |= (DWORD)((c + 127) / 255) << sh;
          }
          D = out;
        } else {
          // Without pixel access nothing can be blended, so any pixel with non-zero alpha is
          // painted in its full colour.
          ZkDcFillDevRect(d, RECT{dx, dy, dx + 1, dy + 1}, RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
        }
      }
    if (dst) ZkDcDirty(d);
  }
  d->recording = rec;
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON h) { return DrawIconEx(hdc, x, y, h, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE); }

// --- DIBs -------------------------------------------------------------------------------------------------
namespace {

// Pixels of a DIB (header, colour table, bits) top-down; false when malformed.
bool DecodeDib(const BITMAPINFOHEADER* bh, const void* bitsIn, size_t avail, int& w, int& h, std::vector<DWORD>& out) {
  if (!bh || bh->biSize < sizeof(BITMAPINFOHEADER) || bh->biPlanes != 1) return false;
  if (bh->biCompression != BI_RGB && bh->biCompression != BI_BITFIELDS) return false;
  int bpp = bh->biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  w = bh->biWidth;
  h = bh->biHeight < 0 ? -bh->biHeight : bh->biHeight;
  bool topDown = bh->biHeight < 0;
  // The product is taken in 64 bits so that it cannot overflow before being compared with the cap
  // of 67,108,864 pixels.
  if (w <= 0 || h <= 0 || (long long)w * h > (1LL << 26)) return false;
  // A biClrUsed of zero means a full table: 2, 16 or 256 entries for 1, 4 or 8 bits per pixel.
  size_t colors = bpp <= 8 ? (bh->biClrUsed ? bh->biClrUsed : (1u << bpp)) : 0;
  if (colors > 256) return false;
  // The table is found through biSize rather than the size of the struct, so longer header
  // versions work too.
  const RGBQUAD* table = (const RGBQUAD*)((const char*)bh + bh->biSize);
  const unsigned char* bits = bitsIn ? (const unsigned char*)bitsIn
                                     : (const unsigned char*)table + colors * sizeof(RGBQUAD) +
                                           (bh->biCompression == BI_BITFIELDS ? 12 : 0);
  // DIB rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which gives a stride of 16
  // bytes.
  size_t stride = (((size_t)w * bpp + 31) / 32) * 4;
  size_t need = stride * h;
  if (avail != (size_t)-1) {
    size_t head = (size_t)((const unsigned char*)bits - (const unsigned char*)bh);
    // avail < head has to be tested first, because the unsigned subtraction after it would
    // otherwise wrap to a huge number.
    if (!bitsIn && (avail < head || avail - head < need)) return false;
  }
  out.assign((size_t)w * h, 0);
  for (int y = 0; y < h; ++y) {
    // Bottom-up DIBs store the last row first: with h = 10, output row 0 is read from stored row
    // 9.
    const unsigned char* row = bits + stride * (size_t)(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      DWORD v = 0;
      // Bytes are stored blue, green, red. For 32-bit pixels the fourth byte is dropped, so no
      // alpha is carried over.
      if (bpp == 24) v = (DWORD)row[x * 3] | ((DWORD)row[x * 3 + 1] << 8) | ((DWORD)row[x * 3 + 2] << 16);
      else if (bpp == 32) v = (DWORD)row[x * 4] | ((DWORD)row[x * 4 + 1] << 8) | ((DWORD)row[x * 4 + 2] << 16);
      else {
        // The leftmost pixel sits in the highest bits: at 4 bits an even x takes the upper half of
        // the byte, and at 1 bit x = 0 is bit 7.
        unsigned idx = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (row[x / 8] >> (7 - x % 8)) & 1;
        // An index beyond a shortened colour table is not looked up and leaves the pixel black.
        if (idx < colors) v = (DWORD)table[idx].rgbBlue | ((DWORD)table[idx].rgbGreen << 8) | ((DWORD)table[idx].rgbRed << 16);
      }
      out[(size_t)y * w + x] = v;
    }
  }
  return true;
}

}  // namespace

HBITMAP ZkBitmapFromPackedDib(const void* dib, size_t size) {
  // A known size must cover at least the basic header, because DecodeDib reads its fields before
  // it looks at the size.
  if (!dib || (size != (size_t)-1 && size < sizeof(BITMAPINFOHEADER))) return nullptr;
  int w = 0, h = 0;
  std::vector<DWORD> px;
  if (!DecodeDib((const BITMAPINFOHEADER*)dib, nullptr, size, w, h, px)) return nullptr;
  return CreateBitmap(w, h, 1, 32, px.data());
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* bh, DWORD init, const void* bits, const BITMAPINFO* bi, UINT) {
  if (!bh) return nullptr;
  int w = bh->biWidth, h = bh->biHeight < 0 ? -bh->biHeight : bh->biHeight;
  // Without initial bits only the dimensions in bh matter. With them, DecodeDib overwrites w and h
  // from the header in bi, which then decides the size.
  if (!(init & CBM_INIT) || !bits || !bi) return CreateBitmap(w, h, 1, 32, nullptr);
  std::vector<DWORD> px;
  if (!DecodeDib(&bi->bmiHeader, bits, (size_t)-1, w, h, px)) return nullptr;
  return CreateBitmap(w, h, 1, 32, px.data());
}

int StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* bi, UINT, DWORD rop) {
  if (!bi || !bits) return 0;
  int w = 0, h = 0;
  std::vector<DWORD> px;
  if (!DecodeDib(&bi->bmiHeader, bits, (size_t)-1, w, h, px)) return 0;
  // The decoded picture goes through a temporary bitmap and memory DC, so that StretchBlt does the
  // scaling, mapping and raster operation.
  HBITMAP bmp = CreateBitmap(w, h, 1, 32, px.data());
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, bmp);
  // DIB source rows count from the bottom for bottom-up DIBs
  int sy = bi->bmiHeader.biHeight > 0 ? h - ys - hs : ys;
  // sy is the source top counted from above: for a bottom-up DIB of 100 rows with ys = 10 and hs =
  // 20 it is 70.
  BOOL ok = StretchBlt(hdc, xd, yd, wd, hd, mem, xs, sy, ws, hs, rop);
  // The bitmap must be selected out of the memory DC before it can be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  return ok ? hs : 0;
}

int SetDIBitsToDevice(HDC hdc, int xd, int yd, DWORD w, DWORD h, int xs, int ys, UINT, UINT lines, const void* bits,
                      const BITMAPINFO* bi, UINT use) {
  // Source and target sizes are the same, so this is a plain copy without scaling as long as the
  // DC maps units one to one.
  return StretchDIBits(hdc, xd, yd, (int)w, (int)h, xs, ys, (int)w, (int)h, bits, bi, use, SRCCOPY) ? (int)lines : 0;
}

HBITMAP CreateMappedBitmap(HINSTANCE inst, INT_PTR id, UINT, LPCOLORMAP maps, int n) {
  HBITMAP src = LoadBitmapW(inst, MAKEINTRESOURCE(id));
  if (!src) return nullptr;
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(src, &cx, &cy);
  // px belongs to src, so src may be deleted only after its pixels are in the new bitmap, which is
  // then recoloured in place.
  HBITMAP out = CreateBitmap(cx, cy, 1, 32, px);
  DeleteObject(src);
  ZkPixels* bits = ZkBitmapVector(out, &cx, &cy);
  if (!bits) return out;
  std::vector<COLORMAP> table;
  // A caller's table replaces the default one entirely. The default turns black and the standard
  // greys and white into the current button colours.
  if (maps && n > 0) table.assign(maps, maps + n);
  else
    table = {{RGB(0, 0, 0), GetSysColor(COLOR_BTNTEXT)},
             {RGB(128, 128, 128), GetSysColor(COLOR_BTNSHADOW)},
             {RGB(192, 192, 192), GetSysColor(COLOR_BTNFACE)},
             {RGB(255, 255, 255), GetSysColor(COLOR_BTNHIGHLIGHT)}};
  for (DWORD& v : *bits) {
    // Pixels hold red in the high byte and COLORREF holds it in the low byte, so the value is
    // swapped for the comparison and swapped back when written.
    COLORREF c = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    for (const COLORMAP& m : table)
      if ((m.from & 0xFFFFFF) == c) {
        v = ((m.to & 0xFF) << 16) | (m.to & 0xFF00) | ((m.to >> 16) & 0xFF);
        // The first matching entry wins, and stopping here keeps a replaced colour from being
        // mapped a second time.
        break;
      }
  }
  return out;
}

// --- rectangles -------------------------------------------------------------------------------------------
BOOL SetRect(LPRECT r, int l, int t, int rr, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rr, b};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Moves each side outwards, so the width grows by 2 * dx. Negative amounts shrink the rectangle
// and can turn it inside out, which IsRectEmpty reports as empty.
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
// A null pointer counts as empty, and so does a rectangle whose sides have crossed.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// The right and bottom sides are outside, so two rectangles sharing a side never both contain a
// point.
BOOL PtInRect(const RECT* r, POINT p) { return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // The result is built in a local first, so d may be the same rectangle as a or b.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // An empty rectangle is ignored rather than merged; otherwise an empty one at (0, 0) would
  // stretch the union to the origin.
  if (IsRectEmpty(a)) *d = *b;
  else if (IsRectEmpty(b)) *d = *a;
  else *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(d);
}
