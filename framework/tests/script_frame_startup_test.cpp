// Framework start-up and shutdown against a staged install tree: the named
// functions, the language folder, the SHX lists, the settings file's place.
#include <gtest/gtest.h>
#include <zktext.h>

#include <string>
#include <utility>
#include <vector>

#include "FrameGlobeInfo.h"
#include "JPicture.h"
#include "OfficeFunctions.h"
#include "STDGlobeInfo.h"
#include "script_frame_test_util.h"

namespace {

const wchar_t* const kFrameNames[] = {L"QN_GetTextWidth", L"ZK_OPEN_X_FILE"};
const wchar_t* const kNoOpNames[] = {L"QN_tableOpen",   L"QN_tableGet",    L"QN_tableSet",  L"QN_tableImage",
                                     L"QN_tableDraw",   L"QN_tableEdit",   L"QN_excel2table", L"QN_table2excel",
                                     L"QN_scriptOpen",  L"QN_scriptGet",   L"QN_scriptSet", L"QN_scriptRun"};

class StartupTest : public frametest::StagedTree {
 protected:
  void SetUp() override {
    frametest::StagedTree::SetUp();
    savedShx_.Copy(STDGlobeInfo()->m_arsShxFont);
    savedBig_.Copy(STDGlobeInfo()->m_arsBigFont);
  }
  void TearDown() override {
    // Leave the library as it loaded for the other tests.
    FrameGlobeInfo()->Init();
    FrameRegisterLibraryFunctions();
    STDGlobeInfo()->m_arsShxFont.Copy(savedShx_);
    STDGlobeInfo()->m_arsBigFont.Copy(savedBig_);
    frametest::StagedTree::TearDown();
  }
  CStringArray savedShx_, savedBig_;
};

TEST(FrameStartup, NamedFunctionsPresentFromLoad) {
  for (const wchar_t* name : kFrameNames) EXPECT_TRUE(STDGlobeInfo()->HasFunction(name)) << CStringA(name);
  for (const wchar_t* name : kNoOpNames) EXPECT_TRUE(STDGlobeInfo()->HasFunction(name)) << CStringA(name);
}

TEST(FrameStartup, TableFunctionsDoNothing) {
  CSTDGlobeInfo* base = STDGlobeInfo();
  base->SetResult(L"before");
  EXPECT_NE(0, base->RunFunction(L"QN_tableGet", L"a", L"b", L"c"));
  EXPECT_EQ(L"before", base->GetResult(0));
}

TEST_F(StartupTest, CloseRemovesEveryNameAndInitRegistersAgain) {
  CSTDGlobeInfo* base = STDGlobeInfo();
  FrameGlobeInfo()->Close();
  for (const wchar_t* name : kFrameNames) EXPECT_FALSE(base->HasFunction(name)) << CStringA(name);
  for (const wchar_t* name : kNoOpNames) EXPECT_FALSE(base->HasFunction(name)) << CStringA(name);
  // The picture, Word and Excel names go with them.
  CStringArray office;
  GetOfficeFunctionNames(office);
  for (INT_PTR i = 0; i < office.GetSize(); i++) EXPECT_FALSE(base->HasFunction(office[i])) << CStringA(office[i]);
  EXPECT_EQ(0, base->RunFunction(L"ZK_OPEN_X_FILE", L"x.txt"));

  FrameGlobeInfo()->Init();
  for (const wchar_t* name : kFrameNames) EXPECT_TRUE(base->HasFunction(name)) << CStringA(name);
  // The language folder sits under the base library's, and exists.
  EXPECT_EQ(base->GetLangPath() + L"Corvaset\\", FrameGlobeInfo()->m_Language.m_sLangPath);
  EXPECT_TRUE(Exists("Support/Language/Corvaset"));
}

TEST_F(StartupTest, InitSortsShapeAndBigFontsOnlyWhenTheListIsEmpty) {
  WriteFile("Support/ShxFonts/txt.shx", std::string("AutoCAD-86 shapes 1.0\r\n\x1a", 24));
  WriteFile("Support/ShxFonts/hztxt.shx", std::string("AutoCAD-86 bigfont 1.0\r\n\x1a", 25));
  CSTDGlobeInfo* base = STDGlobeInfo();
  base->m_arsShxFont.RemoveAll();
  base->m_arsBigFont.RemoveAll();
  FrameGlobeInfo()->Init();
  ASSERT_EQ(1, base->m_arsShxFont.GetSize());
  EXPECT_EQ(L"txt.shx", base->m_arsShxFont[0]);
  ASSERT_EQ(1, base->m_arsBigFont.GetSize());
  EXPECT_EQ(L"hztxt.shx", base->m_arsBigFont[0]);
  // the text layer knows the folder too (the font dialogs list its fonts; a
  // name an earlier test's folder gave first is listed from there)
  int known = 0;
  for (const zktext::ShxFace& f : zktext::ListShxFaces())
    if (f.path == Native("Support/ShxFonts/txt.shx") || f.path == Native("Support/ShxFonts/hztxt.shx")) ++known;
  EXPECT_GE(known, 1);

  // Already listed: the folder is not read again.
  base->m_arsShxFont.RemoveAll();
  base->m_arsShxFont.Add(L"given.shx");
  base->m_arsBigFont.RemoveAll();
  FrameGlobeInfo()->Init();
  ASSERT_EQ(1, base->m_arsShxFont.GetSize());
  EXPECT_EQ(L"given.shx", base->m_arsShxFont[0]);
  EXPECT_EQ(0, base->m_arsBigFont.GetSize());
}

// A shape font of one shape, 'L': 8 units up with the pen up, down 8 and
// right 6 drawn, advancing 8; capitals 8 units high.
std::string OneShapeFont() {
  std::string d = std::string("AutoCAD-86 shapes 1.0\r\n\x1a", 24);
  const std::vector<std::pair<std::string, std::vector<unsigned char>>> shapes = {
      {"T", {8, 2, 0, 0}}, {"L", {2, 0x84, 1, 0x8C, 0x60, 2, 0x20, 0}}};
  auto u16 = [&](unsigned v) { d += (char)(v & 0xFF), d += (char)(v >> 8); };
  u16(0), u16('L'), u16(2);
  u16(0), u16((unsigned)(2 + 4)), u16('L'), u16((unsigned)(2 + 8));
  for (const auto& s : shapes) {
    d += s.first;
    d += '\0';
    d.append(s.second.begin(), s.second.end());
  }
  return d;
}

// Pictures of the suite (the previews of scripts and drawings) draw a text
// style's SHX font named without its folder from the suite's font folder,
// not with a TrueType face in its place.
TEST_F(StartupTest, PicturesFindTheSuitesShxFontsByTheirBareNames) {
  WriteFile("Support/ShxFonts/zkoneshape.shx", OneShapeFont());
  const CString before = IShxDraw::GetFontPath();
  FrameGlobeInfo()->Init();
  EXPECT_DOUBLE_EQ(8.0, IShxDraw::GetShxTextWidth(L"L", 8, 1, L"zkoneshape.shx"));
  JText t(JPoint3d(0, 0), L"LL", 0, 3, L"S", 8.0, 1.0);
  t.m_font.m_sFontFile = L"zkoneshape.shx";
  EXPECT_NEAR(16.0, t.GetRect().right, 1e-9);
  // a second start adds the folder once
  const CString path = IShxDraw::GetFontPath();
  FrameGlobeInfo()->Init();
  EXPECT_EQ(path, IShxDraw::GetFontPath());
  IShxDraw::SetFontPath(before);
}

TEST_F(StartupTest, InitLoadsTheSystemDimensionStyleFromTheConfiguration) {
  JDimStyle style;
  style.m_sName = L"ZK-DIM";
  style.m_dArrowSize = 2.5;
  style.SaveAllData(L"FKEY_DIMSTYLE_SYSTEM", STDGlobeInfo()->GetCfgsFile());
  FrameGlobeInfo()->Init();
  EXPECT_EQ(L"ZK-DIM", FrameGlobeInfo()->m_SysDimStyle.m_sName);
  EXPECT_DOUBLE_EQ(2.5, FrameGlobeInfo()->m_SysDimStyle.m_dArrowSize);
}

TEST_F(StartupTest, SettingsFileSitsInTheLocationFolderAndIsNotCreated) {
  EXPECT_EQ(STDGlobeInfo()->GetLocaPath() + L"Frame.ini", FrameGlobeInfo()->GetSettFile());
  FrameGlobeInfo()->Init();
  EXPECT_FALSE(Exists("Support/Location/Frame.ini"));
}

TEST(FrameStartup, CopyKeepsWindowPointersAndLists) {
  CFrameGlobeInfo a;
  CWnd* marker = reinterpret_cast<CWnd*>(&a);
  a.m_pOptionView = marker;
  JLayer layer;
  layer.m_sDesc = L"尺寸标注";
  a.m_arrSysLayer.Add(layer);
  CFrameGlobeInfo b(a);
  EXPECT_EQ(marker, b.m_pOptionView);
  EXPECT_EQ(1, b.m_arrSysLayer.GetSize());
  EXPECT_EQ(nullptr, b.m_pOptionFrame);
  EXPECT_EQ(0, b.m_bDwgSetInit);
}

}  // namespace
