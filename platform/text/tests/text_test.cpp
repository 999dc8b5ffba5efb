#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

#include "font_kinds.h"
#include "zktext.h"
#include "test_folder.h"

using namespace zktext;

namespace {

struct Shape { unsigned code; std::string name; std::vector<unsigned char> spec; };

// An "AutoCAD-86 shapes 1.0" font written from the public layout: header,
// first/last/count, index (code, length), then each shape's name and spec
// bytes.
std::vector<unsigned char> ShapesFont(const std::vector<Shape>& shapes) {
  std::vector<unsigned char> d;
  std::string head = "AutoCAD-86 shapes 1.0\r\n\x1a";
  d.insert(d.end(), head.begin(), head.end());
  auto u16 = [&](unsigned v) { d.push_back(v & 0xFF); d.push_back((v >> 8) & 0xFF); };
  unsigned last = 0;
  for (auto& s : shapes) last = std::max(last, s.code);
  u16(0);
  u16(last);
  u16((unsigned)shapes.size());
  for (auto& s : shapes) {
    u16(s.code);
    u16((unsigned)(s.name.size() + 1 + s.spec.size()));
  }
  for (auto& s : shapes) {
    d.insert(d.end(), s.name.begin(), s.name.end());
    d.push_back(0);
    d.insert(d.end(), s.spec.begin(), s.spec.end());
  }
  return d;
}

// A small font: 'L' is drawn with vectors, 'O' with an octant arc.
std::vector<unsigned char> MakeShapesFont() {
  return ShapesFont({
      {0, "TESTFONT", {8, 2, 0, 0}},
      {'L', "L", {2, 0x84, 1, 0x8C, 0x60, 2, 0x20, 0}},
      // pen up, 8 east (the arc starts on the circle's east point), pen down,
      // full circle of radius 4 counter-clockwise, pen up, 2 east.
      {'O', "O", {2, 0x80, 1, 0x0A, 4, 0x00, 2, 0x20, 0}},
      // a subshape: 'L' then 'L' again
      {'D', "D", {7, 'L', 7, 'L', 0}},
  });
}

// In a folder of the program's own: a second copy of the suite writes the same names.
std::string TempPath(const char* name) {
  static const ZkTestFolder folder("zk-text-");
  return folder / name;
}

}  // namespace

TEST(ShxFont, ReadsVectorsAndArcs) {
  ShxFont f;
  ASSERT_TRUE(f.LoadBytes(MakeShapesFont()));
  EXPECT_DOUBLE_EQ(f.Above(), 8);
  std::vector<Stroke> s;
  Point adv;
  ASSERT_TRUE(f.ShapeStrokes('L', s, adv));
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].size(), 3u);
  EXPECT_DOUBLE_EQ(s[0][0].x, 0); EXPECT_DOUBLE_EQ(s[0][0].y, 8);
  EXPECT_DOUBLE_EQ(s[0][1].x, 0); EXPECT_DOUBLE_EQ(s[0][1].y, 0);
  EXPECT_DOUBLE_EQ(s[0][2].x, 6); EXPECT_DOUBLE_EQ(s[0][2].y, 0);
  EXPECT_DOUBLE_EQ(adv.x, 8);
  EXPECT_DOUBLE_EQ(adv.y, 0);

  s.clear();
  ASSERT_TRUE(f.ShapeStrokes('O', s, adv));
  ASSERT_EQ(s.size(), 1u);
  for (auto& p : s[0]) EXPECT_NEAR(std::hypot(p.x - 4, p.y), 4.0, 1e-9);
  EXPECT_NEAR(s[0].back().x, 8, 1e-9);
  EXPECT_DOUBLE_EQ(adv.x, 10);

  s.clear();
  ASSERT_TRUE(f.ShapeStrokes('D', s, adv));
  EXPECT_EQ(s.size(), 2u);
  EXPECT_DOUBLE_EQ(adv.x, 16);
  EXPECT_FALSE(f.ShapeStrokes('Z', s, adv));
}

TEST(ShxFont, TextScalesToHeight) {
  std::string path = TempPath("t.shx");
  auto bytes = MakeShapesFont();
  std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), bytes.size());
  std::vector<Stroke> s;
  double adv = 0;
  ASSERT_TRUE(ShxTextStrokes(path, "", L"LL", 4.0, 0.5, s, adv));
  ASSERT_EQ(s.size(), 2u);
  // height 4 over "above" 8: half size; width factor halves x again
  EXPECT_DOUBLE_EQ(s[1][0].x, 2.0);
  EXPECT_DOUBLE_EQ(s[1][0].y, 4.0);
  EXPECT_DOUBLE_EQ(adv, 4.0);
  EXPECT_FALSE(ShxTextStrokes(TempPath("missing.shx"), "", L"L", 1, 1, s, adv));
}

