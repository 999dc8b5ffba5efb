// The core module's drawing commands in the host as a user meets them:
// model space written as SVG (rendered by rsvg-convert), picked entities
// written as a drawing of the project folder and the project's drawing
// inserted and dragged (both read by ezdxf), the picture on the clipboard.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <libgen.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "host_install.h"

namespace shell_drawing_host_test {

namespace {

std::string BaseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Runs the copy's host on a drawing and the typed input, saving the drawing
// to save when it is not empty.
std::string RunOn(const PrivateInstall& install, const std::string& drawing, const std::string& input,
                  const std::string& save, int& status) {
  writeText(install.work.file("run.scr"), input);
  // Modules opened by name come from the copy (a sanitizer build's loader
  // searches LD_LIBRARY_PATH, which names the build's own stage, before the
  // modules' own folder): the copy is then the install root whose settings
  // the test writes.
  const std::string modules = install.program("");
  std::string cmd = "ZK_REGISTRY_DIR='" + install.registry.path + "' XDG_RUNTIME_DIR='" + install.runtime.path +
                    "' TMPDIR='" + install.runtime.path + "' LD_LIBRARY_PATH='" + modules.substr(0, modules.size() - 1) +
                    "' '" + ZK_CADHOST_EXE + "' --drawing '" + drawing +
                    "' --script '" + install.work.file("run.scr") + "'";
  if (!save.empty()) cmd += " --save '" + save + "'";
  return "\n" + ZkRunCommand(cmd + " 2>&1", &status);
}

std::string Python(const PrivateInstall& install, const std::string& script, const std::string& args) {
  const std::string file = install.work.file("check.py");
  writeText(file, script);
  return ZkRunCommand("/usr/bin/python3 -W ignore '" + file + "' " + args + " 2>&1");
}

// The opening of a probe of the picture in argv[1]: `im`, its size `w`, `h`,
// and `name(p)`, a pixel's colour by name: dark under `dark`, each primary or
// white over `bright` with the others under `dark`.
std::string PictureNamer(int dark, int bright) {
  return "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\nw, h = im.size\n"
         "DARK, BRIGHT = " + std::to_string(dark) + ", " + std::to_string(bright) + "\n" + R"(
def name(p):
    r, g, b = p
    if max(p) < DARK: return "black"
    if min(p) > BRIGHT: return "white"
    if r > BRIGHT and g < DARK and b < DARK: return "red"
    if g > BRIGHT and r < DARK and b < DARK: return "green"
    if b > BRIGHT and r < DARK and g < DARK: return "blue"
    if r > BRIGHT and b > BRIGHT and g < DARK: return "magenta"
    return "other%s" % (p,)
)";
}

// The text after "key " up to the end of its line.
std::string After(const std::string& out, const std::string& key, size_t from = 0) {
  const size_t at = out.find(key, from);
  if (at == std::string::npos) return "<none>";
  return out.substr(at + key.size(), out.find('\n', at) - at - key.size());
}

struct Suite {
  PrivateInstall install{ZK_PRAVIK_MODULE};
  std::string pravik = install.program(BaseName(ZK_PRAVIK_MODULE));
  std::string Start() const { return "ARXLOAD " + pravik + "\nARXLOAD " + ZK_SHELL_DRAW + "\n"; }
  // The work folder's "plan.dxf" drawn by ezdxf's lines (doc and msp given);
  // its path, empty when it could not be made.
  std::string Drawing(const std::string& lines) const {
    const std::string path = install.work.file("plan.dxf");
    const std::string said = Python(install,
                                    "import ezdxf, sys\ndoc = ezdxf.new('R2010')\nmsp = doc.modelspace()\n" + lines +
                                        "doc.saveas(sys.argv[1])\nprint('made')\n",
                                    "'" + path + "'");
    if (said.find("made") != std::string::npos) return path;
    ADD_FAILURE() << said;
    return "";
  }
};

}  // namespace

