#pragma once
// MFC's device-context classes over the drawing functions of wndgdi.h, and
// the headless additions: recording of drawing calls, windows to PNG and a
// DC's cairo context for other platform layers. Included by afxwin.h.
#include <string>
#include <vector>

class MFC_API CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
 public:
  CDC();
  ~CDC() override;

  HDC m_hDC;        // output
  HDC m_hAttribDC;  // attributes (the same DC here)
  BOOL m_bPrinting;

  operator HDC() const { return ZkIsNull(this) ? nullptr : m_hDC; }
  HDC GetSafeHdc() const { return ZkIsNull(this) ? nullptr : m_hDC; }
  // A temporary object for a handle, kept until the DC is deleted or released.
  static CDC* PASCAL FromHandle(HDC hDC);
  static void PASCAL DeleteTempMap();
  BOOL Attach(HDC hDC);
  HDC Detach();
  virtual void SetAttribDC(HDC hDC);
  virtual void SetOutputDC(HDC hDC);
  virtual void ReleaseAttribDC();
  virtual void ReleaseOutputDC();
  BOOL IsPrinting() const { return m_bPrinting; }
  CWnd* GetWindow() const;

  BOOL CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData);
  BOOL CreateIC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData);
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();
  virtual int SaveDC();
  virtual BOOL RestoreDC(int nSavedDC);
  int GetDeviceCaps(int nIndex) const;

  // objects
  CPen* SelectObject(CPen* pPen);
  CBrush* SelectObject(CBrush* pBrush);
  virtual CFont* SelectObject(CFont* pFont);
  CBitmap* SelectObject(CBitmap* pBitmap);
  int SelectObject(CRgn* pRgn);
  CGdiObject* SelectObject(CGdiObject* pObject);
  HGDIOBJ SelectObject(HGDIOBJ hObject);
  virtual CGdiObject* SelectStockObject(int nIndex);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  // mapping
  virtual int SetMapMode(int nMapMode);
  int GetMapMode() const;
  virtual CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT point);
  virtual CPoint OffsetViewportOrg(int nWidth, int nHeight);
  CPoint GetViewportOrg() const;
  virtual CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE size);
  CSize GetViewportExt() const;
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT point);
  CPoint OffsetWindowOrg(int nWidth, int nHeight);
  CPoint GetWindowOrg() const;
  virtual CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE size);
  CSize GetWindowExt() const;
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
  void LPtoDP(LPRECT lpRect) const;
  void LPtoDP(LPSIZE lpSize) const;
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
  void DPtoLP(LPRECT lpRect) const;
  void DPtoLP(LPSIZE lpSize) const;
  void HIMETRICtoLP(LPSIZE lpSize) const;
  void LPtoHIMETRIC(LPSIZE lpSize) const;
  void HIMETRICtoDP(LPSIZE lpSize) const;
  void DPtoHIMETRIC(LPSIZE lpSize) const;

  // attributes
  virtual COLORREF SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const;
  virtual COLORREF SetBkColor(COLORREF crColor);
  COLORREF GetBkColor() const;
  int SetBkMode(int nBkMode);
  int GetBkMode() const;
  int SetROP2(int nDrawMode);
  int GetROP2() const;
  int SetPolyFillMode(int nPolyFillMode);
  int GetPolyFillMode() const;
  UINT SetTextAlign(UINT nFlags);
  UINT GetTextAlign() const;
  int SetStretchBltMode(int nStretchMode);
  int GetStretchBltMode() const;
  CPoint SetBrushOrg(int x, int y);
  CPoint SetBrushOrg(POINT point);
  int SetTextCharacterExtra(int nCharExtra);

  // clipping
  virtual int SelectClipRgn(CRgn* pRgn);
  int SelectClipRgn(CRgn* pRgn, int nMode);
  virtual int IntersectClipRect(int x1, int y1, int x2, int y2);
  int IntersectClipRect(LPCRECT lpRect);
  virtual int ExcludeClipRect(int x1, int y1, int x2, int y2);
  int ExcludeClipRect(LPCRECT lpRect);
  virtual int OffsetClipRgn(int x, int y);
  virtual int GetClipBox(LPRECT lpRect) const;
  virtual BOOL PtVisible(int x, int y) const;
  BOOL PtVisible(POINT point) const;
  virtual BOOL RectVisible(LPCRECT lpRect) const;

  // lines and shapes
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT point);
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT point);
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* lpPoints, int nCount);
  BOOL Polygon(const POINT* lpPoints, int nCount);
  BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount);
  BOOL Rectangle(int x1, int y1, int x2, int y2);
  BOOL Rectangle(LPCRECT lpRect);
  BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  BOOL RoundRect(LPCRECT lpRect, POINT point);
  BOOL Ellipse(int x1, int y1, int x2, int y2);
  BOOL Ellipse(LPCRECT lpRect);
  BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  void FrameRect(LPCRECT lpRect, CBrush* pBrush);
  void InvertRect(LPCRECT lpRect);
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
  BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
  BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState);
  void DrawFocusRect(LPCRECT lpRect);
  BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
  BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight);
  BOOL InvertRgn(CRgn* pRgn);
  BOOL PaintRgn(CRgn* pRgn);
  COLORREF SetPixel(int x, int y, COLORREF crColor);
  COLORREF SetPixel(POINT point, COLORREF crColor);
  BOOL SetPixelV(int x, int y, COLORREF crColor);
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT point) const;
  BOOL DrawIcon(int x, int y, HICON hIcon);
  BOOL DrawIcon(POINT point, HICON hIcon);

  // bitmaps
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop);

  // text
  virtual BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
  BOOL TextOut(int x, int y, const CString& str);
  virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                          LPINT lpDxWidths);
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths);
  virtual int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
  int DrawTextEx(LPTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat, LPDRAWTEXTPARAMS lpDTParams);
  CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString& str) const;
  CSize GetOutputTextExtent(LPCTSTR lpszString, int nCount) const;
  CSize GetOutputTextExtent(const CString& str) const;
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
  BOOL GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const;
  BOOL GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const;
  int GetTextFace(int nCount, LPTSTR lpszFacename) const;
  int GetTextFace(CString& rString) const;

  // metafiles and printing
  BOOL PlayMetaFile(HENHMETAFILE hEnhMetaFile, LPCRECT lpBounds);
  int StartDoc(LPDOCINFO lpDocInfo);
  int StartDoc(LPCTSTR lpszDocName);
  int StartPage();
  int EndPage();
  int SetAbortProc(BOOL (*lpfn)(HDC, int));
  int AbortDoc();
  int EndDoc();
};

