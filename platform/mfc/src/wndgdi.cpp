// GDI objects as state (fonts, brushes, pens, bitmaps) and menus.
#include "dcimpl.h"
#include <wndscale.h>
#include "wnddisplay.h"
#include "handlemap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

// Keeps fonts, pens, brushes, bitmaps, regions and menus as plain records in process memory and
// hands out made-up handle values for them. One store holds the drawing objects and another the
// menus; the Win32-style functions look a handle up there, work on the record and report failure
// when the handle is unknown. The MFC classes hold a handle and forward to those functions, while
// the handle map in each store finds or makes the wrapper for a bare handle. Pixels are held one
// DWORD each, and the drawing layer reaches them, and the regions, through the Zk accessors. Popup
// menus are shown by turning their usable commands into a prompt and checking the answer against
// that list.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

// One record serves every kind of object; type says which of the other fields mean anything. A
// pattern brush uses brush, cx, cy and bits together.
struct GdiObj {
  DWORD type = 0;
  // Stock objects are shared by all callers, so DeleteObject refuses them.
  bool stock = false;
  LOGFONT font{};
  LOGBRUSH brush{};
  LOGPEN pen{};
  // bpp is the depth the creator asked for and is only reported back; storage is one DWORD per
  // pixel at any depth.
  int cx = 0, cy = 0, bpp = 32;
  ZkPixels bits;  // bitmaps; pattern brushes keep a copy of theirs
  HDC selectedIn = nullptr;  // the memory DC a bitmap is selected in
  ZkRgn rgn;
};

typedef CHandleMap<HGDIOBJ, CGdiObject, &CGdiObject::m_hObject> GdiTemps;

// Handles are map keys, not pointers. std::map keeps its nodes in place, so a GdiObj pointer stays
// good while other objects come and go, until its own entry is erased.
struct GdiStore {
  std::map<HGDIOBJ, GdiObj> objs;
  uintptr_t next = 0x40000;
  GdiTemps temps;
};

// The store is allocated once and never freed, so wrappers destroyed during program exit can still
// reach it.
GdiStore& GS() {
  static GdiStore* s = new GdiStore();
  return *s;
}

// Returns null for a handle that was never issued or has been deleted; callers use that as their
// validity test.
GdiObj* Obj(HGDIOBJ h) {
  auto it = GS().objs.find(h);
  return it == GS().objs.end() ? nullptr : &it->second;
}

// The counter steps by 4 before use, so the first handle is 0x40004 and the next 0x40008. It never
// goes back, so a deleted handle isn't given to a later object.
HGDIOBJ NewObj(const GdiObj& o) {
  HGDIOBJ h = (HGDIOBJ)(GS().next += 4);
  GS().objs[h] = o;
  return h;
}
// Bitmaps hand their pixels over rather than copying them.
HGDIOBJ NewObj(GdiObj&& o) {
  HGDIOBJ h = (HGDIOBJ)(GS().next += 4);
  GS().objs[h] = std::move(o);
  return h;
}

}  // namespace

// Makes a record that has a type and nothing else set, for callers that need only a handle of that
// kind.
HGDIOBJ ZkNewGdiObject(DWORD type) {
  GdiObj o;
  o.type = type;
  return NewObj(o);
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  GdiObj o;
  o.type = OBJ_FONT;
  o.font = *lf;
  return (HFONT)NewObj(o);
}

HBRUSH CreateSolidBrush(COLORREF c) {
  // Solid and hatched brushes both go through CreateBrushIndirect, so there is a single place
  // where a plain brush record is made. The hatch style travels in lbHatch.
  LOGBRUSH lb{BS_SOLID, c, 0};
  return CreateBrushIndirect(&lb);
}
HBRUSH CreateHatchBrush(int h, COLORREF c) {
  LOGBRUSH lb{BS_HATCHED, c, (ULONG_PTR)h};
  return CreateBrushIndirect(&lb);
}
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  GdiObj o;
  o.type = OBJ_BRUSH;
  o.brush = *lb;
  return (HBRUSH)NewObj(o);
}
HPEN CreatePen(int style, int width, COLORREF c) {
  // lopnWidth is a POINT of which only x carries the width.
  LOGPEN lp{(UINT)style, POINT{width, 0}, c};
  return CreatePenIndirect(&lp);
}
HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  GdiObj o;
  o.type = OBJ_PEN;
  o.pen = *lp;
  return (HPEN)NewObj(o);
}
namespace {
// Shared maker for blank, filled and copied bitmaps. A zero width or height is accepted and gives
// a valid handle with no pixels, for which ZkBitmapPixels returns null.
HBITMAP NewBitmap(int cx, int cy, UINT bpp, const void* bits, DWORD fill) {
  // The product is taken in 64 bits so that large sides can't wrap before the test. The limit is
  // 2^28 pixels: 16384 by 16384 just passes, one more column fails.
  if (cx < 0 || cy < 0 || (long long)cx * cy > (1LL << 28)) return nullptr;
  GdiObj o;
  o.type = OBJ_BITMAP;
  o.cx = cx;
  o.cy = cy;
  o.bpp = (int)bpp;
  // one pass over the pixels: a whole-screen picture is made for every repaint
  o.bits.resize((size_t)cx * cy);  // not cleared: written once here
  // Source bits are copied only at 32 bits per pixel, where their layout matches the storage;
  // otherwise the whole bitmap takes the fill value.
  if (bits && bpp == 32) std::memcpy(o.bits.data(), bits, o.bits.size() * sizeof(DWORD));
  else ZkFillPixels(o.bits.data(), o.bits.size(), fill);
  return (HBITMAP)NewObj(std::move(o));
}
}  // namespace

