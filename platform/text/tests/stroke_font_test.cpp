// The suite's stroke fonts: the converter's output read back by the SHX reader.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <string>
#include <vector>

#include "zktext.h"
#include "test_folder.h"

using namespace zktext;

namespace {
struct TempDir {
  std::string path;
  TempDir() {
    path = ZkMakeTestFolder("zk-strokefont-");
  }
  ~TempDir() { ZkRemoveTestFolder(path); }
};

std::string ZkNarrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 128 ? (char)c : '?';
  return s;
}

int Convert(const std::string& out, const std::string& jhf) {
  std::string cmd = std::string("'") + ZK_HERSHEY2SHX + "' '" + out + "' '" + jhf + "' Test 2>/dev/null";
  int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

struct Box {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
};
Box BoxOf(const std::vector<Stroke>& s) {
  Box b;
  for (auto& st : s)
    for (auto& p : st) b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y), b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
  return b;
}
}  // namespace

// A hand-made font: "!" a dot above a bar, "A" two strokes with its pairs run
// over two lines, as long glyphs are in the Hershey files.
TEST(StrokeFontConverter, WritesWhatTheReaderDraws) {
  TempDir dir;
  std::string jhf = dir.path + "/t.jhf", shx = dir.path + "/t.shx";
  std::ofstream(jhf) << "    1  1JZ\n"                    // space: 16 wide
                     << "    2  6MWRFRT RRYRY\n"           // "!": bar F..T, dot at Y
                     << "    3  6LXRF\nLb RPRPR\n";         // "\"": a line drawn over a wrapped line, then a dot
  ASSERT_EQ(0, Convert(shx, jhf));
  ShxFont f;
  ASSERT_TRUE(f.Load(shx));
  EXPECT_DOUBLE_EQ(21, f.Above());
  std::vector<Stroke> s;
  Point adv{};
  ASSERT_TRUE(f.ShapeStrokes(32, s, adv));
  EXPECT_TRUE(s.empty());
  EXPECT_DOUBLE_EQ(16, adv.x);
  s.clear();
  ASSERT_TRUE(f.ShapeStrokes(33, s, adv));
  ASSERT_EQ(2u, s.size());
  // The bar from 21 units above the baseline to 7 above, 5 from the left side.
  Box bar = BoxOf({s[0]});
  EXPECT_DOUBLE_EQ(5, bar.x0);
  EXPECT_DOUBLE_EQ(5, bar.x1);
  EXPECT_DOUBLE_EQ(7, bar.y0);
  EXPECT_DOUBLE_EQ(21, bar.y1);
  Box dot = BoxOf({s[1]});
  EXPECT_NEAR(2, dot.y0, 1e-9);   // a dot still inks
  EXPECT_GT(dot.x1, dot.x0);
  EXPECT_DOUBLE_EQ(10, adv.x);
  EXPECT_DOUBLE_EQ(0, adv.y);   // the pen ends on the baseline
  s.clear();
  ASSERT_TRUE(f.ShapeStrokes(34, s, adv));
  Box a = BoxOf(s);
  EXPECT_DOUBLE_EQ(-7, a.y0);   // down to the descender
  EXPECT_DOUBLE_EQ(12, adv.x);
}

TEST(StrokeFontConverter, RefusesBadInputAndKeepsNoFile) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {{"empty", ""}, {"cut short", "    1 40JZRFRT\n"}, {"no pairs", "    1  0\n"}};
  for (const Case& c : cases) {
    std::string jhf = dir.path + "/bad.jhf", shx = dir.path + "/bad.shx";
    std::ofstream(jhf) << c.text;
    EXPECT_NE(0, Convert(shx, jhf)) << c.what;
    EXPECT_NE(0, access(shx.c_str(), F_OK)) << c.what;
  }
  EXPECT_NE(0, Convert(dir.path + "/x.shx", dir.path + "/missing.jhf"));
}

