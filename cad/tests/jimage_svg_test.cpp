// CAcJImage::SaveSVGFile: the document per entity kind, the view box, the
// save (old file kept on failure), and the files read by python's XML
// parser and drawn by rsvg-convert.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AcJImage.h"
#include "dbents.h"
#include "dbspline.h"
#include "ent_support.h"
#include "temp_support.h"
#include "zkwin.h"

namespace jimage_svg_test {

namespace {
using Entities = std::vector<std::unique_ptr<AcDbEntity>>;

// Saves the entities; the file's text ("" when the call answered 0).
std::string save(const Entities& ents, const std::string& file) {
  // The pointers are only lent; ents keeps ownership and outlives the call. A null entry is passed
  // on as null, which one of the cases relies on.
  AcArray<void*> list;
  for (auto& e : ents) list.append(e.get());
  // Widens the path byte by byte, which is right for plain ASCII paths.
  CString path(std::wstring(file.begin(), file.end()).c_str());
  if (CAcJImage::SaveSVGFile(list, path) != 1) return "";
  return readText(file);
}

// Colour 256 means by layer, 0 by block; 1 is red and 7 white.
AcDbLine* line(AcGePoint3d a, AcGePoint3d b, int colour = 256) {
  auto* l = new AcDbLine(a, b);
  l->setColorIndex(colour);
  return l;
}

// Every vertex gets the same bulge and width. The values of the last vertex count only when the
// polyline is closed, since they describe the segment that leaves it.
AcDbPolyline* pline(std::vector<AcGePoint2d> pts, bool closed, double bulge = 0, double width = 0) {
  auto* p = new AcDbPolyline;
  for (size_t i = 0; i < pts.size(); ++i) p->addVertexAt(i, pts[i], bulge, width, width);
  p->setClosed(closed);
  return p;
}

// An empty bulge list makes straight edges; otherwise there is one bulge per vertex. For a chord
// of 10 and a bulge of 0.5 the radius is 10 * (1 + 0.25) / (4 * 0.5) = 6.25, the value expected in
// the arc case, and the sign of the bulge picks the sweep flag.
AcDbHatch* hatch(const wchar_t* pattern, std::vector<AcGePoint2d> pts, std::vector<double> bulges = {}) {
  auto* h = new AcDbHatch;
  h->setPattern(AcDbHatch::kPreDefined, pattern);
  AcGePoint2dArray v;
  for (auto& p : pts) v.append(p);
  AcGeDoubleArray b;
  for (double x : bulges) b.append(x);
  h->appendLoop(AcDbHatch::kDefault, v, b);
  return h;
}

AcDbText* text(AcGePoint3d at, double height, const wchar_t* s, double rotation = 0) {
  auto* t = new AcDbText(at, s, AcDbObjectId::kNull, height, rotation);
  return t;
}

// One row of the table. The pieces in contains must follow each other in the file, whereas absent
// and counts look at the whole text.
struct Case {
  const char* name;
  std::function<void(Entities&)> make;
  std::vector<std::string> contains;  // pieces of the file, in this order
  std::vector<std::string> absent;
  std::vector<std::pair<std::string, int>> counts;
};
}  // namespace

// Writes one file per case and checks its text, then lets python parse all of them in a single
// run.
TEST(JImageSvg, DocumentPerEntityKind) {
  // The style of a black hairline, shared by the lines, arcs, splines and polylines without width.
  const std::string stroke = "style=\"fill: none; stroke:rgb(0, 0, 0)\" stroke-width=\"0.1\"";
  // The group flips y, so the view box starts at minus the greatest y. The margin is 5 percent of
  // the smaller side: a line from (0,0) to (10,20) gets 0.5, hence left -0.5, top -20.5, width 11
  // and height 21. A horizontal line has a smaller side of 0 and gets no margin. A full circle has
  // to stop short of its start, because an SVG arc whose two ends coincide is not drawn; with
  // radius 5 the gap is 0.003142.
  std::vector<Case> cases = {
      {"horizontal line: view box without height, -0 for the top",
       [](Entities& e) { e.emplace_back(line(P(0, 0), P(100, 0))); },
       {"<?xml version=\"1.0\"?>", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" height=\"100%\" "
                                   "viewBox=\"0.000 -0.000 100.000 0.000\"><g transform=\"matrix(1 0 0 -1 0 0)\">"},
       {"encoding"}, {}},
      {"red line and margin of the smaller side",
       [](Entities& e) { e.emplace_back(line(P(0, 0), P(10, 20), 1)); },
       {"viewBox=\"-0.500 -20.500 11.000 21.000\"",
        "<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"20\" style=\"fill: none; stroke:rgb(255, 0, 0)\" stroke-width=\"0.1\"/>"},
       {}, {}},
      {"white and by-block are black",
       [](Entities& e) {
         // The two lines end at different points so that each expected piece can only match its
         // own line.
         e.emplace_back(line(P(0, 0), P(1, 1), 7));
         e.emplace_back(line(P(0, 0), P(2, 1), 0));
       },
       {"x2=\"1\" y2=\"1\" " + stroke, "x2=\"2\" y2=\"1\" " + stroke}, {}, {}},
      {"full circle leaves a small gap",
       [](Entities& e) { e.emplace_back(new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 5)); },
       {"<path d=\"M5 0 A5 5 0 1 1 4.999999 -0.003142\" " + stroke + "/>"}, {}, {}},
      {"arc of 90 degrees: small arc",
       [](Entities& e) { e.emplace_back(new AcDbArc(P(0, 0), 10, 0, kPi / 2)); },
       {"d=\"M10 0 A10 10 0 0 1 0 10\""}, {}, {}},
      {"arc of 270 degrees: large arc",
       [](Entities& e) { e.emplace_back(new AcDbArc(P(0, 0), 10, 0, 3 * kPi / 2)); },
       {"d=\"M10 0 A10 10 0 1 1 -0 -10\""}, {}, {}},
      {"text at (3,4), height 2.5",
       [](Entities& e) { e.emplace_back(text(P(3, 4), 2.5, L"Ab")); },
       {"<g transform=\"matrix(1,0,0,1,3,4)\"><text style=\"font-size:3.625px;font-style:normal;font-weight:normal;"
        "text-align:justify;text-anchor:start;fill:rgb(0, 0, 0);fill-opacity:1;stroke:none;font-family:Bitstream "
        "Vera Sans\" x=\"0\" y=\"0\" transform=\"matrix(1,0,0,-1,0,0)\">Ab</text></g>"},
       {}, {}},
      {"turned text with reserved characters and Chinese",
       [](Entities& e) { e.emplace_back(text(P(0, 0), 1, L"a<b>&\"c\" 标注", kPi / 2)); },
       {"transform=\"matrix(0,1,1,-0,0,0)\">a&lt;b&gt;&amp;&quot;c&quot; 标注</text>"}, {}, {}},
      {"open polyline of three vertices without width: one hairline",
       [](Entities& e) { e.emplace_back(pline({{0, 0}, {10, 0}, {10, 10}}, false)); },
       {"<path d=\"M0 0 L10 0 L10 10\" " + stroke + "/>"}, {"fill: rgb"}, {{"<path", 1}}},
      {"closed polyline without width: one hairline back to the start",
       [](Entities& e) { e.emplace_back(pline({{0, 0}, {10, 0}, {10, 10}}, true)); },
       {"<path d=\"M0 0 L10 0 L10 10 L0 0\" " + stroke + "/>"}, {"fill: rgb"}, {{"<path", 1}}},
      {"closed polyline of width 1: three bands",
       [](Entities& e) { e.emplace_back(pline({{0, 0}, {10, 0}, {10, 10}}, true, 0, 1)); },
       {"style=\"fill: rgb(0, 0, 0); stroke:none\" stroke-width=\"0.1\""}, {"fill: none"}, {{"<path", 3}}},
      {"a band between hairlines: the hairlines part at the band",
       [](Entities& e) {
         // Index 1 is the segment from (10,0) to (20,0). Its width of 2 makes a band from y = 1 to
         // y = -1, so the hairline ends at x = 10 and a new one starts at x = 20: three paths in
         // all.
         AcDbPolyline* p = pline({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false);
         p->setWidthsAt(1, 2, 2);
         e.emplace_back(p);
       },
       {"d=\"M0 0 L10 0\" " + stroke, "d=\"M10 1 L20 1 L20 -1 L10 -1 L10 1 \"", "d=\"M20 0 L30 0\" " + stroke},
       {}, {{"<path", 3}}},
      {"polyline of arcs only: nothing",
       [](Entities& e) { e.emplace_back(pline({{0, 0}, {10, 0}, {10, 10}}, true, 0.5)); }, {}, {"<path"}, {}},
      {"band of width 2 lies one unit on each side",
       [](Entities& e) { e.emplace_back(pline({{0, 0}, {10, 0}}, false, 0, 2)); },
       {"d=\"M0 1 L10 1 L10 -1 L0 -1 L0 1 \""}, {}, {{"<path", 1}}},
      {"line-pattern and lower-case solid hatches: nothing",
       [](Entities& e) {
         // The pattern name is compared with regard to case: only SOLID in capitals is filled.
         // Neither hatch leaves an element, so the group is written closed and empty.
         e.emplace_back(hatch(L"ANSI31", {{0, 0}, {10, 0}, {10, 10}}));
         e.emplace_back(hatch(L"solid", {{0, 0}, {10, 0}, {10, 10}}));
       },
       {"<g transform=\"matrix(1 0 0 -1 0 0)\"/>"}, {"<path"}, {}},
      {"solid hatch: one path per loop back to the start",
       [](Entities& e) { e.emplace_back(hatch(L"SOLID", {{0, 0}, {10, 0}, {10, 10}, {0, 10}})); },
       {"<path d=\"M0 0 L10 0 L10 10 L0 10 L0 0 \" style=\"fill: rgb(0, 0, 0); stroke:none\""}, {}, {}},
      {"solid hatch arcs both ways",
       [](Entities& e) { e.emplace_back(hatch(L"SOLID", {{0, 0}, {10, 0}}, {0.5, -0.5})); },
       {"d=\"M0 0 A6.25 6.25 0 0 1 10 0 A6.25 6.25 0 0 0 0 0 \""}, {}, {}},
      {"rotated ellipse keeps the major axis's own angle",
       [](Entities& e) {
         // The major axis points down with length 5, so the path starts at (0,-5) with an angle of
         // -90. The ratio 0.5 gives the second radius of 2.5.
         e.emplace_back(new AcDbEllipse(P(0, 0), AcGeVector3d::kZAxis, AcGeVector3d(0, -5, 0), 0.5));
       },
       {"d=\"M0 -5 A5 2.5 -90 1 1 "}, {}, {}},
      {"spline sampled through its curve",
       [](Entities& e) {
         // The curve is written as 64 straight pieces, which is why the case counts the pieces
         // starting with L. The first and last sample fall on the end points.
         AcGePoint3dArray fit;
         fit.append(P(0, 0));
         fit.append(P(5, 5));
         fit.append(P(10, 0));
         e.emplace_back(new AcDbSpline(fit));
       },
       {"<path d=\"M0 0 L", " L10 0\" " + stroke}, {}, {{" L", 64}}},
      {"block references and nulls leave nothing",
       [](Entities& e) {
         // The save still answers 1 for such a list; the group just stays empty.
         e.emplace_back(new AcDbBlockReference(P(0, 0), AcDbObjectId::kNull));
         e.emplace_back(nullptr);
       },
       {"<g transform=\"matrix(1 0 0 -1 0 0)\"/>"}, {}, {}},
  };
  TempDir t;
  std::string paths;
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entities ents;
    c.make(ents);
    // The index of the case goes into the file name. The python code below reads case7.svg, the
    // turned text, by number, so a case inserted before it shifts that number.
    std::string file = t.file("case" + std::to_string(i++) + ".svg");
    std::string svg = save(ents, file);
    ASSERT_FALSE(svg.empty());
    size_t at = 0;
    for (const std::string& piece : c.contains) {
      size_t found = svg.find(piece, at);
      EXPECT_NE(std::string::npos, found) << piece << "\nin\n" << svg;
      // The search position moves on only after a hit, so one missing piece does not make the
      // later ones fail too.
      if (found != std::string::npos) at = found + piece.size();
    }
    for (const std::string& piece : c.absent) EXPECT_EQ(std::string::npos, svg.find(piece)) << piece;
    for (auto& [piece, n] : c.counts) EXPECT_EQ(n, count(svg, piece)) << piece << "\n" << svg;
    // Builds the items of a python list; the comma after the last one is allowed there.
    paths += "'" + file + "',";
  }
  // every file is well-formed XML with the SVG root
  std::string out;
  // Beyond being well formed, the root may hold only one child, the group. Reading the text back
  // through the parser shows that the escaped characters return as they were drawn.
  ASSERT_EQ(0, runPython("import xml.etree.ElementTree as ET\n"
                         "for f in [" + paths + "]:\n"
                         "    r = ET.parse(f).getroot()\n"
                         "    assert r.tag == '{http://www.w3.org/2000/svg}svg', r.tag\n"
                         "    assert len(r) == 1 and r[0].tag.endswith('}g')\n"
                         "t = ET.parse('" + t.file("case7.svg") + "').getroot()\n"
                         "print(t.find('.//{http://www.w3.org/2000/svg}text').text)\n",
                         out))
      << out;
  EXPECT_EQ("a<b>&\"c\" 标注\n", out);
}

