#pragma once
// Pictures: SHX text, metafiles, bitmaps, the preview control.
// The ADS header's X, Y and Z macros may stand before this header in CAD
// code; the window layer's declarations name parameters so.
#pragma push_macro("X")
#pragma push_macro("Y")
#pragma push_macro("Z")
#undef X
#undef Y
#undef Z
#include <afxwin.h>
#pragma pop_macro("Z")
#pragma pop_macro("Y")
#pragma pop_macro("X")

#include "JDatabase.h"

// SHX shape fonts turned into line images.
class GLIMMER_API IShxDraw {
public:
  // Folders searched for SHX files that are not found as given (";" joins
  // several).
  static void SetFontPath(const CString& folders);
  static CString GetFontPath();
  // Appends the strokes of the text as JLine images (layer and colour of
  // the style given) and returns the number appended; 0 when the font
  // cannot be read. hAlign/vAlign as JText.
  static int DrawShxText(JImageArray& out, const CString& text, const JPoint3d& pos,
                         double height, double widthFactor, double rotation,
                         const CString& shxFile, const CString& bigFontFile = CString(),
                         int hAlign = 0, int vAlign = 3);
  // Width of the text at a height (0 when the font cannot be read).
  static double GetShxTextWidth(const CString& text, double height, double widthFactor,
                                const CString& shxFile, const CString& bigFontFile = CString());
};

class GLIMMER_API JImageOpr {
public:
  // A placeable Windows metafile of the images (lines, polylines, arcs,
  // circles, texts), fitted into width x height device units (0: 1000 per
  // the larger side). 1 on success.
  static int SaveWmfToFile(const JImageArray& images, const CString& path, int width = 0,
                           int height = 0);
  // colourMode as JImageArray::Draw; the dark modes (0, 2) put a black
  // rectangle under the picture, the light ones leave it transparent.
  static int SaveWmfToBytes(const JImageArray& images, CByteArray& bytes, int width = 0,
                            int height = 0, int colourMode = 1);
  // The window of the images (drawing units) as a picture of width x height
  // units, unitsPerInch of them an inch (96: a pixel each, the picture at
  // its size on screen); what lies outside the window is outside the picture.
  static int SaveWmfToBytes(const JImageArray& images, CByteArray& bytes, int width, int height,
                            int colourMode, const JRect& window, int unitsPerInch);
  // The picture in the extent of rect (its width and height in device
  // units), in a colour mode; the DC is the one the picture is shown in
  // (not needed for writing).
  static int SaveWmfToFile(const CString& path, const JImageArray& images, const RECT& rect,
                           int colourMode = 1, CDC* pDC = nullptr);
  // A picture of the images in the format the extension names: ".bmp" a
  // 24-bit BMP, anything else a PNG (colour mode as JImageArray::Draw).
  static int SaveBitmapToFile(const JImageArray& images, const CString& path, int width,
                              int height, int colourMode = 1);
  // A bitmap object (e.g. a window's pixels copied with BitBlt) as a 24-bit
  // BMP file. The DC is the one the bitmap is compatible with (not needed
  // for reading the pixels). 1 on success.
  static int SaveBitmapToFile(CBitmap* pBitmap, const CString& path, CDC* pDC = nullptr);
  static int SaveBitmapToFile(CBitmap& bitmap, const CString& path, CDC* pDC = nullptr) {
    return SaveBitmapToFile(&bitmap, path, pDC);
  }
};

// A metafile read from disk: a playable metafile handle, its bytes and
// bounds. Read replays the file's records (lines, polylines, polygons,
// rectangles, ellipses, arcs, texts, pens, brushes, fonts, mapping, saved
// states; other records are skipped) into a metafile of the window layer;
// truncated files and counts or sizes past the end are refused (0).
class GLIMMER_API CMetaFile {
public:
  HENHMETAFILE m_hEmf;   // for PlayEnhMetaFile/CDC::PlayMetaFile; deleted by Close
  RECT m_rcBounds;       // bounds in metafile units
  int m_nInch;           // units per inch of a placeable metafile (0: none)
  CByteArray m_aBytes;

  CMetaFile();
  ~CMetaFile();
  int Read(const CString& path);  // placeable WMF, plain WMF or EMF
  void Close();
  // Lines, polylines and texts of a metafile this library wrote, in
  // metafile units (y up).
  int GetImages(JImageArray& out) const;
};

