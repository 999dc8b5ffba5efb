// The library drawing commands in the host, over the library frame RD_LIB opens:
// drawings inserted one drag each, far ones brought to the origin, a
// cancelled drag undoing only its own drawing; selected entities stored as a
// library drawing with its preview and a block, or over a chosen one; names
// that would leave the folder refused. ezdxf reads the drawings.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "LibrarySource.h"
#include "dbmain.h"
#include "vl_host.h"

namespace lib_commands_host_test {

namespace {

using vlhost::Occurrences;
using vlhost::Python;

std::string RunHost(const PrivateInstall& install, const std::string& drawing, const std::string& input,
                    const std::string& save) {
  int status = -1;
  const std::string out = vlhost::RunOn(install, drawing, input, save, status);
  EXPECT_EQ(0, status) << out;
  return out;
}

// Library drawings: one far from the origin, one near it, a third; and a
// drawing to work in holding one line.
const char kMakeDrawings[] = R"(
import ezdxf, sys, os
lib = sys.argv[1]
os.makedirs(lib, exist_ok=True)
def one(name, lines):
    doc = ezdxf.new("R2010")
    for a, b in lines:
        doc.modelspace().add_line(a, b)
    doc.saveas(os.path.join(lib, name))
one("far.dwg", [((1000, 1000), (1200, 1100))])
one("near.dwg", [((10, 10), (60, 20))])
one("third.dwg", [((0, 0), (0, 30))])
work = ezdxf.new("R2010")
work.modelspace().add_line((5, 5), (25, 15))
work.saveas(sys.argv[2])
print("made")
)";

// The lines of model space, the blocks and the lines of a named block.
const char kReadDrawing[] = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
for l in sorted((round(l.dxf.start.x, 3), round(l.dxf.start.y, 3), round(l.dxf.end.x, 3), round(l.dxf.end.y, 3))
                for l in msp.query("LINE")):
    print("line", l)
print("inserts", len(msp.query("INSERT")))
print("insbase", tuple(round(v, 3) for v in doc.header.get("$INSBASE", (0, 0, 0)))[:2])
if len(sys.argv) > 2:
    b = doc.blocks.get(sys.argv[2])
    print("block", "none" if b is None else
          sorted((round(l.dxf.start.x, 3), round(l.dxf.start.y, 3), round(l.dxf.end.x, 3), round(l.dxf.end.y, 3))
                 for l in b.query("LINE")))
    if b is not None:
        print("base", tuple(round(v, 3) for v in b.block.dxf.base_point)[:2])
print("errors", len(doc.audit().errors))
)";

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

struct Library : ::testing::Test {
  PrivateInstall install{ZK_VELLITOR_MODULE};
  std::string lib, work, start;
  void SetUp() override {
    ASSERT_TRUE(install.ok);
    lib = install.work.file("lib");
    work = install.work.file("work.dxf");
    const std::string made = Python(install, kMakeDrawings, "'" + lib + "' '" + work + "'");
    ASSERT_NE(std::string::npos, made.find("made")) << made;
    start = "ARXLOAD " + install.program(vlhost::BaseName(ZK_FENNROW_MODULE)) + "\nARXLOAD " + ZK_VELLITOR_PROBE + "\n";
  }
  // The library frame over the library with chosen drawings and a current file.
  std::string Frame(const std::string& chosen, const std::string& current = "") {
    return "RD_LIB\nZKVLLIB\n" + lib + "\n" + chosen + "\n" + current + "\n";
  }
};

}  // namespace

TEST_F(Library, ThreeDrawingsInsertedOneDragEachTheCancelledOneUndone) {
  const std::string out_file = install.work.file("out.dxf");
  const std::string out =
      RunHost(install, work,
          start + Frame("far.dwg|near.dwg|third.dwg") +
              // the far drawing by its lower-left corner, the near one cancelled, the third by its origin
              "RD_LIB_INS\n100,100\nESC\n50,0\nZKVLLIBSTATE\n",
          out_file);
  EXPECT_NE(std::string::npos, out.find("请选择位置：")) << out;
  EXPECT_NE(std::string::npos, out.find("library: open visible 1 iconic 0")) << out;
  const std::string seen = Python(install, kReadDrawing, "'" + out_file + "'");
  EXPECT_NE(std::string::npos, seen.find("line (100.0, 100.0, 300.0, 200.0)")) << seen << out;
  EXPECT_NE(std::string::npos, seen.find("line (50.0, 0.0, 50.0, 30.0)")) << seen;
  EXPECT_NE(std::string::npos, seen.find("line (5.0, 5.0, 25.0, 15.0)")) << seen;
  EXPECT_EQ(std::string::npos, seen.find("60.0")) << seen;   // nothing of the cancelled one
  EXPECT_NE(std::string::npos, seen.find("inserts 0")) << seen;
  EXPECT_NE(std::string::npos, seen.find("errors 0")) << seen;
}