// Paints a window between BeginPaint and EndPaint: the clip box is the
// bounding box of the update region, which painting validates.
class MFC_API CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd;
};

class MFC_API CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

class MFC_API CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};

class MFC_API CMetaFileDC : public CDC {
  DECLARE_DYNAMIC(CMetaFileDC)
 public:
  CMetaFileDC() = default;
  ~CMetaFileDC() override;
  BOOL CreateEnhanced(CDC* pDCRef, LPCTSTR lpszFileName, LPCRECT lpBounds, LPCTSTR lpszDescription);
  HENHMETAFILE CloseEnhanced();
};

// --- headless additions ---------------------------------------------------------------------
// One drawing call as a DC records it: the operation ("FillRect",
// "ExtTextOut", "DrawFrameControl" …), the window being painted, points and
// rectangles in device coordinates, colours, the font and the text.
struct ZkDcRecord {
  std::wstring op;
  HWND hWnd = nullptr;
  std::vector<POINT> points;
  RECT rect{0, 0, 0, 0};
  COLORREF color = 0;    // pen, brush or text colour as the call uses
  COLORREF bkColor = 0;  // background colour (text, opaque fills)
  UINT flags = 0;        // DT_/ETO_/DFCS_/BF_ flags or the raster operation
  std::wstring face;
  int height = 0;  // font cell height in device units (text calls)
  bool bold = false;       // the text font's weight is 600 or more
  bool underline = false;  // the text font underlines
  std::wstring text;
};
// Starts (or stops) recording a DC's calls; ZkDcRecords hands out what was
// recorded since and clears it.
MFC_API void ZkDcSetRecording(HDC hDC, BOOL bOn);
MFC_API std::vector<ZkDcRecord> ZkDcRecords(HDC hDC);

// LP to DP of a DC: device = logical * scale + offset, per axis.
struct ZkDcMapping {
  double scaleX, scaleY, offsetX, offsetY;
};
// The DC's cairo context (a cairo_t*, device coordinates, clip applied) for
// other platform layers, and its mapping; NULL for a DC that has none.
MFC_API void* ZkDcCairoContext(HDC hDC, ZkDcMapping* pMapping);

// The pixels a raster DC draws on: 0x00RRGGBB rows top-down, stride in
// pixels; NULL for a vector DC (printer, metafile).
MFC_API const DWORD* ZkDcPixels(HDC hDC, int* pcx, int* pcy, int* pStride);

// Renders a window with its visible children (top-level windows with a
// plain frame and caption) into a new bitmap object of the window's size.
MFC_API HBITMAP ZkRenderWindow(HWND hWnd, HDC hRecordInto = NULL);
// Renders a window as ZkRenderWindow does and writes it as a PNG file
// (through the atomic save). FALSE when the window or the file fails.
MFC_API BOOL ZkWindowToPng(HWND hWnd, LPCTSTR lpszPath);
// Writes a bitmap object as a PNG file.
MFC_API BOOL ZkSaveBitmapPng(HBITMAP hBitmap, LPCTSTR lpszPath);

// Screen resolution every screen DC reports (96 unless set).
MFC_API void ZkSetScreenDpi(int nDpi);
MFC_API int ZkScreenDpi();

// Icon pixels (0xAARRGGBB, alpha 0 transparent) for DrawIcon; registered
// icons without pixels draw as a framed square.
MFC_API void AfxRegisterIconPixels(HINSTANCE hModule, UINT nID, int cx, int cy, const DWORD* pPixels);
MFC_API HICON ZkCreateIcon(int cx, int cy, const DWORD* pPixels);
MFC_API const DWORD* ZkIconPixels(HICON hIcon, int* pcx, int* pcy);
