// Windows metafiles: a writer of placeable WMF pictures and a reader of
// their bounds and of the records this writer uses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "JPicture.h"
#include "draw_context.h"
#include "metaplay.h"
#include "tempfile.h"

#include <zkwin.h>

using namespace glimmer;

namespace {

// Turns drawing images into WMF bytes and turns such bytes back into images. On the way out,
// DrawImages calls the sink, the sink appends 16-bit records to a shared Writer, and the two
// headers are composed last because they hold the total size and the largest record. On the way
// in, Read keeps both a playable handle and the raw bytes, and GetImages walks those raw bytes, so
// it yields nothing until a Read has succeeded. Coordinates are signed 16-bit values, and y is
// negated on reading.
const uint32_t kPlaceableKey = 0x9AC6CDD7;
const int kLogicalSide = 10000;  // logical units along the larger side
const int kUnitsPerInch = 2500;  // so the larger side is four inches
const double kPi = 3.14159265358979323846;

enum : uint16_t {
  META_EOF = 0x0000, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETTEXTALIGN = 0x012E,
  META_SELECTOBJECT = 0x012D, META_DELETEOBJECT = 0x01F0, META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_LINETO = 0x0213, META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_TEXTOUT = 0x0521, META_EXTTEXTOUT = 0x0A32,
};

// Sizes are counted in 16-bit words, as the format demands, and maxRecord ends up in the file
// header.
struct Writer {
  std::vector<uint16_t> words;  // records only
  uint32_t maxRecord = 0;

  // The size includes the three words of size and function, so a MOVETO with two parameters is
  // stored as 5, low word first.
  void Record(uint16_t fn, const std::vector<uint16_t>& params) {
    uint32_t size = 3 + (uint32_t)params.size();
    words.push_back(size & 0xFFFF);
    words.push_back(size >> 16);
    words.push_back(fn);
    words.insert(words.end(), params.begin(), params.end());
    maxRecord = std::max(maxRecord, size);
  }
  // Clamps before narrowing, so 40000 becomes 32767 instead of wrapping to a negative coordinate.
  static uint16_t S(int v) { return (uint16_t)(int16_t)std::max(-32768, std::min(32767, v)); }
};

// Records what the images draw, in logical units (device units of the
// drawing), as WMF records.
struct WmfSink : JDrawSink {
  Writer& wr;
  uint32_t colour = 0;  // COLORREF
  explicit WmfSink(Writer& w) : wr(w) {}