TEST(ShxFont, RefusesHostileBytes) {
  auto good = MakeShapesFont();
  ShxFont f;
  for (size_t n = 0; n < good.size(); n += 3) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + n);
    ShxFont g;
    (void)g.LoadBytes(cut);  // must not crash; short files fail
  }
  std::vector<unsigned char> huge = good;
  size_t countAt = std::string("AutoCAD-86 shapes 1.0\r\n\x1a").size() + 4;
  huge[countAt] = 0xFF;
  huge[countAt + 1] = 0xFF;
  EXPECT_FALSE(f.LoadBytes(huge));
  // a shape that calls itself stops at the nesting bound
  std::string head = "AutoCAD-86 shapes 1.0\r\n\x1a";
  ShxFont h;
  std::vector<unsigned char> d(head.begin(), head.end());
  unsigned char rest[] = {0, 0, 'A', 0, 1, 0, 'A', 0, 5, 0, 'A', 0, 7, 'A', 0};
  d.insert(d.end(), rest, rest + sizeof rest);
  ASSERT_TRUE(h.LoadBytes(d));
  std::vector<Stroke> s;
  Point adv;
  EXPECT_TRUE(h.ShapeStrokes('A', s, adv));
  EXPECT_FALSE(h.LoadBytes({'x', 'y'}));
  // every byte of a good font damaged in turn: loads or not, draws without harm
  for (size_t i = 0; i < good.size(); ++i) {
    for (unsigned char v : {0x00, 0x07, 0x0A, 0x0B, 0x0D, 0xFF}) {
      std::vector<unsigned char> bad = good;
      bad[i] = v;
      ShxFont b;
      if (!b.LoadBytes(bad)) continue;
      for (unsigned code : {(unsigned)'L', (unsigned)'O', (unsigned)'D'}) {
        std::vector<Stroke> st;
        Point ad;
        b.ShapeStrokes(code, st, ad);
      }
    }
  }
}

TEST(TrueType, MissingFaceFallsBackToCjk) {
  std::string file = ResolveFace(L"宋体", L"中文");
  EXPECT_NE(file.find("wqy"), std::string::npos) << file;
  Extents e = MeasureTrueType(L"宋体", L"中文ABC", 3.5, 1.0);
  ASSERT_FALSE(e.empty);
  EXPECT_GT(e.right - e.left, 3.5 * 3);
  EXPECT_GT(e.top, 3.0);
  Extents h = MeasureTrueType(L"宋体", L"H", 10.0, 1.0);
  EXPECT_NEAR(h.top - h.bottom, 10.0, 0.6);
  Extents w = MeasureTrueType(L"宋体", L"H", 10.0, 2.0);
  EXPECT_NEAR(w.right - w.left, 2 * (h.right - h.left), 1e-6);
}

TEST(TrueType, DrawsPixels) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 40);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  ASSERT_TRUE(DrawTrueType(cr, L"宋体", L"中文", 5, 30, 20, 1.0, 0.0));
  cairo_surface_flush(s);
  int dark = 0;
  unsigned char* px = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x)
      if (px[y * stride + x * 4] < 128) ++dark;
  EXPECT_GT(dark, 30);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// Text drawn from the kept glyph masks must be cairo's own drawing, pixel