// Lines, an arc, a text and a block reference written as SVG; a name typed
// without extension gets ".svg"; Cancel writes nothing.
TEST(DrawingCommandsInHost, ModelSpaceAsSvgRendersWhereTheLinesLie) {
  Suite s;
  ASSERT_TRUE(s.install.ok);
  const std::string in = s.Drawing(R"(
msp.add_line((0, 0), (200, 0))
msp.add_line((0, 0), (0, 100))
msp.add_arc((100, 50), 20, 0, 180)
msp.add_text("AB", dxfattribs={"height": 8, "insert": (20, 20)})
b = doc.blocks.new("MARK")
b.add_line((0, 0), (10, 10))
msp.add_blockref("MARK", (180, 80))
)");
  ASSERT_FALSE(in.empty());
  TempDir out;
  int status = -1;
  const std::string run = RunOn(s.install, in,
                                s.Start() + "ZK_SAVESVG\n" + out.file("plan.svg") + "\nZK_SAVESVG\n" +
                                    out.file("plain") + "\nZK_SAVESVG\n\n",
                                "", status);
  EXPECT_EQ(0, status) << run;
  ASSERT_TRUE(Exists(out.file("plan.svg"))) << run;
  EXPECT_TRUE(Exists(out.file("plain.svg"))) << run;
  EXPECT_EQ("plain.svg plan.svg", ZkRunCommand("cd '" + out.path + "' && ls | tr '\\n' ' ' | sed 's/ $//'"));

  const std::string png = out.file("plan.png");
  const std::string rendered =
      ZkRunCommand("rsvg-convert -b white -w 400 '" + out.file("plan.svg") + "' -o '" + png + "' 2>&1", &status);
  ASSERT_EQ(0, status) << rendered;
  // Drawing points mapped through the SVG's view box (y up in the drawing):
  // ink along both lines, on the arc's top and on the block's line; none
  // inside the empty part.
  const std::string probe = Python(s.install, R"PY(
import re, sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("L")
w, h = im.size
box = [float(v) for v in re.search(r'viewBox="([^"]+)"', open(sys.argv[2]).read()).group(1).split()]
k = w / box[2]
def dark(x, y):
    px, py = (x - box[0]) * k, (-y - box[1]) * k
    return any(im.getpixel((min(w - 1, max(0, int(px) + dx)), min(h - 1, max(0, int(py) + dy)))) < 235
               for dx in (-1, 0, 1) for dy in (-1, 0, 1))
print("bottom", all(dark(x, 0) for x in (20, 60, 120, 190)))
print("left", all(dark(0, y) for y in (20, 50, 80)))
print("arc top", dark(100, 70))
print("block", dark(185, 85))
print("text", any(dark(x, y) for x in range(21, 32) for y in range(21, 27)))
print("empty", not any(dark(x, y) for x in range(130, 170, 3) for y in range(20, 60, 3)))
)PY",
                                   "'" + png + "' '" + out.file("plan.svg") + "'");
  for (const char* key : {"bottom", "left", "arc top", "block", "text", "empty"})
    EXPECT_EQ("True", After(probe, std::string(key) + " ")) << key << "\n" << probe;
}

