#pragma once
// Pictures: SHX text, metafiles, bitmaps, the preview control.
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
  static int SaveWmfToBytes(const JImageArray& images, CByteArray& bytes, int width = 0,
                            int height = 0);
  // A PNG of the images, white background.
  static int SaveBitmapToFile(const JImageArray& images, const CString& path, int width,
                              int height, int colourMode = 0);
};

// A metafile read from disk: its bytes and bounds.
class GLIMMER_API CMetaFile {
public:
  HENHMETAFILE m_hEmf;   // non-null while a metafile is held (not a GDI handle)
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
  int Create(int width, int height, COLORREF fill = RGB(255, 255, 255));
  int LoadFile(const CString& path);  // PNG
  int SaveFile(const CString& path) const;  // PNG
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  COLORREF GetPixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF c);
  // Draws the images into the whole bitmap.
  int DrawImages(const JImageArray& images, int colourMode = 0);
  CByteArray m_aPixels;  // BGRA rows, top first (cairo ARGB32)

private:
  int m_nWidth, m_nHeight;
};

// A packed device-independent bitmap (BITMAPINFOHEADER, then 24-bit rows
// bottom first), as the clipboard and BMP files hold it.
class GLIMMER_API CDibData {
public:
  CByteArray m_aData;
  int CreateFromBitmap(const CExBitmap& bmp);
  int ToBitmap(CExBitmap& bmp) const;
  int SaveFile(const CString& path) const;  // ".bmp" with its file header
  int GetWidth() const;
  int GetHeight() const;
};

// The preview control as data: the images it shows, the drawing window and
// the zoom level. It has no window of its own yet: Draw paints onto a cairo
// context or a PNG.
class GLIMMER_API CViewCtrl {
public:
  JDatabase m_db;
  JRect m_rectView;      // drawing window shown
  RECT m_rcClient;       // client rectangle, device units
  int m_nColourMode;
  int m_nBackground;     // 0 white, 1 black

  CViewCtrl();
  void SetImages(const JImageArray& images);
  void SetImageSetup(const ImageSetup& setup);
  void SetClientRect(int width, int height);
  void Init();  // refits the window to the images
  double GetZoomLevel() const;  // device units per drawing unit
  void SetZoomLevel(double zoom);  // keeps the centre
  int Draw(void* cairo) const;
  int SavePng(const CString& path) const;
};
