// Scripts whose variables, texts and comments are Chinese run: the source
// travels in the code page and reaches the interpreter as UTF-8; texts and
// messages come back as the user wrote them.
#include <gtest/gtest.h>

#include <zkwin.h>

#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "script_frame_test_util.h"

namespace {

std::string Narrow(const CString& s) { return ZkToUtf8(static_cast<LPCWSTR>(s)); }

class ScriptEncoding : public frametest::PreludeTree {};

TEST_F(ScriptEncoding, ChineseNamesTextsAndCommentsRunAndComeBack) {
  JScript script = WithCode({L"// 面积 = 宽度 × 高度", L"面积 = 宽度 * 高度; /* 注释 */",
                             L"说明 = CString(\"矩形\") + \"：\" + X2S(面积);",
                             L"line(point(0, 0), point(宽度, 0), \"轮廓\");"});
  script.m_aVariable.Add(Number(L"宽度", 3));
  script.m_aVariable.Add(Number(L"高度", 4));
  script.m_aVariable.Add(Number(L"面积", 0, 2, -1));
  script.m_aVariable.Add(Text(L"说明", L"无", 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  EXPECT_EQ(script.m_aVariable[2].m_dValue, 12.0);
  EXPECT_EQ(Narrow(script.m_aVariable[3].m_sValue), "矩形：12");
  ASSERT_EQ(out.m_aOutLines.GetSize(), 1);
  EXPECT_NE(out.m_aOutLines[0].Find(L"=|=8=|=轮廓"), -1) << Narrow(out.m_aOutLines[0]);
}

TEST_F(ScriptEncoding, AnErrorNamesTheChineseNameOnItsLine) {
  JScript script = WithCode({L"double 长度 = 1;", L"长度 = 未定义 + 1;"});
  CRunJScriptOut out;
  EXPECT_EQ(CRunJScript::ExecuteScript(script, out), 0);
  EXPECT_EQ(out.m_nErrorLine, 1);
  EXPECT_NE(out.m_sError.Find(L"'未定义'"), -1) << Narrow(out.m_sError);
  EXPECT_NE(out.m_sError.Find(L"LINE:2"), -1) << Narrow(out.m_sError);
}

}  // namespace
