// Metafile bytes (WMF, placeable or not, and EMF) replayed through the
// window layer's GDI calls into one of its enhanced metafiles, so that a
// picture read from disk plays like one recorded in process. The bytes are
// untrusted: every count and size is checked against what is left.
#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "metaplay.h"

namespace {

// The byte readers assemble little-endian values one byte at a time, so the pointer may be
// unaligned. They check no length; callers must have done that first.
uint16_t U16(const BYTE* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
int16_t S16(const BYTE* p) { return (int16_t)U16(p); }
// The top byte is widened to unsigned before the shift, because shifting it as an int could run
// into the sign bit.
uint32_t U32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
int32_t S32(const BYTE* p) { return (int32_t)U32(p); }

const uint32_t kPlaceableKey = 0x9AC6CDD7;
const int kMaxSavedDc = 64;          // SAVEDC nesting
const size_t kMaxRecords = 4u << 20;  // records of one picture
const uint32_t kMaxObjects = 65535;

// The file's own mapping (logical to its device) and where its device sits
// in the recording: recording pixel = outer * device + offset.
struct Mapping {
  // When set, X and Y ignore both extents and only move the origin; one logical unit is then one
  // device unit before the outer scale.
  bool text = true;  // MM_TEXT: no extents
  double wox = 0, woy = 0, wex = 1, wey = 1;
  double vox = 0, voy = 0, vex = 1, vey = 1;
  // The outer scale and offset. PlayMetafileBytes sets them once per picture and no record changes
  // them, while the window and viewport fields above follow the file's records.
  double kx = 1, ky = 1, ox = 0, oy = 0;

  double X(double x) const {
    // With wox 100, wex 200, vex 400 and vox 0, x = 150 gives (150 - 100) * 400 / 200 = 100 device
    // units, then kx and ox apply. The zero test keeps the division defined.
    double d = text ? x - wox + vox : (x - wox) * vex / (wex ? wex : 1) + vox;
    return d * kx + ox;
  }
  double Y(double y) const {
    double d = text ? y - woy + voy : (y - woy) * vey / (wey ? wey : 1) + voy;
    return d * ky + oy;
  }
  // Lengths (pen widths, font heights) along each axis.
  double SX() const { return std::fabs((text ? 1.0 : vex / (wex ? wex : 1)) * kx); }
  // The absolute value matters because a negative extent mirrors the axis, while a pen width or
  // font height needs a plain length.
  double SY() const { return std::fabs((text ? 1.0 : vey / (wey ? wey : 1)) * ky); }
  POINT P(double x, double y) const {
    double a = X(x), b = Y(y);
    // Rounds to whole pixels. The limit of 1e8 either way keeps the result inside a LONG however
    // far the file's extents stretch a coordinate.
    auto clamp = [](double v) { return (LONG)std::lround(std::max(-1e8, std::min(1e8, v))); };
    return POINT{clamp(a), clamp(b)};
  }
};

// What a picture holds while it plays: the recording DC, the object table,
// the mapping and its saved copies.
struct Player {
  // The DC gets no mapping of its own: every coordinate is turned into recording pixels by map
  // before it reaches GDI.
  HDC dc = nullptr;
  Mapping map;
  std::vector<Mapping> saved;
  std::vector<HGDIOBJ> objects;  // null: free slot
  std::vector<bool> used;        // slot taken (also by objects we do not make)
  // The current position, already in recording pixels. A later change of window therefore does not
  // move a point that was set earlier.
  POINT cur{0, 0};

  ~Player() {
    // Objects are made only after the DC exists, so without a DC there is nothing to free.
    if (!dc) return;
    // GDI does not delete a pen, brush or font that is still selected, so stock objects take their
    // places before the loop below.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (HGDIOBJ o : objects)
      if (o) DeleteObject(o);
  }
  // Takes ownership of o in every case: it is stored in the slot or, when the slot is outside the
  // table, deleted at once. A null o still marks the slot as taken.
  bool Put(size_t slot, HGDIOBJ o) {
    if (slot >= objects.size()) {
      if (o) DeleteObject(o);
      return false;
    }
    if (objects[slot]) DeleteObject(objects[slot]);
    objects[slot] = o;
    used[slot] = true;
    return true;
  }
  // WMF: the lowest free slot.
  bool Add(HGDIOBJ o) {
    // The search goes by used and not by objects, because a slot may be taken and yet hold null.
    for (size_t i = 0; i < used.size(); ++i)
      if (!used[i]) return Put(i, o);
    if (o) DeleteObject(o);
    return false;
  }
  void Select(size_t slot) {
    // A slot holding null leaves the current selection alone, so selecting a palette or region
    // placeholder has no effect.
    if (slot < objects.size() && objects[slot]) SelectObject(dc, objects[slot]);
  }
  void Delete(size_t slot) {
    if (slot >= objects.size()) return;
    HGDIOBJ o = objects[slot];
    if (o) {
      // never delete what the DC still holds
      if (GetCurrentObject(dc, OBJ_PEN) == o) SelectObject(dc, GetStockObject(BLACK_PEN));
      if (GetCurrentObject(dc, OBJ_BRUSH) == o) SelectObject(dc, GetStockObject(WHITE_BRUSH));
      if (GetCurrentObject(dc, OBJ_FONT) == o) SelectObject(dc, GetStockObject(SYSTEM_FONT));
      DeleteObject(o);
    }
    // The slot is released even when it held only a placeholder, so that Add can hand it out again
    // as the file expects.
    objects[slot] = nullptr;
    used[slot] = false;
  }
  bool Save() {
    // Too deep a nesting is reported as failure, and both players then give up on the picture.
    if ((int)saved.size() >= kMaxSavedDc) return false;
    // SaveDC covers pens, colours and modes but knows nothing of map, so the two are pushed
    // together and must stay at equal depth.
    saved.push_back(map);
    SaveDC(dc);
    return true;
  }
  void Restore(int n) {
    // n < 0: that many levels back
    if (n >= 0 || saved.empty()) return;
    // Going back further than was saved is cut to what there is. With three levels saved and n =
    // -2, map becomes saved[1], one level stays, and the DC goes back two as well.
    size_t back = std::min(saved.size(), (size_t)-n);
    map = saved[saved.size() - back];
    saved.resize(saved.size() - back);
    RestoreDC(dc, -(int)back);
  }
  // A thin (cosmetic) pen stays one screen pixel wide at the picture's own
  // size, whatever the recording's resolution.
  int thin = 1;
  HPEN Pen(UINT style, double width, COLORREF c) const {
    // Width is scaled with the mapping in force when the pen is made; later window changes do not
    // alter it. Width 0 and anything scaling below thin come out as thin, and 1e4 is the upper
    // limit.
    int w = std::max(thin, (int)std::lround(std::min(1e4, std::max(0.0, width) * map.SX())));
    // The mask leaves only the line style, since an extended pen's style word also carries type,
    // cap and join bits. The colour keeps its three RGB bytes.
    return CreatePen((int)(style & PS_STYLE_MASK), w, c & 0xFFFFFF);
  }
  HFONT Font(LOGFONTW lf) const {
    double h = std::min(1e5, std::fabs((double)lf.lfHeight) * map.SY());
    // The sign is kept because GDI reads a negative height as character height and a positive one
    // as cell height. Zero stays zero, which asks for the default size.
    lf.lfHeight = lf.lfHeight < 0 ? -(LONG)std::lround(h) : (LONG)std::lround(h);
    lf.lfWidth = (LONG)std::lround(std::min(1e5, std::fabs((double)lf.lfWidth) * map.SX()));
    return CreateFontIndirectW(&lf);
  }
  void Poly(const std::vector<POINT>& pts, bool polygon) {
    // One point makes no line, and an empty vector has no data to pass on.
    if (pts.size() < 2) return;
    if (polygon) Polygon(dc, pts.data(), (int)pts.size());
    else Polyline(dc, pts.data(), (int)pts.size());
  }
  void Text(double x, double y, const std::wstring& s, UINT options, const RECT* clip) {
    POINT p = map.P(x, y);
    RECT r;
    if (clip) {
      POINT a = map.P(clip->left, clip->top), b = map.P(clip->right, clip->bottom);
      // Mapping can mirror an axis, which would swap left with right or top with bottom, so the
      // corners are put in order again.
      r = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    // Only the two flags that use the rectangle are passed on, and only when there is one. No
    // spacing array is given, so the advances come from the selected font.
    ExtTextOutW(dc, p.x, p.y, clip ? options & (ETO_OPAQUE | ETO_CLIPPED) : 0, clip ? &r : nullptr, s.c_str(),
                (UINT)s.size(), nullptr);
  }
};

// ---- WMF ------------------------------------------------------------------------------------

enum : uint16_t {
  WENDOFFILE = 0x0000, WSAVEDC = 0x001E, WCREATEPALETTE = 0x00F7, WSETBKMODE = 0x0102, WSETMAPMODE = 0x0103,
  WSETROP2 = 0x0104, WSETPOLYFILLMODE = 0x0106, WRESTOREDC = 0x0127, WSELECTOBJECT = 0x012D,
  WSETTEXTALIGN = 0x012E, WDIBCREATEPATTERNBRUSH = 0x0142, WDELETEOBJECT = 0x01F0,
  WCREATEPATTERNBRUSH = 0x01F9, WSETBKCOLOR = 0x0201, WSETTEXTCOLOR = 0x0209, WSETWINDOWORG = 0x020B,
  WSETWINDOWEXT = 0x020C, WOFFSETWINDOWORG = 0x020F, WLINETO = 0x0213, WMOVETO = 0x0214,
  WCREATEPENINDIRECT = 0x02FA, WCREATEFONTINDIRECT = 0x02FB, WCREATEBRUSHINDIRECT = 0x02FC,
  WPOLYGON = 0x0324, WPOLYLINE = 0x0325, WELLIPSE = 0x0418, WRECTANGLE = 0x041B, WTEXTOUT = 0x0521,
  WPOLYPOLYGON = 0x0538, WCREATEREGION = 0x06FF, WARC = 0x0817, WPIE = 0x081A, WCHORD = 0x0830,
  WEXTTEXTOUT = 0x0A32,
};

std::wstring Ansi(const BYTE* p, size_t n) {
  std::string s((const char*)p, n);
  // The input needs no terminator: n limits the read and the first NUL, if there is one, ends the
  // text. Face names rely on this, as their field may be padded.
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return ZkFromAnsi(s);
}

// Plays WMF records from d[p..n). false: malformed.
bool PlayWmf(Player& pl, const BYTE* d, size_t n, size_t p) {
  size_t records = 0;
  while (true) {
    // A record header is six bytes, a 32-bit size and a 16-bit function. Once this test has
    // passed, n - p below cannot wrap.
    if (p + 6 > n || ++records > kMaxRecords) return false;  // no end record: truncated
    uint32_t size = U32(d + p);
    uint16_t fn = U16(d + p + 4);
    // Sizes count 16-bit words, header included, so 3 is the smallest. Halving what is left,
    // instead of doubling size, avoids overflow.
    if (size < 3 || (size_t)size > (n - p) / 2) return false;  // a size past the end
    const BYTE* a = d + p + 6;
    const size_t len = (size_t)size * 2 - 6;
    // Fixed-size state and shape records that are too short are skipped. Records that create
    // objects, or whose layout depends on a count or on flags, end the play as malformed.
    auto need = [&](size_t k) { return len >= k; };
    if (fn == WENDOFFILE) return true;
    switch (fn) {
      case WSAVEDC:
        if (!pl.Save()) return false;
        break;
      case WRESTOREDC:
        if (need(2)) pl.Restore(S16(a));
        break;
      case WSETBKMODE:
        if (need(2)) SetBkMode(pl.dc, U16(a));
        break;
      case WSETROP2:
        if (need(2)) SetROP2(pl.dc, U16(a));
        break;
      case WSETPOLYFILLMODE:
        if (need(2)) SetPolyFillMode(pl.dc, U16(a));
        break;
      case WSETTEXTALIGN:
        // TA_UPDATECP would make text start at the DC's own position, which is not kept in step
        // with cur, so text is placed by its coordinates instead.
        if (need(2)) SetTextAlign(pl.dc, U16(a) & ~TA_UPDATECP);
        break;
      case WSETBKCOLOR:
        if (need(4)) SetBkColor(pl.dc, U32(a) & 0xFFFFFF);
        break;
      case WSETTEXTCOLOR:
        if (need(4)) SetTextColor(pl.dc, U32(a) & 0xFFFFFF);
        break;
      case WSETMAPMODE:
        break;  // the picture's frame fixes the mapping
      case WSETWINDOWORG:
        if (need(4)) {
          // WMF stores parameters in reverse order of the GDI call, so y comes before x here and
          // in the other point-like records.
          pl.map.woy = S16(a);
          pl.map.wox = S16(a + 2);
        }
        break;
      case WOFFSETWINDOWORG:
        if (need(4)) {
          pl.map.woy += S16(a);
          pl.map.wox += S16(a + 2);
        }
        break;
      case WSETWINDOWEXT:
        // A zero extent is ignored and the previous one stays, since the extents are divisors in
        // the mapping.
        if (need(4) && S16(a) != 0 && S16(a + 2) != 0) {
          pl.map.wey = S16(a);
          pl.map.wex = S16(a + 2);
        }
        break;
      case WMOVETO:
        if (need(4)) pl.cur = pl.map.P(S16(a + 2), S16(a));
        break;
      case WLINETO:
        if (need(4)) {
          POINT q = pl.map.P(S16(a + 2), S16(a));
          // The DC's position is set just before each line, because a move record only updates
          // cur.
          MoveToEx(pl.dc, pl.cur.x, pl.cur.y, nullptr);
          LineTo(pl.dc, q.x, q.y);
          pl.cur = q;
        }
        break;
      case WPOLYLINE:
      case WPOLYGON: {
        if (!need(2)) return false;
        size_t cnt = U16(a);
        // Two bytes of count and four for each point. Unlike single coordinates, points in an
        // array are stored x first.
        if (2 + cnt * 4 > len) return false;
        std::vector<POINT> pts;
        for (size_t i = 0; i < cnt; ++i) pts.push_back(pl.map.P(S16(a + 2 + i * 4), S16(a + 4 + i * 4)));
        pl.Poly(pts, fn == WPOLYGON);
        break;
      }
      case WPOLYPOLYGON: {
        if (!need(2)) return false;
        // The layout is a count of polygons, one 16-bit point count for each, then all points in
        // one run. Two polygons of 3 and 4 points put the points at byte 6 and need 6 + 7 * 4 = 34
        // bytes.
        size_t polys = U16(a), at = 2 + polys * 2;
        if (at > len) return false;
        std::vector<INT> counts;
        size_t total = 0;
        for (size_t i = 0; i < polys; ++i) {
          counts.push_back(U16(a + 2 + i * 2));
          total += counts.back();
        }
        if (at + total * 4 > len) return false;
        std::vector<POINT> pts;
        for (size_t i = 0; i < total; ++i) pts.push_back(pl.map.P(S16(a + at + i * 4), S16(a + at + 2 + i * 4)));
        if (polys) PolyPolygon(pl.dc, pts.data(), counts.data(), (int)polys);
        break;
      }
      case WRECTANGLE:
      case WELLIPSE:
        if (need(8)) {
          // The corners are stored bottom, right, top, left.
          POINT lt = pl.map.P(S16(a + 6), S16(a + 4)), rb = pl.map.P(S16(a + 2), S16(a));
          if (fn == WRECTANGLE) Rectangle(pl.dc, lt.x, lt.y, rb.x, rb.y);
          else Ellipse(pl.dc, lt.x, lt.y, rb.x, rb.y);
        }
        break;
      case WARC:
      case WPIE:
      case WCHORD:
        if (need(16)) {
          // Stored backwards from the call: end point, start point, then bottom, right, top and
          // left.
          POINT e = pl.map.P(S16(a + 2), S16(a)), s = pl.map.P(S16(a + 6), S16(a + 4));
          POINT rb = pl.map.P(S16(a + 10), S16(a + 8)), lt = pl.map.P(S16(a + 14), S16(a + 12));
          auto f = fn == WARC ? Arc : fn == WPIE ? Pie : Chord;
          f(pl.dc, lt.x, lt.y, rb.x, rb.y, s.x, s.y, e.x, e.y);
        }
        break;
      case WTEXTOUT: {
        if (!need(2)) return false;
        // The string is padded to an even length and the position follows it. Five characters take
        // six bytes, so y is at byte 8 and x at byte 10, and the record needs 12.
        size_t cnt = U16(a), padded = (cnt + 1) & ~(size_t)1;
        if (2 + padded + 4 > len) return false;
        pl.Text(S16(a + 4 + padded), S16(a + 2 + padded), Ansi(a + 2, cnt), 0, nullptr);
        break;
      }
      case WEXTTEXTOUT: {
        if (!need(8)) return false;
        int y = S16(a), x = S16(a + 2);
        size_t cnt = U16(a + 4);
        UINT options = U16(a + 6);
        size_t at = 8;
        RECT r{0, 0, 0, 0};
        // The rectangle is in the record only when one of these flags is set, so the flags also
        // decide whether the text starts at byte 8 or 16.
        bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        if (hasRect) {
          if (!need(16)) return false;
          // The rectangle runs left, top, right, bottom, although the position before it is y
          // first.
          r = RECT{S16(a + 8), S16(a + 10), S16(a + 12), S16(a + 14)};
          at = 16;
        }
        if (at + cnt > len) return false;
        pl.Text(x, y, Ansi(a + at, cnt), options, hasRect ? &r : nullptr);
        break;
      }
      case WCREATEPENINDIRECT:
        // Failure must stop the play: WMF objects are known by the slot they land in, so a skipped
        // creation would shift the numbers of those that follow.
        if (!need(10) || !pl.Add(pl.Pen(U16(a), S16(a + 2), U32(a + 6)))) return false;
        break;
      case WCREATEBRUSHINDIRECT: {
        if (!need(8)) return false;
        LOGBRUSH lb{U16(a), U32(a + 2) & 0xFFFFFF, U16(a + 6)};
        if (lb.lbStyle != BS_NULL) lb.lbStyle = BS_SOLID;  // hatches and patterns as solid
        if (!pl.Add(CreateBrushIndirect(&lb))) return false;
        break;
      }
      case WCREATEFONTINDIRECT: {
        if (!need(18)) return false;
        LOGFONTW lf{};
        lf.lfHeight = S16(a);
        lf.lfWidth = S16(a + 2);
        lf.lfEscapement = S16(a + 4);
        lf.lfOrientation = S16(a + 6);
        lf.lfWeight = S16(a + 8);
        lf.lfItalic = a[10];
        lf.lfUnderline = a[11];
        lf.lfStrikeOut = a[12];
        lf.lfCharSet = a[13];
        // The name field may be shorter than 32 bytes, so the read is limited to what the record
        // holds.
        std::wstring face = Ansi(a + 18, std::min<size_t>(32, len - 18));
        wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        if (!pl.Add(pl.Font(lf))) return false;
        break;
      }
      case WCREATEPALETTE:
      case WCREATEPATTERNBRUSH:
      case WDIBCREATEPATTERNBRUSH:
      case WCREATEREGION:
        // objects we do not draw with still take their slot
        if (!pl.Add(nullptr)) {
          // Add(nullptr) fails only when the table is full
          bool full = std::find(pl.used.begin(), pl.used.end(), false) == pl.used.end();
          if (full) return false;
        }
        break;
      case WSELECTOBJECT:
        if (need(2)) pl.Select(U16(a));
        break;
      case WDELETEOBJECT:
        if (need(2)) pl.Delete(U16(a));
        break;
      default:
        break;  // records we do not draw are skipped
    }
    p += (size_t)size * 2;
  }
}

// ---- EMF ------------------------------------------------------------------------------------

enum : uint32_t {
  EHEADER = 1, EPOLYGON = 3, EPOLYLINE = 4, ESETWINDOWEXTEX = 9, ESETWINDOWORGEX = 10,
  ESETVIEWPORTEXTEX = 11, ESETVIEWPORTORGEX = 12, EEOF = 14, ESETMAPMODE = 17, ESETBKMODE = 18,
  ESETPOLYFILLMODE = 19, ESETROP2 = 20, ESETTEXTALIGN = 22, ESETTEXTCOLOR = 24, ESETBKCOLOR = 25,
  EMOVETOEX = 27, ESAVEDC = 33, ERESTOREDC = 34, ESELECTOBJECT = 37, ECREATEPEN = 38,
  ECREATEBRUSHINDIRECT = 39, EDELETEOBJECT = 40, EELLIPSE = 42, ERECTANGLE = 43, ELINETO = 54,
  EEXTCREATEFONTINDIRECTW = 82, EEXTTEXTOUTW = 84, EPOLYGON16 = 86, EPOLYLINE16 = 87, EEXTCREATEPEN = 95,
};

bool PlayEmf(Player& pl, const BYTE* d, size_t n, size_t p) {
  size_t records = 0;
  while (true) {
    if (p + 8 > n || ++records > kMaxRecords) return false;
    uint32_t type = U32(d + p), size = U32(d + p + 4);
    // EMF sizes are in bytes, include the eight-byte header and are multiples of four.
    if (size < 8 || size % 4 || size > n - p) return false;
    const BYTE* a = d + p + 8;
    const size_t len = size - 8;
    auto need = [&](size_t k) { return len >= k; };
    if (type == EEOF) return true;
    switch (type) {
      case ESETMAPMODE:
        // The other modes all go through the window and viewport extents.
        if (need(4)) pl.map.text = U32(a) == MM_TEXT;
        break;
      case ESETWINDOWEXTEX:
        if (need(8) && S32(a) && S32(a + 4)) {
          pl.map.wex = S32(a);
          pl.map.wey = S32(a + 4);
        }
        break;
      case ESETWINDOWORGEX:
        if (need(8)) {
          pl.map.wox = S32(a);
          pl.map.woy = S32(a + 4);
        }
        break;
      case ESETVIEWPORTEXTEX:
        if (need(8) && S32(a) && S32(a + 4)) {
          pl.map.vex = S32(a);
          pl.map.vey = S32(a + 4);
        }
        break;
      case ESETVIEWPORTORGEX:
        if (need(8)) {
          pl.map.vox = S32(a);
          pl.map.voy = S32(a + 4);
        }
        break;
      case ESETBKMODE:
        if (need(4)) SetBkMode(pl.dc, (int)U32(a));
        break;
      case ESETPOLYFILLMODE:
        if (need(4)) SetPolyFillMode(pl.dc, (int)U32(a));
        break;
      case ESETROP2:
        if (need(4)) SetROP2(pl.dc, (int)U32(a));
        break;
      case ESETTEXTALIGN:
        if (need(4)) SetTextAlign(pl.dc, U32(a) & ~TA_UPDATECP);
        break;
      case ESETTEXTCOLOR:
        if (need(4)) SetTextColor(pl.dc, U32(a) & 0xFFFFFF);
        break;
      case ESETBKCOLOR:
        if (need(4)) SetBkColor(pl.dc, U32(a) & 0xFFFFFF);
        break;
      case ESAVEDC:
        if (!pl.Save()) return false;
        break;
      case ERESTOREDC:
        if (need(4)) pl.Restore(S32(a));
        break;
      case EMOVETOEX:
        if (need(8)) pl.cur = pl.map.P(S32(a), S32(a + 4));
        break;
      case ELINETO:
        if (need(8)) {
          POINT q = pl.map.P(S32(a), S32(a + 4));
          MoveToEx(pl.dc, pl.cur.x, pl.cur.y, nullptr);
          LineTo(pl.dc, q.x, q.y);
          pl.cur = q;
        }
        break;
      case EPOLYLINE:
      case EPOLYGON:
      case EPOLYLINE16:
      case EPOLYGON16: {
        if (!need(20)) return false;
        // Sixteen bytes of bounds come before the count. The 16-bit kinds take four bytes a point,
        // the others eight.
        size_t cnt = U32(a + 16), each = (type == EPOLYLINE16 || type == EPOLYGON16) ? 4 : 8;
        // Dividing the space left, instead of multiplying the count, keeps a huge count from
        // overflowing the test.
        if (cnt > (len - 20) / each) return false;
        std::vector<POINT> pts;
        for (size_t i = 0; i < cnt; ++i) {
          const BYTE* q = a + 20 + i * each;
          pts.push_back(each == 4 ? pl.map.P(S16(q), S16(q + 2)) : pl.map.P(S32(q), S32(q + 4)));
        }
        pl.Poly(pts, type == EPOLYGON || type == EPOLYGON16);
        break;
      }
      case ERECTANGLE:
      case EELLIPSE:
        if (need(16)) {
          POINT lt = pl.map.P(S32(a), S32(a + 4)), rb = pl.map.P(S32(a + 8), S32(a + 12));
          if (type == ERECTANGLE) Rectangle(pl.dc, lt.x, lt.y, rb.x, rb.y);
          else Ellipse(pl.dc, lt.x, lt.y, rb.x, rb.y);
        }
        break;
      case EEXTTEXTOUTW: {
        // bounds, graphics mode, scales, then the text record
        if (!need(28 + 40)) return false;
        const BYTE* t = a + 28;
        int x = S32(t), y = S32(t + 4);
        size_t cnt = U32(t + 8), off = U32(t + 12);
        UINT options = U32(t + 16);
        RECT r{S32(t + 20), S32(t + 24), S32(t + 28), S32(t + 32)};
        // The string offset is measured from the start of the record, not from a, so it is
        // compared with size and added to d + p. Each character takes two bytes.
        if (off < 8 || off > size || cnt > (size - off) / 2) return false;
        std::wstring s;
        for (size_t i = 0; i < cnt; ++i) s.push_back((wchar_t)U16(d + p + off + i * 2));
        pl.Text(x, y, s, options, (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &r : nullptr);
        break;
      }
      case ECREATEPEN:
        // EMF names the slot in the record itself, so Put is used and not Add. A slot outside the
        // table ends the play.
        if (!need(20) || !pl.Put(U32(a), pl.Pen(U32(a + 4), S32(a + 8), U32(a + 16)))) return false;
        break;
      case EEXTCREATEPEN:
        // Four words describing an optional bitmap lie between the handle and the pen; they are
        // not used. Style, width and colour are at 20, 24 and 32.
        if (!need(20 + 16) || !pl.Put(U32(a), pl.Pen(U32(a + 20), U32(a + 24), U32(a + 32)))) return false;
        break;
      case ECREATEBRUSHINDIRECT: {
        if (!need(16)) return false;
        LOGBRUSH lb{U32(a + 4), U32(a + 8) & 0xFFFFFF, U32(a + 12)};
        if (lb.lbStyle != BS_NULL) lb.lbStyle = BS_SOLID;
        if (!pl.Put(U32(a), CreateBrushIndirect(&lb))) return false;
        break;
      }
      case EEXTCREATEFONTINDIRECTW: {
        // Four bytes of handle and 92 for a LOGFONTW: 28 of numbers and flags, then 32 wide
        // characters of face name.
        if (!need(4 + 92)) return false;
        const BYTE* f = a + 4;
        LOGFONTW lf{};
        lf.lfHeight = S32(f);
        lf.lfWidth = S32(f + 4);
        lf.lfEscapement = S32(f + 8);
        lf.lfOrientation = S32(f + 12);
        lf.lfWeight = S32(f + 16);
        lf.lfItalic = f[20];
        lf.lfUnderline = f[21];
        lf.lfStrikeOut = f[22];
        lf.lfCharSet = f[23];
        // At most 31 characters are copied, so the zeroed structure always keeps its terminator.
        for (int i = 0; i < LF_FACESIZE - 1; ++i) {
          wchar_t c = (wchar_t)U16(f + 28 + i * 2);
          if (!c) break;
          lf.lfFaceName[i] = c;
        }
        if (!pl.Put(U32(a), pl.Font(lf))) return false;
        break;
      }
      case ESELECTOBJECT:
        if (need(4)) {
          uint32_t ih = U32(a);
          // The top bit marks a stock object and the rest is its index: 0x80000007 is stock object
          // 7, BLACK_PEN.
          if (ih & 0x80000000u) SelectObject(pl.dc, GetStockObject((int)(ih & 0x7FFFFFFF)));
          else pl.Select(ih);
        }
        break;
      case EDELETEOBJECT:
        if (need(4)) pl.Delete(U32(a));
        break;
      default:
        break;
    }
    p += size;
  }
}

}  // namespace

namespace glimmer {

HENHMETAFILE PlayMetafileBytes(const BYTE* d, size_t n, RECT* pBounds, int* pInch) {
  // 18 bytes is a bare WMF header, and it covers the reads that tell the formats apart below.
  if (!d || n < 18) return nullptr;
  Player pl;
  size_t start = 0;
  bool emf = false;
  uint32_t handles = 0;
  RECT bounds{0, 0, 0, 0};
  int inch = 0;
  double wIn = 0, hIn = 0;  // the picture's size in inches (0: not known)
  // the file's own units per recording pixel are set below, once the
  // recording's resolution is chosen
  double fileDpiX = 96, fileDpiY = 96;
  RECT emfFrame{0, 0, 0, 0};
  if (U32(d) == kPlaceableKey) {
    if (n < 22 + 18) return nullptr;
    bounds = RECT{S16(d + 6), S16(d + 8), S16(d + 10), S16(d + 12)};
    inch = U16(d + 14);
    int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    // Negative width or height is accepted and means a mirrored picture; only zero is refused, as
    // it gives neither a size nor a usable extent.
    if (inch <= 0 || w == 0 || h == 0) return nullptr;
    wIn = std::fabs((double)w) / inch;
    hIn = std::fabs((double)h) / inch;
    // window = the bounds until the records say otherwise; it fills the frame
    pl.map.text = false;
    pl.map.wox = bounds.left;
    pl.map.woy = bounds.top;
    pl.map.wex = w;
    pl.map.wey = h;
    start = 22;
  } else if (U32(d) == EHEADER && n >= 88 && memcmp(d + 40, " EMF", 4) == 0) {
    emf = true;
    uint32_t hsize = U32(d + 4);
    if (hsize < 88 || hsize > n || hsize % 4) return nullptr;
    bounds = RECT{S32(d + 8), S32(d + 12), S32(d + 16), S32(d + 20)};
    emfFrame = RECT{S32(d + 24), S32(d + 28), S32(d + 32), S32(d + 36)};
    handles = U16(d + 56);
    int devX = S32(d + 72), devY = S32(d + 76), mmX = S32(d + 80), mmY = S32(d + 84);
    if (emfFrame.right <= emfFrame.left || emfFrame.bottom <= emfFrame.top || devX <= 0 || mmX <= 0 || devY <= 0 ||
        mmY <= 0)
      return nullptr;
    // The frame is in hundredths of a millimetre, 2540 to the inch.
    wIn = (emfFrame.right - (double)emfFrame.left) / 2540.0;
    hIn = (emfFrame.bottom - (double)emfFrame.top) / 2540.0;
    // A reference device 1920 pixels and 508 mm wide gives 1920 * 25.4 / 508 = 96 pixels an inch.
    fileDpiX = devX * 25.4 / mmX;  // the file's reference pixels
    fileDpiY = devY * 25.4 / mmY;
    start = hsize;
  } else if ((U16(d) == 1 || U16(d) == 2) && U16(d + 2) == 9) {
    // a plain WMF: its first window is its picture, at 96 units an inch
    bool org = false, ext = false;
    for (size_t q = 18; q + 6 <= n;) {
      uint32_t size = U32(d + q);
      uint16_t fn = U16(d + q + 4);
      // The scan only looks for a window, so a bad record just ends it; PlayWmf meets the same
      // record later and rejects the file.
      if (size < 3 || (size_t)size > (n - q) / 2 || fn == WENDOFFILE) break;
      // Five words are the header and two parameters. Only the first origin and the first extent
      // count.
      if (fn == WSETWINDOWORG && size >= 5 && !org) {
        bounds.top = S16(d + q + 6);
        bounds.left = S16(d + q + 8);
        org = true;
      } else if (fn == WSETWINDOWEXT && size >= 5 && !ext) {
        bounds.bottom = S16(d + q + 6);
        bounds.right = S16(d + q + 8);
        ext = true;
      }
      q += (size_t)size * 2;
    }
    if (ext && bounds.right && bounds.bottom) {
      // Until here right and bottom held the extent. The origin is added after the scan because
      // the two records may come in either order.
      bounds.right += bounds.left;
      bounds.bottom += bounds.top;
      wIn = std::fabs((double)bounds.right - bounds.left) / 96.0;
      hIn = std::fabs((double)bounds.bottom - bounds.top) / 96.0;
      pl.map.text = false;
    } else {
      bounds = RECT{0, 0, 0, 0};
    }
  } else {
    return nullptr;
  }
  if (!emf) {
    if (start + 18 > n || U16(d + start + 2) != 9) return nullptr;
    // The header's object count sizes the table.
    handles = U16(d + start + 10);
    start += 18;
  }
  if (handles > kMaxObjects) return nullptr;

  // The recording keeps what falls on a screen-sized page: printer
  // resolution when the picture fits there (playing it larger keeps the
  // file's precision), else screen resolution, shrunk to fit if need be
  // (the frame then keeps the picture's proportions, not its size).
  const double maxW = GetSystemMetrics(SM_CXSCREEN) - 8, maxH = GetSystemMetrics(SM_CYSCREEN) - 8;
  HDC ref = nullptr;
  int dpi = 96;
  if (wIn > 0 && hIn > 0 && wIn * 600 <= maxW && hIn * 600 <= maxH) {
    ref = CreateDCW(L"WINSPOOL", L"Zarnek PDF", nullptr, nullptr);
    // Without that printer ref stays null and the recording is made at 96 dots an inch.
    if (ref) dpi = GetDeviceCaps(ref, LOGPIXELSX);
  }
  double shrink = 1.0;
  // The shrink is measured with the dpi really obtained. At 96 dpi, a picture 30 inches wide needs
  // 2880 pixels; with maxW 1912 it is shrunk to about 0.66.
  if (wIn > 0 && hIn > 0) shrink = std::min(1.0, std::min(maxW / (wIn * dpi), maxH / (hIn * dpi)));
  const double px = dpi * shrink;  // recording pixels an inch
  // At 600 pixels an inch this is 6, about one pixel at 96.
  pl.thin = std::max(1, (int)std::lround(px / 96));
  RECT frame{0, 0, 0, 0};  // hundredths of a millimetre, as the recording measures them
  if (wIn > 0 && hIn > 0)
    frame = RECT{0, 0, (LONG)std::lround(wIn * 2540 * shrink), (LONG)std::lround(hIn * 2540 * shrink)};
  if (emf) {
    // File device pixels become recording pixels: a file at 96 dpi recorded at 600 is scaled by
    // 6.25. The offsets then bring the frame's top left corner to 0, 0.
    pl.map.kx = px / fileDpiX;
    pl.map.ky = px / fileDpiY;
    pl.map.ox = -emfFrame.left / 2540.0 * px;
    pl.map.oy = -emfFrame.top / 2540.0 * px;
  } else if (!pl.map.text) {
    if (!inch) {
      // a plain WMF with a window
      pl.map.wox = bounds.left;
      pl.map.woy = bounds.top;
      pl.map.wex = bounds.right - bounds.left;
      pl.map.wey = bounds.bottom - bounds.top;
    }
    // The window fills the picture exactly. A placeable file with bounds 0 to 1440 at 1440 an
    // inch, recorded at 600, gets vex 600, so x = 720 lands on 300.
    pl.map.vex = wIn * px;
    pl.map.vey = hIn * px;
  } else {
    pl.map.kx = pl.map.ky = px / 96.0;  // plain WMF without a window: units as screen pixels
  }

  // The table never grows. Creating past its end fails the picture, while selecting or deleting
  // past it is ignored.
  pl.objects.assign(handles, nullptr);
  pl.used.assign(handles, false);
  if (emf && handles) pl.used[0] = true;  // handle 0 is the file itself
  // With no known size the frame is null, and GDI works it out from what is drawn.
  pl.dc = CreateEnhMetaFileW(ref, nullptr, frame.right > 0 ? &frame : nullptr, nullptr);
  if (ref) DeleteDC(ref);
  if (!pl.dc) return nullptr;
  SetBkMode(pl.dc, OPAQUE);
  bool ok = emf ? PlayEmf(pl, d, n, start) : PlayWmf(pl, d, n, start);
  HDC rec = pl.dc;
  {
    Player done;  // frees the objects before the recording closes
    // The swap leaves pl with no objects, so its own destructor cannot free them again. The
    // destructor of done needs the recording DC still open to select the stock objects.
    std::swap(done.objects, pl.objects);
    done.dc = rec;
  }
  pl.dc = nullptr;
  // Closing is needed after a failed play too, as it is what releases the recording DC; the
  // partial picture is then deleted.
  HENHMETAFILE h = CloseEnhMetaFile(rec);
  if (!ok) {
    if (h) DeleteEnhMetaFile(h);
    return nullptr;
  }
  // The outputs are written only on success. The inch value stays 0 unless the file was placeable,
  // and the caller owns the returned handle.
  if (pBounds) *pBounds = bounds;
  if (pInch) *pInch = inch;
  return h;
}

}  // namespace glimmer
