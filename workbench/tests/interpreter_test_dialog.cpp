// The interpreter test dialog driven as a user would: RUN hands the fixed
// loop to the control under the wait cursor and returns while it runs, STOP
// ends a statement that never ends, and closing the dialog stops it too.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "DlgInterpreterTest.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace interpreter_test_dialog {

using Clock = std::chrono::steady_clock;

// The first statement of a worker builds its interpreter: seconds on a
// loaded machine or under the sanitizers.
constexpr unsigned long kRunMs = 180000;
const char kEndless[] = "volatile long spin = 0; while (spin >= 0) spin = spin + 1;";

long MsSince(Clock::time_point t) {
  return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

int RunDialog(CDlgInterpreterTest& dlg, std::function<int(CDlgInterpreterTest&)> fn) {
  CZkUiScript ui;
  ui.OnDialog([&](CWnd*) { return fn(dlg); });
  return static_cast<int>(dlg.DoModal());
}

CString Text(CWnd* dlg, int id) {
  CString t;
  dlg->GetDlgItemText(id, t);
  return t;
}

TEST(InterpreterTestDialog, RunQueuesExactlyTheLoopUnderTheWaitCursorAndReturnsAtOnce) {
  CDlgInterpreterTest dlg;
  std::vector<std::string> queued;
  std::vector<int> cursor;
  dlg.m_interpreter.SetQueuedHook([&](const std::string& s) {
    queued.push_back(s);
    cursor.push_back(ZkWaitCursorCount());
  });
  ASSERT_EQ(0, ZkWaitCursorCount());
  EXPECT_EQ(IDOK, RunDialog(dlg, [&](CDlgInterpreterTest& d) {
              const Clock::time_point t = Clock::now();
              ZkPressButton(&d, CDlgInterpreterTest::IDC_RUN);
              // A new worker builds its interpreter first: the loop cannot be done yet.
              EXPECT_LT(MsSince(t), 100);
              EXPECT_FALSE(d.m_interpreter.IsIdle());
              EXPECT_EQ(0, ZkWaitCursorCount());
              EXPECT_TRUE(d.m_interpreter.Wait(kRunMs));
              return IDOK;
            }));
  EXPECT_EQ(std::vector<std::string>{"for(int i = 0; i < 1000000; i++) int n = i + 1;"}, queued);
  EXPECT_EQ(std::vector<int>{1}, cursor);
  EXPECT_EQ("", dlg.m_interpreter.LastError());
  EXPECT_EQ("", dlg.m_interpreter.Result());
}

TEST(InterpreterTestDialog, StopEndsAStatementThatNeverEndsAndRunWorksAgain) {
  CDlgInterpreterTest dlg;
  dlg.m_interpreter.Eval("1");
  ASSERT_TRUE(dlg.m_interpreter.Wait(kRunMs));
  EXPECT_EQ(IDCANCEL, RunDialog(dlg, [&](CDlgInterpreterTest& d) {
              d.m_interpreter.Eval(kEndless);
              std::this_thread::sleep_for(std::chrono::milliseconds(300));
              EXPECT_FALSE(d.m_interpreter.IsIdle());
              const Clock::time_point t = Clock::now();
              ZkPressButton(&d, CDlgInterpreterTest::IDC_STOP);
              EXPECT_LE(MsSince(t), 200);
              EXPECT_TRUE(d.m_interpreter.IsIdle());
              EXPECT_NE(std::string::npos, d.m_interpreter.LastError().find("stopped"));
              ZkPressButton(&d, CDlgInterpreterTest::IDC_RUN);
              EXPECT_TRUE(d.m_interpreter.Wait(kRunMs));
              EXPECT_EQ("", d.m_interpreter.LastError());
              // STOP when nothing runs does nothing.
              ZkPressButton(&d, CDlgInterpreterTest::IDC_STOP);
              EXPECT_TRUE(d.m_interpreter.IsIdle());
              return IDCANCEL;
            }));
}

TEST(InterpreterTestDialog, TheTemplateAndClosingWhileALoopRuns) {
  CDlgInterpreterTest dlg;
  dlg.m_interpreter.Eval("1");
  ASSERT_TRUE(dlg.m_interpreter.Wait(kRunMs));
  EXPECT_EQ(IDOK, RunDialog(dlg, [&](CDlgInterpreterTest& d) {
              CString caption;
              d.GetWindowText(caption);
              EXPECT_STREQ(L"Dialog", (LPCWSTR)caption);
              CWnd* edit = d.GetDlgItem(CDlgInterpreterTest::IDC_TEXT);
              EXPECT_TRUE(edit != NULL);
              if (edit) EXPECT_TRUE(edit->GetStyle() & ES_AUTOHSCROLL);
              EXPECT_STREQ(L"RUN", (LPCWSTR)Text(&d, CDlgInterpreterTest::IDC_RUN));
              EXPECT_STREQ(L"STOP", (LPCWSTR)Text(&d, CDlgInterpreterTest::IDC_STOP));
              EXPECT_STREQ(L"OK", (LPCWSTR)Text(&d, IDOK));
              EXPECT_STREQ(L"Cancel", (LPCWSTR)Text(&d, IDCANCEL));
              d.m_interpreter.Eval(kEndless);
              return IDOK;
            }));
  // The loop ended with the window.
  EXPECT_TRUE(dlg.m_interpreter.IsIdle());
}

}  // namespace interpreter_test_dialog