HBITMAP CreateBitmap(int cx, int cy, UINT, UINT bpp, const void* bits) { return NewBitmap(cx, cy, bpp, bits, 0); }
HBITMAP ZkCreateFilledBitmap(int cx, int cy, COLORREF c) {
  // A COLORREF has red in its low byte while a stored pixel has blue there, so the channels are
  // swapped. RGB(255, 128, 0) is 0x0080FF as a COLORREF and becomes the pixel 0xFF8000.
  return NewBitmap(cx, cy, 32, nullptr, (DWORD)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)));
}
// Bilinear scaling into a new bitmap that the caller must delete; the source is left alone. With a
// crKey other than CLR_NONE, pixels of that colour count as transparent: they add nothing to a
// blend, so the key colour doesn't bleed into the edges of the picture.
HBITMAP ZkScaleBitmapSmooth(HBITMAP h, int cx, int cy, COLORREF crKey) {
  int w = 0, hh = 0;
  const DWORD* px = ZkBitmapPixels(h, &w, &hh);
  if (!px || w <= 0 || hh <= 0 || cx <= 0 || cy <= 0) return nullptr;
  // Adding the output to the store doesn't move the source's record, so px stays valid here.
  HBITMAP out = CreateBitmap(cx, cy, 1, 32, nullptr);
  DWORD* o = out ? ZkBitmapPixels(out, nullptr, nullptr) : nullptr;
  if (!o) return out;
  const bool keyed = crKey != CLR_NONE;
  // The key is put into pixel order so that it can be compared with source pixels directly.
  const DWORD key = keyed ? (DWORD)GetRValue(crKey) << 16 | (DWORD)GetGValue(crKey) << 8 | GetBValue(crKey) : 0;
  // Coordinates off the picture are clamped to the nearest edge pixel, which lets the loop read x0
  // = -1 or x0 + 1 = w. The mask drops the top byte so that it can't spoil the comparison with the
  // key.
  auto at = [&](int x, int y) { return px[(size_t)std::clamp(y, 0, hh - 1) * w + std::clamp(x, 0, w - 1)] & 0xFFFFFF; };
  for (int oy = 0; oy < cy; ++oy) {
    // each output pixel's centre mapped back, between the four source pixels around it
    const double fy = (oy + 0.5) * hh / cy - 0.5;
    const int y0 = (int)std::floor(fy);
    const double ty = fy - y0;
    for (int ox = 0; ox < cx; ++ox) {
      // Going from 2 columns to 4, ox = 1 gives 1.5 * 2 / 4 - 0.5 = 0.25: three quarters of column
      // 0 and one quarter of column 1. ox = 0 gives -0.25, so x0 is -1 and both samples clamp to
      // column 0.
      const double fx = (ox + 0.5) * w / cx - 0.5;
      // floor is needed rather than a cast: a cast would turn -0.25 into 0 and leave a negative
      // weight.
      const int x0 = (int)std::floor(fx);
      const double tx = fx - x0;
      const DWORD p[4] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
      // The four weights add up to 1, so cover ends as the share of this output pixel that isn't
      // transparent.
      const double wt[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
      double sum[3] = {0, 0, 0}, cover = 0;
      for (int k = 0; k < 4; ++k) {
        if (keyed && p[k] == key) continue;
        cover += wt[k];
        for (int c = 0; c < 3; ++c) sum[c] += wt[k] * ((p[k] >> (8 * c)) & 0xFF);
      }
      // Starts as transparent and stays so unless at least half of the weight came from visible
      // pixels. Without a key the cover is about 1, so the zero in key isn't used.
      DWORD v = key;
      if (cover >= 0.5 && cover > 0) {
        v = 0;
        // Dividing by cover restores full brightness after key pixels were left out. With cover
        // 0.75 and a channel sum of 150 the result is 200, not 150.
        for (int c = 0; c < 3; ++c) v |= (DWORD)std::clamp((int)std::lround(sum[c] / cover), 0, 255) << (8 * c);
        // Flipping the lowest blue bit is the smallest change that keeps a visible pixel from
        // reading as transparent.
        if (keyed && v == key) v ^= 1;  // a blend is never the key by chance
      }
      o[(size_t)oy * cx + ox] = v;
    }
  }
  return out;
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy) { return CreateBitmap(cx, cy, 1, 32, nullptr); }

// Fails for unknown handles, stock objects and bitmaps held by a live DC. A recorded DC that ZkDc
// no longer finds doesn't block the deletion.
BOOL DeleteObject(HGDIOBJ h) {
  GdiObj* o = Obj(h);
  if (!o || o->stock) return FALSE;
  if (o->selectedIn && ZkDc(o->selectedIn)) return FALSE;  // still selected into a DC
  GS().objs.erase(h);
  // The handle map is told as well, so that it doesn't go on pairing a wrapper with a dead handle.
  GS().temps.Destroyed(h);
  return TRUE;
}

namespace {
// Maps a stock index to the handle already made for it, so repeated requests get the same handle.
// ZkRescaleStockFonts also needs the index to work out each height.
std::map<int, HGDIOBJ>& Stock() {
  static std::map<int, HGDIOBJ> stock;
  return stock;
}
// The stock fonts' pixel heights at 96 dots an inch; the screen's resolution scales them.
LONG StockFontHeight(int i) { return -ZkScreenFromLogical(i == DEFAULT_GUI_FONT ? 11 : 16); }
}  // namespace

// Changes the heights inside the existing records, so handles that windows already hold take on
// the new size. Stock fonts not yet requested need nothing, as they compute their height when
// first made.
void ZkRescaleStockFonts() {
  for (auto& kv : Stock())
    if (GdiObj* o = Obj(kv.second))
      if (o->type == OBJ_FONT) o->font.lfHeight = StockFontHeight(kv.first);
}

// Makes each stock object on first request and returns the cached handle from then on. An unknown
// index returns null and caches nothing.
HGDIOBJ GetStockObject(int i) {
  std::map<int, HGDIOBJ>& stock = Stock();
  auto it = stock.find(i);
  if (it != stock.end()) return it->second;
  GdiObj o;
  o.stock = true;
  switch (i) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH: case NULL_BRUSH: {
      static const COLORREF c[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                   RGB(0, 0, 0), 0};
      o.type = OBJ_BRUSH;
      // The colour table is indexed by the stock number itself, so its order must follow
      // WHITE_BRUSH (0) to NULL_BRUSH (5). The last entry only fills the slot, since a BS_NULL
      // brush has no colour.
      o.brush = LOGBRUSH{(UINT)(i == NULL_BRUSH ? BS_NULL : BS_SOLID), c[i], 0};
      break;
    }
    case WHITE_PEN: case BLACK_PEN: case NULL_PEN:
      o.type = OBJ_PEN;
      o.pen = LOGPEN{(UINT)(i == NULL_PEN ? PS_NULL : PS_SOLID), POINT{1, 0},
                     i == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0)};
      break;
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: case DEFAULT_GUI_FONT:
      o.type = OBJ_FONT;
      o.font.lfHeight = StockFontHeight(i);
      o.font.lfWeight = i == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
      o.font.lfCharSet = DEFAULT_CHARSET;
      // The record starts zeroed and one character less than the field is copied, so the name
      // stays terminated.
      wcsncpy(o.font.lfFaceName, i == DEFAULT_GUI_FONT ? L"MS Shell Dlg" : L"System", LF_FACESIZE - 1);
      break;
    default:
      return nullptr;
  }
  HGDIOBJ h = NewObj(o);
  stock[i] = h;
  return h;
}

