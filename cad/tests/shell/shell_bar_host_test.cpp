// The class tool bar in the host with the staged suite, as a user meets it:
// open after start, a page hovered and a strip button clicked whose command
// runs the rectangle sample; the drawing saved and read by ezdxf; the logo's
// command reaching the command line.
#include <gtest/gtest.h>

#include <libgen.h>

#include <string>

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
  // The menu folder is made by the suite when first asked for: a fresh build has none.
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

}  // namespace
