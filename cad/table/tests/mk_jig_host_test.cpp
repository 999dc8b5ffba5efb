// The jig and the redraw and image commands in the host as a user meets
// them: answers typed on the input, the saved drawing read by ezdxf.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <libgen.h>

#include "TableParam.h"
#include "host_install.h"
#include "host_support.h"

namespace mk_jig_host_test {

std::string BaseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

// Rows 10 high in one column 20 wide, "r<row>" in each.
void WriteRows(const std::string& path, int rows) {
  CTableParam t;
  t.nRow = rows;
  t.nCol = 1;
  for (int r = 0; r < rows; r++) t.arRowHeight.Add(10);
  t.arColWidth.Add(20);
  t.ReviseParam();
  for (int r = 0; r < rows; r++) t[r][0].sText = (L"r" + std::to_wstring(r)).c_str();
  ASSERT_TRUE(t.SaveFile(CString(path.c_str())));
}

// 2 x 2 with "A" .. "D".
void WriteSmall(const std::string& path) {
  CTableParam t;
  t.nRow = t.nCol = 2;
  t.arRowHeight.Add(10);
  t.arRowHeight.Add(10);
  t.arColWidth.Add(20);
  t.arColWidth.Add(20);
  t.ReviseParam();
  t[0][0].sText = L"A";
  t[0][1].sText = L"B";
  t[1][0].sText = L"C";
  t[1][1].sText = L"D";
  ASSERT_TRUE(t.SaveFile(CString(path.c_str())));
}

// 2 x 6 columns 10 wide, "c<column>" in the first row.
void WriteWide(const std::string& path) {
  CTableParam t;
  t.nRow = 2;
  t.nCol = 6;
  t.arRowHeight.Add(10);
  t.arRowHeight.Add(10);
  for (int c = 0; c < 6; c++) t.arColWidth.Add(10);
  t.ReviseParam();
  for (int c = 0; c < 6; c++) t[0][c].sText = (L"c" + std::to_wstring(c)).c_str();
  ASSERT_TRUE(t.SaveFile(CString(path.c_str())));
}

TEST(MorlackeJigInTheHost, PartsPlacedARedrawInPlaceAndACellImageInserted) {
  PrivateInstall install(ZK_MORLACKE_MODULE);
  ASSERT_TRUE(install.ok);
  const std::string fennrow = install.program(BaseName(ZK_FENNROW_MODULE));
  const std::string rows = install.work.file("rows.mkf"), small = install.work.file("small.mkf");
  WriteRows(rows, 10);
  WriteSmall(small);
  const std::string wide = install.work.file("wide.mkf");
  WriteWide(wide);
  const std::string dxf = install.work.file("out.dxf");
  int status = -1;
  const std::string out = install.runHost(std::string("ARXLOAD ") + fennrow + "\n" +
                                              "ARXLOAD " + ZK_MORLACKE_PROBE + "\n" +
                                              // ten rows, two header rows, split at 55, three parts
                                              "ZKMKSHOW\n" + rows + "\n" +
                                              "MK_TABLE_DRAW\nC\n2\nS\n0,0\n0,-55\n100,0\n200,0\n" +
                                              // a short table placed whole, picked back and redrawn in place
                                              "ZKMKSHOW\n" + small + "\n" +
                                              "MK_TABLE_DRAW\n300,0\n"
                                              "MK_EDIT\nW\n290,10\n350,-30\n\n"
                                              "MK_TABLE_EDIT\n\n"
                                              // a circle taken into the first cell and inserted as a block
                                              "ZKMKCIRCLE\n500,0\n5\n"
                                              "ZKMKSELECT\nMK_IMAGE_SELECT\nW\n490,10\n510,-10\n\n"
                                              "ZKMKCELL\n"
                                              "MK_IMAGE_DRAW\n600,0\n"
                                              // split sideways left of the point: parts mirrored, placed leftwards
                                              "ZKMKSHOW\n" + wide + "\n" +
                                              "MK_TABLE_DRAW\nC\n1\nS\n1000,0\n965,-2\n950,0\n900,0\n" +
                                              // Enter in state 0 draws where the preview was; in state 1 nothing
                                              "ZKMKSHOW\n" + small + "\n" +
                                              "MK_TABLE_DRAW\n~1200,0\n\n"
                                              "MK_TABLE_DRAW\n~1250,0\nS\n\n"
                                              // C answered with Esc, then placed
                                              "MK_TABLE_DRAW\nC\nESC\n1300,0\n",
                                          {dxf}, status);
  EXPECT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("请输入表头行列数:<0>")) << out;
  EXPECT_NE(std::string::npos, out.find("cell kind 1 image Morlacke")) << out;
  EXPECT_NE(std::string::npos, out.find("bytes 1")) << out;
  EXPECT_EQ(std::string::npos, out.find("Unable to")) << out;

