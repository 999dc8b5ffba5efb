// The stopwatch log: stamps, the report and its message box, debug files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <windows.h>
#include <zkwin.h>

#include "JTimeTest.h"
#include "test_util.h"

namespace {

// Checks JTimeTest's stamps, report and debug files under a clock the tests control. SetUp fixes
// the time of day at 08:05:09.007, ZkAdvanceClock moves it on by milliseconds, and TearDown
// removes the override so that it does not reach other tests. AddSysTime records a stamp and
// answers its time as text; MessageBoxW builds the report from the stamps so far and returns it.
class TimeLog : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME t = {};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 8;
    t.wMinute = 5;
    t.wSecond = 9;
    t.wMilliseconds = 7;
    ZkSetClockOverrideSystemTime(t, 1000);
  }
  void TearDown() override { ZkClearClockOverride(); }
};

const CString kHeader = L"注释\t\t耗时\t开始时间";

TEST_F(TimeLog, StampsGiveTimeOfDay) {
  JTimeTest log;
  // Hours, minutes and seconds are padded to two digits, milliseconds are not.
  EXPECT_EQ(CString(L"08时05分09秒7毫秒"), log.AddSysTime(L"a"));
  ZkAdvanceClock(116);
  EXPECT_EQ(CString(L"08时05分09秒123毫秒"), log.AddSysTime(L"b"));
}

TEST_F(TimeLog, EmptyAndSingleStampReportZero) {
  JTimeTest log;
  EXPECT_EQ(kHeader + L"\n总耗时0.000秒", log.MessageBoxW(0));
  log.AddSysTime(L"only");
  EXPECT_EQ(kHeader + L"\n总耗时0.000秒", log.MessageBoxW(0));
}

TEST_F(TimeLog, RowsAndTotal) {
  JTimeTest log;
  log.AddSysTime(L"load");
  ZkAdvanceClock(1650);
  log.AddSysTime(L"draw");
  // A row shows the time from its stamp to the next one, so the last stamp gets no row and only
  // closes the one before.
  EXPECT_EQ(kHeader + L"\nload\t1.650\t秒\t08时05分09秒7毫秒" + L"\n总耗时1.650秒", log.MessageBoxW(0));
  ZkAdvanceClock(62005);
  log.AddSysTime(L"end");
  // "draw" began 1.650 s after 09.007, at 10.657; the total is 1.650 + 62.005 = 63.655.
  EXPECT_EQ(kHeader + L"\nload\t1.650\t秒\t08时05分09秒7毫秒" + L"\ndraw\t62.005\t秒\t08时05分10秒657毫秒" +
                L"\n总耗时63.655秒",
            log.MessageBoxW(0));

  log.Reset();
  EXPECT_EQ(kHeader + L"\n总耗时0.000秒", log.MessageBoxW(0));
  log.AddSysTime(L"again");
  ZkAdvanceClock(5);
  log.AddSysTime(L"x");
  // Reset drops the stamps but not the clock: 08:05:10.657 plus 62.005 s is 08:06:12.662.
  EXPECT_EQ(kHeader + L"\nagain\t0.005\t秒\t08时06分12秒662毫秒" + L"\n总耗时0.005秒", log.MessageBoxW(0));
}

TEST_F(TimeLog, IntervalAcrossMidnightStaysPositive) {
  SYSTEMTIME t = {};
  t.wYear = 2024;
  t.wMonth = 12;
  t.wDay = 31;
  t.wHour = 23;
  t.wMinute = 59;
  t.wSecond = 59;
  t.wMilliseconds = 900;
  ZkSetClockOverrideSystemTime(t, 1000);
  JTimeTest log;
  log.AddSysTime(L"before");
  ZkAdvanceClock(250);
  // 250 ms after 23:59:59.900 the time of day wraps to 00:00:00.150. Subtracting times of day
  // alone would give a negative interval.
  EXPECT_EQ(CString(L"00时00分00秒150毫秒"), log.AddSysTime(L"after"));
  EXPECT_EQ(kHeader + L"\nbefore\t0.250\t秒\t23时59分59秒900毫秒" + L"\n总耗时0.250秒", log.MessageBoxW(0));
}

TEST_F(TimeLog, ShowPutsReportInMessageBox) {
  ZkScriptedAnswers answers;
  JTimeTest log;
  log.AddSysTime(L"a");
  ZkAdvanceClock(1234);
  log.AddSysTime(L"b");
  // With 0 the report is only returned, so no box may have been recorded.
  log.MessageBoxW(0);
  EXPECT_TRUE(answers.shown().empty());
  const CString report = log.MessageBoxW(1);
  ASSERT_EQ(1u, answers.shown().size());
  EXPECT_EQ(std::wstring(report.GetString()), answers.shown()[0].text);
  EXPECT_NE(std::wstring::npos, answers.shown()[0].text.find(L"1.234"));
  // The low four bits of the type hold the button set; the mask leaves out icon and other flags.
  EXPECT_EQ(UINT(MB_OK), answers.shown()[0].type & 0xF);
}

TEST_F(TimeLog, DebugFilesReplaceTheFile) {
  TempDir dir;
  const CString file = dir.win() + L"log.txt";
  CStringArray lines;
  lines.Add(L"one");
  lines.Add(L"two");
  JTimeTest::OutDebugFile(lines, file);
  EXPECT_EQ("one\r\ntwo\r\n", ReadNative(dir.native() + "/log.txt"));
  // A shorter text over the longer file shows that nothing of the old contents remains.
  JTimeTest::OutDebugFile(CString(L"only"), file);
  EXPECT_EQ("only\r\n", ReadNative(dir.native() + "/log.txt"));
}

}  // namespace
