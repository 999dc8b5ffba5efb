#pragma once
// Internal state of device contexts (shared by the dc*.cpp sources and the
// painting of controls; not installed). cairo types are only named here.
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <cwchar>
#include <vector>

#include "dcregion.h"
#include "wndimpl.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

enum class ZkDcKind { Window, Memory, Printer, Metafile, Info };

// What SaveDC keeps.
struct ZkDcAttr {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretch = BLACKONWHITE;
  UINT align = TA_LEFT | TA_TOP;
  int charExtra = 0;
  int mapMode = MM_TEXT;
  POINT wOrg{0, 0}, vOrg{0, 0};
  SIZE wExt{1, 1}, vExt{1, 1};
  POINT cur{0, 0};
  POINT brushOrg{0, 0};
  bool hasClip = false;
  ZkRgn clip;  // device coordinates
};

struct ZkDcState {
  HDC h = nullptr;
  ZkDcKind kind = ZkDcKind::Info;
  HWND hwnd = nullptr;      // window DCs
  bool whole = false;       // a window DC (non-client included)
  bool outsidePaint = false;  // a window DC of GetDC: what it draws, the desktop is told of
  bool drew = false;          // drawn into since it was made
  cairo_surface_t* surface = nullptr;
  bool ownsSurface = false;
  // A window DC's top-level surface, not made yet: made (white) when the DC
  // first draws or reads pixels, so a DC asked only for its resolution or to
  // measure text paints nothing. The top-level window and its size then.
  HWND pendingRoot = nullptr;
  int pendingW = 0, pendingH = 0;
  bool raster = false;      // pixels can be read and combined
  POINT org{0, 0};          // device (0, 0) on the surface
  double devScale = 1.0;    // surface units per device unit (PDF: points per dot)
  int devW = 0, devH = 0;   // device extent
  int dpi = 96;
  ZkRgn vis;                // what the device shows (device coordinates)
  ZkDcAttr a;
  std::vector<ZkDcAttr> saved;
  cairo_t* cr = nullptr;
  bool clipDirty = true;
  ZkRgn eff;                // vis and the clip together
  bool recording = false;
  std::vector<ZkDcRecord> records;
  HWND recWnd = nullptr;    // the window being painted, for records
  int recCount = 0;         // calls drawn (metafile header)
  // printer documents
  bool inDoc = false, inPage = false, printing = false;
  std::wstring output;     // where the printer's documents go unless StartDoc says
  std::wstring docOutput;  // the file of the document being printed
  std::wstring systemPrinter;  // a printer of the system the documents go to instead of a file
  std::wstring docTitle;
  bool docToFile = false;      // StartDoc named a file: it goes there, whatever the printer
  int copies = 1;
  std::vector<unsigned char> doc;
  int pages = 0;
  // metafiles
  RECT frame{0, 0, 0, 0};
  bool hasFrame = false;
  std::wstring description;
};

ZkDcState* ZkDc(HDC h);
// A DC's surface for pixel work: flushes cairo and gives the pixel data;
// ZkDcDirty marks them changed. NULL when the DC is not raster.
DWORD* ZkDcBits(ZkDcState* d, int* stride, int* w, int* h);
void ZkDcDirty(ZkDcState* d);
const ZkRgn& ZkDcClip(ZkDcState* d);  // effective clip, device coordinates
cairo_t* ZkDcCr(ZkDcState* d);         // clip applied, device coordinates
void ZkDcLPtoDP(const ZkDcState* d, double& x, double& y);
POINT ZkDcPt(const ZkDcState* d, int x, int y);
RECT ZkDcRect(const ZkDcState* d, const RECT& r);  // normalised device rectangle
double ZkDcScaleY(const ZkDcState* d);  // device units per logical unit (y)
double ZkDcScaleX(const ZkDcState* d);
// Records a call when the DC records (and counts it).
void ZkDcNote(ZkDcState* d, const wchar_t* op, const RECT& rc, COLORREF color, COLORREF bk, UINT flags,
              const std::wstring& text = L"", const std::vector<POINT>& pts = {});
// Fills a device rectangle with a colour through the DC's clip and ROP2 (R2_COPYPEN fills).
void ZkDcFillDevRect(ZkDcState* d, const RECT& r, COLORREF c, int rop2 = R2_COPYPEN);