TEST_F(Library, TheCurrentFileServesWhenNothingIsChosenAndMissingFilesAreNoCandidates) {
  const std::string out_file = install.work.file("out.dxf");
  const std::string out = RunHost(install, work,
                              start +
                                  // no frame yet
                                  "RD_LIB_INS\nok\n" +
                                  // chosen drawings that do not exist: nothing to insert
                                  Frame("gone.dwg|gone2.dwg") + "RD_LIB_INS\nok\n" +
                                  // nothing chosen: the current file; the near one keeps its origin
                                  Frame("", lib + "\\near.dwg") + "RD_LIB_INS\n0,100\n" +
                                  // replace with nothing chosen and no current file
                                  Frame("") + "RD_LIB_REP\nok\n",
                              out_file);
  EXPECT_NE(std::string::npos, out.find("命令窗口已经关闭！")) << out;
  EXPECT_NE(std::string::npos, out.find("请选择图形文件再插入！")) << out;
  EXPECT_NE(std::string::npos, out.find("请选择需要替换的图形")) << out;
  const std::string seen = Python(install, kReadDrawing, "'" + out_file + "'");
  EXPECT_NE(std::string::npos, seen.find("line (10.0, 110.0, 60.0, 120.0)")) << seen << out;
}

TEST_F(Library, SelectedEntitiesBecomeALibraryDrawingAndABlock) {
  const std::string out_file = install.work.file("out.dxf");
  const std::string out =
      RunHost(install, work,
          start + Frame("") +
              // names that would leave the folder are refused, then "near" exists: No, a new name
              "RD_LIB_DEF\nALL\n\n..\\x\na/b\nnear\nno\npart\n5,5\nZKVLLIBSTATE\n"
              // an existing name overwritten after Yes
              "RD_LIB_DEF\nALL\n\nthird\nyes\n0,0\n"
              // Cancel writes nothing and does not refresh
              "RD_LIB_DEF\nALL\n\nfar\ncancel\nZKVLLIBSTATE\n",
          out_file);
  EXPECT_NE(std::string::npos, out.find("名称无效")) << out;
  EXPECT_FALSE(Exists(install.work.file("x.dwg")));
  EXPECT_FALSE(Exists(lib + "/a"));
  // the library drawing with its preview, based on the picked point
  ASSERT_TRUE(Exists(lib + "/part.dwg")) << out;
  const std::wstring part = CString((lib + "/part.dwg").c_str()).GetString();
  HBITMAP bmp = nullptr;
  EXPECT_TRUE(acdbGetPreviewBitmapFromDwg(part.c_str(), &bmp, nullptr)) << out;
  if (bmp) DeleteObject(bmp);
  std::string seen = Python(install, kReadDrawing, "'" + lib + "/part.dwg'");
  EXPECT_NE(std::string::npos, seen.find("line (5.0, 5.0, 25.0, 15.0)")) << seen;
  EXPECT_NE(std::string::npos, seen.find("insbase (5.0, 5.0)")) << seen;
  seen = Python(install, kReadDrawing, "'" + lib + "/third.dwg'");
  EXPECT_NE(std::string::npos, seen.find("line (5.0, 5.0, 25.0, 15.0)")) << seen;
  EXPECT_EQ(std::string::npos, seen.find("line (0.0, 0.0, 0.0, 30.0)")) << seen;
  seen = Python(install, kReadDrawing, "'" + lib + "/far.dwg'");
  EXPECT_NE(std::string::npos, seen.find("line (1000.0, 1000.0, 1200.0, 1100.0)")) << seen;
  // refreshed after the two that were written, shown again each time; the
  // list shows the new drawing with its own preview
  EXPECT_NE(std::string::npos, out.find("library refreshes 1 items far.dwg|near.dwg|part.dwg+|third.dwg")) << out;
  EXPECT_NE(std::string::npos, out.find("library refreshes 2 items")) << out;
  EXPECT_EQ(2u, Occurrences(out, "library: open visible 1")) << out;
  // the drawing keeps its line and holds the block
  seen = Python(install, kReadDrawing, "'" + out_file + "' part");
  EXPECT_NE(std::string::npos, seen.find("line (5.0, 5.0, 25.0, 15.0)")) << seen;
  EXPECT_NE(std::string::npos, seen.find("block [(5.0, 5.0, 25.0, 15.0)]")) << seen;
  EXPECT_NE(std::string::npos, seen.find("base (5.0, 5.0)")) << seen;
  EXPECT_NE(std::string::npos, seen.find("inserts 0")) << seen;
}

