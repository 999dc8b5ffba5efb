/*
 * Gives ported Windows code the GDI constants, structures and function declarations it expects,
 * with no drawing logic of its own. Calls centre on an HDC, which carries the selected objects,
 * mapping, colours, clip region and current position from one call to the next. A caller obtains a
 * DC, selects objects and sets attributes, draws in logical coordinates, then puts the old objects
 * back before releasing it. Metafile and print output follow the same path, bracketed by their own
 * begin and end calls. The numeric values and field orders are part of the interface, because
 * callers store them, combine them and overlay the structures on raw data.
 */
#pragma once
// The drawing part of the Win32 subset (what <wingdi.h> gave): device
// contexts, mapping, regions, shapes, text, bitmaps, metafiles and print
// documents, drawn by the mfc library on cairo images (cairo stays out of
// this header).
#include "wnduser.h"

#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_REGION 8
#define OBJ_MEMDC 10
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// White is 0x00FFFFFF, so this value with its top byte set cannot be mistaken for an RGB colour.
#define CLR_INVALID 0xFFFFFFFF
// The L suffix matters where long has 64 bits: the constant is then 4294967295, which a DWORD
// holding all ones equals but an int holding -1 does not. Keep results in an unsigned 32-bit type
// before comparing.
#define GDI_ERROR 0xFFFFFFFFL
// Going through LONG_PTR widens -1 to pointer size, so every bit of the handle is set. The result
// is not null, and a plain null test does not catch it.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// region results and combine modes
#define ERROR 0
// An empty region is a successful result and is non-zero, so testing a region result for truth
// separates failure from success but does not show that any area is left.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// Order matters only for this mode and RGN_COPY: the difference is the first source minus the
// second, and a copy takes the first source alone.
#define RGN_DIFF 4
#define RGN_COPY 5
// For a square drawn inside another in the same direction, ALTERNATE leaves the inner one as a
// hole (two crossings, even), while WINDING fills it (winding count 2, not zero).
#define ALTERNATE 1
#define WINDING 2

// background modes, ROP2 codes
#define TRANSPARENT 1
#define OPAQUE 2
// Each code less one is a four-bit truth table, indexed by pen bit * 2 + destination bit.
// R2_COPYPEN is 13, and 12 is binary 1100: the result is 1 exactly where the pen is 1. R2_XORPEN
// is 7, and 6 is 0110: 1 where pen and destination differ. Zero is not a valid code.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// ternary raster operations
#define SRCCOPY 0x00CC0020
// Bits 16 to 23 are a truth table indexed by pattern * 4 + source * 2 + destination. A lone
// pattern is 0xF0, source 0xCC and destination 0xAA, so SRCINVERT is 0xCC ^ 0xAA = 0x66 and
// MERGEPAINT is (~0xCC | 0xAA) = 0xBB. Pass and compare the whole DWORD, not just that byte.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
// The table byte 0xF0 does not change with the source bit, so this operation works without a
// source DC. The same holds for PATINVERT, DSTINVERT, BLACKNESS and WHITENESS, but not for
// PATPAINT, whose 0xFB depends on the source.
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// map modes
#define MM_TEXT 1
// From here to MM_TWIPS the units are physical and y grows upwards, so points below the origin
// have negative y. MM_LOMETRIC counts tenths of a millimetre: 254 units make an inch, or 96 pixels
// at 96 dots per inch.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
// The last two modes take their scale from the window and viewport extents; the isotropic one
// keeps both axes at the same scale, so it may shrink one viewport extent.
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// device capabilities
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
// The offsets are the unprintable margins in device units. Drawing starts at the printable area,
// so code placing something relative to the paper edge has to subtract them.
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
// These four are answers to the TECHNOLOGY query and share only their prefix with the DrawText
// flags below: DT_RASPRINTER and DT_RIGHT are both 2.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_METAFILE 5
#define RC_BITBLT 1
#define RC_STRETCHBLT 0x0800

