// The drawing-tools plug-in in the host with the staged tree: the loader
// loads it, the dialog opens once, outlines are picked as a polygon and a
// rectangle, sheets are cut and saved, a cancelled drag leaves nothing and
// sheets cut again show the drawing as it is now, and their pictures show
// each sheet inside its clip boundary; ezdxf reads the drawings.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vl_host.h"

namespace vellitor_host_test {

namespace {

using vlhost::Python;
using vlhost::RunOn;

// A drawing of lines: one along the sheets' row, one inside the first sheet.
const char kMakeDrawing[] = R"(
import ezdxf, sys
doc = ezdxf.new("R2010")
msp = doc.modelspace()
msp.add_line((-100, 0), (1100, 0))
inner = msp.add_line((100, 50), (150, 50))
doc.saveas(sys.argv[1])
print("inner", inner.dxf.handle)
)";

// What a saved drawing holds: its sheets with their items, clip filters and
// the lines of each sheet's block.
const char kReadSheets[] = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
inserts = list(msp.query("INSERT"))
print("inserts", len(inserts))
print("anonymous", len([b for b in doc.blocks if b.name.startswith("*U")]))
print("filters", len(doc.objects.query("SPATIAL_FILTER")))
for ins in sorted(inserts, key=lambda i: i.dxf.insert.x):
    # each item one string: name, value and info joined by the record's separator
    items = [v.split("<<<|||>>>") for c, v in ins.get_xdata("ZK_BLOCK_AT") if c == 1000]
    names = [i[0] for i in items]
    values = [i[1] for i in items]
    lines = sorted((round(l.dxf.start.x, 3), round(l.dxf.start.y, 3), round(l.dxf.end.x, 3), round(l.dxf.end.y, 3))
                   for l in doc.blocks[ins.dxf.name].query("LINE"))
    print("sheet", ",".join(names), "|", ";".join(values), "|", lines)
print("errors", len(doc.audit().errors))
)";

std::string Count(const std::string& seen, const std::string& key) {
  const size_t at = seen.find(key + " ");
  if (at == std::string::npos) return "";
  return seen.substr(at + key.size() + 1, seen.find('\n', at) - at - key.size() - 1);
}

// A private install, the drawing of lines made in it, and the input that
// loads the loader and the plug-in's probe.
struct LinesInTheHost {
  PrivateInstall install{ZK_VELLITOR_MODULE};
  std::string in, made, start;
  LinesInTheHost() {
    if (!install.ok) return;
    in = install.work.file("in.dxf");
    made = Python(install, kMakeDrawing, "'" + in + "'");
    start = "ARXLOAD " + install.program(vlhost::BaseName(ZK_FENNROW_MODULE)) + "\nARXLOAD " + ZK_VELLITOR_PROBE + "\n";
  }
};

}  // namespace

