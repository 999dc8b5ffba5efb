// The class tool bar in the host with the staged suite, as a user meets it:
// open after start, a page hovered and a strip button clicked whose command
// runs the rectangle sample; the drawing saved and read by ezdxf; the logo's
// command reaching the command line.
#include <gtest/gtest.h>

#include <cairo.h>
#include <libgen.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_install.h"
#include "zkwin.h"

namespace {

std::string BaseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

TEST(ClassBarInHost, AStripButtonRunsTheSampleAndTheLogoReachesZarnek) {
  PrivateInstall install(ZK_PRAVIK_MODULE);
  ASSERT_TRUE(install.ok);
  ASSERT_TRUE(std::ifstream(install.file("Support/Sample/rectangle.qnf")).good());
  // The menu folder holds this one definition file instead of the suite's own.
  ASSERT_EQ(0, system(("rm -f '" + install.file("Support/Menu") + "'/*.mns").c_str()));
  ASSERT_TRUE(install.put("Support/Menu/samples.mns",
                          ZkToAnsi(L"***样例|样例||画样例|||\r\n"
                                   L"矩形|QN_RUN \"Support\\Sample\\rectangle.qnf\" \" \"|画矩形|||\r\n")));
  const std::string dxf = install.work.file("out.dxf");
  int status = -1;
  const std::string out = install.runHost("ARXLOAD " + install.program(BaseName(ZK_PRAVIK_MODULE)) + "\nARXLOAD " +
                                              install.program(BaseName(ZK_QUENNIT_MODULE)) + "\nARXLOAD " +
                                              ZK_SHELL_BAR + "\nZKBAR\nZKBARHOVER\n0\nZKBARCLICK\n0\n0,0\nZKBARLOGO\n",
                                          {dxf}, status);
  EXPECT_EQ(0, status) << out;
  for (const char* said : {"bar: 1 pages 1", "page 0: 样例", "strip open: 1", "clicked; strip open: 0",
                           "queued: ESC,Zarnek"})
    EXPECT_NE(std::string::npos, out.find(said)) << said << "\n" << out;
  EXPECT_EQ(std::string::npos, out.find("运行失败")) << out;
  // The logo's text runs as the core module's command, known to the host.
  EXPECT_EQ(std::string::npos, out.find("Unknown command \"Zarnek\"")) << out;
  EXPECT_EQ(std::string::npos, out.find("Unknown command \"ZARNEK\"")) << out;
  // The remembered paths, each in double quotes.
  const std::string ini = readText(install.file("Support/Location/Quennit.ini"));
  EXPECT_NE(std::string::npos, ini.find("sQnfFile=\"Support\\Sample\\rectangle.qnf\"")) << ini;
  EXPECT_NE(std::string::npos, ini.find("sTxtFile=\" \"")) << ini;
  std::string said;
  ASSERT_EQ(0, runPython("import ezdxf\n"
                         "doc = ezdxf.readfile('" + dxf + "')\n"
                         "auditor = doc.audit()\n"
                         "assert not auditor.has_errors, [str(e) for e in auditor.errors]\n"
                         "msp = doc.modelspace()\n"
                         "kinds = sorted(e.dxftype() for e in msp)\n"
                         "lines = [e for e in msp if e.dxftype() == 'LINE']\n"
                         "ends = sorted((round(l.dxf.start.x), round(l.dxf.start.y)) for l in lines)\n"
                         "assert ends == [(0, 0), (0, 600), (1000, 0), (1000, 600)], ends\n"
                         "assert kinds.count('DIMENSION') == 2, kinds\n"
                         "print('ok')\n",
                         said))
      << said << out;
  EXPECT_EQ("ok\n", said);
}

// Pixels of a PNG file that stand out from the light face: dark ink, per
// column band of `band` pixels (empty when the file cannot be read).
std::vector<int> InkPerBand(const std::string& png, int band, int* width = nullptr) {
  std::vector<int> ink;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    if (width) *width = w;
    ink.assign(static_cast<size_t>((w + band - 1) / band), 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const unsigned p = *reinterpret_cast<const unsigned*>(data + y * stride + x * 4);
        const int luma = static_cast<int>(((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        if (luma < 110) ink[static_cast<size_t>(x / band)]++;
      }
  }
  cairo_surface_destroy(s);
  return ink;
}

// The staged tree as installed: the suite's own tool-bar definition files give
// the class tool bar its pages, each page button with its picture, and the
// strips their buttons; the modules of the plug-in list decide which pages.
TEST(ClassBarInHost, TheShippedDefinitionsGivePagesWithPicturesAndButtons) {
  PrivateInstall install(ZK_PRAVIK_MODULE);
  ASSERT_TRUE(install.ok);
  for (const char* mns : {"Zarnek-1-Script.mns", "Zarnek-2-Table.mns", "Zarnek-3-DrawTools.mns", "Zarnek-4-Core.mns"})
    ASSERT_TRUE(std::ifstream(install.file(std::string("Support/Menu/") + mns)).good()) << mns;
  ASSERT_TRUE(std::ifstream(install.file("Support/Menu/Images/QN_RUN.bmp")).good());
  const std::string png = install.work.file("bar.png");
  int status = -1;
  const std::string out = install.runHost("ARXLOAD " + install.program(BaseName(ZK_PRAVIK_MODULE)) + "\nARXLOAD " +
                                              install.program(BaseName(ZK_QUENNIT_MODULE)) + "\nARXLOAD " +
                                              ZK_SHELL_BAR + "\nZKBAR\nZKBARHOVER\n0\nZKBARPNG\n" + png + "\n",
                                          {}, status);
  EXPECT_EQ(0, status) << out;
  // The plug-in list of the staged tree names the table and drawing-tool modules too.
  for (const char* said : {"bar: 1 pages 4", "page 0: 脚本 (12)", "page 1: 表格 (6)", "page 2: 绘图工具 (11)",
                           "page 3: 设置 (12)", "strip open: 1", "pictures: 1 1"})
    EXPECT_NE(std::string::npos, out.find(said)) << said << "\n" << out;
  // Each page button shows its picture: ink where the bar places it.
  int width = 0;
  const std::vector<int> bar = InkPerBand(png, 1, &width);
  ASSERT_GT(width, 4 * 68);
  for (int page = 0; page < 4; page++) {
    const std::string tag = "page " + std::to_string(page) + ": ";
    const size_t line = out.find(tag);
    ASSERT_NE(std::string::npos, line) << out;
    const size_t at = out.find(" at ", line);
    ASSERT_NE(std::string::npos, at) << out;
    int left = -1, right = -1;
    ASSERT_EQ(2, std::sscanf(out.c_str() + at, " at %d-%d", &left, &right)) << out;
    // The picture stands left of the caption.
    int ink = 0;
    for (int x = std::max(0, left); x < left + 20 && x < right && x < width; x++) ink += bar[static_cast<size_t>(x)];
    EXPECT_GT(ink, 20) << "page " << page;
  }
  // The open strip: a picture at the left of each column's buttons.
  int stripWidth = 0;
  const std::vector<int> strip = InkPerBand(png + ".strip.png", 1, &stripWidth);
  ASSERT_EQ(3 * 81, stripWidth);
  for (int c = 0; c < 3; c++) {
    int ink = 0;
    for (int x = c * 81; x < c * 81 + 20; x++) ink += strip[static_cast<size_t>(x)];
    EXPECT_GT(ink, 40) << "column " << c;
  }
}

// Loaded by the loader from the staged tree's plug-in list, as at the CAD
// program's start: the support folder is on the search path, so opening the
// parameter frame reads the shipped line types for the layer pages.
TEST(ClassBarInHost, TheLoadedSuiteFindsTheShippedLineTypes) {
  PrivateInstall install(ZK_PRAVIK_MODULE);
  ASSERT_TRUE(install.ok);
  int status = -1;
  const std::string out = install.runHost("ARXLOAD " + install.program("Fennrow.arx") + "\nARXLOAD " + ZK_SHELL_BAR +
                                              "\nZKLINETYPES\nQN_DRAW\nZKLINETYPES\n",
                                          {}, status);
  EXPECT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("欢迎使用ZarnekAutoCAD插件")) << out;
  EXPECT_NE(std::string::npos, out.find("line types: 0")) << out;
  EXPECT_NE(std::string::npos, out.find("line types: 39 Continuous,BORDER,BORDER2,BORDERX2")) << out;
  EXPECT_EQ(std::string::npos, out.find("Could not find file")) << out;
}

}  // namespace