TEST(JImageSvg, EmptyListAndFailedSaves) {
  TempDir t;
  Entities none;
  // With nothing to measure the view box is all zeros, here without the minus sign that the
  // horizontal line has.
  std::string svg = save(none, t.file("empty.svg"));
  EXPECT_NE(std::string::npos, svg.find("viewBox=\"0.000 0.000 0.000 0.000\"")) << svg;

  // an existing file is replaced whole, not extended
  writeText(t.file("old.svg"), "<?xml version=\"1.0\"?><svg><keep/></svg>");
  Entities one;
  one.emplace_back(line(P(0, 0), P(1, 0)));
  svg = save(one, t.file("old.svg"));
  EXPECT_EQ(std::string::npos, svg.find("keep"));
  EXPECT_EQ(1, count(svg, "<line"));

  // a save that fails leaves the old file and no temporary file
  writeText(t.file("kept.svg"), "old");
  // Makes the next save fail on purpose. It is set back to 0 afterwards so that the following save
  // fails for its own reason, the missing folder.
  ZkFailNextSaves(1);
  EXPECT_EQ("", save(one, t.file("kept.svg")));
  ZkFailNextSaves(0);
  EXPECT_EQ("old", readText(t.file("kept.svg")));
  EXPECT_EQ(3u, listDir(t.path).size());  // empty, old, kept and nothing else
  // a folder that does not exist
  EXPECT_EQ("", save(one, t.file("missing/x.svg")));
}