// Picked entities become a drawing of the project folder, named by a picked
// text; a picked line asks again; No asks for the name again; Cancel writes
// nothing; names that leave the folder are refused.
TEST(DrawingCommandsInHost, PickedEntitiesSavedIntoTheProjectFolder) {
  Suite s;
  ASSERT_TRUE(s.install.ok);
  TempDir project;
  writeText(project.file("current.dwg"), "");
  const std::string in = s.Drawing(R"(
msp.add_line((100, 100), (150, 100))
msp.add_text("A-01", dxfattribs={"height": 5, "insert": (120, 130)})
)");
  ASSERT_FALSE(in.empty());
  const std::string current = s.Start() + "ZKDRAWCUR\n" + project.path + "\n" + project.file("current.dwg") + "\n";
  int status = -1;
  // Enter, a line picked (asked again), the text picked; the base point.
  std::string run = RunOn(s.install, in,
                          current + "ZKDRAWTREE\nZK_SAVEDWG\nALL\n\n\n125,100\n120,130\n100,100\nZKDRAWTREE\n", "",
                          status);
  EXPECT_EQ(0, status) << run;
  EXPECT_EQ(project.file("current.dwg"), After(run, "curfile: ")) << run;
  EXPECT_EQ(std::string::npos, After(run, "tree:").find("A-01.dwg")) << run;
  const size_t asked = run.find("请选择个文字确定图纸名称");
  ASSERT_NE(std::string::npos, asked) << run;
  EXPECT_NE(std::string::npos, run.find("请选择个文字确定图纸名称", asked + 1)) << "the line asks again\n" << run;
  EXPECT_NE(std::string::npos, run.find("将保存在" + project.file("A-01.dwg"))) << run;
  // The folder tree shows the new drawing.
  EXPECT_NE(std::string::npos, After(run, "tree:", run.find("将保存在")).find("A-01.dwg")) << run;
  ASSERT_TRUE(Exists(project.file("A-01.dwg"))) << run;
  const std::string seen = Python(s.install, R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
print("base", round(doc.header["$INSBASE"][0], 3), round(doc.header["$INSBASE"][1], 3))
for l in msp.query("LINE"):
    print("line", round(l.dxf.start.x, 3), round(l.dxf.start.y, 3), round(l.dxf.end.x, 3), round(l.dxf.end.y, 3))
for t in msp.query("TEXT"):
    print("text", t.dxf.text, round(t.dxf.insert.x, 3), round(t.dxf.insert.y, 3))
print("errors", len(doc.audit().errors))
)",
                                  "'" + project.file("A-01.dwg") + "'");
  // The base point is the drawing's insertion base.
  EXPECT_EQ("100.0 100.0", After(seen, "base ")) << seen;
  EXPECT_EQ("100.0 100.0 150.0 100.0", After(seen, "line ")) << seen;
  EXPECT_EQ("A-01 120.0 130.0", After(seen, "text ")) << seen;
  EXPECT_EQ("0", After(seen, "errors ")) << seen;

  // Again: the name exists; No asks for the name again, names leaving the
  // folder are refused, then Cancel at the question ends without writing.
  const std::string before = readText(project.file("A-01.dwg"));
  run = RunOn(s.install, in,
              current + "ZK_SAVEDWG\nALL\n\nA-01\nno\n..\\x\na/b\nA-01\ncancel\nZKDRAWTREE\n", "", status);
  EXPECT_EQ(0, status) << run;
  size_t at = run.find("已有同名文件存在");
  ASSERT_NE(std::string::npos, at) << run;
  at = run.find("请输入图纸名称", at);
  EXPECT_NE(std::string::npos, at) << "No asks for the name again\n" << run;
  for (const char* refused : {"..\\x", "a/b"})
    EXPECT_NE(std::string::npos, run.find(std::string("图纸名称\"") + refused + "\"不能用作文件名")) << refused << "\n" << run;
  EXPECT_NE(std::string::npos, run.find("已有同名文件存在", at)) << run;
  EXPECT_EQ(std::string::npos, run.find("将保存在")) << run;
  EXPECT_EQ(before, readText(project.file("A-01.dwg")));
  EXPECT_FALSE(Exists(s.install.work.path + "/x.dwg"));
  EXPECT_FALSE(Exists(project.file("a")));
  EXPECT_EQ("A-01.dwg current.dwg", ZkRunCommand("cd '" + project.path + "' && ls | tr '\\n' ' ' | sed 's/ $//'"));

  // Yes overwrites; a cancelled base point writes nothing.
  run = RunOn(s.install, in, current + "ZK_SAVEDWG\nALL\n\nB\nESC\n", "", status);
  EXPECT_FALSE(Exists(project.file("B.dwg"))) << run;
  run = RunOn(s.install, in, current + "ZK_SAVEDWG\nALL\n\nA-01\nyes\n0,0\n", "", status);
  EXPECT_NE(before, readText(project.file("A-01.dwg"))) << run;
}

// The project's drawing inserted: far away it arrives with its lower-left
// corner at the origin, near the origin it is not moved; the drag's point
// keeps it, Escape takes the entities and the block definition away.
TEST(DrawingCommandsInHost, TheProjectsDrawingIsInsertedAndDragged) {
  Suite s;
  ASSERT_TRUE(s.install.ok);
  TempDir project;
  const std::string in = s.install.work.file("plan.dxf");
  const std::string made = Python(s.install, R"(
import ezdxf, sys
for name, x, y in (("far", 10000, 10000), ("near", 100, 100)):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_line((x - 20, y - 10), (x + 20, y + 10))
    msp.add_circle((x, y), 5)
    doc.saveas(sys.argv[1] + "/" + name + ".dwg")
doc = ezdxf.new("R2010")
doc.modelspace().add_line((0, 0), (1, 1))
doc.saveas(sys.argv[2])
print("made")
)",
                                   "'" + project.path + "' '" + in + "'");
  ASSERT_NE(std::string::npos, made.find("made")) << made;
  const char kRead[] = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
for l in msp.query("LINE"):
    print("line", round(l.dxf.start.x, 3), round(l.dxf.start.y, 3), round(l.dxf.end.x, 3), round(l.dxf.end.y, 3))