// A 32-bit RGBA picture in memory.
class GLIMMER_API CExBitmap {
public:
  CExBitmap();
  ~CExBitmap();
  int Create(int width, int height, COLORREF fill = RGB(255, 255, 255));
  int LoadFile(const CString& path);  // PNG
  int SaveFile(const CString& path) const;  // PNG
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  COLORREF GetPixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF c);
  // Draws the images into the whole bitmap.
  int DrawImages(const JImageArray& images, int colourMode = 1);
  // A bitmap object of the window layer with these pixels (e.g. to add to
  // an image list), held by this object and made again after a change
  // through its own calls; null when empty.
  HBITMAP GetSafeHandle();
  operator HBITMAP() { return GetSafeHandle(); }
  // The pixels of a bitmap object. 1 on success.
  int FromHandle(HBITMAP hBitmap);
  CByteArray m_aPixels;  // BGRA rows, top first (cairo ARGB32)

private:
  CExBitmap(const CExBitmap&) = delete;
  CExBitmap& operator=(const CExBitmap&) = delete;
  void Changed();  // drops the bitmap object
  int m_nWidth, m_nHeight;
  HBITMAP m_hBitmap;
};

// A packed device-independent bitmap (BITMAPINFOHEADER, then 24-bit rows
// bottom first), as the clipboard and BMP files hold it.
class GLIMMER_API CDibData {
public:
  CByteArray m_aData;
  int CreateFromBitmap(const CExBitmap& bmp);
  int CreateFromBitmap(HBITMAP hBitmap);  // a bitmap object's pixels
  int ToBitmap(CExBitmap& bmp) const;
  int SaveFile(const CString& path) const;  // ".bmp" with its file header
  int GetWidth() const;
  int GetHeight() const;
};

// The preview control: a child window that shows a picture (an ImageSetup)
// in a colour mode (as JImageArray::Draw: 0 colour on black, 1 colour on
// white, 2 white on black, 3 black on white). Create it as a child (MFC's
// Create: WS_CHILD is added; the suite passes WS_VISIBLE | 0xC000 and an id)
// or attach it to a static with SubclassDlgItem. The mouse wheel zooms
// about the centre (1.5 a notch, 1.05 with Ctrl); a left or middle drag
// pans; with the range-selection flag a left drag picks the rectangle to
// show instead (the flag then clears). Attached to a static, a left press
// that does not pick a range is also told to the owner as the static's
// click (STN_CLICKED). Without a window it still draws
// into a DC, a cairo context or a PNG at the size SetClientRect gave.
class GLIMMER_API CViewCtrl : public CWnd {
public:
  ImageSetup m_ImageSetup;  // the picture shown
  JRect m_rectView;         // drawing window shown
  RECT m_rcClient;          // client rectangle while there is no window
  int m_nColourMode;        // 0..3, see above (default 1)
  int m_bSelectRange;       // 1: the next left drag picks the rectangle shown
  CString m_strPreviewFile; // the path UpdatePreview was given

  CViewCtrl();
  ~CViewCtrl() override;
  BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  void SetImages(const JImageArray& images);      // a copy of the images, refitted
  void SetImageSetup(const ImageSetup& setup);    // the picture, shown in its window
  void SetClientRect(int width, int height);      // size used without a window
  RECT GetViewClientRect() const;                 // the window's client area, else m_rcClient
  // Fits the window to the picture's images with a margin (10 %) and
  // redraws; an empty picture shows 0..100 on both axes.
  void Init();
  // Shows a rectangle of the drawing (widened to the client's proportions).
  void SetImagesRect(const JRect& rect);
  double GetZoomLevel() const;   // device units per drawing unit
  int SetZoomLevel(double zoom); // keeps the centre; 0 for a zoom <= 0
  // The images given become the picture (copied), refitted and redrawn.
  void UpdatePreview(const JImageArray& images);
  // Keeps the path and redraws; the picture itself is the caller's.
  void UpdatePreview(const CString& path, int nFlag);
  // Paints the picture over the client rectangle (background included).
  int Draw(CDC* pDC);
  int Draw(void* cairo) const;
  int SavePng(const CString& path) const;

protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPrint(WPARAM wParam, LPARAM lParam);
  void PreSubclassWindow() override;
  DECLARE_MESSAGE_MAP()

private:
  JRect WindowFor(const RECT& client) const;  // m_rectView widened to the client's proportions
  JPoint3d ToDrawing(CPoint pt) const;
  void Redraw();
  int m_nDrag;    // 0 none, 1 panning, 2 picking a range
  int m_bStatic;  // attached to a static control
  CPoint m_ptDrag, m_ptStart;
};
