// Bitmaps in memory, packed DIBs and the preview control's data.
#include <afxwin.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "JPicture.h"
#include "tempfile.h"

using namespace glimmer;

namespace {
// Caps width and height so int arithmetic on pixel counts holds: 20000 * 20000 * 4 = 1,600,000,000
// bytes, below the int limit of 2,147,483,647.
const int kMaxSide = 20000;
}

// ---- CExBitmap ------------------------------------------------------------------

CExBitmap::CExBitmap() : m_nWidth(0), m_nHeight(0), m_hBitmap(nullptr) {}

CExBitmap::~CExBitmap() { Changed(); }

// Drops the cached GDI handle because it no longer matches the pixels. Code that alters m_aPixels,
// m_nWidth or m_nHeight has to come through here, or GetSafeHandle keeps returning the old
// picture.
void CExBitmap::Changed() {
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
}

// Builds the handle on first use and caches it. The object keeps ownership: the handle dies at the
// next SetPixel, successful Create, DrawImages or destruction, so callers must not delete it or
// hold it across a change. An empty bitmap gives null.
HBITMAP CExBitmap::GetSafeHandle() {
  if (m_hBitmap || m_nWidth <= 0 || m_nHeight <= 0) return m_hBitmap;
  std::vector<DWORD> px((size_t)m_nWidth * m_nHeight);
  for (int y = 0; y < m_nHeight; ++y)
    for (int x = 0; x < m_nWidth; ++x) {
      COLORREF c = GetPixel(x, y);
      // COLORREF keeps red in the low byte while the 32-bit bitmap wants it in bits 16 to 23, so
      // pure red goes from 0x000000FF to 0x00FF0000.
      px[(size_t)y * m_nWidth + x] = ((DWORD)GetRValue(c) << 16) | ((DWORD)GetGValue(c) << 8) | GetBValue(c);
    }
  m_hBitmap = CreateBitmap(m_nWidth, m_nHeight, 1, 32, px.data());
  return m_hBitmap;
}

int CExBitmap::FromHandle(HBITMAP hBitmap) {
  int w = 0, h = 0;
  const DWORD* px = hBitmap ? ZkBitmapPixels(hBitmap, &w, &h) : nullptr;
  if (!px || !Create(w, h)) return 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      DWORD c = px[(size_t)y * w + x];  // 0x00RRGGBB
      SetPixel(x, y, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    }
  return 1;
}

int CExBitmap::Create(int w, int h, COLORREF fill) {
  // Checked before anything is touched, so a refused size leaves the old picture and its handle
  // intact.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return 0;
  Changed();
  m_nWidth = w;
  m_nHeight = h;
  // Layout used throughout the class: rows top to bottom without padding, four bytes per pixel in
  // the order blue, green, red, alpha, with alpha 255. On little-endian machines this equals
  // cairo's ARGB32, which lets rows be copied with memcpy.
  m_aPixels.SetSize((INT_PTR)w * h * 4);
  for (int i = 0; i < w * h; ++i) {
    m_aPixels[i * 4 + 0] = GetBValue(fill);
    m_aPixels[i * 4 + 1] = GetGValue(fill);
    m_aPixels[i * 4 + 2] = GetRValue(fill);
    m_aPixels[i * 4 + 3] = 255;
  }
  return 1;
}

COLORREF CExBitmap::GetPixel(int x, int y) const {
  // Points outside read as black, the same value as a real black pixel.
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
  const BYTE* p = m_aPixels.GetData() + ((INT_PTR)y * m_nWidth + x) * 4;
  return RGB(p[2], p[1], p[0]);
}

void CExBitmap::SetPixel(int x, int y, COLORREF c) {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
  Changed();
  BYTE* p = m_aPixels.GetData() + ((INT_PTR)y * m_nWidth + x) * 4;
  p[0] = GetBValue(c);
  p[1] = GetGValue(c);
  p[2] = GetRValue(c);
  p[3] = 255;
}

