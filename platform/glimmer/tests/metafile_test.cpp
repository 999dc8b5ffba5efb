// Metafiles read from disk into playable handles: our own WMF, hand-made
// WMF and EMF bytes, and hostile files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Darker than a light grey: thin lines drawn smaller still count.
bool Dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 200; }

// Little-endian byte builders for hand-made metafiles.
struct Bytes16 {
  std::vector<BYTE> b;
  Bytes16& w(int v) {
    b.push_back((BYTE)(v & 0xFF));
    b.push_back((BYTE)((v >> 8) & 0xFF));
    return *this;
  }
  Bytes16& d(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((BYTE)(v >> (8 * i)));
    return *this;
  }
  // A WMF record: size in 16-bit words, function, parameters.
  Bytes16& rec(int fn, std::initializer_list<int> params) {
    d((uint32_t)(3 + params.size()));
    w(fn);
    for (int p : params) w(p);
    return *this;
  }
};

// A placeable WMF, 1000 x 500 units at 1000 an inch, drawing a 4-unit pen
// line from (100,100) to (900,100) and a filled rectangle (200,200)-(400,400).
std::vector<BYTE> HandMadeWmf(const std::vector<std::vector<BYTE>>& extra = {}) {
  Bytes16 r;
  r.rec(0x0103, {8});            // SETMAPMODE anisotropic
  r.rec(0x020B, {0, 0});         // SETWINDOWORG
  r.rec(0x020C, {500, 1000});    // SETWINDOWEXT y, x
  r.rec(0x02FA, {0, 40, 0, 0x0000, 0x0000});  // pen: solid, 40 wide, black
  r.rec(0x012D, {0});            // select slot 0
  r.rec(0x0214, {100, 100});     // MOVETO y, x
  r.rec(0x0213, {100, 900});     // LINETO y, x
  for (const auto& e : extra) r.b.insert(r.b.end(), e.begin(), e.end());
  r.rec(0x02FC, {0, 0x00FF, 0x0000, 0});  // brush: solid red
  r.rec(0x012D, {1});
  r.rec(0x041B, {400, 400, 200, 200});    // RECTANGLE bottom, right, top, left
  r.rec(0x01F0, {1});
  r.rec(0x01F0, {0});
  r.rec(0x0000, {});             // EOF
  Bytes16 f;
  f.d(0x9AC6CDD7).w(0).w(0).w(0).w(1000).w(500).w(1000).d(0);
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= (uint16_t)(f.b[i] | (f.b[i + 1] << 8));
  f.w(sum);
  uint32_t total = 9 + (uint32_t)r.b.size() / 2;
  f.w(1).w(9).w(0x0300).d(total).w(2).d(6).w(0);
  f.b.insert(f.b.end(), r.b.begin(), r.b.end());
  return f.b;
}

// An EMF with a 96-dpi reference device, frame 0..100 x 0..50 pixels,
// a blue POLYLINE16 across the middle.
std::vector<BYTE> HandMadeEmf() {
  Bytes16 r;
  auto emr = [&](uint32_t type, const std::vector<uint32_t>& dw) {
    r.d(type).d(8 + 4 * (uint32_t)dw.size());
    for (uint32_t v : dw) r.d(v);
  };
  // header (88 bytes): bounds, frame in 0.01 mm, signature, version, bytes,
  // records, handles, description, palette, device, millimetres
  const uint32_t fw = 100 * 2540 / 96, fh = 50 * 2540 / 96;
  emr(1, {0, 0, 99, 49, 0, 0, fw, fh, 0x464D4520, 0x10000, 0, 4, 2, 0, 0, 0, 960, 480, 254, 127});
  emr(38, {1, 0, 3, 0, 0xFF0000});  // CREATEPEN slot 1, solid, width 3, blue
  emr(37, {1});                     // SELECTOBJECT
  // POLYLINE16: bounds, count 2, (10,25) (90,25)
  emr(87, {0, 0, 0, 0, 2, (25u << 16) | 10u, (25u << 16) | 90u});
  emr(14, {0, 0, 20});              // EOF
  return r.b;
}

}  // namespace

