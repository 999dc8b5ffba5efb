// Picture menu files: the ".mni" text read from a hand-made GBK file and
// written back byte for byte, the remembered selections, hostile files, and
// the button pictures made once by running the scripts.
#include <gtest/gtest.h>


#include <fstream>
#include <sstream>
#include <string>

#include <StringOpr.h>
#include <zkwin.h>

#include "ImgMenu.h"
#include "JScript.h"
#include "script_frame_test_util.h"
#include "source_dir.h"

namespace store_mni_file_test {

using frametest::GbkBytes;
using frametest::WideText;

// Every message box is answered and recorded.
struct Boxes {
  std::vector<std::wstring> seen;
  Boxes() {
    ZkSetAnswerer([this](const ZkPrompt& p) {
      seen.push_back(p.text);
      return ZkAnswer{IDOK, L""};
    });
  }
  ~Boxes() { ZkSetAnswerer(ZkAnswerer()); }
};

class MniFile : public frametest::PreludeTree {
 protected:
  std::string Read(const std::string& rel) {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CString P(const std::string& rel) { return WideText(root_ + "/" + rel); }
  // A script of one drawing action with the given code, saved at rel.
  void SaveScript(const std::string& rel, const wchar_t* code) {
    JScript s = WithCode({code});
    s.m_aAction[0].m_nKind = 0;
    ASSERT_EQ(s.SaveNoEncryptFile(WideText(Native(rel))), 1);
  }
};

const char* const kHead =
    "\r\n//说明\r\n//文件第一行表示菜单窗口名称，上次选择的分组\r\n"
    "//***分组名称|分组提示文字|行数|列数|行宽|列高|当前选择项|白底0\\黑底1|黑白0\\彩色1|显示提示\r\n"
    "//文件路径（可为菜单未见的相对路径，如：..\\例子\\x.qnf）|文件提示文字|运行第几个动作[默认1]|是否直接运行|是否关闭菜单\r\n"
    "\r\n";

TEST_F(MniFile, HandMadeFileLoadsAndSavesByteForByte) {
  Boxes boxes;
  const std::string fixture =
      "菜单A,2\r\n"
      "// 注释块\r\n"
      "***板|提示|2|4\r\n"
      "..\\例子\\x.qnf\r\n"
      "bare.qnf|提示B|1|1|0\r\n"
      "/abs/y.qnf?第一;第二|提示C\r\n"
      "a.qnf?第一&第二|提示D|||\r\n"
      "\r\n"
      "***空组|x|1|1\r\n"
      "\r\n"
      "***组2|t|0|500|30.5|25.0|1|0|0|0\r\n"
      "//注释|c\n";  // a comment after a group line is a button
  WriteFile("menus/m.mni", GbkBytes(fixture));
  JImgMenuArray menu;
  ASSERT_EQ(menu.LoadToolbarFile(P("menus/m.mni")), 1);
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_EQ(menu.m_sMenuName, WideText("菜单A"));
  EXPECT_EQ(menu.m_nCurGroup, 2);
  EXPECT_EQ(menu.m_sFilePath, P("menus/m.mni"));
  ASSERT_EQ(menu.GetSize(), 2);  // the group without buttons is gone

  const JImgMenuItem& board = menu[0];
  EXPECT_EQ(board.m_sName, WideText("板"));
  EXPECT_EQ(board.m_nRow, 2);
  EXPECT_EQ(board.m_nCol, 4);
  EXPECT_EQ(board.m_dRowWidth, 25.0);
  EXPECT_EQ(board.m_nCurSel, 0);
  EXPECT_EQ(board.m_nBlack, 1);
  EXPECT_EQ(board.m_nShowTip, 1);
  ASSERT_EQ(board.m_aButtons.GetSize(), 4);
  ASSERT_EQ(board.m_aPreview.GetSize(), 4);
  const CString sibling = WideText(root_ + "/例子/x.qnf");
  struct Case {
    CString path, tip, caption, action, direct, close;
  } cases[] = {
      {sibling, sibling, L"", L"", L"", L""},
      {P("menus/bare.qnf"), WideText("提示B"), L"", L"1", L"1", L"0"},
      {L"/abs/y.qnf", WideText("提示C"), WideText("第一;第二"), L"", L"", L""},
      {P("menus/a.qnf"), WideText("提示D"), WideText("第一;第二"), L"", L"", L""},
  };
  for (int i = 0; i < 4; i++) {
    const CJButtonParam& b = board.m_aButtons[i];
    CString p = b.m_sName;
    p.Replace(L'\\', L'/');
    EXPECT_EQ(p, cases[i].path) << i;
    EXPECT_EQ(b.m_sTip.GetLength() ? 1 : 0, 1) << i;
    if (i != 0) EXPECT_EQ(b.m_sTip, cases[i].tip) << i;
    EXPECT_EQ(b.m_sCommand, cases[i].caption) << i;
    EXPECT_EQ(b.m_sShortcut, cases[i].action) << i;
    EXPECT_EQ(b.m_sOption, cases[i].direct) << i;
    EXPECT_EQ(b.m_sBitmap, cases[i].close) << i;
    EXPECT_EQ(board.m_aPreview[i].m_sName, b.m_sTip) << i;  // a missing script shows its tip
    EXPECT_EQ(board.m_aPreview[i].m_aImage.GetSize(), 0) << i;
  }
  // Limits apply to the shown group, not the file.
  EXPECT_EQ(menu[1].m_nRow, 0);
  EXPECT_EQ(menu[1].m_nCol, 500);
  JImgMenuItem shown = menu[1];
  shown.MoidfyNoValidDate();
  EXPECT_EQ(shown.m_nRow, 1);
  EXPECT_EQ(shown.m_nCol, 100);

  ASSERT_EQ(menu.SaveToolbarFile(P("menus/out.mni")), 1);
  const std::string a = ZkToUtf8(std::wstring(board.m_aButtons[0].m_sName.GetString()));
  const std::string expected =
      "菜单A,2\r\n" + std::string(kHead) + "***板|提示|2|4|25|25|0|1|1|1\r\n" + a + "|" + a + "|||\r\n" +
      root_ + "/menus/bare.qnf|提示B|1|1|0\r\n" + "/abs/y.qnf?第一&第二|提示C|||\r\n" + root_ +
      "/menus/a.qnf?第一&第二|提示D|||\r\n" + "\r\n" + "***组2|t|0|500|30.5|25|1|0|0|0\r\n" +
      "//注释|c|||\r\n" + "\r\n";  // a rooted path stays
  EXPECT_EQ(Read("menus/out.mni"), GbkBytes(expected));

  // Reading the saved file gives the same menu again.
  JImgMenuArray again;
  ASSERT_EQ(again.LoadToolbarFile(P("menus/out.mni")), 1);
  EXPECT_TRUE(again == menu);
  EXPECT_EQ(again[0].m_aButtons[2].m_sCommand, WideText("第一;第二"));
}

TEST_F(MniFile, HeaderAndEmptyFiles) {
  Boxes boxes;
  struct Case {
    const char* text;
    int loaded;
    const char* name;
    int group;
  } cases[] = {
      {"\r\n***g\r\nx.qnf\r\n", 1, "m", 0},           // empty line 1: base name, group 0
      {"***first\r\n***g\r\nx.qnf\r\n", 1, "***first", 0},  // line 1 is always the header
      {"", 0, "m", 0},
      {"名,1\r\n", 0, "名", 1},
      {"名,1\r\n***g\r\n\r\n", 0, "名", 1},
  };
  for (const Case& c : cases) {
    WriteFile("m.mni", GbkBytes(c.text));
    JImgMenuArray menu;
    EXPECT_EQ(menu.LoadToolbarFile(P("m.mni")), c.loaded) << c.text;
    EXPECT_EQ(menu.m_sMenuName, WideText(c.name)) << c.text;
    EXPECT_EQ(menu.m_nCurGroup, c.group) << c.text;
    if (c.loaded) EXPECT_EQ(menu.GetSize(), 1) << c.text;
  }
  EXPECT_TRUE(boxes.seen.empty());
  JImgMenuArray menu;
  EXPECT_EQ(menu.LoadToolbarFile(P("missing.mni")), 0);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0], std::wstring(L"Could not open file ") + P("missing.mni").GetString() + L".\n");
}

