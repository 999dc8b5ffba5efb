/*
 * Drives the shared running-script state through whole runs and checks its progress display: when
 * the window opens, how the bar advances, what Cancel does and what the end of a run forgets. A
 * run is InitProgress, then repeated StepProgress calls, then EndRun or Reset; StepProgress moves
 * the bar, opens or closes the window and calls the break function. The clock is overridden and
 * advanced by hand, so the wait is tested without sleeping. The tests share one state object,
 * which the fixture resets before and after each. The last part redirects standard error to read
 * what a run prints there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <afxcmn.h>
#include <afxwin.h>

#include "ProgressWnd.h"
#include "RunningScript.h"

namespace {

// A global with a plain function, because m_pfnBreak takes an ordinary function pointer that
// cannot carry a counter of its own. SetUp sets it back to zero.
int g_breaks = 0;
void CountBreak() { g_breaks++; }

// Gives each test a real owner window, a real progress control and a stopped clock. The control is
// only created here; a test that wants it driven must put it into m_pProgress itself.
class RunStateTest : public ::testing::Test {
 protected:
  CWnd owner;
  CProgressCtrl bar;
  // A reference to the one shared object, not a copy, so whatever a test leaves in it would reach
  // the next test.
  CRunningScript& rs = RunningScript();
  void SetUp() override {
    SYSTEMTIME st = {};
    st.wYear = 2026;
    st.wMonth = 3;
    st.wDay = 2;
    st.wHour = 10;
    // The time starts on a whole second with no milliseconds. The window test depends on that when
    // it stops at 1999 ms and expects the clock still to count one second.
    ZkSetClockOverrideSystemTime(st, 9000000);
    ZkResetInput();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &owner, 7));
    rs.Reset();
    rs.m_pOwner = &owner;
    g_breaks = 0;
  }
  void TearDown() override {
    // The reset comes first, while the owner window still exists, because closing the progress
    // window has to enable the owner again. The owner pointer and the break function are then
    // cleared by hand, since the shared object outlives this fixture and its windows.
    rs.Reset();
    rs.m_pOwner = nullptr;
    rs.m_pfnBreak = nullptr;
    owner.DestroyWindow();
    ZkPumpMessages();
    ZkResetInput();
    ZkClearClockOverride();
  }
};

TEST_F(RunStateTest, FreshStateIsNotRunningAndHasNoWindow) {
  EXPECT_EQ(0, rs.IsRunning());
  EXPECT_EQ(nullptr, rs.GetProgressWnd());
  EXPECT_EQ(1, rs.m_nCtrlStep);
  EXPECT_EQ(1, rs.m_nWndStep);
  EXPECT_DOUBLE_EQ(1.5, rs.m_dDelay);
  // A start time of -1 stands for no run in progress; StepProgress opens no window until
  // InitProgress has been called.
  EXPECT_DOUBLE_EQ(-1.0, rs.m_dStartTime);
  EXPECT_EQ(1, rs.m_bWndAllowed);
}

TEST_F(RunStateTest, ControlMovesInStepsOfFiveAndWrapsAfterHundred) {
  // The rule behind the rows: the new position is pos + step, and a sum above 100 becomes 0. If
  // the result is a multiple of 5 it is shown and the step returns to 1; otherwise the bar stays
  // put and the step grows by one. So 10+4 gives 14, the bar stays at 10 and the next step is 5.
  struct Case {
    int pos, step;
    int wantPos, wantStep;
  } cases[] = {
      {97, 4, 0, 1},    // 101 wraps to 0, a multiple of 5
      {0, 1, 0, 2},     // 1 is not shown, the step grows
      {3, 2, 5, 1},
      {95, 5, 100, 1},  // 100 itself does not wrap
      {100, 1, 0, 1},
      {0, 70, 70, 1},   // the run's first step of 70
      {10, 4, 10, 5},
  };
  for (const Case& c : cases) {
    rs.m_pProgress = &bar;
    bar.SetRange(0, 100);
    bar.SetPos(c.pos);
    rs.m_nCtrlStep = c.step;
    rs.StepProgress();
    EXPECT_EQ(c.wantPos, bar.GetPos()) << c.pos << "+" << c.step;
    EXPECT_EQ(c.wantStep, rs.m_nCtrlStep) << c.pos << "+" << c.step;
  }
  EXPECT_EQ(nullptr, rs.GetProgressWnd());  // no start time, no window
}

// The bar stays at 0 while the step grows from 1 to 5, so it takes five calls to move it by five.
// This keeps the control from being redrawn at every call.
TEST_F(RunStateTest, ControlReachesFiveAfterThreeSteps) {
  rs.m_pProgress = &bar;
  rs.InitProgress();
  rs.StepProgress();  // 0+1
  rs.StepProgress();  // 0+2
  EXPECT_EQ(0, bar.GetPos());
  rs.StepProgress();  // 0+3
  rs.StepProgress();  // 0+4
  EXPECT_EQ(0, bar.GetPos());
  rs.StepProgress();  // 0+5
  EXPECT_EQ(5, bar.GetPos());
}

// The delay of 1.5 is in hundred-thousandths of a day: one second is 1/86400 day, or 1.157 of
// them, and two seconds are 2.315. With a clock read in whole seconds, the window therefore opens
// at two seconds and not before.
TEST_F(RunStateTest, WindowOpensAtTheFirstStepTwoSecondsAfterStart) {
  rs.InitProgress();
  rs.StepProgress();
  ZkAdvanceClock(1000);
  rs.StepProgress();  // one second: 1.157 is not above 1.5
  EXPECT_EQ(nullptr, rs.GetProgressWnd());
  // Now 1999 ms after the start. The elapsed time still counts as one second, so the window must
  // stay closed until the last millisecond is added.
  ZkAdvanceClock(999);
  rs.StepProgress();
  EXPECT_EQ(nullptr, rs.GetProgressWnd());
  ZkAdvanceClock(1);
  rs.StepProgress();
  CProgressWnd* wnd = rs.GetProgressWnd();
  ASSERT_NE(nullptr, wnd);
  CString caption;
  wnd->GetWindowText(caption);
  EXPECT_EQ(CString(L"Progress"), caption);
  EXPECT_TRUE(wnd->IsWindowVisible());
  // GetParent gives the owner only for some window styles, so the GW_OWNER link is read when it
  // returns null. Either way the owner must be the fixture's window.
  EXPECT_EQ(owner.GetSafeHwnd(), ::GetParent(wnd->GetSafeHwnd()) ? ::GetParent(wnd->GetSafeHwnd()) : ::GetWindow(wnd->GetSafeHwnd(), GW_OWNER));
  EXPECT_FALSE(owner.IsWindowEnabled());
  int lo = -1, hi = -1;
  wnd->GetRange(lo, hi);
  EXPECT_EQ(0, lo);
  EXPECT_EQ(100, hi);
  // The window's own counter: steps 1..4 show nothing, the fifth shows 5.
  EXPECT_EQ(0, wnd->GetPos());
  // The step that opened the window has already counted as 0+1, which leaves the counter at 2. The
  // four calls below try 2, 3, 4 and 5, and the last one is shown.
  EXPECT_EQ(2, rs.m_nWndStep);
  for (int i = 0; i < 4; i++) rs.StepProgress();
  EXPECT_EQ(5, wnd->GetPos());
  EXPECT_EQ(1, rs.m_nWndStep);

  rs.Reset();
  EXPECT_EQ(nullptr, rs.GetProgressWnd());
  // The owner is disabled while the progress window is up. Closing the window must undo that, or
  // the user would be left with a main window that takes no input.
  EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(RunStateTest, ShortRunNeverOpensTheWindow) {
  rs.InitProgress();
  // Nineteen steps of 100 ms end at 1900 ms, just short of the two seconds at which the window
  // would open.
  for (int i = 0; i < 19; i++) {
    ZkAdvanceClock(100);
    rs.StepProgress();
    EXPECT_EQ(nullptr, rs.GetProgressWnd()) << i;
  }
  rs.EndRun();
  EXPECT_EQ(0, rs.IsRunning());
}

TEST_F(RunStateTest, WindowNotAllowedKeepsItClosedAndClosesAnOpenOne) {
  rs.InitProgress();
  ZkAdvanceClock(2000);
  // The flag is looked at on each step: it holds back a window that is due, and it closes one that
  // is already open. The start time is kept, so setting the flag again opens the window at the
  // very next step.
  rs.m_bWndAllowed = 0;
  rs.StepProgress();
  EXPECT_EQ(nullptr, rs.GetProgressWnd());
  rs.m_bWndAllowed = 1;
  rs.StepProgress();
  ASSERT_NE(nullptr, rs.GetProgressWnd());
  rs.m_bWndAllowed = 0;  // a host function is about to prompt
  rs.StepProgress();
  EXPECT_EQ(nullptr, rs.GetProgressWnd());
  EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(RunStateTest, CancelBreaksAtEveryLaterStep) {
  rs.m_pfnBreak = &CountBreak;
  rs.InitProgress();
  ZkAdvanceClock(3000);
  rs.StepProgress();
  ASSERT_NE(nullptr, rs.GetProgressWnd());
  EXPECT_EQ(0, g_breaks);
  // The click alone does not call the break function; the count rises in the StepProgress that
  // follows.
  ZkClickWindow(rs.GetProgressWnd()->GetDlgItem(IDCANCEL)->GetSafeHwnd());
  rs.StepProgress();
  EXPECT_EQ(1, g_breaks);
  rs.StepProgress();
  EXPECT_EQ(2, g_breaks);  // the window stays cancelled
  rs.EndRun();
  rs.StepProgress();  // no start time any more: no window, no break
  EXPECT_EQ(2, g_breaks);
}

TEST_F(RunStateTest, BarInfoGoesToTheOpenWindow) {
  rs.SetBarInfo(L"abc");
  EXPECT_EQ(CString(L"执行...abc"), rs.GetBarInfo());
  rs.InitProgress();
  ZkAdvanceClock(2000);
  rs.StepProgress();
  ASSERT_NE(nullptr, rs.GetProgressWnd());
  // The percent sign must come through unchanged, which it would not if the text were used as a
  // format string. The first call, made before any window exists, is kept in the state instead.
  rs.SetBarInfo(L"50%s");
  EXPECT_EQ(CString(L"执行...50%s"), rs.GetProgressWnd()->GetText());
}

TEST_F(RunStateTest, EndRunForgetsEveryBorrowedPointerAndKeepsTheError) {
  CStringArray lines, files;
  rs.m_bRunning = 1;
  rs.m_pOutLines = &lines;
  rs.m_pFiles = &files;
  // The casts only supply addresses that are not null. They point at a string array, so nothing
  // called in this test may follow them; the progress control is real because StepProgress moves
  // it.
  rs.m_pCurScript = reinterpret_cast<JScript*>(&lines);
  rs.m_pRunScript = reinterpret_cast<JScript*>(&lines);
  rs.m_pWatch = reinterpret_cast<BillRecord*>(&lines);
  rs.m_pProgress = &bar;
  rs.m_pStatusBar = reinterpret_cast<CStatusBar*>(&lines);
  rs.m_pReadBack = reinterpret_cast<JVariable*>(&lines);
  rs.m_pCurOut = reinterpret_cast<CRunJScriptOut*>(&lines);
  rs.m_sError = L"Error: x LINE:3";
  rs.InitProgress();
  ZkAdvanceClock(2000);
  rs.StepProgress();
  ASSERT_NE(nullptr, rs.GetProgressWnd());
  rs.EndRun();
  EXPECT_EQ(0, rs.IsRunning());
  EXPECT_EQ(nullptr, rs.GetProgressWnd());
  EXPECT_EQ(nullptr, rs.m_pOutLines);
  EXPECT_EQ(nullptr, rs.m_pFiles);
  EXPECT_EQ(nullptr, rs.m_pCurScript);
  EXPECT_EQ(nullptr, rs.m_pRunScript);
  EXPECT_EQ(nullptr, rs.m_pWatch);
  EXPECT_EQ(nullptr, rs.m_pProgress);
  EXPECT_EQ(nullptr, rs.m_pStatusBar);
  EXPECT_EQ(nullptr, rs.m_pReadBack);
  EXPECT_EQ(nullptr, rs.m_pCurOut);
  // The owner and the error text are the two things checked here that outlive the run: the caller
  // still needs the error after EndRun to report it.
  EXPECT_EQ(&owner, rs.m_pOwner);
  EXPECT_EQ(CString(L"Error: x LINE:3"), rs.m_sError);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(RunStateTest, AbsolutePathAgainstTheCurrentScript) {
  rs.m_sCurPath = L"/tmp/rt1/scripts/a.qnf";
  // The relative path is given with a backslash while the script path uses slashes. Only the
  // folder and the file name are looked for, so the exact form of the result is left open.
  CString abs = rs.GetAbsolutePath(L"data\\b.txt");
  EXPECT_NE(-1, abs.Find(L"rt1")) << (LPCWSTR)abs;
  EXPECT_NE(-1, abs.Find(L"b.txt")) << (LPCWSTR)abs;
}

}  // namespace

namespace {

// An owner whose handler ends the run while the progress window pumps.
class CResettingOwner : public CWnd {
 protected:
  // Stands in for any message handler that ends the run while StepProgress is still on the stack.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_APP + 1) {
      RunningScript().Reset();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(RunStateTest, HandlerEndingTheRunDuringThePumpIsSafe) {
  CResettingOwner other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  rs.m_pfnBreak = &CountBreak;
  rs.InitProgress();
  ZkAdvanceClock(2000);
  rs.StepProgress();
  ASSERT_NE(nullptr, rs.GetProgressWnd());
  ZkClickWindow(rs.GetProgressWnd()->GetDlgItem(IDCANCEL)->GetSafeHwnd());
  other.PostMessage(WM_APP + 1, 0, 0);
  // Both a cancel and a reset are waiting here. The reset wins: after pumping, StepProgress must
  // look up the window again instead of using the pointer it had before, and with no window left
  // it must not call the break function.
  rs.StepProgress();  // the pump runs the handler, which closes the window
  EXPECT_EQ(nullptr, rs.GetProgressWnd());
  EXPECT_EQ(0, g_breaks);
  EXPECT_TRUE(owner.IsWindowEnabled());
  other.DestroyWindow();
}

}  // namespace

namespace {

// What standard error got while `work` ran, with it on a pseudo-terminal or a pipe.
std::string StderrOf(bool terminal, const std::function<void()>& work) {
  // Nothing reads while the work runs, so its output has to fit into the buffer of the pipe or
  // terminal; more than that would block the writer for good.
  int reader = -1, writer = -1;
  if (terminal) {
    if (openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0) return "(no terminal)";
  } else {
    int fds[2];
    if (pipe(fds) != 0) return "(no pipe)";
    reader = fds[0], writer = fds[1];
  }
  // Flushed before the switch so that older buffered text goes to the real standard error, and
  // again after the work so that its last text still reaches the writer end.
  fflush(stderr);
  const int saved = dup(2);
  dup2(writer, 2);
  work();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // Read before the writing end closes: a terminal then answers only EIO.
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) | O_NONBLOCK);
  std::string got;
  char buf[4096];
  // The writer end is still open, so a blocking read would wait for ever once the text is used up.
  // With O_NONBLOCK the read fails instead and ends the loop; only an interrupted read is tried
  // again.
  for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) got.append(buf, (size_t)n);
  close(writer);
  close(reader);
  return got;
}

// A run past the wait shows its progress on standard error: a bar redrawn
// in place on a terminal, a line at each tenth otherwise; a run ended by
// failure closes it the same way, and a quick run says nothing.
TEST_F(RunStateTest, LongRunShowsABarOnATerminalAndLogLinesElsewhere) {
  // Each kind of output is run with both endings, since EndRun and Reset must each close the
  // progress with a final 100%.
  struct Case {
    bool terminal;
    bool failed;
  } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  setenv("ZK_PROGRESS_DELAY", "0", 1);
  for (const Case& c : cases) {
    std::string err = StderrOf(c.terminal, [&] {
      rs.m_sCurPath = L"/tmp/run/a.qnf";
      rs.InitProgress();
      // Every fifth step shows five more, so 40 steps reach exactly 40. That is why the tenths
      // from 10 to 40 are expected below and 50 is not.
      for (int i = 0; i < 40; ++i) rs.StepProgress();  // the window's figures: 40 %
      if (c.failed)
        rs.EndRun();
      else
        rs.Reset();
      rs.StepProgress();  // after the run: nothing more
    });
    const std::string what = "running /tmp/run/a.qnf";
    if (c.terminal) {
      EXPECT_NE(err.find("\r" + what + " ["), std::string::npos) << err;
      EXPECT_NE(err.find("] 100% "), std::string::npos) << err;
      EXPECT_NE(err.find("#####"), std::string::npos) << err;
      EXPECT_EQ(err.find(what + ": "), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.find('\r'), std::string::npos) << err;
      for (int p : {10, 20, 30, 40, 100}) {
        const std::string line = what + ": " + std::to_string(p) + "% (";
        EXPECT_NE(err.find(line), std::string::npos) << p << err;
        // Searching again from one character past the first hit proves that each line is written
        // once. It also catches a second closing line from the StepProgress made after the end of
        // the run.
        EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << p << err;
      }
      EXPECT_EQ(err.find(what + ": 50% ("), std::string::npos) << err;
    }
  }
  // Quick work within the wait says nothing.
  unsetenv("ZK_PROGRESS_DELAY");
  for (bool terminal : {true, false}) {
    // The same 40 steps as above, now with the default wait. No percent sign may appear, in either
    // the bar or the line form.
    std::string err = StderrOf(terminal, [&] {
      rs.InitProgress();
      for (int i = 0; i < 40; ++i) rs.StepProgress();
      rs.Reset();
    });
    EXPECT_EQ(err.find('%'), std::string::npos) << err;
  }
}

}  // namespace
