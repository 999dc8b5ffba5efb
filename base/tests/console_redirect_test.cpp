// Console redirection: children that print, fail, are cancelled or stopped,
// shown line by line with their colours in a headless rich edit control.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <afxcmn.h>
#include <zkwin.h>

#include "Redirect.h"
#include "test_util.h"

namespace {

// Exposes the child's record.
class Probe : public CRedirect {
 public:
  using CRedirect::CRedirect;
  // Stays 0 when the program could not be started, as ProgramThatCannotStart checks.
  long pid() const { return m_ProcessInfo.dwProcessId; }
  int exitCode() const { return m_ProcessInfo.nExitCode; }
  int ended() const { return m_ProcessInfo.bEnded; }
};

// A stretch of text in one colour and weight. Tests compare whole lists of these, so a wrong
// colour, a wrong text or a wrong cut between two stretches fails alike.
struct Span {
  CString text;
  COLORREF colour;
  bool bold;
  bool operator==(const Span& o) const { return text == o.text && colour == o.colour && bold == o.bold; }
};

// GoogleTest finds this through the namespace of Span, so the two must stay together. The colour
// prints in COLORREF order, blue highest: kRed shows as ff and kBlue as ff0000.
void PrintTo(const Span& r, std::ostream* os) {
  *os << "{\"" << ZkToUtf8(std::wstring(r.text.GetString())) << "\", " << std::hex << r.colour << (r.bold ? ", bold" : "")
      << "}";
}

const COLORREF kBlack = RGB(0, 0, 0), kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0);

class Console : public ::testing::Test {
 protected:
  CWnd host;
  CRichEditCtrl edit;
  void SetUp() override {
    // The edit control is a child of this window, so destroying the host in TearDown takes the
    // control with it.
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(0, 0, 300, 200), &host, 1));
    // The cancel flag is static and shared by every CRedirect, so it is cleared before and after
    // each test to keep one test from cancelling the next.
    CRedirect::SetCancel(0);
  }
  void TearDown() override {
    CRedirect::SetCancel(0);
    host.DestroyWindow();
  }

  CString Text() {
    CString t;
    edit.GetWindowText(t);
    return t;
  }
  // The text cut where colour or weight changes (line breaks as "\r\n").
  std::vector<Span> Runs() {
    std::vector<Span> out;
    // The model's own text, one '\r' per line break, indexes its formats.
    std::vector<wchar_t> buf(static_cast<size_t>(Text().GetLength()) + 1);
    // The window text counts a line break as two characters and the model as one, so a buffer of
    // the window text's length plus one has room for the model's text and its terminator.
    TEXTRANGEW range = {};
    range.chrg.cpMin = 0;
    // From 0 to -1 asks for the whole text.
    range.chrg.cpMax = -1;
    range.lpstrText = buf.data();
    const int n = static_cast<int>(edit.SendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)));
    for (int i = 0; i < n; i++) {
      CHARFORMAT2 cf = {};
      cf.cbSize = sizeof(cf);
      ZkRichEditCharFormatAt(edit.m_hWnd, i, &cf);
      const bool bold = (cf.dwEffects & CFE_BOLD) != 0;
      // A new span starts at the first character and wherever colour or weight differs from the
      // span before; otherwise the character joins the last span.
      if (out.empty() || out.back().colour != cf.crTextColor || out.back().bold != bold)
        out.push_back(Span{CString(), cf.crTextColor, bold});
      out.back().text += buf[static_cast<size_t>(i)];
    }
    // Breaks are widened only after the loop, because the index i has to match the model's single
    // '\r' while formats are being read.
    for (Span& s : out) s.text.Replace(L"\r", L"\r\n");
    return out;
  }
};