TEST_F(MniFile, ByteOrderMarkMeansUtf8) {
  WriteFile("u.mni", "\xEF\xBB\xBF" + std::string("菜单,0\r\n***组\r\nx.qnf|提示\r\n"));
  JImgMenuArray menu;
  ASSERT_EQ(menu.LoadToolbarFile(P("u.mni")), 1);
  EXPECT_EQ(menu.m_sMenuName, WideText("菜单"));
  EXPECT_EQ(menu[0].m_sName, WideText("组"));
  EXPECT_EQ(menu[0].m_aButtons[0].m_sTip, WideText("提示"));
}

// Texts GBK cannot hold ("ß", "ö", an emoji) would come back as '?', which
// the reader takes for the caption mark: the file is then written as UTF-8
// with its signature, and every character comes back.
TEST_F(MniFile, TextsBeyondTheCodePageComeBackWhole) {
  Boxes boxes;
  struct Case {
    const char* what;
    const wchar_t* menu;
    const wchar_t* group;
    const wchar_t* path;
    const wchar_t* caption;
    const wchar_t* tip;
    bool utf8;
  } cases[] = {
      {"German path and caption", L"Menü", L"Größe", L"Straße.qnf", L"e;Größe", L"Tipp", true},
      {"Cyrillic (GBK holds it)", L"Меню", L"Группа", L"Лестница.qnf", L"", L"подсказка", false},
      {"emoji tip", L"m", L"g", L"x.qnf", L"", L"\U0001F600 ok", true},
      {"Chinese stays GBK", L"菜单", L"组", L"楼梯.qnf", L"第一;第二", L"提示", false},
  };
  for (const Case& c : cases) {
    JImgMenuArray menu;
    menu.m_sMenuName = c.menu;
    JImgMenuItem group;
    group.m_sName = c.group;
    CJButtonParam b;
    b.m_sName = P("") + c.path;
    b.m_sCommand = c.caption;
    b.m_sTip = c.tip;
    group.m_aButtons.Add(b);
    menu.Add(group);
    ASSERT_EQ(menu.SaveToolbarFile(P("w.mni")), 1) << c.what;
    EXPECT_EQ(Read("w.mni").compare(0, 3, "\xEF\xBB\xBF") == 0, c.utf8) << c.what;
    JImgMenuArray back;
    ASSERT_EQ(back.LoadToolbarFile(P("w.mni")), 1) << c.what;
    EXPECT_EQ(back.m_sMenuName, CString(c.menu)) << c.what;
    ASSERT_EQ(back.GetSize(), 1) << c.what;
    EXPECT_EQ(back[0].m_sName, CString(c.group)) << c.what;
    ASSERT_EQ(back[0].m_aButtons.GetSize(), 1) << c.what;
    EXPECT_EQ(back[0].m_aButtons[0].m_sName, b.m_sName) << c.what;
    EXPECT_EQ(back[0].m_aButtons[0].m_sCommand, b.m_sCommand) << c.what;
    EXPECT_EQ(back[0].m_aButtons[0].m_sTip, b.m_sTip) << c.what;
    // The window keeps its remembered group in the same file.
    back.m_nCurGroup = 0;
    back[0].m_nCurSel = 0;
    back.SaveToolbarPostion(P("w.mni"));
    JImgMenuArray again;
    ASSERT_EQ(again.LoadToolbarFile(P("w.mni")), 1) << c.what;
    EXPECT_EQ(again.m_sMenuName, CString(c.menu)) << c.what;
    EXPECT_EQ(again[0].m_sName, CString(c.group)) << c.what;
    EXPECT_EQ(again[0].m_aButtons[0].m_sName, b.m_sName) << c.what;
    CString found;
    EXPECT_EQ(again[0].FindImgMenuByName(found, CString(c.path).Left(CString(c.path).ReverseFind(L'.'))), 0) << c.what;
  }
  // An old GBK file is read as before: the caption mark splits "Stra?e".
  WriteFile("old.mni", GbkBytes("菜单,0\r\n***组\r\nStra?e.qnf|提示\r\n"));
  JImgMenuArray old;
  ASSERT_EQ(old.LoadToolbarFile(P("old.mni")), 1);
  EXPECT_EQ(old[0].m_aButtons[0].m_sName, P("Stra"));
  EXPECT_EQ(old[0].m_aButtons[0].m_sCommand, CString(L"e.qnf"));
  EXPECT_TRUE(boxes.seen.empty());
}

