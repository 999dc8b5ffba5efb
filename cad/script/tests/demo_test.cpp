// The README's first command, run as a new user runs it: the triangle
// sample drawn by the host through the loader, the core and the script
// plug-ins, and saved three ways.
// Independent programs check the files: ezdxf reads the drawing, rsvg-convert
// renders the SVG to compare with the PNG, and LibreCAD prints the drawing
// to a PDF that pdftoppm renders.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Ink of a PNG as cairo reads it, laid over white: a pixel is inked when it
// is clearly dark, touched when anti-aliasing shaded it at all.
struct Ink {
  int width = 0, height = 0;
  std::vector<bool> on, touched;
  int count = 0;
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x]; }
  bool touchedAt(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && touched[y * width + x]; }
  bool near(int x, int y, int reach) const {
    for (int dy = -reach; dy <= reach; dy++)
      for (int dx = -reach; dx <= reach; dx++)
        if (at(x + dx, y + dy)) return true;
    return false;
  }
  bool touchedNear(int x, int y, int reach) const {
    for (int dy = -reach; dy <= reach; dy++)
      for (int dx = -reach; dx <= reach; dx++)
        if (touchedAt(x + dx, y + dy)) return true;
    return false;
  }
};

Ink readInk(const std::string& png) {
  Ink ink;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return ink;
  }
  // Any format to premultiplied ARGB, then over white.
  ink.width = cairo_image_surface_get_width(s);
  ink.height = cairo_image_surface_get_height(s);
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ink.width, ink.height);
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(argb);
  const unsigned char* data = cairo_image_surface_get_data(argb);
  const int stride = cairo_image_surface_get_stride(argb);
  ink.on.assign(static_cast<size_t>(ink.width) * ink.height, false);
  ink.touched = ink.on;
  for (int y = 0; y < ink.height; y++)
    for (int x = 0; x < ink.width; x++) {
      const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      const int darkest = std::min(r, std::min(g, b));
      if (darkest < 235) ink.touched[y * ink.width + x] = true;
      if (darkest < 160) {
        ink.on[y * ink.width + x] = true;
        ink.count++;
      }
    }
  cairo_surface_destroy(argb);
  cairo_surface_destroy(s);
  return ink;
}