// text alignment and output
#define TA_NOUPDATECP 0
// TA_CENTER (6) contains the TA_RIGHT bit (2), and TA_BASELINE (24) contains TA_BOTTOM (8). Mask
// the whole field before comparing, as in (align & TA_CENTER) == TA_RIGHT; a plain bit test would
// take centred text for right-aligned.
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DrawText
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Vertical centring and bottom alignment take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
// With this flag, plain DrawText reads bits 8 to 15 of the format as the tab width. A width of 4
// is 0x0400, the same bit as DT_CALCRECT, so the flags from DT_NOCLIP to DT_NOPREFIX cannot be
// combined with it there.
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures without drawing and writes the size back into the rectangle, which is why the DrawText
// functions take a non-const LPRECT.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
// Lets the shortened text be written back over the caller's string, so the buffer must be writable
// and have room for the ellipsis.
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// DrawEdge
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER 0x0003
#define BDR_INNER 0x000C
// An edge is one outer and one inner border: raised is 1 | 4 = 5, sunken 2 | 8 = 10, etched 2 | 4
// = 6 and bump 1 | 8 = 9.
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Shrinks the caller's rectangle to the area inside the drawn edge, so DrawEdge needs a modifiable
// rectangle.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// DrawFrameControl
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
// The low values mean something only together with the DFC_ type: 1 is minimise for a caption,
// down for a scroll bar and a radio image for a button. Caption values are an enumeration, so
// DFCS_CAPTIONRESTORE (3) is not minimise plus maximise. From DFCS_INACTIVE up they are flags to
// be added.
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_SCROLLSIZEGRIP 0x0008
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIOIMAGE 0x0001
#define DFCS_BUTTONRADIOMASK 0x0002
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000

// brushes and pens beyond the basic ones
#define BS_PATTERN 3
#define BS_DIBPATTERNPT 6
// A pen style packs several fields into one DWORD. PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER
// is 0x00012200, and this mask reduces it to 0, the solid line style. Round caps and joins are
// zero, so they can be recognised only by masking their field.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000

// DrawIconEx
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

// WM_PRINT / WM_PRINTCLIENT
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define PRF_CHECKVISIBLE 0x00000001
#define PRF_NONCLIENT 0x00000002
#define PRF_CLIENT 0x00000004
#define PRF_ERASEBKGND 0x00000008
#define PRF_CHILDREN 0x00000010
#define PRF_OWNED 0x00000020

// fonts
#define TMPF_FIXED_PITCH 0x01
// Beware the name of the bit just above: when TMPF_FIXED_PITCH is set in tmPitchAndFamily, the
// font has variable pitch.
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
#ifndef NTM_PS_OPENTYPE
// The guard tests only the first name, so a header that defines it earlier must supply the other
// two as well.
#define NTM_PS_OPENTYPE 0x00020000
#define NTM_TT_OPENTYPE 0x00040000
#define NTM_TYPE1 0x00100000
#endif
#define LF_FULLFACESIZE 64

// Height is ascent plus descent, and internal leading is already inside it; external leading is
// not. With ascent 13, descent 3 and external leading 1, the height is 16 and the line step 17.
struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICW TEXTMETRIC;
typedef TEXTMETRICW* LPTEXTMETRICW;
typedef TEXTMETRICW* LPTEXTMETRIC;
// Deriving from TEXTMETRICW lets an enumeration pass this larger record through the callback's
// TEXTMETRICW pointer. A callback may cast down to it only when FontType has TRUETYPE_FONTTYPE.
struct NEWTEXTMETRICW : TEXTMETRICW {
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
// The LOGFONTW has to stay first: EnumFontFamiliesExW callbacks receive a pointer to it and cast
// that to this structure to reach the names.
struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
};
// Returning zero stops the enumeration; a non-zero result asks for the next font.
typedef int (*FONTENUMPROCW)(const LOGFONTW* lplf, const TEXTMETRICW* lptm, DWORD FontType, LPARAM lParam);
typedef FONTENUMPROCW FONTENUMPROC;

struct DRAWTEXTPARAMS {
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  // Output field: the number of characters processed. The caller fills in the others, including
  // cbSize, before the call.
  UINT uiLengthDrawn;
};
typedef DRAWTEXTPARAMS* LPDRAWTEXTPARAMS;

// device-independent bitmaps
#define BI_RGB 0
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define CBM_INIT 0x04
// With 4-byte DWORD and LONG the header takes 40 bytes, as stored in DIB data. Positive biHeight
// means rows run bottom-up, negative top-down. Rows are padded to 4 bytes: 5 pixels at 24 bits
// need 120 bits, and (120 + 31) / 32 * 4 gives 16 bytes.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero means a full colour table for depths up to 8 bits, so a 4-bit image then has 16 entries.
  DWORD biClrUsed;
  DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
