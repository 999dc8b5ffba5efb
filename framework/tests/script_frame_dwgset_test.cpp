// Drawing settings: defaults, styles by symbol with their bindings to user
// styles, the no-logic lists, and the one-time set-up with the option
// binding choosing the source file.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "JDwgSet.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "script_frame_test_util.h"

namespace {

JLayer Layer(CString symbol, CString name, int logic = 0, CString target = CString()) {
  JLayer l;
  l.m_sDesc = symbol;
  l.m_sName = name;
  l.m_nLogic = logic;
  l.m_sLogic = target;
  return l;
}

JFont Font(CString symbol, CString style, double height, int logic = 0, CString target = CString()) {
  JFont f;
  f.m_sDesc = symbol;
  f.m_sStyleName = style;
  f.m_dHeight = height;
  f.m_dWidthFactor = 0.8;
  f.m_nLogic = logic;
  f.m_sLogic = target;
  return f;
}

class DwgSetTest : public frametest::StagedTree {
 protected:
  void SetUp() override {
    frametest::StagedTree::SetUp();
    cfg_ = STDGlobeInfo()->GetCfgsFile();
    defaults_ = STDGlobeInfo()->GetDefaultCfgsFile();
  }
  // What the plug-ins register at their start.
  void RegisterSystemStyles() {
    CFrameGlobeInfo* frame = FrameGlobeInfo();
    frame->m_arrSysLayer.Add(Layer(L"尺寸标注", L"DIM", 1, L"my-dim"));
    frame->m_arrSysLayer.Add(Layer(L"表格线", L"TABLE", 1, L"missing"));
    frame->m_arrSysLayer.Add(Layer(L"文字", L"TEXT"));
    frame->m_arrSysFont.Add(Font(L"尺寸标注", L"DIMTXT", 3.5, 1, L"my-font"));
    frame->m_arrSysFont.Add(Font(L"表格文字", L"TBL", 2.5));
    frame->SaveDefaultValue();
  }
  void StoreUserStyles(const CString& file, const CString& layerName, double fontHeight) {
    JLayerArray users;
    users.Add(Layer(L"my-dim", layerName));
    users.SaveAllData(L"FKEY_LAYER_USER", L"", file);
    JFontArray fonts;
    fonts.Add(Font(L"my-font", L"USERTXT", fontHeight));
    fonts.SaveAllData(L"FKEY_FONT_USER", L"", file);
  }
  CString cfg_, defaults_;
};

TEST_F(DwgSetTest, DefaultsWhenAbsentAndStoredValuesOtherwise) {
  EXPECT_EQ(cfg_, CJDwgSet::GetSettingFile());
  EXPECT_DOUBLE_EQ(0.5, CJDwgSet::GetLineWidth());
  EXPECT_EQ(-1, CJDwgSet::GetDecPlaces());
  CDataFile file(cfg_);
  file.SetData(L"FKEY_BASE_CFG", L"DWG_D_LINE_WIDTH", 0.35);
  file.SetData(L"FKEY_BASE_CFG", L"DWG_N_DEC_PLACES", 3);
  EXPECT_DOUBLE_EQ(0.35, CJDwgSet::GetLineWidth());  // each call reads the file
  EXPECT_EQ(3, CJDwgSet::GetDecPlaces());
}

TEST_F(DwgSetTest, BoundStylesResolveToTheirUserStyles) {
  RegisterSystemStyles();
  StoreUserStyles(cfg_, L"USER-DIM", 5.0);

  EXPECT_EQ(L"USER-DIM", CJDwgSet::GetLayerParam(L"尺寸标注").m_sName);
  // Bound to a user layer that the user list lacks: the system layer itself.
  EXPECT_EQ(L"TABLE", CJDwgSet::GetLayerParam(L"表格线").m_sName);
  EXPECT_EQ(L"TEXT", CJDwgSet::GetLayerParam(L"文字").m_sName);
  // Unknown symbol: what the list gives for it.
  EXPECT_EQ(L"nothing", CJDwgSet::GetLayerParam(L"nothing").m_sDesc);

  const JFont dim = CJDwgSet::GetTextParam(L"尺寸标注");
  EXPECT_EQ(L"USERTXT", dim.m_sStyleName);
  EXPECT_DOUBLE_EQ(5.0, dim.m_dHeight);
  // An answer is made valid: an empty style name becomes "Standard".
  EXPECT_EQ(L"Standard", CJDwgSet::GetTextParam(L"nothing").m_sStyleName);
  // The system dimension style takes the dimension text height.
  EXPECT_DOUBLE_EQ(5.0, FrameGlobeInfo()->m_SysDimStyle.m_dTextHeight);
}

TEST_F(DwgSetTest, NoLogicListsReplaceOnlyResolvableBindings) {
  RegisterSystemStyles();
  StoreUserStyles(cfg_, L"USER-DIM", 5.0);
  JLayerArray given;
  given.Add(Layer(L"a", L"A", 1, L"my-dim"));
  given.Add(Layer(L"b", L"B", 1, L"missing"));
  given.Add(Layer(L"c", L"C", 2, L"my-dim"));
  const JLayerArray out = CJDwgSet::GetNoLogicLayer(given);
  ASSERT_EQ(3, out.GetSize());
  EXPECT_EQ(L"USER-DIM", out[0].m_sName);
  EXPECT_EQ(L"B", out[1].m_sName);
  EXPECT_EQ(L"C", out[2].m_sName);
  EXPECT_EQ(L"A", given[0].m_sName);  // the given list is not changed

  JFontArray fonts;
  fonts.Add(Font(L"x", L"X", 1.0, 1, L"my-font"));
  const JFontArray fontsOut = CJDwgSet::GetNoLogicFont(fonts);
  ASSERT_EQ(1, fontsOut.GetSize());
  EXPECT_EQ(L"USERTXT", fontsOut[0].m_sStyleName);
}

TEST_F(DwgSetTest, SetUpWritesDefaultsOnceAndTakesStoredSystemLooks) {
  RegisterSystemStyles();
  JLayerArray stored;
  stored.Add(Layer(L"文字", L"TEXT-STORED"));
  stored.Add(Layer(L"not registered", L"X"));
  stored.SaveAllData(L"FKEY_LAYER_SYSTEM", L"", cfg_);

  CFrameGlobeInfo* frame = FrameGlobeInfo();
  frame->InitDwgSetting();
  EXPECT_EQ(1, frame->m_bDwgSetInit);
  // The default file holds the styles as registered.
  JLayerArray defaults;
  defaults.LoadAllData(L"FKEY_LAYER_SYSTEM", L"", defaults_);
  ASSERT_EQ(3, defaults.GetSize());
  EXPECT_EQ(L"TEXT", defaults.GetStyleBySymbol(L"文字").m_sName);
  JFontArray defaultFonts;
  defaultFonts.LoadAllData(L"FKEY_FONT_SYSTEM", L"", defaults_);
  EXPECT_EQ(2, defaultFonts.GetSize());
  // The system list takes the stored look, adds nothing.
  EXPECT_EQ(L"TEXT-STORED", frame->m_arrSysLayer.GetStyleBySymbol(L"文字").m_sName);
  EXPECT_EQ(3, frame->m_arrSysLayer.GetSize());
  // The binding's system and default files are set whatever was stored.
  EXPECT_EQ(cfg_, frame->m_OptionBinding.m_sSystemFile);
  EXPECT_EQ(defaults_, frame->m_OptionBinding.m_sDefaultFile);

  // A second call changes nothing and writes nothing.
  ASSERT_EQ(0, remove(Native("Support/Location/ZKDefaultCfg.ini").c_str()));
  frame->m_arrSysLayer.Add(Layer(L"later", L"L"));
  frame->InitDwgSetting();
  EXPECT_FALSE(Exists("Support/Location/ZKDefaultCfg.ini"));
  EXPECT_EQ(4, frame->m_arrSysLayer.GetSize());
}

TEST_F(DwgSetTest, BoundPagesReadTheBoundFile) {
  RegisterSystemStyles();
  const CString office = CString(root_.c_str()) + L"/office.ini";
  StoreUserStyles(cfg_, L"OWN-DIM", 4.0);
  StoreUserStyles(office, L"OFFICE-DIM", 7.0);

  CFrameGlobeInfo* frame = FrameGlobeInfo();
  COptionBinding stored;
  BillItem page(L"用户图层", L"TRUE", L"");
  stored.m_arrOpsLoad.Add(page);
  stored.m_bBindingFile = 1;
  stored.m_sBindingFile = office;
  stored.m_sSystemFile = L"ignored.ini";
  stored.SaveDataToINI(L"FRAMEOPTIONS", L"SYS", frame->GetSettFile());
  // The plug-ins add their pages before the set-up.
  BillItem known(L"用户图层", L"FALSE", L"");
  frame->m_OptionBinding.m_arrOpsLoad.Add(known);
  BillItem fonts(L"用户文字样式", L"FALSE", L"");
  frame->m_OptionBinding.m_arrOpsLoad.Add(fonts);

  EXPECT_EQ(L"OFFICE-DIM", CJDwgSet::GetLayerParam(L"尺寸标注").m_sName);
  EXPECT_DOUBLE_EQ(4.0, CJDwgSet::GetTextParam(L"尺寸标注").m_dHeight);  // font page not bound
  EXPECT_EQ(cfg_, frame->m_OptionBinding.m_sSystemFile);
}

TEST_F(DwgSetTest, DimStyleIsTheSystemStyleForAnyName) {
  FrameGlobeInfo()->m_SysDimStyle.m_sName = L"SYS";
  EXPECT_EQ(L"SYS", CJDwgSet::GetDimStyleParam(L"").m_sName);
  EXPECT_EQ(L"SYS", CJDwgSet::GetDimStyleParam(L"whatever").m_sName);
}

}  // namespace

