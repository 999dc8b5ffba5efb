// Tool-bar definition files: header inheritance, aliases, malformed lines,
// the round trip through a file and the module filter.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "JButtonParam.h"
#include "STDGlobeInfo.h"
#include "test_util.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

CJToolBarParam LoadText(const TempDir& dir, const std::string& text) {
  WriteFile(dir.native() + "/t.mns", text);
  CJToolBarParam set;
  set.LoadToolbarFile(dir.win() + L"t.mns");
  return set;
}

}  // namespace

TEST(ToolbarFile, HeadersInheritWithinTheirBar) {
  TempDir dir;
  CJToolBarParam set = LoadText(dir,
                                "ignored|before|header\n"
                                "***Draw|Main|tools.arx|Drawing tools|draw.bmp|Ctrl+D\n"
                                "Line|LINE |Draw a line|line.bmp||\n"
                                "***Edit\n"
                                "Copy|COPY|Copy objects|copy.bmp||\n"
                                "***Edit|Other\n"
                                "Move|MOVE\n"
                                "***Empty|Other\n"
                                "\n"
                                "x\n");
  ASSERT_EQ(3, set.GetSize());
  const JButtonArray& draw = set[0];
  EXPECT_EQ(CString(L"Draw"), draw.m_sGroupName);
  ASSERT_EQ(1, draw.GetSize());
  EXPECT_EQ(CString(L"LINE"), draw[0].m_sCommand);
  EXPECT_EQ(CString(L"Draw a line"), draw[0].m_sTip);
  EXPECT_EQ(CString(L"line.bmp"), draw[0].m_sBitmap);
  EXPECT_EQ(dir.win() + L"t.mns", draw[0].m_sSourceFile);
  const JButtonArray& edit = set[1];
  EXPECT_EQ(CString(L"Edit"), edit.m_sGroupName);
  EXPECT_EQ(CString(L"Main"), edit.m_sBarName);
  EXPECT_EQ(CString(L"tools.arx"), edit.m_sModule);
  EXPECT_EQ(CString(L"Drawing tools"), edit.m_sTip);
  EXPECT_EQ(CString(L"draw.bmp"), edit.m_sBitmap);
  EXPECT_EQ(CString(L"Ctrl+D"), edit.m_sShortcut);
  const JButtonArray& other = set[2];
  EXPECT_EQ(CString(L"Other"), other.m_sBarName);
  EXPECT_EQ(CString(), other.m_sModule);
  EXPECT_EQ(CString(), other.m_sTip);
  EXPECT_EQ(CString(), other.m_sShortcut);
  ASSERT_EQ(1, other.GetSize());
  EXPECT_EQ(CString(L"MOVE"), other[0].m_sCommand);
}

TEST(ToolbarFile, AliasesFileTheGroupUnderEachBar) {
  TempDir dir;
  CJToolBarParam set = LoadText(dir,
                                "***G|Own|| tip |b.bmp|\n"
                                "One|ONE\n"
                                "**A\n"
                                "Skipped|SKIP\n"
                                "**B\n"
                                "***H|Own\n"
                                "Two|TWO\n"
                                "x|\n");
  ASSERT_EQ(3, set.GetSize());
  EXPECT_EQ(CString(L"A"), set[0].m_sBarName);
  EXPECT_EQ(CString(L"B"), set[1].m_sBarName);
  ASSERT_EQ(1, set[0].GetSize());
  EXPECT_EQ(CString(L"One"), set[1][0].m_sName);
  EXPECT_EQ(CString(L"tip"), set[1].m_sTip);  // header fields trimmed
  // A header after the aliases starts a group of its own again.
  EXPECT_EQ(CString(L"Own"), set[2].m_sBarName);
  ASSERT_EQ(2, set[2].GetSize());
  EXPECT_EQ(CString(L"x"), set[2][1].m_sName);
  EXPECT_EQ(CString(), set[2][1].m_sCommand);
}