namespace {
// Dark pixels within r of (x, y) of the picture (thin strokes are grey).
bool inked(cairo_surface_t* png, double x, double y, int r) {
  // Looks at a square of 2r + 1 pixels a side and skips what lies outside the picture. One pixel
  // is enough, and it must be mostly opaque with all three colours below 160. Rows are stepped by
  // the stride, which may be larger than four bytes times the width.
  int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
  int stride = cairo_image_surface_get_stride(png);
  const unsigned char* d = cairo_image_surface_get_data(png);
  for (int yy = int(y) - r; yy <= int(y) + r; ++yy)
    for (int xx = int(x) - r; xx <= int(x) + r; ++xx) {
      if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
      const unsigned char* px = d + yy * stride + xx * 4;  // B G R A, premultiplied
      if (px[3] > 128 && px[0] < 160 && px[1] < 160 && px[2] < 160) return true;
    }
  return false;
}
}  // namespace

TEST(JImageSvg, RenderedByAnIndependentProgram) {
  // The renderer is an outside tool; where it is not installed the test is skipped instead of
  // failing.
  if (system("command -v rsvg-convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert missing";
  TempDir t;
  Entities ents;
  // a 100 x 100 frame of lines, an arc, a text and a filled square
  ents.emplace_back(line(P(0, 0), P(100, 0)));
  ents.emplace_back(line(P(100, 0), P(100, 100)));
  ents.emplace_back(line(P(100, 100), P(0, 100)));
  ents.emplace_back(line(P(0, 100), P(0, 0)));
  // The upper half of a circle of radius 30, passing through (80,50), (50,80) and (20,50), the
  // three points probed for it.
  ents.emplace_back(new AcDbArc(P(50, 50), 30, 0, kPi));
  ents.emplace_back(text(P(10, 85), 8, L"ZK"));
  ents.emplace_back(hatch(L"SOLID", {{60, 10}, {90, 10}, {90, 40}, {60, 40}}));
  // a polyline without width, as most are drawn: a hairline
  ents.emplace_back(pline({{10, 20}, {40, 20}, {40, 40}}, false));
  // White lines are written black, so they have to show up on the white background of the picture.
  for (auto& e : ents)
    if (auto* l = AcDbLine::cast(e.get())) l->setColorIndex(7);
  ASSERT_FALSE(save(ents, t.file("d.svg")).empty());
  // stroke width 0.1 of 110 units is thin at 220 pixels: draw at 1100
  std::string cmd = "rsvg-convert -w 1100 -h 1100 -b white -o '" + t.file("d.png") + "' '" + t.file("d.svg") + "'";
  ASSERT_EQ(0, system(cmd.c_str()));
  cairo_surface_t* png = cairo_image_surface_create_from_png(t.file("d.png").c_str());
  ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(png));
  // Cairo requires the flush before the pixels of a surface are read directly.
  cairo_surface_flush(png);
  // view box: -5 -105 110 110, so a drawing point (x, y) lies at pixel
  // ((x + 5) * 10, (105 - y) * 10)
  auto px = [](double x) { return (x + 5) * 10; };
  // Pixel rows run downwards, so y is turned round: the top of the arc at (50,80) is looked for at
  // pixel (550,250).
  auto py = [](double y) { return (105 - y) * 10; };
  struct Probe {
    double x, y;
    bool dark;
    // At ten pixels per unit a stroke of 0.1 is one pixel wide, so a few pixels of reach absorb
    // rounding. The text probes use 30 pixels, or 3 units: the one at y = 89 covers 86 to 92,
    // inside letters standing on 85, and the one at y = 80 covers 77 to 83, where letters turned
    // upside down would lie.
    int r = 3;
  } probes[] = {
      {50, 0, true},   {100, 50, true}, {50, 100, true}, {0, 50, true},  // the frame
      {80, 50, true},  {50, 80, true},  {20, 50, true},                  // the arc
      {75, 25, true},  {62, 12, true},                                   // inside the hatch
      {15, 89, true, 30}, {15, 80, false, 30},                           // the text stands upright
      {25, 20, true},  {40, 30, true},                                   // the polyline
      {50, 50, false}, {30, 30, false}, {75, 60, false}, {50, 65, false},  // open space
  };
  for (const Probe& p : probes)
    EXPECT_EQ(p.dark, inked(png, px(p.x), py(p.y), p.r)) << p.x << "," << p.y;
  cairo_surface_destroy(png);
}

}  // namespace jimage_svg_test