int CExBitmap::LoadFile(const CString& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(Native(path).c_str());
  // Cairo reports a failed read through an error surface, not a null pointer, so the surface is
  // destroyed on this path too. The bitmap keeps its former contents.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return 0;
  }
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (!Create(w, h)) {
    cairo_surface_destroy(s);
    return 0;
  }
  cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(rgb);
  // Painting over opaque white removes transparency: a fully transparent pixel turns white, and
  // every result has alpha 255 as the pixel layout requires.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo may hold back drawing, so the flush must come before the bytes are read directly.
  cairo_surface_flush(rgb);
  const unsigned char* data = cairo_image_surface_get_data(rgb);
  int stride = cairo_image_surface_get_stride(rgb);
  for (int y = 0; y < h; ++y) memcpy(m_aPixels.GetData() + (INT_PTR)y * w * 4, data + (size_t)y * stride, (size_t)w * 4);
  cairo_surface_destroy(rgb);
  cairo_surface_destroy(s);
  return 1;
}

int CExBitmap::SaveFile(const CString& path) const {
  if (m_nWidth <= 0 || m_nHeight <= 0) return 0;
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, m_nWidth);
  // The surface made from this buffer only borrows it, so the buffer has to live until the surface
  // is destroyed.
  std::vector<unsigned char> buf((size_t)stride * m_nHeight);
  for (int y = 0; y < m_nHeight; ++y)
    memcpy(buf.data() + (size_t)y * stride, m_aPixels.GetData() + (INT_PTR)y * m_nWidth * 4, (size_t)m_nWidth * 4);
  cairo_surface_t* s = cairo_image_surface_create_for_data(buf.data(), CAIRO_FORMAT_ARGB32, m_nWidth, m_nHeight, stride);
  const int saved = glimmer::SavePng(s, path);
  cairo_surface_destroy(s);
  return saved;
}

int CExBitmap::DrawImages(const JImageArray& images, int colourMode) {
  if (m_nWidth <= 0 || m_nHeight <= 0) return 0;
  // The rows are copied back with memcpy below, bypassing SetPixel, so the cached handle has to be
  // dropped here.
  Changed();
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, m_nWidth);
  // Starts from the present pixels, so the images are drawn over the existing picture, not over a
  // blank one.
  std::vector<unsigned char> buf((size_t)stride * m_nHeight);
  for (int y = 0; y < m_nHeight; ++y)
    memcpy(buf.data() + (size_t)y * stride, m_aPixels.GetData() + (INT_PTR)y * m_nWidth * 4, (size_t)m_nWidth * 4);
  cairo_surface_t* s = cairo_image_surface_create_for_data(buf.data(), CAIRO_FORMAT_ARGB32, m_nWidth, m_nHeight, stride);
  cairo_t* cr = cairo_create(s);
  JRect win = images.GetRect();
  // Leaves a margin of 2% of the longer side, 2 units for a 100 by 50 extent. The 1e-9 keeps the
  // window from having zero size when the extent is a single point.
  win.Inflate(std::max(win.Width(), win.Height()) * 0.02 + 1e-9);
  images.Draw(cr, JRect(0, 0, m_nWidth, m_nHeight), win, 1, 1, 0, 1.0, colourMode, nullptr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  for (int y = 0; y < m_nHeight; ++y)
    memcpy(m_aPixels.GetData() + (INT_PTR)y * m_nWidth * 4, buf.data() + (size_t)y * stride, (size_t)m_nWidth * 4);
  return 1;
}

// ---- CDibData ----------------------------------------------------------------------

namespace {
// Writes byte by byte, lowest first, so neither the alignment of p nor the machine's byte order
// matters.
void Put32(BYTE* p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
  p[3] = v >> 24;
}
// The top byte is cast before the shift because 128 or more shifted by 24 would not fit a signed
// int.
uint32_t Get32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
}  // namespace