TEST(VellitorInTheHost, OutlinesPickedSheetsCutCancelledAndCutAgain) {
  LinesInTheHost host;
  ASSERT_TRUE(host.install.ok);
  const PrivateInstall& install = host.install;
  const std::string &in = host.in, &made = host.made, &start = host.start;
  ASSERT_NE(std::string::npos, made.find("inner ")) << made;
  const std::string inner = made.substr(made.find("inner ") + 6, made.find('\n', made.find("inner ")) - made.find("inner ") - 6);

  const std::string outline =
      "RD_SPLITE\n"
      // a polygon ended with Esc keeps its points
      "RD_SPLITE_DEF\n0,0\n400,0\n400,200\nESC\nZKVLSHOW\n"
      // the rectangle button picks the outline in one drag
      "ZKVLPRESS\n382\n0,0\n420,297\nZKVLSHOW\n";
  int status = -1;
  const std::string cut = install.work.file("cut.dxf");
  const std::string out = RunOn(install, in,
                                start +
                                    "RD_SPLITE_TRIM\nok\n"  // no dialog yet: the message is answered
                                    "RD_SPLITE\nZKVLSHOW\n" + outline + "ZKVLSHOW\n"
                                    "RD_FRAME\nRD_DIR\nRD_COPY\nRD_MOVE\nRD_LAYERME\nRD_WIPENEW\nRD_WIPEEDIT\n"
                                    "RD_SPLITE_TRIM\n0,0\n1000,0\n0,-2000\n",
                                cut, status);
  EXPECT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("命令窗口已经关闭！")) << out;
  EXPECT_NE(std::string::npos, out.find("outline: 0,0;400,0;400,200 scale 1")) << out;
  EXPECT_NE(std::string::npos, out.find("outline: 0,0;0,297;420,297;420,0 scale 1")) << out;
  EXPECT_EQ(std::string::npos, out.find("split dialog: another")) << out;
  EXPECT_NE(std::string::npos, out.find("split dialog: first visible 1\nactive frame: 1")) << out;
  EXPECT_EQ(std::string::npos, out.find("Unknown command")) << out;
  EXPECT_NE(std::string::npos, out.find("请输入裁切图的绘制位置")) << out;
  // the seven empty commands print nothing
  for (const char* name : {"RD_FRAME", "RD_DIR", "RD_COPY", "RD_MOVE", "RD_LAYERME", "RD_WIPENEW", "RD_WIPEEDIT"}) {
    const size_t at = out.find(std::string("Command: ") + name + "\n");
    ASSERT_NE(std::string::npos, at) << name << "\n" << out;
    const size_t after = at + 10 + strlen(name);
    EXPECT_EQ(after, out.find("Command: ", after)) << name << "\n" << out;
  }

  std::string seen = Python(install, kReadSheets, "'" + cut + "'");
  EXPECT_EQ("3", Count(seen, "inserts")) << seen;
  EXPECT_EQ("3", Count(seen, "filters")) << seen;
  EXPECT_EQ("0", Count(seen, "errors")) << seen;
  // items Point0 to Point4 in drawing coordinates, the last closing the outline
  EXPECT_NE(std::string::npos, seen.find("sheet Point0,Point1,Point2,Point3,Point4 | -210,-148.5,0;-210,148.5,0;210,148.5,0;"
                                         "210,-148.5,0;-210,-148.5,0"))
      << seen;
  EXPECT_NE(std::string::npos, seen.find("| 630,-148.5,0;630,148.5,0;1050,148.5,0;1050,-148.5,0;630,-148.5,0")) << seen;

  // the final drag cancelled: no sheet and no block
  const std::string cancelled = install.work.file("cancelled.dxf");
  const std::string out2 =
      RunOn(install, in, start + outline + "RD_SPLITE_TRIM\n0,0\n1000,0\nESC\n", cancelled, status);
  seen = Python(install, kReadSheets, "'" + cancelled + "'");
  EXPECT_EQ("0", Count(seen, "inserts")) << seen << out2;
  EXPECT_EQ("0", Count(seen, "anonymous")) << seen;

  // a line inside the first sheet moved in the drawing; the sheets cut again show it
  const std::string moved = install.work.file("moved.dxf");
  const std::string moving = Python(install, R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
line = doc.entitydb[sys.argv[3]]
line.dxf.end = (180, 90)
doc.saveas(sys.argv[2])
print("moved")
)",
                                    "'" + cut + "' '" + moved + "' '" + inner + "'");
  ASSERT_NE(std::string::npos, moving.find("moved")) << moving;
  const std::string again = install.work.file("again.dxf");
  const std::string out3 = RunOn(install, moved, start + "RD_REFLASH\nALL\n\n", again, status);
  EXPECT_EQ(0, status) << out3;
  seen = Python(install, kReadSheets, "'" + again + "'");
  EXPECT_EQ("3", Count(seen, "inserts")) << seen << out3;
  EXPECT_EQ("0", Count(seen, "errors")) << seen;
  EXPECT_NE(std::string::npos, seen.find("(100.0, 50.0, 180.0, 90.0)")) << seen;
  EXPECT_EQ(std::string::npos, seen.find("(100.0, 50.0, 150.0, 50.0)")) << seen;
  // the old sheets' blocks went with them, also when cut again twice
  EXPECT_EQ("3", Count(seen, "anonymous")) << seen;
  const std::string twice = install.work.file("twice.dxf");
  const std::string out4 = RunOn(install, moved, start + "RD_REFLASH\nALL\n\nRD_REFLASH\nALL\n\n", twice, status);
  EXPECT_EQ(0, status) << out4;
  seen = Python(install, kReadSheets, "'" + twice + "'");
  EXPECT_EQ("3", Count(seen, "inserts")) << seen << out4;
  EXPECT_EQ("3", Count(seen, "anonymous")) << seen;
  EXPECT_EQ("3", Count(seen, "filters")) << seen;
  EXPECT_EQ("0", Count(seen, "errors")) << seen;
}