TEST(ToolbarFile, HandMadeFileRoundTrip) {
  TempDir dir;
  const std::string text =
      "***Draw|Main|tools.arx|Drawing tools|draw.bmp|Ctrl+D\r\n"
      "Line|LINE|Draw a line|line.bmp|1|L\r\n"
      "\xd6\xd0|ZK_\xce\xc4|tip|b.bmp||\r\n"
      "\r\n"
      "***Edit|Main|tools.arx|Drawing tools|draw.bmp|Ctrl+D\r\n"
      "Copy|COPY|Copy objects|copy.bmp||\r\n"
      "\r\n";
  CJToolBarParam set = LoadText(dir, text);
  ASSERT_EQ(2, set.GetSize());
  EXPECT_EQ(CString(L"\u4e2d"), set[0][1].m_sName);  // GBK text
  EXPECT_EQ(CString(L"ZK_\u6587"), set[0][1].m_sCommand);
  set.SaveToolbarFile(dir.win() + L"out.mns");
  EXPECT_EQ(text, ReadFile(dir.native() + "/out.mns"));
  CJToolBarParam back;
  back.LoadToolbarFile(dir.win() + L"out.mns");
  EXPECT_TRUE(back == set);
  for (INT_PTR g = 0; g < back.GetSize(); g++) {
    EXPECT_EQ(CString(set[g].GetString()), back[g].GetString());
    for (INT_PTR b = 0; b < back[g].GetSize(); b++) {
      EXPECT_EQ(set[g][b].GetString(), back[g][b].GetString());
      EXPECT_EQ(dir.win() + L"out.mns", back[g][b].m_sSourceFile);
      EXPECT_EQ(-1, back[g][b].m_nIndex);
      EXPECT_EQ(1, back[g][b].m_bFlag);
    }
  }
}

// A name the code page cannot hold makes the whole file UTF-8 after a
// signature; the reader takes the signature, so no group merges into another.
TEST(ToolbarFile, NamesOutsideTheCodePageRoundTripAsSignedUtf8) {
  TempDir dir;
  const std::string bytes =
      "\xEF\xBB\xBF***Gr\xC3\xB6\xC3\x9F" "e|Main||||\r\n"
      "Ma\xC3\x9F|_MASS||||\r\n"
      "\r\n"
      "***\xE7\xBB\x98\xE5\x9B\xBE|Main||||\r\n"
      "\xE7\x9B\xB4\xE7\xBA\xBF|_LINE||||\r\n"
      "\r\n";
  CJToolBarParam set;
  JButtonArray size, draw;
  size.m_sGroupName = L"Größe";
  size.m_sBarName = draw.m_sBarName = L"Main";
  draw.m_sGroupName = L"绘图";
  CJButtonParam mass(L"Maß", L"", L"_MASS", L"", L"", L"", 0), line(L"直线", L"", L"_LINE", L"", L"", L"", 0);
  size.Add(mass);
  draw.Add(line);
  set.Add(size);
  set.Add(draw);
  set.SaveToolbarFile(dir.win() + L"out.mns");
  EXPECT_EQ(bytes, ReadFile(dir.native() + "/out.mns"));
  for (CJToolBarParam back : {LoadText(dir, bytes), LoadText(dir, ReadFile(dir.native() + "/out.mns"))}) {
    ASSERT_EQ(2, back.GetSize());
    EXPECT_EQ(CString(L"Größe"), back[0].m_sGroupName);
    EXPECT_EQ(CString(L"绘图"), back[1].m_sGroupName);
    ASSERT_EQ(1, back[1].GetSize());
    EXPECT_EQ(CString(L"直线"), back[1][0].m_sName);
    EXPECT_TRUE(back == set);
  }
}