// The fonts the suite ships: capitals as high as the text, lower case below
// them, every printable character drawn and advancing.
TEST(StrokeFontConverter, ShippedFontsDrawText) {
  for (const char* name : {"txt.shx", "simplex.shx", "romans.shx"}) {
    std::string path = std::string(ZK_SHX_FONTS_DIR) + "/" + name;
    ShxFont f;
    ASSERT_TRUE(f.Load(path)) << path;
    for (unsigned c = 33; c < 127; ++c) {
      std::vector<Stroke> s;
      Point adv{};
      ASSERT_TRUE(f.ShapeStrokes(c, s, adv)) << name << " " << c;
      EXPECT_FALSE(s.empty()) << name << " " << c;
      EXPECT_GT(adv.x, 0) << name << " " << c;
    }
    std::vector<Stroke> s;
    double advance = 0;
    ASSERT_TRUE(ShxTextStrokes(path, "", L"HE", 2.5, 1.0, s, advance));
    Box b = BoxOf(s);
    EXPECT_NEAR(2.5, b.y1, 1e-9) << name;
    EXPECT_NEAR(0, b.y0, 1e-9) << name;
    EXPECT_GT(advance, 2.5) << name;
    s.clear();
    ASSERT_TRUE(ShxTextStrokes(path, "", L"g", 2.5, 1.0, s, advance));
    EXPECT_LT(BoxOf(s).y0, -0.5) << name;   // descends below the baseline
  }
}

// The SHX faces the text layer lists: files of the folders it was told of
// and of the folders of the fonts it loaded, by header, once each.
TEST(ShxFaceList, ListsTheShxFilesOfKnownFoldersByTheirHeaders) {
  TempDir told, other, loaded;
  auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  };
  const std::string shapes = std::string("AutoCAD-86 shapes 1.0\r\n\x1a", 24) + std::string(8, '\0');
  const std::string big = std::string("AutoCAD-86 bigfont 1.0\r\n\x1a", 25) + std::string(8, '\0');
  write(told.path + "/Plain.SHX", shapes);
  write(told.path + "/hz.shx", big);
  write(told.path + "/uni.shx", std::string("AutoCAD-86 unifont 1.0\r\n\x1a", 25));
  write(told.path + "/junk.shx", "not a font at all");
  write(told.path + "/noend.shx", std::string(60, 'A'));  // no header end within 40 bytes
  write(told.path + "/readme.txt", shapes);
  write(told.path + "/.shx", shapes);
  ASSERT_EQ(0, mkdir((told.path + "/folder.shx").c_str(), 0700));
  write(other.path + "/plain.shx", shapes);  // the same name in a later folder
  write(other.path + "/later.shx", shapes);
  std::ifstream txt(std::string(ZK_SHX_FONTS_DIR) + "/txt.shx", std::ios::binary);
  std::ofstream(loaded.path + "/中文.shx", std::ios::binary) << txt.rdbuf();

  AddShxFolder(told.path + "/");
  AddShxFolder(other.path);
  AddShxFolder(told.path);  // told twice: listed once
  ASSERT_NE(nullptr, GetShxFont(loaded.path + "/中文.shx"));
  std::vector<ShxFace> faces = ListShxFaces();
  auto find = [&](const std::wstring& name) -> const ShxFace* {
    for (const ShxFace& f : faces)
      if (f.name == name) return &f;
    return nullptr;
  };
  struct Case {
    const wchar_t* name;
    std::string path;  // "" when not listed
    bool bigFont;
  } cases[] = {{L"Plain.SHX", told.path + "/Plain.SHX", false}, {L"hz.shx", told.path + "/hz.shx", true},
               {L"uni.shx", told.path + "/uni.shx", false},     {L"later.shx", other.path + "/later.shx", false},
               {L"中文.shx", loaded.path + "/中文.shx", false},   {L"plain.shx", "", false},
               {L"junk.shx", "", false},                        {L"noend.shx", "", false},
               {L"readme.txt", "", false},                      {L".shx", "", false},
               {L"folder.shx", "", false}};
  for (const Case& c : cases) {
    const ShxFace* f = find(c.name);
    if (c.path.empty()) {
      EXPECT_EQ(nullptr, f) << ZkNarrow(c.name);
      continue;
    }
    ASSERT_NE(nullptr, f) << ZkNarrow(c.name);
    EXPECT_EQ(c.path, f->path);
    EXPECT_EQ(c.bigFont, f->bigFont) << ZkNarrow(c.name);
  }
  for (size_t i = 1; i < faces.size(); ++i) {
    std::wstring a = faces[i - 1].name, b = faces[i].name;
    for (wchar_t& ch : a) ch = towlower(ch);
    for (wchar_t& ch : b) ch = towlower(ch);
    EXPECT_LT(a, b) << "sorted without case, each once";
  }
}