print("circles", " ".join("%g,%g" % (c.dxf.center.x, c.dxf.center.y) for c in msp.query("CIRCLE")))
print("blocks", " ".join(sorted(b.name for b in doc.blocks if not b.name.startswith("*"))))
print("errors", len(doc.audit().errors))
)";
  struct Case {
    const char* file;
    const char* drag;
    const char* circles;
    const char* blocks;
    const char* line;
  } cases[] = {
      // 40 x 20 box at (9980, 9990): its corner goes to the origin, then the drag moves by (5, 5)
      {"far", "5,5", "25,15", "far", "5.0 5.0 45.0 25.0"},
      {"near", "0,0", "100,100", "near", "80.0 90.0 120.0 110.0"},
      {"far", "ESC", "", "", ""},
  };
  for (const Case& c : cases) {
    const std::string saved = s.install.work.file(std::string("out-") + c.file + c.drag + ".dxf");
    int status = -1;
    const std::string run =
        RunOn(s.install, in,
              s.Start() + "ZKDRAWCUR\n" + project.path + "\n" + project.file(std::string(c.file) + ".dwg") +
                  "\nZK_DWGINS\n" + c.drag + "\n",
              saved, status);
    EXPECT_EQ(0, status) << run;
    EXPECT_NE(std::string::npos, run.find("请选择位置")) << run;
    const std::string seen = Python(s.install, kRead, "'" + saved + "'");
    EXPECT_EQ(c.circles, After(seen, "circles ")) << c.file << " " << c.drag << "\n" << seen << run;
    EXPECT_EQ(c.blocks, After(seen, "blocks ")) << c.file << " " << c.drag << "\n" << seen;
    // the drawing's own line first, then the inserted one
    const size_t own = seen.find("line 0.0 0.0 1.0 1.0");
    EXPECT_NE(std::string::npos, own) << seen;
    EXPECT_EQ(c.line[0] ? c.line : "<none>", After(seen, "line ", own + 5)) << c.file << " " << c.drag << "\n" << seen;
    EXPECT_EQ("0", After(seen, "errors ")) << seen;
  }
  // A current file that is gone: the message, nothing inserted.
  int status = -1;
  const std::string run = RunOn(s.install, in,
                                s.Start() + "ZKDRAWCUR\n" + project.path + "\n" + project.file("gone.dwg") +
                                    "\nZK_DWGINS\nok\n",
                                "", status);
  EXPECT_NE(std::string::npos, run.find("请选择图形文件再插入！")) << run;
  EXPECT_EQ(std::string::npos, run.find("请选择位置")) << run;
}

// Layers shown and hidden by picked entities while the panel lists them:
// Enter shows every layer not ticked; ZK_LAYERSW keeps only the picked
// layers on; ZK_LAYERHI on a block reference hides its layer and its
// block's; the layer the suite locked is left alone and every layer carries
// its lock in "ZK_LOCK".
TEST(DrawingCommandsInHost, LayersShownAndHiddenByPickedEntities) {
  Suite s;
  ASSERT_TRUE(s.install.ok);
  const std::string in = s.Drawing(R"(
doc.appids.new("ZK_LOCK")
for name in ("A", "B", "C", "IN", "REF", "KEEP"):
    doc.layers.add(name)
for name in ("B", "C", "KEEP"):
    doc.layers.get(name).off()
# B and C were switched off by the suite's commands (not locked), KEEP locked
doc.layers.get("B").set_xdata("ZK_LOCK", [(1000, "0")])
doc.layers.get("C").set_xdata("ZK_LOCK", [(1000, "0")])
doc.layers.get("KEEP").set_xdata("ZK_LOCK", [(1000, "1")])
msp = doc.modelspace()
msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "A"})
msp.add_line((100, 0), (110, 0), dxfattribs={"layer": "B"})
msp.add_circle((200, 0), 5, dxfattribs={"layer": "C"})
blk = doc.blocks.new("BK")
blk.add_line((0, 0), (5, 5), dxfattribs={"layer": "IN"})
msp.add_blockref("BK", (300, 0), dxfattribs={"layer": "REF"})
)");
  ASSERT_FALSE(in.empty());
  const char kRead[] = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
def lock(l):
    try:
        return "".join(v for c, v in l.get_xdata("ZK_LOCK") if c == 1000)
    except ezdxf.DXFValueError:
        return "-"
