// Opening a user's file by its extension, the two named functions of the
// settings object, and the text measurement they offer scripts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "BasaluneShell.h"
#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "script_frame_test_util.h"

namespace {

// Drives CFrameGlobeInfo::OpenXFile and two named functions, and observes them through global
// logs. Record appends each shell call to g_shell, while FrameScript and FrameParam append their
// own name and parameter 0 to g_frames. OpenTest installs these handlers before a test and takes
// them out afterwards, so a test opens a path and then checks which log grew. The width tests need
// no handlers: they read the result text that QN_GetTextWidth leaves, or call FrameTextWidth
// directly.
std::vector<ZkShellCall> g_shell;
std::vector<std::pair<CString, CString>> g_frames;  // function, parameter 0

void Record(const ZkShellCall& call) { g_shell.push_back(call); }
void FrameScript() { g_frames.push_back({L"QN_OpenFrameScript", STDGlobeInfo()->GetParameter(0)}); }
void FrameParam() { g_frames.push_back({L"QN_OpenFrameParam", STDGlobeInfo()->GetParameter(0)}); }

class OpenTest : public frametest::StagedTree {
 protected:
  // The base SetUp runs first because it swaps in the staged root and a fresh settings object. The
  // logs are globals that outlive a test, so they are emptied here.
  void SetUp() override {
    frametest::StagedTree::SetUp();
    g_shell.clear();
    g_frames.clear();
    // The recorder that was set before is kept so that TearDown can put it back; without that,
    // later tests would still write into g_shell.
    old_ = ZkSetShellRecorder(Record);
    STDGlobeInfo()->AddFunction(L"QN_OpenFrameScript", FrameScript, 0);
    STDGlobeInfo()->AddFunction(L"QN_OpenFrameParam", FrameParam, 0);
  }
  void TearDown() override {
    ZkSetShellRecorder(old_);
    STDGlobeInfo()->DelFunction(L"QN_OpenFrameScript", 0);
    STDGlobeInfo()->DelFunction(L"QN_OpenFrameParam", 0);
    frametest::StagedTree::TearDown();
  }
  ZkShellRecorder old_ = nullptr;
};

TEST_F(OpenTest, DispatchByLowerCasedExtension) {
  struct Case {
    const wchar_t* path;
    int mode;
    const wchar_t* function;  // the frame reached, or null
    const wchar_t* param0;
    bool shell;
  };
  const Case cases[] = {
      {L"C:\\s\\run.qnf", 1, L"QN_OpenFrameScript", L"C:\\s\\run.qnf", false},
      {L"C:\\s\\RUN.QNF", 1, L"QN_OpenFrameScript", L"C:\\s\\RUN.QNF", false},
      {L"C:\\s\\run.qnf", 0, L"QN_OpenFrameParam", L"C:\\s\\run.qnf|||||", false},
      {L"C:\\s\\run.Qnf", 7, L"QN_OpenFrameParam", L"C:\\s\\run.Qnf|||||", false},
      {L"C:\\m\\pics.mni", 0, nullptr, nullptr, false},
      {L"C:\\d\\book.XLSX", 0, nullptr, nullptr, true},
      {L"C:\\d\\book.xls", 0, nullptr, nullptr, true},
      {L"C:\\d\\report.docx", 0, nullptr, nullptr, true},
      {L"C:\\d\\report.doc", 0, nullptr, nullptr, true},
      {L"C:\\d\\notes.txt", 0, nullptr, nullptr, true},
      {L"C:\\d\\code.cpp", 1, nullptr, nullptr, true},
      {L"C:\\d\\README", 0, nullptr, nullptr, true},
      {L"C:\\d\\setup.exe", 0, nullptr, nullptr, false},
      {L"C:\\d\\run.BAT", 0, nullptr, nullptr, false},
      {L"C:\\d\\x.sh", 0, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    g_shell.clear();
    g_frames.clear();
    EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(c.path, c.mode)) << CStringA(c.path);
    if (c.function) {
      // ASSERT rather than EXPECT, since the next lines index element 0 and an empty log must end
      // the test here.
      ASSERT_EQ(1u, g_frames.size()) << CStringA(c.path);
      EXPECT_EQ(c.function, g_frames[0].first);
      EXPECT_EQ(c.param0, g_frames[0].second);
    } else {
      EXPECT_TRUE(g_frames.empty()) << CStringA(c.path);
    }
    ASSERT_EQ(c.shell ? 1u : 0u, g_shell.size()) << CStringA(c.path);
    if (c.shell) {
      EXPECT_EQ(L"OPEN", g_shell[0].verb);
      EXPECT_EQ(c.path, g_shell[0].file);
      EXPECT_TRUE(g_shell[0].parameters.IsEmpty());
      EXPECT_TRUE(g_shell[0].directory.IsEmpty());
      EXPECT_EQ(5, g_shell[0].show);
    }
  }
  // The menu that did not load left no window behind.
  EXPECT_EQ(STDGlobeInfo()->WndLookUp(L"IMGMENU", L"pics"), nullptr);
}

// The name and content stay the same and only the permission bits change: with 0700 nothing is
// recorded, with 0600 the same path is passed on once. The answer is 1 both times, so callers
// cannot tell the cases apart by it.
TEST_F(OpenTest, AnExecutableFileIsNeverHandedOn) {
  const std::string native = Native("docs/notes.txt");
  WriteFile("docs/notes.txt", "#!/bin/sh\ntouch pwned\n");
  ASSERT_EQ(0, chmod(native.c_str(), 0700));
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(CString(native.c_str()), 0));
  EXPECT_TRUE(g_shell.empty());
  ASSERT_EQ(0, chmod(native.c_str(), 0600));
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(CString(native.c_str()), 0));
  EXPECT_EQ(1u, g_shell.size());
}

