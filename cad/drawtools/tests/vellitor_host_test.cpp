// The drawing-tools plug-in in the host with the staged tree: the loader
// loads it, the dialog opens once, outlines are picked as a polygon and a
// rectangle, sheets are cut and saved, a cancelled drag leaves nothing and
// sheets cut again show the drawing as it is now; ezdxf reads the drawings.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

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

}  // namespace

TEST(VellitorInTheHost, OutlinesPickedSheetsCutCancelledAndCutAgain) {
  PrivateInstall install(ZK_VELLITOR_MODULE);
  ASSERT_TRUE(install.ok);
  const std::string fennrow = install.program(vlhost::BaseName(ZK_FENNROW_MODULE));
  const std::string in = install.work.file("in.dxf");
  const std::string made = Python(install, kMakeDrawing, "'" + in + "'");
  ASSERT_NE(std::string::npos, made.find("inner ")) << made;
  const std::string inner = made.substr(made.find("inner ") + 6, made.find('\n', made.find("inner ")) - made.find("inner ") - 6);

  const std::string start = "ARXLOAD " + fennrow + "\nARXLOAD " + ZK_VELLITOR_PROBE + "\n";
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
}

}  // namespace vellitor_host_test