  static uint16_t X(double v) { return Writer::S((int)std::lround(v)); }
  // Sets the state that later pens, brushes and text use. Red 1.0 with green 0.5 gives 255 | 128
  // << 8, or 0x0080FF, with red in the low byte.
  void Colour(double r, double g, double b) override {
    auto c = [](double v) { return (uint32_t)std::lround(std::min(1.0, std::max(0.0, v)) * 255); };
    colour = c(r) | (c(g) << 8) | (c(b) << 16);
  }
  // Selects slot 0, which relies on players giving a new object the lowest free slot. Each drawing
  // method therefore deletes what it creates before it returns. Width 0 asks GDI for a one-pixel
  // line at whatever scale.
  void Pen(double width) {
    uint16_t w = width < 1.5 ? 0 : X(width);
    wr.Record(META_CREATEPENINDIRECT, {0, w, 0, (uint16_t)(colour & 0xFFFF), (uint16_t)(colour >> 16)});
    wr.Record(META_SELECTOBJECT, {0});
  }
  // 10000 points become one record with points 0 to 7999 and a second with 7999 to 9999. Fewer
  // than two points write nothing.
  void Points(uint16_t fn, const std::vector<JPoint3d>& pts, bool close) {
    // long lists go in pieces that share their end points
    size_t start = 0;
    while (start + 1 < pts.size()) {
      size_t end = std::min(pts.size(), start + 8000);
      std::vector<uint16_t> p;
      size_t n = end - start + ((close && end == pts.size() && start == 0) ? 1 : 0);
      p.push_back((uint16_t)n);
      for (size_t i = start; i < end; ++i) {
        p.push_back(X(pts[i].x));
        p.push_back(X(pts[i].y));
      }
      if (n > end - start) {
        p.push_back(X(pts[0].x));
        p.push_back(X(pts[0].y));
      }
      wr.Record(fn, p);
      if (end == pts.size()) break;
      start = end - 1;
    }
  }
  void Polyline(const std::vector<JPoint3d>& pts, bool closed, double width) override {
    Pen(width);
    if (pts.size() == 2) {
      // Parameters of these records are stored last first, so y precedes x, while the point lists
      // of Points keep x before y.
      wr.Record(META_MOVETO, {X(pts[0].y), X(pts[0].x)});
      wr.Record(META_LINETO, {X(pts[1].y), X(pts[1].x)});
    } else {
      Points(META_POLYLINE, pts, closed);
    }
    wr.Record(META_DELETEOBJECT, {0});
  }
  void Polygon(const std::vector<JPoint3d>& pts) override {
    Pen(0);
    // The pen already holds slot 0, so the brush lands in slot 1. These two are the most objects
    // alive at once, which is the object count given in the file header.
    wr.Record(META_CREATEBRUSHINDIRECT, {0, (uint16_t)(colour & 0xFFFF), (uint16_t)(colour >> 16), 0});
    wr.Record(META_SELECTOBJECT, {1});
    // The cap equals the piece length in Points, so the outline stays in one record; separate
    // pieces would be filled as separate shapes.
    Points(META_POLYGON, std::vector<JPoint3d>(pts.begin(), pts.begin() + std::min<size_t>(pts.size(), 8000)), false);
    wr.Record(META_DELETEOBJECT, {1});
    wr.Record(META_DELETEOBJECT, {0});
  }
  bool Text(const CString& face, const CString& text, double x, double y, double h, double wf,
            double angle) override {
    std::string f = ZkToAnsi((LPCWSTR)face);
    std::string t = ZkToAnsi((LPCWSTR)text);
    if (t.size() > 4000) t.resize(4000);
    // Takes h as 0.72 of the em: h = 7.2 gives em 10 and a stored height of -10. The minus sign
    // makes GDI match character height rather than cell height.
    double em = h / 0.72;
    std::vector<uint16_t> lf(25, 0);
    lf[0] = Writer::S(-(int)std::lround(em));  // character height
    lf[1] = wf != 1.0 ? Writer::S((int)std::lround(em * 0.5 * wf)) : 0;
    // Escapement and orientation are in tenths of a degree, so an angle of pi/2 becomes 900.
    lf[2] = lf[3] = Writer::S((int)std::lround(angle * 1800 / kPi));
    lf[4] = 400;
    lf[6] = (uint16_t)(134 << 8);  // charset GB2312
    // The face name fills the last 16 words, 32 bytes; stopping at 31 leaves a closing zero.
    std::string fn = f.substr(0, 31);
    for (size_t i = 0; i < fn.size(); ++i) {
      uint16_t& w = lf[9 + i / 2];
      if (i % 2 == 0) w = (uint8_t)fn[i];
      else w |= (uint16_t)((uint8_t)fn[i] << 8);
    }
    wr.Record(META_CREATEFONTINDIRECT, lf);
    wr.Record(META_SELECTOBJECT, {0});
    wr.Record(META_SETTEXTCOLOR, {(uint16_t)(colour & 0xFFFF), (uint16_t)(colour >> 16)});
    std::vector<uint16_t> p;
    p.push_back((uint16_t)t.size());
    // Packs two characters to a word, the first in the low byte, and pads an odd length with zero.
    // The count pushed before stays unpadded.
    for (size_t i = 0; i < t.size(); i += 2)
      p.push_back((uint16_t)((uint8_t)t[i] | (i + 1 < t.size() ? (uint8_t)t[i + 1] << 8 : 0)));
    p.push_back(X(y));
    p.push_back(X(x));
    wr.Record(META_TEXTOUT, p);
    wr.Record(META_DELETEOBJECT, {0});
    return true;
  }
};

}  // namespace

int JImageOpr::SaveWmfToBytes(const JImageArray& images, CByteArray& bytes, int width, int height,
                              int colourMode) {
  return SaveWmfToBytes(images, bytes, width, height, colourMode, JRect(), kUnitsPerInch);
}