TEST_F(Library, ReplaceOverwritesTheChosenDrawingAndAClosedFrameEndsThePick) {
  const std::string out_file = install.work.file("out.dxf");
  const std::string out = RunHost(install, work,
                              start + Frame("third.dwg|near.dwg") + "RD_LIB_REP\nALL\n\n1,1\nZKVLLIBSTATE\n" +
                                  // the frame closed while the base point is picked
                                  Frame("") + "RD_LIB_DEF\nALL\n\nlate\n'ZKVLLIBCLOSE\n2,2\nok\n" +
                                  // and while a drawing is dragged
                                  Frame("third.dwg") + "RD_LIB_INS\n'ZKVLLIBCLOSE\n300,0\nok\n",
                              out_file);
  std::string seen = Python(install, kReadDrawing, "'" + lib + "/near.dwg'");
  EXPECT_NE(std::string::npos, seen.find("line (5.0, 5.0, 25.0, 15.0)")) << seen << out;
  EXPECT_NE(std::string::npos, seen.find("insbase (1.0, 1.0)")) << seen;
  EXPECT_EQ(std::string::npos, seen.find("line (10.0")) << seen;
  // the first chosen in the list's order (by name) is the one replaced
  seen = Python(install, kReadDrawing, "'" + lib + "/third.dwg'");
  EXPECT_NE(std::string::npos, seen.find("line (0.0, 0.0, 0.0, 30.0)")) << seen;
  // the check after the pick: the drawing is made, the message shown, no refresh
  EXPECT_EQ(2u, Occurrences(out, "命令窗口已经关闭！")) << out;
  EXPECT_TRUE(Exists(lib + "/late.dwg"));
  EXPECT_NE(std::string::npos, out.find("library refreshes 1 items")) << out;
  EXPECT_EQ(1u, Occurrences(out, "library refreshes")) << out;
  seen = Python(install, kReadDrawing, "'" + out_file + "' near");
  EXPECT_NE(std::string::npos, seen.find("block [(5.0, 5.0, 25.0, 15.0)]")) << seen;
  EXPECT_NE(std::string::npos, seen.find("base (1.0, 1.0)")) << seen;
  // the dragged drawing stays
  EXPECT_NE(std::string::npos, seen.find("line (300.0, 0.0, 300.0, 30.0)")) << seen;
}

TEST_F(Library, DefineWithoutACurrentFolderIsRefusedAndWritesNothing) {
  const std::string out_file = install.work.file("out.dxf");
  const std::string out =
      RunHost(install, work, start + Frame("", "-") + "RD_LIB_DEF\nok\nZKVLLIBSTATE\n", out_file);
  EXPECT_NE(std::string::npos, out.find("请先在图库目录树中选择保存图形的文件夹！")) << out;
  // refused before any selection or name is asked; the frame stays as it was
  EXPECT_EQ(std::string::npos, out.find("请输入名称")) << out;
  EXPECT_NE(std::string::npos, out.find("library: open visible 1")) << out;
  EXPECT_EQ(std::string::npos, out.find("library refreshes 1")) << out;
  EXPECT_FALSE(Exists("/.dwg"));
  EXPECT_FALSE(Exists("/ok.dwg"));
}

TEST(LibraryNames, NamesThatStayInTheFolder) {
  struct Case {
    const wchar_t* name;
    BOOL ok;
  } cases[] = {{L"part", TRUE},   {L"新图", TRUE},  {L"a b", TRUE},   {L"", FALSE},    {L"..", FALSE},
               {L"..\\x", FALSE}, {L"a/b", FALSE}, {L"a\\b", FALSE}, {L"c:x", FALSE}, {L"a*", FALSE},
               {L"a?", FALSE},    {L"a\"", FALSE}, {L"<a>", FALSE},  {L"a|b", FALSE}, {L".", FALSE}};
  for (const auto& c : cases) EXPECT_EQ(c.ok, VlIsLibraryName(c.name)) << CString(c.name).GetString();
}

}  // namespace lib_commands_host_test