// The byte order is the reverse of COLORREF, which keeps red in its lowest byte. Convert by
// component; copying the raw DWORD swaps red and blue.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // Placeholder for a table of variable length. A 256-colour header needs 40 + 256 * 4 = 1064
  // bytes, so sizeof(BITMAPINFO) is not the size to allocate or skip.
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;
struct COLORMAP {
  COLORREF from;
  COLORREF to;
};
typedef COLORMAP* LPCOLORMAP;

// enhanced metafiles
struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct SIZEL {
  LONG cx;
  LONG cy;
};
struct ENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;  // device units
  RECTL rclFrame;   // hundredths of a millimetre
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  // The two reference sizes link pixels to rclFrame units: with 1920 pixels over 480 mm, 96 pixels
  // are 96 * 48000 / 1920 = 2400 hundredths of a millimetre.
  SIZEL szlDevice;       // reference device, pixels
  SIZEL szlMillimeters;  // reference device, millimetres
};
typedef ENHMETAHEADER* LPENHMETAHEADER;
#define EMR_HEADER 1
#define ENHMETA_SIGNATURE 0x464D4520

// print documents
struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
typedef DOCINFOW DOCINFO;
typedef DOCINFOW* LPDOCINFO;
// Negative and therefore true as a condition: test print results with > 0 rather than for
// non-zero.
#define SP_ERROR (-1)
// Returning FALSE asks for the print job to be cancelled.
typedef BOOL (*ABORTPROC)(HDC, int);

struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};
#define RDH_RECTANGLES 1
// The rectangles start at Buffer and run on past its declared end, nCount of them. Three take 3 *
// 16 = 48 bytes after a 32-byte header, 80 in all.
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};
typedef RGNDATA* LPRGNDATA;

// --- device contexts ---------------------------------------------------------------------
// A DC of a window draws into the window's top-level surface; a memory DC
// into the bitmap selected in it; CreateDCW(L"WINSPOOL" or NULL driver, a
// printer name …) gives a printer DC that writes PDF; CreateDCW(L"DISPLAY")
// an information DC of the screen.
MFC_API HDC CreateCompatibleDC(HDC hdc);
MFC_API HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const void* pdm);
MFC_API HDC CreateICW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const void* pdm);
MFC_API BOOL DeleteDC(HDC hdc);
MFC_API int SaveDC(HDC hdc);
// A positive nSavedDC names the level SaveDC returned, and a negative one counts back from the
// present, -1 being the latest. Levels saved after the restored one are dropped.
MFC_API BOOL RestoreDC(HDC hdc, int nSavedDC);
// Returns the object that was selected before. Keep it and select it again before deleting the new
// one, since an object must not be deleted while a DC uses it. For a region the result is a region
// code, not a handle.
MFC_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
MFC_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
MFC_API int GetDeviceCaps(HDC hdc, int index);
MFC_API HWND WindowFromDC(HDC hdc);
MFC_API int GetObjectTypeDC(HDC hdc);

// mapping
MFC_API int SetMapMode(HDC hdc, int iMode);
MFC_API int GetMapMode(HDC hdc);
// Device x is (x - window origin) * viewport extent / window extent + viewport origin. With window
// origin 10 and extent 100, viewport origin 50 and extent 200, logical 30 becomes 20 * 200 / 100 +
// 50 = 90.
MFC_API BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
MFC_API BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
MFC_API BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
MFC_API BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
// Extents count only in the isotropic and anisotropic modes. For MM_ISOTROPIC set the window
// extent before the viewport extent, because the latter is adjusted to fit the former.
MFC_API BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
MFC_API BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
MFC_API BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
MFC_API BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
MFC_API BOOL GetWindowExtEx(HDC hdc, LPSIZE lpsize);
MFC_API BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsize);
MFC_API BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c);
MFC_API BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c);

// attributes
MFC_API COLORREF SetTextColor(HDC hdc, COLORREF color);
MFC_API COLORREF GetTextColor(HDC hdc);
MFC_API COLORREF SetBkColor(HDC hdc, COLORREF color);
MFC_API COLORREF GetBkColor(HDC hdc);
MFC_API int SetBkMode(HDC hdc, int mode);
MFC_API int GetBkMode(HDC hdc);
MFC_API int SetROP2(HDC hdc, int rop2);
MFC_API int GetROP2(HDC hdc);
MFC_API int SetPolyFillMode(HDC hdc, int mode);
MFC_API int GetPolyFillMode(HDC hdc);
MFC_API UINT SetTextAlign(HDC hdc, UINT align);
MFC_API UINT GetTextAlign(HDC hdc);
MFC_API int SetStretchBltMode(HDC hdc, int mode);
MFC_API int GetStretchBltMode(HDC hdc);
MFC_API BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
MFC_API int SetTextCharacterExtra(HDC hdc, int extra);

