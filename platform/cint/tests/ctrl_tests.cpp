// The interpreter control: statements queued and run in its worker process,
// values as text, stopping a statement that never ends, and what survives a
// stop, a reset, a fault and the script's own use of the standard streams.
#include "CintCtrl.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Generous: the first statement of a worker builds its interpreter, which
// takes seconds on a loaded machine or under the sanitizers.
constexpr unsigned long kRunMs = 180000;

// A loop with no call in it, which nothing inside the process can stop.
const char kEndless[] = "volatile long spin = 0; while (spin >= 0) spin = spin + 1;";

long MsSince(Clock::time_point t) {
  return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Runs one statement to its end and gives its value.
std::string RunText(CCintCtrl& c, const char* statement) {
  c.Eval(statement);
  EXPECT_TRUE(c.Wait(kRunMs)) << statement;
  return c.Result();
}

std::string RunText(CCintCtrl& c, const wchar_t* statement) {
  c.Eval(statement);
  EXPECT_TRUE(c.Wait(kRunMs));
  return c.Result();
}

// The worker processes this process has now (zombies not counted).
std::vector<int> Workers() {
  std::vector<int> pids;
  DIR* d = opendir("/proc");
  if (!d) return pids;
  while (dirent* e = readdir(d)) {
    const int pid = atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || line.size() < close + 4) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    const char state = line[close + 2];
    const int ppid = atoi(line.c_str() + close + 4);
    if (name == "cint_worker" && ppid == getpid() && state != 'Z') pids.push_back(pid);
  }
  closedir(d);
  return pids;
}

// Starts the endless loop in a warm worker and returns once it runs.
void StartEndless(CCintCtrl& c) {
  ASSERT_EQ("1", RunText(c, "1"));
  c.Eval(kEndless);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(c.IsIdle());
}

}  // namespace

TEST(CintCtrl, EvalReturnsAtOnceAndTheValueComesBackAsText) {
  CCintCtrl c;
  EXPECT_TRUE(c.IsIdle());
  const Clock::time_point t = Clock::now();
  c.Eval("1+2");
  EXPECT_LT(MsSince(t), 100);
  EXPECT_FALSE(c.IsIdle());
  ASSERT_TRUE(c.Wait(kRunMs));
  EXPECT_TRUE(c.IsIdle());
  EXPECT_EQ("3", c.Result());
  EXPECT_EQ("", c.LastError());
}

TEST(CintCtrl, ValuesOfEachKindAndGlobalsOfEarlierStatements) {
  CCintCtrl c;
  ASSERT_TRUE(c.Init());
  struct Case {
    const char* statement;
    const char* value;
  } cases[] = {
      {"-7", "-7"},
      {"3 > 2", "1"},
      {"2.5 * 2", "5"},
      {"0.1 + 0.2", "0.30000000000000004"},
      {"1.0 / 3", "0.3333333333333333"},
      {"(const char*)\"abc\"", "abc"},
      {"(const char*)0", ""},
      {"(void*)0x10", "0x10"},
      {"int a = 4;", ""},
      {"a * 2", "8"},
      {"long big = 1L << 40; big", "1099511627776"},
      {"for(int i = 0; i < 1000000; i++) int n = i + 1;", ""},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.value, RunText(c, k.statement)) << k.statement;
    EXPECT_EQ("", c.LastError()) << k.statement;
  }
}

TEST(CintCtrl, QueuedStatementsRunInOrder) {
  CCintCtrl c;
  std::vector<std::string> queued;
  c.SetQueuedHook([&](const std::string& s) { queued.push_back(s); });
  c.Eval("int q = 1;");
  c.Eval("q = q * 10 + 2;");
  c.Eval("q = q * 10 + 3;");
  c.Eval("q");
  EXPECT_EQ((std::vector<std::string>{"int q = 1;", "q = q * 10 + 2;", "q = q * 10 + 3;", "q"}), queued);
  ASSERT_TRUE(c.Wait(kRunMs));
  EXPECT_EQ("123", c.Result());
}

TEST(CintCtrl, AnErrorGivesNoValueAndTheNextStatementRuns) {
  CCintCtrl c;
  EXPECT_EQ("", RunText(c, "undeclared_name + 1"));
  EXPECT_NE(std::string::npos, c.LastError().find("Error:")) << c.LastError();
  EXPECT_EQ("3", RunText(c, "1+2"));
  EXPECT_EQ("", c.LastError());
}

