// Framework start-up and shutdown against a staged install tree: the named
// functions, the language folder, the SHX lists, the settings file's place.
#include <gtest/gtest.h>
#include <zktext.h>

#include "FrameGlobeInfo.h"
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