// Returns the size of the matching structure even when pv is null or c is too small, in which case
// nothing is copied; a caller can ask for the size first. Types without a case here, regions among
// them, return 0.
int GetObjectW(HANDLE h, int c, LPVOID pv) {
  GdiObj* o = Obj(h);
  if (!o) return 0;
  switch (o->type) {
    case OBJ_FONT:
      if (pv && c >= (int)sizeof(LOGFONT)) memcpy(pv, &o->font, sizeof(LOGFONT));
      return sizeof(LOGFONT);
    case OBJ_BRUSH:
      if (pv && c >= (int)sizeof(LOGBRUSH)) memcpy(pv, &o->brush, sizeof(LOGBRUSH));
      return sizeof(LOGBRUSH);
    case OBJ_PEN:
      if (pv && c >= (int)sizeof(LOGPEN)) memcpy(pv, &o->pen, sizeof(LOGPEN));
      return sizeof(LOGPEN);
    case OBJ_BITMAP:
      if (pv && c >= (int)sizeof(BITMAP)) {
        // bmBits points at the live pixels, not at a copy, and is valid only as long as the bitmap
        // is. The row size is cx * 4 at any bpp because of the DWORD storage.
        BITMAP b{0, o->cx, o->cy, o->cx * 4, 1, (WORD)o->bpp, o->bits.empty() ? nullptr : o->bits.data()};
        memcpy(pv, &b, sizeof(BITMAP));
      }
      return sizeof(BITMAP);
  }
  return 0;
}

DWORD GetObjectType(HGDIOBJ h) {
  GdiObj* o = Obj(h);
  return o ? o->type : 0;
}

// Gives direct, writable access to the pixels, row by row from y = 0 with cx pixels to a row. cx
// and cy are written only when the handle is a bitmap, so callers should preset them. Null can
// also mean a bitmap with no pixels.
DWORD* ZkBitmapPixels(HBITMAP h, int* cx, int* cy) {
  GdiObj* o = Obj(h);
  if (!o || o->type != OBJ_BITMAP) return nullptr;
  if (cx) *cx = o->cx;
  if (cy) *cy = o->cy;
  return o->bits.empty() ? nullptr : o->bits.data();
}

// lf may be null when the caller only wants to know whether the handle is a font.
BOOL ZkFontInfo(HFONT h, LOGFONT* lf) {
  GdiObj* o = Obj(h);
  if (!o || o->type != OBJ_FONT) return FALSE;
  if (lf) *lf = o->font;
  return TRUE;
}

int ZkFontHeight(HFONT h) {
  LOGFONT lf;
  // no font is the system's, which grows with the screen's resolution as the stock fonts do
  if (!h || !ZkFontInfo(h, &lf) || lf.lfHeight == 0) return ZkScreenFromLogical(13);
  // LOGFONT uses the sign of the height to tell character height from cell height; here only the
  // magnitude counts, so -16 and 16 both give 16.
  return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
}

// Measures text in the window's own font, or the default GUI font if it has none. The width is 0
// when no DC can be had.
int ZkControlTextWidth(HWND h, const std::wstring& t) {
  SIZE sz{0, 0};
  if (HDC dc = GetDC(h)) {
    ZkWindow* w = ZkWin(h);
    HGDIOBJ old = SelectObject(dc, w && w->font ? w->font : (HFONT)GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(dc, t.c_str(), (int)t.size(), &sz);
    // The old font goes back before the DC is released, so the DC isn't returned with this
    // control's font in it.
    SelectObject(dc, old);
    ReleaseDC(h, dc);
  }
  return (int)sz.cx;
}

// --- CGdiObject family ------------------------------------------------------------------------------
CGdiObject::CGdiObject() : m_hObject(nullptr) {}
// A wrapper owns its object: destroying it deletes the handle unless Detach was called first.
CGdiObject::~CGdiObject() { DeleteObject(); }

// The derived FromHandle versions cast this result without checking it, so the wrapper's class has
// to match the handle's type. That is why the factory picks the class by GetObjectType.
CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ h) {
  // the temporary object is of the handle's own kind
  return GS().temps.FromHandle(h, [h]() -> CGdiObject* {
    switch (::GetObjectType(h)) {
      case OBJ_FONT: return new CFont();
      case OBJ_REGION: return new CRgn();
      case OBJ_PEN: return new CPen();
      case OBJ_BRUSH: return new CBrush();
      case OBJ_BITMAP: return new CBitmap();
      default: return new CGdiObject();
    }
  });
}

BOOL CGdiObject::Attach(HGDIOBJ h) { return GdiTemps::Attach(this, h); }
HGDIOBJ CGdiObject::Detach() { return GdiTemps::Detach(this); }
// The wrapper lets go of the handle and the map forgets the pair before the object itself is
// deleted. The result is that of the global DeleteObject, so a wrapper on a stock object gets
// FALSE though it has already detached.
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  HGDIOBJ h = Detach();
  GS().temps.Forget(h, this);
  return ::DeleteObject(h);
}
int CGdiObject::GetObject(int n, LPVOID p) const { return ::GetObjectW(m_hObject, n, p); }
UINT CGdiObject::GetObjectType() const { return (UINT)::GetObjectType(m_hObject); }
// Any number of wrappers may use the same stock handle, since the stock flag makes their deletions
// do nothing to the object.
BOOL CGdiObject::CreateStockObject(int i) { return Attach(::GetStockObject(i)); }

CFont* PASCAL CFont::FromHandle(HFONT h) { return (CFont*)CGdiObject::FromHandle(h); }
BOOL CFont::CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirectW(lf)); }
// Heights are passed on as given; only the point-size versions below scale by the screen's
// resolution.
BOOL CFont::CreateFont(int h, int w, int esc, int ori, int weight, BYTE it, BYTE ul, BYTE so, BYTE cs, BYTE op,
                       BYTE cp, BYTE q, BYTE pf, LPCTSTR face) {
  LOGFONT lf{h, w, esc, ori, weight, it, ul, so, cs, op, cp, q, pf, {0}};
  if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}
BOOL CFont::CreatePointFont(int pt10, LPCTSTR face, CDC*) {
  LOGFONT lf{};
  // The height is still in tenths of a point here; CreatePointFontIndirect converts it, so it must
  // not be scaled beforehand.
  lf.lfHeight = pt10;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreatePointFontIndirect(&lf);
}
BOOL CFont::CreatePointFontIndirect(const LOGFONT* p, CDC*) {
  // Works on a copy so the caller's structure keeps its point size. At 96 dots an inch, 80 (8
  // points) gives (80 * 96 + 360) / 720 = 11, stored as -11 to mean character height.
  LOGFONT lf = *p;
  // tenths of a point to pixels at the screen's resolution
  lf.lfHeight = -(int)((lf.lfHeight * ZkScreenDpi() + 360) / 720);
  return CreateFontIndirect(&lf);
}
int CFont::GetLogFont(LOGFONT* p) { return GetObject(sizeof(LOGFONT), p); }