int JImageOpr::SaveWmfToBytes(const JImageArray& images, CByteArray& bytes, int width, int height,
                              int colourMode, const JRect& window, int unitsPerInch) {
  if (unitsPerInch <= 0 || unitsPerInch > 32767) return 0;
  // An invalid window means the bounds of the images, and invalid bounds, as an empty list may
  // give, mean a fixed small rectangle.
  JRect r = window.isValid() ? window : images.GetRect();
  if (!r.isValid()) r = JRect(0, 1, 1, 0);
  double w = std::max(r.Width(), 1e-9), h = std::max(r.Height(), 1e-9);
  // If either side is missing both are derived: a 200 by 100 drawing gets k0 = 50 and becomes
  // 10000 by 5000.
  if (width <= 0 || height <= 0) {
    double k0 = kLogicalSide / std::max(w, h);
    width = std::max(1, (int)std::lround(w * k0));
    height = std::max(1, (int)std::lround(h * k0));
  }
  width = std::min(width, 32767);
  height = std::min(height, 32767);

  Writer wr;
  // The mapping mode must come before the window extent, since GDI ignores extents under its fixed
  // modes.
  wr.Record(META_SETMAPMODE, {8});  // MM_ANISOTROPIC
  wr.Record(META_SETWINDOWORG, {0, 0});
  wr.Record(META_SETWINDOWEXT, {Writer::S(height), Writer::S(width)});
  wr.Record(META_SETBKMODE, {1});      // transparent
  wr.Record(META_SETTEXTALIGN, {24});  // TA_BASELINE | TA_LEFT
  WmfSink sink(wr);
  if (colourMode == 0 || colourMode == 2) {
    // the dark background the ink is chosen for
    sink.Colour(0, 0, 0);
    sink.Polygon({JPoint3d(0, 0), JPoint3d(width, 0), JPoint3d(width, height), JPoint3d(0, height)});
  }
  DrawImages(images, sink, JRect(0, 0, width, height), r, 1, 1, 0, 1.0, colourMode, nullptr);
  wr.Record(META_EOF, {});

  // The placeable header is 11 words, 22 bytes, and its last word is the XOR of the ten before it.
  // It isn't counted in the total below, which covers only the 9-word standard header and the
  // records.
  std::vector<uint16_t> out;
  // placeable header
  uint16_t ph[11] = {(uint16_t)(kPlaceableKey & 0xFFFF), (uint16_t)(kPlaceableKey >> 16), 0, 0, 0,
                     Writer::S(width), Writer::S(height), (uint16_t)unitsPerInch, 0, 0, 0};
  uint16_t sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= ph[i];
  ph[10] = sum;
  out.insert(out.end(), ph, ph + 11);
  uint32_t total = 9 + (uint32_t)wr.words.size();
  uint16_t mh[9] = {1, 9, 0x0300, (uint16_t)(total & 0xFFFF), (uint16_t)(total >> 16), 2,
                    (uint16_t)(wr.maxRecord & 0xFFFF), (uint16_t)(wr.maxRecord >> 16), 0};
  out.insert(out.end(), mh, mh + 9);
  out.insert(out.end(), wr.words.begin(), wr.words.end());
  bytes.SetSize((INT_PTR)out.size() * 2);
  for (size_t i = 0; i < out.size(); ++i) {
    bytes[(INT_PTR)i * 2] = (BYTE)(out[i] & 0xFF);
    bytes[(INT_PTR)i * 2 + 1] = (BYTE)(out[i] >> 8);
  }
  return 1;
}

// Only the size of rect matters, not its position or orientation; a zero side leads to the derived
// size.
int JImageOpr::SaveWmfToFile(const CString& path, const JImageArray& images, const RECT& rect, int colourMode,
                             CDC*) {
  CByteArray b;
  if (!SaveWmfToBytes(images, b, std::abs(rect.right - rect.left), std::abs(rect.bottom - rect.top), colourMode))
    return 0;
  return WriteBytes(path, b.GetData(), (size_t)b.GetSize());
}

int JImageOpr::SaveWmfToFile(const JImageArray& images, const CString& path, int width, int height) {
  CByteArray b;
  if (!SaveWmfToBytes(images, b, width, height)) return 0;
  return WriteBytes(path, b.GetData(), (size_t)b.GetSize());
}

// ---- CMetaFile --------------------------------------------------------------------------

CMetaFile::CMetaFile() : m_hEmf(nullptr), m_rcBounds{0, 0, 0, 0}, m_nInch(0) {}
CMetaFile::~CMetaFile() { Close(); }