TEST(ToolbarFile, ButtonTextForm) {
  CJButtonParam b(L"n", L"t", L"c", L"o", L"bm", L"s", 3);
  EXPECT_EQ(CString(L"n|c|t|bm|o|s"), b.GetString());
  b.SetString(L"a");
  EXPECT_EQ(CString(L"n"), b.m_sName);
  b.SetString(L"a|b  ");
  EXPECT_EQ(CString(L"a"), b.m_sName);
  EXPECT_EQ(CString(L"b"), b.m_sCommand);
  EXPECT_EQ(CString(L"t"), b.m_sTip);
  EXPECT_EQ(CString(L"s"), b.m_sShortcut);
  CJButtonParam c = b;
  c.m_sShortcut = L"other";
  c.m_nIndex = 9;
  EXPECT_TRUE(c == b);
  c.m_sOption = L"x";
  EXPECT_TRUE(c != b);
  JButtonArray group;
  EXPECT_EQ(8, group.GetNameByCString(L" g |bar|m|t|b|s|7|8"));
  EXPECT_EQ(CString(L"***g|bar|m|t|b|s"), group.GetString());
  group.Add(b);
  EXPECT_EQ(CString(L"b"), group.GetValueByName(L"a").m_sCommand);
  EXPECT_EQ(CString(), group.GetValueByName(L"A").m_sName);
  EXPECT_EQ(0, group.SetValueByName(L"none", c));
  EXPECT_EQ(1, group.SetValueByName(L"a", c));
  EXPECT_EQ(CString(L"x"), group[0].m_sOption);
}

TEST(ToolbarFile, LookupsByBar) {
  TempDir dir;
  CJToolBarParam set = LoadText(dir,
                                "***G1|A\nb|B\n***G2|B\nb|B\n***G3|A\nb|B\n");
  JButtonArray group;
  EXPECT_EQ(2, set.GetToolBarByName(L"A", L"G3", group));
  EXPECT_EQ(CString(L"G3"), group.m_sGroupName);
  EXPECT_EQ(-1, set.GetToolBarByName(L"a", L"G3", group));
  CJToolBarParam out;
  EXPECT_EQ(2, set.GetToolBarByName(L"A", out, 0));
  EXPECT_EQ(2, out.GetSize());
  EXPECT_EQ(0, set.GetToolBarByName(L"A", out, 1));
  EXPECT_EQ(1, out.GetSize());
  EXPECT_EQ(-1, set.GetToolBarByName(L"Z", out, 0));
  set.GetAllGrpName(out);
  ASSERT_EQ(2, out.GetSize());
  EXPECT_EQ(CString(L"G1"), out[0].m_sGroupName);
  EXPECT_EQ(CString(L"G2"), out[1].m_sGroupName);
}

TEST(ToolbarFile, MenuFolderFilteredByPluginList) {
  TempDir root;
  const CString saved = STDGlobeInfo()->m_sRootPath;
  STDGlobeInfo()->SetRootPath(root.win());
  STDGlobeInfo()->GetMenuPath();
  WriteFile(root.native() + "/Support/Menu/a.mns", "***G1|A|\nb|B\n***G2|A|Tools.ARX\nb|B\n***G3|A|gone.arx\nb|B\n");
  WriteFile(root.native() + "/Support/Menu/b.txt", "***X|X\nb|B\n");
  CJToolBarParam set;
  CJToolBarParam::LoadToolbar(set);
  ASSERT_EQ(1, set.GetSize());  // no plug-in list: only groups without a module
  EXPECT_EQ(CString(L"G1"), set[0].m_sGroupName);
  WriteFile(root.native() + "/Acad.rx", "x.arx,tools.arx=1,T\n");
  set.RemoveAll();
  CJToolBarParam::LoadToolbar(set);
  ASSERT_EQ(2, set.GetSize());
  EXPECT_EQ(CString(L"G2"), set[1].m_sGroupName);
  STDGlobeInfo()->SetRootPath(saved);
}

TEST(ToolbarFile, MissingFileIsReported) {
  TempDir dir;
  ZkScriptedAnswers answers;
  CJToolBarParam set;
  set.LoadToolbarFile(dir.win() + L"none.mns");
  EXPECT_EQ(0, set.GetSize());
  ASSERT_EQ(1u, answers.shown().size());
  EXPECT_EQ(L"Could not open file " + std::wstring((dir.win() + L"none.mns").GetString()) + L".\n",
            answers.shown()[0].text);
}