HDC ZkNewDc(ZkDcKind kind);
// Points a DC at a surface: device (0, 0) at org, surface units per device unit scale.
void ZkDcSetSurface(ZkDcState* d, cairo_surface_t* s, bool owns, bool raster, POINT org, int w, int h, double scale);
HDC ZkWindowDc(HWND h, bool whole, const ZkRgn* update, bool clipChildren = false);
// Makes a window DC's top-level surface when it has none yet; false when
// the DC has no surface.
bool ZkDcMakeSurface(ZkDcState* d);
// The kept surface of a top-level window, the size of the window now, and
// a stamp that changes whenever it is made afresh (blank: to paint again).
cairo_surface_t* ZkKeptSurface(HWND root, unsigned* made);
// What of a window's client area (or whole window) shows on its top-level
// surface, in the surface's coordinates.
ZkRgn ZkShownOnRoot(HWND h, bool whole);
void ZkReleaseWindowDc(HDC h);
// Top-level surfaces of windows are dropped with the window.
void ZkDropWindowSurface(HWND h);

// font of a DC as the text engine sees it
struct ZkDcFont {
  std::wstring face;
  double em = 0;  // device units
  bool bold = false, italic = false, underline = false, strike = false;
  double angle = 0;  // radians, counter-clockwise
  int cellHeight = 0;
  TEXTMETRICW tm{};
};
const ZkDcFont& ZkDcCurrentFont(ZkDcState* d);
int ZkDcTextWidth(ZkDcState* d, const std::wstring& s);  // device units
// Text at a device point (baseline start), colour, no background.
void ZkDcDrawTextRun(ZkDcState* d, const std::wstring& s, double x, double y, COLORREF c);

// regions
ZkRgn* ZkRgnOf(HRGN h);
HRGN ZkNewRgn(const ZkRgn& r);
// Pixels of bitmaps: storage that is not cleared when made (every maker
// writes every pixel itself, and a window-sized picture is made per repaint).
template <class T> struct ZkUncleared : std::allocator<T> {
  template <class U> struct rebind { typedef ZkUncleared<U> other; };
  ZkUncleared() = default;
  template <class U> ZkUncleared(const ZkUncleared<U>&) noexcept {}
  template <class U> void construct(U* p) noexcept { ::new ((void*)p) U; }
  template <class U, class... A> void construct(U* p, A&&... a) { ::new ((void*)p) U(std::forward<A>(a)...); }
};
typedef std::vector<DWORD, ZkUncleared<DWORD>> ZkPixels;
// bitmaps: the pixel vector, selected DC
ZkPixels* ZkBitmapVector(HBITMAP h, int* cx, int* cy);
// The stock fonts follow the screen's resolution (ZkSetScreenDpi).
void ZkRescaleStockFonts();
// A 32-bit bitmap of one colour, made in one pass (pictures the renderer fills anyway).
HBITMAP ZkCreateFilledBitmap(int cx, int cy, COLORREF c);
// Runs of pixels: the renderer's hot loops (fills and plain copies, which
// keep the unused top byte clear).
inline void ZkFillPixels(DWORD* p, size_t n, DWORD v) {
  static_assert(sizeof(wchar_t) == sizeof(DWORD), "wmemset fills 32-bit pixels");
  wmemset(reinterpret_cast<wchar_t*>(p), (wchar_t)v, n);
}
void ZkCopyPixels(DWORD* dst, const DWORD* src, size_t n);
HDC& ZkBitmapDc(HBITMAP h);
const ZkPixels* ZkBrushPattern(HBRUSH h, int* cx, int* cy);
// windows' update regions (client coordinates)
void ZkAddUpdate(HWND h, const ZkRgn& r, bool erase);
void ZkSubUpdate(HWND h, const ZkRgn& r);
// The non-client frame and caption of a top-level window on a window DC.
void ZkDrawFrame(HWND h, HDC hdc);
// The caret drawn on a DC of its window when shown (WM_PRINT's pictures;
// on screen it is drawn over what the desktop copies, never kept).
void ZkDrawCaret(HWND h, HDC hdc);
// Brings a top-level window's kept surface up to date: every window of it
// with something to paint paints (parents before children), then the frames
// and scroll bars that changed or were painted over are drawn again. A
// surface made afresh since (a new size) has everything paint again.
cairo_surface_t* ZkPaintKept(HWND root);
// The caret as it shows over a top-level window's kept surface, within a
// rectangle of it: the kept pixels under it with the caret drawn on them
// where its window shows, and their place on the surface; null without a
// caret shown there.
HBITMAP ZkCaretOverKept(HWND root, const RECT& within, RECT* at);
// System colour as a brush for class backgrounds given as COLOR_x + 1.
HBRUSH ZkResolveBrush(HBRUSH b);
// The atomic save of files that leave the suite (PNG, PDF).
// A printer DC drawing on a white page image of `dpi` dots an inch (preview);
// ZkTakePreviewPage hands the page out as a bitmap and clears it.
HDC ZkCreatePreviewDc(int dpi);
HBITMAP ZkTakePreviewPage(HDC h);
bool ZkSaveFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes);
// PNG bytes of a surface or a bitmap (one writer for saves and the clipboard).
bool ZkPngBytes(cairo_surface_t* s, std::vector<unsigned char>* png);