  const std::string check = install.work.file("check.py");
  writeText(check, R"(
import ezdxf, sys
from ezdxf import bbox
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
parts = {}
for e in msp.query("TEXT"):
    box = bbox.extents([e])
    parts.setdefault(e.dxf.text, []).append(int((box.center.x + 1000) // 100) * 100 - 1000)
for k in sorted(parts):
    print("text", k, sorted(parts[k]))
print("c0 x", sorted(round(bbox.extents([e]).center.x) for e in msp.query("TEXT") if e.dxf.text == "c0"))
frame = [e for e in msp.query("LINE") if 250 < min(e.dxf.start.x, e.dxf.end.x) < 400 and max(e.dxf.start.x, e.dxf.end.x) < 400]
xs = [p.x for e in frame for p in (e.dxf.start, e.dxf.end)]
ys = [p.y for e in frame for p in (e.dxf.start, e.dxf.end)]
print("small", round(min(xs), 3), round(max(ys), 3), round(max(xs), 3), round(min(ys), 3), len(frame))
for e in msp.query("INSERT"):
    box = bbox.extents([e])
    print("insert", e.dxf.name.startswith("Morlacke"), round(box.extmin.x, 3), round(box.extmin.y, 3),
          [x.dxftype() for x in doc.blocks[e.dxf.name]])
print("errors", len(doc.audit().errors))
)");
  const std::string seen = ZkRunCommand("/usr/bin/python3 -W ignore '" + check + "' '" + dxf + "' 2>&1");
  // the header rows in every part, the others in one part each
  EXPECT_NE(std::string::npos, seen.find("text r0 [0, 100, 200]")) << seen;
  EXPECT_NE(std::string::npos, seen.find("text r1 [0, 100, 200]")) << seen;
  for (int r = 2; r < 10; r++)
    EXPECT_NE(std::string::npos, seen.find("text r" + std::to_string(r) + " [" +
                                           std::to_string(r <= 4 ? 0 : r <= 7 ? 100 : 200) + "]"))
        << r << "\n" << seen;
  // the redrawn short table once, where it was
  EXPECT_NE(std::string::npos, seen.find("text A [300, 1200, 1300]")) << seen;
  // the header column on the right of every mirrored part: [970, 1000], [920, 950], [880, 900]
  EXPECT_NE(std::string::npos, seen.find("text c0 [800, 900, 900]")) << seen;
  EXPECT_NE(std::string::npos, seen.find("text c1 [900]")) << seen;
  EXPECT_NE(std::string::npos, seen.find("text c5 [800]")) << seen;
  EXPECT_NE(std::string::npos, seen.find("c0 x [895, 945, 995]")) << seen;
  EXPECT_NE(std::string::npos, seen.find("small 300.0 0.0 340.0 -20.0")) << seen;
  EXPECT_NE(std::string::npos, seen.find("insert True 600.0 0.0 ['CIRCLE']")) << seen;
  EXPECT_NE(std::string::npos, seen.find("errors 0")) << seen;
}

}  // namespace mk_jig_host_test