// Returns the object to its constructed state, so it can be called repeatedly; the destructor and
// Read both rely on it.
void CMetaFile::Close() {
  if (m_hEmf) DeleteEnhMetaFile(m_hEmf);
  m_hEmf = nullptr;
  m_aBytes.RemoveAll();
  m_rcBounds = RECT{0, 0, 0, 0};
  m_nInch = 0;
}

namespace {
uint16_t W16(const BYTE* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t W32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
int16_t S16(const BYTE* p) { return (int16_t)W16(p); }
}  // namespace

// The old content goes first, so a failed read leaves the object empty. Members are set only once
// there is a handle, which this object then owns until Close.
int CMetaFile::Read(const CString& path) {
  Close();
  std::vector<unsigned char> b;
  if (!ReadBytes(path, b, 64u << 20) || b.size() < 18) return 0;
  RECT bounds{0, 0, 0, 0};
  int inch = 0;
  HENHMETAFILE h = PlayMetafileBytes(b.data(), b.size(), &bounds, &inch);
  if (!h) return 0;
  m_hEmf = h;
  m_rcBounds = bounds;
  m_nInch = inch;
  m_aBytes.SetSize((INT_PTR)b.size());
  memcpy(m_aBytes.GetData(), b.data(), b.size());
  return 1;
}

int CMetaFile::GetImages(JImageArray& out) const {
  INT_PTR n = m_aBytes.GetSize();
  if (!m_hEmf || n < 18) return 0;
  const BYTE* d = m_aBytes.GetData();
  // Skips the placeable header if its key is there; a plain metafile starts directly with the
  // standard header.
  size_t p = W32(d) == kPlaceableKey ? 22 : 0;
  if (p + 18 > (size_t)n || W16(d + p + 2) != 9) return 0;  // not a WMF (an EMF)
  p += 18;
  JImageArray tmp;
  int curX = 0, curY = 0;
  while (p + 6 <= (size_t)n) {
    uint32_t size = W32(d + p);
    uint16_t fn = W16(d + p + 4);
    // A size below 3 would make argBytes wrap around, and a size of 0 would never advance. This
    // and the other breaks end the walk but keep the images found so far.
    if (size < 3 || p + (size_t)size * 2 > (size_t)n) break;
    const BYTE* a = d + p + 6;
    size_t argBytes = (size_t)size * 2 - 6;
    if (fn == META_EOF) break;
    if (fn == META_MOVETO && argBytes >= 4) {
      // The current point stays in file orientation and is negated only when a line is built.
      curY = S16(a);
      curX = S16(a + 2);
    } else if (fn == META_LINETO && argBytes >= 4) {
      int y = S16(a), x = S16(a + 2);
      tmp.Add(new JLine(JPoint3d(curX, -curY), JPoint3d(x, -y)));
      curX = x;
      curY = y;
    } else if ((fn == META_POLYLINE || fn == META_POLYGON) && argBytes >= 2) {
      uint16_t cnt = W16(a);
      if (2 + (size_t)cnt * 4 > argBytes) break;
      JPolyLine* pl = new JPolyLine;
      for (uint16_t i = 0; i < cnt; ++i) pl->m_aPoint.Add(JPoint3d(S16(a + 2 + i * 4), -S16(a + 4 + i * 4)));
      if (fn == META_POLYGON) pl->m_bClosed = pl->m_bFill = 1;
      tmp.Add(pl);
    } else if (fn == META_TEXTOUT && argBytes >= 2) {
      uint16_t len = W16(a);
      // Text is padded to whole words: a length of 5 takes 6 bytes, so y lies at a + 8 and x at a
      // + 10.
      size_t padded = (len + 1) & ~1u;
      if (2 + padded + 4 > argBytes) break;
      std::string s((const char*)a + 2, len);
      int y = S16(a + 2 + padded), x = S16(a + 4 + padded);
      tmp.Add(new JText(JPoint3d(x, -y), CString(ZkFromAnsi(s).c_str()), 0, 3, L"", 1.0, 1.0));
    }
    // Steps by the declared size, so records without a branch above, such as pens and fonts, are
    // passed over.
    p += (size_t)size * 2;
  }
  // Counted before tmp is handed over, so the result doesn't depend on what AppendOwn leaves in
  // it.
  int count = (int)tmp.GetSize();
  out.AppendOwn(tmp);
  return count;
}