// clipping
MFC_API int SelectClipRgn(HDC hdc, HRGN hrgn);
// The region is in device units, whereas the rectangle functions below take logical ones, so under
// a scaled mapping the same numbers describe different areas.
MFC_API int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
MFC_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
MFC_API int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
MFC_API int OffsetClipRgn(HDC hdc, int x, int y);
MFC_API int GetClipBox(HDC hdc, LPRECT lprect);
// Does not return a region code: 1 means the clip region was copied into hrgn, 0 that there is
// none, and -1 an error. The caller must supply an existing region.
MFC_API int GetClipRgn(HDC hdc, HRGN hrgn);
MFC_API BOOL PtVisible(HDC hdc, int x, int y);
MFC_API BOOL RectVisible(HDC hdc, const RECT* lprect);

// regions
MFC_API HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
MFC_API HRGN CreateRectRgnIndirect(const RECT* lprect);
MFC_API HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
MFC_API HRGN CreateEllipticRgnIndirect(const RECT* lprect);
MFC_API HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
MFC_API HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// The polygons lie end to end in pptl and pc holds their point counts: {4, 3} means points 0 to 3,
// then 4 to 6.
MFC_API HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode);
// The destination must be an existing region, whose contents are replaced; it may also be one of
// the sources.
MFC_API int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
MFC_API BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
MFC_API int OffsetRgn(HRGN hrgn, int x, int y);
MFC_API BOOL PtInRegion(HRGN hrgn, int x, int y);
MFC_API BOOL RectInRegion(HRGN hrgn, const RECT* lprect);
MFC_API int GetRgnBox(HRGN hrgn, LPRECT lprc);
MFC_API BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
// Call it first with a null buffer to learn the byte count, then with a buffer of that size.
MFC_API DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData);
MFC_API BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
MFC_API BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
MFC_API BOOL InvertRgn(HDC hdc, HRGN hrgn);
MFC_API BOOL PaintRgn(HDC hdc, HRGN hrgn);

// window regions and update regions
MFC_API int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
MFC_API int GetWindowRgn(HWND hWnd, HRGN hRgn);
MFC_API BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
MFC_API BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// Ask before BeginPaint, which validates the window and leaves the update region empty.
MFC_API int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);

// shapes
MFC_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
// Draws from the current position and moves it to the end point, which is itself not drawn.
// Polyline, unlike PolylineTo, neither uses nor moves that position.
MFC_API BOOL LineTo(HDC hdc, int x, int y);
MFC_API BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
MFC_API BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
MFC_API BOOL PolylineTo(HDC hdc, const POINT* apt, int cpt);
MFC_API BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
MFC_API BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
MFC_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
MFC_API BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
MFC_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// The first two points bound the ellipse; the last two only give the directions from its centre
// where the arc starts and ends, so they need not lie on the curve.
MFC_API BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
MFC_API BOOL Pie(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
MFC_API BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
MFC_API int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
MFC_API int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
MFC_API BOOL InvertRect(HDC hDC, const RECT* lprc);
// Drawn by XOR, so a second call with the same rectangle removes it.
MFC_API BOOL DrawFocusRect(HDC hDC, const RECT* lprc);
MFC_API BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
MFC_API BOOL DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState);
MFC_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
MFC_API COLORREF GetPixel(HDC hdc, int x, int y);
MFC_API BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
MFC_API BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                        HBRUSH hbrFlickerFreeDraw, UINT diFlags);

// bitmaps
MFC_API BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
MFC_API BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
MFC_API BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                        int wSrc, int hSrc, DWORD rop);
MFC_API HBRUSH CreatePatternBrush(HBITMAP hbm);
MFC_API HBRUSH CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
// A packed DIB (BITMAPINFOHEADER, colour table, bits; 1, 4, 8, 24 or 32
// bits a pixel, uncompressed) as a bitmap object; NULL for a malformed one.
MFC_API HBITMAP ZkBitmapFromPackedDib(const void* lpPackedDIB, size_t cbSize);
// The bits and pbmi are read only when flInit has CBM_INIT; otherwise the bitmap's contents start
// undefined.
MFC_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                               const BITMAPINFO* pbmi, UINT iUsage);
MFC_API int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                          int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                          DWORD rop);
MFC_API int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                              UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);
// A bitmap resource with its colours mapped: black, dark grey, grey, light
// grey and white to the button shadow/face/highlight colours (or the pairs given).
MFC_API HBITMAP CreateMappedBitmap(HINSTANCE hInstance, INT_PTR idBitmap, UINT wFlags, LPCOLORMAP lpColorMap,
                                   int iNumMaps);