// With the frame function gone, a qnf file is not passed to the shell instead; the call still
// answers 1.
TEST_F(OpenTest, ScriptFramesThatAreNotRegisteredDoNothing) {
  STDGlobeInfo()->DelFunction(L"QN_OpenFrameScript", 0);
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(L"a.qnf", 1));
  EXPECT_TRUE(g_frames.empty());
  EXPECT_TRUE(g_shell.empty());
}

TEST_F(OpenTest, NamedOpenFunctionTakesModeZeroWhenMissing) {
  CSTDGlobeInfo* base = STDGlobeInfo();
  CStringArray params;
  params.Add(L"C:\\s\\a.qnf");
  // A marker result: if it is still there after the call, the function set no result of its own.
  base->SetResult(L"earlier");
  ASSERT_NE(0, base->RunFunction(L"ZK_OPEN_X_FILE", params, NULL));
  ASSERT_EQ(1u, g_frames.size());
  EXPECT_EQ(L"QN_OpenFrameParam", g_frames[0].first);
  EXPECT_EQ(L"earlier", base->GetResult(0));  // answers nothing

  // Emptied so that the count of 1 below belongs to the second call alone.
  g_frames.clear();
  ASSERT_NE(0, base->RunFunction(L"ZK_OPEN_X_FILE", L"C:\\s\\a.qnf", L"1"));
  ASSERT_EQ(1u, g_frames.size());
  EXPECT_EQ(L"QN_OpenFrameScript", g_frames[0].first);
}

// Clears the shared result first, so a call that leaves none is read as 0 and not as the width of
// an earlier call.
double Width(const wchar_t* text, const wchar_t* height, const wchar_t* factor) {
  CSTDGlobeInfo* base = STDGlobeInfo();
  base->SetResult(L"");
  EXPECT_NE(0, base->RunFunction(L"QN_GetTextWidth", text, L"Standard", height, factor));
  return _wtof(base->GetResult(0));
}

// Widths are compared as ratios, not absolute numbers, so the test does not depend on one font's
// measures. The slack is a tenth of the single width, which is 5 percent of the doubled one.
TEST(FrameTextWidth, ScalesWithTextHeightAndWidthFactor) {
  const double one = Width(L"HHHH", L"10", L"1");
  EXPECT_GT(one, 0.0);
  EXPECT_NEAR(2 * one, Width(L"HHHH", L"20", L"1"), one * 0.1);
  EXPECT_NEAR(2 * one, Width(L"HHHH", L"10", L"2"), one * 0.1);
  EXPECT_GT(Width(L"HHHHHHHH", L"10", L"1"), one * 1.5);
  EXPECT_DOUBLE_EQ(0.0, Width(L"", L"10", L"1"));
  // The answer is a plain number text without trailing zeros.
  STDGlobeInfo()->RunFunction(L"QN_GetTextWidth", L"HHHH", L"Standard", L"10", L"1");
  const CString answer = STDGlobeInfo()->GetResult(0);
  EXPECT_FALSE(answer.IsEmpty());
  EXPECT_NE(L'0', answer[answer.GetLength() - 1]) << CStringA(answer);
}

using TextStyleTest = frametest::StagedTree;

// The style is stored as ZK_MONO and asked for as zk_mono as well, so the lookup must ignore case.
// Eight narrow and eight wide letters may differ by 15 percent at most, which a proportional face
// would exceed.
TEST_F(TextStyleTest, AKnownTextStyleMeasuresWithItsFont) {
  JFont mono;
  mono.m_sDesc = L"mono";
  mono.m_sStyleName = L"ZK_MONO";
  mono.m_sFontFile = L"DejaVu Sans Mono";
  // This changes the global settings object; the fixture's TearDown assigns the saved copy back.
  FrameGlobeInfo()->m_arrUserFont.Add(mono);
  // Every character of a monospaced face advances alike.
  const double narrow = FrameTextWidth(L"iiiiiiii", L"zk_mono", 10, 1);
  const double wide = FrameTextWidth(L"MMMMMMMM", L"ZK_MONO", 10, 1);
  EXPECT_GT(narrow, 0.0);
  EXPECT_NEAR(wide, narrow, wide * 0.15);
}

}  // namespace
