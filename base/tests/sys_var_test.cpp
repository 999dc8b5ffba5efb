// System variables: built-in defaults, stored values and lists in the
// configuration file of a temporary install root.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "JSysVar.h"
#include "STDGlobeInfo.h"
#include "test_util.h"

namespace {

// Checks CJSysVar's typed reads and writes against the configuration file under a temporary root.
// The root path belongs to the process-wide STDGlobeInfo object, so the fixture saves it, points
// it at the temporary folder and puts it back for later tests. A read takes the stored value
// first, then the built-in default, and otherwise keeps what the caller passed in. Config returns
// the file's raw text, so tests can check the stored form as well as the value read back.
class SysVarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(root_.win());
  }
  void TearDown() override { STDGlobeInfo()->SetRootPath(saved_); }
  std::string Config() {
    std::ifstream in(root_.native() + "/Support/Location/ZarnekCADCfg.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  TempDir root_;
  CString saved_;
};

}  // namespace

TEST_F(SysVarTest, BuiltInDefaults) {
  EXPECT_EQ(STDGlobeInfo()->GetCfgsFile(), CJSysVar::GetSettingFile());
  struct Case {
    const wchar_t* name;
    int value;
  } ints[] = {{L"SYS_B_CLASSISTOOLBAR", 1}, {L"SYS_B_PROFRM", 1},       {L"SYS_B_AUTOCADTOOLBAR", 0},
              {L"SYS_B_STATUSTOOLBAR", 1},  {L"DWG_B_STATATT", 1},      {L"DWG_N_STATNORP", 1},
              {L"SYS_N_BARVIRKEY", 81},     {L"SYS_N_BARMODKEY", 3},    {L"SYS_N_PROFRMVIRKEY", 50},
              {L"SYS_N_PROFRMMODKEY", 3},   {L"SYS_N_FULLVIRKEY", 115}, {L"SYS_N_FULLMODKEY", 4},
              {L"SYS_B_CUSTOMFULL", 1},     {L"SYS_B_FULLCMDVIEW", 0},  {L"SYS_B_CLASSISTOOLBAR_LOCK", 1},
              {L"DWG_PREVIEW_MODE", 0},     {L"SYS_QN_DRAW_GROUP", 1},  {L"SYS_MK_DRAW_GROUP", 0}};
  for (const Case& c : ints) {
    // No default in the table equals -55, so a call that leaves v untouched cannot pass.
    int v = -55;
    EXPECT_EQ(1, CJSysVar::GetVar(c.name, v));
    EXPECT_EQ(c.value, v) << ZkToUtf8(c.name);
    v = -55;
    CJSysVar::GetDefaultVar(c.name, v);
    EXPECT_EQ(c.value, v);
  }
  double d = 9;
  CJSysVar::GetVar(L"SYS_MK_PRECISON", d);
  EXPECT_DOUBLE_EQ(0.01, d);
  CJSysVar::GetVar(L"DWG_D_DRAW_SCALE", d);
  EXPECT_DOUBLE_EQ(1.0, d);
  CJSysVar::GetVar(L"DWG_D_PLOT_SCALE", d);
  EXPECT_DOUBLE_EQ(1.0, d);
  // Defaults belong to one type only.
  d = 7.5;
  // This name has an integer default of 3; asked for as a double it has none, and d stays as it
  // was.
  CJSysVar::GetDefaultVar(L"SYS_N_BARMODKEY", d);
  EXPECT_DOUBLE_EQ(7.5, d);
  int v = 7;
  CJSysVar::GetVar(L"NO_SUCH_VAR", v);
  EXPECT_EQ(7, v);
  // The form without an output argument has no caller's value to fall back on and answers 0.
  EXPECT_EQ(0, CJSysVar::GetVar(L"NO_SUCH_VAR"));
  EXPECT_EQ(115, CJSysVar::GetVar(L"SYS_N_FULLVIRKEY"));
  // A fallback double passes through the two-decimal form.
  d = 1.234;
  // 1.234 becomes "1.23" and is read back, so a variable that is not set can still change the
  // caller's number.
  CJSysVar::GetVar(L"NO_SUCH_DOUBLE", d);
  EXPECT_DOUBLE_EQ(1.23, d);
  CString text = L"keep";
  CJSysVar::GetVar(L"NO_SUCH_TEXT", text);
  EXPECT_EQ(CString(L"keep"), text);
}