CPen::CPen(int s, int w, COLORREF c) { CreatePen(s, w, c); }
CPen* PASCAL CPen::FromHandle(HPEN h) { return (CPen*)CGdiObject::FromHandle(h); }
BOOL CPen::CreatePen(int s, int w, COLORREF c) { return Attach(::CreatePen(s, w, c)); }
BOOL CPen::CreatePenIndirect(LPLOGPEN p) { return Attach(::CreatePenIndirect(p)); }
int CPen::GetLogPen(LOGPEN* p) { return GetObject(sizeof(LOGPEN), p); }

CBrush::CBrush(COLORREF c) { CreateSolidBrush(c); }
CBrush::CBrush(int i, COLORREF c) { CreateHatchBrush(i, c); }
CBrush* PASCAL CBrush::FromHandle(HBRUSH h) { return (CBrush*)CGdiObject::FromHandle(h); }
BOOL CBrush::CreateSolidBrush(COLORREF c) { return Attach(::CreateSolidBrush(c)); }
BOOL CBrush::CreateHatchBrush(int i, COLORREF c) { return Attach(::CreateHatchBrush(i, c)); }
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* p) { return Attach(::CreateBrushIndirect(p)); }
// Takes the system colour as it is now; the brush keeps it if the system colour changes later.
BOOL CBrush::CreateSysColorBrush(int i) { return Attach(::CreateSolidBrush(GetSysColor(i))); }
int CBrush::GetLogBrush(LOGBRUSH* p) { return GetObject(sizeof(LOGBRUSH), p); }

CBitmap* PASCAL CBitmap::FromHandle(HBITMAP h) { return (CBitmap*)CGdiObject::FromHandle(h); }
// Looks in the module that AfxFindResourceHandle picks for the name, then retries with a null
// instance.
BOOL CBitmap::LoadBitmap(LPCTSTR name) {
  HINSTANCE h = AfxFindResourceHandle(name, MAKEINTRESOURCE(2));
  HBITMAP b = ::LoadBitmapW(h, name);
  if (!b) b = ::LoadBitmapW(nullptr, name);
  return Attach(b);
}
BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }
BOOL CBitmap::LoadMappedBitmap(UINT id, UINT flags, LPCOLORMAP map, int n) {
  HINSTANCE h = AfxFindResourceHandle(MAKEINTRESOURCE(id), MAKEINTRESOURCE(2));
  return Attach(::CreateMappedBitmap(h, (INT_PTR)id, flags, map, n));
}
BOOL CBitmap::LoadOEMBitmap(UINT id) { return Attach(::LoadBitmapW(nullptr, MAKEINTRESOURCE(id))); }
BOOL CBitmap::CreateBitmap(int cx, int cy, UINT planes, UINT bpp, const void* bits) {
  return Attach(::CreateBitmap(cx, cy, planes, bpp, bits));
}
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP b) {
  return b && Attach(::CreateBitmap(b->bmWidth, b->bmHeight, b->bmPlanes, b->bmBitsPixel, b->bmBits));
}
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int cx, int cy) { return Attach(::CreateCompatibleBitmap(nullptr, cx, cy)); }
int CBitmap::GetBitmap(BITMAP* p) { return GetObject(sizeof(BITMAP), p); }
CSize CBitmap::GetBitmapDimension() const {
  // Preset because ZkBitmapPixels leaves them untouched for a handle that isn't a bitmap; the size
  // is then 0 by 0.
  int cx = 0, cy = 0;
  ZkBitmapPixels((HBITMAP)m_hObject, &cx, &cy);
  return CSize(cx, cy);
}
DWORD CBitmap::SetBitmapBits(DWORD n, const void* p) {
  GdiObj* o = Obj(m_hObject);
  if (!o || !p) return 0;
  // Counts are in bytes at four to a pixel and are cut to what the bitmap holds: for a 10 by 10
  // bitmap, n = 1000 copies and returns 400.
  DWORD k = std::min<DWORD>(n, (DWORD)(o->bits.size() * 4));
  memcpy(o->bits.data(), p, k);
  return k;
}
DWORD CBitmap::GetBitmapBits(DWORD n, LPVOID p) const {
  GdiObj* o = Obj(m_hObject);
  if (!o || !p) return 0;
  DWORD k = std::min<DWORD>(n, (DWORD)(o->bits.size() * 4));
  memcpy(p, o->bits.data(), k);
  return k;
}
CRgn* PASCAL CRgn::FromHandle(HRGN h) { return (CRgn*)CGdiObject::FromHandle(h); }

