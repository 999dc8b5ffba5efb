// Solids made by scripts inside the host: primitives from creation texts,
// edits through the built-ins, and the sample of a holed, sliced block
// drawn into a drawing that saves, reads back and renders.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dbents.h"
#include "host_support.h"
#include "source_dir.h"

namespace {
// Runs scripts inside the host and judges them by what they print and by the DXF file the host
// saves. RunScript writes the script to a file and feeds the host the lines that load the plug-in,
// start the command and name that file; Primitive builds a piece of script for one solid. The
// scripts print marks in square brackets that the tests look for in the output. ezdxf then reads
// the saved drawing as an independent reader and audits it. One test also reads the file back with
// the program's own database and checks pixels of a rendering.
std::string RunScript(const TempDir& t, const std::string& script, const std::string& dxf, const char* command = "ZKJSRUN") {
  writeText(t.file("s.txt"), script);
  int status = -1;
  std::string out = runHost(t, std::string("ARXLOAD ") + ZK_JSCRIPT_PLUGIN + "\n" + command + "\n" + t.file("s.txt") + "\n",
                            dxf, status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// Makes an entity image from a creation text and prints its class and
// rectangle as the drawing answers them.
std::string Primitive(const char* name, const char* text) {
  // The braces give the piece its own scope, so several can be joined in one script though they
  // reuse the names id, a and s. The image starts as a mere text in OP; TestEntityCreate turns it
  // into an entity. Where that fails, KIND and RECT are empty and the mark reads like [short  ].
  return std::string("{ int id = JOutLine(\"IMAGE\").t(\"OP\", \"") + text +
         "\").out(); char a[32]; sprintf(a, \"%d\", id); JCallFunction(\"TestEntityCreate\", a, \"\");\n"
         "  CString s = \"[" + name + " \" + getattr(id, \"KIND\") + \" \" + getattr(id, \"RECT\") + \"]\";\n"
         "  JCallFunction(\"AcadPrintf\", s, \"\"); }\n";
}

// Rectangles are left, top, right, bottom. The box is centred on (10,20) with sides 4 and 3, so x
// runs from 8 to 12 and y from 18.5 to 21.5. The torus reaches 5 + 1 = 6 from its centre. The
// short box and the bare sphere lack their last items and give no entity.
TEST(ScriptSolidsInTheHost, PrimitivesFromCreationTexts) {
  TempDir t;
  const std::string script = Primitive("box", "AcDbBox=|=10,20,0=|=4=|=3=|=2=|=0=|=1") +
                             Primitive("short", "AcDbBox=|=10,20,0=|=4=|=3=|=2=|=0") +
                             Primitive("sphere", "AcDbSphere=|=0,0,0=|=5=|=0=|=2") +
                             Primitive("bare", "AcDbSphere=|=0,0,0=|=5") +
                             Primitive("frustum", "AcDbFrustum=|=0,0,0=|=4=|=2=|=1=|=1=|=0=|=3") +
                             Primitive("torus", "AcDbTorus=|=0,0,0=|=5=|=1=|=0=|=4=|=0=|=0") +
                             Primitive("wedge", "AcDbWedge=|=0,0,0=|=4=|=2=|=2=|=0=|=5=|=0");
  const std::string out = RunScript(t, script, t.file("out.dxf"));
  // Seven images are reported although two have no entity: the count is of images, not of solids
  // drawn.
  for (const char* said : {"[box AcDb3dSolid 8.000000,21.500000,12.000000,18.500000]", "[short  ]",
                           "[sphere AcDb3dSolid -5.000000,5.000000,5.000000,-5.000000]", "[bare  ]",
                           "[frustum AcDb3dSolid -2.000000,1.000000,2.000000,-1.000000]",
                           "[torus AcDb3dSolid -6.000000,6.000000,6.000000,-6.000000]",
                           "[wedge AcDb3dSolid -2.000000,1.000000,2.000000,-1.000000]", "Script ran: 7 images."})
    EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;

  std::string check;
  ASSERT_EQ(runPython("import ezdxf\n"
                      "doc = ezdxf.readfile('" + t.file("out.dxf") + "')\n"
                      "print('solids', sorted(e.dxf.color for e in doc.modelspace().query('3DSOLID')))\n"
                      "auditor = doc.audit()\n"
                      "print('errors', len(auditor.errors))\n",
                      check),
            0)
      << check;
  // The texts give the solids the colours 1 to 5, so the sorted list shows that the five complete
  // ones were drawn and the two incomplete ones were not.
  EXPECT_NE(check.find("solids [1, 2, 3, 4, 5]"), std::string::npos) << check;
  EXPECT_NE(check.find("errors 0"), std::string::npos) << check;
}

// The line from x = 1 to x = 2 is turned by half a turn about the z axis through the origin and
// ends up from -1 to -2. The text widths are compared as a ratio because their absolute size
// depends on the font. The first width is saved in small before the second call overwrites
// g_dJResult0.
TEST(ScriptSolidsInTheHost, RotationAndTextWidth) {
  TempDir t;
  const std::string out = RunScript(t,
                              "int l = line(point(1, 0, 0), point(2, 0, 0));\n"
                              "char a[128];\n"
                              "sprintf(a, \"%d=|=0,0,0=|=3.141592653589793=|=0,0,1\", l);\n"
                              "JCallFunction(\"AcadRotateEnt\", a, \"\");\n"
                              "JCallFunction(\"GetTextWidth\", \"ABC=|=none=|=2.5=|=0.7\", \"d\");\n"
                              "double small = g_dJResult0;\n"
                              "JCallFunction(\"GetTextWidth\", \"ABC=|=none=|=5=|=0.7\", \"d\");\n"
                              "sprintf(a, \"[width %d %.3f]\", small > 0, g_dJResult0 / small);\n"
                              "JCallFunction(\"AcadPrintf\", a, \"\");\n",
                              t.file("out.dxf"));
  // measured in the run's default text style: twice the height, twice the width
  EXPECT_NE(out.find("[width 1 2.000]"), std::string::npos) << out;
  std::string check;
  // Rounding is needed because the sine of the angle is not exactly 0: y comes out near 2.4e-16
  // and has to print as 0.0.
  ASSERT_EQ(runPython("import ezdxf\n"
                      "doc = ezdxf.readfile('" + t.file("out.dxf") + "')\n"
                      "for l in doc.modelspace().query('LINE'):\n"
                      "    print('line', round(l.dxf.start.x, 9), round(l.dxf.end.x, 9), round(l.dxf.end.y, 9))\n",
                      check),
            0)
      << check;
  EXPECT_NE(check.find("line -1.0 -2.0 0.0"), std::string::npos) << check;
}

// One creation text names three loops by their ids, joined with colons. The circles lie apart, so
// they cannot form one solid with holes. The image that carried the text takes one solid and two
// further images are added for the others.
TEST(ScriptSolidsInTheHost, ExtrusionOfThreeLoopsDrawsThreeSolids) {
  TempDir t;
  const std::string out = RunScript(t,
                                    "char a[256];\n"
                                    "int p = circle(point(0, 0, 0), 1), q = circle(point(10, 0, 0), 2), r = circle(point(20, 0, 0), 3);\n"
                                    "sprintf(a, \"AcDbExtrude=|=0,0,5=|=%d:%d:%d=|=4=|=0=|=0=|=3\", p, q, r);\n"
                                    "int id = JOutLine(\"IMAGE\").t(\"OP\", a).out();\n"
                                    "sprintf(a, \"%d\", id);\n"
                                    "JCallFunction(\"TestEntityCreate\", a, \"\");\n",
                                    t.file("out.dxf"));
  EXPECT_NE(out.find("Script ran: 6 images."), std::string::npos) << out;  // three circles, the image, two more
  std::string check;
  ASSERT_EQ(runPython("import ezdxf\n"
                      "doc = ezdxf.readfile('" + t.file("out.dxf") + "')\n"
                      "msp = doc.modelspace()\n"
                      "print('solids', [s.dxf.color for s in msp.query('3DSOLID')], 'circles', len(msp.query('CIRCLE')))\n"
                      "print('errors', len(doc.audit().errors))\n",
                      check),
            0)
      << check;
  // The three solids share the colour 3 from the end of the text, and the circles remain in the
  // drawing beside them.
  EXPECT_NE(check.find("solids [3, 3, 3] circles 3"), std::string::npos) << check;
  EXPECT_NE(check.find("errors 0"), std::string::npos) << check;
}

// Two circles of radius 5, five units apart, are lofted twice; the last item of the text is the
// thickness. With 0 the rectangle stays at 5 to each side, with 2 it grows to 5 + 2 = 7. One
// TestEntityCreate call takes both ids, joined with a colon.
TEST(ScriptSolidsInTheHost, LoftsThinAndThickened) {
  TempDir t;
  const std::string out = RunScript(t,
                                    "char a[256];\n"
                                    "int p = circle(point(0, 0, 0), 5, \"\", 2), q = circle(point(0, 0, 5), 5, \"\", 4);\n"
                                    "sprintf(a, \"AcDbLoftedSolid=|=%d:%d=|==|=0=|=0\", p, q);\n"
                                    "int thin = JOutLine(\"IMAGE\").t(\"OP\", a).out();\n"
                                    "sprintf(a, \"AcDbLoftedSolid=|=%d:%d=|==|=0=|=2\", p, q);\n"
                                    "int thick = JOutLine(\"IMAGE\").t(\"OP\", a).out();\n"
                                    "sprintf(a, \"%d:%d\", thin, thick);\n"
                                    "JCallFunction(\"TestEntityCreate\", a, \"\");\n"
                                    "sprintf(a, \"[thin %s][thick %s]\", getattr(thin, \"RECT\").GetBuffer(), getattr(thick, \"RECT\").GetBuffer());\n"
                                    "JCallFunction(\"AcadPrintf\", a, \"\");\n",
                                    t.file("out.dxf"));
  // the solid inside the sections; the surface grown by 2 to each side
  EXPECT_NE(out.find("[thin -5.000000,5.000000,5.000000,-5.000000]"), std::string::npos) << out;
  EXPECT_NE(out.find("[thick -7.000000,7.000000,7.000000,-7.000000]"), std::string::npos) << out;
  std::string check;
  ASSERT_EQ(runPython("import ezdxf\n"
                      "doc = ezdxf.readfile('" + t.file("out.dxf") + "')\n"
                      "print('solids', [s.dxf.color for s in doc.modelspace().query('3DSOLID')])\n"
                      "print('errors', len(doc.audit().errors))\n",
                      check),
            0)
      << check;
  // The circles have the colours 2 and 4 and the texts name the sections in that order, so both
  // results take 4.
  EXPECT_NE(check.find("solids [4, 4]"), std::string::npos) << check;  // the last cross section's colour
  EXPECT_NE(check.find("errors 0"), std::string::npos) << check;
}

TEST(ScriptSolidsInTheHost, HoledSlicedBlockSampleSavesReadsBackAndRenders) {
  TempDir t;
  const std::string sample = readText(zkTestSourceDir() + "/cad/tests/samples/holed_block.txt");
  // An empty script would draw nothing and fail further down with a less telling message.
  ASSERT_FALSE(sample.empty());
  const std::string dxf = t.file("block.dxf");
  const std::string out = RunScript(t, sample, dxf);
  // the lower part of the block, seen from above
  EXPECT_NE(out.find("[block -20.000000,15.000000,20.000000,-15.000000]"), std::string::npos) << out;

  std::string check;
  ASSERT_EQ(runPython("import ezdxf\n"
                      "doc = ezdxf.readfile('" + dxf + "')\n"
                      "solids = doc.modelspace().query('3DSOLID')\n"
                      "print('solids', len(solids), [s.dxf.color for s in solids])\n"
                      "print('errors', len(doc.audit().errors))\n",
                      check),
            0)
      << check;
  EXPECT_NE(check.find("solids 1 [1]"), std::string::npos) << check;  // the hole was absorbed
  EXPECT_NE(check.find("errors 0"), std::string::npos) << check;

  // Our reader gets the shape back: the block below the cut less the hole.
  AcDbDatabase db(false, true);
  ASSERT_EQ(Acad::eOk, db.readDwgFile(std::wstring(dxf.begin(), dxf.end()).c_str()));
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead));
  AcDbBlockTableRecordIterator* it = nullptr;
  ms->newIterator(it);
  int solids = 0;
  for (; !it->done(); it->step()) {
    AcDbEntity* e = nullptr;
    // An entity that cannot be opened is passed over; the count after the loop still notices a
    // missing solid.
    if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
    if (AcDb3dSolid* s = AcDb3dSolid::cast(e)) {
      ++solids;
      double volume = 0;
      AcGePoint3d centroid;
      ASSERT_EQ(Acad::eOk, s->getMassProp(volume, centroid));
      // The block of 40 by 30 by 15 has 18000, the hole of radius 5 through the same height takes
      // about 1178.1, which leaves about 16821.9. A hole left unsubtracted, or one cut to another
      // depth, would miss this by far more than the tolerance.
      EXPECT_NEAR(40 * 30 * 15 - kPi * 25 * 15, volume, 1e-3);
      AcDbExtents ext;
      ASSERT_EQ(Acad::eOk, s->getGeomExtents(ext));
      // The cut left the part from z = 0 to z = 15; the rectangle printed by the script says
      // nothing about height.
      EXPECT_NEAR(0, ext.minPoint().z, 1e-6);
      EXPECT_NEAR(15, ext.maxPoint().z, 1e-6);
    }
    // Each opened entity is closed here, solid or not, so that none is open when the database goes
    // away.
    e->close();
  }
  delete it;
  ms->close();
  // Without this count the test would pass when the loop met no solid, since the checks inside
  // would not run.
  EXPECT_EQ(1, solids);

  // Rendered by its edges: red on the middle row where the hole's circle
  // crosses it, white inside the hole.
  int status = -1;
  // env has to outlive the command, whose line begins with its prefix.
  PrivateHostEnv env;
  // Input comes from /dev/null, so the host cannot wait for someone to type. Error output is
  // joined to shown to appear in the failure message.
  const std::string shown = ZkRunCommand(env.prefix() + "'" + ZK_CADHOST_EXE + "' --drawing '" + dxf + "' --save '" +
                                             t.file("block.png") + "' < /dev/null 2>&1",
                                         &status);
  ASSERT_EQ(status, 0) << shown;
  cairo_surface_t* png = cairo_image_surface_create_from_png(t.file("block.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
  // A row may take more bytes than 4 * w, so rows are stepped by the stride.
  const int stride = cairo_image_surface_get_stride(png);
  const unsigned char* px = cairo_image_surface_get_data(png);
  int red = 0;
  for (int x = 0; x < w; ++x) {
    const unsigned char* p = px + (h / 2) * stride + 4 * x;  // BGRA
    // Loose limits also accept a red softened by smoothing at the edge of a line.
    if (p[2] > 150 && p[1] < 100 && p[0] < 100) ++red;
  }
  const unsigned char* centre = px + (h / 2) * stride + 4 * (w / 2);
  // The hole's circle crosses the middle row twice, once on the left and once on the right.
  EXPECT_GE(red, 2);
  // Green tells the two apart: white is high in it, red is low. A filled solid or a line through
  // the centre would fail here.
  EXPECT_GT(centre[1], 200);
  // px and centre point into the surface's memory, so the surface goes after their last use.
  cairo_surface_destroy(png);
}

}  // namespace

namespace {
// The script writes three lines with AcadUpdateEnt: the picked one and two new ones. It then
// erases the line at y = 60 and updates that one again, which has to remove it from the drawing.
// Group 5 is the handle, and a different one after the update shows that the picked line was
// written as a new entity.
TEST(ScriptSolidsInTheHost, UpdateWritesImagesIntoTheDrawing) {
  TempDir t;
  writeText(t.file("s.txt"),
            "char a[256];\n"
            "JCallFunction(\"AcadSelectMultiple\", \"Pick=|=LINE\", \"n|s\");\n"
            "int picked = atoi(g_sJResult0.GetBuffer());\n"
            "CString before = getattr(picked, \"5\");\n"
            "int kept = line(point(0, 50, 0), point(10, 50, 0));\n"
            "int gone = line(point(0, 60, 0), point(10, 60, 0));\n"
            "sprintf(a, \"%d:%d:%d\", picked, kept, gone);\n"
            "JCallFunction(\"AcadUpdateEnt\", a, \"\");\n"
            "erase(gone);\n"
            "sprintf(a, \"%d\", gone);\n"
            "JCallFunction(\"AcadUpdateEnt\", a, \"\");\n"
            "sprintf(a, \"[handle %d]\", before != getattr(picked, \"5\"));\n"
            "JCallFunction(\"AcadPrintf\", a, \"\");\n");
  const std::string dxf = t.file("out.dxf");
  int status = -1;
  // A preview run draws nothing at its end: the drawing holds what the
  // built-in wrote.
  const std::string out = runHost(t, std::string("ARXLOAD ") + ZK_JSCRIPT_PLUGIN + "\nARXLOAD " + ZK_LINE_PLUGIN +
                                         "\nZKLINE 0,20 30,20\nZKJSPREVIEW\n" + t.file("s.txt") +
                                         "\nW\n-1,-1\n40,30\n\n",
                                     dxf, status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[handle 1]"), std::string::npos) << out;  // the selected line was replaced
  std::string check;
  ASSERT_EQ(runPython("import ezdxf\n"
                      "doc = ezdxf.readfile('" + dxf + "')\n"
                      "xy = lambda p: (round(p.x, 9), round(p.y, 9))\n"
                      "print(sorted((xy(l.dxf.start), xy(l.dxf.end)) for l in doc.modelspace().query('LINE')))\n",
                      check),
            0)
      << check;
  // Sorting makes the check independent of the order in the drawing, which replacing the picked
  // line can change. The line at y = 60 must be absent, and the picked one must appear once, not
  // beside its old self.
  EXPECT_NE(check.find("[((0.0, 20.0), (30.0, 20.0)), ((0.0, 50.0), (10.0, 50.0))]"), std::string::npos) << check
                                                                                                           << out;
}

}  // namespace