namespace {

// The desktop's face list emptied for a test and given back after it, even
// when the test stops at a failed assertion.
struct EmptiedFaces {
  CStringArray& faces = STDGlobeInfo()->m_arsSysFont;
  CStringArray saved;
  EmptiedFaces() {
    saved.Copy(faces);
    faces.RemoveAll();
  }
  ~EmptiedFaces() { faces.Copy(saved); }
};

// The drawing set-up made in an application with a main window (the
// window, or null when it could not be made).
CFrameWnd* SetUpUnderAMainWindow(CWinApp& app) {
  CFrameWnd* main = new CFrameWnd;
  if (!main->Create(NULL, L"main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200))) return nullptr;
  app.m_pMainWnd = main;
  FrameGlobeInfo()->InitDwgSetting();
  return main;
}

TEST_F(DwgSetTest, SetUpListsTheDesktopsTrueTypeFacesWhenThereIsAMainWindow) {
  EmptiedFaces emptied;
  CStringArray& faces = emptied.faces;
  {
    CWinApp app(L"dwgset");
    CFrameWnd* main = SetUpUnderAMainWindow(app);
    ASSERT_NE(nullptr, main);
    main->DestroyWindow();
    app.m_pMainWnd = NULL;
  }
  // Asked after the window has gone: the faces are the desktop's all the same.
  ASSERT_EQ(&faces, &FrameGlobeInfo()->SysFonts());
  ASSERT_GT(faces.GetSize(), 0);
  // The faces every desktop names, each once.
  EXPECT_GE(CStringOpr::FindArs(faces, L"宋体", 1), 0);
  EXPECT_GE(CStringOpr::FindArs(faces, L"Arial", 1), 0);
  for (INT_PTR i = 0; i < faces.GetSize(); i++)
    for (INT_PTR j = i + 1; j < faces.GetSize(); j++) EXPECT_NE(faces[i], faces[j]);
}

TEST_F(DwgSetTest, TheFacesAreListedWhenFirstAskedNotAtSetUp) {
  EmptiedFaces emptied;
  CStringArray& faces = emptied.faces;
  CWinApp app(L"dwgset");
  CFrameWnd* main = SetUpUnderAMainWindow(app);
  ASSERT_NE(nullptr, main);
  EXPECT_EQ(0, faces.GetSize());
  const INT_PTR listed = FrameGlobeInfo()->SysFonts().GetSize();
  EXPECT_GT(listed, 0);
  EXPECT_GE(CStringOpr::FindArs(faces, L"Arial", 1), 0);
  // Listed once: asking again adds nothing.
  EXPECT_EQ(listed, FrameGlobeInfo()->SysFonts().GetSize());
  main->DestroyWindow();
  app.m_pMainWnd = NULL;
}

TEST_F(DwgSetTest, SetUpWithoutAMainWindowListsNoFaces) {
  EmptiedFaces emptied;
  CStringArray& faces = emptied.faces;
  FrameGlobeInfo()->InitDwgSetting();
  EXPECT_EQ(0, faces.GetSize());
  EXPECT_EQ(0, FrameGlobeInfo()->SysFonts().GetSize());
}

}  // namespace