int CDibData::CreateFromBitmap(const CExBitmap& bmp) {
  int w = bmp.GetWidth(), h = bmp.GetHeight();
  if (w <= 0 || h <= 0) return 0;
  // DIB rows are padded to a multiple of four bytes: w = 5 needs 15 bytes and takes 16.
  int row = (w * 3 + 3) & ~3;
  m_aData.SetSize(40 + (INT_PTR)row * h);
  BYTE* d = m_aData.GetData();
  // Zeroing also sets the header fields not written below, among them compression 0
  // (uncompressed), and the padding at the row ends.
  memset(d, 0, (size_t)m_aData.GetSize());
  Put32(d, 40);
  Put32(d + 4, (uint32_t)w);
  Put32(d + 8, (uint32_t)h);
  d[12] = 1;   // planes
  d[14] = 24;  // bits per pixel
  Put32(d + 20, (uint32_t)(row * h));
  for (int y = 0; y < h; ++y) {
    // A positive height means the bottom row is stored first: with h = 3, picture row 0 goes to
    // stored row 2.
    BYTE* line = d + 40 + (size_t)(h - 1 - y) * row;
    for (int x = 0; x < w; ++x) {
      COLORREF c = bmp.GetPixel(x, y);
      line[x * 3] = GetBValue(c);
      line[x * 3 + 1] = GetGValue(c);
      line[x * 3 + 2] = GetRValue(c);
    }
  }
  return 1;
}

int CDibData::CreateFromBitmap(HBITMAP hBitmap) {
  CExBitmap bmp;
  return bmp.FromHandle(hBitmap) && CreateFromBitmap(bmp);
}

int JImageOpr::SaveBitmapToFile(CBitmap* pBitmap, const CString& path, CDC*) {
  CDibData dib;
  HBITMAP h = pBitmap ? (HBITMAP)pBitmap->GetSafeHandle() : nullptr;
  // A null pBitmap ends as a null handle, which FromHandle refuses, so the chain stops before a
  // file is written.
  return !path.IsEmpty() && dib.CreateFromBitmap(h) && dib.SaveFile(path) ? 1 : 0;
}

int CDibData::GetWidth() const { return m_aData.GetSize() >= 40 ? (int)Get32(m_aData.GetData() + 4) : 0; }
int CDibData::GetHeight() const { return m_aData.GetSize() >= 40 ? (int)Get32(m_aData.GetData() + 8) : 0; }

int CDibData::ToBitmap(CExBitmap& bmp) const {
  if (m_aData.GetSize() < 40) return 0;
  const BYTE* d = m_aData.GetData();
  int w = (int)Get32(d + 4), h = (int)Get32(d + 8);
  int bpp = d[14] | (d[15] << 8);
  // Accepts only what CreateFromBitmap produces: a 40-byte header, 24 bits and bottom-up rows. A
  // top-down DIB has a negative height and is refused by h <= 0.
  if (Get32(d) != 40 || bpp != 24 || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return 0;
  int row = (w * 3 + 3) & ~3;
  // The header's size is checked against the bytes really held before a row is read, so a
  // truncated DIB is refused and bmp stays unchanged.
  if (40 + (INT_PTR)row * h > m_aData.GetSize()) return 0;
  if (!bmp.Create(w, h)) return 0;
  for (int y = 0; y < h; ++y) {
    const BYTE* line = d + 40 + (size_t)(h - 1 - y) * row;
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, RGB(line[x * 3 + 2], line[x * 3 + 1], line[x * 3]));
  }
  return 1;
}

int CDibData::SaveFile(const CString& path) const {
  if (m_aData.GetSize() < 40) return 0;
  std::vector<BYTE> f(14 + (size_t)m_aData.GetSize());
  f[0] = 'B';
  f[1] = 'M';
  Put32(&f[2], (uint32_t)f.size());
  // Offset of the pixels from the start of the file: 14 bytes of file header plus 40 of DIB
  // header, with no palette between.
  Put32(&f[10], 14 + 40);
  memcpy(&f[14], m_aData.GetData(), (size_t)m_aData.GetSize());
  return WriteBytes(path, f.data(), f.size());
}