// Inked pixels of a where b has not even touched a pixel within reach.
int unmatched(const Ink& a, const Ink& b, int reach) {
  int n = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      if (a.at(x, y) && !b.touchedNear(x, y, reach)) n++;
  return n;
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box inkBox(const Ink& ink) {
  Box b;
  for (int y = 0; y < ink.height; y++)
    for (int x = 0; x < ink.width; x++)
      if (ink.at(x, y)) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// The points the demo's jig answers give, and the placement at the origin.
const double kA[2] = {0, 0}, kB[2] = {1200, 0}, kC[2] = {400, 900};

class Demo : public ::testing::Test {
protected:
  void SetUp() override {
    int status = -1;
    const std::string said = ZkRunCommand("ZK_BUILD_DIR='" + std::string(ZK_BINARY_DIR) + "' TMPDIR='" + tmp.path + "' '" +
                                              ZK_SOURCE_DIR + "/scripts/demo' '" + dir.file("out") + "' 2>&1",
                                          &status);
    ASSERT_EQ(0, status) << said;
    // The output folder is the one line it prints.
    ASSERT_EQ(dir.file("out") + "\n", said);
  }
  std::string out(const std::string& name) const { return dir.file("out/" + name); }
  TempDir dir, tmp;
};

}  // namespace

TEST_F(Demo, TheDrawingHoldsTheSampleAtTheJigsPointsOnItsLayers) {
  std::string said;
  ASSERT_EQ(0, runPython("import ezdxf\n"
                         "doc = ezdxf.readfile('" + out("demo.dxf") + "')\n"
                         "a = doc.audit()\n"
                         "assert not a.has_errors, [str(e.message) for e in a.errors]\n"
                         "msp = doc.modelspace()\n"
                         "pl = msp.query('LWPOLYLINE')\n"
                         "assert len(pl) == 1, [e.dxftype() for e in msp]\n"
                         "assert pl[0].dxf.layer == '轮廓' and pl[0].closed\n"
                         "pts = [(round(x, 6), round(y, 6)) for x, y in pl[0].get_points('xy')]\n"
                         "assert pts == [(0, 0), (1200, 0), (400, 900)], pts\n"
                         "dims = msp.query('DIMENSION')\n"
                         "assert len(dims) == 1 and dims[0].dxf.layer == '标注', [e.dxf.layer for e in dims]\n"
                         "d = dims[0]\n"
                         "assert round(d.get_measurement(), 6) == 1200, d.get_measurement()\n"
                         "assert (round(d.dxf.defpoint2.x, 6), round(d.dxf.defpoint2.y, 6)) == (0, 0), d.dxf.defpoint2\n"
                         "assert (round(d.dxf.defpoint3.x, 6), round(d.dxf.defpoint3.y, 6)) == (1200, 0), d.dxf.defpoint3\n"
                         "print('ok')\n",
                         said))
      << said;
  // The script was saved back beside the drawing, and the host said what it asked.
  EXPECT_FALSE(readText(out("triangle.qnf")).empty());
  const std::string log = readText(out("demo.log"));
  // Loaded through the loader the set-up registered.
  EXPECT_NE(std::string::npos, log.find("欢迎使用ZarnekAutoCAD插件")) << log;
  EXPECT_NE(std::string::npos, log.find("请点放置点 <退出>")) << log;
  EXPECT_NE(std::string::npos, log.find("指定绘制点或[连续绘制(C)]")) << log;
  // The stroke fonts ship with the suite: no text warns of a missing font.
  EXPECT_EQ(std::string::npos, log.find("Could not find file")) << log;
  EXPECT_EQ(std::string::npos, log.find(".shx.")) << log;
}

TEST_F(Demo, TheSvgRenderedByRsvgInksWhereThePngDoes) {
  const Ink png = readInk(out("demo.png"));
  ASSERT_GT(png.width, 0);
  const std::string rendered = dir.file("svg.png");
  int status = -1;
  const std::string said = ZkRunCommand("rsvg-convert -w " + std::to_string(png.width) + " -h " + std::to_string(png.height) +
                                            " -o '" + rendered + "' '" + out("demo.svg") + "' 2>&1",
                                        &status);
  ASSERT_EQ(0, status) << said;
  const Ink svg = readInk(rendered);
  ASSERT_EQ(png.width, svg.width);
  ASSERT_EQ(png.height, svg.height);
  // The triangle's outline alone inks thousands of pixels.
  EXPECT_GT(png.count, 2000);
  EXPECT_GT(svg.count, 2000);
  EXPECT_EQ(0, unmatched(png, svg, 1)) << png.count << " " << svg.count;
  EXPECT_EQ(0, unmatched(svg, png, 1)) << png.count << " " << svg.count;
}

TEST_F(Demo, LibreCadPrintsTheDrawingWithInkAlongTheSamplesLines) {
  TempDir home;
  int status = -1;
  std::string said = ZkRunCommand("cd '" + dir.path + "' && HOME='" + home.path + "' XDG_CONFIG_HOME='" + home.path +
                                      "' XDG_RUNTIME_DIR='" + tmp.path + "' QT_QPA_PLATFORM=offscreen timeout 120 librecad dxf2pdf -a -m -t '" +
                                      dir.path + "' '" + out("demo.dxf") + "' 2>&1",
                                  &status);
  ASSERT_EQ(0, status) << said;
  said = ZkRunCommand("pdftoppm -r 50 -png '" + dir.file("demo.pdf") + "' '" + dir.file("page") + "' 2>&1", &status);
  ASSERT_EQ(0, status) << said;
  const Ink page = readInk(dir.file("page-1.png"));
  ASSERT_GT(page.count, 100);
  // The printed drawing fills the ink's box: x from A to B, the top at C;
  // the scale is the same both ways.
  const Box box = inkBox(page);
  const double scale = (box.right - box.left) / (kB[0] - kA[0]);
  auto px = [&](double x) { return static_cast<int>(std::lround(box.left + (x - kA[0]) * scale)); };
  auto py = [&](double y) { return static_cast<int>(std::lround(box.top + (kC[1] - y) * scale)); };
  const double* corners[3] = {kA, kB, kC};
  int missing = 0, samples = 0;
  for (int side = 0; side < 3; side++) {
    const double* p = corners[side];
    const double* q = corners[(side + 1) % 3];
    for (int k = 0; k <= 40; k++, samples++) {
      const double t = k / 40.0;
      if (!page.near(px(p[0] + (q[0] - p[0]) * t), py(p[1] + (q[1] - p[1]) * t), 3)) missing++;
    }
  }
  EXPECT_EQ(0, missing) << samples << " samples; ink box " << box.left << "," << box.top << " " << box.right << ","
                        << box.bottom;
  // Inside the triangle, away from its sides, the paper is blank.
  EXPECT_FALSE(page.near(px(500), py(300), 2));
}

// The dimension's text reads in the picture: its box (from ezdxf's reading of
// the drawing, placed as the picture fits the drawing's extents) is at least
// a dozen pixels high and holds the ink of its characters.
TEST_F(Demo, ThePngShowsTheDimensionText) {
  std::string said;
  ASSERT_EQ(0, runPython("import ezdxf\n"
                         "from ezdxf import bbox\n"
                         "doc = ezdxf.readfile('" + out("demo.dxf") + "')\n"
                         "msp = doc.modelspace()\n"
                         "e = bbox.extents(msp, fast=True)\n"
                         "d = msp.query('DIMENSION')[0]\n"
                         "texts = [t for t in d.get_geometry_block() if t.dxftype() in ('TEXT', 'MTEXT')]\n"
                         "t = texts[0]\n"
                         "h = t.dxf.height if t.dxftype() == 'TEXT' else t.dxf.char_height\n"
                         "s = t.dxf.text if t.dxftype() == 'TEXT' else t.plain_text()\n"
                         "if t.dxftype() == 'TEXT':\n"
                         "    a, hal, val = 0, t.dxf.halign, t.dxf.valign\n"
                         "    p = t.dxf.align_point if hal or val else t.dxf.insert\n"
                         "else:\n"
                         "    a, hal, val, p = t.dxf.attachment_point, 0, 0, t.dxf.insert\n"
                         "print(e.extmin.x, e.extmin.y, e.extmax.x, e.extmax.y, p.x, p.y, h, len(s), t.dxftype(), a, hal, val)\n",
                         said))
      << said;
  std::istringstream in(said);
  double x0, y0, x1, y1, px, py, h;
  int chars = 0;
  std::string kind;
  int attach = 0, halign = 0, valign = 0;
  in >> x0 >> y0 >> x1 >> y1 >> px >> py >> h >> chars >> kind >> attach >> halign >> valign;
  ASSERT_TRUE(in) << said;
  const Ink png = readInk(out("demo.png"));
  ASSERT_GT(png.width, 0);
  const double scale = 1024 / std::max(x1 - x0, y1 - y0);
  const double heightPx = h * scale;
  EXPECT_GE(heightPx, 12) << said;
  // The box: the characters about 0.8 of the height wide each, around the
  // insertion point as the text is attached (centred about it when the
  // attachment or alignment says so; above it when at its baseline or bottom).
  const double width = chars * h * 0.8;
  const bool centred = (kind == "MTEXT" && (attach - 1) % 3 == 1) || (kind == "TEXT" && (halign == 1 || halign == 4));
  const double left = centred ? px - width / 2 : px;
  const bool middle = (kind == "MTEXT" && (attach - 1) / 3 == 1) || (kind == "TEXT" && valign == 2);
  const double bottom = middle ? py - h / 2 : (kind == "MTEXT" && attach <= 3) ? py - h : py;
  const int bx0 = (int)std::floor(16 + (left - x0) * scale) - 1, bx1 = (int)std::ceil(16 + (left + width - x0) * scale) + 1;
  const int by0 = (int)std::floor(16 + (y1 - (bottom + h)) * scale) - 1, by1 = (int)std::ceil(16 + (y1 - bottom) * scale) + 1;
  int ink = 0;
  for (int y = by0; y <= by1; y++)
    for (int x = bx0; x <= bx1; x++) ink += png.at(x, y) ? 1 : 0;
  // Four digits in strokes a pixel or two wide ink well over a hundred pixels.
  EXPECT_GT(ink, 100) << said << " box " << bx0 << "," << by0 << " " << bx1 << "," << by1;
}