// for pixel (top bytes included): pictures on screen are compared with
// pictures rendered the other way.
TEST(TrueType, TextOnPixelsIsCairosDrawing) {
  struct Case {
    const wchar_t* face;
    bool bold, italic;
    double em;
    const wchar_t* text;
    double x, y;
  };
  const Case cases[] = {
      {L"DejaVu Sans", false, false, 13, L"The quick brown fox, 1234567890 (!?)", 3, 20},
      {L"Courier New", false, false, 13.333333333333334, L"int main() { return 0; } // x", 2.5, 18},
      {L"MS Shell Dlg", true, false, 11, L"Bold: AVAWTo fi fl", -3.5, 14.5},
      {L"Tahoma", false, true, 16, L"Italic overlaps ffj", 0, 22},
      {L"\u5B8B\u4F53", false, false, 12, L"\u53C2\u6570 GBK \u4E2D\u6587\u6587\u672C", 1, 16},
      {L"WenQuanYi Zen Hei Sharp", false, false, 12, L"\u70B9\u9635 bitmap \u5B57", 4, 15},
      {L"Z003", false, false, 24, L"Script joins", 2, 30},
      {L"DejaVu Sans", false, false, 20, L"e\u0301a\u0308 combining", 2, 26},
      {L"No Such Face", false, false, 14, L"falls back \u4E2D", 200, 18},   // partly off the right edge
      {L"DejaVu Sans", false, false, 14, L"off the top", 5, 4},            // partly above
      {L"DejaVu Sans", false, false, 14, L"cut \0after", 5, 20},           // NUL ends the text
      {L"DejaVu Sans", false, false, 14, L"bad \xD800 half \x110000", 5, 20},
      {L"DejaVu Sans", false, false, 14, L"refused \xFFFF char", 5, 20},
      {L"DejaVu Sans", false, false, 7, L"tiny text", 5, 20},
      {L"DejaVu Serif", false, false, 60, L"Big", -10.5, 50},
      {L"Courier New", false, false, 12,
       L"for (int i = 0; i < count; ++i) total += Draw(x, y, i) * scale; // a line longer than the picture", -40, 40},
  };
  const int W = 240, H = 60;
  const std::vector<std::vector<PixelRect>> clips = {
      {{0, 0, W, H}},
      {{10, 0, 50, 12}, {0, 12, 120, 40}, {130, 12, 200, 40}},
  };
  const unsigned colors[] = {0x000000, 0xFF8000, 0x3366CC};
  unsigned seed = 7;
  for (const Case& c : cases)
    for (size_t k = 0; k < clips.size(); ++k)
      for (unsigned color : colors) {
        FontSpec spec;
        spec.face = c.face;
        spec.bold = c.bold;
        spec.italic = c.italic;
        spec.em = c.em;
        // a background of every value, top bytes included
        std::vector<uint32_t> bg((size_t)W * H);
        for (uint32_t& v : bg) v = (seed = seed * 1103515245 + 12345) % 4 ? 0x00F0F0F0 : seed;
        std::vector<uint32_t> ours = bg, theirs = bg;
        std::wstring text(c.text, c.text + std::wcslen(c.text) + (std::wcsstr(c.text, L"cut") ? 7 : 0));
        ASSERT_TRUE(DrawFontTextOnPixels(ours.data(), W, W, H, clips[k], spec, text, c.x, c.y, color)) << c.text;
        cairo_surface_t* s = cairo_image_surface_create_for_data((unsigned char*)theirs.data(), CAIRO_FORMAT_RGB24,
                                                                 W, H, W * 4);
        cairo_t* cr = cairo_create(s);
        for (const PixelRect& r : clips[k]) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
        DrawFontText(cr, spec, text, c.x, c.y, 0);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        size_t diff = 0, drawn = 0;
        for (size_t i = 0; i < bg.size(); ++i) {
          diff += ours[i] != theirs[i];
          drawn += theirs[i] != bg[i];
        }
        EXPECT_EQ(diff, 0u) << "face " << spec.face.size() << " text #" << (&c - cases) << " clip " << k;
        if (k == 0 && !std::wcsstr(c.text, L"refused")) {
          EXPECT_GT(drawn, 0u) << (&c - cases);
        }
      }
}

// Sizes the masks do not serve are left to cairo, drawing nothing.
TEST(TrueType, TextOnPixelsRefusesWhatItDoesNotServe) {
  std::vector<uint32_t> px(64 * 64, 0x123456);
  const std::vector<uint32_t> before = px;
  FontSpec spec;
  spec.face = L"DejaVu Sans";
  for (double em : {0.0, -3.0, 1e6, std::nan("")}) {
    spec.em = em;
    EXPECT_FALSE(DrawFontTextOnPixels(px.data(), 64, 64, 64, {{0, 0, 64, 64}}, spec, L"x", 5, 20, 0)) << em;
  }
  spec.em = 12;
  EXPECT_FALSE(DrawFontTextOnPixels(px.data(), 64, 64, 64, {{0, 0, 64, 64}}, spec, L"x", std::nan(""), 20, 0));
  EXPECT_TRUE(DrawFontTextOnPixels(px.data(), 64, 64, 64, {}, spec, L"clipped away", 5, 20, 0));
  EXPECT_TRUE(DrawFontTextOnPixels(px.data(), 64, 64, 64, {{0, 0, 64, 64}}, spec, L"far off", -1e6, 20, 0));
  EXPECT_EQ(px, before);
  // a text of more new large glyphs than are kept is left to cairo, and the
  // masks kept are dropped before the next text
  std::wstring many;
  for (wchar_t c = 0x4E00; many.size() < 6000; ++c) many += c;
  spec.em = 150;
  EXPECT_FALSE(DrawFontTextOnPixels(px.data(), 64, 64, 64, {{0, 0, 64, 64}}, spec, many, 0, 100, 0));
  EXPECT_EQ(px, before);
  spec.em = 12;
  EXPECT_TRUE(DrawFontTextOnPixels(px.data(), 64, 64, 64, {{0, 0, 64, 64}}, spec, L"again", 5, 20, 0));
  EXPECT_NE(px, before);
}