TEST(CintCtrl, TerminateStopsAnEndlessStatementAtOnceAndEvalWorksAgain) {
  CCintCtrl c;
  StartEndless(c);
  c.Eval("40 + 2");  // dropped by Terminate
  const Clock::time_point t = Clock::now();
  c.Terminate();
  EXPECT_LE(MsSince(t), 200);
  EXPECT_TRUE(c.IsIdle());
  EXPECT_EQ("", c.Result());
  EXPECT_NE(std::string::npos, c.LastError().find("stopped")) << c.LastError();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(c.IsIdle());
  EXPECT_EQ("", c.Result());
  EXPECT_EQ("3", RunText(c, "1+2"));
}

TEST(CintCtrl, InterruptStopsTheRunningStatementAndTheQueueGoesOnInAFreshInterpreter) {
  CCintCtrl c;
  ASSERT_EQ("", RunText(c, "int kept = 5;"));
  StartEndless(c);
  c.Eval("40 + 2");
  c.Interrupt();
  ASSERT_TRUE(c.Wait(kRunMs));
  EXPECT_EQ("42", c.Result());
  // The stopped worker took its globals with it.
  EXPECT_EQ("", RunText(c, "kept"));
  EXPECT_NE(std::string::npos, c.LastError().find("Error:"));
  // Idle: nothing to stop, nothing lost.
  ASSERT_EQ("", RunText(c, "int later = 6;"));
  c.Interrupt();
  EXPECT_EQ("6", RunText(c, "later"));
}

TEST(CintCtrl, ResetGivesAFreshInterpreterAndEmptiesTheResult) {
  CCintCtrl c;
  ASSERT_EQ("3", RunText(c, "int r = 3; r"));
  c.Reset();
  EXPECT_TRUE(c.IsIdle());
  EXPECT_EQ("", c.Result());
  EXPECT_EQ("", c.LastError());
  EXPECT_EQ("", RunText(c, "r"));
  EXPECT_NE(std::string::npos, c.LastError().find("Error:"));
  EXPECT_EQ("4", RunText(c, "int r = 4; r"));
}

TEST(CintCtrl, StepmodeIsAFlagOnly) {
  CCintCtrl c;
  EXPECT_FALSE(c.GetStepmode());
  c.Stepmode(true);
  EXPECT_TRUE(c.GetStepmode());
  EXPECT_EQ("3", RunText(c, "1+2"));
  c.Stepmode(false);
  EXPECT_FALSE(c.GetStepmode());
}

TEST(CintCtrl, FaultsAndExitInScriptCodeEndTheStatementOnly) {
  CCintCtrl c;
  struct Case {
    const char* statement;
    const char* error;
  } cases[] = {
      {"int* bad = nullptr; *bad = 1;", "segmentation violation"},
      {"exit(3);", "Error:"},
      {"abort();", "Error:"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ("", RunText(c, k.statement)) << k.statement;
    EXPECT_NE(std::string::npos, c.LastError().find(k.error)) << k.statement << ": " << c.LastError();
    EXPECT_EQ("3", RunText(c, "1+2")) << "after " << k.statement << ": " << c.LastError();
  }
}

TEST(CintCtrl, TheScriptsOwnStandardStreamsDoNotReachTheWorkersPipes) {
  CCintCtrl c;
  // Output that looks like an answer, and a read of standard input.
  EXPECT_EQ("7", RunText(c, "printf(\"R%c%c%c%c%c\", 0, 1, 0, 0, 0); fflush(stdout); 7"));
  EXPECT_EQ("-1", RunText(c, "getchar()"));
  EXPECT_EQ("3", RunText(c, "1+2"));
}

TEST(CintCtrl, WideStatementsReachTheInterpreterInTheCodePage) {
  CCintCtrl c;
  EXPECT_EQ("\xd6\xd0\xce\xc4", RunText(c, L"(const char*)\"中文\""));
  EXPECT_EQ("4", RunText(c, L"(long)strlen(\"中文\")"));
}

TEST(CintCtrl, ClosingTheControlEndsItsWorkerEvenMidStatement) {
  {
    CCintCtrl c;
    StartEndless(c);
    EXPECT_EQ(1u, Workers().size());
  }
  EXPECT_TRUE(Workers().empty());
  {
    CCintCtrl idle;
    ASSERT_EQ("1", RunText(idle, "1"));
    EXPECT_EQ(1u, Workers().size());
  }
  EXPECT_TRUE(Workers().empty());
}