// Cutting with a type that has no outline yet makes nothing and says why;
// the dialog comes back to define one.
TEST(VellitorInTheHost, CuttingWithoutAnOutlineSaysWhy) {
  LinesInTheHost host;
  ASSERT_TRUE(host.install.ok);
  const PrivateInstall& install = host.install;
  const std::string &in = host.in, &start = host.start;
  ASSERT_NE(std::string::npos, host.made.find("inner ")) << host.made;
  int status = -1;
  const std::string saved = install.work.file("none.dxf");
  const std::string out =
      RunOn(install, in, start + "RD_SPLITE\nRD_SPLITE_TRIM\n0,0\n1000,0\nZKVLSHOW\n", saved, status);
  EXPECT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("当前裁图类型没有定义图框")) << out;
  EXPECT_EQ(std::string::npos, out.find("请输入裁切图的绘制位置")) << out;
  EXPECT_NE(std::string::npos, out.find("split dialog: first visible 1")) << out;
  const std::string seen = Python(install, kReadSheets, "'" + saved + "'");
  EXPECT_EQ("0", Count(seen, "inserts")) << seen;
  EXPECT_EQ("0", Count(seen, "anonymous")) << seen;
}

// The sheets' pictures: each sheet shows what lies inside its clip boundary
// and nothing of its block beyond it, in the PNG and in the SVG (drawn by
// rsvg-convert at the PNG's size). Two points a little beyond everything
// fix the pictures' extents, so drawing units map to pixels as computed here.
// Each sheet's clip boundary in drawing coordinates (ezdxf keeps the filter as tags).
#define SHEET_BOUNDARIES \
  "def boundary(ins):\n" \
  "    filt = ins.get_extension_dict()['ACAD_FILTER']['SPATIAL']\n" \
  "    tags = filt.xtags.get_subclass('AcDbSpatialFilter')\n" \
  "    return [ins.matrix44().transform((t.value[0], t.value[1], 0)) for t in tags if t.code == 10]\n"

const char kFrameSheets[] = SHEET_BOUNDARIES R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
xs, ys = [], []
for e in msp.query("LINE"):
    xs += [e.dxf.start.x, e.dxf.end.x]; ys += [e.dxf.start.y, e.dxf.end.y]
inserts = list(msp.query("INSERT"))
for ins in inserts:
    poly = boundary(ins)
    xs += [p.x for p in poly]; ys += [p.y for p in poly]
x0, x1, y0, y1 = min(xs) - 50, max(xs) + 50, min(ys) - 50, max(ys) + 50
msp.add_point((x0, y0)); msp.add_point((x1, y1))
doc.saveas(sys.argv[2])
print("framed", len(inserts))
)";

const char kProbeSheets[] = SHEET_BOUNDARIES R"(
import ezdxf, sys, math
from PIL import Image
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
pts = [p.dxf.location for p in msp.query("POINT")]
x0, y0, x1, y1 = min(p.x for p in pts), min(p.y for p in pts), max(p.x for p in pts), max(p.y for p in pts)
scale = 1024 / max(x1 - x0, y1 - y0)
px = lambda x: 16 + (x - x0) * scale
py = lambda y: 16 + (y1 - y) * scale
segs, polys = [], []
for e in msp.query("LINE"):
    segs.append((e.dxf.start, e.dxf.end, None))
for ins in msp.query("INSERT"):
    polys.append(boundary(ins))
    m = ins.matrix44()
    for l in doc.blocks[ins.dxf.name].query("LINE"):
        segs.append((m.transform(l.dxf.start), m.transform(l.dxf.end), len(polys) - 1))
def inside(p, poly):
    c = False
    for i in range(len(poly)):
        a, b = poly[i], poly[i - 1]
        if (a.y > p[1]) != (b.y > p[1]) and p[0] < (b.x - a.x) * (p[1] - a.y) / (b.y - a.y) + a.x:
            c = not c
    return c
