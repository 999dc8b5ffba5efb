// A script that faults, ends the process or throws fails as a run: the host
// lives on, the error names the fault and the action's line, and what the
// run drew is dropped; the next run draws as usual.
#include <gtest/gtest.h>

#include <JDatabase.h>
#include <JImage.h>
#include <zkwin.h>

#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "script_frame_test_util.h"

namespace script_fault_test {

namespace {

std::string Narrow(const CString& s) { return ZkToUtf8(static_cast<LPCWSTR>(s)); }

class ScriptFault : public frametest::PreludeTree {};

// AddressSanitizer (its runtime is linked in when present) keeps freed memory
// mapped and script code is not instrumented: a freed block's write cannot fault.
extern "C" void __asan_init() __attribute__((weak));

TEST_F(ScriptFault, FaultingScriptsFailOneAfterAnotherAndGoodOnesStillDraw) {
  struct Case {
    std::initializer_list<const wchar_t*> code;
    const wchar_t* error;
    int line;         // 0-based in the action
    double readBack;  // r after the run: a faulted interpreter reads nothing back ("无值", 0)
    bool needsFreedPagesUnmapped = false;
  } cases[] = {
      {{L"line(point(0, 0), point(1, 0));", L"int* p = 0;", L"*p = 3;"}, L"Error: segmentation violation", 2, 0},
      {{L"line(point(0, 0), point(1, 0));", L"char* b = (char*)malloc(64 << 20);", L"free(b);", L"b[8192] = 1;"},
       L"Error: segmentation violation", 3, 0, true},
      {{L"line(point(0, 0), point(1, 0));", L"int z = 0;", L"", L"int q = 7 / z;"}, L"Error: division by zero", 3, 0},
      {{L"line(point(0, 0), point(1, 0));", L"exit(3);"}, L"script called exit(3)", 1, 0},
      {{L"line(point(0, 0), point(1, 0));", L"abort();"}, L"script called abort()", 1, 0},
      {{L"line(point(0, 0), point(1, 0));", L"#include <exception>", L"std::terminate();"},
       L"script called std::terminate()", 2, 0},
      {{L"throw 1;", L"line(point(0, 0), point(1, 0));"}, L"Error: Exception thrown by the script", 0, 7},
      {{L"line(point(0, 0), point(1, 0));", L"throw 1;"}, L"Error: Exception thrown by the script", 1, 7},
      {{L"int Down(int n) { return Down(n + 1) + 1; }", L"line(point(0, 0), point(1, 0));", L"Down(0);"},
       L"Stack overflow", 0, 7},
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(CString(*c.code.begin())) + " / " + Narrow(c.error));
    if (c.needsFreedPagesUnmapped && __asan_init) {
      skipped = true;
      continue;
    }
    JScript bad = WithCode(c.code);
    bad.m_aVariable.Add(Number(L"r", 7, 2));
    CRunJScriptOut out;
    EXPECT_EQ(CRunJScript::ExecuteScript(bad, out), 0);
    EXPECT_NE(out.m_sError.Find(c.error), -1) << Narrow(out.m_sError);
    EXPECT_EQ(out.m_nErrorLine, c.line) << Narrow(out.m_sError);
    CString lineText;
    lineText.Format(L"LINE:%d", c.line + 1);
    EXPECT_NE(out.m_sError.Find(lineText), -1) << Narrow(out.m_sError);
    EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 0);
    EXPECT_FALSE(RunningScript().IsRunning());
    EXPECT_EQ(bad.m_aVariable[0].m_dValue, c.readBack);

    JScript good = WithCode({L"line(point(0, 0), point(5, 0));", L"r = 2 * 21;"});
    good.m_aVariable.Add(Number(L"r", 0, 2));
    CRunJScriptOut goodOut;
    ASSERT_EQ(CRunJScript::ExecuteScript(good, goodOut), 1) << Narrow(goodOut.m_sError);
    EXPECT_EQ(goodOut.m_cDatabase.m_aImage.GetSize(), 1);
    EXPECT_EQ(good.m_aVariable[0].m_dValue, 42.0);
  }
  if (skipped)
    GTEST_SKIP() << "the write to a freed block was not tried: AddressSanitizer keeps freed "
                    "memory mapped, so it cannot fault in uninstrumented script code";
}

TEST_F(ScriptFault, AFailedRunKeepsTheImagesTheOutputHadBefore) {
  CRunJScriptOut out;
  JScript first = WithCode({L"line(point(0, 0), point(1, 0));"});
  ASSERT_EQ(CRunJScript::ExecuteScript(first, out), 1) << Narrow(out.m_sError);
  ASSERT_EQ(out.m_cDatabase.m_aImage.GetSize(), 1);
  const int id = out.m_cDatabase.m_nCurId;
  JScript second = WithCode({L"line(point(0, 0), point(2, 0));", L"undefined_name = 1;"});
  EXPECT_EQ(CRunJScript::ExecuteScript(second, out), 0);
  EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 1);
  EXPECT_EQ(out.m_cDatabase.m_nCurId, id);
}

}  // namespace

}  // namespace script_fault_test