TEST(ControlCodes, Expand) {
  EXPECT_EQ(ExpandControlCodes(L"%%c10 %%d %%p1 %%%", false), L"\u230010 \u00B0 \u00B11 %");
  EXPECT_EQ(ExpandControlCodes(L"%%u%%c", true), std::wstring(1, (wchar_t)129));
  EXPECT_EQ(ExpandControlCodes(L"%%065", false), L"A");
}

namespace {
void Put16(std::vector<unsigned char>& d, unsigned v) { d.push_back(v & 0xFF); d.push_back((v >> 8) & 0xFF); }
void Put32(std::vector<unsigned char>& d, unsigned v) { Put16(d, v & 0xFFFF); Put16(d, v >> 16); }
}  // namespace

// Big font: header size, shape count, escape ranges, then an index of
// (code with the lead byte first, length, offset) and the shapes.
TEST(ShxFont, BigFontByGbkCodes) {
  std::vector<unsigned char> d;
  std::string head = "AutoCAD-86 bigfont 1.0\r\n\x1a";
  d.insert(d.end(), head.begin(), head.end());
  Put16(d, 8);  // header size
  Put16(d, 2);  // shapes
  Put16(d, 1);  // escape ranges
  Put16(d, 0x81);
  Put16(d, 0xFE);
  size_t indexAt = d.size();
  d.resize(d.size() + 2 * 8);
  std::vector<unsigned char> info = {'B', 0, 10, 0, 0, 0};   // above 10
  std::vector<unsigned char> zhong = {'Z', 0, 1, 0xA4, 2, 0xA0, 0};  // a stroke up 10, then 10 east
  size_t infoAt = d.size();
  d.insert(d.end(), info.begin(), info.end());
  size_t zhongAt = d.size();
  d.insert(d.end(), zhong.begin(), zhong.end());
  auto entry = [&](size_t at, unsigned code, size_t len, size_t off) {
    d[at] = (code >> 8) & 0xFF;
    d[at + 1] = code & 0xFF;
    d[at + 2] = len & 0xFF;
    d[at + 3] = (len >> 8) & 0xFF;
    for (int k = 0; k < 4; ++k) d[at + 4 + k] = (off >> (8 * k)) & 0xFF;
  };
  entry(indexAt, 0, info.size(), infoAt);
  entry(indexAt + 8, 0xD6D0, zhong.size(), zhongAt);  // "中" in GBK
  std::string path = TempPath("big.shx");
  std::ofstream(path, std::ios::binary).write((const char*)d.data(), d.size());
  ShxFont f;
  ASSERT_TRUE(f.LoadBytes(d));
  EXPECT_TRUE(f.IsBigFont());
  std::vector<Stroke> s;
  double adv = 0;
  ASSERT_TRUE(ShxTextStrokes("", path, L"中", 5.0, 1.0, s, adv));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_DOUBLE_EQ(s[0][1].y, 5.0);
  EXPECT_DOUBLE_EQ(adv, 5.0);
  // an offset past the end is refused
  std::vector<unsigned char> bad = d;
  bad[indexAt + 8 + 4] = 0xFF;
  bad[indexAt + 8 + 5] = 0xFF;
  ShxFont g;
  EXPECT_FALSE(g.LoadBytes(bad));
}

// Unifont: shape count (32 bits), the font information, then each shape as
// (code, length, name and bytes), codes being Unicode.
TEST(ShxFont, UnifontByUnicode) {
  std::vector<unsigned char> d;
  std::string head = "AutoCAD-86 unifont 1.0\r\n\x1a";
  d.insert(d.end(), head.begin(), head.end());
  Put32(d, 2);
  std::vector<unsigned char> info = {'U', 0, 8, 2, 0, 0, 0, 0};
  Put16(d, (unsigned)info.size());
  d.insert(d.end(), info.begin(), info.end());
  std::vector<unsigned char> shape = {0, 1, 0x84, 0x80, 0};  // empty name; up 8, east 8
  Put16(d, 0x4E2D);  // 中
  Put16(d, (unsigned)shape.size());
  d.insert(d.end(), shape.begin(), shape.end());
  ShxFont f;
  ASSERT_TRUE(f.LoadBytes(d));
  std::vector<Stroke> s;
  Point adv;
  ASSERT_TRUE(f.ShapeStrokes(0x4E2D, s, adv));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_DOUBLE_EQ(s[0].back().x, 8);
  EXPECT_DOUBLE_EQ(s[0].back().y, 8);
}