// --- regions, pattern brushes, access for the drawing layer ------------------------------------
ZkRgn* ZkRgnOf(HRGN h) {
  GdiObj* o = Obj(h);
  return o && o->type == OBJ_REGION ? &o->rgn : nullptr;
}
HRGN ZkNewRgn(const ZkRgn& r) {
  GdiObj o;
  o.type = OBJ_REGION;
  o.rgn = r;
  return (HRGN)NewObj(o);
}
// Unlike ZkBitmapPixels this returns the container, so a bitmap with no pixels still gives a
// non-null result.
ZkPixels* ZkBitmapVector(HBITMAP h, int* cx, int* cy) {
  GdiObj* o = Obj(h);
  if (!o || o->type != OBJ_BITMAP) return nullptr;
  if (cx) *cx = o->cx;
  if (cy) *cy = o->cy;
  return &o->bits;
}
// Returns a reference so that the drawing layer can both read and record the DC holding the
// bitmap; DeleteObject relies on that entry. For any other handle it gives a shared dummy, reset
// to null on each call so that a value written to it doesn't last.
HDC& ZkBitmapDc(HBITMAP h) {
  static HDC none = nullptr;
  GdiObj* o = Obj(h);
  if (!o || o->type != OBJ_BITMAP) return none = nullptr;
  return o->selectedIn;
}
// cx and cy must not be null here, and they are written only when a pattern is returned.
const ZkPixels* ZkBrushPattern(HBRUSH h, int* cx, int* cy) {
  GdiObj* o = Obj(h);
  if (!o || o->type != OBJ_BRUSH || o->brush.lbStyle != BS_PATTERN || o->bits.empty()) return nullptr;
  *cx = o->cx;
  *cy = o->cy;
  return &o->bits;
}
// The pixels are copied into the brush, so the bitmap may be changed or deleted afterwards without
// affecting it.
HBRUSH CreatePatternBrush(HBITMAP hbm) {
  GdiObj* b = Obj(hbm);
  if (!b || b->type != OBJ_BITMAP || b->bits.empty()) return nullptr;
  GdiObj o;
  o.type = OBJ_BRUSH;
  o.brush = LOGBRUSH{BS_PATTERN, 0, (ULONG_PTR)hbm};
  o.cx = b->cx;
  o.cy = b->cy;
  o.bits = b->bits;
  return (HBRUSH)NewObj(o);
}
HBRUSH CreateDIBPatternBrushPt(const void* dib, UINT) {
  HBITMAP bm = ZkBitmapFromPackedDib(dib, (size_t)-1);
  if (!bm) return nullptr;
  // The bitmap is only a step on the way and can be deleted at once, because the brush has its own
  // copy of the pixels.
  HBRUSH b = CreatePatternBrush(bm);
  ::DeleteObject(bm);
  return b;
}

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) { return ZkNewRgn(zkrgn::FromRect(RECT{x1, y1, x2, y2})); }
HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) { return ZkNewRgn(zkrgn::FromEllipse(RECT{x1, y1, x2, y2})); }
HRGN CreateEllipticRgnIndirect(const RECT* r) {
  return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  return ZkNewRgn(zkrgn::FromRoundRect(RECT{x1, y1, x2, y2}, w, h));
}
HRGN CreatePolygonRgn(const POINT* p, int n, int mode) {
  if (!p || n < 2 || (mode != ALTERNATE && mode != WINDING)) return nullptr;
  // A single polygon is passed as a list of one, with &n serving as the array of counts.
  return ZkNewRgn(zkrgn::FromPolygons(p, &n, 1, mode));
}
HRGN CreatePolyPolygonRgn(const POINT* p, const INT* counts, int nPolys, int mode) {
  if (!p || !counts || nPolys <= 0 || (mode != ALTERNATE && mode != WINDING)) return nullptr;
  for (int i = 0; i < nPolys; ++i)
    if (counts[i] < 2) return nullptr;
  return ZkNewRgn(zkrgn::FromPolygons(p, counts, nPolys, mode));
}
// The destination must already be a region; its old content is replaced. It may be the same handle
// as a or b, since the combination is complete before it is assigned.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  ZkRgn* d = ZkRgnOf(dst);
  ZkRgn* ra = ZkRgnOf(a);
  if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // A copy is handled before b is looked up, so b may be null; CRgn::CopyRgn depends on that.
  if (mode == RGN_COPY) {
    *d = *ra;
    return zkrgn::Kind(*d);
  }
  ZkRgn* rb = ZkRgnOf(b);
  if (!rb) return ERROR;
  *d = zkrgn::Combine(*ra, *rb, mode);
  return zkrgn::Kind(*d);
}
BOOL SetRectRgn(HRGN h, int l, int t, int r, int b) {
  ZkRgn* d = ZkRgnOf(h);
  if (!d) return FALSE;
  *d = zkrgn::FromRect(RECT{l, t, r, b});
  return TRUE;
}
int OffsetRgn(HRGN h, int x, int y) {
  ZkRgn* d = ZkRgnOf(h);
  if (!d) return ERROR;
  zkrgn::Offset(*d, x, y);
  return zkrgn::Kind(*d);
}
BOOL PtInRegion(HRGN h, int x, int y) {
  ZkRgn* d = ZkRgnOf(h);
  return d && zkrgn::Contains(*d, x, y);
}
BOOL RectInRegion(HRGN h, const RECT* r) {
  ZkRgn* d = ZkRgnOf(h);
  if (!d || !r) return FALSE;
  ZkRgn q = zkrgn::FromRect(*r);
  // An empty rectangle gives an empty region, so this test must come before q[0] is read.
  return !q.empty() && zkrgn::Touches(*d, q[0]);
}
int GetRgnBox(HRGN h, LPRECT r) {
  ZkRgn* d = ZkRgnOf(h);
  if (!d || !r) return ERROR;
  *r = zkrgn::Box(*d);
  return zkrgn::Kind(*d);
}
BOOL EqualRgn(HRGN a, HRGN b) {
  ZkRgn* ra = ZkRgnOf(a);
  ZkRgn* rb = ZkRgnOf(b);
  // Two regions are equal when no point belongs to just one of them, which doesn't depend on how
  // each is cut into rectangles. Two empty regions are equal.
  return ra && rb && zkrgn::Combine(*ra, *rb, RGN_XOR).empty();
}
// Meant to be called twice: with null data it returns the bytes needed, then it fills a buffer of
// at least that size. A smaller buffer gets 0 and is left untouched. With a 32-byte header and
// 16-byte rectangles, three rectangles need 80 bytes.
DWORD GetRegionData(HRGN h, DWORD n, LPRGNDATA data) {
  ZkRgn* d = ZkRgnOf(h);
  if (!d) return 0;
  DWORD need = (DWORD)(sizeof(RGNDATAHEADER) + d->size() * sizeof(RECT));
  if (!data) return need;
  if (n < need) return 0;
  data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, (DWORD)d->size(),
                            (DWORD)(d->size() * sizeof(RECT)), zkrgn::Box(*d)};
  if (!d->empty()) memcpy(data->Buffer, d->data(), d->size() * sizeof(RECT));
  return need;
}