TEST(MetaFile, OurWmfPlaysLikeTheDirectDrawing) {
  TempFolder dir;
  JImageArray a;
  // the picture's extent; lines on it fall on the frame's edge
  a.Add(Outline({JPoint3d(0, 0), JPoint3d(100, 0), JPoint3d(100, 50), JPoint3d(0, 50)}));
  a.Add(new JLine(JPoint3d(20, 5), JPoint3d(80, 5)));
  a.Add(Outline({JPoint3d(60, 10), JPoint3d(90, 10), JPoint3d(90, 40)}));
  a.Add(new JCircle(JPoint3d(30, 30), 10));
  ASSERT_EQ(1, JImageOpr::SaveWmfToFile(a, dir.File("pic.wmf")));
  CMetaFile mf;
  ASSERT_EQ(1, mf.Read(dir.File("pic.wmf")));
  ASSERT_NE(nullptr, mf.m_hEmf);
  EXPECT_EQ(2500, mf.m_nInch);
  ENHMETAHEADER hdr{};
  ASSERT_EQ(sizeof hdr, GetEnhMetaFileHeader(mf.m_hEmf, sizeof hdr, &hdr));
  // four inches along the larger side
  EXPECT_NEAR(10160, hdr.rclFrame.right - hdr.rclFrame.left, 10);

  MemDc played(400, 200), direct(400, 200);
  CRect all(0, 0, 400, 200);
  ASSERT_TRUE(played.dc.PlayMetaFile(mf.m_hEmf, &all));
  a.Draw(&direct.dc, JRect(0, 0, 400, 200), a.GetRect(), 1, 1, 1.0, 1.0, 1, nullptr);
  // compared inside the border: GDI leaves a line on the frame's far edge
  // outside the picture, a centred stroke shows half of it
  const RECT inside{6, 6, 394, 194};
  InkBox p = played.Ink(Dark, inside), d = direct.Ink(Dark, inside);
  EXPECT_NEAR(80, d.left, 2);
  EXPECT_NEAR(360, d.right, 2);
  EXPECT_NEAR(40, d.top, 2);
  EXPECT_NEAR(180, d.bottom, 2);
  EXPECT_NEAR(d.left, p.left, 2);
  EXPECT_NEAR(d.top, p.top, 2);
  EXPECT_NEAR(d.right, p.right, 2);
  EXPECT_NEAR(d.bottom, p.bottom, 2);
  // the circle's centre (30, 30) and the triangle's outline as drawn directly
  EXPECT_EQ(RGB(255, 255, 255), played.Pixel(120, 80));
  EXPECT_NE(RGB(255, 255, 255), played.Pixel(360, 120));

  HENHMETAFILE h = mf.m_hEmf;
  mf.Close();
  EXPECT_EQ(nullptr, mf.m_hEmf);
  EXPECT_FALSE(PlayEnhMetaFile(played.dc.GetSafeHdc(), h, &all));  // Close deleted it
}

TEST(MetaFile, Wmf2svgSeesTheLinesAndTexts) {
  TempFolder dir;
  JImageArray a;
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(100, 0)));
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(0, 60)));
  a.Add(new JText(JPoint3d(10, 20), L"Glimmer42", 0, 3, L"", 8, 1.0));
  ASSERT_EQ(1, JImageOpr::SaveWmfToFile(a, dir.File("t.wmf")));
  int status = -1;
  std::string svg = ZkRunCommand("wmf2svg '" + dir.Native("t.wmf") + "' 2>/dev/null", &status);
  ASSERT_EQ(0, status) << svg;
  EXPECT_NE(std::string::npos, svg.find("Glimmer42")) << svg;
  size_t lines = 0;
  for (size_t at = 0; (at = svg.find("<line", at)) != std::string::npos; ++at) ++lines;
  for (size_t at = 0; (at = svg.find("<polyline", at)) != std::string::npos; ++at) ++lines;
  EXPECT_GE(lines, 2u) << svg;
  // and our own reader plays the same file
  CMetaFile mf;
  ASSERT_EQ(1, mf.Read(dir.File("t.wmf")));
  JImageArray back;
  EXPECT_EQ(3, mf.GetImages(back));
}

TEST(MetaFile, HandMadeFilesPlayTheirRecords) {
  TempFolder dir;
  {
    CMetaFile mf;
    ASSERT_EQ(1, mf.Read(dir.Write("hand.wmf", HandMadeWmf())));
    EXPECT_EQ(1000, mf.m_nInch);
    EXPECT_EQ(1000, mf.m_rcBounds.right);
    MemDc c(200, 100);
    CRect all(0, 0, 200, 100);
    ASSERT_TRUE(c.dc.PlayMetaFile(mf.m_hEmf, &all));
    EXPECT_EQ(RGB(0, 0, 0), c.Pixel(100, 20));       // the line at y 100 of 500
    EXPECT_EQ(RGB(255, 0, 0), c.Pixel(60, 60));      // inside the rectangle
    EXPECT_EQ(RGB(255, 255, 255), c.Pixel(150, 60));
  }
  {
    CMetaFile mf;
    ASSERT_EQ(1, mf.Read(dir.Write("hand.emf", HandMadeEmf())));
    MemDc c(100, 50);
    CRect all(0, 0, 100, 50);
    ASSERT_TRUE(c.dc.PlayMetaFile(mf.m_hEmf, &all));
    EXPECT_EQ(RGB(0, 0, 255), c.Pixel(50, 25));
    EXPECT_EQ(RGB(255, 255, 255), c.Pixel(50, 10));
    EXPECT_EQ(RGB(255, 255, 255), c.Pixel(5, 25));
  }
  // records it does not know are skipped
  Bytes16 unknown;
  unknown.rec(0x0999, {1, 2, 3});
  CMetaFile mf;
  EXPECT_EQ(1, mf.Read(dir.Write("unknown.wmf", HandMadeWmf({unknown.b}))));
}