// Each group and button stays on its own line, whatever its texts hold: a
// line feed inside one is not written, a lone CR is written where it stands
// and reads back there (also at a line's end), and a NUL ends a line's text.
TEST_F(MniFile, LineFeedsInTextsAndNulsNeverSplitALineAndCrsComeBack) {
  Boxes boxes;
  JImgMenuArray menu;
  menu.m_sMenuName = L"m";
  JImgMenuItem group;
  group.m_sName = L"g\r";
  group.m_sTip = L"a\rb\nc";
  CJButtonParam b;
  b.m_sName = P("") + L"x\r.qnf";
  b.m_sTip = L"t\r";
  b.m_sBitmap = L"0\r";
  group.m_aButtons.Add(b);
  menu.Add(group);
  ASSERT_EQ(menu.SaveToolbarFile(P("w.mni")), 1);
  const std::string saved = Read("w.mni");
  EXPECT_EQ(saved.find("c\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\n***g\r|a\rbc|3|3|25|25|0|1|1|1\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("x\r.qnf|t\r|||0\r\r\n"), std::string::npos) << saved;
  JImgMenuArray back;
  ASSERT_EQ(back.LoadToolbarFile(P("w.mni")), 1);
  ASSERT_EQ(back.GetSize(), 1);
  EXPECT_EQ(back[0].m_sName, CString(L"g"));  // a group's fields are trimmed as they are read
  EXPECT_EQ(back[0].m_sTip, CString(L"a\rbc"));
  ASSERT_EQ(back[0].m_aButtons.GetSize(), 1);
  EXPECT_EQ(back[0].m_aButtons[0].m_sName, P("") + L"x\r.qnf");
  EXPECT_EQ(back[0].m_aButtons[0].m_sTip, CString(L"t\r"));
  EXPECT_EQ(back[0].m_aButtons[0].m_sBitmap, CString(L"0\r"));

  // A group line holding a CR and then a NUL: the text stops at the NUL.
  WriteFile("nul.mni", std::string("m,0\r\n***g\r\0tail\r\nx\r\n", 20));
  JImgMenuArray nul;
  ASSERT_EQ(nul.LoadToolbarFile(P("nul.mni")), 1);
  ASSERT_EQ(nul.GetSize(), 1);
  EXPECT_EQ(nul[0].m_sName, CString(L"g"));
  ASSERT_EQ(nul.SaveToolbarFile(P("nul2.mni")), 1);
  JImgMenuArray again;
  ASSERT_EQ(again.LoadToolbarFile(P("nul2.mni")), 1);
  ASSERT_EQ(again.GetSize(), 1);
  EXPECT_EQ(again[0].m_sName, CString(L"g"));
  EXPECT_EQ(again[0].m_aButtons.GetSize(), 1);
  EXPECT_TRUE(boxes.seen.empty());
}

// A hand-made GBK file with lone CRs in a menu name, a group's name and
// tip, a button's path, caption and tip and at the end of a line's last
// field: each reads back with its CR, and the file saves to the same bytes.
TEST_F(MniFile, LoneCarriageReturnsReadAndWriteBackByteForByte) {
  Boxes boxes;
  std::ifstream in(zkTestSourceDir() + "/framework/tests/data/lone-cr.mni", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string fixture = bytes.str();
  ASSERT_FALSE(fixture.empty());
  WriteFile("menus/cr.mni", fixture);
  JImgMenuArray menu;
  ASSERT_EQ(menu.LoadToolbarFile(P("menus/cr.mni")), 1);
  EXPECT_EQ(menu.m_sMenuName, WideText("菜单\r"));
  ASSERT_EQ(menu.GetSize(), 1);
  EXPECT_EQ(menu[0].m_sName, WideText("组\r名"));
  EXPECT_EQ(menu[0].m_sTip, WideText("提\r示"));
  ASSERT_EQ(menu[0].m_aButtons.GetSize(), 2);
  const CJButtonParam& stairs = menu[0].m_aButtons[0];
  EXPECT_EQ(stairs.m_sName, WideText("/abs/楼\r梯.qnf"));
  EXPECT_EQ(stairs.m_sCommand, WideText("第一\r;第二"));
  EXPECT_EQ(stairs.m_sTip, WideText("提示\r"));
  EXPECT_EQ(stairs.m_sBitmap, CString(L"\r"));
  EXPECT_EQ(menu[0].m_aButtons[1].m_sTip, CString(L"\r"));
  EXPECT_EQ(menu[0].m_aButtons[1].m_sBitmap, CString(L"1\r"));
  ASSERT_EQ(menu.SaveToolbarFile(P("menus/out.mni")), 1);
  EXPECT_TRUE(Read("menus/out.mni") == fixture) << Read("menus/out.mni");
  EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(MniFile, GroupLineSizesAndFields) {
  JImgMenuItem g;
  g.SetString(L" 板 |\t提示\t|2|4");
  EXPECT_EQ(g.GetString(), WideText("板|提示|2|4|25|25|0|1|1|1"));
  g.SetString(L"a|b|3|3|30.5|25.0|2|0|0|0|extra");
  EXPECT_EQ(g.GetString(), CString(L"a|b|3|3|30.5|25|2|0|0|0"));
  g.SetString(L"a|b|x|3|y");
  EXPECT_EQ(g.m_nRow, 0);
  EXPECT_EQ(g.m_dRowWidth, 0.0);
  g.MoidfyNoValidDate();
  EXPECT_EQ(g.m_nRow, 1);
  EXPECT_EQ(g.m_dRowWidth, 3.0);

  CJButtonParam b;
  b.m_sName = L"/m/lib/stair.qnf";
  g.m_aButtons.Add(b);
  CString path;
  EXPECT_EQ(g.FindImgMenuByName(path, L"stair"), 0);
  EXPECT_EQ(path, CString(L"/m/lib/stair.qnf"));
  EXPECT_EQ(g.FindImgMenuByName(path, L"Stair"), -1);
}

TEST_F(MniFile, PositionsRewriteOnlyMatchedGroups) {
  WriteFile("p.mni", GbkBytes("菜单,0\r\n//c\r\n***一|t|2|2\r\nx.qnf\r\n***二|t\r\ny.qnf\r\n***三\r\nz.qnf\r\n"));
  JImgMenuArray menu;
  ASSERT_EQ(menu.LoadToolbarFile(P("p.mni")), 1);
  ASSERT_EQ(menu.GetSize(), 3);
  menu.m_nCurGroup = 2;
  menu[0].m_nCurSel = 1;
  menu[1].m_nCurSel = 3;
  menu[2].m_nCurSel = 4;
  // The user renamed the second group in the file meanwhile.
  WriteFile("p.mni", GbkBytes("菜单,0\r\n//c\r\n***一|t|2|2\r\nx.qnf\r\n***改名|t\r\ny.qnf\r\n***三\r\nz.qnf"));
  menu.SaveToolbarPostion(P("p.mni"));
  EXPECT_EQ(Read("p.mni"), GbkBytes("菜单,2\r\n//c\r\n***一|t|2|2|25|25|1|1|1|1\r\nx.qnf\r\n***改名|t\r\ny.qnf\r\n"
                             "***三||3|3|25|25|4|1|1|1\r\nz.qnf\r\n"));
  menu.SaveToolbarPostion(P("nothing.mni"));  // an unreadable file is left alone
  EXPECT_FALSE(Exists("nothing.mni"));
}

TEST_F(MniFile, SaveThatCannotWriteSaysSoAndStillAnswersOne) {
  Boxes boxes;
  JImgMenuArray menu;
  menu.m_sMenuName = L"m";
  const CString bad = P("no/such/folder/m.mni");
  EXPECT_EQ(menu.SaveToolbarFile(bad), 1);
  ASSERT_EQ(boxes.seen.size(), 1u);
  CString expected;
  expected.Format(L"Could not open file %s.\n", (LPCWSTR)bad);
  EXPECT_EQ(boxes.seen[0], std::wstring((LPCWSTR)expected));
  EXPECT_FALSE(Exists("no/such/folder/m.mni"));
  boxes.seen.clear();
  EXPECT_EQ(menu.SaveToolbarFile(P("m.mni")), 1);
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_EQ(Read("m.mni"), "m,0\r\n" + GbkBytes(kHead));
}

TEST_F(MniFile, HostileFilesAreBounded) {
  Boxes boxes;
  // A 1 MB line is refused.
  WriteFile("long.mni", "m,0\r\n***g\r\n" + std::string(1 << 20, 'a') + "\r\n");
  JImgMenuArray menu;
  EXPECT_EQ(menu.LoadToolbarFile(P("long.mni")), 0);
  EXPECT_EQ(menu.GetSize(), 0);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0], L"Unable to load Zarnek Menu File!");
  // 100,000 groups of one button: only the first groups are kept.
  std::string many = "m,0\r\n";
  for (int i = 0; i < 100000; i++) many += "***g\r\nx\r\n";
  WriteFile("many.mni", many);
  ASSERT_EQ(menu.LoadToolbarFile(P("many.mni")), 1);
  EXPECT_EQ(menu.GetSize(), JImgMenuArray::kMaxGroups);
}

TEST_F(MniFile, PicturesAreMadeOnceAndFailuresLeaveTheFile) {
  Boxes boxes;
  SaveScript("menus/s1.qnf", L"line(point(0, 0), point(10, 0));");
  SaveScript("menus/s2.qnf", L"line(point(0, 0), point(0, 5)); line(point(0, 5), point(5, 5));");
  SaveScript("menus/bad.qnf", L"this is not code(;");
  const std::string badBefore = Read("menus/bad.qnf");
  WriteFile("menus/p.mni", "p,0\r\n***g\r\ns1.qnf|one\r\ns2.qnf|two\r\nbad.qnf|bad\r\n");
  JImgMenuArray menu;
  ASSERT_EQ(menu.LoadToolbarFile(P("menus/p.mni")), 1);
  ASSERT_EQ(menu[0].m_aPreview.GetSize(), 3);
  EXPECT_EQ(menu[0].m_aPreview[0].m_aImage.GetSize(), 1);
  EXPECT_EQ(menu[0].m_aPreview[1].m_aImage.GetSize(), 2);
  EXPECT_EQ(menu[0].m_aPreview[2].m_aImage.GetSize(), 0);
  EXPECT_EQ(menu[0].m_aPreview[0].m_sName, CString(L"one"));
  EXPECT_EQ(Read("menus/bad.qnf"), badBefore);  // a failed run writes nothing

  // The pictures now live in the scripts: a second load runs nothing and
  // writes nothing.
  JScript stored;
  ASSERT_EQ(stored.ReadFile(P("menus/s1.qnf"), 0), 1);
  EXPECT_TRUE(stored.havePreview());
  const std::string s1 = Read("menus/s1.qnf");
  const std::string s2 = Read("menus/s2.qnf");
  JImgMenuArray again;
  ASSERT_EQ(again.LoadToolbarFile(P("menus/p.mni")), 1);
  EXPECT_EQ(Read("menus/s1.qnf"), s1);
  EXPECT_EQ(Read("menus/s2.qnf"), s2);
  EXPECT_EQ(again[0].m_aPreview[1].m_aImage.GetSize(), 2);
}

TEST_F(MniFile, ScriptsAreFoundWithoutCaseAndEachReadSeesTheDisk) {
  Boxes boxes;
  SaveScript("menus/Sub/Rect.qnf", L"line(point(0, 0), point(10, 0));");
  WriteFile("menus/c.mni",
            "c,0\r\n***g\r\nsub\\RECT.QNF|a\r\nSUB\\rect.qnf|b\r\nsub\\none.qnf|c\r\ngone\\x.qnf|d\r\n");
  struct Want { int images; const wchar_t* tip; };
  auto check = [&](const std::vector<Want>& want) {
    JImgMenuArray menu;
    ASSERT_EQ(menu.LoadToolbarFile(P("menus/c.mni")), 1);
    ASSERT_EQ(menu[0].m_aPreview.GetSize(), (INT_PTR)want.size());
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_EQ(menu[0].m_aPreview[i].m_aImage.GetSize(), want[i].images) << i;
      EXPECT_EQ(menu[0].m_aPreview[i].m_sName, CString(want[i].tip)) << i;
    }
  };
  // The first button's picture is made and saved into the script; the second
  // names the same script in other case and finds the saved picture.
  check({{1, L"a"}, {1, L"b"}, {0, L"c"}, {0, L"d"}});
  // A script that came since is found by the next read.
  SaveScript("menus/Sub/None.QNF", L"line(point(0, 0), point(0, 3));");
  check({{1, L"a"}, {1, L"b"}, {1, L"c"}, {0, L"d"}});
}

}  // namespace store_mni_file_test