TEST_F(SysVarTest, StoredValuesWin) {
  CJSysVar::SetVar(L"SYS_N_FULLVIRKEY", 116);
  CJSysVar::SetVar(L"DWG_D_DRAW_SCALE", 0.126);
  // Doubles are stored with two decimals, so 0.126 is kept as 0.13 and 0.001 as 0.00. That stored
  // zero then wins over the built-in 0.01.
  CJSysVar::SetVar(L"SYS_MK_PRECISON", 0.001);
  CJSysVar::SetVar(L"NAME", CString(L"\u4e2d\u6587 text"));
  EXPECT_EQ(116, CJSysVar::GetVar(L"SYS_N_FULLVIRKEY"));
  double d = 0;
  CJSysVar::GetVar(L"DWG_D_DRAW_SCALE", d);
  EXPECT_DOUBLE_EQ(0.13, d);
  CJSysVar::GetVar(L"SYS_MK_PRECISON", d);
  EXPECT_DOUBLE_EQ(0.0, d);
  CString text;
  CJSysVar::GetVar(L"NAME", text);
  EXPECT_EQ(CString(L"\u4e2d\u6587 text"), text);
  const std::string ini = Config();
  EXPECT_NE(std::string::npos, ini.find("[FKEY_BASE_CFG]"));
  EXPECT_NE(std::string::npos, ini.find("SYS_N_FULLVIRKEY=116"));
  EXPECT_NE(std::string::npos, ini.find("DWG_D_DRAW_SCALE=0.13"));
  EXPECT_NE(std::string::npos, ini.find("SYS_MK_PRECISON=0.00"));
}

TEST_F(SysVarTest, Lists) {
  CStringArray list, out;
  out.Add(L"untouched");
  CJSysVar::GetVar(L"L", out);
  ASSERT_EQ(1, out.GetSize());
  list.Add(L"a");
  list.Add(L"b");
  list.Add(L"c");
  // The count is stored under the name itself and the items under the name plus index: L=3, then
  // L0 to L2.
  CJSysVar::SetVar(L"L", list);
  list.SetSize(2);
  list[1] = L"B";
  CJSysVar::SetVar(L"L", list);
  const std::string ini = Config();
  EXPECT_NE(std::string::npos, ini.find("L=2"));
  EXPECT_NE(std::string::npos, ini.find("L0=a"));
  EXPECT_NE(std::string::npos, ini.find("L1=B"));
  EXPECT_NE(std::string::npos, ini.find("L2=c"));  // stays, no longer read
  CJSysVar::GetVar(L"L", out);
  ASSERT_EQ(2, out.GetSize());
  EXPECT_EQ(CString(L"a"), out[0]);
  EXPECT_EQ(CString(L"B"), out[1]);
  CStringArray none;
  // An empty list stores a count of 0, which empties the output; a list that was never stored
  // leaves it alone.
  CJSysVar::SetVar(L"L", none);
  CJSysVar::GetVar(L"L", out);
  EXPECT_EQ(0, out.GetSize());
}

TEST_F(SysVarTest, DamagedCountCostsLittle) {
  // A plain integer under the list's name is taken as its count. Two billion items are claimed and
  // one exists, so the reader has to give up early instead of looking up each index.
  CJSysVar::SetVar(L"L", 2000000000);
  CJSysVar::SetVar(L"L0", CString(L"x"));
  CStringArray out;
  CJSysVar::GetVar(L"L", out);
  ASSERT_GE(out.GetSize(), 1);
  EXPECT_EQ(CString(L"x"), out[0]);
  EXPECT_LE(out.GetSize(), 100001);
}