// True when the process is no longer a child to wait for, which means its exit status was already
// collected. A running child makes waitpid return 0 and an uncollected one returns its id, so both
// give false.
bool Reaped(long pid) {
  errno = 0;
  return waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST_F(Console, OutputAndErrorOutputInOrder) {
  // The unfinished last line must appear too, and error output gets the same black as normal
  // output, so everything falls into a single span.
  Probe r(L"/bin/sh -c \"echo out one; echo err one >&2; printf last\"", &edit, nullptr);
  r.SetSleepInterval(10);
  EXPECT_EQ(1, r.Run());
  EXPECT_EQ((std::vector<Span>{{L"out one\r\nerr one\r\nlast", kBlack, false}}), Runs());
  EXPECT_EQ(0, r.exitCode());
  EXPECT_TRUE(Reaped(r.pid()));
}

TEST_F(Console, NonZeroExitStillEndsTheRun) {
  Probe r(L"/bin/sh -c \"echo failing; echo 'no such thing' >&2; exit 3\"", &edit, nullptr);
  r.SetSleepInterval(10);
  // The result tells that the run came to its end, not that the child succeeded; the child's own
  // code 3 is read from exitCode.
  EXPECT_EQ(1, r.Run());
  EXPECT_EQ((std::vector<Span>{{L"failing\r\nno such thing\r\n", kBlack, false}}), Runs());
  EXPECT_EQ(3, r.exitCode());
  EXPECT_TRUE(Reaped(r.pid()));
}

// A timer callback takes no user pointer, so the redirect and the control reach it through these
// globals. Both must be set before SetTimer.
Probe* g_stopWhenStarted = nullptr;
CRichEditCtrl* g_watched = nullptr;
// Run blocks the test until the child ends, so this callback gets its turn only through messages
// dispatched while Run is waiting.
void CALLBACK StopWhenStarted(HWND, UINT, UINT_PTR, DWORD) {
  CString t;
  g_watched->GetWindowText(t);
  // Waiting for this word guarantees that the grandchild's id, echoed before it, is already in the
  // control.
  if (t.Find(L"started") >= 0) g_stopWhenStarted->Stop();
}

TEST_F(Console, StopFromAHandlerEndsALongChild) {
  // A grandchild in the background goes with the child.
  Probe r(L"/bin/sh -c \"sleep 30 & echo $!; echo started; wait\"", &edit, nullptr);
  r.SetSleepInterval(10);
  g_stopWhenStarted = &r;
  g_watched = &edit;
  SetTimer(host.m_hWnd, 7, 5, StopWhenStarted);
  const auto start = std::chrono::steady_clock::now();
  // A stopped run returns 0, unlike one whose child ends by itself.
  EXPECT_EQ(0, r.Run());
  KillTimer(host.m_hWnd, 7);
  // Far below the 30 seconds of the sleep, so passing shows that the child was ended early.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  const std::vector<Span> runs = Runs();
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ(kBlack, runs[0].colour);
  EXPECT_EQ(Span({L"\r\n取消.\r\n\r\n进程成功终止.\r\n", kRed, false}), runs[1]);
  // _wtoi stops at the line break, so it reads just the id that the shell printed on the first
  // line.
  const int grandchild = _wtoi(runs[0].text);
  ASSERT_GT(grandchild, 0);
  EXPECT_EQ(CString(L"started\r\n"), runs[0].text.Mid(runs[0].text.Find(L"\r\n") + 2));
  EXPECT_TRUE(Reaped(r.pid()));
  // The background sleep was killed with its group (gone, or a zombie of init).
  bool gone = false;
  // Killing takes effect a little later, so this polls up to 200 times with 10 ms between, about
  // two seconds.
  for (int i = 0; i < 200 && !gone; i++) {
    // The first three fields are the id, the name in brackets and the state letter. A file that
    // cannot be read means the process is gone.
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string pid, name, state;
    gone = !(stat >> pid >> name >> state) || state == "Z";
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
}

TEST_F(Console, CancelFlag) {
  CRedirect::SetCancel(1);
  {
    Probe r(L"/bin/echo fresh", &edit, nullptr);  // a new instance clears the flag
    r.SetSleepInterval(10);
    EXPECT_EQ(1, r.Run());
  }
  EXPECT_EQ(CString(L"fresh\r\n"), Text());
  edit.SetWindowText(L"");
  Probe r(L"/bin/sleep 30", &edit, nullptr);
  // Set after the constructor, which would clear it; Run then finds the flag already up.
  CRedirect::SetCancel(1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, r.Run());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ((std::vector<Span>{{L"\r\n取消.\r\n\r\n进程成功终止.\r\n", kRed, false}}), Runs());
  EXPECT_TRUE(Reaped(r.pid()));
}

TEST_F(Console, ErrorConditionEndsTheChild) {
  // With exec the sleep takes over the shell's process, so ending the child ends the sleep as
  // well.
  Probe r(L"/bin/sh -c \"echo copying; echo 'Error: disk full'; exec sleep 30\"", &edit, nullptr);
  r.SetSleepInterval(10);
  CString condition = L"ERROR:";
  r.AddErrorCondition(condition);
  EXPECT_EQ(CString(L"error:"), condition);  // lowered in place
  const auto start = std::chrono::steady_clock::now();
  // A run ended by an error condition still returns 1, whereas Stop and the cancel flag give 0.
  EXPECT_EQ(1, r.Run());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_NE(-1, Text().Find(L"Error: disk full\r\n"));
  EXPECT_TRUE(Reaped(r.pid()));
}

TEST_F(Console, BlankConditionsNeverMatch) {
  // The first line holds a space and a tab. If a blank condition matched, the child would be ended
  // during the pause and "done" would be missing.
  Probe r(L"/bin/sh -c \"printf 'a b\\tc\\n'; sleep 0.2; echo done\"", &edit, nullptr);
  r.SetSleepInterval(10);
  CStringArray conditions;
  conditions.Add(L"");
  conditions.Add(L" ");
  conditions.Add(L"\t");
  conditions.Add(L"NEVER");
  r.AddErrorCondition(conditions);
  EXPECT_EQ(CString(L"NEVER"), conditions[3]);  // the caller's array stays
  EXPECT_EQ(1, r.Run());
  EXPECT_EQ(CString(L"a b\tc\r\ndone\r\n"), Text());
}

TEST_F(Console, ProgramThatCannotStart) {
  Probe r(L"/no/such/program --flag", &edit, nullptr);
  EXPECT_EQ(0, r.Run());
  EXPECT_EQ((std::vector<Span>{{L"进程创建错误\r\nThe system cannot find the file specified.\r\n", kRed, false}}),
            Runs());
  EXPECT_EQ(0, r.pid());
  edit.SetWindowText(L"");
  TempDir dir;
  const CString missing = dir.win() + L"missing";  // the redirect keeps the pointer
  Probe bad(L"/bin/pwd", &edit, missing);
  EXPECT_EQ(0, bad.Run());
  // Position 0 means the text begins with the creation error; the system's message after it is
  // left open here.
  EXPECT_EQ(0, Text().Find(L"进程创建错误\r\n"));
}

TEST_F(Console, WorkingFolderAndNoShell) {
  TempDir dir;
  const CString folder = dir.win();
  Probe pwd(L"pwd", &edit, folder);  // found on PATH
  pwd.SetSleepInterval(10);
  EXPECT_EQ(1, pwd.Run());
  EXPECT_EQ(CString(ZkFromUtf8(dir.native()).c_str()) + L"\r\n", Text());
  edit.SetWindowText(L"");
  // Shell characters are plain arguments.
  Probe echo(L"/bin/echo $HOME;ls `id` \"a  b\" c\\\"d", &edit, nullptr);
  echo.SetSleepInterval(10);
  EXPECT_EQ(1, echo.Run());
  // A shell would have expanded $HOME, run id and split at the semicolon. The quoted double space
  // survives and \" becomes a plain quote.
  EXPECT_EQ(CString(L"$HOME;ls `id` a  b c\"d\r\n"), Text());
}

TEST_F(Console, CommandLineSplitting) {
  // Backslashes are literal unless a quote follows: a\\b keeps both, \" gives a quote, and \\"
  // gives one backslash and then closes the quotes. A doubled quote inside quotes gives one quote,
  // "" alone is an empty argument, and quotes inside a word join its parts.
  struct Case {
    const wchar_t* line;
    std::vector<CString> args;
  } cases[] = {
      {L"prog a b", {L"prog", L"a", L"b"}},
      {L"  prog\t a  ", {L"prog", L"a"}},
      {L"\"C:\\Program Files\\x.exe\" /q", {L"C:\\Program Files\\x.exe", L"/q"}},
      {L"p a\\\\b \\\"q\\\" \"x\\\\\" y", {L"p", L"a\\\\b", L"\"q\"", L"x\\", L"y"}},
      {L"p \"\" \"a\"\"b\"", {L"p", L"", L"a\"b"}},
      {L"p ab\"c d\"e", {L"p", L"abc de"}},
      {L"", {}},
  };
  for (const Case& c : cases) {
    CStringArray args;
    CRedirect::SplitCommandLine(c.line, args);
    std::vector<CString> got;
    for (INT_PTR i = 0; i < args.GetSize(); i++) got.push_back(args[i]);
    EXPECT_EQ(c.args, got) << ZkToUtf8(c.line);
  }
}

TEST_F(Console, PressAnyKeyBackspaceAndWideText) {
  Probe r(L"/bin/sh -c \"printf 'a\\bb 中文\\nDone.\\nPress any key to continue . . .'\"", &edit, nullptr);
  r.SetSleepInterval(10);
  EXPECT_EQ(1, r.Run());
  // The backspace comes out as a space, and the closing "Press any key" prompt is left out of the
  // text.
  EXPECT_EQ(CString(L"a b 中文\r\nDone.\r\n"), Text());
}

TEST_F(Console, ShowMessageColoursAndLineBreaks) {
  CRedirect::ShowMessage(&edit, L"plain\n", CRedirect::MsgNormal);
  // "\n", "\r\n" and "\r\r\n" each come out as a single line break.
  CRedirect::ShowMessage(&edit, L"blue\r\r\n", CRedirect::MsgBlue);
  // The insertion point follows the blue text, so this line turns blue and joins the span before
  // it.
  CRedirect::ShowMessage(&edit, L"kept\r\n", 9);  // the colour at the insertion point
  CRedirect::ShowMessage(&edit, L"red\r\n", CRedirect::MsgError);
  CRedirect::ShowMessage(&edit, L"bold\n", CRedirect::MsgBold);
  CRedirect::ShowMessage(&edit, L"a\nb", CRedirect::MsgNormal);
  // Without a control the message goes nowhere, and the text compared below stays unchanged.
  CRedirect::ShowMessage(nullptr, L"nowhere", 0);
  EXPECT_EQ((std::vector<Span>{{L"plain\r\n", kBlack, false},
                               {L"blue\r\nkept\r\n", kBlue, false},
                               {L"red\r\n", kRed, false},
                               {L"bold\r\n", kBlack, true},
                               {L"a\r\nb", kBlack, false}}),
            Runs());
  EXPECT_EQ(CString(L"plain\r\nblue\r\nkept\r\nred\r\nbold\r\na\r\nb"), Text());
}

TEST_F(Console, WithoutAControl) {
  Probe r(L"/bin/echo quiet", nullptr, nullptr);
  r.SetSleepInterval(10);
  // The child is still run to its end and collected when there is no control to print to.
  EXPECT_EQ(1, r.Run());
  EXPECT_TRUE(Reaped(r.pid()));
}

}  // namespace