print("off", " ".join(sorted(l.dxf.name for l in doc.layers if l.is_off())))
print("locks", " ".join("%s=%s" % (l.dxf.name, lock(l)) for l in sorted(doc.layers, key=lambda l: l.dxf.name)))
print("errors", len(doc.audit().errors))
)";
  struct Case {
    const char* input;
    const char* off;
  } cases[] = {
      // Enter: every layer not ticked on
      {"ZK_LAYERSW\n\n", "KEEP"},
      // A picked: the others off, KEEP untouched
      {"ZK_LAYERSW\nC\n-5,-5\n15,5\n\n", "0 B C Defpoints IN KEEP REF"},
      // the block reference: its layer and its block's off
      {"ZK_LAYERHI\nC\n295,-5\n305,5\n\n", "B C IN KEEP REF"},
  };
  for (const Case& c : cases) {
    const std::string saved = s.install.work.file("layers.dxf");
    int status = -1;
    const std::string run = RunOn(s.install, in, s.Start() + c.input + "ZKDRAWPANEL\n", saved, status);
    EXPECT_EQ(0, status) << run;
    EXPECT_EQ("none", After(run, "panel: ")) << "the panel goes with the command\n" << run;
    const std::string seen = Python(s.install, kRead, "'" + saved + "'");
    EXPECT_EQ(c.off, After(seen, "off ")) << c.input << "\n" << seen << run;
    EXPECT_EQ("0=0 A=0 B=0 C=0 Defpoints=0 IN=0 KEEP=1 REF=0", After(seen, "locks ")) << c.input << "\n" << seen;
    EXPECT_EQ("0", After(seen, "errors ")) << seen;
  }
  int status = -1;
  const std::string run = RunOn(s.install, in, s.Start() + "ZK_LAYERSW\nESC\nZK_LAYERHI\nESC\n", "", status);
  EXPECT_NE(std::string::npos, run.find("请选择显示图层上的实体<显示所有图层>:")) << run;
  EXPECT_NE(std::string::npos, run.find("请选择关闭层上的实体<显示所有图层>:")) << run;
}

// A drawing whose layers another program switched off: the first layer
// command does not take them as locked; Enter shows them again and their
// marker says not locked.
TEST(DrawingCommandsInHost, LayersSwitchedOffElsewhereAreNotLocked) {
  Suite s;
  ASSERT_TRUE(s.install.ok);
  const std::string in = s.Drawing(R"(
for name in ("A", "DARK"):
    doc.layers.add(name)
doc.layers.get("DARK").off()
msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "DARK"})
)");
  ASSERT_FALSE(in.empty());
  const std::string saved = s.install.work.file("layers.dxf");
  int status = -1;
  const std::string run = RunOn(s.install, in, s.Start() + "ZK_LAYERSW\n\n", saved, status);
  EXPECT_EQ(0, status) << run;
  const std::string seen = Python(s.install, R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
d = doc.layers.get("DARK")
print("dark", "off" if d.is_off() else "on", "".join(v for c, v in d.get_xdata("ZK_LOCK") if c == 1000))
)",
                                  "'" + saved + "'");
  EXPECT_EQ("on 0", After(seen, "dark ")) << seen << run;
}

