// Pravik's entity layer as a user meets it: commands of a plug-in in the
// host select, pick and draw from typed answers; ezdxf reads the drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_support.h"

namespace {
// Runs the commands in the host after loading the line and entity plug-ins,
// expects each of the texts in its output, then runs the ezdxf checks on the
// saved drawing (as doc, its audit clean).
void expectHostRun(const std::string& commands, const std::vector<std::string>& said, const std::string& checks) {
  TempDir t;
  const std::string dxf = t.file("out.dxf");
  int status = -1;
  std::string out = runHost(t, std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nARXLOAD " + ZK_ENTITY_PLUGIN + "\n" + commands,
                            dxf, status);
  ASSERT_EQ(status, 0) << out;
  for (const std::string& text : said) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  std::string check;
  EXPECT_EQ(runPython("import ezdxf\n"
                      "doc = ezdxf.readfile('" + dxf + "')\n"
                      "assert not doc.audit().has_errors\n" + checks + "print('ok')\n",
                      check),
            0)
      << check;
}
}  // namespace

TEST(EntityCommands, SelectPickAndDrawInTheHost) {
  expectHostRun("ZKLINE 0,0 10,0\n"
                "ZKLINE 0,0 0,5\n"
                "ZKLINE 50,50 60,60\n"   // outside the window
                "ZKBOX\n"
                "W\n-1,-1\n11,6\n"       // the user's window: the two lines
                "\n"
                "ZKBOX\n"
                "W\n100,100\n200,200\n"  // nothing there
                "\n"
                "ZKMARK\n"
                "99,99\n"                // empty space: asked again
                "5,0\n"
                "ZKMARK\n"
                "ESC\n"
                "ZKPOLY 2 20,20\n"
                "ZKPOLY 6 20,20\n",
                {"2 selected, boxed by 4 lines.", "Nothing selected.", "Pick an entity: ", "Marked at 5,0.",
                 "Nothing picked.", "No polygon of 2 sides.", "Polygon of 6 sides."},
                "msp = doc.modelspace()\n"
                "xy = lambda p: (round(p.x, 9), round(p.y, 9))\n"
                "lines = sorted((xy(l.dxf.start), xy(l.dxf.end)) for l in msp.query('LINE'))\n"
                "box = [((0, 5), (10, 5)), ((0, 5), (0, 0)), ((10, 5), (10, 0)), ((0, 0), (10, 0))]\n"
                "drawn = [((0, 0), (10, 0)), ((0, 0), (0, 5)), ((50, 50), (60, 60))]\n"
                "assert lines == sorted(box + drawn), lines\n"
                "polys = msp.query('LWPOLYLINE')\n"
                "assert len(polys) == 2, len(polys)\n"
                "ring = [p for p in polys if len(p) == 2][0]\n"
                "pts = [tuple(round(c, 9) for c in p[:2]) + (p[4],) for p in ring.get_points()]\n"
                "assert pts == [(4.5, 0, 1), (5.5, 0, 1)] and ring.closed, pts\n"
                "hexagon = [p for p in polys if len(p) == 6][0]\n"
                "assert hexagon.closed\n");
}

// A picked entity brought to the front through the host's draw order; the
// layers of another hidden, where the current layer is switched off but
// never frozen.
TEST(EntityCommands, DrawOrderAndHiddenLayersInTheHost) {
  expectHostRun("ZKLINE 0,0 10,0\n"
                "ZKLINE 0,5 10,5\n"
                "ZKLINE 0,9 10,9\n"
                "ZKFRONT\n"
                "5,0\n"
                "ZKHIDE\n"
                "5,5\n",
                {"Brought to the front.", "1 layers hidden."},
                "ys = [round(l.dxf.start.y, 9) for l in doc.modelspace().query('LINE')]\n"
                "assert ys == [5, 9, 0], ys\n"
                "zero = doc.layers.get('0')\n"
                "assert zero.is_off() and not zero.is_frozen()\n");
}

// Placing entities under a UCS whose origin is moved: they land under the
// cursor; a rectangle picked from its upper right corner comes back with
// its lower left one first.
TEST(EntityCommands, PlacementAndRectanglesUnderAMovedUcs) {
  expectHostRun("ZKLINE 0,0 10,0\n"
                "ZKUCS 100,0\n"
                "ZKPLACE\n"
                "W\n-101,-1\n-89,1\n"   // the line, seen from the new origin
                "\n"
                "~5,5\n"                  // the cursor passes by
                "20,0\n"                  // and is picked
                "ZKRECT\n"
                "30,40\n10,20\n"
                "ZKRECT\n"
                "\n",
                {"Insertion point: ", "1 placed at 120,0.", "Area <exit>: ", "Area 110,20 to 130,40.", "No area."},
                "l = doc.modelspace().query('LINE')[0]\n"
                "assert (round(l.dxf.start.x, 9), round(l.dxf.end.x, 9)) == (120, 130), (l.dxf.start, l.dxf.end)\n");
}

// A picked entity shown to the user: the view zooms to it (its extents
// doubled) and it flashes in blue; stopped, it has its own colour and
// linetype again and stands in front.
TEST(EntityCommands, ShowAndFlashAnEntityInTheHost) {
  // Width 20 x 1.05 needs the height 15.75 on the 4:3 screen.
  expectHostRun("ZKLINE 0,0 10,4\n"
                "ZKLINE 20,20 30,30\n"
                "ZKSHOW\n"
                "5,2\n"
                "ZKSTILL\n",
                {"View at 5,2, height 15.75; 1 flashing.", "Flashing stopped; 0 flashing."},
                "lines = list(doc.modelspace().query('LINE'))\n"
                "assert [round(l.dxf.start.y, 9) for l in lines] == [20, 0]\n"
                "shown = lines[1]\n"
                "assert shown.dxf.color == 256, shown.dxf.color\n"
                "assert shown.dxf.get('linetype', 'BYLAYER').upper() == 'BYLAYER', shown.dxf.linetype\n");
}
