// The table plug-in in the host with the staged tree: the loader loads it
// from the plug-in list, its commands stand in order, a drawn table brings
// its layers and text style, and it unloads and loads again.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <libgen.h>

#include "TableParam.h"
#include "host_install.h"
#include "host_support.h"

namespace morlacke_host_test {

namespace {

std::string baseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

// A 2 x 2 table whose first row is merged, with texts in its cells.
void WriteTableFile(const std::string& path) {
  CTableParam table;
  table.nRow = 2;
  table.nCol = 2;
  table.arRowHeight.Add(8);
  table.arRowHeight.Add(10);
  table.arColWidth.Add(20);
  table.arColWidth.Add(30);
  table.ReviseParam();
  table.arHorUnion.Add(sUnion(0, 0, 1));
  table[0][0].sText = L"标题";
  table[1][0].sText = L"A";
  table[1][1].sText = L"B";
  ASSERT_TRUE(table.SaveFile(CString(path.c_str())));
}

}  // namespace

TEST(MorlackeInTheHost, TheLoaderLoadsItWithItsCommandsItsLayersAndStyleAndItLoadsAgain) {
  PrivateInstall install(ZK_MORLACKE_MODULE);
  ASSERT_TRUE(install.ok);
  const std::string fennrow = install.program(baseName(ZK_FENNROW_MODULE));
  const std::string morlacke = install.program(baseName(ZK_MORLACKE_MODULE));
  const std::string mkf = install.work.file("t.mkf");
  WriteTableFile(mkf);
  const std::string dxf = install.work.file("out.dxf");
  int status = -1;
  const std::string out = install.runHost(std::string("ARXLOAD ") + fennrow + "\n" +
                                              "ARXLOAD " + ZK_MORLACKE_PROBE + "\n" +
                                              "ZKMKPROBE\n"
                                              "MK_EXCEL_EXPORT\nMK_TABLE_DRAW\nMK_TABLE_EDIT\nMK_IMAGE_SELECT\n"
                                              "MK_IMAGE_DRAW\nMK_LINK\n\nok\nMK_OPEN\nMK_TABLE\ncancel\nMK_EXCEL\ncancel\n"
                                              "ZKMKDRAW\n" + mkf + "\n0,0\n"
                                              "ARXUNLOAD " + ZK_MORLACKE_PROBE + "\n"
                                              "ARXUNLOAD " + morlacke + "\n"
                                              // the probe maps the module again, but nothing starts it
                                              "ARXLOAD " + ZK_MORLACKE_PROBE + "\n"
                                              "ZKMKPROBE\n"
                                              "ARXUNLOAD " + ZK_MORLACKE_PROBE + "\n"
                                              "ARXLOAD " + morlacke + "\n"
                                              "ARXLOAD " + ZK_MORLACKE_PROBE + "\n"
                                              "ZKMKPROBE\n",
                                          {dxf}, status);
  const std::string commands =
      "morlacke commands: MK_OPEN/3,MK_TABLE/3,MK_EDIT/3,MK_EXCEL/3,MK_TABLE_DRAW/3,MK_TABLE_EDIT/3,"
      "MK_EXCEL_EXPORT/3,MK_EXCEL_IMPORT/3,MK_IMAGE_SELECT/3,MK_IMAGE_DRAW/3,MK_LINK/3";
  const size_t first = out.find(commands);
  ASSERT_NE(std::string::npos, first) << out;
  EXPECT_NE(std::string::npos, out.find(commands, first + 1)) << "loaded again\n" << out;
  EXPECT_NE(std::string::npos, out.find("morlacke reactor: 1 records: 0")) << out;
  // The five commands that need the editor say it is closed; MK_LINK with
  // nothing picked says it found no table; the others say nothing.
  size_t closed = 0;
  for (size_t at = out.find("表格编辑器没有打开"); at != std::string::npos; at = out.find("表格编辑器没有打开", at + 1))
    closed++;
  EXPECT_EQ(5u, closed) << out;
  EXPECT_NE(std::string::npos, out.find("找不到表格，无法更新！")) << out;
  EXPECT_NE(std::string::npos, out.find("drawn: ")) << out;
  EXPECT_NE(std::string::npos, out.find("morlacke commands: \n")) << "unloaded\n" << out;
  EXPECT_EQ(0, status) << out;
  EXPECT_EQ(std::string::npos, out.find("Unable to")) << out;

  // The drawing as an independent reader sees it.
  const std::string check = install.work.file("check.py");
  writeText(check, R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
for name in ("表格外框线", "表格内框线", "表格文字"):
    layer = doc.layers.get(name)
    print("layer", name, layer.color, layer.dxf.linetype)
style = doc.styles.get("表格文字")
print("style", style.get_extended_font_data()[0], style.dxf.width)
msp = doc.modelspace()
print("lines", sorted((e.dxf.layer, round(e.dxf.start.x, 3), round(e.dxf.start.y, 3), round(e.dxf.end.x, 3), round(e.dxf.end.y, 3)) for e in msp.query("LINE")))
print("texts", sorted((e.dxf.text, e.dxf.layer, e.dxf.style) for e in msp.query("TEXT")))
auditor = doc.audit()
print("errors", len(auditor.errors))
)");
  const std::string seen = ZkRunCommand("/usr/bin/python3 -W ignore '" + check + "' '" + dxf + "' 2>&1");
  EXPECT_NE(std::string::npos, seen.find("layer 表格外框线 4 Continuous")) << seen;
  EXPECT_NE(std::string::npos, seen.find("layer 表格内框线 1 Continuous")) << seen;
  EXPECT_NE(std::string::npos, seen.find("layer 表格文字 7 Continuous")) << seen;
  // a TrueType face (the record keeps no fixed height: texts carry theirs)
  EXPECT_NE(std::string::npos, seen.find("style 宋体 0.7")) << seen;
  EXPECT_NE(std::string::npos, seen.find("errors 0")) << seen;
  // mode 0: the merged first row has no middle line; the middle horizontal spans the table
  EXPECT_NE(std::string::npos, seen.find("('表格内框线', 0.0, -8.0, 50.0, -8.0)")) << seen;
  EXPECT_NE(std::string::npos, seen.find("('表格内框线', 20.0, -8.0, 20.0, -18.0)")) << seen;
  EXPECT_NE(std::string::npos, seen.find("('标题', '表格文字', '表格文字')")) << seen;
}

// The document reactor goes with the module: once Morlacke is unloaded (and
// out of the host), documents made and closed tell no reactor of it.
TEST(MorlackeInTheHost, UnloadingTakesItsDocumentReactorAway) {
  PrivateInstall install(ZK_MORLACKE_MODULE);
  ASSERT_TRUE(install.ok);
  const std::string morlacke = install.program(baseName(ZK_MORLACKE_MODULE));
  int status = -1;
  const std::string out = install.runHost("ARXLOAD " + morlacke + "\nARXLOAD " + ZK_MORLACKE_WATCH +
                                              "\nZKMKMAPPED\nZKMKDOC\nARXUNLOAD " + morlacke +
                                              "\nZKMKMAPPED\nZKMKDOC\nZKMKDOC\n",
                                          {}, status);
  EXPECT_EQ(0, status) << out;
  size_t at = 0;
  for (const char* said : {"morlacke mapped: 1", "document made and closed: 1",
                           kLibrariesStayMapped ? "morlacke mapped: " : "morlacke mapped: 0",
                           "document made and closed: 1", "document made and closed: 1"}) {
    at = out.find(said, at);
    ASSERT_NE(std::string::npos, at) << said << "\n" << out;
    at++;
  }
  if (kLibrariesStayMapped) GTEST_SKIP() << "the module was not checked unmapped under the sanitizers";
}

}  // namespace morlacke_host_test