// The picture of a rectangle twice as wide as high on the clipboard, for
// each pair of options: afterwards the colours, the view and both system
// variables are as before and no picture file is left; the clipboard's
// metafile has the rectangle's ratio and shows the lines black on white or
// in their colours on black. A cancelled rectangle or one holding nothing
// takes the window away and changes nothing.
TEST(DrawingCommandsInHost, PictureOfARectangleOnTheClipboard) {
  Suite s;
  ASSERT_TRUE(s.install.ok);
  const std::string in = s.Drawing(R"(
msp.add_line((20, 50), (180, 50), dxfattribs={"color": 1})
msp.add_line((100, 10), (100, 90), dxfattribs={"color": 3})
msp.add_text("T", dxfattribs={"height": 6, "insert": (40, 60), "color": 5})
msp.add_line((500, 500), (600, 600), dxfattribs={"color": 2})
)");
  ASSERT_FALSE(in.empty());
  const std::string settings = s.install.file("Support/Location/Pravik.ini");
  // The settings as staged, less any picture options they hold (the first
  // section of a name is the one read).
  std::string kept = Exists(settings) ? readText(settings) : std::string();
  if (size_t at = kept.find("[Wmfout]"); at != std::string::npos) {
    const size_t next = kept.find("\n[", at);
    kept.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
  }
  const char kColours[] = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
print("colours", " ".join(str(e.dxf.color) for e in doc.modelspace()))
)";
  struct Case {
    const char* options;
    const char* message;
    const char* line;     // the horizontal line's pixel
    const char* upright;  // the vertical line's pixel
    const char* ground;   // the background
  } cases[] = {
      {"BGColore=0\nBKBlack=0\n", "复制 白底黑白 图片到剪贴板", "black", "black", "white"},
      {"BGColore=1\nBKBlack=1\n", "复制 黑底彩色 图片到剪贴板", "red", "green", "black"},
      {"BGColore=1\nBKBlack=0\n", "复制 白底彩色 图片到剪贴板", "red", "green", "white"},
      {"BGColore=0\nBKBlack=1\n", "复制 黑底黑白 图片到剪贴板", "white", "white", "black"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(s.install.put("Support/Location/Pravik.ini", kept + "\n[Wmfout]\n" + c.options));
    const std::string png = s.install.work.file("clip.png"), saved = s.install.work.file("after.dxf");
    int status = -1;
    const std::string run = RunOn(s.install, in,
                                  s.Start() + "ZKDRAWVIEW\nZK_COPYWMF\n0,0\n200,100\nZKDRAWWMF\nZKDRAWVIEW\nZKDRAWCLIP\n" +
                                      png + "\n",
                                  saved, status);
    EXPECT_EQ(0, status) << run;
    EXPECT_NE(std::string::npos, run.find("请选择截图范围<退出>:")) << run;
    EXPECT_NE(std::string::npos, run.find(c.message)) << c.options << run;
    // view, WMFBKGND and CMDECHO as before
    const size_t first = run.find("view: ");
    ASSERT_NE(std::string::npos, first) << run;
    EXPECT_EQ(After(run, "view: "), After(run, "view: ", first + 1)) << run;
    EXPECT_NE(std::string::npos, After(run, "wmf: ").find("visible 1 extents 0")) << run;
    // the clipboard's picture: the rectangle's ratio within a pixel
    int w = 0, h = 0, ok = 0;
    ASSERT_EQ(3, sscanf(After(run, "clip: ").c_str(), "%d %d saved %d", &w, &h, &ok)) << run;
    EXPECT_EQ(1, ok);
    EXPECT_LE(std::abs(w - 2 * h), 2) << w << " x " << h;
    const std::string probe = Python(s.install, PictureNamer(110, 150) + R"(
def near(x, y, want):
    found = [name(im.getpixel((min(w - 1, x + dx), min(h - 1, y + dy)))) for dx in (-2, -1, 0, 1, 2) for dy in (-2, -1, 0, 1, 2)]
    return want if want in found else found[12]
# the lines cross the middle: the horizontal one at half height, the upright one at half width
print("line", near(w // 4, h // 2, sys.argv[2]))
print("upright", near(w // 2, h // 5, sys.argv[3]))
print("ground", name(im.getpixel((w // 4, h // 4))))
)",
                                     "'" + png + "' " + c.line + " " + c.upright);
    EXPECT_EQ(c.line, After(probe, "line ")) << c.options << probe;
    EXPECT_EQ(c.upright, After(probe, "upright ")) << c.options << probe;
    EXPECT_EQ(c.ground, After(probe, "ground ")) << c.options << probe;
    const std::string colours = Python(s.install, kColours, "'" + saved + "'");
    EXPECT_EQ("1 3 5 2", After(colours, "colours ")) << colours;
    // the picture file and the metafile written over it are gone
    EXPECT_EQ("", ZkRunCommand("find '" + s.install.runtime.path + "' -type f \\( -iname '*.wmf' -o -iname 'zkw*' \\)"))
        << "picture files left";
  }
  // Cancelled, and a rectangle holding nothing: no window, nothing changed.
  for (const char* pick : {"ESC\n", "1000,1000\n1100,1050\n"}) {
    const std::string saved = s.install.work.file("after.dxf");
    int status = -1;
    const std::string run =
        RunOn(s.install, in, s.Start() + "ZKDRAWVIEW\nZK_COPYWMF\n" + pick + "ZKDRAWWMF\nZKDRAWVIEW\nZKDRAWCLIP\nx.png\n",
              saved, status);
    EXPECT_EQ(0, status) << run;
    EXPECT_EQ("none", After(run, "wmf: ")) << pick << run;
    EXPECT_EQ("none", After(run, "clip: ")) << pick << run;
    const size_t first = run.find("view: ");
    EXPECT_EQ(After(run, "view: "), After(run, "view: ", first + 1)) << run;
    // nothing copied is said as such: never the copied message; a window
    // holding nothing says why
    EXPECT_EQ(std::string::npos, run.find("图片到剪贴板")) << run;
    if (std::string(pick) != "ESC\n") EXPECT_NE(std::string::npos, run.find("所选范围内没有实体，没有复制图片。")) << run;
  }
}

// The copied picture is the drawing as the view paints it: a filled SOLID
// over a line covers the line (its inside all its colour), a solid hatch is
// filled, a wide polyline is as wide as its width; in black and white the
// solid is filled in the ink. The copy leaves the drawing unchanged (not
// marked changed) and its undo record as it was: nothing for REDO, nothing
// for U, the entities' colours as before.
TEST(DrawingCommandsInHost, TheCopiedPictureIsFilledAsTheViewShowsItAndChangesNothing) {
  Suite s;
  ASSERT_TRUE(s.install.ok);
  const std::string in = s.Drawing(R"(
msp.add_line((0, 50), (200, 50), dxfattribs={"color": 5})
msp.add_solid([(60, 20), (100, 20), (60, 80), (100, 80)], dxfattribs={"color": 1})
h = msp.add_hatch(color=3)
h.paths.add_polyline_path([(120, 60), (180, 60), (180, 90), (120, 90)], is_closed=True)
msp.add_lwpolyline([(120, 20), (180, 20)], dxfattribs={"color": 6, "const_width": 10})
)");
  ASSERT_FALSE(in.empty());
  const std::string settings = s.install.file("Support/Location/Pravik.ini");
  std::string kept = Exists(settings) ? readText(settings) : std::string();
  if (size_t at = kept.find("[Wmfout]"); at != std::string::npos) {
    const size_t next = kept.find("\n[", at);
    kept.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
  }
  struct Case {
    const char* options;
    const char* solid;  // inside the solid, on the line and off it
    const char* line;   // outside the solid
    const char* hatch;
    const char* band;   // inside the wide polyline, off its middle
  } cases[] = {
      {"BGColore=1\nBKBlack=0\n", "red", "blue", "green", "magenta"},
      {"BGColore=0\nBKBlack=0\n", "black", "black", "black", "black"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(s.install.put("Support/Location/Pravik.ini", kept + "\n[Wmfout]\n" + c.options));
    const std::string png = s.install.work.file("filled.png"), saved = s.install.work.file("after.dxf");
    int status = -1;
    // The window 0,0 to 200,100 is the whole picture: drawing units map
    // straight onto its fractions.
    const std::string run = RunOn(s.install, in,
                                  s.Start() + "ZKDRAWVIEW\nZK_COPYWMF\n0,0\n200,100\nZKDRAWVIEW\nZKDRAWCLIP\n" + png +
                                      "\nREDO\nU\n",
                                  saved, status);
    EXPECT_EQ(0, status) << run;
    ASSERT_NE(std::string::npos, run.find("图片到剪贴板")) << run;
    const size_t first = run.find("view: ");
    ASSERT_NE(std::string::npos, first) << run;
    EXPECT_NE(std::string::npos, After(run, "view: ").find("changed 0")) << run;
    EXPECT_EQ(After(run, "view: "), After(run, "view: ", first + 1)) << c.options << run;
    EXPECT_NE(std::string::npos, run.find("Nothing to redo")) << run;
    EXPECT_NE(std::string::npos, run.find("Everything has been undone")) << run;
    const std::string probe = Python(s.install, PictureNamer(90, 165) + R"(
def px(x, y): return min(w - 1, int(x / 200.0 * w)), min(h - 1, int((100 - y) / 100.0 * h))
def at(x, y): return name(im.getpixel(px(x, y)))
# the rows about a point: one colour when they all have it
def rows(x, y):
    cx, cy = px(x, y)
    seen = sorted(set(name(im.getpixel((cx, max(0, min(h - 1, cy + d))))) for d in range(-3, 4)))
    return seen[0] if len(seen) == 1 else "/".join(seen)
# the line's colour among the rows about a point
def near(x, y, want):
    cx, cy = px(x, y)
    found = [name(im.getpixel((cx, max(0, min(h - 1, cy + d))))) for d in range(-3, 4)]
    return want if want in found else "/".join(found)
print("solid", rows(80, 50), at(80, 35), at(65, 70))
print("line", near(30, 50, sys.argv[2]), near(190, 50, sys.argv[2]))
print("hatch", at(150, 75), at(125, 85))
print("band", at(150, 23), at(130, 17))
print("ground", at(30, 30))
)",
                                     "'" + png + "' " + c.line);
    const std::string solid = c.solid, line = c.line;
    EXPECT_EQ(solid + " " + solid + " " + solid, After(probe, "solid ")) << c.options << probe;
    EXPECT_EQ(line + " " + line, After(probe, "line ")) << c.options << probe;
    EXPECT_EQ(std::string(c.hatch) + " " + c.hatch, After(probe, "hatch ")) << c.options << probe;
    EXPECT_EQ(std::string(c.band) + " " + c.band, After(probe, "band ")) << c.options << probe;
    EXPECT_EQ("white", After(probe, "ground ")) << c.options << probe;
    const std::string colours = Python(s.install, R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
print("colours", " ".join(str(e.dxf.color) for e in doc.modelspace()))
)",
                                       "'" + saved + "'");
    EXPECT_EQ("5 1 3 6", After(colours, "colours ")) << colours;
  }
}

// Without a screen the clipboard's picture is still the window picked, not
// what its entities span: lines running out of the window are cut at its
// edges, a line inside keeps its place in it, and the picture is the window
// as the drawing view would show it zoomed to it (1024 pixels wide for a
// window twice as wide as high), whichever corner is picked first.
TEST(DrawingCommandsInHost, WithoutAScreenThePictureIsFramedByTheCornersPicked) {
  Suite s;
  ASSERT_TRUE(s.install.ok);
  const std::string in = s.Drawing(R"(
msp.add_line((-100, 50), (300, 50))
msp.add_line((50, 10), (50, 90))
msp.add_line((150, -40), (150, 60))
msp.add_circle((900, 900), 5)
)");
  ASSERT_FALSE(in.empty());
  ASSERT_TRUE(s.install.put("Support/Location/Pravik.ini", "[Wmfout]\nBGColore=0\nBKBlack=0\n"));
  for (const char* corners : {"0,0\n200,100\n", "200,100\n0,0\n"}) {
    const std::string png = s.install.work.file("framed.png");
    int status = -1;
    const std::string run =
        RunOn(s.install, in, s.Start() + "ZK_COPYWMF\n" + corners + "ZKDRAWCLIP\n" + png + "\n", "", status);
    EXPECT_EQ(0, status) << run;
    int w = 0, h = 0, ok = 0, fw = 0, fh = 0;
    ASSERT_EQ(5, sscanf(After(run, "clip: ").c_str(), "%d %d saved %d frame %d %d", &w, &h, &ok, &fw, &fh)) << run;
    EXPECT_EQ(1, ok);
    EXPECT_NEAR(1024, fw, 2) << corners;
    EXPECT_NEAR(512, fh, 2) << corners;
    // Where the ink lies, read by PIL: the columns of the upright lines on a
    // row a quarter down (only the line at x 50 reaches it), on a row three
    // quarters down (both), and the rows of the long line at mid width.
    const std::string probe = Python(s.install, R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("L")
w, h = im.size
def runs(cells):
    out, start = [], None
    for i, v in enumerate(cells + [255]):
        if v < 200 and start is None: start = i
        if v >= 200 and start is not None: out.append((start + i - 1) / 2.0); start = None
    return out
print("size %d %d" % (w, h))
print("quarter", " ".join("%.3f" % (x / w) for x in runs([im.getpixel((x, h // 4)) for x in range(w)])))
print("low", " ".join("%.3f" % (x / w) for x in runs([im.getpixel((x, 3 * h // 4)) for x in range(w)])))
middle = runs([im.getpixel((w // 8, y)) for y in range(h)])
print("middle", " ".join("%.3f" % (y / h) for y in middle))
# on the long line's own row (a thin line lies on one side of the middle)
row = int(round(middle[0])) if middle else h // 2
print("ends", im.getpixel((1, row)) < 200, im.getpixel((w - 2, row)) < 200)
)",
                                     "'" + png + "'");
    EXPECT_EQ(std::to_string(fw) + " " + std::to_string(fh), After(probe, "size ")) << probe;
    const struct {
      const char* key;
      std::vector<double> at;  // fractions of the width or height
    } lines[] = {{"quarter ", {0.25}}, {"low ", {0.25, 0.75}}, {"middle ", {0.5}}};
    for (const auto& l : lines) {
      std::vector<double> seen;
      std::istringstream read(After(probe, l.key));
      for (double v; read >> v;) seen.push_back(v);
      ASSERT_EQ(l.at.size(), seen.size()) << corners << l.key << probe;
      for (size_t i = 0; i < seen.size(); i++) EXPECT_NEAR(l.at[i], seen[i], 0.01) << corners << l.key << probe;
    }
    // the long line runs from edge to edge: it is cut by the window
    EXPECT_EQ("True True", After(probe, "ends ")) << corners << probe;
  }
}

}  // namespace shell_drawing_host_test