BOOL CRgn::CreateRectRgn(int a, int b, int c, int d) { return Attach(::CreateRectRgn(a, b, c, d)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
BOOL CRgn::CreateEllipticRgn(int a, int b, int c, int d) { return Attach(::CreateEllipticRgn(a, b, c, d)); }
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT r) { return Attach(::CreateEllipticRgnIndirect(r)); }
BOOL CRgn::CreatePolygonRgn(const POINT* p, int n, int m) { return Attach(::CreatePolygonRgn(p, n, m)); }
BOOL CRgn::CreatePolyPolygonRgn(const POINT* p, const INT* c, int n, int m) {
  return Attach(::CreatePolyPolygonRgn(p, c, n, m));
}
BOOL CRgn::CreateRoundRectRgn(int a, int b, int c, int d, int e, int f) {
  return Attach(::CreateRoundRectRgn(a, b, c, d, e, f));
}
void CRgn::SetRectRgn(int a, int b, int c, int d) { ::SetRectRgn((HRGN)m_hObject, a, b, c, d); }
void CRgn::SetRectRgn(LPCRECT r) { ::SetRectRgn((HRGN)m_hObject, r->left, r->top, r->right, r->bottom); }
// This object must already hold a region to receive the result; otherwise ERROR comes back.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int m) {
  return ::CombineRgn((HRGN)m_hObject, a ? (HRGN)a->m_hObject : nullptr, b ? (HRGN)b->m_hObject : nullptr, m);
}
int CRgn::CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
BOOL CRgn::EqualRgn(const CRgn* r) const { return r && ::EqualRgn((HRGN)m_hObject, (HRGN)r->m_hObject); }
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }
int CRgn::OffsetRgn(POINT p) { return ::OffsetRgn((HRGN)m_hObject, p.x, p.y); }
int CRgn::GetRgnBox(LPRECT r) const { return ::GetRgnBox((HRGN)m_hObject, r); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
BOOL CRgn::PtInRegion(POINT p) const { return ::PtInRegion((HRGN)m_hObject, p.x, p.y); }
BOOL CRgn::RectInRegion(LPCRECT r) const { return ::RectInRegion((HRGN)m_hObject, r); }
int CRgn::GetRegionData(LPRGNDATA d, int n) const { return (int)::GetRegionData((HRGN)m_hObject, (DWORD)n, d); }

// --- menus ----------------------------------------------------------------------------------------
namespace {

struct MenuItem {
  std::wstring text;
  // MF_POPUP in flags decides which of the two it is, so test that flag before using the value as
  // a handle.
  UINT_PTR id = 0;  // command id or sub-menu handle
  UINT flags = 0;   // MF_* state and type
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
  // A position in items, not a command id; -1 means there is no default.
  UINT defItem = (UINT)-1;
};

typedef CHandleMap<HMENU, CMenu, &CMenu::m_hMenu> MenuTemps;

struct MenuStore {
  std::map<HMENU, Menu> menus;
  uintptr_t next = 0x60000;
  MenuTemps temps;
  // The system menu made for each window, kept so that the same one, with the program's changes,
  // comes back on later calls.
  std::map<HWND, HMENU> sysMenus;
};

MenuStore& MS() {
  static MenuStore* s = new MenuStore();
  return *s;
}

Menu* M(HMENU h) {
  auto it = MS().menus.find(h);
  return it == MS().menus.end() ? nullptr : &it->second;
}

HMENU NewMenu(bool popup) {
  HMENU h = (HMENU)(MS().next += 4);
  MS().menus[h].popup = popup;
  return h;
}

// Finds an item by position or command (searching sub-menus for commands).
bool Locate(HMENU h, UINT pos, UINT flags, Menu** pm, size_t* idx) {
  Menu* m = M(h);
  if (!m) return false;
  if (flags & MF_BYPOSITION) {
    if (pos >= m->items.size()) return false;
    *pm = m;
    *idx = pos;
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    if (!(it.flags & MF_POPUP) && it.id == pos && !(it.flags & MF_SEPARATOR)) {
      *pm = m;
      *idx = i;
      return true;
    }
  }
  for (MenuItem& it : m->items)
    if ((it.flags & MF_POPUP) && Locate((HMENU)it.id, pos, flags, pm, idx)) return true;
  return false;
}

MenuItem MakeItem(UINT flags, UINT_PTR id, LPCWSTR text) {
  MenuItem it;
  // Flags that direct the call rather than describe the item are dropped, so they don't turn up
  // later in GetMenuState.
  it.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
  it.id = id;
  // For separators, bitmap items and owner-drawn items the text argument needn't be a string, so
  // it must not be read as one.
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
  if ((flags & MF_OWNERDRAW) || (flags & MF_BITMAP)) it.text.clear();
  return it;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }
BOOL IsMenu(HMENU h) { return M(h) != nullptr; }

// Destroys the menu and everything below it, so a sub-menu must not be used on its own afterwards
// unless RemoveMenu unlinked it first.
BOOL DestroyMenu(HMENU h) {
  Menu* m = M(h);
  if (!m) return FALSE;
  // The sub-menu handles are copied out because erasing the menu ends the life of m. Erasing
  // before descending also stops the recursion if a menu is reached twice.
  std::vector<HMENU> subs;
  for (MenuItem& it : m->items)
    if (it.flags & MF_POPUP) subs.push_back((HMENU)it.id);
  MS().menus.erase(h);
  for (HMENU s : subs) DestroyMenu(s);
  MS().temps.Destroyed(h);
  return TRUE;
}

BOOL AppendMenuW(HMENU h, UINT flags, UINT_PTR id, LPCWSTR text) {
  Menu* m = M(h);
  if (!m) return FALSE;
  m->items.push_back(MakeItem(flags, id, text));
  return TRUE;
}

BOOL InsertMenuW(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCWSTR text) {
  Menu* m = M(h);
  if (!m) return FALSE;
  if (flags & MF_BYPOSITION) {
    // A position of -1 or past the end appends. With three items, position 1 inserts before the
    // second and position 3 goes last.
    if (pos == (UINT)-1 || pos >= m->items.size())
      m->items.push_back(MakeItem(flags, id, text));
    else
      m->items.insert(m->items.begin() + pos, MakeItem(flags, id, text));
    return TRUE;
  }
  Menu* pm;
  size_t i;
  if (!Locate(h, pos, flags, &pm, &i)) {
    m->items.push_back(MakeItem(flags, id, text));  // as Windows: appended when the command is missing
    return TRUE;
  }
  // Inserts into pm, not m: the command may have been found in a sub-menu, and the new item
  // belongs beside it.
  pm->items.insert(pm->items.begin() + i, MakeItem(flags, id, text));
  return TRUE;
}

BOOL ModifyMenuW(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCWSTR text) {
  Menu* pm;
  size_t i;
  if (!Locate(h, pos, flags, &pm, &i)) return FALSE;
  // The item is rebuilt from the arguments alone, so a check mark or grey state survives only if
  // flags includes it.
  pm->items[i] = MakeItem(flags, id, text);
  return TRUE;
}

// Unlinks the item but leaves any sub-menu alive, so the caller can use it elsewhere; DeleteMenu
// destroys it.
BOOL RemoveMenu(HMENU h, UINT pos, UINT flags) {
  Menu* pm;
  size_t i;
  if (!Locate(h, pos, flags, &pm, &i)) return FALSE;
  pm->items.erase(pm->items.begin() + i);
  return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT pos, UINT flags) {
  Menu* pm;
  size_t i;
  if (!Locate(h, pos, flags, &pm, &i)) return FALSE;
  // Copied before the erase because the flags and sub-menu handle are still needed afterwards.
  MenuItem it = pm->items[i];
  pm->items.erase(pm->items.begin() + i);
  if (it.flags & MF_POPUP) DestroyMenu((HMENU)it.id);
  return TRUE;
}

// check carries both the way to find the item and its new state. Returns the previous MF_CHECKED
// bit, or -1 when there is no such item.
DWORD CheckMenuItem(HMENU h, UINT id, UINT check) {
  Menu* pm;
  size_t i;
  if (!Locate(h, id, check, &pm, &i)) return (DWORD)-1;
  DWORD old = pm->items[i].flags & MF_CHECKED;
  pm->items[i].flags = (pm->items[i].flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU h, UINT id, UINT en) {
  Menu* pm;
  size_t i;
  if (!Locate(h, id, en, &pm, &i)) return -1;
  // Nonzero if the item was greyed or disabled before. MF_ENABLED is 0, so passing it clears both
  // bits below.
  BOOL old = pm->items[i].flags & (MF_GRAYED | MF_DISABLED);
  pm->items[i].flags = (pm->items[i].flags & ~(MF_GRAYED | MF_DISABLED)) | (en & (MF_GRAYED | MF_DISABLED));
  return old;
}

// With first 100, last 102 and check 101, item 101 gets the mark and 100 and 102 lose theirs.
// Numbers with no item are skipped, and a check outside the range clears the whole group.
BOOL CheckMenuRadioItem(HMENU h, UINT first, UINT last, UINT check, UINT flags) {
  for (UINT k = first; k <= last; ++k) {
    Menu* pm;
    size_t i;
    if (Locate(h, k, flags, &pm, &i)) {
      pm->items[i].flags &= ~MF_CHECKED;
      if (k == check) pm->items[i].flags |= MF_CHECKED;
    }
  }
  return TRUE;
}

UINT GetMenuState(HMENU h, UINT id, UINT flags) {
  Menu* pm;
  size_t i;
  if (!Locate(h, id, flags, &pm, &i)) return (UINT)-1;
  const MenuItem& it = pm->items[i];
  if (it.flags & MF_POPUP) {
    Menu* s = M((HMENU)it.id);
    // A pop-up reports its item count above the low eight flag bits: MF_POPUP (0x10) with three
    // items gives 0x310.
    return ((s ? (UINT)s->items.size() : 0) << 8) | (it.flags & 0xFF);
  }
  return it.flags;
}

int GetMenuItemCount(HMENU h) {
  Menu* m = M(h);
  return m ? (int)m->items.size() : -1;
}

// Pop-ups have no command and give -1, like a bad position; separators give 0.
UINT GetMenuItemID(HMENU h, int pos) {
  Menu* m = M(h);
  if (!m || pos < 0 || pos >= (int)m->items.size()) return (UINT)-1;
  const MenuItem& it = m->items[pos];
  if (it.flags & MF_POPUP) return (UINT)-1;
  if (it.flags & MF_SEPARATOR) return 0;
  return (UINT)it.id;
}

HMENU GetSubMenu(HMENU h, int pos) {
  Menu* m = M(h);
  if (!m || pos < 0 || pos >= (int)m->items.size()) return nullptr;
  const MenuItem& it = m->items[pos];
  return (it.flags & MF_POPUP) ? (HMENU)it.id : nullptr;
}

int GetMenuStringW(HMENU h, UINT id, LPWSTR s, int n, UINT flags) {
  Menu* pm;
  size_t i;
  if (!Locate(h, id, flags, &pm, &i)) {
    if (s && n > 0) s[0] = 0;
    return 0;
  }
  const std::wstring& t = pm->items[i].text;
  // Without a buffer the full length is returned, not counting the terminator, so a caller can
  // size one.
  if (!s || n <= 0) return (int)t.size();
  return (int)ZkCopyText(t, (WPARAM)n, (LPARAM)s);
}

BOOL SetMenuDefaultItem(HMENU h, UINT item, UINT byPos) {
  Menu* m = M(h);
  if (!m) return FALSE;
  if (item == (UINT)-1) {
    m->defItem = item;
    return TRUE;
  }
  Menu* pm;
  size_t i;
  // The default must be in this very menu; a command found in a sub-menu is refused. That also
  // makes i a valid index into m->items below.
  if (!Locate(h, item, byPos ? MF_BYPOSITION : 0, &pm, &i) || pm != m) return FALSE;
  for (auto& it : m->items) it.flags &= ~MF_DEFAULT;
  m->items[i].flags |= MF_DEFAULT;
  m->defItem = (UINT)i;
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU h, UINT byPos, UINT) {
  Menu* m = M(h);
  // The position is checked again because items may have been removed since the default was set.
  if (!m || m->defItem == (UINT)-1 || m->defItem >= m->items.size()) return (UINT)-1;
  return byPos ? m->defItem : (UINT)m->items[m->defItem].id;
}

HMENU GetMenu(HWND h) {
  ZkWindow* w = ZkWin(h);
  // Child windows are treated as having no menu, here and in SetMenu.
  return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

// The previous menu is only unlinked from the window, not destroyed, so it remains the caller's to
// reuse or destroy.
BOOL SetMenu(HWND h, HMENU m) {
  ZkWindow* w = ZkWin(h);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  bool had = w->menu != nullptr;
  w->menu = m;
  ZkTellDisplay(h, kZkShownMenu);
  // Only gaining or losing a menu triggers the frame change; swapping one menu for another
  // doesn't.
  if (had != (m != nullptr))  // the client area changes height
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL DrawMenuBar(HWND h) {
  ZkDisplayDriver().MenuChanged(h);
  return TRUE;
}

HMENU GetSystemMenu(HWND h, BOOL bRevert) {
  if (!ZkWin(h)) return nullptr;
  HMENU& m = MS().sysMenus[h];
  // Reverting destroys the window's copy and returns null; the next call without bRevert builds a
  // fresh one.
  if (bRevert) {
    if (m) DestroyMenu(m);
    m = nullptr;
    return nullptr;
  }
  // Also rebuilds when the program has destroyed the menu itself and the cached handle no longer
  // leads to one.
  if (!m || !M(m)) {
    m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, SC_RESTORE, L"&Restore");
    AppendMenuW(m, MF_STRING, SC_MOVE, L"&Move");
    AppendMenuW(m, MF_STRING, SC_SIZE, L"&Size");
    AppendMenuW(m, MF_STRING, SC_MINIMIZE, L"Mi&nimize");
    AppendMenuW(m, MF_STRING, SC_MAXIMIZE, L"Ma&ximize");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, SC_CLOSE, L"&Close\tAlt+F4");
  }
  return m;
}

// Shows the menu as a prompt and returns the chosen command, or 0 for none. Both TrackPopupMenu
// forms end up here.
static UINT TrackMenu(HMENU h, UINT flags, int x, int y, HWND hWnd) {
  if (!M(h)) return 0;
  if (hWnd && ZkWin(hWnd) && !(flags & TPM_NONOTIFY)) {
    // Sent before the items are collected, so the window can still enable, grey or add items in
    // its handler.
    ZkSend(hWnd, WM_INITMENUPOPUP, (WPARAM)h, MAKELPARAM(0, FALSE));
    ZkSend(hWnd, WM_ENTERMENULOOP, TRUE, 0);
  }
  ZkPrompt p;
  p.kind = ZkPromptKind::Menu;
  p.owner = hWnd;
  p.fields[L"x"] = std::to_wstring(x);
  p.fields[L"y"] = std::to_wstring(y);
  p.fields[L"menu"] = std::to_wstring((uintptr_t)h);  // the desktop shows the menu itself
  std::vector<std::wstring> texts;
  // Flattens the tree into one list of commands; separators and greyed or disabled items are left
  // out and so can't be chosen.
  std::function<void(HMENU)> collect = [&](HMENU m) {
    Menu* mm = M(m);
    if (!mm) return;
    for (MenuItem& it : mm->items) {
      if (it.flags & MF_POPUP) collect((HMENU)it.id);
      else if (!(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) {
        p.choices.push_back((int)it.id);
        texts.push_back(std::to_wstring(it.id) + L" " + it.text);
      }
    }
  };
  collect(h);
  for (auto& t : texts) p.text += t + L"\n";
  p.defaultId = 0;
  ZkAnswer a = ZkAsk(p);
  UINT cmd = 0;
  // The answer counts only if it is one of the offered commands; anything else is treated as no
  // choice.
  if (a.id > 0 && std::find(p.choices.begin(), p.choices.end(), a.id) != p.choices.end()) cmd = (UINT)a.id;
  // The window is looked up again because it may have gone while the prompt was open.
  if (hWnd && ZkWin(hWnd) && !(flags & TPM_NONOTIFY)) ZkSend(hWnd, WM_EXITMENULOOP, TRUE, 0);
  return cmd;
}

BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND hWnd, const RECT*) {
  UINT cmd = TrackMenu(h, flags, x, y, hWnd);
  // With TPM_RETURNCMD the command is returned and nothing is posted. Otherwise WM_COMMAND is
  // posted, so the window handles it after this call has returned, and the result is TRUE even
  // when nothing was chosen.
  if (flags & TPM_RETURNCMD) return (BOOL)cmd;
  if (cmd && hWnd && ZkWin(hWnd)) PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenuEx(HMENU h, UINT flags, int x, int y, HWND hWnd, LPVOID) {
  return TrackPopupMenu(h, flags, x, y, 0, hWnd, nullptr);
}

// --- CMenu --------------------------------------------------------------------------------------------
CMenu::CMenu() : m_hMenu(nullptr) {}
CMenu::~CMenu() {
  // Temporary wrappers made by FromHandle don't own their menu, so destroying one must leave the
  // menu alive.
  if (m_hMenu && !MS().temps.IsTemporary(this)) DestroyMenu();
}
CMenu* PASCAL CMenu::FromHandle(HMENU h) { return MS().temps.FromHandle(h); }
BOOL CMenu::Attach(HMENU h) { return MenuTemps::Attach(this, h); }
HMENU CMenu::Detach() { return MenuTemps::Detach(this); }
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(LPCTSTR name) {
  HINSTANCE h = AfxFindResourceHandle(name, MAKEINTRESOURCE(4));
  return Attach(::LoadMenuW(h, name));
}
BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCE(id)); }
// As with CGdiObject::DeleteObject, the wrapper lets go first and the menu is destroyed last,
// sub-menus included.
BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  HMENU h = Detach();
  MS().temps.Forget(h, this);
  return ::DestroyMenu(h);
}
BOOL CMenu::DeleteMenu(UINT p, UINT f) { return ::DeleteMenu(m_hMenu, p, f); }
BOOL CMenu::RemoveMenu(UINT p, UINT f) { return ::RemoveMenu(m_hMenu, p, f); }
BOOL CMenu::AppendMenu(UINT f, UINT_PTR id, LPCTSTR s) { return ::AppendMenuW(m_hMenu, f, id, s); }
BOOL CMenu::InsertMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR s) { return ::InsertMenuW(m_hMenu, p, f, id, s); }
BOOL CMenu::ModifyMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR s) { return ::ModifyMenuW(m_hMenu, p, f, id, s); }
UINT CMenu::CheckMenuItem(UINT id, UINT c) { return (UINT)::CheckMenuItem(m_hMenu, id, c); }
UINT CMenu::EnableMenuItem(UINT id, UINT e) { return (UINT)::EnableMenuItem(m_hMenu, id, e); }
BOOL CMenu::CheckMenuRadioItem(UINT a, UINT b, UINT c, UINT f) { return ::CheckMenuRadioItem(m_hMenu, a, b, c, f); }
UINT CMenu::GetMenuState(UINT id, UINT f) const { return ::GetMenuState(m_hMenu, id, f); }
UINT CMenu::GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int p) const { return ::GetMenuItemID(m_hMenu, p); }
int CMenu::GetMenuString(UINT id, LPTSTR s, int n, UINT f) const { return ::GetMenuStringW(m_hMenu, id, s, n, f); }
int CMenu::GetMenuString(UINT id, CString& r, UINT f) const {
  // The first call gets the length, the second the text; the extra character is for the
  // terminator. A missing item gives an empty string.
  int n = ::GetMenuStringW(m_hMenu, id, nullptr, 0, f);
  std::wstring buf((size_t)n + 1, L'\0');
  ::GetMenuStringW(m_hMenu, id, &buf[0], n + 1, f);
  r = buf.c_str();
  return r.GetLength();
}
// The wrapper comes from the handle map and isn't the caller's to delete; the sub-menu still
// belongs to its parent.
CMenu* CMenu::GetSubMenu(int p) const { return FromHandle(::GetSubMenu(m_hMenu, p)); }
BOOL CMenu::SetDefaultItem(UINT i, BOOL b) { return ::SetMenuDefaultItem(m_hMenu, i, b); }
UINT CMenu::GetDefaultItem(UINT f, BOOL b) { return ::GetMenuDefaultItem(m_hMenu, b, f); }
BOOL CMenu::TrackPopupMenu(UINT f, int x, int y, CWnd* w, LPCRECT r) {
  return ::TrackPopupMenu(m_hMenu, f, x, y, 0, w ? w->m_hWnd : nullptr, r);
}
// Does nothing by default; a class with owner-drawn items overrides this and MeasureItem.
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