// text
MFC_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
MFC_API BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
// lpDx holds one advance per character: with {8, 8, 10} the third character starts at x + 16.
MFC_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                         const INT* lpDx);
MFC_API BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                         const INT* lpDx);
MFC_API int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
MFC_API int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
MFC_API int DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format, LPDRAWTEXTPARAMS lpdtp);
MFC_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
MFC_API BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
// lpnDx receives running totals, not single advances: widths 8, 8 and 10 give 8, 16, 26, and with
// nMaxExtent 20 lpnFit becomes 2.
MFC_API BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                   LPINT lpnDx, LPSIZE lpSize);
MFC_API BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
// Both ends are included, so 'A' to 'Z' needs a buffer of 26 ints.
MFC_API BOOL GetCharWidthW(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
MFC_API BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
MFC_API int GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
MFC_API int EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD dwFlags);
MFC_API int EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);
MFC_API int EnumFontsW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);

// metafiles
MFC_API HDC CreateEnhMetaFileW(HDC hdcRef, LPCWSTR lpFilename, const RECT* lprc, LPCWSTR lpDesc);
// Ends the recording and makes the DC unusable. The caller owns the returned handle and frees it
// with DeleteEnhMetaFile.
MFC_API HENHMETAFILE CloseEnhMetaFile(HDC hdc);
MFC_API BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
MFC_API UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER lpEnhMetaHeader);
MFC_API BOOL DeleteEnhMetaFile(HENHMETAFILE hmf);

// print documents (a printer DC)
MFC_API int StartDocW(HDC hdc, const DOCINFOW* lpdi);
MFC_API int EndDoc(HDC hdc);
MFC_API int AbortDoc(HDC hdc);
// Pages go between StartDocW and EndDoc, each closed by EndPage before the next begins.
MFC_API int StartPage(HDC hdc);
MFC_API int EndPage(HDC hdc);
MFC_API int SetAbortProc(HDC hdc, ABORTPROC proc);

// The product is kept in 64 bits and the quotient rounded to nearest: 10 points at 96 dots per
// inch is MulDiv(10, 96, 72) = 13. A zero denominator or an overflow gives -1.
MFC_API int MulDiv(int nNumber, int nNumerator, int nDenominator);

// rectangles
MFC_API BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
MFC_API BOOL SetRectEmpty(LPRECT lprc);
MFC_API BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
MFC_API BOOL OffsetRect(LPRECT lprc, int dx, int dy);
MFC_API BOOL InflateRect(LPRECT lprc, int dx, int dy);
MFC_API BOOL IsRectEmpty(const RECT* lprc);
// Right and bottom edges are outside: in {0, 0, 10, 10} the point (9, 9) is in and (10, 9) is not.
MFC_API BOOL PtInRect(const RECT* lprc, POINT pt);
MFC_API BOOL EqualRect(const RECT* lprc1, const RECT* lprc2);
// Rectangles that only touch, such as {0, 0, 10, 10} and {10, 0, 20, 10}, do not intersect: the
// result is FALSE and an empty destination.
MFC_API BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// An empty source is ignored rather than stretching the result to its coordinates.
MFC_API BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);

// The plain names go to the wide functions whatever the build settings; narrow ones need their A
// suffix. As macros they also rename class members spelled the same, so the declaration and its
// callers must both see this header.
#define CreateDC CreateDCW
#define CreateIC CreateICW
#define TextOut TextOutW
#define ExtTextOut ExtTextOutW
#define DrawText DrawTextW
#define DrawTextEx DrawTextExW
#define GetTextExtentPoint32 GetTextExtentPoint32W
#define GetTextExtentExPoint GetTextExtentExPointW
#define GetTextMetrics GetTextMetricsW
#define GetTextFace GetTextFaceW
#define EnumFontFamiliesEx EnumFontFamiliesExW
#define EnumFontFamilies EnumFontFamiliesW
#define EnumFonts EnumFontsW
#define CreateEnhMetaFile CreateEnhMetaFileW
#define StartDoc StartDocW
#define GetCharWidth32 GetCharWidth32W
