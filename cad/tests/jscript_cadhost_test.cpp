// Scripts run inside the host reach the drawing through the CAD built-ins,
// answered from typed input: a point, a selection as images, a zoom to
// them, system variables, printing and a command; ezdxf reads the drawing the script
// drew into.
#include <gtest/gtest.h>

#include "host_support.h"

namespace {
const char* const kScript =
    "char buf[512];\n"
    "JCallFunction(\"AcadSelectPoint\", \"Corner: \", \"n|d|d|d\");\n"
    "int picked = g_nJResult0; double x = g_dJResult0, y = g_dJResult1;\n"
    "sprintf(buf, \"[point %d %g %g]\", picked, x, y);\n"
    "JCallFunction(\"AcadPrintf\", buf, \"\");\n"
    "if (picked) line(point(x, y, 0), point(x + 10, y, 0));\n"
    "JCallFunction(\"AcadSelectMultiple\", \"Pick the lines=|=LINE\", \"n|s\");\n"
    "sprintf(buf, \"[selected %d %s]\", g_nJResult0, g_sJResult0.GetBuffer());\n"
    "JCallFunction(\"AcadPrintf\", buf, \"\");\n"
    "CString view = g_sJResult0 + \"=|=1\";\n"
    "JCallFunction(\"AcadSetView\", view, \"\");\n"
    "JCallFunction(\"AcadGetVar\", \"VIEWCTR=|=1\", \"s\");\n"
    "sprintf(buf, \"[view %s]\", g_sJResult0.GetBuffer());\n"
    "JCallFunction(\"AcadPrintf\", buf, \"\");\n"
    "JCallFunction(\"AcadSelect2Point\", \"=|=-1,-1=|=100,100=|=LINE=|=0\", \"n|s\");\n"
    "sprintf(buf, \"[window %d %s]\", g_nJResult0, g_sJResult0.GetBuffer());\n"
    "JCallFunction(\"AcadPrintf\", buf, \"\");\n"
    "JCallFunction(\"AcadGetVar\", \"LTSCALE=|=0\", \"d\");\n"
    "sprintf(buf, \"[ltscale %g]\", g_dJResult0);\n"
    "JCallFunction(\"AcadPrintf\", buf, \"\");\n"
    "JCallFunction(\"AcadSetVar\", \"OSMODE=|=2=|=0\", \"\");\n"
    "JCallFunction(\"AcadGetVar\", \"OSMODE=|=2\", \"n\");\n"
    "sprintf(buf, \"[osmode %d]\", g_nJResult0);\n"
    "JCallFunction(\"AcadPrintf\", buf, \"\");\n"
    "JCallFunction(\"AcadPrintf\", \"[100%]\", \"\");\n"
    "JCallFunction(\"AcadCommand\", \"ZKLINE 50,50 60,60\", \"\");\n";
}  // namespace

TEST(ScriptBuiltinsInTheHost, PointSelectionZoomVariablesPrintingAndACommand) {
  TempDir t;
  writeText(t.file("pick.txt"), kScript);
  const std::string dxf = t.file("out.dxf");
  int status = -1;
  std::string out = runHost(t, std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\n"
                               "ARXLOAD " + ZK_JSCRIPT_PLUGIN + "\n"
                               "ZKLINE 0,20 30,20\n"
                               "ZKJSRUN\n" + t.file("pick.txt") + "\n"
                               "3,4\n"                      // the point
                               "W\n-1,-1\n40,30\n\n",       // the selection: the typed line
                               dxf, status);
  ASSERT_EQ(status, 0) << out;
  // the line drawn from the point is image 1 (it reaches the drawing after
  // the run), the selected line image 2, the same line in the window image 3
  for (const char* said : {"Corner: ", "[point 1 3 4]", "Pick the lines", "[selected 1 2]",
                           "[view 15,20,0]",  // the selected line widened by 1, centred
                           "[window 1 3]",
                           "[ltscale 1]", "[osmode 0]", "[100%]", "Script ran: 3 images."})
    EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;

  std::string check;
  EXPECT_EQ(runPython("import ezdxf\n"
                      "doc = ezdxf.readfile('" + dxf + "')\n"
                      "msp = doc.modelspace()\n"
                      "xy = lambda p: (round(p.x, 9), round(p.y, 9))\n"
                      "lines = sorted((xy(l.dxf.start), xy(l.dxf.end)) for l in msp.query('LINE'))\n"
                      "print(lines)\n",
                      check),
            0)
      << check;
  // The typed line, the script's line drawn into the drawing from the run,
  // the command's line at the next idle point; the selected images are
  // entity images of lines already there (drawn again as copies).
  EXPECT_NE(check.find("((3.0, 4.0), (13.0, 4.0))"), std::string::npos) << check;
  EXPECT_NE(check.find("((50.0, 50.0), (60.0, 60.0))"), std::string::npos) << check << "\n" << out;
}