TEST(MetaFile, HostileFilesAreRefused) {
  TempFolder dir;
  const std::vector<BYTE> good = HandMadeWmf();
  auto with = [&](const std::vector<BYTE>& rec) { return HandMadeWmf({rec}); };
  Bytes16 huge, zero, pens, nest, poly, text, ext;
  huge.d(0x7FFFFFFF).w(0x0213).w(1).w(2);
  zero.d(0).w(0x0213);
  for (int i = 0; i < 3; ++i) pens.rec(0x02FA, {0, 1, 0, 0, 0});  // the header allows 2 objects
  for (int i = 0; i < 100; ++i) nest.rec(0x001E, {});
  poly.rec(0x0325, {60000, 1, 2});   // POLYLINE count past the record
  text.rec(0x0521, {5000, 0x4141}); // TEXTOUT length past the record
  ext.rec(0x0A32, {0, 0, 40, 0x0004, 1, 2});  // EXTTEXTOUT clip rect cut short
  std::vector<BYTE> emf = HandMadeEmf();
  std::vector<BYTE> emfCut(emf.begin(), emf.end() - 30);
  std::vector<BYTE> emfBig = emf;
  emfBig[88 + 4] = 0xF0;  // first record's size far past the end
  std::vector<BYTE> emfZeroFrame = emf;
  for (int i = 24; i < 40; ++i) emfZeroFrame[i] = 0;
  std::vector<BYTE> zeroInch = good;
  zeroInch[14] = zeroInch[15] = 0;
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a metafile", std::vector<BYTE>(64, 'x')},
      {"cut in a record", std::vector<BYTE>(good.begin(), good.end() - 9)},
      {"no end record", std::vector<BYTE>(good.begin(), good.end() - 6)},
      {"record size past the end", with(huge.b)},
      {"record size zero", with(zero.b)},
      {"more objects than the header", with(pens.b)},
      {"saved states nested too deep", with(nest.b)},
      {"point count past the record", with(poly.b)},
      {"text past the record", with(text.b)},
      {"clip rectangle cut short", with(ext.b)},
      {"placeable without units", zeroInch},
      {"emf cut short", emfCut},
      {"emf record past the end", emfBig},
      {"emf without a frame", emfZeroFrame},
  };
  for (const Case& c : cases) {
    CMetaFile mf;
    EXPECT_EQ(0, mf.Read(dir.Write("bad.wmf", c.bytes))) << c.name;
    EXPECT_EQ(nullptr, mf.m_hEmf) << c.name;
    EXPECT_EQ(0, mf.m_aBytes.GetSize()) << c.name;
  }
  CMetaFile none;
  EXPECT_EQ(0, none.Read(dir.File("missing.wmf")));
}

TEST(MetaFile, WmfInAnExtentAndColourMode) {
  TempFolder dir;
  JImageArray a;
  a.Add(Outline({JPoint3d(10, 10), JPoint3d(90, 10), JPoint3d(90, 40)}));
  struct Case {
    int mode;
    COLORREF corner, ink;
  } cases[] = {{0, RGB(0, 0, 0), RGB(255, 255, 255)}, {1, RGB(255, 255, 255), RGB(0, 0, 0)},
               {2, RGB(0, 0, 0), RGB(255, 255, 255)}, {3, RGB(255, 255, 255), RGB(0, 0, 0)}};
  for (const Case& c : cases) {
    ASSERT_EQ(1, JImageOpr::SaveWmfToFile(dir.File("m.wmf"), a, RECT{0, 0, 300, 150}, c.mode, nullptr));
    CMetaFile mf;
    ASSERT_EQ(1, mf.Read(dir.File("m.wmf"))) << c.mode;
    EXPECT_EQ(300, mf.m_rcBounds.right) << c.mode;
    EXPECT_EQ(150, mf.m_rcBounds.bottom) << c.mode;
    MemDc m(300, 150);
    CRect all(0, 0, 300, 150);
    ASSERT_TRUE(m.dc.PlayMetaFile(mf.m_hEmf, &all));
    EXPECT_EQ(c.corner, m.Pixel(2, 2)) << c.mode;
    // the triangle's lower edge: y 10 of the window 10..40 fitted at 3.75, centred
    int best = 255;
    for (int y = 128; y <= 134; ++y)
      best = std::min(best, std::abs((int)GetRValue(m.Pixel(150, y)) - (int)GetRValue(c.ink)));
    EXPECT_LT(best, 64) << c.mode;
  }
}