def segdist(p, a, b):
    dx, dy = b.x - a.x, b.y - a.y
    t = max(0, min(1, ((p[0] - a.x) * dx + (p[1] - a.y) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(p[0] - a.x - t * dx, p[1] - a.y - t * dy)
def edgedist(p, poly):
    return min(segdist(p, poly[i - 1], poly[i]) for i in range(len(poly)))
near = 5 / scale
for picture in sys.argv[2:]:
    img = Image.open(picture).convert("RGBA")
    bg = Image.new("RGBA", img.size, (255, 255, 255, 255))
    bg.alpha_composite(img)
    img = bg.convert("L")
    def inked(x, y):
        for j in range(-2, 3):
            for i in range(-2, 3):
                u, v = int(round(px(x))) + i, int(round(py(y))) + j
                if 0 <= u < img.width and 0 <= v < img.height and img.getpixel((u, v)) < 160:
                    return True
        return False
    missing = stray = probes = 0
    for a, b, owner in segs:
        if owner is None:
            continue
        n = int(math.hypot(b.x - a.x, b.y - a.y) / (2 / scale)) + 1
        for k in range(n + 1):
            p = (a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n)
            if any(edgedist(p, q) < near for q in polys):
                continue
            mine = inside(p, polys[owner])
            # in the open: no sheet's boundary holds it and no other line passes near
            if not mine and (any(inside(p, q) for q in polys) or any(segdist(p, c, d) < near for c, d, o in segs if o is None)):
                continue
            probes += 1
            if mine and not inked(*p):
                missing += 1
            if not mine and inked(*p):
                stray += 1
    print(picture.rsplit("/", 1)[-1], "probes", probes, "missing", missing, "stray", stray)
)";

TEST(VellitorInTheHost, PicturesOfCutSheetsShowOnlyWhatLiesInsideEachSheet) {
  LinesInTheHost host;
  ASSERT_TRUE(host.install.ok && host.made.find("inner ") != std::string::npos) << host.made;
  const PrivateInstall& install = host.install;
  int status = -1;
  const std::string cut = install.work.file("cut.dxf");
  std::string out = RunOn(install, host.in,
                          host.start + "RD_SPLITE\nRD_SPLITE_DEF\n0,0\n400,0\n400,200\nESC\nZKVLPRESS\n382\n0,0\n420,297\n"
                                  "RD_SPLITE_TRIM\n0,0\n1000,0\n0,-2000\n",
                          cut, status);
  ASSERT_EQ(0, status) << out;
  const std::string framed = install.work.file("framed.dxf");
  std::string seen = Python(install, kFrameSheets, "'" + cut + "' '" + framed + "'");
  ASSERT_NE(std::string::npos, seen.find("framed 3")) << seen;
  const std::string png = install.work.file("sheets.png"), svg = install.work.file("sheets.svg");
  for (const std::string& picture : {png, svg}) {
    out = RunOn(install, framed, "", picture, status);
    ASSERT_EQ(0, status) << out;
  }
  const std::string drawn = install.work.file("svg.png");
  std::string size = Python(install, "from PIL import Image\nimport sys\nprint('%d %d' % Image.open(sys.argv[1]).size)\n", "'" + png + "'");
  int w = 0, h = 0;
  ASSERT_EQ(2, sscanf(size.c_str(), "%d %d", &w, &h)) << size;
  ASSERT_EQ(0, system(("rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + " -o '" + drawn + "' '" + svg + "'").c_str()));
  seen = Python(install, kProbeSheets, "'" + framed + "' '" + png + "' '" + drawn + "'");
  for (const char* picture : {"sheets.png", "svg.png"}) {
    const size_t at = seen.find(std::string(picture) + " probes ");
    ASSERT_NE(std::string::npos, at) << seen;
    int probes = 0, missing = -1, stray = -1;
    ASSERT_EQ(3, sscanf(seen.c_str() + at + strlen(picture), " probes %d missing %d stray %d", &probes, &missing, &stray)) << seen;
    EXPECT_GT(probes, 100) << seen;
    EXPECT_EQ(0, missing) << picture << " " << seen;
    EXPECT_EQ(0, stray) << picture << " " << seen;
  }
}

}  // namespace vellitor_host_test