namespace {
size_t Points(const std::vector<Stroke>& strokes) {
  size_t n = 0;
  for (auto& st : strokes) n += st.size();
  return n;
}

// Shapes 'A'..: each calls the next `fan` times; the last draws circles.
std::vector<unsigned char> CallingFont(int levels, int fan) {
  std::vector<Shape> shapes = {{0, "BOMB", {8, 2, 0, 0}}};
  for (int l = 0; l < levels; l++) {
    Shape s{(unsigned)('A' + l), std::string(1, (char)('A' + l)), {}};
    for (int k = 0; k < fan; k++) {
      if (l + 1 < levels) {
        s.spec.push_back(7);
        s.spec.push_back((unsigned char)('A' + l + 1));
      } else {
        s.spec.insert(s.spec.end(), {0x0A, 4, 0x00});
      }
    }
    s.spec.push_back(0);
    shapes.push_back(s);
  }
  return ShapesFont(shapes);
}
}  // namespace

// Shapes that call each other multiply: the work of a character and of a
// text is bounded as a whole, not only by the nesting depth.
TEST(ShxFont, CallsThatMultiplyAreBounded) {
  struct Case {
    int levels, fan;
    bool draws;  // within a character's allowance
  } cases[] = {
      {2, 2, true},      // a few circles
      {4, 6, true},      // 216 circles of 33 points
      {8, 20, false},    // 20^7 calls: far beyond
      {9, 60, false},    // deeper than the nesting bound, wider still
  };
  for (const Case& c : cases) {
    ShxFont f;
    ASSERT_TRUE(f.LoadBytes(CallingFont(c.levels, c.fan)));
    std::vector<Stroke> s;
    Point adv;
    EXPECT_TRUE(f.ShapeStrokes('A', s, adv));
    if (c.draws)
      EXPECT_GT(Points(s), 0u) << c.levels << "x" << c.fan;
    else
      EXPECT_EQ(0u, Points(s)) << c.levels << "x" << c.fan;
    // the deepest shape alone still draws
    std::vector<Stroke> leaf;
    EXPECT_TRUE(f.ShapeStrokes('A' + c.levels - 1, leaf, adv));
    EXPECT_GT(Points(leaf), 0u);
  }
  // A long text of costly characters stays within the text's allowance.
  const std::string path = TempPath("costly.shx");
  {
    auto d = CallingFont(2, 40);  // 1600 circles, 53000 points a character
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)d.data(), (std::streamsize)d.size());
  }
  std::vector<Stroke> s;
  double adv = 0;
  ASSERT_TRUE(ShxTextStrokes(path, "", std::wstring(500, L'A'), 2.5, 1.0, s, adv));
  EXPECT_GT(Points(s), 100000u);
  EXPECT_LE(Points(s), 2100000u);
  std::remove(path.c_str());
}

// Each face is of the kind its files are; a Windows face the substitution
// table serves is of its serving family's kind.
TEST(FaceKinds, FromTheFilesFontconfigReads) {
  const ZkTestFolder folder("zk-facekinds-");
  ASSERT_FALSE(folder.path().empty());
  const std::string conf = zkWriteFontKinds(folder.path().c_str());
  ASSERT_FALSE(conf.empty());
  ASSERT_TRUE(UseFontConfig(conf));
  const std::vector<FaceInfo> faces = ListFaceKinds();
  ASSERT_TRUE(UseFontConfig(""));
  auto kindOf = [&](const std::wstring& name) {
    for (const FaceInfo& f : faces)
      if (f.name == name) return static_cast<int>(f.kind);
    return -1;
  };
  struct Case {
    const wchar_t* face;
    FaceKind kind;
  } cases[] = {
      {L"DejaVu Sans", FaceKind::TrueType},
      {L"C059", FaceKind::OpenTypeCff},
      {L"Nimbus Roman", FaceKind::Type1},
      {L"ZkBitmap", FaceKind::Bitmap},
      {L"Arial", FaceKind::TrueType},  // served by DejaVu Sans
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<int>(c.kind), kindOf(c.face)) << std::string(c.face, c.face + wcslen(c.face));
  EXPECT_EQ(-1, kindOf(L"DejaVu Serif"));  // not in the folder
  EXPECT_FALSE(UseFontConfig("/nonexistent/fonts.conf"));
}