TEST(ScriptBuiltinsInTheHost, CancelledPointAnswersZeroAndUnloadGivesTheNamesBack) {
  TempDir t;
  writeText(t.file("esc.txt"),
            "char buf[64];\n"
            "JCallFunction(\"AcadSelectPoint\", \"Corner: \", \"n|d\");\n"
            "sprintf(buf, \"[point %d]\", g_nJResult0);\n"
            "JCallFunction(\"AcadPrintf\", buf, \"\");\n");
  const std::string dxf = t.file("out.dxf");
  int status = -1;
  std::string out = runHost(t, std::string("ARXLOAD ") + ZK_JSCRIPT_PLUGIN + "\n"
                               "ZKJSRUN\n" + t.file("esc.txt") + "\n"
                               "ESC\n"
                               "ARXUNLOAD " + ZK_JSCRIPT_PLUGIN + "\n"
                               "ARXLOAD " + ZK_JSCRIPT_PLUGIN + "\n"
                               "ZKJSRUN\n" + t.file("esc.txt") + "\n"
                               "1,2\n",
                               dxf, status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[point 0]"), std::string::npos) << out;
  EXPECT_NE(out.find("[point 1]"), std::string::npos) << out;
}

TEST(ScriptBuiltinsInTheHost, ColourSetOnASelectedLineReachesTheDrawingOutsideAPreview) {
  const char* const script =
      "char buf[256];\n"
      "JCallFunction(\"AcadSelectMultiple\", \"Pick=|=LINE\", \"n|s\");\n"
      "int id = atoi(g_sJResult0.GetBuffer());\n"
      "setattr(id, \"62\", 1);\n"
      "sprintf(buf, \"[colour %s]\", getattr(id, \"62\").GetBuffer());\n"
      "JCallFunction(\"AcadPrintf\", buf, \"\");\n"
      "sprintf(buf, \"[end %s]\", getattr(id, \"11\").GetBuffer());\n"
      "JCallFunction(\"AcadPrintf\", buf, \"\");\n";
  struct Case {
    const char* command;
    const char* answered;  // read back from the drawing's own list
    const char* first;     // the typed line itself (the oldest handle) in the saved file
  } cases[] = {
      {"ZKJSRUN", "[colour 1]", "first 1 20.0"},
      {"ZKJSPREVIEW", "[colour ]", "first 256 20.0"},  // ByLayer: no colour group
  };
  for (const Case& c : cases) {
    TempDir t;
    writeText(t.file("red.txt"), script);
    const std::string dxf = t.file("out.dxf");
    int status = -1;
    std::string out = runHost(t, std::string("ARXLOAD ") + ZK_JSCRIPT_PLUGIN + "\n"
                                 "ARXLOAD " + ZK_LINE_PLUGIN + "\n"
                                 "ZKLINE 0,20 30,20\n" +
                                 c.command + "\n" + t.file("red.txt") + "\n"
                                 "W\n-1,-1\n40,30\n\n",
                                 dxf, status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find(c.answered), std::string::npos) << c.command << "\n" << out;
    EXPECT_NE(out.find("[end 30,20,0]"), std::string::npos) << c.command << "\n" << out;

    std::string check;
    ASSERT_EQ(runPython("import ezdxf\n"
                        "doc = ezdxf.readfile('" + dxf + "')\n"
                        "lines = sorted(doc.modelspace().query('LINE'), key=lambda e: int(e.dxf.handle, 16))\n"
                        "print('first', lines[0].dxf.color, lines[0].dxf.start.y)\n",
                        check),
              0)
        << check;
    EXPECT_NE(check.find(c.first), std::string::npos) << c.command << "\n" << check << "\n" << out;
  }
}
